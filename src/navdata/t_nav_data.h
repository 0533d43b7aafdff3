// The navigation data store's records, item ids, tables and limits.
//
// Every waypoint, group, route, track and Trekla path of this unit (and the
// waypoints of up to three networked units) lives in the fixed tables below
// for the life of the process. The records are also the layouts of the
// internal flash files (t_nav_nvram.cpp): little-endian, encoded field by
// field by the T_NAV_DATA_vEncode* / vDecode* pairs, whatever the compiler
// does with the bit fields in memory.
//
// Locking: the tables are shared by the navigation task, the view task, the
// data manager, the network, motor-link and card tasks; every operation that
// reads or changes them holds RES_NAV_DATA (9), a per-task nestable lock.
// Accessors that return a pointer into a table take no lock; their callers
// hold RES_NAV_DATA for as long as they use the pointer.
#pragma once

#include "graphics/g_bitmap.h"
#include "kernel/l_types.h"
#include "ui/u_waypoint_record.h"

// ---- Limits -------------------------------------------------------------------
constexpr int NAV_DATA_SPACES = 4;           // this unit, then three networked units
constexpr int MAX_WAYPOINTS = 3000;          // slots per data space
constexpr int MAX_ROUTES = 50;
constexpr int MAX_ROUTE_POINTS = 50;
constexpr int MAX_TRACKS = 50;
constexpr int MAX_TRACK_DELTAS = 21835;
constexpr int MAX_TREKLAS = 50;
constexpr int MAX_TREKLA_POINTS = 352;
// WAYPOINT_NAME_SIZE is the waypoint record's (ui/u_waypoint_record.h).
constexpr int ROUTE_NAME_SIZE = 20;
constexpr int TRACK_NAME_SIZE = 20;
constexpr U16 NAV_NO_ITEM = 0xFFFF;

// ---- Slot status (bits 0-5 of a waypoint or group slot's first byte) ------------
enum : U8 {
  WPT_STATUS_FREE = 0,
  WPT_STATUS_SAVED = 1,
  WPT_STATUS_TEMPORARY = 2,  // never written to flash
  WPT_STATUS_MOB = 3,        // man overboard
  WPT_STATUS_GROUP_HEADER = 16,
  WPT_STATUS_GROUP_BODY = 17,
  WPT_STATUS_GROUP_RESERVED = 63
};

// The 72 waypoint icons in value order.
enum tag_NAV_ICON_TYPE : U8 {
  WAYPOINT1_ICON = 0,
  BAD_ICE_HOLE_ICON = 31,
  MOB_ICON = 30,
  GLIDRA_PINHOLD_ICON = 71,
  NAV_ICON_COUNT = 72
};

// ---- Records (sizes are those of the flash and card files) ----------------------
// WAYPOINT_V1 is in ui/u_waypoint_record.h (the card's picture and
// recording files carry one too).
typedef WAYPOINT_V1 WAYPOINT;
typedef WAYPOINT_V1 WAYPOINT_V2;

typedef struct {
  U8 u8Status : 6;  // 16
  U8 bHide : 1;
  U8 bWpNotShared : 1;
  U8 u8Icon;
  U16 u16Depth;
  U32 u32DateTime;
  U16 u16ParentIndex;
  U16 u16Reserved1;
  U16 u16FirstBodyIndex;
  U16 u16Reserved2;
  char sName[WAYPOINT_NAME_SIZE];
} GROUP_HEADER_V1;
typedef GROUP_HEADER_V1 GROUP_HEADER;
static_assert(sizeof(GROUP_HEADER_V1) == 28);

typedef struct {
  U8 u8Status : 6;  // 17
  U8 bHide : 1;
  U8 bWpNotShared : 1;
  U8 u8Icon;
  U16 u16NextIndex;
  U16 u16Item[12];
} GROUP_BODY_V1;
typedef GROUP_BODY_V1 GROUP_BODY;
static_assert(sizeof(GROUP_BODY_V1) == 28);

typedef union {
  GROUP_HEADER_V1 header;
  GROUP_BODY_V1 body;
} GROUP_SLOT;

typedef struct {
  U32 nCount : 30;  // route points 0..50; 0 and no time = free slot
  U32 bHide : 1;
  U32 bRtNotShared : 1;
  U32 u32DateTime;
  char sName[ROUTE_NAME_SIZE];
  U16 anWaypoint[MAX_ROUTE_POINTS];
} ROUTE_V3;
typedef ROUTE_V3 ROUTE;
static_assert(sizeof(ROUTE_V3) == 128);

typedef struct {
  U16 u16Count;
  U16 u16FirstDelta;
  U32 u32DateTime;
  POINT ptFirst;
  POINT ptLast;
  POINT ptLowerLeft;
  POINT ptUpperRight;
  char sName[TRACK_NAME_SIZE];
} TRACK_HEADER_V3;
typedef TRACK_HEADER_V3 TRACK_HEADER;
static_assert(sizeof(TRACK_HEADER_V3) == 60);

typedef struct {
  S16 x;
  S16 y;
  U16 u16Depth;
} TRACK_DELTA_DEPTH_TRIPLE;
static_assert(sizeof(TRACK_DELTA_DEPTH_TRIPLE) == 6);

typedef struct {
  TRACK_HEADER_V3 sHeader;
  TRACK_DELTA_DEPTH_TRIPLE aDelta[MAX_TRACK_DELTAS];
  U16 u16Reserved;
} TRACK_V3;
typedef TRACK_V3 TRACK;
static_assert(sizeof(TRACK_V3) == 131072);

constexpr U32 TREKLA_STYLE_THIN_LINE = 0;
constexpr U32 TREKLA_STYLE_WIDE_LINE = 1;

typedef struct {
  U32 nCount;
  U32 u32DateTime;
  char sName[12];
  U32 pad1;
  U32 u32Flags;
  U32 u32TotalLengthFt;
  U32 u32DateTimeLastUsed;
  U32 u32Visible;
  U32 u32Style;
  U32 u32Color;
  POINT ptLowerLeft;
  POINT ptUpperRight;
  U64 u64UID;
  U32 u32LastModifiedTimeNDate;
  U32 u32DisplayedOnChart;
  U32 u32ClosestTP;
  U32 u32ClosestDTG;
  U32 u32ClosestBRG;
  U32 u32MMCToTreklaId;
  POINT ptOriginPt;
  U32 u32PointsHash;
  U8 pad[148];
} TREKLA_HEADER_V1;
typedef TREKLA_HEADER_V1 TREKLA_HEADER;
static_assert(sizeof(TREKLA_HEADER_V1) == 256);

typedef struct {
  TREKLA_HEADER_V1 tHeader;
  POINT aTrackPoints[MAX_TREKLA_POINTS];
} TREKLA_V1;
typedef TREKLA_V1 TREKLA;
static_assert(sizeof(TREKLA_V1) == 3072);

// A complete set of navigation data other than the live tables.
typedef struct {
  WAYPOINT* pWaypoint;
  ROUTE* pRoute;
  TRACK_HEADER* pTrackHeader;
  TREKLA_HEADER* pTreklaHeader;
  U16 u16TreklaCount;
  U16 u16WaypointCount;
  U16 u16RouteCount;
  U16 u16TrackCount;
} NAV_DATA_SPACE;

// ---- Byte images of the records (little-endian, field by field) -----------------
constexpr U32 WAYPOINT_RECORD_SIZE = 28;
constexpr U32 ROUTE_RECORD_SIZE = 128;
constexpr U32 TRACK_HEADER_RECORD_SIZE = 60;
constexpr U32 TRACK_RECORD_SIZE = 131072;
constexpr U32 NAV_TREKLA_RECORD_SIZE = 3072;
void T_NAV_DATA_vEncodeWaypoint(const WAYPOINT* pw, U8* p);
void T_NAV_DATA_vDecodeWaypoint(const U8* p, WAYPOINT* pw);
void T_NAV_DATA_vEncodeRoute(const ROUTE* pr, U8* p);
void T_NAV_DATA_vDecodeRoute(const U8* p, ROUTE* pr);
void T_NAV_DATA_vEncodeTrackHeader(const TRACK_HEADER* ph, U8* p);
void T_NAV_DATA_vDecodeTrackHeader(const U8* p, TRACK_HEADER* ph);
void T_NAV_DATA_vEncodeTrack(const TRACK* pt, U8* p);
void T_NAV_DATA_vDecodeTrack(const U8* p, TRACK* pt);
void T_NAV_DATA_vEncodeTrekla(const TREKLA* pt, U8* p);
void T_NAV_DATA_vDecodeTrekla(const U8* p, TREKLA* pt);

// ---- Item ids ---------------------------------------------------------------------
typedef enum : S32 {
  NAV_ITEM_NONE = 0,
  NAV_ITEM_WAYPOINT,
  NAV_ITEM_GROUP,
  NAV_ITEM_ROUTE,
  NAV_ITEM_TRACK,
  NAV_ITEM_TREKLA,
  NAV_ITEM_UNKNOWN
} NAV_ITEM_KIND;

constexpr U16 NAV_GROUP_SEPARATOR_ID = 0xCFFF;  // the root group's first locked body, slot 2999
constexpr U16 NAV_ROUTE_ID_BASE = 0x8800;
constexpr U16 NAV_TREKLA_ID_BASE = 0x4C00;

// The kind of an item id, by the tests in order.
NAV_ITEM_KIND T_NAV_DATA_eItemKind(U16 u16Id);
// Data space (0 this unit, 1-3 networked units) and slot of a waypoint or group id.
inline int T_NAV_DATA_nSpaceOf(U32 nId) { return (int)((nId >> 12) & 3); }
inline int T_NAV_DATA_nSlotOf(U32 nId) { return (int)(nId & 0x0FFF); }
inline U16 T_NAV_DATA_u16RouteId(U32 nSlot) { return (U16)(NAV_ROUTE_ID_BASE + nSlot); }
inline U32 T_NAV_DATA_u32RouteIndex(U16 u16Id) { return u16Id & 0x37FF; }
inline U16 T_NAV_DATA_u16TreklaId(U32 nIndex) { return (U16)(NAV_TREKLA_ID_BASE + nIndex); }
inline U32 T_NAV_DATA_u32TreklaIndex(U16 u16Id) { return u16Id & 0x01FF; }
inline U32 T_NAV_DATA_u32TrackIndex(U16 u16Id) { return u16Id & 0x3F; }
// TRUE when the track id was recorded by the unit whose "SUID" is u16UnitId.
inline BOOLEAN T_NAV_DATA_bIsOwnTrack(U16 u16Id, U16 u16UnitId) { return (u16Id & 0x17C0) == u16UnitId; }

// ---- Tables -----------------------------------------------------------------------
extern WAYPOINT s_Waypoint[NAV_DATA_SPACES][MAX_WAYPOINTS];
extern S32 s_nMaxUsedWaypointIndex[NAV_DATA_SPACES];  // one above the highest slot filled since start-up
extern S16 s_nWaypointsUsed[NAV_DATA_SPACES];
extern ROUTE s_Route[MAX_ROUTES];
extern ROUTE s_RouteBackup[MAX_ROUTES];  // as last written to flash
extern TRACK_HEADER s_TrackHeader[MAX_TRACKS];
extern TREKLA s_Trekla[MAX_TREKLAS];
extern S32 s_nMaxUsedTreklaIndex;
extern S16 s_nTreklasUsed;
extern S16 s_nRoutesUsed;

// Placement of shared and locked items in this unit's waypoint and route tables.
extern S32 s_nSeperateWaypointIndex;
extern S32 s_nMaxShareWaypointIndex;
extern S32 s_nMinLockWaypointIndex;
extern BOOLEAN s_bDisableShareLockSeperator;
extern S16 s_nSeperateRouteIndex;
extern S16 s_nMaxShareRouteIndex;
extern S16 s_nMinLockRouteIndex;

// ---- Accessors (no lock: the caller holds RES_NAV_DATA) ---------------------------
// The slot of a waypoint or group id; null for 0xFFFF and for a slot above
// 2999 (the masks alone would reach past the row).
WAYPOINT* T_NAV_pGetWaypoint(U32 nIndex);
// The same with the space given apart (or-ed into bits 12-13).
WAYPOINT* T_NAV_TWR_pGetNetworkWaypoint(U32 nIndex, int nTable);
BOOLEAN T_NAV_TWR_bIsLocalWaypoint(U32 nIndex);

// The boat in Mercator metres; (0, 0) when either item cannot be read.
POINT T_NAV_DATA_ptBoat(void);
