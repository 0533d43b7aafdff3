// The chart's express menu after its actions, through the whole program in
// the simulator with the generated chart card: MARK twice makes WP001 and
// WP002; "Waypoint WP002", "Edit" renames it XP002, and the menu, still
// open, names XP002. "Cursor To Waypoint" opens its picker over the whole
// list (the row alone was left drawn until the next key), and the pick
// closes the menu: the cursor bar's position and distance are in view.
#include <gtest/gtest.h>

#include <string>

#include "app_cursor.h"
#include "app_support.h"
#include "chartgen/chartgen_card.h"
#include "graphics/g_fonts.h"
#include "pelvar_test.h"

namespace {

constexpr int kChartView = 28;  // CHART_VIEW_PRIORITY

bool Shows(AppProcess& app, const char* text) { return AppShowsInFont(app, text, std_16x17_font_def_ptr); }

// Taps a key and gives the unit a person's pause.
bool Tap(AppProcess& app, int key, int ms = 450) {
  const bool ok = app.Tap(key);
  AppSleep(ms);
  return ok;
}

// MARK until a waypoint is made (its line in the log): at the place of the
// one before, the boat having moved only a few metres, MARK only says the
// waypoint exists.
bool MarkWaypoint(AppProcess& app) {
  const size_t before = app.Output().size();
  const auto made = [&] { return app.Output().find("mark: waypoint", before) != std::string::npos; };
  return WaitFor(
      [&] {
        if (made()) return true;
        app.Tap(APP_KEY_MARK);
        return WaitFor(made, 5000);
      },
      60000);
}

// MENU until the express menu shows the row.
bool ExpressMenuWith(AppProcess& app, const char* row) {
  return WaitFor(
      [&] {
        if (Shows(app, row)) return true;
        app.Tap(APP_KEY_MENU);
        return WaitFor([&] { return Shows(app, row); }, 3000);
      },
      30000);
}

// EXIT until no menu shows the row.
bool MenusClosed(AppProcess& app, const char* row) {
  return WaitFor(
      [&] {
        if (!Shows(app, row)) return true;
        app.Tap(APP_KEY_EXIT);
        return WaitFor([&] { return !Shows(app, row); }, 3000);
      },
      30000);
}

}  // namespace

TEST(ExpressMenuApp, ARenamedWaypointsRowAndTheCursorToPick) {
  const std::string base = pelvar_test_base();
  using namespace chartgen;
  std::string error;
  ASSERT_TRUE(WriteCard(base + "/board/mnt/mmc0", &error)) << error;
  NoTemperatureSensors(base);
  AppWriteNvram({{FCID("SNLT"), (U32)(BOTTOM + ISLE_Y)}, {FCID("SNLN"), (U32)(LEFT + ISLE_X - 2600)}});
  AppProcess app(base, "fake_transducer nodisclaimer");
  ASSERT_TRUE(AppCursorInfoSimulatorStarted(app)) << app.Output();
  ASSERT_TRUE(AppViewTo(app, kChartView, 24)) << app.Output();
  AppSleep(1500);
  ASSERT_TRUE(MarkWaypoint(app)) << app.Output();
  AppSleep(5000);
  ASSERT_TRUE(MarkWaypoint(app)) << app.Output();
  AppSleep(1500);

  // "Waypoint WP002", its list, "Edit": W becomes X.
  ASSERT_TRUE(ExpressMenuWith(app, "Cursor To Waypoint")) << app.Output();
  ASSERT_TRUE(AppSelectMenuRow(app, "Waypoint WP002", 12)) << app.Output();
  ASSERT_TRUE(Tap(app, APP_KEY_RIGHT));
  ASSERT_TRUE(WaitFor([&] { return AppOnScreen(app, "Edit"); }, 15000)) << app.Output();
  ASSERT_TRUE(Tap(app, APP_KEY_RIGHT));
  ASSERT_TRUE(WaitFor([&] { return AppOnScreen(app, "Edit Waypoint"); }, 15000)) << app.Output();
  ASSERT_TRUE(Tap(app, APP_KEY_RIGHT));
  ASSERT_TRUE(Tap(app, APP_KEY_UP));
  for (int i = 0; i < 11; i++) ASSERT_TRUE(Tap(app, APP_KEY_RIGHT, 250));
  ASSERT_TRUE(WaitFor([&] { return AppOnScreen(app, "XP002"); }, 15000)) << app.Output();
  // Down to "Save" (after the icon category, icon, visibility, latitude
  // and longitude).
  for (int i = 0; i < 5; i++) ASSERT_TRUE(Tap(app, APP_KEY_DOWN, 300));
  ASSERT_TRUE(Tap(app, APP_KEY_RIGHT));
  ASSERT_TRUE(WaitFor([&] { return !AppOnScreen(app, "Edit Waypoint"); }, 15000)) << app.Output();
  // The menu still open names the waypoint as it is now.
  const bool bRenamed = WaitFor([&] { return Shows(app, "Waypoint XP002"); }, 15000);
  KeepPng(app, "express_menu_renamed.png");
  EXPECT_TRUE(bRenamed) << "the row keeps the old name";
  EXPECT_FALSE(Shows(app, "Waypoint WP002"));
  ASSERT_TRUE(MenusClosed(app, "XP002")) << app.Output();

  // "Cursor To Waypoint": the picker over the whole list.
  ASSERT_TRUE(ExpressMenuWith(app, "Cursor To Waypoint")) << app.Output();
  ASSERT_TRUE(AppSelectMenuRow(app, "Cursor To Waypoint", 12)) << app.Output();
  ASSERT_TRUE(Tap(app, APP_KEY_RIGHT));
  ASSERT_TRUE(WaitFor([&] { return Shows(app, "Select Waypoint To Move Cursor To"); }, 15000)) << app.Output();
  AppSleep(1000);
  const bool bList = WaitFor([&] { return Shows(app, "Chart Declutter") && Shows(app, "Cursor To Waypoint"); }, 5000);
  KeepPng(app, "express_menu_picker.png");
  EXPECT_TRUE(bList) << "the express menu behind the picker is one row";

  // The pick (the list in name order: WP001 first) closes the menus.
  ASSERT_TRUE(Tap(app, APP_KEY_DOWN, 600));
  ASSERT_TRUE(Tap(app, APP_KEY_RIGHT, 600));
  ASSERT_TRUE(WaitFor([&] { return !Shows(app, "Select Waypoint To Move Cursor To"); }, 15000)) << app.Output();
  const bool bClosed = WaitFor(
      [&] {
        // The cursor bar's longitude in the top band (the card lies at E 10
        // degrees 48'), and no menu.
        Picture p;
        unsigned x = 0, row = 0;
        return ShownPicture(app, &p) && FindText(p, "E 010", &x, &row, std_16x17_font_def_ptr, true) && row < 49 &&
               !AppShowsText(p, "Cursor To Waypoint");
      },
      15000);
  KeepPng(app, "express_menu_cursor_to.png");
  EXPECT_TRUE(bClosed) << "the express menu stays open over the cursor bar";
  app.Stop();
}
