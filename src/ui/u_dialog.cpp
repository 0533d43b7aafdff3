// Dialogs and message blocks.
#include "ui/u_dialog.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_string.h"
#include "platform/error.h"
#include "platform/u_reset.h"
#include "ui/u_menu_controls.h"

namespace {

// Wraps text into lines and draws them either inside a framed dialog box or on a filled block at
// an anchor. Both dialog functions feed one box routine and both message block functions feed one
// block routine. Each routine wraps through U_DIALOG_u16ExtractTextIntoLines into an array on its
// stack, whose entries point into the caller's text, and then draws line by line. Rows count
// upwards, so y is the lower edge of a box and the first line gets the largest y.
constexpr U32 COLOR_DIALOG_FILL = 128;
constexpr U32 COLOR_DIALOG_FRAME = 130;
constexpr U32 COLOR_DIALOG_TEXT = 131;

// The rows at the bottom of the screen kept free of centred dialogs (the
// instrumentation row).
constexpr S64 LOW_ROWS = 105;
// The gap between the box edge and the text on a side without an icon, and between the box edge
// and an icon.
constexpr S64 BOX_MARGIN = 6;
// Both gaps of an icon together: 6 pixels outside it and 6 between it and the text.
constexpr S64 ICON_MARGIN = 12;
constexpr S64 BOX_EXTRA_HEIGHT = 12;
// The height of the lowest text line above the box's lower edge, before any choice row is added.
constexpr S64 TEXT_RAISE = 9;

// A line is drawn from a copy of at most 118 characters.
constexpr size_t LINE_BUFFER_BYTES = 120;
// Two less than the buffer because vDrawLine ends the copy with two zeros: 118 characters put them
// at indexes 118 and 119.
constexpr size_t LINE_MAX_CHARS = LINE_BUFFER_BYTES - 2;

COLOR colorOf(U32 u32Index) { return gCOLOR_pcolColorTable[u32Index]; }

// Clamps instead of letting the cast wrap, so a coordinate far outside the range stays on its own
// side of the bitmap.
PIXEL pix(S64 v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return (PIXEL)v;
}

// u32Line is the line of the failed check in the caller. The function may be marked noreturn only
// as long as U_RESET_vReset does not come back.
[[noreturn]] void vInvalidBoxJustification(U32 u32Line) {
  ERROR_error(__FILE__, u32Line, "Invalid box justification");
  U_RESET_vReset(FALSE, FALSE);
}

// The width of the widest word, less the blank column of its last glyph (an
// empty word counts 0).
U32 u32WidestWordLessOne(const char* pString, const FONT_DEF* pFont) {
  if (pString == nullptr) return 0;
  U32 u32Widest = 0;
  const U8* p = reinterpret_cast<const U8*>(pString);
  for (;;) {
    U64 sum = 0;
    while (*p != 0 && *p != ' ') sum += G_FONTS_u32GetWidth(pFont, *p++);
    // A word of 22 pixels counts as 21. The test for 0 keeps an empty word, as between two spaces,
    // from wrapping to the largest value.
    const U32 u32Word = sum == 0 ? 0 : (U32)std::min<U64>(sum - 1, UINT32_MAX);
    u32Widest = std::max(u32Widest, u32Word);
    // Tested after the word is measured, so the last word counts, and before the step, so the scan
    // does not run past the terminating zero.
    if (*p == 0) break;
    p++;  // the space
  }
  return u32Widest;
}

// Draws one line of wrapped text at (x, y) from its copy.
void vDrawLine(BITMAP* pBitmap, COLOR color, S64 x, S64 y, const FONT_DEF* pFont, const LINEOFTEXT& line) {
  char acLine[LINE_BUFFER_BYTES];
  const size_t n = std::min<size_t>(line.u8NumberOfCharsInLine, LINE_MAX_CHARS);
  // The line ends somewhere inside the caller's text, usually at a space, so it needs a copy that
  // can be zero-terminated.
  std::memcpy(acLine, line.pcStartOfText, n);
  acLine[n] = 0;
  acLine[n + 1] = 0;
  POINT pt = {pix(x), pix(y)};
  G_STRING_vPut(pBitmap, color, &pt, pFont, acLine);
}

// The dialog box of both dialog functions.
void vDrawDialogBox(BITMAP* pBitmap, const char* pString, const FONT_DEF* pFont, U16 u16PixelsBetweenLines,
                    U16 u16BoxWidth, const ICON* pLeftIcon, const ICON* pRightIcon, JUSTIFICATION eText,
                    JUSTIFICATION eBox, bool bConfirm, const char* pLeftString, const char* pRightString,
                    bool bNoOption, bool bYesOption) {
  // Checked before the bitmap, so a wrong value is fatal even when there is nothing to draw on.
  if (eBox != JUSTIFICATION_CENTER && eBox != JUSTIFICATION_SCREEN_CENTER && eBox != JUSTIFICATION_TOP &&
      eBox != JUSTIFICATION_BOTTOM)
    vInvalidBoxJustification(__LINE__);
  if (pBitmap == nullptr) return;

  const S64 H = G_FONTS_u32GetHeight(pFont);
  const S64 bitmapWide = pBitmap->pixels_wide;

  // Width and place of the box.
  const S64 w = u32WidestWordLessOne(pString, pFont);
  S64 W = u16BoxWidth;
  // The widest word needs a margin of 6 on both sides: for w = 100 a requested width of up to 111
  // becomes 112.
  if (W <= w + 11) W = w + 12;
  // Applied last, so the bitmap's width wins over the width the word needs, and x becomes 0.
  if (W >= bitmapWide) W = bitmapWide;
  const S64 x = (bitmapWide - W) / 2;

  // The text area and the lines.
  const S64 left = pLeftIcon ? x + ICON_MARGIN + (S64)G_ICON_u32GetWidth(pLeftIcon) : x + BOX_MARGIN;
  const S64 right = pRightIcon ? x + W - ICON_MARGIN - (S64)G_ICON_u32GetWidth(pRightIcon) : x + W - BOX_MARGIN;
  LINEOFTEXT aLines[U_DIALOG_MAX_LINES];
  // Icons wider than the box make the span negative; it is then clamped to 0 and every word gets a
  // line of its own.
  const U16 u16Lines =
      U_DIALOG_u16ExtractTextIntoLines(pString, aLines, pFont, (U16)std::clamp<S64>(right - left, 0, UINT16_MAX));
  const S64 P = H + u16PixelsBetweenLines;
  const bool bChoice = bConfirm && (bNoOption || bYesOption);
  // With H = 16, no extra spacing and two lines, B is 32 + 12 = 44; a choice row adds 24 and makes
  // it 68.
  const S64 B = P * u16Lines + BOX_EXTRA_HEIGHT + (bChoice ? (3 * H) / 2 : 0);

  S64 y;
  switch (eBox) {
    case JUSTIFICATION_TOP:
      y = pBitmap->pixels_high - B;
      break;
    case JUSTIFICATION_BOTTOM:
      y = LOW_ROWS;
      break;
    default:
      // Centres between row 105 and the top: for a height of 480 and B = 44, y is 270, which
      // leaves 165 rows below the box and 166 above.
      y = (pBitmap->pixels_high - B + LOW_ROWS) / 2;
      break;
  }

  // The frame and the fill.
  const POINT ptOuter = {pix(x), pix(y)}, ptInner = {pix(x + 1), pix(y + 1)}, ptFill = {pix(x + 2), pix(y + 2)};
  // Two outlines, one pixel apart, make the frame and the fill starts two pixels in. The size
  // tests matter because a negative size would become huge in the cast to U32.
  if (W > 0 && B > 0) G_BOX_vDrawRounded(pBitmap, colorOf(COLOR_DIALOG_FRAME), &ptOuter, (U32)W, (U32)B, 5);
  if (W > 2 && B > 2) G_BOX_vDrawRounded(pBitmap, colorOf(COLOR_DIALOG_FRAME), &ptInner, (U32)(W - 2), (U32)(B - 2), 3);
  if (W > 4 && B > 4)
    G_BOX_vDrawRoundedFilled(pBitmap, colorOf(COLOR_DIALOG_FILL), &ptFill, (U32)(W - 4), (U32)(B - 4), 3);

  // The icons, centred vertically.
  if (pLeftIcon) {
    const POINT pt = {pix(x + BOX_MARGIN), pix(y + B / 2 - (S64)G_ICON_u32GetHeight(pLeftIcon) / 2)};
    G_ICON_vPut(pBitmap, pLeftIcon, &pt);
  }
  if (pRightIcon) {
    const POINT pt = {pix(x + W - (S64)G_ICON_u32GetWidth(pRightIcon) - BOX_MARGIN),
                      pix(y + B / 2 - (S64)G_ICON_u32GetHeight(pRightIcon) / 2)};
    G_ICON_vPut(pBitmap, pRightIcon, &pt);
  }

  // The lines, the first at the top.
  const COLOR colorText = colorOf(COLOR_DIALOG_TEXT);
  // The same amount that was added to B, so the lowest line stays clear of the choice row.
  const S64 raise = bChoice ? (3 * H) / 2 : 0;
  for (S64 k = 0; k < u16Lines; k++) {
    // With two lines, P = 16 and no choice row, the first line lands on y + 25 and the second on y
    // + 9.
    const S64 ly = y + TEXT_RAISE + (u16Lines - 1 - k) * P + raise;
    const S64 lw = aLines[k].u16WidthOfLine;
    S64 lx = left;
    if (eText == JUSTIFICATION_RIGHT)
      lx = right - lw;
    else if (eText == JUSTIFICATION_CENTER)
      lx = left + ((right - left) - lw) / 2;
    // A centred or right-justified line wider than its area can begin left of column 0; it is
    // moved to 0 so that its beginning stays on the bitmap.
    vDrawLine(pBitmap, colorText, std::max<S64>(lx, 0), ly, pFont, aLines[k]);
  }

  // The choices under the text.
  if (!bConfirm) return;
  const S64 rowY = y + H / 2;
  if (bNoOption) {
    U_MENU_vDrawArrowLeft(pBitmap, {pix(x + H), pix(y + H / 3)}, (U32)H, colorText);
    POINT pt = {pix(x + (4 * H) / 3), pix(rowY)};
    G_STRING_vPut(pBitmap, colorText, &pt, pFont, pLeftString);
  }
  if (bYesOption) {
    // Mirrors the left choice: the text's width is taken off so that it ends 4H/3 before the right
    // edge, and the arrow is placed H before it, 16 and 12 pixels for H = 12.
    POINT pt = {pix(x + W - (4 * H) / 3 - (S64)G_STRING_u32GetWidth(pFont, pRightString)), pix(rowY)};
    G_STRING_vPut(pBitmap, colorText, &pt, pFont, pRightString);
    U_MENU_vDrawArrowRight(pBitmap, {pix(x + W - H), pix(y + H / 3)}, (U32)H, colorText);
  }
}

// The block of the message block functions; returns its height and its
// lower edge.
U32 u32DrawBlock(BITMAP* pBitmap, const char* pString, const FONT_DEF* pFont, U32 u32PixelsBetweenLines,
                 JUSTIFICATION eText, JUSTIFICATION eBox, const POINT* pAnchor, U32 u32BoxWidth,
                 COLOR colorBackground, COLOR colorForeground) {
  // JUSTIFICATION_SCREEN_CENTER is refused here, unlike in the dialog box, because the block is
  // placed by its anchor.
  if (eBox != JUSTIFICATION_TOP && eBox != JUSTIFICATION_BOTTOM && eBox != JUSTIFICATION_CENTER)
    vInvalidBoxJustification(__LINE__);
  if (pAnchor == nullptr) return 0;

  LINEOFTEXT aLines[U_DIALOG_MAX_LINES];
  const U16 u16Lines =
      U_DIALOG_u16ExtractTextIntoLines(pString, aLines, pFont, (U16)std::min<U32>(u32BoxWidth, UINT16_MAX));
  const S64 P = (S64)G_FONTS_u32GetHeight(pFont) + u32PixelsBetweenLines;
  // A text without lines still gives a height of 2.
  const S64 B = P * u16Lines + 2;
  S64 bottom;
  switch (eBox) {
    case JUSTIFICATION_TOP:
      // The anchor's row becomes the block's top row: for y = 100 and B = 34 the block covers rows
      // 67 to 100.
      bottom = (S64)pAnchor->y + 1 - B;
      break;
    case JUSTIFICATION_BOTTOM:
      bottom = pAnchor->y;
      break;
    default:
      bottom = (S64)pAnchor->y - B / 2;
      break;
  }
  // With a null bitmap the block is only measured: the text is wrapped and the height returned,
  // but nothing is drawn.
  if (pBitmap == nullptr) return (U32)std::clamp<S64>(B, 0, UINT32_MAX);

  const POINT pt = {pAnchor->x, pix(bottom)};
  if (B > 0) G_BOX_vDrawFilled(pBitmap, colorBackground, &pt, u32BoxWidth, (U32)B);
  for (S64 k = 0; k < u16Lines; k++) {
    // The last line sits 7 rows above the lower edge and each earlier one P higher.
    const S64 ly = bottom + 7 + (u16Lines - 1 - k) * P;
    const S64 lw = aLines[k].u16WidthOfLine;
    S64 lx = pAnchor->x;
    if (eText == JUSTIFICATION_RIGHT)
      lx = (S64)pAnchor->x + u32BoxWidth - lw;
    else if (eText == JUSTIFICATION_CENTER)
      lx = (S64)pAnchor->x + ((S64)u32BoxWidth - lw) / 2;
    vDrawLine(pBitmap, colorForeground, lx, ly, pFont, aLines[k]);
  }
  return (U32)std::clamp<S64>(B, 0, UINT32_MAX);
}

}  // namespace

// Fills each line greedily, taking a word together with the spaces before it. With a limit of 100,
// spaces of 4 and words of 40, the second word brings the line to 84 and the third would make 128,
// so it starts the next line. The entries point into pChar, which must outlive them.
U16 U_DIALOG_u16ExtractTextIntoLines(const char* pChar, LINEOFTEXT* pLinesOfTextArray, const FONT_DEF* pFont,
                                     U16 u16WidthInPixels) {
  if (pChar == nullptr || pLinesOfTextArray == nullptr) return 0;
  const U32 u32Space = G_FONTS_u32GetWidth(pFont, ' ');
  const U8* p = reinterpret_cast<const U8*>(pChar);
  U16 u16Lines = 0;
  while (*p != 0 && u16Lines < U_DIALOG_MAX_LINES) {
    const U8* pStart = p;
    U64 width = 0;
    size_t chars = 0;
    for (;;) {
      // The next word with the spaces before it.
      const U8* q = p;
      U64 w = 0;
      while (*q == ' ') w += u32Space, q++;
      while (*q != 0 && *q != ' ') w += G_FONTS_u32GetWidth(pFont, *q++);
      // A space or a word would have moved q, so it stands still only at the terminating zero.
      if (q == p) break;  // the end of the text
      // The test for width > 0 lets the first word in however wide it is; without it p would not
      // advance and the array would fill with empty lines.
      if (width > 0 && width + w > u16WidthInPixels) break;
      width += w;
      chars += (size_t)(q - p);
      p = q;
    }
    // Spaces before the first word stay part of the first line. Trailing spaces that do not fit
    // are skipped below and make no extra line.
    LINEOFTEXT& line = pLinesOfTextArray[u16Lines++];
    line.pcStartOfText = reinterpret_cast<const char*>(pStart);
    // Saturates at 255 instead of wrapping to a small count.
    line.u8NumberOfCharsInLine = (U8)std::min<size_t>(chars, UINT8_MAX);
    line.u16WidthOfLine = (U16)std::min<U64>(width == 0 ? 0 : width - 1, UINT16_MAX);
    while (*p == ' ') p++;  // a new line starts at the next word
  }
  return u16Lines;
}

// Keeps the last glyph's blank column, unlike u32WidestWordLessOne, so a word that counts 21 there
// counts 22 here.
U32 U_DIALOG_u32GetMaxWordLength(const char* pString, const FONT_DEF* pFont) {
  if (pString == nullptr) return 0;
  U64 widest = 0;
  const U8* p = reinterpret_cast<const U8*>(pString);
  while (*p != 0) {
    U64 sum = 0;
    while (*p != 0 && *p != ' ') sum += G_FONTS_u32GetWidth(pFont, *p++);
    widest = std::max(widest, sum);
    while (*p == ' ') p++;
  }
  return (U32)std::min<U64>(widest, UINT32_MAX);
}

// Passes bConfirm as false, so no choice row is reserved and the null strings are not used.
void U_DIALOG_vDrawDialog(BITMAP* pBitmap, const char* pString, const FONT_DEF* pFont, U16 u16PixelsBetweenLines,
                          U16 u16BoxWidth, const ICON* pLeftHandIcon, const ICON* pRightHandIcon,
                          JUSTIFICATION TextJustification, JUSTIFICATION BoxJustification) {
  vDrawDialogBox(pBitmap, pString, pFont, u16PixelsBetweenLines, u16BoxWidth, pLeftHandIcon, pRightHandIcon,
                 TextJustification, BoxJustification, false, nullptr, nullptr, false, false);
}

// With both options off the box has the same height as a plain dialog, since the choice row is
// reserved only for a choice that is drawn.
void U_DIALOG_vDrawDialogWithConfirm(BITMAP* pBitmap, const char* pString, const FONT_DEF* pFont,
                                     U16 u16PixelsBetweenLines, U16 u16BoxWidth, const char* pLeftString,
                                     const char* pRightString, JUSTIFICATION TextJustification,
                                     JUSTIFICATION BoxJustification, BOOLEAN NoOption, BOOLEAN YesOption) {
  vDrawDialogBox(pBitmap, pString, pFont, u16PixelsBetweenLines, u16BoxWidth, nullptr, nullptr, TextJustification,
                 BoxJustification, true, pLeftString, pRightString, NoOption != FALSE, YesOption != FALSE);
}

U32 U_DIALOG_u32DrawMessageBlock(BITMAP* pBitmap, const char* pString, const FONT_DEF* pFont,
                                 U32 u32PixelsBetweenLines, JUSTIFICATION TextJustification,
                                 JUSTIFICATION BoxJustification, POINT* ppointAnchor, U32 u32BoxWidth,
                                 COLOR colorBackground, COLOR colorForeground) {
  return u32DrawBlock(pBitmap, pString, pFont, u32PixelsBetweenLines, TextJustification, BoxJustification,
                      ppointAnchor, u32BoxWidth, colorBackground, colorForeground);
}

// Draws the block first, because the outline's size comes from the height it returns. The
// outline's position must follow the same justification rules as the block's.
void U_DIALOG_vDrawMessageBlockOutlined(BITMAP* pBitmap, const char* pString, const FONT_DEF* pFont,
                                        U32 u32PixelsBetweenLines, JUSTIFICATION TextJustification,
                                        JUSTIFICATION BoxJustification, POINT* ppointAnchor, U32 u32BoxWidth,
                                        COLOR colorBackground, COLOR colorForeground, COLOR colorOutline) {
  const U32 u32B = u32DrawBlock(pBitmap, pString, pFont, u32PixelsBetweenLines, TextJustification,
                                BoxJustification, ppointAnchor, u32BoxWidth, colorBackground, colorForeground);
  if (pBitmap == nullptr || ppointAnchor == nullptr) return;
  // Two pixels on each side, but no wider than the bitmap.
  const S64 W = std::min<S64>((S64)u32BoxWidth + 4, pBitmap->pixels_wide);
  const S64 H = std::min<S64>((S64)u32B + 4, pBitmap->pixels_high);
  S64 y0;
  switch (BoxJustification) {
    case JUSTIFICATION_CENTER:
      y0 = (S64)ppointAnchor->y - H / 2;
      break;
    case JUSTIFICATION_TOP:
      // For y = 100 and a block of 34 rows, H is 38 and y0 is 65, two rows below the block's lower
      // edge at 67.
      y0 = (S64)ppointAnchor->y + 3 - H;
      break;
    default:  // JUSTIFICATION_BOTTOM (the block refused every other value)
      y0 = (S64)ppointAnchor->y - 2;
      break;
  }
  // An outline that would start outside the clip edges is moved to them; its size does not change.
  const S64 x = std::max<S64>((S64)ppointAnchor->x - 2, pBitmap->s32ClipLeft);
  const S64 y = std::max<S64>(y0, pBitmap->s32ClipBottom);
  const POINT ptOuter = {pix(x), pix(y)}, ptInner = {pix(x + 1), pix(y + 1)};
  if (W > 0 && H > 0) G_BOX_vDrawRounded(pBitmap, colorOutline, &ptOuter, (U32)W, (U32)H, 5);
  if (W > 2 && H > 2) G_BOX_vDrawRounded(pBitmap, colorOutline, &ptInner, (U32)(W - 2), (U32)(H - 2), 3);
}
