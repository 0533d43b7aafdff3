// A tide curve of 100 samples 15 minutes apart over a station of 150
// constituents (node factors refreshed every half hour of predicted time),
// beside the same 100 samples computed by a plain sum of 150 cosines in
// double precision, in the same run. Goal: the curve well under 1 ms.
#include <benchmark/benchmark.h>

#include <cmath>

#include "chartkit/tide/tc_noaa.h"
#include "tc_bench_station.h"

namespace {

constexpr int CURVE_SAMPLES = 100;
constexpr U32 CURVE_STEP = 900;

void BM_TideCurve100Of150(benchmark::State& state) {
  static TcBenchStation st;
  SLONG heights[CURVE_SAMPLES];
  U32 t = 631152000;
  for (auto _ : state) {
    compute_primary_tide_array(&st.s, t, CURVE_STEP, CURVE_SAMPLES, heights);
    if (heights[0] == 0 && heights[CURVE_SAMPLES - 1] == 0) state.SkipWithError("no curve");
    benchmark::DoNotOptimize(heights[CURVE_SAMPLES - 1]);
    t += 86400;
  }
}
BENCHMARK(BM_TideCurve100Of150)->Unit(benchmark::kMicrosecond);

void BM_BaselineDoubleCurve100Of150(benchmark::State& state) {
  static TcBenchStation st;
  double heights[CURVE_SAMPLES];
  double t = 631152000;
  for (auto _ : state) {
    for (int k = 0; k < CURVE_SAMPLES; k++) {
      const double at = t + k * (double)CURVE_STEP;
      double h = 500;
      for (int i = 0; i < st.COMPONENTS; i++) h += st.amplitude[i] * std::cos(st.speed[i] * at + st.phase[i]);
      heights[k] = h;
    }
    benchmark::DoNotOptimize(heights[CURVE_SAMPLES - 1]);
    t += 86400;
  }
}
BENCHMARK(BM_BaselineDoubleCurve100Of150)->Unit(benchmark::kMicrosecond);

}  // namespace
