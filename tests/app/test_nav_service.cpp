// The navigation data service of the whole program: in a network namespace
// whose interface (named by PELVAR_NETIF) gets its address only 5 s after
// start, nothing listens on port 50816 before and the service does after; a
// request for navigation data from the other end of the veth pair is
// refused with status 0x1A0001 until waypoints are shared; SIGTERM still
// ends the program with status 2 after every task answered. Root only
// (skipped otherwise).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app_support.h"
#include "common/gmsg_test.h"
#include "common/unit_process.h"
#include "pelvar_test.h"

namespace {

// One namespace for the unit with its end of a veth pair, the other end left
// in the test's own namespace; removed again at the end.
struct LateNetwork {
  LateNetwork() {
    const std::string id = std::to_string(getpid() % 100000);
    ns = "pelvar-nv" + id;
    unitIf = "pvnv" + id + "u";
    testIf = "pvnv" + id + "t";
    net = "10.232." + std::to_string(getpid() % 250);
    ok = geteuid() == 0 && Shell("ip netns add " + ns) &&
         Shell("ip link add " + unitIf + " type veth peer name " + testIf) &&
         Shell("ip link set " + unitIf + " netns " + ns) && Shell("ip addr add " + net + ".2/30 dev " + testIf) &&
         Shell("ip link set " + testIf + " up") && Shell("ip -n " + ns + " link set " + unitIf + " up") &&
         Shell("ip -n " + ns + " link set lo up");
  }
  ~LateNetwork() {
    Shell("ip netns del " + ns);
    Shell("ip link del " + testIf);
  }
  bool Listening() const {
    std::string out;
    pelvar_test_run("ip netns exec " + ns + " ss -Hltn 'sport = :50816'", &out);
    return out.find("50816") != std::string::npos;
  }
  std::string ns, unitIf, testIf, net;
  bool ok = false;
};

U32 Get32(const Bytes& b, size_t at) {
  return (U32)b[at] | (U32)b[at + 1] << 8 | (U32)b[at + 2] << 16 | (U32)b[at + 3] << 24;
}

}  // namespace

TEST(NavService, RegisteredWhenTheAddressComesAndRefusesRequests) {
  LateNetwork lan;
  if (!lan.ok) GTEST_SKIP() << "needs root to make a network namespace";
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  // Sharing of waypoints off, whatever the defaults give: every request is
  // refused.
  const std::string seed = base + "/settings-seed";
  std::filesystem::create_directories(seed);
  AppSeedSettings({base}, seed, {{FCID("SEND"), 0}});
  setenv("PELVAR_NETIF", lan.unitIf.c_str(), 1);
  const auto started = std::chrono::steady_clock::now();
  AppProcess app(base, "nodisclaimer", lan.ns);
  unsetenv("PELVAR_NETIF");

  ASSERT_TRUE(Logged(app, "navigation: ready", 60000)) << app.Output();
  EXPECT_FALSE(lan.Listening()) << "a service before the address";
  AppSleep(static_cast<int>(std::max<long long>(
      0, 5000 - std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                    .count())));
  EXPECT_FALSE(lan.Listening()) << "a service before the address";
  ASSERT_TRUE(Shell("ip -n " + lan.ns + " addr add " + lan.net + ".1/30 dev " + lan.unitIf));
  ASSERT_TRUE(Logged(app, "navigation: data service on port 50816", 60000)) << app.Output();
  EXPECT_TRUE(WaitFor([&] { return lan.Listening(); }, 10000));

  // A request for navigation data, as a unit asks, but claiming another
  // sender in its header: the answer is a status reply refusing it, over
  // the connection, and the log names the connection's own peer.
  const U32 unit = inet_addr((lan.net + ".1").c_str()), claimed = inet_addr("192.0.2.7");
  const int fd = RawConnect(unit, 50816);
  ASSERT_GE(fd, 0) << strerror(errno);
  Bytes request = WireHeader(0x1A0001, 1, 12, claimed, 50816, unit, 50816, 77, 0);
  for (U32 v : {1u, 1u, 0u})
    for (int i = 0; i < 4; i++) request.push_back((U8)(v >> (8 * i)));
  RawSend(fd, request);
  const Bytes header = RawRead(fd, 72, 20000);
  ASSERT_EQ(header.size(), 72u) << app.Output();
  EXPECT_EQ(Get32(header, 4), 1u) << "a status";
  EXPECT_EQ(Get32(header, 8) & 2u, 2u) << "a reply";
  const U32 size = Get32(header, 12);
  ASSERT_GE(size, 12u);
  ASSERT_LE(size, 64u);
  const Bytes body = RawRead(fd, size, 20000);
  ASSERT_EQ(body.size(), size);
  // Version, status, the id of the answered message, its token.
  EXPECT_EQ(Get32(body, 4), 0x1A0001u);
  EXPECT_EQ(Get32(body, 8), 0x1A0001u);
  close(fd);
  EXPECT_TRUE(Logged(app, "navigation: data request from " + lan.net + ".2 refused", 10000)) << app.Output();
  EXPECT_EQ(app.Output().find("192.0.2.7"), std::string::npos);

  EXPECT_EQ(app.Stop(), 2) << app.Output();
  EXPECT_EQ(app.Output().find("shutdown: TNAV did not answer"), std::string::npos) << app.Output();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
