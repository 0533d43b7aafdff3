// The waypoint table of this unit (row 0 of s_Waypoint) and the start-up of
// every navigation table.
//
// Every change holds RES_NAV_DATA across the slot change, its flash file,
// its announcement to networked units and the refresh of the lookup tables,
// so a reader holding the lock never sees a slot whose derived tables lag
// behind. Only saved and man-overboard waypoints (status 1 and 3) have a
// flash file; temporary ones (go-to targets, route origins) live in memory
// only. T_NAV_bDeleteWaypoint takes the lock and leaves its release to the
// deletion tail, which must refresh the cursor menus without it.
#include "navdata/t_nav_waypoint.h"

#include <cstdio>
#include <cstring>

#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "motorlink/u_glidra_common.h"
#include "nav/t_nav.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_neighbours.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_place.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_store.h"
#include "navmanager/t_nav_group.h"
#include "system/h_database.h"

namespace {

constexpr S32 MAX_WAYPOINT_COUNTER = 99999;

S32 s_bTemporarilyEnableCLWCUpdateForAllModels;
S32 s_nMaxUsedWaypointIndex_MMC;

// Decides which added waypoints get a file and which ones T_NAV_TWR_nGetWaypointCount counts. A
// new lasting status has to be listed here, or T_NAV_u16WaypointAdd would keep it in memory only.
BOOLEAN bFlashed(const WAYPOINT& w) {
  return w.u8Status == WPT_STATUS_SAVED || w.u8Status == WPT_STATUS_MOB ? TRUE : FALSE;
}

U32 u32Now(void) {
  U32 t = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("IDTM"), &t, &bValid, nullptr) || !bValid) return 0;
  return t;
}

S32 s32FetchCounter(void) {
  S32 n = 0;
  if (!H_DATABASE_bFetchS32(FCID("SWID"), &n, nullptr, nullptr)) return 0;
  return n;
}

// A failed fetch gives FALSE, so a missing item does not count as holding the slot. The array
// parameter accepts only ids of four characters and a terminator.
BOOLEAN bItemHolds(const char (&id)[5], U32 nIndex) {
  U32 v = NAV_NO_ITEM;
  return H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr) && v == nIndex ? TRUE : FALSE;
}

// Sets the new slot's duplicate flag and its entries in both declutter tables.
void vFlagNewSlot(U32 nSlot) {
  if (T_NAV_TWR_bGetMultiWaypointFlag()) return;
  T_NAV_TWR_vSetDuplicateFlag(nSlot, 0);
  T_NAV_TWR_vDeclutterWaypointsAdd(nSlot);
}

// A networked unit's waypoint as a local one; u8Status 0 keeps the record's.
U16 u16Localise(U16 u16Id, U8 u8Status) {
  if (T_NAV_TWR_bIsLocalWaypoint(u16Id) || u16Id == NAV_NO_ITEM) return u16Id;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  WAYPOINT* p = T_NAV_pGetWaypoint(u16Id);
  if (p == nullptr || p->u8Status == WPT_STATUS_FREE) return NAV_NO_ITEM;
  // Works on a copy, so a changed status does not reach the networked unit's row.
  WAYPOINT w = *p;
  const U16 u16Local = T_NAV_GROUP_u16FindWaypoint(&w);
  // An equal local waypoint is reused as it stands, without u8Status, so repeated calls do not
  // fill the table with copies.
  if (u16Local != NAV_NO_ITEM) return u16Local;
  if (u8Status != 0) w.u8Status = u8Status;
  return T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
}

}  // namespace

void T_NAV_vInitTracksWaypointsRoutes(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  // Both scans are held off until the tables and groups are loaded, and are allowed again near the
  // end; an early return between the two would leave them off.
  T_NAV_TWR_vTemporarilyDisableScanForDuplicates(TRUE);
  T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(TRUE);
  std::memset(s_TrackHeader, 0, sizeof s_TrackHeader);
  for (int s = 0; s < NAV_DATA_SPACES; s++) {
    for (WAYPOINT& w : s_Waypoint[s]) {
      w.u8Status = 0;
      w.bHide = 0;
      w.bWpNotShared = 0;
    }
    s_nMaxUsedWaypointIndex[s] = 0;
    s_nWaypointsUsed[s] = 0;
  }
  T_NAV_TWR_vClearHashTable();
  for (ROUTE& r : s_Route) {
    r.nCount = 0;
    r.u32DateTime = 0;
  }
  for (TREKLA& t : s_Trekla) t.tHeader.nCount = 0;

  T_NAV_NVRAM_vInit();
  int nBound = 0;
  // nBound is taken as one past the last loaded slot, and the count below walks up to it. The hash
  // table was cleared above and is rebuilt once, after the rows are complete.
  T_NAV_NVRAM_vScan(s_TrackHeader, s_Waypoint[0], &nBound, s_Route);
  T_NAV_DATA_vRewriteFlaggedWaypoints(s_Waypoint[0]);
  s_nMaxUsedWaypointIndex[0] = nBound;
  for (int i = 0; i < nBound; i++)
    if (s_Waypoint[0][i].u8Status != WPT_STATUS_FREE) s_nWaypointsUsed[0]++;
  T_NAV_TWR_vRebuildHashTable();

  s_nRoutesUsed = 0;
  for (ROUTE& r : s_Route) {
    // A route is free only when it has neither points nor a time, so a dated route without points
    // is kept and counted. The backup is copied after this clean-up and starts out equal to the
    // table.
    if (r.nCount == 0 && r.u32DateTime == 0)
      std::memset(&r, 0, sizeof r);
    else
      s_nRoutesUsed++;
  }
  std::memcpy(s_RouteBackup, s_Route, sizeof s_Route);

  int nTreklas = 0;
  T_NAV_NVRAM_vScanTrekla(s_Trekla, &nTreklas);
  s_nMaxUsedTreklaIndex = nTreklas;
  s_nTreklasUsed = 0;
  for (int i = 0; i < MAX_TREKLAS; i++) {
    TREKLA& t = s_Trekla[i];
    if (t.tHeader.nCount == 0) continue;
    if (t.tHeader.nCount > (U32)MAX_TREKLA_POINTS) {
      // Kept on the flash as it is; the table leaves the slot free.
      log_me("NAVSTORE: path %d refused: %u points (at most %d)", i, (unsigned)t.tHeader.nCount, MAX_TREKLA_POINTS);
      t.tHeader.nCount = 0;
      continue;
    }
    s_nTreklasUsed++;
    // The precision stops the print at 11 characters, as the name's terminator is checked only
    // below.
    log_me("NAVSTORE: path %d, %u points, %.11s", i, (unsigned)t.tHeader.nCount, t.tHeader.sName);
    BOOLEAN bChanged = FALSE;
    // A name that fills all 12 bytes is cut to 11 characters. Its UID is set to 0 so that the next
    // test derives a new one from the shortened name.
    if (strnlen(t.tHeader.sName, sizeof t.tHeader.sName) >= 12) {
      t.tHeader.sName[11] = '\0';
      t.tHeader.u64UID = 0;
      bChanged = TRUE;
    }
    // Bits 44 to 47 of a UID must hold 6: 0x600000000000 is kept, 0x500000000000 is replaced. The
    // repaired record is saved, so the next start finds it in order.
    if (t.tHeader.u64UID == 0 || ((t.tHeader.u64UID >> 44) & 0xF) != 6) {
      t.tHeader.u64UID = U_GLIDRA_COMMON_u64TreklaUID(t.tHeader.sName, t.tHeader.nCount, t.tHeader.u32DateTime);
      bChanged = TRUE;
    }
    if (bChanged) T_NAV_NVRAM_vSaveTrekla(&t, (U16)i, TRUE);
  }
  log_me("NAVSTORE: %d paths", (int)s_nTreklasUsed);

  // Needs the loaded waypoints, since the maximum comes from their names. With a stored counter of
  // 12 and a waypoint "WP0040" the counter becomes 40; a stored 120000 is cut to 99999. An
  // unchanged value is not written.
  const S32 nCounter = s32FetchCounter();
  S32 nMax = T_NAV_s32GetMaxWayPointCounter();
  if (nMax > MAX_WAYPOINT_COUNTER) nMax = MAX_WAYPOINT_COUNTER;
  if (nMax != nCounter) H_DATABASE_bUpdateValueS32(FCID("SWID"), nMax, 2);

  T_NAV_GROUP_DATA_vInitGroups();
  T_NAV_TWR_vTemporarilyDisableScanForDuplicates(FALSE);
  T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(FALSE);
  // The group tree's bodies take waypoint slots too; the line tells them apart.
  int nGroupSlots = 0;
  for (int i = 0; i < MAX_WAYPOINTS; i++) {
    const U8 u8Status = s_Waypoint[0][i].u8Status;
    nGroupSlots += u8Status == WPT_STATUS_GROUP_HEADER || u8Status == WPT_STATUS_GROUP_BODY ||
                   u8Status == WPT_STATUS_GROUP_RESERVED;
  }
  log_me("NAVSTORE: %d waypoints, %d routes loaded, %d group slots", (int)s_nWaypointsUsed[0] - nGroupSlots,
         (int)s_nRoutesUsed, nGroupSlots);
}

// The slot is completed first, with name and time, and only then goes to the flash, the network
// and the hash table, so they all get the same record. The caller's record is not changed.
// pWaypoint must not be null, and group statuses are refused.
U16 T_NAV_u16WaypointAdd(WAYPOINT* pWaypoint, BOOLEAN bImport, BOOLEAN bFromGateway) {
  const U8 u8Status = pWaypoint->u8Status;
  if (u8Status != WPT_STATUS_SAVED && u8Status != WPT_STATUS_TEMPORARY && u8Status != WPT_STATUS_MOB)
    return NAV_NO_ITEM;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U16 u16Slot = T_NAV_TWR_u16PlaceWaypoint(pWaypoint->bWpNotShared, u8Status == WPT_STATUS_MOB ? 0 : 6);
  if (u16Slot == NAV_NO_ITEM) return NAV_NO_ITEM;
  WAYPOINT& w = s_Waypoint[0][u16Slot];
  w = *pWaypoint;
  // An import keeps its empty name; otherwise the default name is filled in and cut to fit the
  // field.
  if (!bImport && w.sName[0] == '\0') {
    const char* pcName = T_NAV_GROUP_pGetDefaultWaypointName();
    std::strncpy(w.sName, pcName, sizeof w.sName - 1);
    w.sName[sizeof w.sName - 1] = '\0';
  }
  if (w.u32DateTime == 0) w.u32DateTime = u32Now();
  if (s_nMaxUsedWaypointIndex[0] < u16Slot + 1) s_nMaxUsedWaypointIndex[0] = u16Slot + 1;
  if (bFlashed(w)) {
    T_NAV_NVRAM_vSaveWaypoint(&w, u16Slot, FALSE);
    T_NAV_vPublishLastWaypoint(u16Slot);
  }
  s_nWaypointsUsed[0]++;
  T_NAV_NETWORK_vAddWaypoint(u16Slot, 1, &w);
  T_NAV_vUpdateWaypointHashTableItem(u16Slot);
  vFlagNewSlot(u16Slot);
  return u16Slot;
}

U16 T_NAV_nAddWaypoint(WAYPOINT* pWaypoint, BOOLEAN bImport) { return T_NAV_u16WaypointAdd(pWaypoint, bImport, FALSE); }

U16 T_NAV_u16SaveWaypointFromGlidra(WAYPOINT* pWaypoint) {
  const U16 u16Id = T_NAV_u16WaypointAdd(pWaypoint, FALSE, FALSE);
  // A temporary waypoint stops here: it is not linked to the default group, made visible or
  // highlighted.
  if (u16Id == NAV_NO_ITEM || pWaypoint->u8Status == WPT_STATUS_TEMPORARY) return u16Id;
  T_NAV_GROUP_vSetWaypointVisible(u16Id);
  T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetDefaultGroup(), u16Id);
  T_NAV_GROUP_vSetCurrentHighlight(u16Id);
  return u16Id;
}

// Keeps the status, so the copy of a saved waypoint gets a flash file here, while
// T_NAV_TWR_u16MakeLocal adds one that lives in memory only.
U16 T_NAV_TWR_u16CopyLocal(U16 u16CurrentWaypoint) { return u16Localise(u16CurrentWaypoint, 0); }
U16 T_NAV_TWR_u16MakeLocal(U16 u16CurrentWaypoint) { return u16Localise(u16CurrentWaypoint, WPT_STATUS_TEMPORARY); }

void T_NAV_vSaveWaypoint(U32 nIndex, WAYPOINT* pWaypoint, BOOLEAN bOverridePointOfSale, BOOLEAN bFromGateway) {
  if (nIndex == NAV_NO_ITEM || !T_NAV_TWR_bIsLocalWaypoint(nIndex)) return;
  const U32 nSlot = (U32)T_NAV_DATA_nSlotOf(nIndex);
  if (nSlot >= MAX_WAYPOINTS) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  WAYPOINT& w = s_Waypoint[0][nSlot];
  // Has to come before the copy, which overwrites the status that tells a free slot from an edited
  // one.
  if (w.u8Status == WPT_STATUS_FREE) s_nWaypointsUsed[0]++;
  w = *pWaypoint;
  // Whatever status the caller passes, the slot ends up saved or man-overboard, so writing the
  // file below is right for both.
  if (w.u8Status != WPT_STATUS_MOB) w.u8Status = WPT_STATUS_SAVED;
  if (s_nMaxUsedWaypointIndex[0] < (S32)nSlot + 1) s_nMaxUsedWaypointIndex[0] = (S32)nSlot + 1;
  T_NAV_NVRAM_vSaveWaypoint(&w, (U16)nSlot, bOverridePointOfSale);
  T_NAV_NETWORK_vEditWaypoint((U16)nSlot, 1, &w, 0);
  T_NAV_vUpdateWaypointHashTableItem((U16)nSlot);
}

// The result says whether a saved or man-overboard waypoint was deleted: a temporary one is
// deleted too but gives FALSE. After the lock is taken there must be no early return, because
// T_NAV_vProcessWaypointDeletion releases it.
BOOLEAN T_NAV_bDeleteWaypoint(U32 nIndex, BOOLEAN bOverridePointOfSale) {
  WAYPOINT* p = T_NAV_pGetWaypoint(nIndex);
  if (p == nullptr || p->u8Status == WPT_STATUS_FREE) return FALSE;
  L_MUTEX_LockWait(RES_NAV_DATA);
  // Read before the deletion tail sets the status to free, as the return value depends on it.
  const BOOLEAN bSaved = bFlashed(*p);
  const int nSpace = T_NAV_DATA_nSpaceOf(nIndex);
  const int nSlot = T_NAV_DATA_nSlotOf(nIndex);
  if (bSaved) {
    // Only row 0 has flash files and hash entries here; for another unit's waypoint just the
    // announcement and the tail apply.
    if (nSpace == 0) {
      T_NAV_TWR_vClearHashEntry((U16)nSlot);
      T_NAV_NVRAM_vDeleteWaypoint((U16)nSlot, bOverridePointOfSale);
    }
  }
  T_NAV_NETWORK_vDeleteWaypoint((U16)nSlot, 1, nSpace);
  T_NAV_vProcessWaypointDeletion(nIndex, TRUE);
  return bSaved;
}

// With bUnLock TRUE the caller hands over its lock, which is released even when the index leads to
// no slot. With FALSE the caller keeps it.
void T_NAV_vProcessWaypointDeletion(U32 nIndex, BOOLEAN bUnLock) {
  WAYPOINT* p = T_NAV_pGetWaypoint(nIndex);
  if (p != nullptr) {
    const int nSpace = T_NAV_DATA_nSpaceOf(nIndex);
    const int nSlot = T_NAV_DATA_nSlotOf(nIndex);
    p->u8Status = WPT_STATUS_FREE;
    // The bound drops by one slot and does not search for the next used one. With slots 3 and 7 in
    // use it is 8, and deleting 7 leaves 7, not 4, so walks up to it must still skip free slots.
    if (nSlot + 1 == s_nMaxUsedWaypointIndex[nSpace]) s_nMaxUsedWaypointIndex[nSpace] = nSlot;
    if (s_nWaypointsUsed[nSpace] > 0) s_nWaypointsUsed[nSpace]--;
    // Items that name the deleted slot are dropped, or they would point at whatever waypoint takes
    // the slot next. The grid is checked only when the waypoint is not the target.
    if (bItemHolds("ICWP", nIndex)) T_NAV_vUpdateCursorWaypoint(NO_CURSOR_WAYPOINT);
    if (bItemHolds("CLWC", nIndex)) T_NAV_vUnregister_Last_Waypoint_Menu();
    if (bItemHolds("ITWP", nIndex))
      T_NAV_vRemoveTargetNow();
    else if (bItemHolds("IGWP", nIndex))
      T_NAV_vRemoveGridNow();
    if (!T_NAV_TWR_bGetMultiWaypointFlag()) {
      T_NAV_TWR_vRebuildDuplicates();
      T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
    }
  }
  if (bUnLock) L_MUTEX_Unlock(RES_NAV_DATA);
  T_NAV_vUpdateCursorToWaypointMenuRegistration();
}

BOOLEAN T_NAV_bClearTemporaryWaypoint(U32 nIndex) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  WAYPOINT* p = T_NAV_pGetWaypoint(nIndex);
  // Other statuses are refused, so a saved waypoint cannot be wiped here while its flash file
  // remains.
  if (p == nullptr || p->u8Status != WPT_STATUS_TEMPORARY) return FALSE;
  std::memset(p, 0, sizeof *p);
  if (!T_NAV_TWR_bGetMultiWaypointFlag()) T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
  return TRUE;
}

BOOLEAN T_NAV_bDeleteTemporaryWaypoint(U32 nIndex) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  WAYPOINT* p = T_NAV_pGetWaypoint(nIndex);
  if (p == nullptr || p->u8Status != WPT_STATUS_TEMPORARY) return FALSE;
  const int nSpace = T_NAV_DATA_nSpaceOf(nIndex);
  // Freed before the duplicates are rebuilt, so the slot no longer counts as a waypoint there. The
  // rest of the record is zeroed last.
  p->u8Status = WPT_STATUS_FREE;
  if (s_nWaypointsUsed[nSpace] > 0) s_nWaypointsUsed[nSpace]--;
  T_NAV_NETWORK_vDeleteWaypoint((U16)T_NAV_DATA_nSlotOf(nIndex), 1, nSpace);
  T_NAV_TWR_vRebuildDuplicates();
  std::memset(p, 0, sizeof *p);
  return TRUE;
}

// The waypoint keeps its slot, so its id stays valid and s_nWaypointsUsed needs no change: the
// slot was counted when it was added. This is where it first gets a flash file.
void T_NAV_vMakeWaypointPermanent(U32 nIndex) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  WAYPOINT* p = T_NAV_pGetWaypoint(nIndex);
  if (p == nullptr || p->u8Status != WPT_STATUS_TEMPORARY || !T_NAV_TWR_bIsLocalWaypoint(nIndex)) return;
  p->u8Status = WPT_STATUS_SAVED;
  const U16 u16Slot = (U16)T_NAV_DATA_nSlotOf(nIndex);
  T_NAV_NVRAM_vSaveWaypoint(p, u16Slot, FALSE);
  T_NAV_NETWORK_vEditWaypoint(u16Slot, 1, p, 0);
  T_NAV_vUpdateWaypointHashTableItem(u16Slot);
}

// *pWaypoint stays untouched when there is no such slot. A free slot is copied as well, so the
// caller has to look at the status.
void T_NAV_vCopyWaypoint(U32 nIndex, WAYPOINT* pWaypoint) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const WAYPOINT* p = T_NAV_pGetWaypoint(nIndex);
  if (p != nullptr) *pWaypoint = *p;
}

void T_NAV_vCopyWaypointName(U32 nIndex, char* sName, U32 nLimit) {
  // A limit of 0 has to leave first, or nLimit - 1 would wrap to a huge length. With a limit of 5,
  // four characters are copied and the terminator goes to index 4. For a free slot sName is not
  // written.
  if (nLimit == 0) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const WAYPOINT* p = T_NAV_pGetWaypoint(nIndex);
  if (p == nullptr || p->u8Status == WPT_STATUS_FREE) return;
  const U32 n = nLimit - 1 < (U32)WAYPOINT_NAME_SIZE ? nLimit - 1 : (U32)WAYPOINT_NAME_SIZE;
  std::strncpy(sName, p->sName, n);
  sName[n < nLimit - 1 ? n : nLimit - 1] = '\0';
}

U8 T_NAV_u8GetWaypointIcon(U32 nIndex) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const WAYPOINT* p = T_NAV_pGetWaypoint(nIndex);
  return p != nullptr && p->u8Status != WPT_STATUS_FREE ? p->u8Icon : 0;
}

void T_NAV_vCopyWaypointPoint(U32 nIndex, POINT* ppt) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const WAYPOINT* p = T_NAV_pGetWaypoint(nIndex);
  if (p != nullptr) *ppt = p->pt;
}

// Covers the rows of all units and leaves out temporary waypoints and group slots, so it can be
// lower than the sum of s_nWaypointsUsed.
int T_NAV_TWR_nGetWaypointCount(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  int n = 0;
  for (int s = 0; s < NAV_DATA_SPACES; s++)
    for (const WAYPOINT& w : s_Waypoint[s])
      if (bFlashed(w)) n++;
  return n;
}

U16 T_NAV_TWR_u16GetMaxUsedWaypoint(void) {
  return s_nMaxUsedWaypointIndex[0] < 1 ? 0 : (U16)s_nMaxUsedWaypointIndex[0];
}
void T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(S32 s32Index) { s_nMaxUsedWaypointIndex_MMC = s32Index; }
S32 T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC(void) { return s_nMaxUsedWaypointIndex_MMC; }

// Characters from the third on must be digits, else the result is 0. "WP0042" gives 42 and "WP12A"
// gives 0. Digits behind another prefix, as in "AB12", and numbers above 9999, as in "WP12345",
// give 1.
S32 T_NAV_s32WaypointNameNumber(const char* sName) {
  const size_t n = strnlen(sName, WAYPOINT_NAME_SIZE);
  for (size_t i = 2; i < n; i++)
    if (sName[i] < '0' || sName[i] > '9') return 0;
  int nNumber = 0;
  if (std::sscanf(sName, "WP%10d", &nNumber) != 1 || nNumber > 9999) return 1;
  return nNumber;
}

S32 T_NAV_s32GetMaxWayPointCounter(void) {
  S32 nMax = s32FetchCounter();
  for (int i = 0; i < s_nMaxUsedWaypointIndex[0] && i < MAX_WAYPOINTS; i++) {
    const WAYPOINT& w = s_Waypoint[0][i];
    // An empty name is skipped because T_NAV_s32WaypointNameNumber would return 1 for it.
    if (w.u8Status < WPT_STATUS_SAVED || w.u8Status > WPT_STATUS_MOB || w.sName[0] == '\0') continue;
    const S32 n = T_NAV_s32WaypointNameNumber(w.sName);
    if (n > nMax) nMax = n;
  }
  return nMax;
}

void T_NAV_vUpdateWaypointCounter(U32 nIndex) {
  if (nIndex >= MAX_WAYPOINTS) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const WAYPOINT& w = s_Waypoint[0][nIndex];
  if (!bFlashed(w)) return;
  const S32 n = T_NAV_s32WaypointNameNumber(w.sName);
  if (n == 0) return;
  const S32 nOld = s32FetchCounter();
  S32 nNew = nOld;
  // The counter rises to a higher name number and otherwise stays, except that a stored value
  // above 99999 is cut back. With 12 stored, "WP0040" gives 40 and "WP0005" changes nothing.
  if (n > nOld)
    nNew = n;
  else if (nOld > MAX_WAYPOINT_COUNTER)
    nNew = MAX_WAYPOINT_COUNTER;
  if (nNew != nOld) H_DATABASE_bUpdateValueS32(FCID("SWID"), nNew, 2);
}

// Takes back one step and stops at 0, so a missing or zero counter is not written.
void T_NAV_vCancelWaypointCounterIncrease(void) {
  const S32 n = s32FetchCounter();
  if (n > 0) H_DATABASE_bUpdateValueS32(FCID("SWID"), n - 1, 2);
}

void T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(BOOLEAN bEnable) {
  s_bTemporarilyEnableCLWCUpdateForAllModels = bEnable;
}
void T_NAV_TWR_vTemporarilyDisableCLWCUpdate(BOOLEAN) {}

// The flag is zero at program start, so "CLWC" is not written from here until
// T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels switches it on.
void T_NAV_vPublishLastWaypoint(U32 nSlot) {
  if (s_bTemporarilyEnableCLWCUpdateForAllModels) H_DATABASE_bUpdateValueU32(FCID("CLWC"), nSlot, 2);
}
