// Two units of the program talking gmsg: side by side on the loopback
// interface, and, when the test may, in two network namespaces joined by a
// veth pair that the test makes and removes.
#include <signal.h>
#include <sys/wait.h>


#include "gmsg_test.h"
#include "unit_process.h"

namespace {

// Port 0 lets the system choose a free port, so the test can run beside others. The first unit
// logs the port it got, and the second is given it as its peer.
TEST(GmsgUnits, TwoUnitsExchangeRequestsRepliesAndStatus) {
  Unit a("PELVAR_GMSG_TEST=0");
  const std::string port = a.NumberAfter("gmsg test: mailbox on 127.0.0.1:");
  ASSERT_FALSE(port.empty()) << a.Log();
  Unit b("PELVAR_GMSG_TEST=0 PELVAR_GMSG_TEST_PEER=127.0.0.1:" + port);
  EXPECT_TRUE(b.WaitFor("gmsg test: PONG \"ping 1\" from 127.0.0.1:" + port)) << b.Log();
  EXPECT_TRUE(b.WaitFor("gmsg test: status 2 for message 00150001 token 2")) << b.Log();
  EXPECT_TRUE(a.WaitFor("gmsg test: PING \"ping 1\" from 127.0.0.1:")) << a.Log();
  // The other side of the status 2 above: id 00150001 splits into class 0015, logged as Test, and
  // offset 1.
  EXPECT_TRUE(a.WaitFor("Unhandled Message - Class: Test, Offset: 1")) << a.Log();

  // The header of the unit's reply, byte by byte.
  const U16 unitPort = static_cast<U16>(std::stoi(port));
  U16 back = 0;
  const int listener = RawListen(Loopback(), &back);
  // Here the test itself plays the peer, so the bytes of a real unit process are checked and not
  // just its log lines.
  const int client = RawConnect(Loopback(), unitPort);
  ASSERT_GE(client, 0);
  Bytes request = WireHeader(GMSG_ID_TEST_PING, GMSG_FLAG_REQUEST, 5, Loopback(), back, Loopback(), unitPort,
                             0x0102030405060708ull, 0x42);
  request.insert(request.end(), {'w', 'i', 'r', 'e', 0});
  RawSend(client, request);
  Bytes expected = WireHeader(GMSG_ID_TEST_PONG, GMSG_FLAG_REPLY, 5, Loopback(), unitPort, Loopback(), back,
                              0x0102030405060708ull, 0x42);
  expected.insert(expected.end(), {'w', 'i', 'r', 'e', 0});
  EXPECT_EQ(RawRead(client, expected.size(), 10000), expected) << a.Log();
  close(client);
  close(listener);
}

TEST(GmsgUnits, TwoUnitsInTwoNetworkNamespaces) {
  VethPair veth;
  if (!veth.ok) GTEST_SKIP() << "network namespaces need root and ip netns";
  // Both units can use the same fixed service port, because each namespace has its own addresses
  // and ports.
  const std::string port = std::to_string(U_GMSG_u16ServicePort(SERVICE_CLASS_TEST));
  Unit a("PELVAR_NETIF=" + veth.ifA + " PELVAR_GMSG_TEST=" + port, veth.nsA);
  // The first unit must be listening before the second starts, as that one sends its requests to
  // it. Nothing after this could succeed without it, hence the ASSERT.
  ASSERT_TRUE(a.WaitFor("gmsg test: mailbox on " + veth.net + ".1:" + port)) << a.Log();
  Unit b("PELVAR_NETIF=" + veth.ifB + " PELVAR_GMSG_TEST=" + port + " PELVAR_GMSG_TEST_PEER=" + veth.net + ".1:" + port,
         veth.nsB);
  EXPECT_TRUE(b.WaitFor("gmsg test: PONG \"ping 1\" from " + veth.net + ".1:" + port)) << b.Log();
  EXPECT_TRUE(b.WaitFor("gmsg test: status 2 for message 00150001")) << b.Log();
  EXPECT_TRUE(a.WaitFor("gmsg test: PING \"ping 1\" from " + veth.net + ".2:" + port)) << a.Log();
}

}  // namespace
