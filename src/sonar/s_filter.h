// The sample filters of the processing chain: the noise cut-off that
// follows a ping's measured noise, the two-ping spike filter, exponential
// averaging over pings, noise removal, and the sharpening filter of
// Flankscan rows.
//
// Everything but the sharpening filter works on the processing task's
// static buffers and runs on that task's thread only.
#pragma once

#include "kernel/l_types.h"
#include "sonar/u_ping.h"

enum FILTER_TYPE : U32 { NO_FILTER = 0, SHARP_FILTER_1L = 1, SHARP_FILTER_1M = 2, SHARP_FILTER_1H = 3 };

// Width above which the sharpening filter only copies.
constexpr U32 FILTER_MAX_ROW = 800;

// Noise cut-off, two-ping filter and averaging of one ping into the
// temporary store and the averaged store. When pu32NoiseCutoff is given it
// receives the cut-off for noise removal. A ping of a beam outside 0 to 3
// has no filter rows: it is left alone and FALSE comes back.
BOOLEAN vFilterSonarData(const PING_DESCRIPTOR* pReturn, U32* pu32NoiseCutoff);

// The filtered ping, its averaged version and the display gain pass
// (PING_MAX_SAMPLES bytes each).
U8* S_FILTER_pu8TemporaryStore(void);
U8* S_FILTER_pu8ExpAveragedData(void);
U8* S_FILTER_pu8TmpTvgData(void);
// Exponential averaging of the down beams ("SEAS", overruled by the noise
// filter setting) and its factor ("SEAF", 3 at start).
BOOLEAN S_FILTER_bExpAverageSelect(void);
void S_FILTER_vSetExpAverageSelect(BOOLEAN bSelect);
void S_FILTER_vSetExpAverageFactor(U32 u32Factor);

// Clears the running average of every beam.
void S_FILTER_vInitExponentialAverageData(void);
// Running average per sample, a = a x (f - 1) / f + input / f, into the
// output and the beam's average. Nothing for null buffers, a count of 0, a
// factor of 0 or 1, or a beam outside 0 to 3.
void S_FILTER_vGetExponentialAverageData(U32 u32NumberOfSamples, BEAM Beam, const U8* pu8RawSonarData,
                                         U8* pu8DecayedAverageData, U8 u8AveragingFactor);
// A sample that rises by a quarter or more over the previous ping's is held
// at the previous value for one ping; the previous row takes the input.
void S_FILTER_v2of2Filter(U32 u32NumberOfSamples, const U8* pu8Input, U8* pu8PrevInput, U8* pu8Output);
// out[i] = 0 where the noise input is below the level, else the filtered
// input (in and out may be one buffer).
void S_FILTER_vNoiseRemoval(U32 u32NumberOfSamples, const U8* pu8NoiseIn, const U8* pu8FilterIn, U8* pu8FilterOut,
                            U8 u8Level);
// Noise removal before the two-ping filter (or none) in one pass.
void S_FILTER_vFilterAndNoiseRemoval(U32 u32NumberOfSamples, const U8* pu8RawSonarData, U8* pu8FilteredData,
                                     U8* pu8PreviousRawData, BOOLEAN b2Of2FilterActive, U8 u8BackgroundNoiseLevel);
// Sharpens the previous row with a 3 x 3 kernel over the caller's three-row
// buffer (rows at 0, stride and 2 x stride) and line index; copies instead
// (at most 800 bytes) for NO_FILTER, a line index outside 0 to 2, a row
// above 800 samples or a stride shorter than the row.
void S_FILTER_v2D_Flankscan_Filter(U32 u32NumberOfSamples, const U8* pu8In, U8* pu8Out, FILTER_TYPE eFilter,
                                   S32* ps32Line, U8* pu8FilterBuffer, U32 u32PixelsInRow);
