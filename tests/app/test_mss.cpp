// The rotating 360 unit through the whole program, with the unit played by
// its stand-in (PELVAR_MSS_TEST, answers written into the board's FIFO
// /tmp/mss360): once connected, "Deploy 360 Sonar" in the Accessories tab
// asks the unit to deploy; its deploying event shows the deployment alarm,
// which goes 5 s later; "Retract 360 Sonar" shows the retracting statement
// and asks the unit to retract, and as the unit never answers the
// retraction alarm shows 7 s later, while the statement closes itself 15 s
// after it appeared. The screens are kept as PNGs in the build folder.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app_support.h"
#include "graphics/g_fonts.h"
#include "pelvar_test.h"

namespace {

using Clock = std::chrono::steady_clock;

bool Shows(AppProcess& app, const std::string& png, const char* text, const FONT_DEF* font) {
  KeepPng(app, png);
  Picture p;
  unsigned x = 0, row = 0;
  return p.Load(app.base + "/" + png) && FindText(p, text, &x, &row, font);
}

bool TapAndWait(AppProcess& app, int code) {
  const bool ok = app.Tap(code);
  AppSleep(400);
  return ok;
}

// The unit's side of the stand-in's FIFO.
class Unit {
 public:
  explicit Unit(const std::string& path) {
    for (int i = 0; i < 500 && m_fd < 0; i++) {
      m_fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
      if (m_fd < 0) AppSleep(20);
    }
    if (m_fd >= 0) fcntl(m_fd, F_SETFL, 0);
  }
  ~Unit() {
    if (m_fd >= 0) close(m_fd);
  }
  bool Say(const std::string& line) {
    const std::string l = line + "\n";
    return m_fd >= 0 && write(m_fd, l.data(), l.size()) == static_cast<ssize_t>(l.size());
  }

 private:
  int m_fd = -1;
};

// From the view, the main menu's tab holding the row: the main menu, the
// tab found by its name (a loaded unit draws each tab late: counted presses
// ran past it), then the row waited for.
bool OpenTabWith(AppProcess& app, const char* tab, const char* row, const std::string& png) {
  return AppOpenMainMenuAfterFirstStart(app) && AppRightToTab(app, tab) &&
         WaitFor([&] { return Shows(app, png, row, std_16x17_font_def_ptr); }, 20000);
}

}  // namespace

TEST(MssApp, DeployAlarmAndRetractWatchdogWithTheUnitsStandIn) {
  const std::string base = pelvar_test_base();
  setenv("PELVAR_MSS_TEST", "1", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_MSS_TEST");
  ASSERT_TRUE(WaitForSplash(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "system started, state 3", 30000)) << app.Output();
  AppSleep(1500);
  ASSERT_TRUE(TapAndWait(app, APP_KEY_EXIT));  // the first start's quick setup
  ASSERT_TRUE(Logged(app, "mss test: reading", 10000)) << app.Output();
  Unit unit(app.board + "/tmp/mss360");
  ASSERT_TRUE(unit.Say("YMSS=1"));
  ASSERT_TRUE(Logged(app, "mss test: YMSS=1", 5000)) << app.Output();
  AppSleep(1000);

  // Deploy from the Accessories tab.
  ASSERT_TRUE(OpenTabWith(app, "Accessories", "Deploy 360 Sonar", "mss_accessories_tab.png"))
      << "no \"Deploy 360 Sonar\" row";
  EXPECT_TRUE(Shows(app, "mss_accessories_tab.png", "Retract 360 Sonar", std_16x17_font_def_ptr));
  ASSERT_TRUE(AppSelectMenuRow(app, "Deploy 360 Sonar"));
  ASSERT_TRUE(TapAndWait(app, APP_KEY_RIGHT));
  EXPECT_TRUE(Logged(app, "mss test: YMDR 1", 5000)) << app.Output();
  for (int i = 0; i < 3; i++) ASSERT_TRUE(TapAndWait(app, APP_KEY_EXIT));

  // The unit deploys, but not all the way: the alarm, gone 5 s later.
  ASSERT_TRUE(unit.Say("YMSS=2"));
  ASSERT_TRUE(unit.Say("YMSE=1"));
  const char* partial = "360 sonar deployed partially.";
  ASSERT_TRUE(WaitFor([&] { return Shows(app, "mss_deployment_alarm.png", partial, std_11x14_font_def_ptr); }, 15000))
      << app.Output();
  const auto shown = Clock::now();
  EXPECT_TRUE(WaitFor([&] { return !Shows(app, "mss_deployment_cleared.png", partial, std_11x14_font_def_ptr); },
                      12000));
  const double gone = std::chrono::duration<double>(Clock::now() - shown).count();
  EXPECT_GT(gone, 3.0);
  EXPECT_LT(gone, 11.0);

  // Retract from the Accessories tab: the statement; the unit never answers.
  ASSERT_TRUE(OpenTabWith(app, "Accessories", "Retract 360 Sonar", "mss_accessories_tab_deployed.png"));
  ASSERT_TRUE(AppSelectMenuRow(app, "Retract 360 Sonar"));
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  const auto retracted = Clock::now();
  ASSERT_TRUE(Logged(app, "mss test: YMRR 1", 5000)) << app.Output();
  AppSleep(300);
  ASSERT_TRUE(TapAndWait(app, APP_KEY_EXIT));  // the menu goes; the statement stays
  EXPECT_TRUE(Shows(app, "mss_retracting.png", "360 sonar unit is retracting", std_16x17_font_def_ptr));
  const char* stuck = "The 360 unit has not fully retracted.";
  EXPECT_FALSE(Shows(app, "mss_retracting.png", stuck, std_11x14_font_def_ptr));
  ASSERT_TRUE(WaitFor([&] { return Shows(app, "mss_retraction_alarm.png", stuck, std_11x14_font_def_ptr); }, 12000))
      << app.Output();
  const double after = std::chrono::duration<double>(Clock::now() - retracted).count();
  EXPECT_GT(after, 6.0);
  EXPECT_LT(after, 12.0);

  // The statement closes itself 15 s after it appeared.
  EXPECT_TRUE(Logged(app, "t_n_history: the dialog closes itself", 15000)) << app.Output();
  const double closed = std::chrono::duration<double>(Clock::now() - retracted).count();
  EXPECT_GT(closed, 14.0);
  EXPECT_EQ(app.Stop(), 2) << app.Output();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
