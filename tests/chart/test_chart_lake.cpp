// The lake chart adaptor over the least lake library, with sets written by
// the lake card generator: the folder scan, path texts, the open and its
// arena blocks, the render request, an aborted render, the lake list and
// object texts, and a folder switch the library cannot follow.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "chart/t_chart.h"
#include "chart/t_chart_background.h"
#include "chart/t_chart_image.h"
#include "chart/t_chart_layer.h"
#include "chart/t_chart_readb.h"
#include "chart/u_chart_cache.h"
#include "chart/u_chart_generic.h"
#include "graphics/g_buffers.h"
#include "lakegen/lakegen_card.h"
#include "nav/nv_mercator.h"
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
    // Land in the corner, the deepest band (darkest blue of the palette) or
    // the safety colour in the middle, both as RGB565.
    EXPECT_EQ(px[0], (U16)(((214 >> 3) << 11) | ((196 >> 2) << 5) | (150 >> 3)));
    EXPECT_NE(px[384 * 1024 + 512], px[0]);
    U_CHART_GENERIC_vChartCardClose();
  }
}

TEST_F(LakeChart, AnAbortedRenderEndsAfterTheCheckpoint) {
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
}

TEST_F(LakeChart, TheLakeListAndObjectTexts) {
  Write(1, "");
  U_CHART_GENERIC_vChartCardOpen(1, DEPTHWEAVE_BASE, 1024, 768);
  ASSERT_EQ(U_CHART_GENERIC_nLakeListGetNumberOfRecords(), 2);
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetName(0), "Lake Tarnwater");
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetName(1), "Mill Pond");
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetInfo1(0), "Greenwood County");
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetInfo1(1), "Greenwood") << "no acreage: the bare name";
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetInfo2(0), "HD, 2210 Acres");
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetInfo2(1), "");
  EXPECT_EQ(U_CHART_GENERIC_pcLakeListGetName(2), nullptr);
  EXPECT_STREQ(U_CHART_GENERIC_pcLakeListGetHiDefCode(), "XF");
  // 7000 x 0.00125 = 8.75, 6600 / 600 = 11; 11 x 565.6 = 6221.6: log2 12, + 4.
  EXPECT_EQ(U_CHART_GENERIC_fLakeListGetChartScale(0), 16);
  EXPECT_EQ(U_CHART_GENERIC_fLakeListGetChartScale(1), 12);
  EXPECT_EQ(U_CHART_GENERIC_fLakeListGetChartScale(5), 8) << "no lake: the least level";
  ASSERT_TRUE(U_CHART_GENERIC_bEnumChartInfoBegin(lakegen::CENTRE_LAT, lakegen::CENTRE_LON));
  std::vector<std::string> lines;
  for (const char* p; (p = U_CHART_GENERIC_pcEnumChartInfoNext()) != nullptr && lines.size() < 10;) lines.push_back(p);
  U_CHART_GENERIC_pcEnumChartInfoEnd();
  EXPECT_EQ(lines, (std::vector<std::string>{"Deep Hole", "Depth 60 ft", "mud"}));
  EXPECT_FALSE(U_CHART_GENERIC_bEnumChartInfoBegin(lakegen::CENTRE_LAT + 1.0, lakegen::CENTRE_LON));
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
  // A set whose depth file is cut short: the library gives the instance up.
  Write(0, "RQ/");
  std::filesystem::resize_file(Root(0) + "/RQ/Tarnwright/depths.bin", 900);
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
