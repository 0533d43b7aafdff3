// Waypoint icons in categories, the "Waypoint Settings" dialog (the icon of
// new waypoints and whether MARK lets the user pick one), the icon picker
// that MARK opens over the current view, and the group dialogs of the
// manager ("Create New Group", "Edit Group", "Add/Remove").
//
// t_nav_group_icon.cpp: categories, settings, picker;
// t_nav_group_gdialog.cpp: the group dialogs and the group menu.
//
// Icon numbers come from records of other units and cards: a number outside
// 0..71 belongs to no category, shows as icon 0 under "All" and never
// indexes a category table.
#pragma once

#include "graphics/u_view.h"
#include "navdata/t_nav_store.h"
#include "navmanager/t_nav_group_edit.h"

// ---- Icon categories -----------------------------------------------------------------
typedef enum : U8 {
  ICONCATEGORY_DEFAULT = 0,  // "All"
  ICONCATEGORY_ENVIRONMENT = 1,
  ICONCATEGORY_FISH = 2,
  ICONCATEGORY_RECREATION = 3,
  ICONCATEGORY_NAVIGATION = 4,
  ICONCATEGORY_SUPPLIES = 5,
  ICONCATEGORY_ALERTS = 6,
  ICONCATEGORY_GEOMETRY = 7
} ICONCATEGORY_MENU;
constexpr int ICONCATEGORY_COUNT = 8;

// The labels of the categories in value order (text tables), for an
// EDIT_TYPE_STRING_LIST field of ICONCATEGORY_COUNT entries.
extern const void* const s_StringListIconCategory[ICONCATEGORY_COUNT];
// Every icon, entry = icon number; the one list of a man-overboard waypoint.
extern const U16 ICONCATEGORY_DEFAULT_ARRAY[NAV_NUM_WAYPOINT_ICONS];
extern const U16 ICONCATEGORY_MOB_ARRAY[1];
// The icon numbers of a category and their count (*pnCount); null and 0
// for a value above 7.
const U16* T_NAV_GROUP_pIconCategoryArray(U32 u32Category, U16* pnCount);
// The index of an icon number in "All": the number itself for 0..71, else 0.
U8 T_NAV_GROUP_u8IconPosition(U32 u32Icon);
// Hook of every "Icon Category" field: the first string-list field followed
// directly by an icon-array field gets that category's icons, from the first.
void T_NAV_GROUP_vEditIconCategoryChange(void* pEditWindow);

// ---- Waypoint settings ------------------------------------------------------------------
typedef struct {
  U8 u8DefaultWaypointIcon;
  BOOLEAN s_bTurnOnSelection;
} WAYPOINT_SETTINGS;

// Opens the dialog (the window's own opener; keys and layer are the caller's).
void T_NAV_GROUP_vEditWaypointSettingsDiag(void);
BOOLEAN T_NAV_GROUP_bEditWaypointSettingsWindowHandleKeys(POPUP_WINDOW* pWin, const MSG_KEY_CHANGE* pKey);
BOOLEAN T_NAV_GROUP_vUpdateEditWaypointSettings(POPUP_EDIT_WINDOW* pWin);
void T_NAV_GROUP_vSaveWaypointSettings(void* pData, U16 u16Index);
// Layer 276 while a dialog is shown without the manager window: the note,
// then the dialog.
void T_NAV_GROUP_vWaypointSettingsRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
// The settings as last read or written ("SWDI", "STOS").
U8 T_NAV_GROUP_u8DefaultWaypointIcon(void);
BOOLEAN T_NAV_GROUP_bTurnOnSelectionForMark(void);
POPUP_EDIT_WINDOW* T_NAV_GROUP_pWaypointSettingsWindow(void);

// ---- The icon picker of MARK ------------------------------------------------------------
typedef struct {
  U8 u8WaypointIconUsed;
} WAYPOINT_ICON;

BOOLEAN T_NAV_GROUP_vUpdateEditWaypointIcon(POPUP_EDIT_WINDOW* pWin);
void T_NAV_GROUP_vSaveWaypointIcon(void* pData, U16 u16Index);
POPUP_EDIT_WINDOW* T_NAV_GROUP_pWaypointIconWindow(void);

// ---- Group dialogs -----------------------------------------------------------------------
void T_NAV_GROUP_vNewGroup(U32);
void T_NAV_GROUP_vEditGroup(U32);
void T_NAV_GROUP_vAddRemoveGroup(U32);
BOOLEAN T_NAV_GROUP_bUpdateEditDataGroup(POPUP_EDIT_WINDOW* pWin);
void T_NAV_GROUP_vSaveGroupHeader(void* pData, U16 u16Index);
POPUP_EDIT_WINDOW* T_NAV_GROUP_pGroupEditWindow(void);
// The menu of a highlighted group in browsing ("Open", "Add/Remove",
// "Edit"); FALSE when the id is no group.
BOOLEAN T_NAV_GROUP_bOpenGroupMenu(U16 id);
// EXIT on the low bar of a group or route edit: "Exit and Discard?".
void T_NAV_GROUP_vAskExitAndDiscard(void);
