// XMODEM-CRC over a channel's kernel queues. Waits are the queues' own
// timed waits (a byte, or room for one, wakes the transfer at once), with
// the protocol's time limits: 1000 ms a byte, 5000 ms between blocks,
// 120000 ms for the receiver's 'C' and for the sender's first block.
//
// Everything received is the sender's word only: the receiver writes
// within the room it was given, counts its blocks, and answers a block it
// already acknowledged (the sender missed the ACK) with a new ACK instead
// of breaking the transfer; before a NAK it lets the rest of a broken block
// pass, so that its data are not taken for the next header.
#include "serial/u_xmodem.h"

#include <unistd.h>

#include <cstring>

#include "common/u_crc16.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_mutex.h"
#include "kernel/l_queue.h"
#include "serial/t_uart.h"

namespace {

// The protocol's time limits (shortened only by the fuzz target's hook).
S32 BYTE_MS = 1000;
S32 HEADER_MS = 5000;
S32 START_MS = 120000;
S32 RESEND_PAUSE_MS = 100;
constexpr int ATTEMPTS = 10;
constexpr int REPLY_TRIES = 10;
constexpr int MAX_ERRORS = 10;
// A broken block's remaining bytes are let pass until the line has been
// quiet this long (at most PURGE_LIMIT_MS in all).
S32 PURGE_QUIET_MS = 100;
U64 PURGE_LIMIT_MS = 3000;

// The running transfer (one at a time: resource 7).
U8 s_u8Port = 0;
QUEUE s_qTx = -1, s_qRx = -1;
BOOLEAN s_bConfirmed = FALSE;

enum GET : S32 { GET_TIMEOUT = -1 };

bool bSetPort(U8 u8Port) {
  s_qTx = T_UART_nGetQueue(u8Port, TRUE);
  s_qRx = T_UART_nGetQueue(u8Port, FALSE);
  s_u8Port = u8Port;
  return s_qTx >= 0 && s_qRx >= 0;
}

// The next received byte, or GET_TIMEOUT after ms without one.
S32 nGet(S32 ms) {
  U16 e = 0;
  if (L_QUEUE_Get(s_qRx, &e) == lsSUCCESS || L_QUEUE_GetWaitTicks(s_qRx, &e, ms) == lsSUCCESS) return e & 0xFF;
  return GET_TIMEOUT;
}

// Reads n bytes into p, what waits taken in runs, at most ms between two
// bytes: the bytes read (fewer after a silence).
U32 u32GetRun(U8* p, U32 n, S32 ms) {
  U16 e[256];
  U32 got = 0;
  while (got < n) {
    const U32 want = n - got < 256 ? n - got : 256;
    const ERC k = L_QUEUE_GetMany(s_qRx, e, want);
    if (k > 0) {
      for (ERC i = 0; i < k; i++) p[got + static_cast<U32>(i)] = static_cast<U8>(e[i] & 0xFF);
      got += static_cast<U32>(k);
      continue;
    }
    const S32 c = nGet(ms);
    if (c == GET_TIMEOUT) break;
    p[got++] = static_cast<U8>(c);
  }
  return got;
}

// Puts the bytes, waiting at most 1000 ms for room for each (the waits
// are for runs of them as the queue drains); FALSE when the room never came.
bool bPut(const U8* p, U32 n) { return L_QUEUE_PutManyWaitTicks(s_qTx, p, n, BYTE_MS) == static_cast<ERC>(n); }

bool bPut(U8 b) { return bPut(&b, 1); }

// Takes what waits in the receive queue: FALSE when a CAN was among it.
bool bFlush(void) {
  bool bCancel = false;
  U16 e = 0;
  while (L_QUEUE_Get(s_qRx, &e) == lsSUCCESS) bCancel = bCancel || (e & 0xFF) == XMODEM_CHAR_CAN;
  return !bCancel;
}

// Lets the rest of a broken block pass: bytes are dropped until the line
// is quiet for a moment.
void vPurgeLine(void) {
  const U64 start = L_CLOCK_qwGetTimeInMillis();
  while (nGet(PURGE_QUIET_MS) != GET_TIMEOUT && L_CLOCK_qwGetTimeInMillis() - start < PURGE_LIMIT_MS) {
  }
}

// A pause on the millisecond clock.
void vSleepMs(S32 ms) {
  const U64 end = L_CLOCK_qwGetTimeInMillis() + static_cast<U64>(ms);
  for (U64 now = L_CLOCK_qwGetTimeInMillis(); now < end; now = L_CLOCK_qwGetTimeInMillis())
    usleep(static_cast<useconds_t>((end - now) * 1000));
}

void vEightCans(void) {
  for (int i = 0; i < 8; i++) bPut(XMODEM_CHAR_CAN);
}

// Up to ten replies (bytes or 1000-ms silences): ACK, CAN, or nothing of
// use (XMODEM_RETRY).
XMODEM_STAT eReply(void) {
  for (int i = 0; i < REPLY_TRIES; i++) {
    const S32 c = nGet(BYTE_MS);
    if (c == XMODEM_CHAR_ACK) return XMODEM_OK;
    if (c == XMODEM_CHAR_CAN) return XMODEM_ABORT;
  }
  return XMODEM_RETRY;
}

// One block of count bytes (padded to 1024), up to ten attempts.
XMODEM_STAT eSendBlock(U8 u8Block, const U8* pData, U32 u32Count) {
  U8 frame[3 + XMODEM_BLOCK_SIZE + 2];
  frame[0] = XMODEM_CHAR_STX;
  frame[1] = u8Block;
  frame[2] = static_cast<U8>(255 - u8Block);
  const U32 n = u32Count < XMODEM_BLOCK_SIZE ? u32Count : XMODEM_BLOCK_SIZE;
  std::memcpy(frame + 3, pData, n);
  std::memset(frame + 3 + n, XMODEM_CHAR_SUB, XMODEM_BLOCK_SIZE - n);
  const U16 crc = U_XMODEM_u16Crc(frame + 3, XMODEM_BLOCK_SIZE);
  frame[3 + XMODEM_BLOCK_SIZE] = static_cast<U8>(crc >> 8);
  frame[4 + XMODEM_BLOCK_SIZE] = static_cast<U8>(crc & 0xFF);
  for (int attempt = 0; attempt < ATTEMPTS; attempt++) {
    if (!bFlush()) return XMODEM_ABORT;
    if (bPut(frame, sizeof frame)) {
      const XMODEM_STAT e = eReply();
      if (e != XMODEM_RETRY) return e;
    }
    vSleepMs(RESEND_PAUSE_MS);
  }
  return XMODEM_TIMEOUT;
}

// The end of transmission and its two-step handshake.
bool bCompleteTx(void) {
  if (!bFlush() || !bPut(XMODEM_CHAR_EOT)) return false;
  const S32 c = nGet(BYTE_MS);
  if (c == XMODEM_CHAR_ACK) return true;
  if (c != XMODEM_CHAR_NAK) return false;
  if (!bFlush() || !bPut(XMODEM_CHAR_EOT)) return false;
  return eReply() == XMODEM_OK;
}

// After the sender's first EOT: NAK it, then up to ten replies; a second
// EOT is acknowledged, anything else cancelled.
void vEndRx(void) {
  bPut(XMODEM_CHAR_NAK);
  for (int i = 0; i < REPLY_TRIES; i++) {
    const S32 c = nGet(BYTE_MS);
    if (c == XMODEM_CHAR_EOT) {
      bPut(XMODEM_CHAR_ACK);
      s_bConfirmed = TRUE;
      return;
    }
    if (c == XMODEM_CHAR_CAN) break;
  }
  vEightCans();
}

}  // namespace

U16 U_XMODEM_u16Crc(const U8* pu8Data, U32 u32Count) {
  // The table's register run over the data and two zero bytes, in its
  // direct form: the same value, two steps fewer.
  U16 crc = 0;
  for (U32 i = 0; i < u32Count; i++)
    crc = static_cast<U16>((crc << 8) ^ s_CRCTab[static_cast<U8>((crc >> 8) ^ pu8Data[i])]);
  return crc;
}

void U_XMODEM_vAbortReceive(void) {
  if (bSetPort(s_u8Port)) vEightCans();
}

BOOLEAN U_XMODEM_bLastReceiveConfirmed(void) { return s_bConfirmed; }

void U_XMODEM_vTestTimeLimits(S32 s32ByteMs) {
  BYTE_MS = s32ByteMs;
  HEADER_MS = 5 * s32ByteMs;
  START_MS = 120 * s32ByteMs;
  RESEND_PAUSE_MS = s32ByteMs / 10;
  PURGE_QUIET_MS = s32ByteMs / 10 > 0 ? s32ByteMs / 10 : 1;
  PURGE_LIMIT_MS = static_cast<U64>(3 * s32ByteMs);
}

BOOLEAN U_XMODEM_bTransmit(U8 u8Port, BYTE* pcBuffer, S32 s32SizeOfBufferBytes, TRANSMIT_BLOCK_FUNCTION* pfnBlock,
                           void* pParam) {
  if (pcBuffer == nullptr) return FALSE;
  L_MUTEX_Hold hold(RES_XMODEM);
  if (!bSetPort(u8Port)) return FALSE;
  // The receiver's 'C'; anything else is passed over.
  const U64 start = L_CLOCK_qwGetTimeInMillis();
  for (;;) {
    const U64 waited = L_CLOCK_qwGetTimeInMillis() - start;
    if (waited >= static_cast<U64>(START_MS)) return FALSE;
    const S32 c = nGet(START_MS - static_cast<S32>(waited));
    if (c == XMODEM_CHAR_C) break;
    if (c == GET_TIMEOUT) return FALSE;
  }
  U8 u8Block = 1;
  const U8* p = pcBuffer;
  S32 s32Left = s32SizeOfBufferBytes;
  for (;;) {
    U32 n = 0;
    if (pfnBlock != nullptr) {
      n = pfnBlock(pcBuffer, pParam);
      if (n == 0) break;
      if (n > XMODEM_BLOCK_SIZE) n = XMODEM_BLOCK_SIZE;
    } else {
      if (s32Left <= 0) break;
      n = static_cast<U32>(s32Left);
    }
    if (eSendBlock(u8Block, p, n) != XMODEM_OK) return FALSE;
    u8Block++;  // 255 is followed by 0
    if (pfnBlock == nullptr) {
      p += XMODEM_BLOCK_SIZE;
      s32Left -= static_cast<S32>(XMODEM_BLOCK_SIZE);
    }
  }
  return bCompleteTx() ? TRUE : FALSE;
}

BOOLEAN U_XMODEM_bReceive(U8 u8Port, BYTE* pcBuffer, S32* ps32SizeOfBufferBytes, RECEIVE_BLOCK_FUNCTION* pfnBlock,
                          void* pParam) {
  if (pcBuffer == nullptr || ps32SizeOfBufferBytes == nullptr) return FALSE;
  L_MUTEX_Hold hold(RES_XMODEM);
  s_bConfirmed = FALSE;
  S32 s32Room = *ps32SizeOfBufferBytes > 0 ? *ps32SizeOfBufferBytes : 0;
  S32 s32Received = 0;
  BOOLEAN bResult = FALSE;
  [&] {
    if (!bSetPort(u8Port)) return;
    // Start: 'C' each second until the first header.
    const U64 start = L_CLOCK_qwGetTimeInMillis();
    U32 u32Length = 0;
    while (u32Length == 0) {
      if (!bPut(XMODEM_CHAR_C)) return;
      const S32 c = nGet(BYTE_MS);
      if (c == XMODEM_CHAR_SOH) {
        u32Length = 128;
      } else if (c == XMODEM_CHAR_STX) {
        u32Length = XMODEM_BLOCK_SIZE;
      } else if (c == XMODEM_CHAR_EOT) {
        // Nothing to send.
        vEndRx();
        bResult = TRUE;
        return;
      } else if (c == XMODEM_CHAR_CAN && nGet(BYTE_MS) == XMODEM_CHAR_CAN) {
        return;
      }
      if (u32Length == 0 && L_CLOCK_qwGetTimeInMillis() - start > static_cast<U64>(START_MS)) return;
    }
    U8* pIn = pcBuffer;
    U8 u8Expected = 1;
    int nErrors = 0;
    U32 u32Blocks = 0;
    for (;;) {
      // The block after its header: number, complement, data, CRC.
      bool bGood = false, bRepeat = false;
      const S32 num = nGet(BYTE_MS);
      const S32 inv = num == GET_TIMEOUT ? GET_TIMEOUT : nGet(BYTE_MS);
      if (num != GET_TIMEOUT && inv != GET_TIMEOUT && inv == 255 - num) {
        if (num == static_cast<U8>(u8Expected - 1) && u32Blocks > 0) {
          // The last block again: the sender missed the ACK. Its bytes are
          // read and dropped, and it is acknowledged again.
          bRepeat = true;
          U32 i = 0;
          while (i < u32Length + 2 && nGet(BYTE_MS) != GET_TIMEOUT) i++;
          bGood = i == u32Length + 2;
        } else if (num == u8Expected) {
          if (s32Room < static_cast<S32>(u32Length)) {
            // No room for the block: what fits is read, then cancelled.
            for (S32 i = 0; i < s32Room; i++) {
              const S32 c = nGet(BYTE_MS);
              if (c == GET_TIMEOUT) break;
              pIn[i] = static_cast<U8>(c);
            }
            vEightCans();
            return;
          }
          U8 crc[2];
          bGood = u32GetRun(pIn, u32Length, BYTE_MS) == u32Length && u32GetRun(crc, 2, BYTE_MS) == 2 &&
                  static_cast<U16>((crc[0] << 8) | crc[1]) == U_XMODEM_u16Crc(pIn, u32Length);
        }
      }
      if (bGood && !bRepeat) {
        if (++u32Blocks > XMODEM_MAX_BLOCKS) {
          log_me("xmodem: more than %u blocks, transfer cancelled", static_cast<unsigned>(XMODEM_MAX_BLOCKS));
          vEightCans();
          return;
        }
        if (pfnBlock != nullptr) {
          pfnBlock(u32Length, pIn, pParam);
          s32Received = static_cast<S32>(u32Length);
        } else {
          pIn += u32Length;
          s32Room -= static_cast<S32>(u32Length);
          s32Received += static_cast<S32>(u32Length);
        }
      }
      if (bGood) {
        bPut(XMODEM_CHAR_ACK);
        if (!bRepeat) u8Expected++;
        nErrors = 0;
      } else {
        if (++nErrors > MAX_ERRORS) {
          vEightCans();
          return;
        }
        vPurgeLine();
        bPut(XMODEM_CHAR_NAK);
      }
      // The next header, other bytes passed over.
      u32Length = 0;
      while (u32Length == 0) {
        const S32 c = nGet(HEADER_MS);
        if (c == GET_TIMEOUT) return;
        if (c == XMODEM_CHAR_SOH) {
          u32Length = 128;
        } else if (c == XMODEM_CHAR_STX) {
          u32Length = XMODEM_BLOCK_SIZE;
        } else if (c == XMODEM_CHAR_EOT) {
          vEndRx();
          bResult = TRUE;
          return;
        } else if (c == XMODEM_CHAR_CAN) {
          const S32 next = nGet(HEADER_MS);
          if (next == XMODEM_CHAR_CAN || next == GET_TIMEOUT) return;
        }
      }
    }
  }();
  *ps32SizeOfBufferBytes = s32Received;
  if (pfnBlock != nullptr) pfnBlock(0, nullptr, pParam);
  return bResult;
}
