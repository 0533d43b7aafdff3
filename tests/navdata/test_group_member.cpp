// Group membership and visibility, content searches, default names and the
// merge of another tree: what is drawn must follow the hide flags through
// the tree, and no damaged tree may hang a search.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_group_member.h"
#include "navstore_fixture.h"

namespace {

// Each test starts on a fresh group tree that SetUp builds, with its root id kept in root. Tests
// add waypoints and routes as bare table entries, then link them into groups, since adding alone
// makes nothing a member. Visibility works in two stages: T_NAV_GROUP_vCheckWaypointInVisibleGroup
// walks the tree and rebuilds marks, and the per-waypoint query reads those marks, so a changed
// flag or link shows after the next rebuild. The T_NAV_GROUP_DATA_bIsIn... calls search the tree
// directly and need no rebuild. For the merge, Space holds a second tree in its own tables, and
// results are found again by content because slot numbers differ between the two.
class GroupMember : public NavStore {
 protected:
  void SetUp() override {
    NavStore::SetUp();
    // Group files go before the start, so that StartWithTree does not read an earlier tree back.
    // The root id can be asked for after the start, and a failed assertion here skips the test
    // body.
    RemoveGroupFiles();
    StartWithTree();
    root = T_NAV_GROUP_DATA_nGetRootGroup();
    ASSERT_NE(root, NAV_NO_ITEM);
  }
  // Returns the waypoint's slot, which is also the id a group links it by. The one x serves as
  // both coordinates, so different values keep the waypoints apart in content searches.
  static U16 Add(const char* name, S32 x, BOOLEAN bHide = FALSE) {
    WAYPOINT w = Wpt(name, x, x);
    w.bHide = bHide;
    return T_NAV_nAddWaypoint(&w, TRUE);
  }
  // Returns the route's id, not its slot, because the link calls take ids. The loop does not check
  // the length, so keep the list within anWaypoint.
  static U16 NewRoute(std::initializer_list<U16> points, BOOLEAN bHide = FALSE) {
    ROUTE r{};
    r.u32DateTime = 99;
    r.bHide = bHide;
    std::strncpy(r.sName, "R", sizeof r.sName - 1);
    for (U16 p : points) r.anWaypoint[r.nCount++] = p;
    const U16 slot = T_NAV_nAddRoute(&r);
    // EXPECT and not ASSERT: gtest's ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_NE(slot, NAV_NO_ITEM);
    return T_NAV_DATA_u16RouteId(slot);
  }
  // Sets the flag in the slot's memory and rebuilds nothing, so marks made earlier stay as they
  // were until Visible runs. The group must exist, as the slot pointer is used unchecked.
  static void Hide(U16 group, BOOLEAN bHide = TRUE) { T_NAV_pGetGroupSlot(group)->header.bHide = bHide; }
  // Rebuilds before it asks, which also drops marks set one by one with
  // T_NAV_GROUP_vSetWaypointVisible.
  static BOOLEAN Visible(U16 w) {
    T_NAV_GROUP_vCheckWaypointInVisibleGroup();
    return T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(w);
  }
  U16 root = NAV_NO_ITEM;
};

// The tree is root -> A -> B with ONLYB and BOTH, root -> V with BOTH, HIDDEN and a route through
// HROUTE and TOP, and root -> TOP. So hiding A cuts off ONLYB through B, while BOTH is still
// reached through V.
TEST_F(GroupMember, HiddenGroupsHideWhatOnlyTheyReach) {
  const U16 a = NewGroup("A", root), b = NewGroup("B", a), v = NewGroup("V", root);
  const U16 onlyB = Add("ONLYB", 10), both = Add("BOTH", 20), top = Add("TOP", 30);
  const U16 hiddenDirect = Add("HIDDEN", 40, TRUE), hiddenInRoute = Add("HROUTE", 50, TRUE);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(b, onlyB));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(b, both));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(v, both));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, top));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(v, hiddenDirect));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(v, NewRoute({hiddenInRoute, top})));

  struct Case {
    const char* what;
    U16 hidden;  // group hidden before the rebuild, or none
    U16 w;
    BOOLEAN bVisible;
  } cases[] = {
      {"nothing hidden", NAV_NO_ITEM, onlyB, TRUE},
      {"grandparent hidden", a, onlyB, FALSE},
      {"also in a visible group", a, both, TRUE},
      {"parent hidden", b, onlyB, FALSE},
      {"outside the hidden group", b, top, TRUE},
      {"own flag set, linked directly", NAV_NO_ITEM, hiddenDirect, FALSE},
      {"own flag set, point of a visible route", NAV_NO_ITEM, hiddenInRoute, TRUE},
      {"route's group hidden", v, hiddenInRoute, FALSE},
      {"root hidden", root, top, FALSE},
      {"root hidden", root, both, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.hidden != NAV_NO_ITEM) Hide(c.hidden);
    EXPECT_EQ(Visible(c.w), c.bVisible);
    // The tree search looks at the flags of groups and routes, not at the waypoint's own. HIDDEN
    // in visible V is therefore TRUE here but FALSE in the marks, the one case where the two
    // answers differ.
    EXPECT_EQ(T_NAV_GROUP_DATA_bIsInAnyVisibleGroup(c.w), c.bVisible || c.w == hiddenDirect);
    // The flag is cleared again so that the next case starts with nothing hidden.
    if (c.hidden != NAV_NO_ITEM) Hide(c.hidden, FALSE);
  }
  // A hidden route shows none of its points.
  const U16 lone = Add("LONE", 60);
  const U16 hiddenRoute = NewRoute({lone}, TRUE);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, hiddenRoute));
  EXPECT_FALSE(Visible(lone));
  // Plain membership ignores hide flags: the point is in a group through the hidden route, though
  // nothing shows it.
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(lone));
  EXPECT_FALSE(T_NAV_GROUP_DATA_bIsInAnyVisibleGroup(lone));
  // With a hidden root nothing at all is visible, whatever the id.
  Hide(root);
  T_NAV_GROUP_vCheckWaypointInVisibleGroup();
  // One rebuild before the loop serves all slots; calling Visible here would walk the tree once
  // per slot. ASSERT stops at the first wrong slot.
  for (int i = 0; i < MAX_WAYPOINTS; i++) ASSERT_FALSE(T_NAV_GROUP_bCheckWaypointIsInVisibleGroup((U32)i)) << i;
  for (U16 id : {onlyB, both, top, a, b, v, hiddenRoute})
    EXPECT_FALSE(T_NAV_GROUP_DATA_bIsInAnyVisibleGroup(id)) << id;
  Hide(root, FALSE);
  // A single mark adds visibility until the next rebuild; out of range never.
  const U16 unlinked = Add("NEW", 70);
  EXPECT_FALSE(Visible(unlinked));
  T_NAV_GROUP_vSetWaypointVisible(unlinked);
  EXPECT_TRUE(T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(unlinked));
  T_NAV_GROUP_vSetWaypointVisible(MAX_WAYPOINTS);
  // As an unsigned number -1 is 0xFFFFFFFF, the value asked for below, so both the setter and the
  // query must check their range.
  T_NAV_GROUP_vSetWaypointVisible(-1);
  EXPECT_FALSE(T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(MAX_WAYPOINTS));
  EXPECT_FALSE(T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(0xFFFFFFFFu));
  // Visible rebuilds from the tree, where NEW has no link, so the single mark is gone.
  EXPECT_FALSE(Visible(unlinked));
}

TEST_F(GroupMember, MembershipReachesRoutePointsInSubgroupsOnly) {
  const U16 g = NewGroup("G", root), sub = NewGroup("SUB", g);
  const U16 inRoute = Add("INROUTE", 10), alone = Add("ALONE", 20), direct = Add("DIRECT", 30);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(sub, NewRoute({inRoute})));
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(sub, direct));
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(inRoute));
  EXPECT_FALSE(T_NAV_GROUP_DATA_bIsInAnyGroup(alone));
  // The counter is passed in and raised by the search, so one count can run through nested groups.
  // It must start at 0; what it already holds is taken off the budget.
  U32 steps = 0;
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInGroup(g, direct, &steps));
  EXPECT_GT(steps, 0u);
  // The content search looks at the group's own links only.
  WAYPOINT rec = s_Waypoint[0][direct];
  EXPECT_EQ(T_NAV_u16FindInGroup(FIND_WAYPOINT_IN_GROUP, &rec, g), NAV_NO_ITEM);
  EXPECT_EQ(T_NAV_u16FindInGroup(FIND_WAYPOINT_IN_GROUP, &rec, sub), direct);
  rec.u8Status = WPT_STATUS_TEMPORARY;  // the status byte is not compared
  EXPECT_EQ(T_NAV_u16FindInGroup(FIND_WAYPOINT_IN_GROUP, &rec, sub), direct);
  GROUP_HEADER h = T_NAV_pGetGroupSlot(sub)->header;
  EXPECT_EQ(T_NAV_u16FindInGroup(FIND_GROUPHEADER_IN_GROUP, &h, g), sub);
  // SUB hangs below G, and the root's own links hold G but not SUB, so the search does not find it
  // from one level higher.
  EXPECT_EQ(T_NAV_u16FindInGroup(FIND_GROUPHEADER_IN_GROUP, &h, root), NAV_NO_ITEM);
  // A compare style outside the enumeration matches nothing, even in the group where this header
  // was just found.
  EXPECT_EQ(T_NAV_u16FindInGroup((COMPARE_STYLE)7, &h, g), NAV_NO_ITEM);
  EXPECT_EQ(T_NAV_u16FindInGroup(FIND_WAYPOINT_IN_GROUP, &rec, direct), NAV_NO_ITEM) << "not a group";
}

TEST_F(GroupMember, CircularTreesEndEverySearch) {
  const U16 a = NewGroup("A", root), b = NewGroup("B", a);
  const U16 w = Add("W", 10), outside = Add("OUT", 20);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(b, w));
  // B links A back (an old store's fault), and B's body chain runs into itself
  // through a second body.
  GROUP_BODY& bodyB = T_NAV_pGetGroupSlot(T_NAV_pGetGroupSlot(b)->header.u16FirstBodyIndex)->body;
  // Entries 5 and 6 are written past the link to W, so W stays linked while the tree now leads
  // from B back to A and to the root.
  bodyB.u16Item[5] = a;
  bodyB.u16Item[6] = root;
  const U16 u16FirstB = T_NAV_pGetGroupSlot(b)->header.u16FirstBodyIndex;
  // The next index names the body itself. It is written into the slot directly because
  // T_NAV_bSetGroupSlot refuses a body that links itself.
  bodyB.u16NextIndex = u16FirstB;
  U32 steps = 0;
  EXPECT_FALSE(T_NAV_GROUP_DATA_bIsInGroup(a, outside, &steps));
  // The bound allows one count above the budget, for the step on which the search notices that it
  // is spent.
  EXPECT_LE(steps, NAV_GROUP_SEARCH_STEPS + 1);
  EXPECT_TRUE(T_NAV_GROUP_DATA_bIsInAnyGroup(w));
  EXPECT_FALSE(T_NAV_GROUP_DATA_bIsInAnyGroup(outside));
  EXPECT_FALSE(T_NAV_GROUP_DATA_bIsInAnyVisibleGroup(outside));
  EXPECT_TRUE(Visible(w));
  EXPECT_FALSE(Visible(outside));
  // A budget already spent answers FALSE at once.
  steps = NAV_GROUP_SEARCH_STEPS;
  EXPECT_FALSE(T_NAV_GROUP_DATA_bIsInGroup(b, w, &steps));
  // The unit id change and the content search end on it too.
  WAYPOINT rec = s_Waypoint[0][outside];
  EXPECT_EQ(T_NAV_u16FindInGroup(FIND_WAYPOINT_IN_GROUP, &rec, b), NAV_NO_ITEM);
  // The counter was just set to its limit and has to start again at 0, or the walk would end
  // before it met the circle.
  steps = 0;
  // The id passed is the one already in use, so the links keep their values and the call tests
  // nothing but that the walk ends.
  T_NAV_GROUP_DATA_bChangeu7UnitIDInGroup(root, T_NAV_GROUP_DATA_u16Getu7UnitID(), &steps);
  EXPECT_LE(steps, NAV_GROUP_SEARCH_STEPS + 1);
}

TEST_F(GroupMember, DefaultNamesAndCounters) {
  // The stored number is the last one given out: the call raises 7 to 8, saves it and formats
  // WP008. Asking for a name therefore uses it up, and a second call gives WP009.
  H_DATABASE_bUpdateValueS32(FCID("SWID"), 7, 2);
  EXPECT_STREQ(T_NAV_GROUP_pGetDefaultWaypointName(), "WP008");
  S32 n = 0;
  ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("SWID"), &n, nullptr, nullptr));
  EXPECT_EQ(n, 8);
  EXPECT_STREQ(T_NAV_GROUP_pGetDefaultWaypointName(), "WP009");

  EXPECT_STREQ(T_NAV_GROUP_pGetDefaultRouteName(), "RT001");
  // Routes without points count too: after two of them the next default name is RT003.
  NewRoute({});
  NewRoute({});
  EXPECT_STREQ(T_NAV_GROUP_pGetDefaultRouteName(), "RT003");
  // Starts at 2 for the two routes above and stops when the table takes no more. Then the name
  // call returns null, which a caller has to check for.
  for (int i = 2; i < MAX_ROUTES; i++) {
    ROUTE r{};
    r.u32DateTime = 5;
    if (T_NAV_nAddRoute(&r) == NAV_NO_ITEM) break;
  }
  EXPECT_EQ(T_NAV_GROUP_pGetDefaultRouteName(), nullptr) << "no shared slot free";

  // With the entry missing the counter is taken as 1, so the first update stores 2 and the next 3.
  H_DATABASE_vDeleteEntry(FCID("SGID"));
  T_NAV_GROUP_vUpdateGroupNameCounter();
  ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("SGID"), &n, nullptr, nullptr));
  EXPECT_EQ(n, 2);
  T_NAV_GROUP_vUpdateGroupNameCounter();
  ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("SGID"), &n, nullptr, nullptr));
  EXPECT_EQ(n, 3);
}

TEST_F(GroupMember, FindWaypointComparesAllButTheHideFlag) {
  const U16 w = Add("FIND", 10);
  WAYPOINT rec = s_Waypoint[0][w];
  // The stored record has the flag clear, so a match shows that the flag is left out of the
  // comparison.
  rec.bHide = 1;
  EXPECT_EQ(T_NAV_GROUP_u16FindWaypoint(&rec), w);
  struct Case {
    const char* what;
    void (*change)(WAYPOINT&);
  } cases[] = {
      {"status", [](WAYPOINT& r) { r.u8Status = WPT_STATUS_MOB; }},
      {"locked", [](WAYPOINT& r) { r.bWpNotShared = 1; }},
      {"icon", [](WAYPOINT& r) { r.u8Icon++; }},
      {"depth", [](WAYPOINT& r) { r.u16Depth++; }},
      {"time", [](WAYPOINT& r) { r.u32DateTime++; }},
      {"position", [](WAYPOINT& r) { r.pt.x++; }},
      {"name", [](WAYPOINT& r) { r.sName[0] = 'X'; }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps the difference to a single field, so a failure names the
    // field that was not compared.
    WAYPOINT r = s_Waypoint[0][w];
    c.change(r);
    EXPECT_EQ(T_NAV_GROUP_u16FindWaypoint(&r), NAV_NO_ITEM) << c.what;
  }
  // A temporary waypoint is never the one found.
  WAYPOINT t = Wpt("TEMP", 99, 99, FALSE, WPT_STATUS_TEMPORARY);
  const U16 temp = T_NAV_nAddWaypoint(&t, TRUE);
  ASSERT_NE(temp, NAV_NO_ITEM);
  EXPECT_EQ(T_NAV_GROUP_u16FindWaypoint(&t), NAV_NO_ITEM);
}

TEST_F(GroupMember, DeletionNoticesOnlyWhenSomethingQueued) {
  T_NAV_GROUP_vInitGlidraDeleteData();
  T_NAV_GROUP_vSendNavDataBeingDeletedToGlidra();  // nothing queued: nothing sent, nothing to crash on
  EXPECT_EQ(s_u16WaypointsDeleted, 0);
  // The queue is an array and a count, filled by hand here. Sending must set both counts back to
  // 0, or the same deletions would go out again with the next call.
  s_au16Waypoints2Delete[0] = 5;
  s_u16WaypointsDeleted = 1;
  s_au16Treklas2Delete[0] = 2;
  s_u16TreklasDeleted = 1;
  T_NAV_GROUP_vSendNavDataBeingDeletedToGlidra();
  EXPECT_EQ(s_u16WaypointsDeleted, 0);
  EXPECT_EQ(s_u16TreklasDeleted, 0);
}

// A networked unit's tree: root, one shared subgroup with a waypoint and a
// route, one locked subgroup.
struct Space {
  // The pointers in d lead into these two vectors. Do not resize them or copy a Space, since the
  // copy's d would still point to the first one's tables.
  std::vector<WAYPOINT> w = std::vector<WAYPOINT>(MAX_WAYPOINTS);
  std::vector<ROUTE> r = std::vector<ROUTE>(MAX_ROUTES);
  NAV_DATA_SPACE d{};
  Space() {
    d.pWaypoint = w.data();
    d.pRoute = r.data();
    d.u16WaypointCount = MAX_WAYPOINTS;
    d.u16RouteCount = MAX_ROUTES;
  }
  // Lays a group header over a waypoint record, as groups share the waypoint table. The slot is a
  // plain index, but parent and first are ids: slot 10 is 0xC00A.
  void Header(int slot, const char* name, U16 parent, U16 first, BOOLEAN bLocked = FALSE) {
    auto& h = reinterpret_cast<GROUP_HEADER&>(w[slot]);
    h = GROUP_HEADER{};
    h.u8Status = WPT_STATUS_GROUP_HEADER;
    h.bWpNotShared = bLocked;
    h.u16ParentIndex = parent;
    h.u16FirstBodyIndex = first;
    h.u32DateTime = 31;
    std::strncpy(h.sName, name, sizeof h.sName - 1);
  }
  void Body(int slot, std::initializer_list<U16> items, U16 next = NAV_NO_ITEM) {
    auto& b = reinterpret_cast<GROUP_BODY&>(w[slot]);
    b = GROUP_BODY{};
    b.u8Status = WPT_STATUS_GROUP_BODY;
    b.u16NextIndex = next;
    // Unused entries must hold NAV_NO_ITEM, because the 0 left by the clearing would be a link to
    // the waypoint in slot 0.
    for (U16& e : b.u16Item) e = NAV_NO_ITEM;
    int i = 0;
    for (U16 e : items) b.u16Item[i++] = e;
  }
};

TEST_F(GroupMember, MergeLinksEqualItemsAndCopiesTheRest) {
  const U16 local = Add("SAME", 10);
  Space s;
  // An exact copy of the local waypoint under another slot number, so the merge can recognise it
  // by content alone.
  s.w[100] = s_Waypoint[0][local];
  s.w[101] = Wpt("NEWONE", 500, 500);
  s.w[102] = Wpt("LOCKED", 600, 600, TRUE);
  s.r[3].nCount = 2;
  s.r[3].u32DateTime = 44;
  std::strncpy(s.r[3].sName, "SROUTE", sizeof s.r[3].sName - 1);
  s.r[3].anWaypoint[0] = 100;
  s.r[3].anWaypoint[1] = 101;
  s.Header(0, "SROOT", NAV_NO_ITEM, 0xC001);
  // The space's root links SHARED (slot 10), LOCKEDG (slot 12) and waypoints 100 and 102. NEWONE
  // and the route are reached through SHARED, so finding them proves that the merge goes down into
  // subgroups.
  s.Body(1, {0xC00A, 0xC00C, 100, 102});
  s.Header(10, "SHARED", 0xC000, 0xC00B);
  s.Body(11, {101, T_NAV_DATA_u16RouteId(3), 0xC00A});  // links its own group: a circle
  s.Header(12, "LOCKEDG", 0xC000, 0xC00D, TRUE);
  s.Body(13, {101});
  const int nBefore = T_NAV_TWR_nGetWaypointCount();
  GROUP_HEADER h = reinterpret_cast<GROUP_HEADER&>(s.w[0]);
  const U16 target = NewGroup("TARGET", root);
  ASSERT_TRUE(T_NAV_GROUP_DATA_vMergeGroupedNavDataToLocal(&s.d, &h, target));
  // Group records are not in this count: TARGET and the copy of SHARED take slots as well, yet the
  // count rises by one.
  EXPECT_EQ(T_NAV_TWR_nGetWaypointCount(), nBefore + 1) << "only NEWONE is new";
  EXPECT_EQ(T_NAV_u16FindInGroup(FIND_WAYPOINT_IN_GROUP, &s.w[100], target), local);
  EXPECT_EQ(T_NAV_u16FindInGroup(FIND_WAYPOINT_IN_GROUP, &s.w[102], target), NAV_NO_ITEM) << "locked stays";
  GROUP_HEADER shared = reinterpret_cast<GROUP_HEADER&>(s.w[10]);
  // The parent and body ids in this header belong to the space's table, so the match has to rest
  // on other fields, such as the name.
  const U16 sub = T_NAV_u16FindInGroup(FIND_GROUPHEADER_IN_GROUP, &shared, target);
  ASSERT_NE(sub, NAV_NO_ITEM);
  const U16 newOne = T_NAV_u16FindInGroup(FIND_WAYPOINT_IN_GROUP, &s.w[101], sub);
  ASSERT_NE(newOne, NAV_NO_ITEM);
  GROUP_HEADER lockedG = reinterpret_cast<GROUP_HEADER&>(s.w[12]);
  EXPECT_EQ(T_NAV_u16FindInGroup(FIND_GROUPHEADER_IN_GROUP, &lockedG, target), NAV_NO_ITEM);
  // The route came with its points mapped to the local waypoints.
  ROUTE want{};
  want.nCount = 2;
  want.u32DateTime = 44;
  std::strncpy(want.sName, "SROUTE", sizeof want.sName - 1);
  // The space's points 100 and 101 mean other slots here. They must become the slot of SAME and
  // the slot NEWONE was given, or the route would run through unrelated waypoints.
  want.anWaypoint[0] = local;
  want.anWaypoint[1] = newOne;
  EXPECT_NE(T_NAV_u16FindInGroup(FIND_ROUTE_IN_GROUP, &want, sub), NAV_NO_ITEM);
  // Merging again adds nothing.
  const int nAfter = T_NAV_TWR_nGetWaypointCount();
  ASSERT_TRUE(T_NAV_GROUP_DATA_vMergeGroupedNavDataToLocal(&s.d, &h, target));
  EXPECT_EQ(T_NAV_TWR_nGetWaypointCount(), nAfter);
  // A locked space group changes nothing.
  EXPECT_TRUE(T_NAV_GROUP_DATA_vMergeGroupedNavDataToLocal(&s.d, &lockedG, target));
  EXPECT_EQ(T_NAV_TWR_nGetWaypointCount(), nAfter);
  // Items no space group links are added under this unit's root.
  s.w[200] = Wpt("UNLINKED", 900, 900);
  T_NAV_GROUP_DATA_vScanGroupForAddLinkIndependentNavData(root, &s.d);
  const U16 unlinked = T_NAV_u16FindInGroup(FIND_WAYPOINT_IN_GROUP, &s.w[200], root);
  EXPECT_NE(unlinked, NAV_NO_ITEM);
  EXPECT_EQ(T_NAV_TWR_nGetWaypointCount(), nAfter + 1) << "linked space items are not added again";
}

TEST_F(GroupMember, UnitIdChangeRewritesAndWritesTheTrackLinks) {
  const U16 u16Old = T_NAV_GROUP_DATA_u16Getu7UnitID();
  // Unit ids are multiples of 64, which leaves the low bits of a track link for the track's slot.
  // The choice makes sure the new id differs from the old.
  const U16 u16New = u16Old == 64 ? 128 : 64;
  const U16 g = NewGroup("G", root);
  GROUP_SLOT* pHeader = T_NAV_pGetGroupSlot(g);
  // A saved track linked under the old id.
  s_TrackHeader[4].u16Count = 3;
  // With unit id 64 and track slot 4 the link is 0x8044; after a change to 128 it must read
  // 0x8084.
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(g, (U16)(0x8000 + u16Old + 4)));
  const U16 body = pHeader->header.u16FirstBodyIndex;
  ASSERT_TRUE(T_NAV_GROUP_DATA_bChangeu7UnitID(u16New));
  EXPECT_EQ(T_NAV_GROUP_DATA_u16Getu7UnitID(), u16New);
  EXPECT_EQ(T_NAV_pGetGroupSlot(body)->body.u16Item[0], (U16)(0x8000 + u16New + 4));
  // On flash too: the body's file holds the new link (file header 8 bytes,
  // then status, icon, next, the items).
  std::FILE* f = std::fopen(File("wpts", body & 0x0FFF).c_str(), "rb");
  ASSERT_NE(f, nullptr);
  U8 image[NAV_FILE_HEADER_SIZE + WAYPOINT_RECORD_SIZE] = {};
  ASSERT_EQ(std::fread(image, 1, sizeof image, f), sizeof image);
  std::fclose(f);
  // The first item lies at 8 + 1 + 1 + 2 = 12, low byte first: 0x8084 is stored as 0x84, 0x80.
  EXPECT_EQ(image[12] | (image[13] << 8), 0x8000 + u16New + 4);
  // The unit id and the track table are not members of the fixture, so both are put back for the
  // tests that follow.
  T_NAV_GROUP_DATA_bChangeu7UnitID(u16Old);
  s_TrackHeader[4].u16Count = 0;
}

}  // namespace
