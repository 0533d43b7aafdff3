// Chart reads in a fuzz target run where the unit runs them: on the chart
// task, behind its recovery point, so that a read past a file's end lands
// there as it does on the unit.
#pragma once

#include <setjmp.h>
#include <stdlib.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>

#include "chart/u_chart_cache.h"
#include "fuzz_base.h"
#include "kernel/l_gen.h"
#include "kernel/l_task.h"

namespace fuzz_chart_task {

// Never destroyed: the task is still waiting when the process exits.
inline std::mutex& s_lock = *new std::mutex;
inline std::condition_variable& s_wake = *new std::condition_variable;
inline void (*s_pfWork)(void) = nullptr;
inline bool s_bDone = false;

inline void vRun(void (*pfWork)(void)) {
  jmp_buf* pJump = U_CHART_CACHE_pJumpBuffer();
  if (setjmp(*pJump) == 0) pfWork();
}

inline void vWorker(void) {
  for (;;) {
    void (*pfWork)(void) = nullptr;
    {
      std::unique_lock<std::mutex> hold(s_lock);
      s_wake.wait(hold, [] { return s_pfWork != nullptr; });
      pfWork = s_pfWork;
      s_pfWork = nullptr;
    }
    vRun(pfWork);
    {
      std::lock_guard<std::mutex> hold(s_lock);
      s_bDone = true;
    }
    s_wake.notify_all();
  }
}

}  // namespace fuzz_chart_task

// Starts the chart task as the worker (once).
inline void FUZZ_vStartChartTask(void) {
  static bool s_bStarted = false;
  if (s_bStarted) return;
  s_bStarted = true;
  TaskParams[CHARTTASK - 1].TParamStartFunction = fuzz_chart_task::vWorker;
  if (L_TASK_Start(CHARTTASK) != 0) abort();
}

// The board folder of a chart-file target (FUZZ_sBaseFolder), with the
// card's chart folder /mnt/mmc0/MAROVIA/CHARTS made under it, and the chart
// task started.
inline std::string FUZZ_sChartCardFolder(const char* pcTag) {
  const std::string root = FUZZ_sBaseFolder(pcTag, true);
  std::error_code ec;
  std::filesystem::create_directories(root + "/mnt/mmc0/MAROVIA/CHARTS", ec);
  if (ec) abort();
  FUZZ_vStartChartTask();
  return root;
}

// Runs pfWork on the chart task and waits for it to end, at its end or at
// the recovery point.
inline void FUZZ_vRunOnChartTask(void (*pfWork)(void)) {
  using namespace fuzz_chart_task;
  std::unique_lock<std::mutex> hold(s_lock);
  s_bDone = false;
  s_pfWork = pfWork;
  s_wake.notify_all();
  s_wake.wait(hold, [] { return s_bDone; });
}
