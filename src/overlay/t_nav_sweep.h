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

// The waypoints over the rotating sonar's picture, as the sonar view asks
// for them: the picture's centre ptPicture on the bitmap, its radius
// u32Radius pixels showing fRangeMetres north of the boat, the boat at
// ptBoatMM with heading fHeading turned to the top. The scale is the range
// in Mercator metres at the boat's latitude, a degree counted as 60
// nautical miles; nothing is drawn when it cannot be worked out.
void T_NAV_vDrawSweepOverPicture(BITMAP* pBitmap, POINT ptPicture, U32 u32Radius, float fRangeMetres, POINT ptBoatMM,
                                 float fHeading, BOOLEAN bRenderCursorWaypoint);
