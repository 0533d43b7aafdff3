// The group tree: groups link waypoints, routes, tracks, Trekla paths and
// other groups under one root group, whose shared and locked halves are
// joined through the separator id 0xCFFF (slot 2999). Every item that no
// group reachable from the root links is collected.
//
// t_nav_group_data.cpp: the tree operations; t_nav_group_init.cpp: the unit
// id and finding or building the tree at start-up; t_nav_group_gc.cpp: the
// garbage collection, validity, one-visit and integrity checks.
// Operations that change the tree hold RES_NAV_DATA; the checks do not.
#pragma once

#include "navdata/t_nav_data.h"
#include "navdata/t_nav_group_slot.h"

// Walk state of every chain walk: the bodies and the headers entered. The
// tree has at most 750 of each that any walk can reach; a walk that would
// enter more stops as at a broken chain.
constexpr int NAV_GROUP_WALK_MAX = 750;
extern U16 s_u16GroupBodyArray[NAV_GROUP_WALK_MAX];
extern int s_iTotalGroupBodyCount;
extern U16 s_u16GroupHeaderArray[NAV_GROUP_WALK_MAX];
extern int s_iTotalGroupHeaderCount;

// ---- Root and default group ----------------------------------------------------
U16 T_NAV_GROUP_DATA_nGetRootGroup(void);
U16 T_NAV_GROUP_DATA_vGetRootGroupIndex(void);
U16 T_NAV_GROUP_DATA_nGetDefaultGroup(void);
BOOLEAN T_NAV_GROUP_DATA_bSetDefaultGroup(U16 groupID);
U16 T_NAV_GROUP_DATA_nGetGroupChildList(U16 indexGroup, U16 u16FirstChild, U16* pList, U32 nListLength);
// Start-up and store deletion set these.
void T_NAV_GROUP_DATA_vSetRootGroup(U16 groupID);

// ---- Groups and links ----------------------------------------------------------
U16 T_NAV_GROUP_DATA_nNewGroup(GROUP_HEADER* pNewGroup);
BOOLEAN T_NAV_GROUP_DATA_bModifyGroup(U16 indexGroup, GROUP_HEADER* pGroup);
BOOLEAN T_NAV_GROUP_DATA_bDeleteGroup(U16 indexGroup);
BOOLEAN T_NAV_GROUP_DATA_bAddLink(U16 indexGroup, U16 indexLinkToAdd);
BOOLEAN T_NAV_GROUP_DATA_bAddLinks(U16 indexGroup, U16* pLinksToAdd, U32 nLinksToAdd);
BOOLEAN T_NAV_GROUP_DATA_bRemoveLink(U16 indexGroup, U16 indexLinkToRemove);
BOOLEAN T_NAV_GROUP_DATA_bRemoveLinks(U16 indexGroup, U16* pLinks, U32 nLinks);
// One link of each listed item removed from the group (or route) in one
// walk of its bodies, each changed body written once and the bodies left
// empty freed; the number of links removed.
U32 T_NAV_GROUP_DATA_u32RemoveLinkSet(U16 indexGroup, const U16* pLinks, U32 nLinks);
BOOLEAN T_NAV_GROUP_DATA_bReplaceLink(U16 indexGroup, U16 indexLinkToRemove, U16 indexLinkToAdd);
// Every link to a waypoint, route, track or path under the group, and every
// point of it in the routes linked there, removed.
void T_NAV_GROUP_vDeleteAllInstancesFromGroup(U16 groupID, U16 itemID);
// Every group link to waypoint u16OldId now names u16NewId (a waypoint moved).
void T_NAV_GROUP_DATA_vReplaceLinks(U16 u16OldId, U16 u16NewId);

// ---- Route point lists -----------------------------------------------------------
BOOLEAN T_NAV_GROUP_DATA_bRouteAddLink(U16 indexRoute, U16 indexWaypointToAdd);
BOOLEAN T_NAV_GROUP_DATA_bRouteAddLinkOnline(U16 indexRoute, U16 indexWaypointToAdd, U32 nCount, U32* pIndex,
                                             U16* pLastIndex);
BOOLEAN T_NAV_GROUP_DATA_bRouteRemoveLink(U16 indexRoute, U16 indexWaypointToRemove);

// ---- Checks (no lock) ------------------------------------------------------------
BOOLEAN T_NAV_bIsNotSharedLink(U16 indexLinkToAdd);
BOOLEAN T_NAV_bIsNotSharedLinkEX(NAV_DATA_SPACE* pData, U16 indexLinkToAdd);
BOOLEAN T_NAV_bHasSameContentLinkInTargetGroup(U16 indexGroup, U16 nUidLinkToAdd);
BOOLEAN T_NAV_bHasSameContentLinkInTargetRoute(U16 indexRoute, U16 nUidLinkToAdd);

// ---- Data-space forms (null space: the plain form) -------------------------------
U16 T_NAV_GROUP_DATA_nNewGroupEX(NAV_DATA_SPACE* pData, GROUP_HEADER* pNewGroup);
BOOLEAN T_NAV_GROUP_DATA_bModifyGroupEX(NAV_DATA_SPACE* pData, U16 indexGroup, GROUP_HEADER* pGroup);
BOOLEAN T_NAV_GROUP_DATA_bDeleteGroupEX(NAV_DATA_SPACE* pData, U16 indexGroup);
BOOLEAN T_NAV_GROUP_DATA_bAddLinkEX(NAV_DATA_SPACE* pData, U16 indexGroup, U16 indexLinkToAdd);
BOOLEAN T_NAV_GROUP_DATA_bRemoveLinkEX(NAV_DATA_SPACE* pData, U16 indexGroup, U16 indexLinkToRemove);
BOOLEAN T_NAV_GROUP_DATA_bReplaceLinkEX(NAV_DATA_SPACE* pData, U16 indexGroup, U16 indexLinkToRemove,
                                        U16 indexLinkToAdd);
BOOLEAN T_NAV_GROUP_DATA_bRouteAddLinkEX(NAV_DATA_SPACE* pData, U16 indexRoute, U16 indexWaypointToAdd);
BOOLEAN T_NAV_GROUP_DATA_bRouteRemoveLinkEX(NAV_DATA_SPACE* pData, U16 indexRoute, U16 indexWaypointToRemove);

// ---- Start-up ----------------------------------------------------------------------
// The parent of a root header whose tree is still being built: a rebuild
// not yet done, or one that could not link every item for want of room.
// Such a root is not taken at the next start (the tree is built again) and
// never collected from (what it does not link is no garbage); while it is
// the root, every own waypoint is shown.
constexpr U16 NAV_ROOT_BEING_BUILT = 0xFFFE;
void T_NAV_GROUP_DATA_vInitGroups(void);
BOOLEAN T_NAV_GROUP_DATA_bBuildRootGroup(void);
BOOLEAN T_NAV_GROUP_DATA_bAddShareLockBody(U16 indexGroup);
// Links every waypoint, route, track and Trekla path of this unit into the
// root; TRUE when every one of them is linked now.
BOOLEAN T_NAV_GROUP_DATA_bLinkAllTwrIntoRootGroup(void);
// TRUE when the root exists and its tree is whole (not being built).
BOOLEAN T_NAV_GROUP_DATA_bRootFinished(void);
U16 T_NAV_GROUP_DATA_u16Getu7UnitID(void);
// The unit id change sets it, after rewriting the tree.
void T_NAV_GROUP_DATA_vSetu7UnitID(U16 u16UnitId);
// The unit id from model and serial number: ((model << 32 | serial) mod 31 + 1) * 64.
U16 T_NAV_GROUP_DATA_u16ComputeUnitID(U32 u32Model, U32 u32Serial);
BOOLEAN T_NAV_GROUP_DATA_bCreateRootGroupForLoading(void);
BOOLEAN T_NAV_GROUP_DATA_bLoadRootGroup(void);
void T_NAV_GROUP_DATA_vReloadGroups(void);

// ---- Garbage collection and checks -------------------------------------------------
void T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(U16 groupID);
void T_NAV_GROUP_DATA_vScanGroupForGarbageCollectionEX(NAV_DATA_SPACE* pData, U16 groupID);
BOOLEAN T_NAV_GROUP_DATA_bRemoveDuplicateItemReference(BOOLEAN bNotShared, BOOLEAN bItemType, U32 originID,
                                                       U32 duplicateID);
BOOLEAN T_NAV_GROUP_DATA_bIsValidGroupNavData(U16 nItemUid);
BOOLEAN T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(NAV_DATA_SPACE* pData, U16 groupBody);
BOOLEAN T_NAV_GROUP_DATA_bIsGroupNavDataIntegralEX(NAV_DATA_SPACE* pData, U16 groupID);
void T_NAV_GROUP_DATA_vDisplayGroupNavDataError(const char* pcFile, int nLine);
// Pending deletions on a connected trolling-motor controller ("GLUF").
extern U16 s_au16Waypoints2Delete[MAX_WAYPOINTS];
extern U16 s_u16WaypointsDeleted;
extern U16 s_au16Treklas2Delete[MAX_TREKLAS];
extern U16 s_u16TreklasDeleted;
