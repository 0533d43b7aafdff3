// The chart engine's raster library as its callers include it: the context
// and pixels, spans and rectangles, lines, styled lines and arcs, icons and
// text.
#pragma once

#include "chartkit/gr_arc.h"
#include "chartkit/gr_context.h"
#include "chartkit/gr_icon.h"
#include "chartkit/gr_line.h"
#include "chartkit/gr_span.h"
#include "chartkit/gr_text.h"
#include "graphics/g_bitmap.h"

// For tests: the 16-bit value at public (x, y); 0 outside the surface.
U16 gr_u16GetPixel(const GR_CONTEXT* pGC, SINT x, SINT y);
