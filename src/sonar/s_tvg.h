// Time-varied gain: an attenuation curve per transmit frequency band,
// walked sample by sample, with an extra surface-clutter suppression in the
// first 8 ms; and its inverse for the simulator.
#pragma once

#include "kernel/l_types.h"
#include "sonar/s_fishmark.h"
#include "sonar/u_ping.h"

typedef struct {
  U8 u8Attenuation;
  U32 u32RunLengthMicroSeconds;  // how long after the previous pair this attenuation applies
} ATT_DEPTH_PAIR;

typedef struct {
  U32 u32TableLength;  // pairs
  const ATT_DEPTH_PAIR* pAttDepthTable;
} RLE_TVG_DESCRIPTOR;

extern const RLE_TVG_DESCRIPTOR* const pTvg50kHzTable;
extern const RLE_TVG_DESCRIPTOR* const pTvg83kHzTable;
extern const RLE_TVG_DESCRIPTOR* const pTvg200kHzTable;
extern const RLE_TVG_DESCRIPTOR* const pTvg455kHzTable;
extern const RLE_TVG_DESCRIPTOR* const pTvg800kHzTable;

// Surface-clutter suppression: levels 1 to 10 for fresh and salt-shallow
// water, then for salt-deep water.
extern const S16 s16SuppressionSlopes[20];

// The curve of the ping's transmit frequency band.
const RLE_TVG_DESCRIPTOR* pSelectTvgCurve(const PING_DESCRIPTOR* pPing);

// The ping's gain-corrected samples from pu8RawData into pu8TvgdData
// (u32NumberOfSamples of them, at most PING_MAX_SAMPLES). u32TvgScale, when
// not 0, scales every attenuation by scale / 1024. With bUseSuppression the
// first 8192 us lose a further slope by u8SuppressionLevel (1 to 10; other
// values count as the nearest of them) and eWaterType.
void S_TVG_TvgRawSonar(const PING_DESCRIPTOR* pPing, const U8* pu8RawData, U8* pu8TvgdData, U8 u8SuppressionLevel,
                       BOOLEAN bUseSuppression, WATER_TYPE eWaterType, U32 u32TvgScale);

// The same gain with the noise removal of the same samples in one pass: a
// gained sample whose sample of pu8NoiseIn is below u8NoiseLevel is 0, as
// S_FILTER_vNoiseRemoval after S_TVG_TvgRawSonar gives it.
void S_TVG_TvgRawSonarAboveNoise(const PING_DESCRIPTOR* pPing, const U8* pu8RawData, U8* pu8TvgdData,
                                 U8 u8SuppressionLevel, BOOLEAN bUseSuppression, WATER_TYPE eWaterType,
                                 U32 u32TvgScale, const U8* pu8NoiseIn, U8 u8NoiseLevel);

// Two gains of one ping on the same curve, suppression and scale in one
// pass: pu8RawData into pu8TvgdData as S_TVG_TvgRawSonar gives it, and
// pu8RawData2 into pu8TvgdData2, as S_TVG_TvgRawSonarAboveNoise gives it
// with pu8NoiseIn, or S_TVG_TvgRawSonar without (null). The inputs are not
// the other job's output.
void S_TVG_TvgRawSonarTwice(const PING_DESCRIPTOR* pPing, const U8* pu8RawData, U8* pu8TvgdData,
                            const U8* pu8RawData2, U8* pu8TvgdData2, U8 u8SuppressionLevel, BOOLEAN bUseSuppression,
                            WATER_TYPE eWaterType, U32 u32TvgScale, const U8* pu8NoiseIn, U8 u8NoiseLevel);

// The inverse gain: raw samples back from gain-corrected ones (0 stays 0,
// others gain the attenuation, at most 255).
void S_TVG_ReverseTvgSonar(const PING_DESCRIPTOR* pPing, const U8* pu8TvgdData, U8* pu8RawData);
