// Free-running counters for the application.
#pragma once

#include "kernel/l_types.h"

// Gives the application 32-bit time counters in 200-microsecond units and in milliseconds, a
// helper for the difference of two readings, and a setter for three fine timers.
typedef void (*TURNAROUND_FN)(U32);

void H_TICK_vSetup(U16 u16Clkrate);
void H_TICK_vHandleTick(void);
U32 H_TICK_u32ReadFreeRunningTimer(void);  // units of 200 microseconds
U32 H_TICK_u32ReadFreeRunningTimerInSystemTicks(void);
U32 H_TICK_u32ReadFreeRunningTimerInMilliSeconds(void);
U32 H_TICK_u32ElapsedTime(U32 u32Start, U32 u32End);
void H_TICK_vSetFineTimer(U32 u32Number, U32 u32FineTicks, TURNAROUND_FN pvfTurnAroundFn);
