// Image copy: the bilinear weights, the clipping of both rectangles, and
// every format and method pixel for pixel against a reference worked out
// here from the sampling rule (position j x step with 18 fraction bits,
// weights ceil and floor of the eighths' products over 2); sources end at a
// guard page, so a neighbour read past the last column or row stops the
// test.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <vector>

#include "image_fixtures.h"
#include "terrain/itl_copy.h"

namespace {

using image_test::GuardedBuffer;

// An image over a guarded buffer filled with a pattern.
struct Picture {
  GuardedBuffer buffer;
  ItlImage image;
  Picture(int w, int h, int depth, uint32_t seed = 1) : buffer((size_t)w * h * depth) {
    image = {buffer.data(), w, h, depth, (U32)buffer.size()};
    uint32_t v = seed;
    for (size_t i = 0; i < buffer.size(); i++) {
      v = v * 1103515245u + 12345u;
      buffer.data()[i] = (uint8_t)(v >> 16);
    }
  }
  // Channels of (x, y) in 5-6-5 precision (24-bit reduced, or unpacked).
  void Channels565(int x, int y, int* c) const {
    const uint8_t* p = image.data + ((size_t)y * image.width + x) * image.depth;
    if (image.depth == 3) {
      c[0] = p[0] >> 3;
      c[1] = p[1] >> 2;
      c[2] = p[2] >> 3;
    } else {
      uint16_t v;
      memcpy(&v, p, 2);
      c[0] = v >> 11;
      c[1] = (v >> 5) & 63;
      c[2] = v & 31;
    }
  }
  std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(image.data, image.data + image.imageSize); }
};

int Weight(int k, int fx, int fy) {
  switch (k) {
    case 0: return (int)ceil((8 - fx) * (8 - fy) / 2.0);
    case 1: return (int)floor(fx * (8 - fy) / 2.0);
    case 2: return (int)floor((8 - fx) * fy / 2.0);
    default: return (int)ceil(fx * fy / 2.0);
  }
}

// The destination as the sampling rule makes it, rectangles lying inside
// both images.
std::vector<uint8_t> Reference(const Picture& s, const Picture& d, ItlRect S, ItlRect D, int method) {
  std::vector<uint8_t> out = d.Bytes();
  if (S.width == D.width && S.height == D.height) method = 2;
  const int64_t sx = ((int64_t)S.width << 18) / D.width, sy = ((int64_t)S.height << 18) / D.height;
  for (int i = 0; i < D.height; i++)
    for (int j = 0; j < D.width; j++) {
      int X = S.left + j, Y = S.top + i, fx = 0, fy = 0;
      if (method != 2) {
        X = S.left + (int)((j * sx) >> 18);
        Y = S.top + (int)((i * sy) >> 18);
        fx = method == 1 && X < s.image.width - 1 ? (int)(((j * sx) >> 15) & 7) : 0;
        fy = method == 1 && Y < s.image.height - 1 ? (int)(((i * sy) >> 15) & 7) : 0;
      }
      uint8_t* o = &out[((size_t)(D.top + i) * d.image.width + D.left + j) * d.image.depth];
      const int nx[4] = {X, X + 1, X, X + 1}, ny[4] = {Y, Y, Y + 1, Y + 1};
      int sum[3] = {0, 0, 0};
      for (int k = 0; k < 4; k++) {
        const int w = Weight(k, fx, fy);
        if (w == 0) continue;
        int c[3];
        if (d.image.depth == 3) {
          const uint8_t* p = s.image.data + ((size_t)ny[k] * s.image.width + nx[k]) * 3;
          for (int q = 0; q < 3; q++) c[q] = p[q];
        } else {
          s.Channels565(nx[k], ny[k], c);
        }
        for (int q = 0; q < 3; q++) sum[q] += w * c[q];
      }
      for (int q = 0; q < 3; q++) sum[q] >>= 5;
      if (d.image.depth == 3) {
        for (int q = 0; q < 3; q++) o[q] = (uint8_t)sum[q];
      } else {
        const uint16_t v = (uint16_t)((sum[0] << 11) | (sum[1] << 5) | sum[2]);
        memcpy(o, &v, 2);
      }
    }
  return out;
}

class ItlCopy : public ::testing::Test {
 protected:
  void SetUp() override { itlInit(); }
};

}  // namespace

TEST_F(ItlCopy, WeightsAddUpTo32) {
  for (int e = 0; e < 64; e++) EXPECT_EQ(gBiLin[e][0] + gBiLin[e][1] + gBiLin[e][2] + gBiLin[e][3], 32) << e;
  const U8* one = gBiLin[1 * 8 + 1];
  EXPECT_EQ(std::vector<int>(one, one + 4), (std::vector<int>{25, 3, 3, 1}));
  const U8* zero = gBiLin[0];
  EXPECT_EQ(std::vector<int>(zero, zero + 4), (std::vector<int>{32, 0, 0, 0}));
  EXPECT_EQ(itlRgb565(8, 4, 8), 0x0821);
  EXPECT_EQ(itlRgb565(255, 255, 255), 0xFFFF);
}

TEST_F(ItlCopy, ClippingKeepsTheScale) {
  struct Case {
    const char* what;
    int srcW, srcH, dstW, dstH;
    ItlRect S, D;
    S32 result;
    ItlRect S2, D2;
  } cases[] = {
      {"source from x = -10 scaled to 200 wide", 300, 300, 1000, 1000, {-10, 0, 100, 100}, {0, 0, 200, 200}, 1,
       {0, 0, 90, 100}, {20, 0, 180, 200}},
      {"destination 30 past the right edge at scale 2", 300, 300, 170, 400, {0, 0, 100, 50}, {0, 0, 200, 100}, 1,
       {0, 0, 85, 50}, {0, 0, 170, 100}},
      {"destination above and left at scale 1", 300, 300, 300, 300, {0, 0, 50, 50}, {-5, -7, 50, 50}, 1,
       {5, 7, 45, 43}, {0, 0, 45, 43}},
      {"source past the bottom halved", 100, 100, 300, 300, {0, 60, 80, 80}, {0, 0, 40, 40}, 1, {0, 60, 80, 40},
       {0, 0, 40, 20}},
      {"source wholly right of the picture", 100, 100, 300, 300, {120, 0, 50, 50}, {0, 0, 50, 50}, 0, {}, {}},
      {"destination wholly below the image", 100, 100, 300, 300, {0, 0, 50, 50}, {0, 400, 50, 50}, 0, {}, {}},
      {"empty source", 100, 100, 300, 300, {0, 0, 0, 50}, {0, 0, 50, 50}, 0, {}, {}},
  };
  for (const Case& c : cases) {
    const ItlImage src = {nullptr, c.srcW, c.srcH, 3, 0}, dst = {nullptr, c.dstW, c.dstH, 3, 0};
    ItlRect S = c.S, D = c.D;
    ASSERT_EQ(itlCheckRects(&src, &dst, &S, &D), c.result) << c.what;
    if (c.result == 0) continue;
    EXPECT_EQ(std::vector<int>({S.left, S.top, S.width, S.height}),
              std::vector<int>({c.S2.left, c.S2.top, c.S2.width, c.S2.height}))
        << c.what;
    EXPECT_EQ(std::vector<int>({D.left, D.top, D.width, D.height}),
              std::vector<int>({c.D2.left, c.D2.top, c.D2.width, c.D2.height}))
        << c.what;
  }
}

TEST_F(ItlCopy, EveryVariantMatchesTheSamplingRule) {
  struct Case {
    int sd, dd, method;
    int sw, sh;
    ItlRect S;
    int dw, dh;
    ItlRect D;
  } cases[] = {
      // Up and down, touching the source's last column and row.
      {3, 3, 0, 37, 23, {3, 2, 34, 21}, 90, 60, {5, 4, 71, 53}},
      {3, 3, 1, 37, 23, {3, 2, 34, 21}, 90, 60, {5, 4, 71, 53}},
      {3, 2, 0, 37, 23, {3, 2, 34, 21}, 90, 60, {5, 4, 71, 53}},
      {3, 2, 1, 37, 23, {3, 2, 34, 21}, 90, 60, {5, 4, 71, 53}},
      {2, 2, 0, 37, 23, {3, 2, 34, 21}, 90, 60, {5, 4, 71, 53}},
      {2, 2, 1, 37, 23, {3, 2, 34, 21}, 90, 60, {5, 4, 71, 53}},
      {3, 3, 1, 64, 64, {0, 0, 64, 64}, 40, 30, {1, 1, 29, 17}},
      {3, 2, 1, 64, 64, {10, 5, 54, 59}, 40, 30, {0, 0, 13, 29}},
      {2, 2, 1, 64, 64, {0, 0, 64, 64}, 200, 150, {0, 0, 200, 150}},
      // Same size: a plain copy whatever was asked.
      {3, 3, 1, 20, 20, {2, 3, 10, 12}, 30, 30, {7, 1, 10, 12}},
      {3, 2, 0, 20, 20, {2, 3, 10, 12}, 30, 30, {7, 1, 10, 12}},
      {2, 2, 1, 20, 20, {2, 3, 10, 12}, 30, 30, {7, 1, 10, 12}},
  };
  int n = 0;
  for (const Case& c : cases) {
    Picture s(c.sw, c.sh, c.sd, 7 + n), d(c.dw, c.dh, c.dd, 99 + n);
    const std::vector<uint8_t> want = Reference(s, d, c.S, c.D, c.method);
    itlCopyImage(&s.image, &d.image, &c.S, &c.D, c.method);
    EXPECT_EQ(d.Bytes(), want) << "case " << n;
    n++;
  }
}

TEST_F(ItlCopy, HalvingDoublingAndPlainCopies) {
  Picture s(100, 100, 3);
  // 100 x 100 with bilinear asked: the very bytes.
  Picture same(100, 100, 3, 5);
  itlCopyImage(&s.image, &same.image, nullptr, nullptr, ITL_BILINEAR);
  EXPECT_EQ(same.Bytes(), s.Bytes());
  Picture half(50, 50, 3, 5), twice(200, 200, 3, 5);
  itlCopyImage(&s.image, &half.image, nullptr, nullptr, ITL_NEAREST);
  itlCopyImage(&s.image, &twice.image, nullptr, nullptr, ITL_NEAREST);
  int bad = 0;
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 200; x++) {
      const uint8_t* from = s.image.data + ((size_t)(y / 2) * 100 + x / 2) * 3;
      bad += memcmp(twice.image.data + ((size_t)y * 200 + x) * 3, from, 3) != 0;
      if (x < 50 && y < 50) bad += memcmp(half.image.data + ((size_t)y * 50 + x) * 3, s.image.data + ((size_t)y * 2 * 100 + x * 2) * 3, 3) != 0;
    }
  EXPECT_EQ(bad, 0);
  // Bilinear up to three times the size reads only inside the source (its
  // buffer ends at a guard page); the last column and row are the source's.
  Picture up(300, 300, 3, 5);
  itlCopyImage(&s.image, &up.image, nullptr, nullptr, ITL_BILINEAR);
  for (int y = 298; y < 300; y++) EXPECT_EQ(memcmp(up.image.data + ((size_t)y * 300 + 299) * 3, s.image.data + ((size_t)99 * 100 + 99) * 3, 3), 0);
  // A 16-bit source into a 24-bit destination copies nothing; nor does a
  // method other than 0, 1 and 2.
  Picture s16(100, 100, 2), d24(50, 50, 3, 5);
  const std::vector<uint8_t> before = d24.Bytes();
  itlCopyImage(&s16.image, &d24.image, nullptr, nullptr, ITL_NEAREST);
  itlCopyImage(&s.image, &d24.image, nullptr, nullptr, 3);
  EXPECT_EQ(d24.Bytes(), before);
  // 24 to 16 plain packs each pixel.
  uint8_t rgb[6] = {8, 4, 8, 255, 255, 255};
  uint16_t out[2] = {0, 0};
  const ItlImage a = {rgb, 2, 1, 3, 6};
  ItlImage b = {reinterpret_cast<U8*>(out), 2, 1, 2, 4};
  itlCopyImage(&a, &b, nullptr, nullptr, ITL_BILINEAR);
  EXPECT_EQ(out[0], 0x0821);
  EXPECT_EQ(out[1], 0xFFFF);
}
