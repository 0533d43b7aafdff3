// The column store of the sonar display: one slot per display column of a
// beam (beams 0 to 3), holding the column's samples cut down to at most 2048
// bytes with its position, depth, time and heading, in a ring of 820 slots,
// so that a whole window (at most 800 columns) can be rebuilt from it.
//
// The accumulators fill one slot per column taken; the sonar display owns
// the stores, their buffers and the ring index.
#pragma once

#include "kernel/l_types.h"
#include "sonar/t_n_process_acc.h"
#include "sonar/u_ping.h"

constexpr U32 TSU_COLUMNS = 820;        // slots of a store (wider than any window)
constexpr U32 TSU_DATA_LENGTH = 2048;   // sample bytes of one slot
constexpr U32 TSU_BEAMS = 4;            // beams 0 to 3 have a store

// TSU_STORE_COLUMN, the slot record, is the accumulators' (t_n_process_acc.h).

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
