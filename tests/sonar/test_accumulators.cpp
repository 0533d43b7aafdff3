// The per-beam accumulators: merging by maximum, the first ping after a take
// copied, the states a take reports, time stamps, the smoothed depth, the
// column-store slot and its factor, imaging columns in terrain mode, the
// real-time strip and the raw 360 store.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "pelvar_task_test.h"
#include "sonar/s_filter.h"
#include "sonar/t_n_process.h"
#include "sonar/t_n_process_acc.h"

namespace {

constexpr U32 STORE_LENGTH = 2048;

// A processed ping of one beam. Beams 0 and 1 are merged from the display
// gain buffer, so the samples are put there too when the ping is placed.
struct Ping {
  std::vector<U8> raw, tvg;
  PING_DESCRIPTOR d{};
  Ping(BEAM beam, U32 n, U8 level) : raw(n), tvg(n, level) {
    d.Beam = beam;
    d.u32NumberOfSamples = n;
    d.pu8RawSonarData = raw.data();
    d.pu8TvgdData = tvg.data();
    d.u32SamplePeriodMicroSeconds = PING_SAMPLE_PERIOD_US;
  }
  Ping& depthSamples(U32 n) {  // a depth of n samples at 1500 m/s
    d.fDepthMetres = n * 26.0f * 1500.0f / 2000000.0f;
    return *this;
  }
  void place(const FISH_TARGET_LIST* fish = nullptr) {
    if (d.Beam <= 1) std::copy(tvg.begin(), tvg.end(), S_FILTER_pu8TmpTvgData());
    vPlaceInAccumulator(d.Beam, &d, fish);
  }
};

// A column-store slot with its own buffer.
struct Slot {
  std::vector<U8> data = std::vector<U8>(STORE_LENGTH, 0xEE);
  TSU_STORE_COLUMN c{};
  Slot() {
    c.au8Data = data.data();
    c.u32TSUDataLength = STORE_LENGTH;
  }
};

// One take with a zoom column at full resolution over the first `n`
// samples (a copy of the half) and, with a slot, a main column of `mainSize`
// cells over `mainSamples` samples.
struct Take {
  ACCUMULATOR_STATUS e;
  std::vector<U8> zoom, main;
  FISH_TARGET_LIST fish{};
  BOOLEAN noise = 2;
  Take(BEAM beam, U32 n, BOOLEAN force = FALSE, Slot* slot = nullptr, U32 mainSamples = 0, U32 mainSize = 0,
       U32 mainOffset = 0)
      : zoom(n, 0xEE), main(mainSize, 0xEE) {
    fish.u8NumberOfTargets = 99;
    e = T_N_PROCESS_eGetDataForDisplay(beam, slot ? &slot->c : nullptr, slot && mainSize ? main.data() : nullptr,
                                       mainOffset, mainSamples, zoom.data(), 0, n, nullptr, 0, 0, &fish, mainSize, n,
                                       0, force, &noise);
  }
};

FISH_TARGET_LIST oneFish(U32 depth, U8 size) {
  FISH_TARGET_LIST l{};
  l.u8NumberOfTargets = 1;
  l.target[0].u32DepthInSamples = depth;
  l.target[0].u8Size = size;
  return l;
}

class Accumulators : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    g_u32SpeedOfSoundInWater = 1500;
    vInitializeAccumulators();
  }
};

}  // namespace

TEST_F(Accumulators, MergeByMaximumKeepsTheLongerPingsTail) {
  for (BEAM beam : {BEAM(1), BEAM(3)}) {
    Ping a(beam, 1000, 0);
    for (U32 i = 0; i < 1000; i++) a.tvg[i] = static_cast<U8>(i % 200);
    Ping b(beam, 800, 0);
    for (U32 i = 0; i < 800; i++) b.tvg[i] = static_cast<U8>(199 - i % 200);
    a.place();
    b.place();
    const Take t(beam, 1000);
    ASSERT_EQ(t.e, ACCUMULATOR_HAD_NEW_DATA);
    for (U32 i = 0; i < 800; i++) ASSERT_EQ(t.zoom[i], std::max(a.tvg[i], b.tvg[i])) << "beam " << int(beam) << " " << i;
    for (U32 i = 800; i < 1000; i++) ASSERT_EQ(t.zoom[i], a.tvg[i]) << i;
  }
}

TEST_F(Accumulators, LowBeamsMergeTheDisplayGainImagingBeamsTheirOwnSamples) {
  // Beam 1 takes the display-gain buffer, not the ping's own gain; beam 2
  // of the Plumbscan-only transducers likewise; beam 2 of others its own.
  const struct {
    BEAM beam;
    U8 transducer;
    bool displayGain;
  } cases[] = {{0, 0, true}, {1, 0, true}, {2, 17, true}, {2, 5, false}, {3, 17, false}};
  for (const auto& c : cases) {
    vInitializeAccumulators();
    Ping p(c.beam, 100, 40);
    p.d.u8Transducer = c.transducer;
    std::fill(S_FILTER_pu8TmpTvgData(), S_FILTER_pu8TmpTvgData() + 100, 90);
    vPlaceInAccumulator(c.beam, &p.d, nullptr);
    const Take t(c.beam, 100);
    EXPECT_EQ(t.zoom[50], c.displayGain ? 90 : 40) << "beam " << int(c.beam) << " transducer " << int(c.transducer);
  }
}

TEST_F(Accumulators, FirstPingAfterATakeIsCopiedNotMerged) {
  Ping(3, 500, 200).place();
  EXPECT_EQ(Take(3, 500).e, ACCUMULATOR_HAD_NEW_DATA);
  Ping(3, 500, 200).place();  // into the other half
  EXPECT_EQ(Take(3, 500).e, ACCUMULATOR_HAD_NEW_DATA);
  // Both halves still hold 200s; the next ping finds its half emptied.
  Ping(3, 300, 50).place();
  const Take t(3, 500);
  for (U32 i = 0; i < 300; i++) ASSERT_EQ(t.zoom[i], 50) << i;
  for (U32 i = 300; i < 500; i++) ASSERT_EQ(t.zoom[i], 0) << "beyond the half's samples " << i;
}

TEST_F(Accumulators, TakeStatesNoDataNewDataNoNewDataAndForcedRedraw) {
  // Nothing since the start.
  EXPECT_EQ(Take(1, 10).e, ACCUMULATOR_HAD_NO_DATA);
  // A ping with a fish.
  Ping p(1, 400, 120);
  p.d.u32TimeStampMilliSeconds = 5000;
  p.d.u32PingIndex = 77;
  const FISH_TARGET_LIST fish = oneFish(100, 2);
  p.place(&fish);
  Slot slot;
  const Take first(1, 400, FALSE, &slot, 400, 100);
  EXPECT_EQ(first.e, ACCUMULATOR_HAD_NEW_DATA);
  EXPECT_EQ(first.fish.u8NumberOfTargets, 1);
  EXPECT_EQ(first.main, std::vector<U8>(100, 120));
  EXPECT_EQ(slot.c.u32TimeStamp, 5000u);
  EXPECT_EQ(slot.c.u32PingIndex, 77u);
  // No ping since: nothing written anywhere.
  Slot untouched;
  const Take none(1, 400, FALSE, &untouched, 400, 100);
  EXPECT_EQ(none.e, ACCUMULATOR_HAD_NO_NEW_DATA);
  EXPECT_EQ(none.zoom, std::vector<U8>(400, 0xEE));
  EXPECT_EQ(none.main, std::vector<U8>(100, 0xEE));
  EXPECT_EQ(none.fish.u8NumberOfTargets, 99);
  EXPECT_EQ(untouched.data, std::vector<U8>(STORE_LENGTH, 0xEE));
  EXPECT_EQ(untouched.c.u8SampleFactor, 0);
  EXPECT_FALSE(none.noise);
  // A forced take draws the last half again, without the fish, time stamp
  // or ping index.
  Slot again;
  const Take forced(1, 400, TRUE, &again, 400, 100);
  EXPECT_EQ(forced.e, ACCUMULATOR_HAD_NEW_DATA);
  EXPECT_EQ(forced.zoom, std::vector<U8>(400, 120));
  EXPECT_EQ(forced.main, std::vector<U8>(100, 120));
  EXPECT_EQ(forced.fish.u8NumberOfTargets, 0);
  EXPECT_EQ(again.c.u32TimeStamp, 0u);
  EXPECT_EQ(again.c.u32PingIndex, 0u);
  EXPECT_EQ(Take(1, 400).e, ACCUMULATOR_HAD_NO_NEW_DATA);
  // A blank column empties both halves.
  {
    L_MUTEX_Hold hold(T_N_PROCESS_resAccumulator(1));
    vClearAccumulator(1, TRUE);
  }
  EXPECT_EQ(Take(1, 400).e, ACCUMULATOR_HAD_NO_DATA);
  // So does clearing them all; a forced take of nothing gives an empty slot
  // and zeros, and still counts as new data.
  Ping(1, 400, 120).place();
  EXPECT_EQ(Take(1, 400).e, ACCUMULATOR_HAD_NEW_DATA);
  T_N_PROCESS_vClearAllAccumulators();
  EXPECT_EQ(Take(1, 400).e, ACCUMULATOR_HAD_NO_DATA);
  Slot empty;
  const Take nothing(1, 400, TRUE, &empty, 400, 100);
  EXPECT_EQ(nothing.e, ACCUMULATOR_HAD_NEW_DATA);
  EXPECT_EQ(empty.c.u8SampleFactor, 1);
  EXPECT_EQ(empty.c.u32SamplesInStore, 0u);
  EXPECT_EQ(nothing.zoom, std::vector<U8>(400, 0));
  EXPECT_EQ(nothing.main, std::vector<U8>(100, 0));
  // Beams without an accumulator have no data.
  EXPECT_EQ(Take(BEAM_NONE, 10).e, ACCUMULATOR_HAD_NO_DATA);
  EXPECT_EQ(Take(4, 10, TRUE).e, ACCUMULATOR_HAD_NO_DATA);
}

TEST_F(Accumulators, ColumnGathersItsPingsFishAndKeepsTheFirstStamp) {
  Ping p(2, 100, 10);
  p.d.u32TimeStampMilliSeconds = 10;  // recording index 0: live
  const FISH_TARGET_LIST fish = oneFish(50, 1);
  p.place(&fish);
  Ping q(2, 100, 10);
  q.d.u32TimeStampMilliSeconds = 20;
  q.d.u32PingIndex = 9;
  const FISH_TARGET_LIST other = oneFish(80, 0);
  q.place(&other);
  Slot slot;
  const Take t(2, 100, FALSE, &slot, 100, 0);
  EXPECT_EQ(t.fish.u8NumberOfTargets, 2);
  EXPECT_EQ(slot.c.u32TimeStamp, 10u);  // the first ping's
  EXPECT_EQ(slot.c.u32PingIndex, 9u);   // the first one that has an index
}

TEST_F(Accumulators, OverwriteTakesTheNewestPingWhole) {
  Ping a(2, 600, 200);
  a.d.u32TimeStampMilliSeconds = 100;
  a.d.u32PingIndex = 1;
  a.depthSamples(800);
  a.place();
  Ping b(2, 400, 30);
  b.d.u32TimeStampMilliSeconds = 200;
  b.d.u32PingIndex = 2;
  b.depthSamples(1600);
  vOverwriteAccumulator(2, &b.d);
  EXPECT_EQ(T_N_PROCESS_u32GetSmoothedDepthInSamples(2), 1600u);  // not smoothed
  Slot slot;
  const Take t(2, 600, FALSE, &slot, 600, 0);
  EXPECT_EQ(std::count(t.zoom.begin(), t.zoom.begin() + 400, 30), 400);
  EXPECT_EQ(std::count(t.zoom.begin() + 400, t.zoom.end(), 0), 200);  // the half is the new ping only
  EXPECT_EQ(slot.c.u32TimeStamp, 200u);
  EXPECT_EQ(slot.c.u32PingIndex, 2u);
}

TEST_F(Accumulators, SmoothedDepth) {
  const struct {
    U32 depth;
    BOOLEAN simulated;
    U32 smoothed;
  } steps[] = {
      {800, FALSE, 800},    // the first depth is taken as it is
      {0, FALSE, 800},      // a ping without depth keeps it
      {1600, FALSE, 900},   // (7 x 800 + 1600) / 8
      {1600, TRUE, 1600},   // a simulated ping sets it at once
      {0, TRUE, 0},         // even to nothing
      {400, FALSE, 400},    // and from nothing the next depth is taken
  };
  for (const auto& s : steps) {
    Ping p(0, 100, 1);
    p.depthSamples(s.depth);
    p.d.bSimulated = s.simulated;
    p.place();
    EXPECT_EQ(T_N_PROCESS_u32GetSmoothedDepthInSamples(0), s.smoothed) << s.depth;
  }
  Slot slot;
  Take(0, 100, FALSE, &slot, 100, 10);
  EXPECT_EQ(slot.c.u32SmoothedDepthInSamples, 400u);
  EXPECT_FLOAT_EQ(slot.c.fDepthMetres, 400 * 26.0f * 1500.0f / 2000000.0f);
  EXPECT_EQ(T_N_PROCESS_u32GetSmoothedDepthInSamples(BEAM_NONE), 0u);
}

TEST_F(Accumulators, SlotFactorKeepsTheLargestOfEachGroup) {
  const struct {
    U32 samples;
    U8 factor;
    U32 stored;
  } cases[] = {{1000, 1, 1000}, {2048, 1, 2048}, {2049, 2, 1024}, {4096, 2, 2048}, {55000, 27, 2037}};
  for (const auto& c : cases) {
    Ping p(1, c.samples, 0);
    p.tvg[c.samples - 1] = 250;  // a lone echo at the very end
    p.tvg[c.samples / 2] = 180;
    p.place();
    Slot slot;
    const Take t(1, 0, FALSE, &slot, c.samples, 100);
    ASSERT_EQ(t.e, ACCUMULATOR_HAD_NEW_DATA);
    EXPECT_EQ(slot.c.u8SampleFactor, c.factor) << c.samples;
    EXPECT_EQ(slot.c.u32SamplesInStore, c.stored) << c.samples;
    EXPECT_EQ(slot.c.u32TSUDataLength, STORE_LENGTH);
    const auto stored = slot.data.begin() + c.stored;
    // Both echoes survive, the one on the last sample too: the groups are a
    // little longer than the factor and the last one reaches the end.
    EXPECT_EQ(std::count(slot.data.begin(), stored, 180), 1) << c.samples;
    EXPECT_EQ(std::count(slot.data.begin(), stored, 250), 1) << c.samples;
    EXPECT_TRUE(std::all_of(stored, slot.data.end(), [](U8 v) { return v == 0xEE; })) << "past the stored samples";
    EXPECT_EQ(std::count(t.main.begin(), t.main.end(), 180), 1) << c.samples;
  }
  // A store without a buffer gets no samples.
  Ping(1, 3000, 9).place();
  TSU_STORE_COLUMN bare{};
  bare.u32TSUDataLength = STORE_LENGTH;
  BOOLEAN noise = FALSE;
  EXPECT_EQ(T_N_PROCESS_eGetDataForDisplay(1, &bare, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, 0, nullptr, 0, 0, 0,
                                           FALSE, &noise),
            ACCUMULATOR_HAD_NEW_DATA);
  EXPECT_EQ(bare.u32SamplesInStore, 0u);
}

TEST_F(Accumulators, MainZoomAndPlumbscanColumnsFromTheirSpans) {
  Ping p(1, 6000, 0);
  for (U32 i = 0; i < 6000; i++) p.tvg[i] = static_cast<U8>(i / 30);
  p.place();
  Slot slot;  // factor 3: 2000 stored samples
  std::vector<U8> main(100), zoom(50), plumb(20);
  BOOLEAN noise = TRUE;
  ASSERT_EQ(T_N_PROCESS_eGetDataForDisplay(1, &slot.c, main.data(), 3000, 3000, zoom.data(), 1000, 50, plumb.data(),
                                           5990, 20, nullptr, 100, 50, 20, FALSE, &noise),
            ACCUMULATOR_HAD_NEW_DATA);
  EXPECT_FALSE(noise);
  EXPECT_EQ(slot.c.u8SampleFactor, 3);
  // Main: from stored sample 1000 (sample 3000), 1000 stored samples onto
  // 100 cells, each the maximum of its group.
  EXPECT_EQ(main[0], 3000 / 30 + 10 * 3 / 30);
  EXPECT_EQ(main[99], 5999 / 30);
  // Zoom at full resolution; Plumbscan beyond the data ends in zeros.
  for (U32 k = 0; k < 50; k++) ASSERT_EQ(zoom[k], (1000 + k) / 30) << k;
  for (U32 k = 0; k < 10; k++) EXPECT_EQ(plumb[k], (5990 + k) / 30) << k;
  for (U32 k = 10; k < 20; k++) EXPECT_EQ(plumb[k], 0) << k;
}

TEST_F(Accumulators, NoiseFlagMarksTheHalfItsPingsWentInto) {
  T_N_PROCESS_vSetNoiseTooHighFlag(1, TRUE);
  EXPECT_TRUE(T_N_PROCESS_bNoiseTooHighFlag(1));
  EXPECT_FALSE(T_N_PROCESS_bNoiseTooHighFlag(0));
  Ping(1, 100, 5).place();
  T_N_PROCESS_vSetNoiseTooHighFlag(1, FALSE);
  Ping(1, 100, 5).place();  // the flag being clear does not clear the half's
  Slot slot;
  const Take noisy(1, 100, FALSE, &slot, 100, 0);
  EXPECT_TRUE(noisy.noise);
  EXPECT_TRUE(slot.c.bNoiseTooHighForBlend);
  EXPECT_TRUE(Take(1, 100).noise);  // no new data: the half read last
  Ping(1, 100, 5).place();
  EXPECT_FALSE(Take(1, 100).noise);  // the other half was emptied clean
}

TEST_F(Accumulators, HeadingFromCompassFirstThenGps) {
  // Each step writes one more heading item, then takes a column.
  const struct {
    FOURCHARID item;  // 0: none written
    float value;
    HEADING_SOURCE source;
    float heading;
  } steps[] = {
      {0, 0.0f, HEADING_SOURCE_NO_DATA, 0.0f},
      {FCID("IHDG"), 45.0f, HEADING_SOURCE_GPS, 45.0f},
      {FCID("IHDC"), 90.0f, HEADING_SOURCE_COMPASS, 90.0f},
      {FCID("ICHT"), 120.0f, HEADING_SOURCE_COMPASS, 120.0f},
  };
  for (const auto& step : steps) {
    if (step.item) H_DATABASE_bUpdateEverythingFloat(step.item, step.value, P_NORMAL, D_FLOAT, nullptr, DB_TIMEOUT_NEVER);
    Ping(1, 100, 5).place();
    Slot slot;
    Take(1, 10, FALSE, &slot, 100, 0);
    EXPECT_EQ(slot.c.HeadingSource, step.source) << step.value;
    EXPECT_FLOAT_EQ(slot.c.fHeadingTrueDegrees, step.heading);
  }
}

TEST_F(Accumulators, ImagingColumnsStartAtTheBottomInTerrainMode) {
  T_N_PROCESS_vSetMSSState(2);  // every column of beams 2 and 3 is an imaging column
  auto column = [](U32 bottom, BOOLEAN terrain) {
    T_N_PROCESS_vSetTerrainMode(terrain);
    Ping p(2, 2000, 0);
    for (U32 i = 0; i < 2000; i++) p.tvg[i] = static_cast<U8>(1 + i / 10);
    p.depthSamples(bottom).place();
    Slot slot;
    return Take(2, 0, FALSE, &slot, 1000, 100).main;
  };
  // Samples 0..999 onto 100 cells: the first cell holds 0..10.
  const std::vector<U8> plain = column(1500, FALSE);
  EXPECT_EQ(plain[0], 1 + 10 / 10);
  EXPECT_EQ(plain[99], 1 + 1000 / 10);
  // The bottom beyond the span: nothing to show.
  const std::vector<U8> deep = column(1500, TRUE);
  EXPECT_EQ(deep, std::vector<U8>(100, 0));
  // The bottom at 500: samples 500..999 fill the column, the first cell
  // holding 500..505.
  const std::vector<U8> shallow = column(500, TRUE);
  EXPECT_EQ(shallow[0], 1 + 505 / 10);
  EXPECT_EQ(shallow[99], 1 + 1000 / 10);
  // A 2D beam's column is not an imaging column.
  T_N_PROCESS_vSetTerrainMode(TRUE);
  Ping p(1, 2000, 7);
  p.depthSamples(1500).place();
  Slot slot;
  EXPECT_EQ(Take(1, 0, FALSE, &slot, 1000, 100).main, std::vector<U8>(100, 7));
}

TEST_F(Accumulators, SharpenSettingBeyondTheFiltersIsTheStrongest) {
  T_N_PROCESS_vSetMSSState(2);
  // The same ping four times: the filter's three rows then all hold it, so
  // the fourth column no longer depends on what went before.
  auto sharpened = [](U32 filter) {
    T_N_PROCESS_vSetSideScanFilter(filter);
    std::vector<U8> c;
    for (U32 n = 0; n < 4; n++) {
      Ping p(3, 300, 0);
      for (U32 i = 0; i < 300; i++) p.tvg[i] = static_cast<U8>((i * 37) % 256);
      p.place();
      Slot slot;
      c = Take(3, 0, FALSE, &slot, 300, 300).main;
    }
    return c;
  };
  testing::internal::CaptureStdout();
  const std::vector<U8> strongest = sharpened(SHARP_FILTER_1H);
  const std::vector<U8> beyond = sharpened(9);
  const std::vector<U8> beyondAgain = sharpened(9);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(beyond, strongest);
  EXPECT_EQ(beyondAgain, strongest);
  EXPECT_NE(sharpened(NO_FILTER), strongest);
  const size_t first = out.find("side-scan sharpen 9 beyond 3");
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_EQ(out.find("side-scan sharpen 9", first + 1), std::string::npos) << "logged once";
}

TEST_F(Accumulators, RealTimeStripShowsTheNewestPingAlways) {
  Ping(1, 300, 10).place();
  Ping(1, 200, 99).place();
  std::vector<U8> strip(300, 0xEE);
  T_N_PROCESS_vGetRtsDataForDisplay(1, strip.data(), 0, 300, 300);
  EXPECT_EQ(std::count(strip.begin(), strip.begin() + 200, 99), 200);
  EXPECT_EQ(std::count(strip.begin() + 200, strip.end(), 0), 100);  // unmerged: the newest ping only
  Take(1, 300);
  T_N_PROCESS_vClearAllAccumulators();
  std::fill(strip.begin(), strip.end(), 0xEE);
  T_N_PROCESS_vGetRtsDataForDisplay(1, strip.data(), 100, 100, 50);
  EXPECT_EQ(std::count(strip.begin(), strip.begin() + 50, 99), 50);
  EXPECT_EQ(std::count(strip.begin() + 50, strip.end(), 0xEE), 250);
  T_N_PROCESS_vGetRtsDataForDisplay(1, nullptr, 0, 300, 300);  // nothing to do
  T_N_PROCESS_vGetRtsDataForDisplay(9, strip.data(), 0, 300, 50);
  EXPECT_EQ(std::count(strip.begin(), strip.begin() + 50, 0), 50);
}

TEST_F(Accumulators, Raw360StoreKeepsColumnsUntilCleared) {
  std::vector<U8> dest(100, 0xEE);
  auto fetch = [&](U32 column) {
    std::fill(dest.begin(), dest.end(), 0xEE);
    T_N_PROCESS_vFetchMssRtsDataForDisplay(dest.data(), 0, 100, 100, column);
    return dest;
  };
  Ping(2, 100, 44).place();
  // Without a destination nothing is stored.
  T_N_PROCESS_vRefreshMssRtsDataForDisplay(2, nullptr, 0, 100, 100, 5);
  EXPECT_EQ(fetch(5), std::vector<U8>(100, 0));
  T_N_PROCESS_vRefreshMssRtsDataForDisplay(2, dest.data(), 0, 100, 100, 5);
  EXPECT_EQ(dest, std::vector<U8>(100, 44));
  T_N_PROCESS_vRefreshMssRtsDataForDisplay(2, dest.data(), 0, 100, 100, MSS_STORE_COLUMNS - 1);
  EXPECT_EQ(fetch(5), std::vector<U8>(100, 44));
  EXPECT_EQ(fetch(MSS_STORE_COLUMNS - 1), std::vector<U8>(100, 44));
  EXPECT_EQ(fetch(6), std::vector<U8>(100, 0));
  // A column outside the store is logged and not stored; it reads empty.
  testing::internal::CaptureStdout();
  T_N_PROCESS_vRefreshMssRtsDataForDisplay(2, dest.data(), 0, 100, 100, MSS_STORE_COLUMNS);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("360 store: column 1600"), std::string::npos);
  EXPECT_EQ(fetch(MSS_STORE_COLUMNS), std::vector<U8>(100, 0));
  T_N_PROCESS_vClearMssBuffer();
  EXPECT_EQ(fetch(5), std::vector<U8>(100, 0));
  EXPECT_EQ(fetch(MSS_STORE_COLUMNS - 1), std::vector<U8>(100, 0));
}

TEST_F(Accumulators, OversizedAndMissingPingsAreCutOrIgnored) {
  // A ping claiming more than 55,000 samples is cut to the room.
  std::vector<U8> big(70000, 8);
  PING_DESCRIPTOR d{};
  d.Beam = 3;
  d.u32NumberOfSamples = 70000;
  d.pu8TvgdData = big.data();
  vPlaceInAccumulator(3, &d, nullptr);
  Slot slot;
  Take(3, 0, FALSE, &slot, 0, 0);
  EXPECT_EQ(slot.c.u8SampleFactor, 27);
  EXPECT_EQ(slot.c.u32SamplesInStore, 2037u);
  vOverwriteAccumulator(3, &d);
  Take(3, 0, FALSE, &slot, 0, 0);
  EXPECT_EQ(slot.c.u32SamplesInStore, 2037u);
  // Other beams and missing pings change nothing.
  vPlaceInAccumulator(BEAM_NONE, &d, nullptr);
  vPlaceInAccumulator(3, nullptr, nullptr);
  vOverwriteAccumulator(7, &d);
  d.pu8TvgdData = nullptr;
  vPlaceInAccumulator(3, &d, nullptr);
  vOverwriteAccumulator(3, &d);
  EXPECT_EQ(Take(3, 0).e, ACCUMULATOR_HAD_NO_NEW_DATA);
}
