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

namespace {

constexpr SINT LW = 800, LH = 600;
constexpr int LINES = 500, VERTICES = 50;
const char* const kLinePath = "/mnt/mmc1/MAROVIA/CHARTS/LINES.NV2";

struct LineBench {
  MAPHEADER2 headers[4];
  std::unique_ptr<MAPCONTEXT2> map = std::make_unique<MAPCONTEXT2>();
  std::vector<U32> surface = std::vector<U32>((size_t)LW * LH / 2);
  std::vector<U32> mask = std::vector<U32>(gr_u32PolyFillMaskWords(LW, LH));
  std::vector<U32> inverse = std::vector<U32>(gr_u32PolyFillMaskWords(LW, LH));
  std::unique_ptr<GL_POLYFILL> fill = std::make_unique<GL_POLYFILL>();
  GR_CONTEXT gc;
  GP_ROTCONTEXT rot;
  POINT centre = {LW / 2, LH / 2};
  PLTK_WINDOWINFO win;
  PLT_CONSTDBASE k;
};

LineBench* LineBenchData() {
  static LineBench* b = [] {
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
    const std::string host = DD_BOARD_sPath(kLinePath);
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    U_CHART_CACHE_vInit();
    const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, kLinePath, CHART_FILETYPE_NV2);
    static UCHAR buf[512];
    for (CHARTCONTEXT2 cc{(SINT)id, 0, 0}; cc.Address < U_CHART_CACHE_u32GetFileSize((S32)id);)
      ch2_ReadBlock(buf, 4, &cc);
    auto* p = new LineBench;
    MAPDIRECTORY2 dir = {0, 4, p->headers};
    const CHARTCONFIG2 cfg = {(SINT)id, TRUE, 2};
    SINT count = 0;
    ch2_LoadMapDirectory(&cfg, &dir, &count);
    MAPCONTEXT2* m = p->map.get();
    ch2_ClearMapHeader(m);
    ch2_ClearMapZoom(m);
    ch2_ClearMapView(m);
    ch2_ClearChartView(m);
    ch2_SetMapHeader(m, &p->headers[0]);
    // One level coarser than the finest: the whole map in the view.
    ch2_CalcMapZoom(m, T_CHART_RENDER_nBestLevel(&p->headers[0]) + 1, LW, LH);
    const POINT middle = {p->headers[0].slResolutionX / 2, p->headers[0].slResolutionY / 2};
    BOOLEAN centred;
    ch2_CalcMapView(m, &middle, 0, &centred);
    ch2_CalcChartView(m);
    m->sVideoSize = {LW, LH};
    static U16 palette[256];
    for (int i = 0; i < 256; i++) palette[i] = (U16)(i * 257);
    gr_SetColorPalette(palette);
    gr_InitGC(&p->gc, LW, LH, p->surface.data());
    gr_ResetRotationContext(&p->rot);
    pltr_InitWL(&p->win, &p->gc, &p->rot, &p->centre, &p->centre);
    plt_SetLayerOnOff(&p->win, m, PL_DETAILED, nullptr, nullptr);
    p->fill->inversefillmask = p->inverse.data();
    gr_PolyFillInit(p->fill.get(), LW, LH, p->mask.data());
    p->k = {PL_METERS, 255, 0, &p->rot, p->fill.get(), PL_TOGGLE_ON, PL_TOGGLE_US, PL_TOGGLE_ON, PL_DISPMODE_DAY,
            PL_DETAILED};
    return p;
  }();
  return b;
}

void BM_DrawLineLayers(benchmark::State& state) {
  LineBench* b = LineBenchData();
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
  LineBench* b = LineBenchData();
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
