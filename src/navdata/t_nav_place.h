// Placement of shared and locked items in this unit's waypoint table:
// shared items fill from slot 0 upward, locked ones from slot 2998 downward,
// with an empty separator slot between them and 6 slots on each side of it
// that only man-overboard waypoints may take.
#pragma once

#include "navdata/t_nav_data.h"

constexpr int NAV_MOB_RESERVE = 6;

// The slot an added item takes (reserve 0 for a man-overboard waypoint, 6
// otherwise), after a rebalance when the gap is used up; 0xFFFF when refused.
// The caller holds RES_NAV_DATA.
U16 T_NAV_TWR_u16PlaceWaypoint(BOOLEAN bWpNotShared, int nReserve);
void T_NAV_TWR_vStatisticWaypointStore(BOOLEAN bOnlyStatistic);
U16 T_NAV_u16MoveWaypoint(int nOldIndex);
BOOLEAN T_NAV_vRoomForWptOrGroup(BOOLEAN bWpNotShared);
BOOLEAN T_NAV_bThereIsMoreRoomForGroup(BOOLEAN bNotShared);
BOOLEAN T_NAV_bThereIsMoreRoomForWP(BOOLEAN bWpNotShared);
S16 T_NAV_s16GetMaxShareWaypointIndex(void);
S16 T_NAV_s16GetMinLockWaypointIndex(void);
// Turns the separator rule of waypoints and routes off (TRUE) or on; the
// previous state.
BOOLEAN T_NAV_TWR_bDisableShareLockSeperator(BOOLEAN bDisable);
