// The shortcut buttons on the test's thread: a short press shows the kept
// view and leaves the hint for the rest of the hold time less 500 ms; a held
// key keeps the view on screen, shows "Shortcut Saved" and asks for the
// double beep; the factory reset brings back the default views.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/datadict.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_pixel.h"
#include "ui/u_dialog.h"
#include "graphics/u_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "ui/t_button.h"
#include "ui/t_tone.h"
#include "ui/u_keyboard.h"

namespace {

// Layers registered (+) and withdrawn (-).
std::string Layers() {
  return pelvar_test_drain(M_VIEW, [](GENERIC_MESSAGE* g) {
    if (g->Cmd == CMD_ID_REGISTER_LAYER) {
      auto* r = reinterpret_cast<MSG_REGISTER_LAYER*>(g);
      EXPECT_EQ(r->where_used, USED_BY_ALL);
      EXPECT_EQ(r->pDrawFunction, &T_BUTTON_vDrawMessage);
      return "+" + std::to_string(r->layer);
    }
    if (g->Cmd == CMD_ID_UNREGISTER_LAYER)
      return "-" + std::to_string(reinterpret_cast<MSG_UNREGISTER_LAYER*>(g)->layer);
    return std::string("?");
  });
}

// The tone requests: "custom" for the saved-shortcut burst.
std::string Tones() {
  return pelvar_test_drain(M_TONE, [](GENERIC_MESSAGE* g) {
    auto* t = reinterpret_cast<MSG_PLAY_TONE*>(g);
    EXPECT_EQ(g->Cmd, CMD_ID_PLAY_TONE);
    EXPECT_EQ(t->bAlarmTone, FALSE);
    if (t->StandardToneID == TONE_USE_CUSTOM && t->pCustomTone == T_BUTTON_pSavedTone()) return std::string("saved");
    return std::string("?");
  });
}

void Publish(const char (&id)[5], MBOX mbox) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), (U32)mbox, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
}

void Send(GENERIC_MESSAGE* m) {
  T_BUTTON_vHandleMessage(m);
}

void Key(U32 key, KEY_STATE state) {
  MSG_KEY_CHANGE k{};
  k.header.Cmd = CMD_ID_KEY_CHANGE;
  k.key = key;
  k.state = state;
  k.cursor = CURSOR_UP;
  Send(&k.header);
}

S32 View() { return pelvar_test_s32("CVEW", -100); }

// Waits for the button timer and hands it to the task.
bool TimerFires(int ms) {
  if (L_SEMA_WaitTicks(SEMA_TIMER_BUTTON, ms) != 0) return false;
  T_BUTTON_vHandleTimer();
  return true;
}

class Buttons : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = pelvar_test_base();
    H_DATABASE_vInit();
    Publish("TVUE", M_VIEW);
    Publish("TKBD", M_KEYB);
    Publish("TTON", M_TONE);
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), DIAGNOSTIC_SELF_TEST, P_NORMAL);
  }
  void Start() {
    L_SEMA_SetPending(SEMA_TIMER_BUTTON);
    T_BUTTON_vInit();
    std::string keys = pelvar_test_drain(M_KEYB, [](GENERIC_MESSAGE* g) {
      auto* r = reinterpret_cast<MSG_REGISTER_FOR_KEYS*>(g);
      EXPECT_EQ(g->Cmd, CMD_ID_REGISTER_FOR_KEYS);
      EXPECT_EQ(r->mailbox, M_BUTTON);
      EXPECT_EQ(r->state, KEY_CHANGE);
      EXPECT_EQ(r->usage, REGISTER_EXCLUSIVE);
      EXPECT_EQ(r->repeat, FALSE);
      return std::to_string(r->keys);
    });
    EXPECT_EQ(keys, std::to_string(0x3800));
    pelvar_test_clicks();
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  std::string m_dir;
};

using ButtonsDeathTest = Buttons;

}  // namespace

TEST_F(Buttons, DefaultViewsAndStoredOnesAreReadAtStartAndResetRestoresThem) {
  H_DATABASE_bUpdateValueS32(FCID("SKY2"), CHART_VIEW_PRIORITY, P_NORMAL);
  Start();
  EXPECT_EQ(pelvar_test_s32("SKY1", -1), SONAR_SIDEVIEW);
  EXPECT_EQ(T_BUTTON_eShortcut(0), SONAR_SIDEVIEW);
  EXPECT_EQ(T_BUTTON_eShortcut(1), CHART_VIEW_PRIORITY);
  EXPECT_EQ(pelvar_test_s32("SKY3", -1), CHART_PLUS_2D_VIEW_PRIORITY);
  EXPECT_EQ(T_BUTTON_eTimerUse(), BUTTON_TIMER_NOT_IN_USE);

  GENERIC_MESSAGE reset{};
  reset.Cmd = CMD_ID_RESET_POS;
  Send(&reset);
  const struct {
    FOURCHARID id;
    S32 view;
  } defaults[] = {{FCID("SKY1"), 47}, {FCID("SKY2"), 52}, {FCID("SKY3"), 35}};
  for (int i = 0; i < 3; i++) {
    S32 v = -1;
    EXPECT_TRUE(H_DATABASE_bFetchS32(defaults[i].id, &v, nullptr, nullptr));
    EXPECT_EQ(v, defaults[i].view);
    EXPECT_EQ(T_BUTTON_eShortcut(i), defaults[i].view);
  }
}

// Released after a moment: the view switches at the release, the hint stays
// for the rest of the 2 s less 500 ms, then goes.
TEST_F(Buttons, AShortPressShowsTheKeptViewAndTheHintGoesLater) {
  Start();
  Key(KEY_MASK_SOFT_KEY_2, KEY_DOWN);
  EXPECT_EQ(pelvar_test_clicks(), "G");
  EXPECT_EQ(Layers(), "+305");
  EXPECT_EQ(T_BUTTON_eTimerUse(), BUTTON_KEY_DOWN);
  EXPECT_GT(T_BUTTON_ticksRemaining(), 1500u);
  EXPECT_EQ(View(), DIAGNOSTIC_SELF_TEST);

  Key(KEY_MASK_SOFT_KEY_2, KEY_UP);
  EXPECT_EQ(View(), SONAR_SIDESCAN_PLUS_2D_PRIORITY);
  EXPECT_EQ(T_BUTTON_eTimerUse(), BUTTON_HELPER_MESSAGE);
  EXPECT_LE(T_BUTTON_ticksRemaining(), 1500u);
  EXPECT_GT(T_BUTTON_ticksRemaining(), 0u);
  EXPECT_EQ(Layers(), "");
  ASSERT_TRUE(TimerFires(3000));
  EXPECT_EQ(T_BUTTON_eTimerUse(), BUTTON_TIMER_NOT_IN_USE);
  EXPECT_EQ(Layers(), "-305");
  EXPECT_EQ(Tones(), "");
  EXPECT_EQ(pelvar_test_s32("SKY2", -1), SONAR_SIDESCAN_PLUS_2D_PRIORITY);

  // A release with no key down and keys of no shortcut change nothing.
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), DIAGNOSTIC_SELF_TEST, P_NORMAL);
  Key(KEY_MASK_SOFT_KEY_1, KEY_UP);
  Key(KEY_MASK_MENU, KEY_DOWN);
  EXPECT_EQ(View(), DIAGNOSTIC_SELF_TEST);
  EXPECT_EQ(Layers(), "");
  EXPECT_EQ(pelvar_test_clicks(), "");
}

// A release 1.5 s or more after the press takes the hint away at once.
TEST_F(Buttons, ALateReleaseTakesTheHintAwayAtOnce) {
  Start();
  Key(KEY_MASK_SOFT_KEY_3, KEY_DOWN);
  std::this_thread::sleep_for(std::chrono::milliseconds(1600));
  Key(KEY_MASK_SOFT_KEY_3, KEY_UP);
  EXPECT_EQ(View(), CHART_PLUS_2D_VIEW_PRIORITY);
  ASSERT_EQ(L_SEMA_WaitTicks(SEMA_TIMER_BUTTON, 50), 0);
  T_BUTTON_vHandleTimer();
  EXPECT_EQ(Layers(), "+305 -305");
}

// Held 2 s: the view on screen is kept for the key (also without the tone
// task), "Shortcut Saved" shows for 1 s with the double beep, and the
// release that follows leaves the view alone.
TEST_F(Buttons, AHeldKeyKeepsTheViewOnScreen) {
  for (bool bTone : {true, false}) {
    SCOPED_TRACE(bTone);
    if (!bTone) H_DATABASE_vDeleteEntry(FCID("TTON"));
    Start();
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), bTone ? DIAGNOSTIC_SELF_TEST : CHART_VIEW_PRIORITY, P_NORMAL);
    Key(KEY_MASK_SOFT_KEY_1, KEY_DOWN);
    ASSERT_TRUE(TimerFires(3000));
    const S32 kept = bTone ? DIAGNOSTIC_SELF_TEST : CHART_VIEW_PRIORITY;
    EXPECT_EQ(pelvar_test_s32("SKY1", -1), kept);
    EXPECT_EQ(T_BUTTON_eShortcut(0), kept);
    EXPECT_EQ(T_BUTTON_eTimerUse(), BUTTON_SAVED_MESSAGE);
    EXPECT_EQ(Tones(), bTone ? "saved" : "");

    H_DATABASE_bUpdateValueS32(FCID("CVEW"), SONAR_VIEW_PRIORITY, P_NORMAL);
    Key(KEY_MASK_SOFT_KEY_1, KEY_UP);
    EXPECT_EQ(View(), SONAR_VIEW_PRIORITY);
    EXPECT_EQ(T_BUTTON_eTimerUse(), BUTTON_SAVED_MESSAGE);
    EXPECT_GT(T_BUTTON_ticksRemaining(), 500u);
    ASSERT_TRUE(TimerFires(2000));
    EXPECT_EQ(T_BUTTON_eTimerUse(), BUTTON_TIMER_NOT_IN_USE);
    EXPECT_EQ(Layers(), "+305 -305");

    // A later short press shows the kept view.
    Key(KEY_MASK_SOFT_KEY_1, KEY_DOWN);
    Key(KEY_MASK_SOFT_KEY_1, KEY_UP);
    EXPECT_EQ(View(), kept);
    ASSERT_TRUE(TimerFires(3000));
    Layers();
    GENERIC_MESSAGE shutdown{};
    shutdown.Cmd = CMD_ID_SHUTDOWN;
    Send(&shutdown);
    pelvar_test_drain(M_KEYB, [](GENERIC_MESSAGE*) { return std::string(); });
  }
}

// The double beep: two pulses of 100 and 500 ms with 100 ms between them,
// 2000, 1200 or 1000 Hz by the pitch, played once.
TEST(ButtonTone, IsTwoPulses) {
  const TONE_BURST* b = T_BUTTON_pSavedTone();
  ASSERT_EQ(b->u32NumPulses, 2u);
  EXPECT_EQ(b->s32RepeatCount, 1);
  for (U32 i = 0; i < 2; i++) {
    EXPECT_EQ(b->tone[i].sFreq.fHigh, 2000.0f);
    EXPECT_EQ(b->tone[i].sFreq.fNormal, 1200.0f);
    EXPECT_EQ(b->tone[i].sFreq.fLow, 1000.0f);
  }
  EXPECT_EQ(b->tone[0].ticksToneDuration, 100u);
  EXPECT_EQ(b->tone[0].ticksSpaceDuration, 100u);
  EXPECT_EQ(b->tone[1].ticksToneDuration, 500u);
  EXPECT_EQ(T_TONE_u32CalculateToneLength(TONE_USE_CUSTOM, b), 700u);
}

// The overlay: the hint along the bottom while a key is down, "Shortcut
// Saved" on one line in a dialog while it shows, and nothing (the overlay
// withdrawn) once the timer is idle.
TEST_F(Buttons, TheOverlayShowsTheHintAndTheSavedDialog) {
  Start();
  constexpr int W = 800, H = 600;
  std::vector<U32> buf(W * H / 2);
  BITMAP header;
  BITMAP* bmp = G_BUFFERS_pCreateBitmap(W, H, &header, buf.data());
  WINDOW_SPECIFICATION spec{};
  // Rows (from the bottom, y up) holding the colour.
  auto rows = [&](COLOR c) {
    int n = 0;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++)
        if (G_PIXEL_colorGetLogicalPixel(bmp, x, y) == c) {
          n++;
          break;
        }
    return n;
  };
  std::fill(buf.begin(), buf.end(), 0x5A5A5A5Au);
  T_BUTTON_vDrawMessage(bmp, &spec);
  EXPECT_EQ(rows(gCOLOR_pcolColorTable[131]), 0);
  EXPECT_EQ(Layers(), "-305");

  Key(KEY_MASK_SOFT_KEY_1, KEY_DOWN);
  Layers();
  T_BUTTON_vDrawMessage(bmp, &spec);
  EXPECT_GT(rows(gCOLOR_pcolColorTable[131]), 10);
  EXPECT_EQ(G_PIXEL_colorGetLogicalPixel(bmp, 2, 2), gCOLOR_pcolColorTable[131]);

  ASSERT_TRUE(TimerFires(3000));
  std::fill(buf.begin(), buf.end(), 0x5A5A5A5Au);
  T_BUTTON_vDrawMessage(bmp, &spec);
  const int saved = rows(gCOLOR_pcolColorTable[128]);
  // The same dialog with room to spare: one line.
  std::fill(buf.begin(), buf.end(), 0x5A5A5A5Au);
  U_DIALOG_vDrawDialog(bmp, "Shortcut Saved", std_16x17_font_def_ptr, 2, 700, nullptr, nullptr,
                       JUSTIFICATION_CENTER, JUSTIFICATION_CENTER);
  EXPECT_EQ(saved, rows(gCOLOR_pcolColorTable[128]));
  EXPECT_GT(saved, 10);
}

TEST_F(ButtonsDeathTest, ASecondOwnerOfTheMailboxItemIsFatal) {
  H_DATABASE_bUpdateEverythingU32(FCID("TBUT"), 99, P_HIGHEST, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  EXPECT_EXIT(T_BUTTON_vInit(), ::testing::ExitedWithCode(10), "");
  EXPECT_NE(pelvar_test_read(m_dir + "/FATAL.LOG").find("Somebody else registered the Button Task Maibox"),
            std::string::npos);
}
