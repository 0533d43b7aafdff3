// Drawing a sonar window and the 2D views' pieces: the ring placement of
// the history copy, depth lines and labels, the depth scale and its
// divider, the temperature chart's limits, the total redraw from the
// column stores (also after a range change) and the playback direction.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/g_buffers.h"
#include "graphics/g_string.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_draw.h"
#include "sonarview/t_n_history_redraw.h"
#include "sonarview/t_n_history_views.h"
#include "sonarview_test.h"
#include "storage/t_mmc.h"
#include "kernel/l_mutex.h"
#include "kernel/l_gen.h"
#include "ui/t_info.h"

namespace {

using SonarDraw = SonarViewTest;

U32 g_frame[800 * 600 / 2];

struct Frame {
  BITMAP header;
  BITMAP* p;
  Frame() { p = G_BUFFERS_pCreateBitmap(800, 600, &header, g_frame); }
  COLOR at(S32 x, S32 y) const {  // logical y, from the bottom
    return reinterpret_cast<const COLOR*>(p->pBuffer)[x + 800 * (599 - y)];
  }
  void fill(COLOR c) { std::fill_n(reinterpret_cast<COLOR*>(p->pBuffer), 800 * 600, c); }
};

// The windows of the full-screen 2D view showing beam b.
void layOut2D(U8 b) {
  SONAR_LAYOUT l{};
  l.eView = SONAR_VIEW_PRIORITY;
  l.u8BeamSelect = b;
  vSetupSonarWindowsFor(&l);
}

COLOR* pixels(SONAR_WINDOW& W) { return reinterpret_cast<COLOR*>(W.ScreenHistory.pBmp->pBuffer); }

// Each history column c painted in colour 1000 + c.
void paintColumns(SONAR_WINDOW& W) {
  BITMAP* b = W.ScreenHistory.pBmp;
  const HISTORY_STEPS st = stHistorySteps(&W.ScreenHistory);
  for (S32 r = 0; r < b->pixels_high; r++)
    for (S32 c = 0; c < b->pixels_wide; c++) pixels(W)[c * st.u32Column + st.u32Row * r] = (COLOR)(1000 + c);
}

// The rows of the frame column x (logical y from top row 599 down to
// bottom) whose colour is c.
std::vector<S32> rowsOf(const Frame& f, S32 x, COLOR c) {
  std::vector<S32> rows;
  for (S32 y = 599; y >= 0; y--)
    if (f.at(x, y) == c) rows.push_back(y);
  return rows;
}

}  // namespace

TEST_F(SonarDraw, HistoryCopyPlacesTheRing) {
  layOut2D(1);
  SONAR_WINDOW& W = SonarViewInfo.Window[0];
  paintColumns(W);
  Frame f;
  struct Case {
    U16 next;
    U32 width, right;
    std::vector<std::pair<S32, U32>> expect;  // frame column, history column
  } cases[] = {
      // 150 columns since the ring wrapped: 0..149 at the right, the last
      // 250 of the ring to their left.
      {150, 400, 399, {{399, 149}, {250, 0}, {249, 799}, {0, 550}}},
      // Next free column 0: the last column at the right edge.
      {0, 800, 799, {{799, 799}, {0, 0}}},
      {5, 800, 799, {{799, 4}, {795, 0}, {794, 799}}},
  };
  for (const Case& c : cases) {
    W.ScreenHistory.u16NextFreeColumn = c.next;
    f.fill(7);
    vCopyHistoryToBitmap(f.p, &W.ScreenHistory, c.width, c.right);
    for (auto [x, col] : c.expect) {
      EXPECT_EQ(f.at(x, 300), 1000 + col) << "next " << c.next << " frame column " << x;
      EXPECT_EQ(f.at(x, 0), 1000 + col) << "every row";
    }
    if (c.right < 799) {
      EXPECT_EQ(f.at((S32)c.right + 1, 300), 7) << "nothing right of the window";
    }
  }
}

TEST_F(SonarDraw, DepthLineLabelsAndRows) {
  struct Case {
    U32 U, L, n, h;
    std::vector<std::string> labels;  // from the deepest line up
  } cases[] = {
      {0, 60, 3, 600, {"45", "30", "15"}},
      {0, 5, 4, 600, {"4", "3", "2", "1"}},
      {0, 3, 4, 600, {"2.4", "1.8", "1.2", "0.6"}},
      {0, 250, 3, 400, {"188", "125", "63"}},
      {0, 250, 3, 600, {"187.5", "125", "62.5"}},
      {0, 1, 1, 600, {"0.5"}},
      {10, 30, 1, 495, {"20"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (U32 k = c.n; k >= 1; k--) {
      char text[16];
      vDepthLineLabel(u32DepthLineTenths(k, c.n, c.U, c.L, c.h), text, sizeof text);
      got.push_back(text);
    }
    EXPECT_EQ(got, c.labels) << c.U << "-" << c.L << " in " << c.h;
  }
  // 0 to 60 with three lines: a quarter, half and three quarters up.
  EXPECT_EQ(s32DepthLineRow(450, 0, 60, 600, 0), 150);
  EXPECT_EQ(s32DepthLineRow(300, 0, 60, 600, 0), 300);
  EXPECT_EQ(s32DepthLineRow(150, 0, 60, 600, 0), 450);
  // The lower limit on the bottom row, the upper on the top edge.
  EXPECT_EQ(s32DepthLineRow(600, 0, 60, 495, 105), 105);
  EXPECT_EQ(s32DepthLineRow(0, 0, 60, 495, 105), 600);
}

TEST_F(SonarDraw, DepthLinesAreDrawnAcrossTheWindow) {
  Frame f;
  f.fill(7);
  vDrawDepthLines(f.p, 3, 0, 799, 600, 0, 0, 60);
  for (S32 y : {150, 300, 450}) {
    EXPECT_EQ(f.at(0, y), 130) << y;
    EXPECT_EQ(f.at(700, y), 130) << y;
    EXPECT_NE(f.at(798, y), 130) << "the label sits at the right edge";
  }
  EXPECT_EQ(f.at(0, 151), 7);
  // An empty or inverted range, or no lines: nothing.
  f.fill(7);
  vDrawDepthLines(f.p, 3, 0, 799, 600, 0, 60, 60);
  vDrawDepthLines(f.p, 0, 0, 799, 600, 0, 0, 60);
  EXPECT_EQ(rowsOf(f, 0, 130).size(), 0u);
}

TEST_F(SonarDraw, DepthScaleDividerAndDigits) {
  Frame f;
  // A window ending at 398: the divider at 399 to 401, digits ending at 398.
  f.fill(7);
  vDrawDepthScale(f.p, 401, 0, 60, 600, 0, FALSE, FALSE);
  EXPECT_EQ(f.at(401, 300), 128);
  EXPECT_EQ(f.at(400, 300), 131);
  EXPECT_EQ(f.at(399, 300), 128);
  EXPECT_EQ(f.at(398, 300), 7);
  EXPECT_NE(f.at(398, 590), 7) << "the upper digits' box reaches column 398";
  EXPECT_EQ(f.at(399, 590), 128) << "and not further";
  // At the frame's right edge: no divider, digits right-aligned to 799.
  f.fill(7);
  vDrawDepthScale(f.p, 799, 0, 60, 495, 0, FALSE, FALSE);
  EXPECT_EQ(f.at(797, 300), 7);
  EXPECT_NE(f.at(799, 590), 7);
  EXPECT_NE(f.at(799, 105), 7) << "the lower digits on the window's bottom row";
  EXPECT_EQ(f.at(799, 104), 7);
  // A manual range adds the mark left of the lower digits.
  f.fill(7);
  vDrawDepthScale(f.p, 799, 0, 60, 600, 0, FALSE, FALSE);
  const S32 x = 799 - (S32)G_STRING_u32GetWidth(f15x21_font_def_ptr, "60") - 5;
  const COLOR plain = f.at(x, 5);
  vDrawDepthScale(f.p, 799, 0, 60, 600, 0, TRUE, FALSE);
  EXPECT_EQ(plain, 7);
  EXPECT_NE(f.at(x, 5), 7);
}

TEST_F(SonarDraw, TemperatureChartLimits) {
  struct Case {
    S32 upper, lower;  // before
    float t, max, min;
    U32 range;
    S32 wantUpper, wantLower;
  } cases[] = {
      {0, 0, 13.0f, 15.0f, 12.0f, 10, 18, 8},     // within 3 degrees: spread evenly
      {18, 8, 14.0f, 15.0f, 12.0f, 10, 18, 8},    // still inside: kept
      {18, 8, 25.0f, 25.0f, 12.0f, 10, 30, 20},   // above, spread over the range: centred
      {0, 0, 20.0f, 20.0f, 10.0f, 10, 20, 10},    // spread equals the range
      {0, 0, 60.0f, 61.0f, 55.0f, 20, 68, 48},    // Fahrenheit spans 20
  };
  for (const Case& c : cases) {
    TEMPERATURE_CHART_LIMITS l = {c.upper, c.lower};
    vUpdateTemperatureChartLimits(&l, c.t, c.max, c.min, c.range);
    EXPECT_EQ(l.s32UpperRange, c.wantUpper) << c.t;
    EXPECT_EQ(l.s32LowerRange, c.wantLower) << c.t;
  }
}

// The cursor bar along the top edge (its rule from row 551 up) must not cut
// off the chart's upper label: with the cursor active the label sits wholly
// below the rule, without it at its usual place, 42 rows over the anchor.
TEST_F(SonarDraw, TemperatureChartUpperLabelClearsTheCursorBar) {
  H_DATABASE_bUpdateEverythingFloat(FCID("ITMP"), 17.0f, P_NORMAL, D_TEMPERATURE, nullptr, DB_TIMEOUT_NEVER);
  std::fill_n(fTemperatureReading, 800, 17.0f);
  fMaxTemperatureReading = fMinTemperatureReading = 17.0f;
  g_sHistorySettings.bInitialTemperatureCycle = FALSE;
  Frame f;
  auto labelRows = [&f](BOOLEAN bCursor) {
    H_DATABASE_bUpdateEverythingBoolean(FCID("ICAC"), bCursor, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    f.fill(0x1234);
    T_N_HISTORY_vDrawTemperatureChart(f.p, POINT{0, 500}, 800);
    // The rows above the chart and its ticks (to row 545) that hold the label.
    std::vector<S32> rows;
    for (S32 y = 546; y < 600; y++)
      for (S32 x = 0; x < 240; x++)
        if (f.at(x, y) != 0x1234) {
          rows.push_back(y);
          break;
        }
    return rows;
  };
  const std::vector<S32> plain = labelRows(FALSE);
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(plain.back(), 557);  // 16 rows from 542
  const std::vector<S32> cursor = labelRows(TRUE);
  ASSERT_FALSE(cursor.empty());
  EXPECT_EQ(cursor.back(), 550);
  g_sHistorySettings.bInitialTemperatureCycle = TRUE;
}

TEST_F(SonarDraw, PlaybackDirection) {
  struct Case {
    U32 mode;
    BOOLEAN now, want;
  } cases[] = {
      {PLAYBACK_MODE_PAUSED, TRUE, TRUE},       {PLAYBACK_MODE_FORWARD, TRUE, FALSE},
      {PLAYBACK_MODE_END_FILL, FALSE, TRUE},    {PLAYBACK_MODE_STOP, TRUE, FALSE},
      {PLAYBACK_MODE_REVERSE_SLOW, FALSE, TRUE}, {PLAYBACK_MODE_4XFORWARD, TRUE, FALSE},
  };
  for (const Case& c : cases) EXPECT_EQ(T_N_HISTORY_bReverseScrollForMode(c.mode, c.now), c.want) << c.mode;
}

TEST_F(SonarDraw, TextsOfTheViews) {
  EXPECT_STREQ(T_N_HISTORY_pcZoomLevelText(0), "2x");
  EXPECT_STREQ(T_N_HISTORY_pcZoomLevelText(3), "8x");
  EXPECT_STREQ(T_N_HISTORY_pcDualBeamLeftLabel(0x3, 0x7), "83 kHz");
  EXPECT_STREQ(T_N_HISTORY_pcDualBeamLeftLabel(0x5, 0x7), "50 kHz");
  EXPECT_STREQ(T_N_HISTORY_pcDualBeamLeftLabel(0x9, 0xF), "455 kHz") << "without 83 and 50 kHz";
}

// A stored column per slot: weak water, then a strong bottom at the given
// sample.
void storeColumns(BEAM b, U32 u32Count, U32 u32BottomSample) {
  FULL_SCREEN_TSU& s = TSUStore[b];
  for (U32 i = 0; i < u32Count; i++) {
    TSU_STORE_COLUMN& t = s.aTsuStore[i];
    t.u8SampleFactor = 1;
    t.u32SamplesInStore = TSU_DATA_LENGTH;
    memset(t.au8Data, 0, TSU_DATA_LENGTH);
    memset(t.au8Data + u32BottomSample, 255, 20);
    t.fDepthMetres = 0;
  }
  s.u32NextFreeColumn = u32Count % TSU_COLUMNS;
  s.u32ColumnsInUse = u32Count;
}

// The first row (from the top) of image column x whose colour is c.
S32 firstRow(SONAR_WINDOW& W, U32 x, COLOR c, U32 rows) {
  for (U32 r = 0; r < rows; r++)
    if (pixels(W)[x * stHistorySteps(&W.ScreenHistory).u32Column + stHistorySteps(&W.ScreenHistory).u32Row * r] == c)
      return (S32)r;
  return -1;
}

TEST_F(SonarDraw, TotalRedrawFollowsTheRange) {
  S_GRAYSCALE_vBuildLinearTable(&StandardBeamGrayScaleTable, 0, 200);
  layOut2D(1);
  SONAR_WINDOW& W = SonarViewInfo.Window[0];
  storeColumns(1, 300, 1000);
  W.u32UpperSample = 0;
  W.u32LowerSample = 2000;
  W.ScreenHistory.u16NextFreeColumn = 300;
  SONAR_WINDOW copy = W;
  vTotalScreenUpdate(&copy, 600, 800, POST_PROCESS_NONE, FALSE);
  // The bottom halfway down each rebuilt column, the oldest at 300 - 800.
  EXPECT_EQ(firstRow(W, 299, 31, 600), 300);
  EXPECT_EQ(firstRow(W, 0, 31, 600), 300);
  EXPECT_EQ(pixels(W)[299 + 800 * 100], 0) << "weak water";
  // Slots never filled (factor 1, no samples) colour as background.
  EXPECT_EQ(firstRow(W, 500, 31, 600), -1);
  // Twice the range: the bottom a quarter of the way down.
  W.u32LowerSample = 4000;
  copy = W;
  vTotalScreenUpdate(&copy, 600, 800, POST_PROCESS_NONE, FALSE);
  EXPECT_EQ(firstRow(W, 299, 31, 600), 150);
  // A shorter window keeps background below its height.
  copy = W;
  vTotalScreenUpdate(&copy, 400, 800, POST_PROCESS_NONE, FALSE);
  EXPECT_NEAR(firstRow(W, 299, 31, 600), 100, 1);
  EXPECT_EQ(pixels(W)[299 + 800 * 450], BackGroundColor);
}

TEST_F(SonarDraw, TotalRedrawBottomBlackHoldsOverColumnsWithoutDepth) {
  S_GRAYSCALE_vBuildLinearTable(&StandardBeamGrayScaleTable, 0, 200);
  StandardBeamGrayScaleTable.ePostProcessMode = POST_PROCESS_BOTTOM_BLACK;
  layOut2D(1);
  SONAR_WINDOW& W = SonarViewInfo.Window[0];
  storeColumns(1, 30, 1000);
  // A depth of 20 m in every third column only.
  for (U32 i = 0; i < 30; i += 3) TSUStore[1].aTsuStore[i].fDepthMetres = 20.0f;
  W.u32UpperSample = 0;
  W.u32LowerSample = 2000;
  W.fUpperDisplayedMetres = 0;
  W.fLowerDisplayedMetres = 40;
  W.ScreenHistory.u16NextFreeColumn = 30;
  SONAR_WINDOW copy = W;
  vTotalScreenUpdate(&copy, 600, 30, POST_PROCESS_BOTTOM_BLACK, FALSE);
  for (U32 x = 0; x < 30; x++) EXPECT_EQ(pixels(W)[x + 800 * 500], 32) << "black below the bottom in column " << x;
}

// The full-screen 2D view through a range change: the rebuilt picture and
// the scale follow the new range, every column from the store.
TEST_F(SonarDraw, RangeChangeRedrawsTheViewFromTheStore) {
  S_GRAYSCALE_vBuildLinearTable(&StandardBeamGrayScaleTable, 0, 200);
  setS32("CVEW", SONAR_VIEW_PRIORITY);
  setU32("SSCI", 0);
  vForgetWindowSettingsView();
  Frame f;
  f.fill(7);
  T_N_HISTORY_vDrawFullScreenSonar(f.p, nullptr);  // lays the view out
  const U32 u32Bottom = u32CalculateSamples(10, U_METRES);
  storeColumns(1, 300, u32Bottom);
  SONAR_WINDOW& W = SonarViewInfo.Window[0];
  ASSERT_EQ(W.Beam, 1);
  W.ScreenHistory.u16NextFreeColumn = 300;
  SonarViewInfo.u32RTSWidth = 0;
  SonarViewInfo.u32DepthLines = 3;
  const S32 h = 600 - (S32)T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(SPLIT_FULL_WINDOW);
  auto drawWithRange = [&](float fLower) {
    {
      L_MUTEX_Hold hold(RES_S_INFO);
      W.fLowerDisplayedMetres = fLower;
      vCalculateDisplayedDepthRanges(FALSE);
      EXPECT_TRUE(W.bTriggerTotalScreenUpdate);
    }
    f.fill(7);
    T_N_HISTORY_vDrawFullScreenSonar(f.p, nullptr);
    EXPECT_FALSE(W.bTriggerTotalScreenUpdate) << "the redraw request was taken";
    return std::vector<COLOR>(reinterpret_cast<COLOR*>(f.p->pBuffer), reinterpret_cast<COLOR*>(f.p->pBuffer) + 480000);
  };
  auto bottomRow = [&](const std::vector<COLOR>& px, S32 x) {
    for (S32 r = 0; r < 600; r++)
      if (px[x + 800 * r] == 31) return r;
    return -1;
  };
  const std::vector<COLOR> a = drawWithRange(20.0f);
  EXPECT_EQ(W.u32LowerDigits, 20u);
  const std::vector<COLOR> b = drawWithRange(40.0f);
  EXPECT_EQ(W.u32LowerDigits, 40u);
  EXPECT_NE(a, b);
  // Every stored column shows the bottom halfway down, then a quarter down;
  // the columns without a store are background.
  for (S32 x : {500, 600, 700}) {
    EXPECT_NEAR(bottomRow(a, x), h / 2, 1) << x;
    EXPECT_NEAR(bottomRow(b, x), h / 4, 1) << x;
  }
  EXPECT_EQ(bottomRow(b, 100), -1);
  // The depth lines of 0 to 40: 30, 20 and 10 at a quarter, half and three
  // quarters up from the window's bottom row.
  const S32 B = 600 - h;
  for (U32 v : {300u, 200u, 100u}) {
    const S32 y = s32DepthLineRow(v, 0, 40, (U32)h, B);
    EXPECT_EQ(b[50 + 800 * (599 - y)], 130) << v;
  }
}

TEST_F(SonarDraw, ReverseScrollAndEndFill) {
  storeColumns(1, 10, 100);
  H_DATABASE_bUpdateEverythingU32(FCID("CTCU"), 7, P_NORMAL, D_UNSIGNED32, nullptr, DB_TIMEOUT_NEVER);
  for (SONAR_WINDOW& W : SonarViewInfo.Window) W.bTriggerTotalScreenUpdate = FALSE;
  T_N_HISTORY_vSetReverseScroll(TRUE, FALSE);
  EXPECT_TRUE(s_bReverseScroll);
  EXPECT_TRUE(SonarViewInfo.Window[3].bTriggerTotalScreenUpdate) << "every window redrawn the other way";
  EXPECT_EQ(TSUStore[1].u32ColumnsInUse, 10u) << "the stored columns stay";
  // The same again changes nothing.
  for (SONAR_WINDOW& W : SonarViewInfo.Window) W.bTriggerTotalScreenUpdate = FALSE;
  T_N_HISTORY_vSetReverseScroll(TRUE, FALSE);
  EXPECT_FALSE(SonarViewInfo.Window[0].bTriggerTotalScreenUpdate);
  // An end fill empties the history and counts from 0.
  T_N_HISTORY_vSetReverseScroll(TRUE, TRUE);
  EXPECT_TRUE(s_bEndFill);
  EXPECT_EQ(TSUStore[1].u32ColumnsInUse, 0u);
  EXPECT_EQ(TSUStore[1].aTsuStore[3].u32SamplesInStore, 0u);
  U32 u32Count = 99;
  H_DATABASE_bFetchU32(FCID("CTCU"), &u32Count, nullptr, nullptr);
  EXPECT_EQ(u32Count, 0u);
  s_bWaitEndFillDone = TRUE;
  T_N_HISTORY_vSetReverseScroll(FALSE, FALSE);
  EXPECT_FALSE(s_bEndFill);
  EXPECT_FALSE(s_bWaitEndFillDone);
  EXPECT_FALSE(s_bReverseScroll);
}

TEST_F(SonarDraw, TimeStampsOfTheNewestColumns) {
  for (BEAM b = 0; b < 4; b++) {
    for (U32 s = 0; s < TSU_COLUMNS; s++) TSUStore[b].aTsuStore[s].u32TimeStamp = 1000 * b + s;
    TSUStore[b].u32NextFreeColumn = b == 3 ? 0 : 5;
  }
  U32 forward[4], backward[4];
  T_N_HISTORY_vLookupColumnPingTimeStamps(FALSE, forward);
  T_N_HISTORY_vLookupColumnPingTimeStamps(TRUE, backward);
  EXPECT_EQ(forward[0], 4u);
  EXPECT_EQ(forward[2], 2004u);
  EXPECT_EQ(forward[3], 3819u) << "slot 819 before slot 0";
  EXPECT_EQ(backward[1], 1006u);
  EXPECT_EQ(backward[3], 3001u);
}

// The blended 2D picture redrawn: a column whose low-frequency ping was
// noisy shows the 200 kHz beam alone.
TEST_F(SonarDraw, BlendedRedrawLeavesOutANoisyLowFrequencyColumn) {
  COLOR_vSetColorTableSection(0, 1, &BackGroundColor);  // as the 2D palette loads it
  S_GRAYSCALE_vBuildLinearTable(&StandardBeamGrayScaleTable, 0, 200);
  layOut2D(4);
  SONAR_WINDOW& W = SonarViewInfo.Window[0];
  ASSERT_EQ(W.Beam, DISPLAY_BEAM_BLENDED_2D);
  storeColumns(0, 20, 1500);  // the low frequency's bottom deeper
  storeColumns(1, 20, 500);
  TSUStore[0].aTsuStore[10].bNoiseTooHighForBlend = TRUE;
  W.u32UpperSample = 0;
  W.u32LowerSample = 2000;
  W.ScreenHistory.u16NextFreeColumn = 20;
  SONAR_WINDOW copy = W;
  vTotalScreenUpdate(&copy, 600, 20, POST_PROCESS_NONE, FALSE);
  auto strongRows = [&](U32 x) {
    std::vector<S32> rows;
    for (U32 r = 0; r < 600; r++)
      if (pixels(W)[x + 800 * r] == 31 && (rows.empty() || rows.back() + 10 < (S32)r)) rows.push_back((S32)r);
    return rows;
  };
  EXPECT_EQ(strongRows(9), (std::vector<S32>{150, 450}));
  EXPECT_EQ(strongRows(10), (std::vector<S32>{150})) << "the noisy low-frequency ping left out";
}
