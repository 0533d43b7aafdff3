// Menu control drawing: arrows, the number formatter, actions, pop-up lists,
// numeric entries, progress bars, selection boxes, sliders and check marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "graphics/g_buffers.h"
#include "graphics/g_bmp.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icons.h"
#include "graphics/g_pixel.h"
#include "graphics/g_string.h"
#include "pelvar_test.h"
#include "system/h_database.h"
#include "ui/u_menu_controls.h"

namespace {

// Draws menu controls into small in-memory bitmaps and checks the pixels against positions worked
// out by hand. The fixture loads five distinct colours into table entries 64 to 68, so a pixel's
// colour tells which entry painted it. Bitmap::box finds the extent of one colour, and sameText
// compares drawn text with a reference drawing. Y grows upward, so y0 of a box is its lower edge
// and y1 its upper one. The arrow and formatter tests do without the fixture, since their colour
// or precision comes in as an argument.
constexpr COLOR BG = 0x0000;
constexpr COLOR HIGHLIGHT = 0x0841;  // 64
constexpr COLOR FILL = 0x1082;       // 65
constexpr COLOR BOXC = 0x18C3;       // 66
constexpr COLOR INK = 0xF800;        // 67
constexpr COLOR TEXT = 0xFFFF;       // 68

// Owns the pixel memory that bm draws into, so words has to live as long as bm is used. Every
// bitmap starts filled with BG, which lets the tests count untouched pixels.
struct Bitmap {
  std::vector<U32> words;
  BITMAP bm;
  // Both sides are rounded up to even and two pixels share one U32: 9 by 6 becomes 10 * 6 / 2 = 30
  // words.
  Bitmap(U32 w, U32 h) : words((size_t)((w + 1) & ~1u) * ((h + 1) & ~1u) / 2) {
    G_BUFFERS_pCreateBitmap(w, h, &bm, words.data());
    G_BMP_vSet(&bm, BG);
  }
  BITMAP* get() { return &bm; }
  COLOR at(S32 x, S32 y) const { return G_PIXEL_colorGetLogicalPixel(&bm, x, y); }
  // The rows, top first: '.' background, '#' ink (67), 'o' other.
  std::string picture() const {
    // Walks y downward because row 0 is the bottom one; the string then reads like the screen and
    // compares directly with the drawings in the arrow test.
    std::string s;
    for (S32 y = bm.pixels_high - 1; y >= 0; y--) {
      for (S32 x = 0; x < bm.pixels_wide; x++) s += at(x, y) == BG ? '.' : at(x, y) == INK ? '#' : 'o';
      s += '\n';
    }
    return s;
  }
  struct BOX {
    // Inverted start values let min and max take over at the first match. Without a match they
    // stay as they are, with count 0, so a width or height from them means nothing then.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    int count = 0;
  };
  // xFrom is included and xTo is not. The range is clipped to the bitmap, so callers pass 1000 to
  // mean "up to the right edge".
  BOX box(COLOR c, int xFrom = 0, int xTo = 1 << 30) const {
    BOX b;
    for (S32 y = 0; y < bm.pixels_high; y++)
      for (S32 x = std::max(0, xFrom); x < std::min<int>(bm.pixels_wide, xTo); x++)
        if (at(x, y) == c) {
          b.x0 = std::min(b.x0, (int)x), b.x1 = std::max(b.x1, (int)x);
          b.y0 = std::min(b.y0, (int)y), b.y1 = std::max(b.y1, (int)y);
          b.count++;
        }
    return b;
  }
};

// Only the first language column is filled; the others are null, and the text lookup falls back to
// the first.
const char* const kOff[NUM_LANGUAGES] = {"Off"};
const char* const kOn[NUM_LANGUAGES] = {"On"};
const char* const kAuto[NUM_LANGUAGES] = {"Auto"};
const char* const kLong[NUM_LANGUAGES] = {"Much longer choice"};

class MenuControls : public ::testing::Test {
 protected:
  void SetUp() override {
    pelvar_test_base();
    // The language setting lives in the database as SLNG, and the last test updates it there, so
    // the database has to be ready before a test body runs.
    H_DATABASE_vInit();
    const COLOR colors[5] = {HIGHLIGHT, FILL, BOXC, INK, TEXT};
    COLOR_vSetColorTableSection(64, 5, colors);
  }
  // Widths and positions in the tests are measured in this font, so they match only controls that
  // draw their text in it.
  const FONT_DEF* font() { return std_11x14_font_def_ptr; }
  int widest(std::initializer_list<const char*> texts) {
    int w = 0;
    for (const char* pc : texts) w = std::max(w, (int)G_STRING_u32GetWidth(font(), pc));
    return w;
  }
  // The value box's text position of a numeric entry.
  POINT numericTextAt(POINT anchor, S32 w, S32 h, const char* pc) {
    // Integer divisions are kept as separate steps because their rounding decides the pixel. With
    // h = 25 the middle is (25 - 4) / 2 = 10, so the text's y is anchor.y + 11 plus the descender
    // minus half the font height.
    const S32 tw = (S32)G_STRING_u32GetWidth(font(), pc);
    return {anchor.x + 1 + (w - tw - 4) / 2,
            anchor.y + 1 + (h - 4) / 2 + (S32)G_FONTS_u32GetDescenderHeight(font()) -
                (S32)G_FONTS_u32GetHeight(font()) / 2};
  }
  // TRUE when the text drawn at pt is exactly what lies in the rectangle.
  ::testing::AssertionResult sameText(const Bitmap& drawn, const char* pc, POINT pt, int x0, int y0, int x1, int y1) {
    // Draws the text alone on an empty bitmap of the same size and compares only whether each
    // pixel is TEXT. A missing and an extra text pixel both fail, while fills and outlines of
    // other colours don't matter. Unlike in box(), x1 and y1 are included.
    Bitmap ref(drawn.bm.pixels_wide, drawn.bm.pixels_high);
    POINT p = pt;
    G_STRING_vPut(ref.get(), TEXT, &p, font(), pc);
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++)
        if ((drawn.at(x, y) == TEXT) != (ref.at(x, y) == TEXT))
          return ::testing::AssertionFailure() << "differs at " << x << "," << y;
    return ::testing::AssertionSuccess();
  }
};

}  // namespace

TEST(MenuFormat, PrecisionGivesTheDecimals) {
  struct {
    U8 precision;
    // Precisions above 3 give three decimals, up to the largest U8 value.
    const char* text;
  } const cases[] = {{0, "3"}, {1, "3.1"}, {2, "3.14"}, {3, "3.142"}, {7, "3.142"}, {255, "3.142"}};
  for (const auto& c : cases) {
    char buf[48];
    U_MENU_vPrecisionFormat(buf, 3.14159f, c.precision);
    EXPECT_STREQ(buf, c.text) << (int)c.precision;
  }
  char buf[48];
  // The longest case: a sign, 39 digits, the point and three decimals make 44 characters, which
  // fit in 48 with the terminator. Nine decimals would make 50 and overflow the buffer.
  U_MENU_vPrecisionFormat(buf, -3.4e38f, 9);
  EXPECT_LT(std::string(buf).size(), 48u);
}

TEST(MenuArrows, EvenSizesAreDrawnOnePixelSmaller) {
  Bitmap right(8, 9), left(8, 9), up(9, 6), down(9, 6);
  // The anchor is the lower end of the vertical base. Size 8 is drawn as 7, because an odd height
  // is needed for a single-pixel tip: 7 rows tall, 4 columns wide.
  U_MENU_vDrawArrowRight(right.get(), {1, 1}, 8, INK);
  EXPECT_EQ(right.picture(),
            "........\n"
            ".#......\n"
            ".##.....\n"
            ".###....\n"
            ".####...\n"
            ".###....\n"
            ".##.....\n"
            ".#......\n"
            "........\n");
  // Here the base is the right-hand column at x = 5 and the tip points back to x = 2, so the
  // anchor is not the left edge of the shape.
  U_MENU_vDrawArrowLeft(left.get(), {5, 1}, 7, INK);
  EXPECT_EQ(left.picture(),
            "........\n"
            ".....#..\n"
            "....##..\n"
            "...###..\n"
            "..####..\n"
            "...###..\n"
            "....##..\n"
            ".....#..\n"
            "........\n");
  U_MENU_vDrawArrowUp(up.get(), {1, 1}, 7, INK);
  EXPECT_EQ(up.picture(),
            ".........\n"
            "....#....\n"
            "...###...\n"
            "..#####..\n"
            ".#######.\n"
            ".........\n");
  // The anchor is the left end of the top row; the arrow grows downward from y = 4 to its tip at y
  // = 1.
  U_MENU_vDrawArrowDown(down.get(), {1, 4}, 8, INK);
  EXPECT_EQ(down.picture(),
            ".........\n"
            ".#######.\n"
            "..#####..\n"
            "...###...\n"
            "....#....\n"
            ".........\n");
  Bitmap one(3, 3);
  U_MENU_vDrawArrowRight(one.get(), {1, 1}, 1, INK);
  // Size 0 draws nothing, so the corner pixel stays background; size 1 is a single pixel.
  U_MENU_vDrawArrowRight(one.get(), {0, 0}, 0, INK);
  EXPECT_EQ(one.picture(), "...\n.#.\n...\n");
}

TEST_F(MenuControls, ActionAndClosedListsShowAnArrow) {
  Bitmap bmp(400, 100);
  U_MENU_vDrawControlAction(bmp.get(), {10, 20}, 0, 300, 40);
  // Size 35 at (10 + 300 - 40 + 10, 23): 35 tall, tip 17 to the right.
  auto b = bmp.box(INK);
  EXPECT_EQ(b.x0, 280);
  EXPECT_EQ(b.y0, 23);
  EXPECT_EQ(b.y1, 23 + 34);
  // An arrow of odd size n reaches (n - 1) / 2 past its base: (35 - 1) / 2 = 17.
  EXPECT_EQ(b.x1, 280 + 17);

  Bitmap list(400, 100);
  M_ACTION_LIST_PARAMETERS p = {};
  const LANG_TEXT choices[2] = {kOff, kOn};
  p.pActionListChoices = choices;
  p.numberChoices = 2;
  p.bIsActive = FALSE;
  U_MENU_vDrawControlActionList(list.get(), {10, 20}, 0, &p, 300, 40);
  b = list.box(INK);
  EXPECT_EQ(b.x0, 280);
  EXPECT_EQ(b.y1 - b.y0 + 1, 29);  // size 30 drawn 29

  Bitmap sub(400, 100);
  M_SUB_MENU_PARAMETERS s = {};
  s.pSubMenuChoices = choices;
  s.numberChoices = 1;
  s.bIsActive = TRUE;  // one choice: still the arrow
  U_MENU_vDrawControlSubMenu(sub.get(), {10, 20}, 0, &s, 300, 40);
  b = sub.box(INK);
  EXPECT_EQ(b.x0, 10 + 300 - 40 + 5);
  EXPECT_EQ(b.y0, 26);
  EXPECT_EQ(b.y1 - b.y0 + 1, 35);
}

TEST_F(MenuControls, AnOpenListIsMovedUpUntilItsLowestRowIsOnTheBitmap) {
  // Five rows of 30 for an item at y 10: the top row's lower edge would be
  // 85 and the lowest row's -35; the list moves to 145.
  Bitmap bmp(800, 600);
  M_ACTION_LIST_PARAMETERS p = {};
  const LANG_TEXT choices[5] = {kOff, kOn, kAuto, kOff, kOn};
  p.pActionListChoices = choices;
  p.numberChoices = 5;
  p.bIsActive = TRUE;
  U_MENU_vDrawControlActionList(bmp.get(), {100, 10}, 0, &p, 200, 30);
  const auto ink = bmp.box(INK), frame = bmp.box(HIGHLIGHT);
  // Centred on the item, the five rows would start at 10 + 150 / 2 = 85. The list moves up in
  // whole rows of 30: one step leaves the lowest row at -5, the second brings it to 25, so the top
  // row ends at 85 + 60 = 145.
  EXPECT_EQ(ink.y1, 145 + 30 - 1);
  EXPECT_EQ(frame.y1, 145 + 30);  // the outer frame one pixel above
  EXPECT_EQ(ink.y0, 145 - 4 * 29);  // rows share their border lines
  EXPECT_EQ(frame.y0, 145 - 4 * 29 - 1);
  // Beside the menu: x = anchor + menu width - 1; width = widest + 28.
  const int w = widest({"Off", "On", "Auto"}) + 28;
  EXPECT_EQ(ink.x0, 100 + 200 - 1);
  EXPECT_EQ(ink.x1, 100 + 200 - 1 + w - 1);
  // The highlighted (top) row is filled with 64, the others with 65.
  EXPECT_EQ(bmp.at(100 + 200 + 2, 145 + 2), HIGHLIGHT);
  EXPECT_EQ(bmp.at(100 + 200 + 2, 145 - 29 + 2), FILL);
  // Its small arrow: 7 lines, 17 tall, at x + w - h/2 - 1.
  const int ax = 299 + w - 15 - 1, ay = 145 + (30 - 17) / 2 + 1;
  EXPECT_EQ(bmp.at(ax, ay), INK);
  EXPECT_EQ(bmp.at(ax, ay + 16), INK);
  // Line k of the arrow runs from ay + k to ay + 16 - k. The seventh and last one, k = 6, still
  // covers ay + 6 to ay + 10, so the tip is blunt and column ax + 7 stays free.
  EXPECT_EQ(bmp.at(ax + 6, ay + 6), INK);
  EXPECT_EQ(bmp.at(ax + 6, ay + 10), INK);
  EXPECT_NE(bmp.at(ax + 7, ay + 8), INK);
}

TEST_F(MenuControls, AnOpenListKeepsInsideTheTopAndRightEdges) {
  Bitmap bmp(800, 600);
  M_ACTION_LIST_PARAMETERS p = {};
  const LANG_TEXT choices[3] = {kLong, kOn, kAuto};
  p.pActionListChoices = choices;
  p.numberChoices = 3;
  p.bIsActive = TRUE;
  U_MENU_vDrawControlActionList(bmp.get(), {700, 590}, 1, &p, 200, 30);
  const auto ink = bmp.box(INK);
  const int w = widest({"Much longer choice", "On", "Auto"}) + 28;
  // Beside the menu the list would start at 700 + 200 - 1 = 899, off the 800-pixel bitmap, so it
  // is pushed left until its last column is 799.
  EXPECT_EQ(ink.x1, 799);
  EXPECT_EQ(ink.x0, 800 - w);
  // 590 + 45 = 635 is moved down by whole rows to 545.
  EXPECT_EQ(ink.y1, 545 + 29);
}

TEST_F(MenuControls, AnOpenSubMenuHasRoundRowsAndNoFrame) {
  Bitmap bmp(800, 600);
  M_SUB_MENU_PARAMETERS s = {};
  const LANG_TEXT choices[3] = {kOff, kOn, kAuto};
  s.pSubMenuChoices = choices;
  s.numberChoices = 3;
  s.bIsActive = TRUE;
  U_MENU_vDrawControlSubMenuWithNoArrow(bmp.get(), {100, 300}, 2, &s, 200, 30);
  const int w = widest({"Off", "On", "Auto"}) + 22;
  const auto ink = bmp.box(INK), hl = bmp.box(HIGHLIGHT);
  EXPECT_EQ(ink.x1 - ink.x0 + 1, w);
  // Only the highlighted (lowest) row is 64: no outer frame.
  const int lowest = 300 + 45 - 2 * 29;
  EXPECT_GE(hl.y0, lowest);
  EXPECT_LE(hl.y1, lowest + 29);
  // Its text at (row x + 4, row y + 4).
  EXPECT_TRUE(sameText(bmp, "Auto", {299 + 4, lowest + 4}, 300, lowest + 1, 299 + w - 20, lowest + 28));
  // No choices open: nothing.
  Bitmap none(800, 600);
  s.numberChoices = 0;
  // Uses the variant that draws an arrow for a single choice, so this also shows that an empty
  // list gets no arrow.
  U_MENU_vDrawControlSubMenu(none.get(), {100, 300}, 0, &s, 200, 30);
  EXPECT_EQ(none.box(INK).count + none.box(TEXT).count, 0);
}

TEST_F(MenuControls, NumericEntryAtItsEnds) {
  const S32 w = 80, h = 25;
  const POINT anchor = {200, 40};
  M_NUMERIC_ENTRY_PARAMETERS p = {};
  p.minValue = DB_VALUE_FLOAT(0.0f);
  p.maxValue = DB_VALUE_FLOAT(10.0f);
  // Only the left end has a label of its own. The right one stays null, which makes the maximum
  // case below fall back to the formatted number.
  p.pCtrlTextLeft = kOff;
  std::strcpy(p.maxString, "10");
  p.u8precision = 1;

  // At the minimum: the left label's text in the box, no left arrow.
  Bitmap atMin(500, 100);
  U_MENU_vDrawControlNumericEntry(atMin.get(), anchor, DB_VALUE_FLOAT(0.0f), &p, DF_FLOAT, w, h);
  EXPECT_EQ(atMin.box(INK, 0, anchor.x).count, 0);
  EXPECT_GT(atMin.box(INK, anchor.x + w, 1000).count, 0);
  EXPECT_TRUE(sameText(atMin, "Off", numericTextAt(anchor, w, h, "Off"), anchor.x + 1, anchor.y + 1,
                       anchor.x + w - 2, anchor.y + h - 2));
  EXPECT_EQ(atMin.at(anchor.x + 1, anchor.y + 1), BOXC);
  // The labels either side: "Off" ends h/2 + 8 left of the box, "10" starts
  // h/2 + 4 right of it.
  const auto leftText = atMin.box(TEXT, 0, anchor.x);
  EXPECT_LE(leftText.x1, anchor.x - h / 2 - 8);
  const auto rightText = atMin.box(TEXT, anchor.x + w, 1000);
  EXPECT_GE(rightText.x0, anchor.x + w + h / 2 + 4);

  // At the maximum without a right label: the maximum formatted, no right arrow.
  Bitmap atMax(500, 100);
  U_MENU_vDrawControlNumericEntry(atMax.get(), anchor, DB_VALUE_FLOAT(10.0f), &p, DF_FLOAT, w, h);
  EXPECT_EQ(atMax.box(INK, anchor.x + w, 1000).count, 0);
  EXPECT_GT(atMax.box(INK, 0, anchor.x).count, 0);
  // The box shows "10.0" from the value and u8precision, not the "10" of maxString, which serves
  // as the label beside the control.
  EXPECT_TRUE(sameText(atMax, "10.0", numericTextAt(anchor, w, h, "10.0"), anchor.x + 1, anchor.y + 1,
                       anchor.x + w - 2, anchor.y + h - 2));

  // Between: the value and both arrows; integers with %d.
  Bitmap mid(500, 100);
  M_NUMERIC_ENTRY_PARAMETERS q = {};
  q.minValue = DB_VALUE_S32(-5);
  q.maxValue = DB_VALUE_S32(5);
  U_MENU_vDrawControlNumericEntry(mid.get(), anchor, DB_VALUE_S32(-3), &q, DF_SIGNED32, w, h);
  EXPECT_GT(mid.box(INK, 0, anchor.x).count, 0);
  EXPECT_GT(mid.box(INK, anchor.x + w, 1000).count, 0);
  EXPECT_TRUE(sameText(mid, "-3", numericTextAt(anchor, w, h, "-3"), anchor.x + 1, anchor.y + 1, anchor.x + w - 2,
                       anchor.y + h - 2));
}

TEST_F(MenuControls, ProgressBarFill) {
  struct {
    DATA_FORMAT f;
    DB_DATA_TYPE v, min, max;
    int fill;
  } const cases[] = {
      {DF_SIGNED32, DB_VALUE_S32(50), DB_VALUE_S32(0), DB_VALUE_S32(100), 50},
      {DF_SIGNED32, DB_VALUE_S32(-10), DB_VALUE_S32(-20), DB_VALUE_S32(20), 25},
      {DF_UNSIGNED32, DB_VALUE_U32(3000000000u), DB_VALUE_U32(0), DB_VALUE_U32(4000000000u), 75},
      {DF_FLOAT, DB_VALUE_FLOAT(2.5f), DB_VALUE_FLOAT(0.0f), DB_VALUE_FLOAT(10.0f), 25},
      {DF_SIGNED32, DB_VALUE_S32(-1), DB_VALUE_S32(0), DB_VALUE_S32(100), 0},  // below the minimum
      {DF_SIGNED32, DB_VALUE_S32(7), DB_VALUE_S32(7), DB_VALUE_S32(7), 0},     // equal limits
  };
  for (const auto& c : cases) {
    Bitmap bmp(300, 60);
    M_PROGRESS_BAR_PARAMETERS p = {};
    p.minValue = c.min;
    p.maxValue = c.max;
    std::strcpy(p.minString, "0");
    std::strcpy(p.maxString, "100");
    const POINT anchor = {100, 20};
    U_MENU_vDrawControlProgressBar(bmp.get(), anchor, c.v, &p, c.f, 102, 16);
    int fill = 0;
    // Counts ink along one row at half the bar's height. A width of 102 less the two border
    // columns leaves 100 pixels, so the count equals the percentage.
    for (S32 x = anchor.x + 1; x < anchor.x + 101; x++) fill += bmp.at(x, anchor.y + 8) == INK;
    EXPECT_EQ(fill, c.fill) << c.fill;
    // The labels: "0" ending one pixel left of the bar, "100" from 4 right of it.
    EXPECT_EQ(bmp.box(TEXT, 0, anchor.x).x1 <= anchor.x - 1, true);
    EXPECT_GE(bmp.box(TEXT, anchor.x + 102, 1000).x0, anchor.x + 102 + 4);
  }
}

TEST_F(MenuControls, SelectionBoxArrowsShowWhereMoreChoicesAre) {
  const LANG_TEXT choices[3] = {kOff, kOn, kAuto};
  M_SELECTION_BOX_PARAMETERS p = {};
  p.pSelectionList = choices;
  p.numberSelections = 3;
  const S32 w = 90, h = 21;
  const POINT anchor = {100, 30};
  struct {
    U8 sel;
    bool left, right;
  } const cases[] = {{0, false, true}, {1, true, true}, {2, true, false}};
  for (const auto& c : cases) {
    Bitmap bmp(400, 100);
    U_MENU_vDrawControlSelectionBox(bmp.get(), anchor, c.sel, &p, w, h, FILL);
    // Probes one pixel where the lower end of each arrow's base lies, x = 94 on the left and x =
    // 194 on the right; it is ink only when that arrow is drawn.
    EXPECT_EQ(bmp.at(anchor.x - 6, anchor.y) == INK, c.left) << (int)c.sel;
    EXPECT_EQ(bmp.at(anchor.x + w + 4, anchor.y) == INK, c.right) << (int)c.sel;
    const char* pc = choices[c.sel][0];
    const S32 tw = (S32)G_STRING_u32GetWidth(font(), pc);
    const POINT at = {anchor.x + 2 + (w - tw - 2) / 2,
                      anchor.y + (h - 2 + 1) / 2 + (S32)G_FONTS_u32GetDescenderHeight(font()) -
                          (S32)G_FONTS_u32GetHeight(font()) / 2 + 1};
    EXPECT_TRUE(sameText(bmp, pc, at, anchor.x + 1, anchor.y, anchor.x + w - 2, anchor.y + h - 2));
    EXPECT_EQ(bmp.at(anchor.x, anchor.y + h / 2), BOXC);  // the outline
  }
  // A choice beyond the list draws the box only.
  Bitmap beyond(400, 100);
  // Index 9 lies past the three entries, so the list must not be read there.
  U_MENU_vDrawControlSelectionBox(beyond.get(), anchor, 9, &p, w, h, FILL);
  EXPECT_EQ(beyond.box(TEXT).count, 0);
  // Icon choices.
  const ICON* icons[2] = {&selected_radio_button, &unselected_radio_button};
  M_SELECTION_BOX_PARAMETERS q = {};
  // pSelectionList stays null here, so the choice can only come from the icons.
  q.pSelectionIcons = icons;
  q.numberSelections = 2;
  Bitmap icon(400, 100);
  U_MENU_vDrawControlSelectionBox(icon.get(), anchor, 0, &q, w, h, FILL);
  int inside = 0;
  // Stays inside the outline and counts whatever differs from the fill, since the icon brings its
  // own colours.
  for (S32 y = anchor.y + 1; y < anchor.y + h - 1; y++)
    for (S32 x = anchor.x + 2; x < anchor.x + w - 2; x++) inside += icon.at(x, y) != FILL;
  EXPECT_GT(inside, 0);
}

TEST_F(MenuControls, SliderAtItsMinimumAndInTheMiddle) {
  M_SLIDER_PARAMETERS p = {};
  p.minValue = DB_VALUE_S32(0);
  p.maxValue = DB_VALUE_S32(100);
  p.pCtrlTextLeft = kOff;
  std::strcpy(p.maxString, "100");
  const S32 w = 106, h = 10;
  const POINT a = {100, 30};

  Bitmap atMin(400, 80);
  U_MENU_vDrawControlSlider(atMin.get(), a, DB_VALUE_S32(0), &p, DF_SIGNED32, w, h);
  // The 4-pixel start mark (its last column shows beside the knob) and the
  // knob at the track's left end: 67 outside, 65 and 66 inside.
  EXPECT_EQ(atMin.at(a.x + 4, a.y + h - 1), INK);
  EXPECT_EQ(atMin.at(a.x + 3, a.y + h / 2), INK);
  // The knob is one pixel taller than the track at both ends: its outer edge lies at a.y - 1 and
  // a.y + h + 1.
  EXPECT_EQ(atMin.at(a.x, a.y - 1), INK);
  EXPECT_EQ(atMin.at(a.x + 3, a.y - 1), INK);
  EXPECT_EQ(atMin.at(a.x, a.y), FILL);
  EXPECT_EQ(atMin.at(a.x + 1, a.y), BOXC);
  EXPECT_EQ(atMin.at(a.x + 1, a.y + h), BOXC);
  EXPECT_EQ(atMin.at(a.x + 3, a.y + h + 1), INK);
  EXPECT_EQ(atMin.at(a.x + 6, a.y + h / 2), FILL);  // the empty track

  Bitmap mid(400, 80);
  U_MENU_vDrawControlSlider(mid.get(), a, DB_VALUE_S32(50), &p, DF_SIGNED32, w, h);
  // p = 100 * 50 / 100 = 50: the filled part 52 wide, the knob at x + 51.
  EXPECT_EQ(mid.at(a.x + 40, a.y + h / 2), INK);
  EXPECT_EQ(mid.at(a.x + 51 + 1, a.y + h / 2), BOXC);
  EXPECT_EQ(mid.at(a.x + 51, a.y - 1), INK);
  EXPECT_EQ(mid.at(a.x + 60, a.y + h / 2), FILL);
  // The right label starts 2 right of the track.
  EXPECT_GE(mid.box(TEXT, a.x + w, 1000).x0, a.x + w + 2);
}

TEST_F(MenuControls, CheckMarksOnlyWhenChecked) {
  Bitmap off(400, 80), on(400, 80);
  U_MENU_vDrawControlCheckList(off.get(), {10, 5}, 0, 300, 40);
  // Unchecked leaves all 32000 pixels untouched, not even an empty box.
  EXPECT_EQ(off.box(BG).count, 400 * 80);
  U_MENU_vDrawControlCheckBox(on.get(), {10, 5}, 1, 300, 40);
  int x0 = 1000, y0 = 1000;
  for (S32 y = 0; y < 80; y++)
    for (S32 x = 0; x < 400; x++)
      if (on.at(x, y) != BG) x0 = std::min(x0, (int)x), y0 = std::min(y0, (int)y);
  // Finds the icon by its lowest drawn x and y. The left edge must fall within one icon width of
  // 275; had nothing been drawn, x0 would still be 1000 and the last check would fail.
  EXPECT_GE(x0, 10 + 300 - 35);
  EXPECT_GE(y0, 5 + (55 - (int)G_ICON_u32GetHeight(&selected_radio_button)) / 2 - 1);
  EXPECT_LT(x0, 10 + 300 - 35 + (int)G_ICON_u32GetWidth(&selected_radio_button));
}

TEST_F(MenuControls, TextFollowsTheLanguageSetting) {
  // German reads the sixth column; the columns after it are null like the four before, which gives
  // Dutch an empty one to fall back from.
  const char* const table[NUM_LANGUAGES] = {"English", nullptr, nullptr, nullptr, nullptr, "Deutsch"};
  EXPECT_STREQ(U_MENU_pcText(table), "English");
  H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), LANGUAGE_GERMAN, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  EXPECT_STREQ(U_MENU_pcText(table), "Deutsch");
  H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), LANGUAGE_DUTCH, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  EXPECT_STREQ(U_MENU_pcText(table), "English");  // an empty column falls back to the first
  // A missing table gives an empty string, not null, so callers can measure or draw the result
  // without a check.
  EXPECT_STREQ(U_MENU_pcText(nullptr), "");
}
