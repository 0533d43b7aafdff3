// Track recording control on the navigation task's side: save names the
// track from the date and time (the last known ones when the clock is
// stale), empties the ring and its log and shows the note; a full table
// keeps the current track; stop discards it and clear keeps recording.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <utility>

#include "kernel/l_gen.h"
#include "kernel/l_mutex.h"
#include "nav/t_nav_actions.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_tick.h"
#include "nav/u_nav.h"
#include "nav/u_nav_track.h"
#include "navdata/t_nav_store.h"
#include "pelvar_test.h"
#include "system/h_database.h"

namespace {

constexpr U32 kWhen = 1213461120;  // 14 June 2008, 16:32 UTC

class TrackControl : public ::testing::Test {
 protected:
  void SetUp() override {
    base = pelvar_test_base();
    H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, 2);
    H_DATABASE_bUpdateEverythingU32(FCID("IDTM"), kWhen, 2, D_DATETIME, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    for (const auto& [id, v] : {std::pair{FCID("SITF"), (U32)F_24HOUR}, std::pair{FCID("SIDF"), (U32)F_MMDDYY},
                                std::pair{FCID("SLTZ"), 0u}, std::pair{FCID("SDST"), 0u}})
      H_DATABASE_bUpdateEverythingU32(id, v, 2, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    std::memset(s_Waypoint, 0, sizeof s_Waypoint);
    T_NAV_vInitTracksWaypointsRoutes();
    T_NAV_vSetTrackEnable(TRUE);
    {
      L_MUTEX_Hold hold(RES_NAV_DATA);
      T_NAV_NVRAM_vScanCurrentTrack(T_NAV_pGetCurrentTrack());
    }
    Record(3);
  }
  // n points through the ring and its log, as the tick adds them.
  void Record(int n) {
    L_MUTEX_Hold hold(RES_NAV_DATA);
    TRACK* t = T_NAV_pGetCurrentTrack();
    for (int i = 0; i < n; i++) {
      U16 first = (U16)(t->sHeader.u16FirstDelta + t->sHeader.u16Count - 1);
      if (first != 0xFFFF) first = (U16)(first % MAX_TRACK_DELTAS);
      U_NAV_vAddTrackPoint(t, POINT{1000 + 20 * (S32)t->sHeader.u16Count, 2000}, 100, FALSE);
      T_NAV_vAddCurrentTrackPointsToNVRAM(first);
    }
  }
  static U16 Count() { return T_NAV_pGetCurrentTrack()->sHeader.u16Count; }
  static std::string Note() {
    char text[256] = {};
    S32 n = 0;
    T_NAV_vGetNavUINote(text, sizeof text, &n);
    return text;
  }
  bool LogExists() const {
    struct stat st;
    return stat((base + "/cr_track/track.2").c_str(), &st) == 0;
  }
  std::string base;
};

TEST_F(TrackControl, SaveNamesTheTrackFromTheClockAndStartsANewOne) {
  ASSERT_TRUE(LogExists());
  T_NAV_vSaveCurrentTrack();
  const TRACK_HEADER* h = T_NAV_pGetTrackHeader(0);
  EXPECT_EQ(h->u16Count, 3);
  EXPECT_EQ(h->u32DateTime, kWhen);
  const std::string name = h->sName;
  EXPECT_EQ(name, "06/14/08 16:32");
  EXPECT_EQ(Note(), "Track " + name + " Saved");
  EXPECT_EQ(Count(), 0);
  EXPECT_FALSE(LogExists());
  EXPECT_TRUE(T_NAV_bTrackEnabled());

  // A stale clock still names and stamps the track with its last time: a
  // track stamped 0 would be collected as nobody's.
  Record(2);
  H_DATABASE_bUpdateEverythingU32(FCID("IDTM"), kWhen + 600, 2, D_DATETIME, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_vRelinquishOwnership(FCID("IDTM"));
  T_NAV_vSaveCurrentTrack();
  EXPECT_EQ(T_NAV_pGetTrackHeader(1)->u32DateTime, kWhen + 600);
  EXPECT_NE(std::string(T_NAV_pGetTrackHeader(1)->sName), "02");
}

TEST_F(TrackControl, AFullTableKeepsTheCurrentTrackAndItsLog) {
  for (int i = 0; i < MAX_TRACKS; i++) s_TrackHeader[i].u16Count = 1;
  T_NAV_vSaveCurrentTrack();
  EXPECT_EQ(Count(), 3);
  EXPECT_TRUE(LogExists());
  EXPECT_EQ(Note(), "");
}

TEST_F(TrackControl, StopDiscardsTheTrackAndClearKeepsRecording) {
  T_NAV_vClearCurrentTrack();
  EXPECT_EQ(Count(), 0);
  EXPECT_FALSE(LogExists());
  EXPECT_TRUE(T_NAV_bTrackEnabled());
  Record(2);
  T_NAV_vStopTrack();
  EXPECT_EQ(Count(), 0);
  EXPECT_FALSE(LogExists());
  EXPECT_FALSE(T_NAV_bTrackEnabled());
  EXPECT_EQ(Note(), "Track cleared");
  BOOLEAN b = TRUE;
  EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID("CTRE"), &b, nullptr, nullptr));
  EXPECT_FALSE(b);
  T_NAV_vStartTrack();
  EXPECT_TRUE(T_NAV_bTrackEnabled());
  EXPECT_EQ(Count(), 0);
  EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID("CTRE"), &b, nullptr, nullptr));
  EXPECT_TRUE(b);
}

}  // namespace
