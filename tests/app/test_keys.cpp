// Keys and start-up paths of the whole program as a person uses them,
// headless: a first boot into "System Status", VIEW held with and without a
// menu open, and MENU pressed in the network address editor. The screens are
// read from the framebuffer stand-in (and kept as PNG files taken with
// fbshot); the key clicks are read from the buzzer stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app_support.h"
#include "graphics/g_color.h"
#include "pelvar_test.h"

namespace {

// Screens that differ in fewer words are the same picture; a menu box
// changes several thousand.
constexpr size_t SAME = 200;
constexpr size_t CHANGED = 1500;

class Unit {
 public:
  explicit Unit(const std::string& base) : app(base, "fake_transducer nodisclaimer") {}

  // A tap, then time for its click and its frame.
  void Tap(int code) {
    ASSERT_TRUE(app.Tap(code));
    AppSleep(450);
  }
  // VIEW held for 1.5 s.
  void HoldView() {
    ASSERT_TRUE(app.Key(APP_KEY_VIEW, 1));
    AppSleep(1500);
    ASSERT_TRUE(app.Key(APP_KEY_VIEW, 0));
    AppSleep(600);
  }
  // The tones a tap of the key sounds: 1 a good click, 2 a bad one, 0 none.
  int Click(int code) {
    const int before = Tones(app);
    Tap(code);
    return Tones(app) - before;
  }
  // The screen above the readout row: the readouts follow the simulated
  // boat (position, speed, course) and change on their own while the keys
  // are tried.
  std::vector<U32> Screen() {
    std::vector<U32> s;
    EXPECT_TRUE(app.ShownScreen(&s));
    constexpr size_t kWordsPerRow = 800 / 2, kReadoutRow = 495;
    if (s.size() > kReadoutRow * kWordsPerRow) std::fill(s.begin() + kReadoutRow * kWordsPerRow, s.end(), 0u);
    return s;
  }
  // Boots into the start-up option of that line (from the one the menu
  // opens on without a transducer, "Simulator").
  void Boot(int downs, const char* started) {
    ASSERT_TRUE(WaitForSplash(app)) << app.Output();
    Tap(APP_KEY_MENU);
    for (int i = 0; i < downs; i++) Tap(APP_KEY_DOWN);
    Tap(APP_KEY_RIGHT);
    ASSERT_TRUE(Logged(app, started, 5000)) << app.Output();
  }
  // The simulator started, its first-start quick setup left and the
  // snapshot and recording view hidden: no view is shown.
  void BootSimulator() {
    Boot(0, "system started, state 4");
    AppSleep(1500);
    Tap(APP_KEY_EXIT);
    AppSleep(500);
    ASSERT_TRUE(AppHideReviewView(app)) << app.Output();
    AppSleep(500);
  }
  // VIEW, EXIT and the cursor each give a click.
  void ExpectKeysAnswer(const char* when) {
    for (int code : {APP_KEY_VIEW, APP_KEY_EXIT, APP_KEY_RIGHT, APP_KEY_UP})
      EXPECT_GT(Click(code), 0) << when << ": key " << code;
  }

  AppProcess app;
};

// The share of the screen in the plain grey of no view, in percent.
int GreyShare(const std::vector<U32>& s) {
  const U32 grey = ((U32)gCOLOR_pcolColorTable[34] << 16) | gCOLOR_pcolColorTable[34];
  return s.empty() ? 100 : (int)(std::count(s.begin(), s.end(), grey) * 100 / (long)s.size());
}

}  // namespace

// The cases that start from a booted simulator showing no view share one
// unit, booted by the first of them: each leaves it as it found it (no view,
// no menu open) but for the last, which may leave a view shown. Booting costs
// more than the keys they try. The unit's stop is looked at once they are done.
class Keys : public ::testing::Test {
 protected:
  // The shared unit, booted into the simulator with no view; nullptr (and a
  // failure) when it did not boot.
  static Unit* BootedSimulator() {
    if (!s_booted) {
      s_booted = std::make_unique<Unit>(pelvar_test_base());
      s_booted->BootSimulator();
      s_bBootFailed = ::testing::Test::HasFatalFailure();
    }
    if (s_bBootFailed) ADD_FAILURE() << "the shared simulator unit did not boot";
    return s_bBootFailed ? nullptr : s_booted.get();
  }
  static void TearDownTestSuite() {
    if (s_booted) {
      EXPECT_EQ(s_booted->app.Stop(), 2) << s_booted->app.Output();
    }
    s_booted.reset();
  }

 private:
  static inline std::unique_ptr<Unit> s_booted;
  static inline bool s_bBootFailed = false;
};
PELVAR_TEST_ONE_PROCESS_SUITE(Keys);

// A first power-on straight into "System Status": the pending factory
// restore must not take the status view away.
TEST_F(Keys, FirstBootIntoSystemStatusShowsTheStatusView) {
  Unit u(pelvar_test_base());
  u.Boot(1, "system started, state 7");
  std::vector<U32> s;
  ASSERT_TRUE(WaitFor([&] { return u.app.ShownScreen(&s) && GreyShare(s) < 10; }, 15000)) << GreyShare(s);
  AppSleep(3000);
  s = u.Screen();
  KeepPng(u.app, "keys_first_status.png");
  EXPECT_LT(GreyShare(s), 10);
  EXPECT_EQ(u.app.Stop(), 2);
}

// MENU in the network address editor gives a bad click and nothing else:
// the start-up options do not come back, then or later as a view.
TEST_F(Keys, MenuInTheAddressEditorOnlyClicks) {
  Unit* pu = BootedSimulator();
  ASSERT_NE(pu, nullptr);
  Unit& u = *pu;
  const std::vector<U32> plain = u.Screen();
  // Setup tab, down to "IP Address Setup"; right opens the editor.
  u.Tap(APP_KEY_MENU);
  ASSERT_TRUE(AppRightToTab(u.app, "Setup")) << u.app.Output();
  ASSERT_TRUE(AppSelectMenuRow(u.app, "IP Address Setup")) << "no \"IP Address Setup\" selected in the Setup tab";
  u.Tap(APP_KEY_RIGHT);
  // The editor as drawn: the screen holding still across two looks (a
  // loaded unit draws it some time after the key).
  std::vector<U32> editor = u.Screen();
  WaitFor(
      [&] {
        AppSleep(300);
        std::vector<U32> now = u.Screen();
        const bool bStill = Differ(now, editor) < SAME;
        editor = std::move(now);
        return bStill;
      },
      15000);
  KeepPng(u.app, "keys_address_editor.png");
  ASSERT_GT(Differ(editor, plain), CHANGED);

  EXPECT_EQ(u.Click(APP_KEY_MENU), 2);
  KeepPng(u.app, "keys_address_editor_menu.png");
  EXPECT_LT(Differ(u.Screen(), editor), SAME);
  AppSleep(2500);
  EXPECT_LT(Differ(u.Screen(), editor), SAME);

  // EXIT leaves the unchanged editor; VIEW finds no start-up options to show.
  EXPECT_EQ(u.Click(APP_KEY_EXIT), 1);
  EXPECT_LT(Differ(u.Screen(), plain), SAME);
  for (int i = 0; i < 2; i++) {
    EXPECT_GT(u.Click(APP_KEY_VIEW), 0);
    EXPECT_LT(Differ(u.Screen(), plain), SAME);
  }
  // Left as it was found: the main menu opens on the tab it was left on,
  // its first.
  u.Tap(APP_KEY_MENU);
  ASSERT_TRUE(AppStepToTab(u.app, "Alarms", APP_KEY_LEFT)) << u.app.Output();
  u.Tap(APP_KEY_EXIT);
  EXPECT_LT(Differ(u.Screen(), plain), SAME);
}

// VIEW held for 1.5 s leaves every key working. The Views menu opens with
// its groups (in place of an open menu), EXIT or a choice closes it, and no
// menu goes on editing unseen.
TEST_F(Keys, ViewHeldWithAndWithoutAMenuLeavesTheKeysWorking) {
  Unit* pu = BootedSimulator();
  ASSERT_NE(pu, nullptr);
  Unit& u = *pu;
  const std::vector<U32> plain = u.Screen();

  // No view to offer ("Self Test" is hidden): the Views menu shows at most
  // the groups its settings stand for; EXIT closes it.
  u.HoldView();
  u.Tap(APP_KEY_EXIT);
  AppSleep(500);
  EXPECT_LT(Differ(u.Screen(), plain), SAME);
  u.ExpectKeysAnswer("no view, no menu");
  u.Tap(APP_KEY_MENU);  // the main menu, "Alarms" tab
  ASSERT_TRUE(AppRightToTab(u.app, "Setup")) << u.app.Output();
  const std::vector<U32> setup = u.Screen();
  ASSERT_GT(Differ(setup, plain), CHANGED);
  u.HoldView();
  KeepPng(u.app, "keys_hold_menu_no_view.png");
  u.Tap(APP_KEY_EXIT);
  EXPECT_LT(Differ(u.Screen(), plain), SAME);
  u.ExpectKeysAnswer("no view, menu closed");

  // "Self Test" (below the hidden snapshot and recording view) made visible
  // in the Views tab becomes the view.
  u.Tap(APP_KEY_MENU);
  ASSERT_TRUE(AppRightToTab(u.app, "Views")) << u.app.Output();
  ASSERT_TRUE(AppSelectMenuRow(u.app, "Self Test"));
  for (int code : {APP_KEY_RIGHT, APP_KEY_EXIT, APP_KEY_EXIT}) u.Tap(code);
  AppSleep(500);
  const std::vector<U32> status = u.Screen();
  ASSERT_LT(GreyShare(status), 10);

  // No menu open: the view selection menu opens; EXIT closes it.
  u.HoldView();
  const std::vector<U32> select = u.Screen();
  KeepPng(u.app, "keys_hold_view_select.png");
  EXPECT_GT(Differ(select, status), CHANGED);
  u.Tap(APP_KEY_EXIT);
  EXPECT_LT(Differ(u.Screen(), status), SAME);
  AppSleep(500);
  u.ExpectKeysAnswer("view menu closed with EXIT");
  EXPECT_LT(Differ(u.Screen(), status), SAME);

  // The main menu open on "Self Test": the view selection menu takes its
  // place; right opens its "System" group and right on "Self Test" chooses
  // the view and closes the menus.
  u.Tap(APP_KEY_MENU);
  u.Tap(APP_KEY_DOWN);
  ASSERT_GT(Differ(u.Screen(), status), CHANGED);
  u.HoldView();
  KeepPng(u.app, "keys_hold_menu_view_select.png");
  EXPECT_LT(Differ(u.Screen(), select), SAME);
  ASSERT_TRUE(AppSelectMenuRow(u.app, "System", 6));
  AppSleep(600);
  u.Tap(APP_KEY_RIGHT);
  ASSERT_TRUE(AppSelectMenuRow(u.app, "Self Test", 4));
  AppSleep(600);
  u.Tap(APP_KEY_RIGHT);
  EXPECT_LT(Differ(u.Screen(), status), SAME);
  // Nothing edits the hidden main menu's "Self Test" now: the view stays.
  for (int code : {APP_KEY_LEFT, APP_KEY_RIGHT, APP_KEY_LEFT}) EXPECT_EQ(u.Click(code), 2) << code;
  AppSleep(500);
  EXPECT_LT(Differ(u.Screen(), status), SAME);
  AppSleep(500);
  u.ExpectKeysAnswer("view chosen from the view menu");
}
