// The chart task of the whole program with the generated test card in
// slot 0 and a GPS on UART 3 placing the boat at the island: each map of the
// directory is logged; with PELVAR_CHART_DUMP=1 the main pane's image,
// drawn once the chart view shows, is written as a PNG (at most once a
// second) with the depth areas, soundings and port icons at the
// generator's known points and the island's photo blended with the chart
// keeping 60 % ("SPOT" 60). With the card's chart folder renamed before the
// start no chart file is opened and no image is written.
#include <gtest/gtest.h>

#include <functional>

#include <math.h>
#include <stdio.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app_support.h"
#include "chart/t_chart.h"
#include "chartgen/chartgen_card.h"
#include "graphics/g_color.h"
#include "graphics/nv_mercator.h"
#include "pelvar_test.h"

namespace {

// What the render logged of the image it drew.
struct Drawn {
  int image = -1, scale = 0, cx = 0, cy = 0, ppm = 0;
  // The pixel (x, row from the top) of a point in Mercator metres.
  void PixelOf(long x, long y, unsigned* px, unsigned* prow) const {
    *px = (unsigned)(512 + (((long long)(x - cx) * ppm) >> 20));
    *prow = (unsigned)(767 - (384 + (((long long)(y - cy) * ppm) >> 20)));
  }
};

bool FindDrawn(const std::string& out, Drawn* d) {
  const size_t at = out.rfind("chart: pane 0 drawn at scale ");
  if (at == std::string::npos) return false;
  return sscanf(out.c_str() + at, "chart: pane 0 drawn at scale %d into image %d around %d,%d at %d pixels", &d->scale,
                &d->image, &d->cx, &d->cy, &d->ppm) == 5;
}

}  // namespace

TEST(ChartDump, TheMainPaneAtTheIslandIsWrittenWithItsPhotoBlended) {
  const std::string base = pelvar_test_base();
  std::string error;
  ASSERT_TRUE(chartgen::WriteCard(base + "/board/mnt/mmc0", &error)) << error;
  // Scale 17, and the aerial photos over land and water.
  AppWriteNvram({{FCID("SNCS"), 17}, {FCID("SPCO"), 2}});
  AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/peer3");
  ASSERT_TRUE(uart3.Open(10000));
  setenv("PELVAR_CHART_DUMP", "1", 1);
  setenv("PELVAR_WATCH", "CGPS", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started", 60000)) << app.Output();
  // Each map of the directory, as the chart reader set it up (once the card
  // task has mounted the card: after the start on a loaded machine).
  EXPECT_TRUE(Logged(app, "chart: TESTISLE.NV2 map 0: box 1200000,5700000 .. 1212000,5709000, max scale 18, ranges 0 .. 0",
                     60000))
      << app.Output();
  EXPECT_TRUE(Logged(app, "chart: TESTISLE.NV2 map 1: box 1182000,5686500 .. 1230000,5722500, max scale 18, ranges 0 .. 0",
                     60000))
      << app.Output();
  using namespace chartgen;
  const long isleX = LEFT + ISLE_X, isleY = BOTTOM + ISLE_Y;
  POINT mm = {(S32)isleX, (S32)isleY};
  POSITION pos{};
  ASSERT_EQ(nv_MeterToDegr(&mm, &pos), NV_SUCCESS);
  const std::string fix = AppPositionFix(pos);
  EXPECT_TRUE(AppFeedFixUntilValid(app, uart3, fix, 90000)) << app.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
  const bool bChart = AppViewToFeedingFix(app, uart3, fix, 28, 120000);
  ASSERT_TRUE(bChart) << "VIEW never reached the chart view\n" << app.Output();
  Drawn d;
  EXPECT_TRUE(WaitFor(
      [&] {
        uart3.Answer(4800, fix);
        AppSleep(250);
        return FindDrawn(app.Output(), &d) && d.scale == 17;
      },
      60000))
      << app.Output();
  ASSERT_GE(d.image, 0) << app.Output();
  ASSERT_GT(d.ppm, 0);
  const std::string dumped = "chart dump: image " + std::to_string(d.image) + " at level 17 written to chart" +
                             std::to_string(d.image) + ".png";
  ASSERT_TRUE(Logged(app, dumped, 30000)) << app.Output();
  Picture p;
  ASSERT_TRUE(p.Load(base + "/chart" + std::to_string(d.image) + ".png"));
  ASSERT_EQ(p.width, 1024u);
  ASSERT_EQ(p.height, 768u);
  struct Case {
    const char* what;
    long x, y;  // map-0 units
    int kit;    // land 3, sounding figures 0; under the first start's safety
                // depth (5 m) the band of 0 to 5 m 6, the band below it
                // unfilled, white (15)
    bool figures;
  } cases[] = {
      {"shallow water", ISLE_X + 1750, ISLE_Y, 6, false},
      {"deep water", ISLE_X - 2600, ISLE_Y + 200, 15, false},
      {"mainland", ISLE_X, COAST_Y + 400, 3, false},
      {"sounding", Soundings()[0].x, Soundings()[0].y, 0, true},
  };
  // Whether a pixel within r of (x, row) passes f.
  const auto near = [&p](unsigned x, unsigned row, int r, const std::function<bool(const Rgb&)>& f) {
    for (int dy = -r; dy <= r; dy++)
      for (int dx = -r; dx <= r; dx++) {
        const long px = (long)x + dx, py = (long)row + dy;
        if (px >= 0 && py >= 0 && px < (long)p.width && py < (long)p.height && f(p.At((unsigned)px, (unsigned)py)))
          return true;
      }
    return false;
  };
  for (const Case& c : cases) {
    unsigned x, row;
    d.PixelOf(LEFT + c.x, BOTTOM + c.y, &x, &row);
    if (c.figures) {
      // A sounding prints its depth in figures around its position.
      EXPECT_TRUE(near(x, row, 8, [&](const Rgb& v) { return v == AppChartKit(c.kit); })) << c.what << " at " << x << "," << row;
      continue;
    }
    EXPECT_EQ(p.At(x, row), AppChartKit(c.kit)) << c.what << " at " << x << "," << row;
  }
  // The island under its photo: each channel keeps 153/256 of the land's
  // and adds at most 103/256 of full scale.
  unsigned x, row;
  d.PixelOf(isleX + 300, isleY + 300, &x, &row);
  const Rgb land = AppChartKit(3), got = p.At(x, row);
  const auto share = [](int c, int g) { return g >= (153 * c >> 8) - 8 && g <= ((153 * c + 103 * 255) >> 8) + 8; };
  EXPECT_NE(got, land) << "no photo over the island";
  EXPECT_TRUE(share(land.r, got.r) && share(land.g, got.g) && share(land.b, got.b))
      << (int)got.r << "," << (int)got.g << "," << (int)got.b << " over " << (int)land.r << "," << (int)land.g << ","
      << (int)land.b;
  // The port-services icons of the stations (scale 17 shows tide and
  // current stations): a mark at the pixel less the pivot, neither water
  // nor land.
  int icons = 0;
  for (const Site& s : Sites()) {
    if (s.qualifierCode == 0) continue;
    d.PixelOf(s.x, s.y, &x, &row);
    if (x < 10 || row + 10 >= 768) continue;
    // A mark near the pixel less the pivot.
    if (near(x - 10, row + 10, 10, [](const Rgb& v) {
          return v != AppChartKit(15) && v != AppChartKit(3) && v != AppChartKit(6);
        }))
      icons++;
  }
  EXPECT_GT(icons, 0) << "no station icon";
  KeepPng(app, "chart_dump_island.png");
  std::error_code copied;
  std::filesystem::copy_file(base + "/chart" + std::to_string(d.image) + ".png",
                             std::string(PELVAR_BINARY_DIR) + "/chart_dump_island_image.png",
                             std::filesystem::copy_options::overwrite_existing, copied);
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
  EXPECT_TRUE(Logged(app, "chart: set-up done, 0 list entries", 60000)) << app.Output();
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
