// 32-bit images with a per-pixel opacity: run-length pictures drawn whole,
// in part and inside a dial's sector, and uncompressed pictures turned by any
// angle with bilinear filtering.
#include <algorithm>
#include <cmath>

#include "graphics/g_image.h"
#include "graphics/g_pixel.h"
#include "graphics/g_pixel_access.h"

using namespace g_raster;

namespace {

struct RGBA {
  U8 r, g, b, a;
};

// Calls vSpan(column, row, pixel, n) for spans of n equal pixels inside one
// row, for the first nRows rows of a run-length picture of width nWidth.
// The last pixel carries over from row to row; a run that passes a row's end
// goes on in the next row.
template <class F>
void vDecodeRle32(const U8* pu8, S32 nWidth, S32 nRows, F&& vSpan) {
  if (pu8 == nullptr || nWidth <= 0 || nRows <= 0) return;
  const long long nTotal = (long long)nWidth * nRows;
  long long pos = 0;
  RGBA last = {0, 0, 0, 0};
  while (pos < nTotal) {
    RGBA e = {pu8[0], pu8[1], pu8[2], pu8[3]};
    pu8 += 4;
    long long n = 1;
    if (e.r == G_IMAGE32_RUN_MARK && e.a == 0)
      n = e.g + 256 * e.b;
    else
      last = e;
    while (n > 0 && pos < nTotal) {
      S32 column = (S32)(pos % nWidth), row = (S32)(pos / nWidth);
      long long k = std::min<long long>(n, nWidth - column);
      vSpan(column, row, last, (S32)k);
      pos += k;
      n -= k;
    }
  }
}

inline COLOR colorOf(const RGBA& p) { return G_COLOR_colorFromRGB888(p.r, p.g, p.b); }

// Current blending: (a x new + (255 - a) x old) >> 8 per channel.
inline COLOR colorBlendCurrent(const RGBA& p, COLOR old) {
  U32 a = p.a, na = 255 - a;
  U32 r = (a * (p.r >> 3) + na * G_COLOR_u32Red(old)) >> 8;
  U32 g = (a * (p.g >> 2) + na * G_COLOR_u32Green(old)) >> 8;
  U32 b = (a * (p.b >> 3) + na * G_COLOR_u32Blue(old)) >> 8;
  return G_COLOR_colorPack(r, g, b);
}

// Older blending: the same sums divided by 255.
inline COLOR colorBlendOld(const RGBA& p, COLOR old) {
  U32 a = p.a, na = 255 - a;
  U32 r = (a * (p.r >> 3) + na * G_COLOR_u32Red(old)) / 255;
  U32 g = (a * (p.g >> 2) + na * G_COLOR_u32Green(old)) / 255;
  U32 b = (a * (p.b >> 3) + na * G_COLOR_u32Blue(old)) / 255;
  return G_COLOR_colorPack(r, g, b);
}

// The pixel over old, or FALSE when it leaves old as it is.
inline bool bOver(const RGBA& p, COLOR old, bool bOldBlend, COLOR* pcolor) {
  if (p.a == 0) return false;
  if (p.a == 255)
    *pcolor = colorOf(p);
  else
    *pcolor = bOldBlend ? colorBlendOld(p, old) : colorBlendCurrent(p, old);
  return true;
}

// Through the clip, blending with the pixel there.
inline void vPutClipped(BITMAP* pDest, PIXEL x, PIXEL y, const RGBA& p, bool bOldBlend) {
  if (p.a == 0 || !bInClip(pDest, x, y)) return;
  COLOR c;
  if (bOver(p, G_PIXEL_colorGetLogicalPixel(pDest, x, y), bOldBlend, &c)) G_PIXEL_vPut(pDest, x, y, c);
}

// Columns [x0, x1] of the span at logical row y that the direct writers may
// touch: the screen and the buffer. FALSE when none.
bool bDirectSpan(const BITMAP* pDest, bool bScreenLimit, long long y, long long* px0, long long* px1) {
  long long row = (long long)pDest->pixels_high_full_screen - 1 - y;
  if (row < 0 || row >= (long long)pDest->__u32PixelHeightOfBuffer) return false;
  long long lo = 0, hi = (long long)pDest->__u32PixelWidthOfBuffer - 1;
  if (bScreenLimit) {
    if (y < 0 || y > G_SCREEN_PIXELS_HIGH - 1) return false;
    hi = std::min<long long>(hi, G_SCREEN_PIXELS_WIDE - 1);
  }
  *px0 = std::max(*px0, lo);
  *px1 = std::min(*px1, hi);
  return *px0 <= *px1;
}

// Writes a span of one pixel straight into the buffer.
void vDirectSpan(BITMAP* pDest, bool bScreenLimit, bool bOldBlend, long long x0, long long y, const RGBA& p,
                 S32 n) {
  if (p.a == 0) return;
  long long x1 = x0 + n - 1;
  if (!bDirectSpan(pDest, bScreenLimit, y, &x0, &x1)) return;
  U16* pPixel = pu16Pixels(pDest) + x0 + (long long)pDest->__u32PixelWidthOfBuffer *
                                             ((long long)pDest->pixels_high_full_screen - 1 - y);
  if (p.a == 255) {
    std::fill(pPixel, pPixel + (x1 - x0 + 1), colorOf(p));
    return;
  }
  for (long long x = x0; x <= x1; x++, pPixel++) *pPixel = bOldBlend ? colorBlendOld(p, *pPixel) : colorBlendCurrent(p, *pPixel);
}

float fLimitFraction(float f) {
  if (!(f > 0.0f)) return 0.0f;
  return f > 1.0f ? 1.0f : f;
}

// Sector state of G_IMAGE32_vPutCondition.
typedef enum { PART0 = 0, PART1 = 1, PART2 = 2, PART3 = 3 } ePART;
typedef enum { EMPTY = 0, START = 1, FULL = 2, END = 3, SAME_LOW = 4, SAME_HIGH = 5 } ePARTSTATUS;

U32 parts[4];
S32 x_end_test, y_end_test, x_start_test, y_start_test;
float s_ke, s_be, s_ks, s_bs;

constexpr double DEG_TO_RAD = 0.017453;

// The quadrant of an angle in degrees: (unsigned integer part) / 90, modulo 4.
U32 u32Quadrant(float fAngle) {
  if (!(fAngle > 0.0f) || !std::isfinite(fAngle)) return 0;
  if (fAngle >= 4294967040.0f) fAngle = std::fmod(fAngle, 360.0f);
  return ((U32)fAngle / 90) % 4;
}

// The line through the centre and a dial point: slope and intercept.
void vLineThrough(S32 x, S32 y, const POINT* pCenter, S32 direction, float* pk, float* pb) {
  if (x == pCenter->x) {
    *pk = (float)direction * 10000.0f;
    *pb = 0.0f;
    return;
  }
  *pk = (float)(y - pCenter->y) / (float)(x - pCenter->x);
  *pb = (float)y - *pk * (float)x;
}

bool bInSector(S32 x, S32 y, const POINT* pCenter, S32 direction) {
  const S32 cx = pCenter->x, cy = pCenter->y;
  if (std::abs((long long)x_end_test - cx) <= 2 && x > cx) return false;
  const bool bLeft = x <= cx, bLower = y <= cy;
  U32 q;
  if (direction > 0)
    q = bLower ? (bLeft ? PART0 : PART1) : (bLeft ? PART3 : PART2);
  else
    q = bLower ? (bLeft ? PART3 : PART2) : (bLeft ? PART0 : PART1);
  switch (parts[q]) {
    case START:
    case FULL:
      return true;
    case END:
    case SAME_LOW:
    case SAME_HIGH: {
      float d = (float)direction * (s_be + (float)x * s_ke - (float)y);
      return (q == PART0 || q == PART3) ? d <= 0.0f : d >= 0.0f;
    }
    default:
      return false;
  }
}

// Fixed-point sine and cosine (16.16) limited to -65536..65536.
S32 s32Fixed(double v) {
  long long f = std::llround(v * 65536.0);
  return (S32)std::clamp<long long>(f, -65536, 65536);
}

long long llFloorDiv(long long n, long long d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }

// Limits the columns [*pA, *pB) to those i where lo <= base + k i < hi,
// widened by one each side.
void vNarrowSpan(long long base, long long k, long long lo, long long hi, long long* pA, long long* pB) {
  long long a, b;
  if (k == 0) {
    if (base >= lo && base < hi) return;
    *pB = *pA;
    return;
  }
  if (k > 0) {
    a = -llFloorDiv(base - lo, k);  // ceil((lo - base) / k)
    b = -llFloorDiv(base - hi, k);
  } else {
    a = llFloorDiv(base - hi, -k) + 1;
    b = llFloorDiv(base - lo, -k) + 1;
  }
  *pA = std::max(*pA, a - 1);
  *pB = std::min(*pB, b + 1);
  if (*pB < *pA) *pB = *pA;
}

// Bilinear turning of an uncompressed picture. bOld: the older scaling
// (by 1 / (255 x 65536)) and puts through the clip; else shifts and direct
// writes.
void vPutRotated(BITMAP* pDest, const U8* pu8, S32 w, S32 h, const POINT* pptAnchor, const POINT* pptCenter,
                 double dAngle, bool bOld) {
  if (pu8 == nullptr || w <= 0 || h <= 0 || !std::isfinite(dAngle)) return;
  const long long C = s32Fixed(std::cos(dAngle)), S = s32Fixed(std::sin(dAngle));
  const long long ax = pptAnchor->x, ay = pptAnchor->y, cx = pptCenter->x, cy = pptCenter->y;

  // Bounding box of the turned corners, widened by 1 low and 2 high, limited
  // to the screen (and, for the direct writer, the buffer).
  double dc = C / 65536.0, ds = S / 65536.0;
  double minX = 1e18, maxX = -1e18, minY = 1e18, maxY = -1e18;
  const double adCornerX[4] = {0.0, (double)w, 0.0, (double)w}, adCornerY[4] = {0.0, 0.0, (double)h, (double)h};
  for (int k = 0; k < 4; k++) {
    double px = adCornerX[k] - cx, py = adCornerY[k] - cy;
    double i = ax + dc * px - ds * py, j = ay + ds * px + dc * py;
    minX = std::min(minX, i), maxX = std::max(maxX, i), minY = std::min(minY, j), maxY = std::max(maxY, j);
  }
  long long i0 = (long long)std::max(std::floor(minX) - 1.0, 0.0);
  long long i1 = (long long)std::min(std::ceil(maxX) + 2.0, (double)G_SCREEN_PIXELS_WIDE);  // exclusive
  long long j0 = (long long)std::max(std::floor(minY) - 1.0, 0.0);
  long long j1 = (long long)std::min(std::ceil(maxY) + 2.0, (double)G_SCREEN_PIXELS_HIGH);  // exclusive

  // Only the inked part of the picture can colour a pixel: a turned text's
  // picture is mostly its empty margin.
  long long inkX0 = w, inkX1 = -1, inkY0 = h, inkY1 = -1;
  for (long long y = 0; y < h; y++) {
    const U8* pRow = pu8 + 4 * y * w;
    for (long long x = 0; x < w; x++) {
      if (pRow[4 * x + 3] == 0) continue;
      inkX0 = std::min(inkX0, x), inkX1 = std::max(inkX1, x);
      inkY0 = std::min(inkY0, y), inkY1 = std::max(inkY1, y);
    }
  }
  if (inkX1 < 0) return;

  const U64 FULL_OLD = 255ull * 65536ull;
  for (long long j = j0; j < j1; j++) {
    // Along a row the source point moves on a straight line: only the
    // columns where it lies within the inked box (and its one-pixel border)
    // are visited, a narrow band for a thin needle turned on a slant. The
    // band is widened by one each side; the test in the loop decides.
    long long a = i0, b = i1;
    vNarrowSpan(cx * 65536 - C * ax + S * (j - ay), C, (inkX0 - 1) * 65536, (inkX1 + 1) * 65536, &a, &b);
    vNarrowSpan(cy * 65536 + S * ax + C * (j - ay), -S, (inkY0 - 1) * 65536, (inkY1 + 1) * 65536, &a, &b);
    for (long long i = a; i < b; i++) {
      long long sx = cx * 65536 + C * (i - ax) + S * (j - ay);
      long long sy = cy * 65536 + S * (ax - i) + C * (j - ay);
      long long x0 = sx >> 16, y0 = sy >> 16;
      if (x0 < -1 || x0 >= w || y0 < -1 || y0 >= h) continue;
      U32 wx0 = 256 - (U32)((sx >> 8) & 0xFF), wy0 = 256 - (U32)((sy >> 8) & 0xFF);
      U32 awx[2] = {wx0, 256 - wx0}, awy[2] = {wy0, 256 - wy0};
      U64 sum = 0, sumR = 0, sumG = 0, sumB = 0;
      for (int dy = 0; dy < 2; dy++) {
        long long y = y0 + dy;
        if (y < 0 || y >= h) continue;
        for (int dx = 0; dx < 2; dx++) {
          long long x = x0 + dx;
          if (x < 0 || x >= w) continue;
          const U8* e = pu8 + 4 * (y * w + x);
          if (e[3] == 0) continue;
          U64 wgt = (U64)awx[dx] * awy[dy] * e[3];
          sum += wgt;
          sumR += wgt * e[0];
          sumG += wgt * e[1];
          sumB += wgt * e[2];
        }
      }
      if (sum <= 65536) continue;
      const PIXEL x = (PIXEL)i, y = (PIXEL)j;
      U16* pPixel = nullptr;
      if (bOld) {
        if (!bInClip(pDest, x, y)) continue;
      } else {
        if (!bInBuffer(pDest, x, y)) continue;
        pPixel = pu16Pixels(pDest) + nIndex(pDest, x, y);
      }
      U64 r, g, b;
      if (sum > 0xFDFFFF) {
        if (bOld) {
          r = sumR / (FULL_OLD * 8), g = sumG / (FULL_OLD * 4), b = sumB / (FULL_OLD * 8);
        } else {
          r = sumR >> 27, g = sumG >> 26, b = sumB >> 27;
        }
      } else {
        COLOR old = bOld ? G_PIXEL_colorGetLogicalPixel(pDest, x, y) : *pPixel;
        if (bOld) {
          U64 rest = FULL_OLD > sum ? FULL_OLD - sum : 0;
          r = (sumR / 8 + G_COLOR_u32Red(old) * rest) / FULL_OLD;
          g = (sumG / 4 + G_COLOR_u32Green(old) * rest) / FULL_OLD;
          b = (sumB / 8 + G_COLOR_u32Blue(old) * rest) / FULL_OLD;
        } else {
          U64 rest = 0x1000000ull - sum;
          r = (sumR / 8 + G_COLOR_u32Red(old) * rest) >> 24;
          g = (sumG / 4 + G_COLOR_u32Green(old) * rest) >> 24;
          b = (sumB / 8 + G_COLOR_u32Blue(old) * rest) >> 24;
        }
      }
      COLOR c = G_COLOR_colorPack((U32)std::min<U64>(r, 31), (U32)std::min<U64>(g, 63), (U32)std::min<U64>(b, 31));
      if (bOld)
        G_PIXEL_vPut(pDest, x, y, c);
      else
        *pPixel = c;
    }
  }
}

}  // namespace

void G_IMAGE32_vPut(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft) {
  if (pImage32 == nullptr) return;
  const long long x = pptLowerLeft->x, y = pptLowerLeft->y;
  vDecodeRle32(static_cast<const U8*>(pImage32->data), pImage32->s32Width, pImage32->s32Height,
               [&](S32 column, S32 row, const RGBA& p, S32 n) {
                 vDirectSpan(pDest, true, false, x + column, y + row, p, n);
               });
}

void G_IMAGE32_vPutOld(BITMAP* pDest, const ICON* pImage32, const POINT* pptLowerLeft) {
  if (pImage32 == nullptr) return;
  const long long x = pptLowerLeft->x, y = pptLowerLeft->y;
  // Each span clipped once, its pixels blended straight in the buffer.
  vDecodeRle32(static_cast<const U8*>(pImage32->pBitmap), pImage32->nWidth, pImage32->nHeight,
               [&](S32 column, S32 row, const RGBA& p, S32 n) {
                 const long long py = y + row;
                 if (p.a == 0 || py < pDest->s32ClipBottom || py > pDest->s32ClipTop) return;
                 const long long x0 = std::max<long long>(x + column, pDest->s32ClipLeft);
                 const long long x1 = std::min<long long>(x + column + n - 1, pDest->s32ClipRight);
                 if (x0 > x1) return;
                 U16* pPixel = pu16Pixels(pDest) + nIndex(pDest, (PIXEL)x0, (PIXEL)py);
                 for (long long k = 0; k <= x1 - x0; k++) bOver(p, pPixel[k], true, &pPixel[k]);
               });
}

void G_IMAGE32_PART_vPutNew(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft, float fwidthPercent,
                            float fHightPercent) {
  if (pImage32 == nullptr || pImage32->s32Width <= 0 || pImage32->s32Height <= 0) return;
  S32 nRows = (S32)std::trunc(fLimitFraction(fHightPercent) * (float)pImage32->s32Height);
  S32 nColumns = (S32)std::trunc(fLimitFraction(fwidthPercent) * (float)pImage32->s32Width);
  if (nRows < 1) return;
  const long long x = pptLowerLeft->x, y = pptLowerLeft->y;
  vDecodeRle32(static_cast<const U8*>(pImage32->data), pImage32->s32Width, nRows,
               [&](S32 column, S32 row, const RGBA& p, S32 n) {
                 if (column >= nColumns) return;
                 vDirectSpan(pDest, false, true, x + column, y + row, p, std::min(n, nColumns - column));
               });
}

void G_IMAGE32_PART_vPut(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft, const POINT* pptCenter,
                         U32 u32RotatedAngle) {
  if (pImage32 == nullptr) return;
  const double dAngle = (double)(u32RotatedAngle % 360) * DEG_TO_RAD;
  const double dc = std::cos(dAngle), ds = std::sin(dAngle);
  const long long x = pptLowerLeft->x, y = pptLowerLeft->y;
  vDecodeRle32(static_cast<const U8*>(pImage32->data), pImage32->s32Width, pImage32->s32Height,
               [&](S32 column, S32 row, const RGBA& p, S32 n) {
                 if (p.a == 0) return;
                 for (S32 k = 0; k < n; k++) {
                   long long px = x + column + k, py = y + row;
                   double cross = dc * (double)(py - pptCenter->y) - ds * (double)(px - pptCenter->x);
                   if (cross >= 0.0) vPutClipped(pDest, pixSat(px), pixSat(py), p, true);
                 }
               });
}

void G_IMAGE32_vPutCondition(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft, U32 u32Radius,
                             float fStartAngle, float fEndAngle, POINT* archor, S32 direction) {
  if (pImage32 == nullptr || archor == nullptr) return;
  // Quadrant statuses.
  const U32 s = u32Quadrant(fStartAngle), e = u32Quadrant(fEndAngle);
  for (U32& u : parts) u = EMPTY;
  if (s != e) {
    parts[s] = START;
    parts[e] = END;
    for (U32 k = (s + 1) % 4; k != e; k = (k + 1) % 4) parts[k] = FULL;
  } else {
    parts[s] = std::fmod(fStartAngle, 360.0f) < std::fmod(fEndAngle, 360.0f) ? SAME_LOW : SAME_HIGH;
  }
  // End and start points on the dial, and the lines through the centre.
  const double r = u32Radius, cx = archor->x, cy = archor->y;
  auto dialPoint = [&](float fAngle, S32* px, S32* py) {
    double rad = (double)fAngle * DEG_TO_RAD;
    double dx = std::trunc(cx - r * std::cos(rad)), dy = std::trunc(cy - direction * r * std::sin(rad));
    *px = std::isfinite(dx) ? (S32)std::clamp(dx, -2e9, 2e9) : (S32)cx;
    *py = std::isfinite(dy) ? (S32)std::clamp(dy, -2e9, 2e9) : (S32)cy;
  };
  dialPoint(fEndAngle, &x_end_test, &y_end_test);
  dialPoint(fStartAngle, &x_start_test, &y_start_test);
  vLineThrough(x_end_test, y_end_test, archor, direction, &s_ke, &s_be);
  vLineThrough(x_start_test, y_start_test, archor, direction, &s_ks, &s_bs);

  const long long x = pptLowerLeft->x, y = pptLowerLeft->y;
  vDecodeRle32(static_cast<const U8*>(pImage32->data), pImage32->s32Width, pImage32->s32Height,
               [&](S32 column, S32 row, const RGBA& p, S32 n) {
                 if (p.a == 0) return;
                 const long long py = y + row;
                 if (py < 0 || py > G_SCREEN_PIXELS_HIGH - 1) return;
                 for (S32 k = 0; k < n; k++) {
                   const long long px = x + column + k;
                   if (px < 0 || px > G_SCREEN_PIXELS_WIDE - 1) continue;
                   if (!bInSector((S32)px, (S32)py, archor, direction)) continue;
                   if (!bInClip(pDest, (PIXEL)px, (PIXEL)py)) continue;
                   U16* pPixel = pu16Pixels(pDest) + nIndex(pDest, (PIXEL)px, (PIXEL)py);
                   COLOR c;
                   if (bOver(p, *pPixel, false, &c)) *pPixel = c;
                 }
               });
}

void G_IMAGE32_vPutRotated(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptAnchor,
                           const POINT* pptRotateCenter, double dRotateAngle) {
  if (pImage32 == nullptr) return;
  vPutRotated(pDest, static_cast<const U8*>(pImage32->data), pImage32->s32Width, pImage32->s32Height, pptAnchor,
              pptRotateCenter, dRotateAngle, false);
}

void G_IMAGE32_vPutRotatedOld(BITMAP* pDest, const ICON* pImage32, const POINT* pptAnchor,
                              const POINT* pptRotateCenter, double dRotateAngle) {
  if (pImage32 == nullptr) return;
  vPutRotated(pDest, static_cast<const U8*>(pImage32->pBitmap), pImage32->nWidth, pImage32->nHeight, pptAnchor,
              pptRotateCenter, dRotateAngle, true);
}
