// The confirmation queue: questions answered in turn, the keys and the layer
// held exactly while a question waits, EXIT on "Save Current Route" with
// another question queued, removal by statement, the size of the box, and
// an answer racing a skip of the last waypoint.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_pixel.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "nav/t_nav_conf.h"
#include "nav/t_nav_end.h"
#include "nav/t_nav_route.h"
#include "nav/t_nav_start.h"
#include "navdata/navstore_fixture.h"
#include "navdata/t_nav_waypoint.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"
#include "system/h_keyboard.h"

namespace {

// The answer routines append their names here. The tests compare the whole string, which checks
// the order of the calls and that none ran twice. SetUp empties it.
std::string g_calls;
void YesA() { g_calls += "yesA "; }
void NoA() { g_calls += "noA "; }
void YesB() { g_calls += "yesB "; }
void NoB() { g_calls += "noB "; }

// The queue tells questions apart by the address of the statement, so these arrays serve as
// identities as well as texts and must be passed themselves, not copied.
const char kA[] = "Delete the waypoint?";
const char kB[] = "Export to the card?";
const char kC[] = "Start transmitting?";

MSG_KEY_CHANGE Key(U32 key, CURSOR_POSITION cursor = CURSOR_UP) {
  MSG_KEY_CHANGE k{};
  k.key = key;
  k.state = KEY_DOWN;
  k.cursor = cursor;
  return k;
}

// True means the queue took the key; false means that the key is left for other handlers.
bool Press(U32 key, CURSOR_POSITION cursor = CURSOR_UP) {
  const MSG_KEY_CHANGE k = Key(key, cursor);
  return T_NAV_CONF_bHandleKeys(&k) != FALSE;
}

class ConfQueue : public NavStore {
 protected:
  // The store must be up before the queue is reset. The keyboard and view entries then point at
  // mailboxes the test reads itself, and the last call throws away whatever the setup sent.
  void SetUp() override {
    NavStore::SetUp();
    T_NAV_CONF_vReset(0);
    g_calls.clear();
    H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    Held();
  }
  // Questions left over are dropped without an answer, and navigation begun by a test ends here,
  // so neither reaches the next test.
  void TearDown() override {
    T_NAV_CONF_vReset(0);
    T_NAV_vStopNavigating();
  }
  // Keys and layer 292 taken (+) and given back (-) since the last call.
  static std::string Held() {
    std::string s = pelvar_test_drain(M_KEYB, [](GENERIC_MESSAGE* g) {
      if (g->Cmd == CMD_ID_REGISTER_FOR_KEYS) return std::string("+keys");
      if (g->Cmd == CMD_ID_UNREGISTER_FOR_KEYS) return std::string("-keys");
      return std::string();
    });
    const std::string v = pelvar_test_drain(M_VIEW, [](GENERIC_MESSAGE* g) {
      if (g->Cmd == CMD_ID_REGISTER_LAYER && reinterpret_cast<MSG_REGISTER_LAYER*>(g)->layer == NAV_CONF_LAYER)
        return std::string("+layer");
      if (g->Cmd == CMD_ID_UNREGISTER_LAYER && reinterpret_cast<MSG_UNREGISTER_LAYER*>(g)->layer == NAV_CONF_LAYER)
        return std::string("-layer");
      return std::string();
    });
    // Keys and layer come from two mailboxes, so the keys are listed first whichever was asked for
    // first. The space is added only when both parts have something to show.
    return s + (s.empty() || v.empty() ? "" : " ") + v;
  }
};

TEST_F(ConfQueue, TwoQuestionsAreAnsweredInTurn) {
  EXPECT_FALSE(Press(KEY_MASK_EXIT)) << "no question: the key goes on";
  T_NAV_CONF_vSetup(kA, YesA, NoA);
  T_NAV_CONF_vSetup(kB, YesB, NoB);
  // The two key registrations belong to the first question, not one to each: five questions in
  // RemovalByStatementKeepsTheOthersInOrder give the same two.
  EXPECT_EQ(Held(), "+keys +keys +layer");
  EXPECT_EQ(T_NAV_CONF_pcShownStatement(), kA);
  // Keys the box does not use are refused, other keys pass on.
  pelvar_test_clicks();
  EXPECT_TRUE(Press(KEY_MASK_GOTO));
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_NORTH));
  // Both presses were taken but did nothing to the question, and they leave a single refusal
  // click.
  EXPECT_EQ(pelvar_test_clicks(), "B");
  EXPECT_FALSE(Press(KEY_MASK_MENU));
  EXPECT_EQ(g_calls, "");

  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(g_calls, "yesA ");
  EXPECT_EQ(T_NAV_CONF_pcShownStatement(), kB);
  // Passing from one question to the next neither gives back nor takes again the keys and the
  // layer. They go only when the queue runs empty.
  EXPECT_EQ(Held(), "");
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_WEST));
  EXPECT_EQ(g_calls, "yesA noB ");
  EXPECT_EQ(T_NAV_CONF_u32Queued(), 0u);
  EXPECT_EQ(Held(), "-keys -layer");
}

TEST_F(ConfQueue, ExitOnSaveCurrentRouteLeavesTheNextQuestionOnScreen) {
  WAYPOINT a = Wpt("A", 100, 100), b = Wpt("B", 200, 200), c = Wpt("C", 300, 300);
  const U16 ids[3] = {T_NAV_u16WaypointAdd(&a, FALSE, FALSE), T_NAV_u16WaypointAdd(&b, FALSE, FALSE),
                      T_NAV_u16WaypointAdd(&c, FALSE, FALSE)};
  ASSERT_TRUE(T_NAV_bBeginCurrentRoute(ids, 3, -1));
  T_NAV_vCancelNavigation();
  // This compares pointers, so it holds only if the queue kept the address of the first language's
  // text.
  ASSERT_EQ(T_NAV_CONF_pcShownStatement(), Save_Current_Route[0]);
  // Queued behind the save question, so EXIT must answer the first one alone and leave noB
  // uncalled.
  T_NAV_CONF_vSetup(kB, YesB, NoB);
  EXPECT_TRUE(Press(KEY_MASK_EXIT));
  // "No": navigation ended, the unrelated question is the one shown.
  U32 inip = 99;
  // The 99 set beforehand makes a failed read differ from the 0 that stands for ended navigation.
  H_DATABASE_bFetchU32(FCID("INIP"), &inip, nullptr, nullptr);
  EXPECT_EQ(inip, 0u);
  EXPECT_EQ(T_NAV_CONF_pcShownStatement(), kB);
  EXPECT_EQ(g_calls, "");
  EXPECT_TRUE(Press(KEY_MASK_EXIT));
  EXPECT_EQ(g_calls, "noB ");
}

TEST_F(ConfQueue, RemovalByStatementKeepsTheOthersInOrder) {
  // The order is A, B, B, C, B: matches stand side by side, in the middle and at the tail, and
  // removing B must leave A and then C.
  for (const char* s : {kA, kB, kB, kC, kB}) T_NAV_CONF_vSetup(s, YesA, NoA);
  T_NAV_CONF_vRemoveAllMatching(kB);
  EXPECT_EQ(T_NAV_CONF_u32Queued(), 2u);
  // The shown question, when it matches, gives way to the next; no routine.
  T_NAV_CONF_vRemoveAllMatching(kA);
  EXPECT_EQ(T_NAV_CONF_pcShownStatement(), kC);
  // The same words at another address are another question.
  const std::string copy = kC;
  T_NAV_CONF_vRemoveAllMatching(copy.c_str());
  EXPECT_EQ(T_NAV_CONF_u32Queued(), 1u);
  T_NAV_CONF_vRemoveAllMatching(kC);
  EXPECT_EQ(T_NAV_CONF_u32Queued(), 0u);
  EXPECT_EQ(g_calls, "");
  EXPECT_EQ(Held(), "+keys +keys -keys +layer -layer");
}

TEST_F(ConfQueue, TheBoxGrowsByTwentyFourPixelsALineUpToTwentyLines) {
  std::string longStatement;
  for (int i = 0; i < 400; i++) longStatement += "word ";
  struct Case {
    const char* what;
    const char* title;
    const char* statement;
    U32 height;
  } cases[] = {
      {"empty statement, no title", nullptr, "", 42},
      {"one line, no title", nullptr, kA, 24 + 42},
      {"one line with a title", "Confirm:", kA, 24 + 42 + 36},
      {"twenty lines at most", nullptr, longStatement.c_str(), 24 * 20 + 42},
  };
  // A line adds 24 pixels to a fixed 42, and a title adds 36: one titled line is 24 + 42 + 36 =
  // 102. The 2000 characters of the long statement stop at 20 lines, 480 + 42 = 522.
  for (const Case& c : cases) {
    T_NAV_CONF_vShowOptions(c.title, nullptr, c.statement, "No", "Yes", nullptr, nullptr);
    U32 w = 0, h = 0;
    T_NAV_CONF_vBoxSize(&w, &h);
    EXPECT_EQ(h, c.height) << c.what;
    EXPECT_GT(w, 0u) << c.what;
    // Without this the first case would stay at the head of the queue and later sizes would be
    // measured on it.
    T_NAV_CONF_vReset(0);
  }
  EXPECT_LE(24u * CONF_MAX_LINES + 42, 522u);
}

TEST_F(ConfQueue, TheBoxIsDrawnCentredInItsSize) {
  BITMAP* b = G_BUFFERS_pCreateFullScreenBitmap();
  const COLOR back = gCOLOR_pcolColorTable[0];
  std::string longStatement;
  for (int i = 0; i < 400; i++) longStatement += "word ";
  // Finds the extent of all pixels that differ from the background. The limits start inside out,
  // so an untouched bitmap leaves right at -1.
  auto box = [&](S32* pLeft, S32* pRight, S32* pTop, S32* pBottom) {
    *pLeft = 800, *pRight = -1, *pTop = 600, *pBottom = -1;
    for (S32 y = 0; y < 600; y++)
      for (S32 x = 0; x < 800; x++)
        if (G_PIXEL_colorGetLogicalPixel(b, x, y) != back) {
          *pLeft = std::min(*pLeft, x), *pRight = std::max(*pRight, x);
          *pTop = std::min(*pTop, y), *pBottom = std::max(*pBottom, y);
        }
  };
  for (const char* statement : {kA, longStatement.c_str()}) {
    // The background is laid again for each statement, otherwise the first box would still count
    // towards the second one's extent.
    for (S32 y = 0; y < 600; y++)
      for (S32 x = 0; x < 800; x++) G_PIXEL_vPut(b, x, y, back);
    T_NAV_CONF_vRender(b, nullptr);
    S32 l, r, t, u;
    box(&l, &r, &t, &u);
    EXPECT_EQ(r, -1) << "nothing drawn without a question";
    T_NAV_CONF_vSetup(statement, nullptr, nullptr);
    T_NAV_CONF_vRender(b, nullptr);
    U32 w = 0, h = 0;
    T_NAV_CONF_vBoxSize(&w, &h);
    box(&l, &r, &t, &u);
    // Both edges are inclusive, hence the 1 added.
    EXPECT_EQ((U32)(r - l + 1), w);
    EXPECT_EQ((U32)(u - t + 1), h);
    EXPECT_EQ(l, (800 - (S32)w) / 2);
    EXPECT_EQ(G_PIXEL_colorGetLogicalPixel(b, l + 3, (t + u) / 2), gCOLOR_pcolColorTable[71]) << "the fill";
    T_NAV_CONF_vReset(0);
  }
  G_BUFFERS_vFreeFullScreenBitmap(b);
}

// One thread makes the skip ask its question while it holds the data lock; the other answers, and
// the answer routines may need that same lock. The test passes if both threads come to an end.
TEST_F(ConfQueue, AnAnswerRacingASkipOfTheLastWaypointDoesNotHang) {
  WAYPOINT a = Wpt("A", 100, 100), b = Wpt("B", 200, 200), c = Wpt("C", 300, 300);
  const U16 ids[3] = {T_NAV_u16WaypointAdd(&a, FALSE, FALSE), T_NAV_u16WaypointAdd(&b, FALSE, FALSE),
                      T_NAV_u16WaypointAdd(&c, FALSE, FALSE)};
  std::atomic<bool> bDone{false};
  auto skipper = std::async(std::launch::async, [&] {
    for (int i = 0; i < 300; i++) {
      T_NAV_bBeginCurrentRoute(ids, 3, -1);
      // Index 2 is the last of the three waypoints, so the skip that follows has no next leg and
      // asks instead.
      H_DATABASE_bUpdateValueU32(FCID("INIP"), 2, P_NORMAL);
      T_NAV_vSkipCurrentRouteWaypoint();  // the last leg: asks, holding the data lock
    }
    bDone = true;
  });
  auto answerer = std::async(std::launch::async, [&] {
    // Stops as soon as the skipper is done; the count is a second limit.
    for (int i = 0; i < 100000 && !bDone; i++) {
      // Odd passes answer No with EXIT, even ones Yes with the cursor to the east, so both
      // routines meet the skip.
      const MSG_KEY_CHANGE k = Key(i % 2 ? KEY_MASK_EXIT : KEY_MASK_CURSOR, CURSOR_EAST);
      T_NAV_CONF_bHandleKeys(&k);
      std::this_thread::yield();
    }
  });
  // A deadlock never finishes: give a busy machine ample time, then stop
  // the process rather than wait for ever.
  if (skipper.wait_for(std::chrono::seconds(120)) != std::future_status::ready ||
      answerer.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
    // Returning normally would not do: the future of std::async waits for its thread when
    // destroyed, so a deadlock would hang the test here.
    ADD_FAILURE() << "the answer and the skip deadlocked";
    std::_Exit(1);
  }
  SUCCEED();
}

}  // namespace
