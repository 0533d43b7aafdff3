// Spans and rectangles of the chart engine's raster library: the word-wise
// horizontal span under every horizontal line, polygon span and filled box,
// the vertical span and the patterned span. Spans do not clip; the public
// rectangle does.
#pragma once

#include "chartkit/gr_context.h"

// The |n| pixels from column x toward x + n, x included and x + n excluded.
void gf_HorLine(GR_CONTEXT* pGC, SINT nColumn, SINT nRow, SINT nLength);
// The same along the column.
void gf_VertLine(GR_CONTEXT* pGC, SINT nColumn, SINT nRow, SINT nLength);
// The set bits of the selected area pattern over n + 1 pixels (x to x + n;
// x + n + 1 to x + 1 for n < 0), anchored to the surface's bottom-left corner.
void gf_HorLineWithPattern(GR_CONTEXT* pGC, SINT nColumn, SINT nRow, SINT nLength);
// Columns x to x + width - 1, rows of y upwards over height rows (either
// order), cut to the clip; 0x10000401 when it misses the clip (nothing drawn).
ERRORCODE gr_DrawRectangle(GR_CONTEXT* pGC, SINT x, SINT y, SINT nWidth, SINT nHeight);
// Columns x to x + dw and rows r to r + dh, both inclusive, unclipped.
void gf_DrawRectangle(GR_CONTEXT* pGC, SINT nColumn, SINT nRow, SINT dw, SINT dh);
