// Styled lines and arcs of the chart engine's raster library: circular arcs
// drawn as chains of pen lines over a 200-point table, and the two line
// styles a dash pattern cannot give (pattern slot 0, index 255 the
// undulated line, index 254 the cross line with gaps).
#pragma once

#include <array>

#include "chartkit/gr_context.h"

// cos and sin of i x 1.8 degrees, i = 0 to 199, to six decimal places.
extern const std::array<DOUBLE, 200> gl_cos;
extern const std::array<DOUBLE, 200> gl_sin;

// The arc about the pen + (dx, dy) (dy upwards), counterclockwise from the
// start angle to the end angle (radians), through the table points between
// them, both included; the pen ends on the last point.
ERRORCODE gr_DrawArc(GR_CONTEXT* pGC, SINT dx, SINT dy, DOUBLE dStart, DOUBLE dEnd, SINT nRadius);
// A wave of half circles of radius 2 along the line, alternating sides. The
// pen does not move. Success.
ERRORCODE gf_DrawUndulatedLine(GR_CONTEXT* pGC, SINT x0, SINT r0, SINT x1, SINT r1);
// A line with a 5-pixel cross tick every 7 pixels (and, with gaps, two empty
// pixels midway). 0x10000401 when any pixel lay outside the clip.
ERRORCODE gf_DrawCrossLine(GR_CONTEXT* pGC, SINT x0, SINT r0, SINT x1, SINT r1, SINT nGaps);
// The half circle of radius 2 that starts at (x0, r0) and points toward
// (x1, r1): start and end offsets from the centre, and the centre.
void gf_FindArc(S64 x0, S64 r0, S64 x1, S64 r1, SINT* pStart, SINT* pEnd, S64* pCentre);
// The radius-2 circle about the centre from the start offset to the end
// offset, clockwise on the screen for direction 0, counterclockwise for 1,
// both ends included, each point inside the clip drawn.
void gf_DrawArc(GR_CONTEXT* pGC, const SINT* pStart, const SINT* pEnd, const S64* pCentre, SINT nDirection);
