// Text of the chart engine's raster library: strings printed character by
// character at the pen in a 1-bit bitmap font (FONT, registered in a font
// slot), each character moving the pen, so consecutive calls continue the
// text. Text may be zoomed, stacked downwards (direction 1), turned 90
// degrees counterclockwise (2) or clockwise (3), or laid along a baseline
// inclined by PrintDir degrees with upright glyphs.
//
// Glyph table: 256 little-endian 32-bit offsets from the table's start,
// indexed by (code - FirstChar) mod 256, then the records: a width byte and
// PixHeight rows of RowSize bytes, the bottom row first, column i in bit
// i mod 8 of byte i / 8. Row 0 of a glyph lies on the pen's row.
#pragma once

#include "chartkit/gr_context.h"

// Prints the zero-terminated string at the pen: the result of the last
// character, or the first error; an empty string succeeds. 1028 when the
// context has no font.
ERRORCODE gr_PrintString(GR_CONTEXT* pGC, const char* pcString);
// One glyph at the pen, unzoomed and upright.
ERRORCODE gf_PrintFastChar(GR_CONTEXT* pGC, UCHAR ucChar);
// One glyph with the text zoom, direction and inclined baseline.
ERRORCODE gf_PrintChar(GR_CONTEXT* pGC, UCHAR ucChar);
// The pen's advance along a baseline of u32Degrees (counterclockwise from +x,
// y upwards) for a glyph of nWidth x nHeight zoomed zx x zy: the vector in
// that direction to the border of the zoomed box.
void gf_ComputeNewCurPosInHorMode(UINT32 u32Degrees, SINT nWidth, SINT nHeight, SINT zx, SINT zy, SINT* pdx,
                                  SINT* pdy);
// Width (sum of glyph widths x zx) and height (PixHeight x zy) of a string;
// 1053 for turned, stacked or inclined text.
ERRORCODE gr_StringPixelDim(const GR_CONTEXT* pGC, const char* pcString, PIXELDIM* pDim);
// The sum of glyph widths x zx of a string: kind 's' or 'S' zero-terminated,
// 'l' or 'L' with its length in its first byte; -1 for any other kind.
SINT gr_GetPStrLen(const GR_CONTEXT* pGC, const char* pcString, char cKind);
SINT gf_GetPStrLen(const GR_CONTEXT* pGC, const FONT* pFont, const char* pcString, char cKind);
// PixWidth, PixHeight and Descender of the font in a slot (0 for none).
SINT gr_GetFontWidth(SINT nSlot);
SINT gr_GetFontHeight(SINT nSlot);
SINT gr_GetFontDescender(SINT nSlot);
