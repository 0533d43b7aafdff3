// The program heap: eight kernel partitions of fixed-size blocks carved from
// one static area at the first allocation. Every block starts with a 16-byte
// prefix whose first 4 bytes hold its partition number (little-endian), so a
// block can be freed, acknowledged or resized knowing only its address; the
// prefix keeps the caller's pointer 16-byte aligned, as are all block sizes.
#include "kernel/h_memory.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <mutex>

#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mem.h"
#include "kernel/l_once.h"

namespace {

constexpr U32 PREFIX_BYTES = 16;

constexpr U32 BlockBytes(U32 usable) { return (usable + PREFIX_BYTES + 15u) / 16u * 16u; }

// One partition of the heap as carved from the area.
struct MAP_CONFIG {
  U8* partition_body;   // the memory of the partition
  U32 partition_size;   // bytes per block, prefix included
  U32 partition_count;  // blocks
};

// The partitions by usable size, smallest first.
struct MAP_LIST {
  U32 partition_size;  // usable bytes per block
  MAP map;
  const MAP_CONFIG* config;
};

struct HEAP_ROW {
  U32 usable;
  U32 count;
};

constexpr HEAP_ROW s_rows[NUM_MAPS] = {
    {44, 2700}, {168, 1000}, {1024, 80}, {4096, 600}, {8796, 250}, {16384, 15}, {65536, 10}, {960096, 8},
};

constexpr size_t AreaBytes() {
  size_t total = 0;
  for (const HEAP_ROW& r : s_rows) total += static_cast<size_t>(BlockBytes(r.usable)) * r.count;
  return total;
}

constexpr size_t AREA_BYTES = AreaBytes();
static_assert(AREA_BYTES % 16 == 0);
static_assert(H_MEMORY_MAX_BLOCK == 960096);

alignas(16) U8 s_area[AREA_BYTES];
MAP_CONFIG s_config[NUM_MAPS];
MAP_LIST s_list[NUM_MAPS];
int s_listCount = 0;
L_ONCE s_heapOnce;

void SetUp() {
  U8* body = s_area;
  for (int i = 0; i < NUM_MAPS; ++i) {
    const HEAP_ROW& r = s_rows[i];
    MAP_CONFIG& c = s_config[i];
    c = {body, BlockBytes(r.usable), r.count};
    body += static_cast<size_t>(c.partition_size) * c.partition_count;
    if (c.partition_size == 0 || c.partition_count == 0) continue;
    ERC map = L_MEM_Create(c.partition_body, c.partition_size, c.partition_count);
    if (map <= 0) {
      log_me("heap partition of %d bytes not created: %d", static_cast<int>(r.usable), map);
      continue;
    }
    s_list[s_listCount++] = {r.usable, map, &c};
  }
  // Smallest usable size first (insertion sort of at most eight entries).
  for (int i = 1; i < s_listCount; ++i) {
    MAP_LIST e = s_list[i];
    int j = i;
    for (; j > 0 && s_list[j - 1].partition_size > e.partition_size; --j) s_list[j] = s_list[j - 1];
    s_list[j] = e;
  }
}

void Ready() { s_heapOnce.Run(SetUp); }

// TRUE when a caller's pointer can be a block of the area: its prefix lies
// inside the area.
bool InArea(const void* pvPointer) {
  auto p = reinterpret_cast<uintptr_t>(pvPointer);
  auto a = reinterpret_cast<uintptr_t>(s_area);
  return p >= a + PREFIX_BYTES && p <= a + AREA_BYTES;
}

// The list index of the smallest partition whose blocks hold u32Size bytes,
// or -1 when the request is larger than the largest block.
int FirstFit(U64 u64Size) {
  for (int i = 0; i < s_listCount; ++i)
    if (s_list[i].partition_size >= u64Size) return i;
  return -1;
}

[[noreturn]] void TooLarge() {
  L_LOG_vRecordFatal(__FILE__, __LINE__, "Requesting a partition that is too large");
  L_LOG_vReset();
}

// Stamps a block taken from a partition and returns the caller's pointer.
void* Stamp(void* block, MAP map) {
  U8* b = static_cast<U8*>(block);
  memset(b, 0, PREFIX_BYTES);
  b[0] = static_cast<U8>(map);
  b[1] = static_cast<U8>(map >> 8);
  b[2] = static_cast<U8>(map >> 16);
  b[3] = static_cast<U8>(map >> 24);
  return b + PREFIX_BYTES;
}

// Takes a block without waiting from the list entry `first` or, when it is
// exhausted, from the next larger ones; null when all are exhausted.
void* TakeFrom(int first) {
  for (int i = first; i < s_listCount; ++i) {
    if (void* b = L_MEM_Allocate(s_list[i].map)) return Stamp(b, s_list[i].map);
  }
  return nullptr;
}

const MAP_LIST* Entry(MAP map) {
  for (int i = 0; i < s_listCount; ++i)
    if (s_list[i].map == map) return &s_list[i];
  return nullptr;
}

// The heap partition of a caller's pointer, or 0 when it is no block start
// of the heap.
MAP BlockMap(const void* pvPointer) {
  if (!InArea(pvPointer)) return 0;
  const U8* b = static_cast<const U8*>(pvPointer) - PREFIX_BYTES;
  const MAP_LIST* e = Entry(b[0]);
  if (!e) return 0;
  const MAP_CONFIG& c = *e->config;
  size_t span = static_cast<size_t>(c.partition_size) * c.partition_count;
  if (b < c.partition_body || b >= c.partition_body + span) return 0;
  if (static_cast<size_t>(b - c.partition_body) % c.partition_size != 0) return 0;
  return e->map;
}

void* Malloc(U64 u64Size) {
  int first = FirstFit(u64Size);
  if (first < 0) TooLarge();
  if (void* p = TakeFrom(first)) return p;
  // Every fitting partition is exhausted: wait for the smallest fitting one.
  MAP map = s_list[first].map;
  return Stamp(L_MEM_AllocateWait(map), map);
}

void* MallocNoWait(U32 u32Size) {
  int first = FirstFit(u32Size);
  if (first < 0) TooLarge();
  if (void* p = TakeFrom(first)) return p;
  if (void* b = L_MEM_Allocate(s_list[first].map)) return Stamp(b, s_list[first].map);
  return nullptr;
}

}  // namespace

void* H_MEMORY_pvMalloc(U32 u32Size) {
  Ready();
  return Malloc(u32Size);
}

void* H_MEMORY_pvMallocNoWait(U32 u32Size) {
  Ready();
  return MallocNoWait(u32Size);
}

void* H_MEMORY_pvMallocExternal(U32 u32Size) {
  Ready();
  if (FirstFit(u32Size) < 0) return nullptr;
  return MallocNoWait(u32Size);
}

void* H_MEMORY_pvCalloc(U32 u32NumElements, U32 u32Size) {
  Ready();
  // The product is taken in 64 bits: a count and size whose 32-bit product
  // wraps would otherwise get a block far smaller than asked for.
  U64 bytes = static_cast<U64>(u32NumElements) * u32Size;
  void* p = Malloc(bytes);
  memset(p, 0, static_cast<size_t>(bytes));
  return p;
}

void* H_MEMORY_pvRealloc(void* pvPointer, U32 u32Size) {
  Ready();
  if (!pvPointer) return Malloc(u32Size);
  int first = FirstFit(u32Size);
  if (first < 0) TooLarge();
  MAP own = BlockMap(pvPointer);
  if (own == 0) {
    log_me("H_MEMORY_pvRealloc: %p is no heap block", pvPointer);
    return nullptr;
  }
  if (s_list[first].map == own) return pvPointer;
  void* fresh = Malloc(u32Size);
  U32 keep = std::min(Entry(own)->partition_size, Entry(H_MEMORY_mapOfBlock(fresh))->partition_size);
  memcpy(fresh, pvPointer, keep);
  H_MEMORY_vFree(pvPointer);
  return fresh;
}

void H_MEMORY_vFree(void* pvPointer) {
  if (!pvPointer) return;
  Ready();
  if (!InArea(pvPointer)) {
    log_me("H_MEMORY_vFree: %p is no heap block", pvPointer);
    return;
  }
  U8* b = static_cast<U8*>(pvPointer) - PREFIX_BYTES;
  ERC rc = L_MEM_Free(b[0], b);
  if (rc != lsSUCCESS) log_me("H_MEMORY_vFree: %p refused by partition %d: %d", pvPointer, b[0], rc);
}

void H_MEMORY_vDumpMail(void* pMsg) {
  if (!pMsg) return;
  if (static_cast<RTXCMSG*>(pMsg)->sema != 0)
    L_MBOX_AckMessage(pMsg);
  else
    H_MEMORY_vFree(pMsg);
}

MAP H_MEMORY_mapOfBlock(const void* pvPointer) {
  if (!pvPointer) return 0;
  Ready();
  return BlockMap(pvPointer);
}
