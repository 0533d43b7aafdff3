// Kernel queues: twelve numbered rings of fixed-width elements, copied in and
// out by value. Each queue can signal up to four semaphores (not empty, not
// full, full, empty) so that a task sees queue changes in its ordinary
// semaphore list; blocking puts and gets wait on the queue's own condition.
// A get wakes waiting putters only once there is the room they wait for (a
// run's putter waits for a good part of the ring, not for each element).
#include "kernel/l_queue.h"

#include <errno.h>
#include <pthread.h>
#include <string.h>
#include <time.h>

#include <cstdlib>
#include <mutex>

#include "kernel/l_clock.h"
#include "kernel/l_log.h"
#include "kernel/l_once.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"

namespace {

struct QUEUE_INFO {
  QUEUE_PARAM QueueParam;
  U8* ptrQueueBase;     // first byte of the ring
  U8* ptrQueueEnd;      // one past the last byte
  U32 QueueCount;       // elements held
  U8* ptrQueuePut;      // where the next element is written
  U8* ptrQueueGet;      // where the next element is read
  U8* ptrQueueCreated;  // buffer the queue allocated itself, or null
  size_t sizQueueCreated;
  SEMA QueueSemas[QCOND_COUNT];
  pthread_mutex_t QueueMutex;  // recursive
  pthread_condattr_t QueueCondAttr;
  pthread_cond_t QueueCond;  // monotonic clock; every put and purge broadcasts it
  U32 PutWaiters;            // putters waiting for room
  U32 RoomWanted;            // the least room one of them waits for
};

QUEUE_INFO s_queues[NUM_QUEUES + 1];  // index 1..12
L_ONCE s_queuesOnce;

void CreateQueues() {
  for (int n = 1; n <= NUM_QUEUES; ++n) {
    QUEUE_INFO& q = s_queues[n];
    q.QueueParam = QueueParams[n - 1];
    q.ptrQueueBase = q.ptrQueueEnd = q.ptrQueuePut = q.ptrQueueGet = nullptr;
    q.ptrQueueCreated = nullptr;
    q.sizQueueCreated = 0;
    q.QueueCount = 0;
    q.PutWaiters = 0;
    q.RoomWanted = 1;
    for (SEMA& s : q.QueueSemas) s = 0;
    pthread_mutexattr_t ma;
    pthread_mutexattr_init(&ma);
    pthread_mutexattr_settype(&ma, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&q.QueueMutex, &ma);
    pthread_mutexattr_destroy(&ma);
    pthread_condattr_init(&q.QueueCondAttr);
    pthread_condattr_setclock(&q.QueueCondAttr, CLOCK_MONOTONIC);
    pthread_cond_init(&q.QueueCond, &q.QueueCondAttr);
  }
}

// The record of a queue number, or null for a number outside 1..12.
QUEUE_INFO* Lookup(QUEUE queue) {
  s_queuesOnce.Run(CreateQueues);
  if (queue < 1 || queue > NUM_QUEUES) return nullptr;
  return &s_queues[queue];
}

// Holds a queue's mutex for a scope; can step out of it around a check that
// may end the thread.
class QueueLock {
 public:
  explicit QueueLock(QUEUE_INFO& q) : m_q(q) { pthread_mutex_lock(&m_q.QueueMutex); }
  ~QueueLock() {
    if (m_held) pthread_mutex_unlock(&m_q.QueueMutex);
  }
  QueueLock(const QueueLock&) = delete;
  QueueLock& operator=(const QueueLock&) = delete;
  // A task terminated while it waited ends here, without the lock.
  void CheckTerminated() {
    pthread_mutex_unlock(&m_q.QueueMutex);
    m_held = false;
    L_TASK_vCheckTerminated();
    pthread_mutex_lock(&m_q.QueueMutex);
    m_held = true;
  }

 private:
  QUEUE_INFO& m_q;
  bool m_held = true;
};

void Signal(const QUEUE_INFO& q, QCOND cond) {
  if (q.QueueSemas[cond] != 0) L_SEMA_Signal(q.QueueSemas[cond]);
}

// After a get: putters are woken when the room one of them waits for is
// there (none waits: nothing to wake).
void WakePutters(QUEUE_INFO& q) {
  if (q.PutWaiters != 0 && q.QueueParam.QParamDepth - q.QueueCount >= q.RoomWanted)
    pthread_cond_broadcast(&q.QueueCond);
}

// A putter waits for room; RoomWanted stays at or below what every waiting
// putter needs (a putter woken too early looks again and waits on).
void EnterPutWait(QUEUE_INFO& q, U32 room) {
  if (q.PutWaiters++ == 0 || room < q.RoomWanted) q.RoomWanted = room;
}

void LeavePutWait(QUEUE_INFO& q) {
  if (--q.PutWaiters == 0) q.RoomWanted = 1;
}

void ReleaseCreated(QUEUE_INFO& q) {
  std::free(q.ptrQueueCreated);
  q.ptrQueueCreated = nullptr;
  q.sizQueueCreated = 0;
}

// Gives the queue a buffer of its own of width x depth bytes, empty.
bool Allocate(QUEUE_INFO& q) {
  size_t bytes = static_cast<size_t>(q.QueueParam.QParamWidth) * q.QueueParam.QParamDepth;
  U8* buffer = bytes ? static_cast<U8*>(std::malloc(bytes)) : nullptr;
  if (!buffer) return false;
  q.ptrQueueCreated = buffer;
  q.sizQueueCreated = bytes;
  q.ptrQueueBase = q.ptrQueuePut = q.ptrQueueGet = buffer;
  q.ptrQueueEnd = buffer + bytes;
  q.QueueCount = 0;
  return true;
}

void Advance(const QUEUE_INFO& q, U8*& p) {
  p += q.QueueParam.QParamWidth;
  if (p >= q.ptrQueueEnd) p = q.ptrQueueBase;
}

// The plain operations; the caller holds QueueMutex.
ERC PutLocked(QUEUE_INFO& q, const void* ptrElement) {
  if (!q.ptrQueueBase && !Allocate(q)) return -lsQUEUE_INVALID;
  if (q.QueueCount >= q.QueueParam.QParamDepth) return -lsQUEUE_FULL;
  memcpy(q.ptrQueuePut, ptrElement, q.QueueParam.QParamWidth);
  Advance(q, q.ptrQueuePut);
  q.QueueCount++;
  Signal(q, QNE);
  if (q.QueueCount == q.QueueParam.QParamDepth) Signal(q, QF);
  pthread_cond_broadcast(&q.QueueCond);
  return lsSUCCESS;
}

ERC GetLocked(QUEUE_INFO& q, void* ptrElement) {
  if (q.QueueCount == 0 || !q.ptrQueueBase) return -lsQUEUE_EMPTY;
  bool wasFull = q.QueueCount >= q.QueueParam.QParamDepth;
  memcpy(ptrElement, q.ptrQueueGet, q.QueueParam.QParamWidth);
  Advance(q, q.ptrQueueGet);
  q.QueueCount--;
  if (wasFull) Signal(q, QNF);
  if (q.QueueCount == 0) Signal(q, QE);
  WakePutters(q);
  return lsSUCCESS;
}

// Puts what fits of u32Count elements, in order, with one signal for them
// all: the number put. The caller holds QueueMutex; the ring exists.
U32 PutManyLocked(QUEUE_INFO& q, const void* ptrElements, U32 u32Count) {
  const U8* p = static_cast<const U8*>(ptrElements);
  const U32 w = q.QueueParam.QParamWidth;
  U32 n = 0;
  while (n < u32Count && q.QueueCount < q.QueueParam.QParamDepth) {
    // The run up to the ring's end in one copy.
    const U32 toEnd = static_cast<U32>((q.ptrQueueEnd - q.ptrQueuePut) / w);
    U32 k = q.QueueParam.QParamDepth - q.QueueCount;
    if (k > toEnd) k = toEnd;
    if (k > u32Count - n) k = u32Count - n;
    memcpy(q.ptrQueuePut, p + static_cast<size_t>(n) * w, static_cast<size_t>(k) * w);
    q.ptrQueuePut += static_cast<size_t>(k) * w;
    if (q.ptrQueuePut >= q.ptrQueueEnd) q.ptrQueuePut = q.ptrQueueBase;
    q.QueueCount += k;
    n += k;
  }
  if (n == 0) return 0;
  // One signal for the whole run: its reader wakes once and finds it all.
  Signal(q, QNE);
  if (q.QueueCount == q.QueueParam.QParamDepth) Signal(q, QF);
  pthread_cond_broadcast(&q.QueueCond);
  return n;
}

// Repeats a plain operation until it no longer answers `busy`, waiting on the
// queue's condition between attempts, at most until the deadline (none:
// without limit). A task terminated meanwhile is woken and ends here.
template <typename Op>
ERC WaitFor(QUEUE queue, ERC busy, const timespec* deadline, Op op) {
  QUEUE_INFO* q = Lookup(queue);
  if (!q) return -lsQUEUE_INVALID;
  QueueLock lock(*q);
  ERC rc = op(*q);
  if (rc != busy) return rc;
  const bool bPutter = busy == -lsQUEUE_FULL;
  if (bPutter) EnterPutWait(*q, 1);
  L_TASK_vWaitingOn(&q->QueueMutex, &q->QueueCond);
  L_TASK_Deactivate();
  while (!L_TASK_bTerminated()) {
    int wait = deadline ? pthread_cond_timedwait(&q->QueueCond, &q->QueueMutex, deadline)
                        : pthread_cond_wait(&q->QueueCond, &q->QueueMutex);
    if (L_TASK_bTerminated()) break;
    rc = op(*q);
    if (rc != busy || wait == ETIMEDOUT) break;
  }
  if (bPutter) LeavePutWait(*q);
  L_TASK_Activate();
  L_TASK_vWaitDone();
  lock.CheckTerminated();
  return rc;
}

ERC PutWaitUntil(QUEUE queue, const void* ptrElement, const timespec* deadline) {
  return WaitFor(queue, -lsQUEUE_FULL, deadline, [ptrElement](QUEUE_INFO& q) { return PutLocked(q, ptrElement); });
}

ERC GetWaitUntil(QUEUE queue, void* ptrElement, const timespec* deadline) {
  return WaitFor(queue, -lsQUEUE_EMPTY, deadline, [ptrElement](QUEUE_INFO& q) { return GetLocked(q, ptrElement); });
}

}  // namespace

ERC L_QUEUE_Define(QUEUE queue, U32 QueueWidth, U32 QueueDepth, void* QueueBuffer, U32 QueueCount) {
  QUEUE_INFO* q = Lookup(queue);
  if (!q) return -lsQUEUE_INVALID;
  // A ring without room, or a caller buffer said to hold more than it can,
  // cannot be a queue.
  if (QueueWidth == 0 || QueueDepth == 0 || (QueueBuffer && QueueCount > QueueDepth)) return -lsQUEUE_INVALID;
  QueueLock lock(*q);
  q->QueueParam.QParamWidth = QueueWidth;
  q->QueueParam.QParamDepth = QueueDepth;
  ReleaseCreated(*q);
  q->ptrQueueBase = q->ptrQueueEnd = q->ptrQueuePut = q->ptrQueueGet = nullptr;
  q->QueueCount = 0;
  ERC rc = lsSUCCESS;
  if (QueueBuffer) {
    U8* base = static_cast<U8*>(QueueBuffer);
    q->ptrQueueBase = q->ptrQueueGet = base;
    q->ptrQueueEnd = base + static_cast<size_t>(QueueWidth) * QueueDepth;
    q->ptrQueuePut = base + static_cast<size_t>(QueueWidth) * (QueueCount % QueueDepth);
    q->QueueCount = QueueCount;
  } else if (!Allocate(*q)) {
    rc = -lsQUEUE_NO_MEMORY;
  }
  // Waiters re-test against the new ring.
  pthread_cond_broadcast(&q->QueueCond);
  return rc;
}

ERC L_QUEUE_DefineSema(QUEUE queue, SEMA sema, S32 qcond) {
  QUEUE_INFO* q = Lookup(queue);
  if (!q) return -lsQUEUE_INVALID;
  if (qcond < 0 || qcond >= QCOND_COUNT) return -lsQCOND_INVALID;
  if (sema < 0 || sema > NUM_SEMAPHORES) return -lsSEMA_INVALID;
  QueueLock lock(*q);
  q->QueueSemas[qcond] = sema;
  return lsSUCCESS;
}

ERC L_QUEUE_Put(QUEUE queue, const void* ptrElement) {
  QUEUE_INFO* q = Lookup(queue);
  if (!q) return -lsQUEUE_INVALID;
  QueueLock lock(*q);
  return PutLocked(*q, ptrElement);
}

ERC L_QUEUE_PutMany(QUEUE queue, const void* ptrElements, U32 u32Count) {
  QUEUE_INFO* q = Lookup(queue);
  if (!q) return -lsQUEUE_INVALID;
  QueueLock lock(*q);
  if (u32Count == 0) return 0;
  if (!q->ptrQueueBase && !Allocate(*q)) return -lsQUEUE_INVALID;
  const U32 n = PutManyLocked(*q, ptrElements, u32Count);
  return n == 0 ? -lsQUEUE_FULL : static_cast<ERC>(n);
}

ERC L_QUEUE_PutManyWaitTicks(QUEUE queue, const void* ptrElements, U32 u32Count, S32 sTicks) {
  QUEUE_INFO* q = Lookup(queue);
  if (!q) return -lsQUEUE_INVALID;
  QueueLock lock(*q);
  if (!q->ptrQueueBase && !Allocate(*q)) return -lsQUEUE_INVALID;
  const U8* p = static_cast<const U8*>(ptrElements);
  const U32 w = q->QueueParam.QParamWidth;
  U32 n = PutManyLocked(*q, p, u32Count);
  if (n == u32Count) return static_cast<ERC>(n);
  L_TASK_vWaitingOn(&q->QueueMutex, &q->QueueCond);
  L_TASK_Deactivate();
  while (n < u32Count && !L_TASK_bTerminated()) {
    // Woken for a run: the rest, or half the ring when the rest is longer.
    const U32 half = q->QueueParam.QParamDepth / 2 > 0 ? q->QueueParam.QParamDepth / 2 : 1;
    const U32 want = u32Count - n < half ? u32Count - n : half;
    timespec deadline;
    L_CLOCK_PrepTimeoutTicks(&deadline, sTicks);
    EnterPutWait(*q, want);
    int wait = 0;
    while (q->QueueParam.QParamDepth - q->QueueCount < want && wait != ETIMEDOUT && !L_TASK_bTerminated())
      wait = pthread_cond_timedwait(&q->QueueCond, &q->QueueMutex, &deadline);
    LeavePutWait(*q);
    if (L_TASK_bTerminated()) break;
    // After the time limit, whatever room came still counts.
    const U32 k = PutManyLocked(*q, p + static_cast<size_t>(n) * w, u32Count - n);
    if (k == 0 && wait == ETIMEDOUT) break;
    n += k;
  }
  L_TASK_Activate();
  L_TASK_vWaitDone();
  lock.CheckTerminated();
  return static_cast<ERC>(n);
}

ERC L_QUEUE_Get(QUEUE queue, void* ptrElement) {
  QUEUE_INFO* q = Lookup(queue);
  if (!q) return -lsQUEUE_INVALID;
  QueueLock lock(*q);
  return GetLocked(*q, ptrElement);
}

ERC L_QUEUE_GetMany(QUEUE queue, void* ptrElements, U32 u32Max) {
  QUEUE_INFO* q = Lookup(queue);
  if (!q) return -lsQUEUE_INVALID;
  QueueLock lock(*q);
  if (q->QueueCount == 0 || !q->ptrQueueBase || u32Max == 0) return 0;
  const bool wasFull = q->QueueCount >= q->QueueParam.QParamDepth;
  const U32 w = q->QueueParam.QParamWidth;
  U8* p = static_cast<U8*>(ptrElements);
  U32 n = 0;
  while (n < u32Max && q->QueueCount > 0) {
    // The run up to the ring's end in one copy.
    const U32 toEnd = static_cast<U32>((q->ptrQueueEnd - q->ptrQueueGet) / w);
    U32 k = q->QueueCount < toEnd ? q->QueueCount : toEnd;
    if (k > u32Max - n) k = u32Max - n;
    memcpy(p + static_cast<size_t>(n) * w, q->ptrQueueGet, static_cast<size_t>(k) * w);
    q->ptrQueueGet += static_cast<size_t>(k) * w;
    if (q->ptrQueueGet >= q->ptrQueueEnd) q->ptrQueueGet = q->ptrQueueBase;
    q->QueueCount -= k;
    n += k;
  }
  if (wasFull) Signal(*q, QNF);
  if (q->QueueCount == 0) Signal(*q, QE);
  WakePutters(*q);
  return static_cast<ERC>(n);
}

ERC L_QUEUE_PutWait(QUEUE queue, const void* ptrElement) { return PutWaitUntil(queue, ptrElement, nullptr); }

ERC L_QUEUE_GetWait(QUEUE queue, void* ptrElement) { return GetWaitUntil(queue, ptrElement, nullptr); }

ERC L_QUEUE_PutWaitTicks(QUEUE queue, const void* ptrElement, S32 sTicks) {
  timespec deadline;
  L_CLOCK_PrepTimeoutTicks(&deadline, sTicks);
  return PutWaitUntil(queue, ptrElement, &deadline);
}

ERC L_QUEUE_PutWaitSeconds(QUEUE queue, const void* ptrElement, S32 sSeconds) {
  timespec deadline;
  L_CLOCK_PrepTimeoutSeconds(&deadline, sSeconds);
  return PutWaitUntil(queue, ptrElement, &deadline);
}

ERC L_QUEUE_GetWaitTicks(QUEUE queue, void* ptrElement, S32 sTicks) {
  timespec deadline;
  L_CLOCK_PrepTimeoutTicks(&deadline, sTicks);
  return GetWaitUntil(queue, ptrElement, &deadline);
}

ERC L_QUEUE_GetWaitSeconds(QUEUE queue, void* ptrElement, S32 sSeconds) {
  timespec deadline;
  L_CLOCK_PrepTimeoutSeconds(&deadline, sSeconds);
  return GetWaitUntil(queue, ptrElement, &deadline);
}

ERC L_QUEUE_Purge(QUEUE queue) {
  QUEUE_INFO* q = Lookup(queue);
  if (!q) return -lsQUEUE_INVALID;
  QueueLock lock(*q);
  if (q->QueueCount == 0) return lsSUCCESS;
  bool wasFull = q->QueueCount >= q->QueueParam.QParamDepth;
  q->QueueCount = 0;
  q->ptrQueueGet = q->ptrQueuePut;
  if (wasFull) Signal(*q, QNF);
  Signal(*q, QE);
  pthread_cond_broadcast(&q->QueueCond);
  return lsSUCCESS;
}

ERC L_QUEUE_Inquire(QUEUE queue) {
  QUEUE_INFO* q = Lookup(queue);
  if (!q) return -lsQUEUE_INVALID;
  QueueLock lock(*q);
  return static_cast<ERC>(q->QueueCount);
}

void L_QUEUE_Debug(void) {
  s_queuesOnce.Run(CreateQueues);
  // A snapshot without taking the queue locks: the dump must not hang on a
  // stuck queue.
  log_me("queue information (%d total)", NUM_QUEUES);
  for (int n = 1; n <= NUM_QUEUES; ++n) {
    const QUEUE_INFO& q = s_queues[n];
    log_me("  %02d %s: width %d depth %d count %d QNE %d QNF %d QF %d QE %d mutex.lock %d", n, get_queue_name(n),
           static_cast<int>(q.QueueParam.QParamWidth), static_cast<int>(q.QueueParam.QParamDepth),
           static_cast<int>(q.QueueCount), q.QueueSemas[QNE], q.QueueSemas[QNF], q.QueueSemas[QF], q.QueueSemas[QE],
           q.QueueMutex.__data.__lock);
  }
}
