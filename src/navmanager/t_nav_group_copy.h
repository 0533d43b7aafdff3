// Duplicate, move and paste, the counterparts of items across share classes
// (t_nav_group_copy.cpp); showing and hiding items and the Shared preset of
// the item dialogs, and the new icon of selected waypoints
// (t_nav_group_share.cpp); the export of a selection to the card and to the
// Glidra motor (t_nav_group_export.cpp).
//
// A duplicate is a second link to the same record; a move links the item in
// the destination and removes the link it was selected through. A record is
// copied only where the share class demands it: a group holds items of its
// own class alone, the root both (shared before its separator 0xCFFF, locked
// after it), so an item linked into a group of the other class is replaced
// by a counterpart of that class, an identical stored one when there is one.
// The group tree stays free of cycles: a move into a selected group, or into
// anything below one, is refused.
#pragma once

#include "navdata/t_nav_data.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_edit.h"

// ---- Duplicate, move, paste ----------------------------------------------------------
// TRUE while the running paste moves (FALSE: duplicates).
extern BOOLEAN s_bCutSelectedItems;
// Done functions of a duplicate and a move selection: the window waits in
// MODE_PASTE for the destination, the low bar reading "Paste here".
void T_NAV_GROUP_vCopySelectedItems(U32);
void T_NAV_GROUP_vCutSelectedItems(U32);
// Duplicate and Move of the item menus: the highlighted item alone becomes
// the selection (a man-overboard waypoint is refused with the refuse tone).
void T_NAV_GROUP_vCopyHighlightedItem(U32);
void T_NAV_GROUP_vCutHighlightedItem(U32);
void T_NAV_GROUP_vDupicateRoute(U32);
void T_NAV_GROUP_vDupicateTrekla(U32);
void T_NAV_GROUP_vDupicateTrack(U32);
void T_NAV_GROUP_vMoveRoute(U32);
void T_NAV_GROUP_vMoveTrekla(U32);
void T_NAV_GROUP_vMoveTrack(U32);
void T_NAV_GROUP_vMoveGroup(U32);
// "Duplicate" and "Move" (a group: "Move" alone) for the end of the item's
// menu, unlinked after; null for a kind without them.
GROUP_MGR_MENU_ITEM* T_NAV_GROUP_pCopyMoveMenu(U16 id);
// Pastes the selection into the shown group or route (nothing when another
// kind of directory is shown), then browsing with nothing selected.
void T_NAV_GROUP_vPasteSelectedItems(void);
// TRUE when moving the selection into the shown directory would put a group
// inside itself: the directory, or a group above it, is selected.
BOOLEAN T_NAV_GROUP_bMoveWouldMakeCycle(void);

// A route made from the template with its share class: the template's
// points of the other class replaced by counterparts; the new route's item
// id, or 0xFFFF.
U16 T_NAV_GROUP_u16CopyRouteContent(ROUTE* pEditRoute);
// A copy of the group and all it holds, of class bNotShared, linked into
// ToParentIndexGroup; returns the last copy made directly under the root
// (0xFFFF until one was).
U16 T_NAV_GROUP_u16CopySelectedGroupContent(U16 FromIndexGroup, U16 ToParentIndexGroup, BOOLEAN bNotShared);
// The top group the last such copy made (0xFFFF when it made none).
U16 T_NAV_GROUP_u16LastGroupCopy(void);

// ---- Share class and visibility ------------------------------------------------------
typedef enum : S32 {
  CHANGE_ITEM_TO_SHARE = 0,
  CHANGE_ITEM_TO_LOCK = 1,
  CHANGE_ITEM_TO_HIDE = 2,
  CHANGE_ITEM_TO_SHOW = 3
} CHANGE_ITEM_MODE;
// The Shared field of a new or edited item: the class of the shown
// directory (1 shared); *pbDisabled 0 only at the root.
void T_NAV_GROUP_vOperateShareProperty(BOOLEAN* pbDisabled, U8* u8Shared);
// Hides or shows every item linked directly in the group (both halves of
// the root; subgroups keep their content); man-overboard waypoints are
// skipped with a refuse tone each. Returns 1.
S32 T_NAV_GROUP_s32ChangeAllItemShareOrHide(U16 indexGroup, CHANGE_ITEM_MODE changeMode);
void T_NAV_GROUP_vSelectAllAndShow(U32);
void T_NAV_GROUP_vSelectAllAndHide(U32);
void T_NAV_GROUP_vShowSelectedItems(U32);
void T_NAV_GROUP_vHideSelectedItems(U32);
void T_NAV_GROUP_vShowOneItem(U16 slotIndex);
void T_NAV_GROUP_vHideOneItem(U16 slotIndex);

// ---- New icon for selected waypoints --------------------------------------------------
// Done function of a waypoint-icon selection: the picker "New Waypoint Icon"
// at "All", icon 0.
void T_NAV_GROUP_vSetWaypointIconForSelectedItems(U32);
void T_NAV_GROUP_vSaveWaypointIconForMultiSelect(void* pData, U16 u16Index);
POPUP_EDIT_WINDOW* T_NAV_GROUP_pSelectedIconWindow(void);

// ---- Export --------------------------------------------------------------------------
// Done functions: the questions. Yes of the card question copies the ids
// (at most 3000; the rest are named in a note) for the card task to fetch.
void T_NAV_GROUP_vExportSelectedItems(U32);
void T_NAV_GROUP_vDoExportSelectedItems(void);
void T_NAV_GROUP_vExportSelectedItemsToGlidra(U32);
void T_NAV_GROUP_vDoExportSelectedItemsToGlidra(void);
// Ids handed to the card task and not fetched yet.
U16 T_NAV_GROUP_u16PendingExportCount(void);

// The texts, for the tests.
extern const char* const Export_To_Glidra_Confirm[];
extern const char* const Total_items_copied[];
extern const char* const Total_items_moved[];
extern const char* const Groups_will_not_be_bcopied[];
extern const char* const Move_cannot_be_performed[];
extern const char* const Export_items_left_out[];
