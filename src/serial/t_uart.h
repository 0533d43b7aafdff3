// UARTTASK: owns the four serial ports, moves received bytes into the
// channels' receive queues and transmit queues into the ports, hands
// channels to the tasks that want them and sets a port up again after a
// receive error.
#pragma once

#include "kernel/l_mbox.h"
#include "kernel/l_types.h"

void T_UART_vMain(void);

// The task's steps, each named by a semaphore of its wait list.
enum UART_STEP : S32 {
  UART_STEP_NONE,        // not one of the list
  UART_STEP_RECEIVE,     // a port's received bytes
  UART_STEP_TRANSMIT,    // a transmit queue or transmitter ready
  UART_STEP_ERROR,       // a port's receive error
  UART_STEP_TURNAROUND,  // fine timer or transmit complete of a half-duplex line
  UART_STEP_MAILBOX,     // requests in mailbox 2
  UART_STEP_INIT_END,    // the first 800 ms are over
};
constexpr int T_UART_WAIT_LIST_SIZE = 26;
// The 26 semaphores the task waits on, in its order, ended by 0.
const SEMA* T_UART_pWaitList(void);
// The step a semaphore of the list names, with its channel.
UART_STEP T_UART_eStepOf(SEMA sema, U8* pu8Channel);
// One wait of the task: the semaphore that fired, or -1 after a few
// milliseconds while received bytes wait for room in a queue.
ERC T_UART_nWait(void);
// One wake-up: the step of the semaphore that fired (a negative code: only
// the bytes waiting for room).
void T_UART_vHandleWake(ERC wake);
// The error step: a receive status other than 0 from the port sets it up
// again at its current rate, empties both queues and skips input to the
// next CR or LF; owner and locks stay.
void T_UART_vHandleError(U8 u8Port);
// The turnaround step (nothing on a full-duplex line).
void T_UART_vHandleTurnaround(U8 u8Port);
// Start of the task: "TURT", the ports opened at their initial rates, the
// queues bound to their semaphores and emptied. Input is dropped until
// T_UART_vEndInitPeriod.
void T_UART_vInit(void);
void T_UART_vEndInitPeriod(void);
// One request of mailbox 2 (the caller disposes of it).
void T_UART_vHandleMessage(GENERIC_MESSAGE* pMsg);
// The receive step of a channel: every byte the driver holds.
void T_UART_vHandleReceive(U8 u8Port);
// Received bytes as the driver would give them (tests, the receive step):
// those bound for the channel's receive queue go into it in one put, as far
// as it has room, the rest waiting for room.
void T_UART_vReceiveByte(U8 u8Port, U8 u8Byte);
void T_UART_vReceiveBytes(U8 u8Port, const U8* pBytes, U32 u32Count);
// TRUE while received bytes of the port wait for room in its receive queue
// (they go in, in order, before anything the port receives later).
BOOLEAN T_UART_bReceivedBytesWaiting(U8 u8Port);
// Drains the channel's transmit queue into the port.
void T_UART_vHandleTransmit(U8 u8Port);
// The channel's transmit (TRUE) or receive queue; -1 for a channel above 3.
QUEUE T_UART_nGetQueue(U8 u8Channel, BOOLEAN bTxNotRx);
BOOLEAN T_UART_bChannelIsOwned(U8 u8Channel);
TASK T_UART_taskOwner(U8 u8Channel);
U32 T_UART_u32CurrentBaudRate(U8 u8Channel);
