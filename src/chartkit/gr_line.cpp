// Lines. Line ends come from chart vectors and may lie anywhere in 32 bits:
// differences, decision variables and crossings are computed in 64 bits (the
// closed-form walk in 128), and a solid or patterned line is cut to the clip
// area once, before its walk. A brush line clips per pixel, so it walks only
// the steps whose square can reach the clip area; the pixels it draws there
// are those the whole walk would draw.
#include "chartkit/gr_line.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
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

// Below this every product of the walk fits 64 bits: the common case of a
// line on the surface takes no 128-bit division.
constexpr S64 kWalkSmall = (S64)1 << 30;

S64 GF_WALK::nMinorSteps(S64 k) const {
  if (dMajor == 0) return 0;
  if (k >= 0 && k < kWalkSmall && dMajor < kWalkSmall) return (2 * dMinor * k + dMajor) / (2 * dMajor);
  return (S64)(((__int128)2 * dMinor * k + dMajor) / ((__int128)2 * dMajor));
}

void GF_WALK::vAt(S64 k, S64* px, S64* pr) const {
  const S64 j = nMinorSteps(k);
  *px = x0 + sx * (bColumnMajor ? k : j);
  *pr = r0 + sy * (bColumnMajor ? j : k);
}

S64 GF_WALK::nDecision(S64 k) const {
  if (k >= 0 && k < kWalkSmall && dMajor < kWalkSmall)
    return 2 * dMinor * (k + 1) - dMajor - 2 * dMajor * nMinorSteps(k);
  return (S64)((__int128)2 * dMinor * (k + 1) - dMajor - (__int128)2 * dMajor * nMinorSteps(k));
}

bool GF_WALK::bStepsNear(const GR_CONTEXT* pGC, S64 nGrow, S64 kFirst, S64 kLast, S64* pkFrom, S64* pkTo) const {
  const S64 L = (S64)pGC->cliporig.px - nGrow, R = (S64)pGC->cliplim.px + nGrow;
  const S64 T = (S64)pGC->cliporig.py - nGrow, B = (S64)pGC->cliplim.py + nGrow;
  // Both ends inside: every step between is, the walk being monotone on
  // both axes.
  if (kFirst <= kLast) {
    S64 xa, ra, xb, rb;
    vAt(kFirst, &xa, &ra);
    vAt(kLast, &xb, &rb);
    if (xa >= L && xa <= R && ra >= T && ra <= B && xb >= L && xb <= R && rb >= T && rb <= B) {
      *pkFrom = kFirst;
      *pkTo = kLast;
      return true;
    }
  }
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
  const S64 L = pGC->cliporig.px, R = pGC->cliplim.px, T = pGC->cliporig.py, B = pGC->cliplim.py;
  // Only the rows and columns that meet the clip are visited, a row as one
  // span and a column as one run down the surface: the same pixels, in the
  // same order, as one gf_PutPixel each.
  const S64 c0 = std::max(x - h, L), c1 = std::min(x + h, R);
  const S64 q0 = std::max(r - h, T), q1 = std::min(r + h, B);
  if (x == pGC->cp.px && r == pGC->cp.py) {
    if (c0 <= c1)
      for (S64 row = q0; row <= q1; row++) gf_HorLine(pGC, (SINT)c0, (SINT)row, (SINT)(c1 - c0 + 1));
    return;
  }
  if (sx != 0 && q0 <= q1) {
    const S64 c = x + sx * h;
    if (c >= L && c <= R) gf_VertLine(pGC, (SINT)c, (SINT)q0, (SINT)(q1 - q0 + 1));
  }
  if (sy != 0 && c0 <= c1) {
    const S64 row = r + sy * h;
    if (row >= T && row <= B) gf_HorLine(pGC, (SINT)c0, (SINT)row, (SINT)(c1 - c0 + 1));
  }
}

namespace {

// Brush squares of up to this many rows are drawn row by row.
constexpr S64 kBrushRowsRing = 128;

// The brush line's pixels row by row, for a mode in which a pixel written
// twice is a pixel written once (replace, AND, OR) and a walk that starts
// at the pen. The steps from..to each stamp a square of side 2h + 1; the
// square of step from - 1 lies wholly outside the clip (the steps were
// chosen so), so the union of these squares, cut to the clip, holds
// exactly the pixels that the squares' leading edges step by step draw.
//
// The centres' rows run one by one from the first step's to the last's;
// the centres on one row span a run of columns, and those runs move one way
// only. A surface row t rows past the first centre row takes the runs of
// the centre rows within h of it: from the leftmost column of the one
// nearest the start of the walk (when the walk goes right) to the rightmost
// of the one nearest its end, each h wider. Each is written once the last
// centre row it takes is known.
void vBrushLineRows(GR_CONTEXT* pGC, const GF_WALK& w, S64 from, S64 to, S64 h) {
  const S64 L = pGC->cliporig.px, R = pGC->cliplim.px, T = pGC->cliporig.py, B = pGC->cliplim.py;
  S64 x, r;
  w.vAt(from, &x, &r);
  const S64 rowFirst = r;
  const S64 dr = w.sy != 0 ? w.sy : 1;
  S64 lo[kBrushRowsRing], hi[kBrushRowsRing];
  S64 n = 0;  // centre rows known
  const auto emit = [&](S64 t) {
    const S64 row = rowFirst + dr * t;
    if (row < T || row > B) return;
    const S64 a = std::max<S64>(t - h, 0) % kBrushRowsRing, b = std::min<S64>(t + h, n - 1) % kBrushRowsRing;
    const S64 c0 = std::max((w.sx >= 0 ? lo[a] : lo[b]) - h, L), c1 = std::min((w.sx >= 0 ? hi[b] : hi[a]) + h, R);
    if (c0 <= c1) gf_HorLine(pGC, (SINT)c0, (SINT)row, (SINT)(c1 - c0 + 1));
  };
  S64 curLo = x, curHi = x;
  const auto close = [&]() {
    lo[n % kBrushRowsRing] = curLo;
    hi[n % kBrushRowsRing] = curHi;
    n++;
    emit(n - 1 - h);
  };
  S64 e = w.nDecision(from);
  const S64 sMajX = w.bColumnMajor ? w.sx : 0, sMajR = w.bColumnMajor ? 0 : w.sy;
  const S64 sMinX = w.bColumnMajor ? 0 : w.sx, sMinR = w.bColumnMajor ? w.sy : 0;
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
    if (stepR != 0) {
      close();
      curLo = curHi = x;
    } else {
      curLo = std::min(curLo, x);
      curHi = std::max(curHi, x);
    }
  }
  close();
  for (S64 t = n - h; t <= n - 1 + h; t++) emit(t);
}

}  // namespace

ERRORCODE gf_DrawBrushLine(GR_CONTEXT* pGC, SINT x0, SINT r0, SINT x1, SINT r1) {
  if (x0 == x1 && r0 == r1) return ERR_SUCCESS;
  const GF_WALK w(x0, r0, x1, r1);
  S64 from, to;
  const S64 h = (S64)pGC->PixelSize - 1;
  if (w.bStepsNear(pGC, h, 0, w.dMajor - 1, &from, &to)) {
    const UCHAR mode = pGC->mode;
    const bool bAtPen = x0 == pGC->cp.px && r0 == pGC->cp.py;
    if ((mode == 0 || mode == 8 || mode == 16) && bAtPen && h >= 0 && 2 * h + 1 <= kBrushRowsRing) {
      vBrushLineRows(pGC, w, from, to, h);
      pGC->cp = {x1, r1};
      return ERR_SUCCESS;
    }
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

// ---- Connected lines ------------------------------------------------------------------------

namespace {

// The sides of the clip area (column, row) lies beyond: 1 left, 2 right,
// 4 above, 8 below; 0 inside.
unsigned nOutside(const GR_CONTEXT* pGC, S64 c, S64 r) {
  return (unsigned)(c < pGC->cliporig.px) | (unsigned)(c > pGC->cliplim.px) << 1 |
         (unsigned)(r < pGC->cliporig.py) << 2 | (unsigned)(r > pGC->cliplim.py) << 3;
}

// Short lines: at most SHORT_WALK pixels from the start up to (not with)
// the end. For each |dx| and |dy| up to SHORT_WALK, the column and row
// distances of their SHORT_WALK pixels from the start, those past the
// last pixel repeating the last one: the walk's closed form (GF_WALK), so
// a line writes a fixed count of pixels, with no step depending on the one
// before and no guess of its length.
constexpr S64 SHORT_WALK = 8;

struct SHORT_LINE {
  U8 au8Column[SHORT_WALK];
  U8 au8Row[SHORT_WALK];
};

constexpr auto s_aShortLines = [] {
  std::array<std::array<SHORT_LINE, SHORT_WALK + 1>, SHORT_WALK + 1> t{};
  for (S64 dx = 0; dx <= SHORT_WALK; dx++)
    for (S64 dy = 0; dy <= SHORT_WALK; dy++) {
      const bool bColumnMajor = dy <= dx;
      const S64 dMajor = bColumnMajor ? dx : dy, dMinor = bColumnMajor ? dy : dx;
      for (S64 k = 0; k < SHORT_WALK; k++) {
        const S64 kk = std::min(k, std::max<S64>(dMajor - 1, 0));
        const S64 j = dMajor == 0 ? 0 : (2 * dMinor * kk + dMajor) / (2 * dMajor);
        t[dx][dy].au8Column[k] = (U8)(bColumnMajor ? kk : j);
        t[dx][dy].au8Row[k] = (U8)(bColumnMajor ? j : kk);
      }
    }
  return t;
}();

// Pixel writers over pixel indexes (row x row pixels + column). Where a
// pixel written twice in one line is the same as once (replace, AND, OR),
// bShort lets short lines take the table.
struct HALF_STORE {  // replace, little-endian: the pixel's own half-word
  static constexpr bool bShort = true;
  unsigned char* pBase;
  U16 v;
  void vPut(S64 n) const { std::memcpy(pBase + 2 * n, &v, sizeof v); }
};

template <int Mode>
struct WORD_STORE {
  static constexpr bool bShort = Mode != 24;
  U32* pBase;
  U32 c16;
  void vPut(S64 n) const {
    U32* w = pBase + (n >> 1);
    const U32 shift = 16u * (U32)(n & 1), m = 0xFFFFu << shift, v = c16 << shift;
    if constexpr (Mode == 0) *w = (*w & ~m) | v;
    else if constexpr (Mode == 8) *w &= ~m | v;
    else if constexpr (Mode == 16) *w |= v;
    else if constexpr (Mode == 24) *w ^= v;
  }
};

// One line whose ends both lie in the clip: its start and every step before
// its end, the pixels eLine walks.
template <typename Store>
inline void vLineInClip(S64 x0, S64 r0, S64 x1, S64 r1, S64 nRowPixels, const Store& store) {
  const S64 dx = nAbs(x1 - x0), dy = nAbs(r1 - r0), sx = nSign(x1 - x0), sy = nSign(r1 - r0);
  const S64 nStart = r0 * nRowPixels + x0;
  if (Store::bShort && dx <= SHORT_WALK && dy <= SHORT_WALK) {
    const SHORT_LINE& l = s_aShortLines[dx][dy];
    const S64 nRowStep = sy * nRowPixels;
    for (S64 k = 0; k < SHORT_WALK; k++) store.vPut(nStart + sx * l.au8Column[k] + nRowStep * l.au8Row[k]);
    return;
  }
  const bool bColumnMajor = dy <= dx;
  const S64 dMajor = bColumnMajor ? dx : dy, dMinor = bColumnMajor ? dy : dx;
  const S64 nMajorStep = bColumnMajor ? sx : sy * nRowPixels;
  const S64 nMinorStep = bColumnMajor ? sy * nRowPixels : sx;
  S64 nPixel = nStart, e = 2 * dMinor - dMajor;
  store.vPut(nPixel);
  for (S64 k = 1; k < dMajor; k++) {
    const S64 step = ~(e >> 63);
    nPixel += nMajorStep + (nMinorStep & step);
    e += 2 * dMinor - ((2 * dMajor) & step);
    store.vPut(nPixel);
  }
}

// Lines with both ends in the clip are walked here; lines wholly beyond one
// side of it draw nothing; the rest are clipped as single lines are.
template <typename Store>
bool bSolidPolyLine(GR_CONTEXT* pGC, const POINT* pPoints, SINT nCount, const Store& store) {
  const S64 nRowPixels = 2 * (S64)pGC->scrdim.rowsize, nLastRow = (S64)pGC->pixdim.ph - 1;
  const S64 L = pGC->cliporig.px, T = pGC->cliporig.py;
  const U64 W = (U64)((S64)pGC->cliplim.px - L), H = (U64)((S64)pGC->cliplim.py - T);
  const auto row = [nLastRow](SINT y) { return std::clamp<S64>(nLastRow - y, INT32_MIN, INT32_MAX); };
  if ((S64)W < 0 || (S64)H < 0) {
    // An empty clip area: nothing drawn, the pen moved.
    pGC->cp = {pPoints[nCount - 1].x, (SINT)row(pPoints[nCount - 1].y)};
    return false;
  }
  const auto inside = [L, T, W, H](S64 c, S64 r) { return ((U64)(c - L) <= W) & ((U64)(r - T) <= H); };
  S64 x0 = pGC->cp.px, r0 = pGC->cp.py;
  bool bIn0 = inside(x0, r0), bDrew = false;
  for (SINT i = 0; i < nCount; i++) {
    const S64 x1 = pPoints[i].x, r1 = row(pPoints[i].y);
    const bool bIn1 = inside(x1, r1);
    if (bIn0 & bIn1) {
      vLineInClip(x0, r0, x1, r1, nRowPixels, store);
      bDrew = true;
    } else if ((nOutside(pGC, x0, r0) & nOutside(pGC, x1, r1)) == 0) {
      bDrew |= gf_DrawSolidLine(pGC, (SINT)x0, (SINT)r0, (SINT)x1, (SINT)r1, 1) == ERR_SUCCESS;
    }
    x0 = x1;
    r0 = r1;
    bIn0 = bIn1;
  }
  pGC->cp = {(SINT)x0, (SINT)r0};
  return bDrew;
}

}  // namespace

ERRORCODE gr_DrawAbsPolyLine(GR_CONTEXT* pGC, const POINT* pPoints, SINT nCount) {
  if (pGC == nullptr || pPoints == nullptr || nCount <= 0) return ERR_GR_OUTSIDE_CLIP;
  bool bDrew = false;
  if (pGC->ptrnattrib.status || (pGC->DrTool == BRUSH && pGC->PixelSize > 1)) {
    // Patterned and brush lines keep their own walks, one line at a time.
    for (SINT i = 0; i < nCount; i++) bDrew |= gr_DrawAbsLine(pGC, pPoints[i].x, pPoints[i].y) == ERR_SUCCESS;
    return bDrew ? ERR_SUCCESS : ERR_GR_OUTSIDE_CLIP;
  }
  U32* const pSurface = pGC->vsptr;
  const U32 c16 = (U32)(pGC->colour & 0xFFFFu);
  switch (pGC->mode) {
    case 0:
      if constexpr (std::endian::native == std::endian::little)
        bDrew = bSolidPolyLine(pGC, pPoints, nCount, HALF_STORE{reinterpret_cast<unsigned char*>(pSurface), (U16)c16});
      else
        bDrew = bSolidPolyLine(pGC, pPoints, nCount, WORD_STORE<0>{pSurface, c16});
      break;
    case 8: bDrew = bSolidPolyLine(pGC, pPoints, nCount, WORD_STORE<8>{pSurface, c16}); break;
    case 16: bDrew = bSolidPolyLine(pGC, pPoints, nCount, WORD_STORE<16>{pSurface, c16}); break;
    case 24: bDrew = bSolidPolyLine(pGC, pPoints, nCount, WORD_STORE<24>{pSurface, c16}); break;
    default: bDrew = bSolidPolyLine(pGC, pPoints, nCount, WORD_STORE<-1>{pSurface, c16}); break;
  }
  return bDrew ? ERR_SUCCESS : ERR_GR_OUTSIDE_CLIP;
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
