// Two units of the program talking gmsg: side by side on the loopback
// interface, and, when the test may, in two network namespaces joined by a
// veth pair that the test makes and removes.
#include <signal.h>
#include <sys/wait.h>


#include "gmsg_test.h"

namespace {

using std::chrono::milliseconds;

// One unit run in the background in a base directory of its own.
class Unit {
 public:
  Unit(const std::string& env, const std::string& netns = "") {
    char tmpl[] = "/tmp/pelvar-unit-XXXXXX";
    m_base = mkdtemp(tmpl);
    const std::string board = m_base + "/board";
    std::filesystem::create_directories(board);
    const std::string prefix = netns.empty() ? "" : "ip netns exec " + netns + " ";
    const std::string command = "cd '" + m_base + "' && exec " + prefix + "env PELVAR_HEADLESS=1 PELVAR_CWD='" + m_base +
                                "' PELVAR_BOARD='" + board + "' " + env + " " PELVAR_PROGRAM " nodisclaimer >>'" +
                                m_base + "/out.log' 2>&1";
    m_pid = fork();
    if (m_pid == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), (char*)nullptr);
      _exit(127);
    }
  }
  ~Unit() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      for (int i = 0; i < 500 && waitpid(m_pid, nullptr, WNOHANG) == 0; ++i) std::this_thread::sleep_for(milliseconds(10));
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(m_base, ec);
  }
  std::string Log() const { return pelvar_test_read(m_base + "/out.log"); }
  // TRUE once the log holds the text, waiting at most ms.
  bool WaitFor(const std::string& text, int ms = 30000) const {
    for (int i = 0; i < ms / 50; ++i) {
      if (Log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(milliseconds(50));
    }
    return false;
  }
  // The number that follows the text in the log, once it is there ("" when it never is).
  std::string NumberAfter(const std::string& text, int ms = 30000) const {
    if (!WaitFor(text, ms)) return "";
    const std::string log = Log();
    size_t at = log.find(text) + text.size(), end = at;
    while (end < log.size() && isdigit(static_cast<unsigned char>(log[end]))) ++end;
    return log.substr(at, end - at);
  }

 private:
  std::string m_base;
  pid_t m_pid = -1;
};

TEST(GmsgUnits, TwoUnitsExchangeRequestsRepliesAndStatus) {
  Unit a("PELVAR_GMSG_TEST=0");
  const std::string port = a.NumberAfter("gmsg test: mailbox on 127.0.0.1:");
  ASSERT_FALSE(port.empty()) << a.Log();
  Unit b("PELVAR_GMSG_TEST=0 PELVAR_GMSG_TEST_PEER=127.0.0.1:" + port);
  EXPECT_TRUE(b.WaitFor("gmsg test: PONG \"ping 1\" from 127.0.0.1:" + port)) << b.Log();
  EXPECT_TRUE(b.WaitFor("gmsg test: status 2 for message 00150001 token 2")) << b.Log();
  EXPECT_TRUE(a.WaitFor("gmsg test: PING \"ping 1\" from 127.0.0.1:")) << a.Log();
  EXPECT_TRUE(a.WaitFor("Unhandled Message - Class: Test, Offset: 1")) << a.Log();

  // The header of the unit's reply, byte by byte.
  const U16 unitPort = static_cast<U16>(std::stoi(port));
  U16 back = 0;
  const int listener = RawListen(Loopback(), &back);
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

// Runs a shell command quietly; TRUE when it succeeded.
bool Shell(const std::string& command) { return pelvar_test_run(command, nullptr) == 0; }

// Two network namespaces joined by a veth pair, removed again at the end.
class VethPair {
 public:
  VethPair() {
    const std::string id = std::to_string(getpid() % 100000);
    nsA = "pelvar-gm" + id + "a";
    nsB = "pelvar-gm" + id + "b";
    ifA = "pvgm" + id + "a";
    ifB = "pvgm" + id + "b";
    net = "10.231." + std::to_string(getpid() % 250);
    ok = geteuid() == 0 && Shell("ip netns add " + nsA) && Shell("ip netns add " + nsB) &&
         Shell("ip link add " + ifA + " type veth peer name " + ifB) && Shell("ip link set " + ifA + " netns " + nsA) &&
         Shell("ip link set " + ifB + " netns " + nsB) && Shell("ip -n " + nsA + " addr add " + net + ".1/30 dev " + ifA) &&
         Shell("ip -n " + nsB + " addr add " + net + ".2/30 dev " + ifB) && Shell("ip -n " + nsA + " link set " + ifA + " up") &&
         Shell("ip -n " + nsB + " link set " + ifB + " up") && Shell("ip -n " + nsA + " link set lo up") &&
         Shell("ip -n " + nsB + " link set lo up");
  }
  ~VethPair() {
    Shell("ip netns del " + nsA);
    Shell("ip netns del " + nsB);
    Shell("ip link del " + ifA);
  }
  std::string nsA, nsB, ifA, ifB, net;
  bool ok = false;
};

TEST(GmsgUnits, TwoUnitsInTwoNetworkNamespaces) {
  VethPair veth;
  if (!veth.ok) GTEST_SKIP() << "network namespaces need root and ip netns";
  const std::string port = std::to_string(U_GMSG_u16ServicePort(SERVICE_CLASS_TEST));
  Unit a("PELVAR_NETIF=" + veth.ifA + " PELVAR_GMSG_TEST=" + port, veth.nsA);
  ASSERT_TRUE(a.WaitFor("gmsg test: mailbox on " + veth.net + ".1:" + port)) << a.Log();
  Unit b("PELVAR_NETIF=" + veth.ifB + " PELVAR_GMSG_TEST=" + port + " PELVAR_GMSG_TEST_PEER=" + veth.net + ".1:" + port,
         veth.nsB);
  EXPECT_TRUE(b.WaitFor("gmsg test: PONG \"ping 1\" from " + veth.net + ".1:" + port)) << b.Log();
  EXPECT_TRUE(b.WaitFor("gmsg test: status 2 for message 00150001")) << b.Log();
  EXPECT_TRUE(a.WaitFor("gmsg test: PING \"ping 1\" from " + veth.net + ".2:" + port)) << a.Log();
}

}  // namespace
