// The chart's turn of its aerial photos: itlRotateImage of a 1280 x 1280
// RGB565 picture about its centre into the 1024 x 768 chart image, beside
// the bilinear copy of the same sizes, in the same run.
#include <benchmark/benchmark.h>

#include <vector>

#include "terrain/itl_copy.h"
#include "terrain/itl_rotate.h"

namespace {

const std::vector<U16>& Square() {
  static const std::vector<U16> v = [] {
    std::vector<U16> p(1280 * 1280);
    for (size_t i = 0; i < p.size(); i++) p[i] = (U16)(i * 2654435761u >> 13);
    return p;
  }();
  return v;
}

U64 u64Sum(const std::vector<U16>& v) {
  U64 s = 0;
  for (U16 x : v) s += x;
  return s;
}

void BM_RotateChartPhoto(benchmark::State& state) {
  std::vector<U16> src = Square(), chart(1024 * 768, 0);
  const ItlImage s = {reinterpret_cast<U8*>(src.data()), 1280, 1280, 2, (U32)(src.size() * 2)};
  ItlImage d = {reinterpret_cast<U8*>(chart.data()), 1024, 768, 2, (U32)(chart.size() * 2)};
  float angle = 17.0f;
  for (auto _ : state) {
    itlRotateImage(&s, &d, 640, 640, 512, 384, angle, 0);
    angle += 1.0f;
    benchmark::ClobberMemory();
  }
  if (u64Sum(chart) == 0) state.SkipWithError("nothing turned");
}

void BM_BilinearCopyBaseline(benchmark::State& state) {
  itlInit();
  std::vector<U16> src = Square(), chart(1024 * 768, 0);
  const ItlImage s = {reinterpret_cast<U8*>(src.data()), 1280, 1280, 2, (U32)(src.size() * 2)};
  ItlImage d = {reinterpret_cast<U8*>(chart.data()), 1024, 768, 2, (U32)(chart.size() * 2)};
  for (auto _ : state) {
    itlCopyImage(&s, &d, nullptr, nullptr, ITL_BILINEAR);
    benchmark::ClobberMemory();
  }
  if (u64Sum(chart) == 0) state.SkipWithError("nothing copied");
}

}  // namespace

BENCHMARK(BM_RotateChartPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BilinearCopyBaseline)->Unit(benchmark::kMillisecond);
