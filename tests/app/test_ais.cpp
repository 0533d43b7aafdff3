// The AIS collision alarm through the whole program: the own boat's position
// on UART 3 and an AIS receiver's VDM sentences on UART 2 (socat pty pairs,
// the test at the far ends), "Tracking Target" switched on in the "AIS" menu
// of "Accessories" with the keypad, the alarm limits "SCPA" 0.5 nautical
// miles and "STCP" 300 s in the settings store as a unit that saved them.
// A vessel closing inside the limit raises "AIS Alarm for" on the screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../ais/ais_encode.h"
#include "app_support.h"
#include "graphics/g_fonts.h"
#include "graphics/u_view.h"
#include "pelvar_test.h"

namespace {


// The boat still at 27 N 82 W.
std::string OwnFix() {
  return AppNmeaSentence("GPGGA,120000.00,2700.0000,N,08200.0000,W,1,09,0.9,2.0,M,-30.0,M,,") +
         AppNmeaSentence("GPRMC,120000.00,A,2700.0000,N,08200.0000,W,0.0,0.0,131226,,,A") +
         AppNmeaSentence("GPHDT,0.0,T");
}

// A vessel 0.3 nautical miles north, heading south at 6 knots.
std::string Vessel() {
  ais_test::PositionA a;
  a.mmsi = 366123456, a.speed = 60, a.course = 1800, a.heading = 180, a.second = 0;
  a.lat = 27 * 600000 + 3000, a.lon = -82 * 600000;
  std::string s;
  for (const auto& x : ais_test::Sentences(a.Encode())) s += x + "\r\n";
  return s;
}

bool TapAndWait(AppProcess& app, int code) {
  const bool ok = app.Tap(code);
  AppSleep(400);
  return ok;
}

bool Shown(AppProcess& app, const char* text) {
  Picture p;
  unsigned x = 0, row = 0;
  return ShownPicture(app, &p) && FindText(p, text, &x, &row, std_11x14_font_def_ptr);
}

}  // namespace

// The boat's position comes on UART 3 and the vessels' reports on UART 2;
// the sentence parser hands each VDM sentence to the decoder.
TEST(AisApp, AVesselClosingInsideTheLimitRaisesTheAlarm) {
  const std::string base = pelvar_test_base();
  float fCpa = 0.5f;
  U32 u32Cpa = 0;
  std::memcpy(&u32Cpa, &fCpa, sizeof u32Cpa);
  AppWriteNvram({{FCID("SCPA"), u32Cpa}, {FCID("STCP"), 300}});
  AppSerialLine gps(base + "/board/dev/ttyO3", base + "/peer3");
  AppSerialLine ais(base + "/board/dev/ttyO2", base + "/peer2");
  ASSERT_TRUE(gps.Open(10000));
  ASSERT_TRUE(ais.Open(10000));
  setenv("PELVAR_WATCH", "SAIS", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started", 30000)) << app.Output();
  ASSERT_TRUE(AppStartWithGpsAndAis(app, gps, ais, OwnFix, Vessel)) << app.Output();
  AppSleep(1500);
  ASSERT_TRUE(TapAndWait(app, APP_KEY_EXIT));  // the first start's quick setup
  AppSleep(1000);
  for (int code : {APP_KEY_MENU, APP_KEY_MENU}) ASSERT_TRUE(TapAndWait(app, code));
  // Straight to the Accessories tab, which holds the "AIS" row: after
  // Alarms, the Sonar tab of a unit with sonar, the Nav and Chart tabs of a
  // unit with a GPS, Setup and Views. (Walking every tab's rows instead
  // leaves a long tab where EXIT closes the whole menu.)
  const int tabs = (AppSonarTab(app) ? 1 : 0) + (AppNavTabs(app) ? 2 : 0) + 3;
  for (int i = 0; i < tabs; i++) {
    gps.Write(OwnFix());
    ASSERT_TRUE(TapAndWait(app, APP_KEY_RIGHT));
  }
  const bool bFound = AppSelectMenuRow(app, "AIS", 20);
  KeepPng(app, "ais_accessories_tab.png");
  ASSERT_TRUE(bFound) << app.Output();
  ASSERT_TRUE(TapAndWait(app, APP_KEY_RIGHT));  // into the sub-menu
  ASSERT_TRUE(AppSelectMenuRow(app, "Tracking Target", 6)) << app.Output();
  ASSERT_TRUE(TapAndWait(app, APP_KEY_RIGHT));  // Off -> On
  ASSERT_TRUE(Logged(app, "watch SAIS = 1", 10000)) << app.Output();
  KeepPng(app, "ais_tracking_target_on.png");
  for (int i = 0; i < 3; i++) ASSERT_TRUE(TapAndWait(app, APP_KEY_EXIT));
  EXPECT_TRUE(WaitFor(
      [&] {
        gps.Write(OwnFix());
        ais.Write(Vessel());
        AppSleep(500);
        return Shown(app, "AIS Alarm for");
      },
      90000))
      << app.Output();
  KeepPng(app, "ais_alarm.png");
}
