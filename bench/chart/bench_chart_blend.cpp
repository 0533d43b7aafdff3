// The per-pixel passes of a chart image: the composite of two lake-chart
// renders and the photo blend over one 1024 x 768 image, each against a
// memcpy of the image in the same run.
#include <benchmark/benchmark.h>
#include <string.h>

#include <vector>

#include "chart/t_chart_layercb.h"

namespace {

constexpr U32 PIXELS = 1024 * 768;

struct Images {
  std::vector<U16> overlay, base, out;
  Images() : overlay(PIXELS), base(PIXELS), out(PIXELS) {
    for (U32 i = 0; i < PIXELS; i++) {
      // A quarter of the overlay is the key colour, as where a layer has
      // nothing to show.
      overlay[i] = (i % 4 == 0) ? CHART_COMPOSITE_KEY : (U16)(i * 2654435761u >> 9);
      base[i] = (U16)(i * 40503u);
    }
  }
};

Images& Data() {
  static Images d;
  return d;
}

void BM_ChartImageMemcpy(benchmark::State& state) {
  Images& d = Data();
  for (auto _ : state) {
    memcpy(d.out.data(), d.base.data(), PIXELS * sizeof(U16));
    benchmark::DoNotOptimize(d.out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ChartImageMemcpy)->Unit(benchmark::kMicrosecond);

void BM_ChartComposite(benchmark::State& state) {
  Images& d = Data();
  for (auto _ : state) {
    T_CHART_vCompositePixels(d.overlay.data(), d.base.data(), d.out.data(), PIXELS, 128);
    benchmark::DoNotOptimize(d.out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ChartComposite)->Unit(benchmark::kMicrosecond);

void BM_ChartPhotoBlend(benchmark::State& state) {
  Images& d = Data();
  for (auto _ : state) {
    T_CHART_vBlendPhotoPixels(d.out.data(), d.base.data(), PIXELS, 153);
    benchmark::DoNotOptimize(d.out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ChartPhotoBlend)->Unit(benchmark::kMicrosecond);

}  // namespace
