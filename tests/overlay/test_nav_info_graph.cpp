// The tide and current graph of the cursor information window, drawn into
// its 460 x 180 bitmap (written as PNG files beside the tests): the tide
// scale and level line, the 12-hour axis, magnetic directions and slack
// water, the time marker; the day keys moving the station's day as its
// request gives it; and a card taken out when a day is read on each of the
// three paths that read one, which drops the graph and leaves the window
// and mutex 12 free.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chart/chart_card.h"
#include "chart/ch_read.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_pixel.h"
#include "graphics/g_png.h"
#include "graphics/g_string.h"
#include "kernel/l_mutex.h"
#include "nav_info_sites.h"
#include "overlay/t_nav_ibrf.h"
#include "overlay/t_nav_info.h"
#include "overlay/t_nav_info_graph.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"
#include "system/u_convert.h"
#include "ui/u_keyboard.h"

namespace graph_test {

constexpr COLOR BG = 0x0841, MARK = 0xF800, FRAME = 0x07E0, TEXT = 0x001F, CURVE = 0xFFE0;

void SetU32(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

class TideGraph : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    gCOLOR_pcolColorTable[128] = BG;
    gCOLOR_pcolColorTable[129] = MARK;
    gCOLOR_pcolColorTable[130] = FRAME;
    gCOLOR_pcolColorTable[131] = TEXT;
    gCOLOR_pcolColorTable[106] = CURVE;
    SetU32("YUDP", U_METRES);
    SetU32("SUSP", U_KNOTS);
    SetU32("SUHD", U_DEG_TRUE);
    SetU32("SITF", F_24HOUR);
    bmp = G_BUFFERS_pCreateBitmap(460, 180, &header, pixels.data());
    day.nGraphDate = 20 * 86400 + 6 * 3600;  // 06:00 UTC, no zone
    day.nLocalTimeOffset = 0;
    snprintf(day.acName, sizeof day.acName, "ISLE TIDE");
  }
  COLOR At(S32 x, S32 y) const { return G_PIXEL_colorGetLogicalPixel(bmp, x, y); }
  void Paint(const char* png) {
    T_NAV_INFO_vPaintGraph(bmp, &day, 0);
    EXPECT_TRUE(G_PNG_bWriteBitmap(bmp, (std::string(PELVAR_BINARY_DIR) + "/" + png).c_str()));
  }
  void Tides(double (*f)(int)) {
    day.bTide = TRUE;
    for (int k = 0; k < 100; k++) day.Tides[k] = {RISING, 0, f(k)};
  }
  void Currents(double speed, double dir) {
    day.bTide = FALSE;
    for (int k = 0; k < 100; k++) day.Currents[k] = {FLOOD_CURRENT, 0, dir, speed};
  }
  std::vector<U32> pixels = std::vector<U32>(460 * 180 / 2);
  BITMAP header{};
  BITMAP* bmp = nullptr;
  NAV_INFO_GRAPH_DAY day{};
};

TEST_F(TideGraph, TheTideScaleAndLevelLineByTheSignOfTheHeights) {
  struct Case {
    const char* what;
    double (*height)(int);
    std::vector<std::pair<POINT, COLOR>> pixels;
  } cases[] = {
      // 0 .. 2.4 m: labels 0 and 3; 0 at y 17, the level line at y 77.
      {"all positive", [](int k) { return k == 0 ? 0.0 : 0.025 * k; },
       {{{68, 17}, CURVE}, {{300, 77}, FRAME}, {{200, 17}, FRAME}, {{200, 137}, FRAME}}},
      // -2 .. -1 m: top label 0 (y 137), bottom -2 (y 17): -1 at y 77.
      {"all negative", [](int) { return -1.0; }, {{{100, 77}, CURVE}, {{300, 137}, FRAME}}},
      // -1 .. 1 m: labels 2 and -2 (lrint of 1.5 and -1.5): 0 at y 77.
      {"both signs", [](int k) { return k < 48 ? 1.0 : -1.0; },
       {{{100, 107}, CURVE}, {{300, 47}, CURVE}, {{410, 77}, FRAME}}},
      // Every height 0: a flat line on the zero level, no division.
      {"all zero", [](int) { return 0.0; }, {{{100, 17}, CURVE}}},
      // Beyond +-100 m a sample is drawn as 0.
      {"out of range", [](int k) { return k == 10 ? 500.0 : 1.0; }, {{{108, 17}, CURVE}, {{100, 77}, CURVE}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tides(c.height);
    Paint(("tide_graph_" + std::to_string(n++) + ".png").c_str());
    for (const auto& [p, colour] : c.pixels) EXPECT_EQ(At(p.x, p.y), colour) << p.x << "," << p.y;
  }
}

TEST_F(TideGraph, TheTimeAxisInTwelveOrTwentyFourHoursAndTheMarker) {
  Tides([](int) { return 1.0; });
  struct Case {
    U32 sitf;
    std::vector<const char*> labels;
  } cases[] = {{F_12HOUR, {"12AM", "6AM", "12PM", "6PM", "12AM"}}, {F_24HOUR, {"0:00", "6:00", "12:00", "18:00", "0:00"}}};
  for (const Case& c : cases) {
    SetU32("SITF", c.sitf);
    Paint(c.sitf == F_12HOUR ? "tide_graph_12h.png" : "tide_graph_24h.png");
    // The band under the plot holds the labels only: drawn where they
    // belong, it is the same.
    std::vector<U32> ref(460 * 180 / 2, 0);
    BITMAP h{};
    BITMAP* r = G_BUFFERS_pCreateBitmap(460, 180, &h, ref.data());
    const S32 grid[5] = {68, 164, 260, 356, 452};
    for (int i = 0; i < 5; i++) {
      const S32 w = (S32)G_STRING_u32GetWidth(std_11x14_font_def_ptr, c.labels[i]);
      POINT p = {i == 0 ? 68 : i == 4 ? 454 - w : grid[i] - w / 2, 2};
      G_STRING_vPut(r, TEXT, &p, std_11x14_font_def_ptr, c.labels[i]);
    }
    int text = 0;
    for (S32 y = 2; y < 16; y++)
      for (S32 x = 60; x < 460; x++) {
        const bool want = G_PIXEL_colorGetLogicalPixel(r, x, y) == TEXT;
        ASSERT_EQ(At(x, y) == TEXT, want) << c.sitf << " at " << x << "," << y;
        text += want;
      }
    EXPECT_GT(text, 50);
  }
  // The marker: 06:00 at x 164; local midnight at x 68, the last quarter
  // hour at x 450.
  struct Mark {
    S32 date, offset, x;
  } marks[] = {{20 * 86400 + 6 * 3600, 0, 164}, {20 * 86400 + 5 * 3600, -5 * 3600, 68}, {21 * 86400 - 60, 0, 450}};
  for (const Mark& m : marks) {
    day.nGraphDate = m.date;
    day.nLocalTimeOffset = m.offset;
    Paint("tide_graph_marker.png");
    EXPECT_EQ(At(m.x, 100), MARK) << m.x;
    EXPECT_EQ(At(m.x, 17), FRAME) << m.x;
  }
}

TEST_F(TideGraph, CurrentDirectionsMagneticAndSlackWaterKeepsTheTrace) {
  // 5 degrees true with a variation of 10: 355 magnetic, y 60.
  SetU32("SUHD", U_DEG_MAGNETIC);
  H_DATABASE_bUpdateEverythingFloat(FCID("IMGV"), 10.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  Currents(1.5, 5);
  Paint("current_graph_magnetic.png");
  EXPECT_EQ(At(72, 60), CURVE);
  EXPECT_EQ(At(72, 2), BG);
  // Speed 1.5 kn: top label 2, the trace at lrint(1.5 x 60 / 2) + 82.
  EXPECT_EQ(At(72, 127), CURVE);

  // True headings: 90 degrees at y 16; a slack sample (0.1 kn, 0) stays there.
  SetU32("SUHD", U_DEG_TRUE);
  Currents(1.5, 90);
  day.Currents[10] = {SLACK, 0, 0, 0.1};
  Paint("current_graph_slack.png");
  EXPECT_EQ(At(108, 16), CURVE);
  EXPECT_EQ(At(108, 1), FRAME) << "not pulled to north";
  // No current all day: a flat speed line on zero.
  Currents(0, 0);
  Paint("current_graph_still.png");
  EXPECT_EQ(At(100, 82), CURVE);
}

// ---- Through the window: the day keys and a card taken out --------------------------------

sites_test::SiteTable* g_pTable;

// 1 June 2020 06:00 UTC: the day the graph opens on.
constexpr S32 DAY = 1590991200;

void Reopen() {
  g_pTable->id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc0/MAROVIA/CHARTS/G.BP2", CHART_FILETYPE_BP2);
  g_pTable->get()->ChartId = (SINT)g_pTable->id;
}
void TakeOut() { U_CHART_CACHE_vCloseChartFile(g_pTable->id); }

BOOLEAN g_shown[6];
std::vector<U32> g_pixels[2];

void KeepBitmap(int k) {
  const BITMAP* b = T_NAV_INFO_pGraphBitmap();
  g_pixels[k].clear();
  if (b == nullptr) return;
  for (S32 y = 0; y < NAV_INFO_GRAPH_HEIGHT; y++)
    for (S32 x = 0; x < NAV_INFO_GRAPH_WIDTH; x++) g_pixels[k].push_back(G_PIXEL_colorGetLogicalPixel(b, x, y));
}

// The chart-info task: opening (the card is out while the day is read),
// opening again, the palette redraw (the card out).
void BodyChartInfo() {
  TakeOut();
  T_NAV_INFO_vShowGraph(g_pTable->get(), 1, TRUE, DAY);
  g_shown[0] = T_NAV_INFO_bGraphPresent();
  Reopen();
  T_NAV_INFO_vShowGraph(g_pTable->get(), 1, TRUE, DAY);
  g_shown[1] = T_NAV_INFO_bGraphPresent();
  TakeOut();
  T_NAV_INFO_vRedrawGraph();
  g_shown[2] = T_NAV_INFO_bGraphPresent();
}

// The navigation task: a day forward, then a day back with the card out.
void BodyKeys() {
  MSG_KEY_CHANGE k{};
  k.key = KEY_MASK_CURSOR;
  k.state = KEY_DOWN;
  k.count = 1;
  k.cursor = CURSOR_EAST;
  T_NAV_INFO_bHandleKeys(&k);
  g_shown[3] = T_NAV_INFO_bGraphPresent();
  KeepBitmap(1);
  TakeOut();
  k.cursor = CURSOR_WEST;
  T_NAV_INFO_bHandleKeys(&k);
  g_shown[4] = T_NAV_INFO_bGraphPresent();
}

bool MutexFree() {
  if (L_MUTEX_LockTime(RES_NAV_INFO, 200) != 0) return false;
  L_MUTEX_Unlock(RES_NAV_INFO);
  return true;
}

// The graph of a day as painted from the station's own request.
std::vector<U32> Painted(BPTABLE* t, S32 date) {
  static NAV_INFO_GRAPH_DAY d;
  d = {};
  d.bTide = TRUE;
  snprintf(d.acName, sizeof d.acName, "ISLE TIDE");
  d.nGraphDate = date;
  U32 ddmmyy = 0;
  TC_DATETIME midnight{};
  EXPECT_EQ(tc_s32StationDate(date, 0, &ddmmyy), 0);
  EXPECT_EQ(tc_s32Midnight(ddmmyy, &midnight), 0);
  EXPECT_EQ(tc_GetTidesByPortCode(t, 1, midnight, 25, 5, d.Tides), ERR_SUCCESS);
  std::vector<U32> words(NAV_INFO_GRAPH_WIDTH * NAV_INFO_GRAPH_HEIGHT / 2);
  BITMAP h{};
  BITMAP* b = G_BUFFERS_pCreateBitmap(NAV_INFO_GRAPH_WIDTH, NAV_INFO_GRAPH_HEIGHT, &h, words.data());
  T_NAV_INFO_vPaintGraph(b, &d, 0);
  std::vector<U32> v;
  for (S32 y = 0; y < NAV_INFO_GRAPH_HEIGHT; y++)
    for (S32 x = 0; x < NAV_INFO_GRAPH_WIDTH; x++) v.push_back(G_PIXEL_colorGetLogicalPixel(b, x, y));
  return v;
}

TEST_F(TideGraph, TheDayKeysMoveADayAndACardTakenOutDropsTheGraphOnEveryPath) {
  sites_test::SiteTable t;
  chartgen::Site isle = {"ISLE TIDE", 17, 1000000, 100000};
  isle.tide = chartgen::CardTideStation();
  t.Open("G", {isle});
  g_pTable = &t;
  T_NAV_INFO_vSetup(FALSE, TRUE);
  ASSERT_EQ(chart_test_start_on_task(CHARTINFOTASK, BodyChartInfo), 0);
  ASSERT_EQ(chart_test_wait_outcome(), 1) << "the failed reads are caught by the graph";
  EXPECT_FALSE(g_shown[0]) << "opening: the card was out";
  EXPECT_TRUE(g_shown[1]);
  EXPECT_FALSE(g_shown[2]) << "palette redraw: the card was out";
  EXPECT_TRUE(MutexFree());
  EXPECT_TRUE(T_NAV_INFO_bActive());
  EXPECT_FALSE(T_NAV_INFO_bRetrievingData());

  // Shown again for the keys.
  Reopen();
  T_NAV_INFO_vSetup(FALSE, TRUE);
  ASSERT_EQ(chart_test_start_on_task(NAVTASK, [] {
              T_NAV_INFO_vShowGraph(g_pTable->get(), 1, TRUE, DAY);
              KeepBitmap(0);
              BodyKeys();
            }),
            0);
  ASSERT_EQ(chart_test_wait_outcome(), 1);
  EXPECT_TRUE(g_shown[3]);
  EXPECT_FALSE(g_shown[4]) << "day key: the card was out";
  EXPECT_EQ(T_NAV_INFO_nGraphDate(), DAY) << "a day forward and a day back";
  EXPECT_TRUE(MutexFree());
  EXPECT_TRUE(T_NAV_INFO_bActive());
  EXPECT_FALSE(T_NAV_INFO_bRetrievingData());
  // 1 June, then 2 June: each the station's day as its request gives it.
  Reopen();
  EXPECT_TRUE(g_pixels[0] == Painted(t.get(), DAY)) << "1 June";
  EXPECT_TRUE(g_pixels[1] == Painted(t.get(), DAY + 86400)) << "2 June";
  EXPECT_FALSE(g_pixels[0] == g_pixels[1]);
  T_NAV_INFO_vReset();
}

}  // namespace graph_test
