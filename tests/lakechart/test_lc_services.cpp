// The contour-following calls the navigation engine makes (lc_services.h),
// as it makes them: a pick through the instance at a position near the
// generator's straight line 30, the selection in its two colours, a track
// of one direction at an offset with its depths, the highlight, and the
// options and objects it is refused.
#include <gtest/gtest.h>

#include <cmath>

#include "lake_fixture.h"
#include "lakechart/cl_utm.h"
#include "lakechart/lc_services.h"

namespace {

using LakeChartServices = LakeFixture;

}  // namespace

TEST_F(LakeChartServices, APickSelectedTrackedAndHighlighted) {
  lakegen::Set set;
  ASSERT_TRUE(lakegen::ContourSet("straight", &set));
  WriteSet(set);
  ClInstanceHandle h = ClCreateInstance(m_card.c_str());
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(IsFTCCompatible());
  double lat = 0, lon = 0;
  UTMtoLL(CL_WGS84, lakegen::CENTRE_N - 3, lakegen::CENTRE_E, lakegen::ZONE, 1, &lat, &lon);
  char text[32] = "";
  int depth = 0, azimuth[2] = {}, deeper[2] = {}, picked[2] = {};
  TARQ_CONTOUR* pick =
      ClTARQPilotInit(h, lat, lon, 2.0, 60, 0, 8.0, text, &depth, azimuth, deeper, picked);
  ASSERT_NE(pick, nullptr);
  EXPECT_STREQ(text, "30 feet");
  EXPECT_EQ(depth, 30);
  const U32 colours[2] = {0x00FF7C52, 0x0000FFFF};
  EXPECT_TRUE(TARQGlidraEnableSelectionImage(pick, colours, 1, 0));
  // Options outside 1 to 7 are refused; the pick stays as it was.
  for (U32 option : {0u, 8u, 0xFFFFFFFFu})
    EXPECT_EQ(TARQGlidraRequestTrack(pick, option, 0, 0, 0, 0, 5.0, 20, 0, 1), nullptr) << option;
  // Direction 1, 5 m beside the line (knots within |offset| + 15 points, no
  // smoothing), with depths.
  TARQ_CONTOUR* track = TARQGlidraRequestTrack(pick, 1, 0, 0, 0, 0, 5.0, 20, 0, 1);
  ASSERT_NE(track, nullptr);
  ASSERT_NE(track, pick);
  int n = 0;
  const POINT* points = GetFTCTrack(track, &n);
  ASSERT_EQ(n, 60);
  int nd = 0;
  const S32* depths = GetFTCTrackDepths(track, &nd);
  ASSERT_EQ(nd, n);
  // 5 m off the line (points in micro-degrees east and north): eastward
  // its right is south, in the area 30 to 35 feet; westward north, in 20
  // to 25 (x 10, the middle of the range).
  const bool eastward = points[n - 1].x > points[0].x;
  for (int i = 1; i < n - 1; i++) EXPECT_EQ(depths[i], eastward ? 325 : 225) << i;
  EXPECT_NEAR(points[n / 2].y * 1e-6, lat, 1e-3);
  EXPECT_EQ(TARQGlidraEnableSelectedContourHighlight(track, 0, 1), track);
  EXPECT_FALSE(IsFTCTrackContinuous(track));
  EXPECT_EQ(TARQGlidraClear(track), nullptr);
  EXPECT_EQ(TARQGlidraClear(pick), nullptr);
  EXPECT_EQ(TARQGlidraEnableSelectedContourHighlight(nullptr, 0, 0), nullptr) << "no highlight left";
  ClDestroyInstance(h);
  EXPECT_EQ(ClHeapUnitsAllocated(), 0u) << "the objects gave back all they took";
}

TEST(LakeChartServicesNull, NullObjects) {
  int n = 99;
  EXPECT_EQ(GetFTCTrackDepths(nullptr, &n), nullptr);
  EXPECT_EQ(n, 0);
  n = 99;
  EXPECT_EQ(GetFTCTrack(nullptr, &n), nullptr);
  EXPECT_EQ(n, 0);
  const U32 colours[2] = {0x00FF7C52, 0x0000FFFF};
  EXPECT_FALSE(TARQGlidraEnableSelectionImage(nullptr, colours, 1, 0));
  EXPECT_EQ(TARQGlidraEnableSelectedContourHighlight(nullptr, 0, 0), nullptr);
  EXPECT_EQ(TARQGlidraRequestTrack(nullptr, 6, 0, 0, 0, 0, 10.0, 1, 0, 0), nullptr);
  EXPECT_EQ(TARQGlidraClear(nullptr), nullptr);
}
