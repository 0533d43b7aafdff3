// How a menu key asks the view task for its redraw: an expedited frame for a
// press on a selected item, the next ordinary frame while a slider or an
// angle moves and once the menus have closed.
#include <chrono>
#include <thread>

#include "ui/t_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_sema.h"
#include "test_menu_support.h"

using namespace menu_test;

namespace {

MENU_TEST_TEXT(kGain, "Sensitivity");
MENU_TEST_TEXT(kLines, "Depth Lines");
MENU_TEST_TEXT(kFloat, "Heading");

constexpr LAYER_ID kView = (LAYER_ID)21;

// The redraw a run of keys ends with (exit status of the child that ran them).
enum REDRAW { EXPEDITED = 21, ORDINARY = 22, NONE = 23 };

class MenuRedraw : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    ShowView(kView);
    // Only a view task takes an expedited request back; without one it stays
    // pending for the rest of the process (each test runs in a process of its
    // own under ctest).
    if (T_VIEW_bViewUpdateCancelled()) GTEST_SKIP() << "an earlier test of this process left an expedited frame pending";
  }
  static void Slider(MENU_CONTROL eControl, S32 prio) { HotSlider(kView, kGain, prio, eControl); }
  // Runs the keys in a child process; the last one's redraw request decides
  // its exit status. Nothing before it may ask for an expedited frame (a
  // request stays pending while no view task takes it): Open() opens the
  // express menu without a key.
  static void Expect(REDRAW eWant, void (*pfnKeys)(void)) {
    EXPECT_EXIT(
        {
          pfnKeys();
          const bool bExpedited = T_VIEW_bViewUpdateCancelled();
          const bool bSignalled = L_SEMA_WaitTicks(SEMA_VIEW_UPDATE, 0) == 0;
          exit(bExpedited ? EXPEDITED : bSignalled ? ORDINARY : NONE);
        },
        ::testing::ExitedWithCode(eWant), "");
  }
  static void Open() {
    T_MENU_vActivateHotMenu();
    L_SEMA_SetPending(SEMA_VIEW_UPDATE);
  }
  static void East() {
    std::this_thread::sleep_for(std::chrono::milliseconds(MENU_EAST_WEST_HOLD_OFF + 50));
    Key(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_EAST);
  }
};

TEST_F(MenuRedraw, PressOnAnActionIsShownAtOnce) {
  AddToHot(kView, SPLIT_FULL_WINDOW, kLines, 1);
  AddToHot(kView, SPLIT_FULL_WINDOW, kFloat, 2);
  Expect(EXPEDITED, [] { Key(KEY_MASK_MENU, KEY_DOWN); });
  Expect(EXPEDITED, [] { Open(), Key(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_SOUTH); });
  Expect(NONE, [] { Open(), Key(KEY_MASK_CURSOR, KEY_UP, CURSOR_UP, 0); });  // a release asks for nothing
}

TEST_F(MenuRedraw, MovingSlidersWaitForTheNextFrame) {
  for (MENU_CONTROL e : {M_SLIDER, M_SLIDER_IMMEDIATE, M_SLIDER_VARIABLE_STEP}) {
    T_MENU_vResetStore();
    Slider(e, 1);
    Expect(ORDINARY, [] { Open(), East(); });
    // North or south on the only row: only the variable-step slider counts
    // as moved by east and west alone.
    Expect(e == M_SLIDER_VARIABLE_STEP ? EXPEDITED : ORDINARY,
           [] { Open(), Key(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_SOUTH); });
  }
}

TEST_F(MenuRedraw, TurningAnAngleWaitsForTheNextFrame) {
  H_DATABASE_bUpdateEverythingS32(FCID("SANG"), 10, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
  MSG_ADD_FLOATING_MENU f{};
  f.pFloatingMenuName = kFloat;
  Send(&f, CMD_ID_REGISTER_FLOATING_MENU);
  MSG_ADD_MENU_ITEM m = ActionItem(kGain, 1);
  m.pTabName = kFloat;
  m.descriptor.control = M_ANGLE_ADJUST;
  m.descriptor.parameters.angleadjust.FourCharId = FCID("SANG");
  m.descriptor.parameters.angleadjust.minValue = DB_VALUE_S32(0);
  m.descriptor.parameters.angleadjust.maxValue = DB_VALUE_S32(360);
  m.descriptor.parameters.angleadjust.stepValue = DB_VALUE_S32(1);
  Send(&m, CMD_ID_REGISTER_FLOATING_MENU_ITEM);
  MSG_ACTIVATE_FLOATING_MENU a{};
  a.pFloatingMenuName = kFloat;
  Send(&a, CMD_ID_ACTIVATE_FLOATING_MENU);
  ASSERT_EQ(T_MENU_rState().activeMenu, FLOATING_MENU);
  Expect(ORDINARY, [] { L_SEMA_SetPending(SEMA_VIEW_UPDATE), East(); });
}

TEST_F(MenuRedraw, ClosedMenusWaitForTheNextFrame) {
  Slider(M_SLIDER, 1);
  Expect(ORDINARY, [] { Open(), Key(KEY_MASK_EXIT, KEY_DOWN); });
}

}  // namespace
