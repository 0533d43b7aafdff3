// The Views menu and the NMEA 2000 unit menu through the whole program: the
// test plays an NMEA 2000 gateway on loopback (its own port,
// PELVAR_NMEA2K_PORT), sending a depth, the barometric pressure (1013 hPa)
// and its heartbeat from a thread every 200 ms, at most 900 rounds. VIEW held
// for more than a second opens the Views menu's groups; the "Data" group is
// there only while the gateway sends; a gauge view chosen from it becomes
// the view with the acceptance tone; "Units - NMEA2K Pressure" set to
// inHg/PSI turns the data view's pressure into inches of mercury: the box
// logs "29.91" "In.Hg" when it takes the unit, and the screen shows both
// in the gauge face.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "app_support.h"
#include "nmea/datadict_ids.h"
#include "nmea/gauge_readout.h"
#include "nmea/gui_views.h"
#include "pelvar_nmea2k.h"
#include "pelvar_test.h"

namespace {

void HoldView(AppProcess& app) {
  ASSERT_TRUE(app.Key(APP_KEY_VIEW, 1));
  AppSleep(1500);
  ASSERT_TRUE(app.Key(APP_KEY_VIEW, 0));
  AppSleep(800);
}

bool ShowsBackground(AppProcess& app) {
  return WaitFor(
      [&] {
        Picture p;
        return ShownPicture(app, &p) && AppGaugeBackground(p);
      },
      15000);
}

}  // namespace

TEST(GaugeMenusApp, ViewsMenuGroupsTheDataViewsAndThePressureUnitReachesTheDataView) {
  const std::string base = pelvar_test_base();
  AppGateway gw;
  gw.Add(DI_DEPTH, PelvarN2kDatagram::Float(12.5f), "GW\nBRW,DEP2000,Instance 0\n1011020066");
  gw.Add(DI_BAROMETRIC_PRESSURE, PelvarN2kDatagram::Float(1013.0f), "GW\nBRW,ENV2000,Instance 0\n1011020060");
  setenv("PELVAR_WATCH", "SNID,IVNG,SUPN", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started", 30000)) << app.Output();
  ASSERT_TRUE(Logged(app, "NMEA 2000: receiving gateway broadcasts", 30000)) << app.Output();
  ASSERT_TRUE(AppOpenMainMenuAfterFirstStart(app)) << app.Output();
  for (int i = 0; i < 3; i++) {
    app.Tap(APP_KEY_EXIT);
    AppSleep(300);
  }

  // No gateway yet: the groups open, without "Data".
  HoldView(app);
  KeepPng(app, "views_menu_no_data.png");
  EXPECT_FALSE(AppSelectMenuRow(app, "Data", 8)) << app.Output();
  app.Tap(APP_KEY_EXIT);
  AppSleep(500);

  gw.Start();
  ASSERT_TRUE(Logged(app, "watch SNID = 1", 40000)) << app.Output();
  ASSERT_TRUE(Logged(app, "watch IVNG = 1", 20000)) << app.Output();

  // With data: "Data" opens the gauge views; choosing one switches to it with
  // the acceptance tone.
  HoldView(app);
  ASSERT_TRUE(AppSelectMenuRow(app, "Data", 8)) << app.Output();
  KeepPng(app, "views_menu_data.png");
  app.Tap(APP_KEY_RIGHT);
  AppSleep(500);
  ASSERT_TRUE(AppSelectMenuRow(app, "NMEA2K Gauge View", 8)) << app.Output();
  KeepPng(app, "views_menu_data_group.png");
  const int before = Tones(app);
  app.Tap(APP_KEY_RIGHT);
  EXPECT_TRUE(WaitFor([&] { return AppLoggedView(app) == 68; }, 15000)) << app.Output();
  EXPECT_TRUE(ShowsBackground(app)) << app.Output();
  EXPECT_TRUE(WaitFor([&] { return Tones(app) > before; }, 5000));
  KeepPng(app, "views_menu_gauge_view.png");

  // "Units - NMEA2K Pressure" to inHg/PSI, then the data view. The gauge
  // view has no express menu: MENU opens the main menu; the row is
  // in Setup, after Alarms and the Sonar, Nav and Chart tabs the unit has.
  app.Tap(APP_KEY_MENU);
  AppSleep(800);
  const int tabs = (AppSonarTab(app) ? 2 : 1) + (AppNavTabs(app) ? 2 : 0);
  for (int i = 0; i < tabs; i++) {
    app.Tap(APP_KEY_RIGHT);
    AppSleep(400);
  }
  KeepPng(app, "units_setup_tab.png");
  ASSERT_TRUE(AppSelectMenuRow(app, "Units - NMEA2K Pressure", 30)) << app.Output();
  AppSleep(600);  // left and right wait half a second after up and down
  app.Tap(APP_KEY_RIGHT);
  ASSERT_TRUE(Logged(app, "watch SUPN = 35", 15000)) << app.Output();
  KeepPng(app, "units_pressure_psi.png");
  for (int i = 0; i < 3; i++) {
    app.Tap(APP_KEY_EXIT);
    AppSleep(300);
  }
  ASSERT_TRUE(AppViewTo(app, 67, 24)) << app.Output();
  EXPECT_TRUE(ShowsBackground(app)) << app.Output();
  // The box that takes the barometer's unit logs what it then shows, and
  // the screen shows it: the value in the box's digits, the unit text
  // beside it from the next frame on.
  EXPECT_TRUE(Logged(app, "shows 29.91 In.Hg", 20000)) << app.Output();
  U32 u32Value = 0;
  Picture shown;
  EXPECT_TRUE(WaitFor(
      [&] {
        return ShownPicture(app, &shown) && AppFindGaugeText(shown, "29.91", true, GAUGE_MIN_FONT, 90, &u32Value) &&
               AppFindGaugeText(shown, "In.Hg", false, GAUGE_MIN_FONT, 30);
      },
      20000))
      << app.Output();
  KeepPng(app, "data_view_pressure_inhg.png");
  // the look tells a last digit apart
  EXPECT_FALSE(AppFindGaugeText(shown, "29.92", true, u32Value, u32Value)) << "digits of height " << u32Value;
  gw.Stop();
  EXPECT_EQ(app.Stop(), 2);
}
