// Deleting a multi-selection: every waypoint of a full store (2,700 linked
// in the root, the rest of the 3,000 slots the tree's bodies) selected in
// the manager and deleted as the confirmed delete does it (the links
// removed, one collection), beside the store's own delete of each of the
// same waypoints one by one. The selection's time is also the longest hold
// of the navigation data lock (resource 9): the busy note before it gives
// the lock back while the view task draws it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_store.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_bulk.h"
#include "pelvar_test.h"
#include "system/h_database.h"

namespace {

constexpr int kWaypoints = 2700;

std::string Base() {
  static const std::string base = [] {
    const std::string b = pelvar_bench_base();
    H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, 2);
    H_DATABASE_bUpdateValueU32(FCID("IDTM"), 1000, 2);
    return b;
  }();
  return base;
}

// A fresh store holding kWaypoints shared waypoints, all linked in the root;
// their ids.
std::vector<U16> Store() {
  std::filesystem::remove_all(Base() + "/wpts");
  std::filesystem::remove_all(Base() + "/routes");
  std::memset(s_Waypoint, 0, sizeof s_Waypoint);
  std::memset(s_Route, 0, sizeof s_Route);
  T_NAV_TWR_bDisableShareLockSeperator(FALSE);
  T_NAV_vInitTracksWaypointsRoutes();
  std::vector<U16> ids;
  for (int i = 0; i < MAX_WAYPOINTS && (int)ids.size() < kWaypoints; i++) {
    WAYPOINT& w = s_Waypoint[0][i];
    if (w.u8Status != WPT_STATUS_FREE) continue;
    w = WAYPOINT{};
    w.u8Status = WPT_STATUS_SAVED;
    w.u32DateTime = 1000 + (U32)i;
    w.pt = POINT{i * 37, i * 91};
    std::snprintf(w.sName, sizeof w.sName, "B%04d", i);
    T_NAV_vUpdateWaypointHashTableItem((U16)i);
    s_nWaypointsUsed[0]++;
    ids.push_back((U16)i);
  }
  s_nMaxUsedWaypointIndex[0] = MAX_WAYPOINTS;
  // Each record has its file, as on a unit: both deletes remove them (the
  // contents do not matter to a delete, and plain writes keep the set-up
  // short).
  const std::string dir = T_NAV_NVRAM_pcFolder(NAV_FILE_WAYPOINT);
  std::filesystem::create_directories(dir);
  for (U16 id : ids) {
    std::FILE* f = std::fopen((dir + "/" + std::to_string(id)).c_str(), "wb");
    if (f == nullptr) continue;
    std::fwrite(&s_Waypoint[0][id], sizeof(WAYPOINT), 1, f);
    std::fclose(f);
  }
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_TWR_bDisableShareLockSeperator(TRUE);
  std::vector<U16> list = ids;
  T_NAV_GROUP_DATA_bAddLinks(T_NAV_GROUP_DATA_nGetRootGroup(), list.data(), (U32)list.size());
  T_NAV_TWR_bDisableShareLockSeperator(FALSE);
  return ids;
}

int Used() {
  int n = 0;
  for (const WAYPOINT& w : s_Waypoint[0]) n += w.u8Status == WPT_STATUS_SAVED;
  return n;
}

void BM_DeleteSelectionOf2700Waypoints(benchmark::State& state) {
  double dLongestMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<U16> ids = Store();
    const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
    for (size_t i = 0; i < ids.size(); i++) {
      s_u16SelectedIDs[i] = ids[i];
      s_u16SelectedIDParents[i] = root;
      s_u16SelectedIDGrandparents[i] = NAV_NO_ITEM;
    }
    s_u16SelectedCount = (U16)ids.size();
    s_u16CurrentGroupID = root;
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    {
      L_MUTEX_Hold hold(RES_NAV_DATA);
      T_NAV_GROUP_vDoDeleteSelectedItems();
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    dLongestMs = std::max(dLongestMs, ms);
    state.PauseTiming();
    if (Used() != 0) state.SkipWithError("waypoints left after the delete");
    state.ResumeTiming();
  }
  state.counters["lock_hold_ms_max"] = dLongestMs;
}
BENCHMARK(BM_DeleteSelectionOf2700Waypoints)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BaselineDeleteEachWaypoint(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<U16> ids = Store();
    state.ResumeTiming();
    for (U16 id : ids) T_NAV_bDeleteWaypoint(id, FALSE);
    state.PauseTiming();
    if (Used() != 0) state.SkipWithError("waypoints left after the deletes");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BaselineDeleteEachWaypoint)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
