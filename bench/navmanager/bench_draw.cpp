// The manager window's frame: layer 276 drawn with a full page of ten rows,
// a path of three names and the scroll bar into an 800 x 600 bitmap, beside
// a copy of the same bitmap's pixels (what the view task does with every
// frame anyway). The drawing holds resource 9 from start to end, so its time
// is also the time the navigation data lock is held per frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "graphics/g_buffers.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_store.h"
#include "navdata/t_nav_waypoint.h"
#include "navmanager/t_nav_group.h"
#include "pelvar_test.h"
#include "system/h_database.h"

namespace {

// A store of 25 waypoints in Home/Lake/Bay, the window showing Bay's first
// page with row 4 highlighted.
BITMAP* Window() {
  static BITMAP* s_pBitmap = [] {
    const std::string base = pelvar_bench_base();
    H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, 2);
    H_DATABASE_bUpdateValueU32(FCID("IDTM"), 1000, 2);
    for (const char* d : {"/wpts", "/routes", "/tracks", "/treklas"}) std::filesystem::remove_all(base + d);
    std::memset(s_Waypoint, 0, sizeof s_Waypoint);
    std::memset(s_Route, 0, sizeof s_Route);
    T_NAV_vInitTracksWaypointsRoutes();
    const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
    U16 parent = root;
    for (const char* name : {"Lake", "Bay"}) {
      GROUP_HEADER h{};
      h.u8Status = WPT_STATUS_GROUP_HEADER;
      h.u32DateTime = 77;
      h.u16ParentIndex = parent;
      h.u16FirstBodyIndex = NAV_NO_ITEM;
      std::snprintf(h.sName, sizeof h.sName, "%s", name);
      const U16 g = T_NAV_GROUP_DATA_nNewGroup(&h);
      T_NAV_GROUP_DATA_bAddLink(parent, g);
      parent = g;
    }
    for (int i = 1; i <= 25; i++) {
      WAYPOINT w{};
      w.u8Status = WPT_STATUS_SAVED;
      w.u32DateTime = 1000 + (U32)i;
      w.pt = POINT{i * 100, i * 100};
      std::snprintf(w.sName, sizeof w.sName, "WP%03d", i);
      T_NAV_GROUP_DATA_bAddLink(parent, T_NAV_nAddWaypoint(&w, TRUE));
    }
    s_u16MaxShowItems = 10;
    s_InputState = STATE_ITEM_LIST;
    T_NAV_GROUP_vSwitchToBrowseMode();
    T_NAV_GROUP_bEnterGroup(parent, NAV_NO_ITEM);
    s_u16HighlightIndex = 4;
    return G_BUFFERS_pCreateFullScreenBitmap();
  }();
  return s_pBitmap;
}

void BM_DrawManagerPage(benchmark::State& state) {
  BITMAP* b = Window();
  double dWorst = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    T_NAV_GROUP_vRender(b, nullptr);
    const double d = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    if (d > dWorst) dWorst = d;
    benchmark::DoNotOptimize(b->pBuffer[0]);
  }
  state.counters["rows"] = s_u16ShowItemsCount;
  state.counters["path_names"] = s_u16CurrentGroupPathDepth;
  // Resource 9 is held for the whole call: the longest hold seen.
  state.counters["lock_held_max_us"] = dWorst;
}
BENCHMARK(BM_DrawManagerPage)->Unit(benchmark::kMicrosecond);

void BM_BaselineFrameCopy(benchmark::State& state) {
  BITMAP* b = Window();
  const size_t n = G_SCREEN_BYTES;
  std::vector<unsigned char> copy(n);
  for (auto _ : state) {
    std::memcpy(copy.data(), b->pBuffer, n);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BaselineFrameCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
