// Bitmap fonts: the generated catalogue against its metrics, drawing one
// character and strings, measuring, and the language's font set.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "graphics/g_truetype.h"
#include "graphics/u_fonts.h"
#include "graphics_test.h"
#include "pelvar_test.h"

using namespace gtest_graphics;

namespace {

// One expected row of the catalogue. The glyphs field counts the non-null entries among a font's
// 256 byte codes, and maxWidth must be reached exactly by some glyph, so it is not merely an upper
// bound.
struct METRICS {
  const char* pcName;
  const FONT_DEF* pFont;
  U32 height, ascender, descender, maxWidth, spacing, glyphs;
};

// Every font with the metrics and glyph count it must have.
const METRICS kFonts[] = {
    {"f7x10", f7x10_font_def_ptr, 10, 0, 0, 9, 1, 19},
    {"f9x14", f9x14_font_def_ptr, 14, 0, 0, 12, 1, 19},
    {"f13x19", f13x19_font_def_ptr, 19, 0, 0, 18, 1, 18},
    {"f15x21", f15x21_font_def_ptr, 33, 6, 6, 26, 2, 91},
    {"f16x26", f16x26_font_def_ptr, 26, 0, 0, 19, 0, 19},
    {"f18x32", f18x32_font_def_ptr, 32, 0, 0, 18, 2, 24},
    {"f21x33", f21x33_font_def_ptr, 33, 0, 0, 26, 0, 19},
    {"f22x32", f22x32_font_def_ptr, 32, 0, 0, 26, 0, 19},
    {"f34x62", f34x62_font_def_ptr, 64, 3, 0, 35, 2, 18},
    {"f29x44", f29x44_font_def_ptr, 45, 1, 0, 31, 2, 19},
    {"f25x44", f25x44_font_def_ptr, 46, 2, 0, 25, 2, 18},
    {"f32x48", f32x48_font_def_ptr, 48, 0, 0, 36, 3, 18},
    {"f40x60", f40x60_font_def_ptr, 66, 0, 0, 49, 0, 19},
    {"f40x71", f40x71_font_def_ptr, 71, 0, 0, 40, 2, 18},
    {"f44x76", f44x76_font_def_ptr, 77, 1, 0, 45, 2, 18},
    {"f18x27", f18x27_font_def_ptr, 33, 3, 3, 21, 2, 19},
    {"a24x37", a24x37_font_def_ptr, 43, 3, 3, 29, 2, 18},
    {"a42x66", a42x66_font_def_ptr, 72, 3, 3, 48, 0, 18},
    {"f58x88", f58x88_font_def_ptr, 88, 0, 0, 63, 2, 18},
    {"a58x88", a58x88_font_def_ptr, 94, 3, 3, 63, 2, 18},
    {"a87x133", a87x133_font_def_ptr, 139, 3, 3, 97, 3, 18},
    {"myriad_9x14", myriad_9x14_font_def_ptr, 20, 3, 3, 12, 0, 20},
    {"myriad_15x21", myriad_15x21_font_def_ptr, 27, 3, 3, 18, 0, 19},
    {"myriad_21x33", myriad_21x33_font_def_ptr, 39, 3, 3, 26, 0, 19},
    {"myriad_22x32", myriad_22x32_font_def_ptr, 32, 0, 0, 26, 0, 19},
    {"myriad_29x44", myriad_29x44_font_def_ptr, 50, 3, 3, 34, 0, 19},
    {"myriad_42x66", myriad_42x66_font_def_ptr, 72, 3, 3, 49, 4, 18},
    {"a14x21", a14x21_font_def_ptr, 34, 7, 6, 19, 2, 90},
    {"myr33x44", myr33x44_font_def_ptr, 46, 1, 1, 29, 2, 18},
    {"a34x53", a34x53_font_def_ptr, 53, 1, 0, 37, 2, 18},
    {"a38x60", a38x60_font_def_ptr, 60, 0, 0, 40, 2, 18},
    {"f17x21", f17x21_font_def_ptr, 25, 1, 1, 16, 2, 18},
    {"f21x38", f21x38_font_def_ptr, 38, 0, 0, 22, 2, 18},
    {"f31x57", f31x57_font_def_ptr, 57, 0, 0, 32, 2, 18},
    {"a29x44", a29x44_font_def_ptr, 45, 1, 0, 31, 2, 18},
    {"f13x19a", f13x19a_font_def_ptr, 19, 0, 0, 14, 2, 18},
    {"f19x30", f19x30_font_def_ptr, 30, 1, 0, 19, 2, 18},
    {"pelvar_6x11short", pelvar_6x11short_font_def_ptr, 17, 3, 3, 11, 2, 90},
    {"f65x133", f65x133_font_def_ptr, 118, 1, 1, 67, 2, 18},
    {"a15x25", a15x25_font_def_ptr, 40, 7, 8, 29, 2, 245},
    {"atwentfourfourthreegreek", atwentfourfourthreegreek_font_def_ptr, 68, 12, 14, 50, 2, 245},
    {"atwentfourfourthreeRUS", atwentfourfourthreeRUS_font_def_ptr, 66, 12, 12, 50, 2, 229},
    {"aonehunsixteenonehunsixnine", aonehunsixteenonehunsixnine_font_def_ptr, 173, 1, 4, 117, 2, 18},
    {"aonehuntwentfiveonehuneightone", aonehuntwentfiveonehuneightone_font_def_ptr, 182, 1, 3, 125, 2, 18},
    {"pelvar_9x13", &pelvar_9x13_font_def, 21, 4, 4, 17, 2, 245},
    {"pelvar_9x13_Cro_Rus", &pelvar_9x13_Cro_Rus_font_def, 21, 4, 4, 17, 2, 229},
    {"pelvar_11x14", &pelvar_11x14_font_def, 22, 4, 4, 18, 2, 245},
    {"pelvar_11x14_Cro_Rus", &pelvar_11x14_Cro_Rus_font_def, 22, 4, 4, 18, 2, 229},
    {"pelvar_16x17", &pelvar_16x17_font_def, 27, 5, 5, 22, 2, 245},
    {"pelvar_16x17_Cro_Rus", &pelvar_16x17_Cro_Rus_font_def, 27, 5, 5, 22, 2, 229},
};

// A hand-made font of height 6, descender 2: 'A' is 3 columns wide with a
// full first column, 'W' 9 wide (two bytes a row) with only column 8 set in
// its top row, space 4 wide and blank; no other glyphs.
const U8 kGlyphA[6] = {0xE0, 0xA0, 0xE0, 0x80, 0x80, 0x80};
// Nine columns need (9 + 7) / 8 = 2 bytes a row, so six rows take 12 bytes. The leftmost column is
// a byte's top bit, which makes 0x80 in the second byte column 8.
const U8 kGlyphW[12] = {0x00, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const U8 kGlyphSpace[6] = {0, 0, 0, 0, 0, 0};
const CHAR_DESC kDescA = {kGlyphA, 3};
const CHAR_DESC kDescW = {kGlyphW, 9};
const CHAR_DESC kDescSpace = {kGlyphSpace, 4};

// The font points at the table inside the same object. A copy would still point at the table of
// the object it was copied from, so the tests build one in place and pass the address of its font.
struct TinyFont {
  const CHAR_DESC* table[256] = {};
  FONT_DEF font;
  TinyFont() {
    table['A'] = &kDescA;
    table['W'] = &kDescW;
    table[' '] = &kDescSpace;
    font.ppCharDesc = table;
    // Height counts all the rows, with the ascender and descender included: 6 - 1 - 2 leaves the
    // core height of 3 that FontMeasure expects.
    font.u32Height = 6;
    font.u32Ascender = 1;
    font.u32Descender = 2;
    font.u32MaxWidth = 9;
    font.u32InterCharSpacing = 1;
  }
};

}  // namespace

// The table and the catalogue are checked both ways: each row against its font, and the number of
// rows against the catalogue's count, so a font added to the catalogue without a row here fails.
TEST(FontCatalogue, EveryFontHasItsMetricsAndGlyphSet) {
  EXPECT_EQ(G_FONTS_u32CatalogueCount, sizeof kFonts / sizeof kFonts[0]);
  for (const METRICS& m : kFonts) {
    // The rows share the same checks, so the trace puts the font's name on each failure.
    SCOPED_TRACE(m.pcName);
    ASSERT_NE(m.pFont, nullptr);
    const FONT_DEF* f = m.pFont;
    EXPECT_EQ(f->u32Height, m.height);
    EXPECT_EQ(f->u32Ascender, m.ascender);
    EXPECT_EQ(f->u32Descender, m.descender);
    EXPECT_EQ(f->u32MaxWidth, m.maxWidth);
    EXPECT_EQ(f->u32InterCharSpacing, m.spacing);
    ASSERT_NE(f->ppCharDesc, nullptr);
    // Both values are worked out again from the glyph table instead of being read from the font.
    // For f7x10 the scan must find 19 glyphs, the widest of them 9 columns.
    U32 glyphs = 0, widest = 0;
    for (int b = 0; b < 256; b++) {
      const CHAR_DESC* c = f->ppCharDesc[b];
      // A null entry means that the font has no glyph for that byte. It is allowed, but it must
      // not be counted.
      if (c == nullptr) continue;
      glyphs++;
      widest = std::max(widest, c->u32Width);
      ASSERT_NE(c->pBuffer, nullptr);
      EXPECT_GT(c->u32Width, 0u) << "byte " << b;
    }
    EXPECT_EQ(glyphs, m.glyphs);
    EXPECT_EQ(widest, m.maxWidth);
    // The digit fonts carry the readout characters, the degree sign included.
    for (BYTE b : {(BYTE)'0', (BYTE)'9', (BYTE)'.', (BYTE)':', (BYTE)' ', (BYTE)186})
      EXPECT_NE(f->ppCharDesc[b], nullptr) << "byte " << (int)b;
  }
}

TEST(FontCatalogue, TheTwoSetsHoldTheLettersOfTheirLanguages) {
  // A letter of each set exists where the other set puts another one: 0x84
  // (Polish A with ogonek) only in the Latin set's use, 0xA9 is a Greek
  // letter in the Latin set and the Cyrillic Ya in the Croatian/Russian one.
  for (const FONT_DEF* f : {&pelvar_9x13_font_def, &pelvar_11x14_font_def, &pelvar_16x17_font_def}) {
    EXPECT_NE(f->ppCharDesc[0x84], nullptr);
    EXPECT_NE(f->ppCharDesc[0x13], nullptr);  // Czech z with caron
    // Together with 0x13 below, this shows that control codes are ordinary table positions: a set
    // may give one a letter or leave it empty.
    EXPECT_EQ(f->ppCharDesc[0x0A], nullptr);  // no line feed
  }
  for (const FONT_DEF* f : {&pelvar_9x13_Cro_Rus_font_def, &pelvar_11x14_Cro_Rus_font_def,
                            &pelvar_16x17_Cro_Rus_font_def}) {
    EXPECT_NE(f->ppCharDesc[0xF9], nullptr);  // Cyrillic ya
    // 0x13 has a glyph in the three fonts above and none in these, so a table built from the wrong
    // set is noticed.
    EXPECT_EQ(f->ppCharDesc[0x13], nullptr);
  }
  // The glyphs of one byte differ between the sets where the letter differs.
  const CHAR_DESC* latin = pelvar_16x17_font_def.ppCharDesc[0xA9];
  const CHAR_DESC* cyrillic = pelvar_16x17_Cro_Rus_font_def.ppCharDesc[0xA9];
  // Rows are padded to whole bytes and both 16x17 fonts are 27 rows high. A glyph 12 columns wide,
  // for example, takes 2 bytes a row and 54 in all.
  const size_t bytes = 27 * ((latin->u32Width + 7) / 8);
  // The size comes from the Latin glyph alone. Because || stops at differing widths, memcmp runs
  // only when both glyphs have the same size, and it cannot read past the narrower one.
  EXPECT_TRUE(latin->u32Width != cyrillic->u32Width || std::memcmp(latin->pBuffer, cyrillic->pBuffer, bytes) != 0);
}

TEST(FontPut, GlyphRowsLandFromTheBaselineUpAndDescendersBelow) {
  TinyFont tiny;
  TestBitmap bmp(12, 10);
  // The anchor's y is the lowest row above the descender, and y grows upwards while glyph rows are
  // stored from the top down. The picture's first line is therefore y = 9.
  const POINT anchor = {2, 4};
  G_FONTS_vPut(bmp.get(), WHITE, &anchor, &tiny.font, 'A');
  // Row i lands on y = 4 + (6 - 2 - 1) - i: rows 0..5 on 7..2; the last two
  // rows (the descender) lie below the anchor's row 4.
  EXPECT_EQ(sPicture(bmp.get(), BLACK, WHITE),
            "............\n"
            "............\n"
            "..###.......\n"
            "..#.#.......\n"
            "..###.......\n"
            "..#.........\n"
            "..#.........\n"
            "..#.........\n"
            "............\n"
            "............\n");
}

TEST(FontPut, AGlyphOfWidthNineUsesTwoBytesARow) {
  TinyFont tiny;
  TestBitmap bmp(12, 8);
  const POINT anchor = {0, 2};
  G_FONTS_vPut(bmp.get(), WHITE, &anchor, &tiny.font, 'W');
  // If rows were read as one byte each, the 0x80 would be taken for row 1, column 0, and would
  // land on (0, 4) instead.
  EXPECT_EQ(bmp.countNot(BLACK), 1);
  // The top row lies 6 - 2 - 1 = 3 above the anchor's row 2, at y = 5.
  EXPECT_EQ(bmp.at(8, 2 + 3), WHITE);
}

TEST(FontPut, MissingGlyphDrawsASquareOnTheBaseline) {
  TinyFont tiny;
  TestBitmap bmp(12, 10);
  POINT anchor = {1, 3};
  // The table has no entry for 'x'. The string call moves the anchor it is given, so this one is
  // not const.
  G_STRING_vPut(bmp.get(), WHITE, &anchor, &tiny.font, "x");
  // A filled square of height - 1 = 5 standing on row 3, advance 6.
  EXPECT_EQ(bmp.countNot(BLACK), 25);
  EXPECT_EQ(bmp.at(1, 3), WHITE);
  EXPECT_EQ(bmp.at(5, 7), WHITE);
  // The square covers columns 1 to 5 and rows 3 to 7. This pixel is just right of it, and the next
  // one checked is just below it.
  EXPECT_EQ(bmp.at(6, 7), BLACK);
  EXPECT_EQ(bmp.at(1, 2), BLACK);
  EXPECT_EQ(anchor.x, 7);
  // The measured width must equal the advance used in drawing, 7 - 1 = 6, or measured text would
  // not match drawn text where a glyph is missing.
  EXPECT_EQ(G_FONTS_u32GetWidth(&tiny.font, 'x'), 6u);
}

TEST(FontPut, FontWithoutGlyphTableDrawsASixPixelBox) {
  // Zeroed, so ppCharDesc is null. The height of 20 shows that the box does not depend on it: a
  // square of height - 1 would fill 8 x 9 = 72 pixels of this bitmap, not 36.
  FONT_DEF none = {};
  none.u32Height = 20;
  TestBitmap bmp(10, 10);
  const POINT anchor = {2, 1};
  G_FONTS_vPut(bmp.get(), WHITE, &anchor, &none, 'A');
  EXPECT_EQ(bmp.countNot(BLACK), 36);
  EXPECT_EQ(bmp.at(2, 1), WHITE);
  EXPECT_EQ(bmp.at(7, 6), WHITE);
  EXPECT_EQ(G_FONTS_u32GetWidth(&none, 'A'), 6u);
}

TEST(FontPut, OnlySetPixelsAreDrawnAndTheClipHolds) {
  TinyFont tiny;
  TestBitmap bmp(6, 6, RED);
  // The clip limit is inclusive: column 3 is still drawn and column 4 is not.
  bmp->s32ClipRight = 3;
  const POINT anchor = {2, 2};
  G_FONTS_vPut(bmp.get(), WHITE, &anchor, &tiny.font, 'A');
  // Columns 2 and 3 of the glyph's pixels only; the rest keeps its colour.
  EXPECT_EQ(bmp.at(4, 5), RED);  // right column of the top row: clipped
  EXPECT_EQ(bmp.at(3, 4), RED);  // the hole of the A: not a set pixel
  EXPECT_EQ(bmp.at(2, 5), WHITE);
  // The glyph's rows set 3 + 2 + 3 + 1 + 1 + 1 = 11 pixels. Three of them fall in column 4, which
  // leaves 8.
  EXPECT_EQ(bmp.count(WHITE), 8);  // 9 set pixels less the one right of the clip
}

TEST(FontMeasure, WidthsAndMetricsAndNullFonts) {
  TinyFont tiny;
  EXPECT_EQ(G_FONTS_u32GetWidth(&tiny.font, 'A'), 3u);
  EXPECT_EQ(G_FONTS_u32GetWidth(nullptr, 'A'), 0u);
  EXPECT_EQ(G_FONTS_u32GetHeight(&tiny.font), 6u);
  EXPECT_EQ(G_FONTS_u32GetAscenderHeight(&tiny.font), 1u);
  EXPECT_EQ(G_FONTS_u32GetDescenderHeight(&tiny.font), 2u);
  EXPECT_EQ(G_FONTS_u32GetCoreHeight(&tiny.font), 3u);
  EXPECT_EQ(G_FONTS_u32GetMaxWidth(&tiny.font), 9u);
  EXPECT_EQ(G_FONTS_u32GetInterCharSpacing(&tiny.font), 1u);
  // Each of these takes just the font, so one loop can check that measuring a null font gives 0.
  // Drawing with one is fatal instead, as FontDeathTest shows.
  for (U32 (*f)(const FONT_DEF*) : {G_FONTS_u32GetHeight, G_FONTS_u32GetAscenderHeight,
                                    G_FONTS_u32GetDescenderHeight, G_FONTS_u32GetCoreHeight, G_FONTS_u32GetMaxWidth,
                                    G_FONTS_u32GetInterCharSpacing, G_STRING_u32GetHeight})
    EXPECT_EQ(f(nullptr), 0u);
  // The width is the plain sum of the glyph widths, 16. The font's spacing of 1 is not added
  // between characters.
  EXPECT_EQ(G_STRING_u32GetWidth(&tiny.font, "A W"), 3u + 4u + 9u);
  EXPECT_EQ(G_STRING_u32GetWidth(&tiny.font, (const BYTE*)nullptr), 0u);
  EXPECT_EQ(G_STRING_u32GetHeight(&tiny.font), 6u);
}

TEST(FontString, TheAnchorEndsAfterTheLastCharacter) {
  TinyFont tiny;
  TestBitmap bmp(40, 10);
  POINT anchor = {10, 3};
  G_STRING_vPut(bmp.get(), WHITE, &anchor, &tiny.font, "AW");
  // The advance follows the same rule as the measured width: 3 + 9, with no spacing added.
  EXPECT_EQ(anchor.x, 10 + 3 + 9);
  EXPECT_EQ(anchor.y, 3);
  // A null string draws nothing and leaves the anchor.
  G_STRING_vPut(bmp.get(), RED, &anchor, &tiny.font, (const BYTE*)nullptr);
  EXPECT_EQ(anchor.x, 22);
  EXPECT_EQ(bmp.count(RED), 0);
}

TEST(FontString, StandardFontTextIsDrawnInsideItsRows) {
  // A text of every glyph of a standard font stays within its height around
  // the baseline.
  for (const FONT_DEF* f : {&pelvar_9x13_font_def, &pelvar_16x17_Cro_Rus_font_def, a15x25_font_def_ptr}) {
    std::string text;
    // Byte 0 is left out because it would end the string.
    for (int b = 1; b < 256; b++)
      if (f->ppCharDesc[b]) text += (char)b;
    const U32 width = G_STRING_u32GetWidth(f, text.c_str());
    TestBitmap bmp(width + 4, f->u32Height + 20);
    // The lowest glyph row lies u32Descender below the anchor, so this puts it on y = 10. For
    // pelvar_9x13, with height 21 and descender 4, the anchor is 14 and the glyphs may use rows 10
    // to 30 of 41. The ten spare rows on each side catch pixels that stray.
    POINT anchor = {2, 10 + (PIXEL)f->u32Descender};
    G_STRING_vPut(bmp.get(), WHITE, &anchor, f, text.c_str());
    EXPECT_EQ(anchor.x, (PIXEL)(2 + width));
    int outside = 0;
    for (S32 y = 0; y < bmp->pixels_high; y++)
      for (S32 x = 0; x < bmp->pixels_wide; x++)
        if (bmp.at(x, y) == WHITE && (y < 10 || y >= 10 + (S32)f->u32Height)) outside++;
    EXPECT_EQ(outside, 0);
    // Without this, a call that drew nothing would pass the check for pixels outside the rows.
    EXPECT_GT(bmp.count(WHITE), (int)text.size());
  }
}

TEST(FontDeathTest, BadPointerIsFatal) {
  pelvar_test_base();
  TinyFont tiny;
  TestBitmap bmp(4, 4);
  const POINT anchor = {0, 0};
  // EXPECT_EXIT runs the statement in a child process and matches its pattern against stderr only.
  // dup2 sends the child's stdout there too, so the message is found on either stream, and the
  // test's own output is untouched.
  EXPECT_EXIT((dup2(2, 1), G_FONTS_vPut(bmp.get(), WHITE, nullptr, &tiny.font, 'A')), ::testing::ExitedWithCode(10),
              "G_FONTS_vPut received bad pointer");
  EXPECT_EXIT((dup2(2, 1), G_FONTS_vPut(bmp.get(), WHITE, &anchor, nullptr, 'A')), ::testing::ExitedWithCode(10),
              "G_FONTS_vPut received bad pointer");
}

TEST(FontSet, TheLanguageChoosesTheSet) {
  // Comes first because the loop also reads the current TrueType map.
  ASSERT_TRUE(G_TRUETYPE_bInit());
  struct {
    LANGUAGE lang;
    bool bCyrillic;
  } const cases[] = {{LANGUAGE_RUSSIAN, true}, {LANGUAGE_GREEK, false},    {LANGUAGE_CROATIAN, true},
                     {LANGUAGE_ENGLISH, false}, {LANGUAGE_BULGARIAN, true}, {LANGUAGE_TURKISH, false},
                     {(LANGUAGE)22, false},     {(LANGUAGE)-1, false}};
  // The first six cases alternate between the sets, so a call that left the previous set in place
  // would fail. The values 22 and -1 must give the same set as English.
  for (const auto& c : cases) {
    U_FONTS_vSelectFontSet(c.lang);
    SCOPED_TRACE((int)c.lang);
    EXPECT_EQ(std_9x13_font_def_ptr, c.bCyrillic ? &pelvar_9x13_Cro_Rus_font_def : &pelvar_9x13_font_def);
    EXPECT_EQ(std_11x14_font_def_ptr, c.bCyrillic ? &pelvar_11x14_Cro_Rus_font_def : &pelvar_11x14_font_def);
    EXPECT_EQ(std_16x17_font_def_ptr, c.bCyrillic ? &pelvar_16x17_Cro_Rus_font_def : &pelvar_16x17_font_def);
    // The bitmap fonts and the TrueType map must switch together, or the two kinds of text would
    // read the same byte as different letters.
    EXPECT_EQ(G_TRUETYPE_nCurrentMap(), c.bCyrillic ? 1 : 0);
  }
  int n2 = 0;
  for (FONT_SET s : g_eFontSet) n2 += s == FONT_SET_2;
  // As many entries as there are Cyrillic cases above, so another entry moved to FONT_SET_2 fails
  // here even if no case names its language.
  EXPECT_EQ(n2, 3);
}
