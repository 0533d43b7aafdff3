// The manager's actions that start navigation or a recording rather than
// edit data: cursor to, go to, target and grid on a waypoint, travelling a
// route, letting the Glidra motor follow a Trekla path, starting and
// stopping a Trekla recording and building a back-track path; and the item
// menus of browsing that offer them, with the editing entries of their kind
// (a waypoint's "Edit" and "Save As" on this unit's own waypoints only).
// The actions work on the highlighted row, run on the navigation task
// holding resource 9 (the menu keys take it), and the navigation ones close
// the window so the chart shows.
#include "common/ui_text.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "motorlink/u_glidra.h"
#include "motorlink/u_nav_glidra.h"
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_cursor.h"
#include "nav/t_nav_inputs.h"
#include "nav/t_nav_start.h"
#include "nav/t_nav_target.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_trekla.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_bulk.h"
#include "navmanager/t_nav_group_route.h"
#include "navmanager/t_nav_group_copy.h"
#include "navmanager/t_nav_group_edit.h"
#include "system/h_database.h"

namespace {

const char* const MOB_navigation_in_progress[NUM_LANGUAGES] = UI_TEXT(MOB_navigation_in_progress);
const char* const Cursor_To[NUM_LANGUAGES] = UI_TEXT(Cursor_To);
const char* const Wpt_Go_To[NUM_LANGUAGES] = UI_TEXT(Wpt_Go_To);
const char* const Wpt_Target[NUM_LANGUAGES] = UI_TEXT(Wpt_Target);
const char* const Wpt_Grid[NUM_LANGUAGES] = UI_TEXT(Wpt_Grid);
const char* const Mgr_Open[NUM_LANGUAGES] = UI_TEXT(Mgr_Open);
const char* const Mgr_Travel[NUM_LANGUAGES] = UI_TEXT(Mgr_Travel);
const char* const Mgr_Forward[NUM_LANGUAGES] = UI_TEXT(Mgr_Forward);
const char* const Reverse[NUM_LANGUAGES] = UI_TEXT(Reverse);
const char* const Navigate_To_Start[NUM_LANGUAGES] = UI_TEXT(Navigate_To_Start);
const char* const Navigate_To_End[NUM_LANGUAGES] = UI_TEXT(Navigate_To_End);
const char* const Mgr_Add_Remove[NUM_LANGUAGES] = UI_TEXT(Mgr_Add_Remove);
const char* const Edit[NUM_LANGUAGES] = UI_TEXT(Edit);
const char* const Mgr_Save_As[NUM_LANGUAGES] = UI_TEXT(Mgr_Save_As);
const char* const Mgr_Info[NUM_LANGUAGES] = UI_TEXT(Mgr_Info);

// Spacing of the points of a back-track path, metres.
constexpr float BACKTRACK_SPACING_M = 10.0f;

U16 u16Highlighted() {
  return s_u16HighlightIndex < s_u16ShowItemsCount && s_u16HighlightIndex < NAV_GROUP_SHOW_MAX
             ? s_u16ShowItemIDs[s_u16HighlightIndex]
             : NAV_NO_ITEM;
}

void vCloseWindow() {
  if (s_InputState != STATE_SLEEP) T_NAV_GROUP_vExitMainWindow();
}

// The chart view brought up, unless it already shows. bKeepCursor: the
// action placed the cursor, which the view change must not take away (the
// navigation task drops the cursor on every view change it is not told of).
void vShowChartView(bool bKeepCursor) {
  S32 s32View = 0;
  if (!H_DATABASE_bFetchS32(FCID("CVEW"), &s32View, nullptr, nullptr) || s32View == CHART_VIEW_PRIORITY) return;
  if (bKeepCursor) T_NAV_vKeepCursorOverViewChange(TRUE);
  // A write that did not stick brings no view change to keep it over.
  if (H_DATABASE_bUpdateValueS32(FCID("CVEW"), CHART_VIEW_PRIORITY, 2) && bKeepCursor)
    T_NAV_vKeepCursorOverViewChange(FALSE);
}

// A waypoint action: the engine's call with the id, then the window closes.
template <void (*Action)(U16)>
void vOnWaypoint(bool bChartView) {
  const U16 id = u16Highlighted();
  if (!T_NAV_GROUP_bIsWaypoint(id)) return;
  Action(id);
  vCloseWindow();
  if (bChartView) vShowChartView(true);
}

void vCursorTo(U16 id) { T_NAV_vCursorToWaypoint(id); }

void vTravel(BOOLEAN bReverse) {
  const U16 id = u16Highlighted();
  if (!T_NAV_GROUP_bIsRoute(id)) return;
  if (T_NAV_bIsMOBInProgress()) {
    T_NAV_vSetNavUINoteWithTimeout(MOB_navigation_in_progress, nullptr, 2, FALSE);
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  T_NAV_vTravelSelectedRoute(T_NAV_DATA_u32RouteIndex(id), 0, bReverse);
  vCloseWindow();
}

void vFollowTrekla(BOOLEAN bToStart) {
  const U16 id = u16Highlighted();
  if (!T_NAV_GROUP_bIsTrekla(id)) return;
  U_GLIDRA_vFollowTrekla(id & 0x003F, bToStart);
  vCloseWindow();
  vShowChartView(false);
}

// ---- Item menus of browsing ------------------------------------------------------------

GROUP_MGR_MENU_ITEM s_WaypointMenuCursorTo, s_WaypointMenuGoTo, s_WaypointMenuTarget, s_WaypointMenuGrid;
GROUP_MGR_MENU_ITEM s_WaypointMenuEdit, s_WaypointMenuSaveAs;
GROUP_MGR_MENU_ITEM s_RouteMenuOpen, s_RouteMenuTravel, s_RouteMenuTravelForward, s_RouteMenuTravelReverse;
GROUP_MGR_MENU_ITEM s_RouteMenuAddRemove, s_RouteMenuEdit, s_RouteMenuSaveAs, s_RouteMenuInfo;
GROUP_MGR_MENU_ITEM s_TrackMenuEdit, s_TrackMenuSaveAs;
GROUP_MGR_MENU_ITEM s_TreklaMenuEdit, s_TreklaMenuNavToStart, s_TreklaMenuNavToEnd, s_TreklaMenuInfo;
POPUP_MENU_WINDOW s_ItemMenuPopup;

void vNode(GROUP_MGR_MENU_ITEM* p, LANG_TEXT t, void (*f)(U32)) {
  *p = GROUP_MGR_MENU_ITEM{GROUP_MGR_MENU_ITEM_STATE_IDLE, t, nullptr, nullptr, f, nullptr, nullptr};
}

void vChain(GROUP_MGR_MENU_ITEM* pParent, std::initializer_list<GROUP_MGR_MENU_ITEM*> nodes) {
  GROUP_MGR_MENU_ITEM* pPrev = nullptr;
  for (GROUP_MGR_MENU_ITEM* p : nodes) {
    p->parent = pParent;
    p->last = pPrev;
    p->next = nullptr;
    if (pPrev != nullptr) pPrev->next = p;
    pPrev = p;
  }
  if (pParent != nullptr) pParent->first_child = *nodes.begin();
}

bool bBuildItemMenus() {
  vNode(&s_WaypointMenuCursorTo, Cursor_To, T_NAV_GROUP_vWaypointCursorTo);
  vNode(&s_WaypointMenuGoTo, Wpt_Go_To, T_NAV_GROUP_vWaypointGoTo);
  vNode(&s_WaypointMenuTarget, Wpt_Target, T_NAV_GROUP_vWaypointTarget);
  vNode(&s_WaypointMenuGrid, Wpt_Grid, T_NAV_GROUP_vWaypointGrid);
  vNode(&s_WaypointMenuEdit, Edit, T_NAV_GROUP_vEditWaypoint);
  vNode(&s_WaypointMenuSaveAs, Mgr_Save_As, T_NAV_GROUP_vSaveAsWaypoint);
  vNode(&s_RouteMenuOpen, Mgr_Open, T_NAV_GROUP_vOpenDirectory);
  vNode(&s_RouteMenuTravel, Mgr_Travel, nullptr);
  vNode(&s_RouteMenuTravelForward, Mgr_Forward, T_NAV_GROUP_vTravelRouteForward);
  vNode(&s_RouteMenuTravelReverse, Reverse, T_NAV_GROUP_vTravelRouteReverse);
  vNode(&s_RouteMenuAddRemove, Mgr_Add_Remove, T_NAV_GROUP_vAddRemoveRoute);
  vNode(&s_RouteMenuEdit, Edit, T_NAV_GROUP_vEditRoute);
  vNode(&s_RouteMenuSaveAs, Mgr_Save_As, T_NAV_GROUP_vSaveAsRoute);
  vNode(&s_RouteMenuInfo, Mgr_Info, T_NAV_GROUP_vRouteInfo);
  vChain(nullptr, {&s_RouteMenuOpen, &s_RouteMenuTravel, &s_RouteMenuAddRemove, &s_RouteMenuEdit, &s_RouteMenuSaveAs,
                   &s_RouteMenuInfo});
  vChain(&s_RouteMenuTravel, {&s_RouteMenuTravelForward, &s_RouteMenuTravelReverse});
  vNode(&s_TrackMenuEdit, Edit, T_NAV_GROUP_vEditTrack);
  vNode(&s_TrackMenuSaveAs, Mgr_Save_As, T_NAV_GROUP_vSaveAsTrack);
  vChain(nullptr, {&s_TrackMenuEdit, &s_TrackMenuSaveAs});
  vNode(&s_TreklaMenuEdit, Edit, T_NAV_GROUP_vEditTrekla);
  vNode(&s_TreklaMenuNavToStart, Navigate_To_Start, T_NAV_GROUP_vNavToTreklaStart);
  vNode(&s_TreklaMenuNavToEnd, Navigate_To_End, T_NAV_GROUP_vNavToTreklaEnd);
  vNode(&s_TreklaMenuInfo, Mgr_Info, T_NAV_GROUP_vTreklaInfo);
  return true;
}
const bool s_bItemMenusBuilt = bBuildItemMenus();

}  // namespace

void T_NAV_GROUP_vWaypointCursorTo(U32) { vOnWaypoint<vCursorTo>(true); }
void T_NAV_GROUP_vWaypointGoTo(U32) { vOnWaypoint<T_NAV_vGoToWaypoint>(false); }
void T_NAV_GROUP_vWaypointTarget(U32) { vOnWaypoint<T_NAV_vTargetWaypoint>(false); }
void T_NAV_GROUP_vWaypointGrid(U32) { vOnWaypoint<T_NAV_vGridWaypoint>(false); }
void T_NAV_GROUP_vTravelRouteForward(U32) { vTravel(FALSE); }
void T_NAV_GROUP_vTravelRouteReverse(U32) { vTravel(TRUE); }
void T_NAV_GROUP_vNavToTreklaStart(U32) { vFollowTrekla(TRUE); }
void T_NAV_GROUP_vNavToTreklaEnd(U32) { vFollowTrekla(FALSE); }

// The motor records; the manager only asks, and the options menu offers
// the other entry once the motor reports the recording state.
void T_NAV_GROUP_vNewTrekla(U32) { U_GLIDRA_vRecord(TRUE); }
void T_NAV_GROUP_vStopTreklaRecording(U32) { U_GLIDRA_vRecord(FALSE); }

void T_NAV_GROUP_vBackTrack(U32) {
  log_me("BackTrack is called");
  T_NAV_TWR_vCreateBackTrackTrkq(BACKTRACK_SPACING_M);
}

BOOLEAN T_NAV_GROUP_bOpenItemMenu(U16 id) {
  (void)s_bItemMenusBuilt;
  GROUP_MGR_MENU_ITEM* pMenu = nullptr;
  if (T_NAV_GROUP_bIsWaypoint(id)) {
    // Another unit's waypoint is shown, not stored here: nothing to edit.
    if ((id & 0xF000) == 0 && id < MAX_WAYPOINTS)
      vChain(nullptr, {&s_WaypointMenuCursorTo, &s_WaypointMenuGoTo, &s_WaypointMenuTarget, &s_WaypointMenuGrid,
                       &s_WaypointMenuEdit, &s_WaypointMenuSaveAs});
    else
      vChain(nullptr, {&s_WaypointMenuCursorTo, &s_WaypointMenuGoTo, &s_WaypointMenuTarget, &s_WaypointMenuGrid});
    pMenu = &s_WaypointMenuCursorTo;
    // A waypoint shown in a route starts its menu with "Reorder".
    if (T_NAV_GROUP_bIsRoute(s_u16CurrentGroupID)) {
      GROUP_MGR_MENU_ITEM* pReorder = T_NAV_GROUP_pReorderInRouteMenu();
      pReorder->next = pMenu;
      pReorder->last = nullptr;
      pMenu->last = pReorder;
      pMenu = pReorder;
    } else {
      s_WaypointMenuCursorTo.last = nullptr;
    }
  } else if (T_NAV_GROUP_bIsRoute(id)) {
    pMenu = &s_RouteMenuOpen;
  } else if (T_NAV_GROUP_bIsOwnTrack(id)) {
    pMenu = &s_TrackMenuEdit;
  } else if (T_NAV_GROUP_bIsTrekla(id)) {
    // "Navigate to Start" and "to End" follow "Edit" while the motor may
    // navigate; "Info" ends the entries before "Delete".
    if (U_NAV_GLIDRA_bIsGlidraNavigationEnabled())
      vChain(nullptr, {&s_TreklaMenuEdit, &s_TreklaMenuNavToStart, &s_TreklaMenuNavToEnd, &s_TreklaMenuInfo});
    else
      vChain(nullptr, {&s_TreklaMenuEdit, &s_TreklaMenuInfo});
    pMenu = &s_TreklaMenuEdit;
  }
  // "Delete" ends the menu of its kind (a track's menu holds only it).
  if (GROUP_MGR_MENU_ITEM* pDelete = T_NAV_GROUP_pDeleteMenu(id)) {
    GROUP_MGR_MENU_ITEM* pLast = pMenu;
    for (int guard = 0; pLast != nullptr && pLast->next != nullptr && pLast->next != pDelete && guard < 32; guard++)
      pLast = pLast->next;
    if (pLast != nullptr) pLast->next = pDelete;
    pDelete->last = pLast;
    if (pMenu == nullptr) pMenu = pDelete;
  }
  // "Duplicate" and "Move" after it.
  if (GROUP_MGR_MENU_ITEM* pCopy = T_NAV_GROUP_pCopyMoveMenu(id)) {
    GROUP_MGR_MENU_ITEM* pLast = pMenu;
    for (int guard = 0; pLast != nullptr && pLast->next != nullptr && guard < 32; guard++) pLast = pLast->next;
    if (pLast != nullptr) pLast->next = pCopy;
    pCopy->last = pLast;
    if (pMenu == nullptr) pMenu = pCopy;
  }
  if (pMenu == nullptr) return FALSE;
  for (GROUP_MGR_MENU_ITEM* p = pMenu; p != nullptr; p = p->next) p->status = GROUP_MGR_MENU_ITEM_STATE_IDLE;
  s_ItemMenuPopup.pMenu = pMenu;
  s_ItemMenuPopup.bVeticalCentered = TRUE;
  s_ItemMenuPopup.parent.ptAnchor = s_PtItemListRightClickMenu;
  T_NAV_GROUP_vGeneralInitPopupMenu(&s_ItemMenuPopup);
  return TRUE;
}
