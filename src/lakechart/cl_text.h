// The text images of the lake chart library: the bitmap fonts a chart set
// lists in "fonts.txt" (lines "size ,file\r"), each a file of glyph
// records {character code, offset, advance width, height} and glyph rows
// of ink bytes; measured and drawn turned by an angle, optionally with a
// halo.
//
// Outside input: a fonts.txt name that is not a bare file name of at most
// 127 characters is left out with a log line; a glyph whose offset or size
// does not lie inside the glyph data is left out likewise.
#pragma once

#include "kernel/l_types.h"
#include "lakechart/cl_bitmap.h"
#include "lakechart/cl_chart.h"

struct FontListEntry {
  int nSize;
  char acName[128];
};
static_assert(sizeof(FontListEntry) == 132, "a font list entry is 132 bytes");

struct GlyphSlot {
  int nCode;    // 0: empty
  int nOffset;  // into the glyph data
  int nWidth;   // advance width, pixels
  int nHeight;
};

constexpr int CL_GLYPH_SLOTS = 97;  // 0 any other code, 1..96 the codes 32..127
constexpr int CL_MAX_FONTS = 64;
constexpr int CL_MAX_GLYPHS = 4096;

struct TextImages {
  FontListEntry* pList;
  int nList;
  U8 u8Size;  // current font size
  U8* pGlyphs;
  U32 u32GlyphBytes;
  GlyphSlot slots[CL_GLYPH_SLOTS];
};

// Reads folder + "fonts.txt" and selects the font of that size: 0, or
// clError_FontFileIo (missing or unreadable), clError_FontFileEmpty,
// clError_TextMemAlloc, clError_MemAlloc, clError_FontFileInvalid (a line
// without a size and a name), or the error of TextChangeFontSize.
ClError TextImagesInit(TextImages* t, const char* pcFolder, int nSize);
void TextImagesDestroy(TextImages* t);
CL_BOOL TextImagesAreValid(const TextImages* t);
// Loads the listed font of that size (nothing when it is current):
// clError_FontFileMissing when none is listed, clError_FontFileIo when its
// file does not open or is short, clError_TextMemAlloc without room.
ClError TextChangeFontSize(TextImages* t, const char* pcFolder, int nSize);
// The glyph slot of a character code.
const GlyphSlot* ClGlyph(const TextImages* t, unsigned char c);
// Measures a text (lines split at "\n"): the widest line and the sum of
// the lines' heights.
void ClTextMeasure(const TextImages* t, const char* pcText, int nLength, int* pnWidth, int* pnHeight);
// Draws a text at (x, y), x right and y down from the bitmap's top-left
// (centred: x is the middle of the widest line; y is the text's vertical
// middle), turned by nAngle degrees counterclockwise about its pen, in the
// colour (a colour value), first in the halo colour one pixel right, left,
// down and up when nHalo is not negative. The colours are added to the
// bitmap's palette. The result of the last DrawText: 1 drawn, 0 not (no
// glyphs, or the palette full).
int TextRender(TextImages* t, LakeChartBitmap* b, const char* pcText, int nLength, int bCentred, int x, int y,
               int nAngle, int nUnused, U32 u32Colour, int nHalo);
// Draws the glyphs from the pen (top-left of the first line, x right and
// y down) in palette index nIndex.
int DrawText(const TextImages* t, int x, int y, LakeChartBitmap* b, int nPenX, int nPenY, int nAngle,
             const char* pcText, int nLength, int nIndex);
