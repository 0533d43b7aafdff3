// The tabular (BA) current method: thirteen hourly rows (-6 to +6 hours
// from high water at a reference port) of direction, neap rate and spring
// rate, placed on the reference port's high waters of the day and weighted
// by the date's place between springs and neaps.
//
// A row is only ever read at an hour offset inside -6 .. +6: between two
// reference high waters the earlier one governs while fewer than six hours
// have passed since it, the later one after that, and an instant more than
// six hours from every high water has no stream.
#include <math.h>
#include <string.h>

#include <algorithm>

#include "chartkit/tide/tc_ba.h"

namespace {

constexpr int ROWS = 13;
constexpr S64 HOUR = 3600;

double dDirection(const TC_BA_CURRENT* c, int row) { return c->rows[row][1]; }

// The spring-neap position of an instant: a (1.0 at the last phase, 0 at
// the next) and the kind of the last phase.
ERRORCODE eSpringNeap(S64 t, double* pA, int* pKind) {
  if (t < 0 || t > 0xFFFFFFFFLL) return ERR_TC_OUT_OF_TABLES;
  U32 previous = 0, next = 0;
  int kind = 0, nextKind = 0;
  ERRORCODE e = TC_previous_moon_phase((U32)t, &previous, &kind);
  if (e == ERR_SUCCESS) e = TC_next_moon_phase((U32)t, &next, &nextKind);
  if (e != ERR_SUCCESS) return e;
  const double dp = ddays(t, previous), dn = ddays(next, t);
  *pA = dn + dp > 0 ? dn / (dn + dp) : 1.0;
  *pKind = kind;
  return ERR_SUCCESS;
}

double dRate(const TC_BA_CURRENT* c, int row, int kind, double a) {
  const double neap = c->rows[row][2], spring = c->rows[row][4];
  return kind == TC_FIRST_QUARTER || kind == TC_LAST_QUARTER ? a * neap + (1 - a) * spring
                                                             : a * spring + (1 - a) * neap;
}

// The reference port's high waters of the days before, of and after the
// date, in time order, as times on the request's clock.
int nHighWaters(TC_BA_TIDE* p, UT_DATE date, S64* pOut, int capacity, ERRORCODE* pe) {
  S64 midnight = 0;
  if (!tc_bBAClock(date, 0, &midnight)) {
    *pe = ERR_TC_DATE;
    return 0;
  }
  int n = 0;
  BA_TIDE_PARAMS* const kept = p->pParams;
  BA_TIDE_PARAMS params;
  for (int day = -1; day <= 1; day++) {
    const S64 m = midnight + day * 86400;
    UT_DATE d = 0;
    UT_TIME tm = 0;
    if (m < 0 || m > 0x7FFFFFFF || ut_time2date((UT_TIME_T)m, &d, &tm, 0) != 0) continue;
    const ERRORCODE e = tc_GetTideParamByDate(p, d, 0, &params);
    if (e != ERR_SUCCESS) {
      p->pParams = kept;
      *pe = e;
      return 0;
    }
    p->pParams = &params;
    TIDE events[5];
    const int k = tc_BAStandardEvents(p, d, 0, events);
    int highs = 0;
    for (int i = 0; i < k && n < capacity; i++) {
      if (events[i].Type != HIGH_TIDE || events[i].Time < m || events[i].Time >= m + 86400 || highs == 3) continue;
      highs++;
      if (n > 0 && pOut[n - 1] >= events[i].Time) continue;
      pOut[n++] = events[i].Time;
    }
  }
  p->pParams = kept;
  if (n == 0) *pe = ERR_TC_NOT_GIVEN;
  return n;
}

// The hour offset of an instant from its governing high water; false when
// no high water lies within six hours.
bool bHourOffset(const S64* hw, int n, S64 t, double* px) {
  for (int i = 0; i < n; i++) {
    const double x = (double)(t - hw[i]) / HOUR;
    if (x < -6 || x > 6) continue;
    // Between two high waters the earlier governs for six hours.
    if (x >= 6 && i + 1 < n && (double)(t - hw[i + 1]) / HOUR >= -6) continue;
    *px = x;
    return true;
  }
  return false;
}

// Direction and rate at an hour offset inside -6 .. +6.
void vAt(const TC_BA_CURRENT* c, double x, int kind, double a, double* pDirection, double* pRate) {
  const int k = std::clamp((int)floor(x), -6, 6);
  const double j = std::clamp(x - k, 0.0, 1.0);
  const int row = k + 6, next = std::min(row + 1, ROWS - 1);
  *pDirection = (1 - j) * dDirection(c, row) + j * dDirection(c, next);
  *pRate = (1 - j) * dRate(c, row, kind, a) + j * dRate(c, next, kind, a);
}

int nCyclic(int i) { return ((i % ROWS) + ROWS) % ROWS; }

int nTypeOf(int row, const int offsets[4], bool half) {
  // -6 and +6 are one hour of the cycle (the seam between high waters).
  auto same = [](int a, int b) { return a == b || (a % 12 == 0 && b % 12 == 0 && a != 6 && b != 6); };
  if (same(row, offsets[0])) return SLACK_BEFORE_FLOOD;
  if (same(row, offsets[1])) return MAX_FLOOD;
  if (!half && same(row, offsets[2])) return SLACK_BEFORE_EBB;
  if (!half && same(row, offsets[3])) return MAX_EBB;
  return UNDIRECT_CURRENT;
}

// The stream of an hour before any slack has been passed: flood from the
// first slack on to the second, ebb from the second slack round the seam
// to the first.
int nFlowAt(int hour, const int offsets[4]) {
  return nCyclic(hour - offsets[0]) < nCyclic(offsets[2] - offsets[0]) ? FLOOD_CURRENT : EBB_CURRENT;
}

// What a request reads of its date and time: the instant on the request's
// clock, its spring-neap position, (with bCycle) the rows of the slacks and
// strongest streams there (status ERR_TC_HALF_CYCLE where only the first
// half of the cycle is found) and the reference port's high waters round
// the date.
struct StreamDay {
  S64 t = 0;
  double a = 0;
  int kind = 0;
  int offsets[4] = {0, 0, 0, 0};
  ERRORCODE status = ERR_SUCCESS;
  S64 hw[9];
  int n = 0;
};

ERRORCODE eStreamDay(TC_BA_TIDE* p, const TC_BA_CURRENT* c, UT_DATE date, UT_TIME time, bool bCycle, StreamDay* d) {
  if (!tc_bBAClock(date, time, &d->t)) return ERR_TC_DATE;
  ERRORCODE e = eSpringNeap(d->t, &d->a, &d->kind);
  if (e != ERR_SUCCESS) return e;
  if (bCycle) {
    d->status = tc_FindBACurrentOffsets(c, d->kind, tc_ToFixed(d->a), d->offsets);
    if (d->status != ERR_SUCCESS && d->status != ERR_TC_HALF_CYCLE) return d->status;
  }
  d->n = nHighWaters(p, date, d->hw, 9, &e);
  return d->n == 0 ? e : ERR_SUCCESS;
}

}  // namespace

ERRORCODE tc_CheckBACurrent(const TC_BA_CURRENT* c) {
  if (c == nullptr) return ERR_TC_NO_ARGUMENT;
  bool same = true;
  for (int r = 0; r < ROWS; r++) {
    if (dDirection(c, r) < 0) return ERR_TC_NOT_GIVEN;
    same = same && dDirection(c, r) == dDirection(c, 0);
  }
  return same ? ERR_TC_NO_DIRECTION : ERR_SUCCESS;
}

ERRORCODE tc_FindBACurrentOffsets(const TC_BA_CURRENT* c, int kind, fixed a, int offsets[4]) {
  double rate[ROWS];
  for (int r = 0; r < ROWS; r++) rate[r] = dRate(c, r, kind, tc_ToFLOAT(a));
  // The first slack: the lowest rate round the seam (+4 .. +6, -6 .. -1).
  int s1 = 10;
  for (int i = 10; i < 10 + 9; i++)
    if (rate[nCyclic(i)] < rate[s1]) s1 = nCyclic(i);
  auto best = [&](int from, bool highest) {
    int b = nCyclic(from + 1);
    for (int i = from + 1; i <= from + 6; i++)
      if (highest ? rate[nCyclic(i)] > rate[b] : rate[nCyclic(i)] < rate[b]) b = nCyclic(i);
    return b;
  };
  const int m1 = best(s1, true), s2 = best(m1, false), m2 = best(s2, true);
  offsets[0] = s1 - 6;
  offsets[1] = m1 - 6;
  offsets[2] = s2 - 6;
  offsets[3] = m2 - 6;
  const bool second = rate[s2] < rate[m1] && rate[m2] > rate[s2] && m2 != s1 && s2 != s1;
  if (!(rate[m1] > rate[s1])) return ERR_TC_NOT_GIVEN;
  return second ? ERR_SUCCESS : ERR_TC_HALF_CYCLE;
}

ERRORCODE tc_BACurrent(TC_BA_TIDE* p, TC_BA_CURRENT* c, UT_DATE date, UT_TIME time, CURRENT* pOut) {
  if (p == nullptr || c == nullptr || pOut == nullptr) return ERR_TC_NO_ARGUMENT;
  *pOut = {NOCURR, (S32)time, 0, 0};
  const ERRORCODE check = tc_CheckBACurrent(c);
  if (check != ERR_SUCCESS && check != ERR_TC_NO_DIRECTION) return check;
  StreamDay d;
  const ERRORCODE e = eStreamDay(p, c, date, time, false, &d);
  if (e != ERR_SUCCESS) return e;
  double x = 0;
  if (!bHourOffset(d.hw, d.n, d.t, &x)) return check;  // no stream here: NOCURR
  double direction = 0, rate = 0;
  vAt(c, x, d.kind, d.a, &direction, &rate);
  *pOut = {UNDIRECT_CURRENT, (S32)time, direction, rate};
  return check;
}

ERRORCODE tc_BADailyCurrents(TC_BA_TIDE* p, TC_BA_CURRENT* c, UT_DATE date, DAILY_CURRENTS* pOut) {
  if (p == nullptr || c == nullptr || pOut == nullptr) return ERR_TC_NO_ARGUMENT;
  for (CURRENT& x : pOut->Curr) x = {NOCURR, 0, 0, 0};
  ERRORCODE e = tc_CheckBACurrent(c);
  if (e != ERR_SUCCESS) return e;
  StreamDay s;
  e = eStreamDay(p, c, date, 0, true, &s);
  if (e != ERR_SUCCESS) return e;
  const S64 midnight = s.t;
  const bool half = s.status == ERR_TC_HALF_CYCLE;
  int events = 0, last = -1;
  S64 lastTime = -1;
  for (int i = 0; i < s.n && events < 11; i++)
    for (int h = -6; h <= 6 && events < 11; h++) {
      const S64 t = s.hw[i] + h * HOUR;
      if (t < midnight || t >= midnight + 86400 || t <= lastTime) continue;
      // The governing high water is the one within six hours.
      double x = 0;
      if (!bHourOffset(s.hw, s.n, t, &x) || std::lround(x) != h) continue;
      const int type = nTypeOf(h, s.offsets, half);
      if (type == UNDIRECT_CURRENT || type == last) continue;
      double direction = 0, rate = 0;
      vAt(c, h, s.kind, s.a, &direction, &rate);
      pOut->Curr[events++] = {(UCHAR)type, tc_s32BATimeOfDay(t - midnight), direction, rate};
      last = type;
      lastTime = t;
    }
  return s.status;
}

ERRORCODE tc_BACurrents(TC_BA_TIDE* p, TC_BA_CURRENT* c, UT_DATE date, UT_TIME time, SINT nHours, U16 nStep,
                        CURRENT* pOut, int nCapacity) {
  if (p == nullptr || c == nullptr || pOut == nullptr || nStep == 0) return ERR_TC_NO_ARGUMENT;
  const ERRORCODE check = tc_CheckBACurrent(c);
  if (check != ERR_SUCCESS && check != ERR_TC_NO_DIRECTION) return check;
  const S64 step = (S64)nStep * 180;
  const int count = (int)std::min<S64>(std::max<SINT>(nHours, 0) * HOUR / step, nCapacity);
  for (int k = 0; k < count; k++) pOut[k] = {NOCURR, 0, 0, 0};
  StreamDay s;
  ERRORCODE e = eStreamDay(p, c, date, time, true, &s);
  if (e != ERR_SUCCESS) return e;
  UT_DATE day = date;
  const UT_TIMEOFS span = ut_secstotimeofs((S32)step);
  UT_TIMEOFS at = (UT_TIMEOFS)time;
  int flow = -1;  // the stream of the last slack passed
  for (int k = 0; k < count; k++, at = ut_addtimeofs(at, span)) {
    const S64 t = s.t + k * step;
    // A new day brings its neighbours' high waters.
    UT_DATE d = 0;
    UT_TIME tm = 0;
    if (t >= 0 && t <= 0x7FFFFFFF && ut_time2date((UT_TIME_T)t, &d, &tm, 0) == 0 && d != day) {
      day = d;
      s.n = nHighWaters(p, day, s.hw, 9, &e);
      if (s.n == 0) return e;
    }
    double x = 0;
    pOut[k].Time = at;
    if (!bHourOffset(s.hw, s.n, t, &x)) continue;
    double direction = 0, rate = 0;
    vAt(c, x, s.kind, s.a, &direction, &rate);
    const int hour = (int)floor(x);
    const int type = nTypeOf(hour, s.offsets, s.status == ERR_TC_HALF_CYCLE);
    if (type == SLACK_BEFORE_FLOOD) flow = FLOOD_CURRENT;
    if (type == SLACK_BEFORE_EBB) flow = EBB_CURRENT;
    if (flow < 0) flow = nFlowAt(hour, s.offsets);
    pOut[k] = {(UCHAR)(s.status == ERR_TC_HALF_CYCLE ? UNDIRECT_CURRENT : flow), at, direction, rate};
  }
  return check;
}
