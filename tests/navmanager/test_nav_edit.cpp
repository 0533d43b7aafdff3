// The navigation drawing helpers (title box, scroll tabs, item names), the
// name alphabets of the 22 languages, and the frame of the navigation edit
// screens: which key reaches which screen, the tones and redraws, the keys
// and the layer held exactly while a screen is open, and the two resets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_pixel.h"
#include "graphics/g_string.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "navmanager/t_nav_alphabet.h"
#include "navmanager/t_nav_draw.h"
#include "navmanager/t_nav_edit.h"
#include "navmanager/t_nav_edit_name.h"
#include "common/ui_text.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"

namespace {

constexpr COLOR kNavDrawBackground = 0x5A5A;

// An 800 x 600 bitmap (or narrower) filled with the background colour.
class NavDrawCanvas {
 public:
  explicit NavDrawCanvas(int w = 800, int h = 600) : m_w(w), m_h(h), m_buf((size_t)((w + 1) & ~1) * h / 2) {
    m_bmp = G_BUFFERS_pCreateBitmap(w, h, &m_header, m_buf.data());
    std::fill(m_buf.begin(), m_buf.end(), (U32)kNavDrawBackground * 0x10001u);
  }
  BITMAP* bmp() { return m_bmp; }
  COLOR at(int x, int y) const { return G_PIXEL_colorGetLogicalPixel(m_bmp, x, y); }
  bool clean() const {
    for (int y = 0; y < m_h; y++)
      for (int x = 0; x < m_w; x++)
        if (at(x, y) != kNavDrawBackground) return false;
    return true;
  }
  // The smallest box holding every drawn pixel: left, bottom, right, top.
  std::vector<int> drawn() const {
    int l = m_w, b = m_h, r = -1, t = -1;
    for (int y = 0; y < m_h; y++)
      for (int x = 0; x < m_w; x++)
        if (at(x, y) != kNavDrawBackground) l = std::min(l, x), b = std::min(b, y), r = std::max(r, x), t = std::max(t, y);
    return {l, b, r, t};
  }
  int count(COLOR c) const {
    int n = 0;
    for (int y = 0; y < m_h; y++)
      for (int x = 0; x < m_w; x++) n += at(x, y) == c;
    return n;
  }

 private:
  int m_w, m_h;
  std::vector<U32> m_buf;
  BITMAP m_header{};
  BITMAP* m_bmp = nullptr;
};

COLOR NavColour(int n) { return gCOLOR_pcolColorTable[n]; }

}  // namespace

// ---- Title box --------------------------------------------------------------------------------

// The box's width and place, the font and the baseline for short, long and
// too-long titles on the full screen and on narrow bitmaps; the box is drawn
// where the placement says, its frame in 128 with two outlines in 131.
TEST(NavDrawHelpers, TitleBoxPlacesItsBoxAndFont) {
  auto large = [](const std::string& s) { return (S32)G_STRING_u32GetWidth(std_16x17_font_def_ptr, s.c_str()); };
  auto small = [](const std::string& s) { return (S32)G_STRING_u32GetWidth(std_11x14_font_def_ptr, s.c_str()); };
  // Titles made of W's: the shortest beyond 344 pixels in the large font,
  // one too wide for the large font but not the small one on 800 pixels,
  // and one too wide for both.
  std::string longer = "W", tooLarge = "W", tooBoth = "W";
  while (large(longer) <= 344) longer += "W";
  while (large(tooLarge) < 800 - 38) tooLarge += "W";
  ASSERT_LT(small(tooLarge) + 38, 800);
  while (small(tooBoth) + 38 < 800) tooBoth += "W";
  ASSERT_GT(small(tooLarge), 344) << "the small font's box then grows with its text";
  const struct Case {
    const char* what;
    int W;
    std::string title;
    bool bSmall;
    S32 box;  // expected width
  } cases[] = {
      {"short title", 800, "Current Track", false, 384},
      {"exactly 344 pixels or less", 800, longer.substr(0, longer.size() - 1), false, 384},
      {"just over 344 pixels", 800, longer, false, large(longer) + 39},
      {"too wide for the large font", 800, tooLarge, true, small(tooLarge) + 39},
      {"too wide for both fonts", 800, tooBoth, true, 800},
      {"narrow bitmap, short title", 300, "CPA Limits", false, 384},
      {"narrow bitmap, too wide for both", 383, tooBoth, true, 384},
      {"empty title", 800, "", false, 384},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NAV_TITLE_BOX_PLACE p;
    T_NAV_vTitleBoxPlace(c.W, c.title.c_str(), &p);
    const S32 t = c.bSmall ? small(c.title) : large(c.title);
    EXPECT_EQ(p.bSmallFont != FALSE, c.bSmall);
    EXPECT_EQ(p.s32TextWidth, t);
    EXPECT_EQ(p.s32Baseline, c.bSmall ? 428 : 426);
    EXPECT_EQ(p.s32BoxWidth, c.box);
    EXPECT_EQ(p.s32BoxX, (c.W - c.box) / 2);
    EXPECT_EQ(p.s32TextX, (c.W - t) / 2);

    NavDrawCanvas cv(c.W, 600);
    T_NAV_vDrawTitleBoxString(cv.bmp(), c.title.c_str());
    const S32 x = p.s32BoxX, r = x + p.s32BoxWidth - 1;
    EXPECT_EQ(cv.drawn(), (std::vector<int>{std::max(x, 0), 410, std::min(r, c.W - 1), 459}));
    if (x >= 0 && r < c.W) {
      EXPECT_EQ(cv.at(x, 435), NavColour(128));
      EXPECT_EQ(cv.at(x + 1, 435), NavColour(131));
      EXPECT_EQ(cv.at(x + 2, 435), NavColour(131));
      EXPECT_EQ(cv.at(x + 3, 435), NavColour(128));
      EXPECT_EQ(cv.at(r, 435), NavColour(128));
      EXPECT_EQ(cv.at(r - 1, 435), NavColour(131));
    }
    // The text in 131 lies on its baseline within its width.
    int ink = 0, lowest = 600;
    for (int y = 416; y < 454; y++)
      for (int xx = std::max(x + 6, 0); xx <= std::min(r - 6, c.W - 1); xx++)
        if (cv.at(xx, y) == NavColour(131)) {
          ink++, lowest = std::min(lowest, y);
          EXPECT_GE(xx, p.s32TextX);
          EXPECT_LT(xx, p.s32TextX + std::max(t, 1));
        }
    if (!c.title.empty()) {
      EXPECT_GT(ink, 0);
      EXPECT_GE(lowest, p.s32Baseline - 4) << "descenders at most a few rows below the baseline";
    } else {
      EXPECT_EQ(ink, 0);
    }
  }
}

// The table form takes the text of the language asked for.
TEST(NavDrawHelpers, TitleBoxOfATableUsesTheLanguageGiven) {
  const char* const titles[NUM_LANGUAGES] = {"Current Track", "Aktuelt spor", "", "", "", "", "", "", "", "",
                                             "", "", "", "", "", "", "", "", "", "", "", "A much longer text to draw"};
  NavDrawCanvas a, b;
  T_NAV_vDrawTitleBox(a.bmp(), titles, 21);
  T_NAV_vDrawTitleBoxString(b.bmp(), titles[21]);
  EXPECT_EQ(a.drawn(), b.drawn());
  EXPECT_EQ(a.count(NavColour(131)), b.count(NavColour(131)));
  NavDrawCanvas c;
  T_NAV_vDrawTitleBox(c.bmp(), nullptr, 0);
  T_NAV_vDrawTitleBoxString(nullptr, "x");
  EXPECT_TRUE(c.clean());
}

// ---- Scroll tabs ------------------------------------------------------------------------------

// The scroll tab hangs 72 pixels wide below its anchor; nothing at all
// without a flag; the up triangle in the left half, the down one in the right.
TEST(NavDrawHelpers, ScrollTabDrawsItsArrowsOnlyWhenAsked) {
  POINT at = {400, 300};
  const struct Case {
    BOOLEAN up, down;
  } cases[] = {{FALSE, FALSE}, {TRUE, FALSE}, {FALSE, TRUE}, {TRUE, TRUE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "up " << (int)c.up << " down " << (int)c.down);
    NavDrawCanvas cv;
    T_NAV_vDrawScrollTab(cv.bmp(), &at, c.up, c.down);
    if (!c.up && !c.down) {
      EXPECT_TRUE(cv.clean());
      continue;
    }
    EXPECT_EQ(cv.drawn(), (std::vector<int>{400 - 70, 300 - 14, 400 + 1, 300 + 2}));
    EXPECT_EQ(cv.at(330, 295), NavColour(128)) << "outer left side";
    EXPECT_EQ(cv.at(360, 286), NavColour(128)) << "bottom edge";
    EXPECT_EQ(cv.at(400, 302), NavColour(131)) << "inner right side";
    // The up triangle: rows 291-298, 30 pixels wide at its base.
    EXPECT_EQ(cv.at(335, 291) == NavColour(130), c.up != FALSE);
    EXPECT_EQ(cv.at(349, 298) == NavColour(130), c.up != FALSE) << "its tip";
    EXPECT_EQ(cv.at(335, 292), NavColour(129)) << "a row up it is 2 pixels shorter";
    // The down triangle: rows 298 down to 291.
    EXPECT_EQ(cv.at(367, 298) == NavColour(130), c.down != FALSE);
    EXPECT_EQ(cv.at(381, 291) == NavColour(130), c.down != FALSE) << "its tip";
    const int arrows = cv.count(NavColour(130));
    EXPECT_EQ(arrows, (c.up ? 30 + 26 + 22 + 18 + 14 + 10 + 6 + 2 : 0) + (c.down ? 30 + 26 + 22 + 18 + 14 + 10 + 6 + 2 : 0));
  }
  NavDrawCanvas cv;
  T_NAV_vDrawScrollTab(cv.bmp(), nullptr, TRUE, TRUE);
  T_NAV_vDrawScrollTab(nullptr, &at, TRUE, TRUE);
  EXPECT_TRUE(cv.clean());
}

// The more tab always draws its frame; its triangles are six lines each.
TEST(NavDrawHelpers, MoreTabAlwaysDrawsItsFrame) {
  POINT at = {100, 100};
  const struct Case {
    BOOLEAN up, down;
  } cases[] = {{FALSE, FALSE}, {TRUE, FALSE}, {FALSE, TRUE}, {TRUE, TRUE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "up " << (int)c.up << " down " << (int)c.down);
    NavDrawCanvas cv;
    T_NAV_vDrawMoreDownTab(cv.bmp(), &at, c.up, c.down);
    EXPECT_EQ(cv.drawn(), (std::vector<int>{99, 99, 159, 118}));
    EXPECT_EQ(cv.at(130, 101), NavColour(131)) << "the light frame";
    EXPECT_EQ(cv.at(159, 114), NavColour(128)) << "the corner pixel";
    EXPECT_EQ(cv.at(105, 105) == NavColour(130), c.up != FALSE);
    EXPECT_EQ(cv.at(116, 110) == NavColour(130), c.up != FALSE) << "the up tip, five rows higher";
    EXPECT_EQ(cv.at(131, 110) == NavColour(130), c.down != FALSE);
    EXPECT_EQ(cv.at(142, 105) == NavColour(130), c.down != FALSE) << "the down tip, five rows lower";
    EXPECT_EQ(cv.count(NavColour(130)), (c.up ? 23 + 19 + 15 + 11 + 7 + 3 : 0) + (c.down ? 23 + 19 + 15 + 11 + 7 + 3 : 0));
  }
}

// Names are drawn and measured exactly as the string primitives do.
TEST(NavDrawHelpers, NamesDrawAndMeasureAsStrings) {
  for (const char* name : {"WP001", "Walleye Hole", "", "\xC6\xD8\xC5"}) {
    SCOPED_TRACE(name);
    for (const FONT_DEF* f : {std_11x14_font_def_ptr, std_16x17_font_def_ptr}) {
      EXPECT_EQ(T_NAV_EDIT_u32GetWidthWaypointName(f, name), G_STRING_u32GetWidth(f, name));
      NavDrawCanvas a, b;
      POINT pa = {50, 60}, pb = {50, 60};
      T_NAV_EDIT_vRenderWyptRteTrkName(a.bmp(), NavColour(130), &pa, f, name);
      G_STRING_vPut(b.bmp(), NavColour(130), &pb, f, name);
      EXPECT_EQ(a.count(NavColour(130)), b.count(NavColour(130)));
      EXPECT_EQ(a.drawn(), b.drawn());
    }
  }
}

// ---- Alphabets ----------------------------------------------------------------------------

namespace {

// Every language's alphabet, byte for byte, in stepping order.
struct NavAlphabetRow {
  size_t length;
  const char* bytes;
};
const NavAlphabetRow kNavAlphabets[NUM_LANGUAGES] = {
    {66, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 -/+"},  // English
    {72, "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC6\xD8\xC5" "abcdefghijklmnopqrstuvwxyz\xE6\xF8\xE5" "0123456789 -/+"},  // Danish
    {82, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz\xE0\xE1\xE2\xE4\xE8\xE9\xEA\xED\xEE\xEF\xF3\xF4\xF6\xFA\xFB\xFC" "0123456789 -/+"},  // Dutch
    {72, "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC5\xC4\xD6" "abcdefghijklmnopqrstuvwxyz\xE5\xE4\xF6" "0123456789 -/+"},  // Finnish
    {86, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz\xC0\xC2\xC7\xC8\xC9\xCA\xCE\xCF\xD4\xDB\xE0\xE2\xE7\xE8\xE9\xEA\xEE\xEF\xF4\xFB" "0123456789 -/+"},  // French
    {73, "A\xC4" "BCDEFGHIJKLMNO\xD6PQRSTU\xDCVWXYZa\xE4" "bcdefghijklmno\xF6pqrs\xDFtu\xFCvwxyz0123456789 -/+"},  // German
    {62, "AB;@EZH\x5CIK`MN\x7FO\x81P\x83T\x93\x94X\x96\x97\x9F\xA0\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9\xAB\xAC\xAD\xAE\xAF\xB0\xB1\xB3\xB4\xB5\xB6\xB7\xB8\xB9" "0123456789 -/+"},  // Greek
    {80, "A\xC1" "BCDE\xC9" "FGHI\xCDJKLMNO\xD3\xD6PQRSTU\xDA\xDCVWXYZa\xE1" "bcde\xE9" "fghi\xEDjklmno\xF3\xF6pqrstu\xFA\xFCvwxyz0123456789 -/+"},  // Hungarian
    {81, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz\xC0\xC8\xC9\xCC\xCD\xCE\xD3\xDA\xE0\xE8\xE9\xED\xEE\xF3\xFA" "0123456789 -/+"},  // Italian
    {72, "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC6\xD8\xC5" "abcdefghijklmnopqrstuvwxyz\xE6\xF8\xE5" "0123456789 -/+"},  // Norwegian
    {84, "A\x84" "BC\x86" "DE\x88" "FGHIJKL\x8AMN\x8CO\xD3PQRS\x8ETUVWXYZ\x90\xD9" "a\x85" "bc\x87" "de\x89" "fghijkl\x8Bmn\x8Do\xF3pqrs\x8Ftuvwxyz\x91\xDE" "0123456789 -/+"},  // Polish
    {92, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz\xC0\xC1\xC2\xC3\xC7\xC9\xCA\xCD\xD3\xD4\xD5\xDA\xDC\xE0\xE1\xE2\xE3\xE7\xE9\xEA\xED\xF3\xF4\xF5\xFA\xFC" "0123456789 -/+"},  // Portuguese
    {76, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz\xC1\xC9\xD1\xD3\xDA\xE1\xE9\xF1\xF3\xFA" "0123456789 -/+"},  // Spanish
    {72, "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC5\xC4\xD6" "abcdefghijklmnopqrstuvwxyz\xE5\xE4\xF6" "0123456789 -/+"},  // Swedish
    {95, "A\xC1" "BCD\xFE" "E\xC9\xF9" "FGH\xCDIJKLMN\xF7O\xD3PQR\xF2S\xF0T\xECU\xDA\xEBVWXY*Z\x1F" "a\xE1" "bc\x1E" "d\x1C" "e\xE9\x1B" "fgh\xEDijklmn\x19o\xF3pqr\x18s\x17t\x16u\xFA\x15vwxy\x14z\x13" "0123456789 -/+"},  // Czech
    {68, "ABC$\x86" "D[EFGHIJKLMNOPRS&TUVZ;abc<\x87" "d\x5C" "efghijklmnoprs>tuvz@0123456789 -/+"},  // Croatian
    {78, "]_`|~\x7F\x81\x82\x83\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\x9F\xA0\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9\xAB\xAC\xAD\xAE\xAF\xB0\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9\xBB\xBC\xBD\xBE\xCB\xD0\xD2\xD5\xD7\xD9\xDD\xDE\xEB\xEC\xF0\xF2\xF7\xF9" "0123456789 -/+"},  // Russian
    {74, "]_`|~\x7F\x81\x82\x83\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\x9F\xA0\xA2\xA3\xA4\xA6\xA8\xA9\xAB\xAC\xAD\xAE\xAF\xB0\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9\xBB\xBC\xBD\xBE\xCB\xD0\xD2\xD5\xD7\xD9\xDD\xDE\xEB\xF0\xF7\xF9" "0123456789 +/-"},  // Bulgarian
    {73, "ABCDEFGHIJKLMNOPQRSTUV\xD5W\xC4\xD6\xDCXYZabcdefghijklmnopqrstuv\xF4\xE4\xF6\xFCxyz0123456789 -/+"},  // Estonian
    {79, "A\x08" "BCDE\x1D" "FG\x09HI&JK\x0BL]MN\x0COPRS\xF0TU_VZ\x1F" "a~bc\x1E" "de\x80" "fg\x92hi\x95jk\x03l\x04mn\x05oprs\x17tu\x06vz\x13" "0123456789 -/+"},  // Latvian
    {77, "A\x84" "BCDE\x88$FGHI[YJKLMNOPRS\xF0TU|_VZ\x1F" "a\x85" "bc\x1E" "de\x89\x82" "fghi\x02yjklmnoprs\x17tu\x07\x06vz\x13" "0123456789 -/+"},  // Lithuanian
    {72, "ABC\xC7" "DEFG\x0EHI\x10JKLMNO\xD6PRS\x12TU\xDCVYZabc\xE7" "defg\x0Fh\x11ijklmno\xF6prs\x1Atu\xFCvyz0123456789 -/+"},  // Turkish
};

std::string AlphaHex(char c) {
  char b[8];
  std::snprintf(b, sizeof b, "%02X", (unsigned)(unsigned char)c);
  return b;
}

}  // namespace

// The catalog holds each language's alphabet as the unit types it: the
// letters, then the digits and " -/+" (Bulgarian " +/-"), no byte twice.
TEST(NavAlphabet, EveryLanguageHoldsItsAlphabet) {
  for (U32 lang = 0; lang < (U32)NUM_LANGUAGES; lang++) {
    SCOPED_TRACE(testing::Message() << "language " << lang);
    const std::string a = T_NAV_pcAlphabet(lang);
    EXPECT_EQ(a.size(), kNavAlphabets[lang].length);
    EXPECT_EQ(a, std::string(kNavAlphabets[lang].bytes));
    EXPECT_EQ(a.substr(a.size() - 14), lang == 17 ? "0123456789 +/-" : "0123456789 -/+");
    std::string sorted = a;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a character twice";
  }
  EXPECT_STREQ(T_NAV_pcAlphabet(22), T_NAV_pcAlphabet(0)) << "a slot out of range reads English";
}

// Next and previous are inverse for every character of every alphabet, and
// wrap at both ends.
TEST(NavAlphabet, NextAndPreviousAreInverse) {
  for (U32 lang = 0; lang < (U32)NUM_LANGUAGES; lang++) {
    SCOPED_TRACE(testing::Message() << "language " << lang);
    const std::string a = T_NAV_pcAlphabet(lang);
    for (size_t i = 0; i < a.size(); i++) {
      const char c = a[i];
      EXPECT_EQ(T_NAV_cNextCharInAlphabet(lang, c), a[(i + 1) % a.size()]) << AlphaHex(c);
      EXPECT_EQ(T_NAV_cPrevCharInAlphabet(lang, T_NAV_cNextCharInAlphabet(lang, c)), c) << AlphaHex(c);
      EXPECT_EQ(T_NAV_cNextCharInAlphabet(lang, T_NAV_cPrevCharInAlphabet(lang, c)), c) << AlphaHex(c);
    }
    // A whole round forwards comes back to the start.
    char c = a[0];
    for (size_t i = 0; i < a.size(); i++) c = T_NAV_cNextCharInAlphabet(lang, c);
    EXPECT_EQ(c, a[0]);
    // Any byte the alphabet lacks, 0 included, steps to the first forwards
    // and the last backwards.
    for (int b = 0; b < 256; b++) {
      if (b != 0 && a.find((char)b) != std::string::npos) continue;
      EXPECT_EQ(T_NAV_cNextCharInAlphabet(lang, (char)b), a.front()) << AlphaHex((char)b);
      EXPECT_EQ(T_NAV_cPrevCharInAlphabet(lang, (char)b), a.back()) << AlphaHex((char)b);
    }
  }
}

// The steps the users meet: the ends of the English alphabet, the Danish
// letters after Z and z, the blank, and lower case on a Russian unit.
TEST(NavAlphabet, StepsAtTheSeams) {
  const struct Case {
    const char* what;
    U32 lang;
    char from;
    bool forward;
    char to;
  } cases[] = {
      {"English z forwards", 0, 'z', true, '0'},
      {"English + forwards", 0, '+', true, 'A'},
      {"English A backwards", 0, 'A', false, '+'},
      {"English 0 backwards", 0, '0', false, 'z'},
      {"English blank forwards", 0, ' ', true, '-'},
      {"English minus backwards", 0, '-', false, ' '},
      {"English blank backwards", 0, ' ', false, '9'},
      {"Danish Z forwards", 1, 'Z', true, '\xC6'},
      {"Danish a backwards", 1, 'a', false, '\xC5'},
      {"Bulgarian blank forwards", 17, ' ', true, '+'},
      {"Bulgarian minus forwards wraps", 17, '-', true, '\x5D'},
      {"Russian lower-case a forwards", 16, 'a', true, '\x5D'},
      {"Russian lower-case a backwards", 16, 'a', false, '+'},
      {"Estonian V forwards", 18, 'V', true, '\xD5'},
      {"Czech y forwards", 14, 'y', true, '\x14'},
      {"Greek capital A forwards", 6, 'A', true, 'B'},
      {"English 0 byte forwards", 0, '\0', true, 'A'},
      {"English 0 byte backwards", 0, '\0', false, '+'},
      {"English byte FF forwards", 0, '\xFF', true, 'A'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AlphaHex(c.forward ? T_NAV_cNextCharInAlphabet(c.lang, c.from) : T_NAV_cPrevCharInAlphabet(c.lang, c.from)),
              AlphaHex(c.to));
  }
}

// ---- The edit screens' frame ----------------------------------------------------------------

namespace {

void EditOtherDraw(BITMAP*, WINDOW_SPECIFICATION_POINTER) {}

MSG_KEY_CHANGE EditKey(U32 key, U32 count = 0) {
  MSG_KEY_CHANGE k{};
  k.key = key;
  k.state = KEY_DOWN;
  k.count = count;
  k.cursor = CURSOR_UP;
  return k;
}

const char* const kEditTitle[NUM_LANGUAGES] = UI_TEXT_ENGLISH_ONLY("Default Track");

class NavEditScreens : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    T_NAV_EDIT_vResetState();
    Held();
    pelvar_test_clicks();
    Redrawn();
  }
  void TearDown() override {
    T_NAV_EDIT_vResetState();
    Held();
    PelvarDatabaseTest::TearDown();
  }
  // The key and layer messages sent since the last call, with what they ask.
  static std::string Held() {
    std::string s = pelvar_test_drain(M_KEYB, [](GENERIC_MESSAGE* g) {
      char b[96] = "";
      if (g->Cmd == CMD_ID_REGISTER_FOR_KEYS) {
        const auto* r = reinterpret_cast<MSG_REGISTER_FOR_KEYS*>(g);
        std::snprintf(b, sizeof b, "+keys %04X%s%s mode %d usage %d mbox %d", (unsigned)r->keys,
                      r->repeat ? " repeat" : "", r->accelerate ? " accelerate" : "", (int)r->cursor_mode,
                      (int)r->usage, (int)r->mailbox);
      } else if (g->Cmd == CMD_ID_UNREGISTER_FOR_KEYS) {
        const auto* r = reinterpret_cast<MSG_UNREGISTER_FOR_KEYS*>(g);
        std::snprintf(b, sizeof b, "-keys %04X mbox %d", (unsigned)r->keys, (int)r->mailbox);
      }
      return std::string(b);
    });
    const std::string v = pelvar_test_drain(M_VIEW, [](GENERIC_MESSAGE* g) {
      if (g->Cmd == CMD_ID_REGISTER_LAYER) {
        const auto* r = reinterpret_cast<MSG_REGISTER_LAYER*>(g);
        if (r->layer != NAV_EDIT_LAYER) return std::string("+other layer");
        return std::string(r->pDrawFunction == T_NAV_EDIT_vRender ? "+layer render"
                           : r->pDrawFunction == EditOtherDraw       ? "+layer other"
                                                                 : "+layer ?") +
               (r->where_used == USED_BY_ALL && r->bDisplay ? "" : " (not on every view)");
      }
      if (g->Cmd == CMD_ID_UNREGISTER_LAYER)
        return std::string(reinterpret_cast<MSG_UNREGISTER_LAYER*>(g)->layer == NAV_EDIT_LAYER ? "-layer"
                                                                                               : "-other layer");
      return std::string();
    });
    return s + (s.empty() || v.empty() ? "" : " | ") + v;
  }
  static bool Redrawn() {
    const bool b = L_SEMA_GetWaitingTaskID(SEMA_VIEW_UPDATE) == -lsSEMA_DONE;
    L_SEMA_SetPending(SEMA_VIEW_UPDATE);
    return b;
  }
};

const std::string kEditOpened =
    "+keys FFEF mode 3 usage 6 mbox 16 +keys 0010 repeat accelerate mode 1 usage 6 mbox 16 | +layer render";

}  // namespace

// Which keys each open screen takes: with none open every key passes; EXIT
// and the cursor key go to the screen (a cursor event without a direction:
// the AIS list clicks, the other screens stay silent); the AIS list refuses
// every other key; the other screens refuse zoom, mark, go-to and info and
// pass the rest without a redraw. A consumed key asks for a redraw.
TEST_F(NavEditScreens, KeysRouteByTheOpenScreen) {
  enum Route { PASS, REFUSE, CLOSE, SCREEN_REFUSE };
  const U32 keys[] = {KEY_MASK_POWER, KEY_MASK_VIEW, KEY_MASK_MENU, KEY_MASK_EXIT, KEY_MASK_CURSOR, KEY_MASK_ZOOM_IN,
                      KEY_MASK_ZOOM_OUT, KEY_MASK_MARK, KEY_MASK_GOTO, KEY_MASK_INFO, KEY_MASK_SOFT_KEY_1,
                      KEY_MASK_SOFT_KEY_2, KEY_MASK_SOFT_KEY_3};
  auto other = [](U32 key) {
    return key == KEY_MASK_ZOOM_IN || key == KEY_MASK_ZOOM_OUT || key == KEY_MASK_MARK || key == KEY_MASK_GOTO ||
           key == KEY_MASK_INFO;
  };
  const NAV_EDIT_STATE screens[] = {NAV_EDIT_NONE,          NAV_EDIT_CURRENT_TRACK_APPEARANCE,
                                    NAV_EDIT_TRACK_DEFAULT, NAV_EDIT_SELECT_WAYPOINT,
                                    NAV_EDIT_AIS_CPA_LIMIT, NAV_AIS_LIST,
                                    NAV_EDIT_SELECT_TWR_POINT};
  for (NAV_EDIT_STATE screen : screens) {
    for (U32 key : keys) {
      SCOPED_TRACE(testing::Message() << "screen " << (int)screen << " key " << std::hex << key);
      if (screen != NAV_EDIT_NONE) T_NAV_EDIT_vOpenScreen(screen, kEditTitle, T_NAV_EDIT_vRender);
      Held();
      Route want = PASS;
      if (screen != NAV_EDIT_NONE) {
        if (key == KEY_MASK_EXIT)
          want = CLOSE;
        else if (key == KEY_MASK_CURSOR)
          want = SCREEN_REFUSE;
        else if (screen == NAV_AIS_LIST || other(key))
          want = REFUSE;
      }
      const MSG_KEY_CHANGE k = EditKey(key, 1);
      EXPECT_EQ(T_NAV_EDIT_bHandleKeys(&k) != FALSE, want != PASS);
      EXPECT_EQ(Redrawn(), want != PASS);
      EXPECT_EQ(pelvar_test_clicks(), want == PASS                                       ? ""
                                      : want == CLOSE                                    ? "G"
                                      : want == SCREEN_REFUSE && screen != NAV_AIS_LIST ? ""
                                      : want == SCREEN_REFUSE                            ? "G"
                                                                                         : "B");
      EXPECT_EQ(T_NAV_EDIT_eState(), want == CLOSE ? NAV_EDIT_NONE : screen);
      EXPECT_EQ(Held(), want == CLOSE ? "-keys FFFE mbox 16 | -layer" : "");
      T_NAV_EDIT_vResetState();
    }
  }
  EXPECT_FALSE(T_NAV_EDIT_bHandleKeys(nullptr));
}

// The reserved states open nothing, so nothing is drawn or consumed in them.
TEST_F(NavEditScreens, ReservedStatesOpenNothing) {
  for (NAV_EDIT_STATE s : {NAV_EDIT_NONE, NAV_EDIT_SELECT_TRACK, NAV_EDIT_TRACK, NAV_EDIT_WAYPOINT,
                           NAV_EDIT_SELECT_ROUTE, NAV_EDIT_ROUTE, NAV_EDIT_ROUTE_INFO, (NAV_EDIT_STATE)13}) {
    SCOPED_TRACE((int)s);
    T_NAV_EDIT_vOpenScreen(s, kEditTitle, T_NAV_EDIT_vRender);
    EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
    EXPECT_EQ(Held(), "");
    const MSG_KEY_CHANGE k = EditKey(KEY_MASK_ZOOM_IN);
    EXPECT_FALSE(T_NAV_EDIT_bHandleKeys(&k));
  }
  T_NAV_EDIT_vOpenScreen(NAV_EDIT_TRACK_DEFAULT, kEditTitle, nullptr);
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE) << "no draw function, no screen";
}

// The keys and the layer are held exactly while a screen is open; a screen
// opened over another replaces it (the old keys and layer given back first,
// so that layer 290 then draws the new one) and one close gives back all.
TEST_F(NavEditScreens, KeysAndLayerHeldWhileOpen) {
  T_NAV_EDIT_vOpenScreen(NAV_AIS_LIST, nullptr, EditOtherDraw);
  EXPECT_EQ(Held(),
            "+keys FFEF mode 3 usage 6 mbox 16 +keys 0010 repeat accelerate mode 1 usage 6 mbox 16 | +layer other");
  EXPECT_EQ(T_NAV_EDIT_pTitle(), nullptr);
  T_NAV_EDIT_vOpenScreen(NAV_EDIT_TRACK_DEFAULT, kEditTitle, T_NAV_EDIT_vRender);
  EXPECT_EQ(Held(), "-keys FFFE mbox 16 " + kEditOpened.substr(0, kEditOpened.find(" |")) + " | -layer +layer render");
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_TRACK_DEFAULT);
  EXPECT_EQ(T_NAV_EDIT_pTitle(), kEditTitle);
  T_NAV_EDIT_vResetState();
  EXPECT_EQ(Held(), "-keys FFFE mbox 16 | -layer");
  EXPECT_EQ(pelvar_test_clicks(), "") << "no tone";
  T_NAV_EDIT_vResetState();
  EXPECT_EQ(Held(), "") << "closing a closed screen gives nothing back twice";
}

// The defaults close any screen and put the pickers' order back to by name,
// with the writer priority given and no time-out; also with no screen open.
TEST_F(NavEditScreens, ResetClosesAndSortsByName) {
  for (bool open : {false, true}) {
    SCOPED_TRACE(open ? "a screen open" : "no screen");
    H_DATABASE_bUpdateValueU32(FCID("SNWS"), 3, P_NORMAL);
    if (open) T_NAV_EDIT_vOpenScreen(NAV_EDIT_SELECT_WAYPOINT, kEditTitle, T_NAV_EDIT_vRender);
    Held();
    T_NAV_EDIT_vReset(P_NORMAL);
    U32 v = 7;
    BOOLEAN valid = FALSE;
    DB_ATTRIBUTES attr{};
    ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SNWS"), &v, &valid, &attr));
    EXPECT_EQ(v, 0u);
    EXPECT_TRUE(valid);
    EXPECT_EQ(attr.u32TimeOut, (U32)DB_TIMEOUT_NEVER);
    EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
    EXPECT_EQ(Held(), open ? "-keys FFFE mbox 16 | -layer" : "");
    EXPECT_EQ(pelvar_test_clicks(), "");
  }
}

// Layer 290 draws the open screen and nothing without one.
TEST_F(NavEditScreens, RenderDrawsOnlyAnOpenScreen) {
  NavDrawCanvas none;
  T_NAV_EDIT_vRender(none.bmp(), nullptr);
  EXPECT_TRUE(none.clean());
  T_NAV_EDIT_vOpenScreen(NAV_EDIT_TRACK_DEFAULT, kEditTitle, T_NAV_EDIT_vRender);
  NavDrawCanvas open;
  T_NAV_EDIT_vRender(open.bmp(), nullptr);
  EXPECT_EQ(open.drawn(), (std::vector<int>{208, 151, 591, 459})) << "the panel and the title box above it";
  T_NAV_EDIT_vOpenScreen(NAV_AIS_LIST, nullptr, EditOtherDraw);
  NavDrawCanvas list;
  T_NAV_EDIT_vRender(list.bmp(), nullptr);
  EXPECT_TRUE(list.clean()) << "the AIS list draws with its own function";
}
