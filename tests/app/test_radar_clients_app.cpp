// Radar on two units through the whole program (root only; skipped
// otherwise): the master unit with the radar service's alias address, a
// unit without a scanner, and the stand-in scanner, in three network
// namespaces on a bridge. The second unit finds the master by service
// location and registers with it; the master answers with its 54 settings
// addressed to the radar client port 50113 (each message's header names
// it), which travel back over the connection the registration came on:
// from the master's port 50112 to the port the second unit registered
// from ("CRSE" first, "SS00" ninth, "SG16" last, as tshark sees them on
// the second unit's side), and the second unit takes the master's radar
// state.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app_support.h"
#include "radar_app_support.h"
#include "common/unit_process.h"
#include "pelvar_test.h"

namespace {

// One captured TCP segment: its sender and ports, its sequence number
// (relative to the connection's start) and payload.
struct Segment {
  std::string from;
  unsigned srcPort = 0, dstPort = 0;
  unsigned long long seq = 0;
  std::string bytes;
};

// The segments tshark wrote ("ip.src  srcport  dstport  seq  payload" a line).
std::vector<Segment> Segments(const std::string& capture) {
  std::vector<Segment> segments;
  std::istringstream lines(pelvar_test_read(capture));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    Segment s;
    std::string hex;
    if (!(fields >> s.from >> s.srcPort >> s.dstPort >> s.seq)) continue;
    fields >> hex;
    hex.erase(std::remove(hex.begin(), hex.end(), ':'), hex.end());
    for (size_t i = 0; i + 1 < hex.size(); i += 2) s.bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    segments.push_back(s);
  }
  return segments;
}

// The bytes of one direction of a connection, each segment laid at its
// sequence number: a segment sent again (a loaded machine's retransmission)
// counts once; the stream ends where a segment is missing.
std::string Stream(const std::vector<Segment>& segments, const std::string& from, unsigned srcPort, unsigned dstPort) {
  std::map<unsigned long long, std::string> bySeq;
  for (const Segment& s : segments) {
    if (s.from != from || s.srcPort != srcPort || s.dstPort != dstPort || s.bytes.empty()) continue;
    auto [it, fresh] = bySeq.emplace(s.seq, s.bytes);
    if (!fresh && s.bytes.size() > it->second.size()) it->second = s.bytes;
  }
  std::string stream;
  unsigned long long next = bySeq.empty() ? 0 : bySeq.begin()->first;
  for (const auto& [seq, bytes] : bySeq) {
    if (seq > next) break;
    if (next - seq < bytes.size()) stream += bytes.substr(next - seq);
    next = std::max<unsigned long long>(next, seq + bytes.size());
  }
  return stream;
}

// The port the second unit registered from: the source port of its first
// bytes to the master's port 50112 (0 before).
unsigned RegistrationPort(const std::vector<Segment>& segments, const std::string& client) {
  for (const Segment& s : segments)
    if (s.from == client && s.dstPort == 50112 && !s.bytes.empty()) return s.srcPort;
  return 0;
}

struct SettingMessage {
  std::string id;
  unsigned addressedPort;  // the destination port the message's header names
};

// The radar setting messages the master sent from its port 50112 to port
// `to`, in order: the byte stream cut into messages (the "GMSG" header of
// 72 bytes, its body size at 12, its destination port at 44, both little
// endian), each body's setting id.
std::vector<SettingMessage> SettingMessages(const std::vector<Segment>& segments, const std::string& master,
                                            unsigned to) {
  std::set<std::string> known = {"CRSE", "SRMC", "CRXM", "CRXT", "SRIR", "SRHA", "SRPP", "CRSC", "SRFC", "CRRG",
                                 "SRRI", "SRCT", "SRFT", "SRSB", "SRSE", "SRTR", "SRTP", "SRTD", "SRMB", "CRGN"};
  for (int i = 0; i <= 16; i++) {
    char g[5], t[5];
    snprintf(g, sizeof g, "SG%02d", i);
    snprintf(t, sizeof t, "SS%02d", i);
    known.insert(g);
    known.insert(t);
  }
  const std::string stream = Stream(segments, master, 50112, to);
  auto le = [&](size_t at, int n) {
    unsigned v = 0;
    for (int k = n - 1; k >= 0; k--) v = v << 8 | static_cast<unsigned char>(stream[at + k]);
    return v;
  };
  std::vector<SettingMessage> messages;
  for (size_t at = 0; at + 72 <= stream.size() && stream.compare(at, 4, "GMSG") == 0;) {
    const size_t size = le(at + 12, 4);
    if (at + 72 + size > stream.size()) break;
    const std::string body = stream.substr(at + 72, size);
    for (size_t i = 0; i + 4 <= body.size(); i++)
      if (known.count(body.substr(i, 4))) {
        messages.push_back({body.substr(i, 4), le(at + 44, 2)});
        break;
      }
    at += 72 + size;
  }
  return messages;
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
        " -f 'tcp port 50112 or tcp port 50113' -T fields -e ip.src -e tcp.srcport -e tcp.dstport -e tcp.seq -e tcp.payload > " +
        capture + " 2> " + capture + ".err; } >/dev/null 2>&1 &");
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
  // The 54 settings, each addressed to port 50113, back over the
  // registration's connection.
  std::vector<SettingMessage> settings;
  unsigned port = 0;
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::vector<Segment> segments = Segments(capture);
        port = RegistrationPort(segments, lan.Address(2));
        settings = SettingMessages(segments, lan.Address(1), port);
        return port != 0 && settings.size() >= 54;
      },
      60000))
      << port << " " << settings.size() << "\n"
      << Lines(master.Output(), "radar") << Lines(client.Output(), "RADAR_CLIENT") << Lines(master.Output(), "gmsg")
      << pelvar_test_read(capture);
  EXPECT_NE(port, 50113u);
  // (A setting the master changes after the 54 follows them on the same
  // connection: a loaded machine may have sent one before this looks.)
  ASSERT_GE(settings.size(), 54u);
  EXPECT_EQ(settings[0].id, "CRSE");
  EXPECT_EQ(settings[8].id, "SS00");
  EXPECT_EQ(settings[53].id, "SG16");
  for (const SettingMessage& m : settings) EXPECT_EQ(m.addressedPort, 50113u) << m.id;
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
