// Radar on two units through the whole program (root only; skipped
// otherwise): the master unit with the radar service's alias address, a
// unit without a scanner, and the stand-in scanner, in three network
// namespaces on a bridge. The second unit finds the master by service
// location and registers with it; the master answers with its 54 settings
// for the radar client port 50113, over the connection the registration
// came on ("CRSE" first, "SS00" ninth, "SG16" last, as tshark sees the
// master's side), and the second unit takes the master's radar state.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app_support.h"
#include "radar_app_support.h"
#include "common/unit_process.h"
#include "pelvar_test.h"

namespace {

// The ids of the setting messages in the order they crossed the wire: every
// four bytes of the payload that spell one of the radar's settings.
std::vector<std::string> SettingIds(const std::string& capture) {
  std::set<std::string> known = {"CRSE", "SRMC", "CRXM", "CRXT", "SRIR", "SRHA", "SRPP", "CRSC", "SRFC", "CRRG",
                                 "SRRI", "SRCT", "SRFT", "SRSB", "SRSE", "SRTR", "SRTP", "SRTD", "SRMB", "CRGN"};
  for (int i = 0; i <= 16; i++) {
    char g[5], t[5];
    snprintf(g, sizeof g, "SG%02d", i);
    snprintf(t, sizeof t, "SS%02d", i);
    known.insert(g);
    known.insert(t);
  }
  std::string bytes;
  std::string hex;
  for (char ch : pelvar_test_read(capture))
    if (isxdigit(static_cast<unsigned char>(ch))) hex += ch;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  std::vector<std::string> ids;
  for (size_t i = 0; i + 4 <= bytes.size(); i++) {
    const std::string w = bytes.substr(i, 4);
    if (known.count(w)) {
      ids.push_back(w);
      i += 3;
    }
  }
  return ids;
}

// The lines of a unit's output that hold text.
std::string Lines(const std::string& out, const std::string& text) {
  std::string lines;
  size_t at = 0;
  while ((at = out.find(text, at)) != std::string::npos) {
    const size_t begin = out.rfind('\n', at) == std::string::npos ? 0 : out.rfind('\n', at) + 1;
    const size_t end = out.find('\n', at);
    lines += out.substr(begin, end - begin) + "\n";
    at = end == std::string::npos ? out.size() : end;
  }
  return lines;
}

}  // namespace

TEST(RadarClientsApp, ASecondUnitRegistersAndGetsEverySetting) {
  BridgedUnits lan(3, "q", "10.237." + std::to_string(getpid() % 250));
  if (!lan.ok) GTEST_SKIP() << "network namespaces need root and ip netns";
  if (!Shell("command -v tshark >/dev/null")) GTEST_SKIP() << "tshark is not installed";
  ASSERT_TRUE(RadarServiceAlias(lan));
  const std::string baseM = pelvar_test_base(), baseC = pelvar_test_base();
  for (const std::string& b : {baseM, baseC}) NoTemperatureSensors(b);
  ASSERT_TRUE(WriteUnitSettings(baseM, {{"SFEF", 1}, {"SMAC", 0x0A0A01}}));
  ASSERT_TRUE(WriteUnitSettings(baseC, {{"SFEF", 1}, {"SMAC", 0x123456}}));

  const std::string capture = baseC + "/tshark.txt";
  Shell("{ ip netns exec " + lan.names[1] + " timeout -k 3 330 tshark -l -a duration:300 -i " + lan.interfaces[1] +
        " -f 'tcp port 50112 or tcp port 50113' -Y 'ip.src==" + lan.Address(1) +
        "' -T fields -e tcp.payload > " + capture + " 2> " + capture +
        ".err; } >/dev/null 2>&1 &");
  ASSERT_TRUE(WaitFor([&] { return pelvar_test_read(capture + ".err").find("Capturing on") != std::string::npos; },
                      60000))
      << pelvar_test_read(capture + ".err");
  Shell("{ ip netns exec " + lan.names[2] + " timeout -k 3 330 " PELVAR_RADARSIM " --seconds 300 > " + baseM +
        "/radarsim.log 2>&1; } >/dev/null 2>&1 &");

  setenv("PELVAR_NETIF", lan.interfaces[0].c_str(), 1);
  setenv("PELVAR_RADAR_BROADCAST", (lan.net + ".255").c_str(), 1);
  AppProcess master(baseM, "nodisclaimer", lan.names[0]);
  setenv("PELVAR_NETIF", lan.interfaces[1].c_str(), 1);
  unsetenv("PELVAR_RADAR_BROADCAST");
  AppProcess client(baseC, "nodisclaimer", lan.names[1]);
  unsetenv("PELVAR_NETIF");

  ASSERT_TRUE(Logged(master, "radar: master on port 10001", 120000)) << master.Output();
  ASSERT_TRUE(Logged(client, "T_RADAR_CLIENT_vSetupNetworkInterface found radar service serverip " + lan.Address(1),
                     120000))
      << client.Output();
  ASSERT_TRUE(Logged(master, "radar: client " + lan.Address(2), 60000)) << master.Output();
  ASSERT_TRUE(WaitFor([&] { return SettingIds(capture).size() >= 54; }, 60000))
      << Lines(master.Output(), "radar") << Lines(client.Output(), "RADAR_CLIENT") << Lines(master.Output(), "gmsg")
      << pelvar_test_read(capture);
  const std::vector<std::string> ids = SettingIds(capture);
  EXPECT_EQ(ids[0], "CRSE");
  EXPECT_EQ(ids[8], "SS00");
  EXPECT_EQ(ids[53], "SG16");
  // The master's scanner comes to be ready; the second unit follows its state.
  EXPECT_TRUE(Logged(master, "radar: state Standby -> Ready", 60000)) << master.Output();
  EXPECT_TRUE(Logged(client, "-> Ready", 60000)) << client.Output();

  // The master's own client task never registers with it nor joins its group.
  EXPECT_EQ(master.Output().find("T_RADAR_CLIENT_bRegisterForNetworkData"), std::string::npos);
  EXPECT_EQ(master.Output().find("found radar service"), std::string::npos);
  EXPECT_EQ(master.Stop(), 2) << master.Output();
  EXPECT_EQ(client.Stop(), 2) << client.Output();
  EXPECT_EQ(master.Output().find("FATAL"), std::string::npos);
  EXPECT_EQ(client.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  for (const std::string& b : {baseM, baseC}) std::filesystem::remove_all(b, ec);
}
