// Palettes and bitmaps (see cl_bitmap.h).
#include "lakechart/cl_bitmap.h"

#include <string.h>

#include "lakechart/cl_malloc.h"

void PaletteClear(ClPalette* p) { memset(p, 0, sizeof *p); }

void PaletteCopy(ClPalette* pDst, const ClPalette* pSrc) {
  if (pDst != pSrc) memcpy(pDst, pSrc, sizeof *pDst);
}

CL_BOOL PaletteColorAdd(ClPalette* p, U32 u32Colour, int* pnIndex) {
  const ClColor c = ClColorOf(u32Colour);
  const int n = p->nColorCount < 0 ? 0 : p->nColorCount > 256 ? 256 : p->nColorCount;
  for (int i = 0; i < n; i++) {
    const ClColor& k = p->colors[i];
    if (k.ucRed == c.ucRed && k.ucGreen == c.ucGreen && k.ucBlue == c.ucBlue) {
      *pnIndex = i;
      return 1;
    }
  }
  if (n >= 256) {
    *pnIndex = 0;
    return 0;
  }
  p->colors[n] = c;
  p->nColorCount = n + 1;
  *pnIndex = n;
  return 1;
}

void BmInit(LakeChartBitmap* b) { memset(b, 0, sizeof *b); }

CL_BOOL BmIsValid(const LakeChartBitmap* b) { return b != nullptr && b->pData != nullptr ? 1 : 0; }

CL_BOOL BmCreate(LakeChartBitmap* b, int nWidth, int nHeight, const ClPalette* pPalette) {
  BmInit(b);
  if (pPalette != nullptr)
    PaletteCopy(&b->palette, pPalette);
  if (nWidth <= 0 || nHeight <= 0 || (U64)nWidth * (U64)nHeight > 0x7FFFFFFFu) return 0;
  b->pData = static_cast<U8*>(cl_malloc((U32)nWidth * (U32)nHeight));
  if (b->pData == nullptr) return 0;
  b->iWidth = nWidth;
  b->iHeight = nHeight;
  return 1;
}

void BmDestroy(LakeChartBitmap* b) {
  if (b->pData != nullptr) cl_free(b->pData);
  b->pData = nullptr;
}

void BmClear(LakeChartBitmap* b, U8 u8Index) {
  if (b->pData != nullptr) memset(b->pData, u8Index, (size_t)b->iWidth * (size_t)b->iHeight);
}
