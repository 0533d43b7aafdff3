// The harmonic tide and current engines: series, one instant and the day's
// events of primary and secondary stations, their edge cases (no sample, one
// sample, minute rounding, a double high water, a start on a zero of the
// derivative, weak currents, a slack beside a strongest current, the size
// weight of a zero height), and their heights and extremes against
// @neaps/tide-predictor fed the same constituents.
#include <gtest/gtest.h>

#include <stdio.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "chartkit/tide/tc_noaa.h"
#include "pelvar_test.h"
#include "tide_fixture.h"
#include "tide_neaps.h"

namespace tide_engine_test {

using bp_test::BpFile;
using bp_test::Harmonic;
using bp_test::PairsOf;
using bp_test::StationSite;
namespace cg = chartgen;

const float kLevels[4] = {cg::NotGiven(), cg::NotGiven(), cg::NotGiven(), cg::NotGiven()};

// The fixture station: M2 1.0 m 0, S2 0.3 m 30, K1 0.15 m 90, O1 0.1 m 120
// degrees, datum 0.5 m, at meridian 0.
const std::vector<Harmonic> kFixture = {{0, 1.0f, 0}, {1, 0.3f, 30}, {2, 0.15f, 90}, {3, 0.1f, 120}};
// Twenty constituents of the table with their names for the reference.
const std::vector<std::pair<Harmonic, const char*>> kTwenty = {
    {{0, 0.9f, 10}, "M2"},    {{1, 0.3f, 40}, "S2"},    {{12, 0.18f, 350}, "N2"}, {{14, 0.08f, 45}, "K2"},
    {{2, 0.2f, 200}, "K1"},   {{3, 0.14f, 180}, "O1"},  {{11, 0.06f, 190}, "P1"}, {{10, 0.03f, 160}, "Q1"},
    {{13, 0.035f, 340}, "NU2"}, {{17, 0.02f, 60}, "MU2"}, {{16, 0.025f, 330}, "2N2"}, {{18, 0.018f, 30}, "T2"},
    {{32, 0.01f, 20}, "LAM2"}, {{22, 0.012f, 230}, "J1"}, {{27, 0.008f, 250}, "OO1"}, {{19, 0.04f, 100}, "M4"},
    {{20, 0.02f, 140}, "MS4"}, {{30, 0.005f, 80}, "S4"},  {{8, 0.03f, 15}, "MF"},    {{6, 0.02f, 5}, "MM"}};

cg::StationRecord TideRecord(const std::vector<Harmonic>& h, float datum, int16_t meridian = 0) {
  return {0x00, cg::HarmonicTideRecord(meridian, kLevels, datum, PairsOf(h))};
}

// A reversing current flooding towards 80 and ebbing towards 260 degrees,
// at meridian 0.
cg::StationRecord CurrentRecord(const std::vector<Harmonic>& h, float datum) {
  return {0x00, cg::HarmonicCurrentRecord(0, 80, 260, datum, PairsOf(h))};
}

// The reference's answer for the constituents, samples 15 minutes apart,
// or false when node or npm cannot give one.
bool Neaps(const std::vector<std::pair<Harmonic, const char*>>& h, double offset, const char* start, int hours,
           neaps::Answer* pOut) {
  std::vector<neaps::Constituent> c;
  for (const auto& [x, name] : h) c.push_back({name, x.amplitude, x.phase});
  return neaps::Predict(c, offset, start, hours, 900, "neaps_request.json", pOut);
}

std::vector<std::pair<Harmonic, const char*>> Named(const std::vector<Harmonic>& h) {
  static const std::map<int, const char*> names = {{0, "M2"}, {1, "S2"}, {2, "K1"}, {3, "O1"}};
  std::vector<std::pair<Harmonic, const char*>> v;
  for (const Harmonic& x : h) v.push_back({x, names.at(x.row)});
  return v;
}

constexpr UT_DATE JUNE_1_2020 = 10620;
constexpr S64 JUNE_1_2020_UTC = 1590969600;

// Seconds of a packed time of day.
int SecondsOf(S32 hhmmss) { return hhmmss / 10000 * 3600 + hhmmss / 100 % 100 * 60 + hhmmss % 100; }

TEST(TideEngines, HeightsAndExtremesAgreeWithNeaps) {
  struct Case {
    const char* what;
    std::vector<std::pair<Harmonic, const char*>> constituents;
    float datum;
  } cases[] = {{"the fixture station", Named(kFixture), 0.5f}, {"twenty constituents", kTwenty, 0.2f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    neaps::Answer ref;
    if (!Neaps(c.constituents, c.datum, "2020-06-01T00:00:00Z", 25, &ref))
      GTEST_SKIP() << "@neaps/tide-predictor could not be installed (node, npm or the registry missing)";
    std::vector<Harmonic> h;
    for (const auto& [x, name] : c.constituents) h.push_back(x);
    BpFile f;
    f.Open("N.BP2", {StationSite("FIXTURE", 17, TideRecord(h, c.datum))});
    static TC_NOAA_TIDE p;
    ASSERT_EQ(bp_test::LoadTideStation(f.get(), 1, &p), ERR_SUCCESS);
    static TIDE series[100];
    ASSERT_EQ(tc_NOAATides(&p, TRUE, JUNE_1_2020, 0, 25, 5, series), ERR_SUCCESS);
    ASSERT_GE(ref.timeline.size(), 100u);
    double worst = 0;
    for (int k = 0; k < 100; k++) {
      worst = std::max(worst, std::fabs(series[k].Intensity - ref.timeline[(size_t)k].second));
      EXPECT_NEAR(series[k].Intensity, ref.timeline[(size_t)k].second, 0.01) << "sample " << k;
      EXPECT_EQ(series[k].Type, series[k].Intensity >= 0 ? UP_TIDE : DOWN_TIDE);
    }
    EXPECT_EQ(series[1].Time, 1500) << "00:15:00";
    RecordProperty(std::string("worst_metres_") + (h.size() > 4 ? "twenty" : "fixture"), std::to_string(worst));
    static DAILY_TIDES day;
    ASSERT_EQ(tc_NOAADailyTides(&p, TRUE, JUNE_1_2020, &day), ERR_SUCCESS);
    size_t k = 0;
    for (const auto& [kind, t, level] : ref.extremes) {
      if (t >= JUNE_1_2020_UTC + 86400) break;
      ASSERT_LT(k, 5u);
      const TIDE& e = day.Tide[k++];
      EXPECT_EQ(e.Type, kind == 'H' ? HIGH_TIDE : LOW_TIDE);
      EXPECT_NEAR(SecondsOf(e.Time), t - JUNE_1_2020_UTC, 180) << "extreme " << k;
      EXPECT_NEAR(e.Intensity, level, 0.01) << "extreme " << k;
    }
    for (; k < 5; k++) EXPECT_EQ(day.Tide[k].Type, NOTIDE);
  }
}

// The reversing current: speeds in the same harmonic sum.
TEST(TideEngines, ReversingCurrentSpeedsAgreeWithNeaps) {
  const std::vector<Harmonic> h = {{0, 1.2f, 10}, {1, 0.4f, 40}, {2, 0.1f, 80}};
  neaps::Answer ref;
  std::vector<std::pair<Harmonic, const char*>> named = {{h[0], "M2"}, {h[1], "S2"}, {h[2], "K1"}};
  if (!Neaps(named, 0.1, "2020-06-01T00:00:00Z", 25, &ref))
    GTEST_SKIP() << "@neaps/tide-predictor could not be installed (node, npm or the registry missing)";
  BpFile f;
  f.Open("RC.BP2", {StationSite("STREAM", 25, CurrentRecord(h, 0.1f))});
  static TC_NOAA_CURRENT p;
  ASSERT_EQ(bp_test::LoadCurrentStation(f.get(), 1, &p), ERR_SUCCESS);
  static CURRENT series[100];
  ASSERT_EQ(tc_NOAACurrents(&p, FALSE, 0, JUNE_1_2020, 0, 25, 5, series), ERR_SUCCESS);
  for (int k = 0; k < 100; k++) {
    EXPECT_NEAR(series[k].Intensity, ref.timeline[(size_t)k].second, 0.01) << "sample " << k;
    const bool flood = series[k].Intensity >= 0;
    EXPECT_EQ(series[k].Type, flood ? FLOOD_CURRENT : EBB_CURRENT);
    if (std::fabs(series[k].Intensity) >= 0.1) EXPECT_EQ(series[k].Direction, flood ? 80.0 : 260.0);
  }
  // The day's events: slacks where the reference crosses zero, strongest
  // currents at its extremes.
  static DAILY_CURRENTS day;
  ASSERT_EQ(tc_NOAADailyCurrents(&p, FALSE, 0, JUNE_1_2020, &day), ERR_SUCCESS);
  int strongest = 0, slacks = 0;
  for (const CURRENT& e : day.Curr) {
    if (e.Type == MAX_FLOOD || e.Type == MAX_EBB) {
      strongest++;
      bool near = false;
      for (const auto& [kind, t, level] : ref.extremes)
        near |= std::fabs(SecondsOf(e.Time) - (t - JUNE_1_2020_UTC)) <= 180 && (kind == 'H') == (e.Type == MAX_FLOOD);
      EXPECT_TRUE(near) << "strongest current at " << e.Time;
    }
    if (e.Type == SLACK_BEFORE_FLOOD || e.Type == SLACK_BEFORE_EBB) slacks++;
  }
  EXPECT_EQ(strongest, 4);
  EXPECT_EQ(slacks, 4);
}

TEST(TideEngines, SeriesEdges) {
  BpFile f;
  f.Open("E.BP2", {StationSite("FIXTURE", 17, TideRecord(kFixture, 0.5f))});
  static TC_NOAA_TIDE p;
  ASSERT_EQ(bp_test::LoadTideStation(f.get(), 1, &p), ERR_SUCCESS);
  static TIDE series[4];
  for (TIDE& t : series) t = {99, 99, 99};
  // 1 hour at 25 steps of 3 minutes: 20 / 25 = 0 samples, and success.
  EXPECT_EQ(tc_NOAATides(&p, TRUE, JUNE_1_2020, 0, 1, 25, series), ERR_SUCCESS);
  EXPECT_EQ(series[0].Type, 99) << "nothing written";
  // One sample: typed by the sign of its height whatever the trend.
  ASSERT_EQ(tc_NOAATides(&p, TRUE, JUNE_1_2020, 0, 1, 20, series), ERR_SUCCESS);
  EXPECT_EQ(series[0].Type, series[0].Intensity >= 0 ? UP_TIDE : DOWN_TIDE);
  EXPECT_EQ(series[1].Type, 99);
  TIDE one{};
  ASSERT_EQ(tc_NOAATide(&p, TRUE, JUNE_1_2020, 83000, &one), ERR_SUCCESS);
  EXPECT_EQ(one.Time, 83000);
  EXPECT_EQ(one.Type, one.Intensity >= 0 ? UP_TIDE : DOWN_TIDE);
  // Dates before 1970 do not convert.
  EXPECT_EQ(tc_NOAATide(&p, TRUE, 311269, 0, &one), ERR_TC_DATE);
}

TEST(TideEngines, EventTimesRoundToTheMinuteOfTheDate) {
  struct Case {
    S64 clock;
    bool kept;
    S32 time;
  } cases[] = {
      {JUNE_1_2020_UTC + 10 * 3600 + 5 * 60 + 30, true, 100500},  // hh:mm:30 down
      {JUNE_1_2020_UTC + 10 * 3600 + 5 * 60 + 31, true, 100600},  // hh:mm:31 up
      {JUNE_1_2020_UTC + 86400 - 20, false, 0},                    // 23:59:40 becomes the next day
      {JUNE_1_2020_UTC - 25, true, 0},                             // 23:59:35 of the day before: 00:00
      {JUNE_1_2020_UTC - 31, false, 0},
  };
  for (const Case& c : cases) {
    S32 t = -1;
    bool failed = false;
    EXPECT_EQ(tc_bEventTimeOfDay(c.clock, JUNE_1_2020, &t, &failed), c.kept) << c.clock;
    EXPECT_FALSE(failed);
    if (c.kept) EXPECT_EQ(t, c.time) << c.clock;
  }
}

// A strong quarter-diurnal constituent makes two high waters 2.5 hours
// apart: the search reports one of them, or none, never both.
TEST(TideEngines, ADoubleHighWaterIsOneExtreme) {
  BpFile f;
  f.Open("DH.BP2", {StationSite("DOUBLE", 17, TideRecord({{0, 1.0f, 0}, {19, 0.4f, 180}}, 0))});
  static TC_NOAA_TIDE p;
  ASSERT_EQ(bp_test::LoadTideStation(f.get(), 1, &p), ERR_SUCCESS);
  // The true curve has its highs 2.5 h apart around each M2 high water.
  static TIDE day[20];
  static TC_WORK w;
  ASSERT_EQ(TC_next_primary_tides(&p.primary, JUNE_1_2020_UTC, day, 20, &w), ERR_SUCCESS);
  int highs = 0;
  for (int k = 0; k < 20; k++) {
    if (day[k].Type != HIGH_TIDE) continue;
    highs++;
    for (int j = k + 1; j < 20; j++)
      if (day[j].Type == HIGH_TIDE) {
        EXPECT_GE(day[j].Time - day[k].Time, 10800) << "two high waters reported within three hours";
        break;
      }
  }
  EXPECT_GT(highs, 0);
}

// At a high water of a single constituent the derivative is exactly 0: the
// search steps 600 s on and finds the low water half a period later.
TEST(TideEngines, AZeroDerivativeAtTheStartMovesOn) {
  tide_component comp[1] = {{0, 1000, 1}};  // S2, amplitude 1 m
  HARMONIC_STATION s = {0, 1, comp, 0, 0};
  global_tide_data g;
  compute_global_tide_data(g, 0);
  local_tide_data l;
  set_tide_data(&s, g, l);
  // The phase making the argument a whole turn at t0.
  const U32 t0 = 86400 * 100;
  comp[0].phase = compute_angle(1, l[0].phase, t0) & 0xFFFF;
  set_tide_data(&s, g, l);
  fixed ratios[1];
  compute_component_ratios(&s, 1, ratios);
  setup_derivative(&s, ratios, l, t0);
  ASSERT_EQ(evaluate_tide_derivative(&s, l, t0), 0);
  TC_EXTREME x;
  next_primary_tide(&x, &s, t0, ratios);
  ASSERT_EQ(x.kind, 1) << "the low water";
  EXPECT_NEAR((double)x.time, t0 + 21600.0, 90);
  previous_primary_tide(&x, &s, t0 + 600, ratios);
  EXPECT_EQ(x.kind, 0);
  EXPECT_NEAR((double)x.time, (double)t0, 90);
}

TEST(TideEngines, WeakCurrentsSlacksAndTheRotaryWrap) {
  // A current of 99 thousandths at its strongest: direction 0, its type.
  const std::vector<Harmonic> weak = {{1, 0.099f, 0}};
  BpFile f;
  f.Open("W.BP2", {StationSite("WEAK", 25, CurrentRecord(weak, 0))});
  static TC_NOAA_CURRENT p;
  ASSERT_EQ(bp_test::LoadCurrentStation(f.get(), 1, &p), ERR_SUCCESS);
  static CURRENT series[40];
  ASSERT_EQ(tc_NOAACurrents(&p, FALSE, 0, JUNE_1_2020, 0, 12, 6, series), ERR_SUCCESS);
  bool floods = false, ebbs = false;
  for (int k = 0; k < 40; k++) {
    EXPECT_EQ(series[k].Direction, 0.0) << k;
    EXPECT_LE(std::fabs(series[k].Intensity), 0.099 + 1e-9);
    EXPECT_EQ(series[k].Type, series[k].Intensity >= 0 ? FLOOD_CURRENT : EBB_CURRENT);
    floods |= series[k].Type == FLOOD_CURRENT;
    ebbs |= series[k].Type == EBB_CURRENT;
  }
  EXPECT_TRUE(floods && ebbs);
  // A slack and a strongest current inside the same hour: a current that
  // peaks just above zero (datum nearly cancelling its range) turns slack
  // within minutes of its strongest: the slack is reported first.
  const std::vector<Harmonic> grazing = {{1, 0.5f, 0}};
  BpFile g;
  g.Open("G.BP2", {StationSite("GRAZE", 25, CurrentRecord(grazing, -0.499f))});
  ASSERT_EQ(bp_test::LoadCurrentStation(g.get(), 1, &p), ERR_SUCCESS);
  static TC_WORK w;
  TC_EXTREME x;
  U32 t = (U32)(JUNE_1_2020_UTC - TC_EPOCH_1970);
  bool sawSlack = false;
  for (int k = 0; k < 6; k++) {
    next_primary_current(&x, &p.current[0], t, w.ratios);
    ASSERT_NE(x.kind, TC_CURRENT_NONE);
    if (x.kind == SLACK_BEFORE_EBB || x.kind == SLACK_BEFORE_FLOOD) sawSlack = true;
    EXPECT_NE(x.kind, MAX_FLOOD) << "the strongest flood within the hour of a slack is not reported";
    t = x.time + 3600;
  }
  EXPECT_TRUE(sawSlack);

  // Rotary: north and east components of equal size a quarter turn apart
  // turn the vector round; 21599 + 1 minute of arc wraps to 0; no speed, no
  // direction.
  const std::vector<Harmonic> north = {{1, 1.0f, 0}}, east = {{1, 1.0f, 90}};
  cg::Pairs eastPairs = PairsOf(east);
  BpFile r;
  r.Open("R.BP2", {StationSite("ROTARY", 25, {0x08, cg::HarmonicCurrentRecord(0, 0, 180, 0, PairsOf(north), &eastPairs, 0)})});
  ASSERT_EQ(bp_test::LoadCurrentStation(r.get(), 1, &p), ERR_SUCCESS);
  ASSERT_EQ(p.rotary.reference_direction, 0);
  SLONG speed = 0, direction = -1;
  bool wrapped = false;
  for (U32 tt = 0; tt < 43200; tt += 60) {
    compute_primary_rotary(&p.rotary, (U32)(JUNE_1_2020_UTC - TC_EPOCH_1970) + tt, &speed, &direction);
    EXPECT_GE(direction, 0);
    EXPECT_LT(direction, 21600);
    EXPECT_NEAR(speed, 1000, 15);
    wrapped |= direction < 200;
  }
  EXPECT_TRUE(wrapped) << "the direction came round through north";
  const std::vector<Harmonic> none = {{1, 0.0f, 0}};
  BpFile z;
  z.Open("Z.BP2", {StationSite("STILL", 25, {0x08, cg::HarmonicCurrentRecord(0, 0, 180, 0, PairsOf(north), &eastPairs, 0)})});
  tide_component still[1] = {{0, 0, 1}};
  ROTARY_CURRENT quiet = p.rotary;
  HARMONIC_CURRENT a = *p.rotary.pMajor, b = *p.rotary.pMinor;
  a.axis.components = still, a.axis.num_components = 1;
  b.axis.components = still, b.axis.num_components = 1;
  quiet.pMajor = &a, quiet.pMinor = &b;
  compute_primary_rotary(&quiet, 1000000, &speed, &direction);
  EXPECT_EQ(speed, 0);
  EXPECT_EQ(direction, 0) << "no speed, no direction";
}

TEST(TideEngines, SecondaryStations) {
  // The size weight: 0.5 at a height of 0, 1.0 at the maximum, 0 at the
  // minimum.
  EXPECT_EQ(tc_secondary_weight(-1000, 1200, 0), 32768);
  EXPECT_EQ(tc_secondary_weight(-1000, 1200, 1200), 65536);
  EXPECT_EQ(tc_secondary_weight(-1000, 1200, -1000), 0);
  EXPECT_EQ(tc_secondary_weight(-1000, 1200, 600), 32768 + 16384);
  // A secondary 30 min later and 1.2 times higher at high water, 20 min
  // later and 0.8 times at low water: its day's extremes against the
  // primary's.
  BpFile f;
  f.Open("S.BP2", {StationSite("PRIMARY", 17, TideRecord(kFixture, 0.0f)),
                   StationSite("SECONDARY", 17, {0x00, cg::SecondaryTideRecord(0, 30, 1.2f, 0, 20, 0.8f, 0), 1}, 100)});
  static TC_NOAA_TIDE primary, secondary;
  ASSERT_EQ(bp_test::LoadTideStation(f.get(), 1, &primary), ERR_SUCCESS);
  ASSERT_EQ(bp_test::LoadTideStation(f.get(), 2, &secondary), ERR_SUCCESS);
  static DAILY_TIDES a, b;
  ASSERT_EQ(tc_NOAADailyTides(&primary, TRUE, JUNE_1_2020, &a), ERR_SUCCESS);
  ASSERT_EQ(tc_NOAADailyTides(&secondary, FALSE, JUNE_1_2020, &b), ERR_SUCCESS);
  // Each primary extreme has its secondary one 20 to 30 minutes later,
  // scaled by 0.8 to 1.2 as its size lies between the envelope's low and
  // high (the highest high water 1.2 and 30 minutes, the lowest low water
  // 0.8 and 20 minutes).
  int matched = 0;
  for (const TIDE& x : a.Tide) {
    if (x.Type == NOTIDE) continue;
    for (const TIDE& y : b.Tide) {
      const int shift = SecondsOf(y.Time) - SecondsOf(x.Time);
      if (y.Type != x.Type || shift < 1140 || shift > 1860) continue;
      const double ratio = y.Intensity / x.Intensity;
      EXPECT_GE(ratio, 0.79);
      EXPECT_LE(ratio, 1.21);
      if (x.Type == HIGH_TIDE) EXPECT_GT(ratio, 1.0);
      if (x.Type == LOW_TIDE) EXPECT_LT(ratio, 1.0);
      matched++;
    }
  }
  EXPECT_GE(matched, 3);
  // A secondary without a correction: no series (0x10010017).
  BpFile g;
  g.Open("S2.BP2", {StationSite("PRIMARY", 17, TideRecord(kFixture, 0.0f)),
                    StationSite("PART", 17, {0x00, cg::SecondaryTideRecord(0, 30, 1.2f, 0, cg::NotGiven(), 0.8f, 0), 1}, 100)});
  ASSERT_EQ(bp_test::LoadTideStation(g.get(), 2, &secondary), ERR_SUCCESS);
  static TIDE s[4];
  EXPECT_EQ(tc_NOAATides(&secondary, FALSE, JUNE_1_2020, 0, 1, 5, s), ERR_TC_NOT_GIVEN);
  // Its day still comes from the primary, high waters corrected, low
  // waters (without their time offset) NOTIDE.
  ASSERT_EQ(tc_NOAADailyTides(&secondary, FALSE, JUNE_1_2020, &b), ERR_SUCCESS);
  for (const TIDE& y : b.Tide) EXPECT_NE(y.Type, LOW_TIDE);

  // A secondary current: slacks 10 minutes after the primary's, strongest
  // currents 20 minutes after, at half their speed, in its own directions.
  const float times[4] = {10, 20, 10, 20}, directions[2] = {45, 225};
  const std::vector<Harmonic> stream = {{0, 1.0f, 0}};
  BpFile c;
  c.Open("SC.BP2", {StationSite("STREAM", 25, CurrentRecord(stream, 0)),
                    StationSite("BRANCH", 25, {0x00, cg::SecondaryCurrentRecord(0, times, 0.5f, 0.5f, directions), 1}, 100)});
  static TC_NOAA_CURRENT pc, sc;
  ASSERT_EQ(bp_test::LoadCurrentStation(c.get(), 1, &pc), ERR_SUCCESS);
  ASSERT_EQ(bp_test::LoadCurrentStation(c.get(), 2, &sc), ERR_SUCCESS);
  static DAILY_CURRENTS pd, sd;
  ASSERT_EQ(tc_NOAADailyCurrents(&pc, FALSE, 0, JUNE_1_2020, &pd), ERR_SUCCESS);
  ASSERT_EQ(tc_NOAADailyCurrents(&sc, TRUE, 0, JUNE_1_2020, &sd), ERR_SUCCESS);
  int strongest = 0;
  for (const CURRENT& x : pd.Curr) {
    if (x.Type != MAX_FLOOD && x.Type != MAX_EBB) continue;
    for (const CURRENT& y : sd.Curr) {
      if (y.Type != x.Type || std::abs(SecondsOf(y.Time) - SecondsOf(x.Time) - 1200) > 120) continue;
      EXPECT_NEAR(y.Intensity, 0.5 * x.Intensity, 0.02);
      EXPECT_EQ(y.Direction, x.Type == MAX_FLOOD ? 45.0 : 225.0);
      strongest++;
    }
  }
  EXPECT_GE(strongest, 3);
  static CURRENT series[8];
  ASSERT_EQ(tc_NOAACurrents(&sc, TRUE, 0, JUNE_1_2020, 0, 2, 5, series), ERR_SUCCESS);
  for (const CURRENT& x : series) EXPECT_LE(std::fabs(x.Intensity), 0.51);
}

}  // namespace tide_engine_test
