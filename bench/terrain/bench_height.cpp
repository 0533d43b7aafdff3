// Heights of a depth-20 terrain tile (a grid of 1025 points, plain blocks of
// 16384 bytes, every block held in the cache): the walk down a triangle tree
// to the point's face at 100,000 random points, beside a bilinear lookup in
// the generator's height grid at the same points, in the same run.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "chartgen/chartgen_terrain.h"
#include "pelvar_test.h"
#include "terrain/dam_block_cache.h"
#include "terrain/dam_tile.h"

namespace {

// HeightData builds one wavy surface, its random points and a tile file of the same heights, once,
// for both benchmarks. The tree benchmark loads that file through the block cache and looks up
// each point in the mesh; the baseline interpolates in the height array directly. Both add up the
// heights so that the lookups cannot be optimised away.
constexpr int HEIGHT_GRID = 1025;
constexpr int POINTS = 100000;

struct Surface {
  std::vector<int32_t> heights;
  std::vector<std::pair<double, double>> points;  // grid units
  std::string path;
};

const Surface& HeightData() {
  static const Surface s = [] {
    Surface d;
    // Stored row by row, in eighths of a unit: a height of 2.5 becomes 20.
    d.heights.resize((size_t)HEIGHT_GRID * HEIGHT_GRID);
    for (int r = 0; r < HEIGHT_GRID; ++r)
      for (int c = 0; c < HEIGHT_GRID; ++c)
        d.heights[(size_t)r * HEIGHT_GRID + c] =
            (int32_t)std::lround(8 * (30 * std::sin(c * 0.021) * std::cos(r * 0.017) + 4 * std::sin((c + r) * 0.23)));
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0.0, HEIGHT_GRID - 1.0);
    for (int i = 0; i < POINTS; ++i) d.points.push_back({u(rng), u(rng)});
    chartgen::TerrainTileSpec spec;
    spec.grid = HEIGHT_GRID;
    spec.heights = d.heights;
    spec.blockSize = 16384;
    spec.zlib = false;
    d.path = pelvar_bench_base() + "/depth20.dam";
    const std::vector<uint8_t> file = chartgen::TerrainTileFile(spec);
    FILE* f = fopen(d.path.c_str(), "wb");
    if (f != nullptr) {
      fwrite(file.data(), 1, file.size(), f);
      fclose(f);
    }
    return d;
  }();
  return s;
}

void BM_TreeHeight(benchmark::State& state) {
  const Surface& d = HeightData();
  InitBlockCache(1024, 16384, nullptr);
  // The memory is raw, so the constructor and destructor are called by hand around calloc and
  // free. The cache is released only after the tile is destroyed.
  DamTile* t = static_cast<DamTile*>(calloc(1, sizeof(DamTile)));
  DamTile_DamTile(t, 0);
  const DamTileFix fix = {0, 0, (HEIGHT_GRID - 1) * 8, (HEIGHT_GRID - 1) * 8, 0, 0, true};
  bool ok = DamTile_LoadDamData(t, d.path.c_str(), 0, 1, &fix) == 0 && t->depth == 20;
  std::vector<std::pair<S32, S32>> at;
  // Tile coordinates are eighths of a grid step, cut to whole numbers: 10.3 becomes 82. Converting
  // here keeps it out of the timing.
  for (const auto& p : d.points) at.push_back({(S32)(p.first * 8), (S32)(p.second * 8)});
  S64 sum = 0, found = 0;
  for (const auto& p : at) {  // every block in the cache before timing
    damFixed z = 0, w = 0;
    found += DamTile_GetMeshValue(t, p.first, p.second, 3, &z, &w, nullptr) == 1;
  }
  ok = ok && found == POINTS;
  for (auto _ : state) {
    for (const auto& p : at) {
      damFixed z = 0, w = 0;
      DamTile_GetMeshValue(t, p.first, p.second, 3, &z, &w, nullptr);
      sum += z;
    }
    benchmark::DoNotOptimize(sum);
  }
  DamTile_Destructor(t);
  free(t);
  ReleaseBlockCache();
  state.counters["points"] = POINTS;
  if (!ok) state.SkipWithError("the tile did not load or a point had no height");
}

void BM_BilinearGridBaseline(benchmark::State& state) {
  const Surface& d = HeightData();
  S64 sum = 0;
  for (auto _ : state) {
    for (const auto& p : d.points) {
      // The clamp to 1023 keeps the right and lower neighbours inside the grid: a coordinate of
      // 1024.0 gives cell 1023 with fraction 1.
      const int c = std::min((int)p.first, HEIGHT_GRID - 2), r = std::min((int)p.second, HEIGHT_GRID - 2);
      const double fx = p.first - c, fy = p.second - r;
      const int32_t* row0 = &d.heights[(size_t)r * HEIGHT_GRID + c];
      const int32_t* row1 = row0 + HEIGHT_GRID;
      // Blends along both rows, then between them. With rows 8, 16 and 24, 32, fx 0.5 and fy 0.25,
      // the rows give 12 and 28, and the result is 16.
      sum += (S64)((row0[0] * (1 - fx) + row0[1] * fx) * (1 - fy) + (row1[0] * (1 - fx) + row1[1] * fx) * fy);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["points"] = POINTS;
  if (d.heights.empty()) state.SkipWithError("no grid");
}

}  // namespace

BENCHMARK(BM_TreeHeight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BilinearGridBaseline)->Unit(benchmark::kMillisecond);
