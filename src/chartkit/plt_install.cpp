// Presentation patterns and bitmaps. Until the presentation rules bring
// their symbol tables, one small table of point symbols is installed, made
// from the shapes below in the kit colours of pltr_draw.h.
#include "chartkit/plt_install.h"

#include <stdlib.h>

#include <array>

#include "chartkit/pltr_draw.h"

namespace {

constexpr SINT ROW_BYTES = (PLT_SYMBOL_SIZE + 1) / 2;
constexpr SINT ICON_BYTES = ROW_BYTES * PLT_SYMBOL_SIZE;

std::array<UCHAR, 4 * ICON_BYTES> aMakeSymbols() {
  std::array<UCHAR, 4 * ICON_BYTES> t{};
  const SINT colour[4] = {PL_COLOUR_OTHER_LINE, PL_COLOUR_NAVAID, PL_COLOUR_LIGHT, PL_COLOUR_OTHER_LINE};
  for (SINT n = 0; n < 4; n++) {
    for (SINT i = 0; i < PLT_SYMBOL_SIZE; i++) {
      for (SINT j = 0; j < PLT_SYMBOL_SIZE; j++) {
        const SINT dx = j - 2, dy = i - 2;
        bool on;
        switch (n) {
          case 0: on = true; break;
          case 1: on = abs(dx) + abs(dy) <= 2; break;
          case 2: on = dx == 0 || dy == 0 || abs(dx) == abs(dy); break;
          default: on = dx == 0 || dy == 0; break;
        }
        const UCHAR index = on ? (UCHAR)colour[n] : PLT_SYMBOL_TRANSPARENT;
        UCHAR& b = t[(size_t)(n * ICON_BYTES + i * ROW_BYTES + j / 2)];
        b = (j & 1) ? (UCHAR)((b & 0xF0) | index) : (UCHAR)((b & 0x0F) | index << 4);
      }
    }
  }
  return t;
}

const std::array<UCHAR, 4 * ICON_BYTES> s_aSymbols = aMakeSymbols();

}  // namespace

ERRORCODE plt_InstallPatternsAndBitmaps(void) {
  return gr_InitBitmap(nullptr, s_aSymbols.data(), PLT_SYMBOL_SLOT, PLT_SYMBOL_SIZE, PLT_SYMBOL_SIZE, ICON_BYTES);
}
