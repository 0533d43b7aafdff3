// Two units of the program find each other by service location, in two
// network namespaces on a bridge the test makes (root only): b's directory
// lists a's services, b joins a's 2D group as a announces it, tshark's
// srvloc dissector reads a's answers on the wire, and b's interface taken
// down and up again empties b's directory, fills it again and joins the
// group again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>

#include "common/datadict.h"
#include "common/unit_process.h"
#include "system/h_nvram.h"

namespace {

// A base directory whose settings give the unit its id ("SMAC"): units on
// a test network are told apart by it, as real units by their MACs.
std::string BaseWithId(U32 u32Mac, bool bNetworked = false) {
  char tmpl[] = "/tmp/pelvar-slpunit-XXXXXX";
  const std::string base = mkdtemp(tmpl);
  std::filesystem::create_directories(base + "/board");
  std::vector<std::pair<std::string, U32>> values = {{"SMAC", u32Mac}};
  // Been on a network: runs normally without a transducer of its own.
  if (bNetworked) values.push_back({"SFEF", 1});
  EXPECT_TRUE(WriteUnitSettings(base, values)) << base;
  return base;
}

size_t Count(const std::string& log, const std::string& text) {
  size_t n = 0;
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

// TRUE once the unit's log holds the text n times, waiting at most ms.
bool WaitForCount(const Unit& u, const std::string& text, size_t n, int ms) {
  for (int i = 0; i < ms / 100; ++i) {
    if (Count(u.Log(), text) >= n) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// TRUE once the command succeeds, trying every 200 ms for at most ms.
bool WaitForShell(const std::string& command, int ms) {
  for (int i = 0; i < ms / 200; ++i) {
    if (Shell(command)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

TEST(SlpUnits, TwoUnitsFindEachOtherAndFindAgainAfterALoss) {
  BridgedUnits lan(2, "sl", "10.1.2", 3);
  if (!lan.ok) GTEST_SKIP() << "network namespaces need root and ip netns";
  const std::string addressOfA = lan.Address(1);  // 10.1.2.3
  const std::string group = "239.0.2.3";
  // a's side of the wire, from before the units start, in the background:
  // the capture ends by itself (timeout ends a tshark that never does).
  const bool bTshark = Shell("command -v tshark");
  const std::string capture = "/tmp/pelvar-slp-tshark-" + std::to_string(getpid());
  std::remove((capture + ".done").c_str());
  if (bTshark)
    Shell("{ ip netns exec " + lan.names[0] + " timeout -k 3 90 tshark -a duration:40 -i " + lan.interfaces[0] +
          " -f 'udp port 427' -T fields -E separator='|' -e srvloc.function -e srvloc.url.url -e srvloc.url.lifetime"
          " -e srvloc.attrrply.attrlist > " + capture + " 2>/dev/null; touch " + capture + ".done; } >/dev/null 2>&1 &");

  // b has no transducer: it takes the first 2D source announced, a's.
  const std::string baseA = BaseWithId(0x0A0003), baseB = BaseWithId(0x0B0004, true);
  Unit a("PELVAR_CWD=" + baseA + " PELVAR_NETIF=" + lan.interfaces[0], lan.names[0]);
  Unit b("PELVAR_CWD=" + baseB + " PELVAR_NETIF=" + lan.interfaces[1], lan.names[1], "fake_transducer");
  const std::string found = "T_SLP_CLIENT_vUpdateMenus: found (service=sonar2DStream),(instance=base),(address=" +
                            addressOfA + "),(port=50688)";
  ASSERT_TRUE(b.WaitFor("T_SLP_CLIENT_vMain: Network back up", 60000)) << b.Log();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(b.WaitFor(found, 60000)) << b.Log() << "\n---- a:\n" << a.Log();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  RecordProperty("directory_seconds", static_cast<int>(seconds.count()));
  EXPECT_NE(b.Log().find("found (service=client),(instance=base),(address=" + addressOfA + "),(port=49152)"),
            std::string::npos)
      << b.Log();
  // b takes a's 2D sonar through the group a announces.
  const std::string join = "T_SLP_CLIENT_vRegisterForMulticast: join " + group + " port 50880";
  ASSERT_TRUE(b.WaitFor(join, 30000)) << b.Log();
  EXPECT_TRUE(b.WaitFor("t_net_ping_receive: network ping of source 0", 30000)) << b.Log();
  const std::string maddr = "ip -n " + lan.names[1] + " maddr show dev " + lan.interfaces[1] + " | grep -qw '" +
                            group + "'";
  EXPECT_TRUE(WaitForShell(maddr, 10000));

  if (bTshark) {
    ASSERT_TRUE(WaitForShell("test -e " + capture + ".done", 100000));
    const std::string seen = pelvar_test_read(capture);
    std::remove(capture.c_str());
    std::remove((capture + ".done").c_str());
    bool url = false, attrs = false;
    std::istringstream lines(seen);
    for (std::string line; std::getline(lines, line);) {
      url = url || line == "2|service:sonar2DStream.dravelkin://" + addressOfA + ":50688/base|65535|";
      attrs = attrs || (line.rfind("7|||(service=sonar2DStream),(instance=base),(address=" + addressOfA, 0) == 0 &&
                        line.find("(multicastaddress=" + group + ")") != std::string::npos);
    }
    EXPECT_TRUE(url) << seen;
    EXPECT_TRUE(attrs) << seen;
  }

  // b's interface down and up: the directory goes and comes back, and the
  // group is joined again.
  ASSERT_TRUE(Shell("ip -n " + lan.names[1] + " link set " + lan.interfaces[1] + " down"));
  EXPECT_TRUE(b.WaitFor("T_SLP_CLIENT_vMain: Network went down", 20000)) << b.Log();
  ASSERT_TRUE(Shell("ip -n " + lan.names[1] + " link set " + lan.interfaces[1] + " up"));
  EXPECT_TRUE(WaitForCount(b, "T_SLP_CLIENT_vMain: Network back up", 2, 20000)) << b.Log();
  EXPECT_TRUE(WaitForCount(b, found, 2, 60000)) << b.Log();
  EXPECT_TRUE(WaitForShell(maddr, 20000));
  EXPECT_EQ(b.Log().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(baseA, ec);
  std::filesystem::remove_all(baseB, ec);
}

}  // namespace
