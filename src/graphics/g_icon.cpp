// Icons: 16-colour pictures decoded on every draw straight into the target
// bitmap through a pixel writer (upright or turned by a quarter turn), and
// full-colour pictures handed to the image routines.
#include "graphics/g_icon.h"

#include <cmath>

#include "graphics/g_color.h"
#include "graphics/g_image.h"
#include "graphics/g_pixel.h"
#include "graphics/g_pixel_access.h"
#include "graphics/u_rle_nibble.h"

using g_raster::pixSat;

namespace {

// The icon palette; until the platform set-up names one, entries 80 to 95 of
// the current colour table.
const COLOR* s_pcolorLookup = nullptr;

constexpr U32 ICON_PALETTE_START = 80;

const COLOR* pcolorPalette() { return s_pcolorLookup ? s_pcolorLookup : gCOLOR_pcolColorTable + ICON_PALETTE_START; }

// Nibble k of a padded 4-bit bitmap: eight to a word, leftmost in the top nibble.
inline U8 u8PaddedNibble(const BITMAP* p, long long k) {
  return (U8)((p->pBuffer[k >> 3] >> (28 - 4 * (k & 7))) & 0x0F);
}

// Nibble k of an unpadded buffer, high nibble first.
inline U8 u8BufferNibble(const U8* pu8, long long k) {
  return (k & 1) ? (pu8[k >> 1] & 0x0F) : (pu8[k >> 1] >> 4);
}

constexpr U8 MASK_TRANSPARENT = 0x0F;

}  // namespace

void G_ICON_vRot0PutPixel(BITMAP* pDest, const POINT* pptAnchor, S32 nX, S32 nY, COLOR color, void* vpOther) {
  G_PIXEL_vPut(pDest, pixSat((long long)pptAnchor->x + nX), pixSat((long long)pptAnchor->y + nY), color);
}

void G_ICON_vRot90PutPixel(BITMAP* pDest, const POINT* pptAnchor, S32 nX, S32 nY, COLOR color, void* vpOther) {
  G_PIXEL_vPut(pDest, pixSat((long long)pptAnchor->x + nY), pixSat((long long)pptAnchor->y - nX), color);
}

void G_ICON_vRot180PutPixel(BITMAP* pDest, const POINT* pptAnchor, S32 nX, S32 nY, COLOR color, void* vpOther) {
  G_PIXEL_vPut(pDest, pixSat((long long)pptAnchor->x - nX), pixSat((long long)pptAnchor->y - nY), color);
}

void G_ICON_vRot270PutPixel(BITMAP* pDest, const POINT* pptAnchor, S32 nX, S32 nY, COLOR color, void* vpOther) {
  G_PIXEL_vPut(pDest, pixSat((long long)pptAnchor->x - nY), pixSat((long long)pptAnchor->y + nX), color);
}

void G_ICON_vDecompressAndPutIndirect(BITMAP* pDest, const ICON* pIcon, const POINT* pptAnchor,
                                      G_ICON_PUT_PIXEL_FUNCTION* pPutPixel, void* vpOther) {
  if (pIcon == nullptr || pIcon->pBitmap == nullptr || pIcon->nWidth <= 0 || pIcon->nHeight <= 0) return;
  const ICON_COMPRESSION eForm = pIcon->eCompression;
  if (eForm < ICON_PADDED_BITMAPS || eForm > ICON_RLE_TRANSPARENT_COLOR) return;
  const bool bTransparentColor = eForm == ICON_TRANSPARENT_COLOR || eForm == ICON_RLE_TRANSPARENT_COLOR;
  if (bTransparentColor && pIcon->pMask == nullptr) return;  // no transparent colour: nothing is drawn
  const U8 u8Transparent = bTransparentColor ? *static_cast<const U8*>(pIcon->pMask) : 0;
  const bool bMask = !bTransparentColor && pIcon->pMask != nullptr;
  const COLOR* pcolor = pcolorPalette();

  NIBBLE_RLE_STATE statePixels, stateMask;
  const bool bRle = eForm == ICON_RLE_BUFFERS || eForm == ICON_RLE_TRANSPARENT_COLOR;
  if (bRle) {
    U_RLE_NIBBLE_vInit(&statePixels, static_cast<const U8*>(pIcon->pBitmap));
    if (bMask) U_RLE_NIBBLE_vInit(&stateMask, static_cast<const U8*>(pIcon->pMask));
  }
  const BITMAP* pbmPixels = static_cast<const BITMAP*>(pIcon->pBitmap);
  const BITMAP* pbmMask = static_cast<const BITMAP*>(pIcon->pMask);
  const U8* pu8Pixels = static_cast<const U8*>(pIcon->pBitmap);
  const U8* pu8Mask = static_cast<const U8*>(pIcon->pMask);

  long long k = 0;  // nibble index of the unpadded forms
  for (S32 nY = pIcon->nHeight - 1; nY >= 0; nY--) {
    const long long row = (long long)pIcon->nHeight - 1 - nY;
    for (S32 nX = 0; nX < pIcon->nWidth; nX++, k++) {
      U8 u8Index, u8Mask = 0;
      switch (eForm) {
        case ICON_PADDED_BITMAPS:
          u8Index = u8PaddedNibble(pbmPixels, nX + row * pbmPixels->__u32PixelWidthOfBuffer);
          if (bMask) u8Mask = u8PaddedNibble(pbmMask, nX + row * pbmMask->__u32PixelWidthOfBuffer);
          break;
        case ICON_UNPADDED_BUFFERS:
        case ICON_TRANSPARENT_COLOR:
          u8Index = u8BufferNibble(pu8Pixels, k);
          if (bMask) u8Mask = u8BufferNibble(pu8Mask, k);
          break;
        default:  // run-length coded
          u8Index = U_RLE_NIBBLE_u8GetNext(&statePixels);
          if (bMask) u8Mask = U_RLE_NIBBLE_u8GetNext(&stateMask);
          break;
      }
      if (bTransparentColor ? u8Index == u8Transparent : (bMask && u8Mask == MASK_TRANSPARENT)) continue;
      pPutPixel(pDest, pptAnchor, nX, nY, pcolor[u8Index], vpOther);
    }
  }
}

void G_ICON_vPut(BITMAP* pDest, const ICON* pIcon, const POINT* pptLowerLeft) {
  if (pIcon == nullptr) return;
  if (pIcon->eCompression == ICON_PNG_IMAGE32) {
    if (pIcon->nWidth > 59 && pIcon->nHeight > 59) {
      IMAGE image = {pIcon->pBitmap, pIcon->pMask, pIcon->nWidth, pIcon->nHeight, (U32)pIcon->eCompression};
      G_IMAGE_vPut(pDest, &image, pptLowerLeft);
    } else {
      G_IMAGE32_vPutOld(pDest, pIcon, pptLowerLeft);
    }
    return;
  }
  G_ICON_vDecompressAndPutIndirect(pDest, pIcon, pptLowerLeft, G_ICON_vRot0PutPixel, nullptr);
}

namespace {

G_ICON_PUT_PIXEL_FUNCTION* pWriterFor(int nQuarterTurns) {
  switch (nQuarterTurns) {
    case G_ICON_ROTATE_90:
      return G_ICON_vRot90PutPixel;
    case G_ICON_ROTATE_180:
      return G_ICON_vRot180PutPixel;
    case G_ICON_ROTATE_270:
      return G_ICON_vRot270PutPixel;
    default:
      return G_ICON_vRot0PutPixel;
  }
}

}  // namespace

void G_ICON_vPutRotated(BITMAP* pDest, const ICON* pIcon, const POINT* pptAnchor, G_ICON_ROTATION eRotation) {
  if (pIcon == nullptr || pIcon->eCompression == ICON_PNG_IMAGE32) return;
  G_ICON_vDecompressAndPutIndirect(pDest, pIcon, pptAnchor, pWriterFor((int)eRotation), nullptr);
}

void G_ICON_vPutRotatedAngle(BITMAP* pDest, const ICON* pIcon, const POINT* pptAnchor,
                             const POINT* pptRotateCenter, double dRotateAngle) {
  if (pIcon == nullptr) return;
  if (pIcon->eCompression == ICON_PNG_IMAGE32) {
    G_IMAGE32_vPutRotatedOld(pDest, pIcon, pptAnchor, pptRotateCenter, dRotateAngle);
    return;
  }
  // The nearest quarter turn: trunc((45 + degrees) / 90); only 1, 2 and 3 turn.
  double dTurns = (45.0 + dRotateAngle * 57.29577951471995) * 0.011111111111111112;
  int nTurns = 0;
  if (std::isfinite(dTurns) && dTurns > -8.0 && dTurns < 8.0) nTurns = (int)dTurns;
  G_ICON_vDecompressAndPutIndirect(pDest, pIcon, pptAnchor, pWriterFor(nTurns), nullptr);
}

U32 G_ICON_u32GetWidth(const ICON* pIcon) { return pIcon ? (U32)pIcon->nWidth : 0; }

U32 G_ICON_u32GetHeight(const ICON* pIcon) { return pIcon ? (U32)pIcon->nHeight : 0; }

void G_ICON_vSetIconPalette(const COLOR* pcolorTable) { s_pcolorLookup = pcolorTable; }
