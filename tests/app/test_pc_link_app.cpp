// The PC link through the whole program: a socat pseudo-terminal pair at
// the board's ttyO3, the test playing the PC at the far end. A line
// beginning with '#' takes the free channel for the PC link (sent from the
// start, before the NMEA task claims the port, as a PC program does while
// the unit starts); the navigation data travel with lrzsz's rx and sx.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app_support.h"
#include "navdata/t_nav_card.h"
#include "navdata/t_nav_waypoint.h"
#include "pelvar_test.h"
#include "serial/u_xmodem.h"

namespace {

const std::string kAck = "#ACK\n\r", kNak = "#NAK\n\r";

// What the unit answers a command: the new bytes once they hold `until`
// (or after ms).
std::string Ask(AppSerialLine& line, const std::string& command, const std::string& until, int ms = 10000) {
  const size_t from = line.Read().size();
  line.Write(command);
  std::string got;
  WaitFor(
      [&] {
        got = line.Read().substr(from);
        return !until.empty() && got.find(until) != std::string::npos;
      },
      ms);
  return got;
}

// The PC link reached: "#T" answered.
bool Connect(AppSerialLine& line) {
  const size_t from = line.Read().size();
  return WaitFor(
      [&] {
        line.Write(std::string("\r#T\r"));
        AppSleep(150);
        return line.Read().find("#1234567890\r\n", from) != std::string::npos;
      },
      40000);
}

// A stream of n waypoints as the card export writes them.
std::vector<U8> Waypoints(int n) {
  std::vector<U8> out;
  for (int i = 0; i < n; i++) {
    WAYPOINT w{};
    w.u8Status = WPT_STATUS_SAVED;
    w.pt = POINT{1000 * i, 2000 + 50 * i};
    w.u32DateTime = 500 + i;
    std::snprintf(w.sName, sizeof w.sName, "PC%03d", i);
    U8 rec[NAV_CARD_WAYPOINT_SIZE];
    NAV_DATA_STRUCTURE_HEADER h{NAV_CARD_WAYPOINT, 3, static_cast<U16>(NAV_CARD_WAYPOINT_SIZE), static_cast<U16>(i),
                                0};
    T_NAV_DATA_vEncodeCardHeader(&h, rec);
    T_NAV_DATA_vEncodeCardRecord(NAV_CARD_WAYPOINT, &w, rec + NAV_CARD_HEADER_SIZE);
    out.insert(out.end(), rec, rec + sizeof rec);
  }
  return out;
}

std::vector<U8> XmodemBlock(U8 number, const std::vector<U8>& data, size_t at) {
  std::vector<U8> d(128, XMODEM_CHAR_SUB);
  for (size_t i = 0; i < 128 && at + i < data.size(); i++) d[i] = data[at + i];
  std::vector<U8> b = {XMODEM_CHAR_SOH, number, static_cast<U8>(255 - number)};
  b.insert(b.end(), d.begin(), d.end());
  const U16 crc = U_XMODEM_u16Crc(d.data(), 128);
  b.push_back(static_cast<U8>(crc >> 8));
  b.push_back(static_cast<U8>(crc));
  return b;
}

// The PC-connect view on screen: a band across the top in one colour with
// the title's letters in the colour that fills the rest of the screen.
bool PcConnectShown(const AppProcess& app) {
  Picture p;
  if (!ShownPicture(app, &p) || p.width != 800) return false;
  const Rgb fill = p.At(0, 300), band = p.At(0, 2);
  if (fill == band) return false;
  for (unsigned row = 40; row < p.height; row += 7)
    for (unsigned x = 0; x < p.width; x += 5)
      if (!(p.At(x, row) == fill)) return false;
  unsigned letters = 0;
  for (unsigned x = 0; x < p.width; x++) letters += p.At(x, 10) == fill;
  return letters > 10 && letters < 200;
}

// Runs a tool of lrzsz; its messages go to standard error when it fails.
int RunTool(const std::string& command) {
  std::string out;
  const int rc = pelvar_test_run(command, &out);
  if (rc != 0) std::fprintf(stderr, "%s: status %d\n", command.c_str(), rc);
  return rc;
}

}  // namespace

TEST(PcLinkApp, CommandsSettingsRatesViewAndNavigationData) {
  const std::string base = pelvar_test_base();
  const std::string peer = base + "/peer3";
  AppSerialLine uart3(base + "/board/dev/ttyO3", peer);
  ASSERT_TRUE(uart3.Open(10000));
  // The splash's own 8 s: the PC's connect comes while the unit starts, as
  // the test means it (on a loaded machine the link task was up only after
  // a 1 s splash had ended and the normal run had begun).
  auto app = std::make_unique<AppProcess>(base, "nodisclaimer splash_ms 8000");
  ASSERT_TRUE(Connect(uart3)) << app->Output();
  EXPECT_EQ(uart3.UnitSpeed(), 38400);
  ASSERT_TRUE(Logged(*app, "PC link: PC-connect state", 5000)) << app->Output();

  // The PC-connect view.
  EXPECT_TRUE(WaitFor([&] { return PcConnectShown(*app); }, 20000)) << app->Output();
  KeepPng(*app, "pc_link_view.png");

  EXPECT_EQ(Ask(uart3, "#X\r", kNak), std::string("\x23\x4E\x41\x4B\x0A\x0D"));
  EXPECT_EQ(Ask(uart3, "#sTNAV0x00000001\r", kNak), kNak) << "no task directory item from the link";

  // The fast rate answers at 115200, the normal one drops back to 38400.
  EXPECT_EQ(Ask(uart3, "#b\r", kAck), kAck);
  EXPECT_EQ(uart3.UnitSpeed(), 115200);
  EXPECT_EQ(Ask(uart3, "#n\r", kAck), kAck);
  EXPECT_TRUE(WaitFor([&] { return uart3.UnitSpeed() == 38400; }, 5000));

  // Navigation data up with sx (1,024-byte and then 128-byte blocks): three
  // waypoints either way.
  const std::vector<U8> three = Waypoints(3);
  const std::string data = base + "/data.bin";
  std::ofstream(data, std::ios::binary).write(reinterpret_cast<const char*>(three.data()), three.size());
  // (In a group of its own: the runner sends the group's error output to
  // its pipe, the tool's goes to a log, never to the line.)
  const std::string lineIo = " < " + peer + " > " + peer + " 2>>" + base + "/lrzsz.log)";
  // (The uploaded waypoints are linked into the root group: its header and
  // body slots count.)
  const std::string space3 = "#W:3/3000,G:1/3,R:0/50,T:0/50\r\n";
  for (const char* sx : {"sx -k ", "sx "}) {
    ASSERT_EQ(Ask(uart3, "#E\r", kAck).rfind(kAck, 0), 0u);
    EXPECT_EQ(RunTool("(timeout 60 " + std::string(sx) + data + lineIo), 0) << sx;
    ASSERT_TRUE(Logged(*app, "PC link: navigation data received", 10000)) << app->Output();
    EXPECT_EQ(Ask(uart3, "#I\r", "\r\n"), space3) << sx;
  }

  // A sender that stops after its second block (killed): the unit's
  // waypoints stay as they were.
  const std::vector<U8> many = Waypoints(30);
  ASSERT_EQ(Ask(uart3, "#E\r", kAck).rfind(kAck, 0), 0u);
  ASSERT_TRUE(WaitFor([&] { return uart3.Read().find('C') != std::string::npos; }, 5000));
  for (U8 n = 1; n <= 2; n++) {
    const size_t from = uart3.Read().size();
    uart3.Write(XmodemBlock(n, many, (n - 1) * 128u));
    EXPECT_TRUE(WaitFor([&] { return uart3.Read().find('\x06', from) != std::string::npos; }, 5000)) << "block " << int(n);
  }
  ASSERT_TRUE(Logged(*app, "PC link: navigation data transfer broken off, the unit's data kept", 30000))
      << app->Output();
  EXPECT_EQ(Ask(uart3, "#I\r", "\r\n"), space3);

  // Navigation data down with rx: the export, padded with SUB to whole
  // blocks.
  ASSERT_EQ(Ask(uart3, "#e\r", kAck), kAck);
  const std::string out = base + "/out.bin";
  EXPECT_EQ(RunTool("(cd " + base + " && timeout 60 rx -c -b out.bin" + lineIo), 0);
  const std::string got = pelvar_test_read(out);
  EXPECT_EQ(got.size() % 1024, 0u);
  ASSERT_FALSE(got.empty());
  for (const char* name : {"PC000", "PC001", "PC002"}) EXPECT_NE(got.find(name), std::string::npos) << name;
  const size_t end = got.find_last_not_of('\x1A');
  EXPECT_LT(got.size() - end - 1, 1024u);

  // Settings written, then the link left: the view goes.
  EXPECT_EQ(Ask(uart3, "#sSLNG0x00000003,SUNI0x00000001\r", kAck + kAck), kAck + kAck);
  // Once the link is left the port is the NMEA task's again, and its probe
  // for an AIS receiver ("$PSMT,...") may follow the acknowledgement at once.
  EXPECT_EQ(Ask(uart3, "#Q\r", kAck).rfind(kAck, 0), 0u);
  ASSERT_TRUE(Logged(*app, "PC link: PC-connect state left", 5000)) << app->Output();
  EXPECT_TRUE(WaitFor([&] { return !PcConnectShown(*app); }, 20000));

  // Kept over a restart.
  app->Stop();
  app.reset();
  app = std::make_unique<AppProcess>(base, "nodisclaimer splash_ms 1000");
  ASSERT_TRUE(Connect(uart3)) << app->Output();
  EXPECT_EQ(Ask(uart3, "#RSLNG\r", "#SLNG0x00000003\r\n"), "#SLNG0x00000003\r\n");
}
