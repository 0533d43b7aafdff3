/*
 * Averages a ping's raw samples once the transmit's ring-down has passed, and hands back their
 * peak on the side.
 */
#include "sonar/s_noise.h"

#include <algorithm>

namespace {
constexpr U32 NOISE_SKIP_MICROSECONDS = 832;  // the transmit's ring-down
}

U8 S_NOISE_u8Measure(const PING_DESCRIPTOR* pPing, U8* pu8Max) {
  U8 peak = 0;
  U8 mean = 0;
  if (pPing != nullptr && pPing->pu8RawSonarData != nullptr && pPing->u32NumberOfSamples > 0) {
    const U32 n = std::min(pPing->u32NumberOfSamples, PING_MAX_SAMPLES);
    const U32 period = pPing->u32SamplePeriodMicroSeconds;
    // The last sample always stays in, so n - skip is never 0. A 26 us period skips 832 / 26 = 32
    // samples.
    const U32 skip = std::min(n - 1, period ? NOISE_SKIP_MICROSECONDS / period : 0);
    U32 sum = 0;
    for (U32 i = skip; i < n; i++) {
      const U8 s = pPing->pu8RawSonarData[i];
      sum += s;
      peak = std::max(peak, s);
    }
    mean = static_cast<U8>(std::min<U32>(sum / (n - skip), 255));
  }
  if (pu8Max != nullptr) *pu8Max = peak;
  return mean;
}
