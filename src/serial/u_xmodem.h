// XMODEM-CRC transfers over a serial channel: the unit sends 1024-byte
// blocks and receives 128- or 1024-byte blocks, fed or drained block by
// block through callbacks, so a transfer of any length needs one block
// buffer. The calling task must own the channel: the transfer writes its
// transmit queue and reads its receive queue directly. One transfer at a
// time (resource 7 is held from start to end).
#pragma once

#include "kernel/l_types.h"

constexpr U8 XMODEM_CHAR_SOH = 0x01;  // 128-byte block
constexpr U8 XMODEM_CHAR_STX = 0x02;  // 1024-byte block
constexpr U8 XMODEM_CHAR_EOT = 0x04;
constexpr U8 XMODEM_CHAR_ACK = 0x06;
constexpr U8 XMODEM_CHAR_NAK = 0x15;
constexpr U8 XMODEM_CHAR_CAN = 0x18;
constexpr U8 XMODEM_CHAR_SUB = 0x1A;  // padding of a short last block
constexpr U8 XMODEM_CHAR_C = 0x43;    // 'C': the receiver asks for CRC mode
constexpr U32 XMODEM_BLOCK_SIZE = 1024;

typedef enum : S32 {
  XMODEM_ABORT = 1,
  XMODEM_RETRY = 2,
  XMODEM_TIMEOUT = 3,
  XMODEM_STX = 4,
  XMODEM_SOH = 5,
  XMODEM_EOT = 6,
  XMODEM_CRC_ERROR = 7,
  XMODEM_OVERFLOW = 8,
  XMODEM_OK = 9
} XMODEM_STAT;

// Fills the block buffer with the next data: the bytes placed, 0 when the
// data are exhausted.
typedef U32 TRANSMIT_BLOCK_FUNCTION(U8* pu8Buffer, void* pParam);
// Takes one received block; called once more with count 0 and a null
// buffer when the transfer ends, whatever its outcome.
typedef void RECEIVE_BLOCK_FUNCTION(U32 u32Count, U8* pu8Buffer, void* pParam);

// Sends data: TRUE when the receiver acknowledged the end of transmission.
// With pfnBlock, pcBuffer is the block buffer (1024 bytes at least) the
// callback fills before each block; without it pcBuffer holds all the data,
// s32SizeOfBufferBytes long.
BOOLEAN U_XMODEM_bTransmit(U8 u8Port, BYTE* pcBuffer, S32 s32SizeOfBufferBytes, TRANSMIT_BLOCK_FUNCTION* pfnBlock,
                           void* pParam);
// Receives data: TRUE on a completed transfer. *ps32SizeOfBufferBytes is
// the room in pcBuffer on entry and on return the bytes received (with a
// callback: the length of the last block handed over). With pfnBlock each
// good block is handed to it and the buffer reused; without, the blocks are
// stored one after the other. A transfer is also cancelled past
// XMODEM_MAX_BLOCKS good blocks.
BOOLEAN U_XMODEM_bReceive(U8 u8Port, BYTE* pcBuffer, S32* ps32SizeOfBufferBytes, RECEIVE_BLOCK_FUNCTION* pfnBlock,
                          void* pParam);
constexpr U32 XMODEM_MAX_BLOCKS = 131080 / 128 + 1;
// TRUE when the last receive ended with the sender's end of transmission
// given twice and acknowledged (the data are known whole).
BOOLEAN U_XMODEM_bLastReceiveConfirmed(void);
// Sends CAN eight times on the channel of the running (or last) transfer.
void U_XMODEM_vAbortReceive(void);
// CRC-16/XMODEM of the bytes.
U16 U_XMODEM_u16Crc(const U8* pu8Data, U32 u32Count);
