// What the navigation data store calls in the navigation engine, the peer
// sharing and the group tree, by the names those subsystems declare.
#pragma once

#include "navdata/t_nav_data.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_group_member.h"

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
// The slot deletion of the shared data exchange (T_NAV_vDeleteGpWpSlot).
#include "navdata/t_nav_shared.h"

