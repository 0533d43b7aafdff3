// The power-key quick menu and the shortcut keys of the whole program as a
// person uses them, headless, through the keypad FIFO: a short POWER press
// opens the quick menu at the top of the screen (seen in a PNG), west steps
// on "Light" write the brightness stand-ins by the table of the board
// revision, EXIT closes it and holding POWER still powers off; a soft key
// held 2 s keeps the view (with "Shortcut Saved" and the double beep on the
// buzzer stand-in), and after a restart a short press shows it again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_support.h"
#include "graphics/g_color.h"
#include "ui/t_display_menu.h"
#include "pelvar_test.h"
#include "system/h_database.h"
#include "system/h_nvram.h"

namespace {

constexpr int W = 800, H = 600;
constexpr int APP_KEY_SOFT_1 = 48, APP_KEY_SOFT_2 = 33;

std::string Backlight(const AppProcess& app) {
  return pelvar_test_read(app.board + "/sys/class/backlight/lcd-bl/brightness") + "/" +
         pelvar_test_read(app.board + "/sys/class/backlight/pwm-backlight/brightness");
}

// Into the simulator and past its first-start quick setup.
bool StartPastQuickSetup(AppProcess& app) {
  if (!AppStartFromOptions(app)) return false;
  AppSleep(1500);
  const bool ok = app.Tap(APP_KEY_EXIT);
  AppSleep(600);
  return ok;
}

bool TapAndWait(AppProcess& app, int code) {
  const bool ok = app.Tap(code);
  AppSleep(400);
  return ok;
}

// The PNG of the screen shows the quick menu of three rows where the display
// task puts it: the frame, the selected top row and the plain rows.
bool ShowsQuickMenu(AppProcess& app, const std::string& name, int selectedRow) {
  KeepPng(app, name);
  Picture p;
  if (!p.Load(app.base + "/" + name)) return false;
  H_DATABASE_vInit();
  POINT ll;
  S32 width = 0, height = 0;
  T_DISPLAY_vMenuPlace(W, H, &ll, &width, &height);
  if (height != 3 * T_DISPLAY_MENU_ROW_HEIGHT) return false;
  auto at = [&](S32 x, S32 y) { return p.At((unsigned)x, (unsigned)(H - 1 - y)); };
  const S32 edge = ll.x + width - 2;
  for (int row = 0; row < 3; row++) {
    const S32 y = ll.y + height - T_DISPLAY_MENU_ROW_HEIGHT * row - 31;
    if (!(at(edge, y) == Expand(gCOLOR_pcolColorTable[row == selectedRow ? 64 : 65]))) return false;
  }
  return at(ll.x - 3, ll.y + height / 2) == Expand(gCOLOR_pcolColorTable[67]);
}

int CountTones(const AppProcess& app, const std::string& hz) {
  const std::string record = pelvar_test_read(app.board + "/dev/buzzer0");
  int n = 0;
  for (size_t at = record.find(" tone " + hz + "\r"); at != std::string::npos;
       at = record.find(" tone " + hz + "\r", at + 1))
    n++;
  for (size_t at = record.find(" tone " + hz + "\n"); at != std::string::npos;
       at = record.find(" tone " + hz + "\n", at + 1))
    n++;
  return n;
}

struct Board {
  const char* revision;
  std::vector<std::string> down;  // analogue/digital at levels 10, 9, 8, 7
};
void PrintTo(const Board& b, std::ostream* os) { *os << "revision " << b.revision; }

class QuickMenuApp : public ::testing::TestWithParam<Board> {};

}  // namespace

TEST_P(QuickMenuApp, PowerOpensItLightStepsTheBacklightExitClosesIt) {
  const Board& board = GetParam();
  const std::string base = pelvar_test_base();
  const std::string revision = base + "/board/sys/module/board_am335x_vantrel/parameters";
  std::filesystem::create_directories(revision);
  std::ofstream(revision + "/system_id") << board.revision;

  AppProcess app(base, "fake_transducer nodisclaimer");
  ASSERT_TRUE(StartPastQuickSetup(app)) << app.Output();
  std::vector<U32> before, after;
  ASSERT_TRUE(app.ShownScreen(&before));
  EXPECT_EQ(Backlight(app), board.down[0]);

  // A short POWER press: the menu, on "Sonar".
  ASSERT_TRUE(TapAndWait(app, APP_KEY_POWER));
  EXPECT_TRUE(WaitFor([&] { return ShowsQuickMenu(app, "quickmenu_open.png", 0); }, 15000)) << app.Output();

  // Down to "Light", then west: 9, 8, 7.
  // A loaded machine draws the step later than a person's pace.
  ASSERT_TRUE(TapAndWait(app, APP_KEY_DOWN));
  EXPECT_TRUE(WaitFor([&] { return ShowsQuickMenu(app, "quickmenu_light.png", 1); }, 15000)) << app.Output();
  for (int step = 1; step <= 3; step++) {
    ASSERT_TRUE(TapAndWait(app, APP_KEY_LEFT));
    EXPECT_TRUE(WaitFor([&] { return Backlight(app) == board.down[step]; }, 10000))
        << step << ": " << Backlight(app);
  }
  KeepPng(app, "quickmenu_light_7.png");

  // EXIT closes it: the view of before shows again (the first screen is the
  // simulator's moving sonar picture, so the menu's box is what must go),
  // the new level stays.
  ASSERT_TRUE(TapAndWait(app, APP_KEY_EXIT));
  EXPECT_TRUE(WaitFor(
      [&] {
        for (int row = 0; row < 3; row++)
          if (ShowsQuickMenu(app, "quickmenu_closing.png", row)) return false;
        return app.ShownScreen(&after);
      },
      15000));
  KeepPng(app, "quickmenu_closed.png");
  EXPECT_EQ(Backlight(app), board.down[3]);

  // Holding POWER still powers off (the menu opens on the way).
  EXPECT_EQ(AppPowerOff(app), 10) << app.Output();
}

INSTANTIATE_TEST_SUITE_P(Boards, QuickMenuApp,
                         ::testing::Values(Board{"0", {"255/100", "222/100", "168/100", "93/100"}},
                                           Board{"18", {"255/100", "171/100", "99/100", "74/71"}}),
                         [](const ::testing::TestParamInfo<Board>& info) {
                           return std::string("Revision") + info.param.revision;
                         });

TEST(ShortcutApp, AHeldSoftKeyKeepsTheViewAcrossARestart) {
  const std::string base = pelvar_test_base();
  std::vector<U32> selfTest;
  {
    AppProcess app(base, "fake_transducer nodisclaimer");
    ASSERT_TRUE(StartPastQuickSetup(app)) << app.Output();
    // The review view hidden, "Self Test" made visible in the Views tab
    // becomes the view.
    ASSERT_TRUE(AppHideReviewView(app)) << app.Output();
    ASSERT_TRUE(TapAndWait(app, APP_KEY_MENU));
    ASSERT_TRUE(AppRightToTab(app, "Views")) << app.Output();
    ASSERT_TRUE(AppSelectMenuRow(app, "Self Test"));
    for (int key : {APP_KEY_RIGHT, APP_KEY_EXIT, APP_KEY_EXIT}) ASSERT_TRUE(TapAndWait(app, key));
    ASSERT_TRUE(WaitFor([&] { return AppLoggedView(app) == DIAGNOSTIC_SELF_TEST; }, 15000)) << app.Output();
    AppSleep(600);
    ASSERT_TRUE(app.ShownScreen(&selfTest));

    // Soft key 1 held: after 2 s "Shortcut Saved" and the double beep.
    const int before = CountTones(app, "1200");
    ASSERT_TRUE(app.Key(APP_KEY_SOFT_1, 1));
    // The key stays down until the dialog shows, however late a loaded
    // machine runs the unit's key handling. The dialog stays only 1 s, so
    // the framebuffer is read at a steady short pace (a look by fbshot, and
    // WaitFor's backing off after slow looks, could fall either side of it).
    const Rgb fill = Expand(gCOLOR_pcolColorTable[128]);
    int dialog = 0, most = 0;
    bool saved = false;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !saved && std::chrono::steady_clock::now() < end; AppSleep(20)) {
      Picture p;
      if (!ShownPicture(app, &p)) continue;
      dialog = 0;
      for (unsigned row = 200; row < 400; row++)
        for (unsigned x = 250; x < 550; x++) dialog += p.At(x, row) == fill;
      most = std::max(most, dialog);
      saved = dialog > 2000;
    }
    if (saved) KeepPng(app, "shortcut_saved.png");
    EXPECT_TRUE(saved) << "most dialog-coloured pixels seen: " << most << "\n" << app.Output();
    ASSERT_TRUE(app.Key(APP_KEY_SOFT_1, 0));
    EXPECT_TRUE(WaitFor([&] { return CountTones(app, "1200") - before == 2; }, 10000))
        << pelvar_test_read(app.board + "/dev/buzzer0");

    EXPECT_TRUE(Logged(app, "button: shortcut 1 kept view 151", 15000)) << app.Output();
    // A short press of soft key 2 asks for its default view.
    AppSleep(1200);
    ASSERT_TRUE(TapAndWait(app, APP_KEY_SOFT_2));
    EXPECT_TRUE(Logged(app, "button: shortcut 2 shows view 52", 15000)) << app.Output();
    ASSERT_EQ(AppPowerOff(app), 10) << app.Output();
  }
  // The setting is in the settings file.
  const std::string entries = pelvar_test_read(base + "/nvr_entries.dat");
  const size_t at = (size_t)H_NVRAM_u32Slot(FCID("SKY1")) * 4;
  ASSERT_GE(entries.size(), at + 4);
  EXPECT_EQ((U8)entries[at] | ((U8)entries[at + 1] << 8), DIAGNOSTIC_SELF_TEST);

  // After the restart a short press of soft key 1 shows "Self Test".
  AppProcess app(base, "fake_transducer nodisclaimer");
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  AppSleep(1500);
  ASSERT_TRUE(app.Key(APP_KEY_SOFT_1, 1));
  AppSleep(300);
  KeepPng(app, "shortcut_hint.png");
  ASSERT_TRUE(app.Key(APP_KEY_SOFT_1, 0));
  EXPECT_TRUE(Logged(app, "button: shortcut 1 shows view 151", 15000)) << app.Output();
  std::vector<U32> shown;
  EXPECT_TRUE(WaitFor([&] { return app.ShownScreen(&shown) && Differ(selfTest, shown) < 20000; }, 15000));
  KeepPng(app, "shortcut_recalled.png");
  EXPECT_EQ(app.Stop(), 2);
}
