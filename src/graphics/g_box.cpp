// Rectangles: outlines and fills with square or rounded corners, opaque or
// blended. Edges and rows are drawn as axis-parallel lines (clipped once,
// written straight into the buffer); rounded corners are traced at twice the
// resolution with integer steps.
#include "graphics/g_box.h"

#include "graphics/g_line.h"
#include "graphics/g_pixel.h"
#include "graphics/g_pixel_access.h"

using g_raster::pixSat;

namespace {

// The rectangle's corners and the centres of its rounded corners.
struct BOX {
  PIXEL x, y, xR, yT;
  PIXEL cxL, cxR, cyB, cyT;
};

BOX boxOf(const POINT* pAnchor, U32 u32Width, U32 u32Height, U32 u32Radius) {
  BOX b;
  b.x = pAnchor->x;
  b.y = pAnchor->y;
  b.xR = pixSat((long long)pAnchor->x + u32Width - 1);
  b.yT = pixSat((long long)pAnchor->y + u32Height - 1);
  b.cxL = pixSat((long long)b.x + u32Radius);
  b.cxR = pixSat((long long)b.xR - u32Radius);
  b.cyB = pixSat((long long)b.y + u32Radius);
  b.cyT = pixSat((long long)b.yT - u32Radius);
  return b;
}

// Opaque (nAlpha < 0) or blended line.
void vLine(BITMAP* p, COLOR color, PIXEL x0, PIXEL y0, PIXEL x1, PIXEL y1, int nAlpha) {
  POINT a = {x0, y0}, b = {x1, y1};
  if (nAlpha < 0)
    G_LINE_vDraw(p, color, &a, &b);
  else
    G_LINE_vDrawAlpha(p, color, &a, &b, (U8)nAlpha);
}

void vRow(BITMAP* p, COLOR color, long long y, long long x0, long long x1, int nAlpha) {
  vLine(p, color, pixSat(x0), pixSat(y), pixSat(x1), pixSat(y), nAlpha);
}

void vPut(BITMAP* p, COLOR color, long long x, long long y, int nAlpha) {
  if (nAlpha < 0)
    G_PIXEL_vPut(p, pixSat(x), pixSat(y), color);
  else
    G_PIXEL_vPutAlpha(p, pixSat(x), pixSat(y), color, (U8)nAlpha);
}

// A radius too large for the doubled trace in 32 bits draws nothing.
constexpr U32 MAX_RADIUS = 0x3FFFFFFF;

void vOutline(BITMAP* p, COLOR color, const POINT* pAnchor, U32 w, U32 h, int nAlpha) {
  if (w == 0 || h == 0) return;
  BOX b = boxOf(pAnchor, w, h, 0);
  vLine(p, color, b.x, b.y, b.x, b.yT, nAlpha);    // left
  vLine(p, color, b.xR, b.y, b.xR, b.yT, nAlpha);  // right
  vLine(p, color, b.x, b.y, b.xR, b.y, nAlpha);    // bottom
  vLine(p, color, b.x, b.yT, b.xR, b.yT, nAlpha);  // top
}

void vFilled(BITMAP* p, COLOR color, const POINT* pAnchor, U32 w, U32 h, int nAlpha) {
  if (w == 0 || h == 0) return;
  BOX b = boxOf(pAnchor, w, h, 0);
  // Rows outside the clip draw nothing; skip them rather than walk them.
  long long y0 = b.y, y1 = b.yT;
  if (y0 < p->s32ClipBottom) y0 = p->s32ClipBottom;
  if (y1 > p->s32ClipTop) y1 = p->s32ClipTop;
  for (long long y = y0; y <= y1; y++) vRow(p, color, y, b.x, b.xR, nAlpha);
}

void vRoundedOutline(BITMAP* p, COLOR color, const POINT* pAnchor, U32 w, U32 h, U32 r, int nAlpha) {
  if (w == 0 || h == 0 || r > MAX_RADIUS) return;
  BOX b = boxOf(pAnchor, w, h, r);
  vLine(p, color, b.cxR, b.y, b.cxL, b.y, nAlpha);     // bottom
  vLine(p, color, b.cxR, b.yT, b.cxL, b.yT, nAlpha);   // top
  vLine(p, color, b.xR, b.cyT, b.xR, b.cyB, nAlpha);   // right
  vLine(p, color, b.x, b.cyT, b.x, b.cyB, nAlpha);     // left
  long long i = 0, q = 2 * (long long)r, s = -2 * (long long)r;
  for (;;) {
    long long a = i / 2, bb = q / 2;
    vPut(p, color, (long long)b.cxL - bb, (long long)b.cyT + a, nAlpha);
    vPut(p, color, (long long)b.cxL - bb, (long long)b.cyB - a, nAlpha);
    vPut(p, color, (long long)b.cxL - a, (long long)b.cyT + bb, nAlpha);
    vPut(p, color, (long long)b.cxL - a, (long long)b.cyB - bb, nAlpha);
    vPut(p, color, (long long)b.cxR + bb, (long long)b.cyT + a, nAlpha);
    vPut(p, color, (long long)b.cxR + bb, (long long)b.cyB - a, nAlpha);
    vPut(p, color, (long long)b.cxR + a, (long long)b.cyT + bb, nAlpha);
    vPut(p, color, (long long)b.cxR + a, (long long)b.cyB - bb, nAlpha);
    s += 2 * i + 1;
    i += 1;
    if (s > 0) {
      q -= 1;
      s -= 2 * q + 1;
    }
    if (i > q) break;
  }
}

}  // namespace

void G_BOX_vDraw(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width, U32 u32Height) {
  vOutline(pDest, color, pAnchor, u32Width, u32Height, -1);
}

void G_BOX_vDrawFilled(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width, U32 u32Height) {
  vFilled(pDest, color, pAnchor, u32Width, u32Height, -1);
}

void G_BOX_vDrawAlpha(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width, U32 u32Height,
                      U8 u8Alpha) {
  vOutline(pDest, color, pAnchor, u32Width, u32Height, u8Alpha);
}

void G_BOX_vDrawFilledAlpha(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width, U32 u32Height,
                            U8 u8Alpha) {
  vFilled(pDest, color, pAnchor, u32Width, u32Height, u8Alpha);
}

void G_BOX_vDrawRounded(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width, U32 u32Height,
                        U32 u32Radius) {
  vRoundedOutline(pDest, color, pAnchor, u32Width, u32Height, u32Radius, -1);
}

void G_BOX_vDrawRoundedAlpha(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width, U32 u32Height,
                             U32 u32Radius, U8 u8Alpha) {
  vRoundedOutline(pDest, color, pAnchor, u32Width, u32Height, u32Radius, u8Alpha);
}

void G_BOX_vDrawRoundedFilled(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width, U32 u32Height,
                              U32 u32Radius) {
  if (u32Width == 0 || u32Height == 0 || u32Radius > MAX_RADIUS) return;
  BOX b = boxOf(pAnchor, u32Width, u32Height, u32Radius);
  if (b.cyB <= b.cyT) {
    long long y0 = b.cyB < pDest->s32ClipBottom ? pDest->s32ClipBottom : b.cyB;
    long long y1 = b.cyT > pDest->s32ClipTop ? pDest->s32ClipTop : b.cyT;
    for (long long y = y0; y <= y1; y++) vRow(pDest, color, y, b.x, b.xR, -1);
  }
  long long i = 0, q = 2 * (long long)u32Radius, s = -2 * (long long)u32Radius;
  do {
    if ((i & 1) == 0) {
      long long a = i / 2, bb = q / 2;
      vRow(pDest, color, (long long)b.cyT + bb, (long long)b.cxL - a, (long long)b.cxR + a, -1);
      vRow(pDest, color, (long long)b.cyT + a, (long long)b.cxL - bb, (long long)b.cxR + bb, -1);
      vRow(pDest, color, (long long)b.cyB - bb, (long long)b.cxL - a, (long long)b.cxR + a, -1);
      vRow(pDest, color, (long long)b.cyB - a, (long long)b.cxL - bb, (long long)b.cxR + bb, -1);
    }
    s += i;
    i += 1;
    if (s >= 0) {
      s -= q;
      q -= 1;
    }
  } while (q >= i);
}

void G_BOX_vDrawRoundedFilledAlpha(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width,
                                   U32 u32Height, U32 u32Radius, U8 u8Alpha) {
  if (u32Width == 0 || u32Height == 0 || u32Radius > MAX_RADIUS) return;
  BOX b = boxOf(pAnchor, u32Width, u32Height, u32Radius);
  // The middle rows; the two centre rows are left to the caps.
  {
    long long y0 = (long long)b.cyB + 1, y1 = (long long)b.cyT - 1;
    if (y0 < pDest->s32ClipBottom) y0 = pDest->s32ClipBottom;
    if (y1 > pDest->s32ClipTop) y1 = pDest->s32ClipTop;
    for (long long y = y0; y <= y1; y++) vRow(pDest, color, y, b.x, b.xR, u8Alpha);
  }
  // The rows d above the upper and below the lower corner centre, each
  // blended once (when both centres lie on one row, its d = 0 row is one row).
  auto rows = [&](long long d, long long halfWidth) {
    vRow(pDest, color, (long long)b.cyT + d, (long long)b.cxL - halfWidth, (long long)b.cxR + halfWidth, u8Alpha);
    if ((long long)b.cyB - d != (long long)b.cyT + d)
      vRow(pDest, color, (long long)b.cyB - d, (long long)b.cxL - halfWidth, (long long)b.cxR + halfWidth, u8Alpha);
  };
  long long i = 0, q = 2 * (long long)u32Radius, s = -2 * (long long)u32Radius;
  // The outer row pb waits, with its width pa, until the trace leaves it.
  long long pa = 0, pb = u32Radius;
  bool bPending = true;
  do {
    if ((i & 1) == 0) {
      long long a = i / 2, bb = q / 2;
      if (bb != pb) {
        if (bPending) rows(pb, pa);
        bPending = true;
      }
      rows(a, bb);
      pa = a;
      pb = bb;
    } else if (pa != pb && i == q && bPending) {
      rows(pb, pa);
      bPending = false;
    }
    s += i;
    i += 1;
    if (s >= 0) {
      s -= q;
      q -= 1;
    }
  } while (q >= i);
  // The last outer row, unless the trace ended on it as an inner row.
  if (bPending && pb > pa) rows(pb, pa);
}
