// The per-beam accumulators between the processing task and the sonar
// history, the display column taken out of them, the real-time strip and
// the raw store of the rotating 360 unit's pings.
//
// One accumulator per beam 0 to 3 (the short-transmit beam 255 has none),
// each with two halves: the processing task merges every ping of the beam
// into the half in use (or overwrites it with an imaging ping); taking a
// display column reads that half and hands the writer the other one,
// emptied. The half just read stays intact, so a take without new pings can
// tell "no new data" from "no data" and can draw the column again. Every
// operation holds the beam's own lock (RES_ACC_83 beam 0, RES_ACC_200 beam
// 1, RES_ACC_455_L beam 2, RES_ACC_455_R beam 3) for its whole duration and
// never two of them at once; the raw 360 store has RES_MSS.
//
// Everything lives in static storage: nothing is allocated per ping.
#pragma once

#include "kernel/l_types.h"
#include "sonar/s_fishmark.h"
#include "sonar/u_ping.h"

constexpr U32 ACC_MAX_SAMPLES = PING_MAX_SAMPLES;  // room of each half
constexpr U32 MSS_STORE_COLUMNS = 1600;            // one per sweep step

// The half that a take reads and the writer's other half.
typedef struct {
  U8 pu8Data[2][ACC_MAX_SAMPLES];   // accumulated gain-corrected samples
  U32 u32NumberOfSamples[2];        // valid samples of each half; 0 empty
  BOOLEAN bNoiseTooHigh[2];         // a ping of a noisy beam went into the half
  SONAR_PING_LOCATION Location;     // of the newest ping written
  float fDepthMetres;               // of the newest ping written
  U32 u32DepthInSamples;            // that depth in 26-microsecond samples
  U32 u32SmoothedDepthInSamples;    // (7 x old + new) / 8 over the pings
  U8 u8Use;                         // the half the writer fills, 0 or 1
  U8 pu8RtsData[ACC_MAX_SAMPLES];   // the newest ping, not merged
  U32 u32RtsSamples;                // valid samples of pu8RtsData
  FISH_TARGET_LIST FishTargetList;  // fish gathered since the last take
  U32 u32TimeStamp;                 // ms stamp of the first ping since the last take; 0 none
  U32 u32PingIndex;                 // recording index of that ping; 0 none
  U32 Resource;                     // the lock of this accumulator
} RETURN_ACCUMULATOR;

enum HEADING_SOURCE : U32 { HEADING_SOURCE_NO_DATA = 0, HEADING_SOURCE_GPS = 1, HEADING_SOURCE_COMPASS = 2 };

// One slot of a beam's column store. The store owns au8Data and sets
// u32TSUDataLength; a take fills the rest.
typedef struct {
  U8 u8SampleFactor;                   // accumulated samples per stored sample, at least 1
  U32 u32SamplesInStore;               // valid bytes of au8Data
  U8* au8Data;                         // u32TSUDataLength bytes
  SONAR_PING_LOCATION Location;
  float fDepthMetres;
  U32 u32SmoothedDepthInSamples;       // in accumulator samples (not divided by the factor)
  BOOLEAN bNoiseTooHighForBlend;
  U32 u32TimeStamp;                    // of the column's first ping, ms
  U32 u32TSUDataLength;
  HEADING_SOURCE HeadingSource;
  float fHeadingTrueDegrees;
  U32 u32PingIndex;                    // recording index of the column's first ping
} TSU_STORE_COLUMN;

enum ACCUMULATOR_STATUS : U32 {
  ACCUMULATOR_HAD_NO_DATA = 0,
  ACCUMULATOR_HAD_NEW_DATA = 1,
  ACCUMULATOR_HAD_NO_NEW_DATA = 2
};

// ---- Writer side: the processing task ----------------------------------------------

// Empties the four accumulators (use 0, both halves empty, no fish) and
// gives each its lock. Once, before the first ping.
void vInitializeAccumulators(void);
// Merges one processed ping of beam 0 to 3 and its fish into the beam's
// accumulator: byte-wise maximum over the samples the half already holds,
// a copy beyond them (and for the first ping after a take). The source is
// the display-gain buffer (S_FILTER_pu8TmpTvgData) for beams 0 and 1 and
// for beam 2 of transducers 15, 17 and 18, else the ping's pu8TvgdData.
// Other beams, and null pings, are ignored; a count above 55,000 samples is
// cut to 55,000.
void vPlaceInAccumulator(BEAM Beam, const PING_DESCRIPTOR* pReturn, const FISH_TARGET_LIST* pFishTargetList);
// Replaces the half in use by one imaging ping (pu8TvgdData), depth without
// smoothing, time stamp and ping index always the newest; fish untouched.
void vOverwriteAccumulator(BEAM Beam, const PING_DESCRIPTOR* pReturn);
// The caller holds the beam's lock (T_N_PROCESS_resAccumulator). TRUE: both
// halves empty, use 0; FALSE: when the half in use holds samples the writer
// moves to the other half, emptied. Both then clear the fish, time stamp
// and ping index. The samples themselves are never erased.
void vClearAccumulator(BEAM Beam, BOOLEAN bClearAll);
// The lock of a beam's accumulator (0 for beams other than 0 to 3).
RESOURCE T_N_PROCESS_resAccumulator(BEAM Beam);

// State of the processing task that the column take reads; the processing
// task tells every change. The noise flag of a beam marks every half the
// beam's pings go into while it is set.
void T_N_PROCESS_vSetNoiseTooHighFlag(BEAM Beam, BOOLEAN bNoiseTooHigh);
BOOLEAN T_N_PROCESS_bNoiseTooHighFlag(BEAM Beam);
// Terrain mode ("FKTM"): imaging columns start at the bottom.
void T_N_PROCESS_vSetTerrainMode(BOOLEAN bTerrainMode);
// The rotating unit's state ("YMSS"): at 2 every column of beams 2 and 3 is
// an imaging column.
void T_N_PROCESS_vSetMSSState(U32 u32MSSState);
// The sharpen setting of imaging columns ("SSSL", a FILTER_TYPE 0..3). A
// value above 3 (another unit or a script may write it) is used as 3, with a
// log line.
void T_N_PROCESS_vSetSideScanFilter(U32 u32SideScanFilter);

// ---- Reader side: the sonar history and the views ----------------------------------

// Takes one display column of the beam. pTsuStore: the column-store slot to
// fill (needed whenever pu8DisplayDestination is given, the main column
// being cut from the slot), or null. Each destination (null: not wanted)
// receives its input span (offset and count in accumulator samples)
// resampled to its size. pFishTargetList receives the column's fish (null:
// not wanted); *pbNoiseTooHigh is always written. Without new pings since
// the last take the result is ACCUMULATOR_HAD_NO_NEW_DATA (the last half
// read still holds samples) or ACCUMULATOR_HAD_NO_DATA, and nothing is
// written; with bForceResample the last half read is drawn again and the
// result is ACCUMULATOR_HAD_NEW_DATA. A beam other than 0 to 3 has no data.
ACCUMULATOR_STATUS T_N_PROCESS_eGetDataForDisplay(
    BEAM Beam, TSU_STORE_COLUMN* pTsuStore, U8* pu8DisplayDestination, U32 u32InputOffset, U32 u32InputSamplesToUse,
    U8* pu8ZoomDestination, U32 u32ZoomInputOffset, U32 u32ZoomInputSamplesToUse, U8* pu8PlumbscanDestination,
    U32 u32PlumbscanInputOffset, U32 u32PlumbscanInputSamplesToUse, FISH_TARGET_LIST* pFishTargetList,
    U32 u32SizeOfDisplayDestination, U32 u32SizeOfZoomDestination, U32 u32SizeOfPlumbscanDestination,
    BOOLEAN bForceResample, BOOLEAN* pbNoiseTooHigh);
// The beam's smoothed depth in samples (0 for beams other than 0 to 3).
U32 T_N_PROCESS_u32GetSmoothedDepthInSamples(BEAM Beam);
// Empties all four accumulators one after another: halves, noise flags,
// position, depths, fish, time stamp and ping index. The half in use and
// the real-time data stay.
void T_N_PROCESS_vClearAllAccumulators(void);
// The real-time strip: the beam's newest ping (span from u32InputOffset,
// u32InputSamplesToUse samples) resampled into the destination.
void T_N_PROCESS_vGetRtsDataForDisplay(BEAM Beam, U8* pu8DisplayDestination, U32 u32InputOffset,
                                       U32 u32InputSamplesToUse, U32 u32SizeOfDestination);

// ---- The raw 360 store (RES_MSS) ---------------------------------------------------

// The beam's newest ping into the destination as for the real-time strip,
// and its samples into store column u32column (below 1600; another column
// is logged and nothing is stored). Nothing at all for a null destination.
void T_N_PROCESS_vRefreshMssRtsDataForDisplay(BEAM Beam, U8* pu8DisplayDestination, U32 u32InputOffset,
                                              U32 u32InputSamplesToUse, U32 u32SizeOfDestination, U32 u32column);
// A stored column resampled into the destination; a column outside the
// store reads as empty.
void T_N_PROCESS_vFetchMssRtsDataForDisplay(U8* pu8DisplayDestination, U32 u32InputOffset, U32 u32InputSamplesToUse,
                                            U32 u32SizeOfDestination, U32 u32column);
// Empties every column of the store. Takes no lock: callers hold RES_MSS
// where the 360 picture may be drawn at the same time.
void T_N_PROCESS_vClearMssBuffer(void);
