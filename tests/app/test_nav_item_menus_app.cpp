// The manager's item menus and the point picker through the whole program,
// in the simulator with two waypoints and a route over them in the store:
// a waypoint's menu offers "Edit" and "Save As" after the navigation
// entries; "Edit" renames the waypoint and "Save As" stores a copy under
// another name (both listed); a waypoint shown in the route has them too.
// GO TO then opens the point picker, whose detail box holds each text whole
// and apart: the latitude clear of the longitude, the longitude inside the
// box, the date a blank after the time.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app_support.h"
#include "graphics/g_string.h"
#include "graphics/nv_mercator.h"
#include "nav/u_nav.h"
#include "navdata/t_nav_data.h"
#include "pelvar_test.h"

namespace {

namespace fs = std::filesystem;

constexpr int kImGotoKey = 18;
// 2008-06-14 06:00:00 UTC, the morning of the simulator's day.
constexpr U32 kImCreated = 1213423200;

struct ImSeed {
  const char* name;
  POINT pt;
};
const ImSeed kImSeeds[] = {{"ISLE", AppSeedPlace(0)}, {"KELP", AppSeedPlace(3)}};

// The waypoints in slots 10 and 11, made that morning, and "TRIP" over
// them, in an old store without a group tree: the start links them into
// the root.
void ImWriteStore(const std::string& base) {
  int slot = 10;
  for (const ImSeed& s : kImSeeds) {
    WAYPOINT w{};
    w.u8Status = WPT_STATUS_SAVED;
    w.u32DateTime = kImCreated;
    w.pt = s.pt;
    std::snprintf(w.sName, sizeof w.sName, "%s", s.name);
    U8 image[WAYPOINT_RECORD_SIZE];
    T_NAV_DATA_vEncodeWaypoint(&w, image);
    AppWriteStoreRecord(base + "/wpts", '\x02', slot++, image, sizeof image);
  }
  ROUTE r{};
  r.nCount = 2;
  r.u32DateTime = kImCreated;
  std::strcpy(r.sName, "TRIP");
  for (U32 k = 0; k < (U32)MAX_ROUTE_POINTS; k++) r.anWaypoint[k] = k < 2 ? (U16)(10 + k) : NAV_NO_ITEM;
  U8 image[ROUTE_RECORD_SIZE];
  T_NAV_DATA_vEncodeRoute(&r, image);
  AppWriteStoreRecord(base + "/routes", '\x03', 0, image, sizeof image);
}

bool ImTap(AppProcess& app, int key, int ms = 450) {
  const bool ok = app.Tap(key);
  AppSleep(ms);
  return ok;
}

// The info panel right of the list (x past 401, below its preview) names
// the highlighted item.
bool ImHighlighted(AppProcess& app, const char* name) {
  Picture p;
  if (!ShownPicture(app, &p)) return false;
  // The list and the preview (which labels the waypoints too) left out.
  for (unsigned row = 0; row < p.height; row++)
    for (unsigned x = 0; x < p.width; x++)
      if (x < 402 || row < 600 - 351) std::memset(&p.pixels[((size_t)row * p.width + x) * 3], 0, 3);
  unsigned x = 0, row = 0;
  return FindText(p, name, &x, &row, std_11x14_font_def_ptr);
}

// DOWN until the item is highlighted (at most taps).
bool ImDownTo(AppProcess& app, const char* name, int taps = 8) {
  for (int i = 0; i <= taps; i++) {
    if (WaitFor([&] { return ImHighlighted(app, name); }, 2500)) return true;
    if (!ImTap(app, APP_KEY_DOWN)) return false;
  }
  return false;
}

bool ImSmall(AppProcess& app, const char* text) { return AppShowsInFont(app, text, std_11x14_font_def_ptr); }

// In a dialog whose name field has the focus: RIGHT onto its first letter,
// UP steps it to the next letter, RIGHT through the name confirms it, DOWN
// to the save row and RIGHT saves.
bool ImRenameAndSave(AppProcess& app, int downToSave) {
  if (!ImTap(app, APP_KEY_RIGHT, 300) || !ImTap(app, APP_KEY_UP, 300)) return false;
  for (int i = 0; i < 11; i++)
    if (!ImTap(app, APP_KEY_RIGHT, 250)) return false;
  for (int i = 0; i < downToSave; i++)
    if (!ImTap(app, APP_KEY_DOWN, 250)) return false;
  return app.Tap(APP_KEY_RIGHT);
}

// Where a text stands in the picker's detail box (x 209 to 591, picture
// rows 514 to 592) in either of its fonts: its cell's left edge, its width
// and the font; false when it is not there whole.
struct ImFound {
  unsigned x = 0, w = 0;
  const FONT_DEF* font = nullptr;
};
bool ImInDetailBox(const Picture& shown, const char* text, ImFound* f) {
  Picture p = shown;
  for (unsigned row = 0; row < p.height; row++)
    for (unsigned x = 0; x < p.width; x++)
      if (row < 514 || row > 592 || x < 209 || x > 591) std::memset(&p.pixels[((size_t)row * p.width + x) * 3], 0, 3);
  for (const FONT_DEF* font : {std_16x17_font_def_ptr, std_11x14_font_def_ptr}) {
    unsigned x = 0, row = 0;
    if (FindText(p, text, &x, &row, font)) {
      *f = ImFound{x, G_STRING_u32GetWidth(font, text), font};
      return true;
    }
  }
  return false;
}

}  // namespace

TEST(NavItemMenusApp, AWaypointIsEditedAndSavedAsFromItsMenuAndThePickerShowsItsDetailsApart) {
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  AppInstallSimulationFile(base);
  ImWriteStore(base);
  AppProcess app(base, "fake_transducer nodisclaimer");
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "NAVSTORE: 2 waypoints", 60000)) << app.Output();
  ASSERT_TRUE(Logged(app, "sonar menus: 2D views and menus of transducer 10", 60000)) << app.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
  ASSERT_TRUE(AppNavTabs(app)) << app.Output();
  ASSERT_TRUE(AppOpenNavManager(app)) << app.Output();

  // ISLE's menu: the navigation entries, then "Edit" and "Save As".
  ASSERT_TRUE(ImDownTo(app, "ISLE")) << app.Output();
  ASSERT_TRUE(ImTap(app, APP_KEY_RIGHT));
  ASSERT_TRUE(WaitFor([&] { return ImSmall(app, "Cursor To"); }, 15000)) << app.Output();
  EXPECT_TRUE(WaitFor([&] { return ImSmall(app, "Edit") && ImSmall(app, "Save As"); }, 5000)) << "no Edit, no Save As";
  KeepPng(app, "item_menu_waypoint.png");
  // "Edit", the fifth entry: the waypoint's dialog, the name changed to
  // JSLE and saved.
  for (int i = 0; i < 4; i++) ASSERT_TRUE(ImTap(app, APP_KEY_DOWN, 350));
  ASSERT_TRUE(ImTap(app, APP_KEY_RIGHT));
  ASSERT_TRUE(WaitFor([&] { return ImSmall(app, "Latitude") && ImSmall(app, "ISLE"); }, 15000)) << app.Output();
  KeepPng(app, "item_menu_edit_dialog.png");
  ASSERT_TRUE(ImRenameAndSave(app, 5));
  ASSERT_TRUE(Logged(app, "navigation data manager: waypoint 10 edited, \"JSLE\"", 20000)) << app.Output();
  EXPECT_TRUE(WaitFor([&] { return AppManagerListShows(app, "JSLE") && !AppManagerListShows(app, "ISLE"); }, 15000));
  // "Save As", the sixth entry: a copy named KSLE beside it.
  ASSERT_TRUE(ImDownTo(app, "JSLE")) << app.Output();
  ASSERT_TRUE(ImTap(app, APP_KEY_RIGHT));
  ASSERT_TRUE(WaitFor([&] { return ImSmall(app, "Save As"); }, 15000)) << app.Output();
  for (int i = 0; i < 5; i++) ASSERT_TRUE(ImTap(app, APP_KEY_DOWN, 350));
  ASSERT_TRUE(ImTap(app, APP_KEY_RIGHT));
  ASSERT_TRUE(WaitFor([&] { return AppShowsInFont(app, "Save as Waypoint", std_16x17_font_def_ptr, true); }, 15000))
      << app.Output();
  KeepPng(app, "item_menu_save_as_dialog.png");
  ASSERT_TRUE(ImRenameAndSave(app, 1));
  ASSERT_TRUE(Logged(app, "navigation data manager: waypoint 10 saved as ", 20000)) << app.Output();
  EXPECT_TRUE(Logged(app, ", \"KSLE\"", 5000)) << app.Output();
  EXPECT_TRUE(WaitFor([&] { return AppManagerListShows(app, "KSLE") && AppManagerListShows(app, "JSLE"); }, 15000));
  KeepPng(app, "item_menu_saved_as.png");

  // The route opened: its waypoint's menu ("Reorder" first) has them too.
  ASSERT_TRUE(ImDownTo(app, "TRIP")) << app.Output();
  ASSERT_TRUE(ImTap(app, APP_KEY_RIGHT));
  ASSERT_TRUE(WaitFor([&] { return ImSmall(app, "Add/Remove"); }, 15000)) << app.Output();
  ASSERT_TRUE(ImTap(app, APP_KEY_RIGHT));  // "Open"
  ASSERT_TRUE(ImDownTo(app, "KELP")) << app.Output();
  ASSERT_TRUE(ImTap(app, APP_KEY_RIGHT));
  ASSERT_TRUE(WaitFor([&] { return ImSmall(app, "Reorder"); }, 15000)) << app.Output();
  EXPECT_TRUE(WaitFor([&] { return ImSmall(app, "Edit") && ImSmall(app, "Save As"); }, 5000)) << "not in the route's";
  KeepPng(app, "item_menu_route_waypoint.png");

  // Out of the window; GO TO: the picker, its detail box of a waypoint.
  for (int i = 0; i < 6 && !Logged(app, "navigation data manager: window closed", 0); i++)
    ASSERT_TRUE(ImTap(app, APP_KEY_EXIT, 800));
  ASSERT_TRUE(Logged(app, "navigation data manager: window closed", 20000)) << app.Output();
  const auto picker = [&] {
    return AppShowsInFont(app, "Select Point to Go To", std_16x17_font_def_ptr, true) ||
           ImSmall(app, "Select Point to Go To");
  };
  // GO TO once the view has the keys again.
  ASSERT_TRUE(WaitFor([&] { return app.Tap(kImGotoKey) && WaitFor(picker, 4000); }, 30000)) << app.Output();
  // The first point, or the next: one whose details the box shows.
  Picture p;
  ImFound created, am, date;
  const auto boxShown = [&] {
    return ShownPicture(app, &p) && ImInDetailBox(p, "Created:", &created) && ImInDetailBox(p, "06/14/08", &date);
  };
  for (int i = 0; i < 3 && !WaitFor(boxShown, 3000); i++) ASSERT_TRUE(ImTap(app, APP_KEY_DOWN));
  ASSERT_TRUE(boxShown()) << app.Output();
  KeepPng(app, "picker_details.png");
  // The date a blank after the time's "AM", in one font.
  ASSERT_TRUE(ImInDetailBox(p, "AM", &am));
  EXPECT_EQ(am.font, date.font);
  EXPECT_GE(date.x, am.x + am.w + G_STRING_u32GetWidth(date.font, " ") - 1) << "the date over the time";
  // The position of one of the waypoints: latitude and longitude whole,
  // apart, inside the box.
  bool bPosition = false;
  for (const ImSeed& s : kImSeeds) {
    POSITION pos{};
    ASSERT_EQ(nv_MeterToDegr(&s.pt, &pos), NV_SUCCESS);
    char lat[U_NAV_POSITION_TEXT_SIZE], lon[U_NAV_POSITION_TEXT_SIZE];
    U_NAV_vFormatPosition(D_POSITION_LAT, pos.lat, lat, F_DD_MM_MMM, 0, IPS_SPACE);
    U_NAV_vFormatPosition(D_POSITION_LON, pos.lon, lon, F_DD_MM_MMM, 0, IPS_SPACE);
    ImFound fLat, fLon;
    if (!ImInDetailBox(p, lat, &fLat) || !ImInDetailBox(p, lon, &fLon)) continue;
    bPosition = true;
    EXPECT_EQ(fLat.font, fLon.font);
    EXPECT_GE(fLon.x, fLat.x + fLat.w + G_STRING_u32GetWidth(fLon.font, " ") - 1) << lat << " runs into " << lon;
    EXPECT_LE(fLon.x + fLon.w, 588u) << lon << " past the box";
  }
  EXPECT_TRUE(bPosition) << "neither waypoint's position is shown whole";
  ASSERT_TRUE(ImTap(app, APP_KEY_EXIT));
  app.Stop();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  fs::remove_all(base, ec);
}
