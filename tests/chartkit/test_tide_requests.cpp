// Tide and current requests by site code and name on generated station
// tables: the series count, the step and date refusals, the method by the
// format word, stations without data, the magnetic correction; the tabular
// tide parameters, a double high water, the rounding of an event at
// midnight, secondary ports; the tabular stream rows (an instant on a high
// water, half an hour after it, a directionless table, a sample more than
// six hours from every high water, a sample between two close high
// waters); and the harmonic requests against @neaps/tide-predictor with a
// local time offset.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chart_read_spy.h"
#include "chartkit/tc_tides.h"
#include "chartkit/tide/tc_ba.h"
#include "tide_fixture.h"

namespace tide_request_test {

using bp_test::BpFile;
using bp_test::Harmonic;
using bp_test::PairsOf;
using bp_test::StationSite;
namespace cg = chartgen;

const float kNone[4] = {cg::NotGiven(), cg::NotGiven(), cg::NotGiven(), cg::NotGiven()};
const std::vector<Harmonic> kFixture = {{0, 1.0f, 0}, {1, 0.3f, 30}, {2, 0.15f, 90}, {3, 0.1f, 120}};

// Single values: a mean level of 0.5 m, every amplitude and phase 0.
const float kMeanOnly[13] = {0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// A tabular standard port of M2 1.0 m only, mean level 0.5 m (series 1),
// its M2 amplitude and phase (series 3 and 2) and nothing else.
std::vector<uint8_t> TabularPort(bool monthlyAmplitude = false) {
  const float levels[4] = {2.0f, 1.5f, -0.5f, -1.0f};
  std::vector<std::vector<float>> lists(14);
  lists[0] = {0.5f};
  lists[1] = {0.0f};
  lists[2] = {1.0f};
  if (monthlyAmplitude) lists[2] = {1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f, 1.7f, 1.8f, 1.9f, 2.0f, 2.1f};
  for (int k = 3; k < 14; k++) lists[(size_t)k] = {0.0f};
  return cg::TabularTideListsRecord(0, levels, lists);
}

// Stream rows: direction 30 h + 90 (h from -6), neap rate 1 + |h| / 10,
// spring rate twice that.
std::vector<uint8_t> Stream(bool directionless = false) {
  cg::TabularCurrentRow rows[13];
  for (int k = 0; k < 13; k++) {
    const int h = k - 6;
    const float rate = 1.0f + std::abs(h) / 10.0f;
    rows[k] = {(uint8_t)k, (uint16_t)(directionless ? 45 : 30 * k + 90), rate, 0, 2 * rate};
  }
  return cg::TabularCurrentRecord(0, rows);
}

struct Card {
  BpFile f;
  BPTABLE* t = nullptr;
  Card() {
    std::vector<cg::Site> s = {
        StationSite("FIXTURE", 17, {0x00, cg::HarmonicTideRecord(0, kNone, 0.5f, PairsOf(kFixture))}),  // 1
        StationSite("STREAM", 25, {0x00, cg::HarmonicCurrentRecord(0, 80, 260, 0, PairsOf({{0, 1.0f, 0}}))}, 100),
        StationSite("TABULAR", 17, {0x90, TabularPort()}, 200),                                          // 3
        StationSite("BA STREAM", 25, {0x20, Stream(), 3, 13}, 300),                                     // 4
        StationSite("FLAT STREAM", 25, {0x20, Stream(true), 3, 13}, 400),                               // 5
        StationSite("M8 CURRENT", 25, {0x80, cg::HarmonicCurrentRecord(0, 80, 260, 0, PairsOf({{0, 1.0f, 0}}))}, 500),
        StationSite("M8 TIDE", 17, {0x80, cg::TabularTideRecord(0, kNone, kMeanOnly)}, 600),
        StationSite("DRY STREAM", 25, {}, 700),  // a current station without current data
        StationSite("DRY PORT", 17, {}, 800),    // a tide station without tide data
    };
    s[7].current.reset();
    s[8].tide.reset();
    f.Open("RQ.BP2", s);
    t = f.get();
  }
};

TC_DATETIME At(U32 date, U32 time) { return {date, time}; }

TEST(TideRequests, SeriesDatesMethodsAndMissingData) {
  Card c;
  static TIDE series[120];
  for (TIDE& x : series) x = {99, 0, 0};
  ASSERT_EQ(tc_GetTidesByPortCode(c.t, 1, At(10620, 0), 25, 5, series), ERR_SUCCESS);
  for (int k = 0; k < 100; k++) EXPECT_NE(series[k].Type, 99) << k;
  EXPECT_EQ(series[100].Type, 99) << "exactly 100 entries";
  EXPECT_LT(std::fabs(series[0].Intensity), 2.0) << "metres";
  // A step of 0: refused before anything is read.
  s_reads = {};
  EXPECT_EQ(tc_GetTidesByPortCode(c.t, 1, At(10620, 0), 25, 0, series), ERR_TC_STEP);
  EXPECT_EQ(s_reads.all(), 0);
  static CURRENT currents[120];
  EXPECT_EQ(tc_GetCurrentsByPortCode(c.t, 2, At(10620, 0), 25, 0, currents), ERR_TC_STEP);
  // 31 January 2000 is refused, 1 February accepted.
  static DAILY_TIDES day;
  EXPECT_EQ(tc_DailyTidesByPortCode(c.t, 1, 310100, &day), ERR_TC_BEFORE_TABLES);
  EXPECT_EQ(tc_DailyTidesByPortCode(c.t, 1, 10200, &day), ERR_SUCCESS);
  EXPECT_EQ(tc_GetTidesByPortCode(c.t, 1, At(310100, 235959), 1, 5, series), ERR_TC_BEFORE_TABLES);
  EXPECT_EQ(tc_GetTidesByPortCode(c.t, 1, At(10200, 0), 1, 5, series), ERR_SUCCESS);
  // Method 8: a current station refused, a tide station tabular.
  static DAILY_CURRENTS streams;
  EXPECT_EQ(tc_DailyCurrentsByPortCode(c.t, 6, 10620, &streams), ERR_TC_UNSUPPORTED);
  // A one-instant current of kind bit 2 without bit 3.
  BpFile k4;
  k4.Open("K4.BP2", {StationSite("KIND", 25, {0x04, cg::HarmonicCurrentRecord(0, 80, 260, 0, PairsOf({{0, 1.0f, 0}}))})});
  CURRENT kind{};
  EXPECT_EQ(tc_GetCurrentByPortCode(k4.get(), 1, At(10620, 0), &kind), ERR_TC_UNSUPPORTED);
  TIDE one{};
  EXPECT_EQ(tc_GetTideByPortCode(c.t, 7, At(10620, 120000), &one), ERR_SUCCESS);
  EXPECT_NEAR(one.Intensity, 0.5, 0.01) << "a mean level of 0.5 m and no constituent";
  // No current data: 0x10011 with 11 NOCURR (the other requests 0x10010017);
  // no tide data: 0x10010017; a station of the other kind fails the filter.
  for (CURRENT& x : streams.Curr) x = {0, 0, 0, 0};
  EXPECT_EQ(tc_DailyCurrentsByPortCode(c.t, 8, 10620, &streams), ERR_TC_NO_CURRENT_DATA);
  for (const CURRENT& x : streams.Curr) EXPECT_EQ(x.Type, NOCURR);
  CURRENT stream{};
  EXPECT_EQ(tc_GetCurrentByPortCode(c.t, 8, At(10620, 0), &stream), ERR_TC_NO_DATA);
  EXPECT_EQ(tc_DailyTidesByPortCode(c.t, 9, 10620, &day), ERR_TC_NO_DATA);
  EXPECT_EQ(tc_DailyTidesByPortCode(c.t, 2, 10620, &day), ERR_BP_FILTERED) << "a current station has no tides";
  EXPECT_EQ(tc_DailyCurrentsByPortCode(c.t, 1, 10620, &streams), ERR_BP_FILTERED);
  // By name: the first station whose name begins with it.
  ASSERT_EQ(tc_DailyTidesByPortName(c.t, "fix", 10620, &day), ERR_SUCCESS);
  EXPECT_EQ(day.Tide[0].Type == HIGH_TIDE || day.Tide[0].Type == LOW_TIDE, true);
  EXPECT_EQ(tc_DailyTidesByPortName(c.t, "zzz", 10620, &day), ERR_BP_NO_MORE_NAMES);
}

TEST(TideRequests, MagneticVariation) {
  Card c;
  static CURRENT series[100];
  ASSERT_EQ(tc_GetCurrentsByPortCode(c.t, 2, At(10620, 0), 25, 5, series), ERR_SUCCESS);
  bool flood = false, ebb = false;
  for (int k = 0; k < 100; k++) {
    EXPECT_GE(series[k].Intensity, 0) << "series speeds are magnitudes";
    flood |= series[k].Direction == 80;
    ebb |= series[k].Direction == 260;
  }
  EXPECT_TRUE(flood && ebb);
  tc_SetMagneticVariation(c.t, 10);
  ASSERT_EQ(tc_GetCurrentsByPortCode(c.t, 2, At(10620, 0), 25, 5, series), ERR_SUCCESS);
  for (int k = 0; k < 100; k++)
    EXPECT_TRUE(series[k].Direction == 90 || series[k].Direction == 270 || series[k].Direction == 0) << k;
  // 355 degrees: 5; 0 stays 0.
  BpFile f;
  f.Open("MV.BP2", {StationSite("N", 25, {0x00, cg::HarmonicCurrentRecord(0, 355, 175, 0, PairsOf({{0, 1.0f, 0}}))})});
  tc_SetMagneticVariation(f.get(), 10);
  ASSERT_EQ(tc_GetCurrentsByPortCode(f.get(), 1, At(10620, 0), 25, 5, series), ERR_SUCCESS);
  for (int k = 0; k < 100; k++) EXPECT_TRUE(series[k].Direction == 5 || series[k].Direction == 185 || series[k].Direction == 0) << k;
}

// A tabular port's high waters of a day as seconds on the request's clock
// (from its daily request).
std::vector<S64> HighWaters(BPTABLE* t, U32 date, S64 midnight, SINT site = 3) {
  DAILY_TIDES day;
  EXPECT_EQ(tc_DailyTidesByPortCode(t, site, date, &day), ERR_SUCCESS);
  std::vector<S64> v;
  for (const TIDE& x : day.Tide)
    if (x.Type == HIGH_TIDE) v.push_back(midnight + x.Time / 10000 * 3600 + x.Time / 100 % 100 * 60 + x.Time % 100);
  return v;
}

int Seconds(S32 packed) { return packed / 10000 * 3600 + packed / 100 % 100 * 60 + packed % 100; }

U32 Packed(S64 inDay) { return (U32)(inDay / 3600 * 10000 + inDay / 60 % 60 * 100 + inDay % 60); }

TEST(TideRequests, TabularStreams) {
  Card c;
  constexpr S64 MIDNIGHT = 1590969600;  // 1 June 2020
  const std::vector<S64> hw = HighWaters(c.t, 10620, MIDNIGHT);
  ASSERT_FALSE(hw.empty());
  const S64 h = hw[0] > MIDNIGHT + 7 * 3600 ? hw[0] : hw[1];
  CURRENT one{};
  // On the high water: row 0 alone (direction 270).
  ASSERT_EQ(tc_GetCurrentByPortCode(c.t, 4, At(10620, Packed(h - MIDNIGHT)), &one), ERR_SUCCESS);
  EXPECT_EQ(one.Type, UNDIRECT_CURRENT);
  EXPECT_NEAR(one.Direction, 270, 1.0);
  // Half an hour after: the mean of rows 0 and +1.
  ASSERT_EQ(tc_GetCurrentByPortCode(c.t, 4, At(10620, Packed(h + 1800 - MIDNIGHT)), &one), ERR_SUCCESS);
  EXPECT_NEAR(one.Direction, 285, 1.0);
  CURRENT at0{}, at1{};
  ASSERT_EQ(tc_GetCurrentByPortCode(c.t, 4, At(10620, Packed(h - MIDNIGHT)), &at0), ERR_SUCCESS);
  ASSERT_EQ(tc_GetCurrentByPortCode(c.t, 4, At(10620, Packed(h + 3600 - MIDNIGHT)), &at1), ERR_SUCCESS);
  EXPECT_NEAR(one.Intensity, (at0.Intensity + at1.Intensity) / 2, 0.02);
  // 6.2 hours after a high water whose next is more than 12.2 hours on: no
  // row past +6 is read, there is no stream.
  const std::vector<S64> next = HighWaters(c.t, 20620, MIDNIGHT + 86400);
  ASSERT_FALSE(next.empty());
  const S64 h2 = hw.back() != h ? hw.back() : next[0];
  ASSERT_GT(h2 - h, 12 * 3600 + 1200) << "a semidiurnal port";
  const S64 later = h + 6 * 3600 + 720;
  ASSERT_EQ(tc_GetCurrentByPortCode(c.t, 4, At(10620, Packed(later - MIDNIGHT)), &one), ERR_SUCCESS);
  EXPECT_EQ(one.Type, NOCURR);
  // 13 directions of 45 degrees: the value with 0x10010021; no events.
  ASSERT_EQ(tc_GetCurrentByPortCode(c.t, 5, At(10620, Packed(h - MIDNIGHT)), &one), ERR_TC_NO_DIRECTION);
  EXPECT_EQ(one.Direction, 45);
  static DAILY_CURRENTS day;
  EXPECT_EQ(tc_DailyCurrentsByPortCode(c.t, 5, 10620, &day), ERR_TC_NO_DIRECTION);
  for (const CURRENT& x : day.Curr) EXPECT_EQ(x.Type, NOCURR);
  // The day's events of the real table: slacks and strongest streams.
  ASSERT_EQ(tc_DailyCurrentsByPortCode(c.t, 4, 10620, &day), ERR_SUCCESS);
  int events = 0;
  for (const CURRENT& x : day.Curr) events += x.Type != NOCURR;
  EXPECT_GE(events, 4);
  static CURRENT series[100];
  EXPECT_EQ(tc_GetCurrentsByPortCode(c.t, 4, At(10620, 0), 25, 5, series), ERR_SUCCESS);
  bool flood = false, ebb = false;
  for (const CURRENT& x : series) {
    EXPECT_TRUE(x.Type == FLOOD_CURRENT || x.Type == EBB_CURRENT || x.Type == NOCURR) << (int)x.Type;
    flood |= x.Type == FLOOD_CURRENT;
    ebb |= x.Type == EBB_CURRENT;
  }
  EXPECT_TRUE(flood && ebb);
}

// A port of mixed tides (K1 as strong as M2) has days whose high waters are
// less than twelve hours apart: 6.2 hours after the first the stream is read
// from the second's rows (before the mend: row +7, past the table).
TEST(TideRequests, TabularStreamBetweenCloseHighWaters) {
  const float levels[4] = {2.0f, 1.5f, -0.5f, -1.0f};
  std::vector<std::vector<float>> lists(14, std::vector<float>{0.0f});
  lists[0] = {0.5f};
  lists[2] = {1.0f};  // M2
  lists[6] = {1.0f};  // K1
  BpFile f;
  f.Open("MX.BP2", {StationSite("MIXED", 17, {0x90, cg::TabularTideListsRecord(0, levels, lists)}),
                    StationSite("MIXED STREAM", 25, {0x20, Stream(), 1, 13}, 100)});
  constexpr S64 JUNE = 1590969600;  // 1 June 2020
  S64 h1 = 0, h2 = 0;
  for (int d = 0; d < 28 && h2 == 0; d++) {
    const S64 midnight = JUNE + d * 86400;
    const std::vector<S64> hw = HighWaters(f.get(), (U32)((d + 1) * 10000 + 620), midnight, 1);
    for (size_t k = 1; k < hw.size() && h2 == 0; k++)
      if (hw[k] - hw[k - 1] >= 7 * 3600 && hw[k] - hw[k - 1] <= 11 * 3600 &&
          (hw[k - 1] + 22320) / 86400 == midnight / 86400)
        h1 = hw[k - 1], h2 = hw[k];
  }
  ASSERT_NE(h2, 0) << "no two high waters 7 to 11 hours apart in four weeks";
  const S64 t = h1 + 22320;  // 6.2 hours
  const S64 midnight = t - t % 86400;
  const U32 date = (U32)(((midnight - JUNE) / 86400 + 1) * 10000 + 620);
  CURRENT one{};
  ASSERT_EQ(tc_GetCurrentByPortCode(f.get(), 2, At(date, Packed(t - midnight)), &one), ERR_SUCCESS);
  ASSERT_EQ(one.Type, UNDIRECT_CURRENT);
  const double x = (double)(t - h2) / 3600;  // from the second high water
  EXPECT_NEAR(one.Direction, 270 + 30 * x, 1.0) << "rows " << std::floor(x) << " and " << std::floor(x) + 1;
}

// Two high waters within six hours (a quarter-diurnal term half as strong as
// M2 against it): the day's events keep only the higher.
TEST(TideRequests, TabularDoubleHighWaterKeepsTheHigher) {
  const float levels[4] = {2.0f, 1.5f, -0.5f, -1.0f};
  std::vector<std::vector<float>> lists(14, std::vector<float>{0.0f});
  lists[0] = {0.5f};
  lists[2] = {1.0f};    // M2
  lists[9] = {175.0f};  // quarter-diurnal phase
  lists[10] = {0.27f};  // and coefficient
  BpFile f;
  f.Open("DH.BP2", {StationSite("DOUBLE", 17, {0x90, cg::TabularTideListsRecord(0, levels, lists)})});
  // The day's heights every 3 minutes, their maxima over an hour (the
  // first of equal heights).
  static TIDE series[560];
  ASSERT_EQ(tc_GetTidesByPortCode(f.get(), 1, At(10620, 0), 28, 1, series), ERR_SUCCESS);
  std::vector<int> peaks;
  for (int k = 10; k + 10 < 560; k++) {
    bool peak = true;
    for (int i = k - 10; i <= k + 10 && peak; i++)
      peak = i < k ? series[i].Intensity < series[k].Intensity : series[i].Intensity <= series[k].Intensity;
    if (peak) peaks.push_back(k);
  }
  DAILY_TIDES day;
  ASSERT_EQ(tc_DailyTidesByPortCode(f.get(), 1, 10620, &day), ERR_SUCCESS);
  auto highAt = [&](int sample) {
    for (const TIDE& x : day.Tide) {
      if (x.Type != HIGH_TIDE) continue;
      const int s = x.Time / 10000 * 3600 + x.Time / 100 % 100 * 60 + x.Time % 100;
      if (std::abs(s - sample * 180) <= 600) return true;
    }
    return false;
  };
  int doubles = 0;
  for (size_t k = 1; k < peaks.size(); k++) {
    const int a = peaks[k - 1], b = peaks[k];
    if ((b - a) * 180 > 6 * 3600 || b * 180 > 86400 - 600 || a * 180 < 600) continue;
    doubles++;
    const bool firstHigher = series[a].Intensity > series[b].Intensity;
    EXPECT_EQ(highAt(a), firstHigher) << a;
    EXPECT_EQ(highAt(b), !firstHigher) << b;
  }
  EXPECT_GE(doubles, 1) << "the fixture has a double high water";
}

// An event at hh:mm:30 or earlier rounds down and stays; one at 23:59:31
// or later (23:59:40 when the search lands there) rounds into the next day
// and is left out. The local time offset moves the day's last event of the
// standard port there; as the search path moves with the offset, the
// offsets round the first estimate are tried one by one.
TEST(TideRequests, TabularEventRoundingAtMidnight) {
  constexpr S64 MIDNIGHT = 1590969600;  // 1 June 2020
  Card c;
  // The day's last event on the request's clock under a shift, 0 when none.
  auto last = [&](S64 shift) -> S64 {
    tc_SetLocalTimeOffset(c.t, (S32)Packed(shift));
    const bp_test::FoundStation s = bp_test::FindStation(c.t, 3, 13);
    static TC_BA_TIDE p;
    p = {};
    p.pTable = c.t;
    U16 format = (U16)s.format;
    if (tc_BATideDataLoad(&p, s.item, s.offset, 0, s.length, &format) != ERR_SUCCESS) return 0;
    BA_TIDE_PARAMS params;
    if (tc_GetTideParamByDate(&p, 10620, 0, &params) != ERR_SUCCESS) return 0;
    p.pParams = &params;
    TIDE events[5];
    const int n = tc_BAStandardEvents(&p, 10620, 0, events);
    S64 at = 0;
    for (int i = 0; i < n; i++)
      if (events[i].Time < MIDNIGHT + 86400) at = std::max<S64>(at, events[i].Time);
    return at;
  };
  const S64 base = MIDNIGHT + 86370 - last(0);
  ASSERT_GT(base, 0);
  const struct {
    int preferred, from, to;  // seconds past 23:59
    bool kept;
  } cases[] = {{30, 0, 30, true}, {40, 31, 59, false}};
  for (const auto& k : cases) {
    S64 chosen = -1, landed = 0;
    for (S64 d = 0; d <= 240 && (chosen < 0 || landed != MIDNIGHT + 86340 + k.preferred); d++)
      for (const S64 shift : {base + d, base - d}) {
        const S64 at = last(shift) - (MIDNIGHT + 86340);
        if (at >= k.from && at <= k.to && (chosen < 0 || at == k.preferred)) chosen = shift, landed = at + MIDNIGHT + 86340;
      }
    ASSERT_GE(chosen, 0) << "no offset puts the last event at 23:59:" << k.from << ".." << k.to;
    SCOPED_TRACE("last event at 23:59:" + std::to_string(landed - MIDNIGHT - 86340));
    tc_SetLocalTimeOffset(c.t, (S32)Packed(chosen));
    DAILY_TIDES day;
    ASSERT_EQ(tc_DailyTidesByPortCode(c.t, 3, 10620, &day), ERR_SUCCESS);
    bool at2359 = false;
    for (const TIDE& x : day.Tide) {
      at2359 |= x.Type != NOTIDE && x.Time == 235900;
      if (x.Type != NOTIDE) EXPECT_LE(x.Time, 235959);
    }
    EXPECT_EQ(at2359, k.kept);
  }
}

// Secondary ports with constant time differences against the tabular port:
// each event is the standard port's moved by its difference (within the ten
// minutes over which a whole-millimetre height can stay flat at an extreme,
// as the secondary's search starts earlier), its height corrected on the
// line through the height differences of its kind, or on one line through
// the spring differences when only those are given. Equal reference levels
// are refused.
TEST(TideRequests, TabularSecondaryPorts) {
  const float N = cg::NotGiven();
  const float times[8] = {N, N, N, N, 10, N, 15, N};  // minutes: high water +10, low water +15
  const struct {
    const char* name;
    float heights[4];  // at mean high water springs, neaps, low water neaps, springs
  } cases[] = {{"FULL", {0.3f, 0.2f, 0.0f, -0.1f}}, {"SPRINGS", {0.3f, N, N, -0.1f}}};
  const float levels[4] = {2.0f, 1.5f, -0.5f, -1.0f};
  for (const auto& k : cases) {
    BpFile f;
    f.Open("SC.BP2", {StationSite("TABULAR", 17, {0x90, TabularPort()}),
                      StationSite(k.name, 17, {0x20, cg::TabularSecondaryRecord(times, k.heights), 1, 13}, 100)});
    DAILY_TIDES standard, secondary;
    ASSERT_EQ(tc_DailyTidesByPortCode(f.get(), 1, 10620, &standard), ERR_SUCCESS);
    ASSERT_EQ(tc_DailyTidesByPortCode(f.get(), 2, 10620, &secondary), ERR_SUCCESS) << k.name;
    int matched = 0;
    for (const TIDE& s : standard.Tide) {
      if (s.Type == NOTIDE) continue;
      const bool high = s.Type == HIGH_TIDE;
      const int moved = s.Time / 10000 * 3600 + s.Time / 100 % 100 * 60 + (high ? 600 : 900);
      if (moved >= 86400 - 600) continue;
      const S32 packed = (S32)Packed(moved);
      // The line of the event's kind, or the springs line.
      int a = high ? 0 : 3, b = high ? 1 : 2;
      if (std::isnan(k.heights[1])) a = 0, b = 3;
      const double expected = s.Intensity + k.heights[a] +
                              (s.Intensity - levels[a]) * (k.heights[b] - k.heights[a]) / (levels[b] - levels[a]);
      bool found = false;
      for (const TIDE& x : secondary.Tide)
        if (x.Type == s.Type && std::abs(Seconds(x.Time) - moved) <= 600) {
          found = true;
          EXPECT_NEAR(x.Intensity, expected, 0.002) << k.name << " " << packed;
        }
      EXPECT_TRUE(found) << k.name << " " << packed;
      matched++;
    }
    EXPECT_GE(matched, 3) << k.name;
  }
  // Equal high-water levels at the standard port: 0x1001D.
  const float equal[4] = {2.0f, 2.0f, -0.5f, -1.0f};
  std::vector<std::vector<float>> lists(14, std::vector<float>{0.0f});
  lists[0] = {0.5f};
  lists[2] = {1.0f};
  const float heights[4] = {0.3f, 0.2f, 0.0f, -0.1f};
  BpFile f;
  f.Open("SE.BP2", {StationSite("EQUAL", 17, {0x90, cg::TabularTideListsRecord(0, equal, lists)}),
                    StationSite("SECONDARY", 17, {0x20, cg::TabularSecondaryRecord(times, heights), 1, 13}, 100)});
  DAILY_TIDES day;
  EXPECT_EQ(tc_DailyTidesByPortCode(f.get(), 2, 10620, &day), ERR_TC_EVENT_SEARCH);
}

TEST(TideRequests, TabularTideParameters) {
  BpFile f;
  f.Open("TP.BP2", {StationSite("MONTHLY", 17, {0x90, TabularPort(true)})});
  const bp_test::FoundStation s = bp_test::FindStation(f.get(), 1, 13);
  static TC_BA_TIDE p;
  p = {};
  p.pTable = f.get();
  U16 format = (U16)s.format;
  ASSERT_EQ(tc_BATideDataLoad(&p, s.item, s.offset, 0, s.length, &format), ERR_SUCCESS);
  BA_TIDE_PARAMS params;
  ASSERT_EQ(tc_GetTideParamByDate(&p, 150320, 0, &params), ERR_SUCCESS);
  EXPECT_EQ(params.amplitude[0], 1200) << "15 March: the third monthly value";
  EXPECT_EQ(params.mean_level, 500);
  EXPECT_EQ(tc_GetTideParamByDate(&p, 150020, 0, &params), ERR_TC_DATE);
}

// The harmonic requests with a local time offset of +3600 s: the reference's
// heights and extremes an hour later on the request's clock.
TEST(TideRequests, HarmonicRequestsWithALocalOffset) {
  Card c;
  tc_SetLocalTimeOffset(c.t, 10000);  // +1:00:00 as a packed span
  EXPECT_EQ(c.t->HarmonicInfoTable.LocalTimeOffset, 3600);
  static TIDE series[100];
  // 01:00 local is 00:00 UTC.
  ASSERT_EQ(tc_GetTidesByPortCode(c.t, 1, At(10620, 10000), 25, 5, series), ERR_SUCCESS);
  EXPECT_NEAR(series[0].Intensity, 0.2258, 0.01);
  EXPECT_NEAR(series[1].Intensity, 0.1346, 0.01);
  EXPECT_NEAR(series[2].Intensity, 0.0486, 0.01);
  static DAILY_TIDES day;
  ASSERT_EQ(tc_DailyTidesByPortCode(c.t, 1, 10620, &day), ERR_SUCCESS);
  // 02:31, 08:48, 14:53, 21:05 UTC are 03:31, 09:48, 15:53, 22:05 local.
  const int expected[4] = {3 * 3600 + 31 * 60 + 33, 9 * 3600 + 48 * 60 + 32, 15 * 3600 + 53 * 60 + 25,
                           22 * 3600 + 5 * 60 + 55};
  for (int k = 0; k < 4; k++) {
    const S32 x = day.Tide[k].Time;
    EXPECT_NEAR(x / 10000 * 3600 + x / 100 % 100 * 60 + x % 100, expected[k], 180) << k;
  }
}

}  // namespace tide_request_test
