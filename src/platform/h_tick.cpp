// Free-running counters derived from the kernel clock.
#include "platform/h_tick.h"

#include "kernel/l_clock.h"

namespace {
// Pairs a tick count with the function handed to H_TICK_vSetFineTimer; the slot's index is the
// timer's number.
struct FineTimer {
  U32 u32FineTicks;
  TURNAROUND_FN fn;
};
FineTimer s_fine[3];
}  // namespace

void H_TICK_vSetup(U16 u16Clkrate) {}
void H_TICK_vHandleTick(void) {}

// One unit is 200 microseconds, so a clock reading of 1000 microseconds gives 5.
U32 H_TICK_u32ReadFreeRunningTimer(void) { return static_cast<U32>(L_CLOCK_qwGetTimeInMicros()) / 200u; }
U32 H_TICK_u32ReadFreeRunningTimerInSystemTicks(void) { return static_cast<U32>(L_CLOCK_qwGetTimeInMillis()); }
U32 H_TICK_u32ReadFreeRunningTimerInMilliSeconds(void) { return static_cast<U32>(L_CLOCK_qwGetTimeInMillis()); }
// Unsigned subtraction carries a millisecond reading across its wrap: 0xFFFFFFF0 to 0x10 gives 32.
U32 H_TICK_u32ElapsedTime(U32 u32Start, U32 u32End) { return u32End - u32Start; }

void H_TICK_vSetFineTimer(U32 u32Number, U32 u32FineTicks, TURNAROUND_FN pvfTurnAroundFn) {
  // Slots are numbered 0 to 2; a higher number would write past the array.
  if (u32Number > 2) return;
  s_fine[u32Number] = {u32FineTicks, pvfTurnAroundFn};
}
