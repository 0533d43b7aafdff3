// A tide curve of 100 samples 15 minutes apart over a station of 150
// constituents (node factors refreshed every half hour of predicted time),
// beside the same 100 samples computed by a plain sum of 150 cosines in
// double precision, in the same run. Goal: the curve well under 1 ms.
#include <benchmark/benchmark.h>

#include <cmath>

#include "chartkit/tide/tc_noaa.h"

namespace {

constexpr int CURVE_COMPONENTS = 150, CURVE_SAMPLES = 100;
constexpr U32 CURVE_STEP = 900;

struct CurveStation {
  tide_component comp[CURVE_COMPONENTS];
  HARMONIC_STATION s;
  double amplitude[CURVE_COMPONENTS], speed[CURVE_COMPONENTS], phase[CURVE_COMPONENTS];
  CurveStation() {
    int row = 0;
    for (int i = 0; i < CURVE_COMPONENTS; i++, row++) {
      if (row == 65 || row == 68) row += row == 68 ? 3 : 1;
      row %= TC_CONSTITUENTS;
      comp[i] = {(fixed)((i * 2731) & 0xFFFF), (U16)(1000 / (i + 1) + 1), (U16)row};
      amplitude[i] = comp[i].amplitude;
      const TC_CONSTITUENT& c = constituent_table[row];
      speed[i] = 2 * M_PI * std::ldexp(1.0, (int)c.shift) / c.period;
      phase[i] = comp[i].phase / 65536.0 * 2 * M_PI;
    }
    s = {500, CURVE_COMPONENTS, comp, 0, 0};
  }
};

void BM_TideCurve100Of150(benchmark::State& state) {
  static CurveStation st;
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
  static CurveStation st;
  double heights[CURVE_SAMPLES];
  double t = 631152000;
  for (auto _ : state) {
    for (int k = 0; k < CURVE_SAMPLES; k++) {
      const double at = t + k * (double)CURVE_STEP;
      double h = 500;
      for (int i = 0; i < CURVE_COMPONENTS; i++) h += st.amplitude[i] * std::cos(st.speed[i] * at + st.phase[i]);
      heights[k] = h;
    }
    benchmark::DoNotOptimize(heights[CURVE_SAMPLES - 1]);
    t += 86400;
  }
}
BENCHMARK(BM_BaselineDoubleCurve100Of150)->Unit(benchmark::kMicrosecond);

}  // namespace
