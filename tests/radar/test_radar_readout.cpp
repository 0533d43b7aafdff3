// The radar's readout boxes and key help in the render harness (golden
// pictures under tests/radar/golden, PELVAR_UPDATE_GOLDEN=1 to make them
// again), their value formats and widths, and the radar cursor's steps,
// edges, date-line wrap and refusal without a range height.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/g_buffers.h"
#include "graphics/g_png.h"
#include "navdata/t_nav_data.h"
#include "pelvar_task_test.h"
#include "radar/t_radar.h"
#include "radar/t_radar_draw.h"
#include "radar/t_radar_readout.h"
#include "radar/t_radar_state.h"
#include "system/h_keyboard.h"

namespace {

std::string Fmt(void (*f)(float, char*, size_t), float v) {
  char ac[32];
  f(v, ac, sizeof ac);
  return ac;
}

class RadarReadout : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    T_RADAR_vResetForTest();
    T_RADAR_vResetDrawingForTest();
    T_RADAR_vResetCursorForTest();
  }
  // The radar view on screen, north up, the boat at (x, y) heading north.
  static void RadarViewAt(S32 x, S32 y, float ppm) {
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), RADAR_VIEW_PRIORITY, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), y, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("ILON"), x, P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 0.0f, P_NORMAL);
    s_RadarView.eRadarOrientation = RADAR_NORTHUP;
    s_RadarView.fPixelsPerMM = ppm;
  }
  void TearDown() override {
    T_RADAR_vResetForTest();
    T_RADAR_vResetCursorForTest();
    PelvarDatabaseTest::TearDown();
  }
  void Golden(const BITMAP& b, const std::string& name) {
    if (system("compare -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's compare is not installed";
    const std::string out = m_dir + "/" + name;
    ASSERT_TRUE(G_PNG_bWriteBitmap(&b, out.c_str()));
    const std::string golden = std::string(PELVAR_SOURCE_DIR) + "/tests/radar/golden/" + name;
    if (getenv("PELVAR_UPDATE_GOLDEN") != nullptr)
      std::filesystem::copy_file(out, golden, std::filesystem::copy_options::overwrite_existing);
    std::string result;
    pelvar_test_run("compare -metric AE '" + golden + "' '" + out + "' null: 2>&1", &result);
    EXPECT_EQ(result, "0") << name << ": pixels unlike the golden picture";
  }
};

}  // namespace

TEST_F(RadarReadout, ValueFormats) {
  struct Case {
    void (*f)(float, char*, size_t);
    float v;
    const char* text;
  } cases[] = {
      {T_RADAR_vFormatVrm, 10.0f, "10.000"},          {T_RADAR_vFormatVrm, 10.5f, "11"},  
      {T_RADAR_vFormatVrm, 0.2475f, "0.248"},         {T_RADAR_vFormatEbl, 359.6f, "0\xBA"},
      {T_RADAR_vFormatEbl, -10.0f, "350\xBA"},        {T_RADAR_vFormatEbl, 20.0f, "20\xBA"},
      {T_RADAR_vFormatRingInterval, 0.0625f, "0.062"}, {T_RADAR_vFormatRingInterval, 2.0f, "2"},
      {T_RADAR_vFormatRingInterval, 2.5f, "2.500"},   {T_RADAR_vFormatRingInterval, 0.25f, "0.25"},
      {T_RADAR_vFormatRingInterval, 1.5f, "1.5"},     {T_RADAR_vFormatRangeValue, 0.125f, "0.125"},
      {T_RADAR_vFormatRangeValue, 36.0f, "36"},       {T_RADAR_vFormatRangeValue, 0.75f, "0.75"},
      {T_RADAR_vFormatRangeValue, 0.5f, "0.5"},      {T_RADAR_vFormatVrm, 11.5f, "12"},
      {T_RADAR_vFormatVrm, 12.4f, "12"},
  };
  for (const Case& c : cases) EXPECT_EQ(Fmt(c.f, c.v), c.text) << c.v;
}

TEST_F(RadarReadout, LayoutsOfTheBoxes) {
  RadarViewState& s = s_RadarView;
  s.fRadarRangeInNM = 0.75f;
  s.fRadarRangeInterval = 0.25f;
  H_DATABASE_bUpdateValueU32(FCID("CRGN"), 200, P_NORMAL);
  struct Case {
    bool gain, rings, m1, m2;
    U32 height;
    const char* name;
  } cases[] = {{true, true, false, false, 49, "readout_gain_range.png"},
               {true, true, true, true, 94, "readout_both_markers.png"},
               {false, false, true, false, 49, "readout_vrm1.png"},
               {false, false, false, true, 0, "readout_vrm2.png"}};
  for (const Case& c : cases) {
    H_DATABASE_vInit();
    if (c.gain) H_DATABASE_bUpdateValueU32(FCID("CRGN"), 200, P_NORMAL);
    s.fRadarRangeInterval = c.rings ? 0.25f : 0.0f;
    s.fEbl[0] = c.m1 ? 20.0f : 999.0f;
    s.fVrm[0] = c.m1 ? 0.5f : 999.0f;
    s.fEbl[1] = c.m2 ? 350.0f : 999.0f;
    s.fVrm[1] = c.m2 ? 0.25f : 999.0f;
    std::vector<U32> buf(800 * 600 / 2, 0);
    BITMAP b = {};
    G_BUFFERS_pCreateBitmap(800, 600, &b, buf.data());
    EXPECT_EQ(T_RADAR_vDrawReadoutInfoBox(&b, 0, 0), c.height) << c.name;
    Golden(b, c.name);
  }
  // Texts of 132 pixels or less make a 133-pixel box ("Ring: 2nm"); longer
  // ones their own width ("VRM 1: 0.500nm").
  s.fRadarRangeInterval = 2.0f;
  EXPECT_EQ(T_RADAR_vComputeRingIntervalWidth(), 133u);
  s.fVrm[0] = 0.5f;
  EXPECT_GT(T_RADAR_vComputeVRMWidth(FALSE), 133u);
}

TEST_F(RadarReadout, KeyHelpBoxes) {
  std::vector<U32> buf(800 * 600 / 2, 0);
  BITMAP b = {};
  G_BUFFERS_pCreateBitmap(800, 600, &b, buf.data());
  T_RADAR_vDrawOverlayCursorActionBox(&b, 0);
  T_RADAR_vDrawOverlayEblVrmCursorActionBox(&b, 200);
  Golden(b, "action_boxes.png");
}

TEST_F(RadarReadout, CursorSteps) {
  RadarViewState& s = s_RadarView;
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), RADAR_VIEW_PRIORITY, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 4000000, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), 20038000, P_NORMAL);  // just west of longitude 180
  H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 0.0f, P_NORMAL);
  s.eRadarOrientation = RADAR_NORTHUP;
  // No range height: refused.
  s.fPixelsPerMM = 0.0f;
  pelvar_test_clicks();
  T_RADAR_vHandleCursor(CURSOR_EAST, 1, TRUE);
  EXPECT_EQ(pelvar_test_clicks(), "B");
  BOOLEAN active = FALSE;
  EXPECT_FALSE(H_DATABASE_bFetchBoolean(FCID("ICAC"), &active, nullptr, nullptr) && active);

  s.fPixelsPerMM = 0.5f;
  T_RADAR_vHandleCursor(CURSOR_EAST, 1, TRUE);  // activates at the centre, one pixel east
  EXPECT_EQ(pelvar_test_clicks(), "G");
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("ICAC"), &active, nullptr, nullptr) && active);
  const POINT c0 = T_RADAR_tCursorScreenPosition();
  T_RADAR_vHandleCursor(CURSOR_EAST, 3, TRUE);  // held: 6 pixels
  EXPECT_EQ(T_RADAR_tCursorScreenPosition().x, c0.x + 6);
  // 2 m a pixel east of 20,038,000: past the date line, x wraps.
  S32 x = 0;
  for (int i = 0; i < 40; i++) T_RADAR_vHandleCursor(CURSOR_EAST, 3, TRUE);
  ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("ICLN"), &x, nullptr, nullptr));
  EXPECT_LT(x, -20000000) << x;
  // The cursor stops half an icon inside the window's right edge.
  for (int i = 0; i < 100; i++) T_RADAR_vHandleCursor(CURSOR_EAST, 3, TRUE);
  const WINDOW_LOCATION w = T_RADAR_tCursorWindow();
  EXPECT_EQ(T_RADAR_tCursorScreenPosition().x, w.s32ClipRight - 10);
  for (int i = 0; i < 200; i++) T_RADAR_vHandleCursor(CURSOR_SOUTH, 3, TRUE);
  EXPECT_GE(T_RADAR_tCursorScreenPosition().y, 10);
}

// The radar picture is drawn round the boat: as the boat moves the cursor
// keeps its place on the screen and its position moves with the boat.
TEST_F(RadarReadout, TheCursorFollowsTheMovingBoat) {
  RadarViewAt(1000000, 4000000, 0.5f);
  T_RADAR_vUpdateCursorPosition();  // no cursor: nothing
  BOOLEAN active = FALSE;
  EXPECT_FALSE(H_DATABASE_bFetchBoolean(FCID("ICAC"), &active, nullptr, nullptr) && active);
  T_RADAR_vHandleCursor(CURSOR_EAST, 3, TRUE);
  const POINT screen = T_RADAR_tCursorScreenPosition();
  S32 y0 = 0, x0 = 0, y1 = 0, x1 = 0;
  ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("ICLT"), &y0, nullptr, nullptr));
  ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("ICLN"), &x0, nullptr, nullptr));
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 4000000 + 5000, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), 1000000 - 3000, P_NORMAL);
  T_RADAR_vUpdateCursorPosition();
  ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("ICLT"), &y1, nullptr, nullptr));
  ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("ICLN"), &x1, nullptr, nullptr));
  EXPECT_EQ(y1 - y0, 5000);
  EXPECT_EQ(x1 - x0, -3000);
  EXPECT_EQ(T_RADAR_tCursorScreenPosition().x, screen.x);
  EXPECT_EQ(T_RADAR_tCursorScreenPosition().y, screen.y);
  // Away from the radar view the follow-up leaves the cursor alone.
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), CHART_VIEW_PRIORITY, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 4100000, P_NORMAL);
  T_RADAR_vUpdateCursorPosition();
  ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("ICLT"), &y0, nullptr, nullptr));
  EXPECT_EQ(y0, y1);
}

TEST_F(RadarReadout, CursorSnapsToAWaypointWithinTenPixels) {
  RadarViewState& s = s_RadarView;
  std::memset(s_Waypoint, 0, sizeof s_Waypoint);
  for (auto& n : s_nMaxUsedWaypointIndex) n = 0;
  WAYPOINT& w = s_Waypoint[0][1];
  w = WAYPOINT{};
  w.u8Status = WPT_STATUS_SAVED;
  w.u32DateTime = 2;
  w.pt = {1000020, 4000000};  // 20 m east of the boat: 10 pixels at half a pixel a metre
  std::strncpy(w.sName, "ALPHA", sizeof w.sName);
  s_nMaxUsedWaypointIndex[0] = 2;
  RadarViewAt(1000000, 4000000, 0.5f);
  for (BOOLEAN overlay : {FALSE, TRUE}) {
    s.bNavigationOverlayOn = overlay;
    T_RADAR_vResetCursorForTest();
    H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), FALSE, P_NORMAL);
    const POINT c = T_RADAR_tCursorScreenPosition();
    T_RADAR_vHandleCursor(CURSOR_EAST, 1, TRUE);  // activates one pixel (2 m) east of the boat
    S32 x = 0;
    ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("ICLN"), &x, nullptr, nullptr));
    if (overlay) {
      // 9 pixels from the waypoint: the cursor jumps onto it.
      EXPECT_EQ(x, 1000020) << "snapped onto the waypoint";
      EXPECT_EQ(T_RADAR_tCursorScreenPosition().x, c.x + 10);
    } else {
      EXPECT_EQ(x, 1000002);
      EXPECT_EQ(T_RADAR_tCursorScreenPosition().x, c.x + 1);
    }
  }
  std::memset(s_Waypoint, 0, sizeof s_Waypoint);
  for (auto& n : s_nMaxUsedWaypointIndex) n = 0;
}
