// 16-bit and 32-bit images: whole, in part, in a dial's sector and turned.
#include <cmath>

#include "graphics_test.h"

using namespace gtest_graphics;

namespace {

// A 32-bit run-length picture of w x h built row by row from entries.
IMAGE32 image32(const std::vector<U8>& data, S32 w, S32 h) { return {data.data(), nullptr, w, h, 5}; }

// An opaque one-colour 32-bit run-length picture.
std::vector<U8> vSolid32(S32 w, S32 h, U8 r, U8 g, U8 b, U8 a = 255) {
  std::vector<U8> v;
  for (S32 row = 0; row < h; row++) {
    v.insert(v.end(), {r, g, b, a});
    if (w > 1) v.insert(v.end(), {90, (U8)((w - 1) & 0xFF), (U8)((w - 1) >> 8), 0});
  }
  return v;
}

}  // namespace

TEST(GraphicsImage, SixteenBitRuns) {
  // Row 0: 0x1234 then 3 repeats; row 1 starts with a run of the reset colour,
  // then a run that would pass the row's end (cut there).
  const U16 data[] = {0x1234, 0xFFFF, 3, 0xFFFF, 2, 0x00F0, 0xFFFF, 9};
  IMAGE img = {data, nullptr, 4, 2, 5};
  TestBitmap b(6, 4, BLUE);
  POINT at = {1, 1};
  G_IMAGE_vPut(b.get(), &img, &at);
  EXPECT_EQ(sPicture(b.get(), BLUE, {{0x1234, '#'}, {BLACK, '0'}, {0x00F0, 'g'}}),
            "......\n"
            ".00gg.\n"
            ".####.\n"
            "......\n");
  img.s32Height = 0;
  TestBitmap none(6, 4, BLUE);
  G_IMAGE_vPut(none.get(), &img, &at);
  EXPECT_EQ(none.count(BLUE), 24);
}

TEST(GraphicsImage, SixteenBitPart) {
  std::vector<U16> data;
  for (int r = 0; r < 10; r++) data.insert(data.end(), {(U16)(0x100 + r), 0xFFFF, 7});
  IMAGE img = {data.data(), nullptr, 8, 10, 5};
  POINT at = {0, 0};
  TestBitmap b(8, 10, BLACK);
  G_IMAGE_PART_vPutNew(b.get(), &img, &at, 1.0f, 0.5f);
  EXPECT_EQ(b.countNot(BLACK), 40);
  EXPECT_EQ(b.at(0, 4), 0x104);
  // A width fraction below 1 still starts every row right.
  TestBitmap h(8, 10, BLACK);
  G_IMAGE_PART_vPutNew(h.get(), &img, &at, 0.5f, 2.0f);
  EXPECT_EQ(h.countNot(BLACK), 40);
  EXPECT_EQ(h.at(3, 9), 0x109);
  EXPECT_EQ(h.at(4, 9), BLACK);
  TestBitmap n(8, 10, BLACK);
  G_IMAGE_PART_vPutNew(n.get(), &img, &at, 1.0f, 0.05f);  // below one row
  G_IMAGE_PART_vPutNew(n.get(), &img, &at, 1.0f, NAN);
  EXPECT_EQ(n.countNot(BLACK), 0);
  // Uncompressed words.
  const U16 raw[] = {1, 2, 3, 4, 5, 6};
  IMAGE rawImg = {raw, nullptr, 3, 2, 5};
  TestBitmap r(3, 2, BLACK);
  G_IMAGE_PART_vPut(r.get(), &rawImg, &at, 1.0f, 1.0f);
  EXPECT_EQ(r.at(0, 0), 1);
  EXPECT_EQ(r.at(2, 1), 6);
}

TEST(GraphicsImage32, RunsAndPixels) {
  // A red pixel, a run of 5 more, then (90, 5, 0, 255): an ordinary pixel.
  std::vector<U8> data = {255, 0, 0, 255, 90, 5, 0, 0, 90, 5, 0, 255};
  IMAGE32 img = image32(data, 7, 1);
  TestBitmap b(800, 600, BLACK);
  POINT at = {0, 0};
  G_IMAGE32_vPut(b.get(), &img, &at);
  EXPECT_EQ(b.count(RED), 6);
  EXPECT_EQ(b.at(6, 0), G_COLOR_colorFromRGB888(90, 5, 0));
  EXPECT_EQ(b.at(7, 0), BLACK);
}

TEST(GraphicsImage32, BlendingCurrentAndOlder) {
  // White at opacity 128 over black: current (128 x 31) >> 8 = 15, older (128 x 31) / 255 = 15;
  // over pure blue: current (127 x 31) >> 8 = 15, older 127 x 31 / 255 = 15 ... use red 200.
  std::vector<U8> data = {200, 0, 0, 100};
  IMAGE32 img = image32(data, 1, 1);
  ICON icon = {data.data(), nullptr, 1, 1, ICON_PNG_IMAGE32};
  TestBitmap cur(800, 600, BLUE), old(800, 600, BLUE);
  POINT at = {3, 3};
  G_IMAGE32_vPut(cur.get(), &img, &at);
  G_IMAGE32_vPutOld(old.get(), &icon, &at);
  // red: 100 x 25 = 2500; current >> 8 = 9, older / 255 = 9; blue: 155 x 31 = 4805: 18 and 18.
  EXPECT_EQ(cur.at(3, 3), G_COLOR_colorPack(2500 >> 8, 0, 4805 >> 8));
  EXPECT_EQ(old.at(3, 3), G_COLOR_colorPack(2500 / 255, 0, 4805 / 255));
  // Translucent white over white: the current sums lose a step (255 x 31 >> 8 = 30), the older do not.
  std::vector<U8> white = {255, 255, 255, 128};
  IMAGE32 wi = image32(white, 1, 1);
  ICON wicon = {white.data(), nullptr, 1, 1, ICON_PNG_IMAGE32};
  TestBitmap cw(800, 600, WHITE), ow(800, 600, WHITE);
  G_IMAGE32_vPut(cw.get(), &wi, &at);
  G_IMAGE32_vPutOld(ow.get(), &wicon, &at);
  EXPECT_EQ(cw.at(3, 3), G_COLOR_colorPack(30, 62, 30));
  EXPECT_EQ(ow.at(3, 3), WHITE);
}

TEST(GraphicsImage32, DirectDrawingStopsAtTheScreenEdge) {
  std::vector<U8> data = vSolid32(20, 3, 0, 255, 0);
  IMAGE32 img = image32(data, 20, 3);
  TestBitmap b(800, 600, BLACK);
  POINT at = {790, 10};
  G_IMAGE32_vPut(b.get(), &img, &at);
  EXPECT_EQ(b.count(GREEN), 30);  // columns 790..799
  EXPECT_EQ(b.at(799, 12), GREEN);
  TestBitmap l(800, 600, BLACK);
  at = {-5, 598};
  G_IMAGE32_vPut(l.get(), &img, &at);
  EXPECT_EQ(l.count(GREEN), 15 * 2);  // first 5 columns and the top row cut
  EXPECT_EQ(l.at(0, 599), GREEN);
}

// The direct writers keep to the buffer of a bitmap smaller than the screen.
TEST(GraphicsImage32, DirectDrawingIntoASmallBitmapKeepsToItsBuffer) {
  std::vector<U8> data = vSolid32(40, 40, 255, 0, 0);
  IMAGE32 img = image32(data, 40, 40);
  TestBitmap b(30, 20, BLACK);
  POINT at = {10, 5};
  G_IMAGE32_vPut(b.get(), &img, &at);
  EXPECT_EQ(b.count(RED), 20 * 15);
  TestBitmap p(30, 20, BLACK);
  G_IMAGE32_PART_vPutNew(p.get(), &img, &at, 1.0f, 1.0f);
  EXPECT_EQ(p.count(RED), 20 * 15);
  TestBitmap r(30, 20, BLACK);
  POINT centre = {0, 0};
  std::vector<U8> raw;
  for (int k = 0; k < 40 * 40; k++) raw.insert(raw.end(), {255, 0, 0, 255});
  IMAGE32 rawImg = image32(raw, 40, 40);
  G_IMAGE32_vPutRotated(r.get(), &rawImg, &at, &centre, 0.3);
  EXPECT_GT(r.count(RED), 100);
}

TEST(GraphicsImage32, PartOfABar) {
  std::vector<U8> data = vSolid32(12, 380, 255, 0, 0);
  IMAGE32 img = image32(data, 12, 380);
  POINT at = {5, 100};
  struct {
    float f;
    int rows;
  } cases[] = {{0.5f, 190}, {1.3f, 380}, {-0.2f, 0}, {0.0f, 0}, {1.0f, 380}};
  for (auto& c : cases) {
    TestBitmap b(800, 600, BLACK);
    G_IMAGE32_PART_vPutNew(b.get(), &img, &at, 1.0f, c.f);
    EXPECT_EQ(b.count(RED), 12 * c.rows) << c.f;
    if (c.rows) {
      EXPECT_EQ(b.at(5, 100), RED);
      EXPECT_EQ(b.at(5, 100 + c.rows - 1), RED);
      EXPECT_EQ(b.at(5, 100 + c.rows), BLACK);
    }
  }
}

TEST(GraphicsImage32, SectorOfADial) {
  // A dial face 41 x 41 centred on (50, 50): start 0, end 45 degrees, sweeping from the left through the bottom.
  std::vector<U8> data = vSolid32(41, 41, 255, 255, 255);
  IMAGE32 img = image32(data, 41, 41);
  TestBitmap b(100, 100, BLACK);
  POINT at = {30, 30}, centre = {50, 50};
  G_IMAGE32_vPutCondition(b.get(), &img, &at, 20, 0.0f, 45.0f, &centre, 1);
  int n = 0;
  for (S32 y = 0; y < 100; y++)
    for (S32 x = 0; x < 100; x++)
      if (b.at(x, y) == WHITE) {
        n++;
        EXPECT_LE(x, 50);
        EXPECT_LE(y, 50);
        EXPECT_GE(50 - x, 50 - y) << x << "," << y;  // between the left and the 45-degree line
      }
  EXPECT_GT(n, 150);
  EXPECT_EQ(b.at(30, 49), WHITE);
  EXPECT_EQ(b.at(40, 45), WHITE);
  // Start 0, end 180, direction -1: through the top: the upper half only.
  TestBitmap up(100, 100, BLACK);
  G_IMAGE32_vPutCondition(up.get(), &img, &at, 20, 0.0f, 180.0f, &centre, -1);
  EXPECT_GT(up.count(WHITE), 600);
  for (S32 y = 0; y < 50; y++)
    for (S32 x = 0; x < 100; x++) ASSERT_EQ(up.at(x, y), BLACK) << x << "," << y;
}

TEST(GraphicsImage32, RotationByZeroIsExact) {
  // Uncompressed 4 x 3 of pure colours, bottom row first.
  const U8 c[][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255},
                     {0, 0, 0, 255},   {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255},
                     {0, 0, 0, 0},     {255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255}};
  std::vector<U8> data;
  for (auto& e : c) data.insert(data.end(), e, e + 4);
  IMAGE32 img = image32(data, 4, 3);
  ICON icon = {data.data(), nullptr, 4, 3, ICON_PNG_IMAGE32};
  for (int old = 0; old < 2; old++) {
    TestBitmap b(20, 20, 0x4208);
    POINT anchor = {7, 5}, centre = {0, 0};
    if (old)
      G_IMAGE32_vPutRotatedOld(b.get(), &icon, &anchor, &centre, 0.0);
    else
      G_IMAGE32_vPutRotated(b.get(), &img, &anchor, &centre, 0.0);
    int changed = 0;
    for (S32 y = 0; y < 20; y++)
      for (S32 x = 0; x < 20; x++) {
        int px = x - 7, py = y - 5;
        COLOR want = 0x4208;
        if (px >= 0 && px < 4 && py >= 0 && py < 3) {
          const U8* e = c[py * 4 + px];
          if (e[3]) want = G_COLOR_colorFromRGB888(e[0], e[1], e[2]);
        }
        EXPECT_EQ(b.at(x, y), want) << (old ? "older " : "") << x << "," << y;
        changed += b.at(x, y) != 0x4208;
      }
    EXPECT_EQ(changed, 11);
  }
}

TEST(GraphicsImage32, QuarterTurnAboutTheCentre) {
  // 5 x 1 red bar with a green tip at its right end, turned a quarter turn
  // counter-clockwise about its left pixel: the bar points up.
  std::vector<U8> data;
  for (int k = 0; k < 5; k++) data.insert(data.end(), {(U8)(k == 4 ? 0 : 255), (U8)(k == 4 ? 255 : 0), 0, 255});
  IMAGE32 img = image32(data, 5, 1);
  TestBitmap b(20, 20, BLACK);
  POINT anchor = {10, 10}, centre = {0, 0};
  G_IMAGE32_vPutRotated(b.get(), &img, &anchor, &centre, M_PI / 2);
  EXPECT_EQ(b.at(10, 14), GREEN);
  EXPECT_EQ(b.at(10, 12), RED);
  EXPECT_EQ(b.at(14, 10), BLACK);
  vSavePicture(b.get(), "image32_quarter_turn");
}
