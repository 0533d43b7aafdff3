// One ping through the whole processing task (filters, both gain passes,
// noise removal, the bottom finder, the best depth and its publication,
// the fish scan, the accumulator, the descriptor's return and the column
// decision), beside one plain pass (a sum) over the same samples.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "common/datadict.h"
#include "sonar/s_depth.h"
#include "sonar/t_n_process.h"
#include "sonar/u_ping.h"
#include "kernel/l_gen.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "system/u_convert.h"

namespace {

// A 200 kHz ping of n samples: noise of 15 to 30, a fish a third of the
// way down, the bottom 70 % down and a weaker second echo below it.
std::vector<U8> Samples(U32 n) {
  std::vector<U8> s(n);
  U32 x = 1;
  for (U32 i = 0; i < n; i++) {
    x = x * 1103515245 + 12345;
    s[i] = static_cast<U8>(15 + (x >> 16) % 16);
  }
  for (U32 i = n / 3; i < n / 3 + 12; i++) s[i] = 120;
  for (U32 i = n * 7 / 10; i < n * 7 / 10 + n / 40; i++) s[i] = 230;
  for (U32 i = n * 9 / 10; i < n * 9 / 10 + n / 80; i++) s[i] = 150;
  return s;
}

void Prepare() {
  static bool once = [] {
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    U_PING_vCreateDescriptorPool();
    return true;
  }();
  (void)once;
  S_DEPTH_vInit();
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  T_N_PROCESS_vStart();
  H_DATABASE_bUpdateValueU32(FCID("SSSP"), 3, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("YST1"), 1, P_NORMAL);
  // the settings the task was sent
  while (RTXCMSG* msg = L_MBOX_Receive(M_PROCESS)) {
    T_N_PROCESS_bHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(msg));
    H_MEMORY_vDumpMail(msg);
  }
}

void BM_ProcessingTaskPing(benchmark::State& state) {
  Prepare();
  const U32 n = static_cast<U32>(state.range(0));
  const std::vector<U8> samples = Samples(n);
  // every descriptor of the pool holds the ping's samples
  std::vector<PING_DESCRIPTOR*> pool;
  while (PING_DESCRIPTOR* p = U_PING_pGetDescriptorNoWait()) pool.push_back(p);
  for (PING_DESCRIPTOR* p : pool) {
    std::memcpy(p->pu8RawSonarData, samples.data(), n);
    U_PING_vReturnDescriptor(p);
  }
  U32 ts = 0;
  for (auto _ : state) {
    PING_DESCRIPTOR* p = U_PING_pGetDescriptorNoWait();
    p->Beam = 1;
    p->u8TransmitCycles = 8;
    p->u32NumberOfSamples = n;
    p->u32SamplePeriodMicroSeconds = PING_SAMPLE_PERIOD_US;
    p->u32TransmitFrequencyHertz = 200000;
    p->u8Transducer = 1;
    p->u8NoiseLevel = 20;
    p->u8PeakNoiseLevel = 30;
    p->bIsLocal = TRUE;
    p->bSimulated = FALSE;
    p->u32TimeStampMilliSeconds = ts += 100;
    PING_MESSAGE m{};
    m.Header.Cmd = CMD_ID_SONAR_PROCESS_PING;
    m.pReturnDescriptor = p;
    T_N_PROCESS_bHandleMessage(&m.Header);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ProcessingTaskPing)->Arg(2000)->Arg(10000)->Arg(55000);

// Baseline: the sum of the same samples.
void BM_ProcessingTaskSumBaseline(benchmark::State& state) {
  const std::vector<U8> samples = Samples(static_cast<U32>(state.range(0)));
  for (auto _ : state) {
    U32 sum = 0;
    for (U8 s : samples) sum += s;
    benchmark::DoNotOptimize(sum);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ProcessingTaskSumBaseline)->Arg(2000)->Arg(10000)->Arg(55000);

}  // namespace
