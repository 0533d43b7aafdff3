// The stand-in rotating 360 sonar unit (tools/sonar360) for whole-program
// tests: run in the background on its own loopback address (127.0.0.2),
// announcing its stream on the SLP port of the test's environment
// (PELVAR_SLP_PORT, which the unit is given too), its output in a file;
// stopped and waited for at the end.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pelvar_test.h"

class AppSonar360 {
 public:
  // args: further options of the stand-in ("--mac", "--deploy-ms", ...).
  AppSonar360(int port, const std::string& log, const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv = {PELVAR_SONAR360, "--port", std::to_string(port), "--seconds", "600"};
    argv.insert(argv.end(), args.begin(), args.end());
    m_pid = pelvar_test_fork();
    if (m_pid == 0) {
      const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
      }
      std::vector<char*> v;
      for (std::string& a : argv) v.push_back(a.data());
      v.push_back(nullptr);
      execv(PELVAR_SONAR360, v.data());
      _exit(127);
    }
  }
  ~AppSonar360() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
  }
  AppSonar360(const AppSonar360&) = delete;
  AppSonar360& operator=(const AppSonar360&) = delete;

 private:
  pid_t m_pid = -1;
};
