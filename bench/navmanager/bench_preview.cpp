// The manager's chart preview of the largest group the store holds (3,000
// waypoints asked; about 2,760 fit beside the group records in the 3,000
// slots they share): collecting the ids through the group tree and choosing
// the zoom from their box, as the navigation task does at every highlight
// move; beside it, in the same run, std::minmax_element over the same
// points (the bare box).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_place.h"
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
    // Waypoints and group records share the store's 3,000 slots, and a
    // group's waypoints are all of its side: the fullest group is a shared
    // one with the share/lock separator off, each waypoint linked as it is
    // added so its group bodies (one for 12 links) find their slots. It
    // stops when the store is full: the 3,000 waypoints asked and the
    // bodies linking them do not fit beside each other.
    const BOOLEAN bOldSeparator = T_NAV_TWR_bDisableShareLockSeperator(TRUE);
    const U16 survey = group("Survey", root, FALSE);
    const U16 g = group("Shared", survey, FALSE);
    for (int i = 0; i < 3000; i++) {
      WAYPOINT w{};
      w.u8Status = WPT_STATUS_SAVED;
      w.u32DateTime = 1000 + (U32)i;
      w.pt = POINT{(i * 7919) % 60000 - 30000, (i * 104729) % 40000 + 6800000};
      std::snprintf(w.sName, sizeof w.sName, "S%04d", i);
      const U16 id = T_NAV_nAddWaypoint(&w, TRUE);
      if (id == NAV_NO_ITEM) break;
      if (!T_NAV_GROUP_DATA_bAddLink(g, id)) {
        T_NAV_bDeleteWaypoint(id, TRUE);
        break;
      }
      v.push_back(w.pt);
    }
    T_NAV_TWR_bDisableShareLockSeperator(bOldSeparator);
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
