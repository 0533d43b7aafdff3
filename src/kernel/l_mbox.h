// Mailboxes: prioritised message queues between tasks.
#pragma once

#include "kernel/l_cmdid.h"
#include "kernel/l_types.h"

// Link header at the start of every mailbox message.
typedef struct MsgHeader {
  struct MsgHeader* MsgNext;  // owned by the mailbox while queued
  SEMA sema;                  // acknowledge semaphore, 0 when the sender does not wait
  PRIORITY MsgPriority;       // lower number first
  TASK task;                  // sending task
} MSGHEADER, RTXCMSG;

// Every mailbox message begins with this; its body follows Cmd.
typedef struct {
  RTXCMSG msghdr;
  CMD_ID Cmd;
} GENERIC_MESSAGE;

typedef GENERIC_MESSAGE MSG_SHUTDOWN;

ERC L_MBOX_Send(MBOX sMbox, void* mhptr, PRIORITY sPriority, SEMA sSemaphore);
ERC L_MBOX_SendWait(MBOX sMbox, void* mhptr, PRIORITY sPriority, SEMA sSemaphore);
ERC L_MBOX_SendWaitTicks(MBOX sMbox, void* mhptr, PRIORITY sPriority, SEMA sSemaphore, S32 sTicks);
ERC L_MBOX_SendWaitSeconds(MBOX sMbox, void* mhptr, PRIORITY sPriority, SEMA sSemaphore, S32 sSeconds);
RTXCMSG* L_MBOX_Receive(MBOX sMbox);
RTXCMSG* L_MBOX_ReceiveWait(MBOX sMbox);
RTXCMSG* L_MBOX_ReceiveWaitTicks(MBOX sMbox, S32 sTicks);
RTXCMSG* L_MBOX_ReceiveWaitSeconds(MBOX sMbox, S32 sSeconds);
ERC L_MBOX_AckMessage(void* mhptr);
ERC L_MBOX_DefineSema(MBOX mbox, SEMA sema);
SEMA L_MBOX_GetSema(MBOX mbox);  // the bound semaphore, 0 for none or a bad number
void L_MBOX_Debug(void);

// For a task that waits in poll on its sockets too: a descriptor that turns
// readable whenever a message is queued in the mailbox (made on the first
// call, -1 for a bad number or when the system refuses one). The waiter
// clears it with L_MBOX_vClearEventFd before it takes the messages, and then
// takes every message, so that none is left without a wake-up.
int L_MBOX_nEventFd(MBOX sMbox);
void L_MBOX_vClearEventFd(MBOX sMbox);

// Body of a task that has nothing to do yet: takes every message of its
// mailbox with a blocking receive and disposes of it. Never returns.
void L_MBOX_vDiscardForever(MBOX sMbox);
