// Sort keys and sorted lists: man-overboard waypoints first, newest first by
// time, a start before its end, the Pinhold and path rules of the TWR list,
// and comparisons that are a true order (the standard sort relies on it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "navdata/t_nav_sort.h"
#include "navstore_fixture.h"
#include "system/u_convert.h"

namespace {

// Records are added with chosen names, positions and times and sorted through the list calls, and
// the resulting ids are turned back into names, so that an expected order reads as a list of
// strings. Paths have no helper and are written straight into s_Trekla. The last test drops fixed
// lists and checks the comparisons themselves on random records.
class NavSort : public NavStore {
 protected:
  // x serves as both coordinates, so distances grow along the diagonal; the returned slot index is
  // also the id in space 0.
  static U16 Add(const char* name, S32 x, U32 time, U8 status = WPT_STATUS_SAVED, U8 icon = 0) {
    WAYPOINT w = Wpt(name, x, x, FALSE, status);
    w.u32DateTime = time;
    w.u8Icon = icon;
    return T_NAV_nAddWaypoint(&w, TRUE);
  }
  static U16 Route(const char* name, std::initializer_list<U16> points, U32 time = 50) {
    ROUTE r{};
    r.u32DateTime = time;
    std::strncpy(r.sName, name, sizeof r.sName - 1);
    for (U16 p : points) r.anWaypoint[r.nCount++] = p;
    return T_NAV_nAddRoute(&r);
  }
  // Looks in space 0 alone, so an id of a peer's space, such as 0x2011, must not come here.
  static std::vector<std::string> Names(const std::vector<U16>& ids) {
    std::vector<std::string> v;
    for (U16 id : ids) v.emplace_back(s_Waypoint[0][id].sName);
    return v;
  }
  static std::vector<U16> Sorted(NAV_WPT_SORT_ORDER e, BOOLEAN bTemp = FALSE) {
    std::vector<U16> ids(4 * MAX_WAYPOINTS);
    U32 n = 0;
    T_NAV_vGetSortedWaypoints(e, &n, ids.data(), bTemp, FALSE);
    ids.resize(n);
    return ids;
  }
  // Room for the four waypoint spaces and two entries for each route and path, as bStartEnd lists
  // a start and an end.
  static std::vector<ST_POINT_TYPE_INDEX> Points(NAV_WPT_SORT_ORDER e, BOOLEAN bGlidra, BOOLEAN bStartEnd) {
    std::vector<ST_POINT_TYPE_INDEX> v(4 * MAX_WAYPOINTS + 2 * (MAX_ROUTES + MAX_TREKLAS));
    U32 n = 0;
    T_NAV_vGetSortedPointsList(e, &n, v.data(), FALSE, FALSE, bGlidra, bStartEnd);
    v.resize(n);
    return v;
  }
  static std::string Name(const ST_POINT_TYPE_INDEX& p, BOOLEAN bStartEnd = TRUE) {
    char s[40];
    T_NAV_vGetTwrPointName(&p, s, sizeof s, bStartEnd);
    return s;
  }
};

TEST_F(NavSort, WaypointsManOverboardFirstThenEachGroupInOrder) {
  Add("CHARLIE", 300, 10);
  Add("MOB2", 100, 40, WPT_STATUS_MOB);
  Add("ALPHA", 500, 30);
  Add("MOB1", 400, 20, WPT_STATUS_MOB);
  Add("BRAVO", 200, 50);
  Add("TEMP", 50, 60, WPT_STATUS_TEMPORARY);
  using V = std::vector<std::string>;
  EXPECT_EQ(Names(Sorted(NAV_WPT_SORT_BY_NAME)), (V{"MOB1", "MOB2", "ALPHA", "BRAVO", "CHARLIE"}));
  EXPECT_EQ(Names(Sorted(NAV_WPT_SORT_BY_TIME)), (V{"MOB2", "MOB1", "BRAVO", "ALPHA", "CHARLIE"}));
  // TEMP at 60 is newer than both man-overboard waypoints (40 and 20) but still comes after them:
  // the group is compared before the time. The lists without bTemp leave it out.
  EXPECT_EQ(Names(Sorted(NAV_WPT_SORT_BY_TIME, TRUE)), (V{"MOB2", "MOB1", "TEMP", "BRAVO", "ALPHA", "CHARLIE"}));
  // Without a boat position the distances are from (0, 0).
  H_DATABASE_vDeleteEntry(FCID("ILAT"));
  EXPECT_EQ(Names(Sorted(NAV_WPT_SORT_BY_DISTANCE)), (V{"MOB2", "MOB1", "BRAVO", "CHARLIE", "ALPHA"}));
  // From a boat at (450, 450) ALPHA is the nearest.
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 450, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), 450, 2);
  // Per axis MOB1 is 50 away and MOB2 350, then ALPHA 50, CHARLIE 150 and BRAVO 250. The moved
  // boat alone has to change the order; the test resets no distance cache in between.
  EXPECT_EQ(Names(Sorted(NAV_WPT_SORT_BY_DISTANCE)), (V{"MOB1", "MOB2", "ALPHA", "CHARLIE", "BRAVO"}));
  // Times far apart (a 32-bit difference would wrap) still sort newest first.
  const U16 old = Add("OLD", 600, 1), future = Add("FUTURE", 700, 0xF0000000u);
  const std::vector<U16> byTime = Sorted(NAV_WPT_SORT_BY_TIME);
  ASSERT_GE(byTime.size(), 4u);
  EXPECT_EQ(byTime[2], future);
  EXPECT_EQ(byTime.back(), old);
}

TEST_F(NavSort, TwrPointListsFollowTheirOrder) {
  const U16 a = Add("AAA", 100, 10), b = Add("BBB", 200, 20);
  Add("PINHOLD", 300, 30, WPT_STATUS_SAVED, GLIDRA_PINHOLD_ICON);
  const U16 r = Route("ROUTE", {a, b}, 25);
  ASSERT_NE(r, NAV_NO_ITEM);
  TREKLA& t = s_Trekla[7];
  std::memset(&t, 0, sizeof t);
  t.tHeader.nCount = 2;
  t.tHeader.u32DateTime = 15;
  std::strncpy(t.tHeader.sName, "PATH", sizeof t.tHeader.sName - 1);
  t.aTrackPoints[0] = POINT{1000, 1000};
  t.aTrackPoints[1] = POINT{2000, 2000};

  // By name with start and end: the route's start entry right before its end.
  auto v = Points(NAV_WPT_SORT_BY_NAME, FALSE, TRUE);
  std::vector<std::string> names;
  for (const auto& p : v) names.push_back(Name(p));
  EXPECT_EQ(names, (std::vector<std::string>{"AAA", "BBB", "PINHOLD", "ROUTE to start", "ROUTE to end"}));
  // Without a motor no path; with one, the path too.
  v = Points(NAV_WPT_SORT_BY_NAME, TRUE, FALSE);
  names.clear();
  for (const auto& p : v) names.push_back(Name(p));
  EXPECT_EQ(names, (std::vector<std::string>{"AAA", "BBB", "PATH", "PINHOLD", "ROUTE"}));
  // By time, newest first, start before end where the times tie.
  v = Points(NAV_WPT_SORT_BY_TIME, TRUE, TRUE);
  names.clear();
  for (const auto& p : v) names.push_back(Name(p));
  // The times behind this order are 30, 25, 25, 20, 15, 15, 10; both entries of a route or path
  // have the same time, so a tie rule has to put the start first.
  EXPECT_EQ(names, (std::vector<std::string>{"PINHOLD", "ROUTE to start", "ROUTE to end", "BBB", "PATH to start",
                                             "PATH to end", "AAA"}));
  struct Case {
    NAV_WPT_SORT_ORDER e;
    std::vector<std::string> names;
  } cases[] = {
      {NAV_WPT_SORT_BY_WAYPOINTS, {"AAA", "BBB"}},
      {NAV_WPT_SORT_BY_PINHOLDS, {"PINHOLD"}},
      {NAV_WPT_SORT_BY_ROUTES, {"ROUTE"}},
      {NAV_WPT_SORT_BY_TREKLAS, {"PATH"}},
  };
  for (const Case& c : cases) {
    v = Points(c.e, TRUE, FALSE);
    names.clear();
    for (const auto& p : v) names.push_back(Name(p));
    EXPECT_EQ(names, c.names) << c.e;
  }
  // The time and position of a route's end are its last waypoint's.
  ST_POINT_TYPE_INDEX end{};
  end.nType = TWR_POINT_TYPE_ROUTE;
  end.nIndex = r;
  end.nRouteStartEnd = TWR_END;
  U32 time = 0;
  POINT pt{};
  T_NAV_vGetTwrPointDateTime(&end, &time, &pt);
  // 25 is the route's own time (BBB has 20), while the position is that of BBB, the route's last
  // point.
  EXPECT_EQ(time, 25u);
  EXPECT_EQ(pt.x, 200);
  ST_POINT_TYPE_INDEX bad{};
  // 9 is no point type: the name comes back empty and the distance negative, which no real
  // distance can be.
  bad.nType = 9;
  EXPECT_EQ(Name(bad), "");
  EXPECT_LT(T_NAV_dGetTwrPointDistance(&bad), 0.0);
}

TEST_F(NavSort, DistanceInFeet) {
  U_CONVERT_vInitialiseConversionUtility();
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 0, 2);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), 0, 2);
  // 1852 m east along the equator, where Mercator metres are metres.
  const U16 w = Add("NORTH", 0, 10);
  // Set after the add, as the helper gives x and y the same value; 1852 / 0.3048 is about 6076 ft.
  s_Waypoint[0][w].pt = POINT{1852, 0};
  const U32 ft = T_NAV_u32BoatPosToWayptinFt(w);
  EXPECT_NEAR((double)ft, 6076.0, 15.0);
  EXPECT_EQ(T_NAV_u32BoatPosToWayptinFt(0xFFFF), 0u);
}

// Every comparison must be antisymmetric and transitive, over lists with
// many equal keys (the ties the old comparisons mishandled).
TEST_F(NavSort, ComparisonsAreAConsistentOrder) {
  std::mt19937 rng(1234);
  // Repeated names and an empty one force ties. The times below are 0xFFFFFFF0 in about a third of
  // the records and 0 to 3 in the rest, where a signed difference would wrap.
  const char* names[] = {"A", "B", "B", "C", "WP001", "WP001", ""};
  for (int i = 0; i < 300; i++) {
    WAYPOINT w = Wpt(names[rng() % 7], (S32)(rng() % 5) * 1000, (S32)(rng() % 5) * 1000, FALSE,
                     i % 10 == 0 ? WPT_STATUS_MOB : WPT_STATUS_SAVED);
    w.u32DateTime = (rng() % 3 == 0) ? 0xFFFFFFF0u : (U32)(rng() % 4);
    ASSERT_NE(T_NAV_nAddWaypoint(&w, TRUE), NAV_NO_ITEM);
  }
  for (int i = 0; i < 20; i++) {
    const U16 p = (U16)(rng() % 300);
    ASSERT_NE(Route(names[rng() % 7], {p, (U16)(rng() % 300)}, (U32)(rng() % 3)), NAV_NO_ITEM);
  }
  for (int i = 0; i < 10; i++) {
    s_Trekla[i].tHeader.nCount = 2;
    s_Trekla[i].tHeader.u32DateTime = (U32)(rng() % 3);
    s_Trekla[i].tHeader.u32ClosestDTG = (U32)(rng() % 3);
    std::strncpy(s_Trekla[i].tHeader.sName, names[rng() % 7], sizeof s_Trekla[i].tHeader.sName - 1);
  }
  // Distances cached earlier must not stand in for those of the records just written.
  T_NAV_vResetDistanceCache();
  // A comparison promises a sign, not a size, so results are reduced to -1, 0 or 1 before ab is
  // held against -ba.
  auto sgn = [](int v) { return (v > 0) - (v < 0); };
  int (*u16Cmps[])(const void*, const void*) = {T_NAV_nCompareWaypointsByName, T_NAV_nCompareWaypointsByTime,
                                                T_NAV_nCompareWaypointsByDistance};
  int (*slotCmps[])(const void*, const void*) = {T_NAV_nCompareRouteNames, T_NAV_nCompareTracks,
                                                 T_NAV_nCompareTreklaNames, T_NAV_nCompareTreklasByTime,
                                                 T_NAV_nCompareTreklasByDistance};
  int (*twrCmps[])(const void*, const void*) = {T_NAV_nCompareTwrPointsByName, T_NAV_nCompareTwrPointsByTime,
                                                T_NAV_nCompareTwrPointsByDistance};
  auto check = [&](auto cmp, auto pick, int nRounds) {
    for (int k = 0; k < nRounds; k++) {
      auto a = pick(), b = pick(), c = pick();
      const int ab = sgn(cmp(&a, &b)), ba = sgn(cmp(&b, &a)), bc = sgn(cmp(&b, &c)), ac = sgn(cmp(&a, &c));
      ASSERT_EQ(ab, -ba);
      if (std::memcmp(&a, &b, sizeof a) == 0) { ASSERT_EQ(ab, 0); }
      if (ab < 0 && bc < 0) { ASSERT_LT(ac, 0); }
      // Ties must carry over as well: if a equals b and b equals c but a sorted before c, the
      // result would depend on the order of the input.
      if (ab == 0 && bc == 0) { ASSERT_EQ(ac, 0); }
    }
  };
  for (auto cmp : u16Cmps) check(cmp, [&] { return (U16)(rng() % 300); }, 20000);
  // Slots up to 24 are drawn while 20 routes and 10 paths are filled, so unused slots are compared
  // too.
  for (auto cmp : slotCmps) check(cmp, [&] { return (U16)(rng() % 25); }, 5000);
  for (auto cmp : twrCmps)
    check(cmp,
          [&] {
            // Zeroed first, as check compares the picks by their bytes and the fields a type does
            // not use have to match.
            ST_POINT_TYPE_INDEX p{};
            p.nType = rng() % 3;
            p.nIndex = p.nType == TWR_POINT_TYPE_WPT ? rng() % 300 : rng() % 25;
            p.nRouteStartEnd = p.nType == TWR_POINT_TYPE_ROUTE ? rng() % 3 : 0;
            p.nTreklaStartEnd = p.nType == TWR_POINT_TYPE_TREKLA ? rng() % 3 : 0;
            return p;
          },
          20000);
  // And thousands of lists sort into the same order whatever their start.
  for (int round = 0; round < 2000; round++) {
    std::vector<U16> ids(40);
    for (U16& id : ids) id = (U16)(rng() % 300);
    std::vector<U16> shuffled = ids;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    auto cmp = u16Cmps[round % 3];
    std::qsort(ids.data(), ids.size(), sizeof(U16), cmp);
    std::qsort(shuffled.data(), shuffled.size(), sizeof(U16), cmp);
    // qsort keeps no order among equal elements, so both lists are sure to match only if a
    // comparison returns 0 for identical ids alone; two waypoints named WP001 need a further key
    // to settle them.
    ASSERT_EQ(ids, shuffled) << round;
  }
  // s_Trekla outlives this test, so the paths written into it are emptied again.
  for (int i = 0; i < 10; i++) s_Trekla[i].tHeader.nCount = 0;
}

}  // namespace
