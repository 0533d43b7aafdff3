// U_POLY_nClip of random 64-vertex polygons against a rectangle of a chart
// image, beside a copy of the same vertices into the same array (the work
// every clip does at least: read the polygon and write it back), in the
// same run. The polygons are star-shaped around points near the image so
// that about half their edges cross the rectangle.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "chart/u_poly.h"

namespace {

constexpr int POLYGONS = 256;
constexpr int VERTICES = 64;

const std::vector<POINT>& Polygons() {
  static const std::vector<POINT> all = [] {
    std::vector<POINT> v;
    std::mt19937 rng(64);
    for (int p = 0; p < POLYGONS; p++) {
      const double cx = (double)(rng() % 1400) - 200, cy = (double)(rng() % 1100) - 150;
      for (int i = 0; i < VERTICES; i++) {
        const double a = 2 * M_PI * i / VERTICES, r = 50 + (double)(rng() % 500);
        v.push_back({(S32)(cx + r * std::cos(a)), (S32)(cy + r * std::sin(a))});
      }
    }
    return v;
  }();
  return all;
}

void BM_PolyClip(benchmark::State& state) {
  const std::vector<POINT>& all = Polygons();
  POINT work[POLY_CLIP_MAX_VERTICES];
  int p = 0;
  S64 vertices = 0;
  for (auto _ : state) {
    std::memcpy(work, all.data() + p * VERTICES, sizeof(POINT) * VERTICES);
    const S32 n = U_POLY_nClip(0, 1023, 767, 0, work, VERTICES, POLY_CLIP_MAX_VERTICES);
    benchmark::DoNotOptimize(n);
    benchmark::ClobberMemory();
    vertices += n;
    p = (p + 1) % POLYGONS;
  }
  state.counters["out_vertices"] = benchmark::Counter((double)vertices, benchmark::Counter::kAvgIterations);
}

void BM_PolyCopyBaseline(benchmark::State& state) {
  const std::vector<POINT>& all = Polygons();
  POINT work[POLY_CLIP_MAX_VERTICES];
  POINT back[POLY_CLIP_MAX_VERTICES];
  int p = 0;
  for (auto _ : state) {
    std::memcpy(work, all.data() + p * VERTICES, sizeof(POINT) * VERTICES);
    // A per-vertex pass, as the clip makes, writing the result back.
    for (int i = 0; i < VERTICES; i++) back[i] = work[i];
    benchmark::DoNotOptimize(back);
    std::memcpy(work, back, sizeof(POINT) * VERTICES);
    benchmark::DoNotOptimize(work);
    benchmark::ClobberMemory();
    p = (p + 1) % POLYGONS;
  }
}

}  // namespace

BENCHMARK(BM_PolyClip);
BENCHMARK(BM_PolyCopyBaseline);
