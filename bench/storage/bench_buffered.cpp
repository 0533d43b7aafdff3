// The recording writer's many small writes: 100,000 writes of 1 to 4 bytes
// through U_MMC_bBufferedIO's 4096-byte buffer, beside the same writes with
// fwrite into a stream with a 4096-byte setvbuf buffer (the baseline). Both
// go to a file in the bench's base directory.
#include <benchmark/benchmark.h>
#include <stdio.h>

#include <string>

#include "pelvar_test.h"
#include "storage/u_mmc.h"

namespace {

constexpr int WRITES = 100000;

const std::string& Path() {
  static const std::string path = pelvar_bench_base() + "/buffered.bin";
  return path;
}

void BM_BufferedIO(benchmark::State& state) {
  const unsigned char bytes[4] = {1, 2, 3, 4};
  for (auto _ : state) {
    BUFFERED_IO_CONTROL ctl{};
    U_MMC_bBufferedIO(INITIALIZE_WRITE, &ctl, nullptr, 4096, fopen(Path().c_str(), "wb"));
    for (int i = 0; i < WRITES; i++) U_MMC_bBufferedIO(BUFFERED_WRITE, &ctl, (void*)bytes, 1 + (i & 3), nullptr);
    U_MMC_bBufferedIO(CLOSE_WRITE, &ctl, nullptr, 0, nullptr);
  }
  state.SetItemsProcessed(state.iterations() * WRITES);
}
BENCHMARK(BM_BufferedIO)->Unit(benchmark::kMicrosecond);

void BM_FwriteBaseline(benchmark::State& state) {
  const unsigned char bytes[4] = {1, 2, 3, 4};
  static char buffer[4096];
  for (auto _ : state) {
    FILE* f = fopen(Path().c_str(), "wb");
    setvbuf(f, buffer, _IOFBF, sizeof buffer);
    for (int i = 0; i < WRITES; i++) fwrite(bytes, 1, 1 + (i & 3), f);
    fclose(f);
  }
  state.SetItemsProcessed(state.iterations() * WRITES);
}
BENCHMARK(BM_FwriteBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
