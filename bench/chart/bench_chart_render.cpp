// Detailed renders of the main pane and fast outline renders of the
// generated test card, on the 3D chart task (which has a chart recovery
// point), in milliseconds of that task's wall time (its processor time in
// "task_cpu_ms"). The card goes in as the unit takes it: the chart task
// started and run, then "CSD0" written as the card's driver writes it, the
// chart task learning of it through its mail and reloading the charts.
//
// Arguments: the chart scale (the boat on the island's middle, north up).
// BM_ChartDetailedRender: a render of a fresh image, the chart files' blocks
// cached and the image's pages held by earlier ones (warm);
// BM_ChartDetailedRenderCold: the first render after the charts were loaded
// again, as after a card change: the block cache empty and the arena's
// pages given back, so that the render reads its blocks from the file and
// takes its image's pages from the system again (each iteration reloads
// first, not timed; "blocks" counts the blocks it read); BM_ChartFastRender:
// the fast outline render into a frame (colour 0 over all ones). Baseline in
// the same run: one fill of an image-sized frame (1024 x 768, 16 bits). Each
// fails when it drew nothing: a chart list without entries, or an image
// without a pixel of the card's colours (counted in "drawn").
#include <benchmark/benchmark.h>

#include <setjmp.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstring>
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
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "kernel/l_task.h"
#include "pelvar_test.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"

namespace {

enum Job { NONE, START, INSERT, RELOAD, DETAILED, FAST };
std::atomic<int> g_job{NONE};
std::atomic<U64> g_nanos{0};
std::atomic<U64> g_cpuNanos{0};
std::atomic<bool> g_recovered{false};
S32 g_scale = 17;
MAPCONTEXT2 g_map;
NAV_VIEW_INFO g_nvi;
std::vector<U32> g_surface(1024 * 768 / 2);
constexpr POINT kIsle = {chartgen::LEFT + chartgen::ISLE_X, chartgen::BOTTOM + chartgen::ISLE_Y};

void vPutS32(FOURCHARID id, S32 v) { H_DATABASE_bUpdateEverythingS32(id, v, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER); }

void DoJob(int job) {
  switch (job) {
    case START: {
      // The chart task's start and the run-system mail, with no card in.
      T_CHART_vStart();
      auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
      *m = GENERIC_MESSAGE{};
      m->Cmd = CMD_ID_RUN_SYSTEM;
      L_MBOX_Send(M_CHART, m, 3, 0);
      T_CHART_vHandleMail(FALSE);
      break;
    }
    case INSERT:
      // The card's driver announces the card; the chart task reads its mail.
      H_DATABASE_bUpdateEverythingU32(FCID("CSD0"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
      T_CHART_vHandleMail(FALSE);
      break;
    case RELOAD:
      // As the card taken out and put in again: every file closed (the
      // block cache emptied), the arena freed, the charts loaded again.
      H_DATABASE_bUpdateEverythingU32(FCID("CSD0"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
      T_CHART_vHandleMail(FALSE);
      H_DATABASE_bUpdateEverythingU32(FCID("CSD0"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
      T_CHART_vHandleMail(FALSE);
      break;
    case DETAILED:
      L_MUTEX_LockWait(RES_CHART_IMAGES);
      T_CHART_vInvalidateChartImages();
      L_MUTEX_Unlock(RES_CHART_IMAGES);
      T_CHART_bBackgroundRender(g_scale, CHART_TYPE_MAIN);
      break;
    case FAST: {
      T_CHART_vInitializeMapContext(&g_map, 1024, 768);
      POINT centre = kIsle;
      g_nvi = NAV_VIEW_INFO{};
      std::fill(g_surface.begin(), g_surface.end(), 0xFFFFFFFFu);
      T_CHART_eChooseView(CHART_FILETYPE_NV2, g_scale, &centre, &g_map, &g_nvi.ptCenterRel, 6, nullptr, nullptr);
      gr_InitGC(&g_nvi.GrContext, 1024, 768, g_surface.data());
      gr_ResetRotationContext(&g_nvi.RotContext);
      g_nvi.CenterOffset = {512, 384};
      T_CHART_eRenderFastMap(&g_map, &g_nvi, FALSE);
      break;
    }
    default:
      break;
  }
}

U64 u64ThreadCpuNanos() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<U64>(t.tv_sec) * 1000000000u + static_cast<U64>(t.tv_nsec);
}

void Worker() {
  jmp_buf* pJump = U_CHART_CACHE_pJumpBuffer();
  for (;;) {
    const int job = g_job.load();
    if (job == NONE) {
      L_CLOCK_Sleep(0);
      continue;
    }
    const U64 t0 = L_CLOCK_qwGetTimeInNans(), c0 = u64ThreadCpuNanos();
    if (setjmp(*pJump) == 0)
      DoJob(job);
    else
      g_recovered = true;
    g_nanos = L_CLOCK_qwGetTimeInNans() - t0;
    g_cpuNanos = u64ThreadCpuNanos() - c0;
    g_job = NONE;
  }
}

// The job on the chart task; this thread sleeps meanwhile, so that the task
// has the core to itself when the benchmark is pinned to one. The mail the
// job sent the menu and alarm tasks (a card's chart menus, registered again
// at each reload) is dropped as those tasks would take it, or the heap
// would fill with it over the iterations.
void Run(int job) {
  g_job = job;
  while (g_job.load() != NONE) L_CLOCK_Sleep(1);
  for (MBOX m : {M_MENU, M_ALARM})
    while (RTXCMSG* p = L_MBOX_Receive(m)) H_MEMORY_vDumpMail(p);
}

// The unit's state for the charts with the card in; false (and the
// benchmark's error) when the chart list has no entry.
bool Ready(benchmark::State& state) {
  const std::string base = pelvar_bench_base();
  std::string error;
  if (!chartgen::WriteCard(base + "/board/mnt/mmc0", &error)) {
    state.SkipWithError(("the test card was not written: " + error).c_str());
    return false;
  }
  H_DATABASE_vInit();
  U_CHART_CACHE_vInit();
  L_MBOX_DefineSema(M_CHART, SEMA_MBOX_CHART);
  H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  vPutS32(FCID("CVEW"), (S32)CHART_VIEW_PRIORITY);
  vPutS32(FCID("SCOR"), 0);
  vPutS32(FCID("ILAT"), kIsle.y);
  vPutS32(FCID("ILON"), kIsle.x);
  H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 0.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  TaskParams[CHART3DTASK - 1].TParamStartFunction = Worker;
  L_TASK_Start(CHART3DTASK);
  Run(START);
  Run(INSERT);
  state.counters["entries"] = T_CHART_nNumCharts();
  if (T_CHART_nNumCharts() == 0 || g_recovered.load()) {
    state.SkipWithError("the chart task found no chart on the card");
    return false;
  }
  return true;
}

// Pixels of the image that are not the colour of its first pixel: what the
// render drew over the background.
U32 u32Drawn(const U32* pWords, U32 nWords) {
  const U16 background = static_cast<U16>(pWords[0]);
  U32 n = 0;
  for (U32 i = 0; i < nWords; i++) n += (static_cast<U16>(pWords[i]) != background) + ((pWords[i] >> 16) != background);
  return n;
}

U32 u32DrawnInMainImage(void) {
  POINT centre = kIsle, rel{};
  BOOLEAN covered = FALSE;
  const CHART_IMAGE* p = T_CHART_pGetChartImage(&centre, 0, g_scale, &rel, &covered, FALSE, "", 0, CHART_TYPE_MAIN);
  if (p == nullptr || !p->bRenderComplete || p->pBitmap == nullptr) return 0;
  const BITMAP& b = *p->pBitmap;
  return u32Drawn(b.pBuffer, b.__u32PixelWidthOfBuffer * b.__u32PixelHeightOfBuffer / 2);
}

void vJudge(benchmark::State& state, U32 u32Drawn) {
  state.counters["drawn"] = u32Drawn;
  if (u32Drawn == 0) state.SkipWithError("nothing was drawn");
}

void BM_ChartDetailedRender(benchmark::State& state) {
  g_scale = static_cast<S32>(state.range(0));
  if (!Ready(state)) return;
  Run(DETAILED);  // the blocks this view reads, cached
  for (auto _ : state) {
    Run(DETAILED);
    state.SetIterationTime((double)g_nanos.load() * 1e-9);
  }
  const bool bOk = T_CHART_eLastRender() == ERR_SUCCESS && !g_recovered.load();
  vJudge(state, bOk ? u32DrawnInMainImage() : 0);
}
BENCHMARK(BM_ChartDetailedRender)->DenseRange(13, 18)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ChartDetailedRenderCold(benchmark::State& state) {
  g_scale = static_cast<S32>(state.range(0));
  if (!Ready(state)) return;
  U32 drawn = 0;
  for (auto _ : state) {
    Run(RELOAD);
    Run(DETAILED);
    state.SetIterationTime((double)g_nanos.load() * 1e-9);
    state.counters["task_cpu_ms"] = (double)g_cpuNanos.load() * 1e-6;
    state.counters["blocks"] = (double)(CHART_CACHE_BLOCKS - U_CHART_CACHE_u32FreeBlocks());
    const bool bOk = T_CHART_eLastRender() == ERR_SUCCESS && !g_recovered.load() && T_CHART_nNumCharts() > 0;
    drawn = bOk ? u32DrawnInMainImage() : 0;
  }
  vJudge(state, drawn);
}
BENCHMARK(BM_ChartDetailedRenderCold)->DenseRange(13, 18)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ChartFastRender(benchmark::State& state) {
  g_scale = static_cast<S32>(state.range(0));
  if (!Ready(state)) return;
  for (auto _ : state) {
    Run(FAST);
    state.SetIterationTime((double)g_nanos.load() * 1e-9);
  }
  // The outlines are drawn in colour 0 over a surface cleared to all ones.
  U32 drawn = 0;
  for (U32 w : g_surface) drawn += ((w & 0xFFFF) == 0 ? 1 : 0) + ((w >> 16) == 0 ? 1 : 0);
  vJudge(state, g_recovered.load() ? 0 : drawn);
}
BENCHMARK(BM_ChartFastRender)->Arg(17)->UseManualTime()->Unit(benchmark::kMillisecond);

// Baseline: one fill of a frame of an image's size.
void BM_FrameFillBaseline(benchmark::State& state) {
  std::vector<U32> frame(CHART_IMAGE_WIDTH * CHART_IMAGE_HEIGHT / 2);
  U32 v = 0;
  for (auto _ : state) {
    std::fill(frame.begin(), frame.end(), ++v);
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameFillBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
