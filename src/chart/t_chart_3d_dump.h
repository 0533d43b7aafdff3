// The 3D chart's part of a screen dump.
#pragma once

#include "kernel/l_types.h"

// Copies the 3D chart's picture (one 800 x 600 16-bit screen) into the
// caller's buffer; without the 3D chart's surfaces the buffer is left as
// it was.
void T_CHART_3D_vDumpActiveDisplayBuffer(U32* pu32Buffer);
