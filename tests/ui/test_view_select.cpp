// Choosing the current view: the VIEW and EXIT keys of the view key task,
// the start view and its saving, and selection by number and by name. The
// view task's list (and the menu task's store) are
// driven step by step on the test's own thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/datadict.h"
#include "ui/t_view.h"
#include "ui/t_view_select.h"
#include "ui/t_viewkey.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "kernel/l_sema.h"
#include "graphics/graphics_test.h"
#include "pelvar_task_test.h"
#include "pelvar_test.h"
#include "graphics/view_test.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "ui/t_menu.h"
#include "ui/t_menu_open.h"
#include "ui/t_menu_store.h"
#include "ui/u_keyboard.h"

namespace {

void Draw(BITMAP*, WINDOW_SPECIFICATION_POINTER) {}

const char* const kChart[NUM_LANGUAGES] = {"Chart", "Karte"};
const char* const kCombo[NUM_LANGUAGES] = {"Chart/Sonar", "Chart/Sonar"};
// 45 characters.
const char* const kLong[NUM_LANGUAGES] = {"Sonar view with a name much longer than usual",
                                          "Sonar view with a name much longer than usual"};

class ViewSelect : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = pelvar_test_base();
    setenv("PELVAR_HEADLESS", "1", 1);
    H_DATABASE_vInit();
  }
  // The view task's items and the views 28, 35 and 49 (35 and 49 with a
  // display setting, shown), with an overlay of every view above them.
  void Views() {
    T_VIEW_vInit();
    Display("SV35", TRUE, kCombo);
    Display("SV49", TRUE, kLong);
    Register(CHART_VIEW_PRIORITY, 0);
    Register(CHART_PLUS_2D_VIEW_PRIORITY, FCID("SV35"));
    Register(SONAR_VIEW_PRIORITY, FCID("SV49"));
    Register(ALARM_LAYER, 0, USED_BY_ALL);
  }
  static void Display(const char (&id)[5], BOOLEAN shown, LANG_TEXT name) {
    H_DATABASE_bUpdateEverythingBoolean(FCID(id), shown, P_DEFAULT_SETTING, D_UNKNOWN, name, DB_TIMEOUT_NEVER);
  }
  static void Register(LAYER_ID layer, FOURCHARID display, LAYER_ID where = USED_BY_NONE) {
    ASSERT_TRUE(view_test_register(layer, where, Draw, 0, display)) << layer;
  }
  // The layer's task takes it away (the message handed straight to the view task).
  static void Unregister(LAYER_ID layer) {
    MSG_UNREGISTER_LAYER u;
    memset(&u, 0, sizeof u);
    u.header.Cmd = CMD_ID_UNREGISTER_LAYER;
    u.layer = layer;
    u.eLocation = SPLIT_FULL_WINDOW;
    T_VIEW_vHandleMessage(&u.header);
  }
  // Hands the view task's settings notices to it.
  static void Pump() { pelvar_test_pump(M_VIEW, T_VIEW_vHandleMessage); }
  static void Set(const char (&id)[5], S32 value) {
    H_DATABASE_bUpdateValueS32(FCID(id), value, P_NORMAL);
    Pump();
  }
  static S32 Get(const char (&id)[5]) { return pelvar_test_s32(id, -100); }
  static void ToViewKey(CMD_ID cmd) {
    GENERIC_MESSAGE m;
    memset(&m, 0, sizeof m);
    m.Cmd = cmd;
    T_VIEWKEY_vHandleMessage(&m);
    Pump();
  }
  static void Key(U32 key) {
    MSG_KEY_CHANGE m;
    memset(&m, 0, sizeof m);
    m.header.Cmd = CMD_ID_KEY_CHANGE;
    m.key = key;
    m.state = KEY_DOWN;
    T_VIEWKEY_vHandleMessage(&m.header);
    Pump();
  }
  static bool Signalled(SEMA s) { return L_SEMA_WaitTicks(s, 0) == 0; }
  // The keyboard task's mailbox, read back by the test.
  static void PublishKeyboard() {
    H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), M_DUMMY, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  }
  // A normal run started with a saved view not registered yet: it waits.
  void StartWithLateSavedView(LAYER_ID late) {
    Views();
    PublishKeyboard();
    H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("SVEW"), late, P_NORMAL);
    ToViewKey(CMD_ID_RUN_SYSTEM);
    H_MEMORY_vDumpMail(L_MBOX_Receive(M_DUMMY));
  }
  std::string m_dir;
};

using ViewSelectDeathTest = ViewSelect;

}  // namespace

TEST_F(ViewSelect, ViewAndExitKeysStepThroughTheSelectableViews) {
  Views();
  struct {
    const char* what;
    BOOLEAN shown35, shown49;
    LAYER_ID current;
    U32 key;
    LAYER_ID expected;
  } cases[] = {
      {"VIEW wraps around", TRUE, TRUE, SONAR_VIEW_PRIORITY, KEY_MASK_VIEW, CHART_VIEW_PRIORITY},
      {"VIEW steps up", TRUE, TRUE, CHART_VIEW_PRIORITY, KEY_MASK_VIEW, CHART_PLUS_2D_VIEW_PRIORITY},
      {"EXIT wraps around", TRUE, TRUE, CHART_VIEW_PRIORITY, KEY_MASK_EXIT, SONAR_VIEW_PRIORITY},
      {"EXIT steps down", TRUE, TRUE, CHART_PLUS_2D_VIEW_PRIORITY, KEY_MASK_EXIT, CHART_VIEW_PRIORITY},
      {"EXIT skips a hidden view", FALSE, TRUE, SONAR_VIEW_PRIORITY, KEY_MASK_EXIT, CHART_VIEW_PRIORITY},
      {"VIEW, the only view", FALSE, FALSE, CHART_VIEW_PRIORITY, KEY_MASK_VIEW, CHART_VIEW_PRIORITY},
      {"EXIT, the only view", FALSE, FALSE, CHART_VIEW_PRIORITY, KEY_MASK_EXIT, CHART_VIEW_PRIORITY},
      // The current view hidden: the lowest selectable one, not the one after it.
      {"VIEW from a hidden view", FALSE, TRUE, CHART_PLUS_2D_VIEW_PRIORITY, KEY_MASK_VIEW, CHART_VIEW_PRIORITY},
  };
  EXPECT_FALSE(T_VIEW_bViewChangedWhileRendering());
  for (const auto& c : cases) {
    Set("SV35", c.shown35);
    Set("SV49", c.shown49);
    Set("CVEW", c.current);
    L_SEMA_SetPending(SEMA_KEYCLICK_GOOD);
    Key(c.key);
    EXPECT_EQ(Get("CVEW"), c.expected) << c.what;
    EXPECT_TRUE(T_VIEW_bViewUpdateCancelled()) << c.what;
    EXPECT_TRUE(T_VIEW_bViewChangedWhileRendering()) << c.what;
    EXPECT_TRUE(Signalled(SEMA_KEYCLICK_GOOD)) << c.what;
  }

  // Another key changes nothing and clicks bad.
  Set("CVEW", CHART_VIEW_PRIORITY);
  L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
  Key(KEY_MASK_MENU);
  EXPECT_EQ(Get("CVEW"), CHART_VIEW_PRIORITY);
  EXPECT_TRUE(Signalled(SEMA_KEYCLICK_BAD));

  // Nothing selectable at all: no view. (View 28 has no display setting, so
  // it goes by being unregistered.)
  Set("SV35", FALSE);
  Set("SV49", FALSE);
  Unregister(CHART_VIEW_PRIORITY);
  Pump();
  Set("CVEW", SONAR_VIEW_PRIORITY);
  Key(KEY_MASK_EXIT);
  EXPECT_EQ(Get("CVEW"), NO_VIEW_PRIORITY);
  Set("CVEW", SONAR_VIEW_PRIORITY);
  Key(KEY_MASK_VIEW);
  EXPECT_EQ(Get("CVEW"), NO_VIEW_PRIORITY);
}

TEST_F(ViewSelect, SelectionByNumber) {
  Views();
  Set("SV49", FALSE);
  Set("CVEW", CHART_VIEW_PRIORITY);
  T_VIEW_vSetSpcifiedBackgroundLayer(CHART_PLUS_2D_VIEW_PRIORITY);
  EXPECT_EQ(Get("CVEW"), CHART_PLUS_2D_VIEW_PRIORITY);
  Pump();
  T_VIEW_vSetSpcifiedBackgroundLayer(CHART_VIEW_PRIORITY);  // before the current one
  EXPECT_EQ(Get("CVEW"), CHART_VIEW_PRIORITY);
  Pump();
  for (LAYER_ID notSelectable : {SONAR_VIEW_PRIORITY, ALARM_LAYER, RADAR_VIEW_PRIORITY}) {
    Set("CVEW", CHART_VIEW_PRIORITY);
    T_VIEW_vSetSpcifiedBackgroundLayer(notSelectable);
    EXPECT_EQ(Get("CVEW"), NO_VIEW_PRIORITY) << notSelectable;
  }
}

TEST_F(ViewSelect, SelectionByName) {
  T_VIEW_vInit();
  Display("SV28", TRUE, kChart);
  Display("SV35", FALSE, kCombo);
  Display("SV38", TRUE, nullptr);  // a display setting without a name is passed over
  Display("SV49", FALSE, kLong);
  Register(CHART_VIEW_PRIORITY, FCID("SV28"));
  Register(CHART_PLUS_2D_VIEW_PRIORITY, FCID("SV35"));
  Register(CHART_PLUS_SIDESCAN_VIEW_PRIORITY, FCID("SV38"));
  Register(SONAR_VIEW_PRIORITY, FCID("SV49"));
  Set("CVEW", CHART_VIEW_PRIORITY);

  // The display name differs only in case: found, and shown from now on.
  EXPECT_EQ(T_VIEW_GetSelectableView("CHART/SONAR"), CHART_PLUS_2D_VIEW_PRIORITY);
  EXPECT_EQ(Get("SV35"), TRUE);
  Pump();
  EXPECT_EQ(Get("CVEW"), CHART_VIEW_PRIORITY);  // the view itself is not chosen

  // A name longer than the comparison buffer is compared in full.
  const std::string longName = "SONAR VIEW WITH A NAME MUCH LONGER THAN USUAL";
  EXPECT_EQ(T_VIEW_GetSelectableView(longName.substr(0, 39).c_str()), UNKNOWN_VIEW);
  EXPECT_EQ(Get("SV49"), FALSE);
  EXPECT_EQ(T_VIEW_GetSelectableView(std::string(500, 'S').c_str()), UNKNOWN_VIEW);
  EXPECT_EQ(T_VIEW_GetSelectableView(longName.c_str()), SONAR_VIEW_PRIORITY);
  EXPECT_EQ(Get("SV49"), TRUE);

  // No match: nothing changes.
  Set("SV49", FALSE);
  for (const char* none : {"SONAR", "CHART/SONAR ", "Chart", "", "CHART/SONARX"}) {
    EXPECT_EQ(T_VIEW_GetSelectableView(none), UNKNOWN_VIEW) << none;
    EXPECT_EQ(Get("SV49"), FALSE);
    EXPECT_EQ(Get("CVEW"), CHART_VIEW_PRIORITY);
  }
  EXPECT_EQ(T_VIEW_GetSelectableView(nullptr), UNKNOWN_VIEW);

  // Names are those of the current language.
  Set("SV28", FALSE);
  H_DATABASE_bUpdateValueU32(FCID("SLNG"), 1, P_NORMAL);
  EXPECT_EQ(T_VIEW_GetSelectableView("CHART"), UNKNOWN_VIEW);
  EXPECT_EQ(T_VIEW_GetSelectableView("KARTE"), CHART_VIEW_PRIORITY);
  EXPECT_EQ(Get("SV28"), TRUE);
}

// The start view chosen by the first run-system, by operating state and saved view.
struct StartCase {
  const char* name;
  S32 state;  // 0: "CCST" absent
  S32 saved;  // 0: "SVEW" absent
  LAYER_ID expected;
  // The start view still waited for (the chart and side-imaging view, not
  // registered here: the full-screen sonar view stands in for it).
  LAYER_ID waiting = NO_VIEW_PRIORITY;
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartView : public ViewSelect, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartView, FirstRunSystemChoosesIt) {
  const StartCase& c = GetParam();
  Views();
  PublishKeyboard();
  if (c.state != 0) H_DATABASE_bUpdateValueS32(FCID("CCST"), c.state, P_NORMAL);
  if (c.saved != 0) H_DATABASE_bUpdateValueS32(FCID("SVEW"), c.saved, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("ITXD"), 1, P_NORMAL);  // a transducer answered
  ToViewKey(CMD_ID_RUN_SYSTEM);
  EXPECT_EQ(Get("CVEW"), c.expected);
  EXPECT_EQ(T_VIEW_layerPendingStartView(), c.waiting);

  // The VIEW and EXIT keys are taken.
  RTXCMSG* p = L_MBOX_Receive(M_DUMMY);
  ASSERT_NE(p, nullptr);
  auto* r = reinterpret_cast<MSG_REGISTER_FOR_KEYS*>(p);
  EXPECT_EQ(r->header.Cmd, CMD_ID_REGISTER_FOR_KEYS);
  EXPECT_EQ(r->keys, KEY_MASK_VIEW | KEY_MASK_EXIT);
  EXPECT_EQ(r->mailbox, M_VIEWKEY);
  EXPECT_EQ(r->state, KEY_DOWN);
  EXPECT_EQ(r->usage, REGISTER_EXCLUSIVE);
  EXPECT_EQ(r->cursor_mode, NOT_CURSOR_KEY);
  EXPECT_FALSE(r->repeat);
  H_MEMORY_vDumpMail(p);

  // Only the first run-system chooses.
  Set("CVEW", CHART_VIEW_PRIORITY);
  ToViewKey(CMD_ID_RUN_SYSTEM);
  EXPECT_EQ(Get("CVEW"), CHART_VIEW_PRIORITY);
  EXPECT_EQ(L_MBOX_Receive(M_DUMMY), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    States, StartView,
    ::testing::Values(StartCase{"NoStateNoSaved", 0, 0, SONAR_VIEW_PRIORITY, CHART_PLUS_SIDESCAN_VIEW_PRIORITY},
                      StartCase{"NoStateSaved", 0, SONAR_VIEW_PRIORITY, SONAR_VIEW_PRIORITY,
                                CHART_PLUS_SIDESCAN_VIEW_PRIORITY},
                      StartCase{"NormalNoSaved", STATE_NORMAL_RUN, 0, SONAR_VIEW_PRIORITY,
                                CHART_PLUS_SIDESCAN_VIEW_PRIORITY},
                      StartCase{"NormalSaved", STATE_NORMAL_RUN, SONAR_VIEW_PRIORITY, SONAR_VIEW_PRIORITY},
                      StartCase{"SimulationSaved", STATE_SIMULATION, CHART_VIEW_PRIORITY, CHART_VIEW_PRIORITY},
                      StartCase{"PointOfSale", STATE_POINT_OF_SALE, SONAR_VIEW_PRIORITY, SONAR_VIEW_PRIORITY,
                                CHART_PLUS_SIDESCAN_VIEW_PRIORITY},
                      StartCase{"Diagnostic", STATE_DIAGNOSTIC, SONAR_VIEW_PRIORITY, NO_VIEW_PRIORITY},
                      StartCase{"InlineTest", STATE_INLINE_TEST, SONAR_VIEW_PRIORITY, NO_VIEW_PRIORITY}),
    [](const ::testing::TestParamInfo<StartCase>& i) { return std::string(i.param.name); });

// A saved view whose task registers it only after the start (the sonar's
// views wait for the transducer) is shown when it comes, unless the user
// chose a view meanwhile; while it is missing the next selectable view
// stands in, and a shutdown keeps the saved choice. A shown view its task
// takes away and brings back is treated the same way.
class LateSavedView : public ViewSelect, public ::testing::WithParamInterface<bool> {};

TEST_P(LateSavedView, IsShownWhenItRegistersUnlessTheUserChoseMeanwhile) {
  const bool bUserChose = GetParam();
  constexpr LAYER_ID kLate = (LAYER_ID)47;
  StartWithLateSavedView(kLate);
  EXPECT_EQ(T_VIEW_layerPendingStartView(), kLate);

  // The frame composer puts the first selectable view in its place.
  gtest_graphics::TestBitmap screen{800, 600};
  T_VIEW_vComposeFrame(screen.get());
  Pump();
  EXPECT_EQ(Get("CVEW"), CHART_VIEW_PRIORITY);
  EXPECT_EQ(T_VIEW_layerPendingStartView(), kLate);

  // A shutdown now keeps the saved view.
  ToViewKey(CMD_ID_SHUTDOWN);
  EXPECT_EQ(Get("SVEW"), kLate);

  if (bUserChose) Key(KEY_MASK_VIEW);
  const S32 s32Before = Get("CVEW");
  Register(kLate, 0);
  Pump();
  EXPECT_EQ(Get("CVEW"), bUserChose ? s32Before : kLate);
  EXPECT_EQ(T_VIEW_layerPendingStartView(), NO_VIEW_PRIORITY);
  ToViewKey(CMD_ID_SHUTDOWN);
  EXPECT_EQ(Get("SVEW"), Get("CVEW"));
  if (bUserChose) return;

  // The shown view taken away by its task and registered again comes back.
  Unregister(kLate);
  Pump();
  EXPECT_NE(Get("CVEW"), kLate);
  ToViewKey(CMD_ID_SHUTDOWN);
  EXPECT_EQ(Get("SVEW"), kLate);
  Register(kLate, 0);
  Pump();
  EXPECT_EQ(Get("CVEW"), kLate);
}

INSTANTIATE_TEST_SUITE_P(Choice, LateSavedView, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return std::string(i.param ? "UserChoseAView" : "NoOtherChoice");
                         });

// The start-up's own view, written just before the run-system and its
// notice taken only after the start view began to wait (a busy unit), is no
// choice of the user's: the saved view still comes when it registers.
TEST_F(ViewSelect, ALateNoticeOfAnEarlierViewLeavesTheStartViewWaiting) {
  constexpr LAYER_ID kLate = (LAYER_ID)47;
  Views();
  PublishKeyboard();
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("SVEW"), kLate, P_NORMAL);
  Pump();
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), CHART_PLUS_2D_VIEW_PRIORITY, P_NORMAL);  // its notice not yet taken
  ToViewKey(CMD_ID_RUN_SYSTEM);
  H_MEMORY_vDumpMail(L_MBOX_Receive(M_DUMMY));
  EXPECT_EQ(T_VIEW_layerPendingStartView(), kLate);
  Register(kLate, 0);
  Pump();
  EXPECT_EQ(Get("CVEW"), kLate);
}

// A view chosen by writing "CVEW" (the view selection menu, the review
// view), its notice not yet taken when the waiting start view registers, is
// the user's choice: the start view does not take its place (a busy unit
// went back from the review view to the start view this way).
TEST_F(ViewSelect, AChoiceNotYetNoticedKeepsTheLateStartViewAway) {
  constexpr LAYER_ID kLate = (LAYER_ID)47;
  StartWithLateSavedView(kLate);
  ASSERT_EQ(T_VIEW_layerPendingStartView(), kLate);
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), SONAR_VIEW_PRIORITY, P_NORMAL);  // its notice not yet taken
  Register(kLate, 0);
  Pump();
  EXPECT_EQ(Get("CVEW"), SONAR_VIEW_PRIORITY);
  EXPECT_EQ(T_VIEW_layerPendingStartView(), NO_VIEW_PRIORITY);
}

// A view taken away just after another was chosen, before the choice's
// notice reached the view task (the start-up's splash as the saved view is
// set), leaves the choice alone; so does a frame composed in between.
TEST_F(ViewSelect, ViewTakenAwayAfterANewerChoiceLeavesTheChoice) {
  Views();
  Set("CVEW", CHART_VIEW_PRIORITY);
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), SONAR_VIEW_PRIORITY, P_NORMAL);  // its notice not yet taken
  Unregister(CHART_VIEW_PRIORITY);
  gtest_graphics::TestBitmap screen{800, 600};
  T_VIEW_vComposeFrame(screen.get());
  Pump();
  EXPECT_EQ(Get("CVEW"), SONAR_VIEW_PRIORITY);
  EXPECT_EQ(T_VIEW_layerPendingStartView(), NO_VIEW_PRIORITY);
}

TEST_F(ViewSelect, KeyRegistrationIsRetriedUntilTheKeyboardTaskIsUp) {
  Views();
  std::thread keyboard([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    PublishKeyboard();
  });
  ToViewKey(CMD_ID_RUN_SYSTEM);  // returns once the registration went out
  keyboard.join();
  RTXCMSG* p = L_MBOX_Receive(M_DUMMY);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<MSG_REGISTER_FOR_KEYS*>(p)->keys, KEY_MASK_VIEW | KEY_MASK_EXIT);
  H_MEMORY_vDumpMail(p);
  EXPECT_EQ(L_MBOX_Receive(M_DUMMY), nullptr);
}

TEST_F(ViewSelect, ShutdownSavesTheViewInNormalSimulationAndPlayback) {
  Views();
  struct {
    S32 state;
    LAYER_ID current;
    bool saved;
  } cases[] = {
      {STATE_NORMAL_RUN, SONAR_VIEW_PRIORITY, true},
      {STATE_SIMULATION, CHART_VIEW_PRIORITY, true},
      {STATE_PLAYBACK, CHART_PLUS_2D_VIEW_PRIORITY, true},
      {STATE_POINT_OF_SALE, SONAR_VIEW_PRIORITY, false},
      {STATE_BURN_IN, SONAR_VIEW_PRIORITY, false},
      {STATE_INLINE_TEST, SONAR_VIEW_PRIORITY, false},
      {STATE_DIAGNOSTIC, SONAR_VIEW_PRIORITY, false},
      {STATE_NORMAL_RUN, NO_VIEW_PRIORITY, false},
  };
  for (const auto& c : cases) {
    H_DATABASE_bUpdateValueS32(FCID("SVEW"), 99, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("CCST"), c.state, P_NORMAL);
    Set("CVEW", c.current);
    ToViewKey(CMD_ID_SHUTDOWN);
    EXPECT_EQ(Get("SVEW"), c.saved ? c.current : 99) << c.state << " " << c.current;
    EXPECT_EQ(Get("CVEW"), c.current);
  }
}

TEST_F(ViewSelect, PointOfSaleResetChoosesTheChartAndSideImagingView) {
  Views();
  Set("CVEW", SONAR_VIEW_PRIORITY);
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_INLINE_TEST, P_NORMAL);
  ToViewKey(CMD_ID_RESET_POS);
  EXPECT_EQ(Get("CVEW"), SONAR_VIEW_PRIORITY);
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_POINT_OF_SALE, P_NORMAL);
  ToViewKey(CMD_ID_RESET_POS);
  EXPECT_EQ(Get("CVEW"), CHART_PLUS_SIDESCAN_VIEW_PRIORITY);
}

TEST_F(ViewSelectDeathTest, ExitOrShutdownWithoutTheCurrentViewItemIsFatal) {
  // The view task has not made "CVEW".
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
  EXPECT_EXIT(Key(KEY_MASK_EXIT), ::testing::ExitedWithCode(10), "");
  EXPECT_NE(pelvar_test_read(m_dir + "/FATAL.LOG").find("T_VIEW, no CVEW item"), std::string::npos);
  unlink((m_dir + "/FATAL.LOG").c_str());
  EXPECT_EXIT(ToViewKey(CMD_ID_SHUTDOWN), ::testing::ExitedWithCode(10), "");
  EXPECT_NE(pelvar_test_read(m_dir + "/FATAL.LOG").find("T_VIEW, no CVEW item"), std::string::npos);
}

TEST_F(ViewSelectDeathTest, SecondOwnerOfTheMailboxIsFatal) {
  H_DATABASE_bUpdateEverythingU32(FCID("TVKY"), 99, P_HIGHEST, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  EXPECT_EXIT(T_VIEWKEY_vInit(), ::testing::ExitedWithCode(10), "");
  EXPECT_NE(pelvar_test_read(m_dir + "/FATAL.LOG").find("Somebody else registered the View Key Task Maibox"),
            std::string::npos);
}
