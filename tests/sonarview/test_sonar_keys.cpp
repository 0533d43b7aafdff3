// The sonar view keys: the cursor's first press and its moves, the
// dividers it skips, the zoom keys and the rows of an enhance dialog.
#include <gtest/gtest.h>

#include "kernel/l_gen.h"
#include "kernel/l_sema.h"
#include "sonarview/sonar_cursor_test.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_cursor.h"
#include "sonarview/t_n_history_enhance.h"
#include "sonarview/t_n_history_keys.h"
#include "sonarview/t_n_history_views.h"

namespace {

U32 U32Of(const char (&id)[5]) {
  U32 v = 0xDEADBEEF;
  H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
  return v;
}

bool Signalled(SEMA s) { return L_SEMA_WaitTicks(s, 0) == 0; }

// Which tone the last key gave: "accept", "refuse", "none" (or both).
std::string Tone() {
  const bool good = Signalled(SEMA_KEYCLICK_GOOD), bad = Signalled(SEMA_KEYCLICK_BAD);
  return good && bad ? "both" : good ? "accept" : bad ? "refuse" : "none";
}

MSG_KEY_CHANGE Key(U32 key, CURSOR_POSITION dir = CURSOR_UP, U32 count = 1) {
  MSG_KEY_CHANGE m{};
  m.key = key;
  m.state = KEY_DOWN;
  m.count = count;
  m.cursor = dir;
  return m;
}

class SonarKeys : public SonarCursorTest {
 protected:
  void SetUp() override {
    SonarCursorTest::SetUp();
    Tone();
  }
  static void Press(const MSG_KEY_CHANGE& m) { vHandleKeys(&m); }
};

}  // namespace

TEST(SonarKeyDividers, MovesSkipTheDividers) {
  struct {
    LAYER_ID view;
    S32 from, to, end;
  } cases[] = {
      {SONAR_ZOOM_VIEW_PRIORITY, 395, 397, 400}, {SONAR_ZOOM_VIEW_PRIORITY, 401, 398, 396},
      {SONAR_ZOOM_VIEW_PRIORITY, 390, 394, 394}, {SONAR_ZOOM_VIEW_PRIORITY, 396, 400, 400},
      {SONAR_ZOOM_VIEW_PRIORITY, 400, 396, 396}, {SONAR_DUAL_BEAM_VIEW_PRIORITY, 396, 398, 401},
      {SONAR_DUAL_BEAM_VIEW_PRIORITY, 395, 400, 401}, {SONAR_DUAL_BEAM_VIEW_PRIORITY, 402, 399, 397},
      {SONAR_DUAL_BEAM_VIEW_PRIORITY, 402, 401, 401}, {SONAR_VIEW_PRIORITY, 396, 398, 398},
  };
  for (const auto& c : cases)
    EXPECT_EQ(T_N_HISTORY_s32SkipDivider(c.view, 400, c.from, c.to), c.end) << c.view << " " << c.from << "->" << c.to;
}

// The first press puts the cursor in the middle of its window and pauses a
// playback; exit puts it away and the playback goes on as it was.
TEST_F(SonarKeys, FirstPressCentresTheCursorAndExitPutsItAway) {
  setS32("CCST", STATE_PLAYBACK);
  g_sHistorySettings.u32SystemState = STATE_PLAYBACK;
  setU32("CPSP", 2);
  Press(Key(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_TRUE(s_bCursorActive);
  EXPECT_EQ(T_N_HISTORY_ptCursorPosition().x, 399);
  EXPECT_EQ(T_N_HISTORY_ptCursorPosition().y, 352);
  EXPECT_EQ(U32Of("ICAC"), (U32)TRUE);
  EXPECT_EQ(U32Of("CPSP"), 6u);
  EXPECT_EQ(U32Of("IFKZ"), 0u);
  EXPECT_EQ(U32Of("IPBZ"), 0u);
  Tone();

  Press(Key(KEY_MASK_EXIT));
  EXPECT_FALSE(s_bCursorActive);
  EXPECT_EQ(U32Of("ICAC"), (U32)FALSE);
  EXPECT_EQ(U32Of("CPSP"), 2u);
  EXPECT_EQ(Tone(), "accept");
}

// Held keys move by their count, at most 200 pixels a message, within the
// cursor window; the first press of a key clicks.
TEST_F(SonarKeys, MovesAreCappedAndClipped) {
  Press(Key(KEY_MASK_CURSOR, CURSOR_NORTH));
  s_CurrentCursorPosition = {100, 300};
  Tone();
  Press(Key(KEY_MASK_CURSOR, CURSOR_EAST, 1));
  EXPECT_EQ(T_N_HISTORY_ptCursorPosition().x, 101);
  EXPECT_EQ(Tone(), "accept");
  Press(Key(KEY_MASK_CURSOR, CURSOR_EAST, 500));
  EXPECT_EQ(T_N_HISTORY_ptCursorPosition().x, 301);
  EXPECT_EQ(Tone(), "none");
  Press(Key(KEY_MASK_CURSOR, CURSOR_NORTH_WEST, 150));
  EXPECT_EQ(T_N_HISTORY_ptCursorPosition().x, 151);
  EXPECT_EQ(T_N_HISTORY_ptCursorPosition().y, 450);
  Press(Key(KEY_MASK_CURSOR, CURSOR_NORTH, 500));
  EXPECT_EQ(T_N_HISTORY_ptCursorPosition().y, 599);
  Press(Key(KEY_MASK_CURSOR, CURSOR_SOUTH_WEST, 500));
  EXPECT_EQ(T_N_HISTORY_ptCursorPosition().x, 0);
  EXPECT_EQ(T_N_HISTORY_ptCursorPosition().y, 399);
  EXPECT_EQ((S32)U32Of("ICPX"), 0);
  EXPECT_EQ((S32)U32Of("ICPY"), 399);
}

// The zoom keys step the zoom level 0 to 3, refusing at the ends; with the
// zoom locked to the bottom and no cursor they do nothing; with the cursor
// in a side-looking picture they zoom its window instead.
TEST_F(SonarKeys, ZoomKeysStepTheLevelAndRefuseAtTheEnds) {
  struct {
    U32 from;
    U32 key;
    U32 to;
    const char* tone;
  } cases[] = {{3, KEY_MASK_ZOOM_IN, 3, "refuse"}, {0, KEY_MASK_ZOOM_OUT, 0, "refuse"},
               {1, KEY_MASK_ZOOM_IN, 2, "accept"}, {1, KEY_MASK_ZOOM_OUT, 0, "accept"},
               {2, KEY_MASK_ZOOM_IN, 3, "accept"}};
  for (const auto& c : cases) {
    setU32("SSZL", c.from);
    Press(Key(c.key));
    EXPECT_EQ(U32Of("SSZL"), c.to) << c.from;
    EXPECT_EQ(Tone(), c.tone) << c.from;
  }
  g_sHistorySettings.bBottomLockZoom = TRUE;
  setU32("SSZL", 1);
  Press(Key(KEY_MASK_ZOOM_IN));
  EXPECT_EQ(U32Of("SSZL"), 1u);
  EXPECT_EQ(Tone(), "none");

  setS32("CVEW", SONAR_SIDEVIEW);
  SonarViewInfo.Window[0].Beam = 1;
  Press(Key(KEY_MASK_CURSOR, CURSOR_NORTH));
  ASSERT_TRUE(s_bCursorActive);
  EXPECT_TRUE(s_bFkZoomKeysRegistered);
  Tone();
  for (U32 i = 0; i < 4; i++) Press(Key(KEY_MASK_ZOOM_IN));
  EXPECT_EQ(U32Of("IFKZ"), 3u);
  EXPECT_EQ(U32Of("SSZL"), 1u);
  EXPECT_EQ(Tone(), "both");  // three accepted, the fourth refused
  vMakeCursorInactive();
  EXPECT_FALSE(s_bFkZoomKeysRegistered);
}

// The rows of the enhance dialogs: north and south select, east and west
// change the selected item within its range.
TEST_F(SonarKeys, EnhanceDialogRows) {
  setU32("SSSS", 1);
  setU32("SSSL", 3);
  setU32("FKTM", 0);
  setU32("SDSL", 0);
  s_bFkEnhanceDialogActive = TRUE;
  s_s32ActiveDialogItem = 1;
  struct {
    CURSOR_POSITION dir;
    S32 item;
    const char* tone;
  } fk[] = {{CURSOR_WEST, 1, "refuse"}, {CURSOR_EAST, 1, "accept"}, {CURSOR_NORTH, 1, "refuse"},
            {CURSOR_SOUTH, 2, "accept"}, {CURSOR_SOUTH, 3, "accept"}, {CURSOR_EAST, 3, "refuse"},
            {CURSOR_SOUTH, 4, "accept"}, {CURSOR_EAST, 4, "accept"}, {CURSOR_EAST, 4, "refuse"},
            {CURSOR_SOUTH, 4, "refuse"}};
  for (const auto& c : fk) {
    Press(Key(KEY_MASK_CURSOR, c.dir));
    EXPECT_EQ(s_s32ActiveDialogItem, c.item);
    EXPECT_EQ(Tone(), c.tone) << c.dir << " " << c.item;
  }
  EXPECT_EQ(U32Of("SSSS"), 2u);
  EXPECT_EQ(U32Of("SSSL"), 3u);
  EXPECT_EQ(U32Of("FKTM"), 1u);
  EXPECT_FALSE(s_bCursorActive);
  Press(Key(KEY_MASK_EXIT));
  EXPECT_FALSE(s_bFkEnhanceDialogActive);
  EXPECT_EQ(Tone(), "accept");

  // The Plumbscan dialog has three rows.
  s_bPbEnhanceDialogActive = TRUE;
  s_s32PbActiveDialogItem = 3;
  Press(Key(KEY_MASK_CURSOR, CURSOR_SOUTH));
  EXPECT_EQ(s_s32PbActiveDialogItem, 3);
  EXPECT_EQ(Tone(), "refuse");
  Press(Key(KEY_MASK_CURSOR, CURSOR_WEST));
  EXPECT_EQ(Tone(), "refuse");
  Press(Key(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(U32Of("SDSL"), 1u);
}
