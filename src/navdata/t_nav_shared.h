// Shared navigation data exchange: the shared region of this unit (waypoint
// and group slots 0..s_nMaxShareWaypointIndex of its own space, route slots
// 0..s_nMaxShareRouteIndex) as bare big-endian records, its zlib CRC-32
// fingerprints, the buffer image networked units trade, storing a received
// region, replacing it from a data space, single-slot saves and deletes and
// the delete that keeps the waypoint table in memory.
#pragma once

#include "navdata/t_nav_data.h"

// The buffer: CRC-32 (u32), W (u16), R (u16), two zero u16, then 28W bytes
// of slots and 128R bytes of routes, all big-endian.
constexpr U32 NAV_SHARED_BUFFER_HEADER = 12;
constexpr U32 NAV_SHARED_BUFFER_MAX = NAV_SHARED_BUFFER_HEADER + 28u * MAX_WAYPOINTS + 128u * MAX_ROUTES;  // 90,412
enum : U8 { NAV_GND_TRACK = 1, NAV_GND_SLOT = 2, NAV_GND_ROUTE = 3, NAV_GND_TREKLA = 4, NAV_GND_GROUP_HEADER = 16,
            NAV_GND_GROUP_BODY = 17 };

// One bare record (no stream header) converted in place.
void T_NAV_DATA_vGNDHostToBigEndian(U8 DataType, U8* pSource);
void T_NAV_DATA_vGNDBigEndianToHost(U8 dataVersion, U8 dataType, U8* pSource);

// Fingerprints (the caller holds RES_NAV_DATA; two must not run at once).
U32 T_NAV_u32HashAllSharedNavData(void);
U32 T_NAV_u32HashAllNavData(void);
U32 T_NAV_u32HashAllSharedNavDataInBuffer(U8* pu8NavData);

// The buffer at p (NAV_SHARED_BUFFER_MAX bytes at most); the address just
// past it. The first form relies on its caller's lock.
U8* T_NAV_pGetGroupNavData(U8* p);
U8* T_NAV_pBufferSendSyncedGroupNavDataBack(U8* p);
U8* T_NAV_pBufferSendSyncedGroupNavDataToConveyra(U8* p);

// Received big-endian slots made the shared region (left in host order).
// Refused, with a log line and nothing changed, when the counts reach the
// locked regions or a record fails its checks.
BOOLEAN T_NAV_vStoreAllSyncedGroupNavDataReceived(WAYPOINT* pNetworkWaypoints, U32 nTotalSyncedWpts,
                                                  ROUTE* pNetworkRoutes, U32 nTotalsyncedRoutes);
// A received buffer of u32Length bytes: stored only when its length agrees
// with its counts and its CRC with its data; FALSE otherwise.
BOOLEAN T_NAV_bStoreSyncedGroupNavDataBuffer(U8* pBuffer, U32 u32Length);
BOOLEAN T_NAV_bReplaceSharedNavDataSpace(NAV_DATA_SPACE* pSrcNavData);

// Single slots (the caller holds RES_NAV_DATA).
void T_NAV_vSaveGpWpSlot(U16 slotIndex, void* pSlotData);
void T_NAV_vSaveRouteSlot(U16 slotIndex, ROUTE* pRoute);
void T_NAV_vDeleteGpWpSlot(U16 slotIndex);
void T_NAV_vDeleteRouteSlot(U16 slotIndex);

void T_NAV_vDeleteAllTracksWaypointsRoutesForKeepDataOnNetwork(BOOLEAN bOverridePointOfSale);

// Checks of a slot or route that came from outside (host order): status
// known, links and route points naming items in range, names terminated
// (terminating is the one change made). Logs what it refuses.
BOOLEAN T_NAV_DATA_bOutsideSlotValid(WAYPOINT* pSlot, U32 u32Index, const char* pcWhere);
BOOLEAN T_NAV_DATA_bOutsideRouteValid(ROUTE* pRoute, U32 u32Index, const char* pcWhere);
