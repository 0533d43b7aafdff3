// The extended download over the PC link: 50 full tracks and 3,000
// waypoints handed out in 1,024-byte blocks, beside a copy of the same
// bytes into blocks of the same size, and beside that copy with the track
// files read from the store as the download must. The counter "max_hold_ms" is the
// longest fill call, an upper bound of the longest hold of the navigation
// data lock (each call holds it for its block only), which must stay well
// below the navigation tick's second.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "navdata/t_nav_card.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_store.h"
#include "kernel/l_log.h"
#include "pelvar_test.h"
#include "system/h_database.h"

namespace {

std::vector<U8>& Stream() {
  static std::vector<U8> stream = [] {
    pelvar_bench_base();
    H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, 2);
    T_NAV_vInitTracksWaypointsRoutes();
    T_NAV_TWR_vInitialScan();
    std::unique_ptr<TRACK> t(new TRACK());
    t->sHeader.u16Count = MAX_TRACK_DELTAS;
    for (int i = 0; i < MAX_TRACK_DELTAS; i++) t->aDelta[i] = {(S16)(i % 9), (S16)(i % 7), (U16)i};
    for (int s = 0; s < MAX_TRACKS; s++) {
      t->sHeader.u32DateTime = 1000 + (U32)s;
      std::snprintf(t->sHeader.sName, sizeof t->sHeader.sName, "T%02d", s);
      T_NAV_NVRAM_vSaveTrack(t.get(), (U16)s, TRUE);
      s_TrackHeader[s] = t->sHeader;
    }
    for (int i = 0; i < MAX_WAYPOINTS; i++) {
      WAYPOINT& w = s_Waypoint[0][i];
      if (w.u8Status != WPT_STATUS_FREE) continue;
      w = WAYPOINT{};
      w.u8Status = WPT_STATUS_SAVED;
      w.pt = POINT{i * 10, i * 7};
      std::snprintf(w.sName, sizeof w.sName, "W%04d", i);
    }
    std::vector<U8> out;
    U8 block[NAV_CARD_BLOCK_SIZE];
    T_NAV_DATA_vFillBufferInit();
    while (U32 n = T_NAV_DATA_u32FillBufferSegment(block, 0)) out.insert(out.end(), block, block + n);
    return out;
  }();
  return stream;
}

void BM_PcLinkDownload(benchmark::State& state) {
  const size_t expected = Stream().size();
  double maxMs = 0;
  U8 block[NAV_CARD_BLOCK_SIZE];
  for (auto _ : state) {
    size_t total = 0;
    T_NAV_DATA_vFillBufferInit();
    for (;;) {
      const auto t0 = std::chrono::steady_clock::now();
      const U32 n = T_NAV_DATA_u32FillBufferSegment(block, 0);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      if (ms > maxMs) maxMs = ms;
      if (n == 0) break;
      total += n;
      benchmark::DoNotOptimize(block);
    }
    if (total != expected) state.SkipWithError("download of another length");
  }
  state.counters["max_hold_ms"] = maxMs;
  state.counters["bytes"] = (double)expected;
}
BENCHMARK(BM_PcLinkDownload)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

// The same bytes copied into 1,024-byte blocks.
void BM_PcLinkDownloadBaseline(benchmark::State& state) {
  const std::vector<U8>& src = Stream();
  U8 block[NAV_CARD_BLOCK_SIZE];
  for (auto _ : state) {
    for (size_t at = 0; at < src.size(); at += NAV_CARD_BLOCK_SIZE) {
      const size_t n = src.size() - at < NAV_CARD_BLOCK_SIZE ? src.size() - at : NAV_CARD_BLOCK_SIZE;
      std::memcpy(block, src.data() + at, n);
      benchmark::DoNotOptimize(block);
    }
  }
}
BENCHMARK(BM_PcLinkDownloadBaseline)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

// The least any download does: the 50 track files read whole from the store
// (the tracks live there, not in memory), and the stream's bytes copied into
// 1,024-byte blocks. The download's target is measured against this one.
void BM_PcLinkDownloadFromStoreBaseline(benchmark::State& state) {
  const std::vector<U8>& src = Stream();
  const std::string folder = std::string(L_UTILS_cpGetPathnamePtr()) + "/tracks/";
  std::vector<U8> file(NAV_FILE_HEADER_SIZE + TRACK_RECORD_SIZE + 4096);
  U8 block[NAV_CARD_BLOCK_SIZE];
  for (auto _ : state) {
    size_t read = 0;
    for (int s = 0; s < MAX_TRACKS; s++) {
      const int fd = open((folder + std::to_string(s)).c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      const ssize_t n = ::read(fd, file.data(), file.size());
      close(fd);
      if (n > 0) read += (size_t)n;
      benchmark::DoNotOptimize(file.data());
    }
    if (read < (size_t)MAX_TRACKS * TRACK_RECORD_SIZE) state.SkipWithError("track files missing");
    for (size_t at = 0; at < src.size(); at += NAV_CARD_BLOCK_SIZE) {
      const size_t n = src.size() - at < NAV_CARD_BLOCK_SIZE ? src.size() - at : NAV_CARD_BLOCK_SIZE;
      std::memcpy(block, src.data() + at, n);
      benchmark::DoNotOptimize(block);
    }
  }
}
BENCHMARK(BM_PcLinkDownloadFromStoreBaseline)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

}  // namespace
