// A store with its group tree and a boat at 45 N, 80 W, and the makers of
// the items the manager's list orders and searches: waypoints, routes,
// tracks, each linked into a group.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/nv_mercator.h"
#include "navdata/navstore_fixture.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_waypoint.h"
#include "system/h_database.h"
#include "system/u_convert.h"

class NavItems : public NavStore {
 protected:
  void SetUp() override {
    NavStore::SetUp();
    RemoveGroupFiles();
    StartWithTree();
    root = T_NAV_GROUP_DATA_nGetRootGroup();
    ASSERT_NE(root, NAV_NO_ITEM);
    U_CONVERT_vInitialiseConversionUtility();  // the closest point of a path
    Boat(45.0, -80.0);
  }
  // The Mercator point of a place.
  static POINT MM(double lat, double lon) {
    POSITION p{lat, lon};
    POINT m{};
    EXPECT_TRUE(NV_bGood(nv_DegrToMeter(&p, &m)));
    return m;
  }
  static void Boat(double lat, double lon) {
    const POINT b = MM(lat, lon);
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), b.y, 2);
    H_DATABASE_bUpdateValueS32(FCID("ILON"), b.x, 2);
  }
  // A waypoint nm nautical miles north of 45 N, 80 W, linked into group
  // (none: NAV_NO_ITEM).
  static U16 Wpt(const char* name, double nm, U8 icon, U32 time, U16 group) {
    WAYPOINT w = NavStore::Wpt(name, 0, 0);
    w.pt = MM(45.0 + nm / 60.0, -80.0);
    w.u8Icon = icon;
    w.u32DateTime = time;
    const U16 id = T_NAV_nAddWaypoint(&w, TRUE);
    EXPECT_NE(id, NAV_NO_ITEM);
    if (group != NAV_NO_ITEM) {
      EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(group, id));
    }
    return id;
  }
  static U16 Route(const char* name, const std::vector<U16>& wpts, U32 time, U16 group) {
    const U16 slot = T_NAV_u16FindAvailableRoute(FALSE);
    EXPECT_LT(slot, MAX_ROUTES);
    ROUTE r{};
    r.u32DateTime = time;
    std::strncpy(r.sName, name, sizeof r.sName - 1);
    r.nCount = (U32)wpts.size();
    for (size_t i = 0; i < wpts.size(); i++) r.anWaypoint[i] = wpts[i];
    EXPECT_TRUE(T_NAV_bSaveRoute(slot, &r, FALSE));
    const U16 id = T_NAV_DATA_u16RouteId(slot);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(group, id));
    return id;
  }
  // A track of three points in this unit's slot.
  static U16 Track(U32 slot, const char* name, U32 time, U16 group) {
    TRACK_HEADER& t = s_TrackHeader[slot];
    t = TRACK_HEADER{};
    t.u16Count = 3;
    t.u32DateTime = time;
    std::strncpy(t.sName, name, sizeof t.sName - 1);
    const U16 id = (U16)(0x8000 | T_NAV_GROUP_DATA_u16Getu7UnitID() | slot);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(group, id));
    return id;
  }
  U16 root = NAV_NO_ITEM;
};
