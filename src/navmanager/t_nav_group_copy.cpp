// Duplicate, move and paste, and the counterparts of items across share
// classes (see t_nav_group_copy.h for what a copy is and when one is made).
//
// The paste runs on the navigation task from the low bar, without resource 9
// (the store takes it per call; the busy note gives one level back when the
// caller held it). The content copies run under whatever their caller holds:
// T_NAV_GROUP_u16CopyContentForAddLink is called by the store's own link
// operation, holding resource 9.
//
// What a move leaves behind: the item is linked in the destination before
// its old link goes, so a failure between the two leaves it in both places,
// never in none. Records no group reaches any more (the originals of moved
// counterparts) go with the garbage collection at the end.
#include "navmanager/t_nav_group_copy.h"

#include <cstdio>
#include <cstring>

#include "common/ui_text.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_group_member.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_waypoint.h"
#include "navmanager/t_nav_group_bulk.h"
#include "system/h_database.h"

const char* const Total_items_copied[NUM_LANGUAGES] = UI_TEXT(Total_items_copied);
const char* const Total_items_moved[NUM_LANGUAGES] = UI_TEXT(Total_items_moved);
const char* const Groups_will_not_be_bcopied[NUM_LANGUAGES] = UI_TEXT(Groups_will_not_be_bcopied);
const char* const Move_cannot_be_performed[NUM_LANGUAGES] = UI_TEXT(Move_cannot_be_performed);

BOOLEAN s_bCutSelectedItems = FALSE;

namespace {

const char* const Paste_here[NUM_LANGUAGES] = UI_TEXT(Paste_here);
const char* const Select_Dir_Paste[NUM_LANGUAGES] = UI_TEXT(Select_Dir_Paste);
const char* const Mgr_Duplicate[NUM_LANGUAGES] = UI_TEXT(Mgr_Duplicate);
const char* const Move[NUM_LANGUAGES] = UI_TEXT(Move);

// "Duplicate" and "Move" of the item menus, one pair a kind (waypoint,
// route, track, Trekla path); a group has "Move" only.
struct CopyMoveMenu {
  GROUP_MGR_MENU_ITEM duplicate, move;
};
CopyMoveMenu s_aCopyMoveMenus[4];
GROUP_MGR_MENU_ITEM s_GroupMenuMove;

GROUP_MGR_MENU_ITEM CopyNode(LANG_TEXT t, void (*f)(U32)) {
  return GROUP_MGR_MENU_ITEM{GROUP_MGR_MENU_ITEM_STATE_IDLE, t, nullptr, nullptr, f, nullptr, nullptr};
}

// Bodies walked in one group, subgroup levels entered by one group copy:
// a damaged tree ends the walk as at a broken chain.
constexpr int COPY_BODY_WALK_MAX = MAX_WAYPOINTS;
constexpr int COPY_DEPTH_MAX = 64;

U16 nFirstChildGroupIndex = NAV_NO_ITEM;

const char* pcCopyText(LANG_TEXT t) {
  const int n = nCurrentLanguage();
  return t[n >= 0 && n < NUM_LANGUAGES ? n : 0];
}

void vCopyTone(bool bGood) { L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

GROUP_HEADER* pCopyHeader(U16 id) {
  if (!T_NAV_GROUP_bIsGroup(id)) return nullptr;
  GROUP_SLOT* s = T_NAV_pGetGroupSlot(id);
  return s != nullptr && s->header.u8Status == WPT_STATUS_GROUP_HEADER ? &s->header : nullptr;
}

WAYPOINT* pCopyWaypoint(U16 id) {
  if (!T_NAV_GROUP_bIsWaypoint(id)) return nullptr;
  WAYPOINT* w = T_NAV_pGetWaypoint(id);
  return w != nullptr && w->u8Status >= WPT_STATUS_SAVED && w->u8Status <= WPT_STATUS_MOB ? w : nullptr;
}

ROUTE* pCopyRoute(U16 id) {
  if (!T_NAV_GROUP_bIsRoute(id)) return nullptr;
  ROUTE* r = T_NAV_pGetRoute(T_NAV_DATA_u32RouteIndex(id));
  return r != nullptr && r->nCount <= (U32)MAX_ROUTE_POINTS && (r->nCount != 0 || r->u32DateTime != 0) ? r : nullptr;
}

// The class of the shown directory: 0 shared, 1 locked, -1 not a group or
// route to paste into.
int nDestinationClass(U16 dest) {
  if (T_NAV_GROUP_bIsGroup(dest)) {
    const GROUP_HEADER* h = pCopyHeader(dest);
    return h == nullptr ? -1 : h->bWpNotShared ? 1 : 0;
  }
  if (T_NAV_GROUP_bIsRoute(dest)) {
    const ROUTE* r = pCopyRoute(dest);
    return r != nullptr && r->bRtNotShared ? 1 : 0;
  }
  return -1;
}

// A waypoint's counterpart of class bNotShared: the exact record with only
// the class changed, or normalised (status 1, a man-overboard point keeps
// 3). An identical stored waypoint is taken when bReuse finds one; else a
// new one is added (*pbAdded set). 0xFFFF when the source is gone or no
// slot is free.
U16 u16WaypointCounterpart(U16 id, BOOLEAN bNotShared, bool bNormalise, bool bReuse, bool* pbAdded) {
  const WAYPOINT* w = pCopyWaypoint(id);
  if (w == nullptr) return NAV_NO_ITEM;
  WAYPOINT c = *w;
  if (bNormalise) c.u8Status = w->u8Status == WPT_STATUS_MOB ? WPT_STATUS_MOB : WPT_STATUS_SAVED;
  c.bWpNotShared = bNotShared ? 1 : 0;
  if (bReuse) {
    const U16 u16Found = T_NAV_GROUP_u16FindWaypoint(&c);
    if (u16Found != NAV_NO_ITEM) return u16Found;
  }
  const U16 u16New = T_NAV_nAddWaypoint(&c, FALSE);
  if (u16New != NAV_NO_ITEM && pbAdded != nullptr) *pbAdded = true;
  if (u16New == NAV_NO_ITEM) log_me("navigation data manager: no waypoint slot for a copy of %u", (unsigned)id);
  return u16New;
}

void vNoteCount(LANG_TEXT t, U32 n) {
  char ac[12];
  snprintf(ac, sizeof ac, "%u", (unsigned)n);
  T_NAV_vSetNavUINoteWithTimeout(t, ac, 2, FALSE);
}

void vEnterPaste(BOOLEAN bCut) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  snprintf(s_strLowSelectionBarText, sizeof s_strLowSelectionBarText, "%s", pcCopyText(Paste_here));
  snprintf(s_strInstructionText, sizeof s_strInstructionText, "%s", pcCopyText(Select_Dir_Paste));
  s_bCutSelectedItems = bCut;
  s_GroupMgrMode = MODE_PASTE;
  s_u16HighlightIndex = 0;
  s_InputState = STATE_ITEM_LIST;
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// The highlighted row alone as the selection, then the paste mode.
bool bTakeHighlighted(BOOLEAN bCut) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U16 id = s_u16HighlightIndex < s_u16ShowItemsCount && s_u16HighlightIndex < NAV_GROUP_SHOW_MAX
                     ? s_u16ShowItemIDs[s_u16HighlightIndex]
                     : NAV_NO_ITEM;
  const WAYPOINT* w = pCopyWaypoint(id);
  if (id == NAV_NO_ITEM || (w != nullptr && w->u8Status == WPT_STATUS_MOB)) {
    vCopyTone(false);
    return false;
  }
  s_u16SelectedIDs[0] = id;
  s_u16SelectedIDParents[0] = s_u16CurrentGroupID;
  s_u16SelectedIDGrandparents[0] = s_u16ParentGroupID;
  s_u16SelectedCount = 1;
  vEnterPaste(bCut);
  return true;
}

// ---- Duplicate ----------------------------------------------------------------------------
void vDuplicate(U16 dest) {
  const bool bIntoRoute = T_NAV_GROUP_bIsRoute(dest);
  bool bGroupSkipped = false;
  U32 n = 0;
  for (U16 i = 0; i < s_u16SelectedCount && i < NAV_GROUP_LIST_MAX; i++) {
    const U16 id = s_u16SelectedIDs[i];
    if (id == NAV_NO_ITEM || s_u16SelectedIDParents[i] == NAV_NO_ITEM) continue;
    if (T_NAV_GROUP_bIsGroup(id)) {
      if (!bGroupSkipped) T_NAV_vSetNavUINoteWithTimeout(Groups_will_not_be_bcopied, nullptr, 2, FALSE);
      bGroupSkipped = true;
      continue;
    }
    if (bIntoRoute && !T_NAV_GROUP_bIsWaypoint(id)) continue;
    if (T_NAV_GROUP_DATA_bAddLink(dest, id)) n++;
  }
  if (!bGroupSkipped) vNoteCount(Total_items_copied, n);
  log_me("navigation data manager: %u of %u items duplicated into %u", (unsigned)n, (unsigned)s_u16SelectedCount,
         (unsigned)dest);
}

// ---- Move ---------------------------------------------------------------------------------
// The id to link for a moved route: the route itself, or its counterpart
// of class bNotShared (an identical stored one, else a new route whose
// points of the other class are replaced by their counterparts).
U16 u16RouteForMove(U16 id, BOOLEAN bNotShared, bool bToRoot, bool* pbCollect) {
  const ROUTE* r = pCopyRoute(id);
  if (r == nullptr || (r->bRtNotShared ? 1 : 0) == (bNotShared ? 1 : 0) || bToRoot) return id;
  ROUTE c = *r;
  c.bRtNotShared = bNotShared ? 1 : 0;
  const U16 u16Found = T_NAV_u16FindRoute(&c);
  T_NAV_vActivateUpdateHideStatus();
  if (u16Found != NAV_NO_ITEM) return T_NAV_DATA_u16RouteId(u16Found);
  const U16 u16Slot = T_NAV_nAddRoute(&c);
  if (u16Slot == NAV_NO_ITEM) {
    log_me("navigation data manager: no route slot for a copy of route %u; it stays where it was", (unsigned)id);
    return NAV_NO_ITEM;
  }
  *pbCollect = true;
  ROUTE* pNew = T_NAV_pGetRoute(u16Slot);
  const U32 nCount = pNew->nCount <= (U32)MAX_ROUTE_POINTS ? pNew->nCount : (U32)MAX_ROUTE_POINTS;
  for (U32 k = 0; k < nCount; k++) {
    const WAYPOINT* w = pCopyWaypoint(pNew->anWaypoint[k]);
    if (w == nullptr || (w->bWpNotShared ? 1 : 0) == (bNotShared ? 1 : 0)) continue;
    const U16 u16Cp = u16WaypointCounterpart(pNew->anWaypoint[k], bNotShared, false, true, pbCollect);
    if (u16Cp == NAV_NO_ITEM) continue;
    ROUTE upd = *T_NAV_pGetRoute(u16Slot);
    upd.anWaypoint[k] = u16Cp;
    T_NAV_bSaveRoute(u16Slot, &upd, FALSE);
  }
  return T_NAV_DATA_u16RouteId(u16Slot);
}

void vMove(U16 dest) {
  if (T_NAV_GROUP_bMoveWouldMakeCycle()) {
    T_NAV_vSetNavUINoteWithTimeout(Move_cannot_be_performed, nullptr, 2, FALSE);
    log_me("navigation data manager: move into %u refused, a selected group holds it", (unsigned)dest);
    return;
  }
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  bool bCollect = false;
  U32 n = 0;
  for (U16 i = 0; i < s_u16SelectedCount && i < NAV_GROUP_LIST_MAX; i++) {
    const U16 id = s_u16SelectedIDs[i];
    const U16 parent = s_u16SelectedIDParents[i];
    if (id == NAV_NO_ITEM || parent == NAV_NO_ITEM) continue;
    const int nClass = nDestinationClass(dest);
    if (nClass < 0) break;
    const BOOLEAN bNotShared = nClass == 1 ? TRUE : FALSE;
    const bool bToRoot = dest == root;
    if (T_NAV_GROUP_bIsRoute(dest) && !T_NAV_GROUP_bIsWaypoint(id)) continue;
    U16 u16Link = id;
    bool bLinked = false;
    if (T_NAV_GROUP_bIsWaypoint(id)) {
      const WAYPOINT* w = pCopyWaypoint(id);
      if (w == nullptr) continue;  // gone since it was selected
      if ((w->bWpNotShared ? 1 : 0) != nClass && !bToRoot)
        u16Link = u16WaypointCounterpart(id, bNotShared, false, true, &bCollect);
    } else if (T_NAV_GROUP_bIsRoute(id)) {
      u16Link = u16RouteForMove(id, bNotShared, bToRoot, &bCollect);
    } else if (T_NAV_GROUP_bIsGroup(id)) {
      const GROUP_HEADER* h = pCopyHeader(id);
      if (h == nullptr) continue;
      if ((h->bWpNotShared ? 1 : 0) != nClass && !bToRoot) {
        // The copy links itself; the original goes with the collection.
        T_NAV_GROUP_u16CopySelectedGroupContent(id, dest, bNotShared);
        bLinked = true;
        bCollect = true;
      }
    }
    if (!bLinked && u16Link != NAV_NO_ITEM) bLinked = T_NAV_GROUP_DATA_bAddLink(dest, u16Link) != FALSE;
    if (!bLinked) continue;
    T_NAV_GROUP_DATA_bRemoveLink(parent, id);
    n++;
  }
  vNoteCount(Total_items_moved, n);
  log_me("navigation data manager: %u of %u items moved into %u", (unsigned)n, (unsigned)s_u16SelectedCount,
         (unsigned)dest);
  if (bCollect) T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
}

// ---- Group copies -------------------------------------------------------------------------
// The groups made by the running group copy: a copy placed inside its own
// source is met again by the walk and is not copied a second time.
U16 s_au16Made[NAV_GROUP_WALK_MAX];
int s_nMade = 0;
int s_nCopyDepth = 0;

bool bMadeByThisCopy(U16 id) {
  for (int k = 0; k < s_nMade; k++)
    if (s_au16Made[k] == id) return true;
  return false;
}

// A route of class bNotShared whose points are the normalised counterparts
// of the source's, linked into the group (an identical stored route reused).
void vCopyRouteIntoGroup(U16 id, U16 u16Group, BOOLEAN bNotShared) {
  const ROUTE* r = pCopyRoute(id);
  if (r == nullptr) return;
  ROUTE c{};
  c.bHide = r->bHide;
  c.bRtNotShared = bNotShared ? 1 : 0;
  c.u32DateTime = r->u32DateTime;
  std::memcpy(c.sName, r->sName, sizeof c.sName);
  const ROUTE src = *r;
  U32 nOut = 0;
  for (U32 k = 0; k < src.nCount && k < (U32)MAX_ROUTE_POINTS; k++) {
    // A point without a counterpart is left out rather than written as
    // waypoint 0.
    const U16 u16Cp = u16WaypointCounterpart(src.anWaypoint[k], bNotShared, true, true, nullptr);
    if (u16Cp != NAV_NO_ITEM) c.anWaypoint[nOut++] = u16Cp;
  }
  c.nCount = nOut;
  const U16 u16Found = T_NAV_u16FindRoute(&c);
  if (u16Found != NAV_NO_ITEM) {
    T_NAV_GROUP_DATA_bAddLink(u16Group, T_NAV_DATA_u16RouteId(u16Found));
    return;
  }
  const U16 u16Slot = T_NAV_nAddRoute(&c);
  if (u16Slot == NAV_NO_ITEM || u16Slot >= MAX_ROUTES) {
    log_me("navigation data manager: no route slot, route %u not copied", (unsigned)id);
    return;
  }
  if (T_NAV_GROUP_DATA_bAddLink(u16Group, T_NAV_DATA_u16RouteId(u16Slot))) T_NAV_bSaveRoute(u16Slot, &c, FALSE);
}

U16 u16CopyGroup(U16 from, U16 toParent, BOOLEAN bNotShared) {
  const GROUP_HEADER* src = pCopyHeader(from);
  if (src == nullptr) return nFirstChildGroupIndex;
  GROUP_HEADER h{};
  h.u8Status = WPT_STATUS_GROUP_HEADER;
  h.bWpNotShared = bNotShared ? 1 : 0;
  h.bHide = src->bHide;
  h.u8Icon = src->u8Icon;
  h.u32DateTime = src->u32DateTime;
  std::memcpy(h.sName, src->sName, sizeof h.sName);
  h.u16ParentIndex = toParent;
  h.u16FirstBodyIndex = NAV_NO_ITEM;
  const U16 u16New = T_NAV_GROUP_DATA_nNewGroup(&h);
  if (u16New == NAV_NO_ITEM) {
    log_me("navigation data manager: no group slot for a copy of group %u", (unsigned)from);
    return nFirstChildGroupIndex;
  }
  if (s_nMade < NAV_GROUP_WALK_MAX) s_au16Made[s_nMade++] = u16New;
  if (from == T_NAV_GROUP_DATA_nGetDefaultGroup()) T_NAV_GROUP_DATA_bSetDefaultGroup(u16New);
  if (toParent == T_NAV_GROUP_DATA_nGetRootGroup()) nFirstChildGroupIndex = u16New;
  T_NAV_GROUP_DATA_bAddLink(toParent, u16New);
  const GROUP_HEADER* again = pCopyHeader(from);
  U16 body = again != nullptr ? again->u16FirstBodyIndex : NAV_NO_ITEM;
  for (int guard = 0; body != NAV_NO_ITEM && body != NAV_GROUP_SEPARATOR_ID && guard < COPY_BODY_WALK_MAX; guard++) {
    const GROUP_SLOT* s = T_NAV_pGetGroupSlot(body);
    if (s == nullptr || s->body.u8Status != WPT_STATUS_GROUP_BODY) break;
    // The links are read first: every link below may move the tables' slots.
    U16 au16Links[12];
    std::memcpy(au16Links, s->body.u16Item, sizeof au16Links);
    const U16 next = s->body.u16NextIndex;
    for (U16 link : au16Links) {
      if (link == NAV_NO_ITEM) continue;
      if (T_NAV_GROUP_bIsWaypoint(link)) {
        const U16 u16Cp = u16WaypointCounterpart(link, bNotShared, true, true, nullptr);
        if (u16Cp != NAV_NO_ITEM) T_NAV_GROUP_DATA_bAddLink(u16New, u16Cp);
      } else if (T_NAV_GROUP_bIsGroup(link)) {
        if (bMadeByThisCopy(link) || s_nCopyDepth >= COPY_DEPTH_MAX) continue;
        s_nCopyDepth++;
        u16CopyGroup(link, u16New, bNotShared);
        s_nCopyDepth--;
      } else if (T_NAV_GROUP_bIsRoute(link)) {
        vCopyRouteIntoGroup(link, u16New, bNotShared);
      } else if (T_NAV_GROUP_bIsOwnTrack(link) || T_NAV_GROUP_bIsTrekla(link)) {
        if (T_NAV_GROUP_DATA_bIsValidGroupNavData(link)) T_NAV_GROUP_DATA_bAddLink(u16New, link);
      }
    }
    body = next;
  }
  return nFirstChildGroupIndex;
}

}  // namespace

// ---- Entries ---------------------------------------------------------------------------

void T_NAV_GROUP_vCopySelectedItems(U32) { vEnterPaste(FALSE); }
void T_NAV_GROUP_vCutSelectedItems(U32) { vEnterPaste(TRUE); }
void T_NAV_GROUP_vCopyHighlightedItem(U32) { bTakeHighlighted(FALSE); }
void T_NAV_GROUP_vCutHighlightedItem(U32) { bTakeHighlighted(TRUE); }
void T_NAV_GROUP_vDupicateRoute(U32) { bTakeHighlighted(FALSE); }
void T_NAV_GROUP_vDupicateTrekla(U32) { bTakeHighlighted(FALSE); }
void T_NAV_GROUP_vDupicateTrack(U32) { bTakeHighlighted(FALSE); }
void T_NAV_GROUP_vMoveRoute(U32) {
  bTakeHighlighted(TRUE);
  T_NAV_vActivateUpdateHideStatus();
}
void T_NAV_GROUP_vMoveTrekla(U32) {
  bTakeHighlighted(TRUE);
  T_NAV_vActivateUpdateHideStatus();
}
void T_NAV_GROUP_vMoveTrack(U32) {
  bTakeHighlighted(TRUE);
  T_NAV_vActivateUpdateHideStatus();
}
void T_NAV_GROUP_vMoveGroup(U32) {
  bTakeHighlighted(TRUE);
  T_NAV_vActivateUpdateHideStatus();
}

GROUP_MGR_MENU_ITEM* T_NAV_GROUP_pCopyMoveMenu(U16 id) {
  if (T_NAV_GROUP_bIsGroup(id)) {
    s_GroupMenuMove = CopyNode(Move, T_NAV_GROUP_vMoveGroup);
    return &s_GroupMenuMove;
  }
  static void (*const apfDuplicate[4])(U32) = {T_NAV_GROUP_vCopyHighlightedItem, T_NAV_GROUP_vDupicateRoute,
                                               T_NAV_GROUP_vDupicateTrack, T_NAV_GROUP_vDupicateTrekla};
  static void (*const apfMove[4])(U32) = {T_NAV_GROUP_vCutHighlightedItem, T_NAV_GROUP_vMoveRoute,
                                          T_NAV_GROUP_vMoveTrack, T_NAV_GROUP_vMoveTrekla};
  int k = -1;
  if (T_NAV_GROUP_bIsWaypoint(id))
    k = 0;
  else if (T_NAV_GROUP_bIsRoute(id))
    k = 1;
  else if (T_NAV_GROUP_bIsOwnTrack(id))
    k = 2;
  else if (T_NAV_GROUP_bIsTrekla(id))
    k = 3;
  if (k < 0) return nullptr;
  CopyMoveMenu& m = s_aCopyMoveMenus[k];
  m.duplicate = CopyNode(Mgr_Duplicate, apfDuplicate[k]);
  m.move = CopyNode(Move, apfMove[k]);
  m.duplicate.next = &m.move;
  m.move.last = &m.duplicate;
  return &m.duplicate;
}

BOOLEAN T_NAV_GROUP_bMoveWouldMakeCycle(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  if (s_GroupMgrMode != MODE_PASTE && s_GroupMgrMode != MODE_MULTI_SELECT) return FALSE;
  const U16 cur = s_u16CurrentGroupID, up = s_u16ParentGroupID;
  const U16 count = s_u16SelectedCount < NAV_GROUP_LIST_MAX ? s_u16SelectedCount : (U16)NAV_GROUP_LIST_MAX;
  auto bSelected = [count](U16 g) {
    for (U16 i = 0; i < count; i++)
      if (s_u16SelectedIDs[i] == g && s_u16SelectedIDParents[i] != NAV_NO_ITEM) return true;
    return false;
  };
  for (U16 i = 0; i < count; i++) {
    const U16 id = s_u16SelectedIDs[i];
    if (id == NAV_NO_ITEM) continue;
    if (id == up || (id == cur && s_u16SelectedIDParents[i] == up)) return TRUE;
  }
  // Any depth: from the destination (a route's group for a route) up to the
  // root; a selected group met on the way would end up inside itself.
  U16 g = T_NAV_GROUP_bIsGroup(cur) ? cur : up;
  for (int guard = 0; g != NAV_NO_ITEM && guard < MAX_WAYPOINTS; guard++) {
    if (T_NAV_GROUP_bIsGroup(g) && bSelected(g)) return TRUE;
    const GROUP_HEADER* h = pCopyHeader(g);
    if (h == nullptr) break;
    g = h->u16ParentIndex;
  }
  return FALSE;
}

void T_NAV_GROUP_vPasteSelectedItems(void) {
  const U16 dest = s_u16CurrentGroupID;
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    if (nDestinationClass(dest) < 0) return;
  }
  T_NAV_GROUP_vStartBusyNotice();
  if (s_bCutSelectedItems)
    vMove(dest);
  else
    vDuplicate(dest);
  T_NAV_GROUP_vSwitchToBrowseMode();
  {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    s_u16HighlightIndex = 0;
    s_u16SelectedCount = 0;
    s_InputState = STATE_ITEM_LIST;
  }
  T_NAV_GROUP_vReEnterShown();
  T_NAV_GROUP_vStopBusyNotice();
  T_NAV_vActivateUpdateHideStatus();
}

U16 T_NAV_GROUP_u16CopyRouteContent(ROUTE* pEditRoute) {
  if (pEditRoute == nullptr) return NAV_NO_ITEM;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const ROUTE tmpl = *pEditRoute;
  ROUTE r{};
  r.bRtNotShared = tmpl.bRtNotShared;
  r.bHide = tmpl.bHide;
  r.u32DateTime = tmpl.u32DateTime;
  std::memcpy(r.sName, tmpl.sName, sizeof r.sName);
  T_NAV_vActivateUpdateHideStatus();
  const U16 u16Slot = T_NAV_nAddRoute(&r);
  if (u16Slot == NAV_NO_ITEM || u16Slot >= MAX_ROUTES) {
    log_me("navigation data manager: no route slot for a copy of \"%.20s\"", tmpl.sName);
    return NAV_NO_ITEM;
  }
  const U16 u16Id = T_NAV_DATA_u16RouteId(u16Slot);
  for (U32 k = 0; k < tmpl.nCount && k < (U32)MAX_ROUTE_POINTS; k++) {
    const U16 wid = tmpl.anWaypoint[k];
    const WAYPOINT* w = pCopyWaypoint(wid);
    if (w == nullptr) continue;
    // A point already of the new class is carried as it is: leaving it
    // out would shorten the route.
    U16 u16Point = wid;
    if ((w->bWpNotShared ? 1 : 0) != (tmpl.bRtNotShared ? 1 : 0))
      u16Point = u16WaypointCounterpart(wid, tmpl.bRtNotShared, false, true, nullptr);
    if (u16Point == NAV_NO_ITEM || !T_NAV_GROUP_DATA_bAddLink(u16Id, u16Point)) return NAV_NO_ITEM;
  }
  ROUTE* pStored = T_NAV_pGetRoute(u16Slot);
  r.nCount = pStored->nCount;
  std::memcpy(r.anWaypoint, pStored->anWaypoint, sizeof r.anWaypoint);
  T_NAV_bSaveRoute(u16Slot, &r, FALSE);
  return u16Id;
}

U16 T_NAV_GROUP_u16CopySelectedGroupContent(U16 FromIndexGroup, U16 ToParentIndexGroup, BOOLEAN bNotShared) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const bool bOutermost = s_nCopyDepth == 0;
  if (bOutermost) s_nMade = 0;
  s_nCopyDepth++;
  const U16 u16Result = u16CopyGroup(FromIndexGroup, ToParentIndexGroup, bNotShared);
  s_nCopyDepth--;
  return u16Result;
}

U16 T_NAV_GROUP_u16LastGroupCopy(void) { return s_nMade > 0 ? s_au16Made[0] : NAV_NO_ITEM; }

U16 T_NAV_GROUP_u16CopyContentForAddLink(BOOLEAN bDestNotShared, U16 uToParentGroup, U16 nUidLinkToAdd) {
  if (s_GroupMgrMode != MODE_BROWSE && s_GroupMgrMode != MODE_EDIT_GROUP && s_GroupMgrMode != MODE_EDIT_ROUTE &&
      s_GroupMgrMode != MODE_PASTE)
    return nUidLinkToAdd;
  const int nDest = bDestNotShared ? 1 : 0;
  if (T_NAV_GROUP_bIsWaypoint(nUidLinkToAdd)) {
    const WAYPOINT* w = pCopyWaypoint(nUidLinkToAdd);
    if (w == nullptr) return NAV_NO_ITEM;
    if ((w->bWpNotShared ? 1 : 0) == nDest) return nUidLinkToAdd;
    return u16WaypointCounterpart(nUidLinkToAdd, bDestNotShared, false, false, nullptr);
  }
  if (T_NAV_GROUP_bIsRoute(nUidLinkToAdd)) {
    const ROUTE* r = pCopyRoute(nUidLinkToAdd);
    if (r == nullptr) return NAV_NO_ITEM;
    if ((r->bRtNotShared ? 1 : 0) == nDest) return nUidLinkToAdd;
    ROUTE c = *r;
    c.bRtNotShared = bDestNotShared ? 1 : 0;
    return T_NAV_GROUP_u16CopyRouteContent(&c);
  }
  if (T_NAV_GROUP_bIsGroup(nUidLinkToAdd)) {
    const GROUP_HEADER* h = pCopyHeader(nUidLinkToAdd);
    if (h != nullptr && (h->bWpNotShared ? 1 : 0) != nDest) {
      // The copy is linked in uToParentGroup already; its id (not the
      // last root copy the copy returns) tells the link operation so.
      T_NAV_GROUP_u16CopySelectedGroupContent(nUidLinkToAdd, uToParentGroup, bDestNotShared);
      return T_NAV_GROUP_u16LastGroupCopy();
    }
  }
  return nUidLinkToAdd;
}
