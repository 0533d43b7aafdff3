// Writers of the terrain dataset files (layouts in src/terrain/dam_lib.h)
// and the test card's island dataset.
#include "chartgen/chartgen_terrain.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace chartgen {

namespace {

void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = (uint8_t)v;
  b[at + 1] = (uint8_t)(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (uint8_t)(v >> (8 * i));
}
void PutF64(std::vector<uint8_t>& b, size_t at, double d) {
  uint64_t v;
  memcpy(&v, &d, sizeof v);
  for (int i = 0; i < 8; ++i) b[at + i] = (uint8_t)(v >> (8 * i));
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes, std::string* pError) {
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    if (f != nullptr) fclose(f);
    if (pError != nullptr) *pError = "cannot write " + path;
    return false;
  }
  return fclose(f) == 0;
}

}  // namespace

std::vector<uint8_t> TerrainDatasetFile(double west, double south, double east, double north, double originX,
                                        double originY, const std::vector<TerrainTile>& tiles) {
  std::vector<uint8_t> b(112 + tiles.size() * 80, 0);
  PutF64(b, 8, west);
  PutF64(b, 16, south);
  PutF64(b, 24, east);
  PutF64(b, 32, north);
  memcpy(&b[40], "DNV260a0", 8);
  PutF64(b, 48, originX);
  PutF64(b, 56, originY);
  PutF64(b, 80, 1.0);
  Put32(b, 88, (uint32_t)tiles.size());
  Put32(b, 100, 112);
  Put32(b, 104, 0);
  Put32(b, 108, 0);
  for (size_t i = 0; i < tiles.size(); ++i) {
    const size_t r = 112 + i * 80;
    memcpy(&b[r], tiles[i].name.data(), std::min<size_t>(tiles[i].name.size(), 16));
    PutF64(b, r + 24, tiles[i].west);
    PutF64(b, r + 32, tiles[i].south);
    PutF64(b, r + 40, tiles[i].east);
    PutF64(b, r + 48, tiles[i].north);
    PutF64(b, r + 64, (tiles[i].east - tiles[i].west) / std::max(1, tiles[i].grid - 1));
    Put16(b, r + 72, tiles[i].grid);
    Put16(b, r + 74, 1);
  }
  return b;
}

std::vector<uint8_t> TerrainTileFile(uint16_t grid, const std::vector<int32_t>& heights, uint16_t map,
                                     const std::vector<uint8_t>& heightMap, const std::vector<uint8_t>& shadeMap,
                                     const int32_t water[4]) {
  const size_t gridBytes = (size_t)grid * grid * 4, mapBytes = (size_t)map * map;
  std::vector<uint8_t> b(40 + gridBytes + 2 * mapBytes, 0);
  memcpy(&b[0], "PVT1", 4);
  Put16(b, 4, grid);
  Put16(b, 6, map);
  for (int k = 0; k < 4; ++k) Put32(b, 8 + 4 * k, (uint32_t)water[k]);
  Put32(b, 24, 40);
  Put32(b, 28, map ? (uint32_t)(40 + gridBytes) : 0);
  Put32(b, 32, map ? (uint32_t)(40 + gridBytes + mapBytes) : 0);
  for (size_t i = 0; i < (size_t)grid * grid && i < heights.size(); ++i) Put32(b, 40 + 4 * i, (uint32_t)heights[i]);
  if (map) {
    std::copy_n(heightMap.begin(), std::min(mapBytes, heightMap.size()), b.begin() + (long)(40 + gridBytes));
    std::copy_n(shadeMap.begin(), std::min(mapBytes, shadeMap.size()), b.begin() + (long)(40 + gridBytes + mapBytes));
  }
  return b;
}

std::vector<uint8_t> TextureLinkFile(const std::vector<TextureLink>& links, int32_t resolutions) {
  const size_t n = links.size();
  std::vector<uint8_t> b(28 + (size_t)resolutions * n * 32, 0);
  Put32(b, 0, (uint32_t)resolutions);
  Put32(b, 4, (uint32_t)n);
  for (int32_t r = 0; r < resolutions && r < 5; ++r) Put32(b, 8 + 4 * (size_t)r, (uint32_t)(28 + (size_t)r * n * 32));
  for (int32_t r = 0; r < resolutions; ++r)
    for (size_t i = 0; i < n; ++i) {
      const size_t e = 28 + ((size_t)r * n + i) * 32;
      memcpy(&b[e], links[i].name.data(), std::min<size_t>(links[i].name.size(), 16));
      Put32(b, e + 16, (uint32_t)links[i].left);
      Put32(b, e + 20, (uint32_t)links[i].top);
      Put32(b, e + 24, (uint32_t)links[i].width);
      Put32(b, e + 28, (uint32_t)links[i].height);
    }
  return b;
}

double TerrainHeight(double x, double y) {
  // The island of the vector chart: land to 1200 m from its middle, the
  // shallow ring to 2000 m (0 to 5 m deep), the deep one to 3200 m (to 20 m).
  const double r = std::hypot(x - 1206000.0, y - 5704500.0);
  double z;
  if (r < 1200) z = TERRAIN_PEAK_M * (1.0 - r / 1200.0) + 0.5;
  else if (r < 2000) z = -5.0 * (r - 1200) / 800.0;
  else if (r < 3200) z = -5.0 - 15.0 * (r - 2000) / 1200.0;
  else z = -TERRAIN_DEPTH_M;
  // The mainland north of the coast line.
  const double coast = 5707000.0;
  if (y > coast) z = std::max(z, std::min(40.0, (y - coast) / 40.0));
  return z;
}

bool WriteTerrain(const std::string& charts, std::string* pError) {
  std::error_code ec;
  std::filesystem::create_directories(charts + "3D", ec);
  std::vector<TerrainTile> tiles;
  const double ox = TERRAIN_WEST, oy = TERRAIN_SOUTH, side = TERRAIN_TILE_M;
  const int32_t water[4] = {0, 0, 0, 0};
  for (int j = 0; j < TERRAIN_TILES; ++j)
    for (int i = 0; i < TERRAIN_TILES; ++i) {
      TerrainTile t;
      char name[17];
      snprintf(name, sizeof name, "T%d_%d", i, j);
      t = {name, i * side, j * side, (i + 1) * side, (j + 1) * side, (uint16_t)TERRAIN_GRID};
      tiles.push_back(t);
      std::vector<int32_t> heights((size_t)TERRAIN_GRID * TERRAIN_GRID);
      for (int r = 0; r < TERRAIN_GRID; ++r)
        for (int c = 0; c < TERRAIN_GRID; ++c) {
          const double x = ox + t.west + side * c / (TERRAIN_GRID - 1), y = oy + t.south + side * r / (TERRAIN_GRID - 1);
          heights[(size_t)r * TERRAIN_GRID + c] = (int32_t)std::lround(TerrainHeight(x, y) * 8.0);
        }
      std::vector<uint8_t> hmap((size_t)TERRAIN_MAP * TERRAIN_MAP), smap(hmap.size());
      const double px = side / TERRAIN_MAP;
      for (int r = 0; r < TERRAIN_MAP; ++r)
        for (int c = 0; c < TERRAIN_MAP; ++c) {
          // Row 0 is the tile's north edge.
          const double x = ox + t.west + (c + 0.5) * px, y = oy + t.north - (r + 0.5) * px;
          const double z = TerrainHeight(x, y);
          int idx = z <= 0 ? (int)std::lround(128.0 + z / TERRAIN_DEPTH_M * 128.0)
                           : 129 + (int)std::lround(z / TERRAIN_PEAK_M * 126.0);
          hmap[(size_t)r * TERRAIN_MAP + c] = (uint8_t)std::clamp(idx, 0, 255);
          // Light from the north-west.
          const double dx = TerrainHeight(x + px, y) - TerrainHeight(x - px, y);
          const double dy = TerrainHeight(x, y + px) - TerrainHeight(x, y - px);
          const double s = 200.0 + 80.0 * (dy - dx) / (2 * px) * 4.0;
          smap[(size_t)r * TERRAIN_MAP + c] = (uint8_t)std::clamp((int)std::lround(s), 40, 255);
        }
      if (!Write(charts + "3D/" + name + ".dam",
                 TerrainTileFile((uint16_t)TERRAIN_GRID, heights, (uint16_t)TERRAIN_MAP, hmap, smap, water), pError))
        return false;
    }
  const double total = side * TERRAIN_TILES;
  const std::string stem = charts + TERRAIN_STEM;
  if (!Write(stem + ".DDS", TerrainDatasetFile(ox, oy, ox + total, oy + total, ox, oy, tiles), pError)) return false;
  return Write(stem + ".D2T", TextureLinkFile(std::vector<TextureLink>(tiles.size()), 2), pError);
}

}  // namespace chartgen
