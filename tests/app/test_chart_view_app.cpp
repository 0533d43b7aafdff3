// The 2D chart view through the whole program: the generated chart card in
// slot 0 and a GPS on UART 3 sailing off the island's west shore. The chart
// view shows the island, its coastline, the mainland and the depth areas
// around the boat at the generator's known points, its landmark, rock and
// wreck symbols at their anchors, the island's name and the sounding 12.34
// as "12" and a small "3", and follows the boat as it sails on;
// ZOOM IN and ZOOM OUT step the scale and its bar; losing the fix shows
// "No GPS Position Fix", once. The soundings show their depths in the chart
// engine's 6 x 11 font. Zoomed out beyond the card's top level the view
// goes on at the true scale, and the scale bar is as long as its distance
// (judged by GeographicLib's RhumbSolve). "Chart Aerial Overlay" Land lays
// the card's photo of the island on its land, not on the water.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app_support.h"
#include "chart/t_chart.h"
#include "chart/t_chart_background.h"
#include "chart/t_chart_view.h"
#include "chartkit/fnt_marovia.h"
#include "chartkit/gr_draw.h"
#include "chartkit/gr_icon.h"
#include "chartkit/gr_text.h"
#include "chartkit/plt_install.h"
#include "chartgen/chartgen_card.h"
#include "graphics/u_view.h"
#include "graphics/nv_mercator.h"
#include "pelvar_test.h"
#include "system/h_database.h"

namespace {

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

// Whether the text in a chart font (slot 1 the 6 x 11, slot 0 the 6 x 9)
// stands within 24 x 14 pixels of (x, row): somewhere there its ink is all
// of the kit colour and the rest of its cells none of it. A drying sounding
// is underlined.
bool ChartTextNear(const Picture& p, unsigned x0, unsigned row0, int kit, const char* text, SINT slot = 1,
                   bool bUnderlined = false) {
  static FONT fonts[2];
  fnt_INIT_Marovia06x09(&fonts[0]);
  fnt_INIT_Marovia06x11(&fonts[1]);
  gr_AddFont(&fonts[0], 0);
  gr_AddFont(&fonts[1], 1);
  std::vector<U32> words(128 * 16 / 2, 0);
  GR_CONTEXT gc;
  gr_InitGC(&gc, 128, 16, words.data());
  gr_SetFontType(&gc, slot);
  gr_SetTranspAttr(&gc, 1, 0);
  gr_SetColor(&gc, -1);
  gr_SetAbsPenPos(&gc, 0, 2);  // the cells: rows 3 to 13 from the top
  if (gr_PrintString(&gc, text) != ERR_SUCCESS) return false;
  if (bUnderlined) {
    gr_SetAbsPenPos(&gc, 0, 1);
    gr_PrintString(&gc, "_");
  }
  const int width = 6 * (int)strlen(text);
  const int top = 13 - gr_GetFontHeight(slot) + 1;
  for (int dy = -14; dy <= 14; dy++) {
    for (int dx = -24; dx <= 24; dx++) {
      bool all = true;
      for (int row = top; row <= 13 && all; row++) {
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

// Whether a chart icon stands whole with its anchor within 4 pixels of (x,
// row): every pixel of it but the transparent ones in its kit colour.
bool ChartIconAt(const Picture& p, unsigned x0, unsigned row0, SINT slot, SINT icon, POINT anchor) {
  return AppChartIconShare(p, x0, row0, slot, icon, anchor) == 1.0;
}

// The share of points of the arc of radius r about (x, row) from a to b
// degrees (counter-clockwise from east, as on the chart) that have the kit
// colour within a pixel.
double ArcShare(const Picture& p, unsigned x0, unsigned row0, double r, double a, double b, int kit) {
  int hit = 0, n = 0;
  for (double t = a + 2; t <= b - 2; t += 1.0, n++) {
    const long cx = std::lround(x0 + r * cos(t * M_PI / 180)), crow = std::lround(row0 - r * sin(t * M_PI / 180));
    bool near = false;
    for (int dy = -1; dy <= 1 && !near; dy++)
      for (int dx = -1; dx <= 1 && !near; dx++) {
        const long px = cx + dx, prow = crow + dy;
        near = px >= 0 && prow >= 0 && px < (long)p.width && prow < (long)p.height &&
               p.At((unsigned)px, (unsigned)prow) == AppChartKit(kit);
      }
    hit += near;
  }
  return n == 0 ? 0 : (double)hit / n;
}

// The share of pixels of the kit colour along the ray at angle a (as above)
// from r0 to r1 pixels out.
double RayShare(const Picture& p, unsigned x0, unsigned row0, double a, int r0, int r1, int kit) {
  int hit = 0;
  for (int r = r0; r < r1; r++) {
    const long px = std::lround(x0 + r * cos(a * M_PI / 180)), prow = std::lround(row0 - r * sin(a * M_PI / 180));
    hit += px >= 0 && prow >= 0 && px < (long)p.width && prow < (long)p.height &&
           p.At((unsigned)px, (unsigned)prow) == AppChartKit(kit);
  }
  return (double)hit / (r1 - r0);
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
  using namespace chartgen;
  // Deep water west of the island.
  long bx = LEFT + ISLE_X - 2600, by = BOTTOM + ISLE_Y;
  std::string fix = AppChartFix(bx, by, 2.0, 180);
  std::string why;
  ASSERT_TRUE(AppStartToViewWithFix(app, uart3, fix, 28, &why)) << why << "\n" << app.Output();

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
      // At scale 17 the overview map is drawn: its mainland goes on beyond
      // the detailed map's edge.
      {"mainland beyond the detailed map", WIDTH + 2000, COAST_Y + 400, 3},
      {"the island's lake", LAKE_X, LAKE_Y, 15},
  };
  // Whether a sounding stands where the chart window shows its depth, at
  // (x, row) of the picture: not at the edges, nor under the boat's mark at
  // the centre or a tide or current station's icon, which print over it.
  const auto soundingShown = [&](const Picture& p, const Sounding& sd, unsigned* px, unsigned* prow) {
    unsigned x, row;
    pixel(LEFT + sd.x, BOTTOM + sd.y, &x, &row);
    *px = x;
    *prow = row;
    if (x < 30 || x + 30 >= p.width || row < 20 || row + 130 >= p.height) return false;
    if (std::abs((int)x - f.cx) < 40 && std::abs((int)row - (599 - f.cy)) < 30) return false;
    for (const Site& st : Sites()) {
      unsigned sx, srow;
      pixel(st.x, st.y, &sx, &srow);
      if (st.qualifierCode != 0 && std::abs((int)x - (int)sx) < 40 && std::abs((int)row - (int)srow) < 40)
        return false;
    }
    return true;
  };
  // Soundings print their depths in whole metres.
  const auto depthText = [](const Sounding& sd) {
    char text[24];
    snprintf(text, sizeof text, "%ld", (long)std::trunc(std::fabs(sd.depth)));
    return std::string(text);
  };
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
    if (checked < 2) return false;
    // A frame is drawn fast first, its areas without the points, which the
    // full drawing adds (seconds later on a loaded machine): the picture
    // counts once a sounding in view has its depth printed.
    bool bInView = false;
    for (const Sounding& sd : Soundings()) {
      unsigned x, row;
      if (!soundingShown(p, sd, &x, &row)) continue;
      bInView = true;
      if (ChartTextNear(p, x, row, 0, depthText(sd).c_str(), 1, sd.depth < 0)) return true;
    }
    why = "the soundings not drawn yet";
    return !bInView;
  };
  // The point symbols: the chimney, the rock awash and the wreck with
  // their anchors on their points, and the island's name centred on its
  // point. (The rock and wreck take their large icons at ranges of 0.5 or
  // less; the landmark is a chimney in the international presentation, a
  // landmark in the US one.)
  struct Symbol {
    const char* what;
    long x, y;
    SINT slot, icon, smallSlot, smallIcon;
  };
  const Symbol symbols[] = {{"landmark", LANDMARK_X, LANDMARK_Y, 55, 5, 55, 21},
                            {"rock", ROCK_X, ROCK_Y, 58, 5, 56, 4},
                            {"wreck", WRECK_X, WRECK_Y, 58, 7, 56, 6}};
  const auto anchorOf = [](SINT slot, SINT icon) {
    const S32(*pivot)[2] = slot == 55 ? Pivot_Table_Point_PLTK : slot == 58 ? Pivot_Table_WRO : Pivot_Table_SmallWRO;
    return POINT{pivot[icon][0], pivot[icon][1]};
  };
  const auto symbolAt = [&](const Picture& p, const Symbol& sy) {
    unsigned x, row;
    pixel(LEFT + sy.x, BOTTOM + sy.y, &x, &row);
    why = std::string(sy.what) + " not at " + std::to_string(x) + "," + std::to_string(row);
    return ChartIconAt(p, x, row, sy.slot, sy.icon, anchorOf(sy.slot, sy.icon)) ||
           ChartIconAt(p, x, row, sy.smallSlot, sy.smallIcon, anchorOf(sy.smallSlot, sy.smallIcon));
  };
  const auto nameAt = [&](const Picture& p) {
    unsigned ax, arow;
    pixel(LEFT + ANNOTATION_X, BOTTOM + ANNOTATION_Y, &ax, &arow);
    why = "the island's name not at " + std::to_string(ax) + "," + std::to_string(arow);
    return ChartTextNear(p, ax - 6 * (unsigned)strlen(ISLE_NAME_EN) / 2, arow, 0, ISLE_NAME_EN);
  };
  // The full drawing adds the soundings, then the symbols and names: on a
  // loaded machine a picture can hold the soundings and not yet the rest.
  // The island's picture is the one whose symbols and name are drawn.
  EXPECT_TRUE(WaitFor(
      [&] {
        if (!shows("chart_view_island.png", 17)) return false;
        Picture p;
        if (!p.Load(app.base + "/chart_view_island.png")) return false;
        for (const Symbol& sy : symbols)
          if (!symbolAt(p, sy)) return false;
        return nameAt(p);
      },
      90000))
      << why << "\n" << app.Output();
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
      if (!soundingShown(p, sd, &x, &row)) continue;
      const std::string text = depthText(sd);
      EXPECT_TRUE(ChartTextNear(p, x, row, 0, text.c_str(), 1, sd.depth < 0))
          << "sounding " << text << " at " << x << "," << row;
      soundings++;
    }
    EXPECT_GE(soundings, 1);
    // The point symbols and the island's name (waited for above), and
    // 12.34 m as "12" with a small "3" at its lower right.
    for (const auto& sy : symbols) EXPECT_TRUE(symbolAt(p, sy)) << why;
    EXPECT_TRUE(nameAt(p)) << why;
    unsigned sx, srow;
    pixel(LEFT + SPOT_X, BOTTOM + SPOT_Y, &sx, &srow);
    EXPECT_TRUE(ChartTextNear(p, sx - 9, srow, 0, "12")) << "12.34 at " << sx << "," << srow;
    EXPECT_TRUE(ChartTextNear(p, sx + 3, srow + 2, 0, "3", 0)) << "its tenths at " << sx << "," << srow;
  }

  // Sailing south along the island's west shore: the chart follows.
  by -= 1500;
  fix = AppChartFix(bx, by, 2.0, 180);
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
  const std::string lost = AppChartFix(bx, by, 2.0, 180, false);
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

// The generated card's buoys, beacons and sectored light in the chart view,
// as the unit presents them (the US presentation): each symbol with its
// anchor on its point, the red light's flare over its red can buoy, its
// sector's red arc of 60 pixels south-west of it (seen from 0 to 90
// degrees) and the two limits as grey dashes west and south.
TEST(ChartViewApp, BuoysBeaconsAndASectoredLightStandAtTheirPoints) {
  const std::string base = pelvar_test_base();
  std::string error;
  ASSERT_TRUE(chartgen::WriteCard(base + "/board/mnt/mmc0", &error)) << error;
  AppWriteNvram({{FCID("SNCS"), 17}});
  AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/peer3");
  ASSERT_TRUE(uart3.Open(10000));
  setenv("PELVAR_WATCH", "CGPS", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  using namespace chartgen;
  // East of the marks, far enough that the boat's mark and course line
  // stay off the light's sector circle.
  const long bx = LEFT + ISLE_X + 5800, by = BOTTOM + ISLE_Y - 1000;
  const std::string fix = AppChartFix(bx, by, 2.0, 180);
  std::string why;
  ASSERT_TRUE(AppStartToViewWithFix(app, uart3, fix, 28, &why)) << why << "\n" << app.Output();

  Frame f;
  const auto pixel = [&](long x, long y, unsigned* px, unsigned* prow) {
    *px = (unsigned)(f.cx + (((long long)(LEFT + x - bx) * f.ppm) >> 20));
    *prow = (unsigned)(599 - (f.cy + (((long long)(BOTTOM + y - by) * f.ppm) >> 20)));
  };
  const auto anchorOf = [](SINT slot, SINT icon) {
    const S32(*pivot)[2] = slot == 53   ? Pivot_Table_Navaids
                           : slot == 60 ? Pivot_Table_SMNavaids
                                        : Pivot_Table_Point_PLTK;
    return POINT{pivot[icon][0], pivot[icon][1]};
  };
  // Symbols by the US rules; those chosen by size in either table (the
  // view range decides), the others always in theirs. The share is of the
  // symbol's pixels that must show: the light prints over its buoy.
  const struct {
    const char* what;
    long x, y;
    SINT slot, icon, smallSlot, smallIcon;
    double share;
  } symbols[] = {
      {"green can buoy (BOYLAT)", ISLE_X + 2200, ISLE_Y + 1500, 53, 143, 53, 143, 1.0},
      {"north cardinal pillar buoy (BOYCAR)", ISLE_X + 2000, ISLE_Y - 2500, 53, 81, 60, 77, 1.0},
      {"green stake beacon (BCNLAT)", ISLE_X + 3800, ISLE_Y - 1500, 53, 2, 60, 2, 1.0},
      {"red can buoy of the sectored light", SECTOR_LIGHT_X, SECTOR_LIGHT_Y, 53, 142, 53, 142, 0.6},
      {"the sectored light's flare", SECTOR_LIGHT_X, SECTOR_LIGHT_Y, 55, 52, 55, 52, 1.0},
  };
  const auto shows = [&](const char* png) {
    uart3.Answer(4800, fix);
    if (!LastFrame(app.Output(), &f) || f.scale != 17 || f.noChart) {
      why = "no chart frame at scale 17";
      AppSleep(250);
      return false;
    }
    KeepPng(app, png);
    Picture p;
    if (!p.Load(app.base + "/" + png)) return false;
    for (const auto& sy : symbols) {
      unsigned x, row;
      pixel(sy.x, sy.y, &x, &row);
      if (x < 20 || x + 20 >= p.width || row < 20 || row + 110 >= p.height) {
        why = std::string(sy.what) + " off the chart window at " + std::to_string(x) + "," + std::to_string(row);
        return false;
      }
      const double share = std::max(AppChartIconShare(p, x, row, sy.slot, sy.icon, anchorOf(sy.slot, sy.icon)),
                                    AppChartIconShare(p, x, row, sy.smallSlot, sy.smallIcon,
                                                   anchorOf(sy.smallSlot, sy.smallIcon)));
      if (share < sy.share) {
        why = std::string(sy.what) + " at " + std::to_string(x) + "," + std::to_string(row) + ": " +
              std::to_string(share) + " of it shows";
        return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(WaitFor([&] { return shows("chart_view_navaids.png"); }, 90000)) << why << "\n" << app.Output();
  Picture p;
  ASSERT_TRUE(p.Load(app.base + "/chart_view_navaids.png"));
  unsigned lx, lrow;
  pixel(SECTOR_LIGHT_X, SECTOR_LIGHT_Y, &lx, &lrow);
  // The sector: red (kit 9) on the arc of radius 60 from west to south,
  // nowhere on the rest of that circle nor at radius 90.
  EXPECT_GT(ArcShare(p, lx, lrow, 60, -180, -90, 9), 0.85) << "the arc about " << lx << "," << lrow;
  EXPECT_EQ(ArcShare(p, lx, lrow, 60, 5, 175, 9), 0.0);
  EXPECT_LT(ArcShare(p, lx, lrow, 90, -180, -90, 9), 0.1);
  // Its limits: grey (kit 8) long dashes from 5 to 145 pixels out, west and
  // south; none east or north.
  for (double a : {-180.0, -90.0}) {
    EXPECT_GT(RayShare(p, lx, lrow, a, 8, 140, 8), 0.4) << a;
    EXPECT_LT(RayShare(p, lx, lrow, a, 8, 140, 8), 0.85) << a << ": dashed";
  }
  EXPECT_LT(RayShare(p, lx, lrow, 0, 8, 140, 8), 0.1);
  EXPECT_LT(RayShare(p, lx, lrow, 90, 8, 140, 8), 0.1);
  EXPECT_EQ(app.Stop(), 2) << app.Output();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

namespace {

// RhumbSolve (GeographicLib, Debian geographiclib-tools): the latitude s
// metres north (azimuth 0) or south (180) of lat on the meridian; NaN
// without it.
double RhumbAlongMeridian(double lat, double azimuth, double s) {
  char cmd[160];
  snprintf(cmd, sizeof cmd, "echo %.12f 0 %.1f %.6f | RhumbSolve -p 12", lat, azimuth, s);
  FILE* f = popen(cmd, "r");
  if (f == nullptr) return NAN;
  double lat2 = NAN, lon2 = NAN;
  const int n = fscanf(f, "%lf %lf", &lat2, &lon2);
  return pclose(f) == 0 && n == 2 ? lat2 : NAN;
}

// The scale bar's column in the picture: the run of its dark line's colour
// in column x through the bar's middle row.
int BarColumn(const Picture& p, unsigned x, unsigned row) {
  const Rgb c = p.At(x, row);
  unsigned top = row, bottom = row;
  while (top > 0 && p.At(x, top - 1) == c) top--;
  while (bottom + 1 < p.height && p.At(x, bottom + 1) == c) bottom++;
  return (int)(bottom - top + 1);
}

}  // namespace

// ZOOM OUT from 17 to 25 past the card's top level (the overview map's,
// scale 18): each step halves the pixels of the frame's scale and the bar
// keeps its length true (within a pixel of the Mercator metres its distance
// spans on the boat's meridian, half each side of the boat, by RhumbSolve)
// and inside its pane;
// beyond the card the chart is not drawn ("No Chart"), and ZOOM IN brings
// it back.
TEST(ChartViewApp, ZoomOutBeyondTheCardKeepsTheTrueScaleAndATrueScaleBar) {
  ASSERT_EQ(std::system("command -v RhumbSolve >/dev/null 2>&1"), 0)
      << "RhumbSolve (Debian geographiclib-tools) is needed";
  const std::string base = pelvar_test_base();
  std::string error;
  ASSERT_TRUE(chartgen::WriteCard(base + "/board/mnt/mmc0", &error)) << error;
  AppWriteNvram({{FCID("SNCS"), 17}});
  AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/peer3");
  ASSERT_TRUE(uart3.Open(10000));
  setenv("PELVAR_WATCH", "CGPS", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  using namespace chartgen;
  const long bx = LEFT + ISLE_X - 2600, by = BOTTOM + ISLE_Y;
  const std::string fix = AppChartFix(bx, by, 2.0, 180);
  std::string why;
  ASSERT_TRUE(AppStartToViewWithFix(app, uart3, fix, CHART_VIEW_PRIORITY, &why)) << why << "\n" << app.Output();
  // The bar's lengths in the unit's distance unit (international:
  // kilometres), as the test's own tables give them.
  H_DATABASE_bUpdateEverythingU32(FCID("SUDS"), U_KM, P_NORMAL, D_UNITS, nullptr, DB_TIMEOUT_NEVER);
  POSITION boat{};
  const POINT at = {(S32)bx, (S32)by};
  ASSERT_TRUE(NV_bGood(nv_MeterToDegr(&at, &boat)));
  Frame f;
  // A frame at the scale, with the chart beyond the card's top level
  // (the overview's, 18) left out.
  const auto frameAt = [&](int scale) {
    return WaitFor(
        [&] {
          uart3.Answer(4800, fix);
          if (LastFrame(app.Output(), &f) && f.scale == scale && f.noChart == (scale > 18)) return true;
          AppSleep(200);
          return false;
        },
        60000);
  };
  ASSERT_TRUE(frameAt(17)) << app.Output();
  for (int scale = 17; scale <= 25; scale++) {
    SCOPED_TRACE(scale);
    if (scale > 17) {
      ASSERT_TRUE(app.Tap(APP_KEY_ZOOM_OUT));
      ASSERT_TRUE(frameAt(scale)) << app.Output();
    }
    // The true scale: 2^(32 - scale) pixels a 2^20 Mercator metres.
    EXPECT_EQ(f.ppm, 1 << (32 - scale));
    CHART_SCALE_BAR bar;
    T_CHART_vGetScaleBar(scale, &bar);
    // The scale where the boat is: the Mercator metres the bar's distance
    // spans along the meridian, half north and half south of the boat.
    POSITION north{RhumbAlongMeridian(boat.lat, 0, bar.nMeters / 2.0), boat.lon};
    POSITION south{RhumbAlongMeridian(boat.lat, 180, bar.nMeters / 2.0), boat.lon};
    ASSERT_FALSE(std::isnan(north.lat) || std::isnan(south.lat));
    POINT n{}, sth{};
    ASSERT_TRUE(NV_bGood(nv_DegrToMeter(&north, &n)));
    ASSERT_TRUE(NV_bGood(nv_DegrToMeter(&south, &sth)));
    const double want = (double)(n.y - sth.y) * f.ppm / 1048576.0;
    // The bar stands at the window's left, its middle at the window's
    // middle row, its distance written beside it.
    const std::string text = std::string(bar.acText) + " " + bar.pUnit[0];
    int got = 0;
    EXPECT_TRUE(WaitFor(
        [&] {
          Picture p;
          KeepPng(app, "chart_view_bar_" + std::to_string(scale) + ".png");
          if (!p.Load(app.base + "/chart_view_bar_" + std::to_string(scale) + ".png")) return false;
          unsigned x = 0, row = 0;
          if (!FindText(p, text.c_str(), &x, &row, std_11x14_font_def_ptr) || x > 20) {
            why = "no \"" + text + "\" at the left";
            return false;
          }
          got = BarColumn(p, 2, 299);
          why = text + ": a bar of " + std::to_string(got) + " pixels, " + std::to_string(want) + " wanted";
          return std::fabs(got - want) <= 1.0;
        },
        20000))
        << why;
    // Inside the pane above the data bar.
    EXPECT_LT(got, 2 * (495 - 299));
  }
  // ZOOM IN to the overview's top level: the chart again.
  for (int scale = 24; scale >= 18; scale--) {
    ASSERT_TRUE(app.Tap(APP_KEY_ZOOM_IN));
    ASSERT_TRUE(frameAt(scale)) << app.Output();
  }
  EXPECT_EQ(f.ppm, 1 << 14);
  EXPECT_EQ(app.Stop(), 2) << app.Output();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

// "Chart Aerial Overlay" Land at scale 15 west of the island: the card's
// photo of the island (a 3 km square about its middle) blends into the
// island's land, which no longer shows the plain land colour, while the
// shallow water inside the same square keeps its own (the card's depth
// areas come before its land in the layer order).
TEST(ChartViewApp, TheAerialPhotoLiesOnTheIslandsLandOverLand) {
  const std::string base = pelvar_test_base();
  std::string error;
  ASSERT_TRUE(chartgen::WriteCard(base + "/board/mnt/mmc0", &error)) << error;
  AppWriteNvram({{FCID("SNCS"), 15}, {FCID("SPCO"), SUMMIT_OVERLAY_LAND}});
  AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/peer3");
  ASSERT_TRUE(uart3.Open(10000));
  setenv("PELVAR_WATCH", "CGPS", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  using namespace chartgen;
  const long bx = LEFT + ISLE_X - 2100, by = BOTTOM + ISLE_Y;
  const std::string fix = AppChartFix(bx, by, 2.0, 180);
  std::string why;
  ASSERT_TRUE(AppStartToViewWithFix(app, uart3, fix, CHART_VIEW_PRIORITY, &why)) << why << "\n" << app.Output();
  const struct {
    long x, y;  // map-0 units, inside the photo's square
    bool land;
  } points[] = {{ISLE_X + 600, ISLE_Y + 500, true},
                {ISLE_X - 300, ISLE_Y + 700, true},
                {ISLE_X + 200, ISLE_Y - 800, true},
                {ISLE_X - 1400, ISLE_Y, false}};
  Frame f;
  EXPECT_TRUE(WaitFor(
      [&] {
        uart3.Answer(4800, fix);
        if (!LastFrame(app.Output(), &f) || f.scale != 15 || f.noChart) {
          why = "no chart frame at scale 15";
          AppSleep(250);
          return false;
        }
        KeepPng(app, "chart_view_photo_land.png");
        Picture p;
        if (!p.Load(app.base + "/chart_view_photo_land.png")) return false;
        for (const auto& pt : points) {
          const unsigned x = (unsigned)(f.cx + (((long long)(LEFT + pt.x - bx) * f.ppm) >> 20));
          const unsigned row = (unsigned)(599 - (f.cy + (((long long)(BOTTOM + pt.y - by) * f.ppm) >> 20)));
          const Rgb c = p.At(x, row);
          why = std::string(pt.land ? "land" : "shallow water") + " at " + std::to_string(x) + "," +
                std::to_string(row);
          // The areas filled (the detailed image, not the fast outlines):
          // the water in its band's colour, the land blended.
          if (!pt.land && !(c == AppChartKit(6))) return false;
          if (pt.land && (c == AppChartKit(3) || c == AppChartKit(6) || c == AppChartKit(15))) return false;
        }
        return true;
      },
      90000))
      << why << "\n"
      << app.Output();
  EXPECT_EQ(app.Stop(), 2) << app.Output();
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
