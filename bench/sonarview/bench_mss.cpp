// The 360 picture on screen: rebuilding the pixel map for a new geometry
// (once per zoom, offset or cursor change) and one whole 360 frame of the
// full view at zoom 0 (map copy, rings, dimmed-step pass, sweep line and
// readings), each beside a copy of one 800 x 600 frame in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/g_graphics.h"
#include "pelvar_test.h"
#include "sonarview/t_n_history_mss.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

struct Frame {
  std::vector<U32> words = std::vector<U32>(800 * 600 / 2);
  BITMAP bm;
  Frame() { G_BUFFERS_pCreateBitmap(800, 600, &bm, words.data()); }
};

void SetUp() {
  static bool done = false;
  if (done) return;
  done = true;
  pelvar_test_base();
  setenv("PELVAR_HEADLESS", "1", 1);
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  T_N_HISTORY_vResetPPIStore();
  T_N_HISTORY_vResetPPIDisplay();
  // A picture with something in every row.
  for (U32 r = 0; r < PPI_STEPS; r++)
    for (U32 i = 0; i < PPI_ROW_SAMPLES; i++) s_aPPIColorData[r][i] = static_cast<COLOR>(r * 31 + i * 7);
}

void BM_PPIPixelMapRebuild(benchmark::State& state) {
  SetUp();
  Frame f;
  s_PPIDisplayDescriptor.u32MaxSamples = 247;
  for (auto _ : state) {
    T_N_HISTORY_vBuildPPIPixelMap(&f.bm, 399, 352, 236);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PPIPixelMapRebuild);

void BM_PPIFrame(benchmark::State& state) {
  SetUp();
  Frame f;
  s_bMSSDeployed = TRUE;
  s_bMSSConnected = FALSE;  // the rebuild from the raw store is not part of a frame
  WINDOW_SPECIFICATION ws{};
  ws.currentLayer = SONAR_PPI_DISPLAY_VIEW_PRIORITY;
  ws.drawWindow = {0, 599, 799, 0};
  T_N_HISTORY_vDrawPPIDisplay(&f.bm, &ws);  // the geometry and map, once
  for (auto _ : state) {
    T_N_HISTORY_vDrawPPIDisplay(&f.bm, &ws);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PPIFrame);

// Baseline: one frame copied.
void BM_FrameCopy(benchmark::State& state) {
  Frame a, b;
  for (auto _ : state) {
    std::memcpy(b.words.data(), a.words.data(), G_SCREEN_BYTES);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameCopy);

}  // namespace
