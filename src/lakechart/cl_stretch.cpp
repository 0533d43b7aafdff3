// The stretch copy (see cl_stretch.h).
//
// Destination pixel i of a rectangle d wide over a source s wide samples
// source column x + (2i + 1) x s / 2d, the source pixel under its centre:
// a whole-number enlargement repeats every source pixel, a whole-number
// reduction takes the pixel that holds each destination pixel's centre.
// The position is worked out from the two widths, not stepped by the 8.8
// ratio (which decides shrink or enlarge and the clipping): a ratio cut to
// 8.8 runs short by up to 1/256 a pixel a step, so that a 256-pixel tile
// drawn 747 pixels wide never showed its last two columns, and a depth
// line along a tile's edge had gaps.
#include "lakechart/cl_stretch.h"

#include <algorithm>

namespace cl_stretch {

// The source offset (whole pixels) of destination offset i.
inline S32 nSample(S32 i, S32 srcLen, S32 dstLen) { return (S32)(((S64)(2 * i + 1) * srcLen) / (2 * (S64)dstLen)); }

// One copy: destination columns and rows walked in order, each taking the
// source pixel under it. Shrinking and enlarging differ only in their
// ratios.
void vCopy(LakeChartBitmap* t, const ClRect& d, const ClRect& s, const ClRect& d0, const ClRect& s0, S32 xr, S32 yr,
           const U8* px, int nSrcRows, int nSrcCols, int nPaletteSize, const U8* pal, bool bTransparent,
           U32 u32Transparent) {
  // Per source index: the target index, -1 not yet mapped, -2 not drawn.
  int map[256];
  std::fill(map, map + 256, -1);
  PaletteMap pm;
  PaletteMapInit(&pm);
  const int n = std::clamp(nPaletteSize, 0, 256);
  for (int i = n; i < 256; i++) map[i] = -2;
  // The source column of each destination column, worked out once.
  constexpr S32 COLUMNS = 4096;
  S32 columns[COLUMNS];
  const bool bTable = d.w <= COLUMNS;
  for (S32 x = d.x; bTable && x < d.x + d.w; x++) columns[x - d.x] = s0.x + nSample(x - d0.x, s0.w, d0.w);
  for (S32 y = d.y; y < d.y + d.h; y++) {
    const S32 sy = s0.y + nSample(y - d0.y, s0.h, d0.h);
    if (sy < s.y || sy >= s.y + s.h) continue;
    // Rows counted from the bottom in both pictures.
    const U8* srow = px + (size_t)(nSrcRows - 1 - sy) * (size_t)nSrcCols;
    U8* drow = ClBmRow(t, t->iHeight - 1 - y);
    for (S32 x = d.x; x < d.x + d.w; x++) {
      const S32 sx = bTable ? columns[x - d.x] : s0.x + nSample(x - d0.x, s0.w, d0.w);
      if (sx < s.x || sx >= s.x + s.w) continue;
      const U8 v = srow[sx];
      int& m = map[v];
      if (m == -1) {
        const U8* e = pal + 4 * v;
        const U32 colour = (U32)e[2] | ((U32)e[1] << 8) | ((U32)e[0] << 16);
        int k = 0;
        if (bTransparent && colour == (u32Transparent & 0xFFFFFF))
          m = -2;
        else
          m = PaletteColorIndexGet(&t->palette, &pm, colour, v, &k) ? k : -2;
      }
      if (m >= 0) drow[x] = (U8)m;
    }
  }
}

void ShrinkCopyBitmap(LakeChartBitmap* t, const ClRect& d, const ClRect& s, const ClRect& d0, const ClRect& s0,
                      S32 xr, S32 yr, const U8* px, int rows, int cols, int n, const U8* pal, bool bT, U32 u32T) {
  vCopy(t, d, s, d0, s0, xr, yr, px, rows, cols, n, pal, bT, u32T);
}

void ExpandCopyBitmap(LakeChartBitmap* t, const ClRect& d, const ClRect& s, const ClRect& d0, const ClRect& s0,
                      S32 xr, S32 yr, const U8* px, int rows, int cols, int n, const U8* pal, bool bT, U32 u32T) {
  vCopy(t, d, s, d0, s0, xr, yr, px, rows, cols, n, pal, bT, u32T);
}

void vStretch(LakeChartBitmap* t, int dstX, int dstY, int dstW, int dstH, int srcX, int srcY, int srcW, int srcH,
              const U8* px, int nSrcRows, int nSrcCols, int nPaletteSize, const U8* pal, bool bTransparent,
              U32 u32Transparent) {
  if (t == nullptr || t->pData == nullptr || px == nullptr || pal == nullptr || dstW <= 0 || dstH <= 0 ||
      srcW <= 0 || srcH <= 0 || nSrcRows <= 0 || nSrcCols <= 0)
    return;
  ClRect d{dstX, dstY, dstW, dstH}, s{srcX, srcY, srcW, srcH};
  const ClRect d0 = d, s0 = s;
  const S32 xr = (S32)((S64)srcW * 256 / dstW), yr = (S32)((S64)srcH * 256 / dstH);
  if (xr <= 0 || yr <= 0) return;
  if (!ClipRectangles(&d, &s, t->iWidth, t->iHeight, nSrcCols, nSrcRows, xr, yr)) return;
  if (xr > 256)
    ShrinkCopyBitmap(t, d, s, d0, s0, xr, yr, px, nSrcRows, nSrcCols, nPaletteSize, pal, bTransparent,
                     u32Transparent);
  else
    ExpandCopyBitmap(t, d, s, d0, s0, xr, yr, px, nSrcRows, nSrcCols, nPaletteSize, pal, bTransparent,
                     u32Transparent);
}

}  // namespace cl_stretch

using namespace cl_stretch;

CL_BOOL ClipRectangles(ClRect* d, ClRect* s, int W, int H, int nSrcCols, int nSrcRows, S32 xr, S32 yr) {
  if (d->x >= W || d->y >= H || d->x + d->w <= 0 || d->y + d->h <= 0) return 0;
  // The destination to the target; the source follows through the ratio.
  S64 x0 = std::max<S64>(d->x, 0), x1 = std::min<S64>((S64)d->x + d->w, W);
  S64 y0 = std::max<S64>(d->y, 0), y1 = std::min<S64>((S64)d->y + d->h, H);
  // The source to its picture; the destination follows through the
  // inverse ratio (in 16.16 against the 8.8 ratio).
  if (s->x < 0) x0 = std::max<S64>(x0, d->x + (((S64)-s->x << 16) / xr >> 8));
  if (s->y < 0) y0 = std::max<S64>(y0, d->y + (((S64)-s->y << 16) / yr >> 8));
  if ((S64)s->x + s->w > nSrcCols) x1 = std::min<S64>(x1, d->x + ((((S64)nSrcCols - s->x) << 16) / xr >> 8) + 1);
  if ((S64)s->y + s->h > nSrcRows) y1 = std::min<S64>(y1, d->y + ((((S64)nSrcRows - s->y) << 16) / yr >> 8) + 1);
  if (x0 >= x1 || y0 >= y1) return 0;
  const S32 sx0 = std::max<S32>(s->x, 0), sy0 = std::max<S32>(s->y, 0);
  const S32 sx1 = std::min<S32>(s->x + s->w, nSrcCols), sy1 = std::min<S32>(s->y + s->h, nSrcRows);
  if (sx0 >= sx1 || sy0 >= sy1) return 0;
  *d = ClRect{(S32)x0, (S32)y0, (S32)(x1 - x0), (S32)(y1 - y0)};
  *s = ClRect{sx0, sy0, sx1 - sx0, sy1 - sy0};
  return 1;
}

void StretchVDBits(LakeChartBitmap* t, int dstX, int dstY, int dstW, int dstH, int srcX, int srcY, int srcW, int srcH,
                   const U8* px, int nSrcRows, int nSrcCols, int nPaletteSize, const U8* pal) {
  vStretch(t, dstX, dstY, dstW, dstH, srcX, srcY, srcW, srcH, px, nSrcRows, nSrcCols, nPaletteSize, pal, false, 0);
}

void TransparentStretchVDBits(LakeChartBitmap* t, int dstX, int dstY, int dstW, int dstH, int srcX, int srcY,
                              int srcW, int srcH, const U8* px, int nSrcRows, int nSrcCols, int nPaletteSize,
                              const U8* pal, int bTransparent, U32 u32Transparent) {
  vStretch(t, dstX, dstY, dstW, dstH, srcX, srcY, srcW, srcH, px, nSrcRows, nSrcCols, nPaletteSize, pal,
           bTransparent != 0, u32Transparent);
}
