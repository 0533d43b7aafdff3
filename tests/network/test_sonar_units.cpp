// Two units of the program share 2D sonar: b takes a's 2D source, a
// multicasts its pings to b, b's ping task takes them, a third sender on
// the group from another address is ignored, and a control b changes on
// a's source changes a's setting without coming back to b. Side by side on
// the loopback interface (gmsg ports of their own), and, when the test may,
// in two network namespaces joined by a veth pair on the standard ports.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <sstream>
#include <vector>

#include "common/unit_process.h"
#include "network/t_sudp_out.h"
#include "sonar/u_ping.h"

namespace {

// A well-formed 2D ping, segmented, sent 40 times to the group from the
// address (bounded: 40 messages of a few datagrams).
void SendPingsFrom(const char* from, const char* interface, const char* group) {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_in self{};
  self.sin_family = AF_INET;
  self.sin_addr.s_addr = inet_addr(from);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&self), sizeof self), 0);
  in_addr out{};
  out.s_addr = inet_addr(interface);
  setsockopt(s, IPPROTO_IP, IP_MULTICAST_IF, &out, sizeof out);
  std::vector<U8> image(PING_IMAGE_HEADER_BYTES + 2500, 0x40);
  std::fill(image.begin(), image.begin() + PING_IMAGE_HEADER_BYTES, 0);
  image[4] = 2500 & 0xFF, image[5] = 2500 >> 8;
  image[20] = 26;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = inet_addr(group);
  to.sin_port = htons(50880);
  U8 datagram[SUDP_DATAGRAM_BYTES];
  for (U32 message = 0; message < 40; message++) {
    for (U32 part = 0; part < T_SUDP_OUT_u32PartsOf(static_cast<U32>(image.size())); part++) {
      T_SUDP_OUT_bMakeDatagram(image.data(), static_cast<U32>(image.size()), 1000 + message, part, datagram);
      sendto(s, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  close(s);
}

void ShareSonar(const Unit& a, const Unit& b, const std::string& addressOfA, const std::string& addressOfB) {
  ASSERT_TRUE(b.WaitFor("sonar test: taking 2D sonar from " + addressOfA)) << b.Log();
  ASSERT_TRUE(a.WaitFor("registered for source 0")) << a.Log() << "\n---- b:\n" << b.Log();
  ASSERT_TRUE(b.WaitFor("t_n_ping: source 0 connected to server " + addressOfA)) << b.Log();
  EXPECT_TRUE(b.WaitFor("t_net_ping_receive: network ping of source 0")) << b.Log() << "\n---- a:\n" << a.Log();
  // The control b changed reaches a's setting, and nothing comes back.
  EXPECT_TRUE(a.WaitFor("t_n_ping: SSNF = 37 from " + addressOfB)) << a.Log();
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_EQ(b.Log().find("YSNF = 37 from"), std::string::npos) << "no echo\n" << b.Log();
}

TEST(SonarUnits, TwoUnitsOnLoopbackShareSonarAndAThirdSenderIsIgnored) {
  const std::string portA = std::to_string(FreePort(SOCK_STREAM)), portB = std::to_string(FreePort(SOCK_STREAM));
  Unit a("PELVAR_SONAR_PORT=" + portA + " PELVAR_SONAR_PEER_PORT=" + portB);
  Unit b("PELVAR_SONAR_PORT=" + portB + " PELVAR_SONAR_PEER_PORT=" + portA +
         " PELVAR_SONAR_SERVER=127.0.0.1 PELVAR_SONAR_TEST_CONTROL=YSNF=37");
  ShareSonar(a, b, "127.0.0.1", "127.0.0.1");
  SendPingsFrom("127.0.0.2", "127.0.0.1", "239.0.0.1");
  EXPECT_TRUE(b.WaitFor("datagram from 127.0.0.2 on port 50880, not the server: ignored", 5000)) << b.Log();
}

TEST(SonarUnits, TwoUnitsInTwoNetworkNamespacesShareSonar) {
  VethPair veth;
  if (!veth.ok) GTEST_SKIP() << "network namespaces need root and ip netns";
  const std::string addressOfA = veth.net + ".1", addressOfB = veth.net + ".2";
  Unit a("PELVAR_NETIF=" + veth.ifA, veth.nsA);
  Unit b("PELVAR_NETIF=" + veth.ifB + " PELVAR_SONAR_SERVER=" + addressOfA + " PELVAR_SONAR_TEST_CONTROL=YSNF=37",
         veth.nsB);
  ShareSonar(a, b, addressOfA, addressOfB);
  // On the wire: only 1,040-byte datagrams from a to its 2D group (UDP
  // length 1,048), for four seconds.
  if (!Shell("command -v tshark")) return;
  const std::string capture = "/tmp/pelvar-sonar-tshark-" + std::to_string(getpid());
  // Braces: tshark's notes go nowhere, not into the capture.
  Shell("{ ip netns exec " + veth.nsA + " timeout 4 tshark -i " + veth.ifA +
        " -f 'udp port 50880' -T fields -e ip.src -e ip.dst -e udp.length > " + capture + " 2>/dev/null; }");
  const std::string seen = pelvar_test_read(capture);
  std::remove(capture.c_str());
  const std::string group = "239.0." + veth.net.substr(veth.net.rfind('.') + 1) + ".1";
  std::istringstream lines(seen);
  int n = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find('\t') == std::string::npos) continue;  // tshark's own notes
    EXPECT_EQ(line, addressOfA + "\t" + group + "\t1048");
    n++;
  }
  EXPECT_GT(n, 0) << "no datagram seen";
}

}  // namespace
