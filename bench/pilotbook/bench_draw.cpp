// A laid-out 10 KB port page drawn into the browser's page window at the
// 50 % split (htk_drawPage: the window cleared, every element in it printed
// with its underlines; BM_PilotPageDraw), beside clearing the same
// off-screen window and copying it once (BM_Baseline_ClearAndCopyWindow),
// the least a picture of the window costs.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "chartgen/chartgen_pilot.h"
#include "chartkit/gr_draw.h"
#include "pelvar_test.h"
#include "pilotbook/htk_draw.h"

namespace {

constexpr SINT W = 398, H = 489;

const std::string& DrawPagePath() {
  static const std::string path = [] {
    const std::string p = pelvar_bench_base() + "/draw.pbp";
    chartgen::WritePilotFile(p, chartgen::PilotLongPage(10 * 1024), nullptr);
    return p;
  }();
  return path;
}

void BM_PilotPageDraw(benchmark::State& state) {
  htk_initToolKit(STANDARD_WRAP);
  std::unique_ptr<HTML_PAGE_INFO> page(new HTML_PAGE_INFO{});
  htk_initHtml_Page_Info(page.get());
  htk_setLMargin(&page->displayinfo.page_details, 14);
  htk_setRMargin(&page->displayinfo.page_details, 34);
  htk_setBgColor(page.get(), 15);
  htk_setHyperLinkColor(page.get(), 29);
  const PIXELDIM dim{W, H};
  if (htk_loadPage(&dim, DrawPagePath().c_str(), page.get()) != HTK_OK) {
    state.SkipWithError("the page was not laid out");
    return;
  }
  std::vector<U32> words((size_t)H * (W / 2));
  GR_CONTEXT gc{};
  gr_InitGC(&gc, W, H, words.data());
  gr_SetPatternStatus(&gc, FALSE);
  const PIXELPOS origin{0, 0};
  for (auto _ : state) {
    htk_drawPage(page.get(), &gc, &origin, nullptr, FALSE);
    benchmark::DoNotOptimize(words.data());
  }
  // Text was drawn: pixels other than the background.
  size_t ink = 0;
  for (SINT r = 0; r < H; r++)
    for (SINT c = 0; c < W; c++) ink += gf_GetPixel(&gc, c, r) != 15;
  ht_resetHTContext(&page->htcontext);
  if (ink < 2000) state.SkipWithError("nothing drawn");
  state.counters["ink"] = (double)ink;
}
BENCHMARK(BM_PilotPageDraw)->Unit(benchmark::kMicrosecond);

void BM_Baseline_ClearAndCopyWindow(benchmark::State& state) {
  std::vector<U32> words((size_t)H * (W / 2)), copy(words.size());
  GR_CONTEXT gc{};
  gr_InitGC(&gc, W, H, words.data());
  gr_SetPatternStatus(&gc, FALSE);
  for (auto _ : state) {
    gr_SetColor(&gc, 15);
    gr_DrawRectangle(&gc, 0, 0, W, H);
    std::copy(words.begin(), words.end(), copy.begin());
    benchmark::DoNotOptimize(copy.data());
  }
  if (copy[0] != (15u | 15u << 16)) state.SkipWithError("nothing cleared");
}
BENCHMARK(BM_Baseline_ClearAndCopyWindow)->Unit(benchmark::kMicrosecond);

}  // namespace
