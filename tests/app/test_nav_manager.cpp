// The waypoints, routes and tracks manager through the whole program: over
// a store of 25 waypoints it opens from the Nav tab, shows its title and its
// list; ten DOWN presses page the list by one row with the last row
// highlighted; it shows its options menu; "New Waypoint" opens the dialog,
// whose name is changed and saved (listed, and kept after a restart), and a
// new dialog left with EXIT gives its default name back; EXIT closes the
// menu, then the window, and the navigation keys are the chart's again
// (MARK marks a waypoint).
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

constexpr int kMarkKey = 36;
constexpr int kWaypoints = 25;

// The bottom of list row i (0 the top) on the screen, y upward, and the
// picture row of a point a few pixels above it.
int RowBottom(int i) { return 180 + 31 * (9 - i); }
unsigned PictureRow(int y) { return (unsigned)(599 - y); }

// The row whose name box is filled like the title bar (the highlight); -1
// for none, -2 for more than one.
int HighlightedRow(const Picture& p) {
  const Rgb fill = p.At(10, PictureRow(581));
  int found = -1;
  for (int i = 0; i < 10; i++)
    if (p.At(72, PictureRow(RowBottom(i) + 3)) == fill) found = found == -1 ? i : -2;
  return found;
}

// The list row the text stands in (-1: not shown). The right-hand column
// (preview and info panel, which names the highlighted item too) is left out.
int RowOf(const Picture& shown, const char* text) {
  Picture p = shown;
  for (unsigned row = 0; row < p.height; row++)
    for (unsigned x = 399; x < p.width; x++) std::memset(&p.pixels[((size_t)row * p.width + x) * 3], 0, 3);
  unsigned x = 0, row = 0;
  if (!FindText(p, text, &x, &row, std_11x14_font_def_ptr)) return -1;
  for (int i = 0; i < 10; i++)
    if (row >= PictureRow(RowBottom(i) + 31) && row <= PictureRow(RowBottom(i))) return i;
  return -1;
}

}  // namespace

TEST(NavManagerApp, OpensOverTheStoreShowsItsOptionsMenuAndClosesWithExit) {
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  AppInstallSimulationFile(base);
  AppWriteNumberedWaypoints(base, kWaypoints);
  {
    AppProcess app(base, "fake_transducer nodisclaimer");
    ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
    ASSERT_TRUE(Logged(app, "NAVSTORE: 25 waypoints", 60000)) << app.Output();
    ASSERT_TRUE(Logged(app, "sonar menus: 2D views and menus of transducer 10", 60000)) << app.Output();
    ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
    ASSERT_TRUE(AppNavTabs(app)) << app.Output();
    // MENU to the main menu, tab by tab to the Nav tab's "Waypoints,
    // Routes, Tracks", RIGHT.
    ASSERT_TRUE(AppOpenNavManager(app)) << app.Output();
    const std::string out = app.Output();
    const size_t at = out.find("navigation data manager: window open, ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_GE(std::atoi(out.c_str() + at + std::strlen("navigation data manager: window open, ")), kWaypoints);

    // The title, and the first page of the list (ten rows).
    EXPECT_TRUE(WaitFor([&] { return AppShowsInFont(app, "Waypoints, Routes, Tracks", std_16x17_font_def_ptr); }, 15000));
    EXPECT_TRUE(WaitFor([&] { return AppShowsInFont(app, "Options", std_11x14_font_def_ptr); }, 15000));
    EXPECT_TRUE(WaitFor([&] { return AppShowsInFont(app, "WP001", std_11x14_font_def_ptr); }, 15000));
    KeepPng(app, "nav_manager_window.png");

    // Ten DOWN presses at a person's pace, each waited for on the screen:
    // the highlight walks to the last row, then the list scrolls by one and
    // shows WP002..WP011 with WP011 highlighted.
    Picture p;
    ASSERT_TRUE(WaitFor([&] { return ShownPicture(app, &p) && HighlightedRow(p) == 0; }, 15000));
    for (int press = 1; press <= 10; press++) {
      ASSERT_TRUE(app.Tap(APP_KEY_DOWN));
      const int want = press < 10 ? press : 9;
      ASSERT_TRUE(WaitFor(
          [&] {
            return ShownPicture(app, &p) && HighlightedRow(p) == want &&
                   (press < 10 || RowOf(p, "WP011") == 9);
          },
          15000))
          << "press " << press << "\n" << app.Output();
    }
    KeepPng(app, "nav_manager_paged.png");
    EXPECT_EQ(RowOf(p, "WP001"), -1);
    char name[16];
    for (int i = 0; i < 10; i++) {
      std::snprintf(name, sizeof name, "WP%03d", i + 2);
      EXPECT_EQ(RowOf(p, name), i) << name;
    }
    // Back to row 0 of the first page.
    for (int press = 0; press < 10; press++) ASSERT_TRUE(app.Tap(APP_KEY_UP));
    ASSERT_TRUE(WaitFor([&] { return ShownPicture(app, &p) && HighlightedRow(p) == 0 && RowOf(p, "WP001") == 0; },
                        15000));

    // EXIT: the focus on the low bar; right: the options menu.
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
    AppSleep(600);
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    ASSERT_TRUE(WaitFor([&] { return AppShowsInFont(app, "Set As Default", std_11x14_font_def_ptr); }, 15000))
        << app.Output();
    EXPECT_TRUE(AppShowsInFont(app, "Select Multiple and . . .", std_11x14_font_def_ptr));
    KeepPng(app, "nav_manager_options_menu.png");
    // Into "New" and back out: its three entries (no motor ever linked).
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    EXPECT_TRUE(WaitFor([&] { return AppShowsInFont(app, "New Waypoint", std_11x14_font_def_ptr); }, 15000));
    EXPECT_FALSE(AppShowsInFont(app, "New Trekla", std_11x14_font_def_ptr));
    KeepPng(app, "nav_manager_new_menu.png");

    // "New Waypoint": the dialog at the boat with the next default name.
    ASSERT_TRUE(app.Tap(APP_KEY_DOWN));
    AppSleep(400);
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    ASSERT_TRUE(Logged(app, "navigation data manager: new waypoint dialog, \"WP026\"", 20000)) << app.Output();
    // (The title's large letters reach the bar's frame, so the rows tell
    // that the dialog is shown.)
    ASSERT_TRUE(WaitFor([&] { return AppShowsInFont(app, "Latitude", std_11x14_font_def_ptr); }, 15000)) << app.Output();
    EXPECT_TRUE(AppShowsInFont(app, "Longitude", std_11x14_font_def_ptr));
    EXPECT_TRUE(AppShowsInFont(app, "WP026", std_11x14_font_def_ptr));
    KeepPng(app, "nav_manager_new_waypoint.png");
    // RIGHT onto the first letter, UP steps W to X; RIGHT through the name
    // confirms it, DOWN to the save row, RIGHT saves.
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    AppSleep(300);
    ASSERT_TRUE(app.Tap(APP_KEY_UP));
    AppSleep(300);
    for (int i = 0; i < 11; i++) {
      ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
      AppSleep(250);
    }
    // The name confirmed (no character box in it any more).
    ASSERT_TRUE(WaitFor([&] { return AppShowsInFont(app, "XP026", std_11x14_font_def_ptr); }, 15000)) << app.Output();
    KeepPng(app, "nav_manager_new_waypoint_named.png");
    for (int i = 0; i < 5; i++) {
      ASSERT_TRUE(app.Tap(APP_KEY_DOWN));
      AppSleep(250);
    }
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    ASSERT_TRUE(Logged(app, "navigation data manager: waypoint \"XP026\" saved", 20000)) << app.Output();
    EXPECT_TRUE(WaitFor([&] { return !AppShowsInFont(app, "Latitude", std_11x14_font_def_ptr); }, 15000));
    EXPECT_TRUE(WaitFor([&] { return AppShowsInFont(app, "XP026", std_11x14_font_def_ptr); }, 15000)) << "listed";
    KeepPng(app, "nav_manager_new_waypoint_saved.png");
    // A second new dialog left with EXIT leaves "SWID" as it was: the third
    // shows the same default name.
    // The save left the focus in the list, a dialog left with EXIT on
    // "Options".
    for (int round = 0; round < 2; round++) {
      if (round == 0) {
        ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
        AppSleep(500);
      }
      ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
      ASSERT_TRUE(WaitFor([&] { return AppShowsInFont(app, "Set As Default", std_11x14_font_def_ptr); }, 15000)) << app.Output();
      ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
      AppSleep(400);
      ASSERT_TRUE(app.Tap(APP_KEY_DOWN));
      AppSleep(400);
      ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
      ASSERT_TRUE(WaitFor([&] { return AppShowsInFont(app, "Latitude", std_11x14_font_def_ptr); }, 15000));
      EXPECT_TRUE(AppShowsInFont(app, "WP027", std_11x14_font_def_ptr)) << "round " << round;
      ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
      ASSERT_TRUE(WaitFor([&] { return !AppShowsInFont(app, "Latitude", std_11x14_font_def_ptr); }, 15000));
    }
    EXPECT_EQ(app.Output().find("WP028"), std::string::npos);
    // Back to the options menu's "New" for the closing checks.
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    ASSERT_TRUE(WaitFor([&] { return AppShowsInFont(app, "Set As Default", std_11x14_font_def_ptr); }, 15000));
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    EXPECT_TRUE(WaitFor([&] { return AppShowsInFont(app, "New Waypoint", std_11x14_font_def_ptr); }, 15000));

    // EXIT closes the menu from its submenu, EXIT again the window.
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
    EXPECT_TRUE(WaitFor([&] { return !AppShowsInFont(app, "Set As Default", std_11x14_font_def_ptr); }, 15000));
    EXPECT_TRUE(AppShowsInFont(app, "Waypoints, Routes, Tracks", std_16x17_font_def_ptr)) << "the window stays";
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
    ASSERT_TRUE(Logged(app, "navigation data manager: window closed", 20000)) << app.Output();
    EXPECT_TRUE(WaitFor([&] { return !AppShowsInFont(app, "Waypoints, Routes, Tracks", std_16x17_font_def_ptr); }, 15000));
    KeepPng(app, "nav_manager_closed.png");

    // The navigation keys work again: MARK marks.
    ASSERT_TRUE(WaitFor([&] { return app.Tap(kMarkKey) && Logged(app, "mark: waypoint ", 3000); }, 60000))
        << app.Output();
    app.Stop();
    EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
    EXPECT_EQ(app.Output().find("navigation data error"), std::string::npos) << app.Output();
  }
  {
    // The saved waypoint is kept after a restart (with the one MARK made).
    AppProcess app(base, "fake_transducer nodisclaimer");
    ASSERT_TRUE(Logged(app, "NAVSTORE: 27 waypoints", 90000)) << app.Output();
    app.Stop();
    bool bKept = false;
    for (const std::string& f : AppWaypointFiles(base)) {
      std::ifstream in(f, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      bKept = bKept || bytes.find("XP026") != std::string::npos;
    }
    EXPECT_TRUE(bKept);
  }
  std::error_code ec;
  fs::remove_all(base, ec);
}
