// The merge of a card import into the unit: the card's group tree, walked
// from its root, is recreated under the unit's root group; what the unit
// already holds is linked rather than copied, and the counts of what was
// added go into the result note.
//
// Invariants: the merge runs under RES_NAV_DATA; a missing slot or index
// stops it (what was added stays) and a failed link only sets the memory
// flag. Each card track is read once, from the file the import took it
// from; a track that cannot be read back (the card gone, the file changed)
// is left out rather than added with unknown content. Items whose time is
// 0 (unknown) are imported like any other. Every walk of the card's tree
// is bounded: a body is entered at most once per walk.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/ui_text.h"
#include "kernel/h_memory.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "nav/t_nav_alarm.h"
#include "navdata/t_nav_card.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_group_member.h"
#include "navdata/t_nav_group_slot.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_place.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_tracks.h"
#include "navdata/t_nav_trekla.h"
#include "ui/u_menu_controls.h"

const char* const No_new_nav_data_found[NUM_LANGUAGES] = UI_TEXT(No_new_nav_data_found);
const char* const Loaded_tracks[NUM_LANGUAGES] = UI_TEXT(Loaded_tracks);
const char* const Loaded_tracks_waypoints_and_routes[NUM_LANGUAGES] = UI_TEXT(Loaded_tracks_waypoints_and_routes);
const char* const Loaded_tracks_waypoints_routes_and_groups[NUM_LANGUAGES] =
    UI_TEXT(Loaded_tracks_waypoints_routes_and_groups);
const char* const Loaded_Trk_Waypt_Rte_Trkq[NUM_LANGUAGES] = UI_TEXT(Loaded_Trk_Waypt_Rte_Trkq);
const char* const Loaded_Trk_Waypt_Rte_Grp_Trkq[NUM_LANGUAGES] = UI_TEXT(Loaded_Trk_Waypt_Rte_Grp_Trkq);
const char* const Loaded_not_enough_memory[NUM_LANGUAGES] = UI_TEXT(Loaded_not_enough_memory);

namespace {

int s_nGroupsLoadedFromMMC = 0;
int s_nWaypointsLoadedFromMMC = 0;
int s_nRoutesLoadedFromMMC = 0;
int s_nTracksLoadedFromMMC = 0;
int s_nTreklasLoadedFromMMC = 0;
BOOLEAN s_bOutOfMemoryForLoading = FALSE;
bool s_bStop = false;  // a slot or index ran out: the merge ends
std::string s_sLastNote;

// The unit's copy of an import waypoint: the equal one it holds, or a new
// one (counted); 0xFFFF stops the merge.
U16 u16UnitWaypoint(const WAYPOINT& rec, bool* pbNew) {
  *pbNew = false;
  WAYPOINT w{};
  w.u8Status = rec.u8Status == WPT_STATUS_MOB ? WPT_STATUS_MOB : WPT_STATUS_SAVED;
  w.bWpNotShared = rec.bWpNotShared;
  w.bHide = rec.bHide;
  w.u8Icon = rec.u8Icon;
  w.u16Depth = rec.u16Depth;
  w.u32DateTime = rec.u32DateTime;
  w.pt = rec.pt;
  std::memcpy(w.sName, rec.sName, sizeof w.sName);
  w.sName[WAYPOINT_NAME_SIZE - 1] = 0;
  WAYPOINT find = rec;
  const U16 u16Found = T_NAV_GROUP_u16FindWaypoint(&find);
  if (u16Found != NAV_NO_ITEM) return u16Found;
  const U16 u16New = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
  if (u16New == NAV_NO_ITEM) {
    s_bOutOfMemoryForLoading = TRUE;
    s_bStop = true;
    return NAV_NO_ITEM;
  }
  *pbNew = true;
  return u16New;
}

bool bImportWaypointInUse(const WAYPOINT* w) {
  return w != nullptr && (w->u8Status == WPT_STATUS_SAVED || w->u8Status == WPT_STATUS_MOB);
}

void vMergeWaypoint(U16 u16Import, U16 u16Group) {
  const WAYPOINT* w = T_NAV_pGetWaypointFromMMC(u16Import);
  if (!bImportWaypointInUse(w)) return;
  // already linked here (the same card again): nothing to add
  WAYPOINT find = *w;
  if (T_NAV_u16FindInGroup(FIND_WAYPOINT_IN_GROUP, &find, u16Group) != NAV_NO_ITEM) return;
  bool bNew;
  const U16 u16Unit = u16UnitWaypoint(*w, &bNew);
  if (u16Unit == NAV_NO_ITEM) return;
  if (!T_NAV_GROUP_DATA_bAddLink(u16Group, u16Unit)) {
    s_bOutOfMemoryForLoading = TRUE;
    return;
  }
  if (bNew) s_nWaypointsLoadedFromMMC++;
}

void vMergeRoute(U32 nImport, U16 u16Group) {
  ROUTE* pr = T_NAV_pGetRouteFromMMC(nImport);
  if (pr == nullptr || (pr->nCount == 0 && pr->u32DateTime == 0) || pr->nCount > (U32)MAX_ROUTE_POINTS) return;
  NAV_DATA_SPACE space{T_NAV_pGetWaypointDataSpaceOnMMC(), nullptr, nullptr, nullptr, 0, MAX_WAYPOINTS, 0, 0};
  if (T_NAV_bFindRouteInGroup(pr, &space, u16Group)) return;
  const U16 u16Existing = T_NAV_u16FindRouteEx(pr, &space);
  if (u16Existing != NAV_NO_ITEM) {
    if (!T_NAV_GROUP_DATA_bAddLink(u16Group, T_NAV_DATA_u16RouteId(u16Existing))) s_bOutOfMemoryForLoading = TRUE;
    return;
  }
  ROUTE r{};
  r.bRtNotShared = pr->bRtNotShared;
  r.bHide = pr->bHide;
  r.nCount = pr->nCount;
  r.u32DateTime = pr->u32DateTime;
  std::memcpy(r.sName, pr->sName, sizeof r.sName);
  r.sName[ROUTE_NAME_SIZE - 1] = 0;
  for (U16& u : r.anWaypoint) u = NAV_NO_ITEM;
  const U16 u16Route = T_NAV_u16FindAvailableRoute(pr->bRtNotShared);
  if (u16Route == NAV_NO_ITEM || u16Route >= MAX_ROUTES) {
    s_bOutOfMemoryForLoading = TRUE;
    s_bStop = true;
    return;
  }
  T_NAV_vRouteStore(u16Route, &r, TRUE, FALSE);
  if (!T_NAV_GROUP_DATA_bAddLink(u16Group, T_NAV_DATA_u16RouteId(u16Route))) {
    s_bOutOfMemoryForLoading = TRUE;
    return;
  }
  s_nRoutesLoadedFromMMC++;
  U32 nIndex = 0;
  U16 u16Last = NAV_NO_ITEM;
  for (U32 j = 0; j < pr->nCount && !s_bStop; j++) {
    const U16 u16Point = pr->anWaypoint[j];
    if (u16Point >= MAX_WAYPOINTS) continue;
    const WAYPOINT* w = T_NAV_pGetWaypointFromMMC(u16Point);
    if (!bImportWaypointInUse(w)) continue;
    bool bNew;
    const U16 u16Unit = u16UnitWaypoint(*w, &bNew);
    if (u16Unit == NAV_NO_ITEM) return;
    if (bNew) s_nWaypointsLoadedFromMMC++;
    T_NAV_GROUP_DATA_bRouteAddLinkOnline(T_NAV_DATA_u16RouteId(u16Route), u16Unit, pr->nCount, &nIndex, &u16Last);
  }
  // the points left out (not on the card, or not waypoints) leave no holes
  ROUTE* pStored = T_NAV_pGetRoute(u16Route);
  if (pStored != nullptr && pStored->nCount != nIndex) {
    ROUTE done = *pStored;
    done.nCount = nIndex;
    for (U32 j = nIndex; j < (U32)MAX_ROUTE_POINTS; j++) done.anWaypoint[j] = NAV_NO_ITEM;
    T_NAV_vRouteStore(u16Route, &done, TRUE, FALSE);
  }
}

// The merge's one 131,072-byte track buffer, taken at its first track.
TRACK* s_pMergeTrack = nullptr;

// The card's track of this header into pTrack, read once from the file the
// import took it from; FALSE when the file is gone or holds another track
// now.
bool bReadCardTrack(U32 nImport, const TRACK_HEADER* pHeader, TRACK* pTrack) {
  if (T_NAV_DATA_nImportedCard() == NAV_CARD_NO_SLOT) return false;
  const std::string& path = T_NAV_DATA_sImportTrackFile(nImport);
  if (path.empty()) return false;
  FILE* pf = fopen(path.c_str(), "rb");
  if (pf == nullptr) {
    log_me("NAVCARD: %s cannot be read again: track left out", path.c_str());
    return false;
  }
  U8 header[NAV_CARD_HEADER_SIZE];
  bool bRead = false;
  fseek(pf, 0, SEEK_END);
  const long nSize = ftell(pf);
  fseek(pf, 0, SEEK_SET);
  if (nSize > 0 && fread(header, 1, sizeof header, pf) == sizeof header) {
    BOOLEAN bSkip;
    bRead = T_NAV_DATA_bReadItemInto(pf, header, (U32)nSize, &bSkip, pTrack, sizeof *pTrack) != FALSE;
  }
  fclose(pf);
  if (bRead && !T_NAV_DATA_bTrackCompareEX(pHeader, &pTrack->sHeader)) {
    log_me("NAVCARD: %s changed since it was read: track left out", path.c_str());
    bRead = false;
  }
  return bRead;
}

// The import slots of the card's tracks and paths the walk of its tree
// met: those it never met are merged under the unit's root afterwards.
std::vector<bool> s_abTrackReached(MAX_TRACKS, false);
std::vector<bool> s_abTreklaReached(MAX_TREKLAS, false);

// The look of a track: shown, line style, colour.
struct TrackAppearance {
  BOOLEAN bVisible;
  U32 u32Style;
  U32 u32Color;
};

// bSlotAppearance: the new track takes the visibility, style and colour
// the unit holds for the import slot's number (a merge without groups:
// a card this unit wrote holds each track at the number its settings
// were kept under); otherwise it keeps those of a newly saved track.
void vMergeTrack(U32 nImport, U16 u16Group, bool bSlotAppearance = false) {
  TRACK_HEADER* h = T_NAV_pGetTrackHeaderFromMMC(nImport);
  if (h == nullptr || h->u16Count == 0) return;
  if (nImport < (U32)MAX_TRACKS) s_abTrackReached[nImport] = true;
  if (T_NAV_u16FindInGroup(FIND_TRACK_IN_GROUP, h, u16Group) != NAV_NO_ITEM) return;
  // read before the add: the new track may take the very slot whose settings these are
  const TrackAppearance look{T_NAV_bGetTrackVisibility(nImport), T_NAV_nGetTrackStyle(nImport),
                             T_NAV_nGetTrackColor(nImport)};
  if (s_pMergeTrack == nullptr) s_pMergeTrack = static_cast<TRACK*>(H_MEMORY_pvMalloc(sizeof(TRACK)));
  if (s_pMergeTrack == nullptr) {
    s_bOutOfMemoryForLoading = TRUE;
    return;
  }
  if (!bReadCardTrack(nImport, h, s_pMergeTrack)) return;
  const U16 u16Slot = T_NAV_nAddTrack(s_pMergeTrack, h->u32DateTime, h->sName, FALSE);
  if (u16Slot == NAV_NO_ITEM || u16Slot >= MAX_TRACKS) {
    s_bOutOfMemoryForLoading = TRUE;
    s_bStop = true;
    return;
  }
  if (bSlotAppearance) {
    T_NAV_vSetTrackVisibility(u16Slot, look.bVisible);
    T_NAV_bSetTrackStyle(u16Slot, look.u32Style);
    T_NAV_bSetTrackColor(u16Slot, look.u32Color);
  }
  const U16 u16Id = (U16)(0x8000 | T_NAV_GROUP_DATA_u16Getu7UnitID() | u16Slot);
  if (T_NAV_GROUP_DATA_bAddLink(u16Group, u16Id))
    s_nTracksLoadedFromMMC++;
  else
    s_bOutOfMemoryForLoading = TRUE;
}

void vMergeTrekla(U32 nImport, U16 u16Group) {
  TREKLA_HEADER* h = T_NAV_pGetTreklaHeaderFromMMC(nImport);
  if (h == nullptr || h->nCount == 0) {
    log_me("Trekla was not found in the MMC buffer");
    return;
  }
  s_abTreklaReached[nImport] = true;
  if (T_NAV_u16FindInGroup(FIND_TREKLA_IN_GROUP, h, u16Group) != NAV_NO_ITEM) return;
  const U32 nUnit = h->u32MMCToTreklaId & 0xFFFF;
  if (nUnit >= (U32)MAX_TREKLAS) {
    s_bOutOfMemoryForLoading = TRUE;
    s_bStop = true;
    return;
  }
  if (!T_NAV_GROUP_DATA_bAddLink(u16Group, T_NAV_DATA_u16TreklaId(nUnit))) {
    s_bOutOfMemoryForLoading = TRUE;
    return;
  }
  if (h->u32DisplayedOnChart != 0) {
    s_nTreklasLoadedFromMMC++;
    h->u32DisplayedOnChart = 0;
  }
}

void vMergeGroup(GROUP_HEADER* pImport, U16 u16Group, int nDepth);

void vMergeItem(U16 e, U16 u16Group, int nDepth) {
  switch (T_NAV_DATA_eItemKind(e)) {
    case NAV_ITEM_WAYPOINT:
      if (T_NAV_DATA_nSlotOf(e) < MAX_WAYPOINTS && T_NAV_DATA_nSpaceOf(e) == 0) vMergeWaypoint(e, u16Group);
      break;
    case NAV_ITEM_GROUP: {
      GROUP_SLOT* g = T_NAV_pGetGroupSlotFromMMC(e);
      if (g == nullptr || g->header.u8Status != WPT_STATUS_GROUP_HEADER) break;
      GROUP_HEADER rec = g->header;
      rec.sName[WAYPOINT_NAME_SIZE - 1] = 0;
      U16 u16Unit = T_NAV_u16FindInGroup(FIND_GROUPHEADER_IN_GROUP, &rec, u16Group);
      if (u16Unit == NAV_NO_ITEM) {
        GROUP_HEADER n{};
        n.u8Status = WPT_STATUS_GROUP_HEADER;
        n.bHide = rec.bHide;
        n.bWpNotShared = rec.bWpNotShared;
        n.u8Icon = rec.u8Icon;
        n.u16Depth = rec.u16Depth;
        n.u32DateTime = rec.u32DateTime;
        n.u16ParentIndex = u16Group;
        n.u16FirstBodyIndex = NAV_NO_ITEM;
        std::memcpy(n.sName, rec.sName, sizeof n.sName);
        u16Unit = T_NAV_GROUP_DATA_nNewGroup(&n);
        if (u16Unit == NAV_NO_ITEM) {
          s_bOutOfMemoryForLoading = TRUE;
          s_bStop = true;
          break;
        }
        if (T_NAV_GROUP_DATA_bAddLink(u16Group, u16Unit)) {
          s_nGroupsLoadedFromMMC++;
          T_NAV_GROUP_vUpdateGroupNameCounter();
        } else {
          s_bOutOfMemoryForLoading = TRUE;
        }
      }
      vMergeGroup(&g->header, u16Unit, nDepth + 1);
      break;
    }
    case NAV_ITEM_ROUTE: {
      const U32 n = T_NAV_DATA_u32RouteIndex(e);
      if (n < (U32)MAX_ROUTES) vMergeRoute(n, u16Group);
      break;
    }
    case NAV_ITEM_TRACK:
      vMergeTrack(T_NAV_DATA_u32TrackIndex(e), u16Group);
      break;
    case NAV_ITEM_TREKLA: {
      const U32 n = T_NAV_DATA_u32TreklaIndex(e);
      if (n < (U32)MAX_TREKLAS) vMergeTrekla(n, u16Group);
      break;
    }
    default:
      break;
  }
}

// The card tree is as deep as its groups: a chain that loops back to a
// group being merged is cut by the depth and body limits.
constexpr int MERGE_MAX_DEPTH = 64;

void vMergeGroup(GROUP_HEADER* pImport, U16 u16Group, int nDepth) {
  if (pImport == nullptr || nDepth > MERGE_MAX_DEPTH) return;
  std::vector<bool> seen(MAX_WAYPOINTS, false);
  U16 cur = pImport->u16FirstBodyIndex;
  while (cur != NAV_NO_ITEM && !s_bStop) {
    if (!T_NAV_bIsGroupId(cur)) break;
    const int nSlot = cur & 0x0FFF;
    GROUP_SLOT* b = T_NAV_pGetGroupSlotFromMMC(cur);
    if (b == nullptr || b->body.u8Status != WPT_STATUS_GROUP_BODY || seen[(size_t)nSlot]) break;
    seen[(size_t)nSlot] = true;
    const GROUP_BODY body = b->body;
    for (U16 e : body.u16Item) {
      if (s_bStop) break;
      if (e != NAV_NO_ITEM) vMergeItem(e, u16Group, nDepth);
    }
    cur = body.u16NextIndex;
  }
}

void vMergeWithoutGroups(U16 u16Group) {
  for (U32 i = 0; i < (U32)MAX_WAYPOINTS && !s_bStop; i++) {
    WAYPOINT* w = T_NAV_pGetWaypointFromMMC(i);
    if (!bImportWaypointInUse(w)) continue;
    if (T_NAV_u16FindInGroup(FIND_WAYPOINT_IN_GROUP, w, u16Group) != NAV_NO_ITEM) continue;
    vMergeWaypoint((U16)i, u16Group);
  }
  for (U32 i = 0; i < (U32)MAX_ROUTES && !s_bStop; i++) vMergeRoute(i, u16Group);
  for (U32 i = 0; i < (U32)MAX_TRACKS && !s_bStop; i++) vMergeTrack(i, u16Group, true);
  for (U32 i = 0; i < (U32)MAX_TREKLAS && !s_bStop; i++) {
    TREKLA_HEADER* h = T_NAV_pGetTreklaHeaderFromMMC(i);
    if (h != nullptr && h->nCount != 0) vMergeTrekla(i, u16Group);
  }
}

std::string sResultNote(void) {
  const int n[5] = {s_nTracksLoadedFromMMC, s_nWaypointsLoadedFromMMC, s_nRoutesLoadedFromMMC,
                    s_nGroupsLoadedFromMMC, s_nTreklasLoadedFromMMC};
  LANG_TEXT pText;
  // the counts in the order the text holds them: tracks, waypoints, routes, groups, paths
  std::vector<int> order;
  if (n[0] + n[1] + n[2] + n[3] + n[4] == 0) {
    pText = No_new_nav_data_found;
  } else if (n[1] == 0 && n[2] == 0 && n[3] == 0 && n[4] == 0) {
    pText = Loaded_tracks;
    order = {0};
  } else if (n[4] == 0 && n[3] == 0) {
    pText = Loaded_tracks_waypoints_and_routes;
    order = {0, 1, 2};
  } else if (n[4] == 0) {
    pText = Loaded_tracks_waypoints_routes_and_groups;
    order = {0, 1, 2, 3};
  } else if (n[3] == 0) {
    pText = Loaded_Trk_Waypt_Rte_Trkq;
    order = {0, 1, 2, 4};
  } else {
    pText = Loaded_Trk_Waypt_Rte_Grp_Trkq;
    order = {0, 1, 2, 3, 4};
  }
  const int nMarkers = (int)order.size();
  char copy[256];
  std::snprintf(copy, sizeof copy, "%s", U_MENU_pcText(pText));
  char* parts[6] = {};
  const int nParts = T_NAV_DATA_nSplitString(copy, parts, 255, nMarkers + 1);
  std::string out;
  if (nMarkers == 0) {
    out = copy;
  } else if (nParts == nMarkers + 1) {
    out = parts[0];
    for (int i = 0; i < nMarkers; i++) {
      out += std::to_string(n[order[(size_t)i]]);
      out += parts[i + 1];
    }
  } else {
    out = parts[0];  // a translation without its markers: the words before the first
  }
  if (s_bOutOfMemoryForLoading) {
    out += " ";
    out += U_MENU_pcText(Loaded_not_enough_memory);
  }
  if (out.size() > 255) out.resize(255);
  return out;
}

}  // namespace

// A card's tree need not link every track and path the card holds (a
// PC program or an older unit may write them beside the tree): those the
// walk never met are merged into the unit group as well, rather than lost.
void vMergeUnreached(U16 u16Group) {
  for (U32 i = 0; i < (U32)MAX_TRACKS && !s_bStop; i++) {
    const TRACK_HEADER* h = T_NAV_pGetTrackHeaderFromMMC(i);
    if (!s_abTrackReached[i] && h != nullptr && h->u16Count != 0) vMergeTrack(i, u16Group);
  }
  for (U32 i = 0; i < (U32)MAX_TREKLAS && !s_bStop; i++) {
    const TREKLA_HEADER* h = T_NAV_pGetTreklaHeaderFromMMC(i);
    if (!s_abTreklaReached[i] && h != nullptr && h->nCount != 0) vMergeTrekla(i, u16Group);
  }
}

void T_NAV_DATA_vInsertNewToUnit(GROUP_HEADER* pImportGroup, U16 u16UnitGroup) {
  std::fill(s_abTrackReached.begin(), s_abTrackReached.end(), false);
  std::fill(s_abTreklaReached.begin(), s_abTreklaReached.end(), false);
  if (pImportGroup == nullptr) {
    vMergeWithoutGroups(u16UnitGroup);
  } else {
    vMergeGroup(pImportGroup, u16UnitGroup, 0);
    vMergeUnreached(u16UnitGroup);
  }
}

void T_NAV_DATA_vInsertFromRootToUnit(void) {
  s_nGroupsLoadedFromMMC = s_nWaypointsLoadedFromMMC = s_nRoutesLoadedFromMMC = 0;
  s_nTracksLoadedFromMMC = s_nTreklasLoadedFromMMC = 0;
  s_bOutOfMemoryForLoading = FALSE;
  s_bStop = false;
  if (!T_NAV_DATA_bTakeNoNavDataMark()) {
    {
      L_MUTEX_Hold hold(RES_NAV_DATA);
      const U16 u16Root = T_NAV_GROUP_DATA_vGetRootGroupIndex();
      GROUP_SLOT* pImportRoot = T_NAV_pGetRootSlotFromMMC();
      T_NAV_TWR_vTemporarilyDisableCLWCUpdate(TRUE);
      T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
      T_NAV_DATA_vInsertNewToUnit(pImportRoot != nullptr ? &pImportRoot->header : nullptr, u16Root);
      H_MEMORY_vFree(s_pMergeTrack);
      s_pMergeTrack = nullptr;
      T_NAV_DATA_vFreeReadBuffers();
      T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
      T_NAV_DATA_vImportMergeDone();
      T_NAV_TWR_vTemporarilyDisableCLWCUpdate(FALSE);
    }
    const U16 u16Root = T_NAV_GROUP_DATA_vGetRootGroupIndex();
    if (u16Root != NAV_NO_ITEM) T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(u16Root);
    T_NAV_TWR_vStatisticWaypointStore(TRUE);
    T_NAV_TWR_vStatisticRouteStore(TRUE);
  } else {
    T_NAV_DATA_vImportMergeDone();
  }
  s_sLastNote = sResultNote();
  log_me("NAVCARD: %s", s_sLastNote.c_str());
  T_NAV_ALARM_vSetNavUIRawNote(s_sLastNote.c_str());
  T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
}

void T_NAV_DATA_vGetLoadedCounts(int* pnCounts, BOOLEAN* pbOutOfMemory) {
  if (pnCounts != nullptr) {
    pnCounts[0] = s_nGroupsLoadedFromMMC;
    pnCounts[1] = s_nWaypointsLoadedFromMMC;
    pnCounts[2] = s_nRoutesLoadedFromMMC;
    pnCounts[3] = s_nTracksLoadedFromMMC;
    pnCounts[4] = s_nTreklasLoadedFromMMC;
  }
  if (pbOutOfMemory != nullptr) *pbOutOfMemory = s_bOutOfMemoryForLoading;
}

const char* T_NAV_DATA_pcLastImportNote(void) { return s_sLastNote.c_str(); }

BOOLEAN T_NAV_DATA_bTrackCompare(const TRACK* pA, const TRACK* pB) {
  if (pA == nullptr || pB == nullptr) return FALSE;
  const TRACK_HEADER& a = pA->sHeader;
  const TRACK_HEADER& b = pB->sHeader;
  auto eq = [](const POINT& p, const POINT& q) { return p.x == q.x && p.y == q.y; };
  if (!eq(a.ptFirst, b.ptFirst) || !eq(a.ptLast, b.ptLast) || !eq(a.ptLowerLeft, b.ptLowerLeft) ||
      !eq(a.ptUpperRight, b.ptUpperRight) || a.u16Count != b.u16Count || a.u16FirstDelta != b.u16FirstDelta ||
      std::strncmp(a.sName, b.sName, TRACK_NAME_SIZE) != 0)
    return FALSE;
  const int n = a.u16Count < MAX_TRACK_DELTAS ? a.u16Count : MAX_TRACK_DELTAS;
  for (int i = 0; i < n; i++) {
    const TRACK_DELTA_DEPTH_TRIPLE& p = pA->aDelta[i];
    const TRACK_DELTA_DEPTH_TRIPLE& q = pB->aDelta[i];
    if (p.x != q.x || p.y != q.y || p.u16Depth != q.u16Depth) return FALSE;
  }
  return TRUE;
}
