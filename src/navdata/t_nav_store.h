// What other subsystems read of the stored waypoints, and the store's
// operations by module.
#pragma once

#include "common/datadict.h"
#include "graphics/g_icon.h"
#include "navdata/t_nav_crtrack.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_place.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_tracks.h"
#include "navdata/t_nav_trekla.h"
#include "navdata/t_nav_waypoint.h"

// The number of waypoint icons.
constexpr U32 NAV_NUM_WAYPOINT_ICONS = 72;

// The waypoint icons by icon number; an entry may be null (no picture).
extern const ICON* const g_NAV_Icons_Large[NAV_NUM_WAYPOINT_ICONS];
// The same pictures marked as another unit's waypoint.
extern const ICON* const g_NAV_Icons_Remote[NAV_NUM_WAYPOINT_ICONS];

// Copies the name of waypoint nIndex into sName, at most nLimit - 1
// characters and a terminator; an index of 0xFFFF, or one that names no
// stored waypoint, writes nothing (the caller keeps its empty text).
void T_NAV_vCopyWaypointName(U32 nIndex, char* sName, U32 nLimit);
// The waypoint's icon number, an index into g_NAV_Icons_Large (0 when it
// names no stored waypoint).
U8 T_NAV_u8GetWaypointIcon(U32 nIndex);
