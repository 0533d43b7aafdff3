// Resources: numbered, nestable locks owned by the thread that took them.
#pragma once

#include "kernel/l_types.h"

ERC L_MUTEX_LockWait(RESOURCE sMutexID);
ERC L_MUTEX_Lock(RESOURCE sMutexID);
ERC L_MUTEX_LockTime(RESOURCE sMutexID, S32 sTicks);
ERC L_MUTEX_Unlock(RESOURCE sMutexID);
TASK L_MUTEX_GetOwnerTaskID(RESOURCE sMutexID);
void L_MUTEX_Debug(void);

// Portable layer: a MUTEX is a resource number.
BOOLEAN MUTEX_bInit(MUTEX* pMutex, BOOLEAN bRecursive);
BOOLEAN MUTEX_bDestroy(void);
BOOLEAN MUTEX_bLock(MUTEX* pMutex);
BOOLEAN MUTEX_bUnlock(MUTEX* pMutex);
BOOLEAN MUTEX_bTryLock(MUTEX* pMutex);

// Scoped hold of a resource: takes it on construction (waiting), releases
// one level on destruction. Nested takes are fine.
class L_MUTEX_Hold {
 public:
  explicit L_MUTEX_Hold(RESOURCE r) : m_r(r) { L_MUTEX_LockWait(r); }
  ~L_MUTEX_Hold() { L_MUTEX_Unlock(m_r); }
  L_MUTEX_Hold(const L_MUTEX_Hold&) = delete;
  L_MUTEX_Hold& operator=(const L_MUTEX_Hold&) = delete;

 private:
  RESOURCE m_r;
};
