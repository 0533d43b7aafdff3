// The sun, moon and time helpers: their edge cases, the quarter phases by
// date with the dates before February 2000 refused, and sunrise and
// moonrise at three places against PyEphem at the same -0.83 degree
// horizon.
#include <gtest/gtest.h>

#include <stdio.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "chartkit/tide/tc_astro.h"
#include "pelvar_test.h"
#include "tide_ephem.h"

namespace {

TEST(TideAstro, EdgeCases) {
  EXPECT_EQ(tc_atan_circ(0, 0), 0);
  EXPECT_EQ(tc_atan_circ(-1, 0), 3.141592653589);
  EXPECT_EQ(tc_atan_circ(0, 1), 1.5707963267945);
  EXPECT_EQ(tc_atan_circ(0, -1), 4.7123889803834995);
  EXPECT_NEAR(tc_atan_circ(1, -1), 7 * 3.141592653589 / 4, 1e-9);
  EXPECT_EQ(tc_time_t2julian(0), 2440587.5);
  EXPECT_EQ(tc_julian2time_t(2440588.5), 86400);
  EXPECT_EQ(tc_sign(-0.5), -1);
  EXPECT_EQ(tc_sign(0), 1);
  double jd = 2451545.0;
  BOOLEAN rising = FALSE;
  EXPECT_EQ(tc_find_next_body_event(&jd, 50, 0, &rising, 0, TC_BODY_SUN), ERR_TC_EVENT_SEARCH);
  EXPECT_EQ(tc_find_next_body_event(&jd, 50, 0, &rising, 2, TC_BODY_MOON), ERR_TC_EVENT_SEARCH);
  // Polar night: no sunrise for days; the search ends with its status.
  UT_TIME_T t = 946684800 + 350 * 86400;
  EXPECT_EQ(tc_next_sun_event(&t, 85.0, 0, 1, &rising), ERR_TC_EVENT_SEARCH);
  UT_TIME rise = 0, set = 0;
  EXPECT_EQ(tc_GetSunriseSunset(0, 151200, 85.0, 0, &rise, &set), ERR_TC_NO_SUN_EVENT);
  // The phase formula's new moon of 6 January 2000 (lunation 1237 from 1900).
  ASSERT_EQ(tc_flmoon(1237, 0, &jd), ERR_SUCCESS);
  EXPECT_NEAR(jd, 2451550.26, 0.01);
  // The sidereal time at J2000.0 at Greenwich: 18.697 h.
  double lst = 0;
  tc_lst(2451545.0, 0, &lst);
  EXPECT_NEAR(lst, 18.697375, 1e-4);
}

TEST(TideAstro, QuarterPhasesByDate) {
  struct Case {
    UT_DATE date;
    UT_TIME time;
    int direction;
    ERRORCODE expected;
    UT_DATE phaseDate;
    UT_TIME phaseTime;
    SINT type;
  } cases[] = {
      {310100, 120000, 1, ERR_TC_OUT_OF_TABLES, 0, 0, 0},  // 31 January 2000
      {10200, 0, 1, ERR_SUCCESS, 50200, 130355, 0},        // 1 February 2000: the new moon of the 5th
      {10200, 0, -1, ERR_SUCCESS, 280100, 75646, 3},       // the last quarter of 28 January
      {50200, 130355, 1, ERR_SUCCESS, 120200, 232139, 1},
  };
  for (const Case& c : cases) {
    UT_DATETIME dt = {c.date, c.time};
    SINT type = -1;
    const ERRORCODE e = c.direction == 1 ? tc_GetNextMoonPhase(0, &dt, &type) : tc_GetPrevMoonPhase(0, &dt, &type);
    EXPECT_EQ(e, c.expected) << c.date;
    if (e != ERR_SUCCESS) continue;
    EXPECT_EQ(dt.Date, c.phaseDate) << c.date;
    EXPECT_NEAR((double)dt.Time, (double)c.phaseTime, 100) << c.date;
    EXPECT_EQ(type, c.type) << c.date;
  }
  // With a local offset the instant is local.
  UT_DATETIME dt = {10200, 0};
  SINT type = 0;
  ASSERT_EQ(tc_GetNextMoonPhase(3600, &dt, &type), ERR_SUCCESS);
  EXPECT_EQ(dt.Time, 140355u);
  EXPECT_EQ(tc_GetMoonPhase(0, UT_DATETIME{100200, 0}, &type), ERR_SUCCESS);
  EXPECT_EQ(type, 0) << "the last phase before 10 February is the new moon";
}

// The next rise and set after an instant at three places, against PyEphem
// with the same horizon (the centre of the body at -0.83 degrees): the sun
// within 2 minutes, the moon within 5.
TEST(TideAstro, RisesAndSetsAgreeWithPyEphem) {
  const std::string python = TideEphemPython();
  if (python.empty()) GTEST_SKIP() << "PyEphem (Debian python3-ephem) is not installed";
  struct Place {
    double lat, lon;
    UT_TIME_T start;
  } places[] = {{50.37, -4.14, 1262304000}, {-33.86, 151.21, 1435708800}, {64.13, -21.9, 1600000000}};
  for (const Place& p : places) {
    for (int body : {TC_BODY_SUN, TC_BODY_MOON}) {
      char cmd[512];
      snprintf(cmd, sizeof cmd, "%s %s/tests/chartkit/tide_ephem.py %s %.4f %.4f %d", python.c_str(),
               PELVAR_SOURCE_DIR, body == TC_BODY_SUN ? "sun" : "moon", p.lat, p.lon, (int)p.start);
      FILE* f = popen(cmd, "r");
      ASSERT_NE(f, nullptr);
      double rise = 0, set = 0;
      ASSERT_EQ(fscanf(f, "%lf %lf", &rise, &set), 2) << cmd;
      pclose(f);
      UT_TIME_T ourRise = 0, ourSet = 0;
      UT_TIME_T t = p.start;
      for (int n = 0; n < 4 && (ourRise == 0 || ourSet == 0); n++) {
        BOOLEAN rising = FALSE;
        const ERRORCODE e = body == TC_BODY_SUN ? tc_next_sun_event(&t, p.lat, p.lon, 1, &rising)
                                                : tc_next_moon_event(&t, p.lat, p.lon, 1, &rising);
        ASSERT_EQ(e, ERR_SUCCESS) << cmd;
        if (rising && ourRise == 0) ourRise = t;
        if (!rising && ourSet == 0) ourSet = t;
      }
      const double limit = body == TC_BODY_SUN ? 120 : 300;
      EXPECT_NEAR((double)ourRise, rise, limit) << cmd;
      EXPECT_NEAR((double)ourSet, set, limit) << cmd;
    }
  }
}

}  // namespace
