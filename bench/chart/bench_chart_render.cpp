// One detailed render of the main pane and one fast outline render of the
// generated card at scale 17, on the 3D chart task (which has a chart
// recovery point), in milliseconds; the time is taken on that task.
#include <benchmark/benchmark.h>

#include <setjmp.h>

#include <atomic>
#include <string>
#include <vector>

#include "chart/t_chart.h"
#include "chart/t_chart_background.h"
#include "chart/t_chart_choose.h"
#include "chart/t_chart_image.h"
#include "chart/t_chart_setup.h"
#include "chart/u_chart_cache.h"
#include "chartgen/chartgen_card.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "kernel/l_task.h"
#include "pelvar_test.h"
#include "system/h_database.h"

namespace {

enum Job { NONE, SETUP, DETAILED, FAST };
std::atomic<int> g_job{NONE};
std::atomic<U64> g_nanos{0};
MAPCONTEXT2 g_map;
NAV_VIEW_INFO g_nvi;
std::vector<U32> g_surface(1024 * 768 / 2);
constexpr POINT kIsle = {chartgen::LEFT + chartgen::ISLE_X, chartgen::BOTTOM + chartgen::ISLE_Y};

void DoJob(int job) {
  if (job == SETUP) {
    U_CHART_CACHE_vCloseAllChartFiles();
    T_CHART_SETUP_vClearTables();
    T_CHART_vFreeAll();
    T_CHART_vSetupCharts(0, FALSE);
    T_CHART_vSetChartsAvailable(TRUE);
  } else if (job == DETAILED) {
    L_MUTEX_LockWait(RES_CHART_IMAGES);
    T_CHART_vInvalidateChartImages();
    L_MUTEX_Unlock(RES_CHART_IMAGES);
    T_CHART_bBackgroundRender(17, CHART_TYPE_MAIN);
  } else if (job == FAST) {
    T_CHART_vInitializeMapContext(&g_map, 1024, 768);
    POINT centre = kIsle;
    g_nvi = NAV_VIEW_INFO{};
    T_CHART_eChooseView(CHART_FILETYPE_NV2, 17, &centre, &g_map, &g_nvi.ptCenterRel, 6, nullptr, nullptr);
    gr_InitGC(&g_nvi.GrContext, 1024, 768, g_surface.data());
    gr_ResetRotationContext(&g_nvi.RotContext);
    g_nvi.CenterOffset = {512, 384};
    T_CHART_eRenderFastMap(&g_map, &g_nvi, FALSE);
  }
}

void Worker() {
  jmp_buf* pJump = U_CHART_CACHE_pJumpBuffer();
  for (;;) {
    const int job = g_job.load();
    if (job == NONE) {
      L_CLOCK_Sleep(0);
      continue;
    }
    const U64 t0 = L_CLOCK_qwGetTimeInNans();
    if (setjmp(*pJump) == 0) DoJob(job);
    g_nanos = L_CLOCK_qwGetTimeInNans() - t0;
    g_job = NONE;
  }
}

void Run(int job) {
  g_job = job;
  while (g_job.load() != NONE) {
  }
}

void Ready() {
  static const bool ready = [] {
    const std::string base = pelvar_bench_base();
    std::string error;
    chartgen::WriteCard(base + "/board/mnt/mmc0", &error);
    H_DATABASE_vInit();
    U_CHART_CACHE_vInit();
    H_DATABASE_bUpdateEverythingBoolean(FCID("CSD0"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    for (auto [id, v] : {std::pair{FCID("CVEW"), (S32)CHART_VIEW_PRIORITY}, std::pair{FCID("SCOR"), 0},
                         std::pair{FCID("ILAT"), kIsle.y}, std::pair{FCID("ILON"), kIsle.x}})
      H_DATABASE_bUpdateEverythingS32(id, v, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 0.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    TaskParams[CHART3DTASK - 1].TParamStartFunction = Worker;
    L_TASK_Start(CHART3DTASK);
    return true;
  }();
  (void)ready;
  Run(SETUP);
}

void BM_ChartDetailedRender(benchmark::State& state) {
  Ready();
  for (auto _ : state) {
    Run(DETAILED);
    state.SetIterationTime((double)g_nanos.load() * 1e-9);
  }
  state.counters["ok"] = T_CHART_eLastRender() == ERR_SUCCESS ? 1 : 0;
}
BENCHMARK(BM_ChartDetailedRender)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ChartFastRender(benchmark::State& state) {
  Ready();
  for (auto _ : state) {
    Run(FAST);
    state.SetIterationTime((double)g_nanos.load() * 1e-9);
  }
}
BENCHMARK(BM_ChartFastRender)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
