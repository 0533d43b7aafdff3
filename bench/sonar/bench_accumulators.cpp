// A 55,000-sample ping merged into its beam's accumulator, a display column
// taken out of it, and the fish scan of such a ping, beside one plain pass
// (a running maximum) over the same samples.
#include <benchmark/benchmark.h>

#include <vector>

#include "pelvar_test.h"
#include "sonar/s_fishmark.h"
#include "sonar/t_n_process.h"
#include "sonar/t_n_process_acc.h"
#include "system/h_database.h"

namespace {

constexpr U32 SAMPLES = PING_MAX_SAMPLES;

// A right-beam ping (merged from its own gain-corrected samples): noise
// with quiet stretches, a few fish-like echoes and the bottom 80 % down.
struct Ping {
  std::vector<U8> raw, tvg;
  PING_DESCRIPTOR d{};
  Ping() : raw(SAMPLES), tvg(SAMPLES) {
    U32 x = 1;
    for (U32 i = 0; i < SAMPLES; i++) {
      x = x * 1103515245 + 12345;
      tvg[i] = ((i / 64) % 3 == 0) ? 0 : static_cast<U8>((x >> 16) % 40);
    }
    for (U32 at = 2000; at < SAMPLES * 8 / 10; at += 3000) {
      const U8 shape[] = {30, 60, 90, 120, 90, 60, 30};
      for (U32 k = 0; k < 7; k++) tvg[at + k] = shape[k];
      for (U32 k = 7; k < 20; k++) tvg[at + k] = 0;
      for (U32 k = 1; k <= 8; k++) tvg[at - k] = 0;
    }
    for (U32 i = SAMPLES * 8 / 10; i < SAMPLES * 8 / 10 + 500; i++) tvg[i] = 220;
    d.Beam = 3;
    d.u32NumberOfSamples = SAMPLES;
    d.pu8RawSonarData = raw.data();
    d.pu8TvgdData = tvg.data();
    d.u32SamplePeriodMicroSeconds = PING_SAMPLE_PERIOD_US;
    d.u32TransmitFrequencyHertz = 455000;
    d.u8TransmitCycles = 20;
    d.fDepthMetres = SAMPLES * 8 / 10 * 26.0f * 1463.0f / 2000000.0f;
  }
};

void vSetUp() {
  pelvar_bench_base();
  H_DATABASE_vInit();
  vInitializeAccumulators();
}

// Merging into a half that already holds a ping of the same length: a
// maximum per sample and the real-time copy.
void BM_AccumulatorMerge(benchmark::State& state) {
  vSetUp();
  Ping p;
  vPlaceInAccumulator(3, &p.d, nullptr);
  for (auto _ : state) {
    vPlaceInAccumulator(3, &p.d, nullptr);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * SAMPLES);
}
BENCHMARK(BM_AccumulatorMerge);

// A merge and a take: the slot of 2048 samples, a 600-cell main column and
// the fish list.
void BM_AccumulatorMergeAndTake(benchmark::State& state) {
  vSetUp();
  Ping p;
  std::vector<U8> store(2048), column(600);
  TSU_STORE_COLUMN slot{};
  slot.au8Data = store.data();
  slot.u32TSUDataLength = 2048;
  FISH_TARGET_LIST fish{};
  BOOLEAN noise = FALSE;
  for (auto _ : state) {
    vPlaceInAccumulator(3, &p.d, nullptr);
    benchmark::DoNotOptimize(T_N_PROCESS_eGetDataForDisplay(3, &slot, column.data(), 0, SAMPLES, nullptr, 0, 0,
                                                            nullptr, 0, 0, &fish, 600, 0, 0, FALSE, &noise));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * SAMPLES);
}
BENCHMARK(BM_AccumulatorMergeAndTake);

void BM_FishScan(benchmark::State& state) {
  vSetUp();
  Ping p;
  FISH_TARGET_LIST fish{};
  for (auto _ : state) {
    S_FISHMARK_vScanForFish(&fish, &p.d, WATER_FRESH, 10);
    benchmark::DoNotOptimize(fish.u8NumberOfTargets);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * SAMPLES);
}
BENCHMARK(BM_FishScan);

// Baseline: the running maximum of the same samples into a second buffer.
void BM_OnePassBaseline(benchmark::State& state) {
  Ping p;
  std::vector<U8> into(SAMPLES, 10);
  for (auto _ : state) {
    for (U32 i = 0; i < SAMPLES; i++) into[i] = into[i] > p.tvg[i] ? into[i] : p.tvg[i];
    benchmark::DoNotOptimize(into.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * SAMPLES);
}
BENCHMARK(BM_OnePassBaseline);

}  // namespace
