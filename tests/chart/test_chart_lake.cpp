// The lake chart adaptor over the lake chart library, with sets written by
// the lake card generator: the folder scan, path texts, the open and its
// arena blocks, the render request and its picture, an aborted render, the
// lake list and object texts, a folder switch the library cannot follow, the layer and
// split-view switches of the chart task, the contour-following folder
// order and the palette pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "chart/t_chart.h"
#include "chart/t_chart_background.h"
#include "chart/t_chart_image.h"
#include "chart/t_chart_layer.h"
#include "chart/t_chart_readb.h"
#include "chart/u_chart_cache.h"
#include "chart/u_chart_generic.h"
#include "graphics/g_buffers.h"
#include "graphics/g_pixel.h"
#include "graphics/g_png.h"
#include "lakechart/cl_utm.h"
#include "lakechart/lc_services.h"
#include "nav/t_nav_actions.h"
#include "nav/t_nav_glidra_ftc.h"
#include "navdata/t_nav_trekla.h"
#include "lakegen/lakegen_card.h"
#include "graphics/nv_mercator.h"
#include "nav/t_nav.h"
#include "pelvar_task_test.h"
#include "platform/dd_board.h"
#include "system/h_database.h"
#include "system/u_convert.h"

namespace {

std::string Root(U32 slot) { return DD_BOARD_sPath(slot == 0 ? "/mnt/mmc0" : "/mnt/mmc1"); }

class LakeChart : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    U_CHART_CACHE_vInit();
    T_CHART_vFreeAll();
  }
  void TearDown() override {
    U_CHART_GENERIC_vChartCardClose();
    for (U32 s : {0u, 1u}) {
      std::error_code ec;
      std::filesystem::remove_all(Root(s), ec);
    }
    PelvarDatabaseTest::TearDown();
  }
  static void Write(U32 slot, const std::string& folder, bool metric = false) {
    lakegen::Set set;
    set.folder = folder;
    set.bMetric = metric;
    std::string error;
    ASSERT_TRUE(lakegen::WriteSet(Root(slot), set, &error)) << error;
  }
  // A render of a 1024 x 768 view over the lake's middle.
  static U32 Render(std::vector<U16>* pPixels) {
    pPixels->assign(1024 * 768, 0);
    BITMAP* b = G_BUFFERS_pCreateBitmap(1024, 768, nullptr, pPixels->data());
    NAV_VIEW_INFO v{};
    v.pBitmap = b;
    const POSITION pos{lakegen::CENTRE_LAT, lakegen::CENTRE_LON};
    nv_DegrToMeter(&pos, &v.ptOffsetCenterMM);
    v.ptCenterMM = v.ptOffsetCenterMM;
    v.nPixelsPerMMM = 1 << 16;  // 16 Mercator metres a pixel: the whole lake
    return U_CHART_GENERIC_vRenderChart(&v);
  }
};

}  // namespace

TEST_F(LakeChart, TheFolderScanCountsSetsAndOneSetCountsNone) {
  Write(1, "");
  EXPECT_EQ(U_CHART_GENERIC_vScanDepthweaveFolders(1), 0u);
  EXPECT_TRUE(U_CHART_GENERIC_bIsChartCardValid(1, DEPTHWEAVE_BASE));
  EXPECT_FALSE(U_CHART_GENERIC_bIsChartCardValid(0, DEPTHWEAVE_BASE));
  Write(0, "");
  Write(0, "RQ1/");
  Write(0, "AER/");
  EXPECT_EQ(U_CHART_GENERIC_vScanDepthweaveFolders(0), 3u);
  struct Case {
    U32 folder;
    BOOLEAN on;
  } cases[] = {{0, TRUE}, {1, TRUE}, {3, TRUE}, {2, FALSE}, {37, FALSE}, {38, FALSE}, {62, FALSE}, {63, FALSE}};
  for (const Case& c : cases) EXPECT_EQ(U_CHART_GENERIC_bIsFolderOnCard(3, 0, c.folder), c.on) << c.folder;
  EXPECT_FALSE(U_CHART_GENERIC_bIsFolderOnCard(0, 0, 0));
  EXPECT_FALSE(U_CHART_GENERIC_bIsFolderOnCard(3, 2, 0));
}

TEST_F(LakeChart, PathTextsParseIntoSlotAndFolder) {
  struct Case {
    const char* text;
    U32 slot, folder;
  } cases[] = {{"0", 0, 0}, {"1", 1, 0}, {"1A2", 1, 4}, {"0T0", 0, 1}, {"0A0", 0, 2}, {"1T1", 1, 37}, {"091", 0, 39}};
  for (const Case& c : cases) {
    U32 slot = 9, folder = 99;
    U_CHART_GENERIC_vGetDeviceAndFolderPath(c.text, &slot, &folder);
    EXPECT_EQ(slot, c.slot) << c.text;
    EXPECT_EQ(folder, c.folder) << c.text;
  }
  U32 slot = 9, folder = 7;
  U_CHART_GENERIC_vGetDeviceAndFolderPath("1ZZ", &slot, &folder);
  EXPECT_EQ(folder, 7u) << "no row: the folder stays";
  char id[3];
  U_CHART_GENERIC_vGetFolderPathID(2, id);
  EXPECT_STREQ(id, "A0");
  U_CHART_GENERIC_vGetFolderPathID(99, id);
  EXPECT_STREQ(id, "");
}

TEST_F(LakeChart, OpeningTakesItsArenaBlocksAndRaisesTheZoomStep) {
  Write(1, "");
  H_DATABASE_bUpdateEverythingS32(FCID("SNCS"), 8, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  U_CHART_GENERIC_vChartCardOpen(1, DEPTHWEAVE_BASE, 1024, 768);
  ASSERT_TRUE(U_CHART_GENERIC_bIsChartCardOpen());
  EXPECT_EQ(U_CHART_GENERIC_u32LastOpenBytes(), 5505024u + 786432u);
  S32 v = 0;
  H_DATABASE_bFetchS32(FCID("IPCS"), &v, nullptr, nullptr);
  EXPECT_EQ(v, CSM_TARNWRIGHT);
  H_DATABASE_bFetchS32(FCID("SNCS"), &v, nullptr, nullptr);
  EXPECT_EQ(v, 9);
  char path[8];
  U_CHART_GENERIC_vGetCurrentPathName(path);
  EXPECT_STREQ(path, "1");
  EXPECT_STREQ(U_CHART_GENERIC_pcChartCardName(1), "LAKE CARD");
  EXPECT_STREQ(U_CHART_GENERIC_pcChartCardName(0), "");
  EXPECT_EQ(U_CHART_GENERIC_pcChartCardName(2), nullptr);
  // After a close the next open takes new blocks.
  U_CHART_GENERIC_vChartCardClose();
  H_DATABASE_bFetchS32(FCID("IPCS"), &v, nullptr, nullptr);
  EXPECT_EQ(v, CSM_NORMAL);
  U_CHART_GENERIC_vChartCardOpen(1, DEPTHWEAVE_BASE, 1024, 768);
  EXPECT_EQ(U_CHART_GENERIC_u32LastOpenBytes(), 6291456u);
  // A folder without a set leaves the adaptor closed.
  U_CHART_GENERIC_vChartCardOpen(0, DEPTHWEAVE_BASE, 1024, 768);
  EXPECT_FALSE(U_CHART_GENERIC_bIsChartCardOpen());
}

TEST_F(LakeChart, TheRenderRequestTakesTheDepthSettingsInTheSetsUnit) {
  struct Case {
    bool metric;
    bool schzValid;
    int safety;
    int shown;
  } cases[] = {{false, false, 0, 0}, {false, true, 33, 1}, {true, true, 40, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.metric);
    Write(1, "", c.metric);
    if (c.schzValid)  // 10 m; the first case has no "SCHZ" yet
      H_DATABASE_bUpdateEverythingFloat(FCID("SCHZ"), 10.0f, P_NORMAL, D_DEPTH, nullptr, DB_TIMEOUT_NEVER);
    U_CHART_GENERIC_vChartCardOpen(1, DEPTHWEAVE_BASE, 1024, 768);
    std::vector<U16> px;
    ASSERT_EQ(Render(&px), 0x80000000u);
    const LAKE_RENDER_SEEN s = U_CHART_GENERIC_sLastRender();
    EXPECT_EQ(s.iSafetyDepth, c.safety);
    EXPECT_EQ(s.bShowSafetyDepths, c.shown);
    EXPECT_EQ(s.iWantDepthColors, 4);
    EXPECT_EQ(s.iWantContourLines, 1);
    // The grey background in the corner, beyond the set's grid; the
    // deepest area's shade near the middle (feet 55 to 60: mean 57, shade
    // 255 - 2 x 56; quarter metres 66 to 72: 255 - 2 x 68), as RGB565.
    EXPECT_EQ(px[0], (U16)(((64 >> 3) << 11) | ((64 >> 2) << 5) | (64 >> 3)));
    const int shade = c.metric ? 119 : 143;
    // (40 rows below the lake's name.)
    EXPECT_EQ(px[424 * 1024 + 512], (U16)(((shade >> 3) << 11) | ((shade >> 2) << 5) | (255 >> 3)));
    U_CHART_GENERIC_vChartCardClose();
  }
}

TEST_F(LakeChart, AnAbortedRenderEndsAfterTheCheckpointAndTheNextOneDraws) {
  Write(1, "");
  T_CHART_vStart();
  T_CHART_vHandleMail(FALSE);
  U_CHART_GENERIC_vChartCardOpen(1, DEPTHWEAVE_BASE, 1024, 768);
  H_DATABASE_bUpdateEverythingFloat(FCID("SCHZ"), 3.0f, P_NORMAL, D_DEPTH, nullptr, DB_TIMEOUT_NEVER);
  T_CHART_vHandleMail(TRUE);  // a setting change during a render asks it to stop
  ASSERT_TRUE(T_CHART_bAbortDetailedRender());
  std::vector<U16> px;
  EXPECT_EQ(Render(&px), 0x8100u);
  EXPECT_EQ(px[0], 0) << "nothing was drawn";
  // The stop was answered: with no mail waiting, the next render draws
  // (a request left standing ended every render after it at its first tile).
  EXPECT_FALSE(T_CHART_bAbortDetailedRender());
  EXPECT_EQ(Render(&px), (U32)ERR_SUCCESS);
  EXPECT_NE(px[0], 0) << "the next render drew";
}

TEST_F(LakeChart, TheLakeListAndObjectTexts) {
  Write(1, "");
  U_CHART_GENERIC_vChartCardOpen(1, DEPTHWEAVE_BASE, 1024, 768);
  ASSERT_EQ(U_CHART_GENERIC_nLakeListGetNumberOfRecords(), 2);
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetName(0), "Lake Tarnwater");
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetName(1), "Mill Pond");
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetInfo1(0), "Greenwood County");
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetInfo1(1), "Greenwood") << "no acreage: the bare name";
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetInfo2(0), "Hi-Def Dexfal, 2210 Acres");
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetInfo2(1), "");
  EXPECT_EQ(U_CHART_GENERIC_pcLakeListGetName(2), nullptr);
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetHiDefCode(), "HD");
  // 7000 x 0.00125 = 8.75, 6600 / 600 = 11; 11 x 565.6 = 6221.6: log2 12, + 4.
  EXPECT_EQ(U_CHART_GENERIC_fLakeListGetChartScale(0), 16);
  EXPECT_EQ(U_CHART_GENERIC_fLakeListGetChartScale(1), 12);
  EXPECT_EQ(U_CHART_GENERIC_fLakeListGetChartScale(5), 8) << "no lake: the least level";
  // The object texts at a point: the depth there, then the aids within 20
  // m with their texts or type names, a long text a line at a time.
  struct Case {
    double dx, dy;  // UTM metres from the lake's middle
    std::vector<std::string> lines;
  } cases[] = {
      {0, 0, {"55 to 60 feet "}},
      {400, 100, {"55 to 60 feet ", "Buoy"}},
      {2000, -2000, {"10 to 15 feet ", "Fishing Pier", "Open May to October"}},
  };
  for (const Case& c : cases) {
    double lat = 0, lon = 0;
    UTMtoLL(CL_WGS84, lakegen::CENTRE_N + c.dy, lakegen::CENTRE_E + c.dx, lakegen::ZONE, 1, &lat, &lon);
    ASSERT_TRUE(U_CHART_GENERIC_bEnumChartInfoBegin(lat, lon)) << c.dx << "," << c.dy;
    std::vector<std::string> lines;
    for (const char* p; (p = U_CHART_GENERIC_pcEnumChartInfoNext()) != nullptr && lines.size() < 10;)
      lines.push_back(p);
    U_CHART_GENERIC_pcEnumChartInfoEnd();
    EXPECT_EQ(lines, c.lines) << c.dx << "," << c.dy;
  }
}

TEST_F(LakeChart, AFolderSwitchTheLibraryCannotFollowClosesTheAdaptor) {
  Write(0, "");
  Write(0, "RQ1/");
  U_CHART_GENERIC_vChartCardOpen(0, DEPTHWEAVE_BASE, 1024, 768);
  U_CHART_GENERIC_vChartCardOpen_TarnwrightDualMMCPath(0, DEPTHWEAVE_RQ1, 1024, 768);
  ASSERT_TRUE(U_CHART_GENERIC_bIsChartCardOpen());
  char path[8];
  U_CHART_GENERIC_vGetCurrentPathName(path);
  EXPECT_STREQ(path, "0A1");
  // A set whose grid definitions are cut short: the library gives the
  // instance up.
  Write(0, "RQ/");
  std::filesystem::resize_file(Root(0) + "/RQ/Tarnwright/mngrddef.bin", 50);
  U_CHART_GENERIC_vChartCardOpen_TarnwrightDualMMCPath(0, DEPTHWEAVE_RQ, 1024, 768);
  EXPECT_FALSE(U_CHART_GENERIC_bIsChartCardOpen());
  S32 v = -1;
  H_DATABASE_bFetchS32(FCID("IPCS"), &v, nullptr, nullptr);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(U_CHART_GENERIC_nLakeListGetNumberOfRecords(), 0);
  std::vector<U16> px;
  EXPECT_EQ(Render(&px), 0x8100u);
}

TEST_F(LakeChart, AutomaticSelectionWithALakeCardOnlyInSlotOneNeedsNoCustomDetail) {
  Write(1, "");
  T_CHART_READB_vSetCardKind(1, TRUE, FALSE);
  T_CHART_READB_vSetCardKind(0, FALSE, FALSE);
  struct Case {
    S32 scsl;
    BOOLEAN needed;
  } cases[] = {{0, FALSE}, {4, FALSE}, {5, FALSE}, {2, TRUE}, {1, TRUE}};
  for (const Case& c : cases) {
    H_DATABASE_bUpdateEverythingS32(FCID("SCSL"), c.scsl, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    EXPECT_EQ(T_CHART_LAYER_bIsCustomNeeded(), c.needed) << c.scsl;
  }
  T_CHART_READB_vSetCardKind(1, FALSE, FALSE);
}

namespace {

class LakeSource : public LakeChart {
 protected:
  void SetUp() override {
    LakeChart::SetUp();
    T_CHART_vStart();
    for (const char* id : {"CSD0", "CSD1"}) {
      const FOURCHARID f = (U32)(U8)id[0] | ((U32)(U8)id[1] << 8) | ((U32)(U8)id[2] << 16) | ((U32)(U8)id[3] << 24);
      H_DATABASE_bRegisterForDataWithConditions(f, M_CHART, TRUE, FALSE, FALSE);
    }
    T_CHART_vHandleMail(FALSE);
  }
  static void Put(const char (&id)[5], U32 v) {
    H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    T_CHART_vHandleMail(FALSE);
  }
  static U32 At(const char (&id)[5]) {
    U32 v = 99;
    H_DATABASE_bFetchU32(FCID(id), &v, nullptr, nullptr);
    return v;
  }
};

}  // namespace

TEST_F(LakeSource, ALakeCardAloneInSlotZeroOpensWithBaseAndOverlayCleared) {
  Write(0, "");
  Put("CCAO", 3);
  Put("CSD0", 1);  // the card goes in: the charts reload
  EXPECT_TRUE(U_CHART_GENERIC_bIsChartCardOpen());
  EXPECT_EQ(T_CHART_nActiveTarnwrightDevice(), 0);
  EXPECT_EQ(At("CCAB"), 0u);
  EXPECT_EQ(At("CCAO"), 0u);
  // With a lake card in slot 1 as well: "SCSL" 5 (right Lakeside card)
  // closes the lake chart, 2 (left card) and 4 (right card) open their slot.
  Write(1, "");
  Put("CSD1", 1);
  Put("SCSL", 5);
  EXPECT_FALSE(U_CHART_GENERIC_bIsChartCardOpen());
  Put("SCSL", 2);
  EXPECT_TRUE(U_CHART_GENERIC_bIsChartCardOpen());
  EXPECT_EQ(T_CHART_nActiveTarnwrightDevice(), 0);
  Put("SCSL", 4);
  EXPECT_TRUE(U_CHART_GENERIC_bIsChartCardOpen());
  EXPECT_EQ(T_CHART_nActiveTarnwrightDevice(), 1);
}

TEST_F(LakeSource, AutomaticSourceWithADepthMapCardTakesTheRecordedPath) {
  Write(0, "");
  Write(0, "RQ/");
  Write(0, "RQ1/");
  Write(1, "");
  Put("CSD1", 1);
  Put("CSD0", 1);
  EXPECT_EQ(T_CHART_vGetDepthweaveMask(0), 3u);
  EXPECT_EQ(T_CHART_vGetDepthweaveMask(1), 0u);
  EXPECT_TRUE(U_CHART_GENERIC_bIsChartCardOpen());
  char path[8];
  U_CHART_GENERIC_vGetCurrentPathName(path);
  EXPECT_EQ(path[0], '0') << "the base path recorded at start names slot 0";
}

namespace {

std::string CurrentPath() {
  char path[8] = {0};
  U_CHART_GENERIC_vGetCurrentPathName(path);
  return std::string(path, strnlen(path, sizeof path));
}

std::pair<std::string, std::string> MainLayers() {
  char base[8] = {0}, overlay[8] = {0};
  U32 sat = 0;
  T_CHART_vLayerPathsForPane(FALSE, base, overlay, &sat);
  return {base, overlay};
}

}  // namespace

// A depth-map card in slot 0 (the base set, "RQ/" and "RQ1/"): base layer 3
// is folder 2 ("RQ/", path 0A0); an overlay in "RQ1/" points the instance
// there; base layer 0 is the base chart; a layer whose folder holds no set
// leaves the lake chart where it was.
TEST_F(LakeSource, BaseAndOverlayLayersPointTheLakeChartAtTheirFolders) {
  Write(0, "");
  Write(0, "RQ/");
  Write(0, "RQ1/");
  Put("CSD0", 1);
  ASSERT_EQ(T_CHART_vGetDepthweaveMask(0), 3u);
  ASSERT_TRUE(U_CHART_GENERIC_bIsChartCardOpen());
  Put("CCAB", 3);
  EXPECT_EQ(CurrentPath(), "0A0");
  EXPECT_EQ(MainLayers().first, "0A0");
  Put("CCAO", 3);
  EXPECT_EQ(CurrentPath(), "0A1");
  EXPECT_EQ(MainLayers(), std::make_pair(std::string("0A0"), std::string("0A1")));
  char path[24];
  U8 alpha = 0;
  T_CHART_vImagePathForPane(FALSE, path, sizeof path, &alpha);
  EXPECT_STREQ(path, "0A00A1O");
  EXPECT_EQ(alpha, 127);
  Put("CCAB", 0);
  EXPECT_EQ(MainLayers().first, "0");
  // Folder 4 ("RQ2/") holds no set: the instance stays open on its folder.
  const std::string before = CurrentPath();
  Put("CCAO", 4);
  EXPECT_TRUE(U_CHART_GENERIC_bIsChartCardOpen());
  EXPECT_EQ(CurrentPath(), before);
  // Contour following: the overlay in "RQ1/" first, then the base chart.
  Put("CCAO", 3);
  char first[8] = {0}, second[8] = {0};
  EXPECT_EQ(T_CHART_nGetFTCPaths(first, second), 2u);
  EXPECT_STREQ(first, "0A1");
  EXPECT_STREQ(second, "0");
  T_CHART_vSetGlidraPath("0A0");
  EXPECT_EQ(CurrentPath(), "0A0");
  T_CHART_vSetGlidraPath("0");
  EXPECT_EQ(CurrentPath(), "0");
}

// The go-to key's contour at the chart cursor, the road through the chart
// adaptor and navigation: the cursor on the lake's 30 feet line picks it
// (the "Go To" menu is offered); "Follow the Contour" shows its two
// directions in red and cyan in the next picture; a direction chosen
// makes the followed path 10 m beside the line, 60 points 8 m apart.
TEST_F(LakeSource, GoToAtTheCursorOffersTheContourAndFollowsIt) {
  Write(0, "");
  Put("CSD0", 1);
  ASSERT_TRUE(U_CHART_GENERIC_bIsChartCardOpen());
  ASSERT_TRUE(IsFTCCompatible());
  const double east = lakegen::LAKE_HALF_E * sqrt(0.9 * (1 - 29.5 / 60));
  POSITION at{};
  UTMtoLL(CL_WGS84, lakegen::CENTRE_N, lakegen::CENTRE_E + east, lakegen::ZONE, 1, &at.lat, &at.lon);
  POINT mm{};
  ASSERT_EQ(nv_DegrToMeter(&at, &mm), NV_SUCCESS);
  H_DATABASE_bUpdateEverythingS32(FCID("ICLN"), mm.x, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  H_DATABASE_bUpdateEverythingS32(FCID("ICLT"), mm.y, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  ASSERT_TRUE(T_NAV_bOfferContourAtCursor());
  // The selection: both directions in the next picture, around the cursor.
  T_NAV_vHandleGoTo_ShowFollowContour();
  // "Contour Offset" is a distance: its slider writes a float.
  DB_DATA_TYPE offset{};
  DB_ATTRIBUTES attr{};
  BOOLEAN bValid = FALSE;
  ASSERT_TRUE(H_DATABASE_bFetch(FCID("GLFO"), &offset, &bValid, &attr));
  EXPECT_EQ(attr.DataType, D_DISTANCE);
  EXPECT_EQ(H_DATABASE_DataType(attr.DataType), DF_FLOAT);
  std::vector<U16> px(1024 * 768, 0);
  BITMAP* b = G_BUFFERS_pCreateBitmap(1024, 768, nullptr, px.data());
  NAV_VIEW_INFO v{};
  v.pBitmap = b;
  v.ptOffsetCenterMM = mm;
  v.ptCenterMM = mm;
  v.nPixelsPerMMM = 1 << 17;  // 8 Mercator metres a pixel
  ASSERT_EQ(U_CHART_GENERIC_vRenderChart(&v), 0x80000000u);
  const U16 red = (U16)(((255 >> 3) << 11) | ((124 >> 2) << 5) | (82 >> 3)), cyan = (U16)(((255 >> 2) << 5) | 31);
  int reds = 0, cyans = 0;
  for (U16 c : px) reds += c == red, cyans += c == cyan;
  G_PNG_bWriteBitmap(b, (std::string(PELVAR_BINARY_DIR) + "/lake_contour_selection.png").c_str());
  EXPECT_GT(reds, 10) << "direction 1 in red";
  EXPECT_GT(cyans, 10) << "direction 2 in cyan";
  // Direction 1 with an offset of 10 m: the followed path.
  H_DATABASE_bUpdateValueFloat(FCID("GLFO"), 10.0f, 2);
  T_NAV_GLIDRA_vExecuteFTCCmd(NAV_GL_FTC_START_1, nullptr);
  const TREKLA* path = T_NAV_GLIDRA_pContourTrekla();
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->tHeader.nCount, 60u);
  // Each point beside the line (the bowl's ring of 29.5 feet, which the
  // line's pixels follow within one), all on one side of it.
  int inside = 0;
  for (U32 i = 0; i < path->tHeader.nCount; i++) {
    POSITION p{};
    nv_MeterToDegr(&path->aTrackPoints[i], &p);
    DPOINT u{p.lon, p.lat};
    ConvertLatLontoUTM(&u, lakegen::ZONE, nullptr, 1);
    const double x = (u.x - lakegen::CENTRE_E) / lakegen::LAKE_HALF_E, y = (u.y - lakegen::CENTRE_N) /
                                                                         lakegen::LAKE_HALF_N;
    const double r = sqrt(x * x + y * y), ring = east / lakegen::LAKE_HALF_E;
    const double metres = (r - ring) * lakegen::LAKE_HALF_E;
    EXPECT_GT(fabs(metres), 4) << i;
    EXPECT_LT(fabs(metres), 20) << i;
    inside += metres < 0;
  }
  EXPECT_TRUE(inside == 0 || inside == (int)path->tHeader.nCount) << "one side of the line";
  T_NAV_vClearContour();
}

// The order contour following tries the folders in: a live depth-map base
// alone; an overlay in a live depth-map folder before the base; the count
// by whether the base is a bare slot.
TEST(LakeContourPaths, LiveDepthMapFoldersComeFirst) {
  struct Case {
    const char *base, *overlay;
    U32 count;
    const char *first, *second;
  } cases[] = {
      {"0A0", "0A1", 1, "0A0", "0A1"}, {"0", "0A1", 2, "0A1", "0"},   {"1", "", 1, "1", ""},
      {"0T0", "", 0, "0T0", ""},       {"0T0", "1A2", 1, "1A2", "0T0"}, {"", "0A3", 2, "0A3", ""},
  };
  for (const Case& c : cases) {
    char first[8] = {0}, second[8] = {0};
    EXPECT_EQ(T_CHART_vPrioritizeFTCPaths(c.base, c.overlay, first, second, FALSE), c.count) << c.base << c.overlay;
    EXPECT_STREQ(first, c.first) << c.base << c.overlay;
    EXPECT_STREQ(second, c.second) << c.base << c.overlay;
  }
}

// Two lake cards and no depth-map folders: the split view's right side
// shows the card of "CACR" (1), the left one that of the chart source
// (auto: slot 0).
TEST_F(LakeSource, TheActiveSideOfTheSplitViewShowsItsCard) {
  Write(0, "");
  Write(1, "");
  Put("CSD0", 1);
  Put("CSD1", 1);
  ASSERT_TRUE(U_CHART_GENERIC_bIsChartCardOpen());
  T_CHART_vSwitchDualMMC(SPLIT_RIGHT_WINDOW);
  EXPECT_EQ(CurrentPath(), "1");
  T_CHART_vSwitchDualMMC(SPLIT_LEFT_WINDOW);
  EXPECT_EQ(CurrentPath(), "0");
  Put("SCSL", 4);
  T_CHART_vSwitchDualMMC(SPLIT_LEFT_WINDOW);
  EXPECT_EQ(CurrentPath(), "1");
}

// The palette pass writes what a pixel-by-pixel write would, clip included;
// the library's first row (the top of its picture) goes to the top logical
// row.
TEST(LakePalette, ThePassWritesThePaletteColoursInsideTheClip) {
  constexpr S32 W = 64, H = 48;
  ClPalette pal{};
  pal.nColorCount = 256;
  for (int i = 0; i < 256; i++) pal.colors[i] = {(U8)i, (U8)(255 - i), (U8)(i * 3)};
  std::vector<U8> idx(W * H);
  for (size_t i = 0; i < idx.size(); i++) idx[i] = (U8)(i * 37 + 11);
  std::vector<U16> got(W * H, 0x1234), want(W * H, 0x1234);
  BITMAP* g = G_BUFFERS_pCreateBitmap(W, H, nullptr, got.data());
  BITMAP* w = G_BUFFERS_pCreateBitmap(W, H, nullptr, want.data());
  for (BITMAP* b : {g, w}) {
    b->s32ClipLeft = 5, b->s32ClipRight = 60, b->s32ClipBottom = 3, b->s32ClipTop = 40;
  }
  U_CHART_GENERIC_vPaletteToView(&pal, idx.data(), g);
  for (S32 y = 0; y < H; y++)
    for (S32 x = 0; x < W; x++) {
      const ClColor& k = pal.colors[idx[(size_t)(H - 1 - y) * W + x]];
      G_PIXEL_vPut(w, x, y, (COLOR)(((k.ucRed >> 3) << 11) | ((k.ucGreen >> 2) << 5) | (k.ucBlue >> 3)));
    }
  EXPECT_EQ(got, want);
}
