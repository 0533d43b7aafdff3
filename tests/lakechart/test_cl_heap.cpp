// The lake chart heap on a lent region: installing, sizes in units, first
// fit and coalescing in every order of freeing, requests that cannot be met
// (null, never a reset), and the fatal texts of calls without a region and
// of a broken free list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lakechart/cl_malloc.h"
#include "pelvar_test.h"

namespace {

class Heap : public ::testing::Test {
 protected:
  void SetUp() override { m_dir = pelvar_test_base(); }
  void TearDown() override {
    void* p = nullptr;
    ClReleaseHeap(&p);
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  std::string FatalLog() const { return pelvar_test_read(m_dir + "/FATAL.LOG"); }
  alignas(16) static inline U8 s_region[1 << 16];
  std::string m_dir;
};

using HeapDeathTest = Heap;

// Log lines go to standard output; a dying child shows them on standard error.
void LogToStderr() { dup2(2, 1); }

}  // namespace

TEST_F(Heap, InstallingRefusesNullTinyAndASecondRegion) {
  EXPECT_FALSE(ClSetHeap(nullptr, 4096));
  EXPECT_FALSE(ClSetHeap(s_region, 15));
  ASSERT_TRUE(ClSetHeap(s_region, 16));
  EXPECT_FALSE(ClSetHeap(s_region, 4096)) << "a second install is refused, not a re-initialisation";
  void* p = nullptr;
  EXPECT_TRUE(ClReleaseHeap(&p));
  EXPECT_EQ(p, s_region);
  EXPECT_EQ(ClFreeMemorySize(), 0);
}

TEST_F(Heap, SixteenBytesHoldOneSmallBlockOnce) {
  ASSERT_TRUE(ClSetHeap(s_region, 16));
  EXPECT_EQ(ClFreeMemorySize(), 8);
  void* p = cl_malloc(1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(static_cast<U8*>(p), s_region + 8);
  EXPECT_EQ(ClFreeMemorySize(), 0);
  EXPECT_EQ(cl_malloc(1), nullptr) << "the region is used up: null, not a reset";
  cl_free(p);
  EXPECT_EQ(ClFreeMemorySize(), 8);
  EXPECT_NE(cl_malloc(1), nullptr);
}

TEST_F(Heap, TheApplicationsRegionLessOneHeader) {
  std::vector<U8> big(5505024);
  ASSERT_TRUE(ClSetHeap(big.data(), (U32)big.size()));
  EXPECT_EQ(ClFreeMemorySize(), 5505016);
}

TEST_F(Heap, RequestsTakeWholeUnitsAndAHeader) {
  ASSERT_TRUE(ClSetHeap(s_region, sizeof s_region));
  struct Case {
    U32 bytes, units;
  } cases[] = {{1, 2}, {8, 2}, {9, 3}, {16, 3}, {17, 4}, {1000, 126}};
  for (const Case& c : cases) {
    const U32 before = ClHeapUnitsAllocated();
    void* p = cl_malloc(c.bytes);
    ASSERT_NE(p, nullptr) << c.bytes;
    EXPECT_EQ(ClHeapUnitsAllocated() - before, c.units) << c.bytes;
    EXPECT_EQ((static_cast<U8*>(p) - s_region) % 8, 0) << c.bytes;
    cl_free(p);
    EXPECT_EQ(ClHeapUnitsAllocated(), before) << c.bytes;
  }
}

TEST_F(Heap, ThreeNeighboursFreedInAnyOrderBecomeOneBlock) {
  std::array<int, 3> order = {0, 1, 2};
  do {
    ASSERT_TRUE(ClSetHeap(s_region, 4096));
    const int whole = ClFreeMemorySize();
    void* b[3];
    for (void*& p : b) ASSERT_NE(p = cl_malloc(1000), nullptr);
    // Tails are handed out: the three lie side by side.
    EXPECT_EQ(static_cast<U8*>(b[0]) - static_cast<U8*>(b[1]), 1008);
    EXPECT_EQ(static_cast<U8*>(b[1]) - static_cast<U8*>(b[2]), 1008);
    for (int i : order) cl_free(b[i]);
    EXPECT_EQ(ClFreeMemorySize(), whole);
    // One block again: the whole region less its header fits.
    void* all = cl_malloc((U32)whole);
    EXPECT_NE(all, nullptr) << order[0] << order[1] << order[2];
    void* p = nullptr;
    ClReleaseHeap(&p);
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(Heap, FirstFitReusesAGapAndAFreedBlockIsFreedOnce) {
  ASSERT_TRUE(ClSetHeap(s_region, 4096));
  void* a = cl_malloc(100);
  void* b = cl_malloc(100);
  void* c = cl_malloc(100);
  cl_free(b);
  const int free1 = ClFreeMemorySize();
  cl_free(b);  // already free: ignored
  EXPECT_EQ(ClFreeMemorySize(), free1);
  void* d = cl_malloc(50);
  EXPECT_GE(d, b) << "the gap left by b is found first";
  EXPECT_LT(static_cast<U8*>(d), static_cast<U8*>(b) + 112);
  cl_free(a);
  cl_free(c);
  cl_free(d);
  EXPECT_EQ(ClFreeMemorySize(), 4088);
}

TEST_F(Heap, ARequestBeyondTheRegionIsNullWithoutALook) {
  ASSERT_TRUE(ClSetHeap(s_region, 4096));
  EXPECT_FALSE(cl_chkmalloc(4096));
  EXPECT_TRUE(cl_chkmalloc(4088));
  EXPECT_EQ(cl_malloc(4096), nullptr);
  EXPECT_EQ(cl_malloc(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(ClHeapUnitsAllocated(), 0u);
}

// Out of room in a fragmented region: the request is null and the heap
// goes on (a full region used to reset the unit).
TEST_F(Heap, AFragmentedRegionRefusesALargeRequestAndGoesOn) {
  ASSERT_TRUE(ClSetHeap(s_region, 4096));
  std::vector<void*> blocks;
  while (void* p = cl_malloc(200)) blocks.push_back(p);
  ASSERT_GT(blocks.size(), 10u);
  for (size_t i = 0; i < blocks.size(); i += 2) cl_free(blocks[i]);
  EXPECT_GT(ClFreeMemorySize(), 1000);
  EXPECT_EQ(cl_malloc(400), nullptr) << "no gap is large enough";
  EXPECT_NE(cl_malloc(200), nullptr);
  EXPECT_EQ(FatalLog(), "");
  EXPECT_GT(ClHeapMaxUnitsAllocated(), ClHeapUnitsAllocated());
}

TEST_F(HeapDeathTest, CallsWithoutARegionOrWithNothingAreFatal) {
  struct Case {
    const char* text;
    void (*call)();
  } cases[] = {
      {"Heap ptr is NULL", [] { cl_malloc(8); }},
      {"Heap ptr is NULL", [] { cl_free(s_region + 8); }},
      {"request 0 bytes",
       [] {
         ClSetHeap(s_region, 4096);
         cl_malloc(0);
       }},
      {"ptr is NULL",
       [] {
         ClSetHeap(s_region, 4096);
         cl_free(nullptr);
       }},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(c.call(), ::testing::ExitedWithCode(10), "") << c.text;
    const std::string log = FatalLog();
    EXPECT_NE(log.find(std::string("error: ") + c.text + " in ClMalloc at "), std::string::npos) << log;
    std::filesystem::remove(m_dir + "/FATAL.LOG");
  }
}

// A broken free list is fatal after the list is written to the log. The
// region's first block is the free one (tails are handed out); its next
// field is the first word of the region.
TEST_F(HeapDeathTest, ABrokenFreeListIsFatalAfterItsDump) {
  struct Case {
    const char* text;
    U32 next;
  } cases[] = {
      {"null ptr in free list", 0},
      {"invalid ptr free list", 0x7FFFFFFF},
      {"wrapped around free list", 1},  // the block points to itself
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          LogToStderr();
          ClSetHeap(s_region, 4096);
          cl_malloc(3000);
          memcpy(s_region, &c.next, 4);
          cl_malloc(2000);
        },
        ::testing::ExitedWithCode(10), "Free List")
        << c.text;
    const std::string log = FatalLog();
    EXPECT_NE(log.find(std::string("error: ") + c.text + " in ClMalloc at "), std::string::npos) << log;
    std::filesystem::remove(m_dir + "/FATAL.LOG");
  }
}
