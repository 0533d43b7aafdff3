// The whole 2D chart overlay at full load, as one chart draw does it: 150
// AIS targets, 3,000 waypoints in each of the four store spaces, 50 saved
// routes, 50 Trekla paths of 352 points, a full current track and ten
// proximity flags, over an 800 x 600 view; beside a baseline that copies
// the 800 x 600 frame once, the least a frame costs (goal: the overlay at
// most 20 ms); and the perspective overlay over the same load beside it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "chart/t_chart_highway.h"
#include "chartkit/gr_draw.h"
#include "graphics/g_buffers.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav_tick.h"
#include "nav/t_nmea_ais.h"
#include "nav/u_nav.h"
#include "nav/u_nav_track.h"
#include "navdata/t_nav_data.h"
#include "overlay/t_nav_highway.h"
#include "overlay/t_nav_overlay.h"
#include "overlay_full_load.h"
#include "pelvar_test.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

using overlay_bench::FULL_CX;
using overlay_bench::FULL_CY;
using overlay_bench::FULL_H;
using overlay_bench::FULL_W;
using overlay_bench::vFillFullLoad;

struct FullView {
  std::vector<U32> buf = std::vector<U32>(FULL_W * FULL_H / 2, 0);
  NAV_VIEW_INFO nvi{};
  BITMAP header{};
  FullView() {
    static bool s_bFilled = (vFillFullLoad(), true);
    (void)s_bFilled;
    nvi.pBitmap = G_BUFFERS_pCreateBitmap(FULL_W, FULL_H, &header, buf.data());
    gr_InitGC(&nvi.GrContext, FULL_W, FULL_H, buf.data());
    gr_SetBitmapZoom(&nvi.GrContext, 1, 1);
    gr_ResetRotationContext(&nvi.RotContext);
    nvi.CenterOffset = {400, 300};
    nvi.ptCenterMM = {FULL_CX, FULL_CY};
    nvi.ptBoatMM = {FULL_CX + 15, FULL_CY - 20};
    nvi.nPixelsPerMMM = 1 << 18;  // a quarter pixel a metre
    nvi.nWindowWidth = FULL_W;
    nvi.nWindowHeight = FULL_H;
    nvi.nChartScale = 13;
  }
};

void BM_ChartOverlayFullLoad(benchmark::State& state) {
  FullView v;
  for (auto _ : state) {
    T_NAV_vDrawChartOverlay(&v.nvi, TRUE, FALSE);
    benchmark::DoNotOptimize(v.buf.data());
  }
  state.counters["waypoints in proximity"] = (double)*T_NAV_pu32ProximityCount();
  state.counters["AIS targets"] = (double)T_NMEA_u32GetAisNumOfTargets();
}
BENCHMARK(BM_ChartOverlayFullLoad)->Unit(benchmark::kMillisecond);

// The perspective overlay (compass tape and overlay) over the same load,
// seen from the bird's-eye view at zoom step 16: the load's 6.4 by 4.8 km
// lies within the view's far limit of 4 km round the centre (goal: at most
// twice the 2D overlay).
void BM_PerspectiveOverlayFullLoad(benchmark::State& state) {
  FullView v;
  v.nvi.nChartScale = 16;
  v.nvi.CenterOffset = {400, T_CHART_HIGHWAY_VANISH_Y};
  v.nvi.nEyeOffsetMM = T_CHART_nCalculateHighwayEyeOffsetMM(16);
  v.nvi.nPixelsPerMMM = T_CHART_nCalculateHighwayPixelsPerMMM(16);
  for (auto _ : state) {
    T_NAV_vDrawHighwayCompass(&v.nvi);
    T_NAV_vDrawHighwayOverlay(&v.nvi);
    benchmark::DoNotOptimize(v.buf.data());
  }
  // What one draw showed, counted once outside the timing.
  static U32 s_au32Seen[2];
  s_au32Seen[0] = s_au32Seen[1] = 0;
  T_NAV_OVERLAY_vSetObserver([](const char* pcWhat, const void*, S32) {
    if (std::strcmp(pcWhat, "perspective waypoint") == 0) s_au32Seen[0]++;
    if (std::strcmp(pcWhat, "ais icon") == 0) s_au32Seen[1]++;
  });
  T_NAV_vDrawHighwayOverlay(&v.nvi);
  T_NAV_OVERLAY_vSetObserver(nullptr);
  state.counters["pins"] = (double)s_au32Seen[0];
  state.counters["AIS icons"] = (double)s_au32Seen[1];
}
BENCHMARK(BM_PerspectiveOverlayFullLoad)->Unit(benchmark::kMillisecond);

// Baseline: one copy of the 800 x 600 frame of 16-bit pixels.
void BM_CopyFrame800x600(benchmark::State& state) {
  std::vector<U32> from(FULL_W * FULL_H / 2, 0x12345678u), to(FULL_W * FULL_H / 2, 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(U32));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyFrame800x600)->Unit(benchmark::kMillisecond);

}  // namespace
