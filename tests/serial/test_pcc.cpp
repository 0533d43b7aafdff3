// The PC link's frame receiver and commands on channel 3's queues: the
// test puts the PC's bytes into the receive queue and reads the replies
// from the transmit queue.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "common/datadict.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_queue.h"
#include "pelvar_task_test.h"
#include "serial/t_pcc.h"
#include "serial/t_uart.h"
#include "system/h_database.h"

namespace {

class Pcc : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    H_DATABASE_bUpdateEverythingU32(FCID("TURT"), M_COM1A, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    T_PCC_vInit();
    // The '#' lock went to the UART task's mailbox.
    RTXCMSG* p = L_MBOX_Receive(M_COM1A);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<GENERIC_MESSAGE*>(p)->Cmd, CMD_ID_CAPTURE_CHANNEL);
    H_MEMORY_vDumpMail(p);
    L_QUEUE_Purge(Q_RECEIVE_UART3);
    L_QUEUE_Purge(Q_TRANSMIT_UART3);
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
    PelvarDatabaseTest::TearDown();
  }
  // The PC's bytes, then the receiver; what the unit answered.
  std::string Say(const std::string& s, BOOLEAN* pbContinue = nullptr) {
    for (unsigned char c : s) {
      const U16 e = c;
      L_QUEUE_Put(Q_RECEIVE_UART3, &e);
    }
    const BOOLEAN b = T_PCC_bHandleRX();
    if (pbContinue != nullptr) *pbContinue = b;
    // The reply is in the queue once the receiver returned: wait until the
    // drain took it all.
    while (L_QUEUE_Inquire(Q_TRANSMIT_UART3) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::lock_guard<std::mutex> hold(m_lock);
    std::string out;
    out.swap(m_sent);
    return out;
  }
  static void Set(const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  }
  static bool Has(const char (&id)[5]) {
    U32 v = 0;
    return H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr) != FALSE;
  }
  std::thread m_drain;
  std::atomic<bool> m_stop{false};
  std::mutex m_lock;
  std::string m_sent;
};

const std::string kAck = "#ACK\n\r", kNak = "#NAK\n\r";

TEST_F(Pcc, CommandsAndTheirReplies) {
  Set("SLNG", 3);
  Set("SUNI", 1);
  const struct {
    const char* what;
    std::string in, out;
  } cases[] = {
      {"test", "#T\r", "#1234567890\r\n"},
      {"no such letter", "#X\r", kNak},
      {"a letter without data followed by more", "#VX\r", ""},
      {"store version", "#C\n", "#2\r\n"},
      {"record versions", "#c\r", "#3,3,3\r\n"},
      {"navigation data space", "#I\r", "#W:0/3000,G:0/0,R:0/50,T:0/50\r\n"},
      {"one setting", "#RSLNG\r", "#SLNG0x00000003\r\n"},
      {"a missing item", "#RSQQQ\r", kNak},
      {"'s' with four characters reads", "#sSUNI\r", "#SUNI0x00000001\r\n"},
      {"model missing", "#M\r", kNak},
      {"no identity items", "#S\r", "#" + kNak},
      {"no accessories", "#A\r", kNak},
      {"a wipe of something unknown", "#WXYZ\r", ""},
      {"personalisation without the NVRAM task", "#Pmy boat\r", kNak},
      {"noise before the prefix", "xyz\r#T\r", "#1234567890\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Say(c.in), c.out) << c.what;
}

TEST_F(Pcc, SettingsAreWrittenOnlyAsSettings) {
  Set("SLNG", 3);
  EXPECT_EQ(Say("#sSLNG0x0000000a,SUNI0X00000001\r"), kAck + kAck);
  U32 v = 0;
  H_DATABASE_bFetchU32(FCID("SLNG"), &v, nullptr, nullptr);
  EXPECT_EQ(v, 10u) << "lower-case hexadecimal digits are taken";
  // Not a setting: a task's mailbox, a state, a bad id or bad digits.
  Set("CCST", 3);
  EXPECT_EQ(Say("#sTNAV0x00000001\r"), kNak);
  EXPECT_FALSE(Has("TNAV"));
  EXPECT_EQ(Say("#sCCST0x00000008\r"), kNak);
  H_DATABASE_bFetchU32(FCID("CCST"), &v, nullptr, nullptr);
  EXPECT_EQ(v, 3u);
  EXPECT_EQ(Say("#ss\x01" "AB0x00000001\r"), "") << "an id of other characters ends the command";
  EXPECT_EQ(Say("#sSABC0x0000000G\r"), "") << "a digit that is not hexadecimal";
  EXPECT_FALSE(Has("SABC"));
  EXPECT_EQ(Say("#sSLNG0x00000001,SUN\r"), kAck) << "an incomplete item ends it";
}

TEST_F(Pcc, FramesAcrossBurstsAndOverlongData) {
  Set("SLNG", 3);
  EXPECT_EQ(Say("#R"), "");
  EXPECT_EQ(Say("SL"), "");
  EXPECT_EQ(Say("NG\n"), "#SLNG0x00000003\r\n") << "a frame split over bursts";
  // 511 characters run the command; the rest of the line is scanned for
  // the next '#'.
  std::string longLine = "#sSLNG0x00000005";
  longLine += std::string(511 - 14, ',');
  longLine += "SUNI0x00000009#T\r";
  EXPECT_EQ(Say(longLine), kAck + "#1234567890\r\n");
  EXPECT_FALSE(Has("SUNI"));
}

TEST_F(Pcc, AccessoriesIdentityAndLeaving) {
  Set("XX07", 1);
  Set("XX01", 1);
  Set("XX31", 1);
  Set("SENU", 0x1234);
  Set("SMDL", 0xAB);
  EXPECT_EQ(Say("#A\r"), "#01,07\r\n");
  EXPECT_EQ(Say("#S\r"), "#SENU0x00001234,SMDL0x000000AB\r\n");
  EXPECT_EQ(Say("#M\r"), "#000000AB\r\n");

  Set("CCST", STATE_NORMAL_RUN);
  T_PCC_vSetPCConnectMode();
  U32 st = 0;
  H_DATABASE_bFetchU32(FCID("CCST"), &st, nullptr, nullptr);
  EXPECT_EQ(st, static_cast<U32>(STATE_PC_CONNECT));
  EXPECT_TRUE(T_PCC_bActive());
  BOOLEAN bContinue = TRUE;
  EXPECT_EQ(Say("#Q\r", &bContinue), kAck);
  EXPECT_FALSE(bContinue);
  T_PCC_vLeavePCConnectMode();
  H_DATABASE_bFetchU32(FCID("CCST"), &st, nullptr, nullptr);
  EXPECT_EQ(st, static_cast<U32>(STATE_NORMAL_RUN));
  EXPECT_FALSE(T_PCC_bActive());
  // The channel is given back at 38400 baud.
  RTXCMSG* p = L_MBOX_Receive(M_COM1A);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<GENERIC_MESSAGE*>(p)->Cmd, CMD_ID_DISCONNECT);
  H_MEMORY_vDumpMail(p);

  // The older upload is refused and ends the state as well.
  EXPECT_EQ(Say("#G\r", &bContinue), kNak);
  EXPECT_FALSE(bContinue);
}

}  // namespace
