// A small surface and context for the raster library's tests, and the
// pixels a drawing set, in public or row coordinates.
#pragma once

#include <set>
#include <utility>
#include <vector>

#include "chartkit/gr_draw.h"

struct GrSurface {
  std::vector<U32> words;
  GR_CONTEXT gc{};

  GrSurface(SINT w, SINT h, U32 fill = 0) : words((size_t)h * (size_t)((w + 1) / 2), fill) {
    gr_InitGC(&gc, w, h, words.data());
    gr_SetPatternStatus(&gc, FALSE);
  }
  U16 Row(SINT c, SINT r) const { return gf_GetPixel(&gc, c, r); }
  U16 At(SINT x, SINT y) const { return gr_u16GetPixel(&gc, x, y); }
  // (column, row) of every pixel not 0.
  std::set<std::pair<int, int>> Set() const {
    std::set<std::pair<int, int>> s;
    for (SINT r = 0; r < gc.pixdim.ph; r++)
      for (SINT c = 0; c < gc.pixdim.pw; c++)
        if (Row(c, r) != 0) s.insert({c, r});
    return s;
  }
  void Clear() { std::fill(words.begin(), words.end(), 0u); }
};
