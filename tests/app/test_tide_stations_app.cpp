// Tide stations through the whole program: the generated chart card in slot
// 0 (its harmonic tide station ISLE TIDE, its tabular tide station BAY
// TABULAR), a GPS on UART 3 at the station, the time zone +1:00.
// "Chart Info", "Nearest Tide Station" lists the station with the day's
// high and low waters, whose times are those @neaps/tide-predictor gives
// for the station's constituents an hour on (within the three minutes of
// the engines' own tests), and draws its graph; the east key draws the
// next day's; at the tabular station its day shows too.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app_cursor.h"
#include "app_gps_feed.h"
#include "app_support.h"
#include "../chartkit/tide_neaps.h"
#include "chartgen/chartgen_card.h"
#include "pelvar_test.h"

namespace {

constexpr long kFixTime = 1715776519;  // the feed's fix: 15 May 2024 12:35:19 UTC
constexpr long kZone = 3600;           // "SLTZ" 60 minutes, no daylight saving

struct Extreme {
  bool high;
  long time;  // seconds since 1970, UTC
};

// The fixture station's high and low waters by @neaps/tide-predictor over
// 24 hours from a UTC instant (as the engines' tests ask it); false when it
// cannot run.
bool NeapsExtremes(const char* startIso, std::vector<Extreme>* out) {
  neaps::Answer a;
  if (!neaps::Predict({{"M2", 1.0, 0}, {"S2", 0.3, 30}, {"K1", 0.15, 90}, {"O1", 0.1, 120}}, 0.5, startIso, 24, 3600,
                      "neaps_app_request.json", &a))
    return false;
  for (const auto& [kind, t, level] : a.extremes) out->push_back({kind == 'H', (long)t});
  return !out->empty();
}

// The window's line of an extreme ("High Tide: 03:31") at any minute within
// three of its time in the station's zone.
bool ExtremeShown(AppProcess& app, const Extreme& e) {
  Picture p;
  if (!ShownPicture(app, &p)) return false;
  for (long d = -180; d <= 180; d += 60) {
    const long local = ((e.time + kZone + d) % 86400 + 86400) % 86400;
    char line[32];
    snprintf(line, sizeof line, "%s %02ld:%02ld", e.high ? "High Tide:" : "Low Tide:", local / 3600, local / 60 % 60);
    unsigned x = 0, row = 0;
    // (The window's last line stands close to its frame.)
    if (AppShowsText(p, line) || FindTextAboveDescent(p, line, &x, &row)) return true;
  }
  return false;
}

// Whether two screens show the same window lines (the area under "Chart
// Info" where they are written).
bool SameWindowLines(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height || a.width < 600 || a.height < 340) return false;
  for (unsigned row = 190; row < 330; row++)
    for (unsigned x = 210; x < 590; x++)
      if (a.At(x, row) != b.At(x, row)) return false;
  return true;
}

// The window scrolled down a line at a time (each line waited for) until
// the check holds, at most 12 lines.
template <typename F>
void ScrollUntil(AppProcess& app, F check) {
  for (int line = 0; line < 12 && !check(); line++) {
    Picture before;
    if (!ShownPicture(app, &before) || !app.Tap(APP_KEY_DOWN)) return;
    WaitFor(
        [&] {
          Picture now;
          return ShownPicture(app, &now) && !SameWindowLines(before, now);
        },
        3000);
  }
}

// The graph drawn for a site and a day as logged: the day's IDTM.
bool GraphDrawn(const std::string& out, int site, long* pDate, size_t from = 0) {
  const std::string key = "chart info: tide graph of site " + std::to_string(site) + " drawn for ";
  const size_t at = out.find(key, from);
  return at != std::string::npos && sscanf(out.c_str() + at + key.size(), "%ld", pDate) == 1;
}

// "Chart Info", "Nearest Tide Station": the station's window.
bool OpenNearestTideStation(AppProcess& app, const char* name) {
  const std::string line = std::string("TIDE STATION: ") + name;
  return AppChartInfoMenuOpen(app) && AppSelectMenuRow(app, "Nearest Tide Station", 4) &&
         app.Tap(APP_KEY_RIGHT) &&
         WaitFor([&] { return AppCursorInfoShown(app, {"Chart Info", line.c_str()}); }, 60000);
}

}  // namespace

TEST(TideStationsApp, TheStationsDayItsGraphAndTheNextDay) {
  const std::string base = pelvar_test_base();
  std::vector<Extreme> reference;
  // The station's day in its zone: 14 May 23:00 UTC on.
  if (!NeapsExtremes("2024-05-14T23:00:00Z", &reference))
    GTEST_SKIP() << "@neaps/tide-predictor could not be installed (node, npm or the registry missing)";
  std::string error;
  ASSERT_TRUE(chartgen::WriteCard(base + "/board/mnt/mmc0", &error)) << error;
  // Chart scale 15, zone +1:00 without daylight saving, 24-hour times.
  AppWriteNvram({{FCID("SNCS"), 15}, {FCID("SLTZ"), 60}, {FCID("SDST"), 0}, {FCID("SITF"), 4}});
  AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/peer3");
  ASSERT_TRUE(uart3.Open(10000));
  setenv("PELVAR_WATCH", "CGPS,ICLN,ICLT", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  const chartgen::Site& isle = chartgen::Sites()[2];
  const chartgen::Site& bay = chartgen::Sites()[4];
  ASSERT_STREQ(isle.name, "ISLE TIDE");
  ASSERT_STREQ(bay.name, "BAY TABULAR");
  const std::string fix = AppChartFix(isle.x, isle.y - 300, 0.0, 0);
  std::string why;
  ASSERT_TRUE(AppStartToViewWithFix(app, uart3, fix, 28, &why)) << why << "\n" << app.Output();
  AppGpsFeed gps(uart3, fix);

  // The harmonic station: its day's extremes as the reference gives them,
  // and its graph for the day of the fix.
  ASSERT_TRUE(OpenNearestTideStation(app, isle.name)) << app.Output();
  long day = 0;
  ASSERT_TRUE(WaitFor([&] { return GraphDrawn(app.Output(), 3, &day); }, 60000)) << app.Output();
  EXPECT_GE(day, kFixTime);
  EXPECT_LT(day, kFixTime + 3600) << "the day of the fix";
  KeepPng(app, "tide_station_day.png");
  // The window scrolled down line by line until every extreme was seen.
  std::vector<bool> seen(reference.size(), false);
  ScrollUntil(app, [&] {
    for (size_t k = 0; k < reference.size(); k++) seen[k] = seen[k] || ExtremeShown(app, reference[k]);
    return std::find(seen.begin(), seen.end(), false) == seen.end();
  });
  for (size_t k = 0; k < reference.size(); k++)
    EXPECT_TRUE(seen[k]) << (reference[k].high ? "high" : "low") << " water at " << reference[k].time << "\n"
                         << app.Output();
  KeepPng(app, "tide_station_events.png");

  // East: the next day's graph.
  const size_t before = app.Output().size();
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  long next = 0;
  EXPECT_TRUE(WaitFor([&] { return GraphDrawn(app.Output(), 3, &next, before) && next == day + 86400; }, 60000))
      << next << "\n"
      << app.Output();
  KeepPng(app, "tide_station_next_day.png");

  // The tabular station, the boat moved to it: its day's high and low
  // waters and its graph.
  gps.Set(AppChartFix(bay.x, bay.y - 300, 0.0, 0));
  const std::string nearBay = "chart info: nearest site " + std::to_string(bay.x) + ", " + std::to_string(bay.y);
  // Asked again until the search runs from the new fix.
  EXPECT_TRUE(WaitFor(
      [&] {
        // EXIT closes the window, EXIT again hides the cursor, so that INFO
        // offers the menu.
        app.Tap(APP_KEY_EXIT);
        WaitFor([&] { return !AppCursorInfoShown(app, {"Chart Info"}); }, 5000);
        app.Tap(APP_KEY_EXIT);
        return OpenNearestTideStation(app, "") && app.Output().find(nearBay) != std::string::npos &&
               WaitFor([&] { return AppCursorInfoShown(app, {"TIDE STATION: BAY"}); }, 10000);
      },
      120000))
      << app.Output();
  long bayDay = 0;
  EXPECT_TRUE(WaitFor([&] { return GraphDrawn(app.Output(), 5, &bayDay); }, 60000)) << app.Output();
  EXPECT_GE(bayDay, kFixTime);
  EXPECT_LT(bayDay, kFixTime + 3600) << "the day of the fix";
  bool high = false, low = false;
  ScrollUntil(app, [&] {
    Picture p;
    unsigned x = 0, row = 0;
    if (ShownPicture(app, &p)) {
      high = high || AppShowsText(p, "High Tide: ") || FindTextAboveDescent(p, "High Tide: ", &x, &row);
      low = low || AppShowsText(p, "Low Tide: ") || FindTextAboveDescent(p, "Low Tide: ", &x, &row);
    }
    return high && low;
  });
  EXPECT_TRUE(high && low) << app.Output();
  KeepPng(app, "tide_station_tabular.png");
}
