// The contour-following calls the navigation engine makes, on a null
// object: nothing to track, select or highlight, no depths; an option
// outside 1 to 7 gives nothing.
#include <gtest/gtest.h>

#include "lakechart/lc_services.h"

TEST(LakeChartServices, NullObjectsAndUnknownOptions) {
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
