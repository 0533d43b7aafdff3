// Board driver of the paddle-wheel pulse counter: the device returns the
// running 32-bit pulse count on every 4-byte read; the stand-in is a regular
// file holding the count as decimal text.
#pragma once

#include "kernel/l_types.h"

// Opens "/dev/paddlewheel"; a missing device is fatal ("DD_SPEED_vInit open?").
// A second call keeps the open device.
void DD_SPEED_vInit(void);
// Pulses since the previous successful read (wrapping 32-bit difference);
// the first successful read only stores the count and gives 0, and a short
// or failed read gives 0.
U32 DD_SPEED_u32GetPulses(void);
// The same, telling a failed read (FALSE, nothing stored) from a wheel that
// stood still (TRUE, 0 pulses).
BOOLEAN DD_SPEED_bGetPulses(U32* pu32Pulses);
