// A text lookup inside the text index and one beyond it (records 5001 and
// on are walked) against ch2_ReadBlock of the same text bytes, and the
// engine's number formatter against snprintf("%5.1f"), each beside its
// baseline in the same run. The kit chart file is read once before timing,
// so all run on cached blocks.
#include <benchmark/benchmark.h>

#include <stdio.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "chart/u_chart_cache.h"
#include "chartgen/chartgen_card.h"
#include "chartkit/ch2_text.h"
#include "chartkit/ut_string.h"
#include "pelvar_test.h"
#include "platform/dd_board.h"

namespace {

const char* const kPath = "/mnt/mmc1/MAROVIA/CHARTS/KIT.NV2";
constexpr U16 INSIDE = chartgen::KIT_FIRST_MANY + 2500, BEYOND = chartgen::KIT_FIRST_MANY + 5050;

struct Kit {
  U32 id = 0;
  std::unique_ptr<RESOURCECONTEXT2> res = std::make_unique<RESOURCECONTEXT2>();
  U32 insideAt = 0, beyondAt = 0;  // where the two texts' bytes lie
};

Kit& TheKit() {
  static Kit k = [] {
    Kit kit;
    pelvar_bench_base();
    U_CHART_CACHE_vInit();
    const std::string host = DD_BOARD_sPath(kPath);
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    const std::vector<uint8_t> b = chartgen::KitChartFile();
    std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), (std::streamsize)b.size());
    kit.id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, kPath, CHART_FILETYPE_NV2);
    SINT count = 0;
    ch2_LoadLanguageDirectory((SINT)kit.id, kit.res.get(), &count);
    ch2_SetLanguage("EN", kit.res.get());
    ch2_LoadTextResourceTable(kit.res.get());
    // One text per record: its bytes follow the entry's id and length.
    const RESOURCETABLE2& t = kit.res->sTextResourceTable;
    for (SINT i = 0; i < t.iNumOfEntries; i++)
      if (t.usMinId[i] == INSIDE) kit.insideAt = t.ulStartAddress[i] + 4;
    // Beyond the index: each record is 2 + 2 + 4 + 4 + 9 bytes from the
    // first one outside.
    kit.beyondAt = t.ulAddressOfFirstRecordOutsideTable + (BEYOND - (t.usMaxId[t.iNumOfEntries - 1] + 1)) * 21 + 12;
    return kit;
  }();
  return k;
}

void Lookup(benchmark::State& state, U16 id) {
  Kit& k = TheKit();
  char buf[64];
  for (auto _ : state) {
    U16 len = sizeof buf;
    benchmark::DoNotOptimize(ch2_GetResourceText(id, k.res.get(), buf, &len));
    benchmark::DoNotOptimize(buf[0]);
  }
}

void Block(benchmark::State& state, U32 at) {
  Kit& k = TheKit();
  UCHAR buf[64];
  for (auto _ : state) {
    CHARTCONTEXT2 c{(SINT)k.id, at, 0};
    ch2_ReadBlock(buf, 9, &c);
    benchmark::DoNotOptimize(buf[0]);
  }
}

void BM_TextInsideIndex(benchmark::State& state) { Lookup(state, INSIDE); }
BENCHMARK(BM_TextInsideIndex);
void BM_TextBeyondIndex(benchmark::State& state) { Lookup(state, BEYOND); }
BENCHMARK(BM_TextBeyondIndex);
void BM_BaselineReadBlockInside(benchmark::State& state) { Block(state, TheKit().insideAt); }
BENCHMARK(BM_BaselineReadBlockInside);
void BM_BaselineReadBlockBeyond(benchmark::State& state) { Block(state, TheKit().beyondAt); }
BENCHMARK(BM_BaselineReadBlockBeyond);

const double kValues[] = {7, 2.25, 999.96, -0.04, 3.5, 12.75, 0.05, 123.45};

void BM_UtSprintf(benchmark::State& state) {
  char buf[64];
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ut_sprintf(buf, "% 5.1f", kValues[i++ & 7]));
    benchmark::DoNotOptimize(buf[0]);
  }
}
BENCHMARK(BM_UtSprintf);

void BM_BaselineSnprintf(benchmark::State& state) {
  char buf[64];
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(snprintf(buf, sizeof buf, "%5.1f", kValues[i++ & 7]));
    benchmark::DoNotOptimize(buf[0]);
  }
}
BENCHMARK(BM_BaselineSnprintf);

}  // namespace
