// The constant tables of the tide engines, written by tools/tidetables
// (tc_tables_data.cpp): the interpolation tables of the fixed-point maths,
// the corrections of the Moon's quarter phases and the node-factor tables.
// Each interpolated table carries one sample beyond its last interval, so
// an interpolation at the top index reads no further.
#pragma once

#include "chart/ch_read.h"

// A signed 16.16 fixed-point number (65536 = 1.0); angles are fractions of
// a turn (65536 = 360 degrees).
typedef SLONG fixed;

constexpr int TC_SQRT_SAMPLES = 257, TC_DISTANCE_SAMPLES = 130, TC_SIN_SAMPLES = 513, TC_ATAN_SAMPLES = 130;
constexpr int TC_MOON_PHASES = 2524;
constexpr int TC_COARSE_SAMPLES = 769, TC_FINE_SAMPLES = 3073;

extern const SLONG sqrt_array[TC_SQRT_SAMPLES];
extern const SLONG distance_array[TC_DISTANCE_SAMPLES];
extern const SLONG sin_array[TC_SIN_SAMPLES];
extern const U16 atan_array[TC_ATAN_SAMPLES];
extern const S16 moon_phase_correction[TC_MOON_PHASES];

// Node factors (f) and nodal angles (fractions of a turn) against engine
// time: sample k of a coarse table at k * 2^21 s, of a fine one at
// k * 2^19 s.
extern const fixed f73_table[TC_COARSE_SAMPLES];
extern const fixed f75_table[TC_COARSE_SAMPLES];
extern const fixed f76_table[TC_COARSE_SAMPLES];
extern const fixed f77_table[TC_COARSE_SAMPLES];
extern const fixed f78_table[TC_COARSE_SAMPLES];
extern const fixed f79_table[TC_COARSE_SAMPLES];
extern const fixed f149_table[TC_COARSE_SAMPLES];
extern const fixed f227_table[TC_COARSE_SAMPLES];
extern const fixed f235_table[TC_COARSE_SAMPLES];
extern const fixed xi_table[TC_COARSE_SAMPLES];
extern const fixed ni_table[TC_COARSE_SAMPLES];
extern const fixed minus_ni_1_table[TC_COARSE_SAMPLES];
extern const fixed ni_2_table[TC_COARSE_SAMPLES];
extern const fixed f206_table[TC_FINE_SAMPLES];
extern const fixed f215_table[TC_FINE_SAMPLES];
extern const fixed minus_ni_q_table[TC_FINE_SAMPLES];
extern const fixed xi_ni_r_table[TC_FINE_SAMPLES];
