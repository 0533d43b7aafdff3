// What every harmonic sum of the tide engines needs (tc_comm.cpp): the 133
// constituents the engines know, the node factors f and nodal angles u of
// an instant from the node-factor tables, the reduction of a station's
// constants to one instant, the sum and its time derivative, and the
// station's fastest constituent.
//
// All arithmetic is that of tc_fixed.h; phases are fractions of a turn and
// may leave 0 .. 1.0 (only their low 16 bits reach a sine). A component's
// constituent row is checked before use (rows 133 and above are passed
// over), and the node factors are read only inside their tables: an
// instant from engine time 0x60000000 on is refused by the callers.
#pragma once

#include "chartkit/tide/tc_fixed.h"
#include "chartkit/tide/tc_types.h"

constexpr int TC_CONSTITUENTS = 133;
constexpr int TC_GLOBAL_DATA = 85;  // f slots 0 .. 42, then u slots 0 .. 41
constexpr int TC_U_BASE = 43;

// One constituent: its period in seconds times 2^shift, the shift, the
// slot of its node factor, its equilibrium argument at 2000-01-01 00:00
// (a fraction of a turn) and the slot of its nodal angle.
typedef struct {
  U32 period, shift, f_slot, v0, u_slot;
} TC_CONSTITUENT;
extern const TC_CONSTITUENT constituent_table[TC_CONSTITUENTS];

// A node-factor table and the slot it feeds.
typedef struct {
  const fixed* table;
  int slot;
} TC_COEFFICIENT;
extern const TC_COEFFICIENT coefficient_table[13];
extern const TC_COEFFICIENT coefficient_large_table[4];

// A harmonic station (or one axis of a current station): its datum, its
// kept components and its times.
typedef struct {
  S16 datum;                   // mm (speed x factor for a current axis)
  SINT num_components;         // at most TC_MAX_COMPONENTS
  tide_component* components;  // HarmonicComponentA or B of the table
  SLONG zone_offset;           // seconds
  S16 local_shift;             // seconds: local time offset minus zone offset
} HARMONIC_STATION;

typedef fixed global_tide_data[TC_GLOBAL_DATA];
// Per component: the reduced amplitude and the reduced phase.
typedef struct {
  fixed amplitude, phase;
} TC_LOCAL;
typedef TC_LOCAL local_tide_data[TC_MAX_COMPONENTS];

// The fraction of a period t has run: fixed_long_ratio(((t mod P) 2^s) mod P, P).
fixed period_fraction(U32 t, U32 period, U32 shift);
// phase + the period fraction of t for the row (0 for a row outside the table).
fixed compute_angle(int row, fixed phase, U32 t);
// The 85 values at engine time t (UTC), t below TC_TABLES_END.
void compute_global_tide_data(global_tide_data out, U32 t);
void set_tide_data(const HARMONIC_STATION* s, const global_tide_data g, local_tide_data out);
fixed sum_variable_components(const HARMONIC_STATION* s, const local_tide_data l, U32 t);
fixed sum_components(const HARMONIC_STATION* s, const local_tide_data l, U32 t);
// Sum of (weighted) amplitude times the sine of the argument.
fixed compute_primary_derivative(const HARMONIC_STATION* s, const local_tide_data l, U32 t);
int min_period_index(int i, int j);
int search_min_period(const HARMONIC_STATION* s);
// For each component, its speed over the fastest one's (0 .. 65536).
void compute_component_ratios(const HARMONIC_STATION* s, int fastest, fixed* pRatios);
