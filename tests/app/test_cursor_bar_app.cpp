// The chart cursor's bar along the top edge through the whole program, in
// the simulator with the generated chart card:
// - in the combination views Chart/Sonar and Chart/Bird's Eye, LEFT held
//   moves the chart cursor and the pane re-centres on it; the cursor cross
//   stands on the chart pane and the bar shows its bearing and distance, as
//   in the full Chart View (the readout layer over the whole screen took its
//   side from itself, the whole window, where the chart pane is the right);
// - the blinking "Simulation" notice stands below the bar: over it, it hid
//   the cursor's distance.
#include <gtest/gtest.h>

#include <string>

#include "app_cursor.h"
#include "app_support.h"
#include "chartgen/chartgen_card.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icons.h"
#include "pelvar_test.h"

namespace {

constexpr int kChartView = 28;  // CHART_VIEW_PRIORITY
// The bar's rows from the top: 46 and the line under it.
constexpr unsigned kBarRows = 49;

// The simulated boat west of the island of the test card, the unit started
// with the cursor's place in its log.
void StartOnTheCard(const std::string& base) {
  using namespace chartgen;
  std::string error;
  ASSERT_TRUE(WriteCard(base + "/board/mnt/mmc0", &error)) << error;
  NoTemperatureSensors(base);
  AppWriteNvram({{FCID("SNLT"), (U32)(BOTTOM + ISLE_Y)}, {FCID("SNLN"), (U32)(LEFT + ISLE_X - 2600)}});
}

// LEFT held until the cursor has moved (its place logged anew).
bool HoldLeft(AppProcess& app) {
  const size_t before = app.Output().size();
  if (!app.Key(APP_KEY_LEFT, 1)) return false;
  const bool bMoved = WaitFor([&] { return app.Output().find("watch ICLN = ", before) != std::string::npos; }, 20000);
  AppSleep(700);
  return app.Key(APP_KEY_LEFT, 0) && bMoved;
}

// The cursor bar in the top band: its position column's longitude (the
// card lies at E 10 degrees 48'; the readouts' longitude stands lower).
bool CursorBarShown(const Picture& p) {
  unsigned x = 0, row = 0;
  return FindText(p, "E 010", &x, &row, std_16x17_font_def_ptr, true) && row < kBarRows;
}

}  // namespace

TEST(CursorBarApp, ChartComboViewsShowTheChartCursorAndItsBar) {
  const std::string base = pelvar_test_base();
  StartOnTheCard(base);
  setenv("PELVAR_WATCH", "ICLN,ICLT", 1);
  AppProcess app(base, "fake_transducer nodisclaimer");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(AppCursorInfoSimulatorStarted(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "navigation: chart and 2D sonar view on", 60000)) << app.Output();
  const struct {
    int view;
    const char* name;
  } cases[] = {{35, "chart_sonar"}, {25, "chart_birdseye"}};  // CHART_PLUS_2D, CHART_PLUS_BIRDS_EYE
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(AppViewTo(app, c.view, 24)) << app.Output();
    AppSleep(1500);
    ASSERT_TRUE(HoldLeft(app)) << app.Output();
    // The bar, and the cross on the chart pane (the right half).
    unsigned x = 0, row = 0;
    const bool bShown = WaitFor(
        [&] {
          Picture p;
          return ShownPicture(app, &p) && CursorBarShown(p) && AppFindIcon(p, &Cursor_icon, &x, &row, 400, kBarRows);
        },
        30000);
    KeepPng(app, std::string("cursor_bar_") + c.name + ".png");
    EXPECT_TRUE(bShown) << "no cursor bar or cross in view " << c.view;
    // EXIT puts the cursor away before the next view.
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
    ASSERT_TRUE(WaitFor(
        [&] {
          Picture p;
          return ShownPicture(app, &p) && !CursorBarShown(p);
        },
        30000))
        << "the cursor stays";
  }
  app.Stop();
}

TEST(CursorBarApp, TheSimulationNoticeStandsBelowTheBar) {
  const std::string base = pelvar_test_base();
  StartOnTheCard(base);
  setenv("PELVAR_WATCH", "ICLN,ICLT", 1);
  AppProcess app(base, "fake_transducer nodisclaimer");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(AppCursorInfoSimulatorStarted(app)) << app.Output();
  ASSERT_TRUE(AppViewTo(app, kChartView, 24)) << app.Output();
  AppSleep(1500);
  ASSERT_TRUE(HoldLeft(app)) << app.Output();
  // The notice blinks (3 s shown, 8 s hidden): looked at until it shows.
  unsigned x = 0, row = 0;
  Picture p;
  ASSERT_TRUE(WaitFor(
      [&] {
        return ShownPicture(app, &p) && FindText(p, "Simulation", &x, &row, std_16x17_font_def_ptr);
      },
      40000))
      << "no notice";
  KeepPng(app, "cursor_bar_simulation_notice.png");
  // Its box (a line of the 16x17 font in its frame) below the bar's rows,
  // where it hid the distance, and the bar beside it.
  EXPECT_GE(row, kBarRows + 3) << "the notice stands in the cursor bar";
  EXPECT_TRUE(CursorBarShown(p));
  app.Stop();
}

