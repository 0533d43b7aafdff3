// The water temperature through the whole program: the transducer's
// temperature input stand-in read as the unit runs, headless.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app_support.h"
#include "pelvar_test.h"

// A plausible reading brings the temperature alarm's set point into the
// Alarms tab, "Off" at its lowest position.
TEST(TemperatureApp, FirstReadingBringsTheTemperatureAlarm) {
  AppProcess app(pelvar_test_base(), "fake_transducer nodisclaimer quit_sec 180");
  ASSERT_TRUE(WaitForSplash(app)) << app.Output();
  std::ofstream(app.board + "/dev/ainput2") << 2000 << "\n";  // 26.0 °C
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  ASSERT_TRUE(AppOpenMainMenuAfterFirstStart(app));
  const bool found = AppSelectMenuRow(app, "Temp. Alarm");
  KeepPng(app, "temperature_alarm_menu.png");
  ASSERT_TRUE(found) << app.Output();
  Picture p;
  unsigned x = 0, row = 0;
  ASSERT_TRUE(p.Load(app.base + "/temperature_alarm_menu.png"));
  EXPECT_TRUE(FindText(p, "Off", &x, &row));
  EXPECT_EQ(app.Stop(), 2);
}
