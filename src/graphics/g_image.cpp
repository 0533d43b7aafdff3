// 16-bit run-length images, whole and their lower-left part: each row
// clipped once, runs stored as block fills.
#include <algorithm>
#include <cmath>

#include "graphics/g_image.h"
#include "graphics/g_pixel.h"
#include "graphics/g_pixel_access.h"

using namespace g_raster;

namespace {

constexpr U16 RUN_MARK = 0xFFFF;

float fLimitFraction(float f) {
  if (!(f > 0.0f)) return 0.0f;  // also NaN
  return f > 1.0f ? 1.0f : f;
}

// Draws the first nRows stored rows, each for its first nColumns pixels; the
// rest of each row is decoded and skipped so that the next row starts right.
// Each row is clipped once: pixels and runs are stored straight into the
// buffer over the columns [lo, hi) that lie in the clip.
void vPutRle16(BITMAP* pDest, const IMAGE* pImage, const POINT* pptLowerLeft, S32 nRows, S32 nColumns) {
  const U16* pu16 = static_cast<const U16*>(pImage->data);
  const S32 nWidth = pImage->s32Width;
  if (pu16 == nullptr || nWidth <= 0) return;
  const long long x = pptLowerLeft->x;
  const long long lo = std::max<long long>(0, (long long)pDest->s32ClipLeft - x);
  const long long hi = std::min<long long>(nColumns, (long long)pDest->s32ClipRight - x + 1);
  for (S32 r = 0; r < nRows; r++) {
    const long long y = (long long)pptLowerLeft->y + r;
    const bool bDrawn = lo < hi && y >= pDest->s32ClipBottom && y <= pDest->s32ClipTop;
    // The row's pixel of column lo.
    U16* pRow = bDrawn ? pu16Pixels(pDest) + nIndex(pDest, (PIXEL)(x + lo), (PIXEL)y) : nullptr;
    COLOR colorLast = 0x0000;
    for (long long c = 0; c < nWidth;) {
      const U16 u16Word = *pu16++;
      long long n = 1;
      if (u16Word != RUN_MARK) {
        colorLast = u16Word;
      } else {
        n = std::min<long long>(*pu16++, nWidth - c);
      }
      if (bDrawn) {
        const long long a = std::max(c, lo), b = std::min(c + n, hi);
        if (a < b) vFillPixels(pRow + (a - lo), b - a, colorLast);
      }
      c += n;
    }
  }
}

}  // namespace

void G_IMAGE_vPut(BITMAP* pDest, const IMAGE* pImage, const POINT* pptLowerLeft) {
  if (pImage == nullptr || pImage->s32Height <= 0) return;
  vPutRle16(pDest, pImage, pptLowerLeft, pImage->s32Height, pImage->s32Width);
}

void G_IMAGE_PART_vPutNew(BITMAP* pDest, const IMAGE* pImage, const POINT* pptLowerLeft, float fwidthPercent,
                          float fHightPercent) {
  if (pImage == nullptr || pImage->s32Height <= 0 || pImage->s32Width <= 0) return;
  S32 nRows = (S32)std::trunc(fLimitFraction(fHightPercent) * (float)pImage->s32Height);
  S32 nColumns = (S32)std::trunc(fLimitFraction(fwidthPercent) * (float)pImage->s32Width);
  if (nRows < 1) return;
  vPutRle16(pDest, pImage, pptLowerLeft, nRows, nColumns);
}

void G_IMAGE_PART_vPut(BITMAP* pDest, const IMAGE* pImage, const POINT* pptLowerLeft, float fwidthPercent,
                       float fHightPercent) {
  if (pImage == nullptr || pImage->data == nullptr || pImage->s32Height <= 0 || pImage->s32Width <= 0) return;
  S32 nRows = (S32)std::trunc(fLimitFraction(fHightPercent) * (float)pImage->s32Height);
  S32 nColumns = (S32)std::trunc(fLimitFraction(fwidthPercent) * (float)pImage->s32Width);
  const U16* pu16 = static_cast<const U16*>(pImage->data);
  for (S32 r = 0; r < nRows; r++) {
    const U16* pRow = pu16 + (long long)r * pImage->s32Width;
    for (S32 c = 0; c < nColumns; c++)
      G_PIXEL_vPut(pDest, pixSat((long long)pptLowerLeft->x + c), pixSat((long long)pptLowerLeft->y + r), pRow[c]);
  }
}
