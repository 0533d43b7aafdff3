// The sonar cursor: the column under it, the depth or range at it, the
// bottom in that column and its position, distance and bearing from the
// boat, checked against GeographicLib's GeodSolve where it is installed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kernel/l_gen.h"
#include "kernel/l_sema.h"
#include "nav/nv_geodesic.h"
#include "graphics/nv_mercator.h"
#include "sonarview/geodsolve.h"
#include "sonarview/sonar_cursor_test.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_cursor.h"
#include "sonarview/t_n_history_views.h"
#include "ui/t_info.h"

namespace {

S32 S32Of(const char (&id)[5]) {
  S32 v = -1;
  H_DATABASE_bFetchS32(FCID(id), &v, nullptr, nullptr);
  return v;
}

POINT Mercator(double lat, double lon) {
  const POSITION pos = {lat, lon};
  POINT pt{};
  nv_DegrToMeter(&pos, &pt);
  return pt;
}

class SonarCursor : public SonarCursorTest {
 protected:
  // A column k behind the newest of beam b's store (the next free slot 5).
  TSU_STORE_COLUMN& Column(BEAM b, S32 k) {
    FULL_SCREEN_TSU& s = TSUStore[b];
    s.u32NextFreeColumn = 5;
    return s.aTsuStore[T_N_HISTORY_u32CursorColumn(5, k)];
  }
};

}  // namespace

TEST(SonarCursorMaths, ColumnsRangesAndGround) {
  // The newest column is the one before the next free slot, wrapping.
  EXPECT_EQ(T_N_HISTORY_u32CursorColumn(5, 0), 4u);
  EXPECT_EQ(T_N_HISTORY_u32CursorColumn(0, 0), 819u);
  EXPECT_EQ(T_N_HISTORY_u32CursorColumn(5, 100), 724u);
  EXPECT_EQ(T_N_HISTORY_u32CursorColumn(819, 818), 0u);

  // Side ranges 0..L over a picture 0..600: both sides, right, left.
  struct {
    S32 x;
    U32 view;
    float r;
  } cases[] = {{300, 3, 0.0f}, {0, 3, -40.0f}, {600, 3, 40.0f},  {0, 1, -40.0f},
               {600, 1, 0.0f}, {0, 2, 0.0f},   {600, 2, 40.0f}, {150, 2, 10.0f}};
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(T_N_HISTORY_fCursorSlantRange(c.x, 0, 600, 0.0f, 40.0f, c.view), c.r) << c.x << " " << c.view;

  // 30 m of slant over 18 m of water is 24 m along the bottom, on its side.
  EXPECT_FLOAT_EQ(T_N_HISTORY_fGroundDistance(30.0f, 18.0f), 24.0f);
  EXPECT_FLOAT_EQ(T_N_HISTORY_fGroundDistance(-30.0f, 18.0f), -24.0f);
  EXPECT_FLOAT_EQ(T_N_HISTORY_fGroundDistance(10.0f, 18.0f), 0.0f);
}

// A picture scrolling right to left: the column under the cursor gives the
// bottom and the position; the height gives the depth at the cursor.
TEST_F(SonarCursor, HorizontalPictureReadsTheColumnUnderTheCursor) {
  SONAR_WINDOW& W = SonarViewInfo.Window[0];
  W.fUpperDisplayedMetres = 0.0f;
  W.fLowerDisplayedMetres = 30.0f;
  const POINT boat = Mercator(45.0, 10.0);
  const POINT there = Mercator(45.001, 10.002);
  setS32("ILAT", boat.y);
  setS32("ILON", boat.x);
  TSU_STORE_COLUMN& c = Column(1, 100);
  c.fDepthMetres = 12.5f;
  c.Location = {TRUE, there.x, there.y};
  const S32 B = (S32)T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(SPLIT_FULL_WINDOW);
  const S32 y = (B + 599) / 2;
  CursorWindow.s32ClipRight = 700;
  vUpdateSonarCursorPositionHorizScroll(POINT{600, y}, 700);
  EXPECT_EQ(S32Of("ICPX"), 600);
  EXPECT_EQ(S32Of("ICPY"), y);
  EXPECT_FLOAT_EQ(getFloat("ICDP"), 12.5f);
  EXPECT_NEAR(getFloat("ICCD"), (float)(y - B) * (0.0f - 30.0f) / (float)(599 - B) + 30.0f, 1e-4);
  EXPECT_EQ(S32Of("ICLN"), there.x);
  EXPECT_EQ(S32Of("ICLT"), there.y);
  EXPECT_NEAR(getFloat("ICTD"), 45.001, 1e-5);
  EXPECT_NEAR(getFloat("ICND"), 10.002, 1e-5);
  // North-east of the boat, some 190 m away.
  EXPECT_GT(getFloat("ICBH"), 45.0f);
  EXPECT_LT(getFloat("ICBH"), 65.0f);
  EXPECT_NEAR(dConvertFromInternal(getFloat("ICBD"), D_DISTANCE, U_METRES), 190.0, 10.0);

  // A column no positioned ping filled (0, 0, not valid): no position, so
  // no distance from the boat (it read thousands of kilometres); a stored
  // position merely not marked valid is still shown.
  BOOLEAN bValid = TRUE;
  H_DATABASE_bUpdateEverythingFloat(FCID("ICBD"), 0.0f, P_NORMAL, D_DISTANCE, nullptr, DB_TIMEOUT_NEVER);
  c.Location = {FALSE, 0, 0};
  vUpdateSonarCursorPositionHorizScroll(POINT{600, y}, 700);
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("ICLV"), &bValid, nullptr, nullptr));
  EXPECT_FALSE(bValid);
  EXPECT_FLOAT_EQ(getFloat("ICBD"), 0.0f);
  c.Location = {FALSE, there.x, there.y};
  vUpdateSonarCursorPositionHorizScroll(POINT{600, y}, 700);
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("ICLV"), &bValid, nullptr, nullptr));
  EXPECT_TRUE(bValid);
  EXPECT_NEAR(dConvertFromInternal(getFloat("ICBD"), D_DISTANCE, U_METRES), 190.0, 10.0);

  // The cursor on the newest column with the next free slot 0 reads slot 819.
  TSUStore[1].u32NextFreeColumn = 0;
  TSUStore[1].aTsuStore[819].fDepthMetres = 7.0f;
  vUpdateSonarCursorPositionHorizScroll(POINT{700, y}, 700);
  EXPECT_FLOAT_EQ(getFloat("ICDP"), 7.0f);
}

// A window without a column store (a new view not yet laid out) leaves the
// readouts alone instead of resetting the unit.
TEST_F(SonarCursor, NoColumnStoreLeavesTheReadouts) {
  SonarViewInfo.Window[0].Beam = BEAM_NONE;
  vUpdateSonarCursorPositionHorizScroll(POINT{100, 300}, 700);
  EXPECT_EQ(S32Of("ICPX"), -1);
}

// The side-looking picture, right side: the cursor's ground point lies
// abeam to starboard (heading + 90 degrees) at the ground distance of its
// slant range, and GeodSolve agrees with the distance and bearing the cursor
// reports within 1 %.
TEST_F(SonarCursor, SideLookingGroundPointAgreesWithGeodSolve) {
  const double lat = 45.0, lon = 10.0;
  const float heading = 30.0f, depth = 18.0f;
  const POINT boat = Mercator(lat, lon);
  setS32("ILAT", boat.y);
  setS32("ILON", boat.x);
  g_sHistorySettings.u32SideBeamView = 2;
  SonarViewInfo.Window[0].Beam = 1;
  const WINDOW_LOCATION area = {0, 599, 600, 105};
  const S32 y = 500;
  TSU_STORE_COLUMN& c = Column(1, area.s32ClipTop - y);
  c.Location = {TRUE, boat.x, boat.y};
  c.fDepthMetres = depth;
  c.HeadingSource = HEADING_SOURCE_GPS;
  c.fHeadingTrueDegrees = heading;

  struct {
    float L;
    float ground;
  } cases[] = {{30.0f, 24.0f}, {300.0f, std::sqrt(300.0f * 300.0f - 18.0f * 18.0f)}, {1000.0f, 999.838f}};
  for (const auto& k : cases) {
    SonarViewInfo.Window[1].fUpperDisplayedMetres = 0.0f;
    SonarViewInfo.Window[1].fLowerDisplayedMetres = k.L;
    vUpdateSonarCursorPositionVerticalScroll(POINT{600, y}, area);
    EXPECT_FLOAT_EQ(getFloat("ICCD"), k.L);
    EXPECT_FLOAT_EQ(getFloat("ICDP"), 0.0f);
    const double reported = dConvertFromInternal(getFloat("ICBD"), D_DISTANCE, U_METRES);
    const double bearing = getFloat("ICBH");
    // Whole Mercator metres: within a metre and a half, and 1 % beyond.
    EXPECT_NEAR(reported, k.ground, std::max(1.5, 0.01 * k.ground)) << k.L;
    EXPECT_NEAR(bearing, heading + 90.0, 0.01 * (heading + 90.0)) << k.L;
    if (!HaveGeodSolve()) continue;
    POSITION from{};
    nv_MeterToDegr(&boat, &from);
    double s12 = 0, azi1 = 0;
    ASSERT_TRUE(GeodSolveInverse(from.lat, from.lon, getFloat("ICTD"), getFloat("ICND"), &s12, &azi1));
    if (azi1 < 0) azi1 += 360.0;
    EXPECT_NEAR(reported, s12, 0.01 * s12) << k.L;
    EXPECT_NEAR(bearing, azi1, 0.01 * azi1) << k.L;
  }
  if (!HaveGeodSolve()) GTEST_SKIP() << "GeodSolve (Debian geographiclib-tools) is not on PATH: not compared";
}

// Within 2 m of slant range the cursor reads the bottom depth; without a
// heading in the column nothing but the cursor point is written.
TEST_F(SonarCursor, NearTheTrackAndWithoutHeading) {
  g_sHistorySettings.u32SideBeamView = 3;
  const WINDOW_LOCATION area = {0, 599, 600, 105};
  TSU_STORE_COLUMN& c = Column(1, 99);
  const POINT boat = Mercator(45.0, 10.0);
  c.Location = {TRUE, boat.x, boat.y};
  c.fDepthMetres = 6.0f;
  c.HeadingSource = HEADING_SOURCE_GPS;
  SonarViewInfo.Window[1].fLowerDisplayedMetres = 40.0f;
  vUpdateSonarCursorPositionVerticalScroll(POINT{310, 500}, area);
  EXPECT_NEAR(getFloat("ICCD"), 40.0f * 2 * 10 / 600, 1e-4);
  EXPECT_FLOAT_EQ(getFloat("ICDP"), 6.0f);
  c.HeadingSource = HEADING_SOURCE_NO_DATA;
  setFloat("ICCD", -5.0f);
  vUpdateSonarCursorPositionVerticalScroll(POINT{500, 500}, area);
  EXPECT_EQ(S32Of("ICPX"), 500);
  EXPECT_FLOAT_EQ(getFloat("ICCD"), -5.0f);
}
