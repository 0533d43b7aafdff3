// The countdown timer of the whole program as a person uses it, headless:
// set to five seconds in its set-up dialog from the "Alarms" tab, started
// with "Save and Start", running out into the "Timer Alarm" box (seen in a
// PNG taken with fbshot) with the alert tone repeating, and cleared.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_support.h"
#include "graphics/g_color.h"
#include "pelvar_test.h"

namespace {

// The pixels of a PNG in the dialog's fill colour.
int DialogFill(const Picture& p) {
  const Rgb fill = Expand(gCOLOR_pcolColorTable[128]);
  int n = 0;
  for (unsigned row = 0; row < p.height; row++)
    for (unsigned x = 0; x < p.width; x++) n += p.At(x, row) == fill;
  return n;
}

int DialogFillShown(AppProcess& app, const std::string& name) {
  KeepPng(app, name);
  Picture p;
  EXPECT_TRUE(p.Load(app.base + "/" + name));
  return DialogFill(p);
}

// The alert tone's pulses (2070 Hz at the normal pitch) sounded so far.
int AlertTones(const AppProcess& app) {
  const std::string record = pelvar_test_read(app.board + "/dev/buzzer0");
  int n = 0;
  for (size_t at = record.find(" tone 2070"); at != std::string::npos; at = record.find(" tone 2070", at + 1)) n++;
  return n;
}

}  // namespace

TEST(AlarmApp, CountdownTimerRunsOutIntoTheTimerAlarmBox) {
  AppProcess app(pelvar_test_base(), "fake_transducer nodisclaimer");
  auto tap = [&](int code, int times = 1) {
    for (int i = 0; i < times; i++) {
      ASSERT_TRUE(app.Tap(code));
      AppSleep(450);
    }
  };
  // Into the simulator, past its first-start quick setup.
  ASSERT_TRUE(WaitForSplash(app)) << app.Output();
  tap(APP_KEY_MENU);
  tap(APP_KEY_RIGHT);
  ASSERT_TRUE(Logged(app, "system started, state 4", 5000)) << app.Output();
  AppSleep(1500);
  tap(APP_KEY_EXIT);
  AppSleep(500);
  // No view: the snapshot and recording view hidden.
  ASSERT_TRUE(AppHideReviewView(app)) << app.Output();
  AppSleep(500);

  // "Alarms" tab, down to "Timer Setup".
  tap(APP_KEY_MENU);
  ASSERT_TRUE(AppSelectMenuRow(app, "Timer Setup")) << "no \"Timer Setup\" selected in the Alarms tab";
  tap(APP_KEY_RIGHT);
  std::vector<U32> dialog;
  ASSERT_TRUE(app.ShownScreen(&dialog));
  KeepPng(app, "alarm_timer_setup.png");
  // Seconds up to 5, back to "Time", down to "Save and Start", and start.
  tap(APP_KEY_RIGHT, 3);
  tap(APP_KEY_UP, 5);
  std::vector<U32> five;
  ASSERT_TRUE(app.ShownScreen(&five));
  EXPECT_GT(Differ(five, dialog), 50u);
  KeepPng(app, "alarm_timer_five_seconds.png");
  tap(APP_KEY_LEFT, 3);
  tap(APP_KEY_DOWN);
  const int alertsBefore = AlertTones(app);
  tap(APP_KEY_RIGHT);
  EXPECT_EQ(DialogFillShown(app, "alarm_timer_running.png"), 0);

  // Within a second of the five the box shows, and the alert tone repeats.
  ASSERT_TRUE(WaitFor([&] { return DialogFillShown(app, "alarm_timer_alarm.png") > 5000; }, 20000)) << app.Output();
  AppSleep(1500);
  EXPECT_GE(AlertTones(app) - alertsBefore, 4);
  EXPECT_GT(DialogFillShown(app, "alarm_timer_alarm.png"), 5000);

  // "Clear" (CURSOR left): the box goes and the tone stops.
  tap(APP_KEY_LEFT);
  EXPECT_TRUE(WaitFor([&] { return DialogFillShown(app, "alarm_timer_cleared.png") == 0; }, 15000))
      << DialogFillShown(app, "alarm_timer_cleared.png");
  const int alertsAfter = AlertTones(app);
  AppSleep(1000);
  EXPECT_EQ(AlertTones(app), alertsAfter);
  EXPECT_EQ(app.Stop(), 2);
}

// The depth alarm set from the Alarms tab at a person's pace while the
// lake's bottom reads shallower than the set points the slider passes: the
// alarm raised mid-burst is drawn and sounds its tone (2,500 Hz at the
// normal pitch) before a key acknowledges it, and every press still moves
// the slider, so it ends 20 steps on.
TEST(AlarmApp, TheDepthAlarmSetDuringABurstSoundsAndTheSliderTakesEveryPress) {
  AppProcess app(pelvar_test_base(), "nodisclaimer");
  ASSERT_TRUE(AppPastQuickSetupWithSonar(app));
  // The depth read for a while, then the main menu on its first tab, "Alarms".
  AppSleep(3000);
  for (int i = 0; i < 2; i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_MENU));
    AppSleep(500);
  }
  ASSERT_TRUE(AppSelectMenuRow(app, "Depth Alarm")) << app.Output();
  KeepPng(app, "alarm_depth_before.png");
  const std::string before = pelvar_test_read(app.board + "/dev/buzzer0");
  for (int i = 0; i < 20; i++) {
    ASSERT_TRUE(app.Tap(APP_KEY_RIGHT, 100));
    AppSleep(200);
  }
  AppSleep(1500);
  KeepPng(app, "alarm_depth_after.png");
  const std::string after = pelvar_test_read(app.board + "/dev/buzzer0").substr(before.size());
  EXPECT_NE(after.find(" tone 2500"), std::string::npos) << after;
  Picture p;
  ASSERT_TRUE(p.Load(app.base + "/alarm_depth_after.png"));
  unsigned x = 0, row = 0;
  EXPECT_TRUE(FindText(p, "10.0", &x, &row) || FindText(p, "10.0", &x, &row, std_11x14_font_def_ptr, true))
      << "the slider did not reach 10.0";
  EXPECT_EQ(app.Stop(), 2);
}
