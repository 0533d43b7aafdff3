// libFuzzer target: a ping as it may arrive from the coprocessor, another
// unit or a card (any beam, count, period, frequency, offset and time
// stamp), through the noise measure, the filter chain, the time-varied gain,
// the bottom finder and the matched and median filters. The sample buffer
// has the room of a descriptor; the count may claim more.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sonar/s_depth.h"
#include "sonar/s_filter.h"
#include "sonar/s_matchedfilter.h"
#include "sonar/s_noise.h"
#include "sonar/s_tvg.h"
#include "sonar/u_median.h"
#include "system/h_database.h"

namespace {

constexpr size_t HEADER = 24;

template <typename T>
T take(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<U8> raw(PING_MAX_SAMPLES), tvg(PING_MAX_SAMPLES), out(PING_MAX_SAMPLES);
  static bool once = [] {
    H_DATABASE_vInit();
    H_DATABASE_bUpdateValueU32(FCID("YSNF"), 25, P_NORMAL);
    return true;
  }();
  (void)once;
  if (size < HEADER) return 0;
  PING_DESCRIPTOR p{};
  p.Beam = data[0];
  p.u8Transducer = data[1];
  p.u8NoiseLevel = data[2];
  p.u8PeakNoiseLevel = data[3];
  p.u32NumberOfSamples = take<U32>(data + 4);
  p.u32SamplePeriodMicroSeconds = take<U32>(data + 8) % 4096;
  p.u32TransmitFrequencyHertz = take<U32>(data + 12);
  p.u32TimeStampMilliSeconds = take<U32>(data + 16);
  p.fDepthOffsetFeet = static_cast<S8>(data[20]) / 4.0f;
  const U8 cycles = data[21];
  const U8 stretch = data[22];
  const U8 medianLength = data[23] % 12;
  const size_t n = std::min<size_t>(size - HEADER, PING_MAX_SAMPLES);
  std::memcpy(raw.data(), data + HEADER, n);
  p.pu8RawSonarData = raw.data();
  p.pu8TvgdData = tvg.data();

  U8 peak = 0;
  S_NOISE_u8Measure(&p, &peak);
  U32 cutoff = 0;
  vFilterSonarData(&p, &cutoff);
  S_TVG_TvgRawSonar(&p, raw.data(), tvg.data(), data[2], TRUE, WATER_SALT_DEEP, data[3]);
  S_TVG_ReverseTvgSonar(&p, tvg.data(), out.data());
  S_DEPTH_u32FindDepth(&p, take<U32>(data + 16) % 100000, 0);
  const U32 count = p.u32NumberOfSamples < PING_MAX_SAMPLES ? p.u32NumberOfSamples : PING_MAX_SAMPLES;
  S_MATCHEDFILTER_vFilter(raw.data(), out.data(), count, p.u32TransmitFrequencyHertz, cycles, stretch);
  if (count >= 4) U_MEDIAN_vFilter(raw.data(), out.data(), count < 4096 ? count : 4096, medianLength);
  return 0;
}
