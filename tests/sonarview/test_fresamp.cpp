// Column resampling: stretching, equal lengths, shrinking with the group
// maxima, spans beyond the data, and the group maximum helper.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "sonarview/s_fresamp.h"

namespace {

// Resamples the first `extent` bytes of `in` into `cells` output cells. The
// input handed over is a block of exactly `extent` bytes, so the sanitizer
// catches any read beyond it; the cells beyond the output must stay 0xEE.
struct Resampled {
  std::vector<U8> out;
  Resampled(const std::vector<U8>& in, U32 length, U32 extent, U32 cells) : out(cells + 8, 0xEE) {
    const U32 n = std::min<U32>(extent, static_cast<U32>(in.size()));
    std::unique_ptr<U8[]> exact(new U8[n ? n : 1]);
    std::copy(in.begin(), in.begin() + n, exact.get());
    S_FRESAMPLE_vFastResample(exact.get(), length, extent, out.data(), cells);
    for (U32 k = cells; k < out.size(); k++) EXPECT_EQ(out[k], 0xEE) << "written past the output at " << k;
    out.resize(cells);
  }
};

std::vector<U8> ramp(U32 n) {
  std::vector<U8> v(n);
  for (U32 i = 0; i < n; i++) v[i] = static_cast<U8>(i * 7 + 1);
  return v;
}

}  // namespace

TEST(Resample, ShrinkKeepsTheLargestOfEachGroup) {
  // 3000 onto 600 with 3001 samples: ratio exactly 5; the first group is
  // samples 0..5, then 6..10, 11..15, ..., the last 2996..3000.
  std::vector<U8> in(3001, 0);
  for (U32 i = 0; i < in.size(); i++) in[i] = static_cast<U8>(i % 251);
  const Resampled r(in, 3000, 3001, 600);
  auto groupMax = [&](U32 from, U32 to) { return *std::max_element(in.begin() + from, in.begin() + to + 1); };
  EXPECT_EQ(r.out[0], groupMax(0, 5));
  for (U32 k = 1; k < 600; k++) ASSERT_EQ(r.out[k], groupMax(5 * k + 1, 5 * k + 5)) << k;
  // Where a group holds the only echo, the cell shows it.
  std::vector<U8> one(3001, 0);
  one[5] = 200;  // the first group's sixth sample
  one[6] = 0;
  one[2999] = 90;
  const Resampled s(one, 3000, 3001, 600);
  EXPECT_EQ(s.out[0], 200);
  EXPECT_EQ(s.out[1], 0);
  EXPECT_EQ(s.out[599], 90);
}

TEST(Resample, ALoneStrongSampleSurvivesAnyShrink) {
  for (U32 in : {3000u, 10000u, 55000u}) {
    for (U32 out : {1u, 2u, 7u, 300u, 600u, 976u}) {
      for (U32 at : {0u, in / 3, in - 1}) {
        std::vector<U8> v(in, 0);
        v[at] = 255;
        const Resampled r(v, in, in, out);
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), 255), 1) << in << " -> " << out << " at " << at;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), 0), static_cast<long>(out) - 1);
      }
    }
  }
}

TEST(Resample, StretchRepeatsSamplesAndZeroesBeyondTheData) {
  // 100 onto 400 with 50 samples: each sample four times, then zeros.
  const std::vector<U8> in = ramp(100);
  const Resampled r(in, 100, 50, 400);
  for (U32 k = 0; k < 200; k++) ASSERT_EQ(r.out[k], in[k / 4]) << k;
  for (U32 k = 200; k < 400; k++) ASSERT_EQ(r.out[k], 0) << k;
  // All the data there: nearest lower pick, the first cell takes sample 0.
  const Resampled full(ramp(3), 3, 3, 7);
  const std::vector<U8> expect = {in[0], in[0], in[0], in[1], in[1], in[2], in[2]};
  EXPECT_EQ(full.out, expect);
}

TEST(Resample, EqualLengthsCopyWhatExists) {
  const std::vector<U8> in = ramp(500);
  const Resampled r(in, 500, 300, 500);
  for (U32 k = 0; k < 300; k++) ASSERT_EQ(r.out[k], in[k]) << k;
  for (U32 k = 300; k < 500; k++) ASSERT_EQ(r.out[k], 0) << k;
  std::vector<U8> longer = ramp(800);  // more data than the span
  const Resampled all(longer, 500, 800, 500);
  EXPECT_EQ(all.out, std::vector<U8>(longer.begin(), longer.begin() + 500));
}

TEST(Resample, NothingToReadGivesZeros) {
  const std::vector<U8> in = ramp(64);
  const struct {
    U32 length, extent, cells;
  } cases[] = {{100, 0, 40}, {10, 0, 40}, {40, 0, 40}, {0, 64, 40}, {0, 0, 40}};
  for (const auto& c : cases) {
    const Resampled r(in, c.length, c.extent, c.cells);
    EXPECT_EQ(r.out, std::vector<U8>(c.cells, 0)) << c.length << "/" << c.extent << "/" << c.cells;
  }
  // No output cells: nothing written at all.
  const Resampled none(in, 64, 64, 0);
  EXPECT_TRUE(none.out.empty());
  // No input buffer counts as no data.
  std::vector<U8> out(16, 0xEE);
  S_FRESAMPLE_vFastResample(nullptr, 100, 100, out.data(), 16);
  EXPECT_EQ(out, std::vector<U8>(16, 0));
}

TEST(Resample, ShrinkEndsAtTheDataWhenTheSpanGoesBeyond) {
  // 1000 onto 100 with 505 samples: cells 0..49 from data (the last capped
  // at sample 504), the rest 0.
  std::vector<U8> in(505, 1);
  in[504] = 77;
  const Resampled r(in, 1000, 505, 100);
  for (U32 k = 0; k < 50; k++) EXPECT_NE(r.out[k], 0) << k;
  EXPECT_EQ(r.out[50], 77);  // group 50 begins at 501 and is cut at 504
  for (U32 k = 51; k < 100; k++) ASSERT_EQ(r.out[k], 0) << k;
}

TEST(Resample, LongSpansDoNotWrapTheStep) {
  // 200,000 onto 2: in 32 bits the step would wrap; each half keeps its
  // own maximum.
  std::vector<U8> in(200000, 0);
  in[50000] = 40;
  in[150000] = 80;
  const Resampled r(in, 200000, 200000, 2);
  EXPECT_EQ(r.out, (std::vector<U8>{40, 80}));
}

TEST(Resample, FindMax) {
  const std::vector<U8> v = {3, 9, 2, 9, 1};
  EXPECT_EQ(S_FRESAMPLE_u8FindMax(&v[0], &v[4]), 9);
  EXPECT_EQ(S_FRESAMPLE_u8FindMax(&v[2], &v[2]), 2);
  EXPECT_EQ(S_FRESAMPLE_u8FindMax(&v[3], &v[1]), 0);
  EXPECT_EQ(S_FRESAMPLE_u8FindMax(nullptr, &v[1]), 0);
}
