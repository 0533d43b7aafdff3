// The main of the benchmark programs. Every benchmark runs in a process of
// its own, forked from this one before it has run anything, as the test
// cases do (tests/support/test_main.cpp): the kernel's tables, the database,
// the AIS table, the chart arena and the tasks are process-wide, and a
// benchmark that ran before another left them as it ended (a full AIS table
// made the next parsing benchmark 40 times slower). So each benchmark, and
// its baseline, gives the same figure alone and after any other.
//
// The benchmarks are listed first (a child runs the library's listing, the
// filter applied), then each runs in a child of its own with a filter that
// selects it alone; the console shows one table, the machine's context once.
// A benchmark that ended with an error (state.SkipWithError: it did not do
// its work) or a child that crashed makes the program's status 1, the names
// listed at the end.
//
// --benchmark_list_tests, --benchmark_format and --benchmark_out run the
// library as it is, in this one process (their output is one document);
// so does PELVAR_BENCH_ONE_PROCESS=1. The unit's log lines are left out of
// the table unless PELVAR_BENCH_LOG=1.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/l_options.h"
#include "kernel/l_task.h"

namespace {

// The console's table, its name column as wide as the longest name of the
// whole run; the machine's context only from the first child. Errors are
// noted for the exit status.
class Table : public benchmark::ConsoleReporter {
 public:
  Table(size_t nWidth, bool bContext)
      : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None), m_nWidth(nWidth), m_bContext(bContext) {}
  bool ReportContext(const Context& context) override {
    if (m_bContext) ConsoleReporter::ReportContext(context);
    name_field_width_ = m_nWidth;
    printed_header_ = !m_bContext;
    return true;
  }
  void ReportRuns(const std::vector<Run>& reports) override {
    for (const Run& r : reports) m_bError = m_bError || r.error_occurred;
    ConsoleReporter::ReportRuns(reports);
  }
  bool bError() const { return m_bError; }

 private:
  size_t m_nWidth;
  bool m_bContext;
  bool m_bError = false;
};

// How long the end of a benchmark's process waits for the tasks it started.
constexpr U32 kTaskStopMs = 3000;

// Ends a child: its tasks stopped before the exit handlers run (which
// remove its base folder), as a test process ends.
[[noreturn]] void EndProcess(int status) {
  fflush(nullptr);
  if (!L_TASK_bStopAll(kTaskStopMs)) _exit(status);
  exit(status);
}

// The arguments again, with one more.
std::vector<char*> With(int argc, char** argv, std::string* pExtra) {
  std::vector<char*> v(argv, argv + argc);
  v.push_back(pExtra->data());
  v.push_back(nullptr);
  return v;
}

// A name as a regular expression that matches it alone.
std::string Exactly(const std::string& name) {
  std::string re = "^";
  for (char c : name) {
    if (std::strchr("\\^$.|?*+()[]{}", c) != nullptr) re += '\\';
    re += c;
  }
  return re + "$";
}

// The names the filter selects, from a child running the library's listing.
bool List(int argc, char** argv, std::vector<std::string>* pNames) {
  int out[2];
  if (pipe(out) != 0) return false;
  fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    close(out[0]);
    dup2(out[1], STDOUT_FILENO);
    std::string list = "--benchmark_list_tests=true";
    std::vector<char*> args = With(argc, argv, &list);
    int n = argc + 1;
    benchmark::Initialize(&n, args.data());
    benchmark::RunSpecifiedBenchmarks();
    fflush(nullptr);
    _exit(0);
  }
  close(out[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!line.empty()) pNames->push_back(line);
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool bOneProcess(int argc, char** argv) {
  const char* env = getenv("PELVAR_BENCH_ONE_PROCESS");
  if (env != nullptr && env[0] != '\0' && std::strcmp(env, "0") != 0) return true;
  for (int i = 1; i < argc; i++)
    for (const char* flag : {"--benchmark_list_tests", "--benchmark_format", "--benchmark_out"})
      if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // The unit's log lines would run through the table.
  const char* log = getenv("PELVAR_BENCH_LOG");
  if (log == nullptr || std::strcmp(log, "1") != 0) opt_nolog = TRUE;
  if (bOneProcess(argc, argv)) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    EndProcess(0);
  }
  std::vector<std::string> names;
  if (!List(argc, argv, &names)) {
    fprintf(stderr, "%s: the benchmarks could not be listed\n", argv[0]);
    return 1;
  }
  size_t nWidth = 10;
  // Room for the aggregates' names too ("_median").
  for (const std::string& name : names) nWidth = std::max(nWidth, name.size() + 7);
  std::vector<std::string> failed;
  for (size_t i = 0; i < names.size(); i++) {
    fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
      perror("fork");
      return 1;
    }
    if (child == 0) {
      std::string filter = "--benchmark_filter=" + Exactly(names[i]);
      std::vector<char*> args = With(argc, argv, &filter);
      int n = argc + 1;
      benchmark::Initialize(&n, args.data());
      if (benchmark::ReportUnrecognizedArguments(n, args.data())) EndProcess(2);
      Table table(nWidth, i == 0);
      benchmark::RunSpecifiedBenchmarks(&table);
      benchmark::Shutdown();
      EndProcess(table.bError() ? 1 : 0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2) return 1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      if (WIFSIGNALED(status)) printf("%s: ended by signal %d\n", names[i].c_str(), WTERMSIG(status));
      failed.push_back(names[i]);
    }
  }
  if (!failed.empty()) {
    printf("%zu benchmark(s) did not do their work or failed:\n", failed.size());
    for (const std::string& name : failed) printf("  %s\n", name.c_str());
  }
  fflush(nullptr);
  return failed.empty() ? 0 : 1;
}
