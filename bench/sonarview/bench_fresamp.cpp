// Column resampling of a whole ping onto a window column, beside one plain
// pass (the largest sample) over the same samples.
#include <benchmark/benchmark.h>

#include <vector>

#include "sonarview/s_fresamp.h"

namespace {

std::vector<U8> samples(U32 n) {
  std::vector<U8> v(n);
  U32 x = 1;
  for (U32 i = 0; i < n; i++) {
    x = x * 1103515245 + 12345;
    v[i] = static_cast<U8>((x >> 16) % 64);
  }
  v[n / 2] = 250;
  return v;
}

void BM_Resample(benchmark::State& state) {
  const U32 in = static_cast<U32>(state.range(0));
  const U32 out = static_cast<U32>(state.range(1));
  const std::vector<U8> v = samples(in);
  std::vector<U8> column(out);
  for (auto _ : state) {
    S_FRESAMPLE_vFastResample(v.data(), in, in, column.data(), out);
    benchmark::DoNotOptimize(column.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * in);
}
BENCHMARK(BM_Resample)->Args({55000, 600})->Args({55000, 2037})->Args({3000, 600})->Args({300, 600});

// Baseline: the largest of the same samples, one pass.
void BM_MaxBaseline(benchmark::State& state) {
  const std::vector<U8> v = samples(static_cast<U32>(state.range(0)));
  for (auto _ : state) {
    U8 m = 0;
    for (U8 s : v) m = s > m ? s : m;
    benchmark::DoNotOptimize(m);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MaxBaseline)->Arg(55000)->Arg(3000);

}  // namespace
