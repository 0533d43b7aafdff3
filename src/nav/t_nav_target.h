// Waypoint targets and grids: at most one waypoint is the target (rings on
// the chart, "ITWP") and at most one the grid centre ("IGWP"); marking one
// removes the other. While a mark exists, an express item of the twelve
// navigation panes removes it.
#pragma once

#include "common/datadict.h"

extern const char* const Remove_Target[NUM_LANGUAGES];
extern const char* const Remove_Grid[NUM_LANGUAGES];

void T_NAV_vAddWaypointTarget(U16 u16Waypoint);
void T_NAV_vAddWaypointGrid(U16 u16Waypoint);
// The same, called by the data manager.
void T_NAV_vTargetWaypoint(U16 u16Waypoint);
void T_NAV_vGridWaypoint(U16 u16Waypoint);
// The cursor waypoint ("ICWP"), or the last waypoint created ("CLWC").
void T_NAV_vTargetCursorWaypoint(void);
void T_NAV_vGridCursorWaypoint(void);
void T_NAV_vTargetLastWaypoint(void);
void T_NAV_vGridLastWaypoint(void);
// Removing without a tone (navigation/data-store/man-overboard), and the
// express actions, which click.
void T_NAV_vRemoveTargetNow(void);
void T_NAV_vRemoveGridNow(void);
void T_NAV_vRemoveTarget(void);
void T_NAV_vRemoveGrid(void);
