// Reassembly of segmented messages: the 54 datagrams of a 55,070-byte
// message (a ping with all its samples) through a receive slot, whole
// message out and its block freed, beside memcpy of the same 54 payloads
// into a buffer of that size.
#include <benchmark/benchmark.h>
#include <string.h>

#include <vector>

#include "kernel/l_options.h"
#include "network/t_sudp_in.h"
#include "network/t_sudp_out.h"
#include "pelvar_test.h"
#include "kernel/h_memory.h"

namespace {

constexpr U32 kMessageBytes = 55070;

std::vector<std::vector<U8>> Datagrams(U32 u32Sequence) {
  std::vector<U8> message(kMessageBytes);
  for (U32 i = 0; i < kMessageBytes; i++) message[i] = static_cast<U8>(i * 7);
  std::vector<std::vector<U8>> parts;
  for (U32 part = 0; part < T_SUDP_OUT_u32PartsOf(kMessageBytes); part++) {
    std::vector<U8> d(SUDP_DATAGRAM_BYTES);
    T_SUDP_OUT_bMakeDatagram(message.data(), kMessageBytes, u32Sequence, part, d.data());
    parts.push_back(d);
  }
  return parts;
}

void BM_SudpReassemble55070(benchmark::State& state) {
  pelvar_bench_base();
  opt_nolog = TRUE;
  // Two messages in turn: each first part is one of a new message.
  const std::vector<std::vector<U8>> runs[2] = {Datagrams(1), Datagrams(2)};
  SUDP_IN_REASSEMBLY slot{};
  int n = 0;
  for (auto _ : state) {
    U8* message = nullptr;
    U32 length = 0;
    for (const std::vector<U8>& d : runs[n ^= 1])
      T_SUDP_IN_bReassemble(&slot, d.data(), SUDP_DATAGRAM_BYTES, &message, &length);
    benchmark::DoNotOptimize(message);
    if (!message || length != kMessageBytes) state.SkipWithError("no whole message");
    H_MEMORY_vFree(message);
  }
  T_SUDP_IN_vResetReassembly(&slot);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kMessageBytes);
}
BENCHMARK(BM_SudpReassemble55070);

void BM_BaselineMemcpyPayloads55070(benchmark::State& state) {
  const std::vector<std::vector<U8>> runs[2] = {Datagrams(1), Datagrams(2)};
  std::vector<U8> buffer(T_SUDP_OUT_u32PartsOf(kMessageBytes) * SUDP_PAYLOAD_BYTES);
  int n = 0;
  for (auto _ : state) {
    U32 part = 0;
    for (const std::vector<U8>& d : runs[n ^= 1])
      memcpy(buffer.data() + part++ * SUDP_PAYLOAD_BYTES, d.data() + SUDP_HEADER_BYTES, SUDP_PAYLOAD_BYTES);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kMessageBytes);
}
BENCHMARK(BM_BaselineMemcpyPayloads55070);

}  // namespace
