// The tabular (BA) tide and current methods (tc_ba.cpp, tc_ba_current.cpp):
// standard ports predicted from M2, S2, K1, O1 with their minor
// constituents inferred and two shallow-water terms, secondary ports by
// time and height differences against a standard port, and tidal streams
// from hourly rows around the high waters of a reference port.
//
// Interpretations of the stored records where the format leaves them open:
// a secondary port's eight time differences are, in record order, the two
// standard times of high water, the two of low water, then the differences
// at those times (high water, then low water); a constant difference is
// the first of each pair. Its four height differences and the standard
// port's four levels are mean high water springs, neaps, mean low water
// neaps, springs. A mean-level list (series 1) holds the levels 0 to 7 days
// from springs, the level of 8 days and more, and the station's lag in
// days. Every loop is bounded by a step count or a time limit.
#pragma once

#include "chartkit/tc_tides.h"
#include "chartkit/tide/tc_noaa.h"

constexpr ERRORCODE ERR_TC_SECONDARY_TIME = 0x10018u;   // a secondary time fits no interval
constexpr ERRORCODE ERR_TC_NO_DIRECTION = 0x10010021u;  // a stream table without a direction
constexpr ERRORCODE ERR_TC_HALF_CYCLE = 0x1001001Fu;    // half a stream cycle found

// Whole days from b to a, rounded up.
SLONG ddays(S64 a, S64 b);
// A date and time as seconds since 1970 on the request's clock (read as if
// UTC); false when they do not convert.
bool tc_bBAClock(UT_DATE date, UT_TIME time, S64* pClock);
// Seconds into a day as the packed time of day hhmmss.
S32 tc_s32BATimeOfDay(S64 inDay);
ERRORCODE tc_BA_Mean_Level(const TC_BA_TIDE* p, S64 instant, S16* pLevel);
ERRORCODE tc_GetTideParamByDate(TC_BA_TIDE* p, UT_DATE date, UT_TIME time, BA_TIDE_PARAMS* pOut);

// Engine (engine time) and wrappers (seconds on the request's clock).
SLONG ba_compute_primary_tide(const BA_TIDE_PARAMS* p, U32 t);
void ba_compute_primary_tide_array(const BA_TIDE_PARAMS* p, U32 t, U32 step, int n, SLONG* pOut);
void ba_next_primary_tide(TC_EXTREME* pOut, const BA_TIDE_PARAMS* p, U32 t);
ERRORCODE TC_ba_compute_primary_tide_array(const BA_TIDE_PARAMS* p, S64 start, U32 step, int count, TIDE* pOut,
                                           TC_WORK* w);
ERRORCODE TC_ba_next_primary_tides(const BA_TIDE_PARAMS* p, S64 start, TIDE* pOut, int count);

// Station level: a standard port (bPrimary) or a secondary port; the
// one-instant and daily requests expect p->pParams derived for the date.
ERRORCODE tc_BATide(TC_BA_TIDE* p, BOOLEAN bPrimary, UT_DATE date, UT_TIME time, TIDE* pOut);
ERRORCODE tc_BATides(TC_BA_TIDE* p, BOOLEAN bPrimary, UT_DATE date, UT_TIME time, SINT nHours, U16 nStep,
                     TIDE* pOut);
ERRORCODE tc_BADailyTides(TC_BA_TIDE* p, BOOLEAN bPrimary, UT_DATE date, DAILY_TIDES* pOut);
// The standard port's events of a date as times on the request's clock
// (up to five, merged within six hours), their count.
int tc_BAStandardEvents(TC_BA_TIDE* p, UT_DATE date, S64 extraBefore, TIDE* pOut);

// Tabular currents.
ERRORCODE tc_CheckBACurrent(const TC_BA_CURRENT* c);
ERRORCODE tc_FindBACurrentOffsets(const TC_BA_CURRENT* c, int kind, fixed a, int offsets[4]);
ERRORCODE tc_BACurrent(TC_BA_TIDE* p, TC_BA_CURRENT* c, UT_DATE date, UT_TIME time, CURRENT* pOut);
ERRORCODE tc_BACurrents(TC_BA_TIDE* p, TC_BA_CURRENT* c, UT_DATE date, UT_TIME time, SINT nHours, U16 nStep,
                        CURRENT* pOut, int nCapacity);
ERRORCODE tc_BADailyCurrents(TC_BA_TIDE* p, TC_BA_CURRENT* c, UT_DATE date, DAILY_CURRENTS* pOut);
