// View enabling and ping-mode selection: the beams pinged follow the windows
// of the view on screen, the beam choice, the transducer and (in playback)
// the beams recorded; the history heights follow the room the data bar
// leaves; the cursor belongs to the sonar windows that show it.
#include <gtest/gtest.h>

#include "sonar/t_n_ping.h"
#include "sonarview/sonarview_test.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_viewmode.h"
#include "sonarview/t_n_history_views.h"

namespace {

class HistoryViews : public SonarViewTest {
 protected:
  void SetUp() override {
    SonarViewTest::SetUp();
    setU32("ELPM", 0);
    setU32("YSSV", 1);
    setU32("SSTS", 10);
    setS32("CCST", STATE_NORMAL_RUN);
    setFloat("IDEP", 10.0f);
  }
  // The view on screen, laid out.
  void Show(LAYER_ID view) {
    setS32("CVEW", view);
    vVerifyAndUpdateWindowSettings(view);
  }
  static std::string Pinging() {
    std::string s;
    for (BEAM b = 0; b < 4; b++) s += s_sBeamInfo[b].bPinging ? '1' : '0';
    return s;
  }
};

}  // namespace

// The dual-beam view shows the low-frequency beam beside the 200 kHz one:
// with it on screen beam 0 is pinged, with the 2D view (200 kHz chosen) not.
TEST_F(HistoryViews, BeamsFollowTheViewOnScreen) {
  T_N_PING_vSetPingBitMask(1, 0, 0, 0);
  Show(SONAR_VIEW_PRIORITY);
  EXPECT_EQ(Pinging(), "0100");
  Show(SONAR_DUAL_BEAM_VIEW_PRIORITY);
  EXPECT_EQ(Pinging(), "1100");
  Show(SONAR_VIEW_PRIORITY);
  EXPECT_EQ(Pinging(), "0100");
  // The dual choice pings both in any view; no choice yet silences beam 1.
  setU32("YSSV", 4);
  vSelectPingMode();
  EXPECT_EQ(Pinging(), "1100");
  setU32("YSSV", 255);
  vSelectPingMode();
  EXPECT_EQ(Pinging(), "0000");
}

TEST_F(HistoryViews, PlaybackPingsTheRecordedBeams) {
  T_N_PING_vSetPingBitMask(1, 0, 1, 0);
  setS32("CCST", STATE_PLAYBACK);
  setU32("CSBP", 0x5);
  Show(SONAR_DUAL_BEAM_VIEW_PRIORITY);
  EXPECT_EQ(Pinging(), "1010") << "whatever the view";
  setU32("CSBP", 0xA);
  vSelectPingMode();
  EXPECT_EQ(Pinging(), "0101");
}

// Imaging beams: a Flankscan transducer pings both sides; a Plumbscan
// transducer pings beam 2 only when chosen, shallow or shown.
TEST_F(HistoryViews, ImagingBeamsByTransducerDepthAndChoice) {
  T_N_PING_vSetPingBitMask(1, 1, 0, 0);
  Show(SONAR_VIEW_PRIORITY);
  EXPECT_EQ(Pinging().substr(2), "11") << "transducer 10 is a Flankscan transducer";
  setU32("SSTS", 15);
  vSelectPingMode();
  EXPECT_EQ(Pinging().substr(2), "01") << "10 m deep, 200 kHz chosen";
  setFloat("IDEP", 4.0f);
  vSelectPingMode();
  EXPECT_EQ(Pinging().substr(2), "11") << "shallow";
  setFloat("IDEP", 10.0f);
  setU32("YSSV", 2);
  vSelectPingMode();
  EXPECT_EQ(Pinging().substr(2), "11") << "455 kHz chosen";
  // A source not pinged keeps its beams' flags.
  setU32("YSSV", 1);
  T_N_PING_vSetPingBitMask(1, 0, 0, 0);
  vSelectPingMode();
  EXPECT_EQ(Pinging().substr(2), "11");
}

TEST_F(HistoryViews, SameViewAgainDoesNothing) {
  T_N_PING_vSetPingBitMask(1, 0, 0, 0);
  Show(SONAR_VIEW_PRIORITY);
  EXPECT_TRUE(T_N_HISTORY_bRtsWindowUpdateable());
  bForceResample = FALSE;
  s_sBeamInfo[0].bPinging = TRUE;
  vVerifyAndUpdateWindowSettings(SONAR_VIEW_PRIORITY);
  EXPECT_FALSE(bForceResample);
  EXPECT_TRUE(s_sBeamInfo[0].bPinging) << "no new ping mode";
  Show(SONAR_SIDEVIEW);
  EXPECT_TRUE(bForceResample);
  EXPECT_FALSE(T_N_HISTORY_bRtsWindowUpdateable());
}

TEST_F(HistoryViews, HistoryHeightsFollowTheDataBar) {
  struct {
    LAYER_ID view;
    SPLIT_WINDOW_TYPE split;
    QUAD_LAYOUT layout;
    U32 yOffset;
    U32 heights[4];  // windows 0 to 3; 0 left as it was (0)
  } cases[] = {
      {SONAR_SIDEVIEW_AND_DOWN, SPLIT_FULL_WINDOW, QUAD_LAYOUT_HORIZONTAL, 100, {249, 247, 247, 0}},
      {SONAR_SIDEVIEW_AND_DOWN, SPLIT_FULL_WINDOW, QUAD_LAYOUT_VERTICAL, 105, {246, 0, 0, 0}},
      {SONAR_SIDEVIEW_AND_DOWN, SPLIT_FULL_WINDOW, QUAD_LAYOUT_3_PANE_SLANTED, 105, {229, 229, 229, 0}},
      {SONAR_SIDEVIEW_AND_DOWN, SPLIT_FULL_WINDOW, QUAD_LAYOUT_3_PANE_FLAT, 0, {600, 600, 600, 0}},
      {SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW, QUAD_LAYOUT_HORIZONTAL, 105, {495, 0, 0, 0}},
      {SONAR_DUAL_BEAM_VIEW_PRIORITY, SPLIT_FULL_WINDOW, QUAD_LAYOUT_HORIZONTAL, 105, {495, 495, 0, 0}},
      {PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, QUAD_LAYOUT_HORIZONTAL, 105, {247, 0, 0, 247}},
      {PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, QUAD_LAYOUT_HORIZONTAL, 105, {0, 0, 0, 0}},
      {SONAR_SIDESCAN_PLUS_2D_PRIORITY, SPLIT_RIGHT_WINDOW, QUAD_LAYOUT_HORIZONTAL, 105, {0, 0, 0, 0}},
      {SONAR_SIDEVIEW, SPLIT_FULL_WINDOW, QUAD_LAYOUT_HORIZONTAL, 105, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    for (SONAR_WINDOW& w : SonarViewInfo.Window) w.u32HistoryHeight = 0;
    bForceResample = FALSE;
    SonarViewInfo.eQuadLayout = c.layout;
    T_N_HISTORY_vReVerifyAndUpdateActiveSonarWindowSettings(c.view, c.split, c.yOffset);
    for (U32 i = 0; i < 4; i++)
      EXPECT_EQ(SonarViewInfo.Window[i].u32HistoryHeight, c.heights[i]) << c.view << " window " << i;
    EXPECT_EQ(bForceResample, (c.heights[0] || c.heights[3]) ? TRUE : FALSE) << c.view;
  }
}

TEST_F(HistoryViews, CursorViewsAndScrollingWindows) {
  struct {
    LAYER_ID view;
    SPLIT_WINDOW_TYPE split;
    BOOLEAN cursor, vertical;
  } cases[] = {
      {SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW, TRUE, FALSE},
      {PLUMBSCAN_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, TRUE, FALSE},
      {SONAR_SIDEVIEW, SPLIT_FULL_WINDOW, TRUE, TRUE},
      {SONAR_SIDESCAN_PLUS_2D_PRIORITY, SPLIT_RIGHT_WINDOW, TRUE, TRUE},
      {SONAR_SIDESCAN_PLUS_2D_PRIORITY, SPLIT_LEFT_WINDOW, TRUE, FALSE},
      {CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, TRUE, FALSE},
      {CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, FALSE, FALSE},
      {CHART_PLUS_SIDESCAN_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, TRUE, TRUE},
      {SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, FALSE, FALSE},
      {SONAR_PPI_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, TRUE, FALSE},
      {SONAR_SIDEVIEW_AND_DOWN, SPLIT_FULL_WINDOW, FALSE, FALSE},
      {CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW, FALSE, FALSE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(T_N_HISTORY_bIsMyCursorView(c.view, c.split), c.cursor) << c.view << "/" << c.split;
    EXPECT_EQ(bVerticalScrollingWindow(c.view, c.split), c.vertical) << c.view << "/" << c.split;
  }
  setU32("YST3", 3);
  EXPECT_FALSE(T_N_HISTORY_bIsMyCursorView(SONAR_SIDEVIEW, SPLIT_FULL_WINDOW)) << "no cursor on the Broadflank";
  // The current view and side stand for UNKNOWN_VIEW and UNKNOWN_SPLIT.
  setS32("CVEW", CHART_PLUS_2D_VIEW_PRIORITY);
  setS32("CVAS", SPLIT_LEFT_WINDOW);
  EXPECT_TRUE(T_N_HISTORY_bIsMyCursorView(UNKNOWN_VIEW, UNKNOWN_SPLIT));
  setS32("CVAS", SPLIT_RIGHT_WINDOW);
  EXPECT_FALSE(T_N_HISTORY_bIsMyCursorView(UNKNOWN_VIEW, UNKNOWN_SPLIT));
}
