// The adopted child processes and their reaping.
#include "platform/h_child.h"

#include <errno.h>
#include <sys/wait.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

std::mutex s_lock;
std::vector<pid_t> s_children;

}  // namespace

void H_CHILD_vAdopt(pid_t pid) {
  if (pid <= 0) return;
  std::lock_guard<std::mutex> hold(s_lock);
  s_children.push_back(pid);
}

void H_CHILD_vReapFinished(void) {
  std::lock_guard<std::mutex> hold(s_lock);
  auto finished = [](pid_t pid) {
    int status = 0;
    pid_t r;
    do {
      r = waitpid(pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    // Reaped now, or no longer a child of ours (reaped elsewhere).
    return r == pid || (r < 0 && errno == ECHILD);
  };
  s_children.erase(std::remove_if(s_children.begin(), s_children.end(), finished), s_children.end());
}

U32 H_CHILD_u32Pending(void) {
  std::lock_guard<std::mutex> hold(s_lock);
  return (U32)s_children.size();
}
