// Menu registration: every client function's message, with its target
// fields, control kind and parameters, and nothing sent before the menu task
// has published its mailbox.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/datadict.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "pelvar_test.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "ui/u_menu.h"

namespace {

// Exercises the U_MENU client calls and inspects the messages they post. Publish() stores the
// test's own mailbox, M_DUMMY, under TMNU, so a message meant for the menu task can be picked up
// with Take() and compared field by field. Item registrations are table driven: a case pairs a
// deferred call with a Target, a control kind and a Check that reads the matching member of the
// descriptor's parameters. The constants below serve both as arguments and as expected values. A
// message that was taken is handed to H_MEMORY_vDumpMail once its fields have been read.
const char* const kTitle[NUM_LANGUAGES] = {"Title"};
// The initializer fills the first language slot; any further slots are null pointers by aggregate
// initialization. The checks compare the address of the array, not its text, so two arrays with
// the same words would still count as different names.
const char* const kTab[NUM_LANGUAGES] = {"Tab"};
const char* const kSub[NUM_LANGUAGES] = {"Sub"};
const char* const kInfo[NUM_LANGUAGES] = {"Info"};
const char* const kFloat[NUM_LANGUAGES] = {"Float"};
const char* const kLeft[NUM_LANGUAGES] = {"Left"};
const char* const kRight[NUM_LANGUAGES] = {"Right"};
const char* const kSuffix[NUM_LANGUAGES] = {"ft"};
const char* const kCheck[NUM_LANGUAGES] = {"Check"};
// Two entries, like kNames, kValues, kIcons, kFns and kConfirms. The calls pass a literal 2 as the
// count and the checks expect 2 back, so resizing one of these arrays means changing both places.
const LANG_TEXT kChoices[] = {kLeft, kRight};
const LANG_TEXT kNames[] = {kSub, kInfo};
const U32 kValues[] = {7, 9};
const ICON kIcon = {nullptr, nullptr, 1, 1, ICON_RLE_BUFFERS};
// A separate object with its own address, so a case that passes two icons can tell which message
// field received which one.
const ICON kIcon2 = {nullptr, nullptr, 2, 2, ICON_RLE_BUFFERS};
const ICON* const kIcons[] = {&kIcon, &kIcon2};
const MENU_LIMITS kLimits = {U_FEET, 1.0f, 10.0f, 0.5f};
const MENU_STEP_LEVELS kLevels = {U_FEET, 2.0f, 5.0f};
const BOOLEAN kConfirms[] = {TRUE, FALSE};
// Fn and Fn2 have empty bodies because the tests compare their addresses and do not call them.
void Fn() {}
void Fn2() {}
const MENU_FUNCTION kFns[] = {Fn, Fn2};
BOOLEAN Get(U32) { return TRUE; }
BOOLEAN Set(U32) { return FALSE; }

const FOURCHARID kId = FCID("SXYZ");
constexpr LAYER_ID kView = SONAR_VIEW_PRIORITY;
constexpr SPLIT_WINDOW_TYPE kSplit = SPLIT_LEFT_WINDOW;
constexpr MENU_PRIORITY kPrio = MENU_SONAR_ZOOM;

class MenuClient : public ::testing::Test {
 protected:
  // Runs before each test. NothingIsSentBeforeTheMenuTaskStarts relies on there being no TMNU item
  // after this, which is why publishing is left to the tests that need it.
  void SetUp() override {
    pelvar_test_base();
    H_DATABASE_vInit();
  }
  // Stands in for the menu task's startup by storing M_DUMMY as a mailbox item that does not time
  // out. It must run before the first client call whose message is to be taken. A failing ASSERT
  // leaves just this function, not the calling test, which then stops at its own first assertion.
  static void Publish() {
    ASSERT_FALSE(
        H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_DUMMY, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER));
  }
  // Receives the next message from M_DUMMY and returns it as a T. The cast is unchecked: the
  // caller has to name the type that belongs to the call it just made. ASSERT macros need a void
  // function, so a missing message is recorded with EXPECT and returned as null, and callers
  // follow up with ASSERT_NE before touching a field.
  template <typename T>
  static T* Take() {
    RTXCMSG* p = L_MBOX_Receive(M_DUMMY);
    EXPECT_NE(p, nullptr);
    if (p) {
      // Holds for all messages taken through this helper, whichever client call posted them.
      EXPECT_EQ(p->MsgPriority, 3);
    }
    return reinterpret_cast<T*>(p);
  }
};

// The expected target of an item registration.
struct Target {
  // Registration command; floating items use a different one from the other targets.
  CMD_ID cmd;
  // Tab name for main items. Floating items carry the name of their floating menu in this same
  // field.
  LANG_TEXT tab;
  LAYER_ID view;
  SPLIT_WINDOW_TYPE split;
  LANG_TEXT sub;
  LANG_TEXT info;
  const ICON* icon;
};
// A null in a Target is an expectation, not a wildcard: the loop compares all of its fields, so a
// hot item must arrive with no tab, submenu or info name. Hot items are placed by view and split
// side instead.
constexpr Target Hot{CMD_ID_REGISTER_MENU_ITEM, nullptr, kView, kSplit, nullptr, nullptr, &kIcon};
// Quick items belong to no particular view and are marked by the split type alone; their calls
// take no icon, so the field must be null.
constexpr Target Quick{CMD_ID_REGISTER_MENU_ITEM, nullptr, USED_BY_ALL, SPLIT_QUICK_WINDOW, nullptr, nullptr, nullptr};
constexpr Target Main{CMD_ID_REGISTER_MENU_ITEM, kTab, USED_BY_ALL, SPLIT_FULL_WINDOW, nullptr, nullptr, nullptr};
// Same as Main apart from the icon, for the one main call in the table that accepts an icon of its
// own.
constexpr Target MainIcon{CMD_ID_REGISTER_MENU_ITEM, kTab, USED_BY_ALL, SPLIT_FULL_WINDOW, nullptr, nullptr, &kIcon};
constexpr Target Info{CMD_ID_REGISTER_MENU_ITEM, nullptr, USED_BY_ALL, SPLIT_FULL_WINDOW, nullptr, kInfo, nullptr};
// Submenu items are found by submenu name, so view and split hold the general values even for
// HotSubMenuAction, whose difference shows in the control kind.
constexpr Target Sub{CMD_ID_REGISTER_MENU_ITEM, nullptr, USED_BY_ALL, SPLIT_FULL_WINDOW, kSub, nullptr, &kIcon};
constexpr Target Floating{CMD_ID_REGISTER_FLOATING_MENU_ITEM, kFloat, USED_BY_ALL, SPLIT_FULL_WINDOW, nullptr, nullptr,
                          &kIcon};

using Check = std::function<void(const MENU_DESCRIPTOR&)>;

void Action(const MENU_DESCRIPTOR& d) {
  EXPECT_EQ(d.parameters.action.pt2Function, &Fn);
  EXPECT_EQ(d.parameters.action.confirm, TRUE);
}
// Builds the check for action lists. With bConfirm the message must carry the kConfirms pointer
// itself; without it the field must be null, as for SubMenuActionList, whose call has no confirm
// argument. The flag is captured by value because the lambda outlives this call.
Check ActionList(bool bConfirm) {
  return [bConfirm](const MENU_DESCRIPTOR& d) {
    const auto& p = d.parameters.actionList;
    EXPECT_EQ(p.pActionListChoices, kChoices);
    EXPECT_EQ(p.numberChoices, 2u);
    EXPECT_EQ(p.pt2Function, kFns);
    // No call passes this flag, so FALSE is what the client fills in by itself. The submenu check
    // expects the same.
    EXPECT_EQ(p.bIsActive, FALSE);
    EXPECT_EQ(p.FourCharId, kId);
    EXPECT_EQ(p.bConfirm, bConfirm ? kConfirms : nullptr);
  };
}
// Text form of the selection box. It shares parameters.selector and the control kind with
// IconSelector; the two are told apart by which of the list and icon pointers is null.
void Selector(const MENU_DESCRIPTOR& d) {
  const auto& p = d.parameters.selector;
  EXPECT_EQ(p.FourCharId, kId);
  EXPECT_EQ(p.pSelectionList, kChoices);
  EXPECT_EQ(p.pSelectionIcons, nullptr);
  EXPECT_EQ(p.pSelectionValueArray, kValues);
  EXPECT_EQ(p.numberSelections, 2u);
}
void IconSelector(const MENU_DESCRIPTOR& d) {
  const auto& p = d.parameters.selector;
  EXPECT_EQ(p.FourCharId, kId);
  EXPECT_EQ(p.pSelectionList, nullptr);
  EXPECT_EQ(p.pSelectionIcons, kIcons);
  EXPECT_EQ(p.pSelectionValueArray, kValues);
  EXPECT_EQ(p.numberSelections, 2u);
}
// Serves the plain, immediate and variable step sliders, which share parameters.slider. bLevels
// says whether a step table was passed: the variable step calls expect &kLevels, the others null.
Check Slider(bool bLevels) {
  return [bLevels](const MENU_DESCRIPTOR& d) {
    const auto& p = d.parameters.slider;
    EXPECT_EQ(p.FourCharId, kId);
    EXPECT_EQ(p.valueStrSuffix, kSuffix);
    EXPECT_EQ(p.pCtrlTextLeft, kLeft);
    EXPECT_EQ(p.pCtrlTextRight, kRight);
    EXPECT_EQ(p.pLimits, &kLimits);
    EXPECT_EQ(p.pLevels, bLevels ? &kLevels : nullptr);
  };
}
void ProgBar(const MENU_DESCRIPTOR& d) {
  const auto& p = d.parameters.progress;
  EXPECT_EQ(p.FourCharId, kId);
  EXPECT_EQ(p.valueStrSuffix, kSuffix);
  EXPECT_EQ(p.pCtrlTextLeft, kLeft);
  EXPECT_EQ(p.pCtrlTextRight, kRight);
  EXPECT_EQ(p.pLimits, &kLimits);
}
void NumEntry(const MENU_DESCRIPTOR& d) {
  const auto& p = d.parameters.numEntry;
  EXPECT_EQ(p.FourCharId, kId);
  EXPECT_EQ(p.valueStrSuffix, kSuffix);
  EXPECT_EQ(p.pCtrlTextLeft, kLeft);
  EXPECT_EQ(p.pCtrlTextRight, kRight);
  EXPECT_EQ(p.pLimits, &kLimits);
}
// fn is the action expected along with the submenu. It is null except for MainSubMenuWithAction,
// which passes Fn.
Check SubMenu(MENU_FUNCTION fn) {
  return [fn](const MENU_DESCRIPTOR& d) {
    const auto& p = d.parameters.submenu;
    EXPECT_EQ(p.pSubMenuChoices, kChoices);
    EXPECT_EQ(p.pSubMenuNames, kNames);
    EXPECT_EQ(p.pSubMenuIcons, kIcons);
    EXPECT_EQ(p.numberChoices, 2u);
    EXPECT_EQ(p.pt2Function, fn);
    EXPECT_EQ(p.bIsActive, FALSE);
  };
}
// Used for both the check list and the check box, which differ in control kind but carry the same
// context and callbacks. The context 42 is the number given in the two calls.
void CheckList(const MENU_DESCRIPTOR& d) {
  EXPECT_EQ(d.parameters.checkList.context, 42u);
  EXPECT_EQ(d.parameters.checkList.getCheck, &Get);
  EXPECT_EQ(d.parameters.checkList.setCheck, &Set);
}

// One row of the registration table. The call is stored rather than made, so nothing is posted
// while the table is being built and the loop can match one call with one message.
struct ItemCase {
  // Shown through SCOPED_TRACE, since a failure inside the loop or in a shared check would
  // otherwise not tell which row it came from.
  const char* name;
  std::function<BOOLEAN()> call;
  Target target;
  MENU_CONTROL control;
  Check check;
};

}  // namespace

// Skips Publish(), so the client has no mailbox to send to. Calls that return a result must report
// FALSE.
TEST_F(MenuClient, NothingIsSentBeforeTheMenuTaskStarts) {
  EXPECT_FALSE(U_MENU_bRegisterMainSelectorMenu(kTitle, kTab, kPrio, kId, 2, kChoices, kValues, M_BASIC));
  EXPECT_FALSE(U_MENU_bRegisterTab(kTab, SETUP_TAB_PRIORITY, &kIcon, M_BASIC));
  EXPECT_FALSE(U_MENU_bUnregisterHotMenuItem(kTitle, kView, kSplit));
  // This call and the next are made without a result to test, so the empty mailboxes below are the
  // evidence that they sent nothing.
  U_MENU_vClearMenus();
  U_MENU_ActivateInfoMenu(kInfo, kChoices, 2);
  // Looks in M_MENU as well as M_DUMMY, so a message that went straight to M_MENU without the
  // published item would be noticed.
  EXPECT_EQ(L_MBOX_Receive(M_MENU), nullptr);
  EXPECT_EQ(L_MBOX_Receive(M_DUMMY), nullptr);
}

// Runs each row in the same steps: make the call, take its message, compare the target and common
// descriptor fields, then run the row's own check. To add a registration function, add a row with
// the right Target and control kind, and write a new Check only if its parameters differ from the
// existing ones.
TEST_F(MenuClient, ItemRegistrations) {
  Publish();
  const std::vector<ItemCase> cases = {
      {"HotAction", [] { return U_MENU_bRegisterHotActionMenu(kTitle, &kIcon, kPrio, Fn, TRUE, M_ADVANCED, kView, kSplit); },
       Hot, M_ACTION, Action},
      {"HotActionList",
       [] {
         return U_MENU_bRegisterHotActionListMenu(kTitle, &kIcon, kPrio, kChoices, kFns, 2, M_ADVANCED, kView, kSplit,
                                                  kId, kConfirms);
       },
       Hot, M_ACTION_LIST, ActionList(true)},
      {"HotActionListShrunken",
       [] {
         // Takes the same arguments as the plain action list and must give the same parameters;
         // the control kind is what sets it apart.
         return U_MENU_bRegisterHotActionListShrunkenMenu(kTitle, &kIcon, kPrio, kChoices, kFns, 2, M_ADVANCED, kView,
                                                          kSplit, kId, kConfirms);
       },
       Hot, M_ACTION_LIST_SHRUNKEN, ActionList(true)},
      {"HotIconSelector",
       [] {
         return U_MENU_bRegisterHotIconSelectorMenu(kTitle, &kIcon, kPrio, kId, 2, kIcons, kValues, M_ADVANCED, kView,
                                                    kSplit);
       },
       Hot, M_SELECTION_BOX, IconSelector},
      {"HotNumEntry",
       [] {
         return U_MENU_bRegisterHotNumEntryMenu(kTitle, &kIcon, kPrio, kId, &kLimits, kLeft, kRight, kSuffix,
                                                M_ADVANCED, kView, kSplit);
       },
       Hot, M_NUMERIC_ENTRY, NumEntry},
      {"HotProgBar",
       [] {
         return U_MENU_bRegisterHotProgBarMenu(kTitle, &kIcon, kPrio, kId, &kLimits, kLeft, kRight, kSuffix,
                                               M_ADVANCED, kView, kSplit);
       },
       Hot, M_PROGRESS_BAR, ProgBar},
      {"HotSelector",
       [] {
         return U_MENU_bRegisterHotSelectorMenu(kTitle, &kIcon, kPrio, kId, 2, kChoices, kValues, M_ADVANCED, kView,
                                                kSplit);
       },
       Hot, M_SELECTION_BOX, Selector},
      {"HotSlider",
       [] {
         return U_MENU_bRegisterHotSliderMenu(kTitle, &kIcon, kPrio, kId, &kLimits, kLeft, kRight, kSuffix, M_ADVANCED,
                                              kView, kSplit);
       },
       Hot, M_SLIDER, Slider(false)},
      {"HotVarStepSlider",
       [] {
         // &kLevels comes right after &kLimits in the argument list. Slider(true) verifies that
         // both pointers land in their own fields.
         return U_MENU_bRegisterHotVarStepSliderMenu(kTitle, &kIcon, kPrio, kId, &kLimits, &kLevels, kLeft, kRight,
                                                     kSuffix, M_ADVANCED, kView, kSplit);
       },
       Hot, M_SLIDER_VARIABLE_STEP, Slider(true)},
      {"HotImmediateSlider",
       [] {
         // Parameters match those of the plain slider, so M_SLIDER_IMMEDIATE is the sole expected
         // difference.
         return U_MENU_bRegisterHotImmediateSliderMenu(kTitle, &kIcon, kPrio, kId, &kLimits, kLeft, kRight, kSuffix,
                                                       M_ADVANCED, kView, kSplit);
       },
       Hot, M_SLIDER_IMMEDIATE, Slider(false)},
      {"HotSubMenuNoArrow",
       [] {
         // Without the arrow the control is M_SUB_MENU_HOT, while the next row expects M_SUB_MENU
         // for the same arguments.
         return U_MENU_bRegisterHotSubMenuWithNoArrow(kTitle, &kIcon, kPrio, kChoices, kNames, kIcons, 2, M_ADVANCED,
                                                      kView, kSplit);
       },
       Hot, M_SUB_MENU_HOT, SubMenu(nullptr)},
      {"HotSubMenu",
       [] {
         return U_MENU_bRegisterHotSubMenu(kTitle, &kIcon, kPrio, kChoices, kNames, kIcons, 2, M_ADVANCED, kView,
                                           kSplit);
       },
       Hot, M_SUB_MENU, SubMenu(nullptr)},
      {"QuickSlider",
       [] {
         // Quick calls take neither icon, view nor split; the Quick target states what the client
         // must put there instead.
         return U_MENU_bRegisterQuickSliderMenu(kTitle, kPrio, kId, &kLimits, kLeft, kRight, kSuffix, M_ADVANCED);
       },
       Quick, M_SLIDER, Slider(false)},
      {"QuickSelector",
       [] { return U_MENU_bRegisterQuickSelectorMenu(kTitle, kPrio, kId, 2, kChoices, kValues, M_ADVANCED); }, Quick,
       M_SELECTION_BOX, Selector},
      {"QuickVarStepSlider",
       [] {
         return U_MENU_bRegisterQuickVarStepSliderMenu(kTitle, kPrio, kId, &kLimits, &kLevels, kLeft, kRight, kSuffix,
                                                       M_ADVANCED);
       },
       Quick, M_SLIDER_VARIABLE_STEP, Slider(true)},
      {"InfoActionList",
       [] {
         // The second argument is the info menu's name and must end up in pInfoMenuName, with the
         // tab name left null.
         return U_MENU_bRegisterInfoActionListMenu(kTitle, kInfo, kPrio, kChoices, kFns, 2, M_ADVANCED, kId,
                                                   kConfirms);
       },
       Info, M_ACTION_LIST, ActionList(true)},
      {"InfoAction", [] { return U_MENU_bRegisterInfoActionMenu(kTitle, kInfo, kPrio, Fn, TRUE, M_ADVANCED); }, Info,
       M_ACTION, Action},
      {"MainAction", [] { return U_MENU_bRegisterMainActionMenu(kTitle, kTab, kPrio, Fn, TRUE, M_ADVANCED); }, Main,
       M_ACTION, Action},
      {"MainActionList",
       [] {
         return U_MENU_bRegisterMainActionListMenu(kTitle, kTab, kPrio, kChoices, kFns, 2, M_ADVANCED, kId, kConfirms);
       },
       Main, M_ACTION_LIST, ActionList(true)},
      {"MainIconSelector",
       [] {
         return U_MENU_bRegisterMainIconSelectorMenu(kTitle, kTab, kPrio, kId, 2, kIcons, kValues, M_ADVANCED);
       },
       Main, M_SELECTION_BOX, IconSelector},
      {"MainNumEntry",
       [] {
         return U_MENU_bRegisterMainNumEntryMenu(kTitle, kTab, kPrio, kId, &kLimits, kLeft, kRight, kSuffix, M_ADVANCED);
       },
       Main, M_NUMERIC_ENTRY, NumEntry},
      {"MainProgBar",
       [] {
         return U_MENU_bRegisterMainProgBarMenu(kTitle, kTab, kPrio, kId, &kLimits, kLeft, kRight, kSuffix, M_ADVANCED);
       },
       Main, M_PROGRESS_BAR, ProgBar},
      {"MainSelector",
       [] { return U_MENU_bRegisterMainSelectorMenu(kTitle, kTab, kPrio, kId, 2, kChoices, kValues, M_ADVANCED); },
       Main, M_SELECTION_BOX, Selector},
      {"MainSlider",
       [] {
         return U_MENU_bRegisterMainSliderMenu(kTitle, kTab, kPrio, kId, &kLimits, kLeft, kRight, kSuffix, M_ADVANCED);
       },
       Main, M_SLIDER, Slider(false)},
      {"MainVarStepSlider",
       [] {
         return U_MENU_bRegisterMainVarStepSliderMenu(kTitle, kTab, kPrio, kId, &kLimits, &kLevels, kLeft, kRight,
                                                      kSuffix, M_ADVANCED);
       },
       Main, M_SLIDER_VARIABLE_STEP, Slider(true)},
      {"MainSubMenuWithIcon",
       [] {
         // The icon argument belongs to the item itself and goes to pMenuIcon; kIcons, later in
         // the list, holds the icons of the choices.
         return U_MENU_bRegisterMainSubMenuWithIcon(kTitle, kTab, &kIcon, kPrio, kChoices, kNames, kIcons, 2,
                                                    M_ADVANCED);
       },
       MainIcon, M_SUB_MENU, SubMenu(nullptr)},
      {"MainSubMenu",
       [] { return U_MENU_bRegisterMainSubMenu(kTitle, kTab, kPrio, kChoices, kNames, kIcons, 2, M_ADVANCED); }, Main,
       M_SUB_MENU, SubMenu(nullptr)},
      {"MainSubMenuWithAction",
       [] {
         // The trailing Fn must arrive as the submenu's pt2Function, which the other submenu rows
         // expect to be null.
         return U_MENU_bRegisterMainSubMenuWithAction(kTitle, kTab, kPrio, kChoices, kNames, kIcons, 2, M_ADVANCED, Fn);
       },
       Main, M_SUB_MENU, SubMenu(Fn)},
      {"SubMenuAction",
       [] { return U_MENU_bRegisterSubMenuActionMenu(kTitle, kSub, &kIcon, kPrio, Fn, TRUE, M_ADVANCED); }, Sub,
       M_ACTION, Action},
      {"HotSubMenuAction",
       [] { return U_MENU_bRegisterHotSubMenuActionMenu(kTitle, kSub, &kIcon, kPrio, Fn, TRUE, M_ADVANCED); }, Sub,
       M_ACTION_HOT, Action},
      {"SubMenuActionList",
       [] {
         // Takes kId last and no confirm array, hence ActionList(false).
         return U_MENU_bRegisterSubMenuActionListMenu(kTitle, kSub, &kIcon, kPrio, kChoices, kFns, 2, M_ADVANCED, kId);
       },
       Sub, M_ACTION_LIST, ActionList(false)},
      {"SubMenuIconSelector",
       [] {
         return U_MENU_bRegisterSubMenuIconSelectorMenu(kTitle, kSub, &kIcon, kPrio, kId, 2, kIcons, kValues,
                                                        M_ADVANCED);
       },
       Sub, M_SELECTION_BOX, IconSelector},
      {"SubMenuNumEntry",
       [] {
         return U_MENU_bRegisterSubMenuNumEntryMenu(kTitle, kSub, &kIcon, kPrio, kId, &kLimits, kLeft, kRight, kSuffix,
                                                    M_ADVANCED);
       },
       Sub, M_NUMERIC_ENTRY, NumEntry},
      {"SubMenuProgBar",
       [] {
         return U_MENU_bRegisterSubMenuProgBarMenu(kTitle, kSub, &kIcon, kPrio, kId, &kLimits, kLeft, kRight, kSuffix,
                                                   M_ADVANCED);
       },
       Sub, M_PROGRESS_BAR, ProgBar},
      {"SubMenuSelector",
       [] {
         return U_MENU_bRegisterSubMenuSelectorMenu(kTitle, kSub, &kIcon, kPrio, kId, 2, kChoices, kValues, M_ADVANCED);
       },
       Sub, M_SELECTION_BOX, Selector},
      {"SubMenuSlider",
       [] {
         return U_MENU_bRegisterSubMenuSliderMenu(kTitle, kSub, &kIcon, kPrio, kId, &kLimits, kLeft, kRight, kSuffix,
                                                  M_ADVANCED);
       },
       Sub, M_SLIDER, Slider(false)},
      {"SubMenuCheckList",
       [] { return U_MENU_bRegisterSubMenuCheckListMenu(kTitle, kSub, &kIcon, kPrio, 42, Get, Set, M_ADVANCED); },
       Sub, M_CHECK_LIST, CheckList},
      {"SubMenuCheckBox",
       [] { return U_MENU_bRegisterSubMenuCheckBoxMenu(kTitle, kSub, &kIcon, kPrio, 42, Get, Set, M_ADVANCED); }, Sub,
       M_CHECK_BOX, CheckList},
      {"SubMenuSubMenu",
       [] {
         return U_MENU_bRegisterSubMenuSubMenu(kTitle, kSub, &kIcon, kPrio, kChoices, kNames, kIcons, 2, M_ADVANCED);
       },
       Sub, M_SUB_MENU, SubMenu(nullptr)},
      {"FloatingActionExt",
       [] {
         // The floating menu's name comes first and the item's title second, the reverse of the
         // main calls, where the title leads. The two display flags are given opposite values so
         // that swapping them would fail the check.
         return U_MENU_bRegisterFloatingMenuActionExtItem(kFloat, kTitle, &kIcon, TRUE, FALSE, kPrio, Fn, TRUE,
                                                          M_ADVANCED);
       },
       Floating, M_ACTION_EXT,
       [](const MENU_DESCRIPTOR& d) {
         EXPECT_EQ(d.parameters.actionExt.pt2Function, &Fn);
         EXPECT_EQ(d.parameters.actionExt.confirm, TRUE);
         EXPECT_EQ(d.parameters.actionExt.bDispIconAlways, TRUE);
         EXPECT_EQ(d.parameters.actionExt.bDispIconOnly, FALSE);
       }},
      {"FloatingSlider",
       [] {
         return U_MENU_bRegisterFloatingMenuSliderItem(kFloat, kTitle, &kIcon, kPrio, kId, &kLimits, kLeft, kRight,
                                                       kSuffix, M_ADVANCED);
       },
       Floating, M_SLIDER, Slider(false)},
      {"FloatingAngleAdjust",
       [] {
         // Limits and step are passed as plain integers, here -180 to 180 in steps of 5. Fn2 and
         // kIcon2 are used for the info callback and the check item so they cannot be confused
         // with Fn and the menu icon kIcon.
         return U_MENU_bRegisterFloatingMenuAngleAdjustItem(kFloat, kTitle, &kIcon, Fn2, kPrio, kId, -180, 180, 5, TRUE,
                                                            kCheck, &kIcon2, M_ADVANCED);
       },
       Floating, M_ANGLE_ADJUST,
       [](const MENU_DESCRIPTOR& d) {
         const auto& p = d.parameters.angleadjust;
         EXPECT_EQ(p.FourCharId, kId);
         // Read through the signed 32-bit member, so the lower limit has to keep its sign.
         EXPECT_EQ(p.minValue.s32Val, -180);
         EXPECT_EQ(p.maxValue.s32Val, 180);
         EXPECT_EQ(p.stepValue.s32Val, 5);
         EXPECT_EQ(p.bWrapOver, TRUE);
         EXPECT_EQ(p.pChkItemName, kCheck);
         EXPECT_EQ(p.pChkIcon, &kIcon2);
         EXPECT_EQ(p.fnCbOnInfo, &Fn2);
       }},
  };
  for (const ItemCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Fatal on purpose: a refused call or a missing message ends the test, because the rows after
    // it share the same mailbox and a mismatch could carry over to them.
    ASSERT_TRUE(c.call());
    auto* m = Take<MSG_ADD_MENU_ITEM>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->header.Cmd, c.target.cmd);
    EXPECT_EQ(m->pTabName, c.target.tab);
    EXPECT_EQ(m->view, c.target.view);
    EXPECT_EQ(m->splitType, c.target.split);
    EXPECT_EQ(m->pSubMenuName, c.target.sub);
    EXPECT_EQ(m->pInfoMenuName, c.target.info);
    EXPECT_EQ(m->pMenuIcon, c.target.icon);
    EXPECT_EQ(m->descriptor.pMenuName, kTitle);
    EXPECT_EQ(m->descriptor.menuPriority, kPrio);
    EXPECT_EQ(m->descriptor.menuUserLevel, M_ADVANCED);
    EXPECT_EQ(m->descriptor.control, c.control);
    c.check(m->descriptor);
    // Comes after the row's check, which still reads the descriptor inside the message.
    H_MEMORY_vDumpMail(m);
  }
  // Each row took exactly one message, so anything left here means some call posted more than one.
  EXPECT_EQ(L_MBOX_Receive(M_DUMMY), nullptr);
}

// Single centered items travel in their own message type, so they need a separate loop. Their
// calls take no priority or user level, and the test pins down the values the client supplies:
// MENU_PRIORITY_0 and M_BASIC.
TEST_F(MenuClient, SingleCenteredItems) {
  Publish();
  struct {
    std::function<BOOLEAN()> call;
    // Of the three calls only the variable step slider has an icon argument; the other two must
    // send null.
    const ICON* icon;
    MENU_CONTROL control;
  } cases[] = {
      {[] { return U_MENU_bRegisterSingleCenteredMenuSelectorMenu(kTitle, kId, 2, kChoices, kValues, TRUE, FALSE); },
       nullptr, M_SELECTION_BOX},
      {[] {
         return U_MENU_bRegisterSingleCenteredMenuVarStepSliderMenu(kTitle, &kIcon, kId, &kLimits, &kLevels, kLeft,
                                                                    kRight, kSuffix, TRUE, FALSE);
       },
       &kIcon, M_SLIDER_VARIABLE_STEP},
      {[] {
         return U_MENU_bRegisterSingleCenteredMenuSliderMenu(kTitle, kId, &kLimits, kLeft, kRight, kSuffix, TRUE, FALSE);
       },
       nullptr, M_SLIDER},
  };
  for (auto& c : cases) {
    ASSERT_TRUE(c.call());
    auto* m = Take<MSG_ADD_SINGLE_CENTERED_MENU_ITEM>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->header.Cmd, CMD_ID_REGISTER_SINGLE_CENTERED_MENU_ITEM);
    EXPECT_EQ(m->pTabName, kTitle);  // the item's own title
    EXPECT_EQ(m->view, USED_BY_ALL);
    EXPECT_EQ(m->splitType, SPLIT_FULL_WINDOW);
    EXPECT_EQ(m->pSubMenuName, nullptr);
    EXPECT_EQ(m->pMenuIcon, c.icon);
    EXPECT_EQ(m->descriptor.menuPriority, MENU_PRIORITY_0);
    EXPECT_EQ(m->descriptor.menuUserLevel, M_BASIC);
    EXPECT_EQ(m->descriptor.control, c.control);
    // The last two arguments are TRUE and FALSE in all three calls, so these two lines also prove
    // their order.
    EXPECT_EQ(m->bDisplayMenu, TRUE);
    EXPECT_EQ(m->bLoopSelection, FALSE);
    H_MEMORY_vDumpMail(m);
  }
}

// Covers the alternative name, which is stored in the message as text and has limited room, and
// the rule that the display flag depends on a name being given.
TEST_F(MenuClient, FloatingMenuAlternativeName) {
  Publish();
  ASSERT_TRUE(U_MENU_bRegisterFloatingMenu(kFloat, Fn, Fn2, TRUE, "ABCDEFGHIJKLMNOPQRSTUVWXY"));  // 25 characters
  auto* m = Take<MSG_ADD_FLOATING_MENU>();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->header.Cmd, CMD_ID_REGISTER_FLOATING_MENU);
  EXPECT_EQ(m->pFloatingMenuName, kFloat);
  EXPECT_EQ(m->GoToKeyHandler, &Fn);
  EXPECT_EQ(m->ExitKeyHandler, &Fn2);
  EXPECT_EQ(m->bDisplayAltName, TRUE);
  // The input runs from A to Y. The first 19 characters, A at index 0 to S at index 18, are kept
  // and index 19 holds the terminator, so T to Y are dropped. Building a std::string stops at the
  // first zero, which makes this a length check too.
  EXPECT_EQ(std::string(m->aStrAltName), "ABCDEFGHIJKLMNOPQRS");
  EXPECT_EQ(m->aStrAltName[19], 0);
  H_MEMORY_vDumpMail(m);

  ASSERT_TRUE(U_MENU_bRegisterFloatingMenu(kFloat, Fn, Fn2, TRUE, nullptr));
  m = Take<MSG_ADD_FLOATING_MENU>();
  ASSERT_NE(m, nullptr);
  // TRUE was requested, but with a null name there is nothing to show and the flag must arrive as
  // FALSE.
  EXPECT_EQ(m->bDisplayAltName, FALSE);
  H_MEMORY_vDumpMail(m);
}

// Walks through the remaining messages one after another on a single mailbox. Each message must be
// taken before the next call is checked, otherwise a later Take would return the wrong one.
TEST_F(MenuClient, MenusRemovalAndControl) {
  Publish();
  ASSERT_TRUE(U_MENU_bRegisterTab(kTab, SETUP_TAB_PRIORITY, &kIcon, M_ADVANCED));
  auto* tab = Take<MSG_ADD_MENU_TAB>();
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->header.Cmd, CMD_ID_REGISTER_MENU_TAB);
  EXPECT_EQ(tab->pTabName, kTab);
  EXPECT_EQ(tab->priority, SETUP_TAB_PRIORITY);
  EXPECT_EQ(tab->pTabIcon, &kIcon);
  EXPECT_EQ(tab->menuUserLevel, M_ADVANCED);
  H_MEMORY_vDumpMail(tab);

  ASSERT_TRUE(U_MENU_bRegisterSubMenu(kSub, kPrio, &kIcon, M_BASIC));
  auto* sub = Take<MSG_ADD_SUB_MENU>();
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->header.Cmd, CMD_ID_REGISTER_SUB_MENU);
  EXPECT_EQ(sub->pSubMenuName, kSub);
  // Both sides are cast to S32 so the comparison is on the number and does not need the two to
  // share one enum type.
  EXPECT_EQ((S32)sub->priority, (S32)kPrio);
  EXPECT_EQ(sub->pMenuIcon, &kIcon);
  H_MEMORY_vDumpMail(sub);

  ASSERT_TRUE(U_MENU_bRegisterExpressMenu(kView, kSplit));
  auto* hot = Take<MSG_ADD_HOT_MENU>();
  ASSERT_NE(hot, nullptr);
  EXPECT_EQ(hot->header.Cmd, CMD_ID_REGISTER_HOT_MENU);
  EXPECT_EQ(hot->view, kView);
  // The split side travels in the field called type in this message.
  EXPECT_EQ(hot->type, kSplit);
  H_MEMORY_vDumpMail(hot);

  // Messages that carry one name.
  struct {
    // Returns void so that calls with and without a result fit one table; the posted message is
    // what gets verified.
    std::function<void()> call;
    CMD_ID cmd;
    LANG_TEXT name;
  } named[] = {
      {[] { U_MENU_bRegisterInfoMenu(kInfo); }, CMD_ID_REGISTER_INFO_MENU, kInfo},
      {[] { U_MENU_bUnregisterFloatingMenu(kFloat); }, CMD_ID_UNREGISTER_FLOATING_MENU, kFloat},
      {[] { U_MENU_ActivateFloatingMenu(kFloat); }, CMD_ID_ACTIVATE_FLOATING_MENU, kFloat},
      {[] { U_MENU_bUnregisterSingleCenteredMenu(kTitle); }, CMD_ID_UNREGISTER_SINGLE_CENTERED_MENU, kTitle},
      {[] { U_MENU_bUnregisterTab(kTab); }, CMD_ID_UNREGISTER_MENU_TAB, kTab},
  };
  for (auto& n : named) {
    n.call();
    // A common view of the five messages in the table: a header followed directly by one name. It
    // works as long as the name stays the first field after the header in each of them, so a field
    // added before it breaks this read.
    struct ONE_NAME {
      GENERIC_MESSAGE header;
      LANG_TEXT name;
    };
    auto* m = Take<ONE_NAME>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->header.Cmd, n.cmd);
    EXPECT_EQ(m->name, n.name);
    H_MEMORY_vDumpMail(m);
  }

  U_MENU_vActivateSingleCenteredMenu(kTitle, kView, TRUE, TRUE, kTab);
  auto* sc = Take<MSG_ACTIVATE_SINGLE_CENTERED_MENU>();
  ASSERT_NE(sc, nullptr);
  EXPECT_EQ(sc->header.Cmd, CMD_ID_ACTIVATE_SINGLE_CENTERED_MENU);
  EXPECT_EQ(sc->pSingleCenteredMenuName, kTitle);
  EXPECT_EQ(sc->eCurrentView, kView);
  EXPECT_EQ(sc->bDisplayMenu, TRUE);
  EXPECT_EQ(sc->bLoopSelection, TRUE);
  // The last argument says where the menu sits; a tab name is used here.
  EXPECT_EQ(sc->pMenuLocation, kTab);
  H_MEMORY_vDumpMail(sc);

  U_MENU_ActivateInfoMenu(kInfo, kChoices, 2);
  auto* ai = Take<MSG_ACTIVATE_INFO_MENU>();
  ASSERT_NE(ai, nullptr);
  EXPECT_EQ(ai->header.Cmd, CMD_ID_ACTIVATE_INFO_MENU);
  EXPECT_EQ(ai->pInfoMenuName, kInfo);
  EXPECT_EQ(ai->pActiveMenus, kChoices);
  EXPECT_EQ(ai->u8numActiveMenus, 2);
  H_MEMORY_vDumpMail(ai);

  // All removals share one message, and the fields that are filled in tell which kind of item is
  // meant. The submenu call takes the submenu name first and the item second, while the main call
  // takes the item first, so the expected item is kTitle in both.
  struct {
    std::function<BOOLEAN()> call;
    LANG_TEXT item, tab, sub;
    LAYER_ID view;
    SPLIT_WINDOW_TYPE split;
  } removals[] = {
      {[] { return U_MENU_bUnregisterHotMenuItem(kTitle, kView, kSplit); }, kTitle, nullptr, nullptr, kView, kSplit},
      {[] { return U_MENU_bUnregisterQuickMenuItem(kTitle); }, kTitle, nullptr, nullptr, USED_BY_ALL,
       SPLIT_FULL_WINDOW},
      {[] { return U_MENU_bUnregisterMainMenuItem(kTitle, kTab); }, kTitle, kTab, nullptr, USED_BY_ALL,
       (SPLIT_WINDOW_TYPE)0},
      {[] { return U_MENU_bUnregisterSubMenuItem(kSub, kTitle); }, kTitle, nullptr, kSub, USED_BY_ALL,
       (SPLIT_WINDOW_TYPE)0},
  };
  for (auto& r : removals) {
    ASSERT_TRUE(r.call());
    auto* m = Take<MSG_REMOVE_MENU>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->header.Cmd, CMD_ID_UNREGISTER_MENU_ITEM);
    EXPECT_EQ(m->pMenuName, r.item);
    EXPECT_EQ(m->pTabName, r.tab);
    EXPECT_EQ(m->pSubMenuName, r.sub);
    EXPECT_EQ(m->view, r.view);
    EXPECT_EQ(m->splitType, r.split);
    H_MEMORY_vDumpMail(m);
  }

  // The three calls are made back to back before anything is taken, so this part also checks that
  // messages queue up.
  U_MENU_vClearMenus();
  U_MENU_vHideMenus();
  U_MENU_vRestoreMenus();
  // The commands are listed in the order of the calls above and must come out of the mailbox in
  // that order. MSG_CLEAR_MENU serves for all three because just the header is read.
  for (CMD_ID cmd : {CMD_ID_CLEAR_MENU, CMD_ID_HIDE_MENU, CMD_ID_RESTORE_MENU}) {
    auto* m = Take<MSG_CLEAR_MENU>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->header.Cmd, cmd);
    H_MEMORY_vDumpMail(m);
  }
  EXPECT_EQ(L_MBOX_Receive(M_DUMMY), nullptr);
}
