// Memory-management stand-ins of the board: a PC has no non-cached area or
// translation tables to set up.
#include "system/h_memory.h"

#include <stdlib.h>

U32* H_MMU_pu32AllocateNonCachedArea(U32 u32Size) { return static_cast<U32*>(malloc(u32Size)); }

void H_MMU_vInit(void) {}

void H_MMU_vSetMTT(void) {}

void H_MMU_vDisableAll(void) {}
