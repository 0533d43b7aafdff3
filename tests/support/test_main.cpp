// The main of the test programs. Every test case runs in a process of its
// own, as the cases are written to: the kernel's tables, the tasks and the
// stand-in devices are process-wide and a case leaves them as it ends. A
// new process per case costs a fifth of a CPU second under the sanitizers
// before the case starts, more than most cases take; so the cases the
// filter selects run one after the other, each in a child forked from this
// process before it has run anything, which gives each the same fresh state
// at the cost of a fork.
//
// A suite named by PELVAR_TEST_ONE_PROCESS_SUITE is the exception: its cases
// are steps of one behaviour that share what its SetUpTestSuite made (a whole
// unit started as a process, which costs seconds, not a fork), so they run
// one after the other, in the order written, in one child of their own. Each
// is still reported, and counted as passed or failed, by its own name.
//
// Where the filter selects one case, or gtest is asked to list the cases or
// run a death test's statement, the program runs as gtest alone would.
// --pelvar_one_process_suites lists the suites that share a process, one a
// line (cmake/gtest_suites.cmake makes one CTest test of each), and
// --pelvar_alone_suites those whose cases CTest runs with nothing beside.
#include <fcntl.h>
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "kernel/l_task.h"
#include "pelvar_test.h"

namespace {

std::set<std::string>& OneProcessSuites() {
  static std::set<std::string> s_suites;
  return s_suites;
}

std::set<std::string>& AloneSuites() {
  static std::set<std::string> s_suites;
  return s_suites;
}

std::string SuiteOf(const std::string& name) { return name.substr(0, name.find('.')); }

// In the child of a one-process suite: each case's end, "P name" when it
// passed, "F name" otherwise, down a pipe to the parent, which so knows
// which cases a child that crashed or hung never finished.
class ResultsToParent : public testing::EmptyTestEventListener {
 public:
  explicit ResultsToParent(int fd) : m_fd(fd) {}
  void OnTestEnd(const testing::TestInfo& info) override {
    const std::string line = std::string(info.result()->Passed() ? "P " : "F ") + info.test_suite_name() + "." +
                             info.name() + "\n";
    (void)!write(m_fd, line.data(), line.size());
  }

 private:
  int m_fd;
};

// A case that has not ended in this long is stopped and counted as failed.
constexpr int kCaseSeconds = 300;

// gtest's filter: patterns split by ':', those after the first '-' excluded.
bool AnyMatch(const std::string& patterns, const std::string& name) {
  size_t from = 0;
  while (from <= patterns.size()) {
    size_t end = patterns.find(':', from);
    if (end == std::string::npos) end = patterns.size();
    const std::string pattern = patterns.substr(from, end - from);
    if (!pattern.empty() && fnmatch(pattern.c_str(), name.c_str(), 0) == 0) return true;
    from = end + 1;
  }
  return false;
}

bool Selected(const std::string& filter, const std::string& name) {
  const size_t minus = filter.find('-');
  const std::string positive = minus == std::string::npos ? filter : filter.substr(0, minus);
  const std::string negative = minus == std::string::npos ? "" : filter.substr(minus + 1);
  return AnyMatch(positive.empty() ? "*" : positive, name) && !AnyMatch(negative, name);
}

std::vector<std::string> SelectedCases(const std::string& filter) {
  const bool disabledToo = GTEST_FLAG_GET(also_run_disabled_tests);
  std::vector<std::string> cases;
  const testing::UnitTest& all = *testing::UnitTest::GetInstance();
  for (int i = 0; i < all.total_test_suite_count(); i++) {
    const testing::TestSuite& suite = *all.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); j++) {
      const testing::TestInfo& info = *suite.GetTestInfo(j);
      const std::string name = std::string(suite.name()) + "." + info.name();
      const bool disabled = std::string(suite.name()).starts_with("DISABLED_") ||
                            std::string(info.name()).starts_with("DISABLED_");
      if ((disabledToo || !disabled) && Selected(filter, name)) cases.push_back(name);
    }
  }
  return cases;
}

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// Waits for the child; past the time limit it is killed. Returns its
// status, or -1 where it had to be killed.
// The wait sleeps on the child's pidfd, which becomes readable as the child
// ends (a look every 5 ms, where the kernel has no pidfd, woke this process
// some 200 times a second beside every case).
int Reap(pid_t child, int cases) {
  const double deadline = Now() + (double)kCaseSeconds * cases;
  const int pidfd = (int)syscall(SYS_pidfd_open, child, 0);
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child || done < 0) {
      if (pidfd >= 0) close(pidfd);
      return done == child ? status : 0x7f00;  // lost: counted as failed
    }
    const double left = deadline - Now();
    if (left <= 0) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      if (pidfd >= 0) close(pidfd);
      return -1;
    }
    if (pidfd >= 0) {
      pollfd ended{pidfd, POLLIN, 0};
      poll(&ended, 1, (int)std::min(left * 1000 + 1, 1000.0));
    } else {
      poll(nullptr, 0, 5);
    }
  }
}

// The CPU seconds of this test: the program's own and those of every
// process it waited for (the forked cases, a started unit, the tools it ran);
// scripts/figures.py adds them up per label.
int WithCpuSeconds(int status) {
  rusage self{}, children{};
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &children);
  auto seconds = [](const timeval& t) { return (double)t.tv_sec + (double)t.tv_usec / 1e6; };
  const double user = seconds(self.ru_utime) + seconds(children.ru_utime);
  const double system = seconds(self.ru_stime) + seconds(children.ru_stime);
  printf("[ CPU      ] %.2f s (user %.2f, system %.2f)\n", user + system, user, system);
  fflush(stdout);
  return status;
}

// How long the end of a test process waits for the unit's tasks to stop.
constexpr U32 kTaskStopMs = 3000;

// Ends a process that ran cases. The unit's tasks a case started run on
// threads of their own (the program never ends while they run: it is
// switched off); were the process to run its exit handlers under them, a
// task still drawing or storing would use static objects being destroyed.
// So the tasks are stopped first; where one would not stop, the process
// ends without the exit handlers, its output flushed.
[[noreturn]] void EndProcess(int status) {
  if (!L_TASK_bStopAll(kTaskStopMs)) {
    fflush(nullptr);
    _exit(status);
  }
  if (status == 0) pelvar_test_remove_bases();
  exit(status);
}

}  // namespace

bool pelvar_test_one_process_suite(const char* suite) {
  OneProcessSuites().insert(suite);
  return true;
}

bool pelvar_test_alone_suite(const char* suite) {
  AloneSuites().insert(suite);
  return true;
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // A test program that names no folder of its own works in a fresh one,
  // never in the unit's default folder and board, which test programs run
  // side by side would share (a recording one leaves on a card slot stops
  // another's card from mounting).
  if (getenv("PELVAR_CWD") == nullptr) pelvar_test_base();
  if (argc > 1 && std::strcmp(argv[1], "--pelvar_one_process_suites") == 0) {
    for (const std::string& suite : OneProcessSuites()) printf("%s\n", suite.c_str());
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--pelvar_alone_suites") == 0) {
    for (const std::string& suite : AloneSuites()) printf("%s\n", suite.c_str());
    return 0;
  }
  const std::string filter = GTEST_FLAG_GET(filter);
  if (GTEST_FLAG_GET(list_tests) || !GTEST_FLAG_GET(internal_run_death_test).empty() ||
      GTEST_FLAG_GET(repeat) != 1)
    EndProcess(RUN_ALL_TESTS());
  const std::vector<std::string> cases = SelectedCases(filter);
  if (cases.size() <= 1) EndProcess(WithCpuSeconds(RUN_ALL_TESTS()));

  std::vector<std::string> failed;
  const double start = Now();
  for (size_t i = 0; i < cases.size();) {
    // The case, or the run of cases of a one-process suite starting at it.
    const std::string suite = SuiteOf(cases[i]);
    size_t end = i + 1;
    if (OneProcessSuites().count(suite))
      while (end < cases.size() && SuiteOf(cases[end]) == suite) end++;
    const std::vector<std::string> group(cases.begin() + (long)i, cases.begin() + (long)end);
    i = end;
    std::string names;
    for (const std::string& name : group) names += (names.empty() ? "" : ":") + name;
    int results[2] = {-1, -1};
    if (group.size() > 1 && pipe2(results, O_CLOEXEC | O_NONBLOCK) != 0) {
      perror("pipe");
      return 1;
    }
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    if (child < 0) {
      perror("fork");
      return 1;
    }
    if (child == 0) {
      GTEST_FLAG_SET(filter, names);
      if (results[1] >= 0) {
        close(results[0]);
        testing::UnitTest::GetInstance()->listeners().Append(new ResultsToParent(results[1]));
      }
      // Ends with the exit handlers, once its tasks have stopped.
      EndProcess(RUN_ALL_TESTS());
    }
    if (results[1] >= 0) close(results[1]);
    const int status = Reap(child, (int)group.size());
    if (group.size() == 1) {
      const std::string& name = group[0];
      if (status == -1) {
        printf("[  FAILED  ] %s (stopped after %d s)\n", name.c_str(), kCaseSeconds);
        failed.push_back(name);
      } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (WIFSIGNALED(status)) printf("[  FAILED  ] %s (ended by signal %d)\n", name.c_str(), WTERMSIG(status));
        failed.push_back(name);
      }
      continue;
    }
    // The child has ended: what it wrote is all there is (a few lines).
    std::string told;
    char buf[4096];
    ssize_t n;
    while ((n = read(results[0], buf, sizeof buf)) > 0) told.append(buf, (size_t)n);
    close(results[0]);
    const size_t failedBefore = failed.size();
    if (status == -1) printf("[  FAILED  ] %s (stopped after %zu x %d s)\n", suite.c_str(), group.size(), kCaseSeconds);
    else if (WIFSIGNALED(status)) printf("[  FAILED  ] %s (ended by signal %d)\n", suite.c_str(), WTERMSIG(status));
    for (const std::string& name : group)
      if (told.find("P " + name + "\n") == std::string::npos) failed.push_back(name);
    // Every case passed, yet the suite's set-up or tear-down failed.
    if (failed.size() == failedBefore && (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0))
      failed.push_back(suite + " (its set-up or tear-down)");
  }
  printf("[==========] %zu tests, each in a process of its own, ran. (%.0f ms total)\n", cases.size(),
         (Now() - start) * 1000);
  printf("[  PASSED  ] %zu tests.\n", cases.size() - failed.size());
  if (!failed.empty()) {
    printf("[  FAILED  ] %zu tests, listed below:\n", failed.size());
    for (const std::string& name : failed) printf("[  FAILED  ] %s\n", name.c_str());
  }
  fflush(stdout);
  if (failed.empty()) pelvar_test_remove_bases();
  return WithCpuSeconds(failed.empty() ? 0 : 1);
}
