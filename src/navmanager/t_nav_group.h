// The waypoints, routes and tracks manager window: its input state and mode,
// the popups (menus and notes), the options menu tree, the browsing of groups
// and routes, the timed notes and yes/no questions. The window owns no task:
// keys, menu actions, notes and questions run on the navigation task, its
// drawing (layer 276) on the view task, both holding resource 9 while they
// read or change the shown list.
//
// t_nav_group.cpp: window, popups, menus;
// t_nav_group_keys.cpp: the window's keys;
// t_nav_group_draw.cpp: the drawing of layer 276;
// t_nav_group_select.cpp: the marks of a multi-selection;
// t_nav_group_browse.cpp: the shown directory, its list, page and path;
// t_nav_group_note.cpp: notes, the one-second timer, questions, names.
// t_nav_group_edit*.cpp, t_nav_group_wpt.cpp: the edit window, the waypoint
// dialogs (t_nav_group_edit.h).
// t_nav_group_copy*.cpp, t_nav_group_share.cpp, t_nav_group_export.cpp:
// duplicate, move, show, hide, icon and export of selections
// (t_nav_group_copy.h).
// t_nav_group_route*.cpp, t_nav_group_track.cpp, t_nav_group_trekla.cpp:
// the route, track and Trekla dialogs and info windows
// (t_nav_group_route.h); t_nav_group_sort.cpp, t_nav_group_search.cpp: the
// list's sort orders and the searches.
#pragma once

#include <atomic>

#include "common/db_msg.h"
#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"
#include "common/datadict.h"
#include "kernel/l_types.h"
#include "navdata/t_nav_sort.h"
#include "navmanager/t_nav_edit.h"
#include "ui/u_keyboard.h"

// ---- Window state ------------------------------------------------------------------
typedef enum : S32 {
  STATE_SLEEP = 0,         // closed: keys, layer and timer work ignored
  STATE_ITEM_LIST = 1,     // the list has the focus
  STATE_OPTIONS_MENU = 2,  // the low bar has the focus, no row highlighted
  STATE_SORTBY_MENU = 3    // the high bar has the focus
} GROUP_MGR_INPUT_STATE;

typedef enum : S32 {
  MODE_INVALID = 0,
  MODE_BROWSE = 1,
  MODE_EDIT_GROUP = 2,
  MODE_EDIT_ROUTE = 3,
  MODE_MULTI_SELECT = 4,
  MODE_SEARCH = 5,
  MODE_PASTE = 6,
  MODE_WAYPOINTSETTINGS = 7,
  MODE_REORDER_WAYPOINT_IN_ROUTE = 8,
  MODE_TREKLA_SETTINGS = 9
} GROUP_MGR_MODE;

typedef enum : S32 {
  GROUP_MGR_MENU_ITEM_STATE_IDLE = 0,
  GROUP_MGR_MENU_ITEM_STATE_HIGHLIGHTED = 1,
  GROUP_MGR_MENU_ITEM_STATE_EXPANDED = 2  // its submenu is open
} GROUP_MGR_MENU_ITEM_STATE;

// One node of a menu tree: siblings chain through next/last, a submenu
// hangs from first_child; a leaf has an action (called with 0).
typedef struct tagGROUP_MGR_MENU_ITEM {
  GROUP_MGR_MENU_ITEM_STATE status;
  LANG_TEXT strName;
  struct tagGROUP_MGR_MENU_ITEM* parent;
  struct tagGROUP_MGR_MENU_ITEM* first_child;
  void (*p2Function)(U32);
  struct tagGROUP_MGR_MENU_ITEM* last;
  struct tagGROUP_MGR_MENU_ITEM* next;
} GROUP_MGR_MENU_ITEM;

struct tagPOPUP_WINDOW;
typedef void (*POPUP_DRAW_FP)(struct tagPOPUP_WINDOW*, BITMAP*);
typedef BOOLEAN (*POPUP_KEY_FP)(struct tagPOPUP_WINDOW*, const MSG_KEY_CHANGE* pKey);
typedef void (*POPUP_DESTROY_FP)(struct tagPOPUP_WINDOW*);
// The common head of every popup: drawn and given keys only while active.
typedef struct tagPOPUP_WINDOW {
  LANG_TEXT strTitle;
  BOOLEAN bActive;
  POINT ptAnchor;
  S32 nWidth;
  S32 nHeight;
  const char* const* ppStrFooter;  // null-ended ready (translated) lines, or null
  POPUP_DRAW_FP pDrawFunc;
  POPUP_KEY_FP pKeyHandleFunc;
  POPUP_DESTROY_FP pDestoryFunc;
  void* pData;
} POPUP_WINDOW;

// A timed note: the text stays the caller's and valid while shown.
typedef struct {
  POPUP_WINDOW parent;
  const char* pStrMessage;
  U32 nUINoteCountdown;  // one-second ticks; 0 and 0xFFFF: until a key
  BOOLEAN (*pExitHandleFunc)(void);
} POPUP_ALARMWINDOW;

typedef struct tagPOPUP_MENU_INDOW {
  POPUP_WINDOW parent;
  GROUP_MGR_MENU_ITEM* pMenu;
  BOOLEAN bVeticalCentered;
  void* pData;
} POPUP_MENU_WINDOW;

// Which bulk operation a multi-selection is for.
typedef enum : S32 {
  GROUP_MULTI_SELECT_INVALID = 0,
  GROUP_MULTI_SELECT_DELETE = 1,
  GROUP_MULTI_SELECT_EXPORT = 2,
  GROUP_MULTI_SELECT_DUPLICATE = 3,
  GROUP_MULTI_SELECT_MOVE = 4,
  GROUP_MULTI_SELECT_SHARE = 5,
  GROUP_MULTI_SELECT_LOCK = 6,
  GROUP_MULTI_SELECT_SHOW = 7,
  GROUP_MULTI_SELECT_HIDE = 8,
  GROUP_MULTI_SELECT_SETWAYPOINTICON = 9,
  GROUP_MULTI_SELECT_EXPORT_TO_GLIDRA = 10
} GROUP_MGR_MULTI_SELECT_MODE;

constexpr int NAV_GROUP_LIST_MAX = 3150;
constexpr int NAV_GROUP_PATH_ROWS = 16;
constexpr int NAV_GROUP_PATH_NAME = 20;
constexpr int NAV_GROUP_SHOW_MAX = 32;

// The window's state: written on the navigation task (and by the drawing's
// directory repair), read by the drawing; the shown list changes only
// under resource 9.
extern GROUP_MGR_INPUT_STATE s_InputState;
extern GROUP_MGR_MODE s_GroupMgrMode;
extern U16 s_u16CurrentGroupID;
extern U16 s_u16ParentGroupID;
extern char s_strGroupPath[NAV_GROUP_PATH_ROWS][NAV_GROUP_PATH_NAME];
extern U16 s_u16CurrentGroupPathDepth;
extern U16 s_u16ListIDs[NAV_GROUP_LIST_MAX];
extern U16 s_u16ListCount;
extern U16 s_u16MaxShowItems;
extern U16 s_u16FirstShowItemIndexInList;
extern U16 s_u16ShowItemsCount;
extern U16 s_u16ShowItemIDs[NAV_GROUP_SHOW_MAX];
extern U16 s_u16HighlightIndex;
extern char s_strHighSelectionBarText[64];
extern char s_strLowSelectionBarText[64];
extern char s_strInstructionText[256];
// Filled before they are published; the drawing reads each once a frame.
extern std::atomic<POPUP_WINDOW*> s_pPopupWindow;
extern std::atomic<POPUP_ALARMWINDOW*> s_pPopupAlarmWindow;
extern U16 s_u16NewMarkedWpUid;
extern U32 s_u32NavTimerCount;
// The sort choice shown in the high bar (0 "A to Z" .. 5 "Icon").
extern S16 s_s16SortByMenuSelection;
extern GROUP_MGR_MULTI_SELECT_MODE s_GroupMultiSelectMode;
// The action run when a multi-selection is confirmed (null: none).
extern void (*s_FuncPtr_MultiSelectDone)(U32);
// The group or route being edited in MODE_EDIT_GROUP and MODE_EDIT_ROUTE.
extern U16 s_u16CurrentEditGroupID;
// Where the item menu of the highlighted row opens (set by the drawing).
extern POINT s_PtItemListRightClickMenu;

// ---- Marks of a multi-selection ------------------------------------------------------
// An entry (id, parent) names the link through which the item was marked;
// entries 0 .. count - 1 are dense.
extern U16 s_u16SelectedIDs[NAV_GROUP_LIST_MAX];
extern U16 s_u16SelectedIDParents[NAV_GROUP_LIST_MAX];
extern U16 s_u16SelectedIDGrandparents[NAV_GROUP_LIST_MAX];
extern U16 s_u16SelectedCount;
// Route positions marked when a whole-route mark was split.
constexpr int NAV_GROUP_ROUTE_FLAGS = 50;
extern BOOLEAN s_bSelectedWaypointInRoute[NAV_GROUP_ROUTE_FLAGS];
// Waypoints and Trekla paths marked for the Glidra motor (16 of each).
extern S32 s_nWaypointsSelected;
extern S32 s_nTreklasSelected;
// Toggles the mark of the highlighted item in the shown directory.
void T_NAV_GROUP_vSelectItem(U32);
// TRUE when the item counts as marked in the shown directory.
BOOLEAN T_NAV_GROUP_bItemSelected(U16 u16Item);
// Squeezes the 0xFFFF entries out, keeping the order of the others.
void T_NAV_GROUP_vPackList(void);
// Drops the entries whose item (or directory) no longer exists, such as a
// peer's waypoint withdrawn meanwhile; run before a selection is used.
void T_NAV_GROUP_vDropDeadSelections(void);

// The item classes as the window tests them.
BOOLEAN T_NAV_GROUP_bIsGroup(U16 id);
BOOLEAN T_NAV_GROUP_bIsRoute(U16 id);
BOOLEAN T_NAV_GROUP_bIsOwnTrack(U16 id);
BOOLEAN T_NAV_GROUP_bIsTrekla(U16 id);
BOOLEAN T_NAV_GROUP_bIsWaypoint(U16 id);

// Test hook kept for the callers' tests: opens (TRUE: the list state) or
// closes (the sleeping state) the window's input state alone.
void T_NAV_GROUP_vSetWindowOpen(BOOLEAN bOpen);
// TRUE while the manager window is open.
BOOLEAN T_NAV_GROUP_bWindowOpen(void);
// When the window is open: input state asleep, keys 0xFFFE of mailbox 16
// and layer 276 given back, chart preview off; no collection, no menu
// change. Called at unit shutdown and by the menu task's clearing.
void T_NAV_GROUP_vShutdown(void);
// 1 while the window is open, else 0.
U32 T_NAV_GROUP_vWindowExist(void);
// 1 while the window's input state is the sleeping one (window closed).
U32 T_NAV_GROUP_vKeepInputStateMode(void);
// Closes the window: asleep, group tree collected, chart preview off, keys
// and layer given back, menu set NO_MENU.
void T_NAV_GROUP_vExitMainWindow(void);
// The close of dialogs opened straight from the chart: asleep, keys and
// layer given back.
void T_NAV_GROUP_vExitDialog(void);

// ---- Popup menus ------------------------------------------------------------------
// The options menu's first node (its tree is static).
GROUP_MGR_MENU_ITEM* T_NAV_GROUP_pOptionsMenu(void);
// Opens the options menu as the low bar's right key does: dynamic entries
// linked or taken out, first node highlighted, anchored beside the low bar.
void T_NAV_GROUP_vOpenOptionsMenu(void);
void T_NAV_GROUP_vGeneralInitPopupMenu(POPUP_MENU_WINDOW* pPopup);
BOOLEAN T_NAV_GROUP_bMenuWindowHandleKeys(POPUP_WINDOW* pPopup, const MSG_KEY_CHANGE* pKey);
void T_NAV_GROUP_vMenuWindowDraw(POPUP_WINDOW* pPopup, BITMAP* pBitmap);
BOOLEAN T_NAV_GROUP_bMenuDraw(BITMAP* pBitmap, GROUP_MGR_MENU_ITEM* pMenu, const POINT* pptAnchor,
                              BOOLEAN bVeticalCentered);
// Where a menu chain of n entries, anchored at pAnchor, lands: the anchor
// point of its first entry, and the entry width and row pitch.
POINT T_NAV_GROUP_ptMenuPlacement(const POINT* pAnchor, U32 n, U32 u32EntryWidth, BOOLEAN bVeticalCentered,
                                  U32 u32Pitch);
// Closes a popup: its destroy function (holding resource 9), inactive,
// redraw.
void T_NAV_GROUP_vClosePopup(POPUP_WINDOW* pPopup);
// The layer's draw function.
void T_NAV_GROUP_vRender(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);

// The path row as it is drawn, from the left: names (by path row) and the
// arrows between them, each with the x where it starts.
typedef enum : S32 { NAV_PATH_NAME = 0, NAV_PATH_HOLLOW_ARROW = 1, NAV_PATH_SOLID_ARROW = 2 } NAV_PATH_PIECE_KIND;
typedef struct {
  NAV_PATH_PIECE_KIND eKind;
  S32 s32Row;  // the name's path row; -1 for an arrow
  S32 s32X;
} NAV_GROUP_PATH_PIECE;
constexpr int NAV_GROUP_PATH_PIECES = 2 * NAV_GROUP_PATH_ROWS;
// Lays the path row out into 383 pixels; returns the number of pieces.
U32 T_NAV_GROUP_u32PathLayout(NAV_GROUP_PATH_PIECE* pPieces, U32 u32Max);

// ---- Browsing ---------------------------------------------------------------------
BOOLEAN T_NAV_GROUP_bEnterGroup(U16 u16Group, U16 u16Child);
BOOLEAN T_NAV_GROUP_bEnterRoute(U16 u16Route, U16 u16Child);
BOOLEAN T_NAV_GROUP_bEnterDirectory(U16 u16Id, U16 u16Child);
void T_NAV_GROUP_vGenerateGroupPath(U16 u16Id);
void T_NAV_GROUP_vOpenDirectory(U32);
void T_NAV_GROUP_vSwitchToBrowseMode(void);
void T_NAV_GROUP_vUpdateDefaultGroup(void);
void T_NAV_GROUP_vSetDirectoryForRender(void);
// The drawing's check: a shown group or route that vanished or left the
// tree is replaced by the default group (else the root, made the default).
void T_NAV_GROUP_vCheckShownDirectory(void);
BOOLEAN T_NAV_GROUP_bIsValidAllParentGroup(U16 u16Group);
void T_NAV_GROUP_vSetAsDefaultGroup(U32);
// Refills the visible page from the first index.
void T_NAV_GROUP_vFillPage(void);

// ---- Notes, timer and questions -----------------------------------------------------
// The manager's once-a-second step, run by the navigation task before the
// engine tick: counts ticks (0 after 0xFFFF) and takes away a timed note
// whose countdown the count reached after the tick that restarted it.
void T_NAV_vHandleUpdateNAVUITimer(void);
// The ticks counted by the step above.
U32 T_NAV_u32NavUITimerCount(void);
// A centred note of the manager for u32Countdown ticks; the text must stay
// valid while it shows.
void T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(char* pString, U32 u32Countdown);
// The same note left-aligned.
void T_NAV_GROUP_vSetNavUIRawNoteLeftWithTimeout(char* pString, U32 u32Countdown);
BOOLEAN T_NAV_GROUP_vExitAlarmMessage(void);
// The note showing, or null.
const char* T_NAV_GROUP_pcNavUINote(void);
// Asks the yes/no question through the navigation engine's dialog; the
// answer runs its action once, holding resource 9.
void T_NAV_GROUP_vAskConfirmation(const char* pStatement, void (*pfYes)(void), void (*pfNo)(void));
void T_NAV_GROUP_vNavConfYes(void);
void T_NAV_GROUP_vNavConfNo(void);
// Turns the navigation engine's busy notice off when the item is one of
// the shown rows.
void T_NAV_vCheckShowItemExist(U32 u32ItemId);
// The next default waypoint name "WP%03d" (the highest counter + 1, which
// goes to "SWID"); a static buffer.
char* T_NAV_GROUP_pGetDefaultWaypointNameForUNICODE(void);
BOOLEAN T_NAV_GROUP_vNavGroup(void);

// A settings notification passed on by the navigation task.
void T_NAV_GROUP_vHandleNewData(const MESSAGE_NEW_DATA* pMsg);
// A key for the window (MSG_KEY_CHANGE): FALSE (not taken) while it is
// closed; every key while open.
BOOLEAN T_NAV_GROUP_bHandleKeys(const void* pKey);
// The low bar's keys (always taken; gives its own tone).
BOOLEAN T_NAV_GROUP_bLowSelectionBarHandleKeys(U32 u32Key, const CURSOR_POSITION* pCursor);
// Reverses the shown route (refused with a note while it is navigated).
void T_NAV_GROUP_vReverseRoute(void);
// Sorts the list by the high bar's choice and shows its first page.
void T_NAV_GROUP_vShowItemListSortByOrder(void);
// Closes the window when open, as T_NAV_GROUP_vExitMainWindow.
void T_NAV_GROUP_vReset(U32 u32Priority);
// Bring the listing up to date after the store changed.
void T_NAV_GROUP_vRefreshDirectory(void);
// The default group entered again (after the store deleted everything).
void T_NAV_GROUP_vRefreshData(void);
// Browse mode, row 0 of the shown directory entered again.
void T_NAV_GROUP_vReturnToBrowseState(void);
// Remembers the item the listing highlights after a mark.
void T_NAV_GROUP_vSetCurrentHighlight(U16 nUid);

// The main-menu actions "Waypoints, Routes, Tracks" (opens the window in
// the default group) and "Waypoint Settings".
void T_NAV_GROUP_vSetup(void);
void T_NAV_GROUP_vWaypointSettings_Setup(void);
// The edit dialog of a waypoint picked on the chart, over the current view;
// FALSE when refused (see t_nav_group_wpt.cpp).
BOOLEAN T_NAV_GROUP_bVerifyAndEditSpecifiedWaypoint_Setup(U16 u16WaypointId);
// "Edit Route" over the current view for route slot u16RouteIndex (no
// in-use check there); FALSE (see t_nav_group_route.cpp).
BOOLEAN T_NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup(U16 u16RouteIndex);
void T_NAV_GROUP_vSelectWaypointIconForMark(void);
// "Trekla Info" and "Edit Trekla" for path slot u32Slot: from the manager
// (TRUE) inside its window, otherwise over the current view with the
// manager's keys and layer until EXIT or save (t_nav_group_trekla.cpp).
void T_NAV_GROUP_vSelectedTreklaInfo(U32 u32Slot, BOOLEAN bFromListMenu);
void T_NAV_GROUP_vEditSelectedTrekla_Setup(U32 u32Slot, BOOLEAN bFromITWRMenu);

// The id an item gets when the store links it under a group other than the
// root: in browsing, group or route edits and pasting, a counterpart of the
// group's class when the classes differ (a group's copy is linked already);
// 0xFFFF for a record that is gone; in other modes the id itself.
U16 T_NAV_GROUP_u16CopyContentForAddLink(BOOLEAN bDestNotShared, U16 uToParentGroup, U16 nUidLinkToAdd);

// The items selected for export (at most 3000, in selection order), handed
// out once: a second fetch gives 0.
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
BOOLEAN T_NAV_EDIT_bSelectWaypointSetup(NAV_PICK_WAYPOINT_FP pfPicked, LANG_TEXT* pConfirmTitles,
                                        LANG_TEXT* pTitles, BOOLEAN bNetworked);
BOOLEAN T_NAV_EDIT_bSelectTWRPointSetup(NAV_PICK_POINT_FP pfPicked, LANG_TEXT* pConfirmTitles, LANG_TEXT* pTitles,
                                        BOOLEAN bNetworked, BOOLEAN bTreklaEnds);
BOOLEAN T_NAV_EDIT_bSelectLakeListSetup(NAV_PICK_INDEX_FP pfPicked, LANG_TEXT* pConfirmTitles, LANG_TEXT* pTitles);
BOOLEAN T_NAV_vAisTargetListSetup(void);
void T_NAV_EDIT_vAisLimitsSetUp(void);
void T_NAV_EDIT_vTrackDefaultsSetup(void);
void T_NAV_EDIT_vCurrentTrackAppearanceSetup(void);
// The position (chart metres) and chart scale of a lake-list entry, read
// under resource 9; an entry the open lake chart does not hold leaves both
// untouched (navmanager/t_nav_edit_pick.cpp).
void T_NAV_vCopyLakeListPoint(U32 u32Entry, POINT* pPoint, S32* ps32Scale);

// ---- The chart preview and the item info panel ---------------------------------------
// What the preview shows for the highlighted group or route (0xFFFF past
// the count), its working copy, and the ids handed to the chart for one
// drawing (ended by 0xFFFF, so one longer than the list).
extern U16 s_u16ShowGroupListIDs[NAV_GROUP_LIST_MAX];
extern U16 s_u16ShowGroupListCount;
extern U16 s_u16ShowGroupTempListIDs[NAV_GROUP_LIST_MAX];
extern U16 s_u16ItemsToDisplayOnChart[NAV_GROUP_LIST_MAX + 1];
// The preview's centre (chart metres), kept across drawings and openings.
extern POINT positionChartCenter;
// The last ids met while a group's body links are examined.
constexpr int NAV_GROUP_GUARD_RING = 20;
extern U16 s_u16GroupEntityArray[NAV_GROUP_GUARD_RING];
extern int iCurrentGroupLength;
// Collects the highlighted row's ids and writes the preview zoom "INCN";
// with no row, no ids or an unsound record the zoom is left alone.
void T_NAV_GROUP_vComputeChartScale(void);
void T_NAV_GROUP_vShowGroupList(U16 indexGroup);
BOOLEAN T_NAV_GROUP_bIsValidGroupLinks(U16 indexGroup, BOOLEAN bNewGroupBegin);
void T_NAV_GROUP_vComputeCenterPosition(POINT* pPosition, POINT* pPositionMin, POINT* pPositionMax);
// The zoom index (8..25) that fits the box into the preview.
S32 T_NAV_GROUP_s32ScaleForBox(const POINT* pMin, const POINT* pMax);
void T_NAV_GROUP_vDrawEmbeddedChart(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec,
                                    POINT* pScreenStartPoint, U32 nChartSizeX, U32 nChartSizeY,
                                    POINT* pChartCenterPosition);
void T_NAV_GROUP_vDrawItemInfo(BITMAP* pBitmap, POINT* pptAnchor, U32 nHeight);
// The label of the first named icon category holding the icon, else "All".
LANG_TEXT T_NAV_GROUP_pIconCategoryOf(U8 u8Icon);

// ---- Quick navigation actions (argument not read) -------------------------------------
void T_NAV_GROUP_vWaypointCursorTo(U32);
void T_NAV_GROUP_vWaypointGoTo(U32);
void T_NAV_GROUP_vWaypointTarget(U32);
void T_NAV_GROUP_vWaypointGrid(U32);
void T_NAV_GROUP_vTravelRouteForward(U32);
void T_NAV_GROUP_vTravelRouteReverse(U32);
void T_NAV_GROUP_vNavToTreklaStart(U32);
void T_NAV_GROUP_vNavToTreklaEnd(U32);
void T_NAV_GROUP_vNewTrekla(U32);
void T_NAV_GROUP_vStopTreklaRecording(U32);
void T_NAV_GROUP_vBackTrack(U32);
// Opens the item menu of the highlighted row in browsing (waypoint, route,
// Trekla path); FALSE when the item has none.
BOOLEAN T_NAV_GROUP_bOpenItemMenu(U16 id);
