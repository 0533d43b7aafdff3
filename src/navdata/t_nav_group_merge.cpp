// Carrying navigation data between group trees, and the names and counters
// behind new items.
//
// A merge reads another tree (a data space: a networked unit's or the card
// import's), which is outside input: its ids are range-checked against the
// space's own counts before they index a record, each of its groups and
// bodies is entered at most once per merge (a space whose chains or groups
// run in a circle ends), and nesting deeper than the tree's walk bound ends
// the merge as at a missing body. Only shared data is merged, and an item
// equal to one this unit already holds is linked, not copied again.
//
// The default names take their numbers from counters that only grow
// ("SWID" for waypoints, "SGID" for groups), so a name is not reused after
// its item is deleted, until the whole store is cleared.
#include <bitset>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kernel/h_memory.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "motorlink/u_glidra.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_group_member.h"
#include "navdata/t_nav_group_slot.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_waypoint.h"
#include "system/h_database.h"

namespace {

BOOLEAN bInUse(const WAYPOINT& w) { return w.u8Status == WPT_STATUS_SAVED || w.u8Status == WPT_STATUS_MOB; }

// The space's record of a waypoint id (top bits clear, slot 0..2999), or null.
const WAYPOINT* pSpaceWaypoint(NAV_DATA_SPACE* pData, U16 id) {
  if ((id & 0xC000) != 0 || pData == nullptr || pData->pWaypoint == nullptr) return nullptr;
  const int n = T_NAV_DATA_nSlotOf(id);
  if (n >= MAX_WAYPOINTS || n >= pData->u16WaypointCount) return nullptr;
  return &pData->pWaypoint[n];
}
const ROUTE* pSpaceRoute(NAV_DATA_SPACE* pData, U16 id) {
  if (T_NAV_DATA_eItemKind(id) != NAV_ITEM_ROUTE || pData == nullptr || pData->pRoute == nullptr) return nullptr;
  const U32 n = T_NAV_DATA_u32RouteIndex(id);
  if (n >= (U32)MAX_ROUTES || n >= pData->u16RouteCount) return nullptr;
  return &pData->pRoute[n];
}

// The local copy of a space waypoint: the equal one this unit holds, or a
// new one (status 1, or 3 for 3). 0xFFFF when no slot is free.
U16 u16LocalWaypoint(const WAYPOINT& rec) {
  WAYPOINT w{};
  w.u8Status = rec.u8Status == WPT_STATUS_MOB ? WPT_STATUS_MOB : WPT_STATUS_SAVED;
  w.bHide = rec.bHide;
  w.bWpNotShared = rec.bWpNotShared;
  w.u8Icon = rec.u8Icon;
  w.u16Depth = rec.u16Depth;
  w.u32DateTime = rec.u32DateTime;
  w.pt = rec.pt;
  std::memcpy(w.sName, rec.sName, sizeof w.sName);
  w.sName[sizeof w.sName - 1] = '\0';
  const U16 u16Found = T_NAV_GROUP_u16FindWaypoint(&w);
  if (u16Found != NAV_NO_ITEM) return u16Found;
  return T_NAV_nAddWaypoint(&w, TRUE);
}

// A space route's copy with its points mapped to local waypoints; with
// bAdd FALSE only points this unit already holds are mapped (FALSE when
// one is missing). Points that are not in-use waypoints of the space drop.
BOOLEAN bMapRoute(NAV_DATA_SPACE* pData, const ROUTE& rec, ROUTE* pOut, BOOLEAN bAdd, BOOLEAN* pbNoSlot) {
  *pOut = ROUTE{};
  pOut->bHide = rec.bHide;
  pOut->bRtNotShared = rec.bRtNotShared;
  pOut->u32DateTime = rec.u32DateTime;
  std::memcpy(pOut->sName, rec.sName, sizeof pOut->sName);
  pOut->sName[sizeof pOut->sName - 1] = '\0';
  U32 n = 0;
  const U32 nPoints = rec.nCount > (U32)MAX_ROUTE_POINTS ? (U32)MAX_ROUTE_POINTS : (U32)rec.nCount;
  for (U32 i = 0; i < nPoints; i++) {
    const WAYPOINT* p = pSpaceWaypoint(pData, rec.anWaypoint[i]);
    if (p == nullptr || !bInUse(*p)) continue;
    U16 u16Local;
    if (bAdd) {
      u16Local = u16LocalWaypoint(*p);
      if (u16Local == NAV_NO_ITEM) {
        *pbNoSlot = TRUE;
        return FALSE;
      }
    } else {
      WAYPOINT w = *p;
      if (w.u8Status != WPT_STATUS_MOB) w.u8Status = WPT_STATUS_SAVED;
      u16Local = T_NAV_GROUP_u16FindWaypoint(&w);
      if (u16Local == NAV_NO_ITEM) return FALSE;
    }
    pOut->anWaypoint[n++] = u16Local;
  }
  pOut->nCount = n;
  return TRUE;
}

// Adds the mapped copy of a space route and links it into local group
// u16Group; FALSE when a slot ran out.
BOOLEAN bAddRouteCopy(NAV_DATA_SPACE* pData, const ROUTE& rec, U16 u16Group) {
  ROUTE r{};
  BOOLEAN bNoSlot = FALSE;
  if (bMapRoute(pData, rec, &r, FALSE, &bNoSlot) && T_NAV_u16FindInGroup(FIND_ROUTE_IN_GROUP, &r, u16Group) != NAV_NO_ITEM)
    return TRUE;
  if (!bMapRoute(pData, rec, &r, TRUE, &bNoSlot)) return bNoSlot ? FALSE : TRUE;
  const U16 u16Slot = T_NAV_nAddRoute(&r);
  if (u16Slot == NAV_NO_ITEM) return FALSE;
  if (T_NAV_GROUP_DATA_bAddLink(u16Group, T_NAV_DATA_u16RouteId(u16Slot))) T_NAV_bSaveRoute(u16Slot, &r, FALSE);
  return TRUE;
}

struct MERGE {
  NAV_DATA_SPACE* pData;
  std::bitset<MAX_WAYPOINTS> groups, bodies;  // the space's slots entered
  int nDepth = 0;
};

BOOLEAN bMerge(MERGE& m, GROUP_HEADER* pGroupHeader, U16 u16Local) {
  if (pGroupHeader == nullptr || pGroupHeader->bWpNotShared) return TRUE;
  if (++m.nDepth > NAV_GROUP_WALK_MAX) {
    m.nDepth--;
    return TRUE;
  }
  L_MUTEX_Hold hold(RES_NAV_DATA);
  BOOLEAN bOk = TRUE;
  for (U16 cur = pGroupHeader->u16FirstBodyIndex; cur != NAV_NO_ITEM && bOk;) {
    const int nBody = T_NAV_nGroupSlotOf(cur);
    GROUP_SLOT* s = T_NAV_pGetGroupSlotEX(m.pData, cur);
    if (nBody < 0 || s == nullptr || s->body.u8Status != WPT_STATUS_GROUP_BODY || m.bodies.test((size_t)nBody)) break;
    m.bodies.set((size_t)nBody);
    const GROUP_BODY b = s->body;
    for (U16 e : b.u16Item) {
      if (e == NAV_NO_ITEM) continue;
      if (const WAYPOINT* w = pSpaceWaypoint(m.pData, e); w != nullptr) {
        if (w->bWpNotShared || !bInUse(*w)) continue;
        WAYPOINT rec = *w;
        if (T_NAV_u16FindInGroup(FIND_WAYPOINT_IN_GROUP, &rec, u16Local) != NAV_NO_ITEM) continue;
        const U16 u16Wp = u16LocalWaypoint(rec);
        if (u16Wp == NAV_NO_ITEM) {
          bOk = FALSE;
          break;
        }
        T_NAV_GROUP_DATA_bAddLink(u16Local, u16Wp);
      } else if (T_NAV_bIsGroupId(e)) {
        GROUP_SLOT* g = T_NAV_pGetGroupSlotEX(m.pData, e);
        if (g == nullptr || g->header.u8Status != WPT_STATUS_GROUP_HEADER || g->header.bWpNotShared) continue;
        if (m.groups.test(e & 0x0FFF)) continue;
        m.groups.set(e & 0x0FFF);
        GROUP_HEADER rec = g->header;
        U16 u16Sub = T_NAV_u16FindInGroup(FIND_GROUPHEADER_IN_GROUP, &rec, u16Local);
        if (u16Sub == NAV_NO_ITEM) {
          GROUP_HEADER h{};
          h.u8Status = WPT_STATUS_GROUP_HEADER;
          h.u8Icon = rec.u8Icon;
          h.bHide = rec.bHide;
          h.bWpNotShared = rec.bWpNotShared;
          h.u32DateTime = rec.u32DateTime;
          h.u16Depth = rec.u16Depth;
          h.u16ParentIndex = u16Local;
          h.u16FirstBodyIndex = NAV_NO_ITEM;
          std::memcpy(h.sName, rec.sName, sizeof h.sName);
          h.sName[sizeof h.sName - 1] = '\0';
          u16Sub = T_NAV_GROUP_DATA_nNewGroup(&h);
          if (u16Sub == NAV_NO_ITEM) {
            bOk = FALSE;
            break;
          }
          T_NAV_GROUP_DATA_bAddLink(u16Local, u16Sub);
        }
        if (!bMerge(m, &rec, u16Sub)) {
          bOk = FALSE;
          break;
        }
      } else if (const ROUTE* r = pSpaceRoute(m.pData, e); r != nullptr) {
        if (r->bRtNotShared || r->u32DateTime == 0 || r->nCount > (U32)MAX_ROUTE_POINTS) continue;
        if (!bAddRouteCopy(m.pData, *r, u16Local)) {
          bOk = FALSE;
          break;
        }
      }
      // Tracks and Trekla paths belong to the unit that recorded them.
    }
    cur = b.u16NextIndex;
  }
  m.nDepth--;
  return bOk;
}

}  // namespace

// ---- Names and counters ---------------------------------------------------------

S32 s_s32OldWaypointCount2Name;

char* T_NAV_GROUP_pGetDefaultWaypointName(void) {
  static char s_sName[WAYPOINT_NAME_SIZE];
  const S32 n = T_NAV_s32GetMaxWayPointCounter();
  s_s32OldWaypointCount2Name = n;
  // At most nine digits: "WP" and the number fill the 11 characters of a name.
  std::snprintf(s_sName, sizeof s_sName, "WP%03u", (unsigned)(n + 1) % 1000000000u);
  H_DATABASE_bUpdateValueS32(FCID("SWID"), n + 1, 2);
  return s_sName;
}

char* T_NAV_GROUP_pGetDefaultRouteName(void) {
  static char s_sName[WAYPOINT_NAME_SIZE];
  const U16 slot = T_NAV_u16FindAvailableRoute(FALSE);
  if (slot == NAV_NO_ITEM || slot >= MAX_ROUTES) return nullptr;
  std::snprintf(s_sName, sizeof s_sName, "RT%03d", (int)slot + 1);
  return s_sName;
}

void T_NAV_GROUP_vUpdateGroupNameCounter(void) {
  S32 n = 0;
  if (!H_DATABASE_bFetchS32(FCID("SGID"), &n, nullptr, nullptr)) n = 1;
  H_DATABASE_bUpdateValueS32(FCID("SGID"), n + 1, 2);
}

U16 T_NAV_GROUP_u16FindWaypoint(WAYPOINT* pWaypoint) {
  if (pWaypoint == nullptr) return NAV_NO_ITEM;
  const WAYPOINT& r = *pWaypoint;
  for (int i = 0; i < s_nMaxUsedWaypointIndex[0] && i < MAX_WAYPOINTS; i++) {
    const WAYPOINT& w = s_Waypoint[0][i];
    if (!bInUse(w) || w.u8Status != r.u8Status || w.bWpNotShared != r.bWpNotShared) continue;
    if (w.u8Icon == r.u8Icon && w.u16Depth == r.u16Depth && w.u32DateTime == r.u32DateTime && w.pt.x == r.pt.x &&
        w.pt.y == r.pt.y && std::strncmp(w.sName, r.sName, WAYPOINT_NAME_SIZE) == 0)
      return (U16)i;
  }
  return NAV_NO_ITEM;
}

// ---- Deletion notices ------------------------------------------------------------------

void T_NAV_GROUP_vInitGlidraDeleteData(void) {
  std::memset(s_au16Waypoints2Delete, 0, sizeof s_au16Waypoints2Delete);
  std::memset(s_au16Treklas2Delete, 0, sizeof s_au16Treklas2Delete);
  s_u16WaypointsDeleted = 0;
  s_u16TreklasDeleted = 0;
}

void T_NAV_GROUP_vSendNavDataBeingDeletedToGlidra(void) {
  const U32 nWaypoints = s_u16WaypointsDeleted > MAX_WAYPOINTS ? MAX_WAYPOINTS : s_u16WaypointsDeleted;
  const U32 nTreklas = s_u16TreklasDeleted > MAX_TREKLAS ? MAX_TREKLAS : s_u16TreklasDeleted;
  if (nWaypoints == 0 && nTreklas == 0) return;
  // The link owns the lists from here and frees them with the message.
  auto pCopy = [](const U16* p, U32 n, U32* pnOut) -> U16* {
    *pnOut = 0;
    if (n == 0) return nullptr;
    auto* q = static_cast<U16*>(H_MEMORY_pvMallocNoWait(n * sizeof(U16)));
    if (q == nullptr) {
      log_me("NAVSTORE: no memory to tell the motor of %u deletions", (unsigned)n);
      return nullptr;
    }
    std::memcpy(q, p, n * sizeof(U16));
    *pnOut = n;
    return q;
  };
  U32 nW = 0, nT = 0;
  U16* pW = pCopy(s_au16Waypoints2Delete, nWaypoints, &nW);
  U16* pT = pCopy(s_au16Treklas2Delete, nTreklas, &nT);
  if (nW != 0 || nT != 0) U_GLIDRA_vDeleteWptsTrkqs(nW, pW, nT, pT);
  T_NAV_GROUP_vInitGlidraDeleteData();
}

// ---- Merging --------------------------------------------------------------------------

BOOLEAN T_NAV_GROUP_DATA_vDoMergeGroupedNavDataToLocal(NAV_DATA_SPACE* pDataForMerge, GROUP_HEADER* pGroupHeader,
                                                      U16 u16ParentIndex) {
  if (pGroupHeader == nullptr || pGroupHeader->bWpNotShared) return TRUE;
  if (pDataForMerge == nullptr || !T_NAV_bIsGroupId(u16ParentIndex)) return TRUE;
  MERGE m{pDataForMerge, {}, {}, 0};
  return bMerge(m, pGroupHeader, u16ParentIndex);
}

BOOLEAN T_NAV_GROUP_DATA_vMergeGroupedNavDataToLocal(NAV_DATA_SPACE* pDataForMerge, GROUP_HEADER* pGroupHeader,
                                                    U16 u16ParentIndex) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  return T_NAV_GROUP_DATA_vDoMergeGroupedNavDataToLocal(pDataForMerge, pGroupHeader, u16ParentIndex);
}

void T_NAV_GROUP_DATA_vScanGroupForAddLinkIndependentNavData(U16 groupID, NAV_DATA_SPACE* pDataForAdd) {
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  if (groupID == NAV_NO_ITEM || groupID != root || pDataForAdd == nullptr) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  // What the space's own tree reaches, from its root.
  std::vector<U8> marks;
  try {
    marks.assign(MAX_WAYPOINTS + MAX_ROUTES, 0);
  } catch (const std::bad_alloc&) {
    return;
  }
  U8* pWaypointMarks = marks.data();
  U8* pRouteMarks = marks.data() + MAX_WAYPOINTS;
  std::bitset<MAX_WAYPOINTS> groups, bodies;
  std::vector<U16> pending;
  const U16 u16SpaceRoot = T_NAV_vGetRootGroupIDEx(pDataForAdd);
  if (u16SpaceRoot != NAV_NO_ITEM) pending.push_back(u16SpaceRoot);
  while (!pending.empty()) {
    const U16 g = pending.back();
    pending.pop_back();
    const int nSlot = T_NAV_nGroupSlotOf(g);
    GROUP_SLOT* h = T_NAV_pGetGroupSlotEX(pDataForAdd, g);
    if (nSlot < 0 || h == nullptr || h->header.u8Status != WPT_STATUS_GROUP_HEADER || groups.test((size_t)nSlot))
      continue;
    groups.set((size_t)nSlot);
    for (U16 cur = h->header.u16FirstBodyIndex; cur != NAV_NO_ITEM;) {
      const int nBody = T_NAV_nGroupSlotOf(cur);
      GROUP_SLOT* b = T_NAV_pGetGroupSlotEX(pDataForAdd, cur);
      if (nBody < 0 || b == nullptr || b->body.u8Status != WPT_STATUS_GROUP_BODY || bodies.test((size_t)nBody)) break;
      bodies.set((size_t)nBody);
      for (U16 e : b->body.u16Item) {
        if (pSpaceWaypoint(pDataForAdd, e) != nullptr) {
          pWaypointMarks[T_NAV_DATA_nSlotOf(e)] = 1;
        } else if (T_NAV_bIsGroupId(e)) {
          pending.push_back(e);
        } else if (const ROUTE* r = pSpaceRoute(pDataForAdd, e); r != nullptr) {
          pRouteMarks[T_NAV_DATA_u32RouteIndex(e)] = 1;
          const U32 n = r->nCount > (U32)MAX_ROUTE_POINTS ? (U32)MAX_ROUTE_POINTS : (U32)r->nCount;
          for (U32 i = 0; i < n; i++)
            if (pSpaceWaypoint(pDataForAdd, r->anWaypoint[i]) != nullptr)
              pWaypointMarks[T_NAV_DATA_nSlotOf(r->anWaypoint[i])] = 1;
        }
      }
      cur = b->body.u16NextIndex;
    }
  }
  const int nWaypoints = pDataForAdd->pWaypoint == nullptr ? 0 : std::min<int>(pDataForAdd->u16WaypointCount, MAX_WAYPOINTS);
  for (int i = 0; i < nWaypoints; i++) {
    const WAYPOINT& w = pDataForAdd->pWaypoint[i];
    if (pWaypointMarks[i] || !bInUse(w)) continue;
    const U16 u16Wp = u16LocalWaypoint(w);
    if (u16Wp != NAV_NO_ITEM) T_NAV_GROUP_DATA_bAddLink(root, u16Wp);
  }
  // Route points name the space's waypoints: they are mapped to the local
  // copies, which the loop above made or found.
  const int nRoutes = pDataForAdd->pRoute == nullptr ? 0 : std::min<int>(pDataForAdd->u16RouteCount, MAX_ROUTES);
  for (int i = 0; i < nRoutes; i++) {
    const ROUTE& r = pDataForAdd->pRoute[i];
    if (pRouteMarks[i] || r.nCount == 0 || r.nCount > (U32)MAX_ROUTE_POINTS || r.u32DateTime == 0) continue;
    ROUTE copy{};
    BOOLEAN bNoSlot = FALSE;
    if (!bMapRoute(pDataForAdd, r, &copy, TRUE, &bNoSlot)) continue;
    const U16 u16Slot = T_NAV_nAddRoute(&copy);
    if (u16Slot == NAV_NO_ITEM) continue;
    T_NAV_GROUP_DATA_bAddLink(root, T_NAV_DATA_u16RouteId(u16Slot));
    T_NAV_bSaveRoute(u16Slot, &copy, FALSE);
  }
}

// ---- Unit id ------------------------------------------------------------------------

BOOLEAN T_NAV_GROUP_DATA_bChangeu7UnitIDInGroup(U16 uidGroup, U16 u7UnitID, U32* pu32InfiniteLoopDetectCnt) {
  U32 u32Local = 0;
  U32& steps = pu32InfiniteLoopDetectCnt != nullptr ? *pu32InfiniteLoopDetectCnt : u32Local;
  const U16 u16Old = T_NAV_GROUP_DATA_u16Getu7UnitID();
  std::bitset<MAX_WAYPOINTS> groups, bodies;
  std::vector<U16> pending{uidGroup};
  BOOLEAN bOk = TRUE;
  while (!pending.empty()) {
    const U16 g = pending.back();
    pending.pop_back();
    if (++steps > NAV_GROUP_SEARCH_STEPS) return FALSE;
    const int nSlot = T_NAV_nGroupSlotOf(g);
    GROUP_SLOT* h = T_NAV_pGetGroupSlot(g);
    if (nSlot < 0 || h == nullptr || h->header.u8Status != WPT_STATUS_GROUP_HEADER) {
      bOk = FALSE;
      continue;
    }
    if (groups.test((size_t)nSlot)) continue;
    groups.set((size_t)nSlot);
    for (U16 cur = h->header.u16FirstBodyIndex; cur != NAV_NO_ITEM;) {
      const int nBody = T_NAV_nGroupSlotOf(cur);
      GROUP_SLOT* b = T_NAV_pGetGroupSlot(cur);
      if (nBody < 0 || b == nullptr || b->body.u8Status != WPT_STATUS_GROUP_BODY || bodies.test((size_t)nBody)) break;
      bodies.set((size_t)nBody);
      if (++steps > NAV_GROUP_SEARCH_STEPS) return FALSE;
      GROUP_SLOT changed = *b;
      BOOLEAN bChanged = FALSE;
      for (U16& e : changed.body.u16Item) {
        if (++steps > NAV_GROUP_SEARCH_STEPS) return FALSE;
        if (T_NAV_DATA_eItemKind(e) == NAV_ITEM_TRACK && T_NAV_DATA_bIsOwnTrack(e, u16Old) &&
            T_NAV_DATA_u32TrackIndex(e) < (U32)MAX_TRACKS) {
          e = (U16)(0x8000 + u7UnitID + T_NAV_DATA_u32TrackIndex(e));
          bChanged = TRUE;
        } else if (T_NAV_bIsGroupId(e)) {
          pending.push_back(e);
        }
      }
      // Written, not only changed in the table: the next start's collection
      // would take links under the old id for another unit's and drop the
      // saved tracks they name.
      if (bChanged && !T_NAV_bSetGroupSlot(cur, &changed)) bOk = FALSE;
      cur = changed.body.u16NextIndex;
    }
  }
  return bOk;
}

BOOLEAN T_NAV_GROUP_DATA_bChangeu7UnitID(U16 u7UnitID) {
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  if (root == NAV_NO_ITEM) return FALSE;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  U32 u32Steps = 0;
  const BOOLEAN bOk = T_NAV_GROUP_DATA_bChangeu7UnitIDInGroup(root, u7UnitID, &u32Steps);
  T_NAV_GROUP_DATA_vSetu7UnitID(u7UnitID);
  H_DATABASE_bUpdateValueU32(FCID("SUID"), u7UnitID, 2);
  return bOk;
}
