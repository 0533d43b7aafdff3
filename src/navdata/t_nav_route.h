// The route table: 50 slots of ROUTE, shared routes from slot 0 upward,
// locked ones from slot 49 downward, each saved to its flash file.
#pragma once

#include "navdata/t_nav_data.h"

ROUTE* T_NAV_pGetRoute(U32 nIndex);
void T_NAV_vCopyRoute(U32 nIndex, ROUTE* pRoute);
BOOLEAN T_NAV_bScanRoutes(S32* pnIndex, ROUTE** ppRoute);
void T_NAV_vGetRoutes(U32* pnCount, U16* pnSlots);
U16 T_NAV_TWR_u16GetMaxUsedRoute(void);
U16 T_NAV_u16FindAvailableRoute(BOOLEAN bNotShared);
U16 T_NAV_u16RouteAdd(ROUTE* pRoute);
U16 T_NAV_nAddRoute(ROUTE* pRoute);
U16 T_NAV_u16SaveRouteFromGlidra(ROUTE* pRoute);
void T_NAV_vRouteStore(U32 nIndex, ROUTE* pRoute, BOOLEAN bOverridePointOfSale, BOOLEAN bFromGateway);
// Makes every point a local waypoint first: a networked unit's waypoint is
// replaced by an identical local one or by a new saved copy.
BOOLEAN T_NAV_bSaveRoute(U32 nIndex, ROUTE* pRoute, BOOLEAN bOverridePointOfSale);
BOOLEAN T_NAV_bDeleteRoute(U32 nIndex, BOOLEAN bOverridePointOfSale);
U16 T_NAV_u16FindRoute(ROUTE* pRoute);
U16 T_NAV_u16FindRouteByPts(ROUTE* pRoute);
BOOLEAN T_NAV_bCompareRoutes(ROUTE* pRoute1, ROUTE* pRoute2);
BOOLEAN T_NAV_bCompareRoutes1(ROUTE* pActive, ROUTE* pRoute);
U16 T_NAV_u16MoveRoute(U16 u16Index);
BOOLEAN T_NAV_bProcessRouteWaypoints(U16 nOldIndex, U16 nNewIndex);
void T_NAV_TWR_vStatisticRouteStore(BOOLEAN bOnlyStatistic);
S16 T_NAV_s16GetMaxShareRouteIndex(void);
S16 T_NAV_s16GetMinLockRouteIndex(void);
BOOLEAN T_NAV_bStoreOldRoute(U32 nIndex);
ROUTE* T_NAV_pGetOldRoute(U32 nIndex);
BOOLEAN T_NAV_TWR_bGetNameOfLastRouteStartingAt(U32 u32WaypointId, char* sName);
S32 T_NAV_TWR_s32GetIndexOfLastRouteStartingAt(S32 s32WaypointId);
