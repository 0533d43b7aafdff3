// Sun, moon and time helpers.
//
// The positions are the low-precision formulae of the Astronomical Almanac
// (a minute or two in rise and set times); the horizon crossings are found
// by a secant search from windows 4 hours apart, at most TC_EVENT_WINDOWS
// of them, each at most 12 steps and half a day from its start.
#include "chartkit/tide/tc_astro.h"

#include <math.h>

namespace {

// The angle constants are rounded to about 12 decimals, which is far finer than the positions
// computed with them.
constexpr double PI = 3.141592653589, TWO_PI = 6.283185307178, HALF_PI = 1.5707963267945,
                 THREE_HALF_PI = 4.7123889803834995;
constexpr double DEG_IN_RADIAN = 57.2957795130823, HRS_IN_RADIAN = 3.819718634;
// An hour of right ascension or hour angle is 15 degrees; right ascension and sidereal time are
// kept in hours throughout, declination and altitude in degrees.
constexpr double RAD_PER_DEG = 0.01745329251994, RAD_PER_HOUR = 0.2617993878132;
// Degrees. Rise and set are counted when the centre is this far below the horizon, which allows
// for refraction and the half width of the disc. The same value serves sun and moon.
constexpr double HORIZON = -0.83;
constexpr double SLOPE_STEP = 0.002, TOLERANCE = 0.00017361111, SEARCH_LIMIT = 0.5, WINDOW = 1.0 / 6.0;
constexpr double FIVE_SECONDS = 0.0000578704, ONE_MINUTE = 1.0 / 1440.0;
constexpr int SECANT_STEPS = 12;
// Three days of windows: a moon event comes within 26 hours of the last.
constexpr int TC_EVENT_WINDOWS = 18;

// The secant search for the instant near jd0 at which f has the value;
// false when it does not converge.
template <typename F>
bool bSecant(F altitude, double wanted, double jd0, double* pJd) {
  // Two altitudes a short time apart give the first slope, in degrees per day; each further step
  // draws the line through the last two points and goes to where it meets the wanted altitude.
  double jdA = jd0, altA = altitude(jdA);
  double jdB = jd0 + SLOPE_STEP, altB = altitude(jdB);
  double slope = (altB - altA) * (1.0 / SLOPE_STEP);
  for (int i = 0; i < SECANT_STEPS; i++) {
    // A flat or undefined slope gives no next point; this happens near the highest or lowest point
    // of the path.
    if (slope == 0 || !isfinite(slope)) return false;
    const double step = (wanted - altB) / slope;
    const double jd = jdB + step;
    // A nearly flat slope can throw the search far away, to the crossing of another day; beyond
    // half a day from the start it is given up.
    if (fabs(jd - jd0) > SEARCH_LIMIT) return false;
    const double alt = altitude(jd);
    if (fabs(step) < TOLERANCE) {
      *pJd = jd;
      return true;
    }
    // The divisor is the step just taken, which is at least the tolerance here because a smaller
    // one has already returned, so it cannot be 0.
    slope = (alt - altB) / (jd - jdB);
    jdA = jdB, altA = altB;
    jdB = jd, altB = alt;
  }
  return false;
}

double dAltitude(double jd, double lat, double lonW, int body) {
  double a = 0;
  tc_body_altitude(jd, lat, lonW, body, &a);
  return a;
}

// Bridges the two conventions: outside, seconds since 1970 and degrees east; inside, Julian dates
// and hours west. A longitude of 30 becomes -2 hours and -75 becomes 5. The time is replaced on
// success alone.
ERRORCODE eNextEvent(UT_TIME_T* pT, double lat, double lonDegrees, int direction, BOOLEAN* pbRising, int body) {
  double jd = tc_time_t2julian(*pT);
  const ERRORCODE e = tc_find_next_body_event(&jd, lat, -lonDegrees / 15.0, pbRising, direction, body);
  if (e != ERR_SUCCESS) return e;
  *pT = tc_julian2time_t(jd);
  return ERR_SUCCESS;
}

}  // namespace

int tc_sign(double x) { return x < 0 ? -1 : 1; }

// The angle of the point (x, y) from 0 up to a full turn, with x first, unlike atan2. atan covers
// half a turn, so the left half plane is moved by PI and negative angles by TWO_PI: (-1, -1) gives
// 225 degrees, (1, -1) gives 315. The origin gives 0.
double tc_atan_circ(double x, double y) {
  if (x == 0) return y > 0 ? HALF_PI : y < 0 ? THREE_HALF_PI : 0;
  double theta = atan(y / x);
  if (x < 0) theta += PI;
  if (theta < 0) theta += TWO_PI;
  return theta;
}

// 2440587.5 is the Julian date of midnight on 1 January 1970; the half is there because Julian
// days begin at noon.
double tc_time_t2julian(UT_TIME_T t) { return 2440587.5 + (double)t / 86400.0; }

UT_TIME_T tc_julian2time_t(double jd) {
  const double s = (jd - 2440587.5) * 86400.0;
  // Out of range values are held to the ends of the 32-bit range. The test is written as a
  // negation so that a NaN lands here too and gives the lowest value.
  if (!(s > -2147483648.0 && s < 2147483647.0)) return s > 0 ? 2147483647 : -2147483647 - 1;
  return (UT_TIME_T)s;
}

// The altitude from the triangle of pole, zenith and body. Declination and latitude are in degrees
// but the hour angle is in hours, so it has its own factor.
ERRORCODE tc_altit(double dec, double ha, double lat, double* pAltitude) {
  const double d = dec * RAD_PER_DEG, h = ha * RAD_PER_HOUR, l = lat * RAD_PER_DEG;
  *pAltitude = asin(sin(d) * sin(l) + cos(d) * cos(h) * cos(l)) * DEG_IN_RADIAN;
  return ERR_SUCCESS;
}

ERRORCODE tc_lst(double jd, double longitudeHoursWest, double* pHours) {
  // The last midnight at Greenwich: 2451545.25 gives floor(2451544.75) + 0.5 = 2451544.5. The
  // polynomial below holds for midnight, and the time since then is added at the sidereal rate.
  const double jd0 = floor(jd - 0.5) + 0.5;
  const double t0 = (jd0 - 2451545.0) / 36525.0;
  const double seconds = 24110.54841 + 8640184.812866 * t0 + 0.093104 * t0 * t0 - 0.0000062 * t0 * t0 * t0;
  // All three terms are fractions of a turn, so they can be added; keeping the fraction and
  // multiplying by 24 gives hours from 0 to 24.
  double x = 1.0027379093 * (jd - jd0) - longitudeHoursWest / 24.0 + seconds / 86400.0;
  x = (x - floor(x)) * 24.0;
  if (x < 0) x += 24.0;
  *pHours = x;
  return ERR_SUCCESS;
}

// Works in days from the epoch 2451545.0. The longitude and anomaly grow without being brought
// back into one turn, which does no harm as they go into sines and cosines alone.
ERRORCODE tc_lpsun(double jd, double* pRa, double* pDec) {
  const double n = jd - 2451545.0;
  const double l = 280.46 + 0.9856474 * n;
  const double g = (357.528 + 0.9856003 * n) * RAD_PER_DEG;
  const double lambda = (l + 1.915 * sin(g) + 0.020 * sin(2.0 * g)) * RAD_PER_DEG;
  const double epsilon = (23.439 - 0.0000004 * n) * RAD_PER_DEG;
  // The sun's direction as a unit vector, tilted from the ecliptic to the equator; right ascension
  // and declination are read off it.
  const double x = cos(lambda), y = cos(epsilon) * sin(lambda), z = sin(epsilon) * sin(lambda);
  *pRa = tc_atan_circ(x, y) * HRS_IN_RADIAN;
  *pDec = asin(z) * DEG_IN_RADIAN;
  return ERR_SUCCESS;
}

// Needs the observer's latitude and sidereal time as well as the date: the moon is so near that
// its place in the sky shifts by up to about a degree with the place on earth.
ERRORCODE tc_lpmoon(double jd, double lat, double sid, double* pRa, double* pDec) {
  const double t = (jd - 2451545.0) / 36525.0;
  auto s = [](double deg) { return sin(deg * RAD_PER_DEG); };
  auto c = [](double deg) { return cos(deg * RAD_PER_DEG); };
  const double lambda = (218.32 + 481267.883 * t + 6.29 * s(134.9 + 477198.85 * t) - 1.27 * s(259.2 - 413335.38 * t) +
                         0.66 * s(235.7 + 890534.23 * t) + 0.21 * s(269.9 + 954397.7 * t) -
                         0.19 * s(357.5 + 35999.05 * t) - 0.11 * s(186.6 + 966404.05 * t)) *
                        RAD_PER_DEG;
  const double beta = (5.13 * s(93.3 + 483202.03 * t) + 0.28 * s(228.2 + 960400.87 * t) -
                       0.28 * s(318.3 + 6003.18 * t) - 0.17 * s(217.6 - 407332.2 * t)) *
                      RAD_PER_DEG;
  const double pie = (0.9508 + 0.0518 * c(134.9 + 477198.85 * t) + 0.0095 * c(259.2 - 413335.38 * t) +
                      0.0078 * c(235.7 + 890534.23 * t) + 0.0028 * c(269.9 + 954397.7 * t)) *
                     RAD_PER_DEG;
  // The parallax gives the distance in earth radii, the unit in which the observer's own position
  // is subtracted below.
  const double distance = 1.0 / sin(pie);
  const double l = cos(beta) * cos(lambda);
  // 0.9175 and 0.3978 are the cosine and sine of the tilt of the earth's axis.
  const double m = 0.9175 * cos(beta) * sin(lambda) - 0.3978 * sin(beta);
  const double n = 0.3978 * cos(beta) * sin(lambda) + 0.9175 * sin(beta);
  // Seen from the observer, not the earth's centre.
  const double rlat = lat * RAD_PER_DEG, rsid = sid * RAD_PER_HOUR;
  const double x = l * distance - cos(rlat) * cos(rsid);
  const double y = m * distance - cos(rlat) * sin(rsid);
  const double z = n * distance - sin(rlat);
  const double r = sqrt(x * x + y * y + z * z);
  *pRa = tc_atan_circ(x / r, y / r) * HRS_IN_RADIAN;
  *pDec = asin(z / r) * DEG_IN_RADIAN;
  return ERR_SUCCESS;
}

ERRORCODE tc_body_altitude(double jd, double lat, double longitudeHoursWest, int body, double* pAltitude) {
  double sid = 0, ra = 0, dec = 0;
  // Sidereal time comes first, as the moon's position depends on it and the hour angle is taken
  // from it. Any body other than TC_BODY_SUN is treated as the moon.
  tc_lst(jd, longitudeHoursWest, &sid);
  if (body == TC_BODY_SUN)
    tc_lpsun(jd, &ra, &dec);
  else
    tc_lpmoon(jd, lat, sid, &ra, &dec);
  // The hour angle may be negative or pass 24; tc_altit takes its cosine, so whole turns do not
  // matter.
  return tc_altit(dec, sid - ra, lat, pAltitude);
}

ERRORCODE tc_jd_sun_alt(double altitude, double jdGuess, double lat, double longitudeHoursWest, BOOLEAN* pbRising,
                        double* pJd) {
  auto f = [&](double jd) { return dAltitude(jd, lat, longitudeHoursWest, TC_BODY_SUN); };
  double jd = 0;
  // On failure *pJd is still written, with a far negative date that cannot be taken for a result.
  if (!bSecant(f, altitude, jdGuess, &jd)) {
    *pJd = -10000000000.0;
    return ERR_TC_ALTITUDE_SEARCH;
  }
  *pJd = jd;
  // Rising is judged by comparing with the altitude five seconds earlier; a caller that does not
  // need it may pass null.
  if (pbRising != nullptr) *pbRising = f(jd - FIVE_SECONDS) < f(jd) ? TRUE : FALSE;
  return ERR_SUCCESS;
}

ERRORCODE tc_flmoon(int n, int type, double* pJd) {
  auto s = [](double deg) { return sin(deg * RAD_PER_DEG); };
  auto c = [](double deg) { return cos(deg * RAD_PER_DEG); };
  // k counts lunations and the type adds quarters, so the division must be by 4.0: n = 0 and type
  // 2 give 0.5, a mean date 14.765 days after the one for k = 0. t is the same span in centuries.
  const double k = n + type / 4.0, t = k / 1236.85;
  double jd = 2415020.75933 + 29.53058868 * k + 0.0001178 * t * t - 0.000000155 * t * t * t +
              0.00033 * s(166.56 + 132.87 * t - 0.009173 * t * t);
  // The angles of the corrections, in degrees: m is the sun's mean anomaly, mp the moon's, and f
  // the moon's distance from its node.
  const double m = 359.2242 + 29.10535608 * k - 0.0000333 * t * t - 0.00000347 * t * t * t;
  const double mp = 306.0253 + 385.81691806 * k + 0.0107306 * t * t + 0.00001236 * t * t * t;
  const double f = 21.2964 + 390.67050646 * k - 0.0016528 * t * t - 0.00000239 * t * t * t;
  // New and full moon (0 and 2) share one set of corrections; the quarters have another, with a
  // further term that is added for the first and subtracted for the last.
  if (type == 0 || type == 2) {
    jd += (0.1734 - 0.000393 * t) * s(m) + 0.0021 * s(2 * m) - 0.4068 * s(mp) + 0.0161 * s(2 * mp) -
          0.0004 * s(3 * mp) + 0.0104 * s(2 * f) - 0.0051 * s(m + mp) - 0.0074 * s(m - mp) + 0.0004 * s(2 * f + m) -
          0.0004 * s(2 * f - m) - 0.0006 * s(2 * f + mp) + 0.0010 * s(2 * f - mp) + 0.0005 * s(m + 2 * mp);
  } else {
    jd += (0.1721 - 0.0004 * t) * s(m) + 0.0021 * s(2 * m) - 0.6280 * s(mp) + 0.0089 * s(2 * mp) -
          0.0004 * s(3 * mp) + 0.0079 * s(2 * f) - 0.0119 * s(m + mp) - 0.0047 * s(m - mp) + 0.0003 * s(2 * f + m) -
          0.0004 * s(2 * f - m) - 0.0006 * s(2 * f + mp) + 0.0021 * s(2 * f - mp) + 0.0003 * s(m + 2 * mp) +
          0.0004 * s(m - 2 * mp) - 0.0003 * s(2 * m + mp);
    const double w = 0.0028 - 0.0004 * c(m) + 0.0003 * c(mp);
    jd += type == 1 ? w : -w;
  }
  *pJd = jd;
  return ERR_SUCCESS;
}

ERRORCODE tc_find_next_body_event(double* pJd, double lat, double longitudeHoursWest, BOOLEAN* pbRising,
                                  int direction, int body) {
  if (pJd == nullptr || (direction != 1 && direction != -1)) return ERR_TC_EVENT_SEARCH;
  auto f = [&](double jd) { return dAltitude(jd, lat, longitudeHoursWest, body); };
  // Starts a minute away from the given instant, so that a caller who passes in the event just
  // found gets the one after it and not the same again.
  const double start = *pJd + direction * ONE_MINUTE;
  const bool below = f(start) < HORIZON;
  // Forward from below the horizon the next event is a rise, backward from
  // above the last was one.
  const bool wantRise = (direction > 0) == below;
  double window = start;
  for (int w = 0; w < TC_EVENT_WINDOWS; w++, window += direction * WINDOW) {
    double jd = 0;
    // A window that does not converge is no error; the next one may succeed.
    if (!bSecant(f, HORIZON, window, &jd)) continue;
    const bool rising = f(jd - FIVE_SECONDS) < f(jd);
    const bool beyond = direction > 0 ? jd > start : jd < start;
    // A search may run back past the start or land on a crossing of the other kind, so both are
    // checked before a result is accepted.
    if (jd < 0 || !beyond || rising != wantRise) continue;
    *pJd = jd;
    if (pbRising != nullptr) *pbRising = rising ? TRUE : FALSE;
    return ERR_SUCCESS;
  }
  // Reached when no window gave a fitting crossing, as when the body stays above or below the
  // horizon in high latitudes; *pJd then keeps its value.
  return ERR_TC_EVENT_SEARCH;
}

ERRORCODE tc_next_sun_event(UT_TIME_T* pT, double lat, double lonDegrees, int direction, BOOLEAN* pbRising) {
  return eNextEvent(pT, lat, lonDegrees, direction, pbRising, TC_BODY_SUN);
}

ERRORCODE tc_next_moon_event(UT_TIME_T* pT, double lat, double lonDegrees, int direction, BOOLEAN* pbRising) {
  return eNextEvent(pT, lat, lonDegrees, direction, pbRising, TC_BODY_MOON) == ERR_SUCCESS ? ERR_SUCCESS
                                                                                            : ERR_TC_EVENT_SEARCH;
}

namespace {

// Either result pointer may be null, and neither is written when the conversion fails.
bool bLocalTime(UT_TIME_T t, S32 lOffset, UT_DATE* pDate, UT_TIME* pTime) {
  UT_DATE d = 0;
  UT_TIME h = 0;
  if (ut_time2date(t, &d, &h, lOffset) != 0) return false;
  if (pDate != nullptr) *pDate = d;
  if (pTime != nullptr) *pTime = h;
  return true;
}

}  // namespace

ERRORCODE tc_GetSunriseSunset(S32 lOffset, UT_DATE date, double lat, double lon, UT_TIME* pRise, UT_TIME* pSet) {
  UT_TIME_T start = 0;
  if (ut_date2time(lOffset, date, 0, &start) != 0) return ERR_TC_DATE;
  // The day runs from local midnight, as an instant in seconds, to 86400 seconds later.
  const UT_TIME_T end = start + 86400;
  UT_TIME_T t = start, last = -1, rise = 0;
  bool bRise = false;
  for (int n = 0; n < 6; n++) {
    BOOLEAN rising = FALSE;
    // Each search continues from the event just found, since t is both input and result. The walk
    // ends when no event is found, the day is over or the time no longer moves.
    if (tc_next_sun_event(&t, lat, lon, 1, &rising) != ERR_SUCCESS || t > end || t == last) break;
    last = t;
    if (rising && t >= start) {
      bRise = true;
      rise = t;
      break;
    }
  }
  ERRORCODE e = ERR_SUCCESS;
  if (bRise) {
    if (!bLocalTime(rise, lOffset, nullptr, pRise)) return ERR_TC_DATE;
  } else {
    e = ERR_TC_NO_SUNRISE;
  }
  // The sunset is looked for after the sunrise, or from midnight if there was none, so a set that
  // comes before the day's rise is passed over.
  t = bRise ? rise : start;
  last = -1;
  for (int n = 0; n < 6; n++) {
    BOOLEAN rising = FALSE;
    if (tc_next_sun_event(&t, lat, lon, 1, &rising) != ERR_SUCCESS || t > end || t == last) break;
    last = t;
    if (!rising) {
      if (!bLocalTime(t, lOffset, nullptr, pSet)) return ERR_TC_DATE;
      // Returns success, or ERR_TC_NO_SUNRISE with the sunset filled in.
      return e;
    }
  }
  // With ERR_TC_NO_SUNSET the sunrise has already been written and can be used.
  return bRise ? ERR_TC_NO_SUNSET : ERR_TC_NO_SUN_EVENT;
}

ERRORCODE tc_GetMoonriseMoonset(S32 lOffset, UT_DATE date, double lat, double lon, UT_TIME* pRise, UT_TIME* pSet) {
  UT_TIME_T start = 0;
  if (ut_date2time(lOffset, date, 0, &start) != 0) return ERR_TC_DATE;
  UT_TIME_T t[2] = {start, 0};
  BOOLEAN rising[2] = {FALSE, FALSE};
  if (tc_next_moon_event(&t[0], lat, lon, 1, &rising[0]) != ERR_SUCCESS) return ERR_TC_EVENT_SEARCH;
  // The second search starts from the first event. Rises and sets take turns, so the pair holds
  // one of each, in either order.
  t[1] = t[0];
  if (tc_next_moon_event(&t[1], lat, lon, 1, &rising[1]) != ERR_SUCCESS) return ERR_TC_EVENT_SEARCH;
  // If the second event is the rise, r is 1 and s is 0; otherwise the rise came first.
  const int r = rising[1] ? 1 : 0, s = 1 - r;
  UT_DATE riseDate = 0, setDate = 0;
  if (!bLocalTime(t[r], lOffset, &riseDate, pRise) || !bLocalTime(t[s], lOffset, &setDate, pSet)) return ERR_TC_DATE;
  S32 day = 0, riseDay = 0, setDay = 0;
  ut_getday(date, &day);
  ut_getday(riseDate, &riseDay);
  ut_getday(setDate, &setDay);
  // Both times are written even when they belong to another day, which the status tells. The moon
  // comes about 50 minutes later each day, so some days lack a rise or a set.
  if (riseDay != day && setDay != day) return ERR_TC_MOON_EVENTS_OTHER_DAYS;
  if (riseDay != day) return ERR_TC_MOONRISE_OTHER_DAY;
  if (setDay != day) return ERR_TC_MOONSET_OTHER_DAY;
  return ERR_SUCCESS;
}

// Takes an instant in local time and replaces it with that of the phase found. Direction 1 looks
// forward, any other value back.
ERRORCODE tc_GetNextPrevMoonPhase(S32 lOffset, UT_DATETIME* pInstant, SINT* pType, int direction) {
  if (pInstant == nullptr || pType == nullptr) return ERR_TC_NO_ARGUMENT;
  // The date itself is refused before February 2000, whatever the offset.
  UT_TIME_T day = 0, t = 0;
  if (ut_date2time(0, pInstant->Date, 0, &day) != 0) return ERR_TC_DATE;
  if (day < TC_FIRST_DATE) return ERR_TC_OUT_OF_TABLES;
  if (ut_date2time(lOffset, pInstant->Date, pInstant->Time, &t) != 0) return ERR_TC_DATE;
  U32 phase = 0;
  int kind = 0;
  const ERRORCODE e = direction == 1 ? TC_next_moon_phase((U32)t, &phase, &kind)
                                     : TC_previous_moon_phase((U32)t, &phase, &kind);
  if (e != ERR_SUCCESS) return e;
  // A phase past the signed 32-bit range cannot be turned into a date; the test must come before
  // the cast.
  if (phase > 0x7FFFFFFFu || !bLocalTime((UT_TIME_T)phase, lOffset, &pInstant->Date, &pInstant->Time))
    return ERR_TC_DATE;
  *pType = kind;
  return ERR_SUCCESS;
}

ERRORCODE tc_GetNextMoonPhase(S32 lOffset, UT_DATETIME* pInstant, SINT* pType) {
  return tc_GetNextPrevMoonPhase(lOffset, pInstant, pType, 1);
}

ERRORCODE tc_GetPrevMoonPhase(S32 lOffset, UT_DATETIME* pInstant, SINT* pType) {
  return tc_GetNextPrevMoonPhase(lOffset, pInstant, pType, -1);
}

ERRORCODE tc_GetMoonPhase(S32 lOffset, UT_DATETIME instant, SINT* pType) {
  // The phase in force at an instant is the last one that began before it. The instant is a copy,
  // so the date written back does not reach the caller.
  return tc_GetNextPrevMoonPhase(lOffset, &instant, pType, -1);
}
