// The tabular (BA) tide method: the parameters of a date, the standard-
// port engine (three constituent sets inferred from M2, S2, K1 and O1, and
// the shallow-water terms), its extremes found without a derivative, and
// the station level for standard and secondary ports.
#include <math.h>
#include <string.h>

#include <algorithm>

#include "chartkit/tide/tc_ba.h"

namespace {

// Turns the tabulated constants of one date into tide heights, extremes and daily lists.
// tc_GetTideParamByDate reduces the tables to a level and six amplitude and phase pairs; vBuild
// spreads the first four pairs over twenty constituents, and s64Height sums these and adds
// shallow-water terms from the last two. The extreme search and the height arrays all sample that
// one height function. Secondary ports have no model of their own: standard-port results are
// corrected by time and height differences. The station functions read p->pParams, which must be
// filled beforehand, except in tc_BATides, which installs its own set and then puts the old
// pointer back.
struct Inference {
  int source, row;
  // Both are in units of 1/65536, offset as part of a turn and ratio as a factor: 62805 adds 345
  // degrees to the source's phase, and 12548 takes 0.1915 of its amplitude.
  fixed offset, ratio;
};
constexpr Inference kM2Elements[7] = {{0, 0, 0, 65536},      {0, 16, 60075, 1661}, {0, 17, 60075, 2003},
                                      {0, 12, 62805, 12548}, {0, 13, 62805, 2383}, {0, 32, 2731, 484},
                                      {0, 15, 2731, 1853}};
constexpr Inference kS2Elements[3] = {{1, 1, 0, 65536}, {1, 18, 0, 3841}, {1, 14, 0, 17836}};
constexpr Inference kSimpleElements[10] = {{2, 2, 0, 65536},  {2, 40, 0, 1271}, {2, 11, 0, 21688}, {2, 42, 0, 933},
                                           {2, 22, 0, 3664},  {3, 3, 0, 65536}, {3, 28, 0, 1661},  {3, 38, 0, 2003},
                                           {3, 10, 0, 12548}, {3, 33, 0, 2384}};
// Seconds: the extreme search gives up after 40 hours, leaves a level stretch in 10-minute nudges
// and strides 3 hours at a time.
constexpr U32 BA_LIMIT = 144000, BA_NUDGE = 600, BA_STEP = 10800;

// The three constituent sets of a date and their local data.
struct BaSets {
  const BA_TIDE_PARAMS* p;
  tide_component a[7], b[3], c[10];
  // These point into the arrays a, b and c of the same object, so a copied BaSets would still
  // refer to the original's components.
  HARMONIC_STATION A, B, C;
  local_tide_data la, lb, lc;
  U32 r;
  bool ready;
};

void vSet(const BA_TIDE_PARAMS* p, const Inference* rows, int n, tide_component* out) {
  for (int i = 0; i < n; i++) {
    const Inference& e = rows[i];
    // Widened before abs, because the magnitude of -32768 does not fit an S16. With amplitude 1000
    // and ratio 12548 the product is 191.47, stored as 191.
    const S32 amplitude = std::abs((S32)p->amplitude[e.source]);
    const SLONG a = round_fixed_to_int(fixed_multiply_int(e.ratio, amplitude));
    out[i] = {fixed_phase_add(p->phase[e.source], e.offset), (U16)std::clamp<SLONG>(a, 0, 65535), (U16)e.row};
  }
}

void vBuild(BaSets& s, const BA_TIDE_PARAMS* p) {
  s.p = p;
  vSet(p, kM2Elements, 7, s.a);
  vSet(p, kS2Elements, 3, s.b);
  vSet(p, kSimpleElements, 10, s.c);
  // The level goes into set C alone, since the loop in s64Height sums A and B without reading
  // their datum.
  const S16 datum = (S16)std::clamp<S32>((S32)p->mean_level + p->seasonal_level, -32768, 32767);
  s.A = {0, 7, s.a, p->zone_offset, p->local_shift};
  s.B = {0, 3, s.b, p->zone_offset, p->local_shift};
  s.C = {datum, 10, s.c, p->zone_offset, p->local_shift};
  // Forces vLocal on the first height, before la, lb and lc hold anything.
  s.ready = false;
}

// Refreshes the three sets together, because the single reference time r stands for all of them.
void vLocal(BaSets& s, U32 t) {
  compute_local_tide_data(&s.A, s.la, t);
  compute_local_tide_data(&s.B, s.lb, t);
  compute_local_tide_data(&s.C, s.lc, t);
  s.r = t;
  s.ready = true;
}

// The height at t in fixed millimetres.
S64 s64Height(BaSets& s, U32 t) {
  // The local data serve a stretch of TC_REFRESH on either side of r. The smaller time is
  // subtracted from the larger, as the unsigned difference would wrap otherwise.
  if (!s.ready || (t > s.r ? t - s.r : s.r - t) > TC_REFRESH) vLocal(s, t);
  S64 x = 0, y = 0;
  for (int set = 0; set < 2; set++) {
    const HARMONIC_STATION& h = set == 0 ? s.A : s.B;
    const TC_LOCAL* l = set == 0 ? s.la : s.lb;
    for (SINT i = 0; i < h.num_components; i++) {
      const fixed arg = compute_angle(h.components[i].index, l[i].phase, t);
      x += fixed_multiply(l[i].amplitude, fixed_positive_cos(arg));
      y += fixed_multiply(l[i].amplitude, fixed_positive_sin(arg));
    }
  }
  SLONG q = 0;
  fixed r = 0;
  // The cosine and sine sums of A and B become one vector of size r and phase q, from which the
  // shallow-water terms are built; x itself remains the height of these two sets.
  cartesian_to_polar(fixed_clamp(x), fixed_clamp(-y), &q, &r);
  r = fixed_scale(r, 1000);  // metres
  const fixed r2 = fixed_square(r), r3 = fixed_multiply(r, r2);
  // The term grows with the square of the tide and runs at twice its phase. With r at 2 metres and
  // amplitude[4] at 15 it reaches 4 * 15 = 60 millimetres; the next term does the same with the
  // cube and three times the phase.
  const fixed e = fixed_multiply(fixed_multiply_int(r2, s.p->amplitude[4]),
                                 fixed_positive_cos((SLONG)((U32)(2 * q) + (U32)s.p->phase[4])));
  const fixed i = fixed_multiply(fixed_multiply_int(r3, s.p->amplitude[5]),
                                 fixed_positive_cos((SLONG)((U32)(3 * q) + (U32)s.p->phase[5])));
  return x + sum_components(&s.C, s.lc, t) + e + i;
}

// Whole millimetres, so neighbouring instants near a turn often compare equal; the extreme search
// has to allow for that.
SLONG lHeight(BaSets& s, U32 t) { return round_fixed_to_int(fixed_clamp(s64Height(s, t))); }

// Strict on purpose: an equal height never replaces the point already held. Kind 0 seeks a high, 1
// a low.
bool bMoreExtreme(int kind, SLONG a, SLONG b) { return kind == 0 ? a > b : a < b; }

double dSeries(const TC_BA_TIDE* p, int series, int month) {
  // Series count from 1, flag bits from 0. A set bit means twelve monthly values; without it entry
  // 0 serves the whole year.
  const bool list = (p->flags & (1u << (series - 1))) != 0;
  return p->series[series - 1][list ? std::clamp(month - 1, 0, 11) : 0];
}

// Metres to millimetres, 0.85 giving 850, held at the S16 limits. Callers test IsNaF first, since
// a NaN has no defined conversion to an integer.
S16 s16Thousand(double v) { return (S16)std::clamp(std::round(v * 1000.0), -32768.0, 32767.0); }

}  // namespace

SLONG ddays(S64 a, S64 b) {
  const S64 d = a - b;
  // Rounds up to whole days for either sign: 1 second gives 1, 86401 seconds give 2, and -86401
  // seconds give -1.
  return (SLONG)(d >= 0 ? (d + 86399) / 86400 : -((-d) / 86400));
}

bool tc_bBAClock(UT_DATE date, UT_TIME time, S64* pClock) {
  UT_TIME_T t = 0;
  if (ut_date2time(0, date, time, &t) != 0) return false;
  *pClock = t;
  return true;
}

// Packs the time as decimal HHMMSS: 45296 seconds become 123456. The input must lie within one
// day, which tc_BADailyTides checks before the call.
S32 tc_s32BATimeOfDay(S64 inDay) { return (S32)(inDay / 3600 * 10000 + inDay / 60 % 60 * 100 + inDay % 60); }

ERRORCODE tc_BA_Mean_Level(const TC_BA_TIDE* p, S64 instant, S16* pLevel) {
  if (instant < 0 || instant > 0xFFFFFFFFLL) return ERR_TC_OUT_OF_TABLES;
  U32 t = (U32)instant, previous = 0, next = 0;
  int kind = 0;
  // The last new or full moon before, the next one after.
  for (int k = 0; k < 4; k++) {
    // Quarter phases are stepped over by searching again from the phase just found.
    const ERRORCODE e = TC_previous_moon_phase(t, &previous, &kind);
    if (e != ERR_SUCCESS) return e;
    if (kind == TC_NEW_MOON || kind == TC_FULL_MOON) break;
    t = previous;
  }
  t = (U32)instant;
  for (int k = 0; k < 4; k++) {
    const ERRORCODE e = TC_next_moon_phase(t, &next, &kind);
    if (e != ERR_SUCCESS) return e;
    if (kind == TC_NEW_MOON || kind == TC_FULL_MOON) break;
    t = next;
  }
  const double* list = p->series[0];
  const double lag = IsNaF(list[9]) ? 0 : list[9];
  // The lag in days moves the moon phase later. With lag 1, an instant 3.2 days after the last
  // phase and 11.5 before the next gives 4 - 1 = 3 and 12 + 1 = 13, so list[3] is the level.
  // Distances above 7 days share list[8].
  const double dp = ddays(instant, previous) - lag, dn = ddays(next, instant) + lag;
  const int n = (int)std::min(std::fabs(dp), std::fabs(dn));
  const double v = n <= 7 ? list[n] : list[8];
  if (IsNaF(v)) return ERR_TC_NOT_GIVEN;
  *pLevel = s16Thousand(v);
  return ERR_SUCCESS;
}

ERRORCODE tc_GetTideParamByDate(TC_BA_TIDE* p, UT_DATE date, UT_TIME time, BA_TIDE_PARAMS* pOut) {
  if (p == nullptr || pOut == nullptr || p->pTable == nullptr) return ERR_TC_NO_ARGUMENT;
  S32 month = 0;
  if (ut_getmonth(date, &month) != 0 || month < 1 || month > 12) return ERR_TC_DATE;
  // Needed because a pair with zero amplitude keeps the phase left here. After a later failure the
  // output is only partly filled.
  memset(pOut, 0, sizeof *pOut);
  pOut->zone_offset = p->zone_offset;
  pOut->local_shift = (S16)std::clamp<S64>((S64)p->pTable->HarmonicInfoTable.LocalTimeOffset - p->zone_offset, -32768, 32767);
  if (p->flags & 1) {
    S64 instant = 0;
    if (!tc_bBAClock(date, time, &instant)) return ERR_TC_DATE;
    const ERRORCODE e = tc_BA_Mean_Level(p, instant, &pOut->mean_level);
    if (e != ERR_SUCCESS) return e;
  } else {
    if (IsNaF(p->series[0][0])) return ERR_TC_NOT_GIVEN;
    pOut->mean_level = s16Thousand(p->series[0][0]);
  }
  // Amplitude series first, phase series second. The order fixes the slots: the source numbers of
  // the inference tables mean 0 to 3, and s64Height reads 4 and 5.
  static constexpr int kPairs[6][2] = {{3, 2}, {5, 4}, {7, 6}, {9, 8}, {11, 10}, {13, 12}};
  for (int k = 0; k < 6; k++) {
    const double amplitude = dSeries(p, kPairs[k][0], month);
    if (IsNaF(amplitude)) return ERR_TC_NOT_GIVEN;
    pOut->amplitude[k] = s16Thousand(amplitude);
    // A pair that rounds to zero contributes nothing, so its phase may be absent from the table.
    if (pOut->amplitude[k] == 0) continue;
    const double phase = dSeries(p, kPairs[k][1], month);
    if (IsNaF(phase)) return ERR_TC_NOT_GIVEN;
    // Phases are kept as part of a turn: 90 degrees are passed on as 0.25.
    pOut->phase[k] = tc_ToFixed(phase / 360.0);
  }
  const double seasonal = dSeries(p, 14, month);
  if (IsNaF(seasonal)) return ERR_TC_NOT_GIVEN;
  pOut->seasonal_level = s16Thousand(seasonal);
  return ERR_SUCCESS;
}

// ---- Engine -----------------------------------------------------------------------------------

SLONG ba_compute_primary_tide(const BA_TIDE_PARAMS* p, U32 t) {
  BaSets s;
  vBuild(s, p);
  return lHeight(s, t);
}

void ba_compute_primary_tide_array(const BA_TIDE_PARAMS* p, U32 t, U32 step, int n, SLONG* pOut) {
  BaSets s;
  vBuild(s, p);
  // One BaSets serves the whole run, so local data are rebuilt only when a sample leaves the
  // TC_REFRESH stretch. A step of 0 with n of 1 gives a single height.
  for (int k = 0; k < n; k++) pOut[k] = lHeight(s, t + (U32)k * step);
}

void ba_next_primary_tide(TC_EXTREME* pOut, const BA_TIDE_PARAMS* p, U32 t) {
  *pOut = {t, TC_EXTREME_NONE, 0, 0};
  // Keeps t + BA_LIMIT from wrapping past the end of the 32-bit clock.
  if (t >= 0xFFFFFFFFu - BA_LIMIT) return;
  BaSets s;
  vBuild(s, p);
  const U32 limit = t + BA_LIMIT;
  const SLONG h0 = lHeight(s, t);
  U32 a = t;
  SLONG ha = h0;
  // Equal millimetre heights show no trend, so the start moves on until the height changes. A tide
  // that stays level up to the limit leaves the result at TC_EXTREME_NONE.
  while (ha == h0) {
    a += BA_NUDGE;
    if (a >= limit) return;
    ha = lHeight(s, a);
  }
  const int kind = h0 >= ha ? 1 : 0;
  // Three points: the last two and the new one, the middle the most
  // extreme once the trend turns.
  U32 x0 = t, x1 = a;
  SLONG y0 = h0, y1 = ha;
  U32 x2 = 0;
  SLONG y2 = 0;
  for (;;) {
    x2 = x1 + BA_STEP;
    if (x2 >= limit) return;
    y2 = lHeight(s, x2);
    // Stops at the first stride that brings no further gain. From here y1 is at least as extreme
    // as y0 and y2, so the turn is bracketed by x0 and x2.
    if (y2 == y1 || !bMoreExtreme(kind, y2, y1)) break;
    x0 = x1, y0 = y1;
    x1 = x2, y1 = y2;
  }
  // Halves the wider side until the bracket is at most 180 seconds. A more extreme midpoint
  // becomes the new middle and the old middle an end; any other midpoint becomes an end, so y1
  // stays the most extreme of the three.
  for (int guard = 0; guard < 64 && x2 - x0 > 180; guard++) {
    if (x1 - x0 > x2 - x1) {
      const U32 xm = x0 + (x1 - x0) / 2;
      const SLONG ym = lHeight(s, xm);
      if (bMoreExtreme(kind, ym, y1)) {
        x2 = x1, y2 = y1, x1 = xm, y1 = ym;
      } else {
        x0 = xm, y0 = ym;
      }
    } else {
      const U32 xm = x1 + (x2 - x1) / 2;
      const SLONG ym = lHeight(s, xm);
      if (bMoreExtreme(kind, ym, y1)) {
        x0 = x1, y0 = y1, x1 = xm, y1 = ym;
      } else {
        x2 = xm, y2 = ym;
      }
    }
  }
  // The vertex of a parabola through the three points, taken as evenly spaced. Heights 998, 1000
  // and 999 give (998 - 999) / -3 = 1/3; with x1 - x0 of 80 seconds the turn moves 13 seconds
  // later. Three equal heights make den zero and leave x1 alone.
  const S64 den = (S64)y0 + y2 - 2 * (S64)y1;
  if (den != 0 && std::llabs((S64)y0 - y2) <= 2 * std::llabs(den)) {
    const fixed ratio = fixed_divide(int_to_fixed((SLONG)((S64)y0 - y2)), int_to_fixed((SLONG)den));
    x1 = (U32)((S64)x1 + round_fixed_to_int(fixed_multiply_int(ratio, (SLONG)((x1 - x0) / 2))));
  }
  *pOut = {x1, kind, lHeight(s, x1), 0};
}

ERRORCODE TC_ba_compute_primary_tide_array(const BA_TIDE_PARAMS* p, S64 start, U32 step, int count, TIDE* pOut,
                                           TC_WORK* w) {
  if (count <= 0) return ERR_SUCCESS;
  U32 e0 = 0;
  if (!tc_bEngineSpan(start, step, count, p->local_shift, &e0)) return ERR_TC_OUT_OF_TABLES;
  SLONG previous = 0;
  for (int k0 = 0; k0 < count; k0 += TC_BATCH) {
    const int n = std::min(TC_BATCH, count - k0);
    ba_compute_primary_tide_array(p, e0 + (U32)k0 * step, step, n, w->batch);
    for (int i = 0; i < n; i++) {
      const int k = k0 + i;
      const SLONG h = w->batch[i];
      // previous carries over from batch to batch, so the trend is unbroken at batch borders.
      // Equal heights count as falling, and the first entry has only its sign to go by.
      pOut[k] = {(UCHAR)(k > 0 ? (previous < h ? RISING : FALLING) : (h >= 0 ? RISING : FALLING)),
                 tc_s32Clock(start + (S64)k * step), h * TC_MM};
      previous = h;
    }
  }
  // The first sample has no predecessor, so it takes the trend of the step that follows it.
  if (count >= 2) pOut[0].Type = pOut[1].Type;
  return ERR_SUCCESS;
}

ERRORCODE TC_ba_next_primary_tides(const BA_TIDE_PARAMS* p, S64 start, TIDE* pOut, int count) {
  U32 t = 0;
  if (!tc_bEngineTime(start, p->local_shift, &t)) return ERR_TC_OUT_OF_TABLES;
  for (int k = 0; k < count; k++) {
    TC_EXTREME x;
    ba_next_primary_tide(&x, p, t);
    if (x.kind == TC_EXTREME_NONE) {
      // Running out of extremes is still a success; callers must look for NOTIDE in the entries.
      for (; k < count; k++) pOut[k] = {NOTIDE, 0, 0};
      break;
    }
    // Engine seconds go back to the request's clock by adding the local shift and the 1970 epoch.
    pOut[k] = {(UCHAR)x.kind, tc_s32Clock((S64)x.time + p->local_shift + (S64)TC_EPOCH_1970), x.value * TC_MM};
    // Starts an hour past the extreme, so that the next search does not settle on the same turn.
    t = x.time + 3600;
  }
  return ERR_SUCCESS;
}

// ---- Station level ------------------------------------------------------------------------------

namespace {

// The standard port's extremes from a time on the request's clock on, the
// same-kind ones within six hours merged to the more extreme, until one
// lies after `until`; their count (at most n).
int nStandardEvents(const BA_TIDE_PARAMS* prm, S64 from, S64 until, TIDE* pOut, int n) {
  int count = 0;
  S64 t = from;
  for (int guard = 0; guard < 3 * n + 8 && count < n; guard++) {
    TIDE e;
    if (TC_ba_next_primary_tides(prm, t, &e, 1) != ERR_SUCCESS || e.Type == NOTIDE) break;
    if (e.Time > until) break;
    if (count > 0 && pOut[count - 1].Type == e.Type && e.Time - pOut[count - 1].Time <= 21600) {
      // On equal heights the earlier event stays.
      if (e.Type == HIGH_TIDE ? e.Intensity > pOut[count - 1].Intensity : e.Intensity < pOut[count - 1].Intensity)
        pOut[count - 1] = e;
    } else {
      pOut[count++] = e;
    }
    t = (S64)e.Time + 3600;
  }
  return count;
}

S64 s64Round(S64 clock) {
  // Gives 0 to 59 for negative clocks too. Exactly 30 seconds round down: 12:00:30 becomes 12:00,
  // 12:00:31 becomes 12:01.
  const S64 second = ((clock % 60) + 60) % 60;
  return clock - second + (second > 30 ? 60 : 0);
}

// A secondary port's event corrected: its availability, time and height;
// false when it is not available (NOTIDE) or fails with *pe.
bool bSecondaryEvent(const TC_BA_TIDE* p, S64 midnight, int month, TIDE* e, ERRORCODE* pe) {
  const bool high = e->Type == HIGH_TIDE;
  if (e->Type != HIGH_TIDE && e->Type != LOW_TIDE) {
    *pe = e->Type == NOTIDE ? ERR_TC_NOT_GIVEN : ERR_TC_EVENT_SEARCH;
    return false;
  }
  double d[4] = {p->height_differences[0], p->height_differences[1], p->height_differences[2],
                 p->height_differences[3]};
  double l[4] = {p->levels[0], p->levels[1], p->levels[2], p->levels[3]};
  // HS and LS alone: one straight line through both serves every event.
  if (!IsNaF(d[0]) && IsNaF(d[1]) && !IsNaF(d[3]) && IsNaF(d[2])) {
    d[1] = d[3], l[1] = l[3];
    d[2] = d[0], l[2] = l[0];
  }
  const double d0 = high ? d[0] : d[3], d1 = high ? d[1] : d[2];
  const double l0 = high ? l[0] : l[3], l1 = high ? l[1] : l[2];
  // False with *pe untouched means that the table lacks the data, so callers set *pe to
  // ERR_SUCCESS beforehand. *e is changed only after every check has passed.
  if (IsNaF(d0) || IsNaF(d1) || IsNaF(l0) || IsNaF(l1)) return false;
  // Equal levels would divide by zero in the height slope below.
  if (l0 == l1) {
    *pe = ERR_TC_EVENT_SEARCH;
    return false;
  }
  // Time: constant, or interpolated on the twelve-hour cycle of the two
  // standard times.
  const int column = high ? 0 : 1;
  const double t1 = p->time_differences[0][column], t2 = p->time_differences[1][column];
  const double df1 = p->time_differences[0][column + 2], df2 = p->time_differences[1][column + 2];
  S64 g = (S64)e->Time - midnight;
  S64 days = 0;
  while (g < 0) g += 86400, days--;
  while (g >= 86400) g -= 86400, days++;
  double shift = 0;
  if ((p->flags & 0x8) == 0) {
    if (IsNaF(df1)) return false;
    shift = df1;
  } else {
    if (IsNaF(t1) || IsNaF(t2) || IsNaF(df1) || IsNaF(df2)) return false;
    // Both standard times repeated every twelve hours, to cover the day. With t1 = 0 and a shift
    // of 600, t2 = 21600 and a shift of 1200, an event at g = 10800 gets 600 + 10800 * 600 / 21600
    // = 900 seconds.
    const double ts[6] = {t2 - 43200, t1, t2, t1 + 43200, t2 + 43200, t1 + 86400};
    const double ds[6] = {df2, df1, df2, df1, df2, df1};
    bool found = false;
    for (int k = 0; k < 5 && !found; k++) {
      if (g >= ts[k] && g <= ts[k + 1] && ts[k + 1] != ts[k]) {
        shift = ds[k] + (g - ts[k]) * (ds[k + 1] - ds[k]) / (ts[k + 1] - ts[k]);
        found = true;
      }
    }
    if (!found) {
      *pe = ERR_TC_SECONDARY_TIME;
      return false;
    }
  }
  e->Time = tc_s32Clock(midnight + days * 86400 + g + (S64)std::llround(shift));
  const double h = e->Intensity;
  // The difference runs in a straight line through the two levels, and beyond them as well. Levels
  // 5.0 and 4.0 with differences -0.5 and -0.3 turn 4.5 into 4.5 - 0.3 - 0.1 = 4.1.
  double height = d1 + h + (h - l1) * (d0 - d1) / (l0 - l1);
  // The standard port's height already contains its seasonal level, so that is taken out before
  // the secondary port's own is added. Bit 0x2000 is the monthly flag of series 14.
  const double standardSeason = p->flags & 0x2000 ? p->series[13][std::clamp(month - 1, 0, 11)] : p->series[13][0];
  const double secondarySeason = p->further[std::clamp(month - 1, 0, 11)];
  if (!IsNaF(standardSeason)) height -= standardSeason;
  if (!IsNaF(secondarySeason)) height += secondarySeason;
  e->Intensity = height;
  return true;
}

// Returns the largest shift by size, and through pSigned the same shift with its sign.
double dMaxDifference(const TC_BA_TIDE* p, double* pSigned) {
  double m = 0, s = 0;
  for (int k = 0; k < 2; k++)
    for (int c = 2; c < 4; c++) {
      const double v = p->time_differences[k][c];
      if (!IsNaF(v) && std::fabs(v) > m) m = std::fabs(v), s = v;
    }
  if (pSigned != nullptr) *pSigned = s;
  return m;
}

}  // namespace

int tc_BAStandardEvents(TC_BA_TIDE* p, UT_DATE date, S64 extraBefore, TIDE* pOut) {
  S64 midnight = 0;
  if (p == nullptr || p->pParams == nullptr || !tc_bBAClock(date, 0, &midnight)) return 0;
  // pOut needs room for five events. The window runs from two hours before the day, or more with
  // extraBefore, to six hours after it.
  return nStandardEvents(p->pParams, midnight - 7200 - extraBefore, midnight + 86400 + 21600, pOut, 5);
}

ERRORCODE tc_BADailyTides(TC_BA_TIDE* p, BOOLEAN bPrimary, UT_DATE date, DAILY_TIDES* pOut) {
  if (p == nullptr || pOut == nullptr || p->pParams == nullptr) return ERR_TC_NO_ARGUMENT;
  for (TIDE& t : pOut->Tide) t = {NOTIDE, 0, 0};
  S64 midnight = 0;
  S32 month = 0;
  if (!tc_bBAClock(date, 0, &midnight) || ut_getmonth(date, &month) != 0) return ERR_TC_DATE;
  double signedShift = 0;
  const double m = bPrimary ? 0 : dMaxDifference(p, &signedShift);
  TIDE events[8];
  const int n = nStandardEvents(p->pParams, midnight - 7200 - (S64)m, midnight + 86400 + (S64)signedShift, events, 5);
  for (int k = 0; k < n; k++) {
    TIDE e = events[k];
    e.Time = tc_s32Clock(s64Round(e.Time));
    if (!bPrimary) {
      ERRORCODE err = ERR_SUCCESS;
      if (!bSecondaryEvent(p, midnight, month, &e, &err)) {
        if (err != ERR_SUCCESS) return err;
        continue;
      }
      e.Time = tc_s32Clock(s64Round(e.Time));
    }
    const S64 inDay = (S64)e.Time - midnight;
    // Judged after correction and rounding: an event at 23:59:45 rounds to the next midnight and
    // drops out of this day.
    if (inDay < 0 || inDay > 86399) continue;
    e.Time = tc_s32BATimeOfDay(inDay);
    // Stored under the event's own index, so skipped events leave NOTIDE gaps, and a reader must
    // test each slot rather than stop at the first empty one.
    pOut->Tide[k] = e;
  }
  return ERR_SUCCESS;
}

ERRORCODE tc_BATide(TC_BA_TIDE* p, BOOLEAN bPrimary, UT_DATE date, UT_TIME time, TIDE* pOut) {
  if (p == nullptr || pOut == nullptr || p->pParams == nullptr) return ERR_TC_NO_ARGUMENT;
  S64 clock = 0;
  if (!tc_bBAClock(date, time, &clock)) return ERR_TC_DATE;
  ERRORCODE e = ERR_SUCCESS;
  if (bPrimary) {
    TC_WORK w;
    e = TC_ba_compute_primary_tide_array(p->pParams, clock, 0, 1, pOut, &w);
    if (e != ERR_SUCCESS) return e;
  } else {
    S32 month = 0;
    S64 midnight = 0;
    ut_getmonth(date, &month);
    tc_bBAClock(date, 0, &midnight);
    // The corrected events round the instant, the instant mapped onto the
    // standard port's scale between them.
    TIDE standard[8], corrected[8];
    const int n = nStandardEvents(p->pParams, clock - 43200 - 7200, clock + 43200, standard, 8);
    int prev = -1;
    for (int k = 0; k < n; k++) {
      corrected[k] = standard[k];
      ERRORCODE err = ERR_SUCCESS;
      // Unlike the daily list, one event without correction data fails the whole request.
      if (!bSecondaryEvent(p, midnight, month, &corrected[k], &err)) return err != ERR_SUCCESS ? err : ERR_TC_NOT_GIVEN;
      if (corrected[k].Time <= clock) prev = k;
    }
    // The instant needs a corrected event at or before it and another after it.
    if (prev < 0 || prev + 1 >= n) return ERR_TC_NOT_GIVEN;
    const TIDE &s1 = standard[prev], &s2 = standard[prev + 1], &c1 = corrected[prev], &c2 = corrected[prev + 1];
    if (c2.Time == c1.Time) return ERR_TC_EVENT_SEARCH;
    // Keeps the instant's share of the interval: corrected events at 06:00 and 12:00 and standard
    // ones at 05:30 and 11:40 map 09:00 to 08:35.
    const S64 at = (S64)s1.Time + (clock - c1.Time) * ((S64)s2.Time - s1.Time) / ((S64)c2.Time - c1.Time);
    TC_WORK w;
    TIDE standardHere;
    e = TC_ba_compute_primary_tide_array(p->pParams, at, 0, 1, &standardHere, &w);
    if (e != ERR_SUCCESS) return e;
    const double span = s2.Intensity - s1.Intensity;
    // f is 1 at the first event and 0 at the second. Standard heights 5 and 1 with 3 at the mapped
    // instant give 0.5, so corrected heights 4.4 and 0.8 yield 2.6.
    const double f = span == 0 ? 0 : std::fabs((standardHere.Intensity - s2.Intensity) / span);
    pOut->Intensity = c2.Intensity + f * (c1.Intensity - c2.Intensity);
  }
  pOut->Type = (UCHAR)(pOut->Intensity >= 0 ? UP_TIDE : DOWN_TIDE);
  pOut->Time = (S32)time;
  return ERR_SUCCESS;
}

ERRORCODE tc_BATides(TC_BA_TIDE* p, BOOLEAN bPrimary, UT_DATE date, UT_TIME time, SINT nHours, U16 nStep,
                     TIDE* pOut) {
  if (p == nullptr || pOut == nullptr || nStep == 0) return ERR_TC_NO_ARGUMENT;
  BA_TIDE_PARAMS params;
  ERRORCODE e = tc_GetTideParamByDate(p, date, time, &params);
  if (e != ERR_SUCCESS) return e;
  BA_TIDE_PARAMS* const kept = p->pParams;
  p->pParams = &params;
  // params lives on this stack frame, so the destructor must put the old pointer back on every
  // return path. The start date's set serves the whole run, even past midnight.
  struct Restore {
    TC_BA_TIDE* p;
    BA_TIDE_PARAMS* kept;
    ~Restore() { p->pParams = kept; }
  } restore{p, kept};
  S64 clock = 0;
  if (!tc_bBAClock(date, time, &clock)) return ERR_TC_DATE;
  const U32 step = (U32)nStep * 180;
  // nStep counts 3-minute units, 20 to the hour: 24 hours at nStep 10 give 48 heights, 30 minutes
  // apart. pOut must hold that many.
  const int count = std::max<SINT>(nHours, 0) * 20 / nStep;
  const UT_TIMEOFS span = ut_secstotimeofs((S32)step);
  UT_TIMEOFS at = (UT_TIMEOFS)time;
  if (bPrimary) {
    TC_WORK w;
    e = TC_ba_compute_primary_tide_array(&params, clock, step, count, pOut, &w);
    if (e != ERR_SUCCESS) return e;
  } else {
    for (int k = 0; k < count; k++) {
      UT_DATE d = 0;
      UT_TIME tm = 0;
      const S64 when = clock + (S64)k * step;
      // The range is tested before the cast, which would otherwise cut off the upper bits.
      if (when > 0x7FFFFFFF || ut_time2date((UT_TIME_T)when, &d, &tm, 0) != 0) return ERR_TC_DATE;
      e = tc_BATide(p, FALSE, d, tm, &pOut[k]);
      if (e != ERR_SUCCESS) return e;
    }
  }
  for (int k = 0; k < count; k++) {
    // Replaces the rising or falling mark of the primary array by the sign of the height, so both
    // kinds of port report alike.
    pOut[k].Type = (UCHAR)(pOut[k].Intensity >= 0 ? UP_TIDE : DOWN_TIDE);
    pOut[k].Time = at;
    at = ut_addtimeofs(at, span);
  }
  return ERR_SUCCESS;
}
