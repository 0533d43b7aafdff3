// Least form of the PC link's slot deletion that the store calls, until it lands.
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
