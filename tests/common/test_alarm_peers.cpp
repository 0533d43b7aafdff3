// Alarm peers over gmsg on loopback addresses: a clear from a listed peer
// removes the kind without echo, a clear from any other address (or one that
// would raise an alarm, or of a kind out of range) changes nothing, and a
// clear on this unit reaches every peer as GMSG_ID_ALARM_RECEIVE_DATA.
#include "gmsg_test.h"
#include "ui/alarm_test_support.h"
#include "ui/t_alarm_peers.h"
#include "common/u_networkdest.h"

namespace {

using namespace alarm_test;

class AlarmPeers : public GmsgTasks {
 protected:
  void SetUp() override {
    setenv("PELVAR_ALARM_PORT", "0", 1);  // a port the system chooses
    GmsgTasks::SetUp();
    StartAlarmTask();
    T_ALARM_SetupNetworkInterface();
    ASSERT_NE(T_ALARM_pvPeers(), nullptr);
    ASSERT_TRUE(U_GMSG_bGetMailboxAddress(&m_alarm, M_ALARM));
  }
  void TearDown() override {
    T_ALARM_vSetClock(nullptr);
    GmsgTasks::TearDown();
  }
  // Raises a plain alarm of the kind.
  void Raise(ALARM_PRIORITY kind) {
    ALARM_SET_MESSAGE m{};
    m.Priority = kind;
    m.pMessageString = "Depth";
    m.InitialToneID = TONE_USE_CUSTOM;
    m.ReminderToneID = TONE_USE_CUSTOM;
    ASSERT_TRUE(T_ALARM_bPostSetAlarm(&m));
    Pump();
    ASSERT_TRUE(T_ALARM_bIsListed(kind));
  }
  // A network alarm message sent from the loopback address 127.0.0.<from>,
  // then the alarm task's mailbox served for a while.
  void SendFrom(U8 from, U32 activate, U32 priority) {
    const int fd = RawConnect(Loopback(), static_cast<U16>(m_alarm.u.Socket.u32Port), Loopback(from));
    ASSERT_GE(fd, 0);
    Bytes wire = WireHeader(GMSG_ID_ALARM_RECEIVE_DATA, 0, 12, Loopback(from), 40000u + from, Loopback(),
                            m_alarm.u.Socket.u32Port, 0, GMSG_NO_TOKEN);
    for (U32 v : {1u, activate, priority})
      for (int i = 0; i < 4; ++i) wire.push_back(static_cast<U8>(v >> (8 * i)));
    RawSend(fd, wire);
    bool handled = false;
    for (int i = 0; i < 300 && !handled; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      handled = Pump().find(std::to_string(CMD_ID_GMSG_RECEIVE)) != std::string::npos;
    }
    EXPECT_TRUE(handled);
    close(fd);
  }
  GMSG_ADDRESS m_alarm = {};
};

TEST_F(AlarmPeers, ClearTakenOnlyFromAListedPeer) {
  setenv("PELVAR_ALARM_PEER_PORT", "50999", 1);
  Raise(DEPTH_ALARM);
  Raise(SPEED_ALARM);
  GMSG_ADDRESS peer = {};
  GMSG_vMakeSocketAddress(&peer, Loopback(1), 1234);
  ASSERT_TRUE(U_ALARM_bAddPeer(&peer));
  Pump();

  SendFrom(2, 0, DEPTH_ALARM);  // not a peer
  EXPECT_TRUE(T_ALARM_bIsListed(DEPTH_ALARM));
  SendFrom(1, 1, DEPTH_ALARM);  // alarms are never raised or kept over the network
  SendFrom(1, 0, 200);
  SendFrom(1, 0, 0xFFFFFFFF);
  EXPECT_TRUE(T_ALARM_bIsListed(DEPTH_ALARM));
  EXPECT_EQ(T_ALARM_u32ActiveAlarms(), 2u);

  SendFrom(1, 0, DEPTH_ALARM);
  EXPECT_FALSE(T_ALARM_bIsListed(DEPTH_ALARM));
  EXPECT_TRUE(T_ALARM_bIsListed(SPEED_ALARM));
  EXPECT_EQ(T_ALARM_eDisplayedAlarm(), SPEED_ALARM);

  // Dropped again, the unit is no longer heard.
  ASSERT_TRUE(U_ALARM_bRemovePeer(&peer));
  Pump();
  SendFrom(1, 0, SPEED_ALARM);
  EXPECT_TRUE(T_ALARM_bIsListed(SPEED_ALARM));
}

TEST_F(AlarmPeers, ClearHereReachesEveryPeerOnce) {
  U16 port = 0;
  const int listener = RawListen(Loopback(), &port);
  ASSERT_GE(listener, 0);
  setenv("PELVAR_ALARM_PEER_PORT", std::to_string(port).c_str(), 1);
  GMSG_ADDRESS peer = {};
  GMSG_vMakeSocketAddress(&peer, Loopback(1), 9);  // the port is replaced
  ASSERT_TRUE(U_ALARM_bAddPeer(&peer));
  ASSERT_TRUE(U_ALARM_bAddPeer(&peer));
  Pump();
  U32 index = 0;
  ASSERT_NE(U_NETWORKDEST_gapNext(T_ALARM_pvPeers(), &index, nullptr), nullptr);
  EXPECT_EQ(U_NETWORKDEST_gapNext(T_ALARM_pvPeers(), &index, nullptr), nullptr) << "one entry";

  Raise(DEPTH_ALARM);
  ASSERT_TRUE(T_ALARM_bPostClearAlarm(DEPTH_ALARM, NORMAL_PRIORITY));
  Pump();
  EXPECT_FALSE(T_ALARM_bIsListed(DEPTH_ALARM));
  const int conn = RawAccept(listener, 5000);
  ASSERT_GE(conn, 0);
  const Bytes got = RawRead(conn, GMSG_HEADER_SIZE + 12, 5000);
  ASSERT_EQ(got.size(), static_cast<size_t>(GMSG_HEADER_SIZE + 12));
  EXPECT_EQ(Bytes(got.begin() + 4, got.begin() + 8), (Bytes{0x01, 0x00, 0x19, 0x00}));
  EXPECT_EQ(Bytes(got.begin() + GMSG_HEADER_SIZE, got.end()),
            (Bytes{1, 0, 0, 0, 0, 0, 0, 0, DEPTH_ALARM, 0, 0, 0}));
  close(conn);
  close(listener);
  unsetenv("PELVAR_ALARM_PEER_PORT");
}

}  // namespace
