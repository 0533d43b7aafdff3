// The 360 picture: placement of pings by step, beam and heading offset,
// lost-step filling, interpolation, terrain mode, the frozen view, the pixel
// map, the geometry and readings, the isolated-area fit, the sweep control
// and a drawn picture of a known scene.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "common/datadict.h"
#include "graphics/g_pixel.h"
#include "graphics/g_png.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "sonar/t_n_process_acc.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_mss.h"
#include "sonarview/t_n_history_mss_state.h"
#include "mss_frame.h"
#include "sonarview_test.h"
#include "kernel/h_memory.h"
#include "ui/u_keyboard.h"

namespace {

constexpr U32 ROW = PPI_ROW_SAMPLES;

class Mss : public SonarViewTest {
 protected:
  void SetUp() override {
    SonarViewTest::SetUp();
    T_N_HISTORY_vResetPPIStore();
    T_N_HISTORY_vResetPPIDisplay();
    T_N_PROCESS_vClearMssBuffer();
    // Sample value v shows colour v; the picture is 976 samples of a 976-sample span.
    for (U32 i = 0; i < 256; i++) SweepscanGrayScaleTable.acColor[i] = static_cast<COLOR>(i);
    SweepscanGrayScaleTable.ePostProcessMode = POST_PROCESS_NONE;
    s_PPIDisplayDescriptor.u32MaxSamples = ROW;
    SonarViewInfo.Window[4].u32UpperSample = 0;
    SonarViewInfo.Window[4].u32LowerSample = ROW;
    s_MSSObject.SweepingSetting = SWEEP_SETTING_OFF;
    s_sBeamInfo[2].s8Gain = s_sBeamInfo[3].s8Gain = 0;
    s_bSweepTerrainMode = FALSE;
    s_u32SweepScanFilter = 0;
    s_bCursorActive = FALSE;
    s_bMSSDeployed = s_bMSSConnected = FALSE;
    s_u32360HeadingOffsetEnabled = 0;
    g_sHistorySettings.u32SystemState = STATE_NORMAL_RUN;
  }
  void TearDown() override {
    s_bCursorActive = FALSE;
    SonarViewTest::TearDown();
  }
  // The rotating unit's ping of one beam: every sample v (or the samples given).
  static void Ping(U8 beam, S32 step, U32 f, BOOLEAN cw, U8 v) { Ping(beam, step, f, cw, std::vector<U8>(ROW, v)); }
  static void Ping(U8 beam, S32 step, U32 f, BOOLEAN cw, std::vector<U8> samples) {
    PING_DESCRIPTOR d{};
    d.Beam = beam;
    d.u32NumberOfSamples = static_cast<U32>(samples.size());
    d.pu8TvgdData = samples.data();
    vOverwriteAccumulator(beam, &d);
    T_N_HISTORY_vProcessPPISonar(step, beam, f, cw);
  }
  static COLOR At(U32 row, U32 i = 10) { return s_aPPIColorData[row][i]; }
  // The rows from..to (inclusive, modulo 1600) that show colour v.
  static std::vector<U32> RowsOf(COLOR v) {
    std::vector<U32> rows;
    for (U32 r = 0; r < PPI_STEPS; r++)
      if (At(r) == v) rows.push_back(r);
    return rows;
  }
  static std::vector<U32> Range(U32 from, U32 to) {
    std::vector<U32> v;
    for (U32 r = from; r <= to; r++) v.push_back(r);
    return v;
  }
};

TEST_F(Mss, PingsLandOnTheirStepCorrectedByTheHeadingOffset) {
  struct Case {
    S32 heading;
    S32 step;
    U8 beam;
    U32 row;
  } cases[] = {
      {10, 100, 2, 56},         // 100 + 1600 - trunc(44.5)
      {10, 100, 3, 856},        // half a turn further
      {0, 0, 2, 0},
      {0, 0, 3, 800},
      {-10, 1590, 2, 34},       // trunc(-44.5) = -44
      {0, 1599, 3, 799},
      {0, -1700, 2, 1500},      // a negative step from outside counts from the top
      {0, -32768, 2, 832},
      {30, -5, 3, (1595 + 1600 - 133 + 800) % 1600},
      {0, -32768, 3, 32},
  };
  for (const Case& c : cases) {
    T_N_HISTORY_vResetPPIStore();
    setS32("YMHL", c.heading);
    Ping(c.beam, c.step, 1, TRUE, 77);
    EXPECT_EQ(RowsOf(77), std::vector<U32>{c.row}) << c.heading << " " << c.step << " beam " << int(c.beam);
    // The sweep line (and the rebuild that starts from it) stays on the turn.
    EXPECT_GE(s_s32PPISector, 0) << c.step;
    EXPECT_LE(s_s32PPISector, 1600) << c.step;
  }
}

TEST_F(Mss, LostStepsAreFilledBelowTenPingsAndNotBeyond) {
  // Clockwise f = 4: 490..493, then 500 while 494 was expected: 494..503.
  Ping(2, 490, 4, TRUE, 50);
  Ping(2, 500, 4, TRUE, 60);
  EXPECT_EQ(RowsOf(50), Range(490, 493));
  EXPECT_EQ(RowsOf(60), Range(494, 503));
  // The next expected row is 504: no gap, so nothing is added.
  Ping(2, 504, 4, TRUE, 70);
  EXPECT_EQ(RowsOf(60), Range(494, 503));

  // A gap of 10 x f or more is left.
  T_N_HISTORY_vResetPPIStore();
  Ping(2, 490, 4, TRUE, 50);
  Ping(2, 534, 4, TRUE, 60);  // interpolated from 50 up to 60
  EXPECT_EQ(RowsOf(60), std::vector<U32>{537});
  EXPECT_EQ(RowsOf(0).size(), PPI_STEPS - 8);
  EXPECT_EQ(At(534), 53);

  // Anti-clockwise: r..r+3, then r-4 is expected; a ping at r-6 fills r-6..r-1.
  T_N_HISTORY_vResetPPIStore();
  Ping(2, 900, 4, FALSE, 50);
  EXPECT_EQ(RowsOf(50), Range(900, 903));
  Ping(2, 896, 4, FALSE, 60);  // interpolated: the first step carries the ping
  EXPECT_EQ(RowsOf(60), std::vector<U32>{896});
  EXPECT_EQ(At(899), 53);
  Ping(2, 890, 4, FALSE, 70);
  EXPECT_EQ(RowsOf(70), Range(890, 895));

  // Beam 3 keeps its own expectation, half a turn on; the filling is a
  // trace asked for, never a log line a minute-long sweep repeats.
  T_N_HISTORY_vResetPPIStore();
  testing::internal::CaptureStdout();
  Ping(3, 490, 4, TRUE, 50);
  Ping(3, 500, 4, TRUE, 60);
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("lost data"), std::string::npos);
  EXPECT_EQ(RowsOf(60), Range(1294, 1303));
  setenv("PELVAR_MSS_TRACE", "1", 1);
  testing::internal::CaptureStdout();
  Ping(3, 504, 4, TRUE, 70);
  Ping(3, 512, 4, TRUE, 80);
  unsetenv("PELVAR_MSS_TRACE");
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Try to add the lost data"), std::string::npos);
}

TEST_F(Mss, InterpolationRunsBetweenPingsOfThreeToSixteenSteps) {
  // f = 3: the first ping takes the direct path, the next is interpolated
  // from the previous samples up to its own.
  Ping(2, 100, 3, TRUE, 30);
  EXPECT_EQ(RowsOf(30), Range(100, 102));
  Ping(2, 103, 3, TRUE, 60);
  EXPECT_EQ(At(103), 40);
  EXPECT_EQ(At(104), 50);
  EXPECT_EQ(At(105), 60);
  // A falling sample: 60 to 31 over 3 steps rounds towards the current one.
  Ping(2, 106, 3, TRUE, 31);
  EXPECT_EQ(At(106), 51);  // 60 - floor(29 / 3)
  EXPECT_EQ(At(107), 41);
  EXPECT_EQ(At(108), 31);
  // Anti-clockwise: the first step carries the current ping.
  T_N_HISTORY_vResetPPIStore();
  Ping(2, 500, 3, FALSE, 30);
  Ping(2, 497, 3, FALSE, 60);
  EXPECT_EQ(At(497), 60);
  EXPECT_EQ(At(498), 50);
  EXPECT_EQ(At(499), 40);
  // f = 2 never interpolates.
  T_N_HISTORY_vResetPPIStore();
  Ping(2, 100, 2, TRUE, 30);
  Ping(2, 102, 2, TRUE, 60);
  EXPECT_EQ(RowsOf(60), Range(102, 103));
  // A ping of more than 16 steps (recorded and network pings carry up to
  // 127) takes the direct path: every row shows the ping itself.
  for (U32 f : {17u, 20u, 127u}) {
    T_N_HISTORY_vResetPPIStore();
    Ping(2, 100, f, TRUE, 30);
    Ping(2, 100 + static_cast<S32>(f), f, TRUE, 60);
    EXPECT_EQ(RowsOf(60), Range(100 + f, 100 + 2 * f - 1)) << f;
  }
  // f = 16 is still interpolated.
  T_N_HISTORY_vResetPPIStore();
  Ping(2, 100, 16, TRUE, 30);
  Ping(2, 116, 16, TRUE, 62);
  EXPECT_EQ(At(116), 32);
  EXPECT_EQ(At(131), 62);
}

TEST_F(Mss, TerrainModeStartsEachStepAtTheBottom) {
  // 10 m at 1500 m/s: the bottom echo is sample (13,333 + 13) / 26 = 513.
  std::vector<U8> samples(513 + ROW, 0);
  std::fill(samples.begin() + 513, samples.end(), 200);
  setFloat("IDEP", 10.0f);
  SonarViewInfo.Window[4].u32LowerSample = 513 + ROW;
  Ping(2, 40, 2, TRUE, samples);
  EXPECT_EQ(At(40, 0), 0);  // from the surface the picture starts in the water
  s_bSweepTerrainMode = TRUE;
  Ping(2, 42, 2, TRUE, samples);
  EXPECT_EQ(At(42, 0), 200);
  EXPECT_EQ(At(43, ROW - 1), 200);
  EXPECT_FLOAT_EQ(s_fMssDepth[42], 10.0f);
  EXPECT_FLOAT_EQ(s_fMssDepth[43], 10.0f);
  EXPECT_FLOAT_EQ(s_fMssDepth[44], 0.0f);
}

TEST_F(Mss, ZoomedCursorFreezesThePictureAndTakesASnapshot) {
  setU32("PPIZ", 1);
  s_bCursorActive = TRUE;
  setU32("CCST", STATE_SIMULATION);
  g_sHistorySettings.u32SystemState = STATE_SIMULATION;
  setFloat("IHDG", 123.0f);
  setS32("ILAT", 4000);
  setS32("ILON", -7000);
  setFloat("ILTD", 45.5f);
  setFloat("ILND", -80.25f);
  Ping(2, 10, 1, TRUE, 90);
  EXPECT_TRUE(RowsOf(90).empty());
  EXPECT_TRUE(s_bMSSDataLocked);
  EXPECT_TRUE(s_bLockedPosValid);
  EXPECT_FLOAT_EQ(s_fLockedHeading, 123.0f);
  EXPECT_EQ(s_ptLockedPosition.x, -7000);
  EXPECT_EQ(s_ptLockedPosition.y, 4000);
  EXPECT_FLOAT_EQ(s_fLockedLat, 45.5f);
  // The raw store still took the ping: a rebuild shows it.
  s_bMSSDeployed = s_bMSSConnected = TRUE;
  T_N_HISTORY_vRecalculateMSSData();
  EXPECT_EQ(At(10), 90);
  // Without the cursor the store is written again.
  s_bCursorActive = FALSE;
  Ping(2, 20, 1, TRUE, 91);
  EXPECT_EQ(At(20), 91);
}

TEST_F(Mss, QuickSweepShowsNothingUntilTheHeadIsBackAtItsStart) {
  s_MSSObject.SweepingSetting = QUICK_SWEEP_SETTING;
  s_MSSObject.s32SweepStart = 300;
  Ping(2, 300, 2, TRUE, 80);  // arms the sweep
  EXPECT_TRUE(s_bMSSSweepLineHide);
  Ping(2, 302, 2, FALSE, 80);
  Ping(2, 298, 2, FALSE, 80);  // 300 - f: back at the start
  EXPECT_TRUE(RowsOf(80).empty());
  Ping(2, 296, 2, FALSE, 81);
  EXPECT_FALSE(s_bMSSSweepLineHide);
  EXPECT_EQ(RowsOf(81), Range(296, 297));
}

using Frame = MssFrame;

TEST_F(Mss, PixelMapPointsEachPixelAtItsStepAndRadius) {
  Frame f;
  s_PPIDisplayDescriptor.u32MaxSamples = 247;
  T_N_HISTORY_vBuildPPIPixelMap(&f.b, 400, 352, 236);
  struct Case {
    S32 dx, dy;
    S32 step;  // -1: not mapped
    S32 radius;
  } cases[] = {
      {0, 100, 0, 100},    {100, 0, 400, 100},  {0, -100, 800, 100}, {-100, 0, 1200, 100},
      {50, 50, 200, 70},   {50, -50, 600, 70},  {-50, -50, 1000, 70}, {-50, 50, 1400, 70},
      {1, 0, -1, 0},       {0, -1, -1, 0},      {2, 0, 400, 2},      {0, 2, 0, 2},
      {238, 0, 400, 238},  {239, 0, -1, 0},     {0, 238, 0, 238},    {168, 168, 200, 237},
      {1, 200, 1, 200},    {-1, 200, 1598, 200},
  };
  for (const Case& c : cases) {
    const COLOR* p = T_N_HISTORY_pPPIPixelColor(400 + c.dx, 352 + c.dy);
    if (c.step < 0) {
      EXPECT_EQ(p, nullptr) << c.dx << "," << c.dy;
      continue;
    }
    ASSERT_NE(p, nullptr) << c.dx << "," << c.dy;
    const std::ptrdiff_t off = p - &s_aPPIColorData[0][0];
    EXPECT_EQ(off / ROW, c.step) << c.dx << "," << c.dy;
    EXPECT_EQ(off % ROW, c.radius) << c.dx << "," << c.dy;
  }
  // Every mapped pixel lies in the step of its angle (within the rounding of
  // the 16.16 table at a step's edge).
  U32 mapped = 0;
  for (S32 dy = -240; dy <= 240; dy++)
    for (S32 dx = -240; dx <= 240; dx++) {
      const COLOR* p = T_N_HISTORY_pPPIPixelColor(400 + dx, 352 + dy);
      const S32 q = dx * dx + dy * dy;
      ASSERT_EQ(p != nullptr, q >= 4 && q <= 238 * 238) << dx << "," << dy;
      if (!p) continue;
      mapped++;
      double t = std::atan2(static_cast<double>(dx), static_cast<double>(dy));
      if (t < 0) t += 2 * M_PI;
      const S32 ref = static_cast<S32>(std::floor(t * 1600.0 / (2 * M_PI))) % 1600;
      const S32 got = static_cast<S32>((p - &s_aPPIColorData[0][0]) / ROW);
      const S32 diff = std::abs(got - ref);
      EXPECT_TRUE(diff == 0 || diff == 1 || diff == 1599) << dx << "," << dy << " " << got << " " << ref;
    }
  EXPECT_GT(mapped, 170000u);
}

TEST_F(Mss, GeometryRangeTextsAndIsolatedAreaFits) {
  // Zoom 0 in the full view of a 600-pixel window with the readout bar.
  Frame f;
  s_bMSSDeployed = TRUE;
  WINDOW_SPECIFICATION ws{};
  ws.currentLayer = SONAR_PPI_DISPLAY_VIEW_PRIORITY;
  ws.drawWindow = {0, 599, 799, 0};
  T_N_HISTORY_vDrawPPIDisplay(&f.b, &ws);
  EXPECT_EQ(s_PPIDisplayDescriptor.u32Width, 236);
  EXPECT_EQ(s_PPIDisplayDescriptor.u32MaxSamples, 247);
  EXPECT_EQ(s_PPIDisplayDescriptor.u32CenterRadius, 2);
  EXPECT_EQ(f.b.s32ClipTop, 599);  // the clip is given back

  char range[64], ring[32];
  struct Text {
    float metres;
    U32 units;
    const char* range;
    const char* ring;
  } texts[] = {
      {30.48f, U_FEET, "Range  100ft", "25ft"},
      {40.0f, U_METRES, "Range  40m", "10m"},
      {40.0f, 99, "Range  40", "10"},
  };
  for (const Text& t : texts) {
    T_N_HISTORY_vPPIRangeTexts(t.metres, t.units, range, sizeof range, ring, sizeof ring);
    EXPECT_STREQ(range, t.range);
    EXPECT_STREQ(ring, t.ring);
  }

  struct Fit {
    S32 start, range, z;
    U32 width;
    POINT offset;
  } fits[] = {
      {222, 444, 0, 480, {0, -241}},
      {400, 100, 0, 797, {-399, -152}},
      {1000, 300, 0, 480, {78, 241}},
      {222, 444, 1, 552, {0, -248}},
  };
  for (const Fit& c : fits) {
    U32 w = 0;
    POINT o = {0, 0};
    T_N_HISTORY_vFitIsolatedArea(c.start, c.range, 799, 495, c.z, &w, &o);
    EXPECT_EQ(w, c.width) << c.start;
    EXPECT_EQ(o.x, c.offset.x) << c.start;
    EXPECT_EQ(o.y, c.offset.y) << c.start;
  }

  // Once fitted, an isolated area is not fitted again on every frame; a new
  // area (the task clears the fit count, as for "YISS") is fitted at the
  // next drawing.
  MSS_STATUS_DESCRIPTOR& o = s_MSSObject;
  o.SweepingSetting = ISOLATE_SWEEP_ON;
  o.s32SweepStart = 400;
  o.s32SweepRange = 100;
  for (int i = 0; i < 4; i++) T_N_HISTORY_vDrawPPIDisplay(&f.b, &ws);
  const POINT first = s_PPIDisplayDescriptor.s32IsolateCursorOffset;
  o.s32SweepStart = 1000;
  o.s32SweepRange = 300;
  s_u8IsolateSweepSetuped = 0;
  T_N_HISTORY_vDrawPPIDisplay(&f.b, &ws);
  const POINT second = s_PPIDisplayDescriptor.s32IsolateCursorOffset;
  EXPECT_TRUE(first.x != second.x || first.y != second.y) << first.x << "," << first.y;
  o.SweepingSetting = SWEEP_SETTING_OFF;
}

// The picture of a known scene: one echo band at radius 100 (samples) on
// beam 2 at step 400 (right) and on beam 3 at motor step 0 (shown at 800,
// down), drawn in the full 360 view at zoom 0.
TEST_F(Mss, DrawnPictureShowsRingsAndEchoesAtTheirBearings) {
  s_bMSSDeployed = s_bMSSConnected = TRUE;
  // White (35) rings on black (32).
  gCOLOR_pcolColorTable[32] = 0x0000;
  gCOLOR_pcolColorTable[35] = 0xFFFF;
  Frame f;
  WINDOW_SPECIFICATION ws{};
  ws.currentLayer = SONAR_PPI_DISPLAY_VIEW_PRIORITY;
  ws.drawWindow = {0, 599, 799, 0};
  T_N_HISTORY_vDrawPPIDisplay(&f.b, &ws);  // the geometry: 247 samples a row
  const PPI_DISPLAY_DESCRIPTOR& d = s_PPIDisplayDescriptor;
  ASSERT_EQ(d.u32MaxSamples, 247);
  // 247 display samples over 976 input samples: an echo at input 400..420
  // shows at radius about 101..106.
  std::vector<U8> echo(ROW, 0);
  std::fill(echo.begin() + 400, echo.begin() + 420, 0xF0);
  for (S32 s = 395; s <= 405; s++) Ping(2, s, 1, TRUE, echo);
  for (S32 s = 1595; s <= 1605; s++) Ping(3, s % 1600, 1, TRUE, echo);
  s_bMSSSweepLineHide = TRUE;  // no sweep line across the rings
  T_N_HISTORY_vDrawPPIDisplay(&f.b, &ws);
  const S32 cx = d.CenterX, cy = d.CenterY;
  if (const char* png = getenv("PELVAR_MSS_TEST_PNG")) G_PNG_bWriteBitmap(&f.b, png);
  // Rings: white pixels 238 to 239 pixels from the centre, none beyond 240.
  U32 ringPixels = 0;
  for (S32 y = 0; y < 600; y++)
    for (S32 x = 0; x < 800; x++) {
      if (f.at(x, y) != 0xFFFF) continue;
      const double r = std::hypot(x - cx, y - cy);
      if (r > 200 && r < 260) {
        ringPixels++;
        EXPECT_GE(r, 237.5) << x << "," << y;
        EXPECT_LE(r, 240.0) << x << "," << y;
      }
    }
  EXPECT_GT(ringPixels, 2000u);
  for (const POINT& p : {POINT{cx + 238, cy}, POINT{cx, cy + 239}, POINT{cx - 239, cy}})
    EXPECT_EQ(f.at(p.x, p.y), 0xFFFF) << p.x << "," << p.y;
  // Echoes: 0xF0 to the right (beam 2 at 400) and straight down (beam 3 at
  // motor step 0), none up or to the left.
  EXPECT_EQ(f.at(cx + 103, cy), 0xF0);
  EXPECT_EQ(f.at(cx, cy - 103), 0xF0);
  EXPECT_NE(f.at(cx, cy + 103), 0xF0);
  EXPECT_NE(f.at(cx - 103, cy), 0xF0);
  EXPECT_NE(f.at(cx + 50, cy), 0xF0);
  U32 echoPixels = 0;
  for (S32 y = 0; y < 600; y++)
    for (S32 x = 0; x < 800; x++)
      if (f.at(x, y) == 0xF0) {
        echoPixels++;
        const double bearing = std::fmod(std::atan2(x - cx, y - cy) * 180.0 / M_PI + 360.0, 360.0);
        EXPECT_TRUE(std::fabs(bearing - 90.0) < 3.0 || std::fabs(bearing - 180.0) < 3.0) << x << "," << y;
      }
  EXPECT_GT(echoPixels, 20u);
}

TEST_F(Mss, SweepControlItemsAndRefusals) {
  S32 v = 0;
  auto item = [&](const char (&id)[5]) {
    v = -99999;
    H_DATABASE_bFetchS32(FCID(id), &v, nullptr, nullptr);
    return v;
  };
  // Quick sweep inside an isolated area with a left edge carries the edge.
  s_bQuickSweepLeftEdgeSet = TRUE;
  s_s32QuickSweepLeftEdge = 300;
  T_N_HISTORY_vSetSweepingSetting(QUICK_SWEEP_IN_ISOLATE_SETTING);
  EXPECT_EQ(item("YASS"), 100005 + 10 * 300);
  s_bQuickSweepLeftEdgeSet = FALSE;
  T_N_HISTORY_vSetSweepingSetting(QUICK_SWEEP_ON);
  EXPECT_EQ(item("YASS"), 2);
  // Isolating during a quick sweep is refused; not deployed too.
  s_bMSSDeployed = TRUE;
  T_N_HISTORY_vSetIsolateSweepArea();
  EXPECT_EQ(s_MSSObject.SweepingSetting, QUICK_SWEEP_ON);
  s_bMSSDeployed = FALSE;
  s_MSSObject.SweepingSetting = SWEEP_SETTING_OFF;
  T_N_HISTORY_vSetIsolateSweepArea();
  EXPECT_EQ(s_MSSObject.SweepingSetting, SWEEP_SETTING_OFF);
  // Without a saved area: 222 wide 444; heading offset 10 gives "YISS" 266.
  s_bMSSDeployed = TRUE;
  s_MSSObject.s32SweepStartSaved = s_MSSObject.s32SweepRangeSaved = -1;
  setS32("YMHL", 10);
  T_N_HISTORY_vSetIsolateSweepArea();
  EXPECT_EQ(s_MSSObject.SweepingSetting, ISOLATE_SWEEP_SETTING);
  EXPECT_EQ(s_MSSObject.s32SweepStart, 222);
  EXPECT_EQ(s_MSSObject.s32SweepRange, 444);
  T_N_HISTORY_vCreateIsolateSweepArea();
  EXPECT_EQ(item("YISS"), 266);
  EXPECT_EQ(item("YISR"), 444);
  EXPECT_EQ(item("YISO"), 1);
  EXPECT_EQ(item("YASS"), static_cast<S32>(ISOLATE_SWEEP_ON));
  EXPECT_TRUE(T_N_HISTORY_bMSSCursorOffset(nullptr));
  T_N_HISTORY_vClearIsolateSweepArea();
  EXPECT_EQ(s_MSSObject.SweepingSetting, SWEEP_SETTING_OFF);
  EXPECT_EQ(s_MSSObject.s32SweepStart, -1);
  EXPECT_EQ(item("YISO"), 0);
  EXPECT_EQ(item("YISS"), 0);
  EXPECT_FALSE(T_N_HISTORY_bMSSCursorOffset(nullptr));
  // The next isolation takes the saved area again.
  T_N_HISTORY_vSetIsolateSweepArea();
  EXPECT_EQ(s_MSSObject.s32SweepStart, 222);
  T_N_HISTORY_vClearIsolateSweepArea();
}

TEST_F(Mss, HeadingOffsetAdjustmentTakesTheExitAndInfoKeys) {
  // The keyboard task's mailbox is the test's.
  ASSERT_FALSE(H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), M_DUMMY, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER));
  s_bMSSDeployed = TRUE;
  T_N_HISTORY_vSetHeadingOffsetStartArea();
  RTXCMSG* p = L_MBOX_Receive(M_DUMMY);
  ASSERT_NE(p, nullptr);
  auto* r = reinterpret_cast<MSG_REGISTER_FOR_KEYS*>(p);
  EXPECT_EQ(r->header.Cmd, CMD_ID_REGISTER_FOR_KEYS);
  EXPECT_EQ(r->keys, KEY_MASK_EXIT | KEY_MASK_INFO);
  EXPECT_EQ(r->mailbox, M_HISTORY);
  EXPECT_EQ(r->usage, REGISTER_VIEW);
  EXPECT_EQ(r->state, KEY_DOWN);
  H_MEMORY_vDumpMail(p);
  while (RTXCMSG* q = L_MBOX_Receive(M_DUMMY)) H_MEMORY_vDumpMail(q);
  U32 u = 0;
  EXPECT_TRUE(H_DATABASE_bFetchU32(FCID("MHLE"), &u, nullptr, nullptr));
  EXPECT_EQ(u, 1u);
  // Refused outside a full sweep.
  s_MSSObject.SweepingSetting = ISOLATE_SWEEP_ON;
  T_N_HISTORY_vSetHeadingOffsetStartArea();
  EXPECT_EQ(L_MBOX_Receive(M_DUMMY), nullptr);
  s_MSSObject.SweepingSetting = SWEEP_SETTING_OFF;
}

}  // namespace
