// The accessory register protocol, client side: accessories on the
// accessory bus are register devices read with function 3 and written with
// function 16 (registers of 16 bits, most significant byte first, after the
// accessory's bus address, as Modbus does), each request a mailbox message
// to the accessory communications task ("TACC"), which returns it to the
// reply mailbox with the answer. A new program image goes into an
// accessory in numbered records of 64 bytes.
#pragma once

#include "kernel/l_mbox.h"
#include "kernel/l_types.h"

typedef enum : S32 {
  ERROR_TIMEOUT = 1,
  ERROR_LRC = 2,
  ERROR_BAD_CHR = 3,
  ERROR_NO_TERMINATOR = 4,
  ERROR_OVERRUN_ON_INPUT = 5,
  ERROR_OVERRUN_ON_CONVERT = 6,
  ERROR_INTERNAL_ERROR = 7,
  ERROR_BAD_ID = 8,
  ERROR_NO_ERROR = 9,
  ERROR_NOT_SENT = 10
} ACC_COMM_ERROR;

// The registers every accessory has.
typedef enum : U16 {
  REG_UNIT_TYPE = 0,
  REG_HARDWARE_VERSION = 1,
  REG_SOFTWARE_VERSION = 2,
  REG_ADDRESS = 3,
  REG_ATTENTION = 4,
  REG_PROGRAM_MODE = 5,
  REG_ERROR_CODE = 6,
  REG_RESET = 7,
  REG_ASCII_ID_START = 8,
  REG_ASCII_ID_END = 13,
  REG_CODE_RECORD = 16
} ACCESSORY_REG;
constexpr U32 ASCII_ID_LENGTH = 12;

constexpr U8 ACC_FUNCTION_READ = 3;
constexpr U8 ACC_FUNCTION_WRITE = 16;

typedef enum : S32 { DESTINATION_BIG_ENDIAN = 1, DESTINATION_LITTLE_ENDIAN = 2 } DESTINATION_ENDIAN_MODE;
typedef enum : S32 { DOWNLOAD_RUNNING = 1, DOWNLOAD_FAIL = 2, DOWNLOAD_SUCCESS = 3 } E_STATUS;

// CMD_ID_SEND_2_ACCESSORY: to the communications task and back. The task
// reads the reply into pu8Receive and, on the way back, leaves in
// u32RxCount the number of reply bytes it received (never more than the
// room it was given).
typedef struct {
  GENERIC_MESSAGE Header;
  U8* pu8Transmit;
  U32 u32TxCount;
  U8* pu8Receive;
  U32 u32RxCount;
  ACC_COMM_ERROR error;
  MBOX replyMailbox;
  U32 private1;  // the caller's words, returned unchanged
  U32 private2;
} MSG_SEND_2_ACCESSORY;

// A write request of n registers (2n + 7 bytes, heap): address, 16, the
// count and the byte count set; the start register is the caller's.
U8* U_ACCESSORY_pu8GetTxMessageBuffer(int nWriteRegisterCount, U8 address);
void U_ACCESSORY_vInsertRegister(U8* buffer, int nRegisterIndex, U16 value);
void U_ACCESSORY_vInsertRegister32(U8* buffer, int nRegisterIndex, U32 value);
void U_ACCESSORY_vInsertRegisterFloat(U8* buffer, int nRegisterIndex, volatile float* pfValue);
// Register values of a read reply (from byte 3), unchecked: for replies
// already judged by U_ACCESSORY_bReadReplyGood.
U16 U_ACCESSORY_vExtractRegister(const U8* buffer, int nRegisterIndex);
U32 U_ACCESSORY_vExtractRegister32(const U8* buffer, int nRegisterIndex);
float U_ACCESSORY_vExtractRegisterFloat(const U8* buffer, int nRegisterIndex);

// A reply is the accessory's word. A read reply of nRequestedCount
// registers in the u32Length bytes received is: function 3 (not an
// exception), a byte count of exactly 2 x nRequestedCount, and the 3 +
// byte count bytes it announces within u32Length. The checked extractions
// take a value only from such a reply, and only of a register (two for the
// 32-bit and float ones) among the nRequestedCount asked for; FALSE, and
// nothing written, otherwise.
BOOLEAN U_ACCESSORY_bReadReplyShape(const U8* buffer, U32 u32Length, int nRequestedCount);
BOOLEAN U_ACCESSORY_bExtractRegisterChecked(const U8* buffer, U32 u32Length, int nRequestedCount, int nRegisterIndex,
                                            U16* pu16Value);
BOOLEAN U_ACCESSORY_bExtractRegister32Checked(const U8* buffer, U32 u32Length, int nRequestedCount,
                                              int nRegisterIndex, U32* pu32Value);
BOOLEAN U_ACCESSORY_bExtractRegisterFloatChecked(const U8* buffer, U32 u32Length, int nRequestedCount,
                                                 int nRegisterIndex, float* pfValue);
// A returned read request (U_ACCESSORY_vSendReceiveMessage) of
// nRequestedCount registers from the accessory at u8Address: sent without
// error, no more bytes than its room of 2 x nRequestedCount + 7, from that
// address, and of the shape above. A bad reply is logged (what was wrong
// with it) and FALSE.
BOOLEAN U_ACCESSORY_bReadReplyGood(const MSG_SEND_2_ACCESSORY* pMsg, U8 u8Address, int nRequestedCount);
// A returned write request of u16Count registers from u16StartRegister to
// the accessory at u8Address: sent without error, and its reply the echo
// function 16 gives (address, 16, start register, count: 6 bytes at least,
// no more than the request's 2 x u16Count + 7). An exception reply (with
// its code), another function, address, start register or count, or too
// few bytes are logged and FALSE.
BOOLEAN U_ACCESSORY_bWriteReplyGood(const MSG_SEND_2_ACCESSORY* pMsg, U8 u8Address, U16 u16StartRegister,
                                    U16 u16Count);
// nCount registers of source into dest's register area from register
// nStart, each pair swapped for a little-endian accessory.
void U_ACCESSORY_vStuffBuffer(U8* dest, const U8* source, int nStart, int nCount, DESTINATION_ENDIAN_MODE eEndian);
// Two's complement of the 32-bit sum of the bytes (its low byte is Modbus
// ASCII's LRC); 0 for no bytes.
U32 U_ACCESSORY_u32CalculateLRC(const U8* pu8Data, U32 u32Length);

// Posting requests (priority 3, no acknowledge).
void U_ACCESSORY_vSendTransmitMessage(U8* buffer, U32 u32Response1, U32 u32Response2, MBOX mboxDestination,
                                      MBOX mboxReply);
void U_ACCESSORY_vSendReceiveMessage(U32 u32Response1, U32 u32Response2, MBOX mboxDestination, MBOX mboxReply,
                                     U16 u16StartRegister, int nReadRegisterCount, U8 u8Destination);
void U_ACCESSORY_vSend2Accessory(MSG_SEND_2_ACCESSORY* pMsg, MBOX mboxDestination, MBOX mboxReply);
// "TACC", waited for (every 8 ms) until it exists.
MBOX U_ACCESSORY_mboxFetchAccessoryTaskMailbox(void);
// A returned message answered without error and without an exception (its
// function byte only: U_ACCESSORY_bReadReplyGood and
// U_ACCESSORY_bWriteReplyGood judge the whole reply).
BOOLEAN U_ACCESSORY_bTransmitGood(const MSG_SEND_2_ACCESSORY* pMsg);
// Frees a returned message and its buffer.
void U_ACCESSORY_vFreeMessage(MSG_SEND_2_ACCESSORY* pMsg);

// Code download: the program-mode switch, record 0 (the sequence register,
// the first word, 60 image bytes), 64-byte records, the last record with
// bit 15 of its sequence register (an odd last byte padded with 0). An
// image shorter than record 0 is refused: null, nothing sent.
constexpr U32 ACC_RECORD0_BYTES = 60;
constexpr U32 ACC_RECORD_BYTES = 64;
void* U_ACCESSORY_pvStartCodeDownload(U8 u8AccessoryAddress, U8* pu8Program, U32 u32CodeSize, MBOX mboxHost,
                                      U32 u32FirstWord, U32 u32ResponseCode1, DESTINATION_ENDIAN_MODE eEndian);
// One returned message of a download (freed here, with the download when it
// ends): the download's state. A reply that is not the echo of the request
// in flight (U_ACCESSORY_bWriteReplyGood) counts as a failed send: the
// request goes again, three times at most.
E_STATUS U_ACCESSORY_eProcessProgramming(void* psControlIn, MSG_SEND_2_ACCESSORY* pMsg);
// Test aid: the waits after the program-mode switch (2000 ms) and before a
// resend (250 ms).
void U_ACCESSORY_vTestWaits(U32 u32SwitchMs, U32 u32RetryMs);
