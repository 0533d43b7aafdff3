// Two units of the program on one network find each other's alarm service
// by service location and share an alarm clear: cleared on one unit, the
// same alarm leaves the other, which sends nothing back. Side by side on the
// loopback interface (ports of their own), and, when the test may, in two
// network namespaces joined by a veth pair on the standard ports.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "common/unit_process.h"

namespace {

// Waits until each unit lists the other as a peer, clears the alarm on a
// and checks that b drops it and a hears nothing back.
void ShareClear(const Unit& a, const Unit& b, const std::string& urlOfA, const std::string& urlOfB,
                const std::string& addressOfA) {
  ASSERT_TRUE(a.WaitFor("slp test: raised alarm 3")) << a.Log();
  ASSERT_TRUE(b.WaitFor("slp test: raised alarm 3")) << b.Log();
  ASSERT_TRUE(a.WaitFor("slp test: peer " + urlOfB)) << a.Log();
  ASSERT_TRUE(b.WaitFor("slp test: peer " + urlOfA)) << b.Log();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the peer messages reach the alarm tasks
  ASSERT_TRUE(a.Touch("slp-test-clear"));
  ASSERT_TRUE(a.WaitFor("slp test: cleared alarm 3")) << a.Log();
  EXPECT_TRUE(b.WaitFor("alarm 3 cleared by peer " + addressOfA, 15000)) << b.Log() << "\n---- a:\n" << a.Log();
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_EQ(a.Log().find("cleared by peer"), std::string::npos) << "no echo\n" << a.Log();
}

// The same alarm cleared by a person: EXIT through a's keypad. On a first
// start the quick setup holds the keys above the alarm, so the first EXIT
// leaves it; a later one clears the alarm, which b then drops.
void ShareClearByExit(const Unit& a, const Unit& b, const std::string& urlOfA, const std::string& urlOfB,
                      const std::string& addressOfA) {
  ASSERT_TRUE(a.WaitFor("slp test: raised alarm 3")) << a.Log();
  ASSERT_TRUE(b.WaitFor("slp test: raised alarm 3")) << b.Log();
  ASSERT_TRUE(a.WaitFor("slp test: peer " + urlOfB)) << a.Log();
  ASSERT_TRUE(b.WaitFor("slp test: peer " + urlOfA)) << b.Log();
  const std::string cleared = "alarm 3 cleared by peer " + addressOfA;
  bool left = false, gone = false;
  for (int i = 0; i < 30 && !gone; i++) {
    a.Tap(30);  // EXIT
    left = left || a.WaitFor("start-up: quick setup left", 1000);
    gone = left && b.WaitFor(cleared, 1000);
  }
  EXPECT_TRUE(left) << a.Log();
  EXPECT_TRUE(gone) << b.Log() << "\n---- a:\n" << a.Log();
  const std::string log = a.Log();
  EXPECT_EQ(log.find("slp test: cleared alarm 3"), std::string::npos) << "cleared by its source, not by EXIT";
  EXPECT_EQ(log.find("cleared by peer"), std::string::npos) << "no echo\n" << log;
}

TEST(AlarmUnits, TwoUnitsOnLoopbackShareAClear) {
  const std::string slp = std::to_string(FreePort(SOCK_DGRAM));
  const std::string portA = std::to_string(FreePort(SOCK_STREAM)), portB = std::to_string(FreePort(SOCK_STREAM));
  const std::string common = "PELVAR_SLP_PORT=" + slp + " PELVAR_SLP_TEST_ALARM=3 ";
  Unit a(common + "PELVAR_SLP_TEST=a PELVAR_ALARM_PORT=" + portA + " PELVAR_ALARM_PEER_PORT=" + portB);
  Unit b(common + "PELVAR_SLP_TEST=b PELVAR_ALARM_PORT=" + portB + " PELVAR_ALARM_PEER_PORT=" + portA);
  ShareClear(a, b, "service:alarm.dravelkin://127.0.0.1:" + portA + "/a",
             "service:alarm.dravelkin://127.0.0.1:" + portB + "/b", "127.0.0.1");
}

TEST(AlarmUnits, TwoUnitsOnLoopbackShareAClearByExit) {
  const std::string slp = std::to_string(FreePort(SOCK_DGRAM));
  const std::string portA = std::to_string(FreePort(SOCK_STREAM)), portB = std::to_string(FreePort(SOCK_STREAM));
  const std::string common = "PELVAR_SLP_PORT=" + slp + " PELVAR_SLP_TEST_ALARM=3 ";
  Unit a(common + "PELVAR_SLP_TEST=a PELVAR_ALARM_PORT=" + portA + " PELVAR_ALARM_PEER_PORT=" + portB);
  Unit b(common + "PELVAR_SLP_TEST=b PELVAR_ALARM_PORT=" + portB + " PELVAR_ALARM_PEER_PORT=" + portA);
  ShareClearByExit(a, b, "service:alarm.dravelkin://127.0.0.1:" + portA + "/a",
                   "service:alarm.dravelkin://127.0.0.1:" + portB + "/b", "127.0.0.1");
}

TEST(AlarmUnits, TwoUnitsInTwoNetworkNamespacesShareAClear) {
  VethPair veth;
  if (!veth.ok) GTEST_SKIP() << "network namespaces need root and ip netns";
  Unit a("PELVAR_NETIF=" + veth.ifA + " PELVAR_SLP_TEST=a PELVAR_SLP_TEST_ALARM=3", veth.nsA);
  Unit b("PELVAR_NETIF=" + veth.ifB + " PELVAR_SLP_TEST=b PELVAR_SLP_TEST_ALARM=3", veth.nsB);
  ShareClear(a, b, "service:alarm.dravelkin://" + veth.net + ".1:50752/a",
             "service:alarm.dravelkin://" + veth.net + ".2:50752/b", veth.net + ".1");
}

}  // namespace
