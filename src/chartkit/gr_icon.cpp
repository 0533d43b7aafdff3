// Icons. The printers read only the registered slot: its table, icon size and
// bytes per row, written at start-up. Every drawn pixel is tested against
// the clip area on its own, so an icon may hang over any edge of the surface.
#include "chartkit/gr_icon.h"

const UCHAR IconColors[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

namespace {

// The slot's table and the icon's first byte, or null when the slot holds
// none; records the icon in the context as the printers do.
const GR_BITMAP_ENTRY* pSelectIcon(GR_CONTEXT* pGC, SINT nNumber) {
  const GR_BITMAP_ENTRY* b = gr_pGetBitmap(pGC->bmpattrib.type);
  if (b == nullptr || b->pData == nullptr || b->Width <= 0 || b->Height <= 0) return nullptr;
  pGC->bmpattrib.index = (BMAPTABLENDX)nNumber;
  pGC->bmpattrib.ptr = b->pData + (size_t)(U32)nNumber * b->ByteCount;
  return b;
}

inline UCHAR ucIndex(const UCHAR* pRow, SINT j) {
  const UCHAR byte = pRow[j >> 1];
  return (j & 1) ? (UCHAR)(byte & 0x0F) : (UCHAR)(byte >> 4);
}

inline bool bTransparent(const GR_CONTEXT* pGC, UCHAR index) {
  return pGC->transpflag != 0 && index == pGC->bmpattrib.transpcolour;
}

// Steps of the surface (column, row) along the icon's x axis and y axis.
// The colours of the 16 indexes in the current palette.
void vIconColours(GL_COLOUR* pColours) {
  const U16* pal = gr_pGetColorPalette();
  for (int n = 0; n < 16; n++) pColours[n] = pal != nullptr ? pal[IconColors[n]] : IconColors[n];
}

struct Axes {
  SINT xc, xr, yc, yr;
};

Axes axesOf(PRINTDIR d) {
  switch (d) {
    case 0: return {1, 0, 0, -1};
    case 1: return {0, 1, 1, 0};
    case 2: return {-1, 0, 0, 1};
    case 3: return {0, -1, -1, 0};
    default: return {0, -1, 1, 0};  // mirrored about the diagonal
  }
}

}  // namespace

ERRORCODE gr_PrintBitmapWithType(GR_CONTEXT* pGC, SINT nSlot, SINT nNumber) {
  pGC->bmpattrib.type = (BMAPTYPE)nSlot;
  pGC->bmpattrib.index = 0;
  const GR_BITMAP_ENTRY* b = gr_pGetBitmap(pGC->bmpattrib.type);
  pGC->bmpattrib.ptr = b != nullptr && b->pData != nullptr ? b->pData + b->ByteCount : nullptr;
  if (pGC->bmpattrib.bmpdir == 0 && pGC->bmpattrib.zx == 1 && pGC->bmpattrib.zy == 1)
    return gf_PrintFastBitmap(pGC, nNumber);
  return gf_PrintBitmap(pGC, nNumber);
}

ERRORCODE gf_PrintFastBitmap(GR_CONTEXT* pGC, SINT nNumber) {
  const GR_BITMAP_ENTRY* b = pSelectIcon(pGC, nNumber);
  if (b == nullptr) return ERR_SUCCESS;
  const GL_COLOUR saved = pGC->colour;
  GL_COLOUR colours[16];
  vIconColours(colours);
  const S64 x = pGC->cp.px, r = pGC->cp.py;
  ERRORCODE e = ERR_SUCCESS;
  const UCHAR* pRow = pGC->bmpattrib.ptr;
  for (SINT i = 0; i < b->Height; i++, pRow += b->RowSize) {
    for (SINT j = 0; j < b->Width; j++) {
      const UCHAR index = ucIndex(pRow, j);
      if (bTransparent(pGC, index)) continue;
      if (!gf_bInClip(pGC, x + j, r - i)) {
        e = ERR_GR_OUTSIDE_CLIP;
        continue;
      }
      pGC->colour = colours[index];
      gf_PutPixel(pGC, (SINT)(x + j), (SINT)(r - i));
    }
  }
  pGC->colour = saved;
  return e;
}

ERRORCODE gf_PrintBitmap(GR_CONTEXT* pGC, SINT nNumber) {
  const GR_BITMAP_ENTRY* b = pSelectIcon(pGC, nNumber);
  if (b == nullptr) return ERR_SUCCESS;
  const SINT zx = pGC->bmpattrib.zx, zy = pGC->bmpattrib.zy;
  if (zx == 0 || zy == 0) return ERR_SUCCESS;
  const Axes a = axesOf(pGC->bmpattrib.bmpdir);
  const GL_COLOUR saved = pGC->colour;
  GL_COLOUR colours[16];
  vIconColours(colours);
  const S64 x = pGC->cp.px, r = pGC->cp.py;
  ERRORCODE e = ERR_SUCCESS;
  const UCHAR* pRow = pGC->bmpattrib.ptr;
  for (SINT i = 0; i < b->Height; i++, pRow += b->RowSize) {
    for (SINT j = 0; j < b->Width; j++) {
      const UCHAR index = ucIndex(pRow, j);
      if (bTransparent(pGC, index)) continue;
      pGC->colour = colours[index];
      for (SINT k = 0; k < zy; k++) {
        const S64 v = (S64)i * zy + k;  // steps along the icon's y axis
        for (SINT m = 0; m < zx; m++) {
          const S64 u = (S64)j * zx + m;  // steps along its x axis
          const S64 c = x + u * a.xc + v * a.yc, row = r + u * a.xr + v * a.yr;
          if (!gf_bInClip(pGC, c, row)) {
            e = ERR_GR_OUTSIDE_CLIP;
            continue;
          }
          gf_PutPixel(pGC, (SINT)c, (SINT)row);
        }
      }
    }
  }
  pGC->colour = saved;
  return e;
}
