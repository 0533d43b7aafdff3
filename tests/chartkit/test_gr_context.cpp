// The chart engine's pattern and bitmap slots and its view rotation: the
// fixed-point sine and cosine truncated, the turned points rounded with
// halves away from zero.
#include <gtest/gtest.h>

#include <cmath>

#include "chartkit/gr_context.h"

TEST(GrContext, RotationAnglesAndTurnedPoints) {
  GP_ROTCONTEXT r{};
  EXPECT_EQ(gr_SetRotationAngle(&r, 33.0), ERR_SUCCESS);
  EXPECT_EQ(gr_ResetRotationContext(&r), ERR_SUCCESS);
  EXPECT_EQ(r.IntCosAngle, 1024);
  EXPECT_EQ(r.IntSinAngle, 0);
  EXPECT_EQ(r.dAngle, 0.0);
  const struct {
    double degrees, radians;
    int cos, sin;  // times 1024, truncated
  } angles[] = {{90, M_PI / 2, 0, 1024},      {-90, -M_PI / 2, 0, -1024}, {30, M_PI / 6, 886, 511},
                {390, M_PI / 6, 886, 511},    {-330, M_PI / 6, 886, 511}, {200, -160 * M_PI / 180, -962, -350},
                {180, M_PI, -1024, 0},        {45, M_PI / 4, 724, 724}};
  for (const auto& a : angles) {
    gr_SetRotationAngle(&r, a.degrees);
    EXPECT_NEAR(r.dAngle, a.radians, 1e-12) << a.degrees;
    EXPECT_EQ(r.IntCosAngle, a.cos) << a.degrees;
    EXPECT_EQ(r.IntSinAngle, a.sin) << a.degrees;
  }
  // At 30 degrees (cos 886, sin 511): x' = (x cos + y sin) / 1024,
  // y' = (y cos - x sin) / 1024, halves away from zero.
  gr_SetRotationAngle(&r, 30);
  const struct {
    SLONG x, y, xr, yr;
  } points[] = {{1024, 0, 886, -511}, {0, 1024, 511, 886}, {-1024, 0, -886, 511}, {1, 0, 1, 0},
                {2, 0, 2, -1},  // 1772 / 1024 = 1.73; -1022 / 1024 = -0.998
                {512, 0, 443, -256},  // -255.5 goes to -256
                {-512, 0, -443, 256}};
  for (const auto& p : points) {
    SLONG x = 0, y = 0;
    EXPECT_EQ(gr_PutStraightPoint(&r, p.x, p.y, &x, &y), ERR_SUCCESS);
    EXPECT_EQ(x, p.xr) << p.x << "," << p.y;
    EXPECT_EQ(y, p.yr) << p.x << "," << p.y;
  }
}

TEST(GrContext, PatternAndBitmapSlots) {
  static const unsigned char bits[8] = {0xCC};
  EXPECT_EQ(gr_InitPattern(bits, 49, 8, 8, 8), ERR_SUCCESS);
  EXPECT_EQ(gr_pGetPattern(49)->pData, bits);
  EXPECT_EQ(gr_pGetPattern(49)->u32Size3, 8u);
  EXPECT_NE(gr_InitPattern(bits, 50, 8, 8, 8), ERR_SUCCESS);
  EXPECT_EQ(gr_pGetPattern(50), nullptr);
  static unsigned char boat[231];
  GR_BITMAP d{};
  EXPECT_EQ(gr_InitBitmap(&d, boat, 8, 21, 21, 231), ERR_SUCCESS);
  EXPECT_EQ(d.Entry, 8);
  EXPECT_EQ(d.pEntry, gr_pGetBitmap(8));
  EXPECT_EQ(d.pEntry->RowSize, 11u);
  EXPECT_NE(gr_InitBitmap(&d, boat, -1, 21, 21, 231), ERR_SUCCESS);
}
