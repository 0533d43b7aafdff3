// The chart keys through the whole program: a fresh (metric) unit started
// as "Simulator" shows its chart view; the cursor key moves the chart cursor
// ahead of the boat, GOTO goes there ("Navigation started toward waypoint
// WP001"), the simulated boat steers to it and arrives (the general alert
// on the buzzer stand-in, "Arrival Alarm" on screen), navigation ends and
// the temporary WP001 goes; EXIT then MARK at the boat saves WP002, which
// is still there when the unit starts again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "app_support.h"
#include "chart/t_chart.h"
#include "graphics/g_fonts.h"
#include "navdata/t_nav_data.h"
#include "pelvar_test.h"

namespace {

constexpr int kGotoKey = 18;
constexpr int kMarkKey = 36;
constexpr int kWaypointFileSize = 36;

bool ChartShown(AppProcess& app) {
  Picture p;
  if (!ShownPicture(app, &p)) return false;
  // The chart background of the white palette (no chart card), crossed
  // only by the grid and the marks.
  const Rgb background = Expand(0xFFFF);
  int n = 0, all = 0;
  for (unsigned row = 100; row <= 500; row += 20)
    for (unsigned x = 100; x <= 700; x += 20, all++) n += p.At(x, row) == background;
  return n * 10 >= all * 9;
}

// The general alert's tones (three bursts of its pitch) on the buzzer since
// the given number of buzzer lines.
int GeneralAlertTones(const AppProcess& app, size_t fromLine) {
  std::istringstream lines(pelvar_test_read(app.board + "/dev/buzzer0"));
  int n = 0;
  size_t i = 0;
  for (std::string line; std::getline(lines, line); i++)
    if (i >= fromLine && std::regex_search(line, std::regex(" tone (4140|2070|1380)"))) n++;
  return n;
}

size_t BuzzerLines(const AppProcess& app) {
  const std::string s = pelvar_test_read(app.board + "/dev/buzzer0");
  return (size_t)std::count(s.begin(), s.end(), '\n');
}

}  // namespace

TEST(ChartCursorApp, GotoTheCursorArriveThenMarkAndKeepItAcrossARestart) {
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  {
    AppProcess app(base, "fake_transducer nodisclaimer");
    ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
    ASSERT_TRUE(Logged(app, "navigation: chart views and menus registered", 60000)) << app.Output();
    ASSERT_TRUE(Logged(app, "sonar menus: 2D views and menus of transducer 10", 60000)) << app.Output();
    ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
    ASSERT_TRUE(AppViewTo(app, 28, 24) && WaitFor([&] { return ChartShown(app); }, 15000))
        << "VIEW never reached the chart view\n" << app.Output();

    // Ten taps north: one pixel each, 32 Mercator metres at the chart's
    // starting zoom, from the boat at the first.
    for (int i = 0; i < 10; i++) {
      ASSERT_TRUE(app.Tap(APP_KEY_UP));
      AppSleep(250);
    }
    const size_t before = app.Output().size();
    const size_t buzzerBefore = BuzzerLines(app);
    ASSERT_TRUE(app.Tap(kGotoKey));
    ASSERT_TRUE(WaitFor([&] { return app.Output().find("navigation: GOTO at the cursor", before) != std::string::npos; },
                        20000))
        << app.Output();
    std::smatch m;
    const std::string out = app.Output().substr(before);
    ASSERT_TRUE(std::regex_search(out, m, std::regex("GOTO at the cursor (-?[0-9]+), (-?[0-9]+) \\(boat (-?[0-9]+), (-?[0-9]+)\\)")));
    const long north = std::stol(m[2].str()) - std::stol(m[4].str());
    EXPECT_GE(north, 200) << "the cursor is not a few hundred metres ahead";
    EXPECT_LE(north, 400 + 100) << "the cursor is further than ten steps";
    ASSERT_TRUE(WaitFor([&] { return AppOnScreen(app, "Navigation started toward waypoint WP001"); }, 20000))
        << app.Output();
    KeepPng(app, "cursor_goto_started.png");

    // The boat steers there and arrives: the general alert and its box.
    ASSERT_TRUE(WaitFor([&] { return GeneralAlertTones(app, buzzerBefore) >= 3; }, 240000))
        << "no arrival alert\n" << app.Output();
    EXPECT_TRUE(WaitFor([&] { return AppOnScreen(app, "Arrival Alarm"); }, 10000)) << "no arrival alarm on screen";
    KeepPng(app, "cursor_goto_arrival.png");
    ASSERT_TRUE(Logged(app, "navigation: ended", 30000)) << app.Output();
    EXPECT_TRUE(AppWaypointFiles(base).empty()) << "the temporary go-to waypoint was written";

    // EXIT (the cursor, and the alarm if it still shows), then MARK at the
    // boat: the temporary WP001 is gone, so the mark is WP002.
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
    AppSleep(500);
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
    AppSleep(500);
    const size_t beforeMark = app.Output().size();
    ASSERT_TRUE(app.Tap(kMarkKey));
    ASSERT_TRUE(WaitFor([&] { return app.Output().find("mark: waypoint", beforeMark) != std::string::npos; }, 20000))
        << app.Output();
    EXPECT_TRUE(WaitFor([&] { return AppOnScreen(app, "Waypoint WP002 Created"); }, 20000)) << app.Output();
    KeepPng(app, "cursor_mark.png");
    ASSERT_TRUE(WaitFor(
        [&] {
          const auto files = AppWaypointFiles(base);
          return files.size() == 1 && pelvar_test_read(files[0]).size() == kWaypointFileSize;
        },
        30000))
        << "no saved waypoint file";
    app.Stop();
  }
  const auto files = AppWaypointFiles(base);
  ASSERT_EQ(files.size(), 1u);
  const auto Check = [&](const std::string& file) {
    const std::string bytes = pelvar_test_read(file);
    ASSERT_EQ(bytes.size(), (size_t)kWaypointFileSize);
    WAYPOINT w{};
    T_NAV_DATA_vDecodeWaypoint(reinterpret_cast<const U8*>(bytes.data()) + 8, &w);
    EXPECT_EQ(w.u8Status, WPT_STATUS_SAVED);
    EXPECT_STREQ(w.sName, "WP002");
  };
  Check(files[0]);

  // The next start loads it again.
  {
    AppProcess app(base, "fake_transducer nodisclaimer");
    ASSERT_TRUE(Logged(app, "NAVSTORE: 1 waypoints", 60000)) << app.Output();
    app.Stop();
  }
  Check(files[0]);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
