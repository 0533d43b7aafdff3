// One ping through the filter chain (noise cut-off, two-ping filter,
// averaging, time-varied gain, noise removal) and the bottom finder, beside
// one plain pass (a sum) over the same samples.
#include <benchmark/benchmark.h>

#include <vector>

#include "sonar/s_depth.h"
#include "sonar/s_filter.h"
#include "sonar/s_tvg.h"
#include "system/h_database.h"

namespace {

// A 50 kHz ping of n samples: noise of 15 to 30 with a bottom echo 70 %
// down and a weaker second one below it.
struct Ping {
  std::vector<U8> raw, tvg;
  PING_DESCRIPTOR d{};
  explicit Ping(U32 n) : raw(n), tvg(n) {
    U32 x = 1;
    for (U32 i = 0; i < n; i++) {
      x = x * 1103515245 + 12345;
      raw[i] = static_cast<U8>(15 + (x >> 16) % 16);
    }
    for (U32 i = n * 7 / 10; i < n * 7 / 10 + n / 40; i++) raw[i] = 230;
    for (U32 i = n * 9 / 10; i < n * 9 / 10 + n / 80; i++) raw[i] = 150;
    d.Beam = 0;
    d.u32NumberOfSamples = n;
    d.pu8RawSonarData = raw.data();
    d.pu8TvgdData = tvg.data();
    d.u32SamplePeriodMicroSeconds = PING_SAMPLE_PERIOD_US;
    d.u32TransmitFrequencyHertz = 50000;
    d.u8NoiseLevel = 20;
    d.u8PeakNoiseLevel = 30;
  }
};

void BM_FilterChainAndBottom(benchmark::State& state) {
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueU32(FCID("YSNF"), 25, P_NORMAL);
  S_DEPTH_vInit();
  Ping p(static_cast<U32>(state.range(0)));
  U32 ts = 0;
  for (auto _ : state) {
    U32 cutoff = 0;
    vFilterSonarData(&p.d, &cutoff);
    S_TVG_TvgRawSonar(&p.d, S_FILTER_pu8ExpAveragedData(), p.d.pu8TvgdData, 5, TRUE, WATER_FRESH, 0);
    S_FILTER_vNoiseRemoval(p.d.u32NumberOfSamples, p.d.pu8RawSonarData, p.d.pu8TvgdData, p.d.pu8TvgdData,
                           static_cast<U8>(cutoff));
    p.d.u32TimeStampMilliSeconds = ts += 100;
    benchmark::DoNotOptimize(S_DEPTH_u32FindDepth(&p.d, 0, 0));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FilterChainAndBottom)->Arg(2000)->Arg(10000)->Arg(55000);

// Baseline: the sum of the same samples.
void BM_SumBaseline(benchmark::State& state) {
  Ping p(static_cast<U32>(state.range(0)));
  for (auto _ : state) {
    U32 sum = 0;
    for (U8 s : p.raw) sum += s;
    benchmark::DoNotOptimize(sum);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SumBaseline)->Arg(2000)->Arg(10000)->Arg(55000);

}  // namespace
