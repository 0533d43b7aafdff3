// Icons: 16-colour pictures decoded into the target bitmap through a pixel
// writer (upright or turned by a quarter turn), and full-colour pictures
// handed to the image routines.
//
// The program's own icons (graphics/g_icons.h) are decoded once, at their
// first upright draw, into their colours and a mask of their visible
// pixels; later draws copy the rows that land in the clip. The colours are
// those of the icon palette at decoding: a draw under another palette (a new
// table, or new colours in it) decodes the icon again.
#include "graphics/g_icon.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "graphics/g_color.h"
#include "graphics/g_icons.h"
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
constexpr int PALETTE_COLOURS = 16;

// ---- Decoded program icons ------------------------------------------------------

// The opaque columns [first, end) of one decoded row; bSolid when every
// pixel between them is opaque.
struct ROW_SPAN {
  S32 first;
  S32 end;
  bool bSolid;
};

struct DECODED_ICON {
  bool bDecoded = false;
  COLOR acPalette[PALETTE_COLOURS] = {};  // the palette of the colours
  // Row r (0 the top row): nWidth colours, then nWidth masks (0xFFFF a
  // visible pixel, 0 a transparent one).
  std::vector<U16> vPixels;
  std::vector<ROW_SPAN> vRows;
};

// The program's icons by address, and their decoded forms (same order).
struct ICON_CACHE {
  std::mutex mutex;
  std::vector<const ICON*> vIcons;  // sorted
  std::vector<DECODED_ICON> vDecoded;
  bool bIndexed = false;
};

// Kept for the life of the process, never destroyed: the view task may
// still be drawing an icon while the process exits.
ICON_CACHE& cache() {
  static ICON_CACHE& s_cache = *new ICON_CACHE;
  return s_cache;
}

// Where the decoding writer puts a visible pixel.
struct DECODE_TARGET {
  DECODED_ICON* pDecoded;
  S32 nWidth;
  S32 nHeight;
};

void vDecodePixel(BITMAP*, const POINT*, S32 nX, S32 nY, COLOR color, void* vpOther) {
  const DECODE_TARGET* pTarget = static_cast<const DECODE_TARGET*>(vpOther);
  const size_t row = (size_t)(pTarget->nHeight - 1 - nY);
  U16* pRow = pTarget->pDecoded->vPixels.data() + row * 2 * (size_t)pTarget->nWidth;
  pRow[nX] = color;
  pRow[pTarget->nWidth + nX] = 0xFFFF;
}

// Decodes the icon with the palette pcolor (held under the cache's lock).
void vDecode(const ICON* pIcon, const COLOR* pcolor, DECODED_ICON* pDecoded) {
  const S32 w = pIcon->nWidth, h = pIcon->nHeight;
  pDecoded->vPixels.assign((size_t)w * h * 2, 0);
  DECODE_TARGET target = {pDecoded, w, h};
  const POINT origin = {0, 0};
  G_ICON_vDecompressAndPutIndirect(nullptr, pIcon, &origin, vDecodePixel, &target);
  pDecoded->vRows.assign((size_t)h, ROW_SPAN{0, 0, false});
  for (S32 r = 0; r < h; r++) {
    const U16* pMask = pDecoded->vPixels.data() + (size_t)r * 2 * w + w;
    S32 first = 0, end = w;
    while (first < w && pMask[first] == 0) first++;
    while (end > first && pMask[end - 1] == 0) end--;
    ROW_SPAN& span = pDecoded->vRows[(size_t)r];
    span = {first, end, std::all_of(pMask + first, pMask + end, [](U16 m) { return m != 0; })};
  }
  std::memcpy(pDecoded->acPalette, pcolor, sizeof pDecoded->acPalette);
  pDecoded->bDecoded = true;
}

// The decoded form of a program icon of forms 0 to 4, decoded with the
// current palette; null for any other icon. Called under the cache's lock.
const DECODED_ICON* pDecodedFor(ICON_CACHE& c, const ICON* pIcon) {
  if (!c.bIndexed) {
    for (U32 k = 0; k < G_ICONS_u32Count; k++)
      if (G_ICONS_atAll[k].pIcon != nullptr) c.vIcons.push_back(G_ICONS_atAll[k].pIcon);
    std::sort(c.vIcons.begin(), c.vIcons.end(), std::less<const ICON*>());
    c.vIcons.erase(std::unique(c.vIcons.begin(), c.vIcons.end()), c.vIcons.end());
    c.vDecoded.resize(c.vIcons.size());
    c.bIndexed = true;
  }
  auto it = std::lower_bound(c.vIcons.begin(), c.vIcons.end(), pIcon, std::less<const ICON*>());
  if (it == c.vIcons.end() || *it != pIcon) return nullptr;
  if (pIcon->eCompression < ICON_PADDED_BITMAPS || pIcon->eCompression > ICON_RLE_TRANSPARENT_COLOR ||
      pIcon->pBitmap == nullptr || pIcon->nWidth <= 0 || pIcon->nHeight <= 0)
    return nullptr;
  DECODED_ICON& d = c.vDecoded[(size_t)(it - c.vIcons.begin())];
  const COLOR* pcolor = pcolorPalette();
  if (!d.bDecoded || std::memcmp(d.acPalette, pcolor, sizeof d.acPalette) != 0) vDecode(pIcon, pcolor, &d);
  return &d;
}

// The visible pixels of a decoded row into a buffer row: a select by the
// mask, which the compiler makes vector code.
void vSelectRow(U16* __restrict pDest, const U16* __restrict pColours, const U16* __restrict pMasks, S32 n) {
  for (S32 i = 0; i < n; i++) pDest[i] = (U16)((pDest[i] & ~pMasks[i]) | (pColours[i] & pMasks[i]));
}

// Draws a decoded icon upright with its lower-left pixel on the anchor,
// clipped once per row.
void vPutDecoded(BITMAP* pDest, const ICON* pIcon, const DECODED_ICON& d, const POINT* pptAnchor) {
  const S32 w = pIcon->nWidth, h = pIcon->nHeight;
  const long long ax = pptAnchor->x, ay = pptAnchor->y;
  // Stored rows r whose logical row ay + h - 1 - r lies in the clip.
  const long long r0 = std::max<long long>(0, ay + h - 1 - pDest->s32ClipTop);
  const long long r1 = std::min<long long>(h - 1, ay + h - 1 - pDest->s32ClipBottom);
  // Columns inside the clip.
  const long long c0 = std::max<long long>(0, pDest->s32ClipLeft - ax);
  const long long c1 = std::min<long long>(w, (long long)pDest->s32ClipRight - ax + 1);
  if (r0 > r1 || c0 >= c1) return;
  const std::ptrdiff_t stride = pDest->__u32PixelWidthOfBuffer;
  U16* pRow = g_raster::pu16Pixels(pDest) + g_raster::nIndex(pDest, (PIXEL)(ax + c0), (PIXEL)(ay + h - 1 - r0));
  for (long long r = r0; r <= r1; r++, pRow += stride) {
    const ROW_SPAN& span = d.vRows[(size_t)r];
    const long long first = std::max<long long>(span.first, c0), end = std::min<long long>(span.end, c1);
    if (first >= end) continue;
    const U16* pColours = d.vPixels.data() + (size_t)r * 2 * w;
    // A solid span is copied alone; any other row is selected over the whole
    // clipped width (whole vectors rather than a ragged span).
    if (span.bSolid)
      std::memcpy(pRow + (first - c0), pColours + first, (size_t)(end - first) * 2);
    else
      vSelectRow(pRow, pColours + c0, pColours + w + c0, (S32)(c1 - c0));
  }
}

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
  {
    ICON_CACHE& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (const DECODED_ICON* pDecoded = pDecodedFor(c, pIcon)) {
      if (pDest != nullptr && pptLowerLeft != nullptr) vPutDecoded(pDest, pIcon, *pDecoded, pptLowerLeft);
      return;
    }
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
