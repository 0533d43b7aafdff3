// The waypoint spaces of networked units: a peer's slot keeps its number
// here, a free slot is found for 0xFFFF, this unit's space and spaces past
// the third are refused, emptying a space hides its waypoints from every
// search, and nothing of a peer is ever written to flash.
#include <filesystem>

#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_peer_space.h"
#include "navstore_fixture.h"

namespace {

class PeerSpace : public NavStore {};

TEST_F(PeerSpace, SlotsKeepThePeersNumbersAndIds) {
  WAYPOINT w = Wpt("PEER17", 1000, 2000);
  EXPECT_EQ(T_NAV_TWR_nAddNetworkWaypoint(17, &w, 2), 0x2011);
  EXPECT_EQ(T_NAV_TWR_nGetMaxUsedWaypointIndex(2), 18);
  EXPECT_EQ(s_nWaypointsUsed[2], 1);
  // The peer changed its waypoint: the same slot and id, the new record.
  std::strcpy(w.sName, "RENAMED");
  EXPECT_EQ(T_NAV_TWR_nAddNetworkWaypoint(17, &w, 2), 0x2011);
  EXPECT_STREQ(T_NAV_pGetWaypoint(0x2011)->sName, "RENAMED");
  EXPECT_EQ(s_nWaypointsUsed[2], 1);
  // 0xFFFF takes the lowest free slot.
  for (U32 i = 0; i < 5; i++) {
    WAYPOINT v = Wpt("LOW", (S32)i, 0);
    EXPECT_EQ(T_NAV_TWR_nAddNetworkWaypoint(i, &v, 3), (int)(0x3000 + i));
  }
  WAYPOINT next = Wpt("NEXT", 9, 9);
  EXPECT_EQ(T_NAV_TWR_nAddNetworkWaypoint(0xFFFF, &next, 3), 0x3005);
}

TEST_F(PeerSpace, WhatIsNotAPeersWaypointIsRefused) {
  struct Case {
    U32 slot;
    int table;
    U8 status;
  } cases[] = {{0, 0, WPT_STATUS_SAVED},  {0, 4, WPT_STATUS_SAVED},    {3000, 1, WPT_STATUS_SAVED},
               {0, 1, WPT_STATUS_FREE},   {0, 1, WPT_STATUS_GROUP_HEADER}, {0, -1, WPT_STATUS_SAVED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.slot << " " << c.table << " " << (int)c.status);
    WAYPOINT w = Wpt("NO", 1, 1, FALSE, c.status);
    EXPECT_EQ(T_NAV_TWR_nAddNetworkWaypoint(c.slot, &w, c.table), 0xFFFF);
  }
  EXPECT_EQ(s_nWaypointsUsed[0] + s_nWaypointsUsed[1], 0);
  EXPECT_FALSE(T_NAV_TWR_bDeleteNetworkWaypoint(0, 0));
  EXPECT_FALSE(T_NAV_TWR_bDeleteNetworkWaypoint(0, 4));
  EXPECT_FALSE(T_NAV_TWR_bDeleteNetworkWaypoint(3000, 1));
  EXPECT_TRUE(T_NAV_TWR_bDeleteNetworkWaypoint(7, 1)) << "a free slot is left alone";
  // A full space has no lowest free slot.
  for (U32 i = 0; i < MAX_WAYPOINTS; i++) s_Waypoint[1][i].u8Status = WPT_STATUS_SAVED;
  WAYPOINT w = Wpt("FULL", 1, 1);
  EXPECT_EQ(T_NAV_TWR_nAddNetworkWaypoint(0xFFFF, &w, 1), 0xFFFF);
}

TEST_F(PeerSpace, AnEmptiedSpaceIsFoundByNoSearchAndNothingReachesFlash) {
  for (U32 i = 0; i < 3; i++) {
    WAYPOINT w = Wpt("SPACE2", 5000 + (S32)i, 7000);
    ASSERT_NE(T_NAV_TWR_nAddNetworkWaypoint(i, &w, 2), 0xFFFF);
  }
  EXPECT_EQ(T_NAV_nFindWaypointAtPosition(POINT{5001, 7000}, TRUE), 0x2001);
  EXPECT_TRUE(T_NAV_TWR_bDeleteNetworkWaypoint(1, 2));
  EXPECT_EQ(T_NAV_nFindWaypointAtPosition(POINT{5001, 7000}, TRUE), 0xFFFF);
  EXPECT_EQ(s_nWaypointsUsed[2], 2);
  T_NAV_TWR_vInitWaypointTable(2);
  EXPECT_EQ(T_NAV_TWR_nGetMaxUsedWaypointIndex(2), 0);
  EXPECT_EQ(s_nWaypointsUsed[2], 0);
  EXPECT_EQ(T_NAV_nFindWaypointAtPosition(POINT{5000, 7000}, TRUE), 0xFFFF);
  EXPECT_STREQ(s_Waypoint[2][0].sName, "SPACE2") << "only the status is cleared";
  std::error_code ec;
  EXPECT_TRUE(!std::filesystem::exists(base + "/wpts", ec) || std::filesystem::is_empty(base + "/wpts", ec));
}

}  // namespace
