// Block DMA: nothing to set up on this board.
#include "system/h_bdma1.h"

void H_BDMA1_vSetupSourceAndDestination(const void* pvSource, void* pvDestination, U32 u32Bytes) {}
