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

namespace {

constexpr SINT W = 800, H = 600;
constexpr int COLS = 100, ROWS = 50;
const char* const kAreaPath = "/mnt/mmc1/MAROVIA/CHARTS/AREAS.NV2";

struct AreaBench {
  MAPHEADER2 headers[4];
  std::unique_ptr<MAPCONTEXT2> map = std::make_unique<MAPCONTEXT2>();
  std::vector<U32> surface = std::vector<U32>((size_t)W * H / 2);
  std::vector<U32> mask = std::vector<U32>(gr_u32PolyFillMaskWords(W, H));
  std::vector<U32> inverse = std::vector<U32>(gr_u32PolyFillMaskWords(W, H));
  std::unique_ptr<GL_POLYFILL> fill = std::make_unique<GL_POLYFILL>();
  GR_CONTEXT gc;
  GP_ROTCONTEXT rot;
  POINT centre = {W / 2, H / 2};
  PLTK_WINDOWINFO win;
  PLT_CONSTDBASE k;
};

AreaBench* Bench() {
  static AreaBench* b = [] {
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
    const std::string host = DD_BOARD_sPath(kAreaPath);
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    U_CHART_CACHE_vInit();
    const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, kAreaPath, CHART_FILETYPE_NV2);
    static UCHAR buf[512];
    for (CHARTCONTEXT2 cc{(SINT)id, 0, 0}; cc.Address < U_CHART_CACHE_u32GetFileSize((S32)id);)
      ch2_ReadBlock(buf, 4, &cc);
    auto* p = new AreaBench;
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
    ch2_CalcMapZoom(m, T_CHART_RENDER_nBestLevel(&p->headers[0]) + 1, W, H);
    const POINT middle = {p->headers[0].slResolutionX / 2, p->headers[0].slResolutionY / 2};
    BOOLEAN centred;
    ch2_CalcMapView(m, &middle, 0, &centred);
    ch2_CalcChartView(m);
    m->sVideoSize = {W, H};
    static U16 palette[256];
    for (int i = 0; i < 256; i++) palette[i] = (U16)(i * 257);
    gr_SetColorPalette(palette);
    gr_InitGC(&p->gc, W, H, p->surface.data());
    gr_ResetRotationContext(&p->rot);
    pltr_InitWL(&p->win, &p->gc, &p->rot, &p->centre, &p->centre);
    plt_SetLayerOnOff(&p->win, m, PL_DETAILED, nullptr, nullptr);
    p->fill->inversefillmask = p->inverse.data();
    gr_PolyFillInit(p->fill.get(), W, H, p->mask.data());
    p->k = {PL_METERS, 255, 0, &p->rot, p->fill.get(), PL_TOGGLE_ON, PL_TOGGLE_US, PL_TOGGLE_ON, PL_DISPMODE_DAY,
            PL_DETAILED};
    return p;
  }();
  return b;
}

void BM_DrawAreaLayer(benchmark::State& state) {
  AreaBench* b = Bench();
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
  AreaBench* b = Bench();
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
