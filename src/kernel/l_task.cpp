// Tasks: the numbered threads of the task table.
#include "kernel/l_task.h"

#include <errno.h>
#include <sched.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_once.h"
#include "kernel/l_options.h"

namespace {

// Per-thread termination state: a task terminated by another task ends at
// its next blocking kernel call, or at once when it is blocked in one: the
// kernel's waits on a lock and condition of their own (mailboxes, queues,
// partitions) name them here while they wait, so that the terminator can
// wake the task.
struct KILL_STATE {
  std::atomic<bool> bKilled{false};
  std::mutex waitLock;  // guards the three below
  pthread_mutex_t* pWaitMutex = nullptr;
  pthread_cond_t* pWaitCond = nullptr;
  void (*pfWake)(void) = nullptr;  // see L_TASK_vOnTerminateWake
};
using KillFlag = std::shared_ptr<KILL_STATE>;

struct TASK_INFO {
  TASK_PARAM TaskParam;  // priority field holds the scheduling priority
  std::atomic<pthread_t> ThreadID{0};
  pthread_mutex_t TaskMutex;
  pthread_condattr_t TaskCondAttr;
  pthread_cond_t TaskCond;
  void* TaskStackPtr = nullptr;  // unused: the system allocates stacks with a guard page
  std::atomic<S32> active_count{0};
  struct timeval activ_time {};
  struct timeval accum_time {};
  KillFlag kill;  // flag of the thread now running in the slot
  // Threads of the slot not ended yet: counted from the start until the
  // thread has left its body (a terminated one may still be on its way to
  // its next wait while the slot runs a new one).
  std::atomic<int> nLiving{0};
};

TASK_INFO* s_tasks = nullptr;  // index 1..70
L_ONCE s_tasksOnce;
std::mutex s_accountLock;  // active-time accounting (slot 70 is shared)
pthread_mutex_t s_kickMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t s_kickCond = PTHREAD_COND_INITIALIZER;
bool s_kickDone = false;
std::atomic<bool> s_rtRefusedLogged{false};

thread_local KillFlag t_kill;
// The task number of the calling thread, set when its task starts (0 for a
// thread that is not a task).
thread_local TASK t_task = 0;

int SchedPriority(PRIORITY p) {
  // The policy's range is fixed for the life of the process.
  static const int maxp = sched_get_priority_max(SCHED_OTHER);
  static const int minp = sched_get_priority_min(SCHED_OTHER);
  if (p > 99 || maxp < 1) return 0;
  int s = 100 - p;
  if (s < minp) s = minp;
  if (s >= maxp) s = maxp - 1;
  return s;
}

void CreateTasks() {
  s_tasks = new (std::nothrow) TASK_INFO[NUM_TASK_SLOTS + 1];
  if (!s_tasks) return;
  for (int n = 1; n <= NUM_TASK_SLOTS; ++n) {
    TASK_INFO& t = s_tasks[n];
    if (n <= NUM_TASKS) {
      t.TaskParam = TaskParams[n - 1];
      t.TaskParam.TParamPriority = static_cast<PRIORITY>(SchedPriority(TaskParams[n - 1].TParamPriority));
    }
    pthread_mutexattr_t ma;
    pthread_mutexattr_init(&ma);
    pthread_mutexattr_settype(&ma, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&t.TaskMutex, &ma);
    pthread_mutexattr_destroy(&ma);
    pthread_condattr_init(&t.TaskCondAttr);
    pthread_condattr_setclock(&t.TaskCondAttr, CLOCK_MONOTONIC);
    pthread_cond_init(&t.TaskCond, &t.TaskCondAttr);
  }
  s_tasks[MAIN_THREAD_TASK].ThreadID = pthread_self();
  pthread_condattr_t ca;
  pthread_condattr_init(&ca);
  pthread_condattr_setclock(&ca, CLOCK_MONOTONIC);
  pthread_cond_destroy(&s_kickCond);
  pthread_cond_init(&s_kickCond, &ca);
  pthread_condattr_destroy(&ca);
}

bool Ready() {
  s_tasksOnce.Run(CreateTasks);
  return s_tasks != nullptr;
}

// Resolves 0 to the calling task; -1 for a bad number.
TASK Resolve(TASK id) {
  if (id == 0) return L_TASK_GetID(0);
  if (id < 1 || id > NUM_TASK_SLOTS) return -1;
  return id;
}

void TimevalAdd(struct timeval& acc, const struct timeval& from, const struct timeval& to) {
  long usec = (to.tv_sec - from.tv_sec) * 1000000L + (to.tv_usec - from.tv_usec);
  if (usec < 0) usec = 0;
  acc.tv_sec += usec / 1000000L;
  acc.tv_usec += usec % 1000000L;
  if (acc.tv_usec >= 1000000L) {
    acc.tv_sec += 1;
    acc.tv_usec -= 1000000L;
  }
}

struct KickOff {
  TASK id;
  KillFlag kill;
};

// Counts the thread out of its slot when it ends, by returning from its
// body or by pthread_exit (a termination), whose unwinding runs this.
struct LIVING {
  TASK_INFO& t;
  ~LIVING() { t.nLiving.fetch_sub(1, std::memory_order_acq_rel); }
};

void* KickOffRoutine(void* arg) {
  std::unique_ptr<KickOff> k(static_cast<KickOff*>(arg));
  TASK_INFO& t = s_tasks[k->id];
  const LIVING living{t};
  t.ThreadID = pthread_self();
  t_kill = k->kill;
  t_task = k->id;
  L_TASK_Activate();
  int s = t.TaskParam.TParamPriority;
  if (s != 0) {
    struct sched_param sp {};
    sp.sched_priority = s;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp);
  }
  // The task's name on its thread (at most 15 characters), so that the
  // system's tools (top -H, /proc/<pid>/task/<tid>/comm) tell the tasks apart.
  char name[16];
  snprintf(name, sizeof name, "%s", get_task_name(k->id));
  pthread_setname_np(pthread_self(), name);
  TASK_ENTRY entry = t.TaskParam.TParamStartFunction;
  log_me("task started");
  pthread_mutex_lock(&s_kickMutex);
  s_kickDone = true;
  pthread_cond_broadcast(&s_kickCond);
  pthread_mutex_unlock(&s_kickMutex);
  if (entry) entry();
  return nullptr;
}

size_t StackBytes(U16 tableSize) {
  // The table sizes are for the 32-bit board; 64-bit code (and the
  // sanitizers) need far more, so the table size only scales the stack.
  size_t bytes = (static_cast<size_t>(tableSize) + 16384u) * 32u;
  return std::max<size_t>(bytes, 1u << 20);
}

}  // namespace

TASK L_TASK_GetID(pthread_t ThreadID) {
  const pthread_t self = pthread_self();
  if (ThreadID == 0 || pthread_equal(ThreadID, self)) {
    // The calling thread knows its task (the array exists once a task runs);
    // a task terminated meanwhile has lost its slot and counts as task 70.
    const TASK n = t_task;
    if (n != 0 && pthread_equal(s_tasks[n].ThreadID.load(std::memory_order_acquire), self)) return n;
    Ready();
    return MAIN_THREAD_TASK;
  }
  if (!Ready()) return MAIN_THREAD_TASK;
  const pthread_t me = ThreadID;
  for (int n = 1; n <= NUM_TASK_SLOTS; ++n) {
    pthread_t id = s_tasks[n].ThreadID.load(std::memory_order_acquire);
    if (id != 0 && pthread_equal(id, me)) return n;
  }
  return MAIN_THREAD_TASK;
}

ERC L_TASK_Start(TASK sTaskID) {
  if (!Ready()) return -lsTASK_INVALID;
  if (sTaskID < 1 || sTaskID >= MAIN_THREAD_TASK) return -lsTASK_INVALID;
  if (task_disabled[sTaskID - 1]) return lsSUCCESS;
  TASK_INFO& t = s_tasks[sTaskID];
  if (t.ThreadID.load() != 0) {
    log_me("task %d %s is started already", sTaskID, get_task_name(sTaskID));
    return -lsTASK_START;
  }
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return -lsTASK_PARAMS;
  int s = t.TaskParam.TParamPriority;
  struct sched_param sp {};
  sp.sched_priority = s;
  if (pthread_attr_setstacksize(&attr, StackBytes(TaskParams[sTaskID - 1].TParamStackSize)) != 0 ||
      pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) != 0) {
    pthread_attr_destroy(&attr);
    return -lsTASK_PARAMS;
  }
  if (s != 0 && (pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED) != 0 ||
                 pthread_attr_setschedpolicy(&attr, SCHED_FIFO) != 0 ||
                 pthread_attr_setschedparam(&attr, &sp) != 0)) {
    pthread_attr_destroy(&attr);
    return -lsTASK_PARAMS;
  }
  // The body is taken from the table at each start (test programs fill in
  // the bodies they need after the slots exist).
  t.TaskParam.TParamStartFunction = TaskParams[sTaskID - 1].TParamStartFunction;
  t.TaskParam.TParamStackSize = TaskParams[sTaskID - 1].TParamStackSize;
  auto* k = new KickOff{sTaskID, std::make_shared<KILL_STATE>()};
  t.kill = k->kill;
  pthread_mutex_lock(&s_kickMutex);
  s_kickDone = false;
  pthread_t thread;
  t.nLiving.fetch_add(1, std::memory_order_acq_rel);
  int rc = pthread_create(&thread, &attr, KickOffRoutine, k);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    t.nLiving.fetch_sub(1, std::memory_order_acq_rel);
    pthread_mutex_unlock(&s_kickMutex);
    delete k;
    t.kill.reset();
    return -lsTASK_START;
  }
  L_TASK_Deactivate();
  while (!s_kickDone) pthread_cond_wait(&s_kickCond, &s_kickMutex);
  L_TASK_Activate();
  pthread_mutex_unlock(&s_kickMutex);
  return lsSUCCESS;
}

ERC L_TASK_Terminate(TASK sTaskID) {
  if (!Ready()) return -lsTASK_INVALID;
  TASK id = Resolve(sTaskID);
  if (id < 0 || id == MAIN_THREAD_TASK) return -lsTASK_INVALID;
  TASK_INFO& t = s_tasks[id];
  pthread_t thread = t.ThreadID.exchange(0);
  if (thread == 0) return lsSUCCESS;
  if (pthread_equal(thread, pthread_self())) {
    L_TASK_Deactivate();
    pthread_exit(nullptr);
  }
  if (KillFlag kill = t.kill) {
    kill->bKilled.store(true);
    pthread_mutex_t* m;
    pthread_cond_t* c;
    void (*pfWake)(void);
    {
      std::lock_guard<std::mutex> g(kill->waitLock);
      m = kill->pWaitMutex;
      c = kill->pWaitCond;
      pfWake = kill->pfWake;
    }
    if (pfWake) pfWake();
    // The lock and condition are the kernel's own and live for ever; a wait
    // that ended meanwhile only has its waiters re-test.
    if (m && c) {
      pthread_mutex_lock(m);
      pthread_cond_broadcast(c);
      pthread_mutex_unlock(m);
    }
  }
  L_TASK_vWakeAll(id);
  return lsSUCCESS;
}

ERC L_TASK_GetPriority(TASK sTaskID) {
  if (!Ready()) return -lsTASK_INVALID;
  TASK id = Resolve(sTaskID);
  if (id < 0) return -lsTASK_INVALID;
  return static_cast<U16>(100 - s_tasks[id].TaskParam.TParamPriority);
}

ERC L_TASK_SetPriority(TASK sTaskID, PRIORITY sPriority) {
  if (!Ready()) return -lsTASK_INVALID;
  TASK id = Resolve(sTaskID);
  if (id < 0) return -lsTASK_INVALID;
  TASK_INFO& t = s_tasks[id];
  const int nWas = t.TaskParam.TParamPriority;
  if (sPriority != 0) t.TaskParam.TParamPriority = static_cast<PRIORITY>(SchedPriority(sPriority));
  pthread_t thread = t.ThreadID.load();
  if (thread == 0) return lsSUCCESS;
  // A priority that maps to the one in force changes nothing: no call, and a
  // thread raised to real time by L_TASK_vRaiseToRealTime stays there (a
  // writer that raises and restores its priority around each write would
  // otherwise drop it to time-shared for good).
  if (sPriority != 0 && t.TaskParam.TParamPriority == nWas) return lsSUCCESS;
  struct sched_param sp {};
  sp.sched_priority = t.TaskParam.TParamPriority;
  int policy = sp.sched_priority ? SCHED_FIFO : SCHED_OTHER;
  return pthread_setschedparam(thread, policy, &sp) == 0 ? lsSUCCESS : -lsTASK_PARAMS;
}

ERC L_TASK_LockMutex(TASK sTaskID) {
  if (!Ready()) return -lsTASK_INVALID;
  TASK id = Resolve(sTaskID);
  if (id < 0) return -lsTASK_INVALID;
  if (s_tasks[id].ThreadID.load() != 0) pthread_mutex_lock(&s_tasks[id].TaskMutex);
  return lsSUCCESS;
}

ERC L_TASK_UnlockMutex(TASK sTaskID) {
  if (!Ready()) return -lsTASK_INVALID;
  TASK id = Resolve(sTaskID);
  if (id < 0) return -lsTASK_INVALID;
  if (s_tasks[id].ThreadID.load() != 0) pthread_mutex_unlock(&s_tasks[id].TaskMutex);
  return lsSUCCESS;
}

ERC L_TASK_SignalConditional(TASK sTaskID) {
  if (!Ready()) return -lsTASK_INVALID;
  TASK id = Resolve(sTaskID);
  if (id < 0) return -lsTASK_INVALID;
  if (s_tasks[id].ThreadID.load() != 0) L_TASK_vWakeAll(id);
  return lsSUCCESS;
}

ERC L_TASK_WaitConditional(TASK sTaskID) {
  if (!Ready()) return -lsTASK_INVALID;
  TASK id = Resolve(sTaskID);
  if (id < 0) return -lsTASK_INVALID;
  L_TASK_Deactivate();
  pthread_cond_wait(&s_tasks[id].TaskCond, &s_tasks[id].TaskMutex);
  L_TASK_Activate();
  return lsSUCCESS;
}

ERC L_TASK_WaitConditionalTimed(TASK sTaskID, const struct timespec* ExpiryTimer) {
  if (!Ready()) return -lsTASK_INVALID;
  TASK id = Resolve(sTaskID);
  if (id < 0) return -lsTASK_INVALID;
  L_TASK_Deactivate();
  int rc = pthread_cond_timedwait(&s_tasks[id].TaskCond, &s_tasks[id].TaskMutex, ExpiryTimer);
  L_TASK_Activate();
  return rc == ETIMEDOUT ? -lsTIMEOUT : lsSUCCESS;
}

void L_TASK_Activate(void) {
  if (!Ready()) return;
  TASK_INFO& t = s_tasks[L_TASK_GetID(0)];
  std::lock_guard<std::mutex> g(s_accountLock);
  t.active_count++;
  lm_gettime(&t.activ_time);
}

void L_TASK_Deactivate(void) {
  if (!Ready()) return;
  TASK_INFO& t = s_tasks[L_TASK_GetID(0)];
  struct timeval now;
  lm_gettime(&now);
  std::lock_guard<std::mutex> g(s_accountLock);
  if (t.active_count > 0) TimevalAdd(t.accum_time, t.activ_time, now);
  t.active_count--;
}

void L_TASK_Debug(void) {
  if (!Ready()) return;
  struct timeval now;
  lm_gettime(&now);
  long long total = 0;
  {
    std::lock_guard<std::mutex> g(s_accountLock);
    for (int n = 1; n <= NUM_TASK_SLOTS; ++n)
      total += s_tasks[n].accum_time.tv_sec * 1000000LL + s_tasks[n].accum_time.tv_usec;
  }
  log_me("run time %d.%06d accumulated time %d.%06d", static_cast<int>(now.tv_sec), static_cast<int>(now.tv_usec),
         static_cast<int>(total / 1000000), static_cast<int>(total % 1000000));
  log_me("task information (%d total)", NUM_TASK_SLOTS);
  for (int n = 1; n <= NUM_TASK_SLOTS; ++n) {
    TASK_INFO& t = s_tasks[n];
    long long mine = t.accum_time.tv_sec * 1000000LL + t.accum_time.tv_usec;
    int share = total ? static_cast<int>(mine * 100 / total) : -1;
    log_me("  %02d %s: active %d time (%d%%) %d.%06d priority %d pthread ID #%d mutex.lock %d", n, get_task_name(n),
           static_cast<int>(t.active_count.load()), share, static_cast<int>(t.accum_time.tv_sec),
           static_cast<int>(t.accum_time.tv_usec), t.TaskParam.TParamPriority,
           static_cast<int>(t.ThreadID.load() & 0x7fffffff), t.TaskMutex.__data.__lock);
  }
}

BOOLEAN L_TASK_bStopAll(U32 u32LimitMs) {
  if (!Ready()) return TRUE;
  const TASK self = L_TASK_GetID(0);
  for (TASK n = 1; n < MAIN_THREAD_TASK; ++n)
    if (n != self) L_TASK_Terminate(n);
  // Each ends at its next kernel wait, at once where it waits already.
  struct timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  const U64 endNs = static_cast<U64>(deadline.tv_sec) * 1000000000u + static_cast<U64>(deadline.tv_nsec) +
                    static_cast<U64>(u32LimitMs) * 1000000u;
  for (;;) {
    bool bLiving = false;
    for (TASK n = 1; n < MAIN_THREAD_TASK && !bLiving; ++n)
      bLiving = n != self && s_tasks[n].nLiving.load(std::memory_order_acquire) > 0;
    if (!bLiving) return TRUE;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (static_cast<U64>(now.tv_sec) * 1000000000u + static_cast<U64>(now.tv_nsec) >= endNs) break;
    struct timespec pause = {0, 2000000};
    nanosleep(&pause, nullptr);
  }
  for (TASK n = 1; n < MAIN_THREAD_TASK; ++n)
    if (n != self && s_tasks[n].nLiving.load(std::memory_order_acquire) > 0)
      log_me("task %d %s did not stop within %u ms", n, get_task_name(n), static_cast<unsigned>(u32LimitMs));
  return FALSE;
}

BOOLEAN L_TASK_bIsRunning(TASK sTaskID) {
  if (!Ready() || sTaskID < 1 || sTaskID > NUM_TASK_SLOTS) return FALSE;
  return s_tasks[sTaskID].ThreadID.load() != 0;
}

void L_TASK_vCheckTerminated(void) {
  if (L_TASK_bTerminated()) {
    L_TASK_Deactivate();
    pthread_exit(nullptr);
  }
}

void L_TASK_vOnTerminateWake(void (*pfWake)(void)) {
  if (!t_kill) return;
  std::lock_guard<std::mutex> g(t_kill->waitLock);
  t_kill->pfWake = pfWake;
}

BOOLEAN L_TASK_bTerminated(void) { return t_kill && t_kill->bKilled.load() ? TRUE : FALSE; }

void L_TASK_vWaitingOn(pthread_mutex_t* pMutex, pthread_cond_t* pCond) {
  if (!t_kill) return;  // a thread that is not a task is never terminated
  std::lock_guard<std::mutex> g(t_kill->waitLock);
  t_kill->pWaitMutex = pMutex;
  t_kill->pWaitCond = pCond;
}

void L_TASK_vWaitDone(void) { L_TASK_vWaitingOn(nullptr, nullptr); }

void L_TASK_vSleepUntil(const struct timespec* pDeadline) {
  if (!t_kill || !Ready()) {
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, pDeadline, nullptr) == EINTR) {
    }
    return;
  }
  // A task sleeps on its own condition, which L_TASK_Terminate signals.
  TASK_INFO& t = s_tasks[t_task];
  pthread_mutex_lock(&t.TaskMutex);
  while (!L_TASK_bTerminated()) {
    if (pthread_cond_timedwait(&t.TaskCond, &t.TaskMutex, pDeadline) == ETIMEDOUT) break;
  }
  pthread_mutex_unlock(&t.TaskMutex);
}

void L_TASK_vRaiseToRealTime(const char* pcWho, int nPriority) {
  struct sched_param sp {};
  sp.sched_priority = nPriority;
  int rc = pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp);
  if (rc != 0 && !s_rtRefusedLogged.exchange(true))
    log_me("real-time scheduling refused for %s (%s): running time-shared", pcWho, strerror(rc));
}

pthread_mutex_t* L_TASK_pTaskMutex(TASK sTaskID) {
  if (!Ready() || sTaskID < 1 || sTaskID > NUM_TASK_SLOTS) return nullptr;
  return &s_tasks[sTaskID].TaskMutex;
}

pthread_cond_t* L_TASK_pTaskCond(TASK sTaskID) {
  if (!Ready() || sTaskID < 1 || sTaskID > NUM_TASK_SLOTS) return nullptr;
  return &s_tasks[sTaskID].TaskCond;
}

void L_TASK_vWakeAll(TASK sTaskID) {
  if (!Ready() || sTaskID < 1 || sTaskID > NUM_TASK_SLOTS) return;
  TASK_INFO& t = s_tasks[sTaskID];
  // Taking the lock orders the wake after a waiter's last look at its
  // condition; the broadcast itself follows the unlock, so that the woken
  // thread does not at once block on the lock still held here.
  pthread_mutex_lock(&t.TaskMutex);
  pthread_mutex_unlock(&t.TaskMutex);
  pthread_cond_broadcast(&t.TaskCond);
}

namespace {
struct SimpleThread {
  void* (*routine)(void*);
  void* arg;
};
void* SimpleThreadMain(void* p) {
  std::unique_ptr<SimpleThread> st(static_cast<SimpleThread*>(p));
  return st->routine(st->arg);
}
}  // namespace

pthread_t L_UTILS_threadCreateSimpleThread(const char* pThreadName, void* (*start_routine)(void*), void* arg) {
  Ready();
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, 24576u * 32u);
  if (rc != 0) {
    log_me("pthread_attr_setstack result = %d, %d, %s", rc, rc, strerror(rc));
    pthread_attr_destroy(&attr);
    return 0;
  }
  auto* st = new SimpleThread{start_routine, arg};
  pthread_t thread = 0;
  rc = pthread_create(&thread, &attr, SimpleThreadMain, st);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    log_me("pthread_create result = %d, %d, %s", rc, rc, strerror(rc));
    delete st;
    return 0;
  }
  char name[16];
  snprintf(name, sizeof name, "%s", pThreadName ? pThreadName : "thread");
  pthread_setname_np(thread, name);
  log_me("pthread_create (%s): %d", pThreadName, static_cast<int>(thread & 0x7fffffff));
  return thread;
}
