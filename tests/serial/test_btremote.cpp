// The wireless remote: the dongle link (presence, acknowledges and
// resends, heartbeat), the buttons (press, hold, release, both VIEW keys),
// what the keys step in each view, the settings and the remote's overlays.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "graphics/g_buffers.h"
#include "graphics/g_pixel.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_log.h"
#include "kernel/l_sema.h"
#include "lakegen/lakegen_card.h"
#include "platform/dd_board.h"
#include "pelvar_task_test.h"
#include "serial/t_btremote.h"
#include "serial/t_btremote_keys.h"
#include "sonarview/t_n_history_conf_queue.h"
#include "platform/h_tick.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu.h"

// The navigation's own titles of its chart settings.
extern const char* const Chart_Orientation[NUM_LANGUAGES];
extern const char* const Chart_Detail_Level[NUM_LANGUAGES];
extern const char* const Casting_Rings[NUM_LANGUAGES];
// The sonar's own title of its sensitivity menu.
extern const char* const Sensitivity[NUM_LANGUAGES];
extern const char* const Color_360[NUM_LANGUAGES];

namespace {

U32 g_nowMs = 0;
U32 NowMs() { return g_nowMs; }

U32 Item(const char (&id)[5]) {
  U32 v = 0xDEAD;
  H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
  return v;
}

void SetItem(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

void Generic(REMOTE_MSG_TYPE t, U8 v) {
  MSG_BLUETOOTH_REMOTE_GENERIC m{};
  m.Header.Cmd = CMD_ID_BLUETOOTH_REMOTE_RX;
  m.eMsgtype = t;
  m.u8Value = v;
  T_BTREMOTE_vHandleMessage(&m.Header);
}

void Button(S32 key, S32 state, U32 ms) {
  MSG_BLUETOOTH_REMOTE_BUTTON m{};
  m.Header.Cmd = CMD_ID_BLUETOOTH_REMOTE_RX;
  m.eMsgtype = BLUETOOTH_TYPE_BUTTON;
  m.eRemoteKey = key;
  m.eRemoteKeyState = state;
  m.u32Timestamp = ms;
  T_BTREMOTE_vHandleMessage(&m.Header);
}

void Status(const char* mode) {
  MSG_BLUETOOTH_REMOTE_STATUS m{};
  m.Header.Cmd = CMD_ID_BLUETOOTH_REMOTE_RX;
  m.eMsgtype = BLUETOOTH_TYPE_STATUS;
  m.eStatusType = 1;
  m.au8Status[0] = static_cast<U8>(mode[0]);
  m.au8Status[1] = static_cast<U8>(mode[1]);
  T_BTREMOTE_vHandleMessage(&m.Header);
}

// The heartbeat's checks at silences (ms since `last` on the tick) and
// the link items ("IBTR", "IBTD") each leaves.
struct Silence {
  U32 ms;
  U32 items;
};
void ExpectHeartbeats(U32 last, std::initializer_list<Silence> silences) {
  for (const Silence& c : silences) {
    SCOPED_TRACE(c.ms);
    g_nowMs = last + c.ms;
    T_BTREMOTE_vHandleTimer(SEMA_TIMER_BT_HB);
    EXPECT_EQ(Item("IBTR"), c.items);
    EXPECT_EQ(Item("IBTD"), c.items);
  }
}

void NewData(const char (&id)[5], U32 v) {
  SetItem(id, v);
  T_BTREMOTE_vHandleNewData(FCID(id), v);
}

// What the task sent the NMEA task: "status 01", "mode 04".
std::string ToDongle() {
  return pelvar_test_drain(M_NMEA, [](GENERIC_MESSAGE* p) -> std::string {
    if (p->Cmd != CMD_ID_BLUETOOTH_REMOTE_TX) return "cmd " + std::to_string(p->Cmd);
    const auto* g = reinterpret_cast<MSG_BLUETOOTH_REMOTE_GENERIC*>(p);
    char b[32];
    std::snprintf(b, sizeof b, "%s %02x", g->eMsgtype == BLUETOOTH_TYPE_STATUS     ? "status"
                                          : g->eMsgtype == BLUETOOTH_TYPE_SET_MODE ? "mode"
                                                                                   : "other",
                  g->u8Value);
    return b;
  });
}

std::string Key(const MSG_KEY_CHANGE* k) {
  std::string s = k->key == KEY_MASK_CURSOR    ? std::string("cursor ") + (k->cursor == CURSOR_EAST ? "E" : "W")
                  : k->key == KEY_MASK_ZOOM_IN ? "zoom-in"
                  : k->key == KEY_MASK_ZOOM_OUT ? "zoom-out"
                  : k->key == KEY_MASK_EXIT     ? "exit"
                  : k->key == KEY_MASK_VIEW     ? "view"
                                                : "key " + std::to_string(k->key);
  return s + (k->state == KEY_DOWN ? " down" : " up");
}

// What the menu task was sent: key events and single-centred menus.
std::string ToMenu() {
  return pelvar_test_drain(M_MENU, [](GENERIC_MESSAGE* p) -> std::string {
    if (p->Cmd == CMD_ID_KEY_CHANGE) return Key(reinterpret_cast<MSG_KEY_CHANGE*>(p));
    if (p->Cmd == CMD_ID_ACTIVATE_SINGLE_CENTERED_MENU) {
      const auto* a = reinterpret_cast<MSG_ACTIVATE_SINGLE_CENTERED_MENU*>(p);
      return std::string("open '") + a->pSingleCenteredMenuName[0] + "'" + (a->bDisplayMenu ? "" : " hidden") +
             (a->bLoopSelection ? " loop" : "");
    }
    if (p->Cmd == CMD_ID_REGISTER_SINGLE_CENTERED_MENU_ITEM) {
      const auto* a = reinterpret_cast<MSG_ADD_SINGLE_CENTERED_MENU_ITEM*>(p);
      return std::string("own '") + a->descriptor.pMenuName[0] + "'";
    }
    return "";
  });
}

std::string ToMbox(MBOX mbox) {
  return pelvar_test_drain(mbox, [](GENERIC_MESSAGE* p) -> std::string {
    return p->Cmd == CMD_ID_KEY_CHANGE ? Key(reinterpret_cast<MSG_KEY_CHANGE*>(p)) : "";
  });
}

std::string Open() {
  LANG_TEXT t = T_BTREMOTE_pOpenConfirmation();
  return t != nullptr ? t[0] : "";
}

class Remote : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    T_BTREMOTE_vTestReset();
    g_nowMs = 5000;
    T_BTREMOTE_vTestClock(NowMs);
    T_BTREMOTE_vInit();
    // The menu, view and keyboard tasks' mailboxes.
    SetItem("TMNU", M_MENU);
    SetItem("TVUE", M_VIEW);
    for (MBOX m : {M_NMEA, M_MENU, M_VIEW, M_VIEWKEY, M_NAV, M_HISTORY}) ToMbox(m);
  }
  void TearDown() override {
    T_BTREMOTE_vTestReset();
    T_BTREMOTE_vTestClock(nullptr);
    for (MBOX m : {M_NMEA, M_MENU, M_VIEW, M_VIEWKEY, M_NAV, M_HISTORY}) ToMbox(m);
    PelvarDatabaseTest::TearDown();
  }
  // A view on screen with its active side.
  void View(LAYER_ID v, SPLIT_WINDOW_TYPE side) {
    NewData("CVEW", static_cast<U32>(v));
    SetItem("CVAS", static_cast<U32>(side));
    ToMenu();
    ToMbox(M_VIEW);
  }
};

TEST_F(Remote, TheFirstMessageMakesTheDonglePresentAndAsksItsMode) {
  EXPECT_EQ(T_BTREMOTE_eDongleOpMode(), DONGLE_OP_MODE_NOT_PRESENT);
  Generic(BLUETOOTH_TYPE_HB, 95);
  EXPECT_EQ(T_BTREMOTE_eDongleOpMode(), DONGLE_OP_MODE_IDLE);
  EXPECT_EQ(Item("IBTD"), 1u);
  EXPECT_EQ(Item("IBTR"), 0u);
  EXPECT_EQ(ToDongle(), "status 01");
  EXPECT_TRUE(T_BTREMOTE_bTimerHeld(SEMA_TIMER_BT_HB));
  EXPECT_EQ(T_BTREMOTE_u32Battery(), 95u);
  // Mode normal: the remote is connected; the status query is not repeated.
  Status("05");
  EXPECT_EQ(Item("IBTR"), 1u);
  EXPECT_EQ(ToDongle(), "");
  // Two hex digits as the dongle writes them ("3A" is 58, upper case only).
  EXPECT_EQ(T_BTREMOTE_u8StringToInt(reinterpret_cast<const U8*>("3A")), 0x3A);
  EXPECT_EQ(T_BTREMOTE_u8StringToInt(reinterpret_cast<const U8*>("05")), 5);
}

TEST_F(Remote, ButtonsPressHoldAndRelease) {
  Generic(BLUETOOTH_TYPE_HELLO, 0);
  View(SONAR_VIEW_PRIORITY, NO_SPLIT_WINDOW);
  NewData("SK13", 0);  // MENU: "Beam Select"
  NewData("SK14", 6);  // MENU held: "Fishmark +"
  struct Case {
    const char* what;
    S32 key;
    U32 releaseMs;
    bool bTimerFires;
    const char* open;
  } cases[] = {
      {"MENU released at 0.5 s: the short action", 4, 500, false, "Beam Select"},
      {"MENU held 1.2 s: the hold action when the timer expires", 4, 1200, true, "Fishmark +"},
      {"a late timer: the release 1.5 s after the press runs the hold", 4, 1500, false, "Fishmark +"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    T_BTREMOTE_vClearVisualConfirmation();
    ToMenu();
    Button(c.key, 1, 10000);
    EXPECT_EQ(T_BTREMOTE_eHeldKey(), REMOTE_KEY_MENU);
    EXPECT_TRUE(T_BTREMOTE_bTimerHeld(SEMA_TIMER_BT_BUTTON));
    if (c.bTimerFires) {
      T_BTREMOTE_vHandleTimer(SEMA_TIMER_BT_BUTTON);
      EXPECT_EQ(T_BTREMOTE_eHeldKey(), REMOTE_KEY_WAITING_FOR_RELEASE);
      EXPECT_EQ(Open(), c.open);
      ToMenu();
    }
    Button(c.key, 0, 10000 + c.releaseMs);
    EXPECT_EQ(T_BTREMOTE_eHeldKey(), REMOTE_KEY_NONE);
    EXPECT_FALSE(T_BTREMOTE_bTimerHeld(SEMA_TIMER_BT_BUTTON));
    EXPECT_EQ(Open(), c.open);
    // The box's setting steps forward once, unless the hold ran already.
    EXPECT_EQ(ToMenu(), c.bTimerFires ? "" : "open '" + std::string(c.open) + "' hidden loop cursor E down cursor E up");
  }
  // Key numbers outside 1 to 7 ("01" gives 200) are ignored; "3A" is MARK.
  Button(200, 1, 20000);
  EXPECT_EQ(T_BTREMOTE_eHeldKey(), REMOTE_KEY_NONE);
  Button(0x3A - 0x39, 1, 20000);
  EXPECT_EQ(T_BTREMOTE_eHeldKey(), REMOTE_KEY_MARK);
}

TEST_F(Remote, BothViewKeysTogetherDoNothing) {
  Generic(BLUETOOTH_TYPE_HELLO, 0);
  Button(6, 1, 1000);  // VIEW1
  EXPECT_EQ(ToMbox(M_VIEWKEY), "exit down");
  Button(7, 1, 1100);  // VIEW2 before VIEW1 is released
  Button(7, 0, 1200);
  Button(6, 0, 1300);
  EXPECT_EQ(ToMbox(M_VIEWKEY), "") << "nothing for the second key, nothing at either release";
  EXPECT_EQ(T_BTREMOTE_eHeldKey(), REMOTE_KEY_NONE);
  Button(7, 1, 1500);
  EXPECT_EQ(ToMbox(M_VIEWKEY), "view down") << "the next press works again";
}

TEST_F(Remote, ACommandIsResentOnceWhenItsAcknowledgeDoesNotCome) {
  Generic(BLUETOOTH_TYPE_HELLO, 0);
  EXPECT_EQ(ToDongle(), "status 01");
  struct Case {
    const char* what;
    int ack;  // -1: none
  } cases[] = {{"no acknowledge", -1}, {"an acknowledge of another sentence", 0x34}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The pairing command goes out; the NMEA task reports its checksum.
    T_BTREMOTE_vSyncNewRemote();
    EXPECT_EQ(ToDongle(), "mode 04");
    L_SEMA_SetPending(SEMA_TIMER_BT_ACK);
    Generic(BLUETOOTH_TYPE_CHECKSUM, 0x12);
    EXPECT_EQ(T_BTREMOTE_u8OutstandingChecksum(), 0x12);
    if (c.ack >= 0) Generic(BLUETOOTH_TYPE_ACK, static_cast<U8>(c.ack));
    EXPECT_TRUE(T_BTREMOTE_bTimerHeld(SEMA_TIMER_BT_ACK)) << "the wait for the acknowledge goes on";
    // The timer runs out a second after the checksum message: one resend.
    ASSERT_EQ(L_SEMA_WaitTicks(SEMA_TIMER_BT_ACK, 1500), lsSUCCESS);
    T_BTREMOTE_vHandleTimer(SEMA_TIMER_BT_ACK);
    EXPECT_EQ(ToDongle(), "mode 04");
    // The resend's checksum: no second timer, so no second resend.
    Generic(BLUETOOTH_TYPE_CHECKSUM, 0x12);
    EXPECT_NE(L_SEMA_WaitTicks(SEMA_TIMER_BT_ACK, 1300), lsSUCCESS);
    // Its acknowledge ends it.
    Generic(BLUETOOTH_TYPE_ACK, 0x12);
    EXPECT_FALSE(T_BTREMOTE_bTimerHeld(SEMA_TIMER_BT_ACK));
    EXPECT_EQ(T_BTREMOTE_u8OutstandingChecksum(), 0);
  }
}

TEST_F(Remote, TheLinkIsLostAfter46SecondsOfSilenceOnTheMonotonicTick) {
  Generic(BLUETOOTH_TYPE_HB, 50);
  Status("05");
  ASSERT_EQ(Item("IBTR"), 1u);
  // The heartbeat checks every 15 s; the tick, not the wall clock (which
  // the GPS may set back an hour meanwhile), measures the silence.
  const U32 last = g_nowMs;
  ExpectHeartbeats(last, {{15000, 1}, {45999, 1}, {46000, 0}});
  // Lost stays lost (61 s) until the dongle reports again.
  g_nowMs = last + 61000;
  T_BTREMOTE_vHandleTimer(SEMA_TIMER_BT_HB);
  EXPECT_EQ(Item("IBTD"), 0u);
  Status("05");
  EXPECT_EQ(Item("IBTR"), 1u);
  EXPECT_EQ(Item("IBTD"), 1u);
  // Across the tick's wrap the silence is still counted right.
  g_nowMs = 0xFFFFF000u;
  Generic(BLUETOOTH_TYPE_HB, 50);
  g_nowMs = 0x00001000u;
  T_BTREMOTE_vHandleTimer(SEMA_TIMER_BT_HB);
  EXPECT_EQ(Item("IBTR"), 1u);
}

// The calendar clock as the GPS sets it: the receiver's time item and the
// system date (through the date setter, recorded here).
S64 g_setDate = 0;
void RecordDate(int y, int mo, int d, int h, int mi, int s) {
  struct tm tm {};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  g_setDate = static_cast<S64>(timegm(&tm));
}
void SetCalendar(U32 u32Seconds) {
  H_DATABASE_bUpdateEverythingU32(FCID("ITME"), u32Seconds, P_NORMAL, D_DATETIME, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingU32(FCID("IDTM"), u32Seconds, P_NORMAL, D_DATETIME, nullptr, DB_TIMEOUT_NEVER);
  L_UTILS_vSetSysDate(u32Seconds);
}

// The GPS sets the clock back an hour in the middle of a link: the link is
// neither dropped at once nor kept past its silence, and a command's resend
// comes a second after its checksum, all on the millisecond tick.
TEST_F(Remote, TheClockSetBackAnHourDuringALinkChangesNothing) {
  L_UTILS_vSetDateSetter(RecordDate);
  const U32 start = 1767225600;  // 2026-01-01 00:00:00 UTC
  SetCalendar(start);
  ASSERT_EQ(g_setDate, static_cast<S64>(start));
  Generic(BLUETOOTH_TYPE_HB, 80);
  Status("05");
  ASSERT_EQ(Item("IBTR"), 1u);
  const U32 last = g_nowMs;

  // Right after the dongle's last message the clock goes back an hour (the
  // receiver's clock is taken only an hour or more from the last one set);
  // the checks follow the tick.
  SetCalendar(start - 3600);
  ASSERT_EQ(g_setDate, static_cast<S64>(start - 3600)) << "the clock was set back";
  ExpectHeartbeats(last, {{15000, 1}, {30000, 1}, {45999, 1}, {46000, 0}});

  // The dongle is back; the clock goes back another hour while a pairing
  // command waits for its acknowledge: it is resent once, a second (on the
  // tick) after its checksum message.
  Status("05");
  ASSERT_EQ(Item("IBTR"), 1u);
  ToDongle();
  T_BTREMOTE_vSyncNewRemote();
  EXPECT_EQ(ToDongle(), "mode 04");
  L_SEMA_SetPending(SEMA_TIMER_BT_ACK);
  const U32 sent = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  Generic(BLUETOOTH_TYPE_CHECKSUM, 0x12);
  SetCalendar(start - 7200);
  ASSERT_EQ(g_setDate, static_cast<S64>(start - 7200));
  ASSERT_EQ(L_SEMA_WaitTicks(SEMA_TIMER_BT_ACK, 5000), lsSUCCESS) << "the resend is not held up";
  EXPECT_GE(H_TICK_u32ElapsedTime(sent, H_TICK_u32ReadFreeRunningTimerInMilliSeconds()), 990u);
  T_BTREMOTE_vHandleTimer(SEMA_TIMER_BT_ACK);
  EXPECT_EQ(ToDongle(), "mode 04");
  Generic(BLUETOOTH_TYPE_CHECKSUM, 0x12);
  Generic(BLUETOOTH_TYPE_ACK, 0x12);
  EXPECT_FALSE(T_BTREMOTE_bTimerHeld(SEMA_TIMER_BT_ACK));
  EXPECT_EQ(ToDongle(), "");
  // The link goes on: the pairing message is taken away by the mode report.
  Status("05");
  L_UTILS_vSetDateSetter(nullptr);
}

TEST_F(Remote, KeysStepTheSettingsOfTheViewOnScreen) {
  Generic(BLUETOOTH_TYPE_HELLO, 0);
  // 2D sonar full screen, "SK12" 0: "Sensitivity" opens without looping,
  // CURSOR east down then up, closed 2 s after the release.
  View(SONAR_VIEW_PRIORITY, NO_SPLIT_WINDOW);
  NewData("SK12", 0);
  Button(3, 1, 1000);
  EXPECT_EQ(ToMenu(), "open 'Sensitivity' cursor E down");
  Button(3, 0, 1100);
  EXPECT_EQ(ToMenu(), "cursor E up");
  EXPECT_TRUE(T_BTREMOTE_bTimerHeld(SEMA_TIMER_BT_CONF));
  EXPECT_EQ(Open(), "Sensitivity");
  T_BTREMOTE_vHandleTimer(SEMA_TIMER_BT_CONF);
  EXPECT_EQ(Open(), "");

  // Radar, "SK72" 0: the "Range" box, and CURSOR west for PLUS.
  View(RADAR_VIEW_PRIORITY, NO_SPLIT_WINDOW);
  NewData("SK72", 0);
  Button(3, 1, 2000);
  EXPECT_EQ(ToMenu(), "open 'Range' hidden cursor W down");
  EXPECT_EQ(Open(), "Range");
  Button(3, 0, 2100);
  T_BTREMOTE_vClearVisualConfirmation();
  ToMenu();

  // Pilot book on the right side: MINUS, PLUS and MENU do nothing.
  View(CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  for (S32 key : {2, 3, 4}) {
    Button(key, 1, 3000);
    Button(key, 0, 3100);
  }
  EXPECT_EQ(ToMenu(), "");
  EXPECT_EQ(Open(), "");

  // Chart zoom ("SK62" 0) goes to the navigation task.
  View(CHART_VIEW_PRIORITY, NO_SPLIT_WINDOW);
  NewData("SK62", 0);
  Button(2, 1, 4000);
  Button(2, 0, 4100);
  EXPECT_EQ(ToMbox(M_NAV), "zoom-out down zoom-out up");
}

// The menu task finds a setting's menu by its title's table: the chart and
// sonar options name their owners' own tables, so that their menus open.
TEST_F(Remote, OptionsNameTheirSettingsOwnMenus) {
  U32 n = 0;
  const REMOTE_KEY_ACTION* menu = T_BTREMOTE_pMenuTable(REMOTE_VIEW_CHART_NAV, &n);
  ASSERT_EQ(n, 5u);
  EXPECT_EQ(menu[0].pString, Chart_Detail_Level);
  EXPECT_EQ(menu[2].pString, Chart_Orientation);
  const REMOTE_KEY_ACTION* keys = T_BTREMOTE_pPlusMinusTable(REMOTE_VIEW_CHART_VYRD, &n);
  ASSERT_EQ(n, 5u);
  EXPECT_EQ(keys[1].pString, Casting_Rings);
  EXPECT_EQ(T_BTREMOTE_pPlusMinusTable(REMOTE_VIEW_SONAR_2D, &n)[0].pString, Sensitivity);
  EXPECT_EQ(T_BTREMOTE_pMenuTable(REMOTE_VIEW_SONAR_360, &n)[3].pString, Color_360);
}

TEST_F(Remote, TheViewKindByViewAndSide) {
  struct Case {
    LAYER_ID view;
    SPLIT_WINDOW_TYPE side;
    BOOLEAN bLake;
    REMOTE_KEY_VIEW kind;
  } cases[] = {
      {CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, TRUE, REMOTE_VIEW_CHART_VYRD},
      {CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, FALSE, REMOTE_VIEW_CHART_NAV},
      {CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, TRUE, REMOTE_VIEW_SONAR_2D},
      {CHART_PLUS_2D_VIEW_PRIORITY, NO_SPLIT_WINDOW, TRUE, REMOTE_VIEW_SONAR_2D},
      {CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, FALSE, REMOTE_VIEW_INVALID},
      {CHART_PLUS_XMWEATHER_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, FALSE, REMOTE_VIEW_CHART_NAV},
      {RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, FALSE, REMOTE_VIEW_CHART_NAV},
      {RADAR_PLUS_CHART_VIEW_PRIORITY, NO_SPLIT_WINDOW, FALSE, REMOTE_VIEW_RADAR},
      {SONAR_SIDEVIEW_AND_DOWN, SPLIT_LEFT_WINDOW, FALSE, REMOTE_VIEW_SONAR_FK},
      {SONAR_SIDEVIEW_AND_DOWN, NO_SPLIT_WINDOW, FALSE, REMOTE_VIEW_SONAR_PB},
      {SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, FALSE, REMOTE_VIEW_SONAR_360},
      {CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, TRUE, REMOTE_VIEW_CHART_VYRD},
      {CHART_PLUS_DOWNRIGGER_VIEW_PRIORITY, NO_SPLIT_WINDOW, TRUE, REMOTE_VIEW_INVALID},
  };
  for (const Case& c : cases)
    EXPECT_EQ(T_BTREMOTE_eViewKind(c.view, c.side, c.bLake), c.kind) << c.view << " side " << c.side;
}

// What the 360 unit was told: its deploy action sets "YMDR" (deploy
// requested), its retract action "YMRR".
std::string DeployRequest() {
  BOOLEAN bDeploy = FALSE, bRetract = FALSE;
  H_DATABASE_bFetchBoolean(FCID("YMDR"), &bDeploy, nullptr, nullptr);
  H_DATABASE_bFetchBoolean(FCID("YMRR"), &bRetract, nullptr, nullptr);
  return std::string(bDeploy ? "deploy" : "") + (bRetract ? "retract" : "");
}

// A lake chart card in a slot: the chart side takes the lake chart's
// options when the chart source ("SCSL") reads that slot, the vendor
// chart's otherwise; the sonar side keeps its own.
TEST_F(Remote, AChartSideWithALakeCardTakesTheLakeChartsOptions) {
  Generic(BLUETOOTH_TYPE_HELLO, 0);
  NewData("SK12", 0);  // 2D sonar +/-: "Sensitivity"
  NewData("SK52", 1);  // lake chart +/-: "Casting Rings"
  NewData("SK53", 1);  // lake chart MENU: "Chart Orientation"
  NewData("SK62", 2);  // vendor chart +/-: "Shaded Depth"
  NewData("SK63", 0);  // vendor chart MENU: "Chart Detail Level"
  const std::string plusLake = "open 'Casting Rings' cursor E down cursor E up";
  const std::string plusVendor = "open 'Shaded Depth' cursor E down cursor E up";
  const std::string menuLake = "open 'Chart Orientation' hidden loop cursor E down cursor E up";
  const std::string menuVendor = "open 'Chart Detail Level' hidden loop cursor E down cursor E up";
  struct Case {
    int slot;  // the card's slot, -1 none
    U32 scsl;  // CHART_SELECT_AUTO 0, BOTTOMCHART 2 (slot 0), TOPCHART 4 (slot 1)
    SPLIT_WINDOW_TYPE side;
    S32 key;  // 3 PLUS, 4 MENU
    BOOLEAN bLake;
    std::string toMenu;
  } cases[] = {
      {1, 0, SPLIT_RIGHT_WINDOW, 3, TRUE, plusLake},
      {1, 0, SPLIT_RIGHT_WINDOW, 4, TRUE, menuLake},
      {1, 4, SPLIT_RIGHT_WINDOW, 3, TRUE, plusLake},
      {0, 2, SPLIT_RIGHT_WINDOW, 3, TRUE, plusLake},
      {1, 2, SPLIT_RIGHT_WINDOW, 3, FALSE, plusVendor},
      {0, 4, SPLIT_RIGHT_WINDOW, 4, FALSE, menuVendor},
      {-1, 0, SPLIT_RIGHT_WINDOW, 3, FALSE, plusVendor},
      {1, 0, SPLIT_LEFT_WINDOW, 3, TRUE, "open 'Sensitivity' cursor E down cursor E up"},
  };
  auto root = [](int slot) { return DD_BOARD_sPath(slot == 0 ? "/mnt/mmc0" : "/mnt/mmc1"); };
  auto removeCards = [&] {
    std::error_code ec;
    for (int s : {0, 1}) std::filesystem::remove_all(root(s), ec);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "card in " << c.slot << ", SCSL " << c.scsl << ", side " << c.side << ", key "
                                    << c.key);
    removeCards();
    if (c.slot >= 0) {
      lakegen::Set set;
      std::string error;
      ASSERT_TRUE(lakegen::WriteSet(root(c.slot), set, &error)) << error;
    }
    NewData("SCSL", c.scsl);
    View(CHART_PLUS_2D_VIEW_PRIORITY, c.side);
    EXPECT_EQ(T_BTREMOTE_bIsUsingTarnwright(), c.bLake);
    Button(c.key, 1, 1000);
    Button(c.key, 0, 1300);
    EXPECT_EQ(ToMenu(), c.toMenu);
    T_BTREMOTE_vClearVisualConfirmation();
    ToMenu();
  }
  removeCards();
}

TEST_F(Remote, MarkHeldRunsTheChosenOption) {
  Generic(BLUETOOTH_TYPE_HELLO, 0);
  View(SONAR_VIEW_PRIORITY, NO_SPLIT_WINDOW);
  struct Case {
    U32 option;
    U32 ymss;  // the 360 unit's deploy state
    const char* open;
    const char* toKeyboard;
    const char* toUnit;
  } cases[] = {
      {0, 0, "", "power off", ""},                   // "Power Off": no confirmation
      {2, 0, "360 Deploy/Retract", "", ""},          // "YMSS" 0: only the box, no action
      {2, 1, "360 Deploy/Retract", "", "deploy"},    // "YMSS" 1: the box and the deploy action
      {2, 2, "360 Deploy/Retract", "", "retract"},   // "YMSS" 2: the box and the retract action
  };
  SetItem("TKBD", M_KEYB);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "option " << c.option << " YMSS " << c.ymss);
    NewData("SK01", c.option);
    NewData("YMSS", c.ymss);
    // The actions as from the main menu (the 360 unit refuses the retract
    // of a unit it does not know deployed from anywhere else).
    SetItem("CMNU", MAIN_MENU);
    H_DATABASE_bUpdateValueBoolean(FCID("YMDR"), FALSE, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FCID("YMRR"), FALSE, P_NORMAL);
    Button(1, 1, 1000);
    T_BTREMOTE_vHandleTimer(SEMA_TIMER_BT_BUTTON);
    Button(1, 0, 2500);
    EXPECT_EQ(Open(), c.open);
    EXPECT_EQ(DeployRequest(), c.toUnit);
    EXPECT_EQ(pelvar_test_drain(M_KEYB,
                                [](GENERIC_MESSAGE* p) -> std::string {
                                  const auto* m = reinterpret_cast<MSG_INITIATE_SHUTDOWN*>(p);
                                  return p->Cmd == CMD_ID_INITIATE_SHUTDOWN && m->bPowerOff && !m->bReset
                                             ? "power off"
                                             : "";
                                }),
              c.toKeyboard);
    T_BTREMOTE_vClearVisualConfirmation();
  }
  // The retract's statement box, queued for the history task.
  T_N_HISTORY_CONF_vReset(0);
}

// The 360 view's MENU key with "Deploy/Retract" ("SK43" 0) runs the same
// action by the unit's state.
TEST_F(Remote, DeployRetractOnTheMenuKeyFollowsTheUnitsState) {
  Generic(BLUETOOTH_TYPE_HELLO, 0);
  View(SONAR_PPI_DISPLAY_VIEW_PRIORITY, NO_SPLIT_WINDOW);
  NewData("SK43", 0);
  struct Case {
    U32 ymss;
    const char* toUnit;
  } cases[] = {{0, ""}, {1, "deploy"}, {2, "retract"}, {3, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ymss);
    NewData("YMSS", c.ymss);
    SetItem("CMNU", MAIN_MENU);
    H_DATABASE_bUpdateValueBoolean(FCID("YMDR"), FALSE, P_NORMAL);
    H_DATABASE_bUpdateValueBoolean(FCID("YMRR"), FALSE, P_NORMAL);
    Button(4, 1, 1000);
    Button(4, 0, 1300);
    EXPECT_EQ(Open(), "Deploy/Retract");
    EXPECT_EQ(DeployRequest(), c.toUnit);
    EXPECT_EQ(T_BTREMOTE_u32Deployed(), c.ymss);
    T_BTREMOTE_vClearVisualConfirmation();
    ToMenu();
  }
  T_N_HISTORY_CONF_vReset(0);
}

TEST_F(Remote, DefaultsAtStartAndOnAFactoryReset) {
  // First start: every item 0 but "SK23" and "SK24", and their boxes ticked.
  for (const char* id : {"SK01", "SK12", "SK13", "SK14", "SK22", "SK32", "SK42", "SK52", "SK62", "SK72", "SK74", "SK05"}) {
    U32 v = 9;
    const FOURCHARID fcid = U32(U8(id[0])) | U32(U8(id[1])) << 8 | U32(U8(id[2])) << 16 | U32(U8(id[3])) << 24;
    H_DATABASE_bFetchU32(fcid, &v, nullptr, nullptr);
    EXPECT_EQ(v, 0u) << id;
  }
  EXPECT_EQ(Item("SK23"), 1u);
  EXPECT_EQ(Item("SK24"), 1u);
  EXPECT_EQ(Item("IBTR"), 0u);
  EXPECT_EQ(Item("IBTD"), 0u);
  const int pb = T_BTREMOTE_nMenuMapFirst(FCID("SK23"));
  EXPECT_EQ(pb, 25);
  EXPECT_TRUE(T_BTREMOTE_bIsSelected(static_cast<U32>(pb) + 1)) << "Imaging Colors";
  EXPECT_TRUE(T_BTREMOTE_bIsSelected(0));
  EXPECT_EQ(T_BTREMOTE_nMenuMapFirst(FCID("SK01")), 101);
  EXPECT_EQ(T_BTREMOTE_u32KeyDef(REMOTE_VIEW_SONAR_PB, 3), 1u);

  // The user picks option 3 of the 2D sonar's +/- keys.
  T_BTREMOTE_bSelect(3);
  EXPECT_EQ(Item("SK12"), 3u);
  T_BTREMOTE_vHandleNewData(FCID("SK12"), 3);
  EXPECT_TRUE(T_BTREMOTE_bIsSelected(3));
  EXPECT_FALSE(T_BTREMOTE_bIsSelected(0));
  EXPECT_EQ(T_BTREMOTE_u32KeyDef(REMOTE_VIEW_SONAR_2D, REMOTE_KEY_PLUS), 3u);
  // A start keeps the choice; a factory reset does not.
  T_BTREMOTE_vSetDefaults(FALSE);
  EXPECT_EQ(Item("SK12"), 3u);
  T_BTREMOTE_vSetDefaults(TRUE);
  EXPECT_EQ(Item("SK12"), 0u);
  EXPECT_TRUE(T_BTREMOTE_bIsSelected(0));
  EXPECT_EQ(T_BTREMOTE_u32KeyDef(REMOTE_VIEW_SONAR_2D, REMOTE_KEY_PLUS), 0u);
  // A value beyond its table is ignored.
  T_BTREMOTE_vHandleNewData(FCID("SK12"), 99);
  EXPECT_EQ(T_BTREMOTE_u32KeyDef(REMOTE_VIEW_SONAR_2D, REMOTE_KEY_PLUS), 0u);
}

TEST_F(Remote, ImagingFrequencyOnlyForItsTransducers) {
  struct Case {
    U32 code;
    BOOLEAN bShown;
  } cases[] = {{10, TRUE}, {11, FALSE}, {10, TRUE}};
  for (const Case& c : cases) {
    NewData("YST2", c.code);
    EXPECT_EQ(T_BTREMOTE_bOptionShown(FCID("SK23"), 0), c.bShown) << c.code;
    EXPECT_EQ(T_BTREMOTE_bOptionShown(FCID("SK24"), 0), c.bShown) << c.code;
    EXPECT_TRUE(T_BTREMOTE_bOptionShown(FCID("SK23"), 1));
  }
}

TEST_F(Remote, BatteryBars) {
  BITMAP* b = G_BUFFERS_pCreateBitmap(800, 600, nullptr, nullptr);
  ASSERT_NE(b, nullptr);
  struct Case {
    U8 percent;
    U32 level;
    S32 height;
    COLOR color;
  } cases[] = {{95, 10, 49, 0x07E0}, {15, 2, 9, 0xF800}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.percent));
    Generic(BLUETOOTH_TYPE_HB, c.percent);
    EXPECT_EQ(T_BTREMOTE_u32BatteryLevel(c.percent), c.level);
    T_BTREMOTE_vDrawRemoteInfoLayer(b, nullptr);
    EXPECT_EQ(G_PIXEL_colorGetLogicalPixel(b, 766, 551), c.color);
    EXPECT_EQ(G_PIXEL_colorGetLogicalPixel(b, 799, 551 + c.height - 1), c.color);
    if (551 + c.height < 600) EXPECT_EQ(G_PIXEL_colorGetLogicalPixel(b, 780, 551 + c.height), 0xFFFF) << "the bar ends";
    EXPECT_EQ(G_PIXEL_colorGetLogicalPixel(b, 764, 560), 0xAD55) << "the gauge's side";
    EXPECT_EQ(G_PIXEL_colorGetLogicalPixel(b, 399, 100), 0xAD55) << "the separator";
  }
  G_BUFFERS_vFreeBitmap(b);
}

}  // namespace
