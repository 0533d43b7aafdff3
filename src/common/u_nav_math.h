// The navigation's fixed-point maths, shared by everything that walks over
// Mercator metres: the scale of a kilometre by northing, and sine and
// cosine of whole degrees.
#pragma once

#include "kernel/l_types.h"

// Mercator metres that a kilometre of ground spans at northing nLatMM: the
// entry of a 257-row table (every 65,536 Mercator metres of northing,
// rounded to the nearest row, the last row, 12325, for all beyond); 1019 at
// the equator.
U16 U_NAV_u16ScalingMMPerKm(S32 nLatMM);
// Sine and cosine of a whole number of degrees (any sign and size), 16.16
// fixed point from a 91-entry table: U_NAV_nIntSin(30) is 32768,
// U_NAV_nIntCos(0) 65536.
S32 U_NAV_nIntSin(S32 nAngle);
S32 U_NAV_nIntCos(S32 nAngle);
// Floor of log2 |nVal|; 0 for 0 and 1.
S32 U_NAV_nIntLog2(S32 nVal);
