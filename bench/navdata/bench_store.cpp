// Navigation store: the duplicate and declutter rebuilds over four spaces of
// 3,000 waypoints, beside a sort of 3,000 (hash, slot) pairs; and 3,000
// durable waypoint adds in one batch (each file written, flushed and
// renamed, the folder flushed at the batch's end), beside 3,000 36-byte
// files each written and flushed once.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "navdata/t_nav_store.h"
#include "pelvar_test.h"
#include "system/h_database.h"

namespace {

std::string Base() {
  static const std::string base = [] {
    const std::string b = pelvar_bench_base();
    H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, 2);
    H_DATABASE_bUpdateValueU32(FCID("SNCS"), 14, 2);
    H_DATABASE_bUpdateValueU32(FCID("SNCL"), 16, 2);
    return b;
  }();
  return base;
}

// Four spaces of 3,000 waypoints over a lake of 20 km, one in ten repeated
// in another space.
void FillSpaces() {
  std::mt19937 rng(7);
  for (int s = 0; s < NAV_DATA_SPACES; s++) {
    for (int i = 0; i < MAX_WAYPOINTS; i++) {
      WAYPOINT& w = s_Waypoint[s][i];
      w = WAYPOINT{};
      w.u8Status = WPT_STATUS_SAVED;
      w.u32DateTime = 1000 + (U32)(rng() % 100000);
      w.pt = POINT{(S32)(rng() % 20000), (S32)(rng() % 20000)};
      std::snprintf(w.sName, sizeof w.sName, "WP%04d", i);
      if (s > 0 && i % 10 == 0) w = s_Waypoint[0][i];
    }
    s_nMaxUsedWaypointIndex[s] = MAX_WAYPOINTS;
  }
}

void BM_DuplicateAndDeclutterRebuild(benchmark::State& state) {
  Base();
  FillSpaces();
  for (auto _ : state) {
    T_NAV_TWR_vRebuildDuplicates();
    T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
    benchmark::DoNotOptimize(T_NAV_TWR_pGetDeclutterWaypointTable(FALSE)[5]);
  }
}
BENCHMARK(BM_DuplicateAndDeclutterRebuild)->Unit(benchmark::kMillisecond);

// The rebuild's phases on the same spaces: the duplicates alone, and one
// declutter table (its gather included) at each chart scale.
void BM_DuplicateRebuildOnly(benchmark::State& state) {
  Base();
  FillSpaces();
  for (auto _ : state) {
    T_NAV_TWR_vRebuildDuplicates();
    benchmark::DoNotOptimize(T_NAV_TWR_nGetDuplicateWaypointIndex(4096));
  }
}
BENCHMARK(BM_DuplicateRebuildOnly)->Unit(benchmark::kMillisecond);

void BM_DeclutterRebuildOneTable(benchmark::State& state) {
  Base();
  FillSpaces();
  T_NAV_TWR_vRebuildDuplicates();
  static S32 table[DECLUTTER_TABLE_IDS];
  for (auto _ : state) {
    T_NAV_TWR_vRebuildDeclutterTable(table, (U32)state.range(0));
    benchmark::DoNotOptimize(table[5]);
  }
}
BENCHMARK(BM_DeclutterRebuildOneTable)->Arg(14)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_BaselineSort3000Pairs(benchmark::State& state) {
  std::mt19937 rng(7);
  std::vector<std::pair<U16, U16>> pairs(MAX_WAYPOINTS);
  for (int i = 0; i < MAX_WAYPOINTS; i++) pairs[i] = {(U16)rng(), (U16)i};
  std::vector<std::pair<U16, U16>> work;
  for (auto _ : state) {
    work = pairs;
    std::sort(work.begin(), work.end());
    benchmark::DoNotOptimize(work.data());
  }
}
BENCHMARK(BM_BaselineSort3000Pairs)->Unit(benchmark::kMillisecond);

void BM_DurableAdds3000(benchmark::State& state) {
  const std::string base = Base();
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(base + "/wpts");
    std::memset(s_Waypoint, 0, sizeof s_Waypoint);
    T_NAV_NVRAM_vInit();
    T_NAV_TWR_bDisableShareLockSeperator(TRUE);
    T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
    state.ResumeTiming();
    for (int i = 0; i < MAX_WAYPOINTS - 2; i++) {
      WAYPOINT w{};
      w.u8Status = WPT_STATUS_SAVED;
      w.u32DateTime = 5;
      w.pt = POINT{i, i};
      std::snprintf(w.sName, sizeof w.sName, "B%d", i);
      T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
    }
    // The batch's end, with its folder flush, is part of the adds.
    T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
  }
}
BENCHMARK(BM_DurableAdds3000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Baseline3000FilesOneFsyncEach(benchmark::State& state) {
  const std::string dir = Base() + "/plain";
  U8 bytes[36] = {0x10, 0x42, 0x02, 0x00, 0x02, 0x03};
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    state.ResumeTiming();
    for (int i = 0; i < MAX_WAYPOINTS - 2; i++) {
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
BENCHMARK(BM_Baseline3000FilesOneFsyncEach)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
