// Speed of the drawing library: whole-screen fill and copies against
// memset and memcpy of the same bytes, a long polyline and icon decoding.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "graphics/g_graphics.h"
#include "graphics/g_icons.h"
#include "platform/dd_util.h"

namespace {

// An 800 x 600 bitmap on a caller's buffer (no heap needed).
struct Screen {
  std::vector<U32> words = std::vector<U32>(800 * 600 / 2);
  BITMAP bm;
  Screen() { G_BUFFERS_pCreateBitmap(800, 600, &bm, words.data()); }
};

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
void BM_Polyline1000(benchmark::State& state) {
  Screen s;
  std::vector<POINT> pts(1001);
  unsigned seed = 12345;
  for (auto& p : pts) {
    seed = seed * 1103515245u + 12345u;
    p.x = (PIXEL)((seed >> 8) % 800);
    seed = seed * 1103515245u + 12345u;
    p.y = (PIXEL)((seed >> 8) % 600);
  }
  for (size_t k = 0; k + 1 < pts.size(); k += 7) pts[k + 1].y = pts[k].y;  // some horizontal
  for (auto _ : state) {
    for (size_t k = 0; k + 1 < pts.size(); k++) G_LINE_vDraw(&s.bm, 0xFFFF, &pts[k], &pts[k + 1]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Polyline1000);

// One 40 x 40 run-length icon decoded and drawn.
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
