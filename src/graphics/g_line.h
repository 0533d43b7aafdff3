// One-pixel lines: opaque, blended and dotted. They draw in logical
// coordinates and obey the bitmap's clip rectangle. There are no thick lines:
// callers that want them draw several lines.
#pragma once

#include "graphics/g_bitmap.h"

// Bit pattern of a dotted line.
typedef U16 PATTERN;

// An opaque line including both end points. Horizontal and vertical lines are
// clipped once and written straight into the buffer; any other line is the
// symmetric double-step line, clipped pixel by pixel.
void G_LINE_vDraw(BITMAP* pDest, COLOR color, const POINT* pStart, const POINT* pEnd);
// A blended line (u8Alpha is the weight of the old pixel out of 256). Only
// horizontal and vertical lines are blended; any other line is drawn opaque.
void G_LINE_vDrawAlpha(BITMAP* pDest, COLOR color, const POINT* pStart, const POINT* pEnd, U8 u8Alpha);
// A dotted horizontal or vertical line, clipped against the full-screen clip;
// other lines draw nothing. The limited end points are written back into
// pStart and pEnd. The pattern is read from its top bit on, one bit per pixel
// from pStart towards pEnd, repeating every 16 pixels; a line of one pixel is
// drawn whatever the pattern.
void G_LINE_vDrawPatterned(BITMAP* pDest, COLOR color, POINT* pStart, POINT* pEnd, PATTERN pattern);
