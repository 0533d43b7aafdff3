// The date and time dialog.
//
// The keys arrive on the opener's task and the drawing runs on the view
// task; the dialog's state is guarded by its own lock, never held while
// waiting for another task. The dialog opens at the current local time with
// nothing marked changed, so a user who changes only the time saves today's
// date with it (opened at zeros, a changed hour saved 30 November 1999).
// Days beyond the end of a month are not refused: the calendar conversion
// carries them into the next month, as the user may expect of a clock.
#include "nav/u_datetime.h"

#include <cstdio>
#include <ctime>
#include <mutex>

#include "common/ui_text.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icons.h"
#include "graphics/g_line.h"
#include "graphics/g_string.h"
#include "kernel/l_gen.h"
#include "kernel/l_log.h"
#include "kernel/l_sema.h"
#include "ui/t_alarm_texts.h"
#include "ui/u_draw.h"
#include "ui/u_menu_controls.h"

// Lets the user edit six clock numbers in memory and sets the system clock from them only on
// saving. U_DATETIME_vDateTimeSetup has to come first: it loads the numbers and sets s_bOpen,
// without which keys and draw calls return at once. Keys then enter through
// U_DATETIME_bHandleKeys; vCursor moves the focus in eMenuState or steps the number that fField
// finds for it. Saving, discarding and leaving unchanged all end in vClose. The drawing reads the
// same focus and numbers under the same lock.
const char* const Enter_Time_and_Date[NUM_LANGUAGES] = UI_TEXT(Enter_Time_and_Date);
const char* const Hours[NUM_LANGUAGES] = UI_TEXT(Hours);
const char* const Minutes[NUM_LANGUAGES] = UI_TEXT(Minutes);
const char* const Seconds_[NUM_LANGUAGES] = UI_TEXT(Seconds_);
const char* const Month[NUM_LANGUAGES] = UI_TEXT(Month);
const char* const Day[NUM_LANGUAGES] = UI_TEXT(Day);
const char* const Year[NUM_LANGUAGES] = UI_TEXT(Year);
const char* const DT_Time[NUM_LANGUAGES] = UI_TEXT(DT_Time);
const char* const DT_Date[NUM_LANGUAGES] = UI_TEXT(DT_Date);
const char* const DT_Save[NUM_LANGUAGES] = UI_TEXT(DT_Save);

namespace {

// The low sixteen key bits without 0x0010. The cursor is registered by a call of its own with
// other arguments, so vClose has to drop two registrations.
constexpr U32 KEYS_BUT_CURSOR = 0xFFEF;

std::recursive_mutex s_lock;
using Lock = std::lock_guard<std::recursive_mutex>;

// eMenuState is the button or number in focus, bDateTimeChanged permits saving, and bConfirm means
// the save question is showing, which gives East and West another meaning.
DATE_TIME_MENU_CTRL s_DateTimeMenuCtrl = {EDIT_TIME, FALSE, FALSE};
// Kept as displayed: the month counts from 1 and the year from 2000, so vSave and the setup
// convert both to and from struct tm.
U32 s_u32Hours, s_u32Minutes, s_u32Seconds, s_u32Month, s_u32Day, s_u32Year;
BOOLEAN s_bOpen = FALSE;

// A number that can be edited, with both limits inclusive. A null pValue means that the focus is
// on a button, and vCursor then moves the focus instead of changing a value.
struct Field {
  U32* pValue;
  U32 u32Min;
  U32 u32Max;
};
Field fField(DATE_TIME_MENU_STATE e) {
  switch (e) {
    case EDIT_HOURS: return {&s_u32Hours, 0, 23};
    case EDIT_MINUTES: return {&s_u32Minutes, 0, 59};
    case EDIT_SECONDS: return {&s_u32Seconds, 0, 59};
    case EDIT_MONTH: return {&s_u32Month, 1, 12};
    // The limit is 31 whatever the month, so the day need not be adjusted when the month or year
    // changes.
    case EDIT_DAY: return {&s_u32Day, 1, 31};
    case EDIT_YEAR: return {&s_u32Year, 0, 38};
    default: return {nullptr, 0, 0};
  }
}

void vClick(BOOLEAN bGood) { L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

void vClose(void) {
  // Cleared first, so that a key or draw call still under way when the dialog closes finds it
  // closed and does nothing.
  s_bOpen = FALSE;
  U_VIEW_bUnRegisterLayer(DATETIME_MENU_LAYER);
  U_KEYBOARD_bUnregisterKeys(DATETIME_KEY_MAILBOX, KEYS_BUT_CURSOR);
  U_KEYBOARD_bUnregisterKeys(DATETIME_KEY_MAILBOX, KEY_MASK_CURSOR);
}

void vSave(void) {
  s_DateTimeMenuCtrl.bConfirm = FALSE;
  s_DateTimeMenuCtrl.bDateTimeChanged = FALSE;
  s_DateTimeMenuCtrl.eMenuState = EDIT_TIME;
  // Zeroed, then filled in struct tm's terms: months from 0 and years from 1900, so month 3 of
  // year 24 becomes tm_mon 2 and tm_year 124. mktime normalises the day: 31 February of year 23
  // becomes 3 March 2023.
  struct tm tm {};
  tm.tm_sec = (int)s_u32Seconds;
  tm.tm_min = (int)s_u32Minutes;
  tm.tm_hour = (int)s_u32Hours;
  tm.tm_mday = (int)s_u32Day;
  tm.tm_mon = (int)s_u32Month - 1;
  tm.tm_year = (int)s_u32Year + 100;
  tm.tm_isdst = 0;
  const time_t t = mktime(&tm);
  // mktime reports failure as -1, and the clock is set from 32 unsigned bits, so a time outside 0
  // to 0xFFFFFFFF is logged and the clock left as it was. The dialog closes either way.
  if (t == (time_t)-1 || t < 0 || (long long)t > 0xFFFFFFFFll) {
    log_me("datetime: %02u/%02u/%02u %02u:%02u:%02u is no time the clock takes", (unsigned)s_u32Month,
           (unsigned)s_u32Day, (unsigned)s_u32Year, (unsigned)s_u32Hours, (unsigned)s_u32Minutes,
           (unsigned)s_u32Seconds);
  } else {
    L_UTILS_vSetSysDate((U32)t);
  }
  vClose();
}

// One accepted cursor action or a refusal; key-down presses give the tone.
void vCursor(const MSG_KEY_CHANGE* pKey) {
  DATE_TIME_MENU_CTRL& c = s_DateTimeMenuCtrl;
  const BOOLEAN bDown = pKey->state == KEY_DOWN ? TRUE : FALSE;
  BOOLEAN bOk = TRUE;
  const Field f = fField(c.eMenuState);
  switch (pKey->cursor) {
    case CURSOR_NORTH:
    case CURSOR_SOUTH: {
      const bool bUp = pKey->cursor == CURSOR_NORTH;
      if (f.pValue != nullptr) {
        // Both directions wrap: hour 23 goes up to 0, and month 1 goes down to 12. Testing the
        // limit before subtracting matters because the values are unsigned: 0 - 1 would give
        // 4294967295.
        if (bUp)
          *f.pValue = *f.pValue >= f.u32Max ? f.u32Min : *f.pValue + 1;
        else
          *f.pValue = *f.pValue <= f.u32Min ? f.u32Max : *f.pValue - 1;
        // Set by the step itself, not by comparing values: one step up and one down still count as
        // a change.
        c.bDateTimeChanged = TRUE;
      } else if (bUp && c.eMenuState == EDIT_SAVE) {
        c.eMenuState = EDIT_DATE;
      } else if (bUp && c.eMenuState == EDIT_DATE) {
        c.eMenuState = EDIT_TIME;
      } else if (!bUp && c.eMenuState == EDIT_TIME) {
        c.eMenuState = EDIT_DATE;
      } else if (!bUp && c.eMenuState == EDIT_DATE) {
        c.eMenuState = EDIT_SAVE;
      } else {
        bOk = FALSE;
      }
      break;
    }
    case CURSOR_EAST:
      // East answers yes to the question, or presses the Save button. With nothing changed it is
      // refused and the dialog stays open, so the clock is not set back to the moment of opening.
      if (c.bConfirm || c.eMenuState == EDIT_SAVE) {
        if (!c.bDateTimeChanged) {
          bOk = FALSE;
          break;
        }
        vSave();
        break;
      }
      // East runs through everything in one chain: Time, its three numbers, Date, its three
      // numbers, Save.
      switch (c.eMenuState) {
        case EDIT_TIME: c.eMenuState = EDIT_HOURS; break;
        case EDIT_HOURS: c.eMenuState = EDIT_MINUTES; break;
        case EDIT_MINUTES: c.eMenuState = EDIT_SECONDS; break;
        case EDIT_SECONDS: c.eMenuState = EDIT_DATE; break;
        case EDIT_DATE: c.eMenuState = EDIT_MONTH; break;
        case EDIT_MONTH: c.eMenuState = EDIT_DAY; break;
        case EDIT_DAY: c.eMenuState = EDIT_YEAR; break;
        default: c.eMenuState = EDIT_SAVE; break;  // from the year
      }
      break;
    case CURSOR_WEST:
      // West answers no. The edited numbers need no undoing, since the clock was never touched and
      // the next setup loads them afresh.
      if (c.bConfirm) {
        c.bConfirm = FALSE;
        c.bDateTimeChanged = FALSE;
        vClose();
        break;
      }
      // West does not mirror East across the groups: East leads from the seconds to Date, but West
      // stops at the button of its own group.
      switch (c.eMenuState) {
        case EDIT_HOURS: c.eMenuState = EDIT_TIME; break;
        case EDIT_MINUTES: c.eMenuState = EDIT_HOURS; break;
        case EDIT_SECONDS: c.eMenuState = EDIT_MINUTES; break;
        case EDIT_MONTH: c.eMenuState = EDIT_DATE; break;
        case EDIT_DAY: c.eMenuState = EDIT_MONTH; break;
        case EDIT_YEAR: c.eMenuState = EDIT_DAY; break;
        default:
          // Returns directly, since falling through to the end would sound a second tone on a
          // key-down.
          vClick(FALSE);  // on a button, pressed or repeated
          return;
      }
      break;
    default:
      bOk = FALSE;
      break;
  }
  if (bDown) vClick(bOk);
}

}  // namespace

void U_DATETIME_vDateTimeSetup(void) {
  Lock lock(s_lock);
  s_DateTimeMenuCtrl.bConfirm = FALSE;
  s_DateTimeMenuCtrl.bDateTimeChanged = FALSE;
  s_DateTimeMenuCtrl.eMenuState = EDIT_TIME;
  const time_t now = time(nullptr);
  struct tm tm {};
  localtime_r(&now, &tm);
  s_u32Hours = (U32)tm.tm_hour;
  s_u32Minutes = (U32)tm.tm_min;
  // tm_sec may be 60 in a leap second, which is beyond the field's limit of 59.
  s_u32Seconds = tm.tm_sec > 59 ? 59 : (U32)tm.tm_sec;
  s_u32Month = (U32)tm.tm_mon + 1;
  s_u32Day = (U32)tm.tm_mday;
  // Clamped to the field's range 0 to 38: tm_year 123 gives 23, anything before 2000 gives 0 and
  // anything after 2038 gives 38.
  s_u32Year = tm.tm_year < 100 ? 0 : tm.tm_year > 138 ? 38 : (U32)(tm.tm_year - 100);
  s_bOpen = TRUE;
  U_VIEW_bRegisterLayer(U_DATETIME_vDrawDateTimeMenu, DATETIME_MENU_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr,
                        nullptr);
  U_KEYBOARD_bRegisterKeys(DATETIME_KEY_MAILBOX, KEYS_BUT_CURSOR, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                           REGISTER_DIALOG_BOX);
  U_KEYBOARD_bRegisterKeys(DATETIME_KEY_MAILBOX, KEY_MASK_CURSOR, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
}

void U_DATETIME_bHandleKeys(const MSG_KEY_CHANGE* pKey) {
  if (pKey == nullptr) return;
  Lock lock(s_lock);
  if (!s_bOpen) return;
  DATE_TIME_MENU_CTRL& c = s_DateTimeMenuCtrl;
  // Exit closes at once only if nothing was changed; otherwise it raises the question, which East
  // or West then answers.
  if (pKey->key == KEY_MASK_EXIT) {
    if (c.eMenuState > EDIT_YEAR) return;
    if (c.eMenuState == EDIT_SAVE && c.bConfirm) {
      vClick(FALSE);
    } else if (c.bDateTimeChanged) {
      c.bConfirm = TRUE;
      vClick(TRUE);
    } else {
      vClose();
    }
    return;
  }
  if (pKey->key == KEY_MASK_CURSOR) {
    vCursor(pKey);
    return;
  }
  vClick(FALSE);
}

const DATE_TIME_MENU_CTRL* U_DATETIME_pCtrl(void) { return &s_DateTimeMenuCtrl; }

// The order is hours, minutes, seconds, month, day, year, and the array needs room for six. One
// hold of the lock covers the copying, so no key can change a value halfway.
void U_DATETIME_vValues(U32 au32Values[6]) {
  Lock lock(s_lock);
  const U32 v[6] = {s_u32Hours, s_u32Minutes, s_u32Seconds, s_u32Month, s_u32Day, s_u32Year};
  for (int i = 0; i < 6; i++) au32Values[i] = v[i];
}

// ---- Drawing ---------------------------------------------------------------------------

namespace {

COLOR C(int index) { return gCOLOR_pcolColorTable[index]; }
// Signed, so that centring a text wider than its box gives a negative margin instead of a huge
// unsigned one.
S32 W(const FONT_DEF* f, const char* s) { return (S32)G_STRING_u32GetWidth(f, s); }
const char* Tx(const char* const* p) { return U_MENU_pcText(p); }

void vDrawConfirm(BITMAP* b) {
  const FONT_DEF* f = std_16x17_font_def_ptr;
  const S32 I = (S32)G_ICON_u32GetWidth(&confirm_icon);
  const char* confirm = Tx(Alarm_Confirm);
  const char* question = Tx(Save_Changes);
  const char* yes = Tx(Alarm_Yes);
  const char* no = Tx(Alarm_No);
  // The widest of title, answers and question decides. With an icon of 16, a title of 80, answers
  // of 40 and 30 and a question of 200, the candidates are 128, 138 and 200, so B is 217. The 68,
  // with the 17 added below, keeps at least 6 pixels between the two answers.
  S32 inner = 3 * I + W(f, confirm);
  if (W(f, yes) + W(f, no) + 68 > inner) inner = W(f, yes) + W(f, no) + 68;
  if (W(f, question) > inner) inner = W(f, question);
  const S32 B = inner + 17;
  const S32 bx = (b->pixels_wide - B) / 2;
  const S32 by = (b->pixels_high - 102) / 2;
  U_DRAW_vRounded(b, 67, bx, by, B, 102, 5);
  U_DRAW_vRounded(b, 67, bx + 1, by + 1, B - 2, 100, 3);
  U_DRAW_vRoundedFilled(b, 71, bx + 2, by + 2, B - 4, 98, 3);
  POINT a = {bx, by + 68}, e = {bx + B - 1, by + 68};
  G_LINE_vDraw(b, C(67), &a, &e);
  const S32 wTitle = I + W(f, " ") + W(f, confirm);
  POINT icon = {bx + (B - wTitle) / 2, by + 75};
  G_ICON_vPut(b, &confirm_icon, &icon);
  U_DRAW_vText(b, 68, bx + (B - wTitle) / 2 + I + W(f, " "), by + 76, f, confirm);
  U_DRAW_vText(b, 68, bx + (B - W(f, question)) / 2, by + 42, f, question);
  // The arrows name the keys vCursor takes: West for no, East for yes.
  U_MENU_vDrawArrowLeft(b, POINT{bx + 16, by + 5}, 17, C(68));
  U_DRAW_vText(b, 68, bx + 16 + 17 + 8, by + 5, f, no);
  U_MENU_vDrawArrowRight(b, POINT{bx + B - 17 - 17, by + 5}, 17, C(68));
  U_DRAW_vText(b, 68, bx + B - 17 - 17 - 4 - W(f, yes), by + 5, f, yes);
}

}  // namespace

void U_DATETIME_vDrawDateTimeMenu(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER) {
  if (pBitmap == nullptr) return;
  Lock lock(s_lock);
  if (!s_bOpen) return;
  const S32 x = DATETIME_X, y = DATETIME_Y;
  const FONT_DEF* fBig = f21x38_font_def_ptr;
  const FONT_DEF* f16 = std_16x17_font_def_ptr;
  const FONT_DEF* f11 = std_11x14_font_def_ptr;
  const DATE_TIME_MENU_STATE e = s_DateTimeMenuCtrl.eMenuState;

  U_DRAW_vRoundedFilled(pBitmap, 129, x, y, 480, 227, 2);
  U_DRAW_vRounded(pBitmap, 67, x, y, 480, 227, 2);
  U_DRAW_vRounded(pBitmap, 67, x + 1, y + 1, 478, 225, 2);

  // Two digits with 5 pixels on either side, matching the offset at which they are drawn.
  const S32 boxW = W(fBig, "00") + 10, boxH = 52;
  const char* t = Tx(DT_Time);
  const char* d = Tx(DT_Date);
  const char* s = Tx(DT_Save);
  S32 wMax = W(f16, t);
  if (W(f16, d) > wMax) wMax = W(f16, d);
  if (W(f16, s) > wMax) wMax = W(f16, s);
  // Room for the arrow of 17 beside the longest text: at wMax 60 the button is 89 wide, the text
  // ends at 66 and the arrow starts at 70.
  const S32 btnW = wMax + 17 + 12, btnH = 29;

  const S32 col[3] = {x + 160, x + 273, x + 384};
  const struct {
    S32 y;
    DATE_TIME_MENU_STATE first;
    const char* sep;
    S32 labelY;
    const char* const* labels[3];
  } rows[2] = {{y + 140, EDIT_HOURS, ":", y + 201, {Hours, Minutes, Seconds_}},
               {y + 53, EDIT_MONTH, "/", y + 114, {Month, Day, Year}}};
  // Has to follow the order of rows, since row r takes its numbers from 3 * r on.
  const U32 values[6] = {s_u32Hours, s_u32Minutes, s_u32Seconds, s_u32Month, s_u32Day, s_u32Year};
  for (int r = 0; r < 2; r++) {
    for (int i = 0; i < 3; i++) {
      // Relies on the three states of a row having consecutive values from first on.
      const DATE_TIME_MENU_STATE me = (DATE_TIME_MENU_STATE)(rows[r].first + i);
      if (me == e) U_DRAW_vRoundedFilled(pBitmap, 64, col[i], rows[r].y, boxW, boxH, 2);
      U_DRAW_vRounded(pBitmap, 67, col[i], rows[r].y, boxW, boxH, 2);
      // Enough for any 32-bit int: eleven characters and the terminator.
      char digits[12];
      std::snprintf(digits, sizeof digits, "%02d", (int)values[3 * r + i]);
      U_DRAW_vText(pBitmap, 68, col[i] + 5, rows[r].y + 7, fBig, digits);
      const char* label = Tx(rows[r].labels[i]);
      U_DRAW_vText(pBitmap, 68, col[i] + (boxW - W(f11, label)) / 2, rows[r].labelY, f11, label);
    }
    for (S32 sx : {x + 249, x + 360}) {
      if (r == 0)
        U_DRAW_vText(pBitmap, 68, sx, rows[r].y + 7 + 12, fBig, rows[r].sep);
      else
        U_DRAW_vText(pBitmap, 68, sx - W(fBig, rows[r].sep) / 2, rows[r].y + 7, fBig, rows[r].sep);
    }
  }

  // North in vCursor goes from Save to Date to Time, towards larger y, so these positions and its
  // steps belong together.
  const struct {
    const char* text;
    S32 y;
    DATE_TIME_MENU_STATE me;
  } buttons[3] = {{t, y + 151, EDIT_TIME}, {d, y + 63, EDIT_DATE}, {s, y + 15, EDIT_SAVE}};
  for (const auto& btn : buttons) {
    if (btn.me == e) U_DRAW_vRoundedFilled(pBitmap, 64, x + 20, btn.y, btnW, btnH, 2);
    U_DRAW_vRounded(pBitmap, 67, x + 20, btn.y, btnW, btnH, 2);
    U_DRAW_vText(pBitmap, 68, x + 20 + 6, btn.y + 6, f16, btn.text);
    if (btn.me == e) U_MENU_vDrawArrowRight(pBitmap, POINT{x + 20 + btnW - 17 - 2, btn.y + 6}, 17, C(131));
  }

  // Drawn after the body because it overlaps it: the body reaches y + 226 and the bar starts at y
  // + 225.
  U_DRAW_vRoundedFilled(pBitmap, 64, x, y + 225, 480, 51, 2);
  U_DRAW_vRounded(pBitmap, 67, x, y + 225, 480, 51, 2);
  U_DRAW_vRounded(pBitmap, 68, x + 1, y + 226, 478, 49, 2);
  const char* title = Tx(Enter_Time_and_Date);
  U_DRAW_vText(pBitmap, 68, x + (480 - W(f16, title)) / 2, y + 225 + 18, f16, title);

  // Last, so that the question lies over everything else.
  if (s_DateTimeMenuCtrl.bConfirm) vDrawConfirm(pBitmap);
}
