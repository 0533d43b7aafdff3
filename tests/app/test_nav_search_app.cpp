// Searching by name through the whole program: over a store of four
// waypoints (DOCK 1, Old Dock, Docking, Reef) the manager opens from the Nav
// tab; "Search By" -> "Name" opens "Search By Name", the keys spell DOCK
// into its name field and "Enter" runs the search: the list shows the three
// whose names hold "dock" in any case, and not Reef, under "Search Results"
// with the low bar "Done"; EXIT from the bar leaves the search for the root,
// which lists all four again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app_support.h"
#include "navdata/t_nav_data.h"
#include "pelvar_test.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSearchNames[] = {"DOCK 1", "Old Dock", "Docking", "Reef"};

// The waypoint records in slots 10.. of an old store with no group tree:
// the start links them all into the root it builds.
void WriteSearchWaypoints(const std::string& base) {
  fs::create_directories(base + "/wpts");
  int n = 0;
  for (const char* name : kSearchNames) {
    const int i = 10 + n++;
    WAYPOINT w{};
    w.u8Status = WPT_STATUS_SAVED;
    w.u32DateTime = 1000 + (U32)i;
    w.pt = POINT{i * 37 - 50000, 6800000 + i * 11};
    std::snprintf(w.sName, sizeof w.sName, "%s", name);
    U8 image[WAYPOINT_RECORD_SIZE];
    T_NAV_DATA_vEncodeWaypoint(&w, image);
    const std::string head = {'\x10', '\x42', '\x02', '\x00', '\x02', '\x03', (char)(i & 0xFF), (char)(i >> 8)};
    std::ofstream(base + "/wpts/" + std::to_string(i), std::ios::binary)
        << head << std::string((char*)image, sizeof image);
  }
}

// The list's column alone (the info panel on the right names the
// highlighted item too).
bool SearchListShows(AppProcess& app, const char* text) {
  Picture p;
  if (!ShownPicture(app, &p)) return false;
  for (unsigned row = 0; row < p.height; row++)
    for (unsigned x = 399; x < p.width; x++) std::memset(&p.pixels[((size_t)row * p.width + x) * 3], 0, 3);
  unsigned x = 0, row = 0;
  return FindText(p, text, &x, &row, std_11x14_font_def_ptr);
}

// bInk: only the rows the glyphs reach (a title whose frame crosses the
// font's cell).
bool SearchShows(AppProcess& app, const char* text, const FONT_DEF* font, bool bInk = false) {
  Picture p;
  unsigned x = 0, row = 0;
  return ShownPicture(app, &p) && FindText(p, text, &x, &row, font, bInk);
}

// Taps the key n times at a person's pace.
bool Taps(AppProcess& app, int key, int n) {
  for (int i = 0; i < n; i++) {
    if (!app.Tap(key)) return false;
    AppSleep(250);
  }
  return true;
}

}  // namespace

TEST(NavSearchApp, NameSearchListsTheThreeDocks) {
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  AppInstallSimulationFile(base);
  WriteSearchWaypoints(base);
  AppProcess app(base, "fake_transducer nodisclaimer");
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "NAVSTORE: 4 waypoints", 60000)) << app.Output();
  ASSERT_TRUE(Logged(app, "sonar menus: 2D views and menus of transducer 10", 60000)) << app.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
  ASSERT_TRUE(AppNavTabs(app)) << app.Output();
  ASSERT_TRUE(WaitFor(
      [&] {
        return app.Tap(APP_KEY_MENU) &&
               WaitFor([&] { return SearchShows(app, "Arrival Alarm", std_16x17_font_def_ptr); }, 4000);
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
  ASSERT_TRUE(WaitFor([&] { return SearchListShows(app, "Reef"); }, 15000)) << app.Output();

  // EXIT: the low bar; right: the options menu; down twice to "Search By",
  // right into it ("Name" first), right opens the dialog.
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  AppSleep(500);
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(WaitFor([&] { return SearchShows(app, "Set As Default", std_11x14_font_def_ptr); }, 15000))
      << app.Output();
  ASSERT_TRUE(Taps(app, APP_KEY_DOWN, 2));
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(WaitFor([&] { return SearchShows(app, "Icon Category", std_11x14_font_def_ptr); }, 15000))
      << app.Output();
  AppSleep(400);
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  const bool bDialog = WaitFor([&] { return SearchShows(app, "Search By Name", std_16x17_font_def_ptr, true); }, 15000);
  KeepPng(app, "nav_search_dialog.png");
  ASSERT_TRUE(bDialog) << app.Output();

  // Into the name field, then each letter stepped up from the blank
  // (blank, -, /, + come before A): D, O, C, K.
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  AppSleep(300);
  const char* const word = "DOCK";
  for (size_t i = 0; word[i] != '\0'; i++) {
    if (i > 0) {
      ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
      AppSleep(300);
    }
    ASSERT_TRUE(Taps(app, APP_KEY_UP, 3 + (word[i] - 'A' + 1)));
  }
  ASSERT_TRUE(WaitFor([&] { return SearchShows(app, "DOCK", std_11x14_font_def_ptr); }, 15000)) << app.Output();
  KeepPng(app, "nav_search_typed.png");
  // Back to the whole field, down to "Enter", right: the search.
  ASSERT_TRUE(Taps(app, APP_KEY_LEFT, 4));
  ASSERT_TRUE(app.Tap(APP_KEY_DOWN));
  AppSleep(300);
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(Logged(app, "navigation data manager: search 0 found 3", 20000)) << app.Output();
  ASSERT_TRUE(WaitFor(
      [&] {
        return SearchListShows(app, "DOCK 1") && SearchListShows(app, "Old Dock") &&
               SearchListShows(app, "Docking");
      },
      15000))
      << app.Output();
  EXPECT_FALSE(SearchListShows(app, "Reef"));
  EXPECT_TRUE(SearchShows(app, "Search Results", std_11x14_font_def_ptr));
  EXPECT_TRUE(SearchShows(app, "Done", std_11x14_font_def_ptr));
  KeepPng(app, "nav_search_results.png");

  // EXIT to the low bar, EXIT again: the root with all four.
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  AppSleep(500);
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  ASSERT_TRUE(WaitFor([&] { return SearchListShows(app, "Reef") && SearchListShows(app, "DOCK 1"); }, 15000))
      << app.Output();
  EXPECT_TRUE(SearchShows(app, "Options", std_11x14_font_def_ptr)) << "browsing again";
  app.Stop();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  fs::remove_all(base, ec);
}
