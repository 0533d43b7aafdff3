// The serial channel interface: how a task asks the UART task for one of
// the four serial channels, changes its rate, gives it back and sends on it.
// Received bytes are read straight from the channel's receive queue (16-bit
// elements, the byte in the low 8 bits), usually after its semaphore fires.
#pragma once

#include "kernel/l_mbox.h"
#include "kernel/l_types.h"

constexpr U8 UART_NUM_CHANNELS = 4;

typedef struct {
  GENERIC_MESSAGE Header;
  U32 baud_rate;
  U8 uart;       // channel
  BOOLEAN flag;  // the UART task's verdict
} MSG_CHANGE_BAUD_RATE;

typedef struct {
  GENERIC_MESSAGE Header;
  U8 channel;
  BOOLEAN flag;  // TRUE: back to 4800 baud instead of the initial rate
} MSG_DISCONNECT;

typedef struct {
  GENERIC_MESSAGE Header;
  U8 uart;
  BYTE byteMatchCharacter;
  SEMA semaphore;  // 0: allocate, -1: force, other: conditional lock
  BOOLEAN flag;    // the UART task's verdict
} MSG_CAPTURE_CHANNEL;

// Each posts its request to the UART task ("TURT") and returns at once:
// FALSE for a channel above 3 or without a valid "TURT".
// Channel outright.
BOOLEAN U_UART_bAllocateChannel(U8 u8Port);
// Semaphore above 0: the free channel is handed over when a line on it
// begins with byteMatchChar, which is the first byte of the receive queue,
// and the semaphore is signalled. -1: the channel at once, whoever owns it.
BOOLEAN U_UART_bRegisterForChannel(U8 u8Port, BYTE byteMatchChar, SEMA semaphore);
BOOLEAN U_UART_bReleaseChannel(U8 u8Port, BOOLEAN bForce4800);
BOOLEAN U_UART_bChangeBaudRate(U8 u8Port, U32 u32BaudRate);
// The same rate change, done when it returns: acknowledged on semaphore
// 192. FALSE when refused or when the UART task does not answer in time.
BOOLEAN U_UART_bChangeBaudRateWait(U8 u8Port, U32 u32BaudRate);
// Puts the bytes into the channel's transmit queue, waiting while it is
// full; FALSE only for a channel above 3. A UART task that does not drain
// the queue within a few seconds loses the rest of the block (logged),
// rather than hang the caller.
BOOLEAN U_UART_bTransmitData(U8 u8Port, const char* pcData, int nSize);
