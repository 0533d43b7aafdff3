// Strings of bitmap-font characters.
#include "graphics/g_string.h"

// Draws and measures strings by passing each byte up to the terminating zero to the font calls.
// Since drawing advances the caller's anchor, consecutive calls continue one line of text.
void G_STRING_vPut(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont, const BYTE* pString) {
  if (pString == nullptr) return;
  for (; *pString != 0; pString++) {
    G_FONTS_vPut(pDest, colorFont, pAnchor, pFont, *pString);
    // Summed in 64 bits, a negative x stays signed: -5 + 8 = 3.
    pAnchor->x = (PIXEL)((S64)pAnchor->x + G_FONTS_u32GetWidth(pFont, *pString));
  }
}

U32 G_STRING_u32GetWidth(const FONT_DEF* pFont, const BYTE* pString) {
  if (pString == nullptr) return 0;
  U32 u32Width = 0;
  for (; *pString != 0; pString++) u32Width += G_FONTS_u32GetWidth(pFont, *pString);
  return u32Width;
}

U32 G_STRING_u32GetHeight(const FONT_DEF* pFont) { return G_FONTS_u32GetHeight(pFont); }
