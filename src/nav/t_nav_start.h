// Starting navigation: going to a waypoint, the cursor or a picked point;
// travelling a stored route forward or in reverse, from its start or from a
// point inside it; appending waypoints to the route travelled; turning back.
// While the trolling motor may navigate ("GLNE"), go-tos and routes are
// handed to its link instead and the unit's own current route is left alone.
#pragma once

#include "common/menu_priority.h"
#include "nav/t_nav_route.h"
#include "navmanager/t_nav_group.h"
#include "ui/u_menu.h"

extern const char* const Cancel_Navigation[NUM_LANGUAGES];
extern const char* const Reset_XTE[NUM_LANGUAGES];
extern const char* const Skip_Next_Waypoint[NUM_LANGUAGES];
extern const char* const Save_Current_Route[NUM_LANGUAGES];
extern const char* const No_Waypoints[NUM_LANGUAGES];
extern const char* const Far_for_Glidra_Navigation[NUM_LANGUAGES];

// ---- The navigation views' express menus -------------------------------------------
// One registration (or withdrawal) per pane of the twelve navigation panes, in
// their order: user level basic.
void T_NAV_vRegisterOnNavViews(LANG_TEXT pTitle, const ICON* pIcon, MENU_PRIORITY ePriority,
                               MENU_FUNCTION pfnAction, BOOLEAN bConfirm);
void T_NAV_vUnregisterOnNavViews(LANG_TEXT pTitle);

// ---- Go-to ----------------------------------------------------------------------------
// A two-point current route from the origin to the destination. The origin
// reuses a waypoint lying exactly there (any data space), else becomes a
// temporary "START"; a waypoint of another unit is navigated as a local
// temporary copy.
BOOLEAN T_NAV_bStartRouteWithWayptOrigin(U16 u16Destination, const POINT* pOrigin);
// The same from the boat; "GPS Fix required" without a position.
BOOLEAN T_NAV_bStartCurrentRouteWithWaypt(U16 u16Destination);
// Appends a waypoint (starting from the boat when nothing is under way): at
// most 50 points; the last point again counts as done.
BOOLEAN T_NAV_bWaypointToCurrentRoute(U16 u16Waypoint);
// Hands the go-to to the trolling motor while it may navigate, else appends.
BOOLEAN T_NAV_bAddWaypointToCurrentRoute(U16 u16Waypoint);
void T_NAV_vGoToWaypoint(U16 u16Waypoint);
void T_NAV_vGoToLastWaypoint(void);
// The waypoint, or with 0xFFFF a new waypoint at the cursor.
void T_NAV_vHandleGoTo_Waypoint(U16 u16Waypoint, BOOLEAN bSignalKeyClick);
void T_NAV_vHandleGoTo_GoToCursorPosition(void);
void T_NAV_vGoToPoint(const ST_POINT_TYPE_INDEX* pPoint);
// While set, a go-to of the cursor position does not move the cursor
// waypoint (the GOTO key over a sonar cursor).
void T_NAV_vSetSonarCursorView(BOOLEAN bSonarCursorView);

// ---- Route travel --------------------------------------------------------------------
void T_NAV_vTravelSavedRoute(U32 u32RouteIndex, U32 u32StartAt, BOOLEAN bReverse);
void T_NAV_vTravelSelectedRoute(U32 u32RouteIndex, U32 u32StartAt, BOOLEAN bReverse);
// TRUE when a point could not be appended (what was appended stays).
BOOLEAN T_NAV_vTravelMemoryRoute(ROUTE_V3* pRoute, U32 u32StartAt, BOOLEAN bReverse);
// From the trolling-motor link: u16StartNdx is limited to the route's points.
void T_NAV_vTravelRoute(ROUTE_V3* pRoute, U16 u16RouteIndex, U16 u16StartNdx, BOOLEAN bReverse, POINT* pStart);
void T_NAV_vTravelForward(void);
void T_NAV_vTravelReverse(void);
void T_NAV_vTravelForwardRoute0(void);
void T_NAV_vTravelForwardRoute1(void);
void T_NAV_vTravelForwardRoute2(void);
void T_NAV_vTravelForwardRoute3(void);
void T_NAV_vTravelForwardRoute4(void);
void T_NAV_vTravelReverseRoute0(void);
void T_NAV_vTravelReverseRoute1(void);
void T_NAV_vTravelReverseRoute2(void);
void T_NAV_vTravelReverseRoute3(void);
void T_NAV_vTravelReverseRoute4(void);
void T_NAV_vTravelCursoredRouteFromPoint(U32 k, BOOLEAN bReverse);
void T_NAV_vForwardFromPoint0(void);
void T_NAV_vForwardFromPoint1(void);
void T_NAV_vForwardFromPoint2(void);
void T_NAV_vForwardFromPoint3(void);
void T_NAV_vForwardFromPoint4(void);
void T_NAV_vReverseFromPoint0(void);
void T_NAV_vReverseFromPoint1(void);
void T_NAV_vReverseFromPoint2(void);
void T_NAV_vReverseFromPoint3(void);
void T_NAV_vReverseFromPoint4(void);
// Turns back on the stored route travelled.
void T_NAV_vReverseRoute(void);

// ---- What the end of navigation and man overboard use --------------------------------
// "IDEP" in centimetres (at most 655.35 m), 0 when missing.
U16 T_NAV_u16GetDepth(void);
// Forgets how the route was entered; a temporary start waypoint is deleted.
void T_NAV_vForgetRouteStart(void);
void T_NAV_vClearStartedRouteInMiddle(void);
// Navigation joined the stored route at a later waypoint (set by the
// start from a cursored waypoint; the setter is for tests and replays).
BOOLEAN T_NAV_bStartedRouteInMiddle(void);
void T_NAV_vSetStartedRouteInMiddle(BOOLEAN bMiddle);
// The stored route travelled (null for none).
ROUTE_V3* T_NAV_pGetTravelledRoute(void);
void T_NAV_vSetTravelledRoute(ROUTE_V3* pRoute);
// The waypoint where the current navigation began, -1 for none (tests).
S16 T_NAV_s16GetRouteStartWaypoint(void);
