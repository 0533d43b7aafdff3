// The matched filter: a forward-looking weighted sum shaped for a transmit
// pulse of known length.
#pragma once

#include <array>

#include "kernel/l_types.h"

constexpr U32 MATCHEDFILTER_TAPS = 64;
constexpr U32 MATCHEDFILTER_MAX_PULSE = 127;  // samples

// Row D - 1 holds the 64 taps (1/128 units) for a pulse of D samples.
using MATCHEDFILTER_ROW = std::array<S8, MATCHEDFILTER_TAPS>;
extern const std::array<MATCHEDFILTER_ROW, MATCHEDFILTER_MAX_PULSE> as8FilterWeights;

// The pulse length in 26-microsecond samples for the transmit (rounded, at
// most 127; 0 for a frequency of 0).
U32 S_MATCHEDFILTER_u32PulseSamples(U32 u32TxFrequencyHertz, U8 u8TxCycles, U8 u8PulseStretchingFactor);

// Filters u32OutLength samples of pu8Input into pu8Output. Pulses of 0 or 1
// samples copy the input; longer pulses weigh the (at most) 64 samples from
// each output's index onwards, never reading past u32OutLength. Input and
// output may be one buffer only for pulses of at most one sample.
void S_MATCHEDFILTER_vFilter(const U8* pu8Input, U8* pu8Output, U32 u32OutLength, U32 u32TxFrequencyHertz,
                             U8 u8TxCycles, U8 u8PulseStretchingFactor);
