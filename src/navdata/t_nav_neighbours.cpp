// Least forms of the chart menus' registrations, group visibility and the PC link's slot deletion that the store and navigation call, until those land.
//
// The default waypoint and route names and the identical-waypoint search are whole.
#include "navdata/t_nav_neighbours.h"

#include <cstdio>
#include <cstring>

#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "nav/t_nav.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_place.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_waypoint.h"
#include "system/h_database.h"

void T_NAV_vUnregister_Last_Waypoint_Menu(void) {}
void T_NAV_vUpdateCursorToWaypointMenuRegistration(void) {}
void T_NAV_vUnregister_Last_Saved_Route_Menu(void) {}

// Least form until the PC link's slot deletion lands: the slot is cleared and
// its file removed, whatever the point-of-sale state.
void T_NAV_vDeleteGpWpSlot(U16 u16Slot) {
  if (u16Slot >= MAX_WAYPOINTS) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  WAYPOINT& w = s_Waypoint[0][u16Slot];
  if (w.u8Status == WPT_STATUS_FREE) return;
  std::memset(&w, 0, sizeof w);
  if (s_nWaypointsUsed[0] > 0) s_nWaypointsUsed[0]--;
  T_NAV_TWR_vClearHashEntry(u16Slot);
  T_NAV_NVRAM_vDeleteWaypoint(u16Slot, TRUE);
}

void T_NAV_GROUP_DATA_vDisplayGroupNavDataError(const char* pcFile, int nLine) {
  log_me("NAVSTORE: navigation data error at %s:%d", pcFile, nLine);
}

char* T_NAV_GROUP_pGetDefaultWaypointName(void) {
  static char s_sName[WAYPOINT_NAME_SIZE];
  const S32 n = T_NAV_s32GetMaxWayPointCounter();
  // At most nine digits: "WP" and the number fill the 11 characters of a name.
  std::snprintf(s_sName, sizeof s_sName, "WP%03u", (unsigned)(n + 1) % 1000000000u);
  H_DATABASE_bUpdateValueS32(FCID("SWID"), n + 1, 2);
  return s_sName;
}

U16 T_NAV_GROUP_u16FindWaypoint(WAYPOINT* pWaypoint) {
  for (int i = 0; i < s_nMaxUsedWaypointIndex[0] && i < MAX_WAYPOINTS; i++) {
    const WAYPOINT& w = s_Waypoint[0][i];
    if (w.u8Status == WPT_STATUS_FREE || w.u8Status >= WPT_STATUS_GROUP_HEADER) continue;
    if (w.bHide == pWaypoint->bHide && w.bWpNotShared == pWaypoint->bWpNotShared &&
        T_NAV_bWaypointCompare(const_cast<WAYPOINT*>(&w), pWaypoint))
      return (U16)i;
  }
  return NAV_NO_ITEM;
}

char* T_NAV_GROUP_pGetDefaultRouteName(void) {
  static char s_sName[ROUTE_NAME_SIZE];
  const U16 slot = T_NAV_u16FindAvailableRoute(FALSE);
  if (slot == NAV_NO_ITEM) return nullptr;
  std::snprintf(s_sName, sizeof s_sName, "RT%03d", (int)slot + 1);
  return s_sName;
}

void T_NAV_GROUP_vSetWaypointVisible(U16) {}

