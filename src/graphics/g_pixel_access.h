// Inline pixel access shared by the drawing modules (not a public interface).
#pragma once

#include <cstddef>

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

// A coordinate sum kept inside the PIXEL range.
inline PIXEL pixSat(long long v) {
  if (v > 0x7FFFFFFFLL) return 0x7FFFFFFF;
  if (v < -0x7FFFFFFFLL - 1) return (PIXEL)(-0x7FFFFFFFLL - 1);
  return (PIXEL)v;
}

}  // namespace g_raster
