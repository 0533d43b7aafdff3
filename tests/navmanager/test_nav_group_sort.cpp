// The orders of the manager's item list and the distances they measure, on
// stores built by each test: the name comparisons both ways (case, prefixes,
// equal names, names that fill their room), the six orders over every item
// kind, the distance unit (the kilometre and statute-mile factors of a
// nautical mile), the group and route measures, distances judged by
// GeographicLib's RhumbSolve, and a tree whose groups link in a circle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/nv_mercator.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_trekla.h"
#include "navdata/t_nav_waypoint.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_sort.h"
#include "nav_items_fixture.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

class NavSort : public NavItems {
 protected:
  void SetUp() override {
    NavItems::SetUp();
    Unit(3);
  }
  static void Unit(U32 u) { H_DATABASE_bUpdateValueU32(FCID("SUDS"), u, 2); }
  // A path of points 1, 2, 3 ... nautical miles north of the boat.
  static U16 Path(U32 slot, const char* name, U32 time, double firstNm, U16 group) {
    TREKLA k{};
    k.tHeader.nCount = 4;
    k.tHeader.u32DateTime = time;
    k.tHeader.u32Visible = 1;
    std::strncpy(k.tHeader.sName, name, sizeof k.tHeader.sName - 1);
    for (U32 i = 0; i < 4; i++) k.aTrackPoints[i] = MM(45.0 + (firstNm + i) / 60.0, -80.0);
    k.tHeader.ptLowerLeft = k.aTrackPoints[0];
    k.tHeader.ptUpperRight = k.aTrackPoints[3];
    T_NAV_vTreklaStore(slot, &k, TRUE, FALSE);
    const U16 id = T_NAV_DATA_u16TreklaId(slot);
    EXPECT_TRUE(T_NAV_GROUP_DATA_bAddLink(group, id));
    return id;
  }
  static std::vector<U16> Sorted(const std::vector<U16>& ids, SORTBY_ORDER order) {
    std::copy(ids.begin(), ids.end(), s_u16ListIDs);
    s_u16ListCount = (U16)ids.size();
    T_NAV_GROUP_vSortByOrder(order);
    return std::vector<U16>(s_u16ListIDs, s_u16ListIDs + s_u16ListCount);
  }
  static std::vector<std::string> Names(const std::vector<U16>& ids) {
    std::vector<std::string> v;
    for (U16 id : ids) v.emplace_back(T_NAV_pGetWaypoint(id)->sName, strnlen(T_NAV_pGetWaypoint(id)->sName, 12));
    return v;
  }
};

TEST(NavSortCompare, LetterAndByteOrders) {
  struct Case {
    const char *x, *y;
    int a2z, alphabet;  // A to Z (byte order), Z to A letter comparison
  } cases[] = {
      {"Alpha", "alpha", -1, 1},  // byte order: capitals first; Z to A: small letter first
      {"alpha", "Alpha", 1, -1},
      {"beta", "alpha", 1, -1},
      {"Zed", "alpha", -1, -1},  // every capital before every small letter, whatever the letter
      {"ab", "a", 1, -1},
      {"a", "ab", -1, 1},
      {"abc", "Abc", 1, -1},
      {"same", "same", -1, 1},  // equal names: never 0, either way
      {"", "", -1, 1},
      {"a-1", "a 1", 1, -1},  // other bytes compare raw
  };
  for (const Case& c : cases) {
    CMP_DATA x{}, y{};
    x.puff.pBuff = c.x;
    x.u8NameRoom = (U8)(strlen(c.x) + 1);
    y.puff.pBuff = c.y;
    y.u8NameRoom = (U8)(strlen(c.y) + 1);
    EXPECT_EQ(T_NAV_GROUP_iCmpA2Z(&x, &y), c.a2z) << c.x << " / " << c.y;
    EXPECT_EQ(T_NAV_GROUP_iAlphabetCmp(c.x, c.y), c.alphabet) << c.x << " / " << c.y;
    EXPECT_EQ(T_NAV_GROUP_iiCmpZ2A(&x, &y), c.alphabet) << c.x << " / " << c.y;
  }
  // A name that fills its 12 bytes is read no further than its room.
  const char full1[12] = {'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A'};
  const char full2[13] = "AAAAAAAAAAAA";
  CMP_DATA x{}, y{};
  x.puff.pBuff = full1;
  x.u8NameRoom = 12;
  y.puff.pBuff = full2;
  y.u8NameRoom = 13;
  EXPECT_EQ(T_NAV_GROUP_iCmpA2Z(&x, &y), -1);
  EXPECT_EQ(T_NAV_GROUP_iCmpA2Z(&y, &x), -1);
  EXPECT_EQ(T_NAV_GROUP_iiCmpZ2A(&x, &y), 1);
}

TEST(NavSortCompare, TimesDistancesAndIconsReportEquality) {
  CMP_DATA a{}, b{};
  a.puff.u32Buff = 7;
  b.puff.u32Buff = 0xFFFFFFF0u;  // unsigned: the larger time
  EXPECT_EQ(T_NAV_GROUP_iCmpNewest(&a, &b), 1);
  EXPECT_EQ(T_NAV_GROUP_iCmpOldest(&a, &b), -1);
  EXPECT_EQ(T_NAV_GROUP_iCmpNewest(&a, &a), 0);
  EXPECT_EQ(T_NAV_GROUP_iCmpOldest(&b, &b), 0);
  a.puff.fBuff = 1.5f;
  b.puff.fBuff = 2.0f;
  EXPECT_EQ(T_NAV_GROUP_iCmpDistance(&a, &b), -1);
  EXPECT_EQ(T_NAV_GROUP_iCmpDistance(&b, &a), 1);
  EXPECT_EQ(T_NAV_GROUP_iCmpDistance(&a, &a), 0);
  a.puff.u32Buff = 0;
  b.puff.u32Buff = 0;
  a.puff.u8Buff = 203;
  b.puff.u8Buff = 9;
  EXPECT_EQ(T_NAV_GROUP_iCmpIcon(&a, &b), -1);
  EXPECT_EQ(T_NAV_GROUP_iCmpIcon(&b, &a), 1);
  EXPECT_EQ(T_NAV_GROUP_iCmpIcon(&b, &b), 0);
}

TEST_F(NavSort, NamesBothWays) {
  const U16 beta = Wpt("beta", 1, 0, 1, root), Alpha = Wpt("Alpha", 2, 0, 2, root), alpha = Wpt("alpha", 3, 0, 3, root);
  EXPECT_EQ(Sorted({beta, Alpha, alpha}, SORTBY_ATOZ), (std::vector<U16>{Alpha, alpha, beta}));
  EXPECT_EQ(Sorted({alpha, beta, Alpha}, SORTBY_ZTOA), (std::vector<U16>{beta, alpha, Alpha}));
  EXPECT_EQ(Sorted({beta, Alpha, alpha}, SORTBY_NEWEST), (std::vector<U16>{alpha, Alpha, beta}));
  EXPECT_EQ(Sorted({Alpha, beta, alpha}, SORTBY_OLDEST), (std::vector<U16>{beta, Alpha, alpha}));
  // The key list is left all zero, and the root group is never listed.
  for (const CMP_DATA& c : s_CmpDataList) ASSERT_EQ(c.u16ListIDs, 0);
  EXPECT_EQ(Sorted({beta, root, alpha}, SORTBY_ATOZ), (std::vector<U16>{alpha, beta}));
  EXPECT_EQ(s_u16ListIDs[2], NAV_NO_ITEM);
}

TEST_F(NavSort, IconOrderPutsKindsFirstThenIconsDownThenNames) {
  const U16 g = NewGroup("Grp", root);
  const U16 w3 = Wpt("w3", 1, 3, 1, g), b9 = Wpt("b", 2, 9, 2, g), a9 = Wpt("a", 3, 9, 3, g);
  const U16 route = Route("Rte", {w3}, 4, g);
  const U16 track = Track(1, "Trk", 5, g);
  const U16 path = Path(2, "Pth", 6, 1.0, g);
  const U16 sub = NewGroup("Sub", g);
  EXPECT_EQ(Sorted({w3, sub, b9, route, a9, track, path}, SORTBY_ICON),
            (std::vector<U16>{path, track, route, sub, a9, b9, w3}));
  // Two paths and two groups stand in name order among themselves too.
  const U16 path2 = Path(3, "Ath", 7, 2.0, g);
  const U16 sub2 = NewGroup("Abc", g);
  EXPECT_EQ(Sorted({sub, path, sub2, path2}, SORTBY_ICON), (std::vector<U16>{path2, path, sub2, sub}));
}

TEST_F(NavSort, DistanceOrderTracksFirstEmptyRouteLast) {
  const U16 g = NewGroup("Grp", root);
  const U16 near = Wpt("near", 1, 0, 1, g), far = Wpt("far", 4, 0, 2, g), mid = Wpt("mid", 2.5, 0, 3, g);
  const U16 route = Route("Rte", {far, mid}, 4, g);  // its nearest waypoint: 2.5
  const U16 empty = Route("Empty", {}, 5, g);
  const U16 track = Track(1, "Trk", 5, g);
  const U16 path = Path(2, "Pth", 6, 1.5, g);  // closest point 1.5
  const U16 sub = NewGroup("Sub", g);
  Wpt("deep", 3, 0, 3, sub);  // the group's farthest content: 3
  const std::vector<U16> got = Sorted({empty, far, sub, route, near, path, track, mid}, SORTBY_DISTANCE);
  ASSERT_EQ(got.size(), 8u);
  EXPECT_EQ(got[0], track);
  EXPECT_EQ(got[1], near);
  EXPECT_EQ(got[2], path);
  // The route and its nearest waypoint measure the same 2.5.
  EXPECT_TRUE((got[3] == route && got[4] == mid) || (got[3] == mid && got[4] == route));
  EXPECT_EQ(got[5], sub);
  EXPECT_EQ(got[6], far);
  EXPECT_EQ(got[7], empty);
  double d = -1;
  T_NAV_GROUP_vCalRouteDistance(empty, &d);
  EXPECT_EQ(d, NAV_SORT_ROUTE_NONE);
}

TEST_F(NavSort, DistanceUnitsAndMeasures) {
  const U16 g = NewGroup("Grp", root);
  const U16 ten = Wpt("ten", 10, 0, 1, g);
  struct Case {
    U32 unit;
    double expected;
  } cases[] = {{4, 18.52}, {2, 11.51}, {3, 10.0}, {0, 10.0}, {99, 10.0}};
  for (const Case& c : cases) {
    Unit(c.unit);
    double d = -1;
    T_NAV_GROUP_vCalWaypointDistance(ten, &d);
    EXPECT_NEAR(d, c.expected, 0.01) << "unit " << c.unit;
  }
  Unit(3);
  // A group whose only content is a subgroup holding a waypoint 5 away.
  const U16 outer = NewGroup("Outer", root), inner = NewGroup("Inner", outer);
  Wpt("five", 5, 0, 1, inner);
  double d = -1;
  T_NAV_GROUP_vCalGroupDistance(outer, &d);
  EXPECT_NEAR(d, 5.0, 0.01);
  EXPECT_EQ(s_u16GroupDistance, 0.0);
  // An empty group measures 0; a missing one leaves the value alone.
  const U16 empty = NewGroup("Empty", root);
  T_NAV_GROUP_vCalGroupDistance(empty, &d);
  EXPECT_EQ(d, 0.0);
  d = 7;
  T_NAV_GROUP_vCalGroupDistance(0xC000 | 2990, &d);
  EXPECT_EQ(d, 7.0);
  // Beyond 80 degrees nothing can be measured: 0.
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 16000000, 2);
  T_NAV_GROUP_vCalDistance(MM(79.0, 0.0), &d);
  EXPECT_EQ(d, 0.0);
}

// A group linked inside its own subgroup: the measure and the sort end.
TEST_F(NavSort, CircularGroupsEnd) {
  const U16 a = NewGroup("A", root), b = NewGroup("B", a);
  Wpt("w", 2, 0, 1, b);
  ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(b, a));
  double d = -1;
  T_NAV_GROUP_vCalGroupDistance(a, &d);
  EXPECT_NEAR(d, 2.0, 0.01);
  EXPECT_EQ(Sorted({a, b}, SORTBY_DISTANCE).size(), 2u);
}

// The rhumb-line distances from the boat against GeographicLib's RhumbSolve
// on the WGS84 ellipsoid (the unit counts 60 nautical miles to the degree):
// within 0.5 % away from the equator.
TEST_F(NavSort, DistancesAgreeWithRhumbSolve) {
  struct Case {
    double lat1, lon1, lat2, lon2;
  } cases[] = {
      {45.0, -80.0, 45.5, -80.0},   // north
      {30.0, 10.0, 30.2, 10.3},     // north-east
      {50.0, 5.0, 49.9, 4.6},       // south-west
      {45.0, 20.0, 45.01, 21.0},    // nearly east: from the longitude difference
      {-35.0, 150.0, -35.3, 150.2}, // southern hemisphere
      {40.0, 179.9, 40.2, -179.8},  // across the 180th meridian
  };
  for (const Case& c : cases) {
    Boat(c.lat1, c.lon1);
    POSITION a{}, b{};
    const POINT pa = MM(c.lat1, c.lon1), pb = MM(c.lat2, c.lon2);
    ASSERT_TRUE(NV_bGood(nv_MeterToDegr(&pa, &a)));
    ASSERT_TRUE(NV_bGood(nv_MeterToDegr(&pb, &b)));
    char cmd[256];
    std::snprintf(cmd, sizeof cmd, "echo '%.12f %.12f %.12f %.12f' | RhumbSolve -i -p 9", a.lat, a.lon, b.lat, b.lon);
    FILE* f = popen(cmd, "r");
    ASSERT_NE(f, nullptr);
    double azi = NAN, s12 = NAN;
    const int n = std::fscanf(f, "%lf %lf", &azi, &s12);
    pclose(f);
    ASSERT_EQ(n, 2) << "RhumbSolve (geographiclib-tools) is needed";
    double d = -1;
    T_NAV_GROUP_vCalDistance(pb, &d);
    const double ref = s12 / 1852.0;
    EXPECT_NEAR(d, ref, ref * 0.005) << c.lat1 << "," << c.lon1 << " -> " << c.lat2 << "," << c.lon2;
  }
}

}  // namespace
