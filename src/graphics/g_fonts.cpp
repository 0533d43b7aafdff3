// Bitmap fonts: drawing and measuring one character. A glyph is clipped
// once and its pixels stored straight into the buffer.
#include "graphics/g_fonts.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "graphics/g_box.h"
#include "graphics/g_pixel_access.h"
#include "platform/error.h"
#include "platform/u_reset.h"

namespace {

// Side of the box drawn for a font without a glyph table.
constexpr U32 NO_TABLE_BOX = 6;

// For each byte value, the masks of the eight pixels of its bits (the most
// significant bit leftmost): 0xFFFF for a set bit, 0 for a clear one.
struct BYTE_MASKS {
  alignas(16) U16 au16[256][8];
  constexpr BYTE_MASKS() : au16{} {
    for (U32 v = 0; v < 256; v++)
      for (U32 j = 0; j < 8; j++) au16[v][j] = (v & (0x80u >> j)) ? 0xFFFF : 0;
  }
};
constexpr BYTE_MASKS s_byteMasks;

// The colour into the pixels of the set bits of a glyph byte; the others
// keep their value. Branch-free over the eight pixels, so that the
// compiler makes it one vector select.
inline void vPutBits(U16* pPixels, U8 u8Bits, COLOR color) {
  U16 au16Mask[8], au16Pixels[8];
  std::memcpy(au16Mask, s_byteMasks.au16[u8Bits], sizeof au16Mask);
  std::memcpy(au16Pixels, pPixels, sizeof au16Pixels);
  for (int j = 0; j < 8; j++) au16Pixels[j] = (U16)((au16Pixels[j] & ~au16Mask[j]) | (color & au16Mask[j]));
  std::memcpy(pPixels, au16Pixels, sizeof au16Pixels);
}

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

  // Clipped once: the rows and columns of the glyph that lie in the clip;
  // its set bits there are stored straight into the buffer.
  const U32 u32BytesPerRow = (pChar->u32Width + 7) / 8;
  const S64 s64TopRowY = (S64)pAnchor->y + (S64)u32Height - (S64)pFont->u32Descender - 1;
  const S64 s64Left = pAnchor->x;
  const S64 s64FirstRow = std::max<S64>(0, s64TopRowY - pDest->s32ClipTop);
  const S64 s64EndRow = std::min<S64>(u32Height, s64TopRowY - pDest->s32ClipBottom + 1);
  const S64 s64FirstColumn = std::max<S64>(0, pDest->s32ClipLeft - s64Left);
  const S64 s64EndColumn = std::min<S64>(8 * (S64)u32BytesPerRow, (S64)pDest->s32ClipRight - s64Left + 1);
  if (s64FirstRow >= s64EndRow || s64FirstColumn >= s64EndColumn) return;
  const std::ptrdiff_t stride = pDest->__u32PixelWidthOfBuffer;
  // The first drawn pixel of the first drawn row.
  U16* pRow = g_raster::pu16Pixels(pDest) +
              g_raster::nIndex(pDest, (PIXEL)(s64Left + s64FirstColumn), (PIXEL)(s64TopRowY - s64FirstRow));
  const U8* pu8Row = pChar->pBuffer + s64FirstRow * u32BytesPerRow;
  if (s64FirstColumn == 0 && s64EndColumn == 8 * (S64)u32BytesPerRow) {
    // Every column of the glyph's bytes lies in the clip.
    for (S64 i = s64FirstRow; i < s64EndRow; i++, pu8Row += u32BytesPerRow, pRow += stride)
      for (U32 k = 0; k < u32BytesPerRow; k++)
        vPutBits(pRow + 8 * k, pu8Row[k], colorFont);
    return;
  }
  for (S64 i = s64FirstRow; i < s64EndRow; i++, pu8Row += u32BytesPerRow, pRow += stride) {
    for (S64 x = s64FirstColumn; x < s64EndColumn; x++)
      if (pu8Row[x >> 3] & (0x80 >> (x & 7))) pRow[x - s64FirstColumn] = colorFont;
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
