// The full render of a dense generated 800 x 600 view: 5,000 land areas
// each with a hole, 50,000 line vertices (500 depth contours and 500 roads
// of 50 vertices) and 3,000 points in 750 navaid groups (a buoy, its
// topmark, a light and a sectored light), every layer through the layer
// driver; beside it, reading the same features and decoding their vectors
// and the navaid attributes without drawing, in the same run. A third
// benchmark gives the Navaids layer's features to the navaid and light
// groups as the point layer does (symbols chosen, sectors drawn). The file
// is read once before timing, so all run on cached blocks.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "chartgen/chartgen_card.h"
#include "chartkit/pl_navaid.h"
#include "chartkit/pltr_area.h"
#include "chartkit/plu_util.h"
#include "pl_bench_view.h"

namespace {

constexpr int COLS = 100, ROWS = 50, LINES = 500, VERTICES = 50, GROUPS = 750;
const char* const kRenderPath = "/mnt/mmc1/MAROVIA/CHARTS/RENDER.NV2";

PlBenchView* RenderBench() {
  static PlBenchView* b = [] {
    pelvar_bench_base();
    using chartgen::TestAttr;
    chartgen::TestLayer land = {62, {}}, contours = {37, {}}, roads = {121, {}}, navaids = {88, {}};
    const int32_t cw = chartgen::WIDTH / COLS, ch = chartgen::HEIGHT / ROWS;
    for (int r = 0; r < ROWS; r++)
      for (int c = 0; c < COLS; c++) {
        const int32_t x = c * cw + cw / 2, y = r * ch + ch / 2, a = cw * 2 / 5, h = cw / 6;
        land.features.push_back({74, {}, {{{x - a, y - a}, {x + a, y - a}, {x + a, y + a}, {x - a, y + a}},
                                          {{x - h, y - h}, {x + h, y - h}, {x + h, y + h}, {x - h, y + h}}}});
      }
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
    // Groups on a grid; every light carries the same attributes, the
    // second of each group a sector (hundredths of a degree) that turns
    // from group to group.
    for (int g = 0; g < GROUPS; g++) {
      const std::pair<int32_t, int32_t> at = {4000 + (g % 30) * 130, 3000 + (g / 30) * 110};
      const uint8_t colour = (uint8_t)(g % 2 ? 3 : 4);
      const int32_t s1 = (g * 1700) % 36000, s2 = (s1 + 4500 + (g % 7) * 1000) % 36000;
      auto light = [&](int32_t a, int32_t b) {
        return chartgen::TestFeature{71,
                                     {TestAttr{72, 'L', {colour}}, TestAttr{102, 'L', {1}}, TestAttr{122, 'J', {}, a},
                                      TestAttr{123, 'J', {}, b}, TestAttr{142, 'J', {}, 50}},
                                     {},
                                     at};
      };
      navaids.features.push_back({14, {TestAttr{72, 'L', {colour}}, TestAttr{2, 'E', {2}}}, {}, at});
      navaids.features.push_back({143, {TestAttr{72, 'L', {colour}}, TestAttr{135, 'E', {5}}}, {}, at});
      navaids.features.push_back(light(0xFFFF, 0xFFFF));
      navaids.features.push_back(light(s1, s2));
    }
    const std::vector<uint8_t> bytes = chartgen::LayerChartFile({land, contours, roads, navaids});
    PlBenchView* v = PlBenchOpenView(kRenderPath, bytes);
    v->k.PresentationType = PL_TOGGLE_INT;
    return v;
  }();
  return b;
}

void BM_DrawFullRender(benchmark::State& state) {
  PlBenchView* b = RenderBench();
  b->map->sChartView.iZoomLevel = 9;
  for (auto _ : state) {
    gr_PolyFillClearInverseMask(b->fill.get());
    PL_DRAW_FLAGS flags = {0, FALSE, FALSE};
    ERRORCODE e = pltr_DrawLayer(&b->win, b->map.get(), nullptr, &b->k, TRUE, &flags);
    for (int i = 0; e == ERR_SUCCESS && i < 64; i++) e = pltr_DrawLayer(&b->win, b->map.get(), nullptr, &b->k, FALSE, &flags);
    if (e != ERR_CH2_NO_MORE_LAYERS) state.SkipWithError("render");
  }
  benchmark::DoNotOptimize(b->surface.data());
}
BENCHMARK(BM_DrawFullRender)->Unit(benchmark::kMillisecond);

// Every feature read, the vectors of lines and areas decoded and the
// navaids' attributes read, nothing drawn.
void BM_BaselineReadFullRender(benchmark::State& state) {
  PlBenchView* b = RenderBench();
  b->map->sChartView.iZoomLevel = 9;
  LAYERCONTEXT2 l{};
  S64 sum = 0, features = 0;
  for (auto _ : state) {
    features = 0;
    for (ERRORCODE g = ch2_GetLayer(b->map.get(), &l, TRUE); g == ERR_SUCCESS; g = ch2_GetLayer(b->map.get(), &l, FALSE)) {
      FEATURECONTEXT2 f{};
      const bool bPoints = (l.sLayerInformation.ucLayerCode & 3) == 0;
      while (ch2_GetFeature(b->map.get(), &l, &f, pl_nFeatureFilter(b->map.get())) == ERR_SUCCESS) {
        features++;
        if (bPoints) {
          ATTRIBUTEINFO2 a;
          for (U16 code : {(U16)ATTR_COLOUR, (U16)ATTR_BOYSHP, (U16)ATTR_TOPSHP, (U16)122, (U16)123})
            sum += ch2_GetSpecificAttribute(b->map.get(), &f, &a, code);
          continue;
        }
        l.usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
        VECTORCONTEXT2 v{};
        MAPDATA2 buf;
        for (;;) {
          const ERRORCODE e = ch2_GetVector(b->map.get(), &l, &f, &v, &buf);
          sum += buf.iCount;
          if (!ch2_bOk(e) || (e == ERR_SUCCESS && l.usCurrentState == LAYERSTATE_ENDOF_RECORD2)) break;
        }
      }
    }
  }
  state.counters["features"] = (double)features;
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_BaselineReadFullRender)->Unit(benchmark::kMillisecond);

// The Navaids layer given to the groups as the point layer does: each
// member's symbol chosen, each group's sectors drawn when it ends.
void BM_NavaidGroups(benchmark::State& state) {
  PlBenchView* b = RenderBench();
  b->map->sChartView.iZoomLevel = 9;
  auto navaids = std::make_unique<NAVAID_GROUPDATA>();
  auto lights = std::make_unique<LIGHT_GROUPDATA>();
  LAYERCONTEXT2 l{};
  S64 symbols = 0, members = 0;
  for (auto _ : state) {
    members = 0;
    for (ERRORCODE g = ch2_GetLayer(b->map.get(), &l, TRUE); g == ERR_SUCCESS; g = ch2_GetLayer(b->map.get(), &l, FALSE)) {
      if (l.sLayerInformation.ucLayerCode != 88) continue;
      pl_ClearNavaidGroupData(navaids.get());
      pl_ClearLightGroupData(lights.get());
      FEATURECONTEXT2 f{};
      int k = 0;
      while (ch2_GetFeature(b->map.get(), &l, &f, pl_nFeatureFilter(b->map.get())) == ERR_SUCCESS) {
        // The chart file's group flags: every member but the group's last.
        f.sFeatureRecordInfo.bGroupFlag = ++k % 4 != 0 ? TRUE : FALSE;
        POINT p;
        const FEATUREINFO2& i = f.sFeatureRecordInfo;
        plr_RotatePointOnChartArea(&b->win, POINT{i.lxViewCoordinates, i.lyViewCoordinates}, TRUE, &p);
        U32 symbol;
        SINT anchor[2];
        if (pl_DrawNavaids(b->map.get(), &f, &b->gc, &symbol, anchor, p.x, p.y, 0.0, nullptr, PL_TOGGLE_ON,
                           PL_TOGGLE_INT, navaids.get(), lights.get(), FALSE) != ERR_SUCCESS)
          state.SkipWithError("navaid");
        symbols += symbol;
        members++;
      }
    }
  }
  state.counters["members"] = (double)members;
  benchmark::DoNotOptimize(symbols);
}
BENCHMARK(BM_NavaidGroups)->Unit(benchmark::kMillisecond);

}  // namespace
