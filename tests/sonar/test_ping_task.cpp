// The ping task's rules and settings reactions, run on the test's thread:
// the should-ping rule, the transducer corrections, the automatic depth
// range, the registered defaults, sonar off and on, and a transducer change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/datadict.h"
#include "kernel/l_gen.h"
#include "ping_task_test.h"
#include "sonar/t_n_ping.h"
#include "sonar/u_ping.h"
#include "storage/t_mmc.h"
#include "platform/dd_standin.h"
#include "system/h_database.h"
#include "system/model.h"
#include "system/u_convert.h"

namespace {

// The id of a four-character code held in a variable.
FOURCHARID Id(const char* s) {
  char code[5] = {s[0], s[1], s[2], s[3], 0};
  return FCID(code);
}

float Float(const char (&id)[5]) {
  float v = -1.0f;
  H_DATABASE_bFetchFloat(FCID(id), &v, nullptr, nullptr);
  return v;
}

using PingTask = PingTaskTest;

}  // namespace

TEST(PingRules, ShouldPingByPlaybackModeAndState) {
  struct Case {
    S32 state;
    U32 mode;
    BOOLEAN ethernet, transducer;
    BOOLEAN ping;
  };
  std::vector<Case> cases;
  // In playback only the still modes ping: none yet, begin, end, end fill,
  // and anything above the known modes.
  for (U32 mode = 0; mode <= 18; mode++) {
    const bool moving = (mode >= 2 && mode <= 10) || (mode >= 13 && mode <= 16);
    cases.push_back({STATE_PLAYBACK, mode, TRUE, FALSE, static_cast<BOOLEAN>(!moving)});
  }
  for (S32 state = 0; state <= 12; state++) {
    if (state == STATE_PLAYBACK) continue;
    const bool simulation = state == STATE_SIMULATION || state == STATE_POINT_OF_SALE;
    const bool runs = state != 0 && state != STATE_PC_CONNECT;
    for (int link = 0; link < 2; link++)
      for (int tx = 0; tx < 2; tx++) {
        const bool ping = simulation || (!(link && !tx) && runs);
        cases.push_back({state, PLAYBACK_MODE_FORWARD, static_cast<BOOLEAN>(link), static_cast<BOOLEAN>(tx),
                         static_cast<BOOLEAN>(ping)});
      }
  }
  // A few rows written out, as a reader checks them.
  cases.push_back({STATE_NORMAL_RUN, 0, FALSE, FALSE, TRUE});
  cases.push_back({STATE_NORMAL_RUN, 0, TRUE, FALSE, FALSE});
  cases.push_back({STATE_POINT_OF_SALE, 0, TRUE, FALSE, TRUE});
  cases.push_back({STATE_PC_CONNECT, 0, FALSE, TRUE, FALSE});
  cases.push_back({0, 0, FALSE, TRUE, FALSE});
  cases.push_back({STATE_PLAYBACK, PLAYBACK_MODE_END_FILL, FALSE, TRUE, TRUE});
  cases.push_back({STATE_PLAYBACK, PLAYBACK_MODE_PAUSED, FALSE, TRUE, FALSE});
  for (const Case& c : cases)
    EXPECT_EQ(T_N_PING_bShouldPing(c.state, c.mode, c.ethernet, c.transducer), c.ping)
        << "state " << c.state << " mode " << c.mode << " link " << int(c.ethernet) << " transducer "
        << int(c.transducer);
}

TEST(PingRules, BeamAndFrequencyCorrectedForTheTransducer) {
  const FOURCHARID F3 = FCID("SSF3"), F4 = FCID("SSF4"), F5 = FCID("SSF5"), OTHER = FCID("SSS2");
  struct Case {
    U32 transducer;
    U32 beam;
    FOURCHARID freq;
    U32 beamAfter;
    FOURCHARID freqAfter;
  } cases[] = {
      {1, 4, F5, 4, F5},   {1, 5, F5, 1, F5},   {4, 9, F3, 1, F3},  {11, 0, F3, 0, F3}, {14, 6, F4, 1, F4},
      {7, 0, F3, 1, F3},   {8, 4, F3, 1, F3},   {16, 2, F5, 1, F5}, {2, 6, F5, 6, F4},  {3, 0, F3, 0, F4},
      {9, 0, F4, 0, F4},   {5, 0, F3, 0, F3},   {5, 0, F4, 0, F4},  {5, 0, F5, 0, F4},  {10, 9, F5, 9, F5},
      {10, 0, F3, 0, F4},  {15, 0, OTHER, 0, F4}, {17, 0, F4, 0, F4}, {18, 0, F3, 0, F4}, {0, 9, F3, 9, F3},
      {6, 9, OTHER, 9, OTHER}, {19, 9, F3, 9, F3}, {200, 9, OTHER, 9, OTHER},
  };
  for (const Case& c : cases) {
    U32 beam = c.beam;
    FOURCHARID freq = c.freq;
    const BOOLEAN changed = T_N_PING_bCorrectForTransducer(c.transducer, &beam, &freq);
    EXPECT_EQ(beam, c.beamAfter) << "transducer " << c.transducer;
    EXPECT_EQ(freq, c.freqAfter) << "transducer " << c.transducer;
    EXPECT_EQ(changed, (beam != c.beam || freq != c.freq) ? TRUE : FALSE) << "transducer " << c.transducer;
  }
}

TEST(PingRules, AutomaticDepthRange) {
  U_CONVERT_vInitialiseConversionUtility();
  struct Case {
    float metres;
    U32 units;
    BOOLEAN automatic;
  } cases[] = {
      {0.4572f, U_FEET, TRUE},   // 1.5 feet
      {0.6f, U_FEET, TRUE},      // 1.97 feet
      {0.61f, U_FEET, FALSE},    // 2.001 feet
      {0.99f, U_METRES, TRUE},  {1.0f, U_METRES, FALSE}, {1.8f, U_FATHOMS, TRUE},
      {1.83f, U_FATHOMS, FALSE}, {0.0f, U_KM, FALSE},     {0.0f, 99, FALSE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(T_N_PING_bAutoDepthRange(c.metres, c.units), c.automatic) << c.metres << " m in unit " << c.units;
}

TEST_F(PingTask, RegisteredDefaultsAndWhatIsKept) {
  H_DATABASE_bUpdateEverythingU32(FCID("CSFL"), 50, P_NVR, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID("SRPS"), 5, P_NVR, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID("SUDP"), U_METRES, P_NVR, D_UNITS, nullptr, DB_TIMEOUT_NEVER);
  T_N_PING_vRegisterDatabaseItems(FALSE);
  struct Expected {
    const char* id;
    U32 value;
  } items[] = {
      {"CSFL", 50},  // a stored setting outranks the default
      {"CSF2", 200}, {"SSW1", 0},   {"SSW3", 0},  {"SSEN", 1},  {"ISEN", 1},   {"SSTC", 0},
      {"SSTP", 0},   {"SUDP", 10},  {"SSF3", 262}, {"SSF4", 462}, {"SSF5", 812}, {"SSSF", FCID("SSF4")},
      {"SRPS", 5},   {"SSPS", 4},   {"SSPA", 360}, {"YMSO", 0},  {"SLFD", 0},
  };
  for (const Expected& i : items) {
    U32 v = 0xDEADBEEF;
    EXPECT_TRUE(H_DATABASE_bFetchU32(Id(i.id), &v, nullptr, nullptr)) << i.id;
    EXPECT_EQ(v, i.value) << i.id;
  }
  for (const char* id : {"SSSR", "SASR"}) {
    float f = 0;
    DB_ATTRIBUTES a{};
    EXPECT_TRUE(H_DATABASE_bFetchFloat(Id(id), &f, nullptr, &a)) << id;
    EXPECT_FLOAT_EQ(f, 10.0f) << id;
    ASSERT_NE(a.ppcText, nullptr) << id;
    EXPECT_STREQ(a.ppcText[0], std::string(id) == "SSSR" ? "FK Range" : "360 Range");
    EXPECT_EQ(a.DataType, D_DEPTH);
  }
  EXPECT_FLOAT_EQ(Float("CSPD"), 0.0f);
  EXPECT_FLOAT_EQ(Float("SSMD"), 0.0f);

  // A factory reset writes the defaults over the stored settings.
  T_N_PING_vRegisterDatabaseItems(TRUE);
  EXPECT_EQ(Item("CSFL"), 83u);
  EXPECT_EQ(Item("SRPS"), 5u) << "the cap is only created when missing";
}

// With no stored unit the depth unit is the model's, as the sonar views'
// own default: a default of feet on an international unit raced the views'
// metres at start.
TEST_F(PingTask, DepthUnitDefaultFollowsTheModel) {
  const struct {
    MODEL_TYPE model;
    U32 unit;
  } cases[] = {{MODEL_CODE_INTERNATIONAL, U_METRES}, {MODEL_CODE_DOMESTIC, U_FEET}};
  for (const auto& c : cases) {
    H_DATABASE_vInit();
    H_DATABASE_bUpdateEverythingU32(FCID("SMDL"), c.model, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
    T_N_PING_vRegisterDatabaseItems(FALSE);
    EXPECT_EQ(Item("SUDP"), c.unit) << "model " << c.model;
  }
}

TEST_F(PingTask, SonarOffKeepsTheLocalMaskAsideOutsideSimulation) {
  Start(STATE_NORMAL_RUN, 10);
  Write("ELPM", 5);
  Write("SSEN", FALSE);
  EXPECT_EQ(Item("ELPM"), 0u);
  EXPECT_EQ(Item("ISEN"), 0u);
  Write("SSEN", TRUE);
  EXPECT_EQ(Item("ELPM"), 5u);
  EXPECT_EQ(Item("ISEN"), 1u) << "sources 0 and 2 were switched to the local sonar";
  EXPECT_EQ(U_PING_u32FreeDescriptors(), PING_POOL_SIZE) << "the null cycle gave its descriptor back";

  Write("CCST", STATE_SIMULATION);
  Write("ELPM", 5);
  Write("SSEN", FALSE);
  EXPECT_EQ(Item("ELPM"), 0u);
  Write("SSEN", TRUE);
  EXPECT_EQ(Item("ELPM"), 0u) << "not restored in simulation";
}

TEST_F(PingTask, SonarOffBeforeTheStateIsKnownChangesNoMask) {
  T_N_PING_vRegisterDatabaseItems(FALSE);
  ping_test_pump();
  Write("ELPM", 5);
  Write("SSEN", FALSE);
  EXPECT_EQ(Item("ELPM"), 5u);
}

TEST_F(PingTask, TransducerChangeSetsTheLocalMaskAndCorrections) {
  H_DATABASE_bUpdateValueU32(FCID("SSSV"), 6, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SSSF"), FCID("SSF5"), P_NORMAL);
  Start(STATE_NORMAL_RUN, 10);
  EXPECT_EQ(Item("ELPM"), 5u) << "2D and Flankscan of the Hi-Def Sidescan";
  EXPECT_EQ(Item("YST1"), 10u);
  EXPECT_EQ(Item("YST3"), 10u);
  EXPECT_EQ(Item("SSSF"), FCID("SSF5")) << "800 kHz is one of this transducer's";

  // The Quad Beam offers 2D, Plumbscan and Flankscan; the network already
  // supplies 2D.
  Write("ENPM", 1);
  Write("SSTS", 2);
  EXPECT_EQ(Item("ELPM"), 6u);
  EXPECT_EQ(Item("SSSF"), FCID("SSF4"));
  EXPECT_EQ(Item("SSSV"), 6u);

  // A single-beam transducer has only the high-frequency beam.
  Write("ENPM", 0);
  Write("SSTS", 7);
  EXPECT_EQ(Item("ELPM"), 1u);
  EXPECT_EQ(Item("SSSV"), 1u);
  EXPECT_EQ(Item("YST1"), 7u);
  EXPECT_EQ(Item("YST3"), 0u) << "the transducer has no Flankscan";

  // With this unit's address known, a source whose selected unit is another
  // one is not pinged here.
  Write("SMAC", 0x00123456);
  Write("SSTS", 10);
  EXPECT_EQ(Item("ELPM"), 0u);

  // No transducer: id 0 and no sources.
  Write("ITXD", 0);
  Write("SSTS", 1);
  EXPECT_EQ(Item("ELPM"), 0u);
}

TEST_F(PingTask, StateChangesAndTheRouter) {
  Start(STATE_NORMAL_RUN, 1);
  // A live ping goes to processing; in playback it goes back.
  PING_DESCRIPTOR* p = U_PING_pGetDescriptorNoWait();
  p->Beam = 1;
  X_pingDataDirector(SONAR_SOURCE_2D, FALSE, NETWORK_SONAR_PROCESS, p);
  RTXCMSG* m = L_MBOX_Receive(M_PROCESS);
  ASSERT_NE(m, nullptr);
  auto* pm = reinterpret_cast<PING_MESSAGE*>(m);
  EXPECT_EQ(pm->Header.Cmd, CMD_ID_SONAR_PROCESS_PING);
  EXPECT_EQ(pm->pReturnDescriptor, p);
  EXPECT_TRUE(p->bIsLocal);
  H_MEMORY_vFree(m);

  // Beam 255 never reaches processing; its frequency becomes 200 kHz.
  p->Beam = BEAM_NONE;
  X_pingDataDirector(SONAR_SOURCE_2D, FALSE, NETWORK_SONAR_PROCESS, p);
  EXPECT_EQ(p->u32TransmitFrequencyHertz, 200000u);
  EXPECT_EQ(L_MBOX_Receive(M_PROCESS), nullptr);
  EXPECT_EQ(U_PING_u32FreeDescriptors(), PING_POOL_SIZE);

  Write("CCST", STATE_PLAYBACK);
  EXPECT_EQ(Item("CSBP"), 0u);
  EXPECT_FLOAT_EQ(Float("IDE2"), 0.0f);
  EXPECT_TRUE(U_PING_bGetPlayback());
  EXPECT_EQ(Item("ISEN"), 1u) << "playback shows the recording";
  p = U_PING_pGetDescriptorNoWait();
  p->Beam = 0;
  X_pingDataDirector(SONAR_SOURCE_2D, FALSE, NETWORK_SONAR_PROCESS, p);
  EXPECT_EQ(L_MBOX_Receive(M_PROCESS), nullptr) << "live pings are dropped in playback";
  p = U_PING_pGetDescriptorNoWait();
  p->Beam = 3;
  X_pingDataDirector(SONAR_SOURCE_FK, TRUE, NETWORK_SONAR_PROCESS_BLANK, p);
  m = L_MBOX_Receive(M_PROCESS);
  ASSERT_NE(m, nullptr);
  auto* blank = reinterpret_cast<MSG_BLANK_SCROLL_PING*>(m);
  EXPECT_EQ(blank->header.Cmd, CMD_ID_BLANK_SCROLL_PING);
  EXPECT_EQ(blank->Beam, 3);
  H_MEMORY_vFree(m);
  EXPECT_EQ(U_PING_u32FreeDescriptors(), PING_POOL_SIZE) << "a blank step owns no descriptor";

  // A playback mode change reaches the processing task.
  Write("CPSP", PLAYBACK_MODE_FORWARD);
  m = L_MBOX_Receive(M_PROCESS);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(reinterpret_cast<MSG_NEW_PLAYBACK_STATE*>(m)->Header.Cmd, CMD_ID_NEW_PLAYBACK_STATE);
  EXPECT_EQ(reinterpret_cast<MSG_NEW_PLAYBACK_STATE*>(m)->u32PlaybackMode, static_cast<U32>(PLAYBACK_MODE_FORWARD));
  H_MEMORY_vFree(m);

  Write("CCST", STATE_NORMAL_RUN);
  EXPECT_FALSE(U_PING_bGetPlayback());
}

// A menu writes the control item ("Y..."), the quick setup and the stored
// settings the setting ("S..."): the ping task keeps each pair equal and
// reacts to the value once, whichever was written. A beam choice it does
// not know is ignored with a log line.
TEST_F(PingTask, ControlsAndSettingsStayEqual) {
  for (FOURCHARID id : {FCID("SSWA"), FCID("YSWA"), FCID("SSSV"), FCID("YSSV"), FCID("SSNF"), FCID("YSNF")})
    H_DATABASE_bUpdateEverythingU32(id, 0, P_DEFAULT_SETTING, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  Start(STATE_NORMAL_RUN, 10);
  struct Case {
    const char (&written)[5];
    const char (&twin)[5];
    U32 value;
  } cases[] = {{"YSWA", "SSWA", 1}, {"SSWA", "YSWA", 2}, {"YSSV", "SSSV", 4}, {"YSNF", "SSNF", 75},
               {"SSNF", "YSNF", 25}, {"SSSV", "YSSV", 0}};
  for (const auto& c : cases) {
    Write(c.written, c.value);
    EXPECT_EQ(Item(c.twin), c.value) << c.written;
  }
  EXPECT_EQ(U_PING_beamGetBeamSelected(), 0);
  // The float pair of the maximum depth, as the quick setup writes it.
  H_DATABASE_bUpdateValueFloat(FCID("SSMD"), 120.0f, P_NORMAL);
  ping_test_pump();
  float f = 0;
  EXPECT_TRUE(H_DATABASE_bFetchFloat(FCID("YSMD"), &f, nullptr, nullptr));
  EXPECT_FLOAT_EQ(f, 120.0f);
  testing::internal::CaptureStdout();
  Write("SSSV", 7);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(U_PING_beamGetBeamSelected(), 0) << "an unknown choice leaves the beam";
  EXPECT_NE(log.find("t_n_ping: beam selection 7 unknown, ignored"), std::string::npos) << log;
  // A source taken from another unit: its controls are that unit's.
  Write("ENPM", 1);
  Write("ELPM", 0);
  Write("YSSV", 1);
  EXPECT_EQ(Item("SSSV"), 7u);
}

// A unit without a transducer whose start-up chose the simulator: the ping
// task takes the transducer as there, the local 2D, imaging and rotating
// sources and the deployed pod, whether the state was written before the
// task ran its system (a quick choice at the start-up options) or after.
class PingTaskSimulationStart : public PingTaskTest, public testing::WithParamInterface<bool> {};

TEST_P(PingTaskSimulationStart, TheSimulatorIsEnteredWhenTheStateWasChosen) {
  const bool bBefore = GetParam();
  H_DATABASE_bUpdateValueU32(FCID("ITXD"), 0, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SSTS"), 10, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("CCST"), bBefore ? STATE_SIMULATION : STATE_STARTUP, P_NORMAL);
  RegisterAndRun();
  if (!bBefore) Write("CCST", STATE_SIMULATION);
  EXPECT_EQ(Item("ITXD"), 1u);
  EXPECT_EQ(Item("ELPM") & 0xDu, 0xDu) << "2D, Flankscan and 360 of this unit";
  EXPECT_EQ(Item("YMSS"), 2u);
  EXPECT_TRUE(T_N_PING_bShouldPing(U_PING_eGetSystemState(), PLAYBACK_MODE_FORWARD, FALSE, TRUE));
}

INSTANTIATE_TEST_SUITE_P(StateWrittenBeforeOrAfter, PingTaskSimulationStart, testing::Bool());

// A transducer named only after the ping task registered (a busy start):
// its local 2D and Flankscan sources are taken when it is named, as at a
// start that knew it; until then the coprocessor is only simulated.
TEST_F(PingTask, ATransducerNamedLateStillGetsItsLocalSources) {
  H_DATABASE_bUpdateValueU32(FCID("ITXD"), 1, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  T_N_PING_vRegisterDatabaseItems(FALSE);
  GENERIC_MESSAGE run{};
  run.Cmd = CMD_ID_RUN_SYSTEM;
  T_N_PING_bHandleMessage(&run);
  ping_test_pump();
  EXPECT_NE(U_PING_eGetNetworkClientState(SONAR_SOURCE_2D), NETWORK_CLIENT_STATE_LOCAL) << "no transducer named";
  EXPECT_EQ(Item("ISEN"), 0u) << "no sonar view without a source";
  Write("SSTS", 10);
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_2D), NETWORK_CLIENT_STATE_LOCAL);
  EXPECT_EQ(U_PING_eGetNetworkClientState(SONAR_SOURCE_FK), NETWORK_CLIENT_STATE_LOCAL);
  EXPECT_EQ(Item("ELPM"), 5u) << "2D and Flankscan of the Hi-Def Sidescan";
  EXPECT_EQ(Item("YST1"), 10u);
  EXPECT_EQ(Item("ISEN"), 1u) << "the sonar views shown once the sources are this unit's";
}
