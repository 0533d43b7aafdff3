// Splitting a coprocessor answer of 55,000 samples into one channel's noise
// and samples, beside a plain strided copy of the same bytes.
#include <benchmark/benchmark.h>

#include <vector>

#include "sonar/s_demultiplex.h"
#include "sonar/u_ping.h"

namespace {

constexpr U16 NOISE = 50;
constexpr U16 SAMPLES = 55000;

const std::vector<U8>& Answer() {
  static const std::vector<U8> a = [] {
    std::vector<U8> v(COPROC_ANSWER_DATA_OFFSET + COPROC_CHANNELS * (NOISE + SAMPLES));
    for (size_t i = 0; i < v.size(); i++) v[i] = static_cast<U8>(i * 31);
    return v;
  }();
  return a;
}

void BM_DemultiplexChannel(benchmark::State& state) {
  const U8* data = Answer().data() + COPROC_ANSWER_DATA_OFFSET;
  std::vector<U8> noise(NOISE), samples(SAMPLES);
  const U8 channel = static_cast<U8>(state.range(0));
  for (auto _ : state) {
    S_DEMULTIPLEX_vGetExtractRxData(data, channel, NOISE, SAMPLES, noise.data(), samples.data());
    benchmark::DoNotOptimize(samples.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (NOISE + SAMPLES));
}
BENCHMARK(BM_DemultiplexChannel)->Arg(0)->Arg(2);

// Baseline: every third byte of the same answer copied by a plain loop.
void BM_StridedCopyBaseline(benchmark::State& state) {
  const U8* data = Answer().data() + COPROC_ANSWER_DATA_OFFSET;
  std::vector<U8> out(NOISE + SAMPLES);
  for (auto _ : state) {
    U8* o = out.data();
    for (U32 i = 0; i < U32(NOISE) + SAMPLES; i++) o[i] = data[3 * i];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (NOISE + SAMPLES));
}
BENCHMARK(BM_StridedCopyBaseline);

}  // namespace
