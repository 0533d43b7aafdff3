// The fixed-point arithmetic of the tide engines and the instants of the
// Moon's quarter phases (tc_fixed.cpp).
//
// Every operation is a pure function of its arguments and of the constant
// tables of tc_tables.h: no state, no lock, no floating point, so that a
// prediction is the same on every unit. "Rounded" always means half away
// from zero. The limits are the callers': divisors non-zero, quotients and
// products below 32768 in magnitude, fixed_long_ratio only for
// 0 <= a <= b, square roots of non-negative values. The moon-phase entry
// points refuse an instant the 2524 tabulated phases do not bracket.
//
// Engine time is an unsigned count of seconds since 2000-01-01 00:00; the
// TC_ entry points take and give seconds since 1970 (946684800 more).
#pragma once

#include "chartkit/gp_error.h"
#include "chartkit/tide/tc_tables.h"

// An instant outside the tables (before the first tabulated quarter phase
// or after the last, or from engine time 0x60000000 on, where the node
// factors end).
constexpr ERRORCODE ERR_TC_OUT_OF_TABLES = 0x1001001Eu;

// Statuses shared by the tide module's floors.
constexpr ERRORCODE ERR_TC_NO_ARGUMENT = 0x10001u;   // an argument is missing
constexpr ERRORCODE ERR_TC_EVENT_SEARCH = 0x1001Du;  // a search failed or was asked wrongly
constexpr ERRORCODE ERR_TC_DATE = 0x10021u;          // a date or time does not convert

constexpr U32 TC_EPOCH_1970 = 946684800u;
// The node-factor tables end here (early 2051).
constexpr U32 TC_TABLES_END = 0x60000000u;

inline fixed int_to_fixed(SLONG n) { return (fixed)((U32)n << 16); }
SLONG round_fixed_to_int(fixed x);
inline fixed fixed_minus(fixed x) { return -x; }
inline SLONG unsigned_change_sign(SLONG x) { return -x; }
inline fixed fixed_add(fixed x, fixed y) { return x + y; }
inline fixed fixed_subtract(fixed x, fixed y) { return x - y; }
// x * n; a product beyond 32 bits (only from data no station holds) is
// held at the nearest end rather than wrapped.
inline fixed fixed_multiply_int(fixed x, SLONG n) {
  const S64 p = (S64)x * n;
  return (fixed)(p > INT32_MAX ? INT32_MAX : p < INT32_MIN ? INT32_MIN : p);
}
// A 64-bit sum held inside 32 bits.
inline fixed fixed_clamp(S64 v) { return (fixed)(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v); }
// Phases add modulo 2^32: only their low 16 bits reach a sine.
inline fixed fixed_phase_add(fixed a, fixed b) { return (fixed)((U32)a + (U32)b); }
// x / n rounded, n > 0.
SLONG fixed_scale(SLONG x, SLONG n);
// Whether x < 0 and y < 0 agree (zero counts as positive).
inline bool fixed_same_sign(fixed x, fixed y) { return (x < 0) == (y < 0); }
inline bool int_same_sign(SLONG x, SLONG y) { return (x < 0) == (y < 0); }
fixed fixed_multiply(fixed x, fixed y);
fixed fixed_square(fixed x);
// a / b as a 16-bit fraction (0 .. 65536), 0 <= a <= b.
fixed fixed_long_ratio(U32 a, U32 b);
fixed fixed_divide(fixed x, fixed y);
fixed fixed_square_root(fixed x);
// sqrt(1 + r^2) and atan(r) (a binary angle 0 .. 8192) for 0 <= r <= 1.0.
fixed fixed_distance(fixed r);
SLONG fixed_reduced_atan(fixed r);
// The sine and cosine of a binary angle (the low 16 bits: 65536 a turn).
fixed fixed_positive_sin(SLONG a);
fixed fixed_positive_cos(SLONG a);
// The angle (0 .. 65535, from +x toward +y) and length of (x, y).
void cartesian_to_polar(fixed x, fixed y, SLONG* pAngle, fixed* pLength);

// ---- Moon phases ---------------------------------------------------------------------------

constexpr int TC_NEW_MOON = 0, TC_FIRST_QUARTER = 1, TC_FULL_MOON = 2, TC_LAST_QUARTER = 3;

// The approximate engine time of quarter phase n (no table correction).
SLONG moon_approximated_phase(SLONG n);
// The tabulated instant of quarter phase n, 0 <= n < 2524.
U32 moon_phase_instant(SLONG n);
// The first phase strictly after t, the last strictly before t; false when
// the tables hold none (nothing written).
bool next_moon_phase(U32 t, U32* pTime, int* pPhase);
bool previous_moon_phase(U32 t, U32* pTime, int* pPhase);
// Lunations since the new moon of 6 January 2000, in fixed point; false
// outside the tabulated phases.
bool moon_phase_fraction(U32 t, fixed* pFraction);
// The same in seconds since 1970; ERR_TC_OUT_OF_TABLES outside.
ERRORCODE TC_next_moon_phase(U32 t, U32* pTime, int* pPhase);
ERRORCODE TC_previous_moon_phase(U32 t, U32* pTime, int* pPhase);
ERRORCODE TC_moon_phase_fraction(U32 t, fixed* pFraction);
