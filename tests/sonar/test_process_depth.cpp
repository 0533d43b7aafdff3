// The best depth across beams: the choice among the 200 kHz, low-frequency
// and short-transmit readings by their streaks, the water type and the
// lower range; its publication as "IDEP"; and redraws that must not move
// the streaks.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "common/datadict.h"
#include "pelvar_task_test.h"
#include "graphics/u_view.h"
#include "sonar/t_n_process.h"
#include "system/h_database.h"
#include "system/u_convert.h"
#include "ui/s_depthalarm.h"

namespace {

class BestDepth : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    T_N_PROCESS_vInitBestDepth();
    Settings(1, WATER_FRESH, 0.0f);
    g_ProcessSettings.u32SystemState = STATE_NORMAL_RUN;
    g_ProcessSettings.fDepthAlarm = 0.0f;
    g_u32SpeedOfSoundInWater = 1463;
  }
  void TearDown() override {
    g_u32SpeedOfSoundInWater = 1463;
    PelvarDatabaseTest::TearDown();
  }
  static void Settings(BEAM sel, U32 water, float lower, S32 view = 0) {
    g_ProcessSettings.BeamSelected = sel;
    g_ProcessSettings.u32WaterType = water;
    g_ProcessSettings.fLowerDepth = lower;
    g_ProcessSettings.CurrentView = view;
  }
  static float Idep(BOOLEAN* pbValid = nullptr, DB_ATTRIBUTES* pExtra = nullptr) {
    float v = -1.0f;
    H_DATABASE_bFetchFloat(FCID("IDEP"), &v, pbValid, pExtra);
    return v;
  }
};

struct Reading {
  float f200, fLF, fST;
  float expected;
};

// Runs the readings in order, each a selection, and checks each result.
void RunReadings(const char* name, const std::vector<Reading>& readings) {
  int k = 0;
  for (const Reading& r : readings) {
    EXPECT_FLOAT_EQ(T_N_PROCESS_fSelectBestDepthInMeters(r.f200, r.fLF, r.fST), r.expected) << name << ", selection " << k;
    k++;
  }
}

std::vector<Reading> Repeat(Reading r, int n) { return std::vector<Reading>(static_cast<size_t>(n), r); }

std::vector<Reading> Join(std::initializer_list<std::vector<Reading>> parts) {
  std::vector<Reading> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

}  // namespace

TEST_F(BestDepth, ChoiceByWaterStreaksAndLowerRange) {
  struct Case {
    const char* name;
    U32 water;
    float lower;
    std::vector<Reading> readings;
  };
  const std::vector<Case> cases = {
      // no short-transmit reading for eight selections: only the short
      // transmit's presence is adjusted, the others count whenever above 0
      {"fresh, no short transmit", WATER_FRESH, 0.0f,
       Join({Repeat({30, 0, 0, 30}, 9), Repeat({0, 160, 0, 160}, 2), Repeat({0, 100, 0, 0}, 2),
             Repeat({30, 32, 0, 30}, 2), Repeat({180, 200, 0, 200}, 1)})},
      // the low-frequency depth when the lower range is above 350 m
      {"fresh, deep lower range", WATER_FRESH, 400.0f, Join({Repeat({0, 0, 0, 0}, 8), Repeat({30, 32, 0, 32}, 2)})},
      // dual readings in salt deep water: within 10 % the 200 kHz depth, else
      // the 200 kHz depth while the low frequency is above the 150 m line
      {"salt deep", WATER_SALT_DEEP, 0.0f,
       Join({Repeat({0, 0, 0, 0}, 8), Repeat({30, 32, 0, 30}, 1), Repeat({30, 34, 0, 30}, 1),
             Repeat({100, 160, 0, 160}, 1), Repeat({160, 170, 0, 170}, 1), Repeat({0, 40, 0, 40}, 1)})},
      // a short-transmit reading of at most 6 m wins over both beams; one of
      // 7 m is invalid and never chosen
      {"short transmit", WATER_FRESH, 0.0f,
       Join({Repeat({30, 0, 3, 3}, 6), Repeat({30, 160, 3, 3}, 2), Repeat({30, 0, 7, 30}, 1)})},
  };
  for (const Case& c : cases) {
    T_N_PROCESS_vInitBestDepth();
    Settings(4, c.water, c.lower);
    RunReadings(c.name, c.readings);
  }
}

TEST_F(BestDepth, StreakCountersFollowTheReadings) {
  // six short-transmit readings make it trusted: the other beams are absent
  for (int i = 0; i < 6; i++) T_N_PROCESS_fSelectBestDepthInMeters(30, 0, 3);
  BEAM_DEPTH_HISTORY h = T_N_PROCESS_sBeamDepthHistory();
  EXPECT_EQ(h.u32ShortTxBeamValidCnt, 6u);
  EXPECT_EQ(h.u32HFBeamValidCnt, 6u);
  EXPECT_EQ(h.u32LFBeamInValidCnt, 6u);
  EXPECT_EQ(h.LastChosenBeam, 1);
  // a 200 kHz reading deeper than 150 m leaves its counters alone in dual
  // selection, and counts when beam 1 is selected outside the dual view
  Settings(4, WATER_FRESH, 0.0f);
  T_N_PROCESS_fSelectBestDepthInMeters(160, 0, 0);
  EXPECT_EQ(T_N_PROCESS_sBeamDepthHistory().u32HFBeamValidCnt, 6u);
  Settings(1, WATER_FRESH, 0.0f, SONAR_DUAL_BEAM_VIEW_PRIORITY);
  T_N_PROCESS_fSelectBestDepthInMeters(160, 0, 0);
  EXPECT_EQ(T_N_PROCESS_sBeamDepthHistory().u32HFBeamValidCnt, 6u);
  Settings(1, WATER_FRESH, 0.0f);
  T_N_PROCESS_fSelectBestDepthInMeters(160, 0, 0);
  h = T_N_PROCESS_sBeamDepthHistory();
  EXPECT_EQ(h.u32HFBeamValidCnt, 7u);
  EXPECT_EQ(h.u32HFBeamInValidCnt, 0u);
  EXPECT_EQ(h.u32ShortTxBeamInValidCnt, 3u);
  // no 200 kHz reading
  T_N_PROCESS_fSelectBestDepthInMeters(0, 0, 0);
  h = T_N_PROCESS_sBeamDepthHistory();
  EXPECT_EQ(h.u32HFBeamValidCnt, 0u);
  EXPECT_EQ(h.u32HFBeamInValidCnt, 1u);
}

TEST_F(BestDepth, SampleFormConvertsBothWays) {
  g_u32SpeedOfSoundInWater = 1500;
  // 1000 samples of 200 kHz depth at 1500 m/s: 19.5 m, and 1000 samples back
  EXPECT_EQ(T_N_PROCESS_u32SelectBestDepthInSamples(1000, 0), 1000u);
  EXPECT_EQ(T_N_PROCESS_sBeamDepthHistory().u32HFBeamValidCnt, 1u);
  EXPECT_FLOAT_EQ(T_N_PROCESS_fSelectBestDepthInMeters(1000 * 26 * (1500 * 0.0000005f), 0, 0), 19.5f);
  EXPECT_EQ(T_N_PROCESS_u32PeekBestDepthInSamples(1000, 0), 1000u);
  EXPECT_EQ(T_N_PROCESS_u32PeekBestDepthInSamples(0, 0), 0u);
}

// A redraw of the stored columns asks for the depth of each; the streaks
// that decide which beam the unit publishes must not move.
TEST_F(BestDepth, RedrawsLeaveTheStreaksAlone) {
  Settings(4, WATER_FRESH, 0.0f);
  // shallow water: the short transmit, then the 200 kHz beam trusted
  for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(T_N_PROCESS_fSelectBestDepthInMeters(30, 0, 3), 3.0f);
  const BEAM_DEPTH_HISTORY before = T_N_PROCESS_sBeamDepthHistory();
  // 600 columns redrawn, each with only a deep low-frequency depth
  const U32 deep = 8000;  // about 152 m at 1463 m/s
  for (int i = 0; i < 600; i++) EXPECT_GT(T_N_PROCESS_u32PeekBestDepthInSamples(0, deep), 7900u);
  const BEAM_DEPTH_HISTORY after = T_N_PROCESS_sBeamDepthHistory();
  EXPECT_EQ(after.u32HFBeamValidCnt, before.u32HFBeamValidCnt);
  EXPECT_EQ(after.u32HFBeamInValidCnt, before.u32HFBeamInValidCnt);
  EXPECT_EQ(after.u32LFBeamValidCnt, before.u32LFBeamValidCnt);
  EXPECT_EQ(after.u32LFBeamInValidCnt, before.u32LFBeamInValidCnt);
  EXPECT_EQ(after.u32ShortTxBeamValidCnt, before.u32ShortTxBeamValidCnt);
  // the next ping still trusts the 200 kHz beam: the redraw did not make
  // the unit publish the low-frequency depth
  EXPECT_FLOAT_EQ(T_N_PROCESS_fSelectBestDepthInMeters(30, 160, 0), 30.0f);
}

TEST_F(BestDepth, TheProcessingTasksChoiceReadsTheDepthItems) {
  auto put = [](const char(&id)[5], float v, U32 timeout = DB_TIMEOUT_NEVER) {
    H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_NORMAL, D_DEPTH, nullptr, timeout);
  };
  put("IDE2", 12.0f);
  put("IDE8", 160.0f);
  // beam 1: a usable low-frequency depth counts
  Settings(1, WATER_FRESH, 0.0f);
  EXPECT_FLOAT_EQ(fSelectBestDepth(), 12.0f);
  Settings(1, WATER_FRESH, 400.0f);
  EXPECT_FLOAT_EQ(fSelectBestDepth(), 160.0f);
  // short transmit only: its value as it stands
  put("IDES", 2.5f);
  Settings(BEAM_NONE, WATER_FRESH, 0.0f);
  EXPECT_FLOAT_EQ(fSelectBestDepth(), 2.5f);
  // a depth item that is gone counts as no depth
  H_DATABASE_vDeleteEntry(FCID("IDES"));
  H_DATABASE_vDeleteEntry(FCID("IDE2"));
  T_N_PROCESS_vInitBestDepth();
  Settings(2, WATER_FRESH, 0.0f);
  EXPECT_FLOAT_EQ(fSelectBestDepth(), 160.0f);
}

TEST_F(BestDepth, PublishesAtMostEveryQuarterSecondWithItsTimeOut) {
  using Clock = std::chrono::steady_clock;
  const auto t0 = Clock::now();
  auto ms = [&t0] { return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count()); };
  // each publish happened inside one update call: between the time read
  // just before it and the time read once the new value was seen
  struct Seen { int before, after; };
  std::vector<Seen> changes;
  float last = -1.0f;
  for (int i = 1; ms() < 1300; i++) {
    const int before = ms();
    T_N_PROCESS_vUpdateDepthInDatabase(10.0f + 0.01f * i);
    const float now = Idep();
    if (now != last) {
      changes.push_back({before, ms()});
      last = now;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_GE(changes.size(), 4u);
  EXPECT_LE(changes.size(), 6u);
  // A loaded machine may see a publish late but never two closer than a
  // quarter second. The unit's millisecond clock and this one each cut to
  // whole milliseconds: a gap of 250 on one may read 249 on the other.
  for (size_t k = 1; k < changes.size(); k++) EXPECT_GE(changes[k].after - changes[k - 1].before, 249) << k;
  BOOLEAN bValid = FALSE;
  DB_ATTRIBUTES extra{};
  Idep(&bValid, &extra);
  EXPECT_TRUE(bValid);
  EXPECT_EQ(extra.u32TimeOut, 6u);
  EXPECT_EQ(extra.DataType, D_DEPTH);
  EXPECT_NEAR(T_N_PROCESS_fCurrentDepth(), last, 0.001f);
}

TEST_F(BestDepth, PlaybackHasNoTimeOutAndZeroPublishesNothing) {
  g_ProcessSettings.u32SystemState = STATE_PLAYBACK;
  T_N_PROCESS_vUpdateDepthInDatabase(0.0f);
  EXPECT_FALSE(H_DATABASE_bFetch(FCID("IDEP"), nullptr, nullptr, nullptr));
  // in playback a depth of 0 keeps the time stamp old: the next one goes out at once
  T_N_PROCESS_vUpdateDepthInDatabase(8.0f);
  DB_ATTRIBUTES extra{};
  EXPECT_FLOAT_EQ(Idep(nullptr, &extra), 8.0f);
  EXPECT_EQ(extra.u32TimeOut, DB_TIMEOUT_NEVER);
  // live, a depth of 0 renews the time stamp: the next one waits
  T_N_PROCESS_vInitBestDepth();
  g_ProcessSettings.u32SystemState = STATE_NORMAL_RUN;
  T_N_PROCESS_vUpdateDepthInDatabase(-1.0f);
  T_N_PROCESS_vUpdateDepthInDatabase(9.0f);
  EXPECT_FLOAT_EQ(Idep(), 8.0f);
  std::this_thread::sleep_for(std::chrono::milliseconds(260));
  T_N_PROCESS_vUpdateDepthInDatabase(9.0f);
  EXPECT_FLOAT_EQ(Idep(), 9.0f);
}

TEST_F(BestDepth, ThePublishedDepthDrivesTheShallowAlarm) {
  g_ProcessSettings.fDepthAlarm = 3.0f;
  T_N_PROCESS_vUpdateDepthInDatabase(2.5f);
  EXPECT_EQ(S_DEPTHALARM_eState(DEPTH_SOURCE_LOCAL_DEPTH), DEPTH_ALARM_ACTIVE);
  std::this_thread::sleep_for(std::chrono::milliseconds(260));
  g_ProcessSettings.fDepthAlarm = 0.0f;
  T_N_PROCESS_vUpdateDepthInDatabase(2.5f);
  EXPECT_EQ(S_DEPTHALARM_eState(DEPTH_SOURCE_LOCAL_DEPTH), DEPTH_ALARM_CLEARED);
}

// The processing task and the history's redraws select at once.
TEST_F(BestDepth, SelectionsFromTwoThreadsKeepTheStreaksWhole) {
  std::thread redraw([] {
    for (int i = 0; i < 20000; i++) T_N_PROCESS_u32PeekBestDepthInSamples(600, 0);
  });
  for (int i = 0; i < 20000; i++) T_N_PROCESS_fSelectBestDepthInMeters(30, 0, 0);
  redraw.join();
  EXPECT_EQ(T_N_PROCESS_sBeamDepthHistory().u32HFBeamValidCnt, 20000u);
}
