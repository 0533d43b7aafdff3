// The waypoint spaces of networked units: spaces 1 to 3 of the waypoint
// table, each holding the shared waypoints of one unit of the peer table
// (nav/t_nav_network.h) in the slots that unit gives them, so that slot n of
// space s is item s x 4096 + n on this unit and slot n on the peer.
#pragma once

#include "navdata/t_nav_data.h"

// Clears the status of every slot of space 1..3 (the rest of each record
// stays) and its count and bound; other spaces are left alone.
void T_NAV_TWR_vInitWaypointTable(int nTable);
// The space's bound: one above the highest slot filled since it was last
// cleared (no lock, no range check).
int T_NAV_TWR_nGetMaxUsedWaypointIndex(int nTable);
// Stores a peer's waypoint in slot nIndex of space nTable (1..3), or in its
// lowest free slot for nIndex 0xFFFF; the id, or 0xFFFF for another space, a
// slot above 2999, a full space or a status other than 1, 2 or 3.
int T_NAV_TWR_nAddNetworkWaypoint(U32 nIndex, WAYPOINT* pWaypoint, int nTable);
// Frees slot nIndex of space nTable (1..3) when it is used; FALSE for
// another space or a slot above 2999.
BOOLEAN T_NAV_TWR_bDeleteNetworkWaypoint(U32 nIndex, int nTable);
