// The 2D chart view's cheap frames over the whole 800 x 600 screen, each
// beside a memcpy of one 800 x 600 frame in the same run:
//  - saved: nothing moved, the saved frame copied back with the texts and
//    the boat mark over it;
//  - cached: the chart task has a newer image, which is found in the image
//    cache and placed into the window.
// (The fast outline render of one call is bench_chart_render's.)
#include <benchmark/benchmark.h>
#include <string.h>

#include <vector>

#include "chart/t_chart.h"
#include "chart/t_chart_image.h"
#include "chart/t_chart_orient.h"
#include "chart/t_chart_view.h"
#include "graphics/g_buffers.h"
#include "pelvar_test.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

constexpr S32 W = 800, H = 600;
constexpr S32 kLat = 5704500, kLon = 1206000, kScale = 17;

struct Screen {
  std::vector<U32> words, copy;
  BITMAP bm{};
  WINDOW_SPECIFICATION ws{};
  Screen() : words(W * H / 2), copy(W * H / 2) {
    G_BUFFERS_pCreateBitmap(W, H, &bm, words.data());
    ws.currentLayer = CHART_VIEW_PRIORITY;
    ws.activeWindow = SPLIT_FULL_WINDOW;
    ws.drawWindowType = SPLIT_FULL_WINDOW;
    ws.drawWindow = {0, H - 1, W - 1, 0};
  }
};

Screen& S() {
  static Screen s;
  return s;
}

void Put(FOURCHARID id, U32 v) { H_DATABASE_bUpdateEverythingU32(id, v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER); }

void Setup(bool bImage) {
  pelvar_bench_base();
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  T_CHART_vResetView();
  T_CHART_vResetOrientation();
  Put(FCID("IPFI"), 1);
  Put(FCID("ILAT"), (U32)kLat);
  Put(FCID("ILON"), (U32)kLon);
  H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 0.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  Put(FCID("SCOR"), 0);
  Put(FCID("SNCS"), kScale);
  T_CHART_vSetChartsAvailable(bImage ? TRUE : FALSE);
  if (bImage) {
    // One complete image around the boat, as the background render leaves
    // it: map pixels of 2^(32 - 17) per 2^20 Mercator metres.
    T_CHART_vSetBorderPixels(W / 2, W / 2, H / 2, H / 2);
    CHART_IMAGE* p = T_CHART_pGetUnusedChartImage();
    MAPCONTEXT2& m = p->MapContext;
    m = MAPCONTEXT2{};
    m.sMapHeader.slRightInMercatorMeters = 1 << 20;
    m.sMapHeader.slTopInMercatorMeters = 1 << 20;
    m.sMapHeader.slResolutionX = 1 << 15;
    m.sMapHeader.slResolutionY = 1 << 15;
    m.sMapView.sLeftBottomInMM = {kLon - 512 * 32, kLat - 384 * 32};
    p->ptCenterRel = {512, 384};
    gr_ResetRotationContext(&p->RotContext);
    p->nChartRotation = 0;
    p->PathID[0] = 0;
    p->DepthweaveTransparency = 0;
    p->Chart_Type = CHART_TYPE_MAIN;
    p->bRenderComplete = TRUE;
    p->nSuitability = 1;
    p->bChartView = TRUE;
    p->nPixelsPerMMM = 1 << 15;
    p->nChartScale = kScale;
    for (S32 i = 0; i < CHART_IMAGE_WIDTH * CHART_IMAGE_HEIGHT / 2; i++) p->pBitmap->pBuffer[i] = i * 2654435761u;
  }
  Screen& s = S();
  T_CHART_vDrawChartView(&s.bm, &s.ws);
  T_CHART_vDrawChartView(&s.bm, &s.ws);
}

void BM_ChartFrameMemcpy(benchmark::State& state) {
  Screen& s = S();
  for (auto _ : state) {
    memcpy(s.copy.data(), s.words.data(), s.words.size() * sizeof(U32));
    benchmark::DoNotOptimize(s.copy.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ChartFrameMemcpy)->Unit(benchmark::kMicrosecond);

void BM_ChartFrameSaved(benchmark::State& state) {
  Setup(false);
  Screen& s = S();
  CHART_VIEW_FRAME f;
  for (auto _ : state) {
    T_CHART_vDrawChartView(&s.bm, &s.ws);
    benchmark::DoNotOptimize(s.words.data());
    benchmark::ClobberMemory();
  }
  T_CHART_vLastFrame(&f);
  if (!f.bFromSaved) state.SkipWithError("the frame did not come from the saved buffer");
}
BENCHMARK(BM_ChartFrameSaved)->Unit(benchmark::kMicrosecond);

void BM_ChartFrameCachedImage(benchmark::State& state) {
  Setup(true);
  Screen& s = S();
  CHART_VIEW_FRAME f;
  for (auto _ : state) {
    T_CHART_pBitmapState(FALSE)->bBitmapUpdateAvailable = TRUE;
    T_CHART_vDrawChartView(&s.bm, &s.ws);
    benchmark::DoNotOptimize(s.words.data());
    benchmark::ClobberMemory();
  }
  T_CHART_vLastFrame(&f);
  if (f.bFromSaved || f.eState != SBS_COMPLETE || f.bNoChart)
    state.SkipWithError("the frame did not come from the cached image");
}
BENCHMARK(BM_ChartFrameCachedImage)->Unit(benchmark::kMicrosecond);

}  // namespace
