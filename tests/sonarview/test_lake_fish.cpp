// The fake coprocessor's lake through the unit's chain on the 200 kHz beam
// (averaged over pings, gained as for the bottom finder, the fish scan and
// the picture in the gain view): its fish stand in the water column above
// the picture's lower clip at the default sensitivity as arches several
// pings long, weaker than the bottom, and the fish scan finds them.
#include <gtest/gtest.h>

#include <algorithm>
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
