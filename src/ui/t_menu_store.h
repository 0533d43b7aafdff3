// The menu task's item store: the records of tabs, express menus, the quick
// menu, sub-menus, info, floating and single-centred menus, the items they
// hold in priority order, the handling of every registration and
// unregistration message, and the list of items the open menu shows.
//
// Everything here belongs to the menu task and is used with RES_MENU held:
// by the task's message and key handling, by its draw functions on the view
// task's thread and by the few functions other tasks call directly.
#pragma once

#include "common/datadict.h"
#include "system/h_keyboard.h"
#include "ui/u_menu.h"

constexpr int MENU_NUM_TABS = NUM_TAB_PRIORITIES;  // 12
constexpr int MENU_NUM_HOT_MENUS = 48;
constexpr int MENU_NUM_SUB_MENUS = 70;
constexpr int MENU_NUM_INFO_MENUS = 4;
constexpr int MENU_NUM_FLOATING_MENUS = 4;
constexpr int MENU_MAX_ACTIVE_ITEMS = 60;
constexpr int MENU_NUM_LEVELS = 4;
constexpr int MENU_VALUE_STRING_SIZE = 32;
// Rows of the visible window: the quick setup menu shows 3, every other menu 9.
constexpr int MENU_QUICK_ROWS = 3;
constexpr int MENU_ROWS = 9;
// A sub-menu item keeps the slot of each of its choices; one item can name
// at most this many choices.
constexpr int MENU_MAX_SUB_MENU_CHOICES = MENU_NUM_SUB_MENUS;

// One item of a menu list (a heap block).
typedef struct tagMENU_ITEM {
  LANG_TEXT pMenuTitle;  // the identity of the item inside its list
  DB_DATA_TYPE value;    // internal units; the highlighted choice of sub-menus and action lists
  char value_string[MENU_VALUE_STRING_SIZE];
  MENU_CONTROL control;
  CONTROL_PARAMETERS parameters;
  MENU_USER_LEVEL activeLevel;
  MENU_PRIORITY priority;
  struct tagMENU_ITEM* pNextMenu;
  const ICON* pMenuIcon;
  UNIT_TYPE units;          // the unit the item is shown in
  DB_DATA_TYPE unitsValue;  // the value in that unit
  DATA_TYPE DataType;
  DATA_FORMAT dataFormat;
  BOOLEAN bActive;  // shown (info, floating and single-centred menus)
  // Sub-menu items: the sub-menu slot each choice opens.
  S8 aSubMenuSlot[MENU_MAX_SUB_MENU_CHOICES];
} MENU_ITEM;

// The head of an item list.
typedef struct {
  S16 numMenuItems;
  MENU_ITEM* pFirstItem;
  MENU_ITEM* pLastItem;
} MENU_LIST;

typedef struct {
  LANG_TEXT pTabTitle;
  MENU_USER_LEVEL activeLevel;
  const ICON* pTabIcon;
  BOOLEAN bTabActive;
  MENU_LIST items;
} MENU_TAB;

typedef struct {
  LAYER_ID view;  // 0: free slot
  SPLIT_WINDOW_TYPE type;
  MENU_LIST items;
  S32 lastUsedMenuItem;  // the row to select when the menu opens again
} HOT_MENU;

typedef struct {
  LANG_TEXT pSubMenuName;
  const ICON* pHelperIcon;
  BOOLEAN menuRegistered;
  MENU_LIST items;
  S32 lastUsedMenuItem;
} SUB_MENU;

typedef struct {
  LANG_TEXT pInfoMenuName;
  MENU_LIST items;
} INFO_MENU_TYPE;

typedef struct {
  LANG_TEXT pFloatingMenuName;
  char aStrAltName[MENU_ALT_NAME_SIZE];
  BOOLEAN bDisplayAltName;
  MENU_FUNCTION GoToKeyHandler;
  MENU_FUNCTION ExitKeyHandler;
  MENU_LIST items;
} FLOATING_MENU_TYPE;

typedef struct {
  LANG_TEXT pSingleCenteredMenuName;
  MENU_LIST items;
  BOOLEAN bLoopSelection;
} SINGLE_CENTERED_MENU_TYPE;

// Every static of the menu task.
typedef struct {
  MENU_TAB mainMenuTabs[MENU_NUM_TABS];
  S32 lastTabIndex;  // highest tab index that searches look at
  S32 activeTab;
  // The open tab its owner took away to make it again (the Sonar tab when
  // the transducer changes): its title, the title of its selected row, and
  // the tab shown meanwhile. The tab and row come back when it does, unless
  // the user went to another tab.
  LANG_TEXT pReturnTab;
  LANG_TEXT pReturnRow;
  // The chosen row of the open express menu, taken away while it was
  // chosen (an item whose list changes is registered again): chosen again
  // when it comes back, unless a key moved on meanwhile or the menu closed.
  LANG_TEXT pExpressReturnRow;
  S32 returnFromTab;

  HOT_MENU hotMenus[MENU_NUM_HOT_MENUS];
  U8 activeHotMenu;
  MENU_LIST quickMenu;
  MENU_LIST savedHotMenuItems;  // items for every express menu, copied into new ones

  SUB_MENU subMenus[MENU_NUM_SUB_MENUS];
  S32 SubMenuIndex;  // highest slot in use
  INFO_MENU_TYPE infoMenus[MENU_NUM_INFO_MENUS];
  S32 InfoMenuIndex;
  S32 activeInfoMenu;
  FLOATING_MENU_TYPE floatingMenus[MENU_NUM_FLOATING_MENUS];
  S32 activeFloatingMenu;
  SINGLE_CENTERED_MENU_TYPE singleCenteredMenu;

  // The shown list.
  MENU_ITEM* activeMenuList[MENU_MAX_ACTIVE_ITEMS];
  S16 numActiveMenuItems;
  S32 activeMenuItemIndex;  // the selected row
  S32 TopMenuItem;
  S32 BottomMenuItem;
  S32 TopSubMenuItem;
  S32 TopInfoMenuItem;
  S32 BottomInfoMenuItem;
  S32 TopFloatingMenuItem;
  S32 TopSingleCenteredMenuItem;
  BOOLEAN bMenuItemActive;  // the selected row is in edit state

  // Sub-menu nesting.
  S32 menuLevel;
  S32 activeSubMenu[MENU_NUM_LEVELS];
  MENU_ITEM* subMenuCallingItem[MENU_NUM_LEVELS];
  ACTIVE_MENU callingMenu[MENU_NUM_LEVELS];
  // The window and selected row of each level when it opened a sub-menu,
  // restored when that sub-menu closes.
  struct {
    S32 s32_BottomMenuItem;
    S32 s32_TopMenuItem;
    S32 s32_LastActiveMenuIndex;
  } MenuItemRange[MENU_NUM_LEVELS];
  S32 lastMainMenuIndex;

  ACTIVE_MENU activeMenu;

  BOOLEAN bConfirmActive;
  BOOLEAN repeatActive;
  BOOLEAN bShowMenuList;
  BOOLEAN bActivatingMainMenu;
  BOOLEAN bMenuHidden;
  BOOLEAN bQuickConfigMenuDisplayed;
  // When the quick setup was first drawn (L_CLOCK ms, cut to 32 bits; 0 not
  // yet): a key pressed before answered what was on screen then.
  U32 u32QuickMenuDrawnMs;
  BOOLEAN bReadoutMenuActivate;
  BOOLEAN bLoopSelections;
  void* pExitTimer;  // TIMER_INFO of the exit-key timer, or null
  // Menus closed on another task's thread: the menu task starts the exit-key
  // timer (which only its owner may run) when it wakes next.
  BOOLEAN bExitTimerRequest;
  // The menu keys and the cursor are registered to the menu task (once at
  // most: a second registration would outlive the closing of the menus).
  BOOLEAN bMenuKeysRegistered;
  // A view whose express menu another task asked for (0: none): the menu
  // task opens it once it has taken in the registrations sent before.
  U32 u32HotMenuRequest;

  // Key state.
  CURSOR_POSITION lastCursorDown;
  TICKS timer;  // time of the last north or south event
} MENU_STATE;

// The task's statics (zero at start).
MENU_STATE& T_MENU_rState(void);

// Frees every item of every list and zeroes the whole state.
void T_MENU_vResetStore(void);

// ---- Lists ----------------------------------------------------------------
// Inserts in priority order (NO_PRIORITY last, equal priorities as described
// in the module); an item whose title is already in the list replaces that
// item's contents in place, the new block is freed and FALSE is returned
// (nothing was added, the caller does not count it).
BOOLEAN T_MENU_bInsertItem(MENU_LIST* pList, MENU_ITEM* pItem);
// Unlinks and frees the first item with this title; TRUE when one was removed
// (the caller counts down).
BOOLEAN T_MENU_bDeleteItem(MENU_LIST* pList, LANG_TEXT pTitle);
// Frees every item of the list and empties it.
void T_MENU_vFreeList(MENU_LIST* pList);
// A heap copy of an item (next pointer cleared).
MENU_ITEM* T_MENU_pCopyItem(const MENU_ITEM* pItem);
// The first item with this title, or null.
MENU_ITEM* T_MENU_pFindItem(const MENU_LIST* pList, LANG_TEXT pTitle);

// ---- Items ------------------------------------------------------------------
// Builds a new heap item from a registration; null when a sub-menu item's
// choices cannot all get a sub-menu slot (nothing is registered then).
MENU_ITEM* T_MENU_pMenuItemInitEntry(const MENU_DESCRIPTOR* pDescriptor, const ICON* pMenuIcon);
// Registers a sub-menu slot named pName (or finds the one with that name);
// -1 when all slots are taken.
S32 T_MENU_s32RegisterSubMenu(LANG_TEXT pName, const ICON* pIcon, BOOLEAN bReplaceIcon);
// The sub-menu slot that choice u32Choice of a sub-menu item opens, -1 for none.
S32 T_MENU_s32SubMenuOfChoice(const MENU_ITEM* pItem, U32 u32Choice);
// The slot among 0..SubMenuIndex registered with that name, -1 for none.
S32 T_MENU_s32FindSubMenu(LANG_TEXT pName);

// ---- Messages -----------------------------------------------------------------
// The handlers of the registration commands; each runs with RES_MENU held.
void T_MENU_vRegisterTab(const MSG_ADD_MENU_TAB* pMsg);
void T_MENU_vRegisterItem(const MSG_ADD_MENU_ITEM* pMsg);
void T_MENU_vRegisterSubMenuMsg(const MSG_ADD_SUB_MENU* pMsg);
void T_MENU_vRegisterHotMenu(LAYER_ID view, SPLIT_WINDOW_TYPE type);
void T_MENU_vRegisterInfoMenu(const MSG_ADD_INFO_MENU* pMsg);
void T_MENU_vRegisterFloatingMenu(const MSG_ADD_FLOATING_MENU* pMsg);
void T_MENU_vUnregisterFloatingMenu(const MSG_REMOVE_FLOATING_MENU* pMsg);
void T_MENU_vRegisterFloatingMenuItem(const MSG_ADD_MENU_ITEM* pMsg);
void T_MENU_vUnregisterSingleCenteredMenu(const MSG_REMOVE_SINGLE_CENTERED_MENU* pMsg);
void T_MENU_vUnregisterTab(const MSG_REMOVE_TAB* pMsg);
void T_MENU_vUnregisterItem(const MSG_REMOVE_MENU* pMsg);

// ---- The shown list -------------------------------------------------------------
// Rebuilds the list of items the open menu shows and keeps the selection.
void T_MENU_vUpdateActiveMenuList(void);
// The current user mode ("CUSR"; 2 while it cannot be read).
S32 T_MENU_s32UserMode(void);
// The rows of the window of the open menu (3 in the quick setup menu, else 9).
S32 T_MENU_s32WindowRows(void);
// The window's top row of the open menu (each kind keeps its own), and its setter.
S32 T_MENU_s32TopRow(void);
void T_MENU_vSetTopRow(S32 s32Top);
// The selected item, or null.
MENU_ITEM* T_MENU_pSelectedItem(void);
// Writes the open-menu kind and publishes it in "CMNU" (priority 2).
void T_MENU_vSetActiveMenu(ACTIVE_MENU eMenu);
