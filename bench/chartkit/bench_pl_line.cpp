// The line layers of a dense generated 800 x 600 view, 50,000 vertices:
// 500 depth contours (one style each) and 500 roads of category 1 (two
// styles) of 50 vertices, drawn by the presentation with their rules,
// beside reading the same features and decoding their vectors without
// drawing, in the same run. The file is read once before timing, so both
// run on cached blocks.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "chart/t_chart_render.h"
#include "chart/u_chart_cache.h"
#include "chartgen/chartgen_card.h"
#include "chartkit/pltr_area.h"
#include "chartkit/pltr_line.h"
#include "pelvar_test.h"
#include "platform/dd_board.h"
#include "pl_bench_view.h"

namespace {

constexpr int LINES = 500, VERTICES = 50;
const char* const kLinePath = "/mnt/mmc1/MAROVIA/CHARTS/LINES.NV2";

PlBenchView* LineBenchData() {
  static PlBenchView* b = [] {
    pelvar_bench_base();
    // Zigzags across the map of 12 x 9 km, each a little higher.
    chartgen::TestLayer contours = {37, {}}, roads = {121, {}};
    for (int i = 0; i < LINES; i++) {
      std::vector<std::pair<int32_t, int32_t>> zig, zag;
      const int32_t y = 100 + i * (chartgen::HEIGHT - 200) / LINES;
      for (int v = 0; v < VERTICES; v++) {
        const int32_t x = 100 + v * (chartgen::WIDTH - 200) / VERTICES;
        zig.push_back({x, y + (v % 2) * 60});
        zag.push_back({x, y + 30 - (v % 2) * 60});
      }
      contours.features.push_back({42, {{138, 'M', {}, 100 + i}}, {zig}});
      roads.features.push_back({208, {{158, 'E', {1}}}, {zag}});
    }
    const std::vector<uint8_t> bytes = chartgen::LayerChartFile({contours, roads});
    return PlBenchOpenView(kLinePath, bytes);
  }();
  return b;
}

void BM_DrawLineLayers(benchmark::State& state) {
  PlBenchView* b = LineBenchData();
  LAYERCONTEXT2 l{};
  // Level 9: roads doubled.
  b->map->sChartView.iZoomLevel = 9;
  for (auto _ : state) {
    for (ERRORCODE e = ch2_GetLayer(b->map.get(), &l, TRUE); e == ERR_SUCCESS; e = ch2_GetLayer(b->map.get(), &l, FALSE))
      if (pltr_DrawLineLayer(&b->win, &b->k, b->map.get(), &l) != ERR_SUCCESS) state.SkipWithError("draw");
  }
  benchmark::DoNotOptimize(b->surface.data());
}
BENCHMARK(BM_DrawLineLayers)->Unit(benchmark::kMillisecond);

// The same features read and their vectors decoded, nothing drawn.
void BM_BaselineReadLineLayers(benchmark::State& state) {
  PlBenchView* b = LineBenchData();
  LAYERCONTEXT2 l{};
  S64 sum = 0, vertices = 0;
  for (auto _ : state) {
    vertices = 0;
    for (ERRORCODE g = ch2_GetLayer(b->map.get(), &l, TRUE); g == ERR_SUCCESS; g = ch2_GetLayer(b->map.get(), &l, FALSE)) {
      FEATURECONTEXT2 f{};
      while (ch2_GetFeature(b->map.get(), &l, &f, pl_nFeatureFilter(b->map.get())) == ERR_SUCCESS) {
        l.usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
        VECTORCONTEXT2 v{};
        MAPDATA2 buf;
        for (;;) {
          const ERRORCODE e = ch2_GetVector(b->map.get(), &l, &f, &v, &buf);
          sum += buf.iCount;
          vertices += buf.iCount / 2;
          if (!ch2_bOk(e) || (e == ERR_SUCCESS && l.usCurrentState == LAYERSTATE_ENDOF_RECORD2)) break;
        }
      }
    }
  }
  state.counters["vertices"] = (double)vertices;
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_BaselineReadLineLayers)->Unit(benchmark::kMillisecond);

}  // namespace
