// The group tree at start-up: the unit id, the search for the root among
// the group records read back, and the rebuild of a tree over the items of
// a store that has none (or whose root cannot be found).
//
// What a crash at any moment leaves: the rebuilt root header carries a
// parent of 0xFFFE until every item is linked into it and only then gets
// its parent 0xFFFF; a start after a crash in the middle of a rebuild finds
// no root and rebuilds again, rather than taking a half-built tree whose
// collection would delete everything not yet linked.
//
// An older unit's store may hold more items than the table has room for
// with their tree (a group body links twelve items and takes a slot of the
// table too), or leave no slot where the separator rule places group
// records. The root then takes the free slots wherever they are (the rule
// off for its header and shared body; the separator body keeps slot 2999,
// freed first), links what fits, and stays "being built": it is built anew
// at every start until the table has room, nothing is ever collected from
// it, and every waypoint is shown meanwhile.
#include "navdata/t_nav_group_data.h"

#include <cstring>
#include <vector>

#include "common/ui_text.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_neighbours.h"
#include "navdata/t_nav_place.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_tracks.h"
#include "navdata/t_nav_trekla.h"
#include "system/h_database.h"
#include "system/version.h"

const char* const Home[NUM_LANGUAGES] = UI_TEXT(Home);

namespace {

constexpr U16 ROOT_BEING_BUILT = NAV_ROOT_BEING_BUILT;
U16 s_u7UnitID = 64;

U32 u32FetchOr0(FOURCHARID id) {
  U32 v = 0;
  return H_DATABASE_bFetchU32(id, &v, nullptr, nullptr) ? v : 0;
}

GROUP_HEADER RootHeader(U16 u16Parent) {
  GROUP_HEADER h{};
  h.u8Status = WPT_STATUS_GROUP_HEADER;
  h.u8Icon = 1;
  h.u16ParentIndex = u16Parent;
  h.u16FirstBodyIndex = NAV_NO_ITEM;
  const int nLang = nCurrentLanguage();
  const char* pcName = Home[nLang >= 0 && nLang < NUM_LANGUAGES ? nLang : 0];
  std::strncpy(h.sName, pcName, sizeof h.sName - 1);
  return h;
}

// A root header with bodies, its parent still marked as being built. Where
// the separator rule leaves no slot for the header or the shared body, they
// take free slots wherever they are (bRoom).
BOOLEAN bBuildPendingRoot(BOOLEAN bRoom) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  GROUP_HEADER h = RootHeader(ROOT_BEING_BUILT);
  U16 id = T_NAV_GROUP_DATA_nNewGroup(&h);
  if (id == NAV_NO_ITEM && bRoom) {
    const BOOLEAN bWasOff = s_bDisableShareLockSeperator;
    T_NAV_TWR_bDisableShareLockSeperator(TRUE);
    id = T_NAV_GROUP_DATA_nNewGroup(&h);
    T_NAV_TWR_bDisableShareLockSeperator(bWasOff);
    if (id != NAV_NO_ITEM) log_me("NAVSTORE: the root group takes slot %d, outside the shared side", id & 0x0FFF);
  }
  if (id == NAV_NO_ITEM) return FALSE;
  T_NAV_GROUP_DATA_vSetRootGroup(id);
  if (T_NAV_GROUP_DATA_bAddShareLockBody(id)) return TRUE;
  if (!bRoom) return FALSE;
  // The shared body where the rule found none; the separator body (slot
  // 2999) with the rule on, as the rule-off search never gives that slot.
  GROUP_SLOT* p = T_NAV_pGetGroupSlot(id);
  if (p == nullptr) return FALSE;
  if (p->header.u16FirstBodyIndex == NAV_NO_ITEM) {
    const BOOLEAN bWasOff = s_bDisableShareLockSeperator;
    T_NAV_TWR_bDisableShareLockSeperator(TRUE);
    const U16 u16Shared = T_NAV_nAllocGroupSlot(FALSE);
    T_NAV_TWR_bDisableShareLockSeperator(bWasOff);
    if (u16Shared == NAV_NO_ITEM) return FALSE;
    const U16 u16Locked = T_NAV_nAllocGroupSlot(TRUE);
    if (u16Locked == NAV_NO_ITEM) {
      T_NAV_vFreeGroupSlot(u16Shared);
      return FALSE;
    }
    GROUP_SLOT b{};
    b.body.u8Status = WPT_STATUS_GROUP_BODY;
    for (U16& e : b.body.u16Item) e = NAV_NO_ITEM;
    b.body.bWpNotShared = 1;
    b.body.u16NextIndex = NAV_NO_ITEM;
    T_NAV_bSetGroupSlot(u16Locked, &b);
    b.body.bWpNotShared = 0;
    b.body.u16NextIndex = NAV_GROUP_SEPARATOR_ID;
    T_NAV_bSetGroupSlot(u16Shared, &b);
    GROUP_SLOT c = *T_NAV_pGetGroupSlot(id);
    c.header.u16FirstBodyIndex = u16Shared;
    return T_NAV_bSetGroupSlot(id, &c);
  }
  return FALSE;
}

void vSetDefaultToRoot(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  T_NAV_GROUP_DATA_bSetDefaultGroup(T_NAV_GROUP_DATA_nGetRootGroup());
}

void vFinishRoot(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U16 id = T_NAV_GROUP_DATA_nGetRootGroup();
  GROUP_SLOT* p = T_NAV_pGetGroupSlot(id);
  if (p == nullptr || p->header.u8Status != WPT_STATUS_GROUP_HEADER) return;
  GROUP_HEADER h = p->header;
  h.u16ParentIndex = NAV_NO_ITEM;
  T_NAV_GROUP_DATA_bModifyGroup(id, &h);
  T_NAV_GROUP_DATA_bSetDefaultGroup(id);
}

}  // namespace

U16 T_NAV_GROUP_DATA_u16ComputeUnitID(U32 u32Model, U32 u32Serial) {
  const U64 n = ((U64)u32Model << 32) | u32Serial;
  return (U16)((n % 31 + 1) * 64);
}

U16 T_NAV_GROUP_DATA_u16Getu7UnitID(void) { return s_u7UnitID; }
void T_NAV_GROUP_DATA_vSetu7UnitID(U16 u16UnitId) { s_u7UnitID = u16UnitId; }

void T_NAV_GROUP_DATA_vInitGroups(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  U32 u32Unit = 0;
  BOOLEAN bValid = FALSE;
  if (H_DATABASE_bFetchU32(FCID("SUID"), &u32Unit, &bValid, nullptr) && bValid && u32Unit <= 1984) {
    s_u7UnitID = (U16)u32Unit;
  } else {
    s_u7UnitID = T_NAV_GROUP_DATA_u16ComputeUnitID(u32FetchOr0(FCID("SMDL")), u32FetchOr0(FCID("SENU")));
    H_DATABASE_bUpdateValueU32(FCID("SUID"), s_u7UnitID, 2);
  }
  U32 u32Cgrp = 0;
  if (!H_DATABASE_bFetchU32(FCID("CGRP"), &u32Cgrp, nullptr, nullptr))
    H_DATABASE_bUpdateValueU32(FCID("CGRP"), 1, 2);

  T_NAV_GROUP_DATA_vSetRootGroup(NAV_NO_ITEM);
  if (!VERSION_bIsUpgradingToGroupedWaypointManagement()) {
    // Every slot: a tree built over existing waypoints has its root in the
    // first free shared slot, anywhere in the table.
    for (int i = 0; i < MAX_WAYPOINTS; i++) {
      const GROUP_SLOT* p = T_NAV_pGetGroupSlot((U16)(NAV_GROUP_ID_BASE + i));
      if (p != nullptr && p->header.u8Status == WPT_STATUS_GROUP_HEADER && p->header.u16ParentIndex == NAV_NO_ITEM) {
        T_NAV_GROUP_DATA_vSetRootGroup((U16)(NAV_GROUP_ID_BASE + i));
        break;
      }
    }
  }
  const U16 u16Root = T_NAV_GROUP_DATA_nGetRootGroup();
  if (u16Root != NAV_NO_ITEM) {
    T_NAV_TWR_vStatisticWaypointStore(TRUE);
    T_NAV_TWR_vStatisticRouteStore(TRUE);
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(u16Root);
    T_NAV_TWR_vStatisticWaypointStore(TRUE);
    T_NAV_TWR_vStatisticRouteStore(TRUE);
  } else {
    int nCleared = 0;
    for (int i = 0; i < MAX_WAYPOINTS; i++)
      if (T_NAV_bIsGroupStatus(s_Waypoint[0][i].u8Status)) {
        T_NAV_vDeleteGpWpSlot((U16)i);
        nCleared++;
      }
    log_me("NAVSTORE: no root group, %d group slots cleared, tree rebuilt", nCleared);
    T_NAV_TWR_vStatisticWaypointStore(FALSE);
    T_NAV_TWR_vStatisticRouteStore(FALSE);
    // The separator body must take slot 2999, which 0xCFFF names.
    const WAYPOINT& last = s_Waypoint[0][NAV_GROUP_SEPARATOR_SLOT];
    if (last.u8Status != WPT_STATUS_FREE && T_NAV_u16MoveWaypoint(NAV_GROUP_SEPARATOR_SLOT) == NAV_NO_ITEM)
      log_me("NAVSTORE: slot %d stays a waypoint: no room to move it", NAV_GROUP_SEPARATOR_SLOT);
    if (bBuildPendingRoot(TRUE)) {
      if (T_NAV_GROUP_DATA_bLinkAllTwrIntoRootGroup()) {
        vFinishRoot();
      } else {
        // Never finished: the next start's collection would delete what it
        // does not link. Every waypoint is shown meanwhile.
        vSetDefaultToRoot();
        log_me("NAVSTORE: no room to link every item into the root group: it stays unfinished (nothing is "
               "collected, every waypoint is shown) until the table has room");
      }
    } else {
      // A header without its bodies is no root.
      const U16 u16Header = T_NAV_GROUP_DATA_nGetRootGroup();
      if (u16Header != NAV_NO_ITEM) T_NAV_vFreeGroupSlot(u16Header);
      T_NAV_GROUP_DATA_vSetRootGroup(NAV_NO_ITEM);
      log_me("NAVSTORE: no room for the root group: every waypoint is shown");
    }
  }

  U32 u32Default = NAV_NO_ITEM;
  const GROUP_SLOT* p = nullptr;
  if (H_DATABASE_bFetchU32(FCID("SNDG"), &u32Default, nullptr, nullptr) && u32Default <= 0xFFFF)
    p = T_NAV_pGetGroupSlot((U16)u32Default);
  if (p != nullptr && p->header.u8Status == WPT_STATUS_GROUP_HEADER) {
    T_NAV_GROUP_DATA_bSetDefaultGroup((U16)u32Default);
  } else if (T_NAV_GROUP_DATA_nGetRootGroup() != NAV_NO_ITEM) {
    T_NAV_GROUP_DATA_bSetDefaultGroup(T_NAV_GROUP_DATA_nGetRootGroup());
  }
  log_me("NAVSTORE: root group %04X, default group %04X, unit id %u", T_NAV_GROUP_DATA_nGetRootGroup(),
         T_NAV_GROUP_DATA_nGetDefaultGroup(), (unsigned)s_u7UnitID);
}

BOOLEAN T_NAV_GROUP_DATA_bRootFinished(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const GROUP_SLOT* p = T_NAV_pGetGroupSlot(T_NAV_GROUP_DATA_nGetRootGroup());
  return p != nullptr && p->header.u8Status == WPT_STATUS_GROUP_HEADER && p->header.u16ParentIndex == NAV_NO_ITEM
             ? TRUE
             : FALSE;
}

BOOLEAN T_NAV_GROUP_DATA_bBuildRootGroup(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U16 u16Old = T_NAV_GROUP_DATA_nGetRootGroup();
  if (!bBuildPendingRoot(FALSE)) {
    if (T_NAV_GROUP_DATA_nGetRootGroup() == NAV_NO_ITEM || T_NAV_pGetGroupSlot(T_NAV_GROUP_DATA_nGetRootGroup()) == nullptr)
      T_NAV_GROUP_DATA_vSetRootGroup(u16Old);
    return FALSE;
  }
  vFinishRoot();
  return TRUE;
}

BOOLEAN T_NAV_GROUP_DATA_bAddShareLockBody(U16 indexGroup) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  GROUP_SLOT* p = T_NAV_pGetGroupSlot(indexGroup);
  if (!T_NAV_bIsGroupId(indexGroup) || p == nullptr || p->header.u8Status != WPT_STATUS_GROUP_HEADER) return TRUE;
  const U16 u16Shared = T_NAV_nAllocGroupSlot(FALSE);
  if (u16Shared == NAV_NO_ITEM) return FALSE;
  const U16 u16Locked = T_NAV_nAllocGroupSlot(TRUE);
  if (u16Locked == NAV_NO_ITEM) {
    T_NAV_vFreeGroupSlot(u16Shared);
    return FALSE;
  }
  GROUP_SLOT b{};
  b.body.u8Status = WPT_STATUS_GROUP_BODY;
  for (U16& e : b.body.u16Item) e = NAV_NO_ITEM;
  // Written from the end of the chain to its start: each body is on flash
  // before the record that links it.
  b.body.bWpNotShared = 1;
  b.body.u16NextIndex = NAV_NO_ITEM;
  T_NAV_bSetGroupSlot(u16Locked, &b);
  b.body.bWpNotShared = 0;
  b.body.u16NextIndex = NAV_GROUP_SEPARATOR_ID;
  T_NAV_bSetGroupSlot(u16Shared, &b);
  GROUP_SLOT h = *T_NAV_pGetGroupSlot(indexGroup);
  h.header.u16FirstBodyIndex = u16Shared;
  return T_NAV_bSetGroupSlot(indexGroup, &h);
}

BOOLEAN T_NAV_GROUP_DATA_bLinkAllTwrIntoRootGroup(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  const U16 u16Root = T_NAV_GROUP_DATA_nGetRootGroup();
  if (u16Root == NAV_NO_ITEM) return FALSE;
  BOOLEAN bAll = TRUE;
  const auto link = [&](std::vector<U16>& ids) {
    if (!ids.empty() && !T_NAV_GROUP_DATA_bAddLinks(u16Root, ids.data(), (U32)ids.size())) bAll = FALSE;
  };
  std::vector<U16> shared, locked;
  shared.reserve(3100);
  locked.reserve(3100);
  const BOOLEAN bWasMulti = T_NAV_TWR_bGetMultiWaypointFlag();
  for (int i = 0; i < MAX_WAYPOINTS; i++) {
    const WAYPOINT& w = s_Waypoint[0][i];
    if (w.u8Status < WPT_STATUS_SAVED || w.u8Status > WPT_STATUS_MOB) continue;
    (w.bWpNotShared ? locked : shared).push_back((U16)i);
  }
  if (!bWasMulti) T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
  link(shared);
  link(locked);
  shared.clear();
  locked.clear();
  for (int i = 0; i < MAX_ROUTES; i++) {
    const ROUTE& r = s_Route[i];
    if (r.nCount == 0 && r.u32DateTime == 0) continue;
    (r.bRtNotShared ? locked : shared).push_back(T_NAV_DATA_u16RouteId((U32)i));
  }
  link(shared);
  link(locked);
  shared.clear();
  for (int i = 0; i < MAX_TRACKS; i++) {
    const TRACK_HEADER* h = T_NAV_pGetTrackHeader((U32)i);
    if (h != nullptr && h->u16Count != 0) shared.push_back((U16)(0x8000 + s_u7UnitID + i));
  }
  link(shared);
  // Trekla paths too: the collection deletes any item no group links, and a
  // store kept before the group tree has its paths linked nowhere.
  shared.clear();
  for (int i = 0; i < MAX_TREKLAS; i++) {
    const TREKLA* t = T_NAV_pGetTrekla((U32)i);
    if (t != nullptr && t->tHeader.nCount != 0) shared.push_back(T_NAV_DATA_u16TreklaId((U32)i));
  }
  link(shared);
  if (!bWasMulti) T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
  return bAll;
}

BOOLEAN T_NAV_GROUP_DATA_bCreateRootGroupForLoading(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  GROUP_HEADER h = RootHeader(NAV_NO_ITEM);
  const U16 id = T_NAV_GROUP_DATA_nNewGroup(&h);
  if (id == NAV_NO_ITEM) return FALSE;
  T_NAV_GROUP_DATA_vSetRootGroup(id);
  T_NAV_GROUP_DATA_bSetDefaultGroup(id);
  return TRUE;
}

// The loading path names the root 0, which is no group: it links nothing.
BOOLEAN T_NAV_GROUP_DATA_bLoadRootGroup(void) {
  L_MUTEX_Hold hold(RES_NAV_DATA);
  T_NAV_GROUP_DATA_vSetRootGroup(0);
  H_DATABASE_bUpdateValueU32(FCID("SNDG"), 0, 2);
  return TRUE;
}

void T_NAV_GROUP_DATA_vReloadGroups(void) {
  T_NAV_GROUP_DATA_bCreateRootGroupForLoading();
  T_NAV_GROUP_DATA_bLoadRootGroup();
}
