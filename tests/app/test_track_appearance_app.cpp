// The current track's appearance screen through the whole program: from
// the Nav tab's "Current Track" list, "Appearance" opens the screen; the
// style stepped from the wide line (3) to the thin one (2), EXIT asks "Save
// Changes?" and the yes answer stores "SNCP" 2.
#include <gtest/gtest.h>

#include <string>

#include "app_support.h"
#include "graphics/g_fonts.h"
#include "pelvar_test.h"

namespace {

bool TrackAppearanceShown(AppProcess& app, const char* text, const FONT_DEF* font = std_16x17_font_def_ptr) {
  Picture p;
  unsigned x = 0, row = 0;
  return ShownPicture(app, &p) && FindText(p, text, &x, &row, font);
}

bool TrackAppearanceTap(AppProcess& app, int code) {
  const bool ok = app.Tap(code);
  AppSleep(500);
  return ok;
}

}  // namespace

TEST(TrackAppearanceApp, StyleChangeOfTheCurrentTrackIsSaved) {
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  setenv("PELVAR_WATCH", "SNCP,SNCC,SCTV", 1);
  AppProcess app(base, "fake_transducer nodisclaimer");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "navigation: chart views and menus registered", 120000)) << app.Output();
  // The main menu once the first start's quick setup is left, then the Nav
  // tab found by its name (a loaded unit draws each tab late: counted
  // presses ran past it).
  ASSERT_TRUE(AppOpenMainMenuAfterFirstStart(app)) << app.Output();
  ASSERT_TRUE(AppRightToTab(app, "Nav")) << app.Output();
  ASSERT_TRUE(WaitFor([&] { return TrackAppearanceShown(app, "Current Track", std_11x14_font_def_ptr) ||
                                   TrackAppearanceShown(app, "Current Track"); }, 20000))
      << "no Current Track row in the Nav tab\n" << app.Output();
  ASSERT_TRUE(AppSelectMenuRow(app, "Current Track")) << app.Output();
  ASSERT_TRUE(TrackAppearanceTap(app, APP_KEY_RIGHT));  // the list, on its first action
  KeepPng(app, "track_current_track_list.png");
  // Recording: Save, Clear, Appearance, Stop Tracking.
  for (int code : {APP_KEY_DOWN, APP_KEY_DOWN, APP_KEY_RIGHT}) ASSERT_TRUE(TrackAppearanceTap(app, code));
  ASSERT_TRUE(WaitFor([&] { return TrackAppearanceShown(app, "Visibility"); }, 20000)) << app.Output();
  KeepPng(app, "track_appearance.png");
  for (int code : {APP_KEY_DOWN, APP_KEY_RIGHT, APP_KEY_UP}) ASSERT_TRUE(TrackAppearanceTap(app, code));
  KeepPng(app, "track_appearance_thin.png");
  ASSERT_TRUE(TrackAppearanceTap(app, APP_KEY_EXIT));
  ASSERT_TRUE(TrackAppearanceTap(app, APP_KEY_EXIT));
  ASSERT_TRUE(WaitFor([&] { return TrackAppearanceShown(app, "Save Changes?"); }, 10000)) << app.Output();
  ASSERT_TRUE(TrackAppearanceTap(app, APP_KEY_RIGHT));  // yes
  EXPECT_TRUE(Logged(app, "watch SNCP = 2 valid", 10000)) << app.Output();
  EXPECT_TRUE(WaitFor([&] { return !TrackAppearanceShown(app, "Visibility"); }, 10000));
}
