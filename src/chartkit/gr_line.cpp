// Lines. Line ends come from chart vectors and may lie anywhere in 32 bits:
// differences, decision variables and crossings are computed in 64 bits (the
// closed-form walk in 128), and a solid or patterned line is cut to the clip
// area once, before its walk. A brush line clips per pixel, so it walks only
// the steps whose square can reach the clip area; the pixels it draws there
// are those the whole walk would draw.
#include "chartkit/gr_line.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "chartkit/gr_arc.h"
#include "chartkit/gr_span.h"

namespace {

S64 nAbs(S64 v) { return v < 0 ? -v : v; }
S64 nSign(S64 v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

bool bOnSurface(const GR_CONTEXT* pGC, S64 c, S64 r) {
  return c >= 0 && c < pGC->pixdim.pw && r >= 0 && r < pGC->pixdim.ph;
}

// Where the segment crosses row v (within its own row range), truncated.
bool bCrossRow(S64 x0, S64 r0, S64 x1, S64 r1, S64 v, S64* px) {
  if (r0 == r1 || v < std::min(r0, r1) || v > std::max(r0, r1)) return false;
  *px = (S64)std::trunc((double)x0 + (double)(x1 - x0) / (double)(r1 - r0) * (double)(v - r0));
  return true;
}

bool bCrossColumn(S64 x0, S64 r0, S64 x1, S64 r1, S64 v, S64* pr) {
  if (x0 == x1 || v < std::min(x0, x1) || v > std::max(x0, x1)) return false;
  *pr = (S64)std::trunc((double)r0 + (double)(r1 - r0) / (double)(x1 - x0) * (double)(v - x0));
  return true;
}

// The crossings of the segment with the clip border, top, bottom, left and
// right in that order; a crossing counts when it lies on the border and
// differs from the one before (a corner is met by two border lines).
int nBorderCrossings(const GR_CONTEXT* pGC, S64 x0, S64 r0, S64 x1, S64 r1, S64 (*out)[2], int nMax) {
  const S64 L = pGC->cliporig.px, R = pGC->cliplim.px, T = pGC->cliporig.py, B = pGC->cliplim.py;
  int n = 0;
  const auto add = [&](S64 c, S64 r) {
    if (n >= nMax) return;
    if (n > 0 && out[n - 1][0] == c && out[n - 1][1] == r) return;
    out[n][0] = c;
    out[n][1] = r;
    n++;
  };
  S64 v;
  if (bCrossRow(x0, r0, x1, r1, T, &v) && v >= L && v <= R) add(v, T);
  if (bCrossRow(x0, r0, x1, r1, B, &v) && v >= L && v <= R) add(v, B);
  if (bCrossColumn(x0, r0, x1, r1, L, &v) && v >= T && v <= B) add(L, v);
  if (bCrossColumn(x0, r0, x1, r1, R, &v) && v >= T && v <= B) add(R, v);
  return n;
}

// Solid (Pattern false) or patterned line; the pen is already moved.
template <bool Pattern>
ERRORCODE eLine(GR_CONTEXT* pGC, S64 x0, S64 r0, S64 x1, S64 r1, SINT nClip) {
  if (nAbs(x1 - x0) <= 1 && nAbs(r1 - r0) <= 1) {
    if (!gf_bInClip(pGC, x0, r0)) return ERR_GR_OUTSIDE_CLIP;
    if (Pattern && gf_CheckPattern(pGC) == 0) return ERR_GR_OUTSIDE_CLIP;
    gf_PutPixel(pGC, (SINT)x0, (SINT)r0);
    return ERR_SUCCESS;
  }
  SINT drawEnd = 0, skipStart = 0;
  // A caller's promise that the line lies on the surface is not taken for
  // ends that do not.
  if (nClip != 0 || !bOnSurface(pGC, x0, r0) || !bOnSurface(pGC, x1, r1)) {
    if (gf_ClipLine(pGC, &x0, &r0, &x1, &r1, &drawEnd, &skipStart) != ERR_SUCCESS) return ERR_GR_OUTSIDE_CLIP;
  }
  const S64 dx = nAbs(x1 - x0), dy = nAbs(r1 - r0), sx = nSign(x1 - x0), sy = nSign(r1 - r0);
  // The walk takes its pixel store as a parameter: a solid line gets one
  // made for its mode, with the surface and colour in locals that a pixel
  // store cannot be taken to change, so nothing is read again or chosen
  // again for every pixel.
  const auto walk = [&](auto plot) {
    if (dx == 0 && dy == 0) {
      if (!skipStart) plot(x0, r0);
    } else if (!Pattern && dx == 0) {
      gf_VertLine(pGC, (SINT)x0, (SINT)r0, (SINT)(r1 - r0));
    } else if (!Pattern && dy == 0) {
      gf_HorLine(pGC, (SINT)x0, (SINT)r0, (SINT)(x1 - x0));
    } else if (dy <= dx) {
      if (!skipStart) plot(x0, r0);
      // The minor step is taken by mask, not by branch: its pattern along a
      // short line of any slope is too irregular to be foretold, and a
      // wrong guess cost more than the pixel.
      S64 e = 2 * dy - dx, x = x0, r = r0;
      for (;;) {
        x += sx;
        const S64 step = ~(e >> 63);  // all ones where e >= 0
        r += sy & step;
        e += 2 * dy - ((2 * dx) & step);
        if (x == x1) break;
        plot(x, r);
      }
    } else {
      if (!skipStart) plot(x0, r0);
      S64 e = 2 * dx - dy, x = x0, r = r0;
      for (;;) {
        r += sy;
        const S64 step = ~(e >> 63);
        x += sx & step;
        e += 2 * dx - ((2 * dy) & step);
        if (r == r1) break;
        plot(x, r);
      }
    }
  };
  if (Pattern) {
    walk([pGC](S64 c, S64 r) {
      if (gf_CheckPattern(pGC) != 0) gf_PutPixel(pGC, (SINT)c, (SINT)r);
    });
  } else {
    U32* const pSurface = pGC->vsptr;
    const size_t nRowSize = (size_t)pGC->scrdim.rowsize;
    const U32 c16 = (U32)(pGC->colour & 0xFFFFu);
    const auto solid = [&](auto store) {
      walk([pSurface, nRowSize, c16, store](S64 c, S64 r) {
        const U32 shift = 16u * (U32)(c & 1);
        store(pSurface + (size_t)r * nRowSize + (size_t)(c >> 1), 0xFFFFu << shift, c16 << shift);
      });
    };
    switch (pGC->mode) {
      case 0:
        if constexpr (std::endian::native == std::endian::little) {
          // A replaced pixel is the word's half at its own address (the
          // low half first): stored alone, without reading the word.
          unsigned char* const pBytes = reinterpret_cast<unsigned char*>(pSurface);
          const U16 v = (U16)c16;
          const auto store = [pBytes, v](S64 nPixel) { std::memcpy(pBytes + 2 * nPixel, &v, sizeof v); };
          if (dx != 0 && dy != 0) {
            // The same walk with the pixel's index stepped along the major
            // and (by mask) the minor axis: one loop for either slope.
            const S64 nRowPixels = 2 * (S64)nRowSize;
            const bool bColumnMajor = dy <= dx;
            const S64 dMajor = bColumnMajor ? dx : dy, dMinor = bColumnMajor ? dy : dx;
            const S64 nMajorStep = bColumnMajor ? sx : sy * nRowPixels;
            const S64 nMinorStep = bColumnMajor ? sy * nRowPixels : sx;
            S64 nPixel = r0 * nRowPixels + x0, e = 2 * dMinor - dMajor;
            if (!skipStart) store(nPixel);
            for (S64 k = 1; k < dMajor; k++) {
              const S64 step = ~(e >> 63);
              nPixel += nMajorStep + (nMinorStep & step);
              e += 2 * dMinor - ((2 * dMajor) & step);
              store(nPixel);
            }
          } else {
            walk([store, nRowPixels = 2 * (S64)nRowSize](S64 c, S64 r) { store(r * nRowPixels + c); });
          }
        } else {
          solid([](U32* w, U32 m, U32 v) { *w = (*w & ~m) | v; });
        }
        break;
      case 8: solid([](U32* w, U32 m, U32 v) { *w &= ~m | v; }); break;
      case 16: solid([](U32* w, U32, U32 v) { *w |= v; }); break;
      case 24: solid([](U32* w, U32, U32 v) { *w ^= v; }); break;
      default: solid([](U32*, U32, U32) {}); break;
    }
  }
  if (drawEnd) gf_PutPixel(pGC, (SINT)x1, (SINT)r1);
  return ERR_SUCCESS;
}

}  // namespace

// ---- The closed-form walk ----------------------------------------------------------------

GF_WALK::GF_WALK(S64 ax0, S64 ar0, S64 ax1, S64 ar1)
    : x0(ax0), r0(ar0), sx(nSign(ax1 - ax0)), sy(nSign(ar1 - ar0)) {
  const S64 dx = nAbs(ax1 - ax0), dy = nAbs(ar1 - ar0);
  bColumnMajor = dy <= dx;
  dMajor = bColumnMajor ? dx : dy;
  dMinor = bColumnMajor ? dy : dx;
}

S64 GF_WALK::nMinorSteps(S64 k) const {
  if (dMajor == 0) return 0;
  return (S64)(((__int128)2 * dMinor * k + dMajor) / ((__int128)2 * dMajor));
}

void GF_WALK::vAt(S64 k, S64* px, S64* pr) const {
  const S64 j = nMinorSteps(k);
  *px = x0 + sx * (bColumnMajor ? k : j);
  *pr = r0 + sy * (bColumnMajor ? j : k);
}

S64 GF_WALK::nDecision(S64 k) const {
  return (S64)((__int128)2 * dMinor * (k + 1) - dMajor - (__int128)2 * dMajor * nMinorSteps(k));
}

bool GF_WALK::bStepsNear(const GR_CONTEXT* pGC, S64 nGrow, S64 kFirst, S64 kLast, S64* pkFrom, S64* pkTo) const {
  const S64 L = (S64)pGC->cliporig.px - nGrow, R = (S64)pGC->cliplim.px + nGrow;
  const S64 T = (S64)pGC->cliporig.py - nGrow, B = (S64)pGC->cliplim.py + nGrow;
  const S64 m0 = bColumnMajor ? x0 : r0, n0 = bColumnMajor ? r0 : x0;
  const S64 sm = bColumnMajor ? sx : sy, sn = bColumnMajor ? sy : sx;
  const S64 mLo = bColumnMajor ? L : T, mHi = bColumnMajor ? R : B;
  const S64 nLo = bColumnMajor ? T : L, nHi = bColumnMajor ? B : R;
  S64 a = kFirst, b = kLast;
  // The major axis moves one a step.
  if (sm > 0) {
    a = std::max(a, mLo - m0);
    b = std::min(b, mHi - m0);
  } else if (sm < 0) {
    a = std::max(a, m0 - mHi);
    b = std::min(b, m0 - mLo);
  } else if (m0 < mLo || m0 > mHi) {
    return false;
  }
  if (a > b) return false;
  // The minor axis is monotone in the step: its band is found by halving.
  const auto minor = [&](S64 k) { return n0 + sn * nMinorSteps(k); };
  const auto firstWhere = [&](auto pred) {  // pred false..true over [a, b]
    S64 lo = a, hi = b + 1;
    while (lo < hi) {
      const S64 mid = lo + (hi - lo) / 2;
      if (pred(mid)) hi = mid;
      else lo = mid + 1;
    }
    return lo;
  };
  S64 from, to;
  if (sn >= 0) {
    from = firstWhere([&](S64 k) { return minor(k) >= nLo; });
    to = firstWhere([&](S64 k) { return minor(k) > nHi; }) - 1;
  } else {
    from = firstWhere([&](S64 k) { return minor(k) <= nHi; });
    to = firstWhere([&](S64 k) { return minor(k) < nLo; }) - 1;
  }
  if (from > to) return false;
  *pkFrom = from;
  *pkTo = to;
  return true;
}

// ---- Pattern walk ------------------------------------------------------------------------

void gf_ResetPattern(GR_CONTEXT* pGC);  // in gr_context.cpp

SINT gf_CheckPattern(GR_CONTEXT* pGC) {
  PATTERNATTRIB& p = pGC->ptrnattrib;
  if (!p.status) return 1;
  const GR_PATTERN* slot = gr_pGetPattern(p.type);
  const UINT32 nBytes = slot != nullptr ? slot->u32Size3 : 0;
  // Without pattern bytes the line is drawn solid.
  if (p.ptr == nullptr || nBytes == 0) return 1;
  const UCHAR zx = p.zx == 0 ? 1 : p.zx;
  p.zxcounter = (UCHAR)((p.zxcounter + 1) % zx);
  if (p.zxcounter == 0) {
    p.curbit = (UCHAR)((p.curbit + 1) % 8);
    if (p.curbit == 0) {
      p.curbyte++;
      if (p.curbyte >= nBytes) p.curbyte = 0;
    }
  }
  if (p.curbyte >= nBytes) p.curbyte = 0;
  return (p.ptr[p.curbyte] >> p.curbit) & 1;
}

// ---- Clipping ----------------------------------------------------------------------------

ERRORCODE gf_ClipLine(const GR_CONTEXT* pGC, S64* x0, S64* r0, S64* x1, S64* r1, SINT* pDrawEnd, SINT* pSkipStart) {
  *pDrawEnd = 0;
  *pSkipStart = 0;
  const S64 L = pGC->cliporig.px, R = pGC->cliplim.px, T = pGC->cliporig.py, B = pGC->cliplim.py;
  if (L > R || T > B) return ERR_GR_OUTSIDE_CLIP;
  const bool in0 = gf_bInClip(pGC, *x0, *r0), in1 = gf_bInClip(pGC, *x1, *r1);
  if (in0 && in1) return ERR_SUCCESS;
  S64 cross[4][2];
  if (!in0 && !in1) {
    *pDrawEnd = 1;
    if ((*x0 < L && *x1 < L) || (*x0 > R && *x1 > R) || (*r0 < T && *r1 < T) || (*r0 > B && *r1 > B))
      return ERR_GR_OUTSIDE_CLIP;
    if (*x0 == *x1) {
      *r0 = T;
      *r1 = B;
      return ERR_SUCCESS;
    }
    if (*r0 == *r1) {
      *x0 = L;
      *x1 = R;
      return ERR_SUCCESS;
    }
    if (nBorderCrossings(pGC, *x0, *r0, *x1, *r1, cross, 2) < 2) return ERR_GR_OUTSIDE_CLIP;
    *x0 = cross[0][0];
    *r0 = cross[0][1];
    *x1 = cross[1][0];
    *r1 = cross[1][1];
    return ERR_SUCCESS;
  }
  if (in0) {
    *pDrawEnd = 1;
    // Only the border lines the end lies beyond are crossed on the way out.
    if (nBorderCrossings(pGC, *x0, *r0, *x1, *r1, cross, 1) == 1) {
      *x1 = cross[0][0];
      *r1 = cross[0][1];
    } else {
      *x1 = std::clamp(*x1, L, R);
      *r1 = std::clamp(*r1, T, B);
    }
    return ERR_SUCCESS;
  }
  // Start outside, end inside: drawn from the end toward the border, the
  // old end itself left out.
  const S64 ex = *x1, er = *r1;
  if (*x0 == ex || *r0 == er) {
    const S64 stepX = nSign(*x0 - ex), stepR = nSign(*r0 - er);
    const S64 bx = stepX > 0 ? R : stepX < 0 ? L : ex, br = stepR > 0 ? B : stepR < 0 ? T : er;
    if (ex == bx && er == br) return ERR_GR_OUTSIDE_CLIP;
    *x0 = ex + stepX;
    *r0 = er + stepR;
    *x1 = bx;
    *r1 = br;
    *pDrawEnd = 1;
    return ERR_SUCCESS;
  }
  S64 bx, br;
  if (nBorderCrossings(pGC, *x0, *r0, ex, er, cross, 1) == 1) {
    bx = cross[0][0];
    br = cross[0][1];
  } else {
    bx = std::clamp(*x0, L, R);
    br = std::clamp(*r0, T, B);
  }
  *x0 = ex;
  *r0 = er;
  *x1 = bx;
  *r1 = br;
  *pDrawEnd = 1;
  *pSkipStart = 1;
  return ERR_SUCCESS;
}

// ---- Pen lines -----------------------------------------------------------------------------

ERRORCODE gf_DrawSolidLine(GR_CONTEXT* pGC, SINT x0, SINT r0, SINT x1, SINT r1, SINT nClip) {
  pGC->cp = {x1, r1};
  return eLine<false>(pGC, x0, r0, x1, r1, nClip);
}

ERRORCODE gf_DrawPttrnLine(GR_CONTEXT* pGC, SINT x0, SINT r0, SINT x1, SINT r1, SINT nClip) {
  if (pGC->ptrnattrib.type == 0 && pGC->ptrnattrib.index == 255) return gf_DrawUndulatedLine(pGC, x0, r0, x1, r1);
  if (pGC->ptrnattrib.type == 0 && pGC->ptrnattrib.index == 254) return gf_DrawCrossLine(pGC, x0, r0, x1, r1, 1);
  pGC->cp = {x1, r1};
  return eLine<true>(pGC, x0, r0, x1, r1, nClip);
}

void gf_PutBrushPixel(GR_CONTEXT* pGC, S64 x, S64 r, SINT sx, SINT sy) {
  const S64 h = pGC->PixelSize - 1;
  const auto put = [&](S64 c, S64 row) {
    if (gf_bInClip(pGC, c, row)) gf_PutPixel(pGC, (SINT)c, (SINT)row);
  };
  if (x == pGC->cp.px && r == pGC->cp.py) {
    // Only the rows and columns that meet the clip are visited.
    const S64 c0 = std::max<S64>(x - h, pGC->cliporig.px), c1 = std::min<S64>(x + h, pGC->cliplim.px);
    const S64 q0 = std::max<S64>(r - h, pGC->cliporig.py), q1 = std::min<S64>(r + h, pGC->cliplim.py);
    for (S64 row = q0; row <= q1; row++)
      for (S64 c = c0; c <= c1; c++) gf_PutPixel(pGC, (SINT)c, (SINT)row);
    return;
  }
  if (sx != 0)
    for (S64 row = r - h; row <= r + h; row++) put(x + sx * h, row);
  if (sy != 0)
    for (S64 c = x - h; c <= x + h; c++) put(c, r + sy * h);
}

ERRORCODE gf_DrawBrushLine(GR_CONTEXT* pGC, SINT x0, SINT r0, SINT x1, SINT r1) {
  if (x0 == x1 && r0 == r1) return ERR_SUCCESS;
  const GF_WALK w(x0, r0, x1, r1);
  S64 from, to;
  if (w.bStepsNear(pGC, (S64)pGC->PixelSize - 1, 0, w.dMajor - 1, &from, &to)) {
    S64 x, r;
    w.vAt(from, &x, &r);
    S64 e = w.nDecision(from);
    const S64 sMajX = w.bColumnMajor ? w.sx : 0, sMajR = w.bColumnMajor ? 0 : w.sy;
    const S64 sMinX = w.bColumnMajor ? 0 : w.sx, sMinR = w.bColumnMajor ? w.sy : 0;
    if (from == 0) {
      gf_PutBrushPixel(pGC, x, r, 0, 0);
    } else {
      const bool diag = w.nMinorSteps(from) != w.nMinorSteps(from - 1);
      gf_PutBrushPixel(pGC, x, r, (SINT)(sMajX + (diag ? sMinX : 0)), (SINT)(sMajR + (diag ? sMinR : 0)));
    }
    for (S64 k = from + 1; k <= to; k++) {
      S64 stepX = sMajX, stepR = sMajR;
      if (e >= 0) {
        stepX += sMinX;
        stepR += sMinR;
        e += 2 * (w.dMinor - w.dMajor);
      } else {
        e += 2 * w.dMinor;
      }
      x += stepX;
      r += stepR;
      gf_PutBrushPixel(pGC, x, r, (SINT)stepX, (SINT)stepR);
    }
  }
  pGC->cp = {x1, r1};
  return ERR_SUCCESS;
}

ERRORCODE gf_DrawAbsLine(GR_CONTEXT* pGC, SINT nColumn, SINT nRow) {
  const SINT x0 = pGC->cp.px, r0 = pGC->cp.py;
  if (pGC->DrTool == BRUSH && pGC->PixelSize > 1 && !pGC->ptrnattrib.status)
    return gf_DrawBrushLine(pGC, x0, r0, nColumn, nRow);
  if (pGC->ptrnattrib.status) return gf_DrawPttrnLine(pGC, x0, r0, nColumn, nRow, 1);
  return gf_DrawSolidLine(pGC, x0, r0, nColumn, nRow, 1);
}

ERRORCODE gf_DrawRelLine(GR_CONTEXT* pGC, SINT dColumn, SINT dRow) {
  return gf_DrawAbsLine(pGC, gf_nSaturate((S64)pGC->cp.px + dColumn), gf_nSaturate((S64)pGC->cp.py + dRow));
}

ERRORCODE gr_DrawAbsLine(GR_CONTEXT* pGC, SINT x, SINT y) { return gf_DrawAbsLine(pGC, x, gf_nRowOf(pGC, y)); }

ERRORCODE gr_DrawRelLine(GR_CONTEXT* pGC, SINT dx, SINT dy) {
  return gf_DrawAbsLine(pGC, gf_nSaturate((S64)pGC->cp.px + dx), gf_nSaturate((S64)pGC->cp.py - dy));
}

ERRORCODE gr_ClipAndDrawAbsLine(GR_CONTEXT* pGC, SINT x, SINT y, SINT nClip) {
  const SINT x0 = pGC->cp.px, r0 = pGC->cp.py, r1 = gf_nRowOf(pGC, y);
  if (pGC->ptrnattrib.status) return gf_DrawPttrnLine(pGC, x0, r0, x, r1, nClip);
  if (pGC->DrTool == BRUSH && pGC->PixelSize > 1) return gf_DrawBrushLine(pGC, x0, r0, x, r1);
  return gf_DrawSolidLine(pGC, x0, r0, x, r1, nClip);
}

// ---- The stand-alone line ------------------------------------------------------------------

namespace {

// Outcodes: 1 below, 2 above, 4 right, 8 left of the clip.
int nRowCode(const GR_CONTEXT* pGC, S64 r) { return r > pGC->cliplim.py ? 1 : r < pGC->cliporig.py ? 2 : 0; }
int nColumnCode(const GR_CONTEXT* pGC, S64 c) { return c > pGC->cliplim.px ? 4 : c < pGC->cliporig.px ? 8 : 0; }

bool bSmartClip(const GR_CONTEXT* pGC, S64* x0, S64* r0, S64* x1, S64* r1) {
  int c0 = nRowCode(pGC, *r0) | nColumnCode(pGC, *x0), c1 = nRowCode(pGC, *r1) | nColumnCode(pGC, *x1);
  for (int guard = 0; guard < 8 && (c0 | c1) != 0; guard++) {
    if (c0 & c1) return false;
    const bool first = c0 != 0;
    S64 &x = first ? *x0 : *x1, &r = first ? *r0 : *r1;
    const S64 ox = first ? *x1 : *x0, orow = first ? *r1 : *r0;
    int& c = first ? c0 : c1;
    const double fx = (double)x, fr = (double)r, dx = (double)(ox - x), dr = (double)(orow - r);
    // A segment along the edge's own direction never crosses it (both ends
    // then lie beyond it): nothing of it is on the surface.
    if ((c & 3) ? dr == 0 : dx == 0) return false;
    if (c & 3) {
      const S64 v = (c & 1) ? pGC->cliplim.py : pGC->cliporig.py;
      x = (S64)std::trunc(fx + dx / dr * ((double)v - fr));
      r = v;
      c = nColumnCode(pGC, x);
    } else {
      const S64 v = (c & 4) ? pGC->cliplim.px : pGC->cliporig.px;
      r = (S64)std::trunc(fr + dr / dx * ((double)v - fx));
      x = v;
      c = nRowCode(pGC, r);
    }
  }
  return (c0 | c1) == 0 && gf_bInClip(pGC, *x0, *r0) && gf_bInClip(pGC, *x1, *r1);
}

}  // namespace

ERRORCODE gr_SmartDrawLine(GR_CONTEXT* pGC, SINT nClip, SINT ax0, SINT ay0, SINT ax1, SINT ay1) {
  S64 x0 = ax0, x1 = ax1, r0 = (S64)pGC->pixdim.ph - 1 - ay0, r1 = (S64)pGC->pixdim.ph - 1 - ay1;
  // Unclipped lines are the caller's promise to stay on the surface; ends
  // that break it are clipped all the same.
  if ((nClip == 1 || !bOnSurface(pGC, x0, r0) || !bOnSurface(pGC, x1, r1)) &&
      !bSmartClip(pGC, &x0, &r0, &x1, &r1))
    return ERR_GR_OUTSIDE_CLIP;
  if (x0 == x1) {
    gf_VertLine(pGC, (SINT)x0, (SINT)r0, (SINT)(r1 - r0));
    return ERR_SUCCESS;
  }
  if (r0 == r1) {
    gf_HorLine(pGC, (SINT)x0, (SINT)r0, (SINT)(x1 - x0));
    return ERR_SUCCESS;
  }
  const S64 dx = nAbs(x1 - x0), dy = nAbs(r1 - r0);
  const size_t row = (size_t)pGC->scrdim.rowsize;
  const GL_COLOUR colour = pGC->colour;
  const UCHAR mode = pGC->mode;
  if (dx > dy) {
    if (x1 < x0) std::swap(x0, x1), std::swap(r0, r1);
    const ptrdiff_t rowStep = r1 > r0 ? (ptrdiff_t)row : -(ptrdiff_t)row;
    U32* p = pGC->vsptr + (size_t)r0 * row + (size_t)(x0 >> 1);
    U32 shift = 16u * (U32)(x0 & 1);
    S64 e = 2 * dy - dx;
    for (S64 i = 0; i < dx; i++) {
      gf_SetBit(p, shift, colour, mode);
      if (shift == 16) {
        shift = 0;
        p++;
      } else {
        shift = 16;
      }
      if (e >= 0) {
        p += rowStep;
        e += 2 * (dy - dx);
      } else {
        e += 2 * dy;
      }
    }
  } else {
    if (r1 < r0) std::swap(x0, x1), std::swap(r0, r1);
    const bool right = x1 > x0;
    U32* p = pGC->vsptr + (size_t)r0 * row + (size_t)(x0 >> 1);
    U32 shift = 16u * (U32)(x0 & 1);
    S64 e = 2 * dx - dy;
    for (S64 i = 0; i < dy; i++) {
      gf_SetBit(p, shift, colour, mode);
      p += row;
      if (e >= 0) {
        if (right) {
          if (shift == 16) shift = 0, p++;
          else shift = 16;
        } else {
          if (shift == 0) shift = 16, p--;
          else shift = 0;
        }
        e += 2 * (dx - dy);
      } else {
        e += 2 * dx;
      }
    }
  }
  return ERR_SUCCESS;
}
