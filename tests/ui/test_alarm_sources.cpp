// The depth and speed alarm sources: the messages they post for readings
// crossing their set points, on a clock the test moves, so that the 5-second
// hold of the depth alarm and the quiet times of the speed alarm take no
// time; and the speed alarm's quiet time across a wrap of the millisecond
// counter.
#include <gtest/gtest.h>

#include <string>

#include "alarm_test_support.h"
#include "ui/s_depthalarm.h"
#include "ui/s_speedalarm.h"
#include "ui/t_alarm_texts.h"

using namespace alarm_test;

namespace {

// The cancel callback of the last set message seen.
ALARM_CALLBACK g_lastCancel = nullptr;

// The messages posted to the alarm task: "set K" or "clear K", with "/pN"
// for a clear's message priority.
std::string Sent() {
  std::string s;
  while (RTXCMSG* p = L_MBOX_Receive(M_ALARM)) {
    auto* g = reinterpret_cast<GENERIC_MESSAGE*>(p);
    if (!s.empty()) s += ' ';
    if (g->Cmd == CMD_ID_SET_ALARM) {
      auto* m = reinterpret_cast<ALARM_SET_MESSAGE*>(g);
      s += "set " + std::to_string(m->Priority);
      g_lastCancel = m->pFunctionAlarmCancel;
      const bool depth = m->Priority == DEPTH_ALARM || m->Priority == REMOTE_DEPTH_ALARM;
      EXPECT_EQ(m->InitialToneID, TONE_USE_CUSTOM);
      EXPECT_EQ(m->ReminderToneID, TONE_USE_CUSTOM);
      EXPECT_EQ(m->pInitialCustomTone, depth ? &g_tDepthAlarmTone : &SpeedAlarmTone);
      EXPECT_EQ(m->pReminderCustomTone, depth ? &g_tDepthAlarmReminderTone : &SpeedAlarmReminderTone);
      EXPECT_EQ(p->MsgPriority, 3);
      const char* text = m->Priority == DEPTH_ALARM          ? Depth_Alarm[0]
                         : m->Priority == REMOTE_DEPTH_ALARM ? Remote_Depth_Alarm[0]
                         : m->Priority == SPEED_ALARM        ? Speed_Alarm_1[0]
                                                             : Remote_Speed_Alarm[0];
      EXPECT_STREQ(m->pMessageString, text);
    } else if (g->Cmd == CMD_ID_CLEAR_ALARM) {
      s += "clear " + std::to_string(reinterpret_cast<ALARM_CLEAR_MESSAGE*>(g)->Priority) + "/p" +
           std::to_string(p->MsgPriority);
    } else {
      s += "?";
    }
    H_MEMORY_vDumpMail(p);
  }
  return s;
}

class AlarmSources : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    Publish("TALR", M_ALARM);
    g_now = 100000;
    T_ALARM_vSetClock(Now);
  }
  void TearDown() override {
    T_ALARM_vSetClock(nullptr);
    PelvarDatabaseTest::TearDown();
  }
};

struct Reading {
  const char* what;
  U32 advance;  // ms the clock moves before the reading
  float value;
  float setPoint;
  const char* sent;
  bool cancelFirst = false;  // the user cancels the alarm before the reading
};

// Hands each reading to the source after moving the clock, and checks what
// it posted.
template <size_t N>
void Play(const Reading (&readings)[N], void (*compare)(float value, float setPoint)) {
  for (const Reading& r : readings) {
    SCOPED_TRACE(r.what);
    if (r.cancelFirst) {
      ASSERT_NE(g_lastCancel, nullptr);
      g_lastCancel();
    }
    g_now += r.advance;
    compare(r.value, r.setPoint);
    EXPECT_EQ(Sent(), r.sent);
  }
}

}  // namespace

// Set point 3 m: reaching it raises the alarm at once; within the 10-foot
// margin it clears only once the depth has stayed beyond the set point for
// more than 5 s; beyond the margin at once; a cancelled alarm stays quiet
// until the depth has gone back beyond the set point.
TEST_F(AlarmSources, DepthCrossingsRaiseAndClear) {
  const Reading readings[] = {
      {"shallower than the set point: nothing", 0, 3.5f, 3.0f, ""},
      {"at 2.9 the alarm", 250, 2.9f, 3.0f, "set 3"},
      {"still shallow: nothing more", 250, 2.8f, 3.0f, ""},
      {"just beyond, at once: stays", 250, 3.2f, 3.0f, ""},
      {"beyond for 5 s exactly: stays", 4750, 3.2f, 3.0f, ""},
      {"beyond for more than 5 s: clears", 1, 3.2f, 3.0f, "clear 3/p3"},
      {"again at the set point", 250, 3.0f, 3.0f, "set 3"},
      {"6.1 is beyond the margin: clears at once", 250, 6.1f, 3.0f, "clear 3/p3"},
      {"raised again", 250, 2.9f, 3.0f, "set 3"},
      {"cancelled, still shallow: quiet", 250, 2.9f, 3.0f, "", true},
      {"deeper: re-armed silently", 250, 3.1f, 3.0f, ""},
      {"shallow again: raised", 250, 2.9f, 3.0f, "set 3"},
      {"switched off while active: clear", 250, 2.9f, 0.0f, "clear 3/p3"},
      {"switched off while cleared: nothing", 250, 2.9f, 0.0f, ""},
      {"switched on again, shallow: raised", 250, 2.0f, 3.0f, "set 3"},
  };
  Play(readings, [](float v, float set) {
    S_DEPTHALARM_vCompareNewDepthAgainstAlarmSetPoint(DEPTH_SOURCE_LOCAL_DEPTH, v, set);
  });
  EXPECT_EQ(S_DEPTHALARM_eState(DEPTH_SOURCE_LOCAL_DEPTH), DEPTH_ALARM_ACTIVE);
  // The remote source has a state and a kind of its own.
  EXPECT_EQ(S_DEPTHALARM_eState(DEPTH_SOURCE_REMOTE_DEPTH), DEPTH_ALARM_CLEARED);
  S_DEPTHALARM_vCompareNewDepthAgainstAlarmSetPoint((DEPTH_SOURCE)7, 1.0f, 3.0f);
  EXPECT_EQ(Sent(), "set 4");
  g_lastCancel();
  EXPECT_EQ(S_DEPTHALARM_eState(DEPTH_SOURCE_REMOTE_DEPTH), DEPTH_ALARM_MANUALLY_CANCELLED);
  EXPECT_EQ(S_DEPTHALARM_eState(DEPTH_SOURCE_LOCAL_DEPTH), DEPTH_ALARM_ACTIVE);
}

// Without the alarm task's mailbox nothing is sent, but the state moves on:
// the alarm is not raised again until it has been cleared.
TEST_F(AlarmSources, DepthWithoutTheAlarmTask) {
  H_DATABASE_vDeleteEntry(FCID("TALR"));
  S_DEPTHALARM_vCompareNewDepthAgainstAlarmSetPoint(DEPTH_SOURCE_LOCAL_DEPTH, 2.0f, 3.0f);
  EXPECT_EQ(S_DEPTHALARM_eState(DEPTH_SOURCE_LOCAL_DEPTH), DEPTH_ALARM_ACTIVE);
  Publish("TALR", M_ALARM);
  S_DEPTHALARM_vCompareNewDepthAgainstAlarmSetPoint(DEPTH_SOURCE_LOCAL_DEPTH, 2.0f, 3.0f);
  EXPECT_EQ(Sent(), "");
  S_DEPTHALARM_vCompareNewDepthAgainstAlarmSetPoint(DEPTH_SOURCE_LOCAL_DEPTH, 7.0f, 3.0f);
  EXPECT_EQ(Sent(), "clear 3/p3");
}

// Set point 5 m/s: reaching it raises the alarm, falling below clears it at
// once; a cancel keeps it quiet for 5 s and until the speed has been more
// than 0.2 mph below the set point.
TEST_F(AlarmSources, SpeedRaiseClearAndCancel) {
  const Reading readings[] = {
      {"below: nothing", 0, 4.0f, 5.0f, ""},
      {"at the set point: raised", 100, 5.0f, 5.0f, "set 13"},
      {"just below: cleared at once", 100, 4.99f, 5.0f, "clear 13/p2"},
      {"raised again", 100, 5.2f, 5.0f, "set 13"},
      {"cancelled: quiet", 100, 5.2f, 5.0f, "", true},
      {"5 s later, still fast: cancelled stays", 5001, 5.2f, 5.0f, ""},
      {"0.05 below: not re-armed", 100, 4.95f, 5.0f, ""},
      {"back at the set point: nothing", 100, 5.0f, 5.0f, ""},
      {"0.1 below: re-armed silently", 100, 4.9f, 5.0f, ""},
      {"at the set point: raised", 100, 5.0f, 5.0f, "set 13"},
      {"switched off while active: clear", 100, 5.0f, 0.05f, "clear 13/p2"},
      {"switched off while cleared: nothing", 100, 5.0f, 0.05f, ""},
      {"raised", 100, 6.0f, 5.0f, "set 13"},
      {"cancelled, then switched off: clear", 100, 6.0f, 0.0f, "clear 13/p2", true},
  };
  Play(readings, [](float v, float set) {
    S_SPEEDALARM_vCompareNewSpeedAgainstAlarmSetPoint(SPEED_SOURCE_LOCAL_SPEED, v, set);
  });
  // Within the 5 s of a cancel nothing is raised, whatever the state.
  g_now += 5001;
  S_SPEEDALARM_vCompareNewSpeedAgainstAlarmSetPoint(SPEED_SOURCE_LOCAL_SPEED, 6.0f, 5.0f);
  EXPECT_EQ(Sent(), "set 13");
  g_lastCancel();
  S_SPEEDALARM_vCompareNewSpeedAgainstAlarmSetPoint(SPEED_SOURCE_LOCAL_SPEED, 4.0f, 5.0f);  // re-armed
  g_now += 4900;
  S_SPEEDALARM_vCompareNewSpeedAgainstAlarmSetPoint(SPEED_SOURCE_LOCAL_SPEED, 6.0f, 5.0f);
  EXPECT_EQ(Sent(), "");
  g_now += 101;
  S_SPEEDALARM_vCompareNewSpeedAgainstAlarmSetPoint(SPEED_SOURCE_LOCAL_SPEED, 6.0f, 5.0f);
  EXPECT_EQ(Sent(), "set 13");
  // The remote source: its own kind; its cancel starts no quiet time.
  S_SPEEDALARM_vCompareNewSpeedAgainstAlarmSetPoint(SPEED_SOURCE_REMOTE_SPEED, 6.0f, 5.0f);
  EXPECT_EQ(Sent(), "set 14");
  g_lastCancel();
  S_SPEEDALARM_vCompareNewSpeedAgainstAlarmSetPoint(SPEED_SOURCE_REMOTE_SPEED, 4.0f, 5.0f);
  S_SPEEDALARM_vCompareNewSpeedAgainstAlarmSetPoint(SPEED_SOURCE_REMOTE_SPEED, 6.0f, 5.0f);
  EXPECT_EQ(Sent(), "set 14");
}

// A cancel 5.5 s before the millisecond counter wraps: the quiet time ends
// 5 s later, after the wrap, not some 49 days later.
TEST_F(AlarmSources, SpeedQuietTimeEndsAcrossTheCounterWrap) {
  g_now = 0xFFFFFFFFu - 5500;
  S_SPEEDALARM_vCompareNewSpeedAgainstAlarmSetPoint(SPEED_SOURCE_LOCAL_SPEED, 6.0f, 5.0f);
  EXPECT_EQ(Sent(), "set 13");
  g_lastCancel();
  g_now += 500;
  S_SPEEDALARM_vCompareNewSpeedAgainstAlarmSetPoint(SPEED_SOURCE_LOCAL_SPEED, 4.0f, 5.0f);  // re-armed
  g_now += 3000;  // 2 s before the wrap, 3.5 s after the cancel
  S_SPEEDALARM_vCompareNewSpeedAgainstAlarmSetPoint(SPEED_SOURCE_LOCAL_SPEED, 6.0f, 5.0f);
  EXPECT_EQ(Sent(), "");
  g_now += 2600;  // wrapped: 6.1 s after the cancel
  ASSERT_LT(g_now, 1000u);
  S_SPEEDALARM_vCompareNewSpeedAgainstAlarmSetPoint(SPEED_SOURCE_LOCAL_SPEED, 6.0f, 5.0f);
  EXPECT_EQ(Sent(), "set 13");

  // The retract's 10 s across the wrap.
  S_SPEEDALARM_vCompareNewSpeedAgainstAlarmSetPoint(SPEED_SOURCE_LOCAL_SPEED, 4.0f, 5.0f);
  EXPECT_EQ(Sent(), "clear 13/p2");
  g_now = 0xFFFFFFFFu - 3000;
  S_SPEEDALARM_bHandleKeys(nullptr);
  g_now += 9000;
  S_SPEEDALARM_vCompareNewSpeedAgainstAlarmSetPoint(SPEED_SOURCE_LOCAL_SPEED, 6.0f, 5.0f);
  EXPECT_EQ(Sent(), "");
  g_now += 1001;
  S_SPEEDALARM_vCompareNewSpeedAgainstAlarmSetPoint(SPEED_SOURCE_LOCAL_SPEED, 6.0f, 5.0f);
  EXPECT_EQ(Sent(), "set 13");
}
