// The block cache: entries refused when all are taken, the refinement
// marker giving back what a pass did not touch, blocks read plain and
// inflated from a tile file, and blocks that cannot be read staying "being
// loaded".
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include <zlib.h>

#include "pelvar_test.h"
#include "terrain/dam_block_cache.h"

namespace {

S32 s_nLoads = 0;
S32 CountLoad(DamTileBlocks*, S32) {
  s_nLoads++;
  return 0;
}

struct TileSlots {
  std::vector<S32> slots;
  DamTileBlocks t = {};
  explicit TileSlots(S32 blocks) : slots((size_t)blocks, -1) {
    t.blockCount = blocks;
    t.entries = slots.data();
    t.bLoaded = true;
  }
};

class BlockCache : public ::testing::Test {
 protected:
  void TearDown() override {
    SetLoadBlockCallback(nullptr);
    ReleaseBlockCache();
  }
};

}  // namespace

TEST_F(BlockCache, ATwoEntryCacheRefusesAThirdBlock) {
  std::vector<U8> memory(2 * 64);
  ASSERT_EQ(InitBlockCache(2, 64, memory.data()), 128u);
  SetLoadBlockCallback(CountLoad);
  TileSlots a(5), b(5);
  EXPECT_EQ(DamTile_LoadBlock(&a.t, 0), 0);
  EXPECT_EQ(DamTile_LoadBlock(&b.t, 3), 0);
  EXPECT_EQ(DamTile_LoadBlock(&a.t, 1), DAM_ERR_NO_ENTRY);
  EXPECT_EQ(DamTile_LoadBlock(&a.t, 0), 0) << "being loaded: not asked again";
  EXPECT_EQ(s_nLoads, 2);
  EXPECT_EQ(DamTile_LoadBlock(&a.t, 5), DAM_ERR_BLOCK_INDEX);
  EXPECT_EQ(gBlockCache.inUse, 2);
  // The caller's memory stays the caller's.
  ReleaseBlockCache();
  memory[0] = 1;
  EXPECT_EQ(InitBlockCache(0, 64, memory.data()), 0u);
}

TEST_F(BlockCache, TheMarkerGivesBackWhatThePassDidNotTouch) {
  ASSERT_EQ(InitBlockCache(8, 32, nullptr), 256u);
  SetLoadBlockCallback(CountLoad);
  TileSlots t(8);
  for (S32 b = 0; b < 6; b++) ASSERT_EQ(DamTile_LoadBlock(&t.t, b), 0);
  EXPECT_EQ(gBlockCache.onList, 6);
  BeginNewRefinement();
  EXPECT_EQ(gBlockCache.onList, 7) << "the marker counts";
  BeginNewRefinement();
  EXPECT_EQ(gBlockCache.onList, 7) << "twice changes nothing";
  EXPECT_EQ(gBlockCache.head.next, &gBlockCache.marker);
  DamBlockEntry* x = &gBlockCache.entries[t.slots[2]];
  DamTile_TouchEntry(x);
  EXPECT_EQ(DiscardUnusedBlocks(10), 5);
  EXPECT_EQ(gBlockCache.inUse, 1);
  for (S32 b = 0; b < 6; b++) EXPECT_EQ(t.slots[(size_t)b] >= 0, b == 2) << b;
  // What was given back is taken again.
  EXPECT_EQ(DamTile_LoadBlock(&t.t, 7), 0);
  DamTile_DiscardAllBlocks(&t.t);
  EXPECT_EQ(gBlockCache.inUse, 0);
}

TEST_F(BlockCache, BlocksReadPlainAndInflated) {
  const std::string path = pelvar_test_base() + "/tile.dat";
  // Two plain blocks of 16 bytes, then one zlib block, then an empty one.
  std::vector<U8> plain(32);
  for (size_t i = 0; i < plain.size(); i++) plain[i] = (U8)(i + 1);
  std::vector<U8> raw(64, 0x5A);
  uLongf zn = compressBound(raw.size());
  std::vector<U8> z(zn);
  ASSERT_EQ(compress2(z.data(), &zn, raw.data(), raw.size(), 9), Z_OK);
  z.resize(zn);
  FILE* f = fopen(path.c_str(), "wb");
  const U8 header[8] = {};
  fwrite(header, 1, 8, f);
  fwrite(plain.data(), 1, plain.size(), f);
  fwrite(z.data(), 1, z.size(), f);
  fclose(f);
  ASSERT_EQ(InitBlockCache(4, 64, nullptr), 256u);
  // Variable-size blocks, plain: offsets after the base of 8.
  const U32 table[4] = {0, 16, 32, 32};
  TileSlots t(3);
  t.t.path = path.c_str();
  t.t.baseOffset = 8;
  t.t.blockTable = table;
  t.t.blockSize = 64;
  ASSERT_EQ(DamTile_LoadBlock(&t.t, 1), 0);
  EXPECT_EQ(memcmp(gBlockCache.entries[t.slots[1]].buffer, plain.data() + 16, 16), 0);
  EXPECT_EQ(gBlockCache.entries[t.slots[1]].status, DAM_BLOCK_LOADED);
  EXPECT_EQ(t.t.blocksOnList, 1);
  // Compressed blocks: the third block of the file is zlib; an empty one is
  // an inflate error and stays being loaded.
  const U32 ztable[3] = {32, (U32)(32 + z.size()), (U32)(32 + z.size())};
  TileSlots c(2);
  c.t.path = path.c_str();
  c.t.baseOffset = 8;
  c.t.blockTable = ztable;
  c.t.blockSize = 64;
  c.t.flags = 2;
  ASSERT_EQ(DamTile_LoadBlock(&c.t, 0), 0);
  EXPECT_EQ(memcmp(gBlockCache.entries[c.slots[0]].buffer, raw.data(), 64), 0);
  EXPECT_EQ(DamTile_LoadBlock(&c.t, 1), Z_DATA_ERROR);
  EXPECT_EQ(gBlockCache.entries[c.slots[1]].status, DAM_BLOCK_LOADING);
  EXPECT_EQ(DamTile_LoadBlock(&c.t, 1), 0) << "not read again";
  // Fixed-size blocks back to back; a block past the file's end is short.
  TileSlots fixed(4);
  fixed.t.path = path.c_str();
  fixed.t.baseOffset = 8;
  fixed.t.blockSize = 16;
  fixed.t.flags = 1;
  ASSERT_EQ(DamTile_LoadBlock(&fixed.t, 0), 0);
  EXPECT_EQ(memcmp(gBlockCache.entries[fixed.slots[0]].buffer, plain.data(), 16), 0);
  EXPECT_EQ(DamTile_LoadBlock(&fixed.t, 3), DAM_ERR_NO_ENTRY) << "four entries taken";
  DamTile_DiscardAllBlocks(&t.t);
  EXPECT_EQ(DamTile_LoadBlock(&fixed.t, 3), DAM_ERR_SHORT_READ);
  // A plain block longer than the block size, a missing file, a tile not
  // loaded.
  const U32 big[2] = {0, 100};
  TileSlots longer(1);
  longer.t.path = path.c_str();
  longer.t.blockTable = big;
  longer.t.blockSize = 16;
  DamTile_DiscardAllBlocks(&c.t);
  EXPECT_EQ(DamTile_LoadBlock(&longer.t, 0), DAM_ERR_SHORT_READ);
  TileSlots missing(1);
  missing.t.path = "/nonexistent/tile";
  missing.t.blockSize = 16;
  missing.t.blockTable = big;
  DamTile_DiscardAllBlocks(&longer.t);
  EXPECT_EQ(DamTile_LoadBlock(&missing.t, 0), DAM_ERR_NO_FILE);
  missing.t.bLoaded = false;
  DamTile_DiscardAllBlocks(&missing.t);
  EXPECT_EQ(DamTile_LoadBlock(&missing.t, 0), DAM_ERR_NOT_LOADED);
  // Load buffers.
  std::vector<U8> mine(100);
  EXPECT_TRUE(InitLoadBuffer(100, mine.data()));
  EXPECT_FALSE(gOwnsLoadBuffer);
  EXPECT_TRUE(InitLoadBuffer(1 << 20, nullptr));
  EXPECT_TRUE(gOwnsLoadBuffer);
  ReleaseLoadBuffer();
  EXPECT_EQ(gLoadBuffer, nullptr);
}
