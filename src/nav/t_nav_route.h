// The current route: going to a waypoint and following a route share one
// record whose position 0 is where navigation began and whose further
// positions are the waypoints still to be reached, in the order of travel.
#pragma once

#include "navdata/t_nav_data.h"

// Entries of the route line the overlays draw.
constexpr int NAV_ROUTE_LINE_SIZE = MAX_ROUTE_POINTS;

// The record (never null; nCount 0 means no navigation is under way).
ROUTE_V3* T_NAV_pGetCurrentRoute(void);
ROUTE_V3* T_NAV_vGetCurrentRoute(void);
void T_NAV_vSetRouteHasChanged(void);
BOOLEAN T_NAV_bRouteHasChanged(void);
BOOLEAN T_NAV_bCurrentRouteIsInReverse(void);
// TRUE when the stored route exists and one of its points is on the current route.
BOOLEAN T_NAV_bIsRouteActive(U32 u32RouteIndex);

// Starts navigating the ids (position 0 the origin), heading for position 1.
// The full start (where navigation begins, "START", joined routes) belongs
// to the start of navigation; this is its core. FALSE for fewer than 2 or
// more than 50 ids.
BOOLEAN T_NAV_bBeginCurrentRoute(const U16* pau16Ids, U32 u32Count, S32 s32StoredRoute);
// Ends navigation, offering to save a route of more than two points when
// bStopNavConfirm is set; pComplete runs once the navigation has ended
// (nav/t_nav_end.h). Without arguments: at once, without asking.
void T_NAV_vStopNavigating(BOOLEAN bStopNavConfirm = FALSE, void (*pComplete)(void) = nullptr);
// The record all zero but for its not-shared flag, the line cleared, the
// reverse and recalculation flags down (the last step of ending).
void T_NAV_vResetCurrentRoute(void);
void T_NAV_vSetCurrentRouteInReverse(BOOLEAN bReverse);
void T_NAV_vClearRouteHasChanged(void);
void T_NAV_vClearRecalculate(void);
// Starts the auto-zoom timer once for 5 s (from the navigation task, which
// owns the timer).
void T_NAV_vRestoreAutoZoom(void);
// Writes the leg's desired course (degrees), the course the tick steers by.
void T_NAV_vWriteCourse(double dCourse);
// The position of the route line the boat heads for.
void T_NAV_vSetRouteLineTarget(int nTarget);
// Where and when navigation began (the elapsed time, man overboard's too).
U32 T_NAV_u32NavStartTime(void);
void T_NAV_vSetNavStartTime(U32 u32Time);

// The route line: positions of the route's points and the boat positions at
// which the course was reset, a point skipped or the route reversed.
void T_NAV_vClearRoutePoint(void);
void T_NAV_vAddRoutePoint(POINT pt);
void T_NAV_vNextTarget(void);
void T_NAV_vReplaceRoutePoint(void);
void T_NAV_vInsertRoutePoint(void);
// A copy of the line; returns the entries in use, *pnTarget the target.
int T_NAV_nCopyRouteLine(POINT* pLine, int* pnTarget);

// Whether the leg starts at the recalculation point, and that point.
BOOLEAN T_NAV_bRecalculated(POINT* pptOrigin);
// Where and when the current leg began (the speed made good along the leg).
void T_NAV_vGetLegStart(POINT* ppt, U32* pu32Time);
void T_NAV_vSetLegStart(POINT pt, U32 u32Time);

// Changes under way: each does nothing (FALSE) while "INIP" is missing or 0.
void T_NAV_vRecalculate(void);
void T_NAV_vResetXTE(void);
void T_NAV_vSkipNextWaypoint(void);
void T_NAV_vSkipCurrentRouteWaypoint(void);
BOOLEAN T_NAV_bReverseCurrentRoute(void);
// From the trolling-motor link: at most 49 points (with the origin the
// record holds 50); 1 <= u32NewIndex <= n forward.
BOOLEAN T_NAV_bUpdateCurrentRoute(ROUTE_V3* pRoute, U32 u32NewIndex, BOOLEAN bReversed);
// pau16Ids holds u32NewCnt + 1 ids, entry 0 the origin; taken only when
// 1 <= u32NewIndex <= u32NewCnt <= 49. The caller keeps the array.
BOOLEAN T_NAV_bReLoadCurrentRoute(U16* pau16Ids, U32 u32NewIndex, U32 u32NewCnt);
BOOLEAN T_NAV_bUpdateCurrentGoToWayPt(WAYPOINT_V1* pWaypoint, U32 u32WaypointId);
void T_NAV_vUpdateCurrentRoute(ROUTE_V3* pRoute);
// A waypoint deleted from the store leaves the destinations; "INIP" and
// "IDWP" stay on an existing destination, and navigation ends when none is left.
void T_NAV_vUpdateCurrentRouteArray(U16 u16WaypointId);
void T_NAV_vUnifiedNextRouteWaypoint(U16 u16RouteIndex);

// Course in degrees from the boat to the waypoint at position u32Position
// of the current route; 0 without a valid boat position or for a position
// outside the route.
float T_NAV_vGetTargetBearing(U32 u32Position);
// Rhumb-line distance in the internal distance unit.
float T_NAV_fDistanceBetweenPoints(const POINT* pA, const POINT* pB);
