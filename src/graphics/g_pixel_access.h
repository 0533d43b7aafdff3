// Inline pixel access shared by the drawing modules (not a public interface).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "graphics/g_bitmap.h"

namespace g_raster {

inline U16* pu16Pixels(BITMAP* p) { return reinterpret_cast<U16*>(p->pBuffer); }
inline const U16* pu16Pixels(const BITMAP* p) { return reinterpret_cast<const U16*>(p->pBuffer); }

// Buffer row of logical y.
inline std::ptrdiff_t nRowOfY(const BITMAP* p, PIXEL y) {
  return (std::ptrdiff_t)p->pixels_high_full_screen - 1 - y;
}

// Pixel index of logical (x, y).
inline std::ptrdiff_t nIndex(const BITMAP* p, PIXEL x, PIXEL y) {
  return (std::ptrdiff_t)x + (std::ptrdiff_t)p->__u32PixelWidthOfBuffer * nRowOfY(p, y);
}

inline bool bInClip(const BITMAP* p, PIXEL x, PIXEL y) {
  return x >= p->s32ClipLeft && x <= p->s32ClipRight && y >= p->s32ClipBottom && y <= p->s32ClipTop;
}

// TRUE when logical (x, y) lies in the buffer's memory.
inline bool bInBuffer(const BITMAP* p, PIXEL x, PIXEL y) {
  std::ptrdiff_t row = nRowOfY(p, y);
  return x >= 0 && (std::ptrdiff_t)x < (std::ptrdiff_t)p->__u32PixelWidthOfBuffer && row >= 0 &&
         row < (std::ptrdiff_t)p->__u32PixelHeightOfBuffer;
}

inline COLOR colorBlend256(COLOR n, COLOR o, U32 a) {
  U32 r = (((n >> 11) & 0x1F) * (256 - a) + ((o >> 11) & 0x1F) * a) >> 8;
  U32 g = (((n >> 5) & 0x3F) * (256 - a) + ((o >> 5) & 0x3F) * a) >> 8;
  U32 b = ((n & 0x1F) * (256 - a) + (o & 0x1F) * a) >> 8;
  return (COLOR)((r << 11) | (g << 5) | b);
}

// ---- Runs of pixels in one row, already clipped ----------------------------------

// n pixels of one colour: single 16-bit pixels up to a 32-bit boundary, then
// the colour doubled into 32-bit words (a block fill).
inline void vFillPixels(U16* pPixel, std::ptrdiff_t n, COLOR color) {
  if (n <= 0) return;
  if (((uintptr_t)pPixel & 2) != 0) {
    *pPixel++ = color;
    n--;
  }
  U32* pWord = reinterpret_cast<U32*>(pPixel);
  std::fill(pWord, pWord + n / 2, (U32)color * 0x10001u);
  if (n & 1) pPixel[n - 1] = color;
}

// n pixels blended with colorBlend256's arithmetic, a > 0. The alpha is
// tested by the caller, once; the loop has no exit but its count and keeps
// every sum within 16 bits, so that the compiler turns it into vector code.
inline void vBlendPixels(U16* pPixel, std::ptrdiff_t n, COLOR color, U32 a) {
  const U16 a16 = (U16)a, na = (U16)(256 - a);
  const U16 r = (U16)(((color >> 11) & 0x1F) * na), g = (U16)(((color >> 5) & 0x3F) * na),
            b = (U16)((color & 0x1F) * na);
  for (std::ptrdiff_t i = 0; i < n; i++) {
    const U16 o = pPixel[i];
    const U16 rr = (U16)((U16)(r + (U16)(o >> 11) * a16) >> 8);
    const U16 gg = (U16)((U16)(g + (U16)((o >> 5) & 0x3F) * a16) >> 8);
    const U16 bb = (U16)((U16)(b + (U16)(o & 0x1F) * a16) >> 8);
    pPixel[i] = (U16)((rr << 11) | (gg << 5) | bb);
  }
}

// n pixels opaque (nAlpha <= 0) or blended with colorBlend256.
inline void vRunPixels(U16* pPixel, std::ptrdiff_t n, COLOR color, int nAlpha) {
  if (nAlpha <= 0)
    vFillPixels(pPixel, n, color);
  else
    vBlendPixels(pPixel, n, color, (U32)nAlpha);
}

// A coordinate sum kept inside the PIXEL range.
inline PIXEL pixSat(long long v) {
  if (v > 0x7FFFFFFFLL) return 0x7FFFFFFF;
  if (v < -0x7FFFFFFFLL - 1) return (PIXEL)(-0x7FFFFFFFLL - 1);
  return (PIXEL)v;
}

}  // namespace g_raster
