#include "sonar/s_filter.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "sonar/s_transducer.h"
#include "system/h_database.h"

namespace {

U8 s_u8PreviousRawData[PING_NUM_BEAMS][PING_MAX_SAMPLES];
U8 s_u8TemporaryStore[PING_MAX_SAMPLES];
U8 s_u8ExpAveragedData[PING_MAX_SAMPLES];
U8 s_u8TmpTvgData[PING_MAX_SAMPLES];
U8 s_u8ExponentialAverageData[PING_NUM_BEAMS][PING_MAX_SAMPLES];
float s_fPreviousNoiseCutoff[PING_NUM_BEAMS];
BOOLEAN s_bExpAverageSelect = TRUE;
U32 s_u32ExpAverageFactor = 3;

constexpr U32 TRANSDUCER_USING_NU = 11;  // its noise filter level is "YSNU"
constexpr U32 NOISE_FILTER_FAST = 125;

constexpr S32 sharpFilter1_low[9] = {0, -1, 0, -1, 8, -1, 0, -1, 0};
constexpr S32 sharpFilter1_med[9] = {0, -2, 0, -2, 12, -2, 0, -2, 0};
constexpr S32 sharpFilter1_high[9] = {0, -3, 0, -3, 16, -3, 0, -3, 0};

U32 u32FetchU32(FOURCHARID id) {
  U32 v = 0;
  H_DATABASE_bFetchU32(id, &v, nullptr, nullptr);
  return v;
}

// The beam's tracked cut-off moves towards the ping's target.
U32 u32NoiseCutoff(const PING_DESCRIPTOR* p, U32 u32Level, U32 u32ZeroCutoff) {
  float& tracked = s_fPreviousNoiseCutoff[p->Beam];
  if (u32Level == 0) {
    tracked = 0;
    return u32ZeroCutoff;
  }
  // a peak below the mean (possible in a ping from the network) counts as
  // no spread rather than a wrapped one
  const U32 u32PeakDiff = p->u8PeakNoiseLevel > p->u8NoiseLevel ? U32(p->u8PeakNoiseLevel - p->u8NoiseLevel) : 0;
  // (a level written by another unit may be anything: keep the product
  // within what a U32 holds)
  const U32 target = static_cast<U32>(std::min(p->u8NoiseLevel + u32Level * 0.02 * u32PeakDiff, 4294967295.0));
  const S32 difference = static_cast<S32>(static_cast<float>(target) - tracked);
  const float alpha = u32PeakDiff > 20 ? 0.15f : (u32Level == NOISE_FILTER_FAST ? 0.9f : 0.6f);
  if (difference > 20)
    tracked += 20.0f * alpha;
  else if (difference >= 1)
    tracked += static_cast<float>(difference) * alpha;
  else
    tracked += static_cast<float>(difference) * 0.04f;
  return std::max(static_cast<U32>(std::max(tracked, 0.0f)), u32ZeroCutoff);
}

// Sample loops run over local copies of blocks of the caller's buffers, so
// that the compiler may vectorise them whether or not the buffers overlap.
constexpr U32 BLOCK = 512;

// Whole blocks are passed a constant length, so that their copies are
// inlined; the last part block its own.
template <typename F>
void vByBlocks(U32 n, F f) {
  U32 base = 0;
  for (; n - base >= BLOCK; base += BLOCK) f(base, std::integral_constant<U32, BLOCK>{});
  if (base < n) f(base, n - base);
}

const S32* pKernel(FILTER_TYPE e) {
  switch (e) {
    case SHARP_FILTER_1L: return sharpFilter1_low;
    case SHARP_FILTER_1M: return sharpFilter1_med;
    case SHARP_FILTER_1H: return sharpFilter1_high;
    default: return nullptr;
  }
}

}  // namespace

U8* S_FILTER_pu8TemporaryStore(void) { return s_u8TemporaryStore; }
U8* S_FILTER_pu8ExpAveragedData(void) { return s_u8ExpAveragedData; }
U8* S_FILTER_pu8TmpTvgData(void) { return s_u8TmpTvgData; }
BOOLEAN S_FILTER_bExpAverageSelect(void) { return s_bExpAverageSelect; }
void S_FILTER_vSetExpAverageSelect(BOOLEAN bSelect) { s_bExpAverageSelect = bSelect; }
void S_FILTER_vSetExpAverageFactor(U32 u32Factor) { s_u32ExpAverageFactor = u32Factor; }

BOOLEAN vFilterSonarData(const PING_DESCRIPTOR* pReturn, U32* pu32NoiseCutoff) {
  if (pReturn == nullptr || pReturn->Beam >= PING_NUM_BEAMS || pReturn->pu8RawSonarData == nullptr) return FALSE;
  const BEAM beam = pReturn->Beam;
  const U32 n = std::min(pReturn->u32NumberOfSamples, PING_MAX_SAMPLES);
  const U32 zeroCutoff = u32FetchU32(FCID("SSZC"));
  const U32 level =
      u32FetchU32(S_TRANSDUCER_u8CurrentTransducer(0) == TRANSDUCER_USING_NU ? FCID("YSNU") : FCID("YSNF"));
  if (pu32NoiseCutoff != nullptr) *pu32NoiseCutoff = u32NoiseCutoff(pReturn, level, zeroCutoff);
  if (level != 0) {
    if (beam <= 1) s_bExpAverageSelect = TRUE;
    S_FILTER_v2of2Filter(n, pReturn->pu8RawSonarData, s_u8PreviousRawData[beam], s_u8TemporaryStore);
  } else {
    s_bExpAverageSelect = FALSE;
    std::memcpy(s_u8TemporaryStore, pReturn->pu8RawSonarData, n);
    std::memcpy(s_u8PreviousRawData[beam], pReturn->pu8RawSonarData, n);
  }
  if (beam <= 1)
    S_FILTER_vGetExponentialAverageData(n, beam, s_u8TemporaryStore, s_u8ExpAveragedData,
                                        static_cast<U8>(std::min<U32>(s_u32ExpAverageFactor, 255)));
  return TRUE;
}

void S_FILTER_vInitExponentialAverageData(void) { std::memset(s_u8ExponentialAverageData, 0, sizeof s_u8ExponentialAverageData); }

void S_FILTER_vGetExponentialAverageData(U32 u32NumberOfSamples, BEAM Beam, const U8* pu8RawSonarData,
                                         U8* pu8DecayedAverageData, U8 u8AveragingFactor) {
  if (pu8RawSonarData == nullptr || pu8DecayedAverageData == nullptr || u8AveragingFactor <= 1 ||
      u32NumberOfSamples == 0 || Beam >= PING_NUM_BEAMS)
    return;
  const U32 n = std::min(u32NumberOfSamples, PING_MAX_SAMPLES);
  const U32 f = u8AveragingFactor;
  // a * (f - 1) / f is a - ceil(a / f); a division of a sample by f is a
  // 16-bit multiplication by ceil(2^16 / f) keeping the high half, exact
  // for every sample and factor from 2 to 255: the samples vectorise
  const U16 magic = static_cast<U16>(((1u << 16) + f - 1) / f);
  const U16 f16 = static_cast<U16>(f);
  U8* avg = s_u8ExponentialAverageData[Beam];
  vByBlocks(n, [&](U32 base, auto m) {
    U8 in[BLOCK], a[BLOCK];
    std::memcpy(in, pu8RawSonarData + base, m);
    std::memcpy(a, avg + base, m);
    for (U32 i = 0; i < m; i++) {
      const U16 was = a[i];
      const U16 q = static_cast<U16>((static_cast<U32>(was) * magic) >> 16);
      const U16 up = static_cast<U16>(q + (static_cast<U16>(q * f16) != was));
      const U16 added = static_cast<U16>((static_cast<U32>(in[i]) * magic) >> 16);
      a[i] = static_cast<U8>(was - up + added);
    }
    std::memcpy(avg + base, a, m);
    std::memcpy(pu8DecayedAverageData + base, a, m);
  });
}

void S_FILTER_v2of2Filter(U32 u32NumberOfSamples, const U8* pu8Input, U8* pu8PrevInput, U8* pu8Output) {
  if (pu8Input == nullptr || pu8PrevInput == nullptr || pu8Output == nullptr) return;
  vByBlocks(u32NumberOfSamples, [&](U32 base, auto m) {
    U8 in[BLOCK], prev[BLOCK], out[BLOCK];
    std::memcpy(in, pu8Input + base, m);
    std::memcpy(prev, pu8PrevInput + base, m);
    // in < 5 x prev / 4 (rounded down) is in < prev + prev / 4: below prev,
    // or above it by less than prev / 4, all in bytes, so that every lane
    // of a vector holds a sample
    for (U32 i = 0; i < m; i++) {
      const U8 a = in[i], p = prev[i];
      const bool bKeep = a < p || static_cast<U8>(a - p) < static_cast<U8>(p >> 2);
      out[i] = bKeep ? a : p;
    }
    std::memcpy(pu8PrevInput + base, in, m);
    std::memcpy(pu8Output + base, out, m);
  });
}

void S_FILTER_vNoiseRemoval(U32 u32NumberOfSamples, const U8* pu8NoiseIn, const U8* pu8FilterIn, U8* pu8FilterOut,
                            U8 u8Level) {
  if (pu8NoiseIn == nullptr || pu8FilterIn == nullptr || pu8FilterOut == nullptr) return;
  vByBlocks(u32NumberOfSamples, [&](U32 base, auto m) {
    U8 noise[BLOCK], data[BLOCK];
    std::memcpy(noise, pu8NoiseIn + base, m);
    std::memcpy(data, pu8FilterIn + base, m);
    // a mask rather than a branch: noise and level cross at random
    for (U32 i = 0; i < m; i++) data[i] = static_cast<U8>(data[i] & -static_cast<int>(noise[i] >= u8Level));
    std::memcpy(pu8FilterOut + base, data, m);
  });
}

void S_FILTER_vFilterAndNoiseRemoval(U32 u32NumberOfSamples, const U8* pu8RawSonarData, U8* pu8FilteredData,
                                     U8* pu8PreviousRawData, BOOLEAN b2Of2FilterActive, U8 u8BackgroundNoiseLevel) {
  if (pu8RawSonarData == nullptr || pu8FilteredData == nullptr || pu8PreviousRawData == nullptr) return;
  for (U32 i = 0; i < u32NumberOfSamples; i++) {
    const U8 in = pu8RawSonarData[i] < u8BackgroundNoiseLevel ? 0 : pu8RawSonarData[i];
    const U8 prev = pu8PreviousRawData[i];
    pu8FilteredData[i] = (!b2Of2FilterActive || in < (prev * 5) / 4) ? in : prev;
    pu8PreviousRawData[i] = in;
  }
}

void S_FILTER_v2D_Flankscan_Filter(U32 u32NumberOfSamples, const U8* pu8In, U8* pu8Out, FILTER_TYPE eFilter,
                                   S32* ps32Line, U8* pu8FilterBuffer, U32 u32PixelsInRow) {
  if (pu8In == nullptr || pu8Out == nullptr) return;
  const S32* k = pKernel(eFilter);
  if (k == nullptr || ps32Line == nullptr || pu8FilterBuffer == nullptr || *ps32Line < 0 || *ps32Line > 2 ||
      u32NumberOfSamples > FILTER_MAX_ROW || u32PixelsInRow < u32NumberOfSamples) {
    if (pu8In != pu8Out) std::memmove(pu8Out, pu8In, std::min(u32NumberOfSamples, FILTER_MAX_ROW));
    return;
  }
  const U32 n = u32NumberOfSamples;
  const S32 line = *ps32Line;
  U8* newest = pu8FilterBuffer + static_cast<U32>(line) * u32PixelsInRow;
  const U8* middle = pu8FilterBuffer + static_cast<U32>((line + 2) % 3) * u32PixelsInRow;
  const U8* oldest = pu8FilterBuffer + static_cast<U32>((line + 1) % 3) * u32PixelsInRow;
  std::memcpy(newest, pu8In, n);
  for (U32 i = 1; i + 1 < n; i++) {
    S32 sum = 0;
    for (U32 c = 0; c < 3; c++)
      sum += k[c] * oldest[i - 1 + c] + k[3 + c] * middle[i - 1 + c] + k[6 + c] * newest[i - 1 + c];
    pu8Out[i] = static_cast<U8>(std::clamp(sum >> 2, 0, 255));
  }
  if (n > 0) {
    pu8Out[0] = middle[0];
    pu8Out[n - 1] = middle[n - 1];
  }
  *ps32Line = (line + 1) % 3;
}
