// Marks and the waypoint and route menu actions on a fresh navigation
// store, with the alarm task played by its mailbox (the notes) and the
// tones read from their semaphores.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "nav/t_nav.h"
#include "nav/t_nav_actions.h"
#include "nav/t_nav_keys.h"
#include "nav/t_nav_mark.h"
#include "nav/t_nav_route.h"
#include "nav/t_nav_start.h"
#include "nav/t_nav_wpt_actions.h"
#include "navdata/navstore_fixture.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_waypoint.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"
#include "ui/t_alarm.h"

namespace {

// Each case offsets its position from this point, so every mark in a test lands on a place of its
// own; a second mark on the same place would store nothing.
constexpr POINT kBoat{120000, 6500000};

class Marks : public NavStore {
 protected:
  // The order matters: the base store comes first, then the database items the mark actions read,
  // and last the mailbox and tones are emptied so a test sees only what it caused itself.
  void SetUp() override {
    NavStore::SetUp();
    T_NAV_vStopNavigating();
    // The item carries M_ALARM, the mailbox Notes() drains, and never times out, so notes posted
    // late in a test still have a destination.
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    Boat(kBoat);
    H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), FALSE, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), CHART_VIEW_PRIORITY, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("CVAS"), SPLIT_FULL_WINDOW, P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FCID("IDEP"), 4.5f, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SWDI"), 0, P_NORMAL);
    Notes();
    pelvar_test_clicks();
  }
  void TearDown() override {
    T_NAV_vStopNavigating();
    Notes();
  }
  static void Boat(POINT p) {
    H_DATABASE_bUpdateValueS32(FCID("ILON"), p.x, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), p.y, P_NORMAL);
  }
  // The cursor stays active until ICAC is set back to FALSE; moving the boat does not end it.
  static void Cursor(POINT p) {
    H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("ICLN"), p.x, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("ICLT"), p.y, P_NORMAL);
  }
  // Reading empties the mailbox, so each call returns only the notes since the last one, and a
  // bare call serves to discard them. Messages that are not alarms of NAV_UI_ALARM priority are
  // dropped without a trace.
  static std::vector<std::string> Notes() {
    std::vector<std::string> v;
    pelvar_test_drain(M_ALARM, [&](GENERIC_MESSAGE* g) {
      const auto* a = reinterpret_cast<const ALARM_SET_MESSAGE*>(g);
      // Cmd is tested first, so the alarm fields are read only from a message that is a set-alarm.
      if (g->Cmd == CMD_ID_SET_ALARM && a->Priority == NAV_UI_ALARM) v.push_back(a->pMessageString);
      return std::string();
    });
    return v;
  }
  // The own waypoints stored, slot by slot.
  static std::vector<WAYPOINT> Stored() {
    std::vector<WAYPOINT> v;
    // The index is an upper bound, not a count: deleted waypoints leave free slots below it, which
    // are skipped.
    for (int i = 0; i < s_nMaxUsedWaypointIndex[0]; i++)
      if (s_Waypoint[0][i].u8Status != WPT_STATUS_FREE) v.push_back(s_Waypoint[0][i]);
    return v;
  }
  static U32 U(const char (&id)[5]) {
    // If the fetch writes nothing, this value remains and fails a comparison with a real slot
    // number.
    U32 v = 0xDEAD;
    H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
    return v;
  }
};

// Depths are stored in centimetres in 16 bits: 4.5 m gives 450, 12.345 m rounds to 1235, and 700 m
// would be 70000, so it is held at 65535.
TEST_F(Marks, MarkTakesTheCursorOrTheBoatWithItsDepth) {
  struct Case {
    const char* what;
    LAYER_ID view;
    SPLIT_WINDOW_TYPE split;
    bool bCursor;
    float fDepthItem;  // IDEP, or ICDP under the sonar cursor
    POINT expected;
    U16 u16Depth;
  } cases[] = {
      {"the boat, 4.5 m", CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, false, 4.5f, kBoat, 450},
      {"the boat over 700 m", CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, false, 700.0f, {kBoat.x + 10, kBoat.y}, 65535},
      {"the chart cursor, depth 0", CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, true, 12.0f, {kBoat.x + 500, kBoat.y + 300}, 0},
      {"the sonar cursor over 700 m", SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW, true, 700.0f, {kBoat.x - 40, kBoat.y}, 65535},
      {"the sonar cursor, 12.345 m", SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW, true, 12.345f, {kBoat.x - 80, kBoat.y}, 1235},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = Stored().size();
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), c.view, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("CVAS"), c.split, P_NORMAL);
    if (c.bCursor) {
      Cursor(c.expected);
      // Both items are set for the chart cursor too. Its case offers 12 m in ICDP and still
      // expects 0, which shows that only the sonar cursor's depth is used.
      H_DATABASE_bUpdateValueBoolean(FCID("ICLV"), TRUE, P_NORMAL);
      H_DATABASE_bUpdateValueFloat(FCID("ICDP"), c.fDepthItem, P_NORMAL);
    } else {
      H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), FALSE, P_NORMAL);
      Boat(c.expected);
      H_DATABASE_bUpdateValueFloat(FCID("IDEP"), c.fDepthItem, P_NORMAL);
    }
    T_NAV_vHandleMark();
    ASSERT_EQ(Stored().size(), before + 1);
    const U16 id = T_NAV_nFindWaypointAtPosition(c.expected, FALSE);
    ASSERT_NE(id, NAV_NO_ITEM);
    const WAYPOINT& w = s_Waypoint[0][id];
    EXPECT_EQ(w.u16Depth, c.u16Depth);
    EXPECT_EQ(w.u8Status, WPT_STATUS_SAVED);
    // The store picks the name, so the expected text is built from the stored waypoint.
    EXPECT_EQ(Notes(), (std::vector<std::string>{std::string("Waypoint ") + w.sName + " Created"}));
    EXPECT_EQ(pelvar_test_clicks(), "G");
    if (c.bCursor) {
      EXPECT_EQ(U("ICWP"), id) << "the new waypoint is the cursor's";
    }
    // With the boat back at kBoat, where the first case left a waypoint, a cursor case that
    // wrongly marked the boat would add nothing and fail the count.
    Boat(kBoat);
  }
}

TEST_F(Marks, ASecondMarkAtTheSamePlaceNamesTheFirst) {
  T_NAV_vHandleMark();
  ASSERT_EQ(Stored().size(), 1u);
  const std::string name = Stored()[0].sName;
  // The first mark's note and tone are discarded here, so the checks below see the second mark
  // alone.
  Notes();
  pelvar_test_clicks();
  T_NAV_vHandleMark();
  EXPECT_EQ(Stored().size(), 1u);
  EXPECT_EQ(Notes(), (std::vector<std::string>{"Waypoint " + name + " already exists at this location"}));
  // The tone is the same as for a stored mark; only the note tells the two apart.
  EXPECT_EQ(pelvar_test_clicks(), "G");
}

TEST_F(Marks, IconNameAndThePlacesWithoutAPosition) {
  // Icon 71, the position-hold icon: a Pinhold note; a long name keeps 11.
  T_NAV_vHandleNamedMarkWithIcon("ABCDEFGHIJKLMNO", PINHOLD_ICON, nullptr, nullptr);
  ASSERT_EQ(Stored().size(), 1u);
  EXPECT_STREQ(Stored()[0].sName, "ABCDEFGHIJK");
  EXPECT_EQ(Stored()[0].u8Icon, PINHOLD_ICON);
  EXPECT_EQ(Notes(), (std::vector<std::string>{"Pinhold ABCDEFGHIJK Created"}));

  // Without a fix and without a cursor: nothing stored, the fix error.
  H_DATABASE_vDeleteEntry(FCID("ILAT"));
  pelvar_test_clicks();
  POINT pt{};
  // Starting from TRUE proves that the call itself writes the FALSE.
  BOOLEAN bValid = TRUE;
  T_NAV_vHandleNamedMarkWithIcon("X", 0, &pt, &bValid);
  EXPECT_FALSE(bValid);
  EXPECT_EQ(Stored().size(), 1u);
  EXPECT_EQ(Notes(), (std::vector<std::string>{"GPS Fix required for this operation"}));
  EXPECT_EQ(pelvar_test_clicks(), "B");
  // The data manager's own position needs no fix.
  POINT own{kBoat.x + 77, kBoat.y};
  // ILAT is still deleted here and bValid still FALSE, so the TRUE below comes from this call. The
  // icon is again PINHOLD_ICON, yet the note says Waypoint, not Pinhold.
  T_NAV_vHandleNamedMarkWithoutUpdatingPos("OWN", PINHOLD_ICON, &own, &bValid);
  EXPECT_TRUE(bValid);
  ASSERT_EQ(Stored().size(), 2u);
  EXPECT_EQ(Notes(), (std::vector<std::string>{"Waypoint OWN Created"}));

  // A cursor in a view that offers no position: refused, nothing asked.
  Cursor(POINT{kBoat.x + 900, kBoat.y});
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), NO_VIEW_PRIORITY, P_NORMAL);
  // Clears the tone left by the mark above, so the B belongs to the refused position.
  pelvar_test_clicks();
  EXPECT_FALSE(T_NAV_vGetPosBeforeMark(&pt));
  EXPECT_EQ(pelvar_test_clicks(), "B");
  EXPECT_TRUE(Notes().empty());
}

TEST_F(Marks, DeletingAWaypointAndTheLastSavedRoute) {
  WAYPOINT a = Wpt("A", 1000, 1000), b = Wpt("B", 2000, 2000), c = Wpt("C", 3000, 3000);
  const U16 ia = T_NAV_u16WaypointAdd(&a, TRUE, FALSE);
  const U16 ib = T_NAV_u16WaypointAdd(&b, TRUE, FALSE);
  const U16 ic = T_NAV_u16WaypointAdd(&c, TRUE, FALSE);
  ROUTE r{};
  std::strcpy(r.sName, "R1");
  // Only A and B are in the route, which leaves C free to be deleted.
  r.nCount = 2;
  r.anWaypoint[0] = ia;
  r.anWaypoint[1] = ib;
  const U16 ir = T_NAV_u16RouteAdd(&r);
  ASSERT_NE(ir, NAV_NO_ITEM);

  // A waypoint of a stored route stays.
  H_DATABASE_bUpdateValueU32(FCID("CLWC"), ia, P_NORMAL);
  pelvar_test_clicks();
  T_NAV_vDeleteLastWaypoint();
  EXPECT_EQ(Stored().size(), 3u);
  EXPECT_EQ(Notes(), (std::vector<std::string>{"Waypoint cannot be deleted because it is used in a route"}));
  EXPECT_EQ(pelvar_test_clicks(), "B");
  // One no route uses goes.
  H_DATABASE_bUpdateValueU32(FCID("ICWP"), ic, P_NORMAL);
  T_NAV_vDeleteCursorWaypoint();
  EXPECT_EQ(Stored().size(), 2u);
  EXPECT_EQ(pelvar_test_clicks(), "G");

  // The last saved route: kept while it is travelled, deleted otherwise.
  H_DATABASE_bUpdateValueS32(FCID("CLRT"), ir, P_NORMAL);
  // Travelling the route is what blocks its deletion; CLRT names it for both attempts below.
  T_NAV_vTravelSavedRoute(ir, 0, FALSE);
  ASSERT_TRUE(T_NAV_bIsRouteActive(ir));
  pelvar_test_clicks();
  T_NAV_vDeleteLastSavedRoute();
  // A count of 0 is how a deleted route shows in its slot, so a nonzero count means it survived.
  EXPECT_NE(T_NAV_pGetRoute(ir)->nCount, 0u) << "the route being travelled was deleted";
  EXPECT_EQ(pelvar_test_clicks(), "B");
  // Once navigation stops, the same call with the same CLRT goes through.
  T_NAV_vStopNavigating();
  T_NAV_vDeleteLastSavedRoute();
  EXPECT_EQ(T_NAV_pGetRoute(ir)->nCount, 0u);
}

}  // namespace
