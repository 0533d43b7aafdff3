// The lake chart library's heap: every allocation of the library comes from
// one region the application lends it (ClSetHeap) and takes back
// (ClReleaseHeap). A circular, address-ordered free list of blocks in 8-byte
// units, first fit from where the last search ended, tail splitting and
// coalescing on free.
#pragma once

#include <stddef.h>

#include "kernel/l_types.h"

typedef int CL_BOOL;

// Installs the region (refused: null, 15 bytes or less, or a heap already
// installed).
CL_BOOL ClSetHeap(void* pRegion, U32 u32Bytes);
// Hands the region back (its start into *ppRegion) and forgets it; blocks
// still allocated are abandoned with it. Always true.
CL_BOOL ClReleaseHeap(void** ppRegion);
// The bytes not handed out, less one header; 0 without a heap.
int ClFreeMemorySize(void);
// Whether a request of that many bytes could ever fit the region (it does
// not look at free space).
CL_BOOL cl_chkmalloc(U32 u32Bytes);
// A block of at least u32Bytes, 8-byte aligned relative to the region;
// null when no free block is large enough (the region is exhausted or
// fragmented) or the request exceeds the region. A request while no region
// is installed, a request of 0 bytes and a corrupted free list are fatal.
void* cl_malloc(U32 u32Bytes);
void* lm_malloc(U32 u32Bytes);
// Gives a block back. Null, no region and a corrupted list are fatal; a
// block that is already free is ignored.
void cl_free(void* p);
// Writes the heap and its free list to the log, then waits 2 s.
void ClDumpFreeList(void);

// For tests and diagnostics: units handed out (headers included) and the
// most that were at once.
U32 ClHeapUnitsAllocated(void);
U32 ClHeapMaxUnitsAllocated(void);
// For the benchmarks: called after every cl_malloc (the block, null when
// refused, and the bytes asked) and before every cl_free (bytes 0); null
// stops it.
typedef void (*ClHeapTrace)(void* p, U32 u32Bytes);
void ClHeapSetTrace(ClHeapTrace pfn);

// Frees p when it is not null: the library's own tidy-up paths.
inline void cl_free_if(void* p) {
  if (p != nullptr) cl_free(p);
}
