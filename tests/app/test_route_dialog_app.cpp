// A route made in the "Waypoints, Routes, Tracks" window through the whole
// program: three waypoints marked on the chart, the options menu's "New" ->
// "New Route" opens the dialog with "RT001", "Plan Route" makes the empty
// route, the three waypoints are picked with RIGHT, the low bar saves it;
// the route's menu "Info" then shows its two legs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app_support.h"
#include "pelvar_test.h"

namespace {

namespace fs = std::filesystem;

bool RdSmall(AppProcess& app, const char* text) {
  Picture p;
  unsigned x = 0, row = 0;
  return ShownPicture(app, &p) && FindText(p, text, &x, &row, std_11x14_font_def_ptr);
}

bool RdBig(AppProcess& app, const char* text) {
  Picture p;
  unsigned x = 0, row = 0;
  return ShownPicture(app, &p) && FindText(p, text, &x, &row, std_16x17_font_def_ptr);
}

bool RdTap(AppProcess& app, int key, int ms = 400) {
  const bool ok = app.Tap(key);
  AppSleep(ms);
  return ok;
}

size_t RdCount(const std::string& out, const std::string& what) {
  size_t n = 0;
  for (size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1)) n++;
  return n;
}

bool RdMainMenuShown(AppProcess& app) {
  return RdBig(app, "Arrival Alarm") || RdBig(app, "Saved Tracks Defaults");
}

// From the chart: MENU until the main menu shows, then tab by tab to the row.
bool RdMainMenuRow(AppProcess& app, const char* row) {
  if (!WaitFor([&] { return app.Tap(APP_KEY_MENU) && WaitFor([&] { return RdMainMenuShown(app); }, 4000); },
               40000))
    return false;
  if (RdBig(app, "Saved Tracks Defaults")) {
    if (AppSelectMenuRow(app, row, 16)) return true;
    if (!RdTap(app, APP_KEY_EXIT)) return false;
  }
  for (int tab = 0; tab < 10; tab++) {
    if (!RdTap(app, APP_KEY_RIGHT)) return false;
    if (AppSelectMenuRow(app, row, 16)) return true;
    if (!RdTap(app, APP_KEY_EXIT)) return false;
  }
  return false;
}

}  // namespace

TEST(RouteDialogApp, NewRouteOfThreeMarkedWaypointsShowsTwoLegs) {
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  AppInstallSimulationFile(base);
  AppProcess app(base, "fake_transducer nodisclaimer");
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "sonar menus: 2D views and menus of transducer 10", 60000)) << app.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
  ASSERT_TRUE(AppNavTabs(app)) << app.Output();

  // Three waypoints: MARK until each is logged.
  for (size_t n = 1; n <= 3; n++) {
    ASSERT_TRUE(WaitFor(
        [&] {
          return app.Tap(APP_KEY_MARK) && WaitFor([&] { return RdCount(app.Output(), "mark: waypoint ") >= n; }, 8000);
        },
        60000))
        << app.Output();
    AppSleep(1500);
  }

  ASSERT_TRUE(RdMainMenuRow(app, "Waypoints, Routes, Tracks")) << app.Output();
  ASSERT_TRUE(RdTap(app, APP_KEY_RIGHT));
  ASSERT_TRUE(Logged(app, "navigation data manager: window open, 3 items", 20000)) << app.Output();
  ASSERT_TRUE(WaitFor([&] { return RdSmall(app, "WP003"); }, 15000)) << app.Output();

  // Options menu, "New", "New Route".
  for (int key : {APP_KEY_EXIT, APP_KEY_RIGHT}) ASSERT_TRUE(RdTap(app, key, 500));
  ASSERT_TRUE(WaitFor([&] { return RdSmall(app, "Set As Default"); }, 15000)) << app.Output();
  ASSERT_TRUE(RdTap(app, APP_KEY_RIGHT, 500));
  ASSERT_TRUE(WaitFor([&] { return RdSmall(app, "New Route"); }, 15000)) << app.Output();
  for (int key : {APP_KEY_DOWN, APP_KEY_DOWN, APP_KEY_RIGHT}) ASSERT_TRUE(RdTap(app, key));
  ASSERT_TRUE(Logged(app, "navigation data manager: new route dialog, \"RT001\"", 20000)) << app.Output();
  ASSERT_TRUE(WaitFor([&] { return RdSmall(app, "Plan Route") && RdSmall(app, "RT001"); }, 15000))
      << app.Output();
  EXPECT_FALSE(RdSmall(app, "Shared"));
  KeepPng(app, "route_new.png");

  // Down past Visible to "Plan Route": the route is made and its edit starts.
  for (int key : {APP_KEY_DOWN, APP_KEY_DOWN, APP_KEY_RIGHT}) ASSERT_TRUE(RdTap(app, key));
  ASSERT_TRUE(Logged(app, "navigation data manager: route \"RT001\" made as ", 20000)) << app.Output();
  ASSERT_TRUE(WaitFor([&] { return RdSmall(app, "Select items and save") && RdSmall(app, "Save RT001"); }, 15000))
      << app.Output();
  KeepPng(app, "route_edit_mode.png");

  // The list is sorted A to Z, the route first and highlighted: down to
  // each waypoint, RIGHT adds it.
  for (int i = 0; i < 3; i++) {
    ASSERT_TRUE(RdTap(app, APP_KEY_DOWN));
    ASSERT_TRUE(RdTap(app, APP_KEY_RIGHT, 700));
  }
  KeepPng(app, "route_three_added.png");
  // EXIT to the low bar, RIGHT saves the route and ends the edit.
  for (int key : {APP_KEY_EXIT, APP_KEY_RIGHT}) ASSERT_TRUE(RdTap(app, key, 600));
  ASSERT_TRUE(WaitFor([&] { return !RdSmall(app, "Select items and save"); }, 15000)) << app.Output();
  ASSERT_TRUE(WaitFor([&] { return RdSmall(app, "RT001"); }, 15000)) << app.Output();
  KeepPng(app, "route_saved.png");

  // From the options bar down to the route (row 0, A to Z), its menu, "Info"
  // (sixth entry).
  for (int key : {APP_KEY_DOWN, APP_KEY_RIGHT})
    ASSERT_TRUE(RdTap(app, key, 500));
  ASSERT_TRUE(WaitFor([&] { return RdSmall(app, "Add/Remove") && RdSmall(app, "Info"); }, 15000)) << app.Output();
  KeepPng(app, "route_menu.png");
  for (int i = 0; i < 5; i++) ASSERT_TRUE(RdTap(app, APP_KEY_DOWN));
  ASSERT_TRUE(RdTap(app, APP_KEY_RIGHT));
  ASSERT_TRUE(Logged(app, "navigation data manager: route info of \"RT001\", 2 legs", 20000)) << app.Output();
  ASSERT_TRUE(WaitFor([&] { return RdSmall(app, "Route Info: RT001") && RdSmall(app, "Current Position"); }, 15000))
      << app.Output();
  EXPECT_TRUE(RdSmall(app, "3 Waypoints"));
  KeepPng(app, "route_info.png");
  ASSERT_TRUE(RdTap(app, APP_KEY_EXIT, 500));
  EXPECT_TRUE(WaitFor([&] { return !RdSmall(app, "Current Position"); }, 15000));
  for (int key : {APP_KEY_EXIT, APP_KEY_EXIT}) ASSERT_TRUE(RdTap(app, key, 500));
  ASSERT_TRUE(Logged(app, "navigation data manager: window closed", 20000)) << app.Output();
  app.Stop();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  fs::remove_all(base, ec);
}
