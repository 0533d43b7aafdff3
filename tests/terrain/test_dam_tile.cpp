// Terrain tiles and their triangle trees: node records decoded field by
// field, heights looked up in generated tiles against the generator's own
// surface, tiles whose blocks, references, depth or validity map lie, the
// stages, the texture information and the height colours.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "chartgen/chartgen_terrain.h"
#include "image_fixtures.h"
#include "pelvar_test.h"
#include "terrain/dam_block_cache.h"
#include "terrain/dam_refine.h"
#include "terrain/dam_tile.h"

namespace {

// The parent directories are made first because an output stream creates none, and it would then
// write nothing without an error. An existing file of the same name is replaced whole.
void vWriteTile(const std::string& path, const std::vector<uint8_t>& b) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), (std::streamsize)b.size());
}

// Low byte first, as vPut32 does. The caller sizes the vector, since nothing here checks that b
// holds at + 1, and bits of v above the low 16 are dropped.
void vPut16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = (uint8_t)v;
  b[at + 1] = (uint8_t)(v >> 8);
}
void vPut32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (uint8_t)(v >> (8 * i));
}

// A tile of grid 3 whose corners lie at height 0, with hand-made blocks
// stored plain (one block per tree unless given more).
std::vector<uint8_t> RawTile(const std::vector<std::vector<uint8_t>>& blocks, int blocks1, uint16_t blockSize,
                             uint8_t depth) {
  // The header takes 192 bytes and starts as zeros, so fields not set below are 0. The corner
  // heights get their 0 this way: each corner record is 12 bytes and only its first two words are
  // written.
  std::vector<uint8_t> f(192, 0);
  const int corners[4][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  for (int k = 0; k < 4; ++k) {
    vPut32(f, 56 + 12 * (size_t)k, (uint32_t)corners[k][0]);
    vPut32(f, 60 + 12 * (size_t)k, (uint32_t)corners[k][1]);
  }
  vPut16(f, 104, 3);
  f[106] = depth;
  vPut16(f, 116, (uint32_t)blocks1);
  // The second tree gets the blocks left after the first blocks1, so blocks1 must not exceed the
  // number of blocks, or the subtraction wraps.
  vPut16(f, 118, (uint32_t)(blocks.size() - (size_t)blocks1));
  vPut32(f, 120, 192);
  vPut16(f, 124, blockSize);
  f.resize(192 + 4 * (blocks.size() + 1), 0);
  uint32_t at = (uint32_t)f.size();
  // The table has one entry more than there are blocks, and the last one holds the end of the
  // file, so a block's length is the next offset less its own. Two blocks of 8 and 3 bytes start
  // after 192 + 12 bytes and give the offsets 204, 212 and 215.
  for (size_t i = 0; i <= blocks.size(); ++i) {
    vPut32(f, 192 + 4 * i, at);
    if (i < blocks.size()) at += (uint32_t)blocks[i].size();
  }
  for (const auto& b : blocks) f.insert(f.end(), b.begin(), b.end());
  return f;
}

// A tile of 4096 m, or of side m metres.
DamTileFix Fix(S32 metres = 4096) { return {0, 0, metres * 8, metres * 8, 0, 0, true}; }

// Each test gets a fresh block cache, load buffer and empty tile. The tile is zeroed memory that
// DamTile_DamTile sets up, so it must be ended with DamTile_Destructor before free, and that
// happens while the cache its blocks came from still exists.
class TerrainTile : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseBlockCache();
    ASSERT_GT(InitBlockCache(1100, 4096, nullptr), 0u);
    ASSERT_TRUE(InitLoadBuffer(4 << 20, nullptr));
    m_dir = pelvar_test_base() + "/tile/";
    m_tile = static_cast<DamTile*>(calloc(1, sizeof(DamTile)));
    DamTile_DamTile(m_tile, 0);
  }
  void TearDown() override {
    DamTile_Destructor(m_tile);
    free(m_tile);
    ReleaseLoadBuffer();
    ReleaseBlockCache();
  }
  // Returns the loader's own result, 0 or an error code, so tests can expect a refusal. The old
  // tile is torn down first, which lets one test load many files in turn, and m_n gives each file
  // a new name. Everything read from the previous tile, pointers included, is stale after a call.
  S32 Load(const std::vector<uint8_t>& bytes, S32 metres = 4096, S32 scale = 1) {
    DamTile_Destructor(m_tile);
    DamTile_DamTile(m_tile, 0);
    const std::string path = m_dir + "t" + std::to_string(m_n++) + ".dam";
    vWriteTile(path, bytes);
    const DamTileFix fix = Fix(metres);
    return DamTile_LoadDamData(m_tile, path.c_str(), 0, scale, &fix);
  }
  // Height at a point in grid units (kind 3 takes them x 8).
  S32 At(double c, double r, damFixed* z, damFixed* w = nullptr) {
    // Takes the water level when the caller passes no w, so the lookup gets a place to write it
    // either way. The result is 1 for a height found, 0 for a point outside both trees, or an
    // error code, and z is worth reading only after a 1.
    damFixed water = 0;
    return DamTile_GetMeshValue(m_tile, (S32)std::lround(c * 8), (S32)std::lround(r * 8), 3, z, w ? w : &water,
                                nullptr);
  }
  std::string m_dir;
  DamTile* m_tile = nullptr;
  int m_n = 0;
};

}  // namespace

// No file is loaded here: the test fills in only the block size, the block count and the corners
// of one tree, then hands each record to the decoder directly. Corners 1 and 2 are the ends of the
// edge the root splits, so each expected hMid is their mean 30 plus the record's delta.
TEST_F(TerrainTile, NodeRecordsDecodeFieldByField) {
  m_tile->blocks.blockSize = 32;
  m_tile->blocks.blockCount = 4;
  DamTree& tree = m_tile->trees[0];
  tree.corner[0] = {0, 0};
  tree.corner[1] = {4, 0};
  tree.corner[2] = {0, 4};
  tree.height[1] = 40;
  tree.height[2] = 20;  // the ends' mean: 30
  tree.water[0] = 7;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool withParent;
    S32 result;
    damFixed hMid, error, water;
    S32 leftBlock, leftOffset, rightBlock, rightOffset;
  };
  // A block of -1 means no child, and offsets count from the start of the block. A row that
  // expects an error leaves its remaining fields at zero, and they are not compared.
  const Case cases[] = {
      {"fine 16-bit delta and error, no children", {0x00, 0x10, 0x00, 0x08, 0x00}, false, 0, 30 + 8, 4, 7, -1, 0, -1, 0},
      {"coarse byte delta -3 moves by -12", {0x80 | 0x30, 0xFD, 0x02}, false, 0, 30 - 12, 8, 7, -1, 0, -1, 0},
      {"low bits 3 with L = 0: the right child right after L",
       {0x33, 0x00, 0x00, 0x00, 0x00},
       false,
       0,
       30,
       0,
       7,
       1,
       5,
       1,
       5},
      {"bit 6 on the root reads its own error", {0x50, 0x04, 0x06, 0x00}, false, 0, 32, 3, 7, -1, 0, -1, 0},
      {"bit 6 under a parent takes the parent's", {0x50, 0x04}, true, 0, 32, 99, 7, -1, 0, -1, 0},
      {"bits 5 and 6: a water level follows", {0x60 | 0x10, 0x20, 0x00, 0x02, 0x06, 0x00}, false, 0, 31, 3, 16,
       -1, 0, -1, 0},
      {"low bits 15: two references", {0x3F, 0, 0, 0x05, 0x40, 0x00, 0x10, 0x80, 0x00}, false, 0, 30, 0, 7, 1, 5, 2,
       16},
      {"low bits 7: a reference, the right child after it", {0x37, 0, 0, 0x03, 0xC0, 0x00}, false, 0, 30, 0, 7, 3, 3,
       1, 6},
      {"a reference past the tile's blocks", {0x35, 0, 0, 0x00, 0x00, 0x01}, false, DAM_ERR_BAD_TILE},
      {"a record running past its block", {0x30, 0, 0}, false, DAM_ERR_BAD_TILE},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> block = c.bytes;
    // The block holds the record at its start, or its first bytes at its end.
    S32 offset = 0;
    // A refused record of exactly 3 bytes is taken as the one that must run past its block; the
    // other refused row is longer. Its first byte goes to offset 31, the last of 32, so the rest
    // of the record would lie outside. Another refused row of 3 bytes would be moved there too.
    if (c.result == DAM_ERR_BAD_TILE && c.bytes.size() == 3) offset = 31;
    block.resize(32, 0);
    if (offset == 31) block[31] = c.bytes[0];
    DamNode parent, node;
    DamNode_DamNode(&parent);
    DamNode_DamNode(&node);
    // The parent is built without block data, and then gets an error of 99, a value no record in
    // the table holds, so an inherited error cannot be mistaken for one that was read.
    DamNode_InitBlockNode(&tree, &parent, nullptr, 0, nullptr, -1, 0);
    parent.error = 99;
    // The block passed is number 1, so children stored in the same block must come back with block
    // 1. In the row with one reference, the record is 6 bytes long and its right child is expected
    // at block 1, offset 6.
    const S32 r = DamNode_InitBlockNode(&tree, &node, c.withParent ? &parent : nullptr, 1, block.data(), 1, offset);
    EXPECT_EQ(r, c.result) << c.what;
    // For the row with a parent only the inherited error is compared; its hMid, water and children
    // stand in the table unchecked.
    if (r != 0 || c.withParent) {
      if (c.withParent) EXPECT_EQ(node.error, c.error) << c.what;
      continue;
    }
    EXPECT_EQ(node.hMid, c.hMid) << c.what;
    EXPECT_EQ(node.error, c.error) << c.what;
    EXPECT_EQ(node.wMid, c.water) << c.what;
    EXPECT_EQ(node.leftBlock, c.leftBlock) << c.what;
    // The offset means something only when there is a child, so it is skipped for block -1.
    if (c.leftBlock >= 0) EXPECT_EQ(node.leftOffset, c.leftOffset) << c.what;
    EXPECT_EQ(node.rightBlock, c.rightBlock) << c.what;
    if (c.rightBlock >= 0) EXPECT_EQ(node.rightOffset, c.rightOffset) << c.what;
  }
}

// The tile is 16 m wide with 2 grid steps, so a step is 8 m, and heights come back in eighths of a
// metre: 1 m reads as 8. The diagonal runs from (2, 0) to (0, 2), with tree 1 on the side of (0,
// 0) and tree 2 on the side of (2, 2).
TEST_F(TerrainTile, ARightChildAfterAZeroLengthAndTheDiagonalFromTreeOne) {
  // Tree 1: its root's midpoint (1, 1) at 0, both children the record after
  // L = 0, whose midpoint rises 1 m. Tree 2: its root's midpoint at 2 m.
  const std::vector<uint8_t> tree1 = {0x33, 0x00, 0x02, 0x00, 0x00, 0x30, 0x10, 0x02};
  const std::vector<uint8_t> tree2 = {0x30, 0x20, 0x04};
  ASSERT_EQ(Load(RawTile({tree1, tree2}, 1, 64, 2), 16), 0);
  damFixed z = -1;
  // (1, 0) is the right child's midpoint: 1 m.
  ASSERT_EQ(At(1, 0, &z), 1);
  EXPECT_EQ(z, 8);
  // On the diagonal B-D tree 1 answers: its midpoint at 0, not tree 2's 2 m.
  ASSERT_EQ(At(1, 1, &z), 1);
  EXPECT_EQ(z, 0);
  // Inside tree 2 only: half of tree 2's midpoint towards C.
  ASSERT_EQ(At(1.5, 1.5, &z), 1);
  // The point lies halfway between tree 2's midpoint (1, 1) at 16 and the corner (2, 2) at 0,
  // which gives 8.
  EXPECT_EQ(z, 8);
  // Outside both trees: no value.
  EXPECT_EQ(At(3, 1, &z), 0);
}

namespace {

// Heights are row by row, g to a row, in eighths of a metre. The plane is linear in both
// directions, so every midpoint equals the mean of its ends, whereas the sine makes the nodes
// carry real deltas.
std::vector<int32_t> Surface(int g, bool sine) {
  std::vector<int32_t> h((size_t)g * g);
  for (int r = 0; r < g; ++r)
    for (int c = 0; c < g; ++c)
      h[(size_t)r * g + c] = sine ? (int32_t)std::lround(8 * (20 * std::sin(c * 0.19) * std::cos(r * 0.13) + 3 * r * 0.1))
                                  : 3 * c - 2 * r + 100;
  return h;
}

}  // namespace

TEST_F(TerrainTile, HeightsEqualTheGeneratorsSurface) {
  struct Case {
    const char* what;
    int grid;
    bool sine, zlib, fixed, normals;
    uint16_t blockSize;
  };
  const Case cases[] = {
      {"plane, zlib blocks", 65, false, true, false, false, 4096},
      {"sine, zlib blocks of 256 bytes", 65, true, true, false, false, 256},
      {"sine, plain blocks with normals", 129, true, false, false, true, 1024},
      {"sine, fixed-size blocks", 33, true, false, true, false, 512},
  };
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    chartgen::TerrainTileSpec s;
    s.grid = (uint16_t)c.grid;
    s.heights = Surface(c.grid, c.sine);
    s.zlib = c.zlib;
    s.fixedBlocks = c.fixed;
    s.normals = c.normals;
    s.blockSize = c.blockSize;
    // The side is chosen for 4 m a grid step: a grid of 65 has 64 steps and makes a tile of 256 m.
    ASSERT_EQ(Load(chartgen::TerrainTileFile(s), (c.grid - 1) * 4), 0) << c.what;
    EXPECT_EQ(m_tile->depth, chartgen::TerrainTileDepth(s.grid)) << c.what;
    std::uniform_real_distribution<double> u(0.0, c.grid - 1.0);
    S32 bad = 0;
    for (int i = 0; i < 1000; ++i) {
      // The point is rounded to eighths of a grid step because that is the finest At can pass on.
      // Without it the lookup and the reference surface would be asked about slightly different
      // points.
      const double x = std::round(u(rng) * 8) / 8, y = std::round(u(rng) * 8) / 8;
      damFixed z = 0;
      const double want = chartgen::TerrainTileSurface(s.grid, s.heights, x, y);
      // At must come first, as it fills the z that the second half compares. The tolerance is one
      // height unit, an eighth of a metre.
      if (At(x, y, &z) != 1 || std::fabs(z - want) > 1.0) {
        // Only the first three misses are printed, but bad counts them all for the check after the
        // loop.
        if (bad++ < 3) ADD_FAILURE() << c.what << " at " << x << ", " << y << ": " << z << " for " << want;
      }
    }
    EXPECT_EQ(bad, 0) << c.what;
    // Grid points to the unit (where a subtree adding nothing was left
    // out, its points lie on the plane, the stored height rounded down).
    for (int r = 0; r < c.grid; r += 7)
      for (int k = 0; k < c.grid; k += 5) {
        damFixed z = 0;
        ASSERT_EQ(At(k, r, &z), 1);
        EXPECT_NEAR(z, s.heights[(size_t)r * c.grid + k], 1) << c.what << " at " << k << ", " << r;
      }
  }
}

TEST_F(TerrainTile, TilesThatLieAreRefused) {
  chartgen::TerrainTileSpec s;
  s.grid = 33;
  s.heights = Surface(33, true);
  s.blockSize = 256;
  // 1024 blocks: the table holds all 1025 offsets.
  s.padBlocksTo = 1024;
  // The padded tile must still answer lookups correctly, not merely load, so a height is read back
  // below.
  ASSERT_EQ(Load(chartgen::TerrainTileFile(s), 128), 0);
  EXPECT_EQ(m_tile->blocks.blockCount, 1024);
  damFixed z = 0;
  EXPECT_EQ(At(5, 7, &z), 1);
  EXPECT_NEAR(z, s.heights[7 * 33 + 5], 1);
  s.padBlocksTo = 1025;
  EXPECT_EQ(Load(chartgen::TerrainTileFile(s), 128), DAM_ERR_BAD_TILE);
  s.padBlocksTo = 0;

  // A child reference that runs past its block, a walk below the header's
  // depth: the lookup fails and the tile is logged bad.
  s.refPastBlock = true;
  ASSERT_EQ(Load(chartgen::TerrainTileFile(s), 128), 0);
  // Loading does not follow child references, so the damage shows only when a lookup walks into
  // it. Starting from 1, the result of a good lookup, the minimum keeps an error code from any of
  // the 1024 cells, and the tile passes only if that code is DAM_ERR_BAD_TILE.
  S32 worst = 1;
  for (int r = 0; r < 32; ++r)
    for (int c = 0; c < 32; ++c) worst = std::min(worst, At(c + 0.5, r + 0.25, &z));
  EXPECT_EQ(worst, DAM_ERR_BAD_TILE);
  s.refPastBlock = false;
  s.depthShortBy = 1;
  ASSERT_EQ(Load(chartgen::TerrainTileFile(s), 128), 0);
  // The point lies off the grid points, so the walk has to go on down to the smallest triangle and
  // there exceeds the depth the header gives.
  EXPECT_EQ(At(1.25, 0.5, &z), DAM_ERR_BAD_TILE);
  s.depthShortBy = 0;

  // A plain block longer than the block size is refused at load.
  s.zlib = false;
  // This needs zlib off, set just above, since the damage is to a block stored plain. zlib stays
  // off for the loads that follow.
  s.plainBlockTooLong = true;
  EXPECT_EQ(Load(chartgen::TerrainTileFile(s), 128), DAM_ERR_BAD_TILE);
  s.plainBlockTooLong = false;

  // A level scale that takes the depth past the radius table.
  EXPECT_EQ(Load(chartgen::TerrainTileFile(s), 128, 14), DAM_ERR_BAD_TILE);
  // Together with the refusal of 14 this pins the limit from both sides: 13 is the largest level
  // scale a grid of 33 accepts.
  EXPECT_EQ(Load(chartgen::TerrainTileFile(s), 128, 13), 0);
  // The radii shrink from the root down, and entry 23 is still a usable one.
  EXPECT_GT(m_tile->radius[1], m_tile->radius[23]);
}

TEST_F(TerrainTile, ValidityMaps) {
  chartgen::TerrainTileSpec s;
  s.heights = Surface(3, false);
  // Without a map every cell is valid.
  ASSERT_EQ(Load(chartgen::TerrainTileFile(s), 8), 0);
  EXPECT_TRUE(DamTile_IsValidPoint(m_tile, 1, 1));
  // Having no map is not an error: loading it reports 0 and the cells stay valid.
  EXPECT_EQ(DamTile_LoadValidityMap(m_tile), 0);
  // A grid of 3 has 4 cells: half a byte, kept whole.
  s.validity = {1, 0, 0, 1};
  ASSERT_EQ(Load(chartgen::TerrainTileFile(s), 8), 0);
  EXPECT_TRUE(DamTile_IsValidPoint(m_tile, 0, 0));
  EXPECT_FALSE(DamTile_IsValidPoint(m_tile, 1, 0));
  EXPECT_FALSE(DamTile_IsValidPoint(m_tile, 0, 1));
  EXPECT_TRUE(DamTile_IsValidPoint(m_tile, 1, 1));
  // Two cells a side are numbered 0 and 1, so column 2 is outside the map and counts as invalid.
  EXPECT_FALSE(DamTile_IsValidPoint(m_tile, 2, 1));
  U8 px[4 * 3] = {};
  DamTexture t = {0, 2, 2, px, 3};
  // The map is painted one pixel a cell, three bytes each: byte 0 belongs to cell (0, 0), byte 3
  // to (1, 0) and byte 9 to (1, 1). The texture must match the cells exactly, so a width of 3 is
  // turned down below.
  ASSERT_EQ(DamTile_GetValidityMap(m_tile, &t), 1);
  EXPECT_EQ(px[0], 0xFF);
  EXPECT_EQ(px[3], 0x00);
  EXPECT_EQ(px[9], 0xFF);
  t.width = 3;
  EXPECT_EQ(DamTile_GetValidityMap(m_tile, &t), 0);
  // A map stored short (the cells' bytes rounded down) is refused.
  s.validityTruncated = true;
  ASSERT_EQ(Load(chartgen::TerrainTileFile(s), 8), 0);
  // The 4 cells need half a byte, which rounds down to none. The tile itself still loads, and the
  // fault appears only when the map is read. From then on cell (0, 0) counts as invalid although
  // the map marks it valid, unlike a tile that has no map at all.
  EXPECT_EQ(DamTile_LoadValidityMap(m_tile), DAM_ERR_BAD_TILE);
  EXPECT_FALSE(DamTile_IsValidPoint(m_tile, 0, 0));
}

TEST_F(TerrainTile, StagesLoadTheirBlocks) {
  chartgen::TerrainTileSpec s;
  s.grid = 33;
  s.heights = Surface(33, true);
  s.blockSize = 256;
  s.stages = 2;
  ASSERT_EQ(Load(chartgen::TerrainTileFile(s), 128), 0);
  ASSERT_EQ(m_tile->stageCount, 2);
  EXPECT_EQ(DamTile_LoadStage(m_tile, 0), 0);
  const S32 after0 = m_tile->blocks.blocksOnList;
  EXPECT_GT(after0, 0);
  EXPECT_EQ(DamTile_LoadStage(m_tile, 1), 0);
  // The stages add up: stage 0 loads some of the blocks, and after stage 1 every block of the tile
  // is on the list.
  EXPECT_EQ(m_tile->blocks.blocksOnList, m_tile->blocks.blockCount);
  EXPECT_EQ(DamTile_LoadStage(m_tile, 2), DAM_ERR_BLOCK_INDEX);
  // Nothing marks a stage loaded: releasing finds none.
  EXPECT_EQ(DamTile_ReleaseStage(m_tile, 0), 0);
  // DamTile_LoadStage leaves the status alone, so the test sets it by hand. With stage 1 still
  // loading, nothing is released even though stage 0 is loaded; once both are loaded, the same
  // call reports 1 and marks stage 0 as not loaded.
  m_tile->stageStatus[0] = DAM_BLOCK_LOADED;
  m_tile->stageStatus[1] = DAM_BLOCK_LOADING;
  EXPECT_EQ(DamTile_ReleaseStage(m_tile, 0), 0) << "the last stage being loaded stops the walk";
  m_tile->stageStatus[1] = DAM_BLOCK_LOADED;
  EXPECT_EQ(DamTile_ReleaseStage(m_tile, 0), 1);
  EXPECT_EQ(m_tile->stageStatus[0], DAM_BLOCK_NOT_LOADED);
}

TEST_F(TerrainTile, TextureInformationAndHeightColours) {
  chartgen::TerrainTileSpec s;
  s.heights = Surface(3, false);
  s.heightMap = {2, 16, chartgen::TerrainJpeg(std::vector<uint8_t>(256, 90), 16, 16, 1, 90)};
  ASSERT_EQ(Load(chartgen::TerrainTileFile(s), 8), 0);
  DamTextureInfo info{};
  // A known kind of texture that the tile lacks still returns 1, with present at 0. Only an
  // unknown kind such as 4 returns 0, so callers have to look at both.
  ASSERT_EQ(DamTile_GetTextureInfo(m_tile, DAM_TEXTURE_COMPOSITE, &info), 1);
  EXPECT_EQ(info.present, 0);
  ASSERT_EQ(DamTile_GetTextureInfo(m_tile, (S32)DAM_TEXTURE_HEIGHT, &info), 1);
  EXPECT_EQ(info.present, 1);
  EXPECT_EQ(info.width, 16);
  EXPECT_EQ(info.bytesPerPixel, 1);
  EXPECT_EQ(DamTile_GetTextureInfo(m_tile, 4, &info), 0);

  // Each colour covers the span between two neighbouring levels, so 2 colours take 3 levels. Level
  // 0 is the middle of -10 to 10, which is why the colours change between codes 127 and 128.
  const float levels[3] = {-10, 0, 10};
  const U8 colours[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(SetHeightMap(2, levels, colours));
  // Entry e is code 255 - e: codes 0..127 the first colour, 128..255 the second.
  EXPECT_EQ(gHeightColorMap[3 * 255], 1);
  EXPECT_EQ(gHeightColorMap[3 * (255 - 127)], 1);
  EXPECT_EQ(gHeightColorMap[3 * (255 - 128)], 4);
  EXPECT_EQ(gHeightColorMap[0], 4);
  // Sized for 257 colours, one more than is accepted, and used again for the 256 that are. The
  // first level is lowered so that the levels span a range; the equal ones after it are accepted.
  std::vector<float> many(258, 1.0f);
  many[0] = -1;
  std::vector<U8> manyColours(257 * 3);
  EXPECT_FALSE(SetHeightMap(257, many.data(), manyColours.data()));
  EXPECT_TRUE(SetHeightMap(256, many.data(), manyColours.data()));
}

namespace {

// A file that cannot be opened gives an empty vector, not a failure.
std::vector<uint8_t> vFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST_F(TerrainTile, TexturesAtAQuarterEqualTheOutsideDecoders) {
  const int w = 1024;
  // The directory is needed before the first Load would make it, because the picture and the
  // tools' output go there. The four command line tools must be installed for this test to run.
  std::filesystem::create_directories(m_dir);
  const std::string ppm = image_test::WritePnm(m_dir + "photo.ppm", w, w, 3, image_test::Photo(w, w, 3), 255);
  std::string log;
  ASSERT_EQ(pelvar_test_run("opj_compress -i " + ppm + " -o " + m_dir + "photo.jp2 -n 6", &log), 0) << log;
  ASSERT_EQ(pelvar_test_run("cjpeg -quality 90 -outfile " + m_dir + "photo.jpg " + ppm, &log), 0) << log;
  ASSERT_EQ(pelvar_test_run("opj_decompress -i " + m_dir + "photo.jp2 -o " + m_dir + "jp2_r2.ppm -r 2", &log), 0)
      << log;
  // The decoder's transform has to be the fast one and the scale exactly 1/4: the comparison below
  // allows no difference, and another transform rounds some pixels differently.
  ASSERT_EQ(pelvar_test_run("djpeg -dct fast -scale 1/4 -outfile " + m_dir + "jpg_4.ppm " + m_dir + "photo.jpg", &log),
            0)
      << log;
  struct Case {
    const char* what;
    uint16_t codec;
    const char* stream;
    const char* reference;
  };
  const Case cases[] = {{"JPEG 2000", 1, "photo.jp2", "jp2_r2.ppm"}, {"JPEG", 2, "photo.jpg", "jpg_4.ppm"}};
  for (const Case& c : cases) {
    chartgen::TerrainTileSpec s;
    s.heights = Surface(3, false);
    s.rgb = {c.codec, (uint16_t)w, vFileBytes(m_dir + c.stream)};
    ASSERT_EQ(Load(chartgen::TerrainTileFile(s), 8), 0) << c.what;
    DamTextureInfo info{};
    ASSERT_EQ(DamTile_GetTextureInfo(m_tile, DAM_TEXTURE_RGB, &info), 1);
    EXPECT_EQ(info.width, w);
    EXPECT_EQ(info.bytesPerPixel, 3);
    // Asking for 256 pixels of a picture 1024 wide is what selects the quarter size, matching the
    // two resolutions dropped by opj_decompress and the scale of djpeg.
    std::vector<U8> px(256 * 256 * 3, 0);
    DamTexture t = {0, 256, 256, px.data(), 3};
    ASSERT_EQ(DamTile_ReadTexture(m_tile, DAM_TEXTURE_RGB, &t), 1) << c.what;
    int rw = 0, rh = 0, rc = 0;
    const auto ref = image_test::ReadPnm(m_dir + c.reference, &rw, &rh, &rc);
    ASSERT_EQ(rw, 256) << c.what;
    ASSERT_EQ(ref.size(), px.size()) << c.what;
    size_t differ = 0;
    for (size_t i = 0; i < px.size(); ++i) differ += px[i] != ref[i];
    EXPECT_EQ(differ, 0u) << c.what;
    // A texture of the wrong pixel size is refused.
    t.bytesPerPixel = 1;
    EXPECT_EQ(DamTile_ReadTexture(m_tile, DAM_TEXTURE_RGB, &t), 0) << c.what;
  }
}

TEST_F(TerrainTile, AnEyeOnTheSphereBoundaryDoesNotSplit) {
  // Tree 1's root: midpoint delta 0, error 2, no children.
  ASSERT_EQ(Load(RawTile({{0x30, 0x00, 0x04}, {0x30, 0x00, 0x04}}, 1, 64, 2), 16), 0);
  DamCamera cam;
  DamCamera_DamCamera(&cam);
  cam.exaggeration = 8;
  const S64 lambda = 80;
  // The distance at which the node stops splitting: its radius plus its error 2 times lambda over
  // 8, here 2 * 80 / 8 = 20. At exactly e the node stays whole.
  const S32 e = m_tile->radius[1] + (S32)((2 * lambda) >> 3);
  // The root's midpoint (1, 1) lies at 64, 64 (8 m a grid step).
  DF_Point3d v[12];
  // The eye is at the midpoint's own height and moves only along x, so dx is the whole distance. A
  // result of 3 vertices is one triangle, 6 is the node split in two. No view is set yet, so eyes
  // on both sides split alike; this loop has to stay ahead of the calls that set the frustum.
  for (const auto& [dx, want] : {std::pair<S32, S32>{e, 3}, {e - 1, 6}, {-e, 3}, {1 - e, 6}}) {
    const DF_Point3d eye = {64 + dx, 64, 0};
    EXPECT_EQ(DamTree_RefineTreeScreen(&m_tile->trees[0], &cam, &eye, 24, lambda, v, nullptr, nullptr, 12), want)
        << dx << " of " << e;
  }
  // Behind a plane the node is emitted whole, however near the eye.
  DamCamera_SetFieldOfView(&cam, 60, 60, 800);
  DamCamera_SetViewDirection(&cam, 0, -1.0f, 0);
  const DF_Point3d eye = {64, 64 - 5000, 0};
  // With lambda at 1 << 20 the split distance is over 262144, far more than 5000, so only the
  // frustum can keep the node whole. The eye looks towards negative y, and the node lies at
  // greater y, behind it.
  EXPECT_EQ(DamTree_RefineTreeScreen(&m_tile->trees[0], &cam, &eye, 24, 1 << 20, v, nullptr, nullptr, 12), 3);
  const DF_Point3d ahead = {64, 64 + 500, 0};
  // The same view from the other side: the node is now 500 units in front of the eye and splits.
  EXPECT_EQ(DamTree_RefineTreeScreen(&m_tile->trees[0], &cam, &ahead, 24, 1 << 20, v, nullptr, nullptr, 12), 6);
}
