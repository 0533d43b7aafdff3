// Memory partitions: creation, first-free allocation, refused frees, waiting
// for a block and the dump.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kernel/l_clock.h"
#include "kernel/l_mem.h"
#include "kernel/l_task.h"
#include "pelvar_test.h"

namespace {

// Lays partitions over static buffers and checks numbering, block choice, refused frees, waiting
// and the dump. Each row of g_body holds four 32-byte blocks, 128 bytes, and stays the test's own
// memory. The Mem fixture sets up a fresh base before each test and removes its directory
// afterwards; the tests rely on partition numbers starting again at 1. For the termination test,
// WaitingTask blocks in an allocation while the global flags tell the main thread how far it got.
alignas(16) U8 g_body[8][4 * 32];

U64 NowMs() { return L_CLOCK_qwGetTimeInMillis(); }

class Mem : public ::testing::Test {
 protected:
  void SetUp() override { m_base = pelvar_test_base(); }
  void TearDown() override {
    // With an error code remove_all reports a failure there instead of throwing out of the
    // teardown.
    std::error_code ec;
    std::filesystem::remove_all(m_base, ec);
  }
  std::string m_base;
};

}  // namespace

TEST_F(Mem, CreateNumbersPartitionsAndRefusesBadArguments) {
  EXPECT_EQ(L_MEM_Create(nullptr, 32, 4), -lsMAP_INVALID);
  EXPECT_EQ(L_MEM_Create(g_body[0], 0, 4), -lsMAP_INVALID);
  EXPECT_EQ(L_MEM_Create(g_body[0], 32, 0), -lsMAP_INVALID);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(L_MEM_Create(g_body[i], 32, 4), i + 1);
  // The arguments are good, but all eight numbers are taken.
  EXPECT_EQ(L_MEM_Create(g_body[0], 32, 4), -lsMAP_NONE_AVAIL);
  EXPECT_EQ(L_MEM_GetBlockSize(3), 32);
  EXPECT_EQ(L_MEM_Available(3), 4);
  for (MAP bad : {0, 9, -1}) {
    EXPECT_EQ(L_MEM_GetBlockSize(bad), -lsMAP_INVALID);
    EXPECT_EQ(L_MEM_Available(bad), -lsMAP_INVALID);
    EXPECT_EQ(L_MEM_Allocate(bad), nullptr);
    EXPECT_EQ(L_MEM_Free(bad, g_body[0]), -lsMAP_INVALID);
  }
}

// A number in range that was never created is refused just like one out of range.
TEST_F(Mem, UnusedRecordIsNoPartition) {
  EXPECT_EQ(L_MEM_GetBlockSize(1), -lsMAP_INVALID);
  EXPECT_EQ(L_MEM_Allocate(1), nullptr);
  EXPECT_EQ(L_MEM_Free(1, g_body[0]), -lsMAP_INVALID);
}

TEST_F(Mem, AllocatesFirstFreeBlockAndRefusesStrangeFrees) {
  MAP m = L_MEM_Create(g_body[0], 32, 4);
  ASSERT_EQ(m, 1);
  std::vector<U8*> blocks;
  for (int i = 0; i < 4; ++i) {
    auto* p = static_cast<U8*>(L_MEM_Allocate(m));
    // Blocks lie end to end in address order, at offsets 0, 32, 64 and 96.
    ASSERT_EQ(p, g_body[0] + 32 * i);
    blocks.push_back(p);
  }
  EXPECT_EQ(L_MEM_Allocate(m), nullptr);
  EXPECT_EQ(L_MEM_Available(m), 0);

  // Not a block start, or outside the partition: refused, nothing changes.
  EXPECT_EQ(L_MEM_Free(m, blocks[1] + 1), -lsMAP_CROSSED);
  // Offset 128 is a multiple of 32, so only the check against the partition's end can refuse it.
  EXPECT_EQ(L_MEM_Free(m, g_body[0] + 4 * 32), -lsMAP_CROSSED);
  EXPECT_EQ(L_MEM_Free(m, g_body[1]), -lsMAP_CROSSED);
  EXPECT_EQ(L_MEM_Free(m, nullptr), -lsMAP_CROSSED);
  EXPECT_EQ(L_MEM_Available(m), 0);

  // Freeing twice counts once; the lowest free block is taken next.
  EXPECT_EQ(L_MEM_Free(m, blocks[2]), 0);
  EXPECT_EQ(L_MEM_Free(m, blocks[2]), 0);
  EXPECT_EQ(L_MEM_Available(m), 1);
  EXPECT_EQ(L_MEM_Free(m, blocks[1]), 0);
  EXPECT_EQ(L_MEM_Available(m), 2);
  // Block 2 was freed before block 1, yet block 1 comes first: the choice goes by address, not by
  // order of release.
  EXPECT_EQ(L_MEM_Allocate(m), blocks[1]);
  EXPECT_EQ(L_MEM_Allocate(m), blocks[2]);
  EXPECT_EQ(L_MEM_Allocate(m), nullptr);

  // Any thread may free any block.
  std::thread other([&] { EXPECT_EQ(L_MEM_Free(m, blocks[0]), 0); });
  other.join();
  EXPECT_EQ(L_MEM_Allocate(m), blocks[0]);
}

// Block numbers of frees for block sizes that are no power of two, and the
// heap's own: every block start is taken back, every other address refused.
TEST_F(Mem, FreesFindTheirBlockForAnyBlockSize) {
  static U8 body[3 * 960100];
  // Each size takes one of the eight partition numbers, so a ninth size would make the create
  // fail.
  const U32 sizes[] = {1, 3, 48, 172, 1028, 8800, 65540, 960100};
  for (U32 size : sizes) {
    SCOPED_TRACE(size);
    // The division drops a partial block: size 1028 gives 2801 blocks and leaves 872 bytes of the
    // body unused.
    MAP m = L_MEM_Create(body, size, sizeof body / size);
    ASSERT_GT(m, 0);
    const U32 count = sizeof body / size;
    std::set<U8*> picks;
    // Blocks at both ends and in the middle. The set drops repeats, as with 3 blocks, where 0, 1,
    // 1, 1, 2 becomes 0, 1, 2, and keeps address order for the allocations below.
    for (U32 i : {0u, 1u, count / 2, count - 2, count - 1}) picks.insert(body + static_cast<size_t>(i) * size);
    for (U32 i = 0; i < count; ++i) ASSERT_NE(L_MEM_Allocate(m), nullptr);
    for (U8* p : picks) {
      // With one-byte blocks p + 1 is itself a block start, so there is no inner address to
      // refuse.
      if (size > 1) {
        EXPECT_EQ(L_MEM_Free(m, p + 1), -lsMAP_CROSSED);
        EXPECT_EQ(L_MEM_Free(m, p + size - 1), -lsMAP_CROSSED);
      }
      EXPECT_EQ(L_MEM_Free(m, p), 0);
    }
    EXPECT_EQ(L_MEM_Available(m), static_cast<ERC>(picks.size()));
    for (U8* p : picks) EXPECT_EQ(L_MEM_Allocate(m), p);  // in block order
    // The address just after the last whole block, which for most of these sizes still lies inside
    // body.
    EXPECT_EQ(L_MEM_Free(m, body + static_cast<size_t>(count) * size), -lsMAP_CROSSED);
  }
}

TEST_F(Mem, TimedWaitExpiresOrTakesTheFreedBlock) {
  MAP m = L_MEM_Create(g_body[0], 32, 1);
  ASSERT_GT(m, 0);
  void* only = L_MEM_Allocate(m);
  ASSERT_NE(only, nullptr);
  U64 t0 = NowMs();
  EXPECT_EQ(L_MEM_AllocateWaitTicks(m, 100), nullptr);
  EXPECT_GE(NowMs() - t0, 95u);
  EXPECT_EQ(L_MEM_AllocateWaitTicks(m, 0), nullptr);

  std::thread freer([&] {
    L_CLOCK_Sleep(50);
    L_MEM_Free(m, only);
  });
  // The partition has a single block, so the wait can only succeed with the one the other thread
  // frees.
  EXPECT_EQ(L_MEM_AllocateWaitSeconds(m, 20), only);
  freer.join();
}

TEST_F(Mem, EveryWaiterGetsABlockFromOneFreeEach) {
  MAP m = L_MEM_Create(g_body[0], 32, 2);
  ASSERT_GT(m, 0);
  void* a = L_MEM_Allocate(m);
  void* b = L_MEM_Allocate(m);
  std::atomic<int> served{0};
  std::vector<void*> got(2, nullptr);
  std::thread w1([&] {
    // Each waiter writes its own element, and the main thread reads them only after both joins, so
    // no lock is needed.
    got[0] = L_MEM_AllocateWait(m);
    served++;
  });
  std::thread w2([&] {
    got[1] = L_MEM_AllocateWait(m);
    served++;
  });
  // Time for both threads to block; with both blocks out, neither may have been served.
  L_CLOCK_Sleep(100);
  EXPECT_EQ(served.load(), 0);
  L_MEM_Free(m, a);
  L_MEM_Free(m, b);
  w1.join();
  w2.join();
  EXPECT_EQ(served.load(), 2);
  EXPECT_NE(got[0], got[1]);
  EXPECT_EQ(L_MEM_Available(m), 0);
}

namespace {
std::atomic<bool> g_waiting{false};
std::atomic<bool> g_returned{false};
std::atomic<bool> g_ended{false};
MAP g_map = 0;

// Tells the end of a thread apart from a normal return of its function: the destructor of the
// thread's own copy sets g_ended even when the function is cut short.
struct EndMark {
  EndMark() : armed(true) {}
  ~EndMark() {
    if (armed) g_ended = true;
  }
  bool armed;
};
thread_local EndMark t_endMark;

void WaitingTask() {
  // This read also makes the thread construct its t_endMark; unused, it might never exist and its
  // destructor would not run.
  EXPECT_TRUE(t_endMark.armed);  // its destructor marks the end of the thread
  g_waiting = true;
  L_MEM_AllocateWait(g_map);
  g_returned = true;
}
}  // namespace

TEST_F(Mem, TerminatedWaiterEndsSoonAndLeavesPartitionUsable) {
  constexpr TASK kTask = 35;
  TaskParams[kTask - 1].TParamStartFunction = WaitingTask;
  g_map = L_MEM_Create(g_body[0], 32, 1);
  ASSERT_GT(g_map, 0);
  void* only = L_MEM_Allocate(g_map);
  ASSERT_EQ(L_TASK_Start(kTask), 0);
  while (!g_waiting) L_CLOCK_Sleep(5);
  // g_waiting is set just before the allocation call, so allow time to get into the wait itself.
  L_CLOCK_Sleep(100);
  ASSERT_EQ(L_TASK_Terminate(kTask), 0);
  for (int i = 0; i < 500 && !g_ended; ++i) L_CLOCK_Sleep(10);
  EXPECT_TRUE(g_ended.load()) << "the waiter did not end within 5 s";
  EXPECT_FALSE(g_returned.load());
  EXPECT_EQ(L_MEM_Free(g_map, only), 0);
  // Succeeds only if the ended waiter left no lock held and did not take the freed block with it.
  EXPECT_EQ(L_MEM_AllocateWaitTicks(g_map, 1000), only);
}

TEST_F(Mem, DebugDumpShowsPartitionsAndOwners) {
  MAP m = L_MEM_Create(g_body[0], 32, 3);
  ASSERT_EQ(m, 1);
  L_MEM_Allocate(m);
  void* second = L_MEM_Allocate(m);
  L_MEM_Allocate(m);
  // Freeing the middle block leaves 1 available, and the dump should name owners for blocks 1 and
  // 3 but not 2.
  L_MEM_Free(m, second);
  testing::internal::CaptureStdout();
  L_MEM_Debug();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("memory block information (0 static 8 dynamic)\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  01 INVALID: available 1 size 32 max 3 mutex.lock 0\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" 70 MAINTHREAD     blk #1 owned by task #70 (MAINTHREAD)\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" 70 MAINTHREAD     blk #3 owned by task #70 (MAINTHREAD)\r\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("blk #2"), std::string::npos) << out;
  EXPECT_NE(out.find("  08 INVALID: available 0 size 0 max 0 mutex.lock 0\r\n"), std::string::npos) << out;
}
