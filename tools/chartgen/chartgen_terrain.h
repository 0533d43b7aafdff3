// The test card's terrain dataset: the island of the vector chart as a
// height model (a cone of land rising to PEAK_M metres, the sea floor
// sloping down to DEPTH_M metres), in tiles of TILE_M metres, written as
// a dataset file, a texture-link file and one tile file a tile. The
// writers of each file are open to tests for their own fixtures.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace chartgen {

constexpr int32_t TERRAIN_TILE_M = 4096;
// Tiles a side, and the dataset's south-west corner (Mercator metres),
// with the island's middle inside the middle tile.
constexpr int TERRAIN_TILES = 5;
constexpr int32_t TERRAIN_WEST = 1206000 - 2 * TERRAIN_TILE_M - TERRAIN_TILE_M / 2;
constexpr int32_t TERRAIN_SOUTH = 5704500 - 2 * TERRAIN_TILE_M - TERRAIN_TILE_M / 2;
constexpr int TERRAIN_GRID = 33;
constexpr int TERRAIN_MAP = 512;
constexpr double TERRAIN_PEAK_M = 60.0;
constexpr double TERRAIN_DEPTH_M = 20.0;
const char* const TERRAIN_STEM = "TESTISLE";

struct TerrainTile {
  std::string name;                      // up to 16 characters
  double west, south, east, north;       // dataset coordinates
  uint16_t grid = 2;                     // points a side
};

// A dataset file: header (tag "DNV260a0"), the tile table; world bounds
// and origin as given.
std::vector<uint8_t> TerrainDatasetFile(double west, double south, double east, double north, double originX,
                                        double originY, const std::vector<TerrainTile>& tiles);
// A tile file: heights (1/8 m, rows from the south), height-index and
// shade maps of side map (rows from the north; none for 0), and the four
// corner water levels (1/8 m).
std::vector<uint8_t> TerrainTileFile(uint16_t grid, const std::vector<int32_t>& heights, uint16_t map,
                                     const std::vector<uint8_t>& heightMap, const std::vector<uint8_t>& shadeMap,
                                     const int32_t water[4]);
// A texture-link file of one resolution with these names and rectangles
// (left, top, width, height) per tile.
struct TextureLink {
  std::string name;
  int32_t left = 0, top = 0, width = 0, height = 0;
};
std::vector<uint8_t> TextureLinkFile(const std::vector<TextureLink>& links, int32_t resolutions = 1);

// The island's height (metres) at a Mercator position.
double TerrainHeight(double x, double y);
// Writes the island's dataset into the chart folder (ending in "/").
bool WriteTerrain(const std::string& charts, std::string* pError);

}  // namespace chartgen
