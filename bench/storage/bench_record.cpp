// The sonar recording writer: 2,000 pings of 10,000 samples of beam 0
// recorded to a card in tmpfs (record assembly, one write a record, the
// index through its 4096-byte buffer, open and close), beside the same bytes
// written with fwrite in 16 KB buffered writes (the baseline). The counter
// idx_writes is the number of index writes the card saw (one a 512 pings).
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pelvar_test.h"
#include "platform/dd_board.h"
#include "sonar/u_ping.h"
#include "storage/t_mmc.h"
#include "system/h_database.h"

namespace {

constexpr U32 PINGS = 2000;
constexpr U32 SAMPLES = 10000;

// A card folder in memory, so that the benchmark measures the writer, not the disk.
const std::string& Board() {
  static const std::string* s_pBoard = [] {
    pelvar_bench_base();
    char tmpl[] = "/dev/shm/pelvar-bench-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (dir == nullptr) abort();
    auto* p = new std::string(dir);
    setenv("PELVAR_BOARD", p->c_str(), 1);
    std::filesystem::create_directories(*p + "/mnt/mmc0");
    atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(*s_pBoard, ec);
    });
    H_DATABASE_vInit();
    T_MMC_vSetCardFlags(0, CARD_PRESENT_FLAG | CARD_WRITE_ENABLED);
    T_MMC_vSetCardFlags(1, 0);
    return p;
  }();
  return *s_pBoard;
}

std::vector<U8>& Samples() {
  static std::vector<U8> s(SAMPLES);
  for (U32 i = 0; i < SAMPLES; i++) s[i] = static_cast<U8>(i * 7);
  return s;
}

std::string IndexPath(void) {
  char n[8];
  U32 v = 0;
  H_DATABASE_bFetchU32(FCID("SFSR"), &v, nullptr, nullptr);
  snprintf(n, sizeof n, "%05u", static_cast<unsigned>(v));
  return Board() + "/mnt/mmc0/RECORD/R" + n + "/B000.IDX";
}

void BM_RecordPings(benchmark::State& state) {
  Board();
  PING_DESCRIPTOR d{};
  d.pu8RawSonarData = Samples().data();
  d.u32NumberOfSamples = SAMPLES;
  d.Beam = 0;
  d.u8TransmitCycles = 8;
  // Once, untimed: how often the index reaches the card.
  U32 idxWrites = 0;
  if (T_MMC_bOpenSonarMMCFiles()) {
    const std::string idx = IndexPath();
    long lastSize = 0;
    for (U32 i = 0; i < PINGS; i++) {
      d.u32TimeStampMilliSeconds = 100 * i;
      T_MMC_vSaveRawDataToMMC(&d);
      struct stat st;
      if (stat(idx.c_str(), &st) == 0 && st.st_size != lastSize) {
        idxWrites++;
        lastSize = st.st_size;
      }
    }
    T_MMC_vCloseSonarMMCFiles(TRUE);
  }
  for (auto _ : state) {
    if (!T_MMC_bOpenSonarMMCFiles()) {
      state.SkipWithError("no recording opened");
      break;
    }
    for (U32 i = 0; i < PINGS; i++) {
      d.u32TimeStampMilliSeconds = 100 * i;
      T_MMC_vSaveRawDataToMMC(&d);
    }
    T_MMC_vCloseSonarMMCFiles(TRUE);
  }
  state.counters["idx_writes"] = idxWrites;
  state.SetBytesProcessed(state.iterations() * PINGS * (SAMPLES + SONAR_RECORD_PING_HEADER_BYTES + 8));
}
BENCHMARK(BM_RecordPings)->Unit(benchmark::kMillisecond);

void BM_FwriteBaseline(benchmark::State& state) {
  Board();
  const std::string dir = Board() + "/mnt/mmc0/BASE";
  std::filesystem::create_directories(dir);
  static char sonBuffer[16384], idxBuffer[16384];
  std::vector<U8> record(SONAR_RECORD_PING_HEADER_BYTES + SAMPLES, 0x5A);
  for (auto _ : state) {
    FILE* son = fopen((dir + "/B000.SON").c_str(), "wb");
    FILE* idx = fopen((dir + "/B000.IDX").c_str(), "wb");
    setvbuf(son, sonBuffer, _IOFBF, sizeof sonBuffer);
    setvbuf(idx, idxBuffer, _IOFBF, sizeof idxBuffer);
    for (U32 i = 0; i < PINGS; i++) {
      fwrite(record.data(), 1, record.size(), son);
      U8 entry[8] = {0, 0, 0, static_cast<U8>(i), 0, 0, 0, 0};
      fwrite(entry, 1, sizeof entry, idx);
    }
    fclose(son);
    fclose(idx);
    std::filesystem::remove(dir + "/B000.SON");
    std::filesystem::remove(dir + "/B000.IDX");
  }
  state.SetBytesProcessed(state.iterations() * PINGS * (SAMPLES + SONAR_RECORD_PING_HEADER_BYTES + 8));
}
BENCHMARK(BM_FwriteBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
