// The internal flash store of the navigation data: one file per record in
// the folders wpts, routes, tracks, treklas (and cr_track for the current
// track log) of the base directory.
#pragma once

#include "navdata/t_nav_data.h"

constexpr U32 NAV_FS_VERSION = 147984;  // the store's format word, 0x24210
constexpr U32 NAV_FILE_HEADER_SIZE = 8;
enum : U8 { NAV_FILE_TRACK = 1, NAV_FILE_WAYPOINT = 2, NAV_FILE_ROUTE = 3, NAV_FILE_TREKLA = 4 };

// The folder of a record type ("<base>/wpts" ...), or of the current-track log
// with type 0.
const char* T_NAV_NVRAM_pcFolder(U8 u8Type);

void T_NAV_NVRAM_vInit(void);
void T_NAV_NVRAM_vErase(void);
void T_NAV_NVRAM_vScan(TRACK_HEADER* pTrackHeaders, WAYPOINT* pWaypoints, int* pnWaypointsUsed, ROUTE* pRoutes);
void T_NAV_NVRAM_vScanTrekla(TREKLA* pTreklas, int* pnTreklasUsed);
void T_NAV_NVRAM_vScanData(void* pTable, const char* pcFolder, int* pnCount);

void T_NAV_NVRAM_vSaveWaypoint(const WAYPOINT* pWaypoint, U16 u16Index, BOOLEAN bOverridePointOfSale);
void T_NAV_NVRAM_vSaveRoute(const ROUTE* pRoute, U16 u16Index, BOOLEAN bOverridePointOfSale);
void T_NAV_NVRAM_vSaveTrack(const TRACK* pTrack, U16 u16Index, BOOLEAN bOverridePointOfSale);
void T_NAV_NVRAM_vSaveTrekla(const TREKLA* pTrekla, U16 u16Index, BOOLEAN bOverridePointOfSale);
void T_NAV_NVRAM_vDeleteWaypoint(U16 u16Index, BOOLEAN bOverridePointOfSale);
void T_NAV_NVRAM_vDeleteRoute(U16 u16Index, BOOLEAN bOverridePointOfSale);
void T_NAV_NVRAM_vDeleteTrack(U16 u16Index, BOOLEAN bOverridePointOfSale);
void T_NAV_NVRAM_vDeleteTrekla(U16 u16Index, BOOLEAN bOverridePointOfSale);
// Removes every record file of the waypoint folder (waypoints and group
// records; files set aside as unreadable stay), under the same rule.
void T_NAV_NVRAM_vDeleteAllWaypointFiles(BOOLEAN bOverridePointOfSale);

// Takes RES_STATIC_TRACK and loads the saved track into the shared buffer;
// never null: a missing or unreadable file gives an empty track (count 0).
// The caller releases the buffer with T_NAV_NVRAM_vReleaseTrack.
TRACK* T_NAV_NVRAM_pLoadTrack(int nIndex);
void T_NAV_NVRAM_vReleaseTrack(void);
// Track nIndex's file as stored (file header, then the record in the store's
// byte order) into pImage of NAV_FILE_HEADER_SIZE + TRACK_RECORD_SIZE bytes;
// FALSE when it is missing, short or of another version.
BOOLEAN T_NAV_NVRAM_bReadTrackImage(int nIndex, U8* pImage);

// Start-up repair of old waypoint files.
void T_NAV_DATA_vFixBadPinholdIcon(U16 u16Index, U8 u8Version, WAYPOINT* pWaypoint);
void T_NAV_DATA_vRewriteFlaggedWaypoints(WAYPOINT* pWaypoints);

// Called after each change of a store file ("write", "rename", "unlink",
// "aside") with its path, and after each flush of a folder ("flush") with
// the folder's, for the crash tests; null for none.
typedef void (*NAV_NVRAM_STEP_HOOK)(const char* pcStep, const char* pcPath);
void T_NAV_NVRAM_vSetStepHook(NAV_NVRAM_STEP_HOOK pfHook);

// TRUE starts a batch of changes, whose folders are flushed once when it
// ends (FALSE) rather than after every record written; removals still
// flush at once. The multi-waypoint flag of the lookup tables drives it.
void T_NAV_NVRAM_vBatchChanges(BOOLEAN bBatch);
