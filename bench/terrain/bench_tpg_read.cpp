// A tiled picture read through the image toolkit: a 2048 x 1536 region of a
// 2048 x 1536 TPG (tiles of 256) shown in 1024 x 768, which the toolkit
// reads at 1/2 through its 128 cache: cold (the cache emptied before each
// read) and warm (every tile a hit), beside the same 48 tile decodes at 1/2
// through TJpegDecompressScale alone, in the same run.
#include <benchmark/benchmark.h>

#include <string.h>

#include <string>
#include <vector>

#include "chartgen/chartgen_tpg.h"
#include "pelvar_test.h"
#include "terrain/iit_cache.h"
#include "terrain/iit_image.h"
#include "terrain/tpg_jpeg.h"

namespace {

// 2048 / 256 gives 8 columns and 1536 / 256 gives 6 rows, so 48 tiles; the checks below compare
// against that literal 48, so a change here must change them too.
constexpr int W = 2048, H = 1536, T = 256;

// The sums pass 255 over most of the picture and wrap in the casts, which gives each channel steep
// edges on top of its slow ramp.
void Photo(int x, int y, int, int, uint8_t* p) {
  p[0] = (uint8_t)(x / 8 + ((x * y) >> 9));
  p[1] = (uint8_t)(y / 6 + (x ^ y));
  p[2] = (uint8_t)((x + y) / 14);
}

struct Picture {
  std::string path;
  std::vector<chartgen::TpgTile> tiles;
};

// Built on the first call and shared by the benchmarks: the tile streams kept in q.tiles come from
// the same generator call as the file, so the baseline decodes the JPEG data that the toolkit
// reads.
const Picture& Tpg() {
  static const Picture p = [] {
    Picture q;
    const std::vector<uint8_t> file = chartgen::TpgFile(W, H, T, Photo, {}, &q.tiles);
    q.path = pelvar_bench_base() + "/photo.tpg";
    FILE* f = fopen(q.path.c_str(), "wb");
    if (f != nullptr) {
      fwrite(file.data(), 1, file.size(), f);
      fclose(f);
    }
    return q;
  }();
  return p;
}

struct Toolkit {
  std::vector<U8> load, memory[IIT_CACHE_COUNT];
  // These point into the vectors above, which must not be resized after the constructor; the
  // destructor's body shuts the toolkit down before the members free that memory.
  U8* pointers[IIT_CACHE_COUNT];
  Toolkit() : load(IIT_LOAD_BUFFER_BYTES) {
    for (int i = 0; i < IIT_CACHE_COUNT; i++) {
      memory[i].resize((size_t)IIT_u64CacheBytes(IIT_CACHE_TILE_SIZES[i], IIT_CACHE_TILE_COUNTS[i]));
      pointers[i] = memory[i].data();
    }
    iitInitToolkit(load.data(), (U32)load.size(), IIT_CACHE_COUNT, IIT_CACHE_TILE_SIZES, IIT_CACHE_TILE_COUNTS,
                   pointers);
  }
  ~Toolkit() { iitShutdown(); }
};

void vRead(benchmark::State& state, bool bCold) {
  const Picture& p = Tpg();
  Toolkit toolkit;
  std::vector<U16> screen(1024 * 768, 0);
  ItlImage image = {reinterpret_cast<U8*>(screen.data()), 1024, 768, 2, (U32)(screen.size() * 2)};
  const ItlRect S = {0, 0, W, H}, D = {0, 0, 1024, 768};
  // This untimed read fills the cache for the warm case, and the decode count is taken after it so
  // that its tiles are not counted.
  S32 r = iitReadImage(p.path.c_str(), &image, &S, &D);
  const U32 before = gIITTileDecodes;
  for (auto _ : state) {
    // The emptying is inside the timed loop, so the cold time includes it.
    if (bCold) iitEmptyCache(128);
    r |= iitReadImage(p.path.c_str(), &image, &S, &D);
    benchmark::ClobberMemory();
  }
  const U32 decoded = gIITTileDecodes - before;
  state.counters["tiles_decoded"] = benchmark::Counter((double)decoded, benchmark::Counter::kAvgIterations);
  // Any nonzero status stays in r. Ten cold iterations must decode 480 tiles, while a single warm
  // decode fails the run.
  if (r != 0 || (bCold && decoded != 48 * (U32)state.iterations()) || (!bCold && decoded != 0))
    state.SkipWithError("the read did not do its work");
}

void BM_TpgReadCold(benchmark::State& state) { vRead(state, true); }
void BM_TpgReadWarm(benchmark::State& state) { vRead(state, false); }

void BM_TileDecodesBaseline(benchmark::State& state) {
  const Picture& p = Tpg();
  // Room for a full-size tile, 196608 bytes; at 1/2 a tile needs 128 x 128 x 3 = 49152.
  std::vector<U8> out((size_t)T * T * 3);
  S32 ok = 1;
  for (auto _ : state) {
    for (const chartgen::TpgTile& t : p.tiles) {
      JpegBufferDesc r = {};
      r.width = t.w;
      r.height = t.h;
      r.components = 3;
      r.input = t.jpeg.data();
      r.inputLength = (U32)t.jpeg.size();
      r.output = out.data();
      r.outputSize = (U32)out.size();
      // One zero result clears ok for the rest of the run.
      ok &= TJpegDecompressScale(&r, 1, 2);
    }
    benchmark::ClobberMemory();
  }
  if (!ok || p.tiles.size() != 48) state.SkipWithError("decode failed");
}

}  // namespace

BENCHMARK(BM_TpgReadCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TpgReadWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TileDecodesBaseline)->Unit(benchmark::kMillisecond);
