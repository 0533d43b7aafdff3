// The boat simulator through the whole program: a fresh unit started as
// "Simulator" puts its boat at the simulator's start, and the sonar pings
// carry that position to the 2D cursor's readouts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app_support.h"
#include "graphics/g_fonts.h"
#include "pelvar_test.h"
#include "sonarview/t_n_history_palette.h"

namespace {

bool Shows(AppProcess& app, const char* png, const char* text) {
  Picture p;
  unsigned x = 0, row = 0;
  return app.ShownScreenPng(app.base + "/" + png) && p.Load(app.base + "/" + png) &&
         FindText(p, text, &x, &row, std_16x17_font_def_ptr);
}

// The full-screen 2D view: the colour bar's top and bottom cells in place.
bool ToFull2DView(AppProcess& app) {
  const COLOR* palette = T_N_HISTORY_pc2DPalette(1);
  for (int i = 0; i <= 12; i++) {
    if (i > 0 && !app.Tap(APP_KEY_VIEW)) return false;
    for (int k = 0; k < 6; k++) {
      AppSleep(400);
      Picture p;
      KeepPng(app, "sim_view_looked_at.png");
      if (p.Load(app.base + "/sim_view_looked_at.png") && p.At(780, 7) == Expand(palette[31]) &&
          p.At(780, 15 * 30 + 7) == Expand(palette[1]))
        return true;
    }
  }
  return false;
}

}  // namespace

// Format 6 (degrees and decimal minutes) and WGS 84 are the fresh unit's;
// the simulator starts at 34.325 N, 83 57.5 W, so UP's cursor bar reads
// "N 34º..." over "W 083º...".
TEST(SimulatorPosition, SonarCursorShowsTheSimulatedBoat) {
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  {
    AppProcess app(base, "fake_transducer nodisclaimer");
    ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
    ASSERT_TRUE(Logged(app, "simulator: the boat starts at", 30000)) << app.Output();
    ASSERT_TRUE(AppPastQuickSetupWithSonar(app));
    ASSERT_TRUE(ToFull2DView(app)) << "no full-screen 2D view\n" << app.Output();
    bool bShown = false;
    for (int i = 0; i < 10 && !bShown; i++) {
      ASSERT_TRUE(app.Tap(APP_KEY_UP));
      bShown = WaitFor([&] { return Shows(app, "sim_cursor.png", "N 34\xBA"); }, 3000);
    }
    KeepPng(app, "sim_cursor_position.png");
    ASSERT_TRUE(bShown) << "no latitude N 34 in the cursor bar\n" << app.Output();
    EXPECT_TRUE(Shows(app, "sim_cursor.png", "W 083\xBA")) << "no longitude W 083 in the cursor bar";
    app.Stop();
  }
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
