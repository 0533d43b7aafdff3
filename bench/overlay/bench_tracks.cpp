// Drawing tracks over the 2D chart: a full current track (21,836 points)
// walked, projected and drawn as lines, beside a baseline that walks and
// projects the same points and draws nothing (goal: at most 3 times the
// baseline); and the 50 saved tracks of a full store loaded from their files
// and drawn, as the chart task does for each chart image (milliseconds).
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "chartkit/gr_draw.h"
#include "graphics/g_buffers.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "nav/u_nav.h"
#include "nav/u_nav_track.h"
#include "navdata/t_nav_store.h"
#include "navdata/t_nav_tracks.h"
#include "overlay/t_nav_overlay.h"
#include "overlay/t_nav_tracks.h"
#include "pelvar_test.h"
#include "system/h_database.h"

namespace {

constexpr int W = 800, H = 600;

// A track wandering in steps of up to 30 m around the view centre, full.
std::unique_ptr<TRACK> FullTrack(unsigned seed) {
  auto t = std::make_unique<TRACK>();
  std::memset(t.get(), 0, sizeof(TRACK));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> step(-30, 30);
  POINT p{1000000, 4000000};
  for (int i = 0; i < MAX_TRACK_DELTAS + 1; i++) {
    p.x += step(rng);
    p.y += step(rng);
    U_NAV_vAddTrackPoint(t.get(), p, 0, FALSE);
  }
  return t;
}

struct View {
  std::vector<U32> buf = std::vector<U32>(W * H / 2, 0);
  NAV_VIEW_INFO nvi{};
  BITMAP header{};
  View() {
    nvi.pBitmap = G_BUFFERS_pCreateBitmap(W, H, &header, buf.data());
    gr_InitGC(&nvi.GrContext, W, H, buf.data());
    gr_SetBitmapZoom(&nvi.GrContext, 1, 1);
    gr_ResetRotationContext(&nvi.RotContext);
    gr_SetRotationAngle(&nvi.RotContext, 28.6);
    nvi.CenterOffset = {400, 300};
    nvi.ptCenterMM = {1000000, 4000000};
    nvi.nPixelsPerMMM = 1 << 18;  // a quarter pixel a metre: the track fills the view
    nvi.nWindowWidth = W;
    nvi.nWindowHeight = H;
  }
};

void BM_CurrentTrackLines(benchmark::State& state) {
  auto t = FullTrack(1);
  View v;
  for (auto _ : state) {
    T_NAV_vRenderTrack(t.get(), &v.nvi, FALSE, TRACK_STYLE_THIN_LINE, 7, FALSE);
    benchmark::DoNotOptimize(v.buf.data());
  }
  state.SetItemsProcessed(state.iterations() * t->sHeader.u16Count);
}
BENCHMARK(BM_CurrentTrackLines)->Unit(benchmark::kMicrosecond);

// Baseline: the same walk, transform and projection, no drawing.
void BM_CurrentTrackProjectOnly(benchmark::State& state) {
  auto t = FullTrack(1);
  View v;
  for (auto _ : state) {
    U16 it = 0, depth = 0;
    POINT pt{};
    S64 sum = 0;
    while (U_NAV_eScanTrack(t.get(), &it, &pt, &depth) != TRACKPOINT_INVALID) {
      POINT rel = pt;
      T_NAV_vTransformPoint(&v.nvi, &rel);
      U_NAV_vConvertMMToPixel(&rel, &v.nvi.RotContext, &v.nvi.CenterOffset, v.nvi.nPixelsPerMMM);
      sum += rel.x + rel.y;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * t->sHeader.u16Count);
}
BENCHMARK(BM_CurrentTrackProjectOnly)->Unit(benchmark::kMicrosecond);

// 50 full saved tracks in the store's files, each loaded and drawn.
void BM_FiftySavedTracks(benchmark::State& state) {
  static bool s_bStore = [] {
    pelvar_bench_base();
    H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, 2);
    H_DATABASE_bUpdateValueU32(FCID("IDTM"), 1000, 2);
    T_NAV_vInitTracksWaypointsRoutes();
    for (unsigned i = 0; i < 50; i++) {
      auto t = FullTrack(100 + i);
      T_NAV_nAddTrack(t.get(), 1000 + i, ("T" + std::to_string(i)).c_str(), TRUE);
    }
    return true;
  }();
  (void)s_bStore;
  View v;
  for (auto _ : state) {
    T_NAV_vRenderSavedTracks(&v.nvi, FALSE);
    benchmark::DoNotOptimize(v.buf.data());
  }
}
BENCHMARK(BM_FiftySavedTracks)->Unit(benchmark::kMillisecond);

}  // namespace
