// Least forms of the chart menus, group tree, group links, Trekla path searches and default route name that the store and navigation call, until those land.
//
// The default waypoint name and the identical-waypoint search are whole.
#include "navdata/t_nav_neighbours.h"

#include <cstdio>
#include <cstring>

#include "kernel/l_log.h"
#include "nav/t_nav.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_place.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_waypoint.h"
#include "system/h_database.h"

void T_NAV_vUnregister_Last_Waypoint_Menu(void) {}
void T_NAV_vUpdateCursorToWaypointMenuRegistration(void) {}
void T_NAV_vUnregister_Last_Saved_Route_Menu(void) {}

// With no group tree the start-up only computes the shared and locked bounds.
void T_NAV_GROUP_DATA_vInitGroups(void) {
  T_NAV_TWR_vStatisticWaypointStore(FALSE);
  T_NAV_TWR_vStatisticRouteStore(TRUE);
}

void T_NAV_GROUP_DATA_vReplaceLinks(U16, U16) {}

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

// Without the group tree every item is in the one list: linking changes nothing.
BOOLEAN T_NAV_GROUP_DATA_bAddLink(U16, U16) { return TRUE; }
U16 T_NAV_GROUP_DATA_nGetDefaultGroup(void) { return NAV_NO_ITEM; }
U16 T_NAV_GROUP_DATA_nGetRootGroup(void) { return NAV_NO_ITEM; }
BOOLEAN T_NAV_bIsNotSharedLinkEX(NAV_DATA_SPACE*, U16) { return FALSE; }
void T_NAV_GROUP_vDeleteAllInstancesFromGroup(U16, U16) {}
void T_NAV_GROUP_vSetWaypointVisible(U16) {}

