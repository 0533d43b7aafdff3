// Circular arcs between two angles.
#pragma once

#include "graphics/g_bitmap.h"

// What part of one octant an arc covers.
typedef enum {
  NO_PART = 0,
  STARTS_HERE = 1,
  ENTIRELY_FILLED = 2,
  ENDS_HERE = 3,
  ALL_HERE = 4,
  STARTS_ENDS_HERE = 5
} ARC_CONDITIONS;

// The arc of radius u32Radius about pCenter from fStartAngle to fEndAngle,
// counter-clockwise; angles in degrees, 0 pointing to +x, 90 up. A negative
// (or not finite) angle, a radius of 0 or one of 2^30 or more draws nothing;
// angles of 360 or more are taken modulo 360.
void G_ARC_vDraw(BITMAP* pDest, COLOR color, const POINT* pCenter, U32 u32Radius, float fStartAngle,
                 float fEndAngle);
