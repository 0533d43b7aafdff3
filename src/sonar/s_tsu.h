// The column store of the sonar display: one slot per display column of a
// beam (beams 0 to 3), holding the column's samples cut down to at most 2048
// bytes with its position, depth, time and heading, in a ring of 820 slots,
// so that a whole window (at most 800 columns) can be rebuilt from it.
//
// The accumulators fill one slot per column taken; the sonar display owns
// the stores, their buffers and the ring index.
#pragma once

#include "kernel/l_types.h"
#include "sonar/u_ping.h"

constexpr U32 TSU_COLUMNS = 820;        // slots of a store (wider than any window)
constexpr U32 TSU_DATA_LENGTH = 2048;   // sample bytes of one slot
constexpr U32 TSU_BEAMS = 4;            // beams 0 to 3 have a store

// Where a column's heading came from.
enum HEADING_SOURCE : U32 {
  HEADING_SOURCE_NO_DATA = 0,
  HEADING_SOURCE_GPS = 1,
  HEADING_SOURCE_COMPASS = 2
};

// One slot of a beam's column store.
typedef struct {
  U8 u8SampleFactor;                 // accumulated samples per stored sample, at least 1
  U32 u32SamplesInStore;             // valid bytes of au8Data
  U8* au8Data;                       // the slot's buffer of u32TSUDataLength bytes, owned by the store
  SONAR_PING_LOCATION Location;      // position of the column
  float fDepthMetres;                // depth of the column
  U32 u32SmoothedDepthInSamples;     // in accumulator samples (not divided by the factor)
  BOOLEAN bNoiseTooHighForBlend;     // the column held a ping of a noisy beam
  U32 u32TimeStamp;                  // milliseconds, the column's first ping
  U32 u32TSUDataLength;              // size of au8Data, set by the store
  HEADING_SOURCE HeadingSource;
  float fHeadingTrueDegrees;         // heading of the boat when the column was taken
  U32 u32PingIndex;                  // recording index of the column's first ping
} TSU_STORE_COLUMN;

// A beam's column store: a ring of slots moving like the history images
// (forward +1, reverse -1, modulo 820).
typedef struct {
  U32 u32NextFreeColumn;             // slot the next column writes, 0..819
  U32 u32ColumnsInUse;               // slots holding columns, 0..820
  TSU_STORE_COLUMN aTsuStore[TSU_COLUMNS];
} FULL_SCREEN_TSU;

// Empties a slot: factor 1, no samples, depth 0, not noisy, position
// invalid, time 0, no heading, ping index 0, and its buffer zeroed (when it
// has one). The smoothed depth and the longitude and latitude stay.
void S_TSU_vResetColumn(TSU_STORE_COLUMN* pColumn);
// Copies every field of the source slot into the destination, which keeps
// its own buffer; the source's samples are copied into it, at most as many
// bytes as both buffers hold.
void S_TSU_vCopyTsuColumn(TSU_STORE_COLUMN* pDestination, const TSU_STORE_COLUMN* pSource);
