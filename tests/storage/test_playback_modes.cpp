// Sonar playback over recordings the recording generator writes: the order
// and results of the reader in each mode, blank pings, the end fill, seeks,
// and records or index entries a damaged card may hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include <filesystem>
#include <string>
#include <vector>

#include "pelvar_task_test.h"
#include "platform/dd_board.h"
#include "recgen/recgen_lib.h"
#include "sonar/u_ping.h"
#include "storage/t_mmc.h"
#include "system/h_database.h"

namespace fs = std::filesystem;

namespace {

std::string Slot0() { return DD_BOARD_sPath("/mnt/mmc0"); }

// n pings of one beam, 100 ms apart from 0; sample 0 of ping i is i + 1.
std::vector<recgen::Ping> Beam(U8 beam, int n, U32 startMs = 0, U32 periodMs = 100) {
  std::vector<recgen::Ping> out;
  for (int i = 0; i < n; i++) {
    recgen::Ping p;
    p.beam = beam;
    p.timeMs = startMs + i * periodMs;
    p.fill = static_cast<U8>(i + 1);
    p.samples = 20;
    out.push_back(p);
  }
  return out;
}

constexpr int ANY = -1;

struct Step {
  PLAYBACK_MODE_TYPE mode;
  U32 result;
  int beam;    // ANY: not checked
  int sample;  // sample 0 of a ping; ANY: not checked
  int delay;   // ANY: not checked; pings: at most this and 20 ms below
};

struct Case {
  const char* what;
  std::vector<recgen::Ping> pings;
  S32 seek;  // -1: none; else the stamp of beam 0 (others stay)
  std::vector<Step> steps;
  U32 samples = 20;  // of each delivered ping
};

class PlaybackModes : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    std::error_code ec;
    fs::remove_all(Slot0(), ec);
    fs::create_directories(Slot0());
    m_d.pu8RawSonarData = m_samples.data();
    m_d.pu8TvgdData = m_samples.data();
  }
  void TearDown() override {
    T_MMC_bOpenPlaybackFile(FALSE, nullptr);
    PelvarDatabaseTest::TearDown();
  }
  std::string Write(const std::vector<recgen::Ping>& pings) {
    std::string error;
    const std::string name = recgen::Write(Slot0(), 1, pings, false, &error);
    EXPECT_FALSE(name.empty()) << error;
    return "/mnt/mmc0/" + name;
  }
  U32 Read(PLAYBACK_MODE_TYPE mode, S32* delay) {
    BOOLEAN seek = FALSE;
    m_samples[0] = 0xEE;
    m_d.Beam = BEAM_NONE;
    return T_MMC_u32ReadPingFromMMC(&m_d, delay, mode, &seek);
  }
  U32 Item(FOURCHARID id) {
    U32 v = 0xDEADBEEF;
    H_DATABASE_bFetchU32(id, &v, nullptr, nullptr);
    return v;
  }
  std::vector<U8> m_samples = std::vector<U8>(PING_MAX_SAMPLES + 16, 0xEE);
  PING_DESCRIPTOR m_d{};
};

std::vector<recgen::Ping> Join(std::vector<recgen::Ping> a, const std::vector<recgen::Ping>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

TEST_F(PlaybackModes, ReaderTable) {
  constexpr auto F = PLAYBACK_MODE_FORWARD, R = PLAYBACK_MODE_REVERSE, F4 = PLAYBACK_MODE_4XFORWARD;
  constexpr U32 P = MMC_PLAYBACK_PING, E = MMC_PLAYBACK_END_OF_BEAM, N = MMC_PLAYBACK_NOTHING, B = MMC_PLAYBACK_BLANK;
  std::vector<recgen::Ping> big = Beam(0, 1);
  big[0].samples = 60000;
  std::vector<recgen::Ping> unknownTag = Beam(0, 2);
  unknownTag[0].extra = {0xC5, 1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<recgen::Ping> twelve = Beam(0, 12);

  std::vector<Case> cases = {
      {"forward: the last ping is played, then its end", Beam(0, 3), -1,
       {{F, P, 0, 1, 100}, {F, P, 0, 2, 100}, {F, P, 0, 3, 0}, {F, E, 0, ANY, 10}, {F, N, ANY, ANY, 300}}},
      {"beams 0 and 2 only", Join(Beam(0, 2, 0), Beam(2, 2, 50)), -1,
       {{F, P, 0, 1, 100}, {F, P, 2, 1, 100}, {F, P, 0, 2, 0}, {F, E, 0, ANY, 10}, {F, P, 2, 2, 0}, {F, E, 2, ANY, 10}}},
      {"4x delivers every fourth ping", twelve, -1,
       {{F4, P, 0, 1, 25}, {F4, N, ANY, ANY, 5}, {F4, N, ANY, ANY, 5}, {F4, N, ANY, ANY, 5}, {F4, P, 0, 5, 25},
        {F4, N, ANY, ANY, 5}, {F4, N, ANY, ANY, 5}, {F4, N, ANY, ANY, 5}, {F4, P, 0, 9, 25}}},
      {"60,000 samples read as 55,000", big, -1, {{F, P, 0, 1, ANY}}, PING_MAX_SAMPLES},
      {"an unknown tag 0xC5 of 8 bytes", unknownTag, -1, {{F, P, 0, 1, 100}, {F, P, 0, 2, 0}}},
      {"fewer than six entries: blank pings every 300 ms", Beam(0, 5), -1,
       {{R, B, 0, ANY, 100}, {R, B, 0, ANY, 300}, {R, B, 0, ANY, 300}}},
      {"six entries: blank pings at the mean interval", Beam(0, 6, 0, 40), -1,
       {{R, B, 0, ANY, 100}, {R, B, 0, ANY, 40}}},
      {"reverse from a seek turns to blank pings at the first ping", Beam(0, 6), 200,
       {{R, P, 0, 3, 100}, {R, P, 0, 2, 100}, {R, P, 0, 1, 100}, {R, B, 0, ANY, 100}, {R, B, 0, ANY, 100}}},
      {"a seek lands at the first stamp at or after it", Beam(0, 6), 150,
       {{F, P, 0, 3, 100}, {F, P, 0, 4, 100}}},
      {"then forwards again after the blank pings", Beam(0, 3), -1,
       {{R, B, 0, ANY, 100}, {F, P, 0, 1, 100}, {F, P, 0, 2, 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    const std::string header = Write(c.pings);
    ASSERT_TRUE(T_MMC_bOpenPlaybackFile(TRUE, header.c_str()));
    if (c.seek >= 0) {
      const U32 stamps[4] = {static_cast<U32>(c.seek), 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
      T_MMC_vSeekPingsInPlaybackFile(stamps);
    }
    int n = 0;
    for (const Step& s : c.steps) {
      SCOPED_TRACE(n++);
      S32 delay = -7;
      // A ping's delay is less the reading's own time: the bound below
      // comes from the look around the call, however long a loaded
      // machine makes it.
      const auto t0 = std::chrono::steady_clock::now();
      const U32 r = Read(s.mode, &delay);
      const int took = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
      EXPECT_EQ(r, s.result);
      if (s.beam != ANY) {
        EXPECT_EQ(m_d.Beam, s.beam);
      }
      if (s.sample != ANY) {
        EXPECT_EQ(m_samples[0], s.sample);
      }
      if (r == P) {
        EXPECT_EQ(m_d.u32NumberOfSamples, c.samples);
        EXPECT_EQ(m_d.bReversePing, s.mode == R ? TRUE : FALSE);
      }
      if (s.delay != ANY && r == P) {
        EXPECT_LE(delay, s.delay);
        EXPECT_GE(delay, s.delay - std::max(20, took + 2));
      } else if (s.delay != ANY) {
        EXPECT_EQ(delay, s.delay);
      }
    }
  }
}

TEST_F(PlaybackModes, DamagedIndexAndRecords) {
  // A record naming beam 9 in beam 0's file is skipped with its log line.
  std::vector<recgen::Ping> pings = Beam(0, 4);
  std::string header = Write(pings);
  {
    // Beam field of ping 2 (offset 45 of its record) changed to 9.
    const std::string son = Slot0() + "/RECORD/R00001/B000.SON";
    FILE* f = fopen(son.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    const long recordBytes = 72 + 20;
    fseek(f, recordBytes + 45, SEEK_SET);
    fputc(9, f);
    // The last entry's record is cut off: its offset lies past the file's end.
    fclose(f);
    fs::resize_file(son, 3 * recordBytes);
  }
  ASSERT_TRUE(T_MMC_bOpenPlaybackFile(TRUE, header.c_str()));
  S32 delay = 0;
  std::vector<int> got;
  std::vector<U32> results;
  for (int i = 0; i < 4; i++) {
    results.push_back(Read(PLAYBACK_MODE_FORWARD, &delay));
    got.push_back(m_samples[0]);
  }
  EXPECT_EQ(results, (std::vector<U32>{MMC_PLAYBACK_PING, MMC_PLAYBACK_PING, MMC_PLAYBACK_END_OF_BEAM,
                                        MMC_PLAYBACK_NOTHING}));
  EXPECT_EQ(got[0], 1);
  EXPECT_EQ(got[1], 3) << "ping 2 named beam 9";
  EXPECT_EQ(Item(FCID("CPSP")), static_cast<U32>(PLAYBACK_MODE_PAUSED));
}

TEST_F(PlaybackModes, EndFillBeginAndRestoredItems) {
  H_DATABASE_bUpdateValueU32(FCID("CRST"), 1000000, P_NORMAL);
  const std::string header = Write(Join(Beam(0, 4, 0, 1000), Beam(1, 2, 2500, 1000)));
  ASSERT_TRUE(T_MMC_bOpenPlaybackFile(TRUE, header.c_str()));
  S32 delay = 0;
  ASSERT_EQ(Read(PLAYBACK_MODE_FORWARD, &delay), MMC_PLAYBACK_PING);
  EXPECT_EQ(Item(FCID("IDTM")), 1000000u);
  float f = 0;
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("IHDG"), &f, nullptr, nullptr));
  EXPECT_NEAR(f, 123.4f, 0.01f);
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("ISOG"), &f, nullptr, nullptr));
  EXPECT_NEAR(f, 5.5f, 0.01f);
  S32 lat = 0;
  ASSERT_TRUE(H_DATABASE_bFetchS32(FCID("ILAT"), &lat, nullptr, nullptr));
  EXPECT_EQ(lat, 7654321);
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("ILTD"), &f, nullptr, nullptr));
  EXPECT_EQ(Item(FCID("CPTS")), 10u);
  EXPECT_EQ(Item(FCID("CPFL")), 200000u);
  T_MMC_vCleanupDatabaseAfterPlayback();
  EXPECT_FALSE(H_DATABASE_bFetchS32(FCID("ILAT"), &lat, nullptr, nullptr));

  // The end: "CPSP" 12 and the "Acquiring" message, then backwards from the
  // latest ping at 5 ms each, the database untouched.
  T_MMC_vSetStatusOnly(SUCCESS);
  EXPECT_EQ(Read(PLAYBACK_MODE_END, &delay), MMC_PLAYBACK_NOTHING);
  EXPECT_EQ(delay, 50);
  EXPECT_EQ(Item(FCID("CPSP")), static_cast<U32>(PLAYBACK_MODE_END_FILL));
  EXPECT_EQ(T_MMC_eStatus(), BUSY_ENDFILL);
  // Beam 1 (2500 and 3500 ms) runs out first and gives blank pings.
  std::vector<std::vector<int>> order;
  for (int i = 0; i < 5; i++) {
    const U32 r = Read(PLAYBACK_MODE_END_FILL, &delay);
    EXPECT_EQ(delay, 5) << i;
    if (r == MMC_PLAYBACK_PING) {
      EXPECT_TRUE(m_d.bReversePing);
    }
    order.push_back({static_cast<int>(r), m_d.Beam, r == MMC_PLAYBACK_PING ? m_samples[0] : ANY});
  }
  EXPECT_EQ(order, (std::vector<std::vector<int>>{{1, 1, 2}, {1, 0, 4}, {1, 1, 1}, {238, 1, ANY}, {1, 0, 3}}));
  EXPECT_FALSE(H_DATABASE_bFetchS32(FCID("ILAT"), &lat, nullptr, nullptr));
  T_MMC_vSetEndFillDone();
  EXPECT_EQ(T_MMC_eStatus(), BUSY_ENDFILL_DONE);
  T_MMC_vRemoveMessage();

  // The beginning: "CPSP" 15, then forwards from the first ping.
  EXPECT_EQ(Read(PLAYBACK_MODE_BEGIN, &delay), MMC_PLAYBACK_NOTHING);
  EXPECT_EQ(delay, 300);
  EXPECT_EQ(Item(FCID("CPSP")), static_cast<U32>(PLAYBACK_MODE_PAUSED_BEGIN));
  ASSERT_EQ(Read(PLAYBACK_MODE_FORWARD, &delay), MMC_PLAYBACK_PING);
  EXPECT_EQ(m_samples[0], 1);
  EXPECT_EQ(m_d.Beam, 0);
}

// Backwards at each speed from a seek, as the processing task asks when the
// direction turns: every ping of the beam read once, newest first, the fast
// modes taking every second or fourth, then blank pings at the beginning.
// A seek past the beam's last ping (a picture newer than the recording)
// reads back from that last ping.
TEST_F(PlaybackModes, EachReverseSpeedReadsEveryPingBackwards) {
  struct Speed {
    PLAYBACK_MODE_TYPE mode;
    S32 seekMs;
    std::vector<int> samples;  // delivered, in order
    int delay;                 // of a delivered ping (100 ms apart)
  } speeds[] = {
      {PLAYBACK_MODE_REVERSE_SLOW, 800, {9, 8, 7, 6, 5, 4, 3, 2, 1}, 200},
      {PLAYBACK_MODE_REVERSE, 800, {9, 8, 7, 6, 5, 4, 3, 2, 1}, 100},
      {PLAYBACK_MODE_2XREVERSE, 800, {9, 7, 5, 3, 1}, 50},
      {PLAYBACK_MODE_4XREVERSE, 800, {9, 5, 1}, 25},
      {PLAYBACK_MODE_REVERSE, 450, {6, 5, 4, 3, 2, 1}, 100},
      {PLAYBACK_MODE_REVERSE, 60000, {9, 8, 7, 6, 5, 4, 3, 2, 1}, 100},
      {PLAYBACK_MODE_4XREVERSE, 60000, {9, 5, 1}, 25},
  };
  for (const Speed& s : speeds) {
    SCOPED_TRACE(testing::Message() << "mode " << s.mode << " from " << s.seekMs << " ms");
    TearDown();
    SetUp();
    const std::string header = Write(Beam(0, 9));
    ASSERT_TRUE(T_MMC_bOpenPlaybackFile(TRUE, header.c_str()));
    S32 delay = 0;
    // Forwards for a while first, as a person plays before turning round.
    for (int i = 0; i < 3; i++) ASSERT_EQ(Read(PLAYBACK_MODE_FORWARD, &delay), MMC_PLAYBACK_PING);
    const U32 stamps[4] = {static_cast<U32>(s.seekMs), 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    T_MMC_vSeekPingsInPlaybackFile(stamps);
    std::vector<int> got;
    U32 r = MMC_PLAYBACK_NOTHING;
    for (int call = 0; call < 40; call++) {
      const auto t0 = std::chrono::steady_clock::now();
      r = Read(s.mode, &delay);
      const int took = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
      if (r == MMC_PLAYBACK_BLANK) break;
      if (r == MMC_PLAYBACK_NOTHING) {
        EXPECT_EQ(delay, 5) << "a ping skipped for speed";
        continue;
      }
      ASSERT_EQ(r, MMC_PLAYBACK_PING);
      got.push_back(m_samples[0]);
      EXPECT_TRUE(m_d.bReversePing);
      EXPECT_EQ(m_d.Beam, 0);
      // The last one's wait is to the first blank ping (the mean interval).
      EXPECT_LE(delay, s.delay);
      EXPECT_GE(delay, s.delay - std::max(20, took + 2));
    }
    EXPECT_EQ(got, s.samples);
    ASSERT_EQ(r, MMC_PLAYBACK_BLANK) << "the beginning turns to blank pings";
    for (int i = 0; i < 3; i++) EXPECT_EQ(Read(s.mode, &delay), MMC_PLAYBACK_BLANK);
    EXPECT_NE(Item(FCID("CPSP")), static_cast<U32>(PLAYBACK_MODE_PAUSED)) << "the beginning is no end";
  }
}
