// Spans and rectangles. A span writes two pixels a word: the colour is
// doubled into both halves, only the two end words are masked, and the whole
// words between are stored, ANDed, ORed or XORed without reading the colour
// again. Every writer gives the same pixels as one gf_PutPixel per pixel.
#include "chartkit/gr_span.h"

#include <algorithm>

namespace {

// One masked word in the context's mode.
inline void vMasked(U32* p, U32 mask, U32 c2, UCHAR mode) {
  switch (mode) {
    case 0: *p = (*p & ~mask) | (c2 & mask); break;
    case 8: *p &= ~mask | c2; break;
    case 16: *p |= c2 & mask; break;
    case 24: *p ^= c2 & mask; break;
    default: break;
  }
}

// The whole words [p, end) in the context's mode.
inline void vWhole(U32* p, U32* end, U32 c2, UCHAR mode) {
  switch (mode) {
    case 0: std::fill(p, end, c2); break;
    case 8:
      for (; p < end; p++) *p &= c2;
      break;
    case 16:
      for (; p < end; p++) *p |= c2;
      break;
    case 24:
      for (; p < end; p++) *p ^= c2;
      break;
    default: break;
  }
}

// Columns [first, end) of one row, first < end.
void vSpan(GR_CONTEXT* pGC, U32* pRow, S64 first, S64 end) {
  const U32 c16 = pGC->colour & 0xFFFFu;
  UCHAR mode = pGC->mode;
  if (mode != 0 && mode != 8 && mode != 16 && mode != 24) return;
  // Short cuts with the same pixels: colour 0 in OR or XOR changes nothing,
  // in replace or AND it clears.
  if (c16 == 0) {
    if (mode == 16 || mode == 24) return;
    mode = 0;
  }
  const U32 c2 = c16 | (c16 << 16);
  const U32 firstMask = (first & 1) ? 0xFFFF0000u : 0xFFFFFFFFu;
  const U32 lastMask = (end & 1) ? 0x0000FFFFu : 0u;
  U32* pFirst = pRow + (first >> 1);
  U32* pLast = pRow + (end >> 1);
  if (pFirst == pLast) {
    vMasked(pFirst, firstMask & lastMask, c2, mode);
    return;
  }
  if (firstMask != 0xFFFFFFFFu) {
    vMasked(pFirst, firstMask, c2, mode);
    pFirst++;
  }
  vWhole(pFirst, pLast, c2, mode);
  if (lastMask != 0) vMasked(pLast, lastMask, c2, mode);
}

}  // namespace

void gf_HorLine(GR_CONTEXT* pGC, SINT nColumn, SINT nRow, SINT nLength) {
  if (nLength == 0) return;
  S64 first = nColumn, end = (S64)nColumn + nLength;
  if (nLength < 0) {
    first = end + 1;
    end = (S64)nColumn + 1;
  }
  vSpan(pGC, pGC->vsptr + (size_t)nRow * (size_t)pGC->scrdim.rowsize, first, end);
}

void gf_VertLine(GR_CONTEXT* pGC, SINT nColumn, SINT nRow, SINT nLength) {
  if (nLength == 0) return;
  S64 first = nRow, end = (S64)nRow + nLength;
  if (nLength < 0) {
    first = end + 1;
    end = (S64)nRow + 1;
  }
  const size_t step = (size_t)pGC->scrdim.rowsize;
  U32* p = pGC->vsptr + (size_t)first * step + (size_t)(nColumn >> 1);
  const U32 shift = 16u * (U32)(nColumn & 1);
  for (S64 r = first; r < end; r++, p += step) gf_SetBit(p, shift, pGC->colour, pGC->mode);
}

void gf_HorLineWithPattern(GR_CONTEXT* pGC, SINT nColumn, SINT nRow, SINT nLength) {
  const GR_PATTERN* pat = gr_pGetPattern(pGC->ptrnattrib.type);
  const UCHAR* bits = pGC->ptrnattrib.ptr;
  if (pat == nullptr || bits == nullptr || pat->u32Size1 == 0 || pat->u32Size2 == 0) return;
  const S64 W = pat->u32Size1, H = pat->u32Size2, rowBytes = (W + 7) / 8;
  const S64 first = nLength >= 0 ? nColumn : (S64)nColumn + nLength + 1;
  const S64 last = nLength >= 0 ? (S64)nColumn + nLength : (S64)nColumn + 1;
  // The pattern's bottom row lies on the surface's bottom row.
  const S64 up = (((S64)pGC->pixdim.ph - 1 - nRow) % H + H) % H;
  const S64 patRow = H - 1 - up;
  // A slot whose sizes promise more bytes than a pattern holds is read only
  // as far as its bytes go.
  if ((patRow + 1) * rowBytes > (S64)pat->u32Size3) return;
  const UCHAR* pRowBits = bits + patRow * rowBytes;
  S64 col = (first % W + W) % W;
  for (S64 x = first; x <= last; x++) {
    if ((pRowBits[col >> 3] >> (col & 7)) & 1) gf_PutPixel(pGC, (SINT)x, nRow);
    if (++col == W) col = 0;
  }
}

ERRORCODE gr_DrawRectangle(GR_CONTEXT* pGC, SINT x, SINT y, SINT nWidth, SINT nHeight) {
  S64 left = x, right = (S64)x + nWidth - 1;
  S64 bottom = (S64)pGC->pixdim.ph - 1 - y, top = bottom - nHeight + 1;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (left > pGC->cliplim.px || right < pGC->cliporig.px || top > pGC->cliplim.py || bottom < pGC->cliporig.py)
    return ERR_GR_OUTSIDE_CLIP;
  left = std::max<S64>(left, pGC->cliporig.px);
  right = std::min<S64>(right, pGC->cliplim.px);
  top = std::max<S64>(top, pGC->cliporig.py);
  bottom = std::min<S64>(bottom, pGC->cliplim.py);
  // An empty clip area (left of its right edge) meets nothing.
  if (left > right || top > bottom) return ERR_GR_OUTSIDE_CLIP;
  gf_DrawRectangle(pGC, (SINT)left, (SINT)top, (SINT)(right - left), (SINT)(bottom - top));
  return ERR_SUCCESS;
}

void gf_DrawRectangle(GR_CONTEXT* pGC, SINT nColumn, SINT nRow, SINT dw, SINT dh) {
  U32* pRow = pGC->vsptr + (size_t)nRow * (size_t)pGC->scrdim.rowsize;
  for (S64 r = 0; r <= dh; r++, pRow += pGC->scrdim.rowsize) vSpan(pGC, pRow, nColumn, (S64)nColumn + dw + 1);
}
