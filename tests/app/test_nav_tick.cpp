// The navigation engine tick through the whole program: in the simulator
// the tick moves the boat once a second and measures the placed sonar
// cursor from it again, so the cursor bar's distance changes with no key
// pressed; with PELVAR_NAV_LOG=1 it logs each tick's gap, which stays near
// the second.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app_support.h"
#include "pelvar_test.h"

namespace {




}  // namespace

TEST(NavigationTick, SonarCursorDistanceFollowsTheSimulatedBoat) {
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  AppInstallSimulationFile(base);
  setenv("PELVAR_NAV_LOG", "1", 1);
  {
    AppProcess app(base, "fake_transducer nodisclaimer");
    unsetenv("PELVAR_NAV_LOG");
    ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
    ASSERT_TRUE(Logged(app, "sonar menus: 2D views and menus of transducer 10", 60000)) << app.Output();
    AppSleep(600);
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
    AppSleep(600);
    ASSERT_TRUE(AppToFull2DView(app)) << "no full-screen 2D view\n" << app.Output();
    // UP places the cursor once the boat's pings reach where it opens.
    ASSERT_TRUE(AppPlaceSonarCursorOverPings(app)) << "no cursor bar over pinged history\n" << app.Output();
    // No key from here on: only the tick changes the readouts.
    AppSleep(1500);
    std::vector<Rgb> first;
    ASSERT_TRUE(AppBarReadouts(app, "tick_first.png", &first));
    KeepPng(app, "tick_cursor_first.png");
    const bool bChanged = WaitFor(
        [&] {
          std::vector<Rgb> now;
          return AppBarReadouts(app, "tick_now.png", &now) && now != first;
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
    // No tick was lost.
    AppExpectNavTicksKeepTime(app.Output());
  }
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
