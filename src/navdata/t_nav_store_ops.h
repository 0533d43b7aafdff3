// Operations on the whole navigation data store: deleting everything of this
// unit, and copying the shared waypoints and routes aside, writing every
// slot back and restoring the copy. The separator switch of the shared and
// locked halves is T_NAV_TWR_bDisableShareLockSeperator (t_nav_place.h).
#pragma once

#include "navdata/t_nav_data.h"

// Deletes every track, Trekla path, route, waypoint and group of this unit
// (the networked units' spaces stay); "SIID" and "SWID" become 0, every track
// slot is visible, the root group is rebuilt. In the point-of-sale state the
// flash store is left as it is unless bOverridePointOfSale.
void T_NAV_vDeleteAllTracksWaypointsRoutes(BOOLEAN bOverridePointOfSale);
// FALSE when a copy exists already or memory is short (the store unchanged).
BOOLEAN T_NAV_bBackupAllWaypointsRoutes(void);
// Writes all 3000 local waypoint slots and all 50 route slots to flash.
void T_NAV_vSolidStoreAllWaypointsRoutes(void);
// Puts the copy back; FALSE without one.
BOOLEAN T_NAV_bRestoreAllWaypointsRoutes(void);
