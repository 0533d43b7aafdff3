// Depth and zoom ranges: depth to samples, the automatic lower range and its
// decay, the conversions and split copies, the side ranges, the zoom band
// and the bottom lock.
#include <gtest/gtest.h>

#include "sonar/s_depth.h"
#include "sonarview_test.h"

namespace {

class Ranges : public SonarViewTest {
 protected:
  void SetUp() override {
    SonarViewTest::SetUp();
    setFloat("IDEP", 0.0f);
  }
  static void depth(float metres) { setFloat("IDEP", metres); }
  static float rangeFor(float metres) {
    return (float)S_DEPTH_u16SelectDepthRange((U16)(metres + 0.5f), U_METRES);
  }
  SONAR_WINDOW* W = SonarViewInfo.Window;
};

}  // namespace

TEST_F(Ranges, DepthToSamples) {
  struct Case {
    U32 speed, digits;
    UNIT_TYPE units;
    U32 samples;
  } cases[] = {{1500, 10, U_METRES, 513},  // 13,333 us
               {1463, 10, U_METRES, 526},  // 13,670 us
               {1500, 0, U_METRES, 0},     {1500, 100, U_FEET, 1563}, {1500, 5, U_FATHOMS, 469}};
  for (const Case& c : cases) {
    g_u32SpeedOfSoundInWater = c.speed;
    EXPECT_EQ(u32CalculateSamples(c.digits, c.units), c.samples) << c.speed << " " << c.digits << " " << c.units;
  }
  EXPECT_EQ(u32MetresToDigits(9.5f, U_METRES), 10u);
  EXPECT_EQ(u32MetresToDigits(3.0f, U_FEET), 10u);
  EXPECT_EQ(u32MetresToDigits(-4.0f, U_METRES), 0u);
  EXPECT_EQ(u32MetresToDigits(1e30f, U_METRES), 100000u);
}

TEST_F(Ranges, AutomaticLowerRangeHoldsTheDeepestDepthFiveSeconds) {
  depth(30.0f);
  vAutoSelectLowerDepthRangeAt(1000);
  const float deep = rangeFor(30.0f);
  EXPECT_FLOAT_EQ(W[0].fLowerDisplayedMetres, deep);
  depth(12.0f);
  vAutoSelectLowerDepthRangeAt(5000);
  EXPECT_FLOAT_EQ(W[0].fLowerDisplayedMetres, deep);
  vAutoSelectLowerDepthRangeAt(6000);  // 5 s: still held
  EXPECT_FLOAT_EQ(W[0].fLowerDisplayedMetres, deep);
  // 10 s on: 12 + 18 x 5000 / 10000 = 21 m.
  vAutoSelectLowerDepthRangeAt(11000);
  EXPECT_FLOAT_EQ(W[0].fLowerDisplayedMetres, rangeFor(21.0f));
  for (U64 t = 12000; t < 60000; t += 1000) vAutoSelectLowerDepthRangeAt(t);
  EXPECT_FLOAT_EQ(W[0].fLowerDisplayedMetres, rangeFor(12.0f));
  EXPECT_FLOAT_EQ(T_N_HISTORY_fGetLowerRangeForDisplay(), rangeFor(12.0f));  // "YSLD" absent: automatic
  setFloat("YSLD", 20.0f);
  EXPECT_FLOAT_EQ(T_N_HISTORY_fGetLowerRangeForDisplay(), 20.0f);

  // A deepest depth above the upper range gives the range for the upper range.
  W[0].fUpperDisplayedMetres = 50.0f;
  vAutoSelectLowerDepthRangeAt(61000);
  EXPECT_FLOAT_EQ(W[0].fLowerDisplayedMetres, rangeFor(50.0f));
  EXPECT_GT(W[0].fLowerDisplayedMetres, 50.0f);
}

TEST_F(Ranges, ConversionPublishesAndCopiesToTheCompanion) {
  struct Case {
    LAYER_ID view;
    int companion;
  } cases[] = {{PLUMBSCAN_PLUS_2D_VIEW_PRIORITY, 1}, {PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY, 3},
               {SONAR_VIEW_PRIORITY, -1}};
  for (const Case& c : cases) {
    for (SONAR_WINDOW& w : SonarViewInfo.Window) w = SONAR_WINDOW{};
    vResetRangeMemory();
    pSonarRangeInputs()->eView = c.view;
    W[0].fUpperDisplayedMetres = 2.0f;
    W[0].fLowerDisplayedMetres = 40.0f;
    bForceResample = FALSE;
    vCalculateDisplayedDepthRanges(FALSE);
    EXPECT_EQ(W[0].u32UpperDigits, 2u);
    EXPECT_EQ(W[0].u32LowerDigits, 40u);
    EXPECT_EQ(W[0].u32LowerSample, u32CalculateSamples(40, U_METRES));
    EXPECT_TRUE(W[0].bTriggerTotalScreenUpdate);
    EXPECT_TRUE(bForceResample);
    EXPECT_FLOAT_EQ(getFloat("CSLD"), 40.0f);
    for (U32 w = 1; w < SONAR_WINDOWS; w++) {
      const bool copy = (int)w == c.companion;
      EXPECT_EQ(W[w].u32UpperSample, copy ? W[0].u32UpperSample : 0u) << c.view << " " << w;
      EXPECT_EQ(W[w].u32LowerDigits, copy ? 40u : 0u) << c.view << " " << w;
      EXPECT_EQ(!!W[w].bTriggerTotalScreenUpdate, copy) << c.view << " " << w;
    }
    // The same range again changes nothing; a forced call redoes it all.
    W[0].bTriggerTotalScreenUpdate = FALSE;
    setFloat("CSLD", 0.0f);
    vCalculateDisplayedDepthRanges(FALSE);
    EXPECT_FALSE(W[0].bTriggerTotalScreenUpdate);
    EXPECT_FLOAT_EQ(getFloat("CSLD"), 0.0f);
    vCalculateDisplayedDepthRanges(TRUE);
    EXPECT_TRUE(W[0].bTriggerTotalScreenUpdate);
    EXPECT_FLOAT_EQ(getFloat("CSLD"), 40.0f);
  }
  // The split copy: window 3 in view 42, window 1 elsewhere.
  W[0].bManualDepthRange = TRUE;
  pSonarRangeInputs()->eView = PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY;
  vSetSplitSonarRange();
  EXPECT_FLOAT_EQ(W[3].fLowerDisplayedMetres, 40.0f);
  EXPECT_TRUE(W[3].bManualDepthRange);
  pSonarRangeInputs()->eView = SONAR_DUAL_BEAM_VIEW_PRIORITY;
  vSetSplitSonarRange();
  EXPECT_FLOAT_EQ(W[1].fUpperDisplayedMetres, 2.0f);
  EXPECT_EQ(W[1].u32LowerSample, W[0].u32LowerSample);
}

TEST_F(Ranges, AutomaticSideRangeFollowsTheDepth) {
  struct Case {
    float depth, range;
  } cases[] = {{2.0f, 15.24f},  // 6.6 ft: 50 ft
               {5.0f, 25.0f},   // 16.4 ft: 5 x 5 m
               {7.0f, 30.48f},  // 23 ft: 100 ft
               {9.0f, 36.0f},   // 29.5 ft: 118.1 ft
               {13.0f, 45.72f}, // 42.7 ft: 150 ft
               {20.0f, 60.0f},  // 65.6 ft: 196.9 ft
               {30.0f, 73.152f}, {80.0f, 73.152f}};  // at most 240 ft
  for (const Case& c : cases) EXPECT_NEAR(fAutomaticSideRange(c.depth), c.range, 0.01f) << c.depth;

  // A side-looking transducer with the side range set to 0 (automatic).
  setU32("YST3", 10);
  setFloat("SSDR", 0.0f);
  depth(5.0f);
  vSetSideBeamRange(FALSE);
  EXPECT_NEAR(W[1].fLowerDisplayedMetres, 25.0f, 0.01f);
  EXPECT_NEAR(getFloat("CFKR"), 25.0f, 0.01f);
  EXPECT_EQ(W[1].u32LowerDigits, 25u);
  EXPECT_EQ(W[1].u32UpperSample, 0u);
  EXPECT_TRUE(W[1].bManualDepthRange);
  EXPECT_EQ(W[2].u32LowerDigits, 25u);
  EXPECT_TRUE(W[2].bTriggerTotalScreenUpdate);
  // 1.9 m further keeps the range; 2.0 m recomputes it.
  depth(6.9f);
  vSetSideBeamRange(FALSE);
  EXPECT_NEAR(W[1].fLowerDisplayedMetres, 25.0f, 0.01f);
  depth(7.0f);
  vSetSideBeamRange(FALSE);
  EXPECT_NEAR(W[1].fLowerDisplayedMetres, 30.48f, 0.01f);
  // A side range set by the user is kept; "CFKR" then reads 0.
  setFloat("SSDR", 36.0f);
  vSetSideBeamRange(FALSE);
  EXPECT_FLOAT_EQ(W[1].fLowerDisplayedMetres, 36.0f);
  EXPECT_FLOAT_EQ(getFloat("CFKR"), 0.0f);
  EXPECT_EQ(W[1].u32LowerDigits, 36u);

  // Without a side-looking transducer: the main range up to 50 m (160 ft).
  setU32("YST3", 2);
  W[0].fLowerDisplayedMetres = 80.0f;
  W[0].bManualDepthRange = TRUE;
  vSetSideBeamRange(TRUE);
  EXPECT_FLOAT_EQ(W[1].fLowerDisplayedMetres, 50.0f);
  EXPECT_FALSE(W[1].bManualDepthRange);
  W[0].fLowerDisplayedMetres = 30.0f;
  vSetSideBeamRange(TRUE);
  EXPECT_FLOAT_EQ(W[1].fLowerDisplayedMetres, 30.0f);
  EXPECT_FLOAT_EQ(W[4].fLowerDisplayedMetres, 30.0f);
  EXPECT_TRUE(W[1].bManualDepthRange);
  SonarViewInfo.unitsDepth = U_FEET;
  W[0].fLowerDisplayedMetres = 80.0f;
  vSetSideBeamRange(TRUE);
  EXPECT_NEAR(W[1].fLowerDisplayedMetres, 48.768f, 0.001f);
}

TEST_F(Ranges, ZoomBandKeepsTheBottomInView) {
  pSonarRangeInputs()->eView = SONAR_ZOOM_VIEW_PRIORITY;
  W[0].fUpperDisplayedMetres = 0.0f;
  W[0].fLowerDisplayedMetres = 40.0f;
  SonarViewInfo.u32ZoomLevel = 1;  // 4x: a 10 m band
  vSetupZoomRange(FALSE);  // no depth yet: nothing
  EXPECT_EQ(W[1].u32LowerDigits, 0u);
  EXPECT_FALSE(W[1].bTriggerTotalScreenUpdate);
  depth(7.0f);  // p = 0.7: the band stays at 0..10 m
  vSetupZoomRange(FALSE);
  EXPECT_EQ(W[1].u32UpperDigits, 0u);
  EXPECT_EQ(W[1].u32LowerDigits, 10u);
  EXPECT_FLOAT_EQ(W[1].fLowerDisplayedMetres, 10.0f);
  EXPECT_EQ(W[1].u32LowerSample, u32CalculateSamples(10, U_METRES));
  EXPECT_TRUE(W[1].bTriggerTotalScreenUpdate);
  W[1].bTriggerTotalScreenUpdate = FALSE;
  vSetupZoomRange(FALSE);  // unchanged: no redraw
  EXPECT_FALSE(W[1].bTriggerTotalScreenUpdate);
  depth(9.5f);  // p = 0.95: the top moves to 9.5 - 6.5 = 3 m
  vSetupZoomRange(FALSE);
  EXPECT_EQ(W[1].u32UpperDigits, 3u);
  EXPECT_EQ(W[1].u32LowerDigits, 13u);
  EXPECT_TRUE(W[1].bTriggerTotalScreenUpdate);
  depth(3.5f);  // p = 0.05: the bottom goes to 0.85 of the band, 3.5 - 8.5 < 0
  vSetupZoomRange(FALSE);
  EXPECT_EQ(W[1].u32UpperDigits, 0u);

  // Every level of the table, and a level beyond it taken as the last.
  const U32 bands[] = {20, 10, 7, 5, 5, 5};
  for (U32 level = 0; level < 6; level++) {
    SonarViewInfo.u32ZoomLevel = level == 5 ? 0xFFFFFFFF : level;
    vSetupZoomRange(TRUE);
    EXPECT_EQ(W[1].u32LowerDigits - W[1].u32UpperDigits, bands[level]) << level;
  }
  EXPECT_EQ(u32ZoomLevelIndex(3), 3u);
  EXPECT_EQ(u32ZoomLevelIndex(4), 3u);
}

TEST_F(Ranges, BottomLockTenMetresAboveTwoBelow) {
  depth(25.0f);
  SonarViewInfo.bBottomLockZoom = TRUE;
  SonarViewInfo.fBottomRange = 10.0f;
  vSetupZoomRange(FALSE);
  EXPECT_EQ(W[1].u32UpperDigits, 10u);
  EXPECT_EQ(W[1].u32UpperSample, u32CalculateSamples(10, U_METRES));
  EXPECT_EQ(W[1].u32LowerSample, u32CalculateSamples(10, U_METRES) / 5);
  EXPECT_FLOAT_EQ(W[1].fUpperDisplayedMetres, 10.0f);
  EXPECT_FLOAT_EQ(W[1].fLowerDisplayedMetres, 2.0f);
  EXPECT_EQ(W[1].u32LowerDigits, 0u);
  EXPECT_FALSE(W[1].bManualDepthRange);
  EXPECT_TRUE(W[1].bTriggerTotalScreenUpdate);
  W[1].bTriggerTotalScreenUpdate = FALSE;
  vSetupZoomRange(FALSE);
  EXPECT_FALSE(W[1].bTriggerTotalScreenUpdate);
}

TEST_F(Ranges, AnUnknownDepthUnitIsTakenAsMetres) {
  // "YUDP" can come from another unit or a card script: the side range
  // neither stops the unit nor divides by a missing unit.
  SonarViewInfo.unitsDepth = (UNIT_TYPE)99;
  setU32("YST3", 2);
  W[0].fLowerDisplayedMetres = 80.0f;
  vSetSideBeamRange(TRUE);
  EXPECT_FLOAT_EQ(W[1].fLowerDisplayedMetres, 50.0f);
  EXPECT_EQ(W[1].u32LowerDigits, 50u);
  depth(20.0f);
  vAutoSelectLowerDepthRangeAt(1000);
  EXPECT_FLOAT_EQ(W[0].fLowerDisplayedMetres, rangeFor(20.0f));
}
