// Starting and ending navigation, arrival, target and grid marks and man
// overboard, on a fresh navigation store with the alarm and menu tasks
// played by their mailboxes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "graphics/g_icons.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "nav/t_nav.h"
#include "nav/t_nav_conf.h"
#include "nav/t_nav_end.h"
#include "nav/t_nav_mob.h"
#include "nav/t_nav_route.h"
#include "nav/t_nav_start.h"
#include "nav/t_nav_target.h"
#include "navdata/navstore_fixture.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_waypoint.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"
#include "system/u_convert.h"
#include "ui/t_alarm.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu.h"

namespace {

// The fixture puts x in ILON and y in ILAT before each test, so a waypoint added at exactly these
// numbers lies at the boat, and one placed elsewhere leaves the boat without a waypoint of its
// own.
constexpr POINT kBoat{1000, 2000};

// The array reference takes only four-letter ids, the fifth char being the terminator. The fetch's
// result is not looked at: v begins as 0xDEAD, so a fetch that writes nothing shows up as that
// value and not as a plausible 0 or 1.
U32 U(const char (&id)[5]) {
  U32 v = 0xDEAD;
  H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
  return v;
}

// Counts runs of the completion routine handed to T_NAV_vOnArrival. It is a global because
// Complete is a plain function with no argument to carry state; SetUp puts it back to 0, so the
// counts in a test start from there.
int g_completions = 0;
void Complete() { g_completions++; }

// Drives the navigation calls directly and looks at three kinds of outcome: database entries read
// through U, waypoints and the route read through At and Route, and messages drained from the
// alarm and menu mailboxes. A drain consumes what it reads, so the order of the Notes, Menus and
// MenuIcons calls within a test matters.
class StartNav : public NavStore {
 protected:
  // Any pending question, route and remembered start are cleared first. TALR and TMNU are then
  // filled with the mailboxes the helpers read, and the target and grid marks are set to none. The
  // drains and the click read come last, to throw away whatever the set-up itself caused.
  void SetUp() override {
    NavStore::SetUp();
    T_NAV_CONF_vReset(0);
    T_NAV_vStopNavigating();
    T_NAV_vForgetRouteStart();
    g_completions = 0;
    H_DATABASE_bUpdateValueS32(FCID("ILON"), kBoat.x, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), kBoat.y, P_NORMAL);
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateValueU32(FCID("ITWP"), NAV_NO_ITEM, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("IGWP"), NAV_NO_ITEM, P_NORMAL);
    Notes();
    Menus();
    pelvar_test_clicks();
  }
  // Drops a pending question before ending things, and stops man overboard only if it is in
  // progress. The mailboxes are emptied last, so messages sent by the stopping calls are not left
  // for the next test.
  void TearDown() override {
    T_NAV_CONF_vReset(0);
    if (T_NAV_bIsMOBInProgress()) T_NAV_vStopMOB();
    T_NAV_vStopNavigating();
    Notes();
    Menus();
  }
  // Returns the new waypoint's id, which the tests compare with IDWP, ITWP and the route's
  // entries. The status matters to what happens later: a temporary waypoint can be freed when
  // navigation ends, while a saved one stays.
  U16 Add(const char* name, S32 x, S32 y, U8 status = WPT_STATUS_SAVED) {
    WAYPOINT w = Wpt(name, x, y, FALSE, status);
    return T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
  }
  // Gives a copy as of this call. To see a status change after a cancel or an arrival, call it
  // again with the same id.
  static WAYPOINT At(U16 id) {
    WAYPOINT w{};
    T_NAV_vCopyWaypoint(id, &w);
    return w;
  }
  // Copies the first nCount ids, so the result stays as it was when the route is later changed or
  // ended. Index 0 is the origin, which may be a start made at the boat.
  static std::vector<U16> Route() {
    const ROUTE_V3* r = T_NAV_pGetCurrentRoute();
    return std::vector<U16>(r->anWaypoint, r->anWaypoint + r->nCount);
  }
  // The texts of the notes and errors sent since the last call.
  static std::vector<std::string> Notes() {
    std::vector<std::string> v;
    // Messages of another command or priority are taken out of the mailbox too, but not reported.
    pelvar_test_drain(M_ALARM, [&](GENERIC_MESSAGE* g) {
      const auto* a = reinterpret_cast<const ALARM_SET_MESSAGE*>(g);
      if (g->Cmd == CMD_ID_SET_ALARM && a->Priority == NAV_UI_ALARM) v.push_back(a->pMessageString);
      return std::string();
    });
    return v;
  }
  // Express items registered (+) and withdrawn (-) since the last call, by
  // English title, with how many panes each.
  static std::map<std::string, int> Menus() {
    std::map<std::string, int> m;
    // Registrations carry the title inside a descriptor and withdrawals carry it directly, hence
    // the two casts. An item put on twelve panes gives one entry with the count 12.
    pelvar_test_drain(M_MENU, [&](GENERIC_MESSAGE* g) {
      if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM)
        m[std::string("+") + reinterpret_cast<MSG_ADD_MENU_ITEM*>(g)->descriptor.pMenuName[0]]++;
      if (g->Cmd == CMD_ID_UNREGISTER_MENU_ITEM)
        m[std::string("-") + reinterpret_cast<MSG_REMOVE_MENU*>(g)->pMenuName[0]]++;
      return std::string();
    });
    return m;
  }
  // The icons of the express items registered since the last call, by
  // English title (each pane's registration the same).
  static std::map<std::string, const ICON*> MenuIcons() {
    // Reads the same mailbox as Menus, so only the first of the two to be called sees a given
    // registration. Withdrawals are dropped.
    std::map<std::string, const ICON*> m;
    pelvar_test_drain(M_MENU, [&](GENERIC_MESSAGE* g) {
      if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
        const auto* a = reinterpret_cast<MSG_ADD_MENU_ITEM*>(g);
        const std::string title = a->descriptor.pMenuName[0];
        // If two panes register the same title with different icons, the entry becomes null and
        // stays null whatever follows, so a comparison with the expected icon fails.
        if (m.count(title) != 0 && m[title] != a->pMenuIcon) m[title] = nullptr;
        else m[title] = a->pMenuIcon;
      }
      return std::string();
    });
    return m;
  }
  // Hands a cursor-east key press straight to the confirmation's key handler. With the save
  // question showing, this is the answer yes.
  static void PressEast() {
    MSG_KEY_CHANGE k{};
    k.key = KEY_MASK_CURSOR;
    k.state = KEY_DOWN;
    k.cursor = CURSOR_EAST;
    T_NAV_CONF_bHandleKeys(&k);
  }
};

// A go-to needs an origin. The first case expects the saved waypoint at the boat to serve as it,
// the second a temporary START, and the cancel must then treat the two differently.
TEST_F(StartNav, AGoToReusesAWaypointAtTheBoatElseMakesStart) {
  struct Case {
    const char* what;
    bool bWaypointAtBoat;
    POINT boat;
  } cases[] = {{"a waypoint lies at the boat", true, kBoat}, {"nothing lies at the boat", false, {1500, 2500}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    H_DATABASE_bUpdateValueS32(FCID("ILON"), c.boat.x, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), c.boat.y, P_NORMAL);
    const U16 there = c.bWaypointAtBoat ? Add("HOME", c.boat.x, c.boat.y) : NAV_NO_ITEM;
    const U16 dest = Add("DEST", 5000, 6000);
    ASSERT_TRUE(T_NAV_bStartCurrentRouteWithWaypt(dest));
    const U16 origin = (U16)U("IOWP");
    EXPECT_EQ(Route(), (std::vector<U16>{origin, dest}));
    EXPECT_EQ(U("INIP"), 1u);
    EXPECT_EQ(U("IDWP"), dest);
    if (c.bWaypointAtBoat) {
      EXPECT_EQ(origin, there);
    } else {
      EXPECT_STREQ(At(origin).sName, "START");
      EXPECT_EQ(At(origin).u8Status, WPT_STATUS_TEMPORARY);
    }
    EXPECT_EQ(Notes(), (std::vector<std::string>{"Navigation started toward waypoint DEST"}));
    EXPECT_EQ(Menus()["+Cancel Navigation"], 1);
    // Cancelling a go-to asks nothing; only the temporary start goes.
    T_NAV_vCancelNavigation();
    EXPECT_EQ(T_NAV_CONF_u32Queued(), 0u);
    EXPECT_EQ(U("INIP"), 0u);
    // The id is looked up again after the cancel: a START made for the go-to is free, while the
    // reused HOME is still saved.
    EXPECT_EQ(At(origin).u8Status, c.bWaypointAtBoat ? WPT_STATUS_SAVED : WPT_STATUS_FREE);
    EXPECT_EQ(At(dest).u8Status, WPT_STATUS_SAVED);
    // HOME goes before the next case, so that it cannot be found as an origin again.
    if (there != NAV_NO_ITEM) T_NAV_bDeleteWaypoint(there, TRUE);
  }
  // No fix: the error, nothing started.
  H_DATABASE_vDeleteEntry(FCID("ILAT"));
  // Removing the latitude alone is enough for the refusal, although ILON still holds a value.
  EXPECT_FALSE(T_NAV_bStartCurrentRouteWithWaypt(Add("FAR", 9000, 9000)));
  EXPECT_EQ(Notes(), (std::vector<std::string>{"GPS Fix required for this operation"}));
  EXPECT_EQ(T_NAV_pGetCurrentRoute()->nCount, 0u);
}

TEST_F(StartNav, APeersWaypointIsNavigatedAsALocalCopy) {
  s_Waypoint[1][5] = Wpt("PEER", 7000, 8000);
  const U16 peer = (1u << 12) | 5;
  // The upper bits of an id name the table row and the low twelve the slot: (1 << 12) | 5 is 4101,
  // slot 5 of row 1. A shift right by 12 gives 1 for the peer and must give 0 for the local copy.
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(peer));
  const U16 copy = (U16)U("IDWP");
  EXPECT_NE(copy, peer);
  EXPECT_EQ(copy >> 12, 0);
  EXPECT_STREQ(At(copy).sName, "PEER");
  EXPECT_EQ(At(copy).u8Status, WPT_STATUS_TEMPORARY);
  EXPECT_EQ(Notes(), (std::vector<std::string>{"Navigation started toward waypoint PEER"}));
}

TEST_F(StartNav, TheFiftiethPointIsTakenAndTheFiftyFirstRefused) {
  std::vector<U16> points;
  // No point falls on the boat: 50 * i + 7 is never 2000. A start is therefore made, and it takes
  // one of the fifty places, so 49 added points fill the route.
  for (int i = 0; i < 50; i++) points.push_back(Add(("P" + std::to_string(i)).c_str(), 100 * i, 50 * i + 7));
  for (int i = 0; i < 49; i++) ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(points[i])) << i;
  EXPECT_EQ(T_NAV_pGetCurrentRoute()->nCount, 50u);
  // Skip and save appeared once the go-to became a route, on all twelve panes.
  const auto menus = Menus();
  // Twelve is one registration for each pane over all 49 additions, so later points must not
  // register the items again.
  EXPECT_EQ(menus.at("+Skip Next Waypoint"), 12);
  EXPECT_EQ(menus.at("+Save Current Route"), 12);
  Notes();
  // The last point again counts as done; a new one is refused.
  EXPECT_TRUE(T_NAV_bWaypointToCurrentRoute(points[48]));
  EXPECT_FALSE(T_NAV_bWaypointToCurrentRoute(points[49]));
  EXPECT_EQ(T_NAV_pGetCurrentRoute()->nCount, 50u);
  EXPECT_EQ(Notes(), (std::vector<std::string>{"Waypoint P48 already in the current route",
                                               "No more waypoints can be added to the route"}));
  // In playback nothing is appended.
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_PLAYBACK, P_NORMAL);
  EXPECT_FALSE(T_NAV_bWaypointToCurrentRoute(points[3]));
}

TEST_F(StartNav, ForwardAndReverseFromTheThirdOfFiveHeadForTheThird) {
  std::vector<U16> p;
  for (int i = 0; i < 5; i++) p.push_back(Add(("R" + std::to_string(i)).c_str(), 3000 + 100 * i, 4000));
  ROUTE_V3 stored{};
  std::snprintf(stored.sName, sizeof stored.sName, "LAKE");
  stored.nCount = 5;
  std::copy(p.begin(), p.end(), stored.anWaypoint);
  const U16 slot = T_NAV_nAddRoute(&stored);
  ASSERT_NE(slot, NAV_NO_ITEM);
  // The travel call gets only the number 0 and the direction, so the route slot and the point to
  // head for are put in the database beforehand.
  H_DATABASE_bUpdateValueS32(FCID("IRT0"), slot, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("ICWP"), p[2], P_NORMAL);
  struct Case {
    BOOLEAN bReverse;
    std::vector<U16> order;
    const char* note;
  } cases[] = {{FALSE, {p[0], p[1], p[2], p[3], p[4]}, "Navigation begun along route LAKE"},
               {TRUE, {p[4], p[3], p[2], p[1], p[0]}, "Navigation begun along route LAKE in reverse"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bReverse ? "reverse" : "forward");
    T_NAV_vTravelCursoredRouteFromPoint(0, c.bReverse);
    std::vector<U16> route = Route();
    ASSERT_EQ(route.size(), 6u);
    route.erase(route.begin());  // the boat's start
    EXPECT_EQ(route, c.order);
    // The third of five is index 3 in both directions once the start stands at index 0: start, R0,
    // R1, R2 forward and start, R4, R3, R2 in reverse.
    EXPECT_EQ(U("INIP"), 3u);
    EXPECT_EQ(U("IDWP"), p[2]);
    EXPECT_EQ((S32)U("CCRT"), (S32)slot);
    EXPECT_EQ(Notes().back(), c.note);
    EXPECT_EQ(pelvar_test_clicks(), "G");
    // The cancel may leave a question waiting, so the question is dropped and navigation stopped
    // outright before the other direction is tried.
    T_NAV_vCancelNavigation();
    T_NAV_CONF_vReset(0);
    T_NAV_vStopNavigating();
  }
}

TEST_F(StartNav, CancellingAsksToSaveOnlyARouteOutsideTheShop) {
  struct Case {
    const char* what;
    // Points added to the route, not its length: the start at the boat comes on top, so 1 makes a
    // go-to of two points and 2 a route of three.
    int nPoints;
    S32 state;  // -1: no system state
    bool bAsks;
  } cases[] = {
      {"a go-to", 1, STATE_NORMAL_RUN, false},
      {"a route of three points", 2, STATE_NORMAL_RUN, true},
      {"a route in the shop", 2, STATE_POINT_OF_SALE, false},
      {"no system state", 2, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The route is built in the normal state every time, since the previous case may have left the
    // shop state or no entry at all. The case's own state is set only afterwards, so that it bears
    // on the cancel alone.
    H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
    for (int i = 0; i < c.nPoints; i++) ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(Add("W", 500 * i + 300, 900)));
    if (c.state < 0) H_DATABASE_vDeleteEntry(FCID("CCST"));
    else H_DATABASE_bUpdateValueS32(FCID("CCST"), c.state, P_NORMAL);
    T_NAV_vCancelNavigation();
    EXPECT_EQ(T_NAV_CONF_u32Queued(), c.bAsks ? 1u : 0u);
    EXPECT_EQ(U("INIP"), c.bAsks ? 1u : 0u) << "navigation goes on until the answer";
    T_NAV_CONF_vReset(0);
    T_NAV_vStopNavigating();
  }
}

TEST_F(StartNav, YesStoresTheRouteWithoutItsOriginAndKeepsItsPoints) {
  // With the table emptied, the saved route lands in slot 0 and gets the name RT001, which the
  // checks below rely on.
  for (U32 i = 0; i < (U32)MAX_ROUTES; i++) T_NAV_bDeleteRoute(i, TRUE);  // an empty route table
  const std::vector<U16> w = {Add("A", 3000, 3000, WPT_STATUS_TEMPORARY), Add("B", 4000, 3000, WPT_STATUS_TEMPORARY),
                              Add("C", 5000, 3000, WPT_STATUS_TEMPORARY)};
  for (U16 id : w) ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(id));
  // The start's id is kept now, because the route is gone once the question has been answered.
  const U16 start = Route()[0];
  ASSERT_EQ(At(start).u8Status, WPT_STATUS_TEMPORARY);
  Notes();
  T_NAV_vCancelNavigation();
  ASSERT_EQ(T_NAV_CONF_pcShownStatement(), Save_Current_Route[0]);
  PressEast();
  EXPECT_EQ(U("INIP"), 0u);
  const ROUTE_V3* saved = T_NAV_pGetRoute(0);
  ASSERT_NE(saved, nullptr);
  EXPECT_STREQ(saved->sName, "RT001");
  // The current route held four ids, the start and the three points; the stored one has just the
  // three, now saved instead of temporary.
  EXPECT_EQ(std::vector<U16>(saved->anWaypoint, saved->anWaypoint + saved->nCount), w);
  for (U16 id : w) EXPECT_EQ(At(id).u8Status, WPT_STATUS_SAVED);
  EXPECT_EQ(At(start).u8Status, WPT_STATUS_FREE);
  EXPECT_EQ(Notes(), (std::vector<std::string>{"Route RT001 Saved"}));
}

TEST_F(StartNav, ArrivalMovesToTheNextLegAndAtTheLastPointEnds) {
  const U16 o = Add("O", 1000, 1000), a = Add("A", 2000, 1000), b = Add("B", 3000, 1000), c = Add("C", 4000, 1000);
  const U16 ids[] = {o, a, b, c};
  // The ids are taken as they stand, with no start put in front, so INIP counts straight into this
  // array: 2 is B, and after the arrival 3 is C with B as the origin.
  ASSERT_TRUE(T_NAV_bBeginCurrentRoute(ids, 4, -1));
  H_DATABASE_bUpdateValueU32(FCID("INIP"), 2, P_NORMAL);
  T_NAV_vOnArrival(Complete);
  EXPECT_EQ(U("INIP"), 3u);
  EXPECT_EQ(U("IOWP"), b);
  EXPECT_EQ(U("IDWP"), c);
  EXPECT_EQ(g_completions, 1);
  // The last point: a route of four asks, its routine waits for the answer.
  T_NAV_vOnArrival(Complete);
  EXPECT_EQ(T_NAV_CONF_u32Queued(), 1u);
  EXPECT_EQ(g_completions, 1);
  T_NAV_CONF_vReset(0);
  // The question was dropped unanswered, yet the completion routine kept from the arrival still
  // runs when navigation ends, taking the count from 1 to 2.
  T_NAV_vEndNavigationOnly();
  EXPECT_EQ(g_completions, 2);
  EXPECT_EQ(U("INIP"), 0u);

  // A go-to's arrival ends at once; its temporary destination goes and the
  // target on it with it, a target elsewhere stays.
  const U16 temp = Add("T", 6000, 1000, WPT_STATUS_TEMPORARY);
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(temp));
  T_NAV_vAddWaypointTarget(temp);
  T_NAV_vOnArrival(Complete);
  EXPECT_EQ(g_completions, 3);
  EXPECT_EQ(U("INIP"), 0u);
  EXPECT_EQ(At(temp).u8Status, WPT_STATUS_FREE);
  EXPECT_EQ(U("ITWP"), NAV_NO_ITEM);
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(c));
  T_NAV_vAddWaypointTarget(a);
  // A null completion routine is accepted. The target on A stays because the go-to was heading for
  // C.
  T_NAV_vOnArrival(nullptr);
  EXPECT_EQ(U("ITWP"), a);
}

TEST_F(StartNav, TargetAndGridExcludeEachOther) {
  const U16 w1 = Add("W1", 100, 100), w2 = Add("W2", 200, 200);
  T_NAV_vAddWaypointTarget(w1);
  EXPECT_EQ(U("ITWP"), w1);
  EXPECT_EQ(pelvar_test_clicks(), "G");
  // The whole map is compared, so a registration or withdrawal of any other item would fail here
  // too.
  EXPECT_EQ(Menus(), (std::map<std::string, int>{{"+Remove Target", 12}}));
  // A grid takes the target's place, silently.
  T_NAV_vAddWaypointGrid(w2);
  EXPECT_EQ(U("IGWP"), w2);
  EXPECT_EQ(U("ITWP"), NAV_NO_ITEM);
  EXPECT_EQ(pelvar_test_clicks(), "");
  EXPECT_EQ(Menus(), (std::map<std::string, int>{{"+Remove Grid", 12}, {"-Remove Target", 12}}));
  T_NAV_vRemoveGrid();
  EXPECT_EQ(U("IGWP"), NAV_NO_ITEM);
  EXPECT_EQ(pelvar_test_clicks(), "G");
  EXPECT_EQ(Menus(), (std::map<std::string, int>{{"-Remove Grid", 12}}));
  // No cursor waypoint: 0xFFFF is the mark, the item comes all the same.
  H_DATABASE_vDeleteEntry(FCID("ICWP"));
  T_NAV_vTargetCursorWaypoint();
  EXPECT_EQ(U("ITWP"), NAV_NO_ITEM);
  EXPECT_EQ(Menus()["+Remove Target"], 12);
}

// The express items that take a mark or man overboard away show their
// icons (they were rows of a title alone).
TEST_F(StartNav, TheRemoveAndCancelItemsCarryTheirIcons) {
  const U16 w1 = Add("W1", 100, 100), w2 = Add("W2", 200, 200);
  // The lambdas capture nothing and so convert to one plain function pointer type; each takes both
  // waypoints and uses the one it needs, or neither.
  const struct {
    const char* title;
    void (*start)(U16, U16);
    const ICON* pIcon;
  } cases[] = {{"Remove Target", [](U16 a, U16) { T_NAV_vAddWaypointTarget(a); }, &RemoveTarg_icon},
               {"Remove Grid", [](U16, U16 b) { T_NAV_vAddWaypointGrid(b); }, &RemoveGrid_icon},
               {"Cancel MOB Navigation", [](U16, U16) { T_NAV_vStartMOB(); }, &MOB_cancel_icon}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    c.start(w1, w2);
    // Draining here in every round keeps one case's registrations out of the next. The grid case
    // also withdraws the target's item, which MenuIcons passes over.
    const auto icons = MenuIcons();
    ASSERT_EQ(icons.count(c.title), 1u);
    EXPECT_EQ(icons.at(c.title), c.pIcon);
    EXPECT_EQ(c.pIcon->nWidth, 32);
    EXPECT_EQ(c.pIcon->nHeight, 32);
  }
}

TEST_F(StartNav, ManOverboardMarksNavigatesAndCancels) {
  H_DATABASE_bUpdateValueU32(FCID("IDTM"), 1781454600u, P_NORMAL);  // 14 June 2026, 16:30 UTC
  H_DATABASE_vDeleteEntry(FCID("SLTZ"));
  // A route under way ends first.
  ASSERT_TRUE(T_NAV_bWaypointToCurrentRoute(Add("AWAY", 9000, 9000)));
  T_NAV_vStartMOB();
  ASSERT_TRUE(T_NAV_bIsMOBInProgress());
  const U16 mob = T_NAV_u16GetMOBWaypoint();
  // A copy from before the cancel, used to check how the mark was made; the status after the
  // cancel is read afresh below.
  const WAYPOINT w = At(mob);
  EXPECT_EQ(w.u8Status, WPT_STATUS_MOB);
  EXPECT_EQ(w.u8Icon, MOB_ICON);
  // The digits are month, day, hour and minute: 06, 14, 16 and 30.
  EXPECT_STREQ(w.sName, "MOB06141630");
  EXPECT_EQ(w.pt.x, kBoat.x);
  EXPECT_EQ(w.pt.y, kBoat.y);
  // The mark is both origin and destination, so the route has two entries for one waypoint and
  // INIP is 1, as in an ordinary go-to.
  EXPECT_EQ(Route(), (std::vector<U16>{mob, mob}));
  EXPECT_EQ(U("INIP"), 1u);
  EXPECT_EQ(U("IOWP"), mob);
  EXPECT_EQ(U("IDWP"), mob);
  EXPECT_EQ(U("ITWP"), mob);
  float lat = 0;
  // Only the entry's presence is checked; the value read is not compared.
  EXPECT_TRUE(H_DATABASE_bFetchFloat(FCID("MOBX"), &lat, nullptr, nullptr));
  EXPECT_EQ(Notes().back(), "MOB navigation started");
  EXPECT_EQ(Menus()["+Cancel MOB Navigation"], 1);
  // A second request changes nothing.
  T_NAV_vStartMOB();
  EXPECT_EQ(T_NAV_u16GetMOBWaypoint(), mob);
  pelvar_test_clicks();
  T_NAV_vCancelMOB();
  EXPECT_FALSE(T_NAV_bIsMOBInProgress());
  EXPECT_EQ(U("INIP"), 0u);
  EXPECT_EQ(U("ITWP"), NAV_NO_ITEM);
  // Cancelling ends the navigation and removes the target, but the waypoint stays as a record of
  // the place.
  EXPECT_EQ(At(mob).u8Status, WPT_STATUS_MOB);
  EXPECT_EQ(pelvar_test_clicks(), "G");
  EXPECT_EQ(Menus()["-Cancel MOB Navigation"], 1);
  // Without a valid time the name is the text alone.
  H_DATABASE_vDeleteEntry(FCID("IDTM"));
  char name[WAYPOINT_NAME_SIZE];
  T_NAV_vCreateMOBName(name);
  EXPECT_STREQ(name, "MOB");
}

TEST_F(StartNav, TheMotorLinksStartIndexIsLimitedToTheRoute) {
  ROUTE_V3 r{};
  std::snprintf(r.sName, sizeof r.sName, "LINK");
  r.nCount = 3;
  for (int i = 0; i < 3; i++) r.anWaypoint[i] = Add(("L" + std::to_string(i)).c_str(), 2000 + 300 * i, 2500);
  struct Case {
    // With three points the last index is 2. Forward from 200 is held to 2, leaving L2 and the
    // boat's start, 2 points; forward from 0 gives all three and the start, 4. In reverse both 0
    // and 200 give the whole route and the start.
    BOOLEAN bReverse;
    U16 start;
    size_t points;  // with the boat's start
  } cases[] = {{FALSE, 200, 2}, {TRUE, 200, 4}, {FALSE, 0, 4}, {TRUE, 0, 4}, {FALSE, 0xFFFF, 2}};
  for (const Case& c : cases) {
    T_NAV_vTravelRoute(&r, NAV_NO_ITEM, c.start, c.bReverse, nullptr);
    EXPECT_EQ(Route().size(), c.points) << "start " << c.start << (c.bReverse ? " reverse" : " forward");
    T_NAV_CONF_vReset(0);
    T_NAV_vStopNavigating();
  }
}

}  // namespace

// With the trolling motor navigating, a waypoint picked from a list is
// taken only within its reach, a quarter of a statute mile from the boat;
// one beyond it gets the note and the refused click, and nothing else.
TEST_F(StartNav, ThePointPickerGivesTheMotorOnlyWaypointsWithinItsReach) {
  U_CONVERT_vInitialiseConversionUtility();
  H_DATABASE_bUpdateEverythingBoolean(FCID("GLNE"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  // A quarter of a statute mile is about 402 m, so 380 and 430 lie close on either side of the
  // limit. The boat is 2 km from the equator, where Mercator metres are practically true metres,
  // so dx can be read as the distance.
  struct Case {
    const char* what;
    S32 dx;  // metres east of the boat
    bool bTaken;
  } cases[] = {{"100 m off", 100, true}, {"380 m off", 380, true}, {"430 m off", 430, false}, {"2 km off", 2000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Ends what the previous case started, so that the empty route checked for a refused point is
    // due to this pick alone.
    T_NAV_vStopNavigating();
    Notes();
    pelvar_test_clicks();
    const U16 w = Add("PICK", kBoat.x + c.dx, kBoat.y);
    ST_POINT_TYPE_INDEX e{};
    e.nIndex = w;
    e.nType = 0;
    T_NAV_vGoToPoint(&e);
    if (c.bTaken) {
      // Handed to the motor link, which steers the motor there.
      EXPECT_EQ(pelvar_test_clicks(), "G");
      // No note is expected for a point that is taken; one that does come fails the test and shows
      // its text.
      for (const std::string& n : Notes()) ADD_FAILURE() << n;
    } else {
      EXPECT_EQ(T_NAV_pGetCurrentRoute()->nCount, 0u);
      EXPECT_EQ(pelvar_test_clicks(), "B");
      EXPECT_EQ(Notes(), std::vector<std::string>{"Selected location is too far for Glidra navigation"});
    }
  }
  // Turned off again so that the motor's limit does not reach past this test.
  H_DATABASE_bUpdateEverythingBoolean(FCID("GLNE"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}
