// The display task's steps on the test's own thread: start, the POWER key
// registration retried until the keyboard task is up, the palette and
// backlight by operating state, the backlight notices and bitmaps handed
// over by other tasks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/datadict.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "ui/t_display.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "pelvar_task_test.h"
#include "system/h_backlight.h"
#include "system/h_database.h"
#include "graphics/h_display.h"
#include "kernel/h_memory.h"
#include "system/test_hw_support.h"
#include "ui/u_keyboard.h"

namespace {

// The tests read these two brightness files back through HwRead, so a check covers what reached
// the simulated hardware and not just the database setting.
const char* const kAnalog = "/sys/class/backlight/lcd-bl/brightness";
const char* const kDigital = "/sys/class/backlight/pwm-backlight/brightness";

// Plays the task's main loop on the test's thread. Nothing takes messages out of M_DISPLAY by
// itself, so the effect of a setting shows only after Pump has run the handler. M_DUMMY stands in
// for the keyboard task's mailbox.
class DisplayTask : public HwTest {
 protected:
  void SetUp() override {
    HwTest::SetUp();
    setenv("PELVAR_HEADLESS", "1", 1);
  }
  // Until "TKBD" exists, T_DISPLAY_vInit cannot register the POWER key and leaves the setup
  // undone. Call this before vInit unless the retry is what is being tested.
  static void PublishKeyboard() {
    H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), M_DUMMY, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  }
  // Hands the task's mailbox (settings notices) to it.
  static void Pump() { pelvar_test_pump(M_DISPLAY, T_DISPLAY_vHandleMessage); }
  // Pumps before returning, so a Get or HwRead on the next line already sees the task's reaction.
  static void Set(const char (&id)[5], S32 value) {
    H_DATABASE_bUpdateValueS32(FCID(id), value, P_NORMAL);
    Pump();
  }
  static S32 Get(const char (&id)[5]) { return pelvar_test_s32(id, -100); }
  // Calls the handler directly instead of posting, so the message may live on the caller's stack.
  // The Pump afterwards handles the notices of settings that the message changed.
  static void Send(GENERIC_MESSAGE* m) {
    T_DISPLAY_vHandleMessage(m);
    Pump();
  }
  // The POWER key registration sent to the keyboard task, if any.
  static bool PowerKeyRegistered() {
    // Each call takes one message out of the mailbox, so a second call reports on a second
    // registration and not on the first one again.
    RTXCMSG* p = L_MBOX_Receive(M_DUMMY);
    if (p == nullptr) return false;
    auto* r = reinterpret_cast<MSG_REGISTER_FOR_KEYS*>(p);
    EXPECT_EQ(r->header.Cmd, CMD_ID_REGISTER_FOR_KEYS);
    EXPECT_EQ(r->keys, KEY_MASK_POWER);
    EXPECT_EQ(r->mailbox, M_DISPLAY);
    EXPECT_EQ(r->state, KEY_DOWN);
    EXPECT_EQ(r->usage, REGISTER_CONTRAST);
    EXPECT_EQ(r->cursor_mode, CURSOR_4);
    // The received message belongs to the test now; it is released only after its last field has
    // been read.
    H_MEMORY_vDumpMail(p);
    return true;
  }
};

using DisplayTaskDeathTest = DisplayTask;

}  // namespace

TEST_F(DisplayTask, StartInPointOfSale) {
  PublishKeyboard();
  // State and palette are stored before vInit, so the task has to pick up values that already
  // exist at its start.
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_POINT_OF_SALE, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("SPAL"), PALETTE3, P_NORMAL);
  // Made pending first, so the wait of 0 ticks below can succeed only if vInit itself signalled
  // the semaphore.
  L_SEMA_SetPending(SEMA_DISPINIT_COMPLETE);
  T_DISPLAY_vInit();
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_DISPINIT_COMPLETE, 0), 0);
  EXPECT_TRUE(PowerKeyRegistered());
  EXPECT_TRUE(T_DISPLAY_bSetupDone());

  DB_ATTRIBUTES a{};
  U32 v = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("TDSP"), &v, nullptr, &a));
  EXPECT_EQ(v, (U32)M_DISPLAY);
  EXPECT_EQ(a.DataType, D_MAILBOX);
  ASSERT_TRUE(H_DATABASE_bFetch(FCID("DSFB"), nullptr, nullptr, &a));
  EXPECT_EQ(a.DataType, D_POINTER);
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("MBMS"), &v, nullptr, nullptr));
  EXPECT_EQ(v, 0u);
  // The state's palette rule wins over the earlier palette; the setting keeps its name.
  ASSERT_TRUE(H_DATABASE_bFetchU32(FCID("SPAL"), &v, nullptr, &a));
  EXPECT_EQ(v, (U32)PALETTE1);
  ASSERT_NE(a.ppcText, nullptr);
  EXPECT_STREQ(a.ppcText[0], "Color Palette");
  Pump();
  EXPECT_EQ(Get("CBAK"), DISPLAY_BACKLIGHT_MAX);
  EXPECT_EQ(HwRead(kAnalog), "255");

  // The state is followed from now on.
  Set("CBAK", DISPLAY_BACKLIGHT_LOW);
  // The state is already point of sale, so it passes through normal run to make the next line a
  // real change. The low level set before would otherwise stay.
  Set("CCST", STATE_NORMAL_RUN);
  Set("CCST", STATE_POINT_OF_SALE);
  EXPECT_EQ(Get("CBAK"), DISPLAY_BACKLIGHT_MAX);
  EXPECT_EQ(HwRead(kAnalog), "255");
}

TEST_F(DisplayTask, PaletteRuleByState) {
  PublishKeyboard();
  T_DISPLAY_vInit();
  Pump();
  struct {
    S32 state;
    bool forced;  // full backlight and the white palette
  } cases[] = {
      {STATE_POINT_OF_SALE, true}, {STATE_INLINE_TEST, true},       {STATE_BURN_IN, true},
      {STATE_NORMAL_RUN, false},   {STATE_SIMULATION, false},       {STATE_PLAYBACK, false},
      {STATE_DIAGNOSTIC, false},   {STATE_PRE_POINT_OF_SALE, false}, {-7, false},
  };
  for (const auto& c : cases) {
    // Each case starts from a neutral state with a low backlight and PALETTE2. Both differ from
    // the forced values, so a result left by the case before cannot pass. The state under test
    // comes last because entering it is what applies the rule.
    Set("CCST", STATE_STARTUP);
    Set("CBAK", DISPLAY_BACKLIGHT_LOW);
    Set("SPAL", PALETTE2);
    ASSERT_EQ(HwRead(kAnalog), "52");
    Set("CCST", c.state);
    EXPECT_EQ(Get("CBAK"), c.forced ? DISPLAY_BACKLIGHT_MAX : DISPLAY_BACKLIGHT_LOW) << c.state;
    EXPECT_EQ(Get("SPAL"), c.forced ? PALETTE1 : PALETTE2) << c.state;
    EXPECT_EQ(HwRead(kAnalog), c.forced ? "255" : "52") << c.state;
  }
}

TEST_F(DisplayTask, BacklightFollowsCbakAndANewBoardRevision) {
  PublishKeyboard();
  T_DISPLAY_vInit();
  Pump();
  Set("CBAK", DISPLAY_BACKLIGHT_MEDIUM);
  EXPECT_EQ(HwRead(kAnalog), "74");
  EXPECT_EQ(HwRead(kDigital), "60");
  Set("CBAK", 50);  // out of range: ignored
  EXPECT_EQ(HwRead(kAnalog), "74");
  Set("CBAK", DISPLAY_BACKLIGHT_LOW);
  EXPECT_EQ(HwRead(kAnalog), "52");
  // A new revision sets full backlight; the level setting stays.
  Set("CREV", 18);
  // From 52 and 10 at the low level the controls go to 255 and 100 while "CBAK" still says low, so
  // hardware and setting differ here on purpose.
  EXPECT_EQ(HwRead(kAnalog), "255");
  EXPECT_EQ(HwRead(kDigital), "100");
  EXPECT_EQ(Get("CBAK"), DISPLAY_BACKLIGHT_LOW);
}

TEST_F(DisplayTask, PowerKeyRetriedEvery100msUntilTheKeyboardTaskIsUp) {
  T_DISPLAY_vInit();  // no keyboard task yet
  EXPECT_FALSE(T_DISPLAY_bSetupDone());
  // The test does the task loop's part: wait for the timer's semaphore, then call the retry
  // handler. This first retry still finds no "TKBD" and must leave the setup undone.
  ASSERT_EQ(L_SEMA_WaitTicks(SEMA_TIMER_DISPLAY1, 2000), 0);
  T_DISPLAY_vHandleRetryTimer();
  EXPECT_FALSE(T_DISPLAY_bSetupDone());
  EXPECT_FALSE(PowerKeyRegistered());

  PublishKeyboard();
  ASSERT_EQ(L_SEMA_WaitTicks(SEMA_TIMER_DISPLAY1, 2000), 0);
  T_DISPLAY_vHandleRetryTimer();
  EXPECT_TRUE(T_DISPLAY_bSetupDone());
  EXPECT_TRUE(PowerKeyRegistered());
  // The timer is released: it ticks no more, and nothing is registered twice.
  L_SEMA_SetPending(SEMA_TIMER_DISPLAY1);
  // A negative result means that the wait ran out. The semaphore was made pending just before, so
  // a tick left over from earlier cannot count.
  EXPECT_LT(L_SEMA_WaitTicks(SEMA_TIMER_DISPLAY1, 350), 0);
  T_DISPLAY_vHandleRetryTimer();
  EXPECT_FALSE(PowerKeyRegistered());
}

TEST_F(DisplayTask, PointOfSaleReset) {
  PublishKeyboard();
  T_DISPLAY_vInit();
  Pump();
  GENERIC_MESSAGE reset;
  memset(&reset, 0, sizeof reset);
  reset.Cmd = CMD_ID_RESET_POS;
  // Outside the point-of-sale state only the palette setting goes back.
  Set("CCST", STATE_NORMAL_RUN);
  // Set after the state, here and below: entering point of sale forces full backlight and PALETTE1
  // by itself, which would hide what the reset does.
  Set("CBAK", DISPLAY_BACKLIGHT_LOW);
  Set("SPAL", PALETTE3);
  Send(&reset);
  EXPECT_EQ(Get("SPAL"), PALETTE1);
  EXPECT_EQ(Get("CBAK"), DISPLAY_BACKLIGHT_LOW);
  Set("CCST", STATE_POINT_OF_SALE);
  Set("CBAK", DISPLAY_BACKLIGHT_LOW);
  Set("SPAL", PALETTE3);
  Send(&reset);
  EXPECT_EQ(Get("SPAL"), PALETTE1);
  EXPECT_EQ(Get("CBAK"), DISPLAY_BACKLIGHT_MAX);
  EXPECT_EQ(HwRead(kAnalog), "255");
}

TEST_F(DisplayTask, ShowsTheBitmapHandedOver) {
  PublishKeyboard();
  T_DISPLAY_vInit();
  U32* pBuffer = H_DISPLAY_pu32GetDisplayBuffer();
  ASSERT_NE(pBuffer, nullptr);
  U16* pPixels = reinterpret_cast<U16*>(pBuffer);
  // The buffer is addressed in 32-bit words but holds 16-bit pixels, two to a word, hence the cast
  // and the count in pixels.
  for (U32 i = 0; i < 800 * 600; i++) pPixels[i] = 0x07E0;
  MSG_DISPLAY_SCREEN m;
  memset(&m, 0, sizeof m);
  m.header.Cmd = CMD_ID_DISPLAY_SCREEN;
  m.pBitmap = G_BUFFERS_pCreateFullScreenBitmapHeader();
  m.pBitmap->pBuffer = pBuffer;
  Send(&m.header);
  SCREEN_BUFFER* pShown = H_DISPLAY_psbGetFrameBufferPointer();
  // The same address is expected back: the buffer handed over is itself shown, not a copy. The
  // next check samples row 300, column 400, which is index 240400.
  ASSERT_EQ(reinterpret_cast<U32*>(pShown), pBuffer);
  EXPECT_EQ(reinterpret_cast<const U16*>(*pShown)[300 * 800 + 400], 0x07E0);
  // A message without a bitmap changes nothing.
  m.pBitmap = nullptr;
  Send(&m.header);
  EXPECT_EQ(reinterpret_cast<U32*>(H_DISPLAY_psbGetFrameBufferPointer()), pBuffer);
}

TEST_F(DisplayTaskDeathTest, ASecondOwnerOfItsItemsIsFatal) {
  struct {
    char id[5];
    const char* text;
  } cases[] = {
      {"TDSP", "Somebody else registered the Display Task Maibox"},
      {"DSFB", "Somebody else registered the Screen Frame Buffer Pointer"},
  };
  for (const auto& c : cases) {
    // A fresh database for each case, so that the item claimed in the case before does not stop
    // vInit first with the wrong text.
    H_DATABASE_vInit();
    H_DATABASE_bUpdateEverythingU32(FCID(c.id), 99, P_HIGHEST, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    // The exit happens in a child process, so the test goes on. The message is looked for in
    // FATAL.LOG, which outlives the child.
    EXPECT_EXIT(T_DISPLAY_vInit(), ::testing::ExitedWithCode(10), "") << c.id;
    EXPECT_NE(pelvar_test_read(m_base + "/FATAL.LOG").find(c.text), std::string::npos) << c.id;
  }
}
