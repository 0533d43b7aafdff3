// The navigation alarms and notes: what reaches the alarm task tick by tick,
// the arrival routine run once per alarm, dismissals, note texts and their
// countdown, errors, the AIS alarm's text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "nav/t_nav_alarm.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"
#include "ui/alarm_test_support.h"
#include "ui/t_alarm.h"

namespace {

// A text table with one text in every language.
struct Text {
  explicit Text(const char* s) {
    for (auto& p : t) p = s;
  }
  const char* t[NUM_LANGUAGES];
};

// One message to the alarm task: "+27" raised, "-27" cleared.
struct Sent {
  std::string what;
  std::string text;
  ALARM_CALLBACK cancel = nullptr;
  const TONE_BURST* initial = nullptr;
  const TONE_BURST* reminder = nullptr;
};

std::vector<NAV_COMPLETE_FUNCTION> g_arrivals;
void Arrival(NAV_COMPLETE_FUNCTION pComplete) { g_arrivals.push_back(pComplete); }

class NavAlarms : public ::testing::Test {
 protected:
  void SetUp() override {
    T_NAV_ALARM_vReset();
    g_arrivals.clear();
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    Messages();
  }
  // The messages sent since the last call.
  static std::vector<Sent> Messages() {
    std::vector<Sent> v;
    pelvar_test_drain(M_ALARM, [&](GENERIC_MESSAGE* g) {
      Sent s;
      if (g->Cmd == CMD_ID_SET_ALARM) {
        const auto* m = reinterpret_cast<const ALARM_SET_MESSAGE*>(g);
        s.what = "+" + std::to_string(m->Priority);
        s.text = m->pMessageString != nullptr ? m->pMessageString : "";
        s.cancel = m->pFunctionAlarmCancel;
        s.initial = m->pInitialCustomTone;
        s.reminder = m->pReminderCustomTone;
      } else if (g->Cmd == CMD_ID_CLEAR_ALARM) {
        s.what = "-" + std::to_string(reinterpret_cast<const ALARM_CLEAR_MESSAGE*>(g)->Priority);
      }
      v.push_back(s);
      return std::string();
    });
    return v;
  }
  static std::string Kinds() {
    std::string s;
    for (const Sent& m : Messages()) s += (s.empty() ? "" : " ") + m.what;
    return s;
  }
  static void Tick(bool bOffCourse = false, bool bDrift = false, bool bPast = false, bool bArrival = false) {
    T_NAV_vUpdateAlarms(bOffCourse, bDrift, bPast, bArrival, Arrival);
  }
};

TEST_F(NavAlarms, PastWaypointAndArrivalOnOneTickRaisePastWaypointOnlyAndRunTheRoutineOnce) {
  Tick(false, false, true, true);
  EXPECT_EQ(Kinds(), "+27");
  // Shown five ticks, the conditions lasting: nothing new meanwhile.
  for (int i = 1; i < 5; i++) {
    Tick(false, false, true, true);
    EXPECT_EQ(Kinds(), "") << "tick " << i;
  }
  EXPECT_TRUE(g_arrivals.empty());
  Tick(false, false, true, true);
  EXPECT_EQ(Kinds(), "-27");
  ASSERT_EQ(g_arrivals.size(), 1u);
  EXPECT_EQ(g_arrivals[0], T_NAV_vPastWaypointAlarmCancelledComplete);
  // Until the completion routine runs the kind stays blocked.
  Tick(false, false, true, true);
  EXPECT_EQ(Kinds(), "");
  g_arrivals[0]();
  Tick(false, false, false, true);
  EXPECT_EQ(Kinds(), "+28");
  EXPECT_EQ(g_arrivals.size(), 1u);
}

TEST_F(NavAlarms, DismissingAnArrivalRunsTheRoutineAtOnceAndTheExpiryNotAgain) {
  Tick(false, false, false, true);
  const std::vector<Sent> raised = Messages();
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].what, "+28");
  Tick(false, false, false, true);
  raised[0].cancel();  // the user dismisses it on the alarm task
  ASSERT_EQ(g_arrivals.size(), 1u);
  EXPECT_EQ(g_arrivals[0], T_NAV_vArrivalAlarmCancelledComplete);
  for (int i = 0; i < 6; i++) Tick(false, false, false, true);
  EXPECT_EQ(Kinds(), "");
  EXPECT_EQ(g_arrivals.size(), 1u);
}

TEST_F(NavAlarms, ConditionAlarmsRaiseOnceAndADismissalHoldsUntilTheConditionEnds) {
  struct Case {
    const char* what;
    bool bOffCourse;
    const char* kind;
  } cases[] = {{"off course", true, "25"}, {"drift", false, "30"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    T_NAV_ALARM_vReset();
    auto tick = [&](bool b) { Tick(c.bOffCourse && b, !c.bOffCourse && b); };
    tick(true);
    const std::vector<Sent> raised = Messages();
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].what, std::string("+") + c.kind);
    // Custom bursts: two pulses at 3600/2600/1600 Hz.
    ASSERT_NE(raised[0].initial, nullptr);
    ASSERT_NE(raised[0].reminder, nullptr);
    EXPECT_EQ(raised[0].initial->u32NumPulses, 2u);
    EXPECT_EQ(raised[0].initial->tone[0].sFreq.fHigh, 3600.0f);
    EXPECT_EQ(raised[0].initial->tone[0].sFreq.fNormal, 2600.0f);
    EXPECT_EQ(raised[0].initial->tone[0].sFreq.fLow, 1600.0f);
    EXPECT_EQ(raised[0].initial->tone[0].ticksToneDuration, 150u);
    EXPECT_EQ(raised[0].reminder->tone[1].ticksSpaceDuration, 1500u);
    tick(true);
    EXPECT_EQ(Kinds(), "");
    // Dismissed while it lasts: not raised again, and its end sends no clear.
    raised[0].cancel();
    tick(true);
    tick(false);
    EXPECT_EQ(Kinds(), "");
    // It comes back: raised; it ends undismissed: cleared.
    tick(true);
    tick(false);
    EXPECT_EQ(Kinds(), std::string("+") + c.kind + " -" + c.kind);
  }
}

TEST_F(NavAlarms, MotorAlarmsGoAfterFiveTicksWhileTheirConditionLasts) {
  T_NAV_vUpdateGlidraAlarms(TRUE, FALSE);
  EXPECT_EQ(Kinds(), "+29");
  for (int i = 0; i < 4; i++) {
    T_NAV_vUpdateGlidraAlarms(TRUE, FALSE);
    Tick();
  }
  EXPECT_EQ(Kinds(), "");
  Tick();
  T_NAV_vUpdateGlidraAlarms(TRUE, FALSE);
  EXPECT_EQ(Kinds(), "-29");
}

TEST_F(NavAlarms, NoteTextsTakeTheirParameterInPlaceOfTheBraces) {
  struct Case {
    const char* text;
    const char* param;
    const char* shown;
  } cases[] = {
      {"Route {XXX} Saved", "R1", "Route R1 Saved"},
      {"Route {XXX} Saved", nullptr, "Route  Saved"},
      {"MOB navigation started", "ignored", "MOB navigation started"},
      {"Waypoint {XXX}", "WP001", "Waypoint WP001"},
      {"Open { without end", "P", "Open P"},
  };
  for (const Case& c : cases) {
    const Text t(c.text);
    T_NAV_vSetNavUINote(t.t, c.param, TRUE);
    const std::vector<Sent> m = Messages();
    ASSERT_EQ(m.size(), 1u) << c.text;
    EXPECT_EQ(m[0].what, "+31");
    EXPECT_EQ(m[0].text, c.shown);
    EXPECT_EQ(m[0].cancel, T_NAV_vUINoteCancelled);
  }
  // A note too long for the buffer is cut, never overrun.
  const std::string longText(600, 'x');
  const Text t(longText.c_str());
  T_NAV_vSetNavUINote(t.t, nullptr, TRUE);
  const std::vector<Sent> m = Messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].text.size(), 254u);
}

TEST_F(NavAlarms, AThreeTickNoteIsWithdrawnOnItsThirdTick) {
  const Text t("Note");
  T_NAV_vSetNavUINoteWithTimeout(t.t, nullptr, 3, FALSE);
  EXPECT_EQ(Kinds(), "+31");
  Tick();
  Tick();
  EXPECT_EQ(Kinds(), "");
  Tick();
  EXPECT_EQ(Kinds(), "-31");
  S32 countdown = -1;
  T_NAV_vGetNavUINote(nullptr, 0, &countdown);
  EXPECT_EQ(countdown, 0);
  Tick();
  EXPECT_EQ(Kinds(), "");
}

TEST_F(NavAlarms, ANewErrorClearsTheOneShownFirst) {
  const Text a("First"), b("Second");
  T_NAV_vSetNavUIError(a.t);
  EXPECT_EQ(Kinds(), "+31");
  T_NAV_vSetNavUIError(b.t);
  const std::vector<Sent> m = Messages();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].what, "-31");
  EXPECT_EQ(m[1].what, "+31");
  EXPECT_EQ(m[1].text, "Second");
  EXPECT_EQ(m[1].cancel, T_NAV_vUIErrorCancelled);
  // Errors are not counted down.
  for (int i = 0; i < 10; i++) Tick();
  EXPECT_EQ(Kinds(), "");
}

TEST_F(NavAlarms, TheAisAlarmKeepsItsWholeTextAfterTheTargetHasGone) {
  auto* target = new ais_DeviceInfo{};
  target->aisInfo.MMSI = 4294967295u;
  T_NAV_vUpdateAisAlarm(TRUE, target);
  std::vector<Sent> m = Messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].what, "+46");
  EXPECT_EQ(m[0].text, "AIS Alarm for <4294967295>");
  // The record's own field keeps what fits, terminated.
  EXPECT_EQ(std::strlen(target->sAlarmString), sizeof target->sAlarmString - 1);
  const char* shown = T_NAV_ALARM_pcAisAlarmText();
  delete target;  // timed out and dropped while the pop-up still shows
  EXPECT_STREQ(shown, "AIS Alarm for <4294967295>");
  // A second target while the first is listed: the one kind again.
  ais_DeviceInfo other{};
  other.aisInfo.MMSI = 123;
  T_NAV_vUpdateAisAlarm(TRUE, &other);
  T_NAV_vUpdateAisAlarm(TRUE, &other);
  T_NAV_vUpdateAisAlarm(FALSE, &other);
  EXPECT_EQ(Kinds(), "+46 -46");
}

TEST_F(NavAlarms, NothingIsSentWithoutTheAlarmTask) {
  H_DATABASE_vDeleteEntry(FCID("TALR"));
  const Text t("Note");
  T_NAV_vSetNavUINote(t.t, nullptr, FALSE);
  Tick(true);
  EXPECT_EQ(Kinds(), "");
  // The note was counted by the formatting step: its countdown runs.
  S32 countdown = 0;
  T_NAV_vGetNavUINote(nullptr, 0, &countdown);
  EXPECT_EQ(countdown, 4);
}

// The note and the alarm task's pop-up that shows it (the task's handlers
// run on the test's thread): a note whose ticks have run out is still up
// until the pop-up has taken it down, so the card's message waiting for it
// is never drawn beside it.
class NavNotePopUp : public alarm_test::AlarmTest {
 protected:
  void SetUp() override {
    AlarmTest::SetUp();
    T_NAV_ALARM_vReset();
    alarm_test::Publish("TALR", M_ALARM);
  }
};

TEST_F(NavNotePopUp, ANoteIsUpUntilThePopUpHasTakenItDown) {
  const Text t("Waypoint Created");
  EXPECT_FALSE(T_NAV_bUIMessageUp());
  T_NAV_vSetNavUINoteWithTimeout(t.t, nullptr, 1, FALSE);
  EXPECT_TRUE(T_NAV_bUIMessageUp()) << "asked for, not yet listed";
  alarm_test::Pump();
  ASSERT_TRUE(T_ALARM_bIsListed(NAV_UI_ALARM));
  T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
  S32 countdown = -1;
  T_NAV_vGetNavUINote(nullptr, 0, &countdown);
  EXPECT_EQ(countdown, 0);
  EXPECT_TRUE(T_NAV_bUIMessageUp()) << "its clear not yet taken in, the pop-up still shows it";
  alarm_test::Pump();
  EXPECT_FALSE(T_ALARM_bIsListed(NAV_UI_ALARM));
  EXPECT_FALSE(T_NAV_bUIMessageUp());
}

}  // namespace
