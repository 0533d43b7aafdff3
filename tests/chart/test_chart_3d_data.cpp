// The 3D chart's datasets, frames and task over small generated datasets
// on a test board's cards: the colour map, the directory scan by chart
// source and card, dataset choice at its edges, the texture-link file's
// name, the drawing order's rings, one new tile a frame; and the task
// itself: the priority of a moving cursor, the freeze and the loading
// screen of a split change.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "chart/t_chart_3d.h"
#include "chart/t_chart_3d_data.h"
#include "chart/t_chart_3d_view.h"
#include "chart/t_chart_highway.h"
#include "ui/t_view.h"
#include "kernel/l_mutex.h"
#include "chartgen/chartgen_terrain.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "kernel/l_cmdid.h"
#include "kernel/l_task.h"
#include "pelvar_task_test.h"
#include "platform/dd_board.h"

namespace {

void vWrite(const std::string& path, const std::vector<uint8_t>& b) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), (std::streamsize)b.size());
}

std::string sCharts(int slot) {
  return DD_BOARD_sPath(("/mnt/mmc" + std::to_string(slot) + "/MAROVIA/CHARTS/").c_str());
}

// A dataset of n x n tiles of 4096 m (grid 3, 512 maps) with its
// south-west corner at (x0, y0) Mercator, in the given slot.
void vDataset(int slot, const std::string& stem, double x0, double y0, int n, bool bLinks = true,
              bool bNorthEastFirst = false) {
  const std::string dir = sCharts(slot);
  std::vector<chartgen::TerrainTile> tiles;
  const int32_t sea[4] = {0, 0, 0, 0};
  const std::vector<uint8_t> hmap(512 * 512, 60), smap(512 * 512, 255);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const std::string name = stem.substr(0, 4) + std::to_string(i) + "_" + std::to_string(j);
      tiles.push_back({name, i * 4096.0, j * 4096.0, (i + 1) * 4096.0, (j + 1) * 4096.0, 3});
      vWrite(dir + "3D/" + name + ".dam", chartgen::TerrainTileFile(3, std::vector<int32_t>(9, -40), 512, hmap, smap, sea));
    }
  if (bNorthEastFirst) std::reverse(tiles.begin(), tiles.end());
  vWrite(dir + stem + ".DDS", chartgen::TerrainDatasetFile(x0, y0, x0 + n * 4096.0, y0 + n * 4096.0, x0, y0, tiles));
  if (bLinks) vWrite(dir + stem + ".D2T", chartgen::TextureLinkFile(std::vector<chartgen::TextureLink>(tiles.size())));
}

void PutU32(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}
void PutS32(const char (&id)[5], S32 v) {
  H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
}
void PutFloat(const char (&id)[5], float v) {
  H_DATABASE_bUpdateEverythingFloat(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
}

constexpr double X0 = 1190000, Y0 = 5690000;

class Chart3DData : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    ShutDownDamLib();
    InitDamLib(1 << 20, nullptr, 4096, 4096, nullptr);
    m_front.assign(480000, 0);
    m_back.assign(480000, 0);
    T_CHART_3D_vInitView(m_front.data(), m_back.data());
    T_CHART_3D_vBuildColorMap();
  }
  void TearDown() override {
    T_CHART_3D_vForgetDataset();
    ShutDownDamLib();
    PelvarDatabaseTest::TearDown();
  }
  static void Cards(bool b0, bool b1) {
    PutU32("CSD0", b0);
    PutU32("CSD1", b1);
  }
  std::vector<U32> m_front, m_back;
};

}  // namespace

TEST_F(Chart3DData, ColourMapFromTheElevationTable) {
  const U16* map = T_CHART_3D_pu16ColorMap();
  // Height index 128 is midway between entries 3 and 4: (167, 224, 163).
  EXPECT_EQ(map[128 * 256 + 255], 0xA714);
  // Shade 0 is black; land at full shade is the sand colour (255, 244, 89).
  EXPECT_EQ(map[128 * 256 + 0], 0x0000);
  EXPECT_EQ(map[200 * 256 + 255], 0xFFAB);
  // The deepest water at full shade: (17, 82, 97).
  EXPECT_EQ(map[255], (U16)((((255 + 255 * 17) >> 11) << 11) | (((255 + 255 * 82) >> 10) << 5) | ((255 + 255 * 97) >> 11)));
}

TEST_F(Chart3DData, DirectoryScanByChartSourceAndCards) {
  vDataset(0, "SLOTA", X0, Y0, 1);
  vDataset(1, "SLOTB", X0, Y0, 1);
  struct Case {
    U32 scsl;
    bool card0, card1;
    std::set<int> slots;
  } cases[] = {
      {0, true, true, {0, 1}}, {2, true, true, {0, 1}}, {3, true, true, {0, 1}}, {1, true, true, {1}},
      {4, true, true, {1}},    {5, true, true, {1}},    {0, false, true, {1}},   {0, true, false, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scsl);
    PutU32("SCSL", c.scsl);
    Cards(c.card0, c.card1);
    T_CHART_3D_vScan3dCharts();
    std::set<int> slots;
    for (U32 i = 0; i < T_CHART_3D_u32NumDatasets(); ++i) slots.insert(T_CHART_3D_pDatasetEntry(i)->nDevice);
    EXPECT_EQ(slots, c.slots);
    EXPECT_EQ(T_CHART_3D_u32NumDatasets(), c.slots.size());
  }
  // An entry keeps its card path and the header's extent.
  const CHART_3D_DIR_ENTRY* e = T_CHART_3D_pDatasetEntry(0);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->filename, "/mnt/mmc0/MAROVIA/CHARTS/SLOTA.DDS");
  EXPECT_EQ(e->sChartBounds.s32West, (S32)X0);
  EXPECT_EQ(e->sChartBounds.s32North, (S32)Y0 + 4096);
}

TEST_F(Chart3DData, SeventyDatasetsListTheFirstSixtyFour) {
  const std::string dir = sCharts(0);
  const auto dds = chartgen::TerrainDatasetFile(X0, Y0, X0 + 4096, Y0 + 4096, X0, Y0, {});
  for (int i = 0; i < 70; ++i) vWrite(dir + "D" + std::to_string(i) + ".dds", dds);
  // Not a dataset: another extension, and a .DDS that is no dataset.
  vWrite(dir + "OTHER.NV2", dds);
  vWrite(dir + "BROKEN.DDS", {1, 2, 3});
  Cards(true, false);
  T_CHART_3D_vScan3dCharts();
  EXPECT_EQ(T_CHART_3D_u32NumDatasets(), 64u);
  for (U32 i = 0; i < 64; ++i) EXPECT_EQ(std::string(T_CHART_3D_pDatasetEntry(i)->filename).find("BROKEN"), std::string::npos);
}

TEST_F(Chart3DData, DatasetChoiceAndItsTextureLinks) {
  vDataset(0, "AREA", X0, Y0, 2);
  vDataset(0, "NOLINK", X0 + 20000, Y0, 1, false);
  Cards(true, false);
  T_CHART_3D_vScan3dCharts();
  ASSERT_EQ(T_CHART_3D_u32NumDatasets(), 2u);
  NAV_VIEW_INFO nvi{};
  struct Case {
    S32 x, y;
    const char* expect;  // the chosen file's name, or null
  } cases[] = {
      {(S32)X0 + 100, (S32)Y0 + 100, "AREA.DDS"},
      {(S32)X0, (S32)Y0 + 100, nullptr},  // on the west edge: outside
      {(S32)X0 + 8192, (S32)Y0 + 100, nullptr},
      {(S32)X0 + 100, (S32)Y0 + 8191, "AREA.DDS"},
      {(S32)X0 + 20100, (S32)Y0 + 100, nullptr},  // no AREA.D2T beside it: not loaded
      {(S32)X0 + 200, (S32)Y0 + 200, "AREA.DDS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    nvi.ptOffsetCenterMM = {c.x, c.y};
    CHART_3D_DIR_ENTRY* e = T_CHART_3D_pGetCurrentChart(&nvi);
    if (c.expect == nullptr) {
      EXPECT_EQ(e, nullptr);
      continue;
    }
    ASSERT_NE(e, nullptr);
    EXPECT_NE(std::string(e->filename).find(c.expect), std::string::npos);
    EXPECT_EQ(e->ptOrigin.x, (S32)X0);
  }
  // AREA.DDS opened AREA.D2T, and the tiles are read from its "3D/".
  char name[17];
  EXPECT_TRUE(GetTextureLink(0, 1, name, nullptr, nullptr, nullptr, nullptr));
  char path[260];
  GetDataPath(path, sizeof path);
  EXPECT_EQ(std::string(path), sCharts(0) + "3D/");
  // The perspective view gets the four tiles' bounds.
  BOX_BOUNDS* pBounds = nullptr;
  int n = 0;
  T_CHART_3D_vGetTilesInCurrentDataset(&pBounds, &n);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(pBounds[3].s32East, (S32)X0 + 8192);
}

TEST_F(Chart3DData, RingsAndTheDrawingOrder) {
  // Ring = the larger of the nearer edge distances each way, in 2048s; a
  // tile further out than ring 7 is drawn in ring 7 (it was counted but had
  // no place in the order).
  const DamRect near = {0, 0, 4096, 4096}, far = {9 * 2048, 0, 9 * 2048 + 4096, 4096};
  EXPECT_EQ(T_CHART_3D_nTileRing(&near, 100, 100), 0);
  EXPECT_EQ(T_CHART_3D_nTileRing(&far, 0, 100), 7);
  const DamRect ring2 = {2 * 2048 + 100, 4096 * 2, 2 * 2048 + 4196, 4096 * 3};
  EXPECT_EQ(T_CHART_3D_nTileRing(&ring2, 0, 100), 3);

  // Listed from the north-east: a camera on a corner stands on the south-
  // west corner of its tile, and the view reaches a tile 8 rings out.
  vDataset(0, "GRID", X0, Y0, 9, true, true);
  Cards(true, false);
  T_CHART_3D_vScan3dCharts();
  {
    const S32 dx = 4 * 4096;
    NAV_VIEW_INFO* nvi = T_CHART_3D_pTopView();
    nvi->ptOffsetCenterMM = {(S32)X0 + dx, (S32)Y0 + 4 * 4096};
    ASSERT_NE(T_CHART_3D_pGetCurrentChart(nvi), nullptr);
    nvi->ptDataOrigin = {(S32)X0, (S32)Y0};
    nvi->nEyeOffsetMM = 4096;
    nvi->u32VerticalExaggeration = 1;
    T_CHART_3D_vUpdateDamView(nvi);
    S32 order[64];
    const S32 n = T_CHART_3D_nDrawOrder(order, 64);
    ASSERT_GT(nvi->nNumTiles, 0);
    EXPECT_EQ(n, nvi->nNumTiles);
    EXPECT_EQ(std::set<S32>(order, order + n).size(), (size_t)n);
    // Nearest ring first, the centre tile in ring 0.
    const S32 lon = nvi->ptOffsetCenterMM.x - (S32)X0, lat = nvi->ptOffsetCenterMM.y - (S32)Y0;
    S32 last = 0;
    for (S32 i = 0; i < n; ++i) {
      DamRect e{};
      ASSERT_TRUE(GetTileExtents(order[i], &e));
      const S32 ring = T_CHART_3D_nTileRing(&e, lon, lat);
      EXPECT_GE(ring, last);
      last = ring;
      if (order[i] == nvi->nCenterTile) {
        EXPECT_EQ(ring, 0);
      }
    }
    EXPECT_EQ(last, 7);
  }
}

TEST_F(Chart3DData, OneNewTileAFrameAndTheColourKey) {
  vDataset(0, "FRAME", X0, Y0, 3);
  Cards(true, false);
  T_CHART_3D_vScan3dCharts();
  NAV_VIEW_INFO* nvi = T_CHART_3D_pTopView();
  nvi->ptOffsetCenterMM = {(S32)X0 + 6000, (S32)Y0 + 6000};
  ASSERT_NE(T_CHART_3D_pGetCurrentChart(nvi), nullptr);
  nvi->ptDataOrigin = {(S32)X0, (S32)Y0};
  nvi->nChartScale = 18;
  nvi->nEyeOffsetMM = 4096;
  nvi->CenterOffset = {400, 590};
  nvi->bSummitRender = TRUE;
  nvi->u32VerticalExaggeration = 1;
  T_CHART_3D_vUpdate3DView(nvi);
  T_CHART_3D_vUpdateDamView(nvi);
  ASSERT_EQ(nvi->nNumTiles, 9);
  // The tiles lie 5 m deep under water level 0.
  EXPECT_EQ(nvi->nWaterHeightFixed, 0);
  const U32 before = T_CHART_3D_u32TilesTextured();
  for (int f = 1; f <= 3; ++f) {
    T_CHART_3D_vRenderFrame(nvi);
    EXPECT_EQ(T_CHART_3D_u32TilesTextured(), before + (U32)f);
    EXPECT_FALSE(T_CHART_3D_bFrameComplete());
  }
  // A moving cursor loads nothing; the cached tiles are still drawn.
  T_CHART_3D_vSetGuiActivity(TRUE);
  T_CHART_3D_vRenderFrame(nvi);
  EXPECT_EQ(T_CHART_3D_u32TilesTextured(), before + 3);
  T_CHART_3D_vSetGuiActivity(FALSE);
  for (int f = 0; f < 6; ++f) T_CHART_3D_vRenderFrame(nvi);
  EXPECT_EQ(T_CHART_3D_u32TilesTextured(), before + 9);
  T_CHART_3D_vRenderFrame(nvi);
  EXPECT_TRUE(T_CHART_3D_bFrameComplete());
  // The presented frame: the colour key below the sky, the sky above.
  NAV_VIEW_INFO active;
  const U16* front = nullptr;
  ASSERT_TRUE(T_CHART_3D_bActiveFrame(&active, &front));
  EXPECT_EQ(front[500 * 800 + 400], TS_COLOR_KEY);
  EXPECT_EQ(front[10 * 800 + 400], gCOLOR_pcolColorTable[97]);
}

namespace {

// The task itself, started on its own thread over a dataset under the boat.
class Chart3DTask : public Chart3DData {
 protected:
  void SetUp() override {
    Chart3DData::SetUp();
    ShutDownDamLib();
    vDataset(0, "TASK", X0, Y0, 3);
    Cards(true, false);
    PutU32("SP3E", TRUE);
    PutS32("CVEW", BIRDS_EYE_VIEW_PRIORITY);
    PutS32("SNBS", 18);
    PutS32("ILAT", (S32)Y0 + 6000);
    PutS32("ILON", (S32)X0 + 6000);
    PutFloat("IHDG", 0.0f);
    L_MBOX_DefineSema(M_CHART3D, SEMA_MBOX_CHART3D);
    TaskParams[CHART3DTASK - 1].TParamStartFunction = T_CHART_3D_vMain;
    ASSERT_EQ(L_TASK_Start(CHART3DTASK), 0);
    L_SEMA_Signal(SEMA_CHART3D_SETUP);
    auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    m->Cmd = CMD_ID_RUN_SYSTEM;
    L_MBOX_Send(M_CHART3D, m, 3, 0);
    ASSERT_TRUE(bWait([] { return T_CHART_3D_u32FramesRendered() > 0; }));
  }
  void TearDown() override {
    L_TASK_Terminate(CHART3DTASK);
    Chart3DData::TearDown();
  }
  template <typename F>
  static bool bWait(F f, int seconds = 30) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (f()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return f();
  }
};

}  // namespace

TEST_F(Chart3DTask, ACursorChangeRaisesThePriorityFor500Ticks) {
  const PRIORITY start = T_CHART_3D_TaskPriority();
  PutU32("ICAC", TRUE);
  PutS32("ICLN", (S32)X0 + 6000);
  PutS32("ICLT", (S32)Y0 + 6100);
  ASSERT_TRUE(bWait([&] { return T_CHART_3D_CurrentPriority() == start - 2; }));
  const auto raised = std::chrono::steady_clock::now();
  // Changes within the 500 ticks keep it raised and restart the wait.
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    PutS32("ICLT", (S32)Y0 + 6200 + i);
  }
  const auto last = std::chrono::steady_clock::now();
  ASSERT_TRUE(bWait([&] { return T_CHART_3D_CurrentPriority() == start; }));
  const auto back = std::chrono::steady_clock::now();
  EXPECT_GE(back - last, std::chrono::milliseconds(450));
  EXPECT_GE(back - raised, std::chrono::milliseconds(1000));
}

TEST_F(Chart3DTask, AFreezeStopsFramesButNotTheMail) {
  T_CHART_3D_vToggleDisplayUpdateFreeze(TRUE);
  EXPECT_TRUE(T_CHART_3D_bFrozen());
  const U32 frozenAt = T_CHART_3D_u32FramesRendered();
  // Mail is still taken while frozen: a view change reaches the task.
  PutS32("CVEW", CHART_VIEW_PRIORITY);
  ASSERT_TRUE(bWait([] { return !T_CHART_3D_b3DDataAvailable(); }));
  PutS32("CVEW", BIRDS_EYE_VIEW_PRIORITY);
  ASSERT_TRUE(bWait([] { return T_CHART_3D_b3DDataAvailable(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(T_CHART_3D_u32FramesRendered(), frozenAt);
  T_CHART_3D_vToggleDisplayUpdateFreeze(FALSE);
  EXPECT_FALSE(T_CHART_3D_bFrozen());
  EXPECT_TRUE(bWait([&] { return T_CHART_3D_u32FramesRendered() > frozenAt; }));
}

TEST_F(Chart3DTask, ASplitChangeShowsLoadingChartsUntilAFrameOfTheNewWidth) {
  std::vector<U16> pixels(800 * 600, 0x1234);
  BITMAP header;
  BITMAP* bmp = G_BUFFERS_pCreateBitmap(800, 600, &header, pixels.data());
  WINDOW_SPECIFICATION ws{};
  ws.currentLayer = CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY;
  ws.activeWindow = SPLIT_LEFT_WINDOW;
  ws.drawWindowType = SPLIT_LEFT_WINDOW;
  const S32 width = T_VIEW_s32SplitViewLeftWidth(800, 50);
  ws.drawWindow = {0, 599, width - 1, 0};
  // Frozen, the split change is taken but no frame follows: the loading
  // screen (custom colour 6 of the day palette across the window) with
  // "IBP3" TRUE.
  const U16 kLoadingFill = 0xFFFF;
  T_CHART_3D_vToggleDisplayUpdateFreeze(TRUE);
  PutS32("SZCB", 50);
  PutS32("CVEW", CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY);
  const auto draw = [&] {
    std::fill(pixels.begin(), pixels.end(), 0x1234);
    T_CHART_3D_vDrawSummit(bmp, &ws);
  };
  const bool bLoadingSeen = bWait([&] {
    draw();
    return pixels[599 * 800 + 2] == kLoadingFill && pixels[100 * 800 + width - 3] == kLoadingFill;
  });
  // Released, a frame of the pane's width replaces it: the colour key
  // below the sky.
  T_CHART_3D_vToggleDisplayUpdateFreeze(FALSE);
  ASSERT_TRUE(bWait([&] {
    draw();
    NAV_VIEW_INFO active;
    const U16* front = nullptr;
    bool bWide;
    {
      L_MUTEX_Hold hold(RES_CHART3D);
      bWide = T_CHART_3D_bActiveFrame(&active, &front) && active.nWindowWidth == width;
    }
    return bWide && pixels[500 * 800 + width / 2] == TS_COLOR_KEY;
  }));
  EXPECT_TRUE(bLoadingSeen);
  BOOLEAN b = FALSE;
  ASSERT_TRUE(H_DATABASE_bFetchBoolean(FCID("IBP3"), &b, nullptr, nullptr));
  EXPECT_TRUE(b);
  // The right half is not the pane's: untouched.
  EXPECT_EQ(pixels[300 * 800 + 790], 0x1234);
}
