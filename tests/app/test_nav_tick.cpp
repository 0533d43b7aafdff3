// The navigation engine tick through the whole program: in the simulator
// the tick moves the boat once a second and measures the placed sonar
// cursor from it again, so the cursor bar's distance changes with no key
// pressed; with PELVAR_NAV_LOG=1 it logs each tick's gap, which stays near
// the second.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app_support.h"
#include "pelvar_test.h"
#include "sonarview/t_n_history_palette.h"

namespace {

constexpr int kBarRows = 46;  // the cursor readouts along the top

bool ToFull2DView(AppProcess& app) {
  const COLOR* palette = T_N_HISTORY_pc2DPalette(1);
  for (int i = 0; i <= 12; i++) {
    if (i > 0 && !app.Tap(APP_KEY_VIEW)) return false;
    for (int k = 0; k < 6; k++) {
      AppSleep(400);
      Picture p;
      KeepPng(app, "tick_view_looked_at.png");
      if (p.Load(app.base + "/tick_view_looked_at.png") && p.At(780, 7) == Expand(palette[31]) &&
          p.At(780, 15 * 30 + 7) == Expand(palette[1]))
        return true;
    }
  }
  return false;
}

// The readouts of the cursor bar (left of the colour bar), as pixels.
bool BarReadouts(AppProcess& app, const char* png, std::vector<Rgb>* out) {
  Picture p;
  if (!app.ShownScreenPng(app.base + "/" + png) || !p.Load(app.base + "/" + png)) return false;
  out->clear();
  for (unsigned row = 0; row < kBarRows; row++)
    for (unsigned x = 0; x < 760; x++) out->push_back(p.At(x, row));
  return true;
}

}  // namespace

TEST(NavigationTick, SonarCursorDistanceFollowsTheSimulatedBoat) {
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  std::filesystem::create_directories(base + "/SONARSIM");
  for (const char* f : {"HDFK.SON", "HDFK.IDX"})
    std::filesystem::copy_file(std::string(PELVAR_BINARY_DIR) + "/SONARSIM/" + f, base + "/SONARSIM/" + f);
  setenv("PELVAR_NAV_LOG", "1", 1);
  {
    AppProcess app(base, "fake_transducer nodisclaimer");
    unsetenv("PELVAR_NAV_LOG");
    ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
    ASSERT_TRUE(Logged(app, "sonar menus: 2D views and menus of transducer 10", 60000)) << app.Output();
    AppSleep(600);
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
    AppSleep(600);
    ASSERT_TRUE(ToFull2DView(app)) << "no full-screen 2D view\n" << app.Output();
    const auto bCursorBar = [&] {
      Picture p;
      if (!app.ShownScreenPng(base + "/tick_bar.png") || !p.Load(base + "/tick_bar.png")) return false;
      const Rgb line = p.At(10, kBarRows + 1);
      if (line == p.At(10, kBarRows + 60)) return false;
      for (unsigned x = 10; x < 600; x++)
        if (!(p.At(x, kBarRows + 1) == line)) return false;
      return true;
    };
    // The cursor opens in the middle of the picture: the pings with the
    // boat's positions have to have reached it (a column no ping filled
    // has no place).
    const auto bHistoryUnderTheCursor = [&] {
      Picture p;
      if (!app.ShownScreenPng(base + "/sim_history.png") || !p.Load(base + "/sim_history.png")) return false;
      std::vector<Rgb> colours;
      for (unsigned row = 60; row < 480; row++)
        if (std::find(colours.begin(), colours.end(), p.At(300, row)) == colours.end()) colours.push_back(p.At(300, row));
      return colours.size() > 6;
    };
    ASSERT_TRUE(WaitFor(bHistoryUnderTheCursor, 240000)) << "the pings never reach the middle\n" << app.Output();
    bool bBar = false;
    for (int i = 0; i < 10 && !bBar; i++) {
      ASSERT_TRUE(app.Tap(APP_KEY_UP));
      bBar = WaitFor(bCursorBar, 2000);
    }
    ASSERT_TRUE(bBar) << "no cursor bar\n" << app.Output();
    // No key from here on: only the tick changes the readouts.
    AppSleep(1500);
    std::vector<Rgb> first;
    ASSERT_TRUE(BarReadouts(app, "tick_first.png", &first));
    KeepPng(app, "tick_cursor_first.png");
    const bool bChanged = WaitFor(
        [&] {
          std::vector<Rgb> now;
          return BarReadouts(app, "tick_now.png", &now) && now != first;
        },
        60000);
    KeepPng(app, "tick_cursor_later.png");
    ASSERT_TRUE(bChanged) << "the cursor readouts never changed\n" << app.Output();
    ASSERT_TRUE(Logged(app, "navigation tick: gap", 20000)) << app.Output();
    // A longer run on request (PELVAR_NAV_SOAK_S seconds): no sanitizer
    // report and no late tick over all of it.
    if (const char* soak = getenv("PELVAR_NAV_SOAK_S")) {
      const auto bReported = [&] {
        const std::string out = app.Output();
        return out.find("AddressSanitizer") != std::string::npos || out.find("runtime error") != std::string::npos;
      };
      bool bReport = false;
      for (int s = 0; s < std::atoi(soak) && !bReport; s += 5) {
        bReport = bReported();
        if (!bReport) AppSleep(5000);
      }
      EXPECT_FALSE(bReport) << app.Output();
    }
    app.Stop();
    // Every tick came within 1.1 s of the one before.
    const std::string out = app.Output();
    const std::string kGap = "navigation tick: gap ";
    int nTicks = 0;
    for (size_t at = out.find(kGap); at != std::string::npos; at = out.find(kGap, at + 1)) {
      nTicks++;
      EXPECT_LT(std::strtol(out.c_str() + at + kGap.size(), nullptr, 10), 1100) << out.substr(at, 60);
    }
    EXPECT_GT(nTicks, 3);
  }
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
