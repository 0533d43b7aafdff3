// Memory partitions of equal-sized blocks.
#pragma once

#include "kernel/l_types.h"

ERC L_MEM_Create(U8* u8Body, U32 u32BlockSize, U32 u32BlockCount);  // partition number or code
void* L_MEM_Allocate(MAP sMap);
void* L_MEM_AllocateWait(MAP sMap);
void* L_MEM_AllocateWaitTicks(MAP sMap, S32 sTicks);
void* L_MEM_AllocateWaitSeconds(MAP sMap, S32 sSeconds);
ERC L_MEM_Free(MAP sMap, void* vptr);
ERC L_MEM_GetBlockSize(MAP sMap);
ERC L_MEM_Available(MAP sMap);  // free blocks, or a negative code
void L_MEM_Debug(void);
