// The countdown timer: a kitchen timer set in hours, minutes and seconds.
// "Timer Setup" opens its set-up dialog, "Start Timer" starts it (the menu
// item then reads "Stop Timer"), the info task's once-a-second tick counts
// down the readout "ITAW", and at the end TIMER_ALARM is raised and the
// "Timer Alarm" question asks "Clear" or "Repeat"; unanswered, it closes
// itself after 31 ticks.
//
// The menu actions run on the menu task's thread, the tick on the info
// task's, the keys on the alarm task's and the drawing on the view task's:
// the timer's state is guarded by its own lock, which is never held while
// waiting for another task.
#include <cstdio>
#include <mutex>

#include "common/datadict.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icons.h"
#include "graphics/g_line.h"
#include "graphics/g_string.h"
#include "ui/u_dialog.h"
#include "kernel/l_gen.h"
#include "kernel/l_sema.h"
#include "system/h_database.h"
#include "ui/t_alarm.h"
#include "ui/t_alarm_texts.h"
#include "ui/u_draw.h"
#include "ui/u_menu.h"
#include "ui/u_menu_controls.h"
#include "ui/u_texts.h"

namespace {

// The order matters. East steps from ITEM_TIME to ITEM_SECONDS by adding 1, Exit treats values
// from ITEM_HOURS up as edit fields, and the drawing code uses item minus ITEM_HOURS as an index
// into its three boxes.
typedef enum : U8 {
  ITEM_SAVE_AND_CLOSE = 0,
  ITEM_SAVE_AND_START = 1,
  ITEM_TIME = 2,
  ITEM_HOURS = 3,
  ITEM_MINUTES = 4,
  ITEM_SECONDS = 5
} TIMER_ITEM;

// "STAW" keeps the set duration in seconds and is read back by T_ALARM_vLoadTimerValue; "ITAW" is
// the readout that the tick counts down.
constexpr FOURCHARID FCID_STAW = FCID("STAW");
constexpr FOURCHARID FCID_ITAW = FCID("ITAW");
// The checks an unanswered question stays open for, after the first.
constexpr U8 CONFIRM_CHECKS = 30;
// The keys of the set-up dialog: every alarm key, the cursor apart (its
// releases are wanted too).
constexpr U32 DIALOG_KEY_MASK = ALARM_KEY_MASK & ~KEY_MASK_CURSOR;

// Recursive because the key handler already holds the lock when East or West calls
// T_ALARM_vStartTimer or T_ALARM_vClearTimer, which lock again. A plain mutex would deadlock
// there.
std::recursive_mutex s_lock;

// The set duration in seconds. The three parts below hold the same time split up, so a change to
// one side must be followed by vSplitValue or vRebuildValue.
U32 s_u32TimerValue = 0;
U32 s_u32TimerValueHours = 0;
U32 s_u32TimerValueMinutes = 0;
U32 s_u32TimerValueSeconds = 0;
// The duration as it was when the dialog opened. Exit compares against it to detect unsaved
// changes, and answering "No" restores it.
U32 s_u32TimerValueOld = 0;
// Start and end of the countdown in milliseconds of the same counter. The end may wrap past the
// 32-bit range, so compare differences from the start, not the raw values.
U32 s_u32StartTimer = 0;
U32 s_u32ExceedTimer = 0;
// True while counting down. Expiry clears it and sets s_bTimerToConfirm, which moves the tick from
// the countdown branch to the question branch.
BOOLEAN s_bTimerLaunched = FALSE;
BOOLEAN s_bTimerDisplayed = FALSE;
BOOLEAN s_bTimerToConfirm = FALSE;
BOOLEAN s_bExitWarning = FALSE;
TIMER_ITEM s_u8TimerHighlightItem = ITEM_TIME;
CURSOR_POSITION s_cpCursorPosition = CURSOR_ILLEGAL;
BOOLEAN s_bCursorPressed = FALSE;
// Number of dialog redraws during which a cursor key has been held on a field; it sets the step
// size in vAccelerate.
U8 u8steps = 0;
U8 ConfirmTimer = 0;

using Lock = std::lock_guard<std::recursive_mutex>;

void vClick(BOOLEAN bGood) { L_SEMA_Signal(bGood ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// Limits the duration to 23:59:59 (86399 s) before splitting it, so the hours stay at 23 or less.
// For example, 3725 s gives 1 hour, 2 minutes and 5 seconds.
void vSplitValue(void) {
  if (s_u32TimerValue > 23 * 3600 + 59 * 60 + 59) s_u32TimerValue = 23 * 3600 + 59 * 60 + 59;
  s_u32TimerValueHours = s_u32TimerValue / 3600;
  s_u32TimerValueMinutes = (s_u32TimerValue / 60) % 60;
  s_u32TimerValueSeconds = s_u32TimerValue % 60;
}

// The reverse of vSplitValue: 1, 2 and 5 give 3600 + 120 + 5 = 3725 s.
void vRebuildValue(void) {
  s_u32TimerValue = s_u32TimerValueHours * 3600 + s_u32TimerValueMinutes * 60 + s_u32TimerValueSeconds;
}

// The part of the value a field edits and its upper limit; null for the
// other items.
U32* pField(TIMER_ITEM item, U32* pMax) {
  switch (item) {
    case ITEM_HOURS:
      *pMax = 23;
      return &s_u32TimerValueHours;
    case ITEM_MINUTES:
      *pMax = 59;
      return &s_u32TimerValueMinutes;
    case ITEM_SECONDS:
      *pMax = 59;
      return &s_u32TimerValueSeconds;
    default:
      return nullptr;
  }
}

// Moves the highlighted field by steps within its limits; whether it moved.
bool bStepField(S32 s32Steps) {
  U32 max = 0;
  U32* p = pField(s_u8TimerHighlightItem, &max);
  if (!p) return false;
  // Signed arithmetic lets a step below zero show up as a negative number and be clamped, where
  // unsigned would wrap to a huge value. Minutes at 58 stepped by 4 give 62 and end at 59; there
  // is no carry into the hours.
  S32 v = (S32)*p + s32Steps;
  if (v < 0) v = 0;
  if (v > (S32)max) v = (S32)max;
  // Already at the limit: the false result makes a key press sound the bad click.
  if ((U32)v == *p) return false;
  *p = (U32)v;
  vRebuildValue();
  return true;
}

void vWriteTime(FOURCHARID id, U32 u32Value) { H_DATABASE_bUpdateValueS32(id, (S32)u32Value, P_NORMAL); }

// Takes down the layer and the keys but leaves the duration alone, so callers save or restore it
// themselves. ALARM_KEY_MASK covers both key registrations made by T_ALARM_vInitTimer.
void vCloseDialog(void) {
  s_bTimerDisplayed = FALSE;
  s_bExitWarning = FALSE;
  U_VIEW_bUnRegisterLayer(ALARM_TIMER_LAYER);
  U_KEYBOARD_bUnregisterKeys(M_ALARM, ALARM_KEY_MASK);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// The start/stop item of the "Alarms" tab: "Stop Timer" while it runs.
void vShowStopItem(BOOLEAN bRunning) {
  // Both labels are registered with MENU_ALARM_TIMER_START, so the outgoing one is removed before
  // the other goes in.
  if (bRunning) {
    U_MENU_bUnregisterMainMenuItem(Start_Timer, Alarms);
    U_MENU_bRegisterMainActionMenu(Stop_Timer, Alarms, MENU_ALARM_TIMER_START, T_ALARM_vClearTimer, FALSE, M_BASIC);
  } else {
    U_MENU_bUnregisterMainMenuItem(Stop_Timer, Alarms);
    U_MENU_bRegisterMainActionMenu(Start_Timer, Alarms, MENU_ALARM_TIMER_START, T_ALARM_vStartTimer, FALSE, M_BASIC);
  }
}

void vStartCountdown(void) {
  s_u32StartTimer = T_ALARM_u32Milliseconds();
  // The largest duration gives 86399 * 1000 = 86,399,000 ms, which fits in 32 bits; only adding
  // the start time can wrap.
  s_u32ExceedTimer = s_u32StartTimer + s_u32TimerValue * 1000u;
  vShowStopItem(TRUE);
  s_bTimerLaunched = TRUE;
}

// Closes the question (if open) and stops the countdown.
void vStopCountdown(void) {
  // The readout goes back from the remaining time to the full set duration, ready for the next
  // start.
  vWriteTime(FCID_ITAW, s_u32TimerValue);
  // Stopping from the menu during the countdown finds no question open, so the layer, keys and
  // alarm are released only when expiry has claimed them.
  if (s_bTimerToConfirm) {
    U_VIEW_bUnRegisterLayer(ALARM_TIMER_WARNING_LAYER);
    U_KEYBOARD_bUnregisterKeys(M_ALARM, ALARM_KEY_MASK);
    T_ALARM_vPostTimerAlarm(FALSE);
  }
  vShowStopItem(FALSE);
  s_bTimerToConfirm = FALSE;
  s_bTimerLaunched = FALSE;
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Backs out one level per press: from a field to the "Time" item, then to the "Save Changes?"
// question if the duration differs, otherwise out of the dialog.
void vHandleExit(void) {
  if (s_bTimerToConfirm) return;
  // The save question is answered with East or West, so Exit is refused here.
  if (s_bExitWarning) {
    vClick(FALSE);
    return;
  }
  vClick(TRUE);
  if (s_u8TimerHighlightItem >= ITEM_HOURS) {
    s_u8TimerHighlightItem = ITEM_TIME;
  } else if (s_u32TimerValue != s_u32TimerValueOld) {
    s_bExitWarning = TRUE;
  } else {
    vCloseDialog();
  }
}

void vHandleNorthSouth(CURSOR_POSITION dir) {
  if (s_bTimerToConfirm || s_bExitWarning || !s_bTimerDisplayed) {
    vClick(FALSE);
    return;
  }
  // Remembered for vAccelerate, which repeats the step in this direction while the key stays down.
  s_cpCursorPosition = dir;
  bool bChanged = true;
  const bool bNorth = dir == CURSOR_NORTH;
  // North climbs from "Save and Close" through "Save and Start" to "Time" and stops there; South
  // goes back down. On a field, the same keys change the number by one.
  switch (s_u8TimerHighlightItem) {
    case ITEM_SAVE_AND_CLOSE:
      if (bNorth) s_u8TimerHighlightItem = ITEM_SAVE_AND_START;
      else bChanged = false;
      break;
    case ITEM_SAVE_AND_START:
      s_u8TimerHighlightItem = bNorth ? ITEM_TIME : ITEM_SAVE_AND_CLOSE;
      break;
    case ITEM_TIME:
      if (!bNorth) s_u8TimerHighlightItem = ITEM_SAVE_AND_START;
      else bChanged = false;
      break;
    default:
      bChanged = bStepField(bNorth ? 1 : -1);
      break;
  }
  vClick(bChanged ? TRUE : FALSE);
}

// East has a meaning for each state, tested in this order: "Repeat" on the expiry question, "Yes"
// on the save question, otherwise confirming the item or moving right to the next field.
void vHandleEast(void) {
  if (s_bTimerToConfirm) {
    // "Repeat".
    U_VIEW_bUnRegisterLayer(ALARM_TIMER_WARNING_LAYER);
    U_KEYBOARD_bUnregisterKeys(M_ALARM, ALARM_KEY_MASK);
    T_ALARM_vPostTimerAlarm(FALSE);
    if (s_u32TimerValue != 0) {
      vClick(TRUE);
      vStartCountdown();
    } else {
      vClick(FALSE);
    }
    // vStartCountdown leaves this flag alone, so it must be cleared here; otherwise the next keys
    // would still be taken as answers to the closed question.
    s_bTimerToConfirm = FALSE;
    return;
  }
  if (!s_bTimerDisplayed) {
    vClick(FALSE);
    return;
  }
  // Saving writes both items: the readout shows the new duration at once, and "STAW" keeps it for
  // the next load.
  if (s_bExitWarning || s_u8TimerHighlightItem == ITEM_SAVE_AND_CLOSE) {
    vWriteTime(FCID_ITAW, s_u32TimerValue);
    vWriteTime(FCID_STAW, s_u32TimerValue);
    vCloseDialog();
    vClick(TRUE);
    return;
  }
  switch (s_u8TimerHighlightItem) {
    case ITEM_SAVE_AND_START:
      // A zero duration cannot be started; the dialog stays open so that a time can be entered.
      if (s_u32TimerValue == 0) {
        vClick(FALSE);
      } else {
        vCloseDialog();
        // This call makes the click itself, so no vClick is needed in this branch.
        T_ALARM_vStartTimer();
        vWriteTime(FCID_STAW, s_u32TimerValue);
      }
      break;
    case ITEM_TIME:
    case ITEM_HOURS:
    case ITEM_MINUTES:
      // Relies on the enum order: Time, Hours, Minutes, Seconds. Seconds is the last field and
      // falls to the default branch, which refuses the key.
      s_u8TimerHighlightItem = static_cast<TIMER_ITEM>(s_u8TimerHighlightItem + 1);
      vClick(TRUE);
      break;
    default:
      vClick(FALSE);
      break;
  }
}

void vHandleWest(void) {
  if (s_bTimerToConfirm) {
    T_ALARM_vClearTimer();  // "Clear"
    return;
  }
  if (!s_bTimerDisplayed) {
    vClick(FALSE);
    return;
  }
  if (s_bExitWarning) {
    // "No": the value the dialog opened with comes back.
    s_u32TimerValue = s_u32TimerValueOld;
    // The parts must follow the restored value, because the dialog draws the parts and not the
    // total.
    vSplitValue();
    vCloseDialog();
    vClick(TRUE);
    return;
  }
  switch (s_u8TimerHighlightItem) {
    case ITEM_SAVE_AND_CLOSE:
      s_u8TimerHighlightItem = ITEM_SAVE_AND_START;
      break;
    case ITEM_SAVE_AND_START:
    case ITEM_HOURS:
      s_u8TimerHighlightItem = ITEM_TIME;
      break;
    case ITEM_MINUTES:
      s_u8TimerHighlightItem = ITEM_HOURS;
      break;
    case ITEM_SECONDS:
      s_u8TimerHighlightItem = ITEM_MINUTES;
      break;
    default:
      vClick(FALSE);
      // Leaves before the good click below, as "Time" has nothing to its left.
      return;
  }
  vClick(TRUE);
}

// ---- Drawing ------------------------------------------------------------------

COLOR C(int index) { return gCOLOR_pcolColorTable[index]; }
const FONT_DEF* F16() { return std_16x17_font_def_ptr; }
S32 Width(const FONT_DEF* f, const char* s) { return (S32)G_STRING_u32GetWidth(f, s); }

const auto& vText = U_DRAW_vText;
const auto& vFill = U_DRAW_vRoundedFilled;
const auto& vFrame = U_DRAW_vRounded;

// The "Save Changes?" box in the middle of the bitmap.
void vDrawSaveChanges(BITMAP* b) {
  const FONT_DEF* f = F16();
  const char* confirm = U_MENU_pcText(Alarm_Confirm);
  const char* question = U_MENU_pcText(Save_Changes);
  const S32 I = (S32)G_ICON_u32GetWidth(&confirm_icon);
  const S32 wConfirm = Width(f, confirm);
  const S32 wQuestion = Width(f, question);
  // The box fits the wider of the question and the confirm line with its icon. With a question of
  // 120, a confirm text of 70 and an icon of 16 pixels, 124 is not below 102, so B is 140; a
  // confirm text of 110 gives 142 and B becomes 158.
  const S32 B = wQuestion + 4 < wConfirm + 2 * I ? wConfirm + 2 * I + 16 : wQuestion + 20;
  const S32 bx = (b->pixels_wide - B) / 2;
  const S32 by = (b->pixels_high - 102) / 2;
  vFrame(b, 67, bx, by, B, 102, 5);
  vFrame(b, 67, bx + 1, by + 1, B - 2, 100, 3);
  vFill(b, 71, bx + 2, by + 2, B - 4, 98, 3);
  POINT a = {bx, by + 66}, e = {bx + B - 1, by + 66};
  G_LINE_vDraw(b, C(67), &a, &e);
  POINT icon = {bx + (B - wConfirm) / 2 - I - 6, by + 73};
  G_ICON_vPut(b, &confirm_icon, &icon);
  vText(b, 68, bx + (B - wConfirm) / 2, by + 74, f, confirm);
  vText(b, 68, bx + 10, by + 42, f, question);
  // The arrows match the keys: West answers "No" and East answers "Yes".
  U_MENU_vDrawArrowLeft(b, POINT{bx + 23, by + 5}, 26, C(68));
  vText(b, 68, bx + 23 + 8, by + 9, f, U_MENU_pcText(Alarm_No));
  U_MENU_vDrawArrowRight(b, POINT{bx + B - 24, by + 5}, 26, C(68));
  const char* yes = U_MENU_pcText(Alarm_Yes);
  vText(b, 68, bx + B - 24 - 4 - Width(f, yes), by + 9, f, yes);
}

// A held cursor key on a field steps it faster the longer it is held.
void vAccelerate(void) {
  U32 max = 0;
  if (s_bCursorPressed && (s_cpCursorPosition == CURSOR_NORTH || s_cpCursorPosition == CURSOR_SOUTH) &&
      pField(s_u8TimerHighlightItem, &max)) {
    // Stops at 255, as wrapping to 0 would drop a long hold back to slow steps.
    if (u8steps < 255) u8steps++;
    if (u8steps > 3) {
      const S32 steps = 1 + u8steps / 5;
      bStepField(s_cpCursorPosition == CURSOR_NORTH ? steps : -steps);
    }
  } else {
    u8steps = 0;
  }
}

}  // namespace

// ---- Menu actions -------------------------------------------------------------------

void T_ALARM_vInitTimer(void) {
  Lock lock(s_lock);
  U_MENU_vClearMenus();
  s_u8TimerHighlightItem = ITEM_TIME;
  // Must be taken before any key can edit the value, since both Exit and "No" depend on it.
  s_u32TimerValueOld = s_u32TimerValue;
  s_bExitWarning = FALSE;
  s_bTimerDisplayed = TRUE;
  U_VIEW_bRegisterLayer(T_ALARM_vDrawTimer, ALARM_TIMER_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
  vClick(TRUE);
  // Two registrations because the events differ: the other keys report presses only, while the
  // cursor also reports its release, which ends the accelerated stepping.
  U_KEYBOARD_bRegisterKeys(M_ALARM, DIALOG_KEY_MASK, KEY_DOWN, FALSE, FALSE, CURSOR_8, REGISTER_ALARM);
  U_KEYBOARD_bRegisterKeys(M_ALARM, KEY_MASK_CURSOR, KEY_CHANGE, FALSE, FALSE, CURSOR_8, REGISTER_ALARM);
}

// Serves both the "Start Timer" menu item and "Save and Start" in the dialog. A zero duration is
// refused before any state changes.
void T_ALARM_vStartTimer(void) {
  Lock lock(s_lock);
  if (s_u32TimerValue == 0) {
    vClick(FALSE);
    return;
  }
  vClick(TRUE);
  vStartCountdown();
}

// Serves both the "Stop Timer" menu item and the "Clear" answer; vStopCountdown works out whether
// a question has to be closed.
void T_ALARM_vClearTimer(void) {
  Lock lock(s_lock);
  vClick(TRUE);
  vStopCountdown();
}

void T_ALARM_vCheckTimer(void) {
  Lock lock(s_lock);
  if (s_bTimerLaunched) {
    // With a start at 4294967000 and 10 s set, the end wraps to 9704. At a count of 704 the
    // elapsed time is 1000 ms against 10000, so the countdown goes on.
    const U32 now = T_ALARM_u32Milliseconds();
    // Judged by the time since the start: a wrap of the counter neither
    // ends nor prolongs the countdown.
    if (now - s_u32StartTimer > s_u32ExceedTimer - s_u32StartTimer) {
      // Cleared at once so that the next tick counts the open question instead of raising the
      // alarm again.
      s_bTimerLaunched = FALSE;
      ConfirmTimer = 0;
      U_VIEW_bRegisterLayer(T_ALARM_vDrawTimerWarning, ALARM_TIMER_WARNING_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                            nullptr, nullptr);
      U_KEYBOARD_bRegisterKeys(M_ALARM, ALARM_KEY_MASK, KEY_DOWN, FALSE, FALSE, CURSOR_8, REGISTER_ALARM);
      s_bTimerToConfirm = TRUE;
      T_ALARM_vPostTimerAlarm(TRUE);
    } else {
      // Whole seconds, rounded down: 9500 ms left shows as 9. When the elapsed time equals the
      // duration exactly, this still writes 0, and expiry follows on a later tick.
      vWriteTime(FCID_ITAW, (s_u32ExceedTimer - now) / 1000);
    }
  } else if (s_bTimerToConfirm) {
    // The first 30 checks only count; the 31st finds the counter at 30 and closes the question as
    // "Clear" would, but without a key click.
    if (ConfirmTimer < CONFIRM_CHECKS) {
      ConfirmTimer++;
      return;
    }
    vStopCountdown();
    ConfirmTimer = 0;
  }
}

// ---- Keys --------------------------------------------------------------------------

BOOLEAN T_ALARM_bHandleTimerKey(const MSG_KEY_CHANGE* pMsg) {
  Lock lock(s_lock);
  switch (pMsg->key) {
    case KEY_MASK_EXIT:
      vHandleExit();
      break;
    case KEY_MASK_CURSOR:
      // Set for every cursor message and taken back by CURSOR_UP, the release. vAccelerate reads
      // it on the view task's thread under the same lock.
      s_bCursorPressed = TRUE;
      switch (pMsg->cursor) {
        case CURSOR_UP:
          s_cpCursorPosition = CURSOR_ILLEGAL;
          s_bCursorPressed = FALSE;
          break;
        case CURSOR_NORTH:
        case CURSOR_SOUTH:
          vHandleNorthSouth(pMsg->cursor);
          break;
        case CURSOR_EAST:
          vHandleEast();
          break;
        case CURSOR_WEST:
          vHandleWest();
          break;
        default:
          // Diagonal positions do nothing, and forgetting the direction keeps them from
          // accelerating a field.
          s_cpCursorPosition = CURSOR_ILLEGAL;
          vClick(FALSE);
          break;
      }
      break;
    default:
      vClick(FALSE);
      break;
  }
  // Every key asks for a redraw, including refused ones, so the handlers above need not do so for
  // a moved highlight or a changed number.
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  return FALSE;
}

// Raises or withdraws TIMER_ALARM. Expiry raises it, and each way of closing the question
// withdraws it.
void T_ALARM_vPostTimerAlarm(BOOLEAN bState) {
  if (!bState) {
    T_ALARM_bPostClearAlarm(TIMER_ALARM, NORMAL_PRIORITY);
    return;
  }
  ALARM_SET_MESSAGE m{};
  m.Priority = TIMER_ALARM;
  m.InitialToneID = TONE_ALARM_ALERT;
  m.ReminderToneID = TONE_ALARM_ALERT;
  T_ALARM_bPostSetAlarm(&m);
}

// ---- State --------------------------------------------------------------------------

BOOLEAN T_ALARM_bTimerDialogShown(void) {
  Lock lock(s_lock);
  return s_bTimerDisplayed;
}

BOOLEAN T_ALARM_bTimerQuestionOpen(void) {
  Lock lock(s_lock);
  return s_bTimerToConfirm;
}

// The set duration in seconds, not the time left.
U32 T_ALARM_u32TimerValue(void) {
  Lock lock(s_lock);
  return s_u32TimerValue;
}

// False again once the time is up, even while the question is still open.
BOOLEAN T_ALARM_bTimerRunning(void) {
  Lock lock(s_lock);
  return s_bTimerLaunched;
}

void T_ALARM_vLoadTimerValue(void) {
  Lock lock(s_lock);
  U32 value = 0;
  // A missing setting counts as zero, which T_ALARM_vStartTimer refuses. vSplitValue then limits a
  // stored value that is too large.
  if (!H_DATABASE_bFetchU32(FCID_STAW, &value, nullptr, nullptr)) value = 0;
  s_u32TimerValue = value;
  vSplitValue();
}

// ---- Drawing ---------------------------------------------------------------------------

void T_ALARM_vDrawTimer(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec) {
  (void)pWindowSpec;
  // Held for the whole drawing, so a key cannot change the value or the highlight halfway through.
  // The test below covers a draw that comes after the dialog has closed.
  Lock lock(s_lock);
  if (!s_bTimerDisplayed) return;
  vAccelerate();

  const FONT_DEF* f16 = F16();
  const FONT_DEF* f11 = std_11x14_font_def_ptr;
  const FONT_DEF* fDigits = f18x32_font_def_ptr;
  const S32 D = Width(fDigits, "00") + 16;
  const S32 T = Width(f16, U_MENU_pcText(Timer_Title)) + 32;
  const char* saveClose = U_MENU_pcText(Save_And_Close);
  const char* saveStart = U_MENU_pcText(Save_And_Start);
  const S32 wClose = Width(f16, saveClose);
  const S32 wStart = Width(f16, saveStart);
  const S32 S = (wClose > wStart ? wClose : wStart) + 48;
  // Room for the "Time" item, three digit boxes and the gaps. With T = 100 and D = 52, W is 344
  // and x is 228; the boxes start at 344, 428 and 512, and the last ends at 564, 8 pixels inside
  // the right edge at 572.
  S32 W = 88 + T + 3 * D;
  if (W > 798) W = 798;
  const S32 x = (800 - W) / 2;
  const S32 y0 = 249;

  // The frame: title band and body.
  vFrame(pBitmap, 32, x - 1, y0, W + 2, 206, 4);
  vFrame(pBitmap, 32, x, y0 + 1, W, 204, 3);
  vFill(pBitmap, 35, x + 1, y0 + 2, W - 2, 202, 2);
  vFill(pBitmap, 34, x + 1, y0 + 2, W - 2, 168, 2);
  vFrame(pBitmap, 32, x + 1, y0 + 2, W - 2, 169, 2);
  vFrame(pBitmap, 32, x + 1, y0 + 2, W - 2, 168, 2);

  const S32 boxX[3] = {x + T + 16, x + T + D + 48, x + T + 2 * D + 80};
  // The highlight is filled in before the frames and texts, which would otherwise be covered.
  // Larger y values lie higher on the screen, so North moves from 259 to 296 to 349.
  switch (s_u8TimerHighlightItem) {
    case ITEM_SAVE_AND_CLOSE: vFill(pBitmap, 35, x + 9, 259, S, 29, 2); break;
    case ITEM_SAVE_AND_START: vFill(pBitmap, 35, x + 9, 296, S, 29, 2); break;
    case ITEM_TIME: vFill(pBitmap, 35, x + 9, 349, T, 29, 2); break;
    default: vFill(pBitmap, 35, boxX[s_u8TimerHighlightItem - ITEM_HOURS], 339, D, 49, 2); break;
  }

  const char* title = U_MENU_pcText(Timer_Title);
  vText(pBitmap, 32, x + (W - Width(f16, title)) / 2, 428, f16, title);

  const LANG_TEXT labels[3] = {Timer_Hours, Timer_Minutes, Timer_Seconds};
  const U32 parts[3] = {s_u32TimerValueHours, s_u32TimerValueMinutes, s_u32TimerValueSeconds};
  for (int i = 0; i < 3; i++) {
    const char* label = U_MENU_pcText(labels[i]);
    const S32 wl = Width(f11, label);
    // A label narrower than its box is centred (30 in 52 starts 11 pixels in); a wider one starts
    // at the box's left edge.
    vText(pBitmap, 32, wl > D ? boxX[i] : boxX[i] + (D - wl) / 2, 396, f11, label);
    vFrame(pBitmap, 33, boxX[i], 339, D, 49, 2);
    char digits[12];
    std::snprintf(digits, sizeof digits, "%02u", (unsigned)parts[i]);
    vText(pBitmap, 32, boxX[i] + 7, 339 + 5, fDigits, digits);
    if (i < 2) vText(pBitmap, 32, boxX[i] + D + 13, 339 + 14, fDigits, ":");
  }

  // The items, each with its arrow.
  const char* time = U_MENU_pcText(Timer_Time);
  vFrame(pBitmap, 33, x + 8, 349, T, 29, 2);
  vText(pBitmap, 32, x + 13, 354, f16, time);
  U_MENU_vDrawArrowRight(pBitmap, POINT{x + 13 + Width(f16, time) + 5, 354}, 17, C(32));
  const struct {
    const char* text;
    S32 y;
  } saves[2] = {{saveStart, 296}, {saveClose, 259}};
  for (const auto& s : saves) {
    vFrame(pBitmap, 33, x + 8, s.y, S, 29, 2);
    vText(pBitmap, 32, x + 13, s.y + 5, f16, s.text);
    U_MENU_vDrawArrowRight(pBitmap, POINT{x + 8 + S - 16, s.y + 5}, 17, C(32));
  }

  // Drawn last so that the question lies on top of the dialog.
  if (s_bExitWarning) vDrawSaveChanges(pBitmap);
}

void T_ALARM_vDrawTimerWarning(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pWindowSpec) {
  (void)pWindowSpec;
  {
    // The lock covers only the state test; the drawing below uses fixed texts and needs none of
    // the timer's state.
    Lock lock(s_lock);
    if (!s_bTimerToConfirm) return;
  }
  const FONT_DEF* f11 = std_11x14_font_def_ptr;
  const char* text = U_MENU_pcText(Timer_Alarm);
  const char* clear = U_MENU_pcText(Timer_Clear);
  const char* repeat = U_MENU_pcText(Timer_Repeat);
  const U32 width = G_STRING_u32GetWidth(f11, text) + G_STRING_u32GetWidth(f11, clear) +
                    G_STRING_u32GetWidth(f11, repeat) + 100;
  U_DIALOG_vDrawDialogWithConfirm(pBitmap, text, f11, 2, (U16)(width > 798 ? 798 : width), clear, repeat,
                                  JUSTIFICATION_CENTER, JUSTIFICATION_CENTER, TRUE, TRUE);
}
