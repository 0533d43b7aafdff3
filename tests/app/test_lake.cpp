// The simulated lake as an angler judges it, through the whole program: the
// fish of the fake coprocessor's lake marked and alarmed at the factory
// sensitivity, and the stand-in 360 unit's pings reaching the 360 disc over
// the network.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app_sonar360.h"
#include "app_support.h"
#include "common/datadict.h"
#include "common/unit_process.h"
#include "pelvar_test.h"
#include "graphics/g_color.h"
#include "sonarview/t_n_history_palette.h"

namespace {

// A unit of its own on the machine: its sonar service on a free port, so
// that units of other tests beside it are not in its way.
std::unique_ptr<AppProcess> StartAlone(const std::string& base, const std::string& args) {
  const std::string port = std::to_string(FreePort(SOCK_STREAM));
  setenv("PELVAR_SONAR_PORT", port.c_str(), 1);
  auto app = std::make_unique<AppProcess>(base, args);
  unsetenv("PELVAR_SONAR_PORT");
  return app;
}

// VIEW until the full-screen 2D view is on screen (its colour bar at the
// right edge).
bool ToFull2DView(AppProcess& app) {
  const bool b = AppToFull2DView(app);
  KeepPng(app, "lake_view.png");
  return b;
}

}  // namespace

// The 2D + down imaging view and the surface clutter at a high sensitivity
// are looked at on one unit past its first start's quick setup, started by
// the first of them and stopped once the suite is done: starting it costs
// more than the looking. The clutter's case comes last, as it raises the
// sensitivity. The fish case, at the factory settings, has a unit of its own.
class LakeApp : public ::testing::Test {
 protected:
  // The shared unit; nullptr (and a failure) when it did not get past the
  // quick setup.
  static AppProcess* Started() {
    if (!s_app) {
      const std::string base = pelvar_test_base();
      NoTemperatureSensors(base);
      s_app = StartAlone(base, "nodisclaimer");
      s_bStarted = AppPastQuickSetupWithSonar(*s_app);
    }
    EXPECT_TRUE(s_bStarted) << "the shared unit did not get past the quick setup";
    return s_bStarted ? s_app.get() : nullptr;
  }
  static void TearDownTestSuite() {
    AppStopShared(s_app);
  }

 private:
  static inline std::unique_ptr<AppProcess> s_app;
  static inline bool s_bStarted = false;
};
PELVAR_TEST_ONE_PROCESS_SUITE(LakeApp);

// Fish ID+ ("Fishmark +") and the fish alarm (every size) switched on from
// the menus, everything else as the factory left it (fish sensitivity 5,
// fresh water): the lake's larger fish are marked and the alarm sounds
// within a few of their passes.
TEST_F(LakeApp, FishMarkedAndAlarmedAtTheFactorySensitivity) {
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  auto pApp = StartAlone(base, "nodisclaimer");
  AppProcess& app = *pApp;
  ASSERT_TRUE(AppPastQuickSetupWithSonar(app));
  ASSERT_TRUE(ToFull2DView(app)) << "no full-screen 2D view";
  // As an owner sets them: the main menu's first tab (Alarms), "Fishmark
  // Alarm" one step right (every size); the Sonar tab, "Fishmark +" on.
  auto tap = [&app](int code) {
    const bool ok = app.Tap(code);
    AppSleep(400);
    return ok;
  };
  // A loaded unit may take the second MENU before it has drawn the express
  // menu: the menus are closed and opened again until the row is found.
  bool bRow = false;
  for (int attempt = 0; attempt < 3 && !bRow; attempt++) {
    ASSERT_TRUE(tap(APP_KEY_MENU) && tap(APP_KEY_MENU));
    bRow = AppSelectMenuRow(app, "Fishmark Alarm");
    if (!bRow) {
      for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(tap(APP_KEY_EXIT));
      }
    }
  }
  ASSERT_TRUE(bRow) << app.Output();
  ASSERT_TRUE(tap(APP_KEY_RIGHT) && tap(APP_KEY_EXIT) && tap(APP_KEY_RIGHT));
  ASSERT_TRUE(AppSelectMenuRow(app, "Fishmark +"));
  ASSERT_TRUE(tap(APP_KEY_RIGHT) && tap(APP_KEY_EXIT) && tap(APP_KEY_EXIT));
  // Out of the menus, back to the 2D view if a key went on to the next view.
  const COLOR* palette = T_N_HISTORY_pc2DPalette(1);
  Picture shown;
  KeepPng(app, "lake_view.png");
  if (!shown.Load(base + "/lake_view.png") || !(shown.At(780, 7) == Expand(palette[31]))) {
    ASSERT_TRUE(ToFull2DView(app)) << "no full-screen 2D view";
  }
  AppSleep(2000);  // the last key's click
  const int before = Tones(app);
  // A medium or large fish passes every 10 to 20 s of the lake's track.
  EXPECT_TRUE(WaitFor([&] { return Tones(app) > before; }, 120000))
      << "no fish alarm tone in two minutes\n"
      << pelvar_test_read(app.board + "/dev/buzzer0");
  KeepPng(app, "lake_fish_marks.png");
  EXPECT_EQ(app.Stop(), 2) << app.Output();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

// The "2D + down imaging" view of the side-only transducer (10): the
// down-imaging pane, made of its two side beams, shows the bottom in the
// rows where the 2D pane shows it (both panes at the same automatic range),
// wherever the boat is on the lake's track.
TEST_F(LakeApp, DownImagingOfSideBeamsShowsTheBottomWhereThe2DViewDoes) {
  AppProcess* pApp = Started();
  ASSERT_NE(pApp, nullptr);
  AppProcess& app = *pApp;
  const std::string base = app.base;
  // The 2D pane on the left (white water), the down-imaging pane on the
  // right (dark water up to its top row, where the side view has its white
  // title bar).
  auto isView = [](const Picture& p) {
    const Rgb w2D = p.At(200, 40), wDI = p.At(600, 40), top = p.At(600, 8);
    return w2D == Rgb{255, 255, 255} && wDI.r + wDI.g + wDI.b < 150 && top.r + top.g + top.b < 150;
  };
  const bool bView = AppViewUntil(app, isView);
  KeepPng(app, "lake_2d_down_imaging.png");
  ASSERT_TRUE(bView) << "no 2D + down imaging view";
  constexpr int kH = 600 - 105;
  int samples = 0, agree = 0;
  std::string rows;
  for (int i = 0; i < 30 && samples < 12; i++) {
    AppSleep(4000);
    KeepPng(app, "lake_2d_down_imaging.png");
    Picture p;
    ASSERT_TRUE(p.Load(base + "/lake_2d_down_imaging.png"));
    if (!isView(p)) continue;
    const int r2D = AppBottomRow(p, 280, kH), rDI = AppBottomRow(p, 748, kH);
    if (r2D < 0) continue;
    samples++;
    rows += " " + std::to_string(r2D) + "/" + std::to_string(rDI);
    if (rDI >= 0 && std::abs(r2D - rDI) <= kH / 20) agree++;
  }
  EXPECT_GE(samples, 8) << "the 2D + down imaging view was not shown";
  EXPECT_GE(agree * 10, samples * 8) << "bottom rows 2D/down imaging:" << rows;
}

// At a high sensitivity (18 of 20, set in the view's express menu) the
// full-screen 2D view shows the surface clutter under the transmit's
// ring-down in nearly every column, as a real unit does over a shallow
// bottom.
TEST_F(LakeApp, SurfaceClutterShownAtAHighSensitivity) {
  AppProcess* pApp = Started();
  ASSERT_NE(pApp, nullptr);
  AppProcess& app = *pApp;
  const std::string base = app.base;
  ASSERT_TRUE(ToFull2DView(app)) << "no full-screen 2D view";
  // The view's express menu: "Sensitivity" from 10 up to 18.
  ASSERT_TRUE(app.Tap(APP_KEY_MENU));
  AppSleep(400);
  ASSERT_TRUE(AppSelectMenuRow(app, "Sensitivity"));
  for (int i = 0; i < 8; i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    AppSleep(300);
  }
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  AppSleep(400);
  const COLOR* palette = T_N_HISTORY_pc2DPalette(1);
  auto is2D = [&](const Picture& p) { return p.At(780, 7) == Expand(palette[31]); };
  // Out of the menu, back to the 2D view if a key landed late and went on
  // to the next view.
  Picture now;
  KeepPng(app, "lake_view.png");
  if (!now.Load(base + "/lake_view.png") || !is2D(now)) {
    ASSERT_TRUE(ToFull2DView(app)) << "no full-screen 2D view";
  }
  // Below the ring-down's rows, the next 30 (about the first metre at the
  // lake's ranges): in each column, pixels off the column's background (its
  // most common colour over the picture).
  constexpr int kH = 600 - 105;
  int columns = 0, shown = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        KeepPng(app, "lake_surface_clutter.png");
        Picture p;
        if (!p.Load(base + "/lake_surface_clutter.png") || !is2D(p)) return false;
        columns = shown = 0;
        for (unsigned x = 20; x < 600; x += 10) {
          std::map<int, int> n;
          for (int row = 0; row < kH; row++) {
            const Rgb c = p.At(x, (unsigned)row);
            n[(c.r << 16) | (c.g << 8) | c.b]++;
          }
          const int bg = std::max_element(n.begin(), n.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
          int off = 0;
          for (int row = 14; row < 44; row++) {
            const Rgb c = p.At(x, (unsigned)row);
            off += ((c.r << 16) | (c.g << 8) | c.b) != bg;
          }
          columns++;
          shown += off >= 4;
        }
        return shown * 10 >= columns * 9;
      },
      60000))
      << shown << " of " << columns << " columns with surface clutter";
}

namespace {

constexpr int kCx = 400, kCy = 352;  // the disc's centre (y up from the bottom row)
constexpr int kRing = 238;           // its outer ring at zoom 0
constexpr double kRangeMetres = 36;  // the 360 range the disc shows at first

Rgb At(const Picture& p, int x, int y) { return p.At((unsigned)x, (unsigned)(599 - y)); }

const Rgb kBlack = {0, 0, 0}, kWhite = {255, 255, 255};

bool Is360View(const Picture& p) {
  if (!(At(p, 20, 300) == kBlack) || !(At(p, 780, 300) == kBlack)) return false;
  for (int x = kCx + kRing - 2; x <= kCx + kRing + 2; x++)
    if (At(p, x, kCy) == kWhite) return true;
  return false;
}

// The stand-in's basin wall at a motor position (1,600 a turn), metres.
double Wall(double step) {
  const double a = 2.0 * M_PI * step / 1600.0;
  return 18.0 + 6.0 * std::sin(2.0 * a) * std::cos(a);
}

}  // namespace

// The stand-in 360 unit on the network, set up as docs/board-stand-ins.md says: once it
// is deployed, its pings come by multicast through the network receive
// task and the processing task to the 360 disc, which shows its basin wall
// at the distance the stand-in puts it on each bearing (the disc may be
// turned as a whole by the unit's heading), and nothing of the unit's own
// lake.
TEST(Sonar360Network, DiscShowsTheStandInsWallAtItsBearings) {
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  const int server = FreePort(SOCK_STREAM), own = FreePort(SOCK_STREAM);
  // The stand-in (on 127.0.0.2) and the unit on an SLP port of their own:
  // the unit finds the stand-in's announcement and takes the first 360
  // source of its first start.
  setenv("PELVAR_SLP_PORT", std::to_string(FreePort(SOCK_DGRAM)).c_str(), 1);
  AppSonar360 standIn(server, base + "/sonar360.log");
  const std::map<std::string, std::string> env = {{"PELVAR_SONAR_PORT", std::to_string(own)},
                                                   {"PELVAR_SONAR_TEST_CONTROL", "YMDR=1"}};
  for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
  auto app = std::make_unique<AppProcess>(base, "nodisclaimer");
  for (const auto& [name, value] : env) unsetenv(name.c_str());
  unsetenv("PELVAR_SLP_PORT");
  ASSERT_TRUE(AppPastQuickSetupWithSonar(*app));
  ASSERT_TRUE(Logged(*app, "T_SLP_CLIENT: register 360 sonar 127.0.0.2:" + std::to_string(server), 90000))
      << app->Output();
  ASSERT_TRUE(Logged(*app, "360 unit state 2", 60000)) << app->Output();

  Picture p;
  const bool b360 = AppViewUntil(*app, [&](const Picture& q) {
    p = q;
    return Is360View(q);
  });
  ASSERT_TRUE(b360) << app->Output();

  // On each bearing (every 3 degrees) the distance of the nearest echo, in
  // metres (0 for none yet): echo pixels are neither the disc's background
  // (its most common colour) nor white (rings, sweep line, boat).
  auto wallByBearing = [&](const Picture& q) {
    std::map<int, int> n;
    for (int r = 30; r < kRing - 4; r += 3)
      for (int deg = 0; deg < 360; deg += 7) {
        const Rgb c = At(q, kCx + (int)std::lround(std::sin(deg * M_PI / 180) * r),
                         kCy + (int)std::lround(std::cos(deg * M_PI / 180) * r));
        n[(c.r << 16) | (c.g << 8) | c.b]++;
      }
    const int bg = std::max_element(n.begin(), n.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    const Rgb b = {bg >> 16, (bg >> 8) & 0xFF, bg & 0xFF};
    std::vector<double> wall(120, 0.0);
    for (int k = 0; k < 120; k++) {
      const double t = k * 3 * M_PI / 180;
      // From 10 m out: the stand-in's fish are nearer.
      for (int r = (int)(10 / kRangeMetres * kRing); r < kRing - 4; r++) {
        const Rgb c = At(q, kCx + (int)std::lround(std::sin(t) * r), kCy + (int)std::lround(std::cos(t) * r));
        if (!(c == kWhite) && c.r + c.g + c.b > b.r + b.g + b.b + 60) {
          wall[k] = r * kRangeMetres / kRing;
          break;
        }
      }
    }
    return wall;
  };
  // The best turn of the stand-in's wall onto the picture (either way
  // round): how many bearings hold an echo, and how many of them lie within
  // 2 m of the wall.
  int seen = 0, onWall = 0;
  auto judge = [&](const std::vector<double>& wall) {
    seen = 0;
    for (double w : wall) seen += w > 0;
    onWall = 0;
    for (int dir : {1, -1})
      for (int turn = 0; turn < 1600; turn += 4) {
        int fit = 0;
        for (int k = 0; k < 120; k++)
          if (wall[k] > 0 && std::fabs(wall[k] - Wall(turn + dir * k * 1600.0 / 120)) < 2.0) fit++;
        onWall = std::max(onWall, fit);
      }
  };
  // The pod turns once in 10 s; a loaded machine drops some pings.
  EXPECT_TRUE(WaitFor(
      [&] {
        if (!app->ShownScreenPng(base + "/disc.png") || !p.Load(base + "/disc.png") || !Is360View(p)) return false;
        judge(wallByBearing(p));
        return seen >= 80 && onWall * 10 >= seen * 8;
      },
      90000))
      << seen << " bearings with an echo, " << onWall << " of them on the stand-in's wall";
  KeepPng(*app, "sonar_360_network.png");
  EXPECT_EQ(app->Stop(), 2) << app->Output();
  EXPECT_EQ(app->Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
