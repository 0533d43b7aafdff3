// Presentation patterns and bitmaps of the chart engine.
#pragma once

#include "chartkit/gr_context.h"

// Installs the chart patterns and icon tables in their slots (once, at start).
ERRORCODE plt_InstallPatternsAndBitmaps(void);
