// Bitmap fonts: drawing and measuring one character.
#include "graphics/g_fonts.h"

#include <cstdint>

#include "graphics/g_box.h"
#include "graphics/g_pixel.h"
#include "system/error.h"
#include "system/u_reset.h"

namespace {

// Side of the box drawn for a font without a glyph table.
constexpr U32 NO_TABLE_BOX = 6;

}  // namespace

void G_FONTS_vPut(BITMAP* pDest, COLOR colorFont, const POINT* pAnchor, const FONT_DEF* pFont, BYTE ucCharacter) {
  if (pAnchor == nullptr || pFont == nullptr) {
    ERROR_error(__FILE__, 78, "G_FONTS_vPut received bad pointer");
    U_RESET_vReset(FALSE, FALSE);
  }
  if (pDest == nullptr) return;

  if (pFont->ppCharDesc == nullptr) {
    G_BOX_vDrawFilled(pDest, colorFont, pAnchor, NO_TABLE_BOX, NO_TABLE_BOX);
    return;
  }
  const CHAR_DESC* pChar = pFont->ppCharDesc[ucCharacter];
  const U32 u32Height = pFont->u32Height;
  if (pChar == nullptr || pChar->pBuffer == nullptr) {
    // A square standing on the baseline; the advance (u32Height) leaves one
    // column free.
    if (u32Height > 1) G_BOX_vDrawFilled(pDest, colorFont, pAnchor, u32Height - 1, u32Height - 1);
    return;
  }

  const U32 u32BytesPerRow = (pChar->u32Width + 7) / 8;
  const S64 s64TopRowY = (S64)pAnchor->y + (S64)u32Height - (S64)pFont->u32Descender - 1;
  const U8* pu8Row = pChar->pBuffer;
  for (U32 i = 0; i < u32Height; i++, pu8Row += u32BytesPerRow) {
    const S64 y = s64TopRowY - i;
    if (y < INT32_MIN || y > INT32_MAX) continue;
    for (U32 k = 0; k < u32BytesPerRow; k++) {
      U8 u8Bits = pu8Row[k];
      // Walk the bits from the most significant one, stopping after the
      // byte's last set bit.
      for (U32 bit = 0; u8Bits != 0; bit++, u8Bits = (U8)(u8Bits << 1)) {
        if (u8Bits & 0x80) {
          const S64 x = (S64)pAnchor->x + 8 * (S64)k + bit;
          if (x >= INT32_MIN && x <= INT32_MAX) G_PIXEL_vPut(pDest, (PIXEL)x, (PIXEL)y, colorFont);
        }
      }
    }
  }
}

U32 G_FONTS_u32GetWidth(const FONT_DEF* pFont, BYTE ucCharacter) {
  if (pFont == nullptr) return 0;
  if (pFont->ppCharDesc == nullptr) return NO_TABLE_BOX;
  const CHAR_DESC* pChar = pFont->ppCharDesc[ucCharacter];
  if (pChar == nullptr || pChar->pBuffer == nullptr) return pFont->u32Height;
  return pChar->u32Width;
}

U32 G_FONTS_u32GetHeight(const FONT_DEF* pFont) { return pFont ? pFont->u32Height : 0; }

U32 G_FONTS_u32GetAscenderHeight(const FONT_DEF* pFont) { return pFont ? pFont->u32Ascender : 0; }

U32 G_FONTS_u32GetDescenderHeight(const FONT_DEF* pFont) { return pFont ? pFont->u32Descender : 0; }

U32 G_FONTS_u32GetCoreHeight(const FONT_DEF* pFont) {
  return pFont ? pFont->u32Height - pFont->u32Ascender - pFont->u32Descender : 0;
}

U32 G_FONTS_u32GetMaxWidth(const FONT_DEF* pFont) { return pFont ? pFont->u32MaxWidth : 0; }

U32 G_FONTS_u32GetInterCharSpacing(const FONT_DEF* pFont) { return pFont ? pFont->u32InterCharSpacing : 0; }
