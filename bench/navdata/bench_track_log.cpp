// Current track: a durable save of a full track (its 131,080-byte file
// written, flushed and renamed into place, the folder flushed) beside a
// plain write, fsync and rename of 131,080 bytes; and the start-up replay of
// two full logs (track.1 and track.2, 131,020 bytes each) into the ring
// beside a read of their bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "nav/t_nav_tick.h"
#include "nav/u_nav_track.h"
#include "navdata/t_nav_store.h"
#include "pelvar_test.h"
#include "system/h_database.h"

namespace {

std::string Base() {
  static const std::string base = [] {
    const std::string b = pelvar_bench_base();
    H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, 2);
    T_NAV_NVRAM_vInit();
    return b;
  }();
  return base;
}

// A full ring: 21,836 points of a boat drifting over a lake.
std::unique_ptr<TRACK> FullTrack() {
  std::unique_ptr<TRACK> t(new TRACK{});
  std::mt19937 rng(3);
  POINT pt{100000, 6000000};
  for (int i = 0; i <= MAX_TRACK_DELTAS; i++) {
    pt.x += (int)(rng() % 21) - 10;
    pt.y += (int)(rng() % 21) - 10;
    U_NAV_vAddTrackPoint(t.get(), pt, (U16)(rng() % 3000), FALSE);
  }
  return t;
}

void BM_DurableSaveOfAFullTrack(benchmark::State& state) {
  Base();
  std::unique_ptr<TRACK> t = FullTrack();
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < MAX_TRACKS; i++) s_TrackHeader[i].u16Count = 0;
    state.ResumeTiming();
    benchmark::DoNotOptimize(T_NAV_nAddTrack(t.get(), 1000, "Bench", FALSE));
  }
}
BENCHMARK(BM_DurableSaveOfAFullTrack)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_BaselineWriteFsyncRename131080(benchmark::State& state) {
  const std::string dir = Base() + "/baseline";
  mkdir(dir.c_str(), 0777);
  const std::vector<char> bytes(131080, 'x');
  const std::string tmp = dir + "/0.new", path = dir + "/0";
  for (auto _ : state) {
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    benchmark::DoNotOptimize(write(fd, bytes.data(), bytes.size()));
    fsync(fd);
    close(fd);
    rename(tmp.c_str(), path.c_str());
    int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fsync(d);
    close(d);
  }
}
BENCHMARK(BM_BaselineWriteFsyncRename131080)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Two full logs written once through the appends the tick makes.
void MakeFullLogs() {
  static bool s_bMade = false;
  if (s_bMade) return;
  s_bMade = true;
  L_MUTEX_Hold hold(RES_NAV_DATA);
  T_NAV_NVRAM_vEraseCurrentTrack();
  TRACK* t = T_NAV_pGetCurrentTrack();
  U_NAV_vClearTrack(&t->sHeader);
  std::mt19937 rng(5);
  POINT pt{100000, 6000000};
  for (int i = 0; i < 2 * (MAX_TRACK_DELTAS + 1) + 1; i++) {
    pt.x += (int)(rng() % 21) - 10;
    pt.y += (int)(rng() % 21) - 10;
    U16 first = (U16)(t->sHeader.u16FirstDelta + t->sHeader.u16Count - 1);
    if (first != 0xFFFF) first = (U16)(first % MAX_TRACK_DELTAS);
    U_NAV_vAddTrackPoint(t, pt, (U16)(rng() % 3000), FALSE);
    T_NAV_vAddCurrentTrackPointsToNVRAM(first);
  }
}

void BM_StartUpReplayOfTwoFullLogs(benchmark::State& state) {
  Base();
  MakeFullLogs();
  std::unique_ptr<TRACK> t(new TRACK{});
  L_MUTEX_Hold hold(RES_NAV_DATA);
  for (auto _ : state) {
    T_NAV_NVRAM_vScanCurrentTrack(t.get());
    benchmark::DoNotOptimize(t->sHeader.ptLast);
  }
  state.counters["points"] = t->sHeader.u16Count;
}
BENCHMARK(BM_StartUpReplayOfTwoFullLogs)->Unit(benchmark::kMillisecond);

void BM_BaselineReadTwoFullLogs(benchmark::State& state) {
  Base();
  MakeFullLogs();
  std::vector<char> buf(200000);
  for (auto _ : state) {
    for (int n : {1, 2}) {
      int fd = open(T_NAV_NVRAM_pcCurrentTrackFile(n), O_RDONLY | O_CLOEXEC);
      benchmark::DoNotOptimize(read(fd, buf.data(), buf.size()));
      close(fd);
    }
  }
}
BENCHMARK(BM_BaselineReadTwoFullLogs)->Unit(benchmark::kMillisecond);

}  // namespace
