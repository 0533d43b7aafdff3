// Recorded-ping input: pings of a recording on the card reach the
// processing task at their pace, "CSBP" follows the beams, the end pauses
// playback, and pings a card cannot have come from are skipped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/datadict.h"
#include "kernel/l_gen.h"
#include "pelvar_recording.h"
#include "ping_task_test.h"
#include "platform/dd_standin.h"
#include "sonar/t_n_ping.h"
#include "sonar/u_ping.h"
#include "storage/t_mmc.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

struct Processed {
  BEAM beam;
  U8 firstSample;
  bool blank;
  bool whole = false;  // every recorded sample, as recorded (sample i = first + i)
};

class RecordedPings : public PingTaskTest {
 protected:
  void SetUp() override {
    PingTaskTest::SetUp();
    Start(STATE_NORMAL_RUN, 10);
  }
  void Play(const std::vector<RecordedPing>& pings) {
    const std::string header = pelvar_recording_write(m_dir + "/board", pings);
    ASSERT_TRUE(T_MMC_bOpenPlaybackFile(TRUE, header.c_str()));
    Write("CCST", STATE_PLAYBACK);
    Write("CPSP", PLAYBACK_MODE_FORWARD);
  }
  // One step of recorded-ping input, then what reached the processing task
  // (whose descriptors go back).
  std::vector<Processed> Step() {
    T_N_PING_vRecordPlayback();
    ping_test_pump();
    std::vector<Processed> out;
    while (RTXCMSG* m = L_MBOX_Receive(M_PROCESS)) {
      auto* g = reinterpret_cast<GENERIC_MESSAGE*>(m);
      if (g->Cmd == CMD_ID_SONAR_PROCESS_PING) {
        PING_DESCRIPTOR* p = reinterpret_cast<PING_MESSAGE*>(m)->pReturnDescriptor;
        EXPECT_TRUE(p->bIsLocal);
        EXPECT_EQ(p->u8AdcChannel, 0);
        bool whole = p->u32NumberOfSamples == 20;
        for (U32 i = 0; i < p->u32NumberOfSamples && whole; i++)
          whole = p->pu8RawSonarData[i] == static_cast<U8>(p->pu8RawSonarData[0] + i);
        out.push_back({p->Beam, p->pu8RawSonarData[0], false, whole});
        U_PING_vReturnDescriptor(p);
      } else if (g->Cmd == CMD_ID_BLANK_SCROLL_PING) {
        out.push_back({reinterpret_cast<MSG_BLANK_SCROLL_PING*>(m)->Beam, 0, true});
      }
      H_MEMORY_vFree(m);
    }
    return out;
  }
};

RecordedPing Ping(U8 beam, U32 timeMs, U8 fill) {
  RecordedPing p;
  p.beam = beam;
  p.timeMs = timeMs;
  p.fill = fill;
  p.samples = 20;
  return p;
}

}  // namespace

TEST_F(RecordedPings, BeamMaskFollowsTheBeamsAndTheEndPauses) {
  std::vector<RecordedPing> pings;
  for (U32 i = 0; i < 4; i++) pings.push_back(Ping(1, 10 + 20 * i, static_cast<U8>(100 + i)));
  pings.push_back(Ping(1, 400, 0));  // beam 1 falls silent: its end comes after beam 0's
  for (U32 i = 0; i < 20; i++) pings.push_back(Ping(0, 20 * i, static_cast<U8>(i)));
  Play(pings);

  std::vector<U32> masks;
  std::vector<Processed> all;
  for (int i = 0; i < 8; i++) {
    for (const Processed& p : Step()) all.push_back(p);
    masks.push_back(Item("CSBP"));
  }
  EXPECT_EQ(masks, (std::vector<U32>{1, 3, 3, 3, 3, 3, 3, 3})) << "beams 0 and 1 alternate";
  ASSERT_EQ(all.size(), 8u);
  EXPECT_EQ(all[0].beam, 0);
  EXPECT_EQ(all[1].beam, 1);
  EXPECT_EQ(all[1].firstSample, 100);
  EXPECT_EQ(all[7].firstSample, 103);

  // Beam 1's bit stays through 12 steps of beam 0 and clears at the 13th.
  masks.clear();
  for (int i = 0; i < 13; i++) {
    const std::vector<Processed> got = Step();
    ASSERT_EQ(got.size(), 1u) << i;
    EXPECT_EQ(got[0].beam, 0) << i;
    masks.push_back(Item("CSBP"));
  }
  EXPECT_EQ(masks, (std::vector<U32>{3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 1}));

  // Beam 0's last pings (its very last one too), then its end: no beam is
  // left, playback pauses at its end. The step after the end comes before
  // this task has taken in the new mode (the notice waits in its mailbox):
  // it leaves the reader alone, which would play on (beam 1's late ping
  // here) or pause an ended recording as PLAYBACK_MODE_PAUSED over the pause
  // at the end.
  std::vector<Processed> rest;
  for (int i = 0; i < 3; i++)
    for (const Processed& p : Step()) rest.push_back(p);
  ASSERT_EQ(rest.size(), 3u);
  EXPECT_EQ(rest.back().firstSample, 19) << "the last ping of the recording is played";
  T_N_PING_vRecordPlayback();
  EXPECT_EQ(Item("CSBP"), 0u);
  EXPECT_EQ(Item("CPSP"), static_cast<U32>(PLAYBACK_MODE_PAUSED_END));
  T_N_PING_vRecordPlayback();
  EXPECT_EQ(Item("CPSP"), static_cast<U32>(PLAYBACK_MODE_PAUSED_END)) << "the reader was asked again";
  EXPECT_TRUE(Step().empty()) << "paused";
  EXPECT_EQ(Item("CPSP"), static_cast<U32>(PLAYBACK_MODE_PAUSED_END));
  EXPECT_EQ(U_PING_u32FreeDescriptors(), PING_POOL_SIZE);

  // Backwards from the end: the reader is asked again.
  Write("CPSP", PLAYBACK_MODE_REVERSE);
  T_MMC_vSeekPingsInPlaybackFile(std::vector<U32>{380, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}.data());
  std::vector<Processed> back;
  for (int i = 0; i < 3 && back.empty(); i++) back = Step();
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].firstSample, 19);
}

TEST_F(RecordedPings, PingsNoUnitRecordedAreSkippedWithALogLine) {
  std::vector<RecordedPing> pings;
  pings.push_back(Ping(0, 0, 1));
  pings.push_back(Ping(0, 10, 2));
  pings.back().period = 0;
  pings.push_back(Ping(0, 20, 3));
  pings.push_back(Ping(0, 30, 6));
  pings.push_back(Ping(0, 40, 7));
  // Beam 7 does not exist; such pings sit in beam 2's files.
  for (U32 t : {5u, 25u, 35u}) {
    pings.push_back(Ping(7, t, 4));
    pings.back().file = 2;
  }
  Play(pings);
  testing::internal::CaptureStdout();
  std::vector<U8> got;
  for (int i = 0; i < 8; i++)
    for (const Processed& p : Step()) {
      EXPECT_EQ(p.beam, 0);
      got.push_back(p.firstSample);
    }
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(got, (std::vector<U8>{1, 3, 6, 7})) << log;
  EXPECT_NE(log.find("bad sample period (beam 0, 20 samples, period 0 us)"), std::string::npos) << log;
  // The card reader itself passes over a record naming a beam above 4.
  EXPECT_NE(log.find("record at 0 names beam 7"), std::string::npos) << log;
  EXPECT_EQ(U_PING_u32FreeDescriptors(), PING_POOL_SIZE);
}

TEST_F(RecordedPings, UsableTable) {
  U8 samples[4];
  struct Case {
    BEAM beam;
    U32 samples;
    U32 period;
    BOOLEAN usable;
  } cases[] = {
      {0, 55000, 26, TRUE}, {3, 0, 1, TRUE},      {4, 10, 26, FALSE},        {BEAM_NONE, 10, 26, FALSE},
      {2, 55001, 26, FALSE}, {1, 0xFFFFFFFF, 26, FALSE}, {1, 10, 0, FALSE},
  };
  for (const Case& c : cases) {
    PING_DESCRIPTOR d{};
    d.pu8RawSonarData = samples;
    d.Beam = c.beam;
    d.u32NumberOfSamples = c.samples;
    d.u32SamplePeriodMicroSeconds = c.period;
    EXPECT_EQ(T_N_PING_bRecordedPingUsable(&d), c.usable) << int(c.beam) << " " << c.samples << " " << c.period;
  }
}

TEST_F(RecordedPings, PacedByTimeWhileANetworkSourceIsConnected) {
  std::vector<RecordedPing> pings;
  for (U32 i = 0; i < 5; i++) pings.push_back(Ping(0, 1000 * i, static_cast<U8>(i)));
  Play(pings);
  U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_CONNECTED, SONAR_SOURCE_360);
  ASSERT_EQ(Step().size(), 1u);
  // The next ping is due in a second: calls before then take nothing.
  for (int i = 0; i < 3; i++) EXPECT_TRUE(Step().empty());
  EXPECT_EQ(U_PING_u32FreeDescriptors(), PING_POOL_SIZE);
}

TEST_F(RecordedPings, NothingOutsidePlayback) {
  Play({Ping(0, 0, 1), Ping(0, 10, 2)});
  Write("CCST", STATE_NORMAL_RUN);
  EXPECT_TRUE(Step().empty());
  EXPECT_EQ(U_PING_u32FreeDescriptors(), PING_POOL_SIZE);
}

// Played backwards from a seek (as the processing task asks when the
// direction turns), at 1x and at 4x: the pings newest first, each whole,
// then blank scroll steps at the recording's start. When the history has
// scrolled everything out it reports the beginning (mode 1): playback
// pauses there (mode 15), and forwards again starts at the first ping.
TEST_F(RecordedPings, BackwardsToTheBeginningPausesThere) {
  std::vector<RecordedPing> pings;
  for (U32 i = 0; i < 8; i++) pings.push_back(Ping(0, 100 * i, static_cast<U8>(10 * i)));
  const struct {
    U32 mode;
    std::vector<U8> firsts;
  } speeds[] = {
      {PLAYBACK_MODE_REVERSE, {70, 60, 50, 40, 30, 20, 10, 0}},
      {PLAYBACK_MODE_4XREVERSE, {70, 30}},
  };
  for (const auto& s : speeds) {
    SCOPED_TRACE(testing::Message() << "mode " << s.mode);
    Play(pings);
    for (int i = 0; i < 3; i++) ASSERT_EQ(Step().size(), 1u) << "forwards first";
    Write("CPSP", s.mode);
    T_MMC_vSeekPingsInPlaybackFile(std::vector<U32>{700, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}.data());
    std::vector<U8> firsts;
    int blanks = 0;
    for (int i = 0; i < 40 && blanks < 3; i++)
      for (const Processed& p : Step()) {
        EXPECT_EQ(p.beam, 0);
        if (p.blank) {
          blanks++;
          continue;
        }
        EXPECT_EQ(blanks, 0) << "a ping after the start's blank steps";
        EXPECT_TRUE(p.whole) << "ping " << int(p.firstSample) << " cut or mixed";
        firsts.push_back(p.firstSample);
      }
    EXPECT_EQ(firsts, s.firsts);
    EXPECT_EQ(blanks, 3) << "the start scrolls on blank";

    Write("CPSP", PLAYBACK_MODE_BEGIN);
    EXPECT_TRUE(Step().empty());
    EXPECT_EQ(Item("CPSP"), static_cast<U32>(PLAYBACK_MODE_PAUSED_BEGIN)) << "the beginning pauses";
    ping_test_pump();
    EXPECT_TRUE(Step().empty()) << "paused";

    // Forwards: the history is empty, so the seek is to its start.
    Write("CPSP", PLAYBACK_MODE_FORWARD_SLOW);
    T_MMC_vSeekPingsInPlaybackFile(std::vector<U32>{0, 0, 0, 0}.data());
    std::vector<Processed> next;
    for (int i = 0; i < 5 && next.empty(); i++) next = Step();
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].firstSample, 0);
    EXPECT_TRUE(next[0].whole);
    T_MMC_bOpenPlaybackFile(FALSE, nullptr);
    Write("CCST", STATE_NORMAL_RUN);
  }
  EXPECT_EQ(U_PING_u32FreeDescriptors(), PING_POOL_SIZE);
}
