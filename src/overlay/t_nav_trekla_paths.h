// Trekla paths on chart, radar and rotating-sonar views: each stored path
// with its start and end icons and its name, the path being moved or copied
// dashed with the move direction arrow at the view centre, the leg the
// trolling motor navigates (to the path, along a contour, or while
// recording), and the path under the cursor with a boxed name. Callers hold
// RES_NAV_DATA. The overlay's own entries (T_NAV_vRenderTrekla and the
// others in overlay/t_nav_overlay.h) lead here.
#pragma once

#include "graphics/g_icon.h"
#include "nav/t_nav.h"
#include "navdata/t_nav_data.h"

// The MM half-side of the square a path's box must reach to be drawn:
// (max(bitmap width, height) << 20) / nPixelsPerMMM on charts, (int)(max /
// fPixelsPerMM) on radar views; 0 when the scale draws nothing.
S64 T_NAV_s64TreklaViewHalfSide(const NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);

// ptAt holds an MM position; the icon is drawn centred on its pixel
// ((x + 1 - w/2, y - h/2) its lower-left corner) when the position lies
// within the clip square, and ptAt then holds that corner. FALSE, nothing
// drawn, otherwise.
BOOLEAN T_NAV_bRenderTreklaIcon(NAV_VIEW_INFO* pNVI, const ICON* pIcon, POINT* ptAt, BOOLEAN bRadar);

// The move direction arrow for "GLID" degrees: beyond +-180 the 180 arrow,
// else the arrow of 5 * trunc(trunc(degrees) / 5), 0 the 360 arrow and a
// negative direction the one 360 above. Null for a value that is not a
// number.
const ICON* T_NAV_pTreklaOffsetArrow(float fDegrees);
// Draws it ("GLID", 0 when unreadable) centred on the view centre.
void T_NAV_vRenderMoveCopyTreklaOffsetArrow(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);

// The path the motor navigates, by its kind: from the starting waypoint to
// the joining point and on along what is left to travel (regular), from
// where the contour segment began (contour following), from the last
// recorded point to the boat (recording; without a position fix the note
// "GPS Fix required for this operation" and the path alone). A leg is drawn
// only when the joining point lies within the path's points.
void T_NAV_vRenderRouteToTrekla(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_GLIDRA_vRenderFTCTrekla(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
void T_NAV_GLIDRA_vRenderRecordingTrekla(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);

// The path "ICIT" under the cursor: its start icon and its name in the
// large font over a box.
void T_NAV_vRenderCurosrTrekla(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
