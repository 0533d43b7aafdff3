// Express items of the cursored waypoint, of the routes through it, of the
// last created waypoint and "Cursor To".
//
// Invariants: the slot flags, the routes under the cursor and the
// registration flags describe the items of the last pane served; an item is
// registered at most once per place and removed when its subject goes. The
// navigation task, the menu task (the items' own actions) and the sonar and
// radar tasks (their cursors leave a waypoint) all come here, so every entry
// holds the navigation data lock (nestable, the store's callers already
// hold it when a deletion reaches these items): two tasks never change the
// flags at once, and the lock is never taken after another.
#include "nav/t_nav_xmenu.h"

#include "common/menu_priority.h"
#include "common/ui_text.h"
#include "graphics/g_icons.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "motorlink/u_nav_glidra.h"
#include "nav/t_nav.h"
#include "nav/t_nav_actions.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_cursor.h"
#include "nav/t_nav_end.h"
#include "nav/t_nav_glidra_ftc.h"
#include "nav/t_nav_inputs.h"
#include "nav/t_nav_route.h"
#include "nav/t_nav_start.h"
#include "nav/t_nav_target.h"
#include "nav/t_nav_texts.h"
#include "nav/t_nav_views.h"
#include "nav/t_nav_wpt_actions.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_neighbours.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_store.h"
#include "navdata/t_nav_trekla.h"
#include "navmanager/t_nav_group.h"
#include "storage/t_mmc_nav.h"
#include "system/h_database.h"
#include "ui/u_menu.h"

const char* const Waypoint_Title[NUM_LANGUAGES] = UI_TEXT(Waypoint_Title);
const char* const Waypoint_MRC[NUM_LANGUAGES] = UI_TEXT(Waypoint_MRC);
const char* const Cursor_To[NUM_LANGUAGES] = UI_TEXT(Cursor_To);
// the data manager refuses deleting the travelled route with the same note
const char* const Route_Del_Canceled_By_Nav[NUM_LANGUAGES] = UI_TEXT(Route_Del_Canceled_By_Nav);
const char* const Cursor_to_Waypoint[NUM_LANGUAGES] = UI_TEXT(Cursor_to_Waypoint);

namespace {

const char* const Wpt_Target[NUM_LANGUAGES] = UI_TEXT(Wpt_Target);
const char* const Wpt_Grid[NUM_LANGUAGES] = UI_TEXT(Wpt_Grid);
const char* const Wpt_Pinhold[NUM_LANGUAGES] = UI_TEXT(Wpt_Pinhold);
const char* const Wpt_Go_To[NUM_LANGUAGES] = UI_TEXT(Wpt_Go_To);

constexpr U32 NO_WAYPOINT = 0xFFFF;
// The Glidra position-hold mark: holding at it again means nothing.
constexpr U8 PINHOLD_ICON = 71;

// This unit's waypoint: the last choice, "Pinhold", is cut unless offered.
const LANG_TEXT kLocal[] = {Edit_Route, Delete_Route, Wpt_Target, Wpt_Grid, Wpt_Pinhold};
const MENU_FUNCTION kLocalActions[] = {T_NAV_vEditCursorWaypoint, T_NAV_vDeleteCursorWaypoint,
                                       T_NAV_vTargetCursorWaypoint, T_NAV_vGridCursorWaypoint,
                                       T_NAV_vPinholdCursorWaypoint};
const BOOLEAN kLocalConfirm[] = {FALSE, TRUE, FALSE, FALSE, FALSE};
// A networked unit's waypoint cannot be edited or deleted here.
const LANG_TEXT kPeer[] = {Wpt_Target, Wpt_Grid, Wpt_Pinhold};
const MENU_FUNCTION kPeerActions[] = {T_NAV_vTargetCursorWaypoint, T_NAV_vGridCursorWaypoint,
                                      T_NAV_vPinholdCursorWaypoint};
const BOOLEAN kPeerConfirm[] = {FALSE, FALSE, FALSE};
const LANG_TEXT kLast[] = {Edit_Route, Delete_Route, Wpt_Go_To, Wpt_Target, Wpt_Grid, Wpt_Pinhold};
const MENU_FUNCTION kLastActions[] = {T_NAV_vEditLastWaypoint,   T_NAV_vDeleteLastWaypoint, T_NAV_vGoToLastWaypoint,
                                      T_NAV_vTargetLastWaypoint, T_NAV_vGridLastWaypoint,   T_NAV_vPinholdLastWaypoint};
const BOOLEAN kLastConfirm[] = {FALSE, TRUE, FALSE, FALSE, FALSE, FALSE};

// The route slots: four choices for a route not travelled, Edit and Delete
// for the one being travelled (its travel starts over otherwise).
const LANG_TEXT kRouteChoices[] = {Travel_Forward, Travel_Reverse, Edit_Route, Delete_Route};
const LANG_TEXT kTravelledChoices[] = {Edit_Route, Delete_Route};
const MENU_FUNCTION kRouteActions[NAV_CURSOR_ROUTE_SLOTS][4] = {
    {T_NAV_vTravelForwardRoute0, T_NAV_vTravelReverseRoute0, T_NAV_vEditCursoredRoute0, T_NAV_vDeleteCursoredRoute0},
    {T_NAV_vTravelForwardRoute1, T_NAV_vTravelReverseRoute1, T_NAV_vEditCursoredRoute1, T_NAV_vDeleteCursoredRoute1},
    {T_NAV_vTravelForwardRoute2, T_NAV_vTravelReverseRoute2, T_NAV_vEditCursoredRoute2, T_NAV_vDeleteCursoredRoute2},
    {T_NAV_vTravelForwardRoute3, T_NAV_vTravelReverseRoute3, T_NAV_vEditCursoredRoute3, T_NAV_vDeleteCursoredRoute3},
    {T_NAV_vTravelForwardRoute4, T_NAV_vTravelReverseRoute4, T_NAV_vEditCursoredRoute4, T_NAV_vDeleteCursoredRoute4},
};
const MENU_FUNCTION kTravelledActions[NAV_CURSOR_ROUTE_SLOTS][2] = {
    {T_NAV_vEditCursoredRoute0, T_NAV_vDeleteCursoredRoute0}, {T_NAV_vEditCursoredRoute1, T_NAV_vDeleteCursoredRoute1},
    {T_NAV_vEditCursoredRoute2, T_NAV_vDeleteCursoredRoute2}, {T_NAV_vEditCursoredRoute3, T_NAV_vDeleteCursoredRoute3},
    {T_NAV_vEditCursoredRoute4, T_NAV_vDeleteCursoredRoute4},
};
const BOOLEAN kRouteConfirm[] = {FALSE, FALSE, FALSE, TRUE};
const BOOLEAN kTravelledConfirm[] = {FALSE, TRUE};
const LANG_TEXT kSlotTitles[NAV_CURSOR_ROUTE_SLOTS] = {Route0, Route1, Route2, Route3, Route4};
constexpr char kSlotIds[NAV_CURSOR_ROUTE_SLOTS][5] = {"IRT0", "IRT1", "IRT2", "IRT3", "IRT4"};

// ---- State (under RES_NAV_DATA) ----------------------------------------------------------------

S32 s_aRoutesUnderCursor[NAV_CURSOR_ROUTE_SLOTS] = {-1, -1, -1, -1, -1};
BOOLEAN s_aDisplayRoutesMenu[NAV_CURSOR_ROUTE_SLOTS] = {};
BOOLEAN s_bLastWaypointMenuCreated = FALSE;
BOOLEAN s_bCurrentActiveRouteMenuCreated = FALSE;
BOOLEAN s_bCursorToWaypointMenuCreated = FALSE;
LANG_TEXT s_pCursorToWaypointMenuName = nullptr;

S32 s32Item(const char (&id)[5], S32 s32Missing) {
  S32 v = 0;
  BOOLEAN bValid = FALSE;
  return H_DATABASE_bFetchS32(FCID(id), &v, &bValid, nullptr) && bValid ? v : s32Missing;
}

bool bItem(const char (&id)[5]) {
  BOOLEAN b = FALSE, bValid = FALSE;
  return H_DATABASE_bFetchBoolean(FCID(id), &b, &bValid, nullptr) && bValid && b;
}

void vPutS32(FOURCHARID id, S32 v) {
  H_DATABASE_bUpdateEverythingS32(id, v, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
}

// The pane the user is on: the full chart has one side only.
VIEW_AND_SPLIT sCurrentPane(void) {
  const LAYER_ID eView = (LAYER_ID)s32Item("CVEW", UNKNOWN_VIEW);
  const SPLIT_WINDOW_TYPE eSplit =
      eView == CHART_VIEW_PRIORITY ? SPLIT_FULL_WINDOW : (SPLIT_WINDOW_TYPE)s32Item("CVAS", SPLIT_FULL_WINDOW);
  return VIEW_AND_SPLIT{eView, eSplit};
}

bool bOfferPinhold(U32 u32Waypoint) {
  return bItem("GLNE") && T_NAV_u8GetWaypointIcon(u32Waypoint) != PINHOLD_ICON;
}

// The routes through the cursored waypoint, each in its slot.
void vRegisterRoutesThrough(U32 u32Waypoint, const VIEW_AND_SPLIT& p) {
  for (S32& r : s_aRoutesUnderCursor) r = -1;
  if (u32Waypoint == NO_WAYPOINT) return;
  T_NAV_vGetRoutesUsingWaypoint(u32Waypoint, s_aRoutesUnderCursor);
  for (int n = 0; n < NAV_CURSOR_ROUTE_SLOTS; n++) {
    // A route index the store cannot hold is not offered; an empty slot's
    // id says so, so that every id describes this position.
    if (s_aRoutesUnderCursor[n] < 0 || s_aRoutesUnderCursor[n] >= MAX_ROUTES) {
      if (!s_aDisplayRoutesMenu[n]) vPutS32(FCID(kSlotIds[n]), -1);
      continue;
    }
    T_NAV_vRegister_Routes_Under_Cursor_Menu(p.eView, p.eSplit, n, s_aRoutesUnderCursor[n]);
  }
}

void vEditSlot(int nSlot) {
  const S32 r = s32Item(kSlotIds[nSlot], -1);
  if (r < 0 || r >= MAX_ROUTES) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  T_NAV_GROUP_bVerifyAndEditSpecifiedRoute_Setup((U16)r);
}

}  // namespace

// ---- The cursored waypoint ---------------------------------------------------------------------

void T_NAV_vUpdateCursorWaypoint(U32 u32CursorWaypoint) {
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    H_DATABASE_bUpdateEverythingU32(FCID("ICWP"), u32CursorWaypoint, P_NORMAL, D_UNSIGNED32, nullptr,
                                    DB_TIMEOUT_NEVER);
    const VIEW_AND_SPLIT p = sCurrentPane();
    T_NAV_vUnregister_Routes_Under_Cursor_Menu(p.eView, p.eSplit, -1);
    if (u32CursorWaypoint == NO_WAYPOINT) {
      U_MENU_bUnregisterHotMenuItem(Waypoint_Title, p.eView, p.eSplit);
    } else {
      const U32 nPinhold = bOfferPinhold(u32CursorWaypoint) ? 1 : 0;
      if (T_NAV_TWR_bIsLocalWaypoint(u32CursorWaypoint)) {
        U_MENU_bRegisterHotActionListMenu(Waypoint_Title, nullptr, MENU_MARK, kLocal, kLocalActions, 4 + nPinhold,
                                          M_BASIC, p.eView, p.eSplit, FCID("ICWP"), kLocalConfirm);
        vRegisterRoutesThrough(u32CursorWaypoint, p);
      } else {
        U_MENU_bRegisterHotActionListMenu(Waypoint_Title, nullptr, MENU_MARK, kPeer, kPeerActions, 2 + nPinhold,
                                          M_BASIC, p.eView, p.eSplit, FCID("ICWP"), kPeerConfirm);
      }
    }
  }
  // The snapshot a mark under the cursor stands for offers its thumbnail
  // (the tick shows it). The search reads the card's thumbnails, so it runs
  // without the navigation data lock.
  if (T_NAV_bSnapshotThumbnailPreviewed()) {
    U_VIEW_bUnRegisterLayer(SNAPSHOT_THUMBNAIL_LAYER);
    T_NAV_vSetSnapshotThumbnailPreview(nullptr);
  }
  if (u32CursorWaypoint == NO_WAYPOINT) return;
  THUMBNAIL_HEADER_TYPE* pThumbnail = T_MMC_pFindThumbNailInListByLocation(u32CursorWaypoint);
  // Another task may have moved the cursor meanwhile: its thumbnail only.
  L_MUTEX_Hold hold(RES_NAV_DATA);
  if ((U32)s32Item("ICWP", NO_WAYPOINT) == u32CursorWaypoint) T_NAV_vSetSnapshotThumbnailPreview(pThumbnail);
}

// ---- Route slots ---------------------------------------------------------------------------------

void T_NAV_vRegister_Routes_Under_Cursor_Menu(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit, int nSlot, int nRoute) {
  if (nSlot < 0 || nSlot >= NAV_CURSOR_ROUTE_SLOTS) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  vPutS32(FCID(kSlotIds[nSlot]), nRoute);
  const S32 s32Travelled = s32Item("CCRT", -1);
  log_me("[%d]%s: register index %d(route index %d)", __LINE__, __func__, nSlot, nRoute);
  if (s_aDisplayRoutesMenu[nSlot]) return;
  const bool bTravelled = s32Travelled >= 0 && s32Travelled == nRoute;
  if (bTravelled)
    U_MENU_bRegisterHotActionListMenu(kSlotTitles[nSlot], &route_icon, (MENU_PRIORITY)(MENU_CURSORED_ROUTE_0 + nSlot),
                                      kTravelledChoices, kTravelledActions[nSlot], 2, M_BASIC, eView, eSplit,
                                      FCID(kSlotIds[nSlot]), kTravelledConfirm);
  else
    U_MENU_bRegisterHotActionListMenu(kSlotTitles[nSlot], &route_icon, (MENU_PRIORITY)(MENU_CURSORED_ROUTE_0 + nSlot),
                                      kRouteChoices, kRouteActions[nSlot], 4, M_BASIC, eView, eSplit,
                                      FCID(kSlotIds[nSlot]), kRouteConfirm);
  s_aDisplayRoutesMenu[nSlot] = TRUE;
}

void T_NAV_vUnregister_Routes_Under_Cursor_Menu(LAYER_ID eView, SPLIT_WINDOW_TYPE eSplit, int nSlot) {
  if (nSlot != -1 && (nSlot < 0 || nSlot >= NAV_CURSOR_ROUTE_SLOTS)) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  for (int n = 0; n < NAV_CURSOR_ROUTE_SLOTS; n++) {
    if ((nSlot != -1 && n != nSlot) || !s_aDisplayRoutesMenu[n]) continue;
    vPutS32(FCID(kSlotIds[n]), -1);
    U_MENU_bUnregisterHotMenuItem(kSlotTitles[n], eView, eSplit);
    s_aDisplayRoutesMenu[n] = FALSE;
  }
}

void T_NAV_vEditCursoredRoute0(void) { vEditSlot(0); }
void T_NAV_vEditCursoredRoute1(void) { vEditSlot(1); }
void T_NAV_vEditCursoredRoute2(void) { vEditSlot(2); }
void T_NAV_vEditCursoredRoute3(void) { vEditSlot(3); }
void T_NAV_vEditCursoredRoute4(void) { vEditSlot(4); }
void T_NAV_vDeleteCursoredRoute0(void) { T_NAV_vDeleteCursoredRoute(0); }
void T_NAV_vDeleteCursoredRoute1(void) { T_NAV_vDeleteCursoredRoute(1); }
void T_NAV_vDeleteCursoredRoute2(void) { T_NAV_vDeleteCursoredRoute(2); }
void T_NAV_vDeleteCursoredRoute3(void) { T_NAV_vDeleteCursoredRoute(3); }
void T_NAV_vDeleteCursoredRoute4(void) { T_NAV_vDeleteCursoredRoute(4); }

void T_NAV_vDeleteCursoredRoute(int nSlot) {
  if (nSlot < 0 || nSlot >= NAV_CURSOR_ROUTE_SLOTS) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U32 u32Waypoint = (U32)s32Item("ICWP", NO_WAYPOINT);
  const S32 r = s32Item(kSlotIds[nSlot], -1);
  const FOURCHARID id = FCID(kSlotIds[nSlot]);
  log_me("[%d]%s: %c%c%c%c route index = %d", __LINE__, __func__, (char)(id >> 24), (char)(id >> 16),
         (char)(id >> 8), (char)id, (int)r);
  if (r < 0 || r >= MAX_ROUTES) return;
  // Deleting the route under the navigation would leave the current route
  // pointing at a freed slot; the data manager refuses it the same way.
  if (s32Item("CCRT", -1) == r || T_NAV_bIsRouteActive((U32)r)) {
    log_me("navigation: route %d is being travelled, not deleted", (int)r);
    T_NAV_vSetNavUINote(Route_Del_Canceled_By_Nav, nullptr, FALSE);
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  const VIEW_AND_SPLIT p = sCurrentPane();
  T_NAV_vUnregister_Routes_Under_Cursor_Menu(p.eView, p.eSplit, -1);
  T_NAV_bDeleteRoute((U32)r, FALSE);
  vRegisterRoutesThrough(u32Waypoint, p);
}

// ---- The last created waypoint, the last saved and the travelled route ----------------------------

void T_NAV_vRegister_Last_Waypoint_Menu(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  U32 u32Waypoint = NO_WAYPOINT;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("CLWC"), &u32Waypoint, &bValid, nullptr) || !bValid) return;
  // An id that names no stored waypoint (none made yet, or deleted since)
  // offers nothing to act on.
  const WAYPOINT* pLast = T_NAV_pGetWaypoint(u32Waypoint);
  if (pLast == nullptr || pLast->u8Status == WPT_STATUS_FREE) {
    T_NAV_vUnregister_Last_Waypoint_Menu();
    return;
  }
  const U32 n = bOfferPinhold(u32Waypoint) ? 6 : 5;
  for (const VIEW_AND_SPLIT& p : s_aNavViews)
    U_MENU_bRegisterHotActionListMenu(Waypoint_MRC, nullptr, MENU_LAST_CREATED_WYPT, kLast, kLastActions, n, M_BASIC,
                                      p.eView, p.eSplit, FCID("CLWC"), kLastConfirm);
  s_bLastWaypointMenuCreated = TRUE;
}

void T_NAV_vUnregister_Last_Waypoint_Menu(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  for (const VIEW_AND_SPLIT& p : s_aNavViews) U_MENU_bUnregisterHotMenuItem(Waypoint_MRC, p.eView, p.eSplit);
  s_bLastWaypointMenuCreated = FALSE;
}

void T_NAV_vUnregister_Last_Saved_Route_Menu(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const S32 s32Last = s32Item("CLRT", -1);
  const U32 u32Waypoint = (U32)s32Item("ICWP", NO_WAYPOINT);
  for (const VIEW_AND_SPLIT& p : s_aNavViews) U_MENU_bUnregisterHotMenuItem(Route_Title, p.eView, p.eSplit);
  T_NAV_vLastSavedRouteMenuRemoved();
  if (u32Waypoint == NO_WAYPOINT) return;
  bool bShown = false;
  for (int n = 0; n < NAV_CURSOR_ROUTE_SLOTS; n++) bShown = bShown || s32Item(kSlotIds[n], -1) == s32Last;
  if (!bShown) return;
  // The deleted route was also one of the cursor's: its slots are dealt again.
  const VIEW_AND_SPLIT p = sCurrentPane();
  T_NAV_vUnregister_Routes_Under_Cursor_Menu(p.eView, p.eSplit, -1);
  vRegisterRoutesThrough(u32Waypoint, p);
}

void T_NAV_vUnregister_Current_Traveling_Route_Menu(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  for (const VIEW_AND_SPLIT& p : s_aNavViews) U_MENU_bUnregisterHotMenuItem(Reverse, p.eView, p.eSplit);
  s_bCurrentActiveRouteMenuCreated = FALSE;
  T_NAV_vTravellingRouteMenuRemoved();
}

void T_NAV_vDeleteRouteMenuInXPressMenu(ROUTE* pRoute) {
  if (pRoute == nullptr) return;
  if (T_NAV_bCompareRoutes1(T_NAV_pGetCurrentRoute(), pRoute)) T_NAV_vEndNavigationNow();
}

// ---- Cursor To -----------------------------------------------------------------------------------

void T_NAV_vUpdateCursorToWaypointMenuRegistration(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const bool bAny =
      T_NAV_bWaypointsExist() || (U_NAV_GLIDRA_bIsGlidraConnectedBefore() && T_NAV_TWR_bTreklaExist());
  if (!bAny) {
    if (s_bCursorToWaypointMenuCreated) T_NAV_vUnregister_CursorTo_Waypoint_Menu();
    return;
  }
  if (s_bCursorToWaypointMenuCreated) return;
  const bool bGlidra = bItem("GLNE");
  s_pCursorToWaypointMenuName = bGlidra ? Cursor_To : Cursor_to_Waypoint;
  const MENU_FUNCTION pfn = bGlidra ? T_NAV_vSelectTWRPointToCursorTo : T_NAV_vSelectWaypointToCursorTo;
  for (const VIEW_AND_SPLIT& p : s_ChartViewSet)
    U_MENU_bRegisterHotActionMenu(s_pCursorToWaypointMenuName, &Cursor_icon, MENU_CURSOR_WAYPOINT, pfn, FALSE,
                                  M_BASIC, p.eView, p.eSplit);
  s_bCursorToWaypointMenuCreated = TRUE;
}

void T_NAV_vUnregister_CursorTo_Waypoint_Menu(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  if (s_pCursorToWaypointMenuName != nullptr)
    for (const VIEW_AND_SPLIT& p : s_ChartViewSet)
      U_MENU_bUnregisterHotMenuItem(s_pCursorToWaypointMenuName, p.eView, p.eSplit);
  s_pCursorToWaypointMenuName = nullptr;
  s_bCursorToWaypointMenuCreated = FALSE;
}

BOOLEAN T_NAV_bCursorToWaypointMenuCreated(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  return s_bCursorToWaypointMenuCreated;
}

// ---- Tests ---------------------------------------------------------------------------------------

S32 T_NAV_s32CursorRouteSlot(int nSlot) {
  if (nSlot < 0 || nSlot >= NAV_CURSOR_ROUTE_SLOTS) return -1;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  return s_aDisplayRoutesMenu[nSlot] ? s32Item(kSlotIds[nSlot], -1) : -1;
}

void T_NAV_vResetCursorMenus(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  for (S32& r : s_aRoutesUnderCursor) r = -1;
  for (BOOLEAN& b : s_aDisplayRoutesMenu) b = FALSE;
  s_bLastWaypointMenuCreated = FALSE;
  s_bCurrentActiveRouteMenuCreated = FALSE;
  s_bCursorToWaypointMenuCreated = FALSE;
  s_pCursorToWaypointMenuName = nullptr;
}
