// The bird's-eye (perspective) view through the whole program: the
// generated chart card in slot 0 and a GPS on UART 3 north of the island,
// sailing south toward it. VIEW to the bird's-eye view shows the ground in
// perspective below the horizon with the island's land and its coastline
// ahead, the sky band
// above it and the meridian through the boat running up to the vanishing
// point.
#include <gtest/gtest.h>

#include <string>

#include "app_support.h"
#include "chartgen/chartgen_card.h"
#include "graphics/u_view.h"
#include "pelvar_test.h"

TEST(ChartBirdsEyeApp, LandAndSkyInPerspectiveAheadOfTheBoat) {
  const std::string base = pelvar_test_base();
  std::string error;
  ASSERT_TRUE(chartgen::WriteCard(base + "/board/mnt/mmc0", &error)) << error;
  AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/peer3");
  ASSERT_TRUE(uart3.Open(10000));
  setenv("PELVAR_WATCH", "CGPS", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  using namespace chartgen;
  // North of the island, heading south toward it.
  const long bx = LEFT + ISLE_X, by = BOTTOM + ISLE_Y + 2600;
  const std::string fix = AppChartFix(bx, by, 2.0, 180);
  std::string why;
  ASSERT_TRUE(AppStartToViewWithFix(app, uart3, fix, BIRDS_EYE_VIEW_PRIORITY, &why)) << why << "\n" << app.Output();

  EXPECT_TRUE(WaitFor(
      [&] {
        uart3.Answer(4800, fix);
        if (!Logged(app, "perspective view: scale 18, eye 4096 m, heading 180", 0)) {
          why = "no perspective frame";
          AppSleep(250);
          return false;
        }
        KeepPng(app, "birdseye_view.png");
        Picture p;
        if (!p.Load(app.base + "/birdseye_view.png") || p.height < 600) {
          why = "no picture";
          return false;
        }
        // The sky band over the whole width at the top, in one colour; its
        // stepped lower edge leaves the middle to the ground.
        const Rgb sky = p.At(400, 10);
        for (unsigned x : {0u, 200u, 600u, 799u})
          for (unsigned row : {0u, 10u, 60u})
            if (!(p.At(x, row) == sky)) {
              why = "no sky at " + std::to_string(x) + "," + std::to_string(row);
              return false;
            }
        const Rgb ground = p.At(200, 300);
        if (ground == sky || !(p.At(600, 300) == ground) || p.At(300, 100) == sky) {
          why = "no ground below the horizon";
          return false;
        }
        // The meridian through the boat runs from the bottom toward the
        // vanishing point, in a grid colour.
        unsigned grid = 0;
        for (unsigned row = 150; row < 480; row += 10)
          for (unsigned x = 380; x < 420; ++x)
            if (!(p.At(x, row) == ground)) {
              ++grid;
              break;
            }
        // The island ahead in the land colour.
        unsigned land = 0;
        for (unsigned row = 100; row < 500; row += 4)
          for (unsigned x = 200; x < 600; x += 4)
            if (p.At(x, row) == AppChartKit(26)) ++land;
        // The island's coastline round it, next to its land.
        unsigned coast = 0, coastByLand = 0;
        for (unsigned row = 100; row < 500; ++row)
          for (unsigned x = 100; x < 700; ++x) {
            if (!(p.At(x, row) == AppChartKit(27))) continue;
            ++coast;
            bool byLand = false;
            for (int d = -2; d <= 2 && !byLand; ++d)
              byLand = p.At(x + d, row) == AppChartKit(26) || p.At(x, row + d) == AppChartKit(26);
            coastByLand += byLand;
          }
        why = std::to_string(grid) + " rows crossed by the meridian, " + std::to_string(land) + " land pixels, " +
              std::to_string(coast) + " coastline pixels (" + std::to_string(coastByLand) + " by the land)";
        return grid >= 30 && land >= 10 && coast >= 20 && coastByLand * 2 >= coast;
      },
      90000))
      << why << "\n"
      << app.Output();
}
