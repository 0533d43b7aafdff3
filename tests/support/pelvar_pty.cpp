/*
 * Runs socat as a child process and uses its log as the sign of progress. The constructor starts
 * it, polls the log until the transfer loop is reported, and only then opens the far end; a
 * failure on the way leaves m_fd at -1, which Ok() reports. HangUp undoes this in the opposite
 * order to a usual close: process first, descriptor second.
 */
#include "pelvar_pty.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "pelvar_test.h"
#include "platform/dd_board.h"

pid_t PelvarSocatStart(const std::string& linkA, const std::string& linkB, const std::string& logPath) {
  const std::string a = "pty,raw,echo=0,link=" + linkA;
  const std::string b = "pty,raw,echo=0,link=" + linkB;
  // A log left by an earlier socat at the same place (a line hung up and
  // linked again) would say this one is ready before it has started.
  unlink(logPath.c_str());
  const pid_t pid = pelvar_test_fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // socat's notices go to standard error, so that is the stream sent to the log PelvarSocatReady
    // reads.
    if (null >= 0) dup2(null, 1);
    if (log >= 0) dup2(log, 2);
    execlp("socat", "socat", "-d", "-d", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
    // Reached only when execlp fails; _exit keeps the child from running the exit handlers it
    // inherited from the test.
    _exit(127);
  }
  return pid;
}

bool PelvarSocatReady(pid_t pid, const std::string& logPath, int ms) {
  if (pid <= 0) return false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (pelvar_test_read(logPath).find("starting data transfer loop") != std::string::npos) return true;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return false;  // socat ended
    if (std::chrono::steady_clock::now() >= end) return false;
    usleep(10000);
  }
}

PelvarPtyLink::PelvarPtyLink(const char* boardPath, const std::string& peerPath) {
  const std::string port = DD_BOARD_sPath(boardPath);
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(port).parent_path(), ec);
  const std::string log = peerPath + ".socat.log";
  m_pid = PelvarSocatStart(port, peerPath, log);
  if (m_pid < 0) return;
  if (!PelvarSocatReady(m_pid, log, 30000)) {
    fprintf(stderr, "socat did not link %s and %s:\n%s\n", port.c_str(), peerPath.c_str(), pelvar_test_read(log).c_str());
    HangUp();
    return;
  }
  m_fd = open(peerPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  struct termios t;
  if (m_fd >= 0 && tcgetattr(m_fd, &t) == 0) {
    // Raw mode stops echo and newline translation, so binary bytes pass unchanged both ways.
    cfmakeraw(&t);
    tcsetattr(m_fd, TCSANOW, &t);
  }
}

void PelvarSocatStop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) == 0; i++) usleep(10000);
  // A child the loop already reaped gives -1 here, not 0, so SIGKILL goes only to one still
  // running after 200 waits of 10 ms.
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
}

void PelvarPtyLink::HangUp() {
  if (m_pid <= 0) return;
  PelvarSocatStop(m_pid);
  // Makes a second call, such as the destructor's after an explicit HangUp, return at once.
  m_pid = -1;
  // Closed once socat is gone, so that a write blocked on it ends first.
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
}

bool PelvarPtyLink::Write(const void* p, size_t n) {
  const char* c = static_cast<const char*>(p);
  while (n > 0) {
    const ssize_t w = write(m_fd, c, n);
    if (w < 0 && errno == EINTR) continue;
    // A write may take only part of the bytes; the loop goes on from there, and a result of 0
    // counts as failure rather than being retried forever.
    if (w <= 0) return false;
    c += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}
