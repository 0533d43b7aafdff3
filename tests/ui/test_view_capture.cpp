// The running view task's screen capture and notices: MARK with "Screen
// Snapshot" off and on, the frozen picture with alarms drawn over it, the
// release by the card task; and the notices blinking with their times,
// sampled from the frames shown.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "common/datadict.h"
#include "graphics/g_box.h"
#include "ui/t_view.h"
#include "ui/t_view_capture.h"
#include "ui/t_view_notice.h"
#include "ui/t_view_review.h"
#include "graphics/u_view.h"
#include "kernel/l_clock.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "navdata/t_nav_waypoint.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"
#include "graphics/h_display.h"
#include "ui/u_keyboard.h"
#include "ui/u_texts.h"
#include "graphics/view_test.h"

namespace {

constexpr COLOR RED = 0xF800;
constexpr COLOR BLUE = 0x001F;
constexpr COLOR GREEN = 0x07E0;

void Paint(BITMAP* b, WINDOW_SPECIFICATION_POINTER w) {
  POINT anchor = {0, 0};
  G_BOX_vDrawFilled(b, (COLOR)w->u32User, &anchor, 800, 600);
}

// The alarm layer of the test: a green square in the lower-left corner.
void Alarm(BITMAP* b, WINDOW_SPECIFICATION_POINTER) {
  POINT anchor = {0, 0};
  G_BOX_vDrawFilled(b, GREEN, &anchor, 50, 50);
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

template <typename F>
bool Within(F f, int ms) {
  for (int i = 0; i < ms / 5; i++) {
    if (f()) return true;
    Sleep(5);
  }
  return f();
}

// The shown pixel at (x, row from the top).
U16 Shown(int x, int row) {
  SCREEN_BUFFER* p = H_DISPLAY_psbGetFrameBufferPointer();
  return p ? reinterpret_cast<const U16*>(*p)[row * 800 + x] : 0;
}

void Post(GENERIC_MESSAGE* m) { ASSERT_EQ(L_MBOX_Send(M_VIEW, m, 3, 0), 0); }

void RunSystem() {
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  std::memset(m, 0, sizeof *m);
  m->Cmd = CMD_ID_RUN_SYSTEM;
  Post(m);
}

// A key pressed, as the keyboard task hands it over; key 0 with a user word
// is an express-menu action as the menu task hands it over.
void KeyEvent(U32 key, CURSOR_POSITION cursor, U32 flag) {
  auto* m = static_cast<MSG_KEY_CHANGE*>(H_MEMORY_pvMalloc(sizeof(MSG_KEY_CHANGE)));
  std::memset(m, 0, sizeof *m);
  m->header.Cmd = CMD_ID_KEY_CHANGE;
  m->key = key;
  m->state = KEY_DOWN;
  m->cursor = cursor;
  m->flag = flag;
  Post(&m->header);
}

void Key(U32 key) { KeyEvent(key, CURSOR_UP, 0); }
void Cursor(CURSOR_POSITION c) { KeyEvent(KEY_MASK_CURSOR, c, 0); }
// 2: stop playback.
void Action(U32 action) { KeyEvent(0, CURSOR_ILLEGAL, action); }

// Waits until the view task has taken every message and the clicks came.
std::string ClicksAfter(const std::string& expected) {
  std::string got;
  Within([&] {
    got += pelvar_test_clicks();
    return got.size() >= expected.size();
  }, 10000);
  return got;
}

class ViewCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(view_test_start_task());
    ASSERT_TRUE(U_VIEW_bRegisterLayer(Paint, CHART_VIEW_PRIORITY, USED_BY_NONE, RED, 0, TRUE, nullptr, Views,
                                      nullptr));
    ASSERT_TRUE(U_VIEW_bRegisterLayer(Paint, SONAR_VIEW_PRIORITY, USED_BY_NONE, BLUE, 0, TRUE, nullptr, nullptr,
                                      nullptr));
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), CHART_VIEW_PRIORITY, P_NORMAL);
    ASSERT_TRUE(Within([] { return Shown(400, 300) == RED; }, 5000));
  }
};

TEST_F(ViewCapture, MarkWithSnapshotOffMarksAndTheSoftKeyIsRefused) {
  RunSystem();
  ASSERT_TRUE(Within([] { return H_DATABASE_bFetch(FCID("SCSC"), nullptr, nullptr, nullptr) != FALSE; }, 10000));
  // A navigation store and a boat with a fix: the mark is stored (without
  // them it is refused with its own tone).
  T_NAV_vInitTracksWaypointsRoutes();
  H_DATABASE_bUpdateValueS32(FCID("ILON"), 120000, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 6500000, P_NORMAL);
  pelvar_test_clicks();
  Key(KEY_MASK_MARK);
  EXPECT_EQ(ClicksAfter("G"), "G");
  Key(KEY_MASK_SOFT_KEY_1);
  EXPECT_EQ(ClicksAfter("B"), "B");
  EXPECT_FALSE(T_VIEW_bScreenFrozen());
}

TEST_F(ViewCapture, MarkFreezesThePictureWithAlarmsOverItUntilReleased) {
  RunSystem();
  ASSERT_TRUE(U_VIEW_bRegisterLayer(Alarm, ALARM_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr));
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  ASSERT_TRUE(Within([] { return Shown(10, 590) == GREEN; }, 10000));
  ASSERT_TRUE(U_VIEW_bUnRegisterLayer(ALARM_LAYER));
  Sleep(150);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  ASSERT_TRUE(Within([] { return Shown(10, 590) == RED; }, 10000));
  H_DATABASE_bUpdateValueU32(FCID("SCSC"), CAPTURE_ON, P_NORMAL);
  Sleep(200);
  pelvar_test_clicks();

  Key(KEY_MASK_MARK);
  EXPECT_EQ(ClicksAfter("G"), "G");
  ASSERT_TRUE(Within([] { return T_VIEW_bScreenFrozen() != FALSE; }, 10000));
  // A new view is not drawn while frozen; an alarm is, at the frozen
  // screen's next update (every 500 ms; the wait allows a loaded machine).
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), SONAR_VIEW_PRIORITY, P_NORMAL);
  ASSERT_TRUE(U_VIEW_bRegisterLayer(Alarm, ALARM_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr));
  EXPECT_TRUE(Within([] { return Shown(10, 590) == GREEN; }, 5000));
  EXPECT_EQ(Shown(400, 300), RED);
  // A second MARK before the save completes is refused.
  Key(KEY_MASK_MARK);
  EXPECT_EQ(ClicksAfter("B"), "B");

  // The card task lets go of the bitmap: live again, but still saving.
  L_SEMA_Signal(SEMA_VIEW_RELEASE_BITMAP);
  ASSERT_TRUE(Within([] { return T_VIEW_bScreenFrozen() == FALSE; }, 10000));
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  EXPECT_TRUE(Within([] { return Shown(400, 300) == BLUE; }, 10000));
  Key(KEY_MASK_MARK);
  EXPECT_EQ(ClicksAfter("B"), "B");
  EXPECT_FALSE(T_VIEW_bScreenFrozen());
  // The save is reported complete: a new snapshot may be taken.
  T_VIEW_vSnapshotSaveComplete();
  Key(KEY_MASK_MARK);
  EXPECT_EQ(ClicksAfter("G"), "G");
  EXPECT_TRUE(Within([] { return T_VIEW_bScreenFrozen() != FALSE; }, 10000));
  L_SEMA_Signal(SEMA_VIEW_RELEASE_BITMAP);
}

// Whether the notice shows: the centre of its box, below the top band of
// the cursor bars, is not the view's colour.
bool NoticeShown() { return Shown(400, T_VIEW_NOTICE_TOP_ROW + 12) != RED; }

// Samples the screen every 20 ms until n phase changes were seen; the
// lengths of the phases between them in ms.
std::vector<int> Phases(int n, int limitMs) {
  std::vector<int> lengths;
  bool state = NoticeShown();
  U64 since = L_CLOCK_qwGetTimeInMillis();
  const U64 end = since + (U64)limitMs;
  while ((int)lengths.size() < n && L_CLOCK_qwGetTimeInMillis() < end) {
    Sleep(20);
    if (NoticeShown() == state) continue;
    const U64 now = L_CLOCK_qwGetTimeInMillis();
    lengths.push_back((int)(now - since));
    since = now;
    state = !state;
  }
  return lengths;
}

TEST_F(ViewCapture, NoticesBlinkWithTheirTimes) {
  H_DATABASE_bUpdateEverythingS32(FCID("CCST"), STATE_SIMULATION, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  RunSystem();
  // The simulation notice of the view: shown at once, 3 s, then 8 s hidden, then again.
  ASSERT_TRUE(Within(NoticeShown, 2000));
  // The band of the cursor bars above it stays the view's (the notice hid
  // the cursor's distance there).
  EXPECT_EQ(Shown(400, 12), RED);
  EXPECT_EQ(Shown(400, T_VIEW_NOTICE_TOP_ROW - 4), RED);
  std::vector<int> sim = Phases(2, 14000);
  ASSERT_EQ(sim.size(), 2u);
  EXPECT_NEAR(sim[0], 3000, 400);
  EXPECT_NEAR(sim[1], 8000, 400);
  EXPECT_TRUE(NoticeShown());
  // A sonar recording replaces it: "Recording" 2 s shown, 3 s hidden.
  H_DATABASE_bUpdateValueBoolean(FCID("CSRE"), TRUE, P_NORMAL);
  std::vector<int> rec = Phases(3, 9000);
  ASSERT_EQ(rec.size(), 3u);
  // The first phase counts from the write, so it holds the view task's
  // answer to the notice too (seconds on a loaded machine); the later ones
  // lie between two frames the task drew.
  EXPECT_GE(rec[0], 2000 - 400);
  EXPECT_LE(rec[0], 2000 + 1500);
  EXPECT_NEAR(rec[1], 3000, 400);
  EXPECT_NEAR(rec[2], 2000, 400);
  // A view without a simulation text shows nothing once the recording ends.
  H_DATABASE_bUpdateValueBoolean(FCID("CSRE"), FALSE, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), SONAR_VIEW_PRIORITY, P_NORMAL);
  ASSERT_TRUE(Within([] { return Shown(400, 300) == BLUE; }, 10000));
  for (int i = 0; i < 40; i++, Sleep(50)) ASSERT_EQ(Shown(400, 12), BLUE);
}

}  // namespace


// A recording on the card: right on its thumbnail hands it to playback (the
// unit's state, the view and the playback mode switch); stopping playback
// or removing its card switches everything back.
TEST_F(ViewCapture, RecordingIsHandedOverToPlaybackAndBack) {
  const std::string card = std::string(getenv("PELVAR_BOARD")) + "/mnt/mmc1/RECORD";
  ASSERT_EQ(pelvar_test_run("mkdir -p '" + card + "/R00007' && touch '" + card + "/R00007/B000.SON' '" + card +
                                "/R00007/B000.IDX' && head -c 64 /dev/zero > '" + card + "/R00007.DAT'",
                            nullptr),
            0);
  // The card in slot 1 as the storage task's scan leaves it.
  T_MMC_vSetCardFlags(1, CARD_PRESENT_FLAG | CARD_WRITE_ENABLED);
  // The view playback switches to.
  ASSERT_TRUE(U_VIEW_bRegisterLayer(Paint, CHART_PLUS_SIDESCAN_VIEW_PRIORITY, USED_BY_NONE, GREEN, 0, TRUE, nullptr,
                                    nullptr, nullptr));
  H_DATABASE_bUpdateEverythingS32(FCID("CCST"), STATE_SIMULATION, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID("SSPS"), 0x1234, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  RunSystem();
  ASSERT_TRUE(Within([] { return T_VIEW_bIsLayerActive(CAPTURE_REVIEW_VIEW_PRIORITY) != FALSE; }, 10000));
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), CAPTURE_REVIEW_VIEW_PRIORITY, P_NORMAL);
  // The thumbnail of the recording is drawn (its icon on the grey).
  ASSERT_TRUE(Within([] { return Shown(400, 300) != RED; }, 10000));
  Sleep(300);
  pelvar_test_clicks();

  Cursor(CURSOR_EAST);
  EXPECT_EQ(ClicksAfter("G"), "G");
  EXPECT_TRUE(Within([] { return pelvar_test_s32("CCST", 0) == STATE_PLAYBACK; }, 10000));
  EXPECT_EQ(pelvar_test_s32("CVEW", 0), CHART_PLUS_SIDESCAN_VIEW_PRIORITY);
  EXPECT_EQ(pelvar_test_s32("CPSP", 0), 8);  // forward
  EXPECT_EQ(pelvar_test_s32("SSQS", 0), 0x1234);
  // Right: one step faster; left twice: one step slower than forward.
  Cursor(CURSOR_EAST);
  EXPECT_EQ(ClicksAfter("G"), "G");
  EXPECT_EQ(pelvar_test_s32("CPSP", 0), 9);
  Action(2);
  EXPECT_EQ(ClicksAfter("G"), "G");
  EXPECT_TRUE(Within([] { return pelvar_test_s32("CCST", 0) == STATE_SIMULATION; }, 10000));
  // The view follows the state: the review view once the unit has put it back.
  EXPECT_TRUE(Within([] { return pelvar_test_s32("CVEW", 0) == CAPTURE_REVIEW_VIEW_PRIORITY; }, 10000))
      << pelvar_test_s32("CVEW", 0);
  EXPECT_EQ(pelvar_test_s32("CPSP", 0), 13);  // stopped
  Action(2);
  EXPECT_EQ(ClicksAfter("B"), "B");

  // Again, and the card of the recording goes away.
  Sleep(300);
  Cursor(CURSOR_EAST);
  EXPECT_EQ(ClicksAfter("G"), "G");
  ASSERT_TRUE(Within([] { return pelvar_test_s32("CCST", 0) == STATE_PLAYBACK; }, 10000));
  H_DATABASE_bUpdateEverythingBoolean(FCID("CSD1"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  EXPECT_TRUE(Within([] { return pelvar_test_s32("CCST", 0) == STATE_SIMULATION; }, 10000));
  // The view follows the state: the review view once the unit has put it back.
  EXPECT_TRUE(Within([] { return pelvar_test_s32("CVEW", 0) == CAPTURE_REVIEW_VIEW_PRIORITY; }, 10000))
      << pelvar_test_s32("CVEW", 0);
}
