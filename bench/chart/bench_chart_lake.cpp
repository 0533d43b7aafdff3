// The lake chart's palette pass: the library's 8-bit 1024 x 768 picture
// turned into the chart image's RGB565 pixels, against a plain table
// look-up loop over the same bytes in the same run; and one whole lake
// render of the generated lake card (the library's drawing and the pass).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "chart/t_chart_image.h"
#include "chart/u_chart_cache.h"
#include "chart/u_chart_generic.h"
#include "graphics/g_buffers.h"
#include "lakegen/lakegen_card.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav.h"
#include "pelvar_test.h"
#include "platform/dd_board.h"
#include "system/h_database.h"

namespace {

// Times palette conversion and a whole lake render into one shared 1024 x 768 image. The static
// Data holds the index picture, the palette and the output pixels; the table loop writes those
// pixels directly, while the other two benchmarks reach them through the bitmap.
constexpr U32 W = 1024, H = 768;

struct Data {
  std::vector<U8> indices;
  std::vector<U16> out;
  ClPalette palette{};
  U16 table[256];
  BITMAP* pBitmap;
  Data() : indices(W * H), out(W * H) {
    // The product wraps at 32 bits and the shift keeps its top four, so indices run from 1 to 16:
    // i = 0 gives 1 and i = 1 gives 9 + 1 = 10.
    for (U32 i = 0; i < W * H; i++) indices[i] = (U8)(1 + (i * 2654435761u >> 28));
    palette.nColorCount = 256;
    for (int i = 0; i < 256; i++) palette.colors[i] = {(U8)i, (U8)(255 - i), (U8)(i * 7)};
    for (int i = 0; i < 256; i++)
      table[i] = (U16)(((palette.colors[i].ucRed >> 3) << 11) | ((palette.colors[i].ucGreen >> 2) << 5) |
                       (palette.colors[i].ucBlue >> 3));
    // The bitmap is given the storage of out, so that vector must not be resized afterwards.
    pBitmap = G_BUFFERS_pCreateBitmap(W, H, nullptr, out.data());
  }
};

Data& D() {
  static Data d;
  return d;
}

void BM_LakeTableLookupBaseline(benchmark::State& state) {
  Data& d = D();
  for (auto _ : state) {
    for (U32 i = 0; i < W * H; i++) d.out[i] = d.table[d.indices[i]];
    benchmark::DoNotOptimize(d.out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LakeTableLookupBaseline)->Unit(benchmark::kMicrosecond);

void BM_LakePaletteToView(benchmark::State& state) {
  Data& d = D();
  for (auto _ : state) {
    U_CHART_GENERIC_vPaletteToView(&d.palette, d.indices.data(), d.pBitmap);
    benchmark::DoNotOptimize(d.out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LakePaletteToView)->Unit(benchmark::kMicrosecond);

// The library may call this several times while it settles the iteration count, so each call sets
// up its own card and removes it at the end.
void BM_LakeRender(benchmark::State& state) {
  const std::string base = pelvar_test_base();
  H_DATABASE_vInit();
  U_CHART_CACHE_vInit();
  T_CHART_vFreeAll();
  std::string error;
  if (!lakegen::WriteCard(DD_BOARD_sPath("/mnt/mmc1"), &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  U_CHART_GENERIC_vChartCardOpen(1, DEPTHWEAVE_BASE, W, H);
  Data& d = D();
  NAV_VIEW_INFO v{};
  v.pBitmap = d.pBitmap;
  const POSITION pos{lakegen::CENTRE_LAT, lakegen::CENTRE_LON};
  nv_DegrToMeter(&pos, &v.ptOffsetCenterMM);
  v.ptCenterMM = v.ptOffsetCenterMM;
  for (auto _ : state) {
    // Set again for each render, as the view is passed by a non-const pointer; every iteration
    // thus starts from the same scale.
    v.nPixelsPerMMM = 1 << 16;
    benchmark::DoNotOptimize(U_CHART_GENERIC_vRenderChart(&v));
  }
  U_CHART_GENERIC_vChartCardClose();
  std::filesystem::remove_all(base);
}
BENCHMARK(BM_LakeRender)->Unit(benchmark::kMillisecond);

}  // namespace
