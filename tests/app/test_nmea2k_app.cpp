// The NMEA 2000 gateway through the whole program: the test plays the
// gateway, sending its 96-byte datagrams to the unit's port on loopback
// (PELVAR_NMEA2K_PORT, one port per test process), or, as root, over a veth
// pair into a network namespace the test makes and removes; every send loop
// is bounded in count and time. In the simulator the unit makes the values
// itself.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "common/unit_process.h"
#include "app_support.h"
#include "graphics/g_fonts.h"
#include "nmea/datadict_ids.h"
#include "pelvar_nmea2k.h"
#include "pelvar_test.h"

namespace {

// The gateway's side: datagrams to the unit's port on 127.0.0.1.
class Gateway {
 public:
  // To the unit's address, or as a broadcast to its subnet (127.255.255.255).
  explicit Gateway(bool bBroadcast = false)
      : m_port(static_cast<unsigned short>(41000 + getpid() % 20000)), m_fd(socket(AF_INET, SOCK_DGRAM, 0)),
        m_to(bBroadcast ? 0x7FFFFFFFu : INADDR_LOOPBACK) {
    setenv("PELVAR_NMEA2K_PORT", std::to_string(m_port).c_str(), 1);
    const int one = 1;
    if (bBroadcast) setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
  }
  ~Gateway() {
    unsetenv("PELVAR_NMEA2K_PORT");
    if (m_fd >= 0) close(m_fd);
  }
  void Send(const PelvarN2kDatagram& d) {
    const auto b = d.Bytes();
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(m_port);
    a.sin_addr.s_addr = htonl(m_to);
    sendto(m_fd, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  void Heartbeat() {
    PelvarN2kDatagram d;
    d.id = DI_MAX;
    d.value = NMEA2K_HEARTBEAT_VALUE;
    Send(d);
  }
  void Depth(float metres) {
    PelvarN2kDatagram d;
    d.value = PelvarN2kDatagram::Float(metres);
    Send(d);
  }
  static constexpr unsigned NMEA2K_HEARTBEAT_VALUE = 0xAA55A55Au;

 private:
  unsigned short m_port;
  int m_fd;
  unsigned m_to;
};

bool Shown16(AppProcess& app, const char* text) {
  Picture p;
  unsigned x = 0, row = 0;
  return ShownPicture(app, &p) && FindText(p, text, &x, &row, std_16x17_font_def_ptr);
}

// Past the first start's quick setup to the main menu's first tab,
// "Alarms": EXIT, MENU, MENU, until the tab shows the text (keeping the
// gateway alive with keep()); at most three rounds, each left with EXITs
// when the text did not come.
template <typename F>
bool OpenAlarmsTabShowing(AppProcess& app, const char* text, F keep) {
  for (int round = 0; round < 3; ++round) {
    for (int code : {APP_KEY_EXIT, APP_KEY_MENU, APP_KEY_MENU}) {
      if (!app.Tap(code)) return false;
      AppSleep(400);
    }
    if (WaitFor(
            [&] {
              keep();
              AppSleep(200);
              return Shown16(app, text);
            },
            10000))
      return true;
    for (int i = 0; i < 3; ++i) {
      app.Tap(APP_KEY_EXIT);
      AppSleep(300);
    }
  }
  return false;
}

}  // namespace

TEST(Nmea2kApp, GatewayBringsTheAlarmMenusAndTheyGoWithItsHeartbeat) {
  const std::string base = pelvar_test_base();
  Gateway gw;
  setenv("PELVAR_WATCH", "SNID", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "system started", 30000)) << app.Output();
  ASSERT_TRUE(Logged(app, "NMEA 2000: receiving gateway broadcasts", 30000)) << app.Output();
  // At most 150 sends of a depth and a heartbeat, 200 ms apart.
  int sends = 0;
  ASSERT_TRUE(WaitFor(
      [&] {
        if (sends++ < 150) {
          gw.Depth(12.5f);
          gw.Heartbeat();
        }
        AppSleep(200);
        return Logged(app, "watch SNID = 1", 0);
      },
      40000))
      << app.Output();
  ASSERT_TRUE(OpenAlarmsTabShowing(app, "NMEA2K Depth", [&] { gw.Heartbeat(); })) << app.Output();
  EXPECT_TRUE(Shown16(app, "NMEA2K Engine"));
  KeepPng(app, "nmea2k_alarm_menus.png");
  // The gateway falls silent: 5 s later its data is gone, and with it the menus.
  EXPECT_TRUE(Logged(app, "watch SNID = 0", 30000)) << app.Output();
  EXPECT_TRUE(WaitFor([&] { return !Shown16(app, "NMEA2K Depth"); }, 20000)) << app.Output();
  KeepPng(app, "nmea2k_alarm_menus_gone.png");
  EXPECT_EQ(app.Stop(), 2);
}

// The gateway broadcasts to the subnet, as a real one does.
TEST(Nmea2kApp, ChosenGpsDeviceWritesItsFixThroughTheNmea2kPort) {
  const std::string base = pelvar_test_base();
  Gateway gw(true);
  setenv("PELVAR_WATCH", "ILTD,ILND,ISOG", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(app.OpenKeypad());
  ASSERT_TRUE(Logged(app, "NMEA 2000: receiving gateway broadcasts", 30000)) << app.Output();
  const std::string gps = "GW\nBRW,GPS2000,Instance 0\n1011020060";
  const auto send = [&](unsigned id, unsigned value, unsigned char type) {
    PelvarN2kDatagram d;
    d.id = id;
    d.value = value;
    d.dataType = type;
    d.source = gps;
    gw.Send(d);
  };
  int sends = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        if (sends++ < 150) {
          send(DI_SPEED_OVER_GROUND_GPS_SPEED, PelvarN2kDatagram::Float(36.0f), 28);
          send(DI_COURSE_OVER_GROUND_TRUE, PelvarN2kDatagram::Float(90.0f), 28);
          send(DI_POSITION_1, PelvarN2kDatagram::Float(26.30124f), 28);
          send(DI_POSITION_2, PelvarN2kDatagram::Float(-78.47445f), 28);
          send(DI_CURRENT_LOCAL_DATE, static_cast<unsigned>(time(nullptr)), 30);
        }
        AppSleep(200);
        return Logged(app, "watch ILTD = 26.30", 0) && Logged(app, "watch ILND = -78.47", 0) &&
               (Logged(app, "watch ISOG = 9.9", 0) || Logged(app, "watch ISOG = 10", 0));
      },
      45000))
      << app.Output();
  EXPECT_EQ(app.Stop(), 2);
}

TEST(Nmea2kApp, SimulatorMakesTheInstrumentValues) {
  const std::string base = pelvar_test_base();
  Gateway gw;  // its port, so that units side by side do not meet
  setenv("PELVAR_WATCH", "CSIM,SNID", 1);
  AppProcess app(base, "fake_transducer nodisclaimer");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  EXPECT_TRUE(Logged(app, "watch CSIM = 1", 30000)) << app.Output();
  EXPECT_TRUE(Logged(app, "NMEA 2000 simulation: SIMUDATA depth 5.", 30000)) << app.Output();
  // The value is read back through the store, which a busy unit fills a
  // few steps late: any step of the second engine's sweep, 2,600 rpm up by
  // 10 a step, is right; a value off the sweep is not.
  {
    const std::string out = app.Output();
    const size_t at = out.find("NMEA 2000 simulation: SIMUDATA");
    const std::string engine = "engine 2 at ";
    const size_t rpmAt = at == std::string::npos ? at : out.find(engine, at);
    ASSERT_NE(rpmAt, std::string::npos) << out;
    const int rpm = std::atoi(out.c_str() + rpmAt + engine.size());
    EXPECT_GE(rpm, 2600) << out;
    EXPECT_LE(rpm, 4400) << out;
    EXPECT_EQ(rpm % 10, 0) << out;
  }
  EXPECT_TRUE(Logged(app, "watch SNID = 1", 30000)) << app.Output();
  EXPECT_EQ(app.Stop(), 2);
}

namespace {

// The unit's namespace and the veth pair to it, removed at the end: the unit
// has net.1/24; the test's end has net.2 (the gateway) and an address of
// another subnet, which the unit's namespace has a route to.
struct GatewayLan {
  GatewayLan() {
    const std::string id = std::to_string(getpid() % 100000);
    ns = "pelvar-n2k" + id;
    unitIf = "pvnk" + id + "u";
    testIf = "pvnk" + id + "t";
    const std::string third = std::to_string(getpid() % 250);
    net = "10.238." + third;
    other = "10.239." + third;
    ok = geteuid() == 0 && Shell("ip netns add " + ns) &&
         Shell("ip link add " + unitIf + " type veth peer name " + testIf) &&
         Shell("ip link set " + unitIf + " netns " + ns) && Shell("ip addr add " + net + ".2/24 dev " + testIf) &&
         Shell("ip addr add " + other + ".2/24 dev " + testIf) && Shell("ip link set " + testIf + " up") &&
         Shell("ip -n " + ns + " addr add " + net + ".1/24 dev " + unitIf) &&
         Shell("ip -n " + ns + " link set " + unitIf + " up") && Shell("ip -n " + ns + " link set lo up") &&
         Shell("ip -n " + ns + " route add " + other + ".0/24 dev " + unitIf);
  }
  ~GatewayLan() {
    Shell("ip netns del " + ns);
    Shell("ip link del " + testIf);
  }
  std::string ns, unitIf, testIf, net, other;
  bool ok = false;
};

// Depth datagrams from the address `from` to `to`, port `port`.
void SendDepth(const std::string& from, const std::string& to, unsigned short port, bool bBroadcast) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  const int one = 1;
  if (bBroadcast) setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
  sockaddr_in self{};
  self.sin_family = AF_INET;
  self.sin_addr.s_addr = inet_addr(from.c_str());
  bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof self);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = inet_addr(to.c_str());
  PelvarN2kDatagram d;
  d.value = PelvarN2kDatagram::Float(7.5f);
  const auto b = d.Bytes();
  sendto(fd, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  close(fd);
}

}  // namespace

// A gateway off the unit's subnet is not heard; one on it is, by broadcast.
TEST(Nmea2kApp, OnlyTheUnitsSubnetIsHeard) {
  GatewayLan lan;
  if (!lan.ok) GTEST_SKIP() << "needs root to make a network namespace";
  const std::string base = pelvar_test_base();
  setenv("PELVAR_NETIF", lan.unitIf.c_str(), 1);
  setenv("PELVAR_WATCH", "SNID", 1);
  AppProcess app(base, "nodisclaimer splash_ms 1000", lan.ns);
  unsetenv("PELVAR_NETIF");
  unsetenv("PELVAR_WATCH");
  ASSERT_TRUE(Logged(app, "NMEA 2000: receiving gateway broadcasts on port 60000", 60000)) << app.Output();
  // 20 datagrams from the other subnet, 200 ms apart: nothing.
  for (int i = 0; i < 20; ++i) {
    SendDepth(lan.other + ".2", lan.net + ".1", 60000, false);
    AppSleep(200);
  }
  EXPECT_TRUE(Logged(app, "NMEA 2000: datagram from " + lan.other + ".2, off the unit's subnet: ignored", 5000))
      << app.Output();
  EXPECT_FALSE(Logged(app, "watch SNID = 1", 500)) << app.Output();
  int sends = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        if (sends++ < 150) SendDepth(lan.net + ".2", lan.net + ".255", 60000, true);
        AppSleep(200);
        return Logged(app, "watch SNID = 1", 0);
      },
      40000))
      << app.Output();
  EXPECT_EQ(app.Stop(), 2);
}
