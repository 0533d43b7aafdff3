// Group slots in this unit's waypoint table, a data space and the card
// import buffer.
//
// A slot written here is durable when the writer returns (the store's
// record write replaces the file whole), so the tree operations above order
// their writes: a new body or header before the slot that links it, a body
// unlinked before it is freed. A reserved slot (status 63) is never written
// to flash: a crash between its allocation and its first write leaves a free
// slot behind. Records read from a data space or a card buffer came from
// another unit: they are served by status only, and every index taken from
// them is range-checked by the callers.
#include "navdata/t_nav_group_slot.h"

#include <cstring>

#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_place.h"
#include "navdata/t_nav_waypoint.h"
#include "navmanager/t_nav_group.h"

WAYPOINT* s_pWaypoint_MMC = nullptr;

namespace {

char s_sSlotNote[64];

void vSlotNote(const char* pcWhy) {
  std::strcpy(s_sSlotNote, "Set Group Slot ERR: ");
  std::strncat(s_sSlotNote, pcWhy, sizeof s_sSlotNote - std::strlen(s_sSlotNote) - 1);
  T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(s_sSlotNote, 2);
}

GROUP_SLOT* pAsGroup(WAYPOINT* p) {
  return p != nullptr && T_NAV_bIsGroupStatus(p->u8Status) ? reinterpret_cast<GROUP_SLOT*>(p) : nullptr;
}

void vReserve(WAYPOINT& w) {
  std::memset(&w, 0, sizeof w);
  w.u8Status = WPT_STATUS_GROUP_RESERVED;
}

int nSpaceSize(const NAV_DATA_SPACE* pData) {
  return pData->u16WaypointCount < MAX_WAYPOINTS ? pData->u16WaypointCount : MAX_WAYPOINTS;
}

}  // namespace

U16 T_NAV_nAllocGroupSlot(BOOLEAN bNotShared) {
  int nSlot = -1;
  if (!s_bDisableShareLockSeperator) {
    if (s_nMaxShareWaypointIndex == s_nSeperateWaypointIndex || s_nMinLockWaypointIndex == s_nSeperateWaypointIndex)
      T_NAV_TWR_vStatisticWaypointStore(FALSE);
    if (s_nSeperateWaypointIndex != 0 && s_nMinLockWaypointIndex != 0 &&
        (s_nSeperateWaypointIndex == s_nMaxShareWaypointIndex || s_nSeperateWaypointIndex == s_nMinLockWaypointIndex))
      return NAV_NO_ITEM;
    if (bNotShared) {
      for (int i = MAX_WAYPOINTS - 1; i > s_nSeperateWaypointIndex && i >= 0; i--)
        if (s_Waypoint[0][i].u8Status == WPT_STATUS_FREE) {
          nSlot = i;
          break;
        }
    } else {
      for (int i = 0; i < s_nSeperateWaypointIndex && i < MAX_WAYPOINTS; i++)
        if (s_Waypoint[0][i].u8Status == WPT_STATUS_FREE) {
          nSlot = i;
          break;
        }
    }
  } else {
    if (bNotShared) {
      for (int i = MAX_WAYPOINTS - 1; i >= 0; i--)
        if (s_Waypoint[0][i].u8Status == WPT_STATUS_FREE) {
          nSlot = i;
          break;
        }
    } else {
      for (int i = 0; i < MAX_WAYPOINTS; i++)
        if (s_Waypoint[0][i].u8Status == WPT_STATUS_FREE) {
          nSlot = i;
          break;
        }
    }
    // Slots 0 and 2999 belong to the root header and the separator body.
    if (nSlot < 1 || nSlot > MAX_WAYPOINTS - 2) return NAV_NO_ITEM;
  }
  if (nSlot < 0) return NAV_NO_ITEM;
  vReserve(s_Waypoint[0][nSlot]);
  T_NAV_TWR_vClearHashEntry((U16)nSlot);
  if (bNotShared) {
    if (s_nMinLockWaypointIndex <= 0 || nSlot < s_nMinLockWaypointIndex) s_nMinLockWaypointIndex = nSlot;
  } else {
    if (nSlot > s_nMaxShareWaypointIndex) s_nMaxShareWaypointIndex = nSlot;
  }
  // Every filled slot counts, and the scans reach it, whatever its side.
  if (s_nMaxUsedWaypointIndex[0] < nSlot + 1) s_nMaxUsedWaypointIndex[0] = nSlot + 1;
  s_nWaypointsUsed[0]++;
  if (!s_bDisableShareLockSeperator) {
    if (s_nSeperateWaypointIndex != 0 && s_nMinLockWaypointIndex != 0)
      s_nSeperateWaypointIndex = (s_nMinLockWaypointIndex + s_nMaxShareWaypointIndex) / 2;
    else
      s_nSeperateWaypointIndex = s_nMaxShareWaypointIndex;
  }
  return (U16)(NAV_GROUP_ID_BASE + nSlot);
}

U16 T_NAV_nAllocGroupSlotEX(NAV_DATA_SPACE* pData, BOOLEAN bNotShared) {
  if (pData == nullptr) return T_NAV_nAllocGroupSlot(bNotShared);
  if (pData->pWaypoint == nullptr) return NAV_NO_ITEM;
  const int n = nSpaceSize(pData);
  for (int i = 0; i < n; i++)
    if (pData->pWaypoint[i].u8Status == WPT_STATUS_FREE) {
      vReserve(pData->pWaypoint[i]);
      return (U16)(NAV_GROUP_ID_BASE + i);
    }
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollectionEX(pData, T_NAV_vGetRootGroupIDEx(pData));
  return NAV_NO_ITEM;
}

void T_NAV_vFreeGroupSlot(U16 slotIndex) {
  const int nSlot = T_NAV_nGroupSlotOf(slotIndex);
  if (nSlot < 0) return;
  WAYPOINT& w = s_Waypoint[0][nSlot];
  if (!T_NAV_bIsGroupStatus(w.u8Status)) return;
  std::memset(&w, 0, sizeof w);
  T_NAV_TWR_vClearHashEntry((U16)nSlot);
  if (s_nWaypointsUsed[0] > 0) s_nWaypointsUsed[0]--;
  if (s_nMaxUsedWaypointIndex[0] == nSlot + 1) s_nMaxUsedWaypointIndex[0] = nSlot;
  T_NAV_NVRAM_vDeleteWaypoint((U16)nSlot, TRUE);
}

void T_NAV_vFreeGroupSlotEX(NAV_DATA_SPACE* pData, U16 slotIndex) {
  if (pData == nullptr) return T_NAV_vFreeGroupSlot(slotIndex);
  if (pData->pWaypoint == nullptr || !T_NAV_bIsGroupId(slotIndex)) return;
  const int nSlot = slotIndex & 0x0FFF;
  if (nSlot >= nSpaceSize(pData)) return;
  WAYPOINT& w = pData->pWaypoint[nSlot];
  if (T_NAV_bIsGroupStatus(w.u8Status)) std::memset(&w, 0, sizeof w);
}

GROUP_SLOT* T_NAV_pGetGroupSlot(U16 slotIndex) {
  const int nSlot = T_NAV_nGroupSlotOf(slotIndex);
  return nSlot < 0 ? nullptr : pAsGroup(&s_Waypoint[0][nSlot]);
}

GROUP_SLOT* T_NAV_pGetGroupSlotEX(NAV_DATA_SPACE* pData, U16 slotIndex) {
  if (pData == nullptr) return T_NAV_pGetGroupSlot(slotIndex);
  const int nSlot = T_NAV_nGroupSlotOf(slotIndex);
  if (nSlot < 0 || pData->pWaypoint == nullptr || nSlot >= nSpaceSize(pData)) return nullptr;
  return pAsGroup(&pData->pWaypoint[nSlot]);
}

GROUP_SLOT* T_NAV_pGetGroupSlotFromMMC(U16 slotIndex) {
  if (s_pWaypoint_MMC == nullptr) return nullptr;
  S32 nSlot = -1;
  if (slotIndex == NAV_GROUP_SEPARATOR_ID)
    nSlot = T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC();
  else if (T_NAV_bIsGroupId(slotIndex))
    nSlot = slotIndex & 0x0FFF;
  // The buffer holds 3000 records, whatever index a card file claims.
  if (nSlot < 0 || nSlot >= MAX_WAYPOINTS) return nullptr;
  return pAsGroup(&s_pWaypoint_MMC[nSlot]);
}

BOOLEAN T_NAV_bSetGroupSlot(U16 slotIndex, GROUP_SLOT* pGroupSlot) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  int nSlot;
  if (slotIndex == NAV_GROUP_SEPARATOR_ID) {
    nSlot = NAV_GROUP_SEPARATOR_SLOT;
  } else if ((slotIndex & 0xC000) != 0xC000 || (slotIndex & 0x0FFF) > 2999) {
    vSlotNote("SLOT INDEX INVALID !!!");
    return FALSE;
  } else if ((slotIndex & 0x3FFF) > 3000) {
    return FALSE;
  } else {
    nSlot = slotIndex & 0x0FFF;
  }
  if (pGroupSlot == nullptr) return FALSE;
  const U8 u8Status = pGroupSlot->body.u8Status;
  if (u8Status != WPT_STATUS_GROUP_HEADER && u8Status != WPT_STATUS_GROUP_BODY) return FALSE;
  // The word at offset 2 is a body's next: a body that follows itself would
  // turn every walk of its chain into a circle.
  const U16 u16Next = pGroupSlot->body.u16NextIndex;
  if (T_NAV_bIsGroupId(u16Next) && (int)(u16Next & 0x0FFF) == nSlot) {
    vSlotNote("SLOT LINK ITSELF !!!");
    return FALSE;
  }
  WAYPOINT& w = s_Waypoint[0][nSlot];
  if (w.u8Status == WPT_STATUS_FREE) {
    s_nWaypointsUsed[0]++;
    if (s_nMaxUsedWaypointIndex[0] < nSlot + 1) s_nMaxUsedWaypointIndex[0] = nSlot + 1;
  }
  std::memcpy(&w, pGroupSlot, sizeof w);
  T_NAV_NVRAM_vSaveWaypoint(&w, (U16)nSlot, FALSE);
  return TRUE;
}

BOOLEAN T_NAV_bSetGroupSlotEX(NAV_DATA_SPACE* pData, U16 slotIndex, GROUP_SLOT* pGroupSlot) {
  if (pData == nullptr) return T_NAV_bSetGroupSlot(slotIndex, pGroupSlot);
  if (pData->pWaypoint == nullptr || pGroupSlot == nullptr || !T_NAV_bIsGroupId(slotIndex)) return FALSE;
  const int nSlot = slotIndex & 0x0FFF;
  if (nSlot >= nSpaceSize(pData)) return FALSE;
  const U8 u8Status = pGroupSlot->body.u8Status;
  if (u8Status != WPT_STATUS_GROUP_HEADER && u8Status != WPT_STATUS_GROUP_BODY) return FALSE;
  std::memcpy(&pData->pWaypoint[nSlot], pGroupSlot, sizeof(WAYPOINT));
  return TRUE;
}

namespace {
// The first header whose parent is 0xFFFF: a card or a peer's store written
// in another language, or whose root the user renamed, keeps its tree.
int nFindRoot(const WAYPOINT* p, int n) {
  for (int i = 0; i < n; i++) {
    const GROUP_HEADER* h = reinterpret_cast<const GROUP_HEADER*>(&p[i]);
    if (h->u8Status == WPT_STATUS_GROUP_HEADER && h->u16ParentIndex == NAV_NO_ITEM) return i;
  }
  return -1;
}
}  // namespace

GROUP_SLOT* T_NAV_pGetRootSlotFromMMC(void) {
  if (s_pWaypoint_MMC == nullptr) return nullptr;
  const int i = nFindRoot(s_pWaypoint_MMC, MAX_WAYPOINTS);
  return i < 0 ? nullptr : reinterpret_cast<GROUP_SLOT*>(&s_pWaypoint_MMC[i]);
}

GROUP_SLOT* T_NAV_pGetRootGroupSlotEX(NAV_DATA_SPACE* pData) {
  if (pData == nullptr || pData->pWaypoint == nullptr) return nullptr;
  const int i = nFindRoot(pData->pWaypoint, nSpaceSize(pData));
  return i < 0 ? nullptr : reinterpret_cast<GROUP_SLOT*>(&pData->pWaypoint[i]);
}

U16 T_NAV_vGetRootGroupIDEx(NAV_DATA_SPACE* pData) {
  if (pData == nullptr || pData->pWaypoint == nullptr) return NAV_NO_ITEM;
  const int i = nFindRoot(pData->pWaypoint, nSpaceSize(pData));
  return i < 0 ? NAV_NO_ITEM : (U16)(NAV_GROUP_ID_BASE + i);
}

U16 T_NAV_nReplaceRootGroup(WAYPOINT* pWaypoint, BOOLEAN) {
  if (s_pWaypoint_MMC == nullptr || pWaypoint == nullptr) return NAV_NO_ITEM;
  if (pWaypoint->u8Status != WPT_STATUS_GROUP_HEADER && pWaypoint->u8Status != WPT_STATUS_GROUP_BODY)
    return NAV_NO_ITEM;
  s_pWaypoint_MMC[0] = *pWaypoint;
  if (T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC() < 1) T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(1);
  return 0;
}

U16 T_NAV_nAddGroupFromMMC(WAYPOINT* pWaypoint, BOOLEAN) {
  const S32 n = T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC();
  if (s_pWaypoint_MMC == nullptr || pWaypoint == nullptr || n < 0 || n >= MAX_WAYPOINTS) return NAV_NO_ITEM;
  s_pWaypoint_MMC[n] = *pWaypoint;
  return (U16)n;
}

U16 T_NAV_u16ReplaceRootGroup(WAYPOINT* pWaypoint, BOOLEAN bImport) { return T_NAV_nReplaceRootGroup(pWaypoint, bImport); }
U16 T_NAV_u16GroupAddFromMMC(WAYPOINT* pGroup, BOOLEAN bImport) { return T_NAV_nAddGroupFromMMC(pGroup, bImport); }

int T_NAV_TWR_nGetGroupVisibleCount(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  int n = 0;
  for (const WAYPOINT& w : s_Waypoint[0])
    if (w.u8Status == WPT_STATUS_GROUP_HEADER) n++;
  return n;
}

int T_NAV_TWR_nGetGroupTotalCount(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  int n = 0;
  for (const WAYPOINT& w : s_Waypoint[0])
    if (w.u8Status == WPT_STATUS_GROUP_HEADER || w.u8Status == WPT_STATUS_GROUP_BODY) n++;
  return n;
}
