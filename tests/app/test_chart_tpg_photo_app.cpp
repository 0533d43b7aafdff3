// A tiled aerial picture (TPG) through the whole program: the generated
// card's "ISLE3.tpg" over the island's west part, photos opaque ("SPOT" 0,
// no chart through them) over land and water. The chart view shows it where
// the photo chart puts it at scales 15 and 16, read through the toolkit's
// tile caches at a reduction; and heading-up ("SCOR" 1) for a boat heading
// east, turned with the chart (north to the left). Each time ImageMagick's
// own resizing (and turning) of the generator's picture matches the shown
// photo to above 28 dB.
#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app_support.h"
#include "chart/t_chart_background.h"
#include "chartgen/chartgen_card.h"
#include "graphics/u_view.h"
#include "pelvar_test.h"

namespace {

// The generator's picture as a PPM.
std::string WritePicture(const std::string& path) {
  const int n = chartgen::TOPDOWN_TPG_SIDE;
  std::vector<uint8_t> px((size_t)n * n * 3);
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x++) chartgen::TopdownPixel(x, y, n, n, &px[((size_t)y * n + x) * 3]);
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) return "";
  fprintf(f, "P6\n%d %d\n255\n", n, n);
  fwrite(px.data(), 1, px.size(), f);
  fclose(f);
  return path;
}

// The best PSNR (dB), over shifts of up to 3 pixels either way (the chart
// places a photo by its own rounding of metres to pixels), of the
// screenshot's part inside the photo's square (left, top, side: screen
// pixels; seven pixels in from its edges and above the data bar) against
// ImageMagick's resizing of the picture to the square, turned by `turn`
// degrees clockwise; the columns within 6 pixels of `skip` (the boat's
// heading line over the photo) are left out. -1 when it cannot say.
double PhotoPsnr(const std::string& shot, const std::string& picture, long left, long top, long side, int turn,
                 long skip, const std::string& dir, std::string* why) {
  const long x0 = std::max(left + 7, 0L), y0 = std::max(top + 7, 0L);
  const long x1 = std::min(left + side - 7, 800L), y1 = std::min(top + side - 7, 490L);
  if (x1 - x0 < 30 || y1 - y0 < 30) {
    *why = "the photo's square is not on screen: " + std::to_string(left) + "," + std::to_string(top) + " side " +
           std::to_string(side);
    return -1;
  }
  const std::string reference = dir + "/tpg_reference.png", s = std::to_string(side);
  if (std::system(("convert " + picture + " -resize " + s + "x" + s + "! -rotate " + std::to_string(turn) + " " +
                   reference)
                      .c_str()) != 0)
    return -1;
  Picture shown, resized;
  if (!shown.Load(shot) || !resized.Load(reference) || resized.width != (unsigned)side) return -1;
  double best = -1;
  for (int oy = -3; oy <= 3; oy++)
    for (int ox = -3; ox <= 3; ox++) {
      double sum = 0;
      long n = 0;
      for (long y = y0; y < y1; y++)
        for (long x = x0; x < x1; x++) {
          if (std::labs(x - skip) <= 6) continue;
          const Rgb a = shown.At((unsigned)x, (unsigned)y);
          const Rgb b = resized.At((unsigned)(x - left + ox), (unsigned)(y - top + oy));
          sum += (double)(a.r - b.r) * (a.r - b.r) + (double)(a.g - b.g) * (a.g - b.g) + (double)(a.b - b.b) * (a.b - b.b);
          n += 3;
        }
      const double db = sum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * n / sum);
      best = std::max(best, db);
    }
  *why = "PSNR " + std::to_string(best) + " over " + std::to_string(x1 - x0) + " x " + std::to_string(y1 - y0);
  return best;
}

}  // namespace

TEST(ChartTpgPhotoApp, TheTiledPhotoShowsWhereThePhotoChartPutsItAtTwoScales) {
  using namespace chartgen;
  const std::string base = pelvar_test_base();
  std::string error;
  ASSERT_TRUE(WriteCard(base + "/board/mnt/mmc0", &error)) << error;
  const std::string picture = WritePicture(base + "/topdown.ppm");
  ASSERT_FALSE(picture.empty());
  AppWriteNvram({{FCID("SNCS"), 15}, {FCID("SPCO"), SUMMIT_OVERLAY_LAND_AND_WATER}, {FCID("SPOT"), 0}});
  AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/peer3");
  ASSERT_TRUE(uart3.Open(10000));
  setenv("PELVAR_WATCH", "CGPS", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  // The boat west of the photo's square, heading east.
  const long bx = LEFT + TOPDOWN_TPG_X - TOPDOWN_TPG_HALF - 400, by = BOTTOM + TOPDOWN_TPG_Y;
  const std::string fix = AppChartFix(bx, by, 0.0, 90);
  std::string why;
  ASSERT_TRUE(AppStartToViewWithFix(app, uart3, fix, CHART_VIEW_PRIORITY, &why)) << why << "\n" << app.Output();
  const auto shows = [&](int scale, const char* png) {
    return WaitFor(
        [&] {
          uart3.Answer(4800, fix);
          AppChartFrame f;
          if (!AppLastChartFrame(app.Output(), &f) || f.scale != scale || f.ppm <= 0) {
            why = "no chart frame at scale " + std::to_string(scale);
            AppSleep(250);
            return false;
          }
          KeepPng(app, png);
          const long side = ((long long)2 * TOPDOWN_TPG_HALF * f.ppm) >> 20;
          const long left = f.cx + (((long long)(LEFT + TOPDOWN_TPG_X - TOPDOWN_TPG_HALF - bx) * f.ppm) >> 20);
          const long top = 599 - (f.cy + (((long long)(BOTTOM + TOPDOWN_TPG_Y + TOPDOWN_TPG_HALF - by) * f.ppm) >> 20));
          return PhotoPsnr(app.base + "/" + png, picture, left, top, side, 0, -100, app.base, &why) > 28.0;
        },
        90000);
  };
  EXPECT_TRUE(shows(15, "chart_tpg_15.png")) << why << "\n" << app.Output();
  ASSERT_TRUE(app.Tap(103));  // ZOOM OUT
  EXPECT_TRUE(shows(16, "chart_tpg_16.png")) << why << "\n" << app.Output();
  EXPECT_EQ(app.Stop(), 2) << app.Output();
}

TEST(ChartTpgPhotoApp, TheTiledPhotoTurnsWithAHeadingUpChart) {
  using namespace chartgen;
  const std::string base = pelvar_test_base();
  std::string error;
  ASSERT_TRUE(WriteCard(base + "/board/mnt/mmc0", &error)) << error;
  const std::string picture = WritePicture(base + "/topdown.ppm");
  ASSERT_FALSE(picture.empty());
  AppWriteNvram({{FCID("SNCS"), 15},
                 {FCID("SPCO"), SUMMIT_OVERLAY_LAND_AND_WATER},
                 {FCID("SPOT"), 0},
                 {FCID("SCOR"), 1}});
  AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/peer3");
  ASSERT_TRUE(uart3.Open(10000));
  setenv("PELVAR_WATCH", "CGPS", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  // The boat west of the photo's square heading east (its course at 2 knots
  // is its heading): east up, north to the left.
  const long bx = LEFT + TOPDOWN_TPG_X - TOPDOWN_TPG_HALF - 400, by = BOTTOM + TOPDOWN_TPG_Y;
  const std::string fix = AppChartFix(bx, by, 2.0, 90);
  std::string why;
  ASSERT_TRUE(AppStartToViewWithFix(app, uart3, fix, CHART_VIEW_PRIORITY, &why)) << why << "\n" << app.Output();
  EXPECT_TRUE(WaitFor(
      [&] {
        uart3.Answer(4800, fix);
        AppChartFrame f;
        if (!AppLastChartFrame(app.Output(), &f) || f.scale != 15 || f.ppm <= 0) {
          why = "no chart frame at scale 15";
          AppSleep(250);
          return false;
        }
        KeepPng(app, "chart_tpg_heading_up.png");
        // The square's centre lies east of the boat: straight above it.
        const long side = ((long long)2 * TOPDOWN_TPG_HALF * f.ppm) >> 20;
        const long east = ((long long)(LEFT + TOPDOWN_TPG_X - bx) * f.ppm) >> 20;
        const long left = f.cx - side / 2, top = (599 - f.cy) - east - side / 2;
        return PhotoPsnr(app.base + "/chart_tpg_heading_up.png", picture, left, top, side, -90, f.cx, app.base,
                         &why) >
               28.0;
      },
      90000))
      << why << "\n"
      << app.Output();
  EXPECT_EQ(app.Stop(), 2) << app.Output();
}
