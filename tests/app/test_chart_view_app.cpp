// The 2D chart view through the whole program: the generated chart card in
// slot 0 and a GPS on UART 3 sailing off the island's west shore. The chart
// view shows the island, its coastline, the mainland and the depth areas
// around the boat at the generator's known points and follows the boat as it sails on;
// ZOOM IN and ZOOM OUT step the scale and its bar; losing the fix shows
// "No GPS Position Fix", once. The soundings show their depths in the chart
// engine's 6 x 11 font.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <cmath>
#include <cstdlib>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app_support.h"
#include "chart/t_chart.h"
#include "chart/t_chart_view.h"
#include "chartkit/fnt_marovia.h"
#include "chartkit/gr_draw.h"
#include "chartgen/chartgen_card.h"
#include "nav/nv_mercator.h"
#include "pelvar_test.h"
#include "system/h_database.h"

namespace {

// RMC and GGA of the boat at a Mercator point, heading south at 2 knots;
// without a fix both say so.
std::string Fix(long x, long y, bool bFix = true) {
  POINT mm = {(S32)x, (S32)y};
  POSITION pos{};
  nv_MeterToDegr(&mm, &pos);
  const std::string at = AppNmeaAngle(pos.lat, true) + "," + AppNmeaAngle(pos.lon, false);
  return AppNmeaSentence("GPRMC,123519," + std::string(bFix ? "A," : "V,") + at + ",2.0,180.0,150524,,") +
         AppNmeaSentence("GPGGA,123519," + at + (bFix ? ",1,08,0.9,1.0,M,0.0,M,," : ",0,00,,,M,,M,,"));
}

// What the view logged of the frame it composed last.
struct Frame {
  int scale = 0, ppm = 0, cx = 0, cy = 0;
  bool noChart = false;
};

bool LastFrame(const std::string& out, Frame* f) {
  const size_t at = out.rfind("chart view: scale ");
  if (at == std::string::npos) return false;
  if (sscanf(out.c_str() + at, "chart view: scale %d at %d pixels, centre pixel %d,%d", &f->scale, &f->ppm, &f->cx,
             &f->cy) != 4)
    return false;
  const size_t eol = out.find('\n', at);
  f->noChart = out.substr(at, eol - at).find("no chart") != std::string::npos;
  return true;
}

// Whether the text in the 6 x 11 chart font stands within 24 x 14 pixels of
// (x, row): somewhere there its ink is all of the kit colour and the rest of
// its cells none of it.
bool ChartTextNear(const Picture& p, unsigned x0, unsigned row0, int kit, const char* text) {
  static FONT font;
  fnt_INIT_Marovia06x11(&font);
  gr_AddFont(&font, 1);
  std::vector<U32> words(64 * 16 / 2, 0);
  GR_CONTEXT gc;
  gr_InitGC(&gc, 64, 16, words.data());
  gr_SetFontType(&gc, 1);
  gr_SetTranspAttr(&gc, 1, 0);
  gr_SetColor(&gc, -1);
  gr_SetAbsPenPos(&gc, 0, 2);  // the cells: rows 3 to 13 from the top
  if (gr_PrintString(&gc, text) != ERR_SUCCESS) return false;
  const int width = 6 * (int)strlen(text);
  for (int dy = -14; dy <= 14; dy++) {
    for (int dx = -24; dx <= 24; dx++) {
      bool all = true;
      for (int row = 3; row <= 13 && all; row++) {
        for (int x = 0; x < width && all; x++) {
          const int px = (int)x0 + dx + x, prow = (int)row0 + dy + row - 8;
          if (px < 0 || prow < 0 || (unsigned)px >= p.width || (unsigned)prow >= p.height) {
            all = false;
            break;
          }
          const bool ink = gr_u16GetPixel(&gc, x, 15 - row) != 0;
          all = ink == (p.At(px, prow) == AppChartKit(kit));
        }
      }
      if (all) return true;
    }
  }
  return false;
}

size_t Count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) n++;
  return n;
}

}  // namespace

TEST(ChartViewApp, TheIslandUnderTheBoatFollowsItZoomsAndKnowsALostFix) {
  const std::string base = pelvar_test_base();
  std::string error;
  ASSERT_TRUE(chartgen::WriteCard(base + "/board/mnt/mmc0", &error)) << error;
  AppWriteNvram({{FCID("SNCS"), 17}});
  AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/peer3");
  ASSERT_TRUE(uart3.Open(10000));
  setenv("PELVAR_WATCH", "CGPS", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started", 60000)) << app.Output();
  using namespace chartgen;
  // Deep water west of the island.
  long bx = LEFT + ISLE_X - 2600, by = BOTTOM + ISLE_Y;
  std::string fix = Fix(bx, by);
  ASSERT_TRUE(WaitFor(
      [&] {
        uart3.Answer(4800, fix);
        AppSleep(250);
        return Logged(app, "watch CGPS = 6 valid", 0);
      },
      90000))
      << app.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
  ASSERT_TRUE(WaitFor(
      [&] {
        uart3.Answer(4800, fix);
        return AppLoggedView(app) == 28 || AppViewTo(app, 28, 1);
      },
      120000))
      << "VIEW never reached the chart view\n"
      << app.Output();

  // The screen pixel of a chart point while the view is centred on the boat.
  Frame f;
  const auto pixel = [&](long x, long y, unsigned* px, unsigned* prow) {
    *px = (unsigned)(f.cx + (((long long)(x - bx) * f.ppm) >> 20));
    *prow = (unsigned)(599 - (f.cy + (((long long)(y - by) * f.ppm) >> 20)));
  };
  struct Case {
    const char* what;
    long x, y;  // map units
    int kit;    // land 3, the lake 15; against the first start's safety depth
                // (5 m) the band of 0 to 5 m 6, the band below it unfilled (15)
  } cases[] = {
      {"island", ISLE_X, ISLE_Y, 3},
      {"shallow ring east", ISLE_X + 1600, ISLE_Y, 6},
      {"deep ring south-west", ISLE_X - 1500, ISLE_Y - 2000, 15},
      {"mainland", ISLE_X, COAST_Y + 400, 3},
      {"the island's lake", LAKE_X, LAKE_Y, 15},
  };
  std::string why;
  const auto shows = [&](const char* png, int scale) {
    uart3.Answer(4800, fix);
    if (!LastFrame(app.Output(), &f) || f.scale != scale || f.noChart) {
      why = "no chart frame at scale " + std::to_string(scale);
      AppSleep(250);
      return false;
    }
    KeepPng(app, png);
    Picture p;
    if (!p.Load(app.base + "/" + png)) return false;
    // Every point the chart window shows (above the readout row) must be
    // of its colour; at least the island and one more are shown.
    int checked = 0;
    for (const Case& c : cases) {
      unsigned x, row;
      pixel(LEFT + c.x, BOTTOM + c.y, &x, &row);
      if (x >= p.width || row >= p.height || row + 110 >= p.height) continue;
      checked++;
      if (!(p.At(x, row) == AppChartKit(c.kit))) {
        why = std::string(c.what) + " at " + std::to_string(x) + "," + std::to_string(row);
        return false;
      }
    }
    why = "only " + std::to_string(checked) + " points shown";
    return checked >= 2;
  };
  EXPECT_TRUE(WaitFor([&] { return shows("chart_view_island.png", 17); }, 90000)) << why << "\n" << app.Output();
  // The island's coastline, drawn through the raster library's lines, passes
  // through its ring's vertices (within a pixel of the test's own rounding).
  {
    Picture p;
    ASSERT_TRUE(p.Load(app.base + "/chart_view_island.png"));
    int shown = 0, onCoast = 0;
    for (const auto& v : Ring(R_LAND, 1)) {
      unsigned x, row;
      pixel(LEFT + v.first, BOTTOM + v.second, &x, &row);
      if (x < 1 || x + 1 >= p.width || row < 1 || row + 110 >= p.height) continue;
      shown++;
      bool coast = false;
      for (int dy = -1; dy <= 1 && !coast; dy++)
        for (int dx = -1; dx <= 1 && !coast; dx++) coast = p.At(x + dx, row + dy) == AppChartKit(0);
      if (coast) onCoast++;
    }
    EXPECT_GE(shown, 8);
    EXPECT_EQ(onCoast, shown);
    // The lake has a black border through its ring's vertices.
    int lakeShown = 0, onBorder = 0;
    for (const auto& v : Ring(R_LAKE, 4)) {
      unsigned x, row;
      pixel(LEFT + v.first + LAKE_X - ISLE_X, BOTTOM + v.second + LAKE_Y - ISLE_Y, &x, &row);
      if (x < 1 || x + 1 >= p.width || row < 1 || row + 110 >= p.height) continue;
      lakeShown++;
      bool border = false;
      for (int dy = -1; dy <= 1 && !border; dy++)
        for (int dx = -1; dx <= 1 && !border; dx++) border = p.At(x + dx, row + dy) == AppChartKit(0);
      if (border) onBorder++;
    }
    EXPECT_GE(lakeShown, 8);
    EXPECT_EQ(onBorder, lakeShown);
    // Soundings print their depths in whole metres, in black.
    int soundings = 0;
    for (const Sounding& sd : Soundings()) {
      unsigned x, row;
      pixel(LEFT + sd.x, BOTTOM + sd.y, &x, &row);
      if (x < 30 || x + 30 >= p.width || row < 20 || row + 130 >= p.height) continue;
      // The boat's mark stands at the centre; a tide or current station's
      // icon prints over what lies under it.
      if (std::abs((int)x - f.cx) < 40 && std::abs((int)row - (599 - f.cy)) < 30) continue;
      bool bUnderIcon = false;
      for (const Site& st : Sites()) {
        unsigned sx, srow;
        pixel(st.x, st.y, &sx, &srow);
        if (st.qualifierCode != 0 && std::abs((int)x - (int)sx) < 40 && std::abs((int)row - (int)srow) < 40)
          bUnderIcon = true;
      }
      if (bUnderIcon) continue;
      char text[16];
      snprintf(text, sizeof text, "%ld", (long)std::trunc(sd.depth));
      EXPECT_TRUE(ChartTextNear(p, x, row, 0, text)) << "sounding " << text << " at " << x << "," << row;
      soundings++;
    }
    EXPECT_GE(soundings, 1);
  }

  // Sailing south along the island's west shore: the chart follows.
  by -= 1500;
  fix = Fix(bx, by);
  EXPECT_TRUE(WaitFor([&] { return shows("chart_view_sailed.png", 17); }, 60000)) << why << "\n" << app.Output();

  // ZOOM IN: scale 16, twice the pixels, and the bar's distance of 16 in
  // the unit's (international: kilometres) distance unit.
  H_DATABASE_bUpdateEverythingU32(FCID("SUDS"), U_KM, P_NORMAL, D_UNITS, nullptr, DB_TIMEOUT_NEVER);
  CHART_SCALE_BAR b16, b17;
  T_CHART_vGetScaleBar(16, &b16);
  T_CHART_vGetScaleBar(17, &b17);
  ASSERT_NE(std::string(b16.acText), std::string(b17.acText));
  const int ppm17 = f.ppm;
  ASSERT_TRUE(app.Tap(106));
  EXPECT_TRUE(WaitFor([&] { return shows("chart_view_zoom_in.png", 16); }, 60000)) << why << "\n" << app.Output();
  // One level finer: about twice the pixels (the map's own resolution).
  EXPECT_NEAR((double)f.ppm / ppm17, 2.0, 0.5);
  const auto barText = [&](const CHART_SCALE_BAR& b) {
    Picture p;
    KeepPng(app, "chart_view_bar.png");
    if (!p.Load(app.base + "/chart_view_bar.png")) return false;
    unsigned x = 0, row = 0;
    const std::string text = std::string(b.acText) + " " + b.pUnit[0];
    return FindText(p, text.c_str(), &x, &row, std_11x14_font_def_ptr) && x < 20;
  };
  EXPECT_TRUE(WaitFor([&] { return barText(b16); }, 20000)) << "the bar of scale 16";
  // ZOOM OUT twice: scale 18.
  ASSERT_TRUE(app.Tap(103));
  EXPECT_TRUE(WaitFor([&] { return shows("chart_view_zoom_out.png", 17); }, 60000)) << why;
  ASSERT_TRUE(app.Tap(103));
  EXPECT_TRUE(WaitFor(
      [&] {
        uart3.Answer(4800, fix);
        AppSleep(200);
        return LastFrame(app.Output(), &f) && f.scale == 18;
      },
      60000))
      << app.Output();
  CHART_SCALE_BAR b18;
  T_CHART_vGetScaleBar(18, &b18);
  EXPECT_TRUE(WaitFor([&] { return barText(b18); }, 20000)) << "the bar of scale 18";

  // The fix lost: the error once, however many sentences say so.
  const size_t mark = app.Output().size();
  const std::string lost = Fix(bx, by, false);
  EXPECT_TRUE(WaitFor(
      [&] {
        uart3.Answer(4800, lost);
        AppSleep(250);
        return app.Output().find("chart view: no GPS position fix", mark) != std::string::npos;
      },
      60000))
      << app.Output();
  for (int i = 0; i < 8; i++) {
    uart3.Answer(4800, lost);
    AppSleep(250);
  }
  EXPECT_TRUE(WaitFor(
      [&] {
        Picture p;
        KeepPng(app, "chart_view_no_fix.png");
        unsigned x = 0, row = 0;
        return p.Load(app.base + "/chart_view_no_fix.png") &&
               (FindText(p, "No GPS Position Fix", &x, &row, std_11x14_font_def_ptr) ||
                FindText(p, "No GPS Position Fix", &x, &row, std_16x17_font_def_ptr));
      },
      30000))
      << "the error on the screen";
  EXPECT_EQ(Count(app.Output().substr(mark), "chart view: no GPS position fix"), 1u) << app.Output();
  EXPECT_EQ(app.Stop(), 2) << app.Output();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
