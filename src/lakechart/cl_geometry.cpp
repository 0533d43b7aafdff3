// Track geometry (see cl_geometry.h).
#include "lakechart/cl_geometry.h"

#include <math.h>
#include <string.h>

#include <algorithm>

#include "lakechart/cl_contour.h"
#include "lakechart/cl_malloc.h"

// Plane geometry in metres, with angles in radians turning from the +x axis toward +y, not compass
// bearings. OffsetTrackPoints leads the track work: it shifts the trace sideways into work, lets
// RemoveKnots cut out loops and SmoothTrackLine average the result; ReSampleToOriginalSpacing runs
// later, from the track request. Those three take the address of a heap array and, when they
// replace it, free the old one, so no other pointer to it may be kept.
int ININT(double x) { return x < 0 ? (int)(x - 0.5) : (int)(x + 0.5); }
int iSign(const double* p) { return *p < 0 ? -1 : 1; }

// fmod keeps the sign of its argument, so a negative angle gets a turn added: -90 degrees becomes
// 270. A negative whole turn gives 2 pi, not 0.
double BTWNTWOPI(double a) {
  if (a < 0) return fmod(a, CL_TWO_PI) + CL_TWO_PI;
  if (a == 0) return 0;
  return fmod(a, CL_TWO_PI);
}
double LTWOPI(double a) { return BTWNTWOPI(a); }

double distpd(const DPOINT* a, const DPOINT* b) { return hypot(b->x - a->x, b->y - a->y); }
double distp(int x1, int y1, int x2, int y2) { return hypot((double)x2 - x1, (double)y2 - y1); }
double LDIST(double x1, double y1, double x2, double y2) { return hypot(x2 - x1, y2 - y1); }
double LGETAZ(double x1, double y1, double x2, double y2) { return BTWNTWOPI(atan2(y2 - y1, x2 - x1)); }
double getazm(int x1, int y1, int x2, int y2) { return LGETAZ(x1, y1, x2, y2); }
double getazmd(const DPOINT* a, const DPOINT* b) { return LGETAZ(a->x, a->y, b->x, b->y); }
int GetAZMInDegrees(const DPOINT* a, const DPOINT* b) { return ININT(getazmd(a, b) * CL_DEG_PER_RAD); }

// One correction is enough only for angles within 0 to 2 pi. From 350 to 10 degrees: -340 + 360 =
// 20, a left turn; right turns come out negative.
double DeltaAZ(const double* a, const double* b) {
  double d = *b - *a;
  if (d < -CL_PI) d += CL_TWO_PI;
  if (d > CL_PI) d -= CL_TWO_PI;
  return d;
}

DPOINT* dnewpt(DPOINT* out, const DPOINT* from, double angle, double dist) {
  // Copied first, since ReSampleToOriginalSpacing passes the same point as from and out.
  const DPOINT f = *from;
  out->x = f.x + cos(angle) * dist;
  out->y = f.y + sin(angle) * dist;
  return out;
}

CL_POINT* inewpt(CL_POINT* out, int x, int y, double angle, double dist) {
  out->x = ININT(x + cos(angle) * dist);
  out->y = ININT(y + sin(angle) * dist);
  return out;
}

DPOINT* CL_POINTtoDPOINT(DPOINT* out, int x, int y) {
  out->x = x;
  out->y = y;
  return out;
}

CL_POINT* DPOINTtoCL_POINT(CL_POINT* out, const DPOINT* p) {
  out->x = ININT(p->x);
  out->y = ININT(p->y);
  return out;
}

void AddNewTrackPoint(double x, double y, DPOINT* points, int* pnCount) {
  // A point is dropped only when both coordinates lie within 0.2 of the last one. The caller must
  // have room for one more.
  if (*pnCount > 0 && fabs(x - points[*pnCount - 1].x) <= 0.2 && fabs(y - points[*pnCount - 1].y) <= 0.2) return;
  points[*pnCount] = DPOINT{x, y};
  (*pnCount)++;
}

int IntersectLines(const DPOINT* p1, const DPOINT* p2, const double* angle1, const DPOINT* q1, const DPOINT* q2,
                   const double* angle2, DPOINT* out) {
  constexpr double E = 1e-7;
  const double c1 = fabs(cos(*angle1)), c2 = fabs(cos(*angle2));
  const double dx = q1->x - p1->x, dy = q1->y - p1->y;
  const double da = fabs(*angle1 - *angle2);
  if (da < E || fabs(CL_PI - da) < E) return 0;
  DPOINT X{};
  // The tangent is useless for an upright line, so X takes that line's x and its height from the
  // other line.
  if (std::min(c1, c2) < E) {
    if (c2 < E && c1 >= E) {
      X = DPOINT{p1->x + dx, p1->y + tan(*angle1) * dx};
    } else if (c1 < E && c2 >= E) {
      X = DPOINT{p1->x, p1->y + dy - dx * tan(*angle2)};
    } else {
      if (fabs(dx) <= E) return 0;
      X = *p1;
    }
  } else {
    const double t1 = tan(*angle1), t2 = tan(*angle2);
    if (fabs(t1 - t2) < E) return 0;
    // u is the x distance from p1. With p1 at (0, 0) heading 45 degrees and q1 at (4, 0) heading
    // 135, u = (0 + 4) / 2 = 2 and X is (2, 2).
    const double u = (dy - t2 * dx) / (t1 - t2);
    X = DPOINT{p1->x + u, p1->y + u * t1};
  }
  const double lp = distpd(p1, p2), lq = distpd(q1, q2);
  if (distpd(&X, p1) > lp || distpd(&X, p2) > lp || distpd(&X, q1) > lq || distpd(&X, q2) > lq) return 0;
  *out = X;
  return 1;
}

int ReSampleToOriginalSpacing(int count, DPOINT** ppPoints, int n) {
  if (count <= 0 || n <= 0 || ppPoints == nullptr || *ppPoints == nullptr) return 0;
  DPOINT* in = *ppPoints;
  double L = 0;
  for (int i = 1; i < count; i++) L += distpd(&in[i - 1], &in[i]);
  DPOINT* out = static_cast<DPOINT*>(cl_malloc((U32)(sizeof(DPOINT) * (size_t)n)));
  if (out == nullptr) return 0;
  out[0] = in[0];
  int j = 1;
  if (!(L > 0)) {
    // A polyline of no length: its one place, n times.
    for (; j < n; j++) out[j] = in[0];
  } else {
    const double step = L / n;
    int i = 1;
    double b = 0;
    // d runs straight from the last output point to in[i], b is the part of it up to in[i - 1].
    // Points at 0, 3 and 10 with n = 5 give a step of 2: the second output lies at 2; past 3, b =
    // 1 and t = (2 - 1) / (8 - 1) reaches 4. in[i - 1] moves along as the new start, so the input
    // is used up.
    while (j < n && i < count) {
      const double d = distpd(&out[j - 1], &in[i]);
      if (d < step) {
        b = d;
        i++;
      } else {
        const double t = (step - b) / (d - b);
        const double az = getazmd(&in[i - 1], &in[i]);
        dnewpt(&in[i - 1], &in[i - 1], az, t * distpd(&in[i - 1], &in[i]));
        out[j++] = in[i - 1];
        b = 0;
      }
    }
    // n points span only n - 1 steps, so in that example the last would stop at 8; it is put on
    // the true end, 10.
    if (i < count) out[j - 1] = in[count - 1];
  }
  cl_free(in);
  *ppPoints = out;
  return j;
}

int SmoothTrackLine(int count, DPOINT** ppPoints, int level) {
  if (level <= 0 || count <= 0) return count;
  DPOINT* in = *ppPoints;
  // Too few points for the smoothing asked: they stay as they are.
  if (count < 3 || (level >= 2 && count < 5)) return count;
  DPOINT* out = static_cast<DPOINT*>(cl_malloc((U32)(sizeof(DPOINT) * (size_t)count)));
  if (out == nullptr) return count;
  out[0] = in[0];
  out[count - 1] = in[count - 1];
  auto mean3 = [&](int i) {
    return DPOINT{(in[i - 1].x + in[i].x + in[i + 1].x) * 0.3333333333333333,
                  (in[i - 1].y + in[i].y + in[i + 1].y) * 0.3333333333333333};
  };
  if (level == 1) {
    // The means read in, never out, so a smoothed point does not feed the next one.
    for (int i = 1; i <= count - 2; i++) out[i] = mean3(i);
  } else {
    out[1] = mean3(1);
    out[count - 2] = mean3(count - 2);
    for (int i = 2; i <= count - 3; i++)
      out[i] = DPOINT{(in[i - 2].x + in[i - 1].x + in[i].x + in[i + 1].x + in[i + 2].x) * 0.2,
                      (in[i - 2].y + in[i - 1].y + in[i].y + in[i + 1].y + in[i + 2].y) * 0.2};
  }
  cl_free(in);
  *ppPoints = out;
  return count;
}

int RemoveKnots(int count, DPOINT** ppPoints, double offset, int window) {
  if (count < 4 || window < 3) return count;
  DPOINT* p = *ppPoints;
  double* az = static_cast<double*>(cl_malloc((U32)(sizeof(double) * (size_t)count)));
  DPOINT* out = static_cast<DPOINT*>(cl_malloc((U32)(sizeof(DPOINT) * (size_t)(2 * count + 1))));
  if (az == nullptr || out == nullptr) {
    if (az != nullptr) cl_free(az);
    if (out != nullptr) cl_free(out);
    return count;
  }
  for (int k = 0; k <= count - 2; k++) az[k] = getazmd(&p[k], &p[k + 1]);
  int n = 0;
  out[n++] = p[0];
  DPOINT S = p[0], E = p[1];
  double a = az[0];
  // m is the signed number of the segment being walked, between p[m - 1] and p[m]; a negative m
  // means it is walked backwards.
  int m = 1;
  const bool negative = offset < 0;
  for (;;) {
    double L = distpd(&S, &E);
    int next = m + 1;
    const int am = abs(m);
    for (int j = std::max(1, am - window); j <= std::min(count - 1, am + window) - 1; j++) {
      if (j < am + 2) continue;
      DPOINT X{};
      if (IntersectLines(&S, &E, &a, &p[j - 1], &p[j], &az[j - 1], &X)) {
        const double d = distpd(&S, &X);
        // The nearest crossing wins, since L shrinks with each one taken. A crossing at S itself
        // does not count.
        if (d > 1e-6 && d < L) {
          E = X;
          L = d;
          const double turn = DeltaAZ(&a, &az[j - 1]);
          // The walk turns to the side of the offset: for a positive offset a right turn takes
          // segment j forwards, and a left turn takes it backwards, which is again a turn to the
          // right.
          next = (turn < 0) != negative ? j : -j;
        }
      }
    }
    out[n++] = E;
    // Each pass adds one point, so the limit of 2 * count ends a walk that would circle for ever
    // and keeps n within the array.
    if (next == 0 || abs(next) > count - 1 || n >= 2 * count) break;
    S = E;
    if (next < 0) {
      E = p[-next - 1];
      a = BTWNTWOPI(az[-next - 1] + CL_PI);
    } else {
      E = p[next];
      a = az[next - 1];
    }
    m = next;
  }
  cl_free(az);
  cl_free(p);
  *ppPoints = out;
  return n;
}

void OffsetTrackPoints(struct tag_TARQ_CONTOUR* o) {
  if (o->traceCount <= 0 || o->trace == nullptr) {
    o->trackCount = 0;
    o->workCount = 0;
    return;
  }
  if (o->work != nullptr) cl_free(o->work);
  o->work = nullptr;
  const int tc = o->traceCount;
  const double d = o->contourOffset;
  if (d == 0 || tc < 2) {
    // No offset, or a single point: the trace as it is.
    o->work = static_cast<DPOINT*>(cl_malloc((U32)(sizeof(DPOINT) * (size_t)tc)));
    if (o->work == nullptr) {
      o->workCount = 0;
      return;
    }
    memcpy(o->work, o->trace, sizeof(DPOINT) * (size_t)tc);
    o->workCount = tc;
    return;
  }
  // At most three points for each inner corner and one for each end: a trace of 4 needs 3 * 2 + 2
  // = 8 of the 12.
  const int cap = 3 * tc;
  DPOINT* w = static_cast<DPOINT*>(cl_malloc((U32)(sizeof(DPOINT) * (size_t)cap)));
  if (w == nullptr) {
    o->workCount = 0;
    return;
  }
  const DPOINT* t = o->trace;
  int n = 0;
  double a0 = getazmd(&t[0], &t[1]);
  DPOINT q{};
  // A positive offset lies to the right of travel: heading along +x with d = 5, the point moves to
  // y - 5.
  dnewpt(&q, &t[0], a0 - CL_HALF_PI, d);
  w[n++] = q;
  auto add = [&](const DPOINT& p) {
    if (n < cap) AddNewTrackPoint(p.x, p.y, w, &n);
  };
  const bool negative = d < 0;
  for (int i = 1; i <= tc - 2 && n < cap - 3; i++) {
    const DPOINT& P = t[i];
    const double a1 = getazmd(&t[i], &t[i + 1]);
    const double turn = DeltaAZ(&a0, &a1);
    const double b = BTWNTWOPI(a0 + (turn + CL_PI) / 2);
    // On the inside of a bend one point on the bisector is enough; on the outside three points
    // round the corner. Turning from +x to +y at (0, 0) with d = 5 gives (0, -5), about (3.54,
    // -3.54) and (5, 0).
    if ((turn < 0) != negative) {
      double r = d / sin((CL_PI - fabs(turn)) / 2);
      r = d > 0 ? std::min(r, d) : std::max(r, d);
      add(DPOINT{P.x - r * cos(b), P.y - r * sin(b)});
    } else {
      add(DPOINT{P.x + d * cos(a0 - CL_HALF_PI), P.y + d * sin(a0 - CL_HALF_PI)});
      add(DPOINT{P.x - d * cos(b), P.y - d * sin(b)});
      add(DPOINT{P.x + d * cos(a1 - CL_HALF_PI), P.y + d * sin(a1 - CL_HALF_PI)});
    }
    a0 = a1;
  }
  const double al = getazmd(&t[tc - 2], &t[tc - 1]);
  dnewpt(&q, &t[tc - 1], al - CL_HALF_PI, d);
  add(q);
  o->work = w;
  o->workCount = n;
  // RemoveKnots and SmoothTrackLine may put another array behind o->work, so w must not be used
  // from here on.
  o->workCount = RemoveKnots(o->workCount, &o->work, d, o->knotWindow);
  o->workCount = SmoothTrackLine(o->workCount, &o->work, o->smoothLevel);
}
