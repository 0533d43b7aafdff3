// Raster context, setters and primitives of the chart engine. A context is
// used by one drawing thread at a time; it only reads the process-wide
// palette, which is written at start-up.
#include "chartkit/gr_draw.h"

#include <math.h>
#include <stdlib.h>

namespace {

bool bInClip(const GR_CONTEXT* pGC, SINT c, SINT r) {
  return c >= pGC->cliporig.px && c <= pGC->cliplim.px && r >= pGC->cliporig.py && r <= pGC->cliplim.py;
}

// Writes one 16-bit value in the context's raster mode.
void vWrite(GR_CONTEXT* pGC, SINT c, SINT r) {
  U32* pWord = pGC->vsptr + (size_t)r * (size_t)pGC->scrdim.rowsize + (size_t)(c / 2);
  const U32 shift = 16u * (U32)(c & 1);
  const U32 old = (*pWord >> shift) & 0xFFFFu;
  const U32 col = pGC->colour & 0xFFFFu;
  U32 v;
  switch (pGC->mode) {
    case 0: v = col; break;
    case 8: v = old & col; break;
    case 16: v = old | col; break;
    case 24: v = old ^ col; break;
    default: return;
  }
  *pWord = (*pWord & ~(0xFFFFu << shift)) | (v << shift);
}

}  // namespace

ERRORCODE gr_InitGC(GR_CONTEXT* pGC, SINT nWidth, SINT nHeight, VSCREENPTR pSurface) {
  pGC->vsptr = pSurface;
  pGC->npix = 2;
  pGC->nbytes = (UINT32)nHeight * (UINT32)((nWidth + 1) / 2) * 4u;
  pGC->cp = {0, 0};
  pGC->mode = 0;
  pGC->colour = 0xFFFF;
  pGC->pixdim = {nWidth, nHeight};
  pGC->scrdim = {(nWidth + 1) / 2, nHeight};
  pGC->cliporig = {0, 0};
  pGC->cliplim = {nWidth - 1, nHeight - 1};
  pGC->status = GC_VIRTUAL;
  pGC->transpflag = 0;
  pGC->fntattrib.Ftyp = 0;
  pGC->fntattrib.Fptr = nullptr;
  pGC->fntattrib.fntdir = 0;
  pGC->fntattrib.zx = 1;
  pGC->fntattrib.zy = 1;
  pGC->fntattrib.dimension = 0;
  pGC->fntattrib.dotflag = 0;
  pGC->PixelSize = 1;
  pGC->DrTool = STD_PEN;
  pGC->PrintDir = 0;
  return ERR_SUCCESS;
}

ERRORCODE gr_SetClipArea(GR_CONTEXT* pGC, SINT x, SINT y, SINT nWidth, SINT nHeight) {
  const S64 left = x, right = (S64)x + nWidth - 1;
  const S64 bottomRow = (S64)pGC->pixdim.ph - 1 - y, topRow = bottomRow - nHeight + 1;
  S64 l = left < 0 ? 0 : left, rgt = right >= pGC->pixdim.pw ? pGC->pixdim.pw - 1 : right;
  S64 t = topRow < 0 ? 0 : topRow, b = bottomRow >= pGC->pixdim.ph ? pGC->pixdim.ph - 1 : bottomRow;
  const bool cut = l != left || rgt != right || t != topRow || b != bottomRow;
  pGC->cliporig = {(SINT)l, (SINT)t};
  pGC->cliplim = {(SINT)rgt, (SINT)b};
  return cut ? ERR_GR_OUTSIDE_CLIP : ERR_SUCCESS;
}

ERRORCODE gr_SetColor(GR_CONTEXT* pGC, SINT nColour) {
  if (nColour < 0) {
    pGC->colour = (GL_COLOUR)nColour & 0x7FFFFFFFu;
  } else {
    const U16* pal = gr_pGetColorPalette();
    pGC->colour = pal != nullptr ? pal[nColour] : (GL_COLOUR)nColour;
  }
  return ERR_SUCCESS;
}

GL_COLOUR gr_GetColor(const GR_CONTEXT* pGC) { return pGC->colour; }

ERRORCODE gr_SetGMode(GR_CONTEXT* pGC, SINT nMode) {
  pGC->mode = (UCHAR)nMode;
  return nMode == 24 && pGC->DrTool == BRUSH ? ERR_GR_XOR_WITH_BRUSH : ERR_SUCCESS;
}

ERRORCODE gr_SetPatternStatus(GR_CONTEXT* pGC, BOOLEAN bOn) {
  pGC->ptrnattrib.status = bOn;
  return ERR_SUCCESS;
}

ERRORCODE gr_SetPatternType(GR_CONTEXT* pGC, SINT nType) {
  pGC->ptrnattrib.type = (UCHAR)nType;
  return ERR_SUCCESS;
}

ERRORCODE gr_SetPatternIndex(GR_CONTEXT* pGC, SINT nIndex) {
  pGC->ptrnattrib.index = (UCHAR)nIndex;
  return ERR_SUCCESS;
}

ERRORCODE gr_ResetPattern(GR_CONTEXT* pGC) {
  pGC->ptrnattrib.curbyte = 0;
  pGC->ptrnattrib.curbit = 0;
  pGC->ptrnattrib.zxcounter = 0;
  pGC->ptrnattrib.zycounter = 0;
  return ERR_SUCCESS;
}

ERRORCODE gr_SetBitmapZoom(GR_CONTEXT* pGC, SINT nZoomX, SINT nZoomY) {
  pGC->bmpattrib.zx = (ZOOMFACTOR)nZoomX;
  pGC->bmpattrib.zy = (ZOOMFACTOR)nZoomY;
  return ERR_SUCCESS;
}

ERRORCODE gr_SetBitmapDirection(GR_CONTEXT* pGC, SINT nDirection) {
  pGC->bmpattrib.bmpdir = (PRINTDIR)nDirection;
  return ERR_SUCCESS;
}

ERRORCODE gr_SetTranspAttr(GR_CONTEXT* pGC, SINT nFlag, GL_COLOUR transparent) {
  pGC->transpflag = nFlag;
  pGC->bmpattrib.transpcolour = transparent;
  return ERR_SUCCESS;
}

ERRORCODE gr_SetAbsPenPos(GR_CONTEXT* pGC, SINT x, SINT y) {
  pGC->cp = {x, pGC->pixdim.ph - y - 1};
  return bInClip(pGC, pGC->cp.px, pGC->cp.py) ? ERR_SUCCESS : ERR_GR_OUTSIDE_CLIP;
}

void gf_PutPixel(GR_CONTEXT* pGC, SINT c, SINT r) {
  if (bInClip(pGC, c, r)) vWrite(pGC, c, r);
}

void gf_HorLine(GR_CONTEXT* pGC, SINT nColumn, SINT nRow, SINT nLength) {
  if (nRow < pGC->cliporig.py || nRow > pGC->cliplim.py || nLength <= 0) return;
  S64 c0 = nColumn, c1 = (S64)nColumn + nLength - 1;
  if (c0 < pGC->cliporig.px) c0 = pGC->cliporig.px;
  if (c1 > pGC->cliplim.px) c1 = pGC->cliplim.px;
  for (S64 c = c0; c <= c1; c++) vWrite(pGC, (SINT)c, nRow);
}

ERRORCODE gr_DrawAbsLine(GR_CONTEXT* pGC, SINT x, SINT y) {
  // Ends may lie far outside the surface: the line is first cut to the clip
  // (Cohen-Sutherland in 64 bits, cut points rounded), then walked.
  S64 c0 = pGC->cp.px, r0 = pGC->cp.py;
  S64 c1 = x, r1 = (S64)pGC->pixdim.ph - y - 1;
  pGC->cp = {x, (SINT)r1};
  const S64 L = pGC->cliporig.px, R = pGC->cliplim.px, T = pGC->cliporig.py, B = pGC->cliplim.py;
  auto code = [&](S64 c, S64 r) { return (c < L ? 1 : 0) | (c > R ? 2 : 0) | (r < T ? 4 : 0) | (r > B ? 8 : 0); };
  bool cut = false;
  for (int guard = 0; guard < 8; guard++) {
    const int k0 = code(c0, r0), k1 = code(c1, r1);
    if ((k0 | k1) == 0) break;
    if (k0 & k1) return ERR_GR_OUTSIDE_CLIP;
    cut = true;
    const int k = k0 ? k0 : k1;
    S64 c, r;
    const double dc = (double)(c1 - c0), dr = (double)(r1 - r0);
    if (k & 1) {
      c = L;
      r = r0 + (S64)llround(dr * (double)(L - c0) / dc);
    } else if (k & 2) {
      c = R;
      r = r0 + (S64)llround(dr * (double)(R - c0) / dc);
    } else if (k & 4) {
      r = T;
      c = c0 + (S64)llround(dc * (double)(T - r0) / dr);
    } else {
      r = B;
      c = c0 + (S64)llround(dc * (double)(B - r0) / dr);
    }
    if (k == k0) {
      c0 = c;
      r0 = r;
    } else {
      c1 = c;
      r1 = r;
    }
  }
  if (code(c0, r0) | code(c1, r1)) return ERR_GR_OUTSIDE_CLIP;
  const S64 dc = llabs(c1 - c0), dr = -llabs(r1 - r0);
  const S64 sc = c0 < c1 ? 1 : -1, sr = r0 < r1 ? 1 : -1;
  S64 err = dc + dr;
  for (;;) {
    vWrite(pGC, (SINT)c0, (SINT)r0);
    if (c0 == c1 && r0 == r1) break;
    const S64 e2 = 2 * err;
    if (e2 >= dr) {
      err += dr;
      c0 += sc;
    }
    if (e2 <= dc) {
      err += dc;
      r0 += sr;
    }
  }
  return cut ? ERR_GR_OUTSIDE_CLIP : ERR_SUCCESS;
}

ERRORCODE gr_SetPixel(GR_CONTEXT* pGC, SINT x, SINT y) {
  const SINT r = pGC->pixdim.ph - y - 1;
  if (!bInClip(pGC, x, r)) return ERR_GR_OUTSIDE_CLIP;
  vWrite(pGC, x, r);
  return ERR_SUCCESS;
}

ERRORCODE gr_PrintBitmapWithType(GR_CONTEXT* pGC, SINT nSymbol, SINT nType) {
  (void)nSymbol;
  const SINT c = pGC->cp.px, r = pGC->cp.py;
  for (SINT dy = -2; dy <= 2; dy++) {
    for (SINT dx = -2; dx <= 2; dx++) {
      bool on;
      switch (nType) {
        case 0: on = true; break;
        case 1: on = abs(dx) + abs(dy) <= 2; break;
        case 2: on = dx == 0 || dy == 0 || abs(dx) == abs(dy); break;
        default: on = dx == 0 || dy == 0; break;
      }
      if (on) gf_PutPixel(pGC, c + dx, r + dy);
    }
  }
  return ERR_SUCCESS;
}

U16 gr_u16GetPixel(const GR_CONTEXT* pGC, SINT x, SINT y) {
  const SINT r = pGC->pixdim.ph - y - 1;
  if (x < 0 || x >= pGC->pixdim.pw || r < 0 || r >= pGC->pixdim.ph) return 0;
  const U32 w = pGC->vsptr[(size_t)r * (size_t)pGC->scrdim.rowsize + (size_t)(x / 2)];
  return (U16)(w >> (16u * (U32)(x & 1)));
}
