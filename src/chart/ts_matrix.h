// Fixed-point 4 x 4 matrices of the 3D chart's rendering context: entries
// are Q16 (65,536 is 1.0), laid out row by row as OpenGL's column-major
// memory, so a point is the row vector (x, y, z, 1) multiplied from the left
// and the translation sits in row 3. Angles run 2^18 units to the circle.
#pragma once

#include "kernel/l_types.h"

typedef struct _tsMatrix {
  S64 m[16];
} tsMatrix;

// Angle units per full circle and per degree.
constexpr S32 TS_MATRIX_ANGLE_CIRCLE = 0x40000;
constexpr double TS_MATRIX_UNITS_PER_DEGREE = 728.1778;

// The quarter sine wave, 14 fraction bits (1,025 entries).
extern const S16 SinTab[1025];

// Whole-degree angle into angle units, rounded.
S32 tsMatrix_s32Degrees(double dDegrees);
void tsMatrix_Identity(tsMatrix* matrix);
// out[0] sine, out[1] cosine, 30 fraction bits; only the low 18 bits of
// the angle count.
void tsMatrix_Trig(S32 angle, S32 out[2]);
// The camera: adds center to a point, turns it by yaw about the second
// axis, then tilts it by pitch about the first; roll is not used.
void tsMatrix_Set(tsMatrix* mat, S32 yaw, S32 pitch, S32 roll, const S32 center[3]);
// m0 = m2 x m1 for row vectors (m1 applied after m2); m0 may be either.
void tsMatrix_Multiply(tsMatrix* m0, const tsMatrix* m1, const tsMatrix* m2);
// Perspective, fov in degrees; depth after division runs 0 (near) to 1 (far).
void tsMatrix_SetFOV(tsMatrix* matrix, float fov, float aspect, float zn, float zf);
void tsMatrix_Translatex(tsMatrix* matrix, S32 x, S32 y, S32 z);
void tsMatrix_ToFloat(float dst[16], const tsMatrix* matrix);
void tsMatrix_ToFix(S32 dst[16], const tsMatrix* matrix);
