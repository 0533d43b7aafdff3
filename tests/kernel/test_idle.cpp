// Idle tasks: a task blocked in a kernel wait is not woken while nothing
// happens, and its termination ends it at once; a terminated task loses its
// number before its thread ends.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>

#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mem.h"
#include "kernel/l_options.h"
#include "kernel/l_queue.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "pelvar_test.h"

namespace {

std::atomic<pid_t> g_tid{0};
std::atomic<bool> g_returned{false};
std::atomic<bool> g_release{false};
std::atomic<TASK> g_idAfterTermination{0};
alignas(16) U8 g_body[64];
MAP g_map;

// Context switches the thread made of its own accord: each wake-up from a
// wait counts one.
long VoluntarySwitches(pid_t tid) {
  std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  return -1;
}

bool ThreadExists(pid_t tid) { return std::filesystem::exists("/proc/self/task/" + std::to_string(tid)); }

void Announce() { g_tid = static_cast<pid_t>(syscall(SYS_gettid)); }

void WaitsOnMailbox() {
  Announce();
  L_MBOX_ReceiveWait(M_DUMMY);
  g_returned = true;
}

void WaitsOnQueue() {
  Announce();
  U32 x;
  L_QUEUE_GetWait(1, &x);
  g_returned = true;
}

void WaitsForBlock() {
  Announce();
  L_MEM_AllocateWait(g_map);
  g_returned = true;
}

void Sleeps() {
  Announce();
  L_CLOCK_Sleep(60000);
  g_returned = true;
}

struct IDLE_CASE {
  const char* pcWait;
  TASK_ENTRY body;
};

void PrintTo(const IDLE_CASE& c, std::ostream* os) { *os << c.pcWait; }

class IdleWait : public ::testing::TestWithParam<IDLE_CASE> {};

}  // namespace

TEST_P(IdleWait, IsNotWokenAndEndsAtOnceWhenTerminated) {
  pelvar_test_base();
  ASSERT_EQ(L_QUEUE_Define(1, 4, 4, nullptr, 0), 0);
  g_map = L_MEM_Create(g_body, 64, 1);
  ASSERT_GT(g_map, 0);
  ASSERT_NE(L_MEM_Allocate(g_map), nullptr);  // the only block is held

  TaskParams[DUMMYTASK - 1].TParamStartFunction = GetParam().body;
  ASSERT_EQ(L_TASK_Start(DUMMYTASK), 0);
  while (g_tid == 0) L_CLOCK_Sleep(5);
  L_CLOCK_Sleep(200);  // it has reached its wait

  // Nothing happens for 2.5 seconds: the waiting thread stays asleep.
  const long before = VoluntarySwitches(g_tid);
  ASSERT_GE(before, 0);
  L_CLOCK_Sleep(2500);
  EXPECT_EQ(VoluntarySwitches(g_tid), before) << GetParam().pcWait << " woke while idle";

  // Terminated, it ends without returning from its wait.
  const U64 start = L_CLOCK_qwGetTimeInMillis();
  ASSERT_EQ(L_TASK_Terminate(DUMMYTASK), 0);
  while (ThreadExists(g_tid) && L_CLOCK_qwGetTimeInMillis() - start < 5000) L_CLOCK_Sleep(5);
  EXPECT_FALSE(ThreadExists(g_tid));
  EXPECT_LT(L_CLOCK_qwGetTimeInMillis() - start, 500u) << GetParam().pcWait << " ended late";
  EXPECT_FALSE(g_returned.load());
}

INSTANTIATE_TEST_SUITE_P(Kernel, IdleWait,
                         ::testing::Values(IDLE_CASE{"mailbox", WaitsOnMailbox}, IDLE_CASE{"queue", WaitsOnQueue},
                                           IDLE_CASE{"partition", WaitsForBlock}, IDLE_CASE{"sleep", Sleeps}),
                         [](const auto& info) { return std::string(info.param.pcWait); });

namespace {

void RunsUntilReleased() {
  Announce();
  while (!g_release) {
  }
  g_idAfterTermination = L_TASK_GetID(0);
  L_SEMA_Wait(SEMA_USER_TEST);  // its next wait ends it
  g_returned = true;
}

}  // namespace

// Terminated while it runs, a task counts as task 70 at once and ends at its
// next wait.
TEST(Idle, TerminatedTaskCountsAsTask70AndEndsAtItsNextWait) {
  pelvar_test_base();
  TaskParams[DUMMYTASK - 1].TParamStartFunction = RunsUntilReleased;
  ASSERT_EQ(L_TASK_Start(DUMMYTASK), 0);
  while (g_tid == 0) L_CLOCK_Sleep(5);
  ASSERT_EQ(L_TASK_Terminate(DUMMYTASK), 0);
  g_release = true;
  for (int i = 0; i < 400 && ThreadExists(g_tid); i++) L_CLOCK_Sleep(5);
  EXPECT_EQ(g_idAfterTermination.load(), MAIN_THREAD_TASK);
  EXPECT_FALSE(ThreadExists(g_tid));
  EXPECT_FALSE(g_returned.load());
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_USER_TEST), -lsSEMA_PENDING);
}

namespace {

std::atomic<bool> g_mainWoke{false};

void* WaitsForStartup(void*) {
  L_OPTIONS_vWaitStartupTaskInitialized();
  g_mainWoke = true;
  return nullptr;
}

}  // namespace

TEST(Idle, MainSleepsUntilTheStartupTaskIsInitialised) {
  pelvar_test_base();
  bStartupTaskInitialized = FALSE;
  pthread_t t;
  ASSERT_EQ(pthread_create(&t, nullptr, WaitsForStartup, nullptr), 0);
  L_CLOCK_Sleep(300);
  EXPECT_FALSE(g_mainWoke.load());
  L_OPTIONS_vStartupTaskInitialized();
  EXPECT_TRUE(bStartupTaskInitialized);
  pthread_join(t, nullptr);
  EXPECT_TRUE(g_mainWoke.load());
  L_OPTIONS_vWaitStartupTaskInitialized();  // returns at once once set
}

namespace {

constexpr int kSignals = 200;
std::atomic<int> g_taken{0};

void TakesSignals() {
  Announce();
  for (int i = 0; i < kSignals; i++) {
    L_SEMA_Wait(SEMA_USER_TEST);
    g_taken++;
  }
}

}  // namespace

// A signal wakes its waiter once: the waiter does not, on waking, block again
// on a lock the signalling side still holds.
TEST(Idle, ASignalWakesItsWaiterOnce) {
  pelvar_test_base();
  g_tid = 0;
  g_taken = 0;
  TaskParams[DUMMYTASK - 1].TParamStartFunction = TakesSignals;
  ASSERT_EQ(L_TASK_Start(DUMMYTASK), 0);
  while (g_tid == 0) L_CLOCK_Sleep(5);
  L_CLOCK_Sleep(100);
  const long before = VoluntarySwitches(g_tid);
  ASSERT_GE(before, 0);
  for (int i = 0; i < kSignals; i++) {
    ASSERT_EQ(L_SEMA_Signal(SEMA_USER_TEST), lsSUCCESS);
    const U64 start = L_CLOCK_qwGetTimeInMillis();
    while (g_taken.load() <= i) {
      ASSERT_LT(L_CLOCK_qwGetTimeInMillis() - start, 10000u) << "signal " << i << " not taken";
      std::this_thread::yield();
    }
  }
  const long switches = VoluntarySwitches(g_tid) - before;
  EXPECT_LE(switches, kSignals + kSignals / 4) << "woken " << kSignals << " times";
}
