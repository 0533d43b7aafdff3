// The 3D chart's fixed-point projection of ground points against the same
// projection done in doubles from the same matrix, and the fusing of one
// 512 x 512 tile texture from its shade and height maps (noise, and smooth
// as a terrain's) against a memcpy of the tile, each in the same run: once
// through any colour map, once through a terrain colour map given by its
// channels, as the 3D chart fuses its tiles.
#include <benchmark/benchmark.h>
#include <string.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "chart/ts_display.h"

namespace {

constexpr int POINTS = 4096;

struct Scene {
  std::unique_ptr<tsDisplay> d = std::make_unique<tsDisplay>();
  std::vector<S32> x, y;
  double c[16];
  Scene() {
    memset(d.get(), 0, sizeof(tsDisplay));
    d->Width = 800;
    d->Height = 600;
    d->ViewScaleX = 400;
    d->ViewScaleY = 300;
    d->ViewTransX = 400 << 16;
    d->ViewTransY = 300 << 16;
    tsMatrix_Identity(&d->ModelView[0]);
    tsMatrix_Identity(&d->Projection[0]);
    tsDisplay_MatrixMode(d.get(), 1);
    tsDisplay_Perspective(d.get(), 35.0f, 800.0f / 600.0f, 0.1f, 10000.0f);
    tsDisplay_MatrixMode(d.get(), 0);
    const S32 center[3] = {0, 100 << 8, 200 << 8};
    tsMatrix cam;
    tsMatrix_Set(&cam, 12345, 245396, 0, center);
    tsDisplay_LoadMatrixx(d.get(), &cam);
    tsDisplay_CombineMatrices(d.get());
    for (int k = 0; k < 16; ++k) c[k] = (double)d->Combine.m[k];
    std::mt19937 rng(5);
    std::uniform_int_distribution<S32> u(-(2000 << 8), 2000 << 8);
    for (int i = 0; i < POINTS; ++i) {
      x.push_back(u(rng));
      y.push_back(u(rng));
    }
  }
};

Scene& TheScene() {
  static Scene s;
  return s;
}

void BM_Chart3DProjectDouble(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    S64 sum = 0;
    for (int i = 0; i < POINTS; ++i) {
      const double px = s.x[i], py = s.y[i];
      const double X = (px * s.c[0] + py * s.c[8]) / 65536.0 + s.c[12];
      const double Y = (px * s.c[1] + py * s.c[9]) / 65536.0 + s.c[13];
      const double W = (px * s.c[3] + py * s.c[11]) / 65536.0 + s.c[15];
      if (W == 0) continue;
      const double lo = std::fmin(-W, W), hi = std::fmax(-W, W);
      sum += (S64)std::lround(std::fmin(std::fmax(X, lo), hi) / W * 400 + 400);
      sum += (S64)std::lround(std::fmin(std::fmax(Y, lo), hi) / W * 300 + 300);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * POINTS);
}
BENCHMARK(BM_Chart3DProjectDouble);

void BM_Chart3DProjectFixed(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    S64 sum = 0;
    for (int i = 0; i < POINTS; ++i) {
      S32 sx = 0, sy = 0;
      tsDisplay_ProjectPoint(s.d.get(), s.x[i], s.y[i], 0, &sx, &sy);
      sum += sx + sy;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * POINTS);
}
BENCHMARK(BM_Chart3DProjectFixed);

constexpr size_t TILE = TS_TILE_SIZE * TS_TILE_SIZE;

struct Maps {
  std::vector<U8> shade = std::vector<U8>(TILE), height = std::vector<U8>(TILE);
  std::vector<U16> colors = std::vector<U16>(256 * 256), out = std::vector<U16>(TILE), src = std::vector<U16>(TILE);
  Maps() {
    for (size_t i = 0; i < TILE; ++i) {
      shade[i] = (U8)(i * 2654435761u >> 13);
      height[i] = (U8)(i * 40503u >> 7);
      src[i] = (U16)i;
    }
    for (size_t i = 0; i < colors.size(); ++i) colors[i] = (U16)(i * 97u);
  }
};

Maps& TheMaps() {
  static Maps m;
  return m;
}

void BM_Chart3DTileMemcpy(benchmark::State& state) {
  Maps& m = TheMaps();
  for (auto _ : state) {
    memcpy(m.out.data(), m.src.data(), TILE * sizeof(U16));
    benchmark::DoNotOptimize(m.out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Chart3DTileMemcpy)->Unit(benchmark::kMicrosecond);

void BM_Chart3DFuseShadeHeight(benchmark::State& state) {
  Maps& m = TheMaps();
  for (auto _ : state) {
    tsDisplay_FuseShadeHeight(m.out.data(), m.shade.data(), m.height.data(), m.colors.data());
    benchmark::DoNotOptimize(m.out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Chart3DFuseShadeHeight)->Unit(benchmark::kMicrosecond);

// The same fuse over maps like a terrain tile's: height and shade change
// smoothly from pixel to pixel, so the colour map's rows in use stay in the
// cache (the maps above are noise: every lookup lands anywhere in it).
Maps& TheSmoothMaps() {
  static Maps m = [] {
    Maps s;
    for (S32 r = 0; r < TS_TILE_SIZE; ++r)
      for (S32 c = 0; c < TS_TILE_SIZE; ++c) {
        const size_t i = (size_t)r * TS_TILE_SIZE + c;
        s.height[i] = (U8)(100 + 60 * std::sin(r / 40.0) * std::cos(c / 55.0));
        s.shade[i] = (U8)(128 + 100 * std::sin((r + c) / 30.0));
      }
    return s;
  }();
  return m;
}

void BM_Chart3DFuseShadeHeightSmooth(benchmark::State& state) {
  Maps& m = TheSmoothMaps();
  for (auto _ : state) {
    tsDisplay_FuseShadeHeight(m.out.data(), m.shade.data(), m.height.data(), m.colors.data());
    benchmark::DoNotOptimize(m.out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Chart3DFuseShadeHeightSmooth)->Unit(benchmark::kMicrosecond);

// A terrain colour map by its channels (any values: the work does not
// depend on them) and the map built from them.
struct Channels {
  tsColorChannels c;
  std::vector<U16> map = std::vector<U16>(256 * 256);
  Channels() {
    for (int h = 0; h < 256; ++h) {
      c.red[h] = (U8)(h * 7 + 3);
      c.green[h] = (U8)(255 - h);
      c.blue[h] = (U8)(h * 13 + 100);
    }
    tsDisplay_BuildColorMap(map.data(), &c);
  }
};

Channels& TheChannels() {
  static Channels c;
  return c;
}

void BM_Chart3DFuseTerrainColours(benchmark::State& state) {
  Maps& m = TheMaps();
  Channels& c = TheChannels();
  for (auto _ : state) {
    tsDisplay_FuseShadeHeightChannels(m.out.data(), m.shade.data(), m.height.data(), c.map.data(), &c.c);
    benchmark::DoNotOptimize(m.out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Chart3DFuseTerrainColours)->Unit(benchmark::kMicrosecond);

void BM_Chart3DFuseTerrainColoursSmooth(benchmark::State& state) {
  Maps& m = TheSmoothMaps();
  Channels& c = TheChannels();
  for (auto _ : state) {
    tsDisplay_FuseShadeHeightChannels(m.out.data(), m.shade.data(), m.height.data(), c.map.data(), &c.c);
    benchmark::DoNotOptimize(m.out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Chart3DFuseTerrainColoursSmooth)->Unit(benchmark::kMicrosecond);

}  // namespace
