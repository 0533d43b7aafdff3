// The history store: the images written column by column as rings (forward
// and reverse, wrapping), the column stores, the window layout of the
// sonar views and the blending functions.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "ui/t_view.h"
#include "sonarview_test.h"

namespace {

using HistoryStore = SonarViewTest;
using WindowLayout = SonarViewTest;

// Finds a pixel by scroll column and by position along the column, taking the two step sizes from
// stHistorySteps instead of assuming a row-major image. The same helper therefore works for
// horizontally and vertically scrolled windows. Row 0 is where element 0 of the drawn column is
// expected.
COLOR pixelAt(const SONAR_WINDOW& W, U32 x, U32 row) {
  const HISTORY_STEPS st = stHistorySteps(&W.ScreenHistory);
  return reinterpret_cast<const COLOR*>(W.ScreenHistory.pBmp->pBuffer)[x * st.u32Column + st.u32Row * row];
}

// A synthetic column: every pixel tells its column number and row.
void makeColumn(COLOR* c, U32 n, U32 rows) {
  // Adjacent columns differ by 7 at the same row, so a column read one slot off fails the
  // comparison: column 3 at row 5 gives 26, column 4 gives 33. The modulus keeps values below
  // 0xFFF0, so the pattern cannot produce 0xFFFF.
  for (U32 i = 0; i < rows; i++) c[i] = (COLOR)((n * 7 + i) % 0xFFF0);
}

// The layout is value-initialised, so fields not set here, among them the selected transducers,
// start at zero. Callers change single fields afterwards to vary one setting at a time.
SONAR_LAYOUT layoutOf(LAYER_ID view, U8 beam = 1, U32 bar = 0) {
  SONAR_LAYOUT l{};
  l.eView = view;
  l.u8BeamSelect = beam;
  l.u32SideBeamView = SIDE_BEAM_BOTH;
  l.u32UnZoomedWidth = 400;
  l.s32SplitChart = 50;
  l.s32SplitDownSide = 30;
  l.s32SplitThreePane = 30;
  l.s32SplitSideSonar = 50;
  l.u32DataBarHeight = bar;
  return l;
}

}  // namespace

TEST_F(HistoryStore, StartUpState) {
  // Beams 0 to 3 own a column store; higher beams have none and their pointer must be null.
  for (U32 b = 0; b < DISPLAY_BEAMS; b++) {
    EXPECT_EQ(s_sBeamInfo[b].pTSUStore, b < 4 ? &TSUStore[b] : nullptr) << b;
    EXPECT_EQ(s_sBeamInfo[b].FishHistory.u16IndexToMostRecentTargets, 0) << b;
    EXPECT_EQ(s_sBeamInfo[b].s8Gain, 0) << b;
  }
  // Beams 0 and 1 feed blended beam 4, and beams 2 and 3 feed blended beam 5, each through its own
  // function.
  const BEAM blends[4] = {4, 4, 5, 5};
  BLENDING_FUNCTION* fns[4] = {colorBlend83, colorBlend200, colorBlendPBLeft, colorBlendPBRight};
  for (U32 b = 0; b < 4; b++) {
    EXPECT_EQ(s_sBeamInfo[b].beamBlend, blends[b]) << b;
    EXPECT_EQ(s_sBeamInfo[b].pfBlend, fns[b]) << b;
    const FULL_SCREEN_TSU& s = TSUStore[b];
    EXPECT_EQ(s.u32NextFreeColumn, 0u);
    EXPECT_EQ(s.u32ColumnsInUse, 0u);
    EXPECT_EQ(s.aTsuStore[819].u32TSUDataLength, TSU_DATA_LENGTH);
    EXPECT_EQ(s.aTsuStore[819].u8SampleFactor, 1);
    // every slot of every store has its own buffer
    EXPECT_EQ(s.aTsuStore[1].au8Data - s.aTsuStore[0].au8Data, (ptrdiff_t)TSU_DATA_LENGTH);
  }
  // The spacing check above covers slots within one store; this one covers two different stores,
  // which must not share a buffer either.
  EXPECT_NE(TSUStore[1].aTsuStore[0].au8Data, TSUStore[2].aTsuStore[0].au8Data);
  EXPECT_EQ(s_aColorColumnMain[3][799], 0xFFFF);
  // A Plumbscan-only imaging transducer leaves beam 2 out of the Plumbscan picture.
  for (U32 t : {15u, 17u, 18u}) {
    // Initialises again over the state left by the previous pass, so beam 2's blend must be
    // cleared while beam 3 still feeds beam 5.
    vInitialiseSonarHistoryStore(t);
    EXPECT_EQ(s_sBeamInfo[2].beamBlend, BEAM_NONE) << t;
    EXPECT_EQ(s_sBeamInfo[2].pfBlend, nullptr) << t;
    EXPECT_EQ(s_sBeamInfo[3].beamBlend, 5) << t;
  }
  // Before any layout is applied the images are 820 pixels wide; vSetupSonarWindowsFor later
  // narrows them to 800 or 600.
  for (const SONAR_WINDOW& W : SonarViewInfo.Window) {
    EXPECT_EQ(W.ScreenHistory.pBmp->pixels_wide, 820);
    EXPECT_EQ(W.ScreenHistory.u16NextFreeColumn, 0);
    EXPECT_EQ(W.ScreenHistory.Resource, RES_HISTORY);
  }
}

// A few hundred columns into the image, the column store and the fish
// history of beam 1, read back after the rings have wrapped.
TEST_F(HistoryStore, ColumnsWrittenAndReadBackAcrossTheRings) {
  // The bar of 105 pixels leaves 600 - 105 = 495 rows of history, less than the full image, so the
  // part beyond the window can be checked too.
  const SONAR_LAYOUT layout = layoutOf(SONAR_VIEW_PRIORITY, 1, 105);
  vSetupSonarWindowsFor(&layout);
  SONAR_WINDOW& W = SonarViewInfo.Window[0];
  ASSERT_EQ(s_sBeamInfo[1].pMain, &W);
  ASSERT_EQ(W.u32HistoryHeight, 495u);
  const U32 H = (U32)W.ScreenHistory.pBmp->pixels_high_full_screen;
  ASSERT_EQ(H, 600u);
  FULL_SCREEN_TSU* store = pTsuStoreOfBeam(1);
  // With 900 columns both rings wrap at different places: the image's next free column ends at 900
  // - 800 = 100, the store's at 900 - 820 = 80.
  const U32 columns = 900;  // more than the image (800) and the store (820)
  COLOR column[HISTORY_COLUMN_PIXELS];
  for (U32 n = 0; n < columns; n++) {
    makeColumn(column, n, W.u32HistoryHeight);
    // The two bounds are inclusive: 599 down to 105 is exactly 495 pixels. The call also advances
    // the image ring, whereas the store ring has to be advanced by hand below.
    vDrawColumnInHistory(column, &W.ScreenHistory, H - 1, H - W.u32HistoryHeight);
    TSU_STORE_COLUMN& slot = store->aTsuStore[store->u32NextFreeColumn];
    // The counts run from 100 to 999, one value per column, so a slot read back at the wrong ring
    // position also has the wrong length. The buffer must hold this many bytes for the memset that
    // follows.
    slot.u32SamplesInStore = 100 + n % 1000;
    memset(slot.au8Data, (int)(n & 0xFF), slot.u32SamplesInStore);
    slot.u32PingIndex = n;
    slot.fDepthMetres = (float)n;
    store->u32NextFreeColumn = (store->u32NextFreeColumn + 1) % TSU_COLUMNS;
    // The count of columns in use stops at the ring's size; from then on new columns overwrite the
    // oldest ones.
    if (store->u32ColumnsInUse < TSU_COLUMNS) store->u32ColumnsInUse++;
  }
  EXPECT_EQ(W.ScreenHistory.u16NextFreeColumn, columns % 800);
  // Only the last 800 columns, 100 to 899, are still in the image. Column 800 has replaced column
  // 0 at x = 0, and column 100 is the oldest one left.
  for (U32 n = columns - 800; n < columns; n++) {
    const U32 x = n % 800;
    makeColumn(column, n, W.u32HistoryHeight);
    for (U32 row : {0u, 1u, 250u, 494u}) ASSERT_EQ(pixelAt(W, x, row), column[row]) << n << " " << row;
    // below the window's height the column is background
    for (U32 row : {495u, 599u}) ASSERT_EQ(pixelAt(W, x, row), BackGroundColor) << n << " " << row;
  }
  EXPECT_EQ(store->u32ColumnsInUse, TSU_COLUMNS);
  EXPECT_EQ(store->u32NextFreeColumn, columns % TSU_COLUMNS);
  // The store is longer than the image, so it still holds columns 80 to 899, with column 820 back
  // in slot 0.
  for (U32 n = columns - TSU_COLUMNS; n < columns; n++) {
    const TSU_STORE_COLUMN& slot = store->aTsuStore[n % TSU_COLUMNS];
    ASSERT_EQ(slot.u32PingIndex, n);
    ASSERT_EQ(slot.au8Data[0], n & 0xFF);
    // Checking the last valid byte as well as the first shows that the sample count and the data
    // still belong to the same column.
    ASSERT_EQ(slot.au8Data[slot.u32SamplesInStore - 1], n & 0xFF);
  }

  // Copying the newest slot over the next keeps the buffers apart; a reset
  // empties it but keeps the smoothed depth.
  TSU_STORE_COLUMN& newest = store->aTsuStore[(columns - 1) % TSU_COLUMNS];
  // The newest column is in slot 899 % 820 = 79, so the next slot is 80, which holds the oldest
  // column and is the one to be overwritten.
  TSU_STORE_COLUMN& next = store->aTsuStore[columns % TSU_COLUMNS];
  newest.u32SmoothedDepthInSamples = 1234;
  // Destination first, source second. The samples must be copied rather than the buffer pointer,
  // or both slots would share one buffer and writing one would change the other.
  S_TSU_vCopyTsuColumn(&next, &newest);
  EXPECT_NE(next.au8Data, newest.au8Data);
  EXPECT_EQ(next.u32PingIndex, columns - 1);
  // Compares the whole buffer, not just the samples in use, so stale bytes behind the valid ones
  // would also be noticed.
  EXPECT_EQ(memcmp(next.au8Data, newest.au8Data, TSU_DATA_LENGTH), 0);
  S_TSU_vResetColumn(&next);
  EXPECT_EQ(next.u32SamplesInStore, 0u);
  EXPECT_EQ(next.u32PingIndex, 0u);
  // The 1234 was set on the newest slot only, so finding it here proves both that the copy carried
  // it over and that the reset left it alone.
  EXPECT_EQ(next.u32SmoothedDepthInSamples, 1234u);
  EXPECT_EQ(next.au8Data[5], 0);
  EXPECT_EQ(next.u32TSUDataLength, TSU_DATA_LENGTH);
  vResetTsuStore(store);
  EXPECT_EQ(store->u32ColumnsInUse, 0u);
  EXPECT_EQ(store->aTsuStore[3].u32SamplesInStore, 0u);
}

TEST_F(HistoryStore, ReverseScrollingRepeatingAndClearing) {
  const SONAR_LAYOUT layout = layoutOf(SONAR_VIEW_PRIORITY);
  vSetupSonarWindowsFor(&layout);
  SONAR_HISTORY& h = SonarViewInfo.Window[0].ScreenHistory;
  COLOR column[HISTORY_COLUMN_PIXELS];
  makeColumn(column, 1, 600);
  vDrawColumnInHistory(column, &h, 599, 0);
  EXPECT_EQ(h.u16NextFreeColumn, 1);
  // Repeats the column drawn last, number 0, into column 1 and advances the ring as a normal draw
  // does.
  vDuplicateColumnInHistory(&h);
  EXPECT_EQ(h.u16NextFreeColumn, 2);
  for (U32 row : {0u, 300u, 599u}) EXPECT_EQ(pixelAt(SonarViewInfo.Window[0], 1, row), column[row]);
  // Clearing blanks the column at the current index without moving on, so the index stays at 2
  // until vAdvanceHistory is called.
  vClearColumnInHistory(&h, 599, 0);
  EXPECT_EQ(h.u16NextFreeColumn, 2);
  vAdvanceHistory(&h);
  EXPECT_EQ(h.u16NextFreeColumn, 3);
  EXPECT_EQ(pixelAt(SonarViewInfo.Window[0], 2, 10), BackGroundColor);

  // Backwards: 3, 2, 1, 0, then 799; the repeated column is the one after.
  s_bReverseScroll = TRUE;
  // Starting from 3, the step down from 0 must wrap to 799; plain unsigned subtraction would leave
  // the image.
  for (U16 expected : {2, 1, 0, 799, 798}) {
    vAdvanceHistory(&h);
    EXPECT_EQ(h.u16NextFreeColumn, expected);
  }
  makeColumn(column, 2, 600);
  vDrawColumnInHistory(column, &h, 599, 0);  // column 798
  // In reverse the column drawn last lies one above the current index, so the source of the repeat
  // has to follow the scroll direction: 797 takes its pixels from 798, not from 796.
  vDuplicateColumnInHistory(&h);             // 797 repeats 798
  EXPECT_EQ(h.u16NextFreeColumn, 796);
  EXPECT_EQ(pixelAt(SonarViewInfo.Window[0], 797, 77), column[77]);
  EXPECT_EQ(u32NextColumn(0, 820), 819u);
  // The direction is a global flag. The same u32NextColumn call gives index - 1 while it is set
  // and index + 1 while it is clear, wrapping at either end.
  s_bReverseScroll = FALSE;
  EXPECT_EQ(u32NextColumn(819, 820), 0u);
  EXPECT_EQ(u32PreviousColumn(0, 820), 819u);
}

TEST_F(HistoryStore, ANarrowerLayoutBringsTheColumnBackIntoTheImage) {
  // Window 1 of the Plumbscan/2D view is 800 wide; in the down/side view it
  // scrolls vertically and is 600 wide, keeping its column index.
  SONAR_LAYOUT layout = layoutOf(PLUMBSCAN_PLUS_2D_VIEW_PRIORITY);
  vSetupSonarWindowsFor(&layout);
  SONAR_WINDOW& W1 = SonarViewInfo.Window[1];
  // Column 700 is valid in an 800-wide image but lies outside the 600-wide one that the next
  // layout gives this window.
  W1.ScreenHistory.u16NextFreeColumn = 700;
  layout.eView = PLUMBSCAN_PLUS_SIDESCAN_VIEW_PRIORITY;
  vSetupSonarWindowsFor(&layout);
  ASSERT_EQ(W1.ScreenHistory.pBmp->pixels_wide, 600);
  // The draw below shows that the index restarts at 0: the column is found at x = 0 and the index
  // then stands at 1.
  EXPECT_LT(W1.ScreenHistory.u16NextFreeColumn, 600);
  COLOR column[HISTORY_COLUMN_PIXELS];
  makeColumn(column, 3, W1.u32HistoryHeight);
  // A vertically scrolled image has 800 pixels along the column instead of 600, so the bounds
  // count down from 799.
  vDrawColumnInHistory(column, &W1.ScreenHistory, 799, 800 - W1.u32HistoryHeight);
  EXPECT_EQ(pixelAt(W1, 0, 5), column[5]);
  EXPECT_EQ(W1.ScreenHistory.u16NextFreeColumn, 1);
}

TEST_F(HistoryStore, BlendingFunctions) {
  struct Case {
    U32 speed, keptBelow;
  } cases[] = {{1463, 11567}, {1500, 11282}};
  // The limit moves inversely with the speed of sound: 1463 x 11567 and 1500 x 11282 both come to
  // about 16.92 million. The limit itself already counts as beyond, hence the checks at limit - 1
  // and at the limit.
  for (const Case& c : cases) {
    g_u32SpeedOfSoundInWater = c.speed;
    EXPECT_EQ(colorBlend200(0x1234, c.keptBelow - 1, FALSE), 0x1234) << c.speed;
    EXPECT_EQ(colorBlend200(0x1234, c.keptBelow, FALSE), BackGroundColor) << c.speed;
  }
  EXPECT_EQ(colorBlend83(0x1234, 50000, FALSE), 0x1234);
  EXPECT_EQ(colorBlend83(0x1234, 0, TRUE), BackGroundColor);
  EXPECT_EQ(colorBlendPBLeft(0x1234, 0, TRUE), 0x1234);
  EXPECT_EQ(colorBlendPBRight(0x4321, 9, TRUE), 0x4321);

  // Into the blended picture: 600 pixels over samples 0..20000 at 1500 m/s,
  // so pixels standing for sample 11282 and deeper keep what was there.
  g_u32SpeedOfSoundInWater = 1500;
  // Beam 4 is a blended beam, so this layout makes window 0 the picture that its source beams are
  // drawn into.
  SONAR_LAYOUT layout = layoutOf(SONAR_VIEW_PRIORITY, 4);
  vSetupSonarWindowsFor(&layout);
  SONAR_WINDOW& W = SonarViewInfo.Window[0];
  ASSERT_EQ(s_sBeamInfo[4].pMain, &W);
  COLOR column[HISTORY_COLUMN_PIXELS];
  for (COLOR& c : column) c = 0x0A0A;
  vBlendColumnInHistory(column, &W, colorBlend200, 0, 20000, FALSE);
  // Samples per pixel with 8 fractional bits: 5120000 / 599 = 8547. Pixel 337 stands for sample
  // 11251 and is drawn; pixel 338 stands for sample 11284 and is left as background.
  const U32 step = (20000u * 256u) / 599u;
  for (U32 i = 0; i < 600; i++)
    ASSERT_EQ(pixelAt(W, 0, i), (step * i >> 8) < 11282 ? 0x0A0A : BackGroundColor) << i;
  // Blending does not advance the ring, so more than one source beam can be drawn into the same
  // column.
  EXPECT_EQ(W.ScreenHistory.u16NextFreeColumn, 0);
}

TEST_F(HistoryStore, ABeamWithoutAStoreIsFatal) {
  // Beam 4 has a null store pointer. The call runs in a child process, so the expected exit with
  // code 10 does not end the test run.
  EXPECT_EXIT(pTsuStoreOfBeam(4), ::testing::ExitedWithCode(10), "");
}

TEST_F(WindowLayout, WindowsOfEveryView) {
  // The split widths come from the view's own helpers, so the table follows them. With 557 pixels,
  // two side panes get 557 / 2 - 2 = 276 each.
  const S32 side30 = T_VIEW_s32SplitViewRightWidth(800, 30);  // 557
  const S32 side50 = T_VIEW_s32SplitViewRightWidth(800, 50);
  const S32 chart50 = T_VIEW_s32SplitViewLeftWidth(800, 50);
  struct Win {
    // A height of -1 means that the height is not checked. The beam, the scroll direction and the
    // image width are still checked for an unused window.
    int beam;  // -1 none
    S32 height;
    bool vertical;
  };
  struct Case {
    LAYER_ID view;
    U8 bs;
    U32 bar;
    int rts;
    Win w[5];
  };
  const Win none{-1, -1, false};
  // Set explicitly because the SONAR_SIDEVIEW_AND_DOWN row depends on it; its heights of 246 and
  // 244 belong to the horizontal arrangement.
  SonarViewInfo.eQuadLayout = QUAD_LAYOUT_HORIZONTAL;
  // A bar of 105 cuts a full window from 600 to 495, and a half one to 247, but the mega digit
  // view keeps 600. In vertically scrolled windows the height is the pane's extent across the
  // screen, so the bar takes nothing from it.
  const Case cases[] = {
      {SONAR_VIEW_PRIORITY, 4, 105, 1, {{4, 495, false}, none, none, none, none}},
      {SONAR_VIEW_PRIORITY, 0, 0, 0, {{0, 600, false}, none, none, none, none}},
      {CHART_PLUS_PLUMBSCAN_VIEW_PRIORITY, 1, 105, -1, {{5, 495, false}, none, none, none, none}},
      {PLUMBSCAN_VIEW_PRIORITY, 1, 0, 5, {{5, 600, false}, none, none, none, none}},
      {MEGA_DIGIT_VIEW_PRIORITY, 1, 105, 1, {{1, 600, false}, none, none, none, none}},
      {PLUMBSCAN_PLUS_2D_VIEW_PRIORITY, 4, 105, 1, {{4, 495, false}, {5, 495, false}, none, none, none}},
      {PLUMBSCAN_PLUS_SIDESCAN_VIEW_PRIORITY, 1, 105, -1,
       {{5, 495, false}, {2, side30 / 2 - 2, true}, {3, side30 / 2 - 2, true}, none, none}},
      {PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY, 1, 105, -1,
       {{1, 247, false}, {2, side30 / 2 - 2, true}, {3, side30 / 2 - 2, true}, {5, 247, false}, none}},
      {CHART_PLUS_SIDESCAN_VIEW_PRIORITY, 0, 0, -1,
       {{0, 600, false}, {2, chart50 / 2 - 2, true}, {3, chart50 / 2 - 2, true}, none, none}},
      {SONAR_SIDESCAN_PLUS_2D_PRIORITY, 1, 0, 1,
       {{1, 600, false}, {2, side50 / 2 - 2, true}, {3, side50 / 2 - 2, true}, none, none}},
      {SONAR_SIDEVIEW, 1, 0, -1, {{1, 300, false}, {2, 398, true}, {3, 399, true}, none, none}},
      {SONAR_PPI_DISPLAY_VIEW_PRIORITY, 1, 0, -1,
       {{1, 300, false}, {2, 398, true}, {3, 399, true}, none, {3, 399, true}}},
      {SONAR_PPI_PLUS_2D_VIEW_PRIORITY, 0, 105, 0, {{0, 495, false}, none, none, none, {3, 495, false}}},
      {SONAR_DUAL_BEAM_VIEW_PRIORITY, 1, 0, -1, {{1, 600, false}, {0, 600, false}, none, none, none}},
      {SONAR_ZOOM_VIEW_PRIORITY, 1, 105, -1, {{1, 495, false}, {1, 495, false}, none, none, none}},
      {SONAR_SIDEVIEW_AND_DOWN, 1, 105, -1, {{1, 246, false}, {2, 244, false}, {3, 244, false}, none, none}},
      {CHART_VIEW_PRIORITY, 1, 0, -1, {none, none, none, none, none}},
  };
  // The rows run one after another on the same window state, so a beam, height or scroll direction
  // left by the previous view shows up as a failure.
  for (const Case& c : cases) {
    const SONAR_LAYOUT layout = layoutOf(c.view, c.bs, c.bar);
    vSetupSonarWindowsFor(&layout);
    EXPECT_EQ(SonarViewInfo.RTSBeam, c.rts < 0 ? BEAM_NONE : (BEAM)c.rts) << c.view;
    U32 csrb = 0;
    H_DATABASE_bFetchU32(FCID("CSRB"), &csrb, nullptr, nullptr);
    // The chosen beam is also kept in the settings database, and the two must agree even when it
    // is BEAM_NONE.
    EXPECT_EQ(csrb, SonarViewInfo.RTSBeam) << c.view;
    for (U32 w = 0; w < SONAR_WINDOWS; w++) {
      const SONAR_WINDOW& W = SonarViewInfo.Window[w];
      const std::string what = std::to_string(c.view) + " W" + std::to_string(w);
      EXPECT_EQ(W.Beam, c.w[w].beam < 0 ? BEAM_NONE : (BEAM)c.w[w].beam) << what;
      if (c.w[w].height >= 0) {
        EXPECT_EQ((S32)W.u32HistoryHeight, c.w[w].height) << what;
      }
      EXPECT_EQ(!!W.bVerticalScroll, c.w[w].vertical) << what;
      EXPECT_EQ(W.ScreenHistory.pBmp->pixels_wide, W.bVerticalScroll ? 600 : 800) << what;
    }
  }
}

TEST_F(WindowLayout, QuadLayoutsSideChoicesAndLinks) {
  struct Quad {
    QUAD_LAYOUT layout;
    U32 h0, h12;
    // Windows 1 and 2 share one expected height and direction, since they hold the two sides of
    // the same picture.
    bool vertical;
  } quads[] = {{QUAD_LAYOUT_3_PANE_FLAT, 495, 495, false},
               {QUAD_LAYOUT_3_PANE_SLANTED, 229, 229, false},
               {QUAD_LAYOUT_HORIZONTAL, 246, 244, false},
               {QUAD_LAYOUT_VERTICAL, 246, 398, true},
               {(QUAD_LAYOUT)77, 246, 244, false}};  // unknown: as horizontal
  for (const Quad& q : quads) {
    SonarViewInfo.eQuadLayout = q.layout;
    const SONAR_LAYOUT layout = layoutOf(SONAR_SIDEVIEW_AND_DOWN, 1, 105);
    vSetupSonarWindowsFor(&layout);
    EXPECT_EQ(SonarViewInfo.Window[0].u32HistoryHeight, q.h0) << q.layout;
    EXPECT_EQ(SonarViewInfo.Window[1].u32HistoryHeight, q.h12) << q.layout;
    EXPECT_EQ(SonarViewInfo.Window[2].u32HistoryHeight, q.h12) << q.layout;
    EXPECT_EQ(!!SonarViewInfo.Window[2].bVerticalScroll, q.vertical) << q.layout;
  }

  // Both sides, then the left side only: window 1 takes the full width and
  // window 2 stays a vertical window without a beam.
  SONAR_LAYOUT layout = layoutOf(PLUMBSCAN_PLUS_SIDESCAN_VIEW_PRIORITY, 1, 105);
  layout.u32SideBeamView = SIDE_BEAM_LEFT;
  vSetupSonarWindowsFor(&layout);
  // With one side shown, the window gets all 557 pixels instead of the 276 it has when both sides
  // share the pane.
  EXPECT_EQ(SonarViewInfo.Window[1].u32HistoryHeight, (U32)T_VIEW_s32SplitViewRightWidth(800, 30));
  EXPECT_EQ(SonarViewInfo.Window[1].Beam, 2);
  EXPECT_EQ(SonarViewInfo.Window[2].Beam, BEAM_NONE);
  EXPECT_TRUE(SonarViewInfo.Window[2].bVerticalScroll);
  EXPECT_EQ(s_sBeamInfo[2].pMain, &SonarViewInfo.Window[1]);
  // The beam's link back to its window must be cleared along with the window's beam; otherwise
  // beam 3 would still point at a window that no longer shows it.
  EXPECT_EQ(s_sBeamInfo[3].pMain, nullptr);
  EXPECT_EQ(s_sBeamInfo[5].pMain, &SonarViewInfo.Window[0]);
  layout.eView = SONAR_SIDEVIEW;
  layout.u32SideBeamView = SIDE_BEAM_RIGHT;
  vSetupSonarWindowsFor(&layout);
  EXPECT_EQ(SonarViewInfo.Window[1].Beam, BEAM_NONE);
  EXPECT_EQ(SonarViewInfo.Window[2].u32HistoryHeight, 800u);
  EXPECT_EQ(SonarViewInfo.Window[2].Beam, 3);

  // The dual-beam view shows beam 2 beside beam 1 when any selected
  // transducer is 15.
  for (U32 slot = 0; slot < 4; slot++) {
    // The layout is rebuilt on each pass, so the 15 from the previous slot is gone. The fourth
    // pass sets none and must fall back to beam 0.
    layout = layoutOf(SONAR_DUAL_BEAM_VIEW_PRIORITY);
    if (slot < 3) layout.au32Transducer[slot] = 15;
    vSetupSonarWindowsFor(&layout);
    EXPECT_EQ(SonarViewInfo.Window[1].Beam, slot < 3 ? 2 : 0) << slot;
  }

  // The zoom view: window 1 is the zoom window of the chosen beam, window 0
  // looks back at most 200 columns.
  SonarViewInfo.Window[0].u32DepthRangeLookback = 7;
  // The lookback was preset to 7, which matches none of the values expected below, so a setup that
  // failed to write it would be noticed.
  layout = layoutOf(SONAR_ZOOM_VIEW_PRIORITY, 0);
  vSetupSonarWindowsFor(&layout);
  EXPECT_EQ(SonarViewInfo.Window[0].u32DepthRangeLookback, 200u);
  EXPECT_EQ(s_sBeamInfo[0].pMain, &SonarViewInfo.Window[0]);
  EXPECT_EQ(s_sBeamInfo[0].pZoom, &SonarViewInfo.Window[1]);
  // Below the cap the unzoomed width itself is used: 400 is cut to 200, while 150 stays 150.
  // Outside the zoom view the lookback is 40.
  layout.u32UnZoomedWidth = 150;
  vSetupSonarWindowsFor(&layout);
  EXPECT_EQ(SonarViewInfo.Window[0].u32DepthRangeLookback, 150u);
  layout.eView = SONAR_VIEW_PRIORITY;
  vSetupSonarWindowsFor(&layout);
  EXPECT_EQ(SonarViewInfo.Window[0].u32DepthRangeLookback, 40u);
  EXPECT_EQ(s_sBeamInfo[0].pZoom, nullptr);

  // The three-pane view's 2D and Plumbscan images are half images.
  layout = layoutOf(PLUMBSCAN_PLUS_SIDESCAN_PLUS_2D_VIEW_PRIORITY, 1, 105);
  vSetupSonarWindowsFor(&layout);
  for (U32 w : {0u, 3u}) {
    const BITMAP* p = SonarViewInfo.Window[w].ScreenHistory.pBmp;
    // Half of the 495 rows is 247, so the topmost row is number 246. The buffer has 248 rows, one
    // more than is shown.
    EXPECT_EQ(p->pixels_high_full_screen, 247) << w;
    EXPECT_EQ(p->s32ClipTop_full_screen, 246) << w;
    EXPECT_EQ(p->__u32PixelHeightOfBuffer, 248u) << w;
  }
}

TEST_F(WindowLayout, OutlandishSettingsStayInsideTheImages) {
  // Split positions, side choices and a beam choice as another unit or a
  // card script might write them.
  struct Case {
    LAYER_ID view;
    S32 split;
    U32 side;
    U8 beam;
  } cases[] = {{CHART_PLUS_SIDESCAN_VIEW_PRIORITY, 300, SIDE_BEAM_LEFT, 1},
               {CHART_PLUS_SIDESCAN_VIEW_PRIORITY, -500, SIDE_BEAM_BOTH, 1},
               {PLUMBSCAN_PLUS_SIDESCAN_VIEW_PRIORITY, -100000, SIDE_BEAM_RIGHT, 1},
               {SONAR_SIDESCAN_PLUS_2D_PRIORITY, 2147483, 99, 200},
               {SONAR_VIEW_PRIORITY, 50, 0, 6}};
  COLOR column[HISTORY_COLUMN_PIXELS] = {};
  for (const Case& c : cases) {
    SONAR_LAYOUT layout = layoutOf(c.view, c.beam);
    // One value goes into three split settings, so whichever of them the view reads is the extreme
    // one.
    layout.s32SplitChart = layout.s32SplitDownSide = layout.s32SplitSideSonar = c.split;
    layout.u32SideBeamView = c.side;
    vSetupSonarWindowsFor(&layout);
    for (SONAR_WINDOW& W : SonarViewInfo.Window) {
      const U32 H = (U32)W.ScreenHistory.pBmp->pixels_high_full_screen;
      // This has to hold before the draw: the values are unsigned, and a height above H would make
      // H - height wrap to a huge lower bound.
      ASSERT_LE(W.u32HistoryHeight, H) << c.view << " " << c.split;
      ASSERT_TRUE(W.Beam < DISPLAY_BEAMS || W.Beam == BEAM_NONE) << c.view;
      // Drawing puts the accepted height to real use. A window of height 0 is skipped, because its
      // lower bound H would lie above the upper bound H - 1.
      if (W.u32HistoryHeight) vDrawColumnInHistory(column, &W.ScreenHistory, H - 1, H - W.u32HistoryHeight);
    }
  }
}
