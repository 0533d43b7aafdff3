// Two-state event semaphores and list waits.
#include "kernel/l_sema.h"

#include <errno.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "kernel/l_clock.h"
#include "kernel/l_log.h"
#include "kernel/l_task.h"

namespace {

constexpr U8 SEMA_WAITING = 1;    // bit 0: a task waits
constexpr U8 SEMA_SIGNALLED = 2;  // bit 1

struct SEMA_INFO {
  std::atomic<U8> u8SemaState{0};
  std::atomic<TASK> WaitingTaskID{0};
  std::atomic<U64> u64FireTimestamp{0};
  pthread_mutex_t SemaMutex = PTHREAD_MUTEX_INITIALIZER;
};

SEMA_INFO s_semas[NUM_SEMAPHORES + 1];

bool Valid(SEMA s) { return s >= 1 && s <= NUM_SEMAPHORES; }

// Signals one semaphore with the given time stamp; wakes its waiter.
ERC SignalOne(SEMA s, U64 stamp) {
  SEMA_INFO& si = s_semas[s];
  pthread_mutex_lock(&si.SemaMutex);
  if (si.u8SemaState.load() & SEMA_SIGNALLED) {
    pthread_mutex_unlock(&si.SemaMutex);
    return -lsSEMA_OVERRUN;
  }
  si.u64FireTimestamp = stamp;
  U8 state = si.u8SemaState.fetch_or(SEMA_SIGNALLED);
  TASK waiter = si.WaitingTaskID.load();
  // The waiter is woken after this lock is let go: woken under it, a waiter
  // of higher priority would run at once only to block on it again, two
  // more switches a signal. A waiter that has meanwhile left its wait is
  // woken for nothing and waits again.
  pthread_mutex_unlock(&si.SemaMutex);
  if ((state & SEMA_WAITING) && waiter) L_TASK_vWakeAll(waiter);
  return lsSUCCESS;
}

// The list wait shared by every wait call. deadline null: no limit.
ERC WaitList(const SEMA* list, const struct timespec* deadline) {
  L_TASK_vCheckTerminated();  // a task terminated meanwhile ends at its next wait
  // The valid entries in list order (for the tie-break), once each, and the
  // same set in ascending order, the one order in which they are locked.
  std::vector<SEMA> inList;
  for (const SEMA* p = list; p && *p != 0; ++p) {
    if (Valid(*p) && std::find(inList.begin(), inList.end(), *p) == inList.end()) inList.push_back(*p);
  }
  // Entries outside the range are skipped, but a list must name one.
  if (inList.empty()) return -lsSEMA_INVALID;
  std::vector<SEMA> ordered(inList);
  std::sort(ordered.begin(), ordered.end());

  auto lockAll = [&] {
    for (SEMA s : ordered) pthread_mutex_lock(&s_semas[s].SemaMutex);
  };
  auto unlockAll = [&] {
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) pthread_mutex_unlock(&s_semas[*it].SemaMutex);
  };

  TASK me = L_TASK_GetID(0);
  pthread_mutex_t* taskMutex = L_TASK_pTaskMutex(me);
  pthread_cond_t* taskCond = L_TASK_pTaskCond(me);

  lockAll();
  for (SEMA s : ordered) {
    if (s_semas[s].u8SemaState.load() & SEMA_WAITING) {
      unlockAll();
      return -lsSEMA_WAIT_CONFLICT;
    }
  }
  for (SEMA s : ordered) {
    s_semas[s].WaitingTaskID = me;
    s_semas[s].u8SemaState.fetch_or(SEMA_WAITING);
  }
  pthread_mutex_lock(taskMutex);
  unlockAll();

  auto anySignalled = [&] {
    for (SEMA s : ordered)
      if (s_semas[s].u8SemaState.load() & SEMA_SIGNALLED) return true;
    return false;
  };
  bool timedOut = false;
  if (!anySignalled()) {
    // Only a task that must wait is accounted as inactive.
    L_TASK_Deactivate();
    while (!anySignalled()) {
      if (L_TASK_bIsRunning(me) == FALSE && me != MAIN_THREAD_TASK) break;  // terminated meanwhile
      int rc =
          deadline ? pthread_cond_timedwait(taskCond, taskMutex, deadline) : pthread_cond_wait(taskCond, taskMutex);
      if (rc == ETIMEDOUT && !anySignalled()) {
        timedOut = true;
        break;
      }
    }
    L_TASK_Activate();
  }
  pthread_mutex_unlock(taskMutex);

  lockAll();
  ERC result = -lsTIMEOUT;
  if (!timedOut) {
    SEMA best = 0;
    U64 bestStamp = 0;
    for (SEMA s : inList) {
      if (!(s_semas[s].u8SemaState.load() & SEMA_SIGNALLED)) continue;
      U64 stamp = s_semas[s].u64FireTimestamp.load();
      if (best == 0 || stamp < bestStamp) {
        best = s;
        bestStamp = stamp;
      }
    }
    if (best != 0) {
      s_semas[best].u8SemaState.fetch_and(static_cast<U8>(~SEMA_SIGNALLED));
      result = best;
    }
  }
  for (SEMA s : ordered) {
    s_semas[s].WaitingTaskID = 0;
    s_semas[s].u8SemaState.fetch_and(static_cast<U8>(~SEMA_WAITING));
  }
  unlockAll();
  L_TASK_vCheckTerminated();
  if (result == -lsTIMEOUT && !timedOut) {
    // woken without a signal: only a termination does that
    return -lsTIMEOUT;
  }
  return result;
}

ERC WaitOne(SEMA s, const struct timespec* deadline) {
  if (!Valid(s)) return -lsSEMA_INVALID;
  SEMA list[2] = {s, 0};
  ERC rc = WaitList(list, deadline);
  return rc > 0 ? lsSUCCESS : rc;
}

const char* StateName(U8 state) {
  static const char* const names[4] = {"pending", "waiting", "done", "reset"};
  return names[state & 3];
}

}  // namespace

ERC L_SEMA_Signal(SEMA sSemaphore) {
  if (!Valid(sSemaphore)) return -lsSEMA_INVALID;
  return SignalOne(sSemaphore, L_CLOCK_qwGetTimeInNans());
}

ERC L_SEMA_SignalMultiple(const SEMA* spSemaphores) {
  if (!spSemaphores) return -lsSEMA_INVALID;
  U64 stamp = L_CLOCK_qwGetTimeInNans();
  bool any = false;
  for (const SEMA* p = spSemaphores; *p != 0; ++p) {
    if (!Valid(*p)) continue;
    any = true;
    SignalOne(*p, stamp);
  }
  return any ? lsSUCCESS : -lsSEMA_INVALID;
}

ERC L_SEMA_SetPending(SEMA sSemaphore) {
  if (!Valid(sSemaphore)) return -lsSEMA_INVALID;
  SEMA_INFO& si = s_semas[sSemaphore];
  pthread_mutex_lock(&si.SemaMutex);
  if (!(si.u8SemaState.load() & SEMA_WAITING)) si.u8SemaState.fetch_and(static_cast<U8>(~SEMA_SIGNALLED));
  pthread_mutex_unlock(&si.SemaMutex);
  return lsSUCCESS;
}

ERC L_SEMA_SetPendingMultiple(const SEMA* spSemaphores) {
  if (!spSemaphores) return -lsSEMA_INVALID;
  bool any = false;
  for (const SEMA* p = spSemaphores; *p != 0; ++p) {
    if (!Valid(*p)) continue;
    any = true;
    L_SEMA_SetPending(*p);
  }
  return any ? lsSUCCESS : -lsSEMA_INVALID;
}

ERC L_SEMA_GetWaitingTaskID(SEMA sSemaphore) {
  if (!Valid(sSemaphore)) return -lsSEMA_INVALID;
  SEMA_INFO& si = s_semas[sSemaphore];
  pthread_mutex_lock(&si.SemaMutex);
  U8 state = si.u8SemaState.load();
  ERC rc = (state & SEMA_WAITING) ? si.WaitingTaskID.load()
                                  : ((state & SEMA_SIGNALLED) ? -lsSEMA_DONE : -lsSEMA_PENDING);
  pthread_mutex_unlock(&si.SemaMutex);
  return rc;
}

ERC L_SEMA_Wait(SEMA sSemaphore) { return WaitOne(sSemaphore, nullptr); }

ERC L_SEMA_WaitTicks(SEMA sSemaphore, S32 sTicks) {
  struct timespec deadline;
  L_CLOCK_PrepTimeoutTicks(&deadline, sTicks);
  return WaitOne(sSemaphore, &deadline);
}

ERC L_SEMA_WaitSeconds(SEMA sSemaphore, S32 sSeconds) {
  struct timespec deadline;
  L_CLOCK_PrepTimeoutSeconds(&deadline, sSeconds);
  return WaitOne(sSemaphore, &deadline);
}

ERC L_SEMA_WaitMultiple(const SEMA* spSemaphores) { return WaitList(spSemaphores, nullptr); }

ERC L_SEMA_WaitMultipleTicks(const SEMA* spSemaphores, S32 sTicks) {
  struct timespec deadline;
  L_CLOCK_PrepTimeoutTicks(&deadline, sTicks);
  return WaitList(spSemaphores, &deadline);
}

void L_SEMA_Debug(void) {
  log_me("semaphore information (%d total)", NUM_SEMAPHORES);
  for (int n = 1; n <= NUM_SEMAPHORES; ++n) {
    SEMA_INFO& si = s_semas[n];
    TASK waiter = si.WaitingTaskID.load();
    log_me("  %02d %s: %s task #%d (%s) fired at %lld mutex.lock %d", n, get_semaphore_name(n),
           StateName(si.u8SemaState.load()), waiter, get_task_name(waiter),
           static_cast<long long>(si.u64FireTimestamp.load()), si.SemaMutex.__data.__lock);
  }
}
