// Tasks: numbered threads of the task table, with per-task lock, condition
// and active-time accounting.
#pragma once

#include <pthread.h>
#include <sys/time.h>
#include <time.h>

#include "kernel/l_types.h"

typedef void (*TASK_ENTRY)(void);

// One row of the task table.
struct TASK_PARAM {
  U16 TParamStackSize;             // bytes
  PRIORITY TParamPriority;         // 1 most urgent
  TASK_ENTRY TParamStartFunction;  // task body
};

// The task table, rows 1..69 at index 0..68. The program's table is in the
// application; test programs bring their own.
extern TASK_PARAM TaskParams[NUM_TASKS];

TASK L_TASK_GetID(pthread_t ThreadID);  // 0: the calling thread
ERC L_TASK_Start(TASK sTaskID);
ERC L_TASK_Terminate(TASK sTaskID);
ERC L_TASK_GetPriority(TASK sTaskID);
ERC L_TASK_SetPriority(TASK sTaskID, PRIORITY sPriority);
ERC L_TASK_LockMutex(TASK sTaskID);
ERC L_TASK_UnlockMutex(TASK sTaskID);
ERC L_TASK_SignalConditional(TASK sTaskID);
ERC L_TASK_WaitConditional(TASK sTaskID);
ERC L_TASK_WaitConditionalTimed(TASK sTaskID, const struct timespec* ExpiryTimer);
void L_TASK_Activate(void);
void L_TASK_Deactivate(void);
void L_TASK_Debug(void);

// TRUE while the slot has a running thread.
BOOLEAN L_TASK_bIsRunning(TASK sTaskID);

// Terminates every task but the caller's and waits until their threads have
// ended, at most u32LimitMs; FALSE (with a log line naming each) when some
// had not: one blocked outside the kernel's waits ends only when it next
// enters one. For a process about to run its exit handlers: the destructors
// of static objects must not run under a task still using them.
BOOLEAN L_TASK_bStopAll(U32 u32LimitMs);

// Ends the calling thread when another task has terminated it. Every
// blocking kernel wait calls it, so a terminated task ends at its next wait
// without holding any lock.
void L_TASK_vCheckTerminated(void);
// TRUE when the calling thread's task has been terminated.
BOOLEAN L_TASK_bTerminated(void);
// For a task that waits outside the kernel (in poll on its sockets): names
// a function, safe from any thread, that ends that wait; L_TASK_Terminate
// calls it, and the task calls L_TASK_vCheckTerminated when its wait ends.
void L_TASK_vOnTerminateWake(void (*pfWake)(void));
// The kernel's blocking waits on a lock and condition of their own
// (mailboxes, queues, partitions) name them while the task waits, so that
// L_TASK_Terminate wakes it at once: the waiter holds pMutex, names it, tests
// L_TASK_bTerminated before each wait, and calls L_TASK_vWaitDone when the
// wait is over. The lock and condition must live for ever.
void L_TASK_vWaitingOn(pthread_mutex_t* pMutex, pthread_cond_t* pCond);
void L_TASK_vWaitDone(void);
// Sleeps until the deadline (monotonic clock); a task is woken early by its
// termination.
void L_TASK_vSleepUntil(const struct timespec* pDeadline);

// Raises the calling thread to the real-time FIFO policy at the given
// priority; where the system refuses (containers), logs it once and stays
// time-shared.
void L_TASK_vRaiseToRealTime(const char* pcWho, int nPriority);

// Service threads that are not tasks (they act as task 70).
pthread_t L_UTILS_threadCreateSimpleThread(const char* pThreadName, void* (*start_routine)(void*), void* arg);

// For the semaphore layer: the lock and condition of a task slot (1..70),
// null for a bad number.
pthread_mutex_t* L_TASK_pTaskMutex(TASK sTaskID);
pthread_cond_t* L_TASK_pTaskCond(TASK sTaskID);
// Wakes every waiter of the slot's condition (task 70 is shared by many
// threads, so a single signal could wake the wrong one).
void L_TASK_vWakeAll(TASK sTaskID);
