// The point pickers of the navigation edit screens: the waypoint picker and
// the lake-list picker (state NAV_EDIT_SELECT_WAYPOINT) and the point
// picker of waypoints, route and Trekla path ends (NAV_EDIT_SELECT_TWR_POINT).
// Their openers and T_NAV_vCopyLakeListPoint are declared with the other
// openers (navmanager/t_nav_group.h).
#pragma once

#include "common/datadict.h"
#include "nav/u_nav.h"
#include "navdata/t_nav_sort.h"
#include "navmanager/t_nav_group.h"

typedef enum : S32 {
  NAV_LAKELIST_SORT_BY_A_F = 0,
  NAV_LAKELIST_SORT_BY_G_L = 1,
  NAV_LAKELIST_SORT_BY_M_R = 2,
  NAV_LAKELIST_SORT_BY_S_Z = 3,
  NAV_LAKELIST_SORT_BY_HI_DEF = 4,
  NAV_LAKELIST_SORT_BY_SIZEOFLIST = 5
} NAV_LAKELIST_SORT_ORDER;

// The list buffers hold this many entries; a lake chart listing more lakes
// for one group is cut there (with a log line).
constexpr U32 NAV_PICK_LIST_MAX = 12000;

// What a picker shows (tests): the focused row (-1 the Sort By row), the
// first row shown (-1 when the Sort By row is shown), the entries and the
// orders.
typedef struct {
  S32 nPosition;
  S32 nTop;
  U32 nCount;
  NAV_WPT_SORT_ORDER eSortBy;
  NAV_LAKELIST_SORT_ORDER eSortByLakeList;
  NAV_FORMAT_ENUM ePosFormat;
  BOOLEAN bLakeListMode;  // the waypoint picker's record holds the lake list
  BOOLEAN bGlidraConnected;
  BOOLEAN bInclTrkqStartEnd;
} NAV_PICK_VIEW;
// The record of the waypoint or lake-list picker (bPoint FALSE) or of the
// point picker (TRUE).
NAV_PICK_VIEW T_NAV_EDIT_PickView(BOOLEAN bPoint);
// Entry n of the waypoint or lake list (a waypoint id or lake index), of the
// point list; 0xFFFF / a zeroed entry past the count.
U16 T_NAV_EDIT_u16PickEntry(U32 n);
ST_POINT_TYPE_INDEX T_NAV_EDIT_PickPoint(U32 n);

// Fills the lake list of one group (under resource 9) into pu16Indexes
// (NAV_PICK_LIST_MAX entries) sorted by name, and the picker's count.
void T_NAV_EDIT_vGetSortedLakeLists(NAV_LAKELIST_SORT_ORDER eSortBy, U16* pu16Indexes);
// Where a lake list comes from: the open lake chart, or a test's list.
typedef struct {
  S32 (*pfCount)(void);
  const char* (*pfName)(S32 n);
  BOOLEAN (*pfHiDef)(S32 n);
} NAV_LAKE_SOURCE;
// The lakes of one group, sorted by name, into pu16Indexes
// (NAV_PICK_LIST_MAX entries): the count. Nameless lakes are skipped; a
// letter group takes the names whose first letter (A-Z folded) lies in it,
// the Hi-Def group the lakes of that edition whatever their names. More
// than the buffer holds (or a lake index past 16 bits) ends the list with a
// log line.
U32 T_NAV_EDIT_u32FilterLakes(const NAV_LAKE_SOURCE* pSource, NAV_LAKELIST_SORT_ORDER eSortBy, U16* pu16Indexes);
// Two lake-list indexes (U16) of the open lake chart by their names: bytes compared unsigned with
// A-Z taken as a-z.
int T_NAV_EDIT_nCompareLakeListItemsByName(const void* p1, const void* p2);
// The same comparison of two names.
int T_NAV_EDIT_nStrcmpIgnoreCase(const char* s1, const char* s2);
// The row text of a lake: its name cut to 40 characters, with " (" + the
// high-definition edition code + ")" after it for a lake of that edition
// when a code exists, the whole stays within 39 characters and bHiDefGroup
// is FALSE. pcOut holds 64 bytes.
void T_NAV_EDIT_vLakeRowText(S32 nLake, BOOLEAN bHiDefGroup, char* pcOut);

// The yes and no answers of a picker's confirmation, and the actions of E
// on an entry without one.
void T_NAV_vSWSelect(void);
void T_NAV_vSelectTWRPoint(void);
void T_NAV_vSWCancel(void);
