// One instant of a tide station of 150 constituents: the node factors and
// nodal angles of the instant, the station's reduction and its harmonic
// sum in fixed point, beside the same sum of 150 cosines in double
// precision (amplitudes, speeds and phases already reduced) in the same
// run.
#include <benchmark/benchmark.h>

#include <cmath>

#include "chartkit/tide/tc_comm.h"
#include "tc_bench_station.h"

namespace {

void BM_GlobalDataAndSum150(benchmark::State& state) {
  static TcBenchStation st;
  global_tide_data g;
  local_tide_data l;
  U32 t = 631152000;  // 2020
  for (auto _ : state) {
    compute_global_tide_data(g, t);
    set_tide_data(&st.s, g, l);
    const fixed h = sum_components(&st.s, l, t);
    if (h == 0) state.SkipWithError("no sum");
    benchmark::DoNotOptimize(h);
    t += 900;
  }
}
BENCHMARK(BM_GlobalDataAndSum150);

void BM_BaselineDoubleCosineSum150(benchmark::State& state) {
  static TcBenchStation st;
  double t = 631152000;
  for (auto _ : state) {
    double h = 500;
    for (int i = 0; i < st.COMPONENTS; i++) h += st.amplitude[i] * std::cos(st.speed[i] * t + st.phase[i]);
    benchmark::DoNotOptimize(h);
    t += 900;
  }
}
BENCHMARK(BM_BaselineDoubleCosineSum150);

}  // namespace
