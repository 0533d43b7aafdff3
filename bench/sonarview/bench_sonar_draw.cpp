// The drawing of the full-screen 2D view: one total redraw of an 800 x 600
// window from its column store, and one ordinary frame (history copy, depth
// lines and scale, colour bar, strip), each beside copying one frame of
// pixels (800 x 600 RGB565) with memcpy.
#include <benchmark/benchmark.h>

#include <string.h>

#include <vector>

#include "graphics/g_buffers.h"
#include "pelvar_test.h"
#include "sonarview/s_grayscale.h"
#include "sonarview/t_n_history_draw.h"
#include "sonarview/t_n_history_redraw.h"
#include "sonarview/t_n_history_windows.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

U32 g_frame[800 * 600 / 2];
U32 g_copy[800 * 600 / 2];

// Window 0 of the full-screen view, 600 rows high, over a full store of
// 2000-sample columns with a bottom at sample 1500.
SONAR_WINDOW* pSetUp() {
  static SONAR_WINDOW* pWindow = nullptr;
  if (pWindow) return pWindow;
  pelvar_bench_base();
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  vInitialiseSonarHistoryStore(10);
  S_GRAYSCALE_vBuildLinearTable(&StandardBeamGrayScaleTable, 0, 255);
  SONAR_LAYOUT l{};
  l.eView = SONAR_VIEW_PRIORITY;
  l.u8BeamSelect = 1;
  vSetupSonarWindowsFor(&l);
  FULL_SCREEN_TSU& s = TSUStore[1];
  U32 x = 1;
  for (U32 c = 0; c < TSU_COLUMNS; c++) {
    TSU_STORE_COLUMN& t = s.aTsuStore[c];
    t.u8SampleFactor = 1;
    t.u32SamplesInStore = 2000;
    for (U32 i = 0; i < 2000; i++) {
      x = x * 1103515245 + 12345;
      t.au8Data[i] = static_cast<U8>(i >= 1500 ? 250 - (i - 1500) / 4 : (x >> 16) % 48);
    }
    t.fDepthMetres = 10.0f;
  }
  s.u32NextFreeColumn = 0;
  s.u32ColumnsInUse = TSU_COLUMNS;
  pWindow = &SonarViewInfo.Window[0];
  pWindow->u32UpperSample = 0;
  pWindow->u32LowerSample = 2000;
  pWindow->u32UpperDigits = 0;
  pWindow->u32LowerDigits = 13;
  pWindow->fLowerDisplayedMetres = 13.0f;
  return pWindow;
}

void BM_TotalRedrawFullScreen(benchmark::State& state) {
  SONAR_WINDOW* pWindow = pSetUp();
  for (auto _ : state) {
    SONAR_WINDOW copy = *pWindow;
    vTotalScreenUpdate(&copy, 600, 800, POST_PROCESS_BOTTOM_BLACK, FALSE);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TotalRedrawFullScreen)->Unit(benchmark::kMillisecond);

// One ordinary frame of the window: the history copied into the frame,
// three labelled depth lines and the scale.
void BM_DrawSonarWindowFrame(benchmark::State& state) {
  SONAR_WINDOW* pWindow = pSetUp();
  BITMAP header;
  BITMAP* pFrame = G_BUFFERS_pCreateBitmap(800, 600, &header, g_frame);
  for (auto _ : state) {
    vDrawSonarWindow(pFrame, pWindow, 0, 799, 600, U_METRES, 3, FALSE, TRUE);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawSonarWindowFrame)->Unit(benchmark::kMicrosecond);

// Baseline: one frame of pixels copied.
void BM_FrameMemcpy(benchmark::State& state) {
  for (auto _ : state) {
    U32* pDest = g_copy;
    const U32* pSource = g_frame;
    benchmark::DoNotOptimize(pDest);
    benchmark::DoNotOptimize(pSource);
    memcpy(pDest, pSource, sizeof g_frame);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
