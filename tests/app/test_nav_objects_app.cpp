// Waypoints and a route on the chart view through the whole program: a
// fresh unit started as "Simulator" with the north box on ("SNUP") shows
// the box with "N-up" beside the chart's right edge; the cursor run north
// and MARK make WP001 there; the cursor run east and GOTO there start
// navigation: the travelled route's active leg appears in its kit colour
// from the boat towards the cursor, and its first waypoint is named
// "START" beside the start flag.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app_support.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icons.h"
#include "pelvar_test.h"

namespace {

constexpr int kNoGotoKey = 18;

// Where the text stands in the 11 x 14 font on the shown screen.
bool NoSmallText(AppProcess& app, const char* text, unsigned* px = nullptr, unsigned* prow = nullptr,
                 const char* png = nullptr) {
  Picture p;
  unsigned x = 0, row = 0;
  if (!ShownPicture(app, &p) || !FindText(p, text, &x, &row, std_11x14_font_def_ptr)) return false;
  if (px != nullptr) *px = x;
  if (prow != nullptr) *prow = row;
  if (png != nullptr) KeepPng(app, png);
  return true;
}

int NoKitPixels(AppProcess& app, int kit) {
  Picture p;
  if (!ShownPicture(app, &p)) return 0;
  const Rgb c = AppChartKit(kit);
  int n = 0;
  for (unsigned row = 40; row < p.height - 110; row++)
    for (unsigned x = 0; x < p.width; x++) n += p.At(x, row) == c;
  return n;
}

}  // namespace

TEST(NavObjectsApp, NorthBoxWaypointNameAndTheTravelledRoute) {
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  AppWriteNvram({{FCID("SNUP"), 1}});
  AppProcess app(base, "fake_transducer nodisclaimer");
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "navigation: chart views and menus registered", 60000)) << app.Output();
  ASSERT_TRUE(Logged(app, "sonar menus: 2D views and menus of transducer 10", 60000)) << app.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
  ASSERT_TRUE(AppViewTo(app, 28, 24)) << "VIEW never reached the chart view\n" << app.Output();

  // The north box: "N-up" inside it, the box's left edge 790 less its width.
  unsigned x = 0, row = 0;
  ASSERT_TRUE(WaitFor([&] { return NoSmallText(app, "N-up", &x, &row, "nav_objects_north.png"); }, 30000))
      << app.Output();
  EXPECT_GE((int)x, 790 - (int)NupBox.nWidth);
  EXPECT_LT((int)x, 790);

  // The cursor run north, MARK there: WP001.
  ASSERT_TRUE(app.Key(APP_KEY_UP, 1));
  AppSleep(2500);
  ASSERT_TRUE(app.Key(APP_KEY_UP, 0));
  const size_t beforeMark = app.Output().size();
  ASSERT_TRUE(WaitFor(
      [&] {
        return app.Tap(APP_KEY_MARK) &&
               WaitFor([&] { return app.Output().find("mark: waypoint", beforeMark) != std::string::npos; }, 8000);
      },
      40000))
      << app.Output();
  // EXIT takes the note away; the cursor run east from the boat, for GOTO
  // there.
  AppSleep(1500);
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  AppSleep(1000);
  ASSERT_TRUE(app.Key(APP_KEY_RIGHT, 1));
  AppSleep(1500);
  ASSERT_TRUE(app.Key(APP_KEY_RIGHT, 0));
  AppSleep(500);

  // GOTO at the cursor: the active leg in kit colour 10.
  const int before = NoKitPixels(app, 10);
  const size_t beforeGoto = app.Output().size();
  ASSERT_TRUE(WaitFor(
      [&] {
        return app.Tap(kNoGotoKey) &&
               WaitFor([&] { return app.Output().find("navigation: GOTO", beforeGoto) != std::string::npos; }, 8000);
      },
      40000))
      << app.Output();
  int n = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        n = NoKitPixels(app, 10);
        return n >= before + 20;
      },
      30000))
      << "active leg pixels " << n << " (before " << before << ")\n"
      << app.Output();
  KeepPng(app, "nav_objects_route.png");
  // The travelled route's first waypoint: the start flag named "START"
  // beside it in the small font.
  EXPECT_TRUE(WaitFor([&] { return NoSmallText(app, "START", &x, &row, "nav_objects_start.png"); }, 30000))
      << app.Output();
  app.Stop();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
