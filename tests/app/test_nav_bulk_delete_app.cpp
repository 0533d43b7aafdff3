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
  AppWriteNumberedWaypoints(base, 6);
  {
    AppProcess app(base, "fake_transducer nodisclaimer");
    ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
    ASSERT_TRUE(Logged(app, "NAVSTORE: 6 waypoints", 60000)) << app.Output();
    ASSERT_TRUE(Logged(app, "sonar menus: 2D views and menus of transducer 10", 60000)) << app.Output();
    ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
    ASSERT_TRUE(AppNavTabs(app)) << app.Output();
    ASSERT_TRUE(AppOpenNavManager(app)) << app.Output();
    ASSERT_TRUE(WaitFor([&] { return AppManagerListShows(app, "WP006"); }, 15000)) << app.Output();

    // EXIT: the low bar; right: the options menu; down to "Select Multiple
    // and . . .", right into it ("Delete" first), right starts it.
    ASSERT_TRUE(AppOpenManagerOptions(app)) << app.Output();
    ASSERT_TRUE(app.Tap(APP_KEY_DOWN));
    AppSleep(400);
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    ASSERT_TRUE(WaitFor([&] { return AppShowsInFont(app, "Set Waypoint Icon", std_11x14_font_def_ptr); }, 15000))
        << app.Output();
    KeepPng(app, "nav_bulk_delete_menu.png");
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    ASSERT_TRUE(WaitFor([&] { return AppShowsInFont(app, "Select items to Delete", std_11x14_font_def_ptr); }, 15000))
        << app.Output();
    EXPECT_TRUE(AppShowsInFont(app, "Done", std_11x14_font_def_ptr));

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
    ASSERT_TRUE(WaitFor([&] { return AppShowsInFont(app, "Confirm deletion", std_16x17_font_def_ptr); }, 15000))
        << app.Output();
    KeepPng(app, "nav_bulk_delete_question.png");
    // Yes (the right key).
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    ASSERT_TRUE(Logged(app, "navigation data manager: 3 links of 3 selected removed", 30000)) << app.Output();
    ASSERT_TRUE(WaitFor([&] { return !AppShowsInFont(app, "Confirm deletion", std_16x17_font_def_ptr); }, 15000));
    ASSERT_TRUE(WaitFor([&] { return AppManagerListShows(app, "WP004") && !AppManagerListShows(app, "WP001"); }, 15000))
        << app.Output();
    EXPECT_FALSE(AppManagerListShows(app, "WP002"));
    EXPECT_FALSE(AppManagerListShows(app, "WP003"));
    EXPECT_TRUE(AppManagerListShows(app, "WP005"));
    EXPECT_TRUE(AppManagerListShows(app, "WP006"));
    EXPECT_TRUE(AppShowsInFont(app, "Options", std_11x14_font_def_ptr)) << "browsing again";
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
