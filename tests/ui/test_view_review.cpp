// The review view's playback controls: the speed list offered for each
// playback mode, the selector's choice ("CPSM") and the playback mode
// ("CPSP") kept in step, the mode bar's icons; and the same through the
// running view task's notices.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "common/datadict.h"
#include "graphics/g_icons.h"
#include "ui/t_view.h"
#include "ui/t_view_review.h"
#include "kernel/l_mbox.h"
#include "pelvar_test.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "graphics/view_test.h"

namespace review_test {

void SetModes(U32 cpsp, U32 cpsm) {
  H_DATABASE_bUpdateEverythingU32(FCID("CPSP"), cpsp, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID("CPSM"), cpsm, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

U32 Item(const char (&id)[5]) {
  U32 v = 0;
  H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
  return v;
}

template <typename F>
bool WithinMs(F f, int ms) {
  for (int i = 0; i < ms / 5; i++) {
    if (f()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return f();
}

}  // namespace review_test

using review_test::Item;
using review_test::SetModes;

TEST(ReviewPlayback, SpeedListFollowsTheMode) {
  const PLAYBACK_SPEED_MENU expected[17] = {
      PLAYBACK_MENU_FULL,   PLAYBACK_MENU_NO_REW, PLAYBACK_MENU_FULL, PLAYBACK_MENU_FULL,     PLAYBACK_MENU_FULL,
      PLAYBACK_MENU_FULL,   PLAYBACK_MENU_FULL,   PLAYBACK_MENU_FULL, PLAYBACK_MENU_FULL,     PLAYBACK_MENU_FULL,
      PLAYBACK_MENU_FULL,   PLAYBACK_MENU_NO_FWD, PLAYBACK_MENU_END_FILL, PLAYBACK_MENU_FULL, PLAYBACK_MENU_FULL,
      PLAYBACK_MENU_NO_REW, PLAYBACK_MENU_NO_FWD};
  for (U32 mode = 0; mode <= 16; mode++) EXPECT_EQ(T_VIEW_ePlaybackSpeedMenuFor(mode), expected[mode]) << mode;
}

// Each row: "CPSP" and "CPSM" before, which of them changed, and both after.
TEST(ReviewPlayback, ChoiceAndModeKeptInStep) {
  struct Row {
    U32 cpsp, cpsm;
    bool bCPSP, bCPSM;
    U32 cpspAfter, cpsmAfter;
  };
  const Row rows[] = {
      {8, 8, true, true, 8, 8},      // the same: nothing
      {8, 10, false, true, 10, 10},  // the user chose 4x forward
      {8, 2, false, true, 2, 2},     // 4x reverse
      {8, 1, false, true, 1, 1},     // the beginning
      {8, 11, false, true, 11, 11},  // the end
      {8, 6, false, true, 6, 6},     // pause
      {15, 6, false, true, 15, 6},   // pause over the pause at the beginning: kept
      {16, 6, false, true, 16, 6},   // and at the end
      {8, 0, false, true, 8, 0},     // no choice
      {8, 12, false, true, 8, 12},   // not a choice the selector offers
      {8, 13, false, true, 8, 13},
      {9, 8, true, false, 9, 9},     // a new mode shows as the choice
      {1, 8, true, false, 1, 1},
      {11, 8, true, false, 11, 11},
      {15, 8, true, false, 15, 6},   // paused at the beginning shows as pause
      {16, 10, true, false, 16, 6},  // and at the end
      {12, 10, true, false, 12, 10}, // end fill, stop, record: left alone
      {13, 10, true, false, 13, 10},
      {14, 10, true, false, 14, 10},
  };
  pelvar_test_base();
  H_DATABASE_vInit();
  for (const Row& r : rows) {
    SetModes(r.cpsp, r.cpsm);
    T_VIEW_vUpdatePlaybackSpeedState(r.bCPSP ? TRUE : FALSE, r.bCPSM ? TRUE : FALSE);
    EXPECT_EQ(Item("CPSP"), r.cpspAfter) << r.cpsp << " " << r.cpsm;
    EXPECT_EQ(Item("CPSM"), r.cpsmAfter) << r.cpsp << " " << r.cpsm;
  }
}

// Keys overtake ordinary mail: a key that steps the mode right after
// playback started is handled before the notice of the choice the view wrote
// to follow the start. That notice is the view's own, not the user's choice,
// and leaves the stepped mode alone; a choice the user makes still sets it.
TEST(ReviewPlayback, TheViewsOwnChoiceComingBackLateKeepsAKeysStep) {
  pelvar_test_base();
  H_DATABASE_vInit();
  SetModes(PLAYBACK_MODE_FORWARD, PLAYBACK_MODE_PAUSED);
  T_VIEW_vUpdatePlaybackSpeedState(TRUE, FALSE);
  ASSERT_EQ(Item("CPSM"), PLAYBACK_MODE_FORWARD);
  ASSERT_TRUE(T_VIEW_bUpdatePlaybackMode(CURSOR_EAST));
  ASSERT_EQ(Item("CPSP"), PLAYBACK_MODE_2XFORWARD);
  T_VIEW_vPlaybackChoiceNotice(PLAYBACK_MODE_FORWARD);
  EXPECT_EQ(Item("CPSP"), PLAYBACK_MODE_2XFORWARD);
  // The step's own notice makes it the choice.
  T_VIEW_vUpdatePlaybackSpeedState(TRUE, FALSE);
  EXPECT_EQ(Item("CPSM"), PLAYBACK_MODE_2XFORWARD);
  T_VIEW_vPlaybackChoiceNotice(PLAYBACK_MODE_2XFORWARD);
  EXPECT_EQ(Item("CPSP"), PLAYBACK_MODE_2XFORWARD);
  // The user's choices, the first right after the view's own.
  for (U32 choice : {PLAYBACK_MODE_4XREVERSE, PLAYBACK_MODE_FORWARD}) {
    H_DATABASE_bUpdateValueU32(FCID("CPSM"), choice, P_NORMAL);
    T_VIEW_vPlaybackChoiceNotice(choice);
    EXPECT_EQ(Item("CPSP"), choice);
  }
}

TEST(ReviewPlayback, ModeBarMarksTheMode) {
  const ICON* const inactive[PROGRESS_ICON_COUNT] = {
      &rew_inactive_icon,   &playrev_inactive_icon, &playrewslow_inactive_icon, &pause_inactive_icon,
      &playslow_inactive_icon, &play_inactive_icon, &ffw_inactive_icon,         &rec_inactive_icon,
      &stop_inactive_icon};
  struct Row {
    U32 mode;
    int position;  // -1: none active
    const ICON* active;
  };
  const Row rows[] = {{1, -1, nullptr},
                      {2, 0, &rew2_active_icon},
                      {3, 0, &rew1_active_icon},
                      {4, 1, &playrev_active_icon},
                      {5, 2, &playrewslow_active_icon},
                      {6, 3, &pause_active_icon},
                      {7, 4, &playslow_active_icon},
                      {8, 5, &play_active_icon},
                      {9, 6, &ffw1_active_icon},
                      {10, 6, &ffw2_active_icon},
                      {11, -1, nullptr},
                      {12, 3, &pause_active_icon},
                      {13, 8, &stop_active_icon},
                      {14, 7, &rec_active_icon}};
  for (const Row& r : rows) {
    T_VIEW_vUpdateProgressIcons(r.mode);
    const ICON* const* icons = T_VIEW_ppProgressIcons();
    for (int i = 0; i < PROGRESS_ICON_COUNT; i++)
      EXPECT_EQ(icons[i], i == r.position ? r.active : inactive[i]) << "mode " << r.mode << " position " << i;
  }
  // Paused at the beginning: nothing further back; at the end: nothing further on.
  T_VIEW_vUpdateProgressIcons(15);
  const ICON* const* icons = T_VIEW_ppProgressIcons();
  EXPECT_EQ(icons[0], &rew_notavail_icon);
  EXPECT_EQ(icons[1], &playrev_notavail_icon);
  EXPECT_EQ(icons[2], &playrewslow_notavail_icon);
  EXPECT_EQ(icons[3], &pause_active_icon);
  EXPECT_EQ(icons[5], &play_inactive_icon);
  T_VIEW_vUpdateProgressIcons(16);
  EXPECT_EQ(icons[0], &rew_inactive_icon);
  EXPECT_EQ(icons[3], &pause_active_icon);
  EXPECT_EQ(icons[4], &playslow_notavail_icon);
  EXPECT_EQ(icons[5], &play_notavail_icon);
  EXPECT_EQ(icons[6], &ffw_notavail_icon);
}

// The running view task follows both items: the playback side's modes
// reach the selector, the selector's choice reaches the playback side.
TEST(ReviewPlayback, ViewTaskKeepsChoiceAndModeInStep) {
  ASSERT_TRUE(view_test_start_task());
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  std::memset(m, 0, sizeof *m);
  m->Cmd = CMD_ID_RUN_SYSTEM;
  ASSERT_EQ(L_MBOX_Send(M_VIEW, m, 3, 0), 0);
  ASSERT_TRUE(review_test::WithinMs([] { return Item("CPSP") == PLAYBACK_MODE_STOP; }, 10000));
  ASSERT_TRUE(review_test::WithinMs([] { return Item("CPSM") == PLAYBACK_MODE_PAUSED; }, 10000));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  H_DATABASE_bUpdateValueU32(FCID("CPSP"), PLAYBACK_MODE_FORWARD, P_NORMAL);
  EXPECT_TRUE(review_test::WithinMs([] { return Item("CPSM") == PLAYBACK_MODE_FORWARD; }, 10000));
  H_DATABASE_bUpdateValueU32(FCID("CPSM"), PLAYBACK_MODE_4XREVERSE, P_NORMAL);
  EXPECT_TRUE(review_test::WithinMs([] { return Item("CPSP") == PLAYBACK_MODE_4XREVERSE; }, 10000));
  // The reverse reaches the beginning: the choice shows pause, the list has
  // no reverse; choosing pause there keeps the pause at the beginning.
  H_DATABASE_bUpdateValueU32(FCID("CPSP"), PLAYBACK_MODE_PAUSED_BEGIN, P_NORMAL);
  EXPECT_TRUE(review_test::WithinMs([] { return Item("CPSM") == PLAYBACK_MODE_PAUSED; }, 10000));
  EXPECT_TRUE(review_test::WithinMs([] { return T_VIEW_ePlaybackSpeedMenu() == PLAYBACK_MENU_NO_REW; }, 10000));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(Item("CPSP"), PLAYBACK_MODE_PAUSED_BEGIN);
  H_DATABASE_bUpdateValueU32(FCID("CPSM"), PLAYBACK_MODE_4XFORWARD, P_NORMAL);
  EXPECT_TRUE(review_test::WithinMs([] { return Item("CPSP") == PLAYBACK_MODE_4XFORWARD; }, 10000));
  EXPECT_TRUE(review_test::WithinMs([] { return T_VIEW_ePlaybackSpeedMenu() == PLAYBACK_MENU_FULL; }, 10000));
}
