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

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <chrono>
#include <deque>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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
  std::remove((capture + ".err").c_str());
  if (bTshark) {
    Shell("{ ip netns exec " + lan.names[0] + " timeout -k 3 200 tshark -a duration:180 -l -i " + unitIf +
          " -f 'udp port 427 or tcp port 50944' -T fields -E separator='|' -e frame.time_epoch -e tcp.dstport"
          " -e srvloc.function -e srvloc.url.url -e srvloc.attrrply.attrlist > " + capture +
          " 2>" + capture + ".err; touch " + capture + ".done; } >/dev/null 2>&1 &");
    // tshark listens once it says so (its output file is there before it runs).
    ASSERT_TRUE(WaitFor([&] { return pelvar_test_read(capture + ".err").find("Capturing on") != std::string::npos; },
                        60000));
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
  // The link task acknowledges the shutdown before it ends.
  EXPECT_EQ(app.Output().find("shutdown: TGL2 did not answer"), std::string::npos) << app.Output();
  // The controller's own process, by its number.
  Shell("kill $(cat " + simLog + ".pid) >/dev/null 2>&1; true");
  std::remove(capture.c_str());
  std::remove((capture + ".done").c_str());
  std::remove((capture + ".err").c_str());
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

namespace {

// The link's messages to the controller as tshark saw them (a segment a
// line, "sender|stream|sequence|payload", the payload in hex), in order: id,
// token and body. Each stream's bytes are laid at their sequence numbers, so
// that a segment sent again (a loaded machine's retransmission) counts once.
struct WIRE_MSG {
  U32 id;
  U64 token;
  std::vector<U8> body;
};
std::vector<WIRE_MSG> Messages(const std::string& capture, const std::string& from) {
  std::map<std::string, std::map<U64, std::string>> segments;
  std::istringstream in(capture);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    for (size_t a = 0;;) {
      const size_t b = line.find('|', a);
      f.push_back(line.substr(a, b == std::string::npos ? std::string::npos : b - a));
      if (b == std::string::npos) break;
      a = b + 1;
    }
    if (f.size() != 4 || f[0] != from || f[3].empty() || f[2].empty()) continue;
    auto [it, fresh] = segments[f[1]].emplace(std::stoull(f[2]), f[3]);
    if (!fresh && f[3].size() > it->second.size()) it->second = f[3];
  }
  std::map<std::string, std::string> streams;
  for (const auto& [stream, bySeq] : segments) {
    std::string& hex = streams[stream];
    U64 next = bySeq.begin()->first;
    for (const auto& [seq, payload] : bySeq) {
      if (seq > next) break;  // a segment missing: what follows cannot be read
      const U64 skip = (next - seq) * 2;
      if (skip < payload.size()) hex += payload.substr(skip);
      next = std::max<U64>(next, seq + payload.size() / 2);
    }
  }
  std::vector<WIRE_MSG> out;
  for (const auto& [stream, hex] : streams) {
    std::vector<U8> b;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back((U8)std::stoul(hex.substr(i, 2), nullptr, 16));
    auto le = [&](size_t at, int n) {
      U64 v = 0;
      for (int k = n - 1; k >= 0; k--) v = v << 8 | b[at + (size_t)k];
      return v;
    };
    for (size_t at = 0; at + 72 <= b.size();) {
      const U64 size = le(at + 12, 4);
      if (at + 72 + size > b.size()) break;
      out.push_back({(U32)le(at + 4, 4), le(at + 56, 8),
                     std::vector<U8>(b.begin() + (long)(at + 72), b.begin() + (long)(at + 72 + size))});
      at += 72 + size;
    }
  }
  return out;
}

// The tokens of the acknowledgements (GMSG_ID_GLIDRA_ACK, value 1) by their count.
std::map<U64, int> AckTokens(const std::string& capture, const std::string& from) {
  std::map<U64, int> acks;
  for (const WIRE_MSG& m : Messages(capture, from))
    if (m.id == 0x1C0025 && m.body.size() == 4 && m.body[0] == 1 && m.body[1] == 0) acks[m.token]++;
  return acks;
}

}  // namespace

TEST(GlidraLinkApp, TheMotorIsCommandedKeptInStepAndAnswered) {
  const std::string net = "10.237." + std::to_string(getpid() % 250);
  BridgedUnits lan(2, "gc", net);
  if (!lan.ok) GTEST_SKIP() << "network namespaces need root and ip netns";
  const std::string unitIp = lan.Address(1), simIp = lan.Address(2);
  const bool bTshark = Shell("command -v tshark >/dev/null");
  const std::string capture = "/tmp/pelvar-glidracmd-tshark-" + std::to_string(getpid());
  std::remove((capture + ".done").c_str());
  std::remove((capture + ".err").c_str());
  if (bTshark) {
    Shell("{ ip netns exec " + lan.names[1] + " timeout -k 3 260 tshark -a duration:240 -l -i " + lan.interfaces[1] +
          " -f 'tcp port 50944 or tcp port 50946' -T fields -E separator='|' -e ip.src -e tcp.stream -e tcp.seq -e tcp.payload > " + capture +
          " 2>" + capture + ".err; touch " + capture + ".done; } >/dev/null 2>&1 &");
    // tshark listens once it says so (its output file is there before it runs).
    ASSERT_TRUE(WaitFor([&] { return pelvar_test_read(capture + ".err").find("Capturing on") != std::string::npos; },
                        60000));
  }
  // A Vestrel motor, deployed, that may navigate: the quick menu's motor rows.
  const std::string base = pelvar_test_base();
  setenv("PELVAR_NETIF", lan.interfaces[0].c_str(), 1);
  setenv("PELVAR_SEED", "GLNE=1,GLMT=3,GLMS=3", 1);
  AppProcess app(base, "fake_transducer nodisclaimer", lan.names[0]);
  unsetenv("PELVAR_SEED");
  unsetenv("PELVAR_NETIF");
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "endpoint open", 60000)) << app.Output();

  // The controller sends the end of an upload, a recording question and its
  // closing, a skip and a command the unit does not know, then falls silent
  // after 60 seconds.
  const std::string simLog = base + "/glidrasim.txt";
  ASSERT_TRUE(Shell("ip netns exec " + lan.names[1] + " env PELVAR_NETIF=" + lan.interfaces[1] + " " PELVAR_GLIDRASIM
                    " --seconds 150 --report-seconds 60 --commands 40,53:1,53:0,6,99 --store-waypoint 50.684,-1.048,GLWPT > " + simLog +
                    " 2>&1 & echo $! > " + simLog + ".pid"));
  auto simSaid = [&](const std::string& text) { return pelvar_test_read(simLog).find(text) != std::string::npos; };
  ASSERT_TRUE(WaitFor([&] { return simSaid("glidrasim: authenticated"); }, 60000)) << pelvar_test_read(simLog);
  ASSERT_TRUE(Logged(app, "controller " + simIp + " connected", 30000)) << app.Output();
  EXPECT_TRUE(WaitFor([&] { return AppOnScreen(app, "Glidra Connected"); }, 15000));
  KeepPng(app, "glidra_connected.png");
  // The waypoint the motor marked is stored in the unit.
  const size_t filesBefore = AppWaypointFiles(base).size();
  EXPECT_TRUE(WaitFor([&] { return simSaid("glidrasim: store ack status 1"); }, 20000)) << pelvar_test_read(simLog);
  EXPECT_TRUE(WaitFor([&] { return AppWaypointFiles(base).size() > filesBefore; }, 20000));
  // It is drawn on the chart beside the simulated boat: its name in the
  // chart pane (the unit's only window is the chart and sonar view).
  unsigned wptX = 0, wptRow = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        Picture p;
        return ShownPicture(app, &p) && FindText(p, "GLWPT", &wptX, &wptRow, std_11x14_font_def_ptr) && wptX >= 400;
      },
      20000))
      << app.Output();
  KeepPng(app, "glidra_chart_waypoint.png");
  // The first connection of this unit: the 17 shared settings.
  EXPECT_TRUE(WaitFor([&] { return simSaid("glidrasim: settings list of 17"); }, 15000)) << pelvar_test_read(simLog);

  // POWER opens the quick menu on its sonar row; UP is "Stow Vestrel", RIGHT runs it.
  ASSERT_TRUE(app.Tap(APP_KEY_POWER));
  ASSERT_TRUE(WaitFor([&] { return AppOnScreen(app, "Stow Vestrel"); }, 10000));
  KeepPng(app, "glidra_quick_menu.png");
  ASSERT_TRUE(app.Tap(APP_KEY_UP));
  AppSleep(400);
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  EXPECT_TRUE(WaitFor([&] { return simSaid("glidrasim: command 56 0 0"); }, 15000)) << pelvar_test_read(simLog);
  // Two rows up, "Prop": RIGHT turns it On.
  ASSERT_TRUE(app.Tap(APP_KEY_UP));
  AppSleep(400);
  ASSERT_TRUE(app.Tap(APP_KEY_UP));
  AppSleep(400);
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  EXPECT_TRUE(WaitFor([&] { return simSaid("glidrasim: command 24 1 0"); }, 15000)) << pelvar_test_read(simLog);
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));

  // Every command record answered once, with its token.
  ASSERT_TRUE(WaitFor([&] { return simSaid("command 99 0 sent"); }, 30000)) << pelvar_test_read(simLog);
  ASSERT_TRUE(WaitFor([&] { return simSaid("ack token "); }, 10000));
  const std::string out = pelvar_test_read(simLog);
  std::vector<U64> tokens;
  std::istringstream lines(out);
  for (std::string l; std::getline(lines, l);) {
    const size_t at = l.find("glidrasim: command ");
    const size_t tok = l.find(" sent, token ");
    if (at != std::string::npos && tok != std::string::npos) tokens.push_back(std::stoull(l.substr(tok + 13)));
  }
  ASSERT_EQ(tokens.size(), 5u) << out;  // the five of --commands
  EXPECT_TRUE(WaitFor([&] {
    const std::string now = pelvar_test_read(simLog);
    for (U64 t : tokens)
      if (now.find("ack token " + std::to_string(t) + " value 1") == std::string::npos) return false;
    return true;
  }, 15000)) << pelvar_test_read(simLog);
  if (bTshark) {
    std::map<U64, int> acks;
    EXPECT_TRUE(WaitFor([&] {
      acks = AckTokens(pelvar_test_read(capture), unitIp);
      for (U64 t : tokens)
        if (acks[t] != 1) return false;
      return true;
    }, 15000));
    for (U64 t : tokens) EXPECT_EQ(acks[t], 1) << "acknowledgements of token " << t;
  }

  if (bTshark) {
    // The settings list on the wire: 17 items.
    bool bList = false;
    for (const WIRE_MSG& m : Messages(pelvar_test_read(capture), unitIp))
      if (m.id == 0x1C0045 && m.body.size() >= 12 && m.body[8] == 17) bList = true;
    EXPECT_TRUE(bList) << "no settings list of 17 on the wire";
  }

  // The stored waypoint in the manager; "Select Multiple and . . .", "Export
  // to Glidra" (the last entry), the waypoint marked, Yes: after the motor's
  // erase report it reaches the motor as a stored waypoint.
  ASSERT_TRUE(AppNavTabs(app)) << app.Output();
  ASSERT_TRUE(AppOpenNavManager(app)) << app.Output();
  EXPECT_TRUE(WaitFor([&] { return AppManagerListShows(app, "GLWPT"); }, 15000));
  KeepPng(app, "glidra_manager.png");
  ASSERT_TRUE(AppOpenManagerOptions(app)) << app.Output();
  ASSERT_TRUE(app.Tap(APP_KEY_DOWN));
  AppSleep(400);
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(WaitFor([&] { return AppShowsInFont(app, "Set Waypoint Icon", std_11x14_font_def_ptr); }, 15000));
  ASSERT_TRUE(app.Tap(APP_KEY_UP));
  AppSleep(400);
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(WaitFor([&] { return AppShowsInFont(app, "Select upto 16 Treklas and 16 waypoints to store on Glidra.",
                                                  std_11x14_font_def_ptr); },
                      15000))
      << app.Output();
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));  // the waypoint marked
  AppSleep(700);
  KeepPng(app, "glidra_export_marked.png");
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  AppSleep(500);
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  AppSleep(1500);
  KeepPng(app, "glidra_export_question.png");
  EXPECT_TRUE(WaitFor(
      [&] {
        if (!app.Tap(APP_KEY_RIGHT)) return false;
        return WaitFor([&] { return simSaid("glidrasim: command 27 0 0"); }, 3000);
      },
      30000))
      << app.Output();
  EXPECT_TRUE(WaitFor([&] { return simSaid("glidrasim: waypoint GLWPT received (1C004B)"); }, 20000))
      << pelvar_test_read(simLog);
  {
    const std::string now = pelvar_test_read(simLog);
    EXPECT_LT(now.find("glidrasim: erase reported"), now.find("glidrasim: waypoint GLWPT received"));
  }
  for (int i = 0; i < 4; i++) {
    app.Tap(APP_KEY_EXIT);
    AppSleep(400);
  }

  // "Accessories" holds "Glidra" with "Glidra Navigation": Off tells the motor
  // that it may no longer navigate.
  ASSERT_TRUE(app.Tap(APP_KEY_MENU));
  AppSleep(600);
  ASSERT_TRUE(app.Tap(APP_KEY_MENU));
  AppSleep(600);
  ASSERT_TRUE(AppLeftToTabWithRow(app, "Glidra", 5)) << app.Output();
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  AppSleep(600);
  ASSERT_TRUE(AppSelectMenuRow(app, "Glidra Navigation", 6));
  KeepPng(app, "glidra_menu.png");
  ASSERT_TRUE(app.Tap(APP_KEY_LEFT));
  EXPECT_TRUE(WaitFor([&] { return simSaid("glidrasim: setting GLNE 0"); }, 15000)) << pelvar_test_read(simLog);
  for (int i = 0; i < 4; i++) {
    app.Tap(APP_KEY_EXIT);
    AppSleep(400);
  }

  // 20 s after the controller falls silent it is lost, said on the screen;
  // the motor's rows of the quick menu go.
  // The note shows for five seconds. The screens shown are kept as they
  // come (a plain read of the frame, every 300 ms or so, the last 40 kept),
  // from before the loss until 7 s after the unit logged it, and the note
  // is looked for in them afterwards: a text search at each look took
  // longer than the note's life on a loaded machine.
  std::deque<std::vector<U32>> screens;
  std::vector<U32> words;
  const std::string lostLine = "controller " + simIp + " lost";
  std::chrono::steady_clock::time_point lostAt{};
  bool bLost = false;
  WaitFor(
      [&] {
        if (app.ShownScreen(&words) && (screens.empty() || screens.back() != words)) {
          screens.push_back(words);
          if (screens.size() > 40) screens.pop_front();
        }
        if (!bLost && app.Output().find(lostLine) != std::string::npos) {
          bLost = true;
          lostAt = std::chrono::steady_clock::now();
        }
        AppSleep(250);
        return bLost && std::chrono::steady_clock::now() - lostAt > std::chrono::seconds(7);
      },
      110000);
  ASSERT_TRUE(bLost) << app.Output();
  bool bNote = false;
  constexpr unsigned W = 800, H = 600;
  for (auto it = screens.rbegin(); it != screens.rend() && !bNote; ++it) {
    Picture p;
    p.width = W;
    p.height = H;
    p.pixels.assign((size_t)W * H * 3, 0);
    const U16* in = reinterpret_cast<const U16*>(it->data());
    for (size_t i = 0; i < (size_t)W * H && i < it->size() * 2; i++) {
      const Rgb c = Expand(in[i]);
      p.pixels[3 * i] = (unsigned char)c.r;
      p.pixels[3 * i + 1] = (unsigned char)c.g;
      p.pixels[3 * i + 2] = (unsigned char)c.b;
    }
    bNote = AppShowsText(p, "Glidra Disconnected");
  }
  EXPECT_TRUE(bNote) << screens.size() << " screens kept\n" << app.Output();
  ASSERT_TRUE(app.Tap(APP_KEY_POWER));
  ASSERT_TRUE(WaitFor([&] { return AppOnScreen(app, "Sonar"); }, 10000));
  EXPECT_FALSE(AppOnScreen(app, "Stow Vestrel"));
  EXPECT_FALSE(AppOnScreen(app, "Prop"));
  KeepPng(app, "glidra_quick_menu_lost.png");
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));

  EXPECT_EQ(app.Stop(), 2) << app.Output();
  Shell("kill $(cat " + simLog + ".pid) >/dev/null 2>&1; true");
  std::remove(capture.c_str());
  std::remove((capture + ".done").c_str());
  std::remove((capture + ".err").c_str());
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

namespace {

// Pixels of the chart's kit colour k in the chart pane (right of the sonar
// pane, between the bars).
int ChartKitPixels(AppProcess& app, int k) {
  Picture p;
  if (!ShownPicture(app, &p)) return -1;
  const Rgb c = AppChartKit(k);
  int n = 0;
  for (unsigned row = 40; row + 110 < p.height; row++)
    for (unsigned x = 0; x < p.width; x++) n += p.At(x, row) == c;
  return n;
}

constexpr int kGlGotoKey = 18;

}  // namespace

TEST(GlidraLinkApp, TheMotorsNavigationIsSentAndMirrored) {
  const std::string net = "10.238." + std::to_string(getpid() % 250);
  BridgedUnits lan(2, "gn", net);
  if (!lan.ok) GTEST_SKIP() << "network namespaces need root and ip netns";
  const std::string simIp = lan.Address(2);
  const std::string base = pelvar_test_base();
  setenv("PELVAR_NETIF", lan.interfaces[0].c_str(), 1);
  setenv("PELVAR_SEED", "GLNE=1,GLMT=3,GLMS=3", 1);
  AppProcess app(base, "fake_transducer nodisclaimer", lan.names[0]);
  unsetenv("PELVAR_SEED");
  unsetenv("PELVAR_NETIF");
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "endpoint open", 60000)) << app.Output();

  // The controller stores a waypoint and a path (a grid round the simulated
  // boat's start) in the unit, answers a go-to as the motor does and starts
  // a route of its own when the test cues it.
  // The unit's messages to the controller on the wire.
  const std::string unitIp = lan.Address(1);
  const bool bTshark = Shell("command -v tshark >/dev/null && command -v openssl >/dev/null");
  const std::string capture = base + "/wire.txt", keyFile = base + "/datakey.txt";
  if (bTshark) {
    Shell("{ ip netns exec " + lan.names[1] + " timeout -k 3 400 tshark -a duration:380 -l -i " + lan.interfaces[1] +
          " -f 'tcp port 50944 or tcp port 50946' -T fields -E separator='|' -e ip.src -e tcp.stream -e tcp.seq -e tcp.payload > " +
          capture +
          " 2>" + capture + ".err; touch " + capture + ".done; } >/dev/null 2>&1 &");
    // tshark listens once it says so (its output file is there before it runs).
    ASSERT_TRUE(WaitFor([&] { return pelvar_test_read(capture + ".err").find("Capturing on") != std::string::npos; },
                        60000));
  }
  const std::string simLog = base + "/glidrasim.txt";
  ASSERT_TRUE(Shell("ip netns exec " + lan.names[1] + " env PELVAR_NETIF=" + lan.interfaces[1] + " " PELVAR_GLIDRASIM
                    " --seconds 400 --data-key-file " + keyFile +
                    " --store-waypoint 50.684,-1.048,GLWPT --store-path 50.681,-1.053,TK0099"
                    " --route '50.690,-1.040;50.695,-1.030;50.700,-1.040' --route-when " + base +
                    "/route.go > " +
                    simLog + " 2>&1 & echo $! > " + simLog + ".pid"));
  // The controller's own process ends with the test, however it ends.
  struct SimEnd {
    std::string pidFile;
    ~SimEnd() { Shell("kill $(cat " + pidFile + ") >/dev/null 2>&1; true"); }
  } simEnd{simLog + ".pid"};
  auto simSaid = [&](const std::string& text) { return pelvar_test_read(simLog).find(text) != std::string::npos; };
  ASSERT_TRUE(WaitFor([&] { return simSaid("glidrasim: authenticated"); }, 60000)) << pelvar_test_read(simLog);
  ASSERT_TRUE(Logged(app, "controller " + simIp + " connected", 30000)) << app.Output();
  ASSERT_TRUE(WaitFor([&] { return simSaid("glidrasim: store ack status 1"); }, 20000)) << pelvar_test_read(simLog);
  ASSERT_TRUE(WaitFor([&] { return simSaid("glidrasim: path store ack status 1"); }, 20000))
      << pelvar_test_read(simLog);

  // "Go To" on the waypoint in the manager: the motor is sent there (0x8000
  // set); as it reports the go-to back the chart shows the leg.
  const int legBefore = ChartKitPixels(app, 10);
  ASSERT_TRUE(AppNavTabs(app)) << app.Output();
  ASSERT_TRUE(AppOpenNavManager(app)) << app.Output();
  ASSERT_TRUE(WaitFor([&] { return AppManagerListShows(app, "GLWPT"); }, 15000));
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  ASSERT_TRUE(WaitFor([&] { return AppShowsInFont(app, "Cursor To", std_11x14_font_def_ptr); }, 15000))
      << app.Output();
  ASSERT_TRUE(app.Tap(APP_KEY_DOWN));
  AppSleep(500);
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  EXPECT_TRUE(WaitFor([&] { return simSaid("glidrasim: go to GLWPT, flags 8000 (1C004F)"); }, 20000))
      << pelvar_test_read(simLog) << app.Output();
  int leg = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        leg = ChartKitPixels(app, 10);
        return leg >= legBefore + 20;
      },
      30000))
      << "leg pixels " << leg << " (before " << legBefore << ")\n"
      << app.Output();
  KeepPng(app, "glidra_goto_leg.png");

  // The full chart, the cursor out over the path: GOTO offers "Navigate
  // Trekla"; "Navigate to Start" sends the path to the motor to follow.
  ASSERT_TRUE(AppViewTo(app, 28, 24)) << app.Output();
  // South-west of the boat, away from the waypoint north-east of it (which
  // the cursor would take first) and still over the path's grid.
  for (int key : {APP_KEY_LEFT, APP_KEY_DOWN}) {
    ASSERT_TRUE(app.Key(key, 1));
    AppSleep(900);
    ASSERT_TRUE(app.Key(key, 0));
    AppSleep(600);
  }
  KeepPng(app, "glidra_cursor_on_path.png");
  const size_t beforeGoto = app.Output().size();
  ASSERT_TRUE(WaitFor(
      [&] {
        // One press: a second one would take the menu's own GOTO (to the cursor).
        return app.Tap(kGlGotoKey) &&
               WaitFor([&] { return app.Output().find("navigation: GOTO on Trekla path 0", beforeGoto) !=
                                    std::string::npos; }, 8000);
      },
      40000))
      << app.Output().substr(beforeGoto);
  // The menu under the path's name: "Navigate to Start", "Navigate to End", "GoTo Position".
  EXPECT_TRUE(WaitFor([&] { return AppOnScreen(app, "Navigate to Start") && AppOnScreen(app, "GoTo Position"); },
                      20000));
  KeepPng(app, "glidra_navigate_trekla.png");
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  EXPECT_TRUE(WaitFor([&] { return simSaid("glidrasim: path TK0099 to follow, flags 1, 578 words (1C0056)"); }, 20000))
      << pelvar_test_read(simLog) << app.Output().substr(beforeGoto);
  if (bTshark) {
    // The follow message as captured deciphers with openssl under the data
    // key to the path: its name and its first point's words (the grid's
    // south-west corner, longitude first).
    std::vector<U8> body;
    EXPECT_TRUE(WaitFor(
        [&] {
          for (const WIRE_MSG& m : Messages(pelvar_test_read(capture), unitIp))
            if (m.id == 0x1C0056) body = m.body;
          return !body.empty();
        },
        20000));
    const std::string key = pelvar_test_read(keyFile);
    ASSERT_EQ(key.size(), 32u) << key;
    {
      FILE* f = fopen((base + "/follow.bin").c_str(), "wb");
      ASSERT_NE(f, nullptr);
      fwrite(body.data(), 1, body.size(), f);
      fclose(f);
    }
    std::string plain;
    ASSERT_EQ(pelvar_test_run("openssl enc -d -aes-128-cbc -nopad -iv 00000000000000000000000000000000 -K " + key +
                                  " -in " + base + "/follow.bin | od -An -tx1 -v | tr -d ' \\n'",
                              &plain),
              0);
    // The vector block, the length, then the record: its version, the flags
    // (1: towards the start), the name, ... and the 578 coordinate words.
    std::vector<U8> p;
    for (size_t i = 0; i + 1 < plain.size(); i += 2) p.push_back((U8)std::stoul(plain.substr(i, 2), nullptr, 16));
    auto le = [&](size_t at) {
      return at + 4 <= p.size() ? (U32)p[at] | (U32)p[at + 1] << 8 | (U32)p[at + 2] << 16 | (U32)p[at + 3] << 24 : 0u;
    };
    ASSERT_GE(p.size(), 18u + 4 + 76 + 4 + 8) << plain;
    EXPECT_EQ(le(22), 1u) << plain;
    EXPECT_EQ(plain.substr(2 * 26, 22), "54004b0030003000390039") << "the name TK0099";
    EXPECT_EQ(le(18 + 4 + 76), 578u) << plain;
    const double dLat = 100.0 / 111200.0, dLon = dLat / std::cos(50.681 * 3.14159265358979 / 180.0);
    // The grid's first point (its south-west corner), longitude first, as
    // near as the unit's store of metres keeps it.
    EXPECT_NEAR((S32)le(18 + 4 + 76 + 4), (-1.053 - 8 * dLon) * 6000000.0, 120.0) << plain;
    EXPECT_NEAR((S32)le(18 + 4 + 76 + 8), (50.681 - 8 * dLat) * 6000000.0, 120.0) << plain;
  }

  // The motor's own route: stored and travelled by the unit too. The
  // controller starts it on the test's cue, once the chart without it is seen.
  const int routeBefore = ChartKitPixels(app, 10);
  ASSERT_TRUE(Shell("touch " + base + "/route.go"));
  EXPECT_TRUE(WaitFor([&] { return simSaid("glidrasim: route start ack status 1"); }, 200000))
      << pelvar_test_read(simLog);
  int route = 0;
  EXPECT_TRUE(WaitFor(
      [&] {
        route = ChartKitPixels(app, 10);
        return route >= routeBefore + 20;
      },
      30000))
      << "route pixels " << route << " (before " << routeBefore << ")\n"
      << app.Output();
  KeepPng(app, "glidra_motor_route.png");
  // The express menu offers to cancel the motor's navigation.
  ASSERT_TRUE(app.Tap(APP_KEY_MENU));
  EXPECT_TRUE(WaitFor([&] { return AppOnScreen(app, "Cancel Glidra Navigation"); }, 15000)) << app.Output();
  KeepPng(app, "glidra_cancel_express.png");
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  AppSleep(600);

  // "Record Trekla" on "Accessories" asks the motor to record.
  ASSERT_TRUE(app.Tap(APP_KEY_MENU));
  AppSleep(600);
  ASSERT_TRUE(app.Tap(APP_KEY_MENU));
  AppSleep(600);
  ASSERT_TRUE(AppLeftToTabWithRow(app, "Record Trekla", 5)) << app.Output();
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  EXPECT_TRUE(WaitFor([&] { return simSaid("glidrasim: command 13 0 0"); }, 20000)) << pelvar_test_read(simLog);

  EXPECT_EQ(app.Stop(), 2) << app.Output();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

// The display records a Trekla path itself when no controller is there:
// "Record Trekla" on "Accessories" (a motor met before), the simulated boat
// drives on, "Stop Recording Trekla", "Yes": the path "TK0002" (the first
// number after "SIID" 1) is listed in the manager and drawn on the chart.
TEST(GlidraLinkApp, TheDisplayRecordsATreklaPathWithoutAController) {
  const std::string base = pelvar_test_base();
  {
    // The first start behind it (a first start forgets a motor met before).
    AppProcess first(base, "fake_transducer nodisclaimer");
    ASSERT_TRUE(AppStartFromOptions(first)) << first.Output();
    ASSERT_TRUE(Logged(first, "sonar menus: 2D views and menus of transducer 10", 60000)) << first.Output();
    ASSERT_TRUE(AppLeaveQuickSetup(first)) << first.Output();
    first.Stop();
  }
  std::filesystem::remove(base + "/out.log");
  AppWriteNvram({{FCID("SIUF"), 1}});
  AppProcess app(base, "fake_transducer nodisclaimer");
  ASSERT_TRUE(AppStartFromOptions(app)) << app.Output();
  ASSERT_TRUE(Logged(app, "sonar menus: views of the sonar sources", 60000)) << app.Output();
  AppLeaveQuickSetup(app);  // the first start's, when it still shows
  ASSERT_TRUE(Logged(app, "navigation: chart views and menus registered", 60000)) << app.Output();
  auto accessories = [&](const char* row) {
    if (!app.Tap(APP_KEY_MENU)) return false;
    AppSleep(600);
    if (!app.Tap(APP_KEY_MENU)) return false;
    AppSleep(600);
    if (AppLeftToTabWithRow(app, row, 10)) return app.Tap(APP_KEY_RIGHT);
    KeepPng(app, "glidra_record_menu.png");
    for (int i = 0; i < 3; i++) app.Tap(APP_KEY_EXIT), AppSleep(400);
    return false;
  };
  ASSERT_TRUE(WaitFor([&] { return accessories("Record Trekla"); }, 60000)) << app.Output();
  ASSERT_TRUE(Logged(app, "T_GLIDRA_vRecord: recording TK0002 on the display", 20000)) << app.Output();
  // Back from the rows to the tabs and on round to the first, where the main
  // menu opens next time.
  ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  AppSleep(500);
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  AppSleep(800);
  for (int i = 0; i < 3; i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
    AppSleep(500);
  }
  ASSERT_TRUE(AppViewTo(app, 28, 24)) << app.Output();
  // 200 m and more driven: 20 points 10 m apart.
  ASSERT_TRUE(Logged(app, "T_GLIDRA: 20 points recorded", 240000)) << app.Output();
  // "Stop Recording Trekla" in the express menu (every view has it while recording).
  ASSERT_TRUE(app.Tap(APP_KEY_MENU));
  if (!WaitFor([&] { return AppOnScreen(app, "Stop Recording Trekla"); }, 15000)) {
    KeepPng(app, "glidra_record_express.png");
    FAIL() << "no Stop Recording Trekla in the express menu\n" << app.Output();
  }
  ASSERT_TRUE(AppSelectMenuRow(app, "Stop Recording Trekla", 12)) << app.Output();
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  // The menus closed (EXIT only while the question is not up: there it is No).
  for (int i = 0; i < 4 && !WaitFor([&] { return AppOnScreen(app, "Save Current Trekla?"); }, 2500); i++)
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
  ASSERT_TRUE(WaitFor([&] { return AppOnScreen(app, "Save Current Trekla?"); }, 20000)) << app.Output();
  KeepPng(app, "glidra_record_question.png");
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));  // Yes
  ASSERT_TRUE(Logged(app, "T_GLIDRA_vSaveRecording: \"TK0002\" of ", 20000)) << app.Output();
  // The express menu away.
  for (int i = 0; i < 3 && AppOnScreen(app, "Chart Declutter"); i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_EXIT));
    AppSleep(800);
  }
  // Drawn on the chart with its name at its start.
  EXPECT_TRUE(WaitFor([&] { return AppShowsInFont(app, "TK0002", std_11x14_font_def_ptr); }, 30000)) << app.Output();
  KeepPng(app, "glidra_recorded_path.png");
  // The manager from the main menu, whichever tab it opens on.
  ASSERT_TRUE(WaitFor([&] { return accessories("Waypoints, Routes, Tracks"); }, 60000)) << app.Output();
  ASSERT_TRUE(Logged(app, "navigation data manager: window open", 20000)) << app.Output();
  EXPECT_TRUE(WaitFor([&] { return AppManagerListShows(app, "TK0002"); }, 15000));
  KeepPng(app, "glidra_recorded_manager.png");
  EXPECT_EQ(app.Stop(), 2) << app.Output();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
