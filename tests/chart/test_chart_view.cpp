// The 2D chart view's frames: when the saved frame is reused (a turn of 4
// degrees, a move under half a pixel, which snaps back) and when the frame
// is composed afresh (5 degrees, half a pixel, a resize, a data-bar or view
// change, the popup switched off); the grid with "No Chart" where no chart
// is drawn; heading up turning the picture; the status texts; the GPS
// check's changes; and the scale bar's length.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "chart/t_chart.h"
#include "chart/t_chart_orient.h"
#include "chart/t_chart_popup.h"
#include "chart/t_chart_view.h"
#include "graphics/g_color.h"
#include "graphics/graphics_test.h"
#include "nav/u_nav.h"
#include "pelvar_task_test.h"
#include "system/u_convert.h"
#include "ui/t_info.h"
#include "ui/t_info_layer.h"
#include "ui/u_menu.h"

namespace {

constexpr S32 kLat = 5700000, kLon = 1200000;

class ChartView : public PelvarDatabaseTest {
 public:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    T_CHART_vResetOrientation();
    T_CHART_vResetView();
    T_CHART_vSetChartsAvailable(FALSE);
    U("IPFI", 1);
    S("ILAT", kLat);
    S("ILON", kLon);
    F("IHDG", 0.0f);
    U("SCOR", 0);
    S("SNCS", 17);
    m_ws.currentLayer = CHART_VIEW_PRIORITY;
    m_ws.activeWindow = SPLIT_FULL_WINDOW;
    m_ws.drawWindowType = SPLIT_FULL_WINDOW;
    m_ws.drawWindow = {0, 599, 799, 0};
  }
  static void U(const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  }
  static void S(const char (&id)[5], S32 v) {
    H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  }
  static void F(const char (&id)[5], float v) {
    H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  }
  static void B(const char (&id)[5], BOOLEAN v) {
    H_DATABASE_bUpdateEverythingBoolean(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  }
  // An item of a one-second time-out written now, and one waited out
  // (polled, at most 3 s).
  static void Fresh(const char (&id)[5], S32 v) {
    H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, 1);
  }
  static void Stale(const char (&id)[5]) {
    BOOLEAN bValid = TRUE;
    for (int i = 0; i < 300 && H_DATABASE_bFetch(FCID(id), nullptr, &bValid, nullptr) && bValid; i++) usleep(10000);
  }
  CHART_VIEW_FRAME Draw() {
    T_CHART_vDrawChartView(m_bm.get(), &m_ws);
    CHART_VIEW_FRAME f;
    T_CHART_vLastFrame(&f);
    return f;
  }
  // A frame after a fresh one: whether it reused the saved frame.
  bool ReusedAfter(const std::function<void()>& change) {
    Draw();
    EXPECT_TRUE(Draw().bFromSaved) << "a still frame reuses the saved one";
    change();
    return Draw().bFromSaved != FALSE;
  }
  gtest_graphics::TestBitmap m_bm{800, 600};
  WINDOW_SPECIFICATION m_ws{};
};

}  // namespace

TEST_F(ChartView, ReuseRules) {
  // At scale 17 a pixel is 32 Mercator metres: half a pixel is 16.
  struct Case {
    const char* what;
    std::function<void(ChartView*)> change;
    bool reused;
  } cases[] = {
      {"nothing moved", [](ChartView*) {}, true},
      {"a turn of 4 degrees", [](ChartView*) { U("SCOR", 1), F("IHDG", 4.0f); }, true},
      {"a turn of 5 degrees", [](ChartView*) { U("SCOR", 1), F("IHDG", 5.0f); }, false},
      {"a move of 15 MM east", [](ChartView*) { S("ILON", kLon + 15); }, true},
      {"a move of 15 MM south", [](ChartView*) { S("ILAT", kLat - 15); }, true},
      {"a move of 16 MM", [](ChartView*) { S("ILON", kLon + 16); }, false},
      {"a scale change", [](ChartView*) { S("SNCS", 16); }, false},
      {"a resize", [](ChartView* t) { t->m_ws.drawWindow.s32ClipRight = 599; }, false},
      {"a view change", [](ChartView* t) { t->m_ws.currentLayer = CHART_PLUS_2D_VIEW_PRIORITY,
                                            t->m_ws.drawWindowType = SPLIT_RIGHT_WINDOW; }, false},
      {"the chart task's invalidation", [](ChartView*) { T_CHART_vReRenderAll(); }, false},
      {"a newer image", [](ChartView*) { T_CHART_pBitmapState(FALSE)->bBitmapUpdateAvailable = TRUE; }, false},
  };
  for (const Case& c : cases) {
    SetUp();
    U("SCOR", 1);
    F("IHDG", 0.0f);
    EXPECT_EQ(ReusedAfter([&] { c.change(this); }), c.reused) << c.what;
  }
}

TEST_F(ChartView, AMoveUnderHalfAPixelSnapsBackToTheSavedCentre) {
  Draw();
  const CHART_VIEW_FRAME first = Draw();
  S("ILON", kLon + 15);
  S("ILAT", kLat + 15);
  const CHART_VIEW_FRAME moved = Draw();
  EXPECT_TRUE(moved.bFromSaved);
  EXPECT_EQ(moved.nvi.ptCenterMM.x, first.nvi.ptCenterMM.x);
  EXPECT_EQ(moved.nvi.ptCenterMM.y, first.nvi.ptCenterMM.y);
  // The boat itself is where it is.
  EXPECT_EQ(moved.nvi.ptBoatMM.x, kLon + 15);
}

TEST_F(ChartView, ADataBarChangeRecomposes) {
  // The readout row under the chart: every box of the chart view's row
  // showing a readout leaves the chart 105 pixels higher.
  const auto slots = {"SC55", "SC56", "SC57", "SC58", "SC59"};
  H_DATABASE_bUpdateEverythingFloat(FCID("IDEP"), 3.0f, P_NORMAL, D_DEPTH, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID("BDEP"), FCID("IDEP"), P_NORMAL, D_FCID, nullptr, DB_TIMEOUT_NEVER);
  Draw();
  const CHART_VIEW_FRAME before = Draw();
  ASSERT_TRUE(before.bFromSaved);
  for (const char* s : slots) {
    FOURCHARID f = 0;
    memcpy(&f, s, 4);
    H_DATABASE_bUpdateEverythingU32(f, FCID("BDEP"), P_NORMAL, D_FCID, nullptr, DB_TIMEOUT_NEVER);
  }
  if (T_INFO_s32Instrumentation2_Chart_YOrigin(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW) == 0)
    GTEST_SKIP() << "the readout row needs the info task here";
  const CHART_VIEW_FRAME after = Draw();
  EXPECT_FALSE(after.bFromSaved);
  EXPECT_EQ(after.nvi.CenterOffset.y, before.nvi.CenterOffset.y + 105 / 2);
}

TEST_F(ChartView, WithoutAChartOnlyTheGridAndATextShow) {
  struct Case {
    const char* what;
    bool loaded;
    S32 scale;
    bool loading, noChart;
  } cases[] = {
      {"charts still loading", false, 17, true, true},
      {"scale 7: grid only", true, 7, false, true},
      {"no chart file anywhere", true, 17, false, true},
  };
  for (const Case& c : cases) {
    SetUp();
    T_CHART_vSetChartsAvailable(c.loaded ? TRUE : FALSE);
    S("SNCS", c.scale);
    const CHART_VIEW_FRAME f = Draw();
    EXPECT_EQ(f.bLoadingCharts != FALSE, c.loading) << c.what;
    EXPECT_EQ(f.bNoChart != FALSE, c.noChart) << c.what;
    EXPECT_EQ(f.eState, SBS_COMPLETE) << c.what;
    EXPECT_EQ(f.nvi.nPixelsPerMMM, (S32)(1u << (32 - c.scale))) << c.what;
    // Chart background with the text's box at the upper right, in the
    // text colour.
    EXPECT_EQ(m_bm.at(400, 100), gCOLOR_pcolColorTable[100]) << c.what;
    int text = 0;
    for (S32 y = 580; y < 600; y++)
      for (S32 x = 650; x < 800; x++) text += m_bm.at(x, y) == gCOLOR_pcolColorTable[103];
    EXPECT_GT(text, 20) << c.what;
  }
  // The grid (scale 17 draws one at the boat's latitude spacing) leaves
  // lines of another colour across the window.
  SetUp();
  T_CHART_vSetChartsAvailable(TRUE);
  Draw();
  EXPECT_GT(m_bm.countNot(gCOLOR_pcolColorTable[100]), 800) << "no grid";
}

TEST_F(ChartView, HeadingUpTurnsThePicture) {
  T_CHART_vSetChartsAvailable(TRUE);
  S("SNCS", 14);
  Draw();
  std::vector<COLOR> north;
  for (S32 y = 0; y < 600; y++)
    for (S32 x = 0; x < 800; x++) north.push_back(m_bm.at(x, y));
  U("SCOR", 1);
  F("IHDG", 30.0f);
  const CHART_VIEW_FRAME f = Draw();
  EXPECT_EQ(f.nvi.nChartRotation, 30);
  EXPECT_FALSE(f.bFromSaved);
  size_t differ = 0, i = 0;
  for (S32 y = 0; y < 600; y++)
    for (S32 x = 0; x < 800; x++) differ += m_bm.at(x, y) != north[i++];
  EXPECT_GT(differ, 500u);
  // The chart's turn is kept in "ICHH" for the cursor.
  float ichh = 0;
  H_DATABASE_bFetchFloat(FCID("ICHH"), &ichh, nullptr, nullptr);
  EXPECT_EQ(ichh, 30.0f);
}

TEST_F(ChartView, AMapOffsetMovesTheCentreAndSaysSo) {
  // The upper-right texts' pixels in the text colour.
  const auto texts = [&] {
    int n = 0;
    for (S32 y = 520; y < 600; y++)
      for (S32 x = 500; x < 800; x++) n += m_bm.at(x, y) == gCOLOR_pcolColorTable[103];
    return n;
  };
  Draw();
  const int without = texts();
  S("SCOT", 3200);
  S("SCON", -6400);
  T_CHART_vReRenderAll();  // as setting the offset does
  const CHART_VIEW_FRAME f = Draw();
  EXPECT_GT(texts(), without + 20) << "\"Map Offset Active\" over the chart";
  EXPECT_TRUE(f.bMapOffset);
  EXPECT_EQ(f.nvi.ptOffsetCenterMM.x, kLon - 6400);
  EXPECT_EQ(f.nvi.ptOffsetCenterMM.y, kLat + 3200);
  EXPECT_EQ(f.nvi.ptCenterMM.x, kLon);
  // With the cursor active the offset applies to the cursor's position.
  B("ICAC", TRUE);
  S("ICLT", kLat + 1000);
  S("ICLN", kLon + 2000);
  F("ICHH", 0.0f);
  const CHART_VIEW_FRAME c = Draw();
  EXPECT_TRUE(c.bMapOffset);
  EXPECT_TRUE(c.nvi.bCursorActive);
  EXPECT_EQ(c.nvi.ptOffsetCenterMM.x, kLon + 2000 - 6400);
  EXPECT_EQ(c.nvi.ptOffsetCenterMM.y, kLat + 1000 + 3200);
  // Both offsets 0: none in force.
  S("SCOT", 0);
  S("SCON", 0);
  EXPECT_FALSE(Draw().bMapOffset);
}

TEST_F(ChartView, TheGpsCheckReportsOnlyChanges) {
  struct Step {
    const char* what;
    std::function<void()> change;
    BOOLEAN draws;
    GPS_STATE state;
  } steps[] = {
      {"a fix", [] {}, TRUE, GPS_STATE_FIX},
      {"fix lost", [] { Fresh("IPFI", 0), Fresh("ILAT", kLat); }, TRUE, GPS_STATE_NO_FIX},
      {"the receiver gone quiet", [] { Fresh("ILAT", kLat), Stale("IPFI"); }, TRUE, GPS_STATE_NO_RECEIVER},
      {"fix again", [] { Fresh("IPFI", 1), Fresh("ILAT", kLat); }, TRUE, GPS_STATE_FIX},
      {"the position stale", [] { U("IPFI", 1), Stale("ILAT"); }, TRUE, GPS_STATE_NO_FIX},
  };
  // The fix items kept fresh for a second at a time, as a receiver does.
  for (const char* id : {"IPFI", "ILAT"}) {
    FOURCHARID f = 0;
    memcpy(&f, id, 4);
    DB_DATA_TYPE v;
    ASSERT_TRUE(H_DATABASE_bFetch(f, &v, nullptr, nullptr));
    H_DATABASE_bUpdateEverything(f, v, P_NORMAL, D_UNKNOWN, nullptr, 1);
  }
  for (const Step& s : steps) {
    s.change();
    S32 lat = 0, lon = 0;
    float h = 0;
    EXPECT_EQ(T_CHART_bCheckErrorConditions(&lat, &lon, &h), s.draws) << s.what;
    EXPECT_EQ(T_CHART_eGpsState(), s.state) << s.what;
  }
  // A missing item: nothing to draw with; the window is filled.
  PelvarDatabaseTest::SetUp();
  T_CHART_vResetView();
  EXPECT_FALSE(T_CHART_bCheckErrorConditions(nullptr, nullptr, nullptr));
  EXPECT_EQ(T_CHART_eGpsState(), GPS_STATE_NO_RECEIVER);
  Draw();
  EXPECT_EQ(m_bm.countNot(gCOLOR_pcolColorTable[100]), 0);
}

TEST_F(ChartView, ThePopupOwnsTheChartUnderItsMenuAndItsEndRecomposes) {
  Draw();
  ASSERT_TRUE(Draw().bFromSaved);
  T_CHART_vEnableChartInPopupWindow(TRUE);
  U("CMNU", MAIN_GRP_MENU);
  Draw();
  EXPECT_EQ(m_bm.countNot(gCOLOR_pcolColorTable[100]), 0) << "blank under the group menu";
  U("CMNU", MAIN_GRP_MENU + 1);
  EXPECT_FALSE(Draw().bFromSaved) << "the preview gone, the view composes afresh";
  EXPECT_FALSE(T_CHART_bChartInPopupWindow());
}

TEST_F(ChartView, TheScaleBarMeasuresItsDistance) {
  // The bar of scale s at the boat's latitude as drawn: its column (the
  // dark line, end marks beside it) is as long as the scale's distance in
  // Mercator metres (ground metres x k / 1024) at the scale's pixels, within
  // half a pixel; its middle at the row asked for.
  for (S32 scale : {12, 14, 17, 18, 19, 20, 25}) {
    SCOPED_TRACE(scale);
    CHART_SCALE_BAR bar;
    T_CHART_vGetScaleBar(scale, &bar);
    ASSERT_GT(bar.nMeters, 0);
    const S32 ppm = (S32)(1u << (32 - scale));
    const double want = bar.nMeters * (U_NAV_u16ScalingMMPerKm(kLat) / 1024.0) * ppm / 1048576.0;
    EXPECT_EQ(T_CHART_nScaleBarPixels(bar.nMeters, ppm, kLat), (S32)lround(want));
    G_BMP_vSet(m_bm.get(), gCOLOR_pcolColorTable[100]);
    NAV_VIEW_INFO nvi{};
    nvi.pBitmap = m_bm.get();
    nvi.nChartScale = scale;
    nvi.nPixelsPerMMM = ppm;
    nvi.ptCenterMM = {kLon, kLat};
    T_CHART_vRenderChartScale(&nvi, 10, 300, std_11x14_font_def_ptr);
    const COLOR dark = gCOLOR_pcolColorTable[104];
    S32 low = 600, high = -1;
    for (S32 y = 0; y < 600; y++)
      if (m_bm.at(10, y) == dark) low = std::min(low, y), high = std::max(high, y);
    ASSERT_GE(high, low);
    EXPECT_NEAR(high - low + 1, want, 0.5);
    EXPECT_NEAR((low + high) / 2.0, 300, 1.0);
    // The end marks: dark rows just beyond the column, light ones on its
    // ends.
    EXPECT_EQ(m_bm.at(13, low - 1), dark);
    EXPECT_EQ(m_bm.at(13, high + 1), dark);
    EXPECT_EQ(m_bm.at(13, low), gCOLOR_pcolColorTable[105]);
    EXPECT_EQ(m_bm.at(13, high), gCOLOR_pcolColorTable[105]);
  }
}

TEST_F(ChartView, ThePopupDrawsItsWindowAroundTheItemAndSaysLoadingWithoutCharts) {
  S("INCN", 15);
  WINDOW_SPECIFICATION ws = m_ws;
  ws.drawWindow = {400, 500, 779, 100};  // left, top, right, bottom
  POINT centre = {kLon + 5000, kLat - 2000};
  // Off: nothing drawn.
  T_CHART_vDrawChartInPopupWindow(m_bm.get(), &ws, &centre, nullptr);
  EXPECT_EQ(m_bm.countNot(0x0000), 0);
  T_CHART_vEnableChartInPopupWindow(TRUE);
  T_CHART_vDrawChartInPopupWindow(m_bm.get(), &ws, &centre, nullptr);
  EXPECT_TRUE(T_CHART_bPopupLoadingCharts());
  // Only the window: nothing left of it or below it.
  for (S32 y = 0; y < 600; y += 7) EXPECT_EQ(m_bm.at(399, y), 0x0000) << y;
  for (S32 x = 0; x < 800; x += 7) EXPECT_EQ(m_bm.at(x, 99), 0x0000) << x;
  EXPECT_EQ(m_bm.at(420, 120), gCOLOR_pcolColorTable[100]);
  // "Loading Charts" in the text colour at the window's upper right.
  int text = 0;
  for (S32 y = 480; y <= 500; y++)
    for (S32 x = 600; x < 780; x++) text += m_bm.at(x, y) == gCOLOR_pcolColorTable[103];
  EXPECT_GT(text, 20);
  float ppm = 0;
  S32 icpm = 0;
  ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("ICPM"), &icpm, nullptr, nullptr));
  EXPECT_EQ(icpm, (S32)(1u << 17));
  (void)ppm;
  // With charts loaded but none at the place: the grid and "No Chart".
  T_CHART_vSetChartsAvailable(TRUE);
  T_CHART_vReRenderAll();
  T_CHART_vDrawChartInPopupWindow(m_bm.get(), &ws, &centre, nullptr);
  EXPECT_FALSE(T_CHART_bPopupLoadingCharts());
  EXPECT_TRUE(T_CHART_bPopupNoChart());
}
