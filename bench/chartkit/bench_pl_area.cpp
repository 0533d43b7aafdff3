// The area layer of a dense generated 800 x 600 view, 5,000 land areas each
// with a hole, drawn by the presentation (fill through the polygon filler,
// inverse mask), beside reading the same features and decoding their
// vectors without drawing, in the same run. The file is read once before
// timing, so both run on cached blocks.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "chart/t_chart_render.h"
#include "chart/u_chart_cache.h"
#include "chartgen/chartgen_card.h"
#include "chartkit/pltr_area.h"
#include "pelvar_test.h"
#include "platform/dd_board.h"
#include "pl_bench_view.h"

namespace {

constexpr int COLS = 100, ROWS = 50;
const char* const kAreaPath = "/mnt/mmc1/MAROVIA/CHARTS/AREAS.NV2";

PlBenchView* Bench() {
  static PlBenchView* b = [] {
    pelvar_bench_base();
    // 5,000 squares with a square hole over the whole map of 12 x 9 km.
    chartgen::TestLayer land = {62, {}};
    const int32_t cw = chartgen::WIDTH / COLS, ch = chartgen::HEIGHT / ROWS;
    for (int r = 0; r < ROWS; r++)
      for (int c = 0; c < COLS; c++) {
        const int32_t x = c * cw + cw / 2, y = r * ch + ch / 2, a = cw * 2 / 5, h = cw / 6;
        land.features.push_back({74, {}, {{{x - a, y - a}, {x + a, y - a}, {x + a, y + a}, {x - a, y + a}},
                                          {{x - h, y - h}, {x + h, y - h}, {x + h, y + h}, {x - h, y + h}}}});
      }
    const std::vector<uint8_t> bytes = chartgen::LayerChartFile({land});
    return PlBenchOpenView(kAreaPath, bytes);
  }();
  return b;
}

void BM_DrawAreaLayer(benchmark::State& state) {
  PlBenchView* b = Bench();
  LAYERCONTEXT2 l{};
  for (auto _ : state) {
    gr_PolyFillClearInverseMask(b->fill.get());
    ch2_GetLayer(b->map.get(), &l, TRUE);
    BOOLEAN drg;
    if (pltr_DrawAreaLayer(&b->win, &b->k, b->map.get(), &l, &drg) != ERR_SUCCESS) state.SkipWithError("draw");
  }
  benchmark::DoNotOptimize(b->surface.data());
}
BENCHMARK(BM_DrawAreaLayer)->Unit(benchmark::kMillisecond);

// The same features read and their vectors decoded, nothing drawn.
void BM_BaselineReadAreaLayer(benchmark::State& state) {
  PlBenchView* b = Bench();
  LAYERCONTEXT2 l{};
  S64 sum = 0, features = 0;
  for (auto _ : state) {
    ch2_GetLayer(b->map.get(), &l, TRUE);
    FEATURECONTEXT2 f{};
    features = 0;
    while (ch2_GetFeature(b->map.get(), &l, &f, pl_nFeatureFilter(b->map.get())) == ERR_SUCCESS) {
      features++;
      VECTORCONTEXT2 v{};
      MAPDATA2 buf;
      for (;;) {
        const ERRORCODE e = ch2_GetVector(b->map.get(), &l, &f, &v, &buf);
        sum += buf.iCount;
        if (!ch2_bOk(e) || (e == ERR_SUCCESS && l.usCurrentState == LAYERSTATE_ENDOF_RECORD2)) break;
      }
    }
  }
  state.counters["features"] = (double)features;
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_BaselineReadAreaLayer)->Unit(benchmark::kMillisecond);

}  // namespace
