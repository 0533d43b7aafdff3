// The navigation task's items that follow what is on the cards, under the
// cursor or on the boat's network: the express items of the cursored
// waypoint and of the routes through it, "Cursor To", the lake chart
// layer lists, the chart and sonar combination views and the AIS menu.
// The menu and view tasks are played by a capturing mailbox whose messages
// are replayed into a model of what those tasks would hold.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "chart/t_chart_layer.h"
#include "common/db_msg.h"
#include "common/menu_priority.h"
#include "graphics/g_icons.h"
#include "graphics/u_view.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "nav/t_nav.h"
#include "nav/t_nav_actions.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_ais.h"
#include "nav/t_nav_chartmenu.h"
#include "nav/t_nav_combo.h"
#include "nav/t_nav_end.h"
#include "nav/t_nav_route.h"
#include "nav/t_nav_start.h"
#include "nav/t_nav_texts.h"
#include "nav/t_nav_views.h"
#include "nav/t_nav_wpt_actions.h"
#include "nav/t_nav_xmenu.h"
#include "navdata/navstore_fixture.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_waypoint.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "system/u_convert.h"
#include "ui/u_menu.h"

namespace {

using Pane = std::pair<LAYER_ID, SPLIT_WINDOW_TYPE>;

// What the menu and view tasks would hold after the messages.
struct Model {
  // Express items by pane, title and item id; main and sub-menu items by
  // tab or sub menu and title.
  // (The menu task knows an item by the address of its title table.)
  std::map<std::tuple<LAYER_ID, SPLIT_WINDOW_TYPE, std::string, FOURCHARID>, MENU_DESCRIPTOR> hot;
  // Holds the address of the title table behind each entry of hot. The key of hot has only the
  // title text, and two different tables can carry the same text, so replacing and removing
  // express items compares these addresses instead.
  std::map<std::tuple<LAYER_ID, SPLIT_WINDOW_TYPE, std::string, FOURCHARID>, LANG_TEXT> tables;
  // Tab items and sub-menu items share this map, with the text of the tab or sub menu first. "AIS"
  // is thus an item under "Accessories" and also the first half of the key for the items inside
  // it.
  std::map<std::pair<std::string, std::string>, MENU_DESCRIPTOR> main;
  std::set<Pane> views;
  std::set<LAYER_ID> overlays;
  // Counts register messages, not items held: an item registered again counts twice, and an INFO
  // list item counts although no map stores it.
  int registrations = 0;

  // Takes the first text of a title table as its name. A null table gives an empty string, so
  // absent choices can be compared without a crash.
  static std::string Name(LANG_TEXT t) { return t != nullptr ? t[0] : ""; }
  // Replays the queued messages in the order they were sent until the mailbox hands back null. The
  // model keeps its state between calls, so a test that drains after each step sees the combined
  // effect of the steps so far.
  void Drain(MBOX box) {
    while (RTXCMSG* p = L_MBOX_Receive(box)) {
      const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(p);
      switch (g->Cmd) {
        case CMD_ID_REGISTER_MENU_ITEM: {
          const auto* m = reinterpret_cast<const MSG_ADD_MENU_ITEM*>(p);
          registrations++;
          const std::string title = Name(m->descriptor.pMenuName);
          // The four-character id is read from the action list parameters, so it is taken for that
          // control type alone. Items of other types are stored under id 0, which is why the tests
          // look up "Base Layer" with 0.
          const FOURCHARID id = m->descriptor.control == M_ACTION_LIST ? m->descriptor.parameters.actionList.FourCharId
                                                                       : 0;
          // The first name that is set decides where the item goes: tab, then sub menu. With
          // neither, it is an express item unless it names an INFO menu; those are counted above
          // and otherwise dropped.
          if (m->pTabName != nullptr)
            main[{Name(m->pTabName), title}] = m->descriptor;
          else if (m->pSubMenuName != nullptr)
            main[{Name(m->pSubMenuName), title}] = m->descriptor;
          else if (m->pInfoMenuName == nullptr) {
            // A title table registered again in a pane replaces the item there.
            for (auto it = hot.begin(); it != hot.end();)
              it = std::get<0>(it->first) == m->view && std::get<1>(it->first) == m->splitType &&
                           tables[it->first] == m->descriptor.pMenuName
                       ? hot.erase(it)
                       : std::next(it);
            // Stored after the loop above has erased the pane's entry for the same table. The id
            // is part of the key, so without that erase an item registered again under a new id
            // would sit beside its old self.
            hot[{m->view, m->splitType, title, id}] = m->descriptor;
            tables[{m->view, m->splitType, title, id}] = m->descriptor.pMenuName;
          }
          break;
        }
        case CMD_ID_UNREGISTER_MENU_ITEM: {
          const auto* m = reinterpret_cast<const MSG_REMOVE_MENU*>(p);
          // A tab item is removed by its texts. An express item has no id in this message, so the
          // loop below takes out whatever the pane holds under that title table, whichever id it
          // was registered with.
          if (m->pTabName != nullptr) {
            main.erase({Name(m->pTabName), Name(m->pMenuName)});
            break;
          }
          for (auto it = hot.begin(); it != hot.end();)
            it = std::get<0>(it->first) == m->view && std::get<1>(it->first) == m->splitType &&
                         tables[it->first] == m->pMenuName
                     ? hot.erase(it)
                     : std::next(it);
          break;
        }
        case CMD_ID_REGISTER_LAYER: {
          const auto* m = reinterpret_cast<const MSG_REGISTER_LAYER*>(p);
          // USED_BY_NONE marks a view of its own, stored with its place in the split window. Any
          // other value makes the layer an overlay, stored by layer alone.
          if (m->where_used == USED_BY_NONE)
            views.insert({m->layer, m->eLocation});
          else
            overlays.insert(m->layer);
          break;
        }
        case CMD_ID_UNREGISTER_LAYER: {
          // The message is not tested for view or overlay. Both sets are tried, and erasing a key
          // that is not there changes nothing.
          const auto* m = reinterpret_cast<const MSG_UNREGISTER_LAYER*>(p);
          views.erase({m->layer, m->eLocation});
          overlays.erase(m->layer);
          break;
        }
        default: break;
      }
      // The receiver owns the message. It is freed here for ignored commands too, and after the
      // cases above have copied the descriptor out of it by value.
      H_MEMORY_vFree(p);
    }
  }
  // Finds one item by its exact pane, title and id, or returns null. The pointer leads into the
  // map, so use it before the next Drain, which may erase or replace the entry.
  const MENU_DESCRIPTOR* Hot(Pane p, const std::string& title, FOURCHARID id) const {
    auto it = hot.find({p.first, p.second, title, id});
    return it == hot.end() ? nullptr : &it->second;
  }
  // Counts the items with this title over all panes, not distinct panes. Three route slots on the
  // one chart pane give Panes("Route") == 3, while one item repeated on ten panes gives 10.
  int Panes(const std::string& title) const {
    int n = 0;
    for (const auto& [k, d] : hot) n += std::get<2>(k) == title;
    return n;
  }
  // Valid for action lists alone, since it reads that member of the parameters. The order of the
  // result is the order of the choices, so an index found here also fits the bConfirm array.
  std::vector<std::string> Choices(const MENU_DESCRIPTOR& d) const {
    std::vector<std::string> v;
    const M_ACTION_LIST_PARAMETERS& a = d.parameters.actionList;
    for (U32 i = 0; i < a.numberChoices; i++) v.push_back(Name(a.pActionListChoices[i]));
    return v;
  }
};

constexpr Pane kChart{CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW};
// Each id is used in two ways: as the id of the slot's express item, and as the database entry
// that holds the slot's route number. The fifth character is the terminating zero.
constexpr char kSlots[5][5] = {"IRT0", "IRT1", "IRT2", "IRT3", "IRT4"};
const std::vector<std::string> kFour = {"Travel Forward", "Travel Reverse", "Edit", "Delete"};
const std::vector<std::string> kTwo = {"Edit", "Delete"};

// ---- Cursored items on a real store -------------------------------------------------------------

class CursorMenus : public NavStore {
 protected:
  // Makes the database entries these menus depend on, after the base class has set up the store.
  // "TMNU" names the mailbox to which menu messages go, so it has to exist before the first
  // registration.
  void SetUp() override {
    NavStore::SetUp();
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingS32(FCID("CVEW"), CHART_VIEW_PRIORITY, P_NORMAL, D_SIGNED32, nullptr,
                                    DB_TIMEOUT_NEVER);
    // -1 stands for no route being travelled; Travel() later writes a route number over it.
    H_DATABASE_bUpdateEverythingS32(FCID("CCRT"), -1, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingBoolean(FCID("GLNE"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    // The reset comes before the drain so that any messages it sends are thrown away with the old
    // ones. The model is then replaced and the recorded clicks are read once to empty them, so a
    // test sees its own effects alone.
    T_NAV_vResetCursorMenus();
    m.Drain(M_MENU);
    m = Model{};
    pelvar_test_clicks();
  }
  void TearDown() override {
    // The cursor and menu state lives outside the fixture and would otherwise carry over into the
    // next test. The drain comes last to free what these calls send.
    T_NAV_vUpdateCursorWaypoint(NO_CURSOR_WAYPOINT);
    T_NAV_vUnregister_CursorTo_Waypoint_Menu();
    T_NAV_vResetCursorMenus();
    m.Drain(M_MENU);
  }
  // Returns the number under which the store filed the waypoint. The tests pass it on to routes
  // and to the cursor.
  U16 Add(const char* name, S32 x, S32 y, U8 u8Icon = 0) {
    WAYPOINT w = Wpt(name, x, y);
    w.u8Icon = u8Icon;
    return T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
  }
  // The points are waypoint numbers in travel order and have to fit into anWaypoint, as the copy
  // does not check the count. Returns the route's number, or NAV_NO_ITEM when it could not be
  // stored.
  U16 AddRoute(const char* name, std::vector<U16> points, U32 u32Time) {
    ROUTE_V3 r{};
    std::snprintf(r.sName, sizeof r.sName, "%s", name);
    r.nCount = (U16)points.size();
    r.u32DateTime = u32Time;
    std::copy(points.begin(), points.end(), r.anWaypoint);
    return T_NAV_nAddRoute(&r);
  }
  // Sets the route being travelled by writing the database entry directly, without starting
  // navigation; -1 means none. Items already registered are not touched here.
  static void Travel(S32 r) {
    H_DATABASE_bUpdateValueS32(FCID("CCRT"), r, P_NORMAL);
  }
  void Drain() { m.Drain(M_MENU); }
  // A slot without an item gives an empty list, so a comparison with kFour or kTwo fails with a
  // readable message instead of following a null pointer.
  std::vector<std::string> SlotChoices(int n) {
    const MENU_DESCRIPTOR* d = m.Hot(kChart, "Route", FCID(kSlots[n]));
    return d != nullptr ? m.Choices(*d) : std::vector<std::string>{};
  }
  Model m;
};

TEST_F(CursorMenus, ThreeRoutesThroughTheCursoredWaypointTheSecondTravelled) {
  const U16 w = Add("HUB", 1000, 1000);
  const U16 a = Add("A", 2000, 1000), b = Add("B", 3000, 1000), c = Add("C", 4000, 1000);
  // HUB is the last point of R0, the first of R1 and the middle one of R2, so a route has to be
  // found wherever the waypoint stands in it.
  const U16 r0 = AddRoute("R0", {a, w}, 300), r1 = AddRoute("R1", {w, b}, 200), r2 = AddRoute("R2", {c, w, a}, 100);
  ASSERT_NE(r0, NAV_NO_ITEM);
  ASSERT_NE(r2, NAV_NO_ITEM);
  T_NAV_vUpdateCursorWaypoint(w);
  Drain();
  std::vector<S32> slots;
  for (int n = 0; n < 5; n++) slots.push_back(T_NAV_s32CursorRouteSlot(n));
  // Compared as a set, because the order in which the routes are dealt to the slots is not part of
  // what is tested. Later steps use the order found here.
  EXPECT_EQ(std::set<S32>(slots.begin(), slots.begin() + 3), (std::set<S32>{r0, r1, r2}));
  ASSERT_NE(m.Hot(kChart, "Waypoint", FCID("ICWP")), nullptr);
  EXPECT_EQ(m.Choices(*m.Hot(kChart, "Waypoint", FCID("ICWP"))),
            (std::vector<std::string>{"Edit", "Delete", "Target", "Grid"}));

  // The route in the second slot is travelled: only Edit and Delete there.
  const S32 travelled = slots[1];
  Travel(travelled);
  // Leaving the waypoint and coming back makes the items register again, now with the travelled
  // route in "CCRT". The expectations below rely on the routes being dealt in the same order as
  // before.
  T_NAV_vUpdateCursorWaypoint(NO_CURSOR_WAYPOINT);
  T_NAV_vUpdateCursorWaypoint(w);
  Drain();
  EXPECT_EQ(SlotChoices(0), kFour);
  EXPECT_EQ(SlotChoices(1), kTwo);
  EXPECT_EQ(SlotChoices(2), kFour);
  EXPECT_EQ(m.Panes("Route"), 3);
  // With three routes, slots 3 and 4 are unused. Their database entries are checked too, since a
  // missing menu item alone would not show a stale route number.
  for (int n : {3, 4}) EXPECT_EQ(pelvar_test_s32(kSlots[n], 99), -1) << kSlots[n];
  const MENU_DESCRIPTOR* d = m.Hot(kChart, "Route", FCID("IRT1"));
  ASSERT_NE(d, nullptr);
  // Index 1 is "Delete" because this slot has the two-item list. In the four-item list "Delete"
  // would be index 3.
  EXPECT_TRUE(d->parameters.actionList.bConfirm[1]) << "Delete asks first";

  // Deleting the travelled route from its item is refused, with the data
  // manager's note (to the alarm task).
  H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  // The argument is the slot, not the route number. "TALR" is set up just before, so that the
  // note's message has a mailbox to go to.
  T_NAV_vDeleteCursoredRoute(1);
  EXPECT_EQ(pelvar_test_clicks(), "B");
  char note[256] = {};
  T_NAV_vGetNavUINote(note, sizeof note, nullptr);
  EXPECT_STREQ(note, "This Route is in use and cannot be deleted");
  // The alarm messages are taken out and ignored, as the note's text has been checked already. The
  // entry is then removed, leaving the rest of the test without an alarm mailbox.
  pelvar_test_drain(M_ALARM, [](GENERIC_MESSAGE*) { return std::string(); });
  H_DATABASE_vDeleteEntry(FCID("TALR"));
  ROUTE_V3 still{};
  T_NAV_vCopyRoute((U32)travelled, &still);
  // The expected count depends on which route landed in the second slot: R0 and R1 have two
  // points, R2 has three.
  EXPECT_EQ(still.nCount, travelled == r0 ? 2 : travelled == r1 ? 2 : 3) << "the route is still stored";

  // Navigation over: deleting the second slot's route deals the others again.
  Travel(-1);
  T_NAV_vUpdateCursorWaypoint(NO_CURSOR_WAYPOINT);
  T_NAV_vUpdateCursorWaypoint(w);
  Drain();
  // The cursor is not moved after this call, so the new deal checked below has to come from the
  // deletion itself.
  T_NAV_vDeleteCursoredRoute(1);
  Drain();
  // Slots 0 and 2 held the routes that survive. They now fill slots 0 and 1 in either order, hence
  // the set.
  std::set<S32> left{slots[0], slots[2]};
  EXPECT_EQ((std::set<S32>{T_NAV_s32CursorRouteSlot(0), T_NAV_s32CursorRouteSlot(1)}), left);
  for (int n : {2, 3, 4}) EXPECT_EQ(T_NAV_s32CursorRouteSlot(n), -1) << n;
  EXPECT_EQ(m.Panes("Route"), 2);
  EXPECT_EQ(SlotChoices(0), kFour);
  EXPECT_EQ(SlotChoices(1), kFour);

  // The cursor leaves: no waypoint or route item, every slot id -1.
  T_NAV_vUpdateCursorWaypoint(NO_CURSOR_WAYPOINT);
  Drain();
  EXPECT_EQ(m.Panes("Route"), 0);
  EXPECT_EQ(m.Panes("Waypoint"), 0);
  for (const auto& id : kSlots) EXPECT_EQ(pelvar_test_s32(id, 99), -1) << id;
}

TEST_F(CursorMenus, ReverseOfTheTravelledRouteIsWithdrawnWhenARouteStartsBeingTravelled) {
  const U16 a = Add("A", 2000, 1000), b = Add("B", 3000, 1000);
  const U16 r0 = AddRoute("R0", {a, b}, 300), r1 = AddRoute("R1", {b, a}, 200);
  ASSERT_NE(r0, NAV_NO_ITEM);
  ASSERT_NE(r1, NAV_NO_ITEM);
  // Each way of starting a stored route: the "Reverse" of the route travelled
  // before (as the navigation inputs register it on every navigation pane)
  // goes on every pane, so that it comes back for the new route only.
  struct Case {
    const char* what;
    // A plain function pointer is enough, since the lambdas below capture nothing and get the
    // route as their argument.
    void (*start)(U16 route);
  } cases[] = {
      {"saved route", [](U16 r) { T_NAV_vTravelSavedRoute(r, 0, FALSE); }},
      {"saved route in reverse", [](U16 r) { T_NAV_vTravelSavedRoute(r, 0, TRUE); }},
      {"memory route", [](U16 r) {
         // Travels a copy held in memory rather than the stored route's number, so the withdrawal
         // is tested without a saved route being named in the call.
         ROUTE_V3 copy{};
         T_NAV_vCopyRoute(r, &copy);
         T_NAV_vTravelMemoryRoute(&copy, 0, FALSE);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // R0 is marked as travelled while R1 is started below, so the "Reverse" on the panes belongs
    // to the earlier route.
    Travel(r0);
    for (const VIEW_AND_SPLIT& p : s_aNavViews)
      U_MENU_bRegisterHotActionMenu(Reverse, &route_icon, MENU_CURRENT_ACTIVE_ROUTE, T_NAV_vReverseRoute, FALSE,
                                    M_BASIC, p.eView, p.eSplit);
    Drain();
    // Makes sure the items are really there first; without this the zero expected after the start
    // would prove nothing.
    ASSERT_EQ(m.Panes("Reverse"), NAV_VIEW_COUNT);
    c.start(r1);
    Drain();
    EXPECT_EQ(m.Panes("Reverse"), 0);
    // Ends the navigation just started, so that the next case begins without it, and drains its
    // messages before "Reverse" is registered again.
    T_NAV_vEndNavigationNow();
    Drain();
  }
}

TEST_F(CursorMenus, PinholdIsOfferedWhileTheMotorNavigatesAndNeverAtThePinholdMark) {
  struct Case {
    BOOLEAN bGlidra;
    U8 u8Icon;
    // Numbers of choices expected in the two lists. Plain items have 4 and 5; with "GLNE" TRUE
    // both gain one, giving 5 and 6; with icon 71 they fall back to 4 and 5 although "GLNE" is
    // still TRUE.
    size_t cursored, last;
  } cases[] = {{FALSE, 0, 4, 5}, {TRUE, 0, 5, 6}, {TRUE, 71, 4, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "GLNE " << (int)c.bGlidra << " icon " << (int)c.u8Icon);
    H_DATABASE_bUpdateValueBoolean(FCID("GLNE"), c.bGlidra, P_NORMAL);
    // The position is worked out from the case so that no two marks coincide: (1500, 1500), (1500,
    // 1510) and, for icon 71, (8600, 1510).
    const U16 w = Add("MARK", 1500 + 100 * c.u8Icon, 1500 + 10 * c.bGlidra, c.u8Icon);
    T_NAV_vUpdateCursorWaypoint(w);
    // The registration in the next step takes no argument, so the waypoint it is about has to be
    // in "CLWC" beforehand.
    H_DATABASE_bUpdateEverythingU32(FCID("CLWC"), w, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
    T_NAV_vRegister_Last_Waypoint_Menu();
    Drain();
    const MENU_DESCRIPTOR* d = m.Hot(kChart, "Waypoint", FCID("ICWP"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(m.Choices(*d).size(), c.cursored);
    const MENU_DESCRIPTOR* last = m.Hot(kChart, "Waypoint", FCID("CLWC"));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(m.Choices(*last).size(), c.last);
    EXPECT_EQ(m.Choices(*last)[2], "Go To");
    int panes = 0;
    // Counted by id because the cursored item has the title "Waypoint" as well, and Panes() would
    // add the two together.
    for (const auto& [k, desc] : m.hot) panes += std::get<3>(k) == FCID("CLWC");
    EXPECT_EQ(panes, NAV_VIEW_COUNT);
    T_NAV_vUnregister_Last_Waypoint_Menu();
    T_NAV_vUpdateCursorWaypoint(NO_CURSOR_WAYPOINT);
    Drain();
    // Covers both items, since they share the title: the last waypoint's on the navigation panes
    // and the cursored one on the chart.
    EXPECT_EQ(m.Panes("Waypoint"), 0);
  }
}

TEST_F(CursorMenus, CursorToFollowsTheStoreOnAllTenChartPanes) {
  T_NAV_vUpdateCursorToWaypointMenuRegistration();
  Drain();
  EXPECT_FALSE(T_NAV_bCursorToWaypointMenuCreated()) << "an empty store offers nothing";
  EXPECT_EQ(m.Panes("Cursor To Waypoint"), 0);

  const U16 w = Add("ONE", 1200, 1200);
  T_NAV_vUpdateCursorToWaypointMenuRegistration();
  Drain();
  // The flag and the messages are checked separately: one is what the navigation task believes,
  // the other what the menu task was told.
  EXPECT_TRUE(T_NAV_bCursorToWaypointMenuCreated());
  EXPECT_EQ(m.Panes("Cursor To Waypoint"), CHART_VIEW_COUNT);
  // The bird's eye view is not one of the chart panes, so the item has to be missing there even
  // while it is offered elsewhere.
  EXPECT_FALSE(m.Hot({BIRDS_EYE_VIEW_PRIORITY, SPLIT_FULL_WINDOW}, "Cursor To Waypoint", 0));

  // With the motor's navigation on the item is the point chooser.
  T_NAV_vUnregister_CursorTo_Waypoint_Menu();
  // Changed after the old item is withdrawn, so the update below registers afresh and picks the
  // title from the new value.
  H_DATABASE_bUpdateValueBoolean(FCID("GLNE"), TRUE, P_NORMAL);
  T_NAV_vUpdateCursorToWaypointMenuRegistration();
  Drain();
  EXPECT_EQ(m.Panes("Cursor To Waypoint"), 0);
  EXPECT_EQ(m.Panes("Cursor To"), CHART_VIEW_COUNT);

  // Removes the one waypoint in the store. "GLNE" is still TRUE, so this also shows that the point
  // chooser is not offered on the strength of that setting alone.
  T_NAV_vDeleteSelectedWaypoint(w);
  T_NAV_vUpdateCursorToWaypointMenuRegistration();
  Drain();
  EXPECT_FALSE(T_NAV_bCursorToWaypointMenuCreated());
  EXPECT_EQ(m.Panes("Cursor To"), 0) << "no waypoint and no path: gone from every pane";
}

// The sonar and radar tasks clear the cursored waypoint while the
// navigation task sets it: the slot items and their ids end consistent.
TEST_F(CursorMenus, TwoTasksUpdatingTheCursoredWaypointLeaveNoSlotBehind) {
  const U16 w = Add("HUB", 1000, 1000);
  const U16 a = Add("A", 2000, 1000);
  AddRoute("R0", {a, w}, 300);
  AddRoute("R1", {w, a}, 200);
  // Holds both threads back until both have been created, so that their 300 updates overlap as far
  // as possible instead of running one after the other.
  std::atomic<bool> bGo{false};
  auto loop = [&](U32 u32Waypoint) {
    while (!bGo.load()) std::this_thread::yield();
    for (int i = 0; i < 300; i++) T_NAV_vUpdateCursorWaypoint(u32Waypoint);
  };
  std::thread nav(loop, (U32)w), sonar(loop, NO_CURSOR_WAYPOINT);
  bGo = true;
  nav.join();
  sonar.join();
  // Which thread wrote last is not known, so the cursor is set once more from this thread. Both
  // routes must then have a slot, which shows that the race did not lose one.
  T_NAV_vUpdateCursorWaypoint(w);
  for (int n = 0; n < 2; n++) EXPECT_GE(T_NAV_s32CursorRouteSlot(n), 0) << n;
  T_NAV_vUpdateCursorWaypoint(NO_CURSOR_WAYPOINT);
  // The messages of all 600 racing updates are replayed here, after the threads have joined, as
  // the model has no lock. A registration sent out of order with its withdrawal would leave an
  // item behind and show up in the counts below.
  Drain();
  EXPECT_EQ(m.Panes("Route"), 0);
  EXPECT_EQ(m.Panes("Waypoint"), 0);
  for (int n = 0; n < 5; n++) {
    EXPECT_EQ(T_NAV_s32CursorRouteSlot(n), -1) << n;
    EXPECT_EQ(pelvar_test_s32(kSlots[n], 99), -1) << n;
  }
}

// ---- Chart items, views and the AIS menu on a fresh database ------------------------------------

class ChartItems : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    // Menu and view messages go to the same mailbox here, so one Drain sees both in the order
    // sent. The id is copied into an array because the loop variable is just a pointer.
    for (const char* id : {"TMNU", "TVUE"}) {
      char fcid[5] = {id[0], id[1], id[2], id[3], 0};
      H_DATABASE_bUpdateEverythingU32(FCID(fcid), M_DUMMY, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    }
    T_NAV_vResetCombinationViews();
    T_NAV_vResetChartMenus();
    // The folder sets are static because the query is a plain function with no access to the
    // fixture. They outlive a test and have to be emptied by hand.
    s_folders[0].clear();
    s_folders[1].clear();
    T_NAV_vSetFolderQuery(Query);
    m.Drain(M_DUMMY);
    m = Model{};
  }
  void TearDown() override {
    // Takes the query away before the base class tears down, so later code does not go on asking
    // this fixture's folder sets.
    T_NAV_vSetFolderQuery(nullptr);
    m.Drain(M_DUMMY);
    PelvarDatabaseTest::TearDown();
  }
  static BOOLEAN Query(U32, U32 u32Card, U32 u32Kind) {
    // The card number is tested before it is used as an index: cards 0 and 1 have a set, and any
    // other number answers FALSE.
    return u32Card < 2 && s_folders[u32Card].count(u32Kind) ? TRUE : FALSE;
  }
  static void SetS32(const char (&id)[5], S32 v) {
    H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
  }
  // Registers what the navigation task registers when the cards change.
  void Cards(std::set<U32> left, std::set<U32> right) {
    // The sets are filled first because the registrations ask Query for the folders; the calls
    // themselves carry just the number of folders on each card.
    s_folders[0] = left;
    s_folders[1] = right;
    const U32 l = (U32)left.size(), r = (U32)right.size();
    T_NAV_vRegisterBaseChartMenuItem(l, r, FALSE);
    T_NAV_vRegisterOverlayChartMenuItem(l, r, FALSE);
    T_NAV_vRegisterBaseChartMenuItem(l, r, TRUE);
    T_NAV_vRegisterOverlayChartMenuItem(l, r, TRUE);
    m.Drain(M_DUMMY);
  }
  // Pairs each text of a selector with its value, read from two parallel arrays. A missing item
  // gives an empty list, so use Main() where absence itself is the point.
  std::vector<std::pair<std::string, U32>> Selector(const std::string& tab, const std::string& title) const {
    std::vector<std::pair<std::string, U32>> v;
    auto it = m.main.find({tab, title});
    if (it == m.main.end()) return v;
    const auto& s = it->second.parameters.selector;
    for (U32 i = 0; i < s.numberSelections; i++) v.push_back({Model::Name(s.pSelectionList[i]), s.pSelectionValueArray[i]});
    return v;
  }
  bool Main(const std::string& tab, const std::string& title) const { return m.main.count({tab, title}) > 0; }
  static std::set<U32> s_folders[2];
  Model m;
};
std::set<U32> ChartItems::s_folders[2];

TEST_F(ChartItems, LayerListsFollowTheFoldersOfTheCards) {
  // A card with only the default map: nothing to choose.
  Cards({0}, {});
  EXPECT_FALSE(Main("Chart", "Base Layer"));
  EXPECT_FALSE(Main("Chart", "Overlay"));

  // The satellite folder brings its two views after the first entry; on a
  // card of exactly two folders there is nothing to lay over the map.
  Cards({0, 1}, {});
  EXPECT_EQ(Selector("Chart", "Base Layer"),
            (std::vector<std::pair<std::string, U32>>{
                {"Default", 1}, {"Satellite + Contour", 38}, {"Satellite-Land", 37}, {"Satellite-Only", 2}}));
  EXPECT_FALSE(Main("Chart", "Overlay"));
  EXPECT_FALSE(Main("Chart", "Overlay Transparency"));
  EXPECT_EQ(m.Panes("Overlay"), 0);
  EXPECT_EQ(m.Panes("Base Layer"), 1) << "the chart/chart view's right pane";

  // A third folder makes the overlay list usable: "Off" then value = kind.
  Cards({0, 1, 26}, {});
  EXPECT_EQ(Selector("Chart", "Overlay"), (std::vector<std::pair<std::string, U32>>{
                                              {"Off", 0}, {"Satellite-Only", 1}, {"Topographic Map", 26}}));
  EXPECT_TRUE(Main("Chart", "Overlay Transparency"));

  // Folders on both cards: "SCSL" 4 lists the right card in the main menu,
  // "CACR" 1 in the express menu.
  struct Case {
    S32 scsl, cacr;
    // First values expected. In the base list a folder's value is its kind plus one: kind 0 on the
    // left card gives 1, kind 27 on the right card gives 28. The overlay list above uses the kind
    // itself, as 0 is taken by "Off".
    U32 mainFirst, expressFirst;
  } cases[] = {{0, 0, 1, 1}, {4, 0, 28, 1}, {0, 1, 1, 28}, {4, 1, 28, 28}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "SCSL " << c.scsl << " CACR " << c.cacr);
    // Both settings are written before Cards(), since the lists are built during registration and
    // a later change would not reach the descriptors already sent.
    SetS32("SCSL", c.scsl);
    SetS32("CACR", c.cacr);
    Cards({0, 26}, {27, 28});
    const auto main = Selector("Chart", "Base Layer");
    // Neither card has folder 1, so no satellite views are added and the two folders give two
    // entries.
    ASSERT_EQ(main.size(), 2u);
    EXPECT_EQ(main[0].second, c.mainFirst);
    const MENU_DESCRIPTOR* d = m.Hot({CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW}, "Base Layer", 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->parameters.selector.pSelectionValueArray[0], c.expressFirst);
  }
  EXPECT_EQ(T_NAV_pDepthweaveLayerName(62)[0], std::string("AER2020"));
  // 62 is the last kind with a name here; the next one has to give null rather than read past the
  // names.
  EXPECT_EQ(T_NAV_pDepthweaveLayerName(63), nullptr);
}

TEST_F(ChartItems, DetailLevelAndLakeListFollowTheLakeChartCard) {
  struct Case {
    // FALSE leaves "IPCS" unwritten. That case has to stay first, because the value set by a later
    // case remains in the database for the rest of the test.
    bool bState;
    S32 ipcs;
    bool bDetail;
  } cases[] = {{false, 0, true}, {true, 0, true}, {true, 1, false}, {true, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "IPCS " << (c.bState ? std::to_string(c.ipcs) : "unset"));
    if (c.bState) SetS32("IPCS", c.ipcs);
    T_NAV_vRegisterChartDetailMenuItem();
    m.Drain(M_DUMMY);
    // The model still holds the item from the case before, so for "IPCS" 1 it is not enough to
    // register nothing: a withdrawal has to arrive.
    EXPECT_EQ(Main("Chart", "Chart Detail Level"), c.bDetail);
    // no lake chart card is the chart source: the custom layer set is possible
    if (c.bDetail) {
      EXPECT_EQ(Selector("Chart", "Chart Detail Level"),
                  (std::vector<std::pair<std::string, U32>>{
                      {"Basic", 0}, {"Navigation", 1}, {"Underwater", 2}, {"All", 3}, {"Custom", 4}}));
    }
  }
  // The custom layer menu is shown while "Custom" is the level chosen.
  SetS32("IPCS", 0);
  // The order switches the custom menu on, off, on and off again, so both changes are exercised
  // and the second showing proves that hiding it was not final.
  for (S32 detail : {4, 2, 4, 3}) {
    SCOPED_TRACE(testing::Message() << "SCDL " << detail);
    SetS32("SCDL", detail);
    T_NAV_vRegisterChartDetailMenuItem();
    m.Drain(M_DUMMY);
    EXPECT_EQ(T_CHART_LAYER_bCustomMenuShown(), detail == 4 ? TRUE : FALSE);
  }
  // The lake list is empty until a lake chart library lists its lakes.
  m.main[{"Chart", "Lake List"}] = MENU_DESCRIPTOR{};
  T_NAV_vRegisterLakeList();
  m.Drain(M_DUMMY);
  EXPECT_FALSE(Main("Chart", "Lake List"));
}

TEST_F(ChartItems, CombinationViewsFollowTheTransducer) {
  const Pane fk{CHART_PLUS_SIDESCAN_VIEW_PRIORITY, SPLIT_LEFT_WINDOW};
  const Pane pb{CHART_PLUS_PLUMBSCAN_VIEW_PRIORITY, SPLIT_LEFT_WINDOW};
  // The state matters because a disable does not withdraw the views in simulation or the shop
  // state, as the end of this test shows.
  SetS32("CCST", STATE_NORMAL_RUN);
  struct Step {
    BOOLEAN bEnable;
    U32 t;
    // Expected views after each step. Going from 9 to 15 has to withdraw the sidescan view and
    // keep the plumbscan one; 2 withdraws both, and 10 brings both back before the disable.
    bool bFlank, bPlumb;
  } steps[] = {{TRUE, 15, false, true}, {TRUE, 9, true, true},  {TRUE, 15, false, true},
               {TRUE, 9, true, true},   {TRUE, 2, false, false}, {TRUE, 10, true, true},
               {FALSE, 10, false, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << (s.bEnable ? "enable " : "disable ") << s.t);
    T_NAV_vEnableSonarAdvancedDisplays(s.bEnable, s.t);
    m.Drain(M_DUMMY);
    EXPECT_EQ(m.views.count(fk) > 0, s.bFlank);
    // A combination view is two registrations, one for each half of the window, and both halves
    // have to come and go together.
    EXPECT_EQ(m.views.count({CHART_PLUS_SIDESCAN_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW}) > 0, s.bFlank);
    EXPECT_EQ(m.views.count(pb) > 0, s.bPlumb);
    EXPECT_EQ(m.views.count({CHART_PLUS_PLUMBSCAN_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW}) > 0, s.bPlumb);
  }
  // In simulation and the shop state a disable keeps them.
  for (S32 state : {STATE_SIMULATION, STATE_POINT_OF_SALE}) {
    SCOPED_TRACE(state);
    SetS32("CCST", state);
    // Enabled first, so the disable that follows has something it could take away.
    T_NAV_vEnableSonarAdvancedDisplays(TRUE, 9);
    T_NAV_vEnableSonarAdvancedDisplays(FALSE, 0);
    m.Drain(M_DUMMY);
    EXPECT_TRUE(m.views.count(fk) && m.views.count(pb));
  }
}

TEST_F(ChartItems, RotatingSonarViewStaysInSimulationAndGoesWithAnUnreadableState) {
  const Pane sweep{SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW};
  struct Step {
    bool bState;
    S32 state;
    BOOLEAN bEnable;
    // Whether the view is expected after the step. The third step shows that simulation does more
    // than keep it: the view was withdrawn in the second step, and a call with FALSE brings it
    // back.
    bool bShown;
  } steps[] = {{true, STATE_NORMAL_RUN, TRUE, true},  {true, STATE_NORMAL_RUN, FALSE, false},
               {true, STATE_SIMULATION, FALSE, true}, {true, STATE_NORMAL_RUN, FALSE, false},
               {true, STATE_NORMAL_RUN, TRUE, true},  {false, 0, FALSE, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << (s.bState ? std::to_string(s.state) : "no state") << " " << (int)s.bEnable);
    if (s.bState) {
      SetS32("CCST", s.state);
    } else {
      // A fresh database: the state is unreadable.
      H_DATABASE_vInit();
      // The new database has lost the mailbox entry too. Without it the withdrawal would have
      // nowhere to go and the model would still show the view.
      H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), M_DUMMY, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    }
    T_NAV_vEnableSonar360Displays(s.bEnable);
    m.Drain(M_DUMMY);
    EXPECT_EQ(m.views.count(sweep) > 0, s.bShown);
    EXPECT_EQ(m.views.count({SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW}) > 0, s.bShown);
    // The information layer is registered as an overlay, not as a view, but has to follow the same
    // rule as the two halves.
    EXPECT_EQ(m.overlays.count(INFO_SONAR_PPI_VIEW_CHART_LAYER) > 0, s.bShown);
  }
}

TEST_F(ChartItems, TheAisMenuIsRegisteredOnce) {
  T_NAV_vSetupAISMenuItems();
  m.Drain(M_DUMMY);
  // Taken before the second call so that the count can be compared at the end; it includes the
  // INFO list item, which the model does not store.
  const int first = m.registrations;
  EXPECT_TRUE(T_NAV_bAISMenusRegistered());
  // The registration is remembered for the life of the program, not in the database, so a fresh
  // fixture does not bring it back. No messages then means it was done before, and there is
  // nothing to inspect.
  if (first == 0) GTEST_SKIP() << "registered by an earlier test of this program";
  // Six AIS menus and the INFO list's "Nearest Target Vessel".
  EXPECT_EQ(first, 7);
  EXPECT_TRUE(Main("Accessories", "AIS"));
  for (const char* t : {"Tracking Target", "CPA Limits", "Target List", "Target Course Line", "MMSI Label"})
    EXPECT_TRUE(Main("AIS", t)) << t;
  // at() throws when the item is missing, which fails the test here instead of reading an empty
  // descriptor.
  const M_SLIDER_PARAMETERS& line = m.main.at({"AIS", "Target Course Line"}).parameters.slider;
  EXPECT_EQ(Model::Name(line.pCtrlTextRight), "60:00");
  EXPECT_EQ(Selector("AIS", "MMSI Label"), (std::vector<std::pair<std::string, U32>>{{"Hidden", 0}, {"Visible", 1}}));
  T_NAV_vSetupAISMenuItems();
  m.Drain(M_DUMMY);
  EXPECT_EQ(m.registrations, first) << "later AIS sentences register nothing";
}

}  // namespace
