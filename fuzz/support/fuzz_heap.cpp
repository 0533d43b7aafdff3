// The program heap of the fuzz targets: every block is a C heap block of
// exactly the size asked for, so that AddressSanitizer sees each one's
// bounds (the partitions of the program share one area, where an overrun
// from one block into the next would go unseen). Linked before the
// subsystem libraries, it stands in for their heap module.
#include <stdlib.h>
#include <string.h>

#include "kernel/l_mbox.h"
#include "system/h_memory.h"

void* H_MEMORY_pvMalloc(U32 u32Size) { return malloc(u32Size ? u32Size : 1); }

void* H_MEMORY_pvMallocNoWait(U32 u32Size) { return malloc(u32Size ? u32Size : 1); }

void* H_MEMORY_pvMallocExternal(U32 u32Size) {
  return u32Size > H_MEMORY_MAX_BLOCK ? nullptr : malloc(u32Size ? u32Size : 1);
}

void* H_MEMORY_pvCalloc(U32 u32NumElements, U32 u32Size) {
  return calloc(u32NumElements ? u32NumElements : 1, u32Size ? u32Size : 1);
}

void* H_MEMORY_pvRealloc(void* pvPointer, U32 u32Size) { return realloc(pvPointer, u32Size ? u32Size : 1); }

void H_MEMORY_vFree(void* pvPointer) { free(pvPointer); }

void H_MEMORY_vDumpMail(void* pMsg) {
  if (!pMsg) return;
  if (static_cast<RTXCMSG*>(pMsg)->sema != 0)
    L_MBOX_AckMessage(pMsg);
  else
    free(pMsg);
}

MAP H_MEMORY_mapOfBlock(const void* pvPointer) { return pvPointer ? 1 : 0; }

U32* H_MMU_pu32AllocateNonCachedArea(U32 u32Size) { return static_cast<U32*>(malloc(u32Size)); }

void H_MMU_vInit(void) {}

void H_MMU_vSetMTT(void) {}

void H_MMU_vDisableAll(void) {}
