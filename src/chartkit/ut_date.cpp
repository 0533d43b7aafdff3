// Packed dates and times. Every sum of seconds is formed in 64 bits and
// checked against 0 .. 2^31 - 1 before it is stored, so a clock and an
// offset near the end of the range give a result code, not a wrapped date.
#include "chartkit/ut_date.h"

namespace {

// Indexed from 0 for January, with February at its common length; nMonthDays adds the leap day.
constexpr S32 k_aMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr S64 k_llMaxT = 0x7FFFFFFF;

// The month is not checked here, so a caller must have it within 0 .. 11 before the table is
// indexed.
S32 nMonthDays(S32 month, bool leap) { return month == 1 && leap ? 29 : k_aMonthDays[month]; }

// The fields year, month, day, hours, minutes, seconds compared in turn.
int nCompare(const UT_TM& a, const UT_TM& b) {
  const S32 x[6] = {a.tm_year, a.tm_mon, a.tm_mday, a.tm_hour, a.tm_min, a.tm_sec};
  const S32 y[6] = {b.tm_year, b.tm_mon, b.tm_mday, b.tm_hour, b.tm_min, b.tm_sec};
  for (int i = 0; i < 6; i++)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}

// Days from 1 January 1970 of a proleptic Gregorian date (month 1 .. 12),
// and the year and day of the year of a day count: the civil-calendar
// arithmetic of eras of 400 years, with no loop over the years.
S64 s64DaysFromCivil(S64 y, S64 m, S64 d) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day comes last. For 1 January 1970, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4
  // * 146097 + 135080 is 719468, which the last line takes off to give day 0.
  y -= m <= 2;
  // Taking 399 off a negative year first makes the truncating division round down, so yoe stays
  // within 0 .. 399.
  const S64 era = (y >= 0 ? y : y - 399) / 400;
  const S64 yoe = y - era * 400;
  const S64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const S64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of s64DaysFromCivil; the day of the year it gives starts at 0.
void vYearOfDays(S64 days, S32* pYear, S32* pYearDay) {
  const S64 z = days + 719468;
  const S64 era = (z >= 0 ? z : z - 146096) / 146097;
  const S64 doe = z - era * 146097;
  // The leap days are taken out before dividing by 365, or the last days of a leap cycle would
  // land in the next year. Day 0 has doe 135080, which gives (135080 - 92 + 3) / 365 = 369.
  const S64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const S64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);  // from 1 March
  const S64 mp = (5 * doy + 2) / 153;
  const S64 m = mp + (mp < 10 ? 3 : -9);
  const S64 y = yoe + era * 400 + (m <= 2);
  *pYear = (S32)y;
  *pYearDay = (S32)(days - s64DaysFromCivil(y, 1, 1));
}

}  // namespace

S32 ut_getdate(UT_DATETIME dt, UT_DATE* pDate) {
  *pDate = dt.Date;
  return 0;
}
S32 ut_gettime(UT_DATETIME dt, UT_TIME* pTime) {
  *pTime = dt.Time;
  return 0;
}
S32 ut_getday(UT_DATE date, S32* pDay) {
  *pDay = (S32)(date / 10000);
  return 0;
}
S32 ut_getmonth(UT_DATE date, S32* pMonth) {
  *pMonth = (S32)((date % 10000) / 100);
  return 0;
}
S32 ut_getyear(UT_DATE date, S32* pYear) {
  *pYear = (S32)(date % 100);
  return 0;
}
S32 ut_getcompleteyear(UT_DATE date, S32* pYear) {
  const S32 yy = (S32)(date % 100);
  *pYear = yy >= 70 ? 1900 + yy : 2000 + yy;
  return 0;
}
S32 ut_gethour(UT_TIME time, S32* pHour) {
  *pHour = (S32)(time / 10000);
  return 0;
}
S32 ut_getmin(UT_TIME time, S32* pMin) {
  *pMin = (S32)((time % 10000) / 100);
  return 0;
}
S32 ut_getsec(UT_TIME time, S32* pSec) {
  *pSec = (S32)(time % 100);
  return 0;
}

// Gives 0 for a valid time and 1 for an invalid one. The upper bound settles the hours, but 126000
// lies below it and is refused only by the test of its minutes.
S32 ut_timeisvalid(UT_TIME time) {
  if (time > 235959 || (time % 10000) / 100 > 59 || time % 100 > 59) return 1;
  return 0;
}

S32 ut_dateisvalid(UT_DATE date) {
  if (date > 311299) return 1;
  const S32 day = (S32)(date / 10000), month = (S32)((date % 10000) / 100), yy = (S32)(date % 100);
  if (month == 0 || month > 12 || day == 0) return 1;
  // Division by 4 is enough for the years 1970-2069 that yy stands for, as 2000 was a leap year:
  // 290200 passes, 290201 does not.
  if (day > nMonthDays(month - 1, yy % 4 == 0)) return 1;
  return 0;
}

// An invalid date or time leaves the target untouched.
S32 ut_mkdatetime(UT_DATETIME* pDt, UT_DATE date, UT_TIME time) {
  if (ut_timeisvalid(time) != 0 || ut_dateisvalid(date) != 0) return 1;
  pDt->Date = date;
  pDt->Time = time;
  return 0;
}

S32 ut_yearisleap(S32 nYear) { return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0 ? 1 : 0; }

// The day of the year starts at 0: day 59 is 29 February in a leap year and 1 March in another.
// The loop stops at December, so the month never leaves the table. The clock fields and the
// weekday are not written.
S32 ut_calcsdate(S32 nYear, S32 nYearDay, UT_TM* pTm) {
  const bool leap = ut_yearisleap(1900 + nYear) != 0;
  S32 month = 0, rest = nYearDay;
  while (month < 11 && rest >= nMonthDays(month, leap)) rest -= nMonthDays(month++, leap);
  pTm->tm_year = nYear;
  pTm->tm_yday = nYearDay;
  pTm->tm_mon = month;
  pTm->tm_mday = rest + 1;
  return 0;
}

// ut_gmtime passes only counts of 0 or more, which take the direct calculation.
S32 ut_calcsUTCdate(S32 lDays, UT_TM* pTm) {
  if (lDays >= 0) {
    S32 year = 1970, yearDay = 0;
    vYearOfDays(lDays, &year, &yearDay);
    return ut_calcsdate(year - 1900, yearDay, pTm);
  }
  S32 year = 1970, rest = lDays;
  for (;;) {
    const S32 len = ut_yearisleap(year) ? 366 : 365;
    if (rest < len) break;
    rest -= len;
    year++;
  }
  return ut_calcsdate(year - 1900, rest, pTm);
}

S32 ut_calcstime(S32 lSeconds, UT_TM* pTm) {
  pTm->tm_hour = lSeconds / 3600;
  pTm->tm_min = (lSeconds % 3600) / 60;
  pTm->tm_sec = lSeconds % 60;
  return 0;
}

S32 ut_gmtime(UT_TIME_T t, UT_TM* pTm) {
  if (t < 0) return 4;
  ut_calcsUTCdate(t / 86400, pTm);
  ut_calcstime(t % 86400, pTm);
  return 0;
}

S32 ut_tm2gmt(UT_TIME_T* pT, const UT_TM* pTm) {
  // A time whose every field lies in its range: counted directly.
  const UT_TM& m = *pTm;
  // The month is tested before nMonthDays uses it as an index, so the order of these conditions
  // matters.
  if (m.tm_year >= 70 && m.tm_mon >= 0 && m.tm_mon < 12 && m.tm_mday >= 1 &&
      m.tm_mday <= nMonthDays(m.tm_mon, ut_yearisleap(1900 + m.tm_year) != 0) && m.tm_hour >= 0 && m.tm_hour < 24 &&
      m.tm_min >= 0 && m.tm_min < 60 && m.tm_sec >= 0 && m.tm_sec < 60) {
    const S64 t = s64DaysFromCivil(1900 + (S64)m.tm_year, m.tm_mon + 1, m.tm_mday) * 86400 + m.tm_hour * 3600 +
                  m.tm_min * 60 + m.tm_sec;
    if (t <= k_llMaxT) {
      *pT = (UT_TIME_T)t;
      return 0;
    }
  }
  // Otherwise the largest second that does not pass it.
  S32 answer = 0;
  // Builds the answer bit by bit from 2^30 down, keeping a bit when the moment it gives is not
  // after the one asked for. 31 April thus ends at 30 April 23:59:59, and a moment before 1970 at
  // 0.
  UT_TM probe = {};
  for (int bit = 30; bit >= 0; bit--) {
    const S32 candidate = answer | (S32)(1u << bit);
    ut_gmtime(candidate, &probe);
    if (nCompare(probe, *pTm) <= 0) answer = candidate;
  }
  *pT = answer;
  ut_gmtime(answer, &probe);
  // The nearest second is stored even when 3 is returned, so a caller must look at the result
  // before using it.
  return nCompare(probe, *pTm) == 0 ? 0 : 3;
}

S32 ut_yearofuttimet(UT_TIME_T t, S32* pYear) {
  UT_TM tm;
  if (ut_gmtime(t, &tm) != 0) return 4;
  *pYear = 1900 + tm.tm_year;
  return 0;
}

S32 ut_time2date(UT_TIME_T t, UT_DATE* pDate, UT_TIME* pTime, S32 lOffset) {
  const S64 sum = (S64)t + lOffset;
  if (sum < 0 || sum > k_llMaxT) return 4;
  UT_TM tm;
  ut_gmtime((UT_TIME_T)sum, &tm);
  // The sum ends in 2038, so taking 100 off once is enough: tm_year 138 is written as 38.
  const S32 yy = tm.tm_year > 99 ? tm.tm_year - 100 : tm.tm_year;
  *pDate = (UT_DATE)(tm.tm_mday * 10000 + (tm.tm_mon + 1) * 100 + yy);
  *pTime = (UT_TIME)(tm.tm_hour * 10000 + tm.tm_min * 100 + tm.tm_sec);
  return 0;
}

// The inverse of ut_time2date: the offset is taken off here and added there. With an offset of
// 3600, 1 January 1970 01:00:00 gives 0.
S32 ut_date2time(S32 lOffset, UT_DATE date, UT_TIME time, UT_TIME_T* pT) {
  S32 day, month, yy, hour, min, sec;
  ut_getday(date, &day);
  ut_getmonth(date, &month);
  ut_getyear(date, &yy);
  ut_gethour(time, &hour);
  ut_getmin(time, &min);
  ut_getsec(time, &sec);
  UT_TM tm = {};
  tm.tm_year = (yy < 70 ? 2000 + yy : 1900 + yy) - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_min = min;
  tm.tm_sec = sec;
  UT_TIME_T base = 0;
  const S32 e = ut_tm2gmt(&base, &tm);
  if (e != 0) return e;
  // The hours stay out of the broken-down time and are added here, so 240000 counts as midnight of
  // the next day instead of failing the range check in ut_tm2gmt.
  const S64 count = (S64)base + (S64)hour * 3600 - lOffset;
  if (count > k_llMaxT || count < -k_llMaxT - 1) return 3;
  *pT = (UT_TIME_T)count;
  return count < 0 ? 3 : 0;
}

// An hour grows from 3600 to 10000 and a minute from 60 to 100, hence the added 6400 and 40: 5400
// s becomes 5400 + 6400 + 1200 = 13000. Division truncates towards zero, so -5400 gives -13000.
// The limit is 9999:59:59; beyond it the result is 0, the same as for no offset.
UT_TIMEOFS ut_secstotimeofs(S32 lSeconds) {
  if (lSeconds < -35999999 || lSeconds > 35999999) return 0;
  return lSeconds + (lSeconds / 3600) * 6400 + ((lSeconds % 3600) / 60) * 40;
}

S32 ut_timeofstosecs(UT_TIMEOFS ofs) {
  if (ofs < -99995959 || ofs > 99995959) return 0;
  return ofs - (ofs / 10000) * 6400 - ((ofs % 10000) / 100) * 40;
}

// The sum is formed in seconds so that minutes carry into hours: 4500 and 3000 are 2700 s and 1800
// s, together 4500 s, which packs to 11500.
UT_TIMEOFS ut_addtimeofs(UT_TIMEOFS a, UT_TIMEOFS b) {
  if (a < -99995959 || a > 99995959 || b < -99995959 || b > 99995959) return 0;
  const S64 sum = (S64)ut_timeofstosecs(a) + ut_timeofstosecs(b);
  if (sum < -99995959 || sum > 99995959) return 0;
  return ut_secstotimeofs((S32)sum);
}
