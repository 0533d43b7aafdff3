// Rectangles: outlines and fills with square or rounded corners, opaque or
// blended. Edges and rows are drawn as axis-parallel lines (clipped once,
// written straight into the buffer); rounded corners are traced at twice the
// resolution with integer steps, taking only the steps whose points or rows
// can land in the clip (graphics/g_trace.h).
#include "graphics/g_box.h"

#include <algorithm>

#include "graphics/g_line.h"
#include "graphics/g_pixel.h"
#include "graphics/g_pixel_access.h"
#include "graphics/g_trace.h"

using g_raster::pixSat;
using g_trace::PLAN;
using g_trace::RANGE;
using g_trace::STATE;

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

// Clipped once: the part inside the clip is filled row by row as runs.
void vFilled(BITMAP* p, COLOR color, const POINT* pAnchor, U32 w, U32 h, int nAlpha) {
  if (w == 0 || h == 0) return;
  BOX b = boxOf(pAnchor, w, h, 0);
  const long long x0 = std::max<long long>(b.x, p->s32ClipLeft), x1 = std::min<long long>(b.xR, p->s32ClipRight);
  const long long y0 = std::max<long long>(b.y, p->s32ClipBottom), y1 = std::min<long long>(b.yT, p->s32ClipTop);
  if (x0 > x1 || y0 > y1) return;
  const std::ptrdiff_t stride = p->__u32PixelWidthOfBuffer;
  U16* pRow = g_raster::pu16Pixels(p) + g_raster::nIndex(p, (PIXEL)x0, (PIXEL)y1);  // top row: lowest address
  for (long long y = y1; y >= y0; y--, pRow += stride) g_raster::vRunPixels(pRow, x1 - x0 + 1, color, nAlpha);
}

// The clip's columns and rows.
RANGE xClip(const BITMAP* p) { return {p->s32ClipLeft, p->s32ClipRight}; }
RANGE yClip(const BITMAP* p) { return {p->s32ClipBottom, p->s32ClipTop}; }

void vRoundedOutline(BITMAP* p, COLOR color, const POINT* pAnchor, U32 w, U32 h, U32 r, int nAlpha) {
  if (w == 0 || h == 0 || r > MAX_RADIUS) return;
  BOX b = boxOf(pAnchor, w, h, r);
  vLine(p, color, b.cxR, b.y, b.cxL, b.y, nAlpha);     // bottom
  vLine(p, color, b.cxR, b.yT, b.cxL, b.yT, nAlpha);   // top
  vLine(p, color, b.xR, b.cyT, b.xR, b.cyB, nAlpha);   // right
  vLine(p, color, b.x, b.cyT, b.x, b.cyB, nAlpha);     // left
  // Every corner point has one coordinate cxL - a, cxR + a, cyT + a or
  // cyB - a: only the steps that put one of them inside the clip can show.
  const long long cxL = b.cxL, cxR = b.cxR, cyB = b.cyB, cyT = b.cyT;
  PLAN plan(false);
  plan.vWalkWhereA(cxL, -1, xClip(p));
  plan.vWalkWhereA(cxR, 1, xClip(p));
  plan.vWalkWhereA(cyT, 1, yClip(p));
  plan.vWalkWhereA(cyB, -1, yClip(p));
  auto visit = [&](const STATE& st) {
    const long long a = st.i / 2, bb = st.q / 2;
    vPut(p, color, cxL - bb, cyT + a, nAlpha);
    vPut(p, color, cxL - bb, cyB - a, nAlpha);
    vPut(p, color, cxL - a, cyT + bb, nAlpha);
    vPut(p, color, cxL - a, cyB - bb, nAlpha);
    vPut(p, color, cxR + bb, cyT + a, nAlpha);
    vPut(p, color, cxR + bb, cyB - a, nAlpha);
    vPut(p, color, cxR + a, cyT + bb, nAlpha);
    vPut(p, color, cxR + a, cyB - bb, nAlpha);
  };
  plan.vRun(g_trace::TRACE(g_trace::KIND::CORNER, 2 * (long long)r), visit);
}

// The caps of a rounded fill: the rows at cyT + a and cyB - a are walked; of
// the rows at cyT + b and cyB - b (which widen along a run of one b) the
// last state of each run is visited.
PLAN planCaps(const BITMAP* p, const BOX& b) {
  PLAN plan(true);
  plan.vWalkWhereA(b.cyT, 1, yClip(p));
  plan.vWalkWhereA(b.cyB, -1, yClip(p));
  plan.vVisitRunsWhereB(b.cyT, 1, yClip(p));
  plan.vVisitRunsWhereB(b.cyB, -1, yClip(p));
  return plan;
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
  const long long cxL = b.cxL, cxR = b.cxR, cyB = b.cyB, cyT = b.cyT;
  auto visit = [&](const STATE& st) {
    const long long a = st.i / 2, bb = st.q / 2;
    vRow(pDest, color, cyT + bb, cxL - a, cxR + a, -1);
    vRow(pDest, color, cyT + a, cxL - bb, cxR + bb, -1);
    vRow(pDest, color, cyB - bb, cxL - a, cxR + a, -1);
    vRow(pDest, color, cyB - a, cxL - bb, cxR + bb, -1);
  };
  planCaps(pDest, b).vRun(g_trace::TRACE(g_trace::KIND::CORNER_FILL, 2 * (long long)u32Radius), visit);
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
  // The outer row pb waits, with its width pa, until the trace leaves it.
  // Only even steps draw: a last odd step on the diagonal would only draw the
  // pending row earlier than the end does.
  long long pa = 0, pb = u32Radius;
  auto visit = [&](const STATE& st) {
    const long long a = st.i / 2, bb = st.q / 2;
    if (bb != pb) rows(pb, pa);
    rows(a, bb);
    pa = a;
    pb = bb;
  };
  planCaps(pDest, b).vRun(g_trace::TRACE(g_trace::KIND::CORNER_FILL, 2 * (long long)u32Radius), visit);
  // The last outer row, unless the trace ended on it as an inner row.
  if (pb > pa) rows(pb, pa);
}
