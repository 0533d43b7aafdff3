// Receiver mute and bandwidth selection. The pins of earlier boards are gone;
// only the bandwidth code (0 to 3) is kept and checked.
#pragma once

#include "kernel/l_types.h"

void DD_MUTE_vSetupPin(void);
// Stores the bandwidth code that DD_PING_vRestoreBandwidth applies later.
void DD_MUTE_vRequestBandwidth(U8 u8Bandwidth);
// The stored code.
U8 DD_MUTE_u8RequestedBandwidth(void);
// Applies a code; any code above 3 is fatal ("Invalid bandwidth").
void DD_MUTE_vSetBandwidth(U8 u8Bandwidth);
