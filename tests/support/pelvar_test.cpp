/*
 * Gives tests their scratch directories, child processes and memory checks. pelvar_test_base
 * records each directory under the calling process's pid and publishes it through the environment,
 * so processes started later inherit it; pelvar_test_remove_bases deletes just the entries with
 * its own pid. The list is shared between threads and guarded by s_basesLock.
 */
#include "pelvar_test.h"

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// The base directories made so far, each with the process that made it: a
// forked case inherits its parent's list and must leave the parent's alone.
std::mutex s_basesLock;
// Allocated once and not destroyed, so the list is still usable while exit handlers run. Callers
// hold s_basesLock.
std::vector<std::pair<pid_t, std::string>>& Bases() {
  static auto* s_pBases = new std::vector<std::pair<pid_t, std::string>>;
  return *s_pBases;
}

}  // namespace

void pelvar_test_remove_bases(void) {
  // The entries are moved out under the lock and the directories deleted after it is released, so
  // slow file work does not hold up another thread's pelvar_test_base.
  std::vector<std::string> mine;
  {
    std::lock_guard<std::mutex> hold(s_basesLock);
    auto& bases = Bases();
    for (auto it = bases.begin(); it != bases.end();) {
      if (it->first == getpid()) {
        mine.push_back(it->second);
        it = bases.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const std::string& dir : mine) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
}

std::string pelvar_test_base(void) {
  char tmpl[] = "/tmp/pelvar-test-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  if (!dir) abort();
  std::string base(dir);
  {
    std::lock_guard<std::mutex> hold(s_basesLock);
    Bases().emplace_back(getpid(), base);
  }
  std::string board = base + "/board";
  mkdir(board.c_str(), 0755);
  setenv("PELVAR_CWD", base.c_str(), 1);
  setenv("PELVAR_BOARD", board.c_str(), 1);
  return base;
}

pid_t pelvar_test_fork(void) {
  const pid_t parent = getpid();
  // On Linux the main thread's id equals the process id, which tells it from the other threads.
  // Taken before fork(), since the child's only thread would pass this test whichever thread had
  // forked.
  const bool bMainThread = (pid_t)syscall(SYS_gettid) == parent;
  const pid_t pid = fork();
  if (pid == 0 && bMainThread) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent ended before the signal was asked for.
    if (getppid() != parent) _exit(127);
  }
  return pid;
}

int pelvar_test_run(const std::string& command, std::string* output) {
  // popen reads standard output alone, so standard error is joined to it here.
  std::string full = command + " 2>&1";
  FILE* p = popen(full.c_str(), "r");
  if (!p) return -1;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  int status = pclose(p);
  if (output) *output = text;
  // A command ended by a signal has no exit status and gives -1, though its output so far has been
  // handed over.
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string pelvar_test_read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

size_t pelvar_test_resident_pages(const void* p, size_t n) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // One byte per page, rounded up: with 4096-byte pages, 4097 bytes need (4097 + 4095) / 4096 = 2
  // entries.
  std::vector<unsigned char> in((n + page - 1) / page);
  if (mincore(const_cast<void*>(p), n, in.data()) != 0) return static_cast<size_t>(-1);
  size_t count = 0;
  // Only the lowest bit of an entry says whether the page is resident; the others are reserved.
  for (unsigned char c : in) count += c & 1;
  return count;
}

std::string pelvar_bench_base(void) {
  // Kept for the whole program (never destroyed), so that the exit handler
  // can still read it.
  static const std::string* s_pBase = [] {
    auto* p = new std::string(pelvar_test_base());
    atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(*s_pBase, ec);
    });
    return p;
  }();
  return *s_pBase;
}

bool pelvar_test_on_stack(const void* p) {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return false;
  void* low = nullptr;
  size_t size = 0;
  const bool known = pthread_attr_getstack(&attr, &low, &size) == 0;
  pthread_attr_destroy(&attr);
  const auto* a = static_cast<const char*>(p);
  const auto* b = static_cast<const char*>(low);
  // low is the lowest address whichever way the stack grows, and low + size is already outside.
  // Where the bounds cannot be learned the answer is false.
  return known && a >= b && a < b + size;
}
