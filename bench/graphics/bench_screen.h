// Helpers of the drawing benchmarks: an 800 x 600 bitmap on a vector, and
// the baseline of "one store per pixel, clipped once": the buffer indices a
// drawing lights, found once before timing, so that the baseline stores
// exactly the pixels the drawing stores.
#pragma once

#include <vector>

#include "graphics/g_graphics.h"

namespace bench_graphics {

// An 800 x 600 bitmap on a caller's buffer (no heap needed).
struct Screen {
  std::vector<U32> words = std::vector<U32>(800 * 600 / 2);
  BITMAP bm;
  Screen() { G_BUFFERS_pCreateBitmap(800, 600, &bm, words.data()); }
  U16* pixels() { return reinterpret_cast<U16*>(words.data()); }
};

// The buffer indices that vDraw(bitmap, colour) lights on an empty screen,
// in buffer order; the pixels drawn over are found by drawing in colour 1
// over colour 0.
template <class F>
std::vector<U32> vLitPixels(F&& vDraw) {
  Screen s;
  vDraw(&s.bm, (COLOR)1);
  std::vector<U32> v;
  for (U32 k = 0; k < 800u * 600u; k++)
    if (s.pixels()[k] != 0) v.push_back(k);
  return v;
}

// One store per index.
inline void vStoreEach(U16* pPixels, const std::vector<U32>& vIndices, COLOR c) {
  for (U32 k : vIndices) pPixels[k] = c;
}

}  // namespace bench_graphics
