// Man overboard: a waypoint at the boat (status 3, icon 30, named "MOB" and
// the local month, day, hour and minute), marked as the target, and a route
// back to it until the user cancels. Meanwhile the tick counts the time
// since the event instead of raising off-course and arrival alarms.
#pragma once

#include "common/datadict.h"
#include "navdata/t_nav_data.h"

extern const char* const Cancel_MOB[NUM_LANGUAGES];

// The man-overboard start of the navigation task (GOTO held, semaphore 101):
// nothing while one is active.
void T_NAV_vStartMOB(void);
// The waypoint record and its name (exposed for tests).
void T_NAV_vCreateMOBWaypoint(WAYPOINT_V1* pWaypoint);
void T_NAV_vCreateMOBName(char (&acName)[WAYPOINT_NAME_SIZE]);
// Builds the route to the man-overboard waypoint; the caller holds the
// navigation data lock.
void T_NAV_vStartMOBNavigation(void);
// Ends any navigation and navigates back to the given man-overboard waypoint.
void T_NAV_vInitiateMOB(U16 u16Waypoint);
// Ends man-overboard navigation without a tone; the waypoint stays.
void T_NAV_vStopMOB(void);
// The "Cancel MOB Navigation" express action.
void T_NAV_vCancelMOB(void);
U16 T_NAV_u16GetMOBWaypoint(void);
