// The route table.
//
// A slot is free while its point count and its time are both 0. Every
// change of a slot writes its flash file and its copy in s_RouteBackup
// (which mirrors the files) under RES_NAV_DATA. A compaction moves routes
// across the partition and gives their waypoints the route's share state;
// the waypoints it replaced go to a check-delete list of at most 500 ids
// (a compaction that would queue more keeps the rest, which a later
// garbage collection finds) and are deleted at its end unless a route still
// uses them.
#include "navdata/t_nav_route.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_neighbours.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_place.h"
#include "navdata/t_nav_waypoint.h"
#include "system/h_database.h"

namespace {

constexpr int CHECK_DELETE_SIZE = 500;
// Size of the ring in which a compaction remembers shared routes. A thirteenth shared route
// overwrites the oldest entry, so the ring holds the highest shared slots, the first ones to be
// moved down.
constexpr int SHARED_RING = 12;

U16 s_nCheckWptDelete[CHECK_DELETE_SIZE];
int s_nCheckWptDelCount;

BOOLEAN bFree(const ROUTE& r) { return r.nCount == 0 && r.u32DateTime == 0 ? TRUE : FALSE; }
// Not the opposite of bFree. A slot with 60 points is neither free nor counted, so no placement
// overwrites it and the statistics pass it by. A route without points counts as long as it has a
// time.
BOOLEAN bCounted(const ROUTE& r) { return (r.nCount >= 1 && r.nCount <= 50) || (r.nCount == 0 && r.u32DateTime != 0); }
// Clamps the count to the array, so that loops and compares over anWaypoint stay inside the record
// whatever nCount says.
U32 nPoints(const ROUTE& r) { return std::min((U32)r.nCount, (U32)MAX_ROUTE_POINTS); }

// Writes the file and then the mirror, so that s_RouteBackup follows what was saved. A record that
// reads as free is not written at all. The caller holds RES_NAV_DATA.
void vSaveSlot(U32 nIndex, BOOLEAN bOverride) {
  ROUTE& r = s_Route[nIndex];
  if (r.nCount == 0 && r.u32DateTime == 0) return;
  T_NAV_NVRAM_vSaveRoute(&r, (U16)nIndex, bOverride);
  s_RouteBackup[nIndex] = r;
}

// Queues an id once, even if several routes gave up the same waypoint. The search is linear, which
// the limit of 500 entries keeps bounded.
void vQueueCheckDelete(U16 u16Id) {
  for (int i = 0; i < s_nCheckWptDelCount; i++)
    if (s_nCheckWptDelete[i] == u16Id) return;
  if (s_nCheckWptDelCount >= CHECK_DELETE_SIZE) {
    log_me("NAVSTORE: check-delete list full, waypoint %u kept", (unsigned)u16Id);
    return;
  }
  s_nCheckWptDelete[s_nCheckWptDelCount++] = u16Id;
}

void vError(int nLine) { T_NAV_GROUP_DATA_vDisplayGroupNavDataError(__FILE__, nLine); }

}  // namespace

ROUTE* T_NAV_pGetRoute(U32 nIndex) { return nIndex < MAX_ROUTES ? &s_Route[nIndex] : nullptr; }

void T_NAV_vCopyRoute(U32 nIndex, ROUTE* pRoute) {
  if (nIndex >= MAX_ROUTES) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  *pRoute = s_Route[nIndex];
}

// Steps a cursor through the table: start with -1 and call until FALSE. Free slots are handed out
// too, so the caller tests each record. After slot 49 both outputs stay as they were. No lock is
// taken, and the pointer leads into the live table.
BOOLEAN T_NAV_bScanRoutes(S32* pnIndex, ROUTE** ppRoute) {
  const S32 n = *pnIndex < 0 ? 0 : *pnIndex + 1;
  if (n >= MAX_ROUTES) return FALSE;
  *pnIndex = n;
  *ppRoute = &s_Route[n];
  return TRUE;
}

// pnSlots needs room for MAX_ROUTES entries. The names are compared without regard to case, and
// the stable sort leaves routes of equal name in slot order. The lock is held through the sort
// because the comparison reads the live table.
void T_NAV_vGetRoutes(U32* pnCount, U16* pnSlots) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  U32 n = 0;
  for (int i = 0; i < MAX_ROUTES; i++)
    if (!bFree(s_Route[i])) pnSlots[n++] = (U16)i;
  std::stable_sort(pnSlots, pnSlots + n, [](U16 a, U16 b) {
    return strncasecmp(s_Route[a].sName, s_Route[b].sName, ROUTE_NAME_SIZE) < 0;
  });
  *pnCount = n;
}

// One above the highest slot that has points: with routes in slots 0 and 7 the result is 8. A
// route that has a time but no points does not raise it.
U16 T_NAV_TWR_u16GetMaxUsedRoute(void) {
  for (int i = MAX_ROUTES - 1; i >= 0; i--)
    if (s_Route[i].nCount != 0) return (U16)(i + 1);
  return 0;
}

// Picks the slot for a new route and already moves the bounds and the separator as if it were
// filled, so a caller should go on to store a route there. With the separator rule off, the bounds
// are not touched and the search may cross the whole table.
U16 T_NAV_u16FindAvailableRoute(BOOLEAN bNotShared) {
  if (s_bDisableShareLockSeperator) {
    if (bNotShared) {
      for (int i = MAX_ROUTES - 1; i >= 0; i--)
        if (bFree(s_Route[i])) return (U16)i;
    } else {
      for (int i = 0; i < MAX_ROUTES; i++)
        if (bFree(s_Route[i])) return (U16)i;
    }
    return NAV_NO_ITEM;
  }
  int nSlot = -1;
  if (!bNotShared) {
    for (int i = 0; i < MAX_ROUTES; i++) {
      // A separator of 0 or -1 does not stop this search, which then runs over the whole table.
      if (i > 0 && i == s_nSeperateRouteIndex) break;
      if (bFree(s_Route[i])) {
        nSlot = i;
        break;
      }
    }
    if (nSlot < 0) return NAV_NO_ITEM;
    s_nMaxShareRouteIndex = (S16)std::max((int)s_nMaxShareRouteIndex, nSlot);
  } else {
    for (int i = MAX_ROUTES - 1; i >= 0; i--) {
      if (i == s_nSeperateRouteIndex) break;
      if (bFree(s_Route[i])) {
        nSlot = i;
        break;
      }
    }
    if (nSlot < 0) return NAV_NO_ITEM;
    // With no locked route a count leaves this bound at 49, so the minimum works for the first
    // locked route as well.
    s_nMinLockRouteIndex = (S16)std::min((int)s_nMinLockRouteIndex, nSlot);
  }
  // Keeps the separator midway between the regions. With the highest shared route at 4 and the
  // lowest locked one at 45 it is 24; a shared route added in slot 5 makes it (45 + 5) / 2 = 25.
  // Once the regions touch or cross, the old value stays.
  if (s_nMinLockRouteIndex > s_nMaxShareRouteIndex)
    s_nSeperateRouteIndex = (S16)((s_nMinLockRouteIndex + s_nMaxShareRouteIndex) / 2);
  return (U16)nSlot;
}

U16 T_NAV_u16RouteAdd(ROUTE* pRoute) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U16 u16Slot = T_NAV_u16FindAvailableRoute(pRoute->bRtNotShared);
  if (u16Slot == NAV_NO_ITEM) return NAV_NO_ITEM;
  ROUTE& r = s_Route[u16Slot];
  r = *pRoute;
  // A route without points needs a time to hold its slot, because count 0 with time 0 reads as
  // free. The clock is used only when the database marks it valid.
  if (r.u32DateTime == 0) {
    U32 t = 0;
    BOOLEAN bValid = FALSE;
    if (H_DATABASE_bFetchU32(FCID("IDTM"), &t, &bValid, nullptr) && bValid) r.u32DateTime = t;
  }
  vSaveSlot(u16Slot, FALSE);
  return u16Slot;
}

// Adds the route and records its slot under CLRT, the entry that T_NAV_bDeleteRoute compares with
// the slot it has cleared.
U16 T_NAV_nAddRoute(ROUTE* pRoute) {
  const U16 u16Slot = T_NAV_u16RouteAdd(pRoute);
  if (u16Slot != NAV_NO_ITEM) {
    H_DATABASE_bUpdateValueU32(FCID("CLRT"), u16Slot, 2);
    log_me("[%d]%s: CLRT updated to %d\n", __LINE__, "T_NAV_nAddRoute", (int)u16Slot);
  }
  return u16Slot;
}

// The outer hold spans the add and the link, so no other holder of the lock sees the new route
// before the link to the default group has been tried.
U16 T_NAV_u16SaveRouteFromGlidra(ROUTE* pRoute) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U16 u16Slot = T_NAV_nAddRoute(pRoute);
  if (u16Slot != NAV_NO_ITEM) T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), T_NAV_DATA_u16RouteId(u16Slot));
  return u16Slot;
}

// Stores the record as given. Unlike T_NAV_bSaveRoute it does not replace the waypoints of
// networked units by local ones.
void T_NAV_vRouteStore(U32 nIndex, ROUTE* pRoute, BOOLEAN bOverridePointOfSale, BOOLEAN bFromGateway) {
  if (nIndex >= MAX_ROUTES) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  s_Route[nIndex] = *pRoute;
  vSaveSlot(nIndex, bOverridePointOfSale);
}

// Rewrites the points in the caller's record as well as in the table. If a copy cannot be made,
// the slot and its file are untouched, but points replaced before the failure stay replaced in
// pRoute.
BOOLEAN T_NAV_bSaveRoute(U32 nIndex, ROUTE* pRoute, BOOLEAN bOverridePointOfSale) {
  if (nIndex >= MAX_ROUTES) return FALSE;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U32 n = nPoints(*pRoute);
  for (U32 i = 0; i < n; i++) {
    const U16 u16Id = pRoute->anWaypoint[i];
    if (T_NAV_TWR_bIsLocalWaypoint(u16Id) || T_NAV_DATA_eItemKind(u16Id) != NAV_ITEM_WAYPOINT) continue;
    // A stored route must survive a restart: its copies are saved waypoints.
    const U16 u16Local = T_NAV_TWR_u16CopyLocal(u16Id);
    if (u16Local == NAV_NO_ITEM) return FALSE;
    WAYPOINT* p = T_NAV_pGetWaypoint(u16Local);
    if (p != nullptr && p->u8Status == WPT_STATUS_TEMPORARY) T_NAV_vMakeWaypointPermanent(u16Local);
    pRoute->anWaypoint[i] = u16Local;
  }
  s_Route[nIndex] = *pRoute;
  vSaveSlot(nIndex, bOverridePointOfSale);
  return TRUE;
}

// Returns FALSE for a slot that is already free. The file, the mirror and the slot are cleared
// under one hold, so they do not disagree for other holders of the lock.
BOOLEAN T_NAV_bDeleteRoute(U32 nIndex, BOOLEAN bOverridePointOfSale) {
  if (nIndex >= MAX_ROUTES) return FALSE;
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    if (bFree(s_Route[nIndex])) return FALSE;
    T_NAV_NVRAM_vDeleteRoute((U16)nIndex, bOverridePointOfSale);
    std::memset(&s_RouteBackup[nIndex], 0, sizeof(ROUTE));
    std::memset(&s_Route[nIndex], 0, sizeof(ROUTE));
    // TRUE recounts the routes and recomputes the bounds without moving anything.
    T_NAV_TWR_vStatisticRouteStore(TRUE);
  }
  U32 u32Last = NAV_NO_ITEM;
  if (H_DATABASE_bFetchU32(FCID("CLRT"), &u32Last, nullptr, nullptr) && u32Last == nIndex)
    T_NAV_vUnregister_Last_Saved_Route_Menu();
  return TRUE;
}

// Equality includes the share state and the time. Points beyond the count are not compared, so
// leftovers there make no difference.
BOOLEAN T_NAV_bCompareRoutes(ROUTE* a, ROUTE* b) {
  if (a->nCount != b->nCount || a->bRtNotShared != b->bRtNotShared || a->u32DateTime != b->u32DateTime)
    return FALSE;
  if (std::memcmp(a->anWaypoint, b->anWaypoint, nPoints(*a) * sizeof(U16)) != 0) return FALSE;
  return std::strncmp(a->sName, b->sName, ROUTE_NAME_SIZE) == 0 ? TRUE : FALSE;
}

// Matches an active route that carries one extra point in front: points 10, 20, 30 match an active
// route of x, 10, 20, 30. The counts are not compared, and a route that fills the whole array
// cannot match because its last point would need an index past the end.
BOOLEAN T_NAV_bCompareRoutes1(ROUTE* pActive, ROUTE* pRoute) {
  const U32 n = nPoints(*pRoute);
  for (U32 i = 0; i < n; i++)
    if (i + 1 >= MAX_ROUTE_POINTS || pActive->anWaypoint[i + 1] != pRoute->anWaypoint[i]) return FALSE;
  return std::strncmp(pActive->sName, pRoute->sName, ROUTE_NAME_SIZE) == 0 ? TRUE : FALSE;
}

U16 T_NAV_u16FindRoute(ROUTE* pRoute) {
  for (int i = 0; i < MAX_ROUTES; i++)
    if (T_NAV_bCompareRoutes(&s_Route[i], pRoute)) return (U16)i;
  return NAV_NO_ITEM;
}

// Ignores name, time and share state. A route without points matches the first slot whose count is
// 0, even a free one.
U16 T_NAV_u16FindRouteByPts(ROUTE* pRoute) {
  for (int i = 0; i < MAX_ROUTES; i++)
    if (s_Route[i].nCount == pRoute->nCount &&
        std::memcmp(s_Route[i].anWaypoint, pRoute->anWaypoint, nPoints(*pRoute) * sizeof(U16)) == 0)
      return (U16)i;
  return NAV_NO_ITEM;
}

// Moves a route towards its own end of the table: a locked one to the highest free slot above the
// shared bound, a shared one to the lowest free slot below the locked bound. Both bounds must
// therefore be current when it is called.
U16 T_NAV_u16MoveRoute(U16 u16Index) {
  if (u16Index >= MAX_ROUTES) return NAV_NO_ITEM;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  int nNew = -1;
  if (s_Route[u16Index].bRtNotShared) {
    for (int i = MAX_ROUTES - 1; i > s_nMaxShareRouteIndex; i--)
      if (bFree(s_Route[i])) {
        nNew = i;
        break;
      }
  } else {
    for (int i = 0; i < s_nMinLockRouteIndex; i++)
      if (bFree(s_Route[i])) {
        nNew = i;
        break;
      }
  }
  if (nNew < 0) return NAV_NO_ITEM;
  // The new slot is filled before the old file and record are cleared, so an interruption between
  // the two steps leaves the route twice.
  T_NAV_bProcessRouteWaypoints(u16Index, (U16)nNew);
  T_NAV_NVRAM_vDeleteRoute(u16Index, FALSE);
  std::memset(&s_RouteBackup[u16Index], 0, sizeof(ROUTE));
  std::memset(&s_Route[u16Index], 0, sizeof(ROUTE));
  return (U16)nNew;
}

// Gives the points of a route the route's share state by adding copies of those that differ. A
// valid nNewIndex stores the result there in any case; NAV_NO_ITEM means in place, where the route
// is written only if a point changed, which spares the flash.
BOOLEAN T_NAV_bProcessRouteWaypoints(U16 nOldIndex, U16 nNewIndex) {
  if (nOldIndex >= MAX_ROUTES) return FALSE;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  ROUTE copy = s_Route[nOldIndex];
  BOOLEAN bReplaced = FALSE;
  const U32 n = copy.nCount <= 50 ? (U32)copy.nCount : 0;
  for (U32 i = 0; i < n; i++) {
    const U16 u16Id = copy.anWaypoint[i];
    if ((u16Id & 0xC000) != 0 || (u16Id & 0x0FFF) >= MAX_WAYPOINTS) continue;
    WAYPOINT* p = T_NAV_pGetWaypoint(u16Id);
    if (p == nullptr || p->bWpNotShared == copy.bRtNotShared) continue;
    WAYPOINT w = *p;
    w.u8Status = WPT_STATUS_SAVED;
    w.bWpNotShared = copy.bRtNotShared;
    const U16 u16New = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
    // Without room for the copy the point keeps its old waypoint, and the route stays usable.
    if (u16New == NAV_NO_ITEM) continue;
    // Queued rather than deleted here, since another route may still name the old waypoint.
    vQueueCheckDelete(u16Id);
    copy.anWaypoint[i] = u16New;
    bReplaced = TRUE;
  }
  if (nNewIndex != NAV_NO_ITEM && nNewIndex < MAX_ROUTES)
    T_NAV_bSaveRoute(nNewIndex, &copy, FALSE);
  else if (nNewIndex == NAV_NO_ITEM && bReplaced)
    T_NAV_bSaveRoute(nOldIndex, &copy, FALSE);
  return TRUE;
}

void T_NAV_TWR_vStatisticRouteStore(BOOLEAN bOnlyStatistic) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  s_nMaxShareRouteIndex = -1;
  s_nMinLockRouteIndex = -1;
  s_nSeperateRouteIndex = -1;
  // One entry more than there are routes, so an end mark remains even if all 50 are locked.
  U16 nLockedRtTable[MAX_ROUTES + 1];
  U16 nSharedRingTable[SHARED_RING];
  int nLocked = 0, nSharePos = 0;
  if (!bOnlyStatistic) {
    std::fill(std::begin(nLockedRtTable), std::end(nLockedRtTable), NAV_NO_ITEM);
    std::fill(std::begin(nSharedRingTable), std::end(nSharedRingTable), NAV_NO_ITEM);
    std::fill(std::begin(s_nCheckWptDelete), std::end(s_nCheckWptDelete), NAV_NO_ITEM);
    s_nCheckWptDelCount = 0;
  }
  s_nRoutesUsed = 0;
  for (int i = 0; i < MAX_ROUTES; i++) {
    const ROUTE& r = s_Route[i];
    if (!bCounted(r)) continue;
    s_nRoutesUsed++;
    if (r.bRtNotShared) {
      if (s_nMinLockRouteIndex < 0) s_nMinLockRouteIndex = (S16)i;
      nLockedRtTable[nLocked++] = (U16)i;
    } else {
      s_nMaxShareRouteIndex = (S16)i;
      nSharedRingTable[nSharePos] = (U16)i;
      nSharePos = (nSharePos + 1) % SHARED_RING;
    }
  }
  // With no locked route the bound is the top slot. If slot 9 is the highest shared one, the
  // separator becomes (9 + 49) / 2 = 29.
  if (nLocked == 0) s_nMinLockRouteIndex = MAX_ROUTES - 1;
  if (!bOnlyStatistic) {
    int nLockedMoved = 0, nLastLockedNew = -1;
    // Runs until two slots lie between the regions: bounds 20 and 22 need a move, 20 and 23 do
    // not. Locked routes are tried first; a shared one is moved only when a locked one finds no
    // slot, and then the locked one is tried again.
    while (s_nMaxShareRouteIndex + 2 >= s_nMinLockRouteIndex) {
      if (s_nMaxShareRouteIndex < 0) break;
      if (s_nMaxShareRouteIndex > MAX_ROUTES || s_nMinLockRouteIndex > MAX_ROUTES) {
        vError(__LINE__);
        break;
      }
      if (nLockedMoved >= nLocked || nLockedRtTable[nLockedMoved] == NAV_NO_ITEM) break;
      const U16 u16New = T_NAV_u16MoveRoute(nLockedRtTable[nLockedMoved]);
      if (u16New != NAV_NO_ITEM) {
        nLastLockedNew = u16New;
        nLockedMoved++;
        s_nMinLockRouteIndex = (S16)(nLockedMoved < nLocked ? nLockedRtTable[nLockedMoved] : u16New);
        continue;
      }
      if (nSharePos == 1) {
        vError(__LINE__);
        return;
      }
      // Steps back to the newest ring entry, which is the highest shared slot not yet moved.
      nSharePos = (nSharePos + SHARED_RING - 1) % SHARED_RING;
      const U16 u16Shared = nSharedRingTable[nSharePos];
      if (u16Shared == NAV_NO_ITEM) {
        vError(__LINE__);
        break;
      }
      // Giving up here leaves the separator at -1, which stops neither search in
      // T_NAV_u16FindAvailableRoute.
      if (T_NAV_u16MoveRoute(u16Shared) == NAV_NO_ITEM) {
        vError(__LINE__);
        return;
      }
      const U16 u16Before = nSharedRingTable[(nSharePos + SHARED_RING - 1) % SHARED_RING];
      s_nMaxShareRouteIndex = u16Before == NAV_NO_ITEM ? -1 : (S16)u16Before;
    }
    if (nLastLockedNew >= 0) s_nMinLockRouteIndex = (S16)nLastLockedNew;
    for (int i = std::max(0, (int)s_nMaxShareRouteIndex); i < MAX_ROUTES; i++)
      T_NAV_bProcessRouteWaypoints((U16)i, NAV_NO_ITEM);
    // Runs after the routes have been rewritten, because a waypoint queued early may still be
    // named by a route that was handled later.
    for (int k = 0; k < s_nCheckWptDelCount; k++) {
      const U16 u16Id = s_nCheckWptDelete[k];
      if (T_NAV_bWaypointUsedInSavedRoute(u16Id)) continue;
      T_NAV_NVRAM_vDeleteWaypoint(u16Id, FALSE);
      WAYPOINT* p = T_NAV_pGetWaypoint(u16Id);
      if (p != nullptr && T_NAV_TWR_bIsLocalWaypoint(u16Id)) {
        if (p->u8Status != WPT_STATUS_FREE && s_nWaypointsUsed[0] > 0) s_nWaypointsUsed[0]--;
        T_NAV_TWR_vClearHashEntry((U16)T_NAV_DATA_nSlotOf(u16Id));
        std::memset(p, 0, sizeof *p);
      }
    }
    s_nCheckWptDelCount = 0;
  }
  if (s_nMaxShareRouteIndex <= s_nMinLockRouteIndex)
    s_nSeperateRouteIndex = (S16)((s_nMaxShareRouteIndex + s_nMinLockRouteIndex) / 2);
}

S16 T_NAV_s16GetMaxShareRouteIndex(void) { return s_nMaxShareRouteIndex; }
S16 T_NAV_s16GetMinLockRouteIndex(void) { return s_nMinLockRouteIndex; }
BOOLEAN T_NAV_bStoreOldRoute(U32 nIndex) { return nIndex < MAX_ROUTES ? TRUE : FALSE; }
ROUTE* T_NAV_pGetOldRoute(U32 nIndex) { return nIndex < MAX_ROUTES ? &s_RouteBackup[nIndex] : nullptr; }

// The newest visible route whose first point is this waypoint, or -1. Of two routes with the same
// time the lower slot wins, since only a later time replaces the best so far.
S32 T_NAV_TWR_s32GetIndexOfLastRouteStartingAt(S32 s32WaypointId) {
  if ((U32)s32WaypointId == NAV_NO_ITEM) return -1;
  S32 nBest = -1;
  for (int i = 0; i < MAX_ROUTES; i++) {
    const ROUTE& r = s_Route[i];
    if (r.bHide || r.nCount == 0 || r.anWaypoint[0] != (U16)s32WaypointId) continue;
    if (nBest < 0 || r.u32DateTime > s_Route[nBest].u32DateTime) nBest = i;
  }
  return nBest;
}

BOOLEAN T_NAV_TWR_bGetNameOfLastRouteStartingAt(U32 u32WaypointId, char* sName) {
  const S32 n = T_NAV_TWR_s32GetIndexOfLastRouteStartingAt((S32)u32WaypointId);
  if (n < 0) return FALSE;
  // The caller's buffer must hold ROUTE_NAME_SIZE bytes, because strncpy writes that many and pads
  // a short name with zeros.
  std::strncpy(sName, s_Route[n].sName, ROUTE_NAME_SIZE);
  return TRUE;
}
