// Icons of the chart engine's raster library: 4-bit icons from the icon
// tables registered in the bitmap slots (gr_InitBitmap), printed at the pen
// with the palette, zoomed, turned in steps of 90 degrees or mirrored, with
// one colour index transparent.
//
// An icon is height rows of bytes-per-row bytes (the slot's bytes per icon /
// height), two pixels a byte, the left one in the high nibble; row 0 is drawn
// on the pen's row and the rows after it above, so the pen marks the
// bottom-left pixel of an upright icon. Index n draws palette entry
// IconColors[n].
#pragma once

#include "chartkit/gr_context.h"

// The colour table of the icons: index n is palette entry n.
extern const UCHAR IconColors[16];

// Selects bitmap slot nSlot in the context and prints its icon nNumber at the
// pen: upright and unzoomed through the fast printer, otherwise through the
// general one. The printers draw in the context's raster mode, keep its
// colour and pen, and return 0x10000401 when a pixel fell outside the clip
// (the rest is drawn). A slot without a table prints nothing.
ERRORCODE gr_PrintBitmapWithType(GR_CONTEXT* pGC, SINT nSlot, SINT nNumber);
// Upright, unzoomed icon of the selected slot at the pen.
ERRORCODE gf_PrintFastBitmap(GR_CONTEXT* pGC, SINT nNumber);
// Icon of the selected slot at the pen with the context's icon zoom and
// direction (0 upright, 1 turned clockwise, 2 upside down, 3 turned
// counterclockwise, above 3 mirrored about the diagonal); zoom 0 draws
// nothing.
ERRORCODE gf_PrintBitmap(GR_CONTEXT* pGC, SINT nNumber);
