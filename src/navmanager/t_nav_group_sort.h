// The orders of the manager's item list ("Sort By" on the high bar) and the
// distances from the boat that the distance order and the distance search
// measure.
//
// A sort works in the static key list s_CmpDataList (no allocation): each
// row's key (a pointer to its stored name and the name's room, its icon key,
// its time or its distance), the rows ordered by the comparison of the
// order, the ids written back; the key list is all zero between sorts. The
// comparisons keep the unit's established results, some of which are not
// consistent orderings (two equal names each sort before the other), so the
// rows are ordered by a bounded merge sort that no comparison can lead out
// of the list, never by a library sort that trusts the comparison.
//
// Names come from records of other units and cards: they are compared
// bounded to their 12 or 20 bytes. The group measure walks subgroups with a
// depth bound and a visited mark, so a damaged tree cannot recurse without
// end. Callers hold resource 9.
#pragma once

#include "kernel/l_types.h"
#include "navdata/t_nav_data.h"

typedef enum : S32 {
  SORTBY_ATOZ = 0,
  SORTBY_ZTOA = 1,
  SORTBY_NEWEST = 2,
  SORTBY_OLDEST = 3,
  SORTBY_DISTANCE = 4,
  SORTBY_ICON = 5
} SORTBY_ORDER;

// One row's sort key.
typedef struct {
  union {
    const char* pBuff;  // the name in the stored record (not terminated when it fills its room)
    U8 u8Buff;          // icon key: 203 Trekla path, 202 track, 201 route, 200 group, else the waypoint icon
    U32 u32Buff;        // time
    float fBuff;        // distance from the boat
  } puff;
  U8 u8NameRoom;  // the name's room in its record (12 or 20); 0 for no name
  U16 u16ListIDs;
} CMP_DATA;

// Icon keys of the item kinds that are no waypoints.
constexpr U8 NAV_SORT_KEY_GROUP = 200;
constexpr U8 NAV_SORT_KEY_ROUTE = 201;
constexpr U8 NAV_SORT_KEY_TRACK = 202;
constexpr U8 NAV_SORT_KEY_TREKLA = 203;
// The measure of a route without waypoints: farther than anything.
constexpr double NAV_SORT_ROUTE_NONE = 40075004.0;

extern CMP_DATA s_CmpDataList[3150];
// The order shown in the high bar; follows s_s16SortByMenuSelection.
extern SORTBY_ORDER s_SortByOrder;
// Running maximum of a group measure; 0 between measurements.
extern double s_u16GroupDistance;

// Sorts s_u16ListIDs[0 .. s_u16ListCount - 1] in place by the order; the
// root group is left out of the list written back.
void T_NAV_GROUP_vSortByOrder(SORTBY_ORDER sortByOrder);

// Comparisons of two keys (pointers to CMP_DATA): negative puts X first.
int T_NAV_GROUP_iCmpA2Z(const void* pDataX, const void* pDataY);
int T_NAV_GROUP_iiCmpZ2A(const void* pDataX, const void* pDataY);
int T_NAV_GROUP_iCmpNewest(const void* pDataX, const void* pDataY);
int T_NAV_GROUP_iCmpOldest(const void* pDataX, const void* pDataY);
int T_NAV_GROUP_iCmpDistance(const void* pDataX, const void* pDataY);
int T_NAV_GROUP_iCmpIcon(const void* pDataX, const void* pDataY);
// The letter comparison of Z to A on terminated texts: -1 when s1 comes
// first (b before a, ab before a, abc before Abc), else 1; never 0.
int T_NAV_GROUP_iAlphabetCmp(const char* s1, const char* s2);
// The same on names of bounded room (a name may fill its room).
int T_NAV_GROUP_iAlphabetCmpN(const char* s1, size_t n1, const char* s2, size_t n2);
// Within each run of one icon key, the rows in byte-wise order of names.
void T_NAV_GROUP_vSortByNameAfterByIcon(void);

// Distance from the boat ("ILAT", "ILON"; (0, 0) when unreadable) to a
// point, in the unit of "SUDS": kilometres for 4, statute miles for 2,
// nautical miles otherwise; 0 when it cannot be computed (beyond 80 degrees).
void T_NAV_GROUP_vCalDistance(POINT ptWaypointMM, double* fdistance);
// Per-kind measures; an item that cannot be read leaves *fdistance as it is.
void T_NAV_GROUP_vCalWaypointDistance(U16 u16Id, double* fdistance);
void T_NAV_GROUP_vCalRouteDistance(U16 u16Id, double* fdistance);
void T_NAV_GROUP_vCalTreklaDistance(U16 u16Id, double* fdistance);
// The largest distance over the group's waypoints, route waypoints and
// subgroups at any depth; 0 for an empty group.
void T_NAV_GROUP_vCalGroupDistance(U16 indexGroup, double* fdistance);
// A distance in nautical miles in the unit of "SUDS" (value u32Unit).
double T_NAV_GROUP_dDistanceInUnit(double dNauticalMiles, U32 u32Unit);
