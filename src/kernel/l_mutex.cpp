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
  std::atomic<pthread_t> OwningThread{0};
  std::atomic<bool> bOwned{false};
};

MUTEX_INFO s_mutexes[NUM_RESOURCES + 1];

bool Valid(RESOURCE r) { return r >= 1 && r <= NUM_RESOURCES; }

// Only the owner can make this true for itself, so the unlocked read is safe.
bool OwnedByMe(MUTEX_INFO& m) {
  return m.bOwned.load(std::memory_order_acquire) && pthread_equal(m.OwningThread.load(), pthread_self());
}

void TakeOwnership(MUTEX_INFO& m) {
  m.OwningThread = pthread_self();
  m.OwningTaskID = L_TASK_GetID(0);
  m.NestLevel = 1;
  m.bOwned.store(true, std::memory_order_release);
}

enum class Mode { Wait, Try, Timed };

ERC Take(RESOURCE r, Mode mode, S32 ticks) {
  if (!Valid(r)) return -lsMUTEX_INVALID;
  MUTEX_INFO& m = s_mutexes[r];
  if (OwnedByMe(m)) {
    m.NestLevel++;
    return -lsMUTEX_NESTED;
  }
  int rc = 0;
  switch (mode) {
    case Mode::Wait:
      L_TASK_Deactivate();
      rc = pthread_mutex_lock(&m.MutexStruct);
      L_TASK_Activate();
      break;
    case Mode::Try:
      rc = pthread_mutex_trylock(&m.MutexStruct);
      break;
    case Mode::Timed: {
      struct timespec deadline;
      L_CLOCK_PrepTimeoutTicks(&deadline, ticks);
      L_TASK_Deactivate();
      rc = pthread_mutex_clocklock(&m.MutexStruct, CLOCK_MONOTONIC, &deadline);
      L_TASK_Activate();
      break;
    }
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
  if (m.NestLevel > 1) {
    m.NestLevel--;
    return -lsMUTEX_NESTED;
  }
  m.NestLevel = 0;
  m.bOwned.store(false, std::memory_order_release);
  m.OwningThread = 0;
  m.OwningTaskID = 0;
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
