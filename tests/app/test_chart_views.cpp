// The navigation views, readouts and menus through the whole program: a
// fresh (metric) unit started as "Simulator", whose boat stands in for a
// GPS, shows the boat's position and course in the 2D sonar view's default
// readouts, has the "Nav" and "Chart" tabs with the navigation defaults, an
// off-course alarm of 100 m, and a chart view whose course readout follows
// the boat round the simulator's square. A domestic model's unit gives its
// values in feet and starts its boat at its own place.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app_support.h"
#include "chart/t_chart.h"
#include "graphics/g_fonts.h"
#include "pelvar_test.h"

namespace {

Picture Shot(AppProcess& app, const std::string& name) {
  KeepPng(app, name);
  Picture p;
  EXPECT_TRUE(p.Load(app.base + "/" + name)) << name;
  return p;
}

bool Shows(const Picture& p, const char* text) {
  unsigned x = 0, row = 0;
  for (const FONT_DEF* font : {std_16x17_font_def_ptr, std_11x14_font_def_ptr, std_9x13_font_def_ptr,
                               f15x21_font_def_ptr, f13x19_font_def_ptr, f16x26_font_def_ptr, f18x27_font_def_ptr,
                               myriad_15x21_font_def_ptr, a14x21_font_def_ptr})
    if (FindText(p, text, &x, &row, font) || FindText(p, text, &x, &row, font, true)) return true;
  return false;
}

// The pixels of a box of the picture, to tell whether it changed.
std::vector<Rgb> Box(const Picture& p, unsigned x0, unsigned r0, unsigned w, unsigned h) {
  std::vector<Rgb> v;
  for (unsigned r = r0; r < r0 + h && r < p.height; r++)
    for (unsigned x = x0; x < x0 + w && x < p.width; x++) v.push_back(p.At(x, r));
  return v;
}

// The full-screen chart with no chart card: the chart background of a
// fresh unit's white palette over most of the picture's middle (the grid's
// lines and the boat mark cross it).
bool ChartShown(const Picture& p) {
  const Rgb background = Expand(0xFFFF);
  int n = 0, all = 0;
  for (unsigned row = 100; row <= 500; row += 20)
    for (unsigned x = 100; x <= 700; x += 20, all++) n += p.At(x, row) == background;
  return n * 10 >= all * 9;
}

}  // namespace

TEST(ChartViewsApp, SimulatorBoatOnTheReadoutsTabsAndChartView) {
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  AppProcess app(base, "fake_transducer nodisclaimer");
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "navigation: chart views and menus registered", 30000)) << app.Output();
  ASSERT_TRUE(Logged(app, "sonar menus: 2D views and menus of transducer 10", 40000)) << app.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();

  // The 2D view's default readouts, empty before a GPS registered them: the
  // boat's position (a metric unit's simulator starts at 50 40.8' N) and
  // its course over ground.
  ASSERT_TRUE(AppToFull2DView(app)) << app.Output();
  // The position box is the first slot beside the depth: latitude over
  // longitude in the small font, centred (the longitude's hemisphere letter
  // meets the box's frame).
  const auto bPositionShown = [&] {
    const Picture p = Shot(app, "nav_2d_readouts.png");
    unsigned x = 0, row = 0, x2 = 0, row2 = 0;
    return FindText(p, "N 50", &x, &row, std_11x14_font_def_ptr) &&
           FindText(p, "001", &x2, &row2, std_11x14_font_def_ptr) && x >= 160 && x < 200 && row > 500 &&
           row2 > row;
  };
  ASSERT_TRUE(WaitFor(bPositionShown, 10000)) << "no position readout in the 2D view";
  EXPECT_TRUE(Shows(Shot(app, "nav_2d_readouts.png"), "COG"));

  // The main menu on its first tab: the off-course alarm at its metric
  // default.
  for (int i = 0; i < 2; i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_MENU));
    AppSleep(500);
  }
  ASSERT_TRUE(AppSelectMenuRow(app, "Off Course Alarm")) << app.Output();
  EXPECT_TRUE(WaitFor([&] { return Shows(Shot(app, "nav_off_course.png"), "100m"); }, 5000))
      << "the off-course alarm is not at 100 m";

  // EXIT leaves the slider's row; RIGHT to the Nav tab, then the Chart
  // tab, each found by its rows.
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  AppSleep(400);
  bool bNav = false;
  for (int i = 0; i < 4 && !bNav; i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    bNav = WaitFor([&] { return Shows(Shot(app, "nav_tab.png"), "Current Track"); }, 2000);
  }
  ASSERT_TRUE(bNav) << "no Nav tab";
  ASSERT_TRUE(AppSelectMenuRow(app, "Course Projection Line"));
  EXPECT_TRUE(WaitFor([&] { return Shows(Shot(app, "nav_tab.png"), "Standard"); }, 3000));
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  AppSleep(400);
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(WaitFor([&] { return Shows(Shot(app, "chart_tab.png"), "Chart Select"); }, 3000)) << "no Chart tab";
  for (int i = 0; i < 3; i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
    AppSleep(400);
  }

  // VIEW round to the chart view (28), one logged view at a time.
  const bool bChart = AppViewTo(app, 28, 24) && WaitFor([&] { return ChartShown(Shot(app, "chart_view.png")); }, 15000);
  ASSERT_TRUE(bChart) << "VIEW never reached the chart view\n" << app.Output();

  // The course readout later on: the boat steers round its square, so the
  // course shown turns (the first leg turns from east to north).
  Picture first = Shot(app, "chart_view_course_1.png");
  // The readouts over the chart: the bottom row of boxes.
  const unsigned x = 0, row = 500;
  const std::vector<Rgb> before = Box(first, x, row, 800, 100);
  // A straight leg holds the course for a while: a corner comes within the
  // square's side (about 400 s at the simulator's speed).
  const bool bTurned =
      WaitFor([&] { return Box(Shot(app, "chart_view_course_2.png"), x, row, 800, 100) != before; }, 480000);
  EXPECT_TRUE(bTurned) << "the course readout never changed";
  app.Stop();
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

TEST(ChartViewsApp, DomesticModelInFeetFromItsOwnStart) {
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  AppWriteNvram({{FCID("SMDL"), 413}});  // the domestic model
  AppProcess app(base, "fake_transducer nodisclaimer");
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "navigation: chart views and menus registered", 30000)) << app.Output();
  ASSERT_TRUE(Logged(app, "sonar menus: 2D views and menus of transducer 10", 40000)) << app.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();

  // The domestic simulator starts off Miami, 25 42.5' N, 80 13.3' W.
  ASSERT_TRUE(AppToFull2DView(app)) << app.Output();
  const auto bPositionShown = [&] {
    const Picture p = Shot(app, "nav_2d_readouts_domestic.png");
    unsigned x = 0, row = 0;
    return FindText(p, "N 25", &x, &row, std_11x14_font_def_ptr) &&
           FindText(p, "080", &x, &row, std_11x14_font_def_ptr);
  };
  ASSERT_TRUE(WaitFor(bPositionShown, 10000)) << "not at the domestic start\n" << app.Output();

  // The off-course alarm at its domestic default, and the Nav and Chart tabs.
  for (int i = 0; i < 2; i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_MENU));
    AppSleep(500);
  }
  ASSERT_TRUE(AppSelectMenuRow(app, "Off Course Alarm")) << app.Output();
  EXPECT_TRUE(WaitFor([&] { return Shows(Shot(app, "nav_off_course_domestic.png"), "300ft"); }, 5000))
      << "the off-course alarm is not at 300 ft";
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  AppSleep(400);
  bool bNav = false;
  for (int i = 0; i < 4 && !bNav; i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    bNav = WaitFor([&] { return Shows(Shot(app, "nav_tab_domestic.png"), "Current Track"); }, 2000);
  }
  ASSERT_TRUE(bNav) << "no Nav tab";
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  EXPECT_TRUE(WaitFor([&] { return Shows(Shot(app, "chart_tab_domestic.png"), "Chart Select"); }, 3000)) << "no Chart tab";
  app.Stop();
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
