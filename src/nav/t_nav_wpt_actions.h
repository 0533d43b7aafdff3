// The express actions on the last created waypoint ("CLWC"), the waypoint
// under the cursor ("ICWP") and the last saved route ("CLRT"): edit and
// delete. The go-to, target, grid and travel actions of the same lists live
// with the start of navigation and the targets.
#pragma once

#include "common/datadict.h"

extern const char* const Cannot_delete_used_waypoint[NUM_LANGUAGES];

void T_NAV_vEditLastWaypoint(void);
void T_NAV_vEditCursorWaypoint(void);
void T_NAV_vDeleteLastWaypoint(void);
void T_NAV_vDeleteCursorWaypoint(void);
// Deletes a waypoint no route uses: its group links, the slot, the trolling
// motor's copy; a waypoint of the current or a stored route stays, with
// "Waypoint cannot be deleted because it is used in a route".
void T_NAV_vDeleteSelectedWaypoint(U32 u32Waypoint);
// T_NAV_vEditLastSavedRoute and T_NAV_vDeleteLastSavedRoute: nav/t_nav_actions.h.
