// Memory partitions ("maps"): caller-supplied memory cut into equal-sized
// blocks. Each block records the task that holds it; a task can wait for a
// block of a full partition until another one is freed.
#include "kernel/l_mem.h"

#include <errno.h>
#include <pthread.h>
#include <time.h>

#include <mutex>
#include <new>

#include "kernel/l_clock.h"
#include "kernel/l_log.h"
#include "kernel/l_once.h"
#include "kernel/l_task.h"

namespace {

struct MAP_PARAM {
  U32 MParamBlockSize;  // bytes per block
  U32 MParamBlockMax;   // number of blocks; 0 marks a free record
};

struct BLOCK_CTRL_INFO {
  TASK BlockOwner;  // 0 = free
};

struct MAP_INFO {
  MAP_PARAM MapParam;
  BLOCK_CTRL_INFO* MapCtrlArray;  // one per block
  U8* MapBlockArray;              // block i at offset i x block size
  pthread_mutex_t MapMutex;       // recursive
  pthread_condattr_t MapCondAttr;
  pthread_cond_t MapCond;  // monotonic clock; signalled once per free while a task waits
  U32 u32Waiters;          // tasks waiting on MapCond
  U32 u32Free;             // free blocks
  U32 u32FirstFree;        // no block below this index is free
  U64 u64Reciprocal;       // about 2^64 / block size (0 for 1-byte blocks): block numbers without a division
};

MAP_INFO s_maps[NUM_MAPS + 1];  // index 1..8
L_ONCE s_mapsOnce;
std::mutex s_createLock;  // one creation at a time picks the free record

void CreateMaps() {
  for (int n = 1; n <= NUM_MAPS; ++n) {
    MAP_INFO& m = s_maps[n];
    m.MapParam = {0, 0};
    m.MapCtrlArray = nullptr;
    m.MapBlockArray = nullptr;
    m.u32Free = 0;
    m.u32FirstFree = 0;
    m.u32Waiters = 0;
    pthread_mutexattr_t ma;
    pthread_mutexattr_init(&ma);
    pthread_mutexattr_settype(&ma, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m.MapMutex, &ma);
    pthread_mutexattr_destroy(&ma);
    pthread_condattr_init(&m.MapCondAttr);
    pthread_condattr_setclock(&m.MapCondAttr, CLOCK_MONOTONIC);
    pthread_cond_init(&m.MapCond, &m.MapCondAttr);
  }
}

void Init() { s_mapsOnce.Run(CreateMaps); }

// The record of a partition number, or null outside 1..8.
MAP_INFO* Lookup(MAP sMap) {
  Init();
  if (sMap < 1 || sMap > NUM_MAPS) return nullptr;
  return &s_maps[sMap];
}

class MapLock {
 public:
  explicit MapLock(MAP_INFO& m) : m_m(m) { pthread_mutex_lock(&m_m.MapMutex); }
  ~MapLock() {
    if (m_held) pthread_mutex_unlock(&m_m.MapMutex);
  }
  MapLock(const MapLock&) = delete;
  MapLock& operator=(const MapLock&) = delete;
  // A task terminated while it waited ends here, without the lock.
  void CheckTerminated() {
    pthread_mutex_unlock(&m_m.MapMutex);
    m_held = false;
    L_TASK_vCheckTerminated();
    pthread_mutex_lock(&m_m.MapMutex);
    m_held = true;
  }

 private:
  MAP_INFO& m_m;
  bool m_held = true;
};

// The first free block in block order, now owned by `owner`; null when the
// partition is full. The caller holds MapMutex.
void* TakeLocked(MAP_INFO& m, TASK owner) {
  if (m.MapParam.MParamBlockMax == 0 || m.u32Free == 0) return nullptr;
  for (U32 i = m.u32FirstFree; i < m.MapParam.MParamBlockMax; ++i) {
    if (m.MapCtrlArray[i].BlockOwner == 0) {
      m.MapCtrlArray[i].BlockOwner = owner;
      m.u32Free--;
      m.u32FirstFree = i + 1;
      return m.MapBlockArray + static_cast<size_t>(i) * m.MapParam.MParamBlockSize;
    }
  }
  return nullptr;
}

// Takes a block, waiting for a free one at most until the deadline (none:
// without limit). A task terminated meanwhile is woken and ends here.
void* AllocateUntil(MAP sMap, const timespec* deadline) {
  MAP_INFO* m = Lookup(sMap);
  if (!m) return nullptr;
  TASK owner = L_TASK_GetID(0);
  MapLock lock(*m);
  if (m->MapParam.MParamBlockMax == 0) return nullptr;
  void* p = TakeLocked(*m, owner);
  if (p) return p;
  L_TASK_vWaitingOn(&m->MapMutex, &m->MapCond);
  L_TASK_Deactivate();
  m->u32Waiters++;
  while (!L_TASK_bTerminated()) {
    int wait = deadline ? pthread_cond_timedwait(&m->MapCond, &m->MapMutex, deadline)
                        : pthread_cond_wait(&m->MapCond, &m->MapMutex);
    if (L_TASK_bTerminated() || m->MapParam.MParamBlockMax == 0) break;
    if ((p = TakeLocked(*m, owner)) || wait == ETIMEDOUT) break;
  }
  m->u32Waiters--;
  L_TASK_Activate();
  L_TASK_vWaitDone();
  lock.CheckTerminated();
  return p;
}

}  // namespace

ERC L_MEM_Create(U8* u8Body, U32 u32BlockSize, U32 u32BlockCount) {
  Init();
  if (!u8Body || u32BlockSize == 0 || u32BlockCount == 0) return -lsMAP_INVALID;
  std::lock_guard<std::mutex> g(s_createLock);
  for (int n = 1; n <= NUM_MAPS; ++n) {
    MAP_INFO& m = s_maps[n];
    MapLock lock(m);
    if (m.MapParam.MParamBlockMax != 0) continue;
    auto* ctrl = new (std::nothrow) BLOCK_CTRL_INFO[u32BlockCount]();
    if (!ctrl) return -lsMAP_NO_MEMORY;
    m.MapCtrlArray = ctrl;
    m.MapBlockArray = u8Body;
    m.MapParam = {u32BlockSize, u32BlockCount};
    m.u64Reciprocal = u32BlockSize > 1 ? ~U64{0} / u32BlockSize + 1 : 0;
    m.u32Free = u32BlockCount;
    m.u32FirstFree = 0;
    return n;
  }
  return -lsMAP_NONE_AVAIL;
}

void* L_MEM_Allocate(MAP sMap) {
  MAP_INFO* m = Lookup(sMap);
  if (!m) return nullptr;
  TASK owner = L_TASK_GetID(0);
  MapLock lock(*m);
  return TakeLocked(*m, owner);
}

void* L_MEM_AllocateWait(MAP sMap) { return AllocateUntil(sMap, nullptr); }

void* L_MEM_AllocateWaitTicks(MAP sMap, S32 sTicks) {
  timespec deadline;
  L_CLOCK_PrepTimeoutTicks(&deadline, sTicks);
  return AllocateUntil(sMap, &deadline);
}

void* L_MEM_AllocateWaitSeconds(MAP sMap, S32 sSeconds) {
  timespec deadline;
  L_CLOCK_PrepTimeoutSeconds(&deadline, sSeconds);
  return AllocateUntil(sMap, &deadline);
}

ERC L_MEM_Free(MAP sMap, void* vptr) {
  MAP_INFO* m = Lookup(sMap);
  if (!m) return -lsMAP_INVALID;
  MapLock lock(*m);
  if (m->MapParam.MParamBlockMax == 0) return -lsMAP_INVALID;
  const U8* p = static_cast<const U8*>(vptr);
  const U8* body = m->MapBlockArray;
  const U32 size = m->MapParam.MParamBlockSize;
  const size_t total = static_cast<size_t>(size) * m->MapParam.MParamBlockMax;
  if (p < body || p >= body + total) return -lsMAP_CROSSED;
  // The block number: for offsets below 2^32 the product with the
  // reciprocal is exact (its error stays below 1 / block size).
  const size_t offset = static_cast<size_t>(p - body);
  const U32 i = offset <= 0xFFFFFFFFu && m->u64Reciprocal != 0
                    ? static_cast<U32>((static_cast<unsigned __int128>(offset) * m->u64Reciprocal) >> 64)
                    : static_cast<U32>(offset / size);
  if (static_cast<size_t>(i) * size != offset) return -lsMAP_CROSSED;
  if (m->MapCtrlArray[i].BlockOwner != 0) {
    m->MapCtrlArray[i].BlockOwner = 0;
    m->u32Free++;
    if (i < m->u32FirstFree) m->u32FirstFree = i;
  }
  if (m->u32Waiters != 0) pthread_cond_signal(&m->MapCond);
  return lsSUCCESS;
}

ERC L_MEM_GetBlockSize(MAP sMap) {
  MAP_INFO* m = Lookup(sMap);
  if (!m) return -lsMAP_INVALID;
  MapLock lock(*m);
  if (m->MapParam.MParamBlockMax == 0) return -lsMAP_INVALID;
  return static_cast<ERC>(m->MapParam.MParamBlockSize);
}

ERC L_MEM_Available(MAP sMap) {
  MAP_INFO* m = Lookup(sMap);
  if (!m) return -lsMAP_INVALID;
  MapLock lock(*m);
  if (m->MapParam.MParamBlockMax == 0) return -lsMAP_INVALID;
  return static_cast<ERC>(m->u32Free);
}

void L_MEM_Debug(void) {
  Init();
  // A snapshot without taking the partition locks: the dump must not hang on
  // a stuck partition.
  log_me("memory block information (%d static %d dynamic)", 0, NUM_MAPS);
  for (int n = 1; n <= NUM_MAPS; ++n) {
    const MAP_INFO& m = s_maps[n];
    log_me("  %02d %s: available %d size %d max %d mutex.lock %d", n, get_memory_name(n), static_cast<int>(m.u32Free),
           static_cast<int>(m.MapParam.MParamBlockSize), static_cast<int>(m.MapParam.MParamBlockMax),
           m.MapMutex.__data.__lock);
    for (U32 i = 0; i < m.MapParam.MParamBlockMax && m.MapCtrlArray; ++i) {
      TASK owner = m.MapCtrlArray[i].BlockOwner;
      if (owner != 0)
        log_me("    blk #%d owned by task #%d (%s)", static_cast<int>(i + 1), owner, get_task_name(owner));
    }
  }
}
