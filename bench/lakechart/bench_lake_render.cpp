// The lake chart's picture: DecompressTile of the generated set's 256 x 256
// tiles against a plain lzo1x_decompress_safe of the same streams in the
// same run, and against that LZO stage plus one write of each tile's
// picture (the least a decoder of the format does); ClRenderChart of a 1024 x 768 view at three zooms, cold (a
// fresh instance and read cache each time) and warm (the same instance
// again); BmRotateCopy of the 1280 x 1280 instance picture into 1024 x 768
// against a memcpy of the output's bytes.
#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lakechart/cl_bitmap.h"
#include "lakechart/cl_chart.h"
#include "lakechart/cl_files.h"
#include "lakechart/cl_tiles.h"
#include "lakegen/lakegen_card.h"
#include "pelvar_test.h"

namespace {

constexpr size_t RENDER_REGION = 5505024;

struct Streams {
  std::vector<std::vector<unsigned char>> lzo;  // the finest level's tiles
  size_t imageBytes = 0;
};

const Streams& TileStreams() {
  static Streams s = [] {
    Streams r;
    const lakegen::Set set;
    const lakegen::Level& l = set.levels[2];
    for (int t = 0; t < 64; t++) {
      const std::vector<unsigned char> image = lakegen::TileImage(set, l, t);
      if (image.empty()) continue;
      r.imageBytes = image.size();
      r.lzo.push_back(lakegen::Lzo(lakegen::RunLength(image)));
    }
    return r;
  }();
  return s;
}

std::vector<U8>& RenderRegion() {
  static std::vector<U8> r(RENDER_REGION);
  return r;
}

void BM_LakeLzoDecompressBaseline(benchmark::State& state) {
  const Streams& s = TileStreams();
  std::vector<U8> out(s.imageBytes + 4096);
  if (lzo_init() != LZO_E_OK) state.SkipWithError("lzo_init");
  size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& z : s.lzo) {
      lzo_uint n = out.size();
      if (lzo1x_decompress_safe(z.data(), z.size(), out.data(), &n, nullptr) != LZO_E_OK) state.SkipWithError("lzo");
      bytes += n;
    }
    benchmark::DoNotOptimize(out.data());
  }
  if (bytes == 0) state.SkipWithError("nothing decoded");
  state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)s.lzo.size());
}
BENCHMARK(BM_LakeLzoDecompressBaseline)->Unit(benchmark::kMicrosecond);

// The least any decoder of the card's tiles does: the same LZO stage, then
// every byte of each tile's picture written once (one memset a tile). The
// run-length stage cannot write fewer bytes than the picture holds, so this
// is the floor DecompressTile is measured against beside the plain LZO.
void BM_LakeTileWriteFloor(benchmark::State& state) {
  const Streams& s = TileStreams();
  std::vector<U8> runs(s.imageBytes + 4096), out(s.imageBytes + 4096);
  if (lzo_init() != LZO_E_OK) state.SkipWithError("lzo_init");
  size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& z : s.lzo) {
      lzo_uint n = runs.size();
      if (lzo1x_decompress_safe(z.data(), z.size(), runs.data(), &n, nullptr) != LZO_E_OK) state.SkipWithError("lzo");
      memset(out.data(), runs[0], s.imageBytes);
      benchmark::DoNotOptimize(out.data());
      bytes += n;
    }
  }
  if (bytes == 0) state.SkipWithError("nothing decoded");
  state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)s.lzo.size());
  // The run-length groups a tile holds: each one's length is read before
  // the next group's head can be found, a chain no decoder shortens.
  size_t groups = 0;
  for (const auto& z : s.lzo) {
    lzo_uint n = runs.size();
    if (lzo1x_decompress_safe(z.data(), z.size(), runs.data(), &n, nullptr) != LZO_E_OK) continue;
    for (size_t i = 0; i < n; groups++) {
      const int k = (signed char)runs[i];
      i += k > 0 ? 1 + (size_t)k : 2;
    }
  }
  state.counters["groups_per_tile"] = s.lzo.empty() ? 0.0 : (double)groups / (double)s.lzo.size();
}
BENCHMARK(BM_LakeTileWriteFloor)->Unit(benchmark::kMicrosecond);

void BM_LakeDecompressTile(benchmark::State& state) {
  const Streams& s = TileStreams();
  std::vector<U8> out(s.imageBytes + 4096);
  if (!ClSetHeap(RenderRegion().data(), (U32)RenderRegion().size())) state.SkipWithError("ClSetHeap");
  for (auto _ : state) {
    for (const auto& z : s.lzo)
      if (!DecompressTile(out.data(), (U32)out.size(), z.data(), (U32)z.size())) state.SkipWithError("decode");
    benchmark::DoNotOptimize(out.data());
  }
  void* p = nullptr;
  ClReleaseHeap(&p);
  state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)s.lzo.size());
}
BENCHMARK(BM_LakeDecompressTile)->Unit(benchmark::kMicrosecond);

// The generated set on a card folder of the benchmark's own.
const std::string& RenderCard() {
  static const std::string card = [] {
    const std::string c = pelvar_bench_base() + "/card/";
    std::string error;
    lakegen::WriteSet(c, lakegen::Set{}, &error);
    return c;
  }();
  return card;
}

// Args: the scale (true metres per pixel) and 1 cold, 0 warm.
void BM_LakeRenderChart(benchmark::State& state) {
  const double scale = (double)state.range(0);
  const bool cold = state.range(1) != 0;
  if (!ClSetHeap(RenderRegion().data(), (U32)RenderRegion().size())) state.SkipWithError("ClSetHeap");
  ClDefaultTuning();
  std::vector<U8> px(1024 * 768);
  ClBitmap b{1024, 768, px.data()};
  ClInstanceHandle h = cold ? nullptr : ClCreateInstance(RenderCard().c_str());
  for (auto _ : state) {
    if (cold) h = ClCreateInstance(RenderCard().c_str());
    if (h == nullptr) {
      state.SkipWithError("the generated set does not open");
      break;
    }
    ClRenderChartParams r{};
    r.dblLatitude = lakegen::CENTRE_LAT, r.dblLongitude = lakegen::CENTRE_LON, r.dblScale = scale;
    r.bIsNorthUp = 1, r.iWantDepthColors = 4, r.iWantContourLines = 1;
    if (ClRenderChart(h, &r, &b, nullptr, 0) != clError_Success) state.SkipWithError("render");
    benchmark::DoNotOptimize(px.data());
    if (cold) {
      ClDestroyInstance(h);
      h = nullptr;
    }
  }
  if (h != nullptr) ClDestroyInstance(h);
  void* p = nullptr;
  ClReleaseHeap(&p);
}
BENCHMARK(BM_LakeRenderChart)
    ->Args({24, 1})
    ->Args({24, 0})
    ->Args({8, 1})
    ->Args({8, 0})
    ->Args({3, 1})
    ->Args({3, 0})
    ->Unit(benchmark::kMillisecond);

void BM_LakeRotateMemcpyBaseline(benchmark::State& state) {
  std::vector<U8> src(1280 * 1280), dst(1024 * 768);
  for (size_t i = 0; i < src.size(); i++) src[i] = (U8)(i * 7);
  for (auto _ : state) {
    memcpy(dst.data(), src.data() + 1280 * 256, dst.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  if (dst[1000] != src[1280 * 256 + 1000]) state.SkipWithError("copy");
}
BENCHMARK(BM_LakeRotateMemcpyBaseline)->Unit(benchmark::kMicrosecond);

// Args: the angle in degrees.
void BM_LakeRotateCopy(benchmark::State& state) {
  if (!ClSetHeap(RenderRegion().data(), (U32)RenderRegion().size())) state.SkipWithError("ClSetHeap");
  LakeChartBitmap src;
  if (!BmCreate(&src, 1280, 1280, nullptr)) state.SkipWithError("BmCreate");
  for (int i = 0; i < 1280 * 1280; i++) src.pData[i] = (U8)(i * 7 + 1);
  std::vector<U8> dst(1024 * 768, 0);
  for (auto _ : state) {
    BmRotateCopy(&src, 640, 640, (int)state.range(0), dst.data(), 1024, 768);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  if (dst[384 * 1024 + 512] == 0) state.SkipWithError("nothing copied");
  BmDestroy(&src);
  void* p = nullptr;
  ClReleaseHeap(&p);
}
BENCHMARK(BM_LakeRotateCopy)->Arg(0)->Arg(37)->Unit(benchmark::kMicrosecond);

}  // namespace
