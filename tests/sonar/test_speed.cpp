// The speed task's arithmetic: calibration, the first reading held back,
// the point-of-sale demonstration speed and the trip log; the trip log's
// readout box.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "sonar/t_speed.h"

#include "graphics/g_color.h"
#include "graphics/graphics_test.h"
#include "graphics/u_view.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"
#include "system/u_convert.h"
#include "ui/t_info.h"

TEST(Speed, Calibration) {
  struct Case {
    float reading;
    S32 percent;
    float speed;
  } cases[] = {{5.0f, -20, 4.0f}, {5.0f, 20, 6.0f}, {5.0f, 0, 5.0f}, {10.0f, 5, 10.5f}, {0.0f, 20, 0.0f}};
  for (const Case& c : cases)
    EXPECT_NEAR(T_SPEED_fCalibrated(c.reading, c.percent), c.speed, 1e-5) << c.reading << " " << c.percent;
}

TEST(Speed, TripLogCarriesTheMillisecondsBelowASecond) {
  struct Case {
    const char* what;
    TRIP_LOG before;
    float speed;
    U32 ms;
    TRIP_LOG after;
    float average;
  } cases[] = {
      {"1,500 ms at 2.0", {0.0f, 0, 0}, 2.0f, 1500, {3.0f, 1, 500}, 3.0f / 1.5f},
      {"the carried 500 ms make the next second", {3.0f, 1, 500}, 2.0f, 600, {4.2f, 2, 100}, 4.2f / 2.1f},
      {"under a second: no time yet, average 0", {0.0f, 0, 0}, 4.0f, 999, {3.996f, 0, 999}, 0.0f},
      {"a long gap counts every second", {10.0f, 100, 0}, 1.0f, 3000, {13.0f, 103, 0}, 13.0f / 103.0f},
      {"standing still", {5.0f, 10, 0}, 0.0f, 1000, {5.0f, 11, 0}, 5.0f / 11.0f},
  };
  for (const Case& c : cases) {
    TRIP_LOG t = c.before;
    T_SPEED_vTripAdvance(&t, c.speed, c.ms);
    EXPECT_NEAR(t.fDistance, c.after.fDistance, 1e-4) << c.what;
    EXPECT_EQ(t.u32Time, c.after.u32Time) << c.what;
    EXPECT_EQ(t.u32ExcessMs, c.after.u32ExcessMs) << c.what;
    EXPECT_NEAR(T_SPEED_fTripAverage(&t), c.average, 1e-4) << c.what;
  }
}

TEST(Speed, SimulatedSpeedStaysBetween4And9_9) {
  // Each of the ten increments, and the fall back to 4 at both ends.
  struct Case {
    float from;
    int random;
    float to;
  } cases[] = {{4.0f, 0, 5.25f}, {4.0f, 13, 4.5f}, {9.0f, 1, 4.0f}, {8.9f, 1, 9.9f},
               {4.2f, 5, 4.0f},  {4.0f, 9, 4.0f},  {6.0f, 9, 4.75f}, {6.0f, -1, 4.75f}};
  for (const Case& c : cases) EXPECT_NEAR(T_SPEED_fSimulatedSpeed(c.from, c.random), c.to, 1e-5) << c.from;
  float f = 4.0f;
  for (int i = 0; i < 1000; i++) {
    f = T_SPEED_fSimulatedSpeed(f, i * 7919);
    ASSERT_GE(f, 4.0f);
    ASSERT_LE(f, 9.9f);
  }
}

namespace {

// One letter per poll: W water speed published, T trip speed only, - nothing.
std::string Polls(SPEED_STATE* s, std::initializer_list<int> readings, BOOLEAN bSog = FALSE,
                  BOOLEAN bPlayback = FALSE) {
  std::string r;
  for (int reading : readings) {
    const SPEED_POLL p = T_SPEED_Poll(s, bPlayback, reading >= 0, static_cast<float>(reading), bSog, 7.0f, 3);
    r += p.bWaterSpeed ? 'W' : p.bTripSpeed ? 'T' : '-';
  }
  return r;
}

}  // namespace

TEST(Speed, PollsHoldBackTheFirstReading) {
  // A reading of -1 stands for no valid reading.
  struct Case {
    const char* what;
    BOOLEAN pos, inlineTest, sog, playback;
    std::initializer_list<int> readings;
    const char* result;
  } cases[] = {
      {"first reading serves the trip only", FALSE, FALSE, FALSE, FALSE, {5, 5, 5}, "TWW"},
      {"after a lost sensor the first is held back again", FALSE, FALSE, FALSE, FALSE, {5, 5, -1, 5, 5}, "TW-TW"},
      {"the speed over ground runs the trip without a sensor", FALSE, FALSE, TRUE, FALSE, {-1, -1}, "TT"},
      {"inline test holds nothing back", FALSE, TRUE, FALSE, FALSE, {5, 5}, "WW"},
      {"point of sale without a sensor simulates one", TRUE, FALSE, FALSE, FALSE, {-1, -1, -1}, "TWW"},
      {"playback polls nothing", FALSE, FALSE, TRUE, TRUE, {5, 5}, "--"},
  };
  for (const Case& c : cases) {
    SPEED_STATE s = T_SPEED_InitialState();
    s.bPOS_mode = c.pos;
    s.bInlinetest_mode = c.inlineTest;
    EXPECT_EQ(Polls(&s, c.readings, c.sog, c.playback), c.result) << c.what;
  }
}

TEST(Speed, PollsCalibrateWaterAndTripSpeed) {
  SPEED_STATE s = T_SPEED_InitialState();
  s.s32Calibration = -20;
  T_SPEED_Poll(&s, FALSE, TRUE, 5.0f, FALSE, 0.0f, 0);
  SPEED_POLL p = T_SPEED_Poll(&s, FALSE, TRUE, 5.0f, FALSE, 0.0f, 0);
  EXPECT_NEAR(p.fWaterSpeed, 4.0f, 1e-5);
  EXPECT_NEAR(p.fTripSpeed, 4.0f, 1e-5);
  // The speed over ground wins for the trip.
  p = T_SPEED_Poll(&s, FALSE, TRUE, 5.0f, TRUE, 7.5f, 0);
  EXPECT_NEAR(p.fWaterSpeed, 4.0f, 1e-5);
  EXPECT_NEAR(p.fTripSpeed, 7.5f, 1e-5);
  // The point-of-sale speed wanders within 4..9.9.
  s = T_SPEED_InitialState();
  s.bPOS_mode = TRUE;
  for (int i = 0; i < 200; i++) {
    p = T_SPEED_Poll(&s, FALSE, FALSE, 0.0f, FALSE, 0.0f, i * 31);
    ASSERT_TRUE(p.bTripSpeed);
    ASSERT_GE(p.fTripSpeed, 4.0f);
    ASSERT_LE(p.fTripSpeed, 9.9f);
  }
}

// ---- The trip log readout box --------------------------------------------------------

namespace {

class TripBox : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    T_INFO_vLoadPalette(PALETTE1);
  }
  static void Trip(float speed, float distance, U32 seconds, float average) {
    H_DATABASE_bUpdateEverythingFloat(FCID("ISPD"), speed, P_NORMAL, D_SPEED, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingFloat(FCID("STLD"), distance, P_NORMAL, D_DISTANCE, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingU32(FCID("STLT"), seconds, P_NORMAL, D_TIME, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingFloat(FCID("ITLS"), average, P_NORMAL, D_SPEED, nullptr, DB_TIMEOUT_NEVER);
  }
};

constexpr COLOR GROUND = 0x001F;

int Count(const gtest_graphics::TestBitmap& b, COLOR c, S32 x0, S32 y0, S32 x1, S32 y1) {
  int n = 0;
  for (S32 y = y0; y <= y1; y++)
    for (S32 x = x0; x <= x1; x++) n += b.at(x, y) == c;
  return n;
}

}  // namespace

TEST_F(TripBox, NothingBeforeATripSpeedExists) {
  gtest_graphics::TestBitmap b(400, 300, GROUND);
  POINT pt = {100, 50};
  IBRF_vRenderTripLogInfoBox(b.get(), &pt, 0, 0);
  EXPECT_EQ(b.countNot(GROUND), 0);
}

TEST_F(TripBox, BoxWithItsSeparatorsAndThreeValues) {
  Trip(2.0f, 3.0f, 3725, 2.9f);
  gtest_graphics::TestBitmap b(400, 300, GROUND);
  POINT pt = {100, 50};
  IBRF_vRenderTripLogInfoBox(b.get(), &pt, 0, 0);
  const COLOR line = gCOLOR_pcolColorTable[129];
  // The bar covers 158 x 101 at the corner, and nothing else is drawn.
  EXPECT_EQ(Count(b, GROUND, 100, 50, 257, 150), 0);
  EXPECT_EQ(b.countNot(GROUND), 158 * 101);
  // The separators: 150 x 2 across at y + 65, 2 x 61 down at x + 78.
  EXPECT_EQ(Count(b, line, 104, 115, 253, 116), 150 * 2);
  EXPECT_EQ(Count(b, line, 178, 54, 179, 114), 2 * 61);
  // Each of the three boxes holds its value's text (the colour of the text, 131).
  const COLOR text = gCOLOR_pcolColorTable[131];
  EXPECT_GT(Count(b, text, 100, 117, 255, 150), 20);  // time
  EXPECT_GT(Count(b, text, 100, 50, 177, 113), 20);   // distance
  EXPECT_GT(Count(b, text, 180, 50, 257, 113), 20);   // average
}

// On the dark 360 views the box stands on a black bar, as in the radar
// information view; elsewhere on the see-through white one.
TEST_F(TripBox, BlackBarInThe360Views) {
  Trip(2.0f, 3.0f, 3725, 2.9f);
  const COLOR black = gCOLOR_pcolColorTable[32];
  const struct {
    S32 view;
    bool bBlack;
  } cases[] = {{SONAR_PPI_DISPLAY_VIEW_PRIORITY, true}, {SONAR_VIEW_PRIORITY, false}};
  for (const auto& c : cases) {
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), c.view, P_NORMAL);
    gtest_graphics::TestBitmap b(400, 300, GROUND);
    POINT pt = {100, 50};
    IBRF_vRenderTripLogInfoBox(b.get(), &pt, 0, 0);
    // The bar's right-most column lies beside every box and separator.
    EXPECT_EQ(Count(b, black, 257, 50, 257, 150) == 101, c.bBlack) << c.view;
  }
}
