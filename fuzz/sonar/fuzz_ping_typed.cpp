// libFuzzer target: the body of a sonar ping received from another unit in
// the typed form, taken as the ping task takes it: read into a block of its
// own, brought into a pool-sized descriptor (sample count checked), and
// released.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "kernel/l_options.h"
#include "sonar/u_ping.h"
#include "kernel/h_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  opt_nolog = TRUE;
  static U8 buffers[PING_BUFFER_STRIDE];
  static PING_DESCRIPTOR pool;
  pool.pu8RawSonarData = buffers;
  pool.pu8TvgdData = buffers + PING_MAX_SAMPLES;
  if (size > 0x100000) return 0;
  const int streamSize = static_cast<int>(size);
  void* value = nullptr;
  int remaining = streamSize, consumed = 0;
  const int rc =
      DT_PING_DESCRIPTOR.pfDeserialize(&value, const_cast<uint8_t*>(data), &remaining, &consumed, &DT_PING_DESCRIPTOR);
  if (rc >= 0) {
    const auto* received = static_cast<const PING_DESCRIPTOR*>(value);
    const BOOLEAN bTaken = U_PING_bCopyReceivedPing(&pool, received);
    if (bTaken != (received->u32NumberOfSamples <= PING_MAX_SAMPLES)) abort();
    if (pool.pu8RawSonarData != buffers || pool.pu8TvgdData != buffers + PING_MAX_SAMPLES) abort();
  }
  if (value) DT_PING_DESCRIPTOR.pfDeallocate(value, TRUE, &DT_PING_DESCRIPTOR);
  return 0;
}
