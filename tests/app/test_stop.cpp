// A stop by signal keeps the settings, as a power-off does: a first start
// in the simulator opens the quick setup, EXIT leaves it (a setting), then
// SIGTERM, SIGHUP or SIGINT ends the program with status 2. The next start
// does not bring the quick setup back.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app_support.h"
#include "pelvar_test.h"

namespace {

// Starts the unit, chooses "Simulator" in the start-up options and waits for
// the start; false when it does not come.
bool StartSimulator(AppProcess& app) {
  if (!app.OpenKeypad()) return false;
  for (int i = 0; i < 500 && !std::filesystem::exists(app.board + "/sys/class/graphics/fb0/pan"); i++) AppSleep(20);
  AppSleep(1500);
  if (!AppOpenStartupOptions(app)) return false;
  if (!app.Tap(APP_KEY_RIGHT)) return false;
  for (int i = 0; i < 1000; i++) {
    if (app.Output().find("system started, state 4") != std::string::npos) return true;
    AppSleep(20);
  }
  return false;
}

// The screen a little after the start: the quick setup, where it comes, is up.
std::vector<U32> ScreenAfterStart(AppProcess& app) {
  AppSleep(3000);
  std::vector<U32> screen;
  app.ShownScreen(&screen);
  return screen;
}

// The words where two screens differ.
std::vector<size_t> Differences(const std::vector<U32>& a, const std::vector<U32>& b) {
  std::vector<size_t> at;
  for (size_t i = 0; i < a.size() && i < b.size(); i++)
    if (a[i] != b[i]) at.push_back(i);
  return at;
}

void SettingsSurviveAStopBy(int sig) {
  const std::string base = pelvar_test_base();
  std::vector<U32> quick, plain;
  {
    AppProcess app(base, "fake_transducer nodisclaimer");
    ASSERT_TRUE(StartSimulator(app)) << app.Output();
    quick = ScreenAfterStart(app);
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
    AppSleep(1500);
    ASSERT_TRUE(app.ShownScreen(&plain));
    EXPECT_EQ(app.Stop(sig), 2) << app.Output();
    EXPECT_NE(app.Output().find("settings saved"), std::string::npos) << app.Output();
  }
  // The quick setup box: where the two screens of the first run differ.
  const std::vector<size_t> box = Differences(quick, plain);
  ASSERT_GT(box.size(), quick.size() / 100) << "the first start showed no quick setup";

  AppProcess app(base, "fake_transducer nodisclaimer");
  ASSERT_TRUE(StartSimulator(app)) << app.Output();
  const std::vector<U32> again = ScreenAfterStart(app);
  ASSERT_EQ(again.size(), plain.size());
  size_t asBefore = 0;
  for (size_t i : box) asBefore += again[i] == plain[i];
  EXPECT_GE(asBefore * 100, box.size() * 98) << "the quick setup came back";
  EXPECT_EQ(app.Stop(), 2);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

}  // namespace

TEST(Stop, SettingsSurviveSigterm) { SettingsSurviveAStopBy(SIGTERM); }
TEST(Stop, SettingsSurviveSighup) { SettingsSurviveAStopBy(SIGHUP); }
TEST(Stop, SettingsSurviveSigint) { SettingsSurviveAStopBy(SIGINT); }
