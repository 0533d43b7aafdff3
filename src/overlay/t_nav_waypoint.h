// Waypoints on the navigation views: the label rules and the proximity
// entry. T_NAV_vRenderWaypoint and T_NAV_vRenderCursorWaypoint are declared
// with the overlay that calls them (overlay/t_nav_overlay.h).
#pragma once

#include "nav/t_nav.h"
#include "navdata/t_nav_data.h"

// A name as drawn: at most 11 characters and the terminator.
constexpr U32 NAV_WAYPOINT_LABEL_SIZE = 12;

// The record's name cut to 11 characters (the twelfth byte of the record
// counts as its terminator whatever it holds).
void T_NAV_vWaypointName(const WAYPOINT* pWaypoint, char (&acName)[NAV_WAYPOINT_LABEL_SIZE]);
// The label of a name beside an icon nIconWidth wide with nFreeWidth
// pixels free (0 or less: no limit), in the 11 x 14 font: with declutter
// on and too little room, the characters that fit before "..." with "..."
// after them, or nothing when not even "..." fits beside the icon.
void T_NAV_vWaypointLabel(const char* pcName, S32 nFreeWidth, BOOLEAN bDeclutter, S32 nIconWidth,
                          char (&acLabel)[NAV_WAYPOINT_LABEL_SIZE + 3]);
// Appends the waypoint id to the proximity table of the draw when flags are
// on ("SNWP"), the zoom step is 16 or less and the speed ("ISPD") at most
// 15 m/s; a full table takes no more.
void T_NAV_vAddtoProximityTable(NAV_VIEW_INFO* pNVI, U32 u32Id);
// Around a scan of many waypoints on one thread (the overlay's, the
// radar's): "SNWD", "SNWP" and "ISPD" are read once at its start and every
// waypoint drawn until its end uses them.
void T_NAV_vBeginWaypointScan(void);
void T_NAV_vEndWaypointScan(void);
