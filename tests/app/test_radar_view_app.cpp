// The radar view through the whole program (root only; skipped otherwise):
// the unit in one network namespace with the radar service's alias address,
// the stand-in scanner (tools/radarsim) in another on the same bridge,
// tshark on the scanner's side of the wire. Once the scanner has warmed up
// the unit says "Radar Ready" over whatever view it shows; VIEW (key FIFO)
// then reaches the radar view, whose express menu offers "Start
// Transmission"; choosing it sends the scanner its transmit command
// (26 74 11 0D).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app_support.h"
#include "common/unit_process.h"
#include "graphics/g_fonts.h"
#include "pelvar_test.h"

namespace {

// The stand-in scanner in the namespace, its output in log; ended with the object.
class WarmingScanner {
 public:
  WarmingScanner(const std::string& ns, const std::string& log) {
    m_pid = fork();
    if (m_pid == 0) {
      const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
      }
      execlp("ip", "ip", "netns", "exec", ns.c_str(), PELVAR_RADARSIM, "--model", "10", "--warmup", "3",
             "--seconds", "400", (char*)nullptr);
      _exit(127);
    }
  }
  ~WarmingScanner() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
  }

 private:
  pid_t m_pid = -1;
};

// The hex payloads tshark saw, lower case, separators removed.
std::string ViewPayloads(const std::string& capture) {
  std::string s = pelvar_test_read(capture);
  s.erase(std::remove(s.begin(), s.end(), ':'), s.end());
  return s;
}

bool ShowsIn(AppProcess& app, const char* text, const FONT_DEF* font) { return AppShowsInFont(app, text, font); }

}  // namespace

TEST(RadarViewApp, ReadyThenTheRadarViewStartsTransmission) {
  BridgedUnits lan(2, "v", "10.237." + std::to_string(getpid() % 250));
  if (!lan.ok) GTEST_SKIP() << "network namespaces need root and ip netns";
  if (!Shell("command -v tshark >/dev/null")) GTEST_SKIP() << "tshark is not installed";
  const std::string alias = lan.interfaces[0] + ":serv";
  ASSERT_LE(alias.size(), 15u) << alias;
  ASSERT_TRUE(Shell("ip -n " + lan.names[0] + " addr add " + lan.net + ".50/24 dev " + lan.interfaces[0] + " label " +
                    alias));
  const std::string base = pelvar_test_base();
  NoTemperatureSensors(base);
  // A unit that has been on a network starts in normal run without a transducer.
  ASSERT_TRUE(WriteUnitSettings(base, {{"SFEF", 1}}));

  const std::string capture = base + "/tshark.txt";
  Shell("{ ip netns exec " + lan.names[1] + " timeout -k 3 330 tshark -l -a duration:300 -i " + lan.interfaces[1] +
        " -f 'udp port 10001' -T fields -e data.data > " + capture + " 2> " + capture + ".err; } >/dev/null 2>&1 &");
  ASSERT_TRUE(WaitFor([&] { return pelvar_test_read(capture + ".err").find("Capturing on") != std::string::npos; },
                      60000))
      << pelvar_test_read(capture + ".err");

  setenv("PELVAR_NETIF", lan.interfaces[0].c_str(), 1);
  setenv("PELVAR_RADAR_BROADCAST", (lan.net + ".255").c_str(), 1);
  setenv("PELVAR_WATCH", "CVEW", 1);
  AppProcess app(base, "nodisclaimer", lan.names[0]);
  for (const char* v : {"PELVAR_NETIF", "PELVAR_RADAR_BROADCAST", "PELVAR_WATCH"}) unsetenv(v);
  ASSERT_TRUE(app.OpenKeypad()) << app.Output();
  ASSERT_TRUE(Logged(app, "radar: master on port 10001", 120000)) << app.Output();
  ASSERT_TRUE(AppLeaveQuickSetup(app)) << app.Output();
  WarmingScanner scanner(lan.names[1], base + "/radarsim.log");

  // Warmed up: the views are made and "Radar Ready" shows for 3 s.
  ASSERT_TRUE(Logged(app, "radar: scanner model code 10", 60000))
      << app.Output() << pelvar_test_read(base + "/radarsim.log");
  ASSERT_TRUE(Logged(app, "radar view: views set up", 60000)) << app.Output();
  ASSERT_TRUE(Logged(app, "radar view: message 3 shown", 60000)) << app.Output();
  const bool bReady = WaitFor([&] { return ShowsIn(app, "Radar Ready", std_11x14_font_def_ptr); }, 2800);
  if (!bReady) KeepPng(app, "radar_ready.png");
  EXPECT_TRUE(bReady) << app.Output();

  // VIEW to the radar view.
  ASSERT_TRUE(WaitFor(
      [&] {
        if (app.Output().find("watch CVEW = 65") != std::string::npos) return true;
        app.Tap(APP_KEY_VIEW);
        return Logged(app, "watch CVEW = 65", 3000);
      },
      60000))
      << app.Output();

  // Its express menu, and "Start Transmission" chosen.
  ASSERT_TRUE(WaitFor(
      [&] {
        if (ShowsIn(app, "Start Transmission", std_16x17_font_def_ptr)) return true;
        app.Tap(APP_KEY_MENU);
        return WaitFor([&] { return ShowsIn(app, "Start Transmission", std_16x17_font_def_ptr); }, 3000);
      },
      30000))
      << app.Output();
  KeepPng(app, "radar_express.png");
  ASSERT_TRUE(AppSelectMenuRow(app, "Start Transmission", 12)) << app.Output();
  ASSERT_TRUE(app.Tap(APP_KEY_RIGHT));
  EXPECT_TRUE(WaitFor([&] { return ViewPayloads(capture).find("2674110d") != std::string::npos; }, 30000))
      << ViewPayloads(capture) << app.Output();

  EXPECT_EQ(app.Stop(), 2) << app.Output();
  EXPECT_EQ(app.Output().find("FATAL"), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}
