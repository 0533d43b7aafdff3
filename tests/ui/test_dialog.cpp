// Dialogs and message blocks: word wrap, the dialog box's size and place, the
// confirm choices, the message block and its outline, and the fatal
// justification.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_string.h"
#include "ui/u_dialog.h"
#include "graphics/graphics_test.h"
#include "pelvar_test.h"

using namespace gtest_graphics;

namespace {

constexpr COLOR FRAME = 0xF81F, FILL = 0x39E7, TEXT = 0xFFE0;

// A font of height 10 (descender 2) whose letters are 10 pixels wide ('a',
// one ink column), 'b' 1 wide and the space 5; the others have no glyph.
const U8 kWide[20] = {0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0, 0x80, 0};
const U8 kThin[10] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
const U8 kBlank[10] = {};
const CHAR_DESC kA = {kWide, 10}, kB = {kThin, 1}, kSpace = {kBlank, 5};

struct TestFont {
  const CHAR_DESC* table[256] = {};
  FONT_DEF font;
  TestFont() {
    table['a'] = &kA;
    table['b'] = &kB;
    table[' '] = &kSpace;
    font.ppCharDesc = table;
    font.u32Height = 10;
    font.u32Ascender = 0;
    font.u32Descender = 2;
    font.u32MaxWidth = 10;
    font.u32InterCharSpacing = 0;
  }
};

// The bounding box of the pixels of one colour.
struct BOX {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  int width() const { return x1 - x0 + 1; }
  int height() const { return y1 - y0 + 1; }
};
BOX boxOf(const TestBitmap& b, COLOR c) {
  BOX box;
  for (S32 y = 0; y < b.bm.pixels_high; y++)
    for (S32 x = 0; x < b.bm.pixels_wide; x++)
      if (b.at(x, y) == c) box.x0 = std::min(box.x0, (int)x), box.x1 = std::max(box.x1, (int)x),
                           box.y0 = std::min(box.y0, (int)y), box.y1 = std::max(box.y1, (int)y);
  return box;
}

class Dialog : public ::testing::Test {
 protected:
  void SetUp() override {
    gCOLOR_pcolColorTable[128] = FILL;
    gCOLOR_pcolColorTable[130] = FRAME;
    gCOLOR_pcolColorTable[131] = TEXT;
  }
  TestFont tf;
  const FONT_DEF* font() { return &tf.font; }
};

}  // namespace

TEST_F(Dialog, WrapBreaksBeforeAWordThatDoesNotFit) {
  // Three words of 30 pixels with single spaces of 5, at width 70.
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  const char* text = "aaa aaa aaa";
  ASSERT_EQ(U_DIALOG_u16ExtractTextIntoLines(text, lines, font(), 70), 2);
  EXPECT_EQ(lines[0].pcStartOfText, text);
  EXPECT_EQ(lines[0].u8NumberOfCharsInLine, 7);
  EXPECT_EQ(lines[0].u16WidthOfLine, 64);
  EXPECT_EQ(lines[1].pcStartOfText, text + 8);
  EXPECT_EQ(lines[1].u8NumberOfCharsInLine, 3);
  EXPECT_EQ(lines[1].u16WidthOfLine, 29);
  // Exactly fitting words stay on the line; extra spaces between lines are
  // skipped, those inside a line count.
  ASSERT_EQ(U_DIALOG_u16ExtractTextIntoLines("aaa aaa   aaa", lines, font(), 65), 2);
  EXPECT_EQ(lines[0].u16WidthOfLine, 64);
  EXPECT_EQ(lines[1].pcStartOfText[0], 'a');
  ASSERT_EQ(U_DIALOG_u16ExtractTextIntoLines("aaa  aaa", lines, font(), 100), 1);
  EXPECT_EQ(lines[0].u16WidthOfLine, 69);
}

TEST_F(Dialog, WrapEdgeCases) {
  LINEOFTEXT lines[U_DIALOG_MAX_LINES];
  // A word wider than the limit gets a line of its own, unbroken.
  const std::string word(20, 'a');  // 200 pixels
  ASSERT_EQ(U_DIALOG_u16ExtractTextIntoLines(word.c_str(), lines, font(), 100), 1);
  EXPECT_EQ(lines[0].u16WidthOfLine, 199);
  ASSERT_EQ(U_DIALOG_u16ExtractTextIntoLines(("b " + word + " b").c_str(), lines, font(), 100), 3);
  EXPECT_EQ(lines[1].u16WidthOfLine, 199);
  // Empty and null texts have no lines.
  EXPECT_EQ(U_DIALOG_u16ExtractTextIntoLines("", lines, font(), 100), 0);
  EXPECT_EQ(U_DIALOG_u16ExtractTextIntoLines(nullptr, lines, font(), 100), 0);
  // 21 lines of text keep their first 20.
  std::string many;
  for (int i = 0; i < 21; i++) many += "aaaaaaaaa ";
  ASSERT_EQ(U_DIALOG_u16ExtractTextIntoLines(many.c_str(), lines, font(), 100), 20);
  EXPECT_EQ(lines[19].pcStartOfText, many.c_str() + 19 * 10);
  // A line of more than 255 characters keeps a count of 255.
  const std::string thin(300, 'b');
  ASSERT_EQ(U_DIALOG_u16ExtractTextIntoLines(thin.c_str(), lines, font(), 1000), 1);
  EXPECT_EQ(lines[0].u8NumberOfCharsInLine, 255);
  EXPECT_EQ(lines[0].u16WidthOfLine, 299);
}

TEST_F(Dialog, MaxWordLength) {
  EXPECT_EQ(U_DIALOG_u32GetMaxWordLength("aa aaaa b", font()), 40u);
  EXPECT_EQ(U_DIALOG_u32GetMaxWordLength("  ", font()), 0u);
  EXPECT_EQ(U_DIALOG_u32GetMaxWordLength(nullptr, font()), 0u);
}

TEST_F(Dialog, BoxWidthGrowsToTheWidestWordAndIsCentred) {
  // A widest word of 150 pixels: the box of width 100 grows to 149 + 12.
  TestBitmap bmp(800, 600);
  const std::string text = "aa " + std::string(15, 'a');
  U_DIALOG_vDrawDialog(bmp.get(), text.c_str(), font(), 2, 100, nullptr, nullptr, JUSTIFICATION_LEFT,
                       JUSTIFICATION_CENTER);
  BOX frame = boxOf(bmp, FRAME);
  EXPECT_EQ(frame.width(), 161);
  EXPECT_EQ(frame.x0, (800 - 161) / 2);
  // Two lines of pitch 12: height 24 + 12, centred above the lowest 105 rows.
  EXPECT_EQ(frame.height(), 36);
  EXPECT_EQ(frame.y0, (600 - 36 + 105) / 2);

  // Trailing spaces do not widen it.
  TestBitmap trailing(800, 600);
  U_DIALOG_vDrawDialog(trailing.get(), (text + "   ").c_str(), font(), 2, 100, nullptr, nullptr, JUSTIFICATION_LEFT,
                       JUSTIFICATION_CENTER);
  EXPECT_EQ(boxOf(trailing, FRAME).width(), 161);

  // A box wider than the bitmap takes the whole width.
  TestBitmap wide(800, 600);
  U_DIALOG_vDrawDialog(wide.get(), "aa", font(), 2, 900, nullptr, nullptr, JUSTIFICATION_LEFT, JUSTIFICATION_TOP);
  frame = boxOf(wide, FRAME);
  EXPECT_EQ(frame.x0, 0);
  EXPECT_EQ(frame.width(), 800);
  EXPECT_EQ(frame.y1, 599);  // the top justification hangs it from the top row
}

TEST_F(Dialog, EmptyTextGivesABoxOfHeightTwelveAndBottomSitsOnRow105) {
  TestBitmap bmp(800, 600);
  U_DIALOG_vDrawDialog(bmp.get(), "", font(), 2, 100, nullptr, nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_BOTTOM);
  const BOX frame = boxOf(bmp, FRAME);
  EXPECT_EQ(frame.height(), 12);
  EXPECT_EQ(frame.y0, 105);
  EXPECT_EQ(frame.width(), 100);
  EXPECT_EQ(bmp.count(TEXT), 0);
}

TEST_F(Dialog, TextLinesAndJustification) {
  // "aaa aaa aaa" in a box of 82: text area 70 wide from x + 6, two lines.
  struct {
    JUSTIFICATION j;
    int secondLineX, firstLineX;  // of the lines (29 and 64 wide) from the area's left
  } const cases[] = {{JUSTIFICATION_LEFT, 0, 0},
                     {JUSTIFICATION_RIGHT, 70 - 29, 70 - 64},
                     {JUSTIFICATION_CENTER, (70 - 29) / 2, (70 - 64) / 2},
                     {JUSTIFICATION_NOT_USED, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE((int)c.j);
    TestBitmap bmp(800, 600);
    U_DIALOG_vDrawDialog(bmp.get(), "aaa aaa aaa", font(), 3, 82, nullptr, nullptr, c.j, JUSTIFICATION_CENTER);
    const BOX frame = boxOf(bmp, FRAME);
    EXPECT_EQ(frame.height(), 2 * 13 + 12);
    const int left = frame.x0 + 6;
    // The second line: one ink column every 10 pixels, its baseline at
    // y + 9; the first line one pitch (13) above.
    const int baseline = frame.y0 + 9;
    for (int k = 0; k < 3; k++) EXPECT_EQ(bmp.at(left + c.secondLineX + 10 * k, baseline), TEXT);
    EXPECT_EQ(bmp.at(left + c.secondLineX + 30, baseline), FILL);
    EXPECT_EQ(bmp.at(left + c.secondLineX - 1, baseline), FILL);
    EXPECT_EQ(bmp.at(left + c.firstLineX, baseline + 13), TEXT);
    EXPECT_EQ(bmp.at(left + c.firstLineX + 55, baseline + 13), TEXT);
  }
}

TEST_F(Dialog, IconsNarrowTheTextArea) {
  static const U8 pixels[8] = {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11};  // 4 x 4, colour 1
  const ICON icon = {pixels, nullptr, 4, 4, ICON_UNPADDED_BUFFERS};
  COLOR palette[16];
  for (int i = 0; i < 16; i++) palette[i] = i == 1 ? RED : BLACK;
  const IconPalette use(palette);
  TestBitmap bmp(800, 600);
  U_DIALOG_vDrawDialog(bmp.get(), "aaa", font(), 2, 100, &icon, &icon, JUSTIFICATION_LEFT, JUSTIFICATION_CENTER);
  const BOX frame = boxOf(bmp, FRAME), icons = boxOf(bmp, RED);
  EXPECT_EQ(icons.x0, frame.x0 + 6);
  EXPECT_EQ(icons.x1, frame.x0 + 100 - 6 - 1);
  EXPECT_EQ(icons.y0, frame.y0 + 24 / 2 - 2);
  // The text starts after the left icon and a margin.
  EXPECT_EQ(bmp.at(frame.x0 + 12 + 4, frame.y0 + 9), TEXT);
}

TEST_F(Dialog, ConfirmChoicesSitUnderTheRaisedText) {
  TestBitmap bmp(800, 600);
  U_DIALOG_vDrawDialogWithConfirm(bmp.get(), "aaa", font(), 2, 200, "b", "bb", JUSTIFICATION_LEFT,
                                  JUSTIFICATION_BOTTOM, TRUE, TRUE);
  const BOX frame = boxOf(bmp, FRAME);
  const int H = 10;
  // One line + 12 + 3H/2.
  EXPECT_EQ(frame.height(), 12 + 12 + 15);
  EXPECT_EQ(frame.y0, 105);
  const int x = frame.x0, y = frame.y0;
  // The text raised by 3H/2.
  EXPECT_EQ(bmp.at(x + 6, y + 9 + 15), TEXT);
  // The left arrow's base at (x + H, y + H/3), 9 pixels tall; its label at
  // x + 4H/3 on row y + H/2; the right label ends at x + W - 4H/3.
  EXPECT_EQ(bmp.at(x + H, y + H / 3), TEXT);
  EXPECT_EQ(bmp.at(x + H, y + H / 3 + 8), TEXT);
  EXPECT_EQ(bmp.at(x + H - 4, y + H / 3 + 4), TEXT);
  EXPECT_EQ(bmp.at(x + (4 * H) / 3, y + H / 2), TEXT);
  EXPECT_EQ(bmp.at(x + 200 - (4 * H) / 3 - 2, y + H / 2), TEXT);
  EXPECT_EQ(bmp.at(x + 200 - (4 * H) / 3 - 1, y + H / 2), TEXT);
  EXPECT_EQ(bmp.at(x + 200 - H, y + H / 3 + 8), TEXT);
  EXPECT_EQ(bmp.at(x + 200 - H + 4, y + H / 3 + 4), TEXT);

  // Without choices the box is the plain one.
  TestBitmap plain(800, 600);
  U_DIALOG_vDrawDialogWithConfirm(plain.get(), "aaa", font(), 2, 200, "b", "bb", JUSTIFICATION_LEFT,
                                  JUSTIFICATION_BOTTOM, FALSE, FALSE);
  EXPECT_EQ(boxOf(plain, FRAME).height(), 24);
}

TEST_F(Dialog, MessageBlockHangsFromItsAnchor) {
  // Two lines of pitch 20 (font 10 + 10) with the top justification from
  // anchor y 500: rows 459 to 500.
  TestBitmap bmp(800, 600);
  POINT anchor = {100, 500};
  const U32 height = U_DIALOG_u32DrawMessageBlock(bmp.get(), "aaa aaa", font(), 10, JUSTIFICATION_CENTER,
                                                  JUSTIFICATION_TOP, &anchor, 50, BLUE, WHITE);
  EXPECT_EQ(height, 42u);
  const BOX block = boxOf(bmp, BLUE);
  EXPECT_EQ(block.y0, 459);
  EXPECT_EQ(block.y1, 500);
  EXPECT_EQ(block.x0, 100);
  EXPECT_EQ(block.width(), 50);
  // The lines centred: (50 - 29) / 2 = 10 from the left, baselines at
  // bottom + 7 + pitch and bottom + 7.
  EXPECT_EQ(bmp.at(110, 459 + 7), WHITE);
  EXPECT_EQ(bmp.at(110, 459 + 27), WHITE);
  EXPECT_EQ(bmp.at(109, 459 + 7), BLUE);

  struct {
    JUSTIFICATION j;
    int bottom;
  } const places[] = {{JUSTIFICATION_BOTTOM, 300}, {JUSTIFICATION_CENTER, 300 - 21}};
  for (const auto& p : places) {
    TestBitmap b(800, 600);
    POINT a = {10, 300};
    U_DIALOG_u32DrawMessageBlock(b.get(), "aaa aaa", font(), 10, JUSTIFICATION_RIGHT, p.j, &a, 50, BLUE, WHITE);
    EXPECT_EQ(boxOf(b, BLUE).y0, p.bottom);
    EXPECT_EQ(b.at(10 + 50 - 29, p.bottom + 7), WHITE);  // right justified
  }
}

TEST_F(Dialog, OutlinedBlockStaysInsideTheClip) {
  TestBitmap bmp(200, 100);
  POINT anchor = {0, 80};
  U_DIALOG_vDrawMessageBlockOutlined(bmp.get(), "aaa aaa", font(), 10, JUSTIFICATION_LEFT, JUSTIFICATION_TOP,
                                     &anchor, 50, BLUE, WHITE, GREEN);
  // The outline starts at the clip's left edge rather than 2 left of the
  // block, and is 4 wider and taller than the block.
  const BOX outline = boxOf(bmp, GREEN);
  EXPECT_EQ(outline.x0, 0);
  EXPECT_EQ(outline.width(), 54);
  EXPECT_EQ(outline.height(), 46);
  EXPECT_EQ(outline.y0, 80 + 3 - 46);
}

TEST_F(Dialog, LongLinesAreDrawnFromA118CharacterCopy) {
  TestBitmap bmp(800, 100);
  POINT anchor = {0, 50};
  const std::string thin(200, 'b');
  U_DIALOG_u32DrawMessageBlock(bmp.get(), thin.c_str(), font(), 0, JUSTIFICATION_LEFT, JUSTIFICATION_BOTTOM,
                               &anchor, 400, BLUE, WHITE);
  EXPECT_EQ(boxOf(bmp, WHITE).width(), 118);
}

TEST_F(Dialog, DrawingOnTheSampleFontsKeepsTheBoxInside) {
  // The standard fonts in a real dialog: everything within the frame.
  TestBitmap bmp(800, 600);
  U_DIALOG_vDrawDialog(bmp.get(), "Transducer not connected. Check the cable and the connector.",
                       std_11x14_font_def_ptr, 4, 300, nullptr, nullptr, JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
  const BOX frame = boxOf(bmp, FRAME), text = boxOf(bmp, TEXT);
  EXPECT_EQ(frame.width(), 300);
  EXPECT_GT(text.x0, frame.x0);
  EXPECT_LT(text.x1, frame.x1);
  EXPECT_GT(text.y0, frame.y0);
  EXPECT_LT(text.y1, frame.y1);
}

TEST_F(Dialog, InvalidBoxJustificationIsFatal) {
  pelvar_test_base();
  TestBitmap bmp(100, 100);
  POINT anchor = {10, 50};
  EXPECT_EXIT((dup2(2, 1), U_DIALOG_vDrawDialog(bmp.get(), "aa", font(), 2, 50, nullptr, nullptr, JUSTIFICATION_LEFT,
                                                JUSTIFICATION_LEFT)),
              ::testing::ExitedWithCode(10), "Invalid box justification");
  EXPECT_EXIT((dup2(2, 1), U_DIALOG_vDrawDialogWithConfirm(bmp.get(), "aa", font(), 2, 50, "b", "b",
                                                           JUSTIFICATION_LEFT, JUSTIFICATION_NOT_USED, TRUE, TRUE)),
              ::testing::ExitedWithCode(10), "Invalid box justification");
  EXPECT_EXIT((dup2(2, 1), U_DIALOG_u32DrawMessageBlock(bmp.get(), "aa", font(), 2, JUSTIFICATION_LEFT,
                                                        JUSTIFICATION_SCREEN_CENTER, &anchor, 50, BLUE, WHITE)),
              ::testing::ExitedWithCode(10), "Invalid box justification");
}
