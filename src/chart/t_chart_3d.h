// Task body of CHART3DTASK.
#pragma once

#include "kernel/l_types.h"

void T_CHART_3D_vMain(void);
// Initialises the image toolkit of the 3D chart and the photo overlays
// (once, from the platform set-up).
void T_CHART_3D_vInitImageToolkit(void);
// TRUE once the image toolkit is initialised.
BOOLEAN T_CHART_3D_bImageToolkitReady(void);

#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"

// Draw routine of a bird's-eye pane: until the 3D chart renders terrain,
// the perspective view ("IBP3" FALSE).
void T_CHART_3D_vDrawSummit(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
