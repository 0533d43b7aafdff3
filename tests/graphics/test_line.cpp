// Lines: axis-parallel runs, the double-step line, blended and dotted lines.
#include <cstdlib>
#include <random>
#include <set>

#include "graphics_test.h"

using namespace gtest_graphics;

namespace {

std::set<std::pair<int, int>> pixelsOf(const TestBitmap& b, COLOR c) {
  std::set<std::pair<int, int>> s;
  for (S32 y = 0; y < b.bm.pixels_high; y++)
    for (S32 x = 0; x < b.bm.pixels_wide; x++)
      if (b.at(x, y) == c) s.insert({x, y});
  return s;
}

}  // namespace

TEST(GraphicsLine, ShallowLineSameBothWays) {
  TestBitmap a(12, 5), b(12, 5);
  POINT p0 = {0, 0}, p1 = {10, 3};
  G_LINE_vDraw(a.get(), WHITE, &p0, &p1);
  G_LINE_vDraw(b.get(), WHITE, &p1, &p0);
  EXPECT_EQ(sPicture(a.get(), BLACK, WHITE),
            "............\n"
            ".........##.\n"
            ".....####...\n"
            "..###.......\n"
            "##..........\n");
  EXPECT_EQ(pixelsOf(a, WHITE), pixelsOf(b, WHITE));
  EXPECT_EQ(a.count(WHITE), 11);
}

// Every line lights max(|dx|, |dy|) + 1 pixels, one per step of its major
// axis, both ends included, the same pixels whichever end it starts from.
TEST(GraphicsLine, GeneralLinesAreSymmetricAndConnected) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> d(0, 39);
  for (int n = 0; n < 400; n++) {
    POINT p0 = {d(rng), d(rng)}, p1 = {d(rng), d(rng)};
    if (n < 8) p0 = {20, 20}, p1 = {20 + (n + 1), 20 + (n + 1) * ((n & 1) ? 1 : -1)};  // diagonals
    TestBitmap a(80, 80), b(80, 80);
    G_LINE_vDraw(a.get(), WHITE, &p0, &p1);
    G_LINE_vDraw(b.get(), WHITE, &p1, &p0);
    auto s = pixelsOf(a, WHITE);
    ASSERT_EQ(s, pixelsOf(b, WHITE)) << p0.x << "," << p0.y << " " << p1.x << "," << p1.y;
    int dx = std::abs(p1.x - p0.x), dy = std::abs(p1.y - p0.y);
    ASSERT_EQ((int)s.size(), std::max(dx, dy) + 1);
    ASSERT_TRUE(s.count({p0.x, p0.y}) && s.count({p1.x, p1.y}));
    std::set<int> major;
    for (auto& [x, y] : s) {
      major.insert(dx >= dy ? x : y);
      // Never more than half a pixel off the ideal line (integer test).
      long long cross = (long long)(x - p0.x) * (p1.y - p0.y) - (long long)(y - p0.y) * (p1.x - p0.x);
      ASSERT_LE(2 * std::llabs(cross), (long long)std::max(dx, dy)) << x << "," << y;
    }
    ASSERT_EQ((int)major.size(), std::max(dx, dy) + 1);
  }
}

TEST(GraphicsLine, AxisLinesAreClippedOnce) {
  TestBitmap b(10, 10);
  b->s32ClipLeft = 2, b->s32ClipRight = 7, b->s32ClipBottom = 1, b->s32ClipTop = 6;
  POINT a = {0, 7}, c = {9, 7};
  G_LINE_vDraw(b.get(), WHITE, &a, &c);  // one above the clip top
  EXPECT_EQ(b.count(WHITE), 0);
  a = {4, 7}, c = {4, 9};
  G_LINE_vDraw(b.get(), WHITE, &a, &c);  // both ends above
  a = {9, 3}, c = {8, 3};
  G_LINE_vDraw(b.get(), WHITE, &a, &c);  // both ends right of the clip
  EXPECT_EQ(b.count(WHITE), 0);
  a = {5, -40}, c = {5, 40};
  G_LINE_vDraw(b.get(), WHITE, &a, &c);  // crosses: cut at the bounds
  a = {-100, 2}, c = {3, 2};
  G_LINE_vDraw(b.get(), RED, &a, &c);
  EXPECT_EQ(sPicture(b.get(), BLACK, {{WHITE, '#'}, {RED, 'r'}}),
            "..........\n"
            "..........\n"
            "..........\n"
            ".....#....\n"
            ".....#....\n"
            ".....#....\n"
            ".....#....\n"
            "..rr.#....\n"
            ".....#....\n"
            "..........\n");
}

// Horizontal runs start and end on every pixel parity.
TEST(GraphicsLine, HorizontalRunsAtEveryParity) {
  for (int x0 = 0; x0 < 6; x0++) {
    for (int x1 = x0; x1 < 12; x1++) {
      TestBitmap b(13, 3, BLUE);
      POINT a = {x1, 1}, c = {x0, 1};
      G_LINE_vDraw(b.get(), RED, &a, &c);
      for (int x = 0; x < 13; x++) {
        ASSERT_EQ(b.at(x, 1), (x >= x0 && x <= x1) ? RED : BLUE) << x0 << ".." << x1 << " at " << x;
        ASSERT_EQ(b.at(x, 0), BLUE);
        ASSERT_EQ(b.at(x, 2), BLUE);
      }
    }
  }
}

TEST(GraphicsLine, AlphaBlendsOnlyAxisLines) {
  TestBitmap b(12, 12, BLACK);
  POINT a = {0, 0}, c = {11, 11};
  G_LINE_vDrawAlpha(b.get(), WHITE, &a, &c, 200);  // diagonal: opaque
  EXPECT_EQ(b.count(WHITE), 12);
  a = {0, 5}, c = {11, 5};
  G_LINE_vDrawAlpha(b.get(), WHITE, &a, &c, 128);
  EXPECT_EQ(b.at(0, 5), 0x7BEF);
  EXPECT_EQ(b.at(5, 5), WHITE);  // on the diagonal: white over white
  a = {3, 0}, c = {3, 11};
  G_LINE_vDrawAlpha(b.get(), RED, &a, &c, 0);  // alpha 0: opaque
  EXPECT_EQ(b.at(3, 7), RED);
}

TEST(GraphicsLine, PatternedLine) {
  TestBitmap b(20, 3);
  POINT a = {2, 1}, c = {17, 1};
  G_LINE_vDrawPatterned(b.get(), WHITE, &a, &c, 0xF0F0);
  EXPECT_EQ(sPicture(b.get(), BLACK, WHITE),
            "....................\n"
            "..####....####......\n"
            "....................\n");
  // From pStart towards pEnd: right to left.
  TestBitmap r(20, 3);
  a = {17, 1}, c = {2, 1};
  G_LINE_vDrawPatterned(r.get(), WHITE, &a, &c, 0xC000);
  EXPECT_EQ(sPicture(r.get(), BLACK, WHITE),
            "....................\n"
            "................##..\n"
            "....................\n");
  // Diagonal: nothing.
  TestBitmap d(20, 20);
  a = {0, 0}, c = {10, 10};
  G_LINE_vDrawPatterned(d.get(), WHITE, &a, &c, 0xFFFF);
  EXPECT_EQ(d.count(WHITE), 0);
}

TEST(GraphicsLine, PatternedLineUsesTheFullScreenClipAndWritesItBack) {
  TestBitmap b(10, 40);
  b->s32ClipBottom = 20;  // the ordinary clip does not count here
  b->s32ClipBottom_full_screen = 5, b->s32ClipTop_full_screen = 34;
  POINT a = {4, -10}, c = {4, 100};
  G_LINE_vDrawPatterned(b.get(), WHITE, &a, &c, 0xFFFF);
  EXPECT_EQ(a.y, 5);
  EXPECT_EQ(c.y, 34);
  EXPECT_EQ(b.count(WHITE), 30);
  EXPECT_EQ(b.at(4, 5), WHITE);
  EXPECT_EQ(b.at(4, 4), BLACK);
  // A single pixel is drawn whatever the pattern.
  a = {7, 8}, c = {7, 8};
  G_LINE_vDrawPatterned(b.get(), RED, &a, &c, 0x0000);
  EXPECT_EQ(b.at(7, 8), RED);
  // Beyond one bound: nothing.
  a = {-3, 10}, c = {-1, 10};
  G_LINE_vDrawPatterned(b.get(), RED, &a, &c, 0xFFFF);
  EXPECT_EQ(b.count(RED), 1);
}

// Far-away end points are clipped pixel by pixel without overflow.
TEST(GraphicsLine, FarEndPoints) {
  TestBitmap b(10, 10);
  POINT a = {-2000000000, -5}, c = {2000000000, 5};
  G_LINE_vDraw(b.get(), WHITE, &a, &c);
  a = {0x7FFFFFFF, 0x7FFFFFFF}, c = {-0x7FFFFFFF, 3};
  G_LINE_vDraw(b.get(), WHITE, &a, &c);
  SUCCEED();
}
