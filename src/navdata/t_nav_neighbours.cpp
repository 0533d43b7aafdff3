// What the store calls of its neighbours that has no home of its own.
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

void T_NAV_GROUP_DATA_vDisplayGroupNavDataError(const char* pcFile, int nLine) {
  log_me("NAVSTORE: navigation data error at %s:%d", pcFile, nLine);
}
