// Sonar playback from a card: one ping record read into a descriptor, and
// the reader that walks a recording's beams forwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/datadict.h"
#include "pelvar_fuzz.h"
#include "pelvar_recording.h"
#include "pelvar_test.h"
#include "sonar/u_ping.h"
#include "storage/t_mmc.h"
#include "system/h_database.h"
#include "platform/h_tick.h"

// Checks how one sonar ping record is decoded into a descriptor and how the playback reader steps
// through a whole recording. The PingRecord tests pass generated record bytes straight to the
// parser, and one of them also drives the fuzz entry declared here. The Playback tests write a
// recording to a temporary base, open it and compare the result, samples and delay of successive
// reads. The reader keeps its place between calls, so each expected value depends on the reads and
// seeks before it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

struct Descriptor {
  // The 16 bytes past PING_MAX_SAMPLES are a guard area: 0xEE there, or after the last sample,
  // shows that nothing was written. The descriptor points into this vector, so a copied Descriptor
  // would still point at the source's buffer.
  std::vector<U8> samples = std::vector<U8>(PING_MAX_SAMPLES + 16, 0xEE);
  PING_DESCRIPTOR d{};
  Descriptor() {
    d.pu8RawSonarData = samples.data();
    d.pu8TvgdData = samples.data();
  }
  BOOLEAN Parse(const std::vector<U8>& r) { return T_MMC_bParsePingRecord(r.data(), static_cast<U32>(r.size()), &d); }
};

}  // namespace

TEST(PingRecord, FieldsAndSamples) {
  RecordedPing p;
  p.beam = 2;
  p.timeMs = 777;
  p.samples = 5;
  p.frequency = 455000;
  p.marker = 0x20;  // a simulated ping's marker
  Descriptor d;
  // Set beforehand so that the FALSE expected below proves the parser clears it, rather than
  // leaving a zeroed field alone.
  d.d.bSimulated = TRUE;
  ASSERT_TRUE(d.Parse(pelvar_recording_record(p, 42)));
  EXPECT_EQ(d.d.u32PingIndex, 42u);
  EXPECT_EQ(d.d.u32TimeStampMilliSeconds, 777u);
  EXPECT_TRUE(d.d.Location.bPositionValid);
  EXPECT_EQ(d.d.Location.s32LongitudeMM, -1234567);
  EXPECT_EQ(d.d.Location.s32LatitudeMM, 7654321);
  EXPECT_EQ(d.d.u32PPIPositionInfo, 0x01020304u);
  EXPECT_EQ(d.d.Beam, 2);
  EXPECT_EQ(d.d.u8Transducer, 10);
  EXPECT_EQ(d.d.u32TransmitFrequencyHertz, 455000u);
  EXPECT_EQ(d.d.u8TransmitCycles, 8);
  EXPECT_EQ(d.d.u8TransmitPower, 2);
  EXPECT_EQ(d.d.u32SamplePeriodMicroSeconds, 26u);
  EXPECT_EQ(d.d.u8NoiseLevel, 9);
  EXPECT_EQ(d.d.u8PeakNoiseLevel, 17);
  EXPECT_EQ(d.d.u32NumberOfSamples, 5u);
  EXPECT_FALSE(d.d.bSimulated) << "played back pings are never simulated";
  // Five samples count up from 0x40; the sixth byte must still hold the fill value, so the parser
  // stopped at the record's own count.
  EXPECT_EQ(std::vector<U8>(d.samples.begin(), d.samples.begin() + 6), (std::vector<U8>{0x40, 0x41, 0x42, 0x43, 0x44, 0xEE}));
}

TEST(PingRecord, MarkersTagsAndCutRecords) {
  struct Case {
    const char* what;
    RecordedPing ping;
    size_t cut;  // bytes dropped from the end
    BOOLEAN ok;
    U32 samples;
  };
  RecordedPing base;
  std::vector<Case> cases;
  for (U8 m : {0x20, 0x21, 0xC0, 0xC1, 0x22, 0x00}) {
    RecordedPing p = base;
    p.marker = m;
    // Only these four markers are accepted; 0x22 and 0x00 must fail although the rest of the
    // record is well formed.
    cases.push_back({"marker", p, 0, static_cast<BOOLEAN>(m == 0x20 || m == 0x21 || m == 0xC0 || m == 0xC1), 100});
  }
  RecordedPing big = base;
  big.samples = 60000;
  cases.push_back({"60,000 samples", big, 0, TRUE, PING_MAX_SAMPLES});
  // 60,000 less 5,000 leaves exactly the 55,000 samples the descriptor can take, so the record
  // still parses. One byte less, in the next case, and it is refused.
  cases.push_back({"60,000 samples, only 55,000 there", big, 5000, TRUE, PING_MAX_SAMPLES});
  cases.push_back({"60,000 samples, fewer than 55,000 there", big, 5001, FALSE, 0});
  RecordedPing unknown = base;
  // 0xC5 is followed by eight bytes, 0x3F by none and 0x7E by one (the 9). A wrong length for any
  // of them would put the parser out of step with the fields that follow.
  unknown.extra = {0xC5, 1, 2, 3, 4, 5, 6, 7, 8, 0x3F, 0x7E, 9};
  cases.push_back({"unknown tags of 8, 0 and 1 bytes", unknown, 0, TRUE, 100});
  cases.push_back({"samples cut short", base, 1, FALSE, 0});
  // Drops all 100 samples and then three more bytes, so the data ends within the header.
  cases.push_back({"header cut inside a field", base, 100 + 3, FALSE, 0});
  // Cutting the size less 4 keeps just the first four bytes.
  cases.push_back({"nothing but the marker", base, pelvar_recording_record(base, 0).size() - 4, FALSE, 0});
  RecordedPing empty = base;
  empty.samples = 0;
  cases.push_back({"no samples", empty, 0, TRUE, 0});
  RecordedPing nopos = base;
  nopos.position = false;
  cases.push_back({"no position", nopos, 0, TRUE, 100});
  for (const Case& c : cases) {
    std::vector<U8> r = pelvar_recording_record(c.ping, 0);
    r.resize(r.size() - c.cut);
    Descriptor d;
    EXPECT_EQ(d.Parse(r), c.ok) << c.what << " " << int(c.ping.marker);
    if (c.ok) {
      EXPECT_EQ(d.d.u32NumberOfSamples, c.samples) << c.what;
      EXPECT_EQ(d.d.Location.bPositionValid, c.ping.position ? TRUE : FALSE) << c.what;
    }
    // Checked for refused records too, since a parse may fail after it has begun to write.
    EXPECT_EQ(d.samples[PING_MAX_SAMPLES], 0xEE) << c.what << ": nothing written past the buffer";
  }
}

TEST(PingRecord, ShortFuzzRun) {
  RecordedPing p;
  p.samples = 40;
  RecordedPing big = p;
  // Above the 55,000 limit, so the fuzz run also starts from a record whose count has to be
  // clamped.
  big.samples = 56000;
  std::vector<std::vector<uint8_t>> seeds = {pelvar_recording_record(p, 1), pelvar_recording_record(big, 2), {}};
  // A beam laid out as index and ping files: the walk forwards, backwards and from the end.
  std::vector<uint8_t> walk = {0x03, 0, 24};
  std::vector<uint8_t> son;
  for (uint32_t i = 0; i < 3; i++) {
    RecordedPing q = p;
    q.beam = 1;
    q.timeMs = 100 * i;
    // Each index entry is the ping's time and then its record's offset, both high byte first. The
    // offset is the size of son before this record is appended, so the first is 0. Three entries
    // of eight bytes make the 24 given at the start of walk.
    for (uint32_t v : {q.timeMs, static_cast<uint32_t>(son.size())})
      for (int k = 3; k >= 0; k--) walk.push_back(static_cast<uint8_t>(v >> (8 * k)));
    const std::vector<uint8_t> r = pelvar_recording_record(q, i);
    son.insert(son.end(), r.begin(), r.end());
  }
  walk.insert(walk.end(), son.begin(), son.end());
  seeds.push_back(walk);
  pelvar_fuzz_run(LLVMFuzzerTestOneInput, seeds, 20000);
}

namespace {

class Playback : public ::testing::Test {
 protected:
  void SetUp() override {
    m_base = pelvar_test_base();
    H_DATABASE_vInit();
  }
  void TearDown() override {
    // Closes the recording before its directory is removed, so no open playback carries over into
    // the next test.
    T_MMC_bOpenPlaybackFile(FALSE, nullptr);
    std::error_code ec;
    std::filesystem::remove_all(m_base, ec);
  }
  // Reads until the reader gives something else than "nothing"; the results
  // and delays of each call.
  U32 Read(PLAYBACK_MODE_TYPE mode, S32* delay) {
    // Makes a single call with no seek requested; a "nothing" result is returned to the test like
    // any other.
    BOOLEAN seek = FALSE;
    const U32 before = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    const U32 r = T_MMC_u32ReadPingFromMMC(&m_d.d, delay, mode, &seek);
    m_readMs = static_cast<S32>(H_TICK_u32ReadFreeRunningTimerInMilliSeconds() - before);
    return r;
  }
  U32 Mode() {
    U32 v = 0;
    H_DATABASE_bFetchU32(FCID("CPSP"), &v, nullptr, nullptr);
    return v;
  }
  std::string m_base;
  Descriptor m_d;
  S32 m_readMs = 0;  // what the last Read took, on the clock playback uses
};

}  // namespace

TEST_F(Playback, BeamsInTimeOrderThenTheirEnds) {
  std::vector<RecordedPing> pings;
  for (U32 t : {0u, 100u, 200u, 300u}) {
    RecordedPing p;
    p.beam = 0;
    p.timeMs = t;
    p.fill = static_cast<U8>(t / 100);
    pings.push_back(p);
    p.beam = 2;
    p.timeMs = t + 30;
    // Beam 2's fill has the top bit set, so the first sample alone tells both the beam and the
    // ping: 0x82 is beam 2 at 230 ms.
    p.fill = static_cast<U8>(0x80 + t / 100);
    pings.push_back(p);
  }
  const std::string header = pelvar_recording_write(m_base + "/board", pings);
  ASSERT_TRUE(T_MMC_bOpenPlaybackFile(TRUE, header.c_str()));

  // The delay of 100 is the gap to the next ping of the same beam, not the 30 ms to the other
  // beam's ping.
  struct Step {
    U32 result;
    BEAM beam;
    U8 firstSample;
    S32 delay;  // -1: not checked
  } steps[] = {
      {MMC_PLAYBACK_PING, 0, 0, 100},     {MMC_PLAYBACK_PING, 2, 0x80, 100}, {MMC_PLAYBACK_PING, 0, 1, 100},
      {MMC_PLAYBACK_PING, 2, 0x81, 100},  {MMC_PLAYBACK_PING, 0, 2, 100},    {MMC_PLAYBACK_PING, 2, 0x82, 100},
      // Each beam's last ping is played too; its end comes with the next call.
      {MMC_PLAYBACK_PING, 0, 3, 0},       {MMC_PLAYBACK_END_OF_BEAM, 0, 0, 10},
      {MMC_PLAYBACK_PING, 2, 0x83, 0},    {MMC_PLAYBACK_END_OF_BEAM, 2, 0, 10},
  };
  for (const Step& s : steps) {
    S32 delay = -5;
    // Overwritten before each read so that a sample left from the previous ping cannot pass for a
    // new one.
    m_d.samples[0] = 0xEE;
    const U32 r = Read(PLAYBACK_MODE_FORWARD, &delay);
    EXPECT_EQ(r, s.result);
    EXPECT_EQ(m_d.d.Beam, s.beam);
    if (r == MMC_PLAYBACK_PING) {
      EXPECT_EQ(m_d.samples[0], s.firstSample);
      // The delay is the gap to the next ping less what the read took;
      // the read cannot have taken longer than the call around it.
      EXPECT_LE(delay, s.delay);
      // If the read took 3 ms, 97 to 100 is accepted for a gap of 100; a beam's last ping must
      // give exactly 0.
      EXPECT_GE(delay, std::max(0, s.delay - m_readMs)) << "the read took " << m_readMs << " ms";
    } else {
      EXPECT_EQ(delay, s.delay);
    }
  }
  S32 delay = 0;
  EXPECT_EQ(Read(PLAYBACK_MODE_FORWARD, &delay), MMC_PLAYBACK_NOTHING);
  EXPECT_EQ(delay, 300);
  EXPECT_EQ(Mode(), static_cast<U32>(PLAYBACK_MODE_PAUSED)) << "the end of the recording pauses";
}

TEST_F(Playback, DamagedRecordsAreSkippedAndFastModesSkipPings) {
  std::vector<RecordedPing> pings;
  for (U32 i = 0; i < 12; i++) {
    RecordedPing p;
    p.beam = 1;
    p.timeMs = i * 50;
    p.fill = static_cast<U8>(i);
    // This marker is not one the parser accepts. The reader passes over the record within the same
    // call, so the four reads below all give pings and the fills run 0, 2, 3, 4.
    if (i == 1) p.marker = 0x55;  // damaged
    pings.push_back(p);
  }
  const std::string header = pelvar_recording_write(m_base + "/board", pings);
  ASSERT_TRUE(T_MMC_bOpenPlaybackFile(TRUE, header.c_str()));
  std::vector<int> got;
  S32 delay = 0;
  for (int i = 0; i < 4; i++) {
    ASSERT_EQ(Read(PLAYBACK_MODE_FORWARD, &delay), MMC_PLAYBACK_PING);
    got.push_back(m_d.samples[0]);
  }
  EXPECT_EQ(got, (std::vector<int>{0, 2, 3, 4}));
  // 4x: one ping of four is delivered; the others give a 5 ms wait.
  got.clear();
  std::vector<U32> results;
  for (int i = 0; i < 6; i++) {
    results.push_back(Read(PLAYBACK_MODE_4XFORWARD, &delay));
    if (results.back() == MMC_PLAYBACK_PING) got.push_back(m_d.samples[0]);
  }
  // The place carries over from normal speed: ping 5 is delivered, 6 to 8 are skipped, 9 is
  // delivered and 10 is skipped.
  EXPECT_EQ(results, (std::vector<U32>{1, 0, 0, 0, 1, 0}));
  EXPECT_EQ(got, (std::vector<int>{5, 9}));
}

TEST_F(Playback, BeginSeekAndMissingFiles) {
  EXPECT_FALSE(T_MMC_bOpenPlaybackFile(TRUE, "/mnt/mmc0/RECORD/R00009.DAT"));
  EXPECT_FALSE(T_MMC_bOpenPlaybackFile(TRUE, "/mnt/mmc0/../../etc/passwd.DAT"));
  S32 delay = 0;
  // With no recording open, the reader gives nothing and asks for a 100 ms wait.
  EXPECT_EQ(Read(PLAYBACK_MODE_FORWARD, &delay), MMC_PLAYBACK_NOTHING);
  EXPECT_EQ(delay, 100);

  std::vector<RecordedPing> pings;
  for (U32 i = 0; i < 6; i++) {
    RecordedPing p;
    p.beam = 0;
    p.timeMs = 1000 + i * 100;
    p.fill = static_cast<U8>(i);
    pings.push_back(p);
  }
  const std::string header = pelvar_recording_write(m_base + "/board", pings);
  ASSERT_TRUE(T_MMC_bOpenPlaybackFile(TRUE, header.c_str()));
  EXPECT_EQ(Read(PLAYBACK_MODE_BEGIN, &delay), MMC_PLAYBACK_NOTHING);
  EXPECT_EQ(delay, 300);
  EXPECT_EQ(Mode(), static_cast<U32>(PLAYBACK_MODE_PAUSED_BEGIN));
  // One stamp per beam, with only beam 0 given a time. Its pings lie at 1000, 1100, 1200, 1300 and
  // so on, so 1250 lands on the fourth, whose fill is 3.
  const U32 stamps[4] = {1250, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  T_MMC_vSeekPingsInPlaybackFile(stamps);
  BOOLEAN seek = TRUE;
  // Called directly because Read hides the seek flag, which the reader must clear here.
  ASSERT_EQ(T_MMC_u32ReadPingFromMMC(&m_d.d, &delay, PLAYBACK_MODE_FORWARD, &seek), MMC_PLAYBACK_PING);
  EXPECT_FALSE(seek) << "the seek was done";
  EXPECT_EQ(m_d.samples[0], 3) << "the first ping at or after 1250 ms";
  // A seek asked for but not yet handed over waits.
  seek = TRUE;
  // No new stamps were passed since the last seek, so the flag alone holds playback back.
  EXPECT_EQ(T_MMC_u32ReadPingFromMMC(&m_d.d, &delay, PLAYBACK_MODE_FORWARD, &seek), MMC_PLAYBACK_NOTHING);
  EXPECT_EQ(delay, 100);
}
