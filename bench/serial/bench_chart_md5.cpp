// The inline test's chart check: 200 MB of generated chart files read and
// their MD5 compared with an md5sum list, in process; the baseline is
// coreutils' `md5sum -c` of the same list in the same run (its processor
// time, the child's).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/datadict.h"
#include "kernel/l_log.h"
#include "pelvar_test.h"
#include "serial/h_inlinetest.h"
#include "system/h_database.h"

namespace {

constexpr int kFiles = 20;
constexpr size_t kFileBytes = 10u << 20;  // 20 files of 10 MB

// The chart files and their list, made once per process.
const std::string& List() {
  // Runs once; a failed md5sum leaves an empty path that is kept for the process, so both
  // benchmarks then skip.
  static const std::string list = [] {
    const std::string base = pelvar_bench_base();
    const std::string charts = base + "/MAROVIA/CHARTS";
    std::filesystem::create_directories(charts);
    std::vector<char> buf(kFileBytes);
    for (int f = 0; f < kFiles; f++) {
      // The multiplier differs per file, and the shifted term changes every 2,048 bytes so the
      // pattern does not simply repeat. In file 0, byte 1 is 7 and byte 2,049 is 6.
      for (size_t i = 0; i < buf.size(); i++) buf[i] = static_cast<char>((i * (f + 7)) ^ (i >> 11));
      // The temporary stream closes at the end of this statement, so the data is written out
      // before md5sum reads it.
      std::ofstream(charts + "/chart" + std::to_string(f) + ".bin", std::ios::binary).write(buf.data(), buf.size());
    }
    std::string out;
    // Run from the base folder, so the list holds paths relative to it; whoever checks the list
    // must resolve them from there.
    if (pelvar_test_run("cd " + base + " && md5sum MAROVIA/CHARTS/*.bin > MAROVIA/CHARTS/isolume.md5", &out) != 0)
      return std::string();
    return charts + "/isolume.md5";
  }();
  return list;
}

// User plus system time of children that have ended and been waited for. The figure only
// accumulates, so callers take a difference.
double ChildrenCpuSeconds() {
  rusage r{};
  getrusage(RUSAGE_CHILDREN, &r);
  return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

void BM_ChartChecksumCheck(benchmark::State& state) {
  const std::string& list = List();
  if (list.empty()) {
    state.SkipWithError("no chart files");
    return;
  }
  H_DATABASE_vInit();
  for (auto _ : state) {
    // Put back before each check so every round starts with the same value.
    H_DATABASE_bUpdateEverythingU32(FCID("SNMV"), FALSE, 1, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    if (!H_INLINETEST_bVerifyMapChecksums(list.c_str())) {
      state.SkipWithError("the chart files did not check");
      return;
    }
  }
  // Each round counts 20 x 10,485,760 = 209,715,200 bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFiles * static_cast<int64_t>(kFileBytes));
}
BENCHMARK(BM_ChartChecksumCheck)->Unit(benchmark::kMillisecond);

void BM_Baseline_Md5sumCheck(benchmark::State& state) {
  const std::string& list = List();
  if (list.empty()) {
    state.SkipWithError("no chart files");
    return;
  }
  // Three steps up from the list: CHARTS, MAROVIA, then the base folder its relative paths need.
  const std::string base = std::filesystem::path(list).parent_path().parent_path().parent_path().string();
  for (auto _ : state) {
    const double before = ChildrenCpuSeconds();
    std::string out;
    if (pelvar_test_run("cd " + base + " && md5sum -c --quiet " + list, &out) != 0) {
      state.SkipWithError("md5sum -c failed");
      return;
    }
    // The difference also includes the shell that starts md5sum, not only md5sum itself.
    state.SetIterationTime(ChildrenCpuSeconds() - before);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFiles * static_cast<int64_t>(kFileBytes));
}
// Manual time makes the reported figure the children's processor time instead of the elapsed time.
BENCHMARK(BM_Baseline_Md5sumCheck)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
