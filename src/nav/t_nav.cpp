// NAVTASK: the engine is not there yet. Every message is taken and disposed
// of; the start of the run starts the boat simulator in a simulation state.
#include "nav/t_nav.h"

#include "kernel/l_clock.h"
#include "kernel/l_log.h"
#include "nav/nv_geodesic.h"
#include "nav/t_nav_sim.h"
#include "system/h_database.h"
#include "system/u_convert.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "system/h_memory.h"

void T_NAV_vMain(void) {
  for (;;) {
    RTXCMSG* msg = L_MBOX_ReceiveWait(M_NAV);
    if (msg == nullptr) {
      L_CLOCK_Sleep(1000);
      continue;
    }
    if (reinterpret_cast<GENERIC_MESSAGE*>(msg)->Cmd == CMD_ID_RUN_SYSTEM) T_NAV_vStartSimulationInSimulationState();
    H_MEMORY_vDumpMail(msg);
  }
}

BOOLEAN T_NAV_bIsMyBirdsEyeView(LAYER_ID eView) {
  if (eView == UNKNOWN_VIEW) eView = U_VIEW_eCurrentView();
  return (eView == BIRDS_EYE_VIEW_PRIORITY || eView == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY) ? TRUE : FALSE;
}

BOOLEAN T_NAV_bIsMyChartView(LAYER_ID eView) {
  if (eView == UNKNOWN_VIEW) eView = U_VIEW_eCurrentView();
  switch (eView) {
    case CHART_VIEW_PRIORITY:
    case CHART_PLUS_2D_VIEW_PRIORITY:
    case CHART_PLUS_PLUMBSCAN_VIEW_PRIORITY:
    case CHART_PLUS_SIDESCAN_VIEW_PRIORITY:
    case CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY:
    case CHART_PLUS_CHART_VIEW_PRIORITY:
    case CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY:
    case RADAR_PLUS_CHART_VIEW_PRIORITY: return TRUE;
    case SONAR_PPI_PLUS_CHART_VIEW_PRIORITY: return U_VIEW_eCurrentSplit() == SPLIT_LEFT_WINDOW ? TRUE : FALSE;
    default: return FALSE;
  }
}

// The navigation task shows no snapshot preview yet, so there is nothing to
// remove.
void T_NAV_vUnRegisterSnapshotPreviewLayer(void) {}

BOOLEAN T_NAV_bIsMOBInProgress(void) { return FALSE; }

BOOLEAN T_NAV_bIsMyChartCursorView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  (void)eView;
  (void)eSplit;
  return FALSE;
}

// Without the navigation store a mark is only logged, with the boat's
// position when one is known.
void T_NAV_vHandleMark(void) {
  S32 x = 0, y = 0;
  BOOLEAN bValidX = FALSE, bValidY = FALSE;
  if (H_DATABASE_bFetchS32(FCID("ILON"), &x, &bValidX, nullptr) &&
      H_DATABASE_bFetchS32(FCID("ILAT"), &y, &bValidY, nullptr) && bValidX && bValidY)
    log_me("mark: waypoint at %d, %d (no waypoint store yet)", (int)x, (int)y);
  else
    log_me("mark: no position, no waypoint");
}

void T_NAV_vUpdateCursorWaypoint(U32 u32CursorWaypoint) {
  H_DATABASE_bUpdateEverythingU32(FCID("ICWP"), u32CursorWaypoint, P_NORMAL, D_UNSIGNED32, nullptr,
                                  DB_TIMEOUT_NEVER);
}

void T_NAV_vUpdateCursorDistAndBearing(const POINT* pBoat, const POINT* pCursor) {
  POSITION boat{}, cursor{};
  nv_MeterToDegr(pBoat, &boat);
  nv_MeterToDegr(pCursor, &cursor);
  double metres = 0.0, azimuth = 0.0;
  nv_GeodesicInverse(&boat, &cursor, &metres, &azimuth);
  H_DATABASE_bUpdateEverythingFloat(FCID("ICBH"), (float)azimuth, P_NORMAL, D_HEADING, nullptr, DB_TIMEOUT_NEVER);
  constexpr double METRES_PER_NAUTICAL_MILE = 1852.0;
  const double internal = dConvertToInternal(metres / METRES_PER_NAUTICAL_MILE, D_DISTANCE, U_NAUT_MILES);
  H_DATABASE_bUpdateEverythingFloat(FCID("ICBD"), (float)internal, P_NORMAL, D_DISTANCE, nullptr, DB_TIMEOUT_NEVER);
}
