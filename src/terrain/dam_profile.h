// Polylines resampled to equally spaced points, in floats and in integers
// (lengths in eighths by a bitwise integer square root).
#pragma once

#include "kernel/l_types.h"

// k vertices into n points, the first and last the polyline's ends; 0, or
// -1 for no vertices or no points.
S32 InterpPolyLine(const float* pX, const float* pY, S32 k, float* pOutX, float* pOutY, S32 n);
S32 InterpPolyLine_Fix(const S32* pX, const S32* pY, S32 k, S32* pOutX, S32* pOutY, S32 n);
// The integer square root of v (rounded down).
U32 DamProfile_u32Sqrt(U32 v);
