// Resources: numbered, nestable locks. Ownership is kept by thread, so two
// service threads (which share task number 70) never share a lock; the
// owner's task number is kept for the dump.
#include "kernel/l_mutex.h"

#include <errno.h>
#include <pthread.h>
#include <time.h>

#include <atomic>

#include "kernel/l_clock.h"
#include "kernel/l_log.h"
#include "kernel/l_task.h"

namespace {

struct MUTEX_INFO {
  std::atomic<TASK> OwningTaskID{0};
  std::atomic<U32> NestLevel{0};
  pthread_mutex_t MutexStruct = PTHREAD_MUTEX_INITIALIZER;
  std::atomic<pthread_t> OwningThread{0};  // 0 while free
};

MUTEX_INFO s_mutexes[NUM_RESOURCES + 1];

bool Valid(RESOURCE r) { return r >= 1 && r <= NUM_RESOURCES; }

// Only the owner can make this true for itself, so the unlocked read is safe.
bool OwnedByMe(const MUTEX_INFO& m) {
  return pthread_equal(m.OwningThread.load(std::memory_order_relaxed), pthread_self());
}

void TakeOwnership(MUTEX_INFO& m) {
  m.OwningTaskID.store(L_TASK_GetID(0), std::memory_order_relaxed);
  m.NestLevel.store(1, std::memory_order_relaxed);
  m.OwningThread.store(pthread_self(), std::memory_order_relaxed);
}

enum class Mode { Wait, Try, Timed };

// An uncontended take costs one try of the system mutex; only a caller that
// must wait is accounted as inactive while it waits.
ERC Take(RESOURCE r, Mode mode, S32 ticks) {
  if (!Valid(r)) return -lsMUTEX_INVALID;
  MUTEX_INFO& m = s_mutexes[r];
  if (OwnedByMe(m)) {
    m.NestLevel.store(m.NestLevel.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return -lsMUTEX_NESTED;
  }
  int rc = pthread_mutex_trylock(&m.MutexStruct);
  if (rc == EBUSY && mode != Mode::Try) {
    struct timespec deadline;
    if (mode == Mode::Timed) L_CLOCK_PrepTimeoutTicks(&deadline, ticks);
    L_TASK_Deactivate();
    rc = mode == Mode::Wait ? pthread_mutex_lock(&m.MutexStruct)
                            : pthread_mutex_clocklock(&m.MutexStruct, CLOCK_MONOTONIC, &deadline);
    L_TASK_Activate();
  }
  if (rc != 0) return -lsMUTEX_BUSY;
  TakeOwnership(m);
  return lsSUCCESS;
}

}  // namespace

ERC L_MUTEX_LockWait(RESOURCE sMutexID) { return Take(sMutexID, Mode::Wait, 0); }
ERC L_MUTEX_Lock(RESOURCE sMutexID) { return Take(sMutexID, Mode::Try, 0); }
ERC L_MUTEX_LockTime(RESOURCE sMutexID, S32 sTicks) { return Take(sMutexID, Mode::Timed, sTicks); }

ERC L_MUTEX_Unlock(RESOURCE sMutexID) {
  if (!Valid(sMutexID)) return -lsMUTEX_INVALID;
  MUTEX_INFO& m = s_mutexes[sMutexID];
  if (!OwnedByMe(m)) return -lsMUTEX_BUSY;
  U32 nest = m.NestLevel.load(std::memory_order_relaxed);
  if (nest > 1) {
    m.NestLevel.store(nest - 1, std::memory_order_relaxed);
    return -lsMUTEX_NESTED;
  }
  m.NestLevel.store(0, std::memory_order_relaxed);
  m.OwningThread.store(0, std::memory_order_relaxed);
  m.OwningTaskID.store(0, std::memory_order_relaxed);
  pthread_mutex_unlock(&m.MutexStruct);
  return lsSUCCESS;
}

TASK L_MUTEX_GetOwnerTaskID(RESOURCE sMutexID) {
  if (!Valid(sMutexID)) return -lsMUTEX_INVALID;
  return s_mutexes[sMutexID].OwningTaskID.load();
}

void L_MUTEX_Debug(void) {
  log_me("mutex information (%d total)", NUM_RESOURCES);
  for (int n = 1; n <= NUM_RESOURCES; ++n) {
    MUTEX_INFO& m = s_mutexes[n];
    TASK owner = m.OwningTaskID.load();
    log_me("  %02d %s: task #%d (%s) nest %d mutex.lock %d", n, get_mutex_name(n), owner, get_task_name(owner),
           static_cast<int>(m.NestLevel.load()), m.MutexStruct.__data.__lock);
  }
}

BOOLEAN MUTEX_bInit(MUTEX* pMutex, BOOLEAN bRecursive) { return TRUE; }
BOOLEAN MUTEX_bDestroy(void) { return TRUE; }
BOOLEAN MUTEX_bLock(MUTEX* pMutex) { return pMutex && L_MUTEX_LockWait(*pMutex) == lsSUCCESS; }
BOOLEAN MUTEX_bUnlock(MUTEX* pMutex) { return pMutex && L_MUTEX_Unlock(*pMutex) == lsSUCCESS; }
BOOLEAN MUTEX_bTryLock(MUTEX* pMutex) { return pMutex && L_MUTEX_Lock(*pMutex) != -lsMUTEX_BUSY; }
