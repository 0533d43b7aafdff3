// What the navigation data store calls in the navigation engine, the peer
// sharing and the group tree, by the names those subsystems declare.
#pragma once

#include "navdata/t_nav_data.h"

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

// Group tree.
void T_NAV_GROUP_DATA_vInitGroups(void);
// Every group link to waypoint u16OldId now names u16NewId (a waypoint moved).
void T_NAV_GROUP_DATA_vReplaceLinks(U16 u16OldId, U16 u16NewId);
void T_NAV_GROUP_DATA_vDisplayGroupNavDataError(const char* pcFile, int nLine);
// The next default waypoint name "WP%03d"; writes "SWID".
char* T_NAV_GROUP_pGetDefaultWaypointName(void);
// The lowest local slot identical to the record (flags, icon, depth, time,
// position, name), or 0xFFFF.
U16 T_NAV_GROUP_u16FindWaypoint(WAYPOINT* pWaypoint);
// The next default route name "RT%03d" (the first free route slot plus
// one), null when every slot is taken.
char* T_NAV_GROUP_pGetDefaultRouteName(void);
// Group links: an item linked under a group, the default and root groups.
BOOLEAN T_NAV_GROUP_DATA_bAddLink(U16 u16Group, U16 u16Item);
U16 T_NAV_GROUP_DATA_nGetDefaultGroup(void);
U16 T_NAV_GROUP_DATA_nGetRootGroup(void);
// Whether an item linked under the group is kept on this unit (locked);
// pData null for this unit's own data.
BOOLEAN T_NAV_bIsNotSharedLinkEX(NAV_DATA_SPACE* pData, U16 u16Group);
// Every link to the item under the group and the groups below it removed.
void T_NAV_GROUP_vDeleteAllInstancesFromGroup(U16 u16Group, U16 u16Item);
// A new waypoint is shown: its groups are made visible.
void T_NAV_GROUP_vSetWaypointVisible(U16 u16Waypoint);

