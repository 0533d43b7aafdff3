// The start-up task's screens. Coordinates are logical: y counts up from the
// bottom row.
#include "ui/t_startup_screens.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_icons.h"
#include "graphics/g_string.h"
#include "ui/u_dialog.h"
#include "system/h_database.h"
#include "system/model.h"
#include "ui/t_startup_edit.h"
#include "system/t_startup_texts.h"
#include "system/version.h"
#include "ui/u_menu_controls.h"

namespace {

// Colour table entries.
constexpr U32 COLOR_MENU_SELECTED = 64;
constexpr U32 COLOR_MENU_FILL = 65;
constexpr U32 COLOR_MENU_INK = 67;
constexpr U32 COLOR_DISCLAIMER_BACKGROUND = 76;
constexpr U32 COLOR_BACKGROUND = 77;
constexpr U32 COLOR_TEXT = 78;
constexpr U32 COLOR_NOTICE_TEXT = 196;
constexpr U32 COLOR_NOTICE_BACKGROUND = 199;
// The owner text is drawn in this colour itself, not through the table.
constexpr COLOR COLOR_OWNER_TEXT = 0xFEC0;

// The model code assumed when "SMDL" cannot be read.
constexpr U32 MODEL_CODE_UNKNOWN = 517;
// The model picture's bottom is at (MODEL_PICTURE_SPAN - height) / 2.
constexpr S64 MODEL_PICTURE_SPAN = 827;

// Ends a line of the owner text. T_STARTUP_u32SplitOwnerText compares raw bytes with it, so a line
// of text can't contain this value itself.
constexpr BYTE OWNER_SEPARATOR = 0x03;
// An item holding this value counts as unset even though its fetch succeeds. Zero is an ordinary
// value and is printed.
constexpr U32 NOT_SET = 0xFFFFFFFFu;

// The start-up options, in the order of the task's menu lines.
constexpr int NUM_MENU_LINES = 3;
const LANG_TEXT s_structStartupMenu[NUM_MENU_LINES] = {Startup_Normal, Startup_Simulator, Startup_System_Status};
// Added to the widest option text, so that text has 36 pixels free on each side; shorter ones have
// more.
constexpr S64 MENU_BOX_EXTRA_WIDTH = 72;
constexpr S64 MENU_BOX_EXTRA_HEIGHT = 16;
constexpr S64 MENU_BOX_GAP = 16;   // between two option boxes
constexpr S64 MENU_HINT_GAP = 30;  // between the last box and the hint
constexpr S64 MENU_ICON_GAP = 8;   // between the hint and the cursor-key picture

// The disclaimer paragraphs are cut to this many characters.
constexpr size_t DISCLAIMER_TEXT_BYTES = 512;

// The system status view.
constexpr S64 STATUS_TITLE_HEIGHT = 36;
// The left column covers 6 to 389 (6 + 384 - 1) and the right one starts at 394, which leaves four
// free pixels between them. Changing one of these three values means checking the other two.
constexpr S64 STATUS_LEFT_COLUMN = 6;
constexpr S64 STATUS_RIGHT_COLUMN = 394;
constexpr S64 STATUS_COLUMN_WIDTH = 384;
// Five rows of panels hang below the title bar: 36 + 8 + 5 * 84 + 4 * 8 = 496 rows in all. A
// taller panel or another row has to fit the height of the bitmap.
constexpr S64 STATUS_PANEL_HEIGHT = 84;
constexpr S64 STATUS_PANEL_GAP = 8;
constexpr S64 STATUS_LABEL_BOTTOM = 6;  // label cell above the panel's bottom
constexpr S64 STATUS_VALUE_BOTTOM = 26; // value area above the panel's bottom
constexpr S64 STATUS_VALUE_TOP = 6;     // value area below the panel's top
constexpr S64 STATUS_TEXT_MARGIN = 8;
constexpr S64 STATUS_UNIT_GAP = 6;      // between a value and its unit
constexpr size_t STATUS_TEXT_BYTES = 64;
// The address, MAC and serial number formatters are given a bare pointer to a buffer of
// STATUS_TEXT_BYTES and no size, so the buffer must hold the longest text each may write. The 18
// is the size the MAC formatter asks for.
static_assert(STATUS_TEXT_BYTES >= IPA_TEXT_SIZE && STATUS_TEXT_BYTES >= 18 &&
              STATUS_TEXT_BYTES >= T_STARTUP_SERIAL_TEXT_SIZE);

// The burn-in text is cut to this many characters.
constexpr size_t BURN_IN_TEXT_BYTES = 46;
constexpr S64 BURN_IN_EXTRA_WIDTH = 20;
constexpr S64 NOTICE_EXTRA_WIDTH = 9;
constexpr S64 NOTICE_SIDE_MARGIN = 10;

// The index is not checked against the table, so pass one of the table constants above.
// COLOR_OWNER_TEXT is already a colour and must not go through here.
COLOR colorOf(U32 u32Index) { return gCOLOR_pcolColorTable[u32Index]; }

// Layout is computed in 64 bits and narrowed only here, so an extreme coordinate stops at the
// limit instead of wrapping to the opposite side.
PIXEL pix(S64 v) { return (PIXEL)std::clamp<S64>(v, INT32_MIN, INT32_MAX); }

// A negative size becomes 0. Without the clamp a subtraction such as W - 8 on a very narrow bitmap
// would turn into a huge unsigned width.
U32 u32Size(S64 v) { return (U32)std::clamp<S64>(v, 0, UINT32_MAX); }

const char* pcText(LANG_TEXT pText) { return U_MENU_pcText(pText); }

// The font measures are widened to signed 64 bits, so that differences such as box width less text
// width may go negative without unsigned wrap-around.
S64 s64Width(const FONT_DEF* pFont, const char* pc) { return G_STRING_u32GetWidth(pFont, pc); }
S64 s64Height(const FONT_DEF* pFont) { return G_FONTS_u32GetHeight(pFont); }
S64 s64Descender(const FONT_DEF* pFont) { return G_FONTS_u32GetDescenderHeight(pFont); }

// Fills the drawing area (through the clip).
void vFill(BITMAP* pBitmap, COLOR color) {
  const POINT pt = {0, 0};
  G_BOX_vDrawFilled(pBitmap, color, &pt, u32Size(pBitmap->pixels_wide), u32Size(pBitmap->pixels_high));
}

// Draws the text with its baseline on row y.
void vPutText(BITMAP* pBitmap, COLOR color, S64 x, S64 y, const FONT_DEF* pFont, const char* pc) {
  POINT pt = {pix(x), pix(y)};
  G_STRING_vPut(pBitmap, color, &pt, pFont, pc);
}

// Draws the text centred on column xCentre with its baseline on row y.
void vPutCentred(BITMAP* pBitmap, COLOR color, S64 xCentre, S64 y, const FONT_DEF* pFont, const char* pc) {
  vPutText(pBitmap, color, xCentre - s64Width(pFont, pc) / 2, y, pFont, pc);
}

// The height of a message block without drawing it.
S64 s64BlockHeight(const char* pc, const FONT_DEF* pFont, S64 width) {
  // A null bitmap makes the call measure only, and the zero colours don't matter. Pass the same
  // text, font and width as for the later drawing, or the space reserved won't match the block.
  POINT pt = {0, 0};
  return U_DIALOG_u32DrawMessageBlock(nullptr, pc, pFont, 0, JUSTIFICATION_CENTER, JUSTIFICATION_BOTTOM, &pt,
                                      u32Size(width), 0, 0);
}

bool bFetchU32(FOURCHARID id, U32* pu32) { return H_DATABASE_bFetchU32(id, pu32, nullptr, nullptr) != FALSE; }

// ---- System status panels -------------------------------------------------------------------

// A rounded panel of the system status view whose top row is yTop.
void vDrawPanel(BITMAP* pBitmap, S64 x, S64 yTop, S64 width) {
  // yTop is itself part of the panel, hence the + 1: with yTop 556 the panel covers rows 473 to
  // 556, which is 84 rows.
  const POINT pt = {pix(x), pix(yTop - STATUS_PANEL_HEIGHT + 1)};
  // The start-up menu uses these two entries the other way round: there the ink colour outlines
  // the boxes, while here it fills the panel and the menu's fill colour outlines it.
  G_BOX_vDrawRoundedFilled(pBitmap, colorOf(COLOR_MENU_INK), &pt, u32Size(width), STATUS_PANEL_HEIGHT, 6);
  G_BOX_vDrawRounded(pBitmap, colorOf(COLOR_MENU_FILL), &pt, u32Size(width), STATUS_PANEL_HEIGHT, 6);
}

// Whether the font has a glyph for every byte of the text (the large digit
// fonts have few letters).
bool bHasGlyphs(const FONT_DEF* pFont, const char* pc) {
  // A font without a glyph table counts as unsuitable, so vDrawPanelText goes on to its next
  // candidate instead of measuring text with it.
  if (pFont == nullptr || pFont->ppCharDesc == nullptr) return false;
  // Reading the text as BYTE keeps characters above 127 from becoming negative indexes. An empty
  // text passes, as it needs no glyph.
  for (const BYTE* p = reinterpret_cast<const BYTE*>(pc); *p != 0; p++)
    if (pFont->ppCharDesc[*p] == nullptr) return false;
  return true;
}

// The value centred in the panel, with its unit (or null) after it in the
// 16 x 17 font, and its label beneath in the 11 x 14 font. The value takes
// the first of its font, the 18 x 32 and the 16 x 17 font that has all its
// characters and leaves it room in the panel.
void vDrawPanelText(BITMAP* pBitmap, S64 x, S64 yTop, S64 width, const FONT_DEF* pValueFont, const char* pcValue,
                    const char* pcUnit, const char* pcLabel) {
  const S64 yBottom = yTop - STATUS_PANEL_HEIGHT + 1;
  const S64 xCentre = x + width / 2;
  const FONT_DEF* pUnitFont = std_16x17_font_def_ptr;
  // The gap is counted as part of the unit, so without a unit both vanish and the value alone is
  // centred.
  const S64 unitWidth = pcUnit != nullptr ? STATUS_UNIT_GAP + s64Width(pUnitFont, pcUnit) : 0;
  const FONT_DEF* const apFonts[] = {pValueFont, f18x32_font_def_ptr, std_16x17_font_def_ptr};
  // This font remains the choice when no candidate passes, so a value too long even for it is
  // still drawn, centred, and may run past the margins.
  const FONT_DEF* pFont = std_16x17_font_def_ptr;
  for (const FONT_DEF* p : apFonts) {
    // In a 384 pixel panel the value and its unit together may take 384 - 2 * 8 = 368 pixels.
    // Glyphs are tested first, so a text with letters missing from the large digit font moves on
    // to the next font whatever its width.
    if (bHasGlyphs(p, pcValue) && s64Width(p, pcValue) + unitWidth <= width - 2 * STATUS_TEXT_MARGIN) {
      pFont = p;
      break;
    }
  }
  // The value area is 84 - 26 - 6 = 52 rows high. A font 44 rows high leaves 4 rows below it; the
  // descender is then added because text is placed by its baseline, not by its lowest row.
  const S64 valueSpace = STATUS_PANEL_HEIGHT - STATUS_VALUE_BOTTOM - STATUS_VALUE_TOP;
  const S64 yValue = yBottom + STATUS_VALUE_BOTTOM + (valueSpace - s64Height(pFont)) / 2 + s64Descender(pFont);
  const S64 valueWidth = s64Width(pFont, pcValue);
  // Value and unit are centred as one piece. For a value 100 wide and a unit 30 wide, unitWidth is
  // 36, the value starts 68 left of the centre and the unit 106 right of that start.
  const S64 xValue = xCentre - (valueWidth + unitWidth) / 2;
  vPutText(pBitmap, colorOf(COLOR_TEXT), xValue, yValue, pFont, pcValue);
  // The unit shares the value's baseline, so the two line up at the foot although their fonts may
  // differ in height.
  if (pcUnit != nullptr)
    vPutText(pBitmap, colorOf(COLOR_TEXT), xValue + valueWidth + STATUS_UNIT_GAP, yValue, pUnitFont, pcUnit);
  const FONT_DEF* pLabelFont = std_11x14_font_def_ptr;
  vPutCentred(pBitmap, colorOf(COLOR_NOTICE_TEXT), xCentre, yBottom + STATUS_LABEL_BOTTOM + s64Descender(pLabelFont),
              pLabelFont, pcLabel);
}

void vDrawPanelWithText(BITMAP* pBitmap, S64 x, S64 yTop, S64 width, const FONT_DEF* pValueFont,
                        const char* pcValue, const char* pcUnit, const char* pcLabel) {
  vDrawPanel(pBitmap, x, yTop, width);
  vDrawPanelText(pBitmap, x, yTop, width, pValueFont, pcValue, pcUnit, pcLabel);
}

// Leading blanks of a fixed-width number only shift a centred text.
const char* pcTrimmed(const char* pc) {
  while (*pc == ' ') pc++;
  // The result points into the caller's buffer and is good only until that buffer is refilled. As
  // an example, " 9.5" gives "9.5"; a text of blanks alone gives the empty string.
  return pc;
}

}  // namespace

// ---- Texts ----------------------------------------------------------------------------------

U32 T_STARTUP_u32SplitOwnerText(const char* pcText,
                                char aacLines[T_STARTUP_OWNER_LINES][T_STARTUP_OWNER_LINE_CHARS + 1]) {
  if (aacLines == nullptr) return 0;
  U32 u32Lines = 0;
  // A null text is treated as an empty one and gives 0 lines.
  const BYTE* p = reinterpret_cast<const BYTE*>(pcText != nullptr ? pcText : "");
  // Text beyond the last available line is dropped. The entries of aacLines past the returned
  // count are not written, so callers must stay below that count.
  while (*p != 0 && u32Lines < T_STARTUP_OWNER_LINES) {
    char* pcLine = aacLines[u32Lines];
    // A separator found at the start of a line means nothing stood before it. With | for the
    // separator, "A||B" gives "A", an empty line and "B".
    if (*p == OWNER_SEPARATOR) {
      pcLine[0] = 0;  // an empty line
      p++;
      u32Lines++;
      continue;
    }
    size_t n = 0;
    while (p[n] != 0 && p[n] != OWNER_SEPARATOR) n++;
    // Only the stored copy is shortened; p still moves on by the full n below, so the tail of an
    // overlong line is discarded and does not spill into the next line.
    const size_t kept = std::min<size_t>(n, T_STARTUP_OWNER_LINE_CHARS);
    memcpy(pcLine, p, kept);
    pcLine[kept] = 0;
    u32Lines++;
    p += n;
    // The separator that ends a line with text is consumed here, or the next pass would take it
    // for an empty line. It follows that "A|" gives one line, not two.
    if (*p == OWNER_SEPARATOR) p++;
  }
  return u32Lines;
}

void T_STARTUP_vFormatSerialNumbers(char* pcUnit, char* pcBoard) {
  // The board number reuses these three variables, and each fetch must succeed before its value
  // counts, so nothing left over from the unit number is ever printed.
  U32 a = 0, b = 0, c = 0;
  if (pcUnit != nullptr) {
    // All three parts must be readable and set, otherwise dashes replace the whole number. The
    // later parts are zero-padded to keep their columns: 7, 3 and 42 give "7030042".
    if (bFetchU32(FCID("SEDU"), &a) && bFetchU32(FCID("SEIU"), &b) && bFetchU32(FCID("SENU"), &c) && a != NOT_SET &&
        b != NOT_SET && c != NOT_SET)
      snprintf(pcUnit, T_STARTUP_SERIAL_TEXT_SIZE, "%d%02d%04d", (int)a, (int)b, (int)c);
    else
      snprintf(pcUnit, T_STARTUP_SERIAL_TEXT_SIZE, "-----");
  }
  if (pcBoard != nullptr) {
    // Here the first part is padded too, so 3, 12 and 45 give "03000120045".
    if (bFetchU32(FCID("SEIB"), &a) && bFetchU32(FCID("SEDB"), &b) && bFetchU32(FCID("SETB"), &c) && a != NOT_SET &&
        b != NOT_SET && c != NOT_SET)
      snprintf(pcBoard, T_STARTUP_SERIAL_TEXT_SIZE, "%02d%05d%04d", (int)a, (int)b, (int)c);
    else
      snprintf(pcBoard, T_STARTUP_SERIAL_TEXT_SIZE, "-----");
  }
}

// ---- State ----------------------------------------------------------------------------------

void T_STARTUP_vReadScreenState(T_STARTUP_SCREEN_STATE* pState) {
  // The display functions take this snapshot first and pass it to the drawing function, so one
  // pass of drawing decides by one set of values. The drawing functions can also be called with a
  // record filled in by hand.
  if (pState == nullptr) return;
  pState->eState = T_STARTUP_eState();
  pState->s32MenuLine = T_STARTUP_s32MenuLine();
  pState->eDisclaimerState = T_STARTUP_eDisclaimerState();
  pState->bSystemStarted = T_STARTUP_bSystemStarted();
  pState->bTransducerConnected = T_STARTUP_bIsSonarTransducerDetected();
  // Just the pointer is kept, not a copy; the characters are read later, when the splash screen
  // splits the text.
  pState->pcPersonalString = T_STARTUP_pcPersonalString();
  // The sense is inverted: keys are pending until the task has taken them.
  pState->bKeysPending = T_STARTUP_bKeysTaken() ? FALSE : TRUE;
}

// ---- Splash ---------------------------------------------------------------------------------

void T_STARTUP_vDrawSplashScreenFor(BITMAP* pBitmap, const T_STARTUP_SCREEN_STATE* pState) {
  if (pBitmap == nullptr || pState == nullptr) return;
  const POINT ptOrigin = {0, 0};
  G_ICON_vPut(pBitmap, &b800x600_splashscreen, &ptOrigin);

  DB_DATA_TYPE dbLanguage;
  // Until the keys are taken and the language item can be read, the background picture is all that
  // is shown. The fetched language is not used; only the success of the fetch counts.
  if (pState->bKeysPending || !H_DATABASE_bFetch(FCID("SLNG"), &dbLanguage, nullptr, nullptr)) return;
  U32 u32Model = MODEL_CODE_UNKNOWN;
  // The default is set again because the fetch may have changed the variable before it failed.
  if (!bFetchU32(FCID("SMDL"), &u32Model)) u32Model = MODEL_CODE_UNKNOWN;

  POINT ptBlock = {0, 0};
  // The returned height is kept, since the owner text further down is centred in the space above
  // this block.
  const S64 block = U_DIALOG_u32DrawMessageBlock(pBitmap, pcText(Startup_Press_Menu), std_11x14_font_def_ptr, 0,
                                                 JUSTIFICATION_CENTER, JUSTIFICATION_BOTTOM, &ptBlock,
                                                 u32Size(pBitmap->pixels_wide), colorOf(COLOR_NOTICE_BACKGROUND),
                                                 colorOf(COLOR_NOTICE_TEXT));

  const ICON* pModel = u32Model == MODEL_CODE_DOMESTIC        ? &bModelNumberIcon413
                       : u32Model == MODEL_CODE_INTERNATIONAL ? &bModelNumberIcon414
                                                               : nullptr;
  // For other model codes, the assumed one included, the owner text is left out as well, because
  // its position depends on the picture's.
  if (pModel == nullptr) return;
  const S64 picWidth = G_ICON_u32GetWidth(pModel);
  // A taller picture starts lower, so its middle stays on about the same row: a height of 227 puts
  // the bottom at row 300, a height of 327 at row 250.
  const S64 picBottom = (MODEL_PICTURE_SPAN - (S64)G_ICON_u32GetHeight(pModel)) / 2;
  const POINT ptModel = {pix((pBitmap->pixels_wide_full_screen - picWidth) / 2), pix(picBottom)};
  G_ICON_vPut(pBitmap, pModel, &ptModel);

  // The owner text, centred between the block and the picture; the first
  // line ends uppermost.
  char aacLines[T_STARTUP_OWNER_LINES][T_STARTUP_OWNER_LINE_CHARS + 1];
  const U32 u32Lines = T_STARTUP_u32SplitOwnerText(pState->pcPersonalString, aacLines);
  const FONT_DEF* pFont = std_16x17_font_def_ptr;
  const S64 h = s64Height(pFont);
  // This is the baseline of the lowest line. With block 20, picBottom 300, two lines and a font
  // height of 17, the middle is row 160 and the lines start at 160 - 17 = 143, plus the descender.
  S64 y = block + (picBottom - block) / 2 + s64Descender(pFont) - (h * (S64)u32Lines) / 2;
  // Rows count upwards, so the last line is drawn first. The decrement inside the test lets the
  // unsigned index reach 0 without wrapping, and with no lines the body is skipped.
  for (U32 k = u32Lines; k-- > 0;) {
    if (aacLines[k][0] != 0)
      vPutText(pBitmap, COLOR_OWNER_TEXT, (pBitmap->pixels_wide - s64Width(pFont, aacLines[k])) / 2, y, pFont,
               aacLines[k]);
    // Empty lines advance too, which keeps the blank rows the owner text asked for.
    y += h;
  }
}

void T_STARTUP_vDisplaySplashScreen(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  T_STARTUP_SCREEN_STATE state;
  T_STARTUP_vReadScreenState(&state);
  T_STARTUP_vDrawSplashScreenFor(pBitmap, &state);
  DB_DATA_TYPE dbLanguage;
  // The same conditions as in T_STARTUP_vDrawSplashScreenFor, so the task is told only when the
  // prompt to press the menu key was due on the screen, not for the bare picture. A change to one
  // test belongs in the other.
  if (pBitmap != nullptr && !state.bKeysPending && H_DATABASE_bFetch(FCID("SLNG"), &dbLanguage, nullptr, nullptr))
    T_STARTUP_vDialogueDrawn(FALSE);
}

// ---- Start-up options -------------------------------------------------------------------------

void T_STARTUP_vDrawStartupMenuFor(BITMAP* pBitmap, const T_STARTUP_SCREEN_STATE* pState) {
  if (pBitmap == nullptr || pState == nullptr) return;
  const S64 W = pBitmap->pixels_wide;
  const S64 H = pBitmap->pixels_high;
  const FONT_DEF* pSmall = std_11x14_font_def_ptr;
  const FONT_DEF* pFont = std_16x17_font_def_ptr;
  vFill(pBitmap, colorOf(COLOR_BACKGROUND));

  // The title hangs from the top row.
  POINT ptTitle = {0, pix(H - 1)};
  // The height used is kept as the upper limit for centring the group of boxes.
  const S64 title = U_DIALOG_u32DrawMessageBlock(pBitmap, pcText(Startup_Options_Title), pSmall, 0,
                                                 JUSTIFICATION_CENTER, JUSTIFICATION_TOP, &ptTitle, u32Size(W),
                                                 colorOf(COLOR_BACKGROUND), colorOf(COLOR_TEXT));

  // The transducer notice at the bottom.
  S64 bottom = 0;
  // With a transducer connected, bottom stays 0 and the group is centred over the space down to
  // the lowest row.
  if (!pState->bTransducerConnected) {
    POINT ptNotice = {0, 0};
    bottom = U_DIALOG_u32DrawMessageBlock(pBitmap, pcText(Startup_Transducer_Not_Connected), pSmall, 0,
                                          JUSTIFICATION_CENTER, JUSTIFICATION_BOTTOM, &ptNotice, u32Size(W),
                                          colorOf(COLOR_BACKGROUND), colorOf(COLOR_TEXT));
  }

  // Sizes of the boxes and of the hint.
  S64 widest = 0;
  // All boxes share the width of the widest option, measured in the current texts, so a longer
  // translation widens them together.
  for (LANG_TEXT pText : s_structStartupMenu) widest = std::max(widest, s64Width(pFont, pcText(pText)));
  const S64 boxWidth = std::min(widest + MENU_BOX_EXTRA_WIDTH, W);
  const S64 boxHeight = s64Height(pFont) + MENU_BOX_EXTRA_HEIGHT;
  const S64 boxX = (W - boxWidth) / 2;
  const char* pcHint = pcText(Startup_Press_Right);
  // The hint gets about half the screen, but never less than its longest word plus 4 pixels, and
  // never more than the screen. For a width of 800 that is 396 unless a single word needs more.
  const S64 hintWidth = std::min(std::max<S64>(W / 2 - 4, (S64)U_DIALOG_u32GetMaxWordLength(pcHint, pSmall) + 4), W);
  // Measured before anything is placed, because the height of the hint decides where the first box
  // begins.
  const S64 hintHeight = s64BlockHeight(pcHint, pSmall, hintWidth);
  const S64 iconHeight = G_ICON_u32GetHeight(&CursorKey);

  // The boxes, the hint and its picture, one group centred between the title
  // and the notice.
  const S64 group = NUM_MENU_LINES * boxHeight + (NUM_MENU_LINES - 1) * MENU_BOX_GAP + MENU_HINT_GAP + hintHeight +
                    MENU_ICON_GAP + iconHeight;
  // Middle of the free space plus half the group gives the top row of the first box. Nothing
  // limits a group taller than the free space; it would overlap title and notice equally.
  S64 top = (bottom + (H - title)) / 2 + group / 2;

  const S64 descender = s64Descender(pFont);
  for (int k = 0; k < NUM_MENU_LINES; k++) {
    // A menu line outside 0 to 2 simply leaves every box unselected.
    const bool bSelected = pState->s32MenuLine == k;
    const POINT pt = {pix(boxX), pix(top - boxHeight + 1)};
    // The second outline lies one pixel inside the first on all sides, so its size is 2 smaller
    // and its corner radius 1 smaller, which makes the border look two pixels thick.
    const POINT ptInner = {pix(boxX + 1), pix(top - boxHeight + 2)};
    G_BOX_vDrawRoundedFilled(pBitmap, colorOf(bSelected ? COLOR_MENU_SELECTED : COLOR_MENU_FILL), &pt,
                             u32Size(boxWidth), u32Size(boxHeight), 6);
    G_BOX_vDrawRounded(pBitmap, colorOf(COLOR_MENU_INK), &pt, u32Size(boxWidth), u32Size(boxHeight), 6);
    G_BOX_vDrawRounded(pBitmap, colorOf(COLOR_MENU_INK), &ptInner, u32Size(boxWidth - 2), u32Size(boxHeight - 2), 5);
    const char* pc = pcText(s_structStartupMenu[k]);
    vPutText(pBitmap, colorOf(COLOR_MENU_INK), boxX + (boxWidth - s64Width(pFont, pc)) / 2,
             pt.y + (boxHeight - s64Height(pFont)) / 2 + descender, pFont, pc);
    // Comes after the fill, outlines and text, which would otherwise paint over it.
    if (bSelected) U_MENU_vDrawControlAction(pBitmap, pt, 0, u32Size(boxWidth), u32Size(boxHeight));
    top -= boxHeight + MENU_BOX_GAP;
  }
  // The loop also subtracted a gap after the last box. With boxes 33 rows high it took 3 * 49 =
  // 147 off; adding 16 back leaves 131, just below the three boxes and their two gaps.
  top += MENU_BOX_GAP;  // the row under the last box

  // The hint is placed by its top row, the picture below by its bottom row, which is why only the
  // picture's position subtracts its own height.
  POINT ptHint = {pix((W - hintWidth) / 2), pix(top - MENU_HINT_GAP)};
  U_DIALOG_u32DrawMessageBlock(pBitmap, pcHint, pSmall, 0, JUSTIFICATION_CENTER, JUSTIFICATION_TOP, &ptHint,
                               u32Size(hintWidth), colorOf(COLOR_BACKGROUND), colorOf(COLOR_TEXT));
  const POINT ptIcon = {pix((W - (S64)G_ICON_u32GetWidth(&CursorKey)) / 2),
                        pix(top - MENU_HINT_GAP - hintHeight - MENU_ICON_GAP - iconHeight + 1)};
  G_ICON_vPut(pBitmap, &CursorKey, &ptIcon);
}

void T_STARTUP_vDisplayStartupMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  T_STARTUP_SCREEN_STATE state;
  T_STARTUP_vReadScreenState(&state);
  T_STARTUP_vDrawStartupMenuFor(pBitmap, &state);
  // Reported after drawing, and with TRUE, whereas the splash screen passes FALSE; the argument
  // tells the task which of the two was drawn.
  if (pBitmap != nullptr) T_STARTUP_vDialogueDrawn(TRUE);
}

// ---- Chart disclaimer -------------------------------------------------------------------------

void T_STARTUP_vDrawDisclaimerFor(BITMAP* pBitmap, const T_STARTUP_SCREEN_STATE* pState) {
  if (pBitmap == nullptr || pState == nullptr) return;
  const S64 W = pBitmap->pixels_wide;
  const S64 H = pBitmap->pixels_high;
  vFill(pBitmap, colorOf(COLOR_DISCLAIMER_BACKGROUND));
  // Once the disclaimer is finished the view is just its background colour, without frame or text.
  if (pState->eDisclaimerState == DISCLAIMER_FINISHED) return;

  // The inner frame is inset by 4 on every side, hence the 8 taken off its width and height.
  const POINT ptOuter = {0, 0}, ptInner = {4, 4};
  G_BOX_vDrawRounded(pBitmap, colorOf(COLOR_NOTICE_BACKGROUND), &ptOuter, u32Size(W), u32Size(H), 3);
  G_BOX_vDrawRounded(pBitmap, colorOf(COLOR_NOTICE_BACKGROUND), &ptInner, u32Size(W - 8), u32Size(H - 8), 2);

  const FONT_DEF* pFont = std_16x17_font_def_ptr;
  char acText[DISCLAIMER_TEXT_BYTES];
  // The text is passed as an argument, not as the format, so a percent sign in it is harmless. A
  // longer text is cut to 511 characters and the terminator.
  snprintf(acText, sizeof acText, "%s", pcText(MODEL_bDomesticModel() ? Startup_Warning_Domestic : Startup_Warning));
  // Rows count upwards: on a bitmap 600 high this paragraph is placed at row 450 and the next at
  // row 190, below it.
  POINT ptFirst = {16, pix(H * 3 / 4)};
  // Starting at column 16 with a width of W - 24 leaves 8 pixels free on the right.
  U_DIALOG_u32DrawMessageBlock(pBitmap, acText, pFont, 0, JUSTIFICATION_LEFT, JUSTIFICATION_CENTER, &ptFirst,
                               u32Size(W - 24), colorOf(COLOR_DISCLAIMER_BACKGROUND), colorOf(COLOR_TEXT));
  // The buffer is used again, which is possible only because the first paragraph has already been
  // drawn. The blanks indent the start of this paragraph.
  snprintf(acText, sizeof acText, "     %s", pcText(Startup_Official_Charts));
  POINT ptSecond = {16, pix(H / 3 - 10)};
  U_DIALOG_u32DrawMessageBlock(pBitmap, acText, pFont, 0, JUSTIFICATION_LEFT, JUSTIFICATION_CENTER, &ptSecond,
                               u32Size(W - 24), colorOf(COLOR_DISCLAIMER_BACKGROUND), colorOf(COLOR_TEXT));

  POINT ptExit = {0, 0};
  // Drawn after the frames and across the full width from the lowest row, so the notice covers the
  // frames' lower edge.
  U_DIALOG_u32DrawMessageBlock(pBitmap, pcText(Startup_Press_Exit), std_11x14_font_def_ptr, 0, JUSTIFICATION_CENTER,
                               JUSTIFICATION_BOTTOM, &ptExit, u32Size(W), colorOf(COLOR_NOTICE_BACKGROUND),
                               colorOf(COLOR_NOTICE_TEXT));
}

void T_STARTUP_vDisplayDisclaimer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  T_STARTUP_SCREEN_STATE state;
  // Unlike the splash screen and the menu, this view does not call T_STARTUP_vDialogueDrawn.
  T_STARTUP_vReadScreenState(&state);
  T_STARTUP_vDrawDisclaimerFor(pBitmap, &state);
}

// ---- System status ------------------------------------------------------------------------------

void T_STARTUP_vDrawSelfTestView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (pBitmap == nullptr) return;
  const S64 H = pBitmap->pixels_high;
  vFill(pBitmap, colorOf(COLOR_BACKGROUND));

  // The title bar across the screen.
  const POINT ptBar = {0, pix(H - STATUS_TITLE_HEIGHT)};
  G_BOX_vDrawFilled(pBitmap, colorOf(COLOR_MENU_FILL), &ptBar, u32Size(G_SCREEN_PIXELS_WIDE), STATUS_TITLE_HEIGHT);
  const FONT_DEF* pTitleFont = std_16x17_font_def_ptr;
  vPutCentred(pBitmap, colorOf(COLOR_MENU_INK), G_SCREEN_PIXELS_WIDE / 2,
              H - STATUS_TITLE_HEIGHT + (STATUS_TITLE_HEIGHT - s64Height(pTitleFont)) / 2 + s64Descender(pTitleFont),
              pTitleFont, pcText(Startup_System_Status_Title));

  // From the left edge of the left column to the right edge of the right one: 394 + 384 - 6 = 772
  // pixels.
  const S64 wideWidth = STATUS_RIGHT_COLUMN + STATUS_COLUMN_WIDTH - STATUS_LEFT_COLUMN;
  // The top row of the current row of panels. Each row lowers it by 84 + 8 = 92 when done, so a
  // new row must repeat that step or the next one will be drawn over it.
  S64 yTop = H - STATUS_TITLE_HEIGHT - STATUS_PANEL_GAP;
  char acValue[STATUS_TEXT_BYTES];
  char acOther[STATUS_TEXT_BYTES];

  // Network: the address is the stored static one (the networking task keeps
  // no dynamic address yet).
  T_STARTUP_EDIT_vFormatAddress(FCID("SIPA"), acValue);
  // The panel is drawn before acValue is filled again; this order lets nearly all panels share one
  // buffer.
  vDrawPanelWithText(pBitmap, STATUS_LEFT_COLUMN, yTop, STATUS_COLUMN_WIDTH, f18x32_font_def_ptr, acValue, nullptr,
                     pcText(Startup_IP_Address));
  T_STARTUP_EDIT_vFormatMACAddress(acValue);
  vDrawPanelWithText(pBitmap, STATUS_RIGHT_COLUMN, yTop, STATUS_COLUMN_WIDTH, f18x32_font_def_ptr, acValue, nullptr,
                     pcText(Startup_MAC_Address));
  yTop -= STATUS_PANEL_HEIGHT + STATUS_PANEL_GAP;

  // Voltage and total time; dashes while an item cannot be read.
  float fVolts = 0.0f;
  if (H_DATABASE_bFetchFloat(FCID("IVLT"), &fVolts, nullptr, nullptr))
    snprintf(acValue, sizeof acValue, "%4.1f", (double)fVolts);
  else
    snprintf(acValue, sizeof acValue, "--.-");
  vDrawPanelWithText(pBitmap, STATUS_LEFT_COLUMN, yTop, STATUS_COLUMN_WIDTH, f25x44_font_def_ptr, pcTrimmed(acValue),
                     pcText(Startup_V), pcText(Startup_Voltage));
  U32 u32Seconds = 0;
  // Whole hours, rounded down: 7199 seconds show as 1. A failed fetch gives dashes, so it can't be
  // mistaken for a unit with 0 hours.
  if (bFetchU32(FCID("SAGE"), &u32Seconds))
    snprintf(acValue, sizeof acValue, "%4d", (int)(u32Seconds / 3600));
  else
    snprintf(acValue, sizeof acValue, "--");
  vDrawPanelWithText(pBitmap, STATUS_RIGHT_COLUMN, yTop, STATUS_COLUMN_WIDTH, f25x44_font_def_ptr, pcTrimmed(acValue),
                     pcText(Startup_Hrs), pcText(Startup_Total_Time));
  yTop -= STATUS_PANEL_HEIGHT + STATUS_PANEL_GAP;

  // The software version across both columns.
  const VERSION_INFO* pVersion = VERSION_pversion_infoGetCurrentVersion();
  acValue[0] = 0;
  if (pVersion != nullptr) {
    const size_t n = strnlen(reinterpret_cast<const char*>(pVersion->version), sizeof pVersion->version);
    memcpy(acValue, pVersion->version, n);
    acValue[n] = 0;
  }
  vDrawPanelWithText(pBitmap, STATUS_LEFT_COLUMN, yTop, wideWidth, f25x44_font_def_ptr, acValue, nullptr,
                     pcText(Startup_Software_Version));
  yTop -= STATUS_PANEL_HEIGHT + STATUS_PANEL_GAP;

  // Serial numbers.
  T_STARTUP_vFormatSerialNumbers(acValue, acOther);
  vDrawPanelWithText(pBitmap, STATUS_LEFT_COLUMN, yTop, STATUS_COLUMN_WIDTH, f25x44_font_def_ptr, acValue, nullptr,
                     pcText(Startup_SN));
  vDrawPanelWithText(pBitmap, STATUS_RIGHT_COLUMN, yTop, STATUS_COLUMN_WIDTH, f25x44_font_def_ptr, acOther, nullptr,
                     pcText(Startup_PCB_SN));
  yTop -= STATUS_PANEL_HEIGHT + STATUS_PANEL_GAP;

  // The self-test and its result beneath.
  vDrawPanelWithText(pBitmap, STATUS_LEFT_COLUMN, yTop, wideWidth, f25x44_font_def_ptr, pcText(Startup_Self_Test),
                     nullptr, pcText(Startup_Passed));
}

// ---- Transducer notice ----------------------------------------------------------------------------

void T_STARTUP_vDrawTransducerNotDetectedFor(BITMAP* pBitmap, const T_STARTUP_SCREEN_STATE* pState) {
  if (pBitmap == nullptr || pState == nullptr) return;
  const FONT_DEF* pFont = std_16x17_font_def_ptr;
  char acBurnIn[BURN_IN_TEXT_BYTES];
  const char* pc;
  S64 extra;
  // The burn-in display shares this view: in that state the text and flash state replace the
  // transducer notice, with a wider allowance around the text.
  if (pState->eState == STATE_BURN_IN) {
    // At most 45 characters and the terminator are kept, so a long translation loses the end of
    // the flash state text first.
    snprintf(acBurnIn, sizeof acBurnIn, "%s %s", pcText(Startup_Burn_In),
             T_STARTUP_pcFlashStateText());
    pc = acBurnIn;
    extra = BURN_IN_EXTRA_WIDTH;
  } else {
    pc = pcText(Startup_Transducer_Not_Connected);
    extra = NOTICE_EXTRA_WIDTH;
  }
  // The dialog is as wide as its text plus the allowance, but stays 10 pixels narrower than the
  // bitmap: on 800 pixels the limit is 790.
  const S64 width = std::min(s64Width(pFont, pc) + extra, (S64)pBitmap->pixels_wide - NOTICE_SIDE_MARGIN);
  // The dialog takes a 16-bit width, so the value is clamped before the cast; a bitmap narrower
  // than the margin gives 0 rather than a wrapped value. The last argument centres the box
  // differently before and after the system has started.
  U_DIALOG_vDrawDialog(pBitmap, pc, pFont, 0, (U16)std::clamp<S64>(width, 0, UINT16_MAX), nullptr, nullptr,
                       JUSTIFICATION_CENTER,
                       pState->bSystemStarted ? JUSTIFICATION_CENTER : JUSTIFICATION_SCREEN_CENTER);
}

void T_STARTUP_vDrawTransducerNotDetected(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  T_STARTUP_SCREEN_STATE state;
  T_STARTUP_vReadScreenState(&state);
  T_STARTUP_vDrawTransducerNotDetectedFor(pBitmap, &state);
}
