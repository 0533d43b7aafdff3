// The group tree's operations: the root and default group, new, changed and
// deleted groups, links into groups and waypoints into routes, and the
// locked-flag and equal-content checks made before a link.
//
// What a crash at any moment leaves: each changed slot is written whole and
// durably (t_nav_group_slot.cpp), and a change of several slots writes them
// in an order whose every prefix is a sound tree. A new body is written
// before the body or header that links it; a body that empties is unlinked
// (its predecessor written) before its slot is freed; a subgroup's parent
// field follows the link that adopts it. A crash between two writes leaves
// at worst an unreferenced body, which the next collection frees.
//
// The bodies walked here may come from an older unit's store: every walk
// admits a next body only through the one-visit test (which also bounds it
// at 750 bodies), stops at a missing body, and ids are range-checked before
// they index a table.
#include "navdata/t_nav_group_data.h"

#include <bitset>
#include <cstring>
#include <vector>

#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "nav/t_nav.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_tracks.h"
#include "navdata/t_nav_trekla.h"
#include "navdata/t_nav_waypoint.h"
#include "navmanager/t_nav_group.h"
#include "system/h_database.h"

// Bodies entered by the walk in progress, seeded by vWalkStart. One list serves all the walks that
// use the one-visit test, so a second such walk begun before the first has ended wipes the first
// one's record. Code that has to walk inside another walk keeps a bitset of its own instead.
U16 s_u16GroupBodyArray[NAV_GROUP_WALK_MAX];
int s_iTotalGroupBodyCount;
U16 s_u16GroupHeaderArray[NAV_GROUP_WALK_MAX];
int s_iTotalGroupHeaderCount;

namespace {

// NAV_NO_ITEM until T_NAV_GROUP_DATA_vSetRootGroup is called. bIsRoot tests for that value, so
// that before then NAV_NO_ITEM itself is not taken for the root.
U16 s_IdRootGroup = NAV_NO_ITEM;
U16 s_DefaultGroupID = NAV_NO_ITEM;
char s_sCannotAdd[] = "CANNOT ADD this data!";

// Both a lookup and a type check: an id whose slot holds a waypoint, a body or nothing gives null.
// The status can be read before the kind of slot is known because it fills the low six bits of the
// first byte in both group layouts.
GROUP_HEADER* pHeaderEX(NAV_DATA_SPACE* pData, U16 id) {
  GROUP_SLOT* p = T_NAV_pGetGroupSlotEX(pData, id);
  return p != nullptr && p->header.u8Status == WPT_STATUS_GROUP_HEADER ? &p->header : nullptr;
}
GROUP_BODY* pBodyEX(NAV_DATA_SPACE* pData, U16 id) {
  GROUP_SLOT* p = T_NAV_pGetGroupSlotEX(pData, id);
  return p != nullptr && p->body.u8Status == WPT_STATUS_GROUP_BODY ? &p->body : nullptr;
}

// Must run before the first one-visit test of every walk. The start body is entered by hand
// because the test is applied to next links alone; without it a chain that loops back to its start
// would be walked once more.
void vWalkStart(U16 u16First) {
  s_u16GroupBodyArray[0] = u16First;
  s_iTotalGroupBodyCount = 1;
}

// The index mask drops bits 11, 14 and 15: 0x8831 gives 0x31, route 49, while 0x8832 gives 50 and
// is refused.
BOOLEAN bIsRouteId(U16 id) {
  return T_NAV_DATA_eItemKind(id) == NAV_ITEM_ROUTE && T_NAV_DATA_u32RouteIndex(id) < (U32)MAX_ROUTES ? TRUE : FALSE;
}
// Ids of networked units carry their space number in bits 12-13, so they start at 0x1000 (4096)
// and fail this test along with every other kind of id from 3000 up.
BOOLEAN bIsLocalWaypointId(U16 id) { return id < MAX_WAYPOINTS ? TRUE : FALSE; }
// Groups share the waypoint table, so a filled slot is not enough: statuses 1 to 3 are waypoints,
// while 16, 17 and 63 belong to the group tree.
BOOLEAN bIsWaypointInUse(const WAYPOINT* p) {
  return p != nullptr && p->u8Status >= WPT_STATUS_SAVED && p->u8Status <= WPT_STATUS_MOB ? TRUE : FALSE;
}
// A route with no points but with a time exists and can be added to; a free slot has neither.
BOOLEAN bRouteExists(const ROUTE* r) { return r != nullptr && (r->nCount != 0 || r->u32DateTime != 0) ? TRUE : FALSE; }

// The route of a route id or of a plain index 0..49.
int nRouteIndexOf(U16 id) {
  // Both 7 and 0x8807 give 7. The mask alone would also turn 0x0802 into 2, so an id of 50 or more
  // must be of the route kind as well. A plain 60 stays 60 and is refused by the range test.
  const U32 n = T_NAV_DATA_u32RouteIndex(id);
  if (n >= (U32)MAX_ROUTES) return -1;
  if (id >= MAX_ROUTES && T_NAV_DATA_eItemKind(id) != NAV_ITEM_ROUTE) return -1;
  return (int)n;
}

// A null pData means this unit's live tables, as in all the EX functions here. n must come from
// nRouteIndexOf, which returns -1 or 0..49; that is why the live table needs no upper test, while
// a space is bounded by its own route count.
ROUTE* pRouteEX(NAV_DATA_SPACE* pData, int n) {
  if (n < 0) return nullptr;
  if (pData == nullptr) return &s_Route[n];
  if (pData->pRoute == nullptr || n >= pData->u16RouteCount) return nullptr;
  return &pData->pRoute[n];
}

// Header and body are both 28 bytes, so one copy serves either. Copying first also lets a caller
// pass a pointer into the table itself. The separator's id 0xCFFF has 4095 in its low 12 bits, not
// its slot 2999, so for a space it is turned into an ordinary group id.
BOOLEAN bWrite(NAV_DATA_SPACE* pData, U16 id, const void* pRecord) {
  GROUP_SLOT s;
  std::memcpy(&s, pRecord, sizeof s);
  if (pData != nullptr && id == NAV_GROUP_SEPARATOR_ID) id = (U16)(NAV_GROUP_ID_BASE + NAV_GROUP_SEPARATOR_SLOT);
  return T_NAV_bSetGroupSlotEX(pData, id, &s);
}

// The entries must be filled with NAV_NO_ITEM, since a zeroed entry would be a link to waypoint 0.
GROUP_BODY EmptyBody(BOOLEAN bLocked, U16 u16Next) {
  GROUP_BODY b{};
  b.u8Status = WPT_STATUS_GROUP_BODY;
  b.bWpNotShared = bLocked ? 1 : 0;
  b.u16NextIndex = u16Next;
  for (U16& e : b.u16Item) e = NAV_NO_ITEM;
  return b;
}

BOOLEAN bIsRoot(NAV_DATA_SPACE* pData, U16 id) {
  return id == (pData == nullptr ? s_IdRootGroup : T_NAV_vGetRootGroupIDEx(pData)) && id != NAV_NO_ITEM ? TRUE
                                                                                                          : FALSE;
}

// The result of a chain search: where the link is, the first empty entry
// and the last body met.
struct SEARCH {
  BOOLEAN bFound = FALSE;
  // Holds a body id only together with nEmpty at 0..11; nEmpty stays -1 when every entry read was
  // taken.
  U16 u16Empty = NAV_NO_ITEM;
  int nEmpty = -1;
  // The last body read to its end without a hit, and so the one a new body is appended to. Stays
  // NAV_NO_ITEM when the first body could not be read.
  U16 u16Last = NAV_NO_ITEM;
  BOOLEAN bBroken = FALSE;  // stopped on a missing, self-linked or repeated body
};

// Walks a chain from u16Start as the link operations do; with pOrder, every
// body entered is appended there.
SEARCH Search(NAV_DATA_SPACE* pData, U16 u16Start, U16 u16Link, std::vector<U16>* pOrder = nullptr,
              std::bitset<65536>* pPresent = nullptr) {
  SEARCH s;
  // A group without bodies is not a broken chain: the defaults come back, and bPlace then makes
  // the first body.
  if (u16Start == NAV_NO_ITEM) return s;
  vWalkStart(u16Start);
  U16 cur = u16Start;
  for (;;) {
    GROUP_BODY* b = pBodyEX(pData, cur);
    if (b == nullptr || b->u16NextIndex == cur) {
      s.bBroken = TRUE;
      return s;
    }
    if (pOrder != nullptr) pOrder->push_back(cur);
    for (int i = 0; i < 12; i++) {
      const U16 e = b->u16Item[i];
      // With pPresent the ids met are marked for the caller's own duplicate test.
      // T_NAV_GROUP_DATA_bAddLinks passes NAV_NO_ITEM as the link, which can never be found, so
      // its walk runs to the end of the chain.
      if (pPresent != nullptr && e != NAV_NO_ITEM) pPresent->set(e);
      if (e == u16Link && u16Link != NAV_NO_ITEM) {
        s.bFound = TRUE;
        return s;
      }
      if (e == NAV_NO_ITEM && s.nEmpty < 0) {
        s.u16Empty = cur;
        s.nEmpty = i;
      }
    }
    s.u16Last = cur;
    const U16 next = b->u16NextIndex;
    // The root's shared bodies lead into the separator, where its locked side starts. Stopping
    // before it keeps the two sides apart. Only the next link is tested, so a walk that starts at
    // the separator does go through the locked side.
    if (next == NAV_NO_ITEM || next == NAV_GROUP_SEPARATOR_ID) return s;
    // A body met a second time ends the walk. In a space the link is cut in memory and the chain
    // then counts as whole, so a new body can be appended. In the live tables nothing is changed
    // and bBroken makes bPlace refuse to append, though an empty entry found earlier can still be
    // filled.
    if (!T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(pData, next)) {
      if (pData != nullptr) b->u16NextIndex = NAV_NO_ITEM;  // a space's broken chain is cut off
      s.bBroken = pData == nullptr ? TRUE : FALSE;
      return s;
    }
    cur = next;
  }
}

// Only subgroups of the live tables have their parent kept here. A parent that is already right is
// not written again. Called after the link has been written, never before.
void vAdopt(NAV_DATA_SPACE* pData, U16 u16Group, U16 u16Link) {
  if (pData != nullptr || !T_NAV_bIsGroupId(u16Link) || u16Link == s_IdRootGroup) return;
  GROUP_HEADER* h = pHeaderEX(nullptr, u16Link);
  if (h == nullptr || h->u16ParentIndex == u16Group) return;
  GROUP_HEADER c = *h;
  c.u16ParentIndex = u16Group;
  bWrite(nullptr, u16Link, &c);
}

// Gives the root a shared body when its chain starts at the separator.
BOOLEAN bEnsureRootSharedBody(NAV_DATA_SPACE* pData, U16 u16Group, GROUP_HEADER* h) {
  // Turns root -> separator into root -> new body -> separator. The body goes out first, already
  // leading to the separator, so the header never points at a chain that has lost its locked side.
  // Any other first body leaves the root as it is.
  if (h->u16FirstBodyIndex != NAV_GROUP_SEPARATOR_ID) return TRUE;
  const U16 id = T_NAV_nAllocGroupSlotEX(pData, FALSE);
  if (id == NAV_NO_ITEM) return FALSE;
  const GROUP_BODY b = EmptyBody(FALSE, NAV_GROUP_SEPARATOR_ID);
  bWrite(pData, id, &b);
  GROUP_HEADER c = *h;
  c.u16FirstBodyIndex = id;
  return bWrite(pData, u16Group, &c);
}

// Links after the search: into the empty entry, else a new body appended.
BOOLEAN bPlace(NAV_DATA_SPACE* pData, U16 u16Group, U16 u16Start, U16 u16Link, const SEARCH& s) {
  // Filling an empty entry changes one slot only and needs no allocation, so it is tried first,
  // even on a chain found broken further on.
  if (s.nEmpty >= 0) {
    GROUP_BODY b = *pBodyEX(pData, s.u16Empty);
    b.u16Item[s.nEmpty] = u16Link;
    if (!bWrite(pData, s.u16Empty, &b)) return FALSE;
    vAdopt(pData, u16Group, u16Link);
    return TRUE;
  }
  GROUP_HEADER* h = pHeaderEX(pData, u16Group);
  const BOOLEAN bNoBody = u16Start == NAV_NO_ITEM ? TRUE : FALSE;
  // Without a sound end there is nothing to append to: linking behind a broken chain could tie the
  // new body into a loop.
  if (!bNoBody && (s.bBroken || s.u16Last == NAV_NO_ITEM)) return FALSE;
  BOOLEAN bLocked;
  // The new body takes the sharing of the side it joins: locked after the separator, the group's
  // own flag for a first body, else the flag of the body before it.
  if (s.u16Last == NAV_GROUP_SEPARATOR_ID)
    bLocked = TRUE;
  else if (bNoBody)
    bLocked = h->bWpNotShared;
  else
    bLocked = pBodyEX(pData, s.u16Last)->bWpNotShared;
  const U16 u16New = T_NAV_nAllocGroupSlotEX(pData, bLocked);
  if (u16New == NAV_NO_ITEM) return FALSE;
  // The allocation may have moved waypoints: look the records up again.
  h = pHeaderEX(pData, u16Group);
  GROUP_BODY* last = bNoBody ? nullptr : pBodyEX(pData, s.u16Last);
  const U16 u16OldNext = last != nullptr ? last->u16NextIndex : NAV_NO_ITEM;
  // The end of the chain is checked again after the allocation. Had the last body gained a
  // successor, overwriting its next link would cut off everything behind it, so the new slot is
  // given back and the call fails.
  if (h == nullptr || (!bNoBody && (last == nullptr || (u16OldNext != NAV_NO_ITEM && u16OldNext != NAV_GROUP_SEPARATOR_ID)))) {
    T_NAV_vFreeGroupSlotEX(pData, u16New);
    return FALSE;
  }
  // The new body becomes the root's last shared one and has to take over the link to the
  // separator; with NAV_NO_ITEM there, the whole locked side would drop out of the root.
  const BOOLEAN bRootShared = pData == nullptr && bIsRoot(nullptr, u16Group) && !bLocked ? TRUE : FALSE;
  GROUP_BODY nb = EmptyBody(bLocked, bRootShared ? NAV_GROUP_SEPARATOR_ID : NAV_NO_ITEM);
  nb.u16Item[0] = u16Link;
  // The new body is stored with its link already in it before anything points to it, so a failed
  // write costs no more than the slot, which is freed again.
  if (!bWrite(pData, u16New, &nb)) {
    T_NAV_vFreeGroupSlotEX(pData, u16New);
    return FALSE;
  }
  if (bNoBody) {
    GROUP_HEADER c = *h;
    c.u16FirstBodyIndex = u16New;
    bWrite(pData, u16Group, &c);
  } else {
    GROUP_BODY c = *last;
    c.u16NextIndex = u16New;
    bWrite(pData, s.u16Last, &c);
  }
  vAdopt(pData, u16Group, u16Link);
  return TRUE;
}

BOOLEAN bAddLinkEX(NAV_DATA_SPACE* pData, U16 indexGroup, U16 indexLinkToAdd) {
  // First picks the side or copy to link, then Search looks for a duplicate and an empty entry,
  // and bPlace writes. The caller holds RES_NAV_DATA throughout, since the result of the search is
  // good only while the chain stands still.
  GROUP_HEADER* h = pHeaderEX(pData, indexGroup);
  if (h == nullptr) return FALSE;
  U16 u16Link = indexLinkToAdd;
  U16 u16Start;
  const BOOLEAN bRoot = bIsRoot(pData, indexGroup);
  // Locked items of the root are linked from the separator on, shared ones from the header's first
  // body. The item's own flag decides, so changing that flag on a linked item leaves its link on
  // the other side.
  if (bRoot && T_NAV_bIsNotSharedLinkEX(pData, u16Link)) {
    u16Start = NAV_GROUP_SEPARATOR_ID;
  } else {
    // In the live tables, a link other than a track or Trekla into a group other than the root
    // goes through a copy step that is given the group's sharing. TRUE without a link made here is
    // returned when a group comes back under another id, or when the result's sharing still
    // differs from the group's.
    if (pData == nullptr && !bRoot && T_NAV_DATA_eItemKind(u16Link) != NAV_ITEM_TRACK &&
        T_NAV_DATA_eItemKind(u16Link) != NAV_ITEM_TREKLA) {
      const U16 u16Copy = T_NAV_GROUP_u16CopyContentForAddLink(h->bWpNotShared, indexGroup, u16Link);
      if (u16Copy == NAV_NO_ITEM) return FALSE;
      if (T_NAV_bIsGroupId(u16Link) && u16Copy != u16Link) return TRUE;
      if (T_NAV_bIsNotSharedLink(u16Copy) != (h->bWpNotShared ? TRUE : FALSE)) return TRUE;
      u16Link = u16Copy;
      // The header is looked up again rather than trusting a pointer taken before the copy step;
      // the same is done after the root gets its shared body.
      h = pHeaderEX(pData, indexGroup);
      if (h == nullptr) return FALSE;
    }
    if (bRoot && pData == nullptr) {
      if (!bEnsureRootSharedBody(pData, indexGroup, h)) return FALSE;
      h = pHeaderEX(pData, indexGroup);
    }
    u16Start = h->u16FirstBodyIndex;
    // Only the root's chain may lead into the separator.
    if (u16Start == NAV_GROUP_SEPARATOR_ID && !bRoot) return FALSE;
  }
  const SEARCH s = Search(pData, u16Start, u16Link);
  if (s.bFound) return FALSE;
  return bPlace(pData, indexGroup, u16Start, u16Link, s);
}

// Unlinks the first equal entry; bSeparatorRules keeps the root's last
// shared body and the separator.
BOOLEAN bRemoveLinkEX(NAV_DATA_SPACE* pData, U16 indexGroup, U16 indexLinkToRemove) {
  // An entry is cleared, then its body is either written back or, if now empty, unlinked and
  // freed. With A -> B -> C and B emptied, A is written with C as its next and only then is B
  // freed. FALSE means that no link was taken out for good.
  GROUP_HEADER* h = pHeaderEX(pData, indexGroup);
  if (h == nullptr) return FALSE;
  U16 u16Start = h->u16FirstBodyIndex;
  if (pData == nullptr && bIsRoot(nullptr, indexGroup) && T_NAV_bIsNotSharedLink(indexLinkToRemove))
    u16Start = NAV_GROUP_SEPARATOR_ID;
  if (u16Start == NAV_NO_ITEM) return FALSE;
  vWalkStart(u16Start);
  U16 prev = NAV_NO_ITEM, cur = u16Start;
  for (;;) {
    GROUP_BODY* b = pBodyEX(pData, cur);
    if (b == nullptr) return FALSE;
    int k = -1;
    for (int i = 0; i < 12 && k < 0; i++)
      if (b->u16Item[i] == indexLinkToRemove) k = i;
    if (k >= 0) {
      b->u16Item[k] = NAV_NO_ITEM;
      // A link to a group whose header is gone is treated apart in the live tables: the entry is
      // cleared but the walk goes on instead of returning.
      const BOOLEAN bGoneGroup =
          T_NAV_bIsGroupId(indexLinkToRemove) && pHeaderEX(pData, indexLinkToRemove) == nullptr ? TRUE : FALSE;
      if (!bGoneGroup || pData != nullptr) {
        BOOLEAN bEmpty = TRUE;
        for (U16 e : b->u16Item)
          if (e != NAV_NO_ITEM) bEmpty = FALSE;
        // The separator and the shared body in front of it stay even when empty. They are the
        // fixed joint between the root's two sides, and later additions expect to find them.
        const BOOLEAN bKeep = pData == nullptr && (cur == NAV_GROUP_SEPARATOR_ID ||
                                                   T_NAV_nGroupSlotOf(cur) == NAV_GROUP_SEPARATOR_SLOT ||
                                                   b->u16NextIndex == NAV_GROUP_SEPARATOR_ID)
                                  ? TRUE
                                  : FALSE;
        if (bEmpty && !bKeep && cur != NAV_GROUP_SEPARATOR_ID) {
          // A body that links itself would otherwise hand its own id on to its predecessor just
          // before its slot is freed.
          const U16 next = b->u16NextIndex == cur ? NAV_NO_ITEM : b->u16NextIndex;
          if (prev == NAV_NO_ITEM) {
            GROUP_HEADER c = *h;
            c.u16FirstBodyIndex = next;
            bWrite(pData, indexGroup, &c);
          } else {
            GROUP_BODY c = *pBodyEX(pData, prev);
            c.u16NextIndex = next;
            bWrite(pData, prev, &c);
          }
          T_NAV_vFreeGroupSlotEX(pData, cur);
        } else {
          bWrite(pData, cur, b);
        }
        return TRUE;
      }
      // A group that no longer exists: clear its every link, in memory.
    }
    const U16 next = b->u16NextIndex;
    // In a space the chain runs on through the separator; here the root's
    // shared side ends there.
    if (next == NAV_NO_ITEM || (next == NAV_GROUP_SEPARATOR_ID && pData == nullptr)) return FALSE;
    if (!T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(pData, next)) {
      b->u16NextIndex = NAV_NO_ITEM;
      return FALSE;
    }
    prev = cur;
    cur = next;
  }
}

BOOLEAN bReplaceLinkEX(NAV_DATA_SPACE* pData, U16 indexGroup, U16 u16Old, U16 u16New) {
  // Overwrites the first equal entry where it stands, so the order of the group's items is kept.
  // Unlike Search, this walk goes on through the separator and so covers both sides of the root.
  // It does not test whether u16New is already linked and leaves a subgroup's parent field alone.
  GROUP_HEADER* h = pHeaderEX(pData, indexGroup);
  if (h == nullptr || h->u16FirstBodyIndex == NAV_NO_ITEM) return FALSE;
  vWalkStart(h->u16FirstBodyIndex);
  U16 cur = h->u16FirstBodyIndex;
  for (;;) {
    GROUP_BODY* b = pBodyEX(pData, cur);
    if (b == nullptr) return FALSE;
    for (int i = 0; i < 12; i++)
      if (b->u16Item[i] == u16Old) {
        GROUP_BODY c = *b;
        c.u16Item[i] = u16New;
        return bWrite(pData, cur, &c);
      }
    const U16 next = b->u16NextIndex;
    if (next == NAV_NO_ITEM || !T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(pData, next)) return FALSE;
    cur = next;
  }
}

// The groups at and below u16Group, each once, children before parents.
void vCollectGroups(NAV_DATA_SPACE* pData, U16 u16Group, std::vector<U16>& order) {
  // An explicit stack takes the place of recursion, so deep nesting costs no call stack. A group
  // is pushed back as expanded and then its subgroups on top, so it comes out after them: root R
  // with A and B gives B, A, R. Headers are marked when pushed, which keeps out doubles and ends
  // cycles. The start id's slot must be below 3000, as bitset's set throws beyond its size.
  std::bitset<MAX_WAYPOINTS> seenHeader, seenBody;
  std::vector<std::pair<U16, bool>> stack{{u16Group, false}};
  seenHeader.set(u16Group & 0x0FFF);
  while (!stack.empty()) {
    auto [g, bExpanded] = stack.back();
    stack.pop_back();
    if (bExpanded) {
      order.push_back(g);
      continue;
    }
    stack.push_back({g, true});
    GROUP_HEADER* h = pHeaderEX(pData, g);
    if (h == nullptr) continue;
    // seenBody is shared by all the groups of the call, so a body reachable from two groups is
    // read once. The walk passes through the separator and thus finds the root's locked subgroups
    // too.
    for (U16 cur = h->u16FirstBodyIndex; cur != NAV_NO_ITEM;) {
      const int slot = T_NAV_nGroupSlotOf(cur);
      GROUP_BODY* b = pBodyEX(pData, cur);
      if (slot < 0 || b == nullptr || seenBody.test(slot)) break;
      seenBody.set(slot);
      for (U16 e : b->u16Item)
        if (T_NAV_bIsGroupId(e) && !seenHeader.test(e & 0x0FFF) && pHeaderEX(pData, e) != nullptr) {
          seenHeader.set(e & 0x0FFF);
          stack.push_back({e, false});
        }
      cur = b->u16NextIndex;
    }
  }
}

BOOLEAN bDeleteGroupEX(NAV_DATA_SPACE* pData, U16 indexGroup) {
  // The ids are all collected before the first slot is freed, because the collection reads the
  // very bodies and headers that the freeing may clear.
  if (pHeaderEX(pData, indexGroup) == nullptr) return FALSE;
  std::vector<U16> order;
  vCollectGroups(pData, indexGroup, order);
  for (U16 g : order) T_NAV_vFreeGroupSlotEX(pData, g);
  return TRUE;
}

// Compares what the user sees of a group, not its place or members: the parent and body indices
// are left out, so two groups with equal header fields but different items count as equal.
BOOLEAN bSameGroupContent(const GROUP_HEADER& a, const GROUP_HEADER& b) {
  return a.u8Status == b.u8Status && a.bHide == b.bHide && a.bWpNotShared == b.bWpNotShared && a.u8Icon == b.u8Icon &&
                 a.u16Depth == b.u16Depth && a.u32DateTime == b.u32DateTime &&
                 std::strncmp(a.sName, b.sName, WAYPOINT_NAME_SIZE) == 0
             ? TRUE
             : FALSE;
}

// Equality is by content and not by id, so two slots holding the same item match. Different kinds
// never match, and neither does anything whose record is free or cannot be read.
BOOLEAN bSameContent(U16 a, U16 b) {
  const NAV_ITEM_KIND k = T_NAV_DATA_eItemKind(a);
  if (k != T_NAV_DATA_eItemKind(b)) return FALSE;
  switch (k) {
    case NAV_ITEM_WAYPOINT: {
      if (!bIsLocalWaypointId(a) || !bIsLocalWaypointId(b)) return FALSE;
      WAYPOINT* pa = T_NAV_pGetWaypoint(a);
      WAYPOINT* pb = T_NAV_pGetWaypoint(b);
      return bIsWaypointInUse(pa) && bIsWaypointInUse(pb) ? T_NAV_bWaypointCompare(pa, pb) : FALSE;
    }
    case NAV_ITEM_GROUP: {
      const GROUP_HEADER* pa = pHeaderEX(nullptr, a);
      const GROUP_HEADER* pb = pHeaderEX(nullptr, b);
      return pa != nullptr && pb != nullptr ? bSameGroupContent(*pa, *pb) : FALSE;
    }
    case NAV_ITEM_TRACK: {
      const U16 u = T_NAV_GROUP_DATA_u16Getu7UnitID();
      // A track index keeps only the low six bits of the id, so a track of another unit would be
      // looked up among this unit's headers. Such ids are refused before the table is read.
      if (!T_NAV_DATA_bIsOwnTrack(a, u) || !T_NAV_DATA_bIsOwnTrack(b, u)) return FALSE;
      const TRACK_HEADER* pa = T_NAV_pGetTrackHeader(T_NAV_DATA_u32TrackIndex(a));
      const TRACK_HEADER* pb = T_NAV_pGetTrackHeader(T_NAV_DATA_u32TrackIndex(b));
      // The 60 header bytes are all fields with no padding between them, so a byte compare is
      // exact; it also covers the name bytes behind a terminator. Empty headers are kept from
      // matching each other by the count test.
      return pa != nullptr && pb != nullptr && pa->u16Count != 0 && std::memcmp(pa, pb, sizeof *pa) == 0 ? TRUE : FALSE;
    }
    case NAV_ITEM_TREKLA: {
      // The zero-count test keeps two unused Trekla slots from counting as equal content.
      TREKLA* pa = T_NAV_pGetTrekla(T_NAV_DATA_u32TreklaIndex(a));
      TREKLA* pb = T_NAV_pGetTrekla(T_NAV_DATA_u32TreklaIndex(b));
      return pa != nullptr && pb != nullptr && pa->tHeader.nCount != 0 && T_NAV_bCompareTreklas(pa, pb) ? TRUE : FALSE;
    }
    case NAV_ITEM_ROUTE: {
      ROUTE* pa = pRouteEX(nullptr, nRouteIndexOf(a));
      ROUTE* pb = pRouteEX(nullptr, nRouteIndexOf(b));
      return bRouteExists(pa) && bRouteExists(pb) ? T_NAV_bCompareRoutes(pa, pb) : FALSE;
    }
    default:
      return FALSE;
  }
}

// The waypoint a route links: the one given, or, when its sharing differs
// from the route's, a copy with the route's (NAV_NO_ITEM when none could be
// made). After a copy the route is read again.
U16 u16RouteLinkWaypoint(int n, ROUTE* pRoute, const WAYPOINT* p, U16 u16Waypoint, BOOLEAN bDiffer) {
  // The copy is filled from *p before the add, which may change the tables. Reading the route
  // again afterwards matters because the caller later saves its whole local copy and would
  // otherwise overwrite what the add changed in s_Route[n].
  if (!bDiffer) return u16Waypoint;
  WAYPOINT copy = *p;
  copy.bWpNotShared = pRoute->bRtNotShared;
  const U16 u16Id = T_NAV_nAddWaypoint(&copy, FALSE);
  if (u16Id != NAV_NO_ITEM) *pRoute = s_Route[n];
  return u16Id;
}

}  // namespace

// ---- Root and default group ------------------------------------------------------

U16 T_NAV_GROUP_DATA_nGetRootGroup(void) { return s_IdRootGroup; }
U16 T_NAV_GROUP_DATA_vGetRootGroupIndex(void) { return s_IdRootGroup; }
U16 T_NAV_GROUP_DATA_nGetDefaultGroup(void) { return s_DefaultGroupID; }
void T_NAV_GROUP_DATA_vSetRootGroup(U16 groupID) { s_IdRootGroup = groupID; }

// Only the id of an existing group header is accepted. The choice is also put in the database,
// whereas T_NAV_GROUP_DATA_vSetRootGroup sets its id in memory alone.
BOOLEAN T_NAV_GROUP_DATA_bSetDefaultGroup(U16 groupID) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  if (pHeaderEX(nullptr, groupID) == nullptr) return FALSE;
  s_DefaultGroupID = groupID;
  H_DATABASE_bUpdateValueU32(FCID("SNDG"), groupID, 2);
  return TRUE;
}

U16 T_NAV_GROUP_DATA_nGetGroupChildList(U16 indexGroup, U16, U16* pList, U32 nListLength) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  GROUP_HEADER* h = pHeaderEX(nullptr, indexGroup);
  if (pList != nullptr && nListLength != 0 && h != nullptr) Search(nullptr, h->u16FirstBodyIndex, NAV_NO_ITEM);
  return 0;
}

// ---- Groups ------------------------------------------------------------------------

U16 T_NAV_GROUP_DATA_nNewGroup(GROUP_HEADER* pNewGroup) { return T_NAV_GROUP_DATA_nNewGroupEX(nullptr, pNewGroup); }

// The header is stored as given, so the caller must have set its status to
// WPT_STATUS_GROUP_HEADER, or pHeaderEX will not find the group. The sharing flag picks the
// placement of the slot. The group is not linked anywhere yet; that takes a separate add.
U16 T_NAV_GROUP_DATA_nNewGroupEX(NAV_DATA_SPACE* pData, GROUP_HEADER* pNewGroup) {
  if (pNewGroup == nullptr) return NAV_NO_ITEM;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U16 id = T_NAV_nAllocGroupSlotEX(pData, pNewGroup->bWpNotShared);
  if (id == NAV_NO_ITEM) return NAV_NO_ITEM;
  if (!bWrite(pData, id, pNewGroup)) {
    T_NAV_vFreeGroupSlotEX(pData, id);
    return NAV_NO_ITEM;
  }
  return id;
}

// The record replaces the whole slot, the first-body and parent indices included. Start from a
// copy of the current header: a freshly filled one would detach the group's bodies.
BOOLEAN T_NAV_GROUP_DATA_bModifyGroup(U16 indexGroup, GROUP_HEADER* pGroup) {
  return pGroup != nullptr ? bWrite(nullptr, indexGroup, pGroup) : FALSE;
}
BOOLEAN T_NAV_GROUP_DATA_bModifyGroupEX(NAV_DATA_SPACE* pData, U16 indexGroup, GROUP_HEADER* pGroup) {
  return pGroup != nullptr ? bWrite(pData, indexGroup, pGroup) : FALSE;
}

BOOLEAN T_NAV_GROUP_DATA_bDeleteGroup(U16 indexGroup) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  return bDeleteGroupEX(nullptr, indexGroup);
}
BOOLEAN T_NAV_GROUP_DATA_bDeleteGroupEX(NAV_DATA_SPACE* pData, U16 indexGroup) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  return bDeleteGroupEX(pData, indexGroup);
}

// ---- Links ---------------------------------------------------------------------------

BOOLEAN T_NAV_GROUP_DATA_bAddLink(U16 indexGroup, U16 indexLinkToAdd) {
  // A route id sends the waypoint to the route's point list; group ids go on to the tree. This is
  // the entry for single links and refuses the root as an item, invalid items and items whose
  // equal content already stands on the side of the group they would join.
  if (T_NAV_DATA_eItemKind(indexGroup) == NAV_ITEM_ROUTE) {
    if (!bIsRouteId(indexGroup)) return FALSE;
    L_MUTEX_Hold hold(RES_NAV_DATA);
    if (!bIsWaypointInUse(T_NAV_pGetWaypoint(indexLinkToAdd))) return FALSE;
    return T_NAV_GROUP_DATA_bRouteAddLink(indexGroup, indexLinkToAdd);
  }
  if (!T_NAV_bIsGroupId(indexGroup)) return FALSE;
  if (!T_NAV_GROUP_DATA_bIsValidGroupNavData(indexLinkToAdd) || indexLinkToAdd == s_IdRootGroup ||
      T_NAV_bHasSameContentLinkInTargetGroup(indexGroup, indexLinkToAdd))
    return FALSE;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  return bAddLinkEX(nullptr, indexGroup, indexLinkToAdd);
}

BOOLEAN T_NAV_GROUP_DATA_bAddLinkEX(NAV_DATA_SPACE* pData, U16 indexGroup, U16 indexLinkToAdd) {
  // For a space only a link with the same id is refused. Neither equal content nor sharing is
  // checked as in the live tables, and no copies are made.
  if (pData == nullptr) return T_NAV_GROUP_DATA_bAddLink(indexGroup, indexLinkToAdd);
  L_MUTEX_Hold hold(RES_NAV_DATA);
  if (T_NAV_DATA_eItemKind(indexGroup) == NAV_ITEM_ROUTE)
    return T_NAV_GROUP_DATA_bRouteAddLinkEX(pData, indexGroup, indexLinkToAdd);
  if (!T_NAV_bIsGroupId(indexGroup)) return FALSE;
  GROUP_HEADER* h = pHeaderEX(pData, indexGroup);
  if (h == nullptr) return FALSE;
  const U16 u16Start = indexGroup == s_IdRootGroup && T_NAV_bIsNotSharedLinkEX(pData, indexLinkToAdd)
                           ? NAV_GROUP_SEPARATOR_ID
                           : h->u16FirstBodyIndex;
  const SEARCH s = Search(pData, u16Start, indexLinkToAdd);
  if (s.bFound) return FALSE;
  return bPlace(pData, indexGroup, u16Start, indexLinkToAdd, s);
}

BOOLEAN T_NAV_GROUP_DATA_bAddLinks(U16 indexGroup, U16* pLinksToAdd, U32 nLinksToAdd) {
  if (pLinksToAdd == nullptr || nLinksToAdd == 0) return FALSE;
  if (T_NAV_DATA_eItemKind(indexGroup) == NAV_ITEM_ROUTE) {
    // Stops at the first waypoint refused; the ones added before it stay in the route.
    for (U32 i = 0; i < nLinksToAdd; i++)
      if (!T_NAV_GROUP_DATA_bRouteAddLink(indexGroup, pLinksToAdd[i])) return FALSE;
    return TRUE;
  }
  if (!T_NAV_bIsGroupId(indexGroup)) return FALSE;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  GROUP_HEADER* h = pHeaderEX(nullptr, indexGroup);
  if (h == nullptr) return FALSE;
  const BOOLEAN bRoot = bIsRoot(nullptr, indexGroup);
  U16 u16Start;
  // The first link alone decides which side of the root the whole list goes to, so a list for the
  // root must not mix shared and locked items.
  if (bRoot && T_NAV_bIsNotSharedLink(pLinksToAdd[0])) {
    u16Start = NAV_GROUP_SEPARATOR_ID;
  } else {
    if (bRoot && !bEnsureRootSharedBody(nullptr, indexGroup, h)) return FALSE;
    h = pHeaderEX(nullptr, indexGroup);
    u16Start = h->u16FirstBodyIndex;
    if (u16Start == NAV_GROUP_SEPARATOR_ID && !bRoot) return FALSE;
  }
  std::vector<U16> order;
  std::bitset<65536> present;
  // One walk gathers the body order and every id present, so that each link of the list is then
  // tested against a bitset instead of walking the chain again.
  const SEARCH s = Search(nullptr, u16Start, NAV_NO_ITEM, &order, &present);
  // Entries already linked, or twice in the list, are dropped.
  std::vector<U16> todo;
  todo.reserve(nLinksToAdd);
  for (U32 i = 0; i < nLinksToAdd; i++) {
    const U16 e = pLinksToAdd[i];
    if (e == NAV_NO_ITEM || present.test(e)) continue;
    present.set(e);
    todo.push_back(e);
  }
  // Nothing left to add counts as success here, whereas a single add of a link already present
  // returns FALSE.
  if (todo.empty()) return TRUE;
  size_t next = 0;
  // Fill the empty entries from the first body that has one.
  BOOLEAN bFilling = FALSE;
  // Each body with room is written once, however many links it takes in. When no entry is empty,
  // s.u16Empty is NAV_NO_ITEM and matches no body, so the loop changes nothing.
  for (U16 id : order) {
    if (id == s.u16Empty) bFilling = TRUE;
    if (!bFilling || next == todo.size()) continue;
    GROUP_BODY b = *pBodyEX(nullptr, id);
    BOOLEAN bChanged = FALSE;
    for (U16& e : b.u16Item)
      if (e == NAV_NO_ITEM && next < todo.size()) {
        e = todo[next++];
        bChanged = TRUE;
      }
    if (bChanged) bWrite(nullptr, id, &b);
  }
  if (next == todo.size()) return TRUE;
  const BOOLEAN bNoBody = u16Start == NAV_NO_ITEM ? TRUE : FALSE;
  if (!bNoBody && (s.bBroken || s.u16Last == NAV_NO_ITEM)) return FALSE;
  const BOOLEAN bLocked = s.u16Last == NAV_GROUP_SEPARATOR_ID ? TRUE
                          : bNoBody                           ? (BOOLEAN)h->bWpNotShared
                                                              : (BOOLEAN)pBodyEX(nullptr, s.u16Last)->bWpNotShared;
  // The last new body on the root's shared side must carry on to the separator, as in bPlace.
  const U16 u16Tail = bRoot && !bLocked ? NAV_GROUP_SEPARATOR_ID : NAV_NO_ITEM;
  // The new bodies are taken first and written from the last to the first,
  // so that each is on flash before the body that links it.
  std::vector<U16> fresh;
  // Rounds up to whole bodies of 12: with 30 links left, (30 + 11) / 12 = 3 bodies, holding 12, 12
  // and 6.
  const size_t nBodies = (todo.size() - next + 11) / 12;
  BOOLEAN bAll = TRUE;
  // Running out of slots is not a full failure: the bodies that were got are filled and linked,
  // the remaining links are dropped and the call returns FALSE.
  for (size_t i = 0; i < nBodies; i++) {
    const U16 id = T_NAV_nAllocGroupSlot(bLocked);
    if (id == NAV_NO_ITEM) {
      bAll = FALSE;
      break;
    }
    fresh.push_back(id);
  }
  if (fresh.empty()) return FALSE;
  for (size_t i = fresh.size(); i-- > 0;) {
    GROUP_BODY b = EmptyBody(bLocked, i + 1 < fresh.size() ? fresh[i + 1] : u16Tail);
    for (size_t k = 0; k < 12; k++) {
      const size_t n = next + i * 12 + k;
      if (n < todo.size()) b.u16Item[k] = todo[n];
    }
    bWrite(nullptr, fresh[i], &b);
  }
  h = pHeaderEX(nullptr, indexGroup);
  // The one write that makes the new bodies part of the group, through the header or the old last
  // body. Until then the old chain is still complete.
  if (bNoBody) {
    GROUP_HEADER c = *h;
    c.u16FirstBodyIndex = fresh[0];
    bWrite(nullptr, indexGroup, &c);
  } else {
    GROUP_BODY c = *pBodyEX(nullptr, s.u16Last);
    c.u16NextIndex = fresh[0];
    bWrite(nullptr, s.u16Last, &c);
  }
  return bAll;
}

BOOLEAN T_NAV_GROUP_DATA_bRemoveLink(U16 indexGroup, U16 indexLinkToRemove) {
  if (T_NAV_DATA_eItemKind(indexGroup) == NAV_ITEM_ROUTE)
    return T_NAV_GROUP_DATA_bRouteRemoveLink(indexGroup, indexLinkToRemove);
  if (!T_NAV_bIsGroupId(indexGroup)) return FALSE;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  return bRemoveLinkEX(nullptr, indexGroup, indexLinkToRemove);
}

BOOLEAN T_NAV_GROUP_DATA_bRemoveLinkEX(NAV_DATA_SPACE* pData, U16 indexGroup, U16 indexLinkToRemove) {
  if (pData == nullptr) return T_NAV_GROUP_DATA_bRemoveLink(indexGroup, indexLinkToRemove);
  if (T_NAV_DATA_eItemKind(indexGroup) == NAV_ITEM_ROUTE)
    return T_NAV_GROUP_DATA_bRouteRemoveLinkEX(pData, indexGroup, indexLinkToRemove);
  if (!T_NAV_bIsGroupId(indexGroup)) return FALSE;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  return bRemoveLinkEX(pData, indexGroup, indexLinkToRemove);
}

BOOLEAN T_NAV_GROUP_DATA_bRemoveLinks(U16, U16*, U32) { return FALSE; }

namespace {

// One chain of bodies from u16Start (the root's shared chain ends before
// the separator): the wanted links cleared, bodies left empty freed (the
// separator and the root's last shared body stay), each changed body and
// the header written once, the freed ones dropped after.
U32 u32RemoveFromChain(U16 indexGroup, U16 u16Start, bool bRootShared, std::bitset<65536>& want) {
  struct Body {
    U16 id;
    GROUP_BODY b;
    bool bChanged;
  };
  // Works on copies of the bodies, so that the chain's final shape is known before the first write
  // and no body is written more than once.
  std::vector<Body> v;
  std::vector<bool> seen(MAX_WAYPOINTS, false);
  U32 nRemoved = 0;
  for (U16 cur = u16Start; cur != NAV_NO_ITEM;) {
    if (bRootShared && cur == NAV_GROUP_SEPARATOR_ID) break;
    const int slot = T_NAV_nGroupSlotOf(cur);
    GROUP_BODY* b = pBodyEX(nullptr, cur);
    if (slot < 0 || b == nullptr || seen[slot]) break;
    seen[slot] = true;
    Body e{cur, *b, false};
    for (U16& it : e.b.u16Item)
      if (it != NAV_NO_ITEM && want.test(it)) {
        // Each wanted id is removed once, at its first entry, and then dropped from the set. What
        // remains in the set is what the caller still has to look for on the root's other side.
        want.reset(it);
        it = NAV_NO_ITEM;
        e.bChanged = true;
        nRemoved++;
      }
    v.push_back(e);
    if (b->u16NextIndex == cur) break;
    cur = b->u16NextIndex;
  }
  if (nRemoved == 0) return 0;
  // What followed the last body read, which the last body kept must go on leading to: the
  // separator for the root's shared side, usually NAV_NO_ITEM elsewhere. A self-link is turned
  // into an end.
  const U16 u16Tail = v.back().b.u16NextIndex == v.back().id ? NAV_NO_ITEM : v.back().b.u16NextIndex;
  std::vector<Body*> keep;
  std::vector<U16> freed;
  for (Body& e : v) {
    bool bEmpty = true;
    for (U16 it : e.b.u16Item)
      if (it != NAV_NO_ITEM) bEmpty = false;
    const bool bKeep = e.id == NAV_GROUP_SEPARATOR_ID || T_NAV_nGroupSlotOf(e.id) == NAV_GROUP_SEPARATOR_SLOT ||
                       e.b.u16NextIndex == NAV_GROUP_SEPARATOR_ID;
    if (bEmpty && !bKeep)
      freed.push_back(e.id);
    else
      keep.push_back(&e);
  }
  // Relinks the kept bodies in order. With A, B, C and B emptied, A gets C as its next and is
  // written; C is written only if it lost a link itself.
  for (size_t k = 0; k < keep.size(); k++) {
    const U16 next = k + 1 < keep.size() ? keep[k + 1]->id : u16Tail;
    if (keep[k]->b.u16NextIndex != next) {
      keep[k]->b.u16NextIndex = next;
      keep[k]->bChanged = true;
    }
    if (keep[k]->bChanged) bWrite(nullptr, keep[k]->id, &keep[k]->b);
  }
  // No header field points to the separator's side separately, and the separator is always kept,
  // so only a chain that starts at the header can need a new first body. With nothing kept the
  // header takes the tail directly.
  if (u16Start != NAV_GROUP_SEPARATOR_ID) {
    GROUP_HEADER* h = pHeaderEX(nullptr, indexGroup);
    const U16 first = keep.empty() ? u16Tail : keep.front()->id;
    if (h != nullptr && h->u16FirstBodyIndex != first) {
      GROUP_HEADER c = *h;
      c.u16FirstBodyIndex = first;
      bWrite(nullptr, indexGroup, &c);
    }
  }
  // Freed last, when no kept body or header refers to these slots any more.
  for (U16 id : freed) T_NAV_vFreeGroupSlotEX(nullptr, id);
  return nRemoved;
}

}  // namespace

// Returns the number of links taken out, each id counted at most once for a group. For a route,
// every entry of pLinks takes out one point, so an id given twice can remove two.
U32 T_NAV_GROUP_DATA_u32RemoveLinkSet(U16 indexGroup, const U16* pLinks, U32 nLinks) {
  if (pLinks == nullptr || nLinks == 0) return 0;
  if (T_NAV_DATA_eItemKind(indexGroup) == NAV_ITEM_ROUTE) {
    U32 n = 0;
    for (U32 i = 0; i < nLinks; i++) n += T_NAV_GROUP_DATA_bRouteRemoveLink(indexGroup, pLinks[i]) ? 1 : 0;
    return n;
  }
  if (!T_NAV_bIsGroupId(indexGroup)) return 0;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  GROUP_HEADER* h = pHeaderEX(nullptr, indexGroup);
  if (h == nullptr) return 0;
  std::bitset<65536> want;
  for (U32 i = 0; i < nLinks; i++)
    if (pLinks[i] != NAV_NO_ITEM) want.set(pLinks[i]);
  const bool bRoot = bIsRoot(nullptr, indexGroup) != FALSE;
  U32 n = 0;
  // A root that starts at the separator has no shared chain, and the second pass covers its locked
  // side. For the root, that pass runs only for ids the first one did not find.
  if (h->u16FirstBodyIndex != NAV_NO_ITEM && h->u16FirstBodyIndex != NAV_GROUP_SEPARATOR_ID)
    n += u32RemoveFromChain(indexGroup, h->u16FirstBodyIndex, bRoot, want);
  if (bRoot && want.any()) n += u32RemoveFromChain(indexGroup, NAV_GROUP_SEPARATOR_ID, false, want);
  return n;
}

BOOLEAN T_NAV_GROUP_DATA_bReplaceLink(U16 indexGroup, U16 indexLinkToRemove, U16 indexLinkToAdd) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  return bReplaceLinkEX(nullptr, indexGroup, indexLinkToRemove, indexLinkToAdd);
}
BOOLEAN T_NAV_GROUP_DATA_bReplaceLinkEX(NAV_DATA_SPACE* pData, U16 indexGroup, U16 indexLinkToRemove,
                                        U16 indexLinkToAdd) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  return bReplaceLinkEX(pData, indexGroup, indexLinkToRemove, indexLinkToAdd);
}

void T_NAV_GROUP_vDeleteAllInstancesFromGroup(U16 groupID, U16 itemID) {
  // Groups are refused as items; this takes out waypoints, routes, tracks and Treklas only.
  if (!T_NAV_bIsGroupId(groupID) || T_NAV_DATA_eItemKind(itemID) == NAV_ITEM_GROUP || itemID == NAV_NO_ITEM) return;
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    std::vector<U16> groups;
    vCollectGroups(nullptr, groupID, groups);
    for (U16 g : groups) {
      // Each pass removes one link or ends: at most as many passes as links.
      for (int nPass = 0; nPass < NAV_GROUP_WALK_MAX * 12; nPass++) {
        GROUP_HEADER* h = pHeaderEX(nullptr, g);
        if (h == nullptr) break;
        // A fresh record for each pass: the chain is searched from the header again after every
        // removal, since that removal may have freed the body just read. It is kept apart from the
        // shared walk list, which the removal itself uses.
        std::bitset<MAX_WAYPOINTS> seen;
        U16 u16Hit = NAV_NO_ITEM;
        int nHit = -1;
        for (U16 cur = h->u16FirstBodyIndex; cur != NAV_NO_ITEM && nHit < 0;) {
          const int slot = T_NAV_nGroupSlotOf(cur);
          GROUP_BODY* b = pBodyEX(nullptr, cur);
          if (slot < 0 || b == nullptr || seen.test(slot)) break;
          seen.set(slot);
          for (int i = 0; i < 12 && nHit < 0; i++) {
            const U16 e = b->u16Item[i];
            if (e == itemID) {
              u16Hit = cur;
              nHit = i;
            } else if (bIsRouteId(e) && T_NAV_DATA_eItemKind(itemID) == NAV_ITEM_WAYPOINT) {
              // A waypoint is also taken out of the routes linked in these groups. A route may
              // hold it several times and each call removes one, so the list is scanned again
              // until it is gone, at most 50 times.
              ROUTE* r = pRouteEX(nullptr, nRouteIndexOf(e));
              for (int k = 0; k < MAX_ROUTE_POINTS && bRouteExists(r); k++) {
                const U32 n = r->nCount < (U32)MAX_ROUTE_POINTS ? r->nCount : (U32)MAX_ROUTE_POINTS;
                BOOLEAN bIn = FALSE;
                for (U32 p = 0; p < n; p++)
                  if (r->anWaypoint[p] == itemID) bIn = TRUE;
                if (!bIn || !T_NAV_GROUP_DATA_bRouteRemoveLink(e, itemID)) break;
              }
            }
          }
          cur = b->u16NextIndex;
        }
        if (nHit < 0) break;
        if (!T_NAV_GROUP_DATA_bRemoveLink(g, itemID)) {
          // The link stands on the other side of the root than the item's
          // flag says: clear it where it is.
          GROUP_BODY c = *pBodyEX(nullptr, u16Hit);
          c.u16Item[nHit] = NAV_NO_ITEM;
          bWrite(nullptr, u16Hit, &c);
        }
      }
    }
  }
  // Called after the lock has been released, and also when no link was found.
  T_NAV_vActivateUpdateHideStatus();
}

void T_NAV_GROUP_DATA_vReplaceLinks(U16 u16OldId, U16 u16NewId) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  // Goes through the slots of this unit's table rather than the tree, so the root's two sides and
  // all groups are covered without walking a chain. Route point lists are not touched.
  for (int i = 0; i < MAX_WAYPOINTS; i++) {
    const WAYPOINT& w = s_Waypoint[0][i];
    if (w.u8Status != WPT_STATUS_GROUP_BODY) continue;
    GROUP_BODY b;
    std::memcpy(&b, &w, sizeof b);
    BOOLEAN bChanged = FALSE;
    for (U16& e : b.u16Item)
      if (e == u16OldId) {
        e = u16NewId;
        bChanged = TRUE;
      }
    // Slot 2999 is addressed by the separator's own id; the others by the group base plus the
    // slot.
    if (bChanged) bWrite(nullptr, i == NAV_GROUP_SEPARATOR_SLOT ? NAV_GROUP_SEPARATOR_ID : (U16)(NAV_GROUP_ID_BASE + i), &b);
  }
}

// ---- Route point lists ---------------------------------------------------------------

BOOLEAN T_NAV_GROUP_DATA_bRouteAddLink(U16 indexRoute, U16 indexWaypointToAdd) {
  if (!bIsLocalWaypointId(indexWaypointToAdd)) return FALSE;
  const int n = nRouteIndexOf(indexRoute);
  if (n < 0) return FALSE;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  ROUTE r = s_Route[n];
  WAYPOINT* p = T_NAV_pGetWaypoint(indexWaypointToAdd);
  if (!bIsWaypointInUse(p)) return FALSE;
  const BOOLEAN bDiffer = (p->bWpNotShared ? 1 : 0) != (r.bRtNotShared ? 1 : 0) ? TRUE : FALSE;
  // Tested before a copy is made, so a waypoint refused here leaves no extra one behind in the
  // table.
  if (bDiffer && T_NAV_bHasSameContentLinkInTargetRoute((U16)n, indexWaypointToAdd)) return FALSE;
  if (!bRouteExists(&r) || r.nCount >= (U32)MAX_ROUTE_POINTS) return FALSE;
  const U16 u16Id = u16RouteLinkWaypoint(n, &r, p, indexWaypointToAdd, bDiffer);
  if (u16Id == NAV_NO_ITEM) return FALSE;
  if (r.nCount > 0) {
    WAYPOINT* pLast = T_NAV_pGetWaypoint(r.anWaypoint[r.nCount - 1]);
    WAYPOINT* pNew = T_NAV_pGetWaypoint(u16Id);
    // Only neighbours are compared: A, B, A is allowed, but A, B, B is not, even when the second B
    // is another slot with the same content.
    if (pLast != nullptr && pNew != nullptr && T_NAV_bWaypointCompare(pLast, pNew)) return FALSE;
  }
  r.anWaypoint[r.nCount] = u16Id;
  r.nCount = r.nCount + 1;
  return T_NAV_bSaveRoute((U32)n, &r, FALSE);
}

// Writes at the position the caller keeps in *pIndex, 0..49, rather than at the end, then moves
// that position on and records the waypoint in *pLastIndex. Success leaves nCount as it was, so
// the caller's count has to cover the entry.
BOOLEAN T_NAV_GROUP_DATA_bRouteAddLinkOnline(U16 indexRoute, U16 indexWaypointToAdd, U32, U32* pIndex,
                                             U16* pLastIndex) {
  if (!bIsLocalWaypointId(indexWaypointToAdd)) {
    T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(s_sCannotAdd, 2);
    return FALSE;
  }
  const int n = nRouteIndexOf(indexRoute);
  if (n < 0 || pIndex == nullptr || pLastIndex == nullptr || *pIndex >= (U32)MAX_ROUTE_POINTS) return FALSE;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  ROUTE r = s_Route[n];
  WAYPOINT* p = T_NAV_pGetWaypoint(indexWaypointToAdd);
  if (!bIsWaypointInUse(p)) return FALSE;
  const BOOLEAN bDiffer = (p->bWpNotShared ? 1 : 0) != (r.bRtNotShared ? 1 : 0) ? TRUE : FALSE;
  if (bDiffer && T_NAV_bHasSameContentLinkInTargetRoute((U16)n, indexWaypointToAdd)) return FALSE;
  const U16 u16Id = u16RouteLinkWaypoint(n, &r, p, indexWaypointToAdd, bDiffer);
  if (u16Id == NAV_NO_ITEM) return FALSE;
  if (r.nCount != 0 && *pLastIndex != NAV_NO_ITEM) {
    WAYPOINT* pLast = T_NAV_pGetWaypoint(*pLastIndex);
    WAYPOINT* pNew = T_NAV_pGetWaypoint(u16Id);
    // A repeat of the last waypoint lowers the count by one and stores the route, but leaves the
    // caller's position and last waypoint as they were.
    if (pLast != nullptr && pNew != nullptr && T_NAV_bWaypointCompare(pLast, pNew)) {
      r.nCount = r.nCount - 1;
      T_NAV_vRouteStore((U32)n, &r, TRUE, FALSE);
      return FALSE;
    }
  }
  r.anWaypoint[*pIndex] = u16Id;
  (*pIndex)++;
  *pLastIndex = u16Id;
  T_NAV_vRouteStore((U32)n, &r, TRUE, FALSE);
  return TRUE;
}

BOOLEAN T_NAV_GROUP_DATA_bRouteRemoveLink(U16 indexRoute, U16 indexWaypointToRemove) {
  const int n = nRouteIndexOf(indexRoute);
  if (n < 0) return FALSE;
  ROUTE r;
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    r = s_Route[n];
    // nCount is a 30-bit field, so it is capped at the 50 entries the array has before it is used
    // as a bound.
    const U32 nCount = r.nCount < (U32)MAX_ROUTE_POINTS ? r.nCount : (U32)MAX_ROUTE_POINTS;
    U32 k = 0;
    while (k < nCount && r.anWaypoint[k] != indexWaypointToRemove) k++;
    if (nCount == 0 || k == nCount) return FALSE;
    // Closes the gap and clears the entry left over: removing B from A, B, C, D gives A, C, D, 0
    // with a count of 3. Only the first occurrence goes.
    for (U32 i = k; i + 1 < nCount; i++) r.anWaypoint[i] = r.anWaypoint[i + 1];
    r.anWaypoint[nCount - 1] = 0;
    r.nCount = nCount - 1;
  }
  T_NAV_bSaveRoute((U32)n, &r, FALSE);
  return TRUE;
}

BOOLEAN T_NAV_GROUP_DATA_bRouteAddLinkEX(NAV_DATA_SPACE* pData, U16 indexRoute, U16 indexWaypointToAdd) {
  if (pData == nullptr) return T_NAV_GROUP_DATA_bRouteAddLink(indexRoute, indexWaypointToAdd);
  // Bits 12-13 may name a data space but bits 14-15 must be clear: 0x1005 passes as space 1, slot
  // 5, and 0x4005 is refused. The slot must also be within 0..2999.
  if ((indexWaypointToAdd & 0xC000) != 0 || (indexWaypointToAdd & 0x0FFF) > 2999) return FALSE;
  ROUTE* r = pRouteEX(pData, nRouteIndexOf(indexRoute));
  if (!bRouteExists(r) || r->nCount >= (U32)MAX_ROUTE_POINTS) return FALSE;
  // In a space a waypoint may stand in a route only once, wherever it is, while the live tables
  // refuse only a repeat of the last point. The route is changed in place, with no save from here.
  for (U32 i = 0; i < r->nCount; i++)
    if (r->anWaypoint[i] == indexWaypointToAdd) return FALSE;
  r->anWaypoint[r->nCount] = indexWaypointToAdd;
  r->nCount = r->nCount + 1;
  return TRUE;
}

BOOLEAN T_NAV_GROUP_DATA_bRouteRemoveLinkEX(NAV_DATA_SPACE* pData, U16 indexRoute, U16 indexWaypointToRemove) {
  if (pData == nullptr) return T_NAV_GROUP_DATA_bRouteRemoveLink(indexRoute, indexWaypointToRemove);
  ROUTE* r = pRouteEX(pData, nRouteIndexOf(indexRoute));
  if (r == nullptr) return FALSE;
  const U32 nCount = r->nCount < (U32)MAX_ROUTE_POINTS ? r->nCount : (U32)MAX_ROUTE_POINTS;
  U32 k = 0;
  while (k < nCount && r->anWaypoint[k] != indexWaypointToRemove) k++;
  if (nCount == 0 || k == nCount) return FALSE;
  for (U32 i = k; i + 1 < nCount; i++) r->anWaypoint[i] = r->anWaypoint[i + 1];
  r->nCount = nCount - 1;
  return TRUE;
}

// ---- Checks -------------------------------------------------------------------------

BOOLEAN T_NAV_bIsNotSharedLink(U16 indexLinkToAdd) { return T_NAV_bIsNotSharedLinkEX(nullptr, indexLinkToAdd); }

// FALSE also covers ids that cannot be looked up. Tracks and Treklas carry no such flag here and
// always count as shared, so in the root they are linked on the shared side.
BOOLEAN T_NAV_bIsNotSharedLinkEX(NAV_DATA_SPACE* pData, U16 id) {
  switch (T_NAV_DATA_eItemKind(id)) {
    case NAV_ITEM_WAYPOINT:
    case NAV_ITEM_GROUP: {
      // The separator's id masks to 4095 and ends here. Group slots are read through the waypoint
      // record below, which relies on the flag standing at the same place in both.
      if ((id & 0x0FFF) > 2999) return FALSE;
      const WAYPOINT* p;
      if (pData == nullptr) {
        p = T_NAV_pGetWaypoint(id);
      } else {
        const int slot = id & 0x0FFF;
        if (pData->pWaypoint == nullptr || slot >= pData->u16WaypointCount) return FALSE;
        p = &pData->pWaypoint[slot];
      }
      return p != nullptr && p->bWpNotShared ? TRUE : FALSE;
    }
    case NAV_ITEM_ROUTE: {
      const ROUTE* r = pRouteEX(pData, nRouteIndexOf(id));
      return r != nullptr && r->bRtNotShared ? TRUE : FALSE;
    }
    default:
      return FALSE;
  }
}

BOOLEAN T_NAV_bHasSameContentLinkInTargetGroup(U16 indexGroup, U16 nUidLinkToAdd) {
  GROUP_HEADER* h = pHeaderEX(nullptr, indexGroup);
  if (h == nullptr) return FALSE;
  // Searches only the side the item would be linked on, so equal content on the root's other side
  // does not count.
  U16 cur = bIsRoot(nullptr, indexGroup) && T_NAV_bIsNotSharedLink(nUidLinkToAdd) ? NAV_GROUP_SEPARATOR_ID
                                                                                    : h->u16FirstBodyIndex;
  // Its own record of visited slots, so this check leaves the shared walk list as it is.
  std::bitset<MAX_WAYPOINTS> seen;
  while (cur == NAV_GROUP_SEPARATOR_ID || T_NAV_bIsGroupId(cur)) {
    const int slot = T_NAV_nGroupSlotOf(cur);
    GROUP_BODY* b = pBodyEX(nullptr, cur);
    if (b == nullptr || seen.test(slot)) return FALSE;
    seen.set(slot);
    for (U16 e : b->u16Item)
      if (e != NAV_NO_ITEM && bSameContent(e, nUidLinkToAdd)) return TRUE;
    // Ends the shared side. A search that began at the separator has already passed this id and
    // continues to the end of the locked side.
    if (b->u16NextIndex == NAV_GROUP_SEPARATOR_ID) return FALSE;
    cur = b->u16NextIndex;
  }
  return FALSE;
}

// Despite the broader test for groups, only the route's last point is compared, since a route may
// return to an earlier waypoint. An empty route, or a count above 50, gives FALSE.
BOOLEAN T_NAV_bHasSameContentLinkInTargetRoute(U16 indexRoute, U16 nUidLinkToAdd) {
  const ROUTE* r = pRouteEX(nullptr, nRouteIndexOf(indexRoute));
  if (r == nullptr || r->nCount == 0 || r->nCount > (U32)MAX_ROUTE_POINTS) return FALSE;
  const U16 last = r->anWaypoint[r->nCount - 1];
  if (!bIsLocalWaypointId(last) || !bIsLocalWaypointId(nUidLinkToAdd)) return FALSE;
  return T_NAV_bWaypointCompare(T_NAV_pGetWaypoint(last), T_NAV_pGetWaypoint(nUidLinkToAdd));
}
