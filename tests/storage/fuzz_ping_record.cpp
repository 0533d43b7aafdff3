// libFuzzer target: one ping record of a sonar recording, as a card holds it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sonar/u_ping.h"
#include "storage/t_mmc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static U8 samples[PING_MAX_SAMPLES];
  PING_DESCRIPTOR d;
  memset(&d, 0, sizeof d);
  d.pu8RawSonarData = samples;
  d.pu8TvgdData = samples;
  const U32 n = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<U32>(size);
  if (T_MMC_bParsePingRecord(data, n, &d) && d.u32NumberOfSamples > PING_MAX_SAMPLES) __builtin_trap();
  return 0;
}
