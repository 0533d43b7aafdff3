// The route's dialogs in Russian through the whole program, in the
// simulator with a route of three waypoints in the store: "Edit" shows the
// word "Visible" ("Видимый") whole, left of its check box, and "Info" shows
// the footer's lines whole inside their frame, the creation date a blank
// after the time, and a leg's length clear of its bearing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app_support.h"
#include "common/ui_text_catalog.h"
#include "graphics/u_fonts.h"
#include "navdata/t_nav_data.h"
#include "pelvar_test.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRlLang = LANGUAGE_RUSSIAN;
// 2008-06-14 06:00:00 UTC, the morning of the simulator's day.
constexpr U32 kRlCreated = 1213423200;

const char* RlText(const char* name) {
  const UI_TEXT_CATALOG_ENTRY* e = pUiTextEntry(name);
  return e != nullptr ? e->apcText[kRlLang] : "";
}

// Three numbered waypoints and "RT001" over them; the unit past its first
// start, in Russian.
void RlWriteStore(const std::string& base) {
  AppWriteNumberedWaypoints(base, 3);
  ROUTE r{};
  r.nCount = 3;
  r.u32DateTime = kRlCreated;
  std::strcpy(r.sName, "RT001");
  for (U32 k = 0; k < (U32)MAX_ROUTE_POINTS; k++) r.anWaypoint[k] = k < 3 ? (U16)(10 + k) : NAV_NO_ITEM;
  U8 image[ROUTE_RECORD_SIZE];
  T_NAV_DATA_vEncodeRoute(&r, image);
  AppWriteStoreRecord(base + "/routes", '\x03', 0, image, sizeof image);
  AppWriteNvram({{FCID("SLNG"), (U32)kRlLang}, {FCID("SQCD"), 1}});
}

bool RlTap(AppProcess& app, int key, int ms = 450) {
  const bool ok = app.Tap(key);
  AppSleep(ms);
  return ok;
}

bool RlSmall(AppProcess& app, const char* text) { return AppShowsInFont(app, text, std_11x14_font_def_ptr); }

// From a view: MENU until the main menu shows, tab by tab to "Waypoints,
// Routes, Tracks", RIGHT; whether the window logged itself open.
bool RlOpenManager(AppProcess& app) {
  if (!WaitFor(
          [&] {
            return app.Tap(APP_KEY_MENU) &&
                   WaitFor([&] { return AppShowsInFont(app, RlText("Arrival_Alarm"), std_16x17_font_def_ptr); }, 4000);
          },
          40000))
    return false;
  for (int tab = 0; tab < 10; tab++) {
    if (!RlTap(app, APP_KEY_RIGHT, 400)) return false;
    if (AppSelectMenuRow(app, RlText("Waypoints_Routes_Tracks"), 16))
      return app.Tap(APP_KEY_RIGHT) && Logged(app, "navigation data manager: window open", 20000);
    if (!RlTap(app, APP_KEY_EXIT, 400)) return false;
  }
  return false;
}

// The route's menu from the list: the route highlighted (the info panel
// names it), RIGHT, the menu's "Add/Remove" shown.
bool RlRouteMenu(AppProcess& app) {
  Picture p;
  const auto named = [&] {
    if (!ShownPicture(app, &p)) return false;
    // The list and the preview (which labels the route too) left out.
    for (unsigned row = 0; row < p.height; row++)
      for (unsigned x = 0; x < p.width; x++)
        if (x < 402 || row < 600 - 351) std::memset(&p.pixels[((size_t)row * p.width + x) * 3], 0, 3);
    unsigned x = 0, row = 0;
    return FindText(p, "RT001", &x, &row, std_11x14_font_def_ptr);
  };
  for (int i = 0; i < 6; i++) {
    if (WaitFor(named, 2500)) break;
    if (!RlTap(app, APP_KEY_DOWN)) return false;
  }
  return RlTap(app, APP_KEY_RIGHT) && WaitFor([&] { return RlSmall(app, RlText("Mgr_Add_Remove")); }, 15000);
}

// Whether the route info shows a leg's bearing whole: its unit found, then
// in the rows of that line "000°ист" to "360°ист", one whole.
bool RlBearingWhole(AppProcess& app) {
  Picture p;
  unsigned x = 0, row = 0;
  const std::string unit = RlText("Degrees_T");
  if (!ShownPicture(app, &p) || !FindText(p, unit.c_str(), &x, &row, std_11x14_font_def_ptr)) return false;
  // The line's rows alone, a few more above and below.
  Picture band;
  const unsigned top = row >= 4 ? row - 4 : 0, h = std::min(p.height - top, 32u);
  band.width = p.width;
  band.height = h;
  band.pixels.assign(p.pixels.begin() + (size_t)top * p.width * 3, p.pixels.begin() + (size_t)(top + h) * p.width * 3);
  for (int b = 0; b <= 360; b++) {
    char text[32];
    std::snprintf(text, sizeof text, "%03d%s", b, unit.c_str());
    if (FindText(band, text, &x, &row, std_11x14_font_def_ptr)) return true;
  }
  return false;
}

}  // namespace

TEST(RouteDialogLanguageApp, RussianRouteEditAndInfoStandClearOfTheirFrames) {
  U_FONTS_vSelectFontSet(static_cast<LANGUAGE>(kRlLang));  // the test's fonts are the language's set
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  AppInstallSimulationFile(base);
  RlWriteStore(base);
  AppProcess app(base, "fake_transducer nodisclaimer");
  ASSERT_TRUE(AppStartFromOptions(app, kRlLang)) << app.Output();
  ASSERT_TRUE(Logged(app, "NAVSTORE: 3 waypoints", 60000)) << app.Output();
  ASSERT_TRUE(Logged(app, "sonar menus: 2D views and menus of transducer 10", 60000)) << app.Output();
  ASSERT_TRUE(WaitFor([&] { return AppNavTabs(app); }, 30000)) << app.Output();
  AppSleep(1500);
  ASSERT_TRUE(RlOpenManager(app)) << app.Output();

  // "Edit", the fourth entry of the route's menu: "Edit Route".
  ASSERT_TRUE(RlRouteMenu(app)) << app.Output();
  for (int i = 0; i < 3; i++) ASSERT_TRUE(RlTap(app, APP_KEY_DOWN, 350));
  ASSERT_TRUE(RlTap(app, APP_KEY_RIGHT));
  ASSERT_TRUE(WaitFor([&] { return AppShowsInFont(app, RlText("Edit_Route_Title"), std_16x17_font_def_ptr, true); }, 15000))
      << app.Output();
  EXPECT_TRUE(WaitFor([&] { return RlSmall(app, RlText("Visible")); }, 5000)) << "\"Visible\" not whole: under its box";
  KeepPng(app, "route_edit_ru.png");
  ASSERT_TRUE(RlTap(app, APP_KEY_EXIT, 800));
  ASSERT_TRUE(WaitFor([&] { return !AppShowsInFont(app, RlText("Edit_Route_Title"), std_16x17_font_def_ptr, true); }, 15000))
      << app.Output();

  // "Info", the sixth entry: the footer's two lines whole, the date a blank
  // after the time ("06:00:00 AM" in UTC, the unit's zone).
  ASSERT_TRUE(RlRouteMenu(app)) << app.Output();
  for (int i = 0; i < 5; i++) ASSERT_TRUE(RlTap(app, APP_KEY_DOWN, 350));
  ASSERT_TRUE(RlTap(app, APP_KEY_RIGHT));
  ASSERT_TRUE(Logged(app, "navigation data manager: route info of \"RT001\", 2 legs", 20000)) << app.Output();
  const std::string count = std::string("3 ") + RlText("Waypoints");
  EXPECT_TRUE(WaitFor([&] { return RlSmall(app, count.c_str()); }, 15000)) << "the count touches the frame";
  EXPECT_TRUE(RlSmall(app, "AM 06/14/08")) << "no blank between the time and the date";
  KeepPng(app, "route_info_ru.png");
  // A leg's bearing, "°ист" after three digits, stands whole beside its
  // length (which ran into its digits).
  EXPECT_TRUE(WaitFor([&] { return RlBearingWhole(app); }, 10000)) << "the length runs into the bearing";
  ASSERT_TRUE(RlTap(app, APP_KEY_EXIT));
  app.Stop();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  fs::remove_all(base, ec);
}
