// Speed of text: a 40-character string in a bitmap font (against one store
// per pixel it lights) and in TrueType with its glyphs already in the glyph
// cache, drawing and measuring (measuring after one and after 16 heights
// were drawn).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_screen.h"
#include "graphics/g_buffers.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "graphics/g_truetype.h"
#include "graphics/u_fonts.h"

namespace {

const char kText40[] = "Depth 12.5 ft  Water 18.4 C  SOG 5.2 kn.";
static_assert(sizeof kText40 - 1 == 40, "40 characters");

using bench_graphics::Screen;

const FONT_DEF* pFontOf(int64_t arg) { return arg == 0 ? &pelvar_11x14_font_def : &pelvar_16x17_font_def; }

void BM_BitmapFontString40(benchmark::State& state) {
  Screen s;
  const FONT_DEF* font = pFontOf(state.range(0));
  for (auto _ : state) {
    POINT anchor = {10, 300};
    G_STRING_vPut(&s.bm, 0xFFFF, &anchor, font, kText40);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_BitmapFontString40)->Arg(0)->Arg(1);

// Baseline: one store for every pixel the string lights.
void BM_BitmapFontString40_OneStorePerPixel(benchmark::State& state) {
  const FONT_DEF* font = pFontOf(state.range(0));
  const std::vector<U32> vIndices = bench_graphics::vLitPixels([&](BITMAP* p, COLOR c) {
    POINT anchor = {10, 300};
    G_STRING_vPut(p, c, &anchor, font, kText40);
  });
  Screen s;
  for (auto _ : state) {
    bench_graphics::vStoreEach(s.pixels(), vIndices, 0xFFFF);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_BitmapFontString40_OneStorePerPixel)->Arg(0)->Arg(1);

void BM_BitmapFontWidth40(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(G_STRING_u32GetWidth(&pelvar_11x14_font_def, kText40));
  state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_BitmapFontWidth40);

// Height in pixels as the argument; the glyphs are put into the list before
// timing.
void BM_TrueTypeString40Cached(benchmark::State& state) {
  Screen s;
  G_TRUETYPE_bInit();
  U_FONTS_vSelectFontSet(LANGUAGE_ENGLISH);
  const U32 height = (U32)state.range(0);
  const POINT anchor = {10, 300};
  G_TRUETYPE_vPut(&s.bm, kText40, &anchor, 0xFFFF, height, 0);
  for (auto _ : state) {
    G_TRUETYPE_vPut(&s.bm, kText40, &anchor, 0xFFFF, height, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_TrueTypeString40Cached)->Arg(16)->Arg(22)->Arg(40);

void BM_TrueTypeWidth40Cached(benchmark::State& state) {
  Screen s;
  G_TRUETYPE_bInit();
  U_FONTS_vSelectFontSet(LANGUAGE_ENGLISH);
  const POINT anchor = {10, 300};
  G_TRUETYPE_vPut(&s.bm, kText40, &anchor, 0xFFFF, 22, 0);
  for (auto _ : state) benchmark::DoNotOptimize(G_TRUETYPE_u32GetWidth(kText40, 22, 0));
  state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_TrueTypeWidth40Cached);

// Measuring at height 22 after the text was drawn at N heights, height 22
// last (N = 1: height 22 alone).
void BM_TrueTypeWidth40AfterHeights(benchmark::State& state) {
  Screen s;
  G_TRUETYPE_bInit();
  U_FONTS_vSelectFontSet(LANGUAGE_ENGLISH);
  G_TRUETYPE_vRemoveList();
  const POINT anchor = {10, 300};
  const int nHeights = (int)state.range(0);
  for (int k = 1; k < nHeights; k++) G_TRUETYPE_vPut(&s.bm, kText40, &anchor, 0xFFFF, (U32)(22 + 2 * k), 0);
  G_TRUETYPE_vPut(&s.bm, kText40, &anchor, 0xFFFF, 22, 0);
  for (auto _ : state) benchmark::DoNotOptimize(G_TRUETYPE_u32GetWidth(kText40, 22, 0));
  state.SetItemsProcessed(state.iterations() * 40);
  G_TRUETYPE_vRemoveList();
}
BENCHMARK(BM_TrueTypeWidth40AfterHeights)->Arg(1)->Arg(16);

// The first drawing of a height: every glyph rendered through the caches.
void BM_TrueTypeString40Uncached(benchmark::State& state) {
  Screen s;
  G_TRUETYPE_bInit();
  U_FONTS_vSelectFontSet(LANGUAGE_ENGLISH);
  const POINT anchor = {10, 300};
  for (auto _ : state) {
    G_TRUETYPE_vRemoveList();
    G_TRUETYPE_vPut(&s.bm, kText40, &anchor, 0xFFFF, 22, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_TrueTypeString40Uncached);

}  // namespace
