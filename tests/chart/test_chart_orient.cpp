// Chart orientation, vessel offset, auto zoom and auto range as tables: the
// angle of each orientation and what it falls back on, the held offset
// direction, the offset's extents and hysteresis, the speed ranges and the
// settled range change, and the auto-range clamp.
#include <gtest/gtest.h>

#include <math.h>
#include <unistd.h>

#include <vector>

#include "chart/t_chart_orient.h"
#include "pelvar_task_test.h"
#include "system/u_convert.h"

namespace {

class ChartOrient : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    T_CHART_vResetOrientation();
  }
  static void U(const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  }
  static void F(const char (&id)[5], float v) {
    H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  }
  static void B(const char (&id)[5], BOOLEAN v) {
    H_DATABASE_bUpdateEverythingBoolean(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  }
  // The item gone stale: written again with a one-second time-out, which
  // is waited out (polled, at most 3 s).
  static void Invalid(const char (&id)[5]) {
    DB_DATA_TYPE v;
    ASSERT_TRUE(H_DATABASE_bFetch(FCID(id), &v, nullptr, nullptr));
    H_DATABASE_bUpdateEverything(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, 1);
    BOOLEAN bValid = TRUE;
    for (int i = 0; i < 300 && H_DATABASE_bFetch(FCID(id), nullptr, &bValid, nullptr) && bValid; i++) usleep(10000);
  }
  static float Fl(const char (&id)[5]) {
    float f = -999;
    H_DATABASE_bFetchFloat(FCID(id), &f, nullptr, nullptr);
    return f;
  }
  static S32 S(const char (&id)[5]) {
    S32 v = -999;
    H_DATABASE_bFetchS32(FCID(id), &v, nullptr, nullptr);
    return v;
  }
  // Metres per second of a speed in miles per hour.
  static float Mph(double mph) { return (float)(mph / 2.2369362920544025); }
};

}  // namespace

TEST_F(ChartOrient, EachOrientationAndItsFallbacks) {
  struct Case {
    const char* what;
    U32 scor;
    bool cursor;
    float ichh, ihdc, ihdg;
    bool hdcValid, hdgValid;
    S32 want;
  } cases[] = {
      {"north up, whatever the heading", 0, false, 0, 123, 77, true, true, 0},
      {"an unknown orientation is north up", 7, false, 0, 123, 77, true, true, 0},
      {"heading up takes the compass first", 1, false, 0, 123.4f, 77, true, true, 123},
      {"heading up without a compass takes the heading", 1, false, 0, 123, 77.6f, false, true, 78},
      {"heading up with neither valid", 1, false, 0, 123, 77, false, false, 0},
      {"an active cursor keeps the angle it was turned to", 1, true, 211.5f, 123, 77, true, true, 212},
      {"north up with the cursor keeps the cursor's angle", 0, true, 30.2f, 123, 77, true, true, 30},
  };
  for (const Case& c : cases) {
    PelvarDatabaseTest::SetUp();
    T_CHART_vResetOrientation();
    U("SCOR", c.scor);
    F("ICHH", c.ichh);
    F("IHDC", c.ihdc);
    F("IHDG", c.ihdg);
    if (!c.hdcValid) Invalid("IHDC");
    if (!c.hdgValid) Invalid("IHDG");
    EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(c.cursor ? TRUE : FALSE), c.want) << c.what;
  }
  // No orientation at all: 0.
  PelvarDatabaseTest::SetUp();
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 0);
}

TEST_F(ChartOrient, CourseUpBeforeNavigationKeepsTheStartHeadingUntilTheBoatMakesWay) {
  U("SCOR", 2);
  F("IHDG", 40.0f);
  F("ISOG", 0.5f);  // 1.8 km/h: lying still
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 40);
  F("IHDG", 95.0f);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 40) << "the heading taken at start-up is kept";
  // 2.16 km/h is the edge: 0.6 m/s is 2.16 km/h, just above it.
  F("ISOG", 0.6f);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 95);
  F("ISOG", 0.59f);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 40);
  // The chart task's grabbed heading replaces the start-up one.
  T_CHART_vGrabInstantaneousHeading(TRUE, 181.6f);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 182);
}

TEST_F(ChartOrient, CourseUpFollowsTheTrackWhileNavigatingAndKeepsItAfterwards) {
  U("SCOR", 2);
  F("IHDG", 10.0f);
  F("ISOG", 5.0f);
  U("INIP", 1);
  F("TRKQ", 250.4f);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 250);
  // The trolling motor's autopilot heading (plus one) wins over the track.
  U("GLAH", 91);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 90);
  U("GLAH", 0);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 250);
  // Navigation ends: the last course-up angle stays, whatever the heading.
  U("INIP", 0);
  F("IHDG", 33.0f);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 250);
  // A motor following a path counts as navigating (its autopilot heading is
  // then not read).
  B("GLNO", TRUE);
  U("GLMD", 2);
  U("GLAH", 51);
  F("TRKQ", 120.0f);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 120);
  U("GLMD", 4);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 120) << "the last angle, not the autopilot's";
}

TEST_F(ChartOrient, TheOffsetDirectionIsHeldWhileTheHeadingWandersWithin14Degrees) {
  F("OMLC", CHART_OFFSET_NO_DIRECTION);
  F("OMPC", 0);
  U("OMCC", 0);
  float a = 0;
  // The first frame: no direction yet.
  ASSERT_TRUE(T_CHART_bGetVesselOffsetAngle(FALSE, 100, FALSE, &a));
  EXPECT_EQ(a, 100.0f);
  F("OMLC", a);
  F("OMPC", 100);
  ASSERT_TRUE(T_CHART_bGetVesselOffsetAngle(FALSE, 110, FALSE, &a));
  EXPECT_EQ(a, 100.0f);
  EXPECT_EQ(S("OMCC"), 1);
  F("OMPC", 110);
  ASSERT_TRUE(T_CHART_bGetVesselOffsetAngle(FALSE, 114, FALSE, &a));
  EXPECT_EQ(a, 100.0f) << "14 degrees off the held direction";
  EXPECT_EQ(S("OMCC"), 2);
  // 15 degrees off the held direction: the heading is taken at once.
  F("OMPC", 114);
  ASSERT_TRUE(T_CHART_bGetVesselOffsetAngle(FALSE, 115, FALSE, &a));
  EXPECT_EQ(a, 115.0f);
  EXPECT_EQ(S("OMCC"), 0);
  // A turn of 15 between two frames, though within 14 of the held one.
  F("OMLC", 100);
  F("OMPC", 80);
  ASSERT_TRUE(T_CHART_bGetVesselOffsetAngle(FALSE, 95, FALSE, &a));
  EXPECT_EQ(a, 95.0f);
  // Across north: 355 and 5 are 10 apart.
  F("OMLC", 355);
  F("OMPC", 358);
  ASSERT_TRUE(T_CHART_bGetVesselOffsetAngle(FALSE, 5, FALSE, &a));
  EXPECT_EQ(a, 355.0f);
  // Held for 10000 frames, it follows the heading.
  U("OMCC", CHART_OFFSET_HOLD_FRAMES - 1);
  F("OMPC", 5);
  ASSERT_TRUE(T_CHART_bGetVesselOffsetAngle(FALSE, 5, FALSE, &a));
  EXPECT_EQ(a, 5.0f);
  EXPECT_EQ(S("OMCC"), 0);
  // Course up: no direction, nothing written.
  a = -1;
  EXPECT_FALSE(T_CHART_bGetVesselOffsetAngle(TRUE, 5, FALSE, &a));
  EXPECT_EQ(a, -1.0f);
  // The left pane keeps its own items.
  F("OLLC", 200);
  F("OLPC", 200);
  U("OLCC", 0);
  ASSERT_TRUE(T_CHART_bGetVesselOffsetAngle(FALSE, 205, TRUE, &a));
  EXPECT_EQ(a, 200.0f);
  EXPECT_EQ(S("OLCC"), 1);
}

TEST_F(ChartOrient, TheOffsetPushesTheCentreAheadToTheWindowsExtents) {
  NAV_VIEW_INFO nvi{};
  nvi.nWindowWidth = 800;
  nvi.nWindowHeight = 600;
  U("SVOS", 1);
  F("SNOS", 5.0f);
  struct Case {
    const char* what;
    S32 rotation;
    float heading, sog, lastX;
    bool want;
    float x, y;
  } cases[] = {
      // Heading north, north up: straight up by (600 - 105) / 3 = 165.
      {"north", 0, 0, 6.0f, 0, true, 0, 165},
      {"east", 0, 90, 6.0f, 0, true, 266, 0},
      {"south", 0, 180, 6.0f, 0, true, 0, -165},
      {"west", 0, 270, 6.0f, 0, true, -266, 0},
      // The corner ray (a = 45 + 90 = 135 is above 90 and below 180 - g).
      {"north-west", 0, 315, 6.0f, 0, true, -165, 165},
      // Heading up: straight up on the screen, which is east on the map.
      {"heading up", 90, 90, 6.0f, 0, true, 165, 0},
      // 0.3 m/s below with an offset in force: less than one mph, kept.
      {"just below, kept", 0, 0, 4.7f, 10, true, 0, 165},
      // 0.5 m/s below is more than one mph: zero displacement.
      {"too slow, dropped", 0, 0, 4.5f, 10, true, 0, 0},
      // Below without an offset in force: none.
      {"below, none in force", 0, 0, 4.7f, 0, true, 0, 0},
  };
  for (const Case& c : cases) {
    nvi.nChartRotation = c.rotation;
    nvi.fBoatHeading = c.heading;
    F("ISOG", c.sog);
    F("OSXS", c.lastX);
    F("OSYS", 0);
    float x = 99, y = 99;
    ASSERT_EQ(T_CHART_bGetVesselOffsetPixelDistance(&nvi, &x, &y, FALSE) != FALSE, c.want) << c.what;
    EXPECT_NEAR(x, c.x, 0.6) << c.what;
    EXPECT_NEAR(y, c.y, 0.6) << c.what;
  }
  float x = 0, y = 0;
  U("SVOS", 0);
  EXPECT_FALSE(T_CHART_bGetVesselOffsetPixelDistance(&nvi, &x, &y, FALSE)) << "offset off";
  U("SVOS", 1);
  nvi.nWindowWidth = 0;
  EXPECT_FALSE(T_CHART_bGetVesselOffsetPixelDistance(&nvi, &x, &y, FALSE)) << "no window";
  nvi.nWindowWidth = 800;
  Invalid("ISOG");
  EXPECT_FALSE(T_CHART_bGetVesselOffsetPixelDistance(&nvi, &x, &y, FALSE)) << "no speed";
}

TEST_F(ChartOrient, SpeedRangesAndAutoZoomScales) {
  struct Case {
    double mph;
    S32 range, scale;
  } cases[] = {{0, 0, 0}, {5.9, 0, 0}, {6, 1, 13}, {20, 1, 13}, {20.1, 2, 14}, {49, 2, 14}, {49.1, 3, 15}, {80, 3, 15}};
  for (const Case& c : cases) {
    EXPECT_EQ(T_CHART_s32GetSpeedRange((float)c.mph), c.range) << c.mph << " mph";
    // Through "ISOG" in m/s, a little inside the range's edge.
    const double inside = c.range == 0 ? c.mph : c.mph - (c.mph == 6 ? -0.01 : 0.01);
    F("ISOG", Mph(inside));
    EXPECT_EQ(T_CHART_s32GetAutoZoomScale(), c.scale) << c.mph << " mph";
  }
}

TEST_F(ChartOrient, ARangeChangeReportsOnceAfterThreeCalls) {
  struct Case {
    const char* what;
    std::vector<double> mph;
    std::vector<bool> want;
  } cases[] = {
      {"0 then 1, 1, 1", {0, 0, 0, 10, 10, 10, 10}, {false, false, false, false, false, true, false}},
      {"0 then 2, 2, 2: a jump never reports", {0, 0, 0, 30, 30, 30, 30}, {false, false, false, false, false, false, false}},
      {"2 back to 1", {30, 30, 30, 10, 10, 10}, {false, false, false, false, false, true}},
      {"1, 1, 0, 1, 1: unsettled", {0, 0, 10, 10, 0, 10, 10}, {false, false, false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    PelvarDatabaseTest::SetUp();
    T_CHART_vResetOrientation();
    B("SAZM", TRUE);
    for (size_t i = 0; i < c.mph.size(); i++) {
      F("ISOG", Mph(c.mph[i]));
      EXPECT_EQ(T_CHART_bCrossSpeedRange() != FALSE, c.want[i]) << c.what << ", call " << i;
    }
  }
  B("SAZM", FALSE);
  F("ISOG", Mph(10));
  for (int i = 0; i < 4; i++) EXPECT_FALSE(T_CHART_bCrossSpeedRange()) << "auto zoom off";
}

TEST_F(ChartOrient, AutoRangeIsClampedTo10To25AndStepsUpBelow19) {
  // s = 32 - (halvings of W * 2^20 / d / 2): a distance of d Mercator metres
  // over an 800-pixel window.
  const auto scale = [](U32 d) { return T_CHART_s32AutoRangeScale(800, 495, d, 1); };
  struct Case {
    U32 d;
    S32 want;
  } cases[] = {
      {1, 10},            // raw far below 10
      {200, 11},          // raw 10 -> 11: 10 never comes from a raw 10
      {100, 10},          // raw 9
      {200u << 7, 18},    // raw 17 -> 18
      {200u << 8, 19},    // raw 18 -> 19
      {200u << 9, 19},    // raw 19 stays
      {200u << 14, 24},   // raw 24 stays
      {200u << 15, 25},   // raw 25
      {0xFFFFFFFFu, 25},  // beyond: 25
  };
  for (const Case& c : cases) EXPECT_EQ(scale(c.d), c.want) << c.d;
  for (U64 d = 1; d < 0x100000000ull; d = d * 3 + 1) {
    const S32 s = T_CHART_s32AutoRangeScale(800, 495, (U32)d, (U32)d);
    EXPECT_GE(s, 10);
    EXPECT_LE(s, 25);
  }
  // The taller extent wins (the larger scale).
  EXPECT_EQ(T_CHART_s32AutoRangeScale(800, 495, 1, 200u << 14), 25);
}
