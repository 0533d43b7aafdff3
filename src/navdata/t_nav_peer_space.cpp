// The waypoint spaces of networked units.
//
// A peer's waypoint lives only in memory: it is never written to flash,
// never announced to other units again and never moved, so its slot always
// matches the peer's own slot. Every operation holds RES_NAV_DATA (nested
// when the caller holds it), and the duplicate and declutter tables are
// brought up to date under the same hold unless many waypoints are being
// changed at once, when the end of that change rebuilds them.
#include "navdata/t_nav_peer_space.h"

#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_waypoint.h"

namespace {

bool bPeerSpace(int nTable) { return nTable >= 1 && nTable < NAV_DATA_SPACES; }

bool bAccepted(U8 u8Status) {
  return u8Status == WPT_STATUS_SAVED || u8Status == WPT_STATUS_TEMPORARY || u8Status == WPT_STATUS_MOB;
}

U32 u32IdOf(int nTable, U32 nSlot) { return (U32)nTable * 4096u + nSlot; }

}  // namespace

void T_NAV_TWR_vInitWaypointTable(int nTable) {
  if (!bPeerSpace(nTable)) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  for (WAYPOINT& w : s_Waypoint[nTable]) w.u8Status = WPT_STATUS_FREE;
  s_nWaypointsUsed[nTable] = 0;
  s_nMaxUsedWaypointIndex[nTable] = 0;
  if (!T_NAV_TWR_bGetMultiWaypointFlag()) {
    T_NAV_TWR_vRebuildDuplicates();
    T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
  }
}

int T_NAV_TWR_nGetMaxUsedWaypointIndex(int nTable) { return s_nMaxUsedWaypointIndex[nTable]; }

int T_NAV_TWR_nAddNetworkWaypoint(U32 nIndex, WAYPOINT* pWaypoint, int nTable) {
  if (!bPeerSpace(nTable) || pWaypoint == nullptr) return NAV_NO_ITEM;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  WAYPOINT* aSpace = s_Waypoint[nTable];
  if (nIndex == NAV_NO_ITEM) {
    nIndex = MAX_WAYPOINTS;
    for (U32 i = 0; i < (U32)MAX_WAYPOINTS && nIndex == (U32)MAX_WAYPOINTS; i++)
      if (aSpace[i].u8Status == WPT_STATUS_FREE) nIndex = i;
    if (nIndex == (U32)MAX_WAYPOINTS) return NAV_NO_ITEM;
  } else if (nIndex >= (U32)MAX_WAYPOINTS) {
    return NAV_NO_ITEM;
  }
  if (!bAccepted(pWaypoint->u8Status)) return NAV_NO_ITEM;
  WAYPOINT& w = aSpace[nIndex];
  const bool bWasFree = w.u8Status == WPT_STATUS_FREE;
  w = *pWaypoint;
  const U32 u32Id = u32IdOf(nTable, nIndex);
  if (bWasFree) {
    if (s_nMaxUsedWaypointIndex[nTable] < (S32)nIndex + 1) s_nMaxUsedWaypointIndex[nTable] = (S32)nIndex + 1;
    s_nWaypointsUsed[nTable]++;
    if (!T_NAV_TWR_bGetMultiWaypointFlag()) {
      T_NAV_TWR_vSetDuplicateFlag(u32Id, 0);
      T_NAV_TWR_vDeclutterWaypointsAdd(u32Id);
    }
  } else if (!T_NAV_TWR_bGetMultiWaypointFlag()) {
    T_NAV_TWR_vRebuildDuplicates();
    T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
  }
  return (int)u32Id;
}

BOOLEAN T_NAV_TWR_bDeleteNetworkWaypoint(U32 nIndex, int nTable) {
  if (!bPeerSpace(nTable) || nIndex >= (U32)MAX_WAYPOINTS) return FALSE;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  if (s_Waypoint[nTable][nIndex].u8Status != WPT_STATUS_FREE)
    T_NAV_vProcessWaypointDeletion(u32IdOf(nTable, nIndex), FALSE);
  return TRUE;
}
