// The point layers of a dense generated 800 x 600 view: 3,000 points
// (landmarks, rocks, wrecks, obstructions, seabed texts and fish farms,
// 500 each, with the attributes their rules read) and 500 spot soundings
// with tenths, drawn by the presentation with their symbol rules, beside
// reading the same features without drawing, in the same run. The file is
// read once before timing, so both run on cached blocks.
#include <benchmark/benchmark.h>

#include <vector>

#include "chartgen/chartgen_card.h"
#include "chartkit/fnt_marovia.h"
#include "chartkit/pl_codes.h"
#include "chartkit/plt_install.h"
#include "chartkit/pltr_point.h"
#include "pl_bench_view.h"

namespace {

constexpr int POINTS_PER_LAYER = 500, SOUNDING_COUNT = 500;
const char* const kPointPath = "/mnt/mmc1/MAROVIA/CHARTS/POINTS.NV2";

PlBenchView* PointBenchData() {
  static PlBenchView* b = [] {
    pelvar_bench_base();
    using chartgen::TestAttr;
    chartgen::TestLayer landmarks = {64, {}}, rocks = {124, {}}, wrecks = {176, {}}, obstructions = {92, {}},
                        seabed = {84, {}}, farms = {48, {}}, soundings = {140, {}};
    // A grid over the map of 12 x 9 km, each layer a little apart.
    const auto at = [](int i, int layer) {
      return std::pair<int32_t, int32_t>{200 + (i % 25) * 460 + layer * 60, 200 + (i / 25) * 430 + layer * 50};
    };
    for (int i = 0; i < POINTS_PER_LAYER; i++) {
      landmarks.features.push_back({S57_LNDMRK, {{ATTR_CATLMK, 'L', {(uint8_t)(1 + i % 20)}}}, {}, at(i, 0)});
      rocks.features.push_back({S57_UWTROC, {{ATTR_WATLEV, 'E', {(uint8_t)(1 + i % 7)}}}, {}, at(i, 1)});
      wrecks.features.push_back({S57_WRECKS, {{ATTR_CATWRK, 'E', {(uint8_t)(1 + i % 5)}}}, {}, at(i, 2)});
      obstructions.features.push_back({S57_OBSTRN, {}, {}, at(i, 3)});
      seabed.features.push_back({S57_SBDARE, {{ATTR_NATSUR, 'L', {(uint8_t)(1 + i % 11)}}}, {}, at(i, 4)});
      farms.features.push_back({S57_MARCUL, {}, {}, at(i, 5)});
    }
    for (int i = 0; i < SOUNDING_COUNT; i++) {
      chartgen::TestFeature s{136, {}, {}, at(i, 6)};
      s.depth = 0.3 + (i % 400) * 0.1;
      soundings.features.push_back(s);
    }
    const std::vector<uint8_t> bytes =
        chartgen::LayerChartFile({landmarks, rocks, wrecks, obstructions, seabed, farms, soundings});
    PlBenchView* v = PlBenchOpenView(kPointPath, bytes);
    static FONT fonts[3];
    fnt_INIT_Marovia06x09(&fonts[0]);
    fnt_INIT_Marovia06x11(&fonts[1]);
    fnt_INIT_Marovia09x15(&fonts[2]);
    for (int i = 0; i < 3; i++) gr_AddFont(&fonts[i], i);
    plt_InstallPatternsAndBitmaps();
    v->k.PresentationType = PL_TOGGLE_INT;
    return v;
  }();
  return b;
}

void BM_DrawPointLayers(benchmark::State& state) {
  PlBenchView* b = PointBenchData();
  LAYERCONTEXT2 l{};
  for (auto _ : state) {
    for (ERRORCODE e = ch2_GetLayer(b->map.get(), &l, TRUE); e == ERR_SUCCESS; e = ch2_GetLayer(b->map.get(), &l, FALSE))
      if (pltr_DrawPointLayer(&b->win, &b->k, b->map.get(), nullptr, &l) != ERR_SUCCESS) state.SkipWithError("draw");
  }
  benchmark::DoNotOptimize(b->surface.data());
}
BENCHMARK(BM_DrawPointLayers)->Unit(benchmark::kMillisecond);

// The same features read, nothing chosen or drawn.
void BM_BaselineReadPointLayers(benchmark::State& state) {
  PlBenchView* b = PointBenchData();
  LAYERCONTEXT2 l{};
  S64 sum = 0, features = 0;
  for (auto _ : state) {
    features = 0;
    for (ERRORCODE g = ch2_GetLayer(b->map.get(), &l, TRUE); g == ERR_SUCCESS; g = ch2_GetLayer(b->map.get(), &l, FALSE)) {
      FEATURECONTEXT2 f{};
      while (ch2_GetFeature(b->map.get(), &l, &f, pl_nFeatureFilter(b->map.get())) == ERR_SUCCESS) {
        sum += f.sFeatureRecordInfo.lxViewCoordinates + f.sFeatureRecordInfo.ucS57Type;
        features++;
      }
    }
  }
  state.counters["features"] = (double)features;
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_BaselineReadPointLayers)->Unit(benchmark::kMillisecond);

}  // namespace
