// What the radar's program tests share: the stand-in scanner run in a
// network namespace, the master's service address beside the unit's own,
// and tshark listening on the scanner's side.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "app_support.h"
#include "common/unit_process.h"
#include "pelvar_test.h"

// The stand-in scanner (tools/radarsim with the given options) in namespace
// ns, its output appended to log; stopped by Stop() or with the object.
class RadarSim {
 public:
  RadarSim(const std::string& ns, const std::string& log, std::vector<std::string> options = {}) {
    m_pid = pelvar_test_fork();
    if (m_pid == 0) {
      const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
      }
      std::vector<std::string> args = {"ip", "netns", "exec", ns, PELVAR_RADARSIM};
      args.insert(args.end(), options.begin(), options.end());
      args.insert(args.end(), {"--seconds", "400"});
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp("ip", argv.data());
      _exit(127);
    }
  }
  RadarSim(const RadarSim&) = delete;
  RadarSim& operator=(const RadarSim&) = delete;
  ~RadarSim() { Stop(); }
  void Stop() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }

 private:
  pid_t m_pid = -1;
};

// The radar master's service address (.50) as an alias on the first unit's
// interface.
inline bool RadarServiceAlias(const BridgedUnits& lan) {
  const std::string alias = lan.interfaces[0] + ":serv";
  return alias.size() <= 15 && Shell("ip -n " + lan.names[0] + " addr add " + lan.net + ".50/24 dev " +
                                     lan.interfaces[0] + " label " + alias);
}

// tshark in namespace ns on interface, the UDP payloads of filter one a
// line into capture (its errors beside it); true once it captures.
inline bool RadarCapture(const std::string& ns, const std::string& interface, const std::string& filter,
                         const std::string& capture) {
  Shell("{ ip netns exec " + ns + " timeout -k 3 330 tshark -l -a duration:300 -i " + interface + " -f '" + filter +
        "' -T fields -e data.data > " + capture + " 2> " + capture + ".err; } >/dev/null 2>&1 &");
  return WaitFor([&] { return pelvar_test_read(capture + ".err").find("Capturing on") != std::string::npos; }, 60000);
}

// The radar master: a unit on the first namespace of lan with its own
// broadcast address, watching watch.
inline std::unique_ptr<AppProcess> RadarMasterUnit(const BridgedUnits& lan, const std::string& base,
                                                   const char* watch) {
  setenv("PELVAR_NETIF", lan.interfaces[0].c_str(), 1);
  setenv("PELVAR_RADAR_BROADCAST", (lan.net + ".255").c_str(), 1);
  setenv("PELVAR_WATCH", watch, 1);
  auto app = std::make_unique<AppProcess>(base, "nodisclaimer", lan.names[0]);
  for (const char* v : {"PELVAR_NETIF", "PELVAR_RADAR_BROADCAST", "PELVAR_WATCH"}) unsetenv(v);
  return app;
}

// True once its master task is up and the quick setup left.
inline bool RadarMasterReady(AppProcess& app) {
  return app.OpenKeypad() && Logged(app, "radar: master on port 10001", 120000) && AppLeaveQuickSetup(app);
}
