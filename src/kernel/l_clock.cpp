// The kernel clock: the monotonic clock, counted from its first reading.
#include "kernel/l_clock.h"

#include <errno.h>

#include <atomic>

#include "kernel/l_task.h"

namespace {

U64 NowNanos() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<U64>(ts.tv_sec) * 1000000000ull + static_cast<U64>(ts.tv_nsec);
}

U64 StartNanos() {
  static const U64 start = NowNanos();
  return start;
}

// The unit boots when the program is loaded: the log clock counts from
// here. (On the board the program starts with the system, so the two agree
// within its start time.)
const U64 s_bootNanos = NowNanos();

void AddMillis(struct timespec* ts, S64 ms) {
  ts->tv_sec += ms / 1000;
  ts->tv_nsec += (ms % 1000) * 1000000L;
  if (ts->tv_nsec >= 1000000000L) {
    ts->tv_sec += 1;
    ts->tv_nsec -= 1000000000L;
  }
}

}  // namespace

U64 L_CLOCK_qwGetTimeInNans(void) {
  U64 start = StartNanos();
  return NowNanos() - start;
}
U64 L_CLOCK_qwGetTimeInMicros(void) { return L_CLOCK_qwGetTimeInNans() / 1000u; }
U64 L_CLOCK_qwGetTimeInMillis(void) { return L_CLOCK_qwGetTimeInNans() / 1000000u; }
U64 L_CLOCK_qwGetTimeInTicks(void) { return L_CLOCK_qwGetTimeInNans() / 1000000u; }

void L_CLOCK_PrepTimeoutTicks(struct timespec* tsptr, S32 sTicks) {
  clock_gettime(CLOCK_MONOTONIC, tsptr);
  if (sTicks > 0) AddMillis(tsptr, sTicks);
}

void L_CLOCK_PrepTimeoutSeconds(struct timespec* tsptr, S32 sSecs) {
  clock_gettime(CLOCK_MONOTONIC, tsptr);
  if (sSecs > 0) tsptr->tv_sec += sSecs;
}

void L_CLOCK_StoreTimerspec(struct itimerspec* itptr, TICKS sStart, TICKS sRecur) {
  itptr->it_value.tv_sec = sStart / 1000;
  itptr->it_value.tv_nsec = static_cast<long>(sStart % 1000) * 1000000L;
  itptr->it_interval.tv_sec = sRecur / 1000;
  itptr->it_interval.tv_nsec = static_cast<long>(sRecur % 1000) * 1000000L;
}

TICKS L_CLOCK_ScanTimerspec(const struct itimerspec* itptr) {
  return static_cast<TICKS>(itptr->it_value.tv_sec * 1000 + (itptr->it_value.tv_nsec + 500000L) / 1000000L);
}

void L_CLOCK_Sleep(TICKS sTicks) {
  struct timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  AddMillis(&deadline, sTicks);
  L_TASK_Deactivate();
  // A terminated task is woken at once and ends here.
  L_TASK_vSleepUntil(&deadline);
  L_TASK_Activate();
  L_TASK_vCheckTerminated();
}

U64 L_CLOCK_u64BootNanos(void) { return s_bootNanos ? s_bootNanos : NowNanos(); }

int lm_gettime(struct timeval* tvptr) {
  U64 boot = L_CLOCK_u64BootNanos();
  U64 now = NowNanos();
  U64 since = now > boot ? now - boot : 0;
  if (tvptr) {
    tvptr->tv_sec = static_cast<time_t>(since / 1000000000ull);
    tvptr->tv_usec = static_cast<suseconds_t>((since % 1000000000ull) / 1000u);
  }
  return static_cast<int>(since / 1000000ull);
}
