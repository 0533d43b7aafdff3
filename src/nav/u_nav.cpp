// Heading arithmetic, the scale per kilometre, whole-degree trigonometry and
// the screen projections: integer arithmetic, no state, no lock, no
// allocation, callable from every task for every point drawn.
#include "nav/u_nav.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "nav/nv_geodesic.h"

S16 U_NAV_nHeadingDiff(U16 nHeading1, U16 nHeading2) {
  S32 d = ((S32)nHeading1 - (S32)nHeading2) % 360;
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return (S16)d;
}

U16 U_NAV_nHeadingSum(U16 nHeading, S16 nOffset) {
  S32 s = ((S32)nHeading + nOffset) % 360;
  if (s < 0) s += 360;
  return (U16)s;
}

// ---- Screen projections -----------------------------------------------------------------
//
// Products are taken in 64 bits: a point far off screen at a close zoom must
// land far off screen, not wrap round onto it.

namespace {

inline void vRotate(const GP_ROTCONTEXT* r, S64 x, S64 y, S64* px, S64* py) {
  const S64 cs = r->IntCosAngle, sn = r->IntSinAngle;
  *px = (cs * x - sn * y + 512) >> 10;
  *py = (cs * y + sn * x + 512) >> 10;
}

// A pixel beyond the 32-bit range stays at its end, on the same side: a
// waypoint's free width of "no neighbour" (0x7FFFFFFF metres) at a close
// zoom wrapped to a small negative width (read as "no limit" only because
// the label takes any width below 1 so), and as a float over a 360 picture
// it was beyond the range of an integer altogether.
inline S32 nSaturate(S64 v) { return (S32)std::clamp<S64>(v, INT32_MIN, INT32_MAX); }
inline S32 nSaturate(float f) {
  if (!(f == f)) return 0;
  if (f >= 2147483648.0f) return INT32_MAX;
  if (f <= -2147483648.0f) return INT32_MIN;
  return (S32)f;
}

inline S32 nScale(S64 scale, S64 v) { return nSaturate((scale * v + 0x80000) >> 20); }

}  // namespace

void U_NAV_vRotatePoint(GP_ROTCONTEXT* pRotInfo, POINT* pptBefore, POINT* pptAfter) {
  S64 x = 0, y = 0;
  vRotate(pRotInfo, pptBefore->x, pptBefore->y, &x, &y);
  pptAfter->x = (S32)x;
  pptAfter->y = (S32)y;
}

void U_NAV_vConvertMMToPixel(POINT* pPoint, GP_ROTCONTEXT* pRotContext, POINT* pCenterOffset, S32 nPixelsPerMMM) {
  S64 x = pPoint->x, y = pPoint->y, scale = nPixelsPerMMM;
  if (scale > 0x10000) {
    x *= 16;
    y *= 16;
    scale >>= 4;
  }
  if (pRotContext != nullptr) vRotate(pRotContext, x, y, &x, &y);
  pPoint->x = nSaturate((S64)pCenterOffset->x + nScale(scale, x));
  pPoint->y = nSaturate((S64)pCenterOffset->y + nScale(scale, y));
}

void U_NAV_vConvertMMToPixelNoRotation(POINT* pPoint, POINT* pCenterOffset, S32 nPixelsPerMMM) {
  U_NAV_vConvertMMToPixel(pPoint, nullptr, pCenterOffset, nPixelsPerMMM);
}

void U_NAV_vConvertMMToRadarPixel(POINT* pPoint, GP_ROTCONTEXT* pRotContext, POINT* pCenterOffset,
                                  float fPixelsPerMMM) {
  S64 x = pPoint->x, y = pPoint->y;
  if (pRotContext != nullptr) vRotate(pRotContext, x, y, &x, &y);
  pPoint->x = nSaturate((S64)pCenterOffset->x + nSaturate((float)x * fPixelsPerMMM));
  pPoint->y = nSaturate((S64)pCenterOffset->y + nSaturate((float)y * fPixelsPerMMM));
}

void U_NAV_vConvertMMToRadarPixelNoRotation(POINT* pPoint, POINT* pCenterOffset, float fPixelsPerMMM) {
  U_NAV_vConvertMMToRadarPixel(pPoint, nullptr, pCenterOffset, fPixelsPerMMM);
}

// ---- Geometry ---------------------------------------------------------------------------

S32 U_NAV_s32LineSegmentIntersection(POINT pt1, POINT pt2, POINT pt3, POINT pt4, S32* ps32CrossProduct) {
  // Differences of two S32 need 33 bits and their products 66: 128-bit
  // products, then the 64-bit division the fixed point asks for.
  const __int128 ax = (S64)pt2.x - pt1.x, ay = (S64)pt2.y - pt1.y;
  const __int128 bx = (S64)pt4.x - pt3.x, by = (S64)pt4.y - pt3.y;
  const __int128 cx = (S64)pt1.x - pt3.x, cy = (S64)pt1.y - pt3.y;
  __int128 den = ax * by - ay * bx;
  if (ps32CrossProduct != nullptr) *ps32CrossProduct = (S32)std::clamp<__int128>(den, INT32_MIN, INT32_MAX);
  if (den == 0) return 0x7FFFFFFF;
  __int128 num = bx * cy - by * cx;
  // Keep num x 65536 and den within 64 bits, shifting both alike with rounding.
  constexpr __int128 LIMIT = (__int128)1 << 46;
  while (num >= LIMIT || num <= -LIMIT || den >= ((__int128)1 << 62) || den <= -((__int128)1 << 62)) {
    num = (num + 1) >> 1;
    den = (den + 1) >> 1;
  }
  if (den == 0) return num >= 0 ? 0x7FFFFFFF : (S32)0x80000000;
  const S64 q = (S64)(num * 65536) / (S64)den;
  return (S32)std::clamp<S64>(q, INT32_MIN, INT32_MAX);
}

BOOLEAN U_NAV_bDistanceLessThanOrEqual(POINT ptMM, S32 nThresholdMM) {
  S64 ax = ptMM.x < 0 ? -(S64)ptMM.x : ptMM.x, ay = ptMM.y < 0 ? -(S64)ptMM.y : ptMM.y, t = nThresholdMM;
  if (ax > t || ay > t) return FALSE;
  if (ax + ay <= t) return TRUE;
  if (t > 32767) {
    const int shift = U_NAV_nIntLog2(nThresholdMM) - 14;
    t >>= shift;
    ax >>= shift;
    ay >>= shift;
  }
  return t * t >= ax * ax + ay * ay ? TRUE : FALSE;
}

namespace {

constexpr S64 ONE_2_30 = 0x40000000;

// The 2.30 parameter of a limit crossing: numerator taken with the sign of
// the segment's direction against its length. bStrict is the y axis's
// stricter test at the ends.
S64 nCrossing(S64 num, S64 len, bool bStrict) {
  if (bStrict ? num <= 0 : num < 0) return -1;
  if (bStrict ? num >= len : num > len) return ONE_2_30 + 1;
  return (num * ONE_2_30) / len;
}

}  // namespace

void U_NAV_vClipLineToBox(POINT* ppt0, POINT* ppt1, S32 nLowerLimit, S32 nUpperLimit) {
  const S64 x0 = ppt0->x, y0 = ppt0->y, x1 = ppt1->x, y1 = ppt1->y;
  S64 entry = 0, exit = ONE_2_30;
  if (x0 != x1) {
    const S64 d = x1 - x0, len = d < 0 ? -d : d, sign = d < 0 ? -1 : 1;
    const S64 lower = nCrossing((nLowerLimit - x0) * sign, len, false);
    const S64 upper = nCrossing((nUpperLimit - x0) * sign, len, false);
    entry = std::max(entry, d > 0 ? lower : upper);
    exit = std::min(exit, d > 0 ? upper : lower);
  }
  if (y0 != y1) {
    const S64 d = y0 - y1, len = d < 0 ? -d : d, sign = d < 0 ? -1 : 1;
    const S64 lower = nCrossing((y0 - nLowerLimit) * sign, len, true);
    const S64 upper = nCrossing((y0 - nUpperLimit) * sign, len, true);
    // y0 - y1 negative: the coordinate grows and enters through the lower limit.
    entry = std::max(entry, d < 0 ? lower : upper);
    exit = std::min(exit, d < 0 ? upper : lower);
  }
  if (entry != 0) {
    ppt0->x = (S32)(x0 + (((entry + 1) * (x1 - x0)) >> 30));
    ppt0->y = (S32)(y0 + (((entry + 1) * (y1 - y0)) >> 30));
  }
  if (exit != ONE_2_30) {
    ppt1->x = (S32)(x0 + (((exit - 1) * (x1 - x0)) >> 30));
    ppt1->y = (S32)(y0 + (((exit - 1) * (y1 - y0)) >> 30));
  }
  for (S32* v : {&ppt0->x, &ppt0->y, &ppt1->x, &ppt1->y}) *v = std::clamp(*v, nLowerLimit, nUpperLimit);
}

namespace {

#if defined(__x86_64__)
// Four points of the perspective projection in double precision. Every
// number is a whole number; while each stays below 2^53 in magnitude a
// double holds it exactly, and so is every step: products, sums, the
// scalings by powers of two and their floors, and each quotient truncated
// (a correctly rounded quotient of two such numbers never reaches the next
// whole number, see U_NAV_vHighwayViewPixel). Rounding keeps order, so a
// number past the limit stays past it and the test on the rounded value
// finds it. The view's own terms are checked by the caller. Returns the
// points (bits 0..3) whose numbers reached the limit, left for the integer
// form.
__attribute__((target("avx2"))) unsigned nHighwayFour(const HIGHWAY_VIEW* pView, POINT* pPoints) {
  const __m256i xy = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pPoints));
  const __m256i split = _mm256_permutevar8x32_epi32(xy, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
  const __m256d x0 = _mm256_cvtepi32_pd(_mm256_castsi256_si128(split));
  const __m256d y0 = _mm256_cvtepi32_pd(_mm256_extracti128_si256(split, 1));
  const __m256d cs = _mm256_set1_pd((double)pView->s64Cos), sn = _mm256_set1_pd((double)pView->s64Sin);
  const __m256d eye = _mm256_set1_pd((double)pView->s64Eye), scale = _mm256_set1_pd((double)pView->s64Scale);
  const __m256d hoe = _mm256_set1_pd((double)pView->s64HeightOverEye);
  const __m256d zero = _mm256_setzero_pd(), sign = _mm256_set1_pd(-0.0);
  const __m256d half = _mm256_set1_pd(512.0), tenth = _mm256_set1_pd(1.0 / 1024.0);
  // (v + 512) >> 10 as the floor of (v + 512) / 1024.
  const __m256d x =
      _mm256_floor_pd(_mm256_mul_pd(_mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(cs, x0), _mm256_mul_pd(sn, y0)), half), tenth));
  const __m256d y =
      _mm256_floor_pd(_mm256_mul_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(cs, y0), _mm256_mul_pd(sn, x0)), half), tenth));
  const __m256d behind = _mm256_cmp_pd(y, _mm256_xor_pd(eye, sign), _CMP_LE_OQ);
  const __m256d d = _mm256_add_pd(eye, y);
  const __m256d h = _mm256_floor_pd(_mm256_mul_pd(d, _mm256_set1_pd(0.5)));
  // Half of d added with the numerator's sign (a numerator of 0 takes +h).
  const __m256d numX = _mm256_mul_pd(eye, x);
  const __m256d aX = _mm256_add_pd(numX, _mm256_blendv_pd(h, _mm256_xor_pd(h, sign), _mm256_cmp_pd(numX, zero, _CMP_LT_OQ)));
  const __m256d aY = _mm256_add_pd(hoe, pView->s64HeightOverEye < 0 ? _mm256_xor_pd(h, sign) : h);
  const __m256d qX = _mm256_round_pd(_mm256_div_pd(aX, d), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  const __m256d qY = _mm256_round_pd(_mm256_div_pd(aY, d), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  const __m256d sX = _mm256_mul_pd(scale, qX), sY = _mm256_mul_pd(scale, qY);
  const __m256d round = _mm256_set1_pd(524288.0), unit = _mm256_set1_pd(1.0 / 1048576.0);
  const __m256d rX = _mm256_floor_pd(_mm256_mul_pd(_mm256_add_pd(sX, round), unit));
  const __m256d rY = _mm256_floor_pd(_mm256_mul_pd(_mm256_add_pd(sY, round), unit));
  // The limits: numerators below 2^53, scaled quotients below 2^52, pixels
  // in 32 bits.
  const __m256d lim53 = _mm256_set1_pd(9007199254740992.0), lim52 = _mm256_set1_pd(4503599627370496.0);
  const __m256d lo32 = _mm256_set1_pd(-2147483648.0), hi32 = _mm256_set1_pd(2147483647.0);
  __m256d bad = _mm256_cmp_pd(_mm256_andnot_pd(sign, aX), lim53, _CMP_NLT_UQ);
  bad = _mm256_or_pd(bad, _mm256_cmp_pd(_mm256_andnot_pd(sign, aY), lim53, _CMP_NLT_UQ));
  bad = _mm256_or_pd(bad, _mm256_cmp_pd(_mm256_andnot_pd(sign, sX), lim52, _CMP_NLT_UQ));
  bad = _mm256_or_pd(bad, _mm256_cmp_pd(_mm256_andnot_pd(sign, sY), lim52, _CMP_NLT_UQ));
  bad = _mm256_or_pd(bad, _mm256_cmp_pd(_mm256_min_pd(rX, rY), lo32, _CMP_LT_OQ));
  bad = _mm256_or_pd(bad, _mm256_cmp_pd(_mm256_max_pd(rX, rY), hi32, _CMP_GT_OQ));
  const unsigned nBad = (unsigned)_mm256_movemask_pd(_mm256_andnot_pd(behind, bad));
  // Behind the eye: (0, 0) without the centre.
  const __m128i keep = _mm_xor_si128(
      _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(behind), _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6))),
      _mm_set1_epi32(-1));
  const __m128i X = _mm_and_si128(
      _mm_add_epi32(_mm256_cvttpd_epi32(_mm256_andnot_pd(behind, rX)), _mm_set1_epi32(pView->nCentreX)), keep);
  const __m128i Y = _mm_and_si128(
      _mm_add_epi32(_mm256_cvttpd_epi32(_mm256_andnot_pd(behind, rY)), _mm_set1_epi32(pView->nCentreY)), keep);
  if (nBad == 0) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pPoints), _mm_unpacklo_epi32(X, Y));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pPoints + 2), _mm_unpackhi_epi32(X, Y));
  } else {
    POINT out[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi32(X, Y));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2), _mm_unpackhi_epi32(X, Y));
    for (unsigned i = 0; i < 4; i++)
      if (!(nBad >> i & 1)) pPoints[i] = out[i];
  }
  return nBad;
}

bool bHighwayFour() {
  static const bool s_bAvx2 = __builtin_cpu_supports("avx2");
  return s_bAvx2;
}
#endif

}  // namespace

void U_NAV_vHighwayViewPixels(const HIGHWAY_VIEW* pView, POINT* pPoints, U32 u32Count) {
  if (pView == nullptr || pPoints == nullptr) return;
  U32 i = 0;
#if defined(__x86_64__)
  // The view's terms within the limits the four-point form assumes: the
  // turned coordinates, the eye and the height numerator below 2^53.
  constexpr S64 TURN = S64(1) << 20, EYE = S64(1) << 40, EXACT = S64(1) << 53;
  const HIGHWAY_VIEW& v = *pView;
  if (bHighwayFour() && std::abs(v.s64Cos) <= TURN && std::abs(v.s64Sin) <= TURN && std::abs(v.s64Eye) <= EYE &&
      v.s64HeightOverEye < EXACT && v.s64HeightOverEye > -EXACT && v.s64Scale >= 0 && v.s64Scale <= EXACT) {
    for (; i + 4 <= u32Count; i += 4) {
      unsigned nBad = nHighwayFour(pView, pPoints + i);
      for (unsigned k = 0; nBad != 0; k++, nBad >>= 1)
        if (nBad & 1) U_NAV_vHighwayViewPixel(pView, &pPoints[i + k]);
    }
  }
#endif
  for (; i < u32Count; i++) U_NAV_vHighwayViewPixel(pView, &pPoints[i]);
}

BOOLEAN U_NAV_bClipLineToHighwayView(POINT* ppt0, POINT* ppt1, GP_ROTCONTEXT* pRotContext, S32 nEyeOffsetMM) {
  POINT q0 = *ppt0, q1 = *ppt1;
  if (pRotContext != nullptr) {
    U_NAV_vRotatePoint(pRotContext, ppt0, &q0);
    U_NAV_vRotatePoint(pRotContext, ppt1, &q1);
  }
  const S64 e = nEyeOffsetMM;
  const POINT eye = {0, (S32)-e};
  const POINT nearRight = {(S32)(e / 4), (S32)(-e / 2)}, nearLeft = {(S32)(-e / 4), (S32)(-e / 2)};
  const POINT top = {0, (S32)(4 * e)};
  const POINT farLeft = {(S32)(-2220 * e / 1024), (S32)(3415 * e / 1024)};
  const POINT farRight = {(S32)(2220 * e / 1024), (S32)(3415 * e / 1024)};
  S64 E = 0, D = 65536;
  S32 k = 0;
  S64 t = U_NAV_s32LineSegmentIntersection(q0, q1, eye, nearRight, &k);
  if (t != 0x7FFFFFFF) {
    if (k >= 0) {
      D = std::min<S64>(t, 65536);
      if (D <= 0) return FALSE;
      E = 0;
    } else {
      E = std::max<S64>(t, 0);
      if (E >= 65536) return FALSE;
      D = 65536;
    }
  }
  struct Bound {
    POINT a, b;
    bool bEnterOnNegative;
  } const bounds[] = {{eye, nearLeft, false}, {nearLeft, nearRight, true}, {farLeft, top, false}, {top, farRight, false}};
  for (const Bound& bound : bounds) {
    t = U_NAV_s32LineSegmentIntersection(q0, q1, bound.a, bound.b, &k);
    if (t == 0x7FFFFFFF) continue;
    const bool bEnter = bound.bEnterOnNegative ? k < 0 : k > 0;
    if (bEnter) E = std::max(E, t);
    else D = std::min(D, t);
    if (E >= D) return FALSE;
  }
  const S64 x0 = ppt0->x, y0 = ppt0->y, dx = (S64)ppt1->x - x0, dy = (S64)ppt1->y - y0;
  if (E != 0) {
    ppt0->x = (S32)(x0 + (((E + 1) * dx) >> 16));
    ppt0->y = (S32)(y0 + (((E + 1) * dy) >> 16));
  }
  const S64 Dp = D == 65536 ? 65536 : D - 1;
  ppt1->x = (S32)(x0 + ((Dp * dx) >> 16));
  ppt1->y = (S32)(y0 + ((Dp * dy) >> 16));
  return TRUE;
}
