// Whether the trolling-motor link may command the motor.
#include "motorlink/u_nav_glidra.h"

#include "kernel/h_memory.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "nav/nv_calc.h"
#include "nav/nv_mercator.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_trekla.h"
#include "system/h_database.h"
#include "system/u_convert.h"

BOOLEAN U_NAV_GLIDRA_bIsGlidraNavigationEnabled(void) {
  BOOLEAN bEnabled = FALSE;
  return H_DATABASE_bFetchBoolean(FCID("GLNE"), &bEnabled, nullptr, nullptr) && bEnabled ? TRUE : FALSE;
}

BOOLEAN U_NAV_GLIDRA_bIsGlidraConnectedBefore(void) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(FCID("SIUF"), &b, nullptr, nullptr) && b ? TRUE : FALSE;
}

BOOLEAN U_NAV_GLIDRA_bIsTreklaNavActive(void) {
  BOOLEAN bOn = FALSE;
  S32 s32Mode = 0;
  if (!H_DATABASE_bFetchBoolean(FCID("GLNO"), &bOn, nullptr, nullptr) || !bOn) return FALSE;
  return H_DATABASE_bFetchS32(FCID("GLMD"), &s32Mode, nullptr, nullptr) && (s32Mode == 1 || s32Mode == 2) ? TRUE
                                                                                                         : FALSE;
}

BOOLEAN U_NAV_GLIDRA_bIsCursorPointCloseForGlidraNav(void) {
  float f = 0.0f;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchFloat(FCID("ICBD"), &f, &bValid, nullptr) || !bValid) return FALSE;
  return dConvertFromInternal(f, D_DISTANCE, U_STAT_MILES) < 0.25 ? TRUE : FALSE;
}

BOOLEAN U_NAV_GLIDRA_bIsWaypointCloseForGlidraNav(U32 nWptIndex) {
  POINT wpt{};
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    if (nWptIndex == 0xFFFF) return FALSE;
    const WAYPOINT* p = T_NAV_pGetWaypoint(nWptIndex);
    if (p == nullptr) return FALSE;
    wpt = p->pt;
  }
  POINT boat{};
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &boat.y, nullptr, nullptr) ||
      !H_DATABASE_bFetchS32(FCID("ILON"), &boat.x, nullptr, nullptr))
    return FALSE;
  POSITION from{}, to{};
  double angle = 0.0, distance = 0.0;
  if (!NV_bGood(nv_MeterToDegr(&boat, &from)) || !NV_bGood(nv_MeterToDegr(&wpt, &to)))
    return FALSE;
  // The same point gives no course: it is within reach.
  if (boat.x == wpt.x && boat.y == wpt.y) return TRUE;
  if (!NV_bGood(nv_RouteAngle(&boat, &wpt, &angle)) || !NV_bGood(nv_CalcDistance(&from, &to, angle, &distance)))
    return FALSE;
  return dGenericConvert(distance, U_NAUT_MILES, U_STAT_MILES) < 0.25 ? TRUE : FALSE;
}

BOOLEAN U_NAV_GLIDRA_bIsTreklaCloseForGlidraNav(U32 nSlot) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const TREKLA* p = T_NAV_pGetTrekla(nSlot);
  if (p == nullptr || p->tHeader.nCount == 0) return FALSE;
  return dConvertFromInternal(p->tHeader.u32ClosestDTG, D_DISTANCE, U_STAT_MILES) < 0.25 ? TRUE : FALSE;
}

void U_NAV_GLIDRA_vTrkqRecordPoint(const POINT* pPoint) {
  if (pPoint != nullptr) log_me("U_NAV_GLIDRA_vTrkqRecordPoint: point (%d, %d) not passed on yet", pPoint->x, pPoint->y);
}

void U_NAV_GLIDRA_vTrkqNavEnded(void) { log_me("U_NAV_GLIDRA_vTrkqNavEnded: not passed on yet"); }
void U_NAV_GLIDRA_vTrkqNavReversed(BOOLEAN bWasForward, U32 u32ClosestPoint) {
  log_me("U_NAV_GLIDRA_vTrkqNavReversed: %s at %u not passed on yet", bWasForward ? "forward" : "back",
         u32ClosestPoint);
}
void U_NAV_GLIDRA_vOnFTCEnded(void) { log_me("U_NAV_GLIDRA_vOnFTCEnded: not passed on yet"); }
void U_NAV_GLIDRA_vTrkqRecordingEnded(void) { log_me("U_NAV_GLIDRA_vTrkqRecordingEnded: not passed on yet"); }
void U_NAV_GLIDRA_vExtendFTC(void) { log_me("U_NAV_GLIDRA_vExtendFTC: not passed on yet"); }

namespace {
void vDropRecord(const char* pcFrom, TREKLA* p) {
  log_me("%s: %s not passed on yet", pcFrom, p != nullptr ? "path" : "no path");
  H_MEMORY_vFree(p);
}
}  // namespace

void U_NAV_GLIDRA_vTrkqRecordingStarted(const POINT* pStart) {
  if (pStart != nullptr)
    log_me("U_NAV_GLIDRA_vTrkqRecordingStarted: at (%d, %d) not passed on yet", pStart->x, pStart->y);
}
void U_NAV_GLIDRA_vTrkqRecordingSync(TREKLA* p) { vDropRecord("U_NAV_GLIDRA_vTrkqRecordingSync", p); }
void U_NAV_GLIDRA_vTrkqNavStarted(TREKLA* p, BOOLEAN bToStart, U16 u16StartIndex, S32 eType) {
  log_me("U_NAV_GLIDRA_vTrkqNavStarted: %s from point %u, type %d", bToStart ? "to the start" : "to the end",
         u16StartIndex, eType);
  vDropRecord("U_NAV_GLIDRA_vTrkqNavStarted", p);
}
void U_NAV_GLIDRA_vOnFTCStarted(TREKLA* p) { vDropRecord("U_NAV_GLIDRA_vOnFTCStarted", p); }
void U_NAV_GLIDRA_vOnFTCReversed(TREKLA* p) { vDropRecord("U_NAV_GLIDRA_vOnFTCReversed", p); }
void U_NAV_GLIDRA_vOnFTCExtended(TREKLA* p) { vDropRecord("U_NAV_GLIDRA_vOnFTCExtended", p); }
void U_NAV_GLIDRA_vOnFTCNewOffset(TREKLA* p) { vDropRecord("U_NAV_GLIDRA_vOnFTCNewOffset", p); }
