// The waypoint icons have no pictures yet.
#include "navdata/t_nav_store.h"

const ICON* const g_NAV_Icons_Large[NAV_NUM_WAYPOINT_ICONS] = {};
