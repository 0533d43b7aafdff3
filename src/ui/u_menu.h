// The client side of the menu task: the records that describe a menu item
// and its control, the messages that create menus, add, remove and open
// items, and the functions through which every feature registers its
// settings and actions. Features never draw menus themselves.
//
// Every function looks up the menu task's mailbox ("TMNU"), takes a message
// from the heap, fills it and posts it (priority 3, no acknowledge); it
// returns TRUE once posted. When "TMNU" cannot be read or is not valid
// nothing is sent: the BOOLEAN functions return FALSE, the others just
// return. The menu task keeps the pointers a registration carries (titles,
// choice lists, values, limits, functions): they must stay valid while the
// item exists, in practice static constant tables and functions. A text is
// a 22-language text table (LANG_TEXT); menus and items are identified by
// the address of their title table, never by its text.
#pragma once

#include "common/datadict.h"
#include "common/menu_priority.h"
#include "graphics/g_icon.h"
#include "graphics/u_view.h"
#include "kernel/l_mbox.h"

// The least user mode ("CUSR") that sees an item or tab.
typedef enum : S32 { M_BASIC = 1, M_ADVANCED = 2, M_SUPER_USER = 3, M_DIAGNOSTIC = 4 } MENU_USER_LEVEL;

// The kind of menu that is open, published by the menu task in "CMNU".
typedef enum : S32 {
  // Zero stands for no open menu, so a reader of "CMNU" can test the value against zero to learn
  // whether some menu is up. The numbers are written out because the value is published to other
  // readers, so a new kind belongs at the end rather than in the middle.
  NO_MENU = 0,
  QUICK_SETUP_MENU = 1,
  EXPRESS_MENU = 2,
  MAIN_MENU = 3,
  // Sub-menus have kinds of their own, so a test for EXPRESS_MENU alone turns false as soon as a
  // sub-menu is opened from it. Code that means the express menu at any depth must test both 2 and
  // 4.
  EXPRESS_SUB_MENU = 4,
  MAIN_SUB_MENU = 5,
  MAIN_SUB_MENU_1 = 6,
  MAIN_SUB_MENU_2 = 7,
  MAIN_SUB_MENU_3 = 8,
  INFO_MENU = 9,
  FLOATING_MENU = 10,
  SINGLE_CENTERED_MENU = 11,
  INFO_SUB_MENU = 12,
  MAIN_GRP_MENU = 13
} ACTIVE_MENU;

// The kind of an item and the member of CONTROL_PARAMETERS it uses.
typedef enum : S32 {
  // The value tells which union member holds valid data. Several kinds share a member: 0, 14 and
  // 15 all use slider, so the member alone does not tell how the item behaves and the kind must be
  // kept with it.
  M_SLIDER = 0,                 // slider
  M_PROGRESS_BAR = 1,           // progress
  M_SELECTION_BOX = 2,          // selector
  M_SELECTION_BUTTONS = 3,      // button
  M_NUMERIC_ENTRY = 4,          // numEntry
  M_ALPHA_NUMERIC_ENTRY = 5,    // alphaEntry
  M_ACTION = 6,                 // action
  M_SUB_MENU = 7,               // submenu
  M_ACTION_LIST = 8,            // actionList
  M_ACTION_LIST_SHRUNKEN = 9,   // actionList
  M_CHECK_LIST = 10,            // checkList
  M_CHECK_BOX = 11,             // checkList
  M_ACTION_HOT = 12,            // action
  M_SUB_MENU_HOT = 13,          // submenu
  M_SLIDER_VARIABLE_STEP = 14,  // slider
  M_SLIDER_IMMEDIATE = 15,      // slider
  M_ACTION_EXT = 16,            // actionExt
  M_ANGLE_ADJUST = 17           // angleadjust
} MENU_CONTROL;

// A function an action item calls (no arguments, no result).
typedef void (*MENU_FUNCTION)(void);
// Answers for the one check item that the context names. Because the context is handed back on the
// call, one function can serve a whole group of items, for example contexts 0, 1 and 2 for three
// check marks.
typedef BOOLEAN (*GET_CHECK_FUNC)(U32 u32Context);
// The call carries the context but not the wanted state, so the function has to work out the new
// state itself, for instance by reading the current one and inverting it.
typedef BOOLEAN (*SET_CHECK_FUNC)(U32 u32Context);

// The range and step of a numeric control, in the units named.
typedef struct {
  // The three floats below mean nothing without this unit: the same setting may be described in
  // one unit here and stored in another.
  UNIT_TYPE Units;
  float fMinimum;
  float fMaximum;
  // The distance of one step, in the same unit as the two ends. With 0 to 10 and an increment of
  // 0.5 there are 20 steps and 21 positions.
  float fIncrement;
} MENU_LIMITS;

// The larger steps of a variable-step slider.
typedef struct {
  // The steps carry a unit of their own, separate from the one in MENU_LIMITS. Both tables are
  // given for the same control, so compare or combine their numbers only after looking at both
  // units.
  UNIT_TYPE Units;
  float fStep1;
  float fStep2;
} MENU_STEP_LEVELS;

// The size includes the terminating zero, so a limit text has at most 11 characters: "-12345.6789"
// just fits, and one more digit would not.
constexpr int MENU_LIMIT_STRING_SIZE = 12;

// Shared by the plain, variable-step and immediate sliders. It is the largest member of
// CONTROL_PARAMETERS, so a field added here enlarges the descriptor and thereby the item messages
// that embed one.
typedef struct {
  FOURCHARID FourCharId;
  // The range is present twice: here as data values, and behind pLimits as floats with a unit. The
  // slider registration functions accept just the MENU_LIMITS form, so a caller has no argument
  // for setting these fields directly.
  DB_DATA_TYPE minValue;
  DB_DATA_TYPE maxValue;
  DB_DATA_TYPE stepValue;
  // The two larger steps as data values, the counterparts of fStep1 and fStep2 in
  // MENU_STEP_LEVELS. Only the variable-step functions take such a table.
  DB_DATA_TYPE accelStep1;
  DB_DATA_TYPE accelStep2;
  // The suffix comes before the two end labels here, while the registration functions take left,
  // right and then suffix. The three have the same type, so a mix-up compiles and shows the unit
  // at one end of the slider.
  LANG_TEXT valueStrSuffix;  // unit suffix after the value
  LANG_TEXT pCtrlTextLeft;   // labels at the two ends
  LANG_TEXT pCtrlTextRight;
  // The maximum text comes before the minimum text, the reverse of minValue and maxValue above.
  // Fill the two by name, as a positional initialiser in the wrong order would compile.
  char maxString[MENU_LIMIT_STRING_SIZE];
  char minString[MENU_LIMIT_STRING_SIZE];
  const MENU_LIMITS* pLimits;
  const MENU_STEP_LEVELS* pLevels;
  U8 u8precision;  // decimals shown
} M_SLIDER_PARAMETERS;

// A slider without accelerated steps and step levels. It matches M_SLIDER_PARAMETERS up to
// stepValue and then differs, so the suffix and labels must not be read through the slider member.
typedef struct {
  FOURCHARID FourCharId;
  DB_DATA_TYPE minValue;
  DB_DATA_TYPE maxValue;
  DB_DATA_TYPE stepValue;
  LANG_TEXT valueStrSuffix;
  LANG_TEXT pCtrlTextLeft;
  LANG_TEXT pCtrlTextRight;
  char maxString[MENU_LIMIT_STRING_SIZE];
  char minString[MENU_LIMIT_STRING_SIZE];
  const MENU_LIMITS* pLimits;
  U8 u8precision;
} M_PROGRESS_BAR_PARAMETERS;

// The lists are parallel: entry i of the texts or icons belongs to entry i of the values. With
// values 0, 5 and 10, picking the third choice (index 2) writes 10, not 2.
typedef struct {
  FOURCHARID FourCharId;
  const LANG_TEXT* pSelectionList;     // the choices' texts, null for an icon selector
  const ICON* const* pSelectionIcons;  // the choices' icons, null for a text selector
  const U32* pSelectionValueArray;     // the value written for each choice
  // This is a position in the lists, not the stored value. Being a U8 it reaches 255, so a
  // selector can index at most 256 choices although numberSelections is wider.
  U8 CurSelection;                     // the index shown
  // The arrays carry no length of their own, so this count must not exceed the shortest of the
  // tables supplied. A text table extended without its value table would be read past the end.
  U32 numberSelections;
} M_SELECTION_BOX_PARAMETERS;

// Unlike the selection box there is no table of values, so a button is told from its neighbours by
// its position in pButtonText.
typedef struct {
  FOURCHARID FourCharId;
  const LANG_TEXT* pButtonText;
  U32 numberButtons;
} M_SELECTION_BUTTONS_PARAMETERS;

typedef struct {
  FOURCHARID FourCharId;
  // minValue and maxValue are swapped against the slider and progress bar, and have the same type.
  // A range of 0 to 10 read through the slider member would come out as minimum 10 and maximum 0,
  // so go through numEntry for this kind.
  DB_DATA_TYPE maxValue;  // maximum first
  DB_DATA_TYPE minValue;
  DB_DATA_TYPE stepValue;
  LANG_TEXT valueStrSuffix;
  LANG_TEXT pCtrlTextLeft;
  LANG_TEXT pCtrlTextRight;
  char maxString[MENU_LIMIT_STRING_SIZE];
  char minString[MENU_LIMIT_STRING_SIZE];
  const MENU_LIMITS* pLimits;
  U8 u8precision;
} M_NUMERIC_ENTRY_PARAMETERS;

typedef struct {
  // The one parameter of this control. There is no FourCharId here, so code that reads an item's
  // data identifier must leave this kind out.
  U32 maxStringLength;
} M_ALPHA_NUMERIC_ENTRY_PARAMETERS;

typedef struct {
  // A single function, unlike the field of the same name in M_ACTION_LIST_PARAMETERS, which points
  // to a table of functions.
  MENU_FUNCTION pt2Function;
  BOOLEAN confirm;  // ask the user to confirm first
} M_ACTION_PARAMETERS;

typedef struct {
  // The text of a choice and the menu it opens are separate tables, joined by position: choice 1
  // shows pSubMenuChoices[1] and opens pSubMenuNames[1]. The label can therefore differ from the
  // title of the menu.
  const LANG_TEXT* pSubMenuChoices;   // the choices shown
  // These must be the very title tables under which the sub-menus were registered. A second table
  // with identical words has another address and so names another menu.
  const LANG_TEXT* pSubMenuNames;     // the sub-menu each choice opens
  const ICON* const* pSubMenuIcons;   // or null
  U32 numberChoices;
  // Of the registration functions, U_MENU_bRegisterMainSubMenuWithAction is the one with an
  // argument for this. For the other sub-menu items a caller cannot supply a function.
  MENU_FUNCTION pt2Function;          // called as well, or null
  BOOLEAN bIsActive;
  // State that changes while the item lives. It sits in the descriptor, which travels by value, so
  // the copy held by the menu task is the one that counts, and changing the caller's descriptor
  // afterwards has no effect on it.
  S32 lastUsedMenuItem;               // the menu task's own bookkeeping
  S32 subMenuID;
} M_SUB_MENU_PARAMETERS;

typedef struct {
  const LANG_TEXT* pActionListChoices;
  U32 numberChoices;
  // Points to a table with numberChoices entries, parallel to the texts: picking choice 2 calls
  // pt2Function[2]. Reordering the texts without the functions makes a choice run its neighbour's
  // action.
  const MENU_FUNCTION* pt2Function;  // one per choice
  BOOLEAN bIsActive;
  S32 lastUsedMenuItem;
  // Lies in the middle of this record, not at its start as in the slider, so it has to be read
  // through actionList. Zero means that no choice is marked from a data item.
  FOURCHARID FourCharId;             // an item whose value marks the current choice, or 0
  // When present it needs numberChoices entries, so that one list can mix harmless choices with
  // ones that ask first, for example FALSE, FALSE, TRUE for a list whose last choice needs
  // confirming.
  const BOOLEAN* bConfirm;           // one per choice, or null
} M_ACTION_LIST_PARAMETERS;

typedef struct {
  // The value is handed to the callbacks as it is and gives them their only hint of which item is
  // meant. Two items that share callbacks therefore need different contexts.
  U32 context;  // passed to both callbacks
  GET_CHECK_FUNC getCheck;
  SET_CHECK_FUNC setCheck;
} M_CHECK_LIST_PARAMETERS;

// Starts with the same two fields as M_ACTION_PARAMETERS, in the same order, and adds how the icon
// is shown. The extra flags exist just for kind M_ACTION_EXT and must not be read for the plain
// and hot actions.
typedef struct {
  MENU_FUNCTION pt2Function;
  BOOLEAN confirm;
  BOOLEAN bDispIconAlways;
  BOOLEAN bDispIconOnly;
} M_ACTION_EXT_PARAMETERS;

// The first six fields match the slider. After them comes pLimits, where the slider has its
// suffix, so the rest must be read through angleadjust.
typedef struct {
  FOURCHARID FourCharId;
  DB_DATA_TYPE minValue;
  DB_DATA_TYPE maxValue;
  DB_DATA_TYPE stepValue;
  DB_DATA_TYPE accelStep1;
  DB_DATA_TYPE accelStep2;
  const MENU_LIMITS* pLimits;
  // For 0 to 359 in steps of 1, a step up from 359 continues at 0 when this is TRUE. When it is
  // FALSE the two ends are real ends.
  BOOLEAN bWrapOver;         // stepping past one end continues at the other
  LANG_TEXT pChkItemName;    // the check item shown with it
  const ICON* pChkIcon;
  MENU_FUNCTION fnCbOnInfo;
} M_ANGLE_ADJUST_PARAMETERS;

// The union holds no mark of its own kind; control in MENU_DESCRIPTOR says which member is valid.
// FourCharId comes first in slider, progress, selector, button, numEntry and angleadjust, further
// in for actionList, and is absent from the others, so it cannot be fetched without looking at the
// kind.
typedef union {
  M_SLIDER_PARAMETERS slider;
  M_PROGRESS_BAR_PARAMETERS progress;
  M_SELECTION_BOX_PARAMETERS selector;
  M_SELECTION_BUTTONS_PARAMETERS button;
  M_NUMERIC_ENTRY_PARAMETERS numEntry;
  M_ALPHA_NUMERIC_ENTRY_PARAMETERS alphaEntry;
  M_ACTION_PARAMETERS action;
  M_SUB_MENU_PARAMETERS submenu;
  M_ACTION_LIST_PARAMETERS actionList;
  M_CHECK_LIST_PARAMETERS checkList;
  M_ACTION_EXT_PARAMETERS actionExt;
  M_ANGLE_ADJUST_PARAMETERS angleadjust;
} CONTROL_PARAMETERS;
// The build stops if another control outgrows the slider, which would silently enlarge the
// messages that embed a descriptor. Growing the slider itself passes this check, so that change
// needs its own look at the heap message size.
static_assert(sizeof(CONTROL_PARAMETERS) == sizeof(M_SLIDER_PARAMETERS), "the slider is the largest control");

// One menu item.
typedef struct {
  // Compared by address when an item is removed or named in an info menu's list, so use one table
  // for registering and removing. An item may share its title with one in another menu, as the
  // removal message also names the menu.
  LANG_TEXT pMenuName;  // the title, and the item's identity
  MENU_PRIORITY menuPriority;
  MENU_USER_LEVEL menuUserLevel;
  // Set this together with the matching union member. A wrong kind makes the menu task read
  // pointers and counts from bytes that were written as something else.
  MENU_CONTROL control;
  CONTROL_PARAMETERS parameters;
} MENU_DESCRIPTOR;

// ---- Messages to the menu task ---------------------------------------------

typedef struct {  // CMD_ID_REGISTER_MENU_TAB
  // The header comes first in each message record here, so the receiver can look at the command
  // through a GENERIC_MESSAGE pointer before it knows which record it has. Keep it first in a new
  // message.
  GENERIC_MESSAGE header;
  LANG_TEXT pTabName;
  TAB_PRIORITY priority;
  const ICON* pTabIcon;
  MENU_USER_LEVEL menuUserLevel;
} MSG_ADD_MENU_TAB;

// Creates the sub-menu itself, an empty named container. The item that opens it is a separate
// registration, which lists this title in its pSubMenuNames.
typedef struct {  // CMD_ID_REGISTER_SUB_MENU
  GENERIC_MESSAGE header;
  LANG_TEXT pSubMenuName;
  // Read it on the menu priority scale, not as a tab's rank: MENU_PRIORITY_0, for example, is 6
  // there.
  TAB_PRIORITY priority;  // carries the caller's MENU_PRIORITY
  const ICON* pMenuIcon;
  MENU_USER_LEVEL menuUserLevel;
} MSG_ADD_SUB_MENU;

// CMD_ID_REGISTER_MENU_ITEM, CMD_ID_REGISTER_FLOATING_MENU_ITEM. The target
// menu, first match first: pTabName (a main-menu tab; for a floating menu
// item the floating menu's name), pSubMenuName, pInfoMenuName, splitType
// SPLIT_QUICK_WINDOW (the quick menu), else the express menu of view and
// splitType (view USED_BY_ALL: every express menu).
typedef struct {
  GENERIC_MESSAGE header;
  // The target tests run in a fixed order, so an earlier name that is not null hides the later
  // ones. An item meant for a sub-menu must have null here, or it goes to the tab. Fill all the
  // target fields, including those that do not apply.
  LANG_TEXT pTabName;
  LAYER_ID view;
  SPLIT_WINDOW_TYPE splitType;
  LANG_TEXT pSubMenuName;
  LANG_TEXT pInfoMenuName;
  const ICON* pMenuIcon;
  // Held by value, so the caller may build the descriptor in a local variable and let it go after
  // the call. That holds for the record alone: the tables and functions it points to are not
  // copied with it.
  MENU_DESCRIPTOR descriptor;
} MSG_ADD_MENU_ITEM;

// An express menu has no title table. The pair of view and split side is its identity, and items
// reach it by giving the same pair.
typedef struct {  // CMD_ID_REGISTER_HOT_MENU
  GENERIC_MESSAGE header;
  LAYER_ID view;
  SPLIT_WINDOW_TYPE type;
} MSG_ADD_HOT_MENU;

typedef struct {  // CMD_ID_REGISTER_INFO_MENU
  GENERIC_MESSAGE header;
  LANG_TEXT pInfoMenuName;
} MSG_ADD_INFO_MENU;

// The terminating zero is included, which leaves 19 characters for the name. A name of 25
// characters loses its last 6.
constexpr int MENU_ALT_NAME_SIZE = 20;

typedef struct {  // CMD_ID_REGISTER_FLOATING_MENU
  GENERIC_MESSAGE header;
  LANG_TEXT pFloatingMenuName;
  MENU_FUNCTION GoToKeyHandler;
  MENU_FUNCTION ExitKeyHandler;
  BOOLEAN bDisplayAltName;
  // The characters travel inside the message instead of as a pointer. The caller's string may
  // therefore be a temporary buffer, unlike the title tables, which must stay valid.
  char aStrAltName[MENU_ALT_NAME_SIZE];
} MSG_ADD_FLOATING_MENU;

// Has the same layout as the activation message below, so the command in the header is the sole
// difference between removing a floating menu and opening it.
typedef struct {  // CMD_ID_UNREGISTER_FLOATING_MENU
  GENERIC_MESSAGE header;
  LANG_TEXT pFloatingMenuName;
} MSG_REMOVE_FLOATING_MENU;

typedef struct {  // CMD_ID_ACTIVATE_FLOATING_MENU
  GENERIC_MESSAGE header;
  LANG_TEXT pFloatingMenuName;
} MSG_ACTIVATE_FLOATING_MENU;

typedef struct {  // CMD_ID_UNREGISTER_SINGLE_CENTERED_MENU
  GENERIC_MESSAGE header;
  LANG_TEXT pSingleCenteredMenuName;
} MSG_REMOVE_SINGLE_CENTERED_MENU;

// The first eight members repeat MSG_ADD_MENU_ITEM in the same order, and the two flags follow. A
// change to one record's target fields should be weighed for the other.
typedef struct {  // CMD_ID_REGISTER_SINGLE_CENTERED_MENU_ITEM
  GENERIC_MESSAGE header;
  // Carries the item's own title, not a tab, so the target rules of MSG_ADD_MENU_ITEM do not apply
  // to this message.
  LANG_TEXT pTabName;
  LAYER_ID view;
  SPLIT_WINDOW_TYPE splitType;
  LANG_TEXT pSubMenuName;
  LANG_TEXT pInfoMenuName;
  const ICON* pMenuIcon;
  MENU_DESCRIPTOR descriptor;
  BOOLEAN bDisplayMenu;
  BOOLEAN bLoopSelection;
} MSG_ADD_SINGLE_CENTERED_MENU_ITEM;

// Opens an item by its title and says where that item is held, so a setting that already belongs
// to a tab, sub-menu or express menu can be shown alone without being described again.
typedef struct {  // CMD_ID_ACTIVATE_SINGLE_CENTERED_MENU
  GENERIC_MESSAGE header;
  LANG_TEXT pSingleCenteredMenuName;
  LAYER_ID eCurrentView;
  BOOLEAN bDisplayMenu;
  BOOLEAN bLoopSelection;
  LANG_TEXT pMenuLocation;  // the tab or sub-menu that holds the item, null for the express menu
} MSG_ACTIVATE_SINGLE_CENTERED_MENU;

typedef struct {  // CMD_ID_UNREGISTER_MENU_TAB
  GENERIC_MESSAGE header;
  LANG_TEXT pTabName;
} MSG_REMOVE_TAB;

// The item's title comes first and the other fields say which menu to take it from. The order
// differs from MSG_ADD_MENU_ITEM, and the four names share one type, so assign them by field name.
typedef struct {  // CMD_ID_UNREGISTER_MENU_ITEM
  GENERIC_MESSAGE header;
  LANG_TEXT pMenuName;
  LANG_TEXT pTabName;
  LANG_TEXT pInfoMenuName;
  LAYER_ID view;
  SPLIT_WINDOW_TYPE splitType;
  LANG_TEXT pSubMenuName;
} MSG_REMOVE_MENU;

typedef struct {  // CMD_ID_ACTIVATE_INFO_MENU
  GENERIC_MESSAGE header;
  LANG_TEXT pInfoMenuName;
  // A pointer to the caller's list, not a copy. The message is posted without waiting for an
  // answer, so the list may be read after the call has returned, and a local array in the caller
  // would be gone by then.
  const LANG_TEXT* pActiveMenus;  // titles of the items to show
  // A U8, so a list can name at most 255 items. A larger count would wrap: 256 becomes 0.
  U8 u8numActiveMenus;
} MSG_ACTIVATE_INFO_MENU;

// One record serves three commands and has no data of its own. The command in the header must be
// right, since nothing else tells clearing from hiding or restoring.
typedef struct {  // CMD_ID_CLEAR_MENU, CMD_ID_HIDE_MENU, CMD_ID_RESTORE_MENU
  GENERIC_MESSAGE header;
} MSG_CLEAR_MENU;

// ---- The common builders ----------------------------------------------------

// Posts a copy of the descriptor with the target fields given (command 18).
BOOLEAN U_MENU_bRegisterMenuItem(LANG_TEXT pTabName, const ICON* pMenuIcon, const MENU_DESCRIPTOR* pDescriptor,
                                 LAYER_ID view, SPLIT_WINDOW_TYPE splitType, LANG_TEXT pSubMenuName,
                                 LANG_TEXT pInfoMenuName);
// An item of a floating menu (command 24, the floating menu's name in pTabName).
BOOLEAN U_MENU_bRegisterFloatingMenuItem(LANG_TEXT pFloatingMenuName, const ICON* pMenuIcon,
                                         const MENU_DESCRIPTOR* pDescriptor);
// The item of the single-centred menu (command 27, its own title in pTabName).
BOOLEAN U_MENU_bRegisterSingleCenteredMenuItem(const ICON* pMenuIcon, const MENU_DESCRIPTOR* pDescriptor,
                                               BOOLEAN bDisplayMenu, BOOLEAN bLoopSelection);

// ---- Express (hot) menus: the menu of a view and split side -----------------

BOOLEAN U_MENU_bRegisterHotActionMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                      MENU_FUNCTION p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel,
                                      LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
// Both tables need u32numActionItems entries in the same order. Pass 0 as FourCharId when no
// choice is to be marked, and null as bConfirm when there is no table of confirmations.
BOOLEAN U_MENU_bRegisterHotActionListMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                          const LANG_TEXT* pActionListChoices, const MENU_FUNCTION* pt2Function,
                                          U32 u32numActionItems, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                          SPLIT_WINDOW_TYPE splitType, FOURCHARID FourCharId,
                                          const BOOLEAN* bConfirm);
// Takes the same arguments as the normal list, and both kinds use the actionList member, so an
// item can change between the two forms without new tables.
BOOLEAN U_MENU_bRegisterHotActionListShrunkenMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon,
                                                  MENU_PRIORITY menuPriority, const LANG_TEXT* pActionListChoices,
                                                  const MENU_FUNCTION* pt2Function, U32 u32numActionItems,
                                                  MENU_USER_LEVEL userLevel, LAYER_ID view,
                                                  SPLIT_WINDOW_TYPE splitType, FOURCHARID FourCharId,
                                                  const BOOLEAN* bConfirm);
// The count comes before the two tables and applies to both. This form has icons in place of
// texts, so the text list of the selector is null.
BOOLEAN U_MENU_bRegisterHotIconSelectorMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                            FOURCHARID FourCharId, U32 numSelctions,
                                            const ICON* const* pSelectionIcons, const U32* pSelectionValues,
                                            MENU_USER_LEVEL userLevel, LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
// The labels are passed left, right, suffix, while the record stores the suffix first. A caller
// that follows the order of the record gets no compile error, just texts in the wrong places.
BOOLEAN U_MENU_bRegisterHotNumEntryMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                        FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                        LANG_TEXT pControlTextLeft, LANG_TEXT pControlTextRight,
                                        LANG_TEXT pValueSuffix, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                        SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bRegisterHotProgBarMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                       FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                       LANG_TEXT pControlTextLeft, LANG_TEXT pControlTextRight,
                                       LANG_TEXT pValueSuffix, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                       SPLIT_WINDOW_TYPE splitType);
// The values may be sparse or unordered, as the choice is found by position. For values 1, 4 and 2
// the second text writes 4.
BOOLEAN U_MENU_bRegisterHotSelectorMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                        FOURCHARID FourCharId, U32 numSelctions, const LANG_TEXT* pSelectionList,
                                        const U32* pSelectionValues, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                        SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bRegisterHotSliderMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                      FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                      LANG_TEXT pControlTextLeft, LANG_TEXT pControlTextRight,
                                      LANG_TEXT pValueSuffix, MENU_USER_LEVEL userLevel, LAYER_ID view,
                                      SPLIT_WINDOW_TYPE splitType);
// The step levels come directly after the limits and are a table of another type, so these two
// cannot be exchanged by accident. The levels add to the ordinary increment in pLimits and do not
// replace it.
BOOLEAN U_MENU_bRegisterHotVarStepSliderMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                             FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                             const MENU_STEP_LEVELS* pLevels, LANG_TEXT pControlTextLeft,
                                             LANG_TEXT pControlTextRight, LANG_TEXT pValueSuffix,
                                             MENU_USER_LEVEL userLevel, LAYER_ID view,
                                             SPLIT_WINDOW_TYPE splitType);
// The argument list equals that of the plain slider, and both kinds use the slider member, so the
// kind in the descriptor is what sets this one apart.
BOOLEAN U_MENU_bRegisterHotImmediateSliderMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon,
                                               MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                               const MENU_LIMITS* pLimits, LANG_TEXT pControlTextLeft,
                                               LANG_TEXT pControlTextRight, LANG_TEXT pValueSuffix,
                                               MENU_USER_LEVEL userLevel, LAYER_ID view,
                                               SPLIT_WINDOW_TYPE splitType);
// Same arguments as the function below. The choices come before the names of the menus they open,
// and both are text lists, so exchanging them compiles but shows the titles and looks for menus
// under the labels.
BOOLEAN U_MENU_bRegisterHotSubMenuWithNoArrow(LANG_TEXT pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                              const LANG_TEXT* pSumMenuChoices, const LANG_TEXT* pSumMenuNames,
                                              const ICON* const* pSubMenuIcons, U32 u32numSubMenus,
                                              MENU_USER_LEVEL userLevel, LAYER_ID view,
                                              SPLIT_WINDOW_TYPE splitType);
// Adds just the item with its choices. The menus named in pSumMenuNames are created separately
// with U_MENU_bRegisterSubMenu. When icons are given there must be one for each of the
// u32numSubMenus choices.
BOOLEAN U_MENU_bRegisterHotSubMenu(LANG_TEXT pMenuName, const ICON* pMenuIcon, MENU_PRIORITY menuPriority,
                                   const LANG_TEXT* pSumMenuChoices, const LANG_TEXT* pSumMenuNames,
                                   const ICON* const* pSubMenuIcons, U32 u32numSubMenus, MENU_USER_LEVEL userLevel,
                                   LAYER_ID view, SPLIT_WINDOW_TYPE splitType);

// ---- The quick setup menu ---------------------------------------------------

BOOLEAN U_MENU_bRegisterQuickSliderMenu(LANG_TEXT pMenuName, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                        const MENU_LIMITS* pLimits, LANG_TEXT pControlTextLeft,
                                        LANG_TEXT pControlTextRight, LANG_TEXT pValueSuffix,
                                        MENU_USER_LEVEL userLevel);
// There is no menu name, view or side to give, because the quick menu is addressed through
// SPLIT_QUICK_WINDOW. That rule comes after the tab, sub-menu and info names, so those must be
// null for the item to arrive here.
BOOLEAN U_MENU_bRegisterQuickSelectorMenu(LANG_TEXT pMenuName, MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                          U32 numSelctions, const LANG_TEXT* pSelectionList,
                                          const U32* pSelectionValues, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterQuickVarStepSliderMenu(LANG_TEXT pMenuName, MENU_PRIORITY menuPriority,
                                               FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                               const MENU_STEP_LEVELS* pLevels, LANG_TEXT pControlTextLeft,
                                               LANG_TEXT pControlTextRight, LANG_TEXT pValueSuffix,
                                               MENU_USER_LEVEL userLevel);

// ---- Info menus (named lists of actions) ------------------------------------

BOOLEAN U_MENU_bRegisterInfoActionListMenu(LANG_TEXT pMenuName, LANG_TEXT pInfoMenuName, MENU_PRIORITY menuPriority,
                                           const LANG_TEXT* pActionListChoices, const MENU_FUNCTION* pt2Function,
                                           U32 u32numActionItems, MENU_USER_LEVEL userLevel, FOURCHARID fourCharId,
                                           const BOOLEAN* bConfirm);
// The item's own title comes first and the info menu that receives it second. Both are text
// tables, so an exchange compiles and files the item under a menu that may not exist.
BOOLEAN U_MENU_bRegisterInfoActionMenu(LANG_TEXT pMenuName, LANG_TEXT pInfoMenuName, MENU_PRIORITY menuPriority,
                                       MENU_FUNCTION p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel);

// ---- Main-menu tabs ---------------------------------------------------------

BOOLEAN U_MENU_bRegisterMainActionMenu(LANG_TEXT pMenuName, LANG_TEXT pTabName, MENU_PRIORITY menuPriority,
                                       MENU_FUNCTION p2Function, BOOLEAN bConfirm, MENU_USER_LEVEL userLevel);
// The data identifier comes after the user level here and before the confirmations, and there is
// no view or side, as the tab name already settles the target.
BOOLEAN U_MENU_bRegisterMainActionListMenu(LANG_TEXT pMenuName, LANG_TEXT pTabName, MENU_PRIORITY menuPriority,
                                           const LANG_TEXT* pActionListChoices, const MENU_FUNCTION* pt2Function,
                                           U32 u32numActionItems, MENU_USER_LEVEL userLevel, FOURCHARID fourCharId,
                                           const BOOLEAN* bConfirm);
BOOLEAN U_MENU_bRegisterMainIconSelectorMenu(LANG_TEXT pMenuName, LANG_TEXT pTabName, MENU_PRIORITY menuPriority,
                                             FOURCHARID FourCharId, U32 numSelctions,
                                             const ICON* const* pSelectionIcons, const U32* pSelectionValues,
                                             MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterMainNumEntryMenu(LANG_TEXT pMenuName, LANG_TEXT pTabName, MENU_PRIORITY menuPriority,
                                         FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                         LANG_TEXT pControlTextLeft, LANG_TEXT pControlTextRight,
                                         LANG_TEXT pValueSuffix, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterMainProgBarMenu(LANG_TEXT pMenuName, LANG_TEXT pTabName, MENU_PRIORITY menuPriority,
                                        FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                        LANG_TEXT pControlTextLeft, LANG_TEXT pControlTextRight,
                                        LANG_TEXT pValueSuffix, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterMainSelectorMenu(LANG_TEXT pMenuName, LANG_TEXT pTabName, MENU_PRIORITY menuPriority,
                                         FOURCHARID FourCharId, U32 numSelctions, const LANG_TEXT* pSelectionList,
                                         const U32* pSelectionValues, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterMainSliderMenu(LANG_TEXT pMenuName, LANG_TEXT pTabName, MENU_PRIORITY menuPriority,
                                       FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                       LANG_TEXT pControlTextLeft, LANG_TEXT pControlTextRight,
                                       LANG_TEXT pValueSuffix, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterMainVarStepSliderMenu(LANG_TEXT pMenuName, LANG_TEXT pTabName, MENU_PRIORITY menuPriority,
                                              FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                              const MENU_STEP_LEVELS* pLevels, LANG_TEXT pControlTextLeft,
                                              LANG_TEXT pControlTextRight, LANG_TEXT pValueSuffix,
                                              MENU_USER_LEVEL userLevel);
// The one main-menu function that takes an icon for the item itself. The icons in pSubMenuIcons
// belong to the choices, one per choice.
BOOLEAN U_MENU_bRegisterMainSubMenuWithIcon(LANG_TEXT pMenuName, LANG_TEXT pTabName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, const LANG_TEXT* pSumMenuChoices,
                                            const LANG_TEXT* pSumMenuNames, const ICON* const* pSubMenuIcons,
                                            U32 u32numSubMenus, MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterMainSubMenu(LANG_TEXT pMenuName, LANG_TEXT pTabName, MENU_PRIORITY menuPriority,
                                    const LANG_TEXT* pSumMenuChoices, const LANG_TEXT* pSumMenuNames,
                                    const ICON* const* pSubMenuIcons, U32 u32numSubMenus,
                                    MENU_USER_LEVEL userLevel);
// The function comes last, after the user level, and is stored in pt2Function of the sub-menu
// record. It runs in addition to opening the menu, so it must not be used as a replacement for a
// choice.
BOOLEAN U_MENU_bRegisterMainSubMenuWithAction(LANG_TEXT pMenuName, LANG_TEXT pTabName, MENU_PRIORITY menuPriority,
                                              const LANG_TEXT* pSumMenuChoices, const LANG_TEXT* pSumMenuNames,
                                              const ICON* const* pSubMenuIcons, U32 u32numSubMenus,
                                              MENU_USER_LEVEL userLevel, MENU_FUNCTION p2Function);

// ---- Named sub-menus --------------------------------------------------------

BOOLEAN U_MENU_bRegisterSubMenuActionMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                          MENU_PRIORITY menuPriority, MENU_FUNCTION p2Function, BOOLEAN bConfirm,
                                          MENU_USER_LEVEL userLevel);
// In spite of the word Hot this takes the name of a sub-menu and neither view nor split side, so
// the item goes into that sub-menu and not into an express menu.
BOOLEAN U_MENU_bRegisterHotSubMenuActionMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                             MENU_PRIORITY menuPriority, MENU_FUNCTION p2Function, BOOLEAN bConfirm,
                                             MENU_USER_LEVEL userLevel);
// The one action list function without a table of confirmations. A choice that must ask first
// needs another way, for example an action item of its own with bConfirm TRUE.
BOOLEAN U_MENU_bRegisterSubMenuActionListMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                              MENU_PRIORITY menuPriority, const LANG_TEXT* pActionListChoices,
                                              const MENU_FUNCTION* pt2Function, U32 u32numActionItems,
                                              MENU_USER_LEVEL userLevel, FOURCHARID FourCharId);
BOOLEAN U_MENU_bRegisterSubMenuIconSelectorMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                                MENU_PRIORITY menuPriority, FOURCHARID FourCharId, U32 numSelctions,
                                                const ICON* const* pSelectionIcons, const U32* pSelectionValues,
                                                MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterSubMenuNumEntryMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                            const MENU_LIMITS* pLimits, LANG_TEXT pControlTextLeft,
                                            LANG_TEXT pControlTextRight, LANG_TEXT pValueSuffix,
                                            MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterSubMenuProgBarMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                           MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                           const MENU_LIMITS* pLimits, LANG_TEXT pControlTextLeft,
                                           LANG_TEXT pControlTextRight, LANG_TEXT pValueSuffix,
                                           MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterSubMenuSelectorMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, FOURCHARID FourCharId, U32 numSelctions,
                                            const LANG_TEXT* pSelectionList, const U32* pSelectionValues,
                                            MENU_USER_LEVEL userLevel);
BOOLEAN U_MENU_bRegisterSubMenuSliderMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                          MENU_PRIORITY menuPriority, FOURCHARID FourCharId,
                                          const MENU_LIMITS* pLimits, LANG_TEXT pControlTextLeft,
                                          LANG_TEXT pControlTextRight, LANG_TEXT pValueSuffix,
                                          MENU_USER_LEVEL userLevel);
// Nothing is said about a data item: the state lives behind the two callbacks. Both receive
// u32Context, so the pair has to agree on its meaning.
BOOLEAN U_MENU_bRegisterSubMenuCheckListMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                             MENU_PRIORITY menuPriority, U32 u32Context, GET_CHECK_FUNC getCheck,
                                             SET_CHECK_FUNC setCheck, MENU_USER_LEVEL userLevel);
// Same arguments and same record as the check list item; the two differ by kind, 11 here and 10
// there.
BOOLEAN U_MENU_bRegisterSubMenuCheckBoxMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                            MENU_PRIORITY menuPriority, U32 u32Context, GET_CHECK_FUNC getCheck,
                                            SET_CHECK_FUNC setCheck, MENU_USER_LEVEL userLevel);
// Two levels of menus meet here. pSubMenuName is the menu that receives this item, and
// pSumMenuNames are the menus that its choices open.
BOOLEAN U_MENU_bRegisterSubMenuSubMenu(LANG_TEXT pMenuName, LANG_TEXT pSubMenuName, const ICON* pMenuIcon,
                                       MENU_PRIORITY menuPriority, const LANG_TEXT* pSumMenuChoices,
                                       const LANG_TEXT* pSumMenuNames, const ICON* const* pSubMenuIcons,
                                       U32 u32numSubMenus, MENU_USER_LEVEL userLevel);

// ---- Floating menus ---------------------------------------------------------

BOOLEAN U_MENU_bRegisterFloatingMenuActionExtItem(LANG_TEXT pFloatingMenuName, LANG_TEXT pFloatingMenuItemName,
                                                  const ICON* pFloatingMenuItemIcon, BOOLEAN bDispIconAlways,
                                                  BOOLEAN bDispIconOnly, MENU_PRIORITY menuItemPriority,
                                                  MENU_FUNCTION p2Function, BOOLEAN bConfirm,
                                                  MENU_USER_LEVEL userLevel);
// The menu comes first and the item's title second, the reverse of the main-menu and sub-menu
// functions. Both have the same type, so the compiler does not notice an exchange.
BOOLEAN U_MENU_bRegisterFloatingMenuSliderItem(LANG_TEXT pFloatingMenuName, LANG_TEXT pSliderName,
                                               const ICON* pFloatingMenuItemIcon, MENU_PRIORITY menuPriority,
                                               FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                               LANG_TEXT pControlTextLeft, LANG_TEXT pControlTextRight,
                                               LANG_TEXT pValueSuffix, MENU_USER_LEVEL userLevel);
// The range is given as three whole numbers instead of a MENU_LIMITS table, so no unit is passed
// and steps are whole values of the data item. Minimum, maximum and step share a type and must be
// kept in this order.
BOOLEAN U_MENU_bRegisterFloatingMenuAngleAdjustItem(LANG_TEXT pFloatingMenuName, LANG_TEXT pMenuItemName,
                                                    const ICON* pItemIcon, MENU_FUNCTION fnCbOnInfo,
                                                    MENU_PRIORITY menuPriority, FOURCHARID FourCharId, S32 s32MinVal,
                                                    S32 s32MaxVal, S32 s32StepVal, BOOLEAN bWrapOver,
                                                    LANG_TEXT pChkItemName, const ICON* pChkIcon,
                                                    MENU_USER_LEVEL userLevel);

// ---- The single-centred menu (priority MENU_PRIORITY_0, level M_BASIC) -------

BOOLEAN U_MENU_bRegisterSingleCenteredMenuSelectorMenu(LANG_TEXT pMenuName, FOURCHARID FourCharId,
                                                       U32 u32numSelections, const LANG_TEXT* pSelectionList,
                                                       const U32* pSelectionValues, BOOLEAN bDisplayMenu,
                                                       BOOLEAN bLoopValues);
// bLoopValues is sent as bLoopSelection. No priority or user level is asked for, as a menu with
// one item has nothing to sort and is open to the lowest user mode.
BOOLEAN U_MENU_bRegisterSingleCenteredMenuVarStepSliderMenu(LANG_TEXT pMenuName, const ICON* pIcon,
                                                            FOURCHARID FourCharId, const MENU_LIMITS* pLimits,
                                                            const MENU_STEP_LEVELS* pLevels,
                                                            LANG_TEXT pControlTextLeft, LANG_TEXT pControlTextRight,
                                                            LANG_TEXT pValueSuffix, BOOLEAN bDisplayMenu,
                                                            BOOLEAN bLoopValues);
BOOLEAN U_MENU_bRegisterSingleCenteredMenuSliderMenu(LANG_TEXT pMenuName, FOURCHARID FourCharId,
                                                     const MENU_LIMITS* pLimits, LANG_TEXT pControlTextLeft,
                                                     LANG_TEXT pControlTextRight, LANG_TEXT pValueSuffix,
                                                     BOOLEAN bDisplayMenu, BOOLEAN bLoopValues);

// ---- Menus, removal and control ---------------------------------------------

BOOLEAN U_MENU_bRegisterTab(LANG_TEXT pTabName, TAB_PRIORITY priority, const ICON* pTabIcon,
                            MENU_USER_LEVEL userLevel);
// Creates the menu itself, in contrast to the longer names above, which add items to one. Its
// title table is the address that those items and the opening choices must use.
BOOLEAN U_MENU_bRegisterSubMenu(LANG_TEXT pSubMenuName, MENU_PRIORITY priority, const ICON* pMenuIcon,
                                MENU_USER_LEVEL userLevel);
// Creates the menu for one pair of view and split side. An item registered with view USED_BY_ALL
// goes to every express menu, so it does not need a call for each pair.
BOOLEAN U_MENU_bRegisterExpressMenu(LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bRegisterInfoMenu(LANG_TEXT pMenuTitle);
// With pStrAltName its first 19 characters become the alternative name; without
// it bDisplayAltName is sent FALSE.
BOOLEAN U_MENU_bRegisterFloatingMenu(LANG_TEXT pMenuTitle, MENU_FUNCTION fnCbOnGoTo, MENU_FUNCTION fnCbOnExit,
                                     BOOLEAN bDisplayAltName, const char* pStrAltName);
// TRUE says that the request was posted, not that a menu of this name was found: no answer comes
// back from the menu task.
BOOLEAN U_MENU_bUnregisterFloatingMenu(LANG_TEXT pFloatingMenuName);
// Returns nothing, so a caller cannot tell that the request was dropped because the mailbox was
// missing.
void U_MENU_ActivateFloatingMenu(LANG_TEXT pFloatingMenuName);
BOOLEAN U_MENU_bUnregisterSingleCenteredMenu(LANG_TEXT pSingleCenteredMenuName);
// pMenuLocation decides where the item is searched. With null it is the express menu, so an item
// that lives in a tab or sub-menu needs the title of that menu here.
void U_MENU_vActivateSingleCenteredMenu(LANG_TEXT pMenuName, LAYER_ID eCurrentView, BOOLEAN bDisplayMenu,
                                        BOOLEAN bLoopValues, LANG_TEXT pMenuLocation);
BOOLEAN U_MENU_bUnregisterTab(LANG_TEXT pTabName);
// Give the same view and side as at registration. The title alone is not enough, since the same
// title may stand in the express menus of several views.
BOOLEAN U_MENU_bUnregisterHotMenuItem(LANG_TEXT pMenuName, LAYER_ID view, SPLIT_WINDOW_TYPE splitType);
BOOLEAN U_MENU_bUnregisterQuickMenuItem(LANG_TEXT pMenuName);
// The item comes first and its tab second.
BOOLEAN U_MENU_bUnregisterMainMenuItem(LANG_TEXT pMenuName, LANG_TEXT pTabName);
// The menu comes first and the item second, the reverse of the main-menu function above. Both are
// text tables, so swapped arguments compile and name an item that is not there.
BOOLEAN U_MENU_bUnregisterSubMenuItem(LANG_TEXT pSubMenuName, LANG_TEXT pSubMenuItemName);
// The list picks items by their title tables, so its entries must be the addresses used when the
// items were registered, and it must outlive the call.
void U_MENU_ActivateInfoMenu(LANG_TEXT pInfoMenuName, const LANG_TEXT* pActiveMenus, U8 u8numActiveMenus);
void U_MENU_vClearMenus(void);
// A command of its own beside clearing, with U_MENU_vRestoreMenus as its counterpart. Code that
// hides the menus for a while should restore them on each way out.
void U_MENU_vHideMenus(void);
void U_MENU_vRestoreMenus(void);

// These pin positions in the priority list, so an entry inserted ahead of them stops the build
// instead of quietly moving later items. One new entry between MENU_PRIORITY_0 and
// MENU_SELECT_ACTIVE_SIDE would turn 20 into 21 and fail here.
static_assert(MENU_SELECT_ACTIVE_SIDE == 20 && MENU_SET_SPLIT_LOCATION == 21 && MENU_PRIORITY_0 == 6);
// The block from 377 to 505 has 129 values with both ends counted. An entry added after the block
// leaves the first two tests true and is caught by the total of 705, which must then be raised on
// purpose.
static_assert(MENU_DATA_SOURCES_LIST_START == 377 && MENU_DATA_SOURCES_LIST_END == 505 && NUM_MENU_PRIORITIES == 705);
