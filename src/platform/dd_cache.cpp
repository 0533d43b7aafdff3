// Processor cache control: nothing to drive on this board.
#include "platform/dd_cache.h"

void DD_CACHE_vSetNonCacheableArea0(U32 u32StartAddress, U32 u32EndAddress) {}

void DD_CACHE_vResetNonCacheableArea0(void) {}

void DD_CACHE_vSetNonCacheableArea1(U32 u32StartAddress, U32 u32EndAddress) {}

void DD_CACHE_vResetNonCacheableArea1(void) {}

void DD_CACHE_vFlush(void) {}

void DD_CACHE_vEnable(void) {}

void DD_CACHE_vDisable(void) {}
