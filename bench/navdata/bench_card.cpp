// Navigation data on a card: the export of 50 full tracks and a full
// DATA.VWR (3,000 waypoints), beside the same bytes written as the same
// files with one flush each; and the import of that folder into the import
// tables, beside reading the same files. The import's counter "res9_ms" is
// the time the navigation data lock is held while the folder is read (each
// card track is read once there and once more by the merge, never per
// track again).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "navdata/t_nav_card.h"
#include "navdata/t_nav_lookup.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_store.h"
#include "pelvar_test.h"
#include "storage/t_mmc.h"
#include "system/h_database.h"

namespace {

namespace fs = std::filesystem;

const std::string& Base() {
  static const std::string base = [] {
    const std::string b = pelvar_bench_base();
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
    fs::create_directories(b + "/board/mnt/mmc0/PELVAR");
    // The card in slot 0, present and writable, as the storage task marks it.
    T_MMC_vSetCardFlags(0, CARD_PRESENT_FLAG | CARD_WRITE_ENABLED);
    fs::create_directories(b + "/copy");
    return b;
  }();
  return base;
}

void WriteFlushed(const std::string& path, const std::vector<U8>& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return;
  if (write(fd, bytes.data(), bytes.size()) < 0) perror("write");
  fsync(fd);
  close(fd);
}

void BM_CardExport(benchmark::State& state) {
  Base();
  for (auto _ : state) T_NAV_DATA_vExportAllTracksWaypointsRoutes();
  if (!T_NAV_DATA_bLastExportSucceeded()) state.SkipWithError("export failed");
}
BENCHMARK(BM_CardExport)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same files and bytes, one flush each.
void BM_CardExportBaseline(benchmark::State& state) {
  const std::string dir = Base() + "/copy";
  std::vector<U8> track(NAV_CARD_TRACK_SIZE, 1), vwr(MAX_WAYPOINTS * NAV_CARD_WAYPOINT_SIZE, 2);
  for (auto _ : state) {
    WriteFlushed(dir + "/DATA.VWR", vwr);
    for (int s = 0; s < MAX_TRACKS; s++) {
      char name[16];
      std::snprintf(name, sizeof name, "/%03d.VT", s);
      WriteFlushed(dir + name, track);
    }
  }
}
BENCHMARK(BM_CardExportBaseline)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CardImport(benchmark::State& state) {
  const std::string folder = Base() + "/board/mnt/mmc0/PELVAR";
  if (!fs::exists(folder + "/DATA.VWR")) T_NAV_DATA_vExportAllTracksWaypointsRoutes();
  double held = 0;
  for (auto _ : state) {
    T_NAV_vInitializeImportingBuffer();
    const auto t0 = std::chrono::steady_clock::now();
    T_NAV_DATA_bReadCardFolder(folder.c_str());
    held += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    T_NAV_vFreeImportingBuffer();
  }
  state.counters["res9_ms"] = held / (double)state.iterations();
}
BENCHMARK(BM_CardImport)->Unit(benchmark::kMillisecond)->Iterations(20);

// Reading the same files whole.
void BM_CardImportBaseline(benchmark::State& state) {
  const std::string folder = Base() + "/board/mnt/mmc0/PELVAR";
  if (!fs::exists(folder + "/DATA.VWR")) T_NAV_DATA_vExportAllTracksWaypointsRoutes();
  std::vector<U8> buf(NAV_CARD_TRACK_SIZE);
  for (auto _ : state) {
    for (const auto& e : fs::directory_iterator(folder)) {
      FILE* f = std::fopen(e.path().c_str(), "rb");
      if (f == nullptr) continue;
      while (std::fread(buf.data(), 1, buf.size(), f) == buf.size()) {
      }
      std::fclose(f);
    }
    benchmark::DoNotOptimize(buf.data());
  }
}
BENCHMARK(BM_CardImportBaseline)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
