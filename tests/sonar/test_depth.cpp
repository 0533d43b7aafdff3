// The bottom finder: anti-log energies, thresholds, the echo search, the
// tracker through lock and loss, the second-return test, the smoothing, the
// candidate list, standard ranges and the slope table; the threshold and
// the bottoms of pings of every kind held to what they were.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pelvar_task_test.h"
#include "sample_pings.h"
#include "sonar/s_depth.h"
#include "sonar/s_filter.h"
#include "sonar/s_lake.h"
#include "sonar/s_tvg.h"
#include "sonar/t_n_process.h"

namespace {

// A synthetic ping: flat noise with echoes painted in, raw and
// gain-corrected alike.
struct Ping {
  std::vector<U8> raw, tvg;
  PING_DESCRIPTOR d{};
  Ping(U32 n, U8 noise, BEAM beam, U32 hz, U32 period = 26) : raw(n, noise), tvg(n, noise) {
    d.Beam = beam;
    d.u32NumberOfSamples = n;
    d.pu8RawSonarData = raw.data();
    d.pu8TvgdData = tvg.data();
    d.u32SamplePeriodMicroSeconds = period;
    d.u32TransmitFrequencyHertz = hz;
  }
  void echo(U32 from, U32 length, U8 level, U8 rawLevel = 200) {
    for (U32 i = from; i < from + length && i < tvg.size(); i++) {
      tvg[i] = level;
      raw[i] = rawLevel;
    }
  }
  void clear(U8 noise) {
    std::fill(tvg.begin(), tvg.end(), noise);
    std::fill(raw.begin(), raw.end(), noise);
  }
  U32 find(U32 ts) {
    d.u32TimeStampMilliSeconds = ts;
    return S_DEPTH_u32FindDepth(&d, 0, 0);
  }
};

class BottomFinder : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    g_u32SpeedOfSoundInWater = 1463;
    S_DEPTH_vInit();
  }
};

// The first ping after this long since start gets a window wide enough for
// anything (and its 32-bit form would have wrapped to a few samples).
constexpr U32 LONG_AFTER_START_MS = 704600;

// The per-sample threshold one sample at a time, as the finder first
// computed it: each window's median on its own, the values between two
// window centres along the line joining them (the slope in 1/65536,
// truncated), a soft transducer's values cut to 10/17 of themselves
// (never below 10), then raised by the average distance of the samples
// from it (at most 255 in all).
void ThresholdOneByOne(U8* thr, const U8* d, U32 count, BOOLEAN bSoft) {
  const U32 step = count <= 850 ? 10 : 30, skip = count <= 850 ? 20 : 50;
  const U32 half = 12 * step, length = 25 * step;
  const float soft = 0.58823526f;
  U32 value = S_DEPTH_u32WindowMedian(d, count, 0, bSoft);
  for (U32 i = 0; i <= half && i < count; i++) thr[i] = static_cast<U8>(value);
  U32 centre = half;
  for (U32 ti = 1; count > length && ti < count - length; ti += skip) {
    const U32 next = S_DEPTH_u32WindowMedian(d, count, ti, bSoft);
    if (ti > 1) {
      const S32 slope = ((static_cast<S32>(next) - static_cast<S32>(value)) * 65536) / static_cast<S32>(skip);
      for (U32 k = 1; k < skip; k++) {
        U32 v = static_cast<U8>(static_cast<S32>(value) + ((static_cast<S32>(k) * slope) >> 16));
        if (bSoft) v = std::max<U32>(static_cast<U32>(v * soft), 10);
        thr[centre + k] = static_cast<U8>(v);
      }
    }
    centre = ti + half;
    thr[centre] = static_cast<U8>(next);
    value = next;
  }
  for (U32 i = centre; i < count; i++) {
    if (bSoft) {
      value = static_cast<U32>(value * soft);
      thr[i] = static_cast<U8>(std::max<U32>(value, 10));
    } else {
      thr[i] = static_cast<U8>(value);
    }
  }
  if (count <= length) return;
  U64 distance = 0;
  for (U32 i = half; i < count - half; i++) distance += static_cast<U32>(std::abs(thr[i] - d[i]));
  const U32 average = static_cast<U32>(std::min<U64>(distance / (count - length), 255));
  for (U32 i = 0; i < count; i++) thr[i] = static_cast<U8>(std::min<U32>(thr[i] + average, 255));
}

}  // namespace

TEST(AntiLog, TableAgainstItsDefinition) {
  EXPECT_EQ(g_pu32AntiLogTable[0], 4u);
  EXPECT_EQ(g_pu32AntiLogTable[100], 14534u);
  EXPECT_EQ(g_pu32AntiLogTable[255], 4294967295u);
  for (U32 i = 0; i < 256; i++) {
    // 10^(9 (i - 255) / 255) as e to the power of its natural logarithm
    const long double want = 4294967295.0L * std::exp(std::log(10.0L) * 9.0L * (static_cast<long double>(i) - 255) / 255);
    EXPECT_NEAR(static_cast<long double>(g_pu32AntiLogTable[i]), want, 0.5L) << i;
    if (i > 0) {
      EXPECT_GE(g_pu32AntiLogTable[i], g_pu32AntiLogTable[i - 1]) << i;
    }
  }
}

TEST(DepthTables, StandardRangesAndSlopes) {
  struct Range {
    U16 depth;
    UNIT_TYPE unit;
    U16 range;
  } ranges[] = {{34, U_FEET, 60},   {8, U_FEET, 10},     {5000, U_FEET, 3280}, {3, U_METRES, 5},
                {9, U_FEET, 20},    {850, U_METRES, 1000}, {1, U_FATHOMS, 2},  {2, U_FATHOMS, 3},
                {1000, U_FATHOMS, 545}, {34, U_KNOTS, 11}, {65535, U_FEET, 3280}};
  for (const Range& r : ranges)
    EXPECT_EQ(S_DEPTH_u16SelectDepthRange(r.depth, r.unit), r.range) << r.depth << "/" << r.unit;
  struct Slope {
    U32 sample, period;
    U8 slope;
    U32 next;
  } slopes[] = {{240, 26, 5, 241}, {241, 26, 4, 801}, {0, 26, 5, 241}, {3000, 26, 2, 0xFFFFFFFFu},
                {120, 52, 5, 121}, {121, 52, 4, 401}, {100, 0, 5, 241}};
  for (const Slope& s : slopes) {
    U32 next = 0;
    EXPECT_EQ(S_DEPTH_u8GetMinimumSlopeValue(&next, s.sample, g_BottomSlopeTestValues, s.period), s.slope) << s.sample;
    EXPECT_EQ(next, s.next) << s.sample << "/" << s.period;
  }
}

TEST(DepthTables, CandidateListKeepsTheStrongestNewestFirst) {
  TARGETCANDIDATE list[3];
  U32 listed = 0;
  auto add = [&](U64 energy, U32 tag) {
    TARGETCANDIDATE c{};
    c.u64Energy = energy;
    c.u32StartIndex = tag;
    S_DEPTH_vAddCandidateToList(list, &listed, &c, 3);
  };
  add(5, 1);
  add(5, 2);
  add(5, 3);
  EXPECT_EQ(listed, 3u);
  EXPECT_EQ(list[0].u32StartIndex, 3u) << "equal energies: newest first";
  EXPECT_EQ(list[2].u32StartIndex, 1u);
  add(9, 4);  // the full list drops its last
  EXPECT_EQ(list[0].u32StartIndex, 4u);
  EXPECT_EQ(list[2].u32StartIndex, 2u);
  add(1, 5);  // weaker than every entry of a full list: dropped
  EXPECT_EQ(listed, 3u);
  EXPECT_EQ(list[2].u32StartIndex, 2u);
  listed = 99;  // a count beyond the list is taken as full
  add(7, 6);
  EXPECT_EQ(listed, 3u);
  EXPECT_EQ(list[1].u32StartIndex, 6u);
}

TEST(Threshold, StepByCountAndSaturation) {
  // a rising ramp: every window's median is its centre sample, so the first
  // window's value fills entries 0 to half (120 up to 850 samples, 360 above)
  struct Case {
    U32 count, half;
  } cases[] = {{301, 120}, {850, 120}, {851, 360}};
  for (const Case& c : cases) {
    Ping p(c.count, 0, 0, 50000);
    for (U32 i = 0; i < c.count; i++) p.tvg[i] = static_cast<U8>(std::min<U32>(20 + i / 4, 250));
    std::vector<U8> thr(PING_MAX_SAMPLES, 0);
    S_DEPTH_vMedianThreshold(&p.d, thr.data(), p.tvg.data());
    EXPECT_EQ(thr[0], thr[c.half]) << c.count;
    EXPECT_LT(thr[c.half], thr[c.half + 25]) << c.count;
  }
  // threshold plus average deviation saturates at 255 rather than wrapping
  Ping p(301, 0, 0, 50000);
  for (U32 i = 0; i < 301; i++) p.tvg[i] = (i / 10) % 2 == 0 ? 250 : 0;
  std::vector<U8> thr(PING_MAX_SAMPLES, 0);
  S_DEPTH_vMedianThreshold(&p.d, thr.data(), p.tvg.data());
  EXPECT_EQ(thr[0], 255);
  EXPECT_EQ(thr[300], 255);
}

// The sliding-histogram medians of the per-sample threshold against each
// window's median taken on its own: every window of the benchmark pings, of
// lake pings of many lengths and of samples at the extremes.
TEST(Threshold, SlidingMediansMatchEveryWindowsOwnMedian) {
  std::vector<std::vector<U8>> pings;
  for (U32 n : {2000u, 10000u, 55000u}) {
    std::vector<U8> s(n);
    U32 x = 1;
    for (U32 i = 0; i < n; i++) {
      x = x * 1103515245 + 12345;
      s[i] = static_cast<U8>(15 + (x >> 16) % 16);
    }
    for (U32 i = n / 3; i < n / 3 + 12; i++) s[i] = 120;
    for (U32 i = n * 7 / 10; i < n * 7 / 10 + n / 40; i++) s[i] = 230;
    for (U32 i = n * 9 / 10; i < n * 9 / 10 + n / 80; i++) s[i] = 150;
    pings.push_back(s);
  }
  U32 seed = 3;
  for (U32 k = 0; k < 120; k++) {
    static const U32 kSamples[] = {302, 640, 850, 851, 2000, 5200, 12000, 27000, 55000};
    std::vector<U8> s(kSamples[k % 9]);
    S_LAKE_vPing(k * 41, static_cast<U8>(k % 3), 1463, s.data(), static_cast<U32>(s.size()), &seed);
    pings.push_back(s);
  }
  for (U32 n : {900u, 4000u}) {
    std::vector<U8> s(n);
    for (U32 i = 0; i < n; i++) s[i] = (i * 2654435761u >> 13) % 3 == 0 ? 255 : ((i / 7) % 2 ? 0 : 128);
    pings.push_back(s);
  }
  U32 windows = 0;
  for (const std::vector<U8>& s : pings) {
    const U32 n = static_cast<U32>(s.size());
    const U32 skip = n <= 850 ? 20 : 50;
    for (BOOLEAN bSoft : {FALSE, TRUE}) {
      std::vector<U8> values(PING_MAX_SAMPLES / 20 + 2);
      const U32 got = S_DEPTH_u32WindowMedians(s.data(), n, bSoft, values.data());
      ASSERT_EQ(got, n > 25 * (n <= 850 ? 10u : 30u) + 1 ? (n - 25 * (n <= 850 ? 10 : 30) - 1 + skip - 1) / skip : 0u)
          << n;
      for (U32 j = 0; j < got; j++)
        ASSERT_EQ(values[j], S_DEPTH_u32WindowMedian(s.data(), n, 1 + j * skip, bSoft))
            << n << " samples, window " << j << (bSoft ? ", soft" : "");
      windows += got;
    }
  }
  EXPECT_GT(windows, 50000u);
}

// Every entry of the threshold, soft and not, over pings of every kind and
// length, against the one-by-one form; the entries past the ping untouched.
TEST(Threshold, EveryEntryAsTheOneByOneFormGivesIt) {
  U32 pings = 0;
  for (U32 n : SamplePingLengths()) {
    for (int k = 0; k < SP_KINDS; k++) {
      const std::vector<U8> s = SamplePing(static_cast<SAMPLE_PING_KIND>(k), n, n + k);
      for (BOOLEAN bSoft : {FALSE, TRUE}) {
        PING_DESCRIPTOR d{};
        d.Beam = 1;
        d.u32NumberOfSamples = n;
        d.u8Transducer = bSoft ? 8 : 1;
        std::vector<U8> got(PING_MAX_SAMPLES, 0xA5), want(PING_MAX_SAMPLES, 0xA5);
        S_DEPTH_vMedianThreshold(&d, got.data(), s.data());
        ThresholdOneByOne(want.data(), s.data(), n, bSoft);
        for (U32 i = 0; i < PING_MAX_SAMPLES; i++)
          ASSERT_EQ(got[i], want[i]) << SamplePingKindName(static_cast<SAMPLE_PING_KIND>(k)) << " of " << n
                                     << (bSoft ? ", soft" : "") << ", entry " << i;
        pings++;
      }
    }
  }
  EXPECT_EQ(pings, SamplePingLengths().size() * SP_KINDS * 2);
}

TEST_F(BottomFinder, MinimumElongationByDepthAndFrequency) {
  // period 59 us: offset + 20 ft is sample 141; an echo painted over B
  // samples lasts B - 7 samples above a single threshold equal to its level
  struct Case {
    U32 hz;
    U32 block;
    BOOLEAN found;
  } cases[] = {
      {200000, 17, FALSE},  // 590 us: 600 needed
      {200000, 18, TRUE},   // 649 us
      {83000, 20, FALSE},   // 767 us: 800 needed
      {83000, 21, TRUE},    // 826 us
      {455000, 12, FALSE},  // 295 us: 300 needed
      {455000, 13, TRUE},   // 354 us
      {800000, 8, TRUE},    // not tested
      {250000, 8, TRUE},    // not tested
  };
  U32 ts = LONG_AFTER_START_MS;
  for (const Case& c : cases) {
    S_DEPTH_vInit();
    Ping p(300, 0, 0, c.hz, 59);
    p.echo(200, c.block, 200);
    const U32 want = c.found ? (200 + 4) * 59 : 0;
    EXPECT_EQ(p.find(ts += 10000), want) << c.hz << " over " << c.block;
  }
}

TEST_F(BottomFinder, HighFrequencyBeamReportsBeforeThePeakLowFrequencyTheLeadingEdge) {
  // above noise of 20 the moving average of 8 reaches the threshold a few
  // samples before the echo
  for (BEAM beam : {BEAM(0), BEAM(1)}) {
    S_DEPTH_vInit();
    Ping p(1000, 20, beam, beam == 1 ? 200000 : 50000);
    p.echo(600, 40, 150);
    p.echo(615, 3, 220);  // the peak
    if (beam == 1) {
      EXPECT_EQ(p.find(LONG_AFTER_START_MS), (615 - 7) * 26);
    } else {
      EXPECT_NEAR(p.find(LONG_AFTER_START_MS), 600 * 26.0, 4 * 26);
    }
  }
  // a near echo (peak within offset + 4 ft) only counts with a raw peak above 230
  for (U8 raw : {U8(230), U8(231)}) {
    S_DEPTH_vInit();
    Ping p(300, 0, 0, 50000, 59);
    p.echo(10, 20, 200, raw);
    EXPECT_EQ(p.find(LONG_AFTER_START_MS), raw > 230 ? (10 + 4) * 59 : 0u) << int(raw);
  }
  // a strong echo right at the transducer on the high-frequency beam: its
  // peak lies before 7 samples, which gives no bottom rather than a wrapped
  // index
  {
    S_DEPTH_vInit();
    Ping p(300, 0, 1, 200000, 59);
    p.echo(0, 20, 200, 240);
    EXPECT_EQ(p.find(LONG_AFTER_START_MS), 0u);
  }
  // pings without anything: no bottom, at once
  Ping empty(300, 0, 0, 50000);
  EXPECT_EQ(empty.find(LONG_AFTER_START_MS), 0u);
  Ping none(0, 0, 0, 50000);
  EXPECT_EQ(none.find(LONG_AFTER_START_MS), 0u);
  // a beam without a tracker has no bottom; a count beyond the buffer is its room
  Ping other(300, 0, 7, 50000, 59);
  other.echo(200, 30, 200);
  EXPECT_EQ(other.find(LONG_AFTER_START_MS), 0u);
}

TEST_F(BottomFinder, LockJumpAndLoss) {
  // beam 0 at 50 kHz, 26 us samples: 100 ft is sample 1602, 5 ft 80 samples
  const U32 bottom = 1602;
  Ping p(3000, 20, 0, 50000);
  p.echo(bottom, 40, 200);
  BOTTOMTRACKER* t = S_DEPTH_pBottomTracker(0);
  ASSERT_NE(t, nullptr);
  U32 ts = LONG_AFTER_START_MS;
  for (U8 counter = 1; counter <= 4; counter++, ts += 100) {
    const U32 got = p.find(ts);
    EXPECT_EQ(got, (bottom - 3) * 26) << "ping " << int(counter);
    EXPECT_EQ(t->u8LockedCounter, counter);
    if (counter < 3) {
      EXPECT_EQ(t->u32LastLockedDepthMicroseconds, 0u) << "not yet tracked";
    }
    if (counter == 3) {
      EXPECT_NEAR(t->u32LastLockedDepthMicroseconds, bottom * 26.0, 26 * 8) << "tracked from the third";
    }
  }
  // a jump of 5 ft 100 ms later moves the tracked depth by 1 ft
  const U32 tracked = t->u32LastLockedDepthMicroseconds;
  p.clear(20);
  p.echo(bottom + 80, 40, 200);
  p.find(ts);
  EXPECT_EQ(t->u32LastLockedDepthMicroseconds, tracked + (6096000 / 1463) * 100 / 1000);
  const U32 lastLock = ts;
  // the bottom leaves the window while another echo is still found: the
  // tracked depth is reported until 2.5 s after the last lock
  p.clear(20);
  p.echo(bottom + 800, 40, 200);
  const U32 held = t->u32LastLockedDepthMicroseconds;
  for (ts = lastLock + 100; ts <= lastLock + 2500; ts += 100) {
    const U32 got = p.find(ts);
    if (ts >= lastLock + 500) {  // once the bottoms found before have aged out
      EXPECT_EQ(got, held / 26 * 26) << ts - lastLock;
    }
    EXPECT_GT(t->u8LockedCounter, 3) << ts - lastLock;
  }
  p.find(ts);
  EXPECT_EQ(t->u8LockedCounter, 0) << "lost after 2.5 s";
  // the next pings build a new lock at the new depth
  p.find(ts + 100);
  EXPECT_EQ(t->u8LockedCounter, 1);
  EXPECT_EQ(p.find(ts + 700), (bottom + 800 - 3) * 26);
  EXPECT_EQ(t->u8LockedCounter, 2);
  // no echo at all: 0 at once, the tracker untouched
  p.clear(20);
  EXPECT_EQ(p.find(ts + 800), 0u);
  EXPECT_EQ(t->u8LockedCounter, 2);
}

TEST_F(BottomFinder, SecondReturnConfirmsAShallowBottom) {
  // 5 m is sample 263, its second echo near 526; the beam is locked at
  // sample 600, whose window takes the second echo but not the bottom
  BOTTOMTRACKER* t = S_DEPTH_pBottomTracker(0);
  auto lockAt600 = [t]() {
    *t = {};
    t->u8LockedCounter = 10;
    t->u32LastLockedDepthMicroseconds = 600 * 26;
    t->u32PrevTallestDepthMicroseconds = 600 * 26;
    t->u32LastLockTimeMs = 5000;
  };
  lockAt600();
  Ping p(1000, 20, 0, 50000);
  p.echo(263, 40, 220, 240);
  p.echo(526, 30, 120, 240);
  EXPECT_EQ(p.find(5100), (263 - 3) * 26) << "the bottom's leading edge";
  EXPECT_NEAR(t->u32LastLockedDepthMicroseconds, 263 * 26.0, 2 * 26) << "the tracked depth reset to its peak";
  // a second echo too weak at the transducer does not confirm it: the
  // window's choice (the echo at 526) stands
  S_DEPTH_vInit();
  lockAt600();
  p.echo(526, 30, 120, 200);
  EXPECT_EQ(p.find(5100), (526 - 3) * 26);
  // nothing in the window: the tracked depth is reported
  S_DEPTH_vInit();
  lockAt600();
  p.clear(20);
  p.echo(263, 40, 220, 200);
  EXPECT_EQ(p.find(5100), 600u * 26);
}

// The bottom of pings of every kind and length, three in a row on each
// beam's tracker, under the settings that steer the search (beam,
// frequency, sample period, a soft transducer, where the search starts,
// the depth offset, the lower range): every depth and the tracker after
// it fold into the checksum the finder gave when it was taken.
TEST_F(BottomFinder, BottomsOfEveryKindOfPingAsRecorded) {
  struct Case {
    BEAM beam;
    U32 hz, period;
    U8 transducer;
    U32 startUs;
    float offsetFeet, lowerMetres;
  } cases[] = {
      {0, 50000, 26, 1, 0, 0.0f, 0.0f},      {1, 200000, 26, 8, 0, 0.0f, 0.0f},
      {BEAM_NONE, 200000, 26, 1, 0, 0.0f, 0.0f}, {2, 455000, 26, 1, 0, 0.0f, 0.0f},
      {3, 800000, 13, 1, 0, 0.0f, 0.0f},     {0, 83000, 59, 1, 5000, 2.0f, 0.0f},
      {1, 200000, 26, 1, 26000, 0.0f, 20.0f},
  };
  SamplePingHash sum;
  U32 found = 0, calls = 0;
  std::vector<U8> raw(PING_MAX_SAMPLES);
  for (const Case& c : cases) {
    H_DATABASE_bUpdateEverythingFloat(FCID("YSLD"), c.lowerMetres, P_NORMAL, D_DEPTH, nullptr, DB_TIMEOUT_NEVER);
    for (U32 n : SamplePingLengths()) {
      for (int k = 0; k < SP_KINDS; k++) {
        S_DEPTH_vInit();
        for (U32 j = 0; j < 3; j++) {
          std::vector<U8> tvg = SamplePing(static_cast<SAMPLE_PING_KIND>(k), n, n * 3 + j, c.beam);
          for (U32 i = 0; i < PING_MAX_SAMPLES; i++) raw[i] = tvg[i] ? static_cast<U8>(std::min(tvg[i] + 40, 255)) : 0;
          PING_DESCRIPTOR d{};
          d.Beam = c.beam;
          d.u32NumberOfSamples = n;
          d.pu8RawSonarData = raw.data();
          d.pu8TvgdData = tvg.data();
          d.u32SamplePeriodMicroSeconds = c.period;
          d.u32TransmitFrequencyHertz = c.hz;
          d.u8Transducer = c.transducer;
          d.fDepthOffsetFeet = c.offsetFeet;
          d.u32TimeStampMilliSeconds = LONG_AFTER_START_MS + 100 * j;
          const U32 us = S_DEPTH_u32FindDepth(&d, c.startUs, 0);
          sum.value(us);
          const BOTTOMTRACKER* t = S_DEPTH_pBottomTracker(c.beam);
          sum.value(t->u8LockedCounter);
          sum.value(t->u8TallestLockedCounter);
          sum.value(t->u32DepthWindowSizeDividedBy2);
          sum.value(t->u32PrevTallestDepthMicroseconds);
          sum.value(t->u32LastLockedDepthMicroseconds);
          sum.value(t->u32LastLockTimeMs);
          sum.value(t->u64LockedEnergy);
          sum.value(t->u64TallestEnergy);
          found += us != 0;
          calls++;
        }
      }
    }
  }
  // most pings with echoes have a bottom
  EXPECT_GT(found, calls / 5) << calls;
  // Recorded from the finder before its speed work; a change of the pings
  // (sample_pings.h, the lake scene) records it again, a change of the
  // finder never does.
  EXPECT_EQ(sum.h, 0xb9ef2094247f9bb4ull) << std::hex << sum.h;
}

TEST(WindowTest, LongTimeWithoutALockWidensWithoutWrapping) {
  // a first ping 704.6 s after start: (7046 x 609,600) overflows 32 bits to
  // a window of a few samples; in 64 bits it covers the whole ping
  g_u32SpeedOfSoundInWater = 1463;
  TARGETCANDIDATE c{};
  c.u32PeakIndex = 1602;
  c.u32StartIndex = 1600;
  c.u64Energy = 1000;
  BOTTOMTRACKER t{};
  EXPECT_EQ(S_DEPTHALGORITHMS_u8WindowTest(&c, 1, 26, &t, TRUE, LONG_AFTER_START_MS), 0);
  EXPECT_EQ(t.u8LockedCounter, 1);
  EXPECT_GT(t.u32DepthWindowSizeDividedBy2, 1602u * 26);
  // after about 73 minutes the window no longer fits 32 bits: it saturates
  BOTTOMTRACKER late{};
  EXPECT_EQ(S_DEPTHALGORITHMS_u8WindowTest(&c, 1, 26, &late, TRUE, 0xFFFFFFF0u), 0);
  EXPECT_EQ(late.u32DepthWindowSizeDividedBy2, 0xFFFFFFFFu);
}

TEST(WindowTest, RelockOnAMuchStrongerEchoAndTheModifiedSecondReturn) {
  g_u32SpeedOfSoundInWater = 1463;
  TARGETCANDIDATE c[2] = {};
  c[0].u32PeakIndex = 1000;  // strongest, outside the window, near the previous strongest
  c[0].u64Energy = 5000;
  c[1].u32PeakIndex = 400;
  c[1].u64Energy = 100;
  BOTTOMTRACKER t{};
  t.u8LockedCounter = 8;
  t.u32LastLockedDepthMicroseconds = 400 * 26;
  t.u32PrevTallestDepthMicroseconds = 1010 * 26;
  t.u32LastLockTimeMs = 1000;
  EXPECT_EQ(S_DEPTHALGORITHMS_u8WindowTest(c, 2, 26, &t, TRUE, 1100), 0);
  EXPECT_EQ(t.u8LockedCounter, 3);
  EXPECT_EQ(t.u32LastLockedDepthMicroseconds, 1000u * 26) << "counter 3 sets the tracked depth";

  TARGETCANDIDATE m[3] = {};
  m[0].u32PeakIndex = 200;
  m[0].u64Energy = 10;
  m[1].u32PeakIndex = 401;  // the strongest, near 2 x 200
  m[1].u64Energy = 99;
  m[2].u32PeakIndex = 599;  // near 3 x 200
  BOTTOMTRACKER u{};
  EXPECT_EQ(S_DEPTHALGORITHMS_u8SecondReturnTest(m, 3, 26, &u, TRUE, TRUE), 0);
  EXPECT_EQ(u.u32LastLockedDepthMicroseconds, 0u) << "the modified test leaves the tracker";
  m[2].u32PeakIndex = 630;
  EXPECT_EQ(S_DEPTHALGORITHMS_u8SecondReturnTest(m, 3, 26, &u, TRUE, TRUE), DEPTH_NO_CANDIDATE);
}

// The simulated lake heard ten times a second over its whole track on the
// 200 kHz and the low-frequency beam, through the unit's chain (averaged over
// pings, gained) into the finder: a real bottom echo is long enough for the
// finder's rules, so after the first pings every stretch of the lake shows
// its depth, near the depth the lake puts under the boat, with no gap longer
// than a second.
TEST_F(BottomFinder, FindsTheLakeBottomOverTheWholeTrack) {
  constexpr U32 SAMPLES = 1100, PINGS_PER_COUNT = 2, SETTLE = 20, MAX_GAP = 10;
  const struct {
    BEAM beam;
    U32 hz;
  } beams[] = {{1, 200000}, {0, 83000}};
  for (const auto& b : beams) {
    S_DEPTH_vInit();
    std::vector<U8> raw(SAMPLES), averaged(SAMPLES), tvg(SAMPLES);
    PING_DESCRIPTOR p{};
    p.Beam = b.beam;
    p.u32NumberOfSamples = SAMPLES;
    p.u32SamplePeriodMicroSeconds = 26;
    p.u32TransmitFrequencyHertz = b.hz;
    p.pu8RawSonarData = raw.data();
    p.pu8TvgdData = tvg.data();
    S_FILTER_vInitExponentialAverageData();
    U32 seed = 7, gap = 0, longest = 0, worstAt = 0, found = 0, pings = 0;
    double worstError = 0;
    for (U32 counter = 0; counter < S_LAKE_TRACK_LENGTH + SETTLE; counter += PINGS_PER_COUNT, pings++) {
      S_LAKE_vPing(counter, b.beam, 1463, raw.data(), SAMPLES, &seed);
      S_FILTER_vGetExponentialAverageData(SAMPLES, b.beam, raw.data(), averaged.data(), 3);
      S_TVG_TvgRawSonar(&p, averaged.data(), tvg.data(), 5, TRUE, WATER_FRESH, 0);
      p.u32TimeStampMilliSeconds = counter * 50;
      const double depth = S_DEPTH_u32FindDepth(&p, 208, SAMPLES * 26) * (1463 * 0.0000005);
      if (counter < SETTLE) continue;
      if (depth > 0) {
        found++;
        worstError = std::max(worstError, std::fabs(depth - S_LAKE_fDepth(counter, b.beam, nullptr, nullptr)));
        gap = 0;
      } else if (++gap > longest) {
        longest = gap;
        worstAt = counter;
      }
    }
    EXPECT_LE(longest, MAX_GAP) << "beam " << int(b.beam) << ": pings without a depth up to ping count " << worstAt
                                << "; " << found << " of " << pings << " found";
    EXPECT_LT(worstError, 0.5) << "beam " << int(b.beam);
  }
}
