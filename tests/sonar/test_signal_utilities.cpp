// Signal utilities: the noise measure, the matched filter and the median
// filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "sonar/s_matchedfilter.h"
#include "sonar/s_noise.h"
#include "sonar/u_median.h"

namespace {

PING_DESCRIPTOR pingOf(std::vector<U8>& samples, U32 count, U32 period = 26) {
  PING_DESCRIPTOR p{};
  p.pu8RawSonarData = samples.data();
  p.u32NumberOfSamples = count;
  p.u32SamplePeriodMicroSeconds = period;
  return p;
}

// The median of the window of `length` samples around j with the end
// samples repeated, by sorting.
U8 referenceMedian(const std::vector<U8>& in, int j, int length) {
  std::vector<U8> w;
  for (int k = j - length / 2; k <= j + length / 2; k++)
    w.push_back(in[std::clamp(k, 0, static_cast<int>(in.size()) - 1)]);
  std::sort(w.begin(), w.end());
  return w[w.size() / 2];
}

}  // namespace

TEST(NoiseMeasure, SkipsTheFirst832MicrosecondsAndReportsThePeak) {
  std::vector<U8> s(100, 10);
  for (U32 i = 0; i < 32; i++) s[i] = 250;  // the transmit's ring-down
  s[50] = 78;
  PING_DESCRIPTOR p = pingOf(s, 100);
  U8 peak = 0;
  EXPECT_EQ(S_NOISE_u8Measure(&p, &peak), (10u * 67 + 78) / 68);  // samples 32..99
  EXPECT_EQ(peak, 78);
  struct Case {
    U32 count, period;
    U8 mean, max;
  } cases[] = {
      {0, 26, 0, 0},                                           // no samples
      {1, 26, 250, 250},                                       // one sample measures itself
      {33, 26, 10, 10},                                        // only sample 32 counts
      {100, 0, (32 * 250 + 67 * 10 + 78) / 100, 250},          // no period: nothing skipped
      {100, 832, (31 * 250 + 67 * 10 + 78) / 99, 250},         // one sample skipped
  };
  for (const Case& c : cases) {
    PING_DESCRIPTOR q = pingOf(s, c.count, c.period);
    U8 m = 99;
    EXPECT_EQ(S_NOISE_u8Measure(&q, &m), c.mean) << c.count << "/" << c.period;
    EXPECT_EQ(m, c.max) << c.count << "/" << c.period;
  }
  EXPECT_EQ(S_NOISE_u8Measure(nullptr, nullptr), 0);
}

TEST(NoiseMeasure, ACountBeyondTheBufferIsReadAsTheBuffersRoom) {
  std::vector<U8> s(PING_MAX_SAMPLES, 7);
  PING_DESCRIPTOR p = pingOf(s, 0xFFFFFFFFu);
  U8 peak = 0;
  EXPECT_EQ(S_NOISE_u8Measure(&p, &peak), 7);
  EXPECT_EQ(peak, 7);
}

TEST(MatchedFilter, WeightTableRows) {
  // the measured rows
  EXPECT_EQ(as8FilterWeights[0][0], 127);
  const S8 two[] = {99, 33, -6, 3, -1, 1, 0, 1, 0};
  for (U32 k = 0; k < 9; k++) EXPECT_EQ(as8FilterWeights[1][k], two[k]) << k;
  const S8 eleven[] = {38, 23, 17, 14, 11, 9, 8, 6, 4, 2, 0, -5, 0, 0, 0, 1, 1, 1, 1, 0};
  for (U32 k = 0; k < 20; k++) EXPECT_EQ(as8FilterWeights[10][k], eleven[k]) << k;
  EXPECT_EQ(as8FilterWeights[126][0], 4);
  for (U32 k = 1; k < 64; k++) EXPECT_EQ(as8FilterWeights[126][k], 2);
  // every row keeps the level of a long echo; shorter pulses fall over the
  // pulse and end with a negative tap
  for (U32 d = 1; d <= 127; d++) {
    const auto& w = as8FilterWeights[d - 1];
    const int sum = std::accumulate(w.begin(), w.end(), 0);
    EXPECT_GE(sum, 113) << d;
    EXPECT_LE(sum, 143) << d;
    if (d >= 2 && d <= 61) {  // falling taps, then a small negative one
      for (U32 k = 1; k < d; k++) EXPECT_LE(w[k], w[k - 1]) << d << " tap " << k;
      EXPECT_LE(w[d], -1) << d;
      EXPECT_GE(w[d], -7) << d;
    }
    if (d >= 62) {
      EXPECT_NE(w[63], 0) << d;
    }
    if (d >= 71) {
      EXPECT_TRUE(std::all_of(w.begin(), w.end(), [](S8 x) { return x >= 0; })) << d;
    }
  }
}

TEST(MatchedFilter, PulseLengthsAndFiltering) {
  struct Case {
    U32 hz;
    U8 cycles, stretch;
    U32 d;
  } cases[] = {{200000, 10, 1, 0}, {50000, 40, 1, 0}, {50000, 100, 1, 1}, {50000, 200, 3, 7},
               {1000, 255, 255, 127}, {0, 10, 1, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(S_MATCHEDFILTER_u32PulseSamples(c.hz, c.cycles, c.stretch), c.d) << c.hz << "/" << int(c.cycles);

  std::vector<U8> in(200);
  for (U32 i = 0; i < in.size(); i++) in[i] = static_cast<U8>(i * 7);
  std::vector<U8> out(200, 1);
  S_MATCHEDFILTER_vFilter(in.data(), out.data(), 200, 200000, 10, 1);
  EXPECT_EQ(out, in) << "a pulse of no length copies";

  const U8 cycles = 17;  // stretched 10 times at 50 kHz: (170e6 + 41.6e6) / 83.2e6 = 2 samples
  ASSERT_EQ(S_MATCHEDFILTER_u32PulseSamples(50000, cycles, 10), 2u);
  std::vector<U8> flat(100, 200);
  flat[99] = 0;
  std::vector<U8> f(100);
  S_MATCHEDFILTER_vFilter(flat.data(), f.data(), 100, 50000, cycles, 10);
  const int rowSum = 99 + 33 - 6 + 3 - 1 + 1 + 0 + 1;
  EXPECT_EQ(f[0], (200 * rowSum) >> 7) << "every tap of the row over a flat level";
  EXPECT_EQ(f[98], (200 * 99) >> 7) << "the window shortens at the end: 200 x 99 + 0 x 33";
  EXPECT_EQ(f[99], 0);
  std::vector<U8> loud(100, 255);
  S_MATCHEDFILTER_vFilter(loud.data(), f.data(), 100, 50000, cycles, 10);
  EXPECT_EQ(f[0], 255) << "255 x 130 is above 32,767";
  std::vector<U8> edge(100, 0);
  edge[2] = 255;  // only the negative tap sees it from index 0
  S_MATCHEDFILTER_vFilter(edge.data(), f.data(), 100, 50000, cycles, 10);
  EXPECT_EQ(f[0], 0) << "a negative sum gives 0";
}

TEST(Median, ThreeFiveSevenAndAnyLengthAgainstSorting) {
  std::vector<U8> five = {5, 1, 5, 9, 0};
  std::vector<U8> out(5, 99);
  U_MEDIAN_vFilter(five.data(), out.data(), 5, 3);
  EXPECT_EQ(out, (std::vector<U8>{5, 5, 5, 5, 0}));

  std::vector<U8> in(300);
  U32 x = 12345;
  for (U8& s : in) {
    x = x * 1103515245 + 12345;
    s = static_cast<U8>((x >> 16) % 7 * 40);  // many ties
  }
  for (int length : {3, 5, 7, 9, 11, 25}) {
    std::vector<U8> got(in.size(), 0);
    U_MEDIAN_vFilter(in.data(), got.data(), static_cast<U32>(in.size()), static_cast<U32>(length));
    for (int j = 0; j < static_cast<int>(in.size()); j++) {
      U8 want = referenceMedian(in, j, length);
      if (length > 7 && (j < length / 2 || j + length / 2 >= static_cast<int>(in.size()))) continue;  // edges below
      if (length <= 5 && (j == 0 || j == static_cast<int>(in.size()) - 1)) want = in[j];
      ASSERT_EQ(got[j], want) << "length " << length << " at " << j;
    }
  }
  // short buffers: length 5 of three samples, length 7 of six leaves the output
  std::vector<U8> three = {9, 1, 5};
  std::vector<U8> o3(3, 77);
  U_MEDIAN_vFilter(three.data(), o3.data(), 3, 5);
  EXPECT_EQ(o3, (std::vector<U8>{9, 5, 5}));
  std::vector<U8> six = {1, 2, 3, 4, 5, 6};
  std::vector<U8> o6(6, 77);
  U_MEDIAN_vFilter(six.data(), o6.data(), 6, 7);
  EXPECT_EQ(o6, std::vector<U8>(6, 77));
}

TEST(Median, GeneralLengthCountsTheSampleItselfBeforeTheStart) {
  // L = 9 at j = 2: input[2] three times, input[0], input[1], input[3..6] once
  std::vector<U8> in = {0, 0, 200, 0, 0, 200, 200, 9, 9, 9};
  std::vector<U8> out(in.size());
  U_MEDIAN_vFilter(in.data(), out.data(), static_cast<U32>(in.size()), 9);
  EXPECT_EQ(out[2], 200) << "counts 200 five times of nine";
  // even length: L = 4 holds five samples, the 2nd smallest
  std::vector<U8> e = {10, 20, 30, 40, 50};
  U_MEDIAN_vFilter(e.data(), out.data(), 5, 4);
  EXPECT_EQ(out[2], 20);
}

TEST(Median, FastMedianOfFiveAndTheSortedWindow) {
  U32 v[5];
  for (U32 n = 0; n < 3125; n++) {  // every arrangement of five values 0..4
    U32 r = n;
    for (U32& x : v) {
      x = r % 5;
      r /= 5;
    }
    U32 sorted[5];
    std::copy(v, v + 5, sorted);
    std::sort(sorted, sorted + 5);
    ASSERT_EQ(u32FastMedian5(v[0], v[1], v[2], v[3], v[4]), sorted[2]) << n;
  }
  EXPECT_EQ(u32FastMedian5(1, 1, 2, 2, 3), 2u);

  struct Case {
    int out;
    U8 value;
    U8 data[7];
    int index[7];
  } cases[] = {
      {3, 2, {1, 2, 2, 3, 5, 6, 7}, {0, 9, 1, 2, 4, 5, 6}},  // moves up, before the equal value
      {3, 4, {1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 9, 4, 5, 6}},  // overwritten in place
      {3, 5, {1, 2, 3, 5, 5, 6, 7}, {0, 1, 2, 9, 4, 5, 6}},  // one above its place: overwritten
      {1, 6, {1, 3, 4, 5, 6, 6, 7}, {0, 2, 3, 4, 9, 5, 6}},  // moves down
      {8, 6, {1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6}},  // no entry of sample 8: unchanged
  };
  for (const Case& c : cases) {
    U8 data[7] = {1, 2, 3, 4, 5, 6, 7};
    int index[7] = {0, 1, 2, 3, 4, 5, 6};
    U_MEDIAN_vReplace7(index, data, c.out, 9, c.value);
    EXPECT_TRUE(std::equal(data, data + 7, c.data)) << c.out << "/" << int(c.value);
    EXPECT_TRUE(std::equal(index, index + 7, c.index)) << c.out << "/" << int(c.value);
  }
}
