// Layer and key registration: the messages the client functions post, and
// what they do while the receiving task has not published its mailbox.
#include <gtest/gtest.h>
#include <unistd.h>

#include "common/datadict.h"
#include "graphics/u_view.h"
#include "kernel/l_gen.h"
#include "kernel/l_mbox.h"
#include "pelvar_test.h"
#include "system/h_database.h"
#include "kernel/h_memory.h"
#include "ui/u_keyboard.h"

namespace {

// Verifies what the U_VIEW and U_KEYBOARD client calls post. Publish() puts M_DUMMY under the
// directory id of the receiving task, TVUE for views or TKBD for keys, and Take() then fetches the
// message for comparison. The tests that leave out Publish() expect FALSE and empty mailboxes.
// This drawing function does nothing because its address is what travels in the layer message.
void DrawNothing(BITMAP*, WINDOW_SPECIFICATION_POINTER) {}

const char* const kPlayback[NUM_LANGUAGES] = {"playback"};
const char* const kSim[NUM_LANGUAGES] = {"sim"};
const char* const kPos[NUM_LANGUAGES] = {"pos"};

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pelvar_test_base();
    H_DATABASE_vInit();
  }
  // Publishes a task directory item naming the test's mailbox.
  static void Publish(const char (&id)[5]) {
    // The parameter type accepts a four-character literal plus its terminator, so an id of another
    // length does not compile.
    ASSERT_FALSE(H_DATABASE_bUpdateEverythingU32(FCID(id), M_DUMMY, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER));
  }
  // Returns the next message from M_DUMMY as the type named by the caller, which must match the
  // call just made. It can return null after recording a failure, so callers assert before reading
  // fields.
  template <typename T>
  static T* Take() {
    RTXCMSG* p = L_MBOX_Receive(M_DUMMY);
    EXPECT_NE(p, nullptr);
    if (p) {
      EXPECT_EQ(p->MsgPriority, 3);
      // A zero sema is expected on each message taken here, in addition to the fixed priority.
      EXPECT_EQ(p->sema, 0);
    }
    return reinterpret_cast<T*>(p);
  }
};

}  // namespace

TEST_F(ClientTest, ViewTaskNotStarted) {
  EXPECT_FALSE(U_VIEW_bRegisterLayer(DrawNothing, CHART_VIEW_PRIORITY, USED_BY_NONE, 0, 0, TRUE, nullptr, nullptr,
                                     nullptr));
  EXPECT_FALSE(U_VIEW_bRegisterLayerSplit(DrawNothing, CHART_PLUS_2D_VIEW_PRIORITY, USED_BY_NONE, 0, 0, TRUE,
                                          nullptr, nullptr, nullptr, SPLIT_LEFT_WINDOW, FCID("SZCO")));
  EXPECT_FALSE(U_VIEW_bUnRegisterLayer(CHART_VIEW_PRIORITY));
  EXPECT_FALSE(U_VIEW_bUnRegisterLayerSplit(CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW));
  // With no current view or side stored, the getters must fall back to these "none" values.
  EXPECT_EQ(U_VIEW_eCurrentView(), NO_VIEW_PRIORITY);
  EXPECT_EQ(U_VIEW_eCurrentSplit(), NO_SPLIT_WINDOW);
  EXPECT_EQ(L_MBOX_Receive(M_VIEW), nullptr);
  EXPECT_EQ(L_MBOX_Receive(M_DUMMY), nullptr);

  // An item that exists but is no longer valid (timed out) counts as missing too.
  H_DATABASE_bUpdateEverythingU32(FCID("TVUE"), M_DUMMY, P_NORMAL, D_MAILBOX, nullptr, 1);
  // 1100 * 1000 microseconds is 1.1 s, enough for the timeout of 1 given to the item above to run
  // out. A shorter sleep could leave the item valid and make the next check fail.
  usleep(1100 * 1000);
  EXPECT_FALSE(U_VIEW_bUnRegisterLayer(CHART_VIEW_PRIORITY));
  // The expired item named M_DUMMY, so a client that ignored the expiry would have left its
  // message here.
  EXPECT_EQ(L_MBOX_Receive(M_DUMMY), nullptr);
}

// The getters work from the database items CVEW and CVAS and need no mailbox, so nothing is
// published.
TEST_F(ClientTest, ViewCurrentViewAndSide) {
  H_DATABASE_bUpdateValueS32(FCID("CVEW"), CHART_PLUS_2D_VIEW_PRIORITY, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("CVAS"), SPLIT_LEFT_WINDOW, P_NORMAL);
  EXPECT_EQ(U_VIEW_eCurrentView(), CHART_PLUS_2D_VIEW_PRIORITY);
  EXPECT_EQ(U_VIEW_eCurrentSplit(), SPLIT_LEFT_WINDOW);
}

TEST_F(ClientTest, ViewRegistrationMessages) {
  Publish("TVUE");
  ASSERT_TRUE(U_VIEW_bRegisterLayer(DrawNothing, ALARM_LAYER, USED_BY_ALL, 77, FCID("SVNA"), TRUE, kPlayback, kSim,
                                    kPos));
  auto* r = Take<MSG_REGISTER_LAYER>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->header.Cmd, CMD_ID_REGISTER_LAYER);
  EXPECT_EQ(r->layer, ALARM_LAYER);
  EXPECT_EQ(r->where_used, USED_BY_ALL);
  EXPECT_EQ(r->pDrawFunction, &DrawNothing);
  EXPECT_EQ(r->fcidDisplayFlag, FCID("SVNA"));
  EXPECT_EQ(r->bDisplay, TRUE);
  EXPECT_EQ(r->user, 77u);
  EXPECT_EQ(r->pPlaybackString, kPlayback);
  EXPECT_EQ(r->pSimString, kSim);
  EXPECT_EQ(r->pPOSString, kPos);
  // The plain call has no split arguments; the client must fill in the full window and a zero
  // split control id.
  EXPECT_EQ(r->eLocation, SPLIT_FULL_WINDOW);
  EXPECT_EQ(r->fcidSplitControl, 0u);
  H_MEMORY_vDumpMail(r);

  ASSERT_TRUE(U_VIEW_bRegisterLayerSplit(DrawNothing, CHART_PLUS_2D_VIEW_PRIORITY, USED_BY_NONE, 5, FCID("SVCO"),
                                         FALSE, nullptr, nullptr, nullptr, SPLIT_RIGHT_WINDOW, FCID("SZCO")));
  // Reuses the pointer, which is fine because the previous message was fully read and handed back
  // first.
  r = Take<MSG_REGISTER_LAYER>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->layer, CHART_PLUS_2D_VIEW_PRIORITY);
  EXPECT_EQ(r->eLocation, SPLIT_RIGHT_WINDOW);
  EXPECT_EQ(r->fcidSplitControl, FCID("SZCO"));
  EXPECT_EQ(r->bDisplay, FALSE);
  H_MEMORY_vDumpMail(r);

  ASSERT_TRUE(U_VIEW_bUnRegisterLayer(ALARM_LAYER));
  auto* u = Take<MSG_UNREGISTER_LAYER>();
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->header.Cmd, CMD_ID_UNREGISTER_LAYER);
  EXPECT_EQ(u->layer, ALARM_LAYER);
  // Unregistering without a side also means the full window, matching what the plain registration
  // sent.
  EXPECT_EQ(u->eLocation, SPLIT_FULL_WINDOW);
  H_MEMORY_vDumpMail(u);

  ASSERT_TRUE(U_VIEW_bUnRegisterLayerSplit(CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW));
  u = Take<MSG_UNREGISTER_LAYER>();
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->eLocation, SPLIT_LEFT_WINDOW);
  H_MEMORY_vDumpMail(u);
  EXPECT_EQ(L_MBOX_Receive(M_DUMMY), nullptr);
}

// M_DUMMY is passed here as the mailbox that should receive keys, not as the keyboard task's own,
// so it must stay empty as well.
TEST_F(ClientTest, KeyboardTaskNotStarted) {
  EXPECT_FALSE(U_KEYBOARD_bRegisterKeys(M_DUMMY, KEY_MASK_VIEW, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY,
                                        REGISTER_EXCLUSIVE));
  EXPECT_FALSE(U_KEYBOARD_bUnregisterKeys(M_DUMMY, KEY_MASK_VIEW));
  EXPECT_EQ(L_MBOX_Receive(M_KEYB), nullptr);
  EXPECT_EQ(L_MBOX_Receive(M_DUMMY), nullptr);
}

TEST_F(ClientTest, KeyboardRegistrationMessages) {
  Publish("TKBD");
  ASSERT_TRUE(U_KEYBOARD_bRegisterKeys(M_VIEWKEY, KEY_MASK_VIEW | KEY_MASK_EXIT, KEY_CHANGE, TRUE, TRUE, CURSOR_8,
                                       REGISTER_ALARM));
  auto* r = Take<MSG_REGISTER_FOR_KEYS>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->header.Cmd, CMD_ID_REGISTER_FOR_KEYS);
  // The two masks combine to binary 1010, so bits 1 and 3 are set.
  EXPECT_EQ(r->keys, 0xAu);
  // The mailbox inside the message is the one that wants the keys. It differs from M_DUMMY, where
  // the request itself was delivered.
  EXPECT_EQ(r->mailbox, M_VIEWKEY);
  EXPECT_EQ(r->state, KEY_CHANGE);
  EXPECT_EQ(r->usage, REGISTER_ALARM);
  EXPECT_EQ(r->cursor_mode, CURSOR_8);
  EXPECT_EQ(r->repeat, TRUE);
  EXPECT_EQ(r->accelerate, TRUE);
  // The call has no argument for flag or pass, so the client has to set them to zero and FALSE.
  EXPECT_EQ(r->flag, 0u);
  EXPECT_EQ(r->pass, FALSE);
  H_MEMORY_vDumpMail(r);

  ASSERT_TRUE(U_KEYBOARD_bUnregisterKeys(M_VIEWKEY, KEY_MASK_ALL_BUT_POWER));
  auto* u = Take<MSG_UNREGISTER_FOR_KEYS>();
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->header.Cmd, CMD_ID_UNREGISTER_FOR_KEYS);
  // Sixteen bits with bit 0 clear: 0xffff minus 1.
  EXPECT_EQ(u->keys, 0xfffeu);
  EXPECT_EQ(u->mailbox, M_VIEWKEY);
  H_MEMORY_vDumpMail(u);
}
