// One frame of the full radar view with every pixel of the picture an echo
// (the pre-drawn rings and bearing scale copied in, then 480,000 echo
// pixels through the palette), beside a baseline that copies one
// 960,000-byte frame (target: at most 6 times the copy). The sector fill of
// a half turn, reported in milliseconds.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "graphics/g_buffers.h"
#include "pelvar_test.h"
#include "radar/t_radar.h"
#include "radar/t_radar_draw.h"
#include "radar/t_radar_state.h"
#include "system/h_database.h"

namespace {

constexpr S32 RADAR_BENCH_W = 800, RADAR_BENCH_H = 600;

struct RadarBenchFrame {
  std::vector<U32> buf = std::vector<U32>(RADAR_BENCH_W * RADAR_BENCH_H / 2, 0);
  BITMAP bmp{};
  WINDOW_SPECIFICATION w{};
  RadarBenchFrame() {
    static bool s_bSettings = [] {
      pelvar_bench_base();
      H_DATABASE_vInit();
      return true;
    }();
    (void)s_bSettings;
    G_BUFFERS_pCreateBitmap(RADAR_BENCH_W, RADAR_BENCH_H, &bmp, buf.data());
    w.currentLayer = RADAR_VIEW_PRIORITY;
    w.drawWindowType = SPLIT_FULL_WINDOW;
    w.drawWindow = WINDOW_LOCATION{0, RADAR_BENCH_H - 1, RADAR_BENCH_W - 1, 0};
    T_RADAR_vResetForTest();
    T_RADAR_vResetDrawingForTest();
    RadarViewState& s = s_RadarView;
    s.eCurrentView = RADAR_VIEW_PRIORITY;
    s.eRadarState = RADAR_STATE_ACTIVE;
    s.eRadarColorPalette = 3;
    s.u8NumberOfRangeRings = 4;
    s.bAisOverlayOn = FALSE;
    for (U32 x = 0; x < RADAR_IMAGE_SIZE; x++)
      for (U32 y = 0; y < RADAR_IMAGE_SIZE; y++) s_RadarImageData.u8ImageLayout[x][y] = (U8)(1 + (x + y) % 8);
  }
};

void BM_RadarFullEchoFrame(benchmark::State& state) {
  RadarBenchFrame f;
  for (auto _ : state) {
    T_RADAR_vDrawView(&f.bmp, &f.w);
    benchmark::DoNotOptimize(f.buf.data());
  }
  // Every pixel an echo: none of the frame is left black.
  const U16* p = reinterpret_cast<const U16*>(f.buf.data());
  for (S32 i = 0; i < RADAR_BENCH_W * RADAR_BENCH_H; i++)
    if (p[i] == 0) {
      state.SkipWithError("the frame has pixels without an echo");
      break;
    }
  state.SetBytesProcessed(state.iterations() * RADAR_BENCH_W * RADAR_BENCH_H * 2);
}
BENCHMARK(BM_RadarFullEchoFrame)->Unit(benchmark::kMicrosecond);

// Baseline: one 960,000-byte frame copied.
void BM_Baseline_FrameCopy(benchmark::State& state) {
  std::vector<U32> a(RADAR_BENCH_W * RADAR_BENCH_H / 2, 0x12345678u), b(a.size(), 0);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * sizeof(U32));
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  if (b[a.size() / 2] != 0x12345678u) state.SkipWithError("the copy did not happen");
  state.SetBytesProcessed(state.iterations() * RADAR_BENCH_W * RADAR_BENCH_H * 2);
}
BENCHMARK(BM_Baseline_FrameCopy)->Unit(benchmark::kMicrosecond);

// The blanked-sector fill of half a turn (768 to 256 clockwise).
void BM_RadarSectorFill(benchmark::State& state) {
  RadarBenchFrame f;
  const POINT c = {400, 352};
  for (auto _ : state) {
    T_RADAR_vFillArc(&f.bmp, c, 768, 256, 1);
    benchmark::DoNotOptimize(f.buf.data());
  }
  // The fill blended white into the black frame above the centre.
  const U16* p = reinterpret_cast<const U16*>(f.buf.data());
  if (p[(RADAR_BENCH_H - 1 - (c.y + 100)) * RADAR_BENCH_W + c.x] == 0) state.SkipWithError("the sector was not filled");
}
BENCHMARK(BM_RadarSectorFill)->Unit(benchmark::kMillisecond);

}  // namespace
