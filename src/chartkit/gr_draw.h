// The chart engine's raster library as its callers include it: the context
// and pixels, spans and rectangles, lines, styled lines and arcs, and the
// chart symbols.
#pragma once

#include "chartkit/gr_arc.h"
#include "chartkit/gr_context.h"
#include "chartkit/gr_line.h"
#include "chartkit/gr_span.h"
#include "graphics/g_bitmap.h"

// A chart symbol centred on the pen. Until the icon tables are built every
// symbol of a type is the same small mark: type 0 a filled 5 x 5 square,
// 1 a diamond, 2 a light's flare, any other a cross.
ERRORCODE gr_PrintBitmapWithType(GR_CONTEXT* pGC, SINT nSymbol, SINT nType);

// For tests: the 16-bit value at public (x, y); 0 outside the surface.
U16 gr_u16GetPixel(const GR_CONTEXT* pGC, SINT x, SINT y);
