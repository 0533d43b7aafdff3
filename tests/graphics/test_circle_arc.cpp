// Circles and arcs.
#include <cmath>

#include "graphics_test.h"

using namespace gtest_graphics;

namespace {

// Angle in degrees 0..360 of a pixel about the centre.
double dAngle(int x, int y, int cx, int cy) {
  // atan2 returns -180 to 180 degrees, so the lower half comes out negative and is moved up by a
  // full turn: a pixel straight below the centre gives -90, then 270. Angle 0 points right and
  // angles grow towards larger y.
  double a = std::atan2((double)(y - cy), (double)(x - cx)) * 180.0 / M_PI;
  return a < 0 ? a + 360.0 : a;
}

}  // namespace

TEST(GraphicsCircle, OutlineLiesOnTheRadius) {
  for (U32 d : {2u, 7u, 10u, 21u, 40u, 101u}) {
    TestBitmap b(120, 120);
    POINT c = {60, 60};
    G_CIRCLE_vDraw(b.get(), WHITE, &c, d);
    // d is an unsigned integer, so the division drops the half before the result becomes a double:
    // diameter 7 gives radius 3.
    double r = d / 2;
    int n = 0;
    for (S32 y = 0; y < 120; y++)
      for (S32 x = 0; x < 120; x++)
        if (b.at(x, y) == WHITE) {
          n++;
          EXPECT_NEAR(std::hypot(x - 60, y - 60), r, 1.0) << d;
        }
    // Without this a circle that drew nothing would pass the distance check, which runs only for
    // white pixels.
    EXPECT_GT(n, 0);
    EXPECT_EQ(b.at(60 + (S32)r, 60), WHITE) << d;
    EXPECT_EQ(b.at(60, 60 - (S32)r), WHITE) << d;
  }
  TestBitmap one(5, 5);
  POINT c = {2, 2};
  // Diameter 0 is still drawn, as a single pixel.
  G_CIRCLE_vDraw(one.get(), WHITE, &c, 0);
  EXPECT_EQ(one.count(WHITE), 1);
}

TEST(GraphicsCircle, PointsBeyondTheBitmapArePulledOntoItsEdge) {
  TestBitmap bound(60, 60), free(60, 60);
  POINT c = {54, 30};  // 5 pixels from the right edge
  // Radius 20 around column 54 reaches column 74, past the last column 59. The circle crosses that
  // column about 19 rows above and below the centre, so the pulled-in points fill some 39 rows,
  // against a few pixels in the unbounded version.
  G_CIRCLE_vDraw(bound.get(), WHITE, &c, 40);
  G_CIRCLE_vDrawWithNoBound(free.get(), WHITE, &c, 40);
  int lastBound = 0, lastFree = 0;
  for (S32 y = 0; y < 60; y++) {
    lastBound += bound.at(59, y) == WHITE;
    lastFree += free.at(59, y) == WHITE;
  }
  EXPECT_GE(lastBound, 30);  // the part beyond the edge runs along the last column
  EXPECT_LE(lastFree, 4);    // only where the circle crosses it
  // Left of the last column the two versions must agree: pulling points in may change nothing but
  // the edge.
  for (S32 y = 0; y < 60; y++)
    for (S32 x = 0; x < 59; x++) EXPECT_EQ(bound.at(x, y), free.at(x, y));
}

TEST(GraphicsCircle, FilledCircle) {
  TestBitmap b(50, 50);
  POINT c = {25, 25};
  G_CIRCLE_vDrawFilled(b.get(), WHITE, &c, 30);
  for (S32 y = 0; y < 50; y++)
    for (S32 x = 0; x < 50; x++) {
      double d = std::hypot(x - 25, y - 25);
      // The radius is 15. Pixels between 13.5 and 16 are left unchecked, since rounding decides
      // which of them belong to the rim.
      if (d <= 13.5) {
        EXPECT_EQ(b.at(x, y), WHITE) << x << "," << y;
      }
      if (d >= 16.0) {
        EXPECT_EQ(b.at(x, y), BLACK) << x << "," << y;
      }
    }
  vSavePicture(b.get(), "circle_filled");
}

TEST(GraphicsArc, ArcThroughZero) {
  TestBitmap b(80, 80);
  POINT c = {40, 40};
  G_ARC_vDraw(b.get(), WHITE, &c, 30, 350.0f, 10.0f);
  int above = 0, below = 0;
  for (S32 y = 0; y < 80; y++)
    for (S32 x = 0; x < 80; x++)
      if (b.at(x, y) == WHITE) {
        double a = dAngle(x, y, 40, 40);
        // At radius 30 one pixel covers about 1.9 degrees, so a tolerance of 2.5 allows for
        // rounding at the arc's ends.
        EXPECT_TRUE(a <= 12.5 || a >= 347.5) << x << "," << y << " " << a;
        (y >= 40 ? above : below)++;
      }
  // Ten degrees at radius 30 rise about 5 pixels, so each side of angle 0 must have at least 4.
  // This catches an arc that stops at the wrap from 360 to 0, or draws only one of its halves.
  EXPECT_GE(above, 4);
  EXPECT_GE(below, 4);
  EXPECT_EQ(b.at(70, 40), WHITE);
  vSavePicture(b.get(), "arc_350_10");
}

TEST(GraphicsArc, LongArcAndReducedAngles) {
  TestBitmap a(80, 80), full(80, 80), reduced(80, 80), plain(80, 80);
  POINT c = {40, 40};
  G_ARC_vDraw(a.get(), WHITE, &c, 30, 10.0f, 350.0f);
  // The arc takes a radius and the circle a diameter, so 30 and 60 describe the same curve. The
  // circle serves as reference for gaps; a few degrees near the arc's ends are exempt.
  G_CIRCLE_vDrawWithNoBound(full.get(), WHITE, &c, 60);
  int n = 0;
  for (S32 y = 0; y < 80; y++)
    for (S32 x = 0; x < 80; x++) {
      double ang = dAngle(x, y, 40, 40);
      if (a.at(x, y) == WHITE) {
        n++;
        EXPECT_TRUE(ang >= 9.0 && ang <= 351.0) << x << "," << y;
      } else if (full.at(x, y) == WHITE && ang > 12.0 && ang < 348.0) {
        ADD_FAILURE() << "missing " << x << "," << y;
      }
    }
  EXPECT_GT(n, 150);
  // 370 and 400 degrees are 10 and 40 after taking off a full turn, so both pictures must be
  // identical.
  G_ARC_vDraw(reduced.get(), WHITE, &c, 20, 370.0f, 400.0f);
  G_ARC_vDraw(plain.get(), WHITE, &c, 20, 10.0f, 40.0f);
  EXPECT_EQ(sPicture(reduced.get(), BLACK, WHITE), sPicture(plain.get(), BLACK, WHITE));
  // Two empty bitmaps would also compare equal, so the arc must have drawn something.
  EXPECT_GT(plain.count(WHITE), 5);
}

TEST(GraphicsArc, DrawsNothingForBadArguments) {
  TestBitmap b(40, 40);
  POINT c = {20, 20};
  G_ARC_vDraw(b.get(), WHITE, &c, 10, -5.0f, 90.0f);
  G_ARC_vDraw(b.get(), WHITE, &c, 10, 0.0f, -1.0f);
  G_ARC_vDraw(b.get(), WHITE, &c, 0, 0.0f, 90.0f);
  G_ARC_vDraw(b.get(), WHITE, &c, 1u << 30, 0.0f, 90.0f);
  // NaN compares false with every number, so a plain test for negative angles would let it
  // through.
  G_ARC_vDraw(b.get(), WHITE, &c, 10, NAN, 90.0f);
  G_ARC_vDraw(b.get(), WHITE, &c, 10, 0.0f, INFINITY);
  EXPECT_EQ(b.count(WHITE), 0);
  // Comes after the count because this call may draw. At 1e30 neighbouring floats lie far more
  // than 360 apart, so subtracting full turns one by one would never change the value.
  G_ARC_vDraw(b.get(), WHITE, &c, 10, 1e30f, 2e30f);  // reduced at once, no endless loop
}
