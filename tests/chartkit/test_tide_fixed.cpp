// The tide engines' fixed-point maths and the Moon's quarter phases: the
// roundings, square roots, sines and polar angles at their edges; the
// tabulated phases, their search both ways and the refusal outside the
// tables; the instants against PyEphem's in dynamical time; the committed
// tables against a fresh run of their generator.
#include <gtest/gtest.h>

#include <stdio.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "chartkit/tide/tc_fixed.h"
#include "pelvar_test.h"
#include "tide_ephem.h"

namespace {

TEST(TideFixed, RoundingsAndArithmetic) {
  struct Case {
    const char* what;
    SLONG got, expected;
  } cases[] = {
      {"round 0.5 up", round_fixed_to_int(0x8000), 1},
      {"round -0.5 down", round_fixed_to_int(-0x8000), -1},
      {"round 1.49", round_fixed_to_int(0x17FFF), 1},
      {"scale -3 / 2", fixed_scale(-3, 2), -2},
      {"scale 3 / 2", fixed_scale(3, 2), 2},
      {"multiply 1.5 x -2", fixed_multiply(0x18000, -0x20000), -0x30000},
      {"multiply drops the low bytes' product", fixed_multiply(0xFF, 0xFF), 0},
      {"square -1.5", fixed_square(-0x18000), 0x24000},
      {"ratio 1/3", fixed_long_ratio(1, 3), 21845},
      {"ratio 1/2", fixed_long_ratio(1, 2), 32768},
      {"ratio b/b", fixed_long_ratio(7, 7), 65536},
      {"divide 1 / 3", fixed_divide(0x10000, 0x30000), 21845},
      {"divide -3 / 2", fixed_divide(-0x30000, 0x20000), -0x18000},
      {"square root of 1", fixed_square_root(0x10000), 0x10000},
      {"square root of 4", fixed_square_root(0x40000), 0x20000},
      {"square root of 1/4", fixed_square_root(0x4000), 0x8000},
      {"square root of 100", fixed_square_root(100 << 16), 10 << 16},
      {"square root of 0", fixed_square_root(0), 0},
      {"sine of a quarter", fixed_positive_sin(16384), 65536},
      {"cosine of 0", fixed_positive_cos(0), 65536},
      {"sine past a turn", fixed_positive_sin(65536 + 100), fixed_positive_sin(100)},
      {"sine of a half", fixed_positive_sin(32768), 0},
      {"atan of 1", fixed_reduced_atan(65536), 8192},
      {"distance of 1", fixed_distance(65536), 92682},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  // The square root keeps within a unit of the last place over its range.
  for (double v : {0.001, 0.3, 2.0, 3.99, 17.0, 1000.0, 30000.0}) {
    const fixed x = (fixed)std::lround(v * 65536);
    EXPECT_NEAR(fixed_square_root(x) / 65536.0, std::sqrt(x / 65536.0), 3.0 / 65536) << v;
  }
}

TEST(TideFixed, PolarAngles) {
  struct Case {
    fixed x, y;
    SLONG angle;
    fixed length;
  } cases[] = {
      {0, 0, 0, 0},
      {65536, 0, 0, 65536},
      {-65536, 0, 32768, 65536},
      {0, 65536, 16384, 65536},
      {0, -65536, 49152, 65536},
      {65536, -1, 0, 65536},  // a zero angle with a negative y stays 0
      {65536, 65536, 8192, 92682},
      {-3 << 16, -4 << 16, 32768 + 9672, 5 << 16},
  };
  for (const Case& c : cases) {
    SLONG angle = -1;
    fixed length = -1;
    cartesian_to_polar(c.x, c.y, &angle, &length);
    EXPECT_NEAR(angle, c.angle, 2) << c.x << "," << c.y;
    EXPECT_NEAR(length, c.length, 8) << c.x << "," << c.y;
    EXPECT_GE(angle, 0);
    EXPECT_LT(angle, 65536);
  }
}

// Engine time of a UTC date and time.
U32 Engine(int y, int mo, int d, int h, int mi, int s) {
  struct tm t = {};
  t.tm_year = y - 1900, t.tm_mon = mo - 1, t.tm_mday = d, t.tm_hour = h, t.tm_min = mi, t.tm_sec = s;
  return (U32)(timegm(&t) - (time_t)TC_EPOCH_1970);
}

TEST(TideFixed, QuarterPhasesOfTheTable) {
  // The correction table's first and last rows and its range.
  EXPECT_EQ(moon_phase_correction[0], -2430);
  EXPECT_EQ(moon_phase_correction[1], 11090);
  EXPECT_EQ(moon_phase_correction[2], 10792);
  EXPECT_EQ(moon_phase_correction[3], -2047);
  EXPECT_EQ(moon_phase_correction[4], 3049);
  EXPECT_EQ(moon_phase_correction[TC_MOON_PHASES - 2], 7439);
  EXPECT_EQ(moon_phase_correction[TC_MOON_PHASES - 1], 1470);
  for (int n = 0; n < TC_MOON_PHASES; n++) {
    ASSERT_GE(moon_phase_correction[n], -25819) << n;
    ASSERT_LE(moon_phase_correction[n], 25353) << n;
  }
  const U32 expected[5] = {Engine(2000, 1, 6, 18, 14, 8), Engine(2000, 1, 14, 13, 34, 5), Engine(2000, 1, 21, 4, 40, 56),
                           Engine(2000, 1, 28, 7, 56, 46), Engine(2000, 2, 5, 13, 3, 55)};
  for (int n = 0; n < 5; n++) EXPECT_EQ(moon_phase_instant(n), expected[n]) << n;
  EXPECT_EQ(moon_phase_instant(TC_MOON_PHASES - 1), Engine(2051, 1, 5, 4, 27, 47));

  // At exactly T(n): next gives T(n + 1), previous T(n - 1); their kinds.
  for (int n : {1, 2, 3, 500, 1237, TC_MOON_PHASES - 2}) {
    U32 t = 0;
    int kind = -1;
    ASSERT_TRUE(next_moon_phase(moon_phase_instant(n), &t, &kind)) << n;
    EXPECT_EQ(t, moon_phase_instant(n + 1)) << n;
    EXPECT_EQ(kind, (n + 1) & 3);
    ASSERT_TRUE(previous_moon_phase(moon_phase_instant(n), &t, &kind)) << n;
    EXPECT_EQ(t, moon_phase_instant(n - 1)) << n;
    EXPECT_EQ(kind, (n - 1) & 3);
    ASSERT_TRUE(next_moon_phase(moon_phase_instant(n) - 1, &t, &kind));
    EXPECT_EQ(t, moon_phase_instant(n));
  }
  // The fraction of a lunation: 0, 1/4, 1/2, 3/4 at the phases, 2 at the
  // third new moon.
  for (int n : {0, 1, 2, 3, 8}) {
    fixed f = -1;
    ASSERT_TRUE(moon_phase_fraction(moon_phase_instant(n), &f)) << n;
    EXPECT_EQ(f, n * 16384) << n;
  }
  fixed f = 0;
  ASSERT_TRUE(moon_phase_fraction((moon_phase_instant(1) + moon_phase_instant(2)) / 2, &f));
  EXPECT_NEAR(f, 16384 + 8192, 2);
}

// Instants the tables do not bracket are refused, through the entry points
// the requests use; inside they answer in seconds since 1970.
TEST(TideFixed, PhasesOutsideTheTablesAreRefused) {
  struct Case {
    const char* what;
    U32 t;
    bool next, previous, fraction;
  } cases[] = {
      {"2000-01-01", TC_EPOCH_1970, true, false, false},
      {"on the first phase", TC_EPOCH_1970 + moon_phase_instant(0), true, false, true},
      {"after the first phase", TC_EPOCH_1970 + moon_phase_instant(0) + 1, true, true, true},
      {"on the last phase", TC_EPOCH_1970 + moon_phase_instant(TC_MOON_PHASES - 1), false, true, false},
      {"at the tables' end", TC_EPOCH_1970 + TC_TABLES_END, false, true, false},
      {"2106", 0xFFFFFFFFu, false, true, false},
      {"1999", TC_EPOCH_1970 - 86400, false, false, false},
  };
  for (const Case& c : cases) {
    U32 t = 0;
    int kind = 0;
    fixed fr = 0;
    EXPECT_EQ(TC_next_moon_phase(c.t, &t, &kind), c.next ? ERR_SUCCESS : ERR_TC_OUT_OF_TABLES) << c.what;
    if (c.next) EXPECT_GT(t, c.t) << c.what;
    EXPECT_EQ(TC_previous_moon_phase(c.t, &t, &kind), c.previous ? ERR_SUCCESS : ERR_TC_OUT_OF_TABLES) << c.what;
    if (c.previous) EXPECT_LT(t, c.t) << c.what;
    EXPECT_EQ(TC_moon_phase_fraction(c.t, &fr), c.fraction ? ERR_SUCCESS : ERR_TC_OUT_OF_TABLES) << c.what;
  }
}

// PyEphem's quarter phases, and ours, in dynamical time: the table holds
// UTC instants made with Meeus's extrapolation of Delta T (65 s in 2000,
// 142 s in 2051), PyEphem extrapolates its own, and in between the two
// differ by up to 50 s; taken back to dynamical time every instant lies
// within 60 s of PyEphem's.
TEST(TideFixed, EveryPhaseAgreesWithPyEphem) {
  const std::string python = TideEphemPython();
  if (python.empty()) GTEST_SKIP() << "PyEphem (Debian python3-ephem) is not installed";
  const std::string cmd = python + " " + PELVAR_SOURCE_DIR + "/tests/chartkit/tide_ephem.py phases " +
                          std::to_string(TC_MOON_PHASES);
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  double utc = 0, deltaT = 0, worst = 0;
  int n = 0;
  while (n < TC_MOON_PHASES && fscanf(p, "%lf %lf", &utc, &deltaT) == 2) {
    const double ours = (double)moon_phase_instant(n) + TC_EPOCH_1970;
    const double year = 2000.0 + (ours - TC_EPOCH_1970) / (365.25 * 86400.0), t = (year - 2000.0) / 100.0;
    const double meeus = 102.0 + 102.0 * t + 25.3 * t * t + 0.37 * (year - 2100.0);
    const double d = std::fabs((ours + meeus) - (utc + deltaT));
    worst = std::max(worst, d);
    EXPECT_LT(d, 60.0) << "phase " << n;
    n++;
  }
  pclose(p);
  EXPECT_EQ(n, TC_MOON_PHASES);
  RecordProperty("worst_seconds", std::to_string(worst));
}

// The committed tables are what their generator writes.
TEST(TideFixed, TheCommittedTablesAreTheGeneratorsOutput) {
  const std::string out = pelvar_test_base() + "/tc_tables_data.cpp";
  const std::string cmd = std::string("python3 ") + PELVAR_SOURCE_DIR + "/tools/tidetables/tidetables.py " + out;
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  auto read = [](const std::string& f) {
    std::ifstream in(f);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  const std::string committed = read(std::string(PELVAR_SOURCE_DIR) + "/src/chartkit/tide/tc_tables_data.cpp");
  ASSERT_FALSE(committed.empty());
  EXPECT_TRUE(read(out) == committed) << "run tools/tidetables/tidetables.py src/chartkit/tide/tc_tables_data.cpp";
}

}  // namespace
