// The Views menu and the NMEA 2000 unit menu through the whole program: the
// test plays an NMEA 2000 gateway on loopback (its own port,
// PELVAR_NMEA2K_PORT), sending a depth, the barometric pressure (1013 hPa)
// and its heartbeat from a thread every 200 ms, at most 900 rounds. VIEW held
// for more than a second opens the Views menu's groups; the "Data" group is
// there only while the gateway sends; a gauge view chosen from it becomes
// the view with the acceptance tone; "Units - NMEA2K Pressure" set to
// inHg/PSI turns the data view's pressure into inches of mercury: the box
// logs "29.91" "In.Hg" when it takes the unit, and the screen shows both
// in the gauge face. A view that leaves the view list while the menu is open
// is refused with the refusal tone, the menu left open.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>

#include "app_support.h"
#include "cardslot/cardslot_lib.h"
#include "chartgen/chartgen_card.h"
#include "lakegen/lakegen_card.h"
#include "graphics/nv_mercator.h"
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

// Tones only the refusal's burst sounds, at any of the three pitches (its
// first tone at the lowest pitch, its second at the two higher ones).
int RefusalTones(const AppProcess& app) {
  std::istringstream lines(pelvar_test_read(app.board + "/dev/buzzer0"));
  int n = 0;
  for (std::string line; std::getline(lines, line);)
    for (const char* f : {" tone 1330", " tone 990", " tone 830"})
      if (line.size() >= std::strlen(f) && line.compare(line.size() - std::strlen(f), std::string::npos, f) == 0) n++;
  return n;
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

// A view that leaves the view list while the Views menu is open: the chart
// card in slot 0 and a GPS give the chart views; the Views menu's "Chart"
// group is opened on "Chart/Bird's Eye Combo View"; then a lake chart card
// put into slot 1 takes that view away (the lake chart has no bird's eye).
// Choosing the row then sounds the refusal and leaves the menu open, on
// the view the unit showed.
TEST(GaugeMenusApp, AViewThatLeftWhileTheViewsMenuWasOpenIsRefused) {
  const std::string base = pelvar_test_base();
  std::string error;
  ASSERT_TRUE(chartgen::WriteCard(base + "/board/mnt/mmc0", &error)) << error;
  AppSerialLine uart3(base + "/board/dev/ttyO3", base + "/peer3");
  ASSERT_TRUE(uart3.Open(10000));
  setenv("PELVAR_WATCH", "CGPS", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started", 60000)) << app.Output();
  const POSITION lake{lakegen::CENTRE_LAT, lakegen::CENTRE_LON};
  const std::string fix = AppPositionFix(lake);
  ASSERT_TRUE(AppFeedFixUntilValid(app, uart3, fix, 90000)) << app.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "navigation: chart views and menus registered (no lake chart card)", 60000)) << app.Output();
  // slot 1's empty card out, for the lake card later
  ASSERT_TRUE(cardslot::Remove(app.board, 1, &error)) << error;
  ASSERT_TRUE(Logged(app, "card 1: removed", 60000)) << app.Output();
  const int shown = AppLoggedView(app);

  HoldView(app);
  ASSERT_TRUE(AppSelectMenuRow(app, "Chart", 8)) << app.Output();
  app.Tap(APP_KEY_RIGHT);
  AppSleep(500);
  ASSERT_TRUE(AppSelectMenuRow(app, "Chart/Bird's Eye Combo View", 12)) << app.Output();

  const std::string card = base + "/lakecard";
  ASSERT_TRUE(lakegen::WriteCard(card, &error)) << error;
  cardslot::Card lakeCard;
  lakeCard.folder = card;
  ASSERT_TRUE(cardslot::Insert(app.board, 1, lakeCard, &error)) << error;
  ASSERT_TRUE(AppFeedFixUntilLogged(app, uart3, fix, "view task: layer 25 left the list", 90000))
      << app.Output();
  KeepPng(app, "views_menu_row_left.png");
  Picture p;
  ASSERT_TRUE(ShownPicture(app, &p));
  ASSERT_TRUE(AppRowSelected(p, "Chart/Bird's Eye Combo View")) << "the menu did not stay on the row";

  const int before = RefusalTones(app);
  app.Tap(APP_KEY_RIGHT);
  EXPECT_TRUE(WaitFor([&] { return RefusalTones(app) > before; }, 10000)) << app.Output();
  AppSleep(1000);
  KeepPng(app, "views_menu_refused.png");
  ASSERT_TRUE(ShownPicture(app, &p));
  EXPECT_TRUE(AppRowSelected(p, "Chart/Bird's Eye Combo View")) << "the menu closed";
  EXPECT_EQ(AppLoggedView(app), shown) << app.Output();
  EXPECT_EQ(app.Stop(), 2);
}
