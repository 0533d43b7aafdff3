// Serial-port services over the board driver.
#include "system/h_uart.h"

#include "platform/dd_uart.h"

// Both divisions drop the remainder: 9600 baud gives 960 characters per second and 1041
// microseconds.
U32 H_UART_u32CharacterTime(U32 u32Baud) {
  U32 u32CharsPerSecond = u32Baud / 10;
  return u32CharsPerSecond ? 1000000u / u32CharsPerSecond : 0;
}

// bHalfDuplex has no effect here; the direction is changed later through H_UART_vSetMode. A port
// out of range also returns 0, with nothing opened.
U32 H_UART_u32Setup(U8 u8Port, U32 u32Baud, BOOLEAN bHalfDuplex) {
  if (u8Port >= DD_UART_NUM_PORTS) return 0;
  DD_UART_vInit(u8Port);
  if (u32Baud != 0) DD_UART_vChangeBaudRate(u8Port, u32Baud);
  DD_UART_vTxRxEnable(u8Port, FALSE, TRUE);
  return H_UART_u32CharacterTime(u32Baud);
}

U32 H_UART_u32SetBaudRate(U8 u8Port, U32 u32BaudRate) {
  if (u8Port >= DD_UART_NUM_PORTS || u32BaudRate == 0) return 0;
  DD_UART_vChangeBaudRate(u8Port, u32BaudRate);
  return H_UART_u32CharacterTime(u32BaudRate);
}

void H_UART_vSetMode(U8 u8Port, UART_MODE mode) {
  switch (mode) {
    case UART_OFF:
      DD_UART_vTxRxEnable(u8Port, FALSE, FALSE);
      break;
    case UART_HALF_DUPLEX_RECEIVE:
      DD_UART_vTxRxEnable(u8Port, FALSE, TRUE);
      break;
    case UART_HALF_DUPLEX_TRANSMIT:
      DD_UART_vTxRxEnable(u8Port, TRUE, FALSE);
      break;
    case UART_FULL_DUPLEX:
      DD_UART_vTxRxEnable(u8Port, TRUE, TRUE);
      break;
    default:
      break;
  }
}

// Waits in a busy loop, without a time limit, until the previous byte has left the buffer.
void H_UART_vPutChar(U8 u8Port, BYTE c) {
  while (!DD_UART_bTxBufferEmpty(u8Port)) {
  }
  DD_UART_vSendByte(u8Port, c);
}

// A received byte of 0xFF gives the same 255 as an empty receiver, so the two cannot be told
// apart.
U16 H_UART_u16FetchRx(U8 u8Port) { return DD_UART_u8Getch(u8Port); }

void H_UART_vShutdown(U8 u8Port) { DD_UART_vKill(u8Port); }
