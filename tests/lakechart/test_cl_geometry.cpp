// Track geometry: rounding, angles, segment crossings, resampling (with a
// polyline of no length, which gave NaN points), smoothing, the parallel
// offset with its corner points and the removal of a knot.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lake_fixture.h"
#include "lakechart/cl_contour.h"
#include "lakechart/cl_geometry.h"

namespace {

using Geometry = LakeFixture;

DPOINT* HeapPoints(const std::vector<DPOINT>& v) {
  DPOINT* p = static_cast<DPOINT*>(cl_malloc((U32)(sizeof(DPOINT) * v.size())));
  for (size_t i = 0; i < v.size(); i++) p[i] = v[i];
  return p;
}

double Rad(double deg) { return deg / CL_DEG_PER_RAD; }

}  // namespace

TEST(GeometryRules, RoundingAnglesAndAzimuths) {
  EXPECT_EQ(ININT(2.5), 3);
  EXPECT_EQ(ININT(-2.5), -3);
  EXPECT_EQ(ININT(-0.49), 0);
  CL_POINT c{};
  const DPOINT d{-0.5, 0.49};
  DPOINTtoCL_POINT(&c, &d);
  EXPECT_EQ(c.x, -1);
  EXPECT_EQ(c.y, 0);
  EXPECT_DOUBLE_EQ(BTWNTWOPI(-CL_PI / 2), 3 * CL_PI / 2);
  EXPECT_DOUBLE_EQ(BTWNTWOPI(0), 0);
  EXPECT_DOUBLE_EQ(BTWNTWOPI(CL_TWO_PI + 1), 1);
  const DPOINT o{0, 0}, n{0, 1}, w{-1, 0};
  EXPECT_EQ(GetAZMInDegrees(&o, &n), 90);
  EXPECT_EQ(GetAZMInDegrees(&o, &w), 180);
  const double a = Rad(350), b = Rad(10);
  EXPECT_NEAR(DeltaAZ(&a, &b) * CL_DEG_PER_RAD, 20, 1e-9);
  EXPECT_NEAR(DeltaAZ(&b, &a) * CL_DEG_PER_RAD, -20, 1e-9);
  DPOINT out{};
  dnewpt(&out, &o, Rad(90), 5);
  EXPECT_NEAR(out.x, 0, 1e-9);
  EXPECT_NEAR(out.y, 5, 1e-9);
}

TEST(GeometryRules, SegmentCrossings) {
  struct Case {
    DPOINT p1, p2, q1, q2;
    int crosses;
    DPOINT at;
  } cases[] = {
      {{0, 0}, {10, 0}, {0, 5}, {10, 5}, 0, {}},       // parallel
      {{0, 0}, {10, 0}, {12, 0}, {20, 0}, 0, {}},      // on one line
      {{0, 0}, {10, 10}, {0, 10}, {10, 0}, 1, {5, 5}},  // crossing
      {{0, 0}, {4, 4}, {0, 10}, {10, 0}, 0, {}},       // the lines cross past the first segment
      {{5, -5}, {5, 5}, {0, 0}, {10, 0}, 1, {5, 0}},   // a vertical one
      {{0, 0}, {10, 0}, {5, -5}, {5, 5}, 1, {5, 0}},
  };
  for (const Case& c : cases) {
    const double a1 = getazmd(&c.p1, &c.p2), a2 = getazmd(&c.q1, &c.q2);
    DPOINT x{-1, -1};
    EXPECT_EQ(IntersectLines(&c.p1, &c.p2, &a1, &c.q1, &c.q2, &a2, &x), c.crosses) << c.q1.x << "," << c.q1.y;
    if (c.crosses) {
      EXPECT_NEAR(x.x, c.at.x, 1e-6);
      EXPECT_NEAR(x.y, c.at.y, 1e-6);
    }
  }
}

TEST_F(Geometry, ResamplingAStraightLine) {
  std::vector<DPOINT> line;
  for (int i = 0; i <= 10; i++) line.push_back({10.0 * i, 0});
  DPOINT* p = HeapPoints(line);
  const int n = ReSampleToOriginalSpacing(11, &p, 10);
  ASSERT_EQ(n, 10);
  for (int i = 0; i < 9; i++) EXPECT_NEAR(p[i].x, 10.0 * i, 1e-9) << i;
  EXPECT_DOUBLE_EQ(p[9].x, 100) << "the outputs ran out: the last is the input's end";
  cl_free(p);
  // A polyline of no length: its point, never NaN.
  p = HeapPoints({{5, 7}, {5, 7}, {5, 7}});
  ASSERT_EQ(ReSampleToOriginalSpacing(3, &p, 4), 4);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(p[i].x, 5) << i;
    EXPECT_EQ(p[i].y, 7) << i;
  }
  cl_free(p);
  EXPECT_EQ(ClHeapUnitsAllocated(), 0u);
}

TEST_F(Geometry, Smoothing) {
  DPOINT* p = HeapPoints({{0, 0}, {1, 3}, {2, 0}});
  ASSERT_EQ(SmoothTrackLine(3, &p, 1), 3);
  EXPECT_NEAR(p[1].x, 1, 1e-9);
  EXPECT_NEAR(p[1].y, 1, 1e-9);
  EXPECT_EQ(p[0].y, 0);
  EXPECT_EQ(p[2].y, 0);
  EXPECT_EQ(SmoothTrackLine(3, &p, 2), 3) << "too few points for five: as they are";
  EXPECT_NEAR(p[1].y, 1, 1e-9);
  cl_free(p);
  p = HeapPoints({{0, 0}, {1, 5}, {2, 0}, {3, 5}, {4, 0}});
  ASSERT_EQ(SmoothTrackLine(5, &p, 2), 5);
  EXPECT_NEAR(p[2].y, 2, 1e-9);
  EXPECT_NEAR(p[1].y, 5.0 / 3, 1e-9);
  cl_free(p);
}

TEST_F(Geometry, TheOffsetLiesRightOfTravelWithCornerPoints) {
  FTC_CONTOUR o{};
  std::vector<DPOINT> t;
  for (int i = 0; i <= 10; i++) t.push_back({1000.0 + 10 * i, 5000});
  o.trace = HeapPoints(t);
  o.traceCount = (int)t.size();
  o.contourOffset = 5;
  o.knotWindow = 20;
  OffsetTrackPoints(&o);
  ASSERT_GE(o.workCount, 2);
  for (int i = 0; i < o.workCount; i++) EXPECT_NEAR(o.work[i].y, 4995, 1e-9) << "5 m south of a west-east line";
  cl_free(o.work);
  cl_free(o.trace);
  // A right-angle turn to the left (east, then north) with the offset on
  // the right: the outer side, three points round the corner.
  o = FTC_CONTOUR{};
  o.trace = HeapPoints({{0, 0}, {100, 0}, {100, 100}});
  o.traceCount = 3;
  o.contourOffset = 5;
  OffsetTrackPoints(&o);
  ASSERT_EQ(o.workCount, 5);
  EXPECT_NEAR(o.work[1].x, 100, 1e-9);
  EXPECT_NEAR(o.work[1].y, -5, 1e-9);
  EXPECT_NEAR(o.work[2].x, 100 + 5 * cos(Rad(45)), 1e-9);
  EXPECT_NEAR(o.work[2].y, -5 * sin(Rad(45)), 1e-9);
  EXPECT_NEAR(o.work[3].x, 105, 1e-9);
  EXPECT_NEAR(o.work[3].y, 0, 1e-9);
  cl_free(o.work);
  // Offset 0: the trace as it is.
  o.work = nullptr;
  o.contourOffset = 0;
  OffsetTrackPoints(&o);
  ASSERT_EQ(o.workCount, 3);
  EXPECT_EQ(o.work[1].x, 100);
  cl_free(o.work);
  cl_free(o.trace);
  EXPECT_EQ(ClHeapUnitsAllocated(), 0u);
}

// An offset on the inner side of a hairpin loops back on itself; the knot
// is cut at the crossing.
TEST_F(Geometry, AKnotIsRemoved) {
  // A polyline that crosses itself: 0 -> 4 east, up, back west past its
  // start, and down across the first leg.
  DPOINT* p = HeapPoints({{0, 0}, {40, 0}, {40, 10}, {20, 10}, {20, -10}, {10, -20}});
  const int n = RemoveKnots(6, &p, 1.0, 6);
  ASSERT_GE(n, 3);
  EXPECT_NEAR(p[1].x, 20, 1e-6) << "cut at the crossing (20, 0)";
  EXPECT_NEAR(p[1].y, 0, 1e-6);
  for (int i = 0; i < n; i++) EXPECT_FALSE(p[i].x == 40 && p[i].y == 10) << "the loop's corner is gone";
  cl_free(p);
  EXPECT_EQ(ClHeapUnitsAllocated(), 0u);
}
