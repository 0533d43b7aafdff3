// A full reload of the charts with the generated test card in slot 0 (every
// file closed, the arena freed, discovery, the pairing and every chart's
// tables), on the chart task, against reading the same five card files whole
// with read() in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "chart/t_chart.h"
#include "chart/t_chart_image.h"
#include "chart/t_chart_setup.h"
#include "chart/u_chart_cache.h"
#include "chartgen/chartgen_card.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_task.h"
#include "pelvar_test.h"
#include "platform/dd_board.h"
#include "system/h_database.h"

namespace {

std::atomic<int> g_requests{0}, g_done{0};
// The time of the last reload, taken on the chart task itself, so that the
// hand-over between the threads is not counted.
std::atomic<U64> g_u64ReloadNanos{0};

void ChartTaskBody() {
  for (;;) {
    if (g_done.load() < g_requests.load()) {
      const U64 t0 = L_CLOCK_qwGetTimeInNans();
      U_CHART_CACHE_vCloseAllChartFiles();
      T_CHART_SETUP_vClearTables();
      T_CHART_vFreeAll();
      T_CHART_vSetupCharts(0, FALSE);
      g_u64ReloadNanos = L_CLOCK_qwGetTimeInNans() - t0;
      g_done++;
    } else {
      L_CLOCK_Sleep(0);
    }
  }
}

const std::string& Card() {
  static const std::string card = [] {
    const std::string base = pelvar_bench_base();
    std::string error;
    chartgen::WriteCard(base + "/board/mnt/mmc0", &error);
    H_DATABASE_vInit();
    U_CHART_CACHE_vInit();
    H_DATABASE_bUpdateEverythingBoolean(FCID("CSD0"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    TaskParams[CHARTTASK - 1].TParamStartFunction = ChartTaskBody;
    L_TASK_Start(CHARTTASK);
    return base + "/board/mnt/mmc0/MAROVIA/CHARTS/";
  }();
  return card;
}

void BM_ChartReload(benchmark::State& state) {
  Card();
  for (auto _ : state) {
    const int want = ++g_requests;
    while (g_done.load() < want) {
    }
    state.SetIterationTime((double)g_u64ReloadNanos.load() * 1e-9);
  }
  state.counters["charts"] = (double)T_CHART_nNumCharts();
}
BENCHMARK(BM_ChartReload)->UseManualTime()->Unit(benchmark::kMillisecond);

// Timed the same way as the reload, on the calling thread.
void BM_ReadCardFilesWhole(benchmark::State& state) {
  const std::string folder = Card();
  std::vector<std::string> files;
  for (const char* ext : {".NV2", ".BP2", ".PSG", ".PP", ".AP"}) files.push_back(folder + chartgen::CHART_STEM + ext);
  std::vector<char> buf(1 << 20);
  for (auto _ : state) {
    const U64 t0 = L_CLOCK_qwGetTimeInNans();
    size_t total = 0;
    for (const std::string& f : files) {
      const int fd = open(f.c_str(), O_RDONLY);
      for (ssize_t n; (n = read(fd, buf.data(), buf.size())) > 0;) total += (size_t)n;
      close(fd);
    }
    benchmark::DoNotOptimize(total);
    state.SetIterationTime((double)(L_CLOCK_qwGetTimeInNans() - t0) * 1e-9);
  }
}
BENCHMARK(BM_ReadCardFilesWhole)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
