// The chart block cache over a 100 MB card file, each beside pread of the
// same bytes in the same run:
//  - sequential: the whole file in 256-byte reads (the cache, 64 MiB, holds
//    less than the file, so every block is a miss), against one pread per
//    512-byte block;
//  - random: 4-byte reads at random addresses of the whole file (hits and
//    misses mixed), against a 4-byte pread at each;
//  - cached: 4-byte reads at random addresses of the first 32 MB, all of
//    which the cache holds, against a 4-byte pread at each.
// Counters: MB/s (bytes_per_second) and, for the cache, the misses per
// iteration and the run's time per miss (the miss latency where misses
// dominate, as in the sequential pass).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "chart/u_chart_cache.h"
#include "pelvar_test.h"
#include "platform/dd_board.h"

namespace {

constexpr U32 FILE_BYTES = 100u * 1000u * 1000u;
constexpr U32 CACHED_SPAN = 32u * 1000u * 1000u;
constexpr int RANDOM_READS = 20000;
const char* const kPath = "/mnt/mmc1/MAROVIA/CHARTS/BIG.NV2";

// The 100 MB file, written once per program.
const std::string& HostPath() {
  static const std::string host = [] {
    pelvar_bench_base();
    const std::string h = DD_BOARD_sPath(kPath);
    std::filesystem::create_directories(std::filesystem::path(h).parent_path());
    std::ofstream out(h, std::ios::binary);
    std::vector<char> chunk(1 << 20);
    std::mt19937 rng(3);
    for (char& c : chunk) c = (char)rng();
    for (U32 done = 0; done < FILE_BYTES; done += (U32)chunk.size())
      out.write(chunk.data(), (std::streamsize)std::min<U32>((U32)chunk.size(), FILE_BYTES - done));
    return h;
  }();
  return host;
}

U32 OpenFresh() {
  HostPath();
  U_CHART_CACHE_vInit();
  return U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, kPath, CHART_FILETYPE_NV2);
}

std::vector<U32> Addresses(U32 span) {
  std::mt19937 rng(11);
  std::vector<U32> a(RANDOM_READS);
  for (U32& x : a) x = rng() % (span - 4);
  return a;
}

void MissCounter(benchmark::State& state, U32 misses0) {
  const U32 misses = U_CHART_CACHE_u32Misses() - misses0;
  // Misses per iteration; where they dominate (the sequential pass) the
  // time of an iteration over this is the miss latency.
  state.counters["misses"] = benchmark::Counter((double)misses, benchmark::Counter::kAvgIterations);
  // The time of the whole run over its misses, in seconds per miss.
  if (misses > 0)
    state.counters["time_per_miss"] =
        benchmark::Counter((double)misses, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CacheSequential(benchmark::State& state) {
  const U32 id = OpenFresh();
  static UCHAR buf[256];
  const U32 misses0 = U_CHART_CACHE_u32Misses();
  for (auto _ : state) {
    CHARTCONTEXT2 ctx{(SINT)id, 0, 0};
    while (ctx.Address < FILE_BYTES) ch2_ReadBlock(buf, sizeof buf, &ctx);
    benchmark::DoNotOptimize(buf[7]);
  }
  state.SetBytesProcessed((int64_t)state.iterations() * FILE_BYTES);
  MissCounter(state, misses0);
}
BENCHMARK(BM_CacheSequential)->Unit(benchmark::kMillisecond);

void BM_BaselinePreadSequential(benchmark::State& state) {
  const int fd = open(HostPath().c_str(), O_RDONLY);
  static U8 buf[512];
  for (auto _ : state) {
    for (U32 at = 0; at < FILE_BYTES; at += 512)
      if (pread(fd, buf, 512, at) <= 0) state.SkipWithError("pread");
    benchmark::DoNotOptimize(buf[7]);
  }
  state.SetBytesProcessed((int64_t)state.iterations() * FILE_BYTES);
  close(fd);
}
BENCHMARK(BM_BaselinePreadSequential)->Unit(benchmark::kMillisecond);

void BM_CacheRandom(benchmark::State& state) {
  const U32 id = OpenFresh();
  const std::vector<U32> addr = Addresses(FILE_BYTES);
  const U32 misses0 = U_CHART_CACHE_u32Misses();
  U32 sum = 0;
  for (auto _ : state) {
    for (U32 a : addr) {
      CHARTCONTEXT2 ctx{(SINT)id, a, 0};
      sum += ch2_ReadLong(&ctx);
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed((int64_t)state.iterations() * RANDOM_READS * 4);
  MissCounter(state, misses0);
}
BENCHMARK(BM_CacheRandom)->Unit(benchmark::kMillisecond);

void BM_BaselinePreadRandom(benchmark::State& state) {
  const int fd = open(HostPath().c_str(), O_RDONLY);
  const std::vector<U32> addr = Addresses(FILE_BYTES);
  U32 sum = 0, v = 0;
  for (auto _ : state) {
    for (U32 a : addr) {
      if (pread(fd, &v, 4, a) != 4) state.SkipWithError("pread");
      sum += v;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed((int64_t)state.iterations() * RANDOM_READS * 4);
  close(fd);
}
BENCHMARK(BM_BaselinePreadRandom)->Unit(benchmark::kMillisecond);

void BM_CacheRereadCached(benchmark::State& state) {
  const U32 id = OpenFresh();
  const std::vector<U32> addr = Addresses(CACHED_SPAN);
  // Warm: every block of the span in the cache.
  static UCHAR buf[4096];
  for (CHARTCONTEXT2 ctx{(SINT)id, 0, 0}; ctx.Address < CACHED_SPAN;) ch2_ReadBlock(buf, sizeof buf, &ctx);
  const U32 misses0 = U_CHART_CACHE_u32Misses();
  U32 sum = 0;
  for (auto _ : state) {
    for (U32 a : addr) {
      CHARTCONTEXT2 ctx{(SINT)id, a, 0};
      sum += ch2_ReadLong(&ctx);
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed((int64_t)state.iterations() * RANDOM_READS * 4);
  state.counters["misses"] = U_CHART_CACHE_u32Misses() - misses0;
}
BENCHMARK(BM_CacheRereadCached)->Unit(benchmark::kMillisecond);

void BM_BaselinePreadCachedSpan(benchmark::State& state) {
  const int fd = open(HostPath().c_str(), O_RDONLY);
  const std::vector<U32> addr = Addresses(CACHED_SPAN);
  U32 sum = 0, v = 0;
  for (auto _ : state) {
    for (U32 a : addr) {
      if (pread(fd, &v, 4, a) != 4) state.SkipWithError("pread");
      sum += v;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed((int64_t)state.iterations() * RANDOM_READS * 4);
  close(fd);
}
BENCHMARK(BM_BaselinePreadCachedSpan)->Unit(benchmark::kMillisecond);

}  // namespace
