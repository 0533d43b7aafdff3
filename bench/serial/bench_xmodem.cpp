// 128 KB over XMODEM-CRC on in-memory channels: the unit's transmit to a
// far end that checks and acknowledges each block, then the unit's receive
// from a far end that sends them, both on channel 3's queues (the far end
// a thread of its own). The baseline copies the same 128 KB block by block
// with the CRC of each, in the same run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "kernel/l_gen.h"
#include "kernel/l_queue.h"
#include "pelvar_test.h"
#include "serial/u_xmodem.h"
#include "system/h_database.h"

namespace {

constexpr U32 kXmodemBytes = 128 * 1024;
constexpr U8 kPort = 3;

const std::vector<U8>& Data() {
  static const std::vector<U8> v = [] {
    std::vector<U8> d(kXmodemBytes);
    for (U32 i = 0; i < kXmodemBytes; i++) d[i] = static_cast<U8>(i * 31 + i / 1024);
    return d;
  }();
  return v;
}

int Take(int ms = 5000) {
  U8 b = 0;
  return L_QUEUE_GetWaitTicks(Q_TRANSMIT_UART3, &b, ms) == lsSUCCESS ? b : -1;
}

void Say(const U8* p, size_t n) {
  std::vector<U16> e(p, p + n);
  size_t at = 0;
  while (at < n) {
    const ERC k = L_QUEUE_PutMany(Q_RECEIVE_UART3, e.data() + at, static_cast<U32>(n - at));
    if (k > 0)
      at += static_cast<size_t>(k);
    else
      L_QUEUE_PutWaitTicks(Q_RECEIVE_UART3, e.data() + at++, 5000);
  }
}
void Say(U8 c) { Say(&c, 1); }

// The far end of a unit's transmit: 'C', then each block read whole, its
// CRC checked and acknowledged, the end acknowledged. The bytes received.
U32 FarReceive() {
  Say('C');
  U32 got = 0;
  std::vector<U8> block(1029);
  for (;;) {
    const int h = Take();
    if (h == XMODEM_CHAR_EOT) {
      Say(XMODEM_CHAR_ACK);
      return got;
    }
    if (h != XMODEM_CHAR_STX) return 0;
    for (size_t i = 0; i < 1028;) {
      const ERC k = L_QUEUE_GetMany(Q_TRANSMIT_UART3, block.data() + i, static_cast<U32>(1028 - i));
      if (k > 0)
        i += static_cast<size_t>(k);
      else if (const int c = Take(); c >= 0)
        block[i++] = static_cast<U8>(c);
      else
        return 0;
    }
    const U16 crc = U_XMODEM_u16Crc(block.data() + 2, 1024);
    if (block[1026] != (crc >> 8) || block[1027] != (crc & 0xFF)) return 0;
    got += 1024;
    Say(XMODEM_CHAR_ACK);
  }
}

// The far end of a unit's receive: each block sent after the unit's 'C' or
// ACK, then the two-step end.
void FarSend() {
  while (Take() != 'C') {
  }
  const std::vector<U8>& d = Data();
  std::vector<U8> block(1029);
  for (U32 n = 0; n < kXmodemBytes / 1024; n++) {
    block[0] = XMODEM_CHAR_STX;
    block[1] = static_cast<U8>(n + 1);
    block[2] = static_cast<U8>(255 - block[1]);
    std::memcpy(block.data() + 3, d.data() + n * 1024, 1024);
    const U16 crc = U_XMODEM_u16Crc(block.data() + 3, 1024);
    block[1027] = static_cast<U8>(crc >> 8);
    block[1028] = static_cast<U8>(crc);
    Say(block.data(), block.size());
    if (Take() != XMODEM_CHAR_ACK) return;
  }
  Say(XMODEM_CHAR_EOT);
  Take();  // NAK
  Say(XMODEM_CHAR_EOT);
  Take();  // ACK
}

struct Sink {
  U32 bytes = 0;
  bool same = true;
  static void Take(U32 n, U8* p, void* self) {
    auto* s = static_cast<Sink*>(self);
    if (p == nullptr) return;
    s->same = s->same && s->bytes + n <= kXmodemBytes && std::memcmp(p, Data().data() + s->bytes, n) == 0;
    s->bytes += n;
  }
};

void BM_XmodemTransmitAndReceive(benchmark::State& state) {
  pelvar_bench_base();
  H_DATABASE_vInit();
  std::vector<U8> buffer(Data());
  for (auto _ : state) {
    L_QUEUE_Purge(Q_RECEIVE_UART3);
    L_QUEUE_Purge(Q_TRANSMIT_UART3);
    std::atomic<U32> received{0};
    std::thread far([&] { received = FarReceive(); });
    const BOOLEAN sent = U_XMODEM_bTransmit(kPort, buffer.data(), static_cast<S32>(kXmodemBytes), nullptr, nullptr);
    far.join();
    if (!sent || received != kXmodemBytes) {
      state.SkipWithError("the transmit did not arrive whole");
      return;
    }
    Sink sink;
    U8 block[1024];
    S32 room = sizeof block;
    std::thread sender(FarSend);
    const BOOLEAN got = U_XMODEM_bReceive(kPort, block, &room, Sink::Take, &sink);
    sender.join();
    if (!got || sink.bytes != kXmodemBytes || !sink.same) {
      state.SkipWithError("the receive did not arrive whole");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * kXmodemBytes);
}
BENCHMARK(BM_XmodemTransmitAndReceive)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same bytes copied twice block by block, each block's CRC worked out.
void BM_Baseline_CopyWithCrc(benchmark::State& state) {
  const std::vector<U8>& d = Data();
  std::vector<U8> out(kXmodemBytes);
  for (auto _ : state) {
    U32 sum = 0;
    for (int pass = 0; pass < 2; pass++)
      for (U32 n = 0; n < kXmodemBytes; n += 1024) {
        std::memcpy(out.data() + n, d.data() + n, 1024);
        sum += U_XMODEM_u16Crc(out.data() + n, 1024);
      }
    benchmark::DoNotOptimize(sum);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * kXmodemBytes);
}
BENCHMARK(BM_Baseline_CopyWithCrc)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
