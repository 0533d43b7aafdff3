// Routes on the chart views. T_NAV_vRenderRoute and T_NAV_vRenderSavedRoute
// are declared with the overlay that calls them (overlay/t_nav_overlay.h).
#pragma once

#include "nav/t_nav.h"
#include "navdata/t_nav_data.h"

// The route as the popup chart shows it: one line through its waypoints in
// kit colour 21, no names. Nothing for a route without points.
void T_NAV_vRenderRouteForPopupWindow(ROUTE* pRoute, NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
