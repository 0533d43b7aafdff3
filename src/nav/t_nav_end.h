// Ending navigation and moving from one leg to the next: at once, after
// offering to save a route the user built ("Save Current Route"), or by
// cancelling; arrival; saving the current route as a stored route, a route
// joined for the trolling motor included.
#pragma once

#include "nav/t_nav_alarm.h"
#include "nav/t_nav_route.h"

// Ends at once: the route cleared of its temporary waypoints (and of the
// target or grid on one of them), the navigation items withdrawn, the
// completion routine stored last run once.
void T_NAV_vEndNavigationNow(void);
// The "Cancel Navigation" express-menu action.
void T_NAV_vCancelNavigation(void);
// The answers to "Save Current Route": No and Yes.
void T_NAV_vEndNavigationOnly(void);
void T_NAV_vSaveRouteAndEndNavigation(void);
// Ends a navigation along a route joined for the trolling motor (stored in
// slot u16SaveIndex; deleted at the end when bTempRoute).
void T_NAV_vSaveChangedRouteAndEndNav(BOOLEAN bConfirm, NAV_COMPLETE_FUNCTION pComplete, U16 u16SaveIndex,
                                      BOOLEAN bTempRoute);
// The "Save Current Route" action: a stored route named by the next default
// route name with the current route's points but its origin; the points are
// made permanent.
void T_NAV_vSaveCurrentRoute(void);
// The arrival routine the tick hands to the alarms: the next leg, or the end
// at the last point.
void T_NAV_vOnArrival(NAV_COMPLETE_FUNCTION pComplete);
// The joined route kept for this navigation (0xFFFF for none).
void T_NAV_vSetUnifiedRouteSave(U16 u16RouteIndex);
