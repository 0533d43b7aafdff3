// Menu control drawing.
#include "ui/u_menu_controls.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_icons.h"
#include "graphics/g_line.h"
#include "graphics/g_string.h"
#include "system/h_database.h"

namespace {

// Draws the controls of a menu into a BITMAP: arrows, pop-up columns, number boxes, progress bars,
// sliders, selection boxes and check marks. The U_MENU_vDrawControl functions work out positions
// in 64 bits from the caller's anchor, and small helpers narrow them to PIXEL just before the
// graphics call. The anchor is a control's lower left corner and y grows upwards, so the rows of a
// pop-up go down by subtracting from y. Nothing is remembered between calls; colours and language
// are looked up while drawing. Later shapes cover earlier ones, so the order of the calls inside a
// function is part of the picture.
constexpr U32 COLOR_LIST_HIGHLIGHT = 64;
constexpr U32 COLOR_FILL = 65;
constexpr U32 COLOR_BOX = 66;
constexpr U32 COLOR_INK = 67;
constexpr U32 COLOR_TEXT = 68;

// Larger arrows are no arrows of a menu (a wrapped-round size).
constexpr U32 MAX_ARROW_SIZE = 4095;
// The fixed row height of check items.
constexpr S32 CHECK_ROW_HEIGHT = 55;
// Room for the longest number printed here: the largest float with three decimals needs a sign, 39
// digits, a point, 3 decimals and the final zero, 45 bytes in all.
constexpr U32 NUMBER_TEXT_BYTES = 48;

// The index is used unchecked, so pass only the COLOR_ constants above.
COLOR colorOf(U32 u32Index) { return gCOLOR_pcolColorTable[u32Index]; }

const FONT_DEF* pFont() { return std_11x14_font_def_ptr; }
S32 s32FontHeight() { return (S32)G_FONTS_u32GetHeight(pFont()); }
S32 s32Descender() { return (S32)G_FONTS_u32GetDescenderHeight(pFont()); }
S32 s32Ascender() { return (S32)G_FONTS_u32GetAscenderHeight(pFont()); }
S32 s32TextWidth(const char* pc) { return (S32)G_STRING_u32GetWidth(pFont(), pc); }

// Clamps instead of wrapping: an anchor plus a large unsigned width ends at the edge of the 32-bit
// range and does not reappear on the opposite side.
PIXEL pix(S64 v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return (PIXEL)v;
}

void vText(BITMAP* pBitmap, S64 x, S64 y, const char* pc) {
  POINT pt = {pix(x), pix(y)};
  G_STRING_vPut(pBitmap, colorOf(COLOR_TEXT), &pt, pFont(), pc);
}

// The y of a text line vertically centred in a control of height h.
S64 s64LabelY(const POINT& anchor, S64 h) {
  // With h = 40, a font height of 20 and a descender of 5 this gives anchor.y + 18 + 5 - 10 + 1,
  // or anchor.y + 14.
  return (S64)anchor.y + (h - 4) / 2 + s32Descender() - s32FontHeight() / 2 + 1;
}

void vBox(BITMAP* pBitmap, U32 u32Color, S64 x, S64 y, S64 w, S64 h) {
  // Must come before the casts to U32, where a width of -1 would become 4294967295. Thanks to this
  // test, here and in the three helpers below, callers can pass w - 2 or an empty fill without
  // checking it first.
  if (w <= 0 || h <= 0) return;
  const POINT pt = {pix(x), pix(y)};
  G_BOX_vDraw(pBitmap, colorOf(u32Color), &pt, (U32)w, (U32)h);
}

void vFilled(BITMAP* pBitmap, COLOR color, S64 x, S64 y, S64 w, S64 h) {
  if (w <= 0 || h <= 0) return;
  const POINT pt = {pix(x), pix(y)};
  G_BOX_vDrawFilled(pBitmap, color, &pt, (U32)w, (U32)h);
}

void vRounded(BITMAP* pBitmap, COLOR color, S64 x, S64 y, S64 w, S64 h, U32 r) {
  if (w <= 0 || h <= 0) return;
  const POINT pt = {pix(x), pix(y)};
  G_BOX_vDrawRounded(pBitmap, color, &pt, (U32)w, (U32)h, r);
}

void vRoundedFilled(BITMAP* pBitmap, COLOR color, S64 x, S64 y, S64 w, S64 h, U32 r) {
  if (w <= 0 || h <= 0) return;
  const POINT pt = {pix(x), pix(y)};
  G_BOX_vDrawRoundedFilled(pBitmap, color, &pt, (U32)w, (U32)h, r);
}

void vLine(BITMAP* pBitmap, COLOR color, S64 x0, S64 y0, S64 x1, S64 y1) {
  const POINT a = {pix(x0), pix(y0)}, b = {pix(x1), pix(y1)};
  G_LINE_vDraw(pBitmap, color, &a, &b);
}

// An arrow of lines across the pointing direction: (dx, dy) is the step of
// the pointing direction, the base runs along the other axis.
void vArrow(BITMAP* pBitmap, POINT anchor, U32 u32Size, COLOR color, int dx, int dy) {
  if (pBitmap == nullptr || u32Size == 0 || u32Size > MAX_ARROW_SIZE) return;
  // An even size is reduced by one so that the arrow ends in a single pixel. Size 8 gives s = 7
  // and lines of 7, 5, 3 and 1 pixels for i = 0 to 3.
  const S64 s = (u32Size % 2 == 0) ? u32Size - 1 : u32Size;
  for (S64 i = 0; i <= s / 2; i++) {
    const S64 x = (S64)anchor.x + dx * i, y = (S64)anchor.y + dy * i;
    // A sideways arrow is built of vertical lines, an upward or downward one of horizontal lines.
    // In both cases the anchor is the low end of the base, and each line is one pixel shorter at
    // both ends than the one before.
    if (dx != 0)
      vLine(pBitmap, color, x, (S64)anchor.y + i, x, (S64)anchor.y + s - 1 - i);
    else
      vLine(pBitmap, color, (S64)anchor.x + i, y, (S64)anchor.x + s - 1 - i, y);
  }
}

// The small arrow of a highlighted pop-up row: 7 lines, the first 17 tall.
void vRowArrow(BITMAP* pBitmap, S64 x, S64 y) {
  // The last line, j = 6, runs from y + 6 to y + 10, so the tip is 5 pixels tall and blunt.
  for (S64 j = 0; j < 7; j++) vLine(pBitmap, colorOf(COLOR_INK), x + j, y + j, x + j, y + 16 - j);
}

// The lower edge of the top row of a pop-up column of n rows of height h
// for an item at anchor y, kept inside the bitmap's height.
S64 s64PopupTop(const BITMAP* pBitmap, S64 anchorY, S64 h, S64 n) {
  const S64 high = pBitmap->pixels_high;
  // The caller must pass h > 0, as both corrections divide by it. With h = 20, n = 4 and anchorY =
  // 100 the top row starts at 140 and the lowest at 80, which needs no correction in a bitmap 272
  // high.
  S64 y = anchorY + h * n / 2;
  if (y + h >= high) {
    // Down by h, and by further rows while the top row still reaches the top.
    const S64 k = (y + h - high) / h + 1;
    // For anchorY = 230 in the same example y is 270 and the row would end at 290; k = 18 / 20 + 1
    // = 1 brings y to 250. The upper edge has priority: a column moved down here is not tested
    // against the lower edge again.
    y -= k * h;
  } else if (y + h * (1 - n) <= 0) {
    // Up by whole rows until the lowest row's lower edge is above 0.
    const S64 lowest = y + h * (1 - n);
    // The + 1 also moves a column whose lowest edge is exactly 0. With lowest = -10 and h = 20, k
    // is 1 and the lowest edge becomes 10.
    const S64 k = (-lowest) / h + 1;
    y += k * h;
  }
  return y;
}

// A pop-up column of rows beside the menu (open action lists and sub-menus).
struct POPUP {
  // May be null: the rows are then drawn with empty texts and the column is just extraWidth wide.
  const LANG_TEXT* pChoices;
  U32 n;
  // Counted from the top row, 0; a value of n or more highlights no row.
  U32 u32Highlight;
  S64 extraWidth;   // added to the widest choice
  U32 radius;
  S64 textDx, textDy;  // text offset in the row; textDy < 0: vertically centred
  S64 arrowDx;         // the row arrow's x from the row's right end less h / 2
  // Adds two outlines round the whole column, the outer one in the highlight colour.
  bool bFrame;
};

void vPopup(BITMAP* pBitmap, POINT anchor, const POPUP& popup, U32 u32menuWidth, U32 u32Height) {
  const S64 h = u32Height, n = popup.n;
  // Rows are h - 1 apart, so a height of 1 would put them all in one place; a height of 0 would
  // also divide by zero in s64PopupTop.
  if (h <= 1 || n <= 0) return;
  // All texts are measured before anything is drawn, because every row gets the width of the
  // widest.
  S64 widest = 0;
  for (U32 i = 0; i < popup.n; i++) {
    const S64 tw = popup.pChoices ? s32TextWidth(U_MENU_pcText(popup.pChoices[i])) : 0;
    if (tw > widest) widest = tw;
  }
  const S64 w = widest + popup.extraWidth;

  // The column starts on the menu's last pixel column. If it would reach the bitmap's right edge
  // it is moved left to end there: in a bitmap 480 wide, x = 399 with w = 120 becomes 360.
  S64 x = (S64)anchor.x + u32menuWidth - 1;
  if (x + w >= pBitmap->pixels_wide) x = pBitmap->pixels_wide - w;
  const S64 y = s64PopupTop(pBitmap, anchor.y, h, n);

  for (S64 i = 0; i < n; i++) {
    // A step of h - 1 makes neighbouring rows share one line of their outlines: with h = 20 and y
    // = 140 the rows start at 140, 121 and 102.
    const S64 ry = y - i * (h - 1);
    if (ry + h - 1 < pBitmap->s32ClipBottom) break;  // this row and the rest lie below the clip
    const bool bHighlight = (U32)i == popup.u32Highlight;
    vRoundedFilled(pBitmap, colorOf(bHighlight ? COLOR_LIST_HIGHLIGHT : COLOR_FILL), x, ry, w, h, popup.radius);
    vRounded(pBitmap, colorOf(COLOR_INK), x, ry, w, h, popup.radius);
    const char* pc = popup.pChoices ? U_MENU_pcText(popup.pChoices[i]) : "";
    const S64 ty = popup.textDy >= 0 ? ry + popup.textDy
                                     : ry + (s32Descender() + s32Ascender() + h + 1 - s32FontHeight()) / 2;
    vText(pBitmap, x + popup.textDx, ty, pc);
    // The arrow is 17 pixels tall, hence the centring on h - 17.
    if (bHighlight) vRowArrow(pBitmap, x + w - h / 2 + popup.arrowDx, ry + (h - 17) / 2 + 1);
  }
  if (popup.bFrame) {
    // The frame is computed from all n rows, even if the loop stopped early at the clip. For y =
    // 140, h = 20 and n = 4, lowest is 83 and the height 77, so the frame ends at 159, the top
    // row's last line.
    const S64 lowest = y - (n - 1) * (h - 1);
    vRounded(pBitmap, colorOf(COLOR_INK), x, lowest, w, n * (h - 1) + 1, 2);
    vRounded(pBitmap, colorOf(COLOR_LIST_HIGHLIGHT), x - 1, lowest - 1, w + 2, (h - 1) * n + 3, 2);
  }
}

// The format decides which member is read, and any format other than float or unsigned is compared
// as signed. Floats must match exactly, so a value merely close to a limit does not count as being
// at it.
bool bEqual(DATA_FORMAT f, DB_DATA_TYPE a, DB_DATA_TYPE b) {
  if (f == DF_FLOAT) return a.fVal == b.fVal;
  if (f == DF_UNSIGNED32) return a.u32Val == b.u32Val;
  return a.s32Val == b.s32Val;
}

// pc must have room for NUMBER_TEXT_BYTES. The precision matters for floats only.
void vFormat(char* pc, DATA_FORMAT f, DB_DATA_TYPE v, U8 u8Precision) {
  if (f == DF_FLOAT)
    U_MENU_vPrecisionFormat(pc, v.fVal, u8Precision);
  else if (f == DF_UNSIGNED32)
    std::snprintf(pc, NUMBER_TEXT_BYTES, "%u", v.u32Val);
  else
    std::snprintf(pc, NUMBER_TEXT_BYTES, "%d", v.s32Val);
}

// The text of a label: the table's text if there is one, else the limit string.
const char* pcLabel(LANG_TEXT pText, const char* pcLimit, char* pcCopy) {
  if (pText != nullptr) return U_MENU_pcText(pText);
  // Copies the whole field, so pcCopy needs MENU_LIMIT_STRING_SIZE + 1 bytes. The result may point
  // into pcCopy, which must therefore live until the text has been drawn.
  std::memcpy(pcCopy, pcLimit, MENU_LIMIT_STRING_SIZE);
  pcCopy[MENU_LIMIT_STRING_SIZE] = 0;  // a limit string that fills its field stays readable
  return pcCopy;
}

// The part of a track of usable width that the value has passed: 0 below
// the minimum or with equal limits; never negative, and kept within a
// million pixels whatever the limits.
S64 s64Progress(DATA_FORMAT f, DB_DATA_TYPE v, DB_DATA_TYPE min, DB_DATA_TYPE max, S64 usable) {
  constexpr S64 LIMIT = 1000000;
  if (usable <= 0) return 0;
  S64 p = 0;
  if (f == DF_FLOAT) {
    // Written as a negated >= so that a NaN value also returns 0. Equal limits would divide by
    // zero below.
    if (!(v.fVal >= min.fVal) || min.fVal == max.fVal) return 0;
    // A value of 50 between 0 and 200 is 25 percent; of 198 usable pixels that is 49.5, cut to 49
    // below.
    const double d = (v.fVal - min.fVal) * 100.0f / (max.fVal - min.fVal) * 0.01 * (double)usable;
    if (!std::isfinite(d) || d <= 0) return 0;
    // The comparison comes before the cast, since converting a double too large for S64 is
    // undefined.
    p = d >= (double)LIMIT ? LIMIT : (S64)d;
  } else if (f == DF_UNSIGNED32) {
    if (v.u32Val < min.u32Val || min.u32Val == max.u32Val) return 0;
    // The percentage is cut to a whole number first, so integer values move the bar in steps of
    // one percent: 51 of 200 gives 25, like 50. The 64-bit product keeps a large difference times
    // 100 from overflowing.
    const U64 percent = (U64)(v.u32Val - min.u32Val) * 100 / (U32)(max.u32Val - min.u32Val);
    p = percent > (U64)LIMIT ? LIMIT : (S64)((U64)usable * percent / 100);
  } else {
    if (v.s32Val < min.s32Val || min.s32Val == max.s32Val) return 0;
    // Widened before subtracting, because the distance between two signed 32-bit values may not
    // fit in 32 bits.
    const S64 percent = ((S64)v.s32Val - min.s32Val) * 100 / ((S64)max.s32Val - min.s32Val);
    p = percent > LIMIT ? LIMIT : usable * percent / 100;
  }
  // Signed limits in reverse order can give a negative percentage, which ends here as 0.
  return p < 0 ? 0 : (p > LIMIT ? LIMIT : p);
}

// The left and right labels of a progress bar or slider.
void vEndLabels(BITMAP* pBitmap, POINT anchor, S64 w, S64 h, LANG_TEXT pLeft, const char* pcMin, LANG_TEXT pRight,
                const char* pcMax, S64 rightGap) {
  char acMin[MENU_LIMIT_STRING_SIZE + 1], acMax[MENU_LIMIT_STRING_SIZE + 1];
  const char* pcLeft = pcLabel(pLeft, pcMin, acMin);
  const char* pcRight = pcLabel(pRight, pcMax, acMax);
  const S64 y = s64LabelY(anchor, h);
  // The left label is right-aligned to the bar: with anchor.x = 100 and a text 30 wide it starts
  // at 69.
  vText(pBitmap, (S64)anchor.x - s32TextWidth(pcLeft) - 1, y, pcLeft);
  vText(pBitmap, (S64)anchor.x + w + rightGap, y, pcRight);
}

void vSubMenu(BITMAP* pBitmap, POINT anchor, U32 u32value, M_SUB_MENU_PARAMETERS* parameters, U32 u32menuWidth,
              U32 u32subMenuHeight) {
  if (pBitmap == nullptr || parameters == nullptr) return;
  const S64 h = u32subMenuHeight;
  // A single choice leaves nothing to pick, so even an active item shows just the arrow and no
  // pop-up.
  if (!parameters->bIsActive || parameters->numberChoices == 1) {
    // Keeps the unsigned arrow size from wrapping. With a menu width of 200 and h = 25 the arrow
    // starts at anchor.x + 180 and has size 20, drawn as 19.
    if (h > 5)
      U_MENU_vDrawArrowRight(pBitmap, {pix((S64)anchor.x + u32menuWidth - h + 5), pix((S64)anchor.y + 6)},
                             (U32)(h - 5), colorOf(COLOR_INK));
    return;
  }
  if (parameters->numberChoices == 0) return;
  // Values follow the field order of POPUP: 22 extra pixels of width, radius 4, text at (4, 4), no
  // shift of the row arrow and no frame.
  POPUP popup = {parameters->pSubMenuChoices, parameters->numberChoices, u32value, 22, 4, 4, 4, 0, false};
  vPopup(pBitmap, anchor, popup, u32menuWidth, u32subMenuHeight);
}

void vCheck(BITMAP* pBitmap, POINT anchor, U32 u32value, U32 u32menuWidth) {
  if (pBitmap == nullptr || u32value == 0) return;
  // Centred by the height of the selected icon, though both icons use this point. An icon 21 high
  // lands at anchor.y + (55 - 21) / 2 - 1, or anchor.y + 16.
  const POINT pt = {pix((S64)anchor.x + u32menuWidth - 35),
                    pix((S64)anchor.y + (CHECK_ROW_HEIGHT - (S64)G_ICON_u32GetHeight(&selected_radio_button)) / 2 - 1)};
  G_ICON_vPut(pBitmap, &unselected_radio_button, &pt);
  G_ICON_vPut(pBitmap, &selected_radio_button, &pt);
}

}  // namespace

// Never returns null, so callers can measure and draw the result directly. A text missing in the
// current language falls back to entry 0, then to the empty string.
const char* U_MENU_pcText(LANG_TEXT pText) {
  if (pText == nullptr) return "";
  const char* pc = pText[nCurrentLanguage()];
  if (pc == nullptr) pc = pText[0];
  return pc ? pc : "";
}

// Extends to the left of anchor.x: height 9 covers anchor.x - 4 to anchor.x and anchor.y to
// anchor.y + 8.
void U_MENU_vDrawArrowLeft(BITMAP* pBitmap, POINT anchor, U32 arrowHeight, COLOR color) {
  vArrow(pBitmap, anchor, arrowHeight, color, -1, 0);
}

void U_MENU_vDrawArrowRight(BITMAP* pBitmap, POINT anchor, U32 arrowHeight, COLOR color) {
  vArrow(pBitmap, anchor, arrowHeight, color, 1, 0);
}

void U_MENU_vDrawArrowUp(BITMAP* pBitmap, POINT anchor, U32 arrowWidth, COLOR color) {
  vArrow(pBitmap, anchor, arrowWidth, color, 0, 1);
}

// The base is the top edge here, at anchor.y, and the tip lies below it.
void U_MENU_vDrawArrowDown(BITMAP* pBitmap, POINT anchor, U32 arrowWidth, COLOR color) {
  vArrow(pBitmap, anchor, arrowWidth, color, 0, -1);
}

// endString must hold NUMBER_TEXT_BYTES, whatever the value. A precision above 2 prints three
// decimals.
void U_MENU_vPrecisionFormat(char* endString, float value, U8 precision) {
  if (endString == nullptr) return;
  const char* pcFormat = precision == 0 ? "%.0f" : precision == 1 ? "%.1f" : precision == 2 ? "%.2f" : "%.3f";
  std::snprintf(endString, NUMBER_TEXT_BYTES, pcFormat, (double)value);
}

void U_MENU_vDrawControlAction(BITMAP* pBitmap, POINT anchor, U32 u32value, U32 u32menuWidth, U32 u32subMenuHeight) {
  const S64 h = u32subMenuHeight;
  // A height of 5 or less leaves no arrow, and h - 5 would wrap once cast to U32.
  if (pBitmap == nullptr || h <= 5) return;
  U_MENU_vDrawArrowRight(pBitmap, {pix((S64)anchor.x + u32menuWidth - h + 10), pix((S64)anchor.y + 3)},
                         (U32)(h - 5), colorOf(COLOR_INK));
}

void U_MENU_vDrawControlActionList(BITMAP* pBitmap, POINT anchor, U32 u32value, M_ACTION_LIST_PARAMETERS* parameters,
                                   U32 u32menuWidth, U32 u32actionListHeight) {
  if (pBitmap == nullptr || parameters == nullptr) return;
  const S64 h = u32actionListHeight;
  if (!parameters->bIsActive || parameters->numberChoices == 1) {
    if (h > 10)
      U_MENU_vDrawArrowRight(pBitmap, {pix((S64)anchor.x + u32menuWidth - h + 10), pix((S64)anchor.y + 3)},
                             (U32)(h - 10), colorOf(COLOR_INK));
    return;
  }
  // Unlike the sub-menu's, this pop-up is framed and centres its texts vertically, which the
  // textDy of -1 requests.
  POPUP popup = {parameters->pActionListChoices, parameters->numberChoices, u32value, 28, 2, 6, -1, -1, true};
  vPopup(pBitmap, anchor, popup, u32menuWidth, u32actionListHeight);
}

void U_MENU_vDrawControlSubMenu(BITMAP* pBitmap, POINT anchor, U32 u32value, M_SUB_MENU_PARAMETERS* parameters,
                                U32 u32menuWidth, U32 u32subMenuHeight) {
  vSubMenu(pBitmap, anchor, u32value, parameters, u32menuWidth, u32subMenuHeight);
}

// Draws the same as U_MENU_vDrawControlSubMenu, including the right arrow of a closed item.
void U_MENU_vDrawControlSubMenuWithNoArrow(BITMAP* pBitmap, POINT anchor, U32 u32value,
                                           M_SUB_MENU_PARAMETERS* parameters, U32 u32menuWidth,
                                           U32 u32subMenuHeight) {
  vSubMenu(pBitmap, anchor, u32value, parameters, u32menuWidth, u32subMenuHeight);
}

void U_MENU_vDrawControlNumericEntry(BITMAP* pBitmap, POINT anchor, DB_DATA_TYPE dbValue,
                                     M_NUMERIC_ENTRY_PARAMETERS* parameters, DATA_FORMAT dataFormat,
                                     U32 u32numboxWidth, U32 u32numboxHeight) {
  if (pBitmap == nullptr || parameters == nullptr) return;
  const S64 w = u32numboxWidth, h = u32numboxHeight;
  char acMin[MENU_LIMIT_STRING_SIZE + 1], acMax[MENU_LIMIT_STRING_SIZE + 1];
  const char* pcLeft = pcLabel(parameters->pCtrlTextLeft, parameters->minString, acMin);
  const char* pcRight = pcLabel(parameters->pCtrlTextRight, parameters->maxString, acMax);

  // 1, 2: the labels either side.
  const S64 yLabel = s64LabelY(anchor, h);
  // The h / 2 leaves room for the arrow between label and box. With h = 21 the left arrow's tip is
  // at anchor.x - 14 and the label's width ends at anchor.x - 19.
  vText(pBitmap, (S64)anchor.x - h / 2 - s32TextWidth(pcLeft) - 8, yLabel, pcLeft);
  vText(pBitmap, (S64)anchor.x + w + h / 2 + 4, yLabel, pcRight);

  // 3: the value's text and the arrows' colours.
  char acValue[NUMBER_TEXT_BYTES];
  const char* pcValue = acValue;
  U32 u32LeftArrow = COLOR_INK, u32RightArrow = COLOR_INK;
  // At a limit the box shows that limit's label if there is one, otherwise the number. The arrow
  // towards the limit takes the box colour, which step 4 treats as hidden.
  if (bEqual(dataFormat, dbValue, parameters->minValue)) {
    u32LeftArrow = COLOR_BOX;
    if (parameters->pCtrlTextLeft)
      pcValue = U_MENU_pcText(parameters->pCtrlTextLeft);
    else
      vFormat(acValue, dataFormat, parameters->minValue, parameters->u8precision);
  } else if (bEqual(dataFormat, dbValue, parameters->maxValue)) {
    u32RightArrow = COLOR_BOX;
    if (parameters->pCtrlTextRight)
      pcValue = U_MENU_pcText(parameters->pCtrlTextRight);
    else
      vFormat(acValue, dataFormat, parameters->maxValue, parameters->u8precision);
  } else {
    vFormat(acValue, dataFormat, dbValue, parameters->u8precision);
  }
  // Needed when both limits are equal: the first branch above was taken, and the right arrow must
  // go as well.
  if (bEqual(dataFormat, dbValue, parameters->maxValue)) u32RightArrow = COLOR_BOX;

  // 4: the arrows, unless drawn in the box colour.
  if (h > 0) {
    if (u32LeftArrow != COLOR_BOX)
      U_MENU_vDrawArrowLeft(pBitmap, {pix((S64)anchor.x - 4), anchor.y}, (U32)h, colorOf(u32LeftArrow));
    if (u32RightArrow != COLOR_BOX)
      U_MENU_vDrawArrowRight(pBitmap, {pix((S64)anchor.x + w + 1), anchor.y}, (U32)h, colorOf(u32RightArrow));
  }

  // 5: the box.
  vBox(pBitmap, COLOR_INK, anchor.x, anchor.y, w, h);
  // Inset by one pixel on each side to keep the outline. It must precede the value's text, which
  // it would otherwise cover.
  vFilled(pBitmap, colorOf(COLOR_BOX), (S64)anchor.x + 1, (S64)anchor.y + 1, w - 2, h - 2);

  // 6: the value, centred.
  vText(pBitmap, (S64)anchor.x + 1 + (w - s32TextWidth(pcValue) - 4) / 2,
        (S64)anchor.y + 1 + (h - 4) / 2 + s32Descender() - s32FontHeight() / 2, pcValue);
}

void U_MENU_vDrawControlProgressBar(BITMAP* pBitmap, POINT anchor, DB_DATA_TYPE dbValue,
                                    M_PROGRESS_BAR_PARAMETERS* parameters, DATA_FORMAT dataFormat, U32 u32barWidth,
                                    U32 u32barHeight) {
  if (pBitmap == nullptr || parameters == nullptr) return;
  const S64 w = u32barWidth, h = u32barHeight;
  vEndLabels(pBitmap, anchor, w, h, parameters->pCtrlTextLeft, parameters->minString, parameters->pCtrlTextRight,
             parameters->maxString, 4);
  vRoundedFilled(pBitmap, colorOf(COLOR_FILL), anchor.x, anchor.y, w, h, 4);
  vRounded(pBitmap, colorOf(COLOR_INK), anchor.x, anchor.y, w, h, 4);
  // The usable width leaves out the outline's two columns: a bar 102 wide at 50 percent gets 50
  // pixels, starting at anchor.x + 1. A result of 0 draws nothing, as vFilled skips it.
  const S64 fill = s64Progress(dataFormat, dbValue, parameters->minValue, parameters->maxValue, w - 2);
  vFilled(pBitmap, colorOf(COLOR_INK), (S64)anchor.x + 1, (S64)anchor.y + 1, fill, h - 2);
}

void U_MENU_vDrawControlSelectionBox(BITMAP* pBitmap, POINT anchor, U8 u8CurSel,
                                     M_SELECTION_BOX_PARAMETERS* parameters, U32 u32selectorWidth,
                                     U32 u32selectorHeight, COLOR backgroundColor) {
  if (pBitmap == nullptr || parameters == nullptr) return;
  const S64 w = u32selectorWidth, h = u32selectorHeight;
  const U32 i = u8CurSel;
  // The first choice has no left arrow and the last no right one, so the arrows show where the
  // selection can still move.
  if (i > 0) U_MENU_vDrawArrowLeft(pBitmap, {pix((S64)anchor.x - 6), anchor.y}, (U32)h, colorOf(COLOR_INK));
  if (i + 1 != parameters->numberSelections)
    U_MENU_vDrawArrowRight(pBitmap, {pix((S64)anchor.x + w + 4), anchor.y}, (U32)h, colorOf(COLOR_INK));
  vRounded(pBitmap, colorOf(COLOR_BOX), anchor.x, anchor.y, w, h, 2);
  // Offset by one to the right and one short in height, so the outline stays visible in its left
  // column and top line.
  vRoundedFilled(pBitmap, backgroundColor, (S64)anchor.x + 1, anchor.y, w - 1, h - 1, 2);

  if (i >= parameters->numberSelections) return;  // no such choice
  // Half the inner height, rounded up for an odd h: 21 gives 10 and 20 gives 9.
  const S64 centre = (h - 2 + (h % 2)) / 2;
  // Texts take precedence: icons are considered only when there is no text list.
  if (parameters->pSelectionList != nullptr) {
    const char* pc = U_MENU_pcText(parameters->pSelectionList[i]);
    vText(pBitmap, (S64)anchor.x + 2 + (w - s32TextWidth(pc) - 2) / 2,
          (S64)anchor.y + centre + s32Descender() - s32FontHeight() / 2 + 1, pc);
  } else if (parameters->pSelectionIcons != nullptr && parameters->pSelectionIcons[i] != nullptr) {
    const ICON* pIcon = parameters->pSelectionIcons[i];
    const POINT pt = {pix((S64)anchor.x + 1 + (w - (S64)G_ICON_u32GetWidth(pIcon) - 2) / 2),
                      pix((S64)anchor.y + centre - (S64)G_ICON_u32GetHeight(pIcon) / 2)};
    G_ICON_vPut(pBitmap, pIcon, &pt);
  }
}

void U_MENU_vDrawControlSlider(BITMAP* pBitmap, POINT anchor, DB_DATA_TYPE dbValue, M_SLIDER_PARAMETERS* parameters,
                               DATA_FORMAT dataFormat, U32 u32sliderWidth, U32 u32sliderHeight) {
  if (pBitmap == nullptr || parameters == nullptr) return;
  const S64 w = u32sliderWidth, h = u32sliderHeight;
  vEndLabels(pBitmap, anchor, w, h, parameters->pCtrlTextLeft, parameters->minString, parameters->pCtrlTextRight,
             parameters->maxString, 2);
  vRoundedFilled(pBitmap, colorOf(COLOR_FILL), anchor.x, anchor.y, w, h, 4);
  vRounded(pBitmap, colorOf(COLOR_INK), anchor.x, anchor.y, w, h, 4);

  // Six pixels less than the track, to hold the knob at full scale: with w = 106 and p = 100 the
  // knob covers anchor.x + 101 to anchor.x + 104, just inside the last column.
  const S64 p = s64Progress(dataFormat, dbValue, parameters->minValue, parameters->maxValue, w - 6);
  S64 kx;
  const S64 ky = (S64)anchor.y - 1;
  // A short passed part is drawn as a plain block 4 wide, a longer one as a rounded box of at
  // least 5.
  if (p > 2) {
    vRoundedFilled(pBitmap, colorOf(COLOR_INK), anchor.x, anchor.y, p + 2, h, 2);
    kx = (S64)anchor.x + p + 1;
  } else {
    vFilled(pBitmap, colorOf(COLOR_INK), (S64)anchor.x + 1, anchor.y, 4, h);
    kx = (S64)anchor.x + p;
  }
  // Three layers, each smaller than the one before, give the knob its raised look: ink remains at
  // the right and bottom, the fill colour at the left and top, the box colour in the middle.
  // Another order would hide the smaller layers.
  vFilled(pBitmap, colorOf(COLOR_INK), kx, ky, 4, h + 3);
  vFilled(pBitmap, colorOf(COLOR_FILL), kx, ky + 1, 3, h + 2);
  vFilled(pBitmap, colorOf(COLOR_BOX), kx + 1, ky + 1, 2, h + 1);
}

// The mark's place comes from CHECK_ROW_HEIGHT, so u32subMenuHeight does not move it.
void U_MENU_vDrawControlCheckList(BITMAP* pBitmap, POINT anchor, U32 u32value, U32 u32menuWidth,
                                  U32 u32subMenuHeight) {
  vCheck(pBitmap, anchor, u32value, u32menuWidth);
}

// Any value other than 0 counts as checked, and 0 draws nothing at all.
void U_MENU_vDrawControlCheckBox(BITMAP* pBitmap, POINT anchor, U32 u32value, U32 u32menuWidth, U32 u32subMenuHeight) {
  vCheck(pBitmap, anchor, u32value, u32menuWidth);
}
