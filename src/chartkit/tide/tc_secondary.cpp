// Secondary tide and reversing-current stations: a ring of 12 extremes of
// the primary around the predicted instant, each shifted in time by a
// correction that grows with its size, the envelope of their values, and
// every instant mapped back to the primary's time scale between two
// anchors, its value scaled by corrections interpolated by its size.
//
// The ring lives on the caller's stack; its indexes are always taken
// modulo 12; a missing extreme stops it from sliding (the results then
// rest on the last complete ring) and every slide, search and walk is
// bounded by a count.
#include <string.h>

#include <algorithm>

#include "chartkit/tide/tc_noaa.h"

namespace {

constexpr int SLOTS = 12;
constexpr U32 TIDE_STEP = 10800, CURRENT_STEP = 3600;

struct Slot {
  U32 primary, secondary;
  int kind;
  SLONG value;
};

struct Window {
  Slot s[SLOTS];
  int next, prev;
  SLONG minimum, maximum;
  U32 slackPrimary, slackSecondary;
  U32 step;
  const SECONDARY_STATION* tide;
  const SECONDARY_CURRENT* current;
  fixed* ratios;
  // The primary's local data for the values and their time.
  local_tide_data l;
  U32 r;
  bool fresh;
};

int nMod(int i) { return ((i % SLOTS) + SLOTS) % SLOTS; }

bool bNull(const Slot& s) { return s.kind == TC_EXTREME_NONE || s.kind == TC_CURRENT_NONE; }

const HARMONIC_STATION* pPrimaryStation(const Window& w) {
  return w.tide != nullptr ? w.tide->pPrimary : &w.current->pPrimary->axis;
}

void vSearch(const Window& w, bool forward, U32 t, Slot* pOut) {
  TC_EXTREME x;
  if (w.tide != nullptr) {
    if (forward)
      search_next_tide_extreme(&x, w.tide->pPrimary, t, w.ratios);
    else
      search_previous_tide_extreme(&x, w.tide->pPrimary, t, w.ratios);
  } else if (forward) {
    search_next_current_extreme(&x, w.current->pPrimary, t, w.ratios);
  } else {
    search_previous_current_extreme(&x, w.current->pPrimary, t, w.ratios);
  }
  *pOut = {x.time, x.time, x.kind, x.value};
}

fixed fWeight(const Window& w, SLONG v) { return tc_secondary_weight(w.minimum, w.maximum, v); }

// round(f * v) for a fraction f (0 .. 1.0) and an integer v of any size.
SLONG lScaled(fixed f, S64 v) {
  const S64 p = (S64)f * v;
  return (SLONG)(p >= 0 ? (p + 0x8000) >> 16 : -((0x8000 - p) >> 16));
}

void vUpdate(Window& w, U32 t) {
  const int n = w.next, o = nMod(n + 6), newest = nMod(n + 5);
  bool any = false;
  for (int k = 1; k <= 10; k++) {
    const Slot& s = w.s[nMod(o + k)];
    if (bNull(s)) continue;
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
  if (!bNull(old)) {
    if (old.value > w.maximum) w.maximum = old.value + lScaled(j, (S64)w.maximum - old.value);
    if (old.value < w.minimum) w.minimum = old.value + lScaled(j, (S64)w.minimum - old.value);
  }
  if (!bNull(neu)) {
    if (neu.value > w.maximum) w.maximum += lScaled(j, (S64)neu.value - w.maximum);
    if (neu.value < w.minimum) w.minimum += lScaled(j, (S64)neu.value - w.minimum);
  }
}

void vSecondaryTime(Window& w, Slot& s) {
  if (bNull(s)) {
    s.secondary = s.primary;
    return;
  }
  S64 offset = 0;
  if (w.tide != nullptr) {
    const fixed f = fWeight(w, s.value);
    offset = w.tide->lw_time_offset + lScaled(f, (S64)w.tide->hw_time_offset - w.tide->lw_time_offset);
  } else {
    const SECONDARY_CURRENT& c = *w.current;
    const S64 mean = ((S64)c.slack_before_flood + c.slack_before_ebb) / 2;
    const bool flood = s.kind == 0;
    const S64 v = flood ? s.value : -(S64)s.value, a = flood ? w.maximum : -(S64)w.minimum;
    const S64 d = flood ? c.flood_time : c.ebb_time;
    if (v < a && a > 0) {
      offset = mean + (v >= 0 ? lScaled(fixed_long_ratio((U32)v, (U32)a), d - mean) : 0);
    } else {
      offset = d;
    }
  }
  s.secondary = (U32)std::clamp<S64>((S64)s.primary + offset, 0, 0xFFFFFFFFLL);
}

void vSlack(Window& w) {
  if (w.current == nullptr) return;
  const Slot &p = w.s[w.prev], &n = w.s[w.next];
  TC_EXTREME x;
  next_primary_current(&x, w.current->pPrimary, p.primary + 300, w.ratios);
  if (x.kind == SLACK_BEFORE_FLOOD || x.kind == SLACK_BEFORE_EBB) {
    w.slackPrimary = x.time;
    const SLONG off = x.kind == SLACK_BEFORE_FLOOD ? w.current->slack_before_flood : w.current->slack_before_ebb;
    w.slackSecondary = (U32)std::clamp<S64>((S64)x.time + off, 0, 0xFFFFFFFFLL);
  } else {
    w.slackPrimary = p.primary + (n.primary - p.primary) / 2;
    w.slackSecondary = p.secondary + (n.secondary - p.secondary) / 2;
  }
}

// One slide: the oldest slot becomes the next extreme after the newest;
// false when the newest is missing.
bool bSlide(Window& w) {
  const int o = nMod(w.next + 6), newest = nMod(w.next + 5);
  if (bNull(w.s[newest])) return false;
  vSearch(w, true, w.s[newest].primary + w.step, &w.s[o]);
  w.next = nMod(w.next + 1);
  w.prev = nMod(w.prev + 1);
  vSecondaryTime(w, w.s[o]);
  vSlack(w);
  return true;
}

void vSlideTo(Window& w, U32 t) {
  for (int guard = 0; guard < 64 && w.s[w.next].secondary < t; guard++)
    if (!bSlide(w)) break;
}

void vLoad(Window& w, U32 t) {
  w.next = 6;
  w.prev = 5;
  vSearch(w, false, t, &w.s[5]);
  for (int k = 4; k >= 0; k--) {
    if (bNull(w.s[k + 1])) {
      w.s[k] = w.s[k + 1];
      continue;
    }
    vSearch(w, false, w.s[k + 1].primary - w.step, &w.s[k]);
  }
  for (int k = 6; k < SLOTS; k++) {
    if (bNull(w.s[k - 1]) && k > 6) {
      w.s[k] = w.s[k - 1];
      continue;
    }
    vSearch(w, true, w.s[k - 1].primary + w.step, &w.s[k]);
  }
  while (w.next < SLOTS - 1 && w.s[w.next].primary < t) w.next++;
  w.prev = w.next - 1;
  vUpdate(w, t);
  for (Slot& s : w.s) vSecondaryTime(w, s);
  while (w.next > 1 && t < w.s[w.next - 1].secondary) w.next--;
  w.prev = w.next - 1;
  vSlack(w);
  vSlideTo(w, t);
  vUpdate(w, t);
  w.fresh = true;
}

// The primary's time of a secondary time, between the anchors.
U32 u32Primary(const Window& w, U32 t) {
  U32 p0 = w.s[w.prev].primary, s0 = w.s[w.prev].secondary, p1 = w.s[w.next].primary, s1 = w.s[w.next].secondary;
  if (w.current != nullptr) {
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

SLONG lPrimaryValue(Window& w, U32 p) {
  const HARMONIC_STATION* s = pPrimaryStation(w);
  if (w.fresh || (p > w.r ? p - w.r : w.r - p) > TC_REFRESH) {
    compute_local_tide_data(s, w.l, p);
    w.r = p;
    w.fresh = false;
  }
  if (w.tide != nullptr) return round_fixed_to_int(sum_components(s, w.l, p));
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
  vUpdate(w, t);
  return lCorrected(w, lPrimaryValue(w, u32Primary(w, t)));
}



// The secondary current as a function for the zero search.
struct SecondaryZero {
  Window* w;
};
void vSetupSecondary(void* ctx, U32) { static_cast<SecondaryZero*>(ctx)->w->fresh = true; }
fixed fEvalSecondary(void* ctx, U32 t) { return int_to_fixed(lValueAt(*static_cast<SecondaryZero*>(ctx)->w, t)); }

}  // namespace

fixed tc_secondary_weight(SLONG minimum, SLONG maximum, SLONG v) {
  if (v >= maximum) return 65536;
  if (v <= minimum) return 0;
  if (v < 0) return 32768 - fixed_long_ratio((U32)(-(S64)v), (U32)(-2 * (S64)minimum));
  return 32768 + fixed_long_ratio((U32)v, (U32)(2 * (S64)maximum));
}

ERRORCODE TC_compute_secondary_tide_array(const SECONDARY_STATION* s, S64 start, U32 step, int count, TIDE* pOut,
                                          TC_WORK* work) {
  if (count <= 0) return ERR_SUCCESS;
  const SLONG shift = s->pPrimary->local_shift;
  U32 e0 = 0, e1 = 0;
  if (!tc_bEngineTime(start, shift, &e0) || !tc_bEngineTime(start + (S64)step * (count - 1), shift, &e1))
    return ERR_TC_OUT_OF_TABLES;
  Window w{};
  w.tide = s;
  w.step = TIDE_STEP;
  w.ratios = work->ratios;
  vLoad(w, e0);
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
  w.tide = s;
  w.step = TIDE_STEP;
  w.ratios = work->ratios;
  vLoad(w, t);
  for (int k = 0; k < count; k++) {
    const Slot n = w.s[w.next];
    if (bNull(n)) {
      for (; k < count; k++) pOut[k] = {NOTIDE, 0, 0};
      break;
    }
    vUpdate(w, n.secondary);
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
  U32 e0 = 0, e1 = 0;
  if (!tc_bEngineTime(start, shift, &e0) || !tc_bEngineTime(start + (S64)step * (count - 1), shift, &e1))
    return ERR_TC_OUT_OF_TABLES;
  Window w{};
  w.current = s;
  w.step = CURRENT_STEP;
  w.ratios = work->ratios;
  vLoad(w, e0);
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
  w.current = s;
  w.step = CURRENT_STEP;
  w.ratios = work->ratios;
  vLoad(w, t);
  SLONG lastValue = 0;
  U32 lastTime = 0;
  bool any = false;
  int k = 0;
  for (int guard = 0; guard < 4 * count + 8 && k < count; guard++) {
    const Slot n = w.s[w.next];
    if (bNull(n)) break;
    vUpdate(w, n.secondary);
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
