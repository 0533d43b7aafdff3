// The power-key quick menu. The display task owns its state and writes it;
// the draw function reads it on the view task's thread, so every piece of
// it is an atomic of its own.
#include "ui/t_display_menu.h"

#include <atomic>
#include <cmath>

#include "common/datadict.h"
#include "common/ui_text.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_icons.h"
#include "graphics/g_line.h"
#include "graphics/g_string.h"
#include "ui/u_dialog.h"
#include "kernel/l_gen.h"
#include "kernel/l_sema.h"
#include "motorlink/u_glidra.h"
#include "sonar/s_transducer.h"
#include "system/h_backlight.h"
#include "system/h_database.h"
#include "ui/u_menu.h"
#include "ui/u_menu_controls.h"

namespace {

// ---- Texts ----------------------------------------------------------------------

const char* const QuickMenu_Prop[NUM_LANGUAGES] = UI_TEXT(QuickMenu_Prop);
const char* const QuickMenu_Prop_Speed[NUM_LANGUAGES] = UI_TEXT(QuickMenu_Prop_Speed);
const char* const QuickMenu_Stow_Vestrel[NUM_LANGUAGES] = UI_TEXT(QuickMenu_Stow_Vestrel);
const char* const QuickMenu_Deploy_Vestrel[NUM_LANGUAGES] = UI_TEXT(QuickMenu_Deploy_Vestrel);
const char* const QuickMenu_Pause_Vestrel[NUM_LANGUAGES] = UI_TEXT(QuickMenu_Pause_Vestrel);
const char* const Startup_Sonar[NUM_LANGUAGES] = UI_TEXT(Startup_Sonar);
const char* const Light[NUM_LANGUAGES] = UI_TEXT(Light);
const char* const QuickMenu_Background[NUM_LANGUAGES] = UI_TEXT(QuickMenu_Background);
const char* const QuickMenu_360_Ping[NUM_LANGUAGES] = UI_TEXT(QuickMenu_360_Ping);
const char* const Startup_Off[NUM_LANGUAGES] = UI_TEXT(Startup_Off);
const char* const Startup_On[NUM_LANGUAGES] = UI_TEXT(Startup_On);
const char* const QuickMenu_White[NUM_LANGUAGES] = UI_TEXT(QuickMenu_White);
const char* const QuickMenu_Blue[NUM_LANGUAGES] = UI_TEXT(QuickMenu_Blue);
const char* const QuickMenu_Black[NUM_LANGUAGES] = UI_TEXT(QuickMenu_Black);
const char* const QuickMenu_Hold_Power[NUM_LANGUAGES] = UI_TEXT(QuickMenu_Hold_Power);

// The entries of each text list and its value list belong together by index: s_palettes[1] is the
// label for s_paletteValues[1]. Add or reorder entries in both, and adjust the counts in s_rows
// and s32WidestChoice.
const LANG_TEXT s_offOn[] = {Startup_Off, Startup_On};
const U32 s_offOnValues[] = {0, 1};
const LANG_TEXT s_palettes[] = {QuickMenu_White, QuickMenu_Blue, QuickMenu_Black};
const U32 s_paletteValues[] = {PALETTE1, PALETTE2, PALETTE3};

// ---- Rows -----------------------------------------------------------------------

enum ROW_CONTROL { ROW_SELECTION, ROW_SLIDER, ROW_ACTION, ROW_PROGRESS };

// Describes one menu row. eControl decides which of the other fields are used; the unused ones are
// null or 0 in s_rows.
struct ROW {
  LANG_TEXT pLabel;
  const ICON* pIcon;
  ROW_CONTROL eControl;
  FOURCHARID fcid;             // the item of a selection, slider or progress row
  const LANG_TEXT* pChoices;   // selection rows
  const U32* pValues;
  U32 u32Choices;
  // For example, "SSEN" has 1 here, so the sonar row shows On before the item exists, while "GLRP"
  // has 0 and shows Off.
  U32 u32Absent;               // a selection item's value while it does not exist
  void (*pfnAction)(void);     // action rows
};

// Indexed by the PwrMnu_ row number, which is also the bit number in the shown-rows mask, so the
// entries must stay in the order of that enumeration. The order is also the order on screen, from
// top to bottom.
const ROW s_rows[PwrMnu_Last_Item] = {
    {QuickMenu_Prop, &prop_menu, ROW_SELECTION, FCID("GLRP"), s_offOn, s_offOnValues, 2, 0, nullptr},
    {QuickMenu_Prop_Speed, &PropSpeed_icon, ROW_SLIDER, FCID("GLPT"), nullptr, nullptr, 0, 0, nullptr},
    {QuickMenu_Stow_Vestrel, &Vestrel_Stow_menu, ROW_ACTION, 0, nullptr, nullptr, 0, 0, U_GLIDRA_vStowMotor},
    {QuickMenu_Deploy_Vestrel, &Vestrel_Deploy_menu, ROW_ACTION, 0, nullptr, nullptr, 0, 0, U_GLIDRA_vDeployMotor},
    {QuickMenu_Pause_Vestrel, &Vestrel_Pause_menu, ROW_ACTION, 0, nullptr, nullptr, 0, 0, U_GLIDRA_vPauseMotor},
    {Startup_Sonar, &SonarTab_icon, ROW_SELECTION, FCID("SSEN"), s_offOn, s_offOnValues, 2, 1, nullptr},
    {Light, &Light_icon, ROW_PROGRESS, FCID("CBAK"), nullptr, nullptr, 0, 0, nullptr},
    {QuickMenu_Background, &BackgroundColor_icon, ROW_SELECTION, FCID("SPAL"), s_palettes, s_paletteValues, 3,
     PALETTE1, nullptr},
    {QuickMenu_360_Ping, &Home_360_icon, ROW_SELECTION, FCID("MBMS"), s_offOn, s_offOnValues, 2, 0, nullptr},
};

// The propeller speed slider.
constexpr float PROP_SPEED_MIN = 0.0f;
constexpr float PROP_SPEED_MAX = 10.0f;
// Steps land on multiples of this value, so the slider has 21 positions from 0 to 10.
constexpr float PROP_SPEED_STEP = 0.5f;

// Layout.
constexpr S32 CONTROL_WIDTH = 148;
constexpr S32 CONTROL_HEIGHT = 24;
constexpr S32 SELECTION_WIDTH = 152;
constexpr S32 ICON_LEFT = 4;
constexpr S32 LABEL_GAP = 6;
constexpr S32 VALUE_RIGHT = 4;
constexpr S32 VALUE_GAP = 16;      // between a label and the value text
// Counted once on each side of the centred control when the menu width is worked out.
constexpr S32 CONTROL_MARGIN = 24;  // room for a control's end label or arrow
constexpr S32 MIN_MENU_WIDTH = 224;

// Colours (entries of the colour table).
constexpr U32 COLOR_SELECTED = 64;
constexpr U32 COLOR_ROW = 65;
constexpr U32 COLOR_ROW_TOP = 66;
constexpr U32 COLOR_FRAME = 67;
constexpr U32 COLOR_SELECTED_TEXT = 68;
constexpr U32 COLOR_ROW_TEXT = 69;
constexpr U32 COLOR_HINT_BACKGROUND = 131;
constexpr U32 COLOR_HINT_TEXT = 128;

// ---- State ------------------------------------------------------------------------

std::atomic<bool> s_bContrastMenuDisplayed{false};
// Set when the backlight row is stepped and cleared on opening. It decides whether closing by key
// brings back the saved intensity.
std::atomic<bool> s_bBacklightChanged{false};
// Low byte of "GLNE" not zero. Together with s_bPropLockedOut it determines s_bPropMenuActive;
// call vComputePropMenuActive after changing either.
std::atomic<bool> s_bPropMenuEnabled{false};
std::atomic<bool> s_bPropLockedOut{false};
std::atomic<bool> s_bPropMenuActive{false};
// Last known "GLMS" and "GLMT" values, copied by T_DISPLAY_vSetupMotorRows and kept current by the
// notices. Until then they are unknown and no motor row is shown.
std::atomic<S32> s_eMotorState{NG_UNKNOWN};
std::atomic<S32> s_eMotorType{GL_MT_UNKNOWN};
// Holds a row number, not a flag. The row may have been hidden since it was chosen, so read it
// through s32SelectedShown where a visible row is needed.
std::atomic<S32> s_bActiveMenuItem{PwrMnu_Sonar_Control};
bool s_bMotorRowsSetUp = false;

COLOR colorOf(U32 u32Index) { return gCOLOR_pcolColorTable[u32Index]; }
const FONT_DEF* pFont() { return std_16x17_font_def_ptr; }
S32 s32Width(const char* pc) { return (S32)G_STRING_u32GetWidth(pFont(), pc); }

// A missing item counts as false.
bool bFetchBool(FOURCHARID id) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(id, &b, nullptr, nullptr) && b;
}

// Returns the given default when the item cannot be read, so callers need no separate check for
// existence.
U32 u32Fetch(FOURCHARID id, U32 u32Absent) {
  U32 v = u32Absent;
  if (!H_DATABASE_bFetchU32(id, &v, nullptr, nullptr)) return u32Absent;
  return v;
}

void vViewUpdate(void) { L_SEMA_Signal(SEMA_VIEW_UPDATE); }
void vGood(void) { L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }
void vBad(void) { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

// Enabled and not locked out: with "GLNE" 1 and "GLPL" 0 the propeller rows are active, with
// "GLPL" 1 they are not.
void vComputePropMenuActive(void) { s_bPropMenuActive = s_bPropMenuEnabled.load() && !s_bPropLockedOut.load(); }

// The motor row of a deploy state; -1 when the state has none.
S32 s32MotorRow(S32 s32State) {
  switch (s32State) {
    case NG_DEPLOYING:
    case NG_STOWING:
    case NG_ERROR:
      return PwrMnu_Motor_Pause;
    case NG_DEPLOYED:
    // A paused motor shows both the stow and the deploy row; the selection goes to stow.
    case NG_PAUSED:
      return PwrMnu_Motor_Stow;
    case NG_STOWED:
      return PwrMnu_Motor_Deploy;
    default:
      return -1;
  }
}

// Gives a mask with one bit per row number, 0 for other motor types or an unknown state. Keep it
// in step with s32MotorRow, whose answer has to be among the rows shown for the same state.
U32 u32MotorRows(void) {
  if (s_eMotorType.load() != GL_MT_VESTREL) return 0;
  switch (s_eMotorState.load()) {
    case NG_STOWED:
      return 1u << PwrMnu_Motor_Deploy;
    case NG_DEPLOYED:
      return 1u << PwrMnu_Motor_Stow;
    case NG_DEPLOYING:
    case NG_STOWING:
    case NG_ERROR:
      return 1u << PwrMnu_Motor_Pause;
    case NG_PAUSED:
      // From a pause the motor can go either way, so this is the one state with two motor rows.
      return (1u << PwrMnu_Motor_Stow) | (1u << PwrMnu_Motor_Deploy);
    default:
      return 0;
  }
}

// All three conditions are read again on each call, so the row comes and goes without a
// subscription. Missing items count as 0, which hides it.
bool b360RowShown(void) {
  return u32Fetch(FCID("YBMT"), 0) == 1 && u32Fetch(FCID("YMSS"), 0) != 0 &&
         S_TRANSDUCER_u32GetElementBit(u32Fetch(FCID("ENPM"), 0), SONAR_SOURCE_360) == 8;
}

// Built afresh on each call from the atomics and the database, for key handling as well as
// drawing. The sonar, backlight and background rows are in every result, so the mask is never
// empty.
U32 u32ShownRows(void) {
  U32 rows = (1u << PwrMnu_Sonar_Control) | (1u << PwrMnu_Backlight_Adj) | (1u << PwrMnu_Contrast_Adj);
  if (s_bPropMenuActive.load()) {
    rows |= 1u << PwrMnu_Prop_Control;
    // The speed slider needs "GLCA" to be false or missing; the propeller on/off row does not
    // depend on it.
    if (!bFetchBool(FCID("GLCA"))) rows |= 1u << PwrMnu_Prop_Thrust;
  }
  rows |= u32MotorRows();
  if (b360RowShown()) rows |= 1u << PwrMnu_BowMounted_Adj;
  return rows;
}

// The first shown row from the row on, stepping by s32Step (1 down, -1 up)
// and going round past either end.
S32 s32ShownFrom(S32 s32Row, U32 u32Rows, S32 s32Step) {
  // Tries each row once, the starting row included. Adding the count before the second remainder
  // keeps the index from going negative: with nine rows, stepping up from row 0 starts at -1, and
  // (-1 % 9 + 9) % 9 gives 8, the last row.
  for (S32 i = 0; i < PwrMnu_Last_Item; i++) {
    const S32 r = ((s32Row + s32Step * i) % PwrMnu_Last_Item + PwrMnu_Last_Item) % PwrMnu_Last_Item;
    if (u32Rows & (1u << r)) return r;
  }
  // Reached only with an empty mask, which u32ShownRows does not produce.
  return PwrMnu_Sonar_Control;
}

// Moves a selection that sits on a row not shown now to the next one shown.
S32 s32SelectedShown(void) {
  // Only computes the row and leaves s_bActiveMenuItem alone, so the drawing thread can call it
  // without writing menu state.
  return s32ShownFrom(s_bActiveMenuItem.load(), u32ShownRows(), 1);
}

void vSelect(S32 s32Row) { s_bActiveMenuItem = s32Row; }

// ---- Opening and closing ----------------------------------------------------------

void vRegisterMenuKeys(void) {
  // POWER is left out because the display task registers it on its own at start. The cursor keys
  // get a separate call because one of their flags differs.
  U_KEYBOARD_bRegisterKeys(M_DISPLAY, KEY_MASK_ALL_BUT_POWER & ~KEY_MASK_CURSOR, KEY_DOWN, FALSE, FALSE, CURSOR_4,
                           REGISTER_CONTRAST);
  U_KEYBOARD_bRegisterKeys(M_DISPLAY, KEY_MASK_CURSOR, KEY_DOWN, TRUE, FALSE, CURSOR_4, REGISTER_CONTRAST);
}

// Runs on the display task when POWER is pressed with the menu closed. It chooses a starting row,
// then takes the keys and the layer if "SQCD" allows the menu.
void vOpen(void) {
  vGood();
  // Taken before any row can change the intensity, so that closing can go back to it.
  H_BACKLIGHT_vSave();
  if (s_eMotorType.load() == GL_MT_VESTREL) {
    // With a Vestrel motor and active propeller rows, the previous selection is kept. Otherwise
    // the row follows the motor state, for example deploy for a stowed motor, or sonar when the
    // state has no row.
    if (!s_bPropMenuActive.load()) {
      const S32 row = s32MotorRow(s_eMotorState.load());
      vSelect(row >= 0 ? row : PwrMnu_Sonar_Control);
    }
  } else {
    vSelect(s_bPropMenuActive.load() ? PwrMnu_Prop_Control : PwrMnu_Sonar_Control);
  }
  // When "SQCD" is false or missing, the press still clicks and sets the selection, but no menu
  // appears and no keys are taken.
  if (bFetchBool(FCID("SQCD"))) {
    // Stores the visible row, since the one chosen above may be hidden at the moment.
    vSelect(s32SelectedShown());
    vRegisterMenuKeys();
    U_VIEW_bRegisterLayer(T_DISPLAY_vDrawLayer, CONTRAST_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
    // T_DISPLAY_vDrawLayer draws nothing while this is false, so it is set before the view update
    // is requested.
    s_bContrastMenuDisplayed = true;
    vViewUpdate();
  }
  s_bBacklightChanged = false;
}

// Gives back the keys and the layer but leaves the backlight to the caller. POWER is not in the
// mask, so it stays registered and can open the menu again.
void vClose(void) {
  U_KEYBOARD_bUnregisterKeys(M_DISPLAY, KEY_MASK_ALL_BUT_POWER);
  U_VIEW_bUnRegisterLayer(CONTRAST_LAYER);
  s_bContrastMenuDisplayed = false;
  vViewUpdate();
}

// ---- Changing the selected row ------------------------------------------------------

// The index of the item's value among the row's values (0 when none matches).
// The sonar counts as on until its setting exists, as at start.
U32 u32Choice(const ROW& row) {
  const U32 v = u32Fetch(row.fcid, row.u32Absent);
  for (U32 i = 0; i < row.u32Choices; i++)
    if (row.pValues[i] == v) return i;
  // A value outside the list is treated as the first choice, so a step right from it writes the
  // second value and a step left is refused.
  return 0;
}

// Moves one place in the value list and does not wrap. With three palettes, a step right from
// index 2 gives 3, which is refused and leaves the item unchanged.
bool bStepSelection(const ROW& row, S32 s32Dir) {
  const S32 next = (S32)u32Choice(row) + s32Dir;
  if (next < 0 || next >= (S32)row.u32Choices) return false;
  H_DATABASE_bUpdateValueU32(row.fcid, row.pValues[next], P_NORMAL);
  return true;
}

// Moves "GLPT" to a neighbouring multiple of the step within 0 to 10. False means nothing was
// written, because the item is missing or already at that end.
bool bStepPropSpeed(S32 s32Dir) {
  float v = 0.0f;
  if (!H_DATABASE_bFetchFloat(FCID("GLPT"), &v, nullptr, nullptr)) return false;
  // NaN or infinity would make the rounding below meaningless, so such a value counts as the
  // minimum.
  if (!std::isfinite(v)) v = PROP_SPEED_MIN;
  float next;
  if (s32Dir > 0) {
    if (v < PROP_SPEED_MAX) {
      // Rounds to the nearest step before adding one, so a value off the grid returns to it: 3.2 /
      // 0.5 = 6.4 rounds to 6, and 7 * 0.5 gives 3.5. From 9.8 the sum is 10.5, which the next
      // line limits to 10.
      next = (float)(lrintf(v / PROP_SPEED_STEP) + 1) * PROP_SPEED_STEP;
      if (next > PROP_SPEED_MAX) next = PROP_SPEED_MAX;
    } else {
      next = PROP_SPEED_MAX;
    }
  } else {
    if (v > PROP_SPEED_MIN) {
      const long n = lrintf(v / PROP_SPEED_STEP);
      // From 3.2 the step down gives (6 - 1) * 0.5 = 2.5. A value such as 0.2 rounds to step 0 and
      // would give -0.5, so the next line lifts it to 0.
      next = n == 1 ? 0.0f : (float)(n - 1) * PROP_SPEED_STEP;
      if (next < PROP_SPEED_MIN) next = PROP_SPEED_MIN;
    } else {
      next = PROP_SPEED_MIN;
    }
  }
  // Exact comparison is enough here: at either end, next is set to the same constant that v
  // already holds.
  if (next == v) return false;
  H_DATABASE_bUpdateValueFloat(FCID("GLPT"), next, P_NORMAL);
  return true;
}

// Applies a step right (1) or left (-1) to the row. False makes vCursor sound the bad key click
// and skip the redraw.
bool bChangeRow(S32 s32Row, S32 s32Dir) {
  const ROW& row = s_rows[s32Row];
  switch (row.eControl) {
    case ROW_SELECTION:
      return bStepSelection(row, s32Dir);
    case ROW_SLIDER:
      return bStepPropSpeed(s32Dir);
    case ROW_ACTION:
      // An action row reacts to the right key only, matching the right arrow drawn for it.
      if (s32Dir < 0) return false;
      row.pfnAction();
      return true;
    case ROW_PROGRESS:
      // Set before the result is known, so even a refused step counts as a change and keeps
      // closing from restoring the saved intensity.
      s_bBacklightChanged = true;
      return H_BACKLIGHT_bChange(s32Dir) != FALSE;
  }
  return false;
}

// Up and down move among the shown rows and wrap at the ends; right and left change the selected
// row's value.
void vCursor(CURSOR_POSITION cursor) {
  const U32 rows = u32ShownRows();
  const S32 row = s32SelectedShown();
  switch (cursor) {
    case CURSOR_NORTH:
      vSelect(s32ShownFrom(row - 1, rows, -1));
      break;
    case CURSOR_SOUTH:
      vSelect(s32ShownFrom(row + 1, rows, 1));
      break;
    case CURSOR_EAST:
    case CURSOR_WEST:
      // Stores the visible row first, so the row being changed is also the one remembered if the
      // old selection was hidden.
      vSelect(row);
      if (!bChangeRow(row, cursor == CURSOR_EAST ? 1 : -1)) {
        vBad();
        return;
      }
      break;
    default:
      vBad();
      return;
  }
  vGood();
  vViewUpdate();
}

// ---- Drawing ------------------------------------------------------------------------

struct MENU_PLACE {
  // x and y are the lower left corner of the rows, without the frame; y grows upwards.
  S32 x, y, width, height;
  // The mask the size was worked out from. Drawing uses this copy rather than fetching again, so
  // the number of rows matches the height.
  U32 rows;
  S32 count;
};

const char* pcText(LANG_TEXT p) { return U_MENU_pcText(p); }

// The text of the item's current value for a row that is not selected.
void vValueText(const ROW& row, char* pcOut) {
  pcOut[0] = 0;
  switch (row.eControl) {
    case ROW_SELECTION:
      snprintf(pcOut, 48, "%s", pcText(row.pChoices[u32Choice(row)]));
      break;
    case ROW_SLIDER: {
      float v = 0.0f;
      if (H_DATABASE_bFetchFloat(row.fcid, &v, nullptr, nullptr)) U_MENU_vPrecisionFormat(pcOut, v, 1);
      break;
    }
    case ROW_PROGRESS: {
      S32 v = 0;
      if (H_DATABASE_bFetchS32(row.fcid, &v, nullptr, nullptr)) snprintf(pcOut, 48, "%d", (int)v);
      break;
    }
    case ROW_ACTION:
      break;
  }
}

// Measures every choice, not just the current ones, so the menu does not change width when a value
// is stepped.
S32 s32WidestChoice(void) {
  S32 widest = 0;
  for (const LANG_TEXT* list : {s_offOn, s_palettes}) {
    // The lengths are written out because the loop sees only pointers. A fourth palette needs the
    // 3 changed too.
    const U32 n = list == s_offOn ? 2 : 3;
    for (U32 i = 0; i < n; i++) {
      const S32 w = s32Width(pcText(list[i]));
      if (w > widest) widest = w;
    }
  }
  return widest;
}

// Width is the largest need of any shown row, at least MIN_MENU_WIDTH; height is the row count
// times the row height. Texts are measured in the current language, so the result can change with
// it.
MENU_PLACE place(S32 s32ScreenWidth, S32 s32ScreenHeight) {
  MENU_PLACE m{};
  m.rows = u32ShownRows();
  const S32 widestChoice = s32WidestChoice();
  S32 width = MIN_MENU_WIDTH;
  for (S32 r = 0; r < PwrMnu_Last_Item; r++) {
    if (!(m.rows & (1u << r))) continue;
    m.count++;
    const S32 w = ICON_LEFT + (S32)G_ICON_u32GetWidth(s_rows[r].pIcon) + LABEL_GAP +
                  s32Width(pcText(s_rows[r].pLabel)) + VALUE_GAP + widestChoice + VALUE_RIGHT;
    if (w > width) width = w;
    // The centred control and its end labels stay clear of the icon.
    const S32 clear = CONTROL_WIDTH + 2 * (ICON_LEFT + (S32)G_ICON_u32GetWidth(s_rows[r].pIcon) + CONTROL_MARGIN);
    // With an icon 24 pixels wide this asks for 148 + 2 * (4 + 24 + 24) = 252 pixels, more than
    // the minimum of 224.
    if (clear > width) width = clear;
  }
  if (widestChoice + 2 * LABEL_GAP > width) width = widestChoice + 2 * LABEL_GAP;
  // Room for the Off text on both sides of a control: an Off text of 40 pixels needs 2 * 40 + 156
  // = 236.
  const S32 offOn = 2 * s32Width(pcText(Startup_Off)) + 156;
  if (offOn > width) width = offOn;
  m.width = width;
  m.height = m.count * T_DISPLAY_MENU_ROW_HEIGHT;
  // Places the top edge of the rows 18 pixels below the top of the screen, whatever the number of
  // rows; more rows extend the menu downwards.
  m.y = s32ScreenHeight - m.height - 18;
  // The 10 covers the frame, 5 pixels on each side. On a screen 320 wide, a menu of 252 starts at
  // (320 - 16 - 252) / 2 = 26; one that does not fit starts at 0.
  m.x = width + 10 > s32ScreenWidth ? 0 : (s32ScreenWidth - 16 - width) / 2;
  return m;
}

void vRoundedFilled(BITMAP* pBitmap, U32 u32Color, S32 x, S32 y, S32 w, S32 h, U32 r) {
  const POINT pt = {x, y};
  G_BOX_vDrawRoundedFilled(pBitmap, colorOf(u32Color), &pt, (U32)w, (U32)h, r);
}

void vHLine(BITMAP* pBitmap, U32 u32Color, S32 x0, S32 x1, S32 y) {
  const POINT a = {x0, y}, b = {x1, y};
  G_LINE_vDraw(pBitmap, colorOf(u32Color), &a, &b);
}

void vPut(BITMAP* pBitmap, U32 u32Color, S32 x, S32 y, const char* pc) {
  POINT pt = {x, y};
  G_STRING_vPut(pBitmap, colorOf(u32Color), &pt, pFont(), pc);
}

// Draws the control of the selected row only. The parameter blocks are local and zeroed, filled
// from the row on each draw, so nothing has to be kept between frames.
void vDrawControl(BITMAP* pBitmap, const ROW& row, S32 x, S32 y, S32 width) {
  // Centres a control of CONTROL_WIDTH in the row, 6 pixels above its lower edge, under the label.
  const POINT anchor = {x + (width - CONTROL_WIDTH) / 2, y + 6};
  switch (row.eControl) {
    case ROW_SELECTION: {
      M_SELECTION_BOX_PARAMETERS p{};
      p.FourCharId = row.fcid;
      p.pSelectionList = row.pChoices;
      p.pSelectionValueArray = row.pValues;
      p.CurSelection = (U8)u32Choice(row);
      p.numberSelections = row.u32Choices;
      // Grows past the usual width only for long texts: a choice 160 pixels wide gives a box of
      // 164.
      S32 w = SELECTION_WIDTH;
      for (U32 i = 0; i < row.u32Choices; i++) {
        const S32 t = s32Width(pcText(row.pChoices[i])) + 4;
        if (t >= CONTROL_WIDTH + 4 && t > w) w = t;
      }
      U_MENU_vDrawControlSelectionBox(pBitmap, anchor, p.CurSelection, &p, (U32)w, CONTROL_HEIGHT,
                                      colorOf(COLOR_ROW));
      break;
    }
    case ROW_SLIDER: {
      M_SLIDER_PARAMETERS p{};
      p.FourCharId = row.fcid;
      p.minValue.fVal = PROP_SPEED_MIN;
      p.maxValue.fVal = PROP_SPEED_MAX;
      p.stepValue.fVal = PROP_SPEED_STEP;
      snprintf(p.minString, sizeof p.minString, "0");
      snprintf(p.maxString, sizeof p.maxString, "10");
      p.u8precision = 1;
      // Zeroed first, so a missing item is drawn as 0.
      DB_DATA_TYPE v{};
      H_DATABASE_bFetch(row.fcid, &v, nullptr, nullptr);
      U_MENU_vDrawControlSlider(pBitmap, anchor, v, &p, DF_FLOAT, CONTROL_WIDTH, CONTROL_HEIGHT);
      break;
    }
    case ROW_PROGRESS: {
      M_PROGRESS_BAR_PARAMETERS p{};
      p.FourCharId = row.fcid;
      // The ends come from the backlight constants, so bar and labels follow them if the range
      // changes.
      p.minValue = DB_VALUE_S32(DISPLAY_BACKLIGHT_OFF);
      p.maxValue = DB_VALUE_S32(DISPLAY_BACKLIGHT_MAX);
      p.stepValue = DB_VALUE_S32(1);
      snprintf(p.minString, sizeof p.minString, "%d", (int)DISPLAY_BACKLIGHT_OFF);
      snprintf(p.maxString, sizeof p.maxString, "%d", (int)DISPLAY_BACKLIGHT_MAX);
      DB_DATA_TYPE v{};
      H_DATABASE_bFetch(row.fcid, &v, nullptr, nullptr);
      U_MENU_vDrawControlProgressBar(pBitmap, anchor, v, &p, DF_SIGNED32, CONTROL_WIDTH, CONTROL_HEIGHT);
      break;
    }
    case ROW_ACTION:
      U_MENU_vDrawArrowRight(pBitmap, {anchor.x + CONTROL_WIDTH / 2 - 6, anchor.y}, CONTROL_HEIGHT,
                             colorOf(COLOR_FRAME));
      break;
  }
}

// A selected row puts icon and label at its upper edge to leave room for the control below; the
// others centre both and show the value as text at the right.
void vDrawRow(BITMAP* pBitmap, S32 s32Row, bool bSelected, S32 x, S32 y, S32 width) {
  const ROW& row = s_rows[s32Row];
  const S32 h = T_DISPLAY_MENU_ROW_HEIGHT;
  const S32 fontHeight = (S32)G_FONTS_u32GetHeight(pFont());
  vRoundedFilled(pBitmap, bSelected ? COLOR_SELECTED : COLOR_ROW, x, y, width, h, 4);
  vHLine(pBitmap, bSelected ? COLOR_ROW : COLOR_ROW_TOP, x + 2, x + width - 3, y + h - 1);
  // Only unselected rows get this second line, along their lower edge.
  if (!bSelected) vHLine(pBitmap, COLOR_SELECTED, x + 2, x + width - 3, y);

  const S32 iconWidth = (S32)G_ICON_u32GetWidth(row.pIcon);
  const S32 iconHeight = (S32)G_ICON_u32GetHeight(row.pIcon);
  const POINT iconAt = {x + ICON_LEFT, bSelected ? y + h - 4 - iconHeight : y + (h - iconHeight) / 2};
  G_ICON_vPut(pBitmap, row.pIcon, &iconAt);
  const S32 labelX = x + ICON_LEFT + iconWidth + LABEL_GAP;
  if (bSelected) {
    vPut(pBitmap, COLOR_SELECTED_TEXT, labelX, y + h - 3 - fontHeight, pcText(row.pLabel));
    vDrawControl(pBitmap, row, x, y, width);
    return;
  }
  const S32 textY = y + (h - fontHeight) / 2;
  vPut(pBitmap, COLOR_ROW_TEXT, labelX, textY, pcText(row.pLabel));
  char value[48];
  vValueText(row, value);
  // Right-aligned by subtracting the text's own width. An empty text means there is no value to
  // show.
  if (value[0] != 0) vPut(pBitmap, COLOR_ROW_TEXT, x + width - VALUE_RIGHT - s32Width(value), textY, value);
}

// Values the rows cannot show are put right before they are drawn.
void vMendValues(void) {
  // Only existing items are corrected. An out-of-range "SSEN" becomes 1 (on) and "GLRP" becomes 0
  // (off), the same values their rows assume for a missing item.
  U32 v = 0;
  if (H_DATABASE_bFetchU32(FCID("SSEN"), &v, nullptr, nullptr) && v > 1)
    H_DATABASE_bUpdateValueU32(FCID("SSEN"), 1, P_NORMAL);
  if (H_DATABASE_bFetchU32(FCID("GLRP"), &v, nullptr, nullptr) && v > 1)
    H_DATABASE_bUpdateValueU32(FCID("GLRP"), 0, P_NORMAL);
}

}  // namespace

// Runs on the view task's thread: it mends the values, works out the place, then draws the frame,
// the rows and the hint, in that order because later parts cover earlier ones.
void T_DISPLAY_vDrawLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec) {
  // The layer may still be drawn around opening or closing, so the flag is checked here as well.
  if (pBitmap == nullptr || !s_bContrastMenuDisplayed.load()) return;
  vMendValues();
  const MENU_PLACE m = place(pBitmap->pixels_wide, pBitmap->pixels_high);
  // A slightly larger box beneath the frame box leaves a border one pixel wide around it.
  vRoundedFilled(pBitmap, COLOR_SELECTED, m.x - 5, m.y - 6, m.width + 10, m.height + 12, 6);
  vRoundedFilled(pBitmap, COLOR_FRAME, m.x - 4, m.y - 5, m.width + 8, m.height + 10, 6);
  const S32 selected = s32SelectedShown();
  S32 k = 0;
  for (S32 r = 0; r < PwrMnu_Last_Item; r++) {
    if (!(m.rows & (1u << r))) continue;
    // y grows upwards, so the first shown row gets the highest place: with 3 rows, k = 0 sits two
    // row heights above m.y and k = 2 sits at m.y.
    const S32 y = m.y + (m.count - 1 - k) * T_DISPLAY_MENU_ROW_HEIGHT;
    vDrawRow(pBitmap, r, r == selected, m.x, y, m.width);
    k++;
  }
  // The hint hangs below the menu, just under the outer box and as wide as it.
  POINT hint = {m.x - 5, m.y - 7};
  U_DIALOG_u32DrawMessageBlock(pBitmap, pcText(QuickMenu_Hold_Power), std_11x14_font_def_ptr, 0,
                               JUSTIFICATION_CENTER, JUSTIFICATION_TOP, &hint, (U32)(m.width + 10),
                               colorOf(COLOR_HINT_BACKGROUND), colorOf(COLOR_HINT_TEXT));
}

// Gives the place the menu would have now, open or not, by the same calculation as the drawing.
// Any of the output pointers may be null.
void T_DISPLAY_vMenuPlace(S32 s32ScreenWidth, S32 s32ScreenHeight, POINT* pLowerLeft, S32* ps32Width,
                          S32* ps32Height) {
  const MENU_PLACE m = place(s32ScreenWidth, s32ScreenHeight);
  if (pLowerLeft) *pLowerLeft = {m.x, m.y};
  if (ps32Width) *ps32Width = m.width;
  if (ps32Height) *ps32Height = m.height;
}

// Only key-down messages count. While the menu is closed, every key but POWER is ignored without a
// click.
void T_DISPLAY_vHandleMenuKey(const MSG_KEY_CHANGE* pKey) {
  if (pKey == nullptr || pKey->state != KEY_DOWN) return;
  if (!s_bContrastMenuDisplayed.load()) {
    if (pKey->key == KEY_MASK_POWER) vOpen();
    return;
  }
  switch (pKey->key) {
    case KEY_MASK_POWER:
    case KEY_MASK_EXIT:
      vGood();
      vClose();
      // A menu closed without touching the backlight row returns to the intensity saved on
      // opening; after a change the new intensity stays.
      if (!s_bBacklightChanged.load()) H_BACKLIGHT_vRestore();
      break;
    case KEY_MASK_CURSOR:
      vCursor(pKey->cursor);
      break;
    default:
      vBad();
      break;
  }
}

// For closing without a key press: no click sounds and the saved backlight is not restored. Does
// nothing if the menu is closed.
void T_DISPLAY_vCloseMenu(void) {
  if (s_bContrastMenuDisplayed.load()) vClose();
}

// Runs once, at the first CMD_ID_RUN_SYSTEM; the flag keeps later ones from subscribing again. It
// creates the missing motor items, loads the atomics from them and subscribes the display task to
// changes.
void T_DISPLAY_vSetupMotorRows(void) {
  if (s_bMotorRowsSetUp) return;
  s_bMotorRowsSetUp = true;
  float fSpeed = 0.0f;
  if (!H_DATABASE_bFetchFloat(FCID("GLPT"), &fSpeed, nullptr, nullptr))
    H_DATABASE_bUpdateEverythingFloat(FCID("GLPT"), 0.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  // Pairs each item with the atomic that copies its value unchanged. The two with a null pointer
  // are flags and are reduced to true or false in the loop.
  struct {
    FOURCHARID id;
    std::atomic<S32>* pCopy;
  } items[] = {{FCID("GLNE"), nullptr}, {FCID("GLPL"), nullptr}, {FCID("GLMS"), &s_eMotorState},
               {FCID("GLMT"), &s_eMotorType}};
  for (auto& item : items) {
    U32 v = 0;
    if (!H_DATABASE_bFetchU32(item.id, &v, nullptr, nullptr)) {
      v = 0;
      H_DATABASE_bUpdateEverythingU32(item.id, 0, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    }
    // Only the low byte counts, as in the notice handler: 0x100 is false, 0x01 is true.
    if (item.id == FCID("GLNE")) s_bPropMenuEnabled = (v & 0xFF) != 0;
    if (item.id == FCID("GLPL")) s_bPropLockedOut = (v & 0xFF) != 0;
    if (item.pCopy) *item.pCopy = (S32)v;
    H_DATABASE_bRegisterForDataWithConditions(item.id, M_DISPLAY, TRUE, FALSE, FALSE);
  }
  // Done after the loop, when both inputs have been loaded.
  vComputePropMenuActive();
}

// Updates the atomics from a notice and moves the selection off rows that no longer fit. FALSE
// means the item is not one of the four motor items and nothing was changed.
BOOLEAN T_DISPLAY_bHandleMotorNotice(const MESSAGE_NEW_DATA* pMsg) {
  const FOURCHARID id = pMsg->FourCharId;
  const S32 selected = s_bActiveMenuItem.load();
  const bool bPropRow = selected == PwrMnu_Prop_Control || selected == PwrMnu_Prop_Thrust;
  if (id == FCID("GLNE")) {
    s_bPropMenuEnabled = (pMsg->dbValue.u32Val & 0xFF) != 0;
    vComputePropMenuActive();
    // Stow may itself be hidden; s32SelectedShown then goes on to the next shown row when the
    // selection is used.
    if (bPropRow) vSelect(PwrMnu_Motor_Stow);
  } else if (id == FCID("GLPL")) {
    const bool bWasActive = s_bPropMenuActive.load();
    s_bPropLockedOut = (pMsg->dbValue.u32Val & 0xFF) != 0;
    vComputePropMenuActive();
    // The selection moves only when the lock has just taken the propeller rows away while one of
    // them was selected. It goes to the motor row of the current state, or to stow when the state
    // has none.
    if (bWasActive && !s_bPropMenuActive.load() && s_bPropLockedOut.load() && bPropRow) {
      const S32 state = s_eMotorState.load();
      vSelect(state == NG_DEPLOYING || state == NG_STOWING || state == NG_ERROR ? PwrMnu_Motor_Pause
              : state == NG_STOWED                                             ? PwrMnu_Motor_Deploy
                                                                               : PwrMnu_Motor_Stow);
    }
  } else if (id == FCID("GLMS")) {
    s_eMotorState = pMsg->dbValue.s32Val;
    const S32 row = s32MotorRow(pMsg->dbValue.s32Val);
    // The selection follows the motor only if it is already on a motor row: on stow when deploying
    // starts, it moves to pause. The range test relies on the motor rows being consecutive, from
    // stow to pause.
    if (row >= 0 && selected >= PwrMnu_Motor_Stow && selected <= PwrMnu_Motor_Pause) vSelect(row);
  } else if (id == FCID("GLMT")) {
    s_eMotorType = pMsg->dbValue.s32Val;
  } else {
    return FALSE;
  }
  // A closed menu needs no redraw; opening reads the atomics afresh.
  if (s_bContrastMenuDisplayed.load()) vViewUpdate();
  return TRUE;
}

BOOLEAN T_DISPLAY_bMenuOpen(void) { return s_bContrastMenuDisplayed.load() ? TRUE : FALSE; }

// Gives the row that would be highlighted now, which can differ from the stored one when that row
// is hidden.
POWER_KEY_MENU_ITEMS T_DISPLAY_eSelectedRow(void) { return (POWER_KEY_MENU_ITEMS)s32SelectedShown(); }

U32 T_DISPLAY_u32ShownRows(void) { return u32ShownRows(); }
