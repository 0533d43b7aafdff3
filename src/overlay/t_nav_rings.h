// Distance aids around waypoints: casting rings, the target waypoint's
// rings and the grid waypoint's grid. Their step is the scale bar's first
// length (T_NAV_pGetScaleBarLengths) in Mercator metres at the view's
// latitude. T_NAV_vRenderTargetRings and T_NAV_vRenderWaypointGrid are
// declared with the overlay that calls them (overlay/t_nav_overlay.h).
#pragma once

#include "nav/t_nav.h"

// The step U of the rings and the grid in MM: the scale bar's metres times
// the MM per kilometre at the view centre's latitude, over 1024.
S32 T_NAV_s32RingStepMM(const NAV_VIEW_INFO* pNVI);
// Two outlines (diameters d and d + 1, colour-table entry 39) of radius
// "SNCR" metres around the window pixel pt; nothing above zoom step 12, for
// a radius of 0 or an unreadable one.
void T_NAV_vDrawCastingRings(NAV_VIEW_INFO* pNVI, POINT* pt);
