// The on-chip analogue converter of earlier boards. The analogue inputs of
// this board are read by H_COPROC_vReadAdcInputs.
#pragma once

#include "kernel/l_types.h"

// One conversion of the converter channel: always 0 on this board. Returns
// at once (there is no conversion interrupt to wait for).
U16 H_ADC_u16Read(U8 u8Channel);
