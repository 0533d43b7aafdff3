// The boat simulator through the whole program: a fresh unit started as
// "Simulator" puts its boat at the simulator's start, and the sonar pings
// carry that position to the 2D cursor's readouts, its distance from the
// boat and its latitude and longitude.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app_support.h"
#include "graphics/g_fonts.h"
#include "pelvar_test.h"

// The simulator of a fresh metric unit starts at its default start, about
// 50.68 N, 1.05 W (WGS 84, the fresh unit's datum), and says so; every ping carries the boat's position, so UP's
// cursor, on the boat's own track, lies a few metres from the boat, which
// moves on at 2.5 m/s (without positions in the pings the cursor lies
// thousands of kilometres off at the equator).
TEST(SimulatorPosition, SonarCursorShowsTheSimulatedBoat) {
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  AppInstallSimulationFile(base);
  {
    setenv("PELVAR_NAV_LOG", "1", 1);
    AppProcess app(base, "fake_transducer nodisclaimer");
    unsetenv("PELVAR_NAV_LOG");
    ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
    ASSERT_TRUE(Logged(app, "simulator: the boat starts at N 50 40.", 30000)) << app.Output();
    EXPECT_TRUE(Logged(app, "' W 001 03.", 0)) << app.Output();
    ASSERT_TRUE(Logged(app, "simulator: pinging from SONARSIM/HDFK.SON", 20000)) << app.Output();
    // The simulator's 2D views come with its transducer; EXIT then leaves
    // the first start's quick setup.
    ASSERT_TRUE(Logged(app, "sonar menus: 2D views and menus of transducer 10", 40000)) << app.Output();
    AppSleep(600);
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
    AppSleep(600);
    ASSERT_TRUE(AppToFull2DView(app)) << "no full-screen 2D view\n" << app.Output();
    // UP shows the cross-hair and the cursor bar, its line drawn across
    // the screen under the readouts.
    // UP places the cursor once the boat's pings reach where it opens.
    ASSERT_TRUE(AppPlaceSonarCursorOverPings(app)) << "no cursor bar over pinged history\n" << app.Output();
    // The engine's first measure of the placed cursor, from the boat.
    const std::string kCursorLine = "navigation tick: cursor ";
    double dMetres = -1.0;
    std::string position;
    const bool bMeasured = WaitFor(
        [&] {
          const std::string out = app.Output();
          const size_t at = out.find(kCursorLine);
          if (at == std::string::npos) return false;
          dMetres = std::strtod(out.c_str() + at + kCursorLine.size(), nullptr);
          position = out.substr(at, out.find('\n', at) - at);
          return true;
        },
        20000);
    KeepPng(app, "sim_cursor_position.png");
    ASSERT_TRUE(bMeasured) << "the cursor is never measured\n" << app.Output();
    EXPECT_LT(dMetres, 60.0) << "the cursor is not at the boat\n" << app.Output();
    // Its position as the readouts format it (degrees and minutes, the
    // degree sign a blank in the log): at the simulator's start.
    EXPECT_NE(position.find(", at N 50 "), std::string::npos) << position;
    EXPECT_NE(position.find(" W 001 "), std::string::npos) << position;
    app.Stop();
  }
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
