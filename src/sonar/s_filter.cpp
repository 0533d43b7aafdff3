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

// Sample loops take 16 samples at a time as vectors, each loaded before
// anything of it is stored (so a buffer may be its own output), and the
// last few one by one with the same arithmetic.
using Bytes = U8 __attribute__((vector_size(16)));
constexpr U32 LANES = 16;

Bytes bLoad(const U8* p) {
  Bytes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void vStore(U8* p, Bytes v) { std::memcpy(p, &v, sizeof v); }

// floor(v x num / F) of every byte v as (v * m) >> k in 16 bits: the least
// k whose m gives every byte's value (checked here, when compiled).
struct BYTE_DIVISOR {
  U16 m;
  U16 k;
};
constexpr BYTE_DIVISOR sByteFraction(U32 num, U32 F) {
  for (U16 k = 0; k < 16; k++) {
    const U32 m = ((num << k) + F - 1) / F;
    if (m * 255 > 0xFFFF) break;
    bool bExact = true;
    for (U32 v = 0; v < 256 && bExact; v++) bExact = ((v * m) >> k) == v * num / F;
    if (bExact) return {static_cast<U16>(m), k};
  }
  return {0, 0};
}

using Words16 = U16 __attribute__((vector_size(32)));

// The exponential average with a factor known when compiled, 16 samples at
// a time in 16-bit lanes: a * (F - 1) / F is a - ceil(a / F), which is
// floor(a x (F - 1) / F), so that each term is one multiplication and one
// shift.
template <U16 F>
Bytes bAverage(Bytes average, Bytes in) {
  constexpr BYTE_DIVISOR keep = sByteFraction(F - 1, F), add = sByteFraction(1, F);
  static_assert(keep.m != 0 && add.m != 0, "no 16-bit byte divisor");
  const Words16 was = __builtin_convertvector(average, Words16);
  const Words16 x = __builtin_convertvector(in, Words16);
  // at most 255 x (F - 1) / F + 255 / F: every lane fits a byte
  return __builtin_convertvector(((was * keep.m) >> keep.k) + ((x * add.m) >> add.k), Bytes);
}

template <U16 F>
U32 u32ExpAverageLanes(U32 n, const U8* in, U8* avg, U8* out) {
  U32 i = 0;
  for (; i + LANES <= n; i += LANES) {
    const Bytes v = bAverage<F>(bLoad(avg + i), bLoad(in + i));
    vStore(avg + i, v);
    vStore(out + i, v);
  }
  return i;
}

// The two-ping filter of 16 samples (S_FILTER_v2of2Filter): in < 5 x prev / 4
// (rounded down) is in < prev + prev / 4, which is in - prev / 4 < prev with
// the difference never below 0 (an input below prev is kept either way),
// all in bytes, so that every lane of a vector holds a sample. Where it does
// not hold the input is above prev: the output is the smaller of the input
// and prev, or of the input and 255.
Bytes bTwoPing(Bytes a, Bytes p) {
  const Bytes quarter = p >> 2;
  const Bytes less = (a > quarter ? a : quarter) - quarter;
  const Bytes keep = reinterpret_cast<Bytes>(less < p);
  const Bytes ceiling = p | keep;
  return a < ceiling ? a : ceiling;
}

// The exponential average of samples from..n-1 one by one, any factor from
// 2 to 255: a * (f - 1) / f is a - ceil(a / f); a division of a sample by f
// is a 16-bit multiplication by ceil(2^16 / f) keeping the high half, exact
// for every sample and factor.
void vAverageOneByOne(U32 from, U32 n, const U8* in, U8* avg, U8* out, U32 f) {
  const U16 magic = static_cast<U16>(((1u << 16) + f - 1) / f);
  const U16 f16 = static_cast<U16>(f);
  for (U32 i = from; i < n; i++) {
    const U16 was = avg[i];
    const U16 q = static_cast<U16>((static_cast<U32>(was) * magic) >> 16);
    const U16 up = static_cast<U16>(q + (static_cast<U16>(q * f16) != was));
    const U16 added = static_cast<U16>((static_cast<U32>(in[i]) * magic) >> 16);
    avg[i] = static_cast<U8>(was - up + added);
    out[i] = avg[i];
  }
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
  U32 zeroCutoff = 0, level = 0;
  {
    H_DATABASE_Batch batch;  // one hold of the database for both
    zeroCutoff = u32FetchU32(FCID("SSZC"));
    level = u32FetchU32(S_TRANSDUCER_u8CurrentTransducer(0) == TRANSDUCER_USING_NU ? FCID("YSNU") : FCID("YSNF"));
  }
  if (pu32NoiseCutoff != nullptr) *pu32NoiseCutoff = u32NoiseCutoff(pReturn, level, zeroCutoff);
  const U8* raw = pReturn->pu8RawSonarData;
  if (level != 0 && beam <= 1 && s_u32ExpAverageFactor == 3) {
    // both filters in one pass at the unit's factor: each sample of the
    // two-ping filter goes on into the average while it is at hand
    s_bExpAverageSelect = TRUE;
    U8* prev = s_u8PreviousRawData[beam];
    U8* avg = s_u8ExponentialAverageData[beam];
    U32 i = 0;
    for (; i + LANES <= n; i += LANES) {
      const Bytes a = bLoad(raw + i), p = bLoad(prev + i);
      const Bytes filtered = bTwoPing(a, p);
      vStore(prev + i, a);
      vStore(s_u8TemporaryStore + i, filtered);
      const Bytes v = bAverage<3>(bLoad(avg + i), filtered);
      vStore(avg + i, v);
      vStore(s_u8ExpAveragedData + i, v);
    }
    S_FILTER_v2of2Filter(n - i, raw + i, prev + i, s_u8TemporaryStore + i);
    vAverageOneByOne(i, n, s_u8TemporaryStore, avg, s_u8ExpAveragedData, 3);
    return TRUE;
  }
  if (level != 0) {
    if (beam <= 1) s_bExpAverageSelect = TRUE;
    S_FILTER_v2of2Filter(n, raw, s_u8PreviousRawData[beam], s_u8TemporaryStore);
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
  U8* avg = s_u8ExponentialAverageData[Beam];
  // The unit's factor ("SEAF" is 3 and no menu changes it) 16 samples at
  // a time; any other one by one (the same values).
  const U32 i = f == 3 ? u32ExpAverageLanes<3>(n, pu8RawSonarData, avg, pu8DecayedAverageData) : 0;
  vAverageOneByOne(i, n, pu8RawSonarData, avg, pu8DecayedAverageData, f);
}

void S_FILTER_v2of2Filter(U32 u32NumberOfSamples, const U8* pu8Input, U8* pu8PrevInput, U8* pu8Output) {
  if (pu8Input == nullptr || pu8PrevInput == nullptr || pu8Output == nullptr) return;
  const U32 n = u32NumberOfSamples;
  U32 i = 0;
  for (; i + LANES <= n; i += LANES) {
    const Bytes a = bLoad(pu8Input + i), p = bLoad(pu8PrevInput + i);
    vStore(pu8PrevInput + i, a);
    vStore(pu8Output + i, bTwoPing(a, p));
  }
  for (; i < n; i++) {
    const U8 a = pu8Input[i], p = pu8PrevInput[i];
    const bool bKeep = a < p || static_cast<U8>(a - p) < static_cast<U8>(p >> 2);
    pu8PrevInput[i] = a;
    pu8Output[i] = bKeep ? a : p;
  }
}

void S_FILTER_vNoiseRemoval(U32 u32NumberOfSamples, const U8* pu8NoiseIn, const U8* pu8FilterIn, U8* pu8FilterOut,
                            U8 u8Level) {
  if (pu8NoiseIn == nullptr || pu8FilterIn == nullptr || pu8FilterOut == nullptr) return;
  // a mask rather than a branch: noise and level cross at random
  const U32 n = u32NumberOfSamples;
  U32 i = 0;
  for (; i + LANES <= n; i += LANES) {
    const Bytes noise = bLoad(pu8NoiseIn + i), data = bLoad(pu8FilterIn + i);
    vStore(pu8FilterOut + i, data & reinterpret_cast<Bytes>(noise >= u8Level));
  }
  for (; i < n; i++) pu8FilterOut[i] = static_cast<U8>(pu8FilterIn[i] & -static_cast<int>(pu8NoiseIn[i] >= u8Level));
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
