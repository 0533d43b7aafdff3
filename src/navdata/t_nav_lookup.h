// Tables derived from the waypoint slots (hash, duplicates, declutter) and
// the searches other parts make over waypoints and routes.
#pragma once

#include "ais/ais.h"
#include "navdata/t_nav_data.h"

typedef enum : S32 { DCLTR_TABLE_RIGHT = 0, DCLTR_TABLE_LEFT = 1, DCLTR_TABLE_BOTH = 2 } DCLTR_TABLE;
constexpr S32 DECLUTTER_CLEAR = 0x7FFFFFFF;  // no waypoint to the east in the same row
constexpr S32 DECLUTTER_OVERLAP = -1;

// Duplicates and declutter.
void T_NAV_TWR_vSetDuplicateFlag(U32 nSrcIdx, U32 nCompareIdx);
void T_NAV_TWR_vSetDeclutterFlag(U32 nSrcIdx, U32 nCompareIdx, U32 nChartScale, S32* s32DeclutterTable);
void T_NAV_TWR_vInitialScan(void);
void T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE eTable);
void T_NAV_TWR_vDeclutterWaypointsAdd(U32 nAddIndex);
S32* T_NAV_TWR_pGetDeclutterWaypointTable(BOOLEAN bLeftPane);
BOOLEAN T_NAV_TWR_bIsDuplicateWaypoint(U32 u32Index);
U32 T_NAV_TWR_nGetDuplicateWaypointIndex(U32 u32Index);
void T_NAV_TWR_vSetMultiWaypointFlag(BOOLEAN bFlag);
BOOLEAN T_NAV_TWR_bGetMultiWaypointFlag(void);
void T_NAV_TWR_vTemporarilyDisableScanForDuplicates(BOOLEAN bDisable);
void T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(BOOLEAN bDisable);
// The full rebuild of the duplicate tables (unless switched off).
void T_NAV_TWR_vRebuildDuplicates(void);
// The declutter rebuild of one table at a chart scale, whatever the switch.
void T_NAV_TWR_vRebuildDeclutterTable(S32* s32DeclutterTable, U32 nChartScale);
// Entries of a declutter table (one per waypoint id of every space).
constexpr int DECLUTTER_TABLE_IDS = NAV_DATA_SPACES * 4096;
// Counts the changes to the pane tables (a scan, an added waypoint, the
// duplicates found again): a table kept at another scale is rebuilt when
// the count has moved since.
U32 T_NAV_TWR_u32DeclutterChanges(void);

// Hash.
U16 T_NAV_TWR_u16HashWaypoint(WAYPOINT* pWaypoint);
void T_NAV_vUpdateWaypointHashTableItem(U16 index);
void T_NAV_TWR_vClearHashEntry(U16 index);
void T_NAV_TWR_vClearHashTable(void);
// Every entry of this unit's slots recomputed (no counters changed).
void T_NAV_TWR_vRebuildHashTable(void);
U16* T_NAV_TWR_pu16GetWaypointsHash(void);
void T_NAV_TWR_vHashWaypoints(void);
U16 T_NAV_TWR_u16FindWaypoint(WAYPOINT* pWaypoint);
U16 T_NAV_TWR_u16FindWaypointEX(NAV_DATA_SPACE* pData, WAYPOINT* pWaypoint);
BOOLEAN T_NAV_TWR_bIsFlashHashCorrect(void);
void T_NAV_TWR_vSetFlashHashCorrectFlag(BOOLEAN bSetVal);

// Searches.
U16 T_NAV_nFindNearbyWaypoint(POINT ptMM, S32 nWidthMM, S32 nLengthMM, U16 nDirection);
U16 T_NAV_nFindWaypointAtPosition(POINT ptMM, BOOLEAN bIncludeNonLocalWaypoints);
// The AIS target nearest ptMM within fMaxDistNM nautical miles (any
// distance when 0 or less), only while AIS display ("SAIS") is on: TRUE
// with *ppAisInfo on its record in the AIS table, else FALSE and null. The
// caller holds the AIS table's resource 68 while it uses the record.
BOOLEAN T_NAV_bFindNearbyAisTarget(POINT* ptMM, double fMaxDistNM, ais_DeviceInfo** ppAisInfo);
BOOLEAN T_NAV_bWaypointsExist(void);
BOOLEAN T_NAV_bWaypointCompare(WAYPOINT* pWaypoint1, WAYPOINT* pWaypoint2);
BOOLEAN T_NAV_bWaypointUsedInRoute(U32 nIndex, ROUTE* pRoute);
BOOLEAN T_NAV_bWaypointUsedInSavedRoute(U32 nIndex);
U32 T_NAV_vGetRoutesUsingWaypoint(U32 nIndex, S32* routeList);
BOOLEAN T_NAV_bScanWaypoints(S32* pnIndex, WAYPOINT** ppWaypoint, BOOLEAN bOnlyScanRemote);
