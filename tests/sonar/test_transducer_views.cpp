// The views and menus of each transducer: the messages the event rows send
// to the menu task are played into a model of the menus, and the Sonar tab,
// the express menus and the settings they leave are compared per transducer
// and source.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>

#include "common/datadict.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "pelvar_menu_held.h"
#include "pelvar_test.h"
#include "sonar/s_transducer.h"
#include "sonar/s_transducer_menus.h"
#include "sonar/u_ping.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "ui/u_menu.h"
#include "ui/u_texts.h"

namespace {

using Names = std::set<std::string>;

// What the menu task would hold: the tabs, the main-menu items of each tab
// and the express-menu items of each pane, by their English titles.
struct MenuModel {
  std::set<LANG_TEXT> tabs;
  std::map<std::pair<LANG_TEXT, std::string>, MENU_DESCRIPTOR> main;
  std::set<std::tuple<LAYER_ID, SPLIT_WINDOW_TYPE, std::string>> hot;
  std::set<std::pair<LAYER_ID, SPLIT_WINDOW_TYPE>> express;
  int tabRegistrations = 0;

  void Drain() {
    while (RTXCMSG* p = L_MBOX_Receive(M_DUMMY)) {
      const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(p);
      switch (g->Cmd) {
        case CMD_ID_REGISTER_MENU_TAB:
          tabs.insert(reinterpret_cast<const MSG_ADD_MENU_TAB*>(p)->pTabName);
          tabRegistrations++;
          break;
        case CMD_ID_UNREGISTER_MENU_TAB: tabs.erase(reinterpret_cast<const MSG_REMOVE_TAB*>(p)->pTabName); break;
        case CMD_ID_REGISTER_HOT_MENU: {
          const auto* m = reinterpret_cast<const MSG_ADD_HOT_MENU*>(p);
          express.insert({m->view, m->type});
          break;
        }
        case CMD_ID_REGISTER_MENU_ITEM: {
          const auto* m = reinterpret_cast<const MSG_ADD_MENU_ITEM*>(p);
          pelvar_expect_menu_held(m->descriptor);
          const std::string name = m->descriptor.pMenuName[0];
          if (m->pTabName)
            main[{m->pTabName, name}] = m->descriptor;
          else
            hot.insert({m->view, m->splitType, name});
          break;
        }
        case CMD_ID_UNREGISTER_MENU_ITEM: {
          const auto* m = reinterpret_cast<const MSG_REMOVE_MENU*>(p);
          const std::string name = m->pMenuName[0];
          if (m->pTabName)
            main.erase({m->pTabName, name});
          else
            hot.erase({m->view, m->splitType, name});
          break;
        }
        default: break;
      }
      H_MEMORY_vFree(p);
    }
  }
  Names Tab(LANG_TEXT tab) const {
    Names n;
    for (const auto& [key, d] : main)
      if (key.first == tab) n.insert(key.second);
    return n;
  }
  bool Hot(LAYER_ID v, SPLIT_WINDOW_TYPE s, const std::string& name) const { return hot.count({v, s, name}) > 0; }
  int HotCount(const std::string& name) const {
    int n = 0;
    for (const auto& h : hot) n += std::get<2>(h) == name;
    return n;
  }
};

// The main-menu rows of the Sonar tab every transducer has (basic and
// advanced users; the super-user rows need "SMSU").
const Names kAnyTransducer = {"Connected Transducer", "Depth Lines", "Water Type", "Temperature Graph",
                              "Fishmark Sensitivity", "Fishmark +", "Bottom View", "Surface Clutter", "Dualburst",
                              "RTS Window", "Zoom Width", "Sonar Colors", "Color Bar"};

Names With(std::initializer_list<const char*> more) {
  Names n = kAnyTransducer;
  for (const char* s : more) n.insert(s);
  return n;
}

class TransducerViews : public ::testing::Test {
 protected:
  void SetUp() override {
    pelvar_test_base();
    H_DATABASE_vInit();
    ASSERT_FALSE(
        H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_DUMMY, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER));
    U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_LOCAL, SONAR_SOURCE_360);
    S_TRANSDUCER_vEnable(FALSE);
    m.Drain();
    m = MenuModel{};
  }
  void TearDown() override {
    S_TRANSDUCER_vEnable(FALSE);
    while (RTXCMSG* p = L_MBOX_Receive(M_DUMMY)) H_MEMORY_vFree(p);
  }
  static void Set(const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  }
  static U32 Item(const char (&id)[5]) {
    U32 v = 0xDEADBEEF;
    H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
    return v;
  }
  // As the sonar history applies a selection: everything off, then the rows
  // of the 2D transducer, the imaging transducer and the combinations.
  void Apply(U8 t2D, U8 tImaging, U32 sources) {
    Set("YST1", t2D);
    Set("YST2", (tImaging == 15 || tImaging == 17 || tImaging == 18) ? tImaging : 0);
    Set("YST3", (tImaging == 15 || tImaging == 17 || tImaging == 18) ? 0 : tImaging);
    S_TRANSDUCER_vEnable(TRUE);
    if (sources & 1) S_TRANSDUCER_v2DEnable(t2D);
    if (sources & 6) S_TRANSDUCER_vImagingEnable(tImaging);
    S_TRANSDUCER_vCompositeEnable(tImaging, sources);
    m.Drain();
  }
  MenuModel m;
};

}  // namespace

TEST_F(TransducerViews, SonarTabRowsPerTransducer) {
  struct Case {
    U8 t2D, tImaging;
    U32 sources;
    Names sonarTab;
    U32 lowFrequencyKHz;   // "CSFL" written by the rows (83 unless told)
    float maximumMetres;   // the lower-range menu's depth range
    bool upperRange;       // the express menus have "Upper Range"
  } cases[] = {
      {10, 10, 5,
       With({"Beam Select", "83kHz Sensitivity", "Max Depth", "Noise Filter", "Imaging Frequency", "FK Range Lines",
             "PB Colors", "Plumbscan Beam Width"}),
       83, 500.0f, true},
      {10, 0, 1, With({"Beam Select", "83kHz Sensitivity", "Max Depth", "Noise Filter"}), 83, 500.0f, true},
      {9, 9, 5,
       With({"Beam Select", "83kHz Sensitivity", "Max Depth", "Noise Filter", "FK Range Lines", "PB Colors",
             "Plumbscan Beam Width"}),
       83, 500.0f, true},
      {5, 5, 5,
       With({"Beam Select", "50kHz Sensitivity", "Max Depth", "Noise Filter", "Imaging Frequency", "FK Range Lines",
             "PB Colors", "Plumbscan Beam Width"}),
       83, 1000.0f, true},
      {1, 0, 1, With({"Beam Select", "83kHz Sensitivity", "Max Depth", "Noise Filter"}), 83, 500.0f, true},
      {4, 0, 1, With({"Beam Select", "50kHz Sensitivity", "Max Depth", "Noise Filter"}), 50, 1000.0f, true},
      {7, 0, 1, With({"Max Depth", "Noise Filter"}), 83, 330.0f, false},
      {11, 0, 1, With({"Beam Select", "83kHz Sensitivity", "Max Depth", "Noise Filter"}), 83, 75.0f, true},
      {15, 15, 3,
       With({"Beam Select", "Max Depth", "Noise Filter", "Imaging Frequency", "PB Colors", "Plumbscan Beam Width",
             "455kHz Sensitivity", "Digital Depth Source"}),
       83, 500.0f, true},
      {18, 18, 3,
       With({"Beam Select", "50kHz Sensitivity", "Max Depth", "Noise Filter", "Imaging Frequency", "PB Colors",
             "Digital Depth Source"}),
       50, 500.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "transducer " << int(c.t2D) << " sources " << c.sources);
    Set("CSFL", 83);
    Apply(c.t2D, c.tImaging, c.sources);
    EXPECT_TRUE(m.tabs.count(Sonar_Tab));
    EXPECT_EQ(m.Tab(Sonar_Tab), c.sonarTab);
    EXPECT_EQ(m.Tab(::Alarms), (Names{"Depth Alarm", "Fishmark Alarm"}));
    EXPECT_EQ(m.Tab(::Setup), Names{"Depth Offset"});
    EXPECT_EQ(Item("CSFL"), c.lowFrequencyKHz);
    EXPECT_FLOAT_EQ(S_TRANSDUCER_fMaximumDepthRangeMetres(), c.maximumMetres);
    EXPECT_EQ(m.Hot(SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW, "Upper Range"), c.upperRange);
    EXPECT_FALSE(m.Hot(SONAR_ZOOM_VIEW_PRIORITY, SPLIT_FULL_WINDOW, "Upper Range"));
    EXPECT_TRUE(m.Hot(SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW, "Lower Range"));
    EXPECT_TRUE(m.Hot(SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW, "Sensitivity"));
    EXPECT_TRUE(m.Hot(SONAR_ZOOM_VIEW_PRIORITY, SPLIT_FULL_WINDOW, "Bottom Lock"));
    EXPECT_EQ(m.HotCount("Chart Speed"), 20) << "every 2D, side and Plumbscan pane but the flasher";
    EXPECT_FALSE(m.Hot(SONAR_FLASHER_PRIORITY, SPLIT_FULL_WINDOW, "Chart Speed"));
    const bool bSide = c.tImaging == 5 || c.tImaging == 9 || c.tImaging == 10;
    EXPECT_EQ(m.Hot(SONAR_SIDEVIEW, SPLIT_FULL_WINDOW, "FK Side"), bSide);
    EXPECT_EQ(m.Hot(SONAR_SIDEVIEW, SPLIT_FULL_WINDOW, "FK Range"), bSide);
    EXPECT_EQ(m.Hot(PLUMBSCAN_VIEW_PRIORITY, SPLIT_FULL_WINDOW, "PB Colors"), c.tImaging != 0);
    EXPECT_EQ(m.express.size(), 21u) << "the 22 express menus, the three-pane view's left pane listed twice";
    EXPECT_EQ(S_TRANSDUCER_u8CurrentTransducer(0), c.t2D);
    EXPECT_EQ(S_TRANSDUCER_u8CurrentTransducer(1), (c.sources & 6) ? c.tImaging : 0);
    // Switched off, the tab goes and nothing of the rows stays.
    S_TRANSDUCER_vEnable(FALSE);
    S_TRANSDUCER_vEnable(TRUE);
    m.Drain();
    Names left = {"Connected Transducer"};
    if (c.sonarTab.count("Imaging Frequency")) left.insert("Imaging Frequency");
    EXPECT_EQ(m.Tab(Sonar_Tab), left);
    EXPECT_TRUE(m.hot.empty());
    S_TRANSDUCER_vEnable(FALSE);
    m.Drain();
    EXPECT_FALSE(m.tabs.count(Sonar_Tab));
    EXPECT_FLOAT_EQ(S_TRANSDUCER_fMaximumDepthRangeMetres(), 100.0f);
  }
}

// The selector offers the five transducers of the list with their values;
// a second enable while transducers are in use registers nothing again and
// switches every row off.
TEST_F(TransducerViews, ConnectedTransducerChoicesAndASecondEnable) {
  Apply(10, 10, 5);
  EXPECT_EQ(m.tabRegistrations, 1);
  const MENU_DESCRIPTOR& d = m.main.at({Sonar_Tab, "Connected Transducer"});
  ASSERT_EQ(d.control, M_SELECTION_BOX);
  EXPECT_EQ(d.parameters.selector.FourCharId, FCID("SSTS"));
  ASSERT_EQ(d.parameters.selector.numberSelections, 5u);
  const U32 values[] = {10, 9, 5, 1, 4};
  for (U32 i = 0; i < 5; i++) {
    EXPECT_EQ(d.parameters.selector.pSelectionValueArray[i], values[i]);
    EXPECT_EQ(d.parameters.selector.pSelectionList[i], S_TRANSDUCER_pasGetTransducerName((U8)values[i]));
  }
  S_TRANSDUCER_vEnable(TRUE);
  m.Drain();
  EXPECT_EQ(m.tabRegistrations, 1);
  EXPECT_EQ(m.Tab(Sonar_Tab), (Names{"Connected Transducer", "Imaging Frequency"}));
  EXPECT_TRUE(m.Tab(::Alarms).empty());
}

// The views a transducer offers: the dual-beam view needs a second down
// beam, the side views a Flankscan transducer; a Plumbscan transducer keeps
// the Flankscan rows off; the rotating unit's rows go again while its source
// is disconnected. The views are offered once they are drawn; here the
// express-menu controls of their panes tell which rows ran.
TEST_F(TransducerViews, ImagingRowsPerTransducer) {
  Apply(10, 10, 5);
  EXPECT_TRUE(m.Hot(SONAR_SIDEVIEW, SPLIT_FULL_WINDOW, "FK Sensitivity"));
  EXPECT_TRUE(m.Hot(PLUMBSCAN_VIEW_PRIORITY, SPLIT_FULL_WINDOW, "Down Sensitivity"));
  // Each imaging pane opens its enhance dialog from its express menu.
  EXPECT_TRUE(m.Hot(SONAR_SIDEVIEW, SPLIT_FULL_WINDOW, "FK Enhance"));
  EXPECT_TRUE(m.Hot(PLUMBSCAN_VIEW_PRIORITY, SPLIT_FULL_WINDOW, "PB Enhance"));
  EXPECT_FALSE(m.Hot(SONAR_SIDEVIEW_AND_DOWN, SPLIT_FULL_WINDOW, "Quad Layout"));
  Apply(17, 17, 3);
  EXPECT_FALSE(m.Hot(SONAR_SIDEVIEW, SPLIT_FULL_WINDOW, "FK Side")) << "Flankscan rows off";
  EXPECT_FALSE(m.Hot(SONAR_SIDEVIEW, SPLIT_FULL_WINDOW, "FK Range"));
  EXPECT_TRUE(m.Hot(PLUMBSCAN_VIEW_PRIORITY, SPLIT_FULL_WINDOW, "Down Sensitivity"));
  // Transducer 17: both beam selectors, the three-choice one last.
  EXPECT_EQ(m.main.at({Sonar_Tab, "Beam Select"}).parameters.selector.numberSelections, 3u);
  U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_DISCONNECTED, SONAR_SOURCE_360);
  S_TRANSDUCER_vEnable(TRUE);
  S_TRANSDUCER_vImagingEnable(16);
  m.Drain();
  EXPECT_FALSE(m.Hot(SONAR_SIDEVIEW, SPLIT_FULL_WINDOW, "FK Sensitivity")) << "registered and removed at once";
  EXPECT_FALSE(m.Hot(SONAR_SIDEVIEW, SPLIT_FULL_WINDOW, "FK Enhance"));
  EXPECT_EQ(S_TRANSDUCER_u8CurrentTransducer(1), 16);
}

TEST_F(TransducerViews, SuperUserExtrasOnlyWithTheSuperUser) {
  Apply(10, 10, 5);
  EXPECT_FALSE(m.Tab(Sonar_Tab).count("Transmit Power"));
  H_DATABASE_bUpdateEverythingBoolean(FCID("SMSU"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  Apply(10, 10, 5);
  const Names tab = m.Tab(Sonar_Tab);
  for (const char* s : {"Transmit Power", "Transmit Cycles", "Pallorbar Level", "50kHz Cutoff", "83kHz Cutoff",
                        "200kHz Cutoff", "455kHz Cutoff", "/Bandwidth 50/83", "/Bandwidth 200", "/Bandwidth FK",
                        "/LF Adj", "/200kHz Adj"})
    EXPECT_TRUE(tab.count(s)) << s;
  bool bSideViewTab = false;
  for (const auto& [key, d] : m.main) bSideViewTab |= key.second == "/800kHz Adj";
  EXPECT_TRUE(bSideViewTab);
  S_TRANSDUCER_vEnable(TRUE);
  m.Drain();
  EXPECT_EQ(m.Tab(Sonar_Tab), (Names{"Connected Transducer", "Imaging Frequency"}));
}

// "Jigging Mode" in the twelve 2D panes while a 2D transducer with an imaging
// element takes a Flankscan transducer; registered once; removed (and turned
// off when no Flankscan source is pinged) when the Flankscan goes.
TEST_F(TransducerViews, JiggingRules) {
  Set("ELPM", 1);
  Set("YJIG", 1);
  vMenuJigging(10, 10);
  m.Drain();
  EXPECT_EQ(m.HotCount("Jigging Mode"), 12);
  EXPECT_TRUE(m.Hot(SONAR_DUAL_BEAM_VIEW_PRIORITY, SPLIT_FULL_WINDOW, "Jigging Mode"));
  vMenuJigging(10, 10);
  EXPECT_EQ(L_MBOX_Receive(M_DUMMY), nullptr) << "a second call does nothing";
  vMenuJigging(10, 0);
  m.Drain();
  EXPECT_EQ(m.HotCount("Jigging Mode"), 0);
  EXPECT_EQ(Item("YJIG"), 0u);
  vMenuJigging(1, 10);
  EXPECT_EQ(L_MBOX_Receive(M_DUMMY), nullptr) << "no imaging element on the Dual Beam";
}
