// The harmonic constituents: the constituent table copied whole (checked
// by its column sums and its CRC-32), the period fractions, the node
// factors and nodal angles of an instant, the reduction of a station to an
// instant and its sums, and the fastest constituent with the speed ratios.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "chartkit/tide/tc_comm.h"

namespace {

TEST(TideHarmonic, TheConstituentTableIsCopiedWhole) {
  U64 sums[5] = {};
  std::vector<U8> bytes;
  for (const TC_CONSTITUENT& c : constituent_table) {
    const U32 col[5] = {c.period, c.shift, c.f_slot, c.v0, c.u_slot};
    for (int k = 0; k < 5; k++) {
      sums[k] += col[k];
      for (int b = 0; b < 4; b++) bytes.push_back((U8)(col[k] >> (8 * b)));
    }
  }
  EXPECT_EQ(sums[0], 44095617078u);
  EXPECT_EQ(sums[1], 1652u);
  EXPECT_EQ(sums[2], 2237u);
  EXPECT_EQ(sums[3], 3885370u);
  EXPECT_EQ(sums[4], 2315u);
  ASSERT_EQ(bytes.size(), 2660u);
  EXPECT_EQ(crc32(0, bytes.data(), (uInt)bytes.size()), 0x15A5F833u);
  // The rows the engines look up by number.
  EXPECT_EQ(constituent_table[0].period, 183149217u);  // M2
  EXPECT_EQ(constituent_table[132].period, 965515354u);
  for (int r : {65, 68, 69, 70}) {
    EXPECT_EQ(constituent_table[r].period, 1u) << r;
    EXPECT_EQ(constituent_table[r].shift + constituent_table[r].f_slot + constituent_table[r].v0, 0u) << r;
  }
  for (const TC_CONSTITUENT& c : constituent_table) {
    EXPECT_LT(c.f_slot, 37u);
    EXPECT_LT(c.u_slot, 42u);
    EXPECT_LT(c.v0, 65536u);
  }
}

TEST(TideHarmonic, PeriodFractions) {
  struct Case {
    int row;
    U32 t;
    fixed expected;
  } cases[] = {
      {1, 21600, 32768},  // S2: half a turn in 6 hours
      {1, 43200, 0},
      {1, 10800, 16384},
      {1, 43200 * 1000 + 5400, 8192},
      {65, 123456, 0},  // an empty place never advances
      {9, 86400, 0},    // S1, a day
  };
  for (const Case& c : cases)
    EXPECT_EQ(period_fraction(c.t, constituent_table[c.row].period, constituent_table[c.row].shift), c.expected)
        << c.row << " at " << c.t;
  EXPECT_EQ(compute_angle(1, 100, 21600), 32868);
  EXPECT_EQ(compute_angle(133, 100, 21600), 100) << "a row outside the table";
}

// The node factors and angles at t = 0 are the first samples; against
// Schureman's quantities as the Part quotes them they agree to 0.015 % in
// the factors and 0.02 degrees in the angles (his constants, the node's
// longitude from Meeus).
TEST(TideHarmonic, GlobalDataAtTheStart) {
  global_tide_data g;
  compute_global_tide_data(g, 0);
  EXPECT_EQ(g[0], 65536);
  EXPECT_EQ(g[1], f73_table[0]);
  EXPECT_EQ(g[6], f78_table[0]);
  EXPECT_EQ(g[TC_U_BASE + 2], 65536 - ni_table[0]);
  EXPECT_NEAR(g[1], 70395, 11);
  EXPECT_NEAR(g[6], 66959, 2);
  EXPECT_NEAR(65536 - g[TC_U_BASE + 2], 2163, 3);
  EXPECT_NEAR(f73_table[1], 70235, 11);
  EXPECT_NEAR(xi_table[0], 2005, 3);
  // The derived slots.
  EXPECT_EQ(g[2], fixed_multiply(65007, g[7]));
  EXPECT_EQ(g[24], fixed_square(g[6]));
  EXPECT_EQ(g[14], fixed_multiply(g[3], g[6]));
  EXPECT_EQ(g[TC_U_BASE + 13], g[TC_U_BASE + 8] + g[TC_U_BASE + 2]);  // M2: 2 xi - 2 nu
  // Halfway between two samples: their mean.
  compute_global_tide_data(g, 1u << 20);
  EXPECT_NEAR(g[1], (f73_table[0] + f73_table[1]) / 2.0, 1.0);
}

TEST(TideHarmonic, TheTablesKeepToSchuremansRanges) {
  struct Case {
    const char* name;
    const fixed* table;
    int samples;
    fixed lo, hi;
  } cases[] = {
      {"f73", f73_table, TC_COARSE_SAMPLES, 57113, 74124},  {"f78", f78_table, TC_COARSE_SAMPLES, 63127, 68014},
      {"f235", f235_table, TC_COARSE_SAMPLES, 48994, 86321}, {"xi", xi_table, TC_COARSE_SAMPLES, -2183, 2183},
      {"nu", ni_table, TC_COARSE_SAMPLES, -2373, 2373},      {"f206", f206_table, TC_FINE_SAMPLES, 52146, 147418},
  };
  for (const Case& c : cases) {
    const auto [lo, hi] = std::minmax_element(c.table, c.table + c.samples);
    // Within 0.15 % of the range the Part quotes.
    const double slack = 0.0015 * std::max(std::abs(c.lo), std::abs(c.hi)) + 3;
    EXPECT_NEAR(*lo, c.lo, slack) << c.name;
    EXPECT_NEAR(*hi, c.hi, slack) << c.name;
  }
  // Every table goes on smoothly: no step between two samples crosses a
  // turn, so the straight-line interpolation holds.
  for (const TC_COEFFICIENT& c : coefficient_table)
    for (int k = 1; k < TC_COARSE_SAMPLES; k++) ASSERT_LT(std::abs(c.table[k] - c.table[k - 1]), 2000) << c.slot;
  for (const TC_COEFFICIENT& c : coefficient_large_table)
    for (int k = 1; k < TC_FINE_SAMPLES; k++) ASSERT_LT(std::abs(c.table[k] - c.table[k - 1]), 2000) << c.slot;
}

TEST(TideHarmonic, NoInterpolationReadsPastTheTables) {
  global_tide_data g;
  for (U32 t : {TC_TABLES_END - 1, TC_TABLES_END, 0xFFFFFFFFu}) {
    compute_global_tide_data(g, t);
    EXPECT_EQ(g[1], t >= TC_TABLES_END ? f73_table[TC_COARSE_SAMPLES - 1] : g[1]);
    EXPECT_EQ(g[9], t >= TC_TABLES_END ? f206_table[TC_FINE_SAMPLES - 1] : g[9]);
  }
}

TEST(TideHarmonic, AStationReducedAndSummed) {
  // Components of rows using f slot 0 and u slot 0 (S2, Sa, S1): the
  // reduced amplitude is the amplitude, the reduced phase 1.0 + V0 - kappa.
  tide_component comp[3] = {{3000, 1000, 1}, {-200, 250, 4}, {16384, 40, 9}};
  HARMONIC_STATION s = {500, 3, comp, 0, 0};
  global_tide_data g;
  compute_global_tide_data(g, 123456789);
  local_tide_data l;
  set_tide_data(&s, g, l);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(l[i].amplitude, comp[i].amplitude * 65536) << i;
    EXPECT_EQ(l[i].phase, 65536 + (fixed)constituent_table[comp[i].index].v0 - comp[i].phase) << i;
  }
  // The sum against doubles, and the derivative's sign where S2 rises.
  for (U32 t : {0u, 3600u, 40000u, 123456u}) {
    double expected = 500;
    for (int i = 0; i < 3; i++) {
      const double arg = (period_fraction(t, constituent_table[comp[i].index].period,
                                          constituent_table[comp[i].index].shift) +
                          l[i].phase) /
                         65536.0 * 2 * M_PI;
      expected += comp[i].amplitude * std::cos(arg);
    }
    EXPECT_NEAR(sum_components(&s, l, t) / 65536.0, expected, 0.5) << t;
  }
  // A component whose row lies outside the table adds nothing.
  comp[2].index = 200;
  set_tide_data(&s, g, l);
  const double without = sum_variable_components(&s, l, 0);
  comp[2].amplitude = 0;
  comp[2].index = 9;
  set_tide_data(&s, g, l);
  EXPECT_EQ(sum_variable_components(&s, l, 0), without);
}

TEST(TideHarmonic, TheFastestConstituentAndTheRatios) {
  // M2 (12.42 h), K1 (23.93 h), M4 (row 19, 6.21 h), Sa.
  tide_component comp[4] = {{0, 100, 0}, {0, 50, 2}, {0, 10, 19}, {0, 5, 4}};
  HARMONIC_STATION s = {0, 4, comp, 0, 0};
  EXPECT_EQ(search_min_period(&s), 19);
  fixed r[4];
  compute_component_ratios(&s, 19, r);
  EXPECT_EQ(r[2], 65536);
  EXPECT_NEAR(r[0] / 65536.0, 0.5, 1e-4);
  EXPECT_NEAR(r[1] / 65536.0, (44714.164 / 2) / 86164.09, 2e-4);
  EXPECT_NEAR(r[3] / 65536.0, 22357.08 / 31556925.0, 1e-4);
  // Equal periods: the larger shift, with equal shifts the second row.
  EXPECT_EQ(min_period_index(51, 76), 76);
  EXPECT_EQ(min_period_index(23, 63), 63);
  tide_component same[3] = {{0, 1, 51}, {0, 1, 76}, {0, 1, 51}};
  HARMONIC_STATION t = {0, 3, same, 0, 0};
  compute_component_ratios(&t, search_min_period(&t), r);
  for (int i = 0; i < 3; i++) EXPECT_EQ(r[i], 65536) << i;
}

}  // namespace
