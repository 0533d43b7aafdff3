// Sort keys and sorted lists of waypoints, routes, tracks, Trekla paths and
// TWR points (waypoints and the starts and ends of routes and paths in one
// list), by name, time or distance from the boat.
//
// Every comparison is a total order: three-way on its key, and equal keys
// fall back to the id, so a sort is defined and a list comes out the same
// every time. The comparisons read the tables and the distance cache with no
// lock of their own; they run inside the list builders (which hold
// RES_NAV_DATA) or in callers that hold it.
#pragma once

#include "navdata/t_nav_data.h"

typedef enum : S32 {
  NAV_WPT_SORT_BY_NAME = 0,
  NAV_WPT_SORT_BY_TIME = 1,
  NAV_WPT_SORT_BY_DISTANCE = 2,
  NAV_WPT_SORT_BY_WAYPOINTS = 3,
  NAV_WPT_SORT_BY_PINHOLDS = 4,
  NAV_WPT_SORT_BY_ROUTES = 5,
  NAV_WPT_SORT_BY_TREKLAS = 6
} NAV_WPT_SORT_ORDER;

enum : U32 { TWR_POINT_TYPE_WPT = 0, TWR_POINT_TYPE_TREKLA = 1, TWR_POINT_TYPE_ROUTE = 2 };
// Start/end fields: 0 the item as a whole, 1 its start, 2 its end.
enum : U32 { TWR_WHOLE = 0, TWR_START = 1, TWR_END = 2 };

typedef struct {
  U32 nIndex : 16;  // a waypoint item id, or a route or Trekla slot
  U32 nReserved : 10;
  U32 nRouteStartEnd : 2;
  U32 nTreklaStartEnd : 2;
  U32 : 2;
  U32 nType : 4;
  U32 : 28;
} ST_POINT_TYPE_INDEX;
static_assert(sizeof(ST_POINT_TYPE_INDEX) == 8);

// Distances in nautical miles from the boat by waypoint item id (all four
// spaces); -1 not yet computed.
constexpr int NAV_DISTANCE_CACHE_SIZE = 16384;

// ---- Comparisons (qsort form: negative, zero or positive) ------------------------
int T_NAV_nCompareWaypointsByName(const void* p1, const void* p2);      // U16 item ids
int T_NAV_nCompareWaypointsByTime(const void* p1, const void* p2);      // newest first
int T_NAV_nCompareWaypointsByDistance(const void* p1, const void* p2);  // nearest first
int T_NAV_nCompareRouteNames(const void* p1, const void* p2);           // U16 route slots
int T_NAV_nCompareTracks(const void* p1, const void* p2);               // U16 track slots
int T_NAV_nCompareTreklaNames(const void* p1, const void* p2);          // U16 Trekla slots
int T_NAV_nCompareTreklasByName(const void* p1, const void* p2);
int T_NAV_nCompareTreklasByTime(const void* p1, const void* p2);
int T_NAV_nCompareTreklasByDistance(const void* p1, const void* p2);
int T_NAV_nCompareTwrPointsByName(const void* p1, const void* p2);  // ST_POINT_TYPE_INDEX
int T_NAV_nCompareTwrPointsByTime(const void* p1, const void* p2);
int T_NAV_nCompareTwrPointsByDistance(const void* p1, const void* p2);

// Forgets every cached distance and reads the boat ("ILAT", "ILON"; both
// zero when either is missing). Every distance sort starts with it.
void T_NAV_vResetDistanceCache(void);

// ---- Lists ----------------------------------------------------------------------------
// Waypoint ids, man-overboard waypoints first, each group sorted. pu16Ids
// holds 4 x 3000 entries.
void T_NAV_vGetSortedWaypoints(NAV_WPT_SORT_ORDER eSortBy, U32* pnCount, U16* pu16Ids,
                               BOOLEAN bIncludeTempWaypoints, BOOLEAN bIncludeNonLocalWaypoints);
// Sorts the given Trekla slots: distance, time, otherwise name.
void T_NAV_vGetSortedTreklas(NAV_WPT_SORT_ORDER eSortBy, U32 nCount, U16* pu16Slots);
// The TWR point list of an order; the array holds 4 x 3000 entries and two
// per route and per path. Only nIndex, nType and the start/end field of
// each entry are written.
void T_NAV_vGetSortedPointsList(NAV_WPT_SORT_ORDER eSortBy, U32* pnCount, ST_POINT_TYPE_INDEX* pList,
                                BOOLEAN bIncludeTempWaypoints, BOOLEAN bIncludeNonLocalWaypoints,
                                BOOLEAN bGlidraConnected, BOOLEAN bInclTrkqStartEnd);

// ---- One point ----------------------------------------------------------------------
// The point's name; with bIncludeStartEnd a route's or path's start or end
// adds " to start" / " to end" in the current language.
void T_NAV_vGetTwrPointName(const ST_POINT_TYPE_INDEX* pPoint, char* pBuf, int nBufLen, BOOLEAN bIncludeStartEnd);
// The point's time and position; other entries leave both unchanged.
void T_NAV_vGetTwrPointDateTime(const ST_POINT_TYPE_INDEX* pPoint, U32* pu32DateTime, POINT* pPt);
// Nautical miles from the boat, -1 when the point has none.
double T_NAV_dGetTwrPointDistance(const ST_POINT_TYPE_INDEX* pPoint);
// Feet from the boat to a waypoint, truncated.
U32 T_NAV_u32BoatPosToWayptinFt(U32 u32WaypointId);
