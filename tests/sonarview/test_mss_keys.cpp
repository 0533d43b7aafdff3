// The keys of the 360 views: placing the isolated area, the heading offset,
// the cursor on the ring with its range and bearing, the 360 zoom and the
// info key's sweep commands, each as a table of cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "common/datadict.h"
#include "nav/nv_geodesic.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav.h"
#include "sonarview/geodsolve.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_mss.h"
#include "sonarview/t_n_history_mss_keys.h"
#include "sonarview/t_n_history_mss_state.h"
#include "sonarview_test.h"

namespace {

class MssKeys : public SonarViewTest {
 protected:
  void SetUp() override {
    SonarViewTest::SetUp();
    T_N_HISTORY_vResetPPIStore();
    T_N_HISTORY_vResetPPIDisplay();  // centre (400, 352), hole 2, width 236
    g_sHistorySettings.u32SystemState = STATE_NORMAL_RUN;
    s_bMSSDeployed = TRUE;
    s_bMSSRetracting = FALSE;
    s_bCursorActive = FALSE;
    s_u32360HeadingOffsetEnabled = 0;
    s_s32HeadingOffsetDegrees = 0;
    s_MSSObject.SweepingSetting = SWEEP_SETTING_OFF;
    s_MSSObject.SweepStatus = FULL_SWEEP;
    SonarViewInfo.Window[4].fLowerDisplayedMetres = 236.0f;
    setU32("PPIZ", 0);
    setS32("YMHL", 0);
  }
  void TearDown() override {
    s_bMSSDeployed = FALSE;
    s_bCursorActive = FALSE;
    s_u32360HeadingOffsetEnabled = 0;
    s_MSSObject.SweepingSetting = SWEEP_SETTING_OFF;
    SonarViewTest::TearDown();
  }
  static S32 s32(const char (&id)[5]) {
    S32 v = -99999;
    H_DATABASE_bFetchS32(FCID(id), &v, nullptr, nullptr);
    return v;
  }
  static U32 u32(const char (&id)[5]) {
    U32 v = 99999;
    H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
    return v;
  }
};

TEST_F(MssKeys, IsolatedAreaStaysBetween44And798Steps) {
  struct Case {
    S32 start, range;
    CURSOR_POSITION d;
    U32 count;
    S32 wantStart, wantRange;
  } cases[] = {
      {400, 50, CURSOR_NORTH, 5, 400, 44},        // would be 40: 44, start kept
      {400, 46, CURSOR_NORTH, 1, 399, 44},        // exactly 44 is taken
      {400, 100, CURSOR_NORTH, 5, 395, 90},
      {400, 100, CURSOR_NORTH, 200, 400, 44},     // steps of at most 80
      {400, 790, CURSOR_SOUTH, 5, 400, 798},      // would be 800: 798, start kept
      {400, 795, CURSOR_SOUTH, 1, 401, 797},
      {400, 796, CURSOR_SOUTH, 1, 400, 798},
      {400, 100, CURSOR_SOUTH, 5, 405, 110},
      {1598, 100, CURSOR_EAST, 5, 3, 100},        // across step 0
      {2, 100, CURSOR_WEST, 5, 1597, 100},
      {400, 100, CURSOR_SOUTH_EAST, 200, 480, 100},
      {400, 100, CURSOR_NORTH_WEST, 7, 393, 100},
  };
  for (const Case& c : cases) {
    s_MSSObject.SweepingSetting = ISOLATE_SWEEP_SETTING;
    s_MSSObject.s32SweepStart = c.start;
    s_MSSObject.s32SweepRange = c.range;
    T_N_HISTORY_vMssCursorKey(c.d, c.count);
    EXPECT_EQ(s_MSSObject.s32SweepStart, c.wantStart) << c.start << "/" << c.range << " dir " << c.d;
    EXPECT_EQ(s_MSSObject.s32SweepRange, c.wantRange) << c.start << "/" << c.range << " dir " << c.d;
  }
}

TEST_F(MssKeys, HeadingOffsetStaysWithin30Degrees) {
  struct Case {
    S32 from;
    CURSOR_POSITION d;
    U32 count;
    S32 want;
  } cases[] = {
      {25, CURSOR_EAST, 10, 30}, {-25, CURSOR_WEST, 10, -30}, {28, CURSOR_EAST, 1, 29}, {29, CURSOR_EAST, 1, 30},
      {0, CURSOR_NORTH, 5, 0},   {0, CURSOR_SOUTH_EAST, 200, 30}, {-3, CURSOR_NORTH_WEST, 2, -5},
  };
  s_u32360HeadingOffsetEnabled = 1;
  for (const Case& c : cases) {
    s_s32HeadingOffsetDegrees = c.from;
    s_bMSSDataLocked = FALSE;
    T_N_HISTORY_vMssCursorKey(c.d, c.count);
    EXPECT_EQ(s_s32HeadingOffsetDegrees, c.want) << c.from << " dir " << c.d << " count " << c.count;
    EXPECT_TRUE(s_bMSSDataLocked);
  }
  // The info key keeps it; the exit key leaves without keeping it.
  s_s32HeadingOffsetDegrees = 12;
  T_N_HISTORY_vMssInfoKey();
  EXPECT_EQ(s32("YMHL"), 12);
  EXPECT_EQ(s32("SMHL"), 12);
  s_s32HeadingOffsetDegrees = 20;
  EXPECT_TRUE(T_N_HISTORY_bMssExitHeadingOffset());
  EXPECT_EQ(s_s32HeadingOffsetDegrees, 12);
  EXPECT_EQ(u32("MHLE"), 0u);
  EXPECT_FALSE(T_N_HISTORY_bMssExitHeadingOffset());
  // The quick settings do nothing without the heading offset being set.
  s_MSSObject.SweepingSetting = QUICK_SWEEP_SETTING;
  T_N_HISTORY_vMssCursorKey(CURSOR_EAST, 5);
  EXPECT_EQ(s_s32HeadingOffsetDegrees, 12);
  EXPECT_FALSE(s_bCursorActive);
}

TEST_F(MssKeys, CursorMovesOnThePictureAndIsPulledOntoTheRing) {
  T_N_HISTORY_vMssCursorKey(CURSOR_EAST, 1);  // the first press shows it at the centre
  EXPECT_TRUE(s_bCursorActive);
  EXPECT_EQ(T_N_HISTORY_ptMssCursorOffset().x, 0);
  EXPECT_EQ(s32("ICPX"), 400);
  EXPECT_EQ(s32("ICPY"), 352);
  struct Case {
    POINT from;
    CURSOR_POSITION d;
    U32 count, zoom;
    POINT want;
  } cases[] = {
      {{0, 0}, CURSOR_EAST, 3, 0, {-3, 0}},        // offset = centre - point
      {{0, 0}, CURSOR_NORTH_WEST, 9, 0, {5, -5}},  // at most 5 a press
      {{0, 0}, CURSOR_SOUTH, 3, 2, {0, 5}},        // plus the zoom level
      {{0, -236}, CURSOR_NORTH, 5, 0, {0, -238}},  // beyond the ring (238): onto it
      {{170, 160}, CURSOR_SOUTH_WEST, 5, 0, {173, 163}},  // (175, 165) is 240.5 out
  };
  for (const Case& c : cases) {
    setU32("PPIZ", c.zoom);
    T_N_HISTORY_vMssSetCursorOffset(c.from);
    T_N_HISTORY_vMssCursorKey(c.d, c.count);
    const POINT p = T_N_HISTORY_ptMssCursorOffset();
    EXPECT_EQ(p.x, c.want.x) << c.from.x << "," << c.from.y << " dir " << c.d;
    EXPECT_EQ(p.y, c.want.y) << c.from.x << "," << c.from.y << " dir " << c.d;
    EXPECT_LE(p.x * p.x + p.y * p.y, 238 * 238);
  }
  // Range and bearing: 100 pixels right of the centre on a 236-pixel ring
  // of 236 m: (100 - 2) m at 90 degrees.
  setU32("PPIZ", 0);
  T_N_HISTORY_vMssSetCursorOffset({-95, 0});
  T_N_HISTORY_vMssCursorKey(CURSOR_EAST, 5);
  EXPECT_EQ(s32("ICPX"), 400 + 100);  // where the readouts draw the cursor
  EXPECT_EQ(s32("ICPY"), 352);
  EXPECT_FLOAT_EQ(getFloat("ICMD"), 98.0f);
  EXPECT_FLOAT_EQ(getFloat("ICMB"), 90.0f);
}

TEST_F(MssKeys, BearingOfTheCursor) {
  struct Case {
    S32 x, y;
    float want;
  } cases[] = {{0, -10, 0}, {-10, -10, 45}, {-10, 0, 90}, {-10, 10, 135}, {0, 10, 180},
               {10, 10, 225}, {10, 0, 270}, {10, -10, 315}};
  for (const Case& c : cases) EXPECT_NEAR(T_N_HISTORY_fMssBearing(c.x, c.y), c.want, 0.01) << c.x << "," << c.y;
}

// The cursor's place on the earth: its range and bearing on the ring (the
// picture heading-up) laid off from the boat agree with GeodSolve's direct
// solution within a metre and a half; a frozen zoomed picture uses the
// snapshot's position and heading, simulation the GPS heading.
TEST_F(MssKeys, CursorPositionIsItsRangeAndBearingFromTheBoat) {
  const POSITION live = {45.0, 10.0}, frozen = {-33.5, 151.25};
  POINT boat{}, snap{};
  nv_DegrToMeter(&live, &boat);
  nv_DegrToMeter(&frozen, &snap);
  setS32("ILAT", boat.y);
  setS32("ILON", boat.x);
  setBool("SNIM", TRUE);
  T_N_HISTORY_vMssCursorKey(CURSOR_EAST, 1);  // active, at the centre
  struct Case {
    POINT offset;  // centre minus cursor point
    U32 state;
    BOOLEAN bFrozen;
    float heading;  // of the case: compass, GPS or snapshot
  } cases[] = {
      {{-98, 0}, STATE_NORMAL_RUN, FALSE, 30.0f},      // abeam to starboard: 120 degrees
      {{0, -150}, STATE_NORMAL_RUN, FALSE, 350.0f},    // dead ahead
      {{120, 130}, STATE_NORMAL_RUN, FALSE, 200.0f},   // astern to port, across north
      {{-60, 200}, STATE_SIMULATION, FALSE, 75.0f},
      {{170, -160}, STATE_NORMAL_RUN, TRUE, 310.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.offset.x << "," << c.offset.y);
    g_sHistorySettings.u32SystemState = c.state;
    setFloat("IHDC", c.state == STATE_SIMULATION ? 0.0f : c.heading);
    setFloat("IHDG", c.state == STATE_SIMULATION ? c.heading : 0.0f);
    s_bLockedPosValid = c.bFrozen;
    s_fLockedHeading = c.heading;
    s_ptLockedPosition = snap;
    setS32("ICLN", 0);
    T_N_HISTORY_vMssSetCursorOffset(c.offset);
    T_N_HISTORY_vMssCursorPosition();
    const double d = std::hypot(c.offset.x, c.offset.y);
    const double range = (d - 2.0) * 236.0 / 236.0;
    const double azimuth = std::fmod(c.heading + std::atan2(-c.offset.x, -c.offset.y) * 180.0 / M_PI + 720.0, 360.0);
    const POINT at = {s32("ICLN"), s32("ICLT")};
    POSITION got{};
    nv_MeterToDegr(&at, &got);
    const POSITION& from = c.bFrozen ? frozen : live;
    double metres = 0, azi = 0;
    nv_GeodesicInverse(&from, &got, &metres, &azi);
    EXPECT_NEAR(metres, range, 1.5);
    EXPECT_NEAR(azi, azimuth, 1.0);
    if (!HaveGeodSolve()) continue;
    POSITION want{};
    ASSERT_TRUE(GeodSolveDirect(from.lat, from.lon, azimuth, range, &want.lat, &want.lon));
    nv_GeodesicInverse(&want, &got, &metres, &azi);
    EXPECT_LT(metres, 1.5);
  }
  s_bLockedPosValid = FALSE;
  // Without the chart on the 360 picture, or without a heading, nothing.
  g_sHistorySettings.u32SystemState = STATE_NORMAL_RUN;
  setS32("ICLN", 7);
  setBool("SNIM", FALSE);
  T_N_HISTORY_vMssCursorPosition();
  EXPECT_EQ(s32("ICLN"), 7);
  setBool("SNIM", TRUE);
  H_DATABASE_vDeleteEntry(FCID("IHDC"));
  T_N_HISTORY_vMssCursorPosition();
  EXPECT_EQ(s32("ICLN"), 7);
  if (!HaveGeodSolve()) GTEST_SKIP() << "GeodSolve (Debian geographiclib-tools) is not on PATH: not compared";
}

// Ending the cursor in a 360 view puts the picture's cursor back at the
// centre, lets a zoomed picture fit its isolated area again and leaves no
// waypoint under the cursor; a playback it never paused keeps its mode.
TEST_F(MssKeys, ExitEndsTheCursorOnThePicture) {
  T_N_HISTORY_vMssCursorKey(CURSOR_EAST, 1);
  T_N_HISTORY_vMssSetCursorOffset({40, -30});
  s_PPIDisplayDescriptor.s32CursorOffset = {40, -30};
  s_u32PPIZoom = 2;
  s_u8IsolateSweepSetuped = 3;
  setU32("ICWP", 5);
  g_sHistorySettings.u32SystemState = STATE_PLAYBACK;
  setU32("CPSP", 3);
  MSG_KEY_CHANGE k{};
  k.key = KEY_MASK_EXIT;
  k.state = KEY_DOWN;
  k.count = 1;
  EXPECT_TRUE(T_N_HISTORY_bHandle360Keys(&k, SONAR_PPI_DISPLAY_VIEW_PRIORITY));
  EXPECT_FALSE(s_bCursorActive);
  EXPECT_EQ(T_N_HISTORY_ptMssCursorOffset().x, 0);
  EXPECT_EQ(T_N_HISTORY_ptMssCursorOffset().y, 0);
  EXPECT_EQ(s_PPIDisplayDescriptor.s32CursorOffset.x, 0);
  EXPECT_EQ(s_PPIDisplayDescriptor.s32CursorOffset.y, 0);
  EXPECT_EQ(s_u8IsolateSweepSetuped, 0);
  EXPECT_EQ(u32("ICWP"), NO_CURSOR_WAYPOINT);
  EXPECT_EQ(u32("CPSP"), 3u);
  s_u32PPIZoom = 0;
}

TEST_F(MssKeys, ZoomStopsWhereTheRingWouldNotFit) {
  struct Case {
    U32 width, level;
    BOOLEAN in;
    SWEEPING_SETTING_STATUS setting;
    U32 want;
  } cases[] = {
      {700, 4, TRUE, SWEEP_SETTING_OFF, 4},   // 700 + 288 > 975: refused
      {600, 4, TRUE, SWEEP_SETTING_OFF, 5},   // 600 + 288 fits
      {236, 8, TRUE, SWEEP_SETTING_OFF, 8},   // the largest level
      {236, 0, FALSE, SWEEP_SETTING_OFF, 0},
      {236, 3, FALSE, ISOLATE_SWEEP_ON, 2},
      {236, 3, TRUE, QUICK_SWEEP_IN_ISOLATE_ON, 4},
      {236, 3, TRUE, QUICK_SWEEP_ON, 3},      // not while a quick sweep runs
      {236, 3, TRUE, ISOLATE_SWEEP_SETTING, 3},
  };
  for (const Case& c : cases) {
    s_PPIDisplayDescriptor.u32Width = static_cast<U16>(c.width);
    s_MSSObject.SweepingSetting = c.setting;
    setU32("PPIZ", c.level);
    T_N_HISTORY_vMssZoomKey(c.in);
    EXPECT_EQ(u32("PPIZ"), c.want) << c.width << " level " << c.level << " setting " << c.setting;
  }
}

TEST_F(MssKeys, RetractedPodIgnoresCursorZoomAndInfo) {
  s_bMSSDeployed = FALSE;
  T_N_HISTORY_vMssCursorKey(CURSOR_EAST, 1);
  EXPECT_FALSE(s_bCursorActive);
  T_N_HISTORY_vMssZoomKey(TRUE);
  EXPECT_EQ(u32("PPIZ"), 0u);
  T_N_HISTORY_vMssInfoKey();
  EXPECT_EQ(s_MSSObject.SweepingSetting, SWEEP_SETTING_OFF);
  s_bMSSDeployed = TRUE;
  s_bMSSRetracting = TRUE;
  T_N_HISTORY_vMssCursorKey(CURSOR_EAST, 1);
  EXPECT_FALSE(s_bCursorActive);
  s_bMSSRetracting = FALSE;
}

TEST_F(MssKeys, InfoKeyStepsThroughTheQuickSweep) {
  // Off: the quick sweep starts at the sector, shifted by the heading
  // offset (a "YMHL" beyond 30 from outside counts as 30: 133 steps).
  s_s32PPISector = 1500;
  setS32("YMHL", 90);
  T_N_HISTORY_vMssInfoKey();
  EXPECT_EQ(s_MSSObject.SweepingSetting, QUICK_SWEEP_SETTING);
  EXPECT_EQ(s32("YASS"), 1);
  EXPECT_EQ(s32("YQSS"), (1500 + 133) % 1600);
  setS32("YMHL", 0);
  // The swept range must be 45 steps or more.
  for (S32 range : {44, 45}) {
    s_MSSObject.SweepingSetting = QUICK_SWEEP_SETTING;
    s_MSSObject.s32SweepStart = 300;
    s_MSSObject.s32SweepRange = range;
    T_N_HISTORY_vMssInfoKey();
    EXPECT_EQ(s_MSSObject.SweepingSetting, range == 44 ? QUICK_SWEEP_SETTING : QUICK_SWEEP_ON) << range;
  }
  EXPECT_EQ(s32("YASS"), 2);
  EXPECT_EQ(s32("YQSS"), 300);
  EXPECT_EQ(s32("YQSR"), 45);
  EXPECT_EQ(s32("YSPL"), (S32)SWEEP_IN_AREA);
  // Again: back to the full sweep.
  T_N_HISTORY_vMssInfoKey();
  EXPECT_EQ(s_MSSObject.SweepingSetting, SWEEP_SETTING_OFF);
  EXPECT_EQ(s32("YQSS"), -1);
  EXPECT_EQ(s32("YSPL"), (S32)FULL_SWEEP);
  // Exit while the quick sweep is being set leaves it.
  T_N_HISTORY_vMssInfoKey();
  ASSERT_EQ(s_MSSObject.SweepingSetting, QUICK_SWEEP_SETTING);
  EXPECT_TRUE(T_N_HISTORY_bMssExitSweepSetting());
  EXPECT_EQ(s_MSSObject.SweepingSetting, SWEEP_SETTING_OFF);
  EXPECT_FALSE(T_N_HISTORY_bMssExitSweepSetting());
}

TEST_F(MssKeys, InfoKeyInTheIsolatedAreaNeeds44StepsAhead) {
  struct Case {
    BOOLEAN clockwise;
    S32 sector;
    SWEEPING_SETTING_STATUS want;
  } cases[] = {
      {TRUE, 400, QUICK_SWEEP_IN_ISOLATE_SETTING},  // 100 steps left ahead
      {TRUE, 460, ISOLATE_SWEEP_ON},                 // 40 left: refused
      {FALSE, 460, ISOLATE_SWEEP_ON},                // 40 back to the start: refused
      {FALSE, 400, QUICK_SWEEP_IN_ISOLATE_SETTING},
  };
  for (const Case& c : cases) {
    s_MSSObject.SweepingSetting = ISOLATE_SWEEP_ON;
    s_MSSObject.s32SweepStart = 500;
    s_MSSObject.s32SweepRange = 300;
    s_bClockwise = c.clockwise;
    s_s32PPISector = c.sector;
    s_bQuickSweepLeftEdgeSet = FALSE;
    T_N_HISTORY_vMssInfoKey();
    EXPECT_EQ(s_MSSObject.SweepingSetting, c.want) << c.clockwise << " sector " << c.sector;
    if (c.want == QUICK_SWEEP_IN_ISOLATE_SETTING && !c.clockwise) {
      EXPECT_TRUE(s_bQuickSweepLeftEdgeSet);
      EXPECT_EQ(s_s32QuickSweepLeftEdge, 400);
      EXPECT_EQ(s_MSSObject.s32QuickSweepRangeInIsolate, 100);
    }
  }
  s_bQuickSweepLeftEdgeSet = FALSE;
}

}  // namespace
