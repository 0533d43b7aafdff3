// The countdown timer on a test clock: its set-up dialog and keys, the
// count of "ITAW", the timer alarm and its question ("Clear", "Repeat",
// closing itself), the start/stop menu item, "Save Changes?", the limits of
// the fields, the held cursor key, and a countdown across the wrap of the
// millisecond counter.
#include <gtest/gtest.h>

#include <string>

#include "alarm_test_support.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_pixel.h"

using namespace alarm_test;

namespace {

class CountdownTimer : public AlarmTest {
 protected:
  // Opens the set-up dialog as its menu action does.
  void Open() {
    T_ALARM_vInitTimer();
    EXPECT_EQ(Menus(), "clear");
    EXPECT_EQ(Layers(), "+312");
    EXPECT_EQ(Keys(), "+3ee/2 +10/3");  // the cursor's releases too
    EXPECT_EQ(pelvar_test_clicks(), "G");
  }
  static void Cursor(CURSOR_POSITION c, int times = 1) {
    for (int i = 0; i < times; i++) {
      Key(KEY_MASK_CURSOR, c);
      Key(KEY_MASK_CURSOR, CURSOR_UP, KEY_UP);
    }
  }
  // Sets h:m:s in the open dialog from 0:00:00, starting on "Time"; ends on "Time".
  static void Enter(int h, int m, int s) {
    Cursor(CURSOR_EAST);
    Cursor(CURSOR_NORTH, h);
    Cursor(CURSOR_EAST);
    Cursor(CURSOR_NORTH, m);
    Cursor(CURSOR_EAST);
    Cursor(CURSOR_NORTH, s);
    Cursor(CURSOR_WEST, 3);
    pelvar_test_clicks();
  }
  // The once-a-second check after the clock moved by ms.
  static void Tick(U32 ms = 1000) {
    g_now += ms;
    T_ALARM_vCheckTimer();
    Pump();
  }
  static S32 Left() { return pelvar_test_s32("ITAW", -1); }
};

}  // namespace

// 0:01:30 set in the dialog and started with "Save and Start": "ITAW" counts
// 89, 88, ... once a second; after 90 s "Timer Alarm" is raised with the
// alert tone back to back; "Repeat" starts it again, "Clear" ends it.
TEST_F(CountdownTimer, SetStartRunOutRepeatAndClear) {
  Open();
  Enter(0, 1, 30);
  EXPECT_EQ(T_ALARM_u32TimerValue(), 90u);
  Cursor(CURSOR_SOUTH);  // "Save and Start"
  Key(KEY_MASK_CURSOR, CURSOR_EAST);
  EXPECT_EQ(pelvar_test_clicks(), "G");
  EXPECT_FALSE(T_ALARM_bTimerDialogShown());
  EXPECT_TRUE(T_ALARM_bTimerRunning());
  EXPECT_EQ(Layers(), "-312");
  EXPECT_EQ(Keys(), "-3fe");
  EXPECT_EQ(Menus(), "-Start Timer +Stop Timer");
  EXPECT_EQ(pelvar_test_s32("STAW", -1), 90);

  for (S32 left = 89; left >= 0; left--) {
    Tick();
    ASSERT_EQ(Left(), left);
  }
  EXPECT_EQ(Layers(), "");
  Tick();  // 91 s after the start: run out
  EXPECT_FALSE(T_ALARM_bTimerRunning());
  EXPECT_TRUE(T_ALARM_bTimerQuestionOpen());
  EXPECT_EQ(Layers(), "+313 +314");
  EXPECT_EQ(Keys(), "+3fe/2 +3fe/2");
  EXPECT_EQ(T_ALARM_eDisplayedAlarm(), TIMER_ALARM);
  EXPECT_EQ(Tones(), "9");
  EXPECT_EQ(T_ALARM_u32ReminderDelay(), 200u);  // the alert tone again as soon as it ends
  T_ALARM_vHandleReminder();
  EXPECT_EQ(Tones(), "9");

  // The question takes only its answers.
  Key(KEY_MASK_EXIT);
  EXPECT_EQ(pelvar_test_clicks(), "");
  Key(KEY_MASK_MENU);
  EXPECT_EQ(pelvar_test_clicks(), "B");
  Key(KEY_MASK_CURSOR, CURSOR_NORTH);
  EXPECT_EQ(pelvar_test_clicks(), "B");
  EXPECT_TRUE(T_ALARM_bTimerQuestionOpen());

  // "Repeat": the question and the alarm go, the countdown starts again.
  Key(KEY_MASK_CURSOR, CURSOR_EAST);
  EXPECT_EQ(pelvar_test_clicks(), "G");
  EXPECT_FALSE(T_ALARM_bTimerQuestionOpen());
  EXPECT_TRUE(T_ALARM_bTimerRunning());
  EXPECT_EQ(T_ALARM_u32ActiveAlarms(), 0u);
  EXPECT_EQ(Layers(), "-313 -314");
  EXPECT_EQ(Keys(), "-3fe -3fe");
  EXPECT_EQ(Menus(), "-Start Timer +Stop Timer");
  Tick();
  EXPECT_EQ(Left(), 89);

  // Run out again; "Clear" ends it and the menu offers "Start Timer".
  Tick(90000);
  ASSERT_TRUE(T_ALARM_bTimerQuestionOpen());
  Layers();
  Keys();
  Tones();
  Key(KEY_MASK_CURSOR, CURSOR_WEST);
  EXPECT_EQ(pelvar_test_clicks(), "G");
  EXPECT_FALSE(T_ALARM_bTimerQuestionOpen());
  EXPECT_FALSE(T_ALARM_bTimerRunning());
  EXPECT_EQ(T_ALARM_u32ActiveAlarms(), 0u);
  EXPECT_EQ(Left(), 90);
  EXPECT_EQ(Layers(), "-313 -314");
  EXPECT_EQ(Keys(), "-3fe -3fe");
  EXPECT_EQ(Menus(), "-Stop Timer +Start Timer");
}

// Unanswered, the question closes itself 31 checks after the run-out, with
// no key click, and "Start Timer" comes back.
TEST_F(CountdownTimer, UnansweredQuestionClosesAfter31Checks) {
  H_DATABASE_bUpdateValueU32(FCID("STAW"), 5, P_NORMAL);
  T_ALARM_vLoadTimerValue();
  T_ALARM_vStartTimer();
  EXPECT_EQ(pelvar_test_clicks(), "G");
  Menus();
  Tick(6000);
  ASSERT_TRUE(T_ALARM_bTimerQuestionOpen());
  Layers();
  for (int i = 0; i < 30; i++) {
    Tick();
    ASSERT_TRUE(T_ALARM_bTimerQuestionOpen()) << i;
  }
  Tick();
  EXPECT_FALSE(T_ALARM_bTimerQuestionOpen());
  EXPECT_EQ(T_ALARM_u32ActiveAlarms(), 0u);
  EXPECT_EQ(Layers(), "-313 -314");
  EXPECT_EQ(Menus(), "-Stop Timer +Start Timer");
  EXPECT_EQ(pelvar_test_clicks(), "");
}

// "Start Timer" with nothing set gives the refused click and starts nothing;
// "Stop Timer" stops a running countdown without a question to close.
TEST_F(CountdownTimer, StartWithZeroAndStop) {
  T_ALARM_vStartTimer();
  EXPECT_EQ(pelvar_test_clicks(), "B");
  EXPECT_FALSE(T_ALARM_bTimerRunning());
  EXPECT_EQ(Menus(), "");

  H_DATABASE_bUpdateValueU32(FCID("STAW"), 600, P_NORMAL);
  T_ALARM_vLoadTimerValue();
  T_ALARM_vStartTimer();
  Tick(2000);
  EXPECT_EQ(Left(), 598);
  pelvar_test_clicks();
  Menus();
  T_ALARM_vClearTimer();
  EXPECT_EQ(pelvar_test_clicks(), "G");
  EXPECT_FALSE(T_ALARM_bTimerRunning());
  EXPECT_EQ(Left(), 600);
  EXPECT_EQ(Menus(), "-Stop Timer +Start Timer");
  EXPECT_EQ(Layers(), "");  // no question was open: nothing to withdraw
  EXPECT_EQ(Keys(), "");
  Tick(700000);
  EXPECT_FALSE(T_ALARM_bTimerQuestionOpen());
  EXPECT_EQ(Pump(), "");
}

// The fields stop at 23 hours, 59 minutes and seconds, and at 0, with the
// refused click; the highlight walks Time - hours - minutes - seconds to
// the right and back, and Time - Save and Start - Save and Close down.
TEST_F(CountdownTimer, FieldLimitsAndHighlight) {
  Open();
  struct Step {
    CURSOR_POSITION c;
    int times;
    const char* lastClick;
  } steps[] = {
      {CURSOR_NORTH, 1, "B"},  // on "Time": nothing above
      {CURSOR_EAST, 1, "G"},   // hours
      {CURSOR_SOUTH, 1, "B"},  // at 0
      {CURSOR_NORTH, 23, "G"},
      {CURSOR_NORTH, 1, "B"},  // at 23
      {CURSOR_EAST, 1, "G"},   // minutes
      {CURSOR_NORTH, 59, "G"},
      {CURSOR_NORTH, 1, "B"},
      {CURSOR_EAST, 1, "G"},   // seconds
      {CURSOR_NORTH, 59, "G"},
      {CURSOR_NORTH, 1, "B"},
      {CURSOR_EAST, 1, "B"},   // nothing right of the seconds
      {CURSOR_NORTH_EAST, 1, "B"},
      {CURSOR_WEST, 3, "G"},   // back to "Time"
      {CURSOR_WEST, 1, "B"},
      {CURSOR_SOUTH, 2, "G"},  // "Save and Close"
      {CURSOR_SOUTH, 1, "B"},
  };
  for (const Step& s : steps) {
    for (int i = 0; i < s.times; i++) {
      pelvar_test_clicks();
      Key(KEY_MASK_CURSOR, s.c);
      Key(KEY_MASK_CURSOR, CURSOR_UP, KEY_UP);
    }
    EXPECT_EQ(pelvar_test_clicks(), s.lastClick) << s.c << " x" << s.times;
  }
  EXPECT_EQ(T_ALARM_u32TimerValue(), 23u * 3600 + 59 * 60 + 59);
  // "Save and Close" stores the value and closes the dialog.
  Key(KEY_MASK_CURSOR, CURSOR_EAST);
  EXPECT_EQ(pelvar_test_clicks(), "G");
  EXPECT_FALSE(T_ALARM_bTimerDialogShown());
  EXPECT_FALSE(T_ALARM_bTimerRunning());
  EXPECT_EQ(pelvar_test_s32("STAW", -1), 86399);
  EXPECT_EQ(Left(), 86399);
}

// EXIT on a field only moves the highlight back to "Time"; after a change
// EXIT asks "Save Changes?" (further EXITs refused): "No" restores the old
// value, "Yes" stores the new one. Unchanged, EXIT closes the dialog.
TEST_F(CountdownTimer, ExitAsksToSaveChanges) {
  H_DATABASE_bUpdateValueU32(FCID("STAW"), 60, P_NORMAL);
  T_ALARM_vLoadTimerValue();
  Open();
  Cursor(CURSOR_EAST, 2);     // minutes
  Cursor(CURSOR_NORTH, 2);    // 0:03:00
  pelvar_test_clicks();
  Key(KEY_MASK_EXIT);
  EXPECT_EQ(pelvar_test_clicks(), "G");
  EXPECT_TRUE(T_ALARM_bTimerDialogShown());
  Key(KEY_MASK_EXIT);  // on "Time", changed: the question
  EXPECT_EQ(pelvar_test_clicks(), "G");
  Key(KEY_MASK_EXIT);
  EXPECT_EQ(pelvar_test_clicks(), "B");
  Key(KEY_MASK_CURSOR, CURSOR_NORTH);
  EXPECT_EQ(pelvar_test_clicks(), "B");
  Key(KEY_MASK_CURSOR, CURSOR_WEST);  // "No"
  EXPECT_EQ(pelvar_test_clicks(), "G");
  EXPECT_FALSE(T_ALARM_bTimerDialogShown());
  EXPECT_EQ(T_ALARM_u32TimerValue(), 60u);
  EXPECT_EQ(Layers(), "-312");
  EXPECT_EQ(Keys(), "-3fe");

  Open();
  Cursor(CURSOR_EAST, 3);
  Cursor(CURSOR_NORTH, 5);  // 0:01:05
  Cursor(CURSOR_WEST, 3);
  Key(KEY_MASK_EXIT);
  Key(KEY_MASK_CURSOR, CURSOR_EAST);  // "Yes"
  EXPECT_FALSE(T_ALARM_bTimerDialogShown());
  EXPECT_EQ(pelvar_test_s32("STAW", -1), 65);
  EXPECT_FALSE(T_ALARM_bTimerRunning());
  Layers();
  Keys();

  Open();
  pelvar_test_clicks();
  Key(KEY_MASK_EXIT);  // unchanged: closes at once
  EXPECT_EQ(pelvar_test_clicks(), "G");
  EXPECT_FALSE(T_ALARM_bTimerDialogShown());
  Key(KEY_MASK_EXIT);  // the dialog gone, the key is nobody's
  EXPECT_EQ(pelvar_test_clicks(), "");
}

// A held cursor key on a field speeds up with each redraw of the dialog,
// from the fourth on, and stops at the release and at the field's limit.
TEST_F(CountdownTimer, HeldCursorSpeedsUp) {
  Open();
  Cursor(CURSOR_EAST, 3);  // seconds
  BITMAP* b = G_BUFFERS_pCreateFullScreenBitmap();
  Key(KEY_MASK_CURSOR, CURSOR_NORTH);  // held
  EXPECT_EQ(T_ALARM_u32TimerValue(), 1u);
  const U32 expect[] = {1, 1, 1, 2, 4, 6, 8, 10, 12, 15};  // + 1 + redraws / 5 from the fourth
  for (U32 v : expect) {
    T_ALARM_vDrawTimer(b, nullptr);
    EXPECT_EQ(T_ALARM_u32TimerValue(), v);
  }
  for (int i = 0; i < 40; i++) T_ALARM_vDrawTimer(b, nullptr);
  EXPECT_EQ(T_ALARM_u32TimerValue(), 59u);
  Key(KEY_MASK_CURSOR, CURSOR_UP, KEY_UP);
  Key(KEY_MASK_CURSOR, CURSOR_SOUTH);
  Key(KEY_MASK_CURSOR, CURSOR_UP, KEY_UP);
  for (int i = 0; i < 10; i++) T_ALARM_vDrawTimer(b, nullptr);
  EXPECT_EQ(T_ALARM_u32TimerValue(), 58u);
}

// The dialog and its "Save Changes?" box as drawn: the highlighted seconds
// box, and the question's fill in the middle of the screen.
TEST_F(CountdownTimer, DialogAsDrawn) {
  BITMAP* b = G_BUFFERS_pCreateFullScreenBitmap();
  auto clear = [&] {
    for (S32 y = 0; y < 600; y++)
      for (S32 x = 0; x < 800; x++) G_PIXEL_vPut(b, x, y, gCOLOR_pcolColorTable[0]);
  };
  auto at = [&](S32 x, S32 y) { return G_PIXEL_colorGetLogicalPixel(b, x, y); };
  clear();
  T_ALARM_vDrawTimer(b, nullptr);
  EXPECT_EQ(at(400, 300), gCOLOR_pcolColorTable[0]);  // not open: nothing
  Open();
  Cursor(CURSOR_EAST, 3);
  T_ALARM_vDrawTimer(b, nullptr);
  auto count = [&](int index, S32 y0, S32 y1) {
    int n = 0;
    for (S32 y = y0; y <= y1; y++)
      for (S32 x = 0; x < 800; x++) n += at(x, y) == gCOLOR_pcolColorTable[index];
    return n;
  };
  EXPECT_GT(count(34, 251, 418), 30000);  // the body
  EXPECT_GT(count(35, 419, 452), 8000);   // the title band
  EXPECT_EQ(count(34, 0, 247) + count(34, 456, 599), 0);
  // The seconds box, right of the minutes box, highlighted.
  int highlighted = 0;
  for (S32 x = 400; x < 600; x++) highlighted += at(x, 345) == gCOLOR_pcolColorTable[35];
  EXPECT_GT(highlighted, 20);
  Cursor(CURSOR_NORTH);
  Cursor(CURSOR_WEST, 3);
  Key(KEY_MASK_EXIT);
  clear();
  T_ALARM_vDrawTimer(b, nullptr);
  EXPECT_EQ(at(400, 300 - 20), gCOLOR_pcolColorTable[71]);  // the question's fill
}

// A countdown started 30 s before the millisecond counter wraps runs its
// full minute: the wrap neither ends nor prolongs it.
TEST_F(CountdownTimer, CountdownAcrossTheCounterWrap) {
  H_DATABASE_bUpdateValueU32(FCID("STAW"), 60, P_NORMAL);
  T_ALARM_vLoadTimerValue();
  g_now = 0xFFFFFFFFu - 30000;
  T_ALARM_vStartTimer();
  Tick();
  EXPECT_EQ(Left(), 59);
  Tick(29000);  // 2^32 - 1: just before the wrap
  EXPECT_EQ(Left(), 30);
  EXPECT_TRUE(T_ALARM_bTimerRunning());
  Tick(2000);  // wrapped
  ASSERT_LT(g_now, 2000u);
  EXPECT_EQ(Left(), 28);
  Tick(28000);  // 60 s after the start
  EXPECT_EQ(Left(), 0);
  EXPECT_TRUE(T_ALARM_bTimerRunning());
  Tick();
  EXPECT_FALSE(T_ALARM_bTimerRunning());
  EXPECT_TRUE(T_ALARM_bTimerQuestionOpen());
  EXPECT_EQ(T_ALARM_eDisplayedAlarm(), TIMER_ALARM);
}
