// The program heap: eight partitions of fixed-size blocks. It sits with the
// kernel, whose mailboxes and directory walks take their blocks from it.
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
// A block of u32Size bytes holding the contents of pvPointer (as much as
// fits); pvPointer is freed when the contents moved. Null for null is a
// plain allocation. A pointer that is no heap block is refused: null, and
// the caller keeps its memory as it was.
void* H_MEMORY_pvRealloc(void* pvPointer, U32 u32Size);
void H_MEMORY_vFree(void* pvPointer);
// Acknowledges a handled message when its sender waits, else frees it.
void H_MEMORY_vDumpMail(void* pMsg);
// Partition of a heap block (1..8), 0 for null.
MAP H_MEMORY_mapOfBlock(const void* pvPointer);

