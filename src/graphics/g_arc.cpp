// Circular arcs: the circle is traced octant by octant and each point is
// kept when its octant's part of the arc covers it. Only the steps whose
// points can land in the clip are taken (graphics/g_trace.h).
#include "graphics/g_arc.h"

#include <cmath>
#include <initializer_list>

#include "graphics/g_pixel.h"
#include "graphics/g_pixel_access.h"
#include "graphics/g_trace.h"

using g_raster::pixSat;
using g_trace::PLAN;
using g_trace::RANGE;
using g_trace::STATE;

namespace {

// Degrees to radians as the dials and arcs have always computed them.
constexpr double DEG_TO_RAD = 0.017453;

// An angle reduced below 360; FALSE for a negative or not finite angle.
bool bReduce(float* pf) {
  if (!std::isfinite(*pf) || *pf < 0.0f) return false;
  if (*pf >= 360.0f) *pf = std::fmod(*pf, 360.0f);
  return true;
}

bool bAllowed(ARC_CONDITIONS e, long long test, long long start, long long end) {
  switch (e) {
    case ENTIRELY_FILLED:
      return true;
    case STARTS_HERE:
      return test >= start;
    case ENDS_HERE:
      return test <= end;
    case ALL_HERE:
      return start <= test && test <= end;
    case STARTS_ENDS_HERE:
      return test <= end || test >= start;
    default:
      return false;
  }
}

}  // namespace

void G_ARC_vDraw(BITMAP* pDest, COLOR color, const POINT* pCenter, U32 u32Radius, float fStartAngle,
                 float fEndAngle) {
  if (!bReduce(&fStartAngle) || !bReduce(&fEndAngle)) return;
  if (u32Radius == 0 || u32Radius >= (1u << 30)) return;

  int nStartOctant = (int)fStartAngle / 45, nEndOctant = (int)fEndAngle / 45;
  ARC_CONDITIONS aeOctant[8];
  for (auto& e : aeOctant) e = NO_PART;
  if (nStartOctant != nEndOctant) {
    aeOctant[nStartOctant] = STARTS_HERE;
    aeOctant[nEndOctant] = ENDS_HERE;
    for (int k = (nStartOctant + 1) % 8; k != nEndOctant; k = (k + 1) % 8) aeOctant[k] = ENTIRELY_FILLED;
  } else if (fEndAngle < fStartAngle) {
    for (auto& e : aeOctant) e = ENTIRELY_FILLED;
    aeOctant[nStartOctant] = STARTS_ENDS_HERE;
  } else {
    aeOctant[nStartOctant] = ALL_HERE;
  }

  long long cx = pCenter->x, cy = pCenter->y, r = u32Radius;
  double dStart = fStartAngle * DEG_TO_RAD, dEnd = fEndAngle * DEG_TO_RAD;
  long long xs = (long long)std::trunc(cx + r * std::cos(dStart));
  long long ys = (long long)std::trunc(cy + r * std::sin(dStart));
  long long xe = (long long)std::trunc(cx + r * std::cos(dEnd));
  long long ye = (long long)std::trunc(cy + r * std::sin(dEnd));

  // Per octant: the point, its test value and the matching start and end values.
  auto put = [&](int nOctant, long long x, long long y, long long test, long long start, long long end) {
    if (bAllowed(aeOctant[nOctant], test, start, end)) G_PIXEL_vPut(pDest, pixSat(x), pixSat(y), color);
  };

  // Every point has one coordinate cx +- a or cy +- a: only the steps that
  // put one of them inside the clip can show anything.
  PLAN plan(false);
  for (int sign : {1, -1}) {
    plan.vWalkWhereA(cx, sign, RANGE{pDest->s32ClipLeft, pDest->s32ClipRight});
    plan.vWalkWhereA(cy, sign, RANGE{pDest->s32ClipBottom, pDest->s32ClipTop});
  }
  auto visit = [&](const STATE& st) {
    const long long a = st.i / 2, b = st.q / 2;
    put(0, cx + b, cy + a, cy + a, ys, ye);
    put(1, cx + a, cy + b, -(cx + a), -xs, -xe);
    put(2, cx - a, cy + b, -(cx - a), -xs, -xe);
    put(3, cx - b, cy + a, -(cy + a), -ys, -ye);
    put(4, cx - b, cy - a, -(cy - a), -ys, -ye);
    put(5, cx - a, cy - b, cx - a, xs, xe);
    put(6, cx + a, cy - b, cx + a, xs, xe);
    put(7, cx + b, cy - a, cy - a, ys, ye);
  };
  plan.vRun(g_trace::TRACE(g_trace::KIND::CORNER, 2 * r), visit);
}
