// One instant of a tide station of 150 constituents: the node factors and
// nodal angles of the instant, the station's reduction and its harmonic
// sum in fixed point, beside the same sum of 150 cosines in double
// precision (amplitudes, speeds and phases already reduced) in the same
// run.
#include <benchmark/benchmark.h>

#include <cmath>

#include "chartkit/tide/tc_comm.h"

namespace {

constexpr int GLOBAL_COMPONENTS = 150;

struct GlobalStation {
  tide_component comp[GLOBAL_COMPONENTS];
  HARMONIC_STATION s;
  double amplitude[GLOBAL_COMPONENTS], speed[GLOBAL_COMPONENTS], phase[GLOBAL_COMPONENTS];
  GlobalStation() {
    int row = 0;
    for (int i = 0; i < GLOBAL_COMPONENTS; i++, row++) {
      if (row == 65 || row == 68) row += row == 68 ? 3 : 1;
      row %= TC_CONSTITUENTS;
      comp[i] = {(fixed)((i * 2731) & 0xFFFF), (U16)(1000 / (i + 1) + 1), (U16)row};
      amplitude[i] = comp[i].amplitude;
      const TC_CONSTITUENT& c = constituent_table[row];
      speed[i] = 2 * M_PI * std::ldexp(1.0, (int)c.shift) / c.period;
      phase[i] = comp[i].phase / 65536.0 * 2 * M_PI;
    }
    s = {500, GLOBAL_COMPONENTS, comp, 0, 0};
  }
};

void BM_GlobalDataAndSum150(benchmark::State& state) {
  static GlobalStation st;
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
  static GlobalStation st;
  double t = 631152000;
  for (auto _ : state) {
    double h = 500;
    for (int i = 0; i < GLOBAL_COMPONENTS; i++) h += st.amplitude[i] * std::cos(st.speed[i] * t + st.phase[i]);
    benchmark::DoNotOptimize(h);
    t += 900;
  }
}
BENCHMARK(BM_BaselineDoubleCosineSum150);

}  // namespace
