// Decoding a layer of 50,000 vertices (100 lines of 500 steps of every code
// form) at scalings 0, 3, 6 and -4, and the filtered walk of a layer of
// 20,000 points, each beside reading the same bytes with ch2_ReadByte in
// the same run. The file is read once before timing, so all run on cached
// blocks.
#include <benchmark/benchmark.h>

#include <math.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "chart/u_chart_cache.h"
#include "chartkit/ch2_layer.h"
#include "chartkit/ch2_vector.h"
#include "pelvar_test.h"
#include "platform/dd_board.h"

namespace {

constexpr int LINES = 100, STEPS = 500, POINTS = 20000;
// The map square in Mercator metres. SIZE also bounds the random offsets of the points, so a point
// lies at most 11999 metres from LEFT and from BOTTOM.
constexpr S32 LEFT = 1200000, BOTTOM = 5700000, SIZE = 12000;
const char* const kPath = "/mnt/mmc1/MAROVIA/CHARTS/DENSE.NV2";

// Builds the file image in memory, low byte first. Nothing is written ahead of it, so at() is also
// the file address of the next byte and can be stored as a pointer.
struct File {
  std::vector<U8> b;
  U32 at() const { return (U32)b.size(); }
  void u8(U32 v) { b.push_back((U8)v); }
  void u16(U32 v) {
    u8(v);
    u8(v >> 8);
  }
  void u32(U32 v) {
    u16(v);
    u16(v >> 16);
  }
  void put32(U32 at, U32 v) {
    for (int i = 0; i < 4; i++) b[at + i] = (U8)(v >> (8 * i));
  }
};

// Where the line layer's features and strings lie, and the point layer's.
U32 s_u32Lines, s_u32LinesEnd, s_u32Points, s_u32PointsEnd;

// Writes the file on the first call only and sets the four layer addresses as a side effect, so it
// must run before anything reads them. The fixed seed gives the same bytes in every run.
const std::string& HostPath() {
  static const std::string host = [] {
    pelvar_bench_base();
    std::mt19937 rng(5);
    File f;
    // Moves the first string to address 4, which is where BM_BaselineReadLineBytes starts.
    f.u32(0);
    // The strings first, then the line features pointing at them.
    std::vector<U32> strings;
    for (int i = 0; i < LINES; i++) {
      strings.push_back(f.at());
      f.u16(1000 + (U32)(rng() % 10000));
      f.u16(1000 + (U32)(rng() % 7000));
      // The four forms take 1, 2, 2 and 3 bytes, so 500 steps make 125 * 8 = 1000 bytes. With the
      // 4-byte start and the closing zero a string is 1005 bytes long.
      for (int k = 0; k < STEPS; k++) {
        switch (k % 4) {
          case 0: f.u8(0x12 + (rng() % 2) * 0x10); break;                  // two short steps
          // The difference may be negative; u8 keeps its low byte, so -1 is stored as 0xFF.
          case 1: f.u8(0x81); f.u8((U8)(rng() % 60) - 30); break;          // medium x
          case 2: f.u8(0x18); f.u8((U8)(rng() % 60) - 30); break;          // medium y
          default: f.u8(0x89); f.u8((U8)(rng() % 40)); f.u8((U8)(rng() % 40) - 20); break;
        }
      }
      f.u8(0);
    }
    s_u32Lines = f.at();
    for (int i = 0; i < LINES; i++) {
      f.u16(32 | 1 << 6 | 0x8000);
      // The length counts the body only: 18 bytes here, 22 with the two header words.
      f.u16(8 + 2 + 2 + 2 + 4);
      for (U32 v : {0u, 0u, 12000u, 9000u}) f.u16(v);
      f.u8(29);
      f.u8(0x0F);
      f.u16(0);
      f.u16(1);
      f.u32(strings[i] | 0x80000000u);
    }
    // This closing record ends the line layer. The points follow it directly, so s_u32LinesEnd and
    // s_u32Points are equal.
    f.u16(0 | 1 << 6 | 0x8000);
    f.u16(4);
    f.u32(0xFFFFFFFFu);
    s_u32LinesEnd = f.at();
    s_u32Points = f.at();
    for (int i = 0; i < POINTS; i++) {
      f.u16(40 | 1 << 6 | 0x8000);
      f.u16(12);
      f.u8(75);
      f.u8(0x0F);
      f.u16(0);
      f.u32((U32)(LEFT + (S32)(rng() % SIZE)));
      f.u32((U32)(BOTTOM + (S32)(rng() % SIZE)));
    }
    f.u16(0 | 1 << 6 | 0x8000);
    f.u16(4);
    f.u32(0xFFFFFFFFu);
    s_u32PointsEnd = f.at();
    const std::string h = DD_BOARD_sPath(kPath);
    std::filesystem::create_directories(std::filesystem::path(h).parent_path());
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // the cache opens it.
    std::ofstream(h, std::ios::binary).write(reinterpret_cast<const char*>(f.b.data()), (std::streamsize)f.b.size());
    return h;
  }();
  return host;
}

// Each benchmark calls this ahead of its timed loop. The cache is set up anew each time, while the
// file is written once.
SINT OpenWarm() {
  HostPath();
  U_CHART_CACHE_vInit();
  const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, kPath, CHART_FILETYPE_NV2);
  static UCHAR buf[512];
  // ch2_ReadBlock moves c.Address on, so the loop needs no step of its own. The file is 422720
  // bytes long, a multiple of 4, so the last read ends exactly at its end.
  for (CHARTCONTEXT2 c{(SINT)id, 0, 0}; c.Address < U_CHART_CACHE_u32GetFileSize((S32)id);)
    ch2_ReadBlock(buf, 4, &c);
  return (SINT)id;
}

// A map of SIZE metres square (one unit a metre) at level 14 on 1024 x 768
// around the middle; the scaling then set as asked.
std::unique_ptr<MAPCONTEXT2> Map(SINT id) {
  auto m = std::make_unique<MAPCONTEXT2>();
  ch2_ClearMapHeader(m.get());
  ch2_ClearMapZoom(m.get());
  MAPHEADER2& h = m->sMapHeader;
  h.iChartDeviceId = id;
  h.slLeftInMercatorMeters = LEFT;
  h.slBottomInMercatorMeters = BOTTOM;
  h.slRightInMercatorMeters = LEFT + SIZE;
  h.slTopInMercatorMeters = BOTTOM + SIZE;
  // 12000 << 14 is 196608000, which still fits a signed 32-bit value.
  h.slResolutionX = SIZE << 14;
  h.slResolutionY = SIZE << 14;
  h.sEnvLim = {6, 14};
  // The factor is about 1 / ln 2, so this is a base-2 logarithm rounded down: 196608000 / 512 =
  // 384000 lies between 2^18 and 2^19 and gives 18.
  h.iMaxScale = (SINT)floor(log((double)h.slResolutionY * 0x1p-9) * 1.4426950420544162 + 0x1p-52);
  ch2_CalcMapZoom(m.get(), 14, 1024, 768);
  const POINT middle = {h.slResolutionX / 2, h.slResolutionY / 2};
  BOOLEAN centred;
  ch2_CalcMapView(m.get(), &middle, 0, &centred);
  ch2_CalcChartView(m.get());
  m->sVideoSize = {1024, 768};
  return m;
}

void BM_DecodeLines(benchmark::State& state) {
  const SINT id = OpenWarm();
  auto m = Map(id);
  // Has to follow Map(), whose view calculations work on the same context.
  m->sChartView.iScaling = (SINT)state.range(0);
  LAYERCONTEXT2 l{};
  S64 sum = 0;
  for (auto _ : state) {
    // Sends the layer back to its first feature; without this a second pass would not start from
    // the beginning.
    l.sLayerInformation.ulAddressOfFirstFeatureRecord = s_u32Lines;
    l.usCurrentState = LAYERSTATE_LAYERSPECIFIED2;
    FEATURECONTEXT2 f{};
    while (ch2_GetFeature(m.get(), &l, &f, 0) == ERR_SUCCESS) {
      VECTORCONTEXT2 v{};
      MAPDATA2 buf;
      for (;;) {
        const ERRORCODE e = ch2_GetVector(m.get(), &l, &f, &v, &buf);
        // Added before the status is tested, so the last, partly filled buffer counts too. v
        // carries the position in the string from one full buffer to the next.
        sum += buf.iCount;
        if (e != ERR_CH2_BUFFER_FULL) break;
      }
      // Puts the layer back into the state after a feature was fetched, so that the next
      // ch2_GetFeature goes on along the chain.
      l.usCurrentState = LAYERSTATE_RETRIVED_FEATURE2;
    }
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_DecodeLines)->Arg(0)->Arg(3)->Arg(6)->Arg(-4);

// The same bytes, strings and features, one ch2_ReadByte each.
void BM_BaselineReadLineBytes(benchmark::State& state) {
  const SINT id = OpenWarm();
  U32 sum = 0;
  for (auto _ : state) {
    for (CHARTCONTEXT2 c{id, 4, 0}; c.Address < s_u32LinesEnd;) sum += (U32)ch2_ReadByte(&c);
  }
  // Using the sum keeps the compiler from dropping the reads.
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_BaselineReadLineBytes);

void BM_WalkPointsFiltered(benchmark::State& state) {
  const SINT id = OpenWarm();
  auto m = Map(id);
  LAYERCONTEXT2 l{};
  S64 sum = 0;
  for (auto _ : state) {
    l.sLayerInformation.ulAddressOfFirstFeatureRecord = s_u32Points;
    l.usCurrentState = LAYERSTATE_LAYERSPECIFIED2;
    FEATURECONTEXT2 f{};
    // The filters work inside the call, so rejected points cost time here but add nothing to the
    // sum.
    while (ch2_GetFeature(m.get(), &l, &f, CH2_FILTER_VIEW | CH2_FILTER_ZOOM) == ERR_SUCCESS)
      sum += f.sFeatureRecordInfo.lxViewCoordinates;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_WalkPointsFiltered);

void BM_BaselineReadPointBytes(benchmark::State& state) {
  const SINT id = OpenWarm();
  U32 sum = 0;
  for (auto _ : state) {
    // Covers 20000 records of 16 bytes and the 8-byte closing record, 320008 bytes in all.
    for (CHARTCONTEXT2 c{id, s_u32Points, 0}; c.Address < s_u32PointsEnd;) sum += (U32)ch2_ReadByte(&c);
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_BaselineReadPointBytes);

}  // namespace
