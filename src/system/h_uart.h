// Serial ports as the UART task uses them: set-up with a rate, direction,
// byte transmit and receive.
#pragma once

#include "kernel/l_types.h"

enum UART_MODE : S32 {
  UART_OFF = 1,
  UART_HALF_DUPLEX_RECEIVE = 2,
  UART_HALF_DUPLEX_TRANSMIT = 3,
  UART_FULL_DUPLEX = 4
};

// Opens the port, sets the rate unless it is 0, and leaves transmit off and
// receive on. Returns the time of one character in microseconds (10 bits a
// character), 0 for a rate of 0 (or below 10).
U32 H_UART_u32Setup(U8 u8Port, U32 u32Baud, BOOLEAN bHalfDuplex);
// Sets the rate (nothing for 0) and returns the character time as above.
U32 H_UART_u32SetBaudRate(U8 u8Port, U32 u32BaudRate);
void H_UART_vSetMode(U8 u8Port, UART_MODE mode);
void H_UART_vPutChar(U8 u8Port, BYTE c);
// The next received byte widened to 16 bits (255 when none waits).
U16 H_UART_u16FetchRx(U8 u8Port);
void H_UART_vShutdown(U8 u8Port);
// Microseconds per character at a rate: 1000000 / (rate / 10), 0 when that
// divisor is 0.
U32 H_UART_u32CharacterTime(U32 u32Baud);
