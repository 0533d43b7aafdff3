// Deleting in the manager window: the confirmed delete of a multi-selection,
// the delete of the highlighted item from the shown group or route, the
// delete of every instance of an item, and taking an item out of the group
// being edited. A delete removes links; the garbage collection from the
// root takes the records no link reaches any more and queues the waypoints
// and Trekla paths it deletes for the Glidra motor, which is told after.
//
// Navigation protects what it uses: the travelled route, a waypoint of the
// current route and the Trekla path the motor follows are refused with a
// note, and so is a group that holds one of them anywhere below it (the
// collection would take the used item with the group).
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/ui_text.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "motorlink/u_nav_glidra.h"
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_conf.h"
#include "nav/t_nav_glidra.h"
#include "nav/t_nav_route.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_group_member.h"
#include "navdata/t_nav_group_slot.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_trekla.h"
#include "navdata/t_nav_waypoint.h"
#include "navmanager/t_nav_group_bulk.h"
#include "navmanager/t_nav_group_edit.h"
#include "system/h_database.h"

const char* const Are_you_sure_to_delete[NUM_LANGUAGES] = UI_TEXT(Are_you_sure_to_delete);
const char* const MultiDelete_Canceled_By_Nav[NUM_LANGUAGES] = UI_TEXT(MultiDelete_Canceled_By_Nav);
const char* const Delete_Waypoint[NUM_LANGUAGES] = UI_TEXT(Delete_Waypoint);
const char* const Mgr_Delete_Route[NUM_LANGUAGES] = UI_TEXT(Mgr_Delete_Route);
const char* const Delete_Track[NUM_LANGUAGES] = UI_TEXT(Delete_Track);
const char* const Delete_Trekla[NUM_LANGUAGES] = UI_TEXT(Delete_Trekla);
const char* const Delete_Group[NUM_LANGUAGES] = UI_TEXT(Delete_Group);
const char* const Delete_All_Waypoint_Instances[NUM_LANGUAGES] = UI_TEXT(Delete_All_Waypoint_Instances);
const char* const Delete_All_Route_Instances[NUM_LANGUAGES] = UI_TEXT(Delete_All_Route_Instances);
const char* const Delete_All_Trekla_Instances[NUM_LANGUAGES] = UI_TEXT(Delete_All_Trekla_Instances);

namespace {

const char* const Cannot_delete_used_waypoint[NUM_LANGUAGES] = UI_TEXT(Cannot_delete_used_waypoint);
const char* const Route_Del_Canceled_By_Nav[NUM_LANGUAGES] = UI_TEXT(Route_Del_Canceled_By_Nav);
const char* const Trekla_Del_Canceled_By_Nav[NUM_LANGUAGES] = UI_TEXT(Trekla_Del_Canceled_By_Nav);
const char* const Mgr_Default_Reset[NUM_LANGUAGES] = UI_TEXT(Mgr_Default_Reset);
const char* const Delete[NUM_LANGUAGES] = UI_TEXT(Delete);
const char* const Mgr_Selected[NUM_LANGUAGES] = UI_TEXT(Mgr_Selected);
const char* const Mgr_All_Instances[NUM_LANGUAGES] = UI_TEXT(Mgr_All_Instances);

// More parents than the tree has groups: a cycle.
constexpr int DELETE_PARENT_WALK_MAX = MAX_WAYPOINTS;

const char* pcDeleteText(LANG_TEXT t) {
  const int n = nCurrentLanguage();
  return t[n >= 0 && n < NUM_LANGUAGES ? n : 0];
}

void vDeleteTone(bool bGood) { L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

U16 u16DeleteHighlighted() {
  return s_u16HighlightIndex < s_u16ShowItemsCount && s_u16HighlightIndex < NAV_GROUP_SHOW_MAX
             ? s_u16ShowItemIDs[s_u16HighlightIndex]
             : NAV_NO_ITEM;
}

GROUP_HEADER* pDeleteHeader(U16 id) {
  if (!T_NAV_GROUP_bIsGroup(id)) return nullptr;
  GROUP_SLOT* p = T_NAV_pGetGroupSlot(id);
  return p != nullptr && p->header.u8Status == WPT_STATUS_GROUP_HEADER ? &p->header : nullptr;
}

// A waypoint of this unit's space (slot below 3000).
bool bOwnWaypointId(U16 id) { return (id & 0xF000) == 0 && id < MAX_WAYPOINTS; }

bool bWaypointInCurrentRoute(U16 id) {
  ROUTE* r = T_NAV_pGetCurrentRoute();
  return r != nullptr && bOwnWaypointId(id) && T_NAV_bWaypointUsedInRoute(id, r);
}

// The running navigation as the multi-delete reads it: a route or go-to
// (the low byte of "INIP") and the motor following a Trekla path.
struct NavInUse {
  bool bRoute = false;
  bool bTrekla = false;
};

NavInUse sNavNow() {
  NavInUse n;
  U32 u32Inip = 0;
  if (H_DATABASE_bFetchU32(FCID("INIP"), &u32Inip, nullptr, nullptr)) n.bRoute = (u32Inip & 0xFF) != 0;
  n.bTrekla = U_NAV_GLIDRA_bIsTreklaNavActive() != FALSE;
  return n;
}

// The item itself is used by the running navigation.
bool bItemInUse(U16 id, const NavInUse& n) {
  if (n.bRoute) {
    if (T_NAV_GROUP_bIsRoute(id) && T_NAV_bIsRouteActive(T_NAV_DATA_u32RouteIndex(id))) return true;
    if (bWaypointInCurrentRoute(id)) return true;
  }
  return n.bTrekla && T_NAV_GROUP_bIsTrekla(id) && T_NAV_GLIDRA_bIsTreklaUnderNavigation(T_NAV_DATA_u32TreklaIndex(id));
}

// The item, or anything a group holds below it, is in use. The walk visits
// each group once and stops at the tree's size.
bool bInUseBelow(U16 id, const NavInUse& n) {
  if (!T_NAV_GROUP_bIsGroup(id)) return bItemInUse(id, n);
  std::vector<U16> todo{id};
  std::vector<bool> seen(MAX_WAYPOINTS, false);
  for (size_t k = 0; k < todo.size() && k < (size_t)MAX_WAYPOINTS; k++) {
    const GROUP_HEADER* h = pDeleteHeader(todo[k]);
    if (h == nullptr) continue;
    U16 body = h->u16FirstBodyIndex;
    for (int guard = 0; body != NAV_NO_ITEM && guard < MAX_WAYPOINTS; guard++) {
      const GROUP_SLOT* s = T_NAV_GROUP_bIsGroup(body) ? T_NAV_pGetGroupSlot(body) : nullptr;
      if (s == nullptr || s->body.u8Status != WPT_STATUS_GROUP_BODY) break;
      for (U16 link : s->body.u16Item) {
        if (link == NAV_NO_ITEM) continue;
        if (T_NAV_GROUP_bIsGroup(link)) {
          const U16 slot = link & 0x0FFF;
          if (!seen[slot]) {
            seen[slot] = true;
            todo.push_back(link);
          }
        } else if (bItemInUse(link, n)) {
          return true;
        }
      }
      if (s->body.u16NextIndex == body) break;
      body = s->body.u16NextIndex;
    }
  }
  return false;
}

bool bGroupHoldsInUse(U16 id) {
  const NavInUse n = sNavNow();
  return (n.bRoute || n.bTrekla) && bInUseBelow(id, n);
}

// The default group falls back to the root, with its note.
void vResetDefaultGroup() {
  T_NAV_vSetNavUINoteWithTimeout(Mgr_Default_Reset, nullptr, 2, FALSE);
  T_NAV_GROUP_DATA_bSetDefaultGroup(T_NAV_GROUP_DATA_nGetRootGroup());
  H_DATABASE_bUpdateValueU32(FCID("SNDG"), T_NAV_GROUP_DATA_nGetDefaultGroup(), 2);
}

// The default group is the group or lies below it.
bool bHoldsDefaultGroup(U16 group) {
  U16 cur = T_NAV_GROUP_DATA_nGetDefaultGroup();
  for (int guard = 0; cur != NAV_NO_ITEM && guard < DELETE_PARENT_WALK_MAX; guard++) {
    if (cur == group) return true;
    const GROUP_HEADER* h = pDeleteHeader(cur);
    if (h == nullptr) return false;
    cur = h->u16ParentIndex;
  }
  return false;
}

void vCollect() { T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup()); }

// Removes the highlighted item's link from the shown container, then the
// collection, the shown list again, the motor told of what went.
void vRemoveShownLink(U16 id, bool bCollect) {
  T_NAV_GROUP_vInitGlidraDeleteData();
  if (!T_NAV_GROUP_DATA_bRemoveLink(s_u16CurrentGroupID, id))
    log_me("navigation data manager: %04X was not linked in %04X", (unsigned)id, (unsigned)s_u16CurrentGroupID);
  if (bCollect) vCollect();
  T_NAV_GROUP_vReEnterShown();
  T_NAV_vActivateUpdateHideStatus();
  T_NAV_GROUP_vSendNavDataBeingDeletedToGlidra();
}

// Every instance of the item in the tree, then the collection.
void vRemoveAllInstances(U16 id) {
  T_NAV_GROUP_vInitGlidraDeleteData();
  T_NAV_GROUP_vDeleteAllInstancesFromGroup(T_NAV_GROUP_DATA_nGetRootGroup(), id);
  vCollect();
  T_NAV_GROUP_vReEnterShown();
  T_NAV_vActivateUpdateHideStatus();
  T_NAV_GROUP_vSendNavDataBeingDeletedToGlidra();
}

// ---- The "Delete" submenus of the item menus
// -------------------------------------------
struct DeleteMenu {
  GROUP_MGR_MENU_ITEM delete_, selected, all;
};
DeleteMenu s_aDeleteMenus[4];  // waypoint, route, track, Trekla path

void vDeleteMenuNode(GROUP_MGR_MENU_ITEM* p, LANG_TEXT t, void (*f)(U32)) {
  *p = GROUP_MGR_MENU_ITEM{GROUP_MGR_MENU_ITEM_STATE_IDLE, t, nullptr, nullptr, f, nullptr, nullptr};
}

void vBuildDeleteMenu(DeleteMenu& m, void (*pfSelected)(U32), void (*pfAll)(U32)) {
  vDeleteMenuNode(&m.delete_, Delete, nullptr);
  vDeleteMenuNode(&m.selected, Mgr_Selected, pfSelected);
  vDeleteMenuNode(&m.all, Mgr_All_Instances, pfAll);
  m.delete_.first_child = &m.selected;
  m.selected.parent = m.all.parent = &m.delete_;
  m.selected.next = &m.all;
  m.all.last = &m.selected;
}

bool bBuildDeleteMenus() {
  vBuildDeleteMenu(s_aDeleteMenus[0], T_NAV_GROUP_vDeleteWaypointEX, T_NAV_GROUP_vDeleteAllInstancesWaypoint);
  vBuildDeleteMenu(s_aDeleteMenus[1], T_NAV_GROUP_vDeleteRouteEX, T_NAV_GROUP_vDeleteAllInstancesRoute);
  vBuildDeleteMenu(s_aDeleteMenus[2], T_NAV_GROUP_vDeleteTrackEX, T_NAV_GROUP_vDeleteAllInstancesTrack);
  vBuildDeleteMenu(s_aDeleteMenus[3], T_NAV_GROUP_vDeleteTreklaEX, T_NAV_GROUP_vDeleteAllInstancesTrekla);
  return true;
}
const bool s_bDeleteMenusBuilt = bBuildDeleteMenus();

}  // namespace

GROUP_MGR_MENU_ITEM* T_NAV_GROUP_pDeleteMenu(U16 id) {
  (void)s_bDeleteMenusBuilt;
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
  DeleteMenu& m = s_aDeleteMenus[k];
  m.delete_.next = nullptr;
  m.delete_.status = m.selected.status = m.all.status = GROUP_MGR_MENU_ITEM_STATE_IDLE;
  return &m.delete_;
}

void T_NAV_GROUP_vReEnterShown(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  // A shown group that went with the delete gives way to the default group.
  T_NAV_GROUP_vCheckShownDirectory();
  const U16 cur = s_u16CurrentGroupID;
  if (T_NAV_GROUP_bIsGroup(cur))
    T_NAV_GROUP_bEnterGroup(cur, NAV_NO_ITEM);
  else if (T_NAV_GROUP_bIsRoute(cur))
    T_NAV_GROUP_bEnterRoute(cur, NAV_NO_ITEM);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// ---- The multi-selection
// --------------------------------------------------------------

void T_NAV_GROUP_vDeleteSelectedConfirm(U32) {
  T_NAV_GROUP_vAskConfirmation(pcDeleteText(Are_you_sure_to_delete), T_NAV_GROUP_vDeleteSelectedItemsEx,
                               T_NAV_GROUP_vCancelDeleteSelectedItemsEx);
}

BOOLEAN T_NAV_GROUP_bSelectedItemsUsedInNav(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const NavInUse n = sNavNow();
  if (!n.bRoute && !n.bTrekla) return FALSE;
  const U16 count = std::min<U16>(s_u16SelectedCount, NAV_GROUP_LIST_MAX);
  for (U16 i = 0; i < count; i++) {
    const U16 id = s_u16SelectedIDs[i];
    if (id == NAV_NO_ITEM || s_u16SelectedIDParents[i] == NAV_NO_ITEM) continue;
    if (bInUseBelow(id, n)) {
      log_me(
          "navigation data manager: %04X of the selection is in use by "
          "navigation",
          (unsigned)id);
      return TRUE;
    }
  }
  return FALSE;
}

void T_NAV_GROUP_vDoDeleteSelectedItems(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U16 count = std::min<U16>(s_u16SelectedCount, NAV_GROUP_LIST_MAX);
  // The links are removed container by container, each container's bodies
  // walked and written once however many of its items go.
  std::vector<U16> parents;
  std::vector<std::vector<U16>> links;
  for (U16 i = 0; i < count; i++) {
    const U16 id = s_u16SelectedIDs[i];
    const U16 parent = s_u16SelectedIDParents[i];
    if (id != NAV_NO_ITEM && id == T_NAV_GROUP_DATA_nGetDefaultGroup()) vResetDefaultGroup();
    if (id == NAV_NO_ITEM || parent == NAV_NO_ITEM) continue;
    const auto it = std::find(parents.begin(), parents.end(), parent);
    if (it == parents.end()) {
      parents.push_back(parent);
      links.push_back({id});
    } else {
      links[(size_t)(it - parents.begin())].push_back(id);
    }
  }
  U32 u32Removed = 0;
  for (size_t k = 0; k < parents.size(); k++) {
    const U32 n = T_NAV_GROUP_DATA_u32RemoveLinkSet(parents[k], links[k].data(), (U32)links[k].size());
    if (n < links[k].size())
      log_me("navigation data manager: %u of %u selected were no longer linked in %04X",
             (unsigned)(links[k].size() - n), (unsigned)links[k].size(), (unsigned)parents[k]);
    u32Removed += n;
  }
  vCollect();
  // A deleted group that held the default group took it along.
  T_NAV_GROUP_vUpdateDefaultGroup();
  T_NAV_GROUP_vSwitchToBrowseMode();
  s_u16HighlightIndex = 0;
  s_u16SelectedCount = 0;
  s_InputState = STATE_ITEM_LIST;
  T_NAV_GROUP_vReEnterShown();
  log_me("navigation data manager: %u links of %u selected removed", (unsigned)u32Removed, (unsigned)count);
}

void T_NAV_GROUP_vDeleteSelectedItemsEx(void) {
  // No lock of its own: the answer holds one level, which the busy note
  // gives back so that the view task can draw it. Peers may have withdrawn items since the selection was confirmed.
  T_NAV_GROUP_vDropDeadSelections();
  if (T_NAV_GROUP_bSelectedItemsUsedInNav()) {
    T_NAV_vSetNavUINote(MultiDelete_Canceled_By_Nav, nullptr, FALSE);
    vDeleteTone(false);
    s_FuncPtr_MultiSelectDone = T_NAV_GROUP_vDeleteSelectedConfirm;
    s_GroupMultiSelectMode = GROUP_MULTI_SELECT_DELETE;
    return;
  }
  T_NAV_GROUP_vInitGlidraDeleteData();
  T_NAV_GROUP_vStartBusyNotice();
  T_NAV_GROUP_vDoDeleteSelectedItems();
  T_NAV_GROUP_vStopBusyNotice();
  T_NAV_vActivateUpdateHideStatus();
  T_NAV_GROUP_vSendNavDataBeingDeletedToGlidra();
}

// ---- The highlighted item
// ------------------------------------------------------------------

void T_NAV_GROUP_vDeleteWaypointEX(U32) {
  const U16 id = u16DeleteHighlighted();
  if (!T_NAV_GROUP_bIsWaypoint(id)) return;
  if (bWaypointInCurrentRoute(id)) {
    T_NAV_vSetNavUIError(Cannot_delete_used_waypoint);
    vDeleteTone(false);
    return;
  }
  T_NAV_GROUP_vAskConfirmation(pcDeleteText(Delete_Waypoint), T_NAV_GROUP_vDeleteWaypoint, nullptr);
}

void T_NAV_GROUP_vDeleteWaypoint(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U16 id = u16DeleteHighlighted();
  if (!T_NAV_GROUP_bIsWaypoint(id) || !T_NAV_GROUP_DATA_bIsValidGroupNavData(id)) return;
  if (bWaypointInCurrentRoute(id)) {
    T_NAV_vSetNavUIError(Cannot_delete_used_waypoint);
    vDeleteTone(false);
    return;
  }
  vRemoveShownLink(id, true);
}

void T_NAV_GROUP_vDeleteRouteEX(U32) {
  if (!T_NAV_GROUP_bIsRoute(u16DeleteHighlighted())) return;
  T_NAV_GROUP_vAskConfirmation(pcDeleteText(Mgr_Delete_Route), T_NAV_GROUP_vDeleteRoute, nullptr);
}

void T_NAV_GROUP_vDeleteRoute(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U16 id = u16DeleteHighlighted();
  if (!T_NAV_GROUP_bIsRoute(id)) return;
  if (T_NAV_bIsRouteActive(T_NAV_DATA_u32RouteIndex(id))) {
    T_NAV_vSetNavUINote(Route_Del_Canceled_By_Nav, nullptr, FALSE);
    vDeleteTone(false);
    return;
  }
  vRemoveShownLink(id, true);
}

void T_NAV_GROUP_vDeleteTrackEX(U32) {
  if (!T_NAV_GROUP_bIsOwnTrack(u16DeleteHighlighted())) return;
  T_NAV_GROUP_vAskConfirmation(pcDeleteText(Delete_Track), T_NAV_GROUP_vDeleteTrack, nullptr);
}

void T_NAV_GROUP_vDeleteTrack(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U16 id = u16DeleteHighlighted();
  if (!T_NAV_GROUP_bIsOwnTrack(id)) return;
  // The record goes at the next collection (the window's close).
  T_NAV_GROUP_DATA_bRemoveLink(s_u16CurrentGroupID, id);
  T_NAV_GROUP_vReEnterShown();
  T_NAV_vActivateUpdateHideStatus();
}

void T_NAV_GROUP_vDeleteTreklaEX(U32) {
  if (!T_NAV_GROUP_bIsTrekla(u16DeleteHighlighted())) return;
  T_NAV_GROUP_vAskConfirmation(pcDeleteText(Delete_Trekla), T_NAV_GROUP_vDeleteTrekla, nullptr);
}

void T_NAV_GROUP_vDeleteTrekla(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U16 id = u16DeleteHighlighted();
  if (!T_NAV_GROUP_bIsTrekla(id)) return;
  if (T_NAV_GLIDRA_bIsTreklaUnderNavigation(T_NAV_DATA_u32TreklaIndex(id))) {
    T_NAV_vSetNavUINote(Trekla_Del_Canceled_By_Nav, nullptr, FALSE);
    vDeleteTone(false);
    return;
  }
  vRemoveShownLink(id, true);
}

void T_NAV_GROUP_vDeleteGroupEX(U32) {
  const U16 id = u16DeleteHighlighted();
  if (pDeleteHeader(id) == nullptr) return;
  T_NAV_GROUP_vAskConfirmation(pcDeleteText(Delete_Group), T_NAV_GROUP_vDeleteGroup, nullptr);
}

void T_NAV_GROUP_vDeleteGroup(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U16 id = u16DeleteHighlighted();
  if (pDeleteHeader(id) == nullptr) return;
  if (bGroupHoldsInUse(id)) {
    T_NAV_vSetNavUINote(MultiDelete_Canceled_By_Nav, nullptr, FALSE);
    vDeleteTone(false);
    return;
  }
  T_NAV_GROUP_vInitGlidraDeleteData();
  if (bHoldsDefaultGroup(id)) {
    vResetDefaultGroup();
    T_NAV_GROUP_vSwitchToBrowseMode();
  }
  T_NAV_GROUP_DATA_bRemoveLink(s_u16CurrentGroupID, id);
  if (GROUP_HEADER* h = pDeleteHeader(id)) {
    GROUP_HEADER copy = *h;
    copy.u16ParentIndex = NAV_NO_ITEM;
    T_NAV_GROUP_DATA_bModifyGroup(id, &copy);
    T_NAV_GROUP_vUpdateDefaultGroup();
  }
  vCollect();
  T_NAV_GROUP_vReEnterShown();
  T_NAV_vActivateUpdateHideStatus();
  T_NAV_GROUP_vSendNavDataBeingDeletedToGlidra();
}

// ---- Every instance
// --------------------------------------------------------------------------

void T_NAV_GROUP_vDeleteAllInstancesWaypoint(U32) {
  const U16 id = u16DeleteHighlighted();
  if (!T_NAV_GROUP_bIsWaypoint(id)) return;
  if (bWaypointInCurrentRoute(id)) {
    T_NAV_vSetNavUIError(Cannot_delete_used_waypoint);
    vDeleteTone(false);
    return;
  }
  vDeleteTone(true);
  T_NAV_CONF_vSetup(pcDeleteText(Delete_All_Waypoint_Instances), T_NAV_GROUP_vDeleteAllInstancesWaypointMsgConfirm,
                    nullptr);
}

void T_NAV_GROUP_vDeleteAllInstancesWaypointMsgConfirm(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U16 id = u16DeleteHighlighted();
  if (!T_NAV_GROUP_bIsWaypoint(id)) return;
  if (bWaypointInCurrentRoute(id)) {
    T_NAV_vSetNavUIError(Cannot_delete_used_waypoint);
    vDeleteTone(false);
    return;
  }
  vRemoveAllInstances(id);
}

void T_NAV_GROUP_vDeleteAllInstancesRoute(U32) {
  if (!T_NAV_GROUP_bIsRoute(u16DeleteHighlighted())) return;
  vDeleteTone(true);
  T_NAV_CONF_vSetup(pcDeleteText(Delete_All_Route_Instances), T_NAV_GROUP_vDeleteAllInstancesRouteMsgConfirm, nullptr);
}

void T_NAV_GROUP_vDeleteAllInstancesRouteMsgConfirm(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U16 id = u16DeleteHighlighted();
  if (!T_NAV_GROUP_bIsRoute(id)) return;
  if (T_NAV_bIsRouteActive(T_NAV_DATA_u32RouteIndex(id))) {
    T_NAV_vSetNavUINote(Route_Del_Canceled_By_Nav, nullptr, FALSE);
    vDeleteTone(false);
    return;
  }
  vRemoveAllInstances(id);
}

void T_NAV_GROUP_vDeleteAllInstancesTrekla(U32) {
  if (!T_NAV_GROUP_bIsTrekla(u16DeleteHighlighted())) return;
  vDeleteTone(true);
  T_NAV_GROUP_vAskConfirmation(pcDeleteText(Delete_All_Trekla_Instances),
                               T_NAV_GROUP_vDeleteAllInstancesTreklaMsgConfirm, nullptr);
}

void T_NAV_GROUP_vDeleteAllInstancesTreklaMsgConfirm(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U16 id = u16DeleteHighlighted();
  if (!T_NAV_GROUP_bIsTrekla(id)) return;
  if (T_NAV_GLIDRA_bIsTreklaUnderNavigation(T_NAV_DATA_u32TreklaIndex(id))) {
    T_NAV_vSetNavUINote(Trekla_Del_Canceled_By_Nav, nullptr, FALSE);
    vDeleteTone(false);
    return;
  }
  vRemoveAllInstances(id);
}

void T_NAV_GROUP_vDeleteAllInstancesTrack(U32) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U16 id = u16DeleteHighlighted();
  if (!T_NAV_GROUP_bIsOwnTrack(id)) return;
  T_NAV_GROUP_vDeleteAllInstancesFromGroup(T_NAV_GROUP_DATA_nGetRootGroup(), id);
  vCollect();
  T_NAV_GROUP_vReEnterShown();
  T_NAV_vActivateUpdateHideStatus();
}

// ---- The group being edited
// ----------------------------------------------------------------

void T_NAV_GROUP_vRemoveItemConfirm(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U16 id = u16DeleteHighlighted();
  if (id == NAV_NO_ITEM) return;
  if (T_NAV_GROUP_DATA_bRemoveLink(s_u16CurrentEditGroupID, id) && !T_NAV_GROUP_bRecordGroupEditChange(id, TRUE))
    log_me(
        "navigation data manager: the group edit's undo list is full: %04X "
        "not recorded",
        (unsigned)id);
  // No collection while the edit can still be discarded: the undo links
  // the item again, which needs its record. The window's close collects.
  T_NAV_GROUP_vReEnterShown();
}

void T_NAV_GROUP_vAskRemoveFromEditedGroup(U16 id) {
  LANG_TEXT pQuestion = T_NAV_GROUP_bIsRoute(id)      ? Mgr_Delete_Route
                        : T_NAV_GROUP_bIsGroup(id)    ? Delete_Group
                        : T_NAV_GROUP_bIsOwnTrack(id) ? Delete_Track
                        : T_NAV_GROUP_bIsTrekla(id)   ? Delete_Trekla
                                                      : Delete_Waypoint;
  T_NAV_GROUP_vAskConfirmation(pcDeleteText(pQuestion), T_NAV_GROUP_vRemoveItemConfirm, nullptr);
  vDeleteTone(true);
}
