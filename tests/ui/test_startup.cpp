// The start-up task's own steps run on the test thread: the operating state
// from the transducer and the settings, the transducer notice over the polls,
// the start-up options menu and its keys, the disclaimer, the unit-identity
// items, a model change, the run-system broadcast and the operating time.
// A small stand-in for the view task records the layers it is asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <unistd.h>
#include <iterator>
#include <memory>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/db_msg.h"
#include "graphics/u_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_options.h"
#include "kernel/l_sema.h"
#include "pelvar_task_test.h"
#include "pelvar_test.h"
#include "platform/dd_board.h"
#include "platform/dd_standin.h"
#include "sonar/s_detect.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "ui/t_startup.h"
#include "ui/t_startup_edit.h"
#include "ui/u_keyboard.h"

namespace {

constexpr CMD_ID kQuit = (CMD_ID)0x7FFF;  // ends the stand-in
constexpr CMD_ID kSync = (CMD_ID)0x7FFE;  // acknowledged once all before it were seen

// Receives the view task's mail: keeps the registered layers and acknowledges
// the synchronous registrations.
class FakeView {
 public:
  FakeView() : m_thread([this] { Run(); }) {}
  ~FakeView() {
    Post(kQuit, 0);
    m_thread.join();
  }
  // Waits until every message sent before has been handled.
  void Sync() { Post(kSync, SEMA_USER_TEST); }
  bool Has(LAYER_ID layer) {
    Sync();
    std::lock_guard<std::mutex> hold(m_lock);
    return m_layers.count(layer) != 0;
  }
  int RunSystem() {
    Sync();
    std::lock_guard<std::mutex> hold(m_lock);
    return m_runSystem;
  }
  // The factory-reset notices received.
  int Resets() {
    Sync();
    std::lock_guard<std::mutex> hold(m_lock);
    return m_resets;
  }
  // Every layer ever registered, in order.
  std::vector<LAYER_ID> Registered() {
    Sync();
    std::lock_guard<std::mutex> hold(m_lock);
    return m_registered;
  }

 private:
  void Post(CMD_ID cmd, SEMA ack) {
    auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    memset(m, 0, sizeof *m);
    m->Cmd = cmd;
    if (ack) {
      L_MBOX_SendWait(M_VIEW, m, NORMAL_PRIORITY, ack);
      H_MEMORY_vFree(m);
    } else {
      L_MBOX_Send(M_VIEW, m, NORMAL_PRIORITY, 0);
    }
  }
  void Run() {
    for (;;) {
      auto* m = reinterpret_cast<GENERIC_MESSAGE*>(L_MBOX_ReceiveWait(M_VIEW));
      if (m == nullptr) continue;
      const CMD_ID cmd = m->Cmd;
      {
        std::lock_guard<std::mutex> hold(m_lock);
        if (cmd == CMD_ID_REGISTER_LAYER) {
          const LAYER_ID layer = reinterpret_cast<MSG_REGISTER_LAYER*>(m)->layer;
          m_layers.insert(layer);
          m_registered.push_back(layer);
        } else if (cmd == CMD_ID_UNREGISTER_LAYER) {
          m_layers.erase(reinterpret_cast<MSG_UNREGISTER_LAYER*>(m)->layer);
        } else if (cmd == CMD_ID_RUN_SYSTEM) {
          m_runSystem++;
        } else if (cmd == CMD_ID_RESET_POS) {
          m_resets++;
        }
      }
      H_MEMORY_vDumpMail(m);
      if (cmd == kQuit) return;
    }
  }
  std::mutex m_lock;
  std::set<LAYER_ID> m_layers;
  std::vector<LAYER_ID> m_registered;
  int m_runSystem = 0;
  int m_resets = 0;
  std::thread m_thread;
};

// The clicks given since the last call: "G" good, "B" bad, "GB" both.
std::string Clicks() { return pelvar_test_clicks(); }

void Key(U32 key, CURSOR_POSITION cursor = CURSOR_UP, KEY_STATE state = KEY_DOWN) {
  MSG_KEY_CHANGE k{};
  k.header.Cmd = CMD_ID_KEY_CHANGE;
  k.key = key;
  k.state = state;
  k.cursor = cursor;
  T_STARTUP_vHandleMessage(&k.header);
}

void Bool(const char (&id)[5], BOOLEAN b) {
  H_DATABASE_bUpdateEverythingBoolean(FCID(id), b, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}
void U32Item(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}
U32 Fetch(const char (&id)[5]) {
  U32 v = 0xDEADBEEF;
  H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
  return v;
}

class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = pelvar_test_base();
    H_DATABASE_vInit();
    H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    // The quick configuration was done: the start does not restore the
    // factory defaults nor open the quick menu.
    Bool("SQCD", TRUE);
    m_view = std::make_unique<FakeView>();
    Clicks();
  }
  void TearDown() override {
    m_view.reset();
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  std::string m_dir;
  std::unique_ptr<FakeView> m_view;
};

// ---- The operating state -----------------------------------------------------

enum Setting { ABSENT, OFF, ON };
struct StateCase {
  const char* name;
  bool bDetected;
  Setting sden, ssen, sfef;
  bool bSerialSet;  // "SENU" holds a serial number (else 0xFFFFFFFF)
  SYSTEM_STATE eState;
  bool bConnected;  // T_STARTUP_bIsSonarTransducerDetected and "ITXD"
  bool bNotice;     // the transducer notice is registered
};

const StateCase kStateCases[] = {
    {"NoTransducerNoSerial", false, ABSENT, ABSENT, ABSENT, false, STATE_BURN_IN, false, true},
    {"NoTransducerWithSerial", false, ABSENT, ABSENT, ABSENT, true, STATE_POINT_OF_SALE, false, true},
    {"Transducer", true, ABSENT, ABSENT, ABSENT, false, STATE_NORMAL_RUN, true, false},
    {"DemonstrationSavedOff", false, OFF, ABSENT, ABSENT, false, STATE_NORMAL_RUN, true, false},
    {"DemonstrationOn", false, ON, ABSENT, ABSENT, true, STATE_POINT_OF_SALE, false, true},
    {"SonarOff", false, ABSENT, OFF, ABSENT, false, STATE_NORMAL_RUN, false, false},
    {"SonarOn", false, ABSENT, ON, ABSENT, false, STATE_BURN_IN, false, true},
    {"EthernetLink", false, ABSENT, ABSENT, ON, true, STATE_NORMAL_RUN, false, false},
    {"NoEthernetLink", false, ABSENT, ABSENT, OFF, true, STATE_POINT_OF_SALE, false, true},
};

class StartupState : public Startup, public ::testing::WithParamInterface<StateCase> {};

TEST_P(StartupState, FromTransducerAndSettings) {
  const StateCase& c = GetParam();
  if (c.sden != ABSENT) Bool("SDEN", c.sden == ON);
  if (c.ssen != ABSENT) Bool("SSEN", c.ssen == ON);
  if (c.sfef != ABSENT) Bool("SFEF", c.sfef == ON);
  U32Item("SENU", c.bSerialSet ? 123456 : 0xFFFFFFFFu);
  T_STARTUP_vDecideState(c.bDetected ? TRUE : FALSE);
  EXPECT_EQ(T_STARTUP_eState(), c.eState);
  EXPECT_EQ(T_STARTUP_bIsSonarTransducerDetected() != FALSE, c.bConnected);
  EXPECT_EQ(Fetch("ITXD"), c.bConnected ? 1u : 0u);
  EXPECT_EQ(m_view->Has(TRANSDUCER_NOT_DETECTED_LAYER), c.bNotice);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupState, ::testing::ValuesIn(kStateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Detection at start-up against the fake coprocessor answering a flat echo:
// noise 10, "AD02" 0xFFF0 (no temperature sensor), the default threshold 91.
TEST_F(Startup, DetectionDecidesTheTransducerItem) {
  DD_STANDIN_vPrepare();
  struct {
    const char* echo;
    S64 det;          // "DET1" .. "DET5"
    const char* last;  // the last attempt logged
    U32 itxd;
  } cases[] = {
      {"echo 101\n", 31, "attempt #5 ping_energy 101 noise measure 10 calc value 31", 1},
      {"echo 100\n", 31, "attempt #9 ping_energy 100 noise measure 10 calc value 31", 0},  // d = 90 < 91
  };
  for (auto& c : cases) {
    std::ofstream(DD_BOARD_sPath("/dev/ainput2"), std::ios::trunc) << "4095\n";
    std::ofstream(DD_BOARD_sPath("/dev/sonar0"), std::ios::trunc) << c.echo;
    H_DATABASE_vDeleteEntry(FCID("SDET"));
    usleep(600 * 1000);  // a fresh sampling of the inputs
    testing::internal::CaptureStdout();
    T_STARTUP_vDecideState(S_DETECT_bTransducerConnected());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find(c.last), std::string::npos) << log;
    EXPECT_EQ(log.find(c.itxd ? "attempt #6" : "attempt #10"), std::string::npos) << log;
    EXPECT_EQ(Fetch("AD02"), 0xFFF0u);
    EXPECT_EQ(Fetch("SDET"), 32u);
    int n = 1;
    for (FOURCHARID id : {FCID("DET1"), FCID("DET2"), FCID("DET3"), FCID("DET4"), FCID("DET5")}) {
      S32 v = -1000;
      H_DATABASE_bFetchS32(id, &v, nullptr, nullptr);
      EXPECT_EQ(v, c.det) << "DET" << n++ << " " << c.echo;
    }
    EXPECT_EQ(Fetch("ITXD"), c.itxd) << c.echo;
  }
}

// Burn-in keeps the notice through the polls; point of sale loses it at the
// first poll after the start.
TEST_F(Startup, TransducerNoticeStaysInBurnIn) {
  U32Item("SENU", 0xFFFFFFFFu);
  T_STARTUP_vDecideState(FALSE);
  T_STARTUP_vStartSystem();
  EXPECT_EQ(Fetch("CCST"), (U32)STATE_BURN_IN);
  ASSERT_TRUE(m_view->Has(TRANSDUCER_NOT_DETECTED_LAYER));
  for (int i = 0; i < 5; i++) T_STARTUP_vHandleDBPOLLTimer();
  EXPECT_TRUE(m_view->Has(TRANSDUCER_NOT_DETECTED_LAYER));
}

TEST_F(Startup, TransducerNoticeGoesAfterOnePollAtPointOfSale) {
  U32Item("SENU", 42);
  T_STARTUP_vDecideState(FALSE);
  T_STARTUP_vStartSystem();
  EXPECT_EQ(Fetch("CCST"), (U32)STATE_POINT_OF_SALE);
  ASSERT_TRUE(m_view->Has(TRANSDUCER_NOT_DETECTED_LAYER));
  T_STARTUP_vHandleDBPOLLTimer();
  EXPECT_FALSE(m_view->Has(TRANSDUCER_NOT_DETECTED_LAYER));
}

// ---- The start-up options menu ---------------------------------------------------

TEST_F(Startup, MenuOpensOnSimulatorWithoutTransducerAndKeepsItsLimits) {
  U32Item("SENU", 42);
  T_STARTUP_vDecideState(FALSE);
  Key(KEY_MASK_MENU);
  EXPECT_EQ(Clicks(), "G");
  EXPECT_EQ(T_STARTUP_s32MenuLine(), 1);
  EXPECT_EQ(Fetch("CVEW"), (U32)STARTUP_MENU_VIEW_PRIORITY);
  EXPECT_TRUE(m_view->Has(STARTUP_MENU_VIEW_PRIORITY));
  EXPECT_FALSE(m_view->Has(TRANSDUCER_NOT_DETECTED_LAYER));

  Key(KEY_MASK_MENU);  // already shown
  EXPECT_EQ(Clicks(), "B");

  struct Step {
    CURSOR_POSITION dir;
    S32 line;
    const char* click;
  } steps[] = {{CURSOR_NORTH, 0, "G"}, {CURSOR_NORTH, 0, "B"}, {CURSOR_SOUTH, 1, "G"}, {CURSOR_SOUTH, 2, "G"},
               {CURSOR_SOUTH, 2, "B"}, {CURSOR_WEST, 2, "B"},  {CURSOR_NORTH_EAST, 2, "B"}};
  for (const Step& s : steps) {
    Key(KEY_MASK_CURSOR, s.dir);
    EXPECT_EQ(T_STARTUP_s32MenuLine(), s.line) << s.dir;
    EXPECT_EQ(Clicks(), s.click) << s.dir;
  }
  EXPECT_FALSE(T_STARTUP_bSystemStarted());

  // Right starts the system in the selected state ("System Status").
  Key(KEY_MASK_CURSOR, CURSOR_EAST);
  EXPECT_EQ(Clicks(), "G");
  EXPECT_TRUE(T_STARTUP_bSystemStarted());
  EXPECT_EQ(Fetch("CCST"), (U32)STATE_DIAGNOSTIC);
  EXPECT_EQ(Fetch("CVEW"), (U32)DIAGNOSTIC_SELF_TEST);
  EXPECT_FALSE(m_view->Has(STARTUP_MENU_VIEW_PRIORITY));
  EXPECT_FALSE(m_view->Has(STARTUP_SPLASH_VIEW_PRIORITY));
}

TEST_F(Startup, MenuOpensOnNormalWithTransducer) {
  T_STARTUP_vDecideState(TRUE);
  Key(KEY_MASK_MENU);
  EXPECT_EQ(T_STARTUP_s32MenuLine(), 0);
}

TEST_F(Startup, CursorOutsideTheMenuAndOtherKeysAreBadClicks) {
  T_STARTUP_vDecideState(TRUE);
  for (U32 key : {KEY_MASK_CURSOR, KEY_MASK_VIEW, KEY_MASK_ZOOM_IN}) {
    Key(key, CURSOR_EAST);
    EXPECT_EQ(Clicks(), "B") << key;
  }
  EXPECT_FALSE(T_STARTUP_bSystemStarted());
}

// ---- The disclaimer ----------------------------------------------------------------

TEST_F(Startup, DisclaimerShownUntilAKey) {
  opt_nodisclaimer = FALSE;
  T_STARTUP_vDecideState(TRUE);
  T_STARTUP_vStartSystem();
  EXPECT_EQ(T_STARTUP_eDisclaimerState(), DISCLAIMER_ACTIVE);
  EXPECT_FALSE(T_STARTUP_bSystemStarted());
  EXPECT_EQ(Fetch("CVEW"), (U32)STARTUP_CHART_DISCLAIMER);
  EXPECT_TRUE(m_view->Has(STARTUP_CHART_DISCLAIMER));
  EXPECT_EQ(m_view->RunSystem(), 0);

  Key(KEY_MASK_ZOOM_IN);  // any key (normal run: no wait)
  EXPECT_EQ(Clicks(), "G");
  EXPECT_EQ(T_STARTUP_eDisclaimerState(), DISCLAIMER_FINISHED);
  EXPECT_TRUE(T_STARTUP_bSystemStarted());
  EXPECT_EQ(Fetch("CCST"), (U32)STATE_NORMAL_RUN);
  EXPECT_FALSE(m_view->Has(STARTUP_CHART_DISCLAIMER));
  EXPECT_EQ(m_view->RunSystem(), 1);
}

TEST_F(Startup, NoDisclaimerStartsAtOnce) {
  opt_nodisclaimer = TRUE;
  T_STARTUP_vDecideState(TRUE);
  T_STARTUP_vStartSystem();
  EXPECT_EQ(T_STARTUP_eDisclaimerState(), DISCLAIMER_INACTIVE);
  EXPECT_TRUE(T_STARTUP_bSystemStarted());
  EXPECT_EQ(Fetch("CCST"), (U32)STATE_NORMAL_RUN);
  const std::vector<LAYER_ID> registered = m_view->Registered();
  EXPECT_EQ(std::count(registered.begin(), registered.end(), STARTUP_CHART_DISCLAIMER), 0);
}

// ---- The pending factory restore ---------------------------------------------------

// A first power-on leaves the factory restore pending ("SSRD"). It runs at a
// normal or simulator start; "System Status" keeps it pending, since it would
// hide the status view just chosen and leave no view at all.
struct RestoreCase {
  const char* name;
  S32 line;  // of the start-up options
  SYSTEM_STATE eState;
  bool bRestored;
};
const RestoreCase kRestoreCases[] = {
    {"Normal", 0, STATE_NORMAL_RUN, true},
    {"Simulator", 1, STATE_SIMULATION, true},
    {"SystemStatus", 2, STATE_DIAGNOSTIC, false},
};

class StartupRestore : public Startup, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(StartupRestore, RunsOnlyAtANormalOrSimulatorStart) {
  const RestoreCase& c = GetParam();
  opt_nodisclaimer = TRUE;
  Bool("SSRD", TRUE);
  T_STARTUP_vDecideState(TRUE);
  Key(KEY_MASK_MENU);
  for (S32 i = 0; i < c.line; i++) Key(KEY_MASK_CURSOR, CURSOR_SOUTH);
  Key(KEY_MASK_CURSOR, CURSOR_EAST);
  ASSERT_EQ(Fetch("CCST"), (U32)c.eState);
  EXPECT_EQ(m_view->Resets(), c.bRestored ? 1 : 0);
  EXPECT_EQ(Fetch("SSRD"), c.bRestored ? 0u : 1u);
  if (c.eState == STATE_DIAGNOSTIC) {
    EXPECT_EQ(Fetch("CVEW"), (U32)DIAGNOSTIC_SELF_TEST);
    EXPECT_EQ(Fetch("SVST"), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, StartupRestore, ::testing::ValuesIn(kRestoreCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Keys after the start ----------------------------------------------------------

// The address editor runs on this task's thread once the unit runs: keys it
// and its confirmation leave unused get a bad click and nothing else. The
// start-up options stay closed and the 2 s poll keeps its timer.
TEST_F(Startup, KeysTheRunningAddressEditorLeavesOnlyClickBad) {
  opt_nodisclaimer = TRUE;
  T_STARTUP_vDecideState(TRUE);
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), CHART_VIEW_PRIORITY, P_NORMAL);
  T_STARTUP_vStartSystem();
  ASSERT_TRUE(T_STARTUP_bSystemStarted());
  T_STARTUP_EDIT_vIPAddressSetup();
  ASSERT_EQ(T_STARTUP_EDIT_eState(), STARTUP_EDIT_IPADDRESS);
  Clicks();
  L_SEMA_SetPending(SEMA_TIMER_DBPOLL);
  for (U32 key : {KEY_MASK_MENU, KEY_MASK_VIEW, KEY_MASK_ZOOM_IN, KEY_MASK_MARK, KEY_MASK_SOFT_KEY_1}) {
    Key(key);
    EXPECT_EQ(Clicks(), "B") << key;
  }
  EXPECT_EQ(T_STARTUP_EDIT_eState(), STARTUP_EDIT_IPADDRESS);
  EXPECT_EQ(Fetch("CVEW"), (U32)CHART_VIEW_PRIORITY);
  const std::vector<LAYER_ID> registered = m_view->Registered();
  EXPECT_EQ(std::count(registered.begin(), registered.end(), STARTUP_MENU_VIEW_PRIORITY), 0);
  // A key that arrives after the editor has closed changes nothing either.
  Key(KEY_MASK_EXIT);
  ASSERT_EQ(T_STARTUP_EDIT_eState(), STARTUP_EDIT_NONE);
  Clicks();
  Key(KEY_MASK_MENU);
  EXPECT_EQ(Clicks(), "B");
  EXPECT_EQ(Fetch("CVEW"), (U32)CHART_VIEW_PRIORITY);
  EXPECT_FALSE(m_view->Has(STARTUP_MENU_VIEW_PRIORITY));
  // The poll still runs every 2 s.
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_TIMER_DBPOLL, 3000), 0);
}

// ---- Unit identity and model ---------------------------------------------------

TEST_F(Startup, VirginSetupFillsMissingItemsAndMendsModelZero) {
  U32Item("SMDL", 0);
  U32Item("SENU", 777);
  T_STARTUP_vNVRVirginSetup();
  EXPECT_EQ(Fetch("SMDL"), 414u);
  EXPECT_EQ(Fetch("CREV"), 0u);
  EXPECT_EQ(Fetch("SENU"), 777u);
  for (FOURCHARID id : {FCID("SEDB"), FCID("SEDU"), FCID("SEIB"), FCID("SEIU"), FCID("SENB"), FCID("SETB")}) {
    U32 v = 0;
    EXPECT_TRUE(H_DATABASE_bFetchU32(id, &v, nullptr, nullptr)) << id;
    EXPECT_EQ(v, 0xFFFFFFFFu) << id;
  }
}

TEST_F(Startup, VirginSetupDefaultsTheModel) {
  T_STARTUP_vNVRVirginSetup();
  EXPECT_EQ(Fetch("SMDL"), 414u);
}

TEST_F(Startup, ModelChangeResetsTheLanguage) {
  U32Item("SLNG", 5);
  MESSAGE_NEW_DATA m{};
  m.Header.Cmd = CMD_ID_NEW_DATA;
  m.FourCharId = FCID("SMDL");
  m.dbValue = DB_VALUE_U32(413);
  m.bValid = TRUE;
  T_STARTUP_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(&m));
  EXPECT_EQ(Fetch("SLNG"), 0u);
}

// ---- Run system ------------------------------------------------------------------

TEST_F(Startup, RunSystemGoesToTheTaskMailboxesInOrder) {
  const MBOX expected[] = {4,  10, 15, 14, 6,  5,  2,  26, 18, 12, 23, 11, 29, 13, 40, 41, 16, 33,
                           19, 20, 21, 24, 25, 32, 8,  9,  31, 69, 59, 60, 61, 63, 64, 70, 62, 71};
  ASSERT_EQ(std::size(expected), (size_t)T_STARTUP_NUM_RUN_MAILBOXES);
  for (int i = 0; i < T_STARTUP_NUM_RUN_MAILBOXES; i++) EXPECT_EQ(mboxTaskMailboxes[i], expected[i]) << i;

  opt_nodisclaimer = TRUE;
  T_STARTUP_vDecideState(TRUE);
  T_STARTUP_vStartSystem();
  for (MBOX mbox : expected) {
    if (mbox == M_VIEW) continue;  // taken by the stand-in
    auto* m = reinterpret_cast<GENERIC_MESSAGE*>(L_MBOX_Receive(mbox));
    ASSERT_NE(m, nullptr) << mbox;
    EXPECT_EQ(m->Cmd, CMD_ID_RUN_SYSTEM) << mbox;
    H_MEMORY_vDumpMail(m);
    EXPECT_EQ(L_MBOX_Receive(mbox), nullptr) << mbox;
  }
  EXPECT_EQ(m_view->RunSystem(), 1);
  EXPECT_EQ(L_MBOX_Receive(M_STARTUP), nullptr);
}

// ---- Operating time ------------------------------------------------------------

TEST_F(Startup, OperatingTimeGrows600sEvery300Polls) {
  H_DATABASE_bUpdateEverythingU32(FCID("SAGE"), 1000, P_NORMAL, D_TIME, nullptr, DB_TIMEOUT_NEVER);
  for (int i = 0; i < 299; i++) T_STARTUP_vHandleDBPOLLTimer();
  EXPECT_EQ(Fetch("SAGE"), 1000u);
  T_STARTUP_vHandleDBPOLLTimer();
  EXPECT_EQ(Fetch("SAGE"), 1600u);
  EXPECT_EQ(Fetch("SAGS"), 1600u);
  for (int i = 0; i < 300; i++) T_STARTUP_vHandleDBPOLLTimer();
  EXPECT_EQ(Fetch("SAGE"), 2200u);
}

// ---- System status keys --------------------------------------------------------

TEST_F(Startup, SystemStatusViewsAndSuperUserSwitch) {
  opt_nodisclaimer = TRUE;
  T_STARTUP_vDecideState(TRUE);
  Key(KEY_MASK_MENU);
  Key(KEY_MASK_CURSOR, CURSOR_SOUTH);
  Key(KEY_MASK_CURSOR, CURSOR_SOUTH);
  Key(KEY_MASK_CURSOR, CURSOR_EAST);
  ASSERT_EQ(Fetch("CCST"), (U32)STATE_DIAGNOSTIC);
  EXPECT_EQ(Fetch("SVST"), 1u);
  Clicks();

  // Without a GPS fix VIEW and EXIT step over the cartography view.
  Key(KEY_MASK_VIEW);
  EXPECT_EQ(Fetch("CVEW"), (U32)DIAGNOSTIC_ACCESSORY_CATALOG);
  Key(KEY_MASK_VIEW, CURSOR_UP, KEY_UP);
  Key(KEY_MASK_VIEW);
  EXPECT_EQ(Fetch("CVEW"), (U32)DIAGNOSTIC_SELF_TEST);
  Key(KEY_MASK_EXIT);
  EXPECT_EQ(Fetch("CVEW"), (U32)DIAGNOSTIC_ACCESSORY_CATALOG);
  EXPECT_EQ(Clicks(), "G");

  // Right before the up count is reached: bad click, no switch.
  Key(KEY_MASK_CURSOR, CURSOR_EAST);
  EXPECT_EQ(Clicks(), "B");
  EXPECT_FALSE(H_DATABASE_bFetch(FCID("SMSU"), nullptr, nullptr, nullptr));
  // Up presses beyond the count keep it armed.
  for (int i = 0; i < 8; i++) Key(KEY_MASK_CURSOR, CURSOR_NORTH);
  EXPECT_EQ(Clicks(), "B");
  Key(KEY_MASK_CURSOR, CURSOR_EAST);
  EXPECT_EQ(Fetch("SMSU"), 1u);
  Key(KEY_MASK_CURSOR, CURSOR_WEST);
  EXPECT_EQ(Fetch("SMSU"), 0u);
  // Another key disarms it.
  Key(KEY_MASK_MENU);
  Key(KEY_MASK_CURSOR, CURSOR_EAST);
  EXPECT_EQ(Fetch("SMSU"), 0u);
}

}  // namespace
