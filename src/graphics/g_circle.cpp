// Circles by the midpoint method run at twice the resolution. Only the steps
// whose points or rows can land in the bitmap are taken (graphics/g_trace.h),
// so a circle far larger than the screen costs no more than one that fits.
#include "graphics/g_circle.h"

#include <initializer_list>

#include "graphics/g_line.h"
#include "graphics/g_pixel.h"
#include "graphics/g_pixel_access.h"
#include "graphics/g_trace.h"

using g_raster::pixSat;
using g_trace::PLAN;
using g_trace::RANGE;
using g_trace::STATE;

namespace {

// Larger diameters would overflow the doubled trace in 32 bits.
constexpr U32 MAX_DIAMETER = 0x3FFFFFFF;

template <bool bBound>
inline void vPutPoint(BITMAP* p, COLOR color, long long x, long long y) {
  if constexpr (bBound) {
    long long xMax = (long long)p->pixels_wide - 1, yMax = (long long)p->pixels_high - 1;
    if (x > xMax) x = xMax;
    if (x < 0) x = 0;
    if (y > yMax) y = yMax;
    if (y < 0) y = 0;
  }
  G_PIXEL_vPut(p, pixSat(x), pixSat(y), color);
}

template <bool bBound>
void vOutline(BITMAP* p, COLOR color, const POINT* pCenter, U32 u32Diameter) {
  if (u32Diameter > MAX_DIAMETER) return;
  const long long cx = pCenter->x, cy = pCenter->y;
  // Points pulled into the bitmap: a coordinate beyond its columns (rows)
  // lands on the same edge all along a stretch, so only its columns (rows)
  // matter.
  const RANGE xr = bBound ? RANGE{0, (long long)p->pixels_wide - 1} : RANGE{p->s32ClipLeft, p->s32ClipRight};
  const RANGE yr = bBound ? RANGE{0, (long long)p->pixels_high - 1} : RANGE{p->s32ClipBottom, p->s32ClipTop};
  PLAN plan(true);
  for (int sign : {1, -1}) {
    plan.vWalkWhereA(cx, sign, xr);
    plan.vWalkWhereA(cy, sign, yr);
    if constexpr (bBound) {
      plan.vVisitRunsWhereB(cx, sign, xr);
      plan.vVisitRunsWhereB(cy, sign, yr);
    }
  }
  // Where no coordinate lies in them, all points stay on the same edges.
  if constexpr (bBound) plan.vVisitFirstOfEachStretch();
  auto visit = [&](const STATE& st) {
    const long long a = st.i / 2, b = st.q / 2;
    vPutPoint<bBound>(p, color, cx + a, cy + b);
    vPutPoint<bBound>(p, color, cx + a, cy - b);
    vPutPoint<bBound>(p, color, cx - a, cy - b);
    vPutPoint<bBound>(p, color, cx - a, cy + b);
    vPutPoint<bBound>(p, color, cx + b, cy + a);
    vPutPoint<bBound>(p, color, cx + b, cy - a);
    vPutPoint<bBound>(p, color, cx - b, cy - a);
    vPutPoint<bBound>(p, color, cx - b, cy + a);
  };
  plan.vRun(g_trace::TRACE(g_trace::KIND::CIRCLE, u32Diameter), visit);
}

void vRow(BITMAP* p, COLOR color, long long y, long long x0, long long x1) {
  POINT a = {pixSat(x0), pixSat(y)}, b = {pixSat(x1), pixSat(y)};
  G_LINE_vDraw(p, color, &a, &b);
}

}  // namespace

void G_CIRCLE_vDraw(BITMAP* pDest, COLOR color, const POINT* pCenter, U32 u32Diameter) {
  vOutline<true>(pDest, color, pCenter, u32Diameter);
}

void G_CIRCLE_vDrawWithNoBound(BITMAP* pDest, COLOR color, const POINT* pCenter, U32 u32Diameter) {
  vOutline<false>(pDest, color, pCenter, u32Diameter);
}

void G_CIRCLE_vDrawFilled(BITMAP* pDest, COLOR color, const POINT* pCenter, U32 u32Diameter) {
  if (u32Diameter > MAX_DIAMETER) return;
  const long long cx = pCenter->x, cy = pCenter->y;
  // Rows at cy +- a are walked; of the rows at cy +- b, which widen along a
  // run of one b, the widest of each run is drawn.
  const RANGE yr = {pDest->s32ClipBottom, pDest->s32ClipTop};
  PLAN plan(true);
  for (int sign : {1, -1}) {
    plan.vWalkWhereA(cy, sign, yr);
    plan.vVisitRunsWhereB(cy, sign, yr);
  }
  auto visit = [&](const STATE& st) {
    const long long a = st.i / 2, b = st.q / 2;
    vRow(pDest, color, cy + b, cx - a, cx + a);
    vRow(pDest, color, cy + a, cx - b, cx + b);
    vRow(pDest, color, cy - b, cx - a, cx + a);
    vRow(pDest, color, cy - a, cx - b, cx + b);
  };
  plan.vRun(g_trace::TRACE(g_trace::KIND::CIRCLE, u32Diameter), visit);
}
