// The program heap under load: allocate and free in partition 1 while 90 %
// of its 2,700 blocks are held, beside malloc and free with as many blocks
// of that size held.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <vector>

#include "kernel/h_memory.h"
#include "kernel/l_mem.h"

namespace {

constexpr U32 kSmallBlocks = 2700;
constexpr U32 kHeld = kSmallBlocks * 9 / 10;

// Holds 90 % of partition 1: the first blocks in a row, or every tenth block
// left free so that free blocks lie scattered over the partition.
std::vector<void*> Fill(bool scattered) {
  std::vector<void*> all;
  for (U32 i = 0; i < kSmallBlocks; ++i) all.push_back(H_MEMORY_pvMallocNoWait(44));
  std::vector<void*> held;
  for (U32 i = 0; i < kSmallBlocks; ++i) {
    bool keep = scattered ? (i % 10 != 9) : (i < kHeld);
    if (keep)
      held.push_back(all[i]);
    else
      H_MEMORY_vFree(all[i]);
  }
  return held;
}

void Release(std::vector<void*>& held) {
  for (void* p : held) H_MEMORY_vFree(p);
  held.clear();
}

void BM_HeapAllocFreePartition1At90(benchmark::State& state) {
  std::vector<void*> held = Fill(state.range(0) != 0);
  for (auto _ : state) {
    void* p = H_MEMORY_pvMalloc(40);
    benchmark::DoNotOptimize(static_cast<const void*>(p));
    H_MEMORY_vFree(p);
  }
  state.counters["free_blocks"] = L_MEM_Available(1);
  Release(held);
}
BENCHMARK(BM_HeapAllocFreePartition1At90)->Arg(0)->Arg(1)->ArgName("scattered");

void BM_BaselineMallocFree(benchmark::State& state) {
  std::vector<void*> held;
  for (U32 i = 0; i < kHeld; ++i) held.push_back(malloc(44));
  for (auto _ : state) {
    void* p = malloc(40);
    benchmark::DoNotOptimize(static_cast<const void*>(p));
    free(p);
  }
  for (void* p : held) free(p);
}
BENCHMARK(BM_BaselineMallocFree);

// A burst of 64 messages taken and then freed in the order of taking, as a
// busy mailbox does.
void BM_HeapBurstPartition1At90(benchmark::State& state) {
  std::vector<void*> held = Fill(true);
  void* burst[64];
  for (auto _ : state) {
    for (void*& p : burst) p = H_MEMORY_pvMalloc(40);
    for (void* p : burst) H_MEMORY_vFree(p);
  }
  state.SetItemsProcessed(state.iterations() * 64);
  Release(held);
}
BENCHMARK(BM_HeapBurstPartition1At90);

}  // namespace
