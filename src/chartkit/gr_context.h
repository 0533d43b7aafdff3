// The chart engine's raster library: the process-wide palette, font,
// pattern and bitmap slots, and the view-rotation context.
#pragma once

#include "chartkit/gp_error.h"
#include "kernel/l_types.h"

typedef unsigned char UCHAR;
typedef S32 SINT;
typedef U32 UINT32;
typedef S32 SLONG;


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

// ---- Patterns and bitmaps --------------------------------------------------------------

constexpr SINT GR_PATTERN_SLOTS = 50;
constexpr SINT GR_BITMAP_SLOTS = 64;
constexpr ERRORCODE ERR_PATTERN_SLOT = 1029;  // pattern entry above 49
constexpr ERRORCODE ERR_BITMAP_SLOT = 1030;   // bitmap entry above 63

// One entry of the pattern table: the pattern bits and three sizes.
typedef struct {
  const void* pData;
  UINT32 u32Size1;
  UINT32 u32Size2;
  UINT32 u32Size3;
} GR_PATTERN;

// One entry of the bitmap table.
typedef struct {
  const UCHAR* pData;
  SINT Width;
  SINT Height;
  UINT32 ByteCount;
  UINT32 RowSize;  // ByteCount / Height
} GR_BITMAP_ENTRY;

// The descriptor a caller keeps: the entry it was installed in.
typedef struct {
  SINT Entry;
  const GR_BITMAP_ENTRY* pEntry;
} GR_BITMAP;

// Stores the pattern data and its three sizes in entry nEntry (0 to 49).
ERRORCODE gr_InitPattern(const void* pData, SINT nEntry, UINT32 u32Size1, UINT32 u32Size2, UINT32 u32Size3);
// Stores a bitmap (data, width, height, byte count and byte count / height
// as its row size) in entry nEntry and points the descriptor at it.
ERRORCODE gr_InitBitmap(GR_BITMAP* pDescriptor, const void* pData, SINT nEntry, SINT nWidth, SINT nHeight,
                        UINT32 u32ByteCount);
// The entries (null out of range).
const GR_PATTERN* gr_pGetPattern(SINT nEntry);
const GR_BITMAP_ENTRY* gr_pGetBitmap(SINT nEntry);

// ---- View rotation ---------------------------------------------------------------------

// The chart engine's view-rotation context: the angle and its sine and
// cosine with 10 fractional bits (1024 stands for 1.0).
typedef struct {
  double dAngle;  // radians, -pi to pi
  SLONG IntSinAngle;
  SLONG IntCosAngle;
} GP_ROTCONTEXT;

// Angle 0: cosine 1024, sine 0.
ERRORCODE gr_ResetRotationContext(GP_ROTCONTEXT* pContext);
// Brings dDegrees into -180 to 180 and keeps it in radians, with its cosine
// and sine times 1024 truncated to integers.
ERRORCODE gr_SetRotationAngle(GP_ROTCONTEXT* pContext, double dDegrees);
// The point turned: x' = (x cos + y sin) / 1024, y' = (y cos - x sin) / 1024,
// each rounded to the nearest integer, halves away from zero.
ERRORCODE gr_PutStraightPoint(const GP_ROTCONTEXT* pContext, SLONG x, SLONG y, SLONG* px, SLONG* py);
