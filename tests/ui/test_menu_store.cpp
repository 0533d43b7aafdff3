// The menu task's item store: priority order, replacement in place, user
// levels, the limits of the tables, express menus for every view, tabs,
// sub-menu slots, floating and single-centred menus, and the fatal paths.
#include "test_menu_support.h"

#include "kernel/l_gen.h"
#include "ui/t_menu_draw.h"

using namespace menu_test;

namespace {

// Titles are told apart by the address of their language table, not by their text: the expected
// lists below compare LANG_TEXT values, and replacement and removal are requested with these same
// objects.
MENU_TEST_TEXT(kTab, "Sonar");
MENU_TEST_TEXT(kTab2, "Chart");
MENU_TEST_TEXT(kA, "A");
MENU_TEST_TEXT(kB, "B");
MENU_TEST_TEXT(kC, "C");
MENU_TEST_TEXT(kD, "D");
MENU_TEST_TEXT(kE, "E");
MENU_TEST_TEXT(kSubX, "Sub X");
MENU_TEST_TEXT(kSubY, "Sub Y");
MENU_TEST_TEXT(kSubZ, "Sub Z");
MENU_TEST_TEXT(kFloat1, "F1");
MENU_TEST_TEXT(kFloat2, "F2");
MENU_TEST_TEXT(kFloat3, "F3");
MENU_TEST_TEXT(kFloat4, "F4");
MENU_TEST_TEXT(kFloat5, "F5");

// 80 distinct titles.
struct ManyTitles {
  // Both vectors must stay alive and unchanged while titles are in use, since the tables hold
  // c_str() pointers into the strings. All 80 strings are pushed before the first table is built,
  // because a later push_back could reallocate and move them, leaving earlier pointers dangling.
  std::vector<std::string> text;
  std::vector<std::vector<const char*>> tables;
  ManyTitles() {
    for (int i = 0; i < 80; i++) text.push_back("Item " + std::to_string(i));
    // One table per title, with the same string for each of the NUM_LANGUAGES entries, so the
    // language setting does not matter.
    for (int i = 0; i < 80; i++) tables.emplace_back(NUM_LANGUAGES, text[i].c_str());
  }
  LANG_TEXT operator[](int i) const { return tables[i].data(); }
};

// Returns a reference into the live task state, so a list held by a test shows later registrations
// too. The index is not checked; t must be a valid tab.
const MENU_LIST& TabList(TAB_PRIORITY t) { return T_MENU_rState().mainMenuTabs[t].items; }

using MenuStore = MenuTest;
using MenuStoreDeathTest = MenuTest;

// An item whose priority equals the head's is put directly behind the head, not behind its equals.
// With 5, 5, 5 the list goes A, then A B, then A C B.
TEST_F(MenuStore, EqualPrioritiesGoBehindTheHeadAndUnprioritisedLast) {
  Tab(kTab, SONAR_TAB_PRIORITY);
  AddToTab(kTab, kA, 5);
  AddToTab(kTab, kB, 5);
  AddToTab(kTab, kC, 5);
  EXPECT_EQ(Titles(TabList(SONAR_TAB_PRIORITY)), (std::vector<LANG_TEXT>{kA, kC, kB}));

  AddToTab(kTab, kD, NO_PRIORITY);
  // Priority 2 is below the head's 5, so E becomes the head, while D stays at the end although it
  // was registered earlier.
  AddToTab(kTab, kE, 2);  // lower than the head: new head, before the unprioritised one
  EXPECT_EQ(Titles(TabList(SONAR_TAB_PRIORITY)), (std::vector<LANG_TEXT>{kE, kA, kC, kB, kD}));
  EXPECT_EQ(TabList(SONAR_TAB_PRIORITY).numMenuItems, 5);
  // The tail pointer has to name the real last item, even though E was inserted at the other end
  // after D was appended.
  EXPECT_EQ(TabList(SONAR_TAB_PRIORITY).pLastItem->pMenuTitle, kD);
}

// Numbered items come first in ascending order and unprioritised ones follow in the order they
// arrived. C (300) goes before A and B, D (400) goes between C and A, and E is appended.
TEST_F(MenuStore, UnprioritisedItemsKeepRegistrationOrderBehindNumberedOnes) {
  Tab(kTab, SONAR_TAB_PRIORITY);
  AddToTab(kTab, kA, NO_PRIORITY);
  AddToTab(kTab, kB, NO_PRIORITY);
  AddToTab(kTab, kC, 300);  // the head is unprioritised: the numbered item goes first
  AddToTab(kTab, kD, 400);
  AddToTab(kTab, kE, NO_PRIORITY);
  EXPECT_EQ(Titles(TabList(SONAR_TAB_PRIORITY)), (std::vector<LANG_TEXT>{kC, kD, kA, kB, kE}));
}

TEST_F(MenuStore, SameTitleReplacesInPlaceWithoutCounting) {
  Tab(kTab, SONAR_TAB_PRIORITY);
  AddToTab(kTab, kA, 10);
  AddToTab(kTab, kB, 20);
  AddToTab(kTab, kC, 30);
  // The replacement has priority 99, which would sort behind C (30) if B were inserted anew. It
  // must take over the new control and priority while keeping its place between A and C, and the
  // count stays at 3.
  MSG_ADD_MENU_ITEM m = ActionItem(kB, 99, M_ADVANCED);
  m.pTabName = kTab;
  m.descriptor.control = M_CHECK_BOX;
  Send(&m, CMD_ID_REGISTER_MENU_ITEM);
  const MENU_LIST& l = TabList(SONAR_TAB_PRIORITY);
  EXPECT_EQ(Titles(l), (std::vector<LANG_TEXT>{kA, kB, kC}));
  EXPECT_EQ(l.numMenuItems, 3);
  const MENU_ITEM* b = l.pFirstItem->pNextMenu;
  EXPECT_EQ(b->control, M_CHECK_BOX);
  EXPECT_EQ(b->priority, 99);
  // The replaced item must still link to its successor, or C would be lost from the list.
  EXPECT_EQ(b->pNextMenu->pMenuTitle, kC);
}

TEST_F(MenuStore, RegistrationsIntoUnknownContainersAreDropped) {
  AddToTab(kTab, kA, 1);  // no such tab
  MSG_ADD_MENU_ITEM m = ActionItem(kB, 1);
  m.pSubMenuName = kSubX;  // no such sub-menu
  Send(&m, CMD_ID_REGISTER_MENU_ITEM);
  // A fresh message clears the sub-menu name set above, so that this item names nothing but the
  // info menu.
  m = ActionItem(kC, 1);
  m.pInfoMenuName = kSubY;  // no such info menu
  Send(&m, CMD_ID_REGISTER_MENU_ITEM);
  MSG_ADD_MENU_TAB bad{};
  bad.pTabName = kTab2;
  bad.priority = (TAB_PRIORITY)12;  // beyond the tab table
  Send(&bad, CMD_ID_REGISTER_MENU_TAB);
  const MENU_STATE& s = T_MENU_rState();
  // Neither the dropped items nor the rejected tab may leave a trace in any slot: no items, no tab
  // title and no sub-menu marked as registered.
  for (const auto& t : s.mainMenuTabs) EXPECT_EQ(t.items.pFirstItem, nullptr);
  for (const auto& t : s.mainMenuTabs) EXPECT_EQ(t.pTabTitle, nullptr);
  for (const auto& x : s.subMenus) EXPECT_FALSE(x.menuRegistered);
}

TEST_F(MenuStore, UserModeFiltersTheShownListAtOnce) {
  Tab(kTab, SONAR_TAB_PRIORITY);
  AddToTab(kTab, kA, 1, M_BASIC);
  AddToTab(kTab, kB, 2, M_ADVANCED);
  AddToTab(kTab, kC, 3, M_SUPER_USER);
  // The user mode is an upper limit: M_BASIC shows A alone, and M_ADVANCED shows A and B but still
  // hides the M_SUPER_USER item C.
  NewData("CUSR", M_BASIC);
  T_MENU_vActivateMainMenu();
  T_MENU_vUpdateActiveMenuList();
  EXPECT_EQ(Shown(), (std::vector<LANG_TEXT>{kA}));
  // No list update is called after this change; the new user mode alone has to rebuild the shown
  // list of the open menu.
  NewData("CUSR", M_ADVANCED);
  EXPECT_EQ(Shown(), (std::vector<LANG_TEXT>{kA, kB}));
}

TEST_F(MenuStore, TabsAboveTheUserModeAreInactive) {
  Tab(kTab, SONAR_TAB_PRIORITY, M_BASIC);
  Tab(kTab2, CHART_TAB_PRIORITY, M_ADVANCED);
  NewData("CUSR", M_BASIC);
  T_MENU_vActivateMainMenu();
  T_MENU_vUpdateActiveMenuList();
  // This is a reference, so the checks after the second NewData read the updated state.
  const MENU_STATE& s = T_MENU_rState();
  EXPECT_TRUE(s.mainMenuTabs[SONAR_TAB_PRIORITY].bTabActive);
  EXPECT_FALSE(s.mainMenuTabs[CHART_TAB_PRIORITY].bTabActive);
  // The last tab index follows the active tabs, not the registered ones: it stays at the sonar tab
  // until the chart tab becomes active.
  EXPECT_EQ(s.lastTabIndex, SONAR_TAB_PRIORITY);
  NewData("CUSR", M_ADVANCED);
  EXPECT_TRUE(s.mainMenuTabs[CHART_TAB_PRIORITY].bTabActive);
  EXPECT_EQ(s.lastTabIndex, CHART_TAB_PRIORITY);
}

TEST_F(MenuStore, AtMostSixtyItemsAreShown) {
  // Static, because the items keep pointers to these titles, as the address comparisons below
  // show.
  static ManyTitles titles;
  Tab(kTab, SONAR_TAB_PRIORITY);
  // The priorities run from 1 to 61, so the shown order is the registration order and titles[60]
  // is the one left over. With equal priorities the later items would pile up directly behind the
  // head.
  for (int i = 0; i < 61; i++) AddToTab(kTab, titles[i], i + 1);
  T_MENU_vActivateMainMenu();
  T_MENU_vUpdateActiveMenuList();
  const MENU_STATE& s = T_MENU_rState();
  EXPECT_EQ(TabList(SONAR_TAB_PRIORITY).numMenuItems, 61);
  // The store keeps all 61 items; the limit applies to the shown list. This is an ASSERT because
  // the lines below index up to entry 59.
  ASSERT_EQ(s.numActiveMenuItems, 60);
  EXPECT_EQ(s.activeMenuList[59]->pMenuTitle, titles[59]);
  for (int i = 0; i < 60; i++) EXPECT_NE(s.activeMenuList[i]->pMenuTitle, titles[60]);
}

TEST_F(MenuStore, ItemsForEveryExpressMenu) {
  // Before any express menu exists the item is kept nowhere.
  AddToHot(USED_BY_ALL, SPLIT_FULL_WINDOW, kA, 1);
  // Express menus take slots in the order they are created, so this one is hotMenus[0] and the
  // later ones follow it.
  HotMenu((LAYER_ID)21, SPLIT_FULL_WINDOW);
  const MENU_STATE& s = T_MENU_rState();
  EXPECT_EQ(s.hotMenus[0].items.pFirstItem, nullptr);
  EXPECT_EQ(s.savedHotMenuItems.pFirstItem, nullptr);

  // Afterwards it is in the existing menu and in menus created later.
  AddToHot(USED_BY_ALL, SPLIT_FULL_WINDOW, kB, 2);
  HotMenu((LAYER_ID)22, SPLIT_LEFT_WINDOW);
  EXPECT_EQ(Titles(s.hotMenus[0].items), (std::vector<LANG_TEXT>{kB}));
  EXPECT_EQ(Titles(s.hotMenus[1].items), (std::vector<LANG_TEXT>{kB}));
  // The saved items are copied into a new menu together with their count.
  EXPECT_EQ(s.hotMenus[1].items.numMenuItems, 1);

  // An item of one view creates its express menu; one for the other side of
  // an existing view is dropped.
  AddToHot((LAYER_ID)23, SPLIT_RIGHT_WINDOW, kC, 3);
  EXPECT_EQ(s.hotMenus[2].view, 23);
  EXPECT_EQ(s.hotMenus[2].type, SPLIT_RIGHT_WINDOW);
  // The menu created by the item itself also starts with the saved items: B (2) is there first and
  // C (3) sorts behind it.
  EXPECT_EQ(Titles(s.hotMenus[2].items), (std::vector<LANG_TEXT>{kB, kC}));
  AddToHot((LAYER_ID)22, SPLIT_RIGHT_WINDOW, kD, 4);
  EXPECT_EQ(Titles(s.hotMenus[1].items), (std::vector<LANG_TEXT>{kB}));

  // Removing with view -1 removes it from every express menu and from the
  // list used for new ones.
  MSG_REMOVE_MENU r{};
  // Removal matches the title, and USED_BY_ALL widens it to all views, including the right-hand
  // menu of view 23 that got its copy on creation.
  r.pMenuName = kB;
  r.view = USED_BY_ALL;
  r.splitType = SPLIT_FULL_WINDOW;
  Send(&r, CMD_ID_UNREGISTER_MENU_ITEM);
  EXPECT_EQ(s.hotMenus[0].items.pFirstItem, nullptr);
  EXPECT_EQ(s.hotMenus[1].items.pFirstItem, nullptr);
  EXPECT_EQ(s.hotMenus[0].items.numMenuItems, 0);
  EXPECT_EQ(s.savedHotMenuItems.pFirstItem, nullptr);
  // A menu created after the removal starts empty, which shows that the saved list no longer
  // supplies B.
  HotMenu((LAYER_ID)24, SPLIT_FULL_WINDOW);
  EXPECT_EQ(s.hotMenus[3].items.pFirstItem, nullptr);
}

TEST_F(MenuStore, ExpressTableHoldsFortyEightMenus) {
  // Views 100 to 147 fill slots 0 to 47 in order; view 148 is the 49th and gets none.
  for (int v = 0; v < 49; v++) HotMenu((LAYER_ID)(100 + v), SPLIT_FULL_WINDOW);
  HotMenu((LAYER_ID)100, SPLIT_FULL_WINDOW);  // already there: no change
  const MENU_STATE& s = T_MENU_rState();
  for (int i = 0; i < 48; i++) EXPECT_EQ(s.hotMenus[i].view, 100 + i);
  // An item for a view without a menu would normally create one. Here the table is full, so the
  // item is dropped and must not end up in another view's menu.
  AddToHot((LAYER_ID)148, SPLIT_FULL_WINDOW, kA, 1);  // no room for its menu
  for (const auto& h : s.hotMenus) EXPECT_EQ(h.items.pFirstItem, nullptr);
}

TEST_F(MenuStore, ARegisteredAgainTabFindsItsItems) {
  Tab(kTab, SONAR_TAB_PRIORITY);
  Tab(kTab2, CHART_TAB_PRIORITY);
  AddToTab(kTab, kA, 1);
  AddToTab(kTab, kB, 2);
  // The active tab is set by hand so that unregistering it forces the task to choose another.
  T_MENU_rState().activeTab = SONAR_TAB_PRIORITY;
  UnTab(kTab);
  const MENU_STATE& s = T_MENU_rState();
  EXPECT_EQ(s.mainMenuTabs[SONAR_TAB_PRIORITY].pTabTitle, nullptr);
  EXPECT_EQ(s.activeTab, CHART_TAB_PRIORITY);  // the first active tab
  AddToTab(kTab, kC, 3);                       // the tab is gone: dropped
  Tab(kTab, SONAR_TAB_PRIORITY);
  // Unregistering a tab clears its title but keeps its items, so A and B are back without being
  // sent again. C is missing because it was sent while the tab had no title to be found by.
  EXPECT_EQ(Titles(TabList(SONAR_TAB_PRIORITY)), (std::vector<LANG_TEXT>{kA, kB}));

  MSG_REMOVE_MENU r{};
  r.pMenuName = kA;
  r.pTabName = kTab;
  Send(&r, CMD_ID_UNREGISTER_MENU_ITEM);
  EXPECT_EQ(Titles(TabList(SONAR_TAB_PRIORITY)), (std::vector<LANG_TEXT>{kB}));
  EXPECT_EQ(TabList(SONAR_TAB_PRIORITY).numMenuItems, 1);
}

TEST_F(MenuStore, EachSubMenuChoiceKeepsItsOwnSlot) {
  // Slots 0 to 2 are taken in this order; the item names Z, then X, then a new one.
  SubMenu(kSubX);
  SubMenu(kSubY);
  SubMenu(kSubZ);
  Tab(kTab, SONAR_TAB_PRIORITY);
  static const LANG_TEXT choices[] = {kA, kB, kC};
  // Z has slot 2, X has slot 0, and kD is not registered yet, so it gets the next free slot, 3.
  // The slots are therefore not consecutive, and each choice needs its own lookup.
  static const LANG_TEXT names[] = {kSubZ, kSubX, kD};
  MSG_ADD_MENU_ITEM m = ActionItem(kE, 1);
  m.pTabName = kTab;
  m.descriptor.control = M_SUB_MENU;
  m.descriptor.parameters.submenu.pSubMenuChoices = choices;
  m.descriptor.parameters.submenu.pSubMenuNames = names;
  m.descriptor.parameters.submenu.numberChoices = 3;
  Send(&m, CMD_ID_REGISTER_MENU_ITEM);
  const MENU_ITEM* p = TabList(SONAR_TAB_PRIORITY).pFirstItem;
  ASSERT_NE(p, nullptr);
  // The item's own ID is the slot of its first choice.
  EXPECT_EQ(p->parameters.submenu.subMenuID, 2);
  EXPECT_EQ(T_MENU_s32SubMenuOfChoice(p, 0), 2);
  EXPECT_EQ(T_MENU_s32SubMenuOfChoice(p, 1), 0);  // not subMenuID + 1
  EXPECT_EQ(T_MENU_s32SubMenuOfChoice(p, 2), 3);
  // Only choices 0 to 2 exist; an index past them gives -1 and not a slot.
  EXPECT_EQ(T_MENU_s32SubMenuOfChoice(p, 3), -1);
  // This is the index of the last slot taken, not a count: four sub-menus give 3.
  EXPECT_EQ(T_MENU_rState().SubMenuIndex, 3);
  EXPECT_EQ(T_MENU_rState().subMenus[3].pSubMenuName, (LANG_TEXT)kD);
}

TEST_F(MenuStore, ASubMenuItemWithoutFreeSlotsIsNotRegistered) {
  static ManyTitles titles;
  for (int i = 0; i < 71; i++) SubMenu(titles[i]);  // the 71st finds no slot
  const MENU_STATE& s = T_MENU_rState();
  EXPECT_EQ(T_MENU_s32FindSubMenu(titles[70]), -1);
  // Slots 0 to 69 are in use, so the 71st title was refused without moving the index.
  ASSERT_EQ(s.SubMenuIndex, 69);
  Tab(kTab, SONAR_TAB_PRIORITY);
  static const LANG_TEXT choices[] = {kA};
  static const LANG_TEXT names[] = {kSubX};  // a name not registered: no slot left
  MSG_ADD_MENU_ITEM m = ActionItem(kE, 1);
  m.pTabName = kTab;
  m.descriptor.control = M_SUB_MENU;
  m.descriptor.parameters.submenu.pSubMenuChoices = choices;
  m.descriptor.parameters.submenu.pSubMenuNames = names;
  m.descriptor.parameters.submenu.numberChoices = 1;
  Send(&m, CMD_ID_REGISTER_MENU_ITEM);
  // The item is left out as a whole instead of being listed with a choice that leads nowhere.
  EXPECT_EQ(TabList(SONAR_TAB_PRIORITY).pFirstItem, nullptr);
  EXPECT_EQ(TabList(SONAR_TAB_PRIORITY).numMenuItems, 0);
}

void Floating(LANG_TEXT name) {
  MSG_ADD_FLOATING_MENU m{};
  m.pFloatingMenuName = name;
  Send(&m, CMD_ID_REGISTER_FLOATING_MENU);
}

// The floating menu's name travels in pTabName; the command decides that it is looked up among the
// floating menus.
void FloatingItem(LANG_TEXT menu, LANG_TEXT title) {
  MSG_ADD_MENU_ITEM m = ActionItem(title, 1);
  m.pTabName = menu;
  m.descriptor.control = M_ACTION_EXT;
  Send(&m, CMD_ID_REGISTER_FLOATING_MENU_ITEM);
}

TEST_F(MenuStore, TheFifthFloatingMenuTakesOverSlotThree) {
  LANG_TEXT names[] = {kFloat1, kFloat2, kFloat3, kFloat4};
  for (LANG_TEXT n : names) {
    Floating(n);
    FloatingItem(n, kA);
  }
  const MENU_STATE& s = T_MENU_rState();
  EXPECT_EQ(s.floatingMenus[3].items.numMenuItems, 1);
  EXPECT_TRUE(s.floatingMenus[3].items.pFirstItem->bActive);
  // With all four slots taken, a new menu replaces the one in slot 3. The old items must go with
  // it, or F5 would open with F4's row; slot 2 stays as it was.
  Floating(kFloat5);
  EXPECT_EQ(s.floatingMenus[3].pFloatingMenuName, (LANG_TEXT)kFloat5);
  EXPECT_EQ(s.floatingMenus[3].items.pFirstItem, nullptr);
  EXPECT_EQ(s.floatingMenus[3].items.numMenuItems, 0);
  EXPECT_EQ(s.floatingMenus[2].items.numMenuItems, 1);
  // The name of the fourth one is gone: its items are dropped.
  FloatingItem(kFloat4, kB);
  EXPECT_EQ(s.floatingMenus[3].items.pFirstItem, nullptr);
}

TEST_F(MenuStore, AlternativeNameIsKeptTerminated) {
  MSG_ADD_FLOATING_MENU m{};
  m.pFloatingMenuName = kFloat1;
  m.bDisplayAltName = TRUE;
  // The whole field is filled, so the stored copy must give up its last character for the
  // terminator; otherwise strlen would run past the array.
  std::memset(m.aStrAltName, 'x', sizeof m.aStrAltName);  // no terminator
  Send(&m, CMD_ID_REGISTER_FLOATING_MENU);
  EXPECT_EQ(std::strlen(T_MENU_rState().floatingMenus[0].aStrAltName), (size_t)MENU_ALT_NAME_SIZE - 1);
}

TEST_F(MenuStore, TheOpenFloatingMenuKeepsItsItemsWhenUnregistered) {
  Floating(kFloat1);
  Floating(kFloat2);
  FloatingItem(kFloat1, kA);
  FloatingItem(kFloat2, kB);
  FloatingItem(kFloat2, kC);
  MSG_ACTIVATE_FLOATING_MENU a{};
  a.pFloatingMenuName = kFloat2;
  Send(&a, CMD_ID_ACTIVATE_FLOATING_MENU);
  const MENU_STATE& s = T_MENU_rState();
  ASSERT_EQ(s.activeMenu, FLOATING_MENU);
  // Both items have priority 1, so C goes directly behind the head B.
  EXPECT_EQ(Shown(), (std::vector<LANG_TEXT>{kB, kC}));
  // Selected row 1 is not the open slot 1's guard: the open menu stays whole.
  T_MENU_rState().activeMenuItemIndex = 1;
  MSG_REMOVE_FLOATING_MENU r{};
  r.pFloatingMenuName = kFloat2;
  Send(&r, CMD_ID_UNREGISTER_FLOATING_MENU);
  EXPECT_EQ(Titles(s.floatingMenus[1].items), (std::vector<LANG_TEXT>{kB, kC}));
  EXPECT_EQ(Shown(), (std::vector<LANG_TEXT>{kB, kC}));
  // Another floating menu is cleared.
  r.pFloatingMenuName = kFloat1;
  Send(&r, CMD_ID_UNREGISTER_FLOATING_MENU);
  EXPECT_EQ(s.floatingMenus[0].pFloatingMenuName, nullptr);
  EXPECT_EQ(s.floatingMenus[0].items.pFirstItem, nullptr);
}

TEST_F(MenuStore, InfoMenuShowsOnlyTheNamedActions) {
  InfoMenu(kSubX);
  S32 prio = 10;
  for (LANG_TEXT t : {kA, kB, kC, kD}) {
    MSG_ADD_MENU_ITEM m = ActionItem(t, prio++);
    m.pInfoMenuName = kSubX;
    Send(&m, CMD_ID_REGISTER_MENU_ITEM);
  }
  // The order of this list does not matter: the menu shows its own priority order, B (11) before D
  // (13).
  static const LANG_TEXT show[] = {kD, kB};
  ShowInfo(kSubX, show, 2);
  EXPECT_EQ(T_MENU_rState().activeMenu, INFO_MENU);
  EXPECT_EQ(Shown(), (std::vector<LANG_TEXT>{kB, kD}));
  // The kind of the open menu is also published in the database under CMNU, and it must agree with
  // the state.
  U32 cmnu = 0;
  H_DATABASE_bFetchU32(FCID("CMNU"), &cmnu, nullptr, nullptr);
  EXPECT_EQ(cmnu, (U32)INFO_MENU);
}

TEST_F(MenuStore, FourInfoMenusAtMost) {
  LANG_TEXT names[] = {kSubX, kSubY, kSubZ, kA, kB};
  // The fifth info menu is refused and slot 3 keeps kA, unlike the floating menus, where the
  // newcomer takes over the last slot.
  for (LANG_TEXT n : names) InfoMenu(n);
  const MENU_STATE& s = T_MENU_rState();
  EXPECT_EQ(s.InfoMenuIndex, 3);
  EXPECT_EQ(s.infoMenus[3].pInfoMenuName, (LANG_TEXT)kA);
}

TEST_F(MenuStore, SingleCenteredMenuFromARegisteredItem) {
  Tab(kTab, SONAR_TAB_PRIORITY);
  AddToTab(kTab, kA, 1);
  AddToTab(kTab, kB, 2);
  MSG_ACTIVATE_SINGLE_CENTERED_MENU a{};
  a.pSingleCenteredMenuName = kB;
  // Names the container in which the item is looked up, here the tab that holds B.
  a.pMenuLocation = kTab;
  a.bLoopSelection = TRUE;
  Send(&a, CMD_ID_ACTIVATE_SINGLE_CENTERED_MENU);
  const MENU_STATE& s = T_MENU_rState();
  EXPECT_EQ(s.activeMenu, SINGLE_CENTERED_MENU);
  EXPECT_EQ(Shown(), (std::vector<LANG_TEXT>{kB}));
  EXPECT_TRUE(s.bLoopSelections);
  // The tab keeps its own item: the menu holds a copy.
  EXPECT_NE(s.activeMenuList[0], TabList(SONAR_TAB_PRIORITY).pFirstItem->pNextMenu);
  // Removing it while row 0 is selected leaves it open and whole.
  MSG_REMOVE_SINGLE_CENTERED_MENU r{};
  r.pSingleCenteredMenuName = kB;
  Send(&r, CMD_ID_UNREGISTER_SINGLE_CENTERED_MENU);
  EXPECT_EQ(Shown(), (std::vector<LANG_TEXT>{kB}));
  char buf[MENU_VALUE_STRING_SIZE] = "untouched";
  // A is registered on the tab but is not in the open menu, so the caller's buffer must be left as
  // it was.
  T_MENU_vGetSelection(kA, buf);
  EXPECT_STREQ(buf, "untouched");
  T_MENU_vDoRemoveSingleCenteredMenu();
  EXPECT_EQ(s.activeMenu, NO_MENU);
}

TEST_F(MenuStore, NoMenuKindShowsNothing) {
  Tab(kTab, SONAR_TAB_PRIORITY);
  AddToTab(kTab, kA, 1);
  EXPECT_EQ(T_MENU_rState().activeMenu, NO_MENU);
  // Registered items appear only once a menu is open; with NO_MENU the shown list is empty.
  EXPECT_TRUE(Shown().empty());
}

TEST_F(MenuStore, QuickMenuIsNotFilteredAndShowsThreeRows) {
  for (LANG_TEXT t : {kA, kB, kC, kD, kE}) {
    MSG_ADD_MENU_ITEM m = ActionItem(t, 1, M_DIAGNOSTIC);
    // The quick window split type alone routes the item to the quick setup menu; no container is
    // named.
    m.splitType = SPLIT_QUICK_WINDOW;
    Send(&m, CMD_ID_REGISTER_MENU_ITEM);
  }
  NewData("CUSR", M_BASIC);
  T_MENU_vActivateQuickMenu();
  const MENU_STATE& s = T_MENU_rState();
  EXPECT_EQ(s.activeMenu, QUICK_SETUP_MENU);
  // All five M_DIAGNOSTIC items count although the user mode is M_BASIC. Rows 0 to 2, both
  // included, are the three visible at first.
  EXPECT_EQ(s.numActiveMenuItems, 5);
  EXPECT_EQ(s.TopMenuItem, 0);
  EXPECT_EQ(s.BottomMenuItem, 2);
}

TEST_F(MenuStoreDeathTest, ASecondOwnerOfTheMenuMailboxIsFatal) {
  // A fresh value of a better writer refuses the task's write.
  H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), 99, P_HIGHEST, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  // EXPECT_EXIT runs the start in a child process, so the exit does not end the test; the parent
  // then reads the log file the child wrote.
  EXPECT_EXIT(T_MENU_vStart(), ::testing::ExitedWithCode(10), "");
  EXPECT_NE(pelvar_test_read(m_dir + "/FATAL.LOG").find("Somebody else registered the Menu Task Maibox"),
            std::string::npos);
}

TEST_F(MenuStoreDeathTest, AnActionListBoundToAnUnknownItemIsFatal) {
  Tab(kTab, SONAR_TAB_PRIORITY);
  static const LANG_TEXT choices[] = {kA, kB};
  MSG_ADD_MENU_ITEM m = ActionItem(kC, 1);
  m.pTabName = kTab;
  m.descriptor.control = M_ACTION_LIST;
  m.descriptor.parameters.actionList.pActionListChoices = choices;
  m.descriptor.parameters.actionList.numberChoices = 2;
  m.descriptor.parameters.actionList.FourCharId = FCID("IRT2");  // a known one: fine
  Send(&m, CMD_ID_REGISTER_MENU_ITEM);
  T_MENU_vActivateMainMenu();
  T_MENU_vUpdateActiveMenuList();
  EXPECT_GT(T_MENU_u32FindMinMenuWidths(T_MENU_rState().numActiveMenuItems), 0u);  // a known id: no fault

  // A new title makes this a second item; with kC it would replace the valid one in place.
  m.descriptor.pMenuName = kD;
  m.descriptor.parameters.actionList.FourCharId = FCID("SSS2");
  // Registering the item is not fatal. The unknown ID is found when the widths of the shown items
  // are measured, so just that call runs in the child process.
  Send(&m, CMD_ID_REGISTER_MENU_ITEM);
  EXPECT_EXIT(T_MENU_u32FindMinMenuWidths(T_MENU_rState().numActiveMenuItems), ::testing::ExitedWithCode(10),
              "");
  EXPECT_NE(pelvar_test_read(m_dir + "/FATAL.LOG").find("FCID Not in menu list"), std::string::npos);
}

}  // namespace
