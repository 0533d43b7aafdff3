// The chart engine's raster library: the process-wide palette and font slots.
#pragma once

#include "kernel/l_types.h"

typedef unsigned char UCHAR;
typedef S32 SINT;
typedef U32 UINT32;
typedef S32 SLONG;

// Result of every chart engine function: 0x80000000 success, 0x10000000 to
// 0x1FFFFFFF non-fatal statuses, smaller values errors.
typedef U32 ERRORCODE;
constexpr ERRORCODE ERR_SUCCESS = 0x80000000u;
constexpr ERRORCODE ERR_FONT_SLOT = 1028;  // font slot above 69

constexpr SINT GR_FONT_SLOTS = 70;

// A 1-bit bitmap font.
typedef struct font_tag {
  UCHAR FontDescr[20];  // name, zero-terminated
  const UCHAR* TablePtr;  // glyph table: 256 offsets, then the glyph records
  SINT PixWidth;
  SINT PixHeight;
  SINT BlockSize;  // bytes per glyph record: 1 + PixHeight x RowSize
  SINT RowSize;    // bytes per glyph row
  UCHAR FirstChar;
  UCHAR LastChar;
  SINT Descender;  // rows below the baseline
} FONT;

// Installs the drawing palette: 16-bit colour values by colour number.
ERRORCODE gr_SetColorPalette(const U16* pPalette);
// Registers a font in a slot (0 to 69).
ERRORCODE gr_AddFont(FONT* pFont, SINT slot);

// The palette and the font of a slot (null when none).
const U16* gr_pGetColorPalette(void);
FONT* gr_pGetFont(SINT slot);
