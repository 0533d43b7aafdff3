// The waypoint dialog's frame: the edit window of a new waypoint (title,
// seven rows with the name and both positions, the save row and the
// "Created" footer) drawn into an 800 x 600 bitmap, beside a copy of the
// pixels of its box, row by row (what it costs to put that box on the
// screen at all).
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "graphics/g_buffers.h"
#include "graphics/nv_mercator.h"
#include "navdata/t_nav_store.h"
#include "navdata/t_nav_waypoint.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_edit.h"
#include "pelvar_test.h"
#include "system/h_database.h"

namespace {

// The new-waypoint dialog at 45.5 N 122.25 W, the cursor on the third
// character of the name.
BITMAP* Dialog() {
  static BITMAP* s_pBitmap = [] {
    const std::string base = pelvar_bench_base();
    H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, 2);
    H_DATABASE_bUpdateValueU32(FCID("IDTM"), 1000000000, 2);
    H_DATABASE_bUpdateValueU32(FCID("SIPF"), 6, 2);
    for (const char* d : {"/wpts", "/routes", "/tracks", "/treklas"}) std::filesystem::remove_all(base + d);
    std::memset(s_Waypoint, 0, sizeof s_Waypoint);
    T_NAV_vInitTracksWaypointsRoutes();
    POSITION p{45.5, -122.25};
    POINT mm{};
    nv_DegrToMeter(&p, &mm);
    H_DATABASE_bUpdateValueS32(FCID("ILAT"), mm.y, 2);
    H_DATABASE_bUpdateValueS32(FCID("ILON"), mm.x, 2);
    T_NAV_GROUP_vNewWaypoint(0);
    T_NAV_GROUP_pWaypointEditWindow()->pEditFields[0].highlight = 3;
    return G_BUFFERS_pCreateFullScreenBitmap();
  }();
  return s_pBitmap;
}

void BM_DrawWaypointDialog(benchmark::State& state) {
  BITMAP* b = Dialog();
  POPUP_WINDOW* w = &T_NAV_GROUP_pWaypointEditWindow()->parent;
  for (auto _ : state) {
    T_NAV_GROUP_vEditWindowDraw(w, b);
    benchmark::DoNotOptimize(b->pBuffer[0]);
  }
  state.counters["box_height"] = w->nHeight;
}
BENCHMARK(BM_DrawWaypointDialog)->Unit(benchmark::kMicrosecond);

void BM_BaselineBoxCopy(benchmark::State& state) {
  BITMAP* b = Dialog();
  const POPUP_WINDOW* w = &T_NAV_GROUP_pWaypointEditWindow()->parent;
  const U32 stride = b->__u32PixelWidthOfBuffer;
  const size_t rowBytes = (size_t)w->nWidth * 2;
  std::vector<unsigned char> copy(rowBytes * (size_t)w->nHeight);
  const auto* px = reinterpret_cast<const unsigned char*>(b->pBuffer);
  const S32 top = b->pixels_high_full_screen - 1 - (w->ptAnchor.y + w->nHeight - 1);
  for (auto _ : state) {
    for (S32 r = 0; r < w->nHeight; r++)
      std::memcpy(copy.data() + (size_t)r * rowBytes, px + ((size_t)(top + r) * stride + (size_t)w->ptAnchor.x) * 2,
                  rowBytes);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BaselineBoxCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
