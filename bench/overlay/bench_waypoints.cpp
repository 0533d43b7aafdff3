// Drawing 3,000 waypoints over the 2D chart with declutter on: each with its
// icon, casting-ring check, proximity entry and a label cut to the room the
// declutter table leaves it, beside a baseline that projects the same
// waypoints and draws their icons alone (goal: at most 3 times the
// baseline).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "chartkit/gr_draw.h"
#include "graphics/g_buffers.h"
#include "graphics/g_icon.h"
#include "nav/u_nav.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_store.h"
#include "overlay/t_nav_overlay.h"
#include "overlay/t_nav_waypoint.h"
#include "pelvar_test.h"
#include "system/h_database.h"

namespace {

constexpr int WPT_BENCH_W = 800, WPT_BENCH_H = 600;
constexpr int WPT_BENCH_COUNT = 3000;

struct WaypointBenchView {
  std::vector<U32> buf = std::vector<U32>(WPT_BENCH_W * WPT_BENCH_H / 2, 0);
  NAV_VIEW_INFO nvi{};
  BITMAP header{};
  std::vector<S32> declutter = std::vector<S32>(WPT_BENCH_COUNT, 0);
  WaypointBenchView() {
    nvi.pBitmap = G_BUFFERS_pCreateBitmap(WPT_BENCH_W, WPT_BENCH_H, &header, buf.data());
    gr_InitGC(&nvi.GrContext, WPT_BENCH_W, WPT_BENCH_H, buf.data());
    gr_SetBitmapZoom(&nvi.GrContext, 1, 1);
    gr_ResetRotationContext(&nvi.RotContext);
    nvi.CenterOffset = {400, 300};
    nvi.ptCenterMM = {1000000, 4000000};
    nvi.nPixelsPerMMM = 1 << 18;  // a quarter pixel a metre: 3,200 by 2,400 m in view
    nvi.nWindowWidth = WPT_BENCH_W;
    nvi.nWindowHeight = WPT_BENCH_H;
    nvi.nChartScale = 13;
    // The store: 3,000 named waypoints of this unit across the view, a
    // third decluttered to dots, a third cut to a few characters.
    static bool s_bStore = [] {
      pelvar_bench_base();
      H_DATABASE_vInit();
      H_DATABASE_bUpdateEverythingBoolean(FCID("SNWD"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
      H_DATABASE_bUpdateEverythingBoolean(FCID("SNWP"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
      std::mt19937 rng(7);
      std::uniform_int_distribution<int> dx(-1600, 1600), dy(-1200, 1200), icon(0, 71);
      for (int i = 0; i < WPT_BENCH_COUNT; i++) {
        WAYPOINT& w = s_Waypoint[0][i];
        std::memset(&w, 0, sizeof w);
        w.u8Status = WPT_STATUS_SAVED;
        w.u8Icon = (U8)icon(rng);
        w.u32DateTime = 1;
        w.pt = {1000000 + dx(rng), 4000000 + dy(rng)};
        std::snprintf(w.sName, sizeof w.sName, "Spot %05d", i);
      }
      s_nMaxUsedWaypointIndex[0] = WPT_BENCH_COUNT;
      return true;
    }();
    (void)s_bStore;
    for (int i = 0; i < WPT_BENCH_COUNT; i++) declutter[i] = i % 3 == 0 ? -1 : i % 3 == 1 ? 160 : 0;
  }
};

void BM_WaypointsWithDeclutterLabels(benchmark::State& state) {
  WaypointBenchView v;
  for (auto _ : state) {
    *T_NAV_pu32ProximityCount() = 0;
    // As the overlay scans them: the settings read once for the scan.
    T_NAV_vBeginWaypointScan();
    for (int i = 0; i < WPT_BENCH_COUNT; i++)
      T_NAV_vRenderWaypoint((U32)i, &s_Waypoint[0][i], &v.nvi, v.declutter[i], FALSE, TRUE);
    T_NAV_vEndWaypointScan();
    benchmark::DoNotOptimize(v.buf.data());
  }
  state.SetItemsProcessed(state.iterations() * WPT_BENCH_COUNT);
}
BENCHMARK(BM_WaypointsWithDeclutterLabels)->Unit(benchmark::kMicrosecond);

// Baseline: the same waypoints made relative, projected and their icons drawn.
void BM_WaypointIconsOnly(benchmark::State& state) {
  WaypointBenchView v;
  for (auto _ : state) {
    for (int i = 0; i < WPT_BENCH_COUNT; i++) {
      const WAYPOINT& w = s_Waypoint[0][i];
      POINT p = w.pt;
      T_NAV_vTransformPoint(&v.nvi, &p);
      U_NAV_vConvertMMToPixel(&p, &v.nvi.RotContext, &v.nvi.CenterOffset, v.nvi.nPixelsPerMMM);
      const ICON* pIcon = g_NAV_Icons_Large[w.u8Icon];
      const POINT corner = {p.x + 1 - (S32)pIcon->nWidth / 2, p.y - (S32)pIcon->nHeight / 2};
      G_ICON_vPut(v.nvi.pBitmap, pIcon, &corner);
    }
    benchmark::DoNotOptimize(v.buf.data());
  }
  state.SetItemsProcessed(state.iterations() * WPT_BENCH_COUNT);
}
BENCHMARK(BM_WaypointIconsOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
