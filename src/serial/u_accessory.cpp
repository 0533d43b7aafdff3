// The accessory register protocol and the code download (client side).
//
// A reply is the accessory's word: a read reply's values are taken only
// when its byte count is that of the registers asked for and the bytes
// received hold it, and a download's replies must be the echo of the
// request (address, function, start register, count); anything else is
// logged and counts as a failed send. A download checks the
// image's length before its first record (an image shorter than record 0
// would have its byte count run below zero and stream memory past the
// image), and pads an odd last byte with 0 rather than leave it out.
#include "serial/u_accessory.h"

#include <unistd.h>

#include <cstring>

#include "common/datadict.h"
#include "kernel/h_memory.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "system/h_database.h"

namespace {

// Waits in milliseconds, after the switch to program mode is acknowledged and before a resend.
// They are variables, not constants, because U_ACCESSORY_vTestWaits sets them.
U32 s_u32SwitchMs = 2000;
U32 s_u32RetryMs = 250;
// Resends allowed after the first send of a step: with 2, a step goes out at most three times
// before the download fails.
constexpr U32 RETRIES = 2;
// Top bit of the sequence register, set on the final record. It leaves 15 bits for the record
// number, so the third record after record 0 goes out as 0x8003 if it is the last.
constexpr U16 LAST_RECORD = 0x8000;

// The request now awaiting its reply. The values must stay consecutive and in this order, since
// U_ACCESSORY_eProcessProgramming tests the range from the first to the last before it resends.
enum I_STATUS : S32 {
  SENDING_SWITCH_TO_PROGRAM_MODE = 1,
  SENDING_RECORD_0 = 2,
  SENDING_DATA = 3,
  SENDING_LAST_RECORD = 4
};

// State of one download, allocated by U_ACCESSORY_pvStartCodeDownload and freed by
// U_ACCESSORY_eProcessProgramming when the download ends. Position, sequence and remaining size
// describe the record in flight and move on when its reply is good, so a resend can rebuild the
// same record from them.
struct ACCESSORY_CODE_UPDATE {
  MBOX mboxAccComm;
  MBOX mboxHost;
  // The caller's image, not a copy: it must stay valid and unchanged until the download ends.
  U8* pu8CodeStart;
  U8* pu8Current;
  U32 u32FirstWord;
  U16 u16Sequence;
  I_STATUS eInternalStatus;
  U32 u32ImageSize;
  // Still counts the record in flight; its size is taken off once the accessory has acknowledged
  // it.
  U32 u32BytesLeft;
  U8 u8AccessoryAddress;
  U32 u32RetryCount;
  // Image bytes in the record in flight, without the sequence register or the first word: the step
  // by which a good reply moves pu8Current and u32BytesLeft.
  U32 u32LastTransmitSize;
  U32 u32ResponseCode1;
  DESTINATION_ENDIAN_MODE eEndian;
  U16 u16SentRegister;  // the request in flight: its start register and count
  U16 u16SentCount;
};

// High byte first, whatever the host's byte order: 0x1234 is stored as 0x12, 0x34.
void vPut16(U8* p, U16 v) {
  p[0] = static_cast<U8>(v >> 8);
  p[1] = static_cast<U8>(v & 0xFF);
}

void vSleepMs(U32 ms) {
  if (ms != 0) usleep(static_cast<useconds_t>(ms) * 1000);
}

// Notes the start register and count before the buffer is handed over: the reply shares that
// buffer and is checked against these two values later. The buffer belongs to the message from
// here on.
void vSend(ACCESSORY_CODE_UPDATE& c, U8* buffer) {
  c.u16SentRegister = static_cast<U16>(buffer[2] << 8 | buffer[3]);
  c.u16SentCount = static_cast<U16>(buffer[4] << 8 | buffer[5]);
  U_ACCESSORY_vSendTransmitMessage(buffer, c.u32ResponseCode1, 0, c.mboxAccComm, c.mboxHost);
}

void vSendProgramMode(ACCESSORY_CODE_UPDATE& c) {
  U8* b = U_ACCESSORY_pu8GetTxMessageBuffer(1, c.u8AccessoryAddress);
  if (b == nullptr) return;
  vPut16(b + 2, REG_PROGRAM_MODE);
  U_ACCESSORY_vInsertRegister(b, 0, 0x0002);
  vSend(c, b);
}

// Record 0: the sequence register, the first word (its halves exchanged
// for a little-endian accessory), 60 image bytes.
void vSendRecord0(ACCESSORY_CODE_UPDATE& c) {
  // 33 registers: one for the sequence, two for the first word, and 30 for the 60 image bytes,
  // which therefore start at register index 3.
  U8* b = U_ACCESSORY_pu8GetTxMessageBuffer(33, c.u8AccessoryAddress);
  if (b == nullptr) return;
  vPut16(b + 2, REG_CODE_RECORD);
  U_ACCESSORY_vInsertRegister(b, 0, c.u16Sequence);
  U32 first = c.u32FirstWord;
  // U_ACCESSORY_vInsertRegister32 puts the high half first, so 0x11223344 goes out as 0x3344,
  // 0x1122 to a little-endian accessory. The bytes within each register keep their order here,
  // unlike those of the image data.
  if (c.eEndian == DESTINATION_LITTLE_ENDIAN) first = (first << 16) | (first >> 16);
  U_ACCESSORY_vInsertRegister32(b, 1, first);
  U_ACCESSORY_vStuffBuffer(b, c.pu8Current, 3, static_cast<int>(ACC_RECORD0_BYTES / 2), c.eEndian);
  vSend(c, b);
}

// A full record between record 0 and the last one: the sequence register, then image data from
// register index 1. The caller makes sure that more than ACC_RECORD_BYTES remain, so the copy
// stays inside the image.
void vSendRecord(ACCESSORY_CODE_UPDATE& c) {
  U8* b = U_ACCESSORY_pu8GetTxMessageBuffer(33, c.u8AccessoryAddress);
  if (b == nullptr) return;
  vPut16(b + 2, REG_CODE_RECORD);
  U_ACCESSORY_vInsertRegister(b, 0, c.u16Sequence);
  U_ACCESSORY_vStuffBuffer(b, c.pu8Current, 1, static_cast<int>(ACC_RECORD_BYTES / 2), c.eEndian);
  vSend(c, b);
}

// The last record: every remaining byte, an odd one padded with 0.
void vSendLastRecord(ACCESSORY_CODE_UPDATE& c) {
  // Rounds up to whole registers: 5 bytes left give 3 data registers, and with the sequence
  // register 4 are written. With 0 bytes left the record is the marked sequence register alone.
  const U32 n = (c.u32BytesLeft + 1) / 2;
  U8* b = U_ACCESSORY_pu8GetTxMessageBuffer(static_cast<int>(n + 1), c.u8AccessoryAddress);
  if (b == nullptr) return;
  vPut16(b + 2, REG_CODE_RECORD);
  U_ACCESSORY_vInsertRegister(b, 0, static_cast<U16>(c.u16Sequence | LAST_RECORD));
  // The zeroed copy supplies the padding byte and keeps U_ACCESSORY_vStuffBuffer, which reads
  // whole pairs, from reading past the image. It relies on u32BytesLeft being at most
  // ACC_RECORD_BYTES, which the caller checks before choosing this record.
  U8 tail[ACC_RECORD_BYTES + 2] = {};
  std::memcpy(tail, c.pu8Current, c.u32BytesLeft);
  U_ACCESSORY_vStuffBuffer(b, tail, 1, static_cast<int>(n), c.eEndian);
  c.u32LastTransmitSize = c.u32BytesLeft;
  vSend(c, b);
}

// Builds the request afresh from the control block, because the earlier buffer was freed together
// with its reply. The state has not moved since, so the same sequence number and bytes go out
// again.
void vResend(ACCESSORY_CODE_UPDATE& c) {
  switch (c.eInternalStatus) {
    case SENDING_SWITCH_TO_PROGRAM_MODE:
      vSendProgramMode(c);
      break;
    case SENDING_RECORD_0:
      vSendRecord0(c);
      break;
    case SENDING_DATA:
      vSendRecord(c);
      break;
    case SENDING_LAST_RECORD:
      vSendLastRecord(c);
      break;
  }
}

}  // namespace

// Allocates a write request: 7 header bytes (address, function, start register, count, byte count)
// and two bytes a register. 33 registers give 73 bytes with a byte count of 66. The limit of 123
// keeps the byte count, at most 246, within its single byte. The start register is left 0 for the
// caller to fill in, and the caller owns the buffer. The result is null for a count out of range
// or when no memory is free.
U8* U_ACCESSORY_pu8GetTxMessageBuffer(int nWriteRegisterCount, U8 address) {
  if (nWriteRegisterCount < 0 || nWriteRegisterCount > 123) return nullptr;
  const U32 size = 2 * static_cast<U32>(nWriteRegisterCount) + 7;
  auto* b = static_cast<U8*>(H_MEMORY_pvMallocNoWait(size));
  if (b == nullptr) return nullptr;
  std::memset(b, 0, size);
  b[0] = address;
  b[1] = ACC_FUNCTION_WRITE;
  vPut16(b + 4, static_cast<U16>(nWriteRegisterCount));
  b[6] = static_cast<U8>(2 * nWriteRegisterCount);
  return b;
}

// Register 0 starts at byte 7, behind the write header, so index 1 fills bytes 9 and 10. The index
// is not checked: it must be below the count the buffer was allocated for.
void U_ACCESSORY_vInsertRegister(U8* buffer, int nRegisterIndex, U16 value) { vPut16(buffer + 7 + 2 * nRegisterIndex, value); }

// Fills two registers, the high half at nRegisterIndex and the low half at the next, so both must
// lie inside the buffer.
void U_ACCESSORY_vInsertRegister32(U8* buffer, int nRegisterIndex, U32 value) {
  vPut16(buffer + 7 + 2 * nRegisterIndex, static_cast<U16>(value >> 16));
  vPut16(buffer + 9 + 2 * nRegisterIndex, static_cast<U16>(value & 0xFFFF));
}

void U_ACCESSORY_vInsertRegisterFloat(U8* buffer, int nRegisterIndex, volatile float* pfValue) {
  // The volatile value is read once, so both registers come from the same reading. Its bit pattern
  // is sent, not a converted number: 1.0 becomes 0x3F80, 0x0000.
  const float f = *pfValue;
  U32 bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  U_ACCESSORY_vInsertRegister32(buffer, nRegisterIndex, bits);
}

// Read replies have a 3-byte header (address, function, byte count), not the 7 bytes of a write
// request, so register 0 is at bytes 3 and 4. Nothing is checked here; the Checked variants first
// make sure that the reply holds the register.
U16 U_ACCESSORY_vExtractRegister(const U8* buffer, int nRegisterIndex) {
  const U8* p = buffer + 3 + 2 * nRegisterIndex;
  return static_cast<U16>((p[0] << 8) | p[1]);
}

U32 U_ACCESSORY_vExtractRegister32(const U8* buffer, int nRegisterIndex) {
  return (static_cast<U32>(U_ACCESSORY_vExtractRegister(buffer, nRegisterIndex)) << 16) |
         U_ACCESSORY_vExtractRegister(buffer, nRegisterIndex + 1);
}

float U_ACCESSORY_vExtractRegisterFloat(const U8* buffer, int nRegisterIndex) {
  const U32 bits = U_ACCESSORY_vExtractRegister32(buffer, nRegisterIndex);
  float f = 0;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// The length is tested before the header is read. For 10 registers the byte count must be exactly
// 20 and at least 23 bytes must have arrived; further bytes behind the data are accepted.
BOOLEAN U_ACCESSORY_bReadReplyShape(const U8* buffer, U32 u32Length, int nRequestedCount) {
  if (buffer == nullptr || nRequestedCount < 0 || nRequestedCount > 125 || u32Length < 3) return FALSE;
  if (buffer[1] != ACC_FUNCTION_READ) return FALSE;
  const U32 bytes = 2 * static_cast<U32>(nRequestedCount);
  return buffer[2] == bytes && 3 + bytes <= u32Length ? TRUE : FALSE;
}

namespace {

// The reply holds registers [index, index + width) of those asked for.
bool bRegistersInReply(const U8* buffer, U32 u32Length, int nRequestedCount, int nRegisterIndex, int nWidth) {
  // Subtracting the width on the right lets a value of two registers start no later than the last
  // but one: of 10 registers, index 8 is the highest. If one register was asked for, the bound is
  // -1 and every index is refused.
  return U_ACCESSORY_bReadReplyShape(buffer, u32Length, nRequestedCount) && nRegisterIndex >= 0 &&
         nRegisterIndex <= nRequestedCount - nWidth;
}

}  // namespace

// On FALSE the caller's variable keeps its old value; the same holds for the 32-bit and float
// variants below.
BOOLEAN U_ACCESSORY_bExtractRegisterChecked(const U8* buffer, U32 u32Length, int nRequestedCount, int nRegisterIndex,
                                            U16* pu16Value) {
  if (pu16Value == nullptr || !bRegistersInReply(buffer, u32Length, nRequestedCount, nRegisterIndex, 1)) return FALSE;
  *pu16Value = U_ACCESSORY_vExtractRegister(buffer, nRegisterIndex);
  return TRUE;
}

BOOLEAN U_ACCESSORY_bExtractRegister32Checked(const U8* buffer, U32 u32Length, int nRequestedCount,
                                              int nRegisterIndex, U32* pu32Value) {
  if (pu32Value == nullptr || !bRegistersInReply(buffer, u32Length, nRequestedCount, nRegisterIndex, 2)) return FALSE;
  *pu32Value = U_ACCESSORY_vExtractRegister32(buffer, nRegisterIndex);
  return TRUE;
}

BOOLEAN U_ACCESSORY_bExtractRegisterFloatChecked(const U8* buffer, U32 u32Length, int nRequestedCount,
                                                 int nRegisterIndex, float* pfValue) {
  if (pfValue == nullptr || !bRegistersInReply(buffer, u32Length, nRequestedCount, nRegisterIndex, 2)) return FALSE;
  *pfValue = U_ACCESSORY_vExtractRegisterFloat(buffer, nRegisterIndex);
  return TRUE;
}

namespace {

// What every reply must be before its bytes are looked at: sent without a
// transport error, with bytes to look at, no more than its room, from the
// address asked. Logs and FALSE otherwise.
bool bReplyFrom(const MSG_SEND_2_ACCESSORY* pMsg, U8 u8Address, U32 u32Room, U32 u32Least, const char* pcWhat) {
  if (pMsg == nullptr) return false;
  if (pMsg->error != ERROR_NO_ERROR) {
    log_me("accessory %u: %s not answered (error %d)", static_cast<unsigned>(u8Address), pcWhat,
           static_cast<int>(pMsg->error));
    return false;
  }
  // The count is compared with the buffer's size before a byte is read, so a count larger than the
  // buffer cannot lead the later checks outside it.
  if (pMsg->pu8Receive == nullptr || pMsg->u32RxCount > u32Room) {
    log_me("accessory %u: %s reply of %u bytes, room for %u", static_cast<unsigned>(u8Address), pcWhat,
           static_cast<unsigned>(pMsg->u32RxCount), static_cast<unsigned>(u32Room));
    return false;
  }
  const U8* r = pMsg->pu8Receive;
  // Looked at before the minimum length, since a refusal may be shorter than the normal reply:
  // three bytes are enough to log its exception code, while a write reply needs six.
  if (pMsg->u32RxCount >= 3 && (r[1] & 0x80) != 0) {
    log_me("accessory %u: %s refused, exception %u (function %u)", static_cast<unsigned>(u8Address), pcWhat,
           static_cast<unsigned>(r[2]), static_cast<unsigned>(r[1] & 0x7F));
    return false;
  }
  if (pMsg->u32RxCount < u32Least) {
    log_me("accessory %u: %s reply of %u bytes is too short", static_cast<unsigned>(u8Address), pcWhat,
           static_cast<unsigned>(pMsg->u32RxCount));
    return false;
  }
  if (r[0] != u8Address) {
    log_me("accessory %u: %s answered from address %u", static_cast<unsigned>(u8Address), pcWhat,
           static_cast<unsigned>(r[0]));
    return false;
  }
  return true;
}

}  // namespace

BOOLEAN U_ACCESSORY_bReadReplyGood(const MSG_SEND_2_ACCESSORY* pMsg, U8 u8Address, int nRequestedCount) {
  if (nRequestedCount < 0 || nRequestedCount > 125) return FALSE;
  // The same size that U_ACCESSORY_vSendReceiveMessage allocates for this count; the two must be
  // changed together.
  const U32 room = 2 * static_cast<U32>(nRequestedCount) + 7;
  if (!bReplyFrom(pMsg, u8Address, room, 3, "read")) return FALSE;
  const U8* r = pMsg->pu8Receive;
  if (r[1] != ACC_FUNCTION_READ) {
    log_me("accessory %u: read answered with function %u", static_cast<unsigned>(u8Address),
           static_cast<unsigned>(r[1]));
    return FALSE;
  }
  if (!U_ACCESSORY_bReadReplyShape(r, pMsg->u32RxCount, nRequestedCount)) {
    log_me("accessory %u: read of %d registers answered with %u bytes in %u", static_cast<unsigned>(u8Address),
           nRequestedCount, static_cast<unsigned>(r[2]), static_cast<unsigned>(pMsg->u32RxCount));
    return FALSE;
  }
  return TRUE;
}

BOOLEAN U_ACCESSORY_bWriteReplyGood(const MSG_SEND_2_ACCESSORY* pMsg, U8 u8Address, U16 u16StartRegister,
                                    U16 u16Count) {
  // The reply lands in the request's own buffer, so its room is the request's size: 7 header bytes
  // and two a register. Of the reply itself, the first six bytes are needed.
  const U32 room = 2 * static_cast<U32>(u16Count) + 7;
  if (!bReplyFrom(pMsg, u8Address, room, 6, "write")) return FALSE;
  const U8* r = pMsg->pu8Receive;
  const U16 start = static_cast<U16>(r[2] << 8 | r[3]), count = static_cast<U16>(r[4] << 8 | r[5]);
  if (r[1] != ACC_FUNCTION_WRITE || start != u16StartRegister || count != u16Count) {
    log_me("accessory %u: write of %u registers from %u answered with function %u, %u registers from %u",
           static_cast<unsigned>(u8Address), static_cast<unsigned>(u16Count),
           static_cast<unsigned>(u16StartRegister), static_cast<unsigned>(r[1]), static_cast<unsigned>(count),
           static_cast<unsigned>(start));
    return FALSE;
  }
  return TRUE;
}

// Copies nCount registers, reading 2 * nCount bytes of source. The image bytes 0x12, 0x34 stay in
// that order for a big-endian destination and become 0x34, 0x12 otherwise.
void U_ACCESSORY_vStuffBuffer(U8* dest, const U8* source, int nStart, int nCount, DESTINATION_ENDIAN_MODE eEndian) {
  U8* p = dest + 7 + 2 * nStart;
  for (int i = 0; i < nCount; i++) {
    const U8 a = source[2 * i], b = source[2 * i + 1];
    p[2 * i] = eEndian == DESTINATION_BIG_ENDIAN ? a : b;
    p[2 * i + 1] = eEndian == DESTINATION_BIG_ENDIAN ? b : a;
  }
}

// Two's complement of the byte sum, so that the data and the result's low byte add up to 0 modulo
// 256. Bytes 0x01 and 0x03 give 0xFFFFFFFC, low byte 0xFC; the caller has to narrow the result
// itself.
U32 U_ACCESSORY_u32CalculateLRC(const U8* pu8Data, U32 u32Length) {
  U32 sum = 0;
  for (U32 i = 0; i < u32Length; i++) sum += pu8Data[i];
  return ~sum + 1;
}

// Takes over the message with its buffers: if the mailbox refuses it, everything is freed here.
// The caller must not touch the message afterwards in either case.
void U_ACCESSORY_vSend2Accessory(MSG_SEND_2_ACCESSORY* pMsg, MBOX mboxDestination, MBOX mboxReply) {
  pMsg->Header.Cmd = CMD_ID_SEND_2_ACCESSORY;
  pMsg->replyMailbox = mboxReply;
  pMsg->error = ERROR_NO_ERROR;
  if (L_MBOX_Send(mboxDestination, pMsg, 3, 0) != lsSUCCESS) U_ACCESSORY_vFreeMessage(pMsg);
}

// Takes over the buffer, which must not be null, and frees it if no message can be allocated. The
// length comes from the byte count in the request: 66 gives 73 bytes. The two response codes
// travel in the message's private fields.
void U_ACCESSORY_vSendTransmitMessage(U8* buffer, U32 u32Response1, U32 u32Response2, MBOX mboxDestination,
                                      MBOX mboxReply) {
  auto* m = static_cast<MSG_SEND_2_ACCESSORY*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_SEND_2_ACCESSORY)));
  if (m == nullptr) {
    H_MEMORY_vFree(buffer);
    return;
  }
  *m = MSG_SEND_2_ACCESSORY{};
  m->pu8Transmit = m->pu8Receive = buffer;
  m->u32TxCount = m->u32RxCount = static_cast<U32>(buffer[6]) + 7;
  m->private1 = u32Response1;
  m->private2 = u32Response2;
  U_ACCESSORY_vSend2Accessory(m, mboxDestination, mboxReply);
}

void U_ACCESSORY_vSendReceiveMessage(U32 u32Response1, U32 u32Response2, MBOX mboxDestination, MBOX mboxReply,
                                     U16 u16StartRegister, int nReadRegisterCount, U8 u8Destination) {
  if (nReadRegisterCount < 0 || nReadRegisterCount > 125) return;
  // One buffer serves both directions: the request uses its first 6 bytes, and the size is chosen
  // for the reply. 10 registers need 27 bytes.
  const U32 size = 2 * static_cast<U32>(nReadRegisterCount) + 7;
  auto* b = static_cast<U8*>(H_MEMORY_pvMallocNoWait(size));
  auto* m = static_cast<MSG_SEND_2_ACCESSORY*>(H_MEMORY_pvMallocNoWait(sizeof(MSG_SEND_2_ACCESSORY)));
  // Both allocations are tried before either is checked, so whichever one succeeded has to be
  // given back.
  if (b == nullptr || m == nullptr) {
    if (b != nullptr) H_MEMORY_vFree(b);
    if (m != nullptr) H_MEMORY_vFree(m);
    return;
  }
  std::memset(b, 0, size);
  b[0] = u8Destination;
  b[1] = ACC_FUNCTION_READ;
  vPut16(b + 2, u16StartRegister);
  vPut16(b + 4, static_cast<U16>(nReadRegisterCount));
  *m = MSG_SEND_2_ACCESSORY{};
  m->pu8Transmit = m->pu8Receive = b;
  m->u32TxCount = 6;
  m->u32RxCount = size;
  m->private1 = u32Response1;
  m->private2 = u32Response2;
  U_ACCESSORY_vSend2Accessory(m, mboxDestination, mboxReply);
}

// Blocks the calling task, looking every 8 ms, until the accessory task's mailbox is registered in
// the database; there is no time limit.
MBOX U_ACCESSORY_mboxFetchAccessoryTaskMailbox(void) {
  for (;;) {
    U32 v = 0;
    if (H_DATABASE_bFetchU32(FCID("TACC"), &v, nullptr, nullptr)) return static_cast<MBOX>(v);
    usleep(8000);
  }
}

// A looser test than the two ReplyGood functions: no transport error and no exception bit.
// Address, length and contents are not compared with the request.
BOOLEAN U_ACCESSORY_bTransmitGood(const MSG_SEND_2_ACCESSORY* pMsg) {
  return pMsg != nullptr && pMsg->error == ERROR_NO_ERROR && pMsg->pu8Receive != nullptr && pMsg->u32RxCount >= 2 &&
                 (pMsg->pu8Receive[1] & 0x80) == 0
             ? TRUE
             : FALSE;
}

void U_ACCESSORY_vFreeMessage(MSG_SEND_2_ACCESSORY* pMsg) {
  if (pMsg == nullptr) return;
  // Requests built here use one buffer for sending and receiving; the comparison keeps it from
  // being freed twice.
  if (pMsg->pu8Receive != nullptr && pMsg->pu8Receive != pMsg->pu8Transmit) H_MEMORY_vFree(pMsg->pu8Receive);
  if (pMsg->pu8Transmit != nullptr) H_MEMORY_vFree(pMsg->pu8Transmit);
  H_MEMORY_vFree(pMsg);
}

// Sends the switch to program mode and returns the control block as a handle, or null if nothing
// was started. The caller passes the handle with each reply arriving in mboxHost to
// U_ACCESSORY_eProcessProgramming, which sends the next request.
void* U_ACCESSORY_pvStartCodeDownload(U8 u8AccessoryAddress, U8* pu8Program, U32 u32CodeSize, MBOX mboxHost,
                                      U32 u32FirstWord, U32 u32ResponseCode1, DESTINATION_ENDIAN_MODE eEndian) {
  if (pu8Program == nullptr || u32CodeSize < ACC_RECORD0_BYTES) {
    log_me("accessory %u: image of %u bytes is shorter than its first record, not sent (error %d)",
           static_cast<unsigned>(u8AccessoryAddress), static_cast<unsigned>(u32CodeSize), ERROR_INTERNAL_ERROR);
    return nullptr;
  }
  auto* c = static_cast<ACCESSORY_CODE_UPDATE*>(H_MEMORY_pvMallocNoWait(sizeof(ACCESSORY_CODE_UPDATE)));
  if (c == nullptr) return nullptr;
  *c = ACCESSORY_CODE_UPDATE{};
  c->mboxAccComm = U_ACCESSORY_mboxFetchAccessoryTaskMailbox();
  c->u8AccessoryAddress = u8AccessoryAddress;
  c->mboxHost = mboxHost;
  c->pu8CodeStart = c->pu8Current = pu8Program;
  c->u32ImageSize = c->u32BytesLeft = u32CodeSize;
  c->u32ResponseCode1 = u32ResponseCode1;
  // Reduces the mode to the two known values. Otherwise the helpers would disagree on a third one:
  // record 0's first word is exchanged just for little-endian, while the data bytes are exchanged
  // for anything but big-endian.
  c->eEndian = eEndian == DESTINATION_LITTLE_ENDIAN ? DESTINATION_LITTLE_ENDIAN : DESTINATION_BIG_ENDIAN;
  c->u32FirstWord = u32FirstWord;
  c->u32RetryCount = RETRIES;
  c->eInternalStatus = SENDING_SWITCH_TO_PROGRAM_MODE;
  vSendProgramMode(*c);
  return c;
}

// One step of the download for each reply. It takes over pMsg in every case. While it returns
// DOWNLOAD_RUNNING the handle stays valid; with any other result the handle has been freed and
// must not be used again.
E_STATUS U_ACCESSORY_eProcessProgramming(void* psControlIn, MSG_SEND_2_ACCESSORY* pMsg) {
  auto* c = static_cast<ACCESSORY_CODE_UPDATE*>(psControlIn);
  const bool bGood =
      c != nullptr && U_ACCESSORY_bWriteReplyGood(pMsg, c->u8AccessoryAddress, c->u16SentRegister, c->u16SentCount);
  // The reply has to be judged before this line, as its buffer goes with the message.
  U_ACCESSORY_vFreeMessage(pMsg);
  if (c == nullptr) return DOWNLOAD_FAIL;
  E_STATUS e = DOWNLOAD_RUNNING;
  if (!bGood) {
    if (c->u32RetryCount == 0 || c->eInternalStatus < SENDING_SWITCH_TO_PROGRAM_MODE ||
        c->eInternalStatus > SENDING_LAST_RECORD) {
      e = DOWNLOAD_FAIL;
    } else {
      // The wait holds up the calling task, as does the longer one after the switch to program
      // mode.
      vSleepMs(s_u32RetryMs);
      c->u32RetryCount--;
      vResend(*c);
    }
  } else {
    switch (c->eInternalStatus) {
      case SENDING_SWITCH_TO_PROGRAM_MODE:
        vSleepMs(s_u32SwitchMs);
        c->eInternalStatus = SENDING_RECORD_0;
        // A good reply renews the allowance, so the retries count for each request and not for the
        // whole download.
        c->u32RetryCount = RETRIES;
        c->u16Sequence = 0;
        c->pu8Current = c->pu8CodeStart;
        c->u32BytesLeft = c->u32ImageSize;
        c->u32LastTransmitSize = ACC_RECORD0_BYTES;
        vSendRecord0(*c);
        break;
      case SENDING_RECORD_0:
      case SENDING_DATA:
        // The acknowledged record is taken off here. With 64 image bytes a record, an image of 200
        // bytes leaves 140 after record 0, then 76, then 12, which go out as the last record with
        // sequence 3.
        c->u32BytesLeft -= c->u32LastTransmitSize;
        c->u16Sequence++;
        c->pu8Current += c->u32LastTransmitSize;
        c->u32RetryCount = RETRIES;
        c->eInternalStatus = SENDING_DATA;
        // Records are numbered in 15 bits: an image too long for them fails.
        if (c->u16Sequence >= LAST_RECORD) {
          e = DOWNLOAD_FAIL;
        } else if (c->u32BytesLeft > ACC_RECORD_BYTES) {
          c->u32LastTransmitSize = ACC_RECORD_BYTES;
          vSendRecord(*c);
        } else {
          // A remainder of exactly ACC_RECORD_BYTES also comes here, so the final data always
          // carries the end mark. Nothing is left at this point only when the image was just as
          // long as record 0's share.
          c->eInternalStatus = SENDING_LAST_RECORD;
          vSendLastRecord(*c);
        }
        break;
      case SENDING_LAST_RECORD:
        e = DOWNLOAD_SUCCESS;
        break;
      default:
        e = DOWNLOAD_FAIL;
        break;
    }
  }
  if (e != DOWNLOAD_RUNNING) H_MEMORY_vFree(c);
  return e;
}

// Changes the waits for every download, including one already running; 0 skips the wait
// altogether.
void U_ACCESSORY_vTestWaits(U32 u32SwitchMs, U32 u32RetryMs) {
  s_u32SwitchMs = u32SwitchMs;
  s_u32RetryMs = u32RetryMs;
}
