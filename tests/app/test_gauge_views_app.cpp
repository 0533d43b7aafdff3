// The instrument gauge views through the whole program: the test plays an
// NMEA 2000 gateway on loopback (its own port, PELVAR_NMEA2K_PORT), sending
// a depth, two engines and its heartbeat from a thread every 200 ms, at most
// 900 rounds; before it sends the Views tab lists none of the four gauge
// views; while it sends, "SNID" is 1, they are offered in the Views tab and
// VIEW reaches their backgrounds; when it stops, they go.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app_support.h"
#include "common/datadict.h"
#include "nmea/datadict_ids.h"
#include "nmea/gui_views.h"
#include "pelvar_nmea2k.h"
#include "pelvar_test.h"

namespace {

// The gateway's rows of these tests: a depth and two engines' speeds.
void DepthAndEngines(AppGateway& gw, float fDepth) {
  gw.Add(DI_DEPTH, PelvarN2kDatagram::Float(fDepth), "GW\nBRW,DEP2000,Instance 0\n1011020066");
  for (const char* engine : {"GW\nBRW,ENG2000,Instance 0\n5", "GW\nBRW,ENG2000,Instance 1\n6"})
    gw.Add(DI_ENGINE0_RPM, PelvarN2kDatagram::Float(2800.0f), engine);
}

// How often the unit logged the text so far.
size_t Times(const AppProcess& app, const std::string& text) {
  const std::string out = app.Output();
  size_t n = 0;
  for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
  return n;
}

bool ShowsBackground(AppProcess& app) {
  return WaitFor(
      [&] {
        Picture p;
        return ShownPicture(app, &p) && AppGaugeBackground(p);
      },
      10000);
}

}  // namespace

TEST(GaugeViewsApp, GatewayDataOffersTheGaugeViewsAndTheirLossHidesThem) {
  const std::string base = pelvar_test_base();
  AppGateway gw;
  DepthAndEngines(gw, 12.5f);
  setenv("PELVAR_WATCH", "SNID,IVND,IVNG,IVNE,IVN1", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started", 30000)) << app.Output();
  ASSERT_TRUE(Logged(app, "NMEA 2000: receiving gateway broadcasts", 30000)) << app.Output();
  // Before any data the views are hidden, and the Views tab lists none of
  // them: its end (UP from its first row, the accessory test's row) shows
  // the snapshot view's row and no gauge view's.
  ASSERT_TRUE(Logged(app, "watch IVND = 0", 30000)) << app.Output();
  const char* const rows[] = {"NMEA2K Two Engine View", "NMEA2K One Engine View", "NMEA2K Data Box",
                              "NMEA2K Gauge View"};
  ASSERT_TRUE(AppOpenMainMenuAfterFirstStart(app)) << app.Output();
  ASSERT_TRUE(AppRightToTab(app, "Views")) << app.Output();
  ASSERT_TRUE(app.Tap(APP_KEY_UP));
  EXPECT_TRUE(WaitFor(
      [&] {
        Picture p;
        return ShownPicture(app, &p) && AppRowSelected(p, "Accessory Test");
      },
      10000))
      << app.Output();
  KeepPng(app, "gauge_views_tab_without_data.png");
  ASSERT_TRUE(AppOnScreen(app, "Snapshot and Recording View")) << app.Output();
  for (const char* row : rows) EXPECT_FALSE(AppOnScreen(app, row)) << row << " listed without data";
  for (int i = 0; i < 3; i++) {
    app.Tap(APP_KEY_EXIT);
    AppSleep(300);
  }
  gw.Start();
  ASSERT_TRUE(Logged(app, "watch SNID = 1", 40000)) << app.Output();
  for (const char* v : {"watch IVND = 1", "watch IVNG = 1", "watch IVNE = 1", "watch IVN1 = 1"})
    EXPECT_TRUE(Logged(app, v, 20000)) << v << app.Output();
  // The Views tab lists the four.
  for (int i = 0; i < 2; i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_MENU));
    AppSleep(500);
  }
  ASSERT_TRUE(AppRightToTab(app, "Views")) << app.Output();
  for (const char* row : rows) EXPECT_TRUE(AppSelectMenuRow(app, row, 40)) << row << app.Output();
  KeepPng(app, "gauge_views_tab.png");
  for (int i = 0; i < 3; i++) {
    app.Tap(APP_KEY_EXIT);
    AppSleep(300);
  }
  // VIEW reaches the data view's and the dial view's backgrounds.
  ASSERT_TRUE(AppViewTo(app, 67, 24)) << app.Output();
  EXPECT_TRUE(ShowsBackground(app)) << app.Output();
  KeepPng(app, "gauge_data_view.png");
  ASSERT_TRUE(AppViewTo(app, 68, 24)) << app.Output();
  EXPECT_TRUE(ShowsBackground(app)) << app.Output();
  KeepPng(app, "gauge_dial_view.png");
  // The gateway falls silent: data gone, the views hidden, the screen moves on.
  const char* const hidden[] = {"watch IVND = 0", "watch IVNG = 0", "watch IVNE = 0", "watch IVN1 = 0"};
  size_t before[4];
  for (int i = 0; i < 4; i++) before[i] = Times(app, hidden[i]);
  gw.Stop();
  EXPECT_TRUE(Logged(app, "watch SNID = 0", 30000)) << app.Output();
  for (int i = 0; i < 4; i++)
    EXPECT_TRUE(WaitFor([&] { return Times(app, hidden[i]) > before[i]; }, 20000)) << hidden[i] << app.Output();
  EXPECT_TRUE(WaitFor(
      [&] {
        Picture p;
        return ShownPicture(app, &p) && !AppGaugeBackground(p);
      },
      20000))
      << app.Output();
  KeepPng(app, "gauge_views_gone.png");
  EXPECT_EQ(app.Stop(), 2);
}

namespace {

bool NearAmber(const Rgb& c) { return c.r >= 220 && c.g >= 140 && c.g <= 200 && c.b <= 60; }

// The text colour (entry 32, black) somewhere in the box: a value is drawn there.
bool Ink(const Picture& p, unsigned x0, unsigned y0, unsigned x1, unsigned y1) {
  for (unsigned y = y0; y < y1; ++y)
    for (unsigned x = x0; x < x1; ++x) {
      const Rgb c = p.At(x, y);
      if (c.r < 24 && c.g < 24 && c.b < 24) return true;
    }
  return false;
}

}  // namespace

// The views with values: a prepared store (day-first dates), the deep-water
// alarm set in the Alarms tab, a gateway on loopback sending pressure, date, engine
// hours, a fuel tank, two engines, the check-engine state and a depth of
// 35 m. The store's pressure unit and readout slots are also written, but
// the unit's start puts their defaults back; the texts of each kind are
// compared exactly by the unit tests. Screens are kept for the eye.
TEST(GaugeViewsApp, ValuesLampsAndTheDeepWaterAlarmThroughTheWholeProgram) {
  const std::string base = pelvar_test_base();
  AppWriteNvram({{FCID("SUPN"), U_PSI}, {FCID("SIDF"), 1}, {FCID("SR92"), DI_ENGINE_HOURS}});
  AppGateway gw;
  DepthAndEngines(gw, 35.0f);
  gw.Add(DI_BAROMETRIC_PRESSURE, PelvarN2kDatagram::Float(1013.0f), "GW\nBRW,PRS2000,Instance 0\n7");
  gw.Add(DI_CURRENT_LOCAL_DATE, 1457179200u, "GW\nBRW,GPS2000,Instance 0\n8");  // 5 March 2016, noon
  gw.Add(DI_ENGINE_HOURS, 3725, "GW\nBRW,ENG2000,Instance 0\n5");
  gw.Add(DI_TANK_FUEL0_LEVEL, PelvarN2kDatagram::Float(60.0f), "GW\nBRW,TNK2000,Instance 0\n9");
  gw.Add(DI_CHECK_ENGINE, 1, "GW\nBRW,ENG2000,Instance 0\n5");
  setenv("PELVAR_WATCH", "SNID,IVNE", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started", 30000)) << app.Output();
  ASSERT_TRUE(Logged(app, "NMEA 2000: receiving gateway broadcasts", 30000)) << app.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
  gw.Start();
  ASSERT_TRUE(Logged(app, "watch SNID = 1", 40000)) << app.Output();
  ASSERT_TRUE(Logged(app, "watch IVNE = 1", 40000)) << app.Output();
  // The deep-water alarm set in the Alarms tab: its slider held to the
  // right (its end is 30 m) until the alarm for the 35 m shows.
  // The Alarms tab gains its NMEA 2000 rows when the alarm menus hear of
  // the data, which may come after the views: the menu is opened again
  // until the row is there.
  bool bRow = false;
  for (int attempt = 0; attempt < 5 && !bRow; ++attempt) {
    ASSERT_TRUE(AppOpenMainMenuAfterFirstStart(app)) << app.Output();
    bRow = AppSelectMenuRow(app, "NMEA2K Depth", 40);
    if (!bRow)
      for (int i = 0; i < 3; i++) {
        app.Tap(APP_KEY_EXIT);
        AppSleep(300);
      }
  }
  ASSERT_TRUE(bRow) << app.Output();
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(AppSelectMenuRow(app, "NMEA2K Deep Water Alarm", 10)) << app.Output();
  ASSERT_TRUE(app.Key(APP_KEY_RIGHT, 1));
  EXPECT_TRUE(WaitFor(
      [&] {
        Picture p;
        unsigned x = 0, row = 0;
        return ShownPicture(app, &p) &&
               (FindText(p, "30.0m", &x, &row) || FindText(p, "30.0m", &x, &row, std_11x14_font_def_ptr));
      },
      40000))
      << app.Output();
  ASSERT_TRUE(app.Key(APP_KEY_RIGHT, 0));
  KeepPng(app, "gauge_deep_water_30m.png");
  // The alarm's box, below the sub-menu that has a row of the same title
  // (its rows are left out of the search).
  EXPECT_TRUE(WaitFor(
      [&] {
        Picture p;
        unsigned x = 0, row = 0;
        if (!ShownPicture(app, &p)) return false;
        std::fill(p.pixels.begin(), p.pixels.begin() + static_cast<size_t>(160) * p.width * 3, 255);
        return FindText(p, "NMEA2K Deep Water Alarm", &x, &row) ||
               FindText(p, "NMEA2K Deep Water Alarm", &x, &row, std_11x14_font_def_ptr);
      },
      30000))
      << app.Output();
  KeepPng(app, "gauge_deep_water_alarm.png");
  for (int i = 0; i < 3; i++) {
    app.Tap(APP_KEY_EXIT);
    AppSleep(300);
  }
  // The data view: the large boxes' sixth holds the barometer, the small
  // boxes' last row the date; the others "---".
  ASSERT_TRUE(AppViewTo(app, 67, 24)) << app.Output();
  EXPECT_TRUE(WaitFor(
      [&] {
        Picture p;
        return ShownPicture(app, &p) && AppGaugeBackground(p) && Ink(p, 540, 300, 798, 396) && Ink(p, 645, 525, 798, 600) &&
               Ink(p, 485, 525, 638, 600);
      },
      20000))
      << app.Output();
  KeepPng(app, "gauge_data_view_values.png");
  ASSERT_TRUE(AppViewTo(app, 68, 24)) << app.Output();
  EXPECT_TRUE(ShowsBackground(app)) << app.Output();
  KeepPng(app, "gauge_dial_view_values.png");
  ASSERT_TRUE(AppViewTo(app, 69, 24)) << app.Output();
  EXPECT_TRUE(WaitFor(
      [&] {
        Picture p;
        return ShownPicture(app, &p) && NearAmber(p.At(353 + 17, 600 - 394 + 6));
      },
      20000))
      << app.Output();
  KeepPng(app, "gauge_two_engine_view.png");
  gw.Stop();
  EXPECT_EQ(app.Stop(), 2);
}
