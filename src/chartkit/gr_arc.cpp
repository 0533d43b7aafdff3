// Styled lines and arcs. The undulated and cross lines check each pixel
// against the clip on its own, so like the brush line they walk only the
// steps that can reach the clip area (grown by the wave's or the tick's
// reach); anchors, ticks and the side of each half circle follow from the
// step number, so the pixels there are those of the whole walk.
#include "chartkit/gr_arc.h"

#include <algorithm>
#include <cmath>

#include "chartkit/gr_line.h"

namespace {

std::array<DOUBLE, 200> aTable(bool bSine) {
  std::array<DOUBLE, 200> t{};
  for (int i = 0; i < 200; i++) {
    const double a = i * 1.8 * 3.14159265358979323846 / 180.0;
    t[i] = std::round((bSine ? std::sin(a) : std::cos(a)) * 1e6) / 1e6;
  }
  return t;
}

S64 nAbs(S64 v) { return v < 0 ? -v : v; }
S64 nSign(S64 v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// Halves away from zero.
S64 nRound(double v) { return (S64)(v >= 0 ? std::floor(v + 0.5) : -std::floor(-v + 0.5)); }

// The radius-2 circle, clockwise on the screen (rows grow downwards) from
// the right-hand point.
constexpr SINT s_aRing[12][2] = {{2, 0},  {2, 1},   {1, 2},   {0, 2},  {-1, 2}, {-2, 1},
                                 {-2, 0}, {-2, -1}, {-1, -2}, {0, -2}, {1, -2}, {2, -1}};

int nRingIndex(const SINT* p) {
  for (int i = 0; i < 12; i++)
    if (s_aRing[i][0] == p[0] && s_aRing[i][1] == p[1]) return i;
  return -1;
}

// A table index of an angle: trunc(bias + a k - (1 if a < 0)) mod 200.
SINT nArcIndex(double a, double bias) {
  constexpr double k = 31.830989161357202;
  // Angles of many turns are first brought near zero (the index of a
  // reasonable angle is unchanged; a huge one cannot overflow).
  if (!std::isfinite(a)) a = 0;
  if (std::fabs(a) > 1e6) a = std::fmod(a, 2 * 3.14159265358979323846);
  S64 i = (S64)std::trunc(bias + a * k - (a < 0 ? 1 : 0)) % 200;
  if (i < 0) i += 200;
  return (SINT)i;
}

}  // namespace

const std::array<DOUBLE, 200> gl_cos = aTable(false);
const std::array<DOUBLE, 200> gl_sin = aTable(true);

ERRORCODE gr_DrawArc(GR_CONTEXT* pGC, SINT dx, SINT dy, DOUBLE dStart, DOUBLE dEnd, SINT nRadius) {
  gf_ResetPattern(pGC);
  if (nRadius < 1) return ERR_SUCCESS;
  const S64 cc = (S64)pGC->cp.px + dx, cr = (S64)pGC->cp.py - dy;
  const auto point = [&](SINT i, SINT* px, SINT* pr) {
    *px = gf_nSaturate(cc + nRound(gl_cos[i] * nRadius));
    *pr = gf_nSaturate(cr - nRound(gl_sin[i] * nRadius));
  };
  const SINT s = nArcIndex(dStart, 0.5), e = nArcIndex(dEnd, 1.5);
  SINT px, pr;
  point(s, &px, &pr);
  ERRORCODE result = ERR_SUCCESS;
  for (SINT i = (s + 1) % 200; i != e; i = (i + 1) % 200) {
    SINT qx, qr;
    point(i, &qx, &qr);
    pGC->cp = {px, pr};
    result = gf_DrawAbsLine(pGC, qx, qr);
    if (result < 0x10000000u) return result;
    px = qx;
    pr = qr;
  }
  pGC->cp = {px, pr};
  if (!gf_bInClip(pGC, px, pr)) return ERR_GR_OUTSIDE_CLIP;
  gf_PutPixel(pGC, px, pr);
  return result;
}

void gf_FindArc(S64 x0, S64 r0, S64 x1, S64 r1, SINT* pStart, SINT* pEnd, S64* pCentre) {
  const S64 dx = x1 - x0, dy = r1 - r0;
  if (dx == 0 && dy == 0) {
    pStart[0] = pEnd[0] = 0;
    pStart[1] = pEnd[1] = -2;
    pCentre[0] = x0;
    pCentre[1] = r0 - 2;
    return;
  }
  // Minor and major offsets of a direction at distance 2, by 3 minor / major.
  static constexpr SINT table[4][2] = {{0, 2}, {1, 2}, {1, 2}, {2, 1}};
  const S64 ax = nAbs(dx), ay = nAbs(dy);
  const bool xMajor = ax >= ay;
  const S64 major = xMajor ? ax : ay, minor = xMajor ? ay : ax;
  const int k = (int)std::min<S64>(3, (S64)(((__int128)3 * minor) / major));
  const SINT eMajor = table[k][1], eMinor = table[k][0];
  const SINT ex = (SINT)nSign(dx) * (xMajor ? eMajor : eMinor), ey = (SINT)nSign(dy) * (xMajor ? eMinor : eMajor);
  pStart[0] = -ex;
  pStart[1] = -ey;
  pEnd[0] = ex;
  pEnd[1] = ey;
  pCentre[0] = x0 + ex;
  pCentre[1] = r0 + ey;
}

void gf_DrawArc(GR_CONTEXT* pGC, const SINT* pStart, const SINT* pEnd, const S64* pCentre, SINT nDirection) {
  const int from = nRingIndex(pStart), to = nRingIndex(pEnd);
  if (from < 0 || to < 0) return;
  const int step = nDirection == 0 ? 1 : 11;
  for (int i = from;; i = (i + step) % 12) {
    const S64 c = pCentre[0] + s_aRing[i][0], r = pCentre[1] + s_aRing[i][1];
    if (gf_bInClip(pGC, c, r)) gf_PutPixel(pGC, (SINT)c, (SINT)r);
    if (i == to) break;
  }
}

ERRORCODE gf_DrawUndulatedLine(GR_CONTEXT* pGC, SINT x0, SINT r0, SINT x1, SINT r1) {
  pGC->ptrnattrib.status = FALSE;
  const S64 dx = (S64)x1 - x0, dy = (S64)r1 - r0;
  if (dx == 0 && dy == 0) {
    if (gf_bInClip(pGC, x0, r0)) gf_PutPixel(pGC, x0, r0);
    gr_SetPatternStatus(pGC, TRUE);
    return ERR_SUCCESS;
  }
  bool fromEnd;
  if (nAbs(dx) > nAbs(dy)) fromEnd = dx < 0;
  else if (nAbs(dy) > nAbs(dx)) fromEnd = dy < 0;
  else fromEnd = dx < 0 && dy < 0;
  const GF_WALK w = fromEnd ? GF_WALK(x1, r1, x0, r0) : GF_WALK(x0, r0, x1, r1);
  const bool periodic = w.dMinor <= 20 || w.dMinor == w.dMajor;
  // A half circle reaches 4 pixels from its anchor.
  S64 from, to;
  if (w.bStepsNear(pGC, 4, 0, w.dMajor, &from, &to)) {
    const auto drawAt = [&](S64 ax, S64 ar, SINT dir) {
      SINT s[2], e[2];
      S64 c[2];
      gf_FindArc(ax, ar, x1, r1, s, e, c);
      gf_DrawArc(pGC, s, e, c, dir);
    };
    // The given end, when the walk starts there, gets no half circle and
    // does not count in the alternation.
    if (periodic) {
      S64 k = from - from % 4;
      S64 drawn = k / 4 - (fromEnd && k > 0 ? 1 : 0);
      for (; k <= to; k += 4) {
        S64 ax, ar;
        w.vAt(k, &ax, &ar);
        if (ax == x1 && ar == r1) continue;
        drawAt(ax, ar, (SINT)(drawn++ % 2));
      }
    } else {
      // Anchors by distance depend on the one before: the walk is followed
      // from a bounded distance before the visible steps.
      constexpr S64 LEAD = 1 << 16;
      S64 k = from > LEAD ? from - LEAD : 0;
      S64 ax, ar;
      w.vAt(k, &ax, &ar);
      S64 drawn = k / 4 - (fromEnd && k > 0 ? 1 : 0);
      const auto anchor = [&](S64 kk) {
        if (kk >= from && !(ax == x1 && ar == r1)) drawAt(ax, ar, (SINT)(drawn % 2));
        if (!(ax == x1 && ar == r1)) drawn++;
      };
      anchor(k);
      for (k++; k <= to; k++) {
        S64 x, r;
        w.vAt(k, &x, &r);
        if ((x - ax) * (x - ax) + (r - ar) * (r - ar) > 16) {
          ax = x;
          ar = r;
          anchor(k);
        }
      }
    }
  }
  gr_SetPatternStatus(pGC, TRUE);
  return ERR_SUCCESS;
}

ERRORCODE gf_DrawCrossLine(GR_CONTEXT* pGC, SINT x0, SINT r0, SINT x1, SINT r1, SINT nGaps) {
  pGC->ptrnattrib.status = FALSE;
  const S64 dx = (S64)x1 - x0, dy = (S64)r1 - r0;
  const bool rowMajor = nAbs(dx) < nAbs(dy);
  const S64 m0 = rowMajor ? r0 : x0, n0 = rowMajor ? x0 : r0;
  const S64 M = rowMajor ? nAbs(dy) : nAbs(dx), sm = nSign(rowMajor ? dy : dx);
  const S64 dn = rowMajor ? dx : dy;
  const S64 step = M != 0 ? (S64)(((__int128)dn * 65536) / M) : 0;
  const S64 pos0 = n0 * 65536 + 0x8000;
  const auto minorAt = [&](S64 k) { return (pos0 + k * step) >> 16; };
  const double wSlope = (double)(minorAt(7) - minorAt(0)) / 7.0;
  ERRORCODE result = ERR_SUCCESS;
  const auto put = [&](double c, double r) {
    const S64 ic = (S64)std::trunc(c), ir = (S64)std::trunc(r);
    if (gf_bInClip(pGC, ic, ir)) gf_PutPixel(pGC, (SINT)ic, (SINT)ir);
    else result = ERR_GR_OUTSIDE_CLIP;
  };
  // The steps whose pixel and tick can reach the clip: the major range
  // directly, the minor band (monotone in the step) by halving.
  const S64 grow = 3 + (S64)std::ceil(2 * std::fabs(wSlope));
  const S64 mLo = (rowMajor ? pGC->cliporig.py : pGC->cliporig.px) - grow;
  const S64 mHi = (rowMajor ? pGC->cliplim.py : pGC->cliplim.px) + grow;
  const S64 nLo = (rowMajor ? pGC->cliporig.px : pGC->cliporig.py) - grow;
  const S64 nHi = (rowMajor ? pGC->cliplim.px : pGC->cliplim.py) + grow;
  S64 a = 0, b = M;
  if (sm > 0) a = std::max(a, mLo - m0), b = std::min(b, mHi - m0);
  else if (sm < 0) a = std::max(a, m0 - mHi), b = std::min(b, m0 - mLo);
  else if (m0 < mLo || m0 > mHi) b = -1;
  if (a <= b) {
    const auto firstWhere = [&](auto pred) {
      S64 lo = a, hi = b + 1;
      while (lo < hi) {
        const S64 mid = lo + (hi - lo) / 2;
        if (pred(mid)) hi = mid;
        else lo = mid + 1;
      }
      return lo;
    };
    S64 from, to;
    if (step >= 0) {
      from = firstWhere([&](S64 k) { return minorAt(k) >= nLo; });
      to = firstWhere([&](S64 k) { return minorAt(k) > nHi; }) - 1;
    } else {
      from = firstWhere([&](S64 k) { return minorAt(k) <= nHi; });
      to = firstWhere([&](S64 k) { return minorAt(k) < nLo; }) - 1;
    }
    a = from;
    b = to;
  }
  if (a > 0 || b < M) result = ERR_GR_OUTSIDE_CLIP;  // the steps left out lie outside
  for (S64 k = std::max<S64>(a, 0); k <= b; k++) {
    const double m = (double)(m0 + sm * k), n = (double)minorAt(k);
    const double x = rowMajor ? n : m, r = rowMajor ? m : n;
    const S64 phase = k % 7;
    if (phase == 0) {
      put(x, r);
      if (rowMajor) {
        put(x + 1, r - wSlope);
        put(x - 1, r + wSlope);
        put(x + 2, r - 2 * wSlope);
        put(x - 2, r + 2 * wSlope);
      } else {
        put(x + wSlope, r - 1);
        put(x - wSlope, r + 1);
        put(x + 2 * wSlope, r - 2);
        put(x - 2 * wSlope, r + 2);
      }
    } else if (!(nGaps && (phase == 3 || phase == 4))) {
      put(x, r);
    }
  }
  gr_SetPatternStatus(pGC, TRUE);
  return result;
}
