// Cache control: areas 1 and 2 map to the board driver's areas 0 and 1.
#pragma once

#include "kernel/l_types.h"

enum NON_CACHEABLE_AREA : U32 { NON_CACHEABLE_AREA_1 = 1, NON_CACHEABLE_AREA_2 = 2 };

void H_CACHE_vSetNonCacheableArea(U32 u32Area, U32 u32Address, U32 u32Size);
void H_CACHE_vReinstateCacheableArea(U32 u32Area);
void H_CACHE_vEnable(void);
void H_CACHE_vFlush(void);
