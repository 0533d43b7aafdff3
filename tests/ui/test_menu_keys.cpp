// The menu task's keys and value editing: the MENU cycle, EXIT, the cursor
// rules, sliders written at release with acceleration, stepped values in
// their limits, wrapping angles, selection boxes, sub-menus and confirm.
#include <chrono>
#include <thread>

#include "kernel/l_gen.h"
#include "kernel/l_sema.h"
#include "nav/t_nav_menu.h"
#include "pelvar_task_test.h"
#include "ui/t_alarm.h"
#include "navmanager/t_nav_group.h"
#include "ui/u_texts.h"
#include "test_menu_support.h"

using namespace menu_test;

namespace {

MENU_TEST_TEXT(kTab, "Sonar");
MENU_TEST_TEXT(kTab2, "Chart");
MENU_TEST_TEXT(kGain, "Gain");
MENU_TEST_TEXT(kMode, "Mode");
MENU_TEST_TEXT(kA, "A");
MENU_TEST_TEXT(kB, "B");
MENU_TEST_TEXT(kSubX, "Sub X");
MENU_TEST_TEXT(kSubY, "Sub Y");
MENU_TEST_TEXT(kSubZ, "Sub Z");
MENU_TEST_TEXT(kLow, "Low");
MENU_TEST_TEXT(kHigh, "High");
MENU_TEST_TEXT(kTop, "Top");
MENU_TEST_TEXT(kEmpty, "");

constexpr LAYER_ID kView = (LAYER_ID)21;
const MENU_LIMITS kLimits[] = {{U_NONE, 0.0f, 100.0f, 1.0f}};
const MENU_LIMITS kHalfLimits[] = {{U_NONE, 0.0f, 10.0f, 0.5f}};
const LANG_TEXT kChoices[] = {kLow, kHigh};
const U32 kValues[] = {7, 9};

int g_calls = 0;
void Count() { g_calls++; }

float Fetch(const char (&id)[5]) {
  float f = -1;
  H_DATABASE_bFetchFloat(FCID(id), &f, nullptr, nullptr);
  return f;
}

class MenuKeys : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    g_calls = 0;
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), kView, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("CVAS"), SPLIT_FULL_WINDOW, P_NORMAL);
  }
  // A float setting and an express slider over it.
  void Slider(MENU_CONTROL control, float value, const MENU_LIMITS* limits = kLimits) {
    H_DATABASE_bUpdateEverythingFloat(FCID("STST"), value, P_NORMAL, D_FLOAT, nullptr, DB_TIMEOUT_NEVER);
    MSG_ADD_MENU_ITEM m = ActionItem(kGain, 5);
    m.view = kView;
    m.descriptor.control = control;
    m.descriptor.parameters.slider.FourCharId = FCID("STST");
    m.descriptor.parameters.slider.pLimits = limits;
    Send(&m, CMD_ID_REGISTER_MENU_ITEM);
  }
  void Selector() {
    H_DATABASE_bUpdateEverythingU32(FCID("SSEL"), 7, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
    MSG_ADD_MENU_ITEM m = ActionItem(kMode, 6);
    m.view = kView;
    m.descriptor.control = M_SELECTION_BOX;
    m.descriptor.parameters.selector.FourCharId = FCID("SSEL");
    m.descriptor.parameters.selector.pSelectionList = kChoices;
    m.descriptor.parameters.selector.pSelectionValueArray = kValues;
    m.descriptor.parameters.selector.numberSelections = 2;
    Send(&m, CMD_ID_REGISTER_MENU_ITEM);
  }
  static void East(U32 count = 1) { Key(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_EAST, count); }
  static void West(U32 count = 1) { Key(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_WEST, count); }
  static void South() { Key(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_SOUTH); }
  static void North() { Key(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_NORTH); }
  static void Release(CURSOR_POSITION c = CURSOR_UP) { Key(KEY_MASK_CURSOR, KEY_UP, c, 0); }
  static void WaitHoldOff() { std::this_thread::sleep_for(std::chrono::milliseconds(MENU_EAST_WEST_HOLD_OFF + 50)); }
  static const MENU_ITEM* Selected() { return T_MENU_pSelectedItem(); }
};

U32 Cmnu() {
  U32 v = 99;
  H_DATABASE_bFetchU32(FCID("CMNU"), &v, nullptr, nullptr);
  return v;
}

TEST_F(MenuKeys, MenuCyclesNoneExpressMainNone) {
  Tab(kTab, SONAR_TAB_PRIORITY);
  AddToTab(kTab, kA, 1);
  Slider(M_SLIDER, 10);
  const MENU_STATE& s = T_MENU_rState();
  Key(KEY_MASK_MENU, KEY_DOWN);
  EXPECT_EQ(s.activeMenu, EXPRESS_MENU);
  EXPECT_EQ(Cmnu(), (U32)EXPRESS_MENU);
  EXPECT_EQ(Shown(), (std::vector<LANG_TEXT>{kGain}));
  Key(KEY_MASK_MENU, KEY_UP);  // releases do nothing
  EXPECT_EQ(s.activeMenu, EXPRESS_MENU);
  Key(KEY_MASK_MENU, KEY_DOWN);
  EXPECT_EQ(s.activeMenu, MAIN_MENU);
  EXPECT_FALSE(s.bMenuItemActive);  // on the tab row
  Key(KEY_MASK_MENU, KEY_DOWN);
  EXPECT_EQ(s.activeMenu, NO_MENU);
  EXPECT_EQ(Cmnu(), (U32)NO_MENU);
}

TEST_F(MenuKeys, MenuOverAViewWithoutExpressMenuOpensTheMainMenu) {
  Tab(kTab, SONAR_TAB_PRIORITY);
  AddToTab(kTab, kA, 1);
  AddToHot((LAYER_ID)22, SPLIT_FULL_WINDOW, kB, 1);  // another view's
  Key(KEY_MASK_MENU, KEY_DOWN);
  EXPECT_EQ(T_MENU_rState().activeMenu, MAIN_MENU);
}

TEST_F(MenuKeys, HeldSliderAcceleratesAndIsWrittenAtRelease) {
  Slider(M_SLIDER, 10);
  Key(KEY_MASK_MENU, KEY_DOWN);
  for (U32 c = 1; c <= 20; c++) East(c);  // one step each
  EXPECT_FLOAT_EQ(Selected()->unitsValue.fVal, 30.0f);
  East(25);  // 6 steps
  EXPECT_FLOAT_EQ(Selected()->unitsValue.fVal, 36.0f);
  EXPECT_FLOAT_EQ(Fetch("STST"), 10.0f);  // nothing written while held
  Release();
  EXPECT_FLOAT_EQ(Fetch("STST"), 36.0f);
  // The limit holds.
  East(200);
  Release();
  EXPECT_FLOAT_EQ(Fetch("STST"), 100.0f);
}

TEST_F(MenuKeys, ImmediateSliderIsWrittenOneEventLaterAndAtRelease) {
  Slider(M_SLIDER_IMMEDIATE, 10);
  Key(KEY_MASK_MENU, KEY_DOWN);
  East(1);
  EXPECT_FLOAT_EQ(Fetch("STST"), 10.0f);
  East(2);
  EXPECT_FLOAT_EQ(Fetch("STST"), 11.0f);
  East(3);
  EXPECT_FLOAT_EQ(Fetch("STST"), 12.0f);
  Release();
  EXPECT_FLOAT_EQ(Fetch("STST"), 13.0f);
}

TEST_F(MenuKeys, ChangingDirectionCommitsTheSlider) {
  Slider(M_SLIDER, 10);
  Key(KEY_MASK_MENU, KEY_DOWN);
  East(1);
  East(2);
  West(1);  // the held east is written first
  EXPECT_FLOAT_EQ(Fetch("STST"), 12.0f);
  Release();
  EXPECT_FLOAT_EQ(Fetch("STST"), 11.0f);
}

TEST_F(MenuKeys, FloatSliderSnapsToItsStepGrid) {
  Slider(M_SLIDER, 3.7f, kHalfLimits);
  Key(KEY_MASK_MENU, KEY_DOWN);
  East(1);
  Release();
  EXPECT_FLOAT_EQ(Fetch("STST"), 4.0f);
  EXPECT_STREQ(Selected()->value_string, "4.0");
}

TEST_F(MenuKeys, EastRightAfterNorthChangesNothing) {
  Slider(M_SLIDER, 10);
  Selector();
  Key(KEY_MASK_MENU, KEY_DOWN);
  South();
  Release();
  const auto t0 = std::chrono::steady_clock::now();
  North();  // back to the slider
  Release();
  EXPECT_EQ(Selected()->pMenuTitle, (LANG_TEXT)kGain);
  East(1);
  Release();
  // Only meaningful when the machine was quick enough to press within the time.
  if (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(MENU_EAST_WEST_HOLD_OFF - 100)) {
    EXPECT_FLOAT_EQ(Fetch("STST"), 10.0f);
  }
  H_DATABASE_bUpdateValueFloat(FCID("STST"), 10.0f, P_NORMAL);
  WaitHoldOff();
  East(1);
  Release();
  EXPECT_FLOAT_EQ(Fetch("STST"), 11.0f);
}

TEST_F(MenuKeys, SelectionBoxStopsAtItsEndsUnlessLooping) {
  Selector();
  Key(KEY_MASK_MENU, KEY_DOWN);
  U32 v = 0;
  East(1);
  Release();
  H_DATABASE_bFetchU32(FCID("SSEL"), &v, nullptr, nullptr);
  EXPECT_EQ(v, 9u);
  East(1);  // the last choice: no wrap in the express menu
  Release();
  H_DATABASE_bFetchU32(FCID("SSEL"), &v, nullptr, nullptr);
  EXPECT_EQ(v, 9u);
  EXPECT_STREQ(Selected()->value_string, "High");

  // The same item in the single-centred menu with loop selection wraps.
  Key(KEY_MASK_EXIT, KEY_DOWN);
  T_MENU_vStopExitKeyTimer();
  MSG_ACTIVATE_SINGLE_CENTERED_MENU a{};
  a.pSingleCenteredMenuName = kMode;
  a.eCurrentView = kView;
  a.bLoopSelection = TRUE;
  Send(&a, CMD_ID_ACTIVATE_SINGLE_CENTERED_MENU);
  ASSERT_EQ(T_MENU_rState().activeMenu, SINGLE_CENTERED_MENU);
  East(1);
  Release();
  H_DATABASE_bFetchU32(FCID("SSEL"), &v, nullptr, nullptr);
  EXPECT_EQ(v, 7u);
  char buf[MENU_VALUE_STRING_SIZE] = "";
  T_MENU_vGetSelection(kMode, buf);
  EXPECT_STREQ(buf, "Low");
}

// A selector whose list changes is taken away and registered again (the
// playback speeds at the ends of a recording): chosen in the open express
// menu, it is chosen again when it is back, and steps through its new list.
// A key pressed meanwhile moved on: then it is not chosen again.
TEST_F(MenuKeys, AChosenSelectorRegisteredAgainStaysChosenAndSteps) {
  static const LANG_TEXT kThree[] = {kLow, kHigh, kTop};
  static const U32 kThreeValues[] = {7, 9, 11};
  Slider(M_SLIDER, 10);
  Selector();
  auto remove = [] {
    MSG_REMOVE_MENU r{};
    r.pMenuName = kMode;
    r.view = kView;
    r.splitType = SPLIT_FULL_WINDOW;
    Send(&r, CMD_ID_UNREGISTER_MENU_ITEM);
  };
  auto registerThree = [] {
    MSG_ADD_MENU_ITEM m = ActionItem(kMode, 6);
    m.view = kView;
    m.descriptor.control = M_SELECTION_BOX;
    m.descriptor.parameters.selector.FourCharId = FCID("SSEL");
    m.descriptor.parameters.selector.pSelectionList = kThree;
    m.descriptor.parameters.selector.pSelectionValueArray = kThreeValues;
    m.descriptor.parameters.selector.numberSelections = 3;
    Send(&m, CMD_ID_REGISTER_MENU_ITEM);
  };
  Key(KEY_MASK_MENU, KEY_DOWN);
  South();
  Release();
  ASSERT_EQ(Selected()->pMenuTitle, (LANG_TEXT)kMode);
  remove();
  EXPECT_EQ(Selected()->pMenuTitle, (LANG_TEXT)kGain);  // meanwhile
  registerThree();
  ASSERT_EQ(Selected()->pMenuTitle, (LANG_TEXT)kMode);
  WaitHoldOff();
  for (U32 want : {9u, 11u}) {
    East(1);
    Release();
    U32 v = 0;
    H_DATABASE_bFetchU32(FCID("SSEL"), &v, nullptr, nullptr);
    EXPECT_EQ(v, want);
  }
  EXPECT_STREQ(Selected()->value_string, "Top");

  // The row the menu fell back to, taken away and registered again
  // meanwhile, does not take the place of the one the person chose.
  remove();
  ASSERT_EQ(Selected()->pMenuTitle, (LANG_TEXT)kGain);
  Slider(M_SLIDER, 10);  // in place
  MSG_REMOVE_MENU g{};
  g.pMenuName = kGain;
  g.view = kView;
  g.splitType = SPLIT_FULL_WINDOW;
  Send(&g, CMD_ID_UNREGISTER_MENU_ITEM);
  Slider(M_SLIDER, 10);
  registerThree();
  EXPECT_EQ(Selected()->pMenuTitle, (LANG_TEXT)kMode);

  // NORTH while it was away: the slider stays chosen.
  remove();
  North();
  Release();
  Selector();
  EXPECT_EQ(Selected()->pMenuTitle, (LANG_TEXT)kGain);
}

// A selector steps from the value it holds when the key comes, whether it
// was just registered with a new list (not drawn yet: it stood on its first
// choice, so WEST was refused and EAST gave the second choice) or another
// task changed the value while the menu was open.
TEST_F(MenuKeys, ASelectorStepsFromItsValueNotFromAStaleChoice) {
  static const LANG_TEXT kThree[] = {kLow, kHigh, kTop};
  static const U32 kThreeValues[] = {7, 9, 11};
  struct Case {
    const char* what;
    bool bRegisterAnew;  // else the value is changed under the open menu
    U32 u32Before;
    bool bEast;
    U32 u32After;
  };
  const Case kCases[] = {
      {"registered anew, east", true, 9, true, 11},
      {"registered anew, west", true, 9, false, 7},
      {"registered anew on the last choice, west", true, 11, false, 9},
      {"changed under the menu, west", false, 11, false, 9},
      {"changed under the menu, east", false, 9, true, 11},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    T_MENU_vResetStore();
    H_DATABASE_bUpdateEverythingU32(FCID("SSEL"), 7, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
    auto registerThree = [] {
      MSG_ADD_MENU_ITEM m = ActionItem(kMode, 6);
      m.view = kView;
      m.descriptor.control = M_SELECTION_BOX;
      m.descriptor.parameters.selector.FourCharId = FCID("SSEL");
      m.descriptor.parameters.selector.pSelectionList = kThree;
      m.descriptor.parameters.selector.pSelectionValueArray = kThreeValues;
      m.descriptor.parameters.selector.numberSelections = 3;
      Send(&m, CMD_ID_REGISTER_MENU_ITEM);
    };
    registerThree();
    Key(KEY_MASK_MENU, KEY_DOWN);
    ASSERT_NE(Selected(), nullptr);
    ASSERT_EQ(Selected()->pMenuTitle, (LANG_TEXT)kMode);
    // Drawn on its first choice.
    T_MENU_vUpdateDisplayStrings(const_cast<MENU_ITEM*>(Selected()), TRUE);
    H_DATABASE_bUpdateValueU32(FCID("SSEL"), c.u32Before, P_NORMAL);
    if (c.bRegisterAnew) {
      MSG_REMOVE_MENU r{};
      r.pMenuName = kMode;
      r.view = kView;
      r.splitType = SPLIT_FULL_WINDOW;
      Send(&r, CMD_ID_UNREGISTER_MENU_ITEM);
      registerThree();
      ASSERT_EQ(Selected()->pMenuTitle, (LANG_TEXT)kMode);
      EXPECT_EQ(Selected()->parameters.selector.CurSelection, c.u32Before == 9 ? 1u : 2u);
    }
    WaitHoldOff();
    Key(KEY_MASK_CURSOR, KEY_DOWN, c.bEast ? CURSOR_EAST : CURSOR_WEST, 1);
    Release();
    U32 v = 0;
    H_DATABASE_bFetchU32(FCID("SSEL"), &v, nullptr, nullptr);
    EXPECT_EQ(v, c.u32After);
    Key(KEY_MASK_EXIT, KEY_DOWN);
    T_MENU_vStopExitKeyTimer();
  }
}

TEST_F(MenuKeys, SelectionBoxHoldingNoChoiceShowsNone) {
  // The slot holds a value no choice has (a readout whose item does not
  // exist yet): no choice's name is shown for it, and it is not changed
  // until a press; that press shows and writes the first choice.
  Selector();
  H_DATABASE_bUpdateValueU32(FCID("SSEL"), 8, P_NORMAL);
  Key(KEY_MASK_MENU, KEY_DOWN);
  ASSERT_NE(Selected(), nullptr);
  T_MENU_vUpdateDisplayStrings(const_cast<MENU_ITEM*>(Selected()), TRUE);
  EXPECT_STREQ(Selected()->value_string, "");
  EXPECT_EQ(Selected()->parameters.selector.CurSelection, 2u);
  U32 v = 0;
  H_DATABASE_bFetchU32(FCID("SSEL"), &v, nullptr, nullptr);
  EXPECT_EQ(v, 8u);
  East(1);
  Release();
  H_DATABASE_bFetchU32(FCID("SSEL"), &v, nullptr, nullptr);
  EXPECT_EQ(v, 7u);
  EXPECT_STREQ(Selected()->value_string, "Low");
}

TEST_F(MenuKeys, AnglesWrap) {
  H_DATABASE_bUpdateEverythingS32(FCID("SANG"), 359, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
  MSG_ADD_FLOATING_MENU f{};
  f.pFloatingMenuName = kSubX;
  Send(&f, CMD_ID_REGISTER_FLOATING_MENU);
  MSG_ADD_MENU_ITEM m = ActionItem(kA, 1);
  m.pTabName = kSubX;
  m.descriptor.control = M_ANGLE_ADJUST;
  m.descriptor.parameters.angleadjust.FourCharId = FCID("SANG");
  m.descriptor.parameters.angleadjust.minValue = DB_VALUE_S32(0);
  m.descriptor.parameters.angleadjust.maxValue = DB_VALUE_S32(360);
  m.descriptor.parameters.angleadjust.stepValue = DB_VALUE_S32(1);
  m.descriptor.parameters.angleadjust.fnCbOnInfo = Count;
  Send(&m, CMD_ID_REGISTER_FLOATING_MENU_ITEM);
  MSG_ACTIVATE_FLOATING_MENU a{};
  a.pFloatingMenuName = kSubX;
  Send(&a, CMD_ID_ACTIVATE_FLOATING_MENU);
  ASSERT_EQ(T_MENU_rState().activeMenu, FLOATING_MENU);
  S32 v = -1;
  East(1);
  H_DATABASE_bFetchS32(FCID("SANG"), &v, nullptr, nullptr);
  EXPECT_EQ(v, 0);
  West(1);  // 0 - 1 falls below the minimum: + 360
  H_DATABASE_bFetchS32(FCID("SANG"), &v, nullptr, nullptr);
  EXPECT_EQ(v, 359);
  H_DATABASE_bUpdateValueS32(FCID("SANG"), 1, P_NORMAL);
  T_MENU_vUpdateDisplayStrings(T_MENU_pSelectedItem(), TRUE);
  West(1);
  H_DATABASE_bFetchS32(FCID("SANG"), &v, nullptr, nullptr);
  EXPECT_EQ(v, 360);
  // INFO closes the menus and calls the item's info handler.
  Key(KEY_MASK_INFO, KEY_DOWN);
  EXPECT_EQ(T_MENU_rState().activeMenu, NO_MENU);
  EXPECT_EQ(g_calls, 1);
}

TEST_F(MenuKeys, StepFunctions) {
  DB_DATA_TYPE v{}, d = DB_VALUE_U32(3), mn = DB_VALUE_U32(2), mx = DB_VALUE_U32(10), st = DB_VALUE_U32(5);
  EXPECT_TRUE(T_MENU_bDecrementValue(D_UNSIGNED32, &v, &d, DF_UNSIGNED32, U_NONE, &mn, &mx, &st, 1));
  EXPECT_EQ(d.u32Val, 2u);  // the unsigned wrap becomes the minimum
  EXPECT_FALSE(T_MENU_bDecrementValue(D_UNSIGNED32, &v, &d, DF_UNSIGNED32, U_NONE, &mn, &mx, &st, 1));
  d = DB_VALUE_U32(8);
  EXPECT_TRUE(T_MENU_bIncrementValue(D_UNSIGNED32, &v, &d, DF_UNSIGNED32, U_NONE, &mx, &st, 1));
  EXPECT_EQ(d.u32Val, 10u);
  EXPECT_FALSE(T_MENU_bIncrementValue(D_UNSIGNED32, &v, &d, DF_UNSIGNED32, U_NONE, &mx, &st, 1));
  DB_DATA_TYPE fd = DB_VALUE_FLOAT(4.2f), fmn = DB_VALUE_FLOAT(0), fmx = DB_VALUE_FLOAT(10), fst = DB_VALUE_FLOAT(0.5f);
  EXPECT_TRUE(T_MENU_bDecrementValue(D_FLOAT, &v, &fd, DF_FLOAT, U_NONE, &fmn, &fmx, &fst, 1));
  EXPECT_FLOAT_EQ(fd.fVal, 3.5f);
  EXPECT_FLOAT_EQ(v.fVal, 3.5f);

  struct Case {
    double v;
    U32 n;
    BOOLEAN up;
    STEP_LEVEL level;
    double vAfter;
    U32 nAfter;
  } cases[] = {
      {5, 1, TRUE, VAR_STEP_1, 5, 1},     {19.5, 1, TRUE, VAR_STEP_2, 20, 1}, {30, 1, TRUE, VAR_STEP_2, 30, 1},
      {46, 1, TRUE, VAR_STEP_3, 50, 1},   {60, 3, TRUE, VAR_STEP_3, 60, 3},   {24, 1, FALSE, VAR_STEP_2, 20, 1},
      {40, 1, FALSE, VAR_STEP_2, 40, 1},  {55, 1, FALSE, VAR_STEP_2, 50, 1},  {80, 2, FALSE, VAR_STEP_3, 80, 2},
  };
  for (const Case& c : cases) {
    double val = c.v;
    U32 n = c.n;
    EXPECT_EQ(T_MENU_eGetStepLevel(&val, 20, 50, &n, c.up), c.level) << c.v;
    EXPECT_DOUBLE_EQ(val, c.vAfter) << c.v;
    EXPECT_EQ(n, c.nAfter) << c.v;
  }
}

TEST_F(MenuKeys, MainMenuRowsAndTabs) {
  Tab(kTab, SONAR_TAB_PRIORITY);
  Tab(kTab2, CHART_TAB_PRIORITY);
  AddToTab(kTab, kA, 1);
  AddToTab(kTab, kB, 2);
  AddToTab(kTab2, kMode, 1);
  const MENU_STATE& s = T_MENU_rState();
  Key(KEY_MASK_MENU, KEY_DOWN);
  ASSERT_EQ(s.activeMenu, MAIN_MENU);
  T_MENU_vUpdateActiveMenuList();  // the first draw's rebuild
  EXPECT_EQ(s.activeTab, SONAR_TAB_PRIORITY);
  WaitHoldOff();
  East(1);  // the next tab
  EXPECT_EQ(s.activeTab, CHART_TAB_PRIORITY);
  East(1);  // wraps
  EXPECT_EQ(s.activeTab, SONAR_TAB_PRIORITY);
  North();  // from the tab row to the last item
  EXPECT_TRUE(s.bMenuItemActive);
  EXPECT_EQ(Selected()->pMenuTitle, (LANG_TEXT)kB);
  South();  // past the last item: back to the tab row
  EXPECT_FALSE(s.bMenuItemActive);
  South();
  EXPECT_EQ(Selected()->pMenuTitle, (LANG_TEXT)kA);
  Key(KEY_MASK_EXIT, KEY_DOWN);  // to the tab row
  EXPECT_EQ(s.activeMenu, MAIN_MENU);
  EXPECT_FALSE(s.bMenuItemActive);
  Key(KEY_MASK_EXIT, KEY_DOWN);  // closes
  EXPECT_EQ(s.activeMenu, NO_MENU);
}

TEST_F(MenuKeys, ASubMenuChoiceOpensItsOwnSlot) {
  // Slots 0 (X) and 1 (Y) exist; the item's choices are Z (new: slot 2) and X (slot 0).
  SubMenu(kSubX);
  SubMenu(kSubY);
  Tab(kTab, SONAR_TAB_PRIORITY);
  static const LANG_TEXT choices[] = {kA, kB};
  static const LANG_TEXT names[] = {kSubZ, kSubX};
  MSG_ADD_MENU_ITEM m = ActionItem(kMode, 1);
  m.pTabName = kTab;
  m.descriptor.control = M_SUB_MENU;
  m.descriptor.parameters.submenu.pSubMenuChoices = choices;
  m.descriptor.parameters.submenu.pSubMenuNames = names;
  m.descriptor.parameters.submenu.numberChoices = 2;
  Send(&m, CMD_ID_REGISTER_MENU_ITEM);
  for (LANG_TEXT sub : {kSubX, kSubY, kSubZ}) {
    MSG_ADD_MENU_ITEM i = ActionItem(sub == kSubX ? kA : kB, 1);
    i.pSubMenuName = sub;
    Send(&i, CMD_ID_REGISTER_MENU_ITEM);
  }
  const MENU_STATE& s = T_MENU_rState();
  Key(KEY_MASK_MENU, KEY_DOWN);
  T_MENU_vUpdateActiveMenuList();
  South();
  ASSERT_EQ(Selected()->pMenuTitle, (LANG_TEXT)kMode);
  WaitHoldOff();
  East(1);  // opens the choice list
  EXPECT_TRUE(Selected()->parameters.submenu.bIsActive);
  South();  // choice 1: "Sub X"
  WaitHoldOff();
  East(1);
  ASSERT_EQ(s.activeMenu, MAIN_SUB_MENU);
  EXPECT_EQ(s.activeSubMenu[0], 0);  // the slot of "Sub X", not subMenuID + 1 = 3
  EXPECT_EQ(Shown(), (std::vector<LANG_TEXT>{kA}));
  Key(KEY_MASK_EXIT, KEY_DOWN);  // back to the main menu, on the calling item
  EXPECT_EQ(s.activeMenu, MAIN_MENU);
  EXPECT_EQ(Selected()->pMenuTitle, (LANG_TEXT)kMode);
  EXPECT_TRUE(s.bMenuItemActive);
}

TEST_F(MenuKeys, ConfirmedActionRunsOnTheSecondPress) {
  MSG_ADD_MENU_ITEM m = ActionItem(kA, 1);
  m.view = kView;
  m.descriptor.parameters.action.pt2Function = Count;
  m.descriptor.parameters.action.confirm = TRUE;
  Send(&m, CMD_ID_REGISTER_MENU_ITEM);
  const MENU_STATE& s = T_MENU_rState();
  Key(KEY_MASK_MENU, KEY_DOWN);
  East(1);
  EXPECT_TRUE(s.bConfirmActive);
  EXPECT_EQ(g_calls, 0);
  West(1);  // No
  EXPECT_FALSE(s.bConfirmActive);
  East(1);
  East(1);  // Yes
  EXPECT_FALSE(s.bConfirmActive);
  EXPECT_EQ(g_calls, 1);
  East(1);
  Key(KEY_MASK_EXIT, KEY_DOWN);  // EXIT takes the panel away, the menu stays
  EXPECT_FALSE(s.bConfirmActive);
  EXPECT_EQ(s.activeMenu, EXPRESS_MENU);
}

TEST_F(MenuKeys, ExitRightAfterClosingIsSwallowed) {
  Slider(M_SLIDER, 10);
  const MENU_STATE& s = T_MENU_rState();
  Key(KEY_MASK_MENU, KEY_DOWN);
  Key(KEY_MASK_EXIT, KEY_DOWN);
  EXPECT_EQ(s.activeMenu, NO_MENU);
  ASSERT_NE(s.pExitTimer, nullptr);
  Key(KEY_MASK_EXIT, KEY_DOWN);  // dropped, the timer runs on
  EXPECT_NE(s.pExitTimer, nullptr);
  // A release of a key pressed before the closing (a quick tap's, read with
  // its press) is no new key: the timer runs on.
  Release(CURSOR_UP);
  Key(KEY_MASK_EXIT, KEY_UP);
  EXPECT_NE(s.pExitTimer, nullptr);
  Key(KEY_MASK_EXIT, KEY_DOWN);
  EXPECT_EQ(s.activeMenu, NO_MENU);
  Key(KEY_MASK_MENU, KEY_DOWN);  // any other key's press stops it
  EXPECT_EQ(s.pExitTimer, nullptr);
  EXPECT_EQ(s.activeMenu, EXPRESS_MENU);
}

TEST_F(MenuKeys, FloatingMenuHandlers) {
  MSG_ADD_FLOATING_MENU f{};
  f.pFloatingMenuName = kSubX;
  f.GoToKeyHandler = Count;
  f.ExitKeyHandler = Count;
  Send(&f, CMD_ID_REGISTER_FLOATING_MENU);
  MSG_ADD_MENU_ITEM m = ActionItem(kA, 1);
  m.pTabName = kSubX;
  m.descriptor.control = M_ACTION_EXT;
  Send(&m, CMD_ID_REGISTER_FLOATING_MENU_ITEM);
  MSG_ACTIVATE_FLOATING_MENU a{};
  a.pFloatingMenuName = kSubX;
  Send(&a, CMD_ID_ACTIVATE_FLOATING_MENU);
  Key(KEY_MASK_GOTO, KEY_DOWN);
  EXPECT_EQ(g_calls, 1);
  Key(KEY_MASK_MENU, KEY_DOWN);  // refused in a floating menu
  EXPECT_EQ(T_MENU_rState().activeMenu, FLOATING_MENU);
  Key(KEY_MASK_EXIT, KEY_DOWN);
  EXPECT_EQ(T_MENU_rState().activeMenu, NO_MENU);
  EXPECT_EQ(g_calls, 2);
}

TEST_F(MenuKeys, HiddenMenusOnlyHearExit) {
  Slider(M_SLIDER, 10);
  Key(KEY_MASK_MENU, KEY_DOWN);
  MSG_CLEAR_MENU h{};
  Send(&h, CMD_ID_HIDE_MENU);
  East(1);
  Release();
  EXPECT_FLOAT_EQ(Fetch("STST"), 10.0f);
  Key(KEY_MASK_EXIT, KEY_DOWN);  // shows them again
  EXPECT_FALSE(T_MENU_rState().bMenuHidden);
  EXPECT_EQ(T_MENU_rState().activeMenu, EXPRESS_MENU);
}

TEST_F(MenuKeys, UserModeIsSavedAndRestored) {
  NewData("CUSR", M_BASIC);
  GENERIC_MESSAGE g{};
  Send(&g, CMD_ID_SHUTDOWN);
  S32 v = 0;
  H_DATABASE_bFetchS32(FCID("SUSR"), &v, nullptr, nullptr);
  EXPECT_EQ(v, M_BASIC);
  H_DATABASE_bUpdateValueS32(FCID("CUSR"), 4, P_NORMAL);
  Send(&g, CMD_ID_RUN_SYSTEM);
  H_DATABASE_bFetchS32(FCID("CUSR"), &v, nullptr, nullptr);
  EXPECT_EQ(v, M_BASIC);
  Send(&g, CMD_ID_RESET_POS);
  H_DATABASE_bFetchS32(FCID("CUSR"), &v, nullptr, nullptr);
  EXPECT_EQ(v, M_ADVANCED);
  // At the point of sale the user mode is always Advanced.
  H_DATABASE_bUpdateValueS32(FCID("CUSR"), M_BASIC, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_POINT_OF_SALE, P_NORMAL);
  Send(&g, CMD_ID_RUN_SYSTEM);
  H_DATABASE_bFetchS32(FCID("CUSR"), &v, nullptr, nullptr);
  EXPECT_EQ(v, M_ADVANCED);
}

}  // namespace

namespace {

struct Titles80 {
  std::vector<std::string> text;
  std::vector<std::vector<const char*>> tables;
  Titles80() {
    for (int i = 0; i < 12; i++) text.push_back("Row " + std::to_string(i));
    for (int i = 0; i < 12; i++) tables.emplace_back(NUM_LANGUAGES, text[i].c_str());
  }
};

TEST_F(MenuKeys, ClosingASubMenuRestoresTheCallingWindow) {
  static Titles80 rows;
  SubMenu(kSubX);
  MSG_ADD_MENU_ITEM i = ActionItem(kA, 1);
  i.pSubMenuName = kSubX;
  Send(&i, CMD_ID_REGISTER_MENU_ITEM);
  Tab(kTab, SONAR_TAB_PRIORITY);
  static const LANG_TEXT choices[] = {kB};
  static const LANG_TEXT names[] = {kSubX};
  for (int r = 0; r < 12; r++) {
    MSG_ADD_MENU_ITEM m = ActionItem(rows.tables[r].data(), r + 1);
    m.pTabName = kTab;
    if (r == 10) {
      m.descriptor.control = M_SUB_MENU;
      m.descriptor.parameters.submenu.pSubMenuChoices = choices;
      m.descriptor.parameters.submenu.pSubMenuNames = names;
      m.descriptor.parameters.submenu.numberChoices = 1;
    }
    Send(&m, CMD_ID_REGISTER_MENU_ITEM);
  }
  const MENU_STATE& s = T_MENU_rState();
  Key(KEY_MASK_MENU, KEY_DOWN);
  T_MENU_vUpdateActiveMenuList();
  North();  // the last row, window on the last nine
  North();
  EXPECT_EQ(s.activeMenuItemIndex, 10);
  EXPECT_EQ(s.TopMenuItem, 3);
  North();
  North();
  North();
  North();
  North();
  North();
  North();
  North();  // row 2: the window scrolled up to it
  EXPECT_EQ(s.activeMenuItemIndex, 2);
  EXPECT_EQ(s.TopMenuItem, 2);
  for (int k = 0; k < 8; k++) South();
  EXPECT_EQ(s.activeMenuItemIndex, 10);
  EXPECT_EQ(s.TopMenuItem, 2);
  WaitHoldOff();
  East(1);  // one choice: its sub-menu opens at once
  ASSERT_EQ(s.activeMenu, MAIN_SUB_MENU);
  EXPECT_EQ(Shown(), (std::vector<LANG_TEXT>{kA}));
  Key(KEY_MASK_EXIT, KEY_DOWN);
  EXPECT_EQ(s.activeMenu, MAIN_MENU);
  EXPECT_EQ(s.activeMenuItemIndex, 10);
  EXPECT_EQ(s.TopMenuItem, 2);
  EXPECT_EQ(s.BottomMenuItem, 10);
}

TEST_F(MenuKeys, ClearMenusClosesTheManagerWindowToo) {
  Slider(M_SLIDER, 10);
  Key(KEY_MASK_MENU, KEY_DOWN);
  T_NAV_GROUP_vSetWindowOpen(TRUE);
  MSG_CLEAR_MENU c{};
  Send(&c, CMD_ID_CLEAR_MENU);
  EXPECT_EQ(T_MENU_rState().activeMenu, NO_MENU);
  EXPECT_FALSE(T_NAV_GROUP_bWindowOpen());
  // The manager marks its window as the open menu and clears it again.
  T_MENU_vUpdateActivateMenu(MAIN_GRP_MENU);
  EXPECT_EQ(Cmnu(), (U32)MAIN_GRP_MENU);
  Key(KEY_MASK_MENU, KEY_DOWN);  // a menu is open: MENU closes
  EXPECT_EQ(Cmnu(), (U32)NO_MENU);
}

TEST_F(MenuKeys, ExpressMenuFollowsTheView) {
  Slider(M_SLIDER, 10);
  AddToHot((LAYER_ID)22, SPLIT_FULL_WINDOW, kB, 1);
  AddToHot((LAYER_ID)22, SPLIT_FULL_WINDOW, kA, 2);
  Key(KEY_MASK_MENU, KEY_DOWN);
  EXPECT_EQ(Shown(), (std::vector<LANG_TEXT>{kGain}));
  NewData("CVEW", 22);
  EXPECT_EQ(T_MENU_rState().activeMenu, EXPRESS_MENU);
  EXPECT_EQ(Shown(), (std::vector<LANG_TEXT>{kB, kA}));
}

}  // namespace

namespace {

TEST_F(MenuKeys, QuickSetupMenuIgnoresMenuAndClosesWithExit) {
  for (LANG_TEXT t : {kA, kB, kMode, kGain}) {
    MSG_ADD_MENU_ITEM m = ActionItem(t, 1);
    m.splitType = SPLIT_QUICK_WINDOW;
    Send(&m, CMD_ID_REGISTER_MENU_ITEM);
  }
  T_MENU_vActivateQuickMenu();
  const MENU_STATE& s = T_MENU_rState();
  Key(KEY_MASK_MENU, KEY_DOWN);
  EXPECT_EQ(s.activeMenu, QUICK_SETUP_MENU);
  North();  // wraps to the last row: the window shows the last three
  EXPECT_EQ(s.activeMenuItemIndex, 3);
  EXPECT_EQ(s.TopMenuItem, 1);
  Key(KEY_MASK_EXIT, KEY_DOWN);
  EXPECT_EQ(s.activeMenu, NO_MENU);
  EXPECT_FALSE(s.bQuickConfigMenuDisplayed);
  EXPECT_EQ(Cmnu(), (U32)NO_MENU);
}

}  // namespace

namespace {

bool Signalled(SEMA s) { return L_SEMA_GetWaitingTaskID(s) == -lsSEMA_DONE; }

// A main-menu item of tab kTab whose only choice opens the sub-menu pName
// (which holds one action), selected and ready for EAST.
void SubMenuItemOpening(LANG_TEXT pTitle, LANG_TEXT pName) {
  SubMenu(pName);
  Tab(kTab, SONAR_TAB_PRIORITY);
  static const LANG_TEXT choices[] = {kA};
  static LANG_TEXT names[1];
  names[0] = pName;
  MSG_ADD_MENU_ITEM m = ActionItem(pTitle, 1);
  m.pTabName = kTab;
  m.descriptor.control = M_SUB_MENU;
  m.descriptor.parameters.submenu.pSubMenuChoices = choices;
  m.descriptor.parameters.submenu.pSubMenuNames = names;
  m.descriptor.parameters.submenu.numberChoices = 1;
  Send(&m, CMD_ID_REGISTER_MENU_ITEM);
  MSG_ADD_MENU_ITEM i = ActionItem(kB, 1);
  i.pSubMenuName = pName;
  Send(&i, CMD_ID_REGISTER_MENU_ITEM);
  Key(KEY_MASK_MENU, KEY_DOWN);
  T_MENU_vUpdateActiveMenuList();
  Key(KEY_MASK_CURSOR, KEY_DOWN, CURSOR_SOUTH);
  std::this_thread::sleep_for(std::chrono::milliseconds(MENU_EAST_WEST_HOLD_OFF + 50));
}

}  // namespace

TEST_F(MenuKeys, RadarSubMenusOpenOnlyWithTheRadarsConsent) {
  struct {
    const char* what;
    LANG_TEXT name;
    S32 view;
    S32 side;
    bool opens;
  } cases[] = {
      {"installation outside a radar view", Installation, kView, SPLIT_FULL_WINDOW, false},
      {"installation in the radar view", Installation, RADAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW, true},
      {"installation on the radar side of radar and chart", Installation, RADAR_PLUS_CHART_VIEW_PRIORITY,
       SPLIT_RIGHT_WINDOW, true},
      {"installation on the chart side of radar and chart", Installation, RADAR_PLUS_CHART_VIEW_PRIORITY,
       SPLIT_LEFT_WINDOW, false},
      {"tune while the radar does not transmit", Tune, RADAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW, false},
      {"manual tune", Manual_Tune, kView, SPLIT_FULL_WINDOW, true},
      {"trigger delay", Trigger_Delay, kView, SPLIT_FULL_WINDOW, true},
  };
  H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    T_MENU_vResetStore();
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), c.view, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("CVAS"), c.side, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FCID("CRMT"), FALSE, P_NORMAL);
    SubMenuItemOpening(kMode, c.name);
    const SEMA clicks[] = {SEMA_KEYCLICK_BAD, SEMA_RADAR_TRIGGER_DELAY, 0};
    L_SEMA_SetPendingMultiple(clicks);
    East(1);
    const MENU_STATE& s = T_MENU_rState();
    EXPECT_EQ(s.activeMenu, c.opens ? MAIN_SUB_MENU : MAIN_MENU);
    EXPECT_EQ(Signalled(SEMA_KEYCLICK_BAD), !c.opens);
    EXPECT_EQ(Signalled(SEMA_RADAR_TRIGGER_DELAY), c.name == (LANG_TEXT)Trigger_Delay);
    BOOLEAN bManual = FALSE;
    H_DATABASE_bFetchBoolean(FCID("CRMT"), &bManual, nullptr, nullptr);
    EXPECT_EQ(bManual != FALSE, c.name == (LANG_TEXT)Manual_Tune);
    // The note reaches the alarm task as a navigation message (kind 31).
    std::string note;
    pelvar_test_drain(M_ALARM, [&](GENERIC_MESSAGE* g) {
      const auto* a = reinterpret_cast<const ALARM_SET_MESSAGE*>(g);
      if (g->Cmd == CMD_ID_SET_ALARM && a->Priority == NAV_UI_ALARM && a->pMessageString != nullptr)
        note = a->pMessageString;
      return std::string();
    });
    S32 countdown = 0;
    T_NAV_vGetNavUINote(nullptr, 0, &countdown);
    if (c.name == (LANG_TEXT)Installation && !c.opens) {
      EXPECT_EQ(note, "Change to a radar view before adjusting the installation settings");
      EXPECT_EQ(countdown, 5);
    } else {
      EXPECT_EQ(note, "");
    }
    T_NAV_ALARM_vReset();
    T_MENU_vRemoveMenus();
  }
}

TEST_F(MenuKeys, SelectReadoutsMarksTheReadoutMenuOnlyInTheNmea2000Views) {
  for (S32 view : {(S32)kView, (S32)NMEA2K_DATA_VIEW, (S32)NMEA2K_ONEENGINE_VIEW, (S32)NMEA2K_ONEENGINE_VIEW + 1}) {
    SCOPED_TRACE(view);
    T_MENU_vResetStore();
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), view, P_NORMAL);
    SubMenuItemOpening(Select_Readouts, kSubX);
    East(1);
    const MENU_STATE& s = T_MENU_rState();
    ASSERT_EQ(s.activeMenu, MAIN_SUB_MENU);
    EXPECT_EQ(s.bReadoutMenuActivate != FALSE, view >= NMEA2K_DATA_VIEW && view <= NMEA2K_ONEENGINE_VIEW);
    T_MENU_vRemoveMenus();
  }
}

TEST_F(MenuKeys, GotoInTheCursorsInfoMenuStartsNavigationWithoutAClick) {
  InfoMenu(kSubX);
  MSG_ADD_MENU_ITEM go = ActionItem(kA, MENU_GO_TO_WAYPOINT);
  go.pInfoMenuName = kSubX;
  Send(&go, CMD_ID_REGISTER_MENU_ITEM);
  MSG_ADD_MENU_ITEM other = ActionItem(kB, MENU_GOTO_ROUTE4 + 1);
  other.pInfoMenuName = kSubX;
  Send(&other, CMD_ID_REGISTER_MENU_ITEM);
  static const LANG_TEXT show[] = {kA, kB};
  ShowInfo(kSubX, show, 2);
  ASSERT_EQ(T_MENU_rState().activeMenu, INFO_MENU);
  ASSERT_EQ(Selected()->pMenuTitle, (LANG_TEXT)kA);

  L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
  L_SEMA_SetPending(SEMA_KEYCLICK_GOOD);
  testing::internal::CaptureStdout();
  Key(KEY_MASK_GOTO, KEY_DOWN);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("navigation: no waypoint under the cursor"), std::string::npos) << log;
  EXPECT_FALSE(Signalled(SEMA_KEYCLICK_BAD));
  EXPECT_FALSE(Signalled(SEMA_KEYCLICK_GOOD));

  South();  // another action: GOTO is not for it
  ASSERT_EQ(Selected()->pMenuTitle, (LANG_TEXT)kB);
  L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
  Key(KEY_MASK_GOTO, KEY_DOWN);
  EXPECT_TRUE(Signalled(SEMA_KEYCLICK_BAD));
}
