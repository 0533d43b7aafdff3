// The chart file table and block cache: reads across blocks, the recovery
// jump, the table's limits, eviction and closing (with the blocks' pages
// given back), pairing of chart sets and the aerial-photo names.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "chart/u_chart_cache.h"
#include "chart_card.h"
#include "kernel/h_memory.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"

namespace {

// Every test starts from a cache just set up, so the first file it opens gets entry 0. Several
// tests and task bodies count on that and write the id as a plain number.
class ChartCache : public ::testing::Test {
 protected:
  void SetUp() override {
    m_base = pelvar_test_base();
    U_CHART_CACHE_vInit();
  }
  std::string m_base;
};

// Builds a read position in an open file. The 3 is a marker with no effect on the reads here; the
// first test checks that it comes back unchanged.
CHARTCONTEXT2 At(U32 id, U32 address) { return CHARTCONTEXT2{(SINT)id, address, 3}; }

// Builds the expected value from the highest byte down: for the bytes 34 12 (hex) and n = 2, v is
// first 0x12, then 0x1234. The caller keeps at + n within the vector.
U32 Le(const std::vector<U8>& b, U32 at, int n) {
  U32 v = 0;
  for (int i = n - 1; i >= 0; i--) v = (v << 8) | b[at + (U32)i];
  return v;
}

}  // namespace

TEST_F(ChartCache, ReadsAssembleLittleEndianAcrossBlocks) {
  // 3,000 bytes are five full blocks (2,560 bytes) and 440 bytes of a sixth, so address 2999 is
  // byte 439 of a block the file only partly fills.
  const auto bytes = chart_test_card_file("/mnt/mmc0/MAROVIA/CHARTS/A.NV2", 3000);
  const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc0/MAROVIA/CHARTS/A.NV2", CHART_FILETYPE_NV2);
  ASSERT_EQ(id, 0u);
  struct Case {
    int width;  // 1 byte, 2 word, 4 long
    U32 address;
  } cases[] = {
      {1, 0}, {1, 511}, {1, 512}, {1, 2999},  // the last byte of the last, partial block
      {2, 0}, {2, 510}, {2, 511},             // a word split over two blocks
      {4, 508}, {4, 510}, {4, 511},           // longs whose last one, two or three bytes are in the next block
      {4, 2996},
  };
  // Each case gets a fresh context, so its address does not depend on the read before. The long at
  // 2996 ends exactly on the file's last byte.
  for (const Case& c : cases) {
    CHARTCONTEXT2 ctx = At(id, c.address);
    U32 got = 0;
    if (c.width == 1) got = (U32)ch2_ReadByte(&ctx);
    if (c.width == 2) got = (U32)ch2_ReadWord(&ctx);
    if (c.width == 4) got = ch2_ReadLong(&ctx);
    EXPECT_EQ(got, Le(bytes, c.address, c.width)) << "width " << c.width << " at " << c.address;
    EXPECT_EQ(ctx.Address, c.address + (U32)c.width);
    EXPECT_EQ(ctx.ReadingType, 3) << "the engine's word is left alone";
  }
}

TEST_F(ChartCache, BlockReadCopiesEachBlockOnceAndStopsAtTheCount) {
  // The file has eight blocks, so block 4 exists and could be read. That it is not cached
  // afterwards shows that the read fetches nothing ahead.
  const auto bytes = chart_test_card_file("/mnt/mmc0/B.NV2", 4096);
  const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc0/B.NV2", CHART_FILETYPE_NV2);
  // 1,500 bytes from offset 500: 12 + 512 + 512 + 464 from the blocks 0 to 3.
  std::vector<U8> buf(1502, 0xEE);
  // The data goes to buf + 1, which leaves one 0xEE byte before and one after the 1,500 bytes to
  // show a write outside the range.
  CHARTCONTEXT2 ctx = At(id, 500);
  const U32 misses = U_CHART_CACHE_u32Misses();
  ch2_ReadBlock(buf.data() + 1, 1500, &ctx);
  EXPECT_EQ(ctx.Address, 2000u);
  EXPECT_EQ(U_CHART_CACHE_u32Misses() - misses, 4u);
  for (U32 b = 0; b < 4; b++) EXPECT_TRUE(U_CHART_CACHE_bIsCached(id, b * 512)) << b;
  // The last byte read is 1999, in block 3 (1536 to 2047); 2048 is the first byte of block 4.
  EXPECT_FALSE(U_CHART_CACHE_bIsCached(id, 2048));
  EXPECT_EQ(0, memcmp(buf.data() + 1, bytes.data() + 500, 1500));
  EXPECT_EQ(buf[0], 0xEE);
  EXPECT_EQ(buf[1501], 0xEE) << "nothing past the count";
  // A count of 0 (or less) copies nothing and leaves the address.
  ch2_ReadBlock(buf.data(), 0, &ctx);
  ch2_ReadBlock(buf.data(), -5, &ctx);
  EXPECT_EQ(ctx.Address, 2000u);
  // Reading the same bytes again costs no file read.
  ctx = At(id, 500);
  // The count is still 4 above the starting value, so all four blocks came from the cache this
  // time.
  ch2_ReadBlock(buf.data(), 1500, &ctx);
  EXPECT_EQ(U_CHART_CACHE_u32Misses() - misses, 4u);
}

// A lookup must search the whole chain of a block, whatever position the block took when it was
// added. A search that stops early would read a block twice and push the miss count above the
// number of blocks.
TEST_F(ChartCache, BlocksSharingAChainAreFoundAgainWhateverTheOrderTheyWereReadIn) {
  // Four blocks in every one of the 2048 chains, read forward, backward
  // and scattered; each is read from the file once and then always found.
  constexpr U32 kBlocks = 4 * CHART_CACHE_HASH_BUCKETS;
  chart_test_card_file("/mnt/mmc0/BIG.NV2", kBlocks * 512);
  const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc0/BIG.NV2", CHART_FILETYPE_NV2);
  // Each order must visit every block exactly once per pass, or the counts below would not hold.
  // The scattered one does because 2053 is odd and the number of blocks, 8192, is a power of two.
  // The last one gives 4096, 6144, 0, 2048 for i = 0 to 3, all of one chain, then 4097 and so on.
  struct Case {
    const char* what;
    U32 (*block)(U32 i);
  } cases[] = {
      {"forward", [](U32 i) { return i; }},
      {"backward", [](U32 i) { return kBlocks - 1 - i; }},
      {"scattered", [](U32 i) { return (i * 2053u + 7u) % kBlocks; }},
      {"a chain's blocks from its middle outwards", [](U32 i) { return ((i % 4) ^ 2) * CHART_CACHE_HASH_BUCKETS + i / 4; }},
  };
  for (const Case& c : cases) {
    // The misses are compared as a total and not as a difference, so each order starts from an
    // empty cache. This also empties the file table, so the file has to be opened again.
    U_CHART_CACHE_vInit();
    ASSERT_EQ(U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc0/BIG.NV2", CHART_FILETYPE_NV2), id);
    // The first pass misses on every block and the second must find them all, so two passes still
    // cost only kBlocks misses.
    for (int pass = 0; pass < 2; pass++)
      for (U32 i = 0; i < kBlocks; i++) {
        // i % 509 varies the byte within the block; at most 508, it never reaches into the next
        // one.
        const U32 address = c.block(i) * 512 + (i % 509);
        CHARTCONTEXT2 ctx = At(id, address);
        ASSERT_EQ(ch2_ReadByte(&ctx), chart_test_pattern(address)) << c.what << " at " << address;
      }
    EXPECT_EQ(U_CHART_CACHE_u32Misses(), kBlocks) << c.what;
    EXPECT_EQ(U_CHART_CACHE_u32CachedBlocks(id), kBlocks) << c.what;
  }
}

namespace {
// A task body takes no arguments, so the test hands it the failing read through these globals and
// sets them before it starts the task.
std::atomic<SINT> g_failId{0};
std::atomic<U32> g_failAddress{0};
std::atomic<int> g_failWidth{1};
std::atomic<U32> g_failAddressAfter{0};
// Global because a failing read leaves the body by a jump and does not return to it; a local
// context would be gone when the test looks at its address.
CHARTCONTEXT2 g_failCtx;
// Makes the one read that g_failWidth selects. If the body returns, the test sees outcome 1; if
// the read takes the recovery jump, it sees outcome 2.
void BodyReadOnce() {
  g_failCtx = CHARTCONTEXT2{g_failId.load(), g_failAddress.load(), 0};
  // Width 0: the size the chart engine checks its reads against.
  if (g_failWidth == 0) (void)U_CHART_CACHE_u32GetReadSize(g_failId);
  if (g_failWidth == 1) ch2_ReadByte(&g_failCtx);
  if (g_failWidth == 4) ch2_ReadLong(&g_failCtx);
  if (g_failWidth == 100) {
    U8 buf[100];
    ch2_ReadBlock(buf, 100, &g_failCtx);
  }
}
}  // namespace

// Each failing read is tried on a chart task of its own process.
class ChartCacheFailure : public ChartCache, public ::testing::WithParamInterface<int> {};

// Opens three entries and closes the middle one, so that one test covers an open file, a closed
// entry and a file larger than a 32-bit address can reach. The parameter picks one row of the
// table.
TEST_P(ChartCacheFailure, ReadTakesTheRecoveryJumpWithTheLockFree) {
  chart_test_card_file("/mnt/mmc1/C.NV2", 3000);
  const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc1/C.NV2", CHART_FILETYPE_NV2);
  ASSERT_EQ(id, 0u);
  // The same path opened twice takes a second entry. Closing it later leaves a hole at id 1 while
  // the files at 0 and 2 stay open.
  const U32 other = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc1/C.NV2", CHART_FILETYPE_NV2);
  // A sparse file a little over 4 GiB, whose last addressable bytes exist.
  const std::string big = DD_BOARD_sPath("/mnt/mmc1/BIG.NV2");
  // resize_file needs a file that exists, so one byte is written first. The stream is a temporary
  // and is closed before the next line runs.
  std::ofstream(big, std::ios::binary).put('\0');
  std::filesystem::resize_file(big, 0x100000000ull + 4096);
  const U32 bigId = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc1/BIG.NV2", CHART_FILETYPE_NV2);
  ASSERT_EQ(bigId, 2u);
  U_CHART_CACHE_vCloseChartFile(other);
  // The limit for a read is the end of the file's last block, not its last byte: 3,000 bytes end
  // in block 5, which runs to 3071. So 3000 reads, 3072 fails, and a long at 3070 fails because
  // its last two bytes are at 3072 and 3073. In the big file 0xFFFFFFFE + 4 would wrap round to 2,
  // while 0xFFFFFFFC + 4 ends exactly at 4 GiB and still reads.
  struct Case {
    const char* what;
    SINT id;
    U32 address;
    int width;
    bool fails;
  } cases[] = {
      {"a block that starts at the end", (SINT)id, 3072, 1, true},
      {"a long whose tail lies past the end's block", (SINT)id, 3070, 4, true},
      {"a block read running past the end", (SINT)id, 3000, 100, true},
      {"a closed entry", (SINT)other, 0, 1, true},
      {"no chart", -1, 0, 1, true},
      {"an id past the table", (SINT)CHART_CACHE_FILES, 0, 1, true},
      {"the partial last block, past the file's last byte", (SINT)id, 3000, 1, false},
      {"a long running past 4 GiB in a larger file", (SINT)bigId, 0xFFFFFFFEu, 4, true},
      {"a block read running past 4 GiB in a larger file", (SINT)bigId, 0xFFFFFFF0u, 100, true},
      {"the last bytes below 4 GiB of a larger file", (SINT)bigId, 0xFFFFFFFCu, 4, false},
      // A card taken out under a walk: its file does not read as an empty
      // one whose chains all end there.
      {"the size of a closed entry", (SINT)other, 0, 0, true},
      {"the size of an open entry", (SINT)id, 0, 0, false},
  };
  const Case& c = cases[GetParam()];
  // All three must be stored before the task starts, since the body loads them as soon as it runs.
  g_failId = c.id;
  g_failAddress = c.address;
  g_failWidth = c.width;
  ASSERT_EQ(chart_test_start_on_task(CHARTTASK, BodyReadOnce), 0);
  EXPECT_EQ(chart_test_wait_outcome(), c.fails ? 2 : 1) << c.what;
  // The address moves only when a read succeeds as a whole. Even the long at 3070, whose first two
  // bytes could be had, leaves it at 3070.
  if (c.fails) {
    EXPECT_EQ(g_failCtx.Address, c.address) << c.what << ": the reader never receives a value";
  }
  // The jump skips whatever would follow the failed read, so the lock must have been released
  // before it; a lock still held would block the next reader.
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_CHART_CACHE), 0) << c.what;
  // The cache still serves: a failed block went back to the pool.
  CHARTCONTEXT2 ctx = At(id, 2999);
  EXPECT_EQ(ch2_ReadByte(&ctx), chart_test_pattern(2999));
  // Every block is either free or held by one of the two files still open. A block taken for the
  // failed read and then lost would make the sum too small.
  EXPECT_EQ(U_CHART_CACHE_u32FreeBlocks() + U_CHART_CACHE_u32CachedBlocks(id) + U_CHART_CACHE_u32CachedBlocks(bigId),
            CHART_CACHE_BLOCKS);
}
// The end of the range is not included, so this gives the indexes 0 to 11 for the twelve rows. A
// row added to the table needs a higher end here to be run.
INSTANTIATE_TEST_SUITE_P(Cases, ChartCacheFailure, ::testing::Range(0, 12));

namespace {
std::atomic<jmp_buf*> g_buffer{nullptr};
void BodyAsksForItsBuffer() { g_buffer = U_CHART_CACHE_pJumpBuffer(); }
}  // namespace

// Each task jumps back to its own recovery point, so a buffer shared by two tasks would send one
// of them into the other's stack. The tasks run one after the other, and each pointer is compared
// with all those before it.
TEST_F(ChartCache, EachChartReadingTaskHasItsOwnJumpBufferAndNoOtherThreadHasOne) {
  std::vector<jmp_buf*> seen;
  for (TASK t : {CHARTTASK, CHARTINFOTASK, NAVTASK, VIEWTASK, HTMLTASK, CHART3DTASK, MENUTASK}) {
    // Cleared so that a task that stored nothing cannot pass with the pointer of the task before
    // it.
    g_buffer = nullptr;
    ASSERT_EQ(chart_test_start_on_task(t, BodyAsksForItsBuffer), 0);
    ASSERT_EQ(chart_test_wait_outcome(), 1) << t;
    ASSERT_NE(g_buffer.load(), nullptr);
    for (jmp_buf* p : seen) EXPECT_NE(p, g_buffer.load()) << t;
    seen.push_back(g_buffer.load());
  }
  // The test's own thread is none of those tasks, so the call ends the process with code 10.
  // EXPECT_EXIT runs it in a child process; the log it writes is a file, which the parent can read
  // afterwards.
  EXPECT_EXIT(U_CHART_CACHE_pJumpBuffer(), ::testing::ExitedWithCode(10), "");
  EXPECT_NE(pelvar_test_read(m_base + "/FATAL.LOG").find("Unknown task requested jump buffer."), std::string::npos);
}

// One path is opened again and again, and each open takes an entry of its own: the table does not
// look for a file that is already open.
TEST_F(ChartCache, OpensIntoTheFirstFreeEntryUpToTheTableSize) {
  chart_test_card_file("/mnt/mmc1/MAROVIA/CHARTS/T.NV2", 600);
  const char* path = "/mnt/mmc1/MAROVIA/CHARTS/T.NV2";
  for (U32 i = 0; i < CHART_CACHE_FILES; i++)
    ASSERT_EQ(U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, path, CHART_FILETYPE_NV2), i);
  EXPECT_EQ(U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, path, CHART_FILETYPE_NV2), CHART_CACHE_NO_CHART);
  // With the table full, this makes 137 the only free entry, so the next open must find it there.
  // It opens as another type to show that the type is set anew and not left from the file before.
  U_CHART_CACHE_vCloseChartFile(137);
  EXPECT_EQ(U_CHART_CACHE_eGetChartFileType(137), CHART_FILETYPE_UNKNOWN);
  EXPECT_EQ(U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, path, CHART_FILETYPE_PSG), 137u);
  EXPECT_EQ(U_CHART_CACHE_eGetChartFileType(137), CHART_FILETYPE_PSG);
  U_CHART_CACHE_vCloseAllChartFiles();
  EXPECT_EQ(U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, path, CHART_FILETYPE_NV2), 0u);
}

// The slot is the digit after "mmc" in the path, and a character that is no digit counts as slot
// 0. Files that open are not closed again, so each takes the next entry.
TEST_F(ChartCache, OpenRefusesWhatItCannotReadAndTakesTheSlotFromThePath) {
  const std::string& base = m_base;
  chart_test_card_file("/mnt/mmc1/MAROVIA/CHARTS/T.NV2", 600);
  chart_test_card_file("/mnt/mmc0/MAROVIA/CHARTS/T.NV2", 600);
  chart_test_card_file("/mnt/mmcX/T.NV2", 600);
  // The two lengths on either side of the limit: a file name of 254 characters opens, one of 255
  // is refused.
  const std::string longName(254, 'L'), tooLong(255, 'L');
  chart_test_card_file("/mnt/mmc1/" + longName, 10);
  // A directory with a chart's name: the path exists, but there is no file in it to read.
  std::filesystem::create_directories(DD_BOARD_sPath("/mnt/mmc1/DIR.NV2"));
  // The path for internal flash is passed as a host path, while the card paths go through
  // DD_BOARD_sPath to find their place under the test's folder.
  const std::string flash = base + "/charts/F.NV2";
  std::filesystem::create_directories(base + "/charts");
  std::ofstream(flash) << "flash";
  // The last three rows give the same path with different devices, so only the device decides
  // whether it opens. An empty name means that the name is not compared.
  struct Case {
    CHART_DEVICE device;
    std::string path;
    bool opens;
    S32 unit;
    const char* name;
  } cases[] = {
      {DEVICE_MMC, "/mnt/mmc1/MAROVIA/CHARTS/T.NV2", true, 1, "T.NV2"},
      {DEVICE_MMC, "/mnt/mmc0/MAROVIA/CHARTS/T.NV2", true, 0, "T.NV2"},
      {DEVICE_MMC, "/mnt/mmcX/T.NV2", true, 0, "T.NV2"},
      {DEVICE_MMC, "/mnt/mmc1/" + longName, true, 1, ""},
      {DEVICE_MMC, "/mnt/mmc1/" + tooLong, false, 0, ""},
      {DEVICE_MMC, "/mnt/mmc1/NONE.NV2", false, 0, ""},
      {DEVICE_MMC, "/mnt/mmc1/DIR.NV2", false, 0, ""},
      {DEVICE_MMC, "/mnt/mmc1/../../etc/passwd", false, 0, ""},
      {DEVICE_INTFLASH, flash, true, 0, "F.NV2"},
      {DEVICE_NAND0, flash, false, 0, ""},
      {DEVICE_NONE, flash, false, 0, ""},
  };
  for (const Case& c : cases) {
    const U32 id = U_CHART_CACHE_u32OpenChartFile(c.device, c.path.c_str(), CHART_FILETYPE_NV2);
    if (!c.opens) {
      EXPECT_EQ(id, CHART_CACHE_NO_CHART) << c.path;
      continue;
    }
    ASSERT_NE(id, CHART_CACHE_NO_CHART) << c.path;
    EXPECT_EQ(U_CHART_CACHE_s32GetChartDevice((S32)id), c.unit) << c.path;
    if (*c.name) {
      EXPECT_STREQ(U_CHART_CACHE_pcGetFileName((S32)id), c.name);
    }
    // No entry has a partner until U_CHART_CACHE_bSetupSummitCharts runs.
    EXPECT_EQ(U_CHART_CACHE_s32GetBP2ChartId((S32)id), -1);
    CHARTCONTEXT2 ctx = At(id, 1);
    // The flash file holds the text "flash", whose byte 1 is 'l'; the card files hold the test
    // pattern.
    EXPECT_EQ(ch2_ReadByte(&ctx), c.device == DEVICE_INTFLASH ? 'l' : chart_test_pattern(1));
  }
}

TEST_F(ChartCache, ClosingFreesOnlyThatFilesBlocks) {
  chart_test_card_file("/mnt/mmc0/A.NV2", 8 * 512);
  chart_test_card_file("/mnt/mmc0/B.NV2", 8 * 512);
  const U32 a = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc0/A.NV2", CHART_FILETYPE_NV2);
  const U32 b = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc0/B.NV2", CHART_FILETYPE_NV2);
  for (U32 blk = 0; blk < 8; blk++) {
    // interleaved, so that the two files' blocks alternate in the age queue
    CHARTCONTEXT2 ca = At(a, blk * 512), cb = At(b, blk * 512 + 7);
    ch2_ReadByte(&ca);
    // B is read only at the even blocks 0, 2, 4 and 6, so it holds 4 blocks against A's 8, and 12
    // are in use.
    if (blk % 2 == 0) ch2_ReadByte(&cb);
  }
  EXPECT_EQ(U_CHART_CACHE_u32CachedBlocks(a), 8u);
  EXPECT_EQ(U_CHART_CACHE_u32CachedBlocks(b), 4u);
  EXPECT_EQ(U_CHART_CACHE_u32FreeBlocks(), CHART_CACHE_BLOCKS - 12);
  // Only A's 8 blocks go back to the pool, which leaves B's 4 in use. They must be taken out from
  // between B's blocks without breaking the queue.
  U_CHART_CACHE_vCloseChartFile(a);
  EXPECT_EQ(U_CHART_CACHE_u32FreeBlocks(), CHART_CACHE_BLOCKS - 4);
  EXPECT_EQ(U_CHART_CACHE_u32CachedBlocks(a), 0u);
  for (U32 blk = 0; blk < 8; blk += 2) EXPECT_TRUE(U_CHART_CACHE_bIsCached(b, blk * 512));
  const U32 misses = U_CHART_CACHE_u32Misses();
  CHARTCONTEXT2 cb = At(b, 6 * 512 + 100);
  EXPECT_EQ(ch2_ReadByte(&cb), chart_test_pattern(6 * 512 + 100));
  EXPECT_EQ(U_CHART_CACHE_u32Misses(), misses) << "the other file's blocks stayed";
  // A reopened entry starts with no blocks of the closed file.
  const U32 again = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc0/B.NV2", CHART_FILETYPE_NV2);
  EXPECT_EQ(again, a);
  EXPECT_FALSE(U_CHART_CACHE_bIsCached(again, 0));
  // Address 700 is in block 1, the fifth block in use beside the four of entry b.
  CHARTCONTEXT2 cr = At(again, 700);
  EXPECT_EQ(ch2_ReadByte(&cr), chart_test_pattern(700));
  // Closing all gives every block of every file back and frees every entry.
  EXPECT_EQ(U_CHART_CACHE_u32FreeBlocks(), CHART_CACHE_BLOCKS - 5);
  U_CHART_CACHE_vCloseAllChartFiles();
  EXPECT_EQ(U_CHART_CACHE_u32FreeBlocks(), CHART_CACHE_BLOCKS);
  for (U32 id : {a, b}) EXPECT_EQ(U_CHART_CACHE_eGetChartFileType((S32)id), CHART_FILETYPE_UNKNOWN);
  const U32 first = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc0/A.NV2", CHART_FILETYPE_NV2);
  EXPECT_EQ(first, 0u);
  // The three addresses lie in the blocks 6, 1 and 0, so exactly three blocks are held at the end.
  for (U32 address : {6u * 512u + 100u, 700u, 3u}) {
    CHARTCONTEXT2 c = At(first, address);
    EXPECT_EQ(ch2_ReadByte(&c), chart_test_pattern(address)) << "read afresh from the file, not an old block";
  }
  EXPECT_EQ(U_CHART_CACHE_u32CachedBlocks(first), 3u);
}

// A pool of four blocks makes the order of eviction easy to follow. The age is kept across files,
// so a miss in one file can take a block from the other.
TEST_F(ChartCache, AnExhaustedPoolReusesTheLeastRecentlyReadBlockOfAnyFile) {
  U_CHART_CACHE_vInitWithPool(4);
  chart_test_card_file("/mnt/mmc0/A.NV2", 8 * 512);
  chart_test_card_file("/mnt/mmc0/B.NV2", 8 * 512);
  const U32 a = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc0/A.NV2", CHART_FILETYPE_NV2);
  const U32 b = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc0/B.NV2", CHART_FILETYPE_NV2);
  auto read = [](U32 id, U32 address) {
    CHARTCONTEXT2 c = At(id, address);
    return ch2_ReadByte(&c);
  };
  read(a, 0);
  read(a, 512);
  read(b, 0);
  read(a, 1024);
  EXPECT_EQ(U_CHART_CACHE_u32FreeBlocks(), 0u);
  // From oldest to newest the order was A0, A1, B0, A2. This read finds A0 in the cache and moves
  // it to the end: A1, B0, A2, A0.
  read(a, 10);  // A's first block is now the newest; A's second the oldest
  read(b, 512);
  EXPECT_FALSE(U_CHART_CACHE_bIsCached(a, 512)) << "the least recently read block went";
  // Looking with bIsCached must not count as a read. If it made a block newer, A0, the first one
  // looked at, would be the oldest here and the next miss would take it instead of B0.
  for (auto [id, addr] : {std::pair{a, 0u}, {b, 0u}, {a, 1024u}, {b, 512u}}) EXPECT_TRUE(U_CHART_CACHE_bIsCached(id, addr));
  // B's first block is now the oldest: the next miss takes it from B.
  read(a, 2048);
  EXPECT_FALSE(U_CHART_CACHE_bIsCached(b, 0));
  EXPECT_EQ(read(b, 5), chart_test_pattern(5)) << "read again from the file";
  EXPECT_EQ(read(a, 700), chart_test_pattern(700));
  // With a single block even a word across two blocks reads right.
  U_CHART_CACHE_vInitWithPool(1);
  const U32 c = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc0/A.NV2", CHART_FILETYPE_NV2);
  CHARTCONTEXT2 ctx = At(c, 1022);
  EXPECT_EQ(ch2_ReadLong(&ctx), (U32)chart_test_pattern(1022) | (U32)chart_test_pattern(1023) << 8 |
                                    (U32)chart_test_pattern(1024) << 16 | (U32)chart_test_pattern(1025) << 24);
}

TEST_F(ChartCache, CardFilesOfOneSetArePairedByTheNameBeforeTheDot) {
  for (const char* n : {"ABC.NV2", "ABC.BP2", "ABC.AP", "ABCD.BP2", "ABC.PSG", "XYZ.NV2", "XYZ.PP", "NODOT"})
    chart_test_card_file(std::string("/mnt/mmc1/MAROVIA/CHARTS/") + n, 10);
  const std::string& base = m_base;
  EXPECT_FALSE(U_CHART_CACHE_bSetupSummitCharts()) << "nothing open";
  // The same two names on internal flash, to show that the device and not only the name decides
  // about pairing.
  std::ofstream(base + "/ABC.NV2") << "x";
  std::ofstream(base + "/ABC.BP2") << "x";
  // The files are opened in this order into an empty table, so the row number is the file's id.
  // The expected values below rely on that, and a row put in between would shift them.
  struct File {
    CHART_DEVICE device;
    const char* name;
    CHART_FILETYPE type;
  } files[] = {
      {DEVICE_MMC, "ABC.NV2", CHART_FILETYPE_NV2},        // 0
      {DEVICE_MMC, "ABC.BP2", CHART_FILETYPE_BP2},        // 1
      {DEVICE_MMC, "ABC.AP", CHART_FILETYPE_AP},          // 2
      {DEVICE_MMC, "ABCD.BP2", CHART_FILETYPE_BP2},       // 3
      {DEVICE_MMC, "ABC.PSG", CHART_FILETYPE_PSG},        // 4
      {DEVICE_MMC, "XYZ.NV2", CHART_FILETYPE_NV2},        // 5
      {DEVICE_MMC, "XYZ.PP", CHART_FILETYPE_PP},          // 6
      {DEVICE_MMC, "NODOT", CHART_FILETYPE_BP2},          // 7
      {DEVICE_INTFLASH, "ABC.NV2", CHART_FILETYPE_NV2},   // 8
      {DEVICE_INTFLASH, "ABC.BP2", CHART_FILETYPE_BP2},   // 9
  };
  for (const File& f : files) {
    const std::string path =
        f.device == DEVICE_MMC ? std::string("/mnt/mmc1/MAROVIA/CHARTS/") + f.name : base + "/" + f.name;
    ASSERT_NE(U_CHART_CACHE_u32OpenChartFile(f.device, path.c_str(), f.type), CHART_CACHE_NO_CHART) << f.name;
  }
  EXPECT_TRUE(U_CHART_CACHE_bSetupSummitCharts());
  // The id of the partner of each type, or -1 for none. "ABC" is also the start of "ABCD", so both
  // BP2 files, 1 and 3, match it, and the later one stays. A file can match itself: 3 is its own
  // BP2 partner, while "ABC.PSG" does not start with "ABCD".
  struct Expect {
    S32 id, bp2, psg, pp, ap;
  } expects[] = {
      {0, 3, 4, -1, 2},    // ABC.NV2 pairs with ABCD.BP2 too, and the last match wins
      {1, 3, 4, -1, 2},
      {3, 3, -1, -1, -1},  // ABCD.BP2 matches nothing named "ABC" only
      {5, -1, -1, 6, -1},
      {7, -1, -1, -1, -1}, // no dot: not paired
      {8, -1, -1, -1, -1}, // internal flash: not paired
      {9, -1, -1, -1, -1},
  };
  for (const Expect& e : expects) {
    EXPECT_EQ(U_CHART_CACHE_s32GetBP2ChartId(e.id), e.bp2) << e.id;
    EXPECT_EQ(U_CHART_CACHE_s32GetPSGChartId(e.id), e.psg) << e.id;
    EXPECT_EQ(U_CHART_CACHE_s32GetPPChartId(e.id), e.pp) << e.id;
    EXPECT_EQ(U_CHART_CACHE_s32GetAPChartId(e.id), e.ap) << e.id;
  }
  // Vector charts alone are no chart set.
  U_CHART_CACHE_vCloseAllChartFiles();
  U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc1/MAROVIA/CHARTS/ABC.NV2", CHART_FILETYPE_NV2);
  EXPECT_FALSE(U_CHART_CACHE_bSetupSummitCharts());
}

// The photo folder is TOPDOWN beside the open chart file. Subfolders are allowed, but a name that
// leads out of the folder, an absolute path and an empty name are refused.
TEST_F(ChartCache, AerialPhotoNamesStayInTheCardsPhotoFolder) {
  chart_test_card_file("/mnt/mmc1/MAROVIA/CHARTS/T.NV2", 10);
  chart_test_card_file("/mnt/mmc1/MAROVIA/CHARTS/TOPDOWN/P1.JPG", 10);
  chart_test_card_file("/mnt/mmc1/MAROVIA/CHARTS/TOPDOWN/sub/P2.JPG", 10);
  // This file exists, so the names that lead to it are refused for the path they take and not
  // because nothing is there.
  chart_test_card_file("/mnt/mmc1/MAROVIA/CHARTS/T.AP", 10);
  const S32 id = (S32)U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc1/MAROVIA/CHARTS/T.NV2", CHART_FILETYPE_NV2);
  ASSERT_EQ(id, 0);
  // The folder text has 33 characters, so 127 - 33 - 1 leaves 93 for the name: 126 characters and
  // the closing zero fill the 127 bytes. One more "n" would need 128.
  const std::string room(127 - strlen("/mnt/mmc1/MAROVIA/CHARTS/TOPDOWN/") - 1, 'n');
  // The text "fits" stands for a name that must be composed but is checked by length only.
  struct Case {
    std::string photo;
    const char* composed;  // null: refused
    bool exists;
  } cases[] = {
      {"P1.JPG", "/mnt/mmc1/MAROVIA/CHARTS/TOPDOWN/P1.JPG", true},
      {"sub/P2.JPG", "/mnt/mmc1/MAROVIA/CHARTS/TOPDOWN/sub/P2.JPG", true},
      {"P3.JPG", "/mnt/mmc1/MAROVIA/CHARTS/TOPDOWN/P3.JPG", false},
      {"../T.AP", nullptr, false},
      {"sub/../../T.AP", nullptr, false},
      {"/mnt/mmc1/MAROVIA/CHARTS/T.AP", nullptr, false},
      {"..", nullptr, false},
      {"", nullptr, false},
      {room + "n", nullptr, false},  // one character too many for the 127-byte text
      {room, "fits", false},
  };
  for (const Case& c : cases) {
    // Composing a name does not ask whether the file is there: P3.JPG gets its full path too, and
    // only ap_CheckFile tells that it is missing. The text belongs to the caller, who frees it
    // with H_MEMORY_vFree.
    char* pc = U_CHART_CACHE_pComposeAerialPhotoName(id, c.photo.c_str());
    if (c.composed == nullptr) {
      EXPECT_EQ(pc, nullptr) << c.photo;
    } else {
      ASSERT_NE(pc, nullptr) << c.photo;
      if (strcmp(c.composed, "fits") != 0) {
        EXPECT_STREQ(pc, c.composed);
      }
      // The full length shows that the longest name was not cut short.
      EXPECT_EQ(strlen(pc), strlen("/mnt/mmc1/MAROVIA/CHARTS/TOPDOWN/") + c.photo.size());
      H_MEMORY_vFree(pc);
    }
    EXPECT_EQ(ap_CheckFile(id, c.photo.c_str()), c.exists ? TRUE : FALSE) << c.photo;
  }
  EXPECT_EQ(U_CHART_CACHE_pComposeAerialPhotoName(5, "P1.JPG"), nullptr) << "a closed entry";
  EXPECT_FALSE(ap_CheckFile(-1, "P1.JPG"));
}

namespace {
std::atomic<U32> g_loops{0};
// Reads 4 KiB pieces of the file with id 0 and starts again at 0 after 256 of them, at 1 MiB. It
// has no way out of its own: only the recovery jump of a failing read ends it.
void BodyReadsForEver() {
  static U8 buf[4096];
  for (U32 i = 0;; i++) {
    CHARTCONTEXT2 ctx{0, (i * 4096u) % (1u << 20), 0};
    ch2_ReadBlock(buf, sizeof buf, &ctx);
    // Set after the read, so the test counts only reads that came back.
    g_loops = i + 1;
  }
}
}  // namespace

TEST_F(ChartCache, AMebibyteCardFileReadsBackAndACloseLandsTheReaderAtItsRecoveryPoint) {
  const auto bytes = chart_test_card_file("/mnt/mmc1/MAROVIA/CHARTS/T.NV2", 1u << 20);
  const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc1/MAROVIA/CHARTS/T.NV2", CHART_FILETYPE_NV2);
  ASSERT_EQ(id, 0u);
  EXPECT_EQ(U_CHART_CACHE_s32GetChartDevice(0), 1);
  // Read back in pieces of every size from 1 to 1000 bytes, mixed with words and longs.
  std::vector<U8> back(bytes.size());
  CHARTCONTEXT2 ctx = At(id, 0);
  // The piece size runs from 1 to 1000 and starts again at 1. Two full rounds take 1,001,000
  // bytes; the third gets to n = 308, where only 298 bytes are left and the count is cut to that.
  for (U32 n = 1; ctx.Address < back.size(); n = n % 1000 + 1) {
    const U32 at = ctx.Address;
    const U32 count = std::min<U32>(n, (U32)back.size() - at);
    if (count == 4 && n % 3 == 0) {
      const U32 v = ch2_ReadLong(&ctx);
      for (int k = 0; k < 4; k++) back[at + k] = (U8)(v >> (8 * k));
    } else if (count == 2) {
      const SINT v = ch2_ReadWord(&ctx);
      // The low byte comes first in the file, so it goes to the lower address.
      back[at] = (U8)v;
      back[at + 1] = (U8)(v >> 8);
    } else {
      ch2_ReadBlock(back.data() + at, (SINT)count, &ctx);
    }
  }
  EXPECT_EQ(ctx.Address, 1u << 20);
  EXPECT_TRUE(back == bytes);
  // The chart-info task reads in a loop; closing the file from here lands it at its recovery point.
  ASSERT_EQ(chart_test_start_on_task(CHARTINFOTASK, BodyReadsForEver), 0);
  // Waits until the task is well into its loop, so that the close meets a running reader. The
  // number of polls is limited, so a stuck task fails the test instead of hanging it.
  for (int i = 0; i < 12000 && g_loops.load() < 50; i++) L_CLOCK_Sleep(5);
  ASSERT_GE(g_loops.load(), 50u);
  // Called from the test's thread while the other task may be inside a read. The reader must end
  // at its recovery point with the lock free and no block kept from the closed file.
  U_CHART_CACHE_vCloseChartFile(id);
  EXPECT_EQ(chart_test_wait_outcome(), 2);
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_CHART_CACHE), 0);
  EXPECT_EQ(U_CHART_CACHE_u32FreeBlocks(), CHART_CACHE_BLOCKS);
}

TEST_F(ChartCache, ClosingAllGivesTheBlocksPagesBackToTheSystemAndTheFilesReadAgain) {
  const auto bytes = chart_test_card_file("/mnt/mmc0/MAROVIA/CHARTS/T.NV2", 1u << 20);
  U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc0/MAROVIA/CHARTS/T.NV2", CHART_FILETYPE_NV2);
  ASSERT_EQ(id, 0u);
  std::vector<U8> back(bytes.size());
  CHARTCONTEXT2 ctx = At(id, 0);
  ch2_ReadBlock(back.data(), (SINT)back.size(), &ctx);
  ASSERT_TRUE(back == bytes);
  // The memory of the whole pool is measured, not just the blocks of this file, so the zero after
  // closing holds for every block.
  const U8* memory = U_CHART_CACHE_pcu8BlockMemory();
  const size_t all = sizeof(U8) * CHART_CACHE_BLOCKS * CHART_CACHE_BLOCK_SIZE;
  // 1 MiB is at least 256 pages of 4,096 bytes; blocks spread over more pages would only raise the
  // number.
  EXPECT_GE(pelvar_test_resident_pages(memory, all), (1u << 20) / 4096) << "the file's blocks are held";
  U_CHART_CACHE_vCloseAllChartFiles();
  EXPECT_EQ(pelvar_test_resident_pages(memory, all), 0u) << "a card taken out keeps no block resident";
  id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc0/MAROVIA/CHARTS/T.NV2", CHART_FILETYPE_NV2);
  ASSERT_EQ(id, 0u);
  // Cleared so that the comparison cannot pass with the bytes of the first read.
  std::fill(back.begin(), back.end(), 0);
  ctx = At(id, 0);
  ch2_ReadBlock(back.data(), (SINT)back.size(), &ctx);
  EXPECT_TRUE(back == bytes) << "read afresh from the card";
}

namespace {
// Shared by both tasks and the test, hence atomic. The test's thread waits on the first and checks
// the second once both tasks are done.
std::atomic<int> g_finished{0};
std::atomic<int> g_wrong{0};
// Reads its own file (id 0 on the chart task, 1 on the navigation task)
// at addresses that keep both tasks missing and crossing blocks.
void ReadOwnFile(SINT id, U32 salt) {
  // Each address is 7,919 bytes on from the last, more than 15 blocks, which a pool of eight
  // rarely still holds. The modulus keeps all four bytes of the long within the 64 KiB file.
  for (U32 i = 0; i < 3000; i++) {
    const U32 address = ((i * 7919u + salt) % (64u * 1024u - 8u));
    CHARTCONTEXT2 ctx{id, address, 0};
    const U32 v = ch2_ReadLong(&ctx);
    U32 expected = 0;
    // File 1 holds the pattern with its lowest bit flipped, so at any address a byte taken from
    // the other task's file differs from the expected one.
    for (int k = 3; k >= 0; k--) expected = (expected << 8) | (U8)(chart_test_pattern(address + (U32)k) ^ (U8)id);
    if (v != expected) g_wrong++;
  }
  g_finished++;
}
// The recovery point must be set before the first read. A failing read comes back here with a
// value other than 0 and skips the rest, so g_finished stays short and the test fails. The endless
// sleep keeps the task from returning.
void TwoFilesBody(SINT id) {
  jmp_buf* pJump = U_CHART_CACHE_pJumpBuffer();
  if (setjmp(*pJump) == 0) ReadOwnFile(id, (U32)id * 131u);
  for (;;) L_CLOCK_Sleep(1000);
}
// A start function takes no argument, so each task has its own to pass the id.
void ChartTaskReads() { TwoFilesBody(0); }
void NavTaskReads() { TwoFilesBody(1); }
}  // namespace

TEST_F(ChartCache, TwoTasksReadingTwoFilesThroughTheOneLoadedBlockEachGetTheirOwnBytes) {
  // A small pool, so that the tasks also take each other's blocks.
  U_CHART_CACHE_vInitWithPool(8);
  for (int f = 0; f < 2; f++) {
    std::vector<U8> bytes(64 * 1024);
    for (U32 i = 0; i < bytes.size(); i++) bytes[i] = chart_test_pattern(i) ^ (U8)f;
    const std::string host = DD_BOARD_sPath(f == 0 ? "/mnt/mmc0/F0.NV2" : "/mnt/mmc1/F1.NV2");
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
  }
  ASSERT_EQ(U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc0/F0.NV2", CHART_FILETYPE_NV2), 0u);
  // The tasks use the ids 0 and 1 as fixed numbers, so the files must be opened in this order.
  ASSERT_EQ(U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, "/mnt/mmc1/F1.NV2", CHART_FILETYPE_NV2), 1u);
  // Task numbers start at 1 and the table at 0. The start functions must be in place before the
  // tasks are started.
  TaskParams[CHARTTASK - 1].TParamStartFunction = ChartTaskReads;
  TaskParams[NAVTASK - 1].TParamStartFunction = NavTaskReads;
  ASSERT_EQ(L_TASK_Start(CHARTTASK), 0);
  ASSERT_EQ(L_TASK_Start(NAVTASK), 0);
  for (int i = 0; i < 24000 && g_finished.load() < 2; i++) L_CLOCK_Sleep(5);
  EXPECT_EQ(g_finished.load(), 2);
  EXPECT_EQ(g_wrong.load(), 0);
  // After all the taking from each other, each of the eight blocks is still free or counted for
  // exactly one of the files.
  EXPECT_EQ(U_CHART_CACHE_u32FreeBlocks() + U_CHART_CACHE_u32CachedBlocks(0) + U_CHART_CACHE_u32CachedBlocks(1), 8u);
}
