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

// CMD_ID_SEND_2_ACCESSORY: to the communications task and back.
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
// Register values of a read reply (from byte 3).
U16 U_ACCESSORY_vExtractRegister(const U8* buffer, int nRegisterIndex);
U32 U_ACCESSORY_vExtractRegister32(const U8* buffer, int nRegisterIndex);
float U_ACCESSORY_vExtractRegisterFloat(const U8* buffer, int nRegisterIndex);
// The same from a reply of u32Length bytes: FALSE when the reply is not a
// read reply of at least that register (its byte count, or the bytes it
// came with, too short).
BOOLEAN U_ACCESSORY_bExtractRegisterChecked(const U8* buffer, U32 u32Length, int nRegisterIndex, U16* pu16Value);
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
// A returned message answered without error and without an exception.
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
// ends): the download's state.
E_STATUS U_ACCESSORY_eProcessProgramming(void* psControlIn, MSG_SEND_2_ACCESSORY* pMsg);
// Test aid: the waits after the program-mode switch (2000 ms) and before a
// resend (250 ms).
void U_ACCESSORY_vTestWaits(U32 u32SwitchMs, U32 u32RetryMs);
