// The trolling-motor link through the whole program: a unit and the
// stand-in controller (tools/glidrasim), each in a network namespace of its
// own on one bridge (root only; skipped otherwise). The unit starts with no
// address: nothing listens on the link's port until the address comes; then
// it announces the link by service location (the controller's search and
// its answer, seen by tshark's srvloc dissector, carry the URL and the
// attribute) and opens the endpoint. The controller registers, authenticates
// with the link's built-in key settings and reports its status: the unit
// keeps it past 20 seconds while the reports come and loses it once they
// stop. A new address of the unit is announced within a tick or so.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app_support.h"
#include "common/unit_process.h"
#include "pelvar_test.h"

namespace {

// Whether something in the namespace listens on the TCP port.
bool Listens(const std::string& ns, int port) {
  std::string out;
  pelvar_test_run("ip netns exec " + ns + " ss -Hltn 'sport = :" + std::to_string(port) + "'", &out);
  return out.find(std::to_string(port)) != std::string::npos;
}

}  // namespace

TEST(GlidraLinkApp, TheLinkIsAnnouncedOnceTheUnitHasAnAddressAndKeepsAReportingController) {
  const std::string net = "10.236." + std::to_string(getpid() % 250);
  BridgedUnits lan(2, "gl", net);
  if (!lan.ok) GTEST_SKIP() << "network namespaces need root and ip netns";
  const std::string unitIp = lan.Address(1), simIp = lan.Address(2);
  const std::string unitIf = lan.interfaces[0];
  ASSERT_TRUE(Shell("ip -n " + lan.names[0] + " addr flush dev " + unitIf));

  // The unit's side of the wire from its start: service location and the link's port.
  const bool bTshark = Shell("command -v tshark >/dev/null");
  const std::string capture = "/tmp/pelvar-glidralink-tshark-" + std::to_string(getpid());
  std::remove((capture + ".done").c_str());
  if (bTshark) {
    Shell("{ ip netns exec " + lan.names[0] + " timeout -k 3 200 tshark -a duration:180 -l -i " + unitIf +
          " -f 'udp port 427 or tcp port 50944' -T fields -E separator='|' -e frame.time_epoch -e tcp.dstport"
          " -e srvloc.function -e srvloc.url.url -e srvloc.attrrply.attrlist > " + capture +
          " 2>/dev/null; touch " + capture + ".done; } >/dev/null 2>&1 &");
    // tshark is listening once its file exists.
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(capture); }, 30000));
  }

  const std::string base = pelvar_test_base();
  setenv("PELVAR_NETIF", unitIf.c_str(), 1);
  AppProcess app(base, "fake_transducer nodisclaimer", lan.names[0]);
  unsetenv("PELVAR_NETIF");
  ASSERT_TRUE(Logged(app, "T_GLIDRA_vRegisterGlidraService: no address on " + unitIf + " yet", 120000))
      << app.Output();
  EXPECT_FALSE(Listens(lan.names[0], 50944)) << "the link listens before the unit has an address";
  const std::string beforeAddress = bTshark ? pelvar_test_read(capture) : "";
  EXPECT_EQ(beforeAddress.find("|50944|"), std::string::npos) << beforeAddress;

  ASSERT_TRUE(Shell("ip -n " + lan.names[0] + " addr add " + unitIp + "/24 dev " + unitIf));
  const std::string url = "service:Glidra.dravelkin://" + unitIp + ":50944";
  ASSERT_TRUE(Logged(app, "T_GLIDRA_vRegisterGlidraService: " + url + " (SupportsVestrel=true), endpoint open", 30000))
      << app.Output();
  EXPECT_TRUE(Listens(lan.names[0], 50944));

  // The controller: it finds the link, registers, authenticates and reports
  // for 30 seconds, then falls silent.
  const std::string simLog = base + "/glidrasim.txt";
  ASSERT_TRUE(Shell("ip netns exec " + lan.names[1] + " env PELVAR_NETIF=" + lan.interfaces[1] + " " PELVAR_GLIDRASIM
                    " --seconds 90 --report-seconds 30 > " + simLog + " 2>&1 & echo $! > " + simLog + ".pid"));
  ASSERT_TRUE(WaitFor([&] { return pelvar_test_read(simLog).find("glidrasim: authenticated") != std::string::npos; },
                      60000))
      << pelvar_test_read(simLog) << app.Output();
  const std::string simOut = pelvar_test_read(simLog);
  EXPECT_NE(simOut.find("glidrasim: found " + url + " at " + unitIp), std::string::npos) << simOut;
  EXPECT_NE(simOut.find("glidrasim: attributes (SupportsVestrel=true)"), std::string::npos) << simOut;
  EXPECT_NE(simOut.find("glidrasim: registered, answer 0202"), std::string::npos) << simOut;
  ASSERT_TRUE(Logged(app, "T_GLIDRA_vHandleUnitFound: controller " + simIp + " connected", 30000)) << app.Output();

  // Still kept when the reports have come for 25 seconds (more than the 20
  // silent seconds that lose a controller), lost once they stopped.
  ASSERT_TRUE(WaitFor([&] { return pelvar_test_read(simLog).find("status report 26 sent") != std::string::npos; },
                      60000))
      << pelvar_test_read(simLog);
  EXPECT_EQ(app.Output().find("controller " + simIp + " lost"), std::string::npos) << app.Output();
  ASSERT_TRUE(WaitFor([&] { return pelvar_test_read(simLog).find("silent from now on") != std::string::npos; }, 30000));
  EXPECT_TRUE(Logged(app, "T_GLIDRA_vHandleUnitFound: controller " + simIp + " lost", 40000)) << app.Output();

  // A new address is announced and the endpoint opened on it.
  const std::string newIp = net + ".7";
  ASSERT_TRUE(Shell("ip -n " + lan.names[0] + " addr del " + unitIp + "/24 dev " + unitIf));
  ASSERT_TRUE(Shell("ip -n " + lan.names[0] + " addr add " + newIp + "/24 dev " + unitIf));
  EXPECT_TRUE(Logged(app,
                     "T_GLIDRA_vRegisterGlidraService: service:Glidra.dravelkin://" + newIp +
                         ":50944 (SupportsVestrel=true), endpoint open",
                     10000))
      << app.Output();

  if (bTshark) {
    // The controller's search and the unit's answers on the wire.
    bool bUrl = false, bAttributes = false;
    WaitFor(
        [&] {
          const std::string seen = pelvar_test_read(capture);
          bUrl = seen.find(url) != std::string::npos;
          bAttributes = seen.find("(SupportsVestrel=true)") != std::string::npos;
          return (bUrl && bAttributes) || std::filesystem::exists(capture + ".done");
        },
        30000);
    const std::string seen = pelvar_test_read(capture);
    EXPECT_TRUE(bUrl) << seen;
    EXPECT_TRUE(bAttributes) << seen;
  }
  EXPECT_EQ(app.Stop(), 2) << app.Output();
  // The controller's own process, by its number.
  Shell("kill $(cat " + simLog + ".pid) >/dev/null 2>&1; true");
  std::remove(capture.c_str());
  std::remove((capture + ".done").c_str());
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
