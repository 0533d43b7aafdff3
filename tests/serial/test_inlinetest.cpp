// The factory inline test's frames, commands and hardware checks, on
// channel 3's queues: the test plays the station.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cardslot/cardslot_lib.h"
#include "common/datadict.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_queue.h"
#include "kernel/l_sema.h"
#include "pelvar_task_test.h"
#include "pelvar_test.h"
#include "serial/h_inlinetest.h"
#include "serial/t_inlinetest.h"
#include "serial/u_md5.h"
#include "platform/dd_board.h"
#include "platform/dd_coproc.h"
#include "platform/dd_standin.h"
#include "storage/dd_sd.h"
#include "system/h_database.h"

namespace {

int s_nPowerOffs = 0, s_nWipes = 0;

class InlineTest : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    H_DATABASE_bUpdateEverythingU32(FCID("TURT"), M_COM1A, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    T_INLINETEST_vInit();
    while (RTXCMSG* p = L_MBOX_Receive(M_COM1A)) H_MEMORY_vDumpMail(p);
    T_INLINETEST_vSetActions([] { s_nPowerOffs++; }, [] { s_nWipes++; });
    for (QUEUE q : {Q_RECEIVE_UART3, Q_TRANSMIT_UART3, Q_TRANSMIT_UART1}) L_QUEUE_Purge(q);
    m_drain = std::thread([this] {
      while (!m_stop) {
        U8 b = 0;
        if (L_QUEUE_GetWaitTicks(Q_TRANSMIT_UART3, &b, 20) != lsSUCCESS) continue;
        std::lock_guard<std::mutex> hold(m_lock);
        m_sent += static_cast<char>(b);
      }
    });
  }
  void TearDown() override {
    m_stop = true;
    m_drain.join();
    T_INLINETEST_vSetActions(nullptr, nullptr);
    PelvarDatabaseTest::TearDown();
  }
  std::string Say(const std::string& s) {
    for (unsigned char c : s) {
      const U16 e = c;
      L_QUEUE_Put(Q_RECEIVE_UART3, &e);
    }
    T_INLINETEST_vHandleRX();
    while (L_QUEUE_Inquire(Q_TRANSMIT_UART3) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::lock_guard<std::mutex> hold(m_lock);
    std::string out;
    out.swap(m_sent);
    return out;
  }
  static void Set(const char (&id)[5], U32 v, DATA_TYPE t = D_UNKNOWN) {
    H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, t, nullptr, DB_TIMEOUT_NEVER);
  }
  static U32 Get(const char (&id)[5]) {
    U32 v = 0xFFFFFFFF;
    H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
    return v;
  }
  std::thread m_drain;
  std::atomic<bool> m_stop{false};
  std::mutex m_lock;
  std::string m_sent;
};

TEST_F(InlineTest, FramesAndTheirReplies) {
  Set("SLNG", 2);
  Set("IVAL", static_cast<U32>(-42));
  Set("TNAV", 7, D_MAILBOX);
  Set("CCST", 9);
  const std::string longArg(600, 'a');
  const struct {
    const char* what;
    std::string in, out;
  } cases[] = {
      {"the version; the LF after the CR dropped", "#v\r\n", "7.790\n\r"},
      {"'x' followed by another character", "#xy\r", ""},
      {"a letter not in the table, then a good frame", "#Q\r#v\r", "7.790\n\r"},
      {"a message", "#dHello station\r", "Hello station"},
      {"an empty message", "#d\r", ""},
      {"an existing setting written", "#wSLNG,5\r", "#ACK\n\r"},
      {"an item that does not exist", "#wSXYZ,5\r", "#NAK\n\r"},
      {"a task's mailbox", "#wTNAV,1\r", "#NAK\n\r"},
      {"the system state", "#wCCST,3\r", "#NAK\n\r"},
      {"a value that is no number", "#wSLNG,x\r", "#NAK\n\r"},
      {"a negative value read", "#rIVAL\r", "-42\n\r"},
      {"a missing item read", "#rSQQQ\r", "#NAK\n\r"},
      {"the state read", "#rCCST\r", "9\n\r"},
      {"'f' other than 1, 2 or 3", "#f7\r", "7\r\n"},
      {"'f' 3", "#f3\r", "Program Command Sent\r\n"},
      {"'f' 1: the receiver's answer (none here)", "#f1\r", "\r\n"},
      {"'i' answers its argument", "#ianything\r", "anything"},
      {"a shell line runs nothing", "#ltouch M; rm -rf /\r", "Error in system command!\n\r"},
      {"no display core on a PC", "#p\r", "No GPU\n\r"},
      {"the chart check", "#m\r", "\n\r"},
      {"600 characters: the first 511, the rest dropped", "#i" + longArg + "\r#v\r",
       std::string(511, 'a') + "7.790\n\r"},
  };
  for (const auto& c : cases) EXPECT_EQ(Say(c.in), c.out) << c.what;
  EXPECT_EQ(Get("SLNG"), 5u);
  EXPECT_EQ(Get("CCST"), 9u);
  EXPECT_EQ(std::string(T_INLINETEST_pcStatus()), "Waiting for Test Command");
  Say("#dTesting the keypad\r");
  EXPECT_EQ(std::string(T_INLINETEST_pcStatus()), "Testing the keypad");
  EXPECT_EQ(s_nPowerOffs, 0);
  EXPECT_EQ(Say("#x\r"), "#ACK\n\r");
  EXPECT_EQ(s_nPowerOffs, 1);
  EXPECT_EQ(Say("#e\r"), "");
  EXPECT_EQ(s_nWipes, 0) << "only in the test state";
  T_INLINETEST_vMarkInTest();
  Say("#e\r");
  EXPECT_EQ(s_nWipes, 1);
  EXPECT_FALSE(std::filesystem::exists("M"));
}

// The UBX frames of 'f' 1, 2 and 3 on channel 1: their checksums are the
// Fletcher sums over class, id, length and payload.
TEST_F(InlineTest, EfuseFramesCarryTheirChecksums) {
  Say("#f1\r");
  Say("#f2\r");
  Say("#f3\r");
  std::string ch1;
  U8 b = 0;
  while (L_QUEUE_Get(Q_TRANSMIT_UART1, &b) == lsSUCCESS) ch1 += static_cast<char>(b);
  ASSERT_EQ(ch1.size(), 8u + 8u + 20u);
  for (size_t at : {size_t{0}, size_t{8}, size_t{16}}) {
    const size_t len = static_cast<U8>(ch1[at + 4]) | (static_cast<U8>(ch1[at + 5]) << 8);
    U8 a = 0, c = 0;
    for (size_t i = at + 2; i < at + 6 + len; i++) {
      a = static_cast<U8>(a + static_cast<U8>(ch1[i]));
      c = static_cast<U8>(c + a);
    }
    EXPECT_EQ(static_cast<U8>(ch1[at + 6 + len]), a) << at;
    EXPECT_EQ(static_cast<U8>(ch1[at + 7 + len]), c) << at;
  }
  EXPECT_EQ(static_cast<U8>(ch1[6]), 0x47);
  EXPECT_EQ(static_cast<U8>(ch1[15]), 0x4F);
  EXPECT_EQ(static_cast<U8>(ch1[35]), 0xE7);
}

// A float item; an invalid one has a time-out of a second, waited out.
void Float(const char (&id)[5], float f, bool bValid = true) {
  H_DATABASE_bUpdateEverythingFloat(FCID(id), f, P_NORMAL, D_TEMPERATURE, nullptr, bValid ? DB_TIMEOUT_NEVER : 1);
  if (!bValid) std::this_thread::sleep_for(std::chrono::milliseconds(1100));
}

TEST_F(InlineTest, SensorJudgements) {
  U32 shown = 99;
  EXPECT_EQ(H_INLINETEST_eTestTransducerWaterTemperatue(&shown, 20, 21), PENDING) << "no item";
  Float("ITMT", 21.5f);
  EXPECT_EQ(H_INLINETEST_eTestTransducerWaterTemperatue(&shown, 20, 21), FAIL) << "judged unrounded";
  EXPECT_EQ(shown, 22u);
  Float("ITMT", -3.0f);
  H_INLINETEST_eTestTransducerWaterTemperatue(&shown, 0, 30);
  EXPECT_EQ(shown, 0u) << "a negative value shows 0";
  Float("ITMS", 20.0f, false);
  EXPECT_EQ(H_INLINETEST_eTestSpeedWaterTemperatue(&shown, 10, 30), PENDING) << "invalid";
  Float("ISTW", 5.0f, false);
  EXPECT_EQ(H_INLINETEST_eTestSpeed(&shown, 1, 10), PASS) << "the speed is judged even invalid";
  Float("IVLT", 12.0f);
  EXPECT_EQ(H_INLINETEST_eBatteryVoltage(&shown, 14, 10), PASS);
  EXPECT_EQ(H_INLINETEST_eBatteryVoltage(&shown, 14, -1), FAIL) << "a negative minimum never passes";
}

TEST_F(InlineTest, KeypadSequence) {
  TESTING_KEY step = FIRST_KEY;
  char last[INLINETEST_KEY_TEXT_SIZE] = "", prev[INLINETEST_KEY_TEXT_SIZE] = "";
  const auto key = [&](U32 k, KEY_STATE s, CURSOR_POSITION c = CURSOR_UP) {
    MSG_KEY_CHANGE m{};
    m.key = k;
    m.state = s;
    m.cursor = c;
    H_INLINETEST_vHandleKeypadTest(&m, &step, last, prev);
    return step;
  };
  L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
  EXPECT_EQ(key(0x2, KEY_UP), 0) << "releasing VIEW at 0";
  EXPECT_EQ(key(0x2, KEY_DOWN), 1);
  EXPECT_STREQ(last, "View Key--Pressed");
  EXPECT_EQ(key(0x2, KEY_UP), 2);
  EXPECT_STREQ(prev, "View Key--Pressed");
  EXPECT_EQ(key(0x4, KEY_DOWN), 3);
  EXPECT_EQ(key(0x8, KEY_DOWN), 2) << "EXIT at 3";
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_KEYCLICK_BAD), -lsSEMA_DONE) << "the bad click";
  step = 24;
  EXPECT_EQ(key(0x10, KEY_DOWN, CURSOR_NORTH), 25);
  EXPECT_EQ(key(0x10, KEY_UP, CURSOR_UP), 26);
  EXPECT_EQ(key(0x10, KEY_DOWN, CURSOR_EAST), 26);
  EXPECT_EQ(key(0x10, KEY_DOWN, CURSOR_SOUTH), 27);
}

TEST_F(InlineTest, BacklightCardAndNetworkChecks) {
  for (U32 want : {3u, 6u, 10u, 3u}) {
    H_INLINETEST_eTestBackLight();
    EXPECT_EQ(Get("CBAK"), want);
  }
  EXPECT_EQ(H_INLINETEST_eTestMMC(0), PENDING) << "no card";
  // A card without "TEST.TXT", then one with it; taken out, the slot is empty.
  // (The mount of the card itself is taken as done: the files are put
  // where it would show them.)
  DD_STANDIN_vPrepare();
  DD_SD_vSetPauses(0, 0);
  DD_SD_vSetMountFunctions([](const char*, const char*, const char*, unsigned long, const char*) { return 0; },
                           [](const char*) { return 0; });
  const std::string board = DD_BOARD_sRoot();
  std::string error;
  ASSERT_TRUE(cardslot::Insert(board, 0, {}, &error)) << error;
  ASSERT_TRUE(cardslot::Insert(board, 1, {}, &error)) << error;
  std::filesystem::create_directories(DD_BOARD_sPath("/mnt/mmc1"));
  std::ofstream(DD_BOARD_sPath("/mnt/mmc1/TEST.TXT")) << "test";
  EXPECT_EQ(H_INLINETEST_eTestMMCCardPresent(0), PENDING);
  EXPECT_EQ(H_INLINETEST_eTestMMC(0), FAIL) << "a card without TEST.TXT";
  EXPECT_EQ(H_INLINETEST_eTestMMC(1), PASS);
  ASSERT_TRUE(cardslot::Remove(board, 0, &error)) << error;
  EXPECT_EQ(H_INLINETEST_eTestMMCCardPresent(0), PASS);
  DD_SD_vSetMountFunctions(nullptr, nullptr);
  // An address followed by a shell command is no address: nothing runs.
  const std::string marker = m_dir + "/M";
  char addr[20];
  std::snprintf(addr, sizeof addr, "%s", ("127.0.0.1;touch " + marker).c_str());
  EXPECT_EQ(H_INLINETEST_eEthernetTest(addr), FAIL);
  EXPECT_FALSE(std::filesystem::exists(marker));
}

// The chart files' check against a list made by coreutils md5sum: a whole
// match stores "SNMV"; one altered file leaves it unset.
TEST_F(InlineTest, ChartChecksumsAgainstMd5sum) {
  const std::string charts = m_dir + "/MAROVIA/CHARTS";
  std::filesystem::create_directories(charts);
  for (int i = 0; i < 3; i++) {
    std::ofstream f(charts + "/c" + std::to_string(i) + ".bin", std::ios::binary);
    for (int k = 0; k < 70000 * (i + 1); k++) f.put(static_cast<char>(k * (i + 3)));
  }
  std::string out;
  ASSERT_EQ(pelvar_test_run("cd " + m_dir + " && md5sum MAROVIA/CHARTS/c0.bin MAROVIA/CHARTS/c1.bin " + charts +
                                "/c2.bin > " + charts + "/isolume.md5",
                            &out),
            0)
      << out;
  EXPECT_EQ(U_MD5_sFile(charts + "/c1.bin").size(), 32u);
  {
    std::ofstream f(charts + "/c1.bin", std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(100);
    f.put('X');
  }
  EXPECT_FALSE(H_INLINETEST_bVerifyMapChecksums(T_INLINETEST_pcChecksumList()));
  EXPECT_EQ(Get("SNMV"), 0xFFFFFFFFu);
  ASSERT_EQ(pelvar_test_run("cd " + m_dir + " && md5sum MAROVIA/CHARTS/c0.bin MAROVIA/CHARTS/c1.bin " + charts +
                                "/c2.bin > " + charts + "/isolume.md5",
                            &out),
            0);
  EXPECT_EQ(Say("#m\r"), "\n\r");
  EXPECT_EQ(Say("#rSNMV\r"), "1\n\r");
  // Once "SNMV" is set the check answers at once, list or none.
  EXPECT_TRUE(H_INLINETEST_bVerifyMapChecksums("/nonexistent/list.md5"));
  // A list naming a file outside the base directory fails.
  std::ofstream(charts + "/isolume.md5") << std::string(32, '0') << "  ../etc/passwd\n";
  H_DATABASE_bUpdateValueU32(FCID("SNMV"), FALSE, 1);
  EXPECT_FALSE(H_INLINETEST_bVerifyMapChecksums(T_INLINETEST_pcChecksumList()));
}

}  // namespace

namespace {

// The runner's tests that answer at once, under station control.
class InlineRunner : public InlineTest {
 protected:
  void SetUp() override {
    InlineTest::SetUp();
    T_INLINETEST_vMarkInTest();
  }
};

TEST_F(InlineRunner, TestsAndTheirReplies) {
  Float("ITMT", 21.5f);
  const struct {
    const char* what;
    std::string in, out;
  } cases[] = {
      {"a test without action answers its argument", "#t4,7,8\r", "4,7,8"},
      {"not run here: the argument", "#t5\r", "5"},
      {"a number outside the table", "#t99,1,F\r", "99,1,F"},
      {"transducer temperature within 10 and 30", "#t9,30,10,0\r", "Transducer Water Test Pass , 22\n\r"},
      {"transducer temperature against 20 and 21", "#t9,21,20,0\r", "Transducer Water Test Fail , 22\n\r"},
      {"no speed", "#t8,10,1,0\r", "Paddle Wheel Test --No speed detected\n\r"},
      {"no speed-port temperature", "#t10,30,10,0\r", "#NAK\n\r"},
      {"no card", "#t16,0\r", "MMC Test Fail Card not Found in \xCEslot\n\r"},
      {"the slot is empty", "#t17,1\r", "MMC Test Pass in \xCCslot\n\r"},
      {"no map files", "#t13,/mnt/none1,/mnt/none2,1\r", "NAND Map Test Fail \n\r"},
  };
  for (const auto& c : cases) EXPECT_EQ(Say(c.in), c.out) << c.what;
  EXPECT_EQ(Get("STTP"), 1u << 8) << "test 9's bit";
  // 'F' fields count as 1: a battery of 1 V within 1 and 1.
  Float("IVLT", 1.0f);
  EXPECT_EQ(Say("#t12,F,F,0\r"), "Battery Test Pass , 1\n\r");
}

// Channels 2 and 0 each looped back on themselves: the test text comes
// back on both; without the loops the test fails.
TEST_F(InlineRunner, ExternalNmeaLoopBack) {
  EXPECT_EQ(Say("#t18\r"), "External NMEA Test Fail\n\r");
  std::atomic<bool> stop{false};
  std::thread loop([&] {
    while (!stop) {
      for (auto [tx, rx] : {std::pair{Q_TRANSMIT_UART2, Q_RECEIVE_UART2}, std::pair{Q_TRANSMIT_UART0, Q_RECEIVE_UART0}}) {
        U8 b = 0;
        while (L_QUEUE_Get(tx, &b) == lsSUCCESS) {
          const U16 e = b;
          L_QUEUE_Put(rx, &e);
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_EQ(Say("#t18\r"), "External NMEA Test Pass %TEST PASSED\n\n\r");
  stop = true;
  loop.join();
}

// Test 31 twice: bit 30 once, the record stored twice, stamped with its
// version even though it was never loaded; test 32 answers #NAK.
TEST_F(InlineRunner, ClosingTestsStoreTheRecord) {
  H_DATABASE_bUpdateEverythingU32(FCID("TNVR"), M_NVRAM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  std::atomic<int> writes{0};
  std::vector<U8> stored;
  std::mutex lock;
  std::atomic<bool> stop{false};
  std::thread nvram([&] {
    while (!stop) {
      RTXCMSG* p = L_MBOX_Receive(M_NVRAM);
      if (p == nullptr) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      auto* m = reinterpret_cast<MSG_WRITE_SONAR_DATA*>(p);
      if (m->Header.Cmd == CMD_ID_WRITE_SONAR_DATA) {
        std::lock_guard<std::mutex> hold(lock);
        const U8* b = reinterpret_cast<const U8*>(m->pSonarData);
        stored.assign(b, b + sizeof(SONAR_DATA_BLOCK));
        m->bSuccess = TRUE;
        writes++;
      }
      H_MEMORY_vDumpMail(p);
    }
  });
  H_DATABASE_bUpdateEverythingU32(FCID("STTP"), 1u << 8, 1, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  EXPECT_EQ(Say("#t31\r"), "#ACK\n\r");
  EXPECT_EQ(Say("#t31\r"), "#ACK\n\r");
  EXPECT_EQ(Get("STTP"), 0x40000000u | (1u << 8));
  EXPECT_EQ(writes.load(), 2);
  {
    std::lock_guard<std::mutex> hold(lock);
    ASSERT_EQ(stored.size(), 508u);
    EXPECT_EQ(stored[0], 30) << "the record's version";
    EXPECT_EQ(std::count(stored.begin() + 264, stored.end(), 0), 508 - 264) << "the rest of the block is zero";
  }
  EXPECT_EQ(Say("#t32\r"), "#NAK\n\r");
  EXPECT_EQ(T_INLINETEST_s32CurrentTest(), 32);
  stop = true;
  nvram.join();
}

}  // namespace

namespace {

// A fake NVRAM task: answers a read with the block held, keeps a write.
class StoredRecord : public InlineTest {
 protected:
  void SetUp() override {
    InlineTest::SetUp();
    H_DATABASE_bUpdateEverythingU32(FCID("TNVR"), M_NVRAM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    m_nvram = std::thread([this] {
      while (!m_stopNvram) {
        RTXCMSG* p = L_MBOX_Receive(M_NVRAM);
        if (p == nullptr) {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          continue;
        }
        auto* m = reinterpret_cast<MSG_READ_SONAR_DATA*>(p);
        U8* b = reinterpret_cast<U8*>(m->pSonarData);
        if (m->Header.Cmd == CMD_ID_READ_SONAR_DATA) std::memcpy(b, block.data(), 508);
        if (m->Header.Cmd == CMD_ID_WRITE_SONAR_DATA) {
          std::memcpy(block.data(), b, 508);
          writes++;
        }
        m->bSuccess = TRUE;
        H_MEMORY_vDumpMail(p);
      }
    });
  }
  void TearDown() override {
    m_stopNvram = true;
    m_nvram.join();
    InlineTest::TearDown();
  }
  static void U32At(std::vector<U8>& b, size_t at, U32 v) {
    for (int i = 0; i < 4; i++) b[at + i] = static_cast<U8>(v >> (8 * i));
  }
  static void FloatAt(std::vector<U8>& b, size_t at, float f) {
    U32 u = 0;
    std::memcpy(&u, &f, 4);
    U32At(b, at, u);
  }
  std::vector<U8> block = std::vector<U8>(508, 0);
  std::atomic<int> writes{0};
  std::thread m_nvram;
  std::atomic<bool> m_stopNvram{false};
};

// V1 (304 bytes, five beams: beams 0 and 1 change places), V2 (476 bytes)
// and current blocks, as each layout places its fields.
TEST_F(StoredRecord, OlderLayoutsAreConvertedOnceAndStored) {
  // V1 with 5 beams: its first word reads 5, an older layout.
  U32At(block, 0, 5);
  for (int k = 0; k < 5; k++) {
    U32At(block, 8 + 4 + 4 * k, 50 + k);     // frequencies
    U32At(block, 8 + 24 + 4 * k, 2 + k);     // minimum depths
    U32At(block, 8 + 104 + 4 * k, 70 + k);   // noise floors
  }
  FloatAt(block, 252, 1.9f);   // speed minimum
  FloatAt(block, 256, 20.7f);  // speed maximum
  FloatAt(block, 276, 10.0f);  // battery minimum
  FloatAt(block, 280, 15.5f);  // battery maximum
  block[300] = 7;              // the contrast: the last byte written (a V1 record ends at 300 or below)
  V3_TEST_PARAMETERS r{};
  U_INLINETEST_vLoadTestParametersUserTest(&r);
  EXPECT_EQ(r.u32Version_X10, 30u);
  EXPECT_EQ(r.u8NumberSonarBeams, 5);
  EXPECT_EQ(r.u8NumberMMC_Slots, 2);
  EXPECT_EQ(r.aBeamData[0].s16TransmitFrequency, 51) << "V1 beam 1";
  EXPECT_EQ(r.aBeamData[1].s16TransmitFrequency, 50) << "V1 beam 0";
  EXPECT_EQ(r.aBeamData[4].s16NoiseFloor, 74);
  EXPECT_EQ(r.aBeamData[2].s16MinDepth, 4);
  EXPECT_EQ(r.aBeamData[6].s16RecieverNumber, 1);
  EXPECT_EQ(r.s16MinSpeed, 1);
  EXPECT_EQ(r.s16MaxSpeed, 20);
  EXPECT_EQ(r.s16MaxVoltage, 15);
  EXPECT_EQ(writes.load(), 1);
  EXPECT_EQ(block[0], 30) << "stored as the current layout";
  EXPECT_EQ(Get("STTP"), 0x4002CBF7u);
  // Loaded again, it is taken as it is.
  V3_TEST_PARAMETERS again{};
  U_INLINETEST_vLoadTestParametersUserTest(&again);
  EXPECT_EQ(writes.load(), 1) << "converted once";
  EXPECT_EQ(again.aBeamData[0].s16TransmitFrequency, 51);
  EXPECT_EQ(again.s16MaxSpeed, 20);

  // V2: eight beams, its own offsets.
  std::fill(block.begin(), block.end(), 0);
  U32At(block, 0, 8);
  for (int k = 0; k < 8; k++) U32At(block, 8 + 4 + 4 * k, 200 + k);
  FloatAt(block, 404, -2.5f);  // water minimum
  FloatAt(block, 468, 33.0f);  // auxiliary water maximum
  block[448] = 45;             // C/N0 maximum
  block[450] = 4;              // satellites
  block[472] = 2;              // bandwidth
  U_INLINETEST_vLoadTestParametersUserTest(&r);
  EXPECT_EQ(r.aBeamData[7].s16TransmitFrequency, 207);
  EXPECT_EQ(r.aBeamData[3].s16Bandwidth, 2);
  EXPECT_EQ(r.s16MinTransducerTemp, -2) << "truncated towards zero";
  EXPECT_EQ(r.s16MaxPaddleWheelTemp, 33);
  EXPECT_EQ(r.s16MaxCNOvalue, 45);
  EXPECT_EQ(r.s16SatelliteNo, 4);
  EXPECT_EQ(writes.load(), 2);
}

}  // namespace

namespace {

MSG_KEY_CHANGE Key(U32 key, KEY_STATE state, CURSOR_POSITION cursor = CURSOR_UP) {
  MSG_KEY_CHANGE m{};
  m.key = key;
  m.state = state;
  m.cursor = cursor;
  return m;
}

// Tests the operator completes on the unit: their time-outs, the timer's
// steps and the keys that pass or fail them.
TEST_F(InlineRunner, OperatorTestsKeysAndTimer) {
  EXPECT_EQ(Say("#t1\r"), "");
  EXPECT_EQ(T_INLINETEST_u32TimerStartMs(), 2000u);
  EXPECT_EQ(Say("#t1,2345\r"), "");
  EXPECT_EQ(T_INLINETEST_u32TimerStartMs(), 2340u);
  // The keypad: every key pressed and released in turn passes it.
  static const U32 keys[12] = {0x2, 0x4, 0x8, 0x800, 0x1000, 0x2000, 0x1, 0x100, 0x80, 0x200, 0x40, 0x20};
  for (U32 k : keys) {
    const MSG_KEY_CHANGE down = Key(k, KEY_DOWN), up = Key(k, KEY_UP);
    T_INLINETEST_vHandleKeys(&down);
    T_INLINETEST_vHandleKeys(&up);
  }
  for (CURSOR_POSITION c : {CURSOR_NORTH, CURSOR_SOUTH, CURSOR_EAST, CURSOR_WEST}) {
    const MSG_KEY_CHANGE down = Key(0x10, KEY_DOWN, c), up = Key(0x10, KEY_UP, CURSOR_UP);
    T_INLINETEST_vHandleKeys(&down);
    T_INLINETEST_vHandleKeys(&up);
  }
  EXPECT_EQ(Say(""), "Pass");
  EXPECT_EQ(T_INLINETEST_s32CurrentTest(), 0);
  EXPECT_EQ(Get("STTP") & 1u, 1u);
  T_INLINETEST_vHandleTimer();
  EXPECT_EQ(Say(""), "") << "a late time-out with no test running does nothing";

  // The display with the cycle flag 'F': MENU passes only after five colours.
  L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
  EXPECT_EQ(Say("#t2,F\r"), "");
  const MSG_KEY_CHANGE menu = Key(0x4, KEY_DOWN), exitKey = Key(0x8, KEY_DOWN);
  T_INLINETEST_vHandleKeys(&menu);
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_KEYCLICK_BAD), -lsSEMA_DONE) << "too early";
  for (int i = 0; i < 5; i++) T_INLINETEST_vHandleTimer();
  T_INLINETEST_vHandleKeys(&menu);
  EXPECT_EQ(Say(""), "Pass");
  EXPECT_EQ(Get("STTP") & 2u, 2u);

  // The backlight answers its number and steps three times before MENU passes;
  // EXIT fails the buzzer.
  EXPECT_EQ(Say("#t5,1\r"), "5");
  for (int i = 0; i < 3; i++) T_INLINETEST_vHandleTimer();
  T_INLINETEST_vHandleKeys(&menu);
  EXPECT_EQ(Say(""), "Pass");
  EXPECT_EQ(Say("#t6\r"), "6");
  T_INLINETEST_vHandleKeys(&exitKey);
  EXPECT_EQ(Say(""), "Fail");

  // MENU in the contrast test is a bad click under station control.
  EXPECT_EQ(Say("#t3\r"), "");
  L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
  T_INLINETEST_vHandleKeys(&menu);
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_KEYCLICK_BAD), -lsSEMA_DONE);
}

}  // namespace

namespace {

// The user sequence walks the tests the factory run passed, with the stored
// limits: the transducer temperature against the transducer's own limits.
TEST_F(InlineTest, UserSequenceRunsThePassedTestsWithTheStoredLimits) {
  V3_TEST_PARAMETERS r{};
  r.u32Version_X10 = 30;
  r.s16MaxTransducerTemp = 25;
  r.s16MinTransducerTemp = 20;
  r.s16MaxPaddleWheelTemp = 5;  // the speed port's: would fail 22
  r.s16MinPaddleWheelTemp = 1;
  r.s16MaxVoltage = 14;
  r.s16MinVoltage = 10;
  T_INLINETEST_vSetTestParameters(r, (1u << 8) | (1u << 11) | 0x40000000u);
  Float("ITMT", 21.5f);
  Float("IVLT", 12.0f);
  T_INLINETEST_vRunUserTest(1);
  EXPECT_EQ(T_INLINETEST_s32CurrentTest(), 10) << "test 9 ran (the first passed one) and passed";
  T_INLINETEST_vRunUserTest(10);
  EXPECT_EQ(T_INLINETEST_s32CurrentTest(), 13) << "test 12 ran and passed";
  T_INLINETEST_vRunUserTest(13);
  EXPECT_EQ(T_INLINETEST_s32CurrentTest(), 31) << "nothing else passed: the closing test";
}

TEST_F(InlineTest, PodResults) {
  T_INLINETEST_vMSSTestResults(5, 1234);
  EXPECT_EQ(Say(""), "Encoder Count = 1234");
  T_INLINETEST_vMSSTestResults(2, 0);
  EXPECT_EQ(Say(""), "FAILED - timeout");
  T_INLINETEST_vMSSTestResults(9, 0);
  EXPECT_EQ(Say(""), "");
}

}  // namespace

namespace {

// The sonar beam test against the board's fake coprocessor: its built-in
// bottom passes wide limits; all-zero echoes, high noise and a failing
// coprocessor fail when the time-out has run (the fourth evaluation), the
// fifth step reporting.
class SonarBeam : public InlineRunner {
 protected:
  void SetUp() override {
    InlineRunner::SetUp();  // the case's own board root first
    DD_STANDIN_vPrepare();
  }
  // Timer steps until a report comes, at most n.
  std::string Steps(int n) {
    std::string out;
    for (int i = 0; i < n && out.empty(); i++) {
      T_INLINETEST_HandleTestSonarBeam();
      out = Say("");
    }
    return out;
  }
};

TEST_F(SonarBeam, VerdictsOfTheBeamTest) {
  EXPECT_EQ(Say("#t7,0,200,0,3,1,255,0,400,20,30000\r"), "");
  const std::string pass = Steps(12);
  EXPECT_EQ(pass.rfind("Sonar Test Pass,", 0), 0u) << pass;
  EXPECT_NE(pass.find(",10\n\r"), std::string::npos) << "the noise level of the fake: " << pass;
  EXPECT_EQ(Get("STTP") & (1u << 6), 1u << 6);
  const std::string start = "#t7,0,200,0,3,1,255,0,400,20,3000\r";
  for (const char* fault : {"echo 0\n", "noise 200\n", "fail\n"}) {
    std::ofstream(DD_BOARD_sPath("/dev/sonar0")) << fault;
    EXPECT_EQ(Say(start), "");
    int steps = 0;
    std::string out;
    for (; steps < 8 && out.empty(); steps++) {
      T_INLINETEST_HandleTestSonarBeam();
      out = Say("");
    }
    EXPECT_EQ(out.rfind("Sonar Test Fail,", 0), 0u) << fault << out;
    EXPECT_EQ(steps, 5) << fault;
  }
}

// Two equal peaks: the first one is the bottom (a later sample must be
// strictly higher to take its place).
TEST_F(SonarBeam, OfTwoEqualPeaksTheFirstIsTheDepth) {
  DD_COPROC_vSetScene([](U8, U16, U8* p, U32 n) {
    for (U32 i = 0; i < n; i++) p[i] = 5;
    if (n > 2000) p[1000] = p[2000] = 180;
  });
  EXPECT_EQ(Say("#t7,0,200,0,3,1,255,0,400,20,30000\r"), "");
  const std::string report = Steps(12);
  // Sample 1000 at 26 us: depth 1000 x 26 / 416 = 62.
  EXPECT_EQ(report, "Sonar Test Pass,180,62,10\n\r");
  DD_COPROC_vSetScene(nullptr);
}

TEST_F(SonarBeam, TuningListsTheSamplesAroundTheDepth) {
  const std::string listing = Say("#t21,0,200,0,3,10,100\r");
  EXPECT_EQ(std::count(listing.begin(), listing.end(), ','), 18) << listing;
  EXPECT_NE(listing.find(">> "), std::string::npos) << listing;
  EXPECT_EQ(listing.substr(listing.size() - 2), "\n\r");
  // Mode 0: the highest echo sample alone.
  const std::string peak = Say("#t21,0,200,0,3,10,0\r");
  ASSERT_GE(peak.size(), 3u);
  EXPECT_EQ(peak.find_first_not_of("0123456789"), peak.size() - 2) << peak;
  EXPECT_EQ(peak.substr(peak.size() - 2), "\n\r");
}

}  // namespace
