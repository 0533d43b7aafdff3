// The unit out of the box, as scripts/run starts it: the demonstration boat
// (scripts/demo-boat: the test chart card in slot 0, the boat's GPS on
// serial port 3 and the AIS vessels on port 2, played from tools/nmeagen's
// log at its own pace, AIS tracking for a first start) on a fresh base,
// with the program's own defaults (splash, disclaimer, quick setup). A
// person then finds the chart with side imaging: the island on the chart,
// the boat moving, its position that of the GPS, the sonar scrolling, the
// four vessels in the AIS target list, and the CPA alarm of the cargo ship
// on its collision course within the log's first loop.
#include <gtest/gtest.h>

#include <stdio.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app_support.h"
#include "chartgen/chartgen_card.h"
#include "graphics/u_view.h"
#include "nmeagen/nmeagen_log.h"
#include "pelvar_test.h"
#include "system/t_startup_texts.h"

namespace {

// scripts/demo-boat started for the base (with this build's tools) and
// stopped again at the end.
struct DemoBoat {
  std::string base, out;
  bool ok = false;
  explicit DemoBoat(const std::string& b) : base(b) {
    ok = pelvar_test_run(std::string(PELVAR_SOURCE_DIR) + "/scripts/demo-boat start " + PELVAR_BINARY_DIR + " " + base +
                             " " + base + "/board",
                         &out) == 0;
  }
  ~DemoBoat() { pelvar_test_run(std::string(PELVAR_SOURCE_DIR) + "/scripts/demo-boat stop " + base, nullptr); }
  // The fix the player wrote last, and the second of the log it belongs to.
  bool Fix(double* lat, double* lon, long* second) const {
    const std::string t = pelvar_test_read(base + "/demo/fix.txt");
    return sscanf(t.c_str(), "%lf %lf %ld", lat, lon, second) == 3;
  }
  long Second() const {
    double lat = 0, lon = 0;
    long s = -1;
    return Fix(&lat, &lon, &s) ? s : -1;
  }
};

bool LastWatched(const std::string& out, const char* id, double* v) {
  const std::string key = std::string("watch ") + id + " = ";
  const size_t at = out.rfind(key);
  return at != std::string::npos && sscanf(out.c_str() + at + key.size(), "%lf", v) == 1;
}

// Of a square of 5 x 5 pixels round (x, row), how many are in the kit colour.
int KitAround(const Picture& p, int kit, int x, int row) {
  const Rgb c = AppChartKit(kit);
  int n = 0;
  for (int r = row - 2; r <= row + 2; r++)
    for (int k = x - 2; k <= x + 2; k++)
      if (k >= 0 && r >= 0 && (unsigned)k < p.width && (unsigned)r < p.height) n += p.At(k, r) == c;
  return n;
}

// The share of pixels that differ between two pictures in a rectangle.
double Changed(const Picture& a, const Picture& b, int x0, int row0, int x1, int row1) {
  int n = 0, d = 0;
  for (int r = row0; r <= row1; r++)
    for (int x = x0; x <= x1; x++, n++) d += !(a.At(x, r) == b.At(x, r));
  return n ? (double)d / n : 0;
}

bool TapAndWait(AppProcess& app, int code) {
  const bool ok = app.Tap(code);
  AppSleep(400);
  return ok;
}

}  // namespace

TEST(DemoBoatApp, OutOfTheBoxTheChartShowsTheMovingBoatVesselsSonarAndTheCpaAlarm) {
  const std::string base = pelvar_test_base();
  const DemoBoat demo(base);
  ASSERT_TRUE(demo.ok) << demo.out;
  EXPECT_NE(demo.out.find("demonstration: a GPS receiver on serial port 3"), std::string::npos) << demo.out;
  AppInstallSimulationFile(base);
  setenv("PELVAR_WATCH", "ILTD,ILAT,ILON", 1);
  AppProcess app(base, "");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(app.OpenKeypad()) << app.Output();

  // The program's own start: the splash runs out, the chart disclaimer
  // waits for a key, then the first start's quick setup.
  ASSERT_TRUE(WaitFor([&] { return AppOnScreen(app, Startup_Press_Exit[0]); }, 90000)) << app.Output();
  ASSERT_TRUE(WaitFor(
      [&] {
        app.Tap(APP_KEY_EXIT);
        return Logged(app, "system started, state 3", 3000);
      },
      30000))
      << app.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
  // The first screen: the chart with side imaging, once the GPS brought
  // the chart views.
  ASSERT_TRUE(WaitFor([&] { return AppLoggedView(app) == CHART_PLUS_SIDESCAN_VIEW_PRIORITY; }, 90000))
      << app.Output();
  KeepPng(app, "demo_first_screen.png");

  // The island on the chart where the GPS puts the boat: its land at its
  // middle, the shallow ring's colour east of it.
  using namespace chartgen;
  std::string why;
  Picture first;
  double lat1 = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        AppChartFrame f;
        double bx = 0, by = 0;
        const std::string out = app.Output();
        if (!AppLastChartFrame(out, &f) || !LastWatched(out, "ILON", &bx) || !LastWatched(out, "ILAT", &by) ||
            !LastWatched(out, "ILTD", &lat1) || !ShownPicture(app, &first)) {
          why = "no chart frame or position yet";
          return false;
        }
        auto pixel = [&](long x, long y, int* px, int* prow) {
          *px = (int)(f.cx + (((long long)(LEFT + x - (long)bx) * f.ppm) >> 20));
          *prow = (int)(599 - (f.cy + (((long long)(BOTTOM + y - (long)by) * f.ppm) >> 20)));
        };
        int x = 0, row = 0, sx = 0, srow = 0;
        pixel(ISLE_X, ISLE_Y, &x, &row);
        pixel(ISLE_X + 1600, ISLE_Y, &sx, &srow);
        why = "island at " + std::to_string(x) + "," + std::to_string(row) + " (scale " + std::to_string(f.scale) + ")";
        return x > 400 && KitAround(first, 3, x, row) >= 20 && KitAround(first, 6, sx, srow) >= 20;
      },
      60000))
      << why << "\n"
      << app.Output();
  KeepPng(app, "demo_island.png");

  // The unit's position is the GPS's, within a thousandth of a degree.
  double lat = 0, lon = 0, unitLat = 0;
  long second = 0;
  ASSERT_TRUE(demo.Fix(&lat, &lon, &second));
  ASSERT_TRUE(LastWatched(app.Output(), "ILTD", &unitLat));
  EXPECT_NEAR(unitLat, lat, 0.001) << "the log at second " << second;

  // Some seconds later: the boat has moved, its position readout changed,
  // the side image scrolled.
  ASSERT_TRUE(WaitFor(
      [&] {
        double now = 0;
        return LastWatched(app.Output(), "ILTD", &now) && std::fabs(now - lat1) > 0.0002;
      },
      60000))
      << app.Output();
  AppSleep(1500);
  Picture second2;
  ASSERT_TRUE(ShownPicture(app, &second2));
  KeepPng(app, "demo_moved.png");
  EXPECT_GT(Changed(first, second2, 160, 515, 318, 595), 0.01) << "the position readout stood still";
  EXPECT_GT(Changed(first, second2, 0, 30, 395, 485), 0.05) << "the side image stood still";

  // The AIS target list holds the four vessels, each by its name or MMSI,
  // once every one was heard (the moored boat reports once a minute).
  ASSERT_TRUE(WaitFor([&] { return demo.Second() >= 70; }, 120000)) << demo.Second();
  ASSERT_LT(demo.Second(), 200) << "the walk must be over before the cargo ship's alarm";
  // MENU: the view's express menu; MENU again: the main menu on "Alarms".
  for (int i = 0; i < 2; i++) ASSERT_TRUE(TapAndWait(app, APP_KEY_MENU));
  ASSERT_TRUE(WaitFor([&] { return AppOnScreen(app, "Alarms"); }, 20000)) << app.Output();
  const int tabs = (AppSonarTab(app) ? 1 : 0) + (AppNavTabs(app) ? 2 : 0) + 3;
  for (int i = 0; i < tabs; i++) ASSERT_TRUE(TapAndWait(app, APP_KEY_RIGHT));
  ASSERT_TRUE(AppSelectMenuRow(app, "AIS", 20)) << app.Output();
  ASSERT_TRUE(TapAndWait(app, APP_KEY_RIGHT));
  ASSERT_TRUE(AppSelectMenuRow(app, "Target List", 6)) << app.Output();
  ASSERT_TRUE(TapAndWait(app, APP_KEY_RIGHT));
  int listed = 0;
  std::string missing;
  EXPECT_TRUE(WaitFor(
      [&] {
        Picture p;
        if (!ShownPicture(app, &p)) return false;
        listed = 0;
        missing.clear();
        for (const nmeagen::Vessel& v : nmeagen::Vessels()) {
          const bool seen = AppShowsText(p, v.name) || AppShowsText(p, std::to_string(v.mmsi).c_str());
          listed += seen;
          if (!seen) missing += std::string(" ") + v.name;
        }
        return listed >= 4;
      },
      30000))
      << listed << " listed, missing" << missing << "\n"
      << app.Output();
  KeepPng(app, "demo_ais_target_list.png");
  for (int i = 0; i < 5; i++) TapAndWait(app, APP_KEY_EXIT);

  // The cargo ship's CPA alarm, within the first loop (some minutes in).
  EXPECT_TRUE(WaitFor([&] { return AppOnScreen(app, "AIS Alarm for"); },
                      (nmeagen::MeetingSecond() + 60 - (int)demo.Second()) * 1000 + 30000))
      << "the log at second " << demo.Second() << "\n"
      << app.Output();
  KeepPng(app, "demo_cpa_alarm.png");
  EXPECT_LT(demo.Second(), nmeagen::LoopSeconds());
  EXPECT_EQ(app.Stop(), 2) << app.Output();
}
