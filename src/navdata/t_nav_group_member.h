// Group membership and visibility: whether an item lies in a group, in a
// visible group, and the table of waypoints drawn because a visible group
// reaches them; the content searches among a group's own links; the default
// names of new waypoints, routes and groups; the merge of another tree.
#pragma once

#include "navdata/t_nav_data.h"

// ---- Visible-waypoint table (t_nav_group_member.cpp) -------------------------------
// Rebuilds the table from the root; the navigation task runs it when a hide
// flag or the tree changed.
void T_NAV_GROUP_vCheckWaypointInVisibleGroup(void);
// Marks one local waypoint slot (0..2999) visible until the next rebuild:
// a new mark is drawn before then.
void T_NAV_GROUP_vSetWaypointVisible(S32 nIndex);
// The table's entry for a local slot; FALSE for 3000 and above. No lock: a
// plain read for the overlays' every waypoint on every redraw.
BOOLEAN T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(U32 index);
// The waypoints of this unit the table shows (for the start-up log).
int T_NAV_GROUP_nVisibleWaypointCount(void);

// ---- Membership searches ---------------------------------------------------------
// Budget of a search: a damaged tree ends it with FALSE after this many steps.
constexpr U32 NAV_GROUP_SEARCH_STEPS = 99999;
// From the root, under RES_NAV_DATA; FALSE without a root. Any item id.
BOOLEAN T_NAV_GROUP_DATA_bIsInAnyGroup(U16 indexWaypoint);
BOOLEAN T_NAV_GROUP_DATA_bIsInAnyVisibleGroup(U16 indexWaypoint);
// From a group, on the caller's hold and step counter.
BOOLEAN T_NAV_GROUP_DATA_bIsInGroup(U16 uidGroup, U16 uidItemToCheck, U32* pu32InfiniteLoopDetectCnt);
BOOLEAN T_NAV_GROUP_DATA_bIsInVisibleGroup(U16 uidGroup, U16 uidItemToCheck, U32* pu32InfiniteLoopDetectCnt);

typedef enum : S32 {
  FIND_GROUPHEADER_IN_GROUP = 0,
  FIND_WAYPOINT_IN_GROUP = 1,
  FIND_ROUTE_IN_GROUP = 2,
  FIND_TRACK_IN_GROUP = 3,
  FIND_TREKLA_IN_GROUP = 4
} COMPARE_STYLE;
// The first item of that kind linked directly in group `index` (not in its
// subgroups) whose content equals the record; 0xFFFF when none. No lock.
U16 T_NAV_u16FindInGroup(COMPARE_STYLE compareStyle, void* pDataInMMC, U32 index);
// Same status byte, icon, depth, time and name (12).
BOOLEAN T_NAV_bGroupCompare(GROUP_HEADER* pGroup1, GROUP_HEADER* pGroup2);
// Track and path headers of equal content (count, time, name and extent).
BOOLEAN T_NAV_DATA_bTrackCompareEX(const TRACK_HEADER* pA, const TRACK_HEADER* pB);
BOOLEAN T_NAV_DATA_bTreklaCompareEX(const TREKLA_HEADER* pA, const TREKLA_HEADER* pB);

// ---- Names, counters, deletion notices (t_nav_group_merge.cpp) -----------------------
// The next default waypoint name "WP%03d" (the counter plus one), written to
// "SWID"; the caller copies it before the next call.
char* T_NAV_GROUP_pGetDefaultWaypointName(void);
// "RT%03d" of the first free shared route slot plus one; null when none.
char* T_NAV_GROUP_pGetDefaultRouteName(void);
// Raises "SGID" by one (from 1 when it is missing).
void T_NAV_GROUP_vUpdateGroupNameCounter(void);
// The lowest local slot holding a saved or man-overboard waypoint equal to
// the record in status, locked flag, icon, depth, time, position and name
// (not its hide flag); 0xFFFF when none. No lock.
U16 T_NAV_GROUP_u16FindWaypoint(WAYPOINT* pWaypoint);
// Around one deletion of the data manager: clear the pending lists, then
// hand what the collection queued to the trolling-motor link.
void T_NAV_GROUP_vInitGlidraDeleteData(void);
void T_NAV_GROUP_vSendNavDataBeingDeletedToGlidra(void);

// ---- Merging another tree ---------------------------------------------------------------
// The shared content of the space's group (header given) into local group
// u16ParentIndex, without duplicating equal items; FALSE when a slot ran out.
BOOLEAN T_NAV_GROUP_DATA_vMergeGroupedNavDataToLocal(NAV_DATA_SPACE* pDataForMerge, GROUP_HEADER* pGroupHeader,
                                                    U16 u16ParentIndex);
BOOLEAN T_NAV_GROUP_DATA_vDoMergeGroupedNavDataToLocal(NAV_DATA_SPACE* pDataForMerge, GROUP_HEADER* pGroupHeader,
                                                      U16 u16ParentIndex);
// The space's waypoints and routes that no group of the space reaches, added
// here and linked into this unit's root. groupID: this unit's root.
void T_NAV_GROUP_DATA_vScanGroupForAddLinkIndependentNavData(U16 groupID, NAV_DATA_SPACE* pDataForAdd);
// This unit's unit id in every own track link; the changed bodies are written.
BOOLEAN T_NAV_GROUP_DATA_bChangeu7UnitID(U16 u7UnitID);
BOOLEAN T_NAV_GROUP_DATA_bChangeu7UnitIDInGroup(U16 uidGroup, U16 u7UnitID, U32* pu32InfiniteLoopDetectCnt);
