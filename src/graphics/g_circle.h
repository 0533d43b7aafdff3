// Circles: outlines and fills, traced at twice the resolution so that the
// drawn radius is u32Diameter / 2. Diameters of 2^30 or more draw nothing.
#pragma once

#include "graphics/g_bitmap.h"

// Outline; points beyond the bitmap are pulled onto its edge (x limited to
// 0..pixels_wide - 1, y to 0..pixels_high - 1), then clipped.
void G_CIRCLE_vDraw(BITMAP* pDest, COLOR color, const POINT* pCenter, U32 u32Diameter);
// Outline; points are put where they fall (the clip still applies).
void G_CIRCLE_vDrawWithNoBound(BITMAP* pDest, COLOR color, const POINT* pCenter, U32 u32Diameter);
// Filled circle.
void G_CIRCLE_vDrawFilled(BITMAP* pDest, COLOR color, const POINT* pCenter, U32 u32Diameter);
