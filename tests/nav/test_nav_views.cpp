// The navigation task's user interface: what a detected GPS registers with
// the menu, view and keyboard tasks (their mailboxes replaced by one
// capturing mailbox whose messages are played into a model), the settings'
// defaults against restored and user values, and the inputs that end
// navigation for playback, keep the imaging views, debounce the contour
// offset and preview a moved path.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "common/db_msg.h"
#include "graphics/u_view.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "nav/nv_calc.h"
#include "nav/t_nav_inputs.h"
#include "nav/t_nav_route.h"
#include "nav/t_nav_settings.h"
#include "nav/t_nav_tick.h"
#include "nav/t_nav_views.h"
#include "nav/u_nav_track.h"
#include "navdata/t_nav_data.h"
#include "pelvar_menu_held.h"
#include "pelvar_test.h"
#include "sonarview/t_n_history_conf.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "system/model.h"
#include "system/u_convert.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu.h"
#include "ui/u_texts.h"

namespace {

using Pane = std::pair<LAYER_ID, SPLIT_WINDOW_TYPE>;

// What the menu, view and keyboard tasks would hold after the messages.
struct Model {
  // Counts registrations where the other maps keep one entry a key, because a tab registered twice
  // is just what one test must notice.
  std::map<std::string, int> tabRegistrations;
  std::map<std::pair<std::string, std::string>, MENU_DESCRIPTOR> main;  // (tab, title)
  // The pane is part of the key, so the same title in several panes gives as many entries, which
  // Panes counts.
  std::map<std::tuple<LAYER_ID, SPLIT_WINDOW_TYPE, std::string>, MENU_DESCRIPTOR> hot;
  std::set<Pane> views;         // background views and sides
  std::set<LAYER_ID> overlays;  // layers over one view
  std::vector<MSG_REGISTER_FOR_KEYS> keys;

  // Compares by the first text of the language list; a missing list gives an empty name.
  static std::string Name(LANG_TEXT t) { return t != nullptr ? t[0] : ""; }
  // Plays the messages in the order they were sent, so a registration followed by its withdrawal
  // leaves nothing, and an item registered again replaces its older descriptor. What is left in
  // the maps is the state after the last message.
  void Drain() {
    while (RTXCMSG* p = L_MBOX_Receive(M_DUMMY)) {
      const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(p);
      switch (g->Cmd) {
        case CMD_ID_REGISTER_MENU_TAB: tabRegistrations[Name(reinterpret_cast<const MSG_ADD_MENU_TAB*>(p)->pTabName)]++; break;
        case CMD_ID_REGISTER_MENU_ITEM: {
          const auto* m = reinterpret_cast<const MSG_ADD_MENU_ITEM*>(p);
          // Checked while the message still exists and before the descriptor is copied into a map.
          pelvar_expect_menu_held(m->descriptor);
          const std::string title = Name(m->descriptor.pMenuName);
          // A tab name puts the item in the main menu. Without one it belongs to the hot menu of a
          // pane, unless it names an info menu or a submenu; such items are checked above but not
          // kept.
          if (m->pTabName != nullptr)
            main[{Name(m->pTabName), title}] = m->descriptor;
          else if (m->pInfoMenuName == nullptr && m->pSubMenuName == nullptr)
            hot[{m->view, m->splitType, title}] = m->descriptor;
          break;
        }
        case CMD_ID_UNREGISTER_MENU_ITEM: {
          const auto* m = reinterpret_cast<const MSG_REMOVE_MENU*>(p);
          // Sorts by the tab name as the registration does, so the key matches. Erasing a key that
          // is not there does nothing.
          if (m->pTabName != nullptr)
            main.erase({Name(m->pTabName), Name(m->pMenuName)});
          else
            hot.erase({m->view, m->splitType, Name(m->pMenuName)});
          break;
        }
        case CMD_ID_REGISTER_LAYER: {
          const auto* m = reinterpret_cast<const MSG_REGISTER_LAYER*>(p);
          // A layer used by no other view is a background view and is kept with its side; any
          // other is an overlay and is kept by its number alone.
          if (m->where_used == USED_BY_NONE)
            views.insert({m->layer, m->eLocation});
          else
            overlays.insert(m->layer);
          break;
        }
        case CMD_ID_UNREGISTER_LAYER: {
          const auto* m = reinterpret_cast<const MSG_UNREGISTER_LAYER*>(p);
          // Withdrawals act on the background views only, so overlays holds each overlay
          // registered since the model was made.
          views.erase({m->layer, m->eLocation});
          break;
        }
        // Stored as a copy, since the message itself is freed below.
        case CMD_ID_REGISTER_FOR_KEYS: keys.push_back(*reinterpret_cast<const MSG_REGISTER_FOR_KEYS*>(p)); break;
        default: break;
      }
      // Reached by every command, the ignored ones included, and only after the case has copied
      // what it needs.
      H_MEMORY_vFree(p);
    }
  }
  bool Main(const std::string& tab, const std::string& title) const { return main.count({tab, title}) > 0; }
  int Panes(const std::string& title) const {
    int n = 0;
    // Each match adds 1 and each other entry 0.
    for (const auto& [k, d] : hot) n += std::get<2>(k) == title;
    return n;
  }
  bool Hot(Pane p, const std::string& title) const { return hot.count({p.first, p.second, title}) > 0; }
};

void Set(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
}
// A missing item leaves -1, which none of the expected distances equals.
float Float(const char (&id)[5]) {
  float f = -1.0f;
  H_DATABASE_bFetchFloat(FCID(id), &f, nullptr, nullptr);
  return f;
}
// The odd start value marks a missing item; 0 or -1 could be taken for a stored one.
S32 S32Of(const char (&id)[5]) {
  S32 v = -12345;
  H_DATABASE_bFetchS32(FCID(id), &v, nullptr, nullptr);
  return v;
}

// Points the items of three tasks at one mailbox, so their messages stay in one common order.
// Register stands for a GPS signal and Notify for a database message; both call the navigation
// code directly, without its task.
class NavUi : public ::testing::Test {
 protected:
  void SetUp() override {
    pelvar_test_base();
    // The distances that the tests store and read back go through this conversion utility, so it
    // is set up before them.
    U_CONVERT_vInitialiseConversionUtility();
    H_DATABASE_vInit();
    for (const char* id : {"TMNU", "TVUE", "TKBD"}) {
      char fcid[5] = {id[0], id[1], id[2], id[3], 0};
      // Stops the test if an item cannot be set, because the model would then see no messages from
      // that side and every "is absent" check would pass without proof.
      ASSERT_FALSE(H_DATABASE_bUpdateEverythingU32(FCID(fcid), M_DUMMY, P_NORMAL, D_MAILBOX, nullptr,
                                                   DB_TIMEOUT_NEVER));
    }
    Set("SMDL", MODEL_CODE_INTERNATIONAL);
    // This selection lives outside the database, so a fresh database does not reset it; the
    // transducer test below leaves it at 255.
    g_sHistorySettings.au32TransducerSelect[1] = 0;
    // The marks for registered tabs and the input states also outlive a test and are put back by
    // hand.
    T_NAV_vResetViewRegistration();
    T_NAV_vResetInputs();
    T_NAV_vSetTrackEnable(TRUE);
    // Takes out whatever the steps above have sent, so a test begins with an empty mailbox.
    Drain();
  }
  void TearDown() override {
    T_NAV_vResetInputs();
    // Ends a route that a failed test may have left running.
    T_NAV_vStopNavigating();
    Drain();
  }
  void Drain() { m.Drain(); }
  // A registration as the task runs it on each GPS signal.
  void Register() {
    T_NAV_vRegisterGPSDetectedItems();
    // The mark must follow the registration: it is what keeps a second signal from registering the
    // two tabs again.
    T_NAV_vSetNavAndChartTabsRegistered();
    m.Drain();
  }
  // Hands the handler a message without storing the value. A test whose code also reads the item
  // must write it first. With bValid FALSE the message stands for an item that has timed out.
  static void Notify(const char (&id)[5], DB_DATA_TYPE v, BOOLEAN bValid = TRUE) {
    MESSAGE_NEW_DATA msg{};
    msg.Header.Cmd = CMD_ID_NEW_DATA;
    msg.FourCharId = FCID(id);
    msg.dbValue = v;
    msg.bValid = bValid;
    T_NAV_vHandleNavInput(&msg);
  }
  Model m;
};

}  // namespace

// ---- GPS-detected registration ---------------------------------------------------------------

TEST_F(NavUi, TrackItemsFollowRecordingAndDeclutterSkipsTheBirdsEyePanes) {
  struct Case {
    BOOLEAN bRecording;
    int trackPanes;
  } cases[] = {{TRUE, NAV_VIEW_COUNT}, {FALSE, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bRecording ? "recording" : "not recording");
    // Starts from an empty model, so the second case counts only what its own registration sends
    // and not the entries of the first.
    m = Model{};
    // Set before the registration, which decides by it whether the track items are offered.
    T_NAV_vSetTrackEnable(c.bRecording);
    Register();
    EXPECT_EQ(m.Panes("Clear Current Track"), c.trackPanes);
    EXPECT_EQ(m.Panes("Save Current Track"), c.trackPanes);
    for (const auto& [k, d] : m.hot)
      if (std::get<2>(k) == "Clear Current Track" || std::get<2>(k) == "Save Current Track") {
        EXPECT_TRUE(d.parameters.action.confirm) << "a track action asks first";
      }
    // The same count is wanted in both cases, since declutter does not depend on recording.
    EXPECT_EQ(m.Panes("Chart Declutter"), CHART_VIEW_COUNT);
    EXPECT_FALSE(m.Hot({BIRDS_EYE_VIEW_PRIORITY, SPLIT_FULL_WINDOW}, "Chart Declutter"));
    EXPECT_FALSE(m.Hot({CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW}, "Chart Declutter"));
    // The combined view is split between the two rules: its left half, the bird's eye, has no
    // declutter item and its right half, the chart, has one.
    EXPECT_TRUE(m.Hot({CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW}, "Chart Declutter"));
  }
}

TEST_F(NavUi, SecondSignalRegistersNoSecondTabAndTheKeysOnce) {
  Register();
  Register();
  // Reading a tab that was never registered adds it with 0, so a missing tab fails the comparison
  // like a doubled one.
  EXPECT_EQ(m.tabRegistrations["Nav"], 1);
  EXPECT_EQ(m.tabRegistrations["Chart"], 1);
  // Asserted because the next lines read the first entry.
  ASSERT_EQ(m.keys.size(), 2u) << "the keys are asked for on every signal; the keyboard task keeps one entry";
  EXPECT_EQ(m.keys[0].keys, 0x180u);
  EXPECT_EQ(m.keys[0].usage, REGISTER_EXCLUSIVE);
  EXPECT_EQ(m.keys[0].cursor_mode, NOT_CURSOR_KEY);
  EXPECT_EQ(m.keys[0].state, KEY_DOWN);
  EXPECT_TRUE(m.Main("Nav", "Current Track"));
  EXPECT_TRUE(m.Main("Alarms", "Off Course Alarm"));
  EXPECT_TRUE(m.Main("Alarms", "Drift Alarm"));
}

TEST_F(NavUi, SetupItemsOfDomesticAndInternationalModels) {
  struct Case {
    MODEL_TYPE model;
    U32 zones;
    bool formats;
  } cases[] = {{MODEL_CODE_DOMESTIC, 7, false}, {MODEL_CODE_INTERNATIONAL, 35, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    m = Model{};
    // The model is stored before the registration, which chooses the time zones and format items
    // by it.
    Set("SMDL", c.model);
    Register();
    // Asserted because at() below throws for a missing key.
    ASSERT_TRUE(m.Main("Setup", "Local Time Zone"));
    const MENU_DESCRIPTOR& zone = m.main.at({"Setup", "Local Time Zone"});
    // Domestic models offer 7 zones and international ones 35; the date and time formats appear
    // only with the latter.
    EXPECT_EQ(zone.parameters.selector.numberSelections, c.zones);
    EXPECT_EQ(m.Main("Setup", "Date Format"), c.formats);
    EXPECT_EQ(m.Main("Setup", "Time Format"), c.formats);
    EXPECT_TRUE(m.Main("Setup", "Daylight Saving Time"));
    EXPECT_TRUE(m.Main("Setup", "Position Format"));
  }
}

TEST_F(NavUi, FkNavigationOnlyForSideLookingTransducers) {
  // The accepted numbers 3, 5, 9 and 10 are tried together with their neighbours, so a range check
  // in place of single values would fail at 4, for example.
  for (U32 t : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 15u, 255u}) {
    SCOPED_TRACE(t);
    // Without a fresh model an item registered for the number before could remain and hide a
    // missing registration.
    m = Model{};
    g_sHistorySettings.au32TransducerSelect[1] = t;
    Register();
    EXPECT_EQ(m.Main("Nav", "FK Navigation"), t == 3 || t == 5 || t == 9 || t == 10);
  }
}

TEST_F(NavUi, LakeChartCardSwitchesTheChartItemsAndView25) {
  const Pane left25{CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW};
  const Pane right25{CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW};
  Register();  // no lake chart card: the plain items
  for (const char* t : {"Shaded Depth", "Map Borders", "Spot Soundings", "Set Map Offset"})
    EXPECT_TRUE(m.Main("Chart", t)) << t;
  EXPECT_TRUE(m.views.count(left25) && m.views.count(right25));

  H_DATABASE_bUpdateEverythingS32(FCID("IPCS"), 1, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
  // The model is kept this time: the plain items from the first registration are still in it and
  // disappear only if the code withdraws them.
  Register();
  // Both offset items are listed, because either may be on offer depending on the stored offset.
  for (const char* t : {"Shaded Depth", "Map Borders", "Spot Soundings", "Set Map Offset", "Clear Map Offset"})
    EXPECT_FALSE(m.Main("Chart", t)) << t;
  for (const char* t : {"Depth Colors", "Contour Lines", "Depth Highlight", "Depth Highlight Range (+/-)",
                        "Water Level Offset", "Shallow Water Highlight", "Lat/Lon Grid"})
    EXPECT_TRUE(m.Main("Chart", t)) << t;
  // Requires both halves to be gone, not just one.
  EXPECT_FALSE(m.views.count(left25) || m.views.count(right25));
  // Another split chart view stays, so the card takes away view 25 and not the split views as a
  // whole.
  EXPECT_TRUE(m.views.count({CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW}));

  // A map offset offers its clearing once the card is gone.
  H_DATABASE_bUpdateEverythingS32(FCID("IPCS"), 0, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingS32(FCID("SCOT"), 0, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
  // One of the two offsets is 0 and the other 12, so a single nonzero value must be enough to
  // offer the clearing in place of the setting.
  H_DATABASE_bUpdateEverythingS32(FCID("SCON"), 12, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
  Register();
  EXPECT_TRUE(m.Main("Chart", "Clear Map Offset"));
  EXPECT_FALSE(m.Main("Chart", "Set Map Offset"));
  // The switch works in both directions: the card's own items go when the plain ones return.
  EXPECT_FALSE(m.Main("Chart", "Depth Colors"));
  EXPECT_TRUE(m.views.count(left25) && m.views.count(right25));
}

TEST_F(NavUi, ReadoutBoxesCarryTheirTitlesAndItems) {
  Register();
  struct Case {
    const char* id;
    DATA_TYPE kind;
    const char* title;  // nullptr: no title
    const char* shows;  // the item of a D_FCID box
  } cases[] = {
      {"BHDG", D_FCID, "Course", "IHDG"},   {"BPOS", D_POINTER, "Position", nullptr},
      {"BTTG", D_FCID, nullptr, "ITTG"},    {"QTTG", D_FCID, "TTG", "ITTG"},
      {"QBRG", D_FCID, "Bearing", "IBRG"},  {"BCTD", D_POINTER, nullptr, nullptr},
      {"QTOC", D_POINTER, "TRK/CMG", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    char id[5] = {c.id[0], c.id[1], c.id[2], c.id[3], 0};
    DB_DATA_TYPE v{};
    DB_ATTRIBUTES a{};
    // Asserted because value and attributes are compared below.
    ASSERT_TRUE(H_DATABASE_bFetch(FCID(id), &v, nullptr, &a));
    EXPECT_EQ(a.DataType, c.kind);
    if (c.title == nullptr)
      EXPECT_EQ(a.ppcText, nullptr);
    else
      ASSERT_NE(a.ppcText, nullptr) << c.title;
    if (c.title != nullptr && a.ppcText != nullptr) {
      EXPECT_STREQ(a.ppcText[0], c.title);
    }
    if (c.shows != nullptr) {
      char s[5] = {c.shows[0], c.shows[1], c.shows[2], c.shows[3], 0};
      // A box of this kind stores the id of the item it shows, not a reading: "BHDG" holds the
      // code of "IHDG".
      EXPECT_EQ(v.u32Val, FCID(s));
    } else {
      // Boxes that point at their data are checked only for having a pointer.
      EXPECT_NE(v.vpPointer, nullptr);
    }
  }
  S32 ttg = 0;
  EXPECT_TRUE(H_DATABASE_bFetchS32(FCID("ITTG"), &ttg, nullptr, nullptr));
  // The item exists right after the registration, holding -1 before any navigation has run.
  EXPECT_EQ(ttg, -1);
  EXPECT_TRUE(m.overlays.count(INFO_CHART_LAYER) && m.overlays.count(INFO_BIRDS_EYE_LAYER));
}

// ---- Defaults ------------------------------------------------------------------------------------

TEST_F(NavUi, FirstStartDefaultsPerModelAndRankedValuesKept) {
  struct Case {
    MODEL_TYPE model;
    UNIT_TYPE unit;
    // Given in the unit of the same row, so the first row means 300 feet and the second 100
    // metres.
    double offCourse, arrival, minDistance;
    S32 lat, lon;
  } cases[] = {
      {MODEL_CODE_DOMESTIC, U_FEET, 300, 150, 16, 2944465, -8930670},
      {MODEL_CODE_INTERNATIONAL, U_METRES, 100, 50, 5, 6532084, -117220},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    // A new database for each model, so that the defaults of the first cannot stand in for those
    // of the second.
    H_DATABASE_vInit();
    Set("SMDL", c.model);
    T_NAV_vSetDefaultSettings();
    // The item holds the internal unit; it is converted back to the model's unit, and the margin
    // of 0.01 takes up the rounding of the float.
    EXPECT_NEAR(dConvertFromInternal(Float("SNAO"), D_DISTANCE, c.unit), c.offCourse, 0.01);
    EXPECT_NEAR(dConvertFromInternal(Float("SNAA"), D_DISTANCE, c.unit), c.arrival, 0.01);
    EXPECT_NEAR(dConvertFromInternal(Float("SNTD"), D_DISTANCE, c.unit), c.minDistance, 0.01);
    // These two defaults are the same for both models, while the start position below differs.
    EXPECT_EQ(S32Of("SLTZ"), -300);
    EXPECT_EQ(S32Of("SNBS"), 18);
    EXPECT_EQ(S32Of("SNLT"), c.lat);
    EXPECT_EQ(S32Of("SNLN"), c.lon);
  }

  // A restart: the user's off-course distance and saved vessel offset stand,
  // a missing auto zoom becomes Off, a trolling grid is gone.
  H_DATABASE_vInit();
  Set("SMDL", MODEL_CODE_INTERNATIONAL);
  const float fUser = (float)dConvertToInternal(250, D_DISTANCE, U_METRES);
  H_DATABASE_bUpdateEverythingFloat(FCID("SNAO"), fUser, P_NORMAL, D_DISTANCE, nullptr, DB_TIMEOUT_NEVER);
  // Stored with another priority than the distance above, so values of both ranks must outlast the
  // defaults.
  H_DATABASE_bUpdateEverythingU32(FCID("SVOS"), 1, P_NVR, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  // Waypoint 7 stands for a grid left from the last run. Unlike the two items above it must be
  // overwritten, and 0xFFFF below is the mark for none.
  H_DATABASE_bUpdateEverythingU32(FCID("IGWP"), 7, P_NORMAL, D_WAYPOINT, nullptr, DB_TIMEOUT_NEVER);
  // Switched off first, so that the enabled state found below is the work of the defaults.
  T_NAV_vSetTrackEnable(FALSE);
  T_NAV_vSetDefaultSettings();
  EXPECT_FLOAT_EQ(Float("SNAO"), fUser);
  U32 u = 99;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SVOS"), &u, nullptr, nullptr));
  EXPECT_EQ(u, 1u);
  BOOLEAN b = TRUE, bValid = FALSE;
  // Nothing wrote this item before the defaults. Both variables start as the opposite of what is
  // expected, so the fetch has to fill them.
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("SAZM"), &b, &bValid, nullptr));
  EXPECT_TRUE(bValid);
  EXPECT_FALSE(b);
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("IGWP"), &u, nullptr, nullptr));
  EXPECT_EQ(u, 0xFFFFu);
  EXPECT_TRUE(T_NAV_bTrackEnabled());
  // b is FALSE from the auto zoom check, so TRUE must come from this fetch.
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("CTRE"), &b, nullptr, nullptr));
  EXPECT_TRUE(b);
  Drain();
  EXPECT_EQ(m.Panes("Remove Grid"), 0);
}

// ---- Inputs -------------------------------------------------------------------------------------

TEST_F(NavUi, PlaybackAsksForLongRoutesAndClearsTheTrackOnce) {
  // Static because the callback captures nothing and can still count here.
  static int s_nAsked;
  s_nAsked = 0;
  T_NAV_vSetRouteQuestion([](LANG_TEXT q) {
    EXPECT_STREQ(q[0], "Save Current Route");
    s_nAsked++;
    // Answers the question by ending navigation, so the route is empty after it just as it is in
    // the case without a question.
    T_NAV_vStopNavigating();
  });
  // The limit lies between the rows: a route of three points is worth a question and one of two is
  // dropped silently.
  struct Case {
    U32 points;
    int asked;
  } cases[] = {{3, 1}, {2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    s_nAsked = 0;
    const U16 ids[3] = {0, 1, 2};
    ASSERT_TRUE(T_NAV_bBeginCurrentRoute(ids, c.points, -1));
    // The state is stored and then announced, because Notify by itself leaves the database as it
    // was.
    H_DATABASE_bUpdateEverythingS32(FCID("CCST"), STATE_PLAYBACK, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
    Notify("CCST", DB_VALUE_U32(STATE_PLAYBACK));
    EXPECT_EQ(s_nAsked, c.asked);
    EXPECT_EQ(T_NAV_pGetCurrentRoute()->nCount, 0u) << "navigation ended either way";
    // Leaves playback again, so that the next round is a fresh entry and not a repeated notice.
    H_DATABASE_bUpdateEverythingS32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
    Notify("CCST", DB_VALUE_U32(STATE_NORMAL_RUN));
  }

  // Twice into playback: the track of the first stays cleared, a point
  // added after it is not cleared by the second.
  TRACK* t = T_NAV_pGetCurrentTrack();
  const POINT a{1000, 2000}, b{1100, 2100};
  U_NAV_vAddTrackPoint(t, a, 0, FALSE);
  H_DATABASE_bUpdateEverythingS32(FCID("CCST"), STATE_PLAYBACK, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
  Notify("CCST", DB_VALUE_U32(STATE_PLAYBACK));
  EXPECT_EQ(t->sHeader.u16Count, 0u);
  // This point is added while playback goes on, and the notice below repeats the same state
  // without leaving it; only an entry into playback may clear the track.
  U_NAV_vAddTrackPoint(t, b, 0, FALSE);
  const U32 n = t->sHeader.u16Count;
  // With an empty track the comparison after the second notice would prove nothing.
  ASSERT_GT(n, 0u);
  Notify("CCST", DB_VALUE_U32(STATE_PLAYBACK));
  EXPECT_EQ(t->sHeader.u16Count, n);
  // Removes the callback, which would otherwise stay set for later tests.
  T_NAV_vSetRouteQuestion(nullptr);
}

TEST_F(NavUi, ImagingTransducerGoneKeepsTheViewsWhileTheOtherStays) {
  // The 2D combination view follows "YST1"; the imaging pair keeps the
  // views until both are gone (the imaging views themselves are not built,
  // the 2D one is).
  Notify("YST1", DB_VALUE_U32(1));
  Drain();
  EXPECT_TRUE(m.views.count({CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW}));
  Set("YST3", 9);
  Notify("YST2", DB_VALUE_U32(0));
  // The 2D view is checked only after both notices, so it shows the final state and not which of
  // them withdrew it.
  Notify("YST1", DB_VALUE_U32(0));
  Drain();
  EXPECT_FALSE(m.views.count({CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW}));
}

TEST_F(NavUi, ContourOffsetDebouncedToOneRequest) {
  static int s_nRequests;
  static double s_dOffset;
  s_nRequests = 0;
  // The record only has to have an address; the callback ignores its first argument.
  int record = 0;
  T_NAV_vSetContourRecord(&record, [](void*, S32 mode, double d) -> BOOLEAN {
    EXPECT_EQ(mode, 5);
    s_nRequests++;
    s_dOffset = d;
    return TRUE;
  });
  // Starts the pending offset at 0 with the time-out it has after the start.
  H_DATABASE_bUpdateEverythingFloat(FCID("GLOT"), 0.0f, P_NORMAL, D_DISTANCE, nullptr, 1);
  // Plays five quick steps of the offset, 1 to 5 metres. Each "GLFO" notice is copied into "GLOT",
  // and the valid notice of "GLOT" that follows means it changed again, so no request may go out
  // and the countdown stays at -1.
  for (int i = 1; i <= 5; i++) {
    const float f = (float)dConvertToInternal(i, D_DISTANCE, U_METRES);
    Notify("GLFO", DB_VALUE_FLOAT(f));
    float glot = 0;
    ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("GLOT"), &glot, nullptr, nullptr));
    EXPECT_FLOAT_EQ(glot, f);
    Notify("GLOT", DB_VALUE_FLOAT(f), TRUE);
    EXPECT_EQ(T_NAV_s32OffsetPathCountdown(), -1);
  }
  EXPECT_EQ(s_nRequests, 0) << "nothing while the offset changes";
  DB_ATTRIBUTES a{};
  // Fetches the attributes alone; the value and its validity are not asked for.
  ASSERT_TRUE(H_DATABASE_bFetch(FCID("GLOT"), nullptr, nullptr, &a));
  EXPECT_EQ(a.u32TimeOut, 1u) << "the debounce is the item's one-second time-out";
  // The invalid notice plays the expiry, so the test need not wait. Only now is the request made,
  // once and with the last value: five steps give one request for 5 metres.
  Notify("GLOT", DB_VALUE_FLOAT((float)dConvertToInternal(5, D_DISTANCE, U_METRES)), FALSE);
  EXPECT_EQ(s_nRequests, 1);
  EXPECT_NEAR(s_dOffset, 5.0, 1e-3);
  // The request also starts this countdown, which stood at -1 during the changes.
  EXPECT_EQ(T_NAV_s32OffsetPathCountdown(), 3);
}

TEST_F(NavUi, MovePreviewMovesEveryPointByTheDistanceInMetres) {
  // A reference into the shared table, so the clearing here and at the end acts on the entry
  // itself.
  TREKLA& path = s_Trekla[3];
  path = TREKLA{};
  path.tHeader.nCount = 4;
  // The last point lies much farther north on purpose. The Mercator grid stretches by 1 /
  // cos(latitude), about 1.21 at 34.1 degrees and 1.58 at 50.68, so 30.48 metres are some 36.8
  // grid units there and 48.1 here. One shift for all points would move the last by only about 23
  // metres.
  const POSITION starts[4] = {{34.1, -84.0}, {34.2, -84.1}, {34.3, -83.9}, {50.68, -1.05}};
  for (int i = 0; i < 4; i++) nv_DegrToMeter(&starts[i], &path.aTrackPoints[i]);
  T_NAV_vSetMoveCopyTrekla(3);
  struct Case {
    float metres, degrees;
  } cases[] = {{30.48f, 90.0f}, {30.48f, -45.0f}, {500.0f, 180.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    // The direction is stored first, because the notice below carries only the distance and sets
    // off the preview.
    H_DATABASE_bUpdateEverythingFloat(FCID("GLID"), c.degrees, P_NORMAL, D_FLOAT, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingFloat(FCID("GLIO"), c.metres, P_NORMAL, D_DISTANCE, nullptr, DB_TIMEOUT_NEVER);
    Notify("GLIO", DB_VALUE_FLOAT(c.metres));
    const TREKLA* moved = T_NAV_pGetMoveCopyTrekla();
    // Each case is measured from the stored path, which must stay as it was; a preview that built
    // on the one before would miss the distance from the second case on.
    for (int i = 0; i < 4; i++) {
      POSITION from{}, to{};
      nv_MeterToDegr(&path.aTrackPoints[i], &from);
      nv_MeterToDegr(&moved->aTrackPoints[i], &to);
      // The great-circle distance on the sphere the Mercator grid uses.
      const double r = 6378137.0, rad = M_PI / 180.0;
      const double dlat = (to.lat - from.lat) * rad, dlon = (to.lon - from.lon) * rad;
      // The haversine formula, which stays accurate for distances as short as these.
      const double h = std::sin(dlat / 2) * std::sin(dlat / 2) +
                       std::cos(from.lat * rad) * std::cos(to.lat * rad) * std::sin(dlon / 2) * std::sin(dlon / 2);
      // The margin is 0.1 metre plus half a percent: about 0.25 for 30.48 metres and 2.6 for 500.
      // Only the distance is compared, not the direction of the move.
      EXPECT_NEAR(2 * r * std::asin(std::sqrt(h)), c.metres, 0.1 + c.metres * 0.005) << "point " << i;
    }
  }
  // Leaves the shared entry empty for the tests that follow.
  path = TREKLA{};
}
