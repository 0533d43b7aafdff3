// Sun, moon and time helpers of the tide module (tc_astro.cpp): Julian
// dates, sidereal time, the low-precision sun and moon of the Astronomical
// Almanac, altitudes, the instants a body crosses the -0.83 degree horizon,
// sunrise, sunset, moonrise and moonset of a date, and the Moon's quarter
// phases by date.
//
// Times are seconds since 1970 (UT_TIME_T) or Julian dates; an offset in
// seconds (local time minus UT) goes with every date conversion. Angles are
// degrees, right ascensions and sidereal times hours. Longitudes of the
// library operations (tc_lst, tc_body_altitude, tc_find_next_body_event)
// are hours west; those of the operations on seconds and dates are degrees
// east, as a chart gives them. The rise and set searches try a bounded
// number of windows, so that a body that never crosses the horizon (polar
// day or night) ends the search with its status.
#pragma once

#include "chartkit/gp_error.h"
#include "chartkit/tide/tc_fixed.h"
#include "chartkit/ut_date.h"

constexpr ERRORCODE ERR_TC_ALTITUDE_SEARCH = 0x1001Cu;
constexpr ERRORCODE ERR_TC_NO_SUNRISE = 0x10010018u;
constexpr ERRORCODE ERR_TC_NO_SUNSET = 0x10010019u;
constexpr ERRORCODE ERR_TC_NO_SUN_EVENT = 0x1001001Au;
constexpr ERRORCODE ERR_TC_MOONRISE_OTHER_DAY = 0x1001001Bu;
constexpr ERRORCODE ERR_TC_MOONSET_OTHER_DAY = 0x1001001Cu;
constexpr ERRORCODE ERR_TC_MOON_EVENTS_OTHER_DAYS = 0x1001001Du;
// Dates before this instant (1 February 2000) are refused.
constexpr UT_TIME_T TC_FIRST_DATE = 949363200;

constexpr int TC_BODY_SUN = 1, TC_BODY_MOON = 2;

int tc_sign(double x);
double tc_atan_circ(double x, double y);
double tc_time_t2julian(UT_TIME_T t);
UT_TIME_T tc_julian2time_t(double jd);
ERRORCODE tc_altit(double dec, double ha, double lat, double* pAltitude);
ERRORCODE tc_lst(double jd, double longitudeHoursWest, double* pHours);
ERRORCODE tc_lpsun(double jd, double* pRa, double* pDec);
ERRORCODE tc_lpmoon(double jd, double lat, double sid, double* pRa, double* pDec);
ERRORCODE tc_body_altitude(double jd, double lat, double longitudeHoursWest, int body, double* pAltitude);
// The instant near the guess at which the sun has the altitude (secant
// search); ERR_TC_ALTITUDE_SEARCH with -10000000000.0 when it fails.
ERRORCODE tc_jd_sun_alt(double altitude, double jdGuess, double lat, double longitudeHoursWest, BOOLEAN* pbRising,
                        double* pJd);
// The instant of a quarter phase by Meeus's formula (lunation n from 1900).
ERRORCODE tc_flmoon(int n, int type, double* pJd);
// The next (direction 1) or previous (-1) rise or set of the body from
// *pJd, written back there.
ERRORCODE tc_find_next_body_event(double* pJd, double lat, double longitudeHoursWest, BOOLEAN* pbRising,
                                  int direction, int body);
ERRORCODE tc_next_sun_event(UT_TIME_T* pT, double lat, double lonDegrees, int direction, BOOLEAN* pbRising);
ERRORCODE tc_next_moon_event(UT_TIME_T* pT, double lat, double lonDegrees, int direction, BOOLEAN* pbRising);
ERRORCODE tc_GetSunriseSunset(S32 lOffset, UT_DATE date, double lat, double lon, UT_TIME* pRise, UT_TIME* pSet);
ERRORCODE tc_GetMoonriseMoonset(S32 lOffset, UT_DATE date, double lat, double lon, UT_TIME* pRise, UT_TIME* pSet);
ERRORCODE tc_GetNextPrevMoonPhase(S32 lOffset, UT_DATETIME* pInstant, SINT* pType, int direction);
ERRORCODE tc_GetNextMoonPhase(S32 lOffset, UT_DATETIME* pInstant, SINT* pType);
ERRORCODE tc_GetPrevMoonPhase(S32 lOffset, UT_DATETIME* pInstant, SINT* pType);
ERRORCODE tc_GetMoonPhase(S32 lOffset, UT_DATETIME instant, SINT* pType);
