// Rectangles with square and rounded corners, opaque and blended.
#include "graphics_test.h"

using namespace gtest_graphics;

namespace {

// In 5-6-5 bits, white is 31, 63, 31. Half of that over black, rounded down, is 15, 31, 15, which
// is 0x7BEF; a second blend goes half of the remaining way to 23, 47, 23, which is 0xBDF7. The
// exact values let the tests tell one blend from two.
constexpr COLOR HALF = 0x7BEF;      // white blended once over black at alpha 128
constexpr COLOR TWICE = 0xBDF7;     // white blended twice over black at alpha 128

// Compares each pixel with its left-right and its bottom-top mirror inside the box whose lower
// left corner is (x0, y0). Pixels outside the box are not looked at, and an empty box counts as
// symmetric.
bool bSymmetric(const TestBitmap& b, S32 x0, S32 y0, S32 w, S32 h) {
  for (S32 y = 0; y < h; y++)
    for (S32 x = 0; x < w; x++) {
      COLOR c = b.at(x0 + x, y0 + y);
      if (c != b.at(x0 + w - 1 - x, y0 + y) || c != b.at(x0 + x, y0 + h - 1 - y)) return false;
    }
  return true;
}

}  // namespace

TEST(GraphicsBox, OutlineAndFill) {
  TestBitmap b(18, 16);
  POINT a = {10, 10};
  G_BOX_vDraw(b.get(), WHITE, &a, 5, 3);
  a = {1, 1};
  G_BOX_vDrawFilled(b.get(), RED, &a, 3, 2);
  G_BOX_vDrawFilled(b.get(), RED, &a, 9, 0);  // height 0: nothing
  G_BOX_vDraw(b.get(), RED, &a, 0, 5);        // width 0: nothing
  EXPECT_EQ(sPicture(b.get(), BLACK, {{WHITE, '#'}, {RED, 'r'}}),
            "..................\n"
            "..................\n"
            "..................\n"
            "..........#####...\n"
            "..........#...#...\n"
            "..........#####...\n"
            "..................\n"
            "..................\n"
            "..................\n"
            "..................\n"
            "..................\n"
            "..................\n"
            "..................\n"
            ".rrr..............\n"
            ".rrr..............\n"
            "..................\n");
}

TEST(GraphicsBox, BlendedFillBlendsEachPixelOnceAndOutlineCornersTwice) {
  TestBitmap b(20, 20, BLACK);
  POINT a = {2, 3};
  G_BOX_vDrawFilledAlpha(b.get(), WHITE, &a, 7, 5, 128);
  EXPECT_EQ(b.count(HALF), 35);
  TestBitmap o(20, 20, BLACK);
  G_BOX_vDrawAlpha(o.get(), WHITE, &a, 7, 5, 128);
  // The outline is four full sides, so each corner belongs to two of them and is blended twice.
  EXPECT_EQ(o.at(2, 3), TWICE);
  EXPECT_EQ(o.at(8, 7), TWICE);
  EXPECT_EQ(o.at(5, 3), HALF);
  EXPECT_EQ(o.count(TWICE), 4);
  // The side lengths sum to 24 and count each of the 4 corners twice. Taking off 8 leaves the 16
  // pixels blended once.
  EXPECT_EQ(o.count(HALF), 2 * 7 + 2 * 5 - 8);
}

TEST(GraphicsBox, RoundedOutline) {
  TestBitmap b(12, 9);
  POINT a = {1, 1};
  // With radius 2 each corner loses just its outermost pixel, and the diagonal step is closed by a
  // second pixel in the next row.
  G_BOX_vDrawRounded(b.get(), WHITE, &a, 10, 7, 2);
  EXPECT_EQ(sPicture(b.get(), BLACK, WHITE),
            "............\n"
            "..########..\n"
            ".##......##.\n"
            ".#........#.\n"
            ".#........#.\n"
            ".#........#.\n"
            ".##......##.\n"
            "..########..\n"
            "............\n");
  vSavePicture(b.get(), "box_rounded_outline");
}

TEST(GraphicsBox, RoundedFill) {
  TestBitmap b(12, 9);
  POINT a = {1, 1};
  // Same box and radius as the outline test, so the silhouette must match it: 70 pixels less one
  // at each corner.
  G_BOX_vDrawRoundedFilled(b.get(), WHITE, &a, 10, 7, 2);
  EXPECT_EQ(sPicture(b.get(), BLACK, WHITE),
            "............\n"
            "..########..\n"
            ".##########.\n"
            ".##########.\n"
            ".##########.\n"
            ".##########.\n"
            ".##########.\n"
            "..########..\n"
            "............\n");
}

// The blended rounded fill covers what the opaque one covers, blending every
// pixel exactly once, for many sizes and radii.
TEST(GraphicsBox, RoundedBlendedFillBlendsEveryPixelOnce) {
  for (U32 r = 0; r <= 9; r++) {
    // The narrowest box is the two radii plus one column, where the left and right corners nearly
    // meet and an overlap would blend twice. The step of 5 gives two widths, 2r + 1 and 2r + 6,
    // one odd and one even.
    for (U32 w = 2 * r + 1; w <= 2 * r + 6; w += 5) {
      for (U32 h = 2 * r + 1; h <= 2 * r + 7; h += 1) {
        TestBitmap opaque(40, 40, BLACK), blended(40, 40, BLACK);
        POINT a = {3, 4};
        G_BOX_vDrawRoundedFilled(opaque.get(), WHITE, &a, w, h, r);
        G_BOX_vDrawRoundedFilledAlpha(blended.get(), WHITE, &a, w, h, r, 128);
        // The opaque picture serves as the mask. A pixel blended twice would read TWICE and a
        // missed one BLACK, so both kinds of error fail against HALF.
        for (S32 y = 0; y < 40; y++)
          for (S32 x = 0; x < 40; x++)
            ASSERT_EQ(blended.at(x, y), opaque.at(x, y) == WHITE ? HALF : BLACK)
                << "r " << r << " w " << w << " h " << h << " at " << x << "," << y;
        ASSERT_TRUE(bSymmetric(opaque, 3, 4, w, h));
      }
    }
  }
}

TEST(GraphicsBox, RoundedShapesStayInsideTheirBox) {
  for (U32 r = 0; r <= 12; r++) {
    TestBitmap b(60, 60, BLACK);
    POINT a = {10, 12};
    U32 w = 2 * r + 9, h = 2 * r + 4;
    G_BOX_vDrawRounded(b.get(), WHITE, &a, w, h, r);
    // Drawn over the opaque outline on purpose: a stray pixel from either routine then breaks the
    // symmetry or the count below.
    G_BOX_vDrawRoundedAlpha(b.get(), WHITE, &a, w, h, r, 100);
    EXPECT_TRUE(bSymmetric(b, 10, 12, w, h)) << r;
    int inside = 0;
    for (S32 y = 12; y < 12 + (S32)h; y++)
      for (S32 x = 10; x < 10 + (S32)w; x++) inside += b.at(x, y) != BLACK;
    // The count over the whole bitmap equals the count inside the box only if nothing was drawn
    // outside it.
    EXPECT_EQ(b.countNot(BLACK), inside) << r;
    EXPECT_NE(b.at(10 + w / 2, 12), BLACK);  // bottom edge
    EXPECT_NE(b.at(10, 12 + h / 2), BLACK);  // left edge
  }
}

TEST(GraphicsBox, ClippedAndFarBoxes) {
  TestBitmap b(10, 10);
  // The clip limits are inclusive: columns and rows 2 to 7 give the 6 x 6 = 36 pixels expected
  // below.
  b->s32ClipLeft = 2, b->s32ClipRight = 7, b->s32ClipBottom = 2, b->s32ClipTop = 7;
  POINT a = {-1000, -1000};
  G_BOX_vDrawFilled(b.get(), WHITE, &a, 4000, 4000);
  EXPECT_EQ(b.count(WHITE), 36);
  // Start plus size does not fit in 32 bits. If the far edge wrapped round, the box could seem to
  // reach the visible area; any RED pixel would show that.
  a = {0x7FFFFFF0, 0x7FFFFFF0};
  G_BOX_vDrawFilled(b.get(), RED, &a, 0xFFFFFFFF, 0xFFFFFFFF);
  G_BOX_vDrawRoundedFilled(b.get(), RED, &a, 0xFFFF, 0xFFFF, 0x40000000);  // radius too large: nothing
  EXPECT_EQ(b.count(RED), 0);
}
