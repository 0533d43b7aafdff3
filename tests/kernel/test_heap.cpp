// The program heap: partition choice and fallback, waiting for a block,
// resizing, fatal sizes, refused frees and the disposal of handled mail.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kernel/h_memory.h"
#include "kernel/l_clock.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mem.h"
#include "kernel/l_sema.h"
#include "pelvar_test.h"

namespace {

// Checks the heap through its public calls, using free-block counts and the partition number of a
// block as evidence. The table of usable sizes and counts gives the expected layout, and a
// partition's number is its index there plus one. Tests take blocks, compare L_MEM_Available
// before and after, and so detect a leak, a wrong partition or a free that should have been
// ignored. Fatal requests run in child processes, whose exit code, output and log file are
// examined from outside.
struct Partition {
  U32 usable;
  U32 count;
};
// Sizes must stay ascending and in partition order: partition m is read as kPartitions[m - 1].
constexpr Partition kPartitions[8] = {{44, 2700},  {168, 1000}, {1024, 80},  {4096, 600},
                                      {8796, 250}, {16384, 15}, {65536, 10}, {960096, 8}};

class Heap : public ::testing::Test {
 protected:
  void SetUp() override { m_dir = pelvar_test_base(); }
  void TearDown() override {
    // The error code keeps a failed clean-up from throwing.
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  std::string FatalLog() const { return pelvar_test_read(m_dir + "/FATAL.LOG"); }
  std::string m_dir;
};

using HeapDeathTest = Heap;

// Takes every block of every partition; returns them in order of taking.
std::vector<void*> TakeEverything() {
  // A request for 1 byte fits everywhere, so the partitions drain from 1 to 8 and the last
  // pointers taken belong to partition 8.
  std::vector<void*> all;
  while (void* p = H_MEMORY_pvMallocNoWait(1)) all.push_back(p);
  return all;
}

// Log lines go to standard output; a dying child shows them on standard error.
void LogToStderr() { dup2(2, 1); }

}  // namespace

TEST_F(Heap, RequestTakesSmallestFittingPartition) {
  struct Case {
    U32 size;
    MAP map;
  };
  // Each limit is paired with the next size up: 44 stays in partition 1, 45 moves to 2. A size of
  // 0 still gets a block.
  const Case cases[] = {{0, 1},     {1, 1},     {44, 1},    {45, 2},    {168, 2},   {169, 3},
                        {1024, 3},  {1025, 4},  {4096, 4},  {4097, 5},  {8796, 5},  {8797, 6},
                        {16384, 6}, {16385, 7}, {65536, 7}, {65537, 8}, {960096, 8}};
  for (const Case& c : cases) {
    void* p = H_MEMORY_pvMalloc(c.size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(H_MEMORY_mapOfBlock(p), c.map) << c.size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << c.size;
    H_MEMORY_vFree(p);
  }
  // The kernel partitions: usable bytes plus the prefix, in whole 16 bytes.
  for (MAP m = 1; m <= 8; ++m) {
    // The two bounds leave one multiple of 16: for 44 usable bytes the block lies from 60 to 75,
    // hence 64.
    U32 block = static_cast<U32>(L_MEM_GetBlockSize(m));
    EXPECT_GE(block, kPartitions[m - 1].usable + 16) << m;
    EXPECT_LT(block, kPartitions[m - 1].usable + 32) << m;
    EXPECT_EQ(block % 16, 0u) << m;
    // Every block taken above was freed again, so the full counts must be back.
    EXPECT_EQ(L_MEM_Available(m), static_cast<ERC>(kPartitions[m - 1].count)) << m;
  }
}

TEST_F(Heap, FullUsableBytesOfABlockLeaveItsNeighbourIntact) {
  for (const Partition& part : kPartitions) {
    void* a = H_MEMORY_pvMalloc(part.usable);
    void* b = H_MEMORY_pvMalloc(part.usable);
    // Filling a to its last usable byte would damage b's bookkeeping if the sizes overlapped; the
    // lookup and the frees below would then go wrong.
    memset(a, 0xFF, part.usable);
    memset(b, 0xFF, part.usable);
    EXPECT_EQ(H_MEMORY_mapOfBlock(a), H_MEMORY_mapOfBlock(b));
    MAP map = H_MEMORY_mapOfBlock(a);
    ERC before = L_MEM_Available(map);
    H_MEMORY_vFree(b);
    H_MEMORY_vFree(a);
    EXPECT_EQ(L_MEM_Available(map), before + 2) << part.usable;
  }
}

TEST_F(Heap, ExhaustedPartitionFallsBackToLargerOnes) {
  std::vector<void*> small;
  // 2700 is the whole of partition 1, so the next small request finds it empty.
  for (U32 i = 0; i < 2700; ++i) {
    void* p = H_MEMORY_pvMallocNoWait(44);
    ASSERT_EQ(H_MEMORY_mapOfBlock(p), 1);
    small.push_back(p);
  }
  EXPECT_EQ(L_MEM_Available(1), 0);
  // Even the call that may wait takes a larger block at once while one is free.
  void* fallback = H_MEMORY_pvMalloc(20);
  EXPECT_EQ(H_MEMORY_mapOfBlock(fallback), 2);
  EXPECT_EQ(H_MEMORY_mapOfBlock(H_MEMORY_pvMallocNoWait(44)), 2);
  EXPECT_EQ(H_MEMORY_mapOfBlock(H_MEMORY_pvMallocExternal(44)), 2);
  H_MEMORY_vFree(small[7]);
  // small[7] is the only free block in partition 1, so the very same pointer must return.
  EXPECT_EQ(H_MEMORY_pvMalloc(30), small[7]) << "the fitting partition again first";
}

TEST_F(Heap, AllExhaustedNoWaitFailsAndMallocWaitsForSmallestFit) {
  std::vector<void*> all = TakeEverything();
  U32 total = 0;
  // The counts add up to 4663 blocks.
  for (const Partition& p : kPartitions) total += p.count;
  ASSERT_EQ(all.size(), total);
  EXPECT_EQ(H_MEMORY_pvMallocNoWait(44), nullptr);
  EXPECT_EQ(H_MEMORY_pvMallocExternal(10), nullptr) << "outside input never waits";

  std::atomic<void*> got{nullptr};
  // All partitions are empty, so this call blocks; it needs its own thread because the test thread
  // does the freeing.
  std::thread waiter([&] { got = H_MEMORY_pvMalloc(20); });
  L_CLOCK_Sleep(150);
  EXPECT_EQ(got.load(), nullptr);
  // A free into a larger partition does not serve a small request.
  void* big = all.back();
  ASSERT_EQ(H_MEMORY_mapOfBlock(big), 8);
  H_MEMORY_vFree(big);
  L_CLOCK_Sleep(150);
  EXPECT_EQ(got.load(), nullptr);
  // Index 100 lies within the first 2700 blocks, all from partition 1, which is where a 20-byte
  // request waits.
  void* small = all[100];
  ASSERT_EQ(H_MEMORY_mapOfBlock(small), 1);
  H_MEMORY_vFree(small);
  waiter.join();
  EXPECT_EQ(got.load(), small);
}

TEST_F(Heap, ReallocKeepsTheBlockOrMovesTheContents) {
  auto* p = static_cast<U8*>(H_MEMORY_pvMalloc(40));
  // Fills all 44 usable bytes, not just the 40 requested, because a move carries over the whole
  // usable part.
  for (int i = 0; i < 44; ++i) p[i] = static_cast<U8>(i + 1);
  // 30 and 44 both still belong to partition 1, so the block stays where it is.
  EXPECT_EQ(H_MEMORY_pvRealloc(p, 30), p);
  EXPECT_EQ(H_MEMORY_pvRealloc(p, 44), p);
  ERC freeSmall = L_MEM_Available(1);
  auto* q = static_cast<U8*>(H_MEMORY_pvRealloc(p, 100));
  ASSERT_NE(q, p);
  EXPECT_EQ(H_MEMORY_mapOfBlock(q), 2);
  for (int i = 0; i < 44; ++i) ASSERT_EQ(q[i], i + 1) << i;
  EXPECT_EQ(L_MEM_Available(1), freeSmall + 1) << "the old block is freed";

  // Shrinking to a smaller partition keeps what fits.
  for (int i = 0; i < 168; ++i) q[i] = static_cast<U8>(200 - i);
  // 44 bytes survive although 10 were asked for: the copy is limited by the smaller block's usable
  // size, not by the request.
  auto* r = static_cast<U8*>(H_MEMORY_pvRealloc(q, 10));
  EXPECT_EQ(H_MEMORY_mapOfBlock(r), 1);
  for (int i = 0; i < 44; ++i) ASSERT_EQ(r[i], 200 - i) << i;

  // A null pointer makes it a plain allocation; 2000 bytes land in partition 4.
  void* fresh = H_MEMORY_pvRealloc(nullptr, 2000);
  EXPECT_EQ(H_MEMORY_mapOfBlock(fresh), 4);
}

TEST_F(Heap, ReallocRefusesWhatIsNoHeapBlock) {
  // Memory of the caller's own (a stack array, a block's inside) is left as
  // it is: nothing is allocated or freed, and its contents stay the caller's.
  char own[32] = "the caller's data";
  auto* block = static_cast<U8*>(H_MEMORY_pvMalloc(100));
  memset(block, 0x5A, 168);
  // Partition 2 holds block itself, while 1 and 4 are where requests for 10 and 2000 bytes would
  // allocate.
  ERC before[3] = {L_MEM_Available(1), L_MEM_Available(2), L_MEM_Available(4)};
  // block + 16 is aligned like a real block, so alignment alone cannot be what tells them apart.
  for (void* p : {static_cast<void*>(own), static_cast<void*>(block + 16), static_cast<void*>(block + 1)}) {
    EXPECT_EQ(H_MEMORY_pvRealloc(p, 2000), nullptr) << p;
    EXPECT_EQ(H_MEMORY_pvRealloc(p, 10), nullptr) << p;
  }
  EXPECT_STREQ(own, "the caller's data");
  for (int i = 0; i < 168; ++i) ASSERT_EQ(block[i], 0x5A) << i;
  EXPECT_EQ(L_MEM_Available(1), before[0]);
  EXPECT_EQ(L_MEM_Available(2), before[1]);
  EXPECT_EQ(L_MEM_Available(4), before[2]);
}

TEST_F(Heap, CallocClearsTheProduct) {
  auto* dirty = static_cast<U8*>(H_MEMORY_pvMalloc(1024));
  memset(dirty, 0xAA, 1024);
  H_MEMORY_vFree(dirty);
  auto* p = static_cast<U8*>(H_MEMORY_pvCalloc(256, 4));
  // Getting the same block back proves that the zeros below come from clearing, not from unused
  // memory.
  ASSERT_EQ(p, dirty);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(p[i], 0) << i;
}

// The DeathTest suffix makes googletest run this suite ahead of the others. 960097 is one byte
// above the largest usable size.
TEST_F(HeapDeathTest, RequestAboveLargestBlockIsFatal) {
  const char* text = "error: Requesting a partition that is too large in";
  EXPECT_EXIT((LogToStderr(), H_MEMORY_pvMalloc(960097)), ::testing::ExitedWithCode(10), text);
  EXPECT_EXIT((LogToStderr(), H_MEMORY_pvMallocNoWait(960097)), ::testing::ExitedWithCode(10), text);
  EXPECT_EXIT((LogToStderr(), H_MEMORY_pvCalloc(960097, 1)), ::testing::ExitedWithCode(10), text);
  // The inner block is valid, so only the new size can end the process.
  EXPECT_EXIT((LogToStderr(), H_MEMORY_pvRealloc(H_MEMORY_pvMalloc(10), 960097)), ::testing::ExitedWithCode(10), text);
  // The children wrote this log to the shared directory, so it outlives them and the parent can
  // read it.
  EXPECT_NE(FatalLog().find("error: Requesting a partition that is too large in"), std::string::npos) << FatalLog();
}

TEST_F(HeapDeathTest, CallocWhoseProductWrapsIsFatalNotSmall) {
  // 65,536 x 65,537 wraps to 65,536 in 32 bits: a block of 64 KiB for a
  // 4 GiB request would be overrun at once.
  EXPECT_EXIT((LogToStderr(), H_MEMORY_pvCalloc(65536, 65537)), ::testing::ExitedWithCode(10),
              "Requesting a partition that is too large");
}

TEST_F(Heap, ExternalSizesAboveLargestBlockGetNull) {
  EXPECT_EQ(H_MEMORY_pvMallocExternal(960097), nullptr);
  // Adding even a small prefix to this size in 32 bits would wrap to a tiny number; it has to be
  // refused as too large.
  EXPECT_EQ(H_MEMORY_pvMallocExternal(0xFFFFFFFFu), nullptr);
  void* p = H_MEMORY_pvMallocExternal(960096);
  EXPECT_EQ(H_MEMORY_mapOfBlock(p), 8);
  H_MEMORY_vFree(p);
  // Unlike the other calls, the external one refuses without a fatal entry.
  EXPECT_EQ(FatalLog(), "");
}

TEST_F(Heap, StrangeFreesChangeNothing) {
  void* p = H_MEMORY_pvMalloc(44);
  ERC before = L_MEM_Available(1);
  int onStack = 0;
  H_MEMORY_vFree(static_cast<U8*>(p) + 1);
  H_MEMORY_vFree(static_cast<U8*>(p) + 16);
  H_MEMORY_vFree(&onStack);
  H_MEMORY_vFree(nullptr);
  EXPECT_EQ(L_MEM_Available(1), before);
  // Partitions count from 1, so 0 can stand for "not a block".
  EXPECT_EQ(H_MEMORY_mapOfBlock(&onStack), 0);
  EXPECT_EQ(H_MEMORY_mapOfBlock(static_cast<U8*>(p) + 1), 0);
  EXPECT_EQ(H_MEMORY_mapOfBlock(nullptr), 0);
  H_MEMORY_vFree(p);
  EXPECT_EQ(L_MEM_Available(1), before + 1);
  // The block is already free; counting it twice would offer one block to two owners.
  H_MEMORY_vFree(p);
  EXPECT_EQ(L_MEM_Available(1), before + 1) << "a second free counts nothing";
}

TEST_F(Heap, DumpMailFreesOrAcknowledges) {
  constexpr SEMA kAck = 50;
  auto* msg = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  MAP map = H_MEMORY_mapOfBlock(msg);
  // Counted while msg is held: unchanged means the block was kept, one more means it was freed.
  ERC before = L_MEM_Available(map);
  msg->msghdr.sema = kAck;
  // Makes the semaphore pending first, so the zero-tick wait succeeds only if the dump signalled
  // it.
  L_SEMA_SetPending(kAck);
  H_MEMORY_vDumpMail(msg);
  EXPECT_EQ(L_SEMA_WaitTicks(kAck, 0), 0) << "the waiting sender is told";
  EXPECT_EQ(L_MEM_Available(map), before) << "the block stays the sender's";

  // With no semaphore in the header nobody waits for an answer, and the dump frees the block
  // instead.
  msg->msghdr.sema = 0;
  H_MEMORY_vDumpMail(msg);
  EXPECT_EQ(L_MEM_Available(map), before + 1);
  // The earlier wait used up the one signal, so a success here would mean this dump had signalled
  // too.
  EXPECT_EQ(L_SEMA_WaitTicks(kAck, 0), -1);
  H_MEMORY_vDumpMail(nullptr);
}
