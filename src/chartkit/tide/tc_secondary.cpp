// Secondary tide, reversing-current and rotary-current stations: a ring of
// 12 extremes of the primary around the predicted instant, each shifted in
// time by a correction that grows with its size, the envelope of their
// values, and every instant mapped back to the primary's time scale
// between two anchors, its value scaled by corrections interpolated by its
// size (a rotary station's direction is carried onto the arc between its
// own flood and ebb directions).
//
// What differs between the three uses is one row of WindowUse: the
// primary's extreme searches, the test for a missing extreme, the
// secondary time of an extreme, the slack search and the step between
// searches. The ring lives on the caller's stack; its indexes are always
// taken modulo 12; a missing extreme stops it from sliding (the results
// then rest on the last complete ring) and every slide, search and walk is
// bounded by a count.
#include <string.h>

#include <algorithm>

#include "chartkit/tide/tc_noaa.h"

namespace {

constexpr int SLOTS = 12;
constexpr U32 TIDE_STEP = 10800, CURRENT_STEP = 3600;
constexpr SLONG FULL_TURN = 21600, HALF_TURN = 10800;  // minutes of arc

struct Slot {
  U32 primary, secondary;
  int kind;
  SLONG value, direction;
};

struct Window;

// One use of the ring: its searches of the primary, its missing-extreme
// test, the secondary time of a slot, its slack search, the step between
// searches, and whether an instant maps between the slack and the
// extremes (reversing currents) or between the extremes alone.
struct WindowUse {
  void (*search_next)(const Window& w, U32 t, TC_EXTREME* pOut);
  void (*search_previous)(const Window& w, U32 t, TC_EXTREME* pOut);
  bool (*is_null)(const TC_EXTREME* e);
  void (*secondary_time)(Window& w, Slot& s);
  void (*slack_search)(Window& w);
  U32 step;
  bool slackAnchors;
};

struct Window {
  Slot s[SLOTS];
  int next, prev;
  SLONG minimum, maximum;
  U32 slackPrimary, slackSecondary;
  const WindowUse* use;
  const SECONDARY_STATION* tide;
  const SECONDARY_CURRENT* current;
  fixed* ratios;
  // The primary's local data for the values (two sets for a rotary
  // primary) and their time.
  local_tide_data l[2];
  U32 r;
  bool fresh;
};

int nMod(int i) { return ((i % SLOTS) + SLOTS) % SLOTS; }

TC_EXTREME xOf(const Slot& s) { return {s.primary, s.kind, s.value, s.direction}; }

bool bNull(const Window& w, const Slot& s) {
  const TC_EXTREME x = xOf(s);
  return w.use->is_null(&x);
}

U32 u32Shifted(U32 t, S64 offset) { return (U32)std::clamp<S64>((S64)t + offset, 0, 0xFFFFFFFFLL); }

// round(f * v) for a fraction f (0 .. 1.0) and an integer v of any size.
SLONG lScaled(fixed f, S64 v) {
  const S64 p = (S64)f * v;
  return (SLONG)(p >= 0 ? (p + 0x8000) >> 16 : -((0x8000 - p) >> 16));
}

fixed fWeight(const Window& w, SLONG v) { return tc_secondary_weight(w.minimum, w.maximum, v); }

// ---- The rows of the three uses -------------------------------------------------------------

void vNextTide(const Window& w, U32 t, TC_EXTREME* x) { search_next_tide_extreme(x, w.tide->pPrimary, t, w.ratios); }
void vPreviousTide(const Window& w, U32 t, TC_EXTREME* x) {
  search_previous_tide_extreme(x, w.tide->pPrimary, t, w.ratios);
}
void vNextCurrent(const Window& w, U32 t, TC_EXTREME* x) {
  search_next_current_extreme(x, w.current->pPrimary, t, w.ratios);
}
void vPreviousCurrent(const Window& w, U32 t, TC_EXTREME* x) {
  search_previous_current_extreme(x, w.current->pPrimary, t, w.ratios);
}
void vNextRotary(const Window& w, U32 t, TC_EXTREME* x) {
  search_next_rotary_extreme(x, w.current->pRotary, t, w.ratios);
}
void vPreviousRotary(const Window& w, U32 t, TC_EXTREME* x) {
  search_previous_rotary_extreme(x, w.current->pRotary, t, w.ratios);
}

void compute_secondary_tide_time(Window& w, Slot& s) {
  const SECONDARY_STATION& t = *w.tide;
  const fixed f = fWeight(w, s.value);
  s.secondary = u32Shifted(s.primary, t.lw_time_offset + lScaled(f, (S64)t.hw_time_offset - t.lw_time_offset));
}

void compute_secondary_current_time(Window& w, Slot& s) {
  const SECONDARY_CURRENT& c = *w.current;
  const S64 mean = ((S64)c.slack_before_flood + c.slack_before_ebb) / 2;
  const bool flood = s.kind == 0;
  const S64 v = flood ? s.value : -(S64)s.value, a = flood ? w.maximum : -(S64)w.minimum;
  const S64 d = flood ? c.flood_time : c.ebb_time;
  S64 offset = d;
  if (v < a && a > 0) offset = mean + (v >= 0 ? lScaled(fixed_long_ratio((U32)v, (U32)a), d - mean) : 0);
  s.secondary = u32Shifted(s.primary, offset);
}

void vRotaryTime(Window& w, Slot& s) {
  const TC_EXTREME x = xOf(s);
  s.secondary = compute_secondary_rotary_time(w.current, w.minimum, w.maximum, &x);
}

void search_current_slack(Window& w) {
  const Slot &p = w.s[w.prev], &n = w.s[w.next];
  TC_EXTREME x;
  next_primary_current(&x, w.current->pPrimary, p.primary + 300, w.ratios);
  if (x.kind == SLACK_BEFORE_FLOOD || x.kind == SLACK_BEFORE_EBB) {
    w.slackPrimary = x.time;
    const SLONG off = x.kind == SLACK_BEFORE_FLOOD ? w.current->slack_before_flood : w.current->slack_before_ebb;
    w.slackSecondary = u32Shifted(x.time, off);
  } else {
    w.slackPrimary = p.primary + (n.primary - p.primary) / 2;
    w.slackSecondary = p.secondary + (n.secondary - p.secondary) / 2;
  }
}

void skip_slack_search(Window&) {}

const WindowUse TIDES = {vNextTide,          vPreviousTide, is_null_tide_extreme, compute_secondary_tide_time,
                         skip_slack_search, TIDE_STEP,     false};
const WindowUse CURRENTS = {vNextCurrent,         vPreviousCurrent, is_null_tide_extreme, compute_secondary_current_time,
                            search_current_slack, CURRENT_STEP,     true};
const WindowUse ROTARIES = {vNextRotary,       vPreviousRotary, is_null_rotary_extreme, vRotaryTime,
                            skip_slack_search, CURRENT_STEP,    false};

// ---- The ring -------------------------------------------------------------------------------

void vSearch(const Window& w, bool forward, U32 t, Slot* pOut) {
  TC_EXTREME x;
  (forward ? w.use->search_next : w.use->search_previous)(w, t, &x);
  *pOut = {x.time, x.time, x.kind, x.value, x.direction};
}

void vSecondaryTime(Window& w, Slot& s) {
  if (bNull(w, s)) {
    s.secondary = s.primary;
    return;
  }
  w.use->secondary_time(w, s);
}

void update_extremes(Window& w, U32 t) {
  const int n = w.next, o = nMod(n + 6), newest = nMod(n + 5);
  bool any = false;
  for (int k = 1; k <= 10; k++) {
    const Slot& s = w.s[nMod(o + k)];
    if (bNull(w, s)) continue;
    if (!any) w.minimum = w.maximum = s.value;
    any = true;
    w.minimum = std::min(w.minimum, s.value);
    w.maximum = std::max(w.maximum, s.value);
  }
  if (!any) w.minimum = w.maximum = 0;
  const U32 sn = w.s[n].secondary, sp = w.s[w.prev].secondary;
  fixed j = 32768;
  if (sn != sp) {
    const S64 left = std::clamp<S64>((S64)sn - t, 0, (S64)sn - sp);
    j = sn > sp ? fixed_long_ratio((U32)left, sn - sp) : 32768;
  }
  const Slot &old = w.s[o], &neu = w.s[newest];
  if (!bNull(w, old)) {
    if (old.value > w.maximum) w.maximum = old.value + lScaled(j, (S64)w.maximum - old.value);
    if (old.value < w.minimum) w.minimum = old.value + lScaled(j, (S64)w.minimum - old.value);
  }
  if (!bNull(w, neu)) {
    if (neu.value > w.maximum) w.maximum += lScaled(j, (S64)neu.value - w.maximum);
    if (neu.value < w.minimum) w.minimum += lScaled(j, (S64)neu.value - w.minimum);
  }
}

// One slide: the oldest slot becomes the next extreme after the newest;
// false when the newest is missing.
bool bSlide(Window& w) {
  const int o = nMod(w.next + 6), newest = nMod(w.next + 5);
  if (bNull(w, w.s[newest])) return false;
  vSearch(w, true, w.s[newest].primary + w.use->step, &w.s[o]);
  w.next = nMod(w.next + 1);
  w.prev = nMod(w.prev + 1);
  vSecondaryTime(w, w.s[o]);
  w.use->slack_search(w);
  return true;
}

void vSlideTo(Window& w, U32 t) {
  for (int guard = 0; guard < 64 && w.s[w.next].secondary < t; guard++)
    if (!bSlide(w)) break;
}

void load_extremes_array(Window& w, U32 t) {
  const U32 step = w.use->step;
  w.next = 6;
  w.prev = 5;
  vSearch(w, false, t, &w.s[5]);
  for (int k = 4; k >= 0; k--) {
    if (bNull(w, w.s[k + 1])) {
      w.s[k] = w.s[k + 1];
      continue;
    }
    vSearch(w, false, w.s[k + 1].primary - step, &w.s[k]);
  }
  for (int k = 6; k < SLOTS; k++) {
    if (bNull(w, w.s[k - 1]) && k > 6) {
      w.s[k] = w.s[k - 1];
      continue;
    }
    vSearch(w, true, w.s[k - 1].primary + step, &w.s[k]);
  }
  while (w.next < SLOTS - 1 && w.s[w.next].primary < t) w.next++;
  w.prev = w.next - 1;
  update_extremes(w, t);
  for (Slot& s : w.s) vSecondaryTime(w, s);
  while (w.next > 1 && t < w.s[w.next - 1].secondary) w.next--;
  w.prev = w.next - 1;
  w.use->slack_search(w);
  vSlideTo(w, t);
  update_extremes(w, t);
  w.fresh = true;
}

// The primary's time of a secondary time, between the anchors.
U32 u32Primary(const Window& w, U32 t) {
  U32 p0 = w.s[w.prev].primary, s0 = w.s[w.prev].secondary, p1 = w.s[w.next].primary, s1 = w.s[w.next].secondary;
  if (w.use->slackAnchors) {
    if (t < w.slackSecondary) {
      p1 = w.slackPrimary;
      s1 = w.slackSecondary;
    } else {
      p0 = w.slackPrimary;
      s0 = w.slackSecondary;
    }
  }
  if (s1 == s0) return p0 - 1;
  return (U32)((S64)p0 + ((S64)t - s0) * ((S64)p1 - p0) / ((S64)s1 - s0));
}

// The primary's local data at p, refreshed once p has moved more than
// 1800 s from their time.
void vRefresh(Window& w, U32 p) {
  if (!w.fresh && (p > w.r ? p - w.r : w.r - p) <= TC_REFRESH) return;
  if (w.use == &ROTARIES)
    compute_primary_rotary_data(w.current->pRotary, w.l, p);
  else
    compute_local_tide_data(w.tide != nullptr ? w.tide->pPrimary : &w.current->pPrimary->axis, w.l[0], p);
  w.r = p;
  w.fresh = false;
}

SLONG lPrimaryValue(Window& w, U32 p) {
  vRefresh(w, p);
  if (w.tide != nullptr) return round_fixed_to_int(sum_components(w.tide->pPrimary, w.l[0], p));
  return compute_primary_current(w.current->pPrimary, p);
}

// The corrected value of a primary value with the weight of its size.
SLONG lCorrected(const Window& w, SLONG v) {
  const fixed f = fWeight(w, v);
  fixed lowRatio, highRatio;
  SLONG lowOffset, highOffset;
  if (w.tide != nullptr) {
    lowRatio = w.tide->lw_ratio, highRatio = w.tide->hw_ratio;
    lowOffset = w.tide->lw_height_offset, highOffset = w.tide->hw_height_offset;
  } else {
    lowRatio = w.current->ebb_ratio, highRatio = w.current->flood_ratio;
    lowOffset = w.current->ebb_speed_offset, highOffset = w.current->flood_speed_offset;
  }
  const fixed ratio = lowRatio + fixed_multiply(f, highRatio - lowRatio);
  return lScaled(ratio, v) + lScaled(f, (S64)highOffset - lowOffset) + lowOffset;
}

SLONG lValueAt(Window& w, U32 t) {
  vSlideTo(w, t);
  update_extremes(w, t);
  return lCorrected(w, lPrimaryValue(w, u32Primary(w, t)));
}

// The secondary current as a function for the zero search.
struct SecondaryZero {
  Window* w;
};
void vSetupSecondary(void* ctx, U32) { static_cast<SecondaryZero*>(ctx)->w->fresh = true; }
fixed fEvalSecondary(void* ctx, U32 t) { return int_to_fixed(lValueAt(*static_cast<SecondaryZero*>(ctx)->w, t)); }

// ---- Rotary currents ------------------------------------------------------------------------

bool bSlack(int kind) { return kind == SLACK_BEFORE_FLOOD || kind == SLACK_BEFORE_EBB; }

SLONG lArc(SLONG minutes) { return ((minutes % FULL_TURN) + FULL_TURN) % FULL_TURN; }

// The size fraction of a rotary speed inside the envelope.
fixed fRotaryFraction(SLONG minimum, SLONG maximum, SLONG speed) {
  if (maximum <= minimum) return 32768;
  if (speed <= minimum) return 0;
  if (speed >= maximum) return 65536;
  return fixed_long_ratio((U32)((S64)speed - minimum), (U32)((S64)maximum - minimum));
}

// The direction at the ring's position: between the strongest currents
// before and after it (past a slack on either side, so that the direction
// runs on through a slack rather than jumping there).
SLONG lRingDirection(const Window& w, SLONG a) {
  const Slot& n = w.s[w.next];
  if (bNull(w, n)) return HALF_TURN;
  const Slot& after = bSlack(n.kind) ? w.s[nMod(w.next + 1)] : n;
  const Slot& p = w.s[w.prev];
  const Slot& before = bSlack(p.kind) ? w.s[nMod(w.prev - 1)] : p;
  const TC_EXTREME x0 = xOf(before), x1 = xOf(after);
  return secondary_rotary_direction(w.current, &x0, &x1, a);
}

// The primary's vector at the primary time of t and the corrected speed
// and direction.
void vRotaryAt(Window& w, U32 t, SLONG* pSpeed, SLONG* pDirection) {
  vSlideTo(w, t);
  update_extremes(w, t);
  const U32 p = u32Primary(w, t);
  vRefresh(w, p);
  SLONG speed = 0, a = 0;
  compute_rotary_vector(w.current->pRotary, w.l, p, &speed, &a);
  *pSpeed = interpolate_rotary_data(w.current, w.minimum, w.maximum, w.s[w.next].kind, speed);
  *pDirection = lRingDirection(w, a);
}

void compute_secondary_rotary_array(Window& w, U32 t, U32 step, int n, S64 start, CURRENT* pOut) {
  for (int k = 0; k < n; k++) {
    SLONG speed = 0, direction = 0;
    vRotaryAt(w, t + (U32)k * step, &speed, &direction);
    const SLONG magnitude = speed < 0 ? -speed : speed;
    pOut[k].Type = (UCHAR)identify_rotary(w.s[w.next].kind);
    pOut[k].Time = tc_s32Clock(start + (S64)k * step);
    pOut[k].Direction = magnitude < 100 ? 0 : direction;
    pOut[k].Intensity = speed * TC_MM;
  }
}

bool bRotaryStation(const SECONDARY_CURRENT* s) {
  return s != nullptr && s->pRotary != nullptr && s->pRotary->pMajor != nullptr && s->pRotary->pMinor != nullptr;
}

// A secondary station's window of extremes (tides, or a current's as use
// says) loaded around engine time t.
void vOpenWindow(Window& w, const WindowUse* use, const SECONDARY_STATION* tide, const SECONDARY_CURRENT* current,
                 fixed* ratios, U32 t) {
  w.use = use;
  w.tide = tide;
  w.current = current;
  w.ratios = ratios;
  load_extremes_array(w, t);
}

}  // namespace

fixed tc_secondary_weight(SLONG minimum, SLONG maximum, SLONG v) {
  if (v >= maximum) return 65536;
  if (v <= minimum) return 0;
  if (v < 0) return 32768 - fixed_long_ratio((U32)(-(S64)v), (U32)(-2 * (S64)minimum));
  return 32768 + fixed_long_ratio((U32)v, (U32)(2 * (S64)maximum));
}

U32 compute_secondary_rotary_time(const SECONDARY_CURRENT* s, SLONG minimum, SLONG maximum, const TC_EXTREME* x) {
  const S64 slacks = ((S64)s->slack_before_flood + s->slack_before_ebb) / 2;
  const S64 strongest = ((S64)s->flood_time + s->ebb_time) / 2;
  S64 base = strongest, spread = 0;
  switch (x->kind) {
    case MAX_FLOOD: base = slacks, spread = s->flood_time - base; break;
    case MAX_EBB: base = slacks, spread = s->ebb_time - base; break;
    case SLACK_BEFORE_FLOOD: base = s->slack_before_flood, spread = strongest - base; break;
    case SLACK_BEFORE_EBB: base = s->slack_before_ebb, spread = strongest - base; break;
    default: break;
  }
  return u32Shifted(x->time, base + lScaled(fRotaryFraction(minimum, maximum, x->value), spread));
}

SLONG interpolate_rotary_data(const SECONDARY_CURRENT* s, SLONG minimum, SLONG maximum, int kind, SLONG speed) {
  const fixed f = fRotaryFraction(minimum, maximum, speed);
  fixed g = 32768;
  if (kind == MAX_FLOOD || kind == SLACK_BEFORE_EBB) g = 32768 + f / 2;
  if (kind == MAX_EBB || kind == SLACK_BEFORE_FLOOD) g = 32768 - f / 2;
  const fixed ratio = fixed_clamp((S64)s->ebb_ratio + lScaled(g, (S64)s->flood_ratio - s->ebb_ratio));
  const S64 v = (S64)s->ebb_speed_offset + lScaled(g, (S64)s->flood_speed_offset - s->ebb_speed_offset) +
                lScaled(ratio, speed);
  return (SLONG)std::clamp<S64>(v, INT32_MIN, INT32_MAX);
}

SLONG secondary_rotary_direction(const SECONDARY_CURRENT* s, const TC_EXTREME* before, const TC_EXTREME* after,
                                 SLONG a) {
  if (before == nullptr || after == nullptr || is_null_rotary_extreme(before) || is_null_rotary_extreme(after))
    return HALF_TURN;
  const SLONG e = lArc(before->direction), d = lArc(after->direction), x = lArc(a);
  // The secondary's direction of each end's kind (a slack's is the ebb's).
  const SLONG from = lArc(before->kind == MAX_FLOOD ? s->flood_direction : s->ebb_direction);
  const SLONG to = lArc(after->kind == MAX_FLOOD ? s->flood_direction : s->ebb_direction);
  // The primary turns the way round from e to d that passes a.
  const SLONG ahead = lArc(d - e), passed = lArc(x - e);
  const bool clockwise = passed <= ahead;
  const SLONG arc = clockwise ? ahead : lArc(e - d), along = clockwise ? passed : lArc(e - x);
  const fixed f = arc == 0 ? 0 : fixed_long_ratio((U32)std::min(along, arc), (U32)arc);
  const SLONG span = clockwise ? lArc(to - from) : lArc(from - to);
  const SLONG moved = lScaled(f, span);
  return lArc(clockwise ? from + moved : from - moved);
}

ERRORCODE TC_compute_secondary_tide_array(const SECONDARY_STATION* s, S64 start, U32 step, int count, TIDE* pOut,
                                          TC_WORK* work) {
  if (count <= 0) return ERR_SUCCESS;
  const SLONG shift = s->pPrimary->local_shift;
  U32 e0 = 0;
  if (!tc_bEngineSpan(start, step, count, shift, &e0)) return ERR_TC_OUT_OF_TABLES;
  Window w{};
  vOpenWindow(w, &TIDES, s, nullptr, work->ratios, e0);
  SLONG previous = 0;
  for (int k = 0; k < count; k++) {
    const SLONG h = lValueAt(w, e0 + (U32)k * step);
    pOut[k] = {(UCHAR)(k > 0 && previous < h ? RISING : FALLING), tc_s32Clock(start + (S64)k * step), h * TC_MM};
    previous = h;
  }
  if (count >= 2) {
    pOut[0].Type = pOut[1].Type;
  } else {
    const Slot& n = w.s[w.next];
    pOut[0].Type = n.kind == 1 ? FALLING : RISING;
  }
  return ERR_SUCCESS;
}

ERRORCODE TC_next_secondary_tides(const SECONDARY_STATION* s, S64 start, TIDE* pOut, int count, TC_WORK* work) {
  const SLONG shift = s->pPrimary->local_shift;
  U32 t = 0;
  if (!tc_bEngineTime(start, shift, &t)) return ERR_TC_OUT_OF_TABLES;
  Window w{};
  vOpenWindow(w, &TIDES, s, nullptr, work->ratios, t);
  for (int k = 0; k < count; k++) {
    const Slot n = w.s[w.next];
    if (bNull(w, n)) {
      for (; k < count; k++) pOut[k] = {NOTIDE, 0, 0};
      break;
    }
    update_extremes(w, n.secondary);
    pOut[k] = {(UCHAR)n.kind, tc_s32Clock((S64)n.secondary + shift + (S64)TC_EPOCH_1970), lCorrected(w, n.value) * TC_MM};
    const U32 before = w.s[w.next].secondary;
    vSlideTo(w, n.secondary + TIDE_STEP);
    if (w.s[w.next].secondary == before && !bSlide(w)) {
      for (k++; k < count; k++) pOut[k] = {NOTIDE, 0, 0};
      break;
    }
  }
  return ERR_SUCCESS;
}

ERRORCODE TC_compute_secondary_current_array(const SECONDARY_CURRENT* s, S64 start, U32 step, int count,
                                             CURRENT* pOut, TC_WORK* work) {
  if (count <= 0) return ERR_SUCCESS;
  const SLONG shift = s->pPrimary->axis.local_shift;
  U32 e0 = 0;
  if (!tc_bEngineSpan(start, step, count, shift, &e0)) return ERR_TC_OUT_OF_TABLES;
  Window w{};
  vOpenWindow(w, &CURRENTS, nullptr, s, work->ratios, e0);
  for (int k = 0; k < count; k++) {
    const SLONG v = lValueAt(w, e0 + (U32)k * step);
    const SLONG magnitude = v < 0 ? -v : v;
    pOut[k].Type = v >= 0 ? FLOOD_CURRENT : EBB_CURRENT;
    pOut[k].Time = tc_s32Clock(start + (S64)k * step);
    pOut[k].Intensity = v * TC_MM;
    pOut[k].Direction = magnitude < 100 ? 0 : (v >= 0 ? s->flood_direction : s->ebb_direction);
  }
  return ERR_SUCCESS;
}

ERRORCODE TC_next_secondary_currents(const SECONDARY_CURRENT* s, S64 start, CURRENT* pOut, int count, TC_WORK* work) {
  const SLONG shift = s->pPrimary->axis.local_shift;
  U32 t = 0;
  if (!tc_bEngineTime(start, shift, &t)) return ERR_TC_OUT_OF_TABLES;
  Window w{};
  vOpenWindow(w, &CURRENTS, nullptr, s, work->ratios, t);
  SLONG lastValue = 0;
  U32 lastTime = 0;
  bool any = false;
  int k = 0;
  for (int guard = 0; guard < 4 * count + 8 && k < count; guard++) {
    const Slot n = w.s[w.next];
    if (bNull(w, n)) break;
    update_extremes(w, n.secondary);
    const bool strongest = n.kind == 0 || n.kind == 1;
    const SLONG v = strongest ? lCorrected(w, n.value) : 0;
    if (any && strongest && ((lastValue < 0) != (v < 0)) && n.secondary > lastTime) {
      // The slack between the two: the zero of the secondary current.
      Window z = w;
      SecondaryZero ctx{&z};
      U32 r = lastTime;
      z.fresh = true;
      const fixed d0 = int_to_fixed(lValueAt(z, lastTime)), d1 = int_to_fixed(lValueAt(z, n.secondary));
      U32 x = lastTime + (n.secondary - lastTime) / 2;
      if (!fixed_same_sign(d0, d1)) x = search_zero(lastTime, d0, n.secondary, d1, &r, vSetupSecondary, fEvalSecondary, &ctx);
      pOut[k++] = {(UCHAR)(n.kind == 0 ? SLACK_BEFORE_FLOOD : SLACK_BEFORE_EBB),
                   tc_s32Clock((S64)x + shift + (S64)TC_EPOCH_1970), -1.0, 0.0};
      if (k >= count) break;
    }
    pOut[k].Type = (UCHAR)(n.kind == 0 ? MAX_FLOOD : n.kind == 1 ? MAX_EBB : NOCURR);
    pOut[k].Time = tc_s32Clock((S64)n.secondary + shift + (S64)TC_EPOCH_1970);
    pOut[k].Intensity = v * TC_MM;
    pOut[k].Direction = !strongest || (v < 0 ? -v : v) < 100 ? 0 : (v >= 0 ? s->flood_direction : s->ebb_direction);
    k++;
    if (strongest) {
      lastValue = v;
      lastTime = n.secondary;
      any = true;
    }
    const U32 before = w.s[w.next].secondary;
    vSlideTo(w, n.secondary + CURRENT_STEP);
    if (w.s[w.next].secondary == before && !bSlide(w)) break;
  }
  for (; k < count; k++) pOut[k] = {NOCURR, 0, 0, 0};
  return ERR_SUCCESS;
}

ERRORCODE TC_compute_secondary_rotary_array(const SECONDARY_CURRENT* s, S64 start, U32 step, int count,
                                            CURRENT* pOut, TC_WORK* work) {
  if (count <= 0) return ERR_SUCCESS;
  if (!bRotaryStation(s)) return ERR_TC_NO_ARGUMENT;
  const SLONG shift = s->pRotary->pMajor->axis.local_shift;
  U32 e0 = 0;
  if (!tc_bEngineSpan(start, step, count, shift, &e0)) return ERR_TC_OUT_OF_TABLES;
  Window w{};
  vOpenWindow(w, &ROTARIES, nullptr, s, work->ratios, e0);
  compute_secondary_rotary_array(w, e0, step, count, start, pOut);
  return ERR_SUCCESS;
}

ERRORCODE TC_next_secondary_rotaries(const SECONDARY_CURRENT* s, S64 start, CURRENT* pOut, int count, TC_WORK* work) {
  if (!bRotaryStation(s)) return ERR_TC_NO_ARGUMENT;
  const SLONG shift = s->pRotary->pMajor->axis.local_shift;
  U32 t = 0;
  if (!tc_bEngineTime(start, shift, &t)) return ERR_TC_OUT_OF_TABLES;
  Window w{};
  vOpenWindow(w, &ROTARIES, nullptr, s, work->ratios, t);
  int k = 0;
  while (k < count) {
    const Slot n = w.s[w.next];
    if (bNull(w, n)) break;
    update_extremes(w, n.secondary);
    const SLONG v = interpolate_rotary_data(s, w.minimum, w.maximum, n.kind, n.value);
    const SLONG magnitude = v < 0 ? -v : v;
    pOut[k].Type = (UCHAR)n.kind;
    pOut[k].Time = tc_s32Clock((S64)n.secondary + shift + (S64)TC_EPOCH_1970);
    pOut[k].Direction = magnitude <= 99 ? 0.0 : (double)lRingDirection(w, n.direction);
    pOut[k].Intensity = v * TC_MM;
    k++;
    const U32 before = w.s[w.next].secondary;
    vSlideTo(w, n.secondary + CURRENT_STEP);
    if (w.s[w.next].secondary == before && !bSlide(w)) break;
  }
  for (; k < count; k++) pOut[k] = {NOCURR, 0, 0, 0};
  return ERR_SUCCESS;
}
