// Express items of what the chart cursor rests on or what was just made:
// the cursored waypoint, one "Route" item per route through it (slots 0 to
// 4, "IRT0" to "IRT4"), the last created waypoint, and "Cursor To". The
// cursored waypoint's entry (T_NAV_vUpdateCursorWaypoint) and the removals
// the store calls are declared with their callers (nav/t_nav.h,
// navdata/t_nav_neighbours.h, nav/t_nav_actions.h).
#pragma once

#include "common/datadict.h"
#include "graphics/u_view.h"
#include "navdata/t_nav_data.h"

constexpr int NAV_CURSOR_ROUTE_SLOTS = 5;

// The slot item of route r in a pane ("IRT"slot = r); nothing when it is
// already there or the slot is outside 0 to 4.
void T_NAV_vRegister_Routes_Under_Cursor_Menu(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit, int nSlot, int nRoute);
// The slot item removed ("IRT"slot = -1); slot -1: every registered slot.
void T_NAV_vUnregister_Routes_Under_Cursor_Menu(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit, int nSlot);

// The slot items' actions (menu task).
void T_NAV_vEditCursoredRoute0(void);
void T_NAV_vEditCursoredRoute1(void);
void T_NAV_vEditCursoredRoute2(void);
void T_NAV_vEditCursoredRoute3(void);
void T_NAV_vEditCursoredRoute4(void);
void T_NAV_vDeleteCursoredRoute0(void);
void T_NAV_vDeleteCursoredRoute1(void);
void T_NAV_vDeleteCursoredRoute2(void);
void T_NAV_vDeleteCursoredRoute3(void);
void T_NAV_vDeleteCursoredRoute4(void);
// Deletes the slot's route unless it is being travelled (refused tone then)
// and registers the routes left through the cursored waypoint again.
void T_NAV_vDeleteCursoredRoute(int nSlot);

// The travelled route's "Reverse" item removed from the twelve panes.
void T_NAV_vUnregister_Current_Traveling_Route_Menu(void);
void T_NAV_vUnregister_CursorTo_Waypoint_Menu(void);
BOOLEAN T_NAV_bCursorToWaypointMenuCreated(void);
// Ends navigation when the given route is the one being travelled.
void T_NAV_vDeleteRouteMenuInXPressMenu(ROUTE* pRoute);

// The route index a slot shows (-1 none) and whether its item is up; for
// the tests, which also reset the state between cases.
S32 T_NAV_s32CursorRouteSlot(int nSlot);
void T_NAV_vResetCursorMenus(void);
