// Whole-store actions: export requests to the card task after their
// question, delete-all refused while a route is travelled, and delete-all
// confirmed.
#include <gtest/gtest.h>

#include <string>

#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_conf.h"
#include "nav/t_nav_store_actions.h"
#include "navdata/navstore_fixture.h"
#include "navdata/t_nav_waypoint.h"
#include "pelvar_task_test.h"
#include "system/h_database.h"

namespace {

// Hands a key-down message straight to the question handler, with no keyboard task in between, and
// returns whether the handler took the key.
bool Press(U32 key, CURSOR_POSITION cursor = CURSOR_UP) {
  MSG_KEY_CHANGE k{};
  k.key = key;
  k.state = KEY_DOWN;
  k.cursor = cursor;
  return T_NAV_CONF_bHandleKeys(&k) != FALSE;
}

class StoreActions : public NavStore {
 protected:
  void SetUp() override {
    NavStore::SetUp();
    T_NAV_CONF_vReset(0);
    // Senders look up a task's mailbox number in these entries, so a message sent during a test
    // lands in a mailbox the test can read.
    H_DATABASE_bUpdateEverythingU32(FCID("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingU32(FCID("TMMC"), M_MMC, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    Drain();
    // Reading the clicks also clears them, so a test sees only its own.
    pelvar_test_clicks();
  }
  void TearDown() override {
    T_NAV_CONF_vReset(0);
    // A test may leave navigation marked as under way, which would make the next delete-all
    // refuse.
    H_DATABASE_bUpdateValueU32(FCID("INIP"), 0, 2);
    Drain();
  }
  static void Drain() {
    // The card mailbox is left out here because Card() empties that one and reports what it held.
    for (MBOX m : {M_KEYB, M_VIEW, M_ALARM}) pelvar_test_drain(m, [](GENERIC_MESSAGE*) { return std::string(); });
  }
  // The commands the card task was sent.
  static std::string Card() {
    // The numbers are joined without a separator, so comparing with one command's number also
    // shows that no second request was sent.
    return pelvar_test_drain(M_MMC, [](GENERIC_MESSAGE* g) { return std::to_string(g->Cmd); });
  }
};

TEST_F(StoreActions, OfTwoQueuedExportQuestionsTheFirstSendsOneRequestAndRemovesTheSecond) {
  T_NAV_vExportAllNavData();
  T_NAV_vExportAllNavData();
  EXPECT_EQ(T_NAV_CONF_u32Queued(), 2u);
  EXPECT_STREQ(T_NAV_CONF_pcShownStatement(), Chartplotter_save[0]);
  // The request must wait for the answer; queuing the question alone sends nothing.
  EXPECT_EQ(Card(), "");
  // Cursor east confirms the shown question.
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(Card(), std::to_string(CMD_ID_EXPORT_NAV_DATA));
  EXPECT_EQ(T_NAV_CONF_u32Queued(), 0u);
  // Exporting the selection asks nothing, so its request is there without a key press.
  T_NAV_vExportSelectNavData();
  EXPECT_EQ(Card(), std::to_string(CMD_ID_EXPORT_SELECTED_NAV_DATA));
  // no card task: nothing sent, the tone all the same
  H_DATABASE_vDeleteEntry(FCID("TMMC"));
  pelvar_test_clicks();
  T_NAV_vExportSelectNavData();
  EXPECT_EQ(Card(), "");
  EXPECT_EQ(pelvar_test_clicks(), "G");
}

TEST_F(StoreActions, DeleteAllWhileARouteIsTravelledShowsItsNoteAndDeletesNothing) {
  WAYPOINT w = Wpt("KEEP", 5, 5);
  const U16 id = T_NAV_u16WaypointAdd(&w, TRUE, FALSE);
  ASSERT_NE(id, NAV_NO_ITEM);
  // Any value other than 0 would do: it lets the check below tell a reset counter from an
  // untouched one.
  H_DATABASE_bUpdateValueS32(FCID("SWID"), 40, 2);
  // With INIP at 1 a route counts as being travelled, so delete-all is refused before any question
  // is queued.
  H_DATABASE_bUpdateValueU32(FCID("INIP"), 1, 2);
  T_NAV_vDeleteAllNavData();
  char note[200] = {};
  S32 countdown = 0;
  T_NAV_vGetNavUINote(note, sizeof note, &countdown);
  EXPECT_STREQ(note, "Some navigation data is being used for navigation and cannot be deleted.  Delete all has been "
                     "canceled.");
  EXPECT_EQ(pelvar_test_clicks(), "B");
  EXPECT_EQ(T_NAV_CONF_u32Queued(), 0u);
  EXPECT_EQ(s_Waypoint[0][id].u8Status, WPT_STATUS_SAVED);
  EXPECT_EQ(pelvar_test_s32("SWID", -1), 0);  // the counters go back all the same
  // This counter restarts at 1, not 0; the fallback of -1 would show a missing entry.
  EXPECT_EQ(pelvar_test_s32("SGID", -1), 1);

  H_DATABASE_bUpdateValueU32(FCID("INIP"), 0, 2);
  T_NAV_vDeleteAllNavData();
  EXPECT_STREQ(T_NAV_CONF_pcShownStatement(), Delete_All_TW[0]);
  EXPECT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_NE(s_Waypoint[0][id].u8Status, WPT_STATUS_SAVED);  // the new root may take the slot
  EXPECT_EQ(T_NAV_TWR_nGetWaypointCount(), 0);
  // The key press ran the whole deletion, so no busy notice is left standing.
  EXPECT_FALSE(T_NAV_bIsBusyNotice());
}

}  // namespace
