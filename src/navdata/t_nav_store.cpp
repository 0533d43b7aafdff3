// The waypoint store holds no waypoints yet: every index names none, and
// the waypoint icons have no pictures.
#include "navdata/t_nav_store.h"

const ICON* const g_NAV_Icons_Large[NAV_NUM_WAYPOINT_ICONS] = {};

void T_NAV_vCopyWaypointName(U32 nIndex, char* sName, U32 nLimit) {
  (void)nIndex;
  (void)sName;
  (void)nLimit;
}

U8 T_NAV_u8GetWaypointIcon(U32 nIndex) {
  (void)nIndex;
  return 0;
}
