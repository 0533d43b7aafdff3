// The lake chart library's heap on the region the application lends it.
//
// Invariants: a block header is 8 bytes, {next free block, size in units
// including the header}; a unit is 8 bytes and the caller's memory starts
// right after the header. On this host a pointer does not fit 4 bytes, so
// the next field holds the block's unit index in the region plus 1 (0 is
// the null pointer, 0xFFFFFFFF the anchor `s_base` outside the region):
// the header keeps its 8 bytes and the region its layout. The free blocks
// form a circular list through the anchor in ascending address order, and
// no two free blocks touch (a free merges them). Every block lies inside the
// region. `s_pFreep` is where the next search starts.
//
// Running out of room is not fatal: the request returns null and its
// caller reports it (a tile, a text or a cache it cannot have). Only a
// broken list (a null or out-of-region pointer, a cycle that never comes
// back to its start) and calls without a region are fatal, reported as the
// file "ClMalloc" with the free list dumped first.
#include "lakechart/cl_malloc.h"

#include <stdint.h>
#include <unistd.h>

#include "kernel/l_log.h"
#include "platform/error.h"
#include "platform/u_reset.h"

namespace cl_heap {

struct Header {
  U32 u32Next;   // unit index + 1; 0 null; NEXT_BASE the anchor
  U32 u32Units;  // size of the block in units, header included
};
static_assert(sizeof(Header) == 8, "a block header is 8 bytes");

constexpr U32 NEXT_NULL = 0;
constexpr U32 NEXT_BASE = 0xFFFFFFFFu;
constexpr U32 UNIT = 8;

Header s_base{NEXT_BASE, 0};
Header* s_pFreep = nullptr;
U8* s_pHeap = nullptr;
U32 s_u32HeapUnits = 0;  // heapSize
U32 s_u32Allocated = 0;  // unNumAllocUnits
U32 s_u32MaxAllocated = 0;  // ulMaxUnitsAllocated
ClHeapTrace s_pfnTrace = nullptr;

// A header of the list that is not where a header can be: out of the region.
Header* const INVALID = reinterpret_cast<Header*>(&s_base.u32Units);

Header* pAt(U32 u32Next) {
  if (u32Next == NEXT_BASE) return &s_base;
  if (u32Next == NEXT_NULL) return nullptr;
  if (u32Next - 1 >= s_u32HeapUnits) return INVALID;
  return reinterpret_cast<Header*>(s_pHeap + (size_t)(u32Next - 1) * UNIT);
}

U32 u32Ref(const Header* p) {
  if (p == &s_base) return NEXT_BASE;
  return (U32)((reinterpret_cast<const U8*>(p) - s_pHeap) / UNIT) + 1;
}

// Whether a block of the list lies wholly inside the region.
bool bInside(const Header* p, U32 u32Units) {
  if (p == &s_base) return true;
  if (p == nullptr || p == INVALID) return false;
  const U32 at = u32Ref(p) - 1;
  return at < s_u32HeapUnits && u32Units <= s_u32HeapUnits - at;
}

uintptr_t uAddr(const Header* p) { return reinterpret_cast<uintptr_t>(p); }

[[noreturn]] void vFatal(U32 u32Line, const char* pcText, bool bDump) {
  if (bDump) ClDumpFreeList();
  ERROR_error("ClMalloc", u32Line, pcText);
  U_RESET_vReset(FALSE, FALSE);
}

void vAnchor(void) {
  s_base.u32Next = NEXT_BASE;
  s_base.u32Units = 0;
  s_pFreep = &s_base;
}

}  // namespace cl_heap

using namespace cl_heap;

CL_BOOL ClSetHeap(void* pRegion, U32 u32Bytes) {
  if (pRegion == nullptr || u32Bytes <= 15 || s_pHeap != nullptr) return 0;
  // Headers are read as 4-byte words: a region that does not start on 8
  // bytes loses its first few.
  const uintptr_t mis = reinterpret_cast<uintptr_t>(pRegion) % UNIT;
  U8* p = static_cast<U8*>(pRegion) + (mis != 0 ? UNIT - mis : 0);
  const U32 bytes = u32Bytes - (mis != 0 ? (U32)(UNIT - mis) : 0);
  if (bytes / UNIT < 2) return 0;
  s_pHeap = p;
  s_u32HeapUnits = bytes / UNIT;
  vAnchor();
  Header* h = reinterpret_cast<Header*>(p);
  h->u32Next = NEXT_NULL;
  h->u32Units = s_u32HeapUnits;
  // cl_free counts the block out of the units handed out.
  s_u32Allocated = s_u32HeapUnits;
  cl_free(h + 1);
  s_u32Allocated = 0;
  s_u32MaxAllocated = 0;
  return 1;
}

CL_BOOL ClReleaseHeap(void** ppRegion) {
  if (ppRegion != nullptr) *ppRegion = s_pHeap;
  s_pHeap = nullptr;
  s_u32HeapUnits = 0;
  s_u32Allocated = 0;
  s_u32MaxAllocated = 0;
  vAnchor();
  return 1;
}

int ClFreeMemorySize(void) {
  if (s_pHeap == nullptr || s_u32Allocated >= s_u32HeapUnits) return 0;
  return (int)((s_u32HeapUnits - s_u32Allocated - 1) * UNIT);
}

CL_BOOL cl_chkmalloc(U32 u32Bytes) {
  const U64 units = ((U64)u32Bytes + 7) / UNIT + 1;
  return units <= s_u32HeapUnits ? 1 : 0;
}

void* cl_malloc(U32 u32Bytes) {
  if (s_pHeap == nullptr) vFatal(__LINE__, "Heap ptr is NULL", false);
  if (u32Bytes == 0) vFatal(__LINE__, "request 0 bytes", false);
  const U64 units64 = ((U64)u32Bytes + 7) / UNIT + 1;
  if (units64 > s_u32HeapUnits) {
    if (s_pfnTrace != nullptr) s_pfnTrace(nullptr, u32Bytes);
    return nullptr;
  }
  const U32 units = (U32)units64;
  if (s_pFreep == nullptr) vAnchor();
  Header* prev = s_pFreep;
  Header* q = pAt(prev->u32Next);
  // A list of more blocks than the region can hold is a cycle that does
  // not pass its start.
  for (U32 steps = 0;; steps++) {
    if (q == nullptr) vFatal(__LINE__, "null ptr in free list", true);
    if (!bInside(q, q == INVALID ? 0 : q->u32Units)) vFatal(__LINE__, "invalid ptr free list", true);
    if (q->u32Units >= units) break;
    if (q == s_pFreep) {
      log_me("ClMalloc: no free block of %u bytes (%d bytes free)", (unsigned)u32Bytes, ClFreeMemorySize());
      if (s_pfnTrace != nullptr) s_pfnTrace(nullptr, u32Bytes);
      return nullptr;
    }
    if (steps > s_u32HeapUnits) vFatal(__LINE__, "wrapped around free list", true);
    prev = q;
    q = pAt(q->u32Next);
  }
  if (q->u32Units == units) {
    prev->u32Next = q->u32Next;
  } else {
    q->u32Units -= units;
    Header* tail = q + q->u32Units;
    if (!bInside(tail, units)) vFatal(__LINE__, "invalid ptr free list", true);
    tail->u32Units = units;
    tail->u32Next = NEXT_NULL;
    q = tail;
  }
  s_pFreep = prev;
  s_u32Allocated += units;
  if (s_u32Allocated > s_u32MaxAllocated) s_u32MaxAllocated = s_u32Allocated;
  if (s_pfnTrace != nullptr) s_pfnTrace(q + 1, u32Bytes);
  return q + 1;
}

void* lm_malloc(U32 u32Bytes) { return cl_malloc(u32Bytes); }

void cl_free(void* p) {
  if (s_pHeap == nullptr) vFatal(__LINE__, "Heap ptr is NULL", false);
  if (p == nullptr) vFatal(__LINE__, "ptr is NULL", false);
  if (s_pfnTrace != nullptr) s_pfnTrace(p, 0);
  if (s_pFreep == nullptr) vAnchor();
  const uintptr_t at = reinterpret_cast<uintptr_t>(p) - UNIT;
  const uintptr_t start = reinterpret_cast<uintptr_t>(s_pHeap);
  if (at < start || at >= start + (uintptr_t)s_u32HeapUnits * UNIT || (at - start) % UNIT != 0)
    vFatal(__LINE__, "invalid ptr free list", true);
  Header* b = static_cast<Header*>(p) - 1;
  if (b->u32Units == 0 || !bInside(b, b->u32Units)) vFatal(__LINE__, "invalid ptr free list", true);
  // Find q with b between q and q->next in address order, or q the highest
  // block with b beyond it or below the lowest.
  Header* q = s_pFreep;
  for (U32 steps = 0;; steps++) {
    Header* n = pAt(q->u32Next);
    if (n == nullptr) vFatal(__LINE__, "null ptr in free list", true);
    if (n == INVALID) vFatal(__LINE__, "invalid ptr free list", true);
    if (q == b || n == b) return;  // already free
    if (uAddr(b) > uAddr(q) && uAddr(b) < uAddr(n)) break;
    if (uAddr(q) >= uAddr(n) && (uAddr(b) > uAddr(q) || uAddr(b) < uAddr(n))) break;
    if (steps > s_u32HeapUnits) vFatal(__LINE__, "wrapped around free list", true);
    q = n;
  }
  s_u32Allocated -= b->u32Units <= s_u32Allocated ? b->u32Units : s_u32Allocated;
  Header* n = pAt(q->u32Next);
  // The anchor has no size and lies outside the region: it never merges.
  if (n != &s_base && b + b->u32Units == n) {
    b->u32Units += n->u32Units;
    b->u32Next = n->u32Next;
  } else {
    b->u32Next = q->u32Next;
  }
  if (q != &s_base && q + q->u32Units == b) {
    q->u32Units += b->u32Units;
    q->u32Next = b->u32Next;
  } else {
    q->u32Next = u32Ref(b);
  }
  s_pFreep = q;
}

void ClDumpFreeList(void) {
  if (s_pHeap == nullptr) {
    log_me("Heap does not exist.");
  } else {
    log_me("Header Size: %ld", (long)sizeof(Header));
    log_me("Heap Size: %ld units\t%ld bytes", (long)s_u32HeapUnits, (long)s_u32HeapUnits * UNIT);
    log_me("Heap Start: %p", static_cast<void*>(s_pHeap));
    log_me("Heap End: %p", static_cast<void*>(s_pHeap + (size_t)s_u32HeapUnits * UNIT - 1));
    const Header* f = s_pFreep != nullptr ? s_pFreep : &s_base;
    const Header* after = pAt(f->u32Next);
    log_me("cl_malloc Search Start:\t%p", static_cast<const void*>(after));
    log_me("cl_malloc Search End:\t%p", static_cast<const void*>(f));
    log_me("Free List");
    log_me("----------------------------------------------------------------------");
    const Header* h = pAt(s_base.u32Next);
    for (long i = 1; h != &s_base && i <= (long)s_u32HeapUnits + 1; i++) {
      if (h == nullptr) {
        log_me("Free list pointer is NULL");
        break;
      }
      if (!bInside(h, 0)) {
        log_me("Free list pointer is INVALID - %p", static_cast<const void*>(h));
        break;
      }
      const U8* start = reinterpret_cast<const U8*>(h);
      log_me("Index:%ld \tStart:%p \tLast:%ld \tsize:%ld \tbytes:%ld \tNext:%p", i, static_cast<const void*>(start),
             (long)(uintptr_t)(start + (size_t)h->u32Units * UNIT - 1), (long)h->u32Units,
             (long)h->u32Units * UNIT, static_cast<const void*>(pAt(h->u32Next)));
      h = pAt(h->u32Next);
    }
  }
  // The shutdown that follows a fatal error must not cut the lines short.
  sleep(2);
}

U32 ClHeapUnitsAllocated(void) { return s_u32Allocated; }
U32 ClHeapMaxUnitsAllocated(void) { return s_u32MaxAllocated; }
void ClHeapSetTrace(ClHeapTrace pfn) { s_pfnTrace = pfn; }
