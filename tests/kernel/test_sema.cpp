// Event semaphores and list waits.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "pelvar_test.h"

namespace {

// Checks the event semaphores through their return codes: 0 or a semaphore number on success, a
// negated ls code on failure. Each test calls pelvar_test_base() first and signals mostly from its
// own thread. Where another waiter or signaller is needed, a kernel task or plain threads take
// part. L_SEMA_GetWaitingTaskID serves as the probe of a semaphore's state, and the task body
// hands its wait's result back through g_taskResult.
constexpr SEMA A = SEMA_USER_TEST;
constexpr SEMA B = SEMA_TEST_PARAMS;

// 1 means the wait has not returned yet; the test polls until this changes.
std::atomic<ERC> g_taskResult{1};

void BodyWaitsOnA() {
  g_taskResult = L_SEMA_Wait(A);
  for (;;) L_CLOCK_Sleep(1000);
}

}  // namespace

TEST(Semaphore, SignalsCoalesce) {
  pelvar_test_base();
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(A), -lsSEMA_PENDING);
  EXPECT_EQ(L_SEMA_Signal(A), 0);
  // The refused second signal leaves the first in place: one wait takes it and the next times out.
  EXPECT_EQ(L_SEMA_Signal(A), -lsSEMA_OVERRUN);
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(A), -lsSEMA_DONE);
  EXPECT_EQ(L_SEMA_Wait(A), 0);
  EXPECT_EQ(L_SEMA_WaitTicks(A, 30), -lsTIMEOUT);
  EXPECT_EQ(L_SEMA_WaitTicks(A, 0), -lsTIMEOUT);
  L_SEMA_Signal(A);
  EXPECT_EQ(L_SEMA_WaitTicks(A, 0), 0);
}

TEST(Semaphore, ListWaitTakesEarliestSignalFirst) {
  pelvar_test_base();
  const SEMA list[] = {A, B, 0};
  L_SEMA_Signal(B);
  // Keeps the two signal times apart. With equal times the order of the wait list would decide,
  // and A would win.
  L_CLOCK_Sleep(2);
  L_SEMA_Signal(A);
  EXPECT_EQ(L_SEMA_WaitMultiple(list), B);
  EXPECT_EQ(L_SEMA_WaitMultiple(list), A);
  EXPECT_EQ(L_SEMA_WaitMultipleTicks(list, 20), -lsTIMEOUT);

  // One SignalMultiple stamps both alike: the first of the wait list wins.
  const SEMA both[] = {B, A, 0};
  L_SEMA_SignalMultiple(both);
  const SEMA reversed[] = {A, B, 0};
  EXPECT_EQ(L_SEMA_WaitMultiple(reversed), A);
  EXPECT_EQ(L_SEMA_WaitMultiple(reversed), B);
}

TEST(Semaphore, InvalidNumbersAndLists) {
  pelvar_test_base();
  EXPECT_EQ(L_SEMA_Signal(0), -lsSEMA_INVALID);
  EXPECT_EQ(L_SEMA_Signal(281), -lsSEMA_INVALID);
  EXPECT_EQ(L_SEMA_Wait(281), -lsSEMA_INVALID);
  // The 0 ends the list before A, so this list is empty.
  const SEMA empty[] = {0, A};
  EXPECT_EQ(L_SEMA_WaitMultiple(empty), -lsSEMA_INVALID);
  const SEMA bad[] = {300, 281, 0};
  EXPECT_EQ(L_SEMA_WaitMultiple(bad), -lsSEMA_INVALID);
  // Invalid entries among valid ones are skipped.
  const SEMA mixed[] = {300, A, 0};
  L_SEMA_Signal(A);
  EXPECT_EQ(L_SEMA_WaitMultiple(mixed), A);
}

TEST(Semaphore, OneWaiterAtATime) {
  pelvar_test_base();
  TaskParams[DUMMYTASK - 1].TParamStartFunction = BodyWaitsOnA;
  ASSERT_EQ(L_TASK_Start(DUMMYTASK), 0);
  // The started task may not have reached its wait yet, so this polls for up to 400 x 5 ms.
  for (int i = 0; i < 400 && L_SEMA_GetWaitingTaskID(A) != DUMMYTASK; ++i) L_CLOCK_Sleep(5);
  ASSERT_EQ(L_SEMA_GetWaitingTaskID(A), DUMMYTASK);
  EXPECT_EQ(L_SEMA_Wait(A), -lsSEMA_WAIT_CONFLICT);
  // Resetting a semaphore somebody waits on changes nothing.
  EXPECT_EQ(L_SEMA_SetPending(A), 0);
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(A), DUMMYTASK);
  EXPECT_EQ(L_SEMA_Signal(A), 0);
  for (int i = 0; i < 400 && g_taskResult.load() == 1; ++i) L_CLOCK_Sleep(5);
  EXPECT_EQ(g_taskResult.load(), 0);
  // On a signalled idle semaphore the reset clears the signal.
  L_SEMA_Signal(A);
  L_SEMA_SetPending(A);
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(A), -lsSEMA_PENDING);
}

TEST(Semaphore, ListsInOppositeOrderOrWithRepeatsDoNotDeadlock) {
  pelvar_test_base();
  // Two threads take turns on the same pair named in opposite orders; a
  // third keeps signalling. None may lock up.
  std::atomic<bool> stop{false};
  auto waiter = [&](SEMA first, SEMA second) {
    const SEMA list[] = {first, second, 0};
    // Zero ticks keeps the rounds short. A deadlock would show as a join that never returns.
    for (int i = 0; i < 3000; ++i) L_SEMA_WaitMultipleTicks(list, 0);
  };
  std::thread signaller([&] {
    while (!stop) {
      L_SEMA_Signal(A);
      L_SEMA_Signal(B);
    }
  });
  std::thread t1(waiter, A, B), t2(waiter, B, A);
  t1.join();
  t2.join();
  stop = true;
  signaller.join();

  const SEMA twice[] = {A, A, B, A, 0};
  // The signaller may have left both signalled; B would then answer the second wait below.
  L_SEMA_SetPending(A);
  L_SEMA_SetPending(B);
  L_SEMA_Signal(A);
  EXPECT_EQ(L_SEMA_WaitMultiple(twice), A);
  EXPECT_EQ(L_SEMA_WaitMultipleTicks(twice, 10), -lsTIMEOUT);
}
