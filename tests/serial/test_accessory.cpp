// The accessory register protocol: requests as Modbus encodes them
// (python3-pymodbus), register values in and out, the replies that are
// refused (a byte count other than the registers asked for, exceptions,
// other addresses), the LRC, and the code download's records, with an
// image too short for its first record, one of an odd length, and replies
// that are not the echo of the record sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "kernel/l_cmdid.h"
#include "pelvar_task_test.h"
#include "serial/u_accessory.h"

namespace {

// The tests play the communications task themselves: they take requests out of kComm. kHost is
// only passed along as the reply mailbox; no test reads it, since replies are handed straight to
// the functions that judge them.
constexpr MBOX kComm = M_ACC_COMM, kHost = M_ACC_REPLY;

// Two lower-case digits a byte without separators, the same form as Python's bytes.hex(), so the
// two strings can be compared directly.
std::string Hex(const U8* p, size_t n) {
  std::string s;
  char b[3];
  for (size_t i = 0; i < n; i++) {
    std::snprintf(b, sizeof b, "%02x", p[i]);
    s += b;
  }
  return s;
}

bool HavePymodbus() { return std::system("/usr/bin/python3 -c 'import pymodbus' 2>/dev/null") == 0; }

// The code goes between double quotes on a shell command line, so it must hold no double quote,
// dollar sign or backtick; the callers quote with single quotes. Error output is merged in, so a
// Python failure shows up in the failed comparison.
std::string Python(const std::string& code) {
  std::string out;
  pelvar_test_run("/usr/bin/python3 -c \"" + code + "\" 2>&1", &out);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Gives null when the mailbox is empty, which the drain loops and the "nothing more is sent"
// checks depend on. A request taken here is then either freed with U_ACCESSORY_vFreeMessage or
// passed to U_ACCESSORY_eProcessProgramming, after which the tests no longer free it.
MSG_SEND_2_ACCESSORY* TakeRequest() {
  return reinterpret_cast<MSG_SEND_2_ACCESSORY*>(L_MBOX_Receive(kComm));
}

class Accessory : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    // A download is started with a reply mailbox only, so this item has to name kComm for its
    // records to arrive where TakeRequest looks.
    H_DATABASE_bUpdateEverythingU32(FCID("TACC"), kComm, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    // Both waits are 0 while these tests run; TearDown sets 2000 and 250 again for tests that
    // follow in the same process.
    U_ACCESSORY_vTestWaits(0, 0);
    while (MSG_SEND_2_ACCESSORY* m = TakeRequest()) U_ACCESSORY_vFreeMessage(m);
  }
  // Requests still queued are freed here, or the next user of the mailbox would take them for its
  // own.
  void TearDown() override {
    while (MSG_SEND_2_ACCESSORY* m = TakeRequest()) U_ACCESSORY_vFreeMessage(m);
    U_ACCESSORY_vTestWaits(2000, 250);
    PelvarDatabaseTest::TearDown();
  }
};

TEST_F(Accessory, RequestsAreModbusPdusAfterTheAddress) {
  if (!HavePymodbus()) GTEST_SKIP() << "python3-pymodbus is missing";
  U_ACCESSORY_vSendReceiveMessage(1, 2, kComm, kHost, 0x1234, 3, 7);
  MSG_SEND_2_ACCESSORY* r = TakeRequest();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Header.Cmd, CMD_ID_SEND_2_ACCESSORY);
  EXPECT_EQ(r->u32TxCount, 6u);
  // The room for a read reply is 7 bytes plus 2 for each register: 7 + 2 * 3 = 13. The reply
  // itself needs 9 (address, function, byte count and 6 data bytes).
  EXPECT_EQ(r->u32RxCount, 13u);
  EXPECT_EQ(r->error, ERROR_NO_ERROR);
  EXPECT_EQ(r->replyMailbox, kHost);
  EXPECT_EQ(r->private1, 1u);
  EXPECT_EQ(r->private2, 2u);
  // encode() gives only what follows the function code, so the address and the function are put in
  // front by hand. Neither side has a checksum.
  EXPECT_EQ(Hex(r->pu8Transmit, 6),
            Python("from pymodbus.register_read_message import ReadHoldingRegistersRequest as R; "
                   "r=R(0x1234,3,slave=7); print((bytes([7,r.function_code])+r.encode()).hex())"));
  U_ACCESSORY_vFreeMessage(r);

  // A write request has 7 bytes before its data: address, function, start register (2), register
  // count (2) and byte count. The start register is left to the caller, who stores it in bytes 2
  // and 3, high byte first.
  U8* w = U_ACCESSORY_pu8GetTxMessageBuffer(5, 9);
  w[2] = 0x00;
  w[3] = 0x10;
  U_ACCESSORY_vInsertRegister(w, 0, 0xABCD);
  // A 32-bit value fills two registers, high half first: 0x0102 goes to register 1 and 0x0304 to
  // register 2. The float therefore starts at index 3, and 1.5 (0x3FC00000) becomes 0x3FC0,
  // 0x0000.
  U_ACCESSORY_vInsertRegister32(w, 1, 0x01020304);
  volatile float f = 1.5f;
  U_ACCESSORY_vInsertRegisterFloat(w, 3, &f);
  EXPECT_EQ(Hex(w, 17),
            Python("from pymodbus.register_write_message import WriteMultipleRegistersRequest as W; "
                   "w=W(16,[0xABCD,0x0102,0x0304,0x3FC0,0x0000],slave=9); print((bytes([9,w.function_code])+w.encode()).hex())"));
  U_ACCESSORY_vSendTransmitMessage(w, 5, 6, kComm, kHost);
  MSG_SEND_2_ACCESSORY* t = TakeRequest();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->u32TxCount, 17u);
  // The room for a write's reply is as long as the request, 7 + 2 * 5 = 17, although the echo
  // needs only the first six bytes.
  EXPECT_EQ(t->u32RxCount, 17u);
  U_ACCESSORY_vFreeMessage(t);
}

TEST_F(Accessory, RegisterValuesOfAReply) {
  // A reply to a read of 4 registers.
  const U8 reply[] = {7, 3, 8, 0x12, 0x34, 0x3F, 0xC0, 0x00, 0x00, 0xAB, 0xCD};
  // Data starts at byte 3, so register i is at byte 3 + 2 * i, high byte first. Registers 1 and 2
  // together are 0x3FC00000, which is 1.5 as a float.
  EXPECT_EQ(U_ACCESSORY_vExtractRegister(reply, 0), 0x1234);
  EXPECT_EQ(U_ACCESSORY_vExtractRegister32(reply, 1), 0x3FC00000u);
  EXPECT_FLOAT_EQ(U_ACCESSORY_vExtractRegisterFloat(reply, 1), 1.5f);
  // A register is given only if the byte count is twice the registers asked for, the whole reply
  // is there (3 + 2 * 4 = 11 bytes) and the index is from 0 to asked - 1. With 10 bytes even
  // register 0 is refused, though its own bytes arrived.
  struct Case {
    U32 length;
    int asked;
    int index;
    bool ok;
  } cases[] = {{11, 4, 3, true},   {10, 4, 3, false}, {10, 4, 0, false}, {11, 4, 4, false}, {2, 4, 0, false},
               {11, 4, -1, false}, {11, 3, 0, false}, {11, 5, 0, false}, {11, 0, 0, false}};
  for (const Case& c : cases) {
    U16 v = 0;
    EXPECT_EQ(U_ACCESSORY_bExtractRegisterChecked(reply, c.length, c.asked, c.index, &v) != FALSE, c.ok)
        << c.length << " " << c.asked << " " << c.index;
  }
  U32 u = 0;
  float f = 0;
  EXPECT_TRUE(U_ACCESSORY_bExtractRegister32Checked(reply, 11, 4, 1, &u));
  EXPECT_EQ(u, 0x3FC00000u);
  EXPECT_TRUE(U_ACCESSORY_bExtractRegisterFloatChecked(reply, 11, 4, 1, &f));
  EXPECT_FLOAT_EQ(f, 1.5f);
  // The last register has no second one to make 32 bits with.
  u = 9;
  f = 9;
  EXPECT_FALSE(U_ACCESSORY_bExtractRegister32Checked(reply, 11, 4, 3, &u));
  EXPECT_FALSE(U_ACCESSORY_bExtractRegisterFloatChecked(reply, 11, 4, 3, &f));
  // A refused extraction leaves the caller's variable as it was.
  EXPECT_EQ(u, 9u);
  EXPECT_EQ(f, 9.0f);
  // The third byte of an exception is its code, not a byte count, so it must not be read as a
  // length of data.
  const U8 exception[] = {7, 0x83, 2};
  U16 v = 0;
  EXPECT_FALSE(U_ACCESSORY_bExtractRegisterChecked(exception, 3, 0, 0, &v));
}

// Replies to a read of 2 registers from address 7 (its room: 11 bytes):
// only the one that is that reply is taken; every other is logged.
TEST_F(Accessory, BadReadRepliesAreLoggedAndSkipped) {
  // The check byte 0xEF is the LRC of the seven bytes before it: they add up to 0x11, and its
  // negative in 8 bits is 0xEF. The reply is good with or without it, so extra bytes within the
  // room are allowed.
  struct Case {
    const char* what;
    std::vector<U8> bytes;
    ACC_COMM_ERROR error;
    U32 received;  // 0: as many as bytes
    const char* log;
  } cases[] = {
      {"good", {7, 3, 4, 0, 1, 0, 2}, ERROR_NO_ERROR, 0, nullptr},
      {"good, with its check byte", {7, 3, 4, 0, 1, 0, 2, 0xEF}, ERROR_NO_ERROR, 0, nullptr},
      {"transport error", {7, 3, 4, 0, 1, 0, 2}, ERROR_TIMEOUT, 0, "read not answered (error 1)"},
      {"exception", {7, 0x83, 2}, ERROR_NO_ERROR, 0, "read refused, exception 2 (function 3)"},
      {"another address", {8, 3, 4, 0, 1, 0, 2}, ERROR_NO_ERROR, 0, "read answered from address 8"},
      {"another function", {7, 4, 4, 0, 1, 0, 2}, ERROR_NO_ERROR, 0, "read answered with function 4"},
      {"byte count short", {7, 3, 2, 0, 1, 0, 2}, ERROR_NO_ERROR, 0, "read of 2 registers answered with 2 bytes in 7"},
      {"byte count long", {7, 3, 6, 0, 1, 0, 2, 0, 3}, ERROR_NO_ERROR, 0,
       "read of 2 registers answered with 6 bytes in 9"},
      {"byte count odd", {7, 3, 3, 0, 1, 0, 2}, ERROR_NO_ERROR, 0, "read of 2 registers answered with 3 bytes in 7"},
      {"fewer bytes than counted", {7, 3, 4, 0, 1, 0}, ERROR_NO_ERROR, 0,
       "read of 2 registers answered with 4 bytes in 6"},
      {"two bytes", {7, 3}, ERROR_NO_ERROR, 0, "read reply of 2 bytes is too short"},
      {"more than its room", {7, 3, 4, 0, 1, 0, 2}, ERROR_NO_ERROR, 12, "read reply of 12 bytes, room for 11"},
  };
  for (const Case& c : cases) {
    // The buffer is larger than any count in the table, so the case that claims 12 received bytes
    // still stays inside it.
    std::vector<U8> room(16, 0);
    std::copy(c.bytes.begin(), c.bytes.end(), room.begin());
    MSG_SEND_2_ACCESSORY m{};
    m.pu8Receive = room.data();
    m.u32RxCount = c.received != 0 ? c.received : static_cast<U32>(c.bytes.size());
    m.error = c.error;
    testing::internal::CaptureStdout();
    const bool bGood = U_ACCESSORY_bReadReplyGood(&m, 7, 2) != FALSE;
    const std::string log = testing::internal::GetCapturedStdout();
    // A case without a log text is the good one: it must be accepted and must print nothing.
    EXPECT_EQ(bGood, c.log == nullptr) << c.what;
    if (c.log != nullptr) {
      EXPECT_NE(log.find(std::string("accessory 7: ") + c.log), std::string::npos) << c.what << ": " << log;
    } else {
      EXPECT_EQ(log, "") << c.what;
      U32 u = 0;
      // A reply that passed the check must also suit the checked extraction with the same length
      // and register count: 0x0001 and 0x0002 make 0x00010002.
      EXPECT_TRUE(U_ACCESSORY_bExtractRegister32Checked(m.pu8Receive, m.u32RxCount, 2, 0, &u)) << c.what;
      EXPECT_EQ(u, 0x00010002u) << c.what;
    }
  }
}

TEST_F(Accessory, LittleEndianAccessoriesGetTheirPairsSwapped) {
  const U8 image[4] = {0x12, 0x34, 0x56, 0x78};
  U8 big[11] = {}, little[11] = {};
  U_ACCESSORY_vStuffBuffer(big, image, 0, 2, DESTINATION_BIG_ENDIAN);
  U_ACCESSORY_vStuffBuffer(little, image, 0, 2, DESTINATION_LITTLE_ENDIAN);
  // The data follows the 7 header bytes. For a little-endian accessory the two bytes of each
  // register change places, but the registers keep their order: 1234 5678 becomes 3412 7856.
  EXPECT_EQ(Hex(big + 7, 4), "12345678");
  EXPECT_EQ(Hex(little + 7, 4), "34127856");
}

TEST_F(Accessory, TheLrcAgreesWithModbusAscii) {
  const U8 abc[] = {1, 2, 3};
  // The result is the negated sum in all 32 bits: 1 + 2 + 3 = 6 gives 0xFFFFFFFA. The LRC byte is
  // its low 8 bits, 0xFA, hence the mask in the comparison below.
  EXPECT_EQ(U_ACCESSORY_u32CalculateLRC(abc, 3), 0xFFFFFFFAu);
  EXPECT_EQ(U_ACCESSORY_u32CalculateLRC(abc, 0), 0u);
  if (!HavePymodbus()) GTEST_SKIP() << "python3-pymodbus is missing";
  // The fixed seed gives the same eight buffers on each run, of 1 to 300 bytes. They are collected
  // into one list so that Python starts only once for them.
  std::mt19937 rng(177);
  std::string lists, ours;
  for (int k = 0; k < 8; k++) {
    std::vector<U8> b(1 + rng() % 300);
    for (U8& x : b) x = static_cast<U8>(rng());
    lists += "bytes.fromhex('" + Hex(b.data(), b.size()) + "'),";
    ours += std::to_string(U_ACCESSORY_u32CalculateLRC(b.data(), static_cast<U32>(b.size())) & 0xFF) + " ";
  }
  EXPECT_EQ(ours, Python("from pymodbus.utilities import computeLRC; "
                         "print(''.join(str(computeLRC(b))+' ' for b in [" + lists + "]))"));
}

// A download against a communications task that answers every request
// well: the records, as (start register, register count, first register).
std::vector<std::string> Download(U32 size, DESTINATION_ENDIAN_MODE endian, std::vector<U8>* pImage) {
  std::vector<U8>& image = *pImage;
  image.resize(size);
  // Counting bytes make a shifted or repeated piece of the image visible in the records; they wrap
  // to 0 after 255.
  for (U32 i = 0; i < size; i++) image[i] = static_cast<U8>(i + 1);
  std::vector<std::string> records;
  void* c = U_ACCESSORY_pvStartCodeDownload(5, image.data(), size, kHost, 0xA1B2C3D4, 77, endian);
  if (c == nullptr) return records;
  // The limit ends the loop if a faulty download never reports success or failure.
  for (int n = 0; n < 100; n++) {
    MSG_SEND_2_ACCESSORY* m = TakeRequest();
    if (m == nullptr) {
      records.push_back("nothing sent");
      break;
    }
    const U8* b = m->pu8Transmit;
    const U32 count = static_cast<U32>(b[4] << 8 | b[5]);
    records.push_back("reg " + std::to_string(b[2] << 8 | b[3]) + " x" + std::to_string(count) + " " +
                      Hex(b + 7, 2 * count));
    EXPECT_EQ(m->private1, 77u);
    EXPECT_EQ(m->u32TxCount, 7 + 2 * count);
    // The message goes back untouched as a good reply, because pu8Receive already holds the start
    // of the request, which is what function 16 echoes. While the download runs, this call also
    // queues the next record, so the next TakeRequest finds it.
    const E_STATUS e = U_ACCESSORY_eProcessProgramming(c, m);
    if (e != DOWNLOAD_RUNNING) {
      records.push_back(e == DOWNLOAD_SUCCESS ? "success" : "fail");
      break;
    }
  }
  return records;
}

std::string ImageHex(const std::vector<U8>& image, size_t from, size_t n) { return Hex(image.data() + from, n); }

TEST_F(Accessory, CodeDownloadRecords) {
  std::vector<U8> image;
  // 60 bytes: record 0, then a last record of the sequence register only.
  std::vector<std::string> r = Download(60, DESTINATION_BIG_ENDIAN, &image);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0], "reg 5 x1 0002");
  // 33 registers: the sequence number 0, the 32-bit value given at the start (2 registers) and the
  // first 60 image bytes (30 registers).
  EXPECT_EQ(r[1], "reg 16 x33 0000a1b2c3d4" + ImageHex(image, 0, 60));
  EXPECT_EQ(r[2], "reg 16 x1 8001");
  EXPECT_EQ(r[3], "success");

  // 60 + 64 + 10 bytes: record 0, one 64-byte record, a last of 5 data
  // registers and the sequence register.
  r = Download(134, DESTINATION_BIG_ENDIAN, &image);
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[2], "reg 16 x33 0001" + ImageHex(image, 60, 64));
  // The last record's sequence number has its top bit set: record 2 becomes 0x8002. Later records
  // carry no 32-bit value, so a full one holds 64 image bytes and this one the remaining 134 - 60
  // - 64 = 10.
  EXPECT_EQ(r[3], "reg 16 x6 8002" + ImageHex(image, 124, 10));
  EXPECT_EQ(r[4], "success");

  // 61 bytes: the odd last byte is sent, padded with 0.
  r = Download(61, DESTINATION_BIG_ENDIAN, &image);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[2], "reg 16 x2 8001" + ImageHex(image, 60, 1) + "00");

  // Little-endian: the first word's halves exchanged, each pair swapped.
  r = Download(60, DESTINATION_LITTLE_ENDIAN, &image);
  ASSERT_GE(r.size(), 2u);
  // Only the image bytes are swapped within each register: 01 02 becomes 02 01. The 32-bit value
  // keeps the byte order inside its halves, a1b2c3d4 becoming c3d4 a1b2. The 31 characters
  // compared end after the first four image bytes.
  EXPECT_EQ(r[1].substr(0, 31), "reg 16 x33 0000c3d4a1b202010403");

  // 59 bytes: refused before anything is sent.
  EXPECT_EQ(U_ACCESSORY_pvStartCodeDownload(5, image.data(), 59, kHost, 0, 0, DESTINATION_BIG_ENDIAN), nullptr);
  EXPECT_EQ(TakeRequest(), nullptr);
}

TEST_F(Accessory, ARequestIsSentThreeTimesAtMost) {
  std::vector<U8> image(100, 0x55);
  void* c = U_ACCESSORY_pvStartCodeDownload(5, image.data(), 100, kHost, 0, 0, DESTINATION_BIG_ENDIAN);
  ASSERT_NE(c, nullptr);
  int sent = 0;
  E_STATUS e = DOWNLOAD_RUNNING;
  // The first request, the switch to program mode, is refused each time, so no record is reached.
  // The same call that rejects a reply queues the repeat, until the third refusal ends the
  // download.
  while (e == DOWNLOAD_RUNNING) {
    MSG_SEND_2_ACCESSORY* m = TakeRequest();
    ASSERT_NE(m, nullptr);
    sent++;
    // The accessory answers with an exception.
    m->pu8Receive[1] |= 0x80;
    e = U_ACCESSORY_eProcessProgramming(c, m);
  }
  EXPECT_EQ(e, DOWNLOAD_FAIL);
  EXPECT_EQ(sent, 3);
  EXPECT_EQ(TakeRequest(), nullptr);
}

// A download judges every reply by the whole echo function 16 gives: one
// spoilt reply (the table's) to record 0 is logged and record 0 goes again;
// its good echo then brings the next record.
TEST_F(Accessory, ADownloadResendsOnABadEcho) {
  // Each case spoils one byte of an otherwise good echo, or only its length. 0x90 is function 16
  // with the exception bit; its code reads 0 because byte 2 still holds the high byte of start
  // register 16. The echo needs 6 bytes, and the room is 7 + 2 * 33 = 73.
  struct Case {
    const char* what;
    int byte;  // the reply byte changed (-1: none)
    U8 value;
    U32 received;  // 0: the whole echo
    const char* log;
  } cases[] = {
      {"exception", 1, 0x90, 0, "write refused, exception 0 (function 16)"},
      {"another address", 0, 6, 0, "write answered from address 6"},
      {"another function", 1, 3, 0, "write of 33 registers from 16 answered with function 3, 33 registers from 16"},
      {"another start register", 3, 17, 0, "answered with function 16, 33 registers from 17"},
      {"another count", 5, 32, 0, "answered with function 16, 32 registers from 16"},
      {"five bytes", -1, 0, 5, "write reply of 5 bytes is too short"},
      {"more than its room", -1, 0, 74, "write reply of 74 bytes, room for 73"},
  };
  std::vector<U8> image(134);
  for (size_t i = 0; i < image.size(); i++) image[i] = static_cast<U8>(i + 1);
  for (const Case& c : cases) {
    void* d = U_ACCESSORY_pvStartCodeDownload(5, image.data(), 134, kHost, 0, 0, DESTINATION_BIG_ENDIAN);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(U_ACCESSORY_eProcessProgramming(d, TakeRequest()), DOWNLOAD_RUNNING);  // the program-mode switch
    MSG_SEND_2_ACCESSORY* m = TakeRequest();
    ASSERT_NE(m, nullptr);
    // The bytes are copied now because the message is given up to U_ACCESSORY_eProcessProgramming
    // before the comparison.
    const std::string record0 = Hex(m->pu8Transmit, m->u32TxCount);
    if (c.byte >= 0) m->pu8Receive[c.byte] = c.value;
    if (c.received != 0) m->u32RxCount = c.received;
    testing::internal::CaptureStdout();
    EXPECT_EQ(U_ACCESSORY_eProcessProgramming(d, m), DOWNLOAD_RUNNING) << c.what;
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find(c.log), std::string::npos) << c.what << ": " << log;
    m = TakeRequest();
    ASSERT_NE(m, nullptr) << c.what;
    EXPECT_EQ(Hex(m->pu8Transmit, m->u32TxCount), record0) << c.what << ": record 0 again";
    EXPECT_EQ(U_ACCESSORY_eProcessProgramming(d, m), DOWNLOAD_RUNNING) << c.what;
    m = TakeRequest();
    ASSERT_NE(m, nullptr) << c.what;
    // Bytes 7 and 8 are the first data register, the sequence number. It moves from 0 to 1 only
    // after the good echo.
    EXPECT_EQ(m->pu8Transmit[7] << 8 | m->pu8Transmit[8], 1) << c.what << ": record 1 after the good echo";
    // The accessory goes silent: the download fails after three sends.
    E_STATUS e = DOWNLOAD_RUNNING;
    for (int i = 0; i < 3 && e == DOWNLOAD_RUNNING; i++) {
      // On the first pass m already holds record 1, taken above; only the repeats have to be
      // fetched.
      if (i > 0) m = TakeRequest();
      ASSERT_NE(m, nullptr);
      // The echo bytes stay good here: the transport error alone makes the reply count as failed.
      m->error = ERROR_TIMEOUT;
      e = U_ACCESSORY_eProcessProgramming(d, m);
    }
    EXPECT_EQ(e, DOWNLOAD_FAIL) << c.what;
    EXPECT_EQ(TakeRequest(), nullptr) << c.what;
  }
}

}  // namespace
