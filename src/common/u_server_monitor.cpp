/*
 * Watches servers for silence using a fixed table whose slot index is the handle. Slots are handed
 * out in order and not returned. A user allocates one, sets its mailbox and address, activates it
 * and then reports each message received; the check must be called regularly for a time-out to be
 * noticed. A time-out notice disarms its slot, so watching resumes only after another activation.
 */
#include "common/u_server_monitor.h"

#include <atomic>
#include <cstring>

#include "common/u_gmsg.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "kernel/h_memory.h"
#include "platform/h_tick.h"

namespace {

SERVER_MONITOR_TYPE smtServerMonitorArray[U_SERVER_MONITOR_SLOTS];
BOOLEAN bInitialized = FALSE;
// Serves both as the next slot to hand out and as the upper bound for valid handles.
U32 u32NextArrayIndex = 0;

U32 u32FreeRunning(void) { return H_TICK_u32ReadFreeRunningTimerInMilliSeconds(); }
// Atomic because U_SERVER_MONITOR_vSetClock swaps it without taking the mutex.
std::atomic<U32 (*)(void)> s_pfnClock{u32FreeRunning};
U32 u32Now(void) { return s_pfnClock.load()(); }

// The slot of a handed-out handle (RES_SRVMONITOR held), else null.
SERVER_MONITOR_TYPE* pSlot(SERVER_MOINITOR_HANDLE_TYPE h) {
  if (!bInitialized || h < 0 || (U32)h >= u32NextArrayIndex) return nullptr;
  return &smtServerMonitorArray[h];
}

// Runs change with the mutex held, so the periodic check sees a setter's fields change together.
template <typename F>
void vWithSlot(SERVER_MOINITOR_HANDLE_TYPE h, F change) {
  L_MUTEX_Hold hold(RES_SRVMONITOR);
  if (SERVER_MONITOR_TYPE* p = pSlot(h)) change(*p);
}

}  // namespace

SERVER_MOINITOR_HANDLE_TYPE U_SERVER_MONITOR_u32Allocate(void) {
  L_MUTEX_Hold hold(RES_SRVMONITOR);
  if (!bInitialized) {
    memset(smtServerMonitorArray, 0, sizeof smtServerMonitorArray);
    u32NextArrayIndex = 0;
    bInitialized = TRUE;
  }
  if (u32NextArrayIndex >= (U32)U_SERVER_MONITOR_HANDLES) return -1;
  SERVER_MONITOR_TYPE& s = smtServerMonitorArray[u32NextArrayIndex];
  s.bActive = FALSE;
  s.u32TimeoutTimeInterval = U_SERVER_MONITOR_DEFAULT_TIMEOUT_MS;
  // Mailbox, address and name stay as the clearing left them, so set the mailbox before activating
  // the slot.
  s.u32LastMessageReceivedTime = u32Now();
  return static_cast<SERVER_MOINITOR_HANDLE_TYPE>(u32NextArrayIndex++);
}

void U_SERVER_MONITOR_vSetActive(SERVER_MOINITOR_HANDLE_TYPE smhHandle, BOOLEAN bActive) {
  vWithSlot(smhHandle, [&](SERVER_MONITOR_TYPE& s) {
    s.bActive = bActive;
    // Restarting the clock keeps time spent inactive from counting as silence.
    s.u32LastMessageReceivedTime = u32Now();
  });
}

void U_SERVER_MONITOR_vSetUserName(SERVER_MOINITOR_HANDLE_TYPE smhHandle, const char* pUserName) {
  // The check logs through this pointer, so the text must outlive the watching.
  vWithSlot(smhHandle, [&](SERVER_MONITOR_TYPE& s) { s.pUserName = pUserName; });
}

void U_SERVER_MONITOR_vSetTimeoutInterval(SERVER_MOINITOR_HANDLE_TYPE smhHandle, U32 u32TimeoutInterval) {
  vWithSlot(smhHandle, [&](SERVER_MONITOR_TYPE& s) { s.u32TimeoutTimeInterval = u32TimeoutInterval; });
}

void U_SERVER_MONITOR_vSetMailbox(SERVER_MOINITOR_HANDLE_TYPE smhHandle, MBOX mboxId) {
  vWithSlot(smhHandle, [&](SERVER_MONITOR_TYPE& s) { s.mboxId = mboxId; });
}

void U_SERVER_MONITOR_vSetServerAddress(SERVER_MOINITOR_HANDLE_TYPE smhHandle, const GMSG_ADDRESS* pgaServerAddress) {
  if (!pgaServerAddress) return;
  vWithSlot(smhHandle, [&](SERVER_MONITOR_TYPE& s) {
    s.gaServerAddress = *pgaServerAddress;
    // A newly set server gets a full time-out interval from now.
    s.u32LastMessageReceivedTime = u32Now();
  });
}

void U_SERVER_MONITOR_vReceivedMessage(SERVER_MOINITOR_HANDLE_TYPE smhHandle) {
  vWithSlot(smhHandle, [&](SERVER_MONITOR_TYPE& s) { s.u32LastMessageReceivedTime = u32Now(); });
}

void U_SERVER_MONITOR_vCheckForTimeouts(void) {
  L_MUTEX_Hold hold(RES_SRVMONITOR);
  if (!bInitialized) return;
  for (U32 i = 0; i < u32NextArrayIndex; ++i) {
    SERVER_MONITOR_TYPE& s = smtServerMonitorArray[i];
    if (!s.bActive) continue;
    const U32 now = u32Now();
    // With the last message at 0xFFFFFF00 and now at 0x100, the difference is 0x200, or 512 ms.
    const U32 elapsed = now - s.u32LastMessageReceivedTime;  // wrap-around safe
    // Silence of exactly the interval is still accepted: at the default, 60000 ms passes and 60001
    // ms times out.
    if (elapsed <= s.u32TimeoutTimeInterval) continue;
    log_me("U_SERVER_MONITOR_vCheckForTimeouts: Timeout! pName = %s u32TimeNow = %d u32TimeInterval = %d "
           "mtServerMonitorArray[%d].u32TimeoutTimeInterval = %d\n",
           s.pUserName ? s.pUserName : "(null)", (int)now, (int)elapsed, (int)i, (int)s.u32TimeoutTimeInterval);
    auto* msg = static_cast<MSG_GMSG_DISCONNECT*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_GMSG_DISCONNECT)));
    if (msg) {
      memset(static_cast<void*>(msg), 0, sizeof *msg);
      msg->Header.Cmd = CMD_ID_SERVER_MONITOR_TIMEOUT;
      msg->Mailbox = s.mboxId;
      msg->Address = s.gaServerAddress;
      s.bActive = FALSE;
      // The block changes owner only when the send succeeds; otherwise it is still owned here and
      // must be freed.
      if (L_MBOX_Send(s.mboxId, msg, 3, 0) != 0) H_MEMORY_vFree(msg);
    }
    s.u32LastMessageReceivedTime = now;
  }
}

// Times already stored came from the earlier clock, so change clocks before activating slots.
void U_SERVER_MONITOR_vSetClock(U32 (*pfnNow)(void)) { s_pfnClock = pfnNow ? pfnNow : u32FreeRunning; }
