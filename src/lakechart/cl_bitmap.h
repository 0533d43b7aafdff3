// Palettes and 8-bit bitmaps of the lake chart library.
//
// A palette holds at most 256 colours; a colour value is an int whose low
// byte is red, then green, then blue (the high byte is ignored). A
// LakeChartBitmap is width x height palette indices, one byte each, rows
// counted from the bottom of the picture unless it is marked top-down (the
// caller's output bitmap, whose first row is the top): every drawing
// routine works in rows counted from the bottom and asks ClBmRow for the
// memory of one.
#pragma once

#include "kernel/l_types.h"
#include "lakechart/cl_chart.h"

struct LakeChartBitmap {
  ClPalette palette;
  int iWidth;
  int iHeight;
  U8* pData;
  int bTopDown;  // the first row in memory is the top one
};

// The colour value of a palette entry and back.
inline U32 ClColorValue(const ClColor& c) { return (U32)c.ucRed | ((U32)c.ucGreen << 8) | ((U32)c.ucBlue << 16); }
inline ClColor ClColorOf(U32 u32) { return ClColor{(U8)u32, (U8)(u32 >> 8), (U8)(u32 >> 16)}; }

void PaletteClear(ClPalette* p);
void PaletteCopy(ClPalette* pDst, const ClPalette* pSrc);
// The first entry equal to the colour, else the colour appended; false
// (index 0) when the palette is full and the colour absent.
CL_BOOL PaletteColorAdd(ClPalette* p, U32 u32Colour, int* pnIndex);

void BmInit(LakeChartBitmap* b);
CL_BOOL BmIsValid(const LakeChartBitmap* b);
// width x height pixels from the library heap (uninitialised); the palette
// copied or cleared. False when the allocation fails.
CL_BOOL BmCreate(LakeChartBitmap* b, int nWidth, int nHeight, const ClPalette* pPalette);
void BmDestroy(LakeChartBitmap* b);
void BmClear(LakeChartBitmap* b, U8 u8Index);
// The memory of row y counted from the bottom.
inline U8* ClBmRow(const LakeChartBitmap* b, int y) {
  return b->pData + (size_t)(b->bTopDown ? b->iHeight - 1 - y : y) * (size_t)b->iWidth;
}
