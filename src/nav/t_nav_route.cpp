// The current route and its progress.
//
// The record, the route line and their flags are guarded by RES_NAV_DATA,
// the nestable navigation data lock shared with the navigation store: every
// change takes it around the whole change, and the helpers that run inside
// an already locked section (recalculation, the route-line helpers,
// stopping) rely on its nesting. Progress lives in the settings database:
// "INIP" the position of the destination (0: not navigating), "IOWP" and
// "IDWP" the ids of the leg's ends, "TRKQ" the leg's desired course, "CCRT"
// the stored route travelled (-1 none). While navigating: 2 <= nCount <= 50,
// 1 <= "INIP" <= nCount - 1 and "IDWP" is the id at position "INIP"; every
// operation here keeps that, whatever the trolling-motor link sends.
#include "nav/t_nav_route.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>

#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "motorlink/u_glidra.h"
#include "nav/nv_calc.h"
#include "nav/t_nav.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_waypoint.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

// Starts in the same state that T_NAV_vResetCurrentRoute leaves behind: all zero except
// bRtNotShared, so nCount 0 reads as no navigation from the first call on.
ROUTE_V3 s_CurrentRoute = [] {
  ROUTE_V3 r{};
  r.bRtNotShared = 1;
  return r;
}();
BOOLEAN s_bCurrentRouteHasChanged = FALSE;
BOOLEAN s_bCurrentRouteIsInReverse = FALSE;
// TRUE while the leg counts from s_ptRecalculateOrigin. T_NAV_vRecalculate raises it together with
// the point, and T_NAV_vSetLegStart lowers it when a new leg begins.
BOOLEAN s_bRecalculate = FALSE;
POINT s_ptRecalculateOrigin{};
POINT s_ptOWT{};
U32 s_u32TimeOWT = 0;
U32 s_u32NavStartTime = 0;

// Only the first s_nRoutePointUsed entries count. The target may step to NAV_ROUTE_LINE_SIZE, one
// past the array, so the helpers test it before using it as an index.
std::array<POINT, NAV_ROUTE_LINE_SIZE> s_ptRoutePoint{};
int s_nRoutePointUsed = 0;
int s_nRoutePointTarget = 1;

constexpr U32 MAX_DESTINATIONS = MAX_ROUTE_POINTS - 1;

U32 u32FetchINIP() {
  U32 v = 0;
  BOOLEAN bValid = FALSE;
  // A failed fetch reads as 0, which the callers take as not navigating.
  if (!H_DATABASE_bFetchU32(FCID("INIP"), &v, &bValid, nullptr)) return 0;
  return v;
}

// Writes *ppt only when both coordinates are valid, so a caller never sees half a position.
BOOLEAN bBoatPosition(POINT* ppt) {
  S32 x = 0, y = 0;
  BOOLEAN bValidX = FALSE, bValidY = FALSE;
  if (!H_DATABASE_bFetchS32(FCID("ILON"), &x, &bValidX, nullptr) || !bValidX) return FALSE;
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &y, &bValidY, nullptr) || !bValidY) return FALSE;
  *ppt = POINT{x, y};
  return TRUE;
}

POINT ptWaypoint(U16 u16Id) {
  POINT pt{};
  T_NAV_vCopyWaypointPoint(u16Id, &pt);
  return pt;
}

// Reads the leg's ends from the record, so the record must already hold its new ids when this
// runs. With 3, "IOWP" gets the id at position 2 and "IDWP" the id at position 3. For 0 or a
// position outside the record only "INIP" is written and the two ids keep their old values.
void vWriteProgress(U32 u32Inip) {
  H_DATABASE_bUpdateEverythingU32(FCID("INIP"), u32Inip, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  if (u32Inip == 0 || u32Inip >= s_CurrentRoute.nCount) return;
  H_DATABASE_bUpdateEverythingU32(FCID("IOWP"), s_CurrentRoute.anWaypoint[u32Inip - 1], P_NORMAL, D_WAYPOINT,
                                  nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID("IDWP"), s_CurrentRoute.anWaypoint[u32Inip], P_NORMAL, D_WAYPOINT, nullptr,
                                  DB_TIMEOUT_NEVER);
}

void vWriteCourse(double dCourse) {
  H_DATABASE_bUpdateEverythingFloat(FCID("TRKQ"), (float)dCourse, P_NORMAL, D_HEADING, nullptr, DB_TIMEOUT_NEVER);
}

// Position p leaves the destinations; later points move down one place.
void vRemovePosition(U32 p) {
  ROUTE_V3& r = s_CurrentRoute;
  // Removing position 1 from {O, A, B, C} gives {O, B, C, 0} and nCount 3. The caller must make
  // sure that p is below nCount: on an empty record nCount - 1 would wrap round.
  for (U32 k = p; k + 1 < r.nCount; k++) r.anWaypoint[k] = r.anWaypoint[k + 1];
  r.anWaypoint[r.nCount - 1] = 0;
  r.nCount = r.nCount - 1;
}

}  // namespace

ROUTE_V3* T_NAV_pGetCurrentRoute(void) { return &s_CurrentRoute; }
ROUTE_V3* T_NAV_vGetCurrentRoute(void) { return &s_CurrentRoute; }
void T_NAV_vSetRouteHasChanged(void) { s_bCurrentRouteHasChanged = TRUE; }
BOOLEAN T_NAV_bRouteHasChanged(void) { return s_bCurrentRouteHasChanged; }
BOOLEAN T_NAV_bCurrentRouteIsInReverse(void) { return s_bCurrentRouteIsInReverse; }

BOOLEAN T_NAV_bIsRouteActive(U32 u32RouteIndex) {
  if (u32RouteIndex >= (U32)MAX_ROUTES) return FALSE;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  ROUTE_V3& stored = s_Route[u32RouteIndex];
  // The stored count is capped so that the loop cannot read past the id array, whatever the stored
  // record says.
  const U32 n = std::min<U32>(stored.nCount, MAX_ROUTE_POINTS);
  for (U32 k = 0; k < n; k++)
    if (T_NAV_bWaypointUsedInRoute(stored.anWaypoint[k], &s_CurrentRoute)) return TRUE;
  return FALSE;
}

// pau16Ids must not point into the current record, because the record is zeroed before the ids are
// copied. "INIP" is written last, so the record, the line, the course and "CCRT" are in place
// before the progress says that navigation is under way.
BOOLEAN T_NAV_bBeginCurrentRoute(const U16* pau16Ids, U32 u32Count, S32 s32StoredRoute) {
  if (pau16Ids == nullptr || u32Count < 2 || u32Count > (U32)MAX_ROUTE_POINTS) return FALSE;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  s_CurrentRoute = ROUTE_V3{};
  s_CurrentRoute.bRtNotShared = 1;
  s_CurrentRoute.nCount = u32Count;
  std::copy_n(pau16Ids, u32Count, s_CurrentRoute.anWaypoint);
  s_bCurrentRouteHasChanged = FALSE;
  s_bCurrentRouteIsInReverse = FALSE;
  s_bRecalculate = FALSE;
  T_NAV_vClearRoutePoint();
  for (U32 k = 0; k < u32Count; k++) T_NAV_vAddRoutePoint(ptWaypoint(pau16Ids[k]));
  s_ptOWT = s_ptRoutePoint[0];
  U32 u32Now = 0;
  BOOLEAN bValid = FALSE;
  H_DATABASE_bFetchU32(FCID("IDTM"), &u32Now, &bValid, nullptr);
  // Without a valid "IDTM" the leg's start time is 0.
  s_u32TimeOWT = bValid ? u32Now : 0;
  double dCourse = 0.0;
  nv_RouteAngle(&s_ptRoutePoint[0], &s_ptRoutePoint[1], &dCourse);
  vWriteCourse(dCourse);
  H_DATABASE_bUpdateEverythingS32(FCID("CCRT"), s32StoredRoute, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
  vWriteProgress(1);
  return TRUE;
}

// Touches memory only: "INIP" and the other progress items stay as they are, and so does the
// route-has-changed flag.
void T_NAV_vResetCurrentRoute(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  s_CurrentRoute = ROUTE_V3{};
  s_CurrentRoute.bRtNotShared = 1;
  s_bRecalculate = FALSE;
  s_bCurrentRouteIsInReverse = FALSE;
  T_NAV_vClearRoutePoint();
}

void T_NAV_vSetCurrentRouteInReverse(BOOLEAN bReverse) { s_bCurrentRouteIsInReverse = bReverse; }
void T_NAV_vClearRouteHasChanged(void) { s_bCurrentRouteHasChanged = FALSE; }
void T_NAV_vClearRecalculate(void) { s_bRecalculate = FALSE; }
U32 T_NAV_u32NavStartTime(void) { return s_u32NavStartTime; }
void T_NAV_vSetNavStartTime(U32 u32Time) { s_u32NavStartTime = u32Time; }

void T_NAV_vWriteCourse(double dCourse) { vWriteCourse(dCourse); }

void T_NAV_vSetRouteLineTarget(int nTarget) {
  s_nRoutePointTarget = std::clamp(nTarget, 0, NAV_ROUTE_LINE_SIZE - 1);
}

// ---- Route line -------------------------------------------------------------------

void T_NAV_vClearRoutePoint(void) {
  // Entry 0 is the origin, so the first target is entry 1. The points themselves are not erased,
  // and the route updates below rely on that to keep entry 0.
  s_nRoutePointTarget = 1;
  s_nRoutePointUsed = 0;
}

void T_NAV_vAddRoutePoint(POINT pt) {
  if (s_nRoutePointUsed < NAV_ROUTE_LINE_SIZE) s_ptRoutePoint[s_nRoutePointUsed++] = pt;
}

void T_NAV_vNextTarget(void) {
  if (s_nRoutePointTarget < NAV_ROUTE_LINE_SIZE) s_nRoutePointTarget++;
}

// Turns the entry of a point no longer travelled to into the place where the boat turned off. With
// {A, B, C}, target 1 and the boat at P, the line becomes {A, P, C} with target 2.
// T_NAV_vRecalculate must run first, as it supplies P.
void T_NAV_vReplaceRoutePoint(void) {
  if (s_nRoutePointTarget >= NAV_ROUTE_LINE_SIZE) return;
  s_ptRoutePoint[s_nRoutePointTarget++] = s_ptRecalculateOrigin;
  s_nRoutePointUsed = std::max(s_nRoutePointUsed, s_nRoutePointTarget);
}

// Keeps the target and puts the boat's position before it: {A, B, C} with target 1 and the boat at
// P becomes {A, P, B, C} with target 2. A full line stays unchanged.
void T_NAV_vInsertRoutePoint(void) {
  if (s_nRoutePointUsed >= NAV_ROUTE_LINE_SIZE) return;
  const int nTarget = std::min(s_nRoutePointTarget, s_nRoutePointUsed);
  // Runs from the end downwards so that each point is copied before its entry is overwritten.
  for (int k = s_nRoutePointUsed; k > nTarget; k--) s_ptRoutePoint[k] = s_ptRoutePoint[k - 1];
  s_nRoutePointUsed++;
  if (s_nRoutePointTarget >= NAV_ROUTE_LINE_SIZE) return;
  s_ptRoutePoint[s_nRoutePointTarget++] = s_ptRecalculateOrigin;
}

int T_NAV_nCopyRouteLine(POINT* pLine, int* pnTarget) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  // No size is passed, so pLine needs room for NAV_ROUTE_LINE_SIZE points. Either pointer may be
  // null when only the other value is wanted.
  if (pLine != nullptr) std::copy_n(s_ptRoutePoint.begin(), s_nRoutePointUsed, pLine);
  if (pnTarget != nullptr) *pnTarget = s_nRoutePointTarget;
  return s_nRoutePointUsed;
}

BOOLEAN T_NAV_bRecalculated(POINT* pptOrigin) {
  if (pptOrigin != nullptr) *pptOrigin = s_ptRecalculateOrigin;
  return s_bRecalculate;
}

void T_NAV_vGetLegStart(POINT* ppt, U32* pu32Time) {
  if (ppt != nullptr) *ppt = s_ptOWT;
  if (pu32Time != nullptr) *pu32Time = s_u32TimeOWT;
}

void T_NAV_vSetLegStart(POINT pt, U32 u32Time) {
  s_ptOWT = pt;
  s_u32TimeOWT = u32Time;
  s_bRecalculate = FALSE;
}

// ---- Changes under way ----------------------------------------------------------------

void T_NAV_vRecalculate(void) {
  // Takes no lock itself; the callers here hold it. It reads "INIP" back from the database, so a
  // caller that moves the destination must write the progress first or the course would lead to
  // the old position.
  const U32 inip = u32FetchINIP();
  if (inip == 0 || inip >= s_CurrentRoute.nCount) return;
  POINT ptBoat{};
  // Without a valid boat position the course, the flag and the earlier origin all stay as they
  // were.
  if (!bBoatPosition(&ptBoat)) return;
  s_ptRecalculateOrigin = ptBoat;
  s_bRecalculate = TRUE;
  const POINT ptDest = ptWaypoint(s_CurrentRoute.anWaypoint[inip]);
  double dCourse = 0.0;
  nv_RouteAngle(&s_ptRecalculateOrigin, &ptDest, &dCourse);
  vWriteCourse(dCourse);
}

void T_NAV_vResetXTE(void) {
  if (u32FetchINIP() == 0) return;
  {
    // The inner block releases the lock before the key click is signalled. The recalculation comes
    // first because the insertion uses the origin it stores.
    L_MUTEX_Hold hold(RES_NAV_DATA);
    T_NAV_vRecalculate();
    T_NAV_vInsertRoutePoint();
  }
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vSkipNextWaypoint(void) {
  if (u32FetchINIP() == 0) {
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  BOOLEAN bMotor = FALSE, bValid = FALSE;
  H_DATABASE_bFetchBoolean(FCID("GLNE"), &bMotor, &bValid, nullptr);
  // While the trolling motor navigates the motor skips, and tells back.
  if (bValid && bMotor)
    U_GLIDRA_vSkipNextRoutePt();
  else
    T_NAV_vSkipCurrentRouteWaypoint();
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vSkipCurrentRouteWaypoint(void) {
  const U32 inip = u32FetchINIP();
  if (inip == 0) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  // The destination is the last point, so nothing would be left to head for: navigation ends, with
  // the offer to save.
  if (inip >= s_CurrentRoute.nCount || s_CurrentRoute.nCount == inip + 1) {
    T_NAV_vStopNavigating(TRUE, nullptr);
    return;
  }
  const U16 u16Dest = s_CurrentRoute.anWaypoint[inip];
  if (T_NAV_bDeleteTemporaryWaypoint(u16Dest)) {
    U32 u32Cursor = NO_CURSOR_WAYPOINT;
    BOOLEAN bValid = FALSE;
    // The cursor must not go on naming a temporary waypoint that has just been deleted.
    if (H_DATABASE_bFetchU32(FCID("ICWP"), &u32Cursor, &bValid, nullptr) && u32Cursor == u16Dest)
      T_NAV_vUpdateCursorWaypoint(NO_CURSOR_WAYPOINT);
  }
  // "INIP" keeps its number because the next point moves into the freed place: {O, A, B} at 1
  // becomes {O, B} at 1, now heading for B. Writing it again is still needed, since "IDWP" has to
  // change.
  vRemovePosition(inip);
  vWriteProgress(inip);
  T_NAV_vRecalculate();
  T_NAV_vReplaceRoutePoint();
}

BOOLEAN T_NAV_bReverseCurrentRoute(void) {
  const U32 inip = u32FetchINIP();
  if (inip == 0) return FALSE;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  ROUTE_V3& r = s_CurrentRoute;
  // On the first leg no destination has been passed yet, so there is nothing to travel back to.
  if (inip == 1 || inip >= r.nCount) {
    T_NAV_vStopNavigating(TRUE, nullptr);
    return FALSE;
  }
  const U32 n = r.nCount;
  std::array<U16, MAX_ROUTE_POINTS> order{};
  order[0] = r.anWaypoint[0];
  // Position 0 stays the origin and only the destinations turn round. {O, A, B, C, D} heading for
  // C at 3 becomes {O, D, C, B, A}, and 5 - 3 + 1 = 3 now names B, the point passed last.
  for (U32 k = 1; k < n; k++) order[k] = r.anWaypoint[n - k];
  const U32 newInip = n - inip + 1;
  POINT ptBoat{};
  if (bBoatPosition(&ptBoat)) {
    WAYPOINT w{};
    T_NAV_vCopyWaypoint(r.anWaypoint[0], &w);
    // The origin waypoint keeps its id but moves to the boat, as the way back begins here. Without
    // a valid position it stays where it was.
    w.pt = ptBoat;
    T_NAV_vSaveWaypoint(r.anWaypoint[0], &w, TRUE, FALSE);
  }
  std::copy_n(order.begin(), n, r.anWaypoint);
  s_bCurrentRouteIsInReverse = !s_bCurrentRouteIsInReverse;
  vWriteProgress(newInip);
  T_NAV_vRecalculate();
  T_NAV_vReplaceRoutePoint();
  return TRUE;
}

BOOLEAN T_NAV_bUpdateCurrentRoute(ROUTE_V3* pRoute, U32 u32NewIndex, BOOLEAN bReversed) {
  if (pRoute == nullptr || u32FetchINIP() == 0) return FALSE;
  const U32 n = pRoute->nCount;
  // With the origin the record holds n + 1 ids: at most 49 can come in.
  if (n == 0 || n > MAX_DESTINATIONS) {
    log_me("navigation: route update of %u points refused", (unsigned)n);
    return FALSE;
  }
  // The index counts differently in the two directions. Forward it is the position in the record,
  // 1 to n. Reversed it is the zero-based entry of pRoute: with {A, B, C, D} and index 1, 4 - 1 =
  // 3, and position 3 of {O, D, C, B, A} is B. A reversed index of n or more becomes 0 and is
  // refused below.
  const U32 newPos = bReversed ? (u32NewIndex < n ? n - u32NewIndex : 0) : u32NewIndex;
  if (newPos < 1 || newPos > n) {
    log_me("navigation: route update to position %u of %u refused", (unsigned)u32NewIndex, (unsigned)n);
    return FALSE;
  }
  L_MUTEX_Hold hold(RES_NAV_DATA);
  T_NAV_vClearRoutePoint();
  std::array<U16, MAX_ROUTE_POINTS> ids{};
  ids[0] = s_CurrentRoute.anWaypoint[0];
  // Clearing only reset the count, so entry 0 still holds the origin's point; a count of 1 takes
  // it back into the line.
  s_nRoutePointUsed = 1;
  for (U32 e = 1; e <= n; e++) {
    ids[e] = bReversed ? pRoute->anWaypoint[n - e] : pRoute->anWaypoint[e - 1];
    T_NAV_vAddRoutePoint(ptWaypoint(ids[e]));
  }
  s_nRoutePointTarget = (int)newPos;
  s_bCurrentRouteIsInReverse = bReversed;
  s_CurrentRoute.nCount = n + 1;
  std::copy_n(ids.begin(), n + 1, s_CurrentRoute.anWaypoint);
  vWriteProgress(newPos);
  T_NAV_vRecalculate();
  s_bCurrentRouteHasChanged = TRUE;
  return TRUE;
}

BOOLEAN T_NAV_bReLoadCurrentRoute(U16* pau16Ids, U32 u32NewIndex, U32 u32NewCnt) {
  if (pau16Ids == nullptr || u32FetchINIP() == 0) return FALSE;
  // An empty list is refused here too: no index is both at least 1 and at most 0.
  if (u32NewIndex < 1 || u32NewIndex > u32NewCnt || u32NewCnt > MAX_DESTINATIONS) {
    log_me("navigation: route reload of %u points at %u refused", (unsigned)u32NewCnt, (unsigned)u32NewIndex);
    return FALSE;
  }
  L_MUTEX_Hold hold(RES_NAV_DATA);
  T_NAV_vClearRoutePoint();
  s_nRoutePointUsed = 1;
  // Starts at id 1: the line keeps the point it had in entry 0, while the record below takes the
  // ids from entry 0 on.
  for (U32 k = 1; k <= u32NewCnt; k++) T_NAV_vAddRoutePoint(ptWaypoint(pau16Ids[k]));
  s_nRoutePointTarget = (int)u32NewIndex;
  s_CurrentRoute.nCount = u32NewCnt + 1;
  std::copy_n(pau16Ids, u32NewCnt + 1, s_CurrentRoute.anWaypoint);
  vWriteProgress(u32NewIndex);
  T_NAV_vRecalculate();
  return TRUE;
}

BOOLEAN T_NAV_bUpdateCurrentGoToWayPt(WAYPOINT_V1* pWaypoint, U32 u32WaypointId) {
  // Applies only on the first leg, where position 1 is the destination. The course is then taken
  // from the origin waypoint, not from the boat.
  if (pWaypoint == nullptr || u32FetchINIP() != 1) return FALSE;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  if (s_CurrentRoute.nCount < 2) return FALSE;
  s_CurrentRoute.anWaypoint[1] = (U16)u32WaypointId;
  if (s_nRoutePointUsed < 2) s_nRoutePointUsed = 2;
  s_ptRoutePoint[1] = pWaypoint->pt;
  const POINT ptOrigin = ptWaypoint(s_CurrentRoute.anWaypoint[0]);
  double dCourse = 0.0;
  nv_RouteAngle(&ptOrigin, &pWaypoint->pt, &dCourse);
  vWriteCourse(dCourse);
  return TRUE;
}

void T_NAV_vUpdateCurrentRoute(ROUTE_V3* pRoute) {
  // pRoute carries no origin, so its count must be one less than the record's and its entry k - 1
  // belongs to position k. Any other length is ignored.
  if (pRoute == nullptr || s_CurrentRoute.nCount < 2 || pRoute->nCount != s_CurrentRoute.nCount - 1) return;
  s_CurrentRoute.u32DateTime = pRoute->u32DateTime;
  for (U32 k = 1; k < s_CurrentRoute.nCount; k++) {
    // Has to come before the overwrite, while the outgoing id is still known.
    T_NAV_bClearTemporaryWaypoint(s_CurrentRoute.anWaypoint[k]);
    s_CurrentRoute.anWaypoint[k] = pRoute->anWaypoint[k - 1];
  }
}

void T_NAV_vUpdateCurrentRouteArray(U16 u16WaypointId) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  ROUTE_V3& r = s_CurrentRoute;
  // The search starts at 1 because the origin is not a destination.
  U32 k = 1;
  while (k < r.nCount && r.anWaypoint[k] != u16WaypointId) k++;
  if (k >= r.nCount) return;
  vRemovePosition(k);
  const U32 inip = u32FetchINIP();
  if (inip == 0) return;
  // The progress follows the removal, so "INIP" never points past the last
  // point and "IDWP" always names a destination still on the route.
  if (r.nCount < 2) {
    T_NAV_vStopNavigating();
    return;
  }
  // With {O, A, B, C} and "INIP" 2, removing A moves it to 1, still naming B; removing B leaves 2,
  // now naming C. With "INIP" 3, removing C leaves three points and the cap gives 2, so the boat
  // heads for B. A removal beyond the destination leaves the course alone.
  U32 newInip = inip;
  if (k < inip) newInip = inip - 1;
  newInip = std::min<U32>(newInip, r.nCount - 1);
  vWriteProgress(newInip);
  if (k <= inip) T_NAV_vRecalculate();
}

void T_NAV_vUnifiedNextRouteWaypoint(U16 u16RouteIndex) {
  const U32 inip = u32FetchINIP();
  if (inip == 0) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  if (inip + 1 >= s_CurrentRoute.nCount) {
    // Travelling the next route of a joined route belongs to the start of
    // navigation, not built yet: the joined route ends here.
    log_me("navigation: joined route %u not continued", (unsigned)u16RouteIndex);
    T_NAV_vStopNavigating();
    return;
  }
  // The reached point leaves the record, so the next one takes over its position and "INIP" keeps
  // its number.
  vRemovePosition(inip);
  vWriteProgress(inip);
  T_NAV_vRecalculate();
  T_NAV_vReplaceRoutePoint();
}

// ---- Geometry ---------------------------------------------------------------------------

float T_NAV_vGetTargetBearing(U32 u32Position) {
  POINT ptBoat{};
  if (!bBoatPosition(&ptBoat)) return 0.0f;
  const ROUTE_V3& r = s_CurrentRoute;
  // The 0 returned here is also a possible course, so a caller cannot tell the two apart by the
  // value.
  if (r.nCount == 0 || u32Position >= r.nCount) return 0.0f;
  const POINT ptTarget = ptWaypoint(r.anWaypoint[u32Position]);
  double dCourse = 0.0;
  nv_RouteAngle(&ptBoat, &ptTarget, &dCourse);
  return (float)dCourse;
}

float T_NAV_fDistanceBetweenPoints(const POINT* pA, const POINT* pB) {
  if (pA == nullptr || pB == nullptr) return 0.0f;
  // Two equal points have no course between them, so the distance is settled before one is asked
  // for.
  if (pA->x == pB->x && pA->y == pB->y) return 0.0f;
  double dCourse = 0.0;
  nv_RouteAngle(pA, pB, &dCourse);
  POSITION a{}, b{};
  nv_MeterToDegr(pA, &a);
  nv_MeterToDegr(pB, &b);
  double dMiles = 0.0;
  nv_CalcDistance(&a, &b, dCourse, &dMiles);
  // A result that is infinite or not a number is reported as 0 and never reaches the conversion.
  if (!std::isfinite(dMiles)) return 0.0f;
  return (float)dConvertToInternal(dMiles, D_DISTANCE, U_NAUT_MILES);
}
