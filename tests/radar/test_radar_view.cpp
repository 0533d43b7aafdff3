// The radar view task on the test's thread: its notices, keys and timers,
// and the registrations it asks of the view, menu and keyboard tasks (all
// three published as one mailbox of the test's, read back in order).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/db_msg.h"
#include "kernel/l_cmdid.h"
#include "nav/t_nav_conf.h"
#include "pelvar_task_test.h"
#include "radar/t_radar.h"
#include "radar/t_radar_state.h"
#include "radar/t_radar_texts.h"
#include "system/h_keyboard.h"
#include "system/u_convert.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu.h"

namespace {

// One registration in a few words: "+Title@65/1" or "-Title" for menu items,
// "L+65/1" and "L-65/1" for layers, "K+96" and "K-632" for keys.
std::string Describe(GENERIC_MESSAGE* p) {
  // Cmd picks the cast, so it has to be read before the message is taken for a larger type. A
  // message of another kind gives an empty string.
  switch (p->Cmd) {
    case CMD_ID_REGISTER_MENU_ITEM: {
      auto* m = reinterpret_cast<MSG_ADD_MENU_ITEM*>(p);
      std::string s = std::string("+") + m->descriptor.pMenuName[0];
      // The place is added just for items with neither tab nor submenu. That keeps "+Stop Radar
      // Transmission@65/1", the item of one view, apart from plain "+Stop Radar Transmission",
      // which sits under a tab.
      if (m->pTabName == nullptr && m->pSubMenuName == nullptr)
        s += "@" + std::to_string(m->view) + "/" + std::to_string(m->splitType);
      return s;
    }
    case CMD_ID_UNREGISTER_MENU_ITEM:
      // A removal is traced by title alone, so "-Title" does not tell which parent or view the
      // item was taken from. DescribeEntry below keeps the parent where a test needs it.
      return std::string("-") + reinterpret_cast<MSG_REMOVE_MENU*>(p)->pMenuName[0];
    case CMD_ID_REGISTER_LAYER: {
      auto* m = reinterpret_cast<MSG_REGISTER_LAYER*>(p);
      return "L+" + std::to_string(m->layer) + "/" + std::to_string(m->eLocation);
    }
    case CMD_ID_UNREGISTER_LAYER: {
      auto* m = reinterpret_cast<MSG_UNREGISTER_LAYER*>(p);
      return "L-" + std::to_string(m->layer) + "/" + std::to_string(m->eLocation);
    }
    // The keys are a bit mask printed in decimal, and one message can carry several. "K-632" is a
    // single release of what "K+96", "K+16" and "K+520" ask for: 96 + 16 + 520 = 632.
    case CMD_ID_REGISTER_FOR_KEYS:
      return "K+" + std::to_string(reinterpret_cast<MSG_REGISTER_FOR_KEYS*>(p)->keys);
    case CMD_ID_UNREGISTER_FOR_KEYS:
      return "K-" + std::to_string(reinterpret_cast<MSG_UNREGISTER_FOR_KEYS*>(p)->keys);
    default:
      return "";
  }
}

// Both strings are padded with spaces, so the first and last entries of the trace match too and an
// entry is not found inside a longer word. "+Stop Radar Transmission" does not match "+Stop Radar
// Transmission@65/1", because a space has to follow the title.
bool Has(const std::string& trace, const std::string& what) {
  return (" " + trace + " ").find(" " + what + " ") != std::string::npos;
}

// The array parameter takes four characters and the terminator, so a literal of another length
// does not compile. The start value -1 is one that no test expects, so a fetch that writes nothing
// shows up as a failure.
float Float(const char (&id)[5]) {
  float f = -1.0f;
  H_DATABASE_bFetchFloat(FCID(id), &f, nullptr, nullptr);
  return f;
}

// 0xFFFFFFFF plays the same part here as -1 in Float: it can't be mistaken for an expected value
// such as 0.
U32 U32Of(const char (&id)[5]) {
  U32 v = 0xFFFFFFFF;
  H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
  return v;
}

// 2 is neither TRUE nor FALSE, so a value that was not fetched fails a check for FALSE as well as
// one for TRUE.
BOOLEAN Bool(const char (&id)[5]) {
  BOOLEAN b = 2;
  H_DATABASE_bFetchBoolean(FCID(id), &b, nullptr, nullptr);
  return b;
}

// The menu, view and keyboard tasks' mailboxes are all the test's.
void PublishTasks() {
  // One mailbox for the three tasks keeps their messages in the order they were sent, which
  // whole-string checks such as "K+96 K+16" rely on. A test that empties the database has to call
  // this again before it can read registrations.
  for (FOURCHARID id : {FCID("TMNU"), FCID("TVUE"), FCID("TKBD")})
    H_DATABASE_bUpdateEverythingU32(id, M_DUMMY, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
}

// Fixture that drives the radar view task by hand. Values go into the database, Pump hands the
// resulting mail to the task's handler, and what the task asks of the other tasks is read back
// from M_DUMMY. No radar task runs beside the test, so timer events are passed in by direct calls.
// The task's state is the global s_RadarView, which is why it is reset before and after each test.
class RadarView : public PelvarDatabaseTest {
 protected:
  // The base fixture comes first, since the later steps use the database and the mailboxes. Start
  // is left to the test, so that it can store settings for the task to find at its init.
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    // After the reset, mail still waiting for the radar is received and dumped, so that an earlier
    // test's notices do not reach this one's handler.
    T_RADAR_vResetForTest();
    while (RTXCMSG* p = L_MBOX_Receive(M_RADAR)) H_MEMORY_vDumpMail(p);
    T_NAV_CONF_vReset(0);
    PublishTasks();
    pelvar_test_clicks();
  }
  // Trace is called for its side effect: it empties M_DUMMY, so that the next test's first trace
  // does not begin with this one's messages. It has to come before the base fixture is taken down.
  void TearDown() override {
    T_RADAR_vResetForTest();
    T_NAV_CONF_vReset(0);
    Trace();
    PelvarDatabaseTest::TearDown();
  }
  // The pump handles the mail that the init itself has caused, so a test starts from a settled
  // state. Settings that the init should find must be stored before this call.
  void Start() {
    T_RADAR_vInit();
    Pump();
  }
  static void Pump() { pelvar_test_pump(M_RADAR, T_RADAR_vHandleMail); }
  // The registrations asked for since the last call.
  static std::string Trace() { return pelvar_test_drain(M_DUMMY, Describe); }
  // Stores and handles in one step. Tests call H_DATABASE_bUpdateValue... directly where several
  // values must be in place before the first notice is handled, or where a handler should find a
  // value that has not been pumped.
  static void Set(const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateValueU32(FCID(id), v, P_NORMAL);
    Pump();
  }
  static void SetFloat(const char (&id)[5], float v) {
    H_DATABASE_bUpdateValueFloat(FCID(id), v, P_NORMAL);
    Pump();
  }
  static void SetBool(const char (&id)[5], BOOLEAN v) {
    H_DATABASE_bUpdateValueBoolean(FCID(id), v, P_NORMAL);
    Pump();
  }
  // Both values are stored before the one pump, so a handler that looks up the split while it
  // deals with the new view finds the new pair, not the split of the view before.
  static void View(S32 view, S32 split) {
    H_DATABASE_bUpdateValueS32(FCID("CVAS"), split, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FCID("CVEW"), view, P_NORMAL);
    Pump();
  }
  // Calls the handler directly with a message on the stack, so the key does not queue behind
  // waiting notices and no mail is dumped. count is the number of cursor steps in one message;
  // cursor matters for KEY_MASK_CURSOR.
  static void Key(U32 key, U32 count = 1, CURSOR_POSITION cursor = CURSOR_UP) {
    MSG_KEY_CHANGE k = {};
    k.header.Cmd = CMD_ID_KEY_CHANGE;
    k.key = key;
    k.state = KEY_DOWN;
    k.count = count;
    k.cursor = cursor;
    T_RADAR_vHandleMail(&k.header);
  }
  // The command itself carries no state, so "CCST" has to be stored before it is handed over.
  static void RunSystem(U32 state) {
    H_DATABASE_bUpdateValueU32(FCID("CCST"), state, P_NORMAL);
    GENERIC_MESSAGE m = {};
    m.Cmd = CMD_ID_RUN_SYSTEM;
    T_RADAR_vHandleMail(&m);
  }
};

}  // namespace

// 999 is the stored value of a marker that is not placed, for bearings and distances alike; the
// marker tests below rely on it.
TEST_F(RadarView, DefaultsOnAFreshDatabase) {
  Start();
  EXPECT_EQ(U32Of("TRDR"), (U32)M_RADAR);
  EXPECT_EQ(U32Of("SRRC"), 1u);
  EXPECT_EQ(U32Of("SRRO"), (U32)RADAR_HEADUP);
  EXPECT_EQ(Bool("SRRR"), TRUE);
  EXPECT_EQ(Bool("SRBS"), TRUE);
  EXPECT_EQ(Bool("SRAO"), TRUE);
  EXPECT_EQ(Bool("SRWO"), FALSE);
  EXPECT_EQ(Bool("SVRD"), TRUE);
  EXPECT_EQ(Bool("SVRC"), TRUE);
  EXPECT_EQ(pelvar_test_s32("SZRC", -1), 40);
  EXPECT_EQ(Float("CRE1"), 999.0f);
  EXPECT_EQ(Float("CRE2"), 999.0f);
  EXPECT_EQ(Float("CRV1"), 999.0f);
  EXPECT_EQ(Float("CRV2"), 999.0f);
  EXPECT_EQ(s_RadarView.eSectorBlankingState, SECTOR_BLANKING_STATE_NONE);
  // Nothing is registered before a radar is found.
  EXPECT_EQ(Trace(), "");
}

// Equal ends mean no sector, and so does a start of 2000 with an end of 0. An end below the start,
// as in 100 to 0, is still a sector: it runs clockwise through zero.
TEST_F(RadarView, StoredBlankSectorReadsBackAsExisting) {
  struct Case {
    U32 start, end;
    SECTOR_BLANKING_STATE state;
  } cases[] = {{0, 100, SECTOR_BLANKING_STATE_EXIST},
               {100, 0, SECTOR_BLANKING_STATE_EXIST},
               {0, 0, SECTOR_BLANKING_STATE_NONE},
               {2000, 0, SECTOR_BLANKING_STATE_NONE}};
  // Each case gets an empty database and a reset task. The pair has to be stored before Start,
  // because the state is taken from it there.
  for (const Case& c : cases) {
    H_DATABASE_vInit();
    T_RADAR_vResetForTest();
    H_DATABASE_bUpdateValueU32(FCID("SRSB"), c.start, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SRSE"), c.end, P_NORMAL);
    Start();
    EXPECT_EQ(s_RadarView.eSectorBlankingState, c.state) << c.start << " " << c.end;
  }
}

// Standby is the first state here that tells of a radar, and it triggers the set-up. The model is
// stored and its messages dropped beforehand, so the trace checked holds just what the find has
// caused.
TEST_F(RadarView, FoundRadarRegistersViewsAndItsExpressItemsOnce) {
  Start();
  H_DATABASE_bUpdateValueU32(FCID("SRMC"), 14, P_NORMAL);
  Pump();
  Trace();
  Set("CRSE", RADAR_STATE_STANDBY);
  const std::string t = Trace();
  for (const char* w : {"L+65/1", "L+260/1", "L+66/3", "L+66/2", "L+261/1", "+Start Transmission@65/1",
                        "+Start Timed Transmission@65/1", "+Start Transmission@66/3", "+STC@65/1", "+Gain@66/3",
                        "+FTC@65/1", "+Range@66/3", "-Stop Radar Transmission"})
    EXPECT_TRUE(Has(t, w)) << w << " in " << t;
  EXPECT_FALSE(Has(t, "+Stop Radar Transmission@65/1")) << t;
  Set("CRSE", RADAR_STATE_STANDBY);
  EXPECT_EQ(Trace(), "");  // set up once
}

// The lists are beginnings of one table, RADAR_RANGE_IN_NM, cut off by model: 16 entries end at
// index 15 (36 nm), 17 at index 16 (48 nm), 14 at index 13 (24 nm). Model 0 gets the same 14 as
// model 20.
TEST_F(RadarView, RangeChoicesFollowTheModel) {
  struct Case {
    U32 model, count;
    const char* last;
  } cases[] = {{14, 16, "36nm"}, {10, 17, "48nm"}, {20, 14, "24nm"}, {0, 14, "24nm"}};
  for (const Case& c : cases) {
    H_DATABASE_vInit();
    PublishTasks();
    T_RADAR_vResetForTest();
    H_DATABASE_bUpdateValueU32(FCID("SRMC"), c.model, P_NORMAL);
    Start();
    Trace();
    H_DATABASE_bUpdateValueU32(FCID("CRSE"), RADAR_STATE_STANDBY, P_NORMAL);
    Pump();
    int found = 0;
    // The mailbox is read here without Trace, because the check needs the selector's fields and
    // not a description. Each message is dumped after its fields have been used.
    while (RTXCMSG* raw = L_MBOX_Receive(M_DUMMY)) {
      auto* p = reinterpret_cast<GENERIC_MESSAGE*>(raw);
      if (p->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
        auto* m = reinterpret_cast<MSG_ADD_MENU_ITEM*>(p);
        // This compares addresses, not texts: the item is known by the title table it points to.
        if (m->descriptor.pMenuName == Radar_Range) {
          const M_SELECTION_BOX_PARAMETERS& sel = m->descriptor.parameters.selector;
          EXPECT_EQ(sel.FourCharId, FCID("CRRG"));
          // A fatal check, since the next lines index the list with count - 1 and would read past
          // the end of a shorter one.
          ASSERT_EQ(sel.numberSelections, c.count) << c.model;
          EXPECT_STREQ(sel.pSelectionList[c.count - 1][0], c.last);
          float f = 0.0f;
          // The value array holds the bits of a float in a 32-bit slot. Copying them keeps the
          // bits, where a cast would convert the integer to another number.
          std::memcpy(&f, &sel.pSelectionValueArray[c.count - 1], 4);
          EXPECT_EQ(f, RADAR_RANGE_IN_NM[c.count - 1]);
          found++;
        }
      }
      H_MEMORY_vDumpMail(raw);
    }
    EXPECT_EQ(found, 2) << c.model;  // both views
  }
}

// "CRXT" alone is enough: with "CRXM" FALSE at the find, the task sets "CRXM" to TRUE and offers
// the "Stop" items in place of the "Start" ones. Both values are stored before the state, so they
// are there when the find is handled.
TEST_F(RadarView, TimedTransmissionAtFindCountsAsTransmitting) {
  Start();
  H_DATABASE_bUpdateValueBoolean(FCID("CRXT"), TRUE, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), FALSE, P_NORMAL);
  Set("CRSE", RADAR_STATE_STANDBY);
  EXPECT_EQ(Bool("CRXM"), TRUE);
  const std::string t = Trace();
  EXPECT_TRUE(Has(t, "+Stop Radar Transmission@65/1")) << t;
  EXPECT_TRUE(Has(t, "+Stop Radar Transmission@66/3")) << t;
  EXPECT_TRUE(Has(t, "+Stop Radar Transmission")) << t;  // Accessories tab
  EXPECT_TRUE(Has(t, "-Start Transmission")) << t;
  EXPECT_FALSE(Has(t, "+Start Transmission@65/1")) << t;
}

TEST_F(RadarView, ReadyShowsForThreeSecondsExceptInTheShop) {
  Start();
  Set("CRSE", RADAR_STATE_STANDBY);
  Trace();
  Set("CRSE", RADAR_STATE_READY);
  EXPECT_STREQ(T_RADAR_pcMessageShown(), Radar_Ready[0]);
  EXPECT_TRUE(Has(Trace(), "L+320/1"));
  EXPECT_TRUE(T_RADAR_bTimerRunning(SEMA_TIMER_RADAR_UPDATE));
  // The timer's event is passed in directly, so the test does not wait for the three seconds. The
  // handler has to stop the timer as well as remove the notice's layer.
  T_RADAR_vHandleEvent(SEMA_TIMER_RADAR_UPDATE);
  EXPECT_EQ(T_RADAR_pcMessageShown(), nullptr);
  EXPECT_FALSE(T_RADAR_bTimerRunning(SEMA_TIMER_RADAR_UPDATE));
  EXPECT_TRUE(Has(Trace(), "L-320/1"));

  // In the shop demonstration the radar comes ready without the notice.
  Set("CRSE", RADAR_STATE_STANDBY);
  RunSystem(STATE_POINT_OF_SALE);
  Set("CRSE", RADAR_STATE_READY);
  EXPECT_EQ(T_RADAR_pcMessageShown(), nullptr);
}

// Follows one tuning run through its messages: transmission stopped, tuning, then the question
// whether to transmit again. "CRAT" is 1 from the request until the tuning is done. The notices
// and the unanswered question share SEMA_TIMER_RADAR_UPDATE, so what its event does depends on
// what is on screen.
TEST_F(RadarView, AutoTuneHandOver) {
  Start();
  Set("CRSE", RADAR_STATE_STANDBY);
  Set("CRSE", RADAR_STATE_ACTIVE);
  T_RADAR_vHandleEvent(SEMA_TIMER_RADAR_UPDATE);  // "Radar Ready" gone
  H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), TRUE, P_NORMAL);
  pelvar_test_clicks();
  T_RADAR_vHandleAutoTune();
  EXPECT_EQ(U32Of("CRAT"), 1u);
  EXPECT_STREQ(T_RADAR_pcMessageShown(), Transmission_Stopped[0]);
  EXPECT_EQ(pelvar_test_clicks(), "G");
  Pump();  // our own "CRAT" = 1 changes nothing more
  Set("CRSE", RADAR_STATE_AUTO_TUNE);
  EXPECT_STREQ(T_RADAR_pcMessageShown(), Radar_Tuning[0]);
  Set("CRSE", RADAR_STATE_TUNING_DONE);
  EXPECT_EQ(T_RADAR_pcMessageShown(), nullptr);
  EXPECT_EQ(U32Of("CRAT"), 0u);
  ASSERT_NE(T_NAV_CONF_pcShownStatement(), nullptr);
  EXPECT_STREQ(T_NAV_CONF_pcShownStatement(), Auto_Tune_Complete[0]);
  EXPECT_TRUE(T_RADAR_bTimerRunning(SEMA_TIMER_RADAR_UPDATE));
  // Unanswered for 20 s: the question goes.
  T_RADAR_vHandleEvent(SEMA_TIMER_RADAR_UPDATE);
  EXPECT_EQ(T_NAV_CONF_u32Queued(), 0u);
  EXPECT_FALSE(T_RADAR_bTimerRunning(SEMA_TIMER_RADAR_UPDATE));

  // Answered yes: transmission on, the "Stop" item set.
  H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), FALSE, P_NORMAL);
  T_RADAR_vHandleAutoTune();
  Set("CRSE", RADAR_STATE_TUNING_DONE);
  // Drops what the second run has sent so far, so that the "Stop" item found below must come from
  // the confirmation.
  Trace();
  T_RADAR_vConfirmSelect();
  EXPECT_EQ(Bool("CRXM"), TRUE);
  EXPECT_TRUE(Has(Trace(), "+Stop Radar Transmission@65/1"));
  EXPECT_FALSE(T_RADAR_bTimerRunning(SEMA_TIMER_RADAR_UPDATE));
}

// The failure notice runs no timer; the user has to close it. It takes "K+8" when shown and gives
// it back on exit.
TEST_F(RadarView, TuneFailStaysUntilExit) {
  Start();
  View(RADAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  Set("CRSE", RADAR_STATE_STANDBY);
  T_RADAR_vHandleAutoTune();
  Set("CRSE", RADAR_STATE_AUTO_TUNE);
  Trace();
  Set("CRSE", RADAR_STATE_TUNE_FAIL);
  EXPECT_STREQ(T_RADAR_pcMessageShown(), Radar_Tune_Fail[0]);
  EXPECT_TRUE(Has(Trace(), "K+8"));
  EXPECT_FALSE(T_RADAR_bTimerRunning(SEMA_TIMER_RADAR_UPDATE));
  pelvar_test_clicks();
  // In this view the key would otherwise step the range. While the notice stands it is refused
  // with "B", and the notice stays.
  Key(KEY_MASK_ZOOM_IN);
  EXPECT_STREQ(T_RADAR_pcMessageShown(), Radar_Tune_Fail[0]);
  EXPECT_EQ(pelvar_test_clicks(), "B");
  Key(KEY_MASK_EXIT);
  EXPECT_EQ(T_RADAR_pcMessageShown(), nullptr);
  EXPECT_EQ(pelvar_test_clicks(), "G");
  const std::string t = Trace();
  EXPECT_TRUE(Has(t, "K-8")) << t;
  EXPECT_TRUE(Has(t, "L-320/1")) << t;
}

// The loss comes while "Radar Ready" is still up, so the notice's layer and its timer have to go
// along with the views. The set-up, done once per find, must be possible again afterwards, or the
// second standby would register nothing.
TEST_F(RadarView, LostRadarRemovesTheViewsAndAFindBringsThemBack) {
  Start();
  Set("CRSE", RADAR_STATE_STANDBY);
  Set("CRSE", RADAR_STATE_ACTIVE);
  Trace();
  Set("CRSE", RADAR_STATE_NOT_PRESENT);
  std::string t = Trace();
  for (const char* w : {"L-66/2", "L-66/3", "L-261/1", "L-65/1", "L-260/1", "L-320/1"})
    EXPECT_TRUE(Has(t, w)) << w << " in " << t;
  EXPECT_EQ(T_RADAR_pcMessageShown(), nullptr);
  EXPECT_FALSE(T_RADAR_bTimerRunning(SEMA_TIMER_RADAR_UPDATE));
  Set("CRSE", RADAR_STATE_STANDBY);
  t = Trace();
  EXPECT_TRUE(Has(t, "L+65/1")) << t;
  EXPECT_TRUE(Has(t, "L+66/3")) << t;
}

TEST_F(RadarView, OutsideStatesAndRangeIndexesAreIgnored) {
  Start();
  Set("CRSE", 11);
  EXPECT_EQ(Trace(), "");
  EXPECT_EQ(s_RadarView.eRadarState, RADAR_STATE_NOT_PRESENT);
  // The index also selects the number of range rings, so the two fields change together. The
  // longest range list has 17 entries, indexes 0 to 16, so 17 is the first index refused and 3
  // stays.
  Set("SRRI", 3);
  EXPECT_EQ(s_RadarView.u32RangeIdx, 3u);
  EXPECT_EQ(s_RadarView.u8NumberOfRangeRings, s_au8NumberOfRangeRings[3]);
  Set("SRRI", 17);
  EXPECT_EQ(s_RadarView.u32RangeIdx, 3u);
}

// The traces are compared whole, so an extra, missing or reordered message fails the test. The
// keys are asked for once on entering a radar view and released once on leaving it, however often
// the same view is announced.
TEST_F(RadarView, KeysFollowTheView) {
  Start();
  View(RADAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  EXPECT_EQ(Trace(), "K+96 K+16");
  View(RADAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  EXPECT_EQ(Trace(), "");  // once
  View(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  EXPECT_EQ(Trace(), "K-632");
  View(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  EXPECT_EQ(Trace(), "");
  View(RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW);
  EXPECT_EQ(Trace(), "");  // the chart side
  View(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  View(RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  EXPECT_EQ(Trace(), "K+96 K+16");
  // An active cursor is put away when a radar view is entered or left.
  H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, P_NORMAL);
  View(RADAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  // The keys were already held in the split view, so going on to the full radar view asks for
  // nothing new; the cursor's release is the one message.
  EXPECT_EQ(Trace(), "K-520");
  EXPECT_EQ(Bool("ICAC"), FALSE);
  H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, P_NORMAL);
  View(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  EXPECT_EQ(Trace(), "K-632 K-520");
  EXPECT_EQ(Bool("ICAC"), FALSE);
  // Between other views the cursor is the chart's: "Cursor To" places it
  // and then changes the view.
  H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, P_NORMAL);
  View(SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  View(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  EXPECT_EQ(Trace(), "");
  EXPECT_EQ(Bool("ICAC"), TRUE);
}

// Steps go to the neighbouring entry of the range table, up to the model's largest: from 24, model
// 10 goes to 32, while model 20 stays and gives the refusing click "B". 0.3 is not a range step,
// so it stays as it is without a click.
TEST_F(RadarView, ZoomStepsThroughTheModelsRanges) {
  struct Case {
    U32 model;
    float range;
    U32 key;
    float expect;
    const char* click;
  } cases[] = {
      {20, 24.0f, KEY_MASK_ZOOM_OUT, 24.0f, "B"},  {10, 24.0f, KEY_MASK_ZOOM_OUT, 32.0f, "G"},
      {10, 48.0f, KEY_MASK_ZOOM_OUT, 48.0f, "B"},  {14, 32.0f, KEY_MASK_ZOOM_OUT, 36.0f, "G"},
      {14, 36.0f, KEY_MASK_ZOOM_OUT, 36.0f, "B"},  {20, 0.125f, KEY_MASK_ZOOM_IN, 0.125f, "B"},
      {20, 0.25f, KEY_MASK_ZOOM_IN, 0.125f, "G"},  {20, 1.0f, KEY_MASK_ZOOM_IN, 0.75f, "G"},
      {20, 0.3f, KEY_MASK_ZOOM_IN, 0.3f, ""},      {20, 0.3f, KEY_MASK_ZOOM_OUT, 0.3f, ""},
  };
  Start();
  View(RADAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  for (const Case& c : cases) {
    // Set pumps the model's notice, but the range is stored without a pump, so the key handler has
    // to start from the value in the database. The clicks are then cleared, so that those checked
    // come from the key alone.
    Set("SRMC", c.model);
    H_DATABASE_bUpdateValueFloat(FCID("CRRG"), c.range, P_NORMAL);
    pelvar_test_clicks();
    Key(c.key);
    EXPECT_EQ(Float("CRRG"), c.expect) << c.model << " " << c.range << " " << c.key;
    EXPECT_EQ(pelvar_test_clicks(), c.click) << c.model << " " << c.range << " " << c.key;
  }
  // Outside a radar view the keys are not the radar's.
  View(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  H_DATABASE_bUpdateValueFloat(FCID("CRRG"), 1.0f, P_NORMAL);
  Key(KEY_MASK_ZOOM_IN);
  EXPECT_EQ(Float("CRRG"), 1.0f);
}

// The stored bearing is relative to the bow: cursor bearing less heading, brought into 0 to 360.
// 10 - 350 = -340, and + 360 gives 20. The cursor distance is in metres and the marker's in
// nautical miles, so 1852 becomes 1.
TEST_F(RadarView, InfoPlacesAMarkerPairAtTheCursor) {
  Start();
  View(RADAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  H_DATABASE_bUpdateValueFloat(FCID("ICBD"), 1852.0f, P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FCID("ICBH"), 10.0f, P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 350.0f, P_NORMAL);
  pelvar_test_clicks();
  // Without the cursor: refused.
  Key(KEY_MASK_INFO);
  EXPECT_EQ(pelvar_test_clicks(), "B");
  EXPECT_EQ(Float("CRE1"), 999.0f);
  H_DATABASE_bUpdateValueBoolean(FCID("ICAC"), TRUE, P_NORMAL);
  Key(KEY_MASK_INFO);
  EXPECT_EQ(pelvar_test_clicks(), "G");
  EXPECT_FLOAT_EQ(Float("CRE1"), 20.0f);
  EXPECT_NEAR(Float("CRV1"), 1.0f, 1e-4);
  // The compass heading goes before the GPS heading.
  H_DATABASE_bUpdateValueFloat(FCID("IHDC"), 5.0f, P_NORMAL);
  Key(KEY_MASK_INFO);
  // 10 - 5 = 5 with the compass heading; the GPS heading would have given 20 again. The pair goes
  // to marker 2 because marker 1 is taken.
  EXPECT_FLOAT_EQ(Float("CRE2"), 5.0f);
  EXPECT_EQ(pelvar_test_clicks(), "G");
  // Both placed: refused, nothing changes.
  H_DATABASE_bUpdateValueFloat(FCID("ICBH"), 90.0f, P_NORMAL);
  Key(KEY_MASK_INFO);
  EXPECT_EQ(pelvar_test_clicks(), "B");
  EXPECT_FLOAT_EQ(Float("CRE1"), 20.0f);
  EXPECT_FLOAT_EQ(Float("CRE2"), 5.0f);
}

// The first INFO fixes the start and sets the end equal to it; the cursor then moves the end, 100
// - 30 = 70, with fill direction -1. A sector is stored clockwise, so on the second INFO the ends
// are swapped: start 70, end 100. Stored unswapped, 100 to 70 would blank nearly the whole circle.
TEST_F(RadarView, BlankSectorDraggedBackwardsIsStoredClockwise) {
  Start();
  View(RADAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  Trace();
  RadarViewState& s = s_RadarView;
  // The edit is set up in the task's own state through the reference, without the menu handler;
  // SectorEditFromTheMenu below takes that way in.
  s.bSectorBlankingInProgress = TRUE;
  s.eSectorBlankingState = SECTOR_BLANKING_STATE_BEGIN;
  s.u32SectorBlankingStart = 100;
  Key(KEY_MASK_INFO);
  EXPECT_EQ(s.eSectorBlankingState, SECTOR_BLANKING_STATE_END);
  EXPECT_EQ(s.u32SectorBlankingEnd, 100u);
  Key(KEY_MASK_CURSOR, 30, CURSOR_WEST);
  EXPECT_EQ(s.u32SectorBlankingEnd, 70u);
  EXPECT_EQ(s.s8SectorFillDirection, -1);
  pelvar_test_clicks();
  Key(KEY_MASK_GOTO);  // not the edit's key
  EXPECT_EQ(pelvar_test_clicks(), "B");
  Key(KEY_MASK_INFO);
  EXPECT_EQ(U32Of("SRSB"), 70u);
  EXPECT_EQ(U32Of("SRSE"), 100u);
  EXPECT_FALSE(s.bSectorBlankingInProgress);
  const std::string t = Trace();
  EXPECT_TRUE(Has(t, "K-536")) << t;
  EXPECT_TRUE(Has(t, "L-321/1")) << t;
  EXPECT_TRUE(Has(t, "L-321/3")) << t;
  EXPECT_TRUE(Has(t, "+Clear Blank Sector")) << t;
  Pump();  // the stored pair's notices change nothing more
  EXPECT_EQ(Trace(), "");

  // Clearing it swaps the Installation entry back.
  T_RADAR_vHandleClearSectorBlanking();
  Pump();
  // 0 and 0 is the pair that StoredBlankSectorReadsBackAsExisting shows to read back as no sector.
  EXPECT_EQ(U32Of("SRSB"), 0u);
  EXPECT_EQ(U32Of("SRSE"), 0u);
  EXPECT_TRUE(Has(Trace(), "+Sector Blanking"));
}

TEST_F(RadarView, EditModeKeyTables) {
  Start();
  View(RADAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  RadarViewState& s = s_RadarView;
  // Heading line: east adds, west takes away, into 0..1024 with 1024 kept.
  struct Turn {
    U32 from;
    CURSOR_POSITION dir;
    U32 count, expect;
  } turns[] = {{1020, CURSOR_EAST, 10, 6},      {1020, CURSOR_NORTH_EAST, 4, 1024}, {3, CURSOR_WEST, 5, 1022},
               {3, CURSOR_NORTH, 5, 3},          {500, CURSOR_SOUTH_WEST, 2, 498}};
  // 1020 + 10 = 1030 wraps to 6, and 3 - 5 = -2 wraps to 1022, while 1020 + 4 stays at 1024 and is
  // not turned into 0. Diagonals count by their east or west part; plain north does nothing. The
  // flag is set again in each round, so a case does not depend on the one before.
  for (const Turn& c : turns) {
    s.bHeadingLineAdjustmentInProgress = TRUE;
    s.u32HeadingLineAdjustment = c.from;
    Key(KEY_MASK_CURSOR, c.count, c.dir);
    EXPECT_EQ(s.u32HeadingLineAdjustment, c.expect) << c.from << " " << c.dir;
    EXPECT_EQ(U32Of("SRHA"), c.expect);
  }
  // Each step has already written "SRHA", so leaving the edit has to write the saved value back;
  // ending the mode alone would keep the last step.
  s.u32SavedHeadingLineAdjustment = 7;
  Key(KEY_MASK_EXIT);
  EXPECT_EQ(U32Of("SRHA"), 7u);
  EXPECT_FALSE(s.bHeadingLineAdjustmentInProgress);

  // EBL/VRM pair 1: the EBL turns by 360/1024 a step and wraps, the VRM is held
  // within the range with the refusing click.
  H_DATABASE_bUpdateValueFloat(FCID("CRRG"), 0.75f, P_NORMAL);
  // The range is set in the task's state as well, because the notice of the stored "CRRG" is not
  // pumped here.
  s.fRadarRangeInNM = 0.75f;
  s.bEblVrmInProgress = TRUE;
  s.u8EblVrm = 1;
  s.fEbl[0] = 359.9f;
  s.fVrm[0] = 0.74f;
  Key(KEY_MASK_CURSOR, 1, CURSOR_EAST);
  // 359.9 + 360/1024 = 360.2515625, less 360 gives 0.2515625.
  EXPECT_NEAR(s.fEbl[0], 0.2515625f, 1e-4);
  pelvar_test_clicks();
  // A step of the VRM is 1/240 of the range, here 0.75 / 240 = 0.003125. Four steps from 0.74 give
  // 0.7525, beyond the range, so it is held at 0.75 and refused. Going back 240 steps brings it to
  // 0, and 24 steps up from there make 0.075.
  Key(KEY_MASK_CURSOR, 4, CURSOR_NORTH);
  EXPECT_EQ(s.fVrm[0], 0.75f);
  EXPECT_EQ(pelvar_test_clicks(), "B");
  Key(KEY_MASK_CURSOR, 240, CURSOR_SOUTH);
  EXPECT_EQ(s.fVrm[0], 0.0f);
  Key(KEY_MASK_CURSOR, 24, CURSOR_NORTH_WEST);  // a diagonal: nothing
  EXPECT_EQ(s.fVrm[0], 0.0f);
  Key(KEY_MASK_CURSOR, 24, CURSOR_UP);
  EXPECT_NEAR(s.fVrm[0], 0.075f, 1e-6);
  // INFO ends the edit and writes pair 1 to its two items. u8EblVrm returns to 0, which stands for
  // no marker being edited, and pair 2 keeps 999.
  Key(KEY_MASK_INFO);
  EXPECT_NEAR(Float("CRE1"), 0.2515625f, 1e-4);
  EXPECT_NEAR(Float("CRV1"), 0.075f, 1e-6);
  EXPECT_EQ(Float("CRE2"), 999.0f);
  EXPECT_EQ(s.u8EblVrm, 0);
  EXPECT_FALSE(s.bEblVrmInProgress);
}

TEST_F(RadarView, TriggerDelayAdviceAndTheLostMaster) {
  Start();
  View(RADAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  H_DATABASE_bUpdateValueFloat(FCID("CRRG"), 3.0f, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SRFC"), 0, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("CRSC"), 0, P_NORMAL);
  T_RADAR_vHandleEvent(SEMA_RADAR_TRIGGER_DELAY);
  // The event sets the range to 0.25 in both rounds. With "SRFC" at 0 it shows no message; with 2
  // it also brings up the set-up advice, which has no timer and goes on EXIT.
  EXPECT_EQ(Float("CRRG"), 0.25f);
  EXPECT_EQ(T_RADAR_pcMessageShown(), nullptr);
  H_DATABASE_bUpdateValueU32(FCID("SRFC"), 2, P_NORMAL);
  T_RADAR_vHandleEvent(SEMA_RADAR_TRIGGER_DELAY);
  EXPECT_STREQ(T_RADAR_pcMessageShown(), Trigger_Delay_Setup[0]);
  Key(KEY_MASK_EXIT);
  EXPECT_EQ(T_RADAR_pcMessageShown(), nullptr);
  EXPECT_FALSE(T_RADAR_bTimerRunning(SEMA_TIMER_RADAR_UPDATE));

  // The master lost while transmitting.
  Set("CRSE", RADAR_STATE_STANDBY);
  Set("CRSE", RADAR_STATE_ACTIVE);
  H_DATABASE_bUpdateValueBoolean(FCID("CRXM"), TRUE, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FCID("CRXT"), TRUE, P_NORMAL);
  Trace();
  // Both flags must be cleared: as TimedTransmissionAtFindCountsAsTransmitting shows, a "CRXT"
  // left TRUE would count as transmitting at the next find. The "Start" item comes back, so that
  // the user can begin again.
  T_RADAR_vHandleEvent(SEMA_RADAR_RESTART_TRANSMIT);
  EXPECT_STREQ(T_RADAR_pcMessageShown(), Radar_Restart_Transmission[0]);
  EXPECT_EQ(Bool("CRXM"), FALSE);
  EXPECT_EQ(Bool("CRXT"), FALSE);
  EXPECT_TRUE(Has(Trace(), "+Start Transmission@65/1"));
  T_RADAR_vHandleEvent(SEMA_TIMER_RADAR_UPDATE);  // 10 s
  EXPECT_EQ(T_RADAR_pcMessageShown(), nullptr);
  EXPECT_FALSE(s_RadarView.bRadarRestartTransmissionMsg);
}

TEST_F(RadarView, BannersShowThreeTicksAndHideEight) {
  Start();
  T_RADAR_vLoadStandbyMessageLayer(TRUE);
  EXPECT_TRUE(T_RADAR_bTimerRunning(SEMA_TIMER_RADAR_STANDBY_MSG));
  EXPECT_TRUE(Has(Trace(), "L+322/1"));
  std::string phases;
  for (int i = 0; i < 22; i++) {
    T_RADAR_vHandleEvent(SEMA_TIMER_RADAR_STANDBY_MSG);
    phases += T_RADAR_bStandbyBannerShown() ? '1' : '0';
  }
  // Loading registers the layer, so the first showing has begun before the first tick and has two
  // ticks left in the string. After that come eight hidden, three shown, eight hidden, and the
  // first tick of the next showing.
  EXPECT_EQ(phases, "1100000000111000000001");
  T_RADAR_vLoadStandbyMessageLayer(FALSE);
  EXPECT_FALSE(T_RADAR_bTimerRunning(SEMA_TIMER_RADAR_STANDBY_MSG));
  EXPECT_FALSE(T_RADAR_bStandbyBannerShown());
  const std::string t = Trace();
  // The unload asks for the layers of both places, full window and split, to be removed.
  EXPECT_TRUE(Has(t, "L-322/1")) << t;
  EXPECT_TRUE(Has(t, "L-323/3")) << t;
}

// Each new picture ("CRDR" inverted) is drawn at once while a radar view
// is on screen, whole or beside the chart; other views are left alone.
TEST_F(RadarView, ANewPictureRedrawsOnlyARadarView) {
  Start();
  struct Case {
    S32 view, split;
    bool redraw;
  } cases[] = {{39, SPLIT_FULL_WINDOW, false},
               {RADAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW, true},
               {RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, true},
               {RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, true},
               {39, SPLIT_FULL_WINDOW, false}};
  BOOLEAN toggle = FALSE;
  // View 39 comes first and last: the second time it shows that the redraw stops once the radar
  // views have been left. The left split window counts as a radar view here, although its keys are
  // the chart's.
  for (const Case& c : cases) {
    View(c.view, c.split);
    // The change of view may have signalled the semaphore itself. It is drained until a wait times
    // out, so that a signal found below comes from the new picture.
    while (L_SEMA_WaitTicks(SEMA_VIEW_UPDATE, 1) == 0) {
    }
    // The value has to change in each round, since a new picture is announced by the inversion and
    // not by TRUE.
    toggle = toggle ? FALSE : TRUE;
    SetBool("CRDR", toggle);
    EXPECT_EQ(L_SEMA_WaitTicks(SEMA_VIEW_UPDATE, 1) == 0, c.redraw) << c.view << "/" << c.split;
  }
}

TEST_F(RadarView, ParkAntennaOnlyForModelTenWithTheInstallationMenu) {
  Start();
  // The flag stands for a built Installation menu without building one. The model notice then
  // changes its entries, and the trace stays short.
  s_RadarView.bInstallationMenuSetup = TRUE;
  Set("SRMC", 10);
  EXPECT_TRUE(Has(Trace(), "+Park Antenna"));
  Set("SRMC", 14);
  std::string t = Trace();
  EXPECT_TRUE(Has(t, "-Park Antenna")) << t;
  EXPECT_FALSE(Has(t, "+Park Antenna")) << t;
}

// Three things are needed for the entry: the Radar menu, an AIS receiver and a position. The steps
// withhold the menu, then the receiver, before all three are there, and a further position must
// not add a second entry.
TEST_F(RadarView, AisOverlayEntryOnceWithAReceiverAndAPosition) {
  Start();
  T_RADAR_vSetAisConnected(TRUE);
  Set("ILAT", 100);
  Set("ILON", 100);
  EXPECT_EQ(Trace(), "");  // no Radar menu to hold it yet
  T_RADAR_vSetAisConnected(FALSE);
  T_RADAR_vSetupAccessoryMenu(TRUE);
  // Drops the messages of the menu's building, so the next trace can be compared with an empty
  // string.
  Trace();
  Set("ILAT", 150);
  EXPECT_EQ(Trace(), "");  // no AIS receiver
  T_RADAR_vSetAisConnected(TRUE);
  Set("ILAT", 200);
  EXPECT_EQ(Trace(), "+Ais Overlay");
  Set("ILON", 300);
  EXPECT_EQ(Trace(), "");
  // Torn down and built again (a radar lost and found): it comes back.
  T_RADAR_vSetupAccessoryMenu(FALSE);
  // The teardown has to forget that the entry was registered; otherwise the rebuilt menu would
  // come without it. No new position is sent here, so the rebuild itself must add it.
  T_RADAR_vSetupAccessoryMenu(TRUE);
  EXPECT_TRUE(Has(Trace(), "+Ais Overlay"));
}

namespace {

// Menu entries with their parent and priority: "+Title>Parent#prio", "-Title<Parent".
std::string DescribeEntry(GENERIC_MESSAGE* p) {
  if (p->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
    auto* m = reinterpret_cast<MSG_ADD_MENU_ITEM*>(p);
    // The submenu goes before the tab, so an entry is shown under its nearest parent; an item with
    // neither is an express item. "+Tune>Installation#6" is Tune in the Installation submenu with
    // priority 6.
    const char* parent = m->pSubMenuName ? m->pSubMenuName[0] : m->pTabName ? m->pTabName[0] : "express";
    return std::string("+") + m->descriptor.pMenuName[0] + ">" + parent + "#" +
           std::to_string(m->descriptor.menuPriority);
  }
  if (p->Cmd == CMD_ID_UNREGISTER_MENU_ITEM) {
    auto* m = reinterpret_cast<MSG_REMOVE_MENU*>(p);
    const char* parent = m->pSubMenuName ? m->pSubMenuName[0] : m->pTabName ? m->pTabName[0] : "express";
    return std::string("-") + m->pMenuName[0] + "<" + parent;
  }
  // Layer and key messages give an empty string, which Entries leaves out.
  return "";
}

// Empties the same mailbox as Trace, so a message read by one is gone for the other. Tests also
// call it just to discard what has come so far. The entries keep the order they were sent in.
std::vector<std::string> Entries(void) {
  std::vector<std::string> v;
  while (RTXCMSG* p = L_MBOX_Receive(M_DUMMY)) {
    const std::string s = DescribeEntry(reinterpret_cast<GENERIC_MESSAGE*>(p));
    if (!s.empty()) v.push_back(s);
    H_MEMORY_vDumpMail(p);
  }
  return v;
}

// Matches a whole entry, parent and priority included, unlike Has, which searches a joined text.
bool In(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

}  // namespace

TEST_F(RadarView, CreatingAMarkerStartsItsEditAndConfirmingStoresOnlyIt) {
  Start();
  RadarViewState& s = s_RadarView;
  // Outside a radar view nothing starts.
  View(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  Trace();
  pelvar_test_clicks();
  T_RADAR_vHandleEblVrm1();
  EXPECT_EQ(pelvar_test_clicks(), "B");
  EXPECT_FALSE(s.bEblVrmInProgress);

  View(RADAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  Trace();
  // The new marker's distance is taken from this range: 0.33 * 0.75 = 0.2475. The bearing starts
  // at 10.
  s.fRadarRangeInNM = 0.75f;
  T_RADAR_vHandleEblVrm1();
  EXPECT_TRUE(s.bEblVrmInProgress);
  EXPECT_EQ(s.u8EblVrm, 1);
  EXPECT_EQ(s.fEbl[0], 10.0f);
  EXPECT_NEAR(s.fVrm[0], 0.2475f, 1e-6);
  EXPECT_EQ(pelvar_test_clicks(), "G");
  const std::string t = Trace();
  EXPECT_TRUE(Has(t, "L+321/1")) << t;
  EXPECT_TRUE(Has(t, "K+520")) << t;
  EXPECT_TRUE(Has(t, "K+16")) << t;
  T_RADAR_vHandleEblVrm2();  // ignored while marker 1 is edited
  EXPECT_EQ(s.u8EblVrm, 1);
  Key(KEY_MASK_INFO);
  EXPECT_EQ(Float("CRE1"), 10.0f);
  Entries();

  // Marker 2: confirming writes its items only; then two-choice lists.
  H_DATABASE_bUpdateValueFloat(FCID("CRE1"), 10.0f, P_NORMAL);
  T_RADAR_vHandleEblVrm2();
  // 10 + 4 * 360/1024 = 11.40625, checked against "CRE2" below.
  Key(KEY_MASK_CURSOR, 4, CURSOR_EAST);
  H_DATABASE_bUpdateValueFloat(FCID("CRE1"), 77.0f, P_NORMAL);  // another writer's value stays
  Key(KEY_MASK_INFO);
  EXPECT_EQ(Float("CRE1"), 77.0f);
  EXPECT_NEAR(Float("CRE2"), 10.0f + 4 * 0.3515625f, 1e-4);
  const auto e = Entries();
  // With both markers placed there is nothing left to create, so the express items are "Edit" and
  // "Delete" and neither "Create" entry is registered.
  EXPECT_TRUE(In(e, "+Edit EBL/VRM>express#96"));
  EXPECT_TRUE(In(e, "+Delete EBL/VRM>express#97"));
  EXPECT_FALSE(In(e, "+Create EBL/VRM1>express#94"));
  EXPECT_FALSE(In(e, "+Create EBL/VRM2>express#95"));

  // Deleting marker 1 gives "Create EBL/VRM1" back.
  T_RADAR_vHandleDeleteEblVrm();
  // Both of the marker's items return to 999; with just one of them cleared the pair would be half
  // placed.
  EXPECT_EQ(Float("CRE1"), 999.0f);
  EXPECT_EQ(Float("CRV1"), 999.0f);
  const auto d = Entries();
  EXPECT_TRUE(In(d, "+Create EBL/VRM1>express#94"));
}

TEST_F(RadarView, SectorEditFromTheMenu) {
  Start();
  View(RADAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  RadarViewState& s = s_RadarView;
  H_DATABASE_bUpdateValueU32(FCID("SRSB"), 100, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FCID("SRSE"), 200, P_NORMAL);
  // The stored pair has to be handled before the edit starts, because it is the one EXIT must
  // bring back.
  Pump();
  T_RADAR_vHandleSectorBlanking();
  EXPECT_EQ(s.eSectorBlankingState, SECTOR_BLANKING_STATE_BEGIN);
  Key(KEY_MASK_INFO);
  Key(KEY_MASK_CURSOR, 5, CURSOR_EAST);
  EXPECT_EQ(s.s8SectorFillDirection, 1);
  // The direction is fixed by the first move away from the start and cleared on return to it. The
  // next move may then choose the other way round, here -1 after 1.
  Key(KEY_MASK_CURSOR, 5, CURSOR_WEST);  // back on the start
  EXPECT_EQ(s.s8SectorFillDirection, 0);
  Key(KEY_MASK_CURSOR, 30, CURSOR_WEST);
  EXPECT_EQ(s.s8SectorFillDirection, -1);
  Key(KEY_MASK_EXIT);  // the saved pair, whatever the direction reached
  EXPECT_EQ(U32Of("SRSB"), 100u);
  EXPECT_EQ(U32Of("SRSE"), 200u);
  EXPECT_FALSE(s.bSectorBlankingInProgress);
}

// Begins without a model being set, which gives the common entries but not Manual Tune, Main Bang
// Suppression or Park Antenna. The trees are then rebuilt by model notices and at last torn down.
TEST_F(RadarView, SettingsMenuTreeFollowsTheModel) {
  Start();
  Entries();
  T_RADAR_vSetupAccessoryMenu(TRUE);
  auto e = Entries();
  for (const char* w : {"+Radar>Accessories#655", "+Transmission Time>Radar#6", "+Standby Time>Radar#7",
                        "+Installation>Radar#8", "+Interference Rejection>Radar#9", "+Radar Colors>Radar#10",
                        "+Range Rings>Radar#14", "+Bearing Scale>Radar#15", "+Tune>Installation#6",
                        "+Auto Tune>Tune#6", "+Trigger Delay>Installation#7", "+Sector Blanking>Installation#9",
                        "+Adjust Heading Line>Installation#11", "+STC>Trigger Delay#6", "+Gain>Trigger Delay#7",
                        "+FTC>Trigger Delay#8", "+Trigger Delay>Trigger Delay#9"})
    EXPECT_TRUE(In(e, w)) << w;
  for (const char* w : {"+Manual Tune>Tune#7", "+Main Bang Suppression>Installation#8", "+Park Antenna>Installation#12"})
    EXPECT_FALSE(In(e, w)) << w;
  // The Radar submenu's priorities 11 and 12 stay free.
  for (const auto& x : e) {
    EXPECT_EQ(x.find(">Radar#11"), std::string::npos) << x;
    EXPECT_EQ(x.find(">Radar#12"), std::string::npos) << x;
  }

  // Model 10 is tried again after 12, which has neither set of entries, to show that they come
  // back once they have been taken away.
  struct Case {
    U32 model;
    bool manual, park;
  } cases[] = {{14, true, false}, {10, true, true}, {12, false, false}, {10, true, true}};
  for (const Case& c : cases) {
    Set("SRMC", c.model);
    e = Entries();
    EXPECT_EQ(In(e, "+Manual Tune>Tune#7"), c.manual) << c.model;
    EXPECT_EQ(In(e, "+Fine>Manual Tune#6"), c.manual) << c.model;
    EXPECT_EQ(In(e, "+Main Bang Suppression>Installation#8"), c.manual) << c.model;
    EXPECT_EQ(In(e, "+Main Bang Suppression>Main Bang Suppression#8"), c.manual) << c.model;
    EXPECT_EQ(In(e, "+Park Antenna>Installation#12"), c.park) << c.model;
    // Every rebuild removes its entries before it registers them: no duplicates.
    const auto removed = std::find(e.begin(), e.end(), "-Tune<Installation");
    const auto added = std::find(e.begin(), e.end(), "+Tune>Installation#6");
    // Both iterators point into the same vector, so comparing them compares the order of sending.
    // A removal sent after the new entry would take that one away.
    EXPECT_TRUE(removed != e.end() && added != e.end() && removed < added) << c.model;
    // The removal is expected in every rebuild, even where the entry was not registered before, so
    // the rebuild does not depend on knowing the previous model.
    EXPECT_TRUE(In(e, "-Park Antenna<Installation")) << c.model;
  }
  // Torn down: everything removed; a model notice then registers nothing.
  T_RADAR_vSetupAccessoryMenu(FALSE);
  e = Entries();
  EXPECT_TRUE(In(e, "-Radar<Accessories"));
  EXPECT_TRUE(In(e, "-Ais Overlay<Radar"));
  Set("SRMC", 10);
  // Entries leaves out empty strings, so the first character exists and is either '+' or '-'.
  // Removals are allowed here, registrations are not.
  for (const auto& x : Entries()) EXPECT_NE(x[0], '+') << x;
}
