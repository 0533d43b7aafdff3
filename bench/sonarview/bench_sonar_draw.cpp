// The drawing of the full-screen 2D view: one total redraw of an 800 x 600
// window from its column store, and one ordinary frame (history copy, depth
// lines and scale, colour bar, strip), each beside copying one frame of
// pixels (800 x 600 RGB565) with memcpy. The imaging views' frame (their
// history copy, time running down the side view's two halves or across the
// down-imaging picture) beside the 2D frame, and beside the same copy made
// pixel by pixel.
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

// An imaging frame: 0, the side view's two halves of 400 x 600 (time down,
// the shallowest sample at the centre); 1, the down-imaging picture of
// 800 x 600 (time across).
struct ImagingFrame {
  BITMAP frameHeader, sideHeader, downHeader;
  BITMAP* pFrame;
  SONAR_WINDOW side[2]{}, down{};
  std::vector<U32> sidePixels, downPixels;
  ImagingFrame() : sidePixels(600 * 400 / 2), downPixels(800 * 600 / 2) {
    pSetUp();
    pFrame = G_BUFFERS_pCreateBitmap(800, 600, &frameHeader, g_frame);
    // a history column per ping: the side view's kept one ping a buffer
    // row, as the unit keeps it; the down-imaging picture's samples down
    // the buffer
    BITMAP* pSide = G_BUFFERS_pCreateBitmap(600, 400, &sideHeader, sidePixels.data());
    BITMAP* pDown = G_BUFFERS_pCreateBitmap(800, 600, &downHeader, downPixels.data());
    U32 x = 1;
    for (U32& v : sidePixels) v = x = x * 1103515245 + 12345;
    for (U32& v : downPixels) v = x = x * 1103515245 + 12345;
    for (SONAR_WINDOW& w : side) {
      w.ScreenHistory.pBmp = pSide;
      w.ScreenHistory.u16NextFreeColumn = 123;
      w.ScreenHistory.bPingPerRow = TRUE;
      w.bVerticalScroll = TRUE;
    }
    down.ScreenHistory.pBmp = pDown;
    down.ScreenHistory.u16NextFreeColumn = 321;
    down.bVerticalScroll = FALSE;
  }
  template <typename F>
  void draw(int layout, F copy) {
    if (layout == 0) {
      const POINT deepL = {0, 0}, shallowL = {399, 599}, deepR = {799, 0}, shallowR = {400, 599};
      copy(pFrame, &side[0], &deepL, &shallowL);
      copy(pFrame, &side[1], &deepR, &shallowR);
    } else {
      const POINT deep = {0, 0}, shallow = {799, 599};
      copy(pFrame, &down, &deep, &shallow);
    }
  }
};

void BM_ImagingFrame(benchmark::State& state) {
  static ImagingFrame f;
  for (auto _ : state) {
    f.draw(static_cast<int>(state.range(0)), vCopyHistoryToBitmapGeneric);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ImagingFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Baseline: the same imaging frame copied pixel by pixel.
void BM_ImagingFrameByPixel(benchmark::State& state) {
  static ImagingFrame f;
  for (auto _ : state) {
    f.draw(static_cast<int>(state.range(0)), vCopyHistoryToBitmapGenericByPixel);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ImagingFrameByPixel)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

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
