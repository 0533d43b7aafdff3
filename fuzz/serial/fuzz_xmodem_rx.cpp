// libFuzzer target: the XMODEM receiver against what a sender says. The
// input is a sender's script (a good transfer mutated, or anything): it
// waits in the channel's receive queue before the receive starts, with the
// protocol's time limits cut to a millisecond a byte. The first byte
// chooses the room (128 to 4,096 bytes) and whether the blocks go to a
// callback. Blocks handed over are 128 or 1,024 bytes, then the end call;
// nothing is written outside the room; the count returned fits the room.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "fuzz_base.h"
#include "kernel/l_gen.h"
#include "kernel/l_queue.h"
#include "serial/u_xmodem.h"
#include "system/h_database.h"

namespace {

constexpr U8 kPort = 1;
bool s_bReady = false;
bool s_bEnded = false;

void vBlock(U32 n, U8* p, void*) {
  if (s_bEnded) abort();
  if (n == 0) {
    if (p != nullptr) abort();
    s_bEnded = true;
    return;
  }
  if ((n != 128 && n != 1024) || p == nullptr) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!s_bReady) {
    s_bReady = true;
    FUZZ_sBaseFolder("xmodem");
    H_DATABASE_vInit();
    U_XMODEM_vTestTimeLimits(1);
  }
  if (size == 0 || size > 4000) return 0;
  L_QUEUE_Purge(Q_RECEIVE_UART1);
  L_QUEUE_Purge(Q_TRANSMIT_UART1);
  for (size_t i = 1; i < size; i++) {
    const U16 e = data[i];
    L_QUEUE_Put(Q_RECEIVE_UART1, &e);
  }
  const S32 room = 128 << (data[0] % 6);
  const bool bCallback = (data[0] & 0x80) != 0;
  // The room exactly, so that a write past it is seen.
  std::vector<U8> buffer(static_cast<size_t>(room));
  S32 got = room;
  s_bEnded = false;
  U_XMODEM_bReceive(kPort, buffer.data(), &got, bCallback ? vBlock : nullptr, nullptr);
  if (got < 0 || got > room || (bCallback && !s_bEnded)) abort();
  return 0;
}
