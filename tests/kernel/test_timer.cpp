// Kernel timers and the free-running counters.
#include <gtest/gtest.h>

#include <time.h>

#include <atomic>

#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "kernel/l_timer.h"
#include "pelvar_test.h"
#include "platform/h_tick.h"

namespace {
constexpr SEMA S = SEMA_TIMER_NAV;

std::atomic<TIMER_INFO*> g_foreign{nullptr};
void BodyAllocatesTimer() {
  g_foreign = L_TIMER_Allocate();
  for (;;) L_CLOCK_Sleep(1000);
}
}  // namespace

TEST(Timer, ImmediateSignalOnceAndPeriodic) {
  pelvar_test_base();
  TIMER_INFO* t = L_TIMER_Start(nullptr, 0, 0, S);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->u8TimerState, TIMER_IDLE);
  EXPECT_EQ(t->OwningTaskID, MAIN_THREAD_TASK);
  EXPECT_EQ(L_SEMA_WaitTicks(S, 0), 0);

  // The time is taken before the start: a busy machine may hold this thread
  // back after the first signal, but the expiries keep to the timer's start.
  const U64 t0 = L_CLOCK_qwGetTimeInMillis();
  ASSERT_EQ(L_TIMER_Start(t, 0, 100, S), t);
  EXPECT_EQ(t->u8TimerState, TIMER_CYCLING);
  EXPECT_EQ(L_SEMA_WaitTicks(S, 0), 0);  // at once
  EXPECT_EQ(L_SEMA_WaitTicks(S, 2000), 0);
  EXPECT_EQ(L_SEMA_WaitTicks(S, 2000), 0);
  EXPECT_GE(L_CLOCK_qwGetTimeInMillis() - t0, 190u);
  EXPECT_EQ(L_TIMER_Stop(t), 0);
  EXPECT_EQ(L_TIMER_Stop(t), -lsTIMER_INACTIVE);

  // A one-shot goes idle when it fires.
  ASSERT_EQ(L_TIMER_Start(t, 20, 0, -1), t);
  EXPECT_EQ(t->Semaphore, S);
  EXPECT_EQ(L_SEMA_WaitTicks(S, 2000), 0);
  for (int i = 0; i < 100 && t->u8TimerState != TIMER_IDLE; ++i) L_CLOCK_Sleep(2);
  EXPECT_EQ(t->u8TimerState, TIMER_IDLE);
  EXPECT_EQ(L_TIMER_Release(t), 0);
  EXPECT_EQ(L_TIMER_Release(nullptr), -lsTIMER_ILLEGAL);
}

TEST(Timer, ExpiriesWhileTheTaskIsBusyAreSeenOnce) {
  pelvar_test_base();
  TIMER_INFO* t = L_TIMER_Start(nullptr, 10, 10, S);
  ASSERT_NE(t, nullptr);
  // Busy for five expiries or more, however long a loaded machine takes to
  // fire them.
  for (int i = 0; i < 1000 && (t->timer_fired_count < 5u || t->timer_queue_count < 5u); ++i) L_CLOCK_Sleep(10);
  EXPECT_GE(t->timer_fired_count, 5u);
  EXPECT_GE(t->timer_queue_count, 5u);
  L_TIMER_Stop(t);
  L_CLOCK_Sleep(30);
  EXPECT_EQ(L_SEMA_WaitTicks(S, 0), 0);
  EXPECT_EQ(L_SEMA_WaitTicks(S, 0), -lsTIMEOUT);
}

TEST(Timer, RestartAndRemaining) {
  pelvar_test_base();
  TIMER_INFO* t = L_TIMER_Start(nullptr, 400, 0, S);
  ASSERT_NE(t, nullptr);
  L_CLOCK_Sleep(200);
  EXPECT_LE(L_TIMER_GetRemaining(t), 250u);
  // The restart's time is read before it: a loaded machine may hold this
  // thread back after it, which only the times read around the looks tell.
  const U64 restarted = L_CLOCK_qwGetTimeInMillis();
  L_TIMER_Start(t, 400, 0, S);
  const TICKS left = L_TIMER_GetRemaining(t);
  EXPECT_GE(left + (L_CLOCK_qwGetTimeInMillis() - restarted), 300u);
  // No signal before its 400 ms from the restart (the first start's would
  // come 200 ms after it): a wait that ends with the signal lasted past them.
  const int early = L_SEMA_WaitTicks(S, 300);
  if (early == 0) {
    EXPECT_GE(L_CLOCK_qwGetTimeInMillis() - restarted, 398u) << "signalled before its time";
  } else {
    EXPECT_EQ(early, -lsTIMEOUT);
    EXPECT_EQ(L_SEMA_WaitTicks(S, 2000), 0);
  }
  EXPECT_EQ(L_TIMER_GetRemaining(t), 0u);
  EXPECT_EQ(L_TIMER_GetRemaining(nullptr), 0u);
}

TEST(Timer, OwnershipAndExhaustion) {
  pelvar_test_base();
  TaskParams[DUMMYTASK - 1].TParamStartFunction = BodyAllocatesTimer;
  ASSERT_EQ(L_TASK_Start(DUMMYTASK), 0);
  for (int i = 0; i < 400 && !g_foreign.load(); ++i) L_CLOCK_Sleep(5);
  TIMER_INFO* foreign = g_foreign.load();
  ASSERT_NE(foreign, nullptr);
  EXPECT_EQ(foreign->OwningTaskID, DUMMYTASK);
  EXPECT_EQ(L_TIMER_Stop(foreign), -lsTIMER_ILLEGAL);
  EXPECT_EQ(L_TIMER_Start(foreign, 10, 0, S), nullptr);
  EXPECT_EQ(L_TIMER_Release(foreign), -lsTIMER_ILLEGAL);

  int mine = 0;
  while (L_TIMER_Allocate()) ++mine;
  EXPECT_EQ(mine, NUM_TIMERS - 1);
  EXPECT_EQ(L_TIMER_Start(nullptr, 0, 0, S), nullptr);
}

TEST(Timer, FreeRunningCounters) {
  pelvar_test_base();
  EXPECT_EQ(H_TICK_u32ElapsedTime(4294967280u, 16u), 32u);
  TICKS mark = 0;
  L_TIMER_GetElapsed(&mark);
  L_CLOCK_Sleep(100);
  TICKS elapsed = L_TIMER_GetElapsed(&mark);
  EXPECT_GE(elapsed, 99u);
  EXPECT_LT(elapsed, 1000u);
  struct itimerspec its;
  L_CLOCK_StoreTimerspec(&its, 1500, 250);
  EXPECT_EQ(its.it_value.tv_sec, 1);
  EXPECT_EQ(its.it_interval.tv_nsec, 250000000L);
  EXPECT_EQ(L_CLOCK_ScanTimerspec(&its), 1500u);
  U32 a = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  U32 f = H_TICK_u32ReadFreeRunningTimer();
  L_CLOCK_Sleep(20);
  EXPECT_GE(H_TICK_u32ReadFreeRunningTimerInMilliSeconds() - a, 19u);
  EXPECT_GE(H_TICK_u32ReadFreeRunningTimer() - f, 95u);  // units of 200 us
}

// Periodic timers of whole quarter seconds fall on one quarter-second grid
// of the monotonic clock, each its own period apart and no earlier than
// asked; other timers keep the time they were given.
TEST(Timer, QuarterSecondPeriodsShareOneGrid) {
  pelvar_test_base();
  struct Case {
    TICKS first, period;
    bool bGrid;
  };
  const Case cases[] = {{250, 250, true}, {500, 500, true}, {1000, 1000, true},
                        {300, 300, false}, {500, 250, false}, {250, 0, false}};
  // The system clock the grid is on, in milliseconds.
  const auto monotonic = [] {
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<U64>(ts.tv_sec) * 1000u + static_cast<U64>(ts.tv_nsec) / 1000000u;
  };
  for (const Case& c : cases) {
    // The start lies between the clock read before and after it; the
    // timer's due time is the time left plus a clock read just before or
    // after the look, a look taken again until the clock moved at most a
    // millisecond across it. A loaded machine holding the test back
    // between two steps cannot so make a sound timer look early or late.
    const U64 beforeStart = monotonic();
    TIMER_INFO* t = L_TIMER_Start(nullptr, c.first, c.period, S);
    const U64 afterStart = monotonic();
    ASSERT_NE(t, nullptr);
    U64 now = 0, then = 0;
    TICKS left = 0;
    for (int look = 0; look < 1000 && (look == 0 || then - now > 1); look++) {
      now = monotonic();
      left = L_TIMER_GetRemaining(t);
      then = monotonic();
    }
    const U64 due = now + static_cast<U64>(left);
    EXPECT_GE(then + left + 2, beforeStart + c.first) << c.first << "/" << c.period;
    if (c.bGrid) {
      EXPECT_LT(due, afterStart + c.first + 250 + 2) << c.first;
      const U64 off = due % 250;
      EXPECT_TRUE(off <= 2 || off >= 248) << c.first << " due at " << due;
    } else {
      EXPECT_LE(left, c.first) << c.first << "/" << c.period;
    }
    L_TIMER_Stop(t);
    L_TIMER_Release(t);
  }
}
