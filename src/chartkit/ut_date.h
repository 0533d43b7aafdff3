// Packed dates and times of the chart engine and its tide engines, with a
// UTC Gregorian calendar of its own: dates ddmmyy (yy 70-99 are 1970-1999,
// 00-69 2000-2069), times hhmmss, signed offsets +-hhhhmmss, seconds since
// 1970. Results: 0 success, 1 invalid, 3 no such moment in 1970-2038 or a
// negative result, 4 a negative count of seconds given or come about.
#pragma once

#include "kernel/l_types.h"

typedef U32 UT_DATE;
typedef U32 UT_TIME;
typedef S32 UT_TIMEOFS;
typedef S32 UT_TIME_T;

typedef struct ut_datetime_tag {
  UT_DATE Date;
  UT_TIME Time;
} UT_DATETIME;
static_assert(sizeof(UT_DATETIME) == 8);

// Broken-down time: month 0-11, year since 1900; the day of the week is
// never filled.
typedef struct {
  S32 tm_sec, tm_min, tm_hour, tm_mday, tm_mon, tm_year, tm_wday, tm_yday;
} UT_TM;

S32 ut_getdate(UT_DATETIME dt, UT_DATE* pDate);
S32 ut_gettime(UT_DATETIME dt, UT_TIME* pTime);
S32 ut_getday(UT_DATE date, S32* pDay);
S32 ut_getmonth(UT_DATE date, S32* pMonth);
S32 ut_getyear(UT_DATE date, S32* pYear);
S32 ut_getcompleteyear(UT_DATE date, S32* pYear);
S32 ut_gethour(UT_TIME time, S32* pHour);
S32 ut_getmin(UT_TIME time, S32* pMin);
S32 ut_getsec(UT_TIME time, S32* pSec);

S32 ut_timeisvalid(UT_TIME time);
// Sees only the two-digit year: every yy divisible by 4 is a leap year.
S32 ut_dateisvalid(UT_DATE date);
S32 ut_mkdatetime(UT_DATETIME* pDt, UT_DATE date, UT_TIME time);

// t + offset, broken down; 4 (nothing written) when the sum lies outside
// 0 .. 2^31 - 1.
S32 ut_time2date(UT_TIME_T t, UT_DATE* pDate, UT_TIME* pTime, S32 lOffset);
// Seconds of date and time less the offset; 3 when the count is negative
// (stored all the same) or leaves the 32-bit range (not stored).
S32 ut_date2time(S32 lOffset, UT_DATE date, UT_TIME time, UT_TIME_T* pT);
S32 ut_gmtime(UT_TIME_T t, UT_TM* pTm);
S32 ut_tm2gmt(UT_TIME_T* pT, const UT_TM* pTm);
S32 ut_calcsUTCdate(S32 lDays, UT_TM* pTm);
S32 ut_calcsdate(S32 nYear, S32 nYearDay, UT_TM* pTm);
S32 ut_calcstime(S32 lSeconds, UT_TM* pTm);
S32 ut_yearofuttimet(UT_TIME_T t, S32* pYear);
S32 ut_yearisleap(S32 nYear);

UT_TIMEOFS ut_secstotimeofs(S32 lSeconds);
S32 ut_timeofstosecs(UT_TIMEOFS ofs);
UT_TIMEOFS ut_addtimeofs(UT_TIMEOFS a, UT_TIMEOFS b);
