// The radar master and the image data task together on the kernel: the
// data task runs as its own task with its real display timer, the master's
// handlers on the test's thread take a stand-in scanner's replies and image
// packets (its rings-and-spokes pattern) in the radar view, and mail the
// sweeps on. The first picture is published ("CRDR" toggled) within 600 ms
// of the first packet, and shows the packets' echoes.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "common/gmsg.h"
#include "kernel/l_task.h"
#include "pelvar_task_test.h"
#include "radar/t_radar_data.h"
#include "radar/t_radar_server.h"
#include "radar/u_radar_server.h"

namespace {

using Clock = std::chrono::steady_clock;

BOOLEAN Quiet(const U8*, U32) { return TRUE; }

// The stand-in scanner's packet (tools/radarsim): 4 sweeps of 512 samples,
// rings every 128 samples, a spoke every quarter turn.
std::vector<U8> ScannerPacket(U32 sweep) {
  const U32 n = 4, s = 512, R = 1024;
  std::vector<U8> p(44 + n * (s / 2), 0);
  p[0] = '{';
  p[37] = n;
  p[38] = s & 0xFF;
  p[39] = s >> 8;
  p[40] = R & 0xFF;
  p[41] = R >> 8;
  p[42] = sweep & 0xFF;
  p[43] = static_cast<U8>(sweep >> 8);
  for (U32 k = 0; k < n; k++) {
    const bool spoke = (sweep + k) % 256 < 4;
    for (U32 i = 0; i < s; i++) {
      const U32 level = spoke ? 12 : (i % 128 >= 124 ? 15 : 0);
      U8& b = p[44 + k * (s / 2) + i / 2];
      b = static_cast<U8>(i % 2 == 0 ? (b & 0x0F) | level << 4 : (b & 0xF0) | level);
    }
  }
  return p;
}

class RadarTasks : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    T_RADAR_DATA_vResetForTest();
    L_MBOX_DefineSema(M_RADAR_DATA, SEMA_MBOX_RADAR_DATA);
    TaskParams[RADARDATATASK - 1].TParamStartFunction = T_RADAR_DATA_vMain;
    ASSERT_EQ(L_TASK_Start(RADARDATATASK), 0);
    ASSERT_TRUE(Until([] { return H_DATABASE_bFetch(FCID("CRRD"), nullptr, nullptr, nullptr) != FALSE; }, 5000));
    T_RADAR_SERVER_vResetForTest();
    U_RADAR_SERVER_vSetSendSink(Quiet);
    T_RADAR_SERVER_vInit();
    T_RADAR_SERVER_vSetSystemStateForTest(STATE_NORMAL_RUN, TRUE);
    Pump();
  }
  void TearDown() override {
    L_TASK_Terminate(RADARDATATASK);
    T_RADAR_SERVER_vResetForTest();
    U_RADAR_SERVER_vSetSendSink(nullptr);
    PelvarDatabaseTest::TearDown();
  }
  template <typename F>
  static bool Until(F f, int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
      if (f()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return f();
  }
  static void Pump() { pelvar_test_pump(M_RADAR_SERVER, T_RADAR_SERVER_vHandleScannerMail); }
  static void Reply(const std::vector<U8>& bytes) {
    std::vector<U8> block(GMSG_HEADER_SIZE + bytes.size());
    auto* h = reinterpret_cast<GMSG_HEADER*>(block.data());
    h->u32MsgId = GMSG_ID_RADAR_RECEIVE_DATA;
    h->u32MsgSize = static_cast<U32>(bytes.size());
    const U32 scanner = inet_addr("10.1.2.3");
    GMSG_vMakeSocketAddress(&h->SrcAddress, scanner, 10001);
    std::memcpy(block.data() + GMSG_HEADER_SIZE, bytes.data(), bytes.size());
    GMSG_INFO info = {};
    info.pMsgHeader = h;
    info.pRawMsg = block.data() + GMSG_HEADER_SIZE;
    info.u32PeerAddress = scanner;
    T_RADAR_SERVER_bHandleDataRecieve(M_RADAR_SERVER, &info, nullptr, nullptr);
    Pump();
  }
  static BOOLEAN Ready() {
    BOOLEAN b = 2;
    H_DATABASE_bFetchBoolean(FCID("CRDR"), &b, nullptr, nullptr);
    return b;
  }
};

TEST_F(RadarTasks, FirstPictureWithin600MsOfTheFirstPacket) {
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), 65, P_NORMAL);
  Pump();
  Reply({'#', 0xAB, 0x0D});  // the scanner found: its state changes reset the picture
  ASSERT_EQ(T_RADAR_SERVER_eRadarState(), RADAR_STATE_READY);
  // Three rounds, each from a reset picture (the scanner standing by): on a
  // machine that other work keeps busy one round may wait for a processor.
  long best = 1000000;
  for (int round = 0; round < 3; round++) {
    Reply({'#', 't', 0x00, 0x0D});  // standing by: the picture reset, no display timer
    Reply({'#', 't', 0x11, 0x0D});
    // The data task has taken the state changes (each reset toggles "CRDR")
    // once the value stays put.
    BOOLEAN before = Ready();
    for (int i = 0; i < 20; i++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (Ready() != before) {
        before = Ready();
        i = 0;
      }
    }
    ASSERT_FALSE(T_RADAR_DATA_bTimerExists());
    const auto first = Clock::now();
    U32 sweep = 0;
    Reply(ScannerPacket(sweep));
    bool toggled = false;
    // Packets at the scanner's pace (40 a second) until the picture comes.
    while (!toggled && Clock::now() - first < std::chrono::seconds(3)) {
      toggled = Until([&] { return Ready() != before; }, 25);
      if (!toggled) {
        sweep = (sweep + 4) % 1024;
        Reply(ScannerPacket(sweep));
      }
    }
    const long ms =
        static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - first).count());
    ASSERT_TRUE(toggled) << "round " << round;
    std::printf("round %d: first picture %ld ms after the first packet\n", round, ms);
    best = std::min(best, ms);
    // The picture shows the first packet's spoke straight up (sweeps 0..3),
    // nothing where no sweep came.
    static RADAR_IMAGE_DATA_STRUCT picture;
    ASSERT_TRUE(T_RADAR_DATA_bCopyRadarData(&picture));
    EXPECT_EQ(picture.u8ImageLayout[511][511 + 300], 12);
    EXPECT_EQ(picture.u8ImageLayout[511][511 - 300], 0) << "no sweep came for line 512";
  }
  EXPECT_LE(best, 600);
}

}  // namespace
