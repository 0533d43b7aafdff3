// RADARTASK: nothing to do yet; every message is taken and disposed of. The
// system state it keeps stays 0 (off) until the radar view is built. The
// transmission toggles the radar master calls write "CRXM" and "CRXT" only,
// and the standby banner is logged, until the radar view draws them.
#include "radar/t_radar.h"

#include <atomic>

#include "kernel/l_clock.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "radar/u_radar.h"
#include "system/h_database.h"
#include "system/h_memory.h"
#include "ui/u_menu.h"

namespace {

U32 s_u32SystemState = 0;
std::atomic<BOOLEAN> s_bAisConnected{FALSE};

}  // namespace

void T_RADAR_vMain(void) {
  L_MBOX_vDiscardForever(M_RADAR);
}

BOOLEAN T_RADAR_bIsMyRadarView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  if (eView == UNKNOWN_VIEW) eView = U_VIEW_eCurrentView();
  if (eSplit == UNKNOWN_SPLIT) eSplit = U_VIEW_eCurrentSplit();
  if (eView == RADAR_VIEW_PRIORITY) return TRUE;
  return eView == RADAR_PLUS_CHART_VIEW_PRIORITY && eSplit == SPLIT_RIGHT_WINDOW;
}

void T_RADAR_vUpdateCursorPosition(void) {
  BOOLEAN bActive = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID("ICAC"), &bActive, nullptr, nullptr) || !bActive) return;
  if (!T_RADAR_bIsMyRadarView(UNKNOWN_VIEW, UNKNOWN_SPLIT)) return;
  // The radar view and its cursor are not built: nothing to move yet.
}

void T_RADAR_vSetAisConnected(BOOLEAN bConnected) { s_bAisConnected = bConnected ? TRUE : FALSE; }

BOOLEAN T_RADAR_bAisConnected(void) { return s_bAisConnected.load(); }

BOOLEAN T_RADAR_bHandleTune(void) {
  if (s_u32SystemState == STATE_NORMAL_RUN) return TRUE;
  log_me("radar: tuning is not allowed in state %u", (unsigned)s_u32SystemState);
  L_SEMA_Signal(SEMA_KEYCLICK_BAD);
  return FALSE;
}

void T_RADAR_vHandleManualTune(void) {
  BOOLEAN bManual = FALSE;
  H_DATABASE_bFetchBoolean(FCID("CRMT"), &bManual, nullptr, nullptr);
  bManual = bManual ? FALSE : TRUE;
  if (bManual) {
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    if (s_u32SystemState == RADAR_STATE_ACTIVE) U_MENU_vHideMenus();
  }
  H_DATABASE_bUpdateValueBoolean(FCID("CRMT"), bManual, P_NORMAL);
}

BOOLEAN T_RADAR_bIsMyRadarInfoView(LAYER_ID eView) {
  if (eView == UNKNOWN_VIEW) eView = U_VIEW_eCurrentView();
  if (eView == RADAR_VIEW_PRIORITY) return TRUE;
  return eView == RADAR_PLUS_CHART_VIEW_PRIORITY && U_VIEW_eCurrentSplit() == SPLIT_RIGHT_WINDOW;
}

BOOLEAN T_RADAR_bIsMyRadarSplitView(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit) {
  if (eView == UNKNOWN_VIEW) eView = U_VIEW_eCurrentView();
  if (eSplit == UNKNOWN_SPLIT) eSplit = U_VIEW_eCurrentSplit();
  return eView == RADAR_PLUS_CHART_VIEW_PRIORITY && eSplit == SPLIT_RIGHT_WINDOW;
}

void T_RADAR_vSetReadoutBoxDrawing(void) {}

U32 T_RADAR_vDrawReadoutInfoBox(BITMAP* pBitmap, S32 s32XPos, S32 s32YPos) {
  (void)pBitmap;
  (void)s32XPos;
  (void)s32YPos;
  return 0;
}

S32 T_RADAR_s32CalculateSplitPosition(S32 s32ViewWidth, S32 s32PositionPercent) {
  return (S32)((S64)s32ViewWidth * s32PositionPercent / 100);
}

void T_RADAR_vToggleStartTransmission(void) { H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), TRUE, P_NORMAL); }

void T_RADAR_vToggleStopTransmission(void) {
  H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), FALSE, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("CRXT"), FALSE, P_NORMAL);
}

void T_RADAR_vToggleTimedTransmission(void) { H_DATABASE_bUpdateValueBoolean(FCID("CRXT"), TRUE, P_NORMAL); }

void T_RADAR_vLoadStandbyMessageLayer(BOOLEAN bRadarStandby) {
  log_me("radar: standby banner %s", bRadarStandby ? "on" : "off");
}

void T_RADAR_vLoadSimMessageLayer(BOOLEAN bSimulation) {
  log_me("radar: simulation banner %s", bSimulation ? "on" : "off");
}
