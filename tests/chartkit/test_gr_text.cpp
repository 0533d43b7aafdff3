// Text and the built-in fonts: the glyph set of each font (the listed codes
// have ink, every other code is blank; the codes above 127 are checked to be
// Windows-1252 characters by iconv), placement and pen advance on both
// paths, zoom, the four glyph directions, printing backwards, clipping,
// the background, the string sizes and the inclined-baseline advance.
#include <gtest/gtest.h>

#include <stdio.h>

#include <set>
#include <string>

#include "chartkit/fnt_marovia.h"
#include "gr_surface.h"

namespace {

FONT g_textFonts[3];

struct TextFonts {
  TextFonts() {
    EXPECT_EQ(fnt_INIT_Marovia06x09(&g_textFonts[0]), 0);
    EXPECT_EQ(fnt_INIT_Marovia06x11(&g_textFonts[1]), 0);
    EXPECT_EQ(fnt_INIT_Marovia09x15(&g_textFonts[2]), 0);
    for (int i = 0; i < 3; i++) gr_AddFont(&g_textFonts[i], i);
  }
};

// A palette whose entry 0, the glyph background, is 0x0001.
struct TextPalette {
  U16 entries[16] = {0x0001};
  const U16* saved = gr_pGetColorPalette();
  TextPalette() { gr_SetColorPalette(entries); }
  ~TextPalette() { gr_SetColorPalette(saved); }
};

constexpr U16 INK = 0xF800, BACK = 0x0001, EMPTY = 0x2222;

std::set<int> ListedCodes(int font) {
  std::set<int> s;
  if (font == 0) {
    s = {43, 45, 46, 127};
    for (int c = 48; c <= 58; c++) s.insert(c);
    return s;
  }
  s = {24, 25, 130, 138, 140, 154, 156, 161, 162, 163, 164, 165, 167, 169, 176, 177, 181, 182};
  for (int c = 33; c <= 127; c++) s.insert(c);
  for (int c = 191; c <= 255; c++) s.insert(c);
  return s;
}

// Whether iconv reads the byte as a Windows-1252 character.
bool IsCp1252(int code) {
  char cmd[96];
  snprintf(cmd, sizeof cmd, "printf '\\%03o' | iconv -f CP1252 -t UTF-8 >/dev/null 2>&1", code);
  return system(cmd) == 0;
}

bool GlyphHasInk(const FONT& f, int code) {
  const UCHAR* o = f.TablePtr + 4 * code;
  const U32 off = o[0] | o[1] << 8 | o[2] << 16 | (U32)o[3] << 24;
  for (SINT b = 1; b < f.BlockSize; b++)
    if (f.TablePtr[off + b] != 0) return true;
  return false;
}

// A surface with the font selected, the ink colour direct and the pen at
// public (x, y).
struct TextPage : GrSurface {
  TextPage(SINT w, SINT h, SINT font, SINT x, SINT y) : GrSurface(w, h, 0x22222222u) {
    gr_SetFontType(&gc, font);
    gr_SetColor(&gc, (SINT)(0x80000000u | INK));
    gr_SetAbsPenPos(&gc, x, y);
  }
  PIXELPOS Pen() const {
    PIXELPOS p;
    gr_GetLogicPosition(&gc, &p);
    return p;
  }
};

}  // namespace

TEST(GrText, EachFontHasInkForExactlyItsListedCodes) {
  TextFonts fonts;
  const SINT width[] = {6, 6, 9}, height[] = {9, 11, 15}, block[] = {10, 12, 31}, descender[] = {2, 2, 3};
  const char* names[] = {"Marovia06x09", "Marovia06x11", "Marovia09x15"};
  for (int i = 0; i < 3; i++) {
    const FONT& f = g_textFonts[i];
    EXPECT_STREQ(reinterpret_cast<const char*>(f.FontDescr), names[i]);
    EXPECT_EQ(f.PixWidth, width[i]);
    EXPECT_EQ(f.PixHeight, height[i]);
    EXPECT_EQ(f.BlockSize, block[i]);
    EXPECT_EQ(f.Descender, descender[i]);
    EXPECT_EQ(gr_GetFontWidth(i), width[i]);
    EXPECT_EQ(gr_GetFontHeight(i), height[i]);
    EXPECT_EQ(gr_GetFontDescender(i), descender[i]);
    // The table's layout: the marker word, the blank record at 1028.
    EXPECT_EQ(f.TablePtr[1024] & f.TablePtr[1025] & f.TablePtr[1026] & f.TablePtr[1027], 0xFF);
    const std::set<int> listed = ListedCodes(i);
    for (int code = 0; code < 256; code++) {
      const UCHAR* o = f.TablePtr + 4 * code;
      const U32 off = o[0] | o[1] << 8 | o[2] << 16 | (U32)o[3] << 24;
      EXPECT_EQ(f.TablePtr[off], width[i]) << names[i] << " code " << code << ": every glyph is full width";
      EXPECT_EQ(GlyphHasInk(f, code), listed.count(code) == 1) << names[i] << " code " << code;
      if (listed.count(code) == 0) {
        EXPECT_EQ(off, 1028u) << names[i] << " code " << code;
      }
    }
  }
  for (int code : ListedCodes(1)) {
    if (code >= 128) {
      EXPECT_TRUE(IsCp1252(code)) << code;
    }
  }
  for (int code : {129, 141, 143, 144, 157}) EXPECT_FALSE(IsCp1252(code)) << "iconv judges " << code;
  EXPECT_EQ(fnt_INIT_Marovia06x11(nullptr), 1);
}

TEST(GrText, TwelveInTheSmallFontOnTheFastPath) {
  TextFonts fonts;
  TextPalette pal;
  TextPage p(40, 40, 0, 10, 20);
  EXPECT_EQ(gr_PrintString(&p.gc, "12"), ERR_SUCCESS);
  EXPECT_EQ(p.Pen().px, 22);
  EXPECT_EQ(p.Pen().py, 20);
  int ink = 0;
  for (SINT y = 0; y < 40; y++) {
    for (SINT x = 0; x < 40; x++) {
      const bool cell = x >= 10 && x <= 21 && y >= 20 && y <= 28;
      const U16 v = p.At(x, y);
      if (!cell) {
        EXPECT_EQ(v, EMPTY) << x << "," << y;
        continue;
      }
      EXPECT_TRUE(v == INK || v == BACK) << x << "," << y;
      ink += v == INK;
    }
  }
  EXPECT_GT(ink, 10);
  // The glyph of the 1 and of the 2 differ, and printing on continues the text.
  bool differ = false;
  for (SINT y = 20; y <= 28; y++)
    for (SINT x = 0; x < 6; x++) differ |= p.At(10 + x, y) != p.At(16 + x, y);
  EXPECT_TRUE(differ);
  EXPECT_EQ(gr_PrintString(&p.gc, "."), ERR_SUCCESS);
  EXPECT_EQ(p.Pen().px, 28);
  // A code without a glyph in this font prints a blank cell of full width.
  TextPage q(40, 40, 0, 0, 0);
  EXPECT_EQ(gr_PrintString(&q.gc, "A"), ERR_SUCCESS);
  EXPECT_EQ(q.Pen().px, 6);
  for (SINT y = 0; y <= 8; y++)
    for (SINT x = 0; x < 6; x++) EXPECT_EQ(q.At(x, y), BACK);
  // Transparent: the background is left.
  TextPage t(40, 40, 0, 10, 20);
  t.gc.transpflag = 1;
  gr_PrintString(&t.gc, "12");
  for (SINT y = 20; y <= 28; y++)
    for (SINT x = 10; x <= 21; x++) EXPECT_EQ(t.At(x, y), p.At(x, y) == INK ? INK : EMPTY) << x << "," << y;
}

TEST(GrText, ZoomDirectionsAndBackwardsAgainstTheUprightGlyphs) {
  TextFonts fonts;
  TextPalette pal;
  const char* text = "A7g";
  // The upright reference in the 6 x 11 font at (0, 0): pixel (x, y).
  TextPage ref(60, 60, 1, 0, 0);
  ref.gc.transpflag = 1;
  gr_PrintString(&ref.gc, text);
  auto inkAt = [&](S64 x, S64 y) { return x >= 0 && y >= 0 && x < 60 && y < 60 && ref.At((SINT)x, (SINT)y) == INK; };
  struct Case {
    SINT dir, zx, zy, printDir;
    SINT dx, dy;  // pen advance per character, y upwards
  } cases[] = {{0, 1, 1, 0, 6, 0},  {0, 2, 3, 0, 12, 0}, {1, 1, 1, 0, 0, -11}, {1, 2, 2, 0, 0, -22},
               {2, 1, 1, 0, 0, 6}, {3, 1, 2, 0, 0, -6}, {2, 2, 1, 0, 0, 12},  {0, 1, 1, 180, -6, 0},
               {0, 2, 1, 180, -12, 0}};
  for (const Case& c : cases) {
    const SINT x0 = 100, y0 = 100;
    TextPage p(200, 200, 1, x0, y0);
    p.gc.transpflag = 1;
    gr_SetFontZoom(&p.gc, c.zx, c.zy);
    gr_SetFontDirection(&p.gc, c.dir);
    ASSERT_EQ(gr_SetPrintingDirection(&p.gc, (UINT32)c.printDir), ERR_SUCCESS);
    EXPECT_EQ(gr_PrintString(&p.gc, text), ERR_SUCCESS);
    EXPECT_EQ(p.Pen().px, x0 + 3 * c.dx) << c.dir << " " << c.printDir;
    EXPECT_EQ(p.Pen().py, y0 + 3 * c.dy) << c.dir << " " << c.printDir;
    // Every surface pixel back to the glyph pixel it shows. Character n
    // (in print order) starts at the pen moved n advances.
    for (SINT y = 0; y < 200; y++) {
      for (SINT x = 0; x < 200; x++) {
        bool want = false;
        for (int n = 0; n < 3 && !want; n++) {
          const int ch = c.printDir == 180 ? 2 - n : n;  // which character of the text
          const S64 px = x - (x0 + n * c.dx), py = y - (y0 + n * c.dy);
          // (across, along): glyph column and glyph row in zoomed units.
          S64 across, along;
          switch (c.dir) {
            case 2: across = py, along = -px; break;
            case 3: across = -py, along = px; break;
            default: across = px, along = py; break;
          }
          if (across < 0 || along < 0 || across >= 6 * c.zx || along >= 11 * c.zy) continue;
          want = inkAt(6 * ch + across / c.zx, along / c.zy);
        }
        ASSERT_EQ(p.At(x, y) == INK, want) << "dir " << c.dir << " zoom " << c.zx << "x" << c.zy << " printDir "
                                           << c.printDir << " at " << x << "," << y;
      }
    }
  }
}

TEST(GrText, ClippedGlyphsDrawTheirInsideAndSayIt) {
  TextFonts fonts;
  TextPalette pal;
  // "88" hanging over the left, top, right and bottom edges, and a clip.
  // The string's result is its last character's.
  struct Case {
    SINT x, y;
    bool clip;
    ERRORCODE result;
  } cases[] = {{-4, 5, false, ERR_SUCCESS},          {5, 25, false, ERR_GR_OUTSIDE_CLIP},
               {25, 5, false, ERR_GR_OUTSIDE_CLIP},  {5, -4, false, ERR_GR_OUTSIDE_CLIP},
               {8, 8, true, ERR_GR_OUTSIDE_CLIP},    {-100, -100, false, ERR_GR_OUTSIDE_CLIP}};
  TextPage whole(60, 60, 2, 20, 20);
  gr_PrintString(&whole.gc, "88");
  for (const Case& c : cases) {
    TextPage p(30, 30, 2, c.x, c.y);
    if (c.clip) gr_SetClipArea(&p.gc, 10, 10, 10, 10);
    const ERRORCODE e = gr_PrintString(&p.gc, "88");
    EXPECT_EQ(e, c.result) << c.x << "," << c.y;
    EXPECT_EQ(p.Pen().px, c.x + 18);
    for (SINT y = 0; y < 30; y++) {
      for (SINT x = 0; x < 30; x++) {
        const bool inClip = !c.clip || (x >= 10 && x <= 19 && y >= 10 && y <= 19);
        const SINT wx = x - c.x + 20, wy = y - c.y + 20;
        const bool inText = wx >= 20 && wx < 38 && wy >= 20 && wy < 35;
        EXPECT_EQ(p.At(x, y), inClip && inText ? whole.At(wx, wy) : EMPTY) << c.x << "," << c.y << " at " << x << ","
                                                                            << y;
      }
    }
  }
}

TEST(GrText, SizesLengthsAndTheInclinedAdvance) {
  TextFonts fonts;
  GrSurface s(10, 10);
  GR_CONTEXT& gc = s.gc;
  gr_SetFontType(&gc, 0);
  PIXELDIM d{-1, -1};
  EXPECT_EQ(gr_StringPixelDim(&gc, "", &d), ERR_SUCCESS);
  EXPECT_EQ(d.pw, 0);
  EXPECT_EQ(d.ph, 9);
  gr_SetFontZoom(&gc, 2, 3);
  EXPECT_EQ(gr_StringPixelDim(&gc, "12A", &d), ERR_SUCCESS);
  EXPECT_EQ(d.pw, 36);
  EXPECT_EQ(d.ph, 27);
  EXPECT_EQ(gr_GetPStrLen(&gc, "12", 's'), 24);
  EXPECT_EQ(gr_GetPStrLen(&gc, "\002123", 'L'), 24);
  EXPECT_EQ(gr_GetPStrLen(&gc, "", 'l'), 0);
  EXPECT_EQ(gr_GetPStrLen(&gc, "12", 'x'), -1);
  gr_SetFontDirection(&gc, 2);
  EXPECT_EQ(gr_StringPixelDim(&gc, "1", &d), ERR_GR_DIRECTION);
  gr_SetFontDirection(&gc, 0);
  gr_SetPrintingDirection(&gc, 30);
  EXPECT_EQ(gr_StringPixelDim(&gc, "1", &d), ERR_GR_DIRECTION);

  // The advance along a baseline, for a 6 x 9 box.
  struct Case {
    UINT32 deg;
    SINT dx, dy;
  } cases[] = {{0, 6, 0},    {90, 0, 9},    {180, -6, 0},  {270, 0, -9},  {30, 6, 3},   {45, 6, 6},
               {60, 5, 9},   {120, -5, 9},  {135, -6, 6},  {210, -6, -3}, {300, 5, -9}, {330, 6, -3},
               {10, 6, 1},   {80, 2, 9},    {359, 6, 0}};
  for (const Case& c : cases) {
    SINT dx = 99, dy = 99;
    gf_ComputeNewCurPosInHorMode(c.deg, 6, 9, 1, 1, &dx, &dy);
    EXPECT_EQ(dx, c.dx) << c.deg;
    EXPECT_EQ(dy, c.dy) << c.deg;
  }
  // Zoom scales the box; a square box's diagonal is reached both ways.
  SINT dx = 0, dy = 0;
  gf_ComputeNewCurPosInHorMode(45, 3, 3, 2, 2, &dx, &dy);
  EXPECT_EQ(dx, 6);
  EXPECT_EQ(dy, 6);
  // Printed on a baseline of 30 degrees the pen moves (6, 3) a character.
  TextPage p(60, 60, 0, 10, 10);
  gr_SetPrintingDirection(&p.gc, 30);
  EXPECT_EQ(gr_PrintString(&p.gc, "123"), ERR_SUCCESS);
  EXPECT_EQ(p.Pen().px, 28);
  EXPECT_EQ(p.Pen().py, 19);
}
