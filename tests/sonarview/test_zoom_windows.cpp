// The imaging zoom windows over a synthetic column store of known pings:
// the Plumbscan box magnifies the rows and pings around the cursor (the
// point under the cursor keeps its place, a factor of 2 blends neighbouring
// pings in steps of 0.5), is off at zoom level 0 and with the cursor ended,
// and keeps to its buffers over a Plumbscan window of 600 rows; the
// Flankscan row builder and the side box's centre gap.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "graphics/g_buffers.h"
#include "graphics/g_icons.h"
#include "graphics/g_icon.h"
#include "graphics/g_pixel.h"
#include "sonarview/t_n_history_conf.h"
#include "sonarview/t_n_history_imaging.h"
#include "sonarview/t_n_history_views.h"
#include "sonarview/t_n_history_zoomwin.h"
#include "sonarview_test.h"

namespace {

constexpr U32 NEWEST = 499;  // the store's newest slot

class ZoomWindows : public SonarViewTest {
 protected:
  void SetUp() override {
    SonarViewTest::SetUp();
    m_savedPb = PlumbscanGrayScaleTable;
    m_savedSide = SidescanGrayScaleTable;
    m_savedSettings = g_sHistorySettings;
    // Sample value v is drawn as colour v.
    for (U32 v = 0; v < 256; v++) PlumbscanGrayScaleTable.acColor[v] = SidescanGrayScaleTable.acColor[v] = (COLOR)v;
    PlumbscanGrayScaleTable.ePostProcessMode = SidescanGrayScaleTable.ePostProcessMode = POST_PROCESS_NONE;
    setU32("YST3", 10);
    setU32("ICAC", 1);
    setS32("ICPX", 400);
    setS32("ICPY", 300);
    T_N_HISTORY_vInitialiseZoomWindows();
  }
  void TearDown() override {
    PlumbscanGrayScaleTable = m_savedPb;
    SidescanGrayScaleTable = m_savedSide;
    g_sHistorySettings = m_savedSettings;
    SonarViewTest::TearDown();
  }
  // Every slot of both side stores: sample s of slot k reads f(k, s).
  template <typename F>
  static void fillStores(F f) {
    for (BEAM b : {(BEAM)2, (BEAM)3}) {
      FULL_SCREEN_TSU* p = s_sBeamInfo[b].pTSUStore;
      for (U32 k = 0; k < TSU_COLUMNS; k++) {
        TSU_STORE_COLUMN& t = p->aTsuStore[k];
        t.u8SampleFactor = 1;
        t.u32SamplesInStore = 1000;
        for (U32 s = 0; s < 1000; s++) t.au8Data[s] = f(k, s);
      }
      p->u32NextFreeColumn = NEWEST + 1;
      p->u32ColumnsInUse = TSU_COLUMNS;
    }
  }
  // The Plumbscan view's window: 600 rows, one sample per row of the
  // picture area above the readout bar (rows 105 to 599).
  static void layOutPlumbscan() {
    SONAR_LAYOUT l{};
    l.eView = PLUMBSCAN_VIEW_PRIORITY;
    vSetupSonarWindowsFor(&l);
    SonarViewInfo.Window[0].u32UpperSample = 0;
    SonarViewInfo.Window[0].u32LowerSample = 599 - 105;
  }
  static WINDOW_SPECIFICATION Spec(LAYER_ID view) {
    WINDOW_SPECIFICATION s{};
    s.currentLayer = view;
    s.activeWindow = SPLIT_FULL_WINDOW;
    s.drawWindowType = SPLIT_FULL_WINDOW;
    s.drawWindow = {0, 599, 799, 0};
    return s;
  }
  // The zoom picture's pixel that the frame point (x, y) shows.
  static COLOR zoomAt(const FK_ZOOM_WINDOW_TYPE& Z, S32 x, S32 y) {
    return G_PIXEL_colorGetLogicalPixel(Z.pBitmap, x - Z.ptWindow.x, y - Z.ptWindow.y);
  }

 private:
  GRAYSCALE_TABLE m_savedPb, m_savedSide;
  HISTORY_SETTINGS m_savedSettings;
};

}  // namespace

// Rows: the sample under the cursor stays under it, and 20 rows of the box
// span 10 samples (factor 2). The box lies centred on the cursor.
TEST_F(ZoomWindows, PlumbscanBoxMagnifiesTheRowsAroundTheCursor) {
  layOutPlumbscan();
  fillStores([](U32, U32 s) { return (U8)(s >= 200 && s < 455 ? s - 200 : 0); });
  setU32("IPBZ", 1);
  WINDOW_SPECIFICATION spec = Spec(PLUMBSCAN_VIEW_PRIORITY);
  ASSERT_TRUE(T_N_HISTORY_bUpdatePbZoomWindow(&spec));
  const FK_ZOOM_WINDOW_TYPE& Z = PbZoomWin;
  EXPECT_EQ(Z.s32ZoomFactor, 2);
  EXPECT_EQ(Z.s32ZoomWidth, 389);
  EXPECT_EQ(Z.s32ZoomHeight, 237);
  EXPECT_EQ(Z.ptWindow.x, 400 - 199 + 5);
  EXPECT_EQ(Z.ptWindow.y, 300 - 123 + 5);
  // The picture area holds sample 599 - y at frame row y (drawn as the
  // value 399 - y).
  const S32 under = (S32)zoomAt(Z, 400, 300);
  EXPECT_NEAR(under, 399 - 300, 1.0) << "the sample under the cursor";
  for (S32 d : {10, 20, 40, -20, -60}) {
    SCOPED_TRACE(d);
    EXPECT_NEAR((S32)zoomAt(Z, 400, 300 - d) - under, d / 2, 1.0);
  }
}

// Columns: ping k is the constant 20 + 2 (k mod 100). With factor 2 the
// cursor's column shows the ping the picture shows there (the newest at the
// right edge), the next column blends it halfway with the next ping, and
// every second column shows a ping unblended.
TEST_F(ZoomWindows, PlumbscanBoxBlendsNeighbouringPingsInHalfSteps) {
  layOutPlumbscan();
  fillStores([](U32 k, U32) { return (U8)(20 + 2 * (k % 100)); });
  setU32("IPBZ", 1);
  WINDOW_SPECIFICATION spec = Spec(PLUMBSCAN_VIEW_PRIORITY);
  ASSERT_TRUE(T_N_HISTORY_bUpdatePbZoomWindow(&spec));
  const FK_ZOOM_WINDOW_TYPE& Z = PbZoomWin;
  auto ping = [](U32 age) { return (S32)(20 + 2 * ((NEWEST - age) % 100)); };
  const S32 y = 300;
  // Column 400 of the picture shows the ping 799 - 400 = 399 old.
  EXPECT_EQ((S32)zoomAt(Z, 400, y), ping(399));
  EXPECT_EQ((S32)zoomAt(Z, 401, y), (ping(399) + ping(398)) / 2) << "halfway";
  EXPECT_EQ((S32)zoomAt(Z, 402, y), ping(398));
  EXPECT_EQ((S32)zoomAt(Z, 398, y), ping(400));
  EXPECT_EQ((S32)zoomAt(Z, 420, y), ping(389)) << "20 columns span 10 pings";

  // Built again only when something changed: new pings alone leave the box
  // as it was (the cursor holds the picture), a total redraw rebuilds it.
  fillStores([](U32, U32) { return (U8)7; });
  ASSERT_TRUE(T_N_HISTORY_bUpdatePbZoomWindow(&spec));
  EXPECT_EQ((S32)zoomAt(Z, 400, y), ping(399));
  vTriggerAllTotalScreenUpdate();
  ASSERT_TRUE(T_N_HISTORY_bUpdatePbZoomWindow(&spec));
  EXPECT_EQ((S32)zoomAt(Z, 400, y), 7);
}

// Zoom level 0, the cursor ended, or a view without the box: inactive, and
// nothing is drawn.
TEST_F(ZoomWindows, PlumbscanBoxIsOffWithoutZoomOrCursor) {
  layOutPlumbscan();
  fillStores([](U32, U32) { return (U8)50; });
  WINDOW_SPECIFICATION spec = Spec(PLUMBSCAN_VIEW_PRIORITY);
  setU32("IPBZ", 1);
  EXPECT_TRUE(T_N_HISTORY_bUpdatePbZoomWindow(&spec));
  setU32("IPBZ", 0);
  EXPECT_FALSE(T_N_HISTORY_bUpdatePbZoomWindow(&spec));
  EXPECT_FALSE(PbZoomWin.bActive);
  setU32("IPBZ", 2);
  setU32("ICAC", 0);
  EXPECT_FALSE(T_N_HISTORY_bUpdatePbZoomWindow(&spec));
  setU32("ICAC", 1);
  WINDOW_SPECIFICATION side = Spec(SONAR_SIDEVIEW);
  EXPECT_FALSE(T_N_HISTORY_bUpdatePbZoomWindow(&side)) << "not over the side picture";
  S32 factor = -1;
  std::vector<U32> frame(800 * 600 / 2);
  BITMAP header;
  BITMAP* p = G_BUFFERS_pCreateBitmap(800, 600, &header, frame.data());
  EXPECT_FALSE(T_N_HISTORY_bDrawPbZoomWindow(p, &side, &factor, nullptr));
  EXPECT_EQ(factor, 0);
  EXPECT_TRUE(T_N_HISTORY_bUpdatePbZoomWindow(&spec));
  EXPECT_TRUE(T_N_HISTORY_bDrawPbZoomWindow(p, &spec, &factor, nullptr));
  EXPECT_EQ(factor, 4);
}

// The Plumbscan window of the full view is 600 rows high while the zoom's
// columns hold 400: combining and filtering keep to the zoom's height.
TEST_F(ZoomWindows, PlumbscanBoxKeepsToItsColumnsOverATallWindow) {
  layOutPlumbscan();
  ASSERT_EQ(SonarViewInfo.Window[0].u32HistoryHeight, 600u);
  fillStores([](U32 k, U32 s) { return (U8)((k + s) | 1); });
  g_sHistorySettings.u32PlumbscanFilter = 2;
  setU32("IPBZ", 3);
  WINDOW_SPECIFICATION spec = Spec(PLUMBSCAN_VIEW_PRIORITY);
  EXPECT_TRUE(T_N_HISTORY_bUpdatePbZoomWindow(&spec));
  EXPECT_NE(zoomAt(PbZoomWin, 400, 300), 0);
}

// One Flankscan row of width 400: the left samples reversed into entries 1
// to 199 (the deepest at 1, entry 0 empty), the right ones from entry 200.
TEST_F(ZoomWindows, FlankscanRowPlacesBothSides) {
  fillStores([](U32, U32 s) { return (U8)(s < 250 ? s + 1 : 251); });
  std::vector<U8> row(400, 0xEE);
  T_N_HISTORY_vBuildFkZoomRow(7, row.data(), 200, 200, 400, 0, 199, 0, 199, TRUE, TRUE);
  EXPECT_EQ(row[0], 0);
  EXPECT_EQ(row[199], 1) << "the shallowest next to the near edge";
  EXPECT_GT(row[1], row[198]) << "the deepest at the left end";
  EXPECT_EQ(row[200], 1);
  EXPECT_GT(row[398], row[200]);
  EXPECT_EQ(row[399], 0) << "the last entry stays empty";
  std::fill(row.begin(), row.end(), 0xEE);
  T_N_HISTORY_vBuildFkZoomRow(7, row.data(), 200, 200, 400, 0, 199, 0, 199, FALSE, TRUE);
  for (U32 i = 0; i < 200; i++) ASSERT_EQ(row[i], 0) << "a side not shown stays empty";
}

// The side box with both sides and a factor of 2: between the pictures 2
// columns of background, 5 of colour 131 and 2 of background; a whole
// look-back shows its ping unblended.
TEST_F(ZoomWindows, FlankscanBoxCentreGapAndPings) {
  SONAR_LAYOUT l{};
  l.eView = SONAR_SIDEVIEW;
  l.u32SideBeamView = SIDE_BEAM_BOTH;
  vSetupSonarWindowsFor(&l);
  for (U32 w : {1u, 2u}) {
    SonarViewInfo.Window[w].u32UpperSample = 0;
    SonarViewInfo.Window[w].u32LowerSample = 397 * 2;
  }
  fillStores([](U32 k, U32) { return (U8)(20 + 2 * (k % 100)); });
  setU32("SSWV", SIDE_BEAM_BOTH);
  setU32("IFKZ", 1);
  g_sHistorySettings.bTerrainMode = FALSE;
  g_sHistorySettings.u32SideScanFilter = 0;
  WINDOW_SPECIFICATION spec = Spec(SONAR_SIDEVIEW);
  const S32 i = (S32)G_ICON_u32GetHeight(T_N_HISTORY_pSideBoatIcon(10));
  ASSERT_TRUE(T_N_HISTORY_bUpdateFkZoomWindow(&spec, i));
  const FK_ZOOM_WINDOW_TYPE& Z = FkZoomWin;
  ASSERT_EQ(Z.s32ZoomFactor, 2);
  const S32 row = 10;
  std::string gap;
  for (S32 x = 180; x < 205; x++) {
    const COLOR c = G_PIXEL_colorGetLogicalPixel(Z.pBitmap, x, row);
    gap += c == BackGroundColor ? 'b' : (c == 131 ? 'l' : 'p');
  }
  EXPECT_NE(gap.find("pbblllllbbp"), std::string::npos) << gap;
  // Zoom row y shows the look-back Height - (CY + (PY + y - CY) / 2).
  const S32 CY = Z.ptCursor.y, PY = Z.ptWindow.y;
  for (S32 y = 0; y < 6; y++) {
    const double f = Z.s32Height - (CY + (PY + y - CY) / 2.0);
    const COLOR c = G_PIXEL_colorGetLogicalPixel(Z.pBitmap, 20, y);
    if (f == (double)(S32)f) {
      EXPECT_EQ(c, (COLOR)(20 + 2 * ((NEWEST - (U32)f) % 100))) << "row " << y;
    } else {
      const S32 older = 20 + 2 * (S32)((NEWEST - (U32)f - 1) % 100), newer = 20 + 2 * (S32)((NEWEST - (U32)f) % 100);
      EXPECT_EQ(c, (COLOR)((older + newer) / 2)) << "row " << y;
    }
  }
}
