// Fixed-point maths on signed 16.16 numbers, integer operations only.
// Angles are degrees in 16.16 (0x005A0000 is 90 degrees).
#pragma once

#include "kernel/l_types.h"

typedef S32 FIXED_POINT;

typedef struct tag_POINT_3D {
  FIXED_POINT x;
  FIXED_POINT y;
  FIXED_POINT z;
} VECTOR_3D;

constexpr FIXED_POINT FIXED_POINT_ONE = 0x00010000;

// sin(i/16 degrees) * 65536 rounded, i = 0..1440.
extern const FIXED_POINT fpnSinLookupTable[1441];

// Any angle but 0x80000000 (which gives 0).
FIXED_POINT U_FIXED_POINT_fpnSin(FIXED_POINT fpnAngle);
// The sine of angle + 90 degrees; an angle too large for that sum gives
// the cosine of the angle reduced by 360 degrees first.
FIXED_POINT U_FIXED_POINT_fpnCos(FIXED_POINT fpnAngle);
// Square root to 1/256 (low 8 fraction bits 0); 0 for values <= 0.
FIXED_POINT U_FIXED_POINT_fpnSqrt(FIXED_POINT fpnA);
// Length of a vector; meaningful below 32768.0.
FIXED_POINT U_FIXED_POINT_fpnVectorLength(VECTOR_3D* pv3);
// pv3Result = normalised (L x R); the zero vector for parallel inputs. The
// result may share storage with an input.
void U_FIXED_POINT_vNormalizedCrossProduct(VECTOR_3D* pv3Result, VECTOR_3D* pv3L, VECTOR_3D* pv3R);
