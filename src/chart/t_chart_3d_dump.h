// The 3D chart's part of a screen dump.
#pragma once

#include "kernel/l_types.h"

// Reads the first 960,000 bytes (one 800 x 600 16-bit screen) of the
// framebuffer device "/dev/fb0" into the caller's buffer; when the device
// cannot be opened the buffer is left as it was.
void T_CHART_3D_vDumpActiveDisplayBuffer(U32* pu32Buffer);
