// A frame's mesh of a depth-20 terrain tile (1025 x 1025 points, plain
// blocks of 16 KB, every block cached) refined by screen error for an eye
// 300 m above the tile's south edge looking north and down, 22 pixels
// allowed; beside a plain walk of the same tree that splits exactly the
// nodes the refinement split (its decisions taken from a first refinement,
// in walk order) and emits the same triangles, without the camera's tests,
// in the same run.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>

#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "chartgen/chartgen_terrain.h"
#include "pelvar_test.h"
#include "terrain/dam_refine.h"

namespace {

constexpr int REFINE_GRID = 1025;
constexpr S32 CAPACITY = 1 << 20;

struct Scene {
  DamTile* tile = nullptr;
  DamCamera cam;
  std::vector<U8> decisions;  // per visited node in walk order: 1 split
  S32 vertices = 0;
};

using Tri = std::tuple<S32, S32, S32, S32, S32, S32>;

// The plain walk: the decisions in order, the same emission as the
// refinement.
struct Plain {
  DamTree* tree;
  const U8* decision;
  size_t k;
  DF_Point3d* v;
  S32 n, cap;
  std::set<Tri>* emitted;  // when deciding: the refinement's triangles
  std::vector<U8>* record;

  void Emit(const DamVertex (&p)[3], const damFixed (&h)[3]) {
    if (cap - n <= 3) return;
    for (int i = 0; i < 3; ++i) v[n++] = {p[i].x * 8, p[i].y * 8, h[i]};
  }
  void Half(const DamNode* x, S32 side) {
    const bool even = (x->level & 1) == 0;
    if (side == 0) {
      if (even) Emit({x->end1, x->mid, x->apex}, {x->hEnd1, x->hMid, x->hApex});
      else Emit({x->end2, x->apex, x->mid}, {x->hEnd2, x->hApex, x->hMid});
    } else {
      if (even) Emit({x->mid, x->end2, x->apex}, {x->hMid, x->hEnd2, x->hApex});
      else Emit({x->mid, x->apex, x->end1}, {x->hMid, x->hApex, x->hEnd1});
    }
  }
  void Walk(S32 i) {
    DamNode* x = &tree->nodes[i];
    bool split;
    if (record != nullptr) {
      split = emitted->count({x->apex.x, x->apex.y, x->end1.x, x->end1.y, x->end2.x, x->end2.y}) == 0;
      record->push_back(split ? 1 : 0);
    } else {
      split = decision[k++] != 0;
    }
    if (!split) {
      Emit({x->apex, x->end1, x->end2}, {x->hApex, x->hEnd1, x->hEnd2});
      return;
    }
    for (S32 side = 0; side < 2; ++side) {
      const S32 cb = side ? x->rightBlock : x->leftBlock, co = side ? x->rightOffset : x->leftOffset;
      const U8* bytes = cb >= 0 ? DamTile_pBlockBytes(tree->tile, cb) : nullptr;
      if (bytes != nullptr && DamNode_InitBlockNode(tree, &tree->nodes[i + 1], x, side, bytes, cb, co) == 0)
        Walk(i + 1);
      else
        Half(x, side);
    }
  }
  void Tree(DamTree* t) {
    tree = t;
    const U8* root = DamTile_pBlockBytes(t->tile, t->firstBlock);
    if (root != nullptr && DamNode_InitBlockNode(t, &t->nodes[1], nullptr, 0, root, t->firstBlock, 0) == 0) Walk(1);
  }
};

Scene& RefineData() {
  static Scene s = [] {
    Scene d;
    chartgen::TerrainTileSpec spec;
    spec.grid = REFINE_GRID;
    spec.blockSize = 16384;
    spec.zlib = false;
    for (int r = 0; r < REFINE_GRID; ++r)
      for (int c = 0; c < REFINE_GRID; ++c)
        spec.heights.push_back(
            (int32_t)std::lround(8 * (30 * std::sin(c * 0.021) * std::cos(r * 0.017) + 4 * std::sin((c + r) * 0.23))));
    const std::string path = pelvar_bench_base() + "/refine20.dam";
    const std::vector<uint8_t> file = chartgen::TerrainTileFile(spec);
    FILE* f = fopen(path.c_str(), "wb");
    if (f != nullptr) {
      fwrite(file.data(), 1, file.size(), f);
      fclose(f);
    }
    InitBlockCache(1024, 16384, nullptr);
    d.tile = static_cast<DamTile*>(calloc(1, sizeof(DamTile)));
    DamTile_DamTile(d.tile, 0);
    const DamTileFix fix = {0, 0, (REFINE_GRID - 1) * 8, (REFINE_GRID - 1) * 8, 0, 0, true};
    if (DamTile_LoadDamData(d.tile, path.c_str(), 0, 1, &fix) != 0 || d.tile->depth != 20) return d;
    DamCamera_DamCamera(&d.cam);
    d.cam.exaggeration = 8;
    DamCamera_SetFieldOfView(&d.cam, 60, 60, 800);
    d.cam.screenError = DamTile_nFix(22.0f);
    d.cam.x = 512 * 8, d.cam.y = -100 * 8, d.cam.z = 300 * 8;
    DamCamera_SetViewDirection(&d.cam, 0, 0.8f, -0.6f);
    // The refinement's triangles decide the plain walk's splits.
    std::vector<DF_Point3d> v(CAPACITY);
    d.vertices = DamTile_RefineTileMesh_Fix(d.tile, &d.cam, v.data(), nullptr, nullptr, CAPACITY);
    std::set<Tri> emitted;
    for (S32 i = 0; i + 2 < d.vertices; i += 3) {
      const auto col = [&](S32 k) { return v[(size_t)k].x / d.tile->step; };
      const auto row = [&](S32 k) { return v[(size_t)k].y / d.tile->step; };
      emitted.insert({col(i), row(i), col(i + 1), row(i + 1), col(i + 2), row(i + 2)});
    }
    std::vector<DF_Point3d> w(CAPACITY);
    Plain p = {nullptr, nullptr, 0, w.data(), 0, CAPACITY, &emitted, &d.decisions};
    p.Tree(&d.tile->trees[0]);
    p.Tree(&d.tile->trees[1]);
    if (p.n != d.vertices) d.decisions.clear();
    return d;
  }();
  return s;
}

void BM_RefineTileMesh(benchmark::State& state) {
  Scene& d = RefineData();
  std::vector<DF_Point3d> v(CAPACITY);
  std::vector<S32> tex(2 * (size_t)CAPACITY);
  S32 n = 0;
  for (auto _ : state) {
    n = DamTile_RefineTileMesh_Fix(d.tile, &d.cam, v.data(), nullptr, tex.data(), CAPACITY);
    benchmark::DoNotOptimize(v.data());
  }
  state.counters["vertices"] = n;
  if (d.decisions.empty() || n != d.vertices || n == 0) state.SkipWithError("the refinement did not do its work");
}

void BM_PlainWalkBaseline(benchmark::State& state) {
  Scene& d = RefineData();
  std::vector<DF_Point3d> v(CAPACITY);
  S32 n = 0;
  for (auto _ : state) {
    Plain p = {nullptr, d.decisions.data(), 0, v.data(), 0, CAPACITY, nullptr, nullptr};
    p.Tree(&d.tile->trees[0]);
    p.Tree(&d.tile->trees[1]);
    n = p.n;
    benchmark::DoNotOptimize(v.data());
  }
  state.counters["vertices"] = n;
  if (d.decisions.empty() || n != d.vertices) state.SkipWithError("the walk did not do its work");
}

}  // namespace

BENCHMARK(BM_RefineTileMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWalkBaseline)->Unit(benchmark::kMillisecond);
