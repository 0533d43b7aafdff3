// A map directory of 200 maps loaded from a card file through the chart
// cache (presence tests, the chain walk to the directory, every header read
// and its scale and fields derived), beside reading the same bytes with
// ch2_ReadLong in the same run: the directory's longs and, per map, its
// header record's head and 52-byte body as longs. The file is read once
// before timing, so both run on cached blocks.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "chart/u_chart_cache.h"
#include "chartkit/ch2_map.h"
#include "chartkit/ch2_record.h"
#include "pelvar_test.h"
#include "platform/dd_board.h"

namespace {

constexpr int MAPS = 200;
constexpr U32 HEADER_RECORD = 4 + 52;
const char* const kPath = "/mnt/mmc1/MAROVIA/CHARTS/MANY.NV2";

struct File {
  std::vector<U8> b;
  void u16(U32 v) {
    b.push_back((U8)v);
    b.push_back((U8)(v >> 8));
  }
  void u32(U32 v) {
    u16(v);
    u16(v >> 16);
  }
};

// Chart information with the magic, the directory, the end link, then the
// headers: map i a 12 km square, one stored unit a metre.
U32 s_u32DirectoryBody, s_u32FirstHeader;

const std::string& HostPath() {
  static const std::string host = [] {
    pelvar_bench_base();
    File f;
    f.u16(16 | 1 << 6 | 0x8000);
    f.u16(8);
    f.u32(CH2_MAGIC_VECTOR);
    f.u32(0);
    f.u16(4 | 1 << 6 | 0x8000);
    f.u16(4 * MAPS);
    s_u32DirectoryBody = (U32)f.b.size();
    s_u32FirstHeader = s_u32DirectoryBody + 4 * MAPS + 8;
    for (int i = 0; i < MAPS; i++) f.u32(s_u32FirstHeader + HEADER_RECORD * i);
    f.u16(0 | 1 << 6 | 0x8000);
    f.u16(4);
    f.u32(0xFFFFFFFFu);
    for (int i = 0; i < MAPS; i++) {
      const S32 left = 1000000 + 12000 * (i % 20), bottom = 5000000 + 12000 * (i / 20);
      f.u16(17 | 1 << 6 | 0x8000);
      f.u16(52);
      f.u16(i);
      f.u16(1);
      f.u32((U32)left);
      f.u32((U32)bottom);
      f.u32((U32)(left + 12000));
      f.u32((U32)(bottom + 12000));
      f.u32(0);
      f.u32(12000);
      f.u32(12000);
      f.u32(0);
      f.u32(0);
      f.u32(0);
      f.u32(0);
      f.u32(0);
    }
    const std::string h = DD_BOARD_sPath(kPath);
    std::filesystem::create_directories(std::filesystem::path(h).parent_path());
    std::ofstream(h, std::ios::binary).write(reinterpret_cast<const char*>(f.b.data()), (std::streamsize)f.b.size());
    return h;
  }();
  return host;
}

SINT OpenWarm() {
  HostPath();
  U_CHART_CACHE_vInit();
  const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, kPath, CHART_FILETYPE_NV2);
  static UCHAR buf[512];
  for (CHARTCONTEXT2 c{(SINT)id, 0, 0}; c.Address < U_CHART_CACHE_u32GetFileSize((S32)id);)
    ch2_ReadBlock(buf, 4, &c);
  return (SINT)id;
}

void BM_LoadMapDirectory200(benchmark::State& state) {
  const SINT id = OpenWarm();
  static MAPHEADER2 headers[MAPS];
  const CHARTCONFIG2 cfg = {id, TRUE, 2};
  for (auto _ : state) {
    MAPDIRECTORY2 dir = {0, MAPS, headers};
    SINT count = 0;
    if (ch2_LoadMapDirectory(&cfg, &dir, &count) != ERR_SUCCESS || count != MAPS) state.SkipWithError("load");
    benchmark::DoNotOptimize(headers[MAPS - 1].iMaxScale);
  }
}
BENCHMARK(BM_LoadMapDirectory200);

void BM_BaselineReadLongs200(benchmark::State& state) {
  const SINT id = OpenWarm();
  U32 sum = 0;
  for (auto _ : state) {
    CHARTCONTEXT2 dir{id, s_u32DirectoryBody, 0};
    for (int i = 0; i < MAPS; i++) {
      CHARTCONTEXT2 h{id, ch2_ReadLong(&dir), 0};
      for (U32 k = 0; k < HEADER_RECORD / 4; k++) sum += ch2_ReadLong(&h);
    }
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_BaselineReadLongs200);

}  // namespace
