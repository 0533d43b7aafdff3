// UARTTASK: owns the four serial ports and their kernel queues. It moves
// received bytes from each port's ring into the receive queue of the task
// that owns the channel, drains the channels' transmit queues into the
// ports, hands channels over (outright, by force, or on the first character
// of a line for a conditional lock), changes rates on request, and reopens a
// port whose line reported a receive error. It waits on one list of 26
// semaphores (the ports' receive, transmit-ready, error, fine-timer and
// transmit-complete signals, the transmit queues, its mailbox and the end
// of the first 800 ms), each of which names one step for one channel. Every
// port is full duplex: the turnaround step of a half-duplex line switches
// nothing and arms no timer.
//
// Only this task writes the channel records and lock lists; other threads
// read the owner (one aligned word) and the constant queue numbers. The
// kernel queues carry their own locks. Received bytes reach a receive queue
// only from here, so a channel's owner sees them in order: the bytes of one
// wake-up in one put (one signal to the owner), not one put a byte. No
// received byte is dropped for want of room: what the owner's queue cannot
// take waits here, and the port's ring is left alone until it went in (the
// ring filling holds the reader and the line back), tried again at the
// port's next receive signal or a few milliseconds later. Bytes the port
// itself lost (a serial device's overruns) are counted in the log.
#include "serial/t_uart.h"

#include <cstdio>
#include <cstring>

#include "common/datadict.h"
#include "kernel/l_clock.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mbox.h"
#include "kernel/l_queue.h"
#include "kernel/l_sema.h"
#include "kernel/l_timer.h"
#include "platform/dd_uart.h"
#include "serial/u_uart.h"
#include "platform/error.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "platform/h_tick.h"
#include "system/h_uart.h"
#include "platform/u_reset.h"

namespace {

constexpr int MAX_LOCKS = 8;  // per channel; more requests are refused
constexpr U32 INIT_PERIOD_MS = 800;
constexpr S32 RETRY_TICKS = 5;  // a full receive queue is tried again after this

struct CONDITIONAL_CHANNEL_LOCK {
  BYTE cTriggerCharacter;
  SEMA semaNotify;
  TASK taskOwner;
};

struct CHANNEL_CONTROL {
  TASK taskOwner;  // 0: free
  U32 u32CharacterTime;
  U32 u32CurrentBaudrate;
  CONDITIONAL_CHANNEL_LOCK aLocks[MAX_LOCKS];  // newest first
  int nLocks;
  BOOLEAN bFindInitialCR;
  BOOLEAN bLastCharCR;
  BOOLEAN bHalfDuplex;
  U32 u32InitialBaudRate;
  QUEUE queueTransmit;
  QUEUE queueReceive;
  SEMA semaTransmit;
  SEMA semaReceive;
  // The port's own signals: received bytes, transmitter ready, receive
  // error, fine timer (line turnaround) and transmit complete.
  SEMA semaDriverReceive;
  SEMA semaTransmitReady;
  SEMA semaError;
  SEMA semaFineTimer;
  SEMA semaTransmitComplete;
};

CHANNEL_CONTROL s_sControl[UART_NUM_CHANNELS];
// Per port, the bytes of a run that its receive queue had no room for;
// this task's alone.
struct WAITING_RUN {
  U16 aElements[DD_UART_RING_SIZE];
  U32 n = 0;
};
WAITING_RUN s_aWaiting[UART_NUM_CHANNELS];
BOOLEAN s_bInitPeriod = TRUE;
BOOLEAN s_bShutdown = FALSE;
TIMER_INFO* s_pInitTimer = nullptr;

const CHANNEL_CONTROL s_initial[UART_NUM_CHANNELS] = {
    {0, 0, 0, {}, 0, TRUE, FALSE, FALSE, 4800, Q_TRANSMIT_UART0, Q_RECEIVE_UART0, SEMA_QUEUE_TX0, SEMA_QUEUE_RX0,
     SEMA_RECEIVE_RDY_UART0, SEMA_TRANSMIT_RDY_UART0, SEMA_RECEIVE_ERROR, SEMA_FINE_TIMER0, SEMA_HDTX0_COMPLETE},
    {0, 0, 0, {}, 0, TRUE, FALSE, FALSE, 38400, Q_TRANSMIT_UART1, Q_RECEIVE_UART1, SEMA_QUEUE_TX1, SEMA_QUEUE_RX1,
     SEMA_RECEIVE_RDY_UART1, SEMA_TRANSMIT_RDY_UART1, SEMA_UART1_RECEIVE_ERROR, SEMA_FINE_TIMER1,
     SEMA_HDTX1_COMPLETE},
    {0, 0, 0, {}, 0, TRUE, FALSE, FALSE, 4800, Q_TRANSMIT_UART2, Q_RECEIVE_UART2, SEMA_QUEUE_TX2, SEMA_QUEUE_RX2,
     SEMA_RECEIVE_RDY_UART2, SEMA_TRANSMIT_RDY_UART2, SEMA_UART2_RECEIVE_ERROR, SEMA_FINE_TIMER2,
     SEMA_HDTX2_COMPLETE},
    {0, 0, 0, {}, 0, TRUE, FALSE, FALSE, 38400, Q_TRANSMIT_UART3, Q_RECEIVE_UART3, SEMA_QUEUE_TX3, SEMA_QUEUE_RX3,
     SEMA_RECEIVE_RDY_UART3, SEMA_TRANSMIT_RDY_UART3, SEMA_UART3_RECEIVE_ERROR, SEMA_FINE_TIMER3,
     SEMA_HDTX3_COMPLETE},
};

// What the task waits on, in the order it looks at them (the first that
// fired is served first).
const SEMA s_aWaitList[T_UART_WAIT_LIST_SIZE + 1] = {
    SEMA_RECEIVE_RDY_UART0,   SEMA_RECEIVE_RDY_UART1,   SEMA_TRANSMIT_RDY_UART0,  SEMA_TRANSMIT_RDY_UART1,
    SEMA_QUEUE_TX0,           SEMA_QUEUE_TX1,           SEMA_HDTX0_COMPLETE,      SEMA_HDTX1_COMPLETE,
    SEMA_FINE_TIMER0,         SEMA_FINE_TIMER1,         SEMA_MBOX_COM1A,          SEMA_RECEIVE_ERROR,
    SEMA_RECEIVE_RDY_UART2,   SEMA_TRANSMIT_RDY_UART2,  SEMA_QUEUE_TX2,           SEMA_HDTX2_COMPLETE,
    SEMA_FINE_TIMER2,         SEMA_UART1_RECEIVE_ERROR, SEMA_UART2_RECEIVE_ERROR, SEMA_RECEIVE_RDY_UART3,
    SEMA_TRANSMIT_RDY_UART3,  SEMA_QUEUE_TX3,           SEMA_HDTX3_COMPLETE,      SEMA_FINE_TIMER3,
    SEMA_UART3_RECEIVE_ERROR, SEMA_TIMER_UART_INIT,     0};

void vPurge(CHANNEL_CONTROL& c) {
  L_QUEUE_Purge(c.queueReceive);
  L_QUEUE_Purge(c.queueTransmit);
  s_aWaiting[&c - s_sControl].n = 0;
}

void vSetRate(U8 u8Port, U32 u32Baud) {
  CHANNEL_CONTROL& c = s_sControl[u8Port];
  c.u32CurrentBaudrate = u32Baud;
  c.u32CharacterTime = H_UART_u32SetBaudRate(u8Port, u32Baud);
}

BOOLEAN bChangeBaudRate(MSG_CHANGE_BAUD_RATE* m) {
  if (m->uart >= UART_NUM_CHANNELS) return FALSE;
  CHANNEL_CONTROL& c = s_sControl[m->uart];
  if (c.taskOwner != 0 && c.taskOwner != m->Header.msghdr.task) return FALSE;
  if (m->baud_rate != c.u32CurrentBaudrate) {
    log_me("uart %d: %u baud", m->uart, static_cast<unsigned>(m->baud_rate));
    vSetRate(m->uart, m->baud_rate);
  }
  return TRUE;
}

void vDisconnect(const MSG_DISCONNECT* m) {
  if (m->channel >= UART_NUM_CHANNELS) return;
  CHANNEL_CONTROL& c = s_sControl[m->channel];
  if (c.taskOwner == 0 || c.taskOwner != m->Header.msghdr.task) return;
  vSetRate(m->channel, m->flag ? 4800u : c.u32InitialBaudRate);
  c.taskOwner = 0;
  c.bFindInitialCR = TRUE;
  c.bLastCharCR = FALSE;
}

BOOLEAN bCapture(const MSG_CAPTURE_CHANNEL* m) {
  if (m->uart >= UART_NUM_CHANNELS) return FALSE;
  CHANNEL_CONTROL& c = s_sControl[m->uart];
  const TASK sender = m->Header.msghdr.task;
  if (m->semaphore == 0) {
    const bool bFree = c.taskOwner == 0;
    if (!bFree && !(c.taskOwner == sender && c.nLocks == 0)) return FALSE;
    c.taskOwner = sender;
    c.bFindInitialCR = FALSE;
    return TRUE;
  }
  if (m->semaphore == -1) {
    c.taskOwner = sender;
    c.bFindInitialCR = FALSE;
    return TRUE;
  }
  if (m->semaphore < 0 || m->semaphore > NUM_SEMAPHORES) return FALSE;
  if (c.taskOwner != 0 && c.nLocks == 0) return FALSE;
  if (c.nLocks >= MAX_LOCKS) {
    log_me("uart %d: no room for another lock", m->uart);
    return FALSE;
  }
  for (int i = c.nLocks; i > 0; --i) c.aLocks[i] = c.aLocks[i - 1];
  c.aLocks[0] = {m->byteMatchCharacter, m->semaphore, sender};
  c.nLocks++;
  return TRUE;
}

void vShutdown(void) {
  for (U8 n = 0; n < UART_NUM_CHANNELS; ++n) {
    H_TICK_vSetFineTimer(n, 0, nullptr);
    H_UART_vShutdown(n);
    s_sControl[n].taskOwner = 0;
    s_sControl[n].nLocks = 0;
  }
  s_bShutdown = TRUE;
}

[[noreturn]] void vFatal(int line, const char* text) {
  ERROR_error("./Working/SOURCE/t_uart", static_cast<U32>(line), text);
  U_RESET_vReset(FALSE, FALSE);
}

}  // namespace

void T_UART_vInit(void) {
  if (!H_DATABASE_bUpdateEverythingU32(FCID("TURT"), M_COM1A, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER) &&
      [] {
        U32 v = 0;
        return !H_DATABASE_bFetchU32(FCID("TURT"), &v, nullptr, nullptr) || v != M_COM1A;
      }())
    vFatal(358, "Somebody else registered the UART Task Mailbox");
  s_bInitPeriod = TRUE;
  s_bShutdown = FALSE;
  for (U8 n = 0; n < UART_NUM_CHANNELS; ++n) {
    CHANNEL_CONTROL& c = s_sControl[n];
    c = s_initial[n];
    L_QUEUE_DefineSema(c.queueTransmit, c.semaTransmit, QNE);
    L_QUEUE_DefineSema(c.queueReceive, c.semaReceive, QNE);
    c.u32CurrentBaudrate = c.u32InitialBaudRate;
    c.u32CharacterTime = H_UART_u32Setup(n, c.u32InitialBaudRate, c.bHalfDuplex);
    if (!c.bHalfDuplex) H_UART_vSetMode(n, UART_FULL_DUPLEX);
    vPurge(c);
  }
}

void T_UART_vEndInitPeriod(void) { s_bInitPeriod = FALSE; }

namespace {

// The bytes of one wake-up bound for a receive queue, handed over in one
// put, so that the channel's owner wakes once for them.
struct RECEIVE_RUN {
  U16 aElements[DD_UART_RING_SIZE];
  U32 n = 0;
};

// Puts what the queue takes of the port's waiting bytes: TRUE when none is
// left waiting.
bool bHandOverWaiting(U8 u8Port) {
  WAITING_RUN& w = s_aWaiting[u8Port];
  if (w.n == 0) return true;
  const ERC put = L_QUEUE_PutMany(s_sControl[u8Port].queueReceive, w.aElements, w.n);
  const U32 u32Put = put > 0 ? static_cast<U32>(put) : 0;
  w.n -= u32Put;
  memmove(w.aElements, w.aElements + u32Put, w.n * sizeof w.aElements[0]);
  return w.n == 0;
}

void vHandOverRun(U8 u8Port, RECEIVE_RUN* pRun) {
  if (pRun->n != 0) {
    // Behind bytes still waiting, the run waits too: the owner gets them in
    // the order they came.
    U32 u32Put = 0;
    if (bHandOverWaiting(u8Port)) {
      const ERC put = L_QUEUE_PutMany(s_sControl[u8Port].queueReceive, pRun->aElements, pRun->n);
      u32Put = put > 0 ? static_cast<U32>(put) : 0;
    }
    // The rest waits (the task takes no more from the ring meanwhile, so
    // that what waits never outgrows the ring).
    WAITING_RUN& w = s_aWaiting[u8Port];
    for (U32 i = u32Put; i < pRun->n && w.n < DD_UART_RING_SIZE; i++) w.aElements[w.n++] = pRun->aElements[i];
  }
  pRun->n = 0;
}

bool bAnyWaiting(void) {
  for (const WAITING_RUN& w : s_aWaiting)
    if (w.n != 0) return true;
  return false;
}

// One received byte: dropped, or added to the run for the channel's queue;
// a conditional lock it triggers hands the channel over, its task told once
// the byte is in the queue.
void vTakeReceivedByte(U8 u8Port, U8 b, RECEIVE_RUN* pRun) {
  CHANNEL_CONTROL& c = s_sControl[u8Port];
  const bool bEol = b == '\r' || b == '\n';
  if (c.bFindInitialCR) {
    if (bEol) {
      c.bFindInitialCR = FALSE;
      c.bLastCharCR = TRUE;
    }
    return;
  }
  if (c.taskOwner != 0) {
    pRun->aElements[pRun->n++] = b;
    if (pRun->n == DD_UART_RING_SIZE) vHandOverRun(u8Port, pRun);
  } else if (c.bLastCharCR) {
    for (int i = 0; i < c.nLocks; ++i) {
      if (c.aLocks[i].cTriggerCharacter != b) continue;
      c.taskOwner = c.aLocks[i].taskOwner;
      pRun->aElements[pRun->n++] = b;
      vHandOverRun(u8Port, pRun);
      L_SEMA_Signal(c.aLocks[i].semaNotify);
      break;
    }
  }
  c.bLastCharCR = bEol ? TRUE : FALSE;
}

}  // namespace

void T_UART_vReceiveByte(U8 u8Port, U8 b) { T_UART_vReceiveBytes(u8Port, &b, 1); }

namespace {
// This task's buffers (as large as the ring: kept off its stack).
RECEIVE_RUN s_run;
U8 s_au8Taken[DD_UART_RING_SIZE];
}  // namespace

void T_UART_vReceiveBytes(U8 u8Port, const U8* pBytes, U32 u32Count) {
  if (u8Port >= UART_NUM_CHANNELS || s_bInitPeriod || pBytes == nullptr) return;
  RECEIVE_RUN& run = s_run;
  run.n = 0;
  CHANNEL_CONTROL& c = s_sControl[u8Port];
  for (U32 i = 0; i < u32Count;) {
    if (c.taskOwner != 0 && !c.bFindInitialCR) {
      // An owned channel takes every byte: the run is filled in one sweep.
      U32 k = DD_UART_RING_SIZE - run.n;
      if (k > u32Count - i) k = u32Count - i;
      for (U32 j = 0; j < k; j++) run.aElements[run.n + j] = pBytes[i + j];
      run.n += k;
      i += k;
      const U8 last = pBytes[i - 1];
      c.bLastCharCR = last == '\r' || last == '\n' ? TRUE : FALSE;
      if (run.n == DD_UART_RING_SIZE) vHandOverRun(u8Port, &run);
      continue;
    }
    vTakeReceivedByte(u8Port, pBytes[i++], &run);
  }
  vHandOverRun(u8Port, &run);
}

void T_UART_vHandleReceive(U8 u8Port) {
  if (u8Port >= UART_NUM_CHANNELS) return;
  if (const U32 u32Lost = DD_UART_u32ReadReceiveError(u8Port); u32Lost != 0)
    log_me("uart %d: %u received bytes lost by the port", u8Port, static_cast<unsigned>(u32Lost));
  // Bytes still waiting for room go first; until they are in, the ring
  // keeps what came after them.
  if (!bHandOverWaiting(u8Port)) return;
  // What the reader has stored, taken in one go (in pieces of the ring's
  // size when the reader keeps adding), as long as the queue took it all.
  for (U32 n; (n = DD_UART_u32Read(u8Port, s_au8Taken, DD_UART_RING_SIZE)) != 0;) {
    T_UART_vReceiveBytes(u8Port, s_au8Taken, n);
    if (s_aWaiting[u8Port].n != 0) return;
  }
}

BOOLEAN T_UART_bReceivedBytesWaiting(U8 u8Port) {
  return u8Port < UART_NUM_CHANNELS && s_aWaiting[u8Port].n != 0 ? TRUE : FALSE;
}

void T_UART_vHandleTransmit(U8 u8Port) {
  if (u8Port >= UART_NUM_CHANNELS) return;
  CHANNEL_CONTROL& c = s_sControl[u8Port];
  if (s_bShutdown) {
    vPurge(c);
    return;
  }
  U8 b = 0;
  while (L_QUEUE_Get(c.queueTransmit, &b) == lsSUCCESS) H_UART_vPutChar(u8Port, b);
}

void T_UART_vHandleMessage(GENERIC_MESSAGE* pMsg) {
  switch (pMsg->Cmd) {
    case CMD_ID_CHANGE_BAUD_RATE: {
      auto* m = reinterpret_cast<MSG_CHANGE_BAUD_RATE*>(pMsg);
      m->flag = bChangeBaudRate(m);
      break;
    }
    case CMD_ID_DISCONNECT:
      vDisconnect(reinterpret_cast<const MSG_DISCONNECT*>(pMsg));
      break;
    case CMD_ID_CAPTURE_CHANNEL: {
      auto* m = reinterpret_cast<MSG_CAPTURE_CHANNEL*>(pMsg);
      m->flag = bCapture(m);
      break;
    }
    case CMD_ID_SHUTDOWN:
      vShutdown();
      break;
    default:
      break;
  }
}

QUEUE T_UART_nGetQueue(U8 u8Channel, BOOLEAN bTxNotRx) {
  if (u8Channel >= UART_NUM_CHANNELS) return -1;
  return bTxNotRx ? s_initial[u8Channel].queueTransmit : s_initial[u8Channel].queueReceive;
}

BOOLEAN T_UART_bChannelIsOwned(U8 u8Channel) {
  return u8Channel < UART_NUM_CHANNELS && s_sControl[u8Channel].taskOwner != 0 ? TRUE : FALSE;
}

TASK T_UART_taskOwner(U8 u8Channel) { return u8Channel < UART_NUM_CHANNELS ? s_sControl[u8Channel].taskOwner : 0; }

U32 T_UART_u32CurrentBaudRate(U8 u8Channel) {
  return u8Channel < UART_NUM_CHANNELS ? s_sControl[u8Channel].u32CurrentBaudrate : 0;
}

const SEMA* T_UART_pWaitList(void) { return s_aWaitList; }

UART_STEP T_UART_eStepOf(SEMA sema, U8* pu8Channel) {
  if (sema == SEMA_MBOX_COM1A) return UART_STEP_MAILBOX;
  if (sema == SEMA_TIMER_UART_INIT) return UART_STEP_INIT_END;
  for (U8 n = 0; n < UART_NUM_CHANNELS; ++n) {
    const CHANNEL_CONTROL& c = s_initial[n];
    UART_STEP e = UART_STEP_NONE;
    if (sema == c.semaDriverReceive)
      e = UART_STEP_RECEIVE;
    else if (sema == c.semaTransmit || sema == c.semaTransmitReady)
      e = UART_STEP_TRANSMIT;
    else if (sema == c.semaError)
      e = UART_STEP_ERROR;
    else if (sema == c.semaFineTimer || sema == c.semaTransmitComplete)
      e = UART_STEP_TURNAROUND;
    if (e == UART_STEP_NONE) continue;
    if (pu8Channel != nullptr) *pu8Channel = n;
    return e;
  }
  return UART_STEP_NONE;
}

void T_UART_vHandleError(U8 u8Port) {
  if (u8Port >= UART_NUM_CHANNELS) return;
  const U8 u8Status = DD_UART_u8GetRxStatus(u8Port);
  if (u8Status == 0) return;
  CHANNEL_CONTROL& c = s_sControl[u8Port];
  log_me("uart %d: receive error 0x%02x, port set up again at %u baud", u8Port, u8Status,
         static_cast<unsigned>(c.u32CurrentBaudrate));
  c.u32CharacterTime = H_UART_u32Setup(u8Port, c.u32CurrentBaudrate, c.bHalfDuplex);
  if (!c.bHalfDuplex) H_UART_vSetMode(u8Port, UART_FULL_DUPLEX);
  // What came around the error is not to be trusted: the queues are
  // emptied and input resumes at the next line. Owner and locks stay.
  vPurge(c);
  c.bFindInitialCR = TRUE;
  c.bLastCharCR = FALSE;
}

void T_UART_vHandleTurnaround(U8 u8Port) {
  // Only a half-duplex line is turned around from transmit to receive; all
  // four channels are full duplex, so there is nothing to switch and no
  // timer to arm.
  if (u8Port >= UART_NUM_CHANNELS || !s_sControl[u8Port].bHalfDuplex) return;
}

namespace {

void vEndInitPeriod(void) {
  // Bytes of the first moments after power-up are line noise of the
  // devices starting; the ports listen from here on.
  for (U8 n = 0; n < UART_NUM_CHANNELS; ++n) T_UART_vHandleReceive(n);
  T_UART_vEndInitPeriod();
  if (s_pInitTimer != nullptr) {
    L_TIMER_Stop(s_pInitTimer);
    L_TIMER_Release(s_pInitTimer);
    s_pInitTimer = nullptr;
  }
}

}  // namespace

void T_UART_vHandleWake(ERC wake) {
  // Bytes waiting for room in a queue are tried again at every wake-up (the
  // time-out when nothing else came): their owners had a while to drain.
  for (U8 n = 0; n < UART_NUM_CHANNELS; ++n)
    if (s_aWaiting[n].n != 0) T_UART_vHandleReceive(n);
  if (wake <= 0) return;
  U8 n = 0;
  switch (T_UART_eStepOf(static_cast<SEMA>(wake), &n)) {
    case UART_STEP_RECEIVE:
      T_UART_vHandleReceive(n);
      break;
    case UART_STEP_TRANSMIT:
      T_UART_vHandleTransmit(n);
      break;
    case UART_STEP_ERROR:
      T_UART_vHandleError(n);
      break;
    case UART_STEP_TURNAROUND:
      T_UART_vHandleTurnaround(n);
      break;
    case UART_STEP_MAILBOX:
      while (RTXCMSG* p = L_MBOX_Receive(M_COM1A)) {
        T_UART_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(p));
        H_MEMORY_vDumpMail(p);
      }
      break;
    case UART_STEP_INIT_END:
      vEndInitPeriod();
      break;
    case UART_STEP_NONE:
      break;
  }
}

ERC T_UART_nWait(void) {
  // Bytes that found their queue full are tried again after a while, if no
  // receive signal of their port comes first.
  return bAnyWaiting() ? L_SEMA_WaitMultipleTicks(s_aWaitList, RETRY_TICKS) : L_SEMA_WaitMultiple(s_aWaitList);
}

void T_UART_vMain(void) {
  T_UART_vInit();
  if (s_pInitTimer == nullptr) {
    s_pInitTimer = L_TIMER_Allocate();
    if (s_pInitTimer == nullptr) vFatal(182, "No TImers");
    L_TIMER_Start(s_pInitTimer, INIT_PERIOD_MS, 0, SEMA_TIMER_UART_INIT);
  }
  for (;;) T_UART_vHandleWake(T_UART_nWait());
}
