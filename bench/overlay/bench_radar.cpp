// The radar overlay at the full load of the chart overlay's benchmark (the
// same store, track and AIS table, filled the same way), beside the 2D
// chart overlay drawing that data in the same run (goal: the radar at most
// 1.5 times the chart). The radar view: a quarter pixel a metre, turned by
// a heading of 30 degrees, as the chart's scale.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "chartkit/gr_draw.h"
#include "graphics/g_buffers.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav_tick.h"
#include "nav/t_nmea_ais.h"
#include "nav/u_nav.h"
#include "nav/u_nav_track.h"
#include "navdata/t_nav_data.h"
#include "overlay/t_nav_overlay.h"
#include "overlay/t_nav_radar.h"
#include "overlay_full_load.h"
#include "pelvar_test.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace bench_radar {

constexpr int RB_W = overlay_bench::FULL_W, RB_H = overlay_bench::FULL_H;
constexpr S32 RB_CX = overlay_bench::FULL_CX, RB_CY = overlay_bench::FULL_CY;

struct RadarBenchView {
  std::vector<U32> buf = std::vector<U32>(RB_W * RB_H / 2, 0);
  NAV_VIEW_INFO nvi{};
  BITMAP header{};
  explicit RadarBenchView(bool bRadar) {
    static bool s_bFilled = (overlay_bench::vFillFullLoad(), true);
    (void)s_bFilled;
    nvi.pBitmap = G_BUFFERS_pCreateBitmap(RB_W, RB_H, &header, buf.data());
    gr_InitGC(&nvi.GrContext, RB_W, RB_H, buf.data());
    gr_SetBitmapZoom(&nvi.GrContext, 1, 1);
    gr_ResetRotationContext(&nvi.RotContext);
    if (bRadar) gr_SetRotationAngle(&nvi.RotContext, 30.0);
    nvi.CenterOffset = {400, 300};
    nvi.ptCenterMM = {RB_CX, RB_CY};
    nvi.ptBoatMM = {RB_CX + 15, RB_CY - 20};
    nvi.nPixelsPerMMM = 1 << 18;  // a quarter pixel a metre
    nvi.fPixelsPerMM = 0.25f;
    nvi.nWindowWidth = RB_W;
    nvi.nWindowHeight = RB_H;
    nvi.nChartScale = 13;
  }
};

void BM_RadarOverlayFullLoad(benchmark::State& state) {
  RadarBenchView v(true);
  for (auto _ : state) {
    T_NAV_vDrawRadarOverlay(&v.nvi, TRUE, FALSE);
    benchmark::DoNotOptimize(v.buf.data());
  }
}
BENCHMARK(BM_RadarOverlayFullLoad)->Unit(benchmark::kMillisecond);

// Baseline: the 2D chart overlay over the same data.
void BM_ChartOverlaySameLoadAsRadar(benchmark::State& state) {
  RadarBenchView v(false);
  for (auto _ : state) {
    T_NAV_vDrawChartOverlay(&v.nvi, TRUE, FALSE);
    benchmark::DoNotOptimize(v.buf.data());
  }
}
BENCHMARK(BM_ChartOverlaySameLoadAsRadar)->Unit(benchmark::kMillisecond);

}  // namespace bench_radar
