// An 800 x 600 frame for the 360 picture tests.
#pragma once

#include <vector>

#include "graphics/g_buffers.h"
#include "graphics/g_pixel.h"

struct MssFrame {
  std::vector<U32> px = std::vector<U32>(800 * 600 / 2, 0);
  BITMAP b{};
  MssFrame() { G_BUFFERS_pCreateBitmap(800, 600, &b, px.data()); }
  COLOR at(S32 x, S32 y) const { return G_PIXEL_colorGetLogicalPixel(&b, x, y); }
};
