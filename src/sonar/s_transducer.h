// The transducer database: what each transducer (ids 0 to 18) can do, and
// the transducer selection.
#pragma once

#include "common/datadict.h"
#include "kernel/l_types.h"

constexpr U32 NUM_TRANSDUCERS = 19;

// One row per transducer id.
typedef struct {
  U8 u8TransducerID;         // equal to the row index
  const char* pFrequencies;  // frequency text for lists
  LANG_TEXT pString;         // name
  U32 u32BeamsSupported;     // BEAMBIT_ mask
  U32 u32SonarSources;       // bit 0 2D, 1 Plumbscan, 2 Flankscan, 3 Orbiscan
} TRANSDUCER_SPECIFICS;

extern const TRANSDUCER_SPECIFICS s_sTransducerSpecifics[NUM_TRANSDUCERS];

// The row's beam mask; 0 for ids outside 0 to 18.
U32 S_TRANSDUCER_u32GetBeamsForTransducer(U8 u8Transducer);
// The row's sonar source mask; 0 for ids above 18.
U32 S_TRANSDUCER_u32GetSonarSources(U8 u8Transducer);

// TRUE when the selected transducer ("SSTS") is the unit's default one
// ("SSTD"; 10 when that is unknown), or when no selection is known.
BOOLEAN S_TRANSDUCER_bIsDefaultTransducer(void);
