// Rotary current stations that are secondary to a rotary primary: the time
// correction of an extreme by its kind and size, the speed and direction
// corrections, a secondary's series against its primary's (no corrections
// give the primary's speeds in the secondary's own directions; a time
// offset shifts the series; the extremes shift by offsets interpolated by
// their size), its day (with and without a whole set of corrections), the
// requests on it; the primary's events searched backwards and forwards,
// and the strongest of its double maximum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "chartkit/tc_tides.h"
#include "chartkit/tide/tc_noaa.h"
#include "tide_fixture.h"

namespace tide_rotary_test {

using bp_test::BpFile;
using bp_test::Harmonic;
using bp_test::PairsOf;
using bp_test::StationSite;
namespace cg = chartgen;

constexpr UT_DATE JUNE_1_2020 = 10620;
constexpr S64 JUNE_1_2020_UTC = 1590969600;
constexpr U32 JUNE_1_2020_ENGINE = (U32)(JUNE_1_2020_UTC - TC_EPOCH_1970);
const float kNone = cg::NotGiven();

int SecondsOf(S32 hhmmss) { return hhmmss / 10000 * 3600 + hhmmss / 100 % 100 * 60 + hhmmss % 100; }

// The difference of two directions in degrees, -180 .. 180.
double Turn(double from, double to) { return std::remainder(to - from, 360.0); }

// A rotary primary of north and east components (kind 8: flood 0, ebb
// 180 degrees), and secondaries referring to it (site 1): time
// differences in minutes (slack before flood, strongest flood, slack
// before ebb, strongest ebb), flood and ebb speed ratios and directions.
// The record holds as many pairs for each component.
cg::StationRecord RotaryRecord(const std::vector<Harmonic>& north, const std::vector<Harmonic>& east) {
  cg::Pairs n = PairsOf(north), e = PairsOf(east);
  n.resize(std::max(n.size(), e.size()), {0.0f, 0.0f});
  e.resize(n.size(), {0.0f, 0.0f});
  return {0x08, cg::HarmonicCurrentRecord(0, 0, 180, 0, n, &e, 0)};
}
cg::StationRecord SecondaryRecord(std::vector<float> times, float flood, float ebb, std::vector<float> directions) {
  return {0x00, cg::SecondaryCurrentRecord(0, times.data(), flood, ebb, directions.data()), 1};
}

// An ellipse turning clockwise: strongest flood 1.0 north, strongest ebb
// 1.0 south, slacks of 0.5 east and west.
const std::vector<Harmonic> kNorth = {{0, 1.0f, 0}}, kEast = {{0, 0.5f, 90}};

SECONDARY_CURRENT Corrections(SLONG slackBeforeFlood, SLONG flood, SLONG slackBeforeEbb, SLONG ebb) {
  SECONDARY_CURRENT s{};
  s.slack_before_flood = slackBeforeFlood;
  s.flood_time = flood;
  s.slack_before_ebb = slackBeforeEbb;
  s.ebb_time = ebb;
  s.flood_ratio = s.ebb_ratio = 65536;
  return s;
}

TEST(TideRotary, SecondaryTimeByKindAndSize) {
  // Slacks 10 and 20 minutes (mean 15), strongest currents 40 and 60
  // (mean 50); and one with offsets before the primary.
  const SECONDARY_CURRENT late = Corrections(600, 2400, 1200, 3600), early = Corrections(-1200, -3000, 600, 0);
  struct Case {
    const SECONDARY_CURRENT* s;
    SLONG minimum, maximum;
    int kind;
    SLONG speed, offset;
  } cases[] = {
      // A strongest flood from the mean of the slacks to its own offset.
      {&late, 500, 1000, MAX_FLOOD, 1000, 2400},
      {&late, 500, 1000, MAX_FLOOD, 1300, 2400},  // above the maximum
      {&late, 500, 1000, MAX_FLOOD, 750, 900 + 750},
      {&late, 500, 1000, MAX_FLOOD, 500, 900},  // at the minimum
      {&late, 500, 1000, MAX_FLOOD, 200, 900},  // below it
      {&late, 500, 1000, MAX_EBB, 1000, 3600},
      {&late, 500, 1000, MAX_EBB, 625, 900 + 675},
      // A slack from its own offset to the mean of the strongest currents'.
      {&late, 500, 1000, SLACK_BEFORE_FLOOD, 500, 600},
      {&late, 500, 1000, SLACK_BEFORE_FLOOD, 750, 600 + 1200},
      {&late, 500, 1000, SLACK_BEFORE_FLOOD, 1000, 3000},
      {&late, 500, 1000, SLACK_BEFORE_EBB, 400, 1200},
      {&late, 500, 1000, SLACK_BEFORE_EBB, 875, 1200 + 1350},
      // Any other kind: the mean of the strongest currents' offsets.
      {&late, 500, 1000, TC_CURRENT_NONE, 800, 3000},
      {&late, 500, 1000, 5, 100, 3000},
      // A flat envelope: half way, whatever the speed.
      {&late, 800, 800, MAX_FLOOD, 800, 900 + 750},
      {&late, 800, 800, SLACK_BEFORE_FLOOD, 300, 600 + 1200},
      {&late, 0, 0, MAX_EBB, 0, 900 + 1350},
      // Offsets before the primary.
      {&early, 500, 1000, MAX_FLOOD, 1000, -3000},
      {&early, 500, 1000, MAX_FLOOD, 750, -300 - 1350},
      {&early, 500, 1000, MAX_EBB, 750, -300 + 150},
      {&early, 500, 1000, SLACK_BEFORE_FLOOD, 500, -1200},
      {&early, 500, 1000, SLACK_BEFORE_EBB, 1000, -1500},
  };
  const U32 t = 500000;
  for (const Case& c : cases) {
    const TC_EXTREME x = {t, c.kind, c.speed, 0};
    EXPECT_EQ((S64)compute_secondary_rotary_time(c.s, c.minimum, c.maximum, &x) - t, c.offset)
        << "kind " << c.kind << " speed " << c.speed << " envelope " << c.minimum << " .. " << c.maximum;
  }
  // Kept inside the engine's clock at its ends.
  const TC_EXTREME first = {100, MAX_FLOOD, 1000, 0};
  EXPECT_EQ(compute_secondary_rotary_time(&early, 500, 1000, &first), 0u);
}

TEST(TideRotary, SpeedAndDirectionCorrections) {
  SECONDARY_CURRENT s = Corrections(0, 0, 0, 0);
  s.flood_ratio = tc_ToFixed(0.8), s.ebb_ratio = tc_ToFixed(1.2);
  SECONDARY_CURRENT shifted = s;
  shifted.flood_speed_offset = 100, shifted.ebb_speed_offset = -50;
  struct Speed {
    const SECONDARY_CURRENT* s;
    SLONG minimum, maximum;
    int kind;
    SLONG speed, corrected;
  } speeds[] = {
      {&s, 500, 1000, MAX_FLOOD, 1000, 800},           // towards a strongest flood: the flood ratio in full
      {&s, 500, 1000, MAX_EBB, 1000, 1200},            // the ebb ratio
      {&s, 500, 1000, SLACK_BEFORE_EBB, 500, 500},     // at the envelope's minimum: the mean ratio
      {&s, 500, 1000, SLACK_BEFORE_FLOOD, 500, 500},
      {&s, 500, 1000, SLACK_BEFORE_EBB, 750, 675},     // flooding, half way: 0.9
      {&s, 500, 1000, SLACK_BEFORE_FLOOD, 750, 825},   // ebbing, half way: 1.1
      {&s, 500, 1000, MAX_FLOOD, 1500, 1200},          // above the maximum
      {&s, 500, 1000, TC_CURRENT_NONE, 1000, 1000},    // no next extreme: the mean
      {&s, 900, 900, MAX_FLOOD, 400, 360},             // a flat envelope: half way (0.9)
      {&shifted, 500, 1000, MAX_FLOOD, 1000, 900},     // with the flood speed offset
      {&shifted, 500, 1000, MAX_EBB, 1000, 1150},      // with the ebb speed offset
      {&shifted, 500, 1000, SLACK_BEFORE_FLOOD, 500, 525},
  };
  for (const Speed& c : speeds)
    EXPECT_NEAR(interpolate_rotary_data(c.s, c.minimum, c.maximum, c.kind, c.speed), c.corrected, 1)
        << "kind " << c.kind << " speed " << c.speed;

  // Directions (minutes of arc) between the strongest currents before and
  // after, onto the secondary's flood and ebb.
  struct Direction {
    SLONG flood, ebb;  // the secondary's
    int kind0;
    SLONG d0;
    int kind1;
    SLONG d1, a, expected;
  } directions[] = {
      {2700, 13500, MAX_FLOOD, 0, MAX_EBB, 10800, 0, 2700},        // at the flood: its own flood
      {2700, 13500, MAX_FLOOD, 0, MAX_EBB, 10800, 10800, 13500},   // at the ebb: its own ebb
      {2700, 13500, MAX_FLOOD, 0, MAX_EBB, 10800, 5400, 8100},     // half way round, clockwise
      {2700, 13500, MAX_FLOOD, 0, MAX_EBB, 10800, 16200, 18900},   // half way, anticlockwise
      {2700, 13500, MAX_EBB, 10800, MAX_FLOOD, 0, 16200, 18900},   // from the ebb on to the flood
      {0, 10800, MAX_FLOOD, 0, MAX_EBB, 10800, 3000, 3000},        // the primary's own directions
      {2700, 12000, MAX_FLOOD, 0, MAX_EBB, 10800, 5400, 7350},     // an arc of 155 degrees
      {21300, 10500, MAX_FLOOD, 21000, MAX_EBB, 9000, 600, 1050},  // through north
      {2700, 13500, MAX_FLOOD, 500, MAX_FLOOD, 500, 7000, 2700},   // flood to flood
      {2700, 13500, MAX_FLOOD, 0, TC_CURRENT_NONE, 0, 5400, 10800},  // a missing extreme
      {2700, 13500, TC_CURRENT_NONE, 0, MAX_EBB, 10800, 5400, 10800},
  };
  for (const Direction& c : directions) {
    SECONDARY_CURRENT d = s;
    d.flood_direction = (S16)c.flood, d.ebb_direction = (S16)c.ebb;
    const TC_EXTREME before = {0, c.kind0, 1000, c.d0}, after = {3600, c.kind1, 1000, c.d1};
    EXPECT_NEAR(secondary_rotary_direction(&d, &before, &after, c.a), c.expected, 1)
        << c.d0 << " .. " << c.d1 << " at " << c.a;
  }
}

// The primary and its secondaries in one file.
struct Stations {
  BpFile f;
  static constexpr SINT PRIMARY = 1, SAME = 2, TURNED = 3, LATER = 4, CORRECTED = 5, PARTIAL = 6;
  Stations(const std::vector<Harmonic>& north, const std::vector<Harmonic>& east) {
    f.Open("ROT.BP2",
           {StationSite("PRIMARY", 25, RotaryRecord(north, east)),
            StationSite("SAME", 25, SecondaryRecord({0, 0, 0, 0}, 1, 1, {0, 180}), 100),
            StationSite("TURNED", 25, SecondaryRecord({0, 0, 0, 0}, 1, 1, {45, 225}), 200),
            StationSite("LATER", 25, SecondaryRecord({30, 30, 30, 30}, 1, 1, {0, 180}), 300),
            StationSite("CORRECTED", 25, SecondaryRecord({10, 40, 20, 60}, 0.8f, 1.2f, {45, 225}), 400),
            StationSite("PARTIAL", 25, SecondaryRecord({10, 40, 20, kNone}, 0.8f, 1.2f, {45, 225}), 500)});
  }
  void Load(SINT site, TC_NOAA_CURRENT* p) {
    U16 format = 0;
    ASSERT_EQ(bp_test::LoadCurrentStation(f.get(), site, p, &format), ERR_SUCCESS);
    ASSERT_EQ(format & 0xC, 0x8) << "the reference's kind";
  }
};

TEST(TideRotary, SeriesAgainstThePrimary) {
  Stations st(kNorth, kEast);
  static TC_NOAA_CURRENT primary, same, turned, later;
  st.Load(Stations::PRIMARY, &primary);
  st.Load(Stations::SAME, &same);
  st.Load(Stations::TURNED, &turned);
  st.Load(Stations::LATER, &later);
  static CURRENT p[100], a[100], b[100], c[100];
  ASSERT_EQ(tc_NOAACurrents(&primary, FALSE, 0x8, JUNE_1_2020, 0, 25, 5, p), ERR_SUCCESS);
  ASSERT_EQ(tc_NOAACurrents(&same, TRUE, 0x8, JUNE_1_2020, 0, 25, 5, a), ERR_SUCCESS);
  ASSERT_EQ(tc_NOAACurrents(&turned, TRUE, 0x8, JUNE_1_2020, 0, 25, 5, b), ERR_SUCCESS);
  ASSERT_EQ(tc_NOAACurrents(&later, TRUE, 0x8, JUNE_1_2020, 0, 25, 5, c), ERR_SUCCESS);
  double slowest = 10, fastest = 0;
  for (int k = 0; k < 100; k++) {
    SCOPED_TRACE("sample " + std::to_string(k));
    slowest = std::min(slowest, (double)p[k].Intensity);
    fastest = std::max(fastest, (double)p[k].Intensity);
    // No corrections: the primary's speeds, and its directions where the
    // secondary's are the primary's, turned 45 degrees where they are.
    EXPECT_EQ(a[k].Intensity, p[k].Intensity);
    EXPECT_EQ(b[k].Intensity, p[k].Intensity);
    EXPECT_EQ(a[k].Time, p[k].Time);
    EXPECT_NEAR(Turn(p[k].Direction, a[k].Direction), 0, 0.5);
    EXPECT_NEAR(Turn(p[k].Direction, b[k].Direction), 45, 0.5);
    EXPECT_EQ(a[k].Type, p[k].Type);
    // Half an hour later at every extreme: the primary's current two
    // samples before.
    if (k >= 2) {
      EXPECT_EQ(c[k].Intensity, p[k - 2].Intensity);
      EXPECT_NEAR(Turn(p[k - 2].Direction, c[k].Direction), 0, 0.5);
    }
  }
  EXPECT_NEAR(slowest, 0.5, 0.02);
  EXPECT_NEAR(fastest, 1.0, 0.02);
}

// The secondary's events against the primary's: each of the primary's
// events comes on the secondary shifted by base + f spread minutes of its
// kind, its speed times the ratio g flood + (1 - g) ebb, where f is its
// speed's place between the slowest and the fastest extreme (0 .. 1) and
// g = (1 + f) / 2 flooding, (1 - f) / 2 ebbing.
TEST(TideRotary, ExtremesShiftByOffsetsInterpolatedBySize) {
  // A diurnal inequality in the north component: strongest currents of
  // about 1.4 and 0.6 in turn on one side, 1.0 on the other.
  Stations st({{0, 1.0f, 0}, {2, 0.4f, 0}}, kEast);
  static TC_NOAA_CURRENT primary, corrected;
  st.Load(Stations::PRIMARY, &primary);
  st.Load(Stations::CORRECTED, &corrected);
  static TC_WORK w;
  static CURRENT p[24], s[24];
  const S64 from = JUNE_1_2020_UTC;
  ASSERT_EQ(TC_next_primary_rotaries(&primary.rotary, from, p, 24, &w), ERR_SUCCESS);
  ASSERT_EQ(TC_next_secondary_rotaries(&corrected.secondaryCurrent, from, s, 24, &w), ERR_SUCCESS);
  double slowest = 10, fastest = 0;
  for (const CURRENT& x : p) {
    ASSERT_NE(x.Type, NOCURR);
    slowest = std::min(slowest, (double)x.Intensity);
    fastest = std::max(fastest, (double)x.Intensity);
  }
  ASSERT_LT(fastest - slowest, 1.5);
  ASSERT_GT(fastest, 1.3) << "the inequality";
  struct Offsets {
    double base, spread;
    bool flooding;
  } const offsets[4] = {{15, 25, true}, {15, 45, false}, {10, 40, false}, {20, 30, true}};
  int matched = 0;
  double widest = 0;
  for (int k = 0; k + 4 < 24; k++) {
    const Offsets& o = offsets[p[k].Type];
    const double f = (p[k].Intensity - slowest) / (fastest - slowest);
    const double shift = o.base + f * o.spread;
    const double g = o.flooding ? 0.5 + f / 2 : 0.5 - f / 2;
    const CURRENT* y = nullptr;
    for (const CURRENT& x : s)
      if (x.Type == p[k].Type && std::fabs((x.Time - p[k].Time) / 60.0 - shift) <= 1.5) y = &x;
    ASSERT_NE(y, nullptr) << "event " << k << " of kind " << (int)p[k].Type << " shifted " << shift << " minutes";
    matched++;
    widest = std::max(widest, f * o.spread);
    // The ring's envelope is that of the extremes around the event, the
    // day's a little wider.
    EXPECT_NEAR(y->Intensity / p[k].Intensity, g * 0.8 + (1 - g) * 1.2, 0.015) << "event " << k;
    if (y->Type == MAX_FLOOD) EXPECT_NEAR(y->Direction, 45 * 60, 1);
    if (y->Type == MAX_EBB) EXPECT_NEAR(y->Direction, 225 * 60, 1);
  }
  EXPECT_EQ(matched, 20);
  EXPECT_GT(widest, 40) << "the strongest current took the most of its spread";
}

TEST(TideRotary, DailyEventsOfASecondary) {
  Stations st(kNorth, kEast);
  static TC_NOAA_CURRENT primary, corrected, partial;
  st.Load(Stations::PRIMARY, &primary);
  static DAILY_CURRENTS pd, sd, hd;
  ASSERT_EQ(tc_NOAADailyCurrents(&primary, FALSE, 0x8, JUNE_1_2020, &pd), ERR_SUCCESS);
  st.Load(Stations::CORRECTED, &corrected);
  ASSERT_EQ(tc_NOAADailyCurrents(&corrected, TRUE, 0x8, JUNE_1_2020, &sd), ERR_SUCCESS);
  st.Load(Stations::PARTIAL, &partial);
  ASSERT_EQ(tc_NOAADailyCurrents(&partial, TRUE, 0x8, JUNE_1_2020, &hd), ERR_SUCCESS);
  // With the whole set: every primary event of the day that stays on the
  // day comes its kind's offset later (the ellipse's extremes all lie on
  // the envelope), strongest currents in the secondary's directions at
  // the flood and ebb ratios, slacks at the primary's speed.
  struct Expect {
    int shift;  // minutes
    double ratio, direction;
  } const expect[4] = {{40, 0.8, 45}, {60, 1.2, 225}, {10, 1.0, -1}, {20, 1.0, -1}};
  int events = 0, matched = 0;
  for (const CURRENT& x : pd.Curr) {
    if (x.Type == NOCURR) continue;
    events++;
    const Expect& e = expect[x.Type];
    const int at = SecondsOf(x.Time) + e.shift * 60;
    if (at >= 86400 - 60) continue;
    for (const CURRENT& y : sd.Curr) {
      if (y.Type != x.Type || std::abs(SecondsOf(y.Time) - at) > 90) continue;
      matched++;
      EXPECT_NEAR(y.Intensity, e.ratio * x.Intensity, 0.003) << "kind " << (int)x.Type;
      if (e.direction >= 0) EXPECT_NEAR(y.Direction, e.direction, 0.1);
    }
  }
  EXPECT_GE(events, 7);
  EXPECT_GE(matched, events - 1);
  // Without its strongest-ebb offset: the primary's events with the
  // corrections of their own kind, a strongest ebb none.
  int floods = 0;
  for (const CURRENT& y : hd.Curr) {
    EXPECT_NE(y.Type, MAX_EBB);
    if (y.Type == SLACK_BEFORE_FLOOD || y.Type == SLACK_BEFORE_EBB) EXPECT_EQ(y.Direction, -1.0);
    if (y.Type != MAX_FLOOD) continue;
    floods++;
    EXPECT_EQ(y.Direction, 45.0);
    bool found = false;
    for (const CURRENT& x : pd.Curr)
      found |= x.Type == MAX_FLOOD && std::abs(SecondsOf(x.Time) + 2400 - SecondsOf(y.Time)) <= 60 &&
               std::fabs(y.Intensity - 0.8 * x.Intensity) < 0.002;
    EXPECT_TRUE(found) << "a strongest flood at " << y.Time;
  }
  EXPECT_GE(floods, 1);
}

TEST(TideRotary, RequestsOnASecondary) {
  Stations st(kNorth, kEast);
  BPTABLE* t = st.f.get();
  static CURRENT series[100], turned[100];
  const TC_DATETIME start = {JUNE_1_2020, 0};
  ASSERT_EQ(tc_GetCurrentsByPortCode(t, Stations::PRIMARY, start, 25, 5, series), ERR_SUCCESS);
  ASSERT_EQ(tc_GetCurrentsByPortCode(t, Stations::TURNED, start, 25, 5, turned), ERR_SUCCESS);
  for (int k = 0; k < 100; k++) EXPECT_NEAR(Turn(series[k].Direction, turned[k].Direction), 45, 0.5) << k;
  // One instant: the series' sample at that time.
  CURRENT one{};
  ASSERT_EQ(tc_GetCurrentByPortCode(t, Stations::TURNED, {JUNE_1_2020, 30000}, &one), ERR_SUCCESS);
  EXPECT_EQ(one.Time, 30000);
  EXPECT_FLOAT_EQ(one.Intensity, turned[12].Intensity);
  EXPECT_FLOAT_EQ(one.Direction, turned[12].Direction);
  // A correction missing: no series, no instant (0x10010017); the day
  // from the primary's events.
  EXPECT_EQ(tc_GetCurrentsByPortCode(t, Stations::PARTIAL, start, 25, 5, series), ERR_TC_NOT_GIVEN);
  EXPECT_EQ(tc_GetCurrentByPortCode(t, Stations::PARTIAL, {JUNE_1_2020, 30000}, &one), ERR_TC_NOT_GIVEN);
  static DAILY_CURRENTS day;
  EXPECT_EQ(tc_DailyCurrentsByPortCode(t, Stations::PARTIAL, JUNE_1_2020, &day), ERR_SUCCESS);
  static TC_NOAA_CURRENT partial;
  st.Load(Stations::PARTIAL, &partial);
  EXPECT_EQ(tc_NOAACurrents(&partial, TRUE, 0x8, JUNE_1_2020, 0, 25, 5, series), ERR_TC_NOT_GIVEN);
  EXPECT_EQ(tc_NOAASecondaryRotaryCurrent(&partial, JUNE_1_2020, 0, &one), ERR_TC_NOT_GIVEN);
}

// The last event before an instant is the one the forward search finds
// from just before it, and the next one after it comes after the instant.
TEST(TideRotary, PreviousAndNextEventsAgree) {
  Stations st({{0, 1.0f, 0}, {2, 0.4f, 0}}, kEast);
  static TC_NOAA_CURRENT primary;
  st.Load(Stations::PRIMARY, &primary);
  static TC_WORK w;
  int kinds[4] = {};
  for (U32 t = JUNE_1_2020_ENGINE; t < JUNE_1_2020_ENGINE + 86400; t += 1700) {
    TC_EXTREME before, again, after;
    search_previous_rotary_extreme(&before, &primary.rotary, t, w.ratios);
    ASSERT_NE(before.kind, TC_CURRENT_NONE);
    EXPECT_LT(before.time, t);
    EXPECT_GT(before.time + 6 * 3600, t) << "an event at least every six hours";
    next_primary_rotary(&again, &primary.rotary, before.time - 60, w.ratios);
    EXPECT_NEAR((double)again.time, (double)before.time, 60) << "from " << t;
    EXPECT_EQ(again.kind, before.kind) << "from " << t;
    EXPECT_EQ(again.value, before.value);
    search_next_rotary_extreme(&after, &primary.rotary, t, w.ratios);
    EXPECT_GT(after.time, t);
    kinds[before.kind & 3]++;
  }
  for (int k : kinds) EXPECT_GT(k, 0) << "every kind met";
  // At the end of the engine's clock nothing is searched.
  TC_EXTREME none;
  search_previous_rotary_extreme(&none, &primary.rotary, 0xFFFFFFF0u, w.ratios);
  EXPECT_EQ(none.kind, TC_CURRENT_NONE);
}

// Two maxima of the speed 1.4 hours apart around each strongest current
// (a quarter-diurnal term half cancelling the semidiurnal one): searched
// from before both, the stronger is reported.
TEST(TideRotary, TheStrongerOfADoubleMaximum) {
  Stations st({{0, 1.0f, 0}, {19, 0.33f, 175}}, {{0, 0.05f, 90}});
  static TC_NOAA_CURRENT primary;
  st.Load(Stations::PRIMARY, &primary);
  static TC_WORK w;
  int strongest = 0;
  for (U32 t = JUNE_1_2020_ENGINE; t < JUNE_1_2020_ENGINE + 86400; t += 1200) {
    TC_EXTREME x;
    next_primary_rotary(&x, &primary.rotary, t, w.ratios);
    ASSERT_NE(x.kind, TC_CURRENT_NONE);
    if (x.kind != MAX_FLOOD && x.kind != MAX_EBB) continue;
    // Stronger than every instant of the three hours either side.
    SLONG most = 0, speed = 0, direction = 0;
    for (U32 u = x.time - 10800; u <= x.time + 10800; u += 120) {
      compute_primary_rotary(&primary.rotary, u, &speed, &direction);
      most = std::max(most, speed);
    }
    EXPECT_GE(x.value, most - 2) << "from " << t << " the event at " << x.time;
    strongest++;
  }
  EXPECT_GT(strongest, 20);
}

}  // namespace tide_rotary_test
