// The harmonic tide and current engines of primary stations, their
// wrappers and the station level.
//
// Every search keeps its local data in a context on the caller's stack and
// refreshes it once the probed time lies more than 1800 s from the data's
// time; every loop is bounded by a time limit over fixed steps, and the
// bracketed zero search by a step count (each step keeps at most five
// sixths of the bracket). Engine times are checked against the end of the
// node-factor tables at the wrappers.
#include "chartkit/tide/tc_noaa.h"

#include <math.h>
#include <string.h>

#include <algorithm>

namespace {

// In seconds these are 40 hours, 30 hours, 3 hours, 1 hour and 10 minutes. Tide searches walk in
// STEP_TIDE up to LIMIT, current searches in STEP_HOUR; NUDGE moves a search off a start where the
// curve's sign is undecided.
constexpr U32 LIMIT = 144000, CURRENT_LIMIT = 108000, STEP_TIDE = 10800, STEP_HOUR = 3600, NUDGE = 600;

// A harmonic set's derivative search: its station, ratios, local data and
// their time.
struct Deriv {
  const HARMONIC_STATION* s;
  const fixed* ratios;
  local_tide_data l;
  // The time l was computed for. It changes only together with l, since bFar decides from it
  // whether l may still be used.
  U32 r;
};

void vSetupTide(void* c, U32 t) {
  Deriv* d = static_cast<Deriv*>(c);
  setup_derivative(d->s, d->ratios, d->l, t);
  d->r = t;
}
fixed fEvalTide(void* c, U32 t) {
  Deriv* d = static_cast<Deriv*>(c);
  return evaluate_tide_derivative(d->s, d->l, t);
}

// Subtracts the smaller from the larger so that the unsigned gap cannot wrap. A gap of exactly
// TC_REFRESH still counts as near.
bool bFar(U32 a, U32 b) { return (a > b ? a - b : b - a) > TC_REFRESH; }

// Zero counts as positive here, so the searches test for an exact zero before they compare signs.
bool bSameSign(fixed a, fixed b) { return fixed_same_sign(a, b); }


// Converts engine time back to the caller's 1970 clock, undoing the station shift. The sum is
// 64-bit because a late engine time plus the epoch difference exceeds 32 bits.
S64 s64Request(U32 engine, SLONG shift) { return (S64)engine + shift + (S64)TC_EPOCH_1970; }


}  // namespace

// ---- Tides ------------------------------------------------------------------------------------

void compute_local_tide_data(const HARMONIC_STATION* s, local_tide_data l, U32 t) {
  // The zone offset can push an instant past either end of the unsigned range, so it is held
  // there: t = 100 with an offset of 3600 gives -3500, which becomes 0 instead of wrapping to a
  // far future time.
  const S64 utc = std::clamp<S64>((S64)t - s->zone_offset, 0, 0xFFFFFFFFLL);
  global_tide_data g;
  compute_global_tide_data(g, (U32)utc);
  set_tide_data(s, g, l);
}

SLONG compute_primary_tide(const HARMONIC_STATION* s, U32 t) {
  local_tide_data l;
  compute_local_tide_data(s, l, t);
  return round_fixed_to_int(sum_components(s, l, t));
}

// One set of local data serves neighbouring samples. With a step of 600 s the data computed at t
// serves the samples at 0, 600, 1200 and 1800 s and is renewed at 2400 s; with a step above
// TC_REFRESH every sample renews it. The difference t - r needs no sign because t only moves
// forward from r.
void compute_primary_tide_array(const HARMONIC_STATION* s, U32 t, U32 step, int n, SLONG* pOut) {
  local_tide_data l;
  U32 r = t;
  compute_local_tide_data(s, l, t);
  for (int k = 0; k < n; k++, t += step) {
    if (t - r > TC_REFRESH) {
      compute_local_tide_data(s, l, t);
      r = t;
    }
    pOut[k] = round_fixed_to_int(sum_components(s, l, t));
  }
}

// Weights each amplitude by its component's ratio, after which l serves evaluate_tide_derivative
// and no longer yields heights. Callers that need both keep two sets. The searches use only the
// sign and the proportions of the result, so a common scale in the ratios does no harm.
void setup_derivative(const HARMONIC_STATION* s, const fixed* ratios, local_tide_data l, U32 t) {
  compute_local_tide_data(s, l, t);
  // The component count comes from station data and is held to the array size before it drives the
  // loop.
  const SINT n = std::clamp<SINT>(s->num_components, 0, TC_MAX_COMPONENTS);
  for (SINT i = 0; i < n; i++) l[i].amplitude = fixed_multiply(l[i].amplitude, ratios[i]);
}

fixed evaluate_tide_derivative(const HARMONIC_STATION* s, const local_tide_data l, U32 t) {
  return compute_primary_derivative(s, l, t);
}

// Needs x0 < x1 and non-zero values of opposite sign at the two ends; each step replaces one end
// so that this stays true. pr holds the time of the context's local data on entry and follows each
// refresh made here. The setup callback records the same time in the context itself.
U32 search_zero(U32 x0, fixed d0, U32 x1, fixed d1, U32* pr, TC_SETUP setup, TC_EVAL eval, void* ctx) {
  for (int i = 0; i < 100; i++) {
    const U32 e = x1 - x0;
    // The ratio d0 / (d0 - d1) with the difference kept inside 32 bits
    // (values that large come only from data no station holds).
    fixed n0 = d0, n1 = d1;
    while ((S64)n0 - n1 > INT32_MAX || (S64)n0 - n1 < INT32_MIN) n0 >>= 1, n1 >>= 1;
    const fixed denominator = n0 - n1;
    // This is the straight-line estimate of the zero, as an offset into the bracket. With d0 =
    // 3.0, d1 = -1.0 and e = 10800 the ratio is 0.75 and the offset 8100. Equal values would
    // divide by zero, so they fall back to the middle.
    const SLONG l = denominator == 0 ? (SLONG)(e / 2)
                                     : round_fixed_to_int(fixed_multiply_int(fixed_divide(n0, denominator), (SLONG)e));
    const SLONG lin = std::clamp<SLONG>(l, 0, (SLONG)e);
    // Within a minute the straight line is taken as the answer, without another evaluation.
    if (e <= 60) return x0 + (U32)lin;
    // The probe mixes one third of the midpoint with two thirds of the linear estimate: for e =
    // 10800 and lin = 8100 it is (5400 + 16200) / 3 = 7200. The midpoint's share keeps the probe
    // away from both ends, so a strongly bent curve cannot stall the search at one of them.
    U32 m = x0 + (U32)(((S64)(e / 2) + 2 * (S64)lin) / 3);
    if (m <= x0 || m >= x1) m = x0 + e / 2;
    if (bFar(m, *pr)) {
      setup(ctx, m);
      *pr = m;
    }
    const fixed dm = eval(ctx, m);
    if (dm == 0) return m;
    // The end with the probe's own sign is the one replaced, which keeps the zero between x0 and
    // x1.
    if (bSameSign(dm, d0)) {
      x0 = m;
      d0 = dm;
    } else {
      x1 = m;
      d1 = dm;
    }
  }
  return x0 + (x1 - x0) / 2;
}

// A positive value of the evaluated derivative means a falling curve here, so kind 1 is a low and
// kind 0 a high. The result stays at TC_EXTREME_NONE with time t unless an extreme is found, and
// its value is left 0 for the caller to fill. The ratios array is working space that is
// overwritten on each call.
void next_primary_tide(TC_EXTREME* pOut, const HARMONIC_STATION* s, U32 t, fixed* ratios) {
  *pOut = {t, TC_EXTREME_NONE, 0, 0};
  // From this instant on, t + LIMIT would no longer fit in 32 bits.
  if (t >= 0xFFFDCD80u) return;
  compute_component_ratios(s, search_min_period(s), ratios);
  Deriv d{};
  d.s = s;
  d.ratios = ratios;
  vSetupTide(&d, t);
  const U32 limit = t + LIMIT;
  U32 a = t;
  fixed da = fEvalTide(&d, a);
  // A zero at the start gives no direction and may be the very extreme the caller already holds,
  // so the start moves on in ten-minute steps until the sign is definite. A curve that stays flat
  // ends at the limit with no extreme.
  while (da == 0) {
    a += NUDGE;
    if (a >= limit) return;
    if (bFar(a, d.r)) vSetupTide(&d, a);
    da = fEvalTide(&d, a);
  }
  for (;;) {
    const U32 b = a + STEP_TIDE;
    if (bFar(b, d.r)) vSetupTide(&d, b);
    const fixed db = fEvalTide(&d, b);
    // The sign before the crossing decides the kind: a curve still falling at a reaches a low
    // next.
    const int kind = da > 0 ? 1 : 0;
    if (db == 0) {
      *pOut = {b, kind, 0, 0};
      return;
    }
    // A sign change is followed up only in a step that ends before the limit. Counted from t, that
    // is the 13th step, ending at 140400 s; the 14th would end at 151200 s.
    if (b >= limit) return;
    if (bSameSign(da, db)) {
      a = b;
      da = db;
      continue;
    }
    U32 r = d.r;
    const U32 x = search_zero(a, da, b, db, &r, vSetupTide, fEvalTide, &d);
    *pOut = {x, kind, 0, 0};
    return;
  }
}

void previous_primary_tide(TC_EXTREME* pOut, const HARMONIC_STATION* s, U32 t, fixed* ratios) {
  *pOut = {t, TC_EXTREME_NONE, 0, 0};
  // An earlier t would take t - LIMIT below zero, which wraps in unsigned arithmetic.
  if (t <= LIMIT - 1) return;
  compute_component_ratios(s, search_min_period(s), ratios);
  Deriv d{};
  d.s = s;
  d.ratios = ratios;
  vSetupTide(&d, t);
  const U32 limit = t - LIMIT;
  U32 a = t;
  fixed da = fEvalTide(&d, a);
  while (da == 0) {
    a -= NUDGE;
    if (a <= limit) return;
    if (bFar(a, d.r)) vSetupTide(&d, a);
    da = fEvalTide(&d, a);
  }
  for (;;) {
    const U32 b = a - STEP_TIDE;
    if (bFar(b, d.r)) vSetupTide(&d, b);
    const fixed db = fEvalTide(&d, b);
    // Walking backward, da belongs to the later side of the crossing. A curve that rises there (da
    // negative) has just left a low, so the test is the reverse of the one in next_primary_tide.
    const int kind = da <= 0 ? 1 : 0;
    if (db == 0) {
      *pOut = {b, kind, 0, 0};
      return;
    }
    if (b <= limit) return;
    if (bSameSign(da, db)) {
      a = b;
      da = db;
      continue;
    }
    U32 r = d.r;
    // The walk runs backward but search_zero wants its bracket in ascending order, so b and its
    // value go first.
    const U32 x = search_zero(b, db, a, da, &r, vSetupTide, fEvalTide, &d);
    *pOut = {x, kind, 0, 0};
    return;
  }
}

// The extreme's height is computed afresh from unweighted data at its own time, since the search
// held only derivative data. With no extreme found the value stays 0.
void search_next_tide_extreme(TC_EXTREME* pOut, const HARMONIC_STATION* s, U32 t, fixed* ratios) {
  next_primary_tide(pOut, s, t, ratios);
  if (!is_null_tide_extreme(pOut)) pOut->value = compute_primary_tide(s, pOut->time);
}

void search_previous_tide_extreme(TC_EXTREME* pOut, const HARMONIC_STATION* s, U32 t, fixed* ratios) {
  previous_primary_tide(pOut, s, t, ratios);
  if (!is_null_tide_extreme(pOut)) pOut->value = compute_primary_tide(s, pOut->time);
}

ERRORCODE TC_compute_primary_tide_array(const HARMONIC_STATION* s, S64 start, U32 step, int count, TIDE* pOut,
                                        TC_WORK* w) {
  if (count <= 0) return ERR_SUCCESS;
  U32 e0 = 0;
  // The whole span is checked before anything is written, so a refusal leaves pOut untouched.
  if (!tc_bEngineSpan(start, step, count, s->local_shift, &e0)) return ERR_TC_OUT_OF_TABLES;
  // Carried across batches, so that the first sample of a batch is compared with the last of the
  // one before.
  SLONG previous = 0;
  for (int k0 = 0; k0 < count; k0 += TC_BATCH) {
    const int n = std::min(TC_BATCH, count - k0);
    compute_primary_tide_array(s, e0 + (U32)k0 * step, step, n, w->batch);
    for (int i = 0; i < n; i++) {
      const int k = k0 + i;
      const SLONG h = w->batch[i];
      // The type comes from the change since the previous sample, and an unchanged height counts
      // as falling: heights 120, 125, 125 give RISING for the second and FALLING for the third.
      // The first record's type is provisional and is set after the loop.
      pOut[k] = {(UCHAR)(k > 0 && previous < h ? RISING : FALLING), tc_s32Clock(start + (S64)k * step), h * TC_MM};
      previous = h;
    }
  }
  if (count >= 2) {
    pOut[0].Type = pOut[1].Type;
  } else {
    // A lone sample has no neighbour to compare with, so the coming extreme decides: the tide
    // falls toward a low (kind 1) and is otherwise reported as rising.
    TC_EXTREME x;
    next_primary_tide(&x, s, e0, w->ratios);
    pOut[0].Type = x.kind == 1 ? FALLING : RISING;
  }
  return ERR_SUCCESS;
}

ERRORCODE TC_next_primary_tides(const HARMONIC_STATION* s, S64 start, TIDE* pOut, int count, TC_WORK* w) {
  U32 t = 0;
  if (!tc_bEngineTime(start, s->local_shift, &t)) return ERR_TC_OUT_OF_TABLES;
  for (int k = 0; k < count; k++) {
    TC_EXTREME x;
    search_next_tide_extreme(&x, s, t, w->ratios);
    if (is_null_tide_extreme(&x)) {
      // The inner loop advances the same k, so once a search fails the rest of the output is
      // marked NOTIDE and the outer loop has nothing left to do.
      for (; k < count; k++) pOut[k] = {NOTIDE, 0, 0};
      break;
    }
    pOut[k] = {(UCHAR)x.kind, tc_s32Clock(s64Request(x.time, s->local_shift)), x.value * TC_MM};
    if (x.time > 0xFFFFFFFFu - STEP_TIDE) break;
    // The next search starts three hours past the extreme just found, so that it cannot be
    // reported twice.
    t = x.time + STEP_TIDE;
  }
  return ERR_SUCCESS;
}

// ---- Reversing currents -----------------------------------------------------------------------

namespace {

// V = S + datum, or for squared data 10 (10 sign(S) sqrt|S| + datum), as
// fixed.
fixed fCurrent(const HARMONIC_CURRENT* c, const local_tide_data l, U32 t) {
  const fixed s = sum_variable_components(&c->axis, l, t);
  if (!c->factor100) return fixed_clamp((S64)s + int_to_fixed(c->axis.datum));
  // Squared data needs the root of the magnitude, with the sign put back afterwards. For S = -4.0
  // and a datum of 5 the root is 2.0, the sum -20 + 5 = -15 and the result -150. INT32_MIN has no
  // positive counterpart in 32 bits, so INT32_MAX stands in for it.
  const fixed root = fixed_square_root(s == INT32_MIN ? INT32_MAX : s < 0 ? -s : s);
  const fixed signedRoot = s < 0 ? -root : root;
  return fixed_multiply_int(fixed_clamp((S64)fixed_multiply_int(signedRoot, 10) + int_to_fixed(c->axis.datum)), 10);
}

// The current and its derivative: plain data for V, weighted for D.
struct CurrentSearch {
  const HARMONIC_CURRENT* c;
  const fixed* ratios;
  // Both sets belong to the one time r and are renewed together, so the search can turn to either
  // curve without another check.
  local_tide_data plain, weighted;
  U32 r;
};

void vSetupCurrent(void* ctx, U32 t) {
  CurrentSearch* s = static_cast<CurrentSearch*>(ctx);
  compute_local_tide_data(&s->c->axis, s->plain, t);
  setup_derivative(&s->c->axis, s->ratios, s->weighted, t);
  s->r = t;
}
fixed fEvalCurrent(void* ctx, U32 t) {
  CurrentSearch* s = static_cast<CurrentSearch*>(ctx);
  return fCurrent(s->c, s->plain, t);
}
// Takes the derivative of the component sum alone. The datum is constant and the signed root rises
// with its argument, so neither changes where the extremes lie or whether they are highs or lows.
fixed fEvalCurrentDerivative(void* ctx, U32 t) {
  CurrentSearch* s = static_cast<CurrentSearch*>(ctx);
  return evaluate_tide_derivative(&s->c->axis, s->weighted, t);
}

}  // namespace

SLONG compute_primary_current(const HARMONIC_CURRENT* c, U32 t) {
  local_tide_data l;
  compute_local_tide_data(&c->axis, l, t);
  return round_fixed_to_int(fCurrent(c, l, t));
}

// Finds whichever comes first after t, a slack (zero of the current) or a strongest current (zero
// of its derivative), by following both curves in the same hourly steps. The value is left 0 and
// the caller computes it.
void next_primary_current(TC_EXTREME* pOut, const HARMONIC_CURRENT* c, U32 t, fixed* ratios) {
  *pOut = {t, TC_CURRENT_NONE, 0, 0};
  if (t >= 0xFFFE5A20u) return;
  compute_component_ratios(&c->axis, search_min_period(&c->axis), ratios);
  CurrentSearch s{};
  s.c = c;
  s.ratios = ratios;
  vSetupCurrent(&s, t);
  U32 a = t;
  fixed va = fEvalCurrent(&s, a), da = fEvalCurrentDerivative(&s, a);
  // Both curves need a definite sign before a change in either can be recognised, so the start
  // moves on while one of them is zero.
  while (va == 0 || da == 0) {
    a += NUDGE;
    if (a > t + CURRENT_LIMIT) return;
    if (bFar(a, s.r)) vSetupCurrent(&s, a);
    va = fEvalCurrent(&s, a);
    da = fEvalCurrentDerivative(&s, a);
  }
  for (U32 b = a + STEP_HOUR; b <= t + LIMIT; a = b, b += STEP_HOUR) {
    if (bFar(b, s.r)) vSetupCurrent(&s, b);
    const fixed vb = fEvalCurrent(&s, b), db = fEvalCurrentDerivative(&s, b);
    // The slack wins over a strongest current in the same step.
    if (vb == 0) {
      *pOut = {b, va > 0 ? SLACK_BEFORE_EBB : SLACK_BEFORE_FLOOD, 0, 0};
      return;
    }
    // The current's sign is examined before the derivative's, so a step that holds both events
    // yields the slack. The sign at a names it: positive is flood, which ends in the slack before
    // ebb.
    if (!bSameSign(va, vb)) {
      if (b >= t + CURRENT_LIMIT) return;
      U32 r = s.r;
      const U32 x = search_zero(a, va, b, vb, &r, vSetupCurrent, fEvalCurrent, &s);
      *pOut = {x, va > 0 ? SLACK_BEFORE_EBB : SLACK_BEFORE_FLOOD, 0, 0};
      return;
    }
    if (db == 0) {
      *pOut = {b, vb > 0 ? MAX_FLOOD : MAX_EBB, 0, 0};
      return;
    }
    // Here da is the sign before the crossing: positive means the current is falling toward its
    // lowest value, the strongest ebb.
    if (!bSameSign(da, db)) {
      if (b >= t + CURRENT_LIMIT) return;
      U32 r = s.r;
      const U32 x = search_zero(a, da, b, db, &r, vSetupCurrent, fEvalCurrentDerivative, &s);
      *pOut = {x, da > 0 ? MAX_EBB : MAX_FLOOD, 0, 0};
      return;
    }
    va = vb;
    da = db;
  }
}

void search_next_current_extreme(TC_EXTREME* pOut, const HARMONIC_CURRENT* c, U32 t, fixed* ratios) {
  // A high of the speed curve is a strongest flood, a low a strongest ebb.
  next_primary_tide(pOut, &c->axis, t, ratios);
  // The search ran on the axis as if it were a tide station, so the speed is taken from
  // compute_primary_current, which applies the datum and, for squared data, the root.
  if (!is_null_tide_extreme(pOut)) pOut->value = compute_primary_current(c, pOut->time);
}

void search_previous_current_extreme(TC_EXTREME* pOut, const HARMONIC_CURRENT* c, U32 t, fixed* ratios) {
  previous_primary_tide(pOut, &c->axis, t, ratios);
  if (!is_null_tide_extreme(pOut)) pOut->value = compute_primary_current(c, pOut->time);
}

namespace {

void vCurrentRecord(CURRENT* p, UCHAR type, S64 clock, SLONG v, const HARMONIC_CURRENT* c) {
  const bool flood = v >= 0;
  const SLONG magnitude = v < 0 ? -v : v;
  p->Type = type;
  p->Time = tc_s32Clock(clock);
  p->Intensity = v * TC_MM;
  // A speed below 100 units is reported without a direction but keeps its intensity: v = -99 gives
  // direction 0, v = -100 the ebb direction.
  p->Direction = magnitude < 100 ? 0 : (flood ? c->flood_direction : c->ebb_direction);
}

}  // namespace

ERRORCODE TC_compute_primary_current_array(const HARMONIC_CURRENT* c, S64 start, U32 step, int count, CURRENT* pOut,
                                           TC_WORK* w) {
  if (count <= 0) return ERR_SUCCESS;
  U32 e0 = 0;
  if (!tc_bEngineSpan(start, step, count, c->axis.local_shift, &e0)) return ERR_TC_OUT_OF_TABLES;
  local_tide_data l;
  U32 r = e0;
  compute_local_tide_data(&c->axis, l, e0);
  for (int k = 0; k < count; k++) {
    const U32 t = e0 + (U32)k * step;
    if (t - r > TC_REFRESH) {
      compute_local_tide_data(&c->axis, l, t);
      r = t;
    }
    const SLONG v = round_fixed_to_int(fCurrent(c, l, t));
    // A speed that rounds to zero counts as flood.
    vCurrentRecord(&pOut[k], v >= 0 ? FLOOD_CURRENT : EBB_CURRENT, start + (S64)k * step, v, c);
  }
  (void)w;
  return ERR_SUCCESS;
}

ERRORCODE TC_next_primary_currents(const HARMONIC_CURRENT* c, S64 start, CURRENT* pOut, int count, TC_WORK* w) {
  U32 t = 0;
  if (!tc_bEngineTime(start, c->axis.local_shift, &t)) return ERR_TC_OUT_OF_TABLES;
  for (int k = 0; k < count; k++) {
    TC_EXTREME x;
    next_primary_current(&x, c, t, w->ratios);
    if (x.kind == TC_CURRENT_NONE) {
      for (; k < count; k++) pOut[k] = {NOCURR, 0, 0, 0};
      break;
    }
    // The search leaves x.value at 0, so the speed is computed here at the event's own time.
    vCurrentRecord(&pOut[k], (UCHAR)x.kind, s64Request(x.time, c->axis.local_shift), compute_primary_current(c, x.time),
                   c);
    if (x.time > 0xFFFFFFFFu - STEP_HOUR) break;
    t = x.time + STEP_HOUR;
  }
  return ERR_SUCCESS;
}

// ---- Rotary currents --------------------------------------------------------------------------

namespace {

struct RotarySearch {
  const ROTARY_CURRENT* rc;
  const fixed* ratios;  // both sets, the second from TC_MAX_COMPONENTS on
  // Index 0 is the major axis and index 1 the minor one, in the same order as the two halves of
  // ratios. All four sets share the time r.
  local_tide_data plain[2], weighted[2];
  U32 r;
};

void vSetupRotary(void* ctx, U32 t) {
  RotarySearch* s = static_cast<RotarySearch*>(ctx);
  const HARMONIC_CURRENT* set[2] = {s->rc->pMajor, s->rc->pMinor};
  for (int k = 0; k < 2; k++) {
    compute_local_tide_data(&set[k]->axis, s->plain[k], t);
    setup_derivative(&set[k]->axis, s->ratios + k * TC_MAX_COMPONENTS, s->weighted[k], t);
  }
  s->r = t;
}

// Minus the derivative of half the squared speed, scaled.
fixed fEvalRotary(void* ctx, U32 t) {
  RotarySearch* s = static_cast<RotarySearch*>(ctx);
  const HARMONIC_CURRENT* set[2] = {s->rc->pMajor, s->rc->pMinor};
  S64 v = 0;
  for (int k = 0; k < 2; k++) {
    const fixed d = evaluate_tide_derivative(&set[k]->axis, s->weighted[k], t);
    const fixed x = sum_components(&set[k]->axis, s->plain[k], t);
    // For each axis this is component times derivative, and the sum over both axes is the rate of
    // change of half the squared speed. Scaling both factors by 128 keeps the product in range:
    // 640.0 times 256.0 would pass 32768, while 5.0 times 2.0 gives 10.0. The scale is the same
    // for both axes, so the sum's sign and zeros keep their meaning.
    v += fixed_multiply(fixed_scale(d, 128), fixed_scale(x, 128));
  }
  return fixed_clamp(v);
}

void vFoundLocal(TC_EXTREME* pOut, RotarySearch& s, U32 x, int kind) {
  // A zero search may have moved the local data to its last probe. The callbacks record that in
  // s.r, so this test sees the true age of the data before the vector is computed from it.
  if (bFar(x, s.r)) vSetupRotary(&s, x);
  pOut->time = x;
  pOut->kind = kind;
  compute_rotary_vector(s.rc, s.plain, x, &pOut->value, &pOut->direction);
}

// The next local extreme of the speed after t (kind 0 maximum, 2 minimum,
// 8 none), with its speed and direction.
void vNextLocalRotary(TC_EXTREME* pOut, RotarySearch& s, U32 t) {
  *pOut = {t, TC_CURRENT_NONE, 0, 0};
  if (t > 0xFFFE5A1Fu) return;
  const U32 limit = t + CURRENT_LIMIT;
  vSetupRotary(&s, t);
  U32 a = t;
  fixed va = fEvalRotary(&s, a);
  while (va == 0) {
    a += NUDGE;
    if (a >= limit) return;
    if (bFar(a, s.r)) vSetupRotary(&s, a);
    va = fEvalRotary(&s, a);
  }
  for (U32 b = a + STEP_HOUR; b < limit; a = b, b += STEP_HOUR) {
    if (bFar(b, s.r)) vSetupRotary(&s, b);
    const fixed vb = fEvalRotary(&s, b);
    U32 x = 0;
    if (vb == 0) {
      x = b;
    } else if (!bSameSign(va, vb)) {
      U32 r = s.r;
      x = search_zero(a, va, b, vb, &r, vSetupRotary, fEvalRotary, &s);
    } else {
      // The loop's own step moves a to b after the continue; only the value has to be carried over
      // here.
      va = vb;
      continue;
    }
    // va is minus the rate of change before the crossing, so a negative va means the speed was
    // rising and has reached a maximum.
    vFoundLocal(pOut, s, x, va <= 0 ? 0 : 2);
    return;
  }
}

// The mirror image: the last local extreme before t (within 30 hours).
void vPreviousLocalRotary(TC_EXTREME* pOut, RotarySearch& s, U32 t) {
  *pOut = {t, TC_CURRENT_NONE, 0, 0};
  if (t < CURRENT_LIMIT) return;
  const U32 limit = t - CURRENT_LIMIT;
  vSetupRotary(&s, t);
  U32 a = t;
  fixed va = fEvalRotary(&s, a);
  while (va == 0) {
    a -= NUDGE;
    if (a <= limit) return;
    if (bFar(a, s.r)) vSetupRotary(&s, a);
    va = fEvalRotary(&s, a);
  }
  // The condition keeps b = a - STEP_HOUR above the limit, so the subtraction cannot pass below
  // zero.
  for (; a > limit + STEP_HOUR; a -= STEP_HOUR) {
    const U32 b = a - STEP_HOUR;
    if (bFar(b, s.r)) vSetupRotary(&s, b);
    const fixed vb = fEvalRotary(&s, b);
    U32 x = 0;
    if (vb == 0) {
      x = b;
    } else if (!bSameSign(va, vb)) {
      U32 r = s.r;
      x = search_zero(b, vb, a, va, &r, vSetupRotary, fEvalRotary, &s);
    } else {
      va = vb;
      continue;
    }
    // The speed falling after it (a positive value) makes it a maximum.
    vFoundLocal(pOut, s, x, va > 0 ? 0 : 2);
    return;
  }
}

// Whether a direction lies on the flood side of the line through the mean
// of the flood and ebb directions.
bool bFloodSide(const ROTARY_CURRENT* r, SLONG direction) {
  // Directions run 21600 to the turn. With flood 5400 and ebb 16200 the mean is 10800; a direction
  // of 3600 gives 14400 relative to it, the ebb 5400, so they lie in different halves and 3600 is
  // on the flood side. Adding two turns keeps the remainder from going negative.
  const SLONG mean = ((SLONG)r->flood_direction + r->ebb_direction) / 2;
  auto side = [&](SLONG d) { return ((d - mean + 2 * 21600) % 21600) < 10800; };
  // The half holding the ebb direction is the ebb side; its boundary
  // belongs to the flood side.
  const SLONG rel = (direction - mean + 2 * 21600) % 21600;
  if (rel == 0 || rel == 10800) return true;
  return side(direction) != side(r->ebb_direction);
}

void vRotaryRatios(const ROTARY_CURRENT* r, fixed* ratios) {
  // Both axes must be weighted against the same fastest component. With a separate reference for
  // each, their derivatives would be on different scales and could not be added in fEvalRotary.
  const int fastest = min_period_index(search_min_period(&r->pMajor->axis), search_min_period(&r->pMinor->axis));
  compute_component_ratios(&r->pMajor->axis, fastest, ratios);
  compute_component_ratios(&r->pMinor->axis, fastest, ratios + TC_MAX_COMPONENTS);
}

// A stronger local extreme of the candidate's kind within three hours on
// (forward) or back replaces it; the other kind's between are passed over.
void vStrongest(TC_EXTREME* cand, RotarySearch& s, bool forward) {
  U32 from = cand->time;
  for (int look = 0; look < 16; look++) {
    TC_EXTREME x;
    if (forward)
      vNextLocalRotary(&x, s, from + NUDGE);
    else
      vPreviousLocalRotary(&x, s, from - NUDGE);
    if (x.kind == TC_CURRENT_NONE) return;
    if (forward ? x.time > cand->time + STEP_TIDE : x.time + STEP_TIDE < cand->time) return;
    from = x.time;
    if (x.kind != cand->kind) continue;
    if (cand->kind == 0 ? x.value > cand->value : x.value < cand->value) *cand = x;
  }
}

// A maximum is a strongest flood or ebb by the side of its direction, a
// minimum the slack before the side the next maximum lies on.
void vIdentify(TC_EXTREME* pOut, const TC_EXTREME& cand, RotarySearch& s) {
  const ROTARY_CURRENT* r = s.rc;
  if (cand.kind == 0) {
    pOut->kind = bFloodSide(r, cand.direction) ? MAX_FLOOD : MAX_EBB;
  } else {
    TC_EXTREME after;
    // The side is judged from the extreme found from an hour after the minimum on. If there is
    // none, the slack is given as the one before ebb.
    vNextLocalRotary(&after, s, cand.time + STEP_HOUR);
    pOut->kind = after.kind != TC_CURRENT_NONE && bFloodSide(r, after.direction) ? SLACK_BEFORE_FLOOD : SLACK_BEFORE_EBB;
  }
  pOut->time = cand.time;
  pOut->value = cand.value;
  pOut->direction = cand.direction;
}

}  // namespace

void compute_primary_rotary_data(const ROTARY_CURRENT* r, local_tide_data l[2], U32 t) {
  compute_local_tide_data(&r->pMajor->axis, l[0], t);
  compute_local_tide_data(&r->pMinor->axis, l[1], t);
}

void compute_rotary_vector(const ROTARY_CURRENT* r, const local_tide_data l[2], U32 t, SLONG* pSpeed,
                           SLONG* pDirection) {
  const fixed x = sum_components(&r->pMajor->axis, l[0], t);
  const fixed y = sum_components(&r->pMinor->axis, l[1], t);
  SLONG angle = 0;
  fixed length = 0;
  // The major axis is x and the minor axis y, so the angle runs from the major axis toward the
  // minor one.
  cartesian_to_polar(x, y, &angle, &length);
  *pSpeed = round_fixed_to_int(length);
  if (*pSpeed == 0) {
    *pDirection = 0;
    return;
  }
  // The angle is a 16-bit fraction of a turn, so its product with 21600 is already a fixed-point
  // direction: 16384 gives 5400. Added to a reference of 18000 this makes 23400, which the
  // reduction brings to 1800.
  SLONG d = r->reference_direction + round_fixed_to_int(fixed_multiply_int(angle, 21600));
  while (d >= 21600) d -= 21600;
  *pDirection = d;
}

void compute_primary_rotary(const ROTARY_CURRENT* r, U32 t, SLONG* pSpeed, SLONG* pDirection) {
  local_tide_data l[2];
  compute_primary_rotary_data(r, l, t);
  compute_rotary_vector(r, l, t, pSpeed, pDirection);
}

// Names the current that runs until the given event: flood holds up to a strongest flood and up to
// the slack before ebb, ebb up to the other two. An absent event gives NOCURR.
int identify_rotary(int kind) {
  switch (kind) {
    case MAX_FLOOD:
    case SLACK_BEFORE_EBB: return FLOOD_CURRENT;
    case MAX_EBB:
    case SLACK_BEFORE_FLOOD: return EBB_CURRENT;
    default: return NOCURR;
  }
}

// The search begins three hours before t, so that an extreme shortly after t is weighed against a
// stronger one shortly before it and is passed over if it belongs to that one. Candidates are then
// taken in turn until one lies strictly after t.
void next_primary_rotary(TC_EXTREME* pOut, const ROTARY_CURRENT* r, U32 t, fixed* ratios) {
  *pOut = {t, TC_CURRENT_NONE, 0, 0};
  RotarySearch s{};
  s.rc = r;
  s.ratios = ratios;
  vRotaryRatios(r, ratios);
  // The start of the search lies before t, and an earlier t would take the subtraction below zero.
  if (t < 11400) return;
  TC_EXTREME cand;
  vNextLocalRotary(&cand, s, t - 11400 + NUDGE);
  if (cand.kind == TC_CURRENT_NONE) return;
  for (int guard = 0; guard < 64; guard++) {
    vStrongest(&cand, s, true);
    if (cand.time > t) break;
    TC_EXTREME next;
    vNextLocalRotary(&next, s, cand.time + NUDGE);
    if (next.kind == TC_CURRENT_NONE) return;
    cand = next;
  }
  // The loop can also end by its count, so the candidate's time is tested again before it is
  // accepted.
  if (cand.time <= t) return;
  vIdentify(pOut, cand, s);
}

void search_next_rotary_extreme(TC_EXTREME* pOut, const ROTARY_CURRENT* r, U32 t, fixed* ratios) {
  next_primary_rotary(pOut, r, t, ratios);
}

void search_previous_rotary_extreme(TC_EXTREME* pOut, const ROTARY_CURRENT* r, U32 t, fixed* ratios) {
  *pOut = {t, TC_CURRENT_NONE, 0, 0};
  RotarySearch s{};
  s.rc = r;
  s.ratios = ratios;
  vRotaryRatios(r, ratios);
  if (t > 0xFFFFFFFFu - 11400) return;
  TC_EXTREME cand;
  // Mirrors next_primary_rotary: the search starts three hours after t and walks back until a
  // candidate lies strictly before t.
  vPreviousLocalRotary(&cand, s, t + 11400 - NUDGE);
  if (cand.kind == TC_CURRENT_NONE) return;
  for (int guard = 0; guard < 64; guard++) {
    vStrongest(&cand, s, false);
    if (cand.time < t) break;
    TC_EXTREME previous;
    vPreviousLocalRotary(&previous, s, cand.time - NUDGE);
    if (previous.kind == TC_CURRENT_NONE) return;
    cand = previous;
  }
  if (cand.time >= t) return;
  vIdentify(pOut, cand, s);
}

ERRORCODE TC_compute_primary_rotary_array(const ROTARY_CURRENT* r, S64 start, U32 step, int count, CURRENT* pOut,
                                          TC_WORK* w) {
  if (count <= 0) return ERR_SUCCESS;
  // The major axis supplies the clock shift for the whole station.
  const SLONG shift = r->pMajor->axis.local_shift;
  U32 e0 = 0;
  if (!tc_bEngineSpan(start, step, count, shift, &e0)) return ERR_TC_OUT_OF_TABLES;
  TC_EXTREME event;
  next_primary_rotary(&event, r, e0, w->ratios);
  for (int k = 0; k < count; k++) {
    const U32 t = e0 + (U32)k * step;
    // The event found stays valid for every sample up to its time, so a new search runs only when
    // a sample has passed it. Once a search finds nothing, the remaining samples keep NOCURR as
    // their type.
    if (event.kind != TC_CURRENT_NONE && t > event.time) next_primary_rotary(&event, r, t, w->ratios);
    SLONG speed = 0, direction = 0;
    compute_primary_rotary(r, t, &speed, &direction);
    pOut[k].Type = (UCHAR)identify_rotary(event.kind);
    pOut[k].Time = tc_s32Clock(start + (S64)k * step);
    pOut[k].Direction = speed < 100 ? 0 : direction;
    pOut[k].Intensity = speed * TC_MM;
  }
  return ERR_SUCCESS;
}

ERRORCODE TC_next_primary_rotaries(const ROTARY_CURRENT* r, S64 start, CURRENT* pOut, int count, TC_WORK* w) {
  const SLONG shift = r->pMajor->axis.local_shift;
  U32 t = 0;
  if (!tc_bEngineTime(start, shift, &t)) return ERR_TC_OUT_OF_TABLES;
  for (int k = 0; k < count; k++) {
    TC_EXTREME x;
    next_primary_rotary(&x, r, t, w->ratios);
    if (x.kind == TC_CURRENT_NONE) {
      for (; k < count; k++) pOut[k] = {NOCURR, 0, 0, 0};
      break;
    }
    // The speed and direction were computed when the extreme was found, so they are used as they
    // stand. The direction is dropped below 100 units, as in the array function.
    pOut[k] = {(UCHAR)x.kind, tc_s32Clock(s64Request(x.time, shift)), x.value <= 99 ? 0.0 : (double)x.direction,
               x.value * TC_MM};
    // An hour past the event, so that the next search does not return the same one.
    t = x.time + STEP_HOUR;
  }
  return ERR_SUCCESS;
}
