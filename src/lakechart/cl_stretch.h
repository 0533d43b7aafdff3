// The stretch copy of the lake chart library: a rectangle of a palettised
// source picture (a tile or a symbol, rows bottom row first) stretched to
// a rectangle of a library bitmap with nearest-pixel sampling, its colours
// mapped into the bitmap's palette (a source colour the full palette does
// not hold is not written), optionally leaving one colour transparent.
// Rectangles are x right and y down from the picture's top-left; all
// geometry is 8.8 fixed point.
#pragma once

#include "kernel/l_types.h"
#include "lakechart/cl_bitmap.h"

struct ClRect {
  S32 x, y, w, h;
};

// Cuts the destination rectangle to a W x H target and the source
// rectangle to a srcCols x srcRows picture, moving each cut through the
// ratios (8.8, source per destination) into the other; false when nothing
// is left.
CL_BOOL ClipRectangles(ClRect* pDst, ClRect* pSrc, int W, int H, int nSrcCols, int nSrcRows, S32 xr, S32 yr);

// The opaque copy into a bitmap (the instance bitmap's use); palette: the
// source's four-byte entries (blue, green, red, reserved).
void StretchVDBits(LakeChartBitmap* pTarget, int dstX, int dstY, int dstW, int dstH, int srcX, int srcY, int srcW,
                   int srcH, const U8* pSrcPixels, int nSrcRows, int nSrcCols, int nPaletteSize, const U8* pPalette);
// The same; with bTransparent, source pixels of the colour u32Transparent
// (a colour value) are not written.
void TransparentStretchVDBits(LakeChartBitmap* pTarget, int dstX, int dstY, int dstW, int dstH, int srcX, int srcY,
                              int srcW, int srcH, const U8* pSrcPixels, int nSrcRows, int nSrcCols, int nPaletteSize,
                              const U8* pPalette, int bTransparent, U32 u32Transparent);
