// Processor cache control of earlier boards: nothing to drive here (Linux
// owns the caches).
#pragma once

#include "kernel/l_types.h"

void DD_CACHE_vSetNonCacheableArea0(U32 u32StartAddress, U32 u32EndAddress);
void DD_CACHE_vResetNonCacheableArea0(void);
void DD_CACHE_vSetNonCacheableArea1(U32 u32StartAddress, U32 u32EndAddress);
void DD_CACHE_vResetNonCacheableArea1(void);
void DD_CACHE_vFlush(void);
void DD_CACHE_vEnable(void);
void DD_CACHE_vDisable(void);
