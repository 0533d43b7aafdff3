// Man overboard.
//
// The start and the stop run under the navigation data lock (RES_NAV_DATA,
// nestable); the cancel action runs on the menu task. The id of the
// man-overboard waypoint is read without a lock by the readouts and the
// data manager, so it is atomic. The waypoint is never temporary: ending
// the navigation leaves it in the table (and in internal flash).
#include "nav/t_nav_mob.h"

#include <atomic>
#include <cstdio>
#include <ctime>

#include "common/ui_text.h"
#include "graphics/g_icons.h"
#include "ui/t_view.h"
#include "graphics/u_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "motorlink/u_glidra.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_end.h"
#include "nav/t_nav_route.h"
#include "nav/t_nav_start.h"
#include "nav/t_nav_target.h"
#include "navdata/t_nav_neighbours.h"
#include "navdata/t_nav_waypoint.h"
#include "navmanager/t_nav_group.h"
#include "system/h_database.h"
#include "ui/u_menu.h"

// Starting ends the running navigation, makes a waypoint the target and builds a two-point route
// on it; stopping removes the target again. The stored waypoint id is the shared state: any value
// but NAV_NO_ITEM counts as in progress, which turns away a second T_NAV_vStartMOB. The id has to
// be set before T_NAV_vStartMOBNavigation runs, because that function takes the waypoint from it
// and not from a parameter. Screen changes and notes follow once the lock is released.
const char* const Cancel_MOB[NUM_LANGUAGES] = UI_TEXT(Cancel_MOB);
const char* const MOB[NUM_LANGUAGES] = UI_TEXT(MOB);
const char* const MOB_navigation_started[NUM_LANGUAGES] = UI_TEXT(MOB_navigation_started);

namespace {

std::atomic<U16> s_u16MOBWaypoint{NAV_NO_ITEM};

// Latitude goes to MOBX and longitude to MOBY, the reverse of a POINT, whose x is the longitude.
// When the conversion fails, both items keep their earlier values.
void vWritePosition(POINT pt) {
  POSITION pos{};
  if (nv_MeterToDegr(&pt, &pos) != NV_SUCCESS) return;
  H_DATABASE_bUpdateEverythingFloat(FCID("MOBX"), (float)pos.lat, P_NORMAL, D_POSITION_LAT, nullptr,
                                    DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingFloat(FCID("MOBY"), (float)pos.lon, P_NORMAL, D_POSITION_LON, nullptr,
                                    DB_TIMEOUT_NEVER);
}

// The chart comes up, once a chart view exists: switching to a view nobody
// registered would leave the helm with an empty screen.
void vShowChart() {
  if (T_VIEW_bIsLayerActive(CHART_VIEW_PRIORITY)) T_VIEW_vSetBackgroundLayer(CHART_VIEW_PRIORITY);
}

// A failed read counts as false.
bool bFetchTrue(const char (&id)[5]) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(FCID(id), &b, nullptr, nullptr) && b;
}

}  // namespace

BOOLEAN T_NAV_bIsMOBInProgress(void) { return s_u16MOBWaypoint.load() != NAV_NO_ITEM ? TRUE : FALSE; }

U16 T_NAV_u16GetMOBWaypoint(void) { return s_u16MOBWaypoint.load(); }

// The name is the first three bytes of the text, then month, day, hour and minute in local time.
// With a zone of 60 minutes and SDST true, 23:30 UTC on 31 December moves on by 7200 seconds and
// gives "MOB01010130".
void T_NAV_vCreateMOBName(char (&acName)[WAYPOINT_NAME_SIZE]) {
  const char* pText = MOB[nCurrentLanguage()] != nullptr ? MOB[nCurrentLanguage()] : MOB[0];
  U32 u32Now = 0;
  BOOLEAN bValid = FALSE;
  // Without a valid clock the name is the text alone, with no digits.
  if (!H_DATABASE_bFetchU32(FCID("IDTM"), &u32Now, &bValid, nullptr) || !bValid) {
    std::snprintf(acName, sizeof acName, "%s", pText);
    return;
  }
  time_t t = (time_t)u32Now;
  S32 s32Zone = 0;
  // SDST counts only when the zone could be read; otherwise the name stays in UTC.
  if (H_DATABASE_bFetchS32(FCID("SLTZ"), &s32Zone, nullptr, nullptr)) {
    t += (time_t)s32Zone * 60;
    if (bFetchTrue("SDST")) t += 3600;
  }
  // The unit's clock runs on UTC and the zone is the user's setting.
  struct tm tm {};
  gmtime_r(&t, &tm);
  // tm_mon starts at 0, hence the 1 added. The remainders hold each field to two digits, so 3 + 8
  // = 11 characters and the terminator fill the name.
  std::snprintf(acName, sizeof acName, "%.3s%02u%02u%02u%02u", pText, (unsigned)(tm.tm_mon + 1) % 100u,
                (unsigned)tm.tm_mday % 100u, (unsigned)tm.tm_hour % 100u, (unsigned)tm.tm_min % 100u);
}

// Unlike a mark, this doesn't ask whether the position is valid, so a waypoint is made without a
// fix too.
void T_NAV_vCreateMOBWaypoint(WAYPOINT_V1* w) {
  *w = WAYPOINT_V1{};
  w->u8Status = WPT_STATUS_MOB;
  w->u8Icon = MOB_ICON;
  S32 x = 0, y = 0;
  H_DATABASE_bFetchS32(FCID("ILON"), &x, nullptr, nullptr);
  H_DATABASE_bFetchS32(FCID("ILAT"), &y, nullptr, nullptr);
  w->pt = POINT{x, y};
  w->u16Depth = T_NAV_u16GetDepth();
  U32 u32Now = 0;
  H_DATABASE_bFetchU32(FCID("IDTM"), &u32Now, nullptr, nullptr);
  w->u32DateTime = u32Now;
  T_NAV_vCreateMOBName(w->sName);
}

void T_NAV_vStartMOB(void) {
  if (T_NAV_bIsMOBInProgress()) {
    log_me("man overboard: already in progress, waypoint %u", (unsigned)T_NAV_u16GetMOBWaypoint());
    return;
  }
  const bool bMotor = bFetchTrue("GLNE");
  // Declared outside the locked block so that the outcome can be reported after the lock is
  // released.
  U16 id = NAV_NO_ITEM;
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    T_NAV_EDIT_vResetState();
    T_NAV_vStopNavigating(FALSE, nullptr);
    if (bMotor) U_GLIDRA_vStopGoto();
    WAYPOINT_V1 w{};
    T_NAV_vCreateMOBWaypoint(&w);
    T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(TRUE);
    id = T_NAV_u16WaypointAdd(&w, FALSE, FALSE);
    T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(FALSE);
    // On this path the id stays NAV_NO_ITEM, so a later start isn't refused as already in
    // progress.
    if (id == NAV_NO_ITEM) {
      // A full table cannot hold the point: say so rather than navigate
      // toward nothing.
      log_me("man overboard: no room for the waypoint");
    } else {
      s_u16MOBWaypoint = id;
      T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(), id <= 2999 ? id : NAV_NO_ITEM);
      T_NAV_vAddWaypointTarget(id);
      vWritePosition(w.pt);
      T_NAV_vActivateUpdateHideStatus();
      T_NAV_vStartMOBNavigation();
      log_me("man overboard: waypoint %u \"%s\"", (unsigned)id, w.sName);
    }
  }
  if (id == NAV_NO_ITEM) {
    T_NAV_vSetNavUIError(No_Waypoints);
    return;
  }
  if (T_NAV_GROUP_vWindowExist() == 1) T_NAV_GROUP_vRefreshDirectory();
  vShowChart();
  T_NAV_vSetNavUINote(MOB_navigation_started, nullptr, TRUE);
}

// In playback nothing is written and no cancel item is registered. An unreadable CCST counts as
// not playback.
void T_NAV_vStartMOBNavigation(void) {
  S32 state = 0;
  if (H_DATABASE_bFetchS32(FCID("CCST"), &state, nullptr, nullptr) && state == STATE_PLAYBACK) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U16 m = s_u16MOBWaypoint.load();
  U32 u32Now = 0;
  BOOLEAN bValid = FALSE;
  const U32 u32DateTime = H_DATABASE_bFetchU32(FCID("IDTM"), &u32Now, &bValid, nullptr) && bValid ? u32Now : 0;
  ROUTE_V3* r = T_NAV_pGetCurrentRoute();
  r->u32DateTime = u32DateTime;
  T_NAV_vClearRoutePoint();
  POINT pt{};
  const WAYPOINT* p = T_NAV_pGetWaypoint(m);
  // For a missing or free waypoint the route points stay at 0, 0, and the leg keeps its previous
  // start position.
  const bool bExists = p != nullptr && p->u8Status != WPT_STATUS_FREE;
  if (bExists) pt = p->pt;
  // Both ends of the route are the same waypoint. The count is raised before each
  // T_NAV_vAddRoutePoint call.
  r->anWaypoint[0] = m;
  r->nCount = 1;
  T_NAV_vAddRoutePoint(pt);
  r->anWaypoint[1] = m;
  r->nCount = 2;
  T_NAV_vAddRoutePoint(pt);
  H_DATABASE_bUpdateEverythingU32(FCID("INIP"), 1, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID("IOWP"), m, P_NORMAL, D_WAYPOINT, nullptr, DB_TIMEOUT_NEVER);
  POINT ptLeg{};
  U32 u32Ignored = 0;
  T_NAV_vGetLegStart(&ptLeg, &u32Ignored);
  T_NAV_vSetLegStart(bExists ? pt : ptLeg, u32DateTime);
  T_NAV_vSetNavStartTime(u32DateTime);
  H_DATABASE_bUpdateEverythingU32(FCID("IDWP"), m, P_NORMAL, D_WAYPOINT, nullptr, DB_TIMEOUT_NEVER);
  T_NAV_vWriteCourse(0.0);
  // The current track's express items come with track recording.
  U_MENU_bRegisterHotActionMenu(Cancel_MOB, &MOB_cancel_icon, MENU_CANCEL_NAV, T_NAV_vCancelMOB, TRUE, M_BASIC,
                                USED_BY_ALL, SPLIT_FULL_WINDOW);
}

// Navigates to a waypoint already in the table. It doesn't test for one in progress: the new id
// replaces the old.
void T_NAV_vInitiateMOB(U16 m) {
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    T_NAV_vStopNavigating(FALSE, nullptr);
    s_u16MOBWaypoint = m;
    T_NAV_vAddWaypointTarget(m);
    const WAYPOINT* p = T_NAV_pGetWaypoint(m);
    if (p != nullptr && p->u8Status != WPT_STATUS_FREE) {
      const POINT pt = p->pt;
      const U32 u32Stored = p->u32DateTime;
      vWritePosition(pt);
      T_NAV_vStartMOBNavigation();
      // The elapsed time counts from the moment the waypoint was stored.
      POINT ptLeg{};
      U32 u32Leg = 0;
      T_NAV_vGetLegStart(&ptLeg, &u32Leg);
      // Stored at 1000 and started at 1600, the leg start moves back to 1000, so 600 seconds have
      // already elapsed. With an invalid clock the leg time is 0 and stays so.
      if (u32Stored < u32Leg) {
        T_NAV_vSetLegStart(ptLeg, u32Stored);
        T_NAV_vSetNavStartTime(u32Stored);
      }
    } else {
      T_NAV_vStartMOBNavigation();
    }
  }
  vShowChart();
  T_NAV_vSetNavUINote(MOB_navigation_started, nullptr, TRUE);
}

// Target and id are cleared under one hold of the lock. INIP and the cancel item are handled in
// T_NAV_vCancelMOB.
void T_NAV_vStopMOB(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  T_NAV_vStopNavigating(FALSE, nullptr);
  T_NAV_vRemoveTargetNow();
  s_u16MOBWaypoint = NAV_NO_ITEM;
}

void T_NAV_vCancelMOB(void) {
  const bool bMotor = bFetchTrue("GLNE");
  U32 inip = 0;
  // INIP is read before it is cleared, since its old value helps decide whether the menu item is
  // removed; a failed read counts as 0.
  if (!H_DATABASE_bFetchU32(FCID("INIP"), &inip, nullptr, nullptr)) inip = 0;
  H_DATABASE_bUpdateEverythingU32(FCID("INIP"), 0, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  if (inip != 0 || bMotor) U_MENU_bUnregisterHotMenuItem(Cancel_MOB, USED_BY_ALL, SPLIT_FULL_WINDOW);
  T_NAV_vStopMOB();
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  log_me("man overboard: navigation cancelled");
}
