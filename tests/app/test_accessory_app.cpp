// The accessory task through the whole program: the accessories' supply
// (the board file dev/accpower) is on after the start and off after a
// SIGTERM, and, with the remote's dongle heard, "Accessory Test" made visible in the Views tab puts the
// "SYSTEM STATUS" catalogue with the built-in accessories and the hint
// "Press VIEW for Next Screen" in the VIEW key's round; started in the
// diagnostic state, the catalogue also says how to leave that state.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app_support.h"
#include "graphics/g_string.h"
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
  AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/peer3");
  ASSERT_TRUE(uart3.Open(10000));
  setenv("PELVAR_WATCH", "SLNG,IBTD", 1);
  AppProcess app(base, "nodisclaimer");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started", 30000)) << app.Output();
  EXPECT_TRUE(WaitFor([&] { return AccPower(base) == "on"; }, 10000));

  // The remote's dongle on the external port: heartbeats at 4800 baud
  // until the unit has it present.
  const std::string heartbeat = AppNmeaSentence("PQDV103,5A");
  ASSERT_TRUE(WaitFor(
      [&] {
        uart3.Answer(4800, heartbeat);
        AppSleep(250);
        return Logged(app, "watch IBTD = 1", 0);
      },
      90000))
      << app.Output();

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
  // The hint under the list; the way out of the diagnostic state is not
  // offered outside it.
  EXPECT_TRUE(AppOnScreen(app, "Press VIEW for Next Screen"));
  EXPECT_FALSE(AppOnScreen(app, "Exit SYSTEM STATUS by powering the unit off"));
  // The dongle's row says CONNECTED: where the "UN" of UNCONNECTED would
  // stand (right-aligned at x 794) it has no ink; the remote's row has.
  {
    Picture p;
    unsigned x = 0, rDongle = 0, rRemote = 0;
    ASSERT_TRUE(ShownPicture(app, &p));
    ASSERT_TRUE(FindText(p, "Remote Dongle", &x, &rDongle, std_11x14_font_def_ptr));
    ASSERT_TRUE(FindText(p, "Remote", &x, &rRemote, std_11x14_font_def_ptr));
    const unsigned x1 = 794 - G_STRING_u32GetWidth(std_11x14_font_def_ptr, "CONNECTED") - 2;
    const unsigned x0 = 794 - G_STRING_u32GetWidth(std_11x14_font_def_ptr, "UNCONNECTED");
    const auto ink = [&](unsigned r) {
      const Rgb bg = p.At(400, r + 7);
      int n = 0;
      for (unsigned row = r; row < r + 14; row++)
        for (unsigned col = x0; col < x1; col++) {
          const Rgb c = p.At(col, row);
          n += c.r != bg.r || c.g != bg.g || c.b != bg.b;
        }
      return n;
    };
    EXPECT_EQ(ink(rDongle), 0);
    EXPECT_GT(ink(rRemote), 0);
  }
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

// Started as "System Status" (the diagnostic state) the catalogue is in the
// VIEW key's round without being made visible, and says under its list how
// to leave that state, above it the hint.
TEST(AccessoryApp, TheDiagnosticStateSaysHowToLeaveIt) {
  AppProcess app(pelvar_test_base(), "fake_transducer nodisclaimer");
  ASSERT_TRUE(WaitForSplash(app)) << app.Output();
  // "System Status" from the start-up options.
  for (int key : {APP_KEY_MENU, APP_KEY_DOWN, APP_KEY_RIGHT}) {
    ASSERT_TRUE(app.Tap(key));
    AppSleep(500);
  }
  ASSERT_TRUE(Logged(app, "system started, state 7", 10000)) << app.Output();
  const char* const exit = "Exit SYSTEM STATUS by powering the unit off";
  const char* const hint = "Press VIEW for Next Screen";
  const bool bShown = AppViewTo(app, 152, 30) && WaitFor([&] { return AppOnScreen(app, exit); }, 15000);
  KeepPng(app, "accessory_catalogue_diagnostic.png");
  ASSERT_TRUE(bShown) << app.Output();
  Picture p;
  unsigned x = 0, rExit = 0, rHint = 0, rList = 0;
  ASSERT_TRUE(ShownPicture(app, &p));
  ASSERT_TRUE(FindText(p, exit, &x, &rExit, std_11x14_font_def_ptr));
  ASSERT_TRUE(FindText(p, hint, &x, &rHint, std_11x14_font_def_ptr));
  ASSERT_TRUE(FindText(p, "Temperature", &x, &rList, std_11x14_font_def_ptr));
  EXPECT_LT(rList, rHint);
  EXPECT_LT(rHint, rExit);
  app.Stop();
}
