// Tasks: identity, start, priorities, termination.
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>

#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_options.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "pelvar_test.h"

namespace {

// Runs small task bodies on kernel tasks and watches them from the test's thread. A test puts a
// body into TaskParams, at the task number less one, starts the task and polls with WaitFor until
// the body has reached the point of interest. The bodies report through the atomics here; the
// g_after flags are set only by code that a terminated task must not reach, so they have to stay
// false.
std::atomic<TASK> g_seenId{0};
std::atomic<pthread_t> g_thread{0};
std::atomic<bool> g_afterTerminate{false};
std::atomic<bool> g_afterWait{false};
std::atomic<int> g_entered{0};

void BodyReportsId() {
  g_seenId = L_TASK_GetID(0);
  g_entered++;
  for (;;) L_CLOCK_Sleep(1000);
}

void BodyTerminatesItself() {
  // Stored before the termination, so that the test can look the thread up after the task has
  // ended.
  g_thread = pthread_self();
  L_TASK_Terminate(0);
  g_afterTerminate = true;
}

void BodyWaitsOnSemaphore() {
  g_thread = pthread_self();
  L_SEMA_Wait(SEMA_USER_TEST);
  g_afterWait = true;
}

void BodyWaitsOnMailbox() {
  L_MBOX_ReceiveWait(M_DUMMY);
  g_afterWait = true;
}

void* ServiceThread(void*) {
  g_seenId = L_TASK_GetID(0);
  return nullptr;
}

// Looks every 5 ms and once more at the end: 2000 ms gives 400 rounds, and less than 5 ms gives
// the last look alone.
bool WaitFor(const std::function<bool()>& done, int ms) {
  for (int i = 0; i < ms / 5; ++i) {
    if (done()) return true;
    L_CLOCK_Sleep(5);
  }
  return done();
}

}  // namespace

TEST(Task, IdentityOfMainServiceAndTaskThreads) {
  pelvar_test_base();
  EXPECT_EQ(L_TASK_GetID(0), MAIN_THREAD_TASK);
  // A plain thread that was not started as a task reports the main task's number too.
  pthread_t t = L_UTILS_threadCreateSimpleThread("probe", ServiceThread, nullptr);
  ASSERT_NE(t, 0u);
  ASSERT_TRUE(WaitFor([] { return g_seenId.load() != 0; }, 2000));
  EXPECT_EQ(g_seenId.load(), MAIN_THREAD_TASK);

  // Clears the number the probe thread left, or the wait below would end before the task has
  // reported.
  g_seenId = 0;
  TaskParams[DUMMYTASK - 1].TParamStartFunction = BodyReportsId;
  ASSERT_EQ(L_TASK_Start(DUMMYTASK), 0);
  // Start returns only once the new thread runs: it is already identified.
  EXPECT_TRUE(L_TASK_bIsRunning(DUMMYTASK));
  ASSERT_TRUE(WaitFor([] { return g_seenId.load() != 0; }, 2000));
  EXPECT_EQ(g_seenId.load(), DUMMYTASK);
  // A second start of a running task is refused.
  EXPECT_EQ(L_TASK_Start(DUMMYTASK), -lsTASK_START);
  EXPECT_EQ(g_entered.load(), 1);
}

TEST(Task, BadNumbersAndDisabledTasks) {
  pelvar_test_base();
  EXPECT_EQ(L_TASK_Start(0), -lsTASK_INVALID);
  // 70 cannot be started although its priority can be read, as the loop below shows; 71 is refused
  // for both.
  EXPECT_EQ(L_TASK_Start(70), -lsTASK_INVALID);
  EXPECT_EQ(L_TASK_Start(71), -lsTASK_INVALID);
  EXPECT_EQ(L_TASK_GetPriority(71), -lsTASK_INVALID);
  EXPECT_EQ(L_TASK_Terminate(-1), -lsTASK_INVALID);

  task_disabled[DUMMYTASK - 1] = 1;
  TaskParams[DUMMYTASK - 1].TParamStartFunction = BodyReportsId;
  // Starting a disabled task reports success but runs nothing; setting its priority likewise
  // returns 0 and leaves it at 100.
  EXPECT_EQ(L_TASK_Start(DUMMYTASK), 0);
  EXPECT_FALSE(L_TASK_bIsRunning(DUMMYTASK));
  EXPECT_EQ(L_TASK_GetPriority(DUMMYTASK), 100);
  EXPECT_EQ(L_TASK_SetPriority(DUMMYTASK, 2), 0);
  EXPECT_EQ(L_TASK_GetPriority(DUMMYTASK), 100);
  for (TASK t = 1; t <= 70; ++t) EXPECT_EQ(L_TASK_GetPriority(t), 100) << t;
}

TEST(Task, SelfTerminationNeverReturns) {
  pelvar_test_base();
  TaskParams[DUMMYTASK - 1].TParamStartFunction = BodyTerminatesItself;
  ASSERT_EQ(L_TASK_Start(DUMMYTASK), 0);
  ASSERT_TRUE(WaitFor([] { return !L_TASK_bIsRunning(DUMMYTASK); }, 2000));
  // Gives a body that wrongly went on after its termination time to set the flag.
  L_CLOCK_Sleep(50);
  EXPECT_FALSE(g_afterTerminate.load());
  EXPECT_EQ(L_TASK_GetID(g_thread.load()), MAIN_THREAD_TASK);
}

TEST(Task, TerminatedTaskEndsAtItsNextWait) {
  pelvar_test_base();
  TaskParams[DUMMYTASK - 1].TParamStartFunction = BodyWaitsOnSemaphore;
  TaskParams[BARTASK - 1].TParamStartFunction = BodyWaitsOnMailbox;
  ASSERT_EQ(L_TASK_Start(DUMMYTASK), 0);
  ASSERT_EQ(L_TASK_Start(BARTASK), 0);
  ASSERT_TRUE(WaitFor([] { return L_SEMA_GetWaitingTaskID(SEMA_USER_TEST) == DUMMYTASK; }, 2000));
  EXPECT_EQ(L_TASK_Terminate(DUMMYTASK), 0);
  EXPECT_EQ(L_TASK_Terminate(BARTASK), 0);
  EXPECT_FALSE(L_TASK_bIsRunning(DUMMYTASK));
  // The semaphore wait is over and its marks are cleared; the body's code
  // after the wait never runs, even when the semaphore fires later.
  ASSERT_TRUE(WaitFor([] { return L_SEMA_GetWaitingTaskID(SEMA_USER_TEST) == -lsSEMA_PENDING; }, 2000));
  L_SEMA_Signal(SEMA_USER_TEST);
  auto* msg = new GENERIC_MESSAGE{};
  L_CLOCK_Sleep(1500);
  L_MBOX_Send(M_DUMMY, msg, 3, 0);
  L_CLOCK_Sleep(100);
  EXPECT_FALSE(g_afterWait.load());
  // No task took the message, so the test receives it back and frees it as the type it was
  // allocated as.
  delete static_cast<GENERIC_MESSAGE*>(static_cast<void*>(L_MBOX_Receive(M_DUMMY)));
}

// A task that waits in poll, outside the kernel, with no time limit: its
// named wake ends the wait when it is terminated, and it goes at once.
int g_pollWake = -1;
std::atomic<bool> g_afterPoll{false};
// Adds 1 to the eventfd, which makes it readable and so ends the poll. An eventfd takes writes of
// 8 bytes, hence the uint64_t.
void WakePoll() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(g_pollWake, &one, sizeof one);
}
void BodyWaitsInPoll() {
  // Registered before g_entered is raised, so the test cannot stop the task before its wake is in
  // place. Nothing reads the eventfd, so it stays readable: a wake that comes before the poll is
  // not lost.
  L_TASK_vOnTerminateWake(WakePoll);
  g_entered++;
  for (;;) {
    pollfd p = {g_pollWake, POLLIN, 0};
    poll(&p, 1, -1);
    // Has to follow the poll directly: for a terminated task it does not return, which keeps the
    // flag below false.
    L_TASK_vCheckTerminated();
    g_afterPoll = true;
  }
}

TEST(Task, TaskWaitingInPollIsWokenByItsTermination) {
  pelvar_test_base();
  g_pollWake = eventfd(0, EFD_CLOEXEC);
  ASSERT_GE(g_pollWake, 0);
  // Another test in the same process may have left a count here.
  g_entered = 0;
  TaskParams[DUMMYTASK - 1].TParamStartFunction = BodyWaitsInPoll;
  ASSERT_EQ(L_TASK_Start(DUMMYTASK), 0);
  ASSERT_TRUE(WaitFor([] { return g_entered.load() == 1; }, 5000));
  const U64 before = L_CLOCK_qwGetTimeInMillis();
  // Every task stops within the limit, this one well before it.
  EXPECT_TRUE(L_TASK_bStopAll(20000));
  EXPECT_LT(L_CLOCK_qwGetTimeInMillis() - before, 10000u);
  EXPECT_FALSE(g_afterPoll.load()) << "nothing after its wait runs";
}

TEST(Task, TimedConditionWait) {
  pelvar_test_base();
  struct timespec past;
  // With 0 ticks the deadline has passed by the time of the wait, which must report a timeout
  // instead of blocking.
  L_CLOCK_PrepTimeoutTicks(&past, 0);
  // Held across both timed waits, since a condition wait gives the mutex up while it sleeps and
  // holds it again on return, even after a timeout.
  L_TASK_LockMutex(0);
  U64 before = L_CLOCK_qwGetTimeInMillis();
  EXPECT_EQ(L_TASK_WaitConditionalTimed(0, &past), -lsTIMEOUT);
  struct timespec soon;
  L_CLOCK_PrepTimeoutTicks(&soon, 50);
  EXPECT_EQ(L_TASK_WaitConditionalTimed(0, &soon), -lsTIMEOUT);
  L_TASK_UnlockMutex(0);
  EXPECT_GE(L_CLOCK_qwGetTimeInMillis() - before, 49u);
}
