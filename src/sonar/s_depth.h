// The bottom finder: the round-trip time of a ping's bottom echo, found by
// a detection threshold, an echo search over a moving average, a candidate
// list of the ten most energetic echoes, the beam's bottom tracker and a
// smoothing over the beam's last half second. Also the standard depth
// ranges and the slope table that fish detection shares.
//
// The threshold buffer, the trackers and the smoothing history are static:
// the finder runs on the processing task's thread only.
#pragma once

#include "common/datadict.h"
#include "kernel/l_types.h"
#include "sonar/s_depthalgorithms.h"
#include "sonar/u_ping.h"

constexpr U32 DEPTH_CANDIDATES = 10;

// 8-bit logarithmic sample to linear energy: entry i is
// round(4294967295 x 10^(9 x (i - 255) / 255)).
extern const U32* const g_pu32AntiLogTable;

typedef struct {
  U8 u8MinimumSlope;
  U32 u32ValidUntilSample;  // 26-microsecond samples
} SLOPETESTVALUE;

extern const SLOPETESTVALUE g_BottomSlopeTestValues[4];

extern const U16 u16StandardDepthRangesFeet[29];
extern const U16 u16StandardDepthRangesMetres[24];
extern const U16 u16StandardDepthRangesFathoms[25];

// The round-trip microseconds of the bottom of a gain-corrected ping, 0 for
// none. The search starts at u32StartSearchMicroSeconds and runs to 5
// samples before the end (u32StopSearchMicroSeconds is not used). Beams 0
// to 3 and the short-transmit beam 255 each have their own tracker and
// smoothing history; a ping of any other beam has no bottom.
U32 S_DEPTH_u32FindDepth(const PING_DESCRIPTOR* pPing, U32 u32StartSearchMicroSeconds, U32 u32StopSearchMicroSeconds);

// The tracker of a beam (0 to 3, or 255); null for other beams.
BOTTOMTRACKER* S_DEPTH_pBottomTracker(BEAM beam);
// Clears every tracker and smoothing history (process start).
void S_DEPTH_vInit(void);

// The smallest standard range (in the unit's own table) that the depth
// fills to at most 85 %.
U16 S_DEPTH_u16SelectDepthRange(U16 u16DepthInAnyUnits, UNIT_TYPE uUnits);

// Sorted insertion by energy, strongest first, before equal ones; a
// candidate that would land past u32SizeOfList is dropped.
void S_DEPTH_vAddCandidateToList(TARGETCANDIDATE* pSortedCandidates, U32* pu32CandidatesInList,
                                 const TARGETCANDIDATE* pCandidate, U32 u32SizeOfList);

// The minimum slope for the sample u32SamplesSinceTransmit (at the given
// period); *pu32NextSlopeChangeIndex receives the sample at which it
// changes next.
U8 S_DEPTH_u8GetMinimumSlopeValue(U32* pu32NextSlopeChangeIndex, U32 u32SamplesSinceTransmit,
                                  const SLOPETESTVALUE* pSlopeTable, U32 u32SamplePeriodMicroseconds);

// The per-sample detection threshold of a ping's samples pData into
// pu8Threshold (PING_MAX_SAMPLES entries).
void S_DEPTH_vMedianThreshold(const PING_DESCRIPTOR* pPing, U8* pu8Threshold, const U8* pData);
// The threshold of one median window of a ping of u32Count samples: the
// median of 25 taps 10 samples apart (30 above 850 samples) from u32Start,
// taps past the end 0; softened for the soft-threshold transducer, at least 10.
U32 S_DEPTH_u32WindowMedian(const U8* pData, U32 u32Count, U32 u32Start, BOOLEAN bSoft);
// The same for every window the per-sample threshold takes (starts 1, 1 +
// 20, ... up to 850 samples, 1, 1 + 50, ... above, while the window ends
// before the last sample), into pu8Values; their number (at most count / 20 + 1).
U32 S_DEPTH_u32WindowMedians(const U8* pData, U32 u32Count, BOOLEAN bSoft, U8* pu8Values);
