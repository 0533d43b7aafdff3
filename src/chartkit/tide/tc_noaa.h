// The harmonic tide and current engines (tc_noaa.cpp) and their secondary
// stations, tides, reversing and rotary currents (tc_secondary.cpp):
// heights and currents at steps, at one instant, and the day's events, in
// fixed point from a loaded station (tc_station.h).
//
// Three floors: the station level (tc_NOAA...) takes the request's date
// and time and fills TIDE and CURRENT records in metres and degrees; the
// wrappers (TC_...) work in seconds on the request's clock and in batches
// of at most 256 samples; the engine works in station engine time, seconds
// since 2000-01-01 00:00 at the station's zone. Every search is bounded by
// its time limit and its steps; a search that finds nothing reports none
// (kind 6 for tides, 8 for currents). Node factors are recomputed at most
// once per 1800 s of predicted time.
#pragma once

#include "chartkit/tc_tides.h"
#include "chartkit/tide/tc_station.h"
#include "chartkit/ut_date.h"

constexpr int TC_BATCH = 256;
constexpr int TC_EXTREME_NONE = 6;
constexpr int TC_CURRENT_NONE = 8;
// Engine time must stay below the end of the node-factor tables.
constexpr U32 TC_REFRESH = 1800;

// Millimetres or thousandths to metres or units.
constexpr double TC_MM = 0.001;

// The engine time of a time on the request's clock (less the local shift
// and the seconds from 1970 to 2000); false outside the tables.
inline bool tc_bEngineTime(S64 request, SLONG shift, U32* pt) {
  const S64 e = request - shift - (S64)TC_EPOCH_1970;
  if (e < 0 || e >= (S64)TC_TABLES_END) return false;
  *pt = (U32)e;
  return true;
}
// The engine time of the first of count (> 0) times step apart from start in
// *pt; false when the first or the last is outside the tables.
inline bool tc_bEngineSpan(S64 start, U32 step, int count, SLONG shift, U32* pt) {
  U32 last = 0;
  return tc_bEngineTime(start, shift, pt) && tc_bEngineTime(start + (S64)step * (count - 1), shift, &last);
}
// A time on the request's clock kept in 32 bits.
inline S32 tc_s32Clock(S64 v) { return (S32)(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); }

// An extreme or event: engine time, kind and value (mm, thousandths, or
// a rotary speed), with a rotary direction in minutes of arc.
typedef struct {
  U32 time;
  int kind;
  SLONG value;
  SLONG direction;
} TC_EXTREME;

// The scratch areas a request lends the engines: one batch of values and
// the speed ratios of up to two harmonic sets.
typedef struct {
  SLONG batch[TC_BATCH];
  fixed ratios[2 * TC_MAX_COMPONENTS];
} TC_WORK;

// ---- Engine (engine time) ---------------------------------------------------------------------

void compute_local_tide_data(const HARMONIC_STATION* s, local_tide_data l, U32 t);
SLONG compute_primary_tide(const HARMONIC_STATION* s, U32 t);
void compute_primary_tide_array(const HARMONIC_STATION* s, U32 t, U32 step, int n, SLONG* pOut);
void setup_derivative(const HARMONIC_STATION* s, const fixed* ratios, local_tide_data l, U32 t);
fixed evaluate_tide_derivative(const HARMONIC_STATION* s, const local_tide_data l, U32 t);
// The zero of a function inside the bracket (x0, d0) .. (x1, d1) of
// values of opposite signs; setup refreshes the function's data at a time
// more than 1800 s from their last (*pr), eval gives the value.
typedef void (*TC_SETUP)(void* ctx, U32 t);
typedef fixed (*TC_EVAL)(void* ctx, U32 t);
U32 search_zero(U32 x0, fixed d0, U32 x1, fixed d1, U32* pr, TC_SETUP setup, TC_EVAL eval, void* ctx);
void next_primary_tide(TC_EXTREME* pOut, const HARMONIC_STATION* s, U32 t, fixed* ratios);
void previous_primary_tide(TC_EXTREME* pOut, const HARMONIC_STATION* s, U32 t, fixed* ratios);
void search_next_tide_extreme(TC_EXTREME* pOut, const HARMONIC_STATION* s, U32 t, fixed* ratios);
void search_previous_tide_extreme(TC_EXTREME* pOut, const HARMONIC_STATION* s, U32 t, fixed* ratios);
inline bool is_null_tide_extreme(const TC_EXTREME* e) { return e->kind == TC_EXTREME_NONE; }

// The signed current of a reversing set in thousandths (flood positive).
SLONG compute_primary_current(const HARMONIC_CURRENT* c, U32 t);
void next_primary_current(TC_EXTREME* pOut, const HARMONIC_CURRENT* c, U32 t, fixed* ratios);
void search_next_current_extreme(TC_EXTREME* pOut, const HARMONIC_CURRENT* c, U32 t, fixed* ratios);
void search_previous_current_extreme(TC_EXTREME* pOut, const HARMONIC_CURRENT* c, U32 t, fixed* ratios);
// The rotary vector at t: speed and direction (minutes of arc, 0 .. 21599).
void compute_primary_rotary(const ROTARY_CURRENT* r, U32 t, SLONG* pSpeed, SLONG* pDirection);
// The local data of both sets at t, and the vector at t from them (t
// within 1800 s of their time).
void compute_primary_rotary_data(const ROTARY_CURRENT* r, local_tide_data l[2], U32 t);
void compute_rotary_vector(const ROTARY_CURRENT* r, const local_tide_data l[2], U32 t, SLONG* pSpeed,
                           SLONG* pDirection);
// The first rotary event after t, the last before t (kinds 0 .. 3, 8
// none), with its speed and direction.
void next_primary_rotary(TC_EXTREME* pOut, const ROTARY_CURRENT* r, U32 t, fixed* ratios);
void search_next_rotary_extreme(TC_EXTREME* pOut, const ROTARY_CURRENT* r, U32 t, fixed* ratios);
void search_previous_rotary_extreme(TC_EXTREME* pOut, const ROTARY_CURRENT* r, U32 t, fixed* ratios);
int identify_rotary(int kind);
inline bool is_null_rotary_extreme(const TC_EXTREME* e) { return e->kind == TC_CURRENT_NONE; }

// The size weight of a value inside an envelope of extremes: 0 at the
// minimum, 0.5 at 0, 1.0 at the maximum (secondary stations).
fixed tc_secondary_weight(SLONG minimum, SLONG maximum, SLONG v);
// A rotary secondary's corrections of one extreme or instant of its
// primary, inside the envelope minimum .. maximum of the speeds of the
// primary's extremes around it. The size fraction of a speed is 0 at or
// below the minimum, 1.0 at or above the maximum and 0.5 in a flat
// envelope. The secondary time of an extreme (kinds 0 .. 3) is its time
// plus a base and the fraction of a spread chosen by its kind (the
// strongest currents from the mean of the slack offsets towards their
// own, the slacks from their own towards the mean of the strongest
// currents'). The speed at an instant before an extreme of the kind given
// takes the flood corrections in full at the strongest flood, the ebb
// corrections at the strongest ebb. The direction lies on the arc between
// the secondary's directions of the kinds of the strongest currents before
// and after, as far along as the primary's direction a is along the arc
// between their directions, turning the way the primary turns; a missing
// one gives 10800.
U32 compute_secondary_rotary_time(const SECONDARY_CURRENT* s, SLONG minimum, SLONG maximum, const TC_EXTREME* x);
SLONG interpolate_rotary_data(const SECONDARY_CURRENT* s, SLONG minimum, SLONG maximum, int kind, SLONG speed);
SLONG secondary_rotary_direction(const SECONDARY_CURRENT* s, const TC_EXTREME* before, const TC_EXTREME* after,
                                 SLONG a);
// The time of day of an event on the request's clock rounded to its
// minute (up to 30 s down, more up); false when it falls on another date
// than the one given (*pbFailed when it cannot be converted).
bool tc_bEventTimeOfDay(S64 clock, UT_DATE date, S32* pTime, bool* pbFailed);

// ---- Wrappers (seconds on the request's clock) ------------------------------------------------

ERRORCODE TC_compute_primary_tide_array(const HARMONIC_STATION* s, S64 start, U32 step, int count, TIDE* pOut,
                                        TC_WORK* w);
ERRORCODE TC_next_primary_tides(const HARMONIC_STATION* s, S64 start, TIDE* pOut, int count, TC_WORK* w);
ERRORCODE TC_compute_secondary_tide_array(const SECONDARY_STATION* s, S64 start, U32 step, int count, TIDE* pOut,
                                          TC_WORK* w);
ERRORCODE TC_next_secondary_tides(const SECONDARY_STATION* s, S64 start, TIDE* pOut, int count, TC_WORK* w);
ERRORCODE TC_compute_primary_current_array(const HARMONIC_CURRENT* c, S64 start, U32 step, int count, CURRENT* pOut,
                                           TC_WORK* w);
ERRORCODE TC_next_primary_currents(const HARMONIC_CURRENT* c, S64 start, CURRENT* pOut, int count, TC_WORK* w);
ERRORCODE TC_compute_secondary_current_array(const SECONDARY_CURRENT* s, S64 start, U32 step, int count,
                                             CURRENT* pOut, TC_WORK* w);
ERRORCODE TC_next_secondary_currents(const SECONDARY_CURRENT* s, S64 start, CURRENT* pOut, int count, TC_WORK* w);
ERRORCODE TC_compute_primary_rotary_array(const ROTARY_CURRENT* r, S64 start, U32 step, int count, CURRENT* pOut,
                                          TC_WORK* w);
ERRORCODE TC_next_primary_rotaries(const ROTARY_CURRENT* r, S64 start, CURRENT* pOut, int count, TC_WORK* w);
ERRORCODE TC_compute_secondary_rotary_array(const SECONDARY_CURRENT* s, S64 start, U32 step, int count,
                                            CURRENT* pOut, TC_WORK* w);
ERRORCODE TC_next_secondary_rotaries(const SECONDARY_CURRENT* s, S64 start, CURRENT* pOut, int count, TC_WORK* w);

// ---- Station level ----------------------------------------------------------------------------

ERRORCODE tc_NOAATide(TC_NOAA_TIDE* p, BOOLEAN bPrimary, UT_DATE date, UT_TIME time, TIDE* pOut);
ERRORCODE tc_NOAATides(TC_NOAA_TIDE* p, BOOLEAN bPrimary, UT_DATE date, UT_TIME time, SINT nHours, U16 nStep,
                       TIDE* pOut);
ERRORCODE tc_NOAADailyTides(TC_NOAA_TIDE* p, BOOLEAN bPrimary, UT_DATE date, DAILY_TIDES* pOut);
ERRORCODE tc_NOAACurrent(TC_NOAA_CURRENT* p, BOOLEAN bPrimary, UT_DATE date, UT_TIME time, CURRENT* pOut);
ERRORCODE tc_NOAACurrents(TC_NOAA_CURRENT* p, BOOLEAN bSecondary, U16 kind, UT_DATE date, UT_TIME time, SINT nHours,
                          U16 nStep, CURRENT* pOut);
ERRORCODE tc_NOAADailyCurrents(TC_NOAA_CURRENT* p, BOOLEAN bSecondary, U16 kind, UT_DATE date, DAILY_CURRENTS* pOut);
ERRORCODE tc_NOAAPrimaryRotaryCurrent(TC_NOAA_CURRENT* p, UT_DATE date, UT_TIME time, CURRENT* pOut);
// One sample of a rotary secondary station; 0x10010017 when one of its six
// corrections is not given.
ERRORCODE tc_NOAASecondaryRotaryCurrent(TC_NOAA_CURRENT* p, UT_DATE date, UT_TIME time, CURRENT* pOut);
