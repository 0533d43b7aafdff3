// NVRAM: a full save of changed settings (files written, flushed and
// renamed), and the periodic save pass when nothing changed beside its
// baseline, comparing the 500 values with the stored ones.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "system/h_database.h"
#include "system/h_nvram.h"
#include "system/t_nvram.h"

namespace {

constexpr U32 kSettings = 500;

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  char tmpl[] = "/tmp/pelvar-bench-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  if (dir) {
    setenv("PELVAR_CWD", dir, 1);
    static std::string s_dir = dir;
    atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(s_dir, ec);
    });
  }
  H_DATABASE_vInit();
  H_NVRAM_eInit();
}

U32 Char36(U32 d) { return d < 10 ? '0' + d : 'A' + d - 10; }
FOURCHARID Setting(U32 i) { return (U32)'S' | (Char36(i / 1296 % 36) << 8) | (Char36(i / 36 % 36) << 16) | (Char36(i % 36) << 24); }

void BM_NvramFullSave(benchmark::State& state) {
  Setup();
  U32 g = 0;
  for (auto _ : state) {
    g++;
    for (U32 i = 0; i < kSettings; i++) {
      NVR_ENTRY e;
      e.id = Setting(i);
      e.data = DB_VALUE_U32(g);
      H_NVRAM_bWriteFCID(&e);
    }
    H_NVRAM_vFlashWriteBack();
  }
}
BENCHMARK(BM_NvramFullSave)->Unit(benchmark::kMillisecond);

void BM_NvramSavePassUnchanged(benchmark::State& state) {
  Setup();
  H_DATABASE_bUpdateValueU32(FCID("CCST"), 3, P_NORMAL);
  for (U32 i = 0; i < kSettings; i++) H_DATABASE_bUpdateValueU32(Setting(i), i, P_NORMAL);
  T_NVRAM_vHandleDataSave();
  for (auto _ : state) T_NVRAM_vHandleDataSave();
}
BENCHMARK(BM_NvramSavePassUnchanged)->Unit(benchmark::kMicrosecond);

// The least a save pass must do: for each of the 500 settings, find its slot
// from its id and compare the value with the stored one.
void BM_BaselineCompare500(benchmark::State& state) {
  static U32 stored[46656];
  static U32 written[46656 / 32];
  std::vector<std::pair<FOURCHARID, U32>> values;
  for (U32 i = 0; i < kSettings; i++) {
    FOURCHARID id = Setting(i);
    values.push_back({id, i});
  }
  auto digit = [](U32 c) -> U32 { return c <= '9' ? c - '0' : c - 'A' + 10; };
  auto slot = [&](FOURCHARID id) {
    return digit((id >> 8) & 0xFF) * 1296 + digit((id >> 16) & 0xFF) * 36 + digit(id >> 24);
  };
  for (auto& [id, v] : values) {
    stored[slot(id)] = v;
    written[slot(id) / 32] |= 1u << (slot(id) % 32);
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(values.data());
    U32 differ = 0;
    for (auto& [id, v] : values) {
      U32 s = slot(id);
      if (!((written[s / 32] >> (s % 32)) & 1u) || stored[s] != v) differ++;
    }
    benchmark::DoNotOptimize(differ);
  }
}
BENCHMARK(BM_BaselineCompare500)->Unit(benchmark::kMicrosecond);

}  // namespace
