// The processing task's handlers on the test's thread: its items and their
// reactions, the steps of a ping (sonar off, blank pings, the depth offset,
// the depth items, the ping rate), the pacing of the history columns, and
// the results of the whole chain over simulated lake pings and over pings
// of every kind and length.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "common/datadict.h"
#include "kernel/l_gen.h"
#include "kernel/l_sema.h"
#include "process_task_test.h"
#include "sample_pings.h"
#include "platform/dd_standin.h"
#include "sonar/s_depth.h"
#include "sonar/s_filter.h"
#include "sonar/s_fishmark.h"
#include "sonar/s_lake.h"
#include "sonar/t_n_ping.h"
#include "sonar/t_n_process.h"
#include "sonar/t_n_process_acc.h"
#include "sonar/u_ping.h"
#include "sonarview/t_n_history_windows.h"
#include "storage/t_mmc.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {



class ProcessTask : public ProcessTaskTest {
 protected:
  static void Write(const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateValueU32(FCID(id), v, P_NORMAL);
    PumpProcessTask();
  }
  static void WriteFloat(const char (&id)[5], float v) {
    H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_NORMAL, D_DEPTH, nullptr, DB_TIMEOUT_NEVER);
    PumpProcessTask();
  }
  static U32 Item(const char (&id)[5]) {
    U32 v = 0xDEADBEEF;
    H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
    return v;
  }
  static bool Exists(const char (&id)[5]) { return H_DATABASE_bFetch(FCID(id), nullptr, nullptr, nullptr); }
  // A local ping of the beam with a bottom echo at the sample: a ramp to
  // 250, then a slow decay.
  static PING_DESCRIPTOR* Ping(BEAM beam, U32 samples, U32 bottom, U8 cycles = 8) {
    PING_DESCRIPTOR* p = U_PING_pGetDescriptorNoWait();
    EXPECT_NE(p, nullptr);
    p->Beam = beam;
    p->u8TransmitCycles = cycles;
    p->u32NumberOfSamples = samples;
    p->u32SamplePeriodMicroSeconds = PING_SAMPLE_PERIOD_US;
    p->u32TransmitFrequencyHertz = beam == 1 ? 200000 : 83000;
    p->u8Transducer = 10;
    p->bIsLocal = TRUE;
    p->bSimulated = FALSE;
    p->u32PingIndex = 0;
    p->u8NoiseLevel = p->u8PeakNoiseLevel = 0;
    std::memset(p->pu8RawSonarData, 0, PING_MAX_SAMPLES);
    for (U32 i = 0; i < 4; i++) p->pu8RawSonarData[bottom - 3 + i] = static_cast<U8>(100 + 50 * i);
    for (U32 i = 1; i < 80 && bottom + i < samples; i++) p->pu8RawSonarData[bottom + i] = static_cast<U8>(250 - 2 * i);
    static U32 s_stamp = 1000;
    p->u32TimeStampMilliSeconds = s_stamp += 100;
    return p;
  }
  static void Send(PING_DESCRIPTOR* p) {
    PING_MESSAGE m{};
    m.Header.Cmd = CMD_ID_SONAR_PROCESS_PING;
    m.pReturnDescriptor = p;
    T_N_PROCESS_bHandleMessage(&m.Header);
    PumpProcessTask();
  }
};

// ---- Items ---------------------------------------------------------------------------

TEST_F(ProcessTask, RegistersItsItemsWithTheirDefaults) {
  struct {
    FOURCHARID id;
    U32 value;
  } items[] = {{FCID("SSCL"), 5},    {FCID("SSNF"), 25},  {FCID("YSNF"), 25},  {FCID("SSNU"), 75},
               {FCID("SSN8"), 100},  {FCID("SSN5"), 80},  {FCID("SSN2"), 160}, {FCID("SSN4"), 255},
               {FCID("CSRB"), 255},  {FCID("SDBW"), 2},   {FCID("SSFS"), 5},   {FCID("SEAF"), 3},
               {FCID("SSDB"), 1637}, {FCID("SSMB"), 3},   {FCID("TSNR"), M_PROCESS},
               {FCID("BDEP"), FCID("IDEP")}};
  for (const auto& it : items) {
    U32 v = 0xDEADBEEF;
    char name[5];
    EXPECT_TRUE(H_DATABASE_bFetchU32(it.id, &v, nullptr, nullptr)) << FCID_pcText(it.id, name);
    EXPECT_EQ(v, it.value) << FCID_pcText(it.id, name);
  }
  float shallowest = 0.0f;
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("SSSD"), &shallowest, nullptr, nullptr));
  EXPECT_NEAR(shallowest, 0.3048f, 0.0001f);  // a foot
  // Items shown by name carry their name table.
  const struct {
    FOURCHARID id;
    const char* name;
  } named[] = {{FCID("SSDA"), "Depth Alarm"},          {FCID("YSDA"), "Depth Alarm"},
               {FCID("SDPO"), "Depth Offset"},         {FCID("YDPO"), "Depth Offset"},
               {FCID("SSWA"), "Water Type"},           {FCID("SDBW"), "Plumbscan Beam Width"},
               {FCID("SSFS"), "Fishmark Sensitivity"}, {FCID("YSFS"), "Fishmark Sensitivity"}};
  for (const auto& n : named) {
    char name[5];
    DB_ATTRIBUTES a = {};
    ASSERT_TRUE(H_DATABASE_bFetch(n.id, nullptr, nullptr, &a)) << FCID_pcText(n.id, name);
    ASSERT_NE(a.ppcText, nullptr) << FCID_pcText(n.id, name);
    EXPECT_STREQ(a.ppcText[0], n.name) << FCID_pcText(n.id, name);
  }
}

TEST_F(ProcessTask, ItemReactions) {
  // the beam selection follows the 2D transducer's elements: 3 is dual
  Write("YST1", 1);  // 200/83
  Write("YSSV", 3);
  EXPECT_EQ(g_ProcessSettings.BeamSelected.load(), 4);
  Write("YSSV", 0);
  EXPECT_EQ(g_ProcessSettings.BeamSelected.load(), 0);
  EXPECT_EQ(T_N_PROCESS_sBeamDepthHistory().u32LFBeamValidCnt, 6u);
  // a transducer without a low-frequency element
  Write("YST1", 7);  // 200 only
  Write("YSSV", 1);
  Write("YSSV", 0);
  EXPECT_EQ(g_ProcessSettings.BeamSelected.load(), 1);
  Write("YSSV", 3);
  EXPECT_EQ(g_ProcessSettings.BeamSelected.load(), 1);
  Write("YSSV", 2);
  EXPECT_EQ(g_ProcessSettings.BeamSelected.load(), 1);
  // the mirror of the plain settings
  Write("YSWA", WATER_SALT_DEEP);
  EXPECT_EQ(g_ProcessSettings.u32WaterType.load(), U32(WATER_SALT_DEEP));
  WriteFloat("YSLD", 42.0f);
  EXPECT_FLOAT_EQ(g_ProcessSettings.fLowerDepth.load(), 42.0f);
  WriteFloat("YSDA", 3.5f);
  EXPECT_FLOAT_EQ(g_ProcessSettings.fDepthAlarm.load(), 3.5f);
  Write("YJIG", 1);
  EXPECT_TRUE(g_ProcessSettings.bJiggingModeOn.load());
  Write("ENPM", 5);
  EXPECT_EQ(g_ProcessSettings.u32SonarNetworkElementSelect.load(), 5u);
  // the side frequency needs the model's element
  struct {
    FOURCHARID choice;
    U32 beams;
    BOOLEAN allowed;
  } sides[] = {{FCID("SSF3"), 0x0C03, FALSE}, {FCID("SSF3"), 0x1C03, TRUE}, {FCID("SSF5"), 0x0403, FALSE},
               {FCID("SSF5"), 0x0C03, TRUE},  {FCID("SSF4"), 0, TRUE}};
  for (const auto& c : sides) EXPECT_EQ(T_N_PROCESS_bSideFrequencyAllowed(c.choice, c.beams), c.allowed) << c.beams;
  Write("YSSF", FCID("SSF5"));
  EXPECT_EQ(T_N_PROCESS_fcidSideViewFreq(), FCID("SSF5"));
}

// Recording cannot start: the error click, and "CSRE" back to 0.
TEST_F(ProcessTask, RecordingThatCannotStartClicksAndTurnsItselfOff) {
  Write("CSRE", 1);
  EXPECT_EQ(pelvar_test_clicks(), "B");
  EXPECT_EQ(Item("CSRE"), 0u);
  // pings still go round
  Send(Ping(1, 2000, 600));
  EXPECT_EQ(U_PING_u32FreeDescriptors(), PING_POOL_SIZE);
}

TEST_F(ProcessTask, SonarOffReturnsLocalPingsAtOnceAndDeletesTheDepth) {
  H_DATABASE_bUpdateEverythingFloat(FCID("IDEP"), 5.0f, P_NORMAL, D_DEPTH, nullptr, 6);
  Write("SSSP", 5);
  Write("YST1", 1);
  Write("ISEN", 0);
  EXPECT_FALSE(Exists("IDEP"));
  Send(Ping(1, 2000, 600));
  EXPECT_EQ(U_PING_u32FreeDescriptors(), PING_POOL_SIZE);
  EXPECT_FALSE(Exists("IDE2"));
  EXPECT_EQ(T_N_PROCESS_u32ColumnsHandedOver(1), 0u);
  // a ping of another unit is still processed, its 2D source taken from the network
  Write("ENPM", 1);
  PING_DESCRIPTOR* p = Ping(1, 2000, 600);
  p->bIsLocal = FALSE;
  Send(p);
  EXPECT_TRUE(Exists("IDE2"));
  EXPECT_EQ(T_N_PROCESS_u32ColumnsHandedOver(1), 1u);
}

TEST_F(ProcessTask, BlankPingsGiveNoDepthButCountForTheColumns) {
  Write("SSSP", 5);
  Write("YST1", 1);
  Send(Ping(0, 2000, 600, 0));
  EXPECT_FALSE(Exists("IDE8"));
  EXPECT_EQ(T_N_PROCESS_u32ColumnsHandedOver(0), 1u);
  EXPECT_EQ(g_ProcessSettings.u32LastProcessed2DBeam.load(), 0u);
  EXPECT_EQ(U_PING_u32FreeDescriptors(), PING_POOL_SIZE);
}

TEST_F(ProcessTask, DepthItemsAndThePingRate) {
  Write("YST1", 1);
  for (int i = 0; i < 8; i++) Send(Ping(1, 2000, 600));
  for (int i = 0; i < 8; i++) Send(Ping(0, 2000, 600));
  float d2 = 0, d8 = 0;
  DB_ATTRIBUTES extra{};
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("IDE2"), &d2, nullptr, &extra));
  EXPECT_EQ(extra.u32TimeOut, 2u);
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("IDE8"), &d8, nullptr, nullptr));
  const float metresPerSample = 26 * (1463 * 0.0000005f);
  // the 200 kHz beam reports 7 samples before the peak, the low frequency
  // the leading edge of the echo
  EXPECT_NEAR(d2, (600 - 7) * metresPerSample, 0.01f);
  EXPECT_LT(d8, 600 * metresPerSample);
  EXPECT_GT(d8, (600 - 8) * metresPerSample);
  EXPECT_TRUE(Exists("CSPT"));
  // the unit's depth, once a quarter second has passed since the first try
  std::this_thread::sleep_for(std::chrono::milliseconds(260));
  Send(Ping(1, 2000, 600));
  float idep = 0;
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("IDEP"), &idep, nullptr, nullptr));
  EXPECT_NEAR(idep, d2, 0.001f);
}

// The display asks ("CSRB" names a beam) to hear when a ping of that beam is
// in its accumulator: that ping signals it, a ping of another beam does not.
TEST_F(ProcessTask, APlacedPingOfTheBeamTheDisplayWaitsForSignalsIt) {
  L_SEMA_WaitTicks(SEMA_RTS, 0);  // nothing pending from before
  struct Case {
    U32 waitedFor;
    BEAM beam;
    bool bSignalled;
  } cases[] = {{1, 0, false}, {1, 1, true}, {0, 0, true}, {255, 1, false}};
  for (const Case& c : cases) {
    Write("CSRB", c.waitedFor);
    Send(Ping(c.beam, 3000, 1500));
    EXPECT_EQ(L_SEMA_WaitTicks(SEMA_RTS, 0) == 0, c.bSignalled) << c.waitedFor << " waited for, beam " << int(c.beam);
  }
}

TEST_F(ProcessTask, DepthOffsetShiftsTheSamples) {
  struct {
    float offset;
    S32 shift;
  } cases[] = {{1.0f, 53}, {-1.0f, -53}, {0.02f, 0}, {-0.02f, 0}};
  for (const auto& c : cases) {
    WriteFloat("YDPO", c.offset);
    PING_DESCRIPTOR* p = Ping(2, 2000, 600);
    p->u8Transducer = 1;
    std::vector<U8> raw(p->pu8RawSonarData, p->pu8RawSonarData + 2000);
    Send(p);
    // the descriptor is back in the queue, its buffers as the task left them
    EXPECT_EQ(p->u32NumberOfSamples, static_cast<U32>(2000 + c.shift)) << c.offset;
    for (U32 i = 0; i < 2000; i++) {
      const S64 from = static_cast<S64>(i) - c.shift;
      const U8 expected = (from >= 0 && from < 2000) ? raw[static_cast<size_t>(from)] : 0;
      if (i < p->u32NumberOfSamples) {
        ASSERT_EQ(p->pu8RawSonarData[i], expected) << c.offset << " at " << i;
      }
    }
    EXPECT_NEAR(p->fDepthOffsetFeet, c.offset > 0 ? c.offset * 3.2808333f : 0.0f, 0.0001f);
  }
}

TEST_F(ProcessTask, ShutdownDrainsEveryPing) {
  GENERIC_MESSAGE down{};
  down.Cmd = CMD_ID_SHUTDOWN;
  EXPECT_FALSE(T_N_PROCESS_bHandleMessage(&down));
  PING_MESSAGE m{};
  m.Header.Cmd = CMD_ID_SONAR_PROCESS_PING;
  m.pReturnDescriptor = Ping(1, 2000, 600);
  T_N_PROCESS_vDrain(&m.Header);
  EXPECT_EQ(U_PING_u32FreeDescriptors(), PING_POOL_SIZE);
  EXPECT_FALSE(Exists("IDE2"));
}

// ---- Column pacing ----------------------------------------------------------------------

class ColumnPacing : public ProcessTask {
 protected:
  void SetUp() override {
    ProcessTask::SetUp();
    Write("YST1", 1);
    Write("YST3", 10);
  }
  // The columns each decision of the beam adds.
  static std::vector<U32> Decisions(BEAM beam, int n, BOOLEAN bPPI = FALSE) {
    std::vector<U32> added;
    for (int i = 0; i < n; i++) {
      const U32 before = T_N_PROCESS_u32ColumnsHandedOver(beam);
      T_N_PROCESS_vColumnDecision(beam, 8, 10, bPPI);
      added.push_back(T_N_PROCESS_u32ColumnsHandedOver(beam) - before);
    }
    return added;
  }
};

TEST_F(ColumnPacing, ChartSpeedSequences) {
  struct {
    U32 speed;
    float depth;
    std::vector<U32> added;
  } cases[] = {
      {1, 10.0f, {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {3, 10.0f, {0, 1, 0, 1, 1, 0, 1, 0, 1, 1}},
      {5, 10.0f, {1, 1, 1}},
      {1, 51.0f, {0, 0, 1, 0, 1, 0, 0, 1, 0, 1}},  // deep water doubles the speed
  };
  for (const auto& c : cases) {
    T_N_PROCESS_vInitColumnPacing();
    T_N_PROCESS_vInitBestDepth();
    T_N_PROCESS_vUpdateDepthInDatabase(c.depth);
    Write("SSSP", c.speed);
    EXPECT_EQ(Decisions(1, static_cast<int>(c.added.size())), c.added) << c.speed << " at " << c.depth;
  }
}

TEST_F(ColumnPacing, CrossingFiftyMetresResetsTheCounters) {
  Write("SSSP", 1);
  Decisions(1, 3);
  EXPECT_EQ(su32PingCnt[1], 3u);
  T_N_PROCESS_vUpdateDepthInDatabase(51.0f);
  Decisions(1, 1);
  EXPECT_EQ(s_u32ChartSpeed, 2u);
  EXPECT_EQ(su32PingCnt[1], 1u);
}

TEST_F(ColumnPacing, NoneFor360SweepsRefillsOrHiddenSources) {
  Write("SSSP", 5);
  EXPECT_EQ(Decisions(2, 3, TRUE), (std::vector<U32>{0, 0, 0}));
  // a change of playback direction: six pings refill the accumulators
  g_ProcessSettings.u32SystemState = STATE_PLAYBACK;
  T_N_PROCESS_vSetPlaybackMode(PLAYBACK_MODE_FORWARD);
  T_N_PROCESS_vSetPlaybackMode(PLAYBACK_MODE_REVERSE);
  EXPECT_EQ(Decisions(1, 8), (std::vector<U32>{0, 0, 0, 0, 0, 0, 1, 1}));
  // the same mode again changes nothing
  T_N_PROCESS_vSetPlaybackMode(PLAYBACK_MODE_REVERSE);
  EXPECT_EQ(Decisions(1, 1), (std::vector<U32>{1}));
  g_ProcessSettings.u32SystemState = STATE_NORMAL_RUN;
  // a source without a transducer, and beams beyond 3
  Write("YST1", 0);
  EXPECT_EQ(Decisions(1, 2), (std::vector<U32>{0, 0}));
  EXPECT_FALSE(bCheckAddColumns(BEAM_NONE, 8, 10));
  // another unit's source shows when it is taken from the network
  Write("YST1", 1);
  Write("ISEN", 0);
  Write("ENPM", 0);
  EXPECT_FALSE(bCheckAddColumns(1, 8, 10));
  Write("ENPM", 1);
  EXPECT_TRUE(bCheckAddColumns(1, 8, 10));
}

// The playback modes turn the sonar pictures' direction through the
// history: backwards for the reverse modes, forwards again on STOP (the
// modes that pause keep it), and forwards when playback ends.
TEST_F(ProcessTask, PlaybackModesTurnTheHistoryScroll) {
  g_ProcessSettings.u32SystemState = STATE_PLAYBACK;
  const struct {
    U32 mode;
    BOOLEAN reverse;
  } kSteps[] = {{PLAYBACK_MODE_FORWARD, FALSE}, {PLAYBACK_MODE_REVERSE, TRUE}, {PLAYBACK_MODE_PAUSED, TRUE},
                {PLAYBACK_MODE_2XREVERSE, TRUE}, {PLAYBACK_MODE_STOP, FALSE}, {PLAYBACK_MODE_4XREVERSE, TRUE}};
  for (const auto& step : kSteps) {
    T_N_PROCESS_vSetPlaybackMode(step.mode);
    EXPECT_EQ(s_bReverseScroll, step.reverse) << "mode " << step.mode;
  }
  g_ProcessSettings.u32SystemState = STATE_NORMAL_RUN;
  T_N_PROCESS_vSetPlaybackMode(PLAYBACK_MODE_BEGIN);
  EXPECT_FALSE(s_bReverseScroll) << "playback over";
}

TEST_F(ColumnPacing, BeamsOfEveryOtherCycleGetTheColumnsTheyMissed) {
  Write("SSSP", 5);  // a column a ping
  for (const std::vector<BEAM>& cycle : {std::vector<BEAM>{0, 1, 2}, {0, 1}, {0, 1, 2}})
    for (BEAM b : cycle) T_N_PROCESS_vColumnDecision(b, 8, 10, FALSE);
  EXPECT_EQ(T_N_PROCESS_u32ColumnsHandedOver(0), 3u);
  EXPECT_EQ(T_N_PROCESS_u32ColumnsHandedOver(1), 3u);
  // one column of its own, one for the second cycle, one of the third
  EXPECT_EQ(T_N_PROCESS_u32ColumnsHandedOver(2), 3u);
  // jigging mode: no duplicates, and the imaging beams wait for a 200 kHz ping
  T_N_PROCESS_vInitColumnPacing();
  Write("YJIG", 1);
  T_N_PROCESS_vColumnDecision(0, 8, 10, FALSE);
  g_ProcessSettings.u32LastProcessed2DBeam = 0;
  T_N_PROCESS_vColumnDecision(2, 8, 10, FALSE);
  EXPECT_EQ(T_N_PROCESS_u32ColumnsHandedOver(2), 0u);
  g_ProcessSettings.u32LastProcessed2DBeam = 1;
  T_N_PROCESS_vColumnDecision(2, 8, 10, FALSE);
  EXPECT_EQ(T_N_PROCESS_u32ColumnsHandedOver(2), 1u);
}

TEST_F(ColumnPacing, BlankColumnsScrollAtThePaceOfPings) {
  Write("SSSP", 5);
  MSG_BLANK_SCROLL_PING m{};
  m.header.Cmd = CMD_ID_BLANK_SCROLL_PING;
  m.Beam = 1;
  T_N_PROCESS_bHandleMessage(&m.header);
  EXPECT_EQ(T_N_PROCESS_u32ColumnsHandedOver(1), 1u);
  m.Beam = BEAM_NONE;
  T_N_PROCESS_bHandleMessage(&m.header);
  EXPECT_EQ(T_N_PROCESS_u32ColumnsHandedOver(1), 1u);
}

// ---- The whole chain --------------------------------------------------------------------

TEST_F(ProcessTask, LakePingsThroughTheChainGiveTheRecordedChecksum) {
  static const U32 kSamples[] = {2000, 640, 5200, 851, 12000, 300, 3100, 27000};
  static const BEAM kBeams[] = {1, 0, 1, 2, 1, 3, BEAM_NONE, 0};
  static const U8 kTransducers[] = {1, 8, 10, 1, 5, 8};
  // a few hundred simulated lake pings of every beam, short and long, under
  // changing settings: the gained samples of both passes, the depths and the
  // fish of every ping fold into one checksum, the one the chain gave when
  // it was taken
  S_FILTER_vInitExponentialAverageData();
  SamplePingHash sum;
  U32 seed = 7;
  U32 stamp = 1000;
  std::vector<U8> raw(PING_MAX_SAMPLES);
  U32 depths = 0;
  for (U32 k = 0; k < 320; k++) {
    // settings the user changes now and then
    if (k == 60) Write("SSNF", 0), Write("YSNF", 0);
    if (k == 90) Write("YSNF", 125), Write("SSZC", 12);
    if (k == 120) Write("YSWA", WATER_SALT_DEEP), Write("SSCL", 9);
    if (k == 150) WriteFloat("YSLD", 20.0f), Write("SEAF", 7);
    if (k == 180) WriteFloat("YDPO", 0.8f), Write("YSWA", WATER_FRESH);
    if (k == 210) WriteFloat("YDPO", -0.5f), Write("YTVG", 0);
    if (k == 240) WriteFloat("SSSD", 1.5f), Write("SEAF", 2);
    if (k == 270) WriteFloat("YDPO", 0.0f), Write("SSCL", 1), Write("YSFS", 9);
    const BEAM beam = kBeams[k % 8];
    const U32 n = kSamples[(k / 8 + k) % 8];
    PING_DESCRIPTOR* p = U_PING_pGetDescriptorNoWait();
    ASSERT_NE(p, nullptr);
    S_LAKE_vPing(k * 37, beam == BEAM_NONE ? 1 : beam, 1463, raw.data(), n, &seed);
    std::memcpy(p->pu8RawSonarData, raw.data(), n);
    p->Beam = beam;
    p->u8TransmitCycles = static_cast<U8>(k % 29 == 5 ? 0 : 8);
    p->u32NumberOfSamples = n;
    p->u32SamplePeriodMicroSeconds = PING_SAMPLE_PERIOD_US;
    p->u32TransmitFrequencyHertz = beam == 1 || beam == BEAM_NONE ? 200000 : (beam == 0 ? 83000 : 455000);
    p->u8Transducer = kTransducers[k % 6];
    p->u8NoiseLevel = static_cast<U8>(10 + k % 23);
    p->u8PeakNoiseLevel = static_cast<U8>(20 + (k * 7) % 60);
    p->bIsLocal = TRUE;
    p->bSimulated = FALSE;
    p->u32PingIndex = k;
    p->fDepthOffsetFeet = 0.0f;
    p->u32TimeStampMilliSeconds = stamp += 90 + k % 40;
    PING_MESSAGE m{};
    m.Header.Cmd = CMD_ID_SONAR_PROCESS_PING;
    m.pReturnDescriptor = p;
    T_N_PROCESS_bHandleMessage(&m.Header);
    PumpProcessTask();
    // the returned descriptor still holds the ping's results
    const U32 used = std::min(p->u32NumberOfSamples, PING_MAX_SAMPLES);
    sum.value(used);
    sum.add(p->pu8TvgdData, used);
    sum.add(S_FILTER_pu8TmpTvgData(), used);
    sum.value(p->fDepthMetres);
    FISH_TARGET_LIST fish{};
    if (beam < PING_NUM_BEAMS) S_FISHMARK_vScanForFish(&fish, p, WATER_FRESH, 5);
    depths += p->fDepthMetres > 0.0f;
    sum.value(fish.u8NumberOfTargets);
    for (U32 f = 0; f < fish.u8NumberOfTargets; f++) {
      sum.value(fish.target[f].u32DepthInSamples);
      sum.value(fish.target[f].u8Size);
      sum.value(fish.target[f].u8Peak);
    }
  }
  // the bottom is found in most pings
  EXPECT_GT(depths, 100u);
  // Recorded from the chain as it stood before its speed work, over the lake
  // scene as it is now; a change of the scene (src/sonar/s_lake.cpp) records
  // it again, a change of the chain never does.
  EXPECT_EQ(sum.h, 0x3e5e62046fd9ae76ull) << std::hex << sum.h;
}

// Pings of every kind and length through the chain on every beam, the
// filters' settings changed on the way (no noise filter, its fast level, an
// average of 7 and of 2 pings, salt water, a depth offset each way): the
// gained samples of both passes, the depth, and every third ping what the
// accumulators of the four beams hold (the column-store slot, a display
// column, the zoom span, the real-time strip and the fish) fold into the
// checksum the chain gave when it was taken.
TEST_F(ProcessTask, EveryKindOfPingThroughTheChainGivesTheRecordedChecksum) {
  static const BEAM kBeams[] = {1, 0, 2, 3, BEAM_NONE, 1, 0};
  static const U8 kTransducers[] = {1, 8, 10, 1, 5, 16, 15};
  S_FILTER_vInitExponentialAverageData();
  SamplePingHash sum;
  U32 stamp = 1000;
  std::vector<U8> store(2048), column(600), zoom(900), strip(700);
  U32 k = 0, depths = 0;
  for (int kind = 0; kind < SP_KINDS; kind++) {
    if (kind == 1) Write("SSNF", 0), Write("YSNF", 0);
    if (kind == 2) Write("YSNF", 125), Write("SSZC", 12);
    if (kind == 3) Write("YSNF", 25), Write("SSZC", 0), Write("SEAF", 7);
    if (kind == 4) Write("YSWA", WATER_SALT_DEEP), Write("SEAF", 3), WriteFloat("YDPO", 0.8f);
    if (kind == 5) Write("YSWA", WATER_FRESH), WriteFloat("YDPO", -0.5f), Write("SEAF", 2);
    if (kind == 6) WriteFloat("YDPO", 0.0f), Write("SEAF", 3);
    std::vector<U32> lengths = SamplePingLengths();
    lengths.push_back(0xFFFFFFFFu);  // beyond the room: the room
    for (U32 n : lengths) {
      const BEAM beam = kBeams[k % 7];
      const std::vector<U8> samples = SamplePing(static_cast<SAMPLE_PING_KIND>(kind), n, k, beam);
      PING_DESCRIPTOR* p = U_PING_pGetDescriptorNoWait();
      ASSERT_NE(p, nullptr);
      std::memcpy(p->pu8RawSonarData, samples.data(), PING_MAX_SAMPLES);
      p->Beam = beam;
      p->u8TransmitCycles = 8;
      p->u32NumberOfSamples = n;
      p->u32SamplePeriodMicroSeconds = PING_SAMPLE_PERIOD_US;
      p->u32TransmitFrequencyHertz = beam == 1 || beam == BEAM_NONE ? 200000 : (beam == 0 ? 50000 : 455000);
      p->u8Transducer = kTransducers[k % 7];
      p->u8NoiseLevel = static_cast<U8>(10 + k % 23);
      p->u8PeakNoiseLevel = static_cast<U8>(20 + (k * 7) % 60);
      p->bIsLocal = TRUE;
      p->bSimulated = FALSE;
      p->u32PingIndex = k + 1;
      p->fDepthOffsetFeet = 0.0f;
      p->u32TimeStampMilliSeconds = stamp += 90 + k % 40;
      PING_MESSAGE m{};
      m.Header.Cmd = CMD_ID_SONAR_PROCESS_PING;
      m.pReturnDescriptor = p;
      T_N_PROCESS_bHandleMessage(&m.Header);
      PumpProcessTask();
      const U32 used = std::min(p->u32NumberOfSamples, PING_MAX_SAMPLES);
      sum.value(used);
      sum.add(p->pu8TvgdData, used);
      sum.add(S_FILTER_pu8TmpTvgData(), used);
      sum.value(p->fDepthMetres);
      depths += p->fDepthMetres > 0.0f;
      if (k % 3 == 2) {
        for (BEAM b = 0; b < PING_NUM_BEAMS; b++) {
          TSU_STORE_COLUMN slot{};
          slot.au8Data = store.data();
          slot.u32TSUDataLength = static_cast<U32>(store.size());
          FISH_TARGET_LIST fish{};
          BOOLEAN noise = FALSE;
          std::fill(store.begin(), store.end(), 0xEE);
          const ACCUMULATOR_STATUS e = T_N_PROCESS_eGetDataForDisplay(
              b, &slot, column.data(), 0, PING_MAX_SAMPLES / 2, zoom.data(), 100, 5000, nullptr, 0, 0, &fish,
              static_cast<U32>(column.size()), static_cast<U32>(zoom.size()), 0, FALSE, &noise);
          T_N_PROCESS_vGetRtsDataForDisplay(b, strip.data(), 0, 20000, static_cast<U32>(strip.size()));
          sum.value(e);
          sum.value(slot.u8SampleFactor);
          sum.value(slot.u32SamplesInStore);
          sum.value(slot.u32SmoothedDepthInSamples);
          sum.add(store.data(), store.size());
          sum.add(column.data(), column.size());
          sum.add(zoom.data(), zoom.size());
          sum.add(strip.data(), strip.size());
          sum.value(fish.u8NumberOfTargets);
          for (U32 f = 0; f < fish.u8NumberOfTargets && f < FISH_MAX_TARGETS; f++) {
            sum.value(fish.target[f].u32DepthInSamples);
            sum.value(fish.target[f].u8Size);
            sum.value(fish.target[f].u8Peak);
            sum.value(fish.target[f].beam);
          }
        }
      }
      k++;
    }
  }
  EXPECT_GT(depths, 20u);
  // Recorded from the chain before its speed work; a change of the pings
  // (sample_pings.h, the lake scene) records it again, a change of the
  // chain never does.
  EXPECT_EQ(sum.h, 0xa68745959c38fb66ull) << std::hex << sum.h;
}

}  // namespace

// The noise of beam 0, damped over about half a second, against its
// threshold of 145: set at 170, cleared at 145 or below.
TEST_F(ProcessTask, NoiseTooHighFlagsRiseAtOnceAndDecay) {
  T_N_PROCESS_vUpdateNoiseTooHighFlags(0, 169);
  EXPECT_FALSE(T_N_PROCESS_bNoiseTooHighFlag(0));
  T_N_PROCESS_vUpdateNoiseTooHighFlags(0, 200);
  EXPECT_TRUE(T_N_PROCESS_bNoiseTooHighFlag(0));
  // quiet again: the damped value falls by about a tenth each 50 ms
  T_N_PROCESS_vUpdateNoiseTooHighFlags(0, 0);
  EXPECT_TRUE(T_N_PROCESS_bNoiseTooHighFlag(0));
  for (int i = 0; i < 12; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    T_N_PROCESS_vUpdateNoiseTooHighFlags(0, 0);
  }
  EXPECT_FALSE(T_N_PROCESS_bNoiseTooHighFlag(0));
  // the other beams' thresholds are out of reach; beams beyond 3 are ignored
  T_N_PROCESS_vUpdateNoiseTooHighFlags(1, 255);
  EXPECT_FALSE(T_N_PROCESS_bNoiseTooHighFlag(1));
  T_N_PROCESS_vUpdateNoiseTooHighFlags(BEAM_NONE, 255);
}
