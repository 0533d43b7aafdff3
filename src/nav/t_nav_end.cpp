// Ending navigation and arrival.
//
// The current route is cleared under the navigation data lock (RES_NAV_DATA,
// 9); arrival holds it for its whole step; the end at once takes it around
// the temporary-waypoint clean-up only, so a reader may see the record
// zeroed a moment after "INIP" went to 0. The end runs on the navigation
// task (arrival, keys), the menu task (express actions and the answers of
// the confirmation queue) and the trolling-motor link's task. The question
// "Save Current Route" is named by its statement's address, the current
// language's entry, so ending removes exactly the questions it asked.
#include "nav/t_nav_end.h"
#include "nav/t_nav_xmenu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/ui_text.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "motorlink/u_glidra.h"
#include "nav/nv_calc.h"
#include "nav/t_nav.h"
#include "nav/t_nav_conf.h"
#include "nav/t_nav_mob.h"
#include "nav/t_nav_start.h"
#include "nav/t_nav_target.h"
#include "navdata/t_nav_neighbours.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_waypoint.h"
#include "system/h_database.h"

const char* const Route_Saved[NUM_LANGUAGES] = UI_TEXT(Route_Saved);
const char* const No_Routes[NUM_LANGUAGES] = UI_TEXT(No_Routes);

namespace {

constexpr U32 GL_ROUTE_KEPT = 0x80000;

NAV_COMPLETE_FUNCTION s_pEndNavigationComplete = nullptr;
U16 s_s16UnifiedRouteSave = NAV_NO_ITEM;
BOOLEAN s_bUnifiedTempRoute = FALSE;

bool bFetchTrue(const char (&id)[5]) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(FCID(id), &b, nullptr, nullptr) && b;
}

U32 u32Fetch(const char (&id)[5], U32 absent) {
  U32 v = absent;
  if (!H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr)) return absent;
  return v;
}

void PutU32(const char (&id)[5], U32 v, DATA_TYPE kind) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, kind, nullptr, DB_TIMEOUT_NEVER);
}

const char* pcSaveQuestion() {
  const char* p = Save_Current_Route[nCurrentLanguage()];
  return p != nullptr ? p : Save_Current_Route[0];
}

// Offers to save when asked to, the route has more than two points and the
// unit is not on show in a shop; a missing system state never asks.
bool bAsks(BOOLEAN bConfirm) {
  S32 state = 0;
  return bConfirm && T_NAV_pGetCurrentRoute()->nCount > 2 &&
         H_DATABASE_bFetchS32(FCID("CCST"), &state, nullptr, nullptr) && state != STATE_POINT_OF_SALE;
}

// Step 4 of ending: every temporary waypoint of the route goes, and with it
// the cursor waypoint, the target or the grid it was.
void vClearCurrentRouteExcept() {
  const U32 cw = u32Fetch("ICWP", NAV_NO_ITEM);
  const U32 tw = u32Fetch("ITWP", NAV_NO_ITEM);
  const U32 gw = u32Fetch("IGWP", NAV_NO_ITEM);
  L_MUTEX_Hold hold(RES_NAV_DATA);
  ROUTE_V3* r = T_NAV_pGetCurrentRoute();
  const U32 n = std::min<U32>(r->nCount, MAX_ROUTE_POINTS);
  for (U32 k = 0; k < n; k++) {
    const U16 id = r->anWaypoint[k];
    if (id == NAV_NO_ITEM || !T_NAV_bDeleteTemporaryWaypoint(id)) continue;
    if (id == cw) T_NAV_vUpdateCursorWaypoint(NO_CURSOR_WAYPOINT);
    if (id == tw) T_NAV_vRemoveTargetNow();
    if (id == gw) T_NAV_vRemoveGridNow();
  }
  r->nCount = 0;
  r->sName[0] = 0;
  r->u32DateTime = 0;
  T_NAV_vClearRoutePoint();
}

// The stored route's points from the current route's positions 1 on; the
// local ones made permanent first. FALSE (with the error shown) when a copy
// found no room.
bool bFillFromCurrentRoute(ROUTE_V3* R) {
  const ROUTE_V3* cur = T_NAV_pGetCurrentRoute();
  const U32 n = std::min<U32>(cur->nCount, MAX_ROUTE_POINTS);
  R->nCount = 0;
  for (U32 k = 1; k < n; k++) {
    const U16 id = cur->anWaypoint[k];
    if (T_NAV_TWR_bIsLocalWaypoint(id)) T_NAV_vMakeWaypointPermanent(id);
    const U16 l = T_NAV_TWR_u16MakeLocal(id);
    if (l == NAV_NO_ITEM) {
      T_NAV_vSetNavUIError(No_Waypoints);
      L_SEMA_Signal(SEMA_KEYCLICK_BAD);
      return false;
    }
    R->anWaypoint[R->nCount] = l;
    R->nCount = R->nCount + 1;
  }
  return true;
}

// Adds the route, links it into the default group and tells the user.
// FALSE (with the error shown) when the table is full.
bool bAddAndLink(ROUTE_V3* R) {
  const U16 slot = T_NAV_nAddRoute(R);
  if (slot == NAV_NO_ITEM) {
    T_NAV_vSetNavUIError(No_Routes);
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return false;
  }
  T_NAV_vActivateUpdateHideStatus();
  T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), T_NAV_DATA_u16RouteId(slot));
  char acName[ROUTE_NAME_SIZE + 1];
  std::snprintf(acName, sizeof acName, "%.*s", (int)ROUTE_NAME_SIZE, R->sName);
  T_NAV_vSetNavUINote(Route_Saved, acName, FALSE);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  return true;
}

}  // namespace

void T_NAV_vSetUnifiedRouteSave(U16 u16RouteIndex) { s_s16UnifiedRouteSave = u16RouteIndex; }

void T_NAV_vEndNavigationNow(void) {
  T_NAV_CONF_vRemoveAllMatching(pcSaveQuestion());
  const bool bMotor = bFetchTrue("GLNE");
  const U32 inip = u32Fetch("INIP", 0);
  PutU32("INIP", 0, D_UNSIGNED32);
  // The route items under the cursor follow "CCRT" (navigation inputs).
  H_DATABASE_bUpdateEverythingS32(FCID("CCRT"), -1, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
  T_NAV_vUnregister_Current_Traveling_Route_Menu();

  if (inip != 0 || bMotor) {
    if (inip != 0 && !bMotor) U_MENU_bUnregisterHotMenuItem(Cancel_Navigation, USED_BY_ALL, SPLIT_FULL_WINDOW);
    U_MENU_bUnregisterHotMenuItem(Reset_XTE, USED_BY_ALL, SPLIT_FULL_WINDOW);
    if (!T_NAV_bIsMOBInProgress()) {
      T_NAV_vUnregisterOnNavViews(Skip_Next_Waypoint);
      T_NAV_vUnregisterOnNavViews(Save_Current_Route);
    }
    // The current track's express items come back with track recording.
    vClearCurrentRouteExcept();
  }
  const NAV_COMPLETE_FUNCTION pfnComplete = s_pEndNavigationComplete;
  if (pfnComplete != nullptr) {
    pfnComplete();
    T_NAV_vForgetRouteStart();
  }
  T_NAV_vResetCurrentRoute();
  T_NAV_vSetTravelledRoute(nullptr);
  H_DATABASE_bUpdateEverythingBoolean(FCID("CCNC"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  if (s_s16UnifiedRouteSave != NAV_NO_ITEM) {
    if (s_bUnifiedTempRoute) {
      L_MUTEX_Hold hold(RES_NAV_DATA);
      if (const ROUTE_V3* j = T_NAV_pGetRoute(s_s16UnifiedRouteSave)) {
        const ROUTE_V3 copy = *j;
        for (U32 k = 0; k < std::min<U32>(copy.nCount, MAX_ROUTE_POINTS); k++)
          T_NAV_bDeleteTemporaryWaypoint(copy.anWaypoint[k]);
      }
      T_NAV_bDeleteRoute(s_s16UnifiedRouteSave, TRUE);
    }
    s_s16UnifiedRouteSave = NAV_NO_ITEM;
  }
  log_me("navigation: ended");
}

void T_NAV_vStopNavigating(BOOLEAN bStopNavConfirm, void (*pComplete)(void)) {
  s_pEndNavigationComplete = pComplete;
  if (bAsks(bStopNavConfirm))
    T_NAV_CONF_vSetup(pcSaveQuestion(), T_NAV_vSaveRouteAndEndNavigation, T_NAV_vEndNavigationOnly);
  else
    T_NAV_vEndNavigationNow();
  T_NAV_vRestoreAutoZoom();
}

void T_NAV_vEndNavigationOnly(void) {
  if (bFetchTrue("GLNE")) U_GLIDRA_vSendCommandOneParam(GL_CMD_CLR_ROUTE_CONFIRM, 0);
  T_NAV_vEndNavigationNow();
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vSaveRouteAndEndNavigation(void) {
  if (bFetchTrue("GLNE")) U_GLIDRA_vSendCommandOneParam(GL_CMD_CLR_ROUTE_CONFIRM, GL_ROUTE_KEPT);
  T_NAV_vSaveCurrentRoute();
  T_NAV_vEndNavigationNow();
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vCancelNavigation(void) {
  T_NAV_vStopNavigating(TRUE, nullptr);
  T_NAV_vClearRecalculate();
  T_NAV_vForgetRouteStart();
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vSaveChangedRouteAndEndNav(BOOLEAN bConfirm, NAV_COMPLETE_FUNCTION pComplete, U16 u16SaveIndex,
                                      BOOLEAN bTempRoute) {
  s_bUnifiedTempRoute = bTempRoute;
  s_s16UnifiedRouteSave = u16SaveIndex;
  s_pEndNavigationComplete = pComplete;
  if (T_NAV_bRouteHasChanged() && bAsks(bConfirm))
    T_NAV_CONF_vSetup(pcSaveQuestion(), T_NAV_vSaveRouteAndEndNavigation, T_NAV_vEndNavigationOnly);
  else
    T_NAV_vEndNavigationNow();
  T_NAV_vRestoreAutoZoom();
}

void T_NAV_vSaveCurrentRoute(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  ROUTE_V3* cur = T_NAV_pGetCurrentRoute();
  if (cur->nCount == 0) {
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
    return;
  }
  ROUTE_V3 R{};
  if (s_s16UnifiedRouteSave == NAV_NO_ITEM) {
    const char* pName = T_NAV_GROUP_pGetDefaultRouteName();
    if (pName == nullptr) {
      T_NAV_vSetNavUIError(No_Routes);
      L_SEMA_Signal(SEMA_KEYCLICK_BAD);
      return;
    }
    std::snprintf(R.sName, sizeof R.sName, "%s", pName);
    std::snprintf(cur->sName, sizeof cur->sName, "%s", pName);
    if (!bFillFromCurrentRoute(&R)) return;
    bAddAndLink(&R);
    return;
  }
  std::memcpy(R.sName, cur->sName, sizeof R.sName);
  R.u32DateTime = cur->u32DateTime;
  if (!bFillFromCurrentRoute(&R)) return;
  bAddAndLink(&R);
  T_NAV_bDeleteRoute(s_s16UnifiedRouteSave, FALSE);
  s_s16UnifiedRouteSave = NAV_NO_ITEM;
}

void T_NAV_vOnArrival(NAV_COMPLETE_FUNCTION pComplete) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  ROUTE_V3* r = T_NAV_pGetCurrentRoute();
  U32 inip = 0;
  const bool bHaveInip = H_DATABASE_bFetchU32(FCID("INIP"), &inip, nullptr, nullptr) != FALSE;
  if (bHaveInip && inip != 0 && inip + 1 < r->nCount) {
    const U32 k = inip + 1;
    PutU32("INIP", k, D_UNSIGNED32);
    T_NAV_vNextTarget();
    PutU32("IOWP", r->anWaypoint[k - 1], D_WAYPOINT);
    POINT ptStart{};
    U32 u32Time = 0;
    T_NAV_vGetLegStart(&ptStart, &u32Time);
    S32 x = 0, y = 0;
    if (H_DATABASE_bFetchS32(FCID("ILON"), &x, nullptr, nullptr)) ptStart.x = x;
    if (H_DATABASE_bFetchS32(FCID("ILAT"), &y, nullptr, nullptr)) ptStart.y = y;
    H_DATABASE_bFetchU32(FCID("IDTM"), &u32Time, nullptr, nullptr);
    T_NAV_vSetLegStart(ptStart, u32Time);
    PutU32("IDWP", r->anWaypoint[k], D_WAYPOINT);
    if (pComplete != nullptr) pComplete();
    H_DATABASE_bUpdateEverythingBoolean(FCID("IARO"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    inip = k;
  } else if (!bFetchTrue("GLNO")) {
    T_NAV_vStopNavigating(TRUE, pComplete);
  }
  // The course from the leg's origin to its destination as the route now
  // stands: 0 after an end, the last leg's while the question is pending.
  double dCourse = 0.0;
  if (inip >= 1 && inip < r->nCount) {
    POINT a{}, b{};
    T_NAV_vCopyWaypointPoint(r->anWaypoint[inip - 1], &a);
    T_NAV_vCopyWaypointPoint(r->anWaypoint[inip], &b);
    nv_RouteAngle(&a, &b, &dCourse);
  }
  T_NAV_vWriteCourse(dCourse);
  T_NAV_vClearRecalculate();
  T_NAV_vClearStartedRouteInMiddle();
}
