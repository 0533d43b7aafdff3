// Strings of bitmap-font characters: drawn one after the other and measured.
#pragma once

#include "graphics/g_fonts.h"

// Draws the zero-terminated string: each byte with G_FONTS_vPut at the
// anchor, whose x then grows by the character's G_FONTS_u32GetWidth. The
// caller's anchor is left after the last character; a null string draws
// nothing.
void G_STRING_vPut(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont, const BYTE* pString);
// The sum of G_FONTS_u32GetWidth over the bytes (0 for a null string).
U32 G_STRING_u32GetWidth(const FONT_DEF* pFont, const BYTE* pString);
// G_FONTS_u32GetHeight.
U32 G_STRING_u32GetHeight(const FONT_DEF* pFont);

// The same for char strings (texts of the text tables).
inline void G_STRING_vPut(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont,
                          const char* pString) {
  G_STRING_vPut(pDest, colorFont, pAnchor, pFont, reinterpret_cast<const BYTE*>(pString));
}
inline U32 G_STRING_u32GetWidth(const FONT_DEF* pFont, const char* pString) {
  return G_STRING_u32GetWidth(pFont, reinterpret_cast<const BYTE*>(pString));
}
