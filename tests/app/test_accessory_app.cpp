// The accessory task through the whole program: the accessories' supply
// (the board file dev/accpower) is on after the start and off after a
// SIGTERM, and "Accessory Test" made visible in the Views tab puts the
// "SYSTEM STATUS" catalogue with the built-in accessories in the VIEW key's
// round.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app_support.h"
#include "pelvar_test.h"

namespace {

std::string AccPower(const std::string& base) {
  std::string s;
  std::ifstream(base + "/board/dev/accpower") >> s;
  return s;
}

}  // namespace

TEST(AccessoryApp, TheSupplyAndTheSystemStatusCatalogue) {
  const std::string base = pelvar_test_base();
  AppProcess app(base, "nodisclaimer");
  ASSERT_TRUE(Logged(app, "system started", 30000)) << app.Output();
  EXPECT_TRUE(WaitFor([&] { return AccPower(base) == "on"; }, 10000));

  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(AppOpenMainMenuAfterFirstStart(app));
  ASSERT_TRUE(AppRightToTab(app, "Views")) << app.Output();
  ASSERT_TRUE(AppSelectMenuRow(app, "Accessory Test", 40)) << app.Output();
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));  // Hidden -> Visible: in the VIEW key's round
  AppSleep(400);
  for (int i = 0; i < 3; i++) {
    app.Tap(APP_KEY_EXIT);
    AppSleep(300);
  }
  const bool bShown = AppViewTo(app, 152, 30) && WaitFor([&] { return AppOnScreen(app, "SYSTEM STATUS"); }, 15000);
  KeepPng(app, "accessory_catalogue.png");
  ASSERT_TRUE(bShown) << app.Output();
  for (const char* row : {"Glidra", "NMEA2K Gateway", "Orbiscan", "Remote Dongle", "Temperature", "UNCONNECTED"})
    EXPECT_TRUE(AppOnScreen(app, row)) << row;

  app.Stop();
  EXPECT_EQ(AccPower(base), "off");
}
