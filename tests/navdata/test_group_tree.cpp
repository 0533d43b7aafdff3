// The group tree: slots, links, the root's two halves, route point lists,
// the start-up's root search and rebuild, and the collection, which must
// never delete what a group still reaches.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_group_member.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_trekla.h"
#include "navmanager/t_nav_group.h"
#include "navstore_fixture.h"

namespace {

class GroupTree : public NavStore {
 protected:
  void SetUp() override {
    NavStore::SetUp();
    RemoveGroupFiles();
    StartWithTree();
    root = T_NAV_GROUP_DATA_nGetRootGroup();
    ASSERT_EQ(root, 0xC000);
  }
  static U16 Add(const char* name, S32 x, BOOLEAN bLocked = FALSE, U8 status = WPT_STATUS_SAVED) {
    WAYPOINT w = Wpt(name, x, x, bLocked, status);
    return T_NAV_nAddWaypoint(&w, TRUE);
  }
  static GROUP_BODY& Body(U16 id) { return T_NAV_pGetGroupSlot(id)->body; }
  static GROUP_HEADER& Header(U16 id) { return T_NAV_pGetGroupSlot(id)->header; }
  static U16 NewGroup(const char* name, U16 parent, BOOLEAN bLocked = FALSE) {
    GROUP_HEADER h{};
    h.u8Status = WPT_STATUS_GROUP_HEADER;
    h.bWpNotShared = bLocked;
    h.u32DateTime = 77;
    h.u16ParentIndex = parent;
    h.u16FirstBodyIndex = NAV_NO_ITEM;
    std::strncpy(h.sName, name, sizeof h.sName - 1);
    const U16 id = T_NAV_GROUP_DATA_nNewGroup(&h);
    EXPECT_NE(id, NAV_NO_ITEM);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(parent, id));
    return id;
  }
  // How many entries of the group's whole chain hold the id.
  static int Links(U16 group, U16 id) {
    int n = 0, guard = 0;
    for (U16 cur = Header(group).u16FirstBodyIndex; cur != NAV_NO_ITEM && guard < 750; guard++) {
      GROUP_SLOT* p = T_NAV_pGetGroupSlot(cur);
      if (p == nullptr || p->body.u8Status != WPT_STATUS_GROUP_BODY) break;
      for (U16 e : p->body.u16Item) n += e == id;
      cur = p->body.u16NextIndex;
    }
    return n;
  }
  static void Collect() { T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup()); }
  U16 root = NAV_NO_ITEM;
};

TEST_F(GroupTree, AFreshTreeHasItsRootHalvesAndSeparator) {
  const GROUP_HEADER& h = Header(root);
  EXPECT_EQ(h.u16ParentIndex, NAV_NO_ITEM);
  EXPECT_STREQ(h.sName, "Home");
  EXPECT_EQ(h.u8Icon, 1);
  ASSERT_EQ(h.u16FirstBodyIndex, 0xC001);
  EXPECT_EQ(Body(0xC001).u16NextIndex, NAV_GROUP_SEPARATOR_ID);
  EXPECT_EQ(T_NAV_pGetGroupSlot(NAV_GROUP_SEPARATOR_ID), T_NAV_pGetGroupSlot(0xCBB7));
  EXPECT_TRUE(Body(0xCBB7).bWpNotShared);
  EXPECT_EQ(Body(0xCBB7).u16NextIndex, NAV_NO_ITEM);
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), root);
  EXPECT_EQ(T_NAV_TWR_nGetGroupVisibleCount(), 1);
  EXPECT_EQ(T_NAV_TWR_nGetGroupTotalCount(), 3);
}

TEST_F(GroupTree, SlotAccessWritingAndFreeing) {
  EXPECT_EQ(T_NAV_pGetGroupSlot(0xC000 + 3000), nullptr);
  EXPECT_EQ(T_NAV_pGetGroupSlot(0xD005), nullptr);
  const U16 w = Add("W", 10);
  EXPECT_EQ(T_NAV_pGetGroupSlot(0xC000 + w), nullptr) << "a waypoint is no group record";
  T_NAV_vFreeGroupSlot(0xC000 + w);
  EXPECT_EQ(s_Waypoint[0][w].u8Status, WPT_STATUS_SAVED) << "freeing a waypoint's id does nothing";
  struct Case {
    U16 id;
    U8 status;
    U16 next;
    const char* note;  // null: refused silently
  } cases[] = {
      {0x8005, WPT_STATUS_GROUP_BODY, NAV_NO_ITEM, "Set Group Slot ERR: SLOT INDEX INVALID !!!"},
      {0xCBB8, WPT_STATUS_GROUP_BODY, NAV_NO_ITEM, "Set Group Slot ERR: SLOT INDEX INVALID !!!"},
      {0xC100, WPT_STATUS_GROUP_BODY, 0xC100, "Set Group Slot ERR: SLOT LINK ITSELF !!!"},
      {0xC100, WPT_STATUS_GROUP_RESERVED, NAV_NO_ITEM, nullptr},
      {0xC100, WPT_STATUS_SAVED, NAV_NO_ITEM, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(nullptr, 0);
    GROUP_SLOT s{};
    s.body.u8Status = c.status;
    s.body.u16NextIndex = c.next;
    EXPECT_FALSE(T_NAV_bSetGroupSlot(c.id, &s));
    if (c.note != nullptr) {
      ASSERT_NE(T_NAV_GROUP_pcNavUINote(), nullptr);
      EXPECT_STREQ(T_NAV_GROUP_pcNavUINote(), c.note);
    } else {
      EXPECT_EQ(T_NAV_GROUP_pcNavUINote(), nullptr);
    }
  }
  EXPECT_EQ(s_Waypoint[0][0x100].u8Status, WPT_STATUS_FREE);
  // With the separator rule off, slots 0 and 2999 are never given out.
  const BOOLEAN bOld = T_NAV_TWR_bDisableShareLockSeperator(TRUE);
  for (int i = 0; i < MAX_WAYPOINTS; i++)
    if (s_Waypoint[0][i].u8Status == WPT_STATUS_FREE && i != 0x100) s_Waypoint[0][i].u8Status = WPT_STATUS_TEMPORARY;
  EXPECT_EQ(T_NAV_nAllocGroupSlot(FALSE), 0xC100);
  EXPECT_EQ(T_NAV_nAllocGroupSlot(FALSE), NAV_NO_ITEM);
  T_NAV_TWR_bDisableShareLockSeperator(bOld);
}

TEST_F(GroupTree, LinkingRefusesWhatIsThereAndTheRoot) {
  const U16 w = Add("W", 10);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, w));
  const U16 g = NewGroup("G", root);
  struct Case {
    U16 group, link;
  } cases[] = {{root, w}, {root, root}, {g, root}, {root, g}, {root, NAV_NO_ITEM}, {root, 2999}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(c.group, c.link));
  }
  EXPECT_EQ(Links(root, w), 1);
  EXPECT_EQ(Header(g).u16ParentIndex, root);
  // Unlinking a group leaves its parent field.
  EXPECT_TRUE(T_NAV_GROUP_DATA_bRemoveLink(root, g));
  EXPECT_EQ(Header(g).u16ParentIndex, root);
  U16 list[] = {w};
  EXPECT_FALSE(T_NAV_GROUP_DATA_bRemoveLinks(root, list, 1));
  U16 none[] = {NAV_NO_ITEM};
  EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLinks(root, none, 0));
  U16 again[] = {w};
  EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLinks(root, again, 1)) << "every entry there already";
  EXPECT_EQ(Links(root, w), 1);
}

TEST_F(GroupTree, FullBodiesGrowOnTheirSideOfTheRoot) {
  // Twelve shared links fill the root's last shared body; the 13th gets a
  // new shared body that takes over the separator link.
  U16 shared[13], locked[13];
  for (int i = 0; i < 13; i++) {
    char name[12];
    std::snprintf(name, sizeof name, "S%d", i);
    shared[i] = Add(name, 100 + i);
    std::snprintf(name, sizeof name, "L%d", i);
    locked[i] = Add(name, 300 + i, TRUE);
  }
  for (int i = 0; i < 12; i++) ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, shared[i]));
  EXPECT_EQ(Body(0xC001).u16NextIndex, NAV_GROUP_SEPARATOR_ID);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, shared[12]));
  const U16 second = Body(0xC001).u16NextIndex;
  ASSERT_TRUE(T_NAV_bIsGroupId(second));
  EXPECT_FALSE(Body(second).bWpNotShared);
  EXPECT_EQ(Body(second).u16NextIndex, NAV_GROUP_SEPARATOR_ID);
  EXPECT_EQ(Body(second).u16Item[0], shared[12]);
  // Locked links go into the separator body, then into a locked body after it.
  for (int i = 0; i < 12; i++) ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, locked[i]));
  EXPECT_EQ(Body(NAV_GROUP_SEPARATOR_ID).u16NextIndex, NAV_NO_ITEM);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, locked[12]));
  const U16 third = Body(NAV_GROUP_SEPARATOR_ID).u16NextIndex;
  ASSERT_TRUE(T_NAV_bIsGroupId(third));
  EXPECT_TRUE(Body(third).bWpNotShared);
  EXPECT_EQ(Body(third).u16NextIndex, NAV_NO_ITEM);
  // Unlinking the only link of a body frees it; the root's last shared body
  // and the separator stay, emptied.
  EXPECT_TRUE(T_NAV_GROUP_DATA_bRemoveLink(root, locked[12]));
  EXPECT_EQ(Body(NAV_GROUP_SEPARATOR_ID).u16NextIndex, NAV_NO_ITEM);
  EXPECT_EQ(T_NAV_pGetGroupSlot(third), nullptr);
  for (int i = 0; i < 12; i++) ASSERT_TRUE(T_NAV_GROUP_DATA_bRemoveLink(root, locked[i]));
  ASSERT_NE(T_NAV_pGetGroupSlot(NAV_GROUP_SEPARATOR_ID), nullptr);
  EXPECT_TRUE(T_NAV_GROUP_DATA_bRemoveLink(root, shared[12]));
  EXPECT_NE(T_NAV_pGetGroupSlot(second), nullptr) << "the root's last shared body stays";
  // A subgroup's only body goes with its only link.
  const U16 g = NewGroup("G", root);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, shared[0]));
  const U16 body = Header(g).u16FirstBodyIndex;
  ASSERT_TRUE(T_NAV_bIsGroupId(body));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bRemoveLink(g, shared[0]));
  EXPECT_EQ(Header(g).u16FirstBodyIndex, NAV_NO_ITEM);
  EXPECT_EQ(T_NAV_pGetGroupSlot(body), nullptr);
}

TEST_F(GroupTree, RoutePointLists) {
  ROUTE r{};
  r.nCount = 0;
  r.u32DateTime = 5;
  std::strcpy(r.sName, "R");
  const U16 slot = T_NAV_u16RouteAdd(&r);
  ASSERT_NE(slot, NAV_NO_ITEM);
  const U16 route = T_NAV_DATA_u16RouteId(slot);
  const U16 a = Add("A", 10), b = Add("B", 20);
  EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(route, a));
  EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(route, a)) << "the same point twice in a row";
  EXPECT_FALSE(T_NAV_GROUP_DATA_bRouteAddLink(route, 3000)) << "slot 3000 is no waypoint";
  EXPECT_FALSE(T_NAV_GROUP_DATA_bRouteAddLink(route, 0x1005)) << "a networked unit's waypoint";
  for (int i = 1; i < MAX_ROUTE_POINTS; i++) ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(route, i % 2 ? b : a)) << i;
  EXPECT_EQ(s_Route[slot].nCount, 50u);
  EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLink(route, a)) << "a 51st point";
  // A locked waypoint enters a shared route as a shared copy.
  EXPECT_TRUE(T_NAV_GROUP_DATA_bRouteRemoveLink(route, b));
  EXPECT_EQ(s_Route[slot].nCount, 49u);
  const U16 l = Add("L", 40, TRUE);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(route, l));
  const U16 copy = s_Route[slot].anWaypoint[49];
  EXPECT_NE(copy, l);
  EXPECT_FALSE(s_Waypoint[0][copy].bWpNotShared);
  EXPECT_STREQ(s_Waypoint[0][copy].sName, "L");
}

TEST_F(GroupTree, Validity) {
  const U16 saved = Add("S", 10);
  const U16 temp = Add("T", 20, FALSE, WPT_STATUS_TEMPORARY);
  const U16 zero = Add("Z", 30);
  s_Waypoint[0][zero].u32DateTime = 0;  // made while the clock was unknown
  const U16 unit = T_NAV_GROUP_DATA_u16Getu7UnitID();
  const U16 other = unit == 64 ? 128 : 64;
  s_TrackHeader[3].u16Count = 10;
  s_TrackHeader[3].u32DateTime = 0;
  struct Case {
    U16 id;
    bool valid;
  } cases[] = {
      {NAV_NO_ITEM, false},
      {saved, true},
      {temp, true},
      {zero, true},  // in use whatever its time
      {500, false},  // a free slot
      {0xC001, true},  // a body
      {root, true},
      {0xC000 + 600, false},
      {(U16)(0x8000 + other + 7), true},  // another unit's track
      {(U16)(0x8000 + unit + 7), false},  // this unit's empty slot
      {(U16)(0x8000 + unit + 3), true},  // points, no time
      {0x8800 + 7, false},
      {0x4C00 + 7, false},
      {0x4FFF, false},
  };
  for (const Case& c : cases) EXPECT_EQ(T_NAV_GROUP_DATA_bIsValidGroupNavData(c.id) != FALSE, c.valid) << std::hex << c.id;
}

TEST_F(GroupTree, CollectionKeepsWhatIsLinkedAndDeletesTheRest) {
  const U16 kept = Add("KEPT", 10), lost = Add("LOST", 20), temp = Add("TEMP", 30, FALSE, WPT_STATUS_TEMPORARY);
  const U16 zero = Add("ZERO", 40);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, kept));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, zero));
  s_Waypoint[0][zero].u32DateTime = 0;
  T_NAV_NVRAM_vSaveWaypoint(&s_Waypoint[0][zero], zero, FALSE);
  const U16 unit = T_NAV_GROUP_DATA_u16Getu7UnitID();
  TRACK_HEADER& th = s_TrackHeader[4];
  th.u16Count = 5;
  th.u32DateTime = 9;
  std::strcpy(th.sName, "TRK");
  // A link made under another unit id ("SUID" lost) still names the track.
  const U16 track = (U16)(0x8000 + (unit == 64 ? 128 : 64) + 4);
  const U16 g = NewGroup("G", root);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, track));
  Collect();
  EXPECT_EQ(s_Waypoint[0][kept].u8Status, WPT_STATUS_SAVED);
  EXPECT_EQ(s_Waypoint[0][zero].u8Status, WPT_STATUS_SAVED);
  EXPECT_EQ(Links(root, zero), 1);
  EXPECT_EQ(s_Waypoint[0][lost].u8Status, WPT_STATUS_FREE);
  EXPECT_EQ(s_Waypoint[0][temp].u8Status, WPT_STATUS_TEMPORARY) << "temporary waypoints are never collected";
  EXPECT_EQ(s_TrackHeader[4].u16Count, 5);
  EXPECT_EQ(Links(g, track), 1);
  // A deleted group takes nothing with it until the collection: then its
  // items go, unless linked elsewhere.
  const U16 sub = NewGroup("SUB", g);
  const U16 inner = Add("INNER", 50);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(sub, inner));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(sub, kept));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bDeleteGroup(g));
  // The link to a deleted group is cleared, not written: the collection
  // drops it for good.
  EXPECT_FALSE(T_NAV_GROUP_DATA_bRemoveLink(root, g));
  Collect();
  EXPECT_EQ(T_NAV_pGetGroupSlot(sub), nullptr);
  EXPECT_EQ(s_Waypoint[0][inner].u8Status, WPT_STATUS_FREE);
  EXPECT_EQ(s_Waypoint[0][kept].u8Status, WPT_STATUS_SAVED);
  EXPECT_EQ(s_TrackHeader[4].u16Count, 0);
  EXPECT_EQ(T_NAV_TWR_nGetGroupTotalCount(), 3);
}

TEST_F(GroupTree, AGroupLinkedTwiceKeepsTheFirstLink) {
  const U16 a = NewGroup("A", root), b = NewGroup("B", root);
  const U16 c = NewGroup("C", a);
  // A second link, as an older store may hold it.
  GROUP_SLOT nb{};
  nb.body.u8Status = WPT_STATUS_GROUP_BODY;
  nb.body.u16NextIndex = NAV_NO_ITEM;
  for (U16& e : nb.body.u16Item) e = NAV_NO_ITEM;
  nb.body.u16Item[3] = c;
  ASSERT_TRUE(T_NAV_bSetGroupSlot(0xC000 + 700, &nb));
  GROUP_SLOT hb = *T_NAV_pGetGroupSlot(b);
  hb.header.u16FirstBodyIndex = 0xC000 + 700;
  ASSERT_TRUE(T_NAV_bSetGroupSlot(b, &hb));
  Collect();
  EXPECT_EQ(Links(a, c), 1);
  EXPECT_EQ(Links(b, c), 0);
  EXPECT_NE(T_NAV_pGetGroupSlot(c), nullptr);
}

TEST_F(GroupTree, EqualSharedWaypointsMergeIntoOneLinkedByBothGroups) {
  const U16 a = Add("SAME", 10);
  const U16 g = NewGroup("G", root);
  // The twin is written straight into a free slot, as a card import leaves it.
  const U16 twin = 900;
  s_Waypoint[0][twin] = s_Waypoint[0][a];
  T_NAV_vUpdateWaypointHashTableItem(twin);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, a));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, twin));
  Collect();
  EXPECT_EQ(s_Waypoint[0][twin].u8Status, WPT_STATUS_FREE);
  EXPECT_EQ(s_Waypoint[0][a].u8Status, WPT_STATUS_SAVED);
  EXPECT_EQ(Links(root, a), 1);
  EXPECT_EQ(Links(g, a), 1);
  EXPECT_EQ(Links(g, twin), 0);
}

TEST_F(GroupTree, AConnectedMotorQueuesSavedWaypointsButNotManOverboard) {
  const U16 saved = Add("SAVED", 10), mob = Add("MOB", 20, FALSE, WPT_STATUS_MOB);
  H_DATABASE_bUpdateValueBoolean(FCID("GLUF"), TRUE, 2);
  s_u16WaypointsDeleted = 0;
  Collect();
  Collect();
  EXPECT_EQ(s_Waypoint[0][saved].u8Status, WPT_STATUS_SAVED);
  ASSERT_EQ(s_u16WaypointsDeleted, 1) << "queued once, however often collected";
  EXPECT_EQ(s_au16Waypoints2Delete[0], saved);
  EXPECT_EQ(s_Waypoint[0][mob].u8Status, WPT_STATUS_FREE);
}

TEST_F(GroupTree, ARoutePointOnAFreeSlotLeavesTheRouteNotTheRouteItsGroup) {
  const U16 a = Add("A", 10), b = Add("B", 20);
  ROUTE r{};
  r.nCount = 2;
  r.u32DateTime = 5;
  r.anWaypoint[0] = a;
  r.anWaypoint[1] = b;
  const U16 slot = T_NAV_u16RouteAdd(&r);
  ASSERT_NE(slot, NAV_NO_ITEM);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, T_NAV_DATA_u16RouteId(slot)));
  s_Waypoint[0][b].u8Status = WPT_STATUS_FREE;  // lost behind the route's back
  Collect();
  EXPECT_EQ(Links(root, T_NAV_DATA_u16RouteId(slot)), 1);
  ASSERT_EQ(s_Route[slot].nCount, 1u);
  EXPECT_EQ(s_Route[slot].anWaypoint[0], a);
  EXPECT_EQ(s_Waypoint[0][a].u8Status, WPT_STATUS_SAVED);
  StartWithTree();
  EXPECT_EQ(s_Route[slot].nCount, 1u) << "the shortened route was saved";
}

TEST_F(GroupTree, ARebalanceMoveUpdatesEveryBodyThatLinksTheWaypoint) {
  const U16 w = Add("MOVE", 10, TRUE);
  const U16 g = NewGroup("G", root, TRUE);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, w));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, w));
  const U16 to = T_NAV_u16MoveWaypoint(w);
  ASSERT_NE(to, NAV_NO_ITEM);
  EXPECT_EQ(Links(root, to), 1);
  EXPECT_EQ(Links(g, to), 1);
  EXPECT_EQ(Links(root, w) + Links(g, w), 0);
}

TEST_F(GroupTree, TheRootIsFoundAnywhereAndTheTreeSurvivesRestarts) {
  // A store that predates groups: waypoints in slots 0 to 9.
  T_NAV_NVRAM_vErase();
  T_NAV_NVRAM_vInit();
  for (int i = 0; i < 10; i++) {
    WAYPOINT w = Wpt("OLD", 1000 * i, 7);
    w.u32DateTime = i == 3 ? 0 : 600;
    T_NAV_NVRAM_vSaveWaypoint(&w, (U16)i, FALSE);
  }
  // and a Trekla path, which the collection would delete if no group linked it
  static TREKLA path;
  path.tHeader.nCount = 3;
  T_NAV_NVRAM_vSaveTrekla(&path, 4, FALSE);
  StartWithTree();
  const U16 first = T_NAV_GROUP_DATA_nGetRootGroup();
  ASSERT_TRUE(T_NAV_bIsGroupId(first));
  EXPECT_GE(first & 0x0FFF, 10) << "the root takes the first free shared slot";
  for (int i = 0; i < 10; i++) EXPECT_EQ(Links(first, (U16)i), 1) << i;
  EXPECT_EQ(Links(first, T_NAV_DATA_u16TreklaId(4)), 1);
  for (int n = 0; n < 2; n++) {
    StartWithTree();
    EXPECT_EQ(T_NAV_GROUP_DATA_nGetRootGroup(), first);
    for (int i = 0; i < 10; i++) EXPECT_EQ(s_Waypoint[0][i].u8Status, WPT_STATUS_SAVED) << i;
    ASSERT_NE(T_NAV_pGetTrekla(4), nullptr);
    EXPECT_EQ(T_NAV_pGetTrekla(4)->tHeader.nCount, 3u) << "the old path is kept";
  }
}

TEST_F(GroupTree, ABrokenChainIsCutOnceAndEveryCollectionEnds) {
  const U16 a = Add("A", 10), b = Add("B", 20);
  const U16 g = NewGroup("G", root);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, a));
  const U16 body = Header(g).u16FirstBodyIndex;
  // A circle: the body's next is the root's shared body, already walked.
  GROUP_SLOT c = *T_NAV_pGetGroupSlot(body);
  c.body.u16NextIndex = 0xC001;
  ASSERT_TRUE(T_NAV_bSetGroupSlot(body, &c));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, b));
  Collect();
  EXPECT_EQ(Body(body).u16NextIndex, NAV_NO_ITEM) << "cut";
  EXPECT_EQ(s_Waypoint[0][a].u8Status, WPT_STATUS_SAVED);
  EXPECT_EQ(s_Waypoint[0][b].u8Status, WPT_STATUS_SAVED);
  // A self-linked body read from flash (the writer refuses it).
  reinterpret_cast<GROUP_BODY*>(&s_Waypoint[0][body & 0x0FFF])->u16NextIndex = body;
  Collect();
  EXPECT_EQ(Body(body).u16NextIndex, NAV_NO_ITEM);
  EXPECT_EQ(s_Waypoint[0][a].u8Status, WPT_STATUS_SAVED);
  // Deleting and removing every instance end on a circle of groups.
  GROUP_SLOT back{};
  back.body.u8Status = WPT_STATUS_GROUP_BODY;
  back.body.u16NextIndex = NAV_NO_ITEM;
  for (U16& e : back.body.u16Item) e = NAV_NO_ITEM;
  back.body.u16Item[0] = g;
  back.body.u16Item[1] = a;
  ASSERT_TRUE(T_NAV_bSetGroupSlot(body, &back));
  T_NAV_GROUP_vDeleteAllInstancesFromGroup(root, a);
  EXPECT_EQ(Links(g, a), 0);
  EXPECT_TRUE(T_NAV_GROUP_DATA_bDeleteGroup(g));
}

TEST_F(GroupTree, UnitIdAndDefaultGroup) {
  EXPECT_EQ(T_NAV_GROUP_DATA_u16ComputeUnitID(0, 31), 64);
  EXPECT_EQ(T_NAV_GROUP_DATA_u16ComputeUnitID(0, 30), 1984);
  EXPECT_EQ(T_NAV_GROUP_DATA_u16ComputeUnitID(1, 0), (U16)((((1ull << 32) % 31) + 1) * 64));
  struct Case {
    U32 suid;
    U16 expected;
  } cases[] = {{64, 64}, {2048, 1984}};
  H_DATABASE_bUpdateValueU32(FCID("SMDL"), 0, 2);
  H_DATABASE_bUpdateValueU32(FCID("SENU"), 30, 2);
  for (const Case& c : cases) {
    H_DATABASE_bUpdateValueU32(FCID("SUID"), c.suid, 2);
    StartWithTree();
    EXPECT_EQ(T_NAV_GROUP_DATA_u16Getu7UnitID(), c.expected) << c.suid;
  }
  // "SNDG" naming a waypoint makes the root the default group again.
  const U16 w = Add("W", 10);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, w));
  EXPECT_FALSE(T_NAV_GROUP_DATA_bSetDefaultGroup(w));
  H_DATABASE_bUpdateValueU32(FCID("SNDG"), w, 2);
  StartWithTree();
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), root);
  U32 v = 0;
  H_DATABASE_bFetchU32(FCID("SNDG"), &v, nullptr, nullptr);
  EXPECT_EQ(v, root);
}

TEST_F(GroupTree, DataSpacesFindTheirRootByParentAndCollectWithinTheirSize) {
  static WAYPOINT table[MAX_WAYPOINTS];
  static ROUTE routes[MAX_ROUTES];
  std::memset(table, 0, sizeof table);
  std::memset(routes, 0, sizeof routes);
  NAV_DATA_SPACE space{table, routes, nullptr, nullptr, 0, 100, MAX_ROUTES, 0};
  GROUP_HEADER h{};
  h.u8Status = WPT_STATUS_GROUP_HEADER;
  h.u16ParentIndex = NAV_NO_ITEM;
  h.u16FirstBodyIndex = NAV_NO_ITEM;
  std::strcpy(h.sName, "Accueil");  // written in another language
  std::memcpy(&table[5], &h, sizeof h);
  EXPECT_EQ(T_NAV_vGetRootGroupIDEx(&space), 0xC005);
  EXPECT_EQ(T_NAV_vGetRootGroupIDEx(nullptr), NAV_NO_ITEM);
  table[7] = Wpt("IN", 1, 1);
  table[8] = Wpt("OUT", 2, 2);
  table[150] = Wpt("PAST", 3, 3);
  EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLinkEX(&space, 0xC005, 7));
  // Two groups that link each other.
  h.u16ParentIndex = 0xC005;
  const U16 x = T_NAV_GROUP_DATA_nNewGroupEX(&space, &h);
  ASSERT_NE(x, NAV_NO_ITEM);
  EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLinkEX(&space, 0xC005, x));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLinkEX(&space, x, 0xC005));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsGroupNavDataIntegralEX(&space, 0xC005) == FALSE) << "a group listed twice";
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollectionEX(&space, 0xC005);
  EXPECT_EQ(table[7].u8Status, WPT_STATUS_SAVED);
  EXPECT_EQ(table[8].u8Status, WPT_STATUS_FREE);
  EXPECT_EQ(table[150].u8Status, WPT_STATUS_SAVED) << "beyond the space's size";
  // The card buffer: the root by its parent, entries within 3000.
  s_pWaypoint_MMC = table;
  EXPECT_EQ(T_NAV_pGetRootSlotFromMMC(), reinterpret_cast<GROUP_SLOT*>(&table[5]));
  T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(5000);
  EXPECT_EQ(T_NAV_pGetGroupSlotFromMMC(NAV_GROUP_SEPARATOR_ID), nullptr);
  s_pWaypoint_MMC = nullptr;
}

TEST_F(GroupTree, EveryInstanceGoesFromGroupsBelowAndTheirRoutes) {
  const U16 w = Add("W", 10), x = Add("X", 20);
  const U16 g = NewGroup("G", root);
  ROUTE r{};
  r.nCount = 3;
  r.u32DateTime = 5;
  r.anWaypoint[0] = w;
  r.anWaypoint[1] = x;
  r.anWaypoint[2] = w;
  const U16 slot = T_NAV_u16RouteAdd(&r);
  ASSERT_NE(slot, NAV_NO_ITEM);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLinkEX(nullptr, root, w)) << "a null space is the plain form";
  EXPECT_FALSE(T_NAV_GROUP_DATA_bAddLinkEX(nullptr, root, w));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, w));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, T_NAV_DATA_u16RouteId(slot)));
  T_NAV_GROUP_vDeleteAllInstancesFromGroup(root, w);
  EXPECT_EQ(Links(root, w) + Links(g, w), 0);
  ASSERT_EQ(s_Route[slot].nCount, 1u);
  EXPECT_EQ(s_Route[slot].anWaypoint[0], x);
}

TEST_F(GroupTree, AStartKilledInTheMiddleOfARebuildBuildsAgain) {
  // What a kill leaves after the root header of a rebuild is written and
  // before every item is linked: its parent still says "being built".
  T_NAV_NVRAM_vErase();
  T_NAV_NVRAM_vInit();
  for (int i = 0; i < 20; i++) {
    WAYPOINT w = Wpt("OLD", 100 * i, 3);
    T_NAV_NVRAM_vSaveWaypoint(&w, (U16)i, FALSE);
  }
  WAYPOINT h{};
  GROUP_HEADER& g = reinterpret_cast<GROUP_HEADER&>(h);
  g.u8Status = WPT_STATUS_GROUP_HEADER;
  g.u16ParentIndex = 0xFFFE;
  g.u16FirstBodyIndex = NAV_NO_ITEM;
  std::strcpy(g.sName, "Home");
  T_NAV_NVRAM_vSaveWaypoint(&h, 20, FALSE);
  StartWithTree();
  const U16 r = T_NAV_GROUP_DATA_nGetRootGroup();
  ASSERT_TRUE(T_NAV_bIsGroupId(r));
  EXPECT_EQ(Header(r).u16ParentIndex, NAV_NO_ITEM);
  for (int i = 0; i < 20; i++) EXPECT_EQ(Links(r, (U16)i), 1) << i;
  StartWithTree();
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetRootGroup(), r);
  for (int i = 0; i < 20; i++) EXPECT_EQ(s_Waypoint[0][i].u8Status, WPT_STATUS_SAVED) << i;
}

// An older unit's store that the table cannot give a whole tree: every slot
// a waypoint, or so many that their links do not fit beside them (a body
// links twelve items and takes a slot too). The root takes what room there
// is and stays unfinished: no waypoint is lost at this start or the next
// (before, the next start's collection deleted every waypoint the root could
// not link), and every one is shown and listed. With room, the tree is
// whole.
TEST_F(GroupTree, AFullOlderStoreKeepsAndShowsEveryWaypoint) {
  struct Case {
    const char* what;
    int shared;    // shared waypoints in slots 0 up
    int locked;    // locked waypoints in slots 2999 down
    bool whole;    // the tree links every item
  } const cases[] = {
      {"every slot a waypoint", 3000, 0, false},
      {"three slots free at the top", 2997, 0, false},
      {"nine slots free", 2991, 0, false},
      {"shared and locked halves", 1500, 1500, false},
      {"room for the tree, locked ones too", 1000, 1000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    T_NAV_NVRAM_vErase();
    T_NAV_NVRAM_vInit();
    // The older unit's files as it left them (written here without the
    // store's flush of each, thousands of which took seconds).
    const auto put = [](const WAYPOINT& w, int slot) {
      U8 file[NAV_FILE_HEADER_SIZE + WAYPOINT_RECORD_SIZE] = {0x10, 0x42, 0x02, 0x00, NAV_FILE_WAYPOINT, 3,
                                                              (U8)(slot & 0xFF), (U8)(slot >> 8)};
      T_NAV_DATA_vEncodeWaypoint(&w, file + NAV_FILE_HEADER_SIZE);
      std::ofstream(std::string(T_NAV_NVRAM_pcFolder(NAV_FILE_WAYPOINT)) + "/" + std::to_string(slot),
                    std::ios::binary)
          .write(reinterpret_cast<const char*>(file), sizeof file);
    };
    for (int i = 0; i < c.shared; i++) put(Wpt("S", 10 * i, 7), i);
    for (int i = 0; i < c.locked; i++) put(Wpt("L", 10 * i, 9, TRUE), MAX_WAYPOINTS - 1 - i);
    const int written = c.shared + c.locked;
    const auto count = [] {
      int n = 0;
      for (int i = 0; i < MAX_WAYPOINTS; i++) n += s_Waypoint[0][i].u8Status == WPT_STATUS_SAVED;
      return n;
    };
    for (int start = 0; start < 2; start++) {
      SCOPED_TRACE(start == 0 ? "the first start" : "the next start");
      StartWithTree();
      EXPECT_EQ(count(), written) << "no waypoint lost";
      T_NAV_GROUP_vCheckWaypointInVisibleGroup();
      EXPECT_EQ(T_NAV_GROUP_nVisibleWaypointCount(), written) << "every waypoint shown";
      EXPECT_EQ(T_NAV_GROUP_DATA_bRootFinished(), c.whole ? TRUE : FALSE);
      // The data manager lists every shared one at the root, linked or not
      // (the locked ones lie past the separator, which the listing stops
      // at; with no root at all, the chart shows them and deletes them).
      if (const U16 root = T_NAV_GROUP_DATA_nGetRootGroup(); root != NAV_NO_ITEM) {
        T_NAV_GROUP_bEnterGroup(root, NAV_NO_ITEM);
        int listed = 0;
        for (U16 i = 0; i < s_u16ListCount; i++) listed += s_u16ListIDs[i] < MAX_WAYPOINTS;
        EXPECT_EQ(listed, c.shared) << "the data manager lists every shared waypoint";
      }
      // A collection from an unfinished root deletes nothing.
      Collect();
      EXPECT_EQ(count(), written);
    }
  }
}

}  // namespace
