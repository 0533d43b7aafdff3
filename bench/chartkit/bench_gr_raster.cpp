// The raster library's fast paths, each beside a baseline doing the same
// work in the same run: gf_HorLine over full 800-pixel rows against a plain
// 16-bit fill of the same rows, and 1,000 random solid lines against a plain
// Bresenham with one 16-bit store per pixel. Brush and patterned lines over
// the same 1,000 lines are reported beside them.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "chartkit/gr_draw.h"

namespace {

// W has to stay even, because a row is stored as W / 2 32-bit words of two 16-bit pixels each: 400
// words a row, 240,000 for the surface.
constexpr SINT W = 800, H = 600;

// The context is set up on the buffer inside words, so a Surface is built in place and not copied.
struct Surface {
  std::vector<U32> words = std::vector<U32>((size_t)H * (W / 2), 0);
  GR_CONTEXT gc{};
  Surface() {
    gr_InitGC(&gc, W, H, words.data());
    gr_SetPatternStatus(&gc, FALSE);
  }
};

struct Line {
  SINT x0, r0, x1, r1;
};

// The fixed seed gives the same lines in each run, and the braces evaluate the four draws left to
// right. The modulo keeps x in 0..799 and r in 0..599, so the baseline can index its buffer
// without clipping.
const std::vector<Line>& Lines() {
  static const std::vector<Line> lines = [] {
    std::mt19937 rng(81);
    std::vector<Line> v(1000);
    for (Line& l : v)
      l = {(SINT)(rng() % W), (SINT)(rng() % H), (SINT)(rng() % W), (SINT)(rng() % H)};
    return v;
  }();
  return lines;
}

void BM_HorLineRows(benchmark::State& state) {
  Surface s;
  U16 c = 1;
  for (auto _ : state) {
    // A new colour each pass changes the stored value; the 16-bit counter wraps to 0 after 65535.
    s.gc.colour = c++;
    for (SINT r = 0; r < H; r++) gf_HorLine(&s.gc, 0, r, W);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * W * H);
}
BENCHMARK(BM_HorLineRows);

void BM_Baseline_Fill16Rows(benchmark::State& state) {
  std::vector<U16> px((size_t)W * H);
  U16 c = 1;
  for (auto _ : state) {
    const U16 v = c++;
    for (SINT r = 0; r < H; r++) {
      U16* p = px.data() + (size_t)r * W;
      for (SINT x = 0; x < W; x++) p[x] = v;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * W * H);
}
BENCHMARK(BM_Baseline_Fill16Rows);

void BM_SolidLines(benchmark::State& state) {
  Surface s;
  for (auto _ : state) {
    for (const Line& l : Lines()) {
      // The line starts at the context's current point, so this is set before each call.
      s.gc.cp = {l.x0, l.r0};
      gf_DrawAbsLine(&s.gc, l.x1, l.r1);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SolidLines);

void BM_Baseline_Bresenham16(benchmark::State& state) {
  std::vector<U16> px((size_t)W * H);
  for (auto _ : state) {
    for (const Line& l : Lines()) {
      int x = l.x0, r = l.r0;
      const int dx = std::abs(l.x1 - l.x0), dy = -std::abs(l.r1 - l.r0);
      const int sx = l.x0 < l.x1 ? 1 : -1, sy = l.r0 < l.r1 ? 1 : -1;
      // dy is held negative, so one error term serves both axes. From (0,0) to (3,1), err starts
      // at 3 - 1 = 2 and the loop stores (0,0), (1,0) and (2,1); the end pixel is not stored.
      int err = dx + dy;
      while (x != l.x1 || r != l.r1) {
        px[(size_t)r * W + (size_t)x] = 0xFFFF;
        // Taken once before either update, so both tests see the same error and may both pass,
        // giving a diagonal step.
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x += sx;
        if (e2 <= dx) err += dx, r += sy;
      }
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Baseline_Bresenham16);

void BM_BrushLines3(benchmark::State& state) {
  Surface s;
  gr_SetDrawingTool(&s.gc, BRUSH);
  gr_SetPixelSize(&s.gc, 3);
  for (auto _ : state) {
    for (const Line& l : Lines()) {
      s.gc.cp = {l.x0, l.r0};
      gf_DrawAbsLine(&s.gc, l.x1, l.r1);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BrushLines3);

void BM_PatternedLines(benchmark::State& state) {
  static const UCHAR dash[2] = {0x0F, 0x3C};
  // Pattern 44 is registered before it is selected, and the status is set last because Surface's
  // constructor turns patterns off.
  gr_InitPattern(dash, 44, 16, 1, 2);
  Surface s;
  gr_SetPatternType(&s.gc, 44);
  gr_SetPatternStatus(&s.gc, TRUE);
  for (auto _ : state) {
    for (const Line& l : Lines()) {
      s.gc.cp = {l.x0, l.r0};
      gf_DrawAbsLine(&s.gc, l.x1, l.r1);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PatternedLines);

}  // namespace
