#include "pelvar_pty.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>

#include "platform/dd_board.h"

extern char** environ;

PelvarPtyLink::PelvarPtyLink(const char* boardPath, const std::string& peerPath) {
  const std::string port = DD_BOARD_sPath(boardPath);
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(port).parent_path(), ec);
  const std::string a = "pty,raw,echo=0,link=" + port;
  const std::string b = "pty,raw,echo=0,link=" + peerPath;
  const char* argv[] = {"socat", a.c_str(), b.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int rc = posix_spawnp(&m_pid, "socat", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    m_pid = -1;
    return;
  }
  struct stat st;
  for (int i = 0; i < 500 && (stat(port.c_str(), &st) != 0 || stat(peerPath.c_str(), &st) != 0); i++) usleep(10000);
  m_fd = open(peerPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  struct termios t;
  if (m_fd >= 0 && tcgetattr(m_fd, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(m_fd, TCSANOW, &t);
  }
}

void PelvarPtyLink::HangUp() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 200 && waitpid(m_pid, &status, WNOHANG) == 0; i++) usleep(10000);
  if (waitpid(m_pid, &status, WNOHANG) == 0) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, &status, 0);
  }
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
    if (w <= 0) return false;
    c += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}
