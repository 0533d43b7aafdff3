// The chart task of the whole program with the generated test card in
// slot 0: each map of the directory is logged; with PELVAR_CHART_DUMP=1 the
// first map, drawn once into chart image 0, is written as chart0.png and
// shows the island at the generator's known points; with the card's chart folder renamed before the start no
// chart file is opened and no image is written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app_support.h"
#include "chart/t_chart.h"
#include "chartgen/chartgen_card.h"
#include "graphics/g_color.h"
#include "pelvar_test.h"

namespace {

// The pixel (x, row from the top) of a point of map 0 (chart-file units) in
// the picture the chart task draws: level 17, 8 units to the pixel, centred
// on the map's middle.
void PixelOf(S32 ux, S32 uy, unsigned* px, unsigned* prow) {
  const S32 x0 = chartgen::WIDTH / 2 - 512 * 8, y0 = chartgen::HEIGHT / 2 - 384 * 8;
  *px = (unsigned)((ux - x0) / 8);
  *prow = (unsigned)(767 - (uy - y0) / 8);
}

// The chart task loads the cartography palette of "SPAL" (a fresh unit's
// white one) into colour-table entries 148 and on.
Rgb Kit(int k) { return Expand(T_CHART_pcolCartographyPalette(1)[k]); }

}  // namespace

TEST(ChartDump, TheTestCardsIslandInChartImageZero) {
  const std::string base = pelvar_test_base();
  std::string error;
  ASSERT_TRUE(chartgen::WriteCard(base + "/board/mnt/mmc0", &error)) << error;
  setenv("PELVAR_CHART_DUMP", "1", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  EXPECT_TRUE(Logged(app, "chart: map 0 of TESTISLE.NV2 drawn at level 17 into image 0", 60000)) << app.Output();
  // Each map of the directory, as the chart reader set it up.
  EXPECT_TRUE(Logged(app, "chart: TESTISLE.NV2 map 0: box 1200000,5700000 .. 1212000,5709000, max scale 18, ranges 0 .. 0",
                     1000))
      << app.Output();
  EXPECT_TRUE(Logged(app, "chart: TESTISLE.NV2 map 1: box 1182000,5686500 .. 1230000,5722500, max scale 18, ranges 0 .. 0",
                     1000))
      << app.Output();
  EXPECT_TRUE(Logged(app, "chart dump: image 0 at level 17 written to chart0.png", 30000)) << app.Output();
  Picture p;
  ASSERT_TRUE(p.Load(base + "/chart0.png"));
  ASSERT_EQ(p.width, 1024u);
  ASSERT_EQ(p.height, 768u);
  using namespace chartgen;
  struct Case {
    const char* what;
    S32 x, y;
    int kit;  // land 3, shallow 6, deep 14, uncharted 15, coastline 0, sounding 4, light 13
  } cases[] = {
      {"island", ISLE_X, ISLE_Y, 3},
      {"shallow water", ISLE_X + 1600, ISLE_Y, 6},
      {"deep water", ISLE_X - 2600, ISLE_Y + 200, 14},
      {"uncharted", ISLE_X + 3800, ISLE_Y, 15},
      {"mainland", ISLE_X, COAST_Y + 400, 3},
      {"coastline", Ring(R_LAND, 1)[0].first, Ring(R_LAND, 1)[0].second, 0},
      {"sounding", Soundings()[0].x, Soundings()[0].y, 4},
      {"light", Navaids()[0].x, Navaids()[0].y, 13},
  };
  for (const Case& c : cases) {
    unsigned x, row;
    PixelOf(c.x, c.y, &x, &row);
    EXPECT_EQ(p.At(x, row), Kit(c.kit)) << c.what << " at " << x << "," << row;
  }
  EXPECT_EQ(app.Stop(), 2) << app.Output();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

TEST(ChartDump, ACardWithoutItsChartFolderOpensNoChart) {
  const std::string base = pelvar_test_base();
  std::string error;
  ASSERT_TRUE(chartgen::WriteCard(base + "/board/mnt/mmc0", &error)) << error;
  std::filesystem::rename(base + "/board/mnt/mmc0/MAROVIA", base + "/board/mnt/mmc0/MAROVIA.OLD");
  setenv("PELVAR_CHART_DUMP", "1", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  EXPECT_TRUE(Logged(app, "chart: no vector chart on the card in slot 0", 60000)) << app.Output();
  // The chart task draws before it first looks for images to write: once
  // the unit is up no image can follow.
  EXPECT_TRUE(WaitForSplash(app)) << app.Output();
  EXPECT_EQ(app.Output().find("opened as chart"), std::string::npos) << app.Output();
  EXPECT_EQ(app.Output().find("chart dump:"), std::string::npos) << app.Output();
  EXPECT_FALSE(std::filesystem::exists(base + "/chart0.png"));
  EXPECT_EQ(app.Stop(), 2) << app.Output();
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
