// Kernel timers: signal a semaphore once or periodically.
#pragma once

#include "kernel/l_types.h"

enum TIMER_STATE : U8 { TIMER_IDLE = 0, TIMER_RUNNING = 1, TIMER_CYCLING = 2 };

struct TIMER_INFO {
  U8 u8TimerState;        // TIMER_STATE
  U8 u8TimerSignal;       // expiries not yet dispatched
  TASK OwningTaskID;      // 0 = free slot
  SEMA Semaphore;         // signalled at expiry, 0 none
  int TimerID;            // the system timer
  U32 timer_fired_count;  // expiries seen
  U32 timer_queue_count;  // times dispatched
};

TIMER_INFO* L_TIMER_Allocate(void);
TIMER_INFO* L_TIMER_Start(TIMER_INFO* tiptr, TICKS tStart, TICKS tRecur, SEMA sSemaphore);
ERC L_TIMER_Stop(TIMER_INFO* tiptr);
ERC L_TIMER_Release(TIMER_INFO* tiptr);
TICKS L_TIMER_GetRemaining(TIMER_INFO* tiptr);
TICKS L_TIMER_GetElapsed(TICKS* ptrTicks);
ERC L_TIMER_InitTimer(TIMER_INFO* tiptr, TASK OwnerTaskID);
void L_TIMER_Debug(void);
