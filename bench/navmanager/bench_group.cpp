// Group tree: one collection over a full store (3,000 slots: the tree and
// its bodies, shared and locked waypoints; 50 routes, tracks and paths, all
// linked) that deletes nothing, beside a pass reading every slot and record
// once; its time is the time the navigation data lock (resource 9) is held.
// And the bulk link of 3,000 waypoint ids into the root (250 new bodies,
// each written durably), beside 3,000 durable 36-byte file writes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_store.h"
#include "pelvar_test.h"
#include "system/h_database.h"

namespace {

std::string Base() {
  static const std::string base = [] {
    const std::string b = pelvar_bench_base();
    H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, 2);
    H_DATABASE_bUpdateValueU32(FCID("IDTM"), 1000, 2);
    return b;
  }();
  return base;
}

// A fresh store with only the tree: root, shared body, separator.
void FreshTree() {
  std::filesystem::remove_all(Base() + "/wpts");
  std::filesystem::remove_all(Base() + "/routes");
  std::filesystem::remove_all(Base() + "/tracks");
  std::filesystem::remove_all(Base() + "/treklas");
  std::memset(s_Waypoint, 0, sizeof s_Waypoint);
  std::memset(s_Route, 0, sizeof s_Route);
  std::memset(s_TrackHeader, 0, sizeof s_TrackHeader);
  T_NAV_TWR_bDisableShareLockSeperator(FALSE);
  T_NAV_vInitTracksWaypointsRoutes();
}

// Every slot the tree leaves free holds a waypoint (shared below the
// separator, locked above), every route, track and path slot an item, and
// everything is linked into the root.
void FullStore() {
  FreshTree();
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
  // Room for the bodies the links will take: one per 12 items.
  const int nBodies = (MAX_WAYPOINTS + 150) / 12 + 4;
  int nPlaced = 0;
  for (int i = 0; i < MAX_WAYPOINTS && nPlaced < MAX_WAYPOINTS - 3 - nBodies; i++) {
    WAYPOINT& w = s_Waypoint[0][i];
    if (w.u8Status != WPT_STATUS_FREE) continue;
    w = WAYPOINT{};
    w.u8Status = WPT_STATUS_SAVED;
    w.bWpNotShared = i > 1500 ? 1 : 0;
    w.u32DateTime = 1000 + (U32)i;
    w.pt = POINT{i * 37, i * 91};
    std::snprintf(w.sName, sizeof w.sName, "G%04d", i);
    T_NAV_vUpdateWaypointHashTableItem((U16)i);
    s_nWaypointsUsed[0]++;
    nPlaced++;
  }
  s_nMaxUsedWaypointIndex[0] = MAX_WAYPOINTS;
  for (int i = 0; i < MAX_ROUTES; i++) {
    ROUTE& r = s_Route[i];
    r = ROUTE{};
    r.nCount = 3;
    r.u32DateTime = 50 + (U32)i;
    for (int k = 0; k < 3; k++) r.anWaypoint[k] = (U16)(2 + i * 3 + k);
    std::snprintf(r.sName, sizeof r.sName, "R%d", i);
    TRACK_HEADER& h = s_TrackHeader[i];
    h = TRACK_HEADER{};
    h.u16Count = 10;
    h.u32DateTime = 70 + (U32)i;
    std::snprintf(h.sName, sizeof h.sName, "T%d", i);
    TREKLA_HEADER& t = s_Trekla[i].tHeader;
    t = TREKLA_HEADER{};
    t.nCount = 3;
    t.u32DateTime = 90 + (U32)i;
    std::snprintf(t.sName, sizeof t.sName, "P%d", i);
  }
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_TWR_bDisableShareLockSeperator(TRUE);
  (void)T_NAV_GROUP_DATA_bLinkAllTwrIntoRootGroup();
  std::vector<U16> paths;
  for (int i = 0; i < MAX_TREKLAS; i++) paths.push_back(T_NAV_DATA_u16TreklaId((U32)i));
  T_NAV_GROUP_DATA_bAddLinks(root, paths.data(), (U32)paths.size());
  T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
}

int Used() {
  int n = 0;
  for (const WAYPOINT& w : s_Waypoint[0]) n += w.u8Status != WPT_STATUS_FREE;
  return n;
}

void BM_CollectionOfAFullStore(benchmark::State& state) {
  FullStore();
  const int before = Used();
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  for (auto _ : state) T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root);
  state.counters["slots_used"] = before;
  state.counters["root"] = root;
  state.counters["root_status"] = root != NAV_NO_ITEM ? s_Waypoint[0][root & 0x0FFF].u8Status : 0;
  if (Used() != before) state.SkipWithError("the collection deleted something");
}
BENCHMARK(BM_CollectionOfAFullStore)->Unit(benchmark::kMicrosecond);

void BM_BaselineReadEverySlotAndRecordOnce(benchmark::State& state) {
  FullStore();
  for (auto _ : state) {
    U32 sum = 0;
    for (const WAYPOINT& w : s_Waypoint[0]) {
      const U8* p = reinterpret_cast<const U8*>(&w);
      for (size_t k = 0; k < sizeof w; k += 4) sum += p[k];
    }
    for (const ROUTE& r : s_Route)
      for (U32 k = 0; k < r.nCount && k < 50; k++) sum += r.anWaypoint[k];
    for (const TRACK_HEADER& h : s_TrackHeader) sum += h.u16Count;
    for (const TREKLA& t : s_Trekla) sum += t.tHeader.nCount;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_BaselineReadEverySlotAndRecordOnce)->Unit(benchmark::kMicrosecond);

void BM_BulkLink3000IntoTheRoot(benchmark::State& state) {
  std::vector<U16> ids(MAX_WAYPOINTS);
  for (int i = 0; i < MAX_WAYPOINTS; i++) ids[i] = (U16)i;
  for (auto _ : state) {
    state.PauseTiming();
    FreshTree();
    T_NAV_TWR_bDisableShareLockSeperator(TRUE);
    std::vector<U16> list = ids;
    state.ResumeTiming();
    T_NAV_GROUP_DATA_bAddLinks(T_NAV_GROUP_DATA_nGetRootGroup(), list.data(), (U32)list.size());
    state.PauseTiming();
    T_NAV_TWR_bDisableShareLockSeperator(FALSE);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BulkLink3000IntoTheRoot)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Baseline3000DurableSlotWrites(benchmark::State& state) {
  const std::string dir = Base() + "/plain";
  U8 bytes[36] = {0x10, 0x42, 0x02, 0x00, 0x02, 0x03};
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    state.ResumeTiming();
    for (int i = 0; i < MAX_WAYPOINTS; i++) {
      const std::string path = dir + "/" + std::to_string(i);
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0) continue;
      bytes[6] = (U8)i;
      benchmark::DoNotOptimize(write(fd, bytes, sizeof bytes));
      fsync(fd);
      close(fd);
    }
  }
}
BENCHMARK(BM_Baseline3000DurableSlotWrites)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
