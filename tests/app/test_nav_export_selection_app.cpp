// Exporting a multi-selection to the card through the whole program: over a
// store of two waypoints and a route over them, the manager opens from the
// Nav tab; "Select Multiple and . . ." -> "Export" starts a selection
// ("Export Selected"); the three items are marked with the keys (the route
// through its "Select" entry), "Export Selected" asks the card question and
// Yes writes them to the card. A second unit with an empty store is given
// that card and loads exactly them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app_support.h"
#include "cardslot/cardslot_lib.h"
#include "navdata/t_nav_data.h"
#include "pelvar_test.h"

namespace {

namespace fs = std::filesystem;

// A record file of the internal store: the version word, type, record
// version and slot, then the record.
void WriteRecord(const std::string& folder, char type, int slot, const U8* image, size_t n) {
  fs::create_directories(folder);
  const std::string head = {'\x10', '\x42', '\x02', '\x00', type, '\x03', (char)(slot & 0xFF), (char)(slot >> 8)};
  std::ofstream(folder + "/" + std::to_string(slot), std::ios::binary) << head << std::string((const char*)image, n);
}

// "WP001" and "WP002" in slots 10 and 11 and route "RT001" over them, in an
// old store without a group tree: the start links them into the root.
void WriteStore(const std::string& base) {
  for (int n = 0; n < 2; n++) {
    WAYPOINT w{};
    w.u8Status = WPT_STATUS_SAVED;
    w.u32DateTime = 1000 + (U32)n;
    w.pt = POINT{n * 370 - 50000, 6800000 + n * 110};
    std::snprintf(w.sName, sizeof w.sName, "WP%03d", n + 1);
    U8 image[WAYPOINT_RECORD_SIZE];
    T_NAV_DATA_vEncodeWaypoint(&w, image);
    WriteRecord(base + "/wpts", '\x02', 10 + n, image, sizeof image);
  }
  ROUTE r{};
  r.nCount = 2;
  r.u32DateTime = 2000;
  std::strcpy(r.sName, "RT001");
  r.anWaypoint[0] = 10;
  r.anWaypoint[1] = 11;
  U8 image[ROUTE_RECORD_SIZE];
  T_NAV_DATA_vEncodeRoute(&r, image);
  WriteRecord(base + "/routes", '\x03', 0, image, sizeof image);
}

bool ExportShows(AppProcess& app, const char* text, const FONT_DEF* font) {
  Picture p;
  unsigned x = 0, row = 0;
  return ShownPicture(app, &p) && FindText(p, text, &x, &row, font);
}

// Puts the card of that folder into slot 0 in place of the empty one the
// start put there.
void PutCardIn(AppProcess& app, const std::string& folder) {
  cardslot::Card card;
  card.folder = folder;
  ASSERT_TRUE(cardslot::Remove(app.board, 0, nullptr));
  ASSERT_TRUE(Logged(app, "card 0: removed", 30000)) << app.Output();
  ASSERT_TRUE(cardslot::Insert(app.board, 0, card, nullptr));
}

// From the chart's Nav tabs into the manager window.
void OpenManager(AppProcess& app) {
  ASSERT_TRUE(WaitFor(
      [&] {
        return app.Tap(APP_KEY_MENU) &&
               WaitFor([&] { return ExportShows(app, "Arrival Alarm", std_16x17_font_def_ptr); }, 4000);
      },
      40000))
      << app.Output();
  bool bFound = false;
  for (int tab = 0; tab < 10 && !bFound; tab++) {
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    AppSleep(400);
    bFound = AppSelectMenuRow(app, "Waypoints, Routes, Tracks", 16);
    if (!bFound) {
      ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
      AppSleep(400);
    }
  }
  ASSERT_TRUE(bFound) << app.Output();
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(Logged(app, "navigation data manager: window open", 20000)) << app.Output();
}

}  // namespace

TEST(NavExportSelectionApp, TwoWaypointsAndARouteGoToTheCardAndAnotherUnitLoadsThem) {
  const std::string base = pelvar_test_base();
  const std::string navCard = base + "/navcard";
  fs::create_directories(navCard);
  const std::string unitA = base + "/a", unitB = base + "/b";
  fs::create_directories(unitA);
  fs::create_directories(unitB);
  NoTemperatureSensors(unitA);
  AppInstallSimulationFile(unitA);
  WriteStore(unitA);
  {
    AppProcess app(unitA, "fake_transducer nodisclaimer");
    ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
    ASSERT_TRUE(Logged(app, "NAVSTORE: 2 waypoints, 1 routes", 60000)) << app.Output();
    ASSERT_TRUE(Logged(app, "sonar menus: 2D views and menus of transducer 10", 60000)) << app.Output();
    ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
    PutCardIn(app, navCard);
    ASSERT_TRUE(Logged(app, "card 0: writable", 60000)) << app.Output();
    ASSERT_TRUE(AppNavTabs(app)) << app.Output();
    OpenManager(app);
    ASSERT_TRUE(WaitFor([&] { return ExportShows(app, "RT001", std_11x14_font_def_ptr); }, 15000)) << app.Output();

    // The low bar, the options menu, "Select Multiple and . . .", "Export"
    // (the second entry).
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
    AppSleep(500);
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    ASSERT_TRUE(WaitFor([&] { return ExportShows(app, "Set As Default", std_11x14_font_def_ptr); }, 15000))
        << app.Output();
    ASSERT_TRUE(app.Tap(APP_KEY_DOWN));
    AppSleep(400);
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    ASSERT_TRUE(WaitFor([&] { return ExportShows(app, "Set Waypoint Icon", std_11x14_font_def_ptr); }, 15000))
        << app.Output();
    ASSERT_TRUE(app.Tap(APP_KEY_DOWN));
    AppSleep(400);
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    ASSERT_TRUE(WaitFor([&] { return ExportShows(app, "Select items to Export", std_11x14_font_def_ptr); }, 15000))
        << app.Output();

    // The three rows marked; the route's right opens "Open" / "Select".
    for (int i = 0; i < 3; i++) {
      ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
      AppSleep(700);
      if (ExportShows(app, "Open", std_11x14_font_def_ptr)) {
        ASSERT_TRUE(app.Tap(APP_KEY_DOWN));
        AppSleep(400);
        ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
        AppSleep(500);
      }
      ASSERT_TRUE(app.Tap(APP_KEY_DOWN));
      AppSleep(500);
    }
    KeepPng(app, "nav_export_selection_marked.png");
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
    AppSleep(500);
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    AppSleep(1500);
    KeepPng(app, "nav_export_selection_question.png");
    // Yes (right), again while a loaded unit has not taken it.
    const bool bExported = WaitFor(
        [&] {
          if (!app.Tap(APP_KEY_RIGHT)) return false;
          return Logged(app, "NAVCARD: export to", 5000);
        },
        60000);
    ASSERT_TRUE(bExported) << app.Output();
    const std::string out = app.Output();
    const size_t at = out.find("NAVCARD: export to");
    ASSERT_NE(at, std::string::npos);
    const std::string line = out.substr(at, out.find('\n', at) - at);
    EXPECT_NE(line.find("PELVAR done"), std::string::npos) << line;
    app.Stop();
    EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  }
  ASSERT_TRUE(fs::exists(navCard + "/PELVAR")) << "the card's navigation folder";
  {
    AppProcess app(unitB, "fake_transducer nodisclaimer");
    ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
    ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
    PutCardIn(app, navCard);
    ASSERT_TRUE(WaitFor([&] { return ExportShows(app, "Upload Nav Data from SD card?", std_16x17_font_def_ptr); },
                        60000))
        << app.Output();
    const bool bTaken = WaitFor(
        [&] {
          if (!app.Tap(APP_KEY_RIGHT)) return false;
          return Logged(app, "NAVCARD: importing", 3000);
        },
        30000);
    ASSERT_TRUE(bTaken) << app.Output();
    ASSERT_TRUE(Logged(app, "NAVCARD: Loaded 0 tracks, 2 waypoints and 1 routes.", 60000)) << app.Output();
    ASSERT_TRUE(WaitFor([&] { return ExportShows(app, "Loaded 0 tracks, 2 waypoints and 1 routes.",
                                                 std_11x14_font_def_ptr); },
                        20000))
        << app.Output();
    KeepPng(app, "nav_export_selection_loaded.png");
    app.Stop();
  }
  std::error_code ec;
  fs::remove_all(base, ec);
}
