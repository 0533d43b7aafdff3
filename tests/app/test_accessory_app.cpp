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
  setenv("PELVAR_WATCH", "SLNG", 1);
  AppProcess app(base, "nodisclaimer");
  unsetenv("PELVAR_WATCH");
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
  // English: "Remote" below "GPS".
  const auto row = [&](const char* text) {
    Picture p;
    unsigned x = 0, r = 0;
    return ShownPicture(app, &p) && FindText(p, text, &x, &r, std_11x14_font_def_ptr) ? static_cast<int>(r) : -1;
  };
  EXPECT_GT(row("Remote Dongle"), row("GPS"));

  // German through the Setup tab's "Language" row: "Fernbedienung" (the
  // remote) is sorted before "GPS".
  // (The catalogue has no express menu: MENU opens the main menu at once.)
  bool bSetup = false;
  for (int i = 0; i < 2 && !bSetup; i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_MENU));
    AppSleep(400);
    bSetup = AppRightToTab(app, "Setup");
  }
  ASSERT_TRUE(bSetup) << app.Output();
  ASSERT_TRUE(AppSelectMenuRow(app, "Language", 40)) << app.Output();
  for (int i = 0; i < 9; i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    AppSleep(150);
  }
  ASSERT_TRUE(Logged(app, "watch SLNG = 5", 10000)) << app.Output();
  for (int i = 0; i < 3; i++) {
    app.Tap(APP_KEY_EXIT);
    AppSleep(300);
  }
  const bool bGerman = AppViewTo(app, 152, 30) && WaitFor([&] { return row("Fernbedienung") >= 0 && row("GPS") > row("Fernbedienung"); }, 15000);
  KeepPng(app, "accessory_catalogue_german.png");
  EXPECT_TRUE(bGerman) << app.Output();

  app.Stop();
  EXPECT_EQ(AccPower(base), "off");
}
