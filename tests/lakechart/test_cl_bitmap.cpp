// Palettes, bitmaps, stretch copies and text images: the 257th colour, .bmp
// files of every row order and padding and those refused, the rotate copy
// at 0 and 90 degrees, a symbol stretched against ImageMagick's
// point-filter resize, the font list and font files (sizes listed, a
// missing size, names that leave the folder, glyphs outside their data)
// and texts drawn centred on two lines and with a halo.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lake_fixture.h"
#include "lakechart/cl_bitmap.h"
#include "lakechart/cl_stretch.h"
#include "lakechart/cl_text.h"

namespace {

using Bitmaps = LakeFixture;

std::vector<U8> BitmapBytes(const std::vector<unsigned char>& v) { return std::vector<U8>(v.begin(), v.end()); }

void PutLe32(std::string* s, S32 v) {
  for (int i = 0; i < 4; i++) s->push_back((char)(v >> (8 * i)));
}

// A font file of solid glyphs: {code, advance width, height}.
std::string SolidFont(const std::vector<std::array<int, 3>>& glyphs, int badOffsetCode = -1) {
  std::string recs, data;
  const int n = (int)glyphs.size();
  for (const auto& g : glyphs) {
    PutLe32(&recs, g[0]);
    PutLe32(&recs, g[0] == badOffsetCode ? 1 << 20 : (S32)data.size() + 16 * n);
    PutLe32(&recs, g[1]);
    PutLe32(&recs, g[2]);
    data += std::string((size_t)g[1] * g[2], '\x01');
  }
  std::string f;
  PutLe32(&f, 4 + (S32)recs.size() + (S32)data.size());
  PutLe32(&f, n);
  return f + recs + data;
}

// A picture of the given size whose rows run top to bottom.
struct Picture8 {
  std::vector<U8> px;
  LakeChartBitmap b;
  Picture8(int w, int h) : px((size_t)w * h, 0) {
    BmInit(&b);
    b.iWidth = w;
    b.iHeight = h;
    b.pData = px.data();
    b.bTopDown = 1;
    PaletteClear(&b.palette);
    int i = 0;
    PaletteColorAdd(&b.palette, 0x000000, &i);
  }
  U8 At(int x, int y) const { return px[(size_t)y * b.iWidth + x]; }
};

}  // namespace

TEST(Palettes, TheTwoHundredAndFiftySeventhColourIsRefused) {
  ClPalette p;
  PaletteClear(&p);
  for (U32 i = 0; i < 256; i++) {
    int k = -1;
    ASSERT_TRUE(PaletteColorAdd(&p, i * 0x010203u, &k));
    EXPECT_EQ(k, (int)i);
  }
  int k = -1;
  EXPECT_FALSE(PaletteColorAdd(&p, 0xABCDEF, &k));
  EXPECT_EQ(k, 0);
  EXPECT_EQ(p.nColorCount, 256);
  EXPECT_TRUE(PaletteColorAdd(&p, 5 * 0x010203u, &k)) << "a colour it holds";
  EXPECT_EQ(k, 5);
  // A map remembers each source index; a full palette maps nothing new.
  PaletteMap m;
  PaletteMapInit(&m);
  EXPECT_TRUE(PaletteColorIndexGet(&p, &m, 7 * 0x010203u, 200, &k));
  EXPECT_EQ(k, 7);
  EXPECT_TRUE(PaletteColorIndexGet(&p, &m, 0xABCDEF, 200, &k)) << "source index 200 is mapped already";
  EXPECT_EQ(k, 7);
  k = 99;
  EXPECT_FALSE(PaletteColorIndexGet(&p, &m, 0xABCDEF, 201, &k));
  EXPECT_EQ(k, 99);
}

// A 5-wide bitmap (rows padded to 8 in the file) reads the same from a
// bottom-up and a top-down file; files whose numbers do not hold are
// refused.
TEST_F(Bitmaps, BitmapFilesOfBothRowOrdersAndThoseRefused) {
  std::vector<unsigned char> rows;
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 5; x++) rows.push_back((unsigned char)(y * 5 + x));
  std::vector<unsigned> pal;
  for (unsigned i = 0; i < 15; i++) pal.push_back(i * 0x100801u);
  const std::vector<unsigned char> up = lakegen::BmpFile(5, 3, rows, pal, false);
  const std::vector<unsigned char> down = lakegen::BmpFile(5, 3, rows, pal, true);
  EXPECT_EQ(up.size(), 54u + 15 * 4 + 3 * 8) << "rows padded to 8 bytes";
  Put("up.bmp", up);
  Put("down.bmp", down);
  for (const char* name : {"up.bmp", "down.bmp"}) {
    LakeChartBitmap b;
    BmInit(&b);
    ASSERT_EQ(BmLoad(&b, (Folder() + name).c_str()), clError_Success) << name;
    EXPECT_EQ(b.iWidth, 5);
    EXPECT_EQ(b.iHeight, 3);
    EXPECT_EQ(std::vector<U8>(b.pData, b.pData + 15), BitmapBytes(rows)) << name << ": bottom row first";
    EXPECT_EQ(b.palette.nColorCount, 15);
    EXPECT_EQ(b.palette.colors[3].ucRed, 48);
    EXPECT_EQ(b.palette.colors[3].ucGreen, 24);
    EXPECT_EQ(b.palette.colors[3].ucBlue, 3);
    BmDestroy(&b);
  }
  struct Case {
    const char* what;
    size_t at;
    S32 value;
  } cases[] = {{"colour count 300", 46, 300},         {"data offset past the file", 10, 10000},
               {"height past the file", 22, 40},       {"width past the file", 18, 100},
               {"no width", 18, 0},                    {"no height", 22, 0}};
  for (const Case& c : cases) {
    std::vector<unsigned char> bad = up;
    for (int i = 0; i < 4; i++) bad[c.at + i] = (unsigned char)(c.value >> (8 * i));
    Put("bad.bmp", bad);
    LakeChartBitmap b;
    BmInit(&b);
    EXPECT_EQ(BmLoad(&b, (Folder() + "bad.bmp").c_str()), clError_FileIo) << c.what;
    EXPECT_FALSE(BmIsValid(&b)) << c.what;
  }
  std::vector<unsigned char> cut(up.begin(), up.end() - 4);
  Put("cut.bmp", cut);
  LakeChartBitmap b;
  BmInit(&b);
  EXPECT_EQ(BmLoad(&b, (Folder() + "cut.bmp").c_str()), clError_FileIo);
  EXPECT_EQ(BmLoad(&b, (Folder() + "missing.bmp").c_str()), clError_FileIo);
  EXPECT_EQ(ClHeapUnitsAllocated(), 0u);
}

TEST_F(Bitmaps, TheRotateCopyTurnsCounterclockwiseAboutThePoint) {
  LakeChartBitmap src;
  ASSERT_TRUE(BmCreate(&src, 9, 9, nullptr));
  for (int y = 0; y < 9; y++)
    for (int x = 0; x < 9; x++) ClBmRow(&src, y)[x] = (U8)(y * 9 + x);  // row 0 the bottom
  auto at = [&](int x, int y) { return (U8)(y * 9 + x); };
  std::vector<U8> dst(81, 0xEE);
  BmRotateCopy(&src, 4, 4, 0, dst.data(), 9, 9);
  for (int r = 0; r < 9; r++)
    for (int x = 0; x < 9; x++) EXPECT_EQ(dst[(size_t)r * 9 + x], at(x, 8 - r)) << x << "," << r;
  // 90 degrees: the source row two above the middle becomes the column
  // two left of it, north turns west.
  BmRotateCopy(&src, 4, 4, 90, dst.data(), 9, 9);
  for (int r = 0; r < 9; r++)
    for (int u = 0; u < 9; u++) EXPECT_EQ(dst[(size_t)r * 9 + u], at(8 - r, 8 - u)) << u << "," << r;
  // A larger picture than the source: what lies outside stays.
  std::vector<U8> big(15 * 15, 0xEE);
  BmRotateCopy(&src, 4, 4, 0, big.data(), 15, 15);
  EXPECT_EQ(big[0], 0xEE);
  EXPECT_EQ(big[(size_t)7 * 15 + 7], at(4, 4)) << "the middle takes (cx, cy)";
  BmDestroy(&src);
}

// A symbol stretched three times larger and half as large agrees with
// ImageMagick's point-filter resize of the same bitmap file.
TEST_F(Bitmaps, AStretchedSymbolAgreesWithImageMagick) {
  if (system("convert -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's convert is not installed";
  std::vector<unsigned char> rows;
  for (int i = 0; i < 20 * 12; i++) rows.push_back((unsigned char)((i * 7 + i / 20 * 3) % 5));
  const std::vector<unsigned> pal = {0xFFFFFF, 0xFF0000, 0x00C000, 0x0000FF, 0x202020};
  Put("sym.bmp", lakegen::BmpFile(20, 12, rows, pal, false));
  LakeChartBitmap s;
  BmInit(&s);
  ASSERT_EQ(BmLoad(&s, (Folder() + "sym.bmp").c_str()), clError_Success);
  U8 quads[1024] = {};
  PaletteCopyToRgbQuad(quads, 256, &s.palette);
  struct Case {
    int w, h;
  } cases[] = {{60, 36}, {10, 6}, {40, 24}, {5, 3}, {47, 29}, {13, 7}, {21, 13}};
  for (const Case& c : cases) {
    Picture8 out(c.w, c.h);
    StretchVDBits(&out.b, 0, 0, c.w, c.h, 0, 0, 20, 12, s.pData, 12, 20, s.palette.nColorCount, quads);
    // Ours as a PPM, ImageMagick's from the file, compared.
    const std::string ours = m_base + "/ours.ppm", theirs = m_base + "/theirs.ppm";
    FILE* f = fopen(ours.c_str(), "wb");
    fprintf(f, "P6\n%d %d\n255\n", c.w, c.h);
    for (U8 v : out.px) {
      const ClColor& k = out.b.palette.colors[v];
      fputc(k.ucRed, f), fputc(k.ucGreen, f), fputc(k.ucBlue, f);
    }
    fclose(f);
    std::string result;
    ASSERT_EQ(pelvar_test_run("convert '" + Folder() + "sym.bmp' -filter point -resize " + std::to_string(c.w) + "x" +
                                  std::to_string(c.h) + "! '" + theirs + "'",
                              &result),
              0)
        << result;
    pelvar_test_run("compare -metric AE '" + ours + "' '" + theirs + "' null: 2>&1", &result);
    EXPECT_EQ(result, "0") << c.w << " x " << c.h;
  }
  BmDestroy(&s);
}

// A tile of 256 pixels drawn 747 wide (4 m pixels at 1.37 m a pixel)
// shows its last column at its end (a ratio cut to 8.8 left the last two
// out), and every column in turn.
TEST_F(Bitmaps, AStretchedTileKeepsItsLastColumns) {
  std::vector<U8> src(256);
  for (int x = 0; x < 256; x++) src[x] = (U8)x;
  std::vector<U8> quads(1024);
  for (int i = 0; i < 256; i++) quads[4 * i] = (U8)i, quads[4 * i + 1] = 0x40, quads[4 * i + 2] = 0x80;
  for (int w : {747, 300, 257, 255, 100}) {
    Picture8 out(w, 1);
    PaletteClear(&out.b.palette);  // room for all 256 colours
    StretchVDBits(&out.b, 0, 0, w, 1, 0, 0, 256, 1, src.data(), 1, 256, 256, quads.data());
    // The source column each destination pixel shows (its blue).
    std::vector<int> shown;
    for (int x = 0; x < w; x++) shown.push_back(out.b.palette.colors[out.At(x, 0)].ucBlue);
    EXPECT_EQ(shown.front(), 256 / (2 * w)) << w << ": the source pixel under the first one's middle";
    EXPECT_EQ(shown.back(), w >= 256 ? 255 : (2 * w - 1) * 256 / (2 * w)) << w << ": the tile's last column";
    for (int x = 1; x < w; x++) EXPECT_LE(shown[x] - shown[x - 1], w >= 256 ? 1 : 3) << w << " at " << x;
  }
}

// Transparency, clipping at every edge and a full target palette.
TEST_F(Bitmaps, StretchCopiesClipAndLeaveOutTheTransparentColour) {
  const U8 src[4] = {0, 1, 1, 0};  // 2 x 2, bottom row first
  U8 quads[8] = {0xFF, 0xFF, 0xFF, 0, 0x00, 0x00, 0xFF, 0};  // white, red
  Picture8 out(6, 6);
  for (U8& v : out.px) v = 0;
  // 2 x 2 to 4 x 4 at (-2, 3): only its right half and its top three
  // rows land.
  TransparentStretchVDBits(&out.b, -2, 3, 4, 4, 0, 0, 2, 2, src, 2, 2, 2, quads, 1, 0xFFFFFF);
  int red = 0, other = 0;
  for (int y = 0; y < 6; y++)
    for (int x = 0; x < 6; x++) {
      const U8 v = out.At(x, y);
      if (v == 0) continue;
      if (out.b.palette.colors[v].ucRed == 0xFF && out.b.palette.colors[v].ucBlue == 0) {
        red++;
        EXPECT_LT(x, 2);
        EXPECT_GE(y, 3);
      } else {
        other++;
      }
    }
  EXPECT_EQ(red, 2) << "the source's bottom-right pixel, twice as large, cut at the bottom";
  EXPECT_EQ(other, 0) << "white is transparent";
  // A target palette full of other colours: the red is not written.
  Picture8 full(4, 4);
  for (int i = 1; i < 256; i++) {
    int k = 0;
    PaletteColorAdd(&full.b.palette, ClRgb(i, 0x80, i), &k);
  }
  ASSERT_EQ(full.b.palette.nColorCount, 256);
  StretchVDBits(&full.b, 0, 0, 4, 4, 0, 0, 2, 2, src, 2, 2, 2, quads);
  for (U8 v : full.px) EXPECT_EQ(v, 0);
}

TEST_F(Bitmaps, TheFontListAndItsFonts) {
  WriteSet();
  Put("fonts.txt", "14 ,a14.fnt\r\n18 ,a18.fnt\r\n");
  Put("a14.fnt", SolidFont({{'A', 4, 5}, {'B', 6, 5}}));
  Put("a18.fnt", SolidFont({{'A', 5, 7}}));
  TextImages t;
  ASSERT_EQ(TextImagesInit(&t, Folder().c_str(), 14), clError_Success);
  EXPECT_EQ(t.nList, 2);
  EXPECT_EQ(t.u8Size, 14);
  ASSERT_NE(ClGlyph(&t, 'B'), nullptr);
  EXPECT_EQ(ClGlyph(&t, 'B')->nWidth, 6);
  EXPECT_EQ(ClGlyph(&t, 'C'), nullptr);
  EXPECT_EQ(TextChangeFontSize(&t, Folder().c_str(), 18), clError_Success);
  EXPECT_EQ(ClGlyph(&t, 'B'), nullptr);
  EXPECT_EQ(TextChangeFontSize(&t, Folder().c_str(), 16), clError_FontFileMissing);
  EXPECT_FALSE(TextImagesAreValid(&t));
  TextImagesDestroy(&t);
  struct Case {
    std::string list;
    ClError e;
    int listed;
  } cases[] = {
      {"", clError_FontFileEmpty, 0},
      {"14 ,a14.fnt\r\n18 ," + std::string(127, 'f') + "\r\n", clError_Success, 2},  // names of 127 characters at most
      {"14 ,a14.fnt\r\n18 ," + std::string(128, 'f') + "\r\n", clError_Success, 1},
      {"14 a14.fnt\r\n", clError_FontFileInvalid, 0},
      {"14 ,a14.fnt\r\n18 ,../a18.fnt\r\n", clError_Success, 1},  // a name that leaves the folder
      {"14 ,a14.fnt\r\n18 ,/etc/a18.fnt\r\n", clError_Success, 1},
      {"16 ,a14.fnt\r\n", clError_FontFileMissing, 0},
      {"14 ,nothere.fnt\r\n", clError_FontFileIo, 0},
  };
  for (const Case& c : cases) {
    Put("fonts.txt", c.list);
    TextImages u;
    EXPECT_EQ(TextImagesInit(&u, Folder().c_str(), 14), c.e) << c.list;
    if (c.e == clError_Success) EXPECT_EQ(u.nList, c.listed) << c.list;
    TextImagesDestroy(&u);
  }
  std::filesystem::remove(Folder() + "fonts.txt");
  TextImages u;
  EXPECT_EQ(TextImagesInit(&u, Folder().c_str(), 14), clError_FontFileIo);
  // A glyph whose offset lies outside the glyph data is left out.
  Put("fonts.txt", "14 ,a14.fnt\r\n");
  Put("a14.fnt", SolidFont({{'A', 4, 5}, {'B', 6, 5}}, 'B'));
  ASSERT_EQ(TextImagesInit(&u, Folder().c_str(), 14), clError_Success);
  EXPECT_NE(ClGlyph(&u, 'A'), nullptr);
  EXPECT_EQ(ClGlyph(&u, 'B'), nullptr);
  TextImagesDestroy(&u);
  EXPECT_EQ(ClHeapUnitsAllocated(), 0u);
}

// Two lines centred at x = 100: each starts at 100 less half the widest
// line; the halo lies one pixel round the ink.
TEST_F(Bitmaps, TextsAreCentredOnTheirWidestLineWithAHalo) {
  WriteSet();
  Put("fonts.txt", "14 ,a14.fnt\r\n");
  Put("a14.fnt", SolidFont({{'A', 4, 5}, {'B', 6, 5}}));
  TextImages t;
  ASSERT_EQ(TextImagesInit(&t, Folder().c_str(), 14), clError_Success);
  Picture8 out(200, 60);
  ASSERT_EQ(TextRender(&t, &out.b, "AB\nA", 4, 1, 100, 30, 0, 0, 0x0000FF, 0x00FF00), 1);
  int k = 0;
  PaletteColorAdd(&out.b.palette, 0x0000FF, &k);
  const U8 ink = (U8)k;
  PaletteColorAdd(&out.b.palette, 0x00FF00, &k);
  const U8 halo = (U8)k;
  // Widest line 10 pixels: both lines start at 95; 10 rows from y 25.
  for (int y = 25; y < 35; y++) {
    EXPECT_EQ(out.At(95, y), ink) << y;
    EXPECT_EQ(out.At(94, y), halo) << y;
  }
  EXPECT_EQ(out.At(104, 27), ink) << "the first line is 10 wide";
  EXPECT_EQ(out.At(105, 27), halo);
  EXPECT_EQ(out.At(98, 32), ink) << "the second line is 4 wide";
  EXPECT_EQ(out.At(99, 32), halo);
  EXPECT_EQ(out.At(100, 24), halo) << "above the first row";
  EXPECT_EQ(out.At(100, 23), 0);
  // Turned by 90 degrees about the pen: the first row runs upwards.
  Picture8 turned(200, 60);
  ASSERT_EQ(TextRender(&t, &turned.b, "A", 1, 0, 100, 30, 90, 0, 0x0000FF, -1), 1);
  int i = 0;
  PaletteColorAdd(&turned.b.palette, 0x0000FF, &i);
  // (The pen: x 100, y 30 less half the height of 5.)
  EXPECT_EQ(turned.At(100, 28), (U8)i) << "the pen";
  EXPECT_EQ(turned.At(100, 25), (U8)i) << "the glyph's top row, three pixels up";
  EXPECT_EQ(turned.At(100, 24), 0);
  EXPECT_EQ(turned.At(104, 28), (U8)i) << "its rows go right";
  EXPECT_EQ(turned.At(99, 28), 0);
  TextImagesDestroy(&t);
}
