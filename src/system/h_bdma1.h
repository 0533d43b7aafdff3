// Block DMA of earlier boards: nothing to set up here.
#pragma once

#include "kernel/l_types.h"

void H_BDMA1_vSetupSourceAndDestination(const void* pvSource, void* pvDestination, U32 u32Bytes);
