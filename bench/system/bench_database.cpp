// Settings database: writes per second with 0, 1 and 10 subscribers, and
// fetches.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include <string>

#include "common/db_msg.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "system/h_database.h"
#include "system/h_memory.h"

namespace {

void Setup() {
  static bool done = false;
  if (done) return;
  done = true;
  char tmpl[] = "/tmp/pelvar-bench-XXXXXX";
  const char* dir = mkdtemp(tmpl);
  if (dir) {
    setenv("PELVAR_CWD", dir, 1);
    static std::string s_dir = dir;
    atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(s_dir, ec);
    });
  }
  H_DATABASE_vInit();
  // A database of realistic size: a few hundred items in the table.
  for (U32 i = 0; i < 600; i++) {
    auto c = [](U32 d) -> U32 { return d < 10 ? '0' + d : 'A' + d - 10; };
    H_DATABASE_bUpdateValueU32((U32)'Z' | (c(i / 1296 % 36) << 8) | (c(i / 36 % 36) << 16) | (c(i % 36) << 24), i, P_NORMAL);
  }
}

const MBOX kSubscribers[10] = {M_DISPLAY, M_VIEW, M_INFO, M_CHART, M_MENU, M_NAV, M_TONE, M_NMEA, M_ALARM, M_PCCOM};

void Drain(int n) {
  for (int i = 0; i < n; i++)
    while (RTXCMSG* m = L_MBOX_Receive(kSubscribers[i])) H_MEMORY_vDumpMail(m);
}

void BM_DatabaseWrite(benchmark::State& state) {
  Setup();
  const int subscribers = (int)state.range(0);
  const FOURCHARID id = FCID("IDP0") + ((U32)subscribers << 24);
  for (int i = 0; i < subscribers; i++) H_DATABASE_bRegisterForDataWithConditions(id, kSubscribers[i], TRUE, FALSE, FALSE);
  U32 v = 0;
  U32 pending = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(H_DATABASE_bUpdateEverythingFloat(id, (float)(v++), P_INTERNAL_GPS, D_DEPTH, nullptr, 3));
    if (subscribers && ++pending == 40) {
      // Receivers take and free their notices; that cost is part of a write.
      Drain(subscribers);
      pending = 0;
    }
  }
  Drain(subscribers);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DatabaseWrite)->Arg(0)->Arg(1)->Arg(10);

void BM_DatabaseFetch(benchmark::State& state) {
  Setup();
  H_DATABASE_bUpdateEverythingFloat(FCID("IFET"), 1.5f, P_NORMAL, D_DEPTH, nullptr, 3);
  for (auto _ : state) {
    float f;
    BOOLEAN b;
    benchmark::DoNotOptimize(H_DATABASE_bFetchFloat(FCID("IFET"), &f, &b, nullptr));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DatabaseFetch);

void BM_DatabaseWalk(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    MULTI_FETCH_CONTROL_STRUCTURE w = {};
    w.cMatch = 'Z';  // the 600 items of the set-up
    int n = 0;
    while (H_DATABASE_bFetchNextBeginningWith(&w)) n++;
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_DatabaseWalk);

}  // namespace
