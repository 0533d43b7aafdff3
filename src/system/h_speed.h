// Boat speed from the paddle-wheel pulse rate.
#pragma once

#include "kernel/l_types.h"

// Opens the paddle wheel; a missing device is fatal.
void H_SPEED_vInit(void);
// The speed since the previous call, in the internal speed unit. The first
// call only starts the measurement and returns FALSE. No time passed: FALSE;
// no pulses: 0 with the previous validity; otherwise TRUE when the speed is
// 50 or less (a higher value is stored but reported invalid).
// A failed read of the counter is no reading: FALSE, *pfData untouched, and
// its time is carried into the next reading (whose count covers it).
BOOLEAN H_SPEED_bGetSpeed(float* pfData);
// Whether the latest H_SPEED_bGetSpeed found the counter unreadable.
BOOLEAN H_SPEED_bLastReadFailed(void);
// Knots from a pulse count over a time in ticks (0 for no time): the rate's
// band of ten pulses per second picks the wheel's conversion factor.
float H_SPEED_fKnots(U32 u32Pulses, TICKS ticks);
