// Deleting a multi-selection through the whole program: over a store of six
// waypoints the manager opens from the Nav tab; "Select Multiple and . . ."
// -> "Delete" starts a selection ("Select items to Delete", the low bar
// "Done"); three waypoints are marked with the keys, "Done" asks "Confirm
// deletion", Yes deletes them: they leave the list, and after a restart the
// store holds the other three only.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app_support.h"
#include "navdata/t_nav_data.h"
#include "pelvar_test.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBulkWaypoints = 6;

// Waypoint records "WP001".."WP006" in slots 10 to 15 of an old store with
// no group tree: the start links them all into the root it builds.
void WriteBulkWaypoints(const std::string& base) {
  fs::create_directories(base + "/wpts");
  for (int n = 0; n < kBulkWaypoints; n++) {
    const int i = 10 + n;
    WAYPOINT w{};
    w.u8Status = WPT_STATUS_SAVED;
    w.u32DateTime = 1000 + (U32)i;
    w.pt = POINT{i * 37 - 50000, 6800000 + i * 11};
    std::snprintf(w.sName, sizeof w.sName, "WP%03d", n + 1);
    U8 image[WAYPOINT_RECORD_SIZE];
    T_NAV_DATA_vEncodeWaypoint(&w, image);
    const std::string head = {'\x10', '\x42', '\x02', '\x00', '\x02', '\x03', (char)(i & 0xFF), (char)(i >> 8)};
    std::ofstream(base + "/wpts/" + std::to_string(i), std::ios::binary)
        << head << std::string((char*)image, sizeof image);
  }
}

// The list's column alone (the info panel on the right names the
// highlighted item too).
bool BulkListShows(AppProcess& app, const char* text) {
  Picture p;
  if (!ShownPicture(app, &p)) return false;
  for (unsigned row = 0; row < p.height; row++)
    for (unsigned x = 399; x < p.width; x++) std::memset(&p.pixels[((size_t)row * p.width + x) * 3], 0, 3);
  unsigned x = 0, row = 0;
  return FindText(p, text, &x, &row, std_11x14_font_def_ptr);
}

bool BulkShows(AppProcess& app, const char* text, const FONT_DEF* font) {
  Picture p;
  unsigned x = 0, row = 0;
  return ShownPicture(app, &p) && FindText(p, text, &x, &row, font);
}

// The names of the waypoint records on flash.
std::string BulkStoredNames(const std::string& base) {
  std::string all;
  for (const std::string& f : AppWaypointFiles(base)) {
    std::ifstream in(f, std::ios::binary);
    all += std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return all;
}

}  // namespace

TEST(NavBulkDeleteApp, ThreeMarkedWaypointsAreDeletedAndStayDeleted) {
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  AppInstallSimulationFile(base);
  WriteBulkWaypoints(base);
  {
    AppProcess app(base, "fake_transducer nodisclaimer");
    ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
    ASSERT_TRUE(Logged(app, "NAVSTORE: 6 waypoints", 60000)) << app.Output();
    ASSERT_TRUE(Logged(app, "sonar menus: 2D views and menus of transducer 10", 60000)) << app.Output();
    ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
    ASSERT_TRUE(AppNavTabs(app)) << app.Output();
    ASSERT_TRUE(WaitFor(
        [&] {
          return app.Tap(APP_KEY_MENU) &&
                 WaitFor([&] { return BulkShows(app, "Arrival Alarm", std_16x17_font_def_ptr); }, 4000);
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
    ASSERT_TRUE(WaitFor([&] { return BulkListShows(app, "WP006"); }, 15000)) << app.Output();

    // EXIT: the low bar; right: the options menu; down to "Select Multiple
    // and . . .", right into it ("Delete" first), right starts it.
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
    AppSleep(500);
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    ASSERT_TRUE(WaitFor([&] { return BulkShows(app, "Set As Default", std_11x14_font_def_ptr); }, 15000))
        << app.Output();
    ASSERT_TRUE(app.Tap(APP_KEY_DOWN));
    AppSleep(400);
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    ASSERT_TRUE(WaitFor([&] { return BulkShows(app, "Set Waypoint Icon", std_11x14_font_def_ptr); }, 15000))
        << app.Output();
    KeepPng(app, "nav_bulk_delete_menu.png");
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    ASSERT_TRUE(WaitFor([&] { return BulkShows(app, "Select items to Delete", std_11x14_font_def_ptr); }, 15000))
        << app.Output();
    EXPECT_TRUE(BulkShows(app, "Done", std_11x14_font_def_ptr));

    // Rows 0, 1 and 2 (WP001..WP003 in name order) marked: right, down.
    for (int i = 0; i < 3; i++) {
      ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
      AppSleep(500);
      ASSERT_TRUE(app.Tap(APP_KEY_DOWN));
      AppSleep(500);
    }
    KeepPng(app, "nav_bulk_delete_marked.png");
    // Up to the low bar ("Done") and confirm: the question.
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
    AppSleep(500);
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    ASSERT_TRUE(WaitFor([&] { return BulkShows(app, "Confirm deletion", std_16x17_font_def_ptr); }, 15000))
        << app.Output();
    KeepPng(app, "nav_bulk_delete_question.png");
    // Yes (the right key).
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    ASSERT_TRUE(Logged(app, "navigation data manager: 3 links of 3 selected removed", 30000)) << app.Output();
    ASSERT_TRUE(WaitFor([&] { return !BulkShows(app, "Confirm deletion", std_16x17_font_def_ptr); }, 15000));
    ASSERT_TRUE(WaitFor([&] { return BulkListShows(app, "WP004") && !BulkListShows(app, "WP001"); }, 15000))
        << app.Output();
    EXPECT_FALSE(BulkListShows(app, "WP002"));
    EXPECT_FALSE(BulkListShows(app, "WP003"));
    EXPECT_TRUE(BulkListShows(app, "WP005"));
    EXPECT_TRUE(BulkListShows(app, "WP006"));
    EXPECT_TRUE(BulkShows(app, "Options", std_11x14_font_def_ptr)) << "browsing again";
    KeepPng(app, "nav_bulk_delete_done.png");
    app.Stop();
    EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  }
  {
    AppProcess app(base, "fake_transducer nodisclaimer");
    ASSERT_TRUE(Logged(app, "NAVSTORE: 3 waypoints", 90000)) << app.Output();
    app.Stop();
    const std::string names = BulkStoredNames(base);
    for (const char* gone : {"WP001", "WP002", "WP003"}) EXPECT_EQ(names.find(gone), std::string::npos) << gone;
    for (const char* kept : {"WP004", "WP005", "WP006"}) EXPECT_NE(names.find(kept), std::string::npos) << kept;
  }
  std::error_code ec;
  fs::remove_all(base, ec);
}
