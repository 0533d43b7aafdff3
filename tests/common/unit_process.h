// Whole units of the program for the network tests: each run in the
// background in a base directory of its own (optionally inside a network
// namespace), read through its log and driven through its keypad FIFO; and
// two network namespaces joined by a veth pair that the test makes and
// removes again.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <cstdio>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "pelvar_test.h"
#include "system/h_nvram.h"

// One unit run in the background in a base directory of its own.
class Unit {
 public:
  // args: further command-line options of the program (e.g. "fake_transducer").
  Unit(const std::string& env, const std::string& netns = "", const std::string& args = "") {
    char tmpl[] = "/tmp/pelvar-unit-XXXXXX";
    m_base = mkdtemp(tmpl);
    const std::string board = m_base + "/board";
    std::filesystem::create_directories(board);
    const std::string prefix = netns.empty() ? "" : "ip netns exec " + netns + " ";
    const std::string command = "cd '" + m_base + "' && exec " + prefix + "env PELVAR_HEADLESS=1 PELVAR_CWD='" + m_base +
                                "' PELVAR_BOARD='" + board + "' " + env + " " PELVAR_PROGRAM " nodisclaimer " + args + " >>'" +
                                m_base + "/out.log' 2>&1";
    m_pid = pelvar_test_fork();
    if (m_pid == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), (char*)nullptr);
      _exit(127);
    }
  }
  ~Unit() {
    Stop(5000);
    std::error_code ec;
    std::filesystem::remove_all(m_base, ec);
  }
  // SIGTERM (the unit saves its settings), then SIGKILL when it has not
  // ended within ms; TRUE when it ended by itself.
  bool Stop(int ms) {
    if (m_pid <= 0) return false;
    kill(m_pid, SIGTERM);
    bool bEnded = false;
    for (int i = 0; i < ms / 10 && !bEnded; ++i) {
      bEnded = waitpid(m_pid, nullptr, WNOHANG) == m_pid;
      if (!bEnded) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!bEnded) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
    return bEnded;
  }
  std::string Log() const { return pelvar_test_read(m_base + "/out.log"); }
  // TRUE once the log holds the text, waiting at most ms.
  bool WaitFor(const std::string& text, int ms = 30000) const {
    for (int i = 0; i < ms / 50; ++i) {
      if (Log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // The number that follows the text in the log, once it is there ("" when it never is).
  std::string NumberAfter(const std::string& text, int ms = 30000) const {
    if (!WaitFor(text, ms)) return "";
    const std::string log = Log();
    size_t at = log.find(text) + text.size(), end = at;
    while (end < log.size() && isdigit(static_cast<unsigned char>(log[end]))) ++end;
    return log.substr(at, end - at);
  }

  // A press and release of a key (an input-event code: 30 EXIT) written to
  // the unit's keypad FIFO; false when the unit does not read it.
  bool Tap(int code) const {
    const int fd = open((m_base + "/board/dev/input/event6").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = true;
    for (int value : {1, 0}) {
      struct {
        struct timeval time;
        unsigned short type;
        unsigned short code;
        int value;
      } ev{};
      ev.type = 1;
      ev.code = (unsigned short)code;
      ev.value = value;
      ok = write(fd, &ev, sizeof ev) == (ssize_t)sizeof ev && ok;
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    close(fd);
    return ok;
  }

  // Creates an empty file in the unit's base directory.
  bool Touch(const std::string& name) const {
    FILE* f = fopen((m_base + "/" + name).c_str(), "w");
    if (!f) return false;
    fclose(f);
    return true;
  }

 private:
  std::string m_base;
  pid_t m_pid = -1;
};

// A free port of the loopback address (UDP and TCP alike in practice).
inline int FreePort(int type) {
  const int fd = socket(AF_INET, type, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  socklen_t len = sizeof sa;
  getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  close(fd);
  return ntohs(sa.sin_port);
}

// Runs a shell command quietly; TRUE when it succeeded.
inline bool Shell(const std::string& command) { return pelvar_test_run(command, nullptr) == 0; }

// Two network namespaces joined by a veth pair, removed again at the end.
class VethPair {
 public:
  VethPair() {
    const std::string id = std::to_string(getpid() % 100000);
    nsA = "pelvar-gm" + id + "a";
    nsB = "pelvar-gm" + id + "b";
    ifA = "pvgm" + id + "a";
    ifB = "pvgm" + id + "b";
    net = "10.231." + std::to_string(getpid() % 250);
    ok = geteuid() == 0 && Shell("ip netns add " + nsA) && Shell("ip netns add " + nsB) &&
         Shell("ip link add " + ifA + " type veth peer name " + ifB) && Shell("ip link set " + ifA + " netns " + nsA) &&
         Shell("ip link set " + ifB + " netns " + nsB) && Shell("ip -n " + nsA + " addr add " + net + ".1/30 dev " + ifA) &&
         Shell("ip -n " + nsB + " addr add " + net + ".2/30 dev " + ifB) && Shell("ip -n " + nsA + " link set " + ifA + " up") &&
         Shell("ip -n " + nsB + " link set " + ifB + " up") && Shell("ip -n " + nsA + " link set lo up") &&
         Shell("ip -n " + nsB + " link set lo up");
  }
  ~VethPair() {
    Shell("ip netns del " + nsA);
    Shell("ip netns del " + nsB);
    Shell("ip link del " + ifA);
  }
  std::string nsA, nsB, ifA, ifB, net;
  bool ok = false;
};

// n units' namespaces on a bridge (in a namespace of its own), made and
// removed again by the test; names carry the tag and the test's pid. Unit i
// (from 1) has net.(first - 1 + i)/24 on interfaces[i - 1] in names[i - 1].
class BridgedUnits {
 public:
  BridgedUnits(int n, const std::string& tag, const std::string& subnet, int first = 1) : net(subnet), m_first(first) {
    const std::string id = std::to_string(getpid() % 100000);
    hub = "pelvar-" + tag + id + "h";
    ok = geteuid() == 0 && Shell("ip netns add " + hub) &&
         Shell("ip -n " + hub + " link add br0 type bridge mcast_snooping 0") && Shell("ip -n " + hub + " link set br0 up");
    for (int i = 1; ok && i <= n; i++) {
      const std::string ns = "pelvar-" + tag + id + "u" + std::to_string(i),
                        inner = "pv" + tag + id + "u" + std::to_string(i), outer = "pv" + tag + id + "h" + std::to_string(i);
      names.push_back(ns);
      interfaces.push_back(inner);
      ok = Shell("ip netns add " + ns) && Shell("ip link add " + inner + " type veth peer name " + outer) &&
           Shell("ip link set " + inner + " netns " + ns) && Shell("ip link set " + outer + " netns " + hub) &&
           Shell("ip -n " + hub + " link set " + outer + " master br0 up") &&
           Shell("ip -n " + ns + " addr add " + Address(i) + "/24 dev " + inner) &&
           Shell("ip -n " + ns + " link set " + inner + " up") && Shell("ip -n " + ns + " link set lo up");
    }
  }
  ~BridgedUnits() {
    for (const std::string& ns : names) Shell("ip netns del " + ns);
    Shell("ip netns del " + hub);
  }
  BridgedUnits(const BridgedUnits&) = delete;
  BridgedUnits& operator=(const BridgedUnits&) = delete;
  std::string Address(int i) const { return net + "." + std::to_string(m_first - 1 + i); }
  std::string hub, net;
  std::vector<std::string> names, interfaces;
  bool ok = false;

 private:
  int m_first;
};

// Writes the U32 settings ("SMAC", "SFEF", ...) into the settings store of
// a unit's base before its first start. In a child process: the store's
// folder is fixed for a process by its first use, so each base of a test
// with several units needs a process of its own. TRUE when all were written.
inline bool WriteUnitSettings(const std::string& base, const std::vector<std::pair<std::string, U32>>& values) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("PELVAR_CWD", base.c_str(), 1);
    setenv("PELVAR_BOARD", (base + "/board").c_str(), 1);
    H_NVRAM_eInit();
    NVR_ENTRY e;
    e.id = FCID("NVER");
    e.data = DB_VALUE_U32((U32)NVR_LAYOUT_VERSION);
    bool ok = H_NVRAM_bWriteFCID(&e);
    for (const auto& [id, v] : values) {
      const char code[5] = {id[0], id[1], id[2], id[3], 0};
      e.id = FCID(code);
      e.data = DB_VALUE_U32(v);
      ok = H_NVRAM_bWriteFCID(&e) && ok;
    }
    H_NVRAM_vFlashWriteBack();
    H_NVRAM_vClose();
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A U32 setting as the unit left it in its base's settings store; absent
// when it was not saved. Read in a child process, as above.
inline U32 ReadUnitSetting(const std::string& base, FOURCHARID fcid, U32 absent) {
  int fds[2];
  if (pipe(fds) != 0) return absent;
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("PELVAR_CWD", base.c_str(), 1);
    setenv("PELVAR_BOARD", (base + "/board").c_str(), 1);
    H_NVRAM_eInit();
    NVR_ENTRY e{};
    e.id = fcid;
    const U32 v = H_NVRAM_bGetItemByID(&e) ? e.data.u32Val : absent;
    H_NVRAM_vClose();
    _exit(write(fds[1], &v, sizeof v) == (ssize_t)sizeof v ? 0 : 1);
  }
  close(fds[1]);
  U32 v = absent;
  if (pid < 0 || read(fds[0], &v, sizeof v) != (ssize_t)sizeof v) v = absent;
  close(fds[0]);
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  return v;
}

