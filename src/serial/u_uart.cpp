// Client side of the serial channel interface: requests to the UART task's
// mailbox ("TURT") and the transmit queue put.
#include "serial/u_uart.h"

#include "common/datadict.h"
#include "kernel/l_clock.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_queue.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "serial/t_uart.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"

namespace {

constexpr PRIORITY REQUEST_PRIORITY = 3;
// A UART task that takes longer than this over a rate change or a full
// transmit queue is stuck; the caller goes on rather than hang.
constexpr S32 ANSWER_TIMEOUT_MS = 5000;

bool bUartMailbox(MBOX* pMbox) {
  U32 u32 = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("TURT"), &u32, &bValid, nullptr) || !bValid || u32 == 0 || u32 > NUM_MAILBOXES)
    return false;
  *pMbox = static_cast<MBOX>(u32);
  return true;
}

template <typename MSG>
BOOLEAN bPost(CMD_ID cmd, U8 u8Port, void (*fill)(MSG*, void*), void* ctx) {
  MBOX mbox = 0;
  if (u8Port >= UART_NUM_CHANNELS || !bUartMailbox(&mbox)) return FALSE;
  auto* m = static_cast<MSG*>(H_MEMORY_pvMalloc(sizeof(MSG)));
  if (m == nullptr) return FALSE;
  *m = MSG{};
  m->Header.Cmd = cmd;
  fill(m, ctx);
  if (L_MBOX_Send(mbox, m, REQUEST_PRIORITY, 0) != lsSUCCESS) {
    H_MEMORY_vFree(m);
    return FALSE;
  }
  return TRUE;
}

struct CAPTURE {
  U8 port;
  BYTE match;
  SEMA sema;
};

// The synchronous rate change: one message, reused; a change the UART task
// has not answered yet is still in its mailbox and must not be sent again.
MSG_CHANGE_BAUD_RATE s_syncChange;
bool s_bSyncInFlight = false;

}  // namespace

BOOLEAN U_UART_bAllocateChannel(U8 u8Port) { return U_UART_bRegisterForChannel(u8Port, 0, 0); }

BOOLEAN U_UART_bRegisterForChannel(U8 u8Port, BYTE byteMatchChar, SEMA semaphore) {
  CAPTURE c{u8Port, byteMatchChar, semaphore};
  return bPost<MSG_CAPTURE_CHANNEL>(
      CMD_ID_CAPTURE_CHANNEL, u8Port,
      [](MSG_CAPTURE_CHANNEL* m, void* p) {
        const auto* c = static_cast<const CAPTURE*>(p);
        m->uart = c->port;
        m->byteMatchCharacter = c->match;
        m->semaphore = c->sema;
      },
      &c);
}

BOOLEAN U_UART_bReleaseChannel(U8 u8Port, BOOLEAN bForce4800) {
  MSG_DISCONNECT d{};
  d.channel = u8Port;
  d.flag = bForce4800;
  return bPost<MSG_DISCONNECT>(
      CMD_ID_DISCONNECT, u8Port,
      [](MSG_DISCONNECT* m, void* p) {
        const auto* d = static_cast<const MSG_DISCONNECT*>(p);
        m->channel = d->channel;
        m->flag = d->flag;
      },
      &d);
}

BOOLEAN U_UART_bChangeBaudRate(U8 u8Port, U32 u32BaudRate) {
  MSG_CHANGE_BAUD_RATE b{};
  b.uart = u8Port;
  b.baud_rate = u32BaudRate;
  return bPost<MSG_CHANGE_BAUD_RATE>(
      CMD_ID_CHANGE_BAUD_RATE, u8Port,
      [](MSG_CHANGE_BAUD_RATE* m, void* p) {
        const auto* b = static_cast<const MSG_CHANGE_BAUD_RATE*>(p);
        m->uart = b->uart;
        m->baud_rate = b->baud_rate;
      },
      &b);
}

BOOLEAN U_UART_bChangeBaudRateWait(U8 u8Port, U32 u32BaudRate) {
  MBOX mbox = 0;
  if (u8Port >= UART_NUM_CHANNELS || !bUartMailbox(&mbox)) return FALSE;
  if (s_bSyncInFlight) {
    if (L_SEMA_WaitTicks(SEMA_BAUDRATE_CHANGED, 0) != lsSUCCESS) {
      log_me("uart %d: the last rate change is still unanswered", u8Port);
      return FALSE;
    }
    s_bSyncInFlight = false;
  }
  s_syncChange = MSG_CHANGE_BAUD_RATE{};
  s_syncChange.Header.Cmd = CMD_ID_CHANGE_BAUD_RATE;
  s_syncChange.uart = u8Port;
  s_syncChange.baud_rate = u32BaudRate;
  const ERC rc = L_MBOX_SendWaitTicks(mbox, &s_syncChange, REQUEST_PRIORITY, SEMA_BAUDRATE_CHANGED, ANSWER_TIMEOUT_MS);
  if (rc != lsSUCCESS) {
    log_me("uart %d: no answer to the change to %u baud", u8Port, static_cast<unsigned>(u32BaudRate));
    s_bSyncInFlight = true;
    return FALSE;
  }
  return s_syncChange.flag;
}

BOOLEAN U_UART_bTransmitData(U8 u8Port, const char* pcData, int nSize) {
  const QUEUE q = T_UART_nGetQueue(u8Port, TRUE);
  if (q < 0) return FALSE;
  const bool bSelf = L_TASK_GetID(0) == 2;  // the UART task drains its own queue
  // What fits goes in with one put, so that the UART task wakes once for a
  // command, not once a byte; the rest waits for room byte by byte.
  const ERC put = nSize > 0 ? L_QUEUE_PutMany(q, pcData, static_cast<U32>(nSize)) : 0;
  for (int i = put > 0 ? static_cast<int>(put) : 0; i < nSize; ++i) {
    const U8 b = static_cast<U8>(pcData[i]);
    for (;;) {
      const ERC rc = L_QUEUE_Put(q, &b);
      if (rc != -lsQUEUE_FULL) break;
      if (bSelf) {
        T_UART_vHandleTransmit(u8Port);
      } else if (L_QUEUE_PutWaitTicks(q, &b, ANSWER_TIMEOUT_MS) == -lsQUEUE_FULL) {
        log_me("uart %d: transmit queue stuck, %d bytes dropped", u8Port, nSize - i);
        return TRUE;
      } else {
        break;
      }
    }
  }
  return TRUE;
}
