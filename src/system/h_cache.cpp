// Cache control, forwarded to the board driver.
#include "system/h_cache.h"

#include "platform/dd_cache.h"

void H_CACHE_vSetNonCacheableArea(U32 u32Area, U32 u32Address, U32 u32Size) {
  // The end is inclusive: address 0x1000 with size 0x100 gives 0x10FF, and size 0 gives an end one
  // below the start.
  U32 u32End = u32Address + u32Size - 1;
  if (u32Area == NON_CACHEABLE_AREA_1)
    DD_CACHE_vSetNonCacheableArea0(u32Address, u32End);
  else if (u32Area == NON_CACHEABLE_AREA_2)
    DD_CACHE_vSetNonCacheableArea1(u32Address, u32End);
}

// Takes the same area number as the set call; a number other than 1 or 2 does nothing.
void H_CACHE_vReinstateCacheableArea(U32 u32Area) {
  if (u32Area == NON_CACHEABLE_AREA_1)
    DD_CACHE_vResetNonCacheableArea0();
  else if (u32Area == NON_CACHEABLE_AREA_2)
    DD_CACHE_vResetNonCacheableArea1();
}

void H_CACHE_vEnable(void) { DD_CACHE_vEnable(); }

void H_CACHE_vFlush(void) { DD_CACHE_vFlush(); }
