// Setting profiles: loading and storage ids, switching writes only what
// differs, menu and non-menu changes follow into the current profile.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/db_msg.h"
#include "common/menu_priority.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "pelvar_task_test.h"
#include "pelvar_test.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "system/h_profile.h"

namespace {

// Fixture for the tests below, with two helpers that show which live settings a call wrote. A test
// points Watch at a mailbox, makes the call, then has Writes drain the mailbox into a list of ids
// and values. The profiles themselves are read through the pointers H_PROFILE hands out, where a
// setting is known by its pair index: sonar pair 11 is "SSS2", chart pair 8 is "SLAY". Profile
// numbers in the calls count from 0, while the storage ids count profiles from 1.
class Profile : public PelvarDatabaseTest {
 protected:
  // Subscribes a mailbox to every live sonar and chart setting for updates.
  static void Watch(MBOX mbox) {
    // The ids come from profile 0. "SDSC" sits in two sonar pairs and so is registered twice; the
    // tests that count messages change "SSS2" instead, which has one pair.
    for (int i = 0; i < SONAR_PROFILE_PAIRS; i++)
      H_DATABASE_bRegisterForDataWithConditions(H_PROFILE_pSonarProfile(0)->Settings[i].fcid, mbox, FALSE, FALSE,
                                                TRUE);
    for (int i = 0; i < CHART_PROFILE_PAIRS; i++)
      H_DATABASE_bRegisterForDataWithConditions(H_PROFILE_pChartProfile(0)->Settings[i].fcid, mbox, FALSE, FALSE,
                                                TRUE);
  }
  // Returns the writes in the order received and leaves the mailbox empty, so a second call shows
  // only what was written in between. The cast holds only while nothing but database updates is
  // sent to the watched mailbox.
  static std::vector<std::pair<FOURCHARID, U32>> Writes(MBOX mbox) {
    std::vector<std::pair<FOURCHARID, U32>> out;
    while (RTXCMSG* m = L_MBOX_Receive(mbox)) {
      auto* n = reinterpret_cast<MESSAGE_NEW_DATA*>(m);
      // Id and value are copied out first, because the message must not be read once it has been
      // handed to H_MEMORY_vDumpMail.
      out.push_back({n->FourCharId, n->dbValue.u32Val});
      H_MEMORY_vDumpMail(m);
    }
    return out;
  }
};

TEST_F(Profile, StorageIds) {
  // A chart storage id is 'S', the profile number plus 1, then the pair number plus 1 in two
  // digits: profile 2, pair 19 gives "S320". Pairs 8 and 9 check the step from "09" to "10".
  EXPECT_EQ(H_PROFILE_fcidChartStorage(0, 0), FCID("S101"));
  EXPECT_EQ(H_PROFILE_fcidChartStorage(0, 8), FCID("S109"));
  EXPECT_EQ(H_PROFILE_fcidChartStorage(0, 9), FCID("S110"));
  EXPECT_EQ(H_PROFILE_fcidChartStorage(2, 19), FCID("S320"));
  // Sonar numbers do not run straight through. Pairs 0 to 3 start at 21, pairs 4 and 5 take 58 and
  // 59, pair 6 goes on at 25, and pairs 27 and 28 take 47 and 49. From pair 29 the number is the
  // pair plus 21 again, so pair 36 gives 57. The samples sit on both sides of these jumps.
  const std::pair<int, FOURCHARID> sonar[] = {{0, FCID("S121")},  {3, FCID("S124")},  {4, FCID("S158")},
                                               {5, FCID("S159")},  {6, FCID("S125")},  {10, FCID("S129")},
                                               {11, FCID("S130")}, {20, FCID("S139")}, {26, FCID("S145")},
                                               {27, FCID("S147")}, {28, FCID("S149")}, {29, FCID("S150")},
                                               {36, FCID("S157")}};
  for (auto [pair, id] : sonar) EXPECT_EQ(H_PROFILE_fcidSonarStorage(0, pair), id) << pair;
  EXPECT_EQ(H_PROFILE_fcidSonarStorage(1, 0), FCID("S221"));
  // Only profiles 0 to 2 exist; a number past them yields id 0 rather than the id of some other
  // item.
  EXPECT_EQ(H_PROFILE_fcidSonarStorage(3, 0), 0u);
}

TEST_F(Profile, LoadingWithoutStorageGivesThreeDefaultProfiles) {
  // Until a load there is no current profile, shown as -1, and both switching and saving a value
  // are refused.
  EXPECT_EQ(H_PROFILE_nCurrentSonarProfile(), -1);
  EXPECT_FALSE(H_PROFILE_bUpdateSonarMenuSetting(1));
  EXPECT_FALSE(H_PROFILE_bSaveSonarNonMenuSetting(FCID("SSSS"), DB_VALUE_U32(1)));
  ASSERT_TRUE(H_PROFILE_bLoadChartProfile());
  ASSERT_TRUE(H_PROFILE_bLoadSonarProfile());
  EXPECT_EQ(H_PROFILE_nCurrentChartProfile(), 0);
  EXPECT_EQ(H_PROFILE_nCurrentSonarProfile(), 0);
  for (int p = 0; p < 3; p++) {
    const CHART_PROFILE_TYPE* c = H_PROFILE_pChartProfile(p);
    EXPECT_EQ(c->Settings[8].fcid, FCID("SLAY"));
    // "SLAY" and "SNOS" have defaults other than 0, so a load that merely cleared the pairs would
    // fail here.
    EXPECT_EQ(c->Settings[8].value.s32Val, -1);
    EXPECT_EQ(c->Settings[19].fcid, FCID("SNOS"));
    EXPECT_EQ(c->Settings[19].value.u32Val, 2u);
    EXPECT_EQ(c->Settings[0].value.u32Val, 0u);
    const SONAR_PROFILE_TYPE* s = H_PROFILE_pSonarProfile(p);
    EXPECT_EQ(s->Settings[11].fcid, FCID("SSS2"));
    // Pairs 27 and 28 carry the same id on purpose of this check: a search by id that stops at the
    // first match reaches only pair 27.
    EXPECT_EQ(s->Settings[27].fcid, FCID("SDSC"));
    EXPECT_EQ(s->Settings[28].fcid, FCID("SDSC"));
    EXPECT_EQ(s->Settings[11].value.u32Val, 0u);
  }
}

TEST_F(Profile, StoredProfilesAndCurrentNumberAreLoaded) {
  // Stored items must be in the database before the load, which is what reads them. "S230" splits
  // into profile index 1 and number 30, which is pair 11.
  H_DATABASE_bUpdateValueU32(FCID("S230"), 6, P_NORMAL);  // profile 2, pair 11 ("SSS2")
  H_DATABASE_bUpdateValueU32(FCID("S301"), 1, P_NORMAL);  // profile 3, chart pair 0
  // "SUPS" and "SUPC" hold the current sonar and chart profile, counted from 0, so 1 selects the
  // profile stored under "S2..".
  H_DATABASE_bUpdateValueU32(FCID("SUPS"), 1, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SUPC"), 7, P_NORMAL);  // out of range: profile 0
  H_PROFILE_bLoadSonarProfile();
  H_PROFILE_bLoadChartProfile();
  EXPECT_EQ(H_PROFILE_nCurrentSonarProfile(), 1);
  EXPECT_EQ(H_PROFILE_nCurrentChartProfile(), 0);
  EXPECT_EQ(H_PROFILE_pSonarProfile(1)->Settings[11].value.u32Val, 6u);
  EXPECT_EQ(H_PROFILE_pSonarProfile(0)->Settings[11].value.u32Val, 0u);
  EXPECT_EQ(H_PROFILE_pChartProfile(2)->Settings[0].value.u32Val, 1u);
}

TEST_F(Profile, SwitchWritesOnlyTheSettingsThatDiffer) {
  H_DATABASE_bUpdateValueU32(FCID("S230"), 6, P_NORMAL);
  // The chart layers as the chart task settles them at start, the value
  // every chart profile starts with.
  H_DATABASE_bUpdateValueU32(FCID("SLAY"), 0xFFFDFFFFu, P_NORMAL);
  H_PROFILE_bLoadSonarProfile();
  H_PROFILE_bLoadChartProfile();
  // Watching starts after both loads, so the mailbox holds only what the switches write.
  Watch(M_VIEW);
  ASSERT_TRUE(H_PROFILE_bUpdateSonarMenuSetting(1));
  auto w = Writes(M_VIEW);
  // Profile 1 differs from profile 0 in pair 11 alone, so one message is expected, not one for
  // each pair.
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].first, FCID("SSS2"));
  EXPECT_EQ(w[0].second, 6u);
  EXPECT_EQ(H_PROFILE_nCurrentSonarProfile(), 1);
  ASSERT_TRUE(H_PROFILE_bUpdateSonarMenuSetting(1));  // same profile: nothing to write
  EXPECT_TRUE(Writes(M_VIEW).empty());
  EXPECT_FALSE(H_PROFILE_bUpdateSonarMenuSetting(3));
  // Chart profile 2 has the same values as profile 0: the switch succeeds and still writes
  // nothing.
  ASSERT_TRUE(H_PROFILE_bUpdateChartMenuSetting(2));
  EXPECT_TRUE(Writes(M_VIEW).empty());
}

TEST_F(Profile, MenuAndNonMenuChangesFollowIntoTheCurrentProfile) {
  H_PROFILE_bLoadSonarProfile();
  H_PROFILE_bLoadChartProfile();
  // The menu number is mapped to a pair of the current profile, here profile 0. A number without a
  // row, such as 999, returns false.
  EXPECT_TRUE(H_PROFILE_bSaveSonarMenuSetting(MENU_SENSITIVITY, DB_VALUE_U32(7)));
  EXPECT_EQ(H_PROFILE_pSonarProfile(0)->Settings[11].value.u32Val, 7u);
  EXPECT_FALSE(H_PROFILE_bSaveSonarMenuSetting(999, DB_VALUE_U32(7)));
  // The first row of a priority wins: the side-view colours go to "SSSC".
  EXPECT_TRUE(H_PROFILE_bSaveSonarMenuSetting(MENU_SIDE_VIEW_SONAR_COLORS, DB_VALUE_U32(3)));
  EXPECT_EQ(H_PROFILE_pSonarProfile(0)->Settings[23].value.u32Val, 3u);
  // Pair 27 ("SDSC") staying 0 shows that the search ends at the first row found.
  EXPECT_EQ(H_PROFILE_pSonarProfile(0)->Settings[27].value.u32Val, 0u);
  EXPECT_TRUE(H_PROFILE_bSaveChartMenuSetting(MENU_AUTO_ZOOM, DB_VALUE_U32(1)));
  EXPECT_EQ(H_PROFILE_pChartProfile(0)->Settings[6].value.u32Val, 1u);
  EXPECT_FALSE(H_PROFILE_bSaveChartMenuSetting(MENU_SENSITIVITY, DB_VALUE_U32(1)));

  EXPECT_TRUE(H_PROFILE_bSaveSonarNonMenuSetting(FCID("SSMD"), DB_VALUE_U32(40)));
  EXPECT_EQ(H_PROFILE_pSonarProfile(0)->Settings[4].value.u32Val, 40u);
  EXPECT_TRUE(H_PROFILE_bSaveSonarNonMenuSetting(FCID("SDSC"), DB_VALUE_U32(2)));
  EXPECT_EQ(H_PROFILE_pSonarProfile(0)->Settings[27].value.u32Val, 2u);
  // An id that is in no pair still returns true, unlike an unknown menu number. True therefore
  // does not prove that a value was stored.
  EXPECT_TRUE(H_PROFILE_bSaveSonarNonMenuSetting(FCID("XXXX"), DB_VALUE_U32(2)));
  EXPECT_TRUE(H_PROFILE_bSaveChartNonMenuSetting(FCID("SLAY"), DB_VALUE_U32(0x55)));
  EXPECT_EQ(H_PROFILE_pChartProfile(0)->Settings[8].value.u32Val, 0x55u);
  EXPECT_EQ(H_PROFILE_pChartProfile(0)->Settings[4].value.u32Val, 0u);  // "SCTC" untouched

  // Saved profiles land in their storage items with priority 2.
  ASSERT_TRUE(H_PROFILE_bSaveSonarProfile());
  ASSERT_TRUE(H_PROFILE_bSaveChartProfile());
  U32 v = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("S130"), &v, nullptr, nullptr));
  EXPECT_EQ(v, 7u);
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("S109"), &v, nullptr, nullptr));
  EXPECT_EQ(v, 0x55u);
  // Storage of profile 2, pair 36: saving covers more than the current profile. As v still holds
  // 0x55 from the fetch before, the 0 must come from this item.
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("S357"), &v, nullptr, nullptr));
  EXPECT_EQ(v, 0u);
}

// Every menu item of the mapping, by the number the menu gives it, lands in
// the current profile's pair of the setting it edits (where a setting has
// two pairs, the first).
TEST_F(Profile, MenuItemsReachTheirSettings) {
  H_PROFILE_bLoadSonarProfile();
  H_PROFILE_bLoadChartProfile();
  const std::pair<MENU_PRIORITY, const char*> chart[] = {
      {MENU_WAYPOINT_DECLUTTERING, "SNWD"}, {MENU_CONT_NAV_MODE, "SNCM"},      {MENU_LAT_LON_GRID, "SCLG"},
      {MENU_SPOT_SOUNDINGS, "SCSS"},        {MENU_CHART_ORIENTATION, "SCOR"},  {MENU_NORTH_REFERENCE, "SUHD"},
      {MENU_MAP_DATUM, "SDTM"},             {MENU_COURSE_PROJECTION_LINE, "SCCP"},
      {MENU_NAVAIDS_ON_BIRDS_EYE_VIEW, "SCSN"}, {MENU_CHART_DETAIL_LEVEL, "SCDL"}, {MENU_MAP_BORDERS, "SCMB"},
      {MENU_GRID_ROTATION, "SNGA"},         {MENU_SHADED_DEPTH, "SCSD"},       {MENU_NORTH_UP_INDICATOR, "SNUP"},
      {MENU_AUTO_ZOOM, "SAZM"},             {MENU_AUTO_RANGE, "SARS"},         {MENU_VESSEL_OFFSET, "SVOS"},
      {MENU_OFFSET_SPEED, "SNOS"}};
  const std::pair<MENU_PRIORITY, const char*> sonar[] = {
      {MENU_SONAR_TVG_SELECT, "YTVG"},      {MENU_FK_NAVIGATION, "SSIN"},          {MENU_SONAR_BOTTOM_LOCK_ZOOM, "SSBL"},
      {MENU_NOISE_FILTER, "YSNF"},          {MENU_PING_RATE, "SRPS"},              {MENU_FISHMARK, "YSFI"},
      {MENU_FISHMARK_SENSITIVITY, "YSFS"},  {MENU_UNITS_DEPTH, "YUDP"},            {MENU_SONAR_SPEED, "SSSP"},
      {MENU_SENSITIVITY, "SSS2"},           {MENU_QUAD_LAYOUT, "SSQL"},            {MENU_BOTTOM_VIEW_XPRESS, "SSBV"},
      {MENU_ZOOM_WIDTH_WINDOW, "SSZW"},     {MENU_DEPTH_LINES, "SSDL"},            {MENU_SURFACE_CLUTTER, "SSCL"},
      {MENU_SONAR_COLORS, "SSPL"},          {MENU_SIDEBEAM_VIEW, "SSWV"},          {MENU_SIDESCAN_SENSITIVITY, "SSSS"},
      {MENU_SIDESCAN_SENSITIVITY_CHART_PLUS_FK_VIEW, "SSSS"}, {MENU_SIDE_VIEW_SONAR_COLORS, "SSSC"},
      {MENU_PLUMBSCAN_SENSITIVITY, "SDSS"}, {MENU_83KHZ_SENSITIVITY, "SSS8"},      {MENU_455KHZ_QB_SENSITIVITY, "SSS4"},
      {MENU_RTS_WINDOW, "SSRW"},            {MENU_SIDEBEAM_RANGE, "YSSR"},         {MENU_LOWER_DEPTH, "YSLD"},
      {MENU_DEPTH_OFFSET, "YDPO"},          {MENU_UPPER_DEPTH, "SSUD"},            {MENU_SONAR_ZOOM, "SSBR"},
      {MENU_MAX_DEPTH_TO_PING, "YSMD"},     {MENU_WATER_TYPE, "YSWA"}};
  // Finds the first pair with the id, the same one a save writes. The memcpy relies on ids keeping
  // their four letters in memory order. 0xDEAD marks an id not found and cannot equal an expected
  // value, as those run from 101 to 149.
  auto valueOf = [](const FCID_DB_PAIR* pairs, int n, const char* id) -> U32 {
    FOURCHARID fcid = 0;
    std::memcpy(&fcid, id, 4);
    for (int i = 0; i < n; i++)
      if (pairs[i].fcid == fcid) return pairs[i].value.u32Val;
    return 0xDEAD;
  };
  // Counts up across both lists, so each item saves a value of its own. The two menu items that
  // share "SSSS" are thus told apart: the second must replace the value of the first.
  U32 v = 100;
  for (auto [prio, id] : chart) {
    ASSERT_TRUE(H_PROFILE_bSaveChartMenuSetting(prio, DB_VALUE_U32(++v))) << id;
    EXPECT_EQ(valueOf(H_PROFILE_pChartProfile(0)->Settings, CHART_PROFILE_PAIRS, id), v) << id;
    // A chart item must be unknown to the sonar mapping, and the other way round in the next loop.
    EXPECT_FALSE(H_PROFILE_bSaveSonarMenuSetting(prio, DB_VALUE_U32(1))) << id;
  }
  for (auto [prio, id] : sonar) {
    ASSERT_TRUE(H_PROFILE_bSaveSonarMenuSetting(prio, DB_VALUE_U32(++v))) << id;
    EXPECT_EQ(valueOf(H_PROFILE_pSonarProfile(0)->Settings, SONAR_PROFILE_PAIRS, id), v) << id;
    EXPECT_FALSE(H_PROFILE_bSaveChartMenuSetting(prio, DB_VALUE_U32(1))) << id;
  }
  EXPECT_FALSE(H_PROFILE_bSaveSonarMenuSetting(MENU_RESTORE_FACTORY_DEFAULTS, DB_VALUE_U32(1)));
}

TEST_F(Profile, RestoreResetAndDefaultsFromLiveValues) {
  H_PROFILE_bLoadSonarProfile();
  H_PROFILE_bSaveSonarMenuSetting(MENU_SENSITIVITY, DB_VALUE_U32(9));
  Watch(M_INFO);
  // Restoring goes from the profile to the live settings. The save above changed only the profile,
  // so "SSS2" is the one live value that has to be written.
  ASSERT_TRUE(H_PROFILE_bRestoreSonarMenuSetting());
  auto w = Writes(M_INFO);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].first, FCID("SSS2"));
  EXPECT_EQ(w[0].second, 9u);
  // Resetting goes the other way: the defaults replace the profile's values, and the 9 is lost.
  ASSERT_TRUE(H_PROFILE_bResetSonarMenuSetting());
  EXPECT_EQ(H_PROFILE_pSonarProfile(0)->Settings[11].value.u32Val, 0u);
  // Live values become the defaults.
  H_DATABASE_bUpdateValueU32(FCID("SSS2"), 4, P_NORMAL);
  H_PROFILE_vSetSonarDefaultValue();
  H_PROFILE_bResetSonarMenuSetting();
  // Profile 2 is read although profile 0 is current: a reset reaches the other profiles too.
  EXPECT_EQ(H_PROFILE_pSonarProfile(2)->Settings[11].value.u32Val, 4u);
  H_DATABASE_bUpdateValueU32(FCID("SCTC"), 5, P_NORMAL);  // chart pair 4
  H_DATABASE_bUpdateValueU32(FCID("SCLG"), 6, P_NORMAL);  // chart pair 2
  H_DATABASE_bUpdateValueU32(FCID("SNWD"), 7, P_NORMAL);  // chart pair 0
  // Takes over the live value of pair 4 but not of pair 2, which is why pair 2 still loads as 0
  // below. The load shows the new defaults because this test stores no chart items.
  H_PROFILE_vSetChartLayerDefaultValue();
  H_PROFILE_bLoadChartProfile();
  EXPECT_EQ(H_PROFILE_pChartProfile(0)->Settings[4].value.u32Val, 5u);
  EXPECT_EQ(H_PROFILE_pChartProfile(0)->Settings[2].value.u32Val, 0u);
  // Together these two calls take in pairs 2 and 0. The reset has to follow them, as it is what
  // copies the defaults into the profiles.
  H_PROFILE_vSetChartDefaultValue();
  H_PROFILE_vSetNavDefaultValue();
  H_PROFILE_bResetChartMenuSetting();
  EXPECT_EQ(H_PROFILE_pChartProfile(1)->Settings[2].value.u32Val, 6u);
  EXPECT_EQ(H_PROFILE_pChartProfile(1)->Settings[0].value.u32Val, 7u);
  EXPECT_EQ(H_PROFILE_pChartProfile(1)->Settings[8].value.s32Val, -1);  // "SLAY" absent: default kept
}

}  // namespace
