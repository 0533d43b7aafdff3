// Two units of the program share 2D sonar: b takes a's 2D source, a
// multicasts its pings to b, b's ping task takes them, a third sender on
// the group from another address is ignored, and a control b changes on
// a's source changes a's setting without coming back to b. In two network
// namespaces joined by a veth pair on the standard ports (b takes the first
// 2D source announced, a's, through the service directory); a third unit on
// a bridge with them, whose pings, control changes, temperatures and
// requests from beyond the subnet are all ignored. Root only.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "common/gmsg_ids.h"
#include "common/gmsg_test.h"
#include "common/unit_process.h"
#include "graphics/u_view.h"
#include "network/t_sudp_out.h"
#include "sonar/u_ping.h"

namespace {

// A well-formed 2D ping, segmented, sent 40 times to the group from the
// address (bounded: 40 messages of a few datagrams). FALSE when the socket
// cannot be had.
bool SendPingsFrom(const char* from, const char* interface, const char* group) {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) return false;
  sockaddr_in self{};
  self.sin_family = AF_INET;
  self.sin_addr.s_addr = inet_addr(from);
  if (bind(s, reinterpret_cast<sockaddr*>(&self), sizeof self) != 0) {
    close(s);
    return false;
  }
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
  return true;
}

// A base with the unit's id ("SMAC"; units are told apart by it, as real
// units by their MACs), given to the unit as its PELVAR_CWD. bNetworked:
// the unit has been on a network ("SFEF"), so without a transducer of its
// own (fake_transducer) it runs normally and takes the first 2D source
// announced.
std::string UnitBase(U32 u32Mac, bool bNetworked) {
  char tmpl[] = "/tmp/pelvar-sonarunit-XXXXXX";
  const std::string base = mkdtemp(tmpl);
  std::filesystem::create_directories(base + "/board");
  std::vector<std::pair<std::string, U32>> values = {{"SMAC", u32Mac}};
  if (bNetworked) values.push_back({"SFEF", 1});
  EXPECT_TRUE(WriteUnitSettings(base, values)) << base;
  return base;
}

// A folder removed when it goes out of scope (after the unit declared later).
struct FolderRemovedAtEnd {
  std::string path;
  ~FolderRemovedAtEnd() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

void ShareSonar(const Unit& a, const Unit& b, const std::string& addressOfA, const std::string& addressOfB) {
  // b takes the first 2D source announced, a's, through its service.
  ASSERT_TRUE(b.WaitFor("T_SLP_CLIENT: register 2D sonar " + addressOfA + ":50688", 90000)) << b.Log();
  ASSERT_TRUE(a.WaitFor("registered for source 0")) << a.Log() << "\n---- b:\n" << b.Log();
  ASSERT_TRUE(b.WaitFor("t_n_ping: source 0 connected to server " + addressOfA)) << b.Log();
  EXPECT_TRUE(b.WaitFor("t_net_ping_receive: network ping of source 0")) << b.Log() << "\n---- a:\n" << a.Log();
  // The control b changed reaches a's setting, and nothing comes back.
  EXPECT_TRUE(a.WaitFor("t_n_ping: SSNF = 37 from " + addressOfB)) << a.Log();
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  // A connection made again (b's run start detects its transducer anew)
  // brings a's settings as they stand, 37 among them: that is no echo.
  const std::string log = b.Log();
  const size_t set = log.find("sonar test: YSNF set to 37");
  ASSERT_NE(set, std::string::npos) << log;
  const size_t again = log.find("connected to server", set);
  const size_t echo = log.find("YSNF = 37 from", set);
  EXPECT_TRUE(echo == std::string::npos || (again != std::string::npos && echo > again)) << "no echo\n" << log;
}

TEST(SonarUnits, TwoUnitsInTwoNetworkNamespacesShareSonar) {
  VethPair veth;
  if (!veth.ok) GTEST_SKIP() << "network namespaces need root and ip netns";
  const std::string addressOfA = veth.net + ".1", addressOfB = veth.net + ".2";
  const FolderRemovedAtEnd baseA{UnitBase(0x0A0A01, false)}, baseB{UnitBase(0x0B0B02, true)};
  Unit a("PELVAR_CWD=" + baseA.path + " PELVAR_NETIF=" + veth.ifA, veth.nsA);
  Unit b("PELVAR_CWD=" + baseB.path + " PELVAR_NETIF=" + veth.ifB + " PELVAR_SONAR_TEST_CONTROL=YSNF=37", veth.nsB,
         "fake_transducer");
  ShareSonar(a, b, addressOfA, addressOfB);
  // On the wire: only 1,040-byte datagrams from a to its 2D group (UDP
  // length 1,048), for four seconds.
  if (!Shell("command -v tshark")) return;
  const std::string capture = "/tmp/pelvar-sonar-tshark-" + std::to_string(getpid());
  // Wireshark's capture engine (dumpcap, tshark's own, which starts at
  // once where tshark's dissectors took more than its 40 s to load on a
  // busy machine) writes the four seconds to a file, counted from when it
  // runs; tshark then reads the file. Braces: the tools' notes go nowhere.
  // timeout ends a capture that never does.
  const std::string pcap = capture + ".pcap";
  Shell("{ ip netns exec " + veth.nsA + " timeout -k 3 60 dumpcap -q -a duration:4 -i " + veth.ifA +
        " -f 'udp port 50880' -w " + pcap + " 2>/dev/null; }");
  Shell("{ tshark -r " + pcap + " -T fields -e ip.src -e ip.dst -e udp.length > " + capture + " 2>/dev/null; }");
  const std::string seen = pelvar_test_read(capture);
  std::remove(capture.c_str());
  std::remove(pcap.c_str());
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



// A gmsg message {version 1, words} from the address to the unit's port,
// over a connection of its own; FALSE when it could not be sent.
bool SendGmsg(U32 from, U32 to, U16 port, U32 id, std::vector<U32> words) {
  const int fd = RawConnect(to, port, from);
  if (fd < 0) return false;
  words.insert(words.begin(), 1u);
  Bytes wire = WireHeader(id, 0, static_cast<U32>(4 * words.size()), from, 0, to, port, 0, GMSG_NO_TOKEN);
  for (U32 v : words)
    for (int i = 0; i < 4; ++i) wire.push_back(static_cast<U8>(v >> (8 * i)));
  const bool sent = send(fd, wire.data(), wire.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(wire.size());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // read before the close
  close(fd);
  return sent;
}

// Runs the steps in a child process inside the namespace; whether all went.
bool InNamespace(const std::string& ns, const std::function<bool()>& steps) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(("/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
    _exit(fd >= 0 && setns(fd, CLONE_NEWNET) == 0 && steps() ? 0 : 1);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SonarUnits, AThirdUnitOnTheNetworkIsIgnored) {
  BridgedUnits lan(3, "su", "10.232." + std::to_string(getpid() % 250));
  if (!lan.ok) GTEST_SKIP() << "network namespaces need root and ip netns";
  const std::string addressOfA = lan.Address(1), addressOfB = lan.Address(2), addressOfC = lan.Address(3);
  // c also has an address beyond the subnet, which a can answer.
  const std::string beyond = "10.233." + lan.net.substr(lan.net.rfind('.') + 1) + ".3";
  ASSERT_TRUE(Shell("ip -n " + lan.names[2] + " addr add " + beyond + "/24 dev " + lan.interfaces[2]));
  ASSERT_TRUE(Shell("ip -n " + lan.names[0] + " route add " + beyond + "/32 dev " + lan.interfaces[0]));
  const FolderRemovedAtEnd baseA{UnitBase(0x0A0A01, false)}, baseB{UnitBase(0x0B0B02, true)};
  Unit a("PELVAR_CWD=" + baseA.path + " PELVAR_NETIF=" + lan.interfaces[0], lan.names[0]);
  Unit b("PELVAR_CWD=" + baseB.path + " PELVAR_NETIF=" + lan.interfaces[1], lan.names[1], "fake_transducer");
  ASSERT_TRUE(b.WaitFor("t_n_ping: source 0 connected to server " + addressOfA)) << b.Log() << "\n---- a:\n" << a.Log();
  ASSERT_TRUE(b.WaitFor("t_net_ping_receive: network ping of source 0")) << b.Log();

  const std::string group = "239.0." + lan.net.substr(lan.net.rfind('.') + 1) + ".1";
  const U32 ipA = inet_addr(addressOfA.c_str()), ipB = inet_addr(addressOfB.c_str()), ipC = inet_addr(addressOfC.c_str()),
            ipBeyond = inet_addr(beyond.c_str());
  ASSERT_TRUE(InNamespace(lan.names[2], [&] {
    return SendPingsFrom(addressOfC.c_str(), addressOfC.c_str(), group.c_str()) &&
           // b's control, as if from its server; a's setting, as if from a client.
           SendGmsg(ipC, ipB, 50688, GMSG_ID_SONAR_CONTROL_CHANGE, {FCID("SSNF"), 77, 1}) &&
           SendGmsg(ipC, ipA, 50688, GMSG_ID_SONAR_CONTROL_CHANGE, {FCID("YSNF"), 78, 0}) &&
           // b's Temp.1, as if from a server it asked.
           SendGmsg(ipC, ipB, 50624, GMSG_ID_TEMP_RECEIVE_DATA, {0, 0x41C80000u}) &&
           // Requests from beyond the subnet.
           SendGmsg(ipBeyond, ipA, 50688, GMSG_ID_SONAR_REQUEST_DATA, {1, 55000, 0}) &&
           SendGmsg(ipBeyond, ipA, 50624, GMSG_ID_TEMP_REQUEST_DATA, {1, 0});
  })) << "the third unit could not send";

  EXPECT_TRUE(b.WaitFor("datagram from " + addressOfC + " on port 50880, not the server: ignored", 5000)) << b.Log();
  EXPECT_TRUE(b.WaitFor("control change from " + addressOfC + ", neither server nor client: ignored", 5000)) << b.Log();
  EXPECT_TRUE(a.WaitFor("control change from " + addressOfC + ", neither server nor client: ignored", 5000)) << a.Log();
  EXPECT_TRUE(b.WaitFor("Temp.1 from " + addressOfC + ", not its server: ignored", 5000)) << b.Log();
  EXPECT_TRUE(a.WaitFor("sonar request from " + beyond + ", not on the local subnet: ignored", 5000)) << a.Log();
  EXPECT_TRUE(a.WaitFor("T_TEMP_bHandleNewDataRequest: request from " + beyond + ", not on the local subnet: ignored",
                        5000))
      << a.Log();
  EXPECT_EQ(b.Log().find("= 77 from"), std::string::npos) << b.Log();
  EXPECT_EQ(a.Log().find("= 78 from"), std::string::npos) << a.Log();
  // b kept its server.
  EXPECT_EQ(b.Log().find("sonar source lost"), std::string::npos) << b.Log();
}


// The stand-in rotating 360 unit (tools/sonar360) run in the background,
// its output in a file; ended at the end of the test. env: its environment
// (the SLP port).
class StandIn360 {
 public:
  StandIn360(const std::string& env, const std::string& args) {
    m_log = "/tmp/pelvar-sonar360-" + std::to_string(getpid()) + ".log";
    const std::string command = "exec env " + env + " " PELVAR_SONAR360 " " + args + " >'" + m_log + "' 2>&1";
    m_pid = fork();
    if (m_pid == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), (char*)nullptr);
      _exit(127);
    }
  }
  ~StandIn360() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
    std::remove(m_log.c_str());
  }
  std::string Log() const { return pelvar_test_read(m_log); }
  bool WaitFor(const std::string& text, int ms) const {
    for (int i = 0; i < ms / 50; ++i) {
      if (Log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string m_log;
  pid_t m_pid = -1;
};

// EXIT until the unit has left the first start's quick setup, then VIEW
// until it shows the 360 view or one of its splits (each press looked at
// in the log; bounded in presses and time).
bool ShowsASweepingView(const Unit& u) {
  bool left = false;
  for (int i = 0; i < 20 && !left; i++) left = u.Tap(30) && u.WaitFor("start-up: quick setup left", 2000);
  if (!left) return false;
  const auto sweeping = [&] {
    const std::string log = u.Log();
    const size_t at = log.rfind("view task: view ");
    if (at == std::string::npos) return false;
    const int view = atoi(log.c_str() + at + 16);
    return view == SONAR_PPI_DISPLAY_VIEW_PRIORITY || view == SONAR_PPI_PLUS_2D_VIEW_PRIORITY ||
           view == SONAR_PPI_PLUS_CHART_VIEW_PRIORITY;
  };
  for (int i = 0; i < 30; i++) {
    if (sweeping()) return true;
    const size_t before = u.Log().size();
    if (!u.Tap(28)) return false;
    for (int wait = 0; wait < 80 && u.Log().find("view task: view ", before) == std::string::npos; wait++)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return sweeping();
}

// The unit finds the stand-in as it finds a rotating sonar module: by its
// announcement in the service directory (on an SLP port of the test's own,
// on loopback; the stand-in on an address of its own), takes the first 360
// source announced at its first start and registers at the address and
// port the announcement gives.
TEST(SonarUnits, TakesTheRotatingSonarOfAStandInUnitDeployedFromHere) {
  const std::string portOfUnit = std::to_string(FreePort(SOCK_STREAM)), portOf360 = std::to_string(FreePort(SOCK_STREAM));
  const std::string slp = "PELVAR_SLP_PORT=" + std::to_string(FreePort(SOCK_DGRAM));
  StandIn360 pod(slp, "--address 127.0.0.2 --port " + portOf360 + " --deploy-ms 1000 --seconds 120");
  ASSERT_TRUE(pod.WaitFor("sonar360: serving the rotating sonar at 127.0.0.2", 5000)) << pod.Log();
  ASSERT_TRUE(pod.WaitFor("sonar360: announcing service:sonar360Stream.dravelkin://127.0.0.2:" + portOf360 + "/base", 5000))
      << pod.Log();
  Unit b(slp + " PELVAR_SONAR_PORT=" + portOfUnit + " PELVAR_SONAR_TEST_CONTROL=YMDR=1");
  ASSERT_TRUE(b.WaitFor("T_SLP_CLIENT_vUpdateMenus: found (service=sonar360Stream),(instance=base),(address=127.0.0.2)",
                        60000))
      << b.Log() << "\n---- 360:\n" << pod.Log();
  EXPECT_TRUE(b.WaitFor("T_SLP_CLIENT: register 360 sonar 127.0.0.2:" + portOf360, 30000)) << b.Log();
  ASSERT_TRUE(b.WaitFor("t_n_ping: source 3 connected to server 127.0.0.2")) << b.Log() << "\n---- 360:\n" << pod.Log();
  EXPECT_TRUE(pod.WaitFor("sonar360: client 127.0.0.1 registered", 1000)) << pod.Log();
  // The deploy request reaches the unit, which answers deployed after its
  // delay; then its pings are taken.
  EXPECT_TRUE(pod.WaitFor("sonar360: deployed", 10000)) << pod.Log() << "\n---- b:\n" << b.Log();
  // b has a transducer of its own, whose 2D view it shows first; the
  // rotating sonar's pings feed only its sweeping views: b is put into one
  // as a person does, out of the first start's quick setup, then VIEW.
  ASSERT_TRUE(ShowsASweepingView(b)) << b.Log();
  EXPECT_TRUE(b.WaitFor("t_net_ping_receive: network ping of source 3 beam", 15000)) << b.Log() << "\n---- 360:\n"
                                                                                        << pod.Log();
  EXPECT_EQ(b.Log().find("sonar source lost"), std::string::npos) << b.Log();
}

}  // namespace
