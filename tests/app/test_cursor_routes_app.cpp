// The express menu of a waypoint used by two stored routes, through the
// whole program. Waypoints and routes are put in an old store without a
// group tree (the start links them into the root it builds): hubs north of
// the metric simulator's start, one every 300 m (however far the boat drove
// before the cursor moves, one still lies ahead of it), each the last point
// of two routes, "ALPHA<n>" from a point east of it and "BRAVO<n>" from a
// point west of it. In the chart view the cursor moves north until it
// snaps onto a hub: MENU shows "Waypoint" and the two "Route" items; "Travel
// Forward" on ALPHA shows "Navigation begun along route ALPHA<n>", and its
// "Delete" is then refused with "This Route is in use and cannot be
// deleted", the route file kept, while the boat heads for the route's
// first point. With "Connected Transducer" set to the Compact Sidescan the
// Views tab offers the chart's side and down combinations.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "app_support.h"
#include "graphics/g_fonts.h"
#include "navdata/t_nav_data.h"
#include "pelvar_test.h"

namespace {

namespace fs = std::filesystem;

constexpr int kHubs = 6;
constexpr S32 kNorth = 160;    // Mercator metres from the boat's start to the first hub
constexpr S32 kSpacing = 300;  // between the hubs
constexpr S32 kAside = 320;    // the routes' other points, east and west of their hub
// The simulator's start on a metric unit (Mercator metres).
constexpr POINT kSimulatorStart{-117220, 6532084};

std::string Header(U8 type, U8 version, U16 index) {
  return {'\x10', '\x42', '\x02', '\x00', (char)type, (char)version, (char)(index & 0xFF), (char)(index >> 8)};
}

void WriteWaypoint(const std::string& base, int slot, const char* name, POINT pt) {
  WAYPOINT w{};
  w.u8Status = WPT_STATUS_SAVED;
  w.u32DateTime = 4000 + (U32)slot;
  w.pt = pt;
  std::snprintf(w.sName, sizeof w.sName, "%s", name);
  U8 image[WAYPOINT_RECORD_SIZE];
  T_NAV_DATA_vEncodeWaypoint(&w, image);
  std::ofstream(base + "/wpts/" + std::to_string(slot), std::ios::binary)
      << Header(2, 3, (U16)slot) << std::string((const char*)image, sizeof image);
}

void WriteRoute(const std::string& base, int slot, const char* name, U16 first, U16 last) {
  ROUTE r{};
  r.nCount = 2;
  r.u32DateTime = 5000 + (U32)slot;
  r.anWaypoint[0] = first;
  r.anWaypoint[1] = last;
  for (U32 k = 2; k < (U32)MAX_ROUTE_POINTS; k++) r.anWaypoint[k] = NAV_NO_ITEM;
  std::snprintf(r.sName, sizeof r.sName, "%s", name);
  U8 image[ROUTE_RECORD_SIZE];
  T_NAV_DATA_vEncodeRoute(&r, image);
  std::ofstream(base + "/routes/" + std::to_string(slot), std::ios::binary)
      << Header(3, 3, (U16)slot) << std::string((const char*)image, sizeof image);
}

// Hub n in waypoint slot 10 + 3n, its east and west points after it; route
// 2n is ALPHA<n> (east point, hub), route 2n + 1 BRAVO<n> (west point, hub).
void WriteStore(const std::string& base) {
  fs::create_directories(base + "/wpts");
  fs::create_directories(base + "/routes");
  const POINT boat = kSimulatorStart;
  for (int n = 0; n < kHubs; n++) {
    const int hub = 10 + 3 * n;
    const S32 y = boat.y + kNorth + n * kSpacing;
    char name[16];
    std::snprintf(name, sizeof name, "HUB%d", n);
    WriteWaypoint(base, hub, name, POINT{boat.x, y});
    std::snprintf(name, sizeof name, "EAST%d", n);
    WriteWaypoint(base, hub + 1, name, POINT{boat.x + kAside, y - kAside / 2});
    std::snprintf(name, sizeof name, "WEST%d", n);
    WriteWaypoint(base, hub + 2, name, POINT{boat.x - kAside, y + kAside / 2});
    std::snprintf(name, sizeof name, "ALPHA%d", n);
    WriteRoute(base, 2 * n, name, (U16)(hub + 1), (U16)hub);
    std::snprintf(name, sizeof name, "BRAVO%d", n);
    WriteRoute(base, 2 * n + 1, name, (U16)(hub + 2), (U16)hub);
  }
}

// The chart view, the cursor moved north until the routes of a hub are
// dealt to the cursor's route slots: the hub's number, or -1.
int CursorOnHub(AppProcess& app) {
  if (!AppViewTo(app, 28, 24)) return -1;
  static const std::regex kSlot1("register index 1\\(route index ([0-9]+)\\)");
  for (int i = 0; i < 14; i++) {
    const size_t before = app.Output().size();
    if (!app.Tap(APP_KEY_UP)) return -1;
    int hub = -1;
    WaitFor(
        [&] {
          const std::string out = app.Output().substr(before);
          std::smatch m;
          if (std::regex_search(out, m, kSlot1)) hub = std::stoi(m[1].str()) / 2;
          return hub >= 0;
        },
        3000);
    if (hub >= 0) return hub;
  }
  return -1;
}

// The express menu shows one row at a time: the row with the text is
// looked for downwards, then upwards.
bool SelectRow(AppProcess& app, const char* text, int taps = 8) {
  if (AppSelectMenuRow(app, text, taps)) return true;
  for (int i = 0; i < 2 * taps; i++) {
    Picture p;
    if (ShownPicture(app, &p) && AppRowSelected(p, text)) return true;
    if (!app.Tap(APP_KEY_UP)) return false;
    AppSleep(400);
  }
  return false;
}

// In the open express menu: the row of the route, RIGHT; its list is open
// (its last entry, "Delete", shown).
bool OpenRouteList(AppProcess& app, const std::string& route) {
  if (!SelectRow(app, ("Route " + route).c_str())) return false;
  AppSleep(400);
  if (!app.Tap(APP_KEY_RIGHT)) return false;
  return WaitFor([&] { return AppOnScreen(app, "Delete"); }, 10000);
}

bool Choose(AppProcess& app, int downs) {
  for (int i = 0; i < downs; i++) {
    if (!app.Tap(APP_KEY_DOWN)) return false;
    AppSleep(600);
  }
  AppSleep(600);
  return app.Tap(APP_KEY_RIGHT);
}

}  // namespace

TEST(CursorRoutesApp, AWaypointOfTwoRoutesTravelsOneAndRefusesItsDeletion) {
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  WriteStore(base);
  AppProcess app(base, "fake_transducer nodisclaimer");
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "navigation: chart views and menus registered", 60000)) << app.Output();
  // The sonar's menus come last; a menu opened before them is closed when
  // they register.
  ASSERT_TRUE(Logged(app, "sonar menus: views of the sonar sources", 60000)) << app.Output();
  AppLeaveQuickSetup(app);  // the first start's, when it still shows
  const int hub = CursorOnHub(app);
  ASSERT_GE(hub, 0) << "the cursor never reached a hub\n" << app.Output();
  const std::string alpha = "ALPHA" + std::to_string(hub), bravo = "BRAVO" + std::to_string(hub);

  // MENU: "Waypoint HUB<n>" and both routes' rows; ALPHA's list offers
  // "Travel Forward" first.
  ASSERT_TRUE(app.Tap(APP_KEY_MENU));
  ASSERT_TRUE(WaitFor([&] { return AppOnScreen(app, "Route"); }, 15000)) << app.Output();
  AppSleep(500);
  const std::string waypoint = "Waypoint HUB" + std::to_string(hub);
  EXPECT_TRUE(SelectRow(app, waypoint.c_str())) << "no Waypoint item";
  EXPECT_TRUE(SelectRow(app, ("Route " + bravo).c_str())) << "no second Route item";
  ASSERT_TRUE(OpenRouteList(app, alpha)) << app.Output();
  EXPECT_TRUE(AppOnScreen(app, "Travel Forward"));
  KeepPng(app, "cursor_routes_list.png");
  ASSERT_TRUE(Choose(app, 0));
  const std::string begun = "Navigation begun along route " + alpha;
  ASSERT_TRUE(WaitFor([&] { return AppOnScreen(app, begun.c_str()); }, 20000)) << app.Output();
  ASSERT_TRUE(Logged(app, "travel route " + std::to_string(2 * hub) + " forward", 10000)) << app.Output();
  // The boat heads for the route's first point: its name is the destination.
  const std::string first = "EAST" + std::to_string(hub);
  EXPECT_TRUE(WaitFor([&] { return AppOnScreen(app, first.c_str()); }, 20000)) << "not heading for " << first;
  KeepPng(app, "cursor_routes_travel.png");

  // While it is travelled its item has Edit and Delete; Delete asks, and
  // "Yes" is refused with the data manager's note.
  ASSERT_TRUE(OpenRouteList(app, alpha)) << app.Output();
  EXPECT_FALSE(AppOnScreen(app, "Travel Forward"));
  const size_t beforeDelete = app.Output().size();
  ASSERT_TRUE(Choose(app, 1));
  AppSleep(1500);
  KeepPng(app, "cursor_routes_delete_asks.png");
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(WaitFor(
      [&] {
        return app.Output().find("is being travelled, not deleted", beforeDelete) != std::string::npos;
      },
      20000))
      << app.Output();
  EXPECT_TRUE(WaitFor([&] { return AppOnScreen(app, "This Route is in use and cannot be deleted"); }, 10000));
  KeepPng(app, "cursor_routes_delete_refused.png");
  EXPECT_TRUE(fs::exists(base + "/routes/" + std::to_string(2 * hub))) << "the travelled route was deleted";
  app.Stop();
  std::error_code ec;
  fs::remove_all(base, ec);
}

// The Sonar tab's "Connected Transducer" set to the Compact Sidescan
// (transducer 9) in the Simulator: the Views tab offers the chart's side
// and down imaging combinations.
TEST(CursorRoutesApp, CompactSidescanOffersTheChartSideAndDownCombinations) {
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  AppProcess app(base, "fake_transducer nodisclaimer");
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "navigation: chart views and menus registered", 60000)) << app.Output();
  ASSERT_TRUE(Logged(app, "sonar menus: 2D views and menus of transducer 10", 60000)) << app.Output();
  AppLeaveQuickSetup(app);  // the first start's, when it still shows
  AppSleep(3000);           // the transducer selection is applied 2 s after its last change
  // The view's express menu, the main menu, the Sonar tab after Alarms.
  for (int code : {APP_KEY_MENU, APP_KEY_MENU, APP_KEY_RIGHT}) {
    ASSERT_TRUE(app.Tap(code));
    AppSleep(600);
  }
  ASSERT_TRUE(AppSelectMenuRow(app, "Connected Transducer", 30)) << app.Output();
  const size_t before = app.Output().size();
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(WaitFor(
      [&] {
        return app.Output().find("sonar menus: 2D views and menus of transducer 9", before) != std::string::npos;
      },
      20000))
      << app.Output();
  AppSleep(3000);
  // EXIT up to the tabs, then Nav, Chart, Setup and Views.
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  AppSleep(600);
  for (int i = 0; i < 4; i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
    AppSleep(600);
  }
  const bool bDown = SelectRow(app, "Chart/Down Combo View", 30);
  KeepPng(app, "combo_views_compact_sidescan.png");
  EXPECT_TRUE(bDown) << app.Output();
  EXPECT_TRUE(SelectRow(app, "Chart/Side Combo View", 30)) << app.Output();
  app.Stop();
  std::error_code ec;
  fs::remove_all(base, ec);
}
