// The rotating 360 unit's state in the history task: one table of item
// sequences as the unit (or another unit) writes them, with the alarms
// posted to the alarm task, the delays running and the state that follows;
// the watchdog and the deployment message through their real (shortened)
// timers; and the deploy and retract actions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/db_msg.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_sema.h"
#include "kernel/l_timer.h"
#include "sonar/s_transducer.h"
#include "sonar/t_n_sonar_server.h"
#include "sonar/u_ping.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_conf_queue.h"
#include "sonarview/t_n_history_mss.h"
#include "sonarview/t_n_history_mss_state.h"
#include "sonarview_test.h"
#include "ui/t_alarm.h"
#include "ui/u_menu.h"

// Kept by the sweep control.
extern BOOLEAN s_bSweepingUsedAsSide;

namespace {

// The items SetUp registers for notices to M_HISTORY, the mailbox Pump empties. A step that writes
// an item missing from this list gives the handler nothing to act on through this registration, so
// a new case on another item needs its entry here first.
const char* const kUnitItems[] = {"YMSS", "MSSS", "YMSE", "YMRR", "YBT2", "YMSM", "YBMT", "MBMS",
                                  "ISPD", "SSAS", "YASS", "YQSS", "YQSR", "YISS", "YISR", "YSPL",
                                  "SMSC", "SMSS", "SMSN", "SMSL", "SSSR", "YSSR"};

// Only the first four characters count, so a whole step such as "YMSS=1" can be passed as it is.
// The string must hold at least four characters.
FOURCHARID Id(const std::string& s) {
  char t[5] = {s[0], s[1], s[2], s[3], 0};
  return FCID(t);
}

// The alarm messages posted: "set K", "ext K" (with a choice) or "clear K".
std::string Alarms() {
  // Reading empties the mailbox, so each call tells only what was posted since the previous one.
  // The expected strings depend on this, and a call with its result dropped serves to discard old
  // messages.
  std::string s;
  while (RTXCMSG* p = L_MBOX_Receive(M_ALARM)) {
    auto* g = reinterpret_cast<GENERIC_MESSAGE*>(p);
    if (!s.empty()) s += ' ';
    if (g->Cmd == CMD_ID_SET_ALARM || g->Cmd == CMD_ID_SET_EXT_ALARM) {
      auto* m = reinterpret_cast<ALARM_SET_MESSAGE*>(g);
      s += (g->Cmd == CMD_ID_SET_EXT_ALARM ? "ext " : "set ") + std::to_string(m->Priority);
      // The priority also selects the text, so the message must carry the very string the history
      // task gives for that number.
      EXPECT_STREQ(m->pMessageString, T_N_HISTORY_pcAlarmText(m->Priority));
      EXPECT_EQ(m->InitialToneID, TONE_ALARM_ALERT);
      EXPECT_EQ(p->MsgPriority, 3);
    } else if (g->Cmd == CMD_ID_CLEAR_ALARM) {
      s += "clear " + std::to_string(reinterpret_cast<ALARM_CLEAR_MESSAGE*>(g)->Priority);
    }
    // g and m point into p, so the mail is given back only after the last field has been read.
    H_MEMORY_vDumpMail(p);
  }
  return s;
}


// A semaphore without a timer counts as not running, so a wrong number reads as false instead of
// crashing.
bool Running(SEMA sema) {
  const TIMER_INFO* t = T_N_HISTORY_pMSSTimer(sema);
  return t && t->u8TimerState != TIMER_IDLE;
}

// The array parameter takes only literals of exactly four characters, checked when compiling. The
// fetch result is ignored: if the fetch writes nothing, the caller sees the value of absent.
S32 S32Of(const char (&id)[5], S32 absent = -999) {
  S32 v = absent;
  H_DATABASE_bFetchS32(FCID(id), &v, nullptr, nullptr);
  return v;
}

// The notices of the unit's items handed to the task's handler, as its loop
// would, until none is left (the handler writes items of its own).
void Pump() {
  // Messages other than new data are taken from the mailbox without being handled.
  pelvar_test_pump(M_HISTORY, [](GENERIC_MESSAGE* p) {
    if (p->Cmd == CMD_ID_NEW_DATA) T_N_HISTORY_bHandleMSSItem(reinterpret_cast<MESSAGE_NEW_DATA*>(p));
  });
}

// One step: "ID=v" (the item written by the unit), "ID=f.f" (a float), "tick
// S" (the delay of semaphore S expires).
void Step(const std::string& step) {
  // The number is the semaphore's own value: the cases use 266 for the YASR delay, 269 for the
  // retraction watchdog and 270 for the deployment message. They are plain text, so they must be
  // changed by hand if the semaphores are renumbered. The handler is called directly and nothing
  // waits for real time.
  if (step.rfind("tick ", 0) == 0) {
    T_N_HISTORY_bHandleMSSTimer(static_cast<SEMA>(std::atoi(step.c_str() + 5)));
  } else {
    const FOURCHARID id = Id(step);
    // The value starts after four letters and the equals sign. A point in it selects the float
    // write, so a range must be written "30.0"; "30" would go to the item as a signed integer.
    const std::string v = step.substr(5);
    if (v.find('.') != std::string::npos)
      H_DATABASE_bUpdateValueFloat(id, std::strtof(v.c_str(), nullptr), P_NORMAL);
    else
      H_DATABASE_bUpdateValueS32(id, std::atoi(v.c_str()), P_NORMAL);
  }
  // Handling the notices within the step lets the next step, or the check, see the state this one
  // left.
  Pump();
}

float FloatOf(const char (&id)[5]) {
  float v = -1.0f;
  H_DATABASE_bFetchFloat(FCID(id), &v, nullptr, nullptr);
  return v;
}

// The side-looking range items as the settings, another unit and the view
// leave them.
void SideRangeItems(U16 u16SideState, U16 u16RotatingState, BOOLEAN bSweepingUsedAsSide, LAYER_ID eView) {
  // The flag stays off while the start values are pumped, so that those notices are not taken as a
  // range for the 360 unit. It gets the caller's value at the very end.
  s_bSweepingUsedAsSide = FALSE;
  for (const char* id : {"SSSR", "YSSR", "SSDR", "YASR"})
    H_DATABASE_bUpdateEverythingFloat(Id(id), 10.0f, P_NORMAL, D_DEPTH, nullptr, DB_TIMEOUT_NEVER);
  Pump();  // the notices of the items' start values
  // Handling the SSSR and YSSR notices can itself write SSDR, so it is put back to 10 and a later
  // change can be told apart.
  H_DATABASE_bUpdateValueFloat(FCID("SSDR"), 10.0f, P_NORMAL);
  H_DATABASE_bUpdateEverythingS32(FCID("CVEW"), eView, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
  U_PING_vSetNetworkClientState(static_cast<NETWORK_CLIENT_STATE>(u16SideState), SONAR_SOURCE_FK);
  U_PING_vSetNetworkClientState(static_cast<NETWORK_CLIENT_STATE>(u16RotatingState), SONAR_SOURCE_360);
  T_N_PING_vResetLocalSideScanRangeCondVar();
  s_bSweepingUsedAsSide = bSweepingUsedAsSide;
}

// The state under test lives in globals and in the database, so SetUp and TearDown both reset it.
// They must also work when called repeatedly, because the table test runs them between its cases.
class MssState : public SonarViewTest {
 protected:
  void SetUp() override {
    SonarViewTest::SetUp();
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    for (const char* id : kUnitItems)
      H_DATABASE_bRegisterForDataWithConditions(Id(id), M_HISTORY, TRUE, FALSE, FALSE);
    T_N_HISTORY_vResetMSSState();
    T_N_HISTORY_CONF_vReset(0);
    T_N_HISTORY_vResetPPIStore();
    s_MSSObject.s32SweepStart = s_MSSObject.s32SweepRange = -1;
    s_bPPIDisplayReset = FALSE;
    s_u32SweepScanFilter = 0;
    g_sHistorySettings.u32SystemState = STATE_NORMAL_RUN;
    // Drops alarms posted during the set-up, so that a case starts with an empty list.
    Alarms();
  }
  void TearDown() override {
    s_bSweepingUsedAsSide = FALSE;
    T_N_PING_vResetLocalSideScanRangeCondVar();
    for (U16 n : {SONAR_SOURCE_FK, SONAR_SOURCE_360}) U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_INIT, n);
    T_N_HISTORY_vResetMSSState();
    T_N_HISTORY_CONF_vReset(0);
    // Notices still queued are handled first, since handling them can post alarms, which the next
    // line then throws away.
    Pump();
    Alarms();
    SonarViewTest::TearDown();
  }
};

// The steps run first, then the alarms and the watchdog are compared, and check runs last. It may
// take further steps, and its own Alarms() calls then see only what those steps posted. An empty
// check is skipped.
struct Case {
  const char* what;
  U32 state;                    // the unit's operating state
  std::vector<std::string> steps;
  const char* alarms;           // posted to the alarm task, in order
  bool watchdog;                // the 7 s retraction watchdog runs at the end
  std::function<void()> check;  // the state that follows
};

TEST_F(MssState, ItemsRaiseAlarmsAndMoveTheState) {
  const Case cases[] = {
      {"connected, then deployed, then gone", STATE_NORMAL_RUN, {"YMSS=1"}, "", false,
       [] {
         EXPECT_TRUE(s_bMSSConnected);
         EXPECT_FALSE(s_bMSSDeployed);
         EXPECT_TRUE(s_bMSSConnectMenuRegistered);
         EXPECT_EQ(S32Of("MBMS"), 0);
         // MSSS=2 deploys the unit just as YMSS=2 does in the other cases.
         Step("MSSS=2");
         EXPECT_TRUE(s_bMSSDeployed);
         EXPECT_TRUE(s_bMSSDeployMenuRegistered);
         EXPECT_EQ(S32Of("MBMS"), 1);
         Step("YMSS=0");
         EXPECT_FALSE(s_bMSSConnected || s_bMSSDeployed || s_bMSSConnectMenuRegistered || s_bMSSDeployMenuRegistered);
         EXPECT_EQ(s_MSSObject.SweepStatus, SWEEP_NO_PINGING);
       }},
      {"a state the unit cannot be in is ignored", STATE_NORMAL_RUN, {"YMSS=2", "YMSS=7", "YMSS=-1"}, "", false,
       [] { EXPECT_TRUE(s_bMSSDeployed); }},
      {"simulation ignores the state 0", STATE_SIMULATION, {"YMSS=2", "YMSS=0"}, "", false,
       [] { EXPECT_TRUE(s_bMSSDeployed); }},
      {"deploying raises the deployment alarm, cleared when its delay ends", STATE_NORMAL_RUN,
       {"YMSS=2", "YMSE=1"}, "set 16", false,
       [] {
         // The handler sets the motor event back to 0 once it has acted on it.
         EXPECT_EQ(S32Of("YMSE"), 0);
         EXPECT_TRUE(Running(SEMA_TIMER_DEPLOYMENT_MSG));
         EXPECT_GT(L_TIMER_GetRemaining(T_N_HISTORY_pMSSTimer(SEMA_TIMER_DEPLOYMENT_MSG)), 4000);
         Step("tick 270");
         EXPECT_EQ(Alarms(), "clear 16");
         EXPECT_FALSE(Running(SEMA_TIMER_DEPLOYMENT_MSG));
       }},
      {"a retraction that never finishes raises the retraction alarm", STATE_NORMAL_RUN,
       {"YMSS=2", "YMRR=1"}, "", true,
       [] {
         // Less than the full 7 s is asked for, because some time may pass between the start of
         // the timer and this line.
         EXPECT_GT(L_TIMER_GetRemaining(T_N_HISTORY_pMSSTimer(SEMA_TIMER_RETRACT_WAIT)), 6000);
         Step("tick 269");
         EXPECT_EQ(Alarms(), "set 15");
         EXPECT_FALSE(Running(SEMA_TIMER_RETRACT_WAIT));
       }},
      {"a finished retraction stops the watchdog and leaves the unit connected", STATE_NORMAL_RUN,
       {"YMSS=2", "YMRR=1", "YMSE=2"}, "clear 15", false,
       [] {
         // The handler writes these items itself: the end of the retraction takes the unit from
         // deployed (2) back to connected (1) and withdraws the request.
         EXPECT_EQ(S32Of("YMSS"), 1);
         EXPECT_EQ(S32Of("YMRR"), 0);
         EXPECT_EQ(S32Of("YMSE"), 0);
         EXPECT_TRUE(s_bMSSConnected);
         EXPECT_FALSE(s_bMSSDeployed);
       }},
      {"a stalled retraction raises the alarm at once", STATE_NORMAL_RUN, {"YMSS=2", "YMRR=1", "YMSE=3"},
       "clear 15 set 15", false, [] { EXPECT_EQ(S32Of("YMRR"), 0); }},
      {"a motor event the unit does not have is ignored", STATE_NORMAL_RUN, {"YMSS=2", "YMSE=9"}, "", false,
       [] { EXPECT_TRUE(s_bMSSDeployed); }},
      {"no watchdog for the unit's own retract button, and it is used up", STATE_NORMAL_RUN,
       {"YMSS=1", "YBT2=1", "YMRR=1"}, "", false,
       [] {
         // The button press excuses one retraction only. Both the item and the flag are used up by
         // it, which the second YMRR=1 below proves by starting the watchdog.
         EXPECT_EQ(S32Of("YBT2"), 0);
         EXPECT_FALSE(s_bRetractButtonPressed);
         Step("YMRR=0");
         Step("YMRR=1");  // a later retraction from the menu is watched again
         EXPECT_TRUE(Running(SEMA_TIMER_RETRACT_WAIT));
       }},
      {"no watchdog in simulation", STATE_SIMULATION, {"YMSS=1", "YMRR=1"}, "", false, nullptr},
      {"no watchdog while not connected", STATE_NORMAL_RUN, {"YMRR=1"}, "", false, nullptr},
      {"a bow-mounted pod: no watchdog, no sweep-speed alarm", STATE_NORMAL_RUN,
       {"YBMT=1", "YMSS=1", "YMRR=1"}, "", false,
       [] {
         EXPECT_EQ(s_bPodIsBowMounted, 1u);
         float f = -1;
         H_DATABASE_bFetchFloat(FCID("SSAS"), &f, nullptr, nullptr);
         // f starts at -1, so an item that was never written cannot pass for the expected 0.
         EXPECT_EQ(f, 0.0f);
       }},
      {"a mounting not reported, or not one there is, changes nothing", STATE_NORMAL_RUN,
       {"YBMT=255", "YBMT=4", "YMSS=1", "YMRR=1"}, "", true, [] { EXPECT_EQ(s_bPodIsBowMounted, 0u); }},
      {"maintenance: due once, overdue until acknowledged", STATE_NORMAL_RUN,
       {"YMSM=4999", "YMSM=5000", "YMSM=5001", "YMSM=5750", "YMSM=5751"}, "set 11 ext 12 ext 12", false,
       [] {
         // The five counts above post three alarms in all. After the acknowledgement a higher
         // count posts nothing, yet the deployment counter still follows it.
         T_N_HISTORY_vMaintenanceWarningAcknowledged();
         Step("YMSM=5752");
         EXPECT_EQ(Alarms(), "");
         EXPECT_EQ(s_u32DeploymentCounter, 5752u);
       }},
      {"a quick sweep inside an isolated area with its left edge", STATE_NORMAL_RUN, {"YASS=15995"}, "", false,
       [] {
         // The edge is the value without its last digit: 15995 gives 1599. Further down, 215995
         // modulo 100000 is 15995 and so gives 1599 again; the YASS=4 in between makes sure the
         // setting is really set anew.
         EXPECT_TRUE(s_bQuickSweepLeftEdgeSet);
         EXPECT_EQ(s_s32QuickSweepLeftEdge, 1599);
         EXPECT_EQ(s_MSSObject.SweepingSetting, QUICK_SWEEP_IN_ISOLATE_SETTING);
         Step("YASS=4");
         Step("YASS=215995");  // only the value modulo 100000 counts for the edge
         EXPECT_EQ(s_s32QuickSweepLeftEdge, 1599);
         EXPECT_EQ(s_MSSObject.SweepingSetting, QUICK_SWEEP_IN_ISOLATE_SETTING);
         Step("YASS=7");  // no such setting: the edge is unset, the setting kept
         EXPECT_FALSE(s_bQuickSweepLeftEdgeSet);
         EXPECT_EQ(s_s32QuickSweepLeftEdge, -1600);
         EXPECT_EQ(s_MSSObject.SweepingSetting, QUICK_SWEEP_IN_ISOLATE_SETTING);
       }},
      {"the 360 picture's palette, sensitivity and sharpening", STATE_NORMAL_RUN,
       {"SMSC=3", "SMSS=0", "SMSL=9"}, "", false,
       [] {
         EXPECT_EQ(s_u32SweepscanColor, 3u);
         EXPECT_TRUE(s_bSweepScanAutoSensitivity);
         EXPECT_EQ(s_u32SweepScanFilter, 3u);  // beyond the filters: the strongest
         EXPECT_TRUE(s_bPPIDisplayReset);
         Step("SMSC=12");  // no such palette: kept
         Step("SMSS=7");
         EXPECT_EQ(s_u32SweepscanColor, 3u);
         // A sensitivity of 0 selects the automatic mode; another value, here 7, ends it and is
         // stored as the setting.
         EXPECT_FALSE(s_bSweepScanAutoSensitivity);
         EXPECT_EQ(g_sHistorySettings.u32SweepSensitivity, 7u);
       }},
      {"a quick sweep start less the heading offset", STATE_NORMAL_RUN, {"YQSS=800"}, "", false,
       [] {
         EXPECT_EQ(s_MSSObject.s32SweepStart, 800);
         // YMHL is not a registered item, so the offset takes effect when YQSS is next handled.
         // With 1600 steps to a turn, 10 degrees are 44.4 steps, cut to 44, and 800 - 44 = 756.
         H_DATABASE_bUpdateValueS32(FCID("YMHL"), 10, P_NORMAL);
         Step("YQSS=-1");
         Step("YQSS=800");
         EXPECT_EQ(s_MSSObject.s32SweepStart, 756);
         Step("YQSS=5000");  // beyond a turn: ignored
         EXPECT_EQ(s_MSSObject.s32SweepStart, 756);
       }},
      {"the side range of this unit's own side sonar is shown at once", STATE_NORMAL_RUN, {}, "", false,
       [] {
         // The case has no steps because the items and client states must be laid out here before
         // the first range is written.
         SideRangeItems(NETWORK_CLIENT_STATE_LOCAL, NETWORK_CLIENT_STATE_DISCONNECTED, FALSE, SONAR_SIDEVIEW);
         Step("SSSR=30.0");
         EXPECT_EQ(FloatOf("SSDR"), 30.0f);
         U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_CONNECTED, SONAR_SOURCE_FK);
         Step("SSSR=40.0");  // the side sonar is another unit's: its control shows
         EXPECT_EQ(FloatOf("SSDR"), 30.0f);
         Step("YSSR=50.0");
         EXPECT_EQ(FloatOf("SSDR"), 50.0f);
         // The mark makes the handler pass over one YSSR change: SSDR stays at 50 and the mark is
         // used up, as the sync call returning false shows.
         T_N_PING_vSetLocalSideScanRangeCondVar();  // a client's change of this unit's own
         Step("YSSR=60.0");
         EXPECT_EQ(FloatOf("SSDR"), 50.0f);
         EXPECT_FALSE(T_N_PING_bSyncLocalSideScanRange());
         EXPECT_FALSE(Running(SEMA_TIMER_MSS_YASR_DELAY));
       }},
      {"the 360 unit as side sonar takes the side range after its delay", STATE_NORMAL_RUN, {}, "", false,
       [] {
         SideRangeItems(NETWORK_CLIENT_STATE_DISCONNECTED, NETWORK_CLIENT_STATE_CONNECTED, TRUE, SONAR_SIDEVIEW);
         T_N_PING_vSetLocalSideScanRangeCondVar();
         Step("SSSR=25.0");  // a client's change of this unit's own: not for the 360 unit
         EXPECT_FALSE(Running(SEMA_TIMER_MSS_YASR_DELAY));
         EXPECT_FALSE(T_N_PING_bSyncLocalSideScanRange());
         Step("YSSR=35.0");
         EXPECT_TRUE(Running(SEMA_TIMER_MSS_YASR_DELAY));
         // On this path SSDR is left alone; the new range goes to YASR, and only once the delay
         // has expired.
         EXPECT_EQ(FloatOf("SSDR"), 10.0f);
         Step("tick 266");
         EXPECT_EQ(FloatOf("YASR"), 35.0f);
         EXPECT_TRUE(s_bPPIDisplayReset);
       }},
      {"the 360 range stays outside the side views and while the unit is not connected", STATE_NORMAL_RUN, {}, "",
       false,
       [] {
         SideRangeItems(NETWORK_CLIENT_STATE_DISCONNECTED, NETWORK_CLIENT_STATE_CONNECTED, TRUE, SONAR_VIEW_PRIORITY);
         Step("YSSR=35.0");
         Step("tick 266");
         EXPECT_EQ(FloatOf("YASR"), 10.0f);
         EXPECT_FALSE(s_bPPIDisplayReset);
         // Now the view is right but the unit is only registering. YASR again stays at 10, though
         // this time the picture reset is requested, unlike in the first half.
         SideRangeItems(NETWORK_CLIENT_STATE_DISCONNECTED, NETWORK_CLIENT_STATE_REGISTER, TRUE, SONAR_SIDEVIEW);
         Step("YSSR=35.0");
         Step("tick 266");
         EXPECT_EQ(FloatOf("YASR"), 10.0f);
         EXPECT_TRUE(s_bPPIDisplayReset);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh fixture. The framework has already called SetUp before the first case
    // and calls TearDown after the last, so tearing down first keeps the calls paired.
    TearDown();
    SetUp();
    // This has to follow SetUp, which puts the system state back to normal run.
    g_sHistorySettings.u32SystemState = c.state;
    for (const std::string& s : c.steps) Step(s);
    // The alarms and the watchdog are compared before check runs, because check may expire delays
    // and post more alarms.
    EXPECT_EQ(Alarms(), c.alarms);
    EXPECT_EQ(Running(SEMA_TIMER_RETRACT_WAIT), c.watchdog);
    if (c.check) c.check();
  }
}

// The watchdog and the deployment message through their own timers, shortened.
TEST_F(MssState, DelaysFireThroughTheirTimers) {
  T_N_HISTORY_vSetMSSDelays(60, 40);
  // Both semaphores are made pending before any step starts a timer. Done later, this could wipe
  // out the signal of a short delay that had already expired.
  L_SEMA_SetPending(SEMA_TIMER_RETRACT_WAIT);
  L_SEMA_SetPending(SEMA_TIMER_DEPLOYMENT_MSG);
  Step("YMSS=2");
  Step("YMSE=1");
  EXPECT_EQ(Alarms(), "set 16");
  // The limit is far longer than the shortened delays, so a result other than 0 means the timer
  // never signalled and going on would prove nothing.
  ASSERT_EQ(L_SEMA_WaitTicks(SEMA_TIMER_DEPLOYMENT_MSG, 5000), 0);
  // This enters through the task's semaphore handler, where the "tick" steps call the timer
  // handler directly.
  T_N_HISTORY_vHandleSemaphore(SEMA_TIMER_DEPLOYMENT_MSG);
  EXPECT_EQ(Alarms(), "clear 16");
  Step("YMRR=1");
  ASSERT_EQ(L_SEMA_WaitTicks(SEMA_TIMER_RETRACT_WAIT, 5000), 0);
  T_N_HISTORY_vHandleSemaphore(SEMA_TIMER_RETRACT_WAIT);
  EXPECT_EQ(Alarms(), "set 15");
}

// Deploy and retract ask the unit through its items and show what they do.
TEST_F(MssState, DeployAndRetractActions) {
  // Reading the clicks also clears them, so this drops earlier ones. Below, "G" goes with an
  // accepted action and "B" with a refused one.
  pelvar_test_clicks();
  Step("YMSS=1");
  H_DATABASE_bUpdateValueU32(FCID("CMNU"), MAIN_MENU, P_NORMAL);
  T_N_HISTORY_vDeployAction();
  EXPECT_EQ(pelvar_test_clicks(), "G");
  // The deploy and retract requests exclude each other: each action sets its own item to 1 and the
  // other to 0.
  EXPECT_EQ(S32Of("YMDR"), 1);
  EXPECT_EQ(S32Of("YMRR"), 0);
  EXPECT_TRUE(s_bAutoDeployUserCancelled);
  // The action only asks; the unit counts as deployed once it reports the state itself.
  Step("YMSS=2");

  // From the quick menu while deployed: refused.
  H_DATABASE_bUpdateValueU32(FCID("CMNU"), EXPRESS_MENU, P_NORMAL);
  T_N_HISTORY_vDeployAction();
  EXPECT_EQ(pelvar_test_clicks(), "B");

  // Retract from an isolated area: full sweep first, the statement, the
  // requests, and the watchdog started by the task on the unit's "YMRR".
  s_MSSObject.SweepStatus = SWEEP_IN_AREA;
  T_N_HISTORY_vRetractAction();
  EXPECT_EQ(pelvar_test_clicks(), "G");
  EXPECT_TRUE(s_bMSSRetracting);
  EXPECT_STREQ(T_N_HISTORY_CONF_pcShown(), "360 sonar unit is retracting");
  EXPECT_EQ(S32Of("YSPL"), (S32)FULL_SWEEP);
  EXPECT_EQ(S32Of("YQSS"), -1);
  EXPECT_EQ(S32Of("YMDR"), 0);
  EXPECT_EQ(S32Of("YMRR"), 1);
  // The action has only written YMRR so far. The watchdog starts when the notice of that write is
  // handled.
  Pump();
  EXPECT_TRUE(Running(SEMA_TIMER_RETRACT_WAIT));
  Step("YMSE=2");
  EXPECT_FALSE(s_bMSSDeployed);
  EXPECT_FALSE(s_bMSSRetracting);
  // Not deployed: retract from the quick menu is refused.
  T_N_HISTORY_vRetractAction();
  EXPECT_EQ(pelvar_test_clicks(), "B");
}

TEST_F(MssState, SimulationAndBowMountedRetract) {
  g_sHistorySettings.u32SystemState = STATE_SIMULATION;
  H_DATABASE_bUpdateValueU32(FCID("CMNU"), MAIN_MENU, P_NORMAL);
  T_N_HISTORY_vDeployAction();
  // In simulation the action writes the unit's state itself instead of waiting for an answer, but
  // the deployed flag still changes only when the notice is pumped.
  EXPECT_EQ(S32Of("MSSS"), 2);
  Pump();
  EXPECT_TRUE(s_bMSSDeployed);
  Step("YBMT=1");
  T_N_HISTORY_vRetractAction();
  // With the pod bow-mounted the statement differs from the usual retracting one, and the
  // simulated state goes back to 1, connected.
  EXPECT_STREQ(T_N_HISTORY_CONF_pcShown(), "Stopping 360");
  EXPECT_EQ(S32Of("MSSS"), 1);
  Pump();
  EXPECT_FALSE(s_bMSSDeployed);
  // Clears the clicks of both actions so that they do not show up in a later test.
  pelvar_test_clicks();
}

}  // namespace
