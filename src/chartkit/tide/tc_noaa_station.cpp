// The station level of the harmonic engines: one instant, a series and the
// day's events of a loaded tide or current station, in metres, degrees and
// the request's local time.
//
// The request's clock is the requested date and time read as if they were
// UTC; the wrappers turn it into engine time by the station's local shift.
// Daily events are searched from a quarter of an hour before the day (and
// before that by the largest time correction of a secondary station), and
// each is rounded to its minute and kept only when it falls on the date.
// A secondary station (tide, reversing or rotary current) lacking one of
// its corrections gives no instant and no series; its day is its
// primary's events with the corrections of their own kind, an event
// without them none.
#include <math.h>

#include <algorithm>

#include "chartkit/tide/tc_noaa.h"

namespace {


// The clock is in seconds since 1970. When the date cannot be converted, *pOut stays unset, so
// callers must test the result before using it.
bool bClock(UT_DATE date, UT_TIME time, S64* pOut) {
  UT_TIME_T t = 0;
  if (ut_date2time(0, date, time, &t) != 0) return false;
  *pOut = t;
  return true;
}

// One missing value fails the whole set. A correction of zero counts as given.
bool bGivenAll(const double* v, int n) {
  for (int k = 0; k < n; k++)
    if (IsNaF(v[k])) return false;
  return true;
}

// A height of exactly zero counts as UP_TIDE.
UCHAR ucSign(double v) { return (UCHAR)(v >= 0 ? UP_TIDE : DOWN_TIDE); }

}  // namespace

// Rounding comes before the date test, so an event at 23:59:45 on the eve belongs to this day at
// 00:00, while one at 23:59:45 on the day itself is refused. *pTime is written only on success and
// *pbFailed only on a conversion error, so the caller must set the flag to false first.
bool tc_bEventTimeOfDay(S64 clock, UT_DATE date, S32* pTime, bool* pbFailed) {
  // The remainder is brought into 0 .. 59 because % keeps the sign of a negative clock: -1 gives
  // second 59 and rounds up to 0, where a plain % would give -1.
  const S64 second = ((clock % 60) + 60) % 60;
  const S64 rounded = clock - second + (second > 30 ? 60 : 0);
  UT_DATE d = 0;
  UT_TIME t = 0;
  // The range is tested before the cast to UT_TIME_T, so that a time outside it is reported as
  // failed rather than converted.
  if (rounded < 0 || rounded > 0x7FFFFFFF || ut_time2date((UT_TIME_T)rounded, &d, &t, 0) != 0) {
    *pbFailed = true;
    return false;
  }
  if (d != date) return false;
  *pTime = (S32)t;
  return true;
}

// ---- Tides ------------------------------------------------------------------------------------

ERRORCODE tc_NOAATide(TC_NOAA_TIDE* p, BOOLEAN bPrimary, UT_DATE date, UT_TIME time, TIDE* pOut) {
  if (p == nullptr || pOut == nullptr) return ERR_TC_NO_ARGUMENT;
  if (!bPrimary && !bGivenAll(p->secondary, 6)) return ERR_TC_NOT_GIVEN;
  S64 clock = 0;
  if (!bClock(date, time, &clock)) return ERR_TC_DATE;
  TC_WORK w;
  // An instant is a series of one sample, for which a step of 0 is enough.
  const ERRORCODE e = bPrimary ? TC_compute_primary_tide_array(&p->primary, clock, 0, 1, pOut, &w)
                               : TC_compute_secondary_tide_array(&p->secondaryStation, clock, 0, 1, pOut, &w);
  if (e != ERR_SUCCESS) return e;
  // The type from the wrapper is replaced by the sign of the height, and its clock seconds by the
  // time that was asked for.
  pOut->Type = ucSign(pOut->Intensity);
  pOut->Time = (S32)time;
  return ERR_SUCCESS;
}

ERRORCODE tc_NOAATides(TC_NOAA_TIDE* p, BOOLEAN bPrimary, UT_DATE date, UT_TIME time, SINT nHours, U16 nStep,
                       TIDE* pOut) {
  if (p == nullptr || pOut == nullptr || nStep == 0) return ERR_TC_NO_ARGUMENT;
  if (!bPrimary && !bGivenAll(p->secondary, 6)) return ERR_TC_NOT_GIVEN;
  S64 clock = 0;
  if (!bClock(date, time, &clock)) return ERR_TC_DATE;
  // nStep counts units of three minutes, 20 to the hour. With nHours 24 and nStep 2 the step is
  // 360 s and the count 24 * 20 / 2 = 240; with 1 and 3 it is 20 / 3 = 6 samples, the last at 45
  // minutes. The end of the span is not sampled, negative hours give no samples, and pOut must
  // have room for the count.
  const U32 step = (U32)nStep * 180;
  const int count = std::max<SINT>(nHours, 0) * 20 / nStep;
  TC_WORK w;
  const ERRORCODE e = bPrimary ? TC_compute_primary_tide_array(&p->primary, clock, step, count, pOut, &w)
                               : TC_compute_secondary_tide_array(&p->secondaryStation, clock, step, count, pOut, &w);
  if (e != ERR_SUCCESS) return e;
  const UT_TIMEOFS span = ut_secstotimeofs((S32)step);
  // The times are counted on from the requested time in the UT_TIMEOFS form, overwriting the clock
  // seconds the wrapper stored.
  UT_TIMEOFS at = (UT_TIMEOFS)time;
  for (int k = 0; k < count; k++) {
    pOut[k].Type = ucSign(pOut[k].Intensity);
    pOut[k].Time = at;
    at = ut_addtimeofs(at, span);
  }
  return ERR_SUCCESS;
}

// An event that is dropped keeps its slot as NOTIDE, so gaps can stand before valid events and a
// reader must go through all the slots rather than stop at the first NOTIDE.
ERRORCODE tc_NOAADailyTides(TC_NOAA_TIDE* p, BOOLEAN bPrimary, UT_DATE date, DAILY_TIDES* pOut) {
  if (p == nullptr || pOut == nullptr) return ERR_TC_NO_ARGUMENT;
  S64 midnight = 0;
  if (!bClock(date, 0, &midnight)) return ERR_TC_DATE;
  const S64 s = midnight - 1800;
  TC_WORK w;
  TIDE* t = pOut->Tide;
  ERRORCODE e;
  if (bPrimary) {
    e = TC_next_primary_tides(&p->primary, midnight - 900, t, 5, &w);
  } else {
    // Only the two time corrections count here, and a missing one counts as 0. The start moves
    // back by the larger size because a late correction can carry a primary extreme from before
    // midnight into the day. With 600 and -1200 the search starts 900 + 1200 = 2100 s before
    // midnight.
    const double m = std::max(IsNaF(p->secondary[0]) ? 0.0 : fabs(p->secondary[0]),
                              IsNaF(p->secondary[1]) ? 0.0 : fabs(p->secondary[1]));
    const S64 from = s - (S64)m + 900;
    if (bGivenAll(p->secondary, 6)) {
      e = TC_next_secondary_tides(&p->secondaryStation, from, t, 5, &w);
    } else {
      // Incomplete corrections: each primary extreme with the set of its
      // own kind, when that set is whole.
      e = TC_next_primary_tides(&p->primary, from, t, 5, &w);
      // The corrections below must not be applied to records that a failed search did not fill.
      if (e != ERR_SUCCESS) return e;
      for (TIDE& x : pOut->Tide) {
        // Any other type, NOTIDE included, ends the whole day with an error, since no set of
        // corrections belongs to it.
        if (x.Type != HIGH_TIDE && x.Type != LOW_TIDE) return ERR_TC_EVENT_SEARCH;
        const bool high = x.Type == HIGH_TIDE;
        // The six corrections are pairs of time, ratio and offset, with the high tide's first in
        // each pair.
        const double time = p->secondary[high ? 0 : 1], ratio = p->secondary[high ? 2 : 3],
                     offset = p->secondary[high ? 4 : 5];
        if (IsNaF(time) || IsNaF(ratio) || IsNaF(offset)) {
          x.Type = NOTIDE;
          continue;
        }
        // The height is already in metres and the offset is not, hence TC_MM: 1.5 m with ratio 0.9
        // and offset 200 gives 1.35 + 0.2 = 1.55 m.
        x.Intensity = x.Intensity * ratio + offset * TC_MM;
        // Time still holds seconds on the request's clock here; the sum is made in 64 bits and
        // clamped so that it cannot wrap.
        x.Time = (S32)std::clamp<S64>((S64)x.Time + (S64)time, INT32_MIN, INT32_MAX);
      }
    }
  }
  if (e != ERR_SUCCESS) return e;
  for (TIDE& x : pOut->Tide) {
    if (x.Type == NOTIDE) continue;
    bool failed = false;
    S32 day = 0;
    // From here Time changes its meaning from clock seconds to time of day. Falling on another
    // date drops one event, but a failed conversion ends the request.
    if (!tc_bEventTimeOfDay(x.Time, date, &day, &failed)) {
      if (failed) return ERR_TC_DATE;
      x.Type = NOTIDE;
      continue;
    }
    x.Time = day;
  }
  return ERR_SUCCESS;
}

// ---- Currents ---------------------------------------------------------------------------------

namespace {

// The flood and ebb directions are not among the six, so a station without them still counts as
// complete.
bool bCurrentCorrections(const TC_NOAA_CURRENT* p) { return bGivenAll(p->secondary, 6); }

// A station asked for as rotary was loaded with both harmonic sets.
bool bRotaryLoaded(const TC_NOAA_CURRENT* p) { return p->rotary.pMajor != nullptr && p->rotary.pMinor != nullptr; }

// Minutes of arc become degrees, 5400 giving 90. Zero and the -1 of a slack are left alone. Run it
// just once on a record, as a second pass would divide again.
void vDegrees(CURRENT* c, int n) {
  for (int k = 0; k < n; k++)
    if (c[k].Direction > 0) c[k].Direction /= 60.0;
}

}  // namespace

ERRORCODE tc_NOAACurrent(TC_NOAA_CURRENT* p, BOOLEAN bPrimary, UT_DATE date, UT_TIME time, CURRENT* pOut) {
  if (p == nullptr || pOut == nullptr) return ERR_TC_NO_ARGUMENT;
  if (!bPrimary && !bCurrentCorrections(p)) return ERR_TC_NOT_GIVEN;
  S64 clock = 0;
  if (!bClock(date, time, &clock)) return ERR_TC_DATE;
  TC_WORK w;
  const ERRORCODE e = bPrimary ? TC_compute_primary_current_array(&p->current[0], clock, 0, 1, pOut, &w)
                               : TC_compute_secondary_current_array(&p->secondaryCurrent, clock, 0, 1, pOut, &w);
  if (e != ERR_SUCCESS) return e;
  pOut->Time = (S32)time;
  vDegrees(pOut, 1);
  return ERR_SUCCESS;
}

ERRORCODE tc_NOAAPrimaryRotaryCurrent(TC_NOAA_CURRENT* p, UT_DATE date, UT_TIME time, CURRENT* pOut) {
  if (p == nullptr || pOut == nullptr || !bRotaryLoaded(p)) return ERR_TC_NO_ARGUMENT;
  S64 clock = 0;
  if (!bClock(date, time, &clock)) return ERR_TC_DATE;
  TC_WORK w;
  const ERRORCODE e = TC_compute_primary_rotary_array(&p->rotary, clock, 0, 1, pOut, &w);
  if (e != ERR_SUCCESS) return e;
  pOut->Time = (S32)time;
  vDegrees(pOut, 1);
  return ERR_SUCCESS;
}

ERRORCODE tc_NOAASecondaryRotaryCurrent(TC_NOAA_CURRENT* p, UT_DATE date, UT_TIME time, CURRENT* pOut) {
  if (p == nullptr || pOut == nullptr) return ERR_TC_NO_ARGUMENT;
  // The harmonic sets are not tested here because the wrapper does so itself and returns
  // ERR_TC_NO_ARGUMENT without them.
  if (!bCurrentCorrections(p)) return ERR_TC_NOT_GIVEN;
  S64 clock = 0;
  if (!bClock(date, time, &clock)) return ERR_TC_DATE;
  TC_WORK w;
  const ERRORCODE e = TC_compute_secondary_rotary_array(&p->secondaryCurrent, clock, 0, 1, pOut, &w);
  if (e != ERR_SUCCESS) return e;
  pOut->Time = (S32)time;
  vDegrees(pOut, 1);
  return ERR_SUCCESS;
}

ERRORCODE tc_NOAACurrents(TC_NOAA_CURRENT* p, BOOLEAN bSecondary, U16 kind, UT_DATE date, UT_TIME time, SINT nHours,
                          U16 nStep, CURRENT* pOut) {
  if (p == nullptr || pOut == nullptr || nStep == 0) return ERR_TC_NO_ARGUMENT;
  if (bSecondary && !bCurrentCorrections(p)) return ERR_TC_NOT_GIVEN;
  const bool rotary = (kind & 0x8) != 0;
  // Bit 0x4 is accepted only together with the rotary bit 0x8: 0xC goes on as rotary, 0x4 alone is
  // refused.
  if ((kind & 0x4) != 0 && !rotary) return ERR_TC_EVENT_SEARCH;
  if (rotary && !bRotaryLoaded(p)) return ERR_TC_NO_ARGUMENT;
  S64 clock = 0;
  if (!bClock(date, time, &clock)) return ERR_TC_DATE;
  const U32 step = (U32)nStep * 180;
  const int count = std::max<SINT>(nHours, 0) * 20 / nStep;
  TC_WORK w;
  ERRORCODE e;
  if (rotary && bSecondary)
    e = TC_compute_secondary_rotary_array(&p->secondaryCurrent, clock, step, count, pOut, &w);
  else if (rotary)
    e = TC_compute_primary_rotary_array(&p->rotary, clock, step, count, pOut, &w);
  else if (bSecondary)
    e = TC_compute_secondary_current_array(&p->secondaryCurrent, clock, step, count, pOut, &w);
  else
    e = TC_compute_primary_current_array(&p->current[0], clock, step, count, pOut, &w);
  if (e != ERR_SUCCESS) return e;
  const UT_TIMEOFS span = ut_secstotimeofs((S32)step);
  UT_TIMEOFS at = (UT_TIMEOFS)time;
  for (int k = 0; k < count; k++) {
    pOut[k].Time = at;
    at = ut_addtimeofs(at, span);
  }
  vDegrees(pOut, count);
  return ERR_SUCCESS;
}

ERRORCODE tc_NOAADailyCurrents(TC_NOAA_CURRENT* p, BOOLEAN bSecondary, U16 kind, UT_DATE date, DAILY_CURRENTS* pOut) {
  if (p == nullptr || pOut == nullptr) return ERR_TC_NO_ARGUMENT;
  S64 midnight = 0;
  if (!bClock(date, 0, &midnight)) return ERR_TC_DATE;
  // The 900 s added to this further down leave the search starting 900 s before midnight, less the
  // largest time correction.
  const S64 s = midnight - 1800;
  const bool rotary = (kind & 0x8) != 0;
  if (rotary && !bRotaryLoaded(p)) return ERR_TC_NO_ARGUMENT;
  // An incomplete secondary falls through to the primary searches below and has its events
  // corrected afterwards.
  const bool complete = bSecondary && bCurrentCorrections(p);
  double m = 0;
  if (bSecondary)
    for (int k = 0; k < 4; k++)
      if (!IsNaF(p->secondary[k])) m = std::max(m, fabs(p->secondary[k]));
  // Only entries 0 .. 3 are times; 4 and 5 are ratios. With 600, -1800, 900 and one missing, m is
  // 1800 and the search starts 2700 s before midnight.
  const S64 from = (bSecondary ? s - (S64)m : s) + 900;
  TC_WORK w;
  CURRENT* c = pOut->Curr;
  ERRORCODE e;
  if (rotary && complete)
    e = TC_next_secondary_rotaries(&p->secondaryCurrent, from, c, 11, &w);
  else if (rotary)
    e = TC_next_primary_rotaries(&p->rotary, from, c, 11, &w);
  else if (complete)
    e = TC_next_secondary_currents(&p->secondaryCurrent, from, c, 11, &w);
  else
    e = TC_next_primary_currents(&p->current[0], from, c, 11, &w);
  if (e != ERR_SUCCESS) return e;
  // This must come before the station's own directions are put in below, or those would be divided
  // by 60 as well.
  vDegrees(c, 11);
  if (bSecondary && !complete) {
    // The primary's events with the corrections there are.
    for (CURRENT& x : pOut->Curr) {
      if (x.Type == NOCURR) continue;
      double offset = 0, ratio = 1;
      double direction = -1.0;
      bool ok = true;
      // Entries 0 and 2 shift the slacks before flood and ebb, 1 and 3 the strongest flood and
      // ebb, and 4 and 5 are the flood and ebb ratios. A missing direction does not drop an event,
      // and a slack gets -1.
      switch (x.Type) {
        case MAX_FLOOD:
          offset = p->secondary[1], ratio = p->secondary[4], direction = p->secondary_flood;
          ok = !IsNaF(offset) && !IsNaF(ratio);
          break;
        case MAX_EBB:
          offset = p->secondary[3], ratio = p->secondary[5], direction = p->secondary_ebb;
          ok = !IsNaF(offset) && !IsNaF(ratio);
          break;
        case SLACK_BEFORE_FLOOD:
        case SLACK_BEFORE_EBB:
          offset = p->secondary[x.Type == SLACK_BEFORE_FLOOD ? 0 : 2];
          ok = !IsNaF(offset);
          break;
        default: return ERR_TC_EVENT_SEARCH;
      }
      if (!ok) {
        x.Type = NOCURR;
        continue;
      }
      x.Time = (S32)std::clamp<S64>((S64)x.Time + (S64)offset, INT32_MIN, INT32_MAX);
      // Slacks keep the intensity of the primary's event, as no ratio belongs to them.
      if (x.Type == MAX_FLOOD || x.Type == MAX_EBB) x.Intensity *= ratio;
      x.Direction = direction;
    }
  }
  for (CURRENT& x : pOut->Curr) {
    if (x.Type == NOCURR) continue;
    bool failed = false;
    S32 day = 0;
    // As with the tides, dropped events leave NOCURR gaps among the 11 slots.
    if (!tc_bEventTimeOfDay(x.Time, date, &day, &failed)) {
      if (failed) return ERR_TC_DATE;
      x.Type = NOCURR;
      continue;
    }
    x.Time = day;
  }
  return ERR_SUCCESS;
}
