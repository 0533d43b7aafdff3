// Random bytes as the drawing calls a chart's vectors make: line ends and
// arc centres anywhere in 32 bits, with every kind of line (solid, dashed,
// brush, undulated, cross), every raster mode, random clip areas and
// rectangles. No write may leave the surface (the sanitizers watch its
// bounds) and no walk may take long on far-away ends.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "chartkit/gr_draw.h"

namespace {

struct Reader {
  const uint8_t* p;
  size_t n;
  template <typename T>
  T Take() {
    T v{};
    const size_t k = n < sizeof(T) ? n : sizeof(T);
    memcpy(&v, p, k);
    p += k;
    n -= k;
    return v;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const UCHAR dash[2] = {0x0F, 0x33};
  static bool s_bPatterns = [] {
    gr_InitPattern(dash, 0, 16, 1, 2);
    gr_InitPattern(dash, 1, 4, 4, 2);
    return true;
  }();
  (void)s_bPatterns;
  Reader in{data, size};
  const SINT w = 1 + in.Take<uint8_t>() % 64, h = 1 + in.Take<uint8_t>() % 48;
  std::vector<U32> words((size_t)h * (size_t)((w + 1) / 2));
  GR_CONTEXT gc{};
  gr_InitGC(&gc, w, h, words.data());
  gr_SetPatternStatus(&gc, FALSE);
  for (int op = 0; op < 64 && in.n > 0; op++) {
    const uint8_t what = in.Take<uint8_t>();
    const SINT a = in.Take<int32_t>(), b = in.Take<int32_t>();
    switch (what % 12) {
      case 0: gr_SetAbsPenPos(&gc, a, b); break;
      case 1: gr_DrawAbsLine(&gc, a, b); break;
      case 2: gr_DrawRelLine(&gc, a, b); break;
      case 3: gr_SetClipArea(&gc, a % 80, b % 80, in.Take<int8_t>(), in.Take<int8_t>()); break;
      case 4: gr_SetGMode(&gc, (what >> 4) * 8); break;
      case 5:
        gr_SetDrawingTool(&gc, (what & 0x10) ? BRUSH : STD_PEN);
        gr_SetPixelSize(&gc, 1 + (a & 7));
        break;
      case 6:
        // Slot 0 with the styled-line indices or a dash.
        gr_SetPatternType(&gc, 0);
        gr_SetPatternIndex(&gc, (what & 0x10) ? 255 : (what & 0x20) ? 254 : 0);
        gr_SetPatternZoom(&gc, a & 3, 1);
        gr_SetPatternStatus(&gc, (what & 0x40) ? TRUE : FALSE);
        break;
      case 7: gr_SmartDrawLine(&gc, (what >> 4) & 1, a, b, in.Take<int32_t>(), in.Take<int32_t>()); break;
      case 8: gr_ClipAndDrawAbsLine(&gc, a, b, (what >> 4) & 1); break;
      case 9: gr_DrawRectangle(&gc, a, b, in.Take<int16_t>(), in.Take<int16_t>()); break;
      case 10: gr_DrawArc(&gc, a, b, in.Take<float>(), in.Take<float>(), in.Take<int32_t>() % 100000); break;
      case 11:
        gr_SetColor(&gc, a);
        gr_SetPixel(&gc, a, b);
        break;
    }
  }
  return 0;
}
