// Store-wide operations: deleting everything of this unit (and nothing of
// the networked units, nor anything on flash in the shop demonstration),
// and the copy aside and back of the shared waypoints and routes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_store_ops.h"
#include "navstore_fixture.h"

namespace {

namespace fs = std::filesystem;

class StoreOps : public NavStore {
 protected:
  void SetUp() override {
    NavStore::SetUp();
    RemoveGroupFiles();
    StartWithTree();
  }
  // Every file of the store with its bytes.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> m;
    for (const char* folder : {"wpts", "routes", "tracks", "treklas"}) {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(base + "/" + folder, ec))
        m[std::string(folder) + "/" + e.path().filename().string()] = pelvar_test_read(e.path().string());
    }
    return m;
  }
  int WaypointFiles() const {
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(base + "/wpts", ec)) n += e.is_regular_file();
    return n;
  }
  static void Fill() {
    WAYPOINT w = Wpt("SAVED", 10, 10);
    const U16 a = T_NAV_nAddWaypoint(&w, TRUE);
    w = Wpt("MOB", 20, 20, FALSE, WPT_STATUS_MOB);
    const U16 mob = T_NAV_nAddWaypoint(&w, TRUE);
    ROUTE r{};
    r.nCount = 1;
    r.anWaypoint[0] = a;
    r.u32DateTime = 9;
    T_NAV_nAddRoute(&r);
    T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(), a);
    T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(), mob);
  }
  // This unit's waypoints (any status).
  static int Local() {
    int n = 0;
    for (const WAYPOINT& w : s_Waypoint[0]) n += w.u8Status >= WPT_STATUS_SAVED && w.u8Status <= WPT_STATUS_MOB;
    return n;
  }
};

TEST_F(StoreOps, DeleteAllLeavesAnEmptyStoreWithAFreshRoot) {
  Fill();
  // A networked unit's waypoint and a hidden track slot.
  s_Waypoint[2][5] = Wpt("PEER", 1, 1);
  T_NAV_vSetTrackVisibility(3, FALSE);
  H_DATABASE_bUpdateValueS32(FCID("SWID"), 12, 2);
  H_DATABASE_bUpdateValueU32(FCID("SIID"), 4, 2);
  fs::create_directories(base + "/wpts");
  { std::FILE* f = std::fopen((base + "/wpts/5.old.1").c_str(), "wb"); std::fclose(f); }
  ASSERT_GT(WaypointFiles(), 1);
  T_NAV_vDeleteAllTracksWaypointsRoutes(FALSE);

  for (int i = 0; i < MAX_TRACKS; i++) EXPECT_TRUE(T_NAV_bGetTrackVisibility((U32)i)) << i;
  S32 n = -1;
  ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("SWID"), &n, nullptr, nullptr));
  EXPECT_EQ(n, 0);
  ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("SIID"), &n, nullptr, nullptr));
  EXPECT_EQ(n, 0);
  EXPECT_EQ(Local(), 0);
  for (const ROUTE& r : s_Route) EXPECT_EQ(r.nCount, 0u);
  EXPECT_STREQ(s_Waypoint[2][5].sName, "PEER") << "peer spaces stay";
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  ASSERT_NE(root, NAV_NO_ITEM);
  EXPECT_EQ(T_NAV_pGetGroupSlot(root)->header.u16ParentIndex, NAV_NO_ITEM);
  EXPECT_EQ(T_NAV_GROUP_DATA_nGetDefaultGroup(), root);
  // On flash only the new root's records and the file set aside remain.
  int nGroupFiles = 0;
  for (const auto& [name, bytes] : Files()) {
    if (name.rfind("wpts/", 0) != 0) {
      ADD_FAILURE() << name << " left";
      continue;
    }
    if (name == "wpts/5.old.1") continue;
    ASSERT_GE(bytes.size(), 9u);
    EXPECT_TRUE(T_NAV_bIsGroupStatus((U8)bytes[8] & 0x3F)) << name;
    nGroupFiles++;
  }
  EXPECT_EQ(nGroupFiles, 3) << "root header and its two halves";
  // The scans run again: a new duplicate is flagged at once.
  WAYPOINT w = Wpt("DUP", 70, 70);
  const U16 d1 = T_NAV_nAddWaypoint(&w, TRUE), d2 = T_NAV_nAddWaypoint(&w, TRUE);
  EXPECT_TRUE(T_NAV_TWR_bIsDuplicateWaypoint(std::max(d1, d2)));
}

TEST_F(StoreOps, DeleteAllOfTemporariesAndGroupsEmptiesNoWaypointFile) {
  WAYPOINT t = Wpt("TEMP", 5, 5, FALSE, WPT_STATUS_TEMPORARY);
  ASSERT_NE(T_NAV_nAddWaypoint(&t, TRUE), NAV_NO_ITEM);
  // A waypoint file the table does not hold (left by a crash): the folder
  // is not wiped for temporary waypoints and groups alone.
  const std::string stray = base + "/wpts/2500";
  fs::copy_file(base + "/wpts/" + std::to_string(T_NAV_GROUP_DATA_nGetRootGroup() & 0x0FFF), stray);
  T_NAV_vDeleteAllTracksWaypointsRoutes(FALSE);
  EXPECT_TRUE(fs::exists(stray));
  EXPECT_EQ(Local(), 0);
}

TEST_F(StoreOps, DeleteAllInTheShopLeavesTheFlashStoreAsItIs) {
  Fill();
  T_NAV_vSetTrackVisibility(3, FALSE);
  const auto before = Files();
  ASSERT_FALSE(before.empty());
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_POINT_OF_SALE, 2);
  T_NAV_vDeleteAllTracksWaypointsRoutes(FALSE);
  EXPECT_EQ(Files(), before);
  EXPECT_EQ(Local(), 0) << "the tables are emptied all the same";
  // The override reaches the flash.
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, 2);
  StartWithTree();
  EXPECT_EQ(Local(), 2);
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_POINT_OF_SALE, 2);
  T_NAV_vDeleteAllTracksWaypointsRoutes(TRUE);
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, 2);
  StartWithTree();
  EXPECT_EQ(Local(), 0);
}

TEST_F(StoreOps, BackupAndRestoreOfTheSharedSlots) {
  Fill();
  ASSERT_TRUE(T_NAV_bBackupAllWaypointsRoutes());
  EXPECT_FALSE(T_NAV_bBackupAllWaypointsRoutes()) << "a copy exists";
  const WAYPOINT saved = s_Waypoint[0][0];
  const ROUTE route = s_Route[0];
  WAYPOINT w = Wpt("LATER", 90, 90);
  const U16 later = T_NAV_nAddWaypoint(&w, TRUE);
  std::strncpy(s_Waypoint[0][0].sName, "CHANGED", sizeof s_Waypoint[0][0].sName - 1);
  s_Route[0].nCount = 0;
  ASSERT_TRUE(T_NAV_bRestoreAllWaypointsRoutes());
  EXPECT_EQ(std::memcmp(&s_Waypoint[0][0], &saved, sizeof saved), 0);
  EXPECT_EQ(std::memcmp(&s_Route[0], &route, sizeof route), 0);
  EXPECT_EQ(s_Waypoint[0][later].u8Status, WPT_STATUS_FREE) << "made after the copy";
  EXPECT_FALSE(T_NAV_bRestoreAllWaypointsRoutes()) << "no copy any more";
  // What the restore wrote is what the next start reads.
  StartWithTree();
  EXPECT_STREQ(s_Waypoint[0][0].sName, saved.sName);
  EXPECT_EQ(s_Waypoint[0][later].u8Status, WPT_STATUS_FREE);
  // Writing everything back leaves the store as the tables hold it.
  T_NAV_vSolidStoreAllWaypointsRoutes();
  StartWithTree();
  EXPECT_STREQ(s_Waypoint[0][0].sName, saved.sName);
}

}  // namespace
