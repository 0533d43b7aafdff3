// The water temperature task between units, on loopback addresses: the task
// runs its handlers on the test's thread with the gmsg tasks behind it, and
// plain sockets play the other units byte by byte. It serves its local
// temperature to the units that asked, takes a network temperature only from
// the server it registered with, and drops served units from the twelfth
// failed send in a row.
#include <cmath>

#include "common/u_networkdest.h"
#include "gmsg_test.h"
#include "kernel/l_cmdid.h"
#include "network/t_slp_client.h"
#include "pelvar_task_test.h"
#include "sonar/t_temp.h"
#include "system/u_convert.h"

namespace {

void PutU32(Bytes& b, U32 v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<U8>(v >> (8 * i)));
}
U32 GetU32(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<U32>(b[at + 3]) << 24);
}
U32 FloatBits(float f) {
  U32 u;
  memcpy(&u, &f, 4);
  return u;
}

class TempNetwork : public GmsgTasks {
 protected:
  void SetUp() override {
    setenv("PELVAR_TEMP_PORT", "0", 1);  // a port the system chooses
    GmsgTasks::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    ASSERT_FALSE(H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER));
    H_DATABASE_bUpdateEverythingU32(FCID("AD02"), 0, P_NORMAL, D_UNKNOWN, nullptr, 5);
    H_DATABASE_bUpdateEverythingU32(FCID("AD00"), 0, P_NORMAL, D_UNKNOWN, nullptr, 5);
    T_TEMP_vInit();
    Pump();
    ASSERT_NE(T_TEMP_pvNetworkDestinations(), nullptr);
    ASSERT_TRUE(U_GMSG_bGetMailboxAddress(&m_temp, M_WTEMP));
  }
  void TearDown() override {
    for (int fd : m_open) close(fd);
    pelvar_test_drain(M_ALARM, [](GENERIC_MESSAGE*) { return std::string(); });
    pelvar_test_drain(M_SLPCLIENT, [](GENERIC_MESSAGE*) { return std::string(); });
    unsetenv("PELVAR_TEMP_PORT");
    GmsgTasks::TearDown();
  }
  // Serves the task's mailbox; the commands handled.
  static std::string Pump() {
    return pelvar_test_drain(M_WTEMP, [](GENERIC_MESSAGE* g) {
      T_TEMP_vHandleMessage(g);
      return std::to_string(g->Cmd);
    });
  }
  // A message from the loopback address 127.0.0.<from> whose header names
  // srcPort as its sender's port; served until the task has handled it. The
  // connection stays open, as a unit keeps it (a peer that leaves is
  // dropped), and carries what is sent back to that address. A header that
  // names no sender's address (bNamed false) leaves the connection unnamed:
  // data go out over a connection of their own.
  void SendFrom(U8 from, U32 id, U32 srcPort, U32 a, U32 b, bool bNamed = true) {
    const int fd = RawConnect(Loopback(), static_cast<U16>(m_temp.u.Socket.u32Port), Loopback(from));
    ASSERT_GE(fd, 0);
    m_open.push_back(fd);
    Bytes wire = WireHeader(id, 0, 12, bNamed ? Loopback(from) : 0, srcPort, Loopback(), m_temp.u.Socket.u32Port, 0,
                            GMSG_NO_TOKEN);
    for (U32 v : {1u, a, b}) PutU32(wire, v);
    RawSend(fd, wire);
    bool handled = false;
    for (int i = 0; i < 400 && !handled; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      handled = Pump().find(std::to_string(CMD_ID_GMSG_RECEIVE)) != std::string::npos;
    }
    EXPECT_TRUE(handled);
  }
  static int Destinations() {
    int n = 0;
    U32 index = 0;
    while (U_NETWORKDEST_gapNext(T_TEMP_pvNetworkDestinations(), &index, nullptr)) ++n;
    return n;
  }
  static void Set(const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    Pump();
  }
  static float Float(const char (&id)[5]) {
    float f = -999.0f;
    H_DATABASE_bFetchFloat(FCID(id), &f, nullptr, nullptr);
    return f;
  }
  GMSG_ADDRESS m_temp = {};
  std::vector<int> m_open;
};

TEST_F(TempNetwork, ServesItsTemperatureToTheUnitsThatAsked) {
  U16 port = 0;
  const int listener = RawListen(Loopback(2), &port);
  ASSERT_GE(listener, 0);
  SendFrom(2, GMSG_ID_TEMP_REQUEST_DATA, port, 1, 0x40);  // its Temp.2 wants our transducer
  EXPECT_EQ(Destinations(), 1);
  Set("SFEF", TRUE);
  Set("AD02", 32000);
  const int conn = m_open.back();
  const Bytes got = RawRead(conn, GMSG_HEADER_SIZE + 12, 5000);
  ASSERT_EQ(got.size(), static_cast<size_t>(GMSG_HEADER_SIZE + 12));
  EXPECT_EQ(GetU32(got, 4), static_cast<U32>(GMSG_ID_TEMP_RECEIVE_DATA));
  EXPECT_EQ(GetU32(got, GMSG_HEADER_SIZE + 4), 0x40u);
  U32 bits = GetU32(got, GMSG_HEADER_SIZE + 8);
  float celsius;
  memcpy(&celsius, &bits, 4);
  EXPECT_NEAR(celsius, 26.04f, 1e-4);
  // The paddle wheel's readings are not what it asked for; gone, it hears nothing.
  Set("AD00", 32000);
  EXPECT_FALSE(RawReadable(conn, 200));
  SendFrom(2, GMSG_ID_TEMP_REQUEST_DATA, port, 0, 0x40);
  EXPECT_EQ(Destinations(), 0);
  Set("AD02", 33000);
  EXPECT_FALSE(RawReadable(conn, 200));
  close(listener);
}

TEST_F(TempNetwork, TakesTemperaturesOnlyFromItsServer) {
  U16 port = 0;
  const int server = RawListen(Loopback(3), &port);
  ASSERT_GE(server, 0);
  auto* reg = static_cast<NETWORK_REGISTER_4DATA_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(NETWORK_REGISTER_4DATA_MESSAGE)));
  memset(static_cast<void*>(reg), 0, sizeof *reg);
  reg->header.Cmd = CMD_ID_NETWORK_REGISTER_4DATA;
  reg->bRegister = TRUE;
  reg->ip = Loopback(3);
  reg->port = port;
  reg->userData = 130;  // Temp.3, the server's transducer
  ASSERT_EQ(L_MBOX_Send(M_WTEMP, reg, 3, 0), 0);
  Pump();
  const int conn = RawAccept(server, 5000);
  ASSERT_GE(conn, 0);
  const Bytes request = RawRead(conn, GMSG_HEADER_SIZE + 12, 5000);
  ASSERT_EQ(request.size(), static_cast<size_t>(GMSG_HEADER_SIZE + 12));
  EXPECT_EQ(GetU32(request, 4), static_cast<U32>(GMSG_ID_TEMP_REQUEST_DATA));
  EXPECT_EQ(GetU32(request, GMSG_HEADER_SIZE + 4), 1u);
  EXPECT_EQ(GetU32(request, GMSG_HEADER_SIZE + 8), 130u);
  // The source selection hears of the connection.
  EXPECT_EQ(pelvar_test_drain(M_SLPCLIENT,
                              [](GENERIC_MESSAGE* g) {
                                if (g->Cmd != CMD_ID_NETWORK_SERVER_CONNECT_MESSAGE) return std::string("?");
                                return std::to_string(reinterpret_cast<NETWORK_SERVER_CONNECT_MESSAGE*>(g)->eService);
                              }),
            std::to_string(SERVICE_SEL_TEMP3));

  SendFrom(3, GMSG_ID_TEMP_RECEIVE_DATA, port, 130, FloatBits(18.5f));
  EXPECT_FLOAT_EQ(Float("IRTP"), 18.5f);
  EXPECT_TRUE(T_TEMP_bIsSensorPresent(SENSOR_TEMP3));
  const struct {
    const char* what;
    U8 from;
    U32 userData;
    float celsius;
  } ignored[] = {
      {"another address", 4, 130, 30.0f},
      {"not finite", 3, 130, NAN},
      {"not plausible", 3, 130, 85.0f},
      {"user data out of range", 3, 256 + 130, 30.0f},
      {"a slot without this server", 3, 2, 30.0f},
  };
  for (const auto& c : ignored) {
    SendFrom(c.from, GMSG_ID_TEMP_RECEIVE_DATA, port, c.userData, FloatBits(c.celsius));
    EXPECT_FLOAT_EQ(Float("IRTP"), 18.5f) << c.what;
    EXPECT_EQ(Float("ITMT"), -999.0f) << c.what;
  }
  close(conn);
  close(server);
}

TEST_F(TempNetwork, DropsServedUnitsFromTheTwelfthFailedSendInARow) {
  U16 closed = 0;
  close(RawListen(Loopback(), &closed));  // nobody listens there any more
  for (U8 from = 10; from < 23; ++from) SendFrom(from, GMSG_ID_TEMP_REQUEST_DATA, closed, 1, 0, false);
  ASSERT_EQ(Destinations(), 13);
  Set("SFEF", TRUE);
  Set("AD02", 32000);
  EXPECT_EQ(Destinations(), 11) << "failures 12 and 13 dropped theirs";
  Set("AD02", 33000);
  EXPECT_EQ(Destinations(), 0) << "still failing: every failure drops its unit";
}

}  // namespace
