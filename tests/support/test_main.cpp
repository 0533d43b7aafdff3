// The main of the test programs. Every test case runs in a process of its
// own, as the cases are written to: the kernel's tables, the tasks and the
// stand-in devices are process-wide and a case leaves them as it ends. A
// new process per case costs a fifth of a CPU second under the sanitizers
// before the case starts, more than most cases take; so the cases the
// filter selects run one after the other, each in a child forked from this
// process before it has run anything, which gives each the same fresh state
// at the cost of a fork.
//
// Where the filter selects one case, or gtest is asked to list the cases or
// run a death test's statement, the program runs as gtest alone would.
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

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
int Reap(pid_t child) {
  const double deadline = Now() + kCaseSeconds;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) return status;
    if (done < 0) return 0x7f00;  // lost: counted as failed
    if (Now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1;
    }
    poll(nullptr, 0, 5);
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const std::string filter = GTEST_FLAG_GET(filter);
  if (GTEST_FLAG_GET(list_tests) || !GTEST_FLAG_GET(internal_run_death_test).empty() ||
      GTEST_FLAG_GET(repeat) != 1)
    return RUN_ALL_TESTS();
  const std::vector<std::string> cases = SelectedCases(filter);
  if (cases.size() <= 1) return RUN_ALL_TESTS();

  std::vector<std::string> failed;
  const double start = Now();
  for (const std::string& name : cases) {
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    if (child < 0) {
      perror("fork");
      return 1;
    }
    if (child == 0) {
      GTEST_FLAG_SET(filter, name);
      // Ends as the program would have, exit handlers and all.
      exit(RUN_ALL_TESTS());
    }
    const int status = Reap(child);
    if (status == -1) {
      printf("[  FAILED  ] %s (stopped after %d s)\n", name.c_str(), kCaseSeconds);
      failed.push_back(name);
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      if (WIFSIGNALED(status)) printf("[  FAILED  ] %s (ended by signal %d)\n", name.c_str(), WTERMSIG(status));
      failed.push_back(name);
    }
  }
  printf("[==========] %zu tests, each in a process of its own, ran. (%.0f ms total)\n", cases.size(),
         (Now() - start) * 1000);
  printf("[  PASSED  ] %zu tests.\n", cases.size() - failed.size());
  if (!failed.empty()) {
    printf("[  FAILED  ] %zu tests, listed below:\n", failed.size());
    for (const std::string& name : failed) printf("[  FAILED  ] %s\n", name.c_str());
  }
  fflush(stdout);
  return failed.empty() ? 0 : 1;
}
