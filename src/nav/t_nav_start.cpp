// Starting navigation.
//
// Every start writes the current route of nav/t_nav_route.h under the
// navigation data lock (RES_NAV_DATA, 9, nestable): appending a waypoint
// takes it itself, route travel holds it across the whole build. The
// route-start state below (where navigation began, how a stored route was
// entered) is written under that lock too, by the navigation task, the menu
// task and the trolling-motor link's task; it lives until navigation ends
// with a completion routine or is cancelled. Notes and errors go to the
// alarm task, key clicks are semaphores, menu registrations are messages
// that the menu task applies later.
#include "nav/t_nav_start.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/ui_text.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "motorlink/u_glidra.h"
#include "motorlink/u_nav_glidra.h"
#include "nav/nv_calc.h"
#include "nav/t_nav_views.h"
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_end.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_waypoint.h"
#include "system/h_database.h"

// Starts go-to navigation and travel along stored routes. Without the motor link, both come down
// to appending waypoints to the current route: the first append to an empty route starts
// navigation from the boat, giving an origin and a target, and later ones extend it. Route travel
// stops the old navigation, empties the current route, appends the stored points in the wanted
// direction and may then move the target forward. While "GLNE" is true, requests go to the motor
// link instead. The route-start variables carry the place of entry from a partial start to a later
// reversal.
const char* const Cancel_Navigation[NUM_LANGUAGES] = UI_TEXT(Cancel_Navigation);
const char* const Reset_XTE[NUM_LANGUAGES] = UI_TEXT(Reset_XTE);
const char* const Skip_Next_Waypoint[NUM_LANGUAGES] = UI_TEXT(Skip_Next_Waypoint);
const char* const Save_Current_Route[NUM_LANGUAGES] = UI_TEXT(Save_Current_Route);
const char* const No_Waypoints[NUM_LANGUAGES] = UI_TEXT(No_Waypoints);
const char* const Navigation_Started[NUM_LANGUAGES] = UI_TEXT(Navigation_Started);
const char* const START_UC[NUM_LANGUAGES] = UI_TEXT(START_UC);
const char* const Fix_Required[NUM_LANGUAGES] = UI_TEXT(Fix_Required);
const char* const Waypoint_Already_In_Route[NUM_LANGUAGES] = UI_TEXT(Waypoint_Already_In_Route);
const char* const Max_Waypoints_in_Route[NUM_LANGUAGES] = UI_TEXT(Max_Waypoints_in_Route);
const char* const Waypoint_Added[NUM_LANGUAGES] = UI_TEXT(Waypoint_Added);
const char* const Traveling_Route[NUM_LANGUAGES] = UI_TEXT(Traveling_Route);
const char* const Traveling_Route_In_Reverse[NUM_LANGUAGES] = UI_TEXT(Traveling_Route_In_Reverse);
const char* const Far_for_Glidra_Navigation[NUM_LANGUAGES] = UI_TEXT(Far_for_Glidra_Navigation);

namespace {

constexpr U8 FLAG_ICON = 23;
constexpr U16 NO_ID = NAV_NO_ITEM;

// Id of the waypoint where navigation began, -1 for none. It is set by the first start after
// T_NAV_vForgetRouteStart and kept through later ones, so a reversal can still lead back to the
// first start.
S16 s_s16RouteStartWPIndex = -1;
// A full copy of that start, from which T_NAV_vReverseRoute can add the waypoint again.
WAYPOINT_V1 s_RouteStartWaypoint{};
// Zero-based index in the stored route, not in the current route, at which a partial travel
// entered; -1 for none.
S32 s_s32MiddleWPIndex = -1;
// Points a full build of the partially entered route would have: the stored points plus the
// origin. A smaller current route counts as shortened.
S16 s_s16RouteWPCount = 0;
// TRUE when the partial travel set out in reverse. Compared with the new direction, it tells a
// turn back from going on the same way.
BOOLEAN s_bInitialTravelBackwards = FALSE;
// Set by T_NAV_vReverseRoute and cleared at the end of T_NAV_vTravelMemoryRoute, so it applies to
// one build.
BOOLEAN s_bReverse = FALSE;
// Set when a build came out shorter than the full route; the next build then moves its start index
// on by one.
BOOLEAN s_bShortenedRoute = FALSE;
BOOLEAN s_bStartedRouteInMiddle = FALSE;
// While TRUE, a go-to at the cursor does not hand its new waypoint to T_NAV_vUpdateCursorWaypoint.
BOOLEAN s_bSonarCursorView = FALSE;
// The record the current travel was built from, or null when a travel had no stored index. It is a
// pointer, not a copy, so the record must stay in place.
ROUTE_V3* s_pCurrentRoute = nullptr;

// Picks the database call by the type of p; whatever is not float, S32 or U32 is fetched as
// BOOLEAN. The array parameter accepts just four characters and the terminator, so an id of
// another length does not compile. With bNeedValid, a value that is present but marked invalid
// also counts as a failure.
template <typename T>
bool Fetch(const char (&id)[5], T* p, bool bNeedValid = false) {
  BOOLEAN bValid = FALSE, bOk = FALSE;
  if constexpr (std::is_same_v<T, float>) bOk = H_DATABASE_bFetchFloat(FCID(id), p, &bValid, nullptr);
  else if constexpr (std::is_same_v<T, S32>) bOk = H_DATABASE_bFetchS32(FCID(id), p, &bValid, nullptr);
  else if constexpr (std::is_same_v<T, U32>) bOk = H_DATABASE_bFetchU32(FCID(id), p, &bValid, nullptr);
  else bOk = H_DATABASE_bFetchBoolean(FCID(id), p, &bValid, nullptr);
  return bOk && (!bNeedValid || bValid);
}

// A missing item reads as false.
bool bFetchTrue(const char (&id)[5]) {
  BOOLEAN b = FALSE;
  return Fetch(id, &b) && b;
}

void PutU32(const char (&id)[5], U32 v, DATA_TYPE kind) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, kind, nullptr, DB_TIMEOUT_NEVER);
}
void PutBool(const char (&id)[5], BOOLEAN v) {
  H_DATABASE_bUpdateEverythingBoolean(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

// Falls back to the table's first text when the current language has none.
const char* pcLanguage(const char* const* table) {
  const char* p = table[nCurrentLanguage()];
  return p != nullptr && p[0] != 0 ? p : table[0];
}

// Reads the waypoint table without taking the lock itself; its callers here already hold
// RES_NAV_DATA.
bool bWaypointExists(U16 id) {
  const WAYPOINT* p = T_NAV_pGetWaypoint(id);
  return p != nullptr && p->u8Status != WPT_STATUS_FREE && p->u8Status < WPT_STATUS_GROUP_HEADER;
}

// The name of a waypoint, copied out under the lock (a peer may change it).
void vWaypointName(U16 id, char (&acName)[WAYPOINT_NAME_SIZE]) {
  // The precision stops the copy at the field's size, so a stored name that fills its field
  // without a terminator is not read past its end. A missing waypoint gives an empty name.
  L_MUTEX_Hold hold(RES_NAV_DATA);
  acName[0] = 0;
  if (const WAYPOINT* p = T_NAV_pGetWaypoint(id)) std::snprintf(acName, sizeof acName, "%.*s",
                                                                  (int)sizeof p->sName, p->sName);
}

void vClick(BOOLEAN bGood) { L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

U32 u32Now() {
  U32 t = 0;
  return Fetch("IDTM", &t, true) ? t : 0;
}

void vNoteRoute(const ROUTE_V3* pRoute, BOOLEAN bReverse) {
  char acName[ROUTE_NAME_SIZE + 1];
  std::snprintf(acName, sizeof acName, "%.*s", (int)ROUTE_NAME_SIZE, pRoute->sName);
  T_NAV_vSetNavUINote(bReverse ? Traveling_Route_In_Reverse : Traveling_Route, acName, FALSE);
}

// Bounds the stored count, so that loops over a route cannot run past anWaypoint.
U32 u32RouteCount(const ROUTE_V3* pRoute) { return std::min<U32>(pRoute->nCount, MAX_ROUTE_POINTS); }

}  // namespace

// ---- Express menus -------------------------------------------------------------------

void T_NAV_vRegisterOnNavViews(LANG_TEXT pTitle, const ICON* pIcon, MENU_PRIORITY ePriority,
                               MENU_FUNCTION pfnAction, BOOLEAN bConfirm) {
  // One registration for each view and split in s_aNavViews. T_NAV_vUnregisterOnNavViews walks the
  // same table and finds the items by title, so it needs the same title.
  for (const VIEW_AND_SPLIT& p : s_aNavViews)
    U_MENU_bRegisterHotActionMenu(pTitle, pIcon, ePriority, pfnAction, bConfirm, M_BASIC, p.eView, p.eSplit);
}

void T_NAV_vUnregisterOnNavViews(LANG_TEXT pTitle) {
  for (const VIEW_AND_SPLIT& p : s_aNavViews) U_MENU_bUnregisterHotMenuItem(pTitle, p.eView, p.eSplit);
}

// ---- Go-to ---------------------------------------------------------------------------

U16 T_NAV_u16GetDepth(void) {
  float f = 0.0f;
  // 0 stands for no depth: missing, not finite, or not above zero.
  if (!Fetch("IDEP", &f) || !std::isfinite(f) || f <= 0.0f) return 0;
  // Hundredths in 16 bits: 12.34 becomes 1234. The cap of 655.35 gives 65535, the largest value
  // that fits.
  return (U16)std::lround(std::min(f, 655.35f) * 100.0f);
}

// Replaces the current route with two points, pOrigin and the destination, and targets the second.
// Both waypoints are settled before the current route is touched, so running out of waypoints
// leaves its points as they were.
BOOLEAN T_NAV_bStartRouteWithWayptOrigin(U16 u16Destination, const POINT* pOrigin) {
  if (pOrigin == nullptr) return FALSE;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  BOOLEAN bAutoRange = FALSE;
  // The opposite of "SARS"; a missing setting gives TRUE.
  PutBool("IAZR", Fetch("SARS", &bAutoRange) && bAutoRange ? FALSE : TRUE);
  const U32 u32DateTime = u32Now();
  const U16 u16Depth = T_NAV_u16GetDepth();

  // Takes a waypoint already lying at the origin if there is one, so that repeated starts from one
  // place do not each use up a new entry.
  U16 s = T_NAV_nFindWaypointAtPosition(*pOrigin, TRUE);
  if (s == NO_ID) {
    WAYPOINT_V1 w{};
    w.u8Status = WPT_STATUS_TEMPORARY;
    w.pt = *pOrigin;
    w.u16Depth = u16Depth;
    w.u32DateTime = u32DateTime;
    std::snprintf(w.sName, sizeof w.sName, "%s", pcLanguage(START_UC));
    s = T_NAV_nAddWaypoint(&w, TRUE);
  }
  // Keeps the first start alone. Later starts in the same travel, such as the one made by a
  // reversal, must not replace it.
  if (s_s16RouteStartWPIndex == -1) {
    s_RouteStartWaypoint = WAYPOINT_V1{};
    s_RouteStartWaypoint.u8Status = WPT_STATUS_TEMPORARY;
    s_RouteStartWaypoint.pt = *pOrigin;
    s_RouteStartWaypoint.u16Depth = u16Depth;
    s_RouteStartWaypoint.u8Icon = FLAG_ICON;
    std::snprintf(s_RouteStartWaypoint.sName, sizeof s_RouteStartWaypoint.sName, "BEGIN");
    s_s16RouteStartWPIndex = (S16)s;
  }
  if (s == NO_ID) {
    T_NAV_vSetNavUIError(No_Waypoints);
    return FALSE;
  }
  // The id returned here, not the one passed in, goes into the route.
  const U16 d = T_NAV_TWR_u16MakeLocal(u16Destination);
  if (d == NO_ID) {
    T_NAV_vSetNavUIError(No_Waypoints);
    return FALSE;
  }
  char acName[WAYPOINT_NAME_SIZE];
  vWaypointName(d, acName);
  T_NAV_vSetNavUINote(Navigation_Started, acName, TRUE);

  POINT ptDest{};
  T_NAV_vCopyWaypointPoint(d, &ptDest);
  ROUTE_V3* r = T_NAV_pGetCurrentRoute();
  r->u32DateTime = u32DateTime;
  // The waypoint ids and the points added by T_NAV_vAddRoutePoint are two parallel lists. Clear
  // and fill them in step, or point and waypoint indexes drift apart.
  T_NAV_vClearRoutePoint();
  r->anWaypoint[0] = s;
  r->nCount = 1;
  T_NAV_vAddRoutePoint(*pOrigin);
  r->anWaypoint[1] = d;
  r->nCount = 2;
  T_NAV_vAddRoutePoint(ptDest);

  // The index of the target in the current route; 0 is the origin. Being nonzero, it also marks
  // navigation as under way, which is how the simulator reads it.
  PutU32("INIP", 1, D_UNSIGNED32);
  PutBool("IARO", FALSE);
  PutBool("IARA", TRUE);
  PutU32("IOWP", s, D_WAYPOINT);
  if (bWaypointExists(s)) {
    POINT ptStart{};
    T_NAV_vCopyWaypointPoint(s, &ptStart);
    T_NAV_vSetLegStart(ptStart, u32DateTime);
    T_NAV_vSetNavStartTime(u32DateTime);
  }
  PutU32("IDWP", d, D_WAYPOINT);
  double dCourse = 0.0;
  // The first leg's course runs from the given origin, even when a waypoint found near it stands
  // as the route's first point.
  nv_RouteAngle(pOrigin, &ptDest, &dCourse);
  T_NAV_vWriteCourse(dCourse);
  // The current track's express items come with track recording.
  if (!bFetchTrue("GLNE"))
    U_MENU_bRegisterHotActionMenu(Cancel_Navigation, nullptr, MENU_CANCEL_NAV, T_NAV_vCancelNavigation, TRUE,
                                  M_BASIC, USED_BY_ALL, SPLIT_FULL_WINDOW);
  U_MENU_bRegisterHotActionMenu(Reset_XTE, nullptr, MENU_RESET_XTE, T_NAV_vResetXTE, FALSE, M_BASIC, USED_BY_ALL,
                                SPLIT_FULL_WINDOW);
  return TRUE;
}

BOOLEAN T_NAV_bStartCurrentRouteWithWaypt(U16 u16Destination) {
  S32 x = 0, y = 0;
  // Both halves of the boat's position must be present and marked valid; otherwise a start is
  // refused with an error.
  if (!Fetch("ILAT", &y, true) || !Fetch("ILON", &x, true)) {
    T_NAV_vSetNavUIError(Fix_Required);
    return FALSE;
  }
  const POINT boat{x, y};
  return T_NAV_bStartRouteWithWayptOrigin(u16Destination, &boat);
}

// The common path of go-to and route travel. FALSE means the waypoint was not accepted, and route
// travel stops building on it.
BOOLEAN T_NAV_bWaypointToCurrentRoute(U16 w) {
  S32 state = 0;
  if (Fetch("CCST", &state) && state == STATE_PLAYBACK) return FALSE;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  if (w == NO_ID || !bWaypointExists(w)) return FALSE;
  ROUTE_V3* r = T_NAV_pGetCurrentRoute();
  // An empty route gets two points from one call, the boat's position and w. This shifts stored
  // indexes by one in T_NAV_vTravelMemoryRoute.
  if (r->nCount == 0) return T_NAV_bStartCurrentRouteWithWaypt(w);
  // The third point is about to make a route with a stop to skip. Testing for exactly two keeps
  // later appends from registering the items again.
  if (r->nCount == 2) {
    for (const VIEW_AND_SPLIT& p : s_aNavViews) {
      U_MENU_bRegisterHotActionMenu(Skip_Next_Waypoint, nullptr, MENU_SKIP_NEXT_WPT, T_NAV_vSkipNextWaypoint, TRUE,
                                    M_BASIC, p.eView, p.eSplit);
      U_MENU_bRegisterHotActionMenu(Save_Current_Route, nullptr, MENU_SAVE_CROUTE, T_NAV_vSaveCurrentRoute, TRUE,
                                    M_BASIC, p.eView, p.eSplit);
    }
  }
  char acName[WAYPOINT_NAME_SIZE];
  // Compares with the last point alone, so a route may pass one waypoint more than once. It
  // returns TRUE because a repeated neighbour must not break off the building of a route.
  if (r->anWaypoint[std::min<U32>(r->nCount, MAX_ROUTE_POINTS) - 1] == w) {
    vWaypointName(w, acName);
    T_NAV_vSetNavUINote(Waypoint_Already_In_Route, acName, TRUE);
    return TRUE;
  }
  // With MAX_ROUTE_POINTS - 1 points one more still fits; a full route is refused before the write
  // below.
  if (r->nCount > MAX_ROUTE_POINTS - 1) {
    T_NAV_vSetNavUIError(Max_Waypoints_in_Route);
    return FALSE;
  }
  const U16 l = T_NAV_TWR_u16MakeLocal(w);
  if (l == NO_ID) {
    T_NAV_vSetNavUIError(No_Waypoints);
    return FALSE;
  }
  r->anWaypoint[r->nCount] = l;
  r->nCount = r->nCount + 1;
  POINT pt{};
  T_NAV_vCopyWaypointPoint(l, &pt);
  T_NAV_vAddRoutePoint(pt);
  vWaypointName(l, acName);
  T_NAV_vSetNavUINote(Waypoint_Added, acName, TRUE);
  // Marks the route as changed by hand. The travel functions clear the mark once they have
  // finished their own appends.
  T_NAV_vSetRouteHasChanged();
  return TRUE;
}

BOOLEAN T_NAV_bAddWaypointToCurrentRoute(U16 w) {
  if (bFetchTrue("GLNE")) {
    BOOLEAN bHold = FALSE;
    {
      // The lock covers just the look at the icon and is released before the motor link is called.
      L_MUTEX_Hold hold(RES_NAV_DATA);
      const WAYPOINT* p = T_NAV_pGetWaypoint(w);
      bHold = p != nullptr && p->u8Icon == GLIDRA_PINHOLD_ICON ? TRUE : FALSE;
    }
    U_GLIDRA_vGotoWaypoint(w, bHold);
    return TRUE;
  }
  return T_NAV_bWaypointToCurrentRoute(w);
}

void T_NAV_vGoToWaypoint(U16 w) {
  vClick(T_NAV_bAddWaypointToCurrentRoute(w));
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_NAV_vGoToLastWaypoint(void) {
  U32 w = NO_ID;
  Fetch("CLWC", &w);
  T_NAV_vGoToWaypoint((U16)w);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

// NO_ID means "go to the cursor": a temporary waypoint is made at the cursor's position and used
// instead. Without a cursor position, or with no waypoint to be had, the request is refused.
void T_NAV_vHandleGoTo_Waypoint(U16 w, BOOLEAN bSignalKeyClick) {
  if (w == NO_ID) {
    S32 lat = 0, lon = 0;
    if (!Fetch("ICLT", &lat) || !Fetch("ICLN", &lon)) {
      if (bSignalKeyClick) vClick(FALSE);
      return;
    }
    WAYPOINT_V1 c{};
    c.u8Status = WPT_STATUS_TEMPORARY;
    c.pt = POINT{lon, lat};
    {
      L_MUTEX_Hold hold(RES_NAV_DATA);
      w = T_NAV_nAddWaypoint(&c, FALSE);
    }
    if (w == NO_ID) {
      T_NAV_vSetNavUIError(No_Waypoints);
      if (bSignalKeyClick) vClick(FALSE);
      return;
    }
    if (!s_bSonarCursorView) T_NAV_vUpdateCursorWaypoint(w);
  }
  const BOOLEAN bOk = T_NAV_bAddWaypointToCurrentRoute(w);
  if (bSignalKeyClick) vClick(bOk);
}

void T_NAV_vGoToWaypointInMenu(void) {
  U32 w = NO_ID;
  // Needs a waypoint under the cursor, unlike T_NAV_vHandleGoTo_GoToCursorPosition below, which
  // falls back to the cursor's position.
  if (Fetch("ICWP", &w) && w != NO_ID) T_NAV_vHandleGoTo_Waypoint((U16)w, TRUE);
  else log_me("navigation: no waypoint under the cursor to go to");
}

void T_NAV_vHandleGoTo_GoToCursorPosition(void) {
  // Releasing a held contour comes with contour following.
  U_MENU_vClearMenus();
  U32 w = NO_ID;
  if (!Fetch("ICWP", &w)) w = NO_ID;
  T_NAV_vHandleGoTo_Waypoint((U16)w, TRUE);
}

void T_NAV_vSetSonarCursorView(BOOLEAN bSonarCursorView) { s_bSonarCursorView = bSonarCursorView; }

// nType selects a waypoint (0), a path (1) or a route (2). A path can be followed through the
// motor link alone; without it the request is refused.
void T_NAV_vGoToPoint(const ST_POINT_TYPE_INDEX* e) {
  if (e == nullptr) return;
  const U16 index = (U16)e->nIndex;
  if (bFetchTrue("GLNE")) {
    // A path's reach is judged by the motor link until the path table
    // gives its closest distance.
    switch (e->nType) {
      case 0:
        if (!U_NAV_GLIDRA_bIsWaypointCloseForGlidraNav(index)) {
          T_NAV_vSetNavUINoteWithTimeout(Far_for_Glidra_Navigation, nullptr, 3, FALSE);
          vClick(FALSE);
        } else {
          vClick(T_NAV_bAddWaypointToCurrentRoute(index));
        }
        break;
      case 1: vClick(U_GLIDRA_vFollowTrekla(index, e->nTreklaStartEnd == 1 ? TRUE : FALSE)); break;
      case 2:
        U_GLIDRA_vFollowRoute(index, e->nRouteStartEnd != 2 ? TRUE : FALSE);
        vClick(TRUE);
        break;
      default: vClick(FALSE); break;
    }
  } else {
    switch (e->nType) {
      case 0: vClick(T_NAV_bAddWaypointToCurrentRoute(index)); break;
      // No click is given here because T_NAV_vTravelSavedRoute gives its own. An nRouteStartEnd of
      // 2 travels forward, other values in reverse.
      case 2: T_NAV_vTravelSavedRoute(index, 0, e->nRouteStartEnd != 2 ? TRUE : FALSE); break;
      default: vClick(FALSE); break;
    }
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// ---- Route travel --------------------------------------------------------------------

void T_NAV_vTravelSavedRoute(U32 i, U32 a, BOOLEAN r) {
  // i is the stored route, a the zero-based stored point to head for (0 for the whole route), and
  // r the reverse direction. The old navigation ends even if the route then proves to be missing.
  T_NAV_vStopNavigating(FALSE, nullptr);
  L_MUTEX_Hold hold(RES_NAV_DATA);
  ROUTE_V3* pRoute = i < (U32)MAX_ROUTES ? T_NAV_pGetRoute(i) : nullptr;
  if (pRoute == nullptr) {
    vClick(FALSE);
    return;
  }
  if (bFetchTrue("GLNE")) {
    if (pRoute->nCount == 0) {
      vClick(FALSE);
      return;
    }
    U_GLIDRA_vFollowRouteFromPt(i, a, r);
    // Remembers which stored route is travelled; T_NAV_vReverseRoute does nothing without it.
    H_DATABASE_bUpdateEverythingS32(FCID("CCRT"), (S32)i, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
    vClick(TRUE);
    return;
  }
  // The result is inverted compared with the other functions here: TRUE means the route could not
  // be built.
  if (!T_NAV_vTravelMemoryRoute(pRoute, a, r)) {
    H_DATABASE_bUpdateEverythingS32(FCID("CCRT"), (S32)i, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
    vClick(TRUE);
  } else {
    vClick(FALSE);
  }
}

void T_NAV_vTravelSelectedRoute(U32 i, U32 a, BOOLEAN r) { T_NAV_vTravelSavedRoute(i, a, r); }

BOOLEAN T_NAV_vTravelMemoryRoute(ROUTE_V3* pRoute, U32 a, BOOLEAN r) {
  if (pRoute == nullptr) return TRUE;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  // The record may be the slot of a stored route: keep a copy to build from.
  const ROUTE_V3 R = *pRoute;
  // The route-start state has to outlive this stop, as the turn-back test below reads it.
  T_NAV_vStopNavigating(FALSE, nullptr);
  log_me("navigation: start from waypoint %u in list, s_s32MiddleWPIndex = %d, s_bReverse = %d, bReverse = %d, "
         "initial travel backwards = %d",
         (unsigned)a, (int)s_s32MiddleWPIndex, (int)s_bReverse, (int)r, (int)s_bInitialTravelBackwards);
  // The previous build was shortened, so an index worked out from it lies one too low for the
  // stored route. The flag is used up here.
  if (s_bShortenedRoute && !s_bInitialTravelBackwards) {
    s_bShortenedRoute = FALSE;
    a++;
    log_me("navigation: shortened route, increment start");
  }
  const U32 n = u32RouteCount(&R);
  BOOLEAN bInvalid = FALSE;
  if (n == 0) {
    bInvalid = TRUE;
  } else {
    ROUTE_V3* cur = T_NAV_pGetCurrentRoute();
    *cur = R;
    // Name and other fields come from the copy, but the count must be 0 so that the first append
    // starts navigation from the boat rather than extending the old points.
    cur->nCount = 0;
    T_NAV_vSetCurrentRouteInReverse(r);
    s_pCurrentRoute = pRoute;
    T_NAV_vSetUnifiedRouteSave(NAV_NO_ITEM);
    T_NAV_vClearRoutePoint();
    auto append = [&](U16 id) {
      const BOOLEAN bOk = T_NAV_bWaypointToCurrentRoute(id);
      log_me("navigation: add WP %u to route", (unsigned)id);
      return bOk != FALSE;
    };
    // Turning back on a route entered from a point inside it ends at the
    // waypoint where navigation began.
    const bool bTurnBack = s_s32MiddleWPIndex >= 0 && s_s32MiddleWPIndex < (S32)n && s_bReverse &&
                           (r ? !s_bInitialTravelBackwards : s_bInitialTravelBackwards);
    bool bStopped = false;
    if (r) {
      // With 5 points entered forward at index 2, turning back appends 4, 3, 2 and then the start
      // waypoint. Otherwise all points down to 0 are taken. The index is signed so that the loop
      // can end below 0.
      const S32 last = bTurnBack ? s_s32MiddleWPIndex : 0;
      for (S32 k = (S32)n - 1; k >= last && !bStopped; k--) bStopped = !append(R.anWaypoint[k]);
    } else {
      // The mirror case: entered in reverse at index 2, turning forward appends 0, 1, 2 and then
      // the start waypoint.
      const S32 last = bTurnBack ? s_s32MiddleWPIndex : (S32)n - 1;
      for (S32 k = 0; k <= last && !bStopped; k++) bStopped = !append(R.anWaypoint[k]);
    }
    bInvalid = bStopped ? TRUE : FALSE;
    // T_NAV_vReverseRoute has just added this waypoint again, so its id is current.
    if (bTurnBack && !append((U16)s_s16RouteStartWPIndex)) bInvalid = TRUE;
    vNoteRoute(&R, r);
    if (a != 0) {
      const U32 count = cur->nCount;
      if ((S32)count < s_s16RouteWPCount) {
        s_bShortenedRoute = TRUE;
        log_me("navigation: shortened route = TRUE");
      }
      // The origin sits at index 0, so stored point a lies at a + 1 going forward and at n - a in
      // reverse. With n = 5 and a = 2 both give 3: origin, 0, 1, 2 or origin, 4, 3, 2.
      U32 t = r ? (a < n ? n - a : 1) : a + 1;
      // Keeps t between 1 and the last point: t - 1 is read as the leg's origin and t as its
      // destination.
      t = std::clamp<U32>(t, 1, count > 1 ? count - 1 : 1);
      log_me("navigation: start at %u, count = %u, point to target = %u", (unsigned)a, (unsigned)count,
             (unsigned)t);
      if (count >= 2) {
        // The drawn line, the target index and both leg ends must move together before the
        // recalculation; they still describe the first leg set up by the first append.
        T_NAV_vSetRouteLineTarget((int)t);
        PutU32("INIP", t, D_UNSIGNED32);
        PutU32("IDWP", cur->anWaypoint[t], D_WAYPOINT);
        PutU32("IOWP", cur->anWaypoint[t - 1], D_WAYPOINT);
        T_NAV_vRecalculate();
      }
    }
  }
  // The appends above marked the route as changed, though it is still the stored one.
  T_NAV_vClearRouteHasChanged();
  s_bReverse = FALSE;
  return bInvalid;
}

void T_NAV_vTravelRoute(ROUTE_V3* pRoute, U16 i, U16 s, BOOLEAN r, POINT* P) {
  if (pRoute == nullptr) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  // Copied before the stop, so that the points survive even if pRoute is the current route itself,
  // which is emptied below.
  const ROUTE_V3 R = *pRoute;
  T_NAV_vStopNavigating(FALSE, nullptr);
  ROUTE_V3* cur = T_NAV_pGetCurrentRoute();
  *cur = R;
  cur->nCount = 0;
  T_NAV_vSetCurrentRouteInReverse(r);
  T_NAV_vSetUnifiedRouteSave(NAV_NO_ITEM);
  // Without a valid stored index there is no record behind the travel, and "CCRT" keeps its old
  // value.
  if (i == NO_ID || i >= MAX_ROUTES) {
    s_pCurrentRoute = nullptr;
  } else {
    s_pCurrentRoute = T_NAV_pGetRoute(i);
    H_DATABASE_bUpdateEverythingS32(FCID("CCRT"), (S32)i, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
  }
  T_NAV_vClearRoutePoint();
  // A zero in either coordinate counts as no origin given; the route then starts from the boat's
  // position.
  const bool bStart = P != nullptr && P->x != 0 && P->y != 0;
  const U32 n = u32RouteCount(&R);
  // The start index comes from the motor link: it never reaches past the
  // route's points.
  U32 start = std::min<U32>(s, n);
  bool bFirst = true;
  auto append = [&](U32 k) {
    const U16 id = R.anWaypoint[k];
    // The first point alone may start from P; the rest are appended as usual.
    const BOOLEAN bOk = bFirst && bStart ? T_NAV_bStartRouteWithWayptOrigin(id, P) : T_NAV_bWaypointToCurrentRoute(id);
    bFirst = false;
    return bOk != FALSE;
  };
  if (r) {
    // s counts from one. With 5 points and s = 3, reverse travel appends indexes 2, 1, 0. Values 0
    // and 1 mean the whole route from its far end.
    if (start < 2) start = n;
    for (S32 k = (S32)start - 1; k >= 0; k--)
      if (!append((U32)k)) break;
  } else {
    // Going forward, s = 3 appends indexes 2, 3, 4, while 0 and 1 both start at the first point.
    if (start > 0) start--;
    for (U32 k = start; k < n; k++)
      if (!append(k)) break;
  }
  vNoteRoute(&R, r);
  T_NAV_vClearRouteHasChanged();
}

void T_NAV_vTravelForward(void) {
  S32 i = -1;
  if (Fetch("CLRT", &i) && i >= 0) T_NAV_vTravelSavedRoute((U32)i, 0, FALSE);
  else vClick(FALSE);
}

void T_NAV_vTravelReverse(void) {
  S32 i = -1;
  if (Fetch("CLRT", &i) && i >= 0) T_NAV_vTravelSavedRoute((U32)i, 0, TRUE);
  else vClick(FALSE);
}

static S32 s32RouteUnderCursor(U32 k) {
  // Builds "IRT0" to "IRT4" from the slot number. There is room for one digit, so k must stay
  // below 10; the callers here pass 0 to 4.
  const char id[5] = {'I', 'R', 'T', (char)('0' + k), 0};
  S32 i = -1;
  if (!H_DATABASE_bFetchS32(FCID(id), &i, nullptr, nullptr)) return -1;
  return i;
}

static void vTravelRouteUnderCursor(U32 k, BOOLEAN r) {
  const S32 i = s32RouteUnderCursor(k);
  log_me("navigation: (IRT%u) travel route %d %s", (unsigned)k, (int)i, r ? "reverse" : "forward");
  if (i < 0) {
    vClick(FALSE);
    return;
  }
  T_NAV_vTravelSavedRoute((U32)i, 0, r);
}

// Menu actions take no arguments, so each slot and direction has a function of its own.
void T_NAV_vTravelForwardRoute0(void) { vTravelRouteUnderCursor(0, FALSE); }
void T_NAV_vTravelForwardRoute1(void) { vTravelRouteUnderCursor(1, FALSE); }
void T_NAV_vTravelForwardRoute2(void) { vTravelRouteUnderCursor(2, FALSE); }
void T_NAV_vTravelForwardRoute3(void) { vTravelRouteUnderCursor(3, FALSE); }
void T_NAV_vTravelForwardRoute4(void) { vTravelRouteUnderCursor(4, FALSE); }
void T_NAV_vTravelReverseRoute0(void) { vTravelRouteUnderCursor(0, TRUE); }
void T_NAV_vTravelReverseRoute1(void) { vTravelRouteUnderCursor(1, TRUE); }
void T_NAV_vTravelReverseRoute2(void) { vTravelRouteUnderCursor(2, TRUE); }
void T_NAV_vTravelReverseRoute3(void) { vTravelRouteUnderCursor(3, TRUE); }
void T_NAV_vTravelReverseRoute4(void) { vTravelRouteUnderCursor(4, TRUE); }

// Travels the route in cursor slot k starting at the waypoint under the cursor. It returns without
// a click or note when the slot is empty or the waypoint is not on the route.
void T_NAV_vTravelCursoredRouteFromPoint(U32 k, BOOLEAN r) {
  U32 cw = NO_ID;
  if (!Fetch("ICWP", &cw)) cw = NO_ID;
  const S32 i = k < 5 ? s32RouteUnderCursor(k) : -1;
  log_me("navigation: (IRT%u) travel route %d (partial) %s", (unsigned)k, (int)i, r ? "reverse" : "forward");
  if (i < 0 || i >= MAX_ROUTES) return;
  S32 p = -1;
  U32 n = 0;
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    const ROUTE_V3* pRoute = T_NAV_pGetRoute((U32)i);
    if (pRoute == nullptr) return;
    n = u32RouteCount(pRoute);
    // Stops at the first match, so a waypoint that occurs twice counts at its earlier place.
    for (U32 q = 0; q < n && p < 0; q++)
      if (pRoute->anWaypoint[q] == cw) p = (S32)q;
  }
  if (n == 0 || p < 0) return;
  log_me("navigation: cursored waypoint is %d of %u", (int)(p + 1), (unsigned)n);
  // Set before the travel call, since T_NAV_vTravelMemoryRoute reads these values while building,
  // and T_NAV_vReverseRoute relies on them later.
  s_s32MiddleWPIndex = p;
  s_bStartedRouteInMiddle = TRUE;
  s_s16RouteWPCount = (S16)(n + 1);
  if (r) s_bInitialTravelBackwards = TRUE;
  T_NAV_vTravelSavedRoute((U32)i, (U32)p, r);
}

void T_NAV_vForwardFromPoint0(void) { T_NAV_vTravelCursoredRouteFromPoint(0, FALSE); }
void T_NAV_vForwardFromPoint1(void) { T_NAV_vTravelCursoredRouteFromPoint(1, FALSE); }
void T_NAV_vForwardFromPoint2(void) { T_NAV_vTravelCursoredRouteFromPoint(2, FALSE); }
void T_NAV_vForwardFromPoint3(void) { T_NAV_vTravelCursoredRouteFromPoint(3, FALSE); }
void T_NAV_vForwardFromPoint4(void) { T_NAV_vTravelCursoredRouteFromPoint(4, FALSE); }
void T_NAV_vReverseFromPoint0(void) { T_NAV_vTravelCursoredRouteFromPoint(0, TRUE); }
void T_NAV_vReverseFromPoint1(void) { T_NAV_vTravelCursoredRouteFromPoint(1, TRUE); }
void T_NAV_vReverseFromPoint2(void) { T_NAV_vTravelCursoredRouteFromPoint(2, TRUE); }
void T_NAV_vReverseFromPoint3(void) { T_NAV_vTravelCursoredRouteFromPoint(3, TRUE); }
void T_NAV_vReverseFromPoint4(void) { T_NAV_vTravelCursoredRouteFromPoint(4, TRUE); }

void T_NAV_vReverseRoute(void) {
  if (bFetchTrue("GLNE")) {
    U_GLIDRA_vReverseRoute();
    return;
  }
  S32 ccrt = -1;
  if (!Fetch("CCRT", &ccrt) || ccrt < 0) return;
  U32 v = 0;
  Fetch("INIP", &v);
  U32 nCount = 0;
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    // Adds the start again as a waypoint, so that a turn back has a valid id to end on.
    WAYPOINT_V1 w = s_RouteStartWaypoint;
    s_s16RouteStartWPIndex = (S16)T_NAV_nAddWaypoint(&w, TRUE);
    s_bReverse = TRUE;
    // Read before the stop and the rebuild change the current route.
    nCount = T_NAV_pGetCurrentRoute()->nCount;
    log_me("navigation: current stop = %u, start WP index = %d, WP name = %s", (unsigned)v,
           (int)s_s16RouteStartWPIndex, s_RouteStartWaypoint.sName);
  }
  // On the first leg no route point has been passed yet, so there is nothing to turn back to and
  // navigation just ends.
  if (v < 2) {
    T_NAV_vStopNavigating(FALSE, nullptr);
    T_NAV_vClearRecalculate();
    return;
  }
  const bool bInReverse = T_NAV_bCurrentRouteIsInReverse() != FALSE;
  // Finds the stored index of the point last passed. Of 5 stored points, with 6 in the current
  // route and target 3: going forward the last point was stored index 1 = 3 - 2, in reverse it was
  // 3 = 6 - 3.
  const U32 to = bInReverse ? (nCount > v ? nCount - v : 0) : v - 2;
  log_me("navigation: currently going reverse, forward to wp index = %u, total WP = %u", (unsigned)to,
         (unsigned)nCount);
  T_NAV_vTravelSavedRoute((U32)ccrt, to, bInReverse ? FALSE : TRUE);
}

// ---- Route-start state ----------------------------------------------------------------

void T_NAV_vForgetRouteStart(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  s_bShortenedRoute = FALSE;
  s_s32MiddleWPIndex = -1;
  s_bInitialTravelBackwards = FALSE;
  // Deleted before the id is dropped, as nothing else here remembers it. With the id at -1, the
  // next start records a new beginning.
  if (s_s16RouteStartWPIndex >= 0) T_NAV_bDeleteTemporaryWaypoint((U32)(U16)s_s16RouteStartWPIndex);
  s_s16RouteStartWPIndex = -1;
}

void T_NAV_vClearStartedRouteInMiddle(void) { s_bStartedRouteInMiddle = FALSE; }
BOOLEAN T_NAV_bStartedRouteInMiddle(void) { return s_bStartedRouteInMiddle; }
void T_NAV_vSetStartedRouteInMiddle(BOOLEAN bMiddle) { s_bStartedRouteInMiddle = bMiddle; }
// May be null, and points at the caller's record rather than at the current route.
ROUTE_V3* T_NAV_pGetTravelledRoute(void) { return s_pCurrentRoute; }
void T_NAV_vSetTravelledRoute(ROUTE_V3* pRoute) { s_pCurrentRoute = pRoute; }
S16 T_NAV_s16GetRouteStartWaypoint(void) { return s_s16RouteStartWPIndex; }
