// Fixed-point arithmetic and the Moon's quarter phases.
//
// The divisions are restoring divisions done in 64 bits (the same bits as
// step by step); the interpolations read table[i + 1] with i at most the
// last interval, whose extra sample each table carries. The phase search
// starts next to the answer (the approximate instant) and steps at most a
// few phases; its indexes are kept inside 0 .. 2523.
#include "chartkit/tide/tc_fixed.h"

#include <stdlib.h>

namespace {

// x / 2^k rounded (k >= 1).
SLONG lShiftRound(S64 x, int k) {
  const S64 half = (S64)1 << (k - 1);
  return x >= 0 ? (SLONG)((x + half) >> k) : (SLONG)(-((half - x) >> k));
}

// The interpolation of a 9-bit fraction between two samples.
SLONG lInterpolate9(SLONG lo, SLONG hi, SLONG f) { return lo + (SLONG)((f * (S64)(hi - lo) + 256) >> 9); }

fixed fInterpolatedSqrt(U32 x) {
  const U32 i = x >> 10, r = x & 0x3FF;
  return sqrt_array[i] + (SLONG)(((S64)r * (sqrt_array[i + 1] - sqrt_array[i]) + 512) >> 10);
}

const SLONG sqrt_scale[9] = {1, 2, 4, 8, 16, 32, 64, 128, 256};

}  // namespace

SLONG round_fixed_to_int(fixed x) { return x >= 0 ? (SLONG)(((S64)x + 0x8000) >> 16) : (SLONG)(-((0x8000 - (S64)x) >> 16)); }

SLONG fixed_scale(SLONG x, SLONG n) {
  if (n <= 0) return 0;
  return x >= 0 ? (SLONG)(((S64)x + n / 2) / n) : (SLONG)(-(((S64)(n / 2) - x) / n));
}

fixed fixed_multiply(fixed x, fixed y) {
  const U32 ax = (U32)llabs((S64)x), ay = (U32)llabs((S64)y);
  const U32 xh = ax >> 8, xl = ax & 0xFF, yh = ay >> 8, yl = ay & 0xFF;
  const U32 m = xh * yh + ((xh * yl + xl * yh + 128) >> 8);
  return (x < 0) != (y < 0) ? -(fixed)m : (fixed)m;
}

fixed fixed_square(fixed x) {
  const U32 a = (U32)llabs((S64)x), h = a >> 8, l = a & 0xFF;
  return (fixed)(h * h + ((h * l + 64) >> 7));
}

fixed fixed_long_ratio(U32 a, U32 b) {
  if (b == 0 || a > b) return a == 0 ? 0 : 65536;
  // Seventeen bits of a / b, the last rounding the sixteen up.
  const U64 q17 = ((U64)a << 17) / b;
  return (fixed)((q17 + 1) >> 1);
}

fixed fixed_divide(fixed x, fixed y) {
  if (y == 0) return 0;
  const U64 ax = (U64)llabs((S64)x), ay = (U64)llabs((S64)y);
  const U64 q17 = (ax << 17) / ay;
  const fixed m = (fixed)((q17 + 1) >> 1);
  return (x < 0) != (y < 0) ? -m : m;
}

fixed fixed_square_root(fixed x) {
  if (x <= 0) return 0;
  if (x < 0x40000) {
    U32 v = (U32)x;
    int k = 0;
    while (v <= 0x3FFF) {
      v <<= 4;
      k += 2;
    }
    if (v < 0x10000) {
      v <<= 2;
      k += 1;
    }
    const fixed s = fInterpolatedSqrt(v);
    return k == 0 ? s : fixed_scale(s, sqrt_scale[k]);
  }
  U32 b = (U32)x;
  int k = 0;
  while (b > 0xFFFFF) {
    b = (b + 8) >> 4;
    k += 2;
  }
  while (b > 0x3FFFF) {
    b = (b + 2) >> 2;
    k += 1;
  }
  const fixed e = sqrt_scale[k] * fInterpolatedSqrt(b);
  // The halving rounds away from zero: the sum is positive.
  return (fixed)(((S64)e + fixed_divide(x, e) + 1) >> 1);
}

fixed fixed_distance(fixed r) {
  const SLONG i = (r >> 9) & 0xFF, f = r & 0x1FF;
  if (i >= TC_DISTANCE_SAMPLES - 1) return distance_array[TC_DISTANCE_SAMPLES - 1];
  return lInterpolate9(distance_array[i], distance_array[i + 1], f);
}

SLONG fixed_reduced_atan(fixed r) {
  const SLONG i = (r >> 9) & 0xFF, f = r & 0x1FF;
  if (i >= TC_ATAN_SAMPLES - 1) return atan_array[TC_ATAN_SAMPLES - 1];
  return lInterpolate9(atan_array[i], atan_array[i + 1], f);
}

fixed fixed_positive_sin(SLONG a) {
  const SLONG i = (a >> 7) & 0x1FF, r = a & 0x7F;
  const SLONG d = (sin_array[i + 1] - sin_array[i]) * r;
  return sin_array[i] + lShiftRound(d, 7);
}

fixed fixed_positive_cos(SLONG a) { return fixed_positive_sin((SLONG)(((U32)a + 16384u) & 0xFFFFu)); }

void cartesian_to_polar(fixed x, fixed y, SLONG* pAngle, fixed* pLength) {
  auto magnitude = [](fixed v) { return v == INT32_MIN ? INT32_MAX : v < 0 ? -v : v; };
  const fixed ax = magnitude(x), ay = magnitude(y);
  fixed g, larger;
  SLONG angle;
  if (ay < ax) {
    g = fixed_divide(ay, ax);
    angle = fixed_reduced_atan(g);
    larger = ax;
  } else if (ay == 0) {
    *pAngle = 0;
    *pLength = 0;
    return;
  } else {
    g = fixed_divide(ax, ay);
    angle = 16384 - fixed_reduced_atan(g);
    larger = ay;
  }
  if (x < 0) angle = 32768 - angle;
  // A zero angle with a negative y stays 0, never 65536.
  if (y < 0 && angle != 0) angle = 65536 - angle;
  *pAngle = angle;
  *pLength = fixed_multiply(larger, fixed_distance(g));
}

// ---- Moon phases ---------------------------------------------------------------------------

SLONG moon_approximated_phase(SLONG n) {
  const SLONG m = 36694 + 17559 * n;
  return 483638 + 637861 * n - 24 * round_fixed_to_int(fixed_multiply(0x07466C8B, fixed_positive_sin(m)));
}

U32 moon_phase_instant(SLONG n) {
  if (n < 0) n = 0;
  if (n >= TC_MOON_PHASES) n = TC_MOON_PHASES - 1;
  return (U32)(moon_approximated_phase(n) + moon_phase_correction[n]);
}

namespace {

// The quarter-phase count q of an instant by the mean quarter (0 before
// the first phase's mean instant), kept within the table.
SLONG lQuarter(U32 t) {
  if (t <= 483637) return 0;
  const U32 q = (t - 483638u) / 637861u;
  return q < (U32)TC_MOON_PHASES ? (SLONG)q : TC_MOON_PHASES;
}

}  // namespace

bool next_moon_phase(U32 t, U32* pTime, int* pPhase) {
  if (t >= moon_phase_instant(TC_MOON_PHASES - 1)) return false;
  const SLONG q = lQuarter(t);
  SLONG n = q > 0 ? q - 1 : 0;
  while (n < TC_MOON_PHASES - 1 && t >= moon_phase_instant(n)) n++;
  *pTime = moon_phase_instant(n);
  *pPhase = (int)(n & 3);
  return true;
}

bool previous_moon_phase(U32 t, U32* pTime, int* pPhase) {
  if (t <= moon_phase_instant(0)) return false;
  SLONG n = t <= 483637 ? 2 : lQuarter(t) + 2;
  if (n > TC_MOON_PHASES - 1) n = TC_MOON_PHASES - 1;
  while (n > 0 && moon_phase_instant(n) >= t) n--;
  *pTime = moon_phase_instant(n);
  *pPhase = (int)(n & 3);
  return true;
}

bool moon_phase_fraction(U32 t, fixed* pFraction) {
  if (t < moon_phase_instant(0) || t >= moon_phase_instant(TC_MOON_PHASES - 1)) return false;
  SLONG n = t <= 483637 ? 0 : lQuarter(t) - 2;
  if (n < 1) n = 1;
  while (n > 1 && moon_phase_instant(n - 1) >= t) n--;
  while (n < TC_MOON_PHASES - 1 && t > moon_phase_instant(n)) n++;
  const U32 p = moon_phase_instant(n - 1), next = moon_phase_instant(n);
  *pFraction = fixed_scale(int_to_fixed(n - 1) + fixed_long_ratio(t - p, next - p), 4);
  return true;
}

ERRORCODE TC_next_moon_phase(U32 t, U32* pTime, int* pPhase) {
  U32 time = 0;
  if (t < TC_EPOCH_1970 || !next_moon_phase(t - TC_EPOCH_1970, &time, pPhase)) return ERR_TC_OUT_OF_TABLES;
  *pTime = time + TC_EPOCH_1970;
  return ERR_SUCCESS;
}

ERRORCODE TC_previous_moon_phase(U32 t, U32* pTime, int* pPhase) {
  U32 time = 0;
  if (t < TC_EPOCH_1970 || !previous_moon_phase(t - TC_EPOCH_1970, &time, pPhase)) return ERR_TC_OUT_OF_TABLES;
  *pTime = time + TC_EPOCH_1970;
  return ERR_SUCCESS;
}

ERRORCODE TC_moon_phase_fraction(U32 t, fixed* pFraction) {
  if (t < TC_EPOCH_1970 || !moon_phase_fraction(t - TC_EPOCH_1970, pFraction)) return ERR_TC_OUT_OF_TABLES;
  return ERR_SUCCESS;
}
