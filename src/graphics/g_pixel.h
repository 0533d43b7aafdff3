// Single pixels, opaque and blended.
#pragma once

#include "graphics/g_bitmap.h"

// Writes the pixel at logical (x, y) if it passes the clip rule.
void G_PIXEL_vPut(BITMAP* pDest, PIXEL x, PIXEL y, COLOR color);
// Blends the colour into the pixel at logical (x, y) if it passes the clip
// rule. u8Alpha is the weight of the pixel already there out of 256 (a
// transparency): 0 stores the colour as is, 255 keeps 255/256 of the old pixel.
void G_PIXEL_vPutAlpha(BITMAP* pDest, PIXEL x, PIXEL y, COLOR color, U8 u8Alpha);
// Writes buffer pixel column + row x stride: no clip, no bounds test.
void G_PIXEL_vPutDirect(BITMAP* pDest, PIXEL column, PIXEL row, COLOR color);
// Reads buffer pixel column + row x stride: no clip, no bounds test.
COLOR G_PIXEL_colorGetPhysicalPixel(const BITMAP* pSource, PIXEL column, PIXEL row);

// The pixel at logical (x, y), read without the clip (x and y must lie in
// the buffer); a helper for tests and tools.
COLOR G_PIXEL_colorGetLogicalPixel(const BITMAP* pSource, PIXEL x, PIXEL y);
// The blend of G_PIXEL_vPutAlpha: each channel (new x (256 - a) + old x a) >> 8.
COLOR G_PIXEL_colorBlend(COLOR colorNew, COLOR colorOld, U8 u8Alpha);
