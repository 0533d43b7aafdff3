// The fake coprocessor's lake through the unit's chain on the 200 kHz beam
// (averaged over pings, gained as for the bottom finder, the fish scan and
// the picture in the gain view): its fish stand in the water column above
// the picture's lower clip at the default sensitivity as arches several
// pings long, weaker than the bottom, and the fish scan finds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "pelvar_task_test.h"
#include "sonar/s_filter.h"
#include "sonar/s_fishmark.h"
#include "sonar/s_lake.h"
#include "sonar/s_tvg.h"
#include "sonar/t_n_process.h"
#include "sonar/u_ping.h"
#include "sonarview/s_grayscale.h"

namespace {

class LakeFish : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    m_savedSpeed = g_u32SpeedOfSoundInWater;
    g_u32SpeedOfSoundInWater = 1463;
  }
  void TearDown() override {
    g_u32SpeedOfSoundInWater = m_savedSpeed;
    PelvarDatabaseTest::TearDown();
  }
  U32 m_savedSpeed = 0;
};

TEST_F(LakeFish, ArchesAboveTheLowerClipAndFoundByTheFishScan) {
  constexpr U32 SAMPLES = 800, FIRST = 300, LAST = 2400;
  U8 lower = 0, upper = 0;
  S_GRAYSCALE_vClipsFromSensitivity(10, TRUE, 10, &lower, &upper);
  std::vector<U8> raw(SAMPLES), averaged(SAMPLES), tvg(SAMPLES);
  PING_DESCRIPTOR p{};
  p.Beam = 1;
  p.u32NumberOfSamples = SAMPLES;
  p.u32SamplePeriodMicroSeconds = S_LAKE_SAMPLE_PERIOD_US;
  p.u32TransmitFrequencyHertz = 200000;
  p.u8TransmitCycles = 4;
  p.pu8RawSonarData = raw.data();
  p.pu8TvgdData = tvg.data();
  S_FILTER_vInitExponentialAverageData();
  U32 seed = 3, run = 0, arches = 0, longest = 0, stronger = 0, seen = 0, found = 0;
  bool bFoundInArch = false;
  for (U32 counter = FIRST; counter <= LAST; counter++) {
    S_LAKE_vPing(counter, 1, 1463, raw.data(), SAMPLES, &seed);
    S_FILTER_vGetExponentialAverageData(SAMPLES, 1, raw.data(), averaged.data(), 3);
    S_TVG_TvgRawSonar(&p, averaged.data(), tvg.data(), 5, TRUE, WATER_FRESH, 0);
    const float depth = S_LAKE_fDepth(counter, 1, nullptr, nullptr);
    const U32 top = S_LAKE_u32Sample(1.0f, 1463), bottom = S_LAKE_u32Sample(depth, 1463);
    const U32 above = S_LAKE_u32Sample(depth - 0.5f, 1463);
    const U8 water = *std::max_element(tvg.begin() + top, tvg.begin() + above);
    const U8 ground = *std::max_element(tvg.begin() + bottom, tvg.begin() + std::min(bottom + 40, SAMPLES));
    if (water > lower) {
      seen++;
      if (water > ground) stronger++;
      if (run++ == 0) {
        arches++;
        bFoundInArch = false;
      }
      longest = std::max(longest, run);
    } else {
      run = 0;
    }
    p.fDepthMetres = depth;
    FISH_TARGET_LIST l{};
    S_FISHMARK_vScanForFish(&l, &p, WATER_FRESH, 10);
    if (run > 0 && l.u8NumberOfTargets > 0 && !bFoundInArch) {
      bFoundInArch = true;
      found++;
    }
  }
  EXPECT_GE(arches, 8u) << "echoes in the water column above the lower clip " << int(lower);
  EXPECT_GE(longest, 20u) << "pings of the longest arch";
  EXPECT_LE(stronger * 10, seen) << stronger << " of " << seen << " pings with a fish above the bottom's strength";
  EXPECT_GE(found * 4, arches * 3) << found << " of " << arches << " arches with a fish found";
}

}  // namespace

namespace {

// Each fish of the lake on a beam as the unit's chain sees it near the
// beam's axis (gained, scanned): whether the scan at a sensitivity finds an
// echo within half a metre of its depth.
bool FoundByTheScan(U8 beam, U32 frequency, U32 ping, float depth, U32 sensitivity) {
  constexpr U32 SAMPLES = 800;
  std::vector<U8> raw(SAMPLES), tvg(SAMPLES);
  PING_DESCRIPTOR p{};
  p.Beam = beam;
  p.u32NumberOfSamples = SAMPLES;
  p.u32SamplePeriodMicroSeconds = S_LAKE_SAMPLE_PERIOD_US;
  p.u32TransmitFrequencyHertz = frequency;
  p.u8TransmitCycles = 4;
  p.pu8RawSonarData = raw.data();
  p.pu8TvgdData = tvg.data();
  const U32 at = S_LAKE_u32Sample(depth, 1463), near = S_LAKE_u32Sample(0.5f, 1463);
  U32 seed = 11;
  bool bFound = false;
  for (U32 counter = ping - 4; counter <= ping + 4; counter++) {
    S_LAKE_vPing(counter, beam, 1463, raw.data(), SAMPLES, &seed);
    S_TVG_TvgRawSonar(&p, raw.data(), tvg.data(), 5, beam < 2 ? TRUE : FALSE, WATER_FRESH, 0);
    p.fDepthMetres = S_LAKE_fDepth(counter, beam, nullptr, nullptr);
    FISH_TARGET_LIST l{};
    S_FISHMARK_vScanForFish(&l, &p, WATER_FRESH, sensitivity);
    for (U32 k = 0; k < l.u8NumberOfTargets; k++) {
      const U32 d = l.target[k].u32DepthInSamples;
      if (d + near >= at && d <= at + near) bFound = true;
    }
  }
  return bFound;
}

}  // namespace

// At the factory sensitivity (5) the medium and large fish of the lake are
// found, the small ones are not; at the highest (10) the small ones show too.
// On the 2D beams as the fresh water tables judge them.
TEST_F(LakeFish, LargerFishFoundAtTheFactorySensitivitySmallOnlyHigher) {
  struct Case {
    U8 beam;
    U32 frequency;
  } cases[] = {{1, 200000}, {0, 83000}};
  for (const Case& c : cases) {
    U32 fish[3] = {}, atFactory[3] = {}, atHighest[3] = {};
    const U32 n = S_LAKE_u32Fish(c.beam, 0, nullptr, nullptr, nullptr);
    ASSERT_GT(n, 20u);
    for (U32 i = 0; i < n; i++) {
      U32 ping = 0;
      float depth = 0;
      U8 size = 0;
      S_LAKE_u32Fish(c.beam, i, &ping, &depth, &size);
      // Another fish close by on the track would be found in its place.
      bool bAlone = true;
      for (U32 j = 0; j < n; j++) {
        U32 other = 0;
        float otherDepth = 0;
        S_LAKE_u32Fish(c.beam, j, &other, &otherDepth, nullptr);
        if (j != i && (other > ping ? other - ping : ping - other) < 60 && std::fabs(otherDepth - depth) < 1.0f) bAlone = false;
      }
      if (!bAlone || size > 2) continue;
      fish[size]++;
      atFactory[size] += FoundByTheScan(c.beam, c.frequency, ping, depth, 5);
      atHighest[size] += FoundByTheScan(c.beam, c.frequency, ping, depth, 10);
    }
    SCOPED_TRACE(testing::Message() << "beam " << int(c.beam));
    ASSERT_GT(fish[0] * fish[1] * fish[2], 0u);
    EXPECT_EQ(atFactory[2], fish[2]) << "large fish found at sensitivity 5";
    EXPECT_EQ(atFactory[1], fish[1]) << "medium fish found at sensitivity 5";
    EXPECT_EQ(atFactory[0], 0u) << "small fish found at sensitivity 5";
    EXPECT_EQ(atHighest[0], fish[0]) << "small fish found at sensitivity 10";
  }
}

// The fake coprocessor's 200 kHz ping gained as the unit gains it: the
// transmit's ring-down and the surface clutter of the first metre stand
// above the picture's lower clip at a high sensitivity (18 of 20) in nearly
// every ping, and below it at the factory sensitivity (10) below the
// ring-down, where they would hide fish.
TEST_F(LakeFish, SurfaceClutterAndRingDownShownAtAHighSensitivityOnly) {
  constexpr U32 SAMPLES = 800;
  U8 highLower = 0, factoryLower = 0, upper = 0;
  S_GRAYSCALE_vClipsFromSensitivity(10, FALSE, 18, &highLower, &upper);
  S_GRAYSCALE_vClipsFromSensitivity(10, FALSE, 10, &factoryLower, &upper);
  std::vector<U8> raw(SAMPLES), tvg(SAMPLES);
  PING_DESCRIPTOR p{};
  p.Beam = 1;
  p.u32NumberOfSamples = SAMPLES;
  p.u32SamplePeriodMicroSeconds = S_LAKE_SAMPLE_PERIOD_US;
  p.u32TransmitFrequencyHertz = 200000;
  p.u8TransmitCycles = 4;
  p.pu8RawSonarData = raw.data();
  p.pu8TvgdData = tvg.data();
  const U32 ring = S_LAKE_u32Sample(0.3f, 1463), metre = S_LAKE_u32Sample(0.9f, 1463);
  U32 seed = 5, pings = 0, ringShown = 0, clutterShown = 0, clutterAtFactory = 0;
  for (U32 counter = 100; counter < 7200; counter += 71, pings++) {
    S_LAKE_vScenePing(counter, 0, 200, FALSE, raw.data(), SAMPLES, &seed);
    S_TVG_TvgRawSonar(&p, raw.data(), tvg.data(), 5, TRUE, WATER_FRESH, 0);
    ringShown += *std::min_element(tvg.begin(), tvg.begin() + ring / 2) > highLower;
    U32 above = 0, aboveFactory = 0;
    for (U32 i = ring; i < metre; i++) {
      above += tvg[i] > highLower;
      aboveFactory += tvg[i] > factoryLower;
    }
    clutterShown += above >= 5;
    clutterAtFactory += aboveFactory >= 5;
  }
  EXPECT_GE(ringShown * 10, pings * 9) << ringShown << " of " << pings << " pings with the ring-down shown";
  EXPECT_GE(clutterShown * 10, pings * 9) << clutterShown << " of " << pings << " pings with surface clutter shown";
  EXPECT_LE(clutterAtFactory * 10, pings) << clutterAtFactory << " of " << pings
                                          << " pings with surface clutter at the factory sensitivity";
}
