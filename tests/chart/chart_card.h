// Chart files on a test board's cards, and chart reads run on a chart task.
#pragma once

#include <gtest/gtest.h>

#include <setjmp.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chart/u_chart_cache.h"
#include "kernel/l_clock.h"
#include "kernel/l_task.h"
#include "pelvar_test.h"
#include "platform/dd_board.h"

// The byte at offset i of a pattern file: differs from its neighbours and
// repeats only every 251 x 256 bytes.
inline U8 chart_test_pattern(U32 i) { return (U8)((i % 251) ^ (i >> 8)); }

// Writes a pattern file of n bytes at the board path (folders made as
// needed) and returns its bytes.
inline std::vector<U8> chart_test_card_file(const std::string& boardPath, U32 n) {
  std::vector<U8> bytes(n);
  for (U32 i = 0; i < n; i++) bytes[i] = chart_test_pattern(i);
  const std::string host = DD_BOARD_sPath(boardPath.c_str());
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  std::ofstream(host, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)n);
  return bytes;
}

// Runs body on the given task with its chart recovery point armed: TRUE
// when the body ran to its end, FALSE when a read took the recovery jump.
// The body is a plain function so that nothing with a destructor lies
// between the recovery point and the reads.
namespace chart_test_detail {
inline std::atomic<void (*)()> g_body{nullptr};
inline std::atomic<int> g_outcome{0};  // 0 running, 1 finished, 2 recovered
inline void TaskBody() {
  jmp_buf* pJump = U_CHART_CACHE_pJumpBuffer();
  if (setjmp(*pJump) != 0) {
    g_outcome = 2;
  } else {
    g_body.load()();
    g_outcome = 1;
  }
  for (;;) L_CLOCK_Sleep(1000);
}
}  // namespace chart_test_detail

inline int chart_test_start_on_task(TASK task, void (*body)()) {
  chart_test_detail::g_body = body;
  chart_test_detail::g_outcome = 0;
  TaskParams[task - 1].TParamStartFunction = chart_test_detail::TaskBody;
  return L_TASK_Start(task);
}

// Waits (up to a minute) for the task's body to end; 1 finished, 2
// recovered, 0 still running.
inline int chart_test_wait_outcome() {
  for (int i = 0; i < 12000 && chart_test_detail::g_outcome.load() == 0; i++) L_CLOCK_Sleep(5);
  return chart_test_detail::g_outcome.load();
}
