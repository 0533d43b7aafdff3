// The 360 unit's question and statement boxes: one at a time, answered by
// the cursor key, closed by any key as a statement, closing themselves
// through a cursor-west key after their time (on a clock the test moves),
// placed in the 360 pane of a split view, and safe with statements too long
// for the box.
#include <gtest/gtest.h>

#include <string>

#include "graphics/g_color.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_gen.h"
#include "mss_frame.h"
#include "sonarview/t_n_history_conf_queue.h"
#include "sonarview_test.h"

namespace {

int g_yes = 0, g_no = 0;
U32 g_now = 1000;
U32 Now() { return g_now; }
void Yes() { g_yes++; }
void No() { g_no++; }
// A yes action that closes the box itself and asks the next question.
void YesThenAsk() {
  g_yes++;
  T_N_HISTORY_CONF_vReset(0);
  T_N_HISTORY_CONF_vSetup("Next?", Yes, No, CONF_MODE_YES_NO, 0);
}

BOOLEAN Key(U32 key, CURSOR_POSITION cursor = CURSOR_UP) {
  MSG_KEY_CHANGE m{};
  m.header.Cmd = CMD_ID_KEY_CHANGE;
  m.key = key;
  m.state = KEY_DOWN;
  m.cursor = cursor;
  return T_N_HISTORY_CONF_bHandleKeys(&m);
}

// The keys the history task's mailbox received: "W" for a cursor-west press.
std::string SentKeys() {
  return pelvar_test_drain(M_HISTORY, [](GENERIC_MESSAGE* p) {
    auto* k = reinterpret_cast<MSG_KEY_CHANGE*>(p);
    return (p->Cmd == CMD_ID_KEY_CHANGE && k->key == KEY_MASK_CURSOR && k->cursor == CURSOR_WEST &&
            k->state == KEY_DOWN)
               ? std::string("W")
               : std::string("?");
  });
}

class ConfQueue : public SonarViewTest {
 protected:
  void SetUp() override {
    SonarViewTest::SetUp();
    T_N_HISTORY_CONF_vReset(0);
    T_N_HISTORY_CONF_vSetClock(Now);
    g_yes = g_no = 0;
    g_now = 1000;
    SentKeys();
    pelvar_test_clicks();
  }
  void TearDown() override {
    T_N_HISTORY_CONF_vReset(0);
    T_N_HISTORY_CONF_vSetClock(nullptr);
    SentKeys();
    SonarViewTest::TearDown();
  }
  MssFrame frame;
};

TEST_F(ConfQueue, OneBoxAtATimeAnsweredByTheCursor) {
  T_N_HISTORY_CONF_vSetup("First?", Yes, No, CONF_MODE_YES_NO, 0);
  T_N_HISTORY_CONF_vSetup("Second?", Yes, No, CONF_MODE_YES_NO, 0);  // dropped: a box is up
  EXPECT_STREQ(T_N_HISTORY_CONF_pcShown(), "First?");
  EXPECT_EQ(T_N_HISTORY_CONF_u32Queued(), 1u);

  EXPECT_TRUE(Key(KEY_MASK_INFO));           // refused and taken
  EXPECT_FALSE(Key(KEY_MASK_ZOOM_IN));       // left to the view
  EXPECT_TRUE(Key(KEY_MASK_CURSOR, CURSOR_NORTH));
  EXPECT_EQ(pelvar_test_clicks(), "B");
  EXPECT_STREQ(T_N_HISTORY_CONF_pcShown(), "First?");
  EXPECT_TRUE(Key(KEY_MASK_CURSOR, CURSOR_WEST));  // no
  EXPECT_EQ(g_no, 1);
  EXPECT_EQ(pelvar_test_clicks(), "G");
  EXPECT_EQ(T_N_HISTORY_CONF_pcShown(), nullptr);
  EXPECT_FALSE(Key(KEY_MASK_CURSOR, CURSOR_EAST));  // no box: not taken

  // Yes only: the left key keeps the box; the right key answers.
  T_N_HISTORY_CONF_vSetup("Only yes?", Yes, nullptr, CONF_MODE_YES, 0);
  EXPECT_TRUE(Key(KEY_MASK_CURSOR, CURSOR_WEST));
  EXPECT_EQ(pelvar_test_clicks(), "B");
  EXPECT_STREQ(T_N_HISTORY_CONF_pcShown(), "Only yes?");
  EXPECT_TRUE(Key(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_EQ(g_yes, 1);
  EXPECT_EQ(T_N_HISTORY_CONF_pcShown(), nullptr);

  // A statement closes on any key.
  T_N_HISTORY_CONF_vSetup("Statement", nullptr, nullptr, CONF_MODE_STATEMENT, 0);
  EXPECT_TRUE(Key(KEY_MASK_ZOOM_OUT));
  EXPECT_EQ(T_N_HISTORY_CONF_pcShown(), nullptr);

  // A yes action that asks the next question keeps that one up.
  T_N_HISTORY_CONF_vSetup("Chain?", YesThenAsk, No, CONF_MODE_YES_NO, 0);
  EXPECT_TRUE(Key(KEY_MASK_CURSOR, CURSOR_EAST));
  EXPECT_STREQ(T_N_HISTORY_CONF_pcShown(), "Next?");
  T_N_HISTORY_CONF_vRemoveAllMatching(T_N_HISTORY_CONF_pcShown());
  EXPECT_EQ(T_N_HISTORY_CONF_u32Queued(), 0u);
}

TEST_F(ConfQueue, ClosesItselfThroughACursorWestKey) {
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), SONAR_VIEW_PRIORITY, P_NORMAL);
  T_N_HISTORY_CONF_vSetup("360 sonar unit is retracting", nullptr, nullptr, CONF_MODE_STATEMENT, 15);
  g_now += 14999;
  T_N_HISTORY_CONF_vRender(&frame.b, nullptr);
  EXPECT_EQ(SentKeys(), "");
  g_now += 1;
  T_N_HISTORY_CONF_vRender(&frame.b, nullptr);
  T_N_HISTORY_CONF_vRender(&frame.b, nullptr);  // sent once
  EXPECT_EQ(SentKeys(), "W");
  EXPECT_TRUE(Key(KEY_MASK_CURSOR, CURSOR_WEST));
  EXPECT_EQ(T_N_HISTORY_CONF_pcShown(), nullptr);

  // The automatic deploy question answers no by itself.
  T_N_HISTORY_CONF_vSetup("Deploy 360 Sonar?", Yes, No, CONF_MODE_YES_NO, 30);
  g_now += 30000;
  T_N_HISTORY_CONF_vRender(&frame.b, nullptr);
  EXPECT_EQ(SentKeys(), "W");
  EXPECT_TRUE(Key(KEY_MASK_CURSOR, CURSOR_WEST));
  EXPECT_EQ(g_no, 1);
  EXPECT_EQ(g_yes, 0);
}

// The box's fill (colour 35) spans its middle row from its left to its right
// edge: the first and last such pixel of the row at y.
void FillSpan(const MssFrame& f, S32 y, S32* first, S32* last) {
  *first = *last = -1;
  for (S32 x = 0; x < 800; x++)
    if (f.at(x, y) == gCOLOR_pcolColorTable[35]) {
      if (*first < 0) *first = x;
      *last = x;
    }
}

TEST_F(ConfQueue, PlacedInThe360PaneOfTheChartSplit) {
  const char* text = "360 sonar unit is retracted.  Deploy 360 sonar?";
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("SZPC"), 40, P_NORMAL);
  T_N_HISTORY_CONF_vSetup(text, Yes, nullptr, CONF_MODE_YES, 0);
  EXPECT_TRUE(T_N_HISTORY_CONF_bOnSplit());
  EXPECT_EQ(T_N_HISTORY_CONF_u32LineWidth(), 320u);
  T_N_HISTORY_CONF_vRender(&frame.b, nullptr);
  S32 first = 0, last = 0;
  FillSpan(frame, 300, &first, &last);
  ASSERT_GE(first, 0);
  EXPECT_GE(first, 320);  // in the right 60 %
  EXPECT_NEAR((first + last) / 2.0, 560.0, 2.0);  // centred in it
  EXPECT_LE(last - first, 320 + 15);

  T_N_HISTORY_CONF_vReset(0);
  H_DATABASE_bUpdateValueS32(FCID("SZPC"), 60, P_NORMAL);
  T_N_HISTORY_CONF_vSetup(text, Yes, nullptr, CONF_MODE_YES, 0);
  EXPECT_FALSE(T_N_HISTORY_CONF_bOnSplit());
  EXPECT_EQ(T_N_HISTORY_CONF_u32LineWidth(), 576u);
  MssFrame centred;
  T_N_HISTORY_CONF_vRender(&centred.b, nullptr);
  FillSpan(centred, 300, &first, &last);
  EXPECT_NEAR((first + last) / 2.0, 400.0, 2.0);

  // A split written by another unit outside 0 to 100 centres the box.
  T_N_HISTORY_CONF_vReset(0);
  H_DATABASE_bUpdateValueS32(FCID("SZPC"), -400, P_NORMAL);
  T_N_HISTORY_CONF_vSetup(text, Yes, nullptr, CONF_MODE_YES, 0);
  EXPECT_FALSE(T_N_HISTORY_CONF_bOnSplit());
  EXPECT_EQ(T_N_HISTORY_CONF_u32LineWidth(), 576u);
}

TEST_F(ConfQueue, AStatementTooLongKeepsItsFirstTenLines) {
  std::string text;
  for (int i = 0; i < 60; i++) text += "word" + std::to_string(i) + "xxxxxxxxxxxxxxxxxxxxxxxxxx ";
  H_DATABASE_bUpdateValueU32(FCID("CVEW"), SONAR_PPI_PLUS_2D_VIEW_PRIORITY, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("SZP2"), 50, P_NORMAL);
  T_N_HISTORY_CONF_vSetup(text.c_str(), nullptr, nullptr, CONF_MODE_STATEMENT, 0);
  EXPECT_EQ(T_N_HISTORY_CONF_nShownLines(), CONF_MAX_LINES);
  T_N_HISTORY_CONF_vRender(&frame.b, nullptr);
  T_N_HISTORY_CONF_vReset(0);
}

}  // namespace
