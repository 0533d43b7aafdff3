// The Sonar tab of the whole program as a person uses it: a unit with the
// fake coprocessor (the Hi-Def Sidescan connected) shows the rows of its
// transducer; "Connected Transducer" set to the Dual Beam brings the rows of
// that transducer and the ping task pings it. The screens are kept as PNGs
// in the build folder to be looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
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
  // Pinging, the transducer's views and menus made, the first start's quick
  // setup left (the quick setup ignores a key pressed before it is drawn).
  ASSERT_TRUE(AppPastQuickSetupWithSonar(app)) << app.Output();
  ASSERT_NE(app.Output().find("system started, state 3"), std::string::npos) << app.Output();
  AppSleep(3000);  // the transducer selection is applied 2 s after its last change
  // The view's express menu, the main menu, then the Sonar tab after Alarms,
  // looked at until drawn (a busy machine draws the tab late).
  for (int code : {APP_KEY_MENU, APP_KEY_MENU, APP_KEY_RIGHT}) ASSERT_TRUE(TapAndWait(app, code));
  EXPECT_TRUE(WaitFor([&] { return AppOnScreen(app, "Beam Select") && AppOnScreen(app, "Imaging Frequency"); }, 15000));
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
  EXPECT_TRUE(Logged(app, "t_n_ping: pinging transducer 1\r", 60000)) << app.Output();
  AppSleep(3000);
  // The Sonar tab was made again for the new transducer, and the main menu
  // stayed on it and on its row; its first rows are above.
  bool bTop = false;
  for (int i = 0; i < 20 && !bTop; i++) {
    ASSERT_TRUE(TapAndWait(app, APP_KEY_UP));
    KeepPng(app, "sonar_tab_dual_beam.png");
    bTop = Shows(app, "sonar_tab_dual_beam.png", "Beam Select");
  }
  EXPECT_TRUE(bTop);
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

namespace {

// The view the program last logged as on screen, -1 when none yet.
int ViewOnScreen(const AppProcess& app) {
  const std::string out = app.Output();
  const std::string key = "view task: view ";
  const size_t at = out.rfind(key);
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + key.size());
}

}  // namespace

TEST(SonarMenus, ChangingTheTransducerKeepsTheViewAndTheMenuRow) {
  const std::string base = pelvar_test_base();
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  ASSERT_TRUE(WaitForSplash(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "system started, state 3", 30000)) << app.Output();
  AppSleep(1500);
  ASSERT_TRUE(TapAndWait(app, APP_KEY_EXIT));  // the first start's quick setup
  ASSERT_TRUE(Logged(app, "t_n_ping: pinging transducer 10\r", 60000)) << app.Output();
  // The first start's sonar view comes with the views made for the
  // transducer, seconds after it pings on a loaded machine.
  ASSERT_TRUE(Logged(app, "sonar menus: views of the sonar sources", 60000)) << app.Output();
  AppSleep(3000);
  const int view = ViewOnScreen(app);
  ASSERT_GE(view, 0) << app.Output();
  for (int code : {APP_KEY_MENU, APP_KEY_MENU, APP_KEY_RIGHT}) ASSERT_TRUE(TapAndWait(app, code));
  ASSERT_TRUE(AppSelectMenuRow(app, "Connected Transducer"));
  // Hi-Def Sidescan to Compact Sidescan: both have the 2D view. A machine
  // loaded enough to hold the tap past the first repeat steps on to the
  // next transducer; the views are made for the last one chosen, 2 s after
  // the last change, and that is the one looked for.
  const size_t before = app.Output().size();
  ASSERT_TRUE(TapAndWait(app, APP_KEY_RIGHT));
  ASSERT_TRUE(Logged(app, "t_n_ping: pinging transducer 9\r", 60000)) << app.Output();
  ASSERT_TRUE(WaitFor([&] { return app.Output().find("sonar menus: views of the sonar sources", before) != std::string::npos; },
                      60000))
      << app.Output();
  const std::string after = app.Output().substr(before);
  const size_t made = after.rfind("sonar menus: 2D views and menus of transducer ");
  ASSERT_NE(made, std::string::npos) << app.Output();
  const int chosen = std::atoi(after.c_str() + made + std::strlen("sonar menus: 2D views and menus of transducer "));
  EXPECT_TRUE(chosen == 9 || after.find("pinging transducer " + std::to_string(chosen) + "\r") != std::string::npos)
      << "the views follow the transducer that pings\n" << app.Output();
  AppSleep(3000);
  EXPECT_EQ(ViewOnScreen(app), view) << app.Output();
  Picture p;
  ASSERT_TRUE(app.ShownScreenPng(base + "/transducer_changed.png") && p.Load(base + "/transducer_changed.png"));
  KeepPng(app, "sonar_tab_compact_sidescan.png");
  EXPECT_TRUE(AppRowSelected(p, "Connected Transducer")) << "the Sonar tab's row stays selected\n" << app.Output();
  EXPECT_EQ(app.Stop(), 2) << app.Output();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

// Seconds after start the network's choice of sources settles and writes
// the sources' items again with the values they had. The sonar views are
// kept then: made afresh, they would change the view on screen and close
// the main menu a person had just opened.
TEST(SonarMenus, TheMenuStaysOpenWhenTheSourcesSettleUnchanged) {
  const std::string base = pelvar_test_base();
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  ASSERT_TRUE(AppPastQuickSetupWithSonar(app));
  ASSERT_TRUE(Logged(app, "sonar menus: views of the sonar sources 0x5 made", 60000)) << app.Output();
  for (int code : {APP_KEY_MENU, APP_KEY_MENU}) ASSERT_TRUE(TapAndWait(app, code));
  const size_t opened = app.Output().size();
  // The settling comes about 11 s after start, its views line 2 s later; a
  // loaded machine may have been slower to reach the menu than that, and
  // then nothing is waited for. Views made afresh say "made" in that line.
  WaitFor([&] { return app.Output().find("sonar menus: views of the sonar sources", opened) != std::string::npos; },
          15000);
  const std::string after = app.Output().substr(opened);
  EXPECT_EQ(after.find("sonar menus: views of the sonar sources 0x5 made"), std::string::npos) << after;
  EXPECT_EQ(after.find("left the list"), std::string::npos) << after;
  EXPECT_TRUE(AppSelectMenuRow(app, "Depth Alarm")) << "the main menu is still open on its Alarms tab";
  EXPECT_EQ(app.Stop(), 2) << app.Output();
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
