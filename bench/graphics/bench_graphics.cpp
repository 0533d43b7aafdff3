// Speed of the drawing library: whole-screen fill and copies against
// memset and memcpy of the same bytes; a long polyline against one store per
// pixel it lights; icons against copying their decoded pixels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bench_screen.h"
#include "graphics/g_graphics.h"
#include "graphics/g_icons.h"
#include "platform/dd_util.h"

namespace {

using bench_graphics::Screen;

void BM_FillScreen_G_BMP_vSet(benchmark::State& state) {
  Screen s;
  COLOR c = 0;
  for (auto _ : state) {
    G_BMP_vSet(&s.bm, c++);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)G_SCREEN_BYTES);
}
BENCHMARK(BM_FillScreen_G_BMP_vSet);

void BM_FillScreen_memset(benchmark::State& state) {
  Screen s;
  int c = 0;
  for (auto _ : state) {
    std::memset(s.words.data(), c++, G_SCREEN_BYTES);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)G_SCREEN_BYTES);
}
BENCHMARK(BM_FillScreen_memset);

void BM_CopyScreen_G_BMP_vCopyRegion(benchmark::State& state) {
  Screen a, b;
  G_BMP_vSet(&a.bm, 0x1234);
  for (auto _ : state) {
    G_BMP_vCopyRegion(&a.bm, &b.bm, 0, 0, 800);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)G_SCREEN_BYTES);
}
BENCHMARK(BM_CopyScreen_G_BMP_vCopyRegion);

void BM_CopyScreen_G_BMP_vPlaceLogicalOnLogical(benchmark::State& state) {
  Screen a, b;
  G_BMP_vSet(&a.bm, 0x1234);
  POINT origin = {0, 0};
  for (auto _ : state) {
    G_BMP_vPlaceLogicalOnLogical(&b.bm, &origin, &a.bm, &origin, 800, 600);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)G_SCREEN_BYTES);
}
BENCHMARK(BM_CopyScreen_G_BMP_vPlaceLogicalOnLogical);

void BM_CopyScreen_DD_UTIL_Memcpy(benchmark::State& state) {
  Screen a, b;
  for (auto _ : state) {
    DD_UTIL_Memcpy(b.words.data(), a.words.data(), G_SCREEN_BYTES);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)G_SCREEN_BYTES);
}
BENCHMARK(BM_CopyScreen_DD_UTIL_Memcpy);

void BM_CopyScreen_memcpy(benchmark::State& state) {
  Screen a, b;
  for (auto _ : state) {
    std::memcpy(b.words.data(), a.words.data(), G_SCREEN_BYTES);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)G_SCREEN_BYTES);
}
BENCHMARK(BM_CopyScreen_memcpy);

// A 1,000-segment polyline zig-zagging across the screen (steep, shallow,
// horizontal and vertical segments).
const std::vector<POINT>& vPolyline() {
  static const std::vector<POINT> pts = [] {
    std::vector<POINT> v(1001);
    unsigned seed = 12345;
    for (auto& p : v) {
      seed = seed * 1103515245u + 12345u;
      p.x = (PIXEL)((seed >> 8) % 800);
      seed = seed * 1103515245u + 12345u;
      p.y = (PIXEL)((seed >> 8) % 600);
    }
    for (size_t k = 0; k + 1 < v.size(); k += 7) v[k + 1].y = v[k].y;  // some horizontal
    return v;
  }();
  return pts;
}

void BM_Polyline1000(benchmark::State& state) {
  Screen s;
  const std::vector<POINT>& pts = vPolyline();
  for (auto _ : state) {
    for (size_t k = 0; k + 1 < pts.size(); k++) G_LINE_vDraw(&s.bm, 0xFFFF, &pts[k], &pts[k + 1]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Polyline1000);

// Baseline: one store for every pixel each segment lights (found segment by
// segment before timing, so that pixels shared by two segments are stored
// twice, as the drawing does).
void BM_Polyline1000_OneStorePerPixel(benchmark::State& state) {
  const std::vector<POINT>& pts = vPolyline();
  std::vector<U32> vIndices;
  Screen scratch;
  U16* pScratch = scratch.pixels();
  for (size_t k = 0; k + 1 < pts.size(); k++) {
    G_LINE_vDraw(&scratch.bm, 1, &pts[k], &pts[k + 1]);
    const S32 x0 = std::min(pts[k].x, pts[k + 1].x), x1 = std::max(pts[k].x, pts[k + 1].x);
    const S32 y0 = std::min(pts[k].y, pts[k + 1].y), y1 = std::max(pts[k].y, pts[k + 1].y);
    for (S32 y = y1; y >= y0; y--)
      for (S32 x = x0; x <= x1; x++) {
        const U32 i = (U32)x + 800u * (U32)(599 - y);
        if (pScratch[i] != 0) vIndices.push_back(i), pScratch[i] = 0;
      }
  }
  Screen s;
  for (auto _ : state) {
    bench_graphics::vStoreEach(s.pixels(), vIndices, 0xFFFF);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Polyline1000_OneStorePerPixel);

// One 40 x 40 run-length icon drawn (its transparent pixels left).
void BM_IconDecode(benchmark::State& state) {
  Screen s;
  POINT at = {100, 100};
  for (auto _ : state) {
    G_ICON_vPut(&s.bm, &Light_icon, &at);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Light_icon.nWidth * Light_icon.nHeight);
}
BENCHMARK(BM_IconDecode);

// Baseline: copying the same icon's decoded pixels, row by row, to the same
// place.
void BM_IconDecode_CopyDecodedPixels(benchmark::State& state) {
  const S32 w = Light_icon.nWidth, h = Light_icon.nHeight;
  std::vector<U16> vDecoded((size_t)w * h);
  BITMAP bmIcon;
  G_BUFFERS_pCreateBitmap((U32)w, (U32)h, &bmIcon, vDecoded.data());
  const POINT origin = {0, 0};
  G_ICON_vPut(&bmIcon, &Light_icon, &origin);
  Screen s;
  const S32 x = 100, yTop = 100 + h - 1;
  for (auto _ : state) {
    for (S32 r = 0; r < h; r++)
      std::memcpy(s.pixels() + x + 800 * (599 - yTop + r), vDecoded.data() + (size_t)r * w, (size_t)w * 2);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_IconDecode_CopyDecodedPixels);

// Every icon of the program once.
void BM_IconDecodeAll(benchmark::State& state) {
  Screen s;
  POINT at = {10, 10};
  for (auto _ : state) {
    for (U32 k = 0; k < G_ICONS_u32Count; k++) G_ICON_vPut(&s.bm, G_ICONS_atAll[k].pIcon, &at);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_IconDecodeAll);

}  // namespace
