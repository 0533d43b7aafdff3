// The cursor information window through the whole program, in the
// simulator with the generated chart card.
// - "Chart Info", "Nearest Port" puts the cursor on the card's port and
//   opens the window, which lists the cursor's latitude and longitude and
//   the land there; the cursor pad's refused scroll sounds its tone, EXIT
//   closes the window; the pad takes the cursor onto the card's lateral
//   buoy, where INFO lists the buoy; MARK and GOTO work on the cursor
//   afterwards.
// - An AIS receiver on UART 2 (a socat pty pair) while the simulator plays
//   the GPS: its vessel is taken in, "Nearest Target Vessel" puts the cursor
//   on it and INFO opens "Target Information" with the name, ship type,
//   dimensions, MMSI, IMO, call sign, destination and draught that
//   gpsdecode reads from the same sentences.
// - A vessel lying 300 m off the card's red can buoy, the chart at 1 km:
//   INFO with the cursor on the vessel describes it ("Target Information"),
//   with the cursor on the buoy the buoy (a vessel within 10 nautical miles
//   took the window over).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../ais/ais_encode.h"
#include "app_cursor.h"
#include "app_support.h"
#include "chartgen/chartgen_card.h"
#include "graphics/g_fonts.h"
#include "graphics/nv_mercator.h"
#include "pelvar_test.h"

namespace {

constexpr int kCursorInfoGotoKey = 18;

constexpr unsigned kVesselMmsi = 366123456;

// A fishing vessel's position report and static report, as the receiver
// sends them.
std::vector<std::string> CursorInfoVessel(POINT mm) {
  POSITION pos{};
  nv_MeterToDegr(&mm, &pos);
  ais_test::PositionA a;
  a.mmsi = kVesselMmsi, a.status = 7, a.speed = 35, a.accuracy = 1, a.course = 1800, a.heading = 180, a.second = 21;
  a.lat = (int)std::lround(pos.lat * 600000), a.lon = (int)std::lround(pos.lon * 600000);
  ais_test::StaticA s;
  s.mmsi = kVesselMmsi, s.imo = 9134270, s.callsign = "WDB1234", s.name = "LAKE RUNNER", s.shiptype = 30;
  s.bow = 14, s.stern = 6, s.port = 3, s.starboard = 4, s.draught = 23, s.destination = "MARINA";
  std::vector<std::string> out = ais_test::Sentences(a.Encode());
  for (const auto& x : ais_test::Sentences(s.Encode(), 2)) out.push_back(x);
  return out;
}

// "Tracking Target" on, in the "AIS" menu of the Accessories tab (the unit
// run with PELVAR_WATCH=SAIS), and the menus closed again.
bool TrackingTargetOn(AppProcess& app) {
  for (int i = 0; i < 2; i++) {
    if (!app.Tap(APP_KEY_MENU)) return false;
    AppSleep(500);
  }
  if (!AppLeftToTabWithRow(app, "AIS") || !app.Tap(APP_KEY_RIGHT)) return false;
  AppSleep(450);
  if (!AppSelectMenuRow(app, "Tracking Target", 6) || !app.Tap(APP_KEY_RIGHT) ||
      !Logged(app, "watch SAIS = 1", 10000))
    return false;
  for (int i = 0; i < 3; i++) {
    if (!app.Tap(APP_KEY_EXIT)) return false;
    AppSleep(450);
  }
  return true;
}

}  // namespace

TEST(CursorInfoApp, ChartInfoListsThePlaceScrollsClosesListsTheBuoyAndTheKeysGoOn) {
  const std::string base = pelvar_test_base();
  std::string error;
  ASSERT_TRUE(chartgen::WriteCard(base + "/board/mnt/mmc0", &error)) << error;
  NoTemperatureSensors(base);
  setenv("PELVAR_WATCH", "ICLN,ICLT", 1);
  AppProcess app(base, "fake_transducer nodisclaimer");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(AppCursorInfoSimulatorStarted(app)) << app.Output();

  // INFO without a cursor: the "Chart Info" menu; its first row.
  ASSERT_TRUE(AppChartInfoMenuOpen(app)) << app.Output();
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(Logged(app, "chart info: nearest site", 60000)) << app.Output();
  ASSERT_TRUE(WaitFor(
      [&] { return AppCursorInfoShown(app, {"Chart Info", "Latitude: N", "Longitude: E", "Land area"}); }, 60000))
      << app.Output();
  KeepPng(app, "cursor_info_open.png");

  // Three lines: nothing to scroll; the refusal tone.
  const int tones = Tones(app);
  ASSERT_TRUE(app.Tap(APP_KEY_DOWN));
  EXPECT_TRUE(WaitFor([&] { return Tones(app) > tones; }, 20000)) << "no tone for the refused scroll";
  EXPECT_TRUE(AppCursorInfoShown(app, {"Latitude: N"}));

  // EXIT closes it.
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  EXPECT_TRUE(WaitFor([&] { return !AppCursorInfoShown(app, {"Latitude: N"}); }, 30000)) << "the window stays";
  KeepPng(app, "cursor_info_closed.png");

  // The pad takes the cursor from the port onto the lateral buoy north-east
  // of the island; INFO there lists the buoy.
  using namespace chartgen;
  const Navaid& buoy = Navaids()[1];
  ASSERT_EQ(buoy.s57Type, 14);
  ASSERT_TRUE(AppCursorTo(app, POINT{LEFT + buoy.x, BOTTOM + buoy.y}, 180000)) << app.Output();
  ASSERT_TRUE(app.Tap(APP_KEY_INFO));
  // The buoy's line: its class acronym, or its description in words.
  EXPECT_TRUE(WaitFor(
      [&] {
        return AppCursorInfoShown(app, {"Chart Info", "Latitude: N", "BOYLAT"}) ||
               AppCursorInfoShown(app, {"Chart Info", "Latitude: N", "buoy"});
      },
      60000))
      << app.Output();
  KeepPng(app, "cursor_info_buoy.png");
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  EXPECT_TRUE(WaitFor([&] { return !AppCursorInfoShown(app, {"Latitude: N"}); }, 30000)) << "the window stays";

  // MARK and GOTO then act on the cursor.
  ASSERT_TRUE(app.Tap(APP_KEY_MARK));
  EXPECT_TRUE(Logged(app, "mark: waypoint", 30000)) << app.Output();
  AppSleep(6000);
  ASSERT_TRUE(app.Tap(kCursorInfoGotoKey));
  EXPECT_TRUE(WaitFor([&] { return AppCursorInfoShown(app, {"Navigation started toward waypoint"}); }, 30000))
      << app.Output();
}

TEST(CursorInfoApp, AnAisVesselInTheSimulatorIsDescribedAsGpsdecodeReadsIt) {
  if (std::system("command -v gpsdecode >/dev/null 2>&1") != 0)
    FAIL() << "gpsdecode (Debian package gpsd-clients) is needed";
  const std::string base = pelvar_test_base();
  using namespace chartgen;
  std::string error;
  ASSERT_TRUE(WriteCard(base + "/board/mnt/mmc0", &error)) << error;
  NoTemperatureSensors(base);
  // The simulated boat west of the island; the vessel a nautical mile north
  // of it.
  const POINT boat{LEFT + ISLE_X - 2600, BOTTOM + ISLE_Y};
  AppWriteNvram({{FCID("SNLT"), (U32)boat.y}, {FCID("SNLN"), (U32)boat.x}});
  const std::vector<std::string> vessel = CursorInfoVessel(POINT{boat.x, boat.y + 2600});
  const std::string json = ais_test::GpsdecodeJson(vessel, base);
  ASSERT_NE(json.find("\"type\":5"), std::string::npos) << json;
  std::string reports;
  for (const auto& s : vessel) reports += s + "\r\n";

  AppSerialLine ais(base + "/board/dev/ttyO2", base + "/peer2");
  ASSERT_TRUE(ais.Open(10000));
  setenv("PELVAR_WATCH", "SAIS", 1);
  AppProcess app(base, "fake_transducer nodisclaimer");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(AppCursorInfoSimulatorStarted(app)) << app.Output();
  // Once the simulator runs, the receiver reports the vessel every second
  // for as long as the test runs.
  std::atomic<bool> stop{false};
  std::thread receiver([&] {
    while (!stop) {
      ais.Write(reports);
      AppSleep(1000);
    }
  });
  struct Join {
    std::atomic<bool>& stop;
    std::thread& t;
    ~Join() {
      stop = true;
      t.join();
    }
  } join{stop, receiver};
  // The receiver is known in the simulator too (its menus and the "Nearest
  // Target Vessel" row come with it).
  ASSERT_TRUE(Logged(app, "NMEA: AIS receiver", 60000)) << app.Output();
  ASSERT_TRUE(TrackingTargetOn(app)) << app.Output();
  ASSERT_TRUE(AppChartInfoMenuOpen(app)) << app.Output();
  const bool bRow = AppSelectMenuRow(app, "Nearest Target Vessel", 6);
  KeepPng(app, "cursor_info_vessel_menu.png");
  ASSERT_TRUE(bRow) << app.Output();
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(Logged(app, "chart info: nearest target vessel " + std::to_string(kVesselMmsi), 60000))
      << app.Output();
  AppSleep(1000);

  // INFO with the cursor on the vessel: its description.
  ASSERT_TRUE(app.Tap(APP_KEY_INFO));
  ASSERT_TRUE(WaitFor([&] { return AppCursorInfoShown(app, {"Target Information", "Latitude: N"}); }, 60000))
      << app.Output();
  KeepPng(app, "cursor_info_vessel.png");

  char draught[32];
  snprintf(draught, sizeof draught, "%f", std::stod(ais_test::JsonField(json, "draught")));
  std::set<std::string> missing = {
      "Name: " + ais_test::JsonField(json, "shipname"),
      "Ship Type: " + ais_test::JsonField(json, "shiptype_text"),
      "Bow " + ais_test::JsonField(json, "to_bow"),
      "Stern " + ais_test::JsonField(json, "to_stern"),
      "Port " + ais_test::JsonField(json, "to_port"),
      "Starboard " + ais_test::JsonField(json, "to_starboard"),
      "MMSI: " + ais_test::JsonField(json, "mmsi"),
      "IMO: " + ais_test::JsonField(json, "imo"),
      "Call Sign: " + ais_test::JsonField(json, "callsign"),
      "Destination: " + ais_test::JsonField(json, "destination"),
      std::string("Draught: ") + draught,
  };
  // More lines than the nine shown: DOWN scrolls, with the acceptance tone.
  const int tones = Tones(app);
  ASSERT_TRUE(app.Tap(APP_KEY_DOWN));
  EXPECT_TRUE(WaitFor([&] { return Tones(app) > tones; }, 20000)) << "no tone for the scroll";
  EXPECT_TRUE(WaitFor(
      [&] { return !AppCursorInfoShown(app, {"Latitude: N"}) && AppCursorInfoShown(app, {"Longitude: E"}); }, 20000))
      << "the window did not scroll";
  // Nine lines at a time: scrolled down, each line looked for while shown.
  for (int i = 0; i < 40 && !missing.empty(); i++) {
    Picture p;
    if (ShownPicture(app, &p))
      for (auto it = missing.begin(); it != missing.end();) it = AppShowsText(p, it->c_str()) ? missing.erase(it) : ++it;
    if (i == 12) KeepPng(app, "cursor_info_vessel_scrolled.png");
    ASSERT_TRUE(app.Tap(APP_KEY_DOWN));
    AppSleep(700);
  }
  std::string left;
  for (const auto& t : missing) left += "\"" + t + "\" ";
  EXPECT_TRUE(missing.empty()) << "never shown: " << left << "\n" << json;
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  EXPECT_TRUE(WaitFor([&] { return !AppCursorInfoShown(app, {"Target Information"}); }, 30000)) << "the window stays";
}

TEST(CursorInfoApp, OnABuoyBesideAVesselInfoDescribesTheBuoy) {
  const std::string base = pelvar_test_base();
  using namespace chartgen;
  std::string error;
  ASSERT_TRUE(WriteCard(base + "/board/mnt/mmc0", &error)) << error;
  NoTemperatureSensors(base);
  // The red can buoy south-east of the island, the simulated boat 600 m
  // west of it, the vessel 300 m south of it.
  const Navaid& buoy = Navaids()[5];
  ASSERT_EQ(buoy.s57Type, 14);
  const POINT atBuoy{LEFT + buoy.x, BOTTOM + buoy.y};
  AppWriteNvram({{FCID("SNLT"), (U32)atBuoy.y}, {FCID("SNLN"), (U32)(atBuoy.x - 600)}});
  std::string reports;
  for (const auto& x : CursorInfoVessel(POINT{atBuoy.x, atBuoy.y - 300})) reports += x + "\r\n";

  AppSerialLine ais(base + "/board/dev/ttyO2", base + "/peer2");
  ASSERT_TRUE(ais.Open(10000));
  setenv("PELVAR_WATCH", "ICLN,ICLT,SAIS", 1);
  AppProcess app(base, "fake_transducer nodisclaimer");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(AppCursorInfoSimulatorStarted(app)) << app.Output();
  std::atomic<bool> stop{false};
  std::thread receiver([&] {
    while (!stop) {
      ais.Write(reports);
      AppSleep(1000);
    }
  });
  struct Join {
    std::atomic<bool>& stop;
    std::thread& t;
    ~Join() {
      stop = true;
      t.join();
    }
  } join{stop, receiver};
  ASSERT_TRUE(Logged(app, "NMEA: AIS receiver", 60000)) << app.Output();
  ASSERT_TRUE(TrackingTargetOn(app)) << app.Output();
  // The chart view at 1 km (16 m a pixel: the vessel some 19 pixels off
  // the buoy).
  ASSERT_TRUE(AppViewTo(app, 28, 24)) << app.Output();
  AppSleep(1500);
  ASSERT_TRUE(WaitFor(
      [&] {
        if (app.Output().find("chart view: scale 16 ") != std::string::npos) return true;
        app.Tap(APP_KEY_ZOOM_IN);
        return Logged(app, "chart view: scale 16 ", 3000);
      },
      30000))
      << app.Output();

  // The cursor on the vessel: its description.
  ASSERT_TRUE(AppChartInfoMenuOpen(app)) << app.Output();
  ASSERT_TRUE(AppSelectMenuRow(app, "Nearest Target Vessel", 6)) << app.Output();
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(Logged(app, "chart info: nearest target vessel " + std::to_string(kVesselMmsi), 60000))
      << app.Output();
  AppSleep(1000);
  ASSERT_TRUE(app.Tap(APP_KEY_INFO));
  EXPECT_TRUE(WaitFor([&] { return AppCursorInfoShown(app, {"Target Information", "Name: LAKE RUNNER"}); }, 60000))
      << app.Output();
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  ASSERT_TRUE(WaitFor([&] { return !AppCursorInfoShown(app, {"Latitude: N"}); }, 30000)) << "the window stays";

  // The cursor on the buoy: the buoy's description, no vessel.
  ASSERT_TRUE(AppCursorTo(app, atBuoy, 180000)) << app.Output();
  ASSERT_TRUE(app.Tap(APP_KEY_INFO));
  const bool bBuoy = WaitFor(
      [&] {
        return AppCursorInfoShown(app, {"Chart Info", "Latitude: N", "buoy"}) ||
               AppCursorInfoShown(app, {"Chart Info", "Latitude: N", "BOYLAT"});
      },
      60000);
  KeepPng(app, "cursor_info_buoy_beside_vessel.png");
  EXPECT_TRUE(bBuoy) << "the buoy is not described";
  EXPECT_FALSE(AppCursorInfoShown(app, {"LAKE RUNNER"})) << "the vessel 300 m off took the window";
  app.Stop();
}
