// The sonar history task: its settings and their defaults, its start-up
// signal, its wait lists, the delayed transducer selection and shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/db_msg.h"
#include "kernel/l_clock.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_sema.h"
#include "pelvar_task_test.h"
#include "sonar/s_transducer.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_windows.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

// The fetch's result is dropped and v is returned as it stands afterwards. The preset 0xDEADBEEF
// equals none of the values the tests expect, so an item that leaves v unwritten fails its
// comparison.
U32 U32Of(const char (&id)[5]) {
  U32 v = 0xDEADBEEF;
  H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
  return v;
}

// Works as U32Of does; the preset of -1 can't pass for a depth, since every expected depth here is
// positive.
float FloatOf(const char (&id)[5]) {
  float v = -1.0f;
  H_DATABASE_bFetchFloat(FCID(id), &v, nullptr, nullptr);
  return v;
}

bool Exists(const char (&id)[5]) {
  DB_DATA_TYPE v{};
  return H_DATABASE_bFetch(FCID(id), &v, nullptr, nullptr) != FALSE;
}

// The ids of the notices waiting in the history task's mailbox.
std::vector<std::string> Notices() {
  std::vector<std::string> ids;
  pelvar_test_drain(M_HISTORY, [&](GENERIC_MESSAGE* p) {
    // The command is checked before the cast because only a new-data message is read as
    // MESSAGE_NEW_DATA; other messages are passed over.
    if (p->Cmd == CMD_ID_NEW_DATA) {
      const FOURCHARID id = reinterpret_cast<MESSAGE_NEW_DATA*>(p)->FourCharId;
      // Four id characters and the terminating zero. emplace_back builds its own string from them
      // before s goes out of scope.
      char s[5];
      ids.emplace_back(FCID_pcText(id, s));
    }
    return std::string();
  });
  return ids;
}

// Keeps the handler's return value, which Pump drops; the shutdown test needs it.
BOOLEAN Handle(GENERIC_MESSAGE* p) { return T_N_HISTORY_bHandleMessage(p); }

// Hands every waiting notice to the task.
void Pump() {
  // A database update reaches the task's settings through its mailbox, so a test updates, pumps
  // and only then checks.
  pelvar_test_pump(M_HISTORY, [](GENERIC_MESSAGE* p) { T_N_HISTORY_bHandleMessage(p); });
}

// The list ends at the first zero entry, which isn't copied. The copy stays comparable even if the
// task rebuilds its list later.
std::vector<SEMA> WaitList() {
  std::vector<SEMA> v;
  for (const SEMA* p = T_N_HISTORY_pWaitList(); *p; ++p) v.push_back(*p);
  return v;
}

bool Signalled(SEMA s, S32 ms) { return L_SEMA_WaitTicks(s, ms) == 0; }

class HistorySettings : public PelvarDatabaseTest {
 protected:
  // Only stores what registration depends on; each test calls vRegisterDatabaseItems itself, so it
  // can change these items or add others first.
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("ITXD"), 1, P_NORMAL);
  }
};

TEST_F(HistorySettings, DefaultsNamesAndSubscriptions) {
  vRegisterDatabaseItems(FALSE);
  struct Case {
    FOURCHARID id;
    U32 value;
  } cases[] = {{FCID("SSS2"), 10}, {FCID("SSWF"), 140}, {FCID("SSRW"), 66}, {FCID("SSSP"), 5},
               {FCID("SSDL"), 3},  {FCID("SSZW"), 400}, {FCID("SSQL"), 1},  {FCID("SSWV"), 3},
               {FCID("SDBW"), 2},  {FCID("SSTS"), 10},  {FCID("YST1"), 10}, {FCID("YST3"), 10},
               {FCID("TSMG"), 31}, {FCID("SSPL"), 1},   {FCID("SSPB"), 3},  {FCID("CSCH"), 600},
               {FCID("YSSV"), 1}};
  // A missing item ends the test, as there is no value to compare; a wrong value is reported and
  // the loop goes on to the next item.
  for (const Case& c : cases) {
    U32 v = 0;
    char s[5];
    ASSERT_TRUE(H_DATABASE_bFetchU32(c.id, &v, nullptr, nullptr)) << FCID_pcText(c.id, s);
    EXPECT_EQ(v, c.value) << FCID_pcText(c.id, s);
  }
  EXPECT_FALSE(Exists("YST4"));  // no 360 unit outside simulation
  DATABASE_ELEMENT e;
  ASSERT_TRUE(H_DATABASE_bFetchElement(FCID("SSS2"), &e));
  // Must hold before the next check, which reads through this pointer.
  ASSERT_NE(e.ExtraData.ppcText, nullptr);
  EXPECT_STREQ(e.ExtraData.ppcText[0], "Sensitivity");
  ASSERT_TRUE(H_DATABASE_bFetchElement(FCID("SSST"), &e));
  EXPECT_EQ(e.ExtraData.DataType, D_SIGNED32);

  // The copies of the task, and one notice of every subscribed item; the
  // items only written ("SVSO", "SSST", "SSFI") send none.
  EXPECT_EQ(g_sHistorySettings.u8FullScreenSensitivity200kHz, 10);
  EXPECT_EQ(g_sHistorySettings.u32RTSWidth, 66u);
  EXPECT_EQ(g_sHistorySettings.u32SonarElementSelect, S_TRANSDUCER_u32GetSonarSources(10));
  const std::vector<std::string> n = Notices();
  for (const char* id : {"SSS2", "SSWF", "SSRW", "SSSP", "YST1", "CCST", "YSSR", "YUDP", "SDBW"})
    EXPECT_EQ(std::count(n.begin(), n.end(), id), 1) << id;
  for (const char* id : {"SVSO", "SSST", "SSFI", "SUDP", "TSMG"}) EXPECT_EQ(std::count(n.begin(), n.end(), id), 0) << id;
}

TEST_F(HistorySettings, DepthDefaultsFollowTheModelAndTheImagingTransducer) {
  // Metric unit with the side-looking transducer 10; domestic unit with the
  // quad-beam transducer 2 (side ranges 130 ft, the down range 120 ft) and a
  // stored metric depth unit that becomes feet.
  H_DATABASE_bUpdateEverythingU32(FCID("YUDP"), U_METRES, P_NORMAL, D_UNITS, nullptr, DB_TIMEOUT_NEVER);
  vRegisterDatabaseItems(FALSE);
  EXPECT_EQ(U32Of("SUDP"), (U32)U_METRES);
  EXPECT_EQ(U32Of("YUDP"), (U32)U_METRES);
  EXPECT_NEAR(FloatOf("SSBR"), 5.0f, 1e-4);
  EXPECT_NEAR(FloatOf("SSSR"), 36.0f, 1e-4);
  EXPECT_NEAR(FloatOf("SSDR"), 36.0f, 1e-4);
  EXPECT_NEAR(FloatOf("YASR"), 36.0f, 1e-4);
  EXPECT_NEAR(g_sHistorySettings.fMinDepthRangeDifference, 3.0f, 1e-4);

  // The second half starts again from a freshly initialised database, so the steps of SetUp are
  // repeated before the domestic settings are stored.
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ITXD"), 1, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SMDL"), 413, P_NORMAL);  // a domestic model
  // Stored before registration, so that the start default of 10 does not take its place.
  H_DATABASE_bUpdateValueU32(FCID("SSTS"), 2, P_NORMAL);
  H_DATABASE_bUpdateEverythingU32(FCID("YUDP"), U_METRES, P_NORMAL, D_UNITS, nullptr, DB_TIMEOUT_NEVER);
  vRegisterDatabaseItems(FALSE);
  EXPECT_EQ(U32Of("SUDP"), (U32)U_FEET);
  EXPECT_EQ(U32Of("YUDP"), (U32)U_FEET);
  // Depths are compared in metres although the unit is feet: 15 ft is 4.572 m, 130 ft is 39.624 m
  // and 120 ft is 36.576 m. The last lies 0.576 m from the metric default of 36 m, far beyond the
  // tolerance, so the two sets can't be confused.
  const float ft = 0.3048f;
  EXPECT_NEAR(FloatOf("SSBR"), 15 * ft, 1e-3);
  EXPECT_NEAR(FloatOf("SSSR"), 130 * ft, 1e-3);
  EXPECT_NEAR(FloatOf("YSSR"), 130 * ft, 1e-3);
  EXPECT_NEAR(FloatOf("SSDR"), 120 * ft, 1e-3);
  EXPECT_NEAR(FloatOf("SASR"), 120 * ft, 1e-3);
}

TEST_F(HistorySettings, ResetRewritesDefaultsAndTakesTheDetectedTransducer) {
  vRegisterDatabaseItems(FALSE);
  H_DATABASE_bUpdateValueU32(FCID("SSS2"), 4, P_NORMAL);  // the user's value
  H_DATABASE_bUpdateValueU32(FCID("SSTS"), 5, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_SIMULATION, P_NORMAL);
  H_DATABASE_vDeleteEntry(FCID("ITXD"));
  vRegisterDatabaseItems(FALSE);
  EXPECT_EQ(U32Of("SSS2"), 4u);  // start defaults do not override a setting
  EXPECT_EQ(U32Of("SSTS"), 5u);
  EXPECT_EQ(U32Of("YST4"), 16u);  // simulation adds the rotating sonar
  EXPECT_EQ(g_sHistorySettings.u32SonarElementSelect & 8, 8u);

  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  // Removed beforehand so that the check for its absence below shows that a reset without a local
  // sonar does not register it again.
  H_DATABASE_vDeleteEntry(FCID("YST1"));
  vRegisterDatabaseItems(TRUE);  // no "SSTD": transducer 10; no "ITXD": no local sonar
  EXPECT_EQ(U32Of("SSS2"), 10u);
  EXPECT_EQ(U32Of("SSTS"), 10u);
  EXPECT_EQ(g_sHistorySettings.u32LocalTransducer, 0u);
  EXPECT_EQ(g_sHistorySettings.u32SonarElementSelect, 0u);
  EXPECT_FALSE(Exists("YST1"));
  EXPECT_EQ(U32Of("TSMG"), 31u);
}

class HistoryTask : public HistorySettings {
 protected:
  void SetUp() override {
    HistorySettings::SetUp();
    // Made pending before the task is initialised, so that the successful wait in the start-up
    // test comes from the task's own signal.
    L_SEMA_SetPending(SEMA_TNHIST_WAIT);
    H_DATABASE_bUpdateValueU32(FCID("ELPM"), 5, P_NORMAL);  // 2D and Flankscan pinged here
    T_N_HISTORY_vInitialise();
    // Handles the notices left by registration and by the updates above, so each test begins with
    // an empty backlog.
    Pump();
  }
};

TEST_F(HistoryTask, StartupSignalsTheProcessingTaskAndWaitListsFollowSonarAndStrip) {
  EXPECT_TRUE(gbSonarWindowsSetup);
  EXPECT_TRUE(Signalled(SEMA_TNHIST_WAIT, 0));
  // The vectors are compared element by element, so the order counts too. Semaphore 128, at the
  // end, is the one entry that depends on the strip: a width of 0 in "SSRW" removes it.
  const std::vector<SEMA> withStrip = {37, 127, 201, 254, 255, 265, 266, 267, 269, 270, 256, 128};
  const std::vector<SEMA> withoutStrip = {37, 127, 201, 254, 255, 265, 266, 267, 269, 270, 256};
  EXPECT_EQ(WaitList(), withStrip);
  H_DATABASE_bUpdateValueU32(FCID("SSRW"), 0, P_NORMAL);
  Pump();
  EXPECT_EQ(WaitList(), withoutStrip);
  H_DATABASE_bUpdateValueBoolean(FCID("ISEN"), FALSE, P_NORMAL);
  Pump();
  // With the sonar off, only the first entry is left.
  EXPECT_EQ(WaitList(), std::vector<SEMA>{37});
  H_DATABASE_bUpdateValueU32(FCID("ENPM"), 1, P_NORMAL);  // a network sonar keeps the timers served
  Pump();
  EXPECT_EQ(WaitList(), withoutStrip);

  L_SEMA_SetPending(SEMA_VIEW_UPDATE);
  T_N_HISTORY_vHandleSemaphore(SEMA_RTS);
  EXPECT_TRUE(Signalled(SEMA_VIEW_UPDATE, 0));
}

TEST_F(HistoryTask, TransducerSelectionIsAppliedTwoSecondsAfterTheLastChange) {
  L_SEMA_SetPending(SEMA_TIMER_TRANSELECTION);
  H_DATABASE_bUpdateValueU32(FCID("YST1"), 5, P_NORMAL);
  Pump();
  // Puts the second change inside the first one's two seconds, so the delay has to be restarted
  // rather than left to run.
  L_CLOCK_Sleep(1000);
  H_DATABASE_bUpdateValueU32(FCID("YST1"), 9, P_NORMAL);
  Pump();
  // 1.5 s after the second change the first one's delay would have run out.
  EXPECT_FALSE(Signalled(SEMA_TIMER_TRANSELECTION, 1500));
  // Counted from the first change, the second comes at 1 s and the wait above ends at 2.5 s. The
  // restarted delay runs out at 3 s, about 0.5 s into this wait, which leaves 1.5 s of slack.
  EXPECT_TRUE(Signalled(SEMA_TIMER_TRANSELECTION, 2000));
  T_N_HISTORY_vHandleSemaphore(SEMA_TIMER_TRANSELECTION);
  // The 5 stored first has been replaced by the 9 and is not what gets applied.
  EXPECT_EQ(S_TRANSDUCER_u8CurrentTransducer(0), 9);
  EXPECT_EQ(S_TRANSDUCER_u8CurrentTransducer(1), 10);  // "YST3"
  // Applied once: the periodic delay was stopped.
  EXPECT_FALSE(Signalled(SEMA_TIMER_TRANSELECTION, 2500));
}

TEST_F(HistoryTask, AfterShutdownSettingsAreNoLongerHandled) {
  GENERIC_MESSAGE shutdown{};
  shutdown.Cmd = CMD_ID_SHUTDOWN;
  EXPECT_FALSE(Handle(&shutdown));
  // Built by hand and given straight to the handler, so the outcome does not depend on whether the
  // database still sends notices after shutdown.
  MESSAGE_NEW_DATA m{};
  m.Header.Cmd = CMD_ID_NEW_DATA;
  m.FourCharId = FCID("SSS2");
  // Differs from the default of 10, so the unchanged copy at the end shows that the message had no
  // effect.
  m.dbValue = DB_VALUE_U32(3);
  m.bValid = TRUE;
  EXPECT_FALSE(Handle(&m.Header));
  EXPECT_EQ(g_sHistorySettings.u8FullScreenSensitivity200kHz, 10);
}

}  // namespace
