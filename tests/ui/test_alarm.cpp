// The alarm task: which pending alarm is shown, which tones reach the tone
// task and when the reminder comes, what acknowledging or clearing leaves,
// the keys of plain, extended and speed alarms, the refusals, clear-all,
// shutdown, the NMEA 2000 alarm menus and the pop-ups as drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <utility>
#include <string>
#include <vector>

#include "alarm_test_support.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_pixel.h"
#include "graphics/g_string.h"
#include "kernel/l_clock.h"
#include "sonarview/t_n_history_conf_queue.h"
#include "sonarview/t_n_history_mss.h"
#include "ui/s_speedalarm.h"
#include "ui/t_alarm_texts.h"

using namespace alarm_test;

namespace {

int g_cancels[NUMBER_OF_SUPPORTED_ALARMS];
int g_left = 0, g_right = 0;
template <size_t K>
void Cancel() {
  g_cancels[K]++;
}
template <size_t... K>
constexpr std::array<ALARM_CALLBACK, sizeof...(K)> MakeCancels(std::index_sequence<K...>) {
  return {Cancel<K>...};
}
constexpr auto kCancels = MakeCancels(std::make_index_sequence<NUMBER_OF_SUPPORTED_ALARMS>{});
void Left() { g_left++; }
void Right() { g_right++; }

// A plain alarm of the kind with standard tones (initial 0 or reminder 0:
// none) and a cancel callback counting into g_cancels.
void Raise(S32 kind, TONE_SEQUENCE initial, TONE_SEQUENCE reminder, const char* text = "Alarm") {
  ALARM_SET_MESSAGE m{};
  m.Priority = (ALARM_PRIORITY)kind;
  m.pMessageString = text;
  m.InitialToneID = initial;
  m.ReminderToneID = reminder;
  m.pFunctionAlarmCancel = kind >= 0 && kind < NUMBER_OF_SUPPORTED_ALARMS ? kCancels[kind] : nullptr;
  // Choices of a plain alarm are ignored.
  m.pLeftChoice = "ignored";
  m.pFunctionCbLeftKeyAction = Left;
  ASSERT_TRUE(T_ALARM_bPostSetAlarm(&m));
  Pump();
}

void RaiseExtended(ALARM_PRIORITY kind) {
  auto* m = static_cast<ALARM_SET_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(ALARM_SET_MESSAGE)));
  *m = ALARM_SET_MESSAGE{};
  m->header.Cmd = CMD_ID_SET_EXT_ALARM;
  m->Priority = kind;
  m->pMessageString = "Arrived. Next waypoint?";
  m->pLeftChoice = "No";
  m->pRightChoice = "Yes";
  m->pFunctionCbLeftKeyAction = Left;
  m->pFunctionCbRightKeyAction = Right;
  m->pFunctionAlarmCancel = kCancels[NAV_ARRIVAL_ALARM];
  ASSERT_EQ(L_MBOX_Send(M_ALARM, m, 3, 0), 0);
  Pump();
}

void Clear(ALARM_PRIORITY kind) {
  ASSERT_TRUE(T_ALARM_bPostClearAlarm(kind, 3));
  Pump();
}

class Alarm : public AlarmTest {
 protected:
  void SetUp() override {
    AlarmTest::SetUp();
    std::fill(std::begin(g_cancels), std::end(g_cancels), 0);
    g_left = g_right = 0;
  }
};

}  // namespace

// Alarms raised in a mixed order: the most serious one shows; its initial
// tone sounds once (a pre-empted alarm keeps its own until it shows); the
// reminder waits for the initial tone and a second more; clearing shows the
// next one at once; replacing the only alarm keeps the pop-up registered.
TEST_F(Alarm, MixedOrderShowsTheMostSeriousWithItsTones) {
  struct Step {
    const char* what;
    void (*act)();
    ALARM_PRIORITY shown;
    U32 count;
    const char* tones;
    U32 reminder;  // ms the reminder timer was started with, 0 stopped
    const char* layers;
    const char* keys;
  } steps[] = {
      // General alert: 3 x 200 ms, then 1 s.
      {"raise 25", [] { Raise(25, TONE_GENERAL_ALERT, TONE_ALARM_ALERT); }, NAV_OFF_COURSE_ALARM, 1, "8", 1600,
       "+314", "+3fe/2"},
      {"raise 46, less serious", [] { Raise(46, TONE_SMALL_FISH, TONE_ALARM_ALERT); }, NAV_OFF_COURSE_ALARM, 2, "",
       1600, "", ""},
      // Large fish: 4 x 60 ms, then 1 s.
      {"raise 6, more serious", [] { Raise(6, TONE_LARGE_FISH, TONE_KEYCLICK_GOOD); }, SHALLOW_WATER_DEPTH_ALARM, 3,
       "5", 1240, "", ""},
      {"raise 70 without tones", [] { Raise(70, TONE_USE_CUSTOM, TONE_USE_CUSTOM); }, SHALLOW_WATER_DEPTH_ALARM, 4,
       "", 1240, "", ""},
      // 25's initial tone has sounded: only its reminder, after a second.
      {"clear 6", [] { Clear(SHALLOW_WATER_DEPTH_ALARM); }, NAV_OFF_COURSE_ALARM, 3, "", 1000, "", ""},
      {"clear 70, not shown", [] { Clear(WATER_TEMPERATURE_ALARM); }, NAV_OFF_COURSE_ALARM, 2, "", 1000, "", ""},
      // 46 never showed: its initial tone (2 x 60 ms) sounds now.
      {"clear 25", [] { Clear(NAV_OFF_COURSE_ALARM); }, AIS_CPA_ALARM, 1, "7", 1120, "", ""},
      // The only alarm replaced: its cancel runs, the pop-up goes and comes
      // back with the new message, whose initial tone sounds.
      {"raise 46 again", [] { Raise(46, TONE_SMALL_FISH, TONE_ALARM_ALERT); }, AIS_CPA_ALARM, 1, "7", 1120,
       "-314 +314", "-3fe +3fe/2"},
      {"clear 46", [] { Clear(AIS_CPA_ALARM); }, NO_ALARM, 0, "", 0, "-314", "-3fe"},
      {"clear -1", [] { Clear(NO_ALARM); }, NO_ALARM, 0, "", 0, "", ""},
      {"raise 70 without tones", [] { Raise(70, TONE_USE_CUSTOM, TONE_USE_CUSTOM); }, WATER_TEMPERATURE_ALARM, 1, "",
       0, "+314", "+3fe/2"},
      // Only a reminder: the first comes after a second.
      {"raise 5 with a reminder only", [] { Raise(5, TONE_USE_CUSTOM, TONE_ALARM_ALERT); }, LOW_BATTERY_ALARM, 2, "",
       1000, "", ""},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_EQ(T_ALARM_eDisplayedAlarm(), s.shown);
    EXPECT_EQ(T_ALARM_u32ActiveAlarms(), s.count);
    EXPECT_EQ(Tones(), s.tones);
    EXPECT_EQ(T_ALARM_u32ReminderDelay(), s.reminder);
    EXPECT_EQ(Layers(), s.layers);
    EXPECT_EQ(Keys(), s.keys);
  }
  // Only the replacement called a cancel callback; clears never do.
  EXPECT_EQ(g_cancels[46], 1);
  EXPECT_EQ(g_cancels[6] + g_cancels[25] + g_cancels[70], 0);
  EXPECT_TRUE(T_ALARM_bIsListed(WATER_TEMPERATURE_ALARM));
  EXPECT_FALSE(T_ALARM_bIsListed(AIS_CPA_ALARM));
}

// The reminder repeats back to back while the alarm shows, and stops when
// it leaves.
TEST_F(Alarm, ReminderRepeatsWhileShown) {
  L_SEMA_SetPending(SEMA_TIMER_ALARM);
  const U64 t0 = L_CLOCK_qwGetTimeInMillis();
  Raise(25, TONE_USE_CUSTOM, TONE_ALARM_ALERT);
  ASSERT_EQ(L_SEMA_WaitTicks(SEMA_TIMER_ALARM, 3000), 0);
  EXPECT_GE(L_CLOCK_qwGetTimeInMillis() - t0, 950u);
  T_ALARM_vHandleReminder();
  EXPECT_EQ(Tones(), "9");
  EXPECT_EQ(T_ALARM_u32ReminderDelay(), 200u);  // the alert tone's own length
  ASSERT_EQ(L_SEMA_WaitTicks(SEMA_TIMER_ALARM, 3000), 0);
  const U64 t1 = L_CLOCK_qwGetTimeInMillis();
  T_ALARM_vHandleReminder();
  EXPECT_EQ(Tones(), "9");
  Key(KEY_MASK_EXIT);
  EXPECT_EQ(T_ALARM_u32ReminderDelay(), 0u);
  // A loaded machine may take the 200 ms of the reminder over the key: its
  // signal then came while the alarm still showed and does not count.
  if (L_CLOCK_qwGetTimeInMillis() - t1 >= 150) L_SEMA_SetPending(SEMA_TIMER_ALARM);
  EXPECT_NE(L_SEMA_WaitTicks(SEMA_TIMER_ALARM, 400), 0);
  T_ALARM_vHandleReminder();  // a late reminder finds nothing to sound
  EXPECT_EQ(Tones(), "");
}

// A plain alarm is acknowledged by any of its keys (its cancel runs); an
// extended one only by CURSOR west or east (its answer runs, not its
// cancel); the speed alarm's east answer retracts the sonar, west cancels.
TEST_F(Alarm, KeysAcknowledgeAndAnswer) {
  Raise(25, TONE_USE_CUSTOM, TONE_USE_CUSTOM);
  Key(KEY_MASK_ZOOM_IN);
  EXPECT_EQ(pelvar_test_clicks(), "G");
  EXPECT_EQ(g_cancels[25], 1);
  EXPECT_EQ(g_left, 0);  // the choices of a plain alarm were dropped
  EXPECT_EQ(T_ALARM_u32ActiveAlarms(), 0u);

  // A release never acknowledges.
  Raise(25, TONE_USE_CUSTOM, TONE_USE_CUSTOM);
  Key(KEY_MASK_MENU, CURSOR_UP, KEY_UP);
  EXPECT_EQ(T_ALARM_u32ActiveAlarms(), 1u);
  Clear(NAV_OFF_COURSE_ALARM);

  RaiseExtended(NAV_ARRIVAL_ALARM);
  for (auto [key, cursor] : {std::pair{KEY_MASK_MENU, CURSOR_UP}, std::pair{KEY_MASK_EXIT, CURSOR_UP},
                             std::pair{KEY_MASK_CURSOR, CURSOR_NORTH}, std::pair{KEY_MASK_CURSOR, CURSOR_SOUTH_EAST}}) {
    Key(key, cursor);
    EXPECT_EQ(pelvar_test_clicks(), "B") << key << " " << cursor;
  }
  EXPECT_TRUE(T_ALARM_bIsListed(NAV_ARRIVAL_ALARM));
  Key(KEY_MASK_CURSOR, CURSOR_EAST);
  EXPECT_EQ(pelvar_test_clicks(), "G");
  EXPECT_EQ(g_right, 1);
  RaiseExtended(NAV_ARRIVAL_ALARM);
  Key(KEY_MASK_CURSOR, CURSOR_WEST);
  EXPECT_EQ(pelvar_test_clicks(), "G");
  EXPECT_EQ(g_left, 1);
  EXPECT_EQ(g_cancels[28], 0);
  EXPECT_FALSE(T_ALARM_bIsListed(NAV_ARRIVAL_ALARM));

  // The speed alarm from its source: MENU is refused, east retracts and
  // keeps it quiet for 10 s, west cancels. The alarm is raised while the 360
  // unit is deployed, so its retraction is accepted.
  s_bMSSDeployed = TRUE;
  S_SPEEDALARM_vCompareNewSpeedAgainstAlarmSetPoint(SPEED_SOURCE_LOCAL_SPEED, 6.0f, 5.0f);
  Pump();
  ASSERT_EQ(T_ALARM_eDisplayedAlarm(), SPEED_ALARM);
  Key(KEY_MASK_MENU);
  EXPECT_EQ(pelvar_test_clicks(), "B");
  Key(KEY_MASK_CURSOR, CURSOR_EAST);
  EXPECT_EQ(pelvar_test_clicks(), "G");
  EXPECT_EQ(T_ALARM_u32ActiveAlarms(), 0u);
  EXPECT_EQ(S_SPEEDALARM_eState(SPEED_SOURCE_LOCAL_SPEED), SPEED_ALARM_CLEARED);
  s_bMSSDeployed = FALSE;
  T_N_HISTORY_CONF_vReset(0);
  S_SPEEDALARM_vCompareNewSpeedAgainstAlarmSetPoint(SPEED_SOURCE_LOCAL_SPEED, 6.0f, 5.0f);
  EXPECT_EQ(Pump(), "");  // quiet after the retract
  g_now += 10001;
  S_SPEEDALARM_vCompareNewSpeedAgainstAlarmSetPoint(SPEED_SOURCE_LOCAL_SPEED, 6.0f, 5.0f);
  Pump();
  ASSERT_EQ(T_ALARM_eDisplayedAlarm(), SPEED_ALARM);
  Key(KEY_MASK_CURSOR, CURSOR_WEST);
  EXPECT_EQ(pelvar_test_clicks(), "G");
  EXPECT_EQ(S_SPEEDALARM_eState(SPEED_SOURCE_LOCAL_SPEED), SPEED_ALARM_MANUALLY_CANCELLED);
  EXPECT_EQ(T_ALARM_u32ActiveAlarms(), 0u);

  // No alarm shown and no timer dialog: a key changes nothing.
  Key(KEY_MASK_EXIT);
  EXPECT_EQ(pelvar_test_clicks(), "");
}

// Refused set messages: in the inline test (its cancel runs), without a
// readable state, with a kind out of range. Refused clears of no kind.
TEST_F(Alarm, RefusedMessages) {
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_INLINE_TEST, P_NORMAL);
  Pump();
  Menus();
  Raise(6, TONE_LARGE_FISH, TONE_ALARM_ALERT);
  EXPECT_EQ(g_cancels[6], 1);
  H_DATABASE_vDeleteEntry(FCID("CCST"));
  Raise(6, TONE_LARGE_FISH, TONE_ALARM_ALERT);
  EXPECT_EQ(g_cancels[6], 1);
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  Pump();
  Raise(NUMBER_OF_SUPPORTED_ALARMS, TONE_LARGE_FISH, TONE_ALARM_ALERT);
  Raise(-2, TONE_LARGE_FISH, TONE_ALARM_ALERT);
  EXPECT_EQ(T_ALARM_u32ActiveAlarms(), 0u);
  EXPECT_EQ(Tones(), "");
  EXPECT_EQ(Layers(), "");

  Raise(6, TONE_USE_CUSTOM, TONE_USE_CUSTOM);
  Clear((ALARM_PRIORITY)200);
  Clear((ALARM_PRIORITY)-7);
  EXPECT_EQ(T_ALARM_u32ActiveAlarms(), 1u);
}

// Clear-all empties the list, withdraws the pop-up once and asks for a
// redraw; after shutdown the list is empty and set, clear and key messages
// change nothing, while clear-all still works.
TEST_F(Alarm, ClearAllAndShutdown) {
  Raise(6, TONE_USE_CUSTOM, TONE_USE_CUSTOM);
  Raise(25, TONE_USE_CUSTOM, TONE_USE_CUSTOM);
  Raise(79, TONE_USE_CUSTOM, TONE_USE_CUSTOM);
  Layers();
  Keys();
  L_SEMA_SetPending(SEMA_VIEW_UPDATE);
  T_ALARM_vHandleClearAllAlarms();
  EXPECT_EQ(T_ALARM_u32ActiveAlarms(), 0u);
  EXPECT_EQ(T_ALARM_eDisplayedAlarm(), NO_ALARM);
  EXPECT_EQ(Layers(), "-314");
  EXPECT_EQ(Keys(), "-3fe");
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_VIEW_UPDATE, 0), 0);
  EXPECT_EQ(g_cancels[6] + g_cancels[25] + g_cancels[79], 0);

  Raise(6, TONE_USE_CUSTOM, TONE_USE_CUSTOM);
  Raise(25, TONE_USE_CUSTOM, TONE_USE_CUSTOM);
  auto* s = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  s->Cmd = CMD_ID_SHUTDOWN;
  L_MBOX_Send(M_ALARM, s, 3, 0);
  Pump();
  EXPECT_EQ(T_ALARM_u32ActiveAlarms(), 0u);
  Raise(6, TONE_LARGE_FISH, TONE_USE_CUSTOM);
  EXPECT_EQ(T_ALARM_u32ActiveAlarms(), 0u);
  EXPECT_EQ(Tones(), "");
  Key(KEY_MASK_EXIT);
  EXPECT_EQ(pelvar_test_clicks(), "");
  T_ALARM_vHandleClearAllAlarms();
  EXPECT_EQ(T_ALARM_u32ActiveAlarms(), 0u);
}

// The NMEA 2000 alarm menus come with NMEA 2000 data or the simulator and
// point-of-sale states, and go once neither holds; each change registers or
// withdraws them once.
TEST_F(Alarm, Nmea2000MenusFollowTheDataAndTheState) {
  auto run = [] {
    auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    m->Cmd = CMD_ID_RUN_SYSTEM;
    L_MBOX_Send(M_ALARM, m, 3, 0);
    Pump();
  };
  run();
  EXPECT_EQ(Menus(), "");

  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_SIMULATION, P_NORMAL);
  Pump();
  std::string added = Menus();
  for (const char* t : {"+NMEA2K Engine", "+NMEA2K Environment", "+NMEA2K Depth", "+NMEA2K Shallow Water Alarm",
                        "+NMEA2K Temperature Alarm (Water)", "+Total Fuel Alarm", "+Engine Charge Indicator Alarm"})
    EXPECT_NE(added.find(t), std::string::npos) << t;
  EXPECT_EQ(std::count(added.begin(), added.end(), '+'), 17);
  // The set points exist with their kinds.
  DB_ATTRIBUTES a{};
  ASSERT_TRUE(H_DATABASE_bFetch(FCID("SDA1"), nullptr, nullptr, &a));
  EXPECT_EQ(a.DataType, D_DEPTH);
  ASSERT_TRUE(H_DATABASE_bFetch(FCID("SWTP"), nullptr, nullptr, &a));
  EXPECT_EQ(a.DataType, D_TEMPERATURE);

  H_DATABASE_bUpdateValueU32(FCID("SNID"), 1, P_NORMAL);
  Pump();
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  Pump();
  run();
  EXPECT_EQ(Menus(), "");  // still wanted: NMEA 2000 data

  H_DATABASE_bUpdateValueU32(FCID("SNID"), 0, P_NORMAL);
  Pump();
  std::string removed = Menus();
  EXPECT_EQ(std::count(removed.begin(), removed.end(), '-'), 17);
  EXPECT_NE(removed.find("-NMEA2K Depth"), std::string::npos);

  // Defaults.
  auto* r = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  r->Cmd = CMD_ID_RESET_POS;
  H_DATABASE_bUpdateValueU32(FCID("STAW"), 90, P_NORMAL);
  L_MBOX_Send(M_ALARM, r, 3, 0);
  Pump();
  EXPECT_EQ(pelvar_test_s32("STAW", -1), 0);
  float f = 0;
  H_DATABASE_bFetchFloat(FCID("SATP"), &f, nullptr, nullptr);
  EXPECT_EQ(f, -41.0f);
  EXPECT_EQ(pelvar_test_s32("SAIC", -1), 0);
}

// The pop-ups as drawn: nothing without a text; the dialog of a plain
// alarm; the "Lost Source" box of a data-source alarm; the speed alarm's
// own box, centred on its text.
TEST_F(Alarm, PopUpsAsDrawn) {
  BITMAP* b = G_BUFFERS_pCreateFullScreenBitmap();
  const COLOR back = gCOLOR_pcolColorTable[0];
  auto clear = [&] {
    for (S32 y = 0; y < 600; y++)
      for (S32 x = 0; x < 800; x++) G_PIXEL_vPut(b, x, y, back);
  };
  auto drawn = [&] {
    int n = 0;
    for (S32 y = 0; y < 600; y++)
      for (S32 x = 0; x < 800; x++) n += G_PIXEL_colorGetLogicalPixel(b, x, y) != back;
    return n;
  };
  auto at = [&](S32 x, S32 y) { return G_PIXEL_colorGetLogicalPixel(b, x, y); };

  clear();
  T_ALARM_vDrawCurrentAlarm(b, nullptr);
  EXPECT_EQ(drawn(), 0);  // nothing listed
  T_ALARM_vPostTimerAlarm(TRUE);
  Pump();
  T_ALARM_vDrawCurrentAlarm(b, nullptr);
  EXPECT_EQ(drawn(), 0);  // the timer alarm has no text

  Raise(70, TONE_USE_CUSTOM, TONE_USE_CUSTOM, "Water temperature");
  T_ALARM_vDrawCurrentAlarm(b, nullptr);
  EXPECT_GT(drawn(), 1000);
  EXPECT_EQ(at(400, 300), gCOLOR_pcolColorTable[128]);  // the dialog's fill

  clear();
  Raise(36, TONE_USE_CUSTOM, TONE_USE_CUSTOM, "Depth");
  T_ALARM_vDrawCurrentAlarm(b, nullptr);
  const FONT_DEF* f16 = std_16x17_font_def_ptr;
  const S32 w = 2 * (S32)G_STRING_u32GetWidth(f16, "Lost Source");
  const S32 h = 5 * (S32)G_FONTS_u32GetHeight(f16) / 2;
  const S32 x = (800 - w) / 2, y = (600 - h) / 2;
  EXPECT_EQ(at(x + w / 2, y), gCOLOR_pcolColorTable[67]);
  EXPECT_EQ(at(x + 3, y + 3), gCOLOR_pcolColorTable[35]);
  EXPECT_EQ(at(x + 11, 299), gCOLOR_pcolColorTable[32]);
  EXPECT_EQ(at(x + w - 11, 300), gCOLOR_pcolColorTable[32]);
  EXPECT_EQ(at(x + 10, 299), gCOLOR_pcolColorTable[35]);
  EXPECT_EQ(at(x - 1, y + 3), back);

  clear();
  S_SPEEDALARM_vCompareNewSpeedAgainstAlarmSetPoint(SPEED_SOURCE_LOCAL_SPEED, 6.0f, 5.0f);
  Pump();
  ASSERT_EQ(T_ALARM_eDisplayedAlarm(), SPEED_ALARM);
  T_ALARM_vDrawCurrentAlarm(b, nullptr);
  const S32 tw = (S32)G_STRING_u32GetWidth(f16, Speed_Alarm_1[0]);
  const S32 x0 = (800 - (tw + 15)) / 2, y0 = (600 - 113) / 2;
  EXPECT_EQ(at(x0 + 20, y0), gCOLOR_pcolColorTable[67]);
  EXPECT_EQ(at(x0 + tw + 14, y0 + 50), gCOLOR_pcolColorTable[67]);
  EXPECT_EQ(at(x0 + tw + 15, y0 + 50), back);
  EXPECT_EQ(at(x0 + 20, y0 + 112), gCOLOR_pcolColorTable[67]);
  EXPECT_EQ(at(x0 + 20, y0 + 113), back);
  EXPECT_EQ(at(x0 + 5, y0 + 40), gCOLOR_pcolColorTable[35]);
  EXPECT_EQ(at(x0 + 23, y0 + 18), gCOLOR_pcolColorTable[68]);  // the left arrow
}

// A key pressed before the pop-up was drawn was meant for what the screen
// showed: the alarm stays, and the key goes on to the next registration. Once
// drawn, a key acknowledges a plain alarm and goes on to the menu as well; an
// extended alarm's answer keeps its key.
TEST_F(Alarm, OnlyAShownAlarmTakesAKeyAndThePlainOnePassesItToTheMenu) {
  Raise(6, TONE_USE_CUSTOM, TONE_USE_CUSTOM);
  EXPECT_EQ(Keys(), "+3fe/2");
  Key(KEY_MASK_CURSOR, CURSOR_EAST, KEY_DOWN, false);
  EXPECT_TRUE(T_ALARM_bIsListed(SHALLOW_WATER_DEPTH_ALARM));
  EXPECT_EQ(g_cancels[6], 0);
  EXPECT_EQ(Keys(), ">10");
  EXPECT_EQ(pelvar_test_clicks(), "");

  Key(KEY_MASK_CURSOR, CURSOR_EAST);
  EXPECT_FALSE(T_ALARM_bIsListed(SHALLOW_WATER_DEPTH_ALARM));
  EXPECT_EQ(g_cancels[6], 1);
  EXPECT_EQ(Keys(), "-3fe >m10");
  EXPECT_EQ(pelvar_test_clicks(), "G");

  // A new alarm at the address of the one drawn before is not taken as drawn.
  Raise(6, TONE_USE_CUSTOM, TONE_USE_CUSTOM);
  Keys();
  Key(KEY_MASK_EXIT, CURSOR_UP, KEY_DOWN, false);
  EXPECT_TRUE(T_ALARM_bIsListed(SHALLOW_WATER_DEPTH_ALARM));
  EXPECT_EQ(Keys(), ">8");
  Clear(SHALLOW_WATER_DEPTH_ALARM);
  Keys();

  RaiseExtended(NAV_ARRIVAL_ALARM);
  Keys();
  Key(KEY_MASK_CURSOR, CURSOR_EAST);
  EXPECT_EQ(g_right, 1);
  EXPECT_EQ(Keys(), "-3fe");
}
