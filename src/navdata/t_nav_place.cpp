// Shared and locked waypoint placement.
//
// Shared waypoints form the low part of the table that is exchanged with
// networked units; locked ones stay at the top. The bounds
// (s_nMaxShareWaypointIndex, s_nMinLockWaypointIndex) and the separator
// between them are computed by a rebalance, never by an add; until the first
// rebalance the separator is -1 and every add but a man-overboard one (which
// runs the rebalance) is refused.
//
// A move copies a waypoint to its new slot and writes the new file before
// the old slot is freed and its file removed, so a crash between the two
// leaves the waypoint twice, never lost. Before the old slot goes every
// referrer is pointed at the new one: stored routes (and their files), the
// cursor, target, grid and last-created items, group links and the
// networked units (told of a deletion and an addition). Everything runs
// under RES_NAV_DATA.
#include "navdata/t_nav_place.h"

#include <algorithm>
#include <cstring>

#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_neighbours.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_waypoint.h"
#include "system/h_database.h"

namespace {

constexpr int LOCKED_LIST = MAX_WAYPOINTS;
constexpr int SHARE_RING = 100;
constexpr U16 EMPTY = 0xFFFF;

struct MOVE {
  U16 u16Old;
  U16 u16New;
};
MOVE nLockedCompTable[LOCKED_LIST + 1];
MOVE nShareRingCompTable[SHARE_RING];

BOOLEAN bFree(int i) { return s_Waypoint[0][i].u8Status == WPT_STATUS_FREE ? TRUE : FALSE; }

// The placement search; bCheckGap FALSE skips the rebalance and the gap test.
U16 u16Search(BOOLEAN bWpNotShared, int r, BOOLEAN bCheckGap) {
  if (s_bDisableShareLockSeperator) {
    if (bWpNotShared) {
      for (int i = MAX_WAYPOINTS - 2; i >= 1; i--)
        if (bFree(i)) return (U16)i;
    } else {
      for (int i = 1; i <= MAX_WAYPOINTS - 2; i++)
        if (bFree(i)) return (U16)i;
    }
    return NAV_NO_ITEM;
  }
  if (bCheckGap) {
    if (s_nSeperateWaypointIndex - r == s_nMaxShareWaypointIndex ||
        s_nSeperateWaypointIndex + r == s_nMinLockWaypointIndex)
      T_NAV_TWR_vStatisticWaypointStore(FALSE);
    if (s_nSeperateWaypointIndex != 0 && s_nMinLockWaypointIndex != 0 &&
        !(s_nMaxShareWaypointIndex < s_nSeperateWaypointIndex - r &&
          s_nMinLockWaypointIndex > s_nSeperateWaypointIndex + r))
      return NAV_NO_ITEM;
  }
  if (bWpNotShared) {
    for (int i = MAX_WAYPOINTS - 2; i >= s_nSeperateWaypointIndex + r + 1 && i >= 0; i--)
      if (bFree(i)) return (U16)i;
  } else {
    for (int i = 0; i <= s_nSeperateWaypointIndex - r - 1 && i < MAX_WAYPOINTS; i++)
      if (bFree(i)) return (U16)i;
  }
  return NAV_NO_ITEM;
}

void vRepoint(const char (&id)[5], U16 u16Old, U16 u16New) {
  U32 v = NAV_NO_ITEM;
  if (H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr) && v == u16Old) H_DATABASE_bUpdateValueU32(FCID(id), u16New, 2);
}

// Every referrer of waypoint u16Old names u16New from now on.
void vRepointReferrers(U16 u16Old, U16 u16New) {
  for (int r = 0; r < MAX_ROUTES; r++) {
    ROUTE& route = s_Route[r];
    if (route.nCount == 0 && route.u32DateTime == 0) continue;
    BOOLEAN bChanged = FALSE;
    const U32 n = std::min((U32)route.nCount, (U32)MAX_ROUTE_POINTS);
    for (U32 k = 0; k < n; k++)
      if (route.anWaypoint[k] == u16Old) {
        route.anWaypoint[k] = u16New;
        bChanged = TRUE;
      }
    if (bChanged) {
      T_NAV_NVRAM_vSaveRoute(&route, (U16)r, FALSE);
      s_RouteBackup[r] = route;
    }
  }
  vRepoint("ICWP", u16Old, u16New);
  vRepoint("ITWP", u16Old, u16New);
  vRepoint("IGWP", u16Old, u16New);
  vRepoint("CLWC", u16Old, u16New);
  T_NAV_GROUP_DATA_vReplaceLinks(u16Old, u16New);
}

// The bounds as the slots stand.
void vScanBounds(void) {
  s_nMaxShareWaypointIndex = -1;
  s_nMinLockWaypointIndex = -1;
  for (int i = 0; i < MAX_WAYPOINTS; i++) {
    const WAYPOINT& w = s_Waypoint[0][i];
    if (w.u8Status == WPT_STATUS_FREE) continue;
    if (w.bWpNotShared) {
      if (s_nMinLockWaypointIndex < 0) s_nMinLockWaypointIndex = i;
    } else {
      s_nMaxShareWaypointIndex = i;
    }
  }
  if (s_nMinLockWaypointIndex < 0) s_nMinLockWaypointIndex = MAX_WAYPOINTS - 1;
}

}  // namespace

U16 T_NAV_TWR_u16PlaceWaypoint(BOOLEAN bWpNotShared, int nReserve) { return u16Search(bWpNotShared, nReserve, TRUE); }

void T_NAV_TWR_vStatisticWaypointStore(BOOLEAN bOnlyStatistic) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  s_nSeperateWaypointIndex = -1;
  s_nMaxShareWaypointIndex = -1;
  s_nMinLockWaypointIndex = -1;
  if (!bOnlyStatistic) {
    for (MOVE& m : nLockedCompTable) m.u16Old = EMPTY;
    for (MOVE& m : nShareRingCompTable) m.u16Old = EMPTY;
  }
  int nLocked = 0, nRing = 0;
  BOOLEAN bGroupFirst = FALSE;
  for (int i = 0; i < MAX_WAYPOINTS; i++) {
    const WAYPOINT& w = s_Waypoint[0][i];
    if (w.u8Status == WPT_STATUS_FREE) continue;
    const BOOLEAN bGroup =
        w.u8Status == WPT_STATUS_GROUP_HEADER || w.u8Status == WPT_STATUS_GROUP_BODY ? TRUE : FALSE;
    if (w.bWpNotShared) {
      if (s_nMinLockWaypointIndex < 0) {
        s_nMinLockWaypointIndex = i;
        bGroupFirst = bGroup;
      }
      if (!bOnlyStatistic && !bGroup && !bGroupFirst) nLockedCompTable[nLocked++] = MOVE{(U16)i, EMPTY};
    } else {
      s_nMaxShareWaypointIndex = i;
      if (!bOnlyStatistic && !bGroup) {
        nShareRingCompTable[nRing] = MOVE{(U16)i, EMPTY};
        nRing = (nRing + 1) % SHARE_RING;
      }
    }
  }
  if (s_nMinLockWaypointIndex < 0) s_nMinLockWaypointIndex = MAX_WAYPOINTS - 1;
  if (!bOnlyStatistic) {
    // The moves skip their own lookup refreshes; one rebuild follows them.
    struct MULTI_CHANGE {
      BOOLEAN bWasSet = T_NAV_TWR_bGetMultiWaypointFlag();
      MULTI_CHANGE() {
        if (!bWasSet) T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
      }
      ~MULTI_CHANGE() {
        if (!bWasSet) T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
      }
    } multi;
    const int nScanEnd = nRing;
    int nLockedMoved = 0;
    while (s_nMaxShareWaypointIndex + 9 >= s_nMinLockWaypointIndex) {
      if (s_nMaxShareWaypointIndex < 0) break;
      MOVE& lock = nLockedCompTable[nLockedMoved];
      if (lock.u16Old == EMPTY) break;
      const U16 u16New = T_NAV_u16MoveWaypoint(lock.u16Old);
      if (u16New != NAV_NO_ITEM) {
        lock.u16New = u16New;
        nLockedMoved++;
        const U16 u16Next = nLockedCompTable[nLockedMoved].u16Old;
        s_nMinLockWaypointIndex = u16Next == EMPTY ? u16New : u16Next;
        continue;
      }
      nRing = (nRing + SHARE_RING - 1) % SHARE_RING;
      if (nRing == nScanEnd) return;  // ring used up: the separator stays -1
      MOVE& share = nShareRingCompTable[nRing];
      if (share.u16Old == EMPTY) break;
      share.u16New = T_NAV_u16MoveWaypoint(share.u16Old);
      if (share.u16New == NAV_NO_ITEM) return;
      s_nMaxShareWaypointIndex = nShareRingCompTable[(nRing + SHARE_RING - 1) % SHARE_RING].u16Old;
    }
    // Moves leave the lists behind the slots; the bounds are those in use.
    vScanBounds();
  }
  if (s_nMinLockWaypointIndex >= s_nMaxShareWaypointIndex)
    s_nSeperateWaypointIndex = (s_nMinLockWaypointIndex + s_nMaxShareWaypointIndex) / 2;
}

U16 T_NAV_u16MoveWaypoint(int nOldIndex) {
  if (nOldIndex == NAV_NO_ITEM || nOldIndex < 0 || nOldIndex >= MAX_WAYPOINTS) return NAV_NO_ITEM;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const WAYPOINT old = s_Waypoint[0][nOldIndex];
  int nTarget = -1;
  if (old.bWpNotShared) {
    for (int i = MAX_WAYPOINTS - 2; i >= s_nMaxShareWaypointIndex + 2 && i >= 0; i--)
      if (bFree(i)) {
        nTarget = i;
        break;
      }
  } else {
    for (int i = 2; i <= s_nMinLockWaypointIndex - 2 && i < MAX_WAYPOINTS; i++)
      if (bFree(i)) {
        nTarget = i;
        break;
      }
  }
  if (nTarget < 0) return NAV_NO_ITEM;
  WAYPOINT& w = s_Waypoint[0][nTarget];
  w = old;
  if (w.u32DateTime == 0) {
    U32 t = 0;
    BOOLEAN bValid = FALSE;
    if (H_DATABASE_bFetchU32(FCID("IDTM"), &t, &bValid, nullptr) && bValid) w.u32DateTime = t;
  }
  s_nWaypointsUsed[0]++;
  T_NAV_vUpdateWaypointHashTableItem((U16)nTarget);
  if (s_nMaxUsedWaypointIndex[0] < nTarget + 1) s_nMaxUsedWaypointIndex[0] = nTarget + 1;
  const BOOLEAN bFlashed = w.u8Status == WPT_STATUS_SAVED || w.u8Status == WPT_STATUS_MOB ? TRUE : FALSE;
  if (bFlashed) T_NAV_NVRAM_vSaveWaypoint(&w, (U16)nTarget, FALSE);
  vRepointReferrers((U16)nOldIndex, (U16)nTarget);
  if (bFlashed) T_NAV_vPublishLastWaypoint((U32)nTarget);
  T_NAV_TWR_vDeclutterWaypointsAdd((U32)nTarget);
  if (bFlashed) T_NAV_NVRAM_vDeleteWaypoint((U16)nOldIndex, FALSE);
  T_NAV_TWR_vClearHashEntry((U16)nOldIndex);
  T_NAV_NETWORK_vDeleteWaypoint((U16)nOldIndex, 1, 0);
  T_NAV_NETWORK_vAddWaypoint((U16)nTarget, 1, &w);
  T_NAV_vProcessWaypointDeletion((U32)nOldIndex, FALSE);
  return (U16)nTarget;
}

BOOLEAN T_NAV_vRoomForWptOrGroup(BOOLEAN bWpNotShared) {
  return u16Search(bWpNotShared, NAV_MOB_RESERVE, FALSE) != NAV_NO_ITEM ? TRUE : FALSE;
}

namespace {
BOOLEAN bMoreRoom(BOOLEAN bNotShared, BOOLEAN bGroup) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const int sep = s_nSeperateWaypointIndex;
  if (sep == s_nMaxShareWaypointIndex || sep == s_nMinLockWaypointIndex) T_NAV_TWR_vStatisticWaypointStore(FALSE);
  if (s_nSeperateWaypointIndex != 0 && s_nMinLockWaypointIndex != 0 &&
      (s_nSeperateWaypointIndex == s_nMaxShareWaypointIndex || s_nSeperateWaypointIndex == s_nMinLockWaypointIndex))
    return FALSE;
  if (bNotShared) {
    for (int i = bGroup ? MAX_WAYPOINTS - 1 : MAX_WAYPOINTS - 2; i > s_nSeperateWaypointIndex; i--)
      if (bFree(i)) return TRUE;
  } else {
    for (int i = 0; i <= (bGroup ? MAX_WAYPOINTS - 1 : MAX_WAYPOINTS - 3) && i <= s_nSeperateWaypointIndex; i++)
      if (bFree(i)) return i != s_nSeperateWaypointIndex ? TRUE : FALSE;
  }
  return FALSE;
}
}  // namespace

BOOLEAN T_NAV_bThereIsMoreRoomForGroup(BOOLEAN bNotShared) { return bMoreRoom(bNotShared, TRUE); }
BOOLEAN T_NAV_bThereIsMoreRoomForWP(BOOLEAN bWpNotShared) { return bMoreRoom(bWpNotShared, FALSE); }
S16 T_NAV_s16GetMaxShareWaypointIndex(void) { return (S16)s_nMaxShareWaypointIndex; }
S16 T_NAV_s16GetMinLockWaypointIndex(void) { return (S16)s_nMinLockWaypointIndex; }

BOOLEAN T_NAV_TWR_bDisableShareLockSeperator(BOOLEAN bDisable) {
  const BOOLEAN bOld = s_bDisableShareLockSeperator;
  s_bDisableShareLockSeperator = bDisable;
  return bOld;
}
