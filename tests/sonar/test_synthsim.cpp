// The simulator against simulation files written in the test: records in
// index order, the loop at the end of the index or of the data, bad records
// skipped, a file of bad records only stopping it, the current position.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/datadict.h"
#include "kernel/l_log.h"
#include "pelvar_test.h"
#include "sonar/s_lake.h"
#include "sonar/s_synthsim.h"
#include "system/h_database.h"

namespace {

struct Rec {
  U8 beam;
  U32 samples;
  U8 fill;
};

class SynthSim : public ::testing::Test {
 protected:
  void SetUp() override {
    m_base = pelvar_test_base();
    H_DATABASE_vInit();
    S_SYNTHSIM_vClose();
    m_dir = std::string(L_UTILS_cpGetPathnamePtr()) + "/SONARSIM";
    std::filesystem::create_directories(m_dir);
    m_buffer.assign(PING_MAX_SAMPLES, 0);
  }
  void TearDown() override {
    S_SYNTHSIM_vClose();
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
    std::filesystem::remove_all(m_base, ec);
  }
  // Writes the records, and an index of the given record numbers (all in
  // order when empty); returns the records' offsets.
  std::vector<U32> Write(const std::vector<Rec>& recs, std::vector<int> order = {}) {
    FILE* d = fopen((m_dir + "/HDFK.SON").c_str(), "wb");
    std::vector<U32> offsets;
    U32 at = 0;
    for (const Rec& r : recs) {
      S_LAKE_RECORD_HEADER h{r.beam, 200000, 1, 2, 4, 1, r.samples, 26};
      U8 head[S_LAKE_RECORD_HEADER_BYTES];
      S_LAKE_vEncodeHeader(&h, head);
      fwrite(head, 1, sizeof head, d);
      // A record claiming more samples than it holds carries 10 only.
      const U32 n = r.samples > PING_MAX_SAMPLES ? 10 : r.samples;
      std::vector<U8> s(n, r.fill);
      fwrite(s.data(), 1, n, d);
      offsets.push_back(at);
      at += sizeof head + n;
    }
    fclose(d);
    if (order.empty())
      for (size_t i = 0; i < recs.size(); i++) order.push_back(static_cast<int>(i));
    FILE* x = fopen((m_dir + "/HDFK.IDX").c_str(), "wb");
    for (int i : order) {
      const U32 o = offsets[i];
      const U8 b[4] = {U8(o >> 24), U8(o >> 16), U8(o >> 8), U8(o)};
      fwrite(b, 1, 4, x);
    }
    fclose(x);
    return offsets;
  }
  // One ping: its fill byte, or -1 when the ping was left as it was.
  int Ping() {
    PING_DESCRIPTOR p{};
    p.pu8RawSonarData = m_buffer.data();
    p.Beam = 77;
    m_buffer[0] = 0xEE;
    S_SYNTHSIM_fSynthesizeReturn(&p);
    m_last = p;
    return p.Beam == 77 ? -1 : m_buffer[0];
  }
  std::string m_base, m_dir;
  std::vector<U8> m_buffer;
  PING_DESCRIPTOR m_last{};
};

}  // namespace

TEST_F(SynthSim, PlaysTheIndexInOrderAndLoops) {
  Write({{1, 100, 11}, {0, 200, 22}, {2, 300, 33}}, {1, 0, 2});
  for (int round = 0; round < 3; round++) {
    EXPECT_EQ(Ping(), 22) << round;
    EXPECT_EQ(m_last.Beam, 0);
    EXPECT_EQ(m_last.u32NumberOfSamples, 200u);
    EXPECT_EQ(Ping(), 11) << round;
    EXPECT_EQ(m_last.u32TransmitFrequencyHertz, 200000u);
    EXPECT_EQ(m_last.u8TransmitCycles, 4);
    EXPECT_EQ(m_last.u32SamplePeriodMicroSeconds, 26u);
    EXPECT_EQ(Ping(), 33) << round;
    EXPECT_EQ(m_last.Beam, 2);
  }
  // The recorded position is never used: no fix, no valid position.
  EXPECT_FALSE(m_last.Location.bPositionValid);
  EXPECT_EQ(m_last.Location.s32LatitudeMM, 0);
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 5000, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ILON"), -7000, P_NORMAL);
  Ping();
  EXPECT_TRUE(m_last.Location.bPositionValid);
  EXPECT_EQ(m_last.Location.s32LatitudeMM, 5000);
  EXPECT_EQ(m_last.Location.s32LongitudeMM, -7000);
  EXPECT_FALSE(m_last.bSimulated);
}

TEST_F(SynthSim, EndOfTheDataStartsAgainAndOneEntryRepeats) {
  // The last record in the data is played second: after it, the first entry.
  Write({{1, 10, 1}, {1, 10, 2}, {1, 10, 3}}, {0, 2, 1});
  EXPECT_EQ(Ping(), 1);
  EXPECT_EQ(Ping(), 3);
  EXPECT_EQ(Ping(), 1);
  S_SYNTHSIM_vClose();
  Write({{3, 10, 9}}, {0});
  for (int i = 0; i < 4; i++) EXPECT_EQ(Ping(), 9);
}

TEST_F(SynthSim, BadRecordsAreSkippedAndOnlyBadOnesStop) {
  testing::internal::CaptureStdout();
  Write({{1, 55000, 5}, {4, 10, 6}, {1, 55001, 7}, {2, 10, 8}});
  EXPECT_EQ(Ping(), 5);
  EXPECT_EQ(m_last.u32NumberOfSamples, 55000u);
  EXPECT_EQ(Ping(), 8);
  EXPECT_EQ(Ping(), 5);
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("Invalid simulation Beam number 4"), std::string::npos) << log;
  EXPECT_NE(log.find("Invalid Simulation sample size 55001"), std::string::npos) << log;

  S_SYNTHSIM_vClose();
  Write({{4, 10, 1}, {1, 60000, 2}});
  testing::internal::CaptureStdout();
  EXPECT_EQ(Ping(), -1);
  EXPECT_EQ(Ping(), -1);
  log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("no good record"), std::string::npos) << log;
  EXPECT_EQ(log.find("Invalid", log.find("no good record")), std::string::npos) << "one pass only: " << log;
}

TEST_F(SynthSim, MissingFilesLeaveThePing) {
  EXPECT_EQ(Ping(), -1);
  Write({{1, 10, 4}});
  EXPECT_EQ(Ping(), 4) << "the data file is looked for again";
  S_SYNTHSIM_vClose();
  std::filesystem::remove(m_dir + "/HDFK.IDX");
  EXPECT_EQ(Ping(), -1);
  Write({{1, 10, 4}});
  EXPECT_EQ(Ping(), -1) << "a missing index is not looked for again";
}

// The generated lake: the bottom where the track puts it on each beam, and
// the simulated depth follows the same track.
TEST(Lake, BottomWhereTheTrackPutsIt) {
  std::vector<U8> s(2000);
  for (U32 counter : {0u, 1250u, 3300u, 5000u}) {
    for (U8 beam = 0; beam < 4; beam++) {
      U32 seed = 1;
      S_LAKE_vPing(counter, beam, 1463, s.data(), s.size(), &seed);
      const float depth = S_LAKE_fDepth(counter, beam, nullptr, nullptr);
      const U32 bottom = S_LAKE_u32Sample(depth, 1463);
      // The strongest echo below the surface clutter is the bottom's rise.
      const U32 from = S_LAKE_u32Sample(1.0f, 1463) + 16;
      U32 best = from;
      for (U32 i = from; i < s.size(); i++)
        if (s[i] > s[best]) best = i;
      EXPECT_NEAR(static_cast<double>(best), bottom + 7.0, 12.0) << counter << " beam " << int(beam);
    }
  }
  EXPECT_FLOAT_EQ(S_LAKE_fDepth(0, 1, nullptr, nullptr), 4.8f);
  EXPECT_FLOAT_EQ(S_LAKE_fDepth(1250, 1, nullptr, nullptr), 8.5f);
  EXPECT_FLOAT_EQ(S_LAKE_fDepth(1100, 2, nullptr, nullptr), 8.5f);  // the same bottom below every beam
  const float d = S_SYNTHSIM_fSynthesizeReturn(nullptr);
  EXPECT_GE(d, 3.0f);
  EXPECT_LE(d, 8.9f);
}
