// The waypoints, routes and tracks manager window, as far as the other tasks
// need it. The window itself is not built yet: every operation behaves as
// with the window closed (pickers open nothing and give FALSE, nothing is
// selected for export, copies for a link keep their id).
#pragma once

#include "common/db_msg.h"
#include "graphics/g_bitmap.h"
#include "kernel/l_types.h"
#include "navdata/t_nav_sort.h"

// Marks the manager window open (it then owns the keys of mailbox 16 and
// its layer). Called by the manager when it opens its window.
void T_NAV_GROUP_vSetWindowOpen(BOOLEAN bOpen);
// TRUE while the manager window is open.
BOOLEAN T_NAV_GROUP_bWindowOpen(void);
// When the window is open: marks it closed, releases every key of mailbox 16
// and unregisters its layer; otherwise nothing.
void T_NAV_GROUP_vShutdown(void);
// 1 while the window is open, else 0.
U32 T_NAV_GROUP_vWindowExist(void);
// 1 while the window's input state is the sleeping one (window closed).
U32 T_NAV_GROUP_vKeepInputStateMode(void);

// The manager's once-a-second step, run by the navigation task before the
// engine tick: counts seconds (0 after 65535) and drops a timed note whose
// countdown the count reached.
void T_NAV_vHandleUpdateNAVUITimer(void);
// The seconds counted by the step above.
U32 T_NAV_u32NavUITimerCount(void);
// A note of the manager, shown unchanged for u32Countdown seconds of its
// timer; the text must stay valid while it shows.
void T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(char* pString, U32 u32Countdown);
// The note showing, or null.
const char* T_NAV_GROUP_pcNavUINote(void);

// A settings notification passed on by the navigation task.
void T_NAV_GROUP_vHandleNewData(const MESSAGE_NEW_DATA* pMsg);
// A key for the window: FALSE (not taken) while it is closed.
BOOLEAN T_NAV_GROUP_bHandleKeys(const void* pKey);
// Closes the window when open, as the shutdown does.
void T_NAV_GROUP_vReset(U32 u32Priority);
// Bring the listing up to date after the store changed; nothing while closed.
void T_NAV_GROUP_vRefreshDirectory(void);
void T_NAV_GROUP_vRefreshData(void);
void T_NAV_GROUP_vReturnToBrowseState(void);
// Remembers the item the listing highlights next.
void T_NAV_GROUP_vSetCurrentHighlight(U16 nUid);

// The main-menu actions "Waypoints, Routes, Tracks" and "Waypoint Settings".
void T_NAV_GROUP_vSetup(void);
void T_NAV_GROUP_vWaypointSettings_Setup(void);
// The manager's edit dialogs and pickers: FALSE, nothing opened.
BOOLEAN T_NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup(U16 u16WaypointId);
BOOLEAN T_NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup(U16 u16RouteIndex);
void T_NAV_GROUP_vSelectWaypointIconForMark(void);
void T_NAV_GROUP_vSelectedTreklaInfo(U32 u32Slot, BOOLEAN bFromListMenu);
void T_NAV_GROUP_vEditSelectedTrekla_Setup(U32 u32Slot, BOOLEAN bFromITWRMenu);

// The id an item gets when linked under another group: a copy when the
// manager browses and the locked flags differ; with the window closed the id
// itself.
U16 T_NAV_GROUP_u16CopyContentForAddLink(BOOLEAN bDestNotShared, U16 uToParentGroup, U16 nUidLinkToAdd);

// The items selected for export, handed out once.
constexpr int NAV_EXPORT_MAX = 3000;
typedef struct {
  U32 SelectedExportCount;
  U16 SelectedExportIDs[NAV_EXPORT_MAX];
} SELECT_EXPORT_DATA;
SELECT_EXPORT_DATA* T_NAV_GROUP_vExportSelectedDataItems(SELECT_EXPORT_DATA* ExportNavData);

// A point picked from a list (a waypoint or a point of a Trekla path),
// ST_POINT_TYPE_INDEX, is the sorted lists' record.

// The navigation edit screens and pickers (resource 10).
typedef void (*NAV_PICK_WAYPOINT_FP)(U16 u16WaypointId);
typedef void (*NAV_PICK_POINT_FP)(ST_POINT_TYPE_INDEX* pPoint);
typedef void (*NAV_PICK_INDEX_FP)(U32 u32Index);
// Closes an open edit screen; nothing otherwise.
void T_NAV_EDIT_vResetState(void);
// As T_NAV_EDIT_vResetState, and writes the list order "SNWS" = 0 with that
// writer priority.
void T_NAV_EDIT_vReset(U32 u32Priority);
BOOLEAN T_NAV_EDIT_bHandleKeys(const void* pKey);
BOOLEAN T_NAV_EDIT_bSelectWaypointSetup(NAV_PICK_WAYPOINT_FP pfPicked, LANG_TEXT* pConfirmTitles,
                                        LANG_TEXT* pTitles, BOOLEAN bNetworked);
BOOLEAN T_NAV_EDIT_bSelectTWRPointSetup(NAV_PICK_POINT_FP pfPicked, LANG_TEXT* pConfirmTitles, LANG_TEXT* pTitles,
                                        BOOLEAN bNetworked, BOOLEAN bTreklaEnds);
BOOLEAN T_NAV_EDIT_bSelectLakeListSetup(NAV_PICK_INDEX_FP pfPicked, LANG_TEXT* pConfirmTitles, LANG_TEXT* pTitles);
BOOLEAN T_NAV_vAisTargetListSetup(void);
void T_NAV_EDIT_vAisLimitsSetUp(void);
void T_NAV_EDIT_vTrackDefaultsSetup(void);
void T_NAV_EDIT_vCurrentTrackAppearanceSetup(void);
// The position and chart scale of a lake-list entry; an entry that does not
// exist (every one, until the lake list is read) leaves both untouched.
void T_NAV_vCopyLakeListPoint(U32 u32Entry, POINT* pPoint, S32* ps32Scale);
