// Rotation and affine transforms: a quarter turn's directions, the chart's
// turn of a 1280 x 1280 photo into 1024 x 768 against a reference worked
// out here pixel by pixel from the fixed-point rule (cosine and sine with 12
// fraction bits, positions rounded halves up), bilinear sampling never
// taking the source's last column or row, the combinations that change
// nothing, and a transform that doubles the size.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <vector>

#include "terrain/itl_rotate.h"

namespace {

std::vector<U16> Numbered(int w, int h) {
  std::vector<U16> v((size_t)w * h);
  for (size_t i = 0; i < v.size(); i++) v[i] = (U16)(i * 2654435761u >> 16);
  return v;
}

ItlImage Image(std::vector<U16>& v, int w, int h) { return {reinterpret_cast<U8*>(v.data()), w, h, 2, (U32)(v.size() * 2)}; }

// The nearest rotation of one destination pixel; false when its source lies
// outside.
bool RotateReference(int w, int h, int sx, int sy, int u, int v, int dx, int dy, float angle, int* x, int* y) {
  const float a = angle * (float)(M_PI / 180.0);
  const int64_t kc = ((int64_t)(cos((double)a) * 8192.0) + 1) >> 1, ks = ((int64_t)(sin((double)a) * 8192.0) + 1) >> 1;
  const int64_t xr = u - dx, yr = v - dy;
  const int64_t X = xr * kc - yr * ks, Y = xr * ks + yr * kc;
  *x = sx + (int)(((X >> 11) + 1) >> 1);
  *y = sy + (int)(((Y >> 11) + 1) >> 1);
  return *x >= 0 && *y >= 0 && *x < w && *y < h;
}

class ItlRotate : public ::testing::Test {
 protected:
  void SetUp() override { itlInit(); }
};

}  // namespace

TEST_F(ItlRotate, AQuarterTurnAndTheChartsTurn) {
  std::vector<U16> src = Numbered(9, 9), dst(81, 0);
  ItlImage s = Image(src, 9, 9), d = Image(dst, 9, 9);
  itlRotateImage(&s, &d, 4, 4, 4, 4, 90.0f, 0);
  EXPECT_EQ(dst[4 * 9 + 5], src[5 * 9 + 4]) << "right of the centre shows the one below";
  EXPECT_EQ(dst[5 * 9 + 4], src[4 * 9 + 3]) << "below the centre shows the one to the left";
  // The chart's turn: 1280 x 1280 about (640, 640) into 1024 x 768 about
  // (512, 384), pixels without a source keeping their value.
  for (float angle : {0.0f, 17.0f, 90.0f, 211.0f, -45.0f}) {
    std::vector<U16> photo = Numbered(1280, 1280), chart(1024 * 768, 0xBEEF);
    ItlImage p = Image(photo, 1280, 1280), c = Image(chart, 1024, 768);
    itlRotateImage(&p, &c, 640, 640, 512, 384, angle, 0);
    int bad = 0;
    for (int v = 0; v < 768; v++)
      for (int u = 0; u < 1024; u++) {
        int x = 0, y = 0;
        const U16 want = RotateReference(1280, 1280, 640, 640, u, v, 512, 384, angle, &x, &y)
                             ? photo[(size_t)y * 1280 + x]
                             : 0xBEEF;
        bad += chart[(size_t)v * 1024 + u] != want;
      }
    EXPECT_EQ(bad, 0) << angle;
  }
}

TEST_F(ItlRotate, BilinearKeepsOffTheLastColumnAndRow) {
  // A quarter turn of a 3 x 3 source about its centre into 5 x 5: the
  // positions on the source's last column or row stay untouched.
  std::vector<uint8_t> src(3 * 3 * 3, 200), dst(5 * 5 * 3, 7);
  ItlImage s = {src.data(), 3, 3, 3, (U32)src.size()}, d = {dst.data(), 5, 5, 3, (U32)dst.size()};
  itlRotateImage(&s, &d, 1, 1, 2, 2, 0.0f, 1);
  for (int v = 0; v < 5; v++)
    for (int u = 0; u < 5; u++) {
      const int x = 1 + u - 2, y = 1 + v - 2;
      const bool sampled = x >= 0 && y >= 0 && x < 2 && y < 2;
      EXPECT_EQ(dst[((size_t)v * 5 + u) * 3], sampled ? 200 : 7) << u << "," << v;
    }
  // A 16-bit source into 24 bits, or method 2: nothing.
  std::vector<U16> s16 = Numbered(4, 4);
  ItlImage a = Image(s16, 4, 4);
  std::vector<uint8_t> before = dst;
  itlRotateImage(&a, &d, 1, 1, 2, 2, 30.0f, 0);
  itlRotateImage(&s, &d, 1, 1, 2, 2, 30.0f, 2);
  itlTransformImage(&a, &d, 1, 1, 2, 2, 1, 0, 0, 1, 0);
  EXPECT_EQ(dst, before);
}

TEST_F(ItlRotate, ScaledTwiceAboutTheCentres) {
  std::vector<U16> src = Numbered(16, 16), dst(32 * 32, 0);
  ItlImage s = Image(src, 16, 16), d = Image(dst, 32, 32);
  itlScaleRotateImage(&s, &d, 8, 8, 16, 16, 2.0f, 2.0f, 0.0f, 0);
  // Destination (16 + 2k) shows source (8 + k); the source's last column and
  // row are never taken by a transform.
  int bad = 0;
  for (int v = 0; v < 32; v++)
    for (int u = 0; u < 32; u++) {
      const int64_t X = (int64_t)(u - 16) * 8192, Y = (int64_t)(v - 16) * 8192;
      const int x = 8 + (int)(((X >> 13) + 1) >> 1), y = 8 + (int)(((Y >> 13) + 1) >> 1);
      const bool in = x >= 0 && y >= 0 && x < 15 && y < 15;
      bad += dst[(size_t)v * 32 + u] != (in ? src[(size_t)y * 16 + x] : 0);
    }
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(dst[16 * 32 + 16], src[8 * 16 + 8]);
  EXPECT_EQ(dst[18 * 32 + 20], src[9 * 16 + 10]);
}
