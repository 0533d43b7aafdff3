// Navigation data on SD cards: the record stream (an 8-byte header and a
// big-endian record) of the card files and the PC link, the card folder
// "PELVAR" with DATA.VWR, 000.VT..049.VT and DATA.VTK, the export of the
// unit's data or of the manager's selection, the import of a card into the
// import tables and the merge of those into the unit.
//
// Card files come from other units and PCs: every size, count, index and
// name is checked before use, a record of an unknown kind is skipped by its
// length, a record cut short by the end of its file is dropped, and nothing
// read from a card ever steers a loop or an index unchecked.
#pragma once

#include <cstdio>
#include <string>

#include "graphics/g_bitmap.h"
#include "graphics/u_view.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_waypoint.h"

// ---- The record stream ------------------------------------------------------------
constexpr const char* NAV_CARD_FOLDER = "PELVAR";
constexpr U32 NAV_CARD_HEADER_SIZE = 8;
constexpr U32 NAV_CARD_WAYPOINT_SIZE = NAV_CARD_HEADER_SIZE + WAYPOINT_RECORD_SIZE;  // 36
constexpr U32 NAV_CARD_ROUTE_SIZE = NAV_CARD_HEADER_SIZE + ROUTE_RECORD_SIZE;        // 136
constexpr U32 NAV_CARD_TREKLA_SIZE = NAV_CARD_HEADER_SIZE + NAV_TREKLA_RECORD_SIZE;  // 3080
constexpr U32 NAV_CARD_TRACK_SIZE = NAV_CARD_HEADER_SIZE + TRACK_RECORD_SIZE;        // 131080
constexpr U32 NAV_CARD_BLOCK_SIZE = 1024;
// Older layouts a reader accepts: tracks of version 0 to 2, routes 0 to 2.
constexpr U32 NAV_TRACK_V1_SIZE = 2840;
constexpr U32 NAV_TRACK_V1_DELTAS = 699;
constexpr U32 NAV_TRACK_V2_SIZE = 8040;
constexpr U32 NAV_TRACK_V2_DELTAS = 1999;
constexpr U32 NAV_ROUTE_V1_SIZE = 68;
constexpr U32 NAV_ROUTE_V1_POINTS = 20;
enum : U8 { NAV_CARD_TRACK = 1, NAV_CARD_WAYPOINT = 2, NAV_CARD_ROUTE = 3, NAV_CARD_TREKLA = 4 };

// The header as it is held in memory; on a card u16Size and u16Index are
// big-endian and u16Reserved is copied as it lies.
static_assert(sizeof(NAV_DATA_STRUCTURE_HEADER) == NAV_CARD_HEADER_SIZE);
void T_NAV_DATA_vEncodeCardHeader(const NAV_DATA_STRUCTURE_HEADER* pHeader, U8* p);
void T_NAV_DATA_vDecodeCardHeader(const U8* p, NAV_DATA_STRUCTURE_HEADER* pHeader);

// One record in its card bytes (after the header), field by field. The
// host side is the record of the type (TRACK, WAYPOINT or a group slot,
// ROUTE, TREKLA); the closest-point fields of a path are written and read
// as 0.
void T_NAV_DATA_vEncodeCardRecord(U8 u8Type, const void* pRecord, U8* p);
// A group header's fields after its status and icon bytes (not its name),
// or a group body's, big-endian from p + 2 on, as cards and peers hold them.
void T_NAV_DATA_vPutGroupFieldsBE(BOOLEAN bHeader, const void* pGroup, U8* p);
// In place over a header followed by its record: the host record (as it
// lies in memory after the header) becomes its card bytes.
void T_NAV_DATA_vHostToBigEndian(U8* pItem);
// In place: a card header and record (the current versions of each kind,
// the older track and route layouts) back to host order. A type or
// version it does not take sets the header's u8Type to 0; the record of
// an older layout stays in that layout (T_NAV_DATA_nConvertRecord brings
// it to the current one).
void T_NAV_DATA_vBigEndianToHost(NAV_DATA_STRUCTURE_HEADER* pHeader, U8* pRecord);

// Records of older layouts in host order.
typedef struct {
  U16 u16Count;
  U16 u16FirstDelta;
  U32 u32DateTime;
  POINT ptFirst;
  POINT ptLast;
  S16 aDelta[NAV_TRACK_V2_DELTAS][2];  // 699 used by version 0 and 1
  char sName[TRACK_NAME_SIZE];
} NAV_OLD_TRACK;
typedef struct {
  U32 nCount : 30;
  U32 bHide : 1;
  U32 bRtNotShared : 1;
  U32 u32DateTime;
  U16 anWaypoint[NAV_ROUTE_V1_POINTS];
  char sName[ROUTE_NAME_SIZE];
} ROUTE_V1;

// An old track (u32Deltas entries in its ring) as a current one: first
// delta 0, depths 0, its points walked from ptFirst to rebuild the box.
void T_NAV_DATA_vConvertOldTrack(const NAV_OLD_TRACK* pOld, U32 u32Deltas, TRACK* pNew);
// The source (a header followed by its host record of any accepted
// version) as the current version into pDest (and pDestHeader, when given:
// type and index of the source, the new version and size); the new
// version, 0 for a type it does not know.
int T_NAV_DATA_nConvertRecord(NAV_DATA_STRUCTURE_HEADER* pDestHeader, void* pDest, const U8* pSource);

// Whether a record taken from a card (host order, current version) can be
// trusted by the loops that walk it: counts within their tables, indexes
// within theirs, names terminated. Logs what it refuses.
BOOLEAN T_NAV_DATA_bCardRecordValid(U8 u8Type, U16 u16Index, const void* pRecord);

// Reads the record the header announces (8 bytes as read from the card)
// from the open file, checks it and converts it to the current version in
// host order; pHeader then holds the current version and the host size.
// u32FileSize is the file's size (a track's length comes from it). A heap
// copy the caller frees with H_MEMORY_vFree, or null: unknown kind or
// version (*pbSkip set: the caller may skip u16Size - 8 bytes), short read
// or bad content.
void* T_NAV_DATA_pvReadItem(FILE* pFile, U8* pHeader, U32 u32FileSize, BOOLEAN* pbSkip);
// The same over bytes in memory (the fuzz target and the PC link): pData
// holds nAvail bytes after the header; *pnUsed the bytes the record took.
void* T_NAV_DATA_pvParseItem(U8* pHeader, const U8* pData, U32 nAvail, U32 u32FileSize, U32* pnUsed,
                             BOOLEAN* pbSkip);
// As T_NAV_DATA_pvReadItem, into the caller's pDest of u32DestSize bytes
// (a track needs TRACK_RECORD_SIZE) instead of a heap copy: a reader of
// many records keeps one destination. TRUE when pDest holds the record.
BOOLEAN T_NAV_DATA_bReadItemInto(FILE* pFile, U8* pHeader, U32 u32FileSize, BOOLEAN* pbSkip, void* pDest,
                                 U32 u32DestSize);
// The readers keep their working buffers (about 256 KB) from record to
// record on each thread that reads; this gives back the calling thread's
// once a whole read is done.
void T_NAV_DATA_vFreeReadBuffers(void);

// ---- The block generator ------------------------------------------------------------
typedef enum : S32 { FBS_DONE = 0, FBS_TRACKS = 1, FBS_WAYPOINTS = 2, FBS_ROUTES = 3, FBS_TREKLAS = 4 } FILL_BUFFER_STATE;
// Starts a stream; each fill call holds RES_NAV_DATA for its block only.
void T_NAV_DATA_vFillBufferInit(void);
// Starts a stream at the waypoints (tracks go to files of their own).
void T_NAV_DATA_vFillBufferInitAtWaypoints(void);
// Ends a stream early (a failed write): frees its buffer, releases the lock.
void T_NAV_DATA_vFillBufferAbort(void);
U32 T_NAV_DATA_u32FillBufferSegment(U8* pBlock, U32 u32Ignored);
U32 T_NAV_DATA_u32FillNoGroupBufferSegment(U8* pBlock);
U32 T_NAV_DATA_u32FillSelectedBufferSegment(NAV_DATA_SPACE* pSpace, U8* pBlock);

// ---- Import tables and data spaces --------------------------------------------------
void T_NAV_vInitializeImportingBuffer(void);
void T_NAV_vFreeImportingBuffer(void);
WAYPOINT* T_NAV_pGetWaypointDataSpaceOnMMC(void);
WAYPOINT* T_NAV_pGetWaypointFromMMC(U32 nIndex);
U16 T_NAV_nAddWaypointFromMMC(WAYPOINT* pWaypoint, BOOLEAN bImport);
ROUTE* T_NAV_pGetRouteFromMMC(U32 nSlot);
void T_NAV_vSaveRouteFromMMC(U32 nSlot, ROUTE* pRoute, BOOLEAN bOverridePointOfSale);
TRACK_HEADER* T_NAV_pGetTrackHeaderFromMMC(U32 nSlot);
U16 T_NAV_nAddTrackFromMMC(TRACK* pTrack, U32 u32DateTime, const char* sName, BOOLEAN bOverridePointOfSale);
TREKLA_HEADER* T_NAV_pGetTreklaHeaderFromMMC(U32 nSlot);
U16 T_NAV_nAddTreklaHeaderFromMMC(TREKLA_HEADER* pHeader, U32 u32DateTime, const char* sName,
                                  BOOLEAN bOverridePointOfSale);

// The selected data space of an export of the selection.
void T_NAV_vInitializeNavDataBuffer(void);
void T_NAV_vFreeNavDataBuffer(void);
NAV_DATA_SPACE* T_NAV_nGetSelectNavDataSpace(void);
WAYPOINT* T_NAV_pGetWaypointEX(NAV_DATA_SPACE* pSpace, U32 nId);
U16 T_NAV_nAddWaypointEX(NAV_DATA_SPACE* pSpace, WAYPOINT* pWaypoint, BOOLEAN bImport);
ROUTE* T_NAV_pGetRouteEX(NAV_DATA_SPACE* pSpace, U32 nSlot);
U16 T_NAV_nAddRouteEX(NAV_DATA_SPACE* pSpace, ROUTE* pRoute);
void T_NAV_vSaveRouteEX(NAV_DATA_SPACE* pSpace, U32 nSlot, ROUTE* pRoute, BOOLEAN bOverridePointOfSale);
TRACK_HEADER* T_NAV_pGetTrackHeaderEX(NAV_DATA_SPACE* pSpace, U32 nSlot);
U16 T_NAV_nAddTrackEX(NAV_DATA_SPACE* pSpace, TRACK* pTrack, U32 u32DateTime, const char* sName,
                      BOOLEAN bOverridePointOfSale, U16 u16TrackIndex);
TREKLA_HEADER* T_NAV_pGetTreklaHeaderEX(NAV_DATA_SPACE* pSpace, U32 nSlot);
U16 T_NAV_nAddTreklaHeaderEX(NAV_DATA_SPACE* pSpace, TREKLA_HEADER* pHeader, BOOLEAN bOverridePointOfSale);
BOOLEAN T_NAV_bCompareRoutesEX(ROUTE* pUnitRoute, ROUTE* pRoute, NAV_DATA_SPACE* pSpace);
U16 T_NAV_u16FindRouteEx(ROUTE* pRoute, NAV_DATA_SPACE* pSpace);
BOOLEAN T_NAV_bFindRouteInGroup(ROUTE* pRoute, NAV_DATA_SPACE* pSpace, U32 u32GroupId);

// ---- Import ------------------------------------------------------------------------------
typedef enum : S32 {
  MMC_STRING_INITIAL = 0,
  MMC_STRING_ONE_DOT = 1,
  MMC_STRING_TWO_DOT = 2,
  MMC_STRING_THREE_DOT = 3
} GROUP_MMC_DISPLAY_STRING;
constexpr int NAV_CARD_NO_SLOT = 2;
// The card folder of a slot (0 or 1) under the board root.
std::string T_NAV_DATA_sCardFolder(int nSlot);
// TRUE when the slot's card folder holds a file of one of the three kinds.
BOOLEAN T_NAV_DATA_bCardHasNavData(int nSlot);
// Queues the question; "Yes" imports the slot's card.
void T_NAV_DATA_vImportFromMMC(int nSlot);
void T_NAV_DATA_vDoImportFromMMC(void);
// The folder's files into the import tables (made by the caller); TRUE when
// something was taken. Holds RES_NAV_DATA while it reads; adds new Trekla
// paths to the unit as it meets them.
BOOLEAN T_NAV_DATA_bReadCardFolder(const char* pcFolder);
BOOLEAN T_NAV_DATA_vGetMMCLoading(void);
GROUP_MMC_DISPLAY_STRING T_NAV_DATA_vDisplayMMCLoading(void);
void T_NAV_DATA_vStopDisplayMMCLoading(void);
void T_NAV_DATA_vDrawLoadingMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
int T_NAV_DATA_nSplitString(char* pcText, char** ppcParts, int nMaxLength, int nMaxParts);

// Between the import and the merge.
int T_NAV_DATA_nImportedCard(void);
void T_NAV_DATA_vSetImportedCard(int nSlot);
void T_NAV_DATA_vImportMergeDone(void);
BOOLEAN T_NAV_DATA_bTakeNoNavDataMark(void);
const std::string& T_NAV_DATA_sImportTrackFile(U32 nSlot);
ROUTE* T_NAV_DATA_pImportRoutes(void);

// ---- Merge ---------------------------------------------------------------------------------
// The import tables into the unit under its root, with the result note.
void T_NAV_DATA_vInsertFromRootToUnit(void);
void T_NAV_DATA_vInsertNewToUnit(GROUP_HEADER* pImportGroup, U16 u16UnitGroup);
// The counters of the last merge: groups, waypoints, routes, tracks, paths.
void T_NAV_DATA_vGetLoadedCounts(int* pnCounts, BOOLEAN* pbOutOfMemory);
// The last result note of a merge (for the tests).
const char* T_NAV_DATA_pcLastImportNote(void);
BOOLEAN T_NAV_DATA_bTrackCompare(const TRACK* pA, const TRACK* pB);

// ---- Export --------------------------------------------------------------------------------
void T_NAV_DATA_vExportAllTracksWaypointsRoutes(void);
void T_NAV_DATA_vExportSelectedTracksWaypointsRoutes(void);
void T_NAV_DATA_vDrawSavingMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec);
// The outcome of the last export (TRUE success), for the tests.
BOOLEAN T_NAV_DATA_bLastExportSucceeded(void);
