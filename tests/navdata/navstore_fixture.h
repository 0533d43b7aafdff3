// A fresh navigation store in a temporary base directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_neighbours.h"
#include "navdata/t_nav_store.h"
#include "pelvar_test.h"
#include "system/h_database.h"

class NavStore : public ::testing::Test {
 protected:
  void SetUp() override {
    base = pelvar_test_base();
    H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, 2);
    H_DATABASE_bUpdateValueU32(FCID("IDTM"), 1000, 2);
    H_DATABASE_bUpdateValueU32(FCID("SNCS"), 12, 2);
    H_DATABASE_bUpdateValueU32(FCID("SNCL"), 12, 2);
    Restart();
  }
  // What the next start of the unit does, as the store core sees it: the
  // tests of the tables look at them without the group tree. The group files
  // go before the start, which then finds no root and links every item into
  // a new tree (so nothing is collected), and the tree leaves the tables
  // after it. StartWithTree is the start as the unit makes it.
  void Restart() {
    RemoveGroupFiles();
    StartWithTree();
    for (int i = 0; i < MAX_WAYPOINTS; i++)
      if (T_NAV_bIsGroupStatus(s_Waypoint[0][i].u8Status)) T_NAV_vDeleteGpWpSlot((U16)i);
    T_NAV_GROUP_DATA_vSetRootGroup(NAV_NO_ITEM);
    s_nMaxUsedWaypointIndex[0] = 0;
    for (int i = 0; i < MAX_WAYPOINTS; i++)
      if (s_Waypoint[0][i].u8Status != WPT_STATUS_FREE) s_nMaxUsedWaypointIndex[0] = i + 1;
    T_NAV_TWR_vStatisticWaypointStore(FALSE);
    T_NAV_TWR_vStatisticRouteStore(TRUE);
  }
  // Removes the files of group records from the store's waypoint folder.
  static void RemoveGroupFiles() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(T_NAV_NVRAM_pcFolder(NAV_FILE_WAYPOINT), ec)) {
      std::FILE* f = std::fopen(e.path().c_str(), "rb");
      if (f == nullptr) continue;
      U8 head[9] = {};
      const size_t n = std::fread(head, 1, sizeof head, f);
      std::fclose(f);
      const U8 u8Status = head[8] & 0x3F;
      if (n == sizeof head && (u8Status == WPT_STATUS_GROUP_HEADER || u8Status == WPT_STATUS_GROUP_BODY))
        std::filesystem::remove(e.path(), ec);
    }
  }
  void StartWithTree() {
    std::memset(s_Waypoint, 0, sizeof s_Waypoint);
    std::memset(s_Route, 0, sizeof s_Route);
    T_NAV_vInitTracksWaypointsRoutes();
    T_NAV_TWR_vInitialScan();
  }
  static WAYPOINT Wpt(const char* name, S32 x, S32 y, BOOLEAN bLocked = FALSE, U8 status = WPT_STATUS_SAVED) {
    WAYPOINT w{};
    w.u8Status = status;
    w.bWpNotShared = bLocked;
    w.pt = POINT{x, y};
    w.u32DateTime = 500;
    std::strncpy(w.sName, name, sizeof w.sName - 1);
    return w;
  }
  // A new group linked into its parent; its id.
  static U16 NewGroup(const char* name, U16 parent) {
    GROUP_HEADER h{};
    h.u8Status = WPT_STATUS_GROUP_HEADER;
    h.u32DateTime = 77;
    h.u16ParentIndex = parent;
    h.u16FirstBodyIndex = NAV_NO_ITEM;
    std::strncpy(h.sName, name, sizeof h.sName - 1);
    const U16 id = T_NAV_GROUP_DATA_nNewGroup(&h);
    EXPECT_NE(id, NAV_NO_ITEM);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(parent, id));
    return id;
  }
  std::string File(const char* folder, int index) const { return base + "/" + folder + "/" + std::to_string(index); }
  std::string base;
};
