// The TrueType glyph cache: glyphs found by (height, character), kept in a
// bounded pool of their own and dropped least recently used first; and, with
// the cache overflowing, the program heap untouched and a settings write
// with a subscriber completing at once.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "common/datadict.h"
#include "common/db_msg.h"
#include "graphics/g_glyph_pool.h"
#include "graphics/g_truetype.h"
#include "graphics/u_fonts.h"
#include "graphics_test.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mem.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"

namespace {

// The coverage bytes of a test glyph: a pattern of its key.
std::vector<U8> vCoverage(BYTE ch, U32 u32Height, U32 u32Bytes) {
  std::vector<U8> v(u32Bytes);
  for (U32 k = 0; k < u32Bytes; k++) v[k] = (U8)(k * 31 + ch * 7 + u32Height);
  return v;
}

const G_GLYPH* pAdd(BYTE ch, U32 u32Height, int rows, int pitch) {
  const std::vector<U8> v = vCoverage(ch, u32Height, (U32)(rows * pitch));
  return G_GLYPH_POOL_pAdd(ch, u32Height, rows / 2, rows, pitch, pitch, v.data());
}

// The glyph is kept with its own coverage.
bool bKept(BYTE ch, U32 u32Height, U32 u32Bytes) {
  const G_GLYPH* g = G_GLYPH_POOL_pFind(ch, u32Height);
  if (g == nullptr || g->ch != ch || g->u32Height != u32Height || (U32)(g->rows * g->pitch) != u32Bytes) return false;
  const std::vector<U8> v = vCoverage(ch, u32Height, u32Bytes);
  return u32Bytes == 0 || std::equal(v.begin(), v.end(), g->buffer);
}

class GlyphPool : public ::testing::Test {
 protected:
  void SetUp() override { G_GLYPH_POOL_vClear(); }
  void TearDown() override { G_GLYPH_POOL_vClear(); }
};

}  // namespace

TEST_F(GlyphPool, FindsEachGlyphByHeightAndCharacter) {
  ASSERT_NE(pAdd('A', 12, 10, 8), nullptr);
  ASSERT_NE(pAdd('A', 13, 11, 9), nullptr);
  ASSERT_NE(pAdd('B', 12, 10, 7), nullptr);
  ASSERT_NE(pAdd(' ', 12, 0, 0), nullptr);  // an empty glyph
  EXPECT_TRUE(bKept('A', 12, 80));
  EXPECT_TRUE(bKept('A', 13, 99));
  EXPECT_TRUE(bKept('B', 12, 70));
  EXPECT_TRUE(bKept(' ', 12, 0));
  EXPECT_EQ(G_GLYPH_POOL_pFind('B', 13), nullptr);
  EXPECT_EQ(G_GLYPH_POOL_pFind('C', 12), nullptr);
  EXPECT_EQ(G_GLYPH_POOL_u32Count(), 4u);
  // The same key again replaces the glyph.
  ASSERT_NE(pAdd('A', 12, 20, 8), nullptr);
  EXPECT_TRUE(bKept('A', 12, 160));
  EXPECT_EQ(G_GLYPH_POOL_u32Count(), 4u);
  G_GLYPH_POOL_vClear();
  EXPECT_EQ(G_GLYPH_POOL_u32Count(), 0u);
  EXPECT_EQ(G_GLYPH_POOL_u32BytesInUse(), 0u);
  EXPECT_EQ(G_GLYPH_POOL_pFind('A', 13), nullptr);
}

TEST_F(GlyphPool, GlyphsAboveTheLargestBlockOrOfNoSizeAreNotKept) {
  EXPECT_EQ(pAdd('A', 300, 257, 256), nullptr);  // 65,792 bytes
  EXPECT_NE(pAdd('A', 299, 256, 256), nullptr);  // 65,536: the largest kept
  EXPECT_EQ(G_GLYPH_POOL_pAdd('B', 12, 0, -1, 4, 4, nullptr), nullptr);
  EXPECT_EQ(G_GLYPH_POOL_pAdd('B', 12, 0, 4, 8, 4, nullptr), nullptr);  // pitch below the width
  EXPECT_EQ(G_GLYPH_POOL_u32Count(), 1u);
}

// Sixteen of the largest glyphs fill the pool; the next one drops the least
// recently used, not the oldest one found since.
TEST_F(GlyphPool, AFullPoolDropsTheLeastRecentlyUsedGlyph) {
  const U32 u32Largest = G_GLYPH_POOL_MAX_GLYPH_BYTES;
  const U32 n = G_GLYPH_POOL_BYTES / u32Largest;
  for (U32 k = 0; k < n; k++) ASSERT_NE(pAdd((BYTE)('a' + k), 200, 256, 256), nullptr);
  EXPECT_EQ(G_GLYPH_POOL_u32BytesInUse(), G_GLYPH_POOL_BYTES);
  const U32 u32Evicted = G_GLYPH_POOL_u32Evicted();
  ASSERT_NE(G_GLYPH_POOL_pFind('a', 200), nullptr);  // now the most recently used
  ASSERT_NE(pAdd('z', 200, 256, 256), nullptr);
  EXPECT_EQ(G_GLYPH_POOL_u32Evicted(), u32Evicted + 1);
  EXPECT_EQ(G_GLYPH_POOL_pFind('b', 200), nullptr);
  EXPECT_TRUE(bKept('a', 200, u32Largest));
  EXPECT_TRUE(bKept('z', 200, u32Largest));
  for (U32 k = 2; k < n; k++) EXPECT_TRUE(bKept((BYTE)('a' + k), 200, u32Largest)) << k;
  // Found in the order a, z, c ... p: a small glyph takes the room of a.
  ASSERT_NE(pAdd('0', 12, 4, 16), nullptr);
  EXPECT_EQ(G_GLYPH_POOL_pFind('a', 200), nullptr);
  EXPECT_TRUE(bKept('z', 200, u32Largest));
  EXPECT_EQ(G_GLYPH_POOL_u32Count(), n);
}

TEST_F(GlyphPool, AtMostTheLimitOfGlyphsTheOldestDroppedFirst) {
  const U32 nMax = G_GLYPH_POOL_MAX_GLYPHS;
  for (U32 k = 0; k < nMax + 10; k++) ASSERT_NE(pAdd((BYTE)(k & 0xFF), 1 + k / 256, 1, 4), nullptr);
  EXPECT_EQ(G_GLYPH_POOL_u32Count(), nMax);
  for (U32 k = 0; k < 10; k++) EXPECT_EQ(G_GLYPH_POOL_pFind((BYTE)(k & 0xFF), 1 + k / 256), nullptr) << k;
  for (U32 k = 10; k < nMax + 10; k += 97) EXPECT_TRUE(bKept((BYTE)(k & 0xFF), 1 + k / 256, 4)) << k;
}

// Glyphs of every size added, found and replaced at random: every glyph
// found holds its own coverage, the one just added is always kept, the pool
// never holds more than its bytes, and once emptied it holds its largest
// glyphs again (the blocks of the dropped glyphs joined up).
TEST_F(GlyphPool, MixedSizesKeepTheirCoverageWithinThePool) {
  std::map<U32, U32> sizes;  // key -> bytes of the last add
  unsigned seed = 99;
  auto rnd = [&](U32 n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int i = 0; i < 20000; i++) {
    const BYTE ch = (BYTE)(33 + rnd(90));
    const U32 h = 8 + rnd(60);
    const U32 key = h << 8 | ch;
    if (rnd(3) == 0) {
      if (G_GLYPH_POOL_pFind(ch, h) != nullptr) {
        ASSERT_TRUE(bKept(ch, h, sizes[key])) << i;
      }
      continue;
    }
    const int rows = (int)rnd(h * 2), pitch = (int)rnd(h * 3 / 2) + 1;
    ASSERT_NE(pAdd(ch, h, rows, pitch), nullptr) << i;
    sizes[key] = (U32)(rows * pitch);
    ASSERT_TRUE(bKept(ch, h, sizes[key])) << i;
    ASSERT_LE(G_GLYPH_POOL_u32BytesInUse(), G_GLYPH_POOL_BYTES);
    ASSERT_LE(G_GLYPH_POOL_u32Count(), G_GLYPH_POOL_MAX_GLYPHS);
  }
  EXPECT_GT(G_GLYPH_POOL_u32Evicted(), 0u);
  for (const auto& [key, bytes] : sizes) {
    const BYTE ch = (BYTE)(key & 0xFF);
    if (G_GLYPH_POOL_pFind(ch, key >> 8) != nullptr) {
      ASSERT_TRUE(bKept(ch, key >> 8, bytes));
    }
  }
  G_GLYPH_POOL_vClear();
  const U32 u32Evicted = G_GLYPH_POOL_u32Evicted();
  for (U32 k = 0; k < G_GLYPH_POOL_BYTES / G_GLYPH_POOL_MAX_GLYPH_BYTES; k++)
    ASSERT_NE(pAdd((BYTE)('a' + k), 200, 256, 256), nullptr);
  EXPECT_EQ(G_GLYPH_POOL_u32Evicted(), u32Evicted);
}

namespace {

// Free blocks of every heap partition.
std::vector<ERC> vHeapFree() {
  std::vector<ERC> v;
  for (MAP m = 1; m <= NUM_MAPS; m++) v.push_back(L_MEM_Available(m));
  return v;
}

}  // namespace

// Text at many heights overflows the glyph cache while every largest heap
// block is taken (as on a running unit): the heap keeps every block it had,
// and a settings write with a subscriber completes with its notice.
TEST(TrueTypeGlyphCache, ASettingsWriteCompletesWhileTheGlyphCacheIsFull) {
  pelvar_test_base();
  H_DATABASE_vInit();
  ASSERT_TRUE(G_TRUETYPE_bInit());
  U_FONTS_vSelectFontSet(LANGUAGE_ENGLISH);
  G_TRUETYPE_vRemoveList();
  std::vector<void*> largest;
  while (void* p = H_MEMORY_pvMallocNoWait(H_MEMORY_MAX_BLOCK)) largest.push_back(p);
  const std::vector<ERC> before = vHeapFree();

  // Every character of the Latin set at heights 20 to 160.
  gtest_graphics::TestBitmap bmp(800, 600);
  char acText[256];
  int n = 0;
  for (int c = 33; c < 256; c++) acText[n++] = (char)c;
  acText[n] = 0;
  const U32 u32Evicted = G_GLYPH_POOL_u32Evicted();
  for (U32 h = 20; h <= 160; h += 10) {
    const POINT anchor = {-20000, 300};  // drawn, all of it outside the bitmap
    G_TRUETYPE_vPut(bmp.get(), acText, &anchor, 0xFFFF, h, 0);
  }
  EXPECT_GT(G_GLYPH_POOL_u32Evicted(), u32Evicted);
  EXPECT_GT(G_GLYPH_POOL_u32BytesInUse(), G_GLYPH_POOL_BYTES - G_GLYPH_POOL_MAX_GLYPH_BYTES);
  EXPECT_EQ(vHeapFree(), before);

  ASSERT_TRUE(H_DATABASE_bRegisterForDataWithConditions(FCID("SGCW"), M_VIEW, TRUE, FALSE, FALSE));
  gtest_graphics::vWithin([] { H_DATABASE_bUpdateValueU32(FCID("SGCW"), 7, P_NORMAL); }, 20);
  RTXCMSG* pMsg = L_MBOX_Receive(M_VIEW);
  ASSERT_NE(pMsg, nullptr);
  const MESSAGE_NEW_DATA* pNew = reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg);
  EXPECT_EQ(pNew->Header.Cmd, CMD_ID_NEW_DATA);
  EXPECT_EQ(pNew->FourCharId, FCID("SGCW"));
  EXPECT_EQ(pNew->dbValue.u32Val, 7u);
  H_MEMORY_vDumpMail(pMsg);
  for (void* p : largest) H_MEMORY_vFree(p);
  G_TRUETYPE_vRemoveList();
}

// Text drawn again after its glyphs were dropped comes out as it did.
TEST(TrueTypeGlyphCache, TextAfterItsGlyphsWereDroppedIsDrawnTheSame) {
  pelvar_test_base();
  ASSERT_TRUE(G_TRUETYPE_bInit());
  U_FONTS_vSelectFontSet(LANGUAGE_ENGLISH);
  G_TRUETYPE_vRemoveList();
  const char* text = "Depth 12.5 ft Wg";
  const POINT at = {10, 40};
  gtest_graphics::TestBitmap first(400, 100), again(400, 100), scratch(800, 600);
  G_TRUETYPE_vPut(first.get(), text, &at, 0xFFE0, 30, 0);
  const U32 u32Width = G_TRUETYPE_u32GetWidth(text, 30, 0);
  const U32 u32Evicted = G_GLYPH_POOL_u32Evicted();
  char acText[100];
  for (int c = 33; c < 127; c++) acText[c - 33] = (char)c;
  acText[94] = 0;
  for (U32 h = 31; h <= 90; h++) {
    const POINT anchor = {-20000, 300};
    G_TRUETYPE_vPut(scratch.get(), acText, &anchor, 0xFFFF, h, 0);
  }
  ASSERT_GT(G_GLYPH_POOL_u32Evicted(), u32Evicted);
  EXPECT_EQ(G_GLYPH_POOL_pFind('D', 30), nullptr);
  G_TRUETYPE_vPut(again.get(), text, &at, 0xFFE0, 30, 0);
  EXPECT_EQ(again.words, first.words);
  EXPECT_EQ(G_TRUETYPE_u32GetWidth(text, 30, 0), u32Width);
  G_TRUETYPE_vRemoveList();
}
