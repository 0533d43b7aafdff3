// The marks of a multi-selection. A mark names an item through the
// directory it was marked in, so the same waypoint can be marked in one group
// and not in another; a marked group or route covers everything below it.
// Unmarking an item under a marked directory splits that mark into marks of
// the other members, level by level; marking a group or route absorbs the
// marks already made inside it.
//
// Marks can outlive their items (a peer withdraws its waypoints, another
// screen deletes): entries whose item or directory is gone are dropped
// before a toggle or a bulk operation uses the arrays. Every walk up the
// tree is bounded, so a damaged tree ends it.
#include <algorithm>

#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_group_slot.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_route.h"
#include "navmanager/t_nav_group.h"

U16 s_u16SelectedIDs[NAV_GROUP_LIST_MAX];
U16 s_u16SelectedIDParents[NAV_GROUP_LIST_MAX];
U16 s_u16SelectedIDGrandparents[NAV_GROUP_LIST_MAX];
U16 s_u16SelectedCount = 0;
BOOLEAN s_bSelectedWaypointInRoute[NAV_GROUP_ROUTE_FLAGS];
S32 s_nWaypointsSelected = 0;
S32 s_nTreklasSelected = 0;

namespace {

// More parents than the tree has groups: a cycle.
constexpr int PARENT_WALK_MAX = MAX_WAYPOINTS;

const GROUP_HEADER* pHeader(U16 id) {
  if (!T_NAV_GROUP_bIsGroup(id)) return nullptr;
  const GROUP_SLOT* p = T_NAV_pGetGroupSlot(id);
  return p != nullptr && p->header.u8Status == WPT_STATUS_GROUP_HEADER ? &p->header : nullptr;
}

U16 u16ParentOf(U16 id) {
  const GROUP_HEADER* h = pHeader(id);
  return h != nullptr ? h->u16ParentIndex : NAV_NO_ITEM;
}

// The group `from` or one of its ancestors is `target`.
bool bAtOrAbove(U16 target, U16 from) {
  U16 cur = from;
  for (int guard = 0; cur != NAV_NO_ITEM && guard < PARENT_WALK_MAX; guard++) {
    if (cur == target) return true;
    if (!T_NAV_GROUP_bIsGroup(cur)) return false;
    cur = u16ParentOf(cur);
  }
  return false;
}

void vClear(U16 i) {
  s_u16SelectedIDs[i] = NAV_NO_ITEM;
  s_u16SelectedIDParents[i] = NAV_NO_ITEM;
  s_u16SelectedIDGrandparents[i] = NAV_NO_ITEM;
}

// Appends a mark unless the arrays are full.
void vAppend(U16 id, U16 parent, U16 grandparent) {
  if (s_u16SelectedCount >= NAV_GROUP_LIST_MAX) return;
  s_u16SelectedIDs[s_u16SelectedCount] = id;
  s_u16SelectedIDParents[s_u16SelectedCount] = parent;
  s_u16SelectedIDGrandparents[s_u16SelectedCount] = grandparent;
  s_u16SelectedCount++;
}

// The directory the item is marked through covers the shown one D (with
// parent P): D itself, or a group above it.
bool bCovers(U16 e, U16 D, U16 P) {
  if (T_NAV_GROUP_bIsRoute(D)) return e == D || bAtOrAbove(e, P);
  return bAtOrAbove(e, D);
}

// Marks every link of the group `level` except `child`.
void vMarkMembers(U16 level, U16 child) {
  const GROUP_HEADER* h = pHeader(level);
  if (h == nullptr) return;
  const U16 up = h->u16ParentIndex;
  U16 body = h->u16FirstBodyIndex;
  for (int guard = 0; body != NAV_NO_ITEM && guard < MAX_WAYPOINTS; guard++) {
    const GROUP_SLOT* s = T_NAV_GROUP_bIsGroup(body) ? T_NAV_pGetGroupSlot(body) : nullptr;
    if (s == nullptr || s->body.u8Status != WPT_STATUS_GROUP_BODY) break;
    for (U16 link : s->body.u16Item)
      if (link != NAV_NO_ITEM && link != child) vAppend(link, level, up);
    if (s->body.u16NextIndex == body) break;
    body = s->body.u16NextIndex;
  }
}

// Unmarks `item` (shown in D, under P) out of the mark of directory e:
// the other members are marked instead, from the item's level up to e.
void vSplit(U16 e, U16 item, U16 D, U16 P) {
  U16 child = item, level = D;
  if (T_NAV_GROUP_bIsRoute(D)) {
    const ROUTE* r = T_NAV_pGetRoute(T_NAV_DATA_u32RouteIndex(D));
    if (r != nullptr) {
      const U32 n = std::min<U32>(r->nCount, MAX_ROUTE_POINTS);
      for (U32 k = 0; k < n; k++) {
        if (r->anWaypoint[k] == item || s_u16SelectedCount >= NAV_GROUP_LIST_MAX) continue;
        vAppend(r->anWaypoint[k], D, P);
        if (k < (U32)NAV_GROUP_ROUTE_FLAGS) s_bSelectedWaypointInRoute[k] = TRUE;
      }
    }
    if (e == D) return;
    child = D;
    level = P;
  }
  for (int guard = 0; level != NAV_NO_ITEM && guard < PARENT_WALK_MAX; guard++) {
    if (pHeader(level) == nullptr) return;
    vMarkMembers(level, child);
    if (level == e) return;
    child = level;
    level = u16ParentOf(level);
  }
}

// A directory a mark can be made in: a group or a route that exists.
bool bDirectoryLives(U16 id) {
  if (T_NAV_GROUP_bIsGroup(id)) return pHeader(id) != nullptr;
  return T_NAV_GROUP_bIsRoute(id) && T_NAV_GROUP_DATA_bIsValidGroupNavData(id);
}

bool bItemLives(U16 id) {
  if (T_NAV_GROUP_bIsGroup(id)) return pHeader(id) != nullptr;
  return id != NAV_NO_ITEM && T_NAV_GROUP_DATA_bIsValidGroupNavData(id);
}

}  // namespace

void T_NAV_GROUP_vPackList(void) {
  U16 to = 0;
  const U16 n = std::min<U16>(s_u16SelectedCount, NAV_GROUP_LIST_MAX);
  for (U16 i = 0; i < n; i++) {
    if (s_u16SelectedIDs[i] == NAV_NO_ITEM) continue;
    s_u16SelectedIDs[to] = s_u16SelectedIDs[i];
    s_u16SelectedIDParents[to] = s_u16SelectedIDParents[i];
    s_u16SelectedIDGrandparents[to] = s_u16SelectedIDGrandparents[i];
    to++;
  }
  for (U16 i = to; i < n; i++) vClear(i);
  s_u16SelectedCount = to;
}

void T_NAV_GROUP_vDropDeadSelections(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U16 n = std::min<U16>(s_u16SelectedCount, NAV_GROUP_LIST_MAX);
  U16 dropped = 0;
  for (U16 i = 0; i < n; i++) {
    if (s_u16SelectedIDs[i] == NAV_NO_ITEM) continue;
    if (bItemLives(s_u16SelectedIDs[i]) && bDirectoryLives(s_u16SelectedIDParents[i])) continue;
    vClear(i);
    dropped++;
  }
  if (dropped > 0 || s_u16SelectedCount > NAV_GROUP_LIST_MAX) {
    log_me("navigation data manager: %u marks of items gone dropped", (unsigned)dropped);
    T_NAV_GROUP_vPackList();
  }
}

BOOLEAN T_NAV_GROUP_bItemSelected(U16 u16Item) {
  const U16 D = s_u16CurrentGroupID, P = s_u16ParentGroupID;
  const U16 n = std::min<U16>(s_u16SelectedCount, NAV_GROUP_LIST_MAX);
  for (U16 i = 0; i < n; i++) {
    const U16 e = s_u16SelectedIDs[i];
    if (e == NAV_NO_ITEM) continue;
    if (e == D || (e == u16Item && s_u16SelectedIDParents[i] == D)) return TRUE;
    if (T_NAV_GROUP_bIsGroup(e) && bAtOrAbove(e, P)) return TRUE;
  }
  return FALSE;
}

void T_NAV_GROUP_vSelectItem(U32) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  T_NAV_GROUP_vDropDeadSelections();
  std::fill(std::begin(s_bSelectedWaypointInRoute), std::end(s_bSelectedWaypointInRoute), FALSE);
  if (s_u16HighlightIndex >= s_u16ShowItemsCount || s_u16HighlightIndex >= NAV_GROUP_SHOW_MAX) return;
  const U16 item = s_u16ShowItemIDs[s_u16HighlightIndex];
  if (item == NAV_NO_ITEM) return;
  const U16 D = s_u16CurrentGroupID, P = s_u16ParentGroupID;
  bool bAbsorbed = false;
  const U16 n = s_u16SelectedCount;
  for (U16 i = 0; i < n; i++) {
    const U16 e = s_u16SelectedIDs[i];
    if (e == NAV_NO_ITEM) continue;
    if (e == item && s_u16SelectedIDParents[i] == D) {
      vClear(i);
      T_NAV_GROUP_vPackList();
      return;
    }
    if ((T_NAV_GROUP_bIsGroup(e) || T_NAV_GROUP_bIsRoute(e)) && bCovers(e, D, P)) {
      vSplit(e, item, D, P);
      vClear(i);
      T_NAV_GROUP_vPackList();
      return;
    }
    if (T_NAV_GROUP_bIsGroup(item)) {
      const U16 parent = s_u16SelectedIDParents[i];
      const U16 from = T_NAV_GROUP_bIsGroup(parent) ? parent : s_u16SelectedIDGrandparents[i];
      if (bAtOrAbove(item, from)) {
        vClear(i);
        bAbsorbed = true;
      }
    } else if (T_NAV_GROUP_bIsRoute(item) && s_u16SelectedIDParents[i] == item) {
      vClear(i);
      bAbsorbed = true;
    }
  }
  if (s_u16SelectedCount < NAV_GROUP_LIST_MAX) vAppend(item, D, P);
  if (bAbsorbed) T_NAV_GROUP_vPackList();
}
