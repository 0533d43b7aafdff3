// Group membership and visibility.
//
// Hiding is inherited: a waypoint is drawn only when a group that no hidden
// group encloses links it, directly or as a point of a visible route. The
// overlays ask for every waypoint on every redraw, so the answer lives in a
// table the navigation task rebuilds when a hide flag or the tree changed;
// the view task reads it without a lock and at worst draws one frame from
// the old table. The rebuild fills a table of its own and publishes it at
// once, so a reader never sees one half cleared.
//
// The trees walked here may come from an older unit's store: every walk
// enters a group once and a body once (which ends a chain that runs in a
// circle), walks iteratively (a deep or circular tree cannot exhaust the
// stack), and the membership searches also give up after their step budget.
#include "navdata/t_nav_group_member.h"

#include <bitset>
#include <cstring>
#include <vector>

#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_group_slot.h"
#include "navdata/t_nav_trekla.h"

namespace {

BOOLEAN s_bWaypointInVisibleGroup[MAX_WAYPOINTS];

GROUP_HEADER* pHeader(U16 id) {
  GROUP_SLOT* p = T_NAV_pGetGroupSlot(id);
  return p != nullptr && p->header.u8Status == WPT_STATUS_GROUP_HEADER ? &p->header : nullptr;
}
GROUP_BODY* pBody(U16 id) {
  GROUP_SLOT* p = T_NAV_pGetGroupSlot(id);
  return p != nullptr && p->body.u8Status == WPT_STATUS_GROUP_BODY ? &p->body : nullptr;
}
// A route id naming slot 0..49, else null.
ROUTE* pRouteOf(U16 id) {
  if (T_NAV_DATA_eItemKind(id) != NAV_ITEM_ROUTE) return nullptr;
  const U32 n = T_NAV_DATA_u32RouteIndex(id);
  return n < (U32)MAX_ROUTES ? &s_Route[n] : nullptr;
}
BOOLEAN bRouteExists(const ROUTE* r) { return r != nullptr && (r->nCount != 0 || r->u32DateTime != 0) ? TRUE : FALSE; }
int nRoutePoints(const ROUTE* r) { return r->nCount > (U32)MAX_ROUTE_POINTS ? MAX_ROUTE_POINTS : (int)r->nCount; }
// A waypoint id (any space) of slot 0..2999.
BOOLEAN bIsWaypointId(U16 id) {
  return (id & 0xC000) == 0 && T_NAV_DATA_nSlotOf(id) < MAX_WAYPOINTS ? TRUE : FALSE;
}

// One search of T_NAV_GROUP_DATA_bIsInGroup / bIsInVisibleGroup.
BOOLEAN bSearch(U16 uidGroup, U16 uidItem, U32* pu32Steps, BOOLEAN bVisibleOnly) {
  U32 u32Local = 0;
  U32& steps = pu32Steps != nullptr ? *pu32Steps : u32Local;
  if (pHeader(uidGroup) == nullptr) return FALSE;
  std::bitset<MAX_WAYPOINTS> entered, bodies;
  std::vector<U16> pending{uidGroup};
  while (!pending.empty()) {
    const U16 g = pending.back();
    pending.pop_back();
    if (++steps > NAV_GROUP_SEARCH_STEPS) return FALSE;
    const int nSlot = T_NAV_nGroupSlotOf(g);
    GROUP_HEADER* h = pHeader(g);
    if (h == nullptr || entered.test((size_t)nSlot)) continue;
    entered.set((size_t)nSlot);
    if (bVisibleOnly && h->bHide) continue;
    for (U16 cur = h->u16FirstBodyIndex; cur != NAV_NO_ITEM;) {
      const int nBody = T_NAV_nGroupSlotOf(cur);
      GROUP_BODY* b = pBody(cur);
      if (b == nullptr || bodies.test((size_t)nBody)) break;
      bodies.set((size_t)nBody);
      if (++steps > NAV_GROUP_SEARCH_STEPS) return FALSE;
      for (U16 e : b->u16Item) {
        if (++steps > NAV_GROUP_SEARCH_STEPS) return FALSE;
        if (e == NAV_NO_ITEM) continue;
        if (e == uidItem) return TRUE;
        if (T_NAV_bIsGroupId(e)) {
          pending.push_back(e);
          continue;
        }
        ROUTE* r = pRouteOf(e);
        if (r == nullptr || !bRouteExists(r) || r->nCount == 0) continue;
        if (bVisibleOnly ? r->bHide != 0 : !bIsWaypointId(uidItem)) continue;
        for (int i = 0; i < nRoutePoints(r); i++) {
          if (++steps > NAV_GROUP_SEARCH_STEPS) return FALSE;
          if (r->anWaypoint[i] == uidItem) return TRUE;
        }
      }
      cur = b->u16NextIndex;
    }
  }
  return FALSE;
}

BOOLEAN bFromRoot(U16 uidItem, BOOLEAN bVisibleOnly) {
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  if (root == NAV_NO_ITEM) return FALSE;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  U32 u32Steps = 0;
  return bSearch(root, uidItem, &u32Steps, bVisibleOnly);
}

BOOLEAN bRouteEqual(const ROUTE& a, const ROUTE& b) {
  if (a.nCount != b.nCount || a.bRtNotShared != b.bRtNotShared || a.u32DateTime != b.u32DateTime) return FALSE;
  if (std::strncmp(a.sName, b.sName, ROUTE_NAME_SIZE) != 0) return FALSE;
  return std::memcmp(a.anWaypoint, b.anWaypoint, sizeof(U16) * (size_t)nRoutePoints(&a)) == 0 ? TRUE : FALSE;
}
BOOLEAN bWaypointContentEqual(const WAYPOINT& a, const WAYPOINT& b) {
  return a.u8Icon == b.u8Icon && a.u16Depth == b.u16Depth && a.u32DateTime == b.u32DateTime && a.pt.x == b.pt.x &&
                 a.pt.y == b.pt.y && std::strncmp(a.sName, b.sName, WAYPOINT_NAME_SIZE) == 0
             ? TRUE
             : FALSE;
}

// Whether entry e of a group is of the kind sought and equal to the record.
BOOLEAN bEntryMatches(COMPARE_STYLE eStyle, void* pRecord, U16 e) {
  switch (eStyle) {
    case FIND_GROUPHEADER_IN_GROUP: {
      GROUP_HEADER* h = T_NAV_bIsGroupId(e) ? pHeader(e) : nullptr;
      return h != nullptr && T_NAV_bGroupCompare(h, static_cast<GROUP_HEADER*>(pRecord));
    }
    case FIND_WAYPOINT_IN_GROUP: {
      if (!bIsWaypointId(e)) return FALSE;
      const WAYPOINT* w = T_NAV_pGetWaypoint(e);
      return w != nullptr && w->u8Status >= WPT_STATUS_SAVED && w->u8Status <= WPT_STATUS_MOB &&
                     bWaypointContentEqual(*w, *static_cast<const WAYPOINT*>(pRecord))
                 ? TRUE
                 : FALSE;
    }
    case FIND_ROUTE_IN_GROUP: {
      ROUTE* r = pRouteOf(e);
      return r != nullptr && bRouteExists(r) && bRouteEqual(*r, *static_cast<const ROUTE*>(pRecord));
    }
    case FIND_TRACK_IN_GROUP: {
      if (T_NAV_DATA_eItemKind(e) != NAV_ITEM_TRACK ||
          !T_NAV_DATA_bIsOwnTrack(e, T_NAV_GROUP_DATA_u16Getu7UnitID()))
        return FALSE;
      const U32 n = T_NAV_DATA_u32TrackIndex(e);
      return n < (U32)MAX_TRACKS && s_TrackHeader[n].u16Count != 0 &&
             T_NAV_DATA_bTrackCompareEX(&s_TrackHeader[n], static_cast<const TRACK_HEADER*>(pRecord));
    }
    case FIND_TREKLA_IN_GROUP: {
      if (T_NAV_DATA_eItemKind(e) != NAV_ITEM_TREKLA) return FALSE;
      const U32 n = T_NAV_DATA_u32TreklaIndex(e);
      return n < (U32)MAX_TREKLAS && s_Trekla[n].tHeader.nCount != 0 &&
             T_NAV_DATA_bTreklaCompareEX(&s_Trekla[n].tHeader, static_cast<const TREKLA_HEADER*>(pRecord));
    }
  }
  return FALSE;
}

}  // namespace

void T_NAV_GROUP_vCheckWaypointInVisibleGroup(void) {
  static BOOLEAN s_abBuilt[MAX_WAYPOINTS];
  std::bitset<MAX_WAYPOINTS> entered;  // headers and bodies, by slot (the separator is 2999)
  std::memset(s_abBuilt, 0, sizeof s_abBuilt);
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    std::vector<U16> pending;
    const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
    if (root != NAV_NO_ITEM) pending.push_back(root);
    auto vMark = [](U16 id) {
      if (id < MAX_WAYPOINTS) s_abBuilt[id] = TRUE;
    };
    // Without a whole tree (no room for the root, or not for every link)
    // a waypoint's groups cannot hide it: every one is shown.
    if (!T_NAV_GROUP_DATA_bRootFinished())
      for (int i = 0; i < MAX_WAYPOINTS; i++)
        if (s_Waypoint[0][i].u8Status >= WPT_STATUS_SAVED && s_Waypoint[0][i].u8Status <= WPT_STATUS_MOB &&
            !s_Waypoint[0][i].bHide)
          vMark((U16)i);
    while (!pending.empty()) {
      const U16 g = pending.back();
      pending.pop_back();
      const int nSlot = T_NAV_nGroupSlotOf(g);
      if (nSlot < 0 || entered.test((size_t)nSlot)) continue;
      entered.set((size_t)nSlot);
      GROUP_HEADER* h = pHeader(g);
      if (h == nullptr || h->bHide) continue;
      for (U16 cur = h->u16FirstBodyIndex; cur != NAV_NO_ITEM;) {
        const int nBody = T_NAV_nGroupSlotOf(cur);
        GROUP_BODY* b = pBody(cur);
        if (b == nullptr || entered.test((size_t)nBody)) break;
        entered.set((size_t)nBody);
        for (U16 e : b->u16Item) {
          if (T_NAV_bIsGroupId(e)) {
            if (!entered.test(e & 0x0FFF)) pending.push_back(e);
          } else if (e < MAX_WAYPOINTS) {
            if (!s_Waypoint[0][e].bHide) vMark(e);
          } else if (ROUTE* r = pRouteOf(e); r != nullptr && bRouteExists(r) && !r->bHide) {
            for (int i = 0; i < nRoutePoints(r); i++) vMark(r->anWaypoint[i]);
          }
        }
        cur = b->u16NextIndex;
      }
    }
  }
  std::memcpy(s_bWaypointInVisibleGroup, s_abBuilt, sizeof s_bWaypointInVisibleGroup);
}

int T_NAV_GROUP_nVisibleWaypointCount(void) {
  int n = 0;
  for (int i = 0; i < MAX_WAYPOINTS; i++)
    n += s_bWaypointInVisibleGroup[i] && s_Waypoint[0][i].u8Status >= WPT_STATUS_SAVED &&
         s_Waypoint[0][i].u8Status <= WPT_STATUS_MOB;
  return n;
}

void T_NAV_GROUP_vSetWaypointVisible(S32 nIndex) {
  if (nIndex >= 0 && nIndex < MAX_WAYPOINTS) s_bWaypointInVisibleGroup[nIndex] = TRUE;
}

BOOLEAN T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(U32 index) {
  return index < (U32)MAX_WAYPOINTS ? s_bWaypointInVisibleGroup[index] : FALSE;
}

BOOLEAN T_NAV_GROUP_DATA_bIsInAnyGroup(U16 indexWaypoint) { return bFromRoot(indexWaypoint, FALSE); }
BOOLEAN T_NAV_GROUP_DATA_bIsInAnyVisibleGroup(U16 indexWaypoint) { return bFromRoot(indexWaypoint, TRUE); }

BOOLEAN T_NAV_GROUP_DATA_bIsInGroup(U16 uidGroup, U16 uidItemToCheck, U32* pu32InfiniteLoopDetectCnt) {
  return bSearch(uidGroup, uidItemToCheck, pu32InfiniteLoopDetectCnt, FALSE);
}
BOOLEAN T_NAV_GROUP_DATA_bIsInVisibleGroup(U16 uidGroup, U16 uidItemToCheck, U32* pu32InfiniteLoopDetectCnt) {
  return bSearch(uidGroup, uidItemToCheck, pu32InfiniteLoopDetectCnt, TRUE);
}

U16 T_NAV_u16FindInGroup(COMPARE_STYLE compareStyle, void* pDataInMMC, U32 index) {
  if (pDataInMMC == nullptr || compareStyle < FIND_GROUPHEADER_IN_GROUP || compareStyle > FIND_TREKLA_IN_GROUP)
    return NAV_NO_ITEM;
  if (index > 0xFFFF) return NAV_NO_ITEM;
  U16 cur;
  // The separator stands for the root's locked half: its chain starts at it.
  if (index == NAV_GROUP_SEPARATOR_ID) {
    cur = NAV_GROUP_SEPARATOR_ID;
  } else {
    GROUP_HEADER* h = T_NAV_bIsGroupId(index) ? pHeader((U16)index) : nullptr;
    if (h == nullptr) return NAV_NO_ITEM;
    cur = h->u16FirstBodyIndex;
  }
  std::bitset<MAX_WAYPOINTS> bodies;
  while (cur != NAV_NO_ITEM) {
    const int nBody = T_NAV_nGroupSlotOf(cur);
    GROUP_BODY* b = pBody(cur);
    if (b == nullptr || bodies.test((size_t)nBody)) break;
    bodies.set((size_t)nBody);
    for (U16 e : b->u16Item)
      if (e != NAV_NO_ITEM && bEntryMatches(compareStyle, pDataInMMC, e)) return e;
    cur = b->u16NextIndex;
  }
  return NAV_NO_ITEM;
}

BOOLEAN T_NAV_bGroupCompare(GROUP_HEADER* pGroup1, GROUP_HEADER* pGroup2) {
  if (pGroup1 == nullptr || pGroup2 == nullptr) return FALSE;
  const GROUP_HEADER& a = *pGroup1;
  const GROUP_HEADER& b = *pGroup2;
  return a.u8Status == b.u8Status && a.bHide == b.bHide && a.bWpNotShared == b.bWpNotShared && a.u8Icon == b.u8Icon &&
                 a.u16Depth == b.u16Depth && a.u32DateTime == b.u32DateTime &&
                 std::strncmp(a.sName, b.sName, WAYPOINT_NAME_SIZE) == 0
             ? TRUE
             : FALSE;
}

BOOLEAN T_NAV_DATA_bTrackCompareEX(const TRACK_HEADER* pA, const TRACK_HEADER* pB) {
  if (pA == nullptr || pB == nullptr) return FALSE;
  return pA->u16Count == pB->u16Count && pA->u32DateTime == pB->u32DateTime && pA->ptFirst.x == pB->ptFirst.x &&
                 pA->ptFirst.y == pB->ptFirst.y && pA->ptLast.x == pB->ptLast.x && pA->ptLast.y == pB->ptLast.y &&
                 std::strncmp(pA->sName, pB->sName, TRACK_NAME_SIZE) == 0
             ? TRUE
             : FALSE;
}

BOOLEAN T_NAV_DATA_bTreklaCompareEX(const TREKLA_HEADER* pA, const TREKLA_HEADER* pB) {
  if (pA == nullptr || pB == nullptr) return FALSE;
  return pA->nCount == pB->nCount && pA->u32DateTime == pB->u32DateTime &&
                 pA->ptLowerLeft.x == pB->ptLowerLeft.x && pA->ptLowerLeft.y == pB->ptLowerLeft.y &&
                 pA->ptUpperRight.x == pB->ptUpperRight.x && pA->ptUpperRight.y == pB->ptUpperRight.y &&
                 std::strncmp(pA->sName, pB->sName, sizeof pA->sName) == 0
             ? TRUE
             : FALSE;
}
