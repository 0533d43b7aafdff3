// Whole-bitmap fill and copies. The strip and block copies move whole rows
// (block moves of the row's bytes); they are limited to the memory of both
// buffers, so that a misplaced copy is cut instead of overrunning a buffer.
#include "graphics/g_bmp.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "graphics/g_pixel.h"
#include "graphics/g_pixel_access.h"
#include "kernel/l_log.h"
#include "platform/dd_util.h"

using namespace g_raster;

namespace {

// The height above which a strip copy's source is worth a log line.
constexpr S32 STRIP_COPY_LOG_HEIGHT = 600;

// Columns [lo, hi) of a run of u32Length pixels from column a of a row of
// strideA pixels to column b of a row of strideB pixels that lie inside both rows.
bool bClipColumns(long long a, long long strideA, long long b, long long strideB, long long len, long long* pLo,
                  long long* pHi) {
  long long lo = std::max({0LL, -a, -b});
  long long hi = std::min({len, strideA - a, strideB - b});
  *pLo = lo;
  *pHi = hi;
  return hi > lo;
}

// Moves n pixels; the source and destination may be the same buffer.
void vMoveRow(U16* d, const U16* s, long long n, bool bSameBuffer) {
  if (bSameBuffer)
    std::memmove(d, s, (size_t)n * 2);
  else
    DD_UTIL_FastMemcpyProxy(d, s, (size_t)n * 2);
}

}  // namespace

void G_BMP_vSet(BITMAP* pDest, COLOR color) {
  U32* pWord = pDest->pBuffer;
  size_t n = (size_t)pDest->__u32PixelHeightOfBuffer * pDest->__u32PixelWidthOfBuffer / 2;
  U32 u32Double = (U32)color * 0x10001u;
  if (((uintptr_t)pWord & 4) != 0 && n > 0) {
    *pWord++ = u32Double;
    n--;
  }
  U64 u64Quad = ((U64)u32Double << 32) | u32Double;
  U64* pQuad = reinterpret_cast<U64*>(pWord);
  size_t nQuads = n / 2;
  size_t k = 0;
  for (; k + 8 <= nQuads; k += 8) {
    pQuad[k] = u64Quad;
    pQuad[k + 1] = u64Quad;
    pQuad[k + 2] = u64Quad;
    pQuad[k + 3] = u64Quad;
    pQuad[k + 4] = u64Quad;
    pQuad[k + 5] = u64Quad;
    pQuad[k + 6] = u64Quad;
    pQuad[k + 7] = u64Quad;
  }
  for (; k < nQuads; k++) pQuad[k] = u64Quad;
  if (n & 1) pWord[n - 1] = u32Double;
}

void G_BMP_vCopyRegion(BITMAP* pbitmapSource, BITMAP* pbitmapDestination, PIXEL pixSource, PIXEL pixDestination,
                       U32 u32Length) {
  if (u32Length == 0 || pbitmapSource->pixels_high_full_screen <= 0) return;
  if (pbitmapSource->pixels_high_full_screen > STRIP_COPY_LOG_HEIGHT)
    log_me("WOW %d %d", (int)pbitmapSource->pixels_high_full_screen, (int)STRIP_COPY_LOG_HEIGHT);
  long long nRows = pbitmapSource->pixels_high_full_screen;
  nRows = std::min<long long>(nRows, pbitmapSource->__u32PixelHeightOfBuffer);
  nRows = std::min<long long>(nRows, pbitmapDestination->__u32PixelHeightOfBuffer);
  long long srcStride = pbitmapSource->__u32PixelWidthOfBuffer, dstStride = pbitmapDestination->__u32PixelWidthOfBuffer;
  long long lo, hi;
  if (!bClipColumns(pixSource, srcStride, pixDestination, dstStride, u32Length, &lo, &hi)) return;
  const U16* pSrc = pu16Pixels(pbitmapSource) + pixSource + lo;
  U16* pDst = pu16Pixels(pbitmapDestination) + pixDestination + lo;
  bool bSame = pbitmapSource->pBuffer == pbitmapDestination->pBuffer;
  for (long long r = 0; r < nRows; r++) vMoveRow(pDst + r * dstStride, pSrc + r * srcStride, hi - lo, bSame);
}

void G_BMP_vPlaceLogicalOnLogical(BITMAP* pDestBitmap, const POINT* pLogicalDest, BITMAP* pSrcBitmap,
                                  const POINT* pLogicalSrc, U32 u32Width, U32 u32Height) {
  if (u32Width == 0 || u32Height == 0) return;
  long long srcStride = pSrcBitmap->__u32PixelWidthOfBuffer, dstStride = pDestBitmap->__u32PixelWidthOfBuffer;
  long long lo, hi;
  if (!bClipColumns(pLogicalSrc->x, srcStride, pLogicalDest->x, dstStride, u32Width, &lo, &hi)) return;
  long long srcTop = nRowOfY(pSrcBitmap, pLogicalSrc->y) - ((long long)u32Height - 1);
  long long dstTop = nRowOfY(pDestBitmap, pLogicalDest->y) - ((long long)u32Height - 1);
  long long srcRows = pSrcBitmap->__u32PixelHeightOfBuffer, dstRows = pDestBitmap->__u32PixelHeightOfBuffer;
  // Rows of the block that lie in both buffers, from the top row downwards.
  long long k0 = std::max({0LL, -srcTop, -dstTop});
  long long k1 = std::min({(long long)u32Height, srcRows - srcTop, dstRows - dstTop});
  const U16* pSrc = pu16Pixels(pSrcBitmap);
  U16* pDst = pu16Pixels(pDestBitmap);
  bool bSame = pSrcBitmap->pBuffer == pDestBitmap->pBuffer;
  for (long long k = k0; k < k1; k++) {
    vMoveRow(pDst + (dstTop + k) * dstStride + pLogicalDest->x + lo, pSrc + (srcTop + k) * srcStride + pLogicalSrc->x + lo,
             hi - lo, bSame);
  }
}

void G_BMP_vCopyPhysicalToLogical(BITMAP* pDestBitmap, const POINT* pLogicalDest, BITMAP* pSrcBitmap,
                                  const POINT* pSrc, U32 u32Width, U32 u32Height, COLOR colorTransparency) {
  long long srcStride = pSrcBitmap->__u32PixelWidthOfBuffer, srcRows = pSrcBitmap->__u32PixelHeightOfBuffer;
  const U16* pPixels = pu16Pixels(pSrcBitmap);
  // Only the part that lands inside the clip and comes from the source buffer.
  long long dx = pLogicalDest->x, dy = pLogicalDest->y;
  long long i0 = std::max({0LL, (long long)pDestBitmap->s32ClipLeft - dx, -(long long)pSrc->x});
  long long i1 = std::min({(long long)u32Width - 1, (long long)pDestBitmap->s32ClipRight - dx, srcStride - 1 - pSrc->x});
  long long j0 = std::max(0LL, (long long)pDestBitmap->s32ClipBottom - dy);
  long long j1 = std::min((long long)u32Height - 1, (long long)pDestBitmap->s32ClipTop - dy);
  for (long long j = j0; j <= j1; j++) {
    long long row = (long long)pSrc->y + (long long)u32Height - 1 - j;
    if (row < 0 || row >= srcRows) continue;
    for (long long i = i0; i <= i1; i++) {
      COLOR c = pPixels[pSrc->x + i + row * srcStride];
      if (c == colorTransparency && colorTransparency != G_BMP_NO_TRANSPARENCY) continue;
      G_PIXEL_vPut(pDestBitmap, (PIXEL)(dx + i), (PIXEL)(dy + j), c);
    }
  }
}
