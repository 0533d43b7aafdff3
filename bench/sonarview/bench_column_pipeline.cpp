// One batch of the column pipeline: a column of each beam 0 to 3 into five
// windows (the three of the side view, a window of the 83 kHz beam and the
// blended 2D picture), beside copying the same pixels into the same images.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "pelvar_test.h"
#include "sonar/s_filter.h"
#include "sonar/t_n_process_acc.h"
#include "sonarview/s_grayscale.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_windows.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

constexpr U32 SAMPLES = 3000;

struct Pings {
  std::vector<U8> raw = std::vector<U8>(SAMPLES);
  std::vector<U8> tvg = std::vector<U8>(SAMPLES);
  PING_DESCRIPTOR d[4] = {};
  Pings() {
    U32 x = 1;
    for (U32 i = 0; i < SAMPLES; i++) {
      x = x * 1103515245 + 12345;
      tvg[i] = static_cast<U8>(i > 2000 && i < 2100 ? 220 : (x >> 16) % 64);
    }
    for (BEAM b = 0; b < 4; b++) {
      d[b].Beam = b;
      d[b].u32NumberOfSamples = SAMPLES;
      d[b].pu8RawSonarData = raw.data();
      d[b].pu8TvgdData = tvg.data();
      d[b].u32SamplePeriodMicroSeconds = PING_SAMPLE_PERIOD_US;
      d[b].fDepthMetres = 40.0f;
    }
  }
  void place() {
    std::copy(tvg.begin(), tvg.end(), S_FILTER_pu8TmpTvgData());
    for (BEAM b = 0; b < 4; b++) vPlaceInAccumulator(b, &d[b], nullptr);
  }
};

// The side view's three windows, one of beam 0 and one of the blended
// picture, each showing the ping's 3000 samples.
void vSetUp() {
  static bool done = false;
  if (done) return;
  done = true;
  pelvar_bench_base();
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  vInitializeAccumulators();
  gbSonarWindowsSetup = TRUE;
  vInitialiseSonarHistoryStore(10);
  S_GRAYSCALE_vBuildLinearTable(&StandardBeamGrayScaleTable, 0, 255);
  SonarViewInfo.eQuadLayout = QUAD_LAYOUT_HORIZONTAL;
  SONAR_LAYOUT l{};
  l.eView = SONAR_SIDEVIEW_AND_DOWN;
  l.u8BeamSelect = 1;
  l.u32SideBeamView = SIDE_BEAM_BOTH;
  l.au32Transducer[0] = l.au32Transducer[1] = 10;
  l.u32UnZoomedWidth = 400;
  vSetupSonarWindowsFor(&l);
  SonarViewInfo.Window[3].Beam = 0;
  SonarViewInfo.Window[3].u32HistoryHeight = 600;
  s_sBeamInfo[0].pMain = &SonarViewInfo.Window[3];
  SonarViewInfo.Window[4].Beam = DISPLAY_BEAM_BLENDED_2D;
  SonarViewInfo.Window[4].u32HistoryHeight = 600;
  s_sBeamInfo[DISPLAY_BEAM_BLENDED_2D].pMain = &SonarViewInfo.Window[4];
  for (SONAR_WINDOW& w : SonarViewInfo.Window) {
    w.u32UpperSample = 0;
    w.u32LowerSample = SAMPLES;
    w.fLowerDisplayedMetres = 58.5f;
    w.bManualDepthRange = TRUE;
  }
}

void BM_PipelineBatchFiveWindows(benchmark::State& state) {
  vSetUp();
  Pings pings;
  for (auto _ : state) {
    state.PauseTiming();
    pings.place();
    state.ResumeTiming();
    for (U8 b = 0; b < 4; b++) T_N_HISTORY_vAddColumns(1, b, 10);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PipelineBatchFiveWindows);

// Baseline: the same number of pixels copied into the same five images, one
// column each, at the images' strides.
void BM_CopyColumnsBaseline(benchmark::State& state) {
  vSetUp();
  Pings pings;
  COLOR column[HISTORY_COLUMN_PIXELS];
  for (U32 i = 0; i < HISTORY_COLUMN_PIXELS; i++) column[i] = static_cast<COLOR>(i * 7);
  U32 x = 0;
  for (auto _ : state) {
    state.PauseTiming();
    pings.place();  // as the pipeline's loop does, outside the timing
    state.ResumeTiming();
    for (SONAR_WINDOW& w : SonarViewInfo.Window) {
      if (w.Beam >= DISPLAY_BEAMS) continue;
      BITMAP* b = w.ScreenHistory.pBmp;
      COLOR* p = reinterpret_cast<COLOR*>(b->pBuffer);
      const U32 stride = b->__u32PixelWidthOfBuffer;
      const U32 h = std::min<U32>(w.u32HistoryHeight, static_cast<U32>(b->pixels_high));
      const U32 col = x % static_cast<U32>(b->pixels_wide);
      for (U32 i = 0; i < h; i++) p[col + stride * i] = column[i];
    }
    x++;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyColumnsBaseline);

}  // namespace
