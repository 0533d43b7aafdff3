// The kernel clock: milliseconds (ticks) of the monotonic clock.
#pragma once

#include <sys/time.h>
#include <time.h>

#include "kernel/l_types.h"

U64 L_CLOCK_qwGetTimeInNans(void);
U64 L_CLOCK_qwGetTimeInMicros(void);
U64 L_CLOCK_qwGetTimeInMillis(void);
U64 L_CLOCK_qwGetTimeInTicks(void);
void L_CLOCK_PrepTimeoutTicks(struct timespec* tsptr, S32 sTicks);
void L_CLOCK_PrepTimeoutSeconds(struct timespec* tsptr, S32 sSecs);
void L_CLOCK_StoreTimerspec(struct itimerspec* itptr, TICKS sStart, TICKS sRecur);
TICKS L_CLOCK_ScanTimerspec(const struct itimerspec* itptr);
void L_CLOCK_Sleep(TICKS sTicks);
// Monotonic nanoseconds at which the unit booted (on a PC: the program's load).
U64 L_CLOCK_u64BootNanos(void);
// The log clock: monotonic milliseconds since the unit booted.
int lm_gettime(struct timeval* tvptr);
