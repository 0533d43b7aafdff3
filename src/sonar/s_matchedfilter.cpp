#include "sonar/s_matchedfilter.h"

#include <algorithm>
#include <cstring>

namespace {

using WeightRow = MATCHEDFILTER_ROW;
using WeightTable = std::array<WeightRow, MATCHEDFILTER_MAX_PULSE>;

constexpr S32 UNITY = 128;

// A row for a pulse of d samples: taps falling linearly over the pulse
// (at least 1 each), for pulses up to 70 samples a small negative tap just
// after the pulse (on tap 63 for the pulses that fill the taps) and, where
// a tap is left behind it, a small positive one; the first tap takes what
// is left up to unity.
constexpr WeightRow rowForPulse(U32 d) {
  WeightRow row{};
  const bool tail = d < 71;
  const U32 span = std::min<U32>(d, tail ? MATCHEDFILTER_TAPS - 1 : MATCHEDFILTER_TAPS);
  S64 weightSum = 0;
  for (U32 k = 0; k < span; k++) weightSum += d - k;
  S32 sum = 0;
  for (U32 k = 0; k < span; k++) {
    row[k] = static_cast<S8>(std::max<S64>(1, (static_cast<S64>(UNITY) * (d - k)) / weightSum));
    sum += row[k];
  }
  if (tail) {
    const U32 at = std::min<U32>(d, MATCHEDFILTER_TAPS - 1);
    row[at] = static_cast<S8>(-std::clamp<S32>(static_cast<S32>(8 - d / 9), 1, 7));
    sum += row[at];
    if (at + 1 < MATCHEDFILTER_TAPS) {
      row[at + 1] = 1;
      sum += 1;
    }
  }
  row[0] = static_cast<S8>(row[0] + (UNITY - sum));
  return row;
}

constexpr WeightTable buildTable() {
  WeightTable t{};
  for (U32 d = 1; d <= MATCHEDFILTER_MAX_PULSE; d++) t[d - 1] = rowForPulse(d);
  // the measured rows
  t[0] = WeightRow{127};
  t[1] = WeightRow{99, 33, -6, 3, -1, 1, 0, 1};
  t[2] = WeightRow{82, 35, 16, -7, 2, 2, -1, 1, 1};
  t[4] = WeightRow{63, 32, 21, 13, 6, -7, 0, 1, 1, 0, -1};
  t[10] = WeightRow{38, 23, 17, 14, 11, 9, 8, 6, 4, 2, 0, -5, 0, 0, 0, 1, 1, 1, 1};
  WeightRow last{};
  last.fill(2);
  last[0] = 4;
  t[MATCHEDFILTER_MAX_PULSE - 1] = last;
  return t;
}

}  // namespace

constinit const WeightTable as8FilterWeights = buildTable();

U32 S_MATCHEDFILTER_u32PulseSamples(U32 u32TxFrequencyHertz, U8 u8TxCycles, U8 u8PulseStretchingFactor) {
  if (u32TxFrequencyHertz == 0) return 0;
  // 64-bit: the 32-bit products of the formula only overflow for
  // frequencies no transducer transmits, and agree below that
  const U64 divisor = static_cast<U64>(u32TxFrequencyHertz) * 1664;
  const U64 d = (static_cast<U64>(u8TxCycles) * u8PulseStretchingFactor * 1000000 + divisor / 2) / divisor;
  return static_cast<U32>(std::min<U64>(d, MATCHEDFILTER_MAX_PULSE));
}

void S_MATCHEDFILTER_vFilter(const U8* pu8Input, U8* pu8Output, U32 u32OutLength, U32 u32TxFrequencyHertz,
                             U8 u8TxCycles, U8 u8PulseStretchingFactor) {
  if (pu8Input == nullptr || pu8Output == nullptr || u32OutLength == 0) return;
  const U32 d = S_MATCHEDFILTER_u32PulseSamples(u32TxFrequencyHertz, u8TxCycles, u8PulseStretchingFactor);
  if (d <= 1) {
    if (pu8Input != pu8Output) std::memmove(pu8Output, pu8Input, u32OutLength);
    return;
  }
  const WeightRow& w = as8FilterWeights[d - 1];
  for (U32 i = 0; i < u32OutLength; i++) {
    const U32 count = std::min(MATCHEDFILTER_TAPS, u32OutLength - i);
    S32 acc = 0;
    for (U32 k = 0; k < count; k++) acc += static_cast<S32>(pu8Input[i + k]) * w[k];
    pu8Output[i] = acc > 32767 ? 255 : (acc < 0 ? 0 : static_cast<U8>(acc >> 7));
  }
}
