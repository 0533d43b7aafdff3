// Man overboard through the whole program, in the simulator: GOTO held
// starts it (the note on screen, the waypoint in internal flash), a second
// hold changes nothing, and "Cancel MOB Navigation" in the express menu ends
// it, the waypoint staying and no off-course tone sounding. The bar above
// the readouts gives the way back (bearing over distance) beside where and
// how long ago; the express menu's "Cancel MOB Navigation" and "Remove
// Target" carry their icons, and after the cancel the menu shows its list
// again (it was left drawn as the one row that took the cancel's place).
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <regex>
#include <string>

#include "app_support.h"
#include "graphics/g_fonts.h"
#include "navdata/t_nav_data.h"
#include "pelvar_test.h"

namespace {

constexpr int kGotoKey = 18;  // the keypad's go-to key
constexpr int kWaypointFileSize = 36;

bool NoteShown(AppProcess& app, const char* text) {
  Picture p;
  unsigned x = 0, row = 0;
  return ShownPicture(app, &p) && FindText(p, text, &x, &row, std_11x14_font_def_ptr);
}

// GOTO held until the program answers the long hold with a log line.
bool HoldGoto(AppProcess& app, const std::string& answer, size_t after) {
  if (!app.Key(kGotoKey, 1)) return false;
  const bool bAnswered = WaitFor([&] { return app.Output().find(answer, after) != std::string::npos; }, 30000);
  return app.Key(kGotoKey, 0) && bAnswered;
}

// Whether the express menu row of the text (16x17 font) has an icon like
// the row "Chart Declutter" (a 32-pixel icon before it): its text starts
// where that row's does, and its icon's place is drawn on.
bool RowWithIcon(AppProcess& app, const char* text) {
  Picture p;
  unsigned x = 0, row = 0, xd = 0, rowd = 0;
  if (!ShownPicture(app, &p) || !FindText(p, text, &x, &row, std_16x17_font_def_ptr) ||
      !FindText(p, "Chart Declutter", &xd, &rowd, std_16x17_font_def_ptr) || x != xd || x < 40)
    return false;
  // The row's own colour at its left edge, and something else where the
  // icon stands.
  const Rgb ground = p.At(x - 40, row + 8);
  int inked = 0;
  for (unsigned r = row; r < row + 16; r++)
    for (unsigned c = x - 36; c < x - 6; c++) inked += p.At(c, r) == ground ? 0 : 1;
  return inked > 40;
}

}  // namespace

TEST(ManOverboardApp, GotoHeldStartsItAndTheExpressMenuCancelsIt) {
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  AppProcess app(base, "fake_transducer nodisclaimer");
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "sonar menus: 2D views and menus of transducer 10", 60000)) << app.Output();
  AppSleep(600);
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  AppSleep(600);
  ASSERT_TRUE(AppToFull2DView(app)) << "no full-screen 2D view\n" << app.Output();

  ASSERT_TRUE(HoldGoto(app, "man overboard: waypoint", 0)) << app.Output();
  ASSERT_TRUE(WaitFor([&] { return NoteShown(app, "MOB navigation started"); }, 30000)) << app.Output();
  KeepPng(app, "mob_started.png");

  // The waypoint's file: status 3, icon 30, "MOB" and the local month, day,
  // hour and minute when it was stored (the clock runs on UTC; a fresh unit's
  // time zone is UTC - 5 h, without daylight saving).
  std::smatch m;
  const std::string out = app.Output();
  ASSERT_TRUE(std::regex_search(out, m, std::regex("man overboard: waypoint ([0-9]+)")));
  const std::string file = base + "/wpts/" + m[1].str();
  ASSERT_TRUE(WaitFor([&] { return pelvar_test_read(file).size() == kWaypointFileSize; }, 30000)) << file;
  const std::string bytes = pelvar_test_read(file);
  WAYPOINT w{};
  T_NAV_DATA_vDecodeWaypoint(reinterpret_cast<const U8*>(bytes.data()) + 8, &w);
  EXPECT_EQ(w.u8Status, WPT_STATUS_MOB);
  EXPECT_EQ(w.u8Icon, MOB_ICON);
  ASSERT_NE(w.u32DateTime, 0u);
  constexpr time_t kFreshZoneSeconds = -300 * 60;
  const time_t t = (time_t)w.u32DateTime + kFreshZoneSeconds;
  struct tm tm {};
  gmtime_r(&t, &tm);
  char expected[WAYPOINT_NAME_SIZE];
  std::snprintf(expected, sizeof expected, "MOB%02u%02u%02u%02u", (unsigned)(tm.tm_mon + 1) % 100u,
                (unsigned)tm.tm_mday % 100u, (unsigned)tm.tm_hour % 100u, (unsigned)tm.tm_min % 100u);
  EXPECT_STREQ(w.sName, expected);

  // A second hold: the same man overboard, no second waypoint.
  const size_t before = app.Output().size();
  ASSERT_TRUE(HoldGoto(app, "man overboard: already in progress", before)) << app.Output();
  EXPECT_EQ(AppWaypointFiles(base).size(), 1u);

  // The note goes by itself after five ticks (or at a key); then MENU,
  // "Cancel MOB Navigation", and Yes to the confirmation.
  if (!WaitFor([&] { return !NoteShown(app, "MOB navigation started"); }, 20000)) {
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
    ASSERT_TRUE(WaitFor([&] { return !NoteShown(app, "MOB navigation started"); }, 20000));
  }
  ASSERT_TRUE(app.Tap(APP_KEY_MENU));
  AppSleep(600);
  ASSERT_TRUE(AppSelectMenuRow(app, "Cancel MOB Navigation")) << app.Output();
  KeepPng(app, "mob_cancel_menu.png");
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  AppSleep(600);
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(Logged(app, "man overboard: navigation cancelled", 30000)) << app.Output();

  EXPECT_EQ(pelvar_test_read(file).size(), (size_t)kWaypointFileSize) << "the waypoint stays";
  EXPECT_EQ(pelvar_test_read(app.board + "/dev/buzzer0").find("tone 2600"), std::string::npos)
      << "an off-course tone sounded";
  app.Stop();
}

TEST(ManOverboardApp, TheBarGivesTheWayBackAndTheExpressMenuItsIconsAndItsList) {
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  AppProcess app(base, "fake_transducer nodisclaimer");
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "sonar menus: 2D views and menus of transducer 10", 60000)) << app.Output();
  AppSleep(600);
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  AppSleep(600);
  ASSERT_TRUE(AppToFull2DView(app)) << "no full-screen 2D view\n" << app.Output();
  ASSERT_TRUE(HoldGoto(app, "man overboard: waypoint", 0)) << app.Output();

  // The bar above the readouts (its rows some 110 to 160 from the bottom):
  // "Bearing" over "Distance" in its labels' font.
  const bool bWay = WaitFor(
      [&] {
        Picture p;
        unsigned xb = 0, rb = 0, xd = 0, rd = 0;
        return ShownPicture(app, &p) && FindText(p, "Bearing", &xb, &rb, std_11x14_font_def_ptr, true) &&
               FindText(p, "Distance", &xd, &rd, std_11x14_font_def_ptr, true) && rb > 400 && rd > rb && xd == xb;
      },
      30000);
  KeepPng(app, "mob_bar.png");
  EXPECT_TRUE(bWay) << "no bearing and distance in the man-overboard bar";

  if (!WaitFor([&] { return !NoteShown(app, "MOB navigation started"); }, 20000)) {
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
    ASSERT_TRUE(WaitFor([&] { return !NoteShown(app, "MOB navigation started"); }, 20000));
  }
  // The express menu: the two rows with their icons.
  ASSERT_TRUE(app.Tap(APP_KEY_MENU));
  ASSERT_TRUE(WaitFor([&] { return AppShowsInFont(app, "Remove Target", std_16x17_font_def_ptr); }, 20000))
      << app.Output();
  KeepPng(app, "mob_express_menu.png");
  EXPECT_TRUE(WaitFor([&] { return RowWithIcon(app, "Cancel MOB Navigation"); }, 5000)) << "no icon";
  EXPECT_TRUE(WaitFor([&] { return RowWithIcon(app, "Remove Target"); }, 5000)) << "no icon";

  // The cancel, confirmed: the menu shows its rows again, not the one that
  // took the cancel's place alone.
  ASSERT_TRUE(AppSelectMenuRow(app, "Cancel MOB Navigation")) << app.Output();
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  AppSleep(600);
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(Logged(app, "man overboard: navigation cancelled", 30000)) << app.Output();
  const bool bList = WaitFor(
      [&] {
        return AppShowsInFont(app, "Cursor To Waypoint", std_16x17_font_def_ptr) &&
               AppShowsInFont(app, "Chart Declutter", std_16x17_font_def_ptr);
      },
      15000);
  KeepPng(app, "mob_cancelled_menu.png");
  EXPECT_TRUE(bList) << "the express menu is drawn with one row";
  EXPECT_FALSE(AppShowsInFont(app, "Cancel MOB Navigation", std_16x17_font_def_ptr));
  app.Stop();
}
