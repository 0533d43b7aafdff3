// The navigation picture over the bird's-eye view through the whole
// program: the generated chart card, a GPS on UART 3 heading north, a saved
// waypoint 1 km ahead, the bird's-eye zoom at step 15. The bird's-eye view
// shows the boat model near the bottom, the compass tape with "N" on the
// horizon and the waypoint's pin with its name; the Chart/Bird's Eye Combo
// view outlines the bird's-eye pane's ground (the left pane) on the 2D
// chart beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app_support.h"
#include "chartgen/chartgen_card.h"
#include "graphics/g_fonts.h"
#include "graphics/u_view.h"
#include "pelvar_test.h"

namespace {

// Pixels of kit colour k in the box.
unsigned KitPixels(const Picture& p, int k, unsigned x0, unsigned x1, unsigned r0, unsigned r1) {
  unsigned n = 0;
  for (unsigned row = r0; row < r1 && row < p.height; ++row)
    for (unsigned x = x0; x < x1 && x < p.width; ++x) n += p.At(x, row) == AppChartKit(k);
  return n;
}

}  // namespace

TEST(PerspectiveOverlayApp, BoatCompassAndPinsThenTheOutlineBeside) {
  const std::string base = pelvar_test_base();
  std::string error;
  ASSERT_TRUE(chartgen::WriteCard(base + "/board/mnt/mmc0", &error)) << error;
  using namespace chartgen;
  const long bx = LEFT + ISLE_X - 3000, by = BOTTOM + ISLE_Y - 3000;
  AppWriteOldStoreWaypoints(base, {{"AHEAD", POINT{(S32)bx, (S32)(by + 1000)}}});
  const std::string seed = base + "/settings-seed";
  std::filesystem::create_directories(seed);
  AppSeedSettings({base}, seed, {{FCID("SNBS"), 15}});
  AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/peer3");
  ASSERT_TRUE(uart3.Open(10000));
  setenv("PELVAR_WATCH", "CGPS", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  const std::string fix = AppChartFix(bx, by, 2.0, 0);
  std::string why;
  ASSERT_TRUE(AppStartToViewWithFix(app, uart3, fix, BIRDS_EYE_VIEW_PRIORITY, &why)) << why << "\n" << app.Output();

  EXPECT_TRUE(WaitFor(
      [&] {
        uart3.Answer(4800, fix);
        if (!Logged(app, "perspective view: scale 15, eye 512 m, heading 0", 0)) {
          why = "no perspective frame at scale 15";
          AppSleep(250);
          return false;
        }
        KeepPng(app, "perspective_overlay.png");
        Picture p;
        if (!p.Load(app.base + "/perspective_overlay.png") || p.height < 600) {
          why = "no picture";
          return false;
        }
        // The boat model in colour 22 round the middle of the lower screen.
        const unsigned boat = KitPixels(p, 22, 340, 460, 380, 600);
        const bool bN = AppShowsInFont(app, "N", std_11x14_font_def_ptr);
        // The pin's red head above the boat, its name over it.
        unsigned head = 0;
        for (unsigned row = 60; row < 300; ++row)
          for (unsigned x = 340; x < 460; ++x) {
            const Rgb c = p.At(x, row);
            head += c.r > 200 && c.g < 80 && c.b < 80;
          }
        const bool bPin = head >= 10 && (AppShowsInFont(app, "AHEAD", std_11x14_font_def_ptr) ||
                                         AppShowsInFont(app, "AHEAD", std_11x14_font_def_ptr, true) ||
                                         AppShowsText(p, "AHEAD"));
        why = std::to_string(boat) + " boat pixels, N " + (bN ? "shown" : "missing") + ", pin name " +
              (bPin ? "shown" : "missing");
        return boat >= 20 && bN && bPin;
      },
      90000))
      << why << "\n"
      << app.Output();

  ASSERT_TRUE(WaitFor(
      [&] {
        uart3.Answer(4800, fix);
        return AppLoggedView(app) == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY ||
               AppViewTo(app, CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, 1);
      },
      120000))
      << "VIEW never reached the Chart/Bird's Eye Combo view\n"
      << app.Output();
  EXPECT_TRUE(WaitFor(
      [&] {
        uart3.Answer(4800, fix);
        AppSleep(500);
        KeepPng(app, "perspective_outline.png");
        Picture p;
        if (!p.Load(app.base + "/perspective_outline.png") || p.height < 600) {
          why = "no picture";
          return false;
        }
        // The outline in kit colour 32 on the 2D chart (the right pane; the
        // bird's-eye pane is the left one), round the boat at its middle.
        const unsigned outline = KitPixels(p, 32, 400, 800, 20, 490);
        const unsigned left = KitPixels(p, 32, 0, 400, 20, 490);
        why = std::to_string(outline) + " outline pixels on the chart, " + std::to_string(left) + " in the bird's-eye pane";
        return outline >= 40 && left == 0;
      },
      60000))
      << why << "\n"
      << app.Output();
}
