// The 3D chart's frames: one frame of 64 cached tiles (each drawn from the
// tile cache, then the colour key, the overlay and the presentation)
// against a memcpy of one 800 x 600 16-bit frame in the same run; and the
// loading and fusing of one new tile (read, maps, colour fuse), reported
// in milliseconds.
#include <benchmark/benchmark.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chart/t_chart_3d_data.h"
#include "chart/t_chart_3d_view.h"
#include "chartgen/chartgen_terrain.h"
#include "platform/dd_board.h"
#include "platform/dd_lcd.h"
#include "pelvar_test.h"
#include "system/h_database.h"

namespace {

// Builds a synthetic terrain card on disk, places a view near its middle and renders until the
// frame is complete, so that the cached-frame loop starts from a settled state. The static World
// owns the buffers and holds the view; its constructor runs at the first TheWorld() call, ahead of
// the caller's timed loop. The setup depends on its order: the files are written, the card
// announced, the charts scanned, and only then is the view placed and drawn.
constexpr double X0 = 1190000, Y0 = 5690000;
constexpr int SIDE = 16;  // tiles a side, 2048 m each

// Creates the missing folders first, since an ofstream does not. The stream is a temporary, so the
// file is flushed and closed when the statement ends.
void vWrite(const std::string& path, const std::vector<uint8_t>& b) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), (std::streamsize)b.size());
}

struct World {
  std::vector<U32> front = std::vector<U32>(480000), back = std::vector<U32>(480000);
  NAV_VIEW_INFO* nvi = nullptr;
  World() {
    DD_LCD_vPrepareGraphicsLib();  // as the unit's main does
    pelvar_bench_base();
    H_DATABASE_vInit();
    const std::string dir = DD_BOARD_sPath("/mnt/mmc0/MAROVIA/CHARTS/");
    std::vector<chartgen::TerrainTile> tiles;
    const int32_t sea[4] = {0, 0, 0, 0};
    std::vector<uint8_t> hmap(512 * 512), smap(512 * 512);
    // Repeatable noise: the cast keeps the low byte, so i = 1 gives height 40503 >> 9 = 79 and i =
    // 2 gives 158. Every tile shares these two maps and the flat height grid.
    for (size_t i = 0; i < hmap.size(); ++i) {
      hmap[i] = (uint8_t)(i * 40503u >> 9);
      smap[i] = (uint8_t)(i * 2654435761u >> 13);
    }
    const std::vector<int32_t> heights(33 * 33, -40);
    for (int j = 0; j < SIDE; ++j)
      for (int i = 0; i < SIDE; ++i) {
        const std::string name = "B" + std::to_string(i) + "_" + std::to_string(j);
        // Bounds are metres from (X0, Y0), not absolute: i = 3, j = 2 is B3_2, from (6144, 4096)
        // to (8192, 6144).
        tiles.push_back({name, i * 2048.0, j * 2048.0, (i + 1) * 2048.0, (j + 1) * 2048.0, 33});
        vWrite(dir + "3D/" + name + ".dam", chartgen::TerrainTileFile(33, heights, 512, hmap, smap, sea));
      }
    vWrite(dir + "BENCH.DDS",
           chartgen::TerrainDatasetFile(X0, Y0, X0 + SIDE * 2048.0, Y0 + SIDE * 2048.0, X0, Y0, tiles));
    vWrite(dir + "BENCH.D2T", chartgen::TextureLinkFile(std::vector<chartgen::TextureLink>(tiles.size())));
    H_DATABASE_bUpdateEverythingU32(FCID("CSD0"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    InitDamLib(1 << 20, nullptr, 4096, 4096, nullptr);
    T_CHART_3D_vInitView(front.data(), back.data());
    T_CHART_3D_vBuildColorMap();
    T_CHART_3D_vScan3dCharts();
    nvi = T_CHART_3D_pTopView();
    // The middle of the 32768 m square is a corner shared by four tiles; the extra 300 m puts the
    // centre inside tile i = j = 8.
    nvi->ptOffsetCenterMM = {(S32)X0 + SIDE * 1024 + 300, (S32)Y0 + SIDE * 1024 + 300};
    T_CHART_3D_pGetCurrentChart(nvi);
    nvi->ptDataOrigin = {(S32)X0, (S32)Y0};
    nvi->nChartScale = 18;
    nvi->nEyeOffsetMM = 4096;
    nvi->CenterOffset = {400, 590};
    nvi->bSummitRender = TRUE;
    nvi->u32VerticalExaggeration = 1;
    T_CHART_3D_vUpdate3DView(nvi);
    T_CHART_3D_vUpdateDamView(nvi);
    // Every visible tile loaded and cached.
    for (int f = 0; f < 200 && !T_CHART_3D_bFrameComplete(); ++f) T_CHART_3D_vRenderFrame(nvi);
  }
};

World& TheWorld() {
  static World w;
  return w;
}

void BM_Chart3DFrameMemcpy(benchmark::State& state) {
  std::vector<U16> a(800 * 600, 1), b(800 * 600);
  for (auto _ : state) {
    memcpy(b.data(), a.data(), a.size() * sizeof(U16));
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Chart3DFrameMemcpy)->Unit(benchmark::kMicrosecond);

void BM_Chart3DFrame64CachedTiles(benchmark::State& state) {
  World& w = TheWorld();
  // Shows how many tiles the view really had, as the time of a frame depends on it.
  state.counters["tiles"] = w.nvi->nNumTiles;
  for (auto _ : state) T_CHART_3D_vRenderFrame(w.nvi);
}
BENCHMARK(BM_Chart3DFrame64CachedTiles)->Unit(benchmark::kMicrosecond);

void BM_Chart3DLoadAndFuseTile(benchmark::State& state) {
  TheWorld();
  static std::vector<U16> texture(512 * 512);
  const S32 tile = GetTileCount() - 1;  // a corner tile, outside the view
  for (auto _ : state) {
    // Load and release stay paired inside the loop, so that no iteration starts with the tile
    // still held by the one before.
    LoadTile(tile);
    T_CHART_3D_vFuseShadeHeight((U32)tile, reinterpret_cast<U8*>(texture.data()));
    ReleaseTile(tile);
  }
}
BENCHMARK(BM_Chart3DLoadAndFuseTile)->Unit(benchmark::kMillisecond);

}  // namespace
