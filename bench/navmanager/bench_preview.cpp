// The manager's chart preview of a group of 3,000 waypoints: collecting the
// ids through the group tree and choosing the zoom from their box, as the
// navigation task does at every highlight move; beside it, in the same run,
// std::minmax_element over the same 3,000 points (the bare box).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_store.h"
#include "navdata/t_nav_waypoint.h"
#include "navmanager/t_nav_group.h"
#include "pelvar_test.h"
#include "system/h_database.h"

namespace {

// The window highlights "Survey"; the points of its waypoints are kept
// for the baseline.
std::vector<POINT>& Points() {
  static std::vector<POINT> s_Points = [] {
    std::vector<POINT> v;
    const std::string base = pelvar_bench_base();
    H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, 2);
    H_DATABASE_bUpdateValueU32(FCID("IDTM"), 1000, 2);
    for (const char* d : {"/wpts", "/routes", "/tracks", "/treklas"}) std::filesystem::remove_all(base + d);
    std::memset(s_Waypoint, 0, sizeof s_Waypoint);
    std::memset(s_Route, 0, sizeof s_Route);
    T_NAV_vInitTracksWaypointsRoutes();
    const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
    auto group = [](const char* name, U16 parent, BOOLEAN bLocked) {
      GROUP_HEADER h{};
      h.u8Status = WPT_STATUS_GROUP_HEADER;
      h.bWpNotShared = bLocked;
      h.u32DateTime = 77;
      h.u16ParentIndex = parent;
      h.u16FirstBodyIndex = NAV_NO_ITEM;
      std::snprintf(h.sName, sizeof h.sName, "%s", name);
      const U16 g = T_NAV_GROUP_DATA_nNewGroup(&h);
      T_NAV_GROUP_DATA_bAddLink(parent, g);
      return g;
    };
    // Waypoints in a subgroup of "Survey", as many as the store's shared
    // slots hold beside the group records (about 1,490 of the 3,000 asked:
    // the other half of the slots is the locked side's).
    const U16 survey = group("Survey", root, FALSE);
    for (int side = 0; side < 1; side++) {
      const U16 g = group(side == 0 ? "Shared" : "Locked", survey, side == 1);
      std::vector<U16> ids;
      for (int i = 0; i < 1500 && v.size() < 3000; i++) {
        WAYPOINT w{};
        w.u8Status = WPT_STATUS_SAVED;
        w.bWpNotShared = side == 1;
        w.u32DateTime = 1000 + (U32)i;
        const int k = side * 1500 + i;
        w.pt = POINT{(k * 7919) % 60000 - 30000, (k * 104729) % 40000 + 6800000};
        std::snprintf(w.sName, sizeof w.sName, "%c%04d", side == 0 ? 'S' : 'L', i);
        const U16 id = T_NAV_nAddWaypoint(&w, TRUE);
        if (id == NAV_NO_ITEM) break;
        ids.push_back(id);
      }
      // A link refused (no slot left for a body) drops the rest of the side.
      size_t linked = 0;
      for (; linked < ids.size() && T_NAV_GROUP_DATA_bAddLink(g, ids[linked]); linked++) {
        WAYPOINT w{};
        T_NAV_vCopyWaypoint(ids[linked], &w);
        v.push_back(w.pt);
      }
    }
    s_u16ShowItemIDs[0] = survey;
    s_u16ShowItemIDs[1] = NAV_NO_ITEM;
    s_u16ShowItemsCount = 1;
    s_u16HighlightIndex = 0;
    s_InputState = STATE_ITEM_LIST;
    return v;
  }();
  return s_Points;
}

void BM_PreviewLargeGroup(benchmark::State& state) {
  const size_t n = Points().size();
  for (auto _ : state) {
    T_NAV_GROUP_vComputeChartScale();
    benchmark::DoNotOptimize(s_u16ShowGroupListCount);
  }
  state.counters["waypoints"] = (double)n;
  state.counters["collected"] = s_u16ShowGroupListCount;
}
BENCHMARK(BM_PreviewLargeGroup)->Unit(benchmark::kMicrosecond);

void BM_BaselineMinMaxElement(benchmark::State& state) {
  const std::vector<POINT>& v = Points();
  for (auto _ : state) {
    const auto x = std::minmax_element(v.begin(), v.end(), [](const POINT& a, const POINT& b) { return a.x < b.x; });
    const auto y = std::minmax_element(v.begin(), v.end(), [](const POINT& a, const POINT& b) { return a.y < b.y; });
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(y);
  }
  state.counters["waypoints"] = (double)v.size();
}
BENCHMARK(BM_BaselineMinMaxElement)->Unit(benchmark::kMicrosecond);

}  // namespace
