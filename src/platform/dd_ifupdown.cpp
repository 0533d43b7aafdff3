// The board's interface commands, run without a shell and never for longer
// than the caller allows: an ifup waiting forever on a DHCP server must not
// stop the task that called it.
#include "platform/dd_ifupdown.h"

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "kernel/l_clock.h"
#include "kernel/l_log.h"
#include "platform/dd_board.h"

BOOLEAN DD_IFUPDOWN_bRun(const char* pcBoardProgram, const char* pcArgument, U32 u32TimeoutMs) {
  if (!pcBoardProgram || pcBoardProgram[0] != '/' || !pcArgument) return FALSE;
  const std::string program = DD_BOARD_sPath(pcBoardProgram);
  if (program.empty()) return FALSE;
  if (access(program.c_str(), X_OK) != 0) {
    log_me("%s: %s cannot be run: %s", __func__, pcBoardProgram, strerror(errno));
    return FALSE;
  }
  // Everything execv needs is made before the fork: the child of a
  // threaded program may only make async-signal-safe calls.
  std::string arg0 = program, arg1 = pcArgument;
  char* const argv[] = {arg0.data(), arg1.data(), nullptr};
  const pid_t pid = fork();
  if (pid < 0) {
    log_me("%s: cannot start %s: %s", __func__, pcBoardProgram, strerror(errno));
    return FALSE;
  }
  if (pid == 0) {
    execv(program.c_str(), argv);
    _exit(127);
  }
  const U64 deadline = L_CLOCK_qwGetTimeInMillis() + u32TimeoutMs;
  int status = 0;
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) {
      log_me("%s: %s lost: %s", __func__, pcBoardProgram, strerror(errno));
      return FALSE;
    }
    if (L_CLOCK_qwGetTimeInMillis() >= deadline) {
      log_me("%s: %s %s took longer than %u ms: stopped", __func__, pcBoardProgram, pcArgument,
             static_cast<unsigned>(u32TimeoutMs));
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return FALSE;
    }
    L_CLOCK_Sleep(10);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    log_me("%s: %s %s failed (status %d)", __func__, pcBoardProgram, pcArgument, status);
    return FALSE;
  }
  return TRUE;
}
