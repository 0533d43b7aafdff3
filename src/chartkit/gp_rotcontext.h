// Least form of the chart engine's rotation context: only the two fields the screen projections read.
#pragma once

#include "kernel/l_types.h"

// The view rotation of a chart drawing: sine and cosine with 10 fractional
// bits (1024 stands for 1.0).
typedef struct tag_gp_rotcontext {
  S32 IntSinAngle;
  S32 IntCosAngle;
} GP_ROTCONTEXT;
