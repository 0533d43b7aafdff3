// The bottom tracker: the tracking window that builds, holds and loses a
// lock on the bottom echo of a beam, and the second-return test that
// confirms a strong shallow bottom by its echo at twice the depth.
#pragma once

#include "kernel/l_types.h"

// One echo found in a ping.
typedef struct {
  U32 u32StartIndex;  // first sample whose moving average reached the threshold
  U32 u32StopIndex;   // last sample of the echo
  U32 u32PeakIndex;   // first sample of the highest gain-corrected value
  U8 u8TVGPeak;       // that value
  U8 u8RawPeak;       // the raw sample there
  U32 u32ElongationMicroSeconds;
  U64 u64Energy;       // anti-log energy above the threshold
  U64 u64EnergyTotal;  // anti-log energy of every sample
} TARGETCANDIDATE;

// The tracker of one beam (all zero at start).
typedef struct {
  U8 u8LockedCounter;  // pings in a row with a candidate in the window; above 3 locked
  U8 u8TallestLockedCounter;
  U32 u32DepthWindowSizeDividedBy2;  // microseconds
  U32 u32PrevTallestDepthMicroseconds;
  U32 u32LastLockedDepthMicroseconds;  // the tracked bottom
  U32 u32LastLockTimeMs;
  U64 u64LockedEnergy;
  U64 u64TallestEnergy;
} BOTTOMTRACKER;

constexpr U8 DEPTH_NO_CANDIDATE = 255;

// The candidate (index into the list, sorted strongest first) that lies in
// the tracking window, updating the tracker; 255 when none. The window
// widens by a foot for every 100 ms since the last lock, computed wide
// enough for any time without one. u32TimeStampMs is the ping's
// millisecond clock.
U8 S_DEPTHALGORITHMS_u8WindowTest(const TARGETCANDIDATE* pCandidates, U32 u32Candidates,
                                  U32 u32SamplePeriodMicroseconds, BOTTOMTRACKER* pBottomTrackerInfo, BOOLEAN bUsePeak,
                                  U32 u32TimeStampMs);

// The shallowest candidate with a strong echo near twice its depth (the
// plain test, which also sets the tracked depth), or the modified test's
// choice (tracker untouched); 255 when none.
U8 S_DEPTHALGORITHMS_u8SecondReturnTest(const TARGETCANDIDATE* pCandidates, U32 u32Candidates,
                                        U32 u32SamplePeriodMicroseconds, BOTTOMTRACKER* pBottomTrackerInfo,
                                        BOOLEAN bUseModifiedSecondReturnTest, BOOLEAN bUsePeak);
