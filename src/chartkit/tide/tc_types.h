// The records the tide engines share with the port-services tables: a
// station's harmonic component and the scratch area of one chart's tables.
#pragma once

#include "chartkit/tide/tc_tables.h"

// The most constituents a station may carry (a longer record is refused).
constexpr int TC_MAX_COMPONENTS = 150;
// The bytes of a station's data block copied at once.
constexpr int TC_UC_BUFFER_SIZE = 1536;

// Bytes of a data block: the count copied, then the bytes.
typedef struct tag_UcBuffer {
  SINT Count;
  UCHAR Buffer[TC_UC_BUFFER_SIZE];
} UC_BUFFER;

// One harmonic constituent of a station: its phase (a fraction of a turn),
// its amplitude in the station's unit and its constituent's row.
typedef struct {
  fixed phase;
  U16 amplitude;
  U16 index;
} tide_component;

typedef struct {
  tide_component HarmonicComponentA[TC_MAX_COMPONENTS];
  tide_component HarmonicComponentB[TC_MAX_COMPONENTS];
} TC_MHC;

// The tide engines' scratch area of one chart's tables: the two settings,
// the constituent set of the chart, the component lists of the station
// loaded last and the bytes of its data block.
typedef struct {
  SLONG LocalTimeOffset;     // seconds, local time minus UTC
  double MagneticVariation;  // degrees
  U32 first_year, num_epochs, max_cst;
  SINT num_cst;
  TC_MHC MHC;
  UC_BUFFER UC_Buffer;
} HARMONICINFOTABLE;
