// Garbage collection of the group tree, and the checks of its links.
//
// A collection walks the tree from the root under RES_NAV_DATA, marks every
// slot, route, track and path it reaches, clears links to nothing (and a
// second link to a group), merges items equal byte for byte, and deletes
// every item it did not reach. A fault here silently deletes the user's
// data, so the walk errs toward keeping:
// - an item in use (a waypoint of status 1 to 3, a route, track or path with
//   points) is reached whatever its creation time, and a saved track with
//   points whatever unit id its link carries (the id changes when "SUID" is
//   lost);
// - a route point on a free slot is taken out of the route, not the route
//   out of its group;
// - a chain that fails the one-visit test (a circle, a body reached twice,
//   a next that is no body) is cut there once and the cut written, and the
//   collection runs again over the mended tree; a tree that will not mend,
//   or that holds more than 750 headers or bodies, ends the collection with
//   nothing deleted.
// Deletions run after the whole walk, in the order routes, waypoints and
// group records, tracks, paths; each is durable before the next, and nothing
// that the walk reached is deleted, so a kill at any moment loses nothing
// the tree links.
#include "navdata/t_nav_group_data.h"

#include <algorithm>
#include <iterator>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_place.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_tracks.h"
#include "navdata/t_nav_trekla.h"
#include "navdata/t_nav_waypoint.h"
#include "system/h_database.h"

U16 s_au16Waypoints2Delete[MAX_WAYPOINTS];
U16 s_u16WaypointsDeleted;
U16 s_au16Treklas2Delete[MAX_TREKLAS];
U16 s_u16TreklasDeleted;

namespace {

constexpr int CHECK_BUFFER_SIZE = MAX_WAYPOINTS + MAX_ROUTES + MAX_TRACKS + MAX_TREKLAS;
constexpr int MAX_PASSES = 3;

U8* s_pCheckBuffer = nullptr;
U8* s_pWapointCheckBuffer = nullptr;
U8* s_pRouteCheckBuffer = nullptr;
U8* s_pTrackCheckBuffer = nullptr;
U8* s_pTreklaCheckBuffer = nullptr;
BOOLEAN bForceBreakLink = FALSE;
BOOLEAN s_bAbort = FALSE;  // the tree is beyond the walk's bounds: delete nothing

GROUP_HEADER* pHeader(NAV_DATA_SPACE* pData, U16 id) {
  GROUP_SLOT* p = T_NAV_pGetGroupSlotEX(pData, id);
  return p != nullptr && p->header.u8Status == WPT_STATUS_GROUP_HEADER ? &p->header : nullptr;
}
GROUP_BODY* pBody(NAV_DATA_SPACE* pData, U16 id) {
  GROUP_SLOT* p = T_NAV_pGetGroupSlotEX(pData, id);
  return p != nullptr && p->body.u8Status == WPT_STATUS_GROUP_BODY ? &p->body : nullptr;
}

BOOLEAN bInUse(const WAYPOINT& w) {
  return w.u8Status >= WPT_STATUS_SAVED && w.u8Status <= WPT_STATUS_MOB ? TRUE : FALSE;
}
BOOLEAN bRouteInUse(const ROUTE& r) {
  return r.nCount <= (U32)MAX_ROUTE_POINTS && (r.nCount != 0 || r.u32DateTime != 0) ? TRUE : FALSE;
}

BOOLEAN bInList(const U16* pList, int n, U16 id) {
  for (int i = 0; i < n; i++)
    if (pList[i] == id) return TRUE;
  return FALSE;
}

void vMarkRoute(int n) {
  s_pRouteCheckBuffer[n] = 1;
  ROUTE& r = s_Route[n];
  ROUTE mended = r;
  BOOLEAN bChanged = FALSE;
  U32 k = 0;
  while (k < mended.nCount) {
    const U16 p = mended.anWaypoint[k];
    if (p < MAX_WAYPOINTS && bInUse(s_Waypoint[0][p])) {
      s_pWapointCheckBuffer[p] = 1;
    } else if (p < MAX_WAYPOINTS || p == NAV_NO_ITEM) {
      // A point on a free slot or a group record leaves the route; the rest
      // of the route stays where the user put it.
      for (U32 i = k; i + 1 < mended.nCount; i++) mended.anWaypoint[i] = mended.anWaypoint[i + 1];
      mended.nCount = mended.nCount - 1;
      bChanged = TRUE;
      continue;
    }
    k++;
  }
  if (bChanged) {
    log_me("NAVSTORE: route %d loses %u points on free slots", n, (unsigned)(r.nCount - mended.nCount));
    T_NAV_vRouteStore((U32)n, &mended, FALSE, FALSE);
  }
}

void vMarkGroup(U16 u16Group);

// Marks one body's entries; TRUE when one was cleared.
BOOLEAN bMarkEntries(GROUP_BODY& b) {
  BOOLEAN bCleared = FALSE;
  const U16 u16Unit = T_NAV_GROUP_DATA_u16Getu7UnitID();
  for (U16& e : b.u16Item) {
    switch (T_NAV_DATA_eItemKind(e)) {
      case NAV_ITEM_WAYPOINT:
        if (e >= MAX_WAYPOINTS) break;  // networked units' spaces and slots past the table stay
        if (bInUse(s_Waypoint[0][e])) {
          s_pWapointCheckBuffer[e] = 1;
        } else {
          e = NAV_NO_ITEM;
          bCleared = TRUE;
        }
        break;
      case NAV_ITEM_GROUP:
        if (!T_NAV_bIsGroupId(e)) break;
        if (pHeader(nullptr, e) != nullptr && !bInList(s_u16GroupHeaderArray, s_iTotalGroupHeaderCount, e)) {
          if (s_iTotalGroupHeaderCount >= NAV_GROUP_WALK_MAX) {
            s_bAbort = TRUE;
            break;
          }
          s_u16GroupHeaderArray[s_iTotalGroupHeaderCount++] = e;
          vMarkGroup(e);
        } else {
          e = NAV_NO_ITEM;
          bCleared = TRUE;
        }
        break;
      case NAV_ITEM_ROUTE: {
        const U32 n = T_NAV_DATA_u32RouteIndex(e);
        if (n >= (U32)MAX_ROUTES) break;
        if (bRouteInUse(s_Route[n])) {
          vMarkRoute((int)n);
        } else {
          e = NAV_NO_ITEM;
          bCleared = TRUE;
        }
        break;
      }
      case NAV_ITEM_TRACK: {
        const U32 n = T_NAV_DATA_u32TrackIndex(e);
        if (n >= (U32)MAX_TRACKS) break;
        if (T_NAV_DATA_bIsOwnTrack(e, u16Unit) || s_TrackHeader[n].u16Count != 0) s_pTrackCheckBuffer[n] = 1;
        break;
      }
      case NAV_ITEM_TREKLA: {
        const U32 n = T_NAV_DATA_u32TreklaIndex(e);
        if (n < (U32)MAX_TREKLAS && s_pTreklaCheckBuffer[n] < 255) s_pTreklaCheckBuffer[n]++;
        break;
      }
      default:
        break;
    }
  }
  return bCleared;
}

void vMarkGroup(U16 u16Group) {
  if (s_bAbort) return;
  GROUP_HEADER* h = pHeader(nullptr, u16Group);
  if (h == nullptr) return;
  s_pWapointCheckBuffer[u16Group & 0x0FFF] = 1;
  U16 cur = h->u16FirstBodyIndex;
  if (cur == NAV_NO_ITEM) return;
  if (!T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(nullptr, cur)) {
    if (s_iTotalGroupBodyCount >= NAV_GROUP_WALK_MAX) {
      s_bAbort = TRUE;
      return;
    }
    // The header's first body is another chain's or no body: cut here.
    if (pBody(nullptr, cur) != nullptr || cur == NAV_GROUP_SEPARATOR_ID || T_NAV_bIsGroupId(cur)) {
      GROUP_SLOT c = *reinterpret_cast<GROUP_SLOT*>(h);
      c.header.u16FirstBodyIndex = NAV_NO_ITEM;
      T_NAV_bSetGroupSlot(u16Group, &c);
      bForceBreakLink = TRUE;
    }
    return;
  }
  for (;;) {
    GROUP_BODY* b = pBody(nullptr, cur);
    if (b == nullptr) return;
    s_pWapointCheckBuffer[T_NAV_nGroupSlotOf(cur)] = 1;
    GROUP_BODY copy = *b;
    if (bMarkEntries(copy)) T_NAV_bSetGroupSlot(cur, reinterpret_cast<GROUP_SLOT*>(&copy));
    if (s_bAbort) return;
    b = pBody(nullptr, cur);
    if (b == nullptr) return;
    const U16 next = b->u16NextIndex;
    if (next == NAV_NO_ITEM) return;
    if (!T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(nullptr, next)) {
      if (s_iTotalGroupBodyCount >= NAV_GROUP_WALK_MAX) {
        s_bAbort = TRUE;
        return;
      }
      if (next == NAV_GROUP_SEPARATOR_ID) {
        // The separator link itself stays: the root's locked half is
        // reached through it.
        if (T_NAV_nGroupSlotOf(cur) == NAV_GROUP_SEPARATOR_SLOT || pBody(nullptr, next) == nullptr) return;
      }
      log_me("NAVSTORE: group %04X: chain cut after body %04X (next %04X)", u16Group, cur, next);
      GROUP_SLOT c = *reinterpret_cast<GROUP_SLOT*>(b);
      c.body.u16NextIndex = NAV_NO_ITEM;
      T_NAV_bSetGroupSlot(cur, &c);
      bForceBreakLink = TRUE;
      return;
    }
    cur = next;
  }
}

void vMergeDuplicates(void) {
  // Slots chained by the low bits of their hash: each slot meets only the
  // earlier slots of its own hash, in one pass.
  constexpr int BUCKETS = 4096;
  static S16 head[BUCKETS];
  static S16 next[MAX_WAYPOINTS];
  std::fill(std::begin(head), std::end(head), (S16)-1);
  const U16* pHash = T_NAV_TWR_pu16GetWaypointsHash();
  for (int i = 0; i < MAX_WAYPOINTS; i++) {
    if (!bInUse(s_Waypoint[0][i]) || pHash[i] == 0) continue;
    const int b = pHash[i] & (BUCKETS - 1);
    for (int j = head[b]; j >= 0; j = next[j]) {
      if (pHash[j] != pHash[i]) continue;
      const WAYPOINT& wj = s_Waypoint[0][j];
      const WAYPOINT& wi = s_Waypoint[0][i];
      if (!bInUse(wj) || !bInUse(wi) || std::memcmp(&wi, &wj, sizeof wi) != 0) continue;
      // Shared duplicates keep the lowest slot, locked ones the highest.
      if (!wj.bWpNotShared && s_pWapointCheckBuffer[j])
        T_NAV_GROUP_DATA_bRemoveDuplicateItemReference(FALSE, TRUE, (U32)j, (U32)i);
      else if (wj.bWpNotShared && s_pWapointCheckBuffer[i])
        T_NAV_GROUP_DATA_bRemoveDuplicateItemReference(TRUE, TRUE, (U32)i, (U32)j);
    }
    next[i] = head[b];
    head[b] = (S16)i;
  }
  for (int i = 0; i < MAX_ROUTES; i++) {
    for (int j = i + 1; j < MAX_ROUTES; j++) {
      const ROUTE& ri = s_Route[i];
      const ROUTE& rj = s_Route[j];
      if (!bRouteInUse(ri) || !bRouteInUse(rj) || std::memcmp(&ri, &rj, sizeof ri) != 0) continue;
      if (!ri.bRtNotShared && s_pRouteCheckBuffer[i])
        T_NAV_GROUP_DATA_bRemoveDuplicateItemReference(FALSE, FALSE, T_NAV_DATA_u16RouteId(i),
                                                       T_NAV_DATA_u16RouteId(j));
      else if (ri.bRtNotShared && s_pRouteCheckBuffer[j])
        T_NAV_GROUP_DATA_bRemoveDuplicateItemReference(TRUE, FALSE, T_NAV_DATA_u16RouteId(j),
                                                       T_NAV_DATA_u16RouteId(i));
    }
  }
}

void vDeleteItems(void);

void vQueue(U16* pList, U16* pnCount, int nMax, U16 u16Entry) {
  for (int i = 0; i < *pnCount; i++)
    if (pList[i] == u16Entry) return;
  if (*pnCount < nMax) pList[(*pnCount)++] = u16Entry;
}

void vDeleteUnreferenced(void) {
  // The deletions run as one batch: the lookup tables are rebuilt and the
  // store's folders flushed once at its end, and only when something went.
  BOOLEAN bAny = FALSE;
  for (int i = 0; i < MAX_ROUTES && !bAny; i++)
    bAny = !s_pRouteCheckBuffer[i] && (s_Route[i].nCount != 0 || s_Route[i].u32DateTime != 0);
  for (int i = 0; i < MAX_WAYPOINTS && !bAny; i++)
    bAny = !s_pWapointCheckBuffer[i] && s_Waypoint[0][i].u8Status != WPT_STATUS_FREE &&
           s_Waypoint[0][i].u8Status != WPT_STATUS_TEMPORARY;
  for (int i = 0; i < MAX_TRACKS && !bAny; i++) bAny = !s_pTrackCheckBuffer[i] && s_TrackHeader[i].u16Count != 0;
  for (int i = 0; i < MAX_TREKLAS && !bAny; i++) {
    const TREKLA* t = T_NAV_pGetTrekla((U32)i);
    bAny = s_pTreklaCheckBuffer[i] == 0 && t != nullptr && t->tHeader.nCount != 0;
  }
  if (!bAny) return;
  const BOOLEAN bWasMulti = T_NAV_TWR_bGetMultiWaypointFlag();
  if (!bWasMulti) T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
  vDeleteItems();
  if (!bWasMulti) T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
}

void vDeleteItems(void) {
  BOOLEAN bMotor = FALSE;
  if (!H_DATABASE_bFetchBoolean(FCID("GLUF"), &bMotor, nullptr, nullptr)) bMotor = FALSE;
  for (int i = 0; i < MAX_ROUTES; i++)
    if (!s_pRouteCheckBuffer[i] && (s_Route[i].nCount != 0 || s_Route[i].u32DateTime != 0)) {
      log_me("NAVSTORE: route %d linked nowhere: deleted", i);
      T_NAV_bDeleteRoute((U32)i, FALSE);
    }
  for (int i = 0; i < MAX_WAYPOINTS; i++) {
    if (s_pWapointCheckBuffer[i]) continue;
    const U8 u8Status = s_Waypoint[0][i].u8Status;
    if (u8Status == WPT_STATUS_FREE || u8Status == WPT_STATUS_TEMPORARY) continue;
    if (T_NAV_bIsGroupStatus(u8Status)) {
      // Its file goes too: a stale header left on flash could be taken for
      // the root at the next start.
      T_NAV_vFreeGroupSlot((U16)(NAV_GROUP_ID_BASE + i));
    } else if (bMotor && u8Status == WPT_STATUS_SAVED) {
      vQueue(s_au16Waypoints2Delete, &s_u16WaypointsDeleted, MAX_WAYPOINTS, (U16)i);
    } else {
      T_NAV_bDeleteWaypoint((U32)i, FALSE);
    }
  }
  for (int i = 0; i < MAX_TRACKS; i++)
    if (!s_pTrackCheckBuffer[i] && s_TrackHeader[i].u16Count != 0) {
      log_me("NAVSTORE: track %d linked nowhere: deleted", i);
      T_NAV_vDeleteTrack((U32)i, FALSE);
    }
  for (int i = 0; i < MAX_TREKLAS; i++) {
    const TREKLA* t = T_NAV_pGetTrekla((U32)i);
    if (s_pTreklaCheckBuffer[i] != 0 || t == nullptr || t->tHeader.nCount == 0) continue;
    if (bMotor) {
      vQueue(s_au16Treklas2Delete, &s_u16TreklasDeleted, MAX_TREKLAS, (U16)i);
    } else {
      T_NAV_bDeleteTrekla((U32)i, FALSE);
      log_me("Delete Trekla: %d", i);
    }
  }
}

// One pass; FALSE when it ended without deletions.
BOOLEAN bOnePass(U16 u16Root) {
  std::memset(s_pCheckBuffer, 0, CHECK_BUFFER_SIZE);
  s_pWapointCheckBuffer[u16Root & 0x0FFF] = 1;
  s_u16GroupHeaderArray[0] = u16Root;
  s_iTotalGroupHeaderCount = 1;
  s_u16GroupBodyArray[0] = u16Root;
  s_iTotalGroupBodyCount = 1;
  bForceBreakLink = FALSE;
  s_bAbort = FALSE;
  vMarkGroup(u16Root);
  if (s_bAbort) {
    log_me("NAVSTORE: group tree beyond %d headers or bodies: nothing collected", NAV_GROUP_WALK_MAX);
    return FALSE;
  }
  if (bForceBreakLink) return TRUE;  // the mended tree is walked again before anything goes
  vMergeDuplicates();
  vDeleteUnreferenced();
  return TRUE;
}

}  // namespace

void T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(U16 groupID) {
  if (groupID == NAV_NO_ITEM) return;
  // The lock first: a scan in progress belongs to the task that holds it.
  L_MUTEX_Hold hold(RES_NAV_DATA);
  if (s_pCheckBuffer != nullptr) {
    vMarkGroup(groupID);
    return;
  }
  if (groupID != T_NAV_GROUP_DATA_nGetRootGroup() || pHeader(nullptr, groupID) == nullptr) return;
  // A root still being built (no room to link every item) does not link
  // what is not garbage: nothing is collected from it.
  if (pHeader(nullptr, groupID)->u16ParentIndex == NAV_ROOT_BEING_BUILT) return;
  std::unique_ptr<U8[]> buffer(new (std::nothrow) U8[CHECK_BUFFER_SIZE]);
  if (!buffer) return;
  s_pCheckBuffer = buffer.get();
  s_pWapointCheckBuffer = s_pCheckBuffer;
  s_pRouteCheckBuffer = s_pWapointCheckBuffer + MAX_WAYPOINTS;
  s_pTrackCheckBuffer = s_pRouteCheckBuffer + MAX_ROUTES;
  s_pTreklaCheckBuffer = s_pTrackCheckBuffer + MAX_TRACKS;
  T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(TRUE);
  T_NAV_TWR_vTemporarilyDisableScanForDuplicates(TRUE);
  for (int nPass = 0; nPass < MAX_PASSES; nPass++) {
    if (!bOnePass(groupID) || !bForceBreakLink) break;
    if (nPass + 1 == MAX_PASSES) log_me("NAVSTORE: group tree still broken after %d passes: nothing collected", MAX_PASSES);
  }
  T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(FALSE);
  T_NAV_TWR_vTemporarilyDisableScanForDuplicates(TRUE);
  s_pCheckBuffer = nullptr;
}

BOOLEAN T_NAV_GROUP_DATA_bRemoveDuplicateItemReference(BOOLEAN bNotShared, BOOLEAN bItemType, U32 originID,
                                                       U32 duplicateID) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U16 u16Keep = bItemType ? (U16)originID : (U16)originID;
  const U16 u16Dup = (U16)duplicateID;
  std::vector<U16> starts;
  if (!bNotShared) {
    const int nTop = T_NAV_s16GetMaxShareWaypointIndex();
    if (nTop <= MAX_WAYPOINTS)
      for (int i = 0; i <= nTop && i < MAX_WAYPOINTS; i++)
        if (s_Waypoint[0][i].u8Status == WPT_STATUS_GROUP_HEADER)
          starts.push_back(reinterpret_cast<GROUP_HEADER*>(&s_Waypoint[0][i])->u16FirstBodyIndex);
  } else {
    starts.push_back(NAV_GROUP_SEPARATOR_ID);
    const int nLow = T_NAV_s16GetMinLockWaypointIndex();
    if (nLow <= MAX_WAYPOINTS)
      for (int i = MAX_WAYPOINTS - 2; i >= nLow && i >= 0; i--)
        if (s_Waypoint[0][i].u8Status == WPT_STATUS_GROUP_HEADER)
          starts.push_back(reinterpret_cast<GROUP_HEADER*>(&s_Waypoint[0][i])->u16FirstBodyIndex);
  }
  for (U16 start : starts) {
    BOOLEAN bSeen = FALSE;
    s_u16GroupBodyArray[0] = start;
    s_iTotalGroupBodyCount = 1;
    for (U16 cur = start; cur != NAV_NO_ITEM;) {
      GROUP_BODY* b = pBody(nullptr, cur);
      if (b == nullptr) break;
      GROUP_BODY c = *b;
      BOOLEAN bChanged = FALSE;
      for (U16& e : c.u16Item) {
        if (e != u16Keep && e != u16Dup) continue;
        if (!bSeen) {
          bSeen = TRUE;
          if (e != u16Keep) {
            e = u16Keep;
            bChanged = TRUE;
          }
        } else {
          e = NAV_NO_ITEM;
          bChanged = TRUE;
        }
      }
      if (bChanged) T_NAV_bSetGroupSlot(cur, reinterpret_cast<GROUP_SLOT*>(&c));
      const U16 next = c.u16NextIndex;
      if (next == NAV_GROUP_SEPARATOR_ID || !T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(nullptr, next)) break;
      cur = next;
    }
  }
  if (bItemType) {
    for (int i = 0; i < MAX_ROUTES; i++) {
      ROUTE r = s_Route[i];
      if (!bRouteInUse(r) || (r.bRtNotShared ? TRUE : FALSE) != bNotShared) continue;
      BOOLEAN bChanged = FALSE;
      for (U32 k = 0; k < r.nCount; k++)
        if (r.anWaypoint[k] == u16Dup) {
          r.anWaypoint[k] = u16Keep;
          bChanged = TRUE;
        }
      if (bChanged) T_NAV_bSaveRoute((U32)i, &r, FALSE);
    }
    T_NAV_bDeleteWaypoint(duplicateID, FALSE);
  } else {
    T_NAV_bDeleteRoute(T_NAV_DATA_u32RouteIndex(u16Dup), FALSE);
  }
  return FALSE;
}

BOOLEAN T_NAV_GROUP_DATA_bIsValidGroupNavData(U16 nItemUid) {
  switch (T_NAV_DATA_eItemKind(nItemUid)) {
    case NAV_ITEM_WAYPOINT: {
      // In use is enough: items made while the clock was unknown, or read
      // from older stores and cards, carry a time of 0.
      const WAYPOINT* p = T_NAV_pGetWaypoint(nItemUid);
      return p != nullptr && bInUse(*p) ? TRUE : FALSE;
    }
    case NAV_ITEM_GROUP: {
      if ((nItemUid & 0x0FFF) > 2999) return FALSE;
      const U8 s = s_Waypoint[0][nItemUid & 0x0FFF].u8Status;
      return s == WPT_STATUS_GROUP_HEADER || s == WPT_STATUS_GROUP_BODY ? TRUE : FALSE;
    }
    case NAV_ITEM_ROUTE: {
      const U32 n = T_NAV_DATA_u32RouteIndex(nItemUid);
      return n < (U32)MAX_ROUTES && bRouteInUse(s_Route[n]) ? TRUE : FALSE;
    }
    case NAV_ITEM_TRACK: {
      const U32 n = T_NAV_DATA_u32TrackIndex(nItemUid);
      if (n >= (U32)MAX_TRACKS) return FALSE;
      if (!T_NAV_DATA_bIsOwnTrack(nItemUid, T_NAV_GROUP_DATA_u16Getu7UnitID())) return TRUE;
      const TRACK_HEADER& h = s_TrackHeader[n];
      return h.u16Count != 0 || (h.u32DateTime != 0 && h.sName[0] != '\0') ? TRUE : FALSE;
    }
    case NAV_ITEM_TREKLA: {
      const TREKLA* t = T_NAV_pGetTrekla(T_NAV_DATA_u32TreklaIndex(nItemUid));
      if (t == nullptr) return FALSE;
      return t->tHeader.nCount != 0 || (t->tHeader.u32DateTime != 0 && t->tHeader.sName[0] != '\0') ? TRUE : FALSE;
    }
    default:
      return FALSE;
  }
}

BOOLEAN T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(NAV_DATA_SPACE* pData, U16 groupBody) {
  if (groupBody == NAV_NO_ITEM) return TRUE;
  if (groupBody != NAV_GROUP_SEPARATOR_ID && !T_NAV_bIsGroupId(groupBody)) return FALSE;
  GROUP_SLOT* p = T_NAV_pGetGroupSlotEX(pData, groupBody);
  if (p == nullptr) {
    if (!(pData != nullptr && groupBody == NAV_GROUP_SEPARATOR_ID)) return FALSE;
  } else if (p->body.u8Status != WPT_STATUS_GROUP_BODY) {
    return FALSE;
  }
  const int n = s_iTotalGroupBodyCount < NAV_GROUP_WALK_MAX ? s_iTotalGroupBodyCount : NAV_GROUP_WALK_MAX;
  // 0xCFFF and 0xCBB7 are one body; the list holds the latter, but a walk
  // may start at the former. Every walk and every collection asks this for
  // each body, so the search runs without a branch.
  const int nSlot = T_NAV_nGroupSlotOf(groupBody);
  const U16 a = (U16)(NAV_GROUP_ID_BASE + nSlot);
  const U16 b = nSlot == NAV_GROUP_SEPARATOR_SLOT ? NAV_GROUP_SEPARATOR_ID : a;
  unsigned hit = 0;
  for (int i = 0; i < n; i++) hit |= (unsigned)(s_u16GroupBodyArray[i] == a) | (unsigned)(s_u16GroupBodyArray[i] == b);
  if (hit != 0 || n >= NAV_GROUP_WALK_MAX) return FALSE;
  s_u16GroupBodyArray[s_iTotalGroupBodyCount++] = a;
  return TRUE;
}

namespace {

BOOLEAN bHeaderUnique(U16 id) {
  if (pHeader(nullptr, id) == nullptr && !T_NAV_bIsGroupId(id)) return FALSE;
  if (bInList(s_u16GroupHeaderArray, s_iTotalGroupHeaderCount, id)) return FALSE;
  if (s_iTotalGroupHeaderCount >= NAV_GROUP_WALK_MAX) return FALSE;
  s_u16GroupHeaderArray[s_iTotalGroupHeaderCount++] = id;
  return TRUE;
}

// 1 passed something, 0 nothing, -1 failed.
int nIntegral(NAV_DATA_SPACE* pData, U16 u16Group) {
  GROUP_HEADER* h = pHeader(pData, u16Group);
  if (h == nullptr) return -1;
  int nResult = 0;
  U16 cur = h->u16FirstBodyIndex;
  if (cur == NAV_NO_ITEM) return 0;
  if (!T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(pData, cur)) return -1;
  for (;;) {
    GROUP_BODY* b = pBody(pData, cur);
    if (b == nullptr) return nResult;
    if (b->u16NextIndex == cur) return -1;
    for (U16 e : b->u16Item) {
      const NAV_ITEM_KIND k = T_NAV_DATA_eItemKind(e);
      if (k == NAV_ITEM_WAYPOINT && (e & 0x0FFF) <= 2999) {
        const int slot = e & 0x0FFF;
        if (pData->pWaypoint == nullptr || slot >= pData->u16WaypointCount || !bInUse(pData->pWaypoint[slot]))
          return -1;
        nResult = 1;
      } else if (k == NAV_ITEM_GROUP && T_NAV_bIsGroupId(e)) {
        if (pHeader(pData, e) == nullptr || !bHeaderUnique(e)) return -1;
        if (nIntegral(pData, e) < 0) return -1;
        nResult = 1;
      } else if (k == NAV_ITEM_ROUTE) {
        const U32 n = T_NAV_DATA_u32RouteIndex(e);
        if (n >= (U32)MAX_ROUTES || pData->pRoute == nullptr || n >= pData->u16RouteCount) return -1;
        const ROUTE& r = pData->pRoute[n];
        if (r.nCount == 0 || r.nCount > (U32)MAX_ROUTE_POINTS || r.u32DateTime == 0) return -1;
        for (U32 p = 0; p < r.nCount; p++) {
          const int slot = r.anWaypoint[p] & 0x0FFF;
          if (slot >= pData->u16WaypointCount || !bInUse(pData->pWaypoint[slot])) return -1;
          nResult = 1;
        }
      }
    }
    const U16 next = b->u16NextIndex;
    if (next == NAV_NO_ITEM) return nResult;
    if (!T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(pData, next)) return -1;
    cur = next;
  }
}

}  // namespace

BOOLEAN T_NAV_GROUP_DATA_bIsGroupNavDataIntegralEX(NAV_DATA_SPACE* pData, U16 groupID) {
  const U16 u16Root = T_NAV_vGetRootGroupIDEx(pData);
  if (groupID == NAV_NO_ITEM) return u16Root == NAV_NO_ITEM ? TRUE : FALSE;
  if (pData == nullptr) return FALSE;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  s_u16GroupHeaderArray[0] = groupID;
  s_iTotalGroupHeaderCount = 1;
  s_u16GroupBodyArray[0] = groupID;
  s_iTotalGroupBodyCount = 1;
  return nIntegral(pData, groupID) > 0 ? TRUE : FALSE;
}

void T_NAV_GROUP_DATA_vScanGroupForGarbageCollectionEX(NAV_DATA_SPACE* pData, U16 groupID) {
  if (pData == nullptr) return T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(groupID);
  if (pData->pWaypoint == nullptr || pHeader(pData, groupID) == nullptr) return;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const int nW = std::min<int>(pData->u16WaypointCount, MAX_WAYPOINTS);
  const int nR = pData->pRoute != nullptr ? std::min<int>(pData->u16RouteCount, MAX_ROUTES) : 0;
  const int nT = pData->pTrackHeader != nullptr ? std::min<int>(pData->u16TrackCount, MAX_TRACKS) : 0;
  const int nK = pData->pTreklaHeader != nullptr ? std::min<int>(pData->u16TreklaCount, MAX_TREKLAS) : 0;
  std::vector<U8> marks(CHECK_BUFFER_SIZE, 0);
  U8* pW = marks.data();
  U8* pR = pW + MAX_WAYPOINTS;
  U8* pT = pR + MAX_ROUTES;
  U8* pK = pT + MAX_TRACKS;
  // Every group once (a space's groups may link each other in a circle),
  // every body once.
  std::vector<U16> todo{groupID};
  std::vector<U8> seenGroup(MAX_WAYPOINTS, 0), seenBody(MAX_WAYPOINTS, 0);
  seenGroup[groupID & 0x0FFF] = 1;
  while (!todo.empty()) {
    const U16 g = todo.back();
    todo.pop_back();
    GROUP_HEADER* h = pHeader(pData, g);
    if (h == nullptr) continue;
    pW[g & 0x0FFF] = 1;
    for (U16 cur = h->u16FirstBodyIndex; cur != NAV_NO_ITEM;) {
      const int slot = T_NAV_nGroupSlotOf(cur);
      GROUP_BODY* b = pBody(pData, cur);
      if (slot < 0 || b == nullptr || seenBody[slot]) break;
      seenBody[slot] = 1;
      pW[slot] = 1;
      for (U16 e : b->u16Item) {
        switch (T_NAV_DATA_eItemKind(e)) {
          case NAV_ITEM_WAYPOINT:
            if (e < MAX_WAYPOINTS) pW[e] = 1;
            break;
          case NAV_ITEM_GROUP:
            if (T_NAV_bIsGroupId(e) && !seenGroup[e & 0x0FFF]) {
              seenGroup[e & 0x0FFF] = 1;
              todo.push_back(e);
            }
            break;
          case NAV_ITEM_ROUTE: {
            const U32 n = T_NAV_DATA_u32RouteIndex(e);
            if (n >= (U32)nR) break;
            pR[n] = 1;
            const ROUTE& r = pData->pRoute[n];
            for (U32 p = 0; p < r.nCount && p < (U32)MAX_ROUTE_POINTS; p++)
              if (r.anWaypoint[p] < MAX_WAYPOINTS) pW[r.anWaypoint[p]] = 1;
            break;
          }
          case NAV_ITEM_TRACK:
            if (T_NAV_DATA_u32TrackIndex(e) < (U32)MAX_TRACKS) pT[T_NAV_DATA_u32TrackIndex(e)] = 1;
            break;
          case NAV_ITEM_TREKLA:
            if (T_NAV_DATA_u32TreklaIndex(e) < (U32)MAX_TREKLAS) pK[T_NAV_DATA_u32TreklaIndex(e)] = 1;
            break;
          default:
            break;
        }
      }
      cur = b->u16NextIndex;
    }
  }
  // The space's own tables have no files: a record is cleared in place.
  for (int i = 0; i < nW; i++)
    if (!pW[i] && pData->pWaypoint[i].u8Status != WPT_STATUS_FREE) std::memset(&pData->pWaypoint[i], 0, sizeof(WAYPOINT));
  for (int i = 0; i < nR; i++)
    if (!pR[i] && (pData->pRoute[i].nCount != 0 || pData->pRoute[i].u32DateTime != 0))
      std::memset(&pData->pRoute[i], 0, sizeof(ROUTE));
  for (int i = 0; i < nT; i++)
    if (!pT[i] && pData->pTrackHeader[i].u16Count != 0) std::memset(&pData->pTrackHeader[i], 0, sizeof(TRACK_HEADER));
  for (int i = 0; i < nK; i++)
    if (!pK[i] && pData->pTreklaHeader[i].nCount != 0) pData->pTreklaHeader[i].nCount = 0;
}
