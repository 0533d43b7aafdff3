// The Sonar tab of the whole program as a person uses it: a unit with the
// fake coprocessor (the Hi-Def Sidescan connected) shows the rows of its
// transducer; "Connected Transducer" set to the Dual Beam brings the rows of
// that transducer and the ping task pings it. The screens are kept as PNGs
// in the build folder to be looked at.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app_support.h"
#include "pelvar_test.h"

namespace {

bool Shows(AppProcess& app, const std::string& png, const char* text) {
  Picture p;
  unsigned x = 0, row = 0;
  return p.Load(app.base + "/" + png) && FindText(p, text, &x, &row);
}

bool TapAndWait(AppProcess& app, int code) {
  const bool ok = app.Tap(code);
  AppSleep(400);
  return ok;
}

}  // namespace

TEST(SonarMenus, SonarTabShowsTheRowsOfTheConnectedTransducer) {
  const std::string base = pelvar_test_base();
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  ASSERT_TRUE(WaitForSplash(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "system started, state 3", 30000)) << app.Output();
  AppSleep(1500);
  ASSERT_TRUE(TapAndWait(app, APP_KEY_EXIT));  // the first start's quick setup
  ASSERT_TRUE(Logged(app, "t_n_ping: pinging transducer 10\r", 10000)) << app.Output();
  AppSleep(3000);  // the transducer selection is applied 2 s after its last change
  // The view's express menu, the main menu, then the Sonar tab after Alarms.
  for (int code : {APP_KEY_MENU, APP_KEY_MENU, APP_KEY_RIGHT}) ASSERT_TRUE(TapAndWait(app, code));
  KeepPng(app, "sonar_tab_hi_def_sidescan.png");
  EXPECT_TRUE(Shows(app, "sonar_tab_hi_def_sidescan.png", "Beam Select"));
  EXPECT_TRUE(Shows(app, "sonar_tab_hi_def_sidescan.png", "Imaging Frequency"));
  // Further down "Connected Transducer", read from the row above it.
  ASSERT_TRUE(AppSelectMenuRow(app, "Connected Transducer"));
  ASSERT_TRUE(TapAndWait(app, APP_KEY_UP));
  KeepPng(app, "sonar_tab_hi_def_sidescan_transducer.png");
  EXPECT_TRUE(Shows(app, "sonar_tab_hi_def_sidescan_transducer.png", "Hi-Def Sidescan"));
  // Its choices: Hi-Def Sidescan, Compact Sidescan, VD..., Dual Beam.
  ASSERT_TRUE(TapAndWait(app, APP_KEY_DOWN));
  for (int i = 0; i < 3; i++) ASSERT_TRUE(TapAndWait(app, APP_KEY_RIGHT));
  EXPECT_TRUE(Logged(app, "t_n_ping: pinging transducer 1\r", 10000)) << app.Output();
  AppSleep(3000);
  // The Sonar tab was made again for the new transducer: the main menu went
  // back to its first tab.
  ASSERT_TRUE(TapAndWait(app, APP_KEY_RIGHT));
  KeepPng(app, "sonar_tab_dual_beam.png");
  EXPECT_TRUE(Shows(app, "sonar_tab_dual_beam.png", "Beam Select"));
  EXPECT_FALSE(Shows(app, "sonar_tab_dual_beam.png", "Imaging Frequency")) << "no imaging beams";
  ASSERT_TRUE(AppSelectMenuRow(app, "Connected Transducer"));
  ASSERT_TRUE(TapAndWait(app, APP_KEY_UP));
  KeepPng(app, "sonar_tab_dual_beam_transducer.png");
  EXPECT_TRUE(Shows(app, "sonar_tab_dual_beam_transducer.png", "Dual Beam"));
  EXPECT_EQ(app.Stop(), 2) << app.Output();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
