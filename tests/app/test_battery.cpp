// The supply voltage through the whole program: the battery input's
// stand-in rewritten as the unit runs, headless.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app_support.h"
#include "graphics/g_fonts.h"
#include "pelvar_test.h"

namespace {

void WriteBatteryInput(const AppProcess& app, int raw) {
  std::ofstream(app.board + "/dev/ainput0") << raw << "\n";
}

}  // namespace

// A supply below 8 V read on two samplings in a row powers the unit off
// through the keyboard task's shutdown walk, which saves the settings.
TEST(BatteryApp, UndervoltagePowersOffWithTheSettingsSaved) {
  AppProcess app(pelvar_test_base(), "nodisclaimer fake_transducer quit_sec 180");
  ASSERT_TRUE(WaitForSplash(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "system started", 15000)) << app.Output();
  // 12 V runs on.
  WriteBatteryInput(app, 2000);
  AppSleep(1500);
  EXPECT_EQ(app.Wait(0), -1);
  // 1000 reads 6.38 V.
  WriteBatteryInput(app, 1000);
  WriteBatteryInput(app, 1000);
  EXPECT_EQ(app.Wait(15000), 10) << app.Output();
  const std::string out = app.Output();
  const size_t low = out.find("battery: supply below 8.0 V, powering off");
  const size_t down = out.find("keyboard: power down");
  ASSERT_NE(low, std::string::npos) << out;
  ASSERT_NE(down, std::string::npos) << out;
  EXPECT_LT(low, down);
  EXPECT_LT(down, out.find("status 10"));
  EXPECT_TRUE(std::filesystem::exists(app.base + "/nvr_entries.dat"));
}

// 18 V and more shows the "Input Voltage High" warning; under 18 V it goes.
TEST(BatteryApp, HighVoltageShowsTheWarning) {
  AppProcess app(pelvar_test_base(), "nodisclaimer fake_transducer quit_sec 180");
  ASSERT_TRUE(WaitForSplash(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "system started", 15000)) << app.Output();
  auto shown = [&](const char* png) {
    KeepPng(app, png);
    Picture p;
    unsigned x = 0, row = 0;
    return p.Load(app.base + "/" + png) && FindText(p, "Input Voltage High", &x, &row, std_11x14_font_def_ptr);
  };
  AppSleep(1500);
  EXPECT_FALSE(shown("battery_normal.png"));
  // 3500 reads 20.57 V.
  WriteBatteryInput(app, 3500);
  EXPECT_TRUE(WaitFor([&] { return shown("battery_voltage_high.png"); }, 20000)) << app.Output();
  // 2950 reads 17.44 V.
  WriteBatteryInput(app, 2950);
  EXPECT_TRUE(WaitFor([&] { return !shown("battery_voltage_cleared.png"); }, 20000)) << app.Output();
  EXPECT_EQ(app.Stop(), 2);
}

// The low-battery alarm's set point is a slider in the Alarms tab, "Off"
// at its lowest position.
TEST(BatteryApp, LowBatteryAlarmIsInTheAlarmsTab) {
  AppProcess app(pelvar_test_base(), "fake_transducer nodisclaimer quit_sec 180");
  ASSERT_TRUE(WaitForSplash(app)) << app.Output();
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  ASSERT_TRUE(AppOpenMainMenuAfterFirstStart(app));
  const bool found = AppSelectMenuRow(app, "Low Battery Alarm");
  KeepPng(app, "battery_low_alarm_menu.png");
  ASSERT_TRUE(found);
  Picture p;
  unsigned x = 0, row = 0;
  ASSERT_TRUE(p.Load(app.base + "/battery_low_alarm_menu.png"));
  EXPECT_TRUE(FindText(p, "Off", &x, &row));
  EXPECT_EQ(app.Stop(), 2);
}
