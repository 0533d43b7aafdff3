// Sample screens of every bitmap font, of the TrueType text and of the menu
// controls and dialogs, written as PNG files (<build>/graphics_pictures/
// text_*.png) for a person to look at.
#include <gtest/gtest.h>

#include <cstring>
#include <numbers>
#include <string>

#include "graphics/g_fonts.h"
#include "graphics/g_icons.h"
#include "graphics/g_string.h"
#include "graphics/g_truetype.h"
#include "ui/u_dialog.h"
#include "graphics/u_fonts.h"
#include "graphics_test.h"
#include "pelvar_test.h"
#include "system/h_database.h"
#include "ui/u_menu_controls.h"

using namespace gtest_graphics;

namespace {

// Renders three sample pages into off-screen bitmaps and saves each one as a picture for viewing;
// the tests compare no pixels themselves. Positions count y upward from the bottom edge, so each
// layout starts near the top and subtracts as it goes down. The font page is laid out twice by the
// same helper, first to count lines and then to draw, and both passes must use the same spacing.
// The selected TrueType font set is shared state, so the text page picks its set before drawing
// and puts English back after the Russian sample.
constexpr COLOR PAPER = 0xE71C;
constexpr COLOR INK = 0x0000;
constexpr COLOR LABEL = 0x001F;

// Every glyph of a font as text.
std::string sAllGlyphs(const FONT_DEF* f) {
  std::string s;
  // The counter is an int because a byte would wrap to 0 before reaching 256. Codes without a
  // descriptor are left out, so the page shows no gaps for them.
  for (int b = 1; b < 256; b++)
    if (f->ppCharDesc[b]) s += (char)b;
  return s;
}

// Draws the text (bmp null: only counts) wrapped before the right edge of
// an 800-pixel page, glyph by glyph; returns the lines used.
int nDrawWrapped(BITMAP* bmp, const FONT_DEF* f, const std::string& text, PIXEL x0, PIXEL baseline, int pitch) {
  POINT pt = {x0, baseline};
  int lines = 1;
  for (char c : text) {
    // The cast to BYTE matters for codes above 127: where char is signed they would otherwise
    // arrive as negative numbers.
    const U32 w = G_FONTS_u32GetWidth(f, (BYTE)c);
    // The right edge may touch 796 but not pass it: at x 780 a glyph 16 wide stays on the line,
    // one 17 wide wraps.
    if (pt.x + (PIXEL)w > 800 - 4) {
      pt.x = x0;
      pt.y -= pitch;
      lines++;
    }
    // Only the drawing is skipped for a null bitmap. The position still advances, so the counting
    // pass wraps at the same glyphs as the drawing pass.
    if (bmp) G_FONTS_vPut(bmp, INK, &pt, f, (BYTE)c);
    pt.x += (PIXEL)w;
  }
  return lines;
}

}  // namespace

TEST(TextSample, EveryBitmapFont) {
  pelvar_test_base();
  // First the height the page needs, then the page.
  int need = 0;
  for (U32 i = 0; i < G_FONTS_u32CatalogueCount; i++) {
    const FONT_DEF* f = G_FONTS_atCatalogue[i].pFont;
    // Room for one font: 16 for the name, the glyph lines, and a gap of 6. A font 13 high with 3
    // lines takes 16 + 3 * 15 + 6 = 67. These amounts must equal what the second loop takes off
    // top. Baseline and pitch can be 0 here because neither affects wrapping.
    need += 16 + nDrawWrapped(nullptr, f, sAllGlyphs(f), 12, 0, 0) * (int)(f->u32Height + 2) + 6;
  }
  // The 8 extra rows split evenly: drawing starts 4 below the top edge and, after need rows, ends
  // with top at 4.
  TestBitmap page(800, need + 8, PAPER);
  PIXEL top = page->pixels_high - 4;
  for (U32 i = 0; i < G_FONTS_u32CatalogueCount; i++) {
    const FONT_DEF* f = G_FONTS_atCatalogue[i].pFont;
    // The name, its underscores as spaces (byte 95 is a letter of the Latin set).
    std::string name = G_FONTS_atCatalogue[i].pcName;
    for (char& c : name)
      if (c == '_') c = ' ';
    POINT label = {4, top - 13};
    G_STRING_vPut(page.get(), LABEL, &label, &pelvar_9x13_font_def, name.c_str());
    top -= 16;
    const int pitch = (int)f->u32Height + 2;
    // Puts the top of the first glyph cell at top: with height 13 and descender 3 the baseline
    // lies 10 lower.
    const int lines = nDrawWrapped(page.get(), f, sAllGlyphs(f), 12, top - (PIXEL)(f->u32Height - f->u32Descender),
                                   pitch);
    top -= lines * pitch + 6;
  }
  vSavePicture(page.get(), "text_bitmap_fonts");
}

TEST(TextSample, TrueTypeText) {
  pelvar_test_base();
  ASSERT_TRUE(G_TRUETYPE_bInit());
  U_FONTS_vSelectFontSet(LANGUAGE_ENGLISH);
  TestBitmap page(800, 600, PAPER);
  PIXEL y = 570;
  for (U32 h : {10u, 14u, 18u, 22u, 30u, 40u, 56u}) {
    const POINT at = {10, y};
    // The literal is split after \xBA because a hex escape takes in every hex digit that follows,
    // and the C would become part of it.
    G_TRUETYPE_vPut(page.get(), "Depth 12.5 ft  Water 18.4\xBA" "C  SOG 5.2 kn", &at, INK, h, 0);
    // The step grows with the height just drawn: 570, 548, 522 and so on, down to 364 for the
    // 56-high line.
    y -= (PIXEL)h + 12;
  }
  const POINT out = {10, 200};
  G_TRUETYPE_vPutOutlined(page.get(), "Outlined 42.7", &out, 0xFFE0, 40, 0, 0x0000);
  // The same string at the same height, one above the other, so that the fixed-width and the plain
  // digit spacing can be compared by eye.
  const POINT fixedAt = {420, 200}, plainAt = {420, 150};
  G_TRUETYPE_vPutNumWidthFixed(page.get(), "1:11.1", &fixedAt, INK, 40, 0);
  G_TRUETYPE_vPut(page.get(), "1:11.1", &plainAt, INK, 40, 0);
  const POINT centre = {0, 0};
  for (int k = 0; k < 4; k++) {
    const POINT at = {650, 80};
    // Four directions from one anchor, 45 degrees apart: 0, 45, 90 and 135. The leading spaces
    // keep the letters away from the point they share.
    G_TRUETYPE_vPutRotated(page.get(), "  N 45\xBA", &at, &centre, k * std::numbers::pi / 4, 0xF800, 22, 0);
  }
  U_FONTS_vSelectFontSet(LANGUAGE_RUSSIAN);
  const POINT rus = {10, 60};
  // "Glubina" (depth) in the Russian set's bytes.
  G_TRUETYPE_vPut(page.get(), "\x7C\xB7\xD0\xAC\xB4\xB9\xAB 12.5", &rus, INK, 30, 0);
  U_FONTS_vSelectFontSet(LANGUAGE_ENGLISH);
  vSavePicture(page.get(), "text_truetype");
}

TEST(TextSample, MenuControlsAndDialogs) {
  pelvar_test_base();
  H_DATABASE_vInit();
  // Only element 0 of each array gets a text; the entries for the other languages are null.
  static const char* const kOff[NUM_LANGUAGES] = {"Off"};
  static const char* const kLow[NUM_LANGUAGES] = {"Low"};
  static const char* const kHigh[NUM_LANGUAGES] = {"High"};
  static const char* const kAuto[NUM_LANGUAGES] = {"Auto"};
  static const char* const kMax[NUM_LANGUAGES] = {"Max"};
  TestBitmap page(800, 600, gCOLOR_pcolColorTable[34]);
  const COLOR ink = gCOLOR_pcolColorTable[67];

  // Arrows of every direction and size.
  for (U32 s = 1; s <= 15; s += 2) {
    // Spacing grows with the size, so larger arrows get more room: x runs from 23 to 65 here. The
    // cast is needed because braces reject the narrowing from unsigned.
    U_MENU_vDrawArrowLeft(page.get(), {(PIXEL)(20 + 3 * s), 560}, s, ink);
    U_MENU_vDrawArrowRight(page.get(), {(PIXEL)(20 + 3 * s), 530}, s, ink);
    U_MENU_vDrawArrowUp(page.get(), {(PIXEL)(90 + 4 * s), 560}, s, ink);
    U_MENU_vDrawArrowDown(page.get(), {(PIXEL)(90 + 4 * s), 545}, s, ink);
  }
  // Action, closed action list, sub-menu, check.
  const LANG_TEXT choices[4] = {kOff, kLow, kHigh, kAuto};
  U_MENU_vDrawControlAction(page.get(), {10, 470}, 0, 200, 40);
  M_ACTION_LIST_PARAMETERS list = {};
  list.pActionListChoices = choices;
  // The list is a bare pointer, so this count must match the length of choices.
  list.numberChoices = 4;
  U_MENU_vDrawControlActionList(page.get(), {10, 430}, 0, &list, 200, 40);
  U_MENU_vDrawControlCheckBox(page.get(), {10, 370}, 1, 200, 40);
  // Open lists.
  list.bIsActive = TRUE;
  // Reuses the record of the closed list above, which therefore had to be drawn before bIsActive
  // was set.
  U_MENU_vDrawControlActionList(page.get(), {10, 200}, 2, &list, 40, 30);
  M_SUB_MENU_PARAMETERS sub = {};
  sub.pSubMenuChoices = choices;
  sub.numberChoices = 4;
  sub.bIsActive = TRUE;
  U_MENU_vDrawControlSubMenu(page.get(), {10, 200}, 1, &sub, 140, 30);
  // Value controls.
  M_SLIDER_PARAMETERS slider = {};
  slider.minValue = DB_VALUE_S32(0);
  slider.maxValue = DB_VALUE_S32(100);
  // The limit labels are separate texts, not derived from minValue and maxValue, so a changed
  // limit needs its label changed too.
  std::strcpy(slider.minString, "0");
  std::strcpy(slider.maxString, "100");
  // The format argument must agree with the type wrapped in the value and in both limits: signed
  // here, float for the bar and the numeric entries below.
  U_MENU_vDrawControlSlider(page.get(), {540, 560}, DB_VALUE_S32(65), &slider, DF_SIGNED32, 180, 10);
  U_MENU_vDrawControlSlider(page.get(), {540, 530}, DB_VALUE_S32(0), &slider, DF_SIGNED32, 180, 10);
  M_PROGRESS_BAR_PARAMETERS bar = {};
  bar.minValue = DB_VALUE_FLOAT(0.0f);
  bar.maxValue = DB_VALUE_FLOAT(1.0f);
  bar.pCtrlTextLeft = kOff;
  bar.pCtrlTextRight = kMax;
  U_MENU_vDrawControlProgressBar(page.get(), {540, 495}, DB_VALUE_FLOAT(0.4f), &bar, DF_FLOAT, 180, 16);
  M_NUMERIC_ENTRY_PARAMETERS num = {};
  num.minValue = DB_VALUE_FLOAT(0.0f);
  num.maxValue = DB_VALUE_FLOAT(99.9f);
  num.pCtrlTextLeft = kOff;
  std::strcpy(num.maxString, "99.9");
  num.u8precision = 1;
  U_MENU_vDrawControlNumericEntry(page.get(), {600, 450}, DB_VALUE_FLOAT(12.5f), &num, DF_FLOAT, 90, 25);
  // The second entry sits exactly on the minimum, next to an ordinary value above it.
  U_MENU_vDrawControlNumericEntry(page.get(), {600, 415}, DB_VALUE_FLOAT(0.0f), &num, DF_FLOAT, 90, 25);
  M_SELECTION_BOX_PARAMETERS sel = {};
  sel.pSelectionList = choices;
  sel.numberSelections = 4;
  U_MENU_vDrawControlSelectionBox(page.get(), {600, 375}, 0, &sel, 100, 25, gCOLOR_pcolColorTable[65]);
  U_MENU_vDrawControlSelectionBox(page.get(), {600, 340}, 2, &sel, 100, 25, gCOLOR_pcolColorTable[65]);
  // Dialogs and message blocks.
  U_DIALOG_vDrawDialog(page.get(), "Transducer not connected. Check the cable and the connector.",
                       std_11x14_font_def_ptr, 4, 300, &selected_radio_button, nullptr, JUSTIFICATION_CENTER,
                       JUSTIFICATION_CENTER);
  // The dialogs share the page with the controls and are drawn after them, so they lie on top
  // where they overlap.
  U_DIALOG_vDrawDialogWithConfirm(page.get(), "Delete all waypoints?", std_16x17_font_def_ptr, 4, 320, "No", "Yes",
                                  JUSTIFICATION_CENTER, JUSTIFICATION_BOTTOM, TRUE, TRUE);
  POINT block = {600, 300};
  U_DIALOG_vDrawMessageBlockOutlined(page.get(), "Simulation mode: the sonar and position are not real.",
                                     std_9x13_font_def_ptr, 2, JUSTIFICATION_LEFT, JUSTIFICATION_TOP, &block, 180,
                                     gCOLOR_pcolColorTable[128], gCOLOR_pcolColorTable[131],
                                     gCOLOR_pcolColorTable[130]);
  vSavePicture(page.get(), "text_controls_dialogs");
}
