// The radar master through the whole program (root only; skipped
// otherwise): the unit in one network namespace with the radar service's
// alias address, the stand-in scanner (tools/radarsim) in another on the
// same bridge, tshark on the scanner's side of the wire. The scanner
// answers the warm-up's questions as an MDS10: its default gain (200) and
// sea clutter (170) go out; the range 48 NM (written through the radar
// settings test aid) goes out as 48 NM. The scanner then falls silent and an
// MDS9 takes its place at the same address: it is found again, and 48 NM is
// held to 24 NM, its largest range ("SRRI" 13).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "app_support.h"
#include "radar_app_support.h"
#include "common/unit_process.h"
#include "pelvar_test.h"

namespace {

// The hex payloads tshark saw, lower case, one a line, separators removed.
std::string Payloads(const std::string& capture) {
  std::string s = pelvar_test_read(capture);
  s.erase(std::remove(s.begin(), s.end(), ':'), s.end());
  return s;
}

// Whether the unit logged text at least n times within ms.
bool LoggedTimes(AppProcess& app, const std::string& text, size_t n, int ms) {
  return WaitFor(
      [&] {
        const std::string out = app.Output();
        size_t count = 0;
        for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) count++;
        return count >= n;
      },
      ms);
}

bool Seen(const std::string& capture, const std::string& hex, int ms) {
  return WaitFor([&] { return Payloads(capture).find(hex) != std::string::npos; }, ms);
}

void Write(const std::string& fifo, const std::string& text) {
  const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0) << fifo;
  ASSERT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
  close(fd);
}

}  // namespace

TEST(RadarMasterApp, ScannerSetUpByModelAndRangeHeldToTheModel) {
  BridgedUnits lan(2, "r", "10.236." + std::to_string(getpid() % 250));
  if (!lan.ok) GTEST_SKIP() << "network namespaces need root and ip netns";
  if (!Shell("command -v tshark >/dev/null")) GTEST_SKIP() << "tshark is not installed";
  ASSERT_TRUE(RadarServiceAlias(lan));
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  // A unit that has been on a network starts in normal run without a transducer.
  ASSERT_TRUE(WriteUnitSettings(base, {{"SFEF", 1}}));

  const std::string capture = base + "/tshark.txt";
  ASSERT_TRUE(RadarCapture(lan.names[1], lan.interfaces[1], "udp port 10001", capture)) << pelvar_test_read(capture + ".err");
  auto scanner = std::make_unique<RadarSim>(lan.names[1], base + "/radarsim.log", std::vector<std::string>{"--model", "10"});

  setenv("PELVAR_NETIF", lan.interfaces[0].c_str(), 1);
  setenv("PELVAR_RADAR_BROADCAST", (lan.net + ".255").c_str(), 1);
  setenv("PELVAR_RADAR_TEST", "1", 1);
  setenv("PELVAR_WATCH", "SRRI", 1);
  AppProcess app(base, "nodisclaimer", lan.names[0]);
  for (const char* v : {"PELVAR_NETIF", "PELVAR_RADAR_BROADCAST", "PELVAR_RADAR_TEST", "PELVAR_WATCH"}) unsetenv(v);

  ASSERT_TRUE(Logged(app, "radar: master on port 10001", 120000)) << app.Output();
  ASSERT_TRUE(Logged(app, "radar: scanner at " + lan.Address(2), 60000))
      << app.Output() << pelvar_test_read(base + "/radarsim.log");
  ASSERT_TRUE(Logged(app, "radar: scanner model code 10", 60000)) << app.Output();
  ASSERT_TRUE(Logged(app, "radar: state Standby -> Ready", 60000)) << app.Output();
  // The MDS10's tables: gain 200, sea clutter 170 at 0.125 NM.
  EXPECT_TRUE(Seen(capture, "2447c80d", 20000)) << Payloads(capture) << pelvar_test_read(capture + ".err");
  EXPECT_TRUE(Seen(capture, "2453aa0d", 20000)) << Payloads(capture);

  const std::string fifo = app.board + "/tmp/radar";
  ASSERT_TRUE(Logged(app, "radar test: reading", 10000)) << app.Output();
  Write(fifo, "CRRG=48\n");
  ASSERT_TRUE(Logged(app, "radar test: CRRG=48", 10000)) << app.Output();
  EXPECT_TRUE(Seen(capture, "26215b400d", 20000)) << Payloads(capture);
  EXPECT_TRUE(Logged(app, "watch SRRI = 16", 10000)) << app.Output();

  // The scanner falls silent; an MDS9 at its address is found again.
  scanner->Stop();
  ASSERT_TRUE(Logged(app, "radar: state Ready -> Not Present", 90000)) << app.Output();
  scanner = std::make_unique<RadarSim>(lan.names[1], base + "/radarsim.log", std::vector<std::string>{"--model", "9"});
  ASSERT_TRUE(Logged(app, "radar: scanner model code 9", 60000))
      << app.Output() << pelvar_test_read(base + "/radarsim.log");
  ASSERT_TRUE(LoggedTimes(app, "radar: state Standby -> Ready", 2, 60000)) << app.Output();
  Write(fifo, "CRRG=0.125\n");
  ASSERT_TRUE(Logged(app, "radar test: CRRG=0.125", 10000)) << app.Output();
  Write(fifo, "CRRG=48\n");
  EXPECT_TRUE(Logged(app, "watch SRRI = 13", 20000)) << app.Output();
  EXPECT_TRUE(Seen(capture, "2620ada00d", 20000)) << Payloads(capture);

  scanner.reset();
  EXPECT_EQ(app.Stop(), 2) << app.Output();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
