// The AIS screens through the whole program: an AIS receiver's VDM
// sentences on UART 2 and the boat's position on UART 3 (socat pty pairs,
// the test at the far ends), "Tracking Target" switched on in the menu.
// The "Target List" of the "AIS" menu lists the vessel; "CPA Limits" edits
// the alarm distance from 0.5 to 1.5 nautical miles with the keypad, saves
// it with "Save Changes?", and the alarm follows: the vessel lying 1 nm
// off raises "AIS Alarm for" only once the limit is 1.5.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "../ais/ais_encode.h"
#include "app_support.h"
#include "graphics/g_fonts.h"
#include "graphics/u_view.h"
#include "pelvar_test.h"

namespace {

// The boat still at 27 N 82 W, heading north.
std::string AisScreensOwnFix() {
  return AppNmeaSentence("GPGGA,120000.00,2700.0000,N,08200.0000,W,1,09,0.9,2.0,M,-30.0,M,,") +
         AppNmeaSentence("GPRMC,120000.00,A,2700.0000,N,08200.0000,W,0.0,0.0,131226,,,A") +
         AppNmeaSentence("GPHDT,0.0,T");
}

// A vessel lying still one nautical mile north, with its name and IMO.
std::string AisScreensVessel() {
  ais_test::PositionA a;
  a.mmsi = 366123456, a.speed = 0, a.course = 0, a.heading = 0, a.second = 0;
  a.lat = 27 * 600000 + 10000, a.lon = -82 * 600000;
  ais_test::StaticA s;
  s.mmsi = 366123456, s.imo = 9134270, s.name = "LAKE RUNNER", s.callsign = "WDB1234";
  std::string out;
  for (const auto& x : ais_test::Sentences(a.Encode())) out += x + "\r\n";
  for (const auto& x : ais_test::Sentences(s.Encode())) out += x + "\r\n";
  return out;
}

bool AisScreensTap(AppProcess& app, int code) {
  const bool ok = app.Tap(code);
  AppSleep(400);
  return ok;
}

bool AisScreensShown(AppProcess& app, const char* text, const FONT_DEF* font = std_11x14_font_def_ptr) {
  Picture p;
  unsigned x = 0, row = 0;
  return ShownPicture(app, &p) && FindText(p, text, &x, &row, font);
}

}  // namespace

TEST(AisScreensApp, TargetListAndCpaLimitsDriveTheAlarm) {
  const std::string base = pelvar_test_base();
  AppWriteNvramFloats({{FCID("SCPA"), 0.5f}});
  AppWriteNvram({{FCID("STCP"), 300}});
  AppSerialLine gps(base + "/board/dev/ttyO3", base + "/peer3");
  AppSerialLine ais(base + "/board/dev/ttyO2", base + "/peer2");
  ASSERT_TRUE(gps.Open(10000));
  ASSERT_TRUE(ais.Open(10000));
  setenv("PELVAR_WATCH", "SCPA,SAIS", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started", 30000)) << app.Output();
  ASSERT_TRUE(AppStartWithGpsAndAis(app, gps, ais, AisScreensOwnFix, AisScreensVessel)) << app.Output();
  auto toAisMenu = [&]() -> bool {
    // EXIT leaves the first start's quick setup; the main menu opens once the
    // sonar views are made (they would close it), so the tabs counted below
    // are all there.
    if (!AppOpenMainMenuAfterFirstStart(app)) return false;
    const int tabs = (AppSonarTab(app) ? 1 : 0) + (AppNavTabs(app) ? 2 : 0) + 3;
    // Both receivers keep talking while the keys are pressed, as real ones
    // do: on a loaded machine the walk takes long enough for a silent port
    // to be started over.
    for (int i = 0; i < tabs; i++) {
      gps.Write(AisScreensOwnFix());
      ais.Write(AisScreensVessel());
      if (!AisScreensTap(app, APP_KEY_RIGHT)) return false;
    }
    if (!AppSelectMenuRow(app, "AIS", 20)) return false;
    return AisScreensTap(app, APP_KEY_RIGHT);
  };
  // "Tracking Target" on: the vessels are kept from then on.
  ASSERT_TRUE(toAisMenu()) << app.Output();
  ASSERT_TRUE(AppSelectMenuRow(app, "Tracking Target", 6)) << app.Output();
  ASSERT_TRUE(AisScreensTap(app, APP_KEY_RIGHT));  // Off -> On
  ASSERT_TRUE(Logged(app, "watch SAIS = 1", 10000)) << app.Output();
  // With the limit at 0.5 nm the vessel 1 nm off raises no alarm (the AIS
  // menu stays open meanwhile).
  for (int i = 0; i < 10; i++) {
    gps.Write(AisScreensOwnFix());
    ais.Write(AisScreensVessel());
    AppSleep(500);
  }
  EXPECT_FALSE(AisScreensShown(app, "AIS Alarm for")) << app.Output();
  KeepPng(app, "ais_no_alarm_at_0_5.png");

  // The target list from the AIS menu.
  ASSERT_TRUE(AppSelectMenuRow(app, "Target List", 6)) << app.Output();
  ASSERT_TRUE(AisScreensTap(app, APP_KEY_RIGHT));
  EXPECT_TRUE(WaitFor([&] { return AisScreensShown(app, "9134270"); }, 20000)) << app.Output();
  EXPECT_TRUE(AisScreensShown(app, "Last Message"));
  EXPECT_TRUE(AisScreensShown(app, "USA"));
  KeepPng(app, "ais_target_list.png");
  ASSERT_TRUE(AisScreensTap(app, APP_KEY_EXIT));
  // The receivers are silent while the list is looked at: on a loaded
  // machine that lasts long enough for the unit to put up "No GPS Position
  // Fix" and then "No GPS Receiver Connected" over the list, and each of
  // those boxes takes an EXIT. A person presses EXIT until the list goes,
  // and so does the test, three times more at most.
  for (int again = 0; again < 3 && !WaitFor([&] { return !AisScreensShown(app, "9134270"); }, 10000); again++) {
    std::printf("the target list stayed after EXIT: EXIT again\n");
    ASSERT_TRUE(AisScreensTap(app, APP_KEY_EXIT));
  }
  EXPECT_TRUE(WaitFor([&] { return !AisScreensShown(app, "9134270"); }, 10000)) << app.Output();

  // CPA Limits: 00.50NM to 01.50NM, EXIT, EXIT, yes.
  ASSERT_TRUE(AppSelectMenuRow(app, "CPA Limits", 6)) << app.Output();
  ASSERT_TRUE(AisScreensTap(app, APP_KEY_RIGHT));
  ASSERT_TRUE(WaitFor([&] { return AisScreensShown(app, "TCPA", std_16x17_font_def_ptr); }, 20000)) << app.Output();
  KeepPng(app, "ais_cpa_limits.png");
  for (int code : {APP_KEY_RIGHT, APP_KEY_RIGHT, APP_KEY_UP}) ASSERT_TRUE(AisScreensTap(app, code));
  KeepPng(app, "ais_cpa_limits_edited.png");
  ASSERT_TRUE(AisScreensTap(app, APP_KEY_EXIT));
  ASSERT_TRUE(AisScreensTap(app, APP_KEY_EXIT));
  ASSERT_TRUE(WaitFor([&] { return AisScreensShown(app, "Save Changes?", std_16x17_font_def_ptr); }, 10000))
      << app.Output();
  KeepPng(app, "ais_cpa_limits_save.png");
  ASSERT_TRUE(AisScreensTap(app, APP_KEY_RIGHT));  // yes
  // The float's value, or its four bytes where the store has the item untyped.
  ASSERT_TRUE(WaitFor([&] { return Logged(app, "watch SCPA = 1.5 valid", 200) || Logged(app, "watch SCPA = 1069547520 valid", 200); },
                      10000))
      << app.Output();
  for (int i = 0; i < 4; i++) AisScreensTap(app, APP_KEY_EXIT);

  EXPECT_TRUE(WaitFor(
      [&] {
        gps.Write(AisScreensOwnFix());
        ais.Write(AisScreensVessel());
        AppSleep(500);
        return AisScreensShown(app, "AIS Alarm for");
      },
      90000))
      << app.Output();
  KeepPng(app, "ais_alarm_at_1_5.png");
}
