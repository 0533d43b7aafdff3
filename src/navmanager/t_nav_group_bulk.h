// Multi-selection and bulk operations of the manager window
// (t_nav_group_bulk.cpp), and deleting items (t_nav_group_delete.cpp).
//
// A multi-selection starts in the shown directory with an empty selection,
// the low bar reading the operation's confirm text and the instruction
// "Select items to <operation>". Confirming the low bar runs the operation's
// done function (t_nav_group_keys.cpp); operations that ask a question put
// the selection back on No. Deleting removes links from the group tree; a
// record goes when the garbage collection from the root no longer reaches
// it. What navigation uses (the travelled route, a waypoint of the current
// route, the Trekla path the motor follows) is never deleted.
#pragma once

#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_copy.h"

// ---- Starting a multi-selection (menu actions, argument not read)
// ------------------ The common start: count and highlight 0, the list state,
// MODE_MULTI_SELECT; the shown directory stays; the low bar text, the
// instruction text
// ("Select items to" + " " + word; null word: the text is left alone), the
// done function and the sub-mode stored.
void T_NAV_GROUP_vSelectMultipleItemsStatus(LANG_TEXT pLowBar, LANG_TEXT pWord, void (*pfDone)(U32),
                                            GROUP_MGR_MULTI_SELECT_MODE eMode);
void T_NAV_GROUP_vSelectMultipleAndDelete(U32);
void T_NAV_GROUP_vSelectMultipleAndExport(U32);
void T_NAV_GROUP_vSelectMultipleAndDuplicate(U32);
void T_NAV_GROUP_vSelectMultipleAndMove(U32);
void T_NAV_GROUP_vSelectMultipleAndShow(U32);
void T_NAV_GROUP_vSelectMultipleAndHide(U32);
void T_NAV_GROUP_vSelectMultipleAndSetWaypointIcon(U32);
void T_NAV_GROUP_vSelectMultipleAndExportToGlidra(U32);

// ---- "Select All and. . ."
// -------------------------------------------------------------
void T_NAV_GROUP_vSelectAllAndDelete(U32);
void T_NAV_GROUP_vSelectAllAndExport(U32);

// ---- Answers that keep the selection (No, Cancel)
// --------------------------------------
void T_NAV_GROUP_vCancelDeleteSelectedItemsEx(void);
void T_NAV_GROUP_vCancelExportSelectedItems(void);
void T_NAV_GROUP_vCancelExportSelectedItemsToGlidra(void);
void T_NAV_GROUP_vCancelWaypointIconForMultiSelect(void);

// ---- Busy notice of long bulk operations
// ------------------------------------------------ Gives back one level of
// resource 9 so that the view task can draw the notice, shows it (one second)
// and takes the level again only when the caller held it. The stop withdraws
// the notice.
void T_NAV_GROUP_vStartBusyNotice(void);
void T_NAV_GROUP_vStopBusyNotice(void);

// The done functions of the operations (export, duplicate, move, show,
// hide, waypoint icon): t_nav_group_copy.h.

// ---- Deleting (t_nav_group_delete.cpp)
// --------------------------------------------------- The done function of a
// delete selection: asks "Confirm deletion".
void T_NAV_GROUP_vDeleteSelectedConfirm(U32);
// Yes to it (holding resource 9): refused with a note while selected data is
// in use; otherwise every entry's link goes, then the collection.
void T_NAV_GROUP_vDeleteSelectedItemsEx(void);
// The work of the above after the in-use check and without the busy notice
// (the benchmark times it alone).
void T_NAV_GROUP_vDoDeleteSelectedItems(void);
// TRUE when an entry of the selection is in use by the running navigation
// (read with "INIP" and the motor's Trekla navigation).
BOOLEAN T_NAV_GROUP_bSelectedItemsUsedInNav(void);

// The highlighted item of the shown directory: the menu entries ask, the
// Yes actions (run holding resource 9) delete.
void T_NAV_GROUP_vDeleteWaypointEX(U32);
void T_NAV_GROUP_vDeleteRouteEX(U32);
void T_NAV_GROUP_vDeleteTrackEX(U32);
void T_NAV_GROUP_vDeleteTreklaEX(U32);
void T_NAV_GROUP_vDeleteGroupEX(U32);
void T_NAV_GROUP_vDeleteWaypoint(void);
void T_NAV_GROUP_vDeleteRoute(void);
void T_NAV_GROUP_vDeleteTrack(void);
void T_NAV_GROUP_vDeleteTrekla(void);
void T_NAV_GROUP_vDeleteGroup(void);
// Every instance of the highlighted item in the whole tree.
void T_NAV_GROUP_vDeleteAllInstancesWaypoint(U32);
void T_NAV_GROUP_vDeleteAllInstancesRoute(U32);
void T_NAV_GROUP_vDeleteAllInstancesTrekla(U32);
void T_NAV_GROUP_vDeleteAllInstancesTrack(U32);
void T_NAV_GROUP_vDeleteAllInstancesWaypointMsgConfirm(void);
void T_NAV_GROUP_vDeleteAllInstancesRouteMsgConfirm(void);
void T_NAV_GROUP_vDeleteAllInstancesTreklaMsgConfirm(void);
// The highlighted item taken out of the group being edited, recorded for the
// edit's undo while the list has room.
void T_NAV_GROUP_vRemoveItemConfirm(void);
// The right key on an item of the group being edited: asks to take it out
// ("Delete Waypoint?" and the like), accept tone.
void T_NAV_GROUP_vAskRemoveFromEditedGroup(U16 id);
// The shown group or route entered again with nothing highlighted.
void T_NAV_GROUP_vReEnterShown(void);
// The "Delete" node ("Selected", "All Instances") of the highlighted item's
// kind, for its item menu; null for a kind without one.
GROUP_MGR_MENU_ITEM* T_NAV_GROUP_pDeleteMenu(U16 id);

// The texts, for the tests (a question is named by its text's address).
extern const char* const Are_you_sure_to_delete[];
extern const char* const MultiDelete_Canceled_By_Nav[];
extern const char* const Delete_Waypoint[];
extern const char* const Mgr_Delete_Route[];
extern const char* const Delete_Track[];
extern const char* const Delete_Trekla[];
extern const char* const Delete_Group[];
extern const char* const Delete_All_Waypoint_Instances[];
extern const char* const Delete_All_Route_Instances[];
extern const char* const Delete_All_Trekla_Instances[];
