// The program heap: eight partitions of fixed-size blocks.
#pragma once

#include "kernel/l_types.h"

// Usable bytes of the largest block.
constexpr U32 H_MEMORY_MAX_BLOCK = 960096;

// A block of at least u32Size usable bytes; waits when every fitting
// partition is exhausted. A request above the largest block is fatal.
void* H_MEMORY_pvMalloc(U32 u32Size);
// The same, but null instead of the final wait.
void* H_MEMORY_pvMallocNoWait(U32 u32Size);
// For sizes that come from outside input (network, cards, serial lines):
// null for a request above the largest block instead of a reset; otherwise
// as H_MEMORY_pvMallocNoWait.
void* H_MEMORY_pvMallocExternal(U32 u32Size);
void* H_MEMORY_pvCalloc(U32 u32NumElements, U32 u32Size);
void* H_MEMORY_pvRealloc(void* pvPointer, U32 u32Size);
void H_MEMORY_vFree(void* pvPointer);
// Acknowledges a handled message when its sender waits, else frees it.
void H_MEMORY_vDumpMail(void* pMsg);
// Partition of a heap block (1..8), 0 for null.
MAP H_MEMORY_mapOfBlock(const void* pvPointer);

U32* H_MMU_pu32AllocateNonCachedArea(U32 u32Size);
void H_MMU_vInit(void);
void H_MMU_vSetMTT(void);
void H_MMU_vDisableAll(void);
