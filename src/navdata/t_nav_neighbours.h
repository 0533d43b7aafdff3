// What the navigation data store calls in the navigation engine, the peer
// sharing and the group tree, by the names those subsystems declare.
#pragma once

#include "navdata/t_nav_data.h"
#include "navdata/t_nav_group_data.h"

// Peer waypoint sharing (nav/t_nav_network.cpp).
void T_NAV_NETWORK_vAddWaypoint(U16 u16Slot, U16 u16Count, const WAYPOINT* pRecords);
void T_NAV_NETWORK_vEditWaypoint(U16 u16Slot, U16 u16Count, const WAYPOINT* pRecords, int nSpace);
void T_NAV_NETWORK_vDeleteWaypoint(U16 u16Slot, U16 u16Count, int nSpace);
void T_NAV_NETWORK_vMultiWaypointTransfer(void);

// Chart menus and marks.
void T_NAV_vUnregister_Last_Waypoint_Menu(void);
void T_NAV_vUpdateCursorToWaypointMenuRegistration(void);
void T_NAV_vUnregister_Last_Saved_Route_Menu(void);
// Target and grid marks: nav/t_nav_target.h.
void T_NAV_vRemoveTargetNow(void);
void T_NAV_vRemoveGridNow(void);

// Group tree: navdata/t_nav_group_data.h.
void T_NAV_GROUP_DATA_vDisplayGroupNavDataError(const char* pcFile, int nLine);
// Clears a group slot and removes its file (the PC link's deletion of a slot).
void T_NAV_vDeleteGpWpSlot(U16 u16Slot);
// The next default waypoint name "WP%03d"; writes "SWID".
char* T_NAV_GROUP_pGetDefaultWaypointName(void);
// The lowest local slot identical to the record (flags, icon, depth, time,
// position, name), or 0xFFFF.
U16 T_NAV_GROUP_u16FindWaypoint(WAYPOINT* pWaypoint);
// The next default route name "RT%03d" (the first free route slot plus
// one), null when every slot is taken.
char* T_NAV_GROUP_pGetDefaultRouteName(void);
// A new waypoint is shown: its groups are made visible.
void T_NAV_GROUP_vSetWaypointVisible(U16 u16Waypoint);

