// Fish detection and sizing: the sizing table of a ping, the sizes at the
// table's edges, the echo shape that makes a fish, the search range, the six
// strongest, the merge of fish lists, and settings or pings from outside
// that do not fit the tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pelvar_task_test.h"
#include "sample_pings.h"
#include "sonar/s_fishmark.h"
#include "sonar/t_n_process.h"
#include "sonar/u_ping.h"

namespace {

constexpr U32 SAMPLES = 2000;
constexpr U32 BOTTOM = 1500;  // first sample of the bottom echo

// A gain-corrected ping: surface clutter, quiet water, the bottom echo at
// sample 1500 and its depth to match (at 1500 m/s).
struct Ping {
  std::vector<U8> raw, tvg;
  PING_DESCRIPTOR d{};
  explicit Ping(BEAM beam = 1, U32 hz = 200000, U8 cycles = 4) : raw(SAMPLES), tvg(SAMPLES, 0) {
    d.Beam = beam;
    d.u32NumberOfSamples = SAMPLES;
    d.pu8RawSonarData = raw.data();
    d.pu8TvgdData = tvg.data();
    d.u32SamplePeriodMicroSeconds = PING_SAMPLE_PERIOD_US;
    d.u32TransmitFrequencyHertz = hz;
    d.u8TransmitCycles = cycles;
    for (U32 i = 0; i < 20; i++) tvg[i] = 100;
    for (U32 i = BOTTOM; i < BOTTOM + 100; i++) tvg[i] = 200;
    d.fDepthMetres = metresAt(BOTTOM);
  }
  static float metresAt(U32 sample) { return sample * 26.0f * 1500.0f / 2000000.0f; }
  // A symmetric echo of seven samples peaking in its middle.
  void fish(U32 at, U8 peak) { paint(at, {10, 20, 30, peak, 30, 20, 10}); }
  void paint(U32 at, std::initializer_list<U8> shape) {
    for (U8 v : shape) tvg[at++] = v;
  }
  FISH_TARGET_LIST scan(U32 water = WATER_FRESH, U32 sensitivity = 10) {
    FISH_TARGET_LIST l{};
    l.u8NumberOfTargets = 99;
    l.bSimulatedFishList = TRUE;
    S_FISHMARK_vScanForFish(&l, &d, water, sensitivity);
    return l;
  }
};

class FishScan : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    g_u32SpeedOfSoundInWater = 1500;
  }
};

FISH_TARGET fishAt(U32 depth, U8 size, U8 beam = 1) {
  FISH_TARGET t{};
  t.u32DepthInSamples = depth;
  t.u8Size = size;
  t.beam = beam;
  return t;
}

}  // namespace

TEST(FishTables, ChoiceByBeamFrequencyTransducerAndWater) {
  struct Case {
    U8 beam;
    U32 hz;
    U8 t0, t1;
    U32 water;
    const FISH_SIZING_TABLE* table;
  } cases[] = {
      {0, 50000, 0, 0, WATER_FRESH, &FishThresholdTable50kHzFresh},
      {0, 50000, 11, 0, WATER_SALT_DEEP, &FishThresholdTable50kHzSalt},  // 50 kHz before the transducer
      {0, 83000, 0, 0, WATER_FRESH, &FishThresholdTable83kHzFresh},
      {0, 83000, 0, 0, WATER_SALT_SHALLOW, &FishThresholdTable83kHzSalt},
      {0, 83000, 11, 0, WATER_FRESH, &FishThresholdTable83kHzFreshOMII},
      {0, 83000, 11, 0, WATER_SALT_DEEP, &FishThresholdTable83kHzSaltOMII},
      {0, 83000, 0, 11, WATER_FRESH, &FishThresholdTable83kHzFresh},  // only the down-looking one counts
      {1, 200000, 0, 0, WATER_FRESH, &FishThresholdTable200kHzFresh},
      {1, 200000, 0, 0, WATER_SALT_DEEP, &FishThresholdTable200kHzSalt},
      {1, 50000, 11, 0, WATER_FRESH, &FishThresholdTable200kHzFreshOMII},
      {1, 200000, 11, 0, 7, &FishThresholdTable200kHzSaltOMII},  // any other water is salt
      {2, 455000, 0, 0, WATER_FRESH, &FishThresholdTableQuadBeam455kHzFresh},
      {3, 455000, 0, 0, WATER_SALT_DEEP, &FishThresholdTableQuadBeam455kHzSalt},
      {2, 455000, 0, 3, WATER_FRESH, &FishThresholdTableBroadflank455kHzFresh},
      {3, 455000, 3, 3, WATER_SALT_SHALLOW, &FishThresholdTableBroadflank455kHzSalt},
      {4, 455000, 0, 0, WATER_FRESH, nullptr},
      {BEAM_NONE, 200000, 0, 0, WATER_FRESH, nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(S_FISHMARK_pGetSizingTable(c.beam, c.hz, c.t0, c.t1, c.water), c.table)
        << "beam " << int(c.beam) << " " << c.hz << " Hz, transducers " << int(c.t0) << "/" << int(c.t1) << ", water "
        << c.water;
  // Rows as listed: the first, a middle and the last of a few tables.
  EXPECT_EQ(FishThresholdTable200kHzFresh.Table[10].u8Small, 56);
  EXPECT_EQ(FishThresholdTable200kHzFresh.Table[10].u8Large, 88);
  EXPECT_EQ(FishThresholdTable200kHzSaltOMII.Table[9].u8Medium, 68);
  EXPECT_EQ(FishThresholdTable83kHzSaltOMII.Table[10].u8Small, 7);
  EXPECT_EQ(FishThresholdTable50kHzSalt.Table[0].u8Large, 136);
  EXPECT_EQ(FishThresholdTableBroadflank455kHzSalt.Table[4].u8Small, 124);
  EXPECT_EQ(FishThresholdTable83kHzFreshOMII.u8MaxPeak, 157);
}

TEST(FishTables, SearchDepthOfSaltWaterOnTheLowFrequencyBeam) {
  g_u32SpeedOfSoundInWater = 1500;
  struct Case {
    float metres;
    U8 beam;
    U32 water;
    U32 us;
  } cases[] = {
      {40.0f, 0, WATER_SALT_DEEP, 42666},     // 32 m
      {35.0f, 0, WATER_SALT_DEEP, 40000},     // 28 m raised to 30 m
      {30.0f, 0, WATER_SALT_SHALLOW, 40000},  // 24 m raised to 30 m
      {25.0f, 0, WATER_SALT_DEEP, 33333},     // below 30 m unchanged
      {40.0f, 0, WATER_FRESH, 53333},
      {40.0f, 1, WATER_SALT_DEEP, 53333},
      {0.0f, 1, WATER_FRESH, 0},
      {-3.0f, 1, WATER_FRESH, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(S_FISHMARK_u32SearchMicroSeconds(c.metres, c.beam, c.water), c.us)
        << c.metres << " m beam " << int(c.beam) << " water " << c.water;
}

// Sensitivity 10 in fresh water on the 200 kHz beam: row (56, 72, 88), a
// fish from above 42 to below 218.
TEST_F(FishScan, SizesAtTheEdgesOfTheRow) {
  const struct {
    U8 peak;
    int size;  // -1: no fish
  } cases[] = {{42, -1}, {43, 0}, {72, 0}, {73, 1}, {88, 1}, {89, 2}, {217, 2}, {218, -1}, {255, -1}};
  for (const auto& c : cases) {
    Ping p;
    p.fish(600, c.peak);
    const FISH_TARGET_LIST l = p.scan();
    EXPECT_FALSE(l.bSimulatedFishList);
    if (c.size < 0) {
      EXPECT_EQ(l.u8NumberOfTargets, 0) << "peak " << int(c.peak);
      continue;
    }
    ASSERT_EQ(l.u8NumberOfTargets, 1) << "peak " << int(c.peak);
    const FISH_TARGET& t = l.target[0];
    EXPECT_EQ(t.u8Size, c.size) << "peak " << int(c.peak);
    EXPECT_EQ(t.u8Peak, c.peak);
    EXPECT_EQ(t.u32DepthInSamples, 603u);
    EXPECT_EQ(t.beam, 1);
    EXPECT_TRUE(t.bIdPlusThisFish);
    EXPECT_FALSE(t.bIgnoreThisFish);
    EXPECT_EQ(t.pPreviousInstance, nullptr);
    // The strict window: 1.5 and 10 transmit lengths of 4 cycles of 5 us.
    EXPECT_EQ(t.criteria.u8MinPeakAmplitude, 42);
    EXPECT_EQ(t.criteria.u8MaxPeakAmplitude, 218);
    EXPECT_EQ(t.criteria.u32MinElongationUs, 55u);
    EXPECT_EQ(t.criteria.u32MaxElongationUs, 208u);
    EXPECT_EQ(t.criteria.u32ElongationUs, 7u * 26);
  }
}

TEST_F(FishScan, OnlyAnEchoWithItsPeakInTheMiddleIsAFish) {
  const struct {
    std::vector<U8> shape;
    bool fish;
  } cases[] = {
      {{10, 20, 30, 100, 30, 20, 10}, true},   // ratio 5
      {{10, 100, 30, 30, 30, 20, 10}, false},  // ratio 2
      {{10, 20, 100, 30, 30, 20, 10}, false},  // (2*10+5)/7 = 3
      {{10, 20, 30, 30, 100, 20, 10}, true},   // (4*10+5)/7 = 6
      {{10, 20, 30, 30, 30, 100, 10}, false},  // (5*10+5)/7 = 7
      {{100, 90, 80, 70, 60, 50, 40}, false},  // peak on the first sample
      {{40, 50, 60, 70, 80, 90, 100}, false},  // peak on the last sample
  };
  for (size_t k = 0; k < std::size(cases); k++) {
    Ping p;
    U32 at = 600;
    for (U8 v : cases[k].shape) p.tvg[at++] = v;
    EXPECT_EQ(p.scan().u8NumberOfTargets, cases[k].fish ? 1 : 0) << "case " << k;
  }
}

TEST_F(FishScan, EchoLengthWithinTheWidenedWindow) {
  // 4 cycles of 5 us: accepted from 41 us (55 x 3/4) to 260 us (208 x 5/4):
  // one sample (26 us) is too short, eleven (286 us) too long. (Two samples
  // can never have their peak in the middle.)
  for (U32 length : {1u, 3u, 10u, 11u}) {
    Ping p;
    std::vector<U8> shape(length, 60);
    shape[(length - 1) / 2] = 100;
    U32 at = 600;
    for (U8 v : shape) p.tvg[at++] = v;
    const bool fish = length >= 3 && length <= 10;
    EXPECT_EQ(p.scan().u8NumberOfTargets, fish ? 1 : 0) << length << " samples";
  }
}

TEST_F(FishScan, SearchRangeBetweenTheQuietWaterBelowTheSurfaceAndAboveTheBottom) {
  {
    // No eight quiet samples anywhere above the bottom: nothing is searched.
    Ping p;
    for (U32 i = 0; i < BOTTOM; i++) p.tvg[i] = (i % 7) ? 2 : 0;
    p.fish(600, 100);
    EXPECT_EQ(p.scan().u8NumberOfTargets, 0);
  }
  {
    // An echo in the surface clutter and one touching the bottom echo are
    // no fish; one in the quiet water is.
    Ping p;
    p.paint(10, {110, 120, 130, 140, 130, 120, 110});
    p.fish(800, 100);
    p.paint(BOTTOM - 4, {10, 20, 100, 20});
    const FISH_TARGET_LIST l = p.scan();
    ASSERT_EQ(l.u8NumberOfTargets, 1);
    EXPECT_EQ(l.target[0].u32DepthInSamples, 803u);
  }
  {
    // Without a depth there is no water column to search.
    Ping p;
    p.fish(600, 100);
    p.d.fDepthMetres = 0.0f;
    EXPECT_EQ(p.scan().u8NumberOfTargets, 0);
  }
  {
    // A depth beyond the ping is cut to its last sample.
    Ping p;
    for (U32 i = BOTTOM; i < SAMPLES; i++) p.tvg[i] = 0;
    p.fish(1900, 100);
    p.d.fDepthMetres = 1000.0f;
    EXPECT_EQ(p.scan().u8NumberOfTargets, 1);
  }
}

TEST_F(FishScan, SaltWaterSearchesTheLowFrequencyBeamLessDeep) {
  // 40 m of water: salt water on beam 0 searches to 32 m only.
  const U32 bottom = 2051;  // 40 m at 1500 m/s
  const U32 at31 = 1585, at33 = 1690;
  for (U32 water : {U32(WATER_FRESH), U32(WATER_SALT_DEEP), U32(WATER_SALT_SHALLOW)}) {
    Ping p(0, 83000, 8);
    p.tvg.assign(2200, 0);
    p.d.u32NumberOfSamples = 2200;
    p.d.pu8TvgdData = p.tvg.data();
    for (U32 i = 0; i < 20; i++) p.tvg[i] = 100;
    for (U32 i = bottom; i < 2200; i++) p.tvg[i] = 200;
    p.d.fDepthMetres = 40.0f;
    p.fish(at31, 100);
    p.fish(at33, 120);
    const FISH_TARGET_LIST l = p.scan(water);
    if (water == WATER_FRESH) {
      ASSERT_EQ(l.u8NumberOfTargets, 2);
      EXPECT_EQ(l.target[0].u32DepthInSamples, at33 + 3);
    } else {
      ASSERT_EQ(l.u8NumberOfTargets, 1) << water;
      EXPECT_EQ(l.target[0].u32DepthInSamples, at31 + 3);
    }
    EXPECT_TRUE(l.target[0].bIdPlusThisFish);
    EXPECT_EQ(l.target[0].beam, 0);
  }
}

TEST_F(FishScan, TheSixStrongestLeaveTheScanStrongestFirst) {
  Ping p;
  const U8 peaks[] = {60, 150, 90, 200, 45, 120, 170, 75, 100, 140, 50, 180, 65, 110};
  U32 at = 300;
  for (U8 peak : peaks) {
    p.fish(at, peak);
    at += 60;
  }
  const FISH_TARGET_LIST l = p.scan();
  ASSERT_EQ(l.u8NumberOfTargets, 6);
  const U8 strongest[] = {200, 180, 170, 150, 140, 120};
  for (U32 k = 0; k < 6; k++) EXPECT_EQ(l.target[k].u8Peak, strongest[k]) << k;
}

TEST_F(FishScan, SideBeamsHaveNoDepthLabels) {
  Ping p(2, 455000, 20);
  p.fish(600, 100);
  const FISH_TARGET_LIST l = p.scan();
  ASSERT_EQ(l.u8NumberOfTargets, 1);
  EXPECT_FALSE(l.target[0].bIdPlusThisFish);
  EXPECT_EQ(l.target[0].beam, 2);
}

TEST_F(FishScan, SettingsAndPingsBeyondTheTablesAreLoggedNotFatal) {
  // A sensitivity above 10 (another unit or a script wrote it) is row 10,
  // logged once for the value.
  testing::internal::CaptureStdout();
  Ping p;
  p.fish(600, 43);
  EXPECT_EQ(p.scan(WATER_FRESH, 200).u8NumberOfTargets, 1);
  EXPECT_EQ(p.scan(WATER_FRESH, 0xFFFFFFFF).u8NumberOfTargets, 1);
  EXPECT_EQ(p.scan(WATER_FRESH, 0xFFFFFFFF).u8NumberOfTargets, 1);
  // A ping of a beam without a table.
  p.d.Beam = 7;
  EXPECT_EQ(p.scan().u8NumberOfTargets, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("sensitivity 200 beyond 10"), std::string::npos) << out;
  const size_t first = out.find("sensitivity 4294967295");
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_EQ(out.find("sensitivity 4294967295", first + 1), std::string::npos) << out;
  EXPECT_NE(out.find("Invalid beam 7"), std::string::npos) << out;
  // Row 0 for comparison: peak 43 is no fish there (above 114 x 3 / 4 only).
  p.d.Beam = 1;
  EXPECT_EQ(p.scan(WATER_FRESH, 0).u8NumberOfTargets, 0);
}

TEST_F(FishScan, PingsWithoutSamplesPeriodOrSoundSpeedFindNothingAndDoNotFault) {
  Ping p;
  p.fish(600, 100);
  PING_DESCRIPTOR d = p.d;
  d.u32NumberOfSamples = 0;
  FISH_TARGET_LIST l{};
  S_FISHMARK_vScanForFish(&l, &d, WATER_FRESH, 10);
  EXPECT_EQ(l.u8NumberOfTargets, 0);
  d = p.d;
  d.pu8TvgdData = nullptr;
  S_FISHMARK_vScanForFish(&l, &d, WATER_FRESH, 10);
  EXPECT_EQ(l.u8NumberOfTargets, 0);
  S_FISHMARK_vScanForFish(&l, nullptr, WATER_FRESH, 10);
  EXPECT_EQ(l.u8NumberOfTargets, 0);
  // A period of 0 reads as 26 us, an unknown sound speed as 1463 m/s.
  d = p.d;
  d.u32SamplePeriodMicroSeconds = 0;
  g_u32SpeedOfSoundInWater = 0;
  S_FISHMARK_vScanForFish(&l, &d, WATER_FRESH, 10);
  EXPECT_EQ(l.u8NumberOfTargets, 1);
  // A period far beyond any sonar's: nothing fits, nothing overflows.
  d.u32SamplePeriodMicroSeconds = 0xFFFFFFE6;
  S_FISHMARK_vScanForFish(&l, &d, WATER_FRESH, 10);
  EXPECT_EQ(l.u8NumberOfTargets, 0);
}

// The fish of pings of every kind and length, the bottom a tenth, half or
// nine tenths of the way down, on each beam and its frequencies, in fresh
// and salt water at three sensitivities: every list folds into the
// checksum the scan gave when it was taken.
TEST_F(FishScan, FishOfEveryKindOfPingAsRecorded) {
  struct Case {
    BEAM beam;
    U32 hz;
    U8 cycles;
    U32 water, sensitivity;
  } cases[] = {{0, 50000, 8, WATER_FRESH, 5},       {0, 83000, 20, WATER_SALT_DEEP, 10}, {1, 200000, 4, WATER_FRESH, 10},
               {1, 200000, 12, WATER_SALT_SHALLOW, 0}, {2, 455000, 20, WATER_FRESH, 5},     {3, 455000, 6, WATER_SALT_DEEP, 9}};
  SamplePingHash sum;
  U32 fish = 0;
  for (const Case& c : cases) {
    for (U32 n : SamplePingLengths()) {
      for (int k = 0; k < SP_KINDS; k++) {
        for (U32 tenths : {1u, 5u, 9u}) {
          std::vector<U8> tvg = SamplePing(static_cast<SAMPLE_PING_KIND>(k), n, n + tenths, c.beam);
          PING_DESCRIPTOR d{};
          d.Beam = c.beam;
          d.u32NumberOfSamples = n;
          d.pu8RawSonarData = tvg.data();
          d.pu8TvgdData = tvg.data();
          d.u32SamplePeriodMicroSeconds = PING_SAMPLE_PERIOD_US;
          d.u32TransmitFrequencyHertz = c.hz;
          d.u8TransmitCycles = c.cycles;
          d.fDepthMetres = Ping::metresAt(n * tenths / 10);
          FISH_TARGET_LIST l{};
          S_FISHMARK_vScanForFish(&l, &d, c.water, c.sensitivity);
          sum.value(l.u8NumberOfTargets);
          for (U32 f = 0; f < l.u8NumberOfTargets; f++) {
            const FISH_TARGET& t = l.target[f];
            sum.value(t.u32DepthInSamples);
            sum.value(t.u8Size);
            sum.value(t.u8Peak);
            sum.value(t.beam);
            sum.value(t.bIdPlusThisFish);
            sum.value(t.criteria.u8MinPeakAmplitude);
            sum.value(t.criteria.u8MaxPeakAmplitude);
            sum.value(t.criteria.u32MinElongationUs);
            sum.value(t.criteria.u32MaxElongationUs);
            sum.value(t.criteria.u32ElongationUs);
          }
          fish += l.u8NumberOfTargets;
        }
      }
    }
  }
  EXPECT_GT(fish, 500u);
  // Recorded from the scan before its speed work; a change of the pings
  // (sample_pings.h, the lake scene) records it again, a change of the
  // scan never does.
  EXPECT_EQ(sum.h, 0x112021eafd8c3133ull) << std::hex << sum.h;
}

TEST(FishMerge, SameFishWithinEightSamplesNewOnesAppendedUpToSix) {
  for (U32 sound : {1500u, 1463u}) {
    g_u32SpeedOfSoundInWater = sound;
    FISH_TARGET_LIST have{};
    have.u8NumberOfTargets = 1;
    have.target[0] = fishAt(100, 0, 1);
    FISH_TARGET_LIST add{};
    add.u8NumberOfTargets = 2;
    add.target[0] = fishAt(107, 2, 0);  // 7 apart: the same fish, now large
    add.target[1] = fishAt(92, 1, 3);   // 8 apart: another fish
    S_FISHMARK_vMergeFishTargetLists(&have, &add);
    ASSERT_EQ(have.u8NumberOfTargets, 2) << sound;
    EXPECT_EQ(have.target[0].u32DepthInSamples, 100u);
    EXPECT_EQ(have.target[0].u8Size, 2);
    EXPECT_EQ(have.target[0].beam, 1);
    EXPECT_EQ(have.target[1].u32DepthInSamples, 92u);
    EXPECT_EQ(have.target[1].beam, 3);
    EXPECT_FALSE(have.bSimulatedFishList);
  }
  g_u32SpeedOfSoundInWater = 1500;
  // Ignored fish neither match nor are added.
  FISH_TARGET_LIST have{};
  have.u8NumberOfTargets = 1;
  have.target[0] = fishAt(100, 0);
  have.target[0].bIgnoreThisFish = TRUE;
  FISH_TARGET_LIST add{};
  add.u8NumberOfTargets = 2;
  add.target[0] = fishAt(101, 1);
  add.target[1] = fishAt(300, 2);
  add.target[1].bIgnoreThisFish = TRUE;
  add.bSimulatedFishList = TRUE;
  S_FISHMARK_vMergeFishTargetLists(&have, &add);
  ASSERT_EQ(have.u8NumberOfTargets, 2);
  EXPECT_EQ(have.target[1].u32DepthInSamples, 101u);
  EXPECT_TRUE(have.bSimulatedFishList);
  // A seventh fish does not fit; a simulated list stays simulated.
  FISH_TARGET_LIST full{};
  full.u8NumberOfTargets = 6;
  for (U32 k = 0; k < 6; k++) full.target[k] = fishAt(100 * (k + 1), 0);
  full.bSimulatedFishList = TRUE;
  FISH_TARGET_LIST seventh{};
  seventh.u8NumberOfTargets = 1;
  seventh.target[0] = fishAt(5000, 2);
  S_FISHMARK_vMergeFishTargetLists(&full, &seventh);
  EXPECT_EQ(full.u8NumberOfTargets, 6);
  for (U32 k = 0; k < 6; k++) EXPECT_EQ(full.target[k].u32DepthInSamples, 100 * (k + 1));
  EXPECT_TRUE(full.bSimulatedFishList);
}
