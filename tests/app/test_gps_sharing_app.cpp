// GPS sharing between units through the whole program: three network
// namespaces on one subnet (a bridge in A's, a veth pair from it to each of
// B's and C's), made and removed by the test (root only, skipped
// otherwise). A has a serial GPS on its internal port; B and C, without a
// receiver of their own, take the first GPS announced, A's, through the
// service directory, and B's position follows A's receiver. A sentence sent
// to B from C's address, which is not B's server, changes nothing. C killed,
// A drops it while B keeps receiving. Neither A nor B, both networked, has
// "GPS Receiver Override".
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app_support.h"
#include "common/gmsg_test.h"
#include "common/unit_process.h"
#include "pelvar_test.h"

namespace {

namespace fs = std::filesystem;

// A's namespace with a bridge, and B's and C's joined to it by veth pairs.
struct Subnet {
  Subnet() {
    const std::string id = std::to_string(getpid() % 100000);
    for (char c : {'a', 'b', 'c'}) ns.push_back("pelvar-gps" + id + c);
    bridge = "pvgb" + id;
    ifB = "pvgb" + id + "b";
    ifC = "pvgb" + id + "c";
    net = "10.237." + std::to_string(getpid() % 250);
    if (geteuid() != 0) return;
    ok = true;
    for (const std::string& n : ns) ok = ok && Shell("ip netns add " + n) && Shell("ip -n " + n + " link set lo up");
    ok = ok && Shell("ip -n " + ns[0] + " link add " + bridge + " type bridge") &&
         Shell("ip -n " + ns[0] + " addr add " + net + ".1/24 dev " + bridge) &&
         Shell("ip -n " + ns[0] + " link set " + bridge + " up");
    const std::string ends[2][2] = {{ifB, ns[1]}, {ifC, ns[2]}};
    int host = 2;
    for (const auto& e : ends) {
      const std::string peer = e[0] + "x";
      ok = ok && Shell("ip link add " + e[0] + " type veth peer name " + peer) &&
           Shell("ip link set " + e[0] + " netns " + e[1]) && Shell("ip link set " + peer + " netns " + ns[0]) &&
           Shell("ip -n " + ns[0] + " link set " + peer + " master " + bridge) &&
           Shell("ip -n " + ns[0] + " link set " + peer + " up") &&
           Shell("ip -n " + e[1] + " addr add " + net + "." + std::to_string(host++) + "/24 dev " + e[0]) &&
           Shell("ip -n " + e[1] + " link set " + e[0] + " up");
    }
  }
  ~Subnet() {
    for (const std::string& n : ns) Shell("ip netns del " + n);
  }
  std::vector<std::string> ns;
  std::string bridge, ifB, ifC, net;
  bool ok = false;
};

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

// A base whose unit has its own id ("SMAC"), as real units have their MACs.
std::string Base(U32 u32Mac) {
  char tmpl[] = "/tmp/pelvar-gps-XXXXXX";
  const std::string base = mkdtemp(tmpl);
  fs::create_directories(base + "/board");
  EXPECT_TRUE(WriteUnitSettings(base, {{"SMAC", u32Mac}})) << base;
  return base;
}

std::unique_ptr<AppProcess> Start(const std::string& base, const std::string& netif, const std::string& ns,
                                  const char* watch) {
  setenv("PELVAR_NETIF", netif.c_str(), 1);
  if (watch) setenv("PELVAR_WATCH", watch, 1);
  auto app = std::make_unique<AppProcess>(base, "nodisclaimer splash_ms 1000", ns);
  unsetenv("PELVAR_NETIF");
  unsetenv("PELVAR_WATCH");
  return app;
}

// The Nav tab of a unit past its first start holds no "GPS Receiver Override".
void NoOverrideMenu(AppProcess& app, const char* who) {
  ASSERT_TRUE(AppOpenMainMenuAfterFirstStart(app)) << who << app.Output();
  ASSERT_TRUE(AppNavTabs(app)) << who << app.Output();
  const int tabs = AppSonarTab(app) ? 2 : 1;
  for (int i = 0; i < tabs; i++) {
    app.Tap(APP_KEY_RIGHT);
    AppSleep(400);
  }
  EXPECT_FALSE(AppSelectMenuRow(app, "GPS Receiver Override", 20)) << who;
  KeepPng(app, std::string("gps_sharing_nav_tab_") + who + ".png");
  for (int i = 0; i < 3; i++) {
    app.Tap(APP_KEY_EXIT);
    AppSleep(400);
  }
}

}  // namespace

TEST(GpsSharingApp, ClientsFollowTheServersReceiverAndOnlyIt) {
  Subnet net;
  if (!net.ok) GTEST_SKIP() << "network namespaces need root and ip netns";
  const std::string addressOfA = net.net + ".1", addressOfB = net.net + ".2", addressOfC = net.net + ".3";
  const std::string baseA = Base(0x0A0A01), baseB = Base(0x0B0B02), baseC = Base(0x0C0C03);
  AppSerialLine uart1(baseA + "/board/dev/ttyO1", baseA + "/peer1");
  ASSERT_TRUE(uart1.Open(10000));
  auto a = Start(baseA, net.bridge, net.ns[0], nullptr);
  auto b = Start(baseB, net.ifB, net.ns[1], "ILTD");
  ASSERT_TRUE(a->OpenKeypad());
  ASSERT_TRUE(b->OpenKeypad());
  auto fix = [](const char* lat) {
    return AppNmeaSentence(std::string("GPRMC,123519,A,") + lat + ",N,12220.7500,W,5.0,51.0,150524,15.2,E") +
           AppNmeaSentence(std::string("GPGGA,123519,") + lat + ",N,12220.7500,W,1,08,0.9,12.0,M,-19.6,M,,");
  };
  // A announces its internal receiver once it reads it; B registers with
  // it and its position follows A's receiver.
  ASSERT_TRUE(WaitFor(
      [&] {
        uart1.Answer(38400, fix("4733.9700"));
        AppSleep(300);
        return Logged(*b, "T_SLP_CLIENT: register GPS " + addressOfA + ":50560", 0);
      },
      120000))
      << b->Output();
  ASSERT_TRUE(WaitFor(
      [&] {
        uart1.Answer(38400, fix("4734.9700"));
        AppSleep(300);
        return Logged(*b, "watch ILTD = 47.58283", 0);
      },
      120000))
      << a->Output() << "\n---- b:\n" << b->Output();
  ASSERT_TRUE(WaitFor(
      [&] {
        uart1.Answer(38400, fix("4735.9700"));
        AppSleep(300);
        return Logged(*b, "watch ILTD = 47.599", 0);
      },
      30000))
      << b->Output();

  // A sentence from C's address, not B's server: ignored.
  const U32 ipB = inet_addr(addressOfB.c_str()), ipC = inet_addr(addressOfC.c_str());
  const std::string spoof = AppNmeaSentence("GPRMC,123520,A,1000.0000,N,01000.0000,E,5.0,51.0,150524,15.2,E");
  ASSERT_TRUE(InNamespace(net.ns[2], [&] {
    const int fd = RawConnect(ipB, 50560);
    if (fd < 0) return false;
    Bytes wire = WireHeader(0x160004, 0, static_cast<U32>(spoof.size() + 1), ipC, 50560, ipB, 50560, 0, GMSG_NO_TOKEN);
    wire.insert(wire.end(), spoof.begin(), spoof.end());
    wire.push_back(0);
    const bool sent = send(fd, wire.data(), wire.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(wire.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // read before the close
    close(fd);
    return sent;
  })) << "C's namespace could not send";
  EXPECT_TRUE(Logged(*b, "T_NMEA: GPS sentence from " + addressOfC + ", not the server in use: ignored", 20000))
      << b->Output();

  // C takes A's GPS too, then is killed: A drops it, B keeps receiving.
  auto c = Start(baseC, net.ifC, net.ns[2], "ILTD");
  ASSERT_TRUE(WaitFor(
      [&] {
        uart1.Answer(38400, fix("4736.9700"));
        AppSleep(300);
        return Logged(*c, "watch ILTD = 47.616", 0) && Logged(*b, "watch ILTD = 47.616", 0);
      },
      120000))
      << c->Output() << "\n---- b:\n" << b->Output();
  EXPECT_EQ(b->Output().find("watch ILTD = 10"), std::string::npos) << "the spoofed position";
  const size_t beforeKill = a->Output().size();
  c->Stop(SIGKILL);
  EXPECT_TRUE(WaitFor(
      [&] {
        uart1.Answer(38400, fix("4737.9700"));
        AppSleep(300);
        const std::string out = a->Output();
        return out.find("T_NMEA: GPS client " + addressOfC + " dropped", beforeKill) != std::string::npos ||
               out.find("T_NMEA_bHandlePeerDisconnect: Client connection lost!", beforeKill) != std::string::npos;
      },
      60000))
      << a->Output();
  // Which way A found out: the closed connection or the failed sends.
  RecordProperty("client_dropped_by",
                 a->Output().find("T_NMEA: GPS client " + addressOfC + " dropped", beforeKill) != std::string::npos
                     ? "failed sends"
                     : "closed connection");
  EXPECT_TRUE(WaitFor(
      [&] {
        uart1.Answer(38400, fix("4738.9700"));
        AppSleep(300);
        return Logged(*b, "watch ILTD = 47.649", 0);
      },
      30000))
      << b->Output();
  EXPECT_EQ(a->Output().find("T_NMEA: GPS client " + addressOfB + " dropped"), std::string::npos) << a->Output();

  NoOverrideMenu(*a, "a");
  NoOverrideMenu(*b, "b");
  EXPECT_EQ(b->Stop(), 2) << b->Output();
  EXPECT_EQ(a->Stop(), 2) << a->Output();
  std::error_code ec;
  for (const std::string& base : {baseA, baseB, baseC}) fs::remove_all(base, ec);
}
