// UARTTASK: owns the four serial ports, moves received bytes into the
// channels' receive queues and transmit queues into the ports, and hands
// channels to the tasks that want them.
#pragma once

#include "kernel/l_mbox.h"
#include "kernel/l_types.h"

void T_UART_vMain(void);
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
