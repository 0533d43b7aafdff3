// Speed of text: a 40-character string in a bitmap font and in TrueType with
// its glyphs already in the glyph list, drawing and measuring.
#include <benchmark/benchmark.h>

#include <vector>

#include "graphics/g_buffers.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "graphics/g_truetype.h"
#include "graphics/u_fonts.h"

namespace {

const char kText40[] = "Depth 12.5 ft  Water 18.4 C  SOG 5.2 kn.";
static_assert(sizeof kText40 - 1 == 40, "40 characters");

struct Screen {
  std::vector<U32> words = std::vector<U32>(800 * 600 / 2);
  BITMAP bm;
  Screen() { G_BUFFERS_pCreateBitmap(800, 600, &bm, words.data()); }
};

void BM_BitmapFontString40(benchmark::State& state) {
  Screen s;
  const FONT_DEF* font = state.range(0) == 0 ? &pelvar_11x14_font_def : &pelvar_16x17_font_def;
  for (auto _ : state) {
    POINT anchor = {10, 300};
    G_STRING_vPut(&s.bm, 0xFFFF, &anchor, font, kText40);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_BitmapFontString40)->Arg(0)->Arg(1);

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
