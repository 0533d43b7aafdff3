// Palette and font slots of the chart engine's raster library.
#include "chartkit/gr_context.h"

#include <atomic>

namespace {

std::atomic<const U16*> gl_pucPalette{nullptr};
std::atomic<FONT*> FontsRack[GR_FONT_SLOTS];

}  // namespace

ERRORCODE gr_SetColorPalette(const U16* pPalette) {
  gl_pucPalette = pPalette;
  return ERR_SUCCESS;
}

ERRORCODE gr_AddFont(FONT* pFont, SINT slot) {
  if (slot < 0 || slot >= GR_FONT_SLOTS) return ERR_FONT_SLOT;
  FontsRack[slot] = pFont;
  return ERR_SUCCESS;
}

const U16* gr_pGetColorPalette(void) { return gl_pucPalette.load(); }

FONT* gr_pGetFont(SINT slot) { return slot >= 0 && slot < GR_FONT_SLOTS ? FontsRack[slot].load() : nullptr; }
