// Presentation patterns and bitmaps of the chart engine.
#pragma once

#include "chartkit/gr_context.h"

// The bitmap slot of the presentation's point symbols: 5 x 5 icons drawn
// around their middle pixel, index 15 the transparent background. Icon 0 a
// filled square (other points), 1 a diamond (navigation aids), 2 a light's
// flare, 3 a cross.
constexpr SINT PLT_SYMBOL_SLOT = 20;
constexpr SINT PLT_SYMBOL_SIZE = 5;
constexpr UCHAR PLT_SYMBOL_TRANSPARENT = 15;

// Installs the chart patterns and icon tables in their slots (once, at start).
ERRORCODE plt_InstallPatternsAndBitmaps(void);
