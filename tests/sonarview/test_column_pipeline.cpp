// The column pipeline: synthetic processed pings go into the accumulators,
// columns are added, and the history images and column stores are read
// back: where the columns land, how the 2D beams are blended, the Plumbscan
// combination, the store count, the sonar cursor and the backwards end fill
// of a playback.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kernel/l_gen.h"
#include "sonar/s_filter.h"
#include "sonar/t_n_process_acc.h"
#include "sonarview/s_grayscale.h"
#include "sonarview/sonarview_test.h"
#include "sonarview/t_n_history.h"
#include "sonarview/t_n_history_redraw.h"
#include "storage/t_mmc.h"

namespace {

constexpr U32 SAMPLES = 600;

// A processed ping of a beam: the first `split` samples at `upper`, the rest
// at `lower` (0 is no echo).
struct Ping {
  std::vector<U8> raw, tvg;
  PING_DESCRIPTOR d{};
  Ping(BEAM beam, U8 upper, U8 lower = 0, U32 split = SAMPLES) : raw(SAMPLES), tvg(SAMPLES, lower) {
    std::fill(tvg.begin(), tvg.begin() + split, upper);
    d.Beam = beam;
    d.u32NumberOfSamples = SAMPLES;
    d.pu8RawSonarData = raw.data();
    d.pu8TvgdData = tvg.data();
    d.u32SamplePeriodMicroSeconds = PING_SAMPLE_PERIOD_US;
    d.fDepthMetres = 4.0f;
  }
  void place() {
    std::copy(tvg.begin(), tvg.end(), S_FILTER_pu8TmpTvgData());
    vPlaceInAccumulator(d.Beam, &d, nullptr);
  }
};

class ColumnPipeline : public SonarViewTest {
 protected:
  void SetUp() override {
    SonarViewTest::SetUp();
    // Table entry 0 is the background colour, as on the unit: empty samples
    // and the colour columns' start fill (0xFF bytes) blend as nothing.
    const COLOR background = 0xFFFF;
    COLOR_vSetColorTableSection(0, 1, &background);
    BackGroundColor = background;
    vInitializeAccumulators();
    gbSonarWindowsSetup = TRUE;
    H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_NORMAL_RUN, P_NORMAL);
    S_GRAYSCALE_vBuildLinearTable(&StandardBeamGrayScaleTable, 0, 255);
    s_bCursorActive = FALSE;
    s_bEndFill = s_bWaitEndFillDone = FALSE;
    layout(SONAR_VIEW_PRIORITY, 4);
  }
  void TearDown() override {
    s_bCursorActive = FALSE;
    s_bEndFill = s_bWaitEndFillDone = FALSE;
    SonarViewTest::TearDown();
  }
  // The windows of a view, each showing samples 0 to 600 over its height.
  static void layout(LAYER_ID view, U8 beamSelect) {
    SONAR_LAYOUT l{};
    l.eView = view;
    l.u8BeamSelect = beamSelect;
    l.u32SideBeamView = SIDE_BEAM_BOTH;
    l.au32Transducer[0] = l.au32Transducer[1] = 10;
    l.u32UnZoomedWidth = 400;
    l.s32SplitChart = l.s32SplitDownSide = l.s32SplitThreePane = l.s32SplitSideSonar = 50;
    vSetupSonarWindowsFor(&l);
    for (SONAR_WINDOW& w : SonarViewInfo.Window) {
      w.u32UpperSample = 0;
      w.u32LowerSample = SAMPLES;
      w.fUpperDisplayedMetres = 0.0f;
      w.fLowerDisplayedMetres = 11.7f;
      w.bManualDepthRange = TRUE;  // the ranges stay as set
    }
  }
  // Row `row` (0 the top) of column x of window w's image.
  static COLOR pixel(U32 w, U32 x, U32 row) {
    const SONAR_HISTORY& h = SonarViewInfo.Window[w].ScreenHistory;
    const HISTORY_STEPS st = stHistorySteps(&h);
    return reinterpret_cast<const COLOR*>(h.pBmp->pBuffer)[row * st.u32Row + x * st.u32Column];
  }
  static COLOR colourOf(U8 level) { return StandardBeamGrayScaleTable.acColor[level]; }
  static U32 next(U32 w) { return SonarViewInfo.Window[w].ScreenHistory.u16NextFreeColumn; }
};

TEST_F(ColumnPipeline, BlendedPictureAdvancesOnlyWithTheSecondBeam) {
  ASSERT_EQ(SonarViewInfo.Window[0].Beam, DISPLAY_BEAM_BLENDED_2D);
  ASSERT_NE(colourOf(100), colourOf(50));
  ASSERT_NE(colourOf(100), BackGroundColor);

  Ping(0, 100).place();
  T_N_HISTORY_vAddColumns(1, 0, 10);
  EXPECT_EQ(next(0), 0u);  // beam 0 paints the column but does not advance it
  EXPECT_EQ(pixel(0, 0, 100), colourOf(100));

  // Beam 1 starts the column again: beam 0's column, then beam 1's echoes
  // over it (its empty lower half leaves beam 0's pixels).
  Ping(1, 50, 0, SAMPLES / 2).place();
  T_N_HISTORY_vAddColumns(1, 1, 10);
  EXPECT_EQ(next(0), 1u);
  EXPECT_EQ(pixel(0, 0, 100), colourOf(50));
  EXPECT_EQ(pixel(0, 0, 500), colourOf(100));
  EXPECT_EQ(pixel(0, 1, 100), BackGroundColor);  // nothing written ahead

  // Two columns of beam 1 at once: the second repeats the first (no new ping
  // while the beam is pinging) and the store keeps both.
  s_sBeamInfo[1].bPinging = TRUE;
  Ping(1, 70).place();
  T_N_HISTORY_vAddColumns(2, 1, 10);
  EXPECT_EQ(next(0), 3u);
  EXPECT_EQ(pixel(0, 1, 300), colourOf(70));
  EXPECT_EQ(pixel(0, 2, 300), colourOf(70));
  EXPECT_EQ(TSUStore[1].u32ColumnsInUse, 3u);
  EXPECT_EQ(TSUStore[1].aTsuStore[2].u32SamplesInStore, TSUStore[1].aTsuStore[1].u32SamplesInStore);
  EXPECT_EQ(TSUStore[0].u32ColumnsInUse, 1u);
}

TEST_F(ColumnPipeline, OwnWindowShowsTheBeamAndTheStoreCountStopsAt820) {
  layout(SONAR_VIEW_PRIORITY, 1);
  ASSERT_EQ(SonarViewInfo.Window[0].Beam, 1);
  Ping(1, 120).place();
  T_N_HISTORY_vAddColumns(1, 1, 10);
  EXPECT_EQ(pixel(0, 0, 0), colourOf(120));
  EXPECT_EQ(pixel(0, 0, SAMPLES - 1), colourOf(120));
  EXPECT_EQ(TSUStore[1].aTsuStore[0].u32SamplesInStore, SAMPLES);

  // 900 more columns without pings: empty columns; the image's ring wraps at
  // its width, the store's index at 820 while its count stays at 820.
  T_N_HISTORY_vAddColumns(900, 1, 10);
  EXPECT_EQ(next(0), 901u % 800u);
  EXPECT_EQ(TSUStore[1].u32NextFreeColumn, 901u % 820u);
  EXPECT_EQ(TSUStore[1].u32ColumnsInUse, 820u);
  EXPECT_EQ(TSUStore[1].aTsuStore[5].u32SamplesInStore, 0u);
}

TEST_F(ColumnPipeline, PlumbscanBeamWidthChoosesTheCombination) {
  layout(PLUMBSCAN_VIEW_PRIORITY, 1);
  ASSERT_EQ(SonarViewInfo.Window[0].Beam, DISPLAY_BEAM_PLUMBSCAN);
  struct Case {
    S32 width;  // -1: the item not valid
    U8 out;
  } cases[] = {{0, 100}, {1, (90 * 200 + 166 * 100) >> 8}, {2, 200}, {-1, 200}};
  for (const Case& c : cases) {
    if (c.width >= 0)
      setU32("SDBW", static_cast<U32>(c.width));
    else
      H_DATABASE_vRelinquishOwnership(FCID("SDBW"));
    U8 left[SAMPLES], right[SAMPLES], out[SAMPLES];
    std::fill(left, left + SAMPLES, 200);
    std::fill(right, right + SAMPLES, 100);
    left[7] = 30;  // the other element the stronger one
    vCombinePlumbscanBeams(left, right, out);
    EXPECT_EQ(out[0], c.out) << c.width;
    EXPECT_EQ(out[7], (c.width == 0 ? 30 : c.width == 1 ? (90 * 100 + 166 * 30) >> 8 : 100)) << c.width;
  }
}

TEST_F(ColumnPipeline, BottomLockedZoomPadsTheBandAboveTheSurface) {
  layout(SONAR_ZOOM_VIEW_PRIORITY, 1);
  SONAR_WINDOW& Z = SonarViewInfo.Window[1];
  ASSERT_EQ(s_sBeamInfo[1].pZoom, &Z);
  SonarViewInfo.bBottomLockZoom = TRUE;
  Z.u32UpperSample = 300;  // the band: 300 samples above the bottom, 200 below
  Z.u32LowerSample = 200;
  // The bottom 100 samples deep; sample i of the ping reads i + 1.
  Ping p(1, 0);
  for (U32 i = 0; i < SAMPLES; i++) p.tvg[i] = static_cast<U8>(std::min<U32>(i + 1, 255));
  p.d.fDepthMetres = 100 * 26.0f * 1500.0f / 2000000.0f;
  p.place();
  T_N_HISTORY_vAddColumns(1, 1, 10);
  ASSERT_EQ(T_N_PROCESS_u32GetSmoothedDepthInSamples(1), 100u);
  const U32 h = Z.u32HistoryHeight, pad = 200 * h / 500;
  EXPECT_EQ(pixel(1, 0, pad - 1), BackGroundColor);  // above the surface
  EXPECT_EQ(pixel(1, 0, pad), colourOf(1));          // sample 0
  const COLOR last = pixel(1, 0, h - 1);             // sample 299
  EXPECT_TRUE(last == colourOf(255) || last == colourOf(254)) << last;
  // The main window shows samples 0 to 600 over its whole height.
  EXPECT_EQ(pixel(0, 0, 0), colourOf(1));
}

TEST_F(ColumnPipeline, ActiveCursorOnlyEmptiesTheAccumulators) {
  layout(SONAR_VIEW_PRIORITY, 1);
  Ping(1, 90).place();
  s_bCursorActive = TRUE;
  T_N_HISTORY_vAddColumns(3, 1, 10);
  EXPECT_EQ(next(0), 0u);
  EXPECT_EQ(TSUStore[1].u32ColumnsInUse, 0u);
  s_bCursorActive = FALSE;
  T_N_HISTORY_vAddColumns(1, 1, 10);
  EXPECT_EQ(pixel(0, 0, 100), BackGroundColor);  // the ping was dropped
  EXPECT_EQ(TSUStore[1].aTsuStore[0].u32SamplesInStore, 0u);
}

TEST_F(ColumnPipeline, BackwardEndFillWritesPositionProgressAndTheEnd) {
  layout(SONAR_VIEW_PRIORITY, 1);
  H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_PLAYBACK, P_NORMAL);
  s_bReverseScroll = TRUE;
  s_bEndFill = TRUE;
  FULL_SCREEN_TSU& store = TSUStore[1];
  // The fill starts with empty stores: a column of another beam than
  // window 0's first does not end it.
  Ping(0, 80).place();
  T_N_HISTORY_vAddColumns(1, 0, 10);
  EXPECT_FALSE(s_bWaitEndFillDone) << "the fill ended before beam 1's first column";
  EXPECT_NE(pelvar_test_s32("CPSP", 0), (S32)PLAYBACK_MODE_PAUSED_END);
  store.u32NextFreeColumn = 3;
  TSU_STORE_COLUMN& older = store.aTsuStore[1];
  older.Location = {TRUE, 2000, 1000};
  older.fHeadingTrueDegrees = 45.0f;
  older.fDepthMetres = 6.5f;

  Ping(1, 80).place();
  T_N_HISTORY_vAddColumns(1, 1, 10);  // slot 3 written, index 2; slot 1 is one further back
  EXPECT_EQ(store.u32NextFreeColumn, 2u);
  EXPECT_EQ(pelvar_test_s32("ILAT", 0), 1000);
  EXPECT_EQ(pelvar_test_s32("ILON", 0), 2000);
  EXPECT_NEAR(getFloat("IHDG"), 45.0f, 1e-5);
  EXPECT_NEAR(getFloat("IDE2"), 6.5f, 1e-5);
  EXPECT_EQ(pelvar_test_s32("CTCU", 0), 817);
  EXPECT_EQ(store.u32ColumnsInUse, 1u);
  EXPECT_FALSE(s_bWaitEndFillDone);

  Ping(1, 80).place();
  T_N_HISTORY_vAddColumns(1, 1, 10);  // index 1: the fill has reached the start
  EXPECT_EQ(pelvar_test_s32("CTCU", 0), 818);
  EXPECT_EQ(pelvar_test_s32("CPSP", 0), (S32)PLAYBACK_MODE_PAUSED_END);
  EXPECT_TRUE(s_bWaitEndFillDone);
  const U32 before = store.u32NextFreeColumn;
  T_N_HISTORY_vAddColumns(1, 1, 10);  // once done, columns are skipped
  EXPECT_EQ(store.u32NextFreeColumn, before);
}

// Played backwards, every picture scrolls the other way and takes its
// columns from the store: at the image ring's far end, the stored column as
// far back as the image is wide; the pings read backwards go to the store's
// far end and reach the picture 20 columns (the store's extra width) later,
// in order and whole. Then the recording's start: empty slots give empty
// columns (never a repeated one), and when the store holds nothing the
// beginning is reported. Both for a window of the beam itself and for the
// blended 2D picture beam 1 starts.
TEST_F(ColumnPipeline, BackwardsTheStoredColumnsScrollBackIntoView) {
  auto forward = [](int i) { return U8(20 + (37 * i) % 230); };
  auto backward = [](int k) { return U8(20 + (53 * k + 11) % 230); };
  for (const U8 beamSelect : {U8(1), U8(4)}) {
    SCOPED_TRACE(testing::Message() << "window 0 shows beam " << int(beamSelect));
    TearDown();
    SetUp();
    layout(SONAR_VIEW_PRIORITY, beamSelect);
    ASSERT_EQ(SonarViewInfo.Window[0].Beam, beamSelect);
    ASSERT_EQ(SonarViewInfo.Window[0].ScreenHistory.pBmp->pixels_wide, 800);
    H_DATABASE_bUpdateValueS32(FCID("CCST"), STATE_PLAYBACK, P_NORMAL);
    s_sBeamInfo[0].bPinging = FALSE;
    s_sBeamInfo[1].bPinging = TRUE;
    for (int i = 0; i < 900; i++) {
      Ping(1, forward(i)).place();
      T_N_HISTORY_vAddColumns(1, 1, 10);
    }
    FULL_SCREEN_TSU& store = TSUStore[1];
    ASSERT_EQ(next(0), 100u);
    ASSERT_EQ(store.u32NextFreeColumn, 80u);
    ASSERT_EQ(store.u32ColumnsInUse, 820u);

    T_N_HISTORY_vSetReverseScroll(TRUE, FALSE);
    for (int k = 0; k < 30; k++) {
      Ping(1, backward(k)).place();
      T_N_HISTORY_vAddColumns(1, 1, 10);
    }
    EXPECT_EQ(next(0), 70u);
    EXPECT_EQ(store.u32NextFreeColumn, 50u);
    // Image column x, newest (69) to oldest (71): pings 869 back to 81 as
    // they were, then the backward pings from the first on.
    auto expected = [&](U32 x) { return x >= 81 || x < 70 ? forward(x >= 81 ? x : x + 800) : backward(80 - x); };
    int wrong = 0;
    for (U32 x = 0; x < 800; x++) {
      if (x == 70) continue;  // the next column written
      for (U32 row : {100u, 300u, 500u})
        if (pixel(0, x, row) != colourOf(expected(x)) && wrong++ < 5)
          ADD_FAILURE() << "column " << x << " row " << row << ": " << pixel(0, x, row) << ", not "
                        << colourOf(expected(x));
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(store.aTsuStore[80].au8Data[7], backward(0)) << "the first backward ping stored at the far end";
    EXPECT_EQ(store.aTsuStore[51].au8Data[7], backward(29));
    EXPECT_EQ(store.u32ColumnsInUse, 820u);

    // The recording's start: blank steps, the beam no longer pinging.
    s_sBeamInfo[1].bPinging = FALSE;
    for (int k = 0; k < 819; k++) T_N_HISTORY_vAddColumns(1, 1, 10);
    EXPECT_EQ(store.u32ColumnsInUse, 1u);
    EXPECT_NE(pelvar_test_s32("CPSP", 0), (S32)PLAYBACK_MODE_BEGIN);
    // The picture (700 columns shown) is empty: each shown column came from
    // an emptied slot, none repeats a neighbour.
    const U32 n = next(0);
    for (U32 k = 1; k <= 700; k++) {
      const U32 x = (n + 800 - k) % 800;
      ASSERT_EQ(pixel(0, x, 300), BackGroundColor) << "shown column " << x;
    }
    T_N_HISTORY_vAddColumns(1, 1, 10);
    EXPECT_EQ(store.u32ColumnsInUse, 0u);
    EXPECT_EQ(pelvar_test_s32("CPSP", 0), (S32)PLAYBACK_MODE_BEGIN) << "the beginning";
    T_N_HISTORY_vSetReverseScroll(FALSE, FALSE);
  }
}

}  // namespace
