// The program heap (in the kernel) and the memory-management stand-ins of
// the board.
#pragma once

#include "kernel/h_memory.h"

U32* H_MMU_pu32AllocateNonCachedArea(U32 u32Size);
void H_MMU_vInit(void);
void H_MMU_vSetMTT(void);
void H_MMU_vDisableAll(void);
