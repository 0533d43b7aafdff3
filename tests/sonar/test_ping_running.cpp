// The ping task running on its own thread against the fake coprocessor of
// the board stand-ins: it takes descriptors, fills them from the answers and
// hands them on, and every descriptor comes back once pinging stops.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include "common/datadict.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_sema.h"
#include "kernel/l_mbox.h"
#include "kernel/l_task.h"
#include "pelvar_test.h"
#include "platform/dd_coproc.h"
#include "graphics/u_view.h"
#include "platform/dd_standin.h"
#include "sonar/s_lake.h"
#include "sonar/s_synthsim.h"
#include "sonar/t_n_ping.h"
#include "sonar/t_n_process.h"
#include "sonar/t_read_record_pingdata.h"
#include "sonar/u_ping.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "system/u_convert.h"

namespace {

using Clock = std::chrono::steady_clock;

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

template <typename F>
bool WaitUntil(F f, int ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) {
    if (f()) return true;
    Sleep(10);
  }
  return f();
}

class PingRunning : public ::testing::Test {
 protected:
  void SetUp() override {
    m_base = pelvar_test_base();
    DD_STANDIN_vPrepare();
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    L_MBOX_DefineSema(M_PING, SEMA_MBOX_PING);
    L_MBOX_DefineSema(M_PROCESS, SEMA_MBOX_PROCESS);
    // What the start-up and sonar history tasks leave: a detected Dual Beam
    // transducer, normal run, the history's mailbox item.
    H_DATABASE_bUpdateValueU32(FCID("ITXD"), 1, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SSTS"), 1, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
    H_DATABASE_bUpdateEverythingU32(FCID("TSMG"), M_HISTORY, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    // The bottom finder's depth and the display's lower range.
    H_DATABASE_bUpdateValueFloat(FCID("IDEP"), 10.0f, P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FCID("CSLD"), 10.0f, P_NORMAL);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(m_base, ec);
  }
  void StartPingTask() {
    StartTaskOnly();
    SendRunSystem();
  }
  void StartTaskOnly() {
    TaskParams[PINGTASK - 1].TParamStartFunction = T_N_PING_vMain;
    ASSERT_EQ(L_TASK_Start(PINGTASK), 0);
  }
  void SendRunSystem() {
    auto* run = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    *run = GENERIC_MESSAGE{};
    run->Cmd = CMD_ID_RUN_SYSTEM;
    L_MBOX_Send(M_PING, run, 3, 0);
  }
  // Plays the processing task for ms: every ping handed over is kept for
  // the test and its descriptor returned. With atLeast, it goes on past ms
  // until that many pings came (for up to 20 s): a loaded machine may hold
  // the tasks back, and a window of fixed length would then see too few.
  // A check of at most so many pings still holds, as it goes on only while
  // there are fewer.
  std::vector<PING_DESCRIPTOR> Consume(int ms, size_t atLeast = 0) {
    return ConsumeUntil(ms, [&](const std::vector<PING_DESCRIPTOR>& pings) { return pings.size() >= atLeast; });
  }
  // Plays the processing task for ms, then on until done(pings) holds (for
  // up to 20 s).
  template <typename F>
  std::vector<PING_DESCRIPTOR> ConsumeUntil(int ms, F done) {
    std::vector<PING_DESCRIPTOR> pings;
    const auto start = Clock::now();
    const auto end = start + std::chrono::milliseconds(ms);
    const auto limit = start + std::chrono::milliseconds(ms + 20000);
    while (Clock::now() < end || (!done(pings) && Clock::now() < limit)) {
      RTXCMSG* m = L_MBOX_ReceiveWaitTicks(M_PROCESS, 20);
      if (!m) continue;
      auto* g = reinterpret_cast<GENERIC_MESSAGE*>(m);
      if (g->Cmd == CMD_ID_SONAR_PROCESS_PING) {
        PING_DESCRIPTOR* p = reinterpret_cast<PING_MESSAGE*>(m)->pReturnDescriptor;
        pings.push_back(*p);
        m_firstSamples.push_back(p->u32NumberOfSamples > 600
                                     ? std::vector<U8>(p->pu8RawSonarData, p->pu8RawSonarData + 600)
                                     : std::vector<U8>());
        U_PING_vReturnDescriptor(p);
      }
      H_MEMORY_vDumpMail(m);
    }
    return pings;
  }
  std::string m_base;
  std::vector<std::vector<U8>> m_firstSamples;
};

}  // namespace

TEST_F(PingRunning, DescriptorsGoRoundAndAllComeBackWhenPingingStops) {
  StartPingTask();
  std::vector<PING_DESCRIPTOR> pings = Consume(1500, 5);
  ASSERT_GE(pings.size(), 5u) << "the fake answers a 25 m ping in about 35 ms";
  for (size_t i = 0; i < pings.size(); i++) {
    const PING_DESCRIPTOR& p = pings[i];
    EXPECT_EQ(p.Beam, 1) << i;
    EXPECT_EQ(p.u32TransmitFrequencyHertz, 200000u) << i;
    EXPECT_EQ(p.u32SamplePeriodMicroSeconds, 26u) << i;
    EXPECT_EQ(p.u8TransmitPower, 1) << i;
    EXPECT_EQ(p.u8Transducer, 1) << i;
    // Nothing changes: the first command stays, listening to 10 m x (1 + f).
    EXPECT_EQ(p.u32NumberOfSamples, pings[0].u32NumberOfSamples) << i;
    EXPECT_GE(p.u32NumberOfSamples, (10 * 2.221 * 2000000 / 1463 + 13) / 26 - 1) << i;
    EXPECT_LE(p.u32NumberOfSamples, (10 * 2.398 * 2000000 / 1463 + 13) / 26 + 1) << i;
    EXPECT_EQ(p.u8NoiseLevel, 10) << i;
    EXPECT_EQ(p.u8PeakNoiseLevel, 10) << i;
    EXPECT_TRUE(p.bIsLocal) << i;
    EXPECT_EQ(p.u32PingIndex, 0u) << i;
    ASSERT_EQ(m_firstSamples[i].size(), 600u);
    EXPECT_EQ(m_firstSamples[i][0], 220) << "the ring-down of the transmit";
    EXPECT_EQ(m_firstSamples[i][513], 200) << "the fake's bottom at 10 m";
    EXPECT_EQ(m_firstSamples[i][300], 12);
  }

  // A PC connection stops pinging: the pool fills up again.
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_PC_CONNECT, P_NORMAL);
  Consume(300);
  EXPECT_TRUE(WaitUntil([] { return U_PING_u32FreeDescriptors() == PING_POOL_SIZE; }, 2000))
      << U_PING_u32FreeDescriptors();
  EXPECT_TRUE(Consume(300).empty());
  // Normal run again: pinging goes on from the full pool.
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  EXPECT_FALSE(Consume(500, 1).empty());
}

TEST_F(PingRunning, WithTheProcessingTaskThePoolIsFullAfterPinging) {
  TaskParams[PROCESSTASK - 1].TParamStartFunction = T_N_PROCESS_vMain;
  TaskParams[PINGRECORDREADTASK - 1].TParamStartFunction = T_READ_RECORD_PINGDATA_vMain;
  ASSERT_EQ(L_TASK_Start(PROCESSTASK), 0);
  ASSERT_EQ(L_TASK_Start(PINGRECORDREADTASK), 0);
  L_SEMA_Signal(SEMA_TNHIST_WAIT);  // as the history task does once its windows exist
  testing::internal::CaptureStdout();
  StartPingTask();
  Sleep(2000);
  H_DATABASE_bUpdateValueBoolean(FCID("SSEN"), FALSE, P_NORMAL);
  EXPECT_TRUE(WaitUntil([] { return U_PING_u32FreeDescriptors() == PING_POOL_SIZE; }, 2000))
      << U_PING_u32FreeDescriptors();
  Sleep(200);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("t_n_ping: pinging transducer 1\r"), std::string::npos) << log;
  EXPECT_NE(log.find("t_n_ping: not pinging"), std::string::npos) << log;
  U32 elpm = 99;
  H_DATABASE_bFetchU32(FCID("ELPM"), &elpm, nullptr, nullptr);
  EXPECT_EQ(elpm, 0u) << "sonar off";
}

TEST_F(PingRunning, RecordingCapSpacesThePings) {
  H_DATABASE_bUpdateValueU32(FCID("SRPS"), 5, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("CSRE"), 1, P_NORMAL);
  StartPingTask();
  std::vector<PING_DESCRIPTOR> pings = Consume(1600, 4);
  ASSERT_GE(pings.size(), 4u);
  // At most five cycles a second: the last three gaps take at least 600 ms
  // (less the few milliseconds between a cycle's start and its ping's stamp).
  const size_t last = pings.size() - 1;
  const U32 span = pings[last].u32TimeStampMilliSeconds - pings[last - 3].u32TimeStampMilliSeconds;
  EXPECT_GE(span, 3u * 200 - 30) << pings.size() << " pings";
  EXPECT_LE(pings.size(), 10u);
}

TEST_F(PingRunning, AUnitWithoutTransducerPingsOnceItRunsTheShopDemonstration) {
  // Start-up without a transducer: nothing to ping, only a log line.
  H_DATABASE_bUpdateValueU32(FCID("ITXD"), 0, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_STARTUP, P_NORMAL);
  testing::internal::CaptureStdout();
  StartPingTask();
  EXPECT_TRUE(Consume(500).empty());
  // The demonstration (point of sale) pings the simulated coprocessor.
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_POINT_OF_SALE, P_NORMAL);
  const std::vector<PING_DESCRIPTOR> pings = Consume(1000, 1);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("DO NOT Call vPerformNullPing, DMA channel not ready"), std::string::npos) << log;
  ASSERT_FALSE(pings.empty()) << log;
  EXPECT_EQ(pings[0].Beam, 1);
  EXPECT_EQ(pings[0].u8NoiseLevel, 0) << "nothing transmitted in the demonstration";
  EXPECT_NE(log.find("t_n_ping: pinging transducer 1 without transmitting"), std::string::npos) << log;
}

// Dual Beam transducer, beam 1, the 2D view, the bottom at 10 m, "CSLD"
// 10 m: one high-frequency sequence pinging 12.5 m (power low, 4 cycles)
// and listening to 10 m x (1 + 1.294), the first jitter entry.
// The task may start a while before the start-up's message: it waits for
// it, reading nothing from the coprocessor meanwhile.
TEST_F(PingRunning, FirstCommandAfterANormalStart) {
  testing::internal::CaptureStdout();
  StartTaskOnly();
  EXPECT_TRUE(Consume(400).empty());
  EXPECT_EQ(DD_COPROC_u32Reads(), 0u);
  SendRunSystem();
  ASSERT_FALSE(Consume(500, 1).empty());
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(log.find("gives no answer"), std::string::npos) << log;
  U8 c[DD_COPROC_COMMAND_BYTES];
  EXPECT_EQ(DD_COPROC_u32LastCommand(c), 1u) << "nothing changed: one command";
  const U16 samples = (static_cast<U32>(22.94 * 2000000 / 1463) + 13) / 26;
  ASSERT_EQ(samples, 1206);
  U8 want[DD_COPROC_COMMAND_BYTES] = {
      200, 0, 4, 1, 1, 50, 0,  // pulse 0: 200 kHz, 4 cycles, fired on the down output
      0, 0, 0, 3, 0, 50, 0,    // pulses 1 and 2 unused
      0, 0, 0, 3, 0, 50, 0,
      1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0,  // low power on both outputs, levels, ping rate
      26,                                // sample period
      static_cast<U8>(samples), static_cast<U8>(samples >> 8),
      50, 0,  // noise samples
      3, 1, 0xFD, 0};
  want[246] = 1;
  for (U32 i = 0; i < DD_COPROC_COMMAND_BYTES; i++) EXPECT_EQ(c[i], want[i]) << "byte " << i;
  float ping = 0;
  EXPECT_TRUE(H_DATABASE_bFetchFloat(FCID("CSPD"), &ping, nullptr, nullptr));
  EXPECT_FLOAT_EQ(ping, 12.5f);
}

// Jigging pings and listens to the lower range the display uses plus 2 m:
// a manual range of 30 m gives 32 m, whatever the published "CSLD" says.
TEST_F(PingRunning, JiggingPingsToTheDisplaysLowerRange) {
  H_DATABASE_bUpdateValueU32(FCID("YJIG"), 1, P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FCID("YSLD"), 30.0f, P_NORMAL);
  StartPingTask();
  ASSERT_FALSE(Consume(500, 1).empty());
  float ping = 0;
  EXPECT_TRUE(H_DATABASE_bFetchFloat(FCID("CSPD"), &ping, nullptr, nullptr));
  EXPECT_FLOAT_EQ(ping, 32.0f);
}

// A change makes a new command at the next sequence boundary: the low-
// frequency beam selected gives the alternating two-beam sequence, and both
// beams ping; back on beam 1 the single sequence returns.
TEST_F(PingRunning, ChangesMakeANewCommand) {
  StartPingTask();
  ASSERT_FALSE(Consume(300, 1).empty());
  U8 c[DD_COPROC_COMMAND_BYTES];
  ASSERT_EQ(DD_COPROC_u32LastCommand(c), 1u);
  U_PING_vSetBeamSelected(0);
  // The new command, then pings enough for both beams of its sequence.
  ConsumeUntil(200, [&](const auto&) { return DD_COPROC_u32LastCommand(c) > 1; });
  std::vector<PING_DESCRIPTOR> pings = Consume(600, 4);
  EXPECT_EQ(DD_COPROC_u32LastCommand(c), 2u);
  EXPECT_EQ(c[246], 2) << "two sequences";
  int beams[2] = {};
  for (const PING_DESCRIPTOR& p : pings)
    if (p.Beam < 2) beams[p.Beam]++;
  EXPECT_GT(beams[0], 0);
  EXPECT_GT(beams[1], 0);
  EXPECT_LE(std::abs(beams[0] - beams[1]), 1) << "the two beams alternate";
  U_PING_vSetBeamSelected(1);
  ConsumeUntil(300, [&](const auto&) { return DD_COPROC_u32LastCommand(c) > 2; });
  EXPECT_EQ(DD_COPROC_u32LastCommand(c), 3u);
  EXPECT_EQ(c[246], 1);
}

// In simulation the returns come from the simulation file of the base
// directory, each record's beam and samples, with no noise.
TEST_F(PingRunning, SimulationPingsFromTheFile) {
  const std::string dir = std::string(L_UTILS_cpGetPathnamePtr()) + "/SONARSIM";
  std::filesystem::create_directories(dir);
  {
    std::ofstream son(dir + "/HDFK.SON", std::ios::binary), idx(dir + "/HDFK.IDX", std::ios::binary);
    U32 at = 0;
    for (U8 beam : {1, 0}) {
      S_LAKE_RECORD_HEADER h{beam, beam ? 200000u : 83000u, 0, 0, 4, 1, 300, 26};
      U8 head[S_LAKE_RECORD_HEADER_BYTES];
      S_LAKE_vEncodeHeader(&h, head);
      son.write(reinterpret_cast<const char*>(head), sizeof head);
      son << std::string(300, static_cast<char>(0x30 + beam));
      const U8 e[4] = {U8(at >> 24), U8(at >> 16), U8(at >> 8), U8(at)};
      idx.write(reinterpret_cast<const char*>(e), 4);
      at += sizeof head + 300;
    }
  }
  S_SYNTHSIM_vClose();
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_SIMULATION, P_NORMAL);
  StartPingTask();
  std::vector<PING_DESCRIPTOR> pings = Consume(800, 4);
  ASSERT_GE(pings.size(), 4u);
  int beams[2] = {};
  for (size_t i = 0; i < pings.size(); i++) {
    const PING_DESCRIPTOR& p = pings[i];
    ASSERT_LT(p.Beam, 2) << i;
    beams[p.Beam]++;
    EXPECT_EQ(p.u32NumberOfSamples, 300u) << i;
    EXPECT_EQ(p.u32TransmitFrequencyHertz, p.Beam ? 200000u : 83000u) << i;
    EXPECT_EQ(p.u8NoiseLevel, 0) << i;
  }
  EXPECT_GT(beams[0], 0);
  EXPECT_GT(beams[1], 0);
}

TEST_F(PingRunning, ShortOrFailedAnswersAreNoPings) {
  StartPingTask();
  ASSERT_FALSE(Consume(500, 1).empty());
  for (const char* mode : {"short\n", "fail\n"}) {
    std::ofstream(m_base + "/board/dev/sonar0", std::ios::trunc) << mode;
    Consume(200);  // what was on its way
    EXPECT_TRUE(Consume(500).empty()) << mode << ": the transfer block holds no fresh answer";
    EXPECT_TRUE(WaitUntil([] { return U_PING_u32FreeDescriptors() == PING_POOL_SIZE; }, 1000)) << mode;
  }
  std::ofstream(m_base + "/board/dev/sonar0", std::ios::trunc) << "ok\n";
  EXPECT_FALSE(Consume(500, 1).empty());
}

// A coprocessor that keeps failing is asked ever less often, up to one read
// in 100 ms (a read every 2 ms would keep a core busy); the first good
// answer brings the pings straight back.
TEST_F(PingRunning, FailingCoprocessorIsAskedLessAndLess) {
  StartPingTask();
  ASSERT_FALSE(Consume(500, 1).empty());
  std::ofstream(m_base + "/board/dev/sonar0", std::ios::trunc) << "fail\n";
  Consume(1000);  // what was on its way, and the wait growing to its cap
  // The reads are counted over the time between the two looks at the
  // counter, however long a loaded machine makes it: at the cap at most
  // 15 a second of it.
  const auto t0 = Clock::now();
  const U32 before = DD_COPROC_u32Reads();
  Consume(1000);
  const U32 reads = DD_COPROC_u32Reads() - before;
  const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
  EXPECT_GE(reads, 3u) << "it goes on asking";
  EXPECT_LE(reads * 1000LL, 15LL * ms) << reads << " reads in " << ms << " ms: about ten a second at the cap";
  std::ofstream(m_base + "/board/dev/sonar0", std::ios::trunc) << "ok\n";
  EXPECT_FALSE(Consume(500, 1).empty());
}

// The beams the fake coprocessor is asked to ping follow the view on screen
// and the beam choice of the menu: the dual-beam view asks for the 200 kHz
// and the low-frequency beams in turn, the 2D view for 200 kHz alone; the
// menu's "Beam Select" (the control "YSSV") reaches the ping task's setting.
TEST_F(PingRunning, ViewsAndTheBeamMenuChangeTheBeamsPinged) {
  for (FOURCHARID id : {FCID("CVEW"), FCID("YSSV"), FCID("SSSV")})
    H_DATABASE_bUpdateEverythingU32(id, id == FCID("CVEW") ? SONAR_VIEW_PRIORITY : 1, P_NORMAL, D_UNSIGNED32, nullptr,
                                    DB_TIMEOUT_NEVER);
  StartPingTask();
  ASSERT_FALSE(Consume(300, 1).empty());
  U8 c[DD_COPROC_COMMAND_BYTES];
  // The beams pinged once a change made its command (the commands so far
  // are counted before the change), past the next sequence boundary: four
  // pings or more, enough to see both beams of a two-beam sequence.
  auto beams = [&](int ms, U32 commandsBefore = 0) {
    std::set<int> seen;
    ConsumeUntil(250, [&](const auto&) { return DD_COPROC_u32LastCommand(c) > commandsBefore; });
    for (const PING_DESCRIPTOR& p : Consume(ms, 4)) seen.insert(p.Beam);
    return seen;
  };
  EXPECT_EQ(beams(400), (std::set<int>{1}));
  U32 commands = DD_COPROC_u32LastCommand(c);
  EXPECT_EQ(c[246], 1) << "one sequence";
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), SONAR_DUAL_BEAM_VIEW_PRIORITY, P_NORMAL);
  EXPECT_EQ(beams(600, commands), (std::set<int>{0, 1}));
  commands = DD_COPROC_u32LastCommand(c);
  EXPECT_EQ(c[246], 2) << "the two down beams in turn";
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), SONAR_VIEW_PRIORITY, P_NORMAL);
  EXPECT_EQ(beams(400, commands), (std::set<int>{1}));
  commands = DD_COPROC_u32LastCommand(c);
  H_DATABASE_bUpdateValueU32(FCID("YSSV"), 0, P_NORMAL);  // "83 kHz" chosen in the menu
  EXPECT_EQ(beams(600, commands), (std::set<int>{0, 1}));
  U32 v = 99;
  H_DATABASE_bFetchU32(FCID("SSSV"), &v, nullptr, nullptr);
  EXPECT_EQ(v, 0u);
}

// A unit that does not ping waits for its next null cycle on its own event
// list rather than sleeping: a transducer that answers again or the sonar
// turned back on still brings the first ping within 150 ms (the best of three
// tries, so that a busy machine's scheduling does not count).
TEST_F(PingRunning, NotPingingReactsAtOnceToATransducerOrTheSonarTurnedOn) {
  struct Case {
    const char* name;
    std::function<void()> stop, start;
  } cases[] = {
      {"transducer connected",
       [this] { std::ofstream(m_base + "/board/dev/sonar0", std::ios::trunc) << "fail\n"; },
       [this] { std::ofstream(m_base + "/board/dev/sonar0", std::ios::trunc) << "ok\n"; }},
      {"sonar turned on", [] { H_DATABASE_bUpdateValueBoolean(FCID("SSEN"), FALSE, P_NORMAL); },
       [] { H_DATABASE_bUpdateValueBoolean(FCID("SSEN"), TRUE, P_NORMAL); }},
  };
  StartPingTask();
  ASSERT_FALSE(Consume(500).empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    long best = 100000;
    for (int attempt = 0; attempt < 3; ++attempt) {
      c.stop();
      Consume(300);  // what was on its way
      ASSERT_TRUE(Consume(700).empty());
      const auto start = Clock::now();
      c.start();
      long first = -1;
      while (first < 0 && Clock::now() - start < std::chrono::seconds(5)) {
        RTXCMSG* m = L_MBOX_ReceiveWaitTicks(M_PROCESS, 5);
        if (!m) continue;
        auto* g = reinterpret_cast<GENERIC_MESSAGE*>(m);
        if (g->Cmd == CMD_ID_SONAR_PROCESS_PING) {
          first = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
          U_PING_vReturnDescriptor(reinterpret_cast<PING_MESSAGE*>(m)->pReturnDescriptor);
        }
        H_MEMORY_vDumpMail(m);
      }
      ASSERT_GE(first, 0) << "pinging again";
      best = std::min(best, first);
    }
    EXPECT_LE(best, 150) << "milliseconds to the first ping";
  }
}
