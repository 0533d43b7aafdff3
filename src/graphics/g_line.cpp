// One-pixel lines: axis-parallel runs written straight into the buffer, and
// the symmetric double-step line (Wyvill, Graphics Gems, 1990) for the rest.
#include "graphics/g_line.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "graphics/g_pixel.h"
#include "graphics/g_pixel_access.h"

using namespace g_raster;

namespace {

struct CLIP {
  PIXEL left, top, right, bottom;
};

CLIP clipOf(const BITMAP* p) { return {p->s32ClipLeft, p->s32ClipTop, p->s32ClipRight, p->s32ClipBottom}; }

CLIP fullScreenClipOf(const BITMAP* p) {
  return {p->s32ClipLeft_full_screen, p->s32ClipTop_full_screen, p->s32ClipRight_full_screen,
          p->s32ClipBottom_full_screen};
}

PIXEL pixLimit(PIXEL v, PIXEL lo, PIXEL hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Limits both ends of a run at fixed c (lying within cLo..cHi) to lo..hi.
// FALSE when c is outside or both ends lie beyond the same bound.
bool bClipRun(PIXEL c, PIXEL cLo, PIXEL cHi, PIXEL* pA, PIXEL* pB, PIXEL lo, PIXEL hi) {
  if (c < cLo || c > cHi) return false;
  if ((*pA > hi && *pB > hi) || (*pA < lo && *pB < lo)) return false;
  *pA = pixLimit(*pA, lo, hi);
  *pB = pixLimit(*pB, lo, hi);
  return true;
}

// Logical row y from x0 to x1 (x0 <= x1, already clipped) as one run.
void vRow(BITMAP* p, PIXEL y, PIXEL x0, PIXEL x1, COLOR color, int nAlpha) {
  vRunPixels(pu16Pixels(p) + nIndex(p, x0, y), (std::ptrdiff_t)x1 - x0 + 1, color, nAlpha);
}

// Logical column x from y0 to y1 (y0 <= y1, already clipped), one row apart.
void vColumn(BITMAP* p, PIXEL x, PIXEL y0, PIXEL y1, COLOR color, int nAlpha) {
  const std::ptrdiff_t stride = p->__u32PixelWidthOfBuffer;
  U16* pPixel = pu16Pixels(p) + nIndex(p, x, y1);  // top end: lowest address
  const std::ptrdiff_t n = (std::ptrdiff_t)y1 - y0 + 1;
  if (nAlpha <= 0) {
    for (std::ptrdiff_t k = 0; k < n; k++) pPixel[k * stride] = color;
  } else {
    for (std::ptrdiff_t k = 0; k < n; k++) pPixel[k * stride] = colorBlend256(color, pPixel[k * stride], (U32)nAlpha);
  }
}

// Axis-parallel lines; FALSE when the line is neither. nAlpha < 0: opaque.
bool bAxisLine(BITMAP* p, COLOR color, const POINT* pStart, const POINT* pEnd, int nAlpha) {
  CLIP c = clipOf(p);
  if (pStart->x == pEnd->x) {
    PIXEL ya = pStart->y, yb = pEnd->y;
    if (!bClipRun(pStart->x, c.left, c.right, &ya, &yb, c.bottom, c.top)) return true;
    if (ya > yb) std::swap(ya, yb);
    vColumn(p, pStart->x, ya, yb, color, nAlpha);
    return true;
  }
  if (pStart->y == pEnd->y) {
    PIXEL xa = pStart->x, xb = pEnd->x;
    if (!bClipRun(pStart->y, c.bottom, c.top, &xa, &xb, c.left, c.right)) return true;
    if (xa > xb) std::swap(xa, xb);
    vRow(p, pStart->y, xa, xb, color, nAlpha);
    return true;
  }
  return false;
}

inline void vPlot(BITMAP* p, int a, int b, bool bReverse, COLOR color) {
  if (bReverse)
    G_PIXEL_vPut(p, b, a, color);
  else
    G_PIXEL_vPut(p, a, b, color);
}

// Lines longer than this along their major axis are walked only over the
// part that can be seen, with each pixel at the nearest minor coordinate:
// walking billions of steps outside the bitmap would stall the drawing task.
constexpr long long LONG_LINE = 1 << 16;

void vLongLine(BITMAP* p, COLOR color, long long a1, long long b1, long long a2, long long b2, bool bReverse) {
  if (a1 > a2) {
    std::swap(a1, a2);
    std::swap(b1, b2);
  }
  long long lo = bReverse ? p->s32ClipBottom : p->s32ClipLeft;
  long long hi = bReverse ? p->s32ClipTop : p->s32ClipRight;
  lo = std::max(lo, a1);
  hi = std::min(hi, a2);
  const long long da = a2 - a1, db = b2 - b1;
  for (long long a = lo; a <= hi; a++) {
    // b1 + round((a - a1) * db / da), rounding halves away from the start
    __int128 num = (__int128)(a - a1) * db;  // up to 2^64: coordinates span at most 2^32
    long long b = b1 + (long long)((2 * num + (num >= 0 ? da : -da)) / (2 * (__int128)da));
    if (b < INT32_MIN || b > INT32_MAX) continue;
    vPlot(p, (int)a, (int)b, bReverse, color);
  }
}

// The symmetric double-step line between (x, y) and (x1, y1), x <= x1 along
// the major axis (dx >= dy, both absolute; step is the minor axis's
// direction): walks from both ends at once, two pixels per step from each
// end, choosing among the pixel patterns by a decision variable. Hands every
// pixel (major, minor) to plot.
template <class PLOT>
void vDoubleStep(long long x, long long y, long long x1, long long y1, long long dx, long long dy, long long step,
                 PLOT&& plot) {
  long long xend = (dx - 1) / 4;
  long long pixelsLeft = (dx - 1) % 4;
  plot(x, y);
  if (pixelsLeft < 0) return;
  plot(x1, y1);
  long long incr2 = 4 * dy - 2 * dx;
  if (incr2 < 0) {  // slope below one half
    long long c = 2 * dy;
    long long incr1 = 2 * c;
    long long D = incr1 - dx;
    for (long long i = 0; i < xend; i++) {
      ++x;
      --x1;
      if (D < 0) {
        plot(x, y);
        plot(++x, y);
        plot(x1, y1);
        plot(--x1, y1);
        D += incr1;
      } else {
        if (D < c) {
          plot(x, y);
          plot(++x, y += step);
          plot(x1, y1);
          plot(--x1, y1 -= step);
        } else {
          plot(x, y += step);
          plot(++x, y);
          plot(x1, y1 -= step);
          plot(--x1, y1);
        }
        D += incr2;
      }
    }
    if (pixelsLeft) {
      if (D < 0) {
        plot(++x, y);
        if (pixelsLeft > 1) plot(++x, y);
        if (pixelsLeft > 2) plot(--x1, y1);
      } else if (D < c) {
        plot(++x, y);
        if (pixelsLeft > 1) plot(++x, y += step);
        if (pixelsLeft > 2) plot(--x1, y1);
      } else {
        plot(++x, y += step);
        if (pixelsLeft > 1) plot(++x, y);
        if (pixelsLeft > 2) plot(--x1, y1 -= step);
      }
    }
  } else {  // steeper
    long long c = 2 * (dy - dx);
    long long incr1 = 2 * c;
    long long D = incr1 + dx;
    for (long long i = 0; i < xend; i++) {
      ++x;
      --x1;
      if (D > 0) {
        plot(x, y += step);
        plot(++x, y += step);
        plot(x1, y1 -= step);
        plot(--x1, y1 -= step);
        D += incr1;
      } else {
        if (D < c) {
          plot(x, y);
          plot(++x, y += step);
          plot(x1, y1);
          plot(--x1, y1 -= step);
        } else {
          plot(x, y += step);
          plot(++x, y);
          plot(x1, y1 -= step);
          plot(--x1, y1);
        }
        D += incr2;
      }
    }
    if (pixelsLeft) {
      if (D > 0) {
        plot(++x, y += step);
        if (pixelsLeft > 1) plot(++x, y += step);
        if (pixelsLeft > 2) plot(--x1, y1 -= step);
      } else if (D < c) {
        plot(++x, y);
        if (pixelsLeft > 1) plot(++x, y += step);
        if (pixelsLeft > 2) plot(--x1, y1);
      } else {
        plot(++x, y += step);
        if (pixelsLeft > 1) plot(++x, y);
        if (pixelsLeft > 2) {
          if (D > c)
            plot(--x1, y1 -= step);
          else
            plot(--x1, y1);
        }
      }
    }
  }
}

// The line from its end points; coordinates are taken in 64 bits so that
// far-away end points cannot overflow. A line that lies inside the clip is
// stored straight into the buffer; any other goes through the clip pixel by
// pixel.
void vGeneralLine(BITMAP* p, COLOR color, const POINT* pStart, const POINT* pEnd) {
  long long a1 = pStart->x, b1 = pStart->y, a2 = pEnd->x, b2 = pEnd->y;
  long long dx = a2 - a1, dy = b2 - b1;
  int signX = dx < 0 ? -1 : 1, signY = dy < 0 ? -1 : 1;
  if (dx < 0) dx = -dx;
  if (dy < 0) dy = -dy;
  long long step = signX == signY ? 1 : -1;
  bool bReverse = false;
  if (dy > dx) {
    std::swap(a1, b1);
    std::swap(a2, b2);
    std::swap(dx, dy);
    bReverse = true;
  }
  if (dx > LONG_LINE) {
    vLongLine(p, color, a1, b1, a2, b2, bReverse);
    return;
  }
  if (a1 > a2) {
    std::swap(a1, a2);
    std::swap(b1, b2);
  }
  // The clipped once: every pixel of the walk lies in the box of its ends.
  const bool bInside = std::min(pStart->x, pEnd->x) >= p->s32ClipLeft && std::max(pStart->x, pEnd->x) <= p->s32ClipRight &&
                       std::min(pStart->y, pEnd->y) >= p->s32ClipBottom && std::max(pStart->y, pEnd->y) <= p->s32ClipTop;
  if (bInside) {
    // Buffer offset of (major, minor) from the first end: (major - a1) x ca
    // + (minor - b1) x cb.
    const std::ptrdiff_t stride = p->__u32PixelWidthOfBuffer;
    U16* pFirst = pu16Pixels(p) + (bReverse ? nIndex(p, (PIXEL)b1, (PIXEL)a1) : nIndex(p, (PIXEL)a1, (PIXEL)b1));
    const std::ptrdiff_t ca = bReverse ? -stride : 1, cb = bReverse ? 1 : -stride;
    vDoubleStep(a1, b1, a2, b2, dx, dy, step,
                [&](long long a, long long b) { pFirst[(a - a1) * ca + (b - b1) * cb] = color; });
    return;
  }
  vDoubleStep(a1, b1, a2, b2, dx, dy, step, [&](long long a, long long b) {
    if (a < INT32_MIN || a > INT32_MAX || b < INT32_MIN || b > INT32_MAX) return;
    vPlot(p, (int)a, (int)b, bReverse, color);
  });
}

}  // namespace

void G_LINE_vDraw(BITMAP* pDest, COLOR color, const POINT* pStart, const POINT* pEnd) {
  if (!bAxisLine(pDest, color, pStart, pEnd, -1)) vGeneralLine(pDest, color, pStart, pEnd);
}

void G_LINE_vDrawAlpha(BITMAP* pDest, COLOR color, const POINT* pStart, const POINT* pEnd, U8 u8Alpha) {
  if (!bAxisLine(pDest, color, pStart, pEnd, u8Alpha)) vGeneralLine(pDest, color, pStart, pEnd);
}

void G_LINE_vDrawPatterned(BITMAP* pDest, COLOR color, POINT* pStart, POINT* pEnd, PATTERN pattern) {
  CLIP c = fullScreenClipOf(pDest);
  bool bVertical = pStart->x == pEnd->x;
  if (bVertical) {
    if (!bClipRun(pStart->x, c.left, c.right, &pStart->y, &pEnd->y, c.bottom, c.top)) return;
  } else if (pStart->y == pEnd->y) {
    if (!bClipRun(pStart->y, c.bottom, c.top, &pStart->x, &pEnd->x, c.left, c.right)) return;
  } else {
    return;
  }
  U16* pPixels = pu16Pixels(pDest);
  if (pStart->x == pEnd->x && pStart->y == pEnd->y) {
    pPixels[nIndex(pDest, pStart->x, pStart->y)] = color;
    return;
  }
  U32 u32Pattern = (U32)pattern * 0x10001u;
  U32 u32Mask = 0x80000000u;
  PIXEL from = bVertical ? pStart->y : pStart->x;
  PIXEL to = bVertical ? pEnd->y : pEnd->x;
  int nStep = to > from ? 1 : -1;
  for (PIXEL v = from;; v += nStep) {
    if (u32Pattern & u32Mask) {
      if (bVertical)
        pPixels[nIndex(pDest, pStart->x, v)] = color;
      else
        pPixels[nIndex(pDest, v, pStart->y)] = color;
    }
    u32Mask = u32Mask == 1 ? 0x80000000u : u32Mask >> 1;
    if (v == to) break;
  }
}
