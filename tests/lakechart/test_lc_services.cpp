// The least lake chart library: no contour, no depths, nothing to release.
#include <gtest/gtest.h>

#include "lakechart/lc_services.h"

TEST(LakeChartServices, NoDatabaseNoContourNoDepths) {
  int n = 99;
  EXPECT_EQ(GetFTCTrackDepths(nullptr, &n), nullptr);
  EXPECT_EQ(n, 0);
  n = 99;
  EXPECT_EQ(GetFTCTrack(nullptr, &n), nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(IsFTCCompatible());
  const U32 colours[2] = {0x00FF7C52, 0x0000FFFF};
  EXPECT_FALSE(TARQGlidraEnableSelectionImage(nullptr, colours, 1, 0));
  EXPECT_EQ(TARQGlidraEnableSelectedContourHighlight(nullptr, 0, 0), nullptr);
  EXPECT_EQ(TARQGlidraRequestTrack(nullptr, 6, 0, 0, 0, 0, 10.0, 1, 0, 0), nullptr);
  EXPECT_EQ(TARQGlidraClear(nullptr), nullptr);
}
