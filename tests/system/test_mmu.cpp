// The memory-management stand-ins of the board.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "system/h_memory.h"

TEST(Mmu, NonCachedAreaIsPlainMemory) {
  U32* p = H_MMU_pu32AllocateNonCachedArea(64);
  ASSERT_NE(p, nullptr);
  p[15] = 1;
  free(p);
  H_MMU_vInit();
  H_MMU_vSetMTT();
  H_MMU_vDisableAll();
}
