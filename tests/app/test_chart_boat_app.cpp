// The boat and its track on the 2D chart through the whole program: the
// generated chart card in slot 0 and a GPS on UART 3 sailing off the
// island's west shore, the course projection line set to its marks. The
// boat's icon stands tall while it sails south and lies flat once it turns
// east; the current track stays behind it; the course line carries its
// "min" label; with the cursor out, a line joins the cursor to the boat.
// The simulator's boat, started off the same shore, does the same: its icon
// stands tall on the simulator's northward leg with the track behind it and
// lies flat once GOTO sends it east; with "SCTV" off its track is not drawn.
#include <gtest/gtest.h>

#include <stdio.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app_support.h"
#include "chart/t_chart.h"
#include "chartgen/chartgen_card.h"
#include "pelvar_test.h"

namespace {

// The box of the boat icon's red fill within 30 pixels of (x, row).
struct Box {
  int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1, n = 0;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};
Box RedAround(const Picture& p, int x0, int row0) {
  Box b;
  const Rgb red = Expand(0xF800);
  for (int row = row0 - 30; row <= row0 + 30; row++)
    for (int x = x0 - 30; x <= x0 + 30; x++) {
      if (x < 0 || row < 0 || (unsigned)x >= p.width || (unsigned)row >= p.height || !(p.At(x, row) == red)) continue;
      b.left = std::min(b.left, x), b.right = std::max(b.right, x);
      b.top = std::min(b.top, row), b.bottom = std::max(b.bottom, row);
      b.n++;
    }
  return b;
}

// The box of the largest patch of red between the bars (the boat icon's
// fill; the chart's red marks are a few pixels): the boat need not be at
// the chart's centre while the cursor is out.
Box LargestRed(const Picture& p) {
  const Rgb red = Expand(0xF800);
  const int w = (int)p.width, top = 50, bottom = std::min((int)p.height, 490);
  std::vector<char> seen((size_t)w * p.height, 0);
  Box best;
  for (int row0 = top; row0 < bottom; row0++)
    for (int x0 = 0; x0 < w; x0++) {
      if (seen[(size_t)row0 * w + x0] || !(p.At(x0, row0) == red)) continue;
      Box b;
      std::vector<std::pair<int, int>> todo = {{x0, row0}};
      seen[(size_t)row0 * w + x0] = 1;
      while (!todo.empty()) {
        const auto [x, row] = todo.back();
        todo.pop_back();
        b.left = std::min(b.left, x), b.right = std::max(b.right, x);
        b.top = std::min(b.top, row), b.bottom = std::max(b.bottom, row);
        b.n++;
        for (int dr = -1; dr <= 1; dr++)
          for (int dx = -1; dx <= 1; dx++) {
            const int nx = x + dx, nr = row + dr;
            if (nx < 0 || nx >= w || nr < top || nr >= bottom || seen[(size_t)nr * w + nx]) continue;
            if (!(p.At(nx, nr) == red)) continue;
            seen[(size_t)nr * w + nx] = 1;
            todo.push_back({nx, nr});
          }
      }
      if (b.n > best.n) best = b;
    }
  return best;
}

// Pixels of a kit colour in the rectangle.
int KitIn(const Picture& p, int kit, int x0, int row0, int x1, int row1) {
  const Rgb c = AppChartKit(kit);
  int n = 0;
  for (int row = std::max(0, row0); row <= row1 && (unsigned)row < p.height; row++)
    for (int x = std::max(0, x0); x <= x1 && (unsigned)x < p.width; x++) n += p.At(x, row) == c;
  return n;
}

constexpr int kBoatGotoKey = 18;

// The boat's last northing (Mercator metres) the unit logged ("watch ILAT").
bool LastNorthing(const std::string& out, long* y) {
  const size_t at = out.rfind("watch ILAT = ");
  return at != std::string::npos && sscanf(out.c_str() + at, "watch ILAT = %ld", y) == 1;
}

// A unit started as "Simulator" with the generated card, its boat starting
// off the island's west shore, in its chart view at scale 15. PELVAR_WATCH
// logs the boat's northing and "SCTV".
bool SimulatorInChartView(AppProcess& app) {
  if (!AppStartFromOptions(app) || !Logged(app, "simulator: the boat starts at", 30000) ||
      !Logged(app, "navigation: chart views and menus registered", 60000) ||
      !Logged(app, "sonar menus: 2D views and menus of transducer 10", 60000) || !AppLeaveQuickSetup(app))
    return false;
  return WaitFor([&] { return AppLoggedView(app) == 28 || AppViewTo(app, 28, 1); }, 120000);
}

void WriteSimulatorSettings(const std::string& base, bool bTrackVisible) {
  using namespace chartgen;
  std::string error;
  ASSERT_TRUE(WriteCard(base + "/board/mnt/mmc0", &error)) << error;
  NoTemperatureSensors(base);
  AppWriteNvram({{FCID("SNCS"), 15},
                 {FCID("SCCP"), 3},
                 {FCID("SNLT"), (U32)(BOTTOM + ISLE_Y)},
                 {FCID("SNLN"), (U32)(LEFT + ISLE_X - 2600)},
                 {FCID("SCTV"), bTrackVisible ? 1u : 0u}});
}

}  // namespace

TEST(ChartBoatApp, TheBoatTurnsItsTrackFollowsAndTheCursorLineFindsIt) {
  const std::string base = pelvar_test_base();
  std::string error;
  ASSERT_TRUE(chartgen::WriteCard(base + "/board/mnt/mmc0", &error)) << error;
  AppWriteNvram({{FCID("SNCS"), 15}, {FCID("SCCP"), 3}});
  AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/peer3");
  ASSERT_TRUE(uart3.Open(10000));
  setenv("PELVAR_WATCH", "CGPS", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started", 60000)) << app.Output();
  using namespace chartgen;
  long bx = LEFT + ISLE_X - 2600, by = BOTTOM + ISLE_Y;
  int course = 180;
  const auto send = [&] { uart3.Answer(4800, AppChartFix(bx, by, 4.0, course)); };
  ASSERT_TRUE(WaitFor(
      [&] {
        send();
        AppSleep(250);
        return Logged(app, "watch CGPS = 6 valid", 0);
      },
      90000))
      << app.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
  ASSERT_TRUE(WaitFor(
      [&] {
        send();
        return AppLoggedView(app) == 28 || AppViewTo(app, 28, 1);
      },
      120000))
      << "VIEW never reached the chart view\n"
      << app.Output();

  // Sailing south: a step of 20 m each look, the track recorded behind.
  AppChartFrame f;
  Picture p;
  std::string why;
  const auto look = [&](const char* png) {
    if (!AppLastChartFrame(app.Output(), &f) || f.scale != 15) {
      why = "no chart frame at scale 15";
      return false;
    }
    KeepPng(app, png);
    return p.Load(app.base + "/" + png);
  };
  const auto sailing = [&](int wantedCourse, bool tall, const char* png) {
    return WaitFor(
        [&] {
          course = wantedCourse;
          if (course == 180) by -= 20;
          if (course == 90) bx += 20;
          send();
          AppSleep(300);
          if (!look(png)) return false;
          const int row = 599 - f.cy;
          const Box b = RedAround(p, f.cx, row);
          why = "red " + std::to_string(b.n) + " in " + std::to_string(b.Width()) + " x " + std::to_string(b.Height());
          if (b.n < 20) return false;
          return tall ? b.Height() > b.Width() + 4 : b.Width() > b.Height() + 4;
        },
        90000);
  };
  ASSERT_TRUE(sailing(180, true, "chart_boat_south.png")) << why << "\n" << app.Output();
  // The course line's marks: "min" labels the bar at the bow.
  EXPECT_TRUE(WaitFor(
      [&] {
        send();
        AppSleep(300);
        return look("chart_boat_marks.png") && AppShowsText(p, "min");
      },
      30000))
      << app.Output();
  // The track behind (north of) the boat, in its default kit colour 7.
  EXPECT_TRUE(WaitFor(
      [&] {
        by -= 20;
        send();
        AppSleep(300);
        if (!look("chart_boat_track.png")) return false;
        const int row = 599 - f.cy;
        const int n = KitIn(p, 7, f.cx - 6, row - 80, f.cx + 6, row - 16);
        why = "track pixels " + std::to_string(n);
        return n >= 10;
      },
      90000))
      << why << "\n" << app.Output();
  // Turned east: the icon lies flat.
  EXPECT_TRUE(sailing(90, false, "chart_boat_east.png")) << why << "\n" << app.Output();

  // The cursor out: a line in kit colour 21 joins it to the boat.
  // Held, the cursor key repeats and the cursor runs on.
  ASSERT_TRUE(app.Key(APP_KEY_UP, 1));
  AppSleep(4000);
  ASSERT_TRUE(app.Key(APP_KEY_UP, 0));
  EXPECT_TRUE(WaitFor(
      [&] {
        send();
        AppSleep(300);
        if (!look("chart_boat_cursor.png")) return false;
        const int n = KitIn(p, 21, 0, 0, (int)p.width - 1, (int)p.height - 110);
        why = "cursor line pixels " + std::to_string(n);
        return n >= 20;
      },
      30000))
      << why << "\n" << app.Output();
  app.Stop();
}

// The simulator's boat: tall on its northward first leg with the track
// south of it, flat once GOTO to a cursor east of it turns it east.
TEST(ChartBoatApp, TheSimulatedBoatTurnsWithItsHeadingAndItsTrackFollows) {
  const std::string base = pelvar_test_base();
  ASSERT_NO_FATAL_FAILURE(WriteSimulatorSettings(base, true));
  setenv("PELVAR_WATCH", "ILAT,SCTV", 1);
  AppProcess app(base, "fake_transducer nodisclaimer");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(SimulatorInChartView(app)) << "no simulator chart view\n" << app.Output();

  AppChartFrame f;
  Picture p;
  std::string why;
  const auto look = [&](const char* png) {
    if (!AppLastChartFrame(app.Output(), &f) || f.scale != 15) {
      why = "no chart frame at scale 15";
      return false;
    }
    KeepPng(app, png);
    return p.Load(app.base + "/" + png);
  };
  // North: the icon tall, the track in kit colour 7 below (south of) it.
  EXPECT_TRUE(WaitFor(
      [&] {
        AppSleep(500);
        if (!look("sim_boat_north.png")) return false;
        const int row = 599 - f.cy;
        const Box b = RedAround(p, f.cx, row);
        const int n = KitIn(p, 7, f.cx - 6, row + 16, f.cx + 6, row + 80);
        why = "red " + std::to_string(b.n) + " in " + std::to_string(b.Width()) + " x " + std::to_string(b.Height()) +
              ", track pixels " + std::to_string(n);
        return b.n >= 20 && b.Height() > b.Width() + 4 && n >= 10;
      },
      180000))
      << why << "\n" << app.Output();

  // The cursor run east of the boat (the key held repeats) and GOTO there;
  // the chart then stays with the cursor, so the boat is found where it is.
  ASSERT_TRUE(app.Key(APP_KEY_RIGHT, 1));
  AppSleep(3000);
  ASSERT_TRUE(app.Key(APP_KEY_RIGHT, 0));
  AppSleep(500);
  const size_t before = app.Output().size();
  ASSERT_TRUE(app.Tap(kBoatGotoKey));
  ASSERT_TRUE(WaitFor([&] { return app.Output().find("navigation: GOTO at the cursor", before) != std::string::npos; },
                      20000))
      << app.Output();
  EXPECT_TRUE(WaitFor(
      [&] {
        AppSleep(500);
        if (!look("sim_boat_east.png")) return false;
        const Box b = LargestRed(p);
        why = "red " + std::to_string(b.n) + " in " + std::to_string(b.Width()) + " x " + std::to_string(b.Height());
        return b.n >= 20 && b.Width() > b.Height() + 4;
      },
      120000))
      << why << "\n" << app.Output();
  app.Stop();
}

// "SCTV" off: the boat sails its northward leg, well past where the track
// shows with it on, and no track is drawn behind it.
TEST(ChartBoatApp, TheCurrentTrackHidesWithSctvOff) {
  const std::string base = pelvar_test_base();
  ASSERT_NO_FATAL_FAILURE(WriteSimulatorSettings(base, false));
  setenv("PELVAR_WATCH", "ILAT,SCTV", 1);
  AppProcess app(base, "fake_transducer nodisclaimer");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(SimulatorInChartView(app)) << "no simulator chart view\n" << app.Output();
  long y0 = 0;
  ASSERT_TRUE(WaitFor([&] { return LastNorthing(app.Output(), &y0); }, 30000)) << app.Output();

  AppChartFrame f;
  Picture p;
  std::string why;
  int track = -1;
  ASSERT_TRUE(WaitFor(
      [&] {
        AppSleep(500);
        long y = 0;
        if (!LastNorthing(app.Output(), &y) || y < y0 + 150) {
          why = "the boat has not sailed 150 m north";
          return false;
        }
        if (!AppLastChartFrame(app.Output(), &f) || f.scale != 15) {
          why = "no chart frame at scale 15";
          return false;
        }
        KeepPng(app, "sim_track_hidden.png");
        if (!p.Load(app.base + "/sim_track_hidden.png")) return false;
        const int row = 599 - f.cy;
        const Box b = RedAround(p, f.cx, row);
        why = "red " + std::to_string(b.n) + " in " + std::to_string(b.Width()) + " x " + std::to_string(b.Height());
        if (b.n < 20 || b.Height() <= b.Width() + 4) return false;
        track = KitIn(p, 7, f.cx - 6, row + 16, f.cx + 6, row + 80);
        return true;
      },
      180000))
      << why << "\n" << app.Output();
  EXPECT_LT(track, 3) << "track pixels behind the boat with SCTV off\n" << app.Output();
  app.Stop();
}
