// The current route under way: reverse, skip, reset, the motor link's
// replacements (checked), deleted waypoints, the bearing to a route point.
#include <gtest/gtest.h>

#include <vector>

#include "nav/t_nav_conf.h"
#include "nav/t_nav_end.h"
#include "nav/t_nav_route.h"
#include "nav/t_nav_start.h"
#include "navdata/navstore_fixture.h"
#include "navdata/t_nav_waypoint.h"
#include "system/u_convert.h"

namespace {

// Drives the current-route functions over a small known layout and reads the results back from the
// database and the route record. Each test starts with eight waypoints in a northward column and
// the boat 500 m east of the first. Typically a test begins a route on the first few of them,
// moves the progress to a chosen slot, calls the function in question and compares the slot order,
// "INIP" and "IDWP". Begin has to come before SetInip, which looks the destination up in the
// running route.
class CurrentRoute : public NavStore {
 protected:
  void SetUp() override {
    NavStore::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    T_NAV_vStopNavigating();
    // O A B C D E F... northward, 1000 m apart.
    for (int i = 0; i < 8; i++) {
      char name[8] = {'P', (char)('0' + i), 0};
      WAYPOINT w = Wpt(name, 1000, 4000000 + 1000 * i);
      ids.push_back(T_NAV_u16WaypointAdd(&w, FALSE, FALSE));
    }
    SetBoat(1500, 4000000);
  }
  void TearDown() override { T_NAV_vStopNavigating(); }
  void SetBoat(S32 x, S32 y) {
    H_DATABASE_bUpdateValueS32(FCID("ILON"), x, 2);
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), y, 2);
  }
  void Begin(int n) { ASSERT_TRUE(T_NAV_bBeginCurrentRoute(ids.data(), n, -1)); }
  // Progress is held twice, as a slot number and as the waypoint id in that slot, so both are
  // written together; v has to be a slot the running route uses.
  void SetInip(U32 v) {
    H_DATABASE_bUpdateValueU32(FCID("INIP"), v, 2);
    H_DATABASE_bUpdateValueU32(FCID("IDWP"), T_NAV_pGetCurrentRoute()->anWaypoint[v], 2);
  }
  static U32 U(const char (&id)[5]) {
    // If the fetch writes nothing, this odd value fails the comparison, whereas 0 would look like
    // ended navigation.
    U32 v = 0xDEAD;
    H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
    return v;
  }
  static float F(const char (&id)[5]) {
    float v = -1;
    H_DATABASE_bFetchFloat(FCID(id), &v, nullptr, nullptr);
    return v;
  }
  std::vector<U16> Order() {
    ROUTE_V3* r = T_NAV_pGetCurrentRoute();
    return std::vector<U16>(r->anWaypoint, r->anWaypoint + r->nCount);
  }
  std::vector<U16> ids;
};

TEST_F(CurrentRoute, ReverseHeadsBackToWhereTheBoatCameFrom) {
  Begin(5);  // O A B C D
  SetInip(3);  // heading for C
  EXPECT_TRUE(T_NAV_bReverseCurrentRoute());
  // The origin keeps slot 0 and only the points behind it are mirrored. Heading for slot 3 of 5,
  // the boat last passed B, which lands in slot 5 - 3 + 1 = 3, so "INIP" keeps its number while
  // its waypoint changes.
  EXPECT_EQ(Order(), (std::vector<U16>{ids[0], ids[4], ids[3], ids[2], ids[1]}));
  EXPECT_EQ(U("INIP"), 3u);
  EXPECT_EQ(U("IDWP"), ids[2]);  // B
  EXPECT_TRUE(T_NAV_bCurrentRouteIsInReverse());
  POINT ptOrigin{};
  T_NAV_vCopyWaypointPoint(ids[0], &ptOrigin);
  EXPECT_EQ(ptOrigin.x, 1500);  // the origin moved to the boat
  EXPECT_EQ(ptOrigin.y, 4000000);
  // The course is recalculated from the boat: B lies north-west of it.
  EXPECT_GT(F("TRKQ"), 270.0f);
}

// With no earlier point to return to, or no later one to go on to, there is no destination left.
// By the mirror rule, slot 1 of 4 points would become slot 4, one past the last slot.
TEST_F(CurrentRoute, SkipAndReverseAtTheEndsEndNavigation) {
  struct Case {
    const char* what;
    int nPoints;
    U32 inip;
  } cases[] = {{"reverse on the first leg", 4, 1}, {"reverse a go-to", 2, 1}, {"skip the last point", 4, 3}};
  for (const Case& c : cases) {
    Begin(c.nPoints);
    SetInip(c.inip);
    // The first letter of the case's name picks the call, so new cases must start with "reverse"
    // or "skip" accordingly.
    if (c.what[0] == 'r')
      EXPECT_FALSE(T_NAV_bReverseCurrentRoute()) << c.what;
    else
      T_NAV_vSkipCurrentRouteWaypoint();
    // A route of more than two points is offered for saving first; "No"
    // ends it.
    if (c.nPoints > 2) {
      EXPECT_EQ(T_NAV_CONF_pcShownStatement(), Save_Current_Route[0]) << c.what;
      // Navigation is still running while the question is up; the slot is cleared only once it is
      // answered.
      EXPECT_NE(U("INIP"), 0u) << c.what;
      T_NAV_CONF_vReset(0);
      T_NAV_vEndNavigationOnly();
    }
    EXPECT_EQ(U("INIP"), 0u) << c.what;
    EXPECT_EQ(T_NAV_pGetCurrentRoute()->nCount, 0u) << c.what;
    EXPECT_EQ((S32)U("CCRT"), -1) << c.what;
  }
  // Skipping earlier removes the destination and keeps "INIP".
  Begin(5);
  SetInip(2);
  T_NAV_vSkipCurrentRouteWaypoint();
  // Dropping slot 2 moves ids[3] down into it, which is why the same "INIP" now means the next
  // point.
  EXPECT_EQ(Order(), (std::vector<U16>{ids[0], ids[1], ids[3], ids[4]}));
  EXPECT_EQ(U("INIP"), 2u);
  EXPECT_EQ(U("IDWP"), ids[3]);
}

TEST_F(CurrentRoute, ResetXteOnAFullLineChangesTheCourseOnly) {
  Begin(2);
  // Adding a whole line's worth of points fills the line whatever Begin has already put there, so
  // the reset has no room for another point.
  for (int i = 0; i < NAV_ROUTE_LINE_SIZE; i++) T_NAV_vAddRoutePoint(POINT{i, i});
  std::vector<POINT> before(NAV_ROUTE_LINE_SIZE);
  int target = 0;
  ASSERT_EQ(T_NAV_nCopyRouteLine(before.data(), &target), NAV_ROUTE_LINE_SIZE);
  const float course = F("TRKQ");
  // From here P1 lies 4000 m east and 1000 m north, a bearing of about 76 degrees, well away from
  // the course set at the start.
  SetBoat(-3000, 4000000);
  T_NAV_vResetXTE();
  std::vector<POINT> after(NAV_ROUTE_LINE_SIZE);
  int target2 = 0;
  EXPECT_EQ(T_NAV_nCopyRouteLine(after.data(), &target2), NAV_ROUTE_LINE_SIZE);
  EXPECT_EQ(target2, target);
  for (int i = 0; i < NAV_ROUTE_LINE_SIZE; i++) EXPECT_EQ(after[i].x, before[i].x) << i;
  EXPECT_NE(F("TRKQ"), course);
  POINT pt{};
  EXPECT_TRUE(T_NAV_bRecalculated(&pt));
  EXPECT_EQ(pt.x, -3000);
}

TEST_F(CurrentRoute, MotorLinkReplacementsAreChecked) {
  Begin(3);
  // Reversed with index 0 on a four-point route: point 0 last, heading for it.
  ROUTE_V3 r{};
  r.nCount = 4;
  for (int i = 0; i < 4; i++) r.anWaypoint[i] = ids[1 + i];
  // The four points come without an origin, so the route keeps ids[0] in front and grows to five
  // slots. Mirroring puts incoming point 0 in slot 4, hence the "INIP" of 4.
  EXPECT_TRUE(T_NAV_bUpdateCurrentRoute(&r, 0, TRUE));
  EXPECT_EQ(U("INIP"), 4u);
  EXPECT_EQ(Order(), (std::vector<U16>{ids[0], ids[4], ids[3], ids[2], ids[1]}));
  EXPECT_EQ(U("IDWP"), ids[1]);

  // What does not fit the record is refused with nothing changed.
  const std::vector<U16> kept = Order();
  ROUTE_V3 big{};
  // Fifty points plus the origin would need 51 slots, one more than the 50 that the full reload
  // below fills.
  big.nCount = 50;
  EXPECT_FALSE(T_NAV_bUpdateCurrentRoute(&big, 1, FALSE));
  r.nCount = 4;
  EXPECT_FALSE(T_NAV_bUpdateCurrentRoute(&r, 5, FALSE));
  std::vector<U16> list(60, ids[2]);
  struct Case {
    U32 index, count;
  } bad[] = {{0, 3}, {4, 3}, {1, 50}, {50, 50}, {1, 0}};
  // The rows are a destination of 0, one past the count, two counts too large for the record, and
  // an empty list.
  for (const Case& c : bad) EXPECT_FALSE(T_NAV_bReLoadCurrentRoute(list.data(), c.index, c.count)) << c.index;
  EXPECT_EQ(Order(), kept);
  EXPECT_EQ(U("INIP"), 4u);

  // A full 49-point reload is taken.
  for (int i = 0; i < 50; i++) list[i] = ids[i % 8];
  // Here the list includes the origin but the count leaves it out: 49 points make 50 slots, and
  // slot 49 holds list[49], which is ids[1].
  EXPECT_TRUE(T_NAV_bReLoadCurrentRoute(list.data(), 49, 49));
  EXPECT_EQ(T_NAV_pGetCurrentRoute()->nCount, 50u);
  EXPECT_EQ(U("INIP"), 49u);
  EXPECT_EQ(U("IDWP"), ids[49 % 8]);
}

TEST_F(CurrentRoute, DeletedWaypointsKeepTheProgressOnTheRoute) {
  struct Case {
    const char* what;
    int nPoints;
    U32 inip;
    int removeId;
    U32 wantInip;
    int wantDest;  // index into ids; -1: navigation ended
  } cases[] = {
      {"the last point while heading for it", 4, 3, 3, 2, 2},
      {"a point behind the destination", 5, 3, 1, 2, 3},
      {"the destination", 5, 2, 2, 2, 3},
      {"a point ahead", 5, 2, 4, 2, 2},
      {"the origin's id is not removed", 4, 2, 0, 2, 2},
      {"the only destination", 2, 1, 1, 0, -1},
  };
  for (const Case& c : cases) {
    Begin(c.nPoints);
    SetInip(c.inip);
    // Removing a point behind the boat lowers "INIP" with it: 0 1 2 3 4 at slot 3 without point 1
    // becomes 0 2 3 4 at slot 2, still heading for ids[3]. Removing the destination keeps the
    // slot, unless it was the last, when the point before it takes over.
    T_NAV_vUpdateCurrentRouteArray(ids[c.removeId]);
    EXPECT_EQ(U("INIP"), c.wantInip) << c.what;
    if (c.wantDest >= 0) {
      EXPECT_EQ(U("IDWP"), ids[c.wantDest]) << c.what;
      EXPECT_EQ(T_NAV_pGetCurrentRoute()->anWaypoint[0], ids[0]) << c.what;
    } else {
      EXPECT_EQ(T_NAV_pGetCurrentRoute()->nCount, 0u) << c.what;
    }
  }
}

TEST_F(CurrentRoute, TargetBearingChecksItsPosition) {
  Begin(3);
  SetBoat(1000, 3990000);
  EXPECT_NEAR(T_NAV_vGetTargetBearing(2), 0.0f, 0.01f);
  SetBoat(1000, 4010000);
  EXPECT_NEAR(T_NAV_vGetTargetBearing(1), 180.0f, 0.01f);
  // The boat is north of the whole route, so a real bearing would be 180; 0 can only be the answer
  // for a slot outside the route.
  EXPECT_EQ(T_NAV_vGetTargetBearing(3), 0.0f);
  EXPECT_EQ(T_NAV_vGetTargetBearing(0xFFFFFFFFu), 0.0f);
  POINT a{1000, 4000000};
  EXPECT_EQ(T_NAV_fDistanceBetweenPoints(&a, &a), 0.0f);
}

}  // namespace
