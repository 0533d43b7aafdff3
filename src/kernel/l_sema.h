// Two-state event semaphores and list waits.
#pragma once

#include "kernel/l_types.h"

ERC L_SEMA_Signal(SEMA sSemaphore);
ERC L_SEMA_SignalMultiple(const SEMA* spSemaphores);  // list ended by 0
ERC L_SEMA_SetPending(SEMA sSemaphore);
ERC L_SEMA_SetPendingMultiple(const SEMA* spSemaphores);
ERC L_SEMA_GetWaitingTaskID(SEMA sSemaphore);
ERC L_SEMA_Wait(SEMA sSemaphore);
ERC L_SEMA_WaitTicks(SEMA sSemaphore, S32 sTicks);
ERC L_SEMA_WaitSeconds(SEMA sSemaphore, S32 sSeconds);
// Returns the semaphore taken (> 0) or a negative code.
ERC L_SEMA_WaitMultiple(const SEMA* spSemaphores);
// The same with a deadline of sTicks milliseconds: -1 when it passes.
ERC L_SEMA_WaitMultipleTicks(const SEMA* spSemaphores, S32 sTicks);
void L_SEMA_Debug(void);
