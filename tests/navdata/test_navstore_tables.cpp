// The waypoint and route tables: item ids, adding and naming, placement on
// the shared and locked sides, duplicates and declutter, and the mends of
// moves and route saves.
#include <algorithm>
#include <filesystem>
#include <random>
#include <vector>

#include "navstore_fixture.h"

namespace {

TEST(NavIds, KindAndFields) {
  struct Case {
    U16 id;
    NAV_ITEM_KIND kind;
    int space;
    int slot;
  } cases[] = {
      {0x1005, NAV_ITEM_WAYPOINT, 1, 5},   {0x0BB7, NAV_ITEM_WAYPOINT, 0, 2999}, {0xCFFF, NAV_ITEM_GROUP, 0, 0xFFF},
      {0x8805, NAV_ITEM_ROUTE, -1, 5},     {0x4C07, NAV_ITEM_TREKLA, -1, 7},     {0xFFFF, NAV_ITEM_NONE, -1, -1},
      {0x8000 + 128 + 3, NAV_ITEM_TRACK, -1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(T_NAV_DATA_eItemKind(c.id), c.kind);
    if (c.kind == NAV_ITEM_WAYPOINT) {
      EXPECT_EQ(T_NAV_DATA_nSpaceOf(c.id), c.space);
      EXPECT_EQ(T_NAV_DATA_nSlotOf(c.id), c.slot);
    }
    if (c.kind == NAV_ITEM_ROUTE) {
      EXPECT_EQ(T_NAV_DATA_u32RouteIndex(c.id), (U32)c.slot);
    }
    if (c.kind == NAV_ITEM_TREKLA) {
      EXPECT_EQ(T_NAV_DATA_u32TreklaIndex(c.id), (U32)c.slot);
    }
    if (c.kind == NAV_ITEM_TRACK) {
      EXPECT_EQ(T_NAV_DATA_u32TrackIndex(c.id), (U32)c.slot);
      EXPECT_TRUE(T_NAV_DATA_bIsOwnTrack(c.id, 128));
      EXPECT_FALSE(T_NAV_DATA_bIsOwnTrack(c.id, 192));
    }
  }
  // The separator id resolves to slot 2999; the masks alone would reach past the row.
  EXPECT_EQ(T_NAV_pGetWaypoint(0xCFFF), &s_Waypoint[0][2999]);
  EXPECT_EQ(T_NAV_pGetWaypoint(0x1005), &s_Waypoint[1][5]);
  for (U32 id : {0x0BB8u, 0x0FFFu, 0x3FFFu}) EXPECT_EQ(T_NAV_pGetWaypoint(id), nullptr) << id;
  EXPECT_EQ(T_NAV_pGetWaypoint(0xFFFF), nullptr);
}

TEST_F(NavStore, AddRefusesBadStatusAndNamesByCounter) {
  for (U8 status : {0, 16, 17, 63}) {
    WAYPOINT w = Wpt("X", 1, 1, FALSE, status);
    EXPECT_EQ(T_NAV_nAddWaypoint(&w, FALSE), NAV_NO_ITEM) << (int)status;
  }
  H_DATABASE_bUpdateValueS32(FCID("SWID"), 12, 2);
  WAYPOINT w = Wpt("", 10, 10);
  const U16 id = T_NAV_nAddWaypoint(&w, FALSE);
  ASSERT_NE(id, NAV_NO_ITEM);
  char name[12] = "";
  T_NAV_vCopyWaypointName(id, name, sizeof name);
  EXPECT_STREQ(name, "WP013");
  S32 counter = 0;
  H_DATABASE_bFetchS32(FCID("SWID"), &counter, nullptr, nullptr);
  EXPECT_EQ(counter, 13);
  WAYPOINT imported = Wpt("", 20, 20);
  const U16 id2 = T_NAV_nAddWaypoint(&imported, TRUE);
  ASSERT_NE(id2, NAV_NO_ITEM);
  EXPECT_EQ(s_Waypoint[0][id2].sName[0], '\0');
  // A creation time of 0 takes "IDTM".
  WAYPOINT timeless = Wpt("T", 30, 30);
  timeless.u32DateTime = 0;
  EXPECT_EQ(s_Waypoint[0][T_NAV_nAddWaypoint(&timeless, FALSE)].u32DateTime, 1000u);
}

TEST(NavCounter, DefaultStyleNames) {
  struct Case {
    const char* name;
    S32 number;  // 0: does not qualify
  } cases[] = {{"WP0123", 123}, {"WPX12", 0}, {"AB", 1}, {"WP12345", 1}, {"WP001", 1}, {"WP9999", 9999},
               {"XY42", 1},     {"WP12a", 0}};
  for (const Case& c : cases) EXPECT_EQ(T_NAV_s32WaypointNameNumber(c.name), c.number) << c.name;
}

TEST_F(NavStore, TemporaryWaypointWrittenOnceWhenMadePermanent) {
  static int writes;
  writes = 0;
  T_NAV_NVRAM_vSetStepHook([](const char* step, const char*) {
    if (std::strcmp(step, "rename") == 0) writes++;
  });
  WAYPOINT w = Wpt("GOTO", 5, 5, FALSE, WPT_STATUS_TEMPORARY);
  const U16 id = T_NAV_nAddWaypoint(&w, FALSE);
  ASSERT_NE(id, NAV_NO_ITEM);
  EXPECT_EQ(writes, 0);
  EXPECT_FALSE(std::filesystem::exists(File("wpts", id)));
  T_NAV_vMakeWaypointPermanent(id);
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(s_Waypoint[0][id].u8Status, WPT_STATUS_SAVED);
  T_NAV_vMakeWaypointPermanent(id);
  EXPECT_EQ(writes, 1);
  EXPECT_TRUE(std::filesystem::exists(File("wpts", id)));
  // Deleting a temporary waypoint frees its slot but answers FALSE.
  WAYPOINT t = Wpt("TMP", 6, 6, FALSE, WPT_STATUS_TEMPORARY);
  const U16 tid = T_NAV_nAddWaypoint(&t, FALSE);
  EXPECT_FALSE(T_NAV_bDeleteWaypoint(tid, FALSE));
  EXPECT_EQ(s_Waypoint[0][tid].u8Status, WPT_STATUS_FREE);
  EXPECT_TRUE(T_NAV_bDeleteWaypoint(id, FALSE));
  EXPECT_FALSE(std::filesystem::exists(File("wpts", id)));
  EXPECT_FALSE(T_NAV_bDeleteWaypoint(id, FALSE));
  T_NAV_NVRAM_vSetStepHook(nullptr);
}

// Alone, every write flushes its folder before it counts as done; in a
// batch the folder is flushed once, at the batch's end, and a removal within
// it flushes the renames before it so a moved record's new file lasts first.
TEST_F(NavStore, BatchFlushesEachFolderOnceAtItsEnd) {
  static std::vector<std::string> steps;
  steps.clear();
  T_NAV_NVRAM_vSetStepHook([](const char* step, const char* path) { steps.push_back(std::string(step) + " " + path); });
  const std::string wpts = base + "/wpts";
  auto count = [](const std::string& what) { return std::count(steps.begin(), steps.end(), what); };
  WAYPOINT a = Wpt("ALONE", 1, 1);
  const U16 alone = T_NAV_nAddWaypoint(&a, FALSE);
  ASSERT_NE(alone, NAV_NO_ITEM);
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[1], "flush " + wpts);
  EXPECT_EQ(steps[2], "rename " + File("wpts", alone));

  steps.clear();
  T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
  std::vector<U16> ids;
  for (int i = 0; i < 5; i++) {
    WAYPOINT w = Wpt(("B" + std::to_string(i)).c_str(), 10 + i, 10);
    ids.push_back(T_NAV_nAddWaypoint(&w, FALSE));
    ASSERT_NE(ids.back(), NAV_NO_ITEM);
  }
  EXPECT_EQ(count("flush " + wpts), 0);
  EXPECT_TRUE(std::filesystem::exists(File("wpts", ids[4])));
  // A removal in the batch: the renames before it are flushed first.
  ASSERT_TRUE(T_NAV_bDeleteWaypoint(alone, FALSE));
  const auto unlinked = std::find(steps.begin(), steps.end(), "unlink " + File("wpts", alone));
  ASSERT_NE(unlinked, steps.end());
  EXPECT_EQ(std::count(steps.begin(), unlinked, "flush " + wpts), 2) << "pending renames, then the unlink";
  WAYPOINT w = Wpt("LAST", 30, 30);
  ASSERT_NE(T_NAV_nAddWaypoint(&w, FALSE), NAV_NO_ITEM);
  EXPECT_EQ(steps.back().rfind("rename ", 0), 0u);
  T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
  EXPECT_EQ(steps.back(), "flush " + wpts);
  EXPECT_EQ(count("flush " + wpts), 3);
  // Nothing pending is flushed twice.
  T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
  T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
  EXPECT_EQ(count("flush " + wpts), 3);
  T_NAV_NVRAM_vSetStepHook(nullptr);
  Restart();
  for (U16 id : ids) EXPECT_EQ(s_Waypoint[0][id].u8Status, WPT_STATUS_SAVED) << id;
}

TEST_F(NavStore, DeletingTheTargetEndsIt) {
  WAYPOINT w = Wpt("T", 5, 5);
  const U16 id = T_NAV_nAddWaypoint(&w, FALSE);
  H_DATABASE_bUpdateValueU32(FCID("ITWP"), id, 2);
  EXPECT_TRUE(T_NAV_bDeleteWaypoint(id, FALSE));
  U32 target = 0;
  H_DATABASE_bFetchU32(FCID("ITWP"), &target, nullptr, nullptr);
  EXPECT_EQ(target, NAV_NO_ITEM);
}

TEST_F(NavStore, DuplicatesAndDeclutter) {
  WAYPOINT a = Wpt("SAME", 1000, 2000);
  s_Waypoint[0][10] = a;
  s_Waypoint[2][3] = a;
  s_Waypoint[2][3].bWpNotShared = 1;  // flags are not compared
  s_nMaxUsedWaypointIndex[0] = 11;
  s_nMaxUsedWaypointIndex[2] = 4;
  // 500 m east in the same row; at scale 12 a pixel is a metre.
  s_Waypoint[0][11] = Wpt("EAST", 1500, 2000);
  // Overlapping icons, far from the others.
  s_Waypoint[0][12] = Wpt("O1", 900000, 0);
  s_Waypoint[0][13] = Wpt("O2", 900005, 3);
  // Alone in its row.
  s_Waypoint[0][14] = Wpt("ALONE", 0, 500000);
  s_nMaxUsedWaypointIndex[0] = 15;
  T_NAV_TWR_vInitialScan();
  EXPECT_TRUE(T_NAV_TWR_bIsDuplicateWaypoint(0x2003));
  EXPECT_EQ(T_NAV_TWR_nGetDuplicateWaypointIndex(0x2003), 10u);
  EXPECT_FALSE(T_NAV_TWR_bIsDuplicateWaypoint(10));
  const S32* right = T_NAV_TWR_pGetDeclutterWaypointTable(FALSE);
  EXPECT_EQ(right[10], 500);
  EXPECT_EQ(right[11], DECLUTTER_CLEAR);
  EXPECT_EQ(right[0x2003], DECLUTTER_CLEAR);  // a duplicate has no entry of its own
  EXPECT_EQ(right[12], DECLUTTER_OVERLAP);
  EXPECT_EQ(right[13], DECLUTTER_OVERLAP);
  EXPECT_EQ(right[14], DECLUTTER_CLEAR);
  // The rebuild by sorting equals the pairwise rule of one source at a time.
  std::vector<S32> pairwise(4 * 4096, DECLUTTER_CLEAR);
  for (int s = 0; s < 4; s++)
    for (int i = 0; i < s_nMaxUsedWaypointIndex[s]; i++)
      if (s_Waypoint[s][i].u8Status != 0) T_NAV_TWR_vSetDeclutterFlag(s * 4096 + i, s * 4096 + i + 1, 12, pairwise.data());
  for (int id = 0; id < 4 * 4096; id++) ASSERT_EQ(pairwise[id], right[id]) << id;
}

TEST_F(NavStore, PlacementAroundTheSeparator) {
  EXPECT_EQ(s_nSeperateWaypointIndex, 1499);
  EXPECT_EQ(s_nMaxShareWaypointIndex, -1);
  EXPECT_EQ(s_nMinLockWaypointIndex, 2999);
  WAYPOINT shared = Wpt("S", 1, 1), locked = Wpt("L", 2, 2, TRUE);
  EXPECT_EQ(T_NAV_nAddWaypoint(&shared, FALSE), 0);
  EXPECT_EQ(T_NAV_nAddWaypoint(&locked, FALSE), 2998);
  for (int i = 1; i <= 1492; i++) s_Waypoint[0][i] = Wpt("F", i, i);
  EXPECT_TRUE(T_NAV_bDeleteWaypoint(1492, FALSE));
  EXPECT_EQ(T_NAV_nAddWaypoint(&shared, FALSE), 1492);
  EXPECT_FALSE(T_NAV_vRoomForWptOrGroup(FALSE));
  EXPECT_TRUE(T_NAV_vRoomForWptOrGroup(TRUE));
  EXPECT_EQ(T_NAV_nAddWaypoint(&shared, FALSE), NAV_NO_ITEM);
  WAYPOINT mob = Wpt("MOB", 3, 3, FALSE, WPT_STATUS_MOB);
  EXPECT_EQ(T_NAV_nAddWaypoint(&mob, FALSE), 1493);
  EXPECT_EQ(s_nSeperateWaypointIndex, 1499) << "adding never moves the separator";
}

TEST_F(NavStore, RoutePartition) {
  ROUTE r{};
  r.nCount = 1;
  r.u32DateTime = 7;
  for (int i : {0, 1, 2}) s_Route[i] = r;
  r.bRtNotShared = 1;
  for (int i : {47, 48, 49}) s_Route[i] = r;
  T_NAV_TWR_vStatisticRouteStore(TRUE);
  EXPECT_EQ(s_nSeperateRouteIndex, 24);
  EXPECT_EQ(T_NAV_u16FindAvailableRoute(FALSE), 3);
  EXPECT_EQ(T_NAV_u16FindAvailableRoute(TRUE), 46);
  // A new shared route in an empty table.
  std::memset(s_Route, 0, sizeof s_Route);
  T_NAV_TWR_vStatisticRouteStore(TRUE);
  ROUTE n{};
  n.nCount = 2;
  EXPECT_EQ(T_NAV_nAddRoute(&n), 0);
  EXPECT_EQ(s_nSeperateRouteIndex, 24);
  EXPECT_EQ(s_Route[0].u32DateTime, 1000u);
  EXPECT_TRUE(std::filesystem::exists(File("routes", 0)));
  EXPECT_TRUE(T_NAV_bDeleteRoute(0, FALSE));
  EXPECT_FALSE(std::filesystem::exists(File("routes", 0)));
  EXPECT_FALSE(T_NAV_bDeleteRoute(0, FALSE));
}

TEST_F(NavStore, RoutesUsingAWaypointKeepTheNewestFive) {
  for (int i = 0; i < 7; i++) {
    s_Route[i].nCount = 2;
    s_Route[i].u32DateTime = 100 + (U32)(i * 7 % 5) * 10 + (U32)i;
    s_Route[i].anWaypoint[1] = 42;
  }
  S32 list[5];
  EXPECT_EQ(T_NAV_vGetRoutesUsingWaypoint(42, list), 5u);
  EXPECT_EQ(T_NAV_vGetRoutesUsingWaypoint(43, list), 0u);
  EXPECT_EQ(list[0], -1);
}

// A move points every referrer at the new slot and writes the new file
// before the old one goes.
TEST_F(NavStore, MoveUpdatesEveryReferrer) {
  WAYPOINT w = Wpt("LOCK", 50, 50, TRUE);
  s_Waypoint[0][1600] = w;
  T_NAV_NVRAM_vSaveWaypoint(&w, 1600, FALSE);
  s_nWaypointsUsed[0] = 1;
  s_nMaxUsedWaypointIndex[0] = 1601;
  ROUTE r{};
  r.nCount = 2;
  r.u32DateTime = 9;
  r.bRtNotShared = 1;  // a route holds points of its own side only
  r.anWaypoint[0] = 1600;
  r.anWaypoint[1] = 1600;
  T_NAV_vRouteStore(5, &r, FALSE, FALSE);
  for (FOURCHARID id : {FCID("ICWP"), FCID("ITWP"), FCID("CLWC")}) H_DATABASE_bUpdateValueU32(id, 1600, 2);
  static std::vector<std::string> steps;
  steps.clear();
  T_NAV_NVRAM_vSetStepHook([](const char* step, const char* path) { steps.push_back(std::string(step) + " " + path); });
  const U16 to = T_NAV_u16MoveWaypoint(1600);
  T_NAV_NVRAM_vSetStepHook(nullptr);
  ASSERT_EQ(to, 2998);
  EXPECT_EQ(s_Route[5].anWaypoint[0], 2998);
  EXPECT_EQ(s_Route[5].anWaypoint[1], 2998);
  for (FOURCHARID id : {FCID("ICWP"), FCID("ITWP"), FCID("CLWC")}) {
    U32 v = 0;
    H_DATABASE_bFetchU32(id, &v, nullptr, nullptr);
    EXPECT_EQ(v, 2998u) << id;
  }
  ASSERT_GE(steps.size(), 3u);
  EXPECT_EQ(steps.front(), "write " + File("wpts", 2998) + ".new");
  EXPECT_EQ(steps.back(), "unlink " + File("wpts", 1600));
  // The stored route survives a restart pointing at the moved waypoint.
  Restart();
  EXPECT_EQ(s_Route[5].anWaypoint[0], 2998);
  EXPECT_EQ(s_Waypoint[0][2998].u8Status, WPT_STATUS_SAVED);
  EXPECT_EQ(s_Waypoint[0][1600].u8Status, WPT_STATUS_FREE);
}

// A route over a networked unit's waypoint stores a saved local copy, which
// a restart still finds.
TEST_F(NavStore, SavedRouteCopiesPeerWaypointsAsSaved) {
  s_Waypoint[1][7] = Wpt("PEER", 70, 70);
  s_nMaxUsedWaypointIndex[1] = 8;
  WAYPOINT local = Wpt("HOME", 1, 2);
  const U16 home = T_NAV_nAddWaypoint(&local, FALSE);
  ROUTE r{};
  r.nCount = 2;
  r.u32DateTime = 3;
  r.anWaypoint[0] = home;
  r.anWaypoint[1] = 0x1007;
  ASSERT_TRUE(T_NAV_bSaveRoute(4, &r, FALSE));
  const U16 copy = s_Route[4].anWaypoint[1];
  ASSERT_TRUE(T_NAV_TWR_bIsLocalWaypoint(copy));
  EXPECT_EQ(s_Waypoint[0][copy].u8Status, WPT_STATUS_SAVED);
  // An identical local waypoint is reused.
  r.anWaypoint[1] = 0x1007;
  ASSERT_TRUE(T_NAV_bSaveRoute(6, &r, FALSE));
  EXPECT_EQ(s_Route[6].anWaypoint[1], copy);
  Restart();
  EXPECT_EQ(s_Route[4].anWaypoint[1], copy);
  EXPECT_STREQ(s_Waypoint[0][copy].sName, "PEER");
}

TEST_F(NavStore, SearchesAndIterator) {
  S32 it = -1;
  WAYPOINT* p = nullptr;
  EXPECT_FALSE(T_NAV_bScanWaypoints(&it, &p, FALSE));
  WAYPOINT a = Wpt("A", 0, 0), b = Wpt("B", 100, 0), c = Wpt("C", -100, 0);
  T_NAV_nAddWaypoint(&a, FALSE);
  const U16 idb = T_NAV_nAddWaypoint(&b, FALSE);
  T_NAV_nAddWaypoint(&c, FALSE);
  s_Waypoint[1][0] = Wpt("P", 5, 5000);
  s_nMaxUsedWaypointIndex[1] = 1;
  // East (90 degrees) of the origin: B; the waypoint at the cursor and C behind are ignored.
  EXPECT_EQ(T_NAV_nFindNearbyWaypoint(POINT{0, 0}, 50, 500, 90), idb);
  EXPECT_EQ(T_NAV_nFindNearbyWaypoint(POINT{200, 0}, 50, 500, 90), NAV_NO_ITEM);
  EXPECT_EQ(T_NAV_nFindWaypointAtPosition(POINT{5, 5000}, FALSE), NAV_NO_ITEM);
  EXPECT_EQ(T_NAV_nFindWaypointAtPosition(POINT{5, 5000}, TRUE), 0x1000);
  int n = 0;
  it = -1;
  while (T_NAV_bScanWaypoints(&it, &p, FALSE)) n++;
  EXPECT_EQ(n, 4);
}

}  // namespace

namespace {

// A compaction giving 600 shared waypoints of locked routes locked copies
// queues at most 500 of the old ones for deletion, never more, and deletes
// those no route uses.
TEST_F(NavStore, CompactionListNeverOverrun) {
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_POINT_OF_SALE, 2);  // no files: only the tables count here
  for (int i = 0; i < 600; i++) s_Waypoint[0][i] = Wpt("S", i, i);
  s_nMaxUsedWaypointIndex[0] = 600;
  s_nWaypointsUsed[0] = 600;
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  for (int r = 0; r < 12; r++) {
    ROUTE& route = s_Route[30 + r];
    route.nCount = 50;
    route.bRtNotShared = 1;
    route.u32DateTime = 1;
    for (int k = 0; k < 50; k++) route.anWaypoint[k] = (U16)(r * 50 + k);
  }
  T_NAV_TWR_vStatisticRouteStore(FALSE);
  int deleted = 0;
  for (int i = 0; i < 600; i++)
    if (s_Waypoint[0][i].u8Status == WPT_STATUS_FREE) deleted++;
  EXPECT_EQ(deleted, 500);
  for (int r = 0; r < 12; r++)
    for (int k = 0; k < 50; k++) {
      const WAYPOINT* p = T_NAV_pGetWaypoint(s_Route[30 + r].anWaypoint[k]);
      ASSERT_TRUE(p != nullptr && p->u8Status == WPT_STATUS_SAVED && p->bWpNotShared) << r << " " << k;
    }
}

}  // namespace

namespace {

// The rebuild finds the pairs by sorting; it must give what judging every
// pair one by one gives, over crowded and sparse waypoints, across the date
// line and at several chart scales.
TEST_F(NavStore, DeclutterRebuildEqualsEveryPair) {
  std::mt19937 rng(11);
  for (int s = 0; s < 4; s++) {
    for (int i = 0; i < 600; i++) {
      WAYPOINT w = Wpt("R", 0, 0);
      const int kind = (int)(rng() % 3);
      const S32 spread = kind == 0 ? 300 : kind == 1 ? 20000 : 2000000;
      w.pt.x = (S32)(rng() % (2 * spread)) - spread + (i % 7 == 0 ? 20038000 : 0);
      w.pt.y = (S32)(rng() % (2 * spread)) - spread;
      w.u32DateTime = i % 50 == 0 ? 0 : 100 + (U32)i;
      std::snprintf(w.sName, sizeof w.sName, "R%d", (int)(rng() % 400));
      s_Waypoint[s][i] = w;
    }
    s_nMaxUsedWaypointIndex[s] = 600;
  }
  T_NAV_TWR_vRebuildDuplicates();
  std::vector<S32> fast(4 * 4096), pairwise(4 * 4096);
  for (U32 scale : {8u, 12u, 16u, 20u}) {
    SCOPED_TRACE(scale);
    T_NAV_TWR_vRebuildDeclutterTable(fast.data(), scale);
    std::fill(pairwise.begin(), pairwise.end(), DECLUTTER_CLEAR);
    for (int s = 0; s < 4; s++)
      for (int i = 0; i < 600; i++) {
        const WAYPOINT& w = s_Waypoint[s][i];
        if (w.u32DateTime != 0) T_NAV_TWR_vSetDeclutterFlag(s * 4096 + i, s * 4096 + i + 1, scale, pairwise.data());
      }
    for (int id = 0; id < 4 * 4096; id++) ASSERT_EQ(fast[id], pairwise[id]) << id;
  }
}

}  // namespace

namespace {

// Crowded waypoints either side of the date line, all within half a world
// of it (the scan then stops half way round), with many repeats across the
// spaces: the rebuilds give what judging every pair gives, over several
// random layouts and chart scales.
TEST_F(NavStore, RebuildsEqualEveryPairAcrossTheDateLine) {
  std::mt19937 rng(29);
  std::vector<S32> fast(4 * 4096), pairwise(4 * 4096);
  for (int round = 0; round < 6; round++) {
    SCOPED_TRACE(round);
    for (int s = 0; s < 4; s++) {
      for (int i = 0; i < 700; i++) {
        WAYPOINT w = Wpt("R", 0, 0);
        const S32 spread = round % 2 == 0 ? 3000 : 300000;
        const S32 x = (S32)(rng() % (2 * spread)) - spread;
        // Folded into (-20038300, 20038300): near the date line on both sides.
        w.pt.x = x >= 0 ? 20038299 - x : -20038299 - x;
        w.pt.y = (S32)(rng() % (2 * spread)) - spread;
        w.u32DateTime = i % 40 == 0 ? 0 : 100 + (U32)(rng() % 3);
        w.u8Icon = (U8)(rng() % 2);
        std::snprintf(w.sName, sizeof w.sName, "R%d", (int)(rng() % 5));
        if (i % 9 == 0) w.u8Status = WPT_STATUS_FREE;
        if (s > 0 && i % 4 == 0) w = s_Waypoint[(int)(rng() % (unsigned)s)][rng() % 700];
        if (i % 5 == 0 && i > 0) w = s_Waypoint[s][rng() % (unsigned)i];
        s_Waypoint[s][i] = w;
      }
      s_nMaxUsedWaypointIndex[s] = 700;
    }
    T_NAV_TWR_vRebuildDuplicates();
    for (int id = 0; id < 4 * 4096; id++) {
      const int s = id >> 12, i = id & 0xFFF;
      if (i >= 700) continue;
      WAYPOINT& w = s_Waypoint[s][i];
      int nNearest = -1;
      if (w.u8Status != WPT_STATUS_FREE)
        for (int low = 0; low < id; low++)
          if ((low & 0xFFF) < 700 && s_Waypoint[low >> 12][low & 0xFFF].u8Status != WPT_STATUS_FREE &&
              T_NAV_bWaypointCompare(&s_Waypoint[low >> 12][low & 0xFFF], &w))
            nNearest = low;
      ASSERT_EQ(T_NAV_TWR_bIsDuplicateWaypoint((U32)id), nNearest >= 0 ? TRUE : FALSE) << id;
      if (nNearest >= 0) {
        ASSERT_EQ(T_NAV_TWR_nGetDuplicateWaypointIndex((U32)id), (U32)nNearest) << id;
      }
    }
    for (U32 scale : {6u, 12u, 15u, 20u, 32u}) {
      SCOPED_TRACE(scale);
      T_NAV_TWR_vRebuildDeclutterTable(fast.data(), scale);
      std::fill(pairwise.begin(), pairwise.end(), DECLUTTER_CLEAR);
      for (int s = 0; s < 4; s++)
        for (int i = 0; i < 700; i++) {
          const WAYPOINT& w = s_Waypoint[s][i];
          if (w.u8Status != WPT_STATUS_FREE && w.u32DateTime != 0)
            T_NAV_TWR_vSetDeclutterFlag(s * 4096 + i, s * 4096 + i + 1, scale, pairwise.data());
        }
      for (int id = 0; id < 4 * 4096; id++) ASSERT_EQ(fast[id], pairwise[id]) << id;
    }
  }
}

}  // namespace

namespace {

// Crowded charts (most icons overlapping, so most waypoints need no scan of
// their own) beside sparse ones, near the poles' northings and at the edges
// of the 32-bit range, either side of the date line: the declutter rebuild
// gives what judging every pair one by one gives, at the chart's scales.
TEST_F(NavStore, DeclutterRebuildEqualsEveryPairOnCrowdedChartsAndAtThePoles) {
  std::mt19937 rng(4916);
  std::vector<S32> fast(4 * 4096), pairwise(4 * 4096);
  const S32 northings[] = {0, 15433198, -15433198, 30000000, INT32_MAX - 3000, INT32_MIN + 3000};
  for (int round = 0; round < 8; round++) {
    SCOPED_TRACE(round);
    const S32 spread = round % 4 == 0 ? 1500 : round % 4 == 1 ? 5000 : round % 4 == 2 ? 20000 : 400;
    const S32 y0 = northings[round % 6];
    const S32 x0 = round % 3 == 0 ? 20038300 - spread / 2 : round % 3 == 1 ? -20038300 + spread / 3 : 1000;
    for (int s = 0; s < 4; s++) {
      for (int i = 0; i < 700; i++) {
        WAYPOINT w = Wpt("C", 0, 0);
        S64 x = (S64)x0 + (S64)(rng() % (U32)spread) - spread / 2;
        if (x > 20038299) x -= 40076600;
        if (x < -20038299) x += 40076600;
        // Now and then on the same northing or easting as another.
        if (i > 0 && rng() % 8 == 0) x = s_Waypoint[s][rng() % (U32)i].pt.x;
        w.pt.x = (S32)x;
        S64 y = (S64)y0 + (S64)(rng() % (U32)spread) - spread / 2;
        w.pt.y = (S32)std::clamp<S64>(y, INT32_MIN, INT32_MAX);
        if (i > 0 && rng() % 8 == 0) w.pt.y = s_Waypoint[s][rng() % (U32)i].pt.y;
        w.u32DateTime = i % 60 == 0 ? 0 : 100 + (U32)(rng() % 5);
        std::snprintf(w.sName, sizeof w.sName, "C%d", (int)(rng() % 50));
        if (i % 13 == 0) w.u8Status = WPT_STATUS_FREE;
        if (s > 0 && i % 7 == 0) w = s_Waypoint[(int)(rng() % (unsigned)s)][rng() % 700];
        s_Waypoint[s][i] = w;
      }
      s_nMaxUsedWaypointIndex[s] = 700;
    }
    T_NAV_TWR_vRebuildDuplicates();
    for (U32 scale : {10u, 12u, 14u, 16u, 18u, 24u}) {
      SCOPED_TRACE(scale);
      T_NAV_TWR_vRebuildDeclutterTable(fast.data(), scale);
      std::fill(pairwise.begin(), pairwise.end(), DECLUTTER_CLEAR);
      for (int s = 0; s < 4; s++)
        for (int i = 0; i < 700; i++) {
          const WAYPOINT& w = s_Waypoint[s][i];
          if (w.u8Status != WPT_STATUS_FREE && w.u32DateTime != 0)
            T_NAV_TWR_vSetDeclutterFlag(s * 4096 + i, s * 4096 + i + 1, scale, pairwise.data());
        }
      int nOverlap = 0, nRoom = 0;
      for (int id = 0; id < 4 * 4096; id++) {
        ASSERT_EQ(fast[id], pairwise[id]) << id;
        nOverlap += pairwise[id] == DECLUTTER_OVERLAP;
        nRoom += pairwise[id] >= 0 && pairwise[id] != DECLUTTER_CLEAR;
      }
      if (scale == 14 || scale == 16) {
        EXPECT_GT(nOverlap, 0);
        EXPECT_GT(nRoom + nOverlap, 0);
      }
    }
  }
}

}  // namespace

namespace {

// Lakes and coasts (eastings within half a world): many random stores whose
// positions sit on steps of the icon box's reach at the chart's scales, so
// offsets fall exactly on the edges of a row and of an overlap, with ties of
// northing and easting, repeats and free slots: both rebuilds give what
// judging every pair one by one gives, at every scale.
TEST_F(NavStore, RebuildsEqualEveryPairOnManyRandomLakes) {
  std::mt19937 rng(6217);
  std::vector<S32> fast(4 * 4096), pairwise(4 * 4096);
  const S32 steps[] = {1, 6, 23, 24, 93, 94, 95, 96, 375, 376, 377, 1500, 24000};
  const S32 northings[] = {0, -5000, 15433198, INT32_MAX - 200000, INT32_MIN + 1};
  constexpr int PER_SPACE = 260;
  for (int round = 0; round < 60; round++) {
    SCOPED_TRACE(round);
    const S32 stepX = steps[rng() % std::size(steps)], stepY = steps[rng() % std::size(steps)];
    const U32 nCellsX = 2 + rng() % (round % 2 == 0 ? 60 : 600), nCellsY = 2 + rng() % (round % 3 == 0 ? 40 : 400);
    const S32 x0 = (S32)(rng() % 2000000) - 1000000 + (round % 5 == 0 ? 19000000 : 0);
    const S32 y0 = northings[round % std::size(northings)];
    for (int s = 0; s < 4; s++) {
      for (int i = 0; i < PER_SPACE; i++) {
        WAYPOINT w = Wpt("L", 0, 0);
        const S32 jitterX = rng() % 4 == 0 ? (S32)(rng() % 3) - 1 : 0;
        const S32 jitterY = rng() % 4 == 0 ? (S32)(rng() % 3) - 1 : 0;
        w.pt.x = x0 + stepX * (S32)(rng() % nCellsX) + jitterX;
        w.pt.y = (S32)std::clamp<S64>((S64)y0 + (S64)stepY * (rng() % nCellsY) + jitterY, INT32_MIN, INT32_MAX);
        w.u32DateTime = i % 37 == 0 ? 0 : 100 + (U32)(rng() % 4);
        std::snprintf(w.sName, sizeof w.sName, "L%d", (int)(rng() % 30));
        if (i % 17 == 0) w.u8Status = WPT_STATUS_FREE;
        if (i > 0 && rng() % 6 == 0) w = s_Waypoint[(int)(rng() % (unsigned)(s + 1))][rng() % (unsigned)i];
        s_Waypoint[s][i] = w;
      }
      s_nMaxUsedWaypointIndex[s] = PER_SPACE;
    }
    T_NAV_TWR_vRebuildDuplicates();
    for (int id = 0; id < 4 * 4096; id++) {
      const int s = id >> 12, i = id & 0xFFF;
      if (i >= PER_SPACE) continue;
      WAYPOINT& w = s_Waypoint[s][i];
      int nNearest = -1;
      if (w.u8Status != WPT_STATUS_FREE)
        for (int low = 0; low < id; low++)
          if ((low & 0xFFF) < PER_SPACE && s_Waypoint[low >> 12][low & 0xFFF].u8Status != WPT_STATUS_FREE &&
              T_NAV_bWaypointCompare(&s_Waypoint[low >> 12][low & 0xFFF], &w))
            nNearest = low;
      ASSERT_EQ(T_NAV_TWR_bIsDuplicateWaypoint((U32)id), nNearest >= 0 ? TRUE : FALSE) << id;
      if (nNearest >= 0) {
        ASSERT_EQ(T_NAV_TWR_nGetDuplicateWaypointIndex((U32)id), (U32)nNearest) << id;
      }
    }
    for (U32 scale : {0u, 1u, 8u, 12u, 13u, 14u, 15u, 16u, 17u, 19u, 20u, 24u, 31u, 32u, 40u}) {
      SCOPED_TRACE(scale);
      T_NAV_TWR_vRebuildDeclutterTable(fast.data(), scale);
      std::fill(pairwise.begin(), pairwise.end(), DECLUTTER_CLEAR);
      for (int s = 0; s < 4; s++)
        for (int i = 0; i < PER_SPACE; i++) {
          const WAYPOINT& w = s_Waypoint[s][i];
          if (w.u8Status != WPT_STATUS_FREE && w.u32DateTime != 0)
            T_NAV_TWR_vSetDeclutterFlag(s * 4096 + i, s * 4096 + i + 1, scale, pairwise.data());
        }
      for (int id = 0; id < 4 * 4096; id++) ASSERT_EQ(fast[id], pairwise[id]) << id;
    }
  }
}

}  // namespace

namespace {

// The easting sort's edges and the bands' edges, one store each: eastings
// spread just below and at the width where the sort's items need 64 bits,
// and up to half a world; a single easting, a single waypoint, no waypoint
// with a time, one northing for all, waypoints repeated many times across
// the spaces (the duplicate table's replaced entries), and far waypoints
// without a time or repeated (left out of the chart's bounds). Both
// rebuilds give what judging every pair one by one gives.
TEST_F(NavStore, RebuildsEqualEveryPairAtTheSortAndBandEdges) {
  struct CASE {
    const char* what;
    S32 spanX;  // eastings from x0 over [0, spanX]
    S32 spanY;
    int perSpace;
    int repeatEvery;  // 0: none
    bool bTimeless;
    bool bFarOutsiders;
  };
  const CASE cases[] = {
      {"32-bit items, widest", (1 << 18) - 1, 3000, 400, 0, false, false},
      {"64-bit items, narrowest", 1 << 18, 3000, 400, 0, false, false},
      {"64-bit items, half a world", 20038300, 3000, 400, 0, false, false},
      {"one easting", 0, 20000, 300, 0, false, false},
      {"one northing", 20000, 0, 300, 0, false, false},
      {"one waypoint", 0, 0, 1, 0, false, false},
      {"no waypoint with a time", 5000, 5000, 200, 0, true, false},
      {"repeated many times", 3000, 3000, 400, 2, false, false},
      {"far timeless and repeated ones", 4000, 4000, 300, 5, false, true},
  };
  std::mt19937 rng(5150);
  std::vector<S32> fast(4 * 4096), pairwise(4 * 4096);
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(s_Waypoint, 0, sizeof s_Waypoint);
    const S32 x0 = -100000, y0 = 6000000;
    for (int s = 0; s < 4; s++) {
      for (int i = 0; i < c.perSpace; i++) {
        WAYPOINT w = Wpt("E", 0, 0);
        w.pt.x = x0 + (c.spanX == 0 ? 0 : (S32)(rng() % ((U32)c.spanX + 1)));
        w.pt.y = y0 + (c.spanY == 0 ? 0 : (S32)(rng() % ((U32)c.spanY + 1)));
        // Both ends of the span taken, so the bounds are exact.
        if (s == 0 && i == 0) w.pt.x = x0;
        if (s == 0 && i == 1) w.pt.x = x0 + c.spanX;
        w.u32DateTime = c.bTimeless ? 0 : 100 + (U32)(rng() % 3);
        std::snprintf(w.sName, sizeof w.sName, "E%d", (int)(rng() % 20));
        if (c.repeatEvery != 0 && i % c.repeatEvery == 1) w = s_Waypoint[(int)(rng() % (unsigned)(s + 1))][rng() % (unsigned)i];
        if (c.bFarOutsiders && i % 11 == 3) {
          w.pt.x = x0 + 30000000;  // beyond half a world, without a time
          w.u32DateTime = 0;
        }
        s_Waypoint[s][i] = w;
      }
      s_nMaxUsedWaypointIndex[s] = c.perSpace;
    }
    // A far waypoint repeated: only its first takes part in the declutter.
    if (c.bFarOutsiders) {
      s_Waypoint[0][5].pt.x = x0 - 20000000;
      s_Waypoint[0][5].u32DateTime = 100;
      s_Waypoint[2][5] = s_Waypoint[0][5];
    }
    T_NAV_TWR_vRebuildDuplicates();
    for (int id = 0; id < 4 * 4096; id++) {
      const int s = id >> 12, i = id & 0xFFF;
      if (i >= c.perSpace) continue;
      int nNearest = -1;
      for (int low = 0; low < id; low++)
        if ((low & 0xFFF) < c.perSpace && T_NAV_bWaypointCompare(&s_Waypoint[low >> 12][low & 0xFFF], &s_Waypoint[s][i]))
          nNearest = low;
      ASSERT_EQ(T_NAV_TWR_bIsDuplicateWaypoint((U32)id), nNearest >= 0 ? TRUE : FALSE) << id;
      if (nNearest >= 0) {
        ASSERT_EQ(T_NAV_TWR_nGetDuplicateWaypointIndex((U32)id), (U32)nNearest) << id;
      }
    }
    for (U32 scale : {0u, 8u, 12u, 14u, 16u, 20u, 24u}) {
      SCOPED_TRACE(scale);
      T_NAV_TWR_vRebuildDeclutterTable(fast.data(), scale);
      std::fill(pairwise.begin(), pairwise.end(), DECLUTTER_CLEAR);
      for (int s = 0; s < 4; s++)
        for (int i = 0; i < c.perSpace; i++)
          if (s_Waypoint[s][i].u32DateTime != 0)
            T_NAV_TWR_vSetDeclutterFlag(s * 4096 + i, s * 4096 + i + 1, scale, pairwise.data());
      for (int id = 0; id < 4 * 4096; id++) ASSERT_EQ(fast[id], pairwise[id]) << id;
    }
  }
}

}  // namespace
