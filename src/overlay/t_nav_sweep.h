// Waypoints over the rotating 360 sonar picture, through the radar
// projection of the view the 360 display fills (its centre at the boat,
// turned by the heading, fPixelsPerMM).
#pragma once

#include "nav/t_nav.h"

// Every waypoint of the scan (hidden ones too), decluttered at the picture's
// own scale (pane bLeftPane's table when the view has no scale); the
// duplicate check is left out for a waypoint whose
// original lies in no visible group, decided waypoint by waypoint.
// "SNCP" and "SNCC" are read and not used. bRenderCursorWaypoint is not
// used: the 360 display draws its own cursor waypoint. Under RES_NAV_DATA.
void T_NAV_vDrawSweepOverlay(NAV_VIEW_INFO* pNVI, BOOLEAN bRenderCursorWaypoint, BOOLEAN bLeftPane);
