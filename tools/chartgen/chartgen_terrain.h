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

// A dataset file: header (tag "DNV260a0", the resolution the finest tile
// step), the tile table; world bounds and origin as given.
std::vector<uint8_t> TerrainDatasetFile(double west, double south, double east, double north, double originX,
                                        double originY, const std::vector<TerrainTile>& tiles);
// A supertile: a file "NAME.tdm" (8 characters) holding the data of the
// tiles first .. first + count - 1 (first = a + b).
struct TerrainSupertile {
  std::string name;
  double west = 0, south = 0, east = 0, north = 0;
  uint16_t a = 0, count = 0;
  uint32_t b = 0;
};
// A dataset file with supertiles: per tile its supertile and the offset of
// its data in the supertile's file.
struct TerrainTileId {
  uint16_t super = 0;
  uint32_t offset = 0;
};
std::vector<uint8_t> TerrainDatasetFile(double west, double south, double east, double north, double originX,
                                        double originY, const std::vector<TerrainTile>& tiles,
                                        const std::vector<TerrainSupertile>& supers,
                                        const std::vector<TerrainTileId>& ids);

// An image of a tile: codec 0 none, 1 JPEG 2000, 2 JPEG; a square of size
// pixels a side, the whole compressed stream.
struct TerrainImage {
  uint16_t codec = 0;
  uint16_t size = 0;
  std::vector<uint8_t> bytes;
};

// A tile file: the 192-byte header, the block table, the two triangle trees
// (1: A, B, D; 2: C, D, B with A the south-west corner, B south-east, C
// north-east, D north-west) packed into blocks of blockSize bytes, the
// stages, the corner water levels, the validity map and the images. The
// trees split the grid (2^k + 1 points a side) down to its cells; a node
// whose midpoint and the points below it add nothing to its parent's plane
// is left out, on both sides of its diamond (a midpoint's error covers both
// triangles that share it). Heights in 1/8 m, rows from the south. The
// fault options write what a broken card holds.
struct TerrainTileSpec {
  uint16_t grid = 3;
  std::vector<int32_t> heights;  // grid x grid
  uint16_t blockSize = 4096;
  bool zlib = true;
  bool fixedBlocks = false;  // back to back at the block size (plain)
  bool normals = false;
  bool water = true;
  int32_t waterLevels[4] = {0, 0, 0, 0};  // A, B, C, D in 1/8 m
  int stages = 0;
  std::vector<uint8_t> validity;  // (grid - 1)^2 cells, non-zero valid; empty: none
  TerrainImage rgb, heightMap, shading;
  float hmapMin = 0, hmapMax = 0;
  // Faults.
  int padBlocksTo = 0;             // tree 2 padded with empty blocks to this many in all
  bool refPastBlock = false;       // the first child reference runs past its block
  bool plainBlockTooLong = false;  // the first plain block longer than the block size
  int depthShortBy = 0;            // the header's depth below the trees'
  bool validityTruncated = false;  // the map's bytes as (grid - 1)^2 / 8, rounded down
  // The least error of each grid point's midpoint (grid x grid; empty for
  // none): an edge point takes its neighbour's so both split it alike.
  std::vector<uint32_t> errorFloor;
};
std::vector<uint8_t> TerrainTileFile(const TerrainTileSpec& spec);
// The midpoint errors (1/8 m) the tile's trees carry, by grid point.
std::vector<uint32_t> TerrainTileErrors(const TerrainTileSpec& spec);
// Tiles of a mosaic (rows from the south, across a row) whose shared edge
// points take the larger of the two tiles' errors, until none changes: a
// refinement then splits an edge alike on both sides (no crack between
// tiles of the same grid).
void TerrainMatchEdges(std::vector<TerrainTileSpec>& tiles, int across);
// The trees' depth of a grid of 2^k + 1 points: 2k.
int TerrainTileDepth(uint16_t grid);
// The height (1/8 m) the tile's triangles give at a point in grid units.
double TerrainTileSurface(uint16_t grid, const std::vector<int32_t>& heights, double column, double row);
// A JPEG stream of grey (1) or RGB (3) pixels.
std::vector<uint8_t> TerrainJpeg(const std::vector<uint8_t>& pixels, int w, int h, int components, int quality);
// A tile of the island's kind: heights, height-index and shade maps of side
// map (rows from the north, JPEG; none for 0), and the four corner water
// levels (1/8 m; A, B, C, D); as a file or as its writer's record.
TerrainTileSpec TerrainTileSpecOf(uint16_t grid, const std::vector<int32_t>& heights, uint16_t map,
                                  const std::vector<uint8_t>& heightMap, const std::vector<uint8_t>& shadeMap,
                                  const int32_t water[4]);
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
// Writes the island's dataset into the chart folder (ending in "/"):
// nTiles x nTiles tiles (odd) around the island's tile, TERRAIN_WEST and
// TERRAIN_SOUTH the corner of the middle 5 x 5.
bool WriteTerrain(const std::string& charts, std::string* pError, int nTiles = TERRAIN_TILES);

}  // namespace chartgen
