// The coprocessor command: every builder's sequences byte by byte, the
// receiver bands at their edges, and the short-transmit sample count.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "sonar/s_coproc.h"
#include "sonar/t_n_process.h"

namespace {

// The bytes of a hex text ("C8 00 11").
std::vector<U8> Hex(const std::string& text) {
  // Splitting is on white space, so the double spaces that group bytes in an expected text do no
  // harm. A token that is not hex makes std::stoul throw, which fails the test.
  std::vector<U8> out;
  std::istringstream in(text);
  std::string b;
  while (in >> b) out.push_back(static_cast<U8>(std::stoul(b, nullptr, 16)));
  return out;
}

// Gives the bytes as text so that a failed comparison prints two readable rows. Both sides must
// pass through here, since it ends in a space that the texts from Seq lack.
std::string HexOf(const U8* p, size_t n) {
  std::string s;
  // Two digits, the space and the terminating zero.
  char b[4];
  for (size_t i = 0; i < n; i++) {
    snprintf(b, sizeof b, "%02X ", p[i]);
    s += b;
  }
  return s;
}

// The byte comparisons fill the whole command with this value first, so AA in an expected sequence
// marks a byte the builder must leave alone. Seq spells it out as AA and has to change along with
// it.
constexpr U8 KEPT = 0xAA;  // what the caller's buffer held
// An unused pulse is not all zero: its mode is 3 (NONE) and its duty is still 50 (hex 32).
constexpr const char* IDLE = "00 00 00 03 00 32 00";

// A pulse: frequency (kHz), cycles, mode, output, duty.
std::string Pulse(unsigned f, unsigned cycles, unsigned mode, unsigned output, unsigned duty) {
  char b[64];
  // The frequency goes low byte first: 455 is hex 01C7 and gives "C7 01". The seventh byte is
  // expected to be 0 in every pulse.
  snprintf(b, sizeof b, "%02X %02X %02X %02X %02X %02X 00", f & 0xFF, f >> 8, cycles, mode, output, duty);
  return b;
}

// A sequence: three pulses, the two powers, the receive samples, band,
// bandwidth and enable bytes; levels and fail flag as the buffer held them;
// ping rate 0, sample period 26, 50 noise samples.
std::string Seq(const std::string& p0, const std::string& p1, const std::string& p2, unsigned power0,
                unsigned power1, unsigned samples, unsigned band, unsigned bandwidth, unsigned enable) {
  char b[160];
  // Each power is one byte followed by three zeros. The sample count is low byte first, so 2561
  // (hex 0A01) becomes "01 0A". With three pulses of 7 bytes in front, the text comes to 41 bytes.
  snprintf(b, sizeof b, " %02X 00 00 00 %02X 00 00 00 AA AA 00 1A %02X %02X 32 00 %02X %02X %02X AA", power0, power1,
           samples & 0xFF, samples >> 8, band, bandwidth, enable);
  return p0 + " " + p1 + " " + p2 + b;
}

// The mode bytes as plain numbers, kept apart from the header's TXMODE names, so that renumbering
// those would show up as a failure.
enum { TIMER = 1, DMA = 2, NONE = 3 };

// The fields are cycles, power, bandwidth, receive samples and frequency in kHz.
const TX_BEAM LF = {8, TXPOWER_MED, 2, 1000, 83};
const TX_BEAM LF50 = {8, TXPOWER_MED, 2, 1000, 50};
const TX_BEAM B200 = {17, TXPOWER_HI, 1, 2561, 200};
// Bandwidth 6 is deliberately above 3: it must arrive as 6 mod 4 = 2.
const TX_BEAM HF = {7, TXPOWER_HI, 6, 3000, 455};

// The short-transmit sequence at 1,463 m/s (1,052 samples).
const std::string SHORT = Seq(Pulse(400, 1, DMA, 1, 50), IDLE, IDLE, 1, 1, 1052, 3, 3, 0xFD);
const std::string SEQ_200 = Seq(Pulse(200, 17, TIMER, 1, 50), IDLE, IDLE, 3, 3, 2561, 3, 1, 0xFD);
const std::string SEQ_LF = Seq(Pulse(83, 8, TIMER, 1, 50), IDLE, IDLE, 2, 2, 1000, 2, 2, 0xFD);
// The high-frequency pulse comes first and its 3000 samples count for the whole sequence. The
// bandwidth byte holds two bits per receiver: 1 for 200 kHz, then 2 and 2 for the sides, 1 + (2 <<
// 2) + (2 << 4) = hex 29.
const std::string SEQ_200_PAR_HF =
    Seq(Pulse(455, 7, DMA, 6, 65), Pulse(200, 17, TIMER, 1, 50), IDLE, 3, 3, 3000, 0x07, 0x29, 0xE9);
// The powers do not follow the order of the pulses: the first is the low-frequency beam's 2,
// though its pulse is second, and the second is the high-frequency beam's 3.
const std::string SEQ_LF_PAR_HF =
    Seq(Pulse(455, 7, DMA, 6, 65), Pulse(83, 8, TIMER, 1, 50), IDLE, 2, 3, 3000, 0x06, 0x2A, 0xE9);
// Here pulses and powers do share one order, low frequency first. The samples are the 200 kHz
// beam's 2561, and the bandwidths 2 and 1 pack to 2 + (1 << 2) = 6.
const std::string SEQ_PAR_LF =
    Seq(Pulse(83, 8, TIMER, 1, 50), Pulse(200, 17, TIMER, 1, 50), IDLE, 2, 3, 2561, 2, 0x06, 0x20);

// One builder call with the sequence count and the sequences it must produce, in sending order.
struct Golden {
  const char* builder;
  std::function<void(MULTI_TX*)> build;
  U8 count;
  std::vector<std::string> sequences;
};

}  // namespace

TEST(CoprocCommand, TheSingleDownBeamExampleByteByByte) {
  MULTI_TX m;
  memset(&m, KEPT, sizeof m);
  S_COPROC_vBuildTxSequenceForSingleDown(&m, 17, TXPOWER_HI, 1, 2561, 200, 0, FALSE);
  const U8* b = reinterpret_cast<const U8*>(&m);
  const std::vector<U8> expected = Hex(
      "C8 00 11 01 01 32 00  00 00 00 03 00 32 00  00 00 00 03 00 32 00  03 00 00 00  03 00 00 00"
      "  AA AA  00 1A 01 0A 32 00 03 01 FD AA");
  // Guards the expected text itself: a dropped or doubled byte there would shift every comparison
  // after it.
  ASSERT_EQ(expected.size(), TX_SEQUENCE_BYTES);
  for (size_t i = 0; i < expected.size(); i++) EXPECT_EQ(b[i], expected[i]) << "byte " << i;
  // The count sits behind room for six sequences of 41 bytes (6 * 41 = 246), so its place does not
  // depend on how many are used.
  EXPECT_EQ(b[246], 0x01);
  for (size_t i = TX_SEQUENCE_BYTES; i < 246; i++) ASSERT_EQ(b[i], KEPT) << "byte " << i << " not the builder's";
}

TEST(CoprocCommand, EveryBuilderGolden) {
  // The short-transmit sample count is worked out from this global while building; SHORT holds the
  // 1,052 samples of this speed.
  g_u32SpeedOfSoundInWater = 1463;
  // The 9 given to ForSingleDown must leave no trace: the sequence expected is the same as with
  // the 0 of the test above.
  const std::vector<Golden> table = {
      {"ForSingleDown", [](MULTI_TX* m) { S_COPROC_vBuildTxSequenceForSingleDown(m, 17, TXPOWER_HI, 1, 2561, 200, 9, FALSE); },
       1, {SEQ_200}},
      {"ForSingleDownAltShortTransmit, not transmitting",
       [](MULTI_TX* m) {
         // The last two flags are no-transmit and add-short-transmit. No-transmit changes just the
         // mode of the first sequence to NONE; the short transmit after it still fires.
         S_COPROC_vBuildTxSequenceForSingleDownAltShortTransmit(m, 17, TXPOWER_HI, 1, 2561, 200, 0, TRUE, TRUE);
       },
       2, {Seq(Pulse(200, 17, NONE, 1, 50), IDLE, IDLE, 3, 3, 2561, 3, 1, 0xFD), SHORT}},
      {"ForShortTransmit", [](MULTI_TX* m) { S_COPROC_vBuildTxSequenceForShortTransmit(m, 5, TXPOWER_MED, 7, 500, 150); },
       1, {Seq(Pulse(150, 5, DMA, 1, 50), IDLE, IDLE, 2, 2, 500, 3, 3, 0xFD)}},
      {"ForDISonarTest, receiver 0 on the down output",
       [](MULTI_TX* m) { S_COPROC_vBuildTxSequenceForDISonarTest(m, 40, TXPOWER_HI, 2, 4096, 200, 0, FALSE, 1); },
       1, {Seq(Pulse(200, 40, DMA, 1, 50), IDLE, IDLE, 3, 3, 4096, 3, 2, 0xFD)}},
      {"ForDISonarTest, receiver 2 on side output 2, listening only",
       [](MULTI_TX* m) { S_COPROC_vBuildTxSequenceForDISonarTest(m, 40, TXPOWER_HI, 1, 4096, 455, 2, TRUE, 4); },
       1, {Seq(Pulse(455, 40, NONE, 4, 50), IDLE, IDLE, 3, 3, 4096, 0x0C, 0x10, 0xEF)}},
      {"200kHzAltShortTransmit",
       [](MULTI_TX* m) { S_COPROC_vBuildTxSequence200kHzAltShortTransmit(m, 17, TXPOWER_HI, 5, 2561, 200, FALSE, TRUE); },
       2, {SEQ_200, SHORT}},
      {"200kHzAltLFAltShortTransmit",
       [](MULTI_TX* m) { S_COPROC_vBuildTxSequence200kHzAltLFAltShortTransmit(m, &LF, &B200, FALSE, TRUE); }, 3,
       {SEQ_LF, SEQ_200, SHORT}},
      {"200kHzAltLFAltShortTransmit at 50 kHz, no short transmit",
       [](MULTI_TX* m) { S_COPROC_vBuildTxSequence200kHzAltLFAltShortTransmit(m, &LF50, &B200, FALSE, FALSE); }, 2,
       {Seq(Pulse(50, 8, TIMER, 1, 50), IDLE, IDLE, 2, 2, 1000, 0, 2, 0xFD), SEQ_200}},
      {"200kHzAltLFAltShortTx",
       [](MULTI_TX* m) { S_COPROC_vBuildTxSequence200kHzAltLFAltShortTx(m, &LF, &B200, FALSE, FALSE); }, 2,
       {SEQ_200, SEQ_LF}},
      {"200kHzParLF (always fired)",
       [](MULTI_TX* m) { S_COPROC_vBuildTxSequence200kHzParLF(m, &LF, &B200, TRUE); }, 1, {SEQ_PAR_LF}},
      {"200kHzParLFAltShortTransmit",
       [](MULTI_TX* m) { S_COPROC_vBuildTxSequence200kHzParLFAltShortTransmit(m, &LF, &B200, FALSE, TRUE); }, 2,
       {SEQ_PAR_LF, Seq(Pulse(400, 1, DMA, 1, 50), IDLE, IDLE, 1, 1, 1052, 0, 0x0C, 0xF5)}},
      {"200kHzParHighFrequency",
       [](MULTI_TX* m) { S_COPROC_vBuildTxSequence200kHzParHighFrequency(m, &B200, &HF, FALSE); }, 1,
       {SEQ_200_PAR_HF}},
      {"200kHzParHighFrequencyAltShortTransmit, not transmitting",
       [](MULTI_TX* m) {
         // Both pulses go to NONE, while samples, band, bandwidth and enable bytes stay as when
         // firing, so the receivers still listen.
         S_COPROC_vBuildTxSequence200kHzParHighFrequencyAltShortTransmit(m, &B200, &HF, TRUE, TRUE);
       },
       2,
       {Seq(Pulse(455, 7, NONE, 6, 65), Pulse(200, 17, NONE, 1, 50), IDLE, 3, 3, 3000, 0x07, 0x29, 0xE9), SHORT}},
      {"200kHzAltLFParHighFrequency",
       [](MULTI_TX* m) { S_COPROC_vBuildTxSequence200kHzAltLFParHighFrequency(m, &LF, &B200, &HF, FALSE); }, 2,
       {SEQ_200_PAR_HF, SEQ_LF_PAR_HF}},
      {"200kHzAltLFParHighFrequencyAltShortTx",
       [](MULTI_TX* m) {
         // The high-frequency pulse goes along with both the 200 kHz and the low-frequency
         // sequence; the short transmit comes last.
         S_COPROC_vBuildTxSequence200kHzAltLFParHighFrequencyAltShortTx(m, &LF, &B200, &HF, FALSE, TRUE);
       },
       3, {SEQ_200_PAR_HF, SEQ_LF_PAR_HF, SHORT}},
      {"SingleBeamMSSPing455kHzLR beam 2",
       [](MULTI_TX* m) { S_COPROC_vBuildSingleBeamMSSPing455kHzLR(m, 7, TXPOWER_HI, 1, 3000, 455, 2); }, 1,
       {Seq(Pulse(455, 7, DMA, 2, 50), IDLE, IDLE, 3, 3, 3000, 0x04, 0x14, 0xEB)}},
      {"SingleBeamMSSPing455kHzLR beam 3",
       [](MULTI_TX* m) { S_COPROC_vBuildSingleBeamMSSPing455kHzLR(m, 7, TXPOWER_HI, 1, 3000, 455, 3); }, 1,
       {Seq(Pulse(455, 7, DMA, 4, 50), IDLE, IDLE, 3, 3, 3000, 0x04, 0x14, 0xEB)}},
      {"SingleBeamSSPing455kHzLR at 800 kHz",
       [](MULTI_TX* m) { S_COPROC_vBuildSingleBeamSSPing455kHzLR(m, 7, TXPOWER_HI, 1, 3000, 800, 3, FALSE); }, 1,
       {Seq(Pulse(800, 7, DMA, 6, 65), IDLE, IDLE, 3, 3, 3000, 0x0C, 0x14, 0xEB)}},
      {"SingleBeamSSPing455kHzLR at 262 kHz, not transmitting",
       [](MULTI_TX* m) { S_COPROC_vBuildSingleBeamSSPing455kHzLR(m, 7, TXPOWER_LOW, 2, 3000, 262, 2, TRUE); }, 1,
       {Seq(Pulse(262, 7, NONE, 6, 65), IDLE, IDLE, 1, 1, 3000, 0x00, 0x28, 0xEB)}},
      {"ForPBSonarTest receiver 0",
       [](MULTI_TX* m) { S_COPROC_vBuildTxSequenceForPBSonarTest(m, 10, TXPOWER_LOW, 1, 2000, 200, 0, FALSE, 1); },
       1, {Seq(Pulse(200, 10, TIMER, 1, 50), IDLE, IDLE, 1, 1, 2000, 3, 1, 0xF5)}},
      {"ForPBSonarTest receiver 1 at 455 kHz on output 4",
       [](MULTI_TX* m) { S_COPROC_vBuildTxSequenceForPBSonarTest(m, 10, TXPOWER_LOW, 1, 2000, 455, 1, FALSE, 4); },
       1, {Seq(Pulse(455, 10, DMA, 4, 65), IDLE, IDLE, 1, 1, 2000, 0x04, 0x04, 0xF9)}},
      {"ForPBSonarTest receiver 1 at 250 kHz",
       [](MULTI_TX* m) { S_COPROC_vBuildTxSequenceForPBSonarTest(m, 10, TXPOWER_LOW, 1, 2000, 250, 1, FALSE, 2); },
       1, {Seq(Pulse(250, 10, DMA, 2, 50), IDLE, IDLE, 1, 1, 2000, 0x00, 0x04, 0xF5)}},
      {"ForPBSonarTest receiver 2 at 800 kHz, not transmitting",
       [](MULTI_TX* m) { S_COPROC_vBuildTxSequenceForPBSonarTest(m, 10, TXPOWER_LOW, 1, 2000, 800, 2, TRUE, 2); },
       1, {Seq(Pulse(800, 10, NONE, 2, 50), IDLE, IDLE, 1, 1, 2000, 0x0C, 0x10, 0xED)}},
  };
  for (const Golden& g : table) {
    MULTI_TX m;
    // Filled anew for each row, so bytes left by the previous builder cannot pass for this one's.
    memset(&m, KEPT, sizeof m);
    g.build(&m);
    EXPECT_EQ(m.u8NumberOfSequences, g.count) << g.builder;
    // Runs over all slots, not just the used ones: a slot past the expected sequences must still
    // hold the fill value throughout, which catches a builder that writes too many.
    for (size_t i = 0; i < MULTI_TX_MAX_SEQUENCES; i++) {
      const U8* got = reinterpret_cast<const U8*>(&m.MultiSonar[i]);
      const std::vector<U8> want = i < g.sequences.size() ? Hex(g.sequences[i]) : std::vector<U8>(TX_SEQUENCE_BYTES, KEPT);
      ASSERT_EQ(want.size(), TX_SEQUENCE_BYTES) << g.builder << " sequence " << i;
      EXPECT_EQ(HexOf(got, TX_SEQUENCE_BYTES), HexOf(want.data(), want.size())) << g.builder << " sequence " << i;
    }
  }
}

TEST(CoprocCommand, BandEdgesAndBandwidthModuloFour) {
  // Below 60 kHz gives 0, 60 to 150 gives 2, and 151 upwards gives 3.
  struct Case {
    U16 f;
    U8 band;
  } low[] = {{50, 0}, {59, 0}, {60, 2}, {83, 2}, {150, 2}, {151, 3}, {200, 3}};
  for (const Case& c : low) {
    MULTI_TX m{};
    S_COPROC_vBuildTxSequenceForSingleDown(&m, 1, TXPOWER_LOW, 5, 100, c.f, 0, FALSE);
    EXPECT_EQ(m.MultiSonar[0].bRxFrequency, c.band) << c.f << " kHz";
    // 5 is binary 101; without the reduction its upper bit would land in the next receiver's two
    // bits.
    EXPECT_EQ(m.MultiSonar[0].bBandwidth, 1) << "5 is sent as 1";
  }
  // The alternating builders only ask whether the low frequency is below 60.
  struct AltCase {
    // So 151 kHz stays at band 2 here, where the single-down builder gives 3.
    U16 f;
    U8 band;
  } alt[] = {{59, 0}, {60, 2}, {151, 2}};
  for (const AltCase& c : alt) {
    MULTI_TX m{};
    const TX_BEAM lf = {8, TXPOWER_LOW, 1, 100, c.f};
    // This builder puts the low frequency in sequence 0. The similarly named AltShortTx puts 200
    // kHz there, and the check below would then read the wrong beam.
    S_COPROC_vBuildTxSequence200kHzAltLFAltShortTransmit(&m, &lf, &B200, FALSE, FALSE);
    EXPECT_EQ(m.MultiSonar[0].bRxFrequency, c.band) << c.f << " kHz";
  }
  // Side receiver bits, already shifted to bits 2 and 3: 0 below 400 kHz, 1 from 400 to 699, 3
  // from 700.
  struct HighCase {
    U16 f;
    U8 bits;
  } high[] = {{262, 0x00}, {399, 0x00}, {400, 0x04}, {699, 0x04}, {700, 0x0C}, {800, 0x0C}};
  for (const HighCase& c : high) {
    MULTI_TX m{};
    const TX_BEAM hf = {7, TXPOWER_HI, 1, 100, c.f};
    S_COPROC_vBuildTxSequence200kHzParHighFrequency(&m, &B200, &hf, FALSE);
    // The 3 is the 200 kHz beam's band in the low two bits, so 800 kHz gives 3 | 0x0C = 0x0F.
    EXPECT_EQ(m.MultiSonar[0].bRxFrequency, 3 | c.bits) << c.f << " kHz";
  }
}

TEST(CoprocCommand, ShortTransmitFollowsTheSpeedOfSound) {
  // The count falls as sound gets faster, keeping the distance covered about the same: 1463 * 1052
  // = 1,539,076 and 1500 * 1026 = 1,539,000.
  struct Case {
    U32 speed;
    U16 samples;
  } cases[] = {{1463, 1052}, {1500, 1026}};
  for (const Case& c : cases) {
    g_u32SpeedOfSoundInWater = c.speed;
    EXPECT_EQ(S_COPROC_u16ShortTransmitSamples(), c.samples);
    MULTI_TX m{};
    // No-transmit and short transmit are both on, so sequence 0 must be silent and sequence 1 must
    // fire.
    S_COPROC_vBuildTxSequence200kHzAltShortTransmit(&m, 17, TXPOWER_HI, 1, 2561, 200, TRUE, TRUE);
    EXPECT_EQ(S_COPROC_u16Samples(&m.MultiSonar[1]), c.samples);
    EXPECT_EQ(m.MultiSonar[1].TxPulse[0].eTxMode, TXMODE_DMA) << "fired even when nothing else is";
    EXPECT_EQ(m.MultiSonar[0].TxPulse[0].eTxMode, TXMODE_NONE);
    EXPECT_EQ(S_COPROC_u16PulseFrequency(&m.MultiSonar[0].TxPulse[0]), 200) << "only the mode tells";
  }
  // The speed is a global that outlives this test, so the value the other expectations are based
  // on is put back.
  g_u32SpeedOfSoundInWater = 1463;
}

TEST(CoprocCommand, ReceiverBandByte) {
  struct Case {
    // Receiver 1 fills bits 0 and 1. Receivers 2 and 3 share bits 2 and 3, and receiver 3 wins
    // unless it is unused: 455 over 800 with 200 kHz below gives 0x04 | 3 = 0x07, not 0x0F. 260
    // kHz counts as 0 but still wins, and 200 kHz on receiver 2 adds nothing.
    RXFREQ r3, r2, r1;
    U8 band;
  } cases[] = {
      {RXFREQ_UNUSED, RXFREQ_UNUSED, RXFREQ_200KHZ, 0x03}, {RXFREQ_UNUSED, RXFREQ_UNUSED, RXFREQ_83KHZ, 0x02},
      {RXFREQ_UNUSED, RXFREQ_UNUSED, RXFREQ_50KHZ, 0x00},  {RXFREQ_UNUSED, RXFREQ_455KHZ, RXFREQ_200KHZ, 0x07},
      {RXFREQ_UNUSED, RXFREQ_800KHZ, RXFREQ_83KHZ, 0x0E},  {RXFREQ_455KHZ, RXFREQ_800KHZ, RXFREQ_200KHZ, 0x07},
      {RXFREQ_260KHZ, RXFREQ_800KHZ, RXFREQ_200KHZ, 0x03}, {RXFREQ_UNUSED, RXFREQ_200KHZ, RXFREQ_200KHZ, 0x03},
      {RXFREQ_800KHZ, RXFREQ_UNUSED, RXFREQ_260KHZ, 0x0C}, {RXFREQ_UNUSED, RXFREQ_260KHZ, RXFREQ_83KHZ, 0x02},
  };
  for (const Case& c : cases) EXPECT_EQ(S_COPROC_u8SetRxFrequencies(c.r3, c.r2, c.r1), c.band) << int(c.r3) << int(c.r2) << int(c.r1);
}
