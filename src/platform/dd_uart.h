// Board driver of the four serial ports. Each port is a terminal device
// opened raw (8 data bits, no parity, one stop bit, no flow control, modem
// lines ignored) with a reader thread ("uart") that fills a 4096-byte receive
// ring and signals the port's receive semaphore once for each read (what the
// line held then: a second's sentences that a receiver sends together are
// one read). On a PC a
// port is whatever sits at its board path (a pseudo-terminal linked there,
// a real port); an absent port is reported once and stays closed.
#pragma once

#include "kernel/l_types.h"

constexpr U8 DD_UART_NUM_PORTS = 4;
constexpr U32 DD_UART_RING_SIZE = 4096;  // holds at most 4095 bytes

// Board path of a port ("/dev/ttyO4", "/dev/ttyO1", "/dev/ttyO2",
// "/dev/ttyO3" for ports 0 to 3); null for a bad port.
const char* DD_UART_pcDeviceName(U8 u8Port);

// Opens the port if it is not open and sets raw mode, keeping the speed;
// starts the reader thread unless one runs.
void DD_UART_vInit(U8 u8Port);
// The next received byte; 255 when the ring is empty (ask
// DD_UART_bRxCharAvail first: a received 0xFF looks the same).
U8 DD_UART_u8Getch(U8 u8Port);
BOOLEAN DD_UART_bRxCharAvail(U8 u8Port);
// Takes up to u32Max received bytes from the ring into pBytes in one go:
// the number taken (0 when it is empty or the port closed).
U32 DD_UART_u32Read(U8 u8Port, U8* pBytes, U32 u32Max);
// Writes one byte when transmit is enabled and the port is open; otherwise
// the byte is dropped.
void DD_UART_vSendByte(U8 u8Port, U8 u8Data);
// Bytes still in the output queue; 0 when closed.
U32 DD_UART_u32FetchTxCount(U8 u8Port);
BOOLEAN DD_UART_bTxComplete(U8 u8Port);
BOOLEAN DD_UART_bIsTxShifterEmpty(U8 u8Port);
// Transmit enable (kept for DD_UART_vSendByte) and the receiver on or off.
void DD_UART_vTxRxEnable(U8 u8Port, BOOLEAN bTxEnable, BOOLEAN bRxEnable);
// Sets both directions to a rate of the table (300 ... 115200); any other
// rate changes nothing.
void DD_UART_vChangeBaudRate(U8 u8Port, U32 u32BaudRate);
// Closes the port; its reader thread ends before the call returns.
void DD_UART_vKill(U8 u8Port);

// The port's receive status since the last call: 0 when the line had no
// error (a terminal device reports none; DD_UART_vTestRxError sets one).
U8 DD_UART_u8GetRxStatus(U8 u8Port);
BOOLEAN DD_UART_bTxBufferEmpty(U8 u8Port);    // TRUE
// Received bytes the port itself lost since the last call (the serial
// device's overruns where it counts them, a pseudo-terminal none; the ring
// never loses one: its reader waits for room).
U32 DD_UART_u32ReadReceiveError(U8 u8Port);
BOOLEAN DD_UART_bIsRxIntEnabled(U8 u8Port);   // TRUE

// Test aid: the port reports a receive error as a real line does (framing,
// parity, overrun): the next DD_UART_u8GetRxStatus gives u8Status once, the
// next DD_UART_u32ReadReceiveError counts u32Lost more bytes, and the
// port's receive-error semaphore (11 to 14) is signalled.
void DD_UART_vTestRxError(U8 u8Port, U8 u8Status, U32 u32Lost);

// TRUE while the port is open / while its reader thread runs (diagnostics).
BOOLEAN DD_UART_bIsOpen(U8 u8Port);
BOOLEAN DD_UART_bReaderRunning(U8 u8Port);
