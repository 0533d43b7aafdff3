// TrueType text: the face, the size convention, placement and advance, the
// blending thresholds, the glyph list and the language change, tabular
// digits, the outlined and rotated variants, the clip and the heap.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "graphics/g_truetype.h"
#include "graphics/u_fonts.h"
#include "graphics_test.h"
#include "pelvar_test.h"
#include "kernel/h_memory.h"

using namespace gtest_graphics;

namespace {

constexpr COLOR GREY = 0x8410;

// The face opened on its own, for glyphs to compare with.
struct Reference {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  Reference() {
    EXPECT_EQ(FT_Init_FreeType(&lib), 0);
    EXPECT_EQ(FT_New_Memory_Face(lib, fnt, (FT_Long)G_TRUETYPE_u32FaceBytes, 0, &face), 0);
  }
  ~Reference() {
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
  }
  struct Glyph {
    int rows = 0, width = 0, top = 0;
    std::vector<U8> cov;  // rows x width, top row first
    U8 at(int r, int c) const { return cov[(size_t)r * width + c]; }
  };
  // The glyph of a character code of map nMap at a pixel size.
  Glyph glyph(int nMap, U32 code, U32 px) {
    Glyph g;
    EXPECT_EQ(FT_Set_Charmap(face, face->charmaps[nMap]), 0);
    EXPECT_EQ(FT_Set_Pixel_Sizes(face, px, px), 0);
    EXPECT_EQ(FT_Load_Char(face, code, FT_LOAD_RENDER), 0);
    const FT_Bitmap& bm = face->glyph->bitmap;
    g.rows = (int)bm.rows;
    g.width = (int)bm.width;
    g.top = face->glyph->bitmap_top;
    for (int r = 0; r < g.rows; r++)
      for (int c = 0; c < g.width; c++) g.cov.push_back(bm.buffer[r * bm.pitch + c]);
    return g;
  }
};

// Each channel (v x text + (255 - v) x old) / 255.
COLOR colorMix(COLOR text, COLOR old, U32 v) {
  auto ch = [&](U32 a, U32 b) { return (v * a + (255 - v) * b) / 255; };
  return G_COLOR_colorPack(ch(G_COLOR_u32Red(text), G_COLOR_u32Red(old)),
                           ch(G_COLOR_u32Green(text), G_COLOR_u32Green(old)),
                           ch(G_COLOR_u32Blue(text), G_COLOR_u32Blue(old)));
}

// What G_TRUETYPE_vPut must leave for one coverage value.
COLOR colorExpected(COLOR text, COLOR old, U32 v) {
  if (v > 208) return text;
  if (v < 48) return old;
  return colorMix(text, old, v);
}

// Compares a drawn glyph with the reference, pixel by pixel, glyph's left
// column at x and baseline on y.
void vExpectGlyph(const TestBitmap& bmp, const Reference::Glyph& g, PIXEL x, PIXEL y, COLOR text, COLOR bg) {
  for (int r = 0; r < g.rows; r++)
    for (int c = 0; c < g.width; c++)
      ASSERT_EQ(bmp.at(x + c, y + g.top - 1 - r), colorExpected(text, bg, g.at(r, c)))
          << "row " << r << " column " << c << " coverage " << (int)g.at(r, c);
}

// Takes every block of the largest heap partition.
std::vector<void*> aTakeLargestBlocks() {
  std::vector<void*> blocks;
  while (void* p = H_MEMORY_pvMallocNoWait(H_MEMORY_MAX_BLOCK)) blocks.push_back(p);
  return blocks;
}

class TrueType : public ::testing::Test {
 protected:
  void SetUp() override {
    pelvar_test_base();
    ASSERT_TRUE(G_TRUETYPE_bInit());
    U_FONTS_vSelectFontSet(LANGUAGE_ENGLISH);
  }
  Reference ref;
};

}  // namespace

TEST(TrueTypeFace, ThreeMapsOfANarrowBoldFace) {
  Reference ref;
  ASSERT_EQ(ref.face->num_charmaps, 3);
  const int expected[3][2] = {{1, 0}, {1, 0}, {3, 1}};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(ref.face->charmaps[i]->platform_id, expected[i][0]);
    EXPECT_EQ(ref.face->charmaps[i]->encoding_id, expected[i][1]);
  }
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ref.face, FT_SFNT_OS2));
  ASSERT_NE(os2, nullptr);
  EXPECT_EQ(os2->usWeightClass, 700);
  EXPECT_EQ(os2->usWidthClass, 3);
  // The byte maps hold the same letters as the bitmap fonts: byte 0xA9 is
  // Greek kappa in the Latin map, Cyrillic Ya in the other.
  auto index = [&](int map, U32 code) {
    FT_Set_Charmap(ref.face, ref.face->charmaps[map]);
    return FT_Get_Char_Index(ref.face, code);
  };
  EXPECT_EQ(index(0, 0xA9), index(2, 0x03BA));
  EXPECT_EQ(index(1, 0xA9), index(2, 0x042F));
  EXPECT_EQ(index(0, 'A'), index(1, 'A'));
  EXPECT_NE(index(0, 'A'), 0u);
}

TEST(TrueTypeSetUp, WithoutSetUpNothingIsDrawn) {
  TestBitmap bmp(50, 40);
  const POINT anchor = {2, 10};
  G_TRUETYPE_vPut(bmp.get(), "Hi", &anchor, WHITE, 20, 0);
  EXPECT_EQ(bmp.countNot(BLACK), 0);
  EXPECT_EQ(G_TRUETYPE_u32GetWidth("Hi", 20, 0), 0u);
  EXPECT_EQ(G_TRUETYPE_nCurrentMap(), -1);
  EXPECT_TRUE(G_TRUETYPE_bInit());
  EXPECT_TRUE(G_TRUETYPE_bInit());
  EXPECT_EQ(G_TRUETYPE_u32ListCount(), 0u);
}

TEST_F(TrueType, HeightTwentyTwoRendersAtPixelSizeThirty) {
  EXPECT_EQ(G_TRUETYPE_u32PixelSize(22), 30u);
  TestBitmap bmp(80, 60, GREY);
  const POINT anchor = {5, 20};
  G_TRUETYPE_vPut(bmp.get(), "H", &anchor, WHITE, 22, 0);
  U32 w = 0, h = 0;
  G_TRUETYPE_vGetCurrentSize(&w, &h);
  EXPECT_EQ(w, 30u);
  EXPECT_EQ(h, 30u);
  const Reference::Glyph g = ref.glyph(0, 'H', 30);
  vExpectGlyph(bmp, g, 5, 20, WHITE, GREY);
  // The capital comes out close to the height asked for.
  EXPECT_NEAR(g.rows, 22, 2);
}

TEST_F(TrueType, SpaceAdvancesHalfTheHeightAndGlyphsTheirWidthAndAFewPixels) {
  const U32 wA = (U32)ref.glyph(0, 'A', 30).width, wB = (U32)ref.glyph(0, 'B', 30).width;
  EXPECT_EQ(G_TRUETYPE_u32GetWidth(" ", 22, 0), 11u);
  EXPECT_EQ(G_TRUETYPE_u32GetWidth("A B", 22, 0), wA + 1 + 11 + wB + 1);
  EXPECT_EQ(G_TRUETYPE_u32GetWidth("", 22, 0), 0u);
  // At height 128 every glyph advances 128 / 64 + 1 = 3 beyond its bitmap.
  const U32 wBig = (U32)ref.glyph(0, 'B', G_TRUETYPE_u32PixelSize(128)).width;
  EXPECT_EQ(G_TRUETYPE_u32GetWidth("B B", 128, 0), wBig + 3 + 64 + wBig + 3);

  // Drawn: the second glyph starts where the advance says.
  TestBitmap bmp(120, 50);
  const POINT anchor = {3, 12};
  G_TRUETYPE_vPut(bmp.get(), "A B", &anchor, WHITE, 22, 0);
  vExpectGlyph(bmp, ref.glyph(0, 'A', 30), 3, 12, WHITE, BLACK);
  vExpectGlyph(bmp, ref.glyph(0, 'B', 30), 3 + wA + 1 + 11, 12, WHITE, BLACK);
}

TEST_F(TrueType, CoverageBelowFortyEightIsSkippedAboveTwoHundredEightIsSolid) {
  // Glyphs are searched for pixels of coverage 47, 48, 208 and 209; each
  // glyph drawn over grey is compared pixel by pixel with the rule.
  bool seen[256] = {};
  const U32 wanted[] = {47, 48, 208, 209};
  auto all = [&] {
    for (U32 v : wanted)
      if (!seen[v]) return false;
    return true;
  };
  for (U32 h = 12; h < 48 && !all(); h++) {
    for (char c = 'A'; c <= 'z' && !all(); c++) {
      const Reference::Glyph g = ref.glyph(0, (U8)c, G_TRUETYPE_u32PixelSize(h));
      bool useful = false;
      for (U32 v : wanted)
        if (!seen[v] && std::find(g.cov.begin(), g.cov.end(), v) != g.cov.end()) useful = true;
      if (!useful) continue;
      TestBitmap bmp(g.width + 4, g.rows + 4, GREY);
      const POINT anchor = {2, 2 + g.rows - g.top};
      const char text[2] = {c, 0};
      G_TRUETYPE_vPut(bmp.get(), text, &anchor, RED, h, 0);
      vExpectGlyph(bmp, g, 2, anchor.y, RED, GREY);
      for (U8 v : g.cov) seen[v] = true;
    }
  }
  for (U32 v : wanted) EXPECT_TRUE(seen[v]) << v;
  EXPECT_EQ(colorExpected(RED, GREY, 47), GREY);
  EXPECT_EQ(colorExpected(RED, GREY, 209), RED);
  EXPECT_NE(colorExpected(RED, GREY, 48), GREY);
}

TEST_F(TrueType, TheSameTextTwiceAddsNoEntriesAnotherHeightDoes) {
  TestBitmap bmp(300, 80);
  const POINT anchor = {2, 20};
  G_TRUETYPE_vPut(bmp.get(), "Hello Hull", &anchor, WHITE, 20, 0);
  EXPECT_EQ(G_TRUETYPE_u32ListCount(), 5u);  // H e l o u: the space is no glyph
  G_TRUETYPE_vPut(bmp.get(), "Hello Hull", &anchor, WHITE, 20, 0);
  EXPECT_EQ(G_TRUETYPE_u32ListCount(), 5u);
  // Measuring adds nothing.
  G_TRUETYPE_u32GetWidth("xyz", 20, 0);
  EXPECT_EQ(G_TRUETYPE_u32ListCount(), 5u);
  G_TRUETYPE_vPut(bmp.get(), "Hello", &anchor, WHITE, 24, 0);
  EXPECT_EQ(G_TRUETYPE_u32ListCount(), 9u);
  G_TRUETYPE_vRemoveList();
  EXPECT_EQ(G_TRUETYPE_u32ListCount(), 0u);
}

TEST_F(TrueType, AGlyphReachingRowSixHundredEndsTheText) {
  const U32 px = G_TRUETYPE_u32PixelSize(40);
  const Reference::Glyph a = ref.glyph(0, 'a', px), H = ref.glyph(0, 'H', px);
  ASSERT_LT(a.top, H.top);
  TestBitmap bmp(800, 600);
  // The H's top would be row 600 exactly; the a before it fits.
  const POINT anchor = {10, 600 - H.top};
  G_TRUETYPE_vPut(bmp.get(), "aHa", &anchor, WHITE, 40, 0);
  vExpectGlyph(bmp, a, 10, anchor.y, WHITE, BLACK);
  int right = 0;
  for (S32 y = 0; y < 600; y++)
    for (S32 x = 10 + a.width; x < 800; x++) right += bmp.at(x, y) != BLACK;
  EXPECT_EQ(right, 0);
  // One row lower the whole text is drawn.
  const POINT lower = {10, anchor.y - 1};
  G_TRUETYPE_vPut(bmp.get(), "aHa", &lower, WHITE, 40, 0);
  EXPECT_GT(bmp.countNot(BLACK), 3 * (int)std::count_if(a.cov.begin(), a.cov.end(), [](U8 v) { return v > 208; }));
}

TEST_F(TrueType, TextIsClippedToTheBitmap) {
  // A small bitmap whose vector holds exactly its pixels: text running past
  // every edge writes nothing outside it.
  TestBitmap bmp(30, 20, GREY);
  const POINT anchors[] = {{-12, 5}, {20, 5}, {5, -15}, {5, 15}, {-2000000000, 5}, {5, 2000000000}};
  for (const POINT& p : anchors) G_TRUETYPE_vPut(bmp.get(), "WgW", &p, WHITE, 30, 0);
  EXPECT_GT(bmp.count(WHITE), 0);

  // A narrower clip keeps its outside untouched.
  TestBitmap clipped(60, 40, GREY);
  clipped->s32ClipLeft = 10;
  clipped->s32ClipRight = 40;
  clipped->s32ClipBottom = 8;
  clipped->s32ClipTop = 25;
  const POINT anchor = {0, 10};
  G_TRUETYPE_vPut(clipped.get(), "WWWW", &anchor, WHITE, 30, 0);
  int inside = 0;
  for (S32 y = 0; y < 40; y++)
    for (S32 x = 0; x < 60; x++) {
      const bool bIn = x >= 10 && x <= 40 && y >= 8 && y <= 25;
      if (!bIn) {
        ASSERT_EQ(clipped.at(x, y), GREY) << x << "," << y;
      }
      inside += bIn && clipped.at(x, y) != GREY;
    }
  EXPECT_GT(inside, 0);
}

TEST_F(TrueType, AByteWithoutAGlyphDrawsTheFacesMissingGlyphBox) {
  // Byte 10 is in neither byte map: the face's glyph 0 (an empty box) is
  // drawn and advanced over like any other glyph.
  FT_Set_Pixel_Sizes(ref.face, 30, 30);
  ASSERT_EQ(FT_Load_Glyph(ref.face, 0, FT_LOAD_RENDER), 0);
  const U32 wMissing = ref.face->glyph->bitmap.width;
  ASSERT_GT(wMissing, 0u);
  EXPECT_EQ(G_TRUETYPE_u32GetWidth("\n", 22, 0), wMissing + 1);
  EXPECT_EQ(G_TRUETYPE_u32GetWidth("A\nA", 22, 0), 2 * G_TRUETYPE_u32GetWidth("A", 22, 0) + wMissing + 1);
  TestBitmap bmp(60, 40);
  const POINT anchor = {5, 8};
  G_TRUETYPE_vPut(bmp.get(), "\n", &anchor, WHITE, 22, 0);
  EXPECT_GT(bmp.countNot(BLACK), 0);
}

TEST_F(TrueType, ALanguageChangeEmptiesTheListAndSwitchesTheMap) {
  TestBitmap bmp(100, 50);
  const POINT anchor = {5, 15};
  G_TRUETYPE_vPut(bmp.get(), "\x5D\xA9", &anchor, WHITE, 22, 0);  // Latin: L with cedilla, kappa
  EXPECT_EQ(G_TRUETYPE_u32ListCount(), 2u);
  EXPECT_EQ(G_TRUETYPE_nCurrentMap(), 0);

  U_FONTS_vSelectFontSet(LANGUAGE_RUSSIAN);
  EXPECT_EQ(G_TRUETYPE_u32ListCount(), 0u);
  EXPECT_EQ(G_TRUETYPE_nCurrentMap(), 1);
  TestBitmap rus(100, 50);
  G_TRUETYPE_vPut(rus.get(), "\x5D", &anchor, WHITE, 22, 0);  // Cyrillic A
  vExpectGlyph(rus, ref.glyph(2, 0x0410, 30), 5, 15, WHITE, BLACK);

  // Another language of the same set keeps the list; back to a Latin one
  // empties it again.
  U_FONTS_vSelectFontSet(LANGUAGE_BULGARIAN);
  EXPECT_EQ(G_TRUETYPE_u32ListCount(), 1u);
  U_FONTS_vSelectFontSet(LANGUAGE_GREEK);
  EXPECT_EQ(G_TRUETYPE_u32ListCount(), 0u);
  G_TRUETYPE_vSelectFontSet(7);  // any other set: the Unicode map
  EXPECT_EQ(G_TRUETYPE_nCurrentMap(), 2);
}

TEST_F(TrueType, TabularDigitsAdvanceByTheWidthOfZero) {
  const U32 w0 = G_TRUETYPE_u32GetWidth("0", 22, 0), wDot = G_TRUETYPE_u32GetWidth(".", 22, 0);
  const U32 w1 = G_TRUETYPE_u32GetWidth("1", 22, 0);
  ASSERT_NE(w0, w1);
  EXPECT_EQ(G_TRUETYPE_u32GetWidthNumWidthFixed("1.1", 22, 0), w0 + wDot + w0);
  EXPECT_EQ(G_TRUETYPE_u32GetWidthNumWidthFixed("1 1", 22, 0), w0 + 11 + w0);

  TestBitmap fixed(120, 40), single(120, 40);
  const POINT anchor = {4, 10};
  G_TRUETYPE_vPutNumWidthFixed(fixed.get(), "1.1", &anchor, WHITE, 22, 0);
  const POINT at[3] = {{4, 10}, {(PIXEL)(4 + w0), 10}, {(PIXEL)(4 + w0 + wDot), 10}};
  const char* parts[3] = {"1", ".", "1"};
  for (int i = 0; i < 3; i++) G_TRUETYPE_vPut(single.get(), parts[i], &at[i], WHITE, 22, 0);
  EXPECT_EQ(fixed.words, single.words);
}

TEST_F(TrueType, OutlinedTextHasTheTextAndAHaloAroundIt) {
  const COLOR outline = BLUE;
  TestBitmap bmp(200, 80, GREY);
  const POINT anchor = {20, 30};
  G_TRUETYPE_vPutOutlined(bmp.get(), "I I", &anchor, WHITE, 30, 0, outline);
  // Text colour inside, full outline colour next to it, and the glyph
  // standing on the baseline.
  int lowestText = 1000, text = 0, halo = 0, pureHalo = 0;
  for (S32 y = 0; y < 80; y++)
    for (S32 x = 0; x < 200; x++) {
      const COLOR c = bmp.at(x, y);
      if (c == WHITE) text++, lowestText = std::min(lowestText, (int)y);
      // Halo: bluer than the grey, darker than the text.
      if (c != WHITE && G_COLOR_u32Blue(c) > G_COLOR_u32Blue(GREY) && G_COLOR_u32Red(c) <= G_COLOR_u32Red(GREY)) halo++;
      pureHalo += c == outline;
    }
  EXPECT_GT(text, 50);
  EXPECT_GT(halo, 100);
  EXPECT_GT(pureHalo, 0);
  EXPECT_NEAR(lowestText, anchor.y, 1);
  // Nothing far from the text: every changed pixel lies within 3 pixels of
  // a text-coloured one.
  for (S32 y = 0; y < 80; y++)
    for (S32 x = 0; x < 200; x++) {
      if (bmp.at(x, y) == GREY) continue;
      bool near = false;
      for (S32 dy = -3; dy <= 3 && !near; dy++)
        for (S32 dx = -3; dx <= 3 && !near; dx++)
          near = x + dx >= 0 && x + dx < 200 && y + dy >= 0 && y + dy < 80 && bmp.at(x + dx, y + dy) == WHITE;
      ASSERT_TRUE(near) << x << "," << y;
    }
  // Text at the bitmap's edges stays inside it.
  TestBitmap small(20, 20, GREY);
  const POINT corner = {-5, 12};
  G_TRUETYPE_vPutOutlined(small.get(), "WW", &corner, WHITE, 30, 0, outline);
  EXPECT_GT(small.countNot(GREY), 0);
}

TEST_F(TrueType, OutlinedTextLeavesTheCachedSizesAlone) {
  // The outlined text sizes the face itself; glyphs rendered through the
  // caches afterwards still come out at their own size.
  TestBitmap bmp(300, 100);
  const POINT a = {5, 30}, b = {100, 30}, c = {200, 30};
  G_TRUETYPE_vPut(bmp.get(), "A", &a, WHITE, 22, 0);
  G_TRUETYPE_vPutOutlined(bmp.get(), "B", &b, WHITE, 40, 0, BLUE);
  TestBitmap after(300, 100);
  G_TRUETYPE_vPut(after.get(), "C", &c, WHITE, 22, 0);
  vExpectGlyph(after, ref.glyph(0, 'C', 30), 200, 30, WHITE, BLACK);
}

TEST_F(TrueType, RotatedTextTurnsAboutTheBaselineStart) {
  TestBitmap flat(300, 300), turned(300, 300), reference(300, 300);
  const POINT anchor = {150, 150}, centre = {0, 0};
  G_TRUETYPE_vPut(reference.get(), "Label", &anchor, WHITE, 24, 0);
  G_TRUETYPE_vPutRotated(flat.get(), "Label", &anchor, &centre, 0.0, WHITE, 24, 0);
  G_TRUETYPE_vPutRotated(turned.get(), "Label", &anchor, &centre, std::numbers::pi / 2, WHITE, 24, 0);
  auto box = [](const TestBitmap& b, int* x0, int* x1, int* y0, int* y1) {
    *x0 = *y0 = 1000, *x1 = *y1 = -1;
    for (S32 y = 0; y < 300; y++)
      for (S32 x = 0; x < 300; x++)
        if (b.at(x, y) != BLACK) *x0 = std::min(*x0, (int)x), *x1 = std::max(*x1, (int)x),
                                 *y0 = std::min(*y0, (int)y), *y1 = std::max(*y1, (int)y);
  };
  int rx0, rx1, ry0, ry1, fx0, fx1, fy0, fy1, tx0, tx1, ty0, ty1;
  box(reference, &rx0, &rx1, &ry0, &ry1);
  box(flat, &fx0, &fx1, &fy0, &fy1);
  box(turned, &tx0, &tx1, &ty0, &ty1);
  // Unturned it covers the same place as the plain text.
  EXPECT_NEAR(fx0, rx0, 1);
  EXPECT_NEAR(fx1, rx1, 1);
  EXPECT_NEAR(fy0, ry0, 1);
  EXPECT_NEAR(fy1, ry1, 1);
  // A quarter turn counter-clockwise: the text runs upwards from the anchor
  // and its letters stand to the left of it.
  EXPECT_GT(ty1 - ty0, tx1 - tx0);
  EXPECT_NEAR(ty0, anchor.y, 2);
  EXPECT_LE(tx1, anchor.x + 1);
}

TEST_F(TrueType, LongRotatedTextIsCutToItsWorkPicture) {
  // The work picture holds 120,000 pixels; a text far longer is cut, and the
  // heap around the picture is untouched.
  std::vector<void*> blocks = aTakeLargestBlocks();
  ASSERT_GE(blocks.size(), 2u);
  for (void* p : blocks) std::memset(p, 0xA5, H_MEMORY_MAX_BLOCK);
  H_MEMORY_vFree(blocks[0]);
  const std::string text(300, 'W');
  TestBitmap bmp(800, 600);
  const POINT anchor = {10, 300}, centre = {0, 0};
  G_TRUETYPE_vPutRotated(bmp.get(), text.c_str(), &anchor, &centre, 0.1, WHITE, 40, 0);
  EXPECT_GT(bmp.countNot(BLACK), 0);
  for (size_t i = 1; i < blocks.size(); i++) {
    const U8* p = static_cast<const U8*>(blocks[i]);
    for (U32 k = 0; k < H_MEMORY_MAX_BLOCK; k += 97) ASSERT_EQ(p[k], 0xA5) << "block " << i;
    H_MEMORY_vFree(blocks[i]);
  }
}

TEST_F(TrueType, WithoutHeapTheOutlinedAndRotatedTextDrawNothingAndDoNotWait) {
  std::vector<void*> blocks = aTakeLargestBlocks();
  ASSERT_FALSE(blocks.empty());
  TestBitmap bmp(200, 100);
  const POINT anchor = {10, 40}, centre = {0, 0};
  auto draw = [&] {
    G_TRUETYPE_vPutOutlined(bmp.get(), "Outline", &anchor, WHITE, 24, 0, BLUE);
    G_TRUETYPE_vPutRotated(bmp.get(), "Rotated", &anchor, &centre, 0.5, WHITE, 24, 0);
  };
  vWithin(draw, 20);
  EXPECT_EQ(bmp.countNot(BLACK), 0);
  // With one block free the outlined text still lacks its second plane; the
  // block it took is given back.
  H_MEMORY_vFree(blocks.back());
  blocks.pop_back();
  vWithin([&] { G_TRUETYPE_vPutOutlined(bmp.get(), "Outline", &anchor, WHITE, 24, 0, BLUE); }, 20);
  EXPECT_EQ(bmp.countNot(BLACK), 0);
  void* again = H_MEMORY_pvMallocNoWait(H_MEMORY_MAX_BLOCK);
  EXPECT_NE(again, nullptr);
  if (again) H_MEMORY_vFree(again);
  for (void* p : blocks) H_MEMORY_vFree(p);
  // With the heap back both draw.
  draw();
  EXPECT_GT(bmp.countNot(BLACK), 0);
}

TEST_F(TrueType, LanguageChangesWhileDrawingAreSafe) {
  // The view task draws while the info task switches the set and empties
  // the list.
  std::atomic<bool> stop{false};
  std::thread drawer([&] {
    TestBitmap bmp(300, 60);
    const POINT anchor = {2, 20};
    while (!stop) {
      G_TRUETYPE_vPut(bmp.get(), "Depth 12.5 \xAB\xB0", &anchor, WHITE, 22, 0);
      G_TRUETYPE_u32GetWidth("Temp 18\xBA", 30, 0);
    }
  });
  for (int i = 0; i < 300; i++) {
    U_FONTS_vSelectFontSet(i % 2 ? LANGUAGE_RUSSIAN : LANGUAGE_ENGLISH);
    G_TRUETYPE_vRemoveList();
  }
  stop = true;
  drawer.join();
  SUCCEED();
}

TEST_F(TrueType, BadArgumentsDrawNothing) {
  TestBitmap bmp(40, 40);
  const POINT anchor = {2, 10};
  G_TRUETYPE_vPut(bmp.get(), nullptr, &anchor, WHITE, 20, 0);
  G_TRUETYPE_vPut(nullptr, "A", &anchor, WHITE, 20, 0);
  G_TRUETYPE_vPut(bmp.get(), "A", nullptr, WHITE, 20, 0);
  G_TRUETYPE_vPut(bmp.get(), "A", &anchor, WHITE, 0, 0);
  G_TRUETYPE_vPut(bmp.get(), "A", &anchor, WHITE, 100000, 0);
  G_TRUETYPE_vPutOutlined(bmp.get(), "", &anchor, WHITE, 20, 0, BLUE);
  G_TRUETYPE_vPutRotated(bmp.get(), "A", &anchor, nullptr, 1.0, WHITE, 20, 0);
  G_TRUETYPE_vPutNumWidthFixed(bmp.get(), nullptr, &anchor, WHITE, 20, 0);
  EXPECT_EQ(bmp.countNot(BLACK), 0);
  EXPECT_EQ(G_TRUETYPE_u32GetWidth(nullptr, 20, 0), 0u);
  EXPECT_EQ(G_TRUETYPE_u32GetWidthNumWidthFixed(nullptr, 20, 0), 0u);
}
