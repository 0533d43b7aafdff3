// Waypoint icons and groups through the whole program: "Waypoint Settings"
// (Nav tab) set to "Select" makes MARK open the icon picker over the chart;
// the category stepped to "Fish" and MARK again makes the waypoint, which
// the manager lists with that category; "New Group" makes "GP001" and
// starts its group edit, and the group menu's "Edit" renames it. After a
// restart the setting is kept: MARK opens the picker again, and EXIT leaves
// it without a waypoint.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app_support.h"
#include "pelvar_test.h"

namespace {

namespace fs = std::filesystem;

bool WiShows(AppProcess& app, const char* text, const FONT_DEF* font) {
  Picture p;
  unsigned x = 0, row = 0;
  return ShownPicture(app, &p) && FindText(p, text, &x, &row, font);
}

bool WiSmall(AppProcess& app, const char* text) { return WiShows(app, text, std_11x14_font_def_ptr); }

// Taps a key and gives the unit a person's pause.
bool WiTap(AppProcess& app, int key, int ms = 350) {
  const bool ok = app.Tap(key);
  AppSleep(ms);
  return ok;
}

bool WiMainMenuShown(AppProcess& app) {
  return WiShows(app, "Arrival Alarm", std_16x17_font_def_ptr) ||
         WiShows(app, "Saved Tracks Defaults", std_16x17_font_def_ptr);
}

// From the chart with no menu: MENU until the main menu shows (on the tab
// last used), then tab by tab to the one holding the row, which is selected.
bool WiMainMenuRow(AppProcess& app, const char* row) {
  if (!WaitFor([&] { return app.Tap(APP_KEY_MENU) && WaitFor([&] { return WiMainMenuShown(app); }, 4000); },
               40000))
    return false;
  // Opened again on the Nav tab: the row is there.
  if (WiShows(app, "Saved Tracks Defaults", std_16x17_font_def_ptr)) {
    if (AppSelectMenuRow(app, row, 16)) return true;
    if (!WiTap(app, APP_KEY_EXIT, 400)) return false;
  }
  for (int tab = 0; tab < 10; tab++) {
    if (!WiTap(app, APP_KEY_RIGHT, 400)) return false;
    if (AppSelectMenuRow(app, row, 16)) return true;
    if (!WiTap(app, APP_KEY_EXIT, 400)) return false;
  }
  return false;
}

// EXIT until no main menu shows (neither the Alarms tab nor the Nav tab).
bool WiCloseMenus(AppProcess& app) {
  for (int i = 0; i < 4; i++) {
    if (WaitFor([&] { return !WiMainMenuShown(app); }, 1500)) return true;
    if (!WiTap(app, APP_KEY_EXIT, 500)) return false;
  }
  return false;
}

// MARK until the picker opens: a tap is repeated only when the picker did
// not open within 10 s of it (a second MARK in the picker would save it).
bool WiMarkOpensPicker(AppProcess& app) {
  auto opened = [&] {
    const std::string out = app.Output();
    size_t n = 0;
    for (size_t at = out.find("icon picker open"); at != std::string::npos; at = out.find("icon picker open", at + 1))
      n++;
    return n;
  };
  const size_t before = opened();
  for (int i = 0; i < 9; i++) {
    if (!app.Tap(APP_KEY_MARK)) return false;
    if (WaitFor([&] { return opened() > before; }, 10000)) return true;
  }
  return false;
}

}  // namespace

TEST(WaypointIconApp, SelectInTheSettingsMakesMarkOpenThePickerAndGroupsAreMadeAndRenamed) {
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  AppInstallSimulationFile(base);
  {
    AppProcess app(base, "fake_transducer nodisclaimer");
    ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
    ASSERT_TRUE(Logged(app, "sonar menus: 2D views and menus of transducer 10", 60000)) << app.Output();
    ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
    ASSERT_TRUE(AppNavTabs(app)) << app.Output();

    // Waypoint Settings: "New Waypoint Icon" to "Select", saved.
    ASSERT_TRUE(WiMainMenuRow(app, "Waypoint Settings")) << app.Output();
    ASSERT_TRUE(WiTap(app, APP_KEY_RIGHT));
    ASSERT_TRUE(Logged(app, "navigation data manager: waypoint settings, icon 0, default", 20000)) << app.Output();
    ASSERT_TRUE(WaitFor([&] { return WiSmall(app, "Default waypoint icon"); }, 15000)) << app.Output();
    EXPECT_TRUE(WiSmall(app, "Icon Category"));
    KeepPng(app, "wpt_settings.png");
    for (int key : {APP_KEY_DOWN, APP_KEY_DOWN, APP_KEY_RIGHT, APP_KEY_UP}) ASSERT_TRUE(WiTap(app, key));
    ASSERT_TRUE(WaitFor([&] { return WiSmall(app, "Select"); }, 15000)) << app.Output();
    KeepPng(app, "wpt_settings_select.png");
    for (int key : {APP_KEY_RIGHT, APP_KEY_RIGHT}) ASSERT_TRUE(WiTap(app, key));
    ASSERT_TRUE(Logged(app, "navigation data manager: waypoint settings saved, icon 0, select", 20000))
        << app.Output();
    EXPECT_TRUE(WaitFor([&] { return !WiSmall(app, "Default waypoint icon"); }, 15000));
    ASSERT_TRUE(WiCloseMenus(app)) << app.Output();

    // MARK opens the picker; UP twice on the category: "Fish"; MARK makes it.
    ASSERT_TRUE(WiMarkOpensPicker(app))
        << app.Output();
    ASSERT_TRUE(WaitFor([&] { return WiSmall(app, "Icon Category"); }, 15000)) << app.Output();
    KeepPng(app, "wpt_icon_picker.png");
    for (int key : {APP_KEY_RIGHT, APP_KEY_UP, APP_KEY_UP}) ASSERT_TRUE(WiTap(app, key));
    ASSERT_TRUE(WaitFor([&] { return WiSmall(app, "Fish"); }, 15000)) << app.Output();
    KeepPng(app, "wpt_icon_picker_fish.png");
    ASSERT_TRUE(WiTap(app, APP_KEY_MARK));
    ASSERT_TRUE(Logged(app, "navigation data manager: marked with icon 3", 20000)) << app.Output();
    ASSERT_TRUE(Logged(app, "mark: waypoint ", 20000)) << app.Output();
    EXPECT_TRUE(WaitFor([&] { return !WiSmall(app, "Icon Category"); }, 15000));

    // The manager lists it, its info panel naming the category.
    ASSERT_TRUE(WiMainMenuRow(app, "Waypoints, Routes, Tracks")) << app.Output();
    ASSERT_TRUE(WiTap(app, APP_KEY_RIGHT));
    ASSERT_TRUE(Logged(app, "navigation data manager: window open, 1 items", 20000)) << app.Output();
    ASSERT_TRUE(WaitFor([&] { return WiSmall(app, "WP001") && WiSmall(app, "Fish"); }, 15000)) << app.Output();
    KeepPng(app, "wpt_icon_listed.png");

    // "New Group": the dialog with "GP001"; "Add Items" saves it and starts
    // its group edit.
    for (int key : {APP_KEY_EXIT, APP_KEY_RIGHT}) ASSERT_TRUE(WiTap(app, key, 500));
    ASSERT_TRUE(WaitFor([&] { return WiSmall(app, "Set As Default"); }, 15000)) << app.Output();
    ASSERT_TRUE(WiTap(app, APP_KEY_RIGHT, 500));
    ASSERT_TRUE(WaitFor([&] { return WiSmall(app, "New Group") && WiSmall(app, "New Waypoint"); }, 15000))
        << app.Output();
    ASSERT_TRUE(WiTap(app, APP_KEY_RIGHT));
    ASSERT_TRUE(Logged(app, "navigation data manager: new group dialog, \"GP001\"", 20000)) << app.Output();
    ASSERT_TRUE(WaitFor([&] { return WiSmall(app, "Add Items"); }, 15000)) << app.Output();
    EXPECT_TRUE(WiSmall(app, "Visible"));
    EXPECT_FALSE(WiSmall(app, "Shared"));
    KeepPng(app, "group_new.png");
    for (int key : {APP_KEY_DOWN, APP_KEY_DOWN, APP_KEY_RIGHT}) ASSERT_TRUE(WiTap(app, key));
    ASSERT_TRUE(Logged(app, "navigation data manager: group \"GP001\" created as ", 20000)) << app.Output();
    ASSERT_TRUE(WaitFor([&] { return WiSmall(app, "Select items and save"); }, 15000)) << app.Output();
    EXPECT_TRUE(WiSmall(app, "Save GP001"));
    KeepPng(app, "group_edit_mode.png");

    // The low bar ends the edit; the group's menu, "Edit": "GP001" becomes
    // "HP001".
    for (int key : {APP_KEY_EXIT, APP_KEY_RIGHT}) ASSERT_TRUE(WiTap(app, key, 500));
    ASSERT_TRUE(WaitFor([&] { return !WiSmall(app, "Select items and save"); }, 15000)) << app.Output();
    // The list stands in name order ("A to Z"): GP001 is row 0.
    for (int key : {APP_KEY_DOWN, APP_KEY_RIGHT}) ASSERT_TRUE(WiTap(app, key, 500));
    ASSERT_TRUE(WaitFor([&] { return WiSmall(app, "Add/Remove"); }, 15000)) << app.Output();
    KeepPng(app, "group_menu.png");
    for (int key : {APP_KEY_DOWN, APP_KEY_DOWN, APP_KEY_RIGHT}) ASSERT_TRUE(WiTap(app, key));
    ASSERT_TRUE(Logged(app, "navigation data manager: edit group dialog, \"GP001\"", 20000)) << app.Output();
    ASSERT_TRUE(WiTap(app, APP_KEY_RIGHT));
    ASSERT_TRUE(WiTap(app, APP_KEY_UP));
    for (int i = 0; i < 11; i++) ASSERT_TRUE(WiTap(app, APP_KEY_RIGHT, 250));
    ASSERT_TRUE(WaitFor([&] { return WiSmall(app, "HP001"); }, 15000)) << app.Output();
    KeepPng(app, "group_edit.png");
    for (int key : {APP_KEY_DOWN, APP_KEY_DOWN, APP_KEY_RIGHT}) ASSERT_TRUE(WiTap(app, key));
    ASSERT_TRUE(Logged(app, "saved as \"HP001\"", 20000)) << app.Output();
    ASSERT_TRUE(WaitFor([&] { return WiSmall(app, "HP001") && !WiSmall(app, "Visible"); }, 15000)) << app.Output();
    KeepPng(app, "group_renamed.png");
    for (int key : {APP_KEY_EXIT, APP_KEY_EXIT}) ASSERT_TRUE(WiTap(app, key, 500));
    ASSERT_TRUE(Logged(app, "navigation data manager: window closed", 20000)) << app.Output();
    app.Stop();
    EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
    EXPECT_EQ(app.Output().find("navigation data error"), std::string::npos) << app.Output();
  }
  {
    // The setting is kept: MARK opens the picker; EXIT makes nothing.
    AppProcess app(base, "fake_transducer nodisclaimer");
    ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
    ASSERT_TRUE(Logged(app, "NAVSTORE: 1 waypoints", 90000)) << app.Output();
    ASSERT_TRUE(Logged(app, "navigation: chart views and menus registered", 60000)) << app.Output();
    ASSERT_TRUE(WiMarkOpensPicker(app))
        << app.Output();
    ASSERT_TRUE(WaitFor([&] { return WiSmall(app, "Icon Category"); }, 15000)) << app.Output();
    ASSERT_TRUE(WiTap(app, APP_KEY_EXIT));
    EXPECT_TRUE(WaitFor([&] { return !WiSmall(app, "Icon Category"); }, 15000)) << app.Output();
    AppSleep(1000);
    // (Looked for after the picker opened: the output may begin with the
    // first run's.)
    const std::string out = app.Output();
    const size_t at = out.rfind("icon picker open");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(out.find("marked with icon", at), std::string::npos);
    EXPECT_EQ(out.find("mark: waypoint ", at), std::string::npos);
    app.Stop();
  }
  std::error_code ec;
  fs::remove_all(base, ec);
}
