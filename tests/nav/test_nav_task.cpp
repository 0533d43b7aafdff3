// The navigation task on the test's thread: its start-up items, the view
// tests over every chart view and split, the dispatch of each command with
// the release of every message, the timers it starts, the busy notice and a
// second owner of its mailbox item.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <string>

#include "chartkit/gr_context.h"
#include "common/db_msg.h"
#include "graphics/g_buffers.h"
#include "graphics/g_pixel.h"
#include "graphics/u_view.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_timer.h"
#include "nav/t_nav.h"
#include "nav/t_nav_mob.h"
#include "nav/t_nav_menu.h"
#include "nav/t_nav_network.h"
#include "navmanager/t_nav_group.h"
#include "pelvar_task_test.h"
#include "serial/t_btremote.h"

namespace {

// Layers registered (+) and withdrawn (-) with the view task.
std::string Layers() {
  // Each waiting message becomes a signed layer number in order of arrival, so one string shows
  // both the order and the count: two registrations of layer 302 read "+302 +302".
  return pelvar_test_drain(M_VIEW, [](GENERIC_MESSAGE* g) {
    if (g->Cmd == CMD_ID_REGISTER_LAYER) {
      auto* r = reinterpret_cast<MSG_REGISTER_LAYER*>(g);
      // These checks sit inside the drain, so every caller of Layers also proves the place and the
      // drawing function of each registration it counts.
      EXPECT_EQ(r->where_used, USED_BY_ALL);
      EXPECT_EQ(r->pDrawFunction, &T_NAV_vBusyNoticeDisplay);
      return "+" + std::to_string(r->layer);
    }
    if (g->Cmd == CMD_ID_UNREGISTER_LAYER)
      return "-" + std::to_string(reinterpret_cast<MSG_UNREGISTER_LAYER*>(g)->layer);
    // Other commands give an empty text and so add no layer number to the result.
    return std::string();
  });
}

// Runs the task's code on the test's own thread: the tests post to M_NAV and hand semaphores to
// T_NAV_vServe themselves. SetUp does not call T_NAV_vInit, because some tests must write database
// items before it and others do without it.
class NavTask : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    // No network interface: the service stays unregistered.
    setenv("PELVAR_NETIF", "pvnone0", 1);
    // Both items never time out, so they still name their mailboxes in the test that waits several
    // seconds for timers.
    H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    while (RTXCMSG* p = L_MBOX_Receive(M_NAV)) H_MEMORY_vDumpMail(p);
  }
  void TearDown() override {
    // Mail left in these mailboxes would otherwise be counted by the next test that drains them.
    for (MBOX m : {M_NAV, M_VIEW, M_KEYB})
      while (RTXCMSG* p = L_MBOX_Receive(m)) H_MEMORY_vDumpMail(p);
    // The variable belongs to the whole process and would carry over into later tests.
    unsetenv("PELVAR_NETIF");
    PelvarDatabaseTest::TearDown();
  }
};

using NavTaskDeathTest = NavTask;

// Answers with the caller's own value when the item is missing. Pass the opposite of what you
// expect, as in Bool("IAZR", false) expected to be true; then a missing item fails as a wrong one
// does.
bool Bool(const char (&id)[5], bool absent) {
  BOOLEAN b = absent;
  return H_DATABASE_bFetchBoolean(FCID(id), &b, nullptr, nullptr) ? b != FALSE : absent;
}

}  // namespace

// The user's "current track hidden", loaded from the settings before the
// task starts, outlasts the start's default.
TEST_F(NavTask, StartUpKeepsASavedHiddenCurrentTrack) {
  // The value must be stored before T_NAV_vInit: with nothing stored the start writes TRUE, as the
  // next test shows.
  H_DATABASE_bUpdateValueBoolean(FCID("SCTV"), FALSE, P_NORMAL);
  T_NAV_vInit();
  // Starts as the opposite of the expected value, so a fetch that leaves it untouched fails.
  BOOLEAN bVisible = TRUE;
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("SCTV"), &bVisible, nullptr, nullptr));
  EXPECT_FALSE(bVisible);
}

TEST_F(NavTask, StartUpWritesItsMailboxAndStateItemsAndPreparesTheChartBitmaps) {
  T_NAV_vInit();
  // The second argument differs from the expected value here and in the similar calls below, so a
  // missing item cannot pass.
  EXPECT_EQ(pelvar_test_s32("TNAV", -1), M_NAV);
  const struct {
    const char* id;
    bool value;
  } booleans[] = {{"CCNC", false}, {"SCTV", true}, {"IARO", false}, {"IARA", true}, {"IAZR", true}, {"KZHD", false}};
  for (const auto& b : booleans) {
    // Copies the four characters and a terminator into an array of five, the form in which the
    // other calls hand an id to FCID.
    const char id[5] = {b.id[0], b.id[1], b.id[2], b.id[3], 0};
    BOOLEAN v = !b.value;
    EXPECT_TRUE(H_DATABASE_bFetchBoolean(FCID(id), &v, nullptr, nullptr)) << b.id;
    EXPECT_EQ(v != FALSE, b.value) << b.id;
  }
  EXPECT_EQ(pelvar_test_s32("CCRT", 0), -1);
  EXPECT_EQ(pelvar_test_s32("IETM", -1), 0);
  DB_ATTRIBUTES a{};
  float f = -1;
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("GLOT"), &f, nullptr, &a));
  EXPECT_EQ(f, 0.0f);
  // "GLOT" is stored with a time-out of 1, where the items of SetUp never expire; the contour
  // offset's debounce rests on this value.
  EXPECT_EQ(a.u32TimeOut, 1u);
  ASSERT_TRUE(H_DATABASE_bFetchFloat(FCID("IDST"), &f, nullptr, nullptr));
  EXPECT_EQ(f, 0.0f);
  // Pattern 49 and the seven navigation bitmaps, row size = bytes / height.
  ASSERT_NE(gr_pGetPattern(49), nullptr);
  EXPECT_EQ(static_cast<const U8*>(gr_pGetPattern(49)->pData)[8], 0x80);
  const struct {
    int id, w, h;
    // The sizes fit four bits a pixel with rows rounded up to whole bytes: 21 pixels need 10.5
    // bytes, so 11 a row and 231 for 21 rows; 25 pixels need 13, so 325.
    U32 bytes;
  } bitmaps[] = {{4, 3, 3, 6}, {5, 3, 3, 6}, {8, 21, 21, 231}, {9, 16, 16, 128},
                 {10, 25, 25, 325}, {11, 20, 20, 200}, {12, 20, 20, 200}};
  for (const auto& b : bitmaps) {
    const GR_BITMAP_ENTRY* e = gr_pGetBitmap(b.id);
    // Asserted because the next lines read through the pointer.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Width, b.w) << b.id;
    EXPECT_EQ(e->Height, b.h) << b.id;
    EXPECT_EQ(e->ByteCount, b.bytes) << b.id;
    EXPECT_EQ(e->RowSize, b.bytes / (U32)b.h) << b.id;
  }
  EXPECT_FALSE(T_NAV_bNetworkRegistered());
  // The closing 0 is part of the comparison, so the loop covers seven entries for six semaphores.
  const SEMA expected[] = {43, 81, 232, 101, 111, 243, 0};
  for (int i = 0; i < 7; i++) EXPECT_EQ(T_NAV_pWaitList()[i], expected[i]) << i;
}

// Uses no fixture, since the view tests need the database but not a started task; it makes its own
// directory and database and removes the directory at the end.
TEST(NavViews, EachTestOverTheChartViewsAndSplits) {
  // One letter a split (full, left, right) for each test: which of them
  // answer TRUE. The view-only tests give the same answer in every split;
  // "T_NAV_bIsMyChartView" answers for view 58 by the current split.
  const struct {
    LAYER_ID view;
    const char* my;           // T_NAV_bIsMyView
    // This call takes no split argument, so the split can reach it only through the "CVAS" item.
    // The sonar PPI row is the only one here with a single letter.
    const char* chart;        // T_NAV_bIsMyChartView, with the current split 1, 2, 3
    // Read with birdsCursor, this shows which half holds what: the chart plus bird's-eye row has
    // "R" here and "L" there, so the chart cursor answers on the right and the bird's-eye cursor
    // on the left.
    const char* cursor;       // T_NAV_bIsMyChartCursorView
    const char* main;         // T_NAV_bIsMyChartMainView
    const char* birdsEye;     // T_NAV_bIsMyBirdsEyeView
    const char* birdsCursor;  // T_NAV_bIsMyBirdsEyeCursorView
    const char* twoCharts;    // T_NAV_bIsMyChartPlusChartView
    const char* twoLeft;      // T_NAV_bIsMyChartPlusChartLeftView
  } cases[] = {
      {BIRDS_EYE_VIEW_PRIORITY, "FLR", "", "", "", "FLR", "FLR", "", ""},
      {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, "FLR", "FLR", "R", "R", "FLR", "L", "", ""},
      {CHART_PLUS_CHART_VIEW_PRIORITY, "FLR", "FLR", "FLR", "R", "", "", "FLR", "L"},
      {CHART_VIEW_PRIORITY, "FLR", "FLR", "FLR", "FLR", "", "", "", ""},
      {CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, "L", "FLR", "L", "L", "", "", "", ""},
      {CHART_PLUS_PLUMBSCAN_VIEW_PRIORITY, "R", "FLR", "R", "R", "", "", "", ""},
      {CHART_PLUS_2D_VIEW_PRIORITY, "R", "FLR", "R", "R", "", "", "", ""},
      {CHART_PLUS_SIDESCAN_VIEW_PRIORITY, "R", "FLR", "R", "R", "", "", "", ""},
      {SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, "L", "L", "L", "", "", "", "FLR", "L"},
      {RADAR_PLUS_CHART_VIEW_PRIORITY, "L", "FLR", "L", "L", "", "", "", ""},
      {(LAYER_ID)47, "", "", "", "", "", "", "", ""},
  };
  const std::string base = pelvar_test_base();
  H_DATABASE_vInit();
  const SPLIT_WINDOW_TYPE splits[] = {SPLIT_FULL_WINDOW, SPLIT_LEFT_WINDOW, SPLIT_RIGHT_WINDOW};
  const char letters[] = "FLR";
  // An empty set matches no letter. The terminator must not be passed, because strchr finds it in
  // every string; the loop stops at index 2, before the one in letters.
  auto has = [](const char* set, char c) { return std::strchr(set, c) != nullptr; };
  for (const auto& c : cases) {
    for (int i = 0; i < 3; i++) {
      const SPLIT_WINDOW_TYPE s = splits[i];
      const char k = letters[i];
      SCOPED_TRACE(testing::Message() << "view " << c.view << " split " << s);
      // Given outright, and as the current view and split (-3).
      H_DATABASE_bUpdateValueS32(FCID("CVEW"), c.view, P_NORMAL);
      // View and split are stored before the calls, so that an unknown argument resolves to the
      // same case as the value given outright.
      H_DATABASE_bUpdateValueS32(FCID("CVAS"), s, P_NORMAL);
      for (LAYER_ID v : {c.view, (LAYER_ID)UNKNOWN_VIEW}) {
        // The two loops make four combinations of given and unknown arguments, and all four must
        // agree with the table row.
        for (SPLIT_WINDOW_TYPE w : {s, (SPLIT_WINDOW_TYPE)UNKNOWN_SPLIT}) {
          EXPECT_EQ(T_NAV_bIsMyView(v, w) != FALSE, has(c.my, k));
          EXPECT_EQ(T_NAV_bIsMyChartCursorView(v, w) != FALSE, has(c.cursor, k));
          EXPECT_EQ(T_NAV_bIsMyChartMainView(v, w) != FALSE, has(c.main, k));
          EXPECT_EQ(T_NAV_bIsMyBirdsEyeCursorView(v, w) != FALSE, has(c.birdsCursor, k));
          EXPECT_EQ(T_NAV_bIsMyChartPlusChartLeftView(v, w) != FALSE, has(c.twoLeft, k));
        }
        // These three take a view only and so stand outside the split loop.
        EXPECT_EQ(T_NAV_bIsMyChartView(v) != FALSE, has(c.chart, k));
        EXPECT_EQ(T_NAV_bIsMyBirdsEyeView(v) != FALSE, has(c.birdsEye, k));
        EXPECT_EQ(T_NAV_bIsMyChartPlusChartView(v) != FALSE, has(c.twoCharts, k));
      }
    }
  }
  std::error_code ec;
  // The overload with an error code does not throw when the removal fails.
  std::filesystem::remove_all(base, ec);
}

// Posts one command at a time and serves the mailbox by hand. A known command must raise its
// handled count by exactly one, an unknown one must leave it at 0, and both must leave the mailbox
// empty and the waiting sender acknowledged.
TEST_F(NavTask, EachCommandReachesItsHandlerAndEveryMessageIsReleased) {
  T_NAV_vInit();
  const U32 known[] = {CMD_ID_SHUTDOWN, CMD_ID_NEW_DATA, CMD_ID_RESET_POS, CMD_ID_KEY_CHANGE,
                       CMD_ID_RUN_SYSTEM, CMD_ID_NAV_GLIDRA, CMD_ID_GMSG_RECEIVE, CMD_ID_GMSG_DISCONNECT,
                       CMD_ID_NETWORK_REGISTER_4DATA, CMD_ID_SERVER_MONITOR_TIMEOUT};
  const U32 unknown[] = {4, 38, 118, 136, 200};
  // Opened beforehand so that the closing by the shutdown command can be seen after the loop.
  T_NAV_GROUP_vSetWindowOpen(TRUE);
  const SEMA ack = SEMA_SHUTDOWN_KEYB;
  auto post = [&](U32 cmd, bool waits) {
    auto* m = static_cast<U8*>(H_MEMORY_pvMallocNoWait(512));
    // An assertion in this lambda leaves only the lambda; the caller goes on and its own count and
    // semaphore checks report the failure.
    ASSERT_NE(m, nullptr);
    // Zeroing the whole block means a handler that casts to a longer message type reads zeros
    // behind the header, not leftovers of the heap.
    std::memset(m, 0, 512);
    auto* g = reinterpret_cast<GENERIC_MESSAGE*>(m);
    g->Cmd = static_cast<CMD_ID>(cmd);
    if (cmd == CMD_ID_NEW_DATA) reinterpret_cast<MESSAGE_NEW_DATA*>(m)->FourCharId = FCID("IERD");
    // Cleared before the send, so an earlier signal cannot pass for this message's
    // acknowledgement.
    L_SEMA_SetPending(ack);
    // A semaphore of 0 means that no sender waits. Once sent, the message is the receiver's to
    // release.
    ASSERT_EQ(L_MBOX_Send(M_NAV, m, 3, waits ? ack : 0), 0);
  };
  for (U32 cmd : known) {
    SCOPED_TRACE(cmd);
    // The count runs on over the life of the process, so the check is made against its value just
    // before.
    const U32 before = T_NAV_u32HandledCount(cmd);
    post(cmd, true);
    T_NAV_vServe(SEMA_MBOX_NAV);
    EXPECT_EQ(T_NAV_u32HandledCount(cmd), before + 1);
    // A wait of zero ticks passes only if the acknowledgement was given before T_NAV_vServe
    // returned.
    EXPECT_EQ(L_SEMA_WaitTicks(ack, 0), 0) << "the waiting sender is acknowledged";
    EXPECT_EQ(L_MBOX_Receive(M_NAV), nullptr);
  }
  // The shutdown closed the data manager's window.
  EXPECT_FALSE(T_NAV_GROUP_bWindowOpen());
  for (U32 cmd : unknown) {
    SCOPED_TRACE(cmd);
    post(cmd, true);
    // Two messages wait for one serve call, one with a waiting sender and one without, so the call
    // must empty the mailbox and not stop after the first. Setting the semaphore pending again
    // loses nothing, since nothing is acknowledged before the serve.
    post(cmd, false);
    T_NAV_vServe(SEMA_MBOX_NAV);
    EXPECT_EQ(T_NAV_u32HandledCount(cmd), 0u);
    EXPECT_EQ(L_SEMA_WaitTicks(ack, 0), 0) << "released unhandled";
    EXPECT_EQ(L_MBOX_Receive(M_NAV), nullptr);
  }
}

TEST_F(NavTask, RunSystemStartsTheVisibilityTimerAndTheFirstGpsTheEngineTimerOnce) {
  T_NAV_vInit();
  L_SEMA_SetPending(SEMA_TIMER_WAYPOINT_TIMER);
  L_SEMA_SetPending(SEMA_TIMER_NAV);
  // No engine tick before a GPS.
  EXPECT_NE(L_SEMA_WaitTicks(SEMA_TIMER_NAV, 1500), 0);
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMallocNoWait(sizeof(GENERIC_MESSAGE)));
  ASSERT_NE(m, nullptr);
  std::memset(static_cast<void*>(m), 0, sizeof *m);
  m->Cmd = CMD_ID_RUN_SYSTEM;
  ASSERT_EQ(L_MBOX_Send(M_NAV, m, 3, 0), 0);
  T_NAV_vServe(SEMA_MBOX_NAV);
  // First after 500 ms, then every 5 s.
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_TIMER_WAYPOINT_TIMER, 3000), 0);
  // The first period is told from the later ones by two waits: this one must run out, and the
  // longer one below must find the signal. A timer that kept its short first delay would already
  // signal here.
  EXPECT_NE(L_SEMA_WaitTicks(SEMA_TIMER_WAYPOINT_TIMER, 2500), 0);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_TIMER_WAYPOINT_TIMER, 6000), 0);
  T_NAV_vServe(SEMA_TIMER_WAYPOINT_TIMER);

  // The detection is served directly, as the task's loop would do after waking on this semaphore.
  T_NAV_vServe(SEMA_GPS_DETECTED);
  EXPECT_TRUE(T_NAV_bGPSDetected());
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_TIMER_NAV, 3000), 0);
  T_NAV_vServe(SEMA_TIMER_NAV);
  // A second signal (the chart card changed) keeps the one timer.
  T_NAV_vServe(SEMA_GPS_DETECTED);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_TIMER_NAV, 3000), 0);

  // The auto-zoom restore allows the chart's auto zoom again.
  H_DATABASE_bUpdateValueBoolean(FCID("IAZR"), FALSE, P_NORMAL);
  T_NAV_vServe(SEMA_NAVI_AUTOZOOM_RESTORE);
  EXPECT_TRUE(Bool("IAZR", false));
}

TEST_F(NavTask, BusyNoticeShowsOverEveryViewUntilStopped) {
  EXPECT_FALSE(T_NAV_bIsBusyNotice());
  T_NAV_vStartBusy();
  EXPECT_TRUE(T_NAV_bIsBusyNotice());
  T_NAV_vRefreshBusy();
  T_NAV_vStartBusy();
  // Three calls, start, refresh and start again, leave just two registrations.
  EXPECT_EQ(Layers(), "+302 +302");
  T_NAV_vStopBusy();
  EXPECT_FALSE(T_NAV_bIsBusyNotice());
  // One stop sends a single withdrawal, although the layer was registered twice.
  EXPECT_EQ(Layers(), "-302");
  T_NAV_vSetBusyNotice(TRUE);
  EXPECT_TRUE(T_NAV_bIsBusyNotice());
  // Setting the notice directly changes only its state and sends the view task nothing.
  EXPECT_EQ(Layers(), "");
  T_NAV_vSetBusyNotice(FALSE);
  // Both notices draw a dialog box in the middle of the screen; the format
  // notice's box is the wider.
  constexpr int W = 800, H = 600;
  // Each 32-bit word holds two 16-bit pixels, so 800 x 600 pixels take 240,000 words.
  std::vector<U32> buf(W * H / 2);
  BITMAP header;
  BITMAP* bmp = G_BUFFERS_pCreateBitmap(W, H, &header, buf.data());
  auto width = [&](DRAW_FUNCTION* draw) {
    // Both halves of the fill word are 0x5A5A, the background the scan below compares with; a
    // pixel of another colour counts as drawn.
    std::fill(buf.begin(), buf.end(), 0x5A5A5A5Au);
    draw(bmp, nullptr);
    // If nothing is drawn, left stays 800 and right -1. The centre check then still passes, (799 /
    // 2) - 400 being -1, but the width comes out as -800 and fails the lower limit below.
    int left = W, right = -1;
    // Every second row is enough, because only the outermost columns are sought.
    for (int y = 0; y < H; y += 2)
      for (int x = 0; x < W; x++)
        if (G_PIXEL_colorGetLogicalPixel(bmp, x, y) != (COLOR)0x5A5A) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
    // A box from column 200 to 599 has its centre at 399, one off the middle, and a width of 400.
    EXPECT_LT(std::abs((left + right) / 2 - W / 2), 4) << "centred";
    return right - left + 1;
  };
  const int busy = width(T_NAV_vBusyNoticeDisplay), format = width(T_NAV_vBusyFormatNoticeDisplay);
  EXPECT_GE(busy, 380);
  EXPECT_LE(busy, 420);
  EXPECT_GT(format, busy + 100);
}

TEST_F(NavTaskDeathTest, ASecondOwnerOfTheMailboxItemIsFatal) {
  // Puts another mailbox number in the item before the start, at the highest priority, so the task
  // finds its place taken.
  H_DATABASE_bUpdateEverythingU32(FCID("TNAV"), 99, P_HIGHEST, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
  // The start runs in a child process, so its exit does not end the test program. The empty
  // pattern accepts whatever the child prints; the reason is looked for in the log file instead.
  EXPECT_EXIT(T_NAV_vInit(), ::testing::ExitedWithCode(10), "");
  EXPECT_NE(pelvar_test_read(m_dir + "/FATAL.LOG").find("Somebody else registered the Nav Task Mailbox"),
            std::string::npos)
      << pelvar_test_read(m_dir + "/FATAL.LOG");
}

TEST_F(NavTask, DataServiceMapAndPeerClassification) {
  // The three rows and the end row, each with the descriptor of its body.
  const U32 ids[] = {0x1A0001, 0x1A0002, 1, 0};
  const G_DATA_TYPE* types[] = {&DT_NAV_REQUEST_DATA, &DT_DYNAMIC_WAYPOINT_ARRAY_SLICE, &DT_GMSG_STATUS, nullptr};
  // Four rounds for three handlers: the end row with id 0 and no type is checked too, as it marks
  // where the table stops.
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(s_NAV_MsgMapInfo[i].MsgIdType, ids[i]) << i;
    EXPECT_EQ(s_NAV_MsgMapInfo[i].pDataType, types[i]) << i;
    EXPECT_EQ(s_NAV_MsgMapInfo[i].pvParam1, nullptr) << i;
  }
  EXPECT_EQ(s_NAV_MsgMapInfo[0].pfHandler, &T_NAV_bHandleNewDataRequest);
  EXPECT_EQ(s_NAV_MsgMapInfo[1].pfHandler, &T_NAV_bHandleRecieveWaypointArraySlice);
  EXPECT_EQ(s_NAV_MsgMapInfo[2].pfHandler, &T_NAV_bHandleStatus);
  // The sum is 50816.
  EXPECT_EQ(NAV_SERVICE_PORT, 49152 + 64 * 26);
  // The request body: two words, the second signed.
  EXPECT_EQ(DT_NAV_REQUEST_DATA.nSizeofType, 8);
  EXPECT_EQ(DT_NAV_REQUEST_DATA.nVersion, 1);
  // This unit's own addresses are space 0; nobody else is a peer yet.
  EXPECT_EQ(T_NAV_NETWORK_nGetPeer(0), 0);
  // The loopback address counts as this unit, like address 0. Addresses are passed in network byte
  // order.
  EXPECT_EQ(T_NAV_NETWORK_nGetPeer(htonl(0x7F000001)), 0);
  EXPECT_EQ(T_NAV_NETWORK_nGetPeer(htonl(0x0A000002)), -1);
  // Space 0 cannot be deleted and gives -1, the same answer as for an address that is no peer.
  EXPECT_EQ(T_NAV_NETWORK_nDeletePeer(0), -1);
  EXPECT_EQ(T_NAV_NETWORK_nDeletePeer(htonl(0x0A000002)), -1);
  // Without the service a unit's appearance asks nothing, sharing on or off.
  NETWORK_REGISTER_4DATA_MESSAGE m{};
  m.bRegister = TRUE;
  m.ip = htonl(0x0A000002);
  m.port = NAV_SERVICE_PORT;
  EXPECT_FALSE(T_NAV_bHandleServerConnection(&m)) << "sharing off";
  // With sharing on, the missing registration is the reason left for the refusal, so the two calls
  // check two separate conditions.
  H_DATABASE_bUpdateValueBoolean(FCID("SEND"), TRUE, P_NORMAL);
  EXPECT_FALSE(T_NAV_bHandleServerConnection(&m)) << "not registered";
  EXPECT_EQ(T_NAV_pvNetworkDestinations(), nullptr);
}

TEST_F(NavTask, TheRemotesManOverboardSignalsTheLongGotoSemaphore) {
  // Cleared first, so the signal found below can only come from the remote's call.
  L_SEMA_SetPending(SEMA_KEYBOARD_LONG_GOTO);
  T_BTREMOTE_vMOB();
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_KEYBOARD_LONG_GOTO, 0), 0);
  // The task starts man overboard once; a second signal changes nothing.
  T_NAV_vServe(SEMA_KEYBOARD_LONG_GOTO);
  ASSERT_TRUE(T_NAV_bIsMOBInProgress());
  // The waypoint is kept to compare after the second signal; a restart would be seen if it took
  // another waypoint.
  const U16 mob = T_NAV_u16GetMOBWaypoint();
  T_NAV_vServe(SEMA_KEYBOARD_LONG_GOTO);
  EXPECT_EQ(T_NAV_u16GetMOBWaypoint(), mob);
  // Also leaves no man overboard running for later tests, as this state is not part of the
  // fixture.
  T_NAV_vCancelMOB();
  EXPECT_FALSE(T_NAV_bIsMOBInProgress());
}
