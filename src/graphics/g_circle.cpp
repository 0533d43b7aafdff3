// Circles by the midpoint method run at twice the resolution.
#include "graphics/g_circle.h"

#include "graphics/g_line.h"
#include "graphics/g_pixel.h"
#include "graphics/g_pixel_access.h"

using g_raster::pixSat;

namespace {

// Larger diameters would overflow the doubled trace in 32 bits.
constexpr U32 MAX_DIAMETER = 0x3FFFFFFF;

void vPutPoint(BITMAP* p, COLOR color, long long x, long long y, bool bBound) {
  if (bBound) {
    long long xMax = (long long)p->pixels_wide - 1, yMax = (long long)p->pixels_high - 1;
    if (x > xMax) x = xMax;
    if (x < 0) x = 0;
    if (y > yMax) y = yMax;
    if (y < 0) y = 0;
  }
  G_PIXEL_vPut(p, pixSat(x), pixSat(y), color);
}

void vOutline(BITMAP* p, COLOR color, const POINT* pCenter, U32 u32Diameter, bool bBound) {
  if (u32Diameter > MAX_DIAMETER) return;
  long long cx = pCenter->x, cy = pCenter->y;
  long long D = u32Diameter, i = 0, d = -D;
  for (;;) {
    if ((i & 1) == 0) {
      long long a = i / 2, b = D / 2;
      vPutPoint(p, color, cx + a, cy + b, bBound);
      vPutPoint(p, color, cx + a, cy - b, bBound);
      vPutPoint(p, color, cx - a, cy - b, bBound);
      vPutPoint(p, color, cx - a, cy + b, bBound);
      vPutPoint(p, color, cx + b, cy + a, bBound);
      vPutPoint(p, color, cx + b, cy - a, bBound);
      vPutPoint(p, color, cx - b, cy - a, bBound);
      vPutPoint(p, color, cx - b, cy + a, bBound);
    }
    d += 2 * i + 1;
    i += 1;
    if (d >= 0) {
      D -= 1;
      d -= 2 * D + 1;
    }
    if (D < i) break;
  }
}

void vRow(BITMAP* p, COLOR color, long long y, long long x0, long long x1) {
  POINT a = {pixSat(x0), pixSat(y)}, b = {pixSat(x1), pixSat(y)};
  G_LINE_vDraw(p, color, &a, &b);
}

}  // namespace

void G_CIRCLE_vDraw(BITMAP* pDest, COLOR color, const POINT* pCenter, U32 u32Diameter) {
  vOutline(pDest, color, pCenter, u32Diameter, true);
}

void G_CIRCLE_vDrawWithNoBound(BITMAP* pDest, COLOR color, const POINT* pCenter, U32 u32Diameter) {
  vOutline(pDest, color, pCenter, u32Diameter, false);
}

void G_CIRCLE_vDrawFilled(BITMAP* pDest, COLOR color, const POINT* pCenter, U32 u32Diameter) {
  if (u32Diameter > MAX_DIAMETER) return;
  long long cx = pCenter->x, cy = pCenter->y;
  long long D = u32Diameter, i = 0, d = -D;
  do {
    if ((i & 1) == 0) {
      long long a = i / 2, b = D / 2;
      vRow(pDest, color, cy + b, cx - a, cx + a);
      vRow(pDest, color, cy + a, cx - b, cx + b);
      vRow(pDest, color, cy - b, cx - a, cx + a);
      vRow(pDest, color, cy - a, cx - b, cx + b);
    }
    d += 2 * i + 1;
    i += 1;
    if (d >= 0) {
      D -= 1;
      d -= 2 * D + 1;
    }
  } while (D >= i);
}
