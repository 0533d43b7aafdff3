// Store-wide operations.
//
// Deleting everything holds RES_NAV_DATA over all the table work, and calls
// the cursor, menu, target and grid operations only after releasing it (they
// take locks of other tasks). Every flash removal goes through the store's
// point-of-sale rule: in the shop demonstration the stored data stay as
// they are, so a demonstration unit wiped in the shop wakes with the data it
// came with and no route or track names a missing waypoint. The waypoint
// folder is emptied with one pass over its record files rather than one
// removal per slot, and only when a saved or man-overboard waypoint had
// files there; group records lose their files slot by slot, as everywhere
// else, so no stale root can be taken for the new one at the next start.
//
// The duplicate and declutter scans pause during the deletion (every slot
// would rescan them) and resume at its end with one rebuild.
#include "navdata/t_nav_store_ops.h"

#include <cstring>
#include <new>

#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "motorlink/u_glidra.h"
#include "nav/t_nav.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_group_slot.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_neighbours.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_place.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_tracks.h"
#include "navdata/t_nav_trekla.h"
#include "navmanager/t_nav_group.h"
#include "system/h_database.h"

namespace {

BOOLEAN s_bWaypointsRoutesBackuped = FALSE;
WAYPOINT* s_pWaypointsBackup = nullptr;
ROUTE* s_pRoutesBackup = nullptr;
U16 s_cntWaypointsBackup = 0;
U16 s_cntRoutesBackup = 0;

U32 u32Item(const char (&id)[5]) {
  U32 v = NAV_NO_ITEM;
  if (!H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr)) return NAV_NO_ITEM;
  return v;
}

}  // namespace

void T_NAV_vDeleteAllTracksWaypointsRoutes(BOOLEAN bOverridePointOfSale) {
  BOOLEAN bCursor = FALSE, bLast = FALSE, bTarget = FALSE, bGrid = FALSE;
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
    const U32 u32Cursor = u32Item("ICWP"), u32Last = u32Item("CLWC");
    const U32 u32Target = u32Item("ITWP"), u32Grid = u32Item("IGWP");

    for (U32 i = 0; i < (U32)MAX_TRACKS; i++) T_NAV_vDeleteTrack(i, bOverridePointOfSale);

    for (U32 i = 0; i < (U32)MAX_TREKLAS; i++) {
      if (s_Trekla[i].tHeader.nCount != 0) {
        if (s_nTreklasUsed > 0) s_nTreklasUsed--;
        T_NAV_NVRAM_vDeleteTrekla((U16)i, bOverridePointOfSale);
        s_Trekla[i].tHeader.nCount = 0;
      }
      if (i % 5 == 4) T_NAV_vUpdateCursorToWaypointMenuRegistration();
    }
    s_nMaxUsedTreklaIndex = 0;
    U_GLIDRA_vDeleteAllTWR();
    H_DATABASE_bUpdateEverythingS32(FCID("SIID"), 0, 2, D_UNKNOWN, nullptr, 0);

    for (U32 i = 0; i < (U32)MAX_ROUTES; i++) {
      if (s_Route[i].nCount != 0) {
        T_NAV_NVRAM_vDeleteRoute((U16)i, bOverridePointOfSale);
        std::memset(&s_RouteBackup[i], 0, sizeof s_RouteBackup[i]);
      }
    }
    std::memset(s_Route, 0, sizeof s_Route);
    s_nRoutesUsed = 0;

    T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(TRUE);
    T_NAV_TWR_vTemporarilyDisableScanForDuplicates(TRUE);

    BOOLEAN bFolderEmptied = FALSE;
    for (int i = 0; i < MAX_WAYPOINTS; i++) {
      WAYPOINT& w = s_Waypoint[0][i];
      const U8 u8Status = w.u8Status;
      if (u8Status == WPT_STATUS_FREE) continue;
      if (!bFolderEmptied && (u8Status == WPT_STATUS_SAVED || u8Status == WPT_STATUS_MOB)) {
        T_NAV_NVRAM_vDeleteAllWaypointFiles(bOverridePointOfSale);
        bFolderEmptied = TRUE;
      }
      if (T_NAV_bIsGroupStatus(u8Status) && !bFolderEmptied) T_NAV_NVRAM_vDeleteWaypoint((U16)i, bOverridePointOfSale);
      bCursor |= u32Cursor == (U32)i;
      bLast |= u32Last == (U32)i;
      bTarget |= u32Target == (U32)i;
      bGrid |= u32Grid == (U32)i;
      if (s_nWaypointsUsed[0] > 0) s_nWaypointsUsed[0]--;
      const U8 bHide = w.bHide, bNotShared = w.bWpNotShared;
      std::memset(&w, 0, sizeof w);
      w.bHide = bHide;
      w.bWpNotShared = bNotShared;
      if (i + 1 == s_nMaxUsedWaypointIndex[0]) s_nMaxUsedWaypointIndex[0] = i;
      T_NAV_TWR_vClearHashEntry((U16)i);
    }
    s_nMaxUsedWaypointIndex[0] = 0;
    s_nWaypointsUsed[0] = 0;
    H_DATABASE_bUpdateEverythingS32(FCID("SWID"), 0, 2, D_UNKNOWN, nullptr, 0);

    T_NAV_GROUP_DATA_vSetRootGroup(NAV_NO_ITEM);
    T_NAV_GROUP_DATA_bBuildRootGroup();
    if (!T_NAV_GROUP_vKeepInputStateMode()) T_NAV_GROUP_vRefreshData();

    T_NAV_TWR_vStatisticWaypointStore(TRUE);
    T_NAV_TWR_vStatisticRouteStore(TRUE);

    // The scans resume here: left paused, duplicates and decluttering would
    // stay unflagged for every waypoint made until the next start.
    T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(FALSE);
    T_NAV_TWR_vTemporarilyDisableScanForDuplicates(FALSE);
    T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
    T_NAV_NETWORK_vDeleteWaypoint(0, MAX_WAYPOINTS, 0);
  }
  T_NAV_vActivateUpdateHideStatus();
  if (bCursor) T_NAV_vUpdateCursorWaypoint(NO_CURSOR_WAYPOINT);
  if (bLast) T_NAV_vUnregister_Last_Waypoint_Menu();
  if (bTarget) T_NAV_vRemoveTargetNow();
  if (bGrid) T_NAV_vRemoveGridNow();
  T_NAV_vUpdateCursorToWaypointMenuRegistration();
  T_NAV_vUnregister_Last_Saved_Route_Menu();
  log_me("NAVSTORE: every track, path, route, waypoint and group deleted");
}

BOOLEAN T_NAV_bBackupAllWaypointsRoutes(void) {
  if (s_bWaypointsRoutesBackuped) return FALSE;
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_TWR_vStatisticRouteStore(TRUE);
  const int nWaypoints = T_NAV_s16GetMaxShareWaypointIndex() + 1;
  const int nRoutes = T_NAV_s16GetMaxShareRouteIndex() + 1;
  const U16 cntWaypoints = (U16)(nWaypoints < 0 ? 0 : (nWaypoints > MAX_WAYPOINTS ? MAX_WAYPOINTS : nWaypoints));
  const U16 cntRoutes = (U16)(nRoutes < 0 ? 0 : (nRoutes > MAX_ROUTES ? MAX_ROUTES : nRoutes));
  auto* pW = new (std::nothrow) WAYPOINT[cntWaypoints == 0 ? 1 : cntWaypoints];
  auto* pR = new (std::nothrow) ROUTE[cntRoutes == 0 ? 1 : cntRoutes];
  if (pW == nullptr || pR == nullptr) {
    delete[] pW;
    delete[] pR;
    return FALSE;
  }
  std::memcpy(pW, s_Waypoint[0], sizeof(WAYPOINT) * cntWaypoints);
  std::memcpy(pR, s_Route, sizeof(ROUTE) * cntRoutes);
  delete[] s_pWaypointsBackup;
  delete[] s_pRoutesBackup;
  s_pWaypointsBackup = pW;
  s_pRoutesBackup = pR;
  s_cntWaypointsBackup = cntWaypoints;
  s_cntRoutesBackup = cntRoutes;
  s_bWaypointsRoutesBackuped = TRUE;
  return TRUE;
}

void T_NAV_vSolidStoreAllWaypointsRoutes(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  // One folder flush for the 3050 files, not one each.
  T_NAV_NVRAM_vBatchChanges(TRUE);
  for (int i = 0; i < MAX_WAYPOINTS; i++) T_NAV_NVRAM_vSaveWaypoint(&s_Waypoint[0][i], (U16)i, FALSE);
  for (int i = 0; i < MAX_ROUTES; i++) {
    T_NAV_NVRAM_vSaveRoute(&s_Route[i], (U16)i, FALSE);
    s_RouteBackup[i] = s_Route[i];
  }
  T_NAV_NVRAM_vBatchChanges(FALSE);
}

BOOLEAN T_NAV_bRestoreAllWaypointsRoutes(void) {
  if (!s_bWaypointsRoutesBackuped) return FALSE;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_TWR_vStatisticRouteStore(TRUE);
  T_NAV_NVRAM_vBatchChanges(TRUE);
  for (int i = 0; i < s_cntWaypointsBackup; i++) {
    s_Waypoint[0][i] = s_pWaypointsBackup[i];
    T_NAV_NVRAM_vSaveWaypoint(&s_Waypoint[0][i], (U16)i, FALSE);
  }
  const int nMaxWaypoint = T_NAV_s16GetMaxShareWaypointIndex();
  for (int i = s_cntWaypointsBackup; i <= nMaxWaypoint && i < MAX_WAYPOINTS; i++) {
    std::memset(&s_Waypoint[0][i], 0, sizeof s_Waypoint[0][i]);
    T_NAV_NVRAM_vDeleteWaypoint((U16)i, FALSE);
  }
  for (int i = 0; i < s_cntRoutesBackup; i++) {
    s_Route[i] = s_pRoutesBackup[i];
    s_RouteBackup[i] = s_Route[i];
    T_NAV_NVRAM_vSaveRoute(&s_Route[i], (U16)i, FALSE);
  }
  const int nMaxRoute = T_NAV_s16GetMaxShareRouteIndex();
  for (int i = s_cntRoutesBackup; i <= nMaxRoute && i < MAX_ROUTES; i++) {
    std::memset(&s_Route[i], 0, sizeof s_Route[i]);
    std::memset(&s_RouteBackup[i], 0, sizeof s_RouteBackup[i]);
    T_NAV_NVRAM_vDeleteRoute((U16)i, FALSE);
  }
  T_NAV_NVRAM_vBatchChanges(FALSE);
  // The counts follow the slots put back.
  s_nWaypointsUsed[0] = 0;
  s_nMaxUsedWaypointIndex[0] = 0;
  for (int i = 0; i < MAX_WAYPOINTS; i++)
    if (s_Waypoint[0][i].u8Status != WPT_STATUS_FREE) {
      s_nWaypointsUsed[0]++;
      s_nMaxUsedWaypointIndex[0] = i + 1;
    }
  s_nRoutesUsed = 0;
  for (const ROUTE& r : s_Route) s_nRoutesUsed += r.nCount != 0 || r.u32DateTime != 0;
  T_NAV_TWR_vRebuildHashTable();
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_TWR_vStatisticRouteStore(TRUE);
  s_bWaypointsRoutesBackuped = FALSE;
  return TRUE;
}
