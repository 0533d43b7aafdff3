// Opening the express menu of a given view (the view selection menu that a
// held VIEW key asks for) over each kind of open menu: what is shown, which
// layers change and how often the menu keys are registered. The keyboard and
// view tasks are stood in for by their mailboxes, read here.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "graphics/u_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "kernel/h_memory.h"
#include "test_menu_support.h"
#include "ui/u_keyboard.h"

namespace {

using namespace menu_test;

MENU_TEST_TEXT(kTab, "Setup");
MENU_TEST_TEXT(kTabItem, "Units");
MENU_TEST_TEXT(kViewItem, "Gain");
MENU_TEST_TEXT(kChart, "Chart");
MENU_TEST_TEXT(kSonar, "Sonar");
MENU_TEST_TEXT(kQuickItem, "Language");
MENU_TEST_TEXT(kInfo, "Waypoint");
MENU_TEST_TEXT(kInfoItem, "Delete");

constexpr LAYER_ID kView = CHART_VIEW_PRIORITY;
constexpr LAYER_ID kSelect = VIRTUAL_DISPLAY_VIEW_LAYER;

// The menu task's entries in the cursor key's list, as its registrations and
// unregistrations so far make them.
int g_cursorEntries = 0;

// What the menu task asked of the keyboard and view tasks since the last call.
struct Requests {
  int keyRegistrations = 0;  // of the menu task's keys
  std::set<LAYER_ID> layersAdded, layersRemoved;
};

Requests Take() {
  Requests r;
  while (auto* m = reinterpret_cast<GENERIC_MESSAGE*>(L_MBOX_Receive(M_KEYB))) {
    if (m->Cmd == CMD_ID_REGISTER_FOR_KEYS) {
      auto* k = reinterpret_cast<MSG_REGISTER_FOR_KEYS*>(m);
      if (k->mailbox == M_MENU) r.keyRegistrations++;
      if (k->mailbox == M_MENU && (k->keys & KEY_MASK_CURSOR)) g_cursorEntries++;
    } else if (m->Cmd == CMD_ID_UNREGISTER_FOR_KEYS) {
      auto* k = reinterpret_cast<MSG_UNREGISTER_FOR_KEYS*>(m);
      if (k->mailbox == M_MENU && (k->keys & KEY_MASK_CURSOR) && g_cursorEntries > 0) g_cursorEntries--;
    }
    H_MEMORY_vDumpMail(m);
  }
  while (auto* m = reinterpret_cast<GENERIC_MESSAGE*>(L_MBOX_Receive(M_VIEW))) {
    if (m->Cmd == CMD_ID_REGISTER_LAYER) r.layersAdded.insert(reinterpret_cast<MSG_REGISTER_LAYER*>(m)->layer);
    if (m->Cmd == CMD_ID_UNREGISTER_LAYER)
      r.layersRemoved.insert(reinterpret_cast<MSG_UNREGISTER_LAYER*>(m)->layer);
    H_MEMORY_vDumpMail(m);
  }
  return r;
}

enum Before { NOTHING_OPEN, MAIN_OPEN, EXPRESS_OPEN, INFO_OPEN, QUICK_OPEN };
struct OpenCase {
  const char* name;
  Before before;
  bool bSelectMenu;         // the view selection menu has items
  ACTIVE_MENU after;        // the open menu afterwards
  int keyRegistrations;     // of the menu keys and the cursor, by the opening
  bool bExpressLayerAdded;
};

const OpenCase kCases[] = {
    {"NothingOpenNoSelectMenu", NOTHING_OPEN, false, NO_MENU, 0, false},
    {"MainOpenNoSelectMenu", MAIN_OPEN, false, MAIN_MENU, 0, false},
    {"ExpressOpenNoSelectMenu", EXPRESS_OPEN, false, EXPRESS_MENU, 0, false},
    {"NothingOpen", NOTHING_OPEN, true, EXPRESS_MENU, 2, true},
    {"MainOpen", MAIN_OPEN, true, EXPRESS_MENU, 0, true},
    {"ExpressOpen", EXPRESS_OPEN, true, EXPRESS_MENU, 0, true},
    {"InfoOpen", INFO_OPEN, true, EXPRESS_MENU, 0, true},
    {"QuickSetupOpen", QUICK_OPEN, true, QUICK_SETUP_MENU, 0, false},
};

class SpecifiedHotMenu : public MenuTest, public ::testing::WithParamInterface<OpenCase> {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), kView, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("CVAS"), SPLIT_FULL_WINDOW, P_NORMAL);
    Tab(kTab, SETUP_TAB_PRIORITY);
    AddToTab(kTab, kTabItem, 1);
    HotMenu(kView, SPLIT_FULL_WINDOW);
    AddToHot(kView, SPLIT_FULL_WINDOW, kViewItem, 1);
    InfoMenu(kInfo);
    MSG_ADD_MENU_ITEM info = ActionItem(kInfoItem, 1);
    info.pInfoMenuName = kInfo;
    Send(&info, CMD_ID_REGISTER_MENU_ITEM);
    MSG_ADD_MENU_ITEM quick = ActionItem(kQuickItem, 1);
    quick.splitType = SPLIT_QUICK_WINDOW;
    Send(&quick, CMD_ID_REGISTER_MENU_ITEM);
  }
  void TearDown() override {
    Take();
    MenuTest::TearDown();
  }
};

TEST_P(SpecifiedHotMenu, OpensOverTheOpenMenuOrChangesNothing) {
  const OpenCase& c = GetParam();
  static const LANG_TEXT kShowInfo[] = {kInfoItem};
  switch (c.before) {
    case NOTHING_OPEN:
      break;
    case MAIN_OPEN:  // MENU twice: the view's express menu, then the main menu
      Key(KEY_MASK_MENU, KEY_DOWN);
      Key(KEY_MASK_MENU, KEY_DOWN);
      break;
    case EXPRESS_OPEN:
      Key(KEY_MASK_MENU, KEY_DOWN);
      break;
    case INFO_OPEN:
      ShowInfo(kInfo, kShowInfo, 1);
      break;
    case QUICK_OPEN:
      T_MENU_vActivateQuickMenu();
      break;
  }
  if (c.bSelectMenu) {
    HotMenu(kSelect, SPLIT_FULL_WINDOW);
    AddToHot(kSelect, SPLIT_FULL_WINDOW, kChart, kView);
    AddToHot(kSelect, SPLIT_FULL_WINDOW, kSonar, SONAR_VIEW_PRIORITY);
  }
  const ACTIVE_MENU before = T_MENU_rState().activeMenu;
  const std::vector<LANG_TEXT> shownBefore = Shown();
  ASSERT_TRUE(c.before == NOTHING_OPEN || before != NO_MENU);
  Take();
  const int cursorEntriesBefore = g_cursorEntries;

  T_MENU_vActivateSpecifiedHotMenu(kSelect);
  const Requests r = Take();
  EXPECT_EQ(T_MENU_rState().activeMenu, c.after);
  EXPECT_EQ(r.keyRegistrations, c.keyRegistrations);
  EXPECT_EQ(r.layersAdded.count(EXPRESS_MENU_LAYER) != 0, c.bExpressLayerAdded);
  if (c.bExpressLayerAdded) {
    EXPECT_EQ(Shown(), (std::vector<LANG_TEXT>{kChart, kSonar}));
    EXPECT_EQ(r.layersRemoved.count(MAIN_MENU_LAYER), 1u);
    EXPECT_EQ(r.layersRemoved.count(SUB_MENU_LAYER), 1u);
  } else {
    // Nothing changed: the open menu shows what it showed, its layers stay.
    EXPECT_EQ(before, c.after);
    EXPECT_EQ(Shown(), shownBefore);
    EXPECT_TRUE(r.layersRemoved.empty());
    EXPECT_TRUE(r.layersAdded.empty());
  }
  // An open menu holds the cursor once, so that closing it lets the cursor go.
  if (c.after == QUICK_SETUP_MENU || c.after == NO_MENU) {
    EXPECT_EQ(g_cursorEntries, cursorEntriesBefore);
  } else {
    EXPECT_EQ(g_cursorEntries, 1);
    T_MENU_vDoRemoveMenus(FALSE);
    Take();
    EXPECT_EQ(g_cursorEntries, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SpecifiedHotMenu, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An info menu opened over the main menu keeps the one registration of the
// menu keys; after the menus close a new menu registers them again.
TEST_F(MenuTest, MenuKeysAreRegisteredOnce) {
  H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  Tab(kTab, SETUP_TAB_PRIORITY);
  AddToTab(kTab, kTabItem, 1);
  InfoMenu(kInfo);
  MSG_ADD_MENU_ITEM info = ActionItem(kInfoItem, 1);
  info.pInfoMenuName = kInfo;
  Send(&info, CMD_ID_REGISTER_MENU_ITEM);
  static const LANG_TEXT kShowInfo[] = {kInfoItem};

  Key(KEY_MASK_MENU, KEY_DOWN);  // no express menu: the main menu
  ASSERT_EQ(T_MENU_rState().activeMenu, MAIN_MENU);
  EXPECT_EQ(Take().keyRegistrations, 2);
  ShowInfo(kInfo, kShowInfo, 1);
  ASSERT_EQ(T_MENU_rState().activeMenu, INFO_MENU);
  EXPECT_EQ(Take().keyRegistrations, 0);
  T_MENU_vDoRemoveMenus(FALSE);
  ShowInfo(kInfo, kShowInfo, 1);
  EXPECT_EQ(Take().keyRegistrations, 2);
  T_MENU_vDoRemoveMenus(FALSE);
  Take();
}

}  // namespace
