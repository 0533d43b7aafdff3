// Kernel queues: numbered rings of fixed-width elements copied by value.
#pragma once

#include "kernel/l_gen.h"
#include "kernel/l_types.h"

// Queue conditions, index into the four bound semaphores.
enum QCOND { QNE = 0, QNF = 1, QF = 2, QE = 3, QCOND_COUNT = 4 };

ERC L_QUEUE_Define(QUEUE queue, U32 QueueWidth, U32 QueueDepth, void* QueueBuffer, U32 QueueCount);
ERC L_QUEUE_DefineSema(QUEUE queue, SEMA sema, S32 qcond);
ERC L_QUEUE_Put(QUEUE queue, const void* ptrElement);
// Puts as many of u32Count elements (one after the other at ptrElements)
// as there is room for, in order, with one signal of the not-empty
// semaphore for them all: the number put, -lsQUEUE_FULL when none fitted.
ERC L_QUEUE_PutMany(QUEUE queue, const void* ptrElements, U32 u32Count);
// Puts all u32Count elements in order, waiting for room as the queue
// drains (woken for a run of them, not for each), at most sTicks
// milliseconds without room for one: the number put (fewer after such a
// wait, or when the calling task was terminated).
ERC L_QUEUE_PutManyWaitTicks(QUEUE queue, const void* ptrElements, U32 u32Count, S32 sTicks);
ERC L_QUEUE_Get(QUEUE queue, void* ptrElement);
// Takes up to u32Max elements (one after the other into ptrElements), in
// order, under one hold of the queue: the number taken, 0 when it was empty.
ERC L_QUEUE_GetMany(QUEUE queue, void* ptrElements, U32 u32Max);
ERC L_QUEUE_PutWait(QUEUE queue, const void* ptrElement);
ERC L_QUEUE_GetWait(QUEUE queue, void* ptrElement);
ERC L_QUEUE_PutWaitTicks(QUEUE queue, const void* ptrElement, S32 sTicks);
ERC L_QUEUE_PutWaitSeconds(QUEUE queue, const void* ptrElement, S32 sSeconds);
ERC L_QUEUE_GetWaitTicks(QUEUE queue, void* ptrElement, S32 sTicks);
ERC L_QUEUE_GetWaitSeconds(QUEUE queue, void* ptrElement, S32 sSeconds);
ERC L_QUEUE_Purge(QUEUE queue);
ERC L_QUEUE_Inquire(QUEUE queue);
void L_QUEUE_Debug(void);
