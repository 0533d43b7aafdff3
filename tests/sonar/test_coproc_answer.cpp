// The coprocessor's answer: channels split from an answer whose bytes name
// their own channel and time, whole and short answers, a command answered
// by the fake coprocessor and split back, and the transmit cycles.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/datadict.h"
#include "pelvar_fuzz.h"
#include "pelvar_test.h"
#include "platform/dd_coproc.h"
#include "platform/dd_standin.h"
#include "sonar/s_coproc.h"
#include "sonar/s_demultiplex.h"
#include "sonar/s_lake.h"
#include "sonar/s_txcycles.h"
#include "sonar/t_n_process.h"
#include "system/h_database.h"

namespace {

// Channel c at sample time t: the channel in the top two bits, the time
// (mod 64) below.
U8 Mark(U32 c, U32 t) { return static_cast<U8>((c << 6) | (t & 63)); }

std::vector<U8> SyntheticAnswer(U16 noise, U16 samples) {
  std::vector<U8> a(COPROC_ANSWER_DATA_OFFSET + 3u * (noise + samples));
  for (size_t i = 0; i < COPROC_ANSWER_DATA_OFFSET; i++) a[i] = 0xEE;
  TX_SEQUENCE* s = reinterpret_cast<TX_SEQUENCE*>(a.data() + COPROC_ANSWER_HEADER_BYTES);
  U_LE_vPut16(s->au8NoiseSamples, noise);
  U_LE_vPut16(s->au8Samples, samples);
  for (U32 t = 0; t < noise + samples; t++)
    for (U32 c = 0; c < 3; c++) a[COPROC_ANSWER_DATA_OFFSET + 3 * t + c] = Mark(c, t);
  return a;
}

}  // namespace

TEST(CoprocAnswer, EachChannelFromItsOwnBytes) {
  const std::vector<U8> a = SyntheticAnswer(50, 3);
  TX_SEQUENCE seq;
  const U8* data = nullptr;
  ASSERT_TRUE(S_DEMULTIPLEX_bExtractTxSequence(a.data(), &seq, &data));
  EXPECT_EQ(data, a.data() + 45);
  EXPECT_EQ(S_COPROC_u16NoiseSamples(&seq), 50);
  EXPECT_EQ(S_COPROC_u16Samples(&seq), 3);
  for (U8 c = 0; c < 3; c++) {
    U8 noise[50], samples[3];
    S_DEMULTIPLEX_vGetExtractRxData(data, c, 50, 3, noise, samples);
    for (U32 t = 0; t < 50; t++) EXPECT_EQ(noise[t], Mark(c, t)) << "channel " << int(c) << " noise " << t;
    for (U32 t = 0; t < 3; t++) EXPECT_EQ(samples[t], Mark(c, 50 + t)) << "channel " << int(c) << " sample " << t;
    // Without the noise buffer the samples still follow the noise.
    U8 only[3] = {};
    S_DEMULTIPLEX_vGetExtractRxData(data, c, 50, 3, nullptr, only);
    EXPECT_EQ(std::vector<U8>(only, only + 3), std::vector<U8>(samples, samples + 3));
  }
  // Channel 2: noise from bytes 47, 50 ... 194, samples from 197, 200, 203.
  U8 noise[50], samples[3];
  S_DEMULTIPLEX_vGetExtractRxData(data, 2, 50, 3, noise, samples);
  EXPECT_EQ(noise[0], a[47]);
  EXPECT_EQ(noise[49], a[194]);
  EXPECT_EQ(samples[0], a[197]);
  EXPECT_EQ(samples[1], a[200]);
  EXPECT_EQ(samples[2], a[203]);
}

TEST(CoprocAnswer, OnlyAWholeAnswerIsFresh) {
  TX_SEQUENCE seq{};
  U_LE_vPut16(seq.au8NoiseSamples, 50);
  U_LE_vPut16(seq.au8Samples, 1000);
  const U32 whole = 45 + 3 * 1050;
  struct Case {
    U32 received;
    BOOLEAN complete;
  } cases[] = {{whole, TRUE}, {whole + 100, TRUE}, {whole - 1, FALSE}, {45, FALSE},
               {8, FALSE},    {0, FALSE},          {0xFFFFFFFFu, FALSE}};
  for (const Case& c : cases) EXPECT_EQ(S_DEMULTIPLEX_bAnswerComplete(c.received, &seq), c.complete) << c.received;
  TX_SEQUENCE empty{};
  EXPECT_TRUE(S_DEMULTIPLEX_bAnswerComplete(45, &empty));
  U_LE_vPut16(seq.au8NoiseSamples, 0xFFFF);
  U_LE_vPut16(seq.au8Samples, 0xFFFF);
  EXPECT_FALSE(S_DEMULTIPLEX_bAnswerComplete(165251, &seq)) << "more than a transfer can hold";
}

TEST(CoprocAnswer, RoundTripThroughTheFakeCoprocessor) {
  const std::string base = pelvar_test_base();
  DD_STANDIN_vPrepare();
  const int fd = DD_COPROC_nOpen("/dev/sonar0");
  ASSERT_GE(fd, 0);
  g_u32SpeedOfSoundInWater = 1463;
  const TX_BEAM lf = {8, TXPOWER_MED, 2, 600, 83};
  const TX_BEAM b200 = {17, TXPOWER_HI, 1, 700, 200};
  const TX_BEAM hf = {7, TXPOWER_HI, 2, 800, 455};
  struct Pass {
    BOOLEAN bNoTransmit;
  } passes[] = {{FALSE}, {TRUE}};
  std::vector<U8> answer(DD_COPROC_MAX_ANSWER);
  for (const Pass& pass : passes) {
    MULTI_TX m{};
    S_COPROC_vBuildTxSequence200kHzAltLFParHighFrequencyAltShortTx(&m, &lf, &b200, &hf, pass.bNoTransmit, TRUE);
    ASSERT_EQ(DD_COPROC_nWrite(fd, reinterpret_cast<const U8*>(&m), MULTI_TX_BYTES),
              static_cast<ssize_t>(MULTI_TX_BYTES));
    // Each sequence in turn, then the first again. Sequences 0 and 1 echo
    // on all three channels (the down pulse and the imaging pulse on both
    // sides); the short-transmit sequence, fired in any case, on channel 0
    // only (the side channels are off).
    const struct {
      U32 index;
      U16 samples;
      bool echo[3];
      bool enabled[3];
    } expect[] = {
        {0, 800, {true, true, true}, {true, true, true}},
        {1, 800, {true, true, true}, {true, true, true}},
        {2, 1052, {true, false, false}, {true, false, false}},
        {0, 800, {true, true, true}, {true, true, true}},
    };
    for (const auto& e : expect) {
      const ssize_t n = DD_COPROC_nRead(fd, answer.data(), DD_COPROC_MAX_ANSWER);
      ASSERT_GT(n, 0);
      TX_SEQUENCE seq;
      const U8* data = nullptr;
      S_DEMULTIPLEX_bExtractTxSequence(answer.data(), &seq, &data);
      ASSERT_TRUE(S_DEMULTIPLEX_bAnswerComplete(static_cast<U32>(n), &seq));
      EXPECT_EQ(answer[1], e.index);
      EXPECT_EQ(memcmp(&seq, &m.MultiSonar[e.index], TX_SEQUENCE_BYTES - 1), 0) << "the echoed sequence";
      ASSERT_EQ(S_COPROC_u16Samples(&seq), e.samples);
      ASSERT_EQ(S_COPROC_u16NoiseSamples(&seq), 50);
      for (U8 c = 0; c < 3; c++) {
        std::vector<U8> noise(50), samples(e.samples);
        S_DEMULTIPLEX_vGetExtractRxData(data, c, 50, e.samples, noise.data(), samples.data());
        const bool echo = e.echo[c] && (!pass.bNoTransmit || e.index == 2);
        for (U32 t = 0; t < 50; t++)
          ASSERT_EQ(noise[t], e.enabled[c] ? DD_COPROC_NOISE_LEVEL : 0) << "channel " << int(c) << " noise " << t;
        for (U32 t = 0; t < e.samples; t++)
          ASSERT_EQ(samples[t], e.enabled[c] ? DD_COPROC_u8SceneSample(echo, t) : 0)
              << "no-transmit " << int(pass.bNoTransmit) << " sequence " << e.index << " channel " << int(c)
              << " sample " << t;
      }
    }
  }
  DD_COPROC_vClose(fd);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

TEST(TxCycles, ByBeamDepthAndTransducer) {
  pelvar_test_base();
  H_DATABASE_vInit();
  struct Case {
    U8 beam;
    float depth;
    U32 lowKHz;  // "CSFL"
    U32 transducer;
    U8 cycles;
  } cases[] = {
      {0, 60.0f, 83, 1, 8},   {0, 100.0f, 83, 1, 11}, {0, 250.0f, 83, 1, 20}, {0, 200.0f, 83, 1, 20},
      {0, 15.0f, 50, 4, 2},   {0, 15.1f, 50, 4, 3},   {0, 25.0f, 50, 4, 3},   {0, 35.0f, 50, 4, 4},
      {0, 45.0f, 50, 4, 5},   {0, 55.0f, 50, 4, 6},   {0, 60.0f, 50, 4, 7},   {0, 61.0f, 50, 4, 7},
      {0, 499.0f, 50, 4, 49}, {0, 500.0f, 50, 4, 50}, {0, 800.0f, 50, 4, 50},
      {1, 1.52f, 83, 1, 3},   {1, 10.0f, 83, 1, 4},   {1, 14.9f, 83, 1, 4},   {1, 15.0f, 83, 1, 5},
      {1, 100.0f, 83, 1, 32}, {1, 200.0f, 83, 1, 50},
      {1, 1.52f, 83, 11, 8},  {1, 10.0f, 83, 11, 9},  {1, 14.9f, 83, 11, 9},  {1, 15.0f, 83, 11, 10},
      {1, 100.0f, 83, 11, 37}, {1, 200.0f, 83, 11, 55},
      {2, 30.0f, 83, 2, 40},  {3, 30.0f, 83, 3, 40},  {2, 30.0f, 83, 9, 7},   {3, 30.0f, 83, 10, 7},
  };
  for (const Case& c : cases) {
    H_DATABASE_bUpdateValueU32(FCID("CSFL"), c.lowKHz, P_NORMAL);
    EXPECT_EQ(S_TXCYCLES_u8CalculateTxCycles(c.beam, c.depth, 3.0f, c.transducer), c.cycles)
        << "beam " << int(c.beam) << " at " << c.depth << " m, " << c.lowKHz << " kHz, transducer " << c.transducer;
  }
  // Without "CSFL" the low-frequency beam counts as 50 kHz.
  H_DATABASE_vDeleteEntry(FCID("CSFL"));
  EXPECT_EQ(S_TXCYCLES_u8CalculateTxCycles(0, 15.0f, 0.0f, 1), 2);
  // The side beams of the Hi-Def Sidescan and the rotating unit: 17 cycles
  // at 800 kHz only.
  for (U32 t : {10u, 16u}) {
    H_DATABASE_bUpdateValueU32(FCID("SSSF"), FCID("SSF5"), P_NORMAL);
    EXPECT_EQ(S_TXCYCLES_u8CalculateTxCycles(2, 30.0f, 0.0f, t), 17) << t;
    H_DATABASE_bUpdateValueU32(FCID("SSSF"), FCID("SSF4"), P_NORMAL);
    EXPECT_EQ(S_TXCYCLES_u8CalculateTxCycles(3, 30.0f, 0.0f, t), 7) << t;
    H_DATABASE_vDeleteEntry(FCID("SSSF"));
    EXPECT_EQ(S_TXCYCLES_u8CalculateTxCycles(3, 30.0f, 0.0f, t), 7) << t;
  }
}

TEST(TxCyclesDeathTest, BeamFourIsAFault) {
  const std::string base = pelvar_test_base();
  EXPECT_EXIT(S_TXCYCLES_u8CalculateTxCycles(4, 10.0f, 0.0f, 1), ::testing::ExitedWithCode(10), "");
  EXPECT_NE(pelvar_test_read(base + "/FATAL.LOG").find("error: Invalid beam in s_txcycles at 632"),
            std::string::npos)
      << pelvar_test_read(base + "/FATAL.LOG");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(CoprocAnswer, ShortFuzzRun) {
  std::vector<U8> small = SyntheticAnswer(50, 40);
  std::vector<U8> big = SyntheticAnswer(50, 2000);
  pelvar_fuzz_run(LLVMFuzzerTestOneInput, {small, big, std::vector<U8>(45, 0xFF)}, 5000);
}

// With the lake registered as the scene, the fake's 200 kHz channel hears
// the lake's bottom after the ring-down; "flat" in the stand-in brings the
// built-in 10 m bottom back.
TEST(CoprocAnswer, TheLakeAsTheFakesScene) {
  const std::string base = pelvar_test_base();
  DD_STANDIN_vPrepare();
  const int fd = DD_COPROC_nOpen("/dev/sonar0");
  ASSERT_GE(fd, 0);
  DD_COPROC_vSetScene(S_LAKE_vCoprocessorScene);
  MULTI_TX m{};
  S_COPROC_vBuildTxSequenceForSingleDown(&m, 4, TXPOWER_LOW, 1, 1100, 200, 0, FALSE);
  ASSERT_EQ(DD_COPROC_nWrite(fd, reinterpret_cast<const U8*>(&m), MULTI_TX_BYTES), static_cast<ssize_t>(MULTI_TX_BYTES));
  std::vector<U8> answer(DD_COPROC_MAX_ANSWER);
  for (const char* mode : {"ok\n", "flat\n"}) {
    std::ofstream(base + "/board/dev/sonar0", std::ios::trunc) << mode;
    ASSERT_GT(DD_COPROC_nRead(fd, answer.data(), DD_COPROC_MAX_ANSWER), 0);
    TX_SEQUENCE seq;
    const U8* data = nullptr;
    S_DEMULTIPLEX_bExtractTxSequence(answer.data(), &seq, &data);
    std::vector<U8> s(1100);
    S_DEMULTIPLEX_vGetExtractRxData(data, 0, S_COPROC_u16NoiseSamples(&seq), 1100, nullptr, s.data());
    // The lake's ring-down is at full scale, the built-in scene's a little below.
    EXPECT_EQ(s[0], mode[0] == 'o' ? 255 : 220) << mode << "the ring-down";
    U32 best = 60;
    for (U32 i = 60; i < s.size(); i++)
      if (s[i] > s[best]) best = i;
    // The lake's bottom lies between 3 and 8.9 m: samples 157 to 467, the
    // strongest echo below them (a fish passing above may be stronger
    // still, at some moments of the lake's track).
    if (mode[0] == 'o') {
      U32 bottom = 157;
      for (U32 i = 157; i <= 480; i++)
        if (s[i] > s[bottom]) bottom = i;
      EXPECT_TRUE(std::all_of(s.begin() + 481, s.end(), [&](U8 v) { return v < s[bottom]; })) << bottom << " " << best;
    } else {
      EXPECT_EQ(best, 513u);
    }
  }
  DD_COPROC_vSetScene(nullptr);
  DD_COPROC_vClose(fd);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
