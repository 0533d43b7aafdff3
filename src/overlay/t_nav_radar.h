// The navigation picture over the radar view: target rings, the grid, the
// alarm limits, the travelled route, the current track, waypoints and the
// Trekla paths, all through the radar projection (fPixelsPerMM, the view's
// turn, CenterOffset), and the distance the radar's cursor readout uses.
// On the radar view's drawing thread; navigation data under RES_NAV_DATA.
#pragma once

#include "nav/t_nav.h"

// Navigation objects over the radar picture, later ones over earlier ones:
// target rings, waypoint grid, alarm limits, the travelled route, the
// current track ("SNCP", "SNCC"), every waypoint but the Pinhold one
// ("GLPN"), then, on a unit that met a motor ("SIUF"), the Trekla paths,
// the moving path with its arrow, the leg the motor navigates, the contour
// path and the Pinhold waypoint last; the cursor's path and waypoint when
// bRenderCursorWaypoint. Hidden waypoints are drawn too. bLeftPane picks
// the left pane's waypoint declutter table.
void T_NAV_vDrawRadarOverlay(NAV_VIEW_INFO* pNVI, BOOLEAN bRenderCursorWaypoint, BOOLEAN bLeftPane);

// The rhumb-line distance between two Mercator points in the internal
// distance unit (metres), as the navigation maths counts it (60 nautical
// miles a degree of latitude). 0 when either point is out of range.
float T_NAV_fRadarDistanceBetweenPoints(POINT* pptA, POINT* pptB);
