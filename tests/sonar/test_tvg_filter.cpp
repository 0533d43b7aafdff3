// Time-varied gain and the sample filters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pelvar_task_test.h"
#include "sample_pings.h"
#include "sonar/s_filter.h"
#include "sonar/s_tvg.h"
#include "system/h_database.h"

namespace {

struct Ping {
  std::vector<U8> raw, tvg;
  PING_DESCRIPTOR d{};
  Ping(U32 n, U8 level, U32 hz = 200000, BEAM beam = 1) : raw(n, level), tvg(n, 0) {
    d.Beam = beam;
    d.u32NumberOfSamples = n;
    d.pu8RawSonarData = raw.data();
    d.pu8TvgdData = tvg.data();
    d.u32SamplePeriodMicroSeconds = 26;
    d.u32TransmitFrequencyHertz = hz;
  }
};

// The attenuation that applies t microseconds after the transmit, by adding
// up the run lengths.
U32 attenuationAt(const RLE_TVG_DESCRIPTOR* c, U32 t) {
  U32 end = 0;
  for (U32 k = 0; k < c->u32TableLength; k++) {
    end += c->pAttDepthTable[k].u32RunLengthMicroSeconds;
    if (t <= end) return c->pAttDepthTable[k].u8Attenuation;
  }
  return c->pAttDepthTable[c->u32TableLength - 1].u8Attenuation;
}

}  // namespace

TEST(Tvg, CurvesKeepTheirShapeAndMeasuredRows) {
  struct Case {
    const RLE_TVG_DESCRIPTOR* curve;
    U32 pairs, covers;
    std::vector<ATT_DEPTH_PAIR> first;
    std::vector<std::pair<U32, U32>> samples;  // time, attenuation
  } cases[] = {
      {pTvg50kHzTable, 198, 1011759, {{200, 40}, {200, 68}, {200, 34}},
       {{0, 200}, {1000, 200}, {5000, 146}, {20000, 117}, {100000, 78}, {1000000, 20}}},
      {pTvg200kHzTable, 198, 1011759, {{200, 40}, {200, 68}, {200, 34}},
       {{0, 200}, {1000, 139}, {5000, 99}, {20000, 67}, {100000, 34}, {1000000, 12}}},
      {pTvg455kHzTable, 121, 55114, {{210, 408}, {210, 34}, {201, 34}, {193, 34}},
       {{0, 210}, {1000, 143}, {5000, 71}, {20000, 22}, {55114, 5}}},
      {pTvg800kHzTable, 121, 55114, {{210, 408}, {210, 34}, {201, 34}, {193, 34}}, {{0, 210}, {55114, 5}}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.curve->u32TableLength, c.pairs);
    U32 total = 0;
    for (U32 k = 0; k < c.pairs; k++) {
      const ATT_DEPTH_PAIR& p = c.curve->pAttDepthTable[k];
      total += p.u32RunLengthMicroSeconds;
      EXPECT_GT(p.u32RunLengthMicroSeconds, 0u) << k;
      EXPECT_LE(p.u32RunLengthMicroSeconds, 136000u) << k;
      if (k >= c.first.size() && k + 1 < c.pairs) {  // the last pair ends the curve exactly
        EXPECT_EQ(p.u32RunLengthMicroSeconds % 17, 0u) << k;
      }
      if (k > 0) {
        EXPECT_LE(p.u8Attenuation, c.curve->pAttDepthTable[k - 1].u8Attenuation) << k;
      }
      if (k < c.first.size()) {
        EXPECT_EQ(p.u8Attenuation, c.first[k].u8Attenuation) << k;
        EXPECT_EQ(p.u32RunLengthMicroSeconds, c.first[k].u32RunLengthMicroSeconds) << k;
      }
    }
    EXPECT_EQ(total, c.covers);
    for (auto [t, att] : c.samples) EXPECT_NEAR(attenuationAt(c.curve, t), att, 3) << t;
  }
  EXPECT_EQ(pTvg83kHzTable->pAttDepthTable, pTvg50kHzTable->pAttDepthTable);
  // the 800 kHz curve lies a little above the 455 kHz one in the middle rows
  EXPECT_GE(attenuationAt(pTvg800kHzTable, 5000), attenuationAt(pTvg455kHzTable, 5000) + 1);
}

TEST(Tvg, CurveByTransmitFrequency) {
  struct Case {
    U32 hz;
    const RLE_TVG_DESCRIPTOR* curve;
  } cases[] = {{50000, pTvg50kHzTable},   {59999, pTvg50kHzTable},   {60000, pTvg83kHzTable},
               {83000, pTvg83kHzTable},   {200000, pTvg200kHzTable}, {299999, pTvg200kHzTable},
               {455000, pTvg455kHzTable}, {499999, pTvg455kHzTable}, {800000, pTvg800kHzTable}};
  for (const Case& c : cases) {
    Ping p(1, 0, c.hz);
    EXPECT_EQ(pSelectTvgCurve(&p.d), c.curve) << c.hz;
  }
}

TEST(Tvg, GainSuppressionScaleAndInverse) {
  // 200 kHz, salt-deep, clutter 5: 200 + 80 at t = 0 (above 255: 0),
  // curve + 40 at 4096 us (sample 158 is at 4108 us: + 80 x 4084 / 8192)
  Ping p(2000, 255);
  S_TVG_TvgRawSonar(&p.d, p.raw.data(), p.tvg.data(), 5, TRUE, WATER_SALT_DEEP, 0);
  EXPECT_EQ(p.tvg[0], 0);
  const U32 at158 = attenuationAt(pTvg200kHzTable, 158 * 26 - 1);
  EXPECT_EQ(p.tvg[158], 255 - (at158 + (80 * (8192 - 158 * 26)) / 8192));
  const U32 at1000 = attenuationAt(pTvg200kHzTable, 1000 * 26 - 1);
  EXPECT_EQ(p.tvg[1000], 255 - at1000) << "past 8192 us only the curve";
  // fresh water clutter 10: slope -40 lowers the attenuation near the surface
  S_TVG_TvgRawSonar(&p.d, p.raw.data(), p.tvg.data(), 10, TRUE, WATER_FRESH, 0);
  EXPECT_EQ(p.tvg[0], 255 - (200 - 40));
  // a level outside 1 to 10 counts as the nearest one, never outside the table
  std::vector<U8> other(2000);
  S_TVG_TvgRawSonar(&p.d, p.raw.data(), other.data(), 200, TRUE, WATER_FRESH, 0);
  EXPECT_EQ(other, p.tvg);
  // scale 308: about 30 %; scale 1: no attenuation at all
  S_TVG_TvgRawSonar(&p.d, p.raw.data(), p.tvg.data(), 5, FALSE, WATER_FRESH, 308);
  EXPECT_EQ(p.tvg[0], 255 - (200 * 308 >> 10));
  S_TVG_TvgRawSonar(&p.d, p.raw.data(), p.tvg.data(), 5, FALSE, WATER_FRESH, 1);
  EXPECT_EQ(p.tvg, std::vector<U8>(2000, 255));
  // a beam-255 ping takes no attenuation over the first pair (40 us: samples 0 and 1)
  p.d.Beam = BEAM_NONE;
  S_TVG_TvgRawSonar(&p.d, p.raw.data(), p.tvg.data(), 5, FALSE, WATER_FRESH, 0);
  EXPECT_EQ(p.tvg[1], 255);
  EXPECT_EQ(p.tvg[2], 55);
  p.d.Beam = 1;
  // inverse gain: 0 stays 0, others regain the attenuation (at most 255)
  Ping q(2000, 90);
  q.raw[5] = 0;
  S_TVG_TvgRawSonar(&q.d, q.raw.data(), q.tvg.data(), 5, FALSE, WATER_FRESH, 0);
  std::vector<U8> back(2000);
  q.tvg[1500] = 250;
  S_TVG_ReverseTvgSonar(&q.d, q.tvg.data(), back.data());
  EXPECT_EQ(back[5], 0);
  EXPECT_EQ(back[1500], 255);
  EXPECT_EQ(back[1000], 90);
  // a count beyond the buffers' room is read as that room
  Ping big(PING_MAX_SAMPLES, 255);
  big.d.u32NumberOfSamples = 0xFFFFFFF0u;
  S_TVG_TvgRawSonar(&big.d, big.raw.data(), big.tvg.data(), 5, TRUE, WATER_FRESH, 0);
  EXPECT_EQ(big.tvg[PING_MAX_SAMPLES - 1], 255 - attenuationAt(pTvg200kHzTable, (PING_MAX_SAMPLES - 1) * 26 - 1));
}

// The gain with the noise removal in one pass gives what the gain and then
// the noise removal give, and two gains on one row in one pass what each
// gives alone (the second with and without the noise removal), over pings
// of every kind and length, each curve, with and without suppression and
// scale, at noise levels from 0 to 255.
TEST(Tvg, GainsInOnePassAreTheGainsOneByOne) {
  struct Case {
    U32 hz;
    BEAM beam;
    BOOLEAN bSuppression;
    U32 scale;
    U8 noise;
  } cases[] = {{200000, 1, TRUE, 0, 20},  {50000, 0, TRUE, 308, 1},    {455000, 2, FALSE, 0, 255},
               {800000, 3, FALSE, 1, 0},  {200000, BEAM_NONE, TRUE, 0, 128}, {83000, 0, FALSE, 0, 31}};
  U32 runs = 0;
  for (const Case& c : cases) {
    for (U32 n : SamplePingLengths()) {
      for (int k = 0; k < SP_KINDS; k++) {
        const std::vector<U8> in = SamplePing(static_cast<SAMPLE_PING_KIND>(k), n, n + k);
        const std::vector<U8> in2 = SamplePing(static_cast<SAMPLE_PING_KIND>((k + 1) % SP_KINDS), n, n * 3 + k);
        const std::vector<U8> noise = SamplePing(static_cast<SAMPLE_PING_KIND>((k + 2) % SP_KINDS), n, n * 7 + k);
        Ping p(1, 0, c.hz, c.beam);
        p.d.u32NumberOfSamples = n;
        std::vector<U8> first(PING_MAX_SAMPLES, 0xA5), second(PING_MAX_SAMPLES, 0xA5), above(PING_MAX_SAMPLES, 0xA5);
        S_TVG_TvgRawSonar(&p.d, in.data(), first.data(), 5, c.bSuppression, WATER_FRESH, c.scale);
        S_TVG_TvgRawSonar(&p.d, in2.data(), second.data(), 5, c.bSuppression, WATER_FRESH, c.scale);
        S_FILTER_vNoiseRemoval(n, noise.data(), second.data(), above.data(), c.noise);
        const std::string what = std::to_string(c.hz) + " Hz, " + std::to_string(n) + " samples of " +
                                 SamplePingKindName(static_cast<SAMPLE_PING_KIND>(k));
        std::vector<U8> got(PING_MAX_SAMPLES, 0xA5);
        S_TVG_TvgRawSonarAboveNoise(&p.d, in2.data(), got.data(), 5, c.bSuppression, WATER_FRESH, c.scale,
                                    noise.data(), c.noise);
        ASSERT_EQ(got, above) << what;
        for (const U8* pNoise : {static_cast<const U8*>(nullptr), noise.data()}) {
          std::vector<U8> got1(PING_MAX_SAMPLES, 0xA5), got2(PING_MAX_SAMPLES, 0xA5);
          S_TVG_TvgRawSonarTwice(&p.d, in.data(), got1.data(), in2.data(), got2.data(), 5, c.bSuppression, WATER_FRESH,
                                 c.scale, pNoise, c.noise);
          ASSERT_EQ(got1, first) << what;
          ASSERT_EQ(got2, pNoise != nullptr ? above : second) << what << (pNoise != nullptr ? " above noise" : "");
        }
        runs++;
      }
    }
  }
  EXPECT_EQ(runs, 6 * SamplePingLengths().size() * SP_KINDS);
}

TEST(SampleFilters, TwoOfTwoAveragingAndNoiseRemoval) {
  struct Case {
    U8 prev, in, out;
  } cases[] = {{80, 100, 80}, {80, 99, 99}, {0, 5, 0}, {200, 249, 249}, {200, 250, 200}, {100, 10, 10}};
  for (const Case& c : cases) {
    U8 prev = c.prev, out = 0;
    S_FILTER_v2of2Filter(1, &c.in, &prev, &out);
    EXPECT_EQ(out, c.out) << int(c.prev) << "->" << int(c.in);
    EXPECT_EQ(prev, c.in);
  }
  S_FILTER_vInitExponentialAverageData();
  const U8 in = 90;
  U8 out = 0;
  for (U8 want : {30, 50, 63}) {
    S_FILTER_vGetExponentialAverageData(1, 0, &in, &out, 3);
    EXPECT_EQ(out, want);
  }
  // beam 1 keeps its own average; a factor of 1, a beam outside 0 to 3: nothing
  out = 7;
  S_FILTER_vGetExponentialAverageData(1, 1, &in, &out, 3);
  EXPECT_EQ(out, 30);
  for (std::pair<BEAM, U8> bad : {std::pair<BEAM, U8>{0, 1}, {BEAM_NONE, 3}, {4, 3}}) {
    out = 7;
    S_FILTER_vGetExponentialAverageData(1, bad.first, &in, &out, bad.second);
    EXPECT_EQ(out, 7) << int(bad.first);
  }
  U8 noise[4] = {5, 20, 19, 200};
  U8 data[4] = {1, 2, 3, 4};
  S_FILTER_vNoiseRemoval(4, noise, data, data, 20);
  EXPECT_EQ(std::vector<U8>(data, data + 4), (std::vector<U8>{0, 2, 0, 4}));
  U8 raw[3] = {10, 100, 50};
  U8 prev[3] = {0, 80, 50};
  U8 filtered[3] = {};
  S_FILTER_vFilterAndNoiseRemoval(3, raw, filtered, prev, TRUE, 20);
  EXPECT_EQ(std::vector<U8>(filtered, filtered + 3), (std::vector<U8>{0, 80, 50}));
  EXPECT_EQ(std::vector<U8>(prev, prev + 3), (std::vector<U8>{0, 100, 50}));
}

// The filters take whole runs of samples at a time: over every pair of a
// sample and what it meets (its previous ping's sample, the average so far,
// the noise level), in a run long enough for the runs and a few left over,
// each gives what its definition gives.
TEST(SampleFilters, EverySamplePairGivesWhatTheDefinitionGives) {
  constexpr U32 N = 256 * 256 + 7;
  std::vector<U8> in(N), other(N), out(N);
  for (U32 i = 0; i < N; i++) {
    in[i] = static_cast<U8>(i);
    other[i] = static_cast<U8>(i >> 8);
  }
  std::vector<U8> prev = other;
  S_FILTER_v2of2Filter(N, in.data(), prev.data(), out.data());
  for (U32 i = 0; i < N; i++) {
    ASSERT_EQ(out[i], in[i] < (other[i] * 5) / 4 ? in[i] : other[i]) << int(other[i]) << "->" << int(in[i]);
    ASSERT_EQ(prev[i], in[i]);
  }
  // The average of the last pings: a * (f - 1) / f + in / f, for the unit's
  // factor and others.
  // A ping holds at most PING_MAX_SAMPLES: the pairs in two halves.
  constexpr U32 M = PING_MAX_SAMPLES - 3;
  static_assert(M >= 128 * 256 + 7);
  for (U8 f : {3, 2, 4, 7, 255}) {
    for (U32 half : {0u, 128u}) {
      std::vector<U8> second(M);
      for (U32 i = 0; i < M; i++) second[i] = static_cast<U8>((i >> 8) + half);
      // an average of all sorts of values first: three pings of second[]
      S_FILTER_vInitExponentialAverageData();
      std::vector<U8> avg(M, 0), next(M, 0);
      for (int k = 0; k < 3; k++) S_FILTER_vGetExponentialAverageData(M, half ? 1 : 0, second.data(), avg.data(), f);
      S_FILTER_vGetExponentialAverageData(M, half ? 1 : 0, in.data(), next.data(), f);
      for (U32 i = 0; i < M; i++) {
        const U32 a = avg[i];
        ASSERT_EQ(next[i], static_cast<U8>(a * (f - 1) / f + in[i] / f))
            << "factor " << int(f) << " average " << a << " sample " << int(in[i]);
      }
    }
  }
  std::vector<U8> data = in;
  S_FILTER_vNoiseRemoval(N, other.data(), data.data(), data.data(), 20);
  for (U32 i = 0; i < N; i++) ASSERT_EQ(data[i], other[i] >= 20 ? in[i] : 0) << i;
}

TEST(SampleFilters, Sharpening) {
  const U32 stride = 16;
  std::vector<U8> buffer(3 * stride, 100);
  S32 line = 0;
  std::vector<U8> row(10, 100), out(10, 0);
  S_FILTER_v2D_Flankscan_Filter(10, row.data(), out.data(), SHARP_FILTER_1L, &line, buffer.data(), stride);
  EXPECT_EQ(out, std::vector<U8>(10, 100)) << "(800 - 400) / 4";
  EXPECT_EQ(line, 1);
  // an isolated 200 in the middle row: 300, clamped to 255
  std::fill(buffer.begin(), buffer.end(), 100);
  buffer[((line + 2) % 3) * stride + 5] = 200;
  S_FILTER_v2D_Flankscan_Filter(10, row.data(), out.data(), SHARP_FILTER_1L, &line, buffer.data(), stride);
  EXPECT_EQ(out[5], 255);
  EXPECT_EQ(out[4], 75) << "(800 - 500) / 4 beside it";
  EXPECT_EQ(line, 2);
  // fall-backs copy: no filter, a bad line, a row above 800, a short stride
  std::vector<U8> wide(900, 9), wideOut(900, 0);
  S32 bad = 3;
  S_FILTER_v2D_Flankscan_Filter(10, row.data(), out.data(), SHARP_FILTER_1H, &bad, buffer.data(), stride);
  EXPECT_EQ(out, row);
  EXPECT_EQ(bad, 3);
  S_FILTER_v2D_Flankscan_Filter(900, wide.data(), wideOut.data(), SHARP_FILTER_1H, &line, buffer.data(), stride);
  EXPECT_EQ(wideOut[799], 9);
  EXPECT_EQ(wideOut[800], 0) << "at most 800 bytes copied";
  std::fill(out.begin(), out.end(), 0);
  S_FILTER_v2D_Flankscan_Filter(10, row.data(), out.data(), SHARP_FILTER_1M, &line, buffer.data(), 4);
  EXPECT_EQ(out, row);
  EXPECT_EQ(line, 2);
}

using NoiseCutoff = PelvarDatabaseTest;

TEST_F(NoiseCutoff, TracksTheTargetAndSwitchesTheFilters) {
  Ping p(100, 50, 200000, 0);
  p.d.u8NoiseLevel = 20;
  p.d.u8PeakNoiseLevel = 40;
  H_DATABASE_bUpdateValueU32(FCID("YSNF"), 0, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SSZC"), 7, P_NORMAL);
  U32 cutoff = 0;
  ASSERT_TRUE(vFilterSonarData(&p.d, &cutoff));
  EXPECT_EQ(cutoff, 7u) << "level 0: the zero cut-off";
  EXPECT_FALSE(S_FILTER_bExpAverageSelect());
  EXPECT_EQ(S_FILTER_pu8TemporaryStore()[0], 50) << "copied unchanged";
  H_DATABASE_bUpdateValueU32(FCID("SSZC"), 0, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("YSNF"), 25, P_NORMAL);
  // target 20 + 25 x 0.02 x 20 = 30: +12, then +10.8
  for (U32 want : {12u, 22u, 27u}) {
    vFilterSonarData(&p.d, &cutoff);
    EXPECT_EQ(cutoff, want);
  }
  EXPECT_TRUE(S_FILTER_bExpAverageSelect());
  // a peak below the mean counts as no spread: target 20
  p.d.u8PeakNoiseLevel = 5;
  p.d.Beam = 2;
  vFilterSonarData(&p.d, &cutoff);
  EXPECT_EQ(cutoff, 12u) << "from 0 towards 20: 20 x 0.6";
  // a beam without filter rows is left alone
  p.d.Beam = BEAM_NONE;
  S_FILTER_pu8TemporaryStore()[0] = 1;
  EXPECT_FALSE(vFilterSonarData(&p.d, &cutoff));
  EXPECT_EQ(S_FILTER_pu8TemporaryStore()[0], 1);
}
