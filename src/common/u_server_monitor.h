// The server monitor: up to 19 watched servers, each raising
// CMD_ID_SERVER_MONITOR_TIMEOUT in a task's mailbox when nothing was heard
// from it for its time-out. The table is guarded by RES_SRVMONITOR.
#pragma once

#include "common/gmsg.h"
#include "kernel/l_types.h"

typedef S32 SERVER_MOINITOR_HANDLE_TYPE;  // -1: none

typedef struct {
  GMSG_ADDRESS gaServerAddress;
  MBOX mboxId;
  BOOLEAN bActive;
  U32 u32LastMessageReceivedTime;  // free-running milliseconds
  U32 u32TimeoutTimeInterval;      // ms
  const char* pUserName;           // for the log line; not copied
} SERVER_MONITOR_TYPE;

constexpr int U_SERVER_MONITOR_SLOTS = 20;     // table size
constexpr int U_SERVER_MONITOR_HANDLES = 19;   // slots handed out
constexpr U32 U_SERVER_MONITOR_DEFAULT_TIMEOUT_MS = 60000;

// The next slot: inactive, time-out 60000 ms, clock restarted; the first call
// clears the table. -1 when 19 are in use.
SERVER_MOINITOR_HANDLE_TYPE U_SERVER_MONITOR_u32Allocate(void);
// The setters do nothing for a handle not handed out.
void U_SERVER_MONITOR_vSetActive(SERVER_MOINITOR_HANDLE_TYPE smhHandle, BOOLEAN bActive);
void U_SERVER_MONITOR_vSetUserName(SERVER_MOINITOR_HANDLE_TYPE smhHandle, const char* pUserName);
void U_SERVER_MONITOR_vSetTimeoutInterval(SERVER_MOINITOR_HANDLE_TYPE smhHandle, U32 u32TimeoutInterval);
void U_SERVER_MONITOR_vSetMailbox(SERVER_MOINITOR_HANDLE_TYPE smhHandle, MBOX mboxId);
void U_SERVER_MONITOR_vSetServerAddress(SERVER_MOINITOR_HANDLE_TYPE smhHandle, const GMSG_ADDRESS* pgaServerAddress);
// Call on every message from the server: restarts its clock.
void U_SERVER_MONITOR_vReceivedMessage(SERVER_MOINITOR_HANDLE_TYPE smhHandle);
// The periodic check: an active slot silent for longer than its time-out
// posts a MSG_GMSG_DISCONNECT (Cmd CMD_ID_SERVER_MONITOR_TIMEOUT) to its
// mailbox and becomes inactive; when the message could not be allocated it
// stays active and is tried again at the next check.
void U_SERVER_MONITOR_vCheckForTimeouts(void);
// Tests hand in a clock of their own; null restores the free-running one.
void U_SERVER_MONITOR_vSetClock(U32 (*pfnNow)(void));
