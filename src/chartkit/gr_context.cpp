// Palette, font, pattern and bitmap slots and the view rotation of the chart
// engine's raster library. The slots are written at start-up, before any
// drawing, and read by the drawing threads.
#include "chartkit/gr_context.h"

#include <atomic>
#include <cmath>
#include <numbers>

namespace {

std::atomic<const U16*> gl_pucPalette{nullptr};
std::atomic<FONT*> FontsRack[GR_FONT_SLOTS];
GR_PATTERN s_aPatterns[GR_PATTERN_SLOTS];
GR_BITMAP_ENTRY s_aBitmaps[GR_BITMAP_SLOTS];

// x / 1024 to the nearest integer, halves away from zero.
SLONG lRound1024(S64 x) { return static_cast<SLONG>(x >= 0 ? (x + 512) / 1024 : -((-x + 512) / 1024)); }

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

ERRORCODE gr_InitPattern(const void* pData, SINT nEntry, UINT32 u32Size1, UINT32 u32Size2, UINT32 u32Size3) {
  if (nEntry < 0 || nEntry >= GR_PATTERN_SLOTS) return ERR_PATTERN_SLOT;
  s_aPatterns[nEntry] = {pData, u32Size1, u32Size2, u32Size3};
  return ERR_SUCCESS;
}

ERRORCODE gr_InitBitmap(GR_BITMAP* pDescriptor, const void* pData, SINT nEntry, SINT nWidth, SINT nHeight,
                        UINT32 u32ByteCount) {
  if (nEntry < 0 || nEntry >= GR_BITMAP_SLOTS) return ERR_BITMAP_SLOT;
  GR_BITMAP_ENTRY& e = s_aBitmaps[nEntry];
  e = {static_cast<const UCHAR*>(pData), nWidth, nHeight, u32ByteCount,
       nHeight > 0 ? u32ByteCount / static_cast<UINT32>(nHeight) : 0};
  if (pDescriptor != nullptr) *pDescriptor = {nEntry, &e};
  return ERR_SUCCESS;
}

const GR_PATTERN* gr_pGetPattern(SINT nEntry) {
  return nEntry >= 0 && nEntry < GR_PATTERN_SLOTS ? &s_aPatterns[nEntry] : nullptr;
}

const GR_BITMAP_ENTRY* gr_pGetBitmap(SINT nEntry) {
  return nEntry >= 0 && nEntry < GR_BITMAP_SLOTS ? &s_aBitmaps[nEntry] : nullptr;
}

ERRORCODE gr_ResetRotationContext(GP_ROTCONTEXT* pContext) {
  *pContext = {0.0, 0, 1024};
  return ERR_SUCCESS;
}

ERRORCODE gr_SetRotationAngle(GP_ROTCONTEXT* pContext, double dDegrees) {
  double d = std::isfinite(dDegrees) ? std::fmod(dDegrees, 360.0) : 0.0;
  if (d > 180.0) d -= 360.0;
  if (d < -180.0) d += 360.0;
  pContext->dAngle = d * std::numbers::pi / 180.0;
  pContext->IntCosAngle = static_cast<SLONG>(std::cos(pContext->dAngle) * 1024.0);
  pContext->IntSinAngle = static_cast<SLONG>(std::sin(pContext->dAngle) * 1024.0);
  return ERR_SUCCESS;
}

ERRORCODE gr_PutStraightPoint(const GP_ROTCONTEXT* pContext, SLONG x, SLONG y, SLONG* px, SLONG* py) {
  const S64 c = pContext->IntCosAngle, s = pContext->IntSinAngle;
  *px = lRound1024(x * c + y * s);
  *py = lRound1024(y * c - x * s);
  return ERR_SUCCESS;
}
