// Palettes and 8-bit bitmaps of the lake chart library: building a palette
// by adding colours, mapping a source palette into it, bitmaps created,
// loaded from .bmp files and turned (rotate copy).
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
#include "lakechart/cl_types.h"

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

// A source palette's indices mapped into a destination palette: the
// destination index of every source index already seen.
struct PaletteMap {
  U8 au8Index[256];
  U32 au32Mapped[8];  // a bit a source index
};
static_assert(sizeof(PaletteMap) == 288, "a palette map is 288 bytes");
void PaletteMapInit(PaletteMap* m);
// The destination index of a source index (the colour found or added when
// the source index is new); false, *pnIndex untouched, when the palette is
// full.
CL_BOOL PaletteColorIndexGet(ClPalette* p, PaletteMap* m, U32 u32Colour, int nSourceIndex, int* pnIndex);
// Four-byte entries (blue, green, red, reserved) in and out.
void PaletteCopyFromRgbQuad(ClPalette* p, const U8* pEntries, int n);
void PaletteCopyToRgbQuad(U8* pEntries, int n, const ClPalette* p);

void BmInit(LakeChartBitmap* b);
CL_BOOL BmIsValid(const LakeChartBitmap* b);
// width x height pixels from the library heap (uninitialised); the palette
// copied or cleared. False when the allocation fails.
CL_BOOL BmCreate(LakeChartBitmap* b, int nWidth, int nHeight, const ClPalette* pPalette);
void BmDestroy(LakeChartBitmap* b);
void BmClear(LakeChartBitmap* b, U8 u8Index);
// An 8-bit .bmp file (rows bottom-up or top-down, padded to 4 bytes) into
// the bitmap, its rows kept bottom row first: clError_FileIo when the file
// is missing or short, or its sizes, data offset or colour count (above
// 256) do not hold in it; clError_MemAlloc without room.
ClError BmLoad(LakeChartBitmap* b, const char* pcPath);
// Turns the bitmap by nDegrees (counterclockwise) about (cx, cy), counted
// from its bottom-left, into a W x H picture whose rows run top to bottom:
// the picture's centre takes the source point (cx, cy); a pixel whose
// source point lies outside the bitmap keeps its value.
void BmRotateCopy(const LakeChartBitmap* src, int cx, int cy, int nDegrees, U8* pDst, int W, int H);
// The memory of row y counted from the bottom.
inline U8* ClBmRow(const LakeChartBitmap* b, int y) {
  return b->pData + (size_t)(b->bTopDown ? b->iHeight - 1 - y : y) * (size_t)b->iWidth;
}
