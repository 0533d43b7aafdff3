// The background render with the generator's card on a worker task that
// holds a chart recovery point: a main-pane render at scale 17 is found by
// a lookup afterwards; a setting changed during a render ends it with
// 0x8100 at the next layer; an unanswered pause gives up after 5 s; a card
// taken out under the render ends it through the recovery point with the
// chart cache's resource free; scale 7 draws nothing; the fast render's
// and the perspective view's lines follow the card's outlines; a lake
// chart's depth-map overlay over its base chart is drawn in three passes
// into a composite. A second card's island holds a lake: both views keep
// every contour of a feature.
#include <gtest/gtest.h>

#include <math.h>
#include <setjmp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "chart/t_chart.h"
#include "chart/t_chart_3d.h"
#include "chart/t_chart_background.h"
#include "chart/t_chart_choose.h"
#include "chart/t_chart_highway.h"
#include "chart/t_chart_image.h"
#include "chart/t_chart_layercb.h"
#include "chart/t_chart_setup.h"
#include "chart/u_chart_cache.h"
#include "chart/u_chart_generic.h"
#include "chartgen/chartgen_card.h"
#include "chartkit/gr_context.h"
#include "graphics/g_color.h"
#include "graphics/graphics_test.h"
#include "graphics/nv_mercator.h"
#include "lakegen/lakegen_card.h"
#include "kernel/l_clock.h"
#include "kernel/l_mbox.h"
#include "kernel/l_mutex.h"
#include "kernel/l_sema.h"
#include "kernel/l_task.h"
#include "pelvar_task_test.h"

namespace {

// The worker: one body at a time on the 3D chart task, behind its recovery
// point. Plain atomics: the body is a plain function.
std::atomic<void (*)()> g_renderBody{nullptr};
std::atomic<int> g_renderOutcome{0};  // 0 running, 1 finished, 2 recovered
std::atomic<BOOLEAN> g_renderResult{FALSE};
std::atomic<S32> g_renderScale{17};

void RenderWorker() {
  for (;;) {
    void (*body)() = g_renderBody.exchange(nullptr);
    if (body == nullptr) {
      L_CLOCK_Sleep(2);
      continue;
    }
    jmp_buf* pJump = U_CHART_CACHE_pJumpBuffer();
    if (setjmp(*pJump) == 0) {
      body();
      g_renderOutcome = 1;
    } else {
      g_renderOutcome = 2;
    }
  }
}

bool RunOnWorker(void (*body)(), int seconds = 60) {
  static const bool started = [] {
    TaskParams[CHART3DTASK - 1].TParamStartFunction = RenderWorker;
    return L_TASK_Start(CHART3DTASK) == 0;
  }();
  if (!started) return false;
  g_renderOutcome = 0;
  g_renderBody = body;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (g_renderOutcome == 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return g_renderOutcome != 0;
}

void SetUpCharts() { T_CHART_vSetupCharts(0, FALSE); }
void RenderMain() { g_renderResult = T_CHART_bBackgroundRender(g_renderScale, CHART_TYPE_MAIN); }

// The island's middle in Mercator metres.
constexpr POINT kIsle = {chartgen::LEFT + chartgen::ISLE_X, chartgen::BOTTOM + chartgen::ISLE_Y};

namespace {

gtest_graphics::TestBitmap* g_pHighway = nullptr;
WINDOW_SPECIFICATION g_highwayWS{};

void DrawHighway() { T_CHART_vDrawHighwayView(g_pHighway->get(), &g_highwayWS); }

}  // namespace

class BackgroundRender : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    U_CHART_CACHE_vInit();
    // The image toolkit's load buffer and tile caches, as the platform's
    // set-up gives them at start.
    T_CHART_3D_vInitImageToolkit();
    // The chart task's mailbox signals its semaphore, as the start-up binds it.
    L_MBOX_DefineSema(M_CHART, SEMA_MBOX_CHART);
    H_DATABASE_bUpdateEverythingU32(FCID("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_TIMEOUT_NEVER);
    std::string error;
    ASSERT_TRUE(WriteTheCard(&error)) << error;
    H_DATABASE_bUpdateEverythingBoolean(FCID("CSD0"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    L_SEMA_SetPending(SEMA_CHART3D_SETUP);
    T_CHART_vStart();
    T_CHART_vHandleMail(FALSE);
    T_CHART_vFreeAll();
    ASSERT_TRUE(RunOnWorker(SetUpCharts));
    ASSERT_EQ(g_renderOutcome.load(), 1);
    T_CHART_vSetChartsAvailable(TRUE);
    Put("CVEW", CHART_VIEW_PRIORITY);
    Put("SCOR", 0);
    Put("ILAT", kIsle.y);
    Put("ILON", kIsle.x);
    H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 0.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    T_CHART_vHandleMail(FALSE);
    L_SEMA_SetPending(SEMA_MBOX_CHART);
    L_SEMA_SetPending(SEMA_CHART_SLEEP);
  }
  void TearDown() override {
    T_CHART_vSetChartsAvailable(FALSE);
    U_CHART_CACHE_vCloseAllChartFiles();
    PelvarDatabaseTest::TearDown();
  }
  // The card in slot 0.
  virtual bool WriteTheCard(std::string* pError) { return chartgen::WriteCard(m_dir + "/board/mnt/mmc0", pError); }
  // The perspective view over the whole bitmap from 2.6 km north of the
  // island, looking south; whether it was drawn.
  static bool DrawPerspectiveNorthOfTheIsland(gtest_graphics::TestBitmap* pBm) {
    g_pHighway = pBm;
    g_highwayWS = WINDOW_SPECIFICATION{};
    g_highwayWS.currentLayer = BIRDS_EYE_VIEW_PRIORITY;
    g_highwayWS.activeWindow = SPLIT_FULL_WINDOW;
    g_highwayWS.drawWindowType = SPLIT_FULL_WINDOW;
    g_highwayWS.drawWindow = {0, 599, 799, 0};
    Put("SNBS", 18);
    Put("IPFI", 1);
    Put("ILAT", kIsle.y + 2600);
    Put("ILON", kIsle.x);
    H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), 180.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    return RunOnWorker(DrawHighway);
  }
  static void Put(const char (&id)[5], S32 v) {
    H_DATABASE_bUpdateEverythingS32(FCID(id), v, P_NORMAL, D_SIGNED32, nullptr, DB_TIMEOUT_NEVER);
  }
  static CHART_IMAGE* Lookup(S32 scale) {
    POINT centre = kIsle, rel{};
    BOOLEAN covered = FALSE;
    return T_CHART_pGetChartImage(&centre, 0, scale, &rel, &covered, FALSE, "", 0, CHART_TYPE_MAIN);
  }
};

}  // namespace

TEST_F(BackgroundRender, AMainPaneRenderAtScale17IsFoundByALookup) {
  EXPECT_EQ(Lookup(17), nullptr);
  g_renderScale = 17;
  ASSERT_TRUE(RunOnWorker(RenderMain));
  EXPECT_EQ(g_renderOutcome.load(), 1);
  EXPECT_TRUE(g_renderResult.load());
  EXPECT_EQ(T_CHART_eLastRender(), ERR_SUCCESS);
  CHART_IMAGE* p = Lookup(17);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->bRenderComplete);
  EXPECT_EQ(p->Chart_Type, CHART_TYPE_MAIN);
  EXPECT_EQ(p->nChartScale, 17);
  EXPECT_GT(p->nPixelsPerMMM, 0);
  // A second call keeps the image: nothing is drawn anew.
  const U32 changes = T_CHART_u32ImageChanges((S32)(p - T_CHART_pChartImageAt(0)));
  ASSERT_TRUE(RunOnWorker(RenderMain));
  EXPECT_TRUE(g_renderResult.load());
  EXPECT_EQ(T_CHART_u32ImageChanges((S32)(p - T_CHART_pChartImageAt(0))), changes);
  EXPECT_EQ(Lookup(16), nullptr);
}

TEST_F(BackgroundRender, Scale7RendersNothing) {
  g_renderScale = 7;
  ASSERT_TRUE(RunOnWorker(RenderMain));
  EXPECT_FALSE(g_renderResult.load());
  EXPECT_EQ(Lookup(7), nullptr);
  g_renderScale = 17;
}

TEST_F(BackgroundRender, ASettingChangedDuringTheRenderEndsItAtTheNextLayer) {
  // The grid switch reaches the chart task's mailbox before the first
  // layer's checkpoint.
  H_DATABASE_bUpdateEverythingBoolean(FCID("SCLG"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  g_renderScale = 17;
  ASSERT_TRUE(RunOnWorker(RenderMain));
  EXPECT_EQ(g_renderOutcome.load(), 1);
  EXPECT_FALSE(g_renderResult.load());
  EXPECT_EQ(T_CHART_eLastRender(), CHART_RENDER_STOPPED);
  EXPECT_FALSE(T_CHART_bRendering());
  CHART_IMAGE* p = Lookup(17);
  EXPECT_TRUE(p == nullptr || !p->bRenderComplete);
}

TEST_F(BackgroundRender, AnUnansweredPauseAbandonsTheRenderAfter5Seconds) {
  L_SEMA_SetPending(SEMA_CHART_AWAKE);
  L_SEMA_Signal(SEMA_CHART_SLEEP);
  const U64 start = L_CLOCK_qwGetTimeInMillis();
  ASSERT_TRUE(RunOnWorker(RenderMain));
  const U64 took = L_CLOCK_qwGetTimeInMillis() - start;
  EXPECT_FALSE(g_renderResult.load());
  EXPECT_EQ(T_CHART_eLastRender(), CHART_RENDER_STOPPED);
  EXPECT_GE(took, (U64)CHART_PAUSE_WAIT_MS);
}

TEST_F(BackgroundRender, ACardTakenOutUnderTheRenderEndsItThroughTheRecoveryPoint) {
  // The render stops at its first checkpoint for the pause; the card goes
  // while it waits, and the next chart read finds its file closed.
  L_SEMA_SetPending(SEMA_CHART_AWAKE);
  L_SEMA_Signal(SEMA_CHART_SLEEP);
  g_renderOutcome = 0;
  std::thread card([] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (L_SEMA_GetWaitingTaskID(SEMA_CHART_AWAKE) != CHART3DTASK && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    U_CHART_CACHE_vCloseAllChartFiles();
    L_SEMA_Signal(SEMA_CHART_AWAKE);
  });
  ASSERT_TRUE(RunOnWorker(RenderMain));
  card.join();
  EXPECT_FALSE(g_renderResult.load());
  EXPECT_EQ(T_CHART_eLastRender(), CHART_RENDER_STOPPED);
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_CHART_CACHE), 0);
  EXPECT_FALSE(T_CHART_bRendering());
}

TEST_F(BackgroundRender, PhotosOverLandAndWaterBlendWhereTheyLieOnly) {
  g_renderScale = 17;
  ASSERT_TRUE(RunOnWorker(RenderMain));
  CHART_IMAGE* p = Lookup(17);
  ASSERT_NE(p, nullptr);
  const U16* px = reinterpret_cast<const U16*>(p->pBitmap->pBuffer);
  const std::vector<U16> plain(px, px + 1024 * 768);
  // The pixel of a point in the image (rows from the top).
  auto at = [&](S32 x, S32 y) {
    const S64 dx = (((S64)x - 1206000) * p->nPixelsPerMMM) >> 20;
    const S64 dy = (((S64)y - 5704500) * p->nPixelsPerMMM) >> 20;
    return (size_t)(767 - (384 + dy)) * 1024 + (size_t)(512 + dx);
  };
  // "SPOT" not set: the chart keeps 60 %. The chart task hears of "SPCO"
  // once the system runs.
  H_DATABASE_bRegisterForDataWithConditions(FCID("SPCO"), M_CHART, TRUE, FALSE, FALSE);
  H_DATABASE_bUpdateEverythingU32(FCID("SPCO"), SUMMIT_OVERLAY_LAND_AND_WATER, P_NORMAL, D_UNKNOWN, nullptr,
                                  DB_TIMEOUT_NEVER);
  T_CHART_vHandleMail(FALSE);
  L_SEMA_SetPending(SEMA_MBOX_CHART);
  L_MUTEX_LockWait(RES_CHART_IMAGES);
  T_CHART_vInvalidateChartImages();
  L_MUTEX_Unlock(RES_CHART_IMAGES);
  const U32 before = T_CHART_u32PhotosDrawn();
  ASSERT_TRUE(RunOnWorker(RenderMain));
  EXPECT_TRUE(g_renderResult.load());
  EXPECT_GT(T_CHART_u32PhotosDrawn(), before);
  CHART_IMAGE* q = Lookup(17);
  ASSERT_NE(q, nullptr);
  const U16* qx = reinterpret_cast<const U16*>(q->pBitmap->pBuffer);
  // Inside the island's photo (3 km square) the picture changed; far from
  // both photos it did not.
  const size_t inside = at(kIsle.x + 500, kIsle.y + 500), outside = at(kIsle.x - 6000, kIsle.y - 3000);
  EXPECT_NE(qx[inside], plain[inside]);
  EXPECT_EQ(qx[outside], plain[outside]);
}

// Over land the photo lies on the land alone, though the card's depth
// areas come before its land in the layer order: inside the photo's square
// the island's land changed, the shallow water beside it did not.
TEST_F(BackgroundRender, PhotosOverLandLieOnTheLandOnly) {
  g_renderScale = 17;
  ASSERT_TRUE(RunOnWorker(RenderMain));
  CHART_IMAGE* p = Lookup(17);
  ASSERT_NE(p, nullptr);
  const U16* px = reinterpret_cast<const U16*>(p->pBitmap->pBuffer);
  const std::vector<U16> plain(px, px + 1024 * 768);
  auto at = [&](S32 x, S32 y) {
    const S64 dx = (((S64)x - 1206000) * p->nPixelsPerMMM) >> 20;
    const S64 dy = (((S64)y - 5704500) * p->nPixelsPerMMM) >> 20;
    return (size_t)(767 - (384 + dy)) * 1024 + (size_t)(512 + dx);
  };
  H_DATABASE_bRegisterForDataWithConditions(FCID("SPCO"), M_CHART, TRUE, FALSE, FALSE);
  H_DATABASE_bUpdateEverythingU32(FCID("SPCO"), SUMMIT_OVERLAY_LAND, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
  T_CHART_vHandleMail(FALSE);
  L_SEMA_SetPending(SEMA_MBOX_CHART);
  L_MUTEX_LockWait(RES_CHART_IMAGES);
  T_CHART_vInvalidateChartImages();
  L_MUTEX_Unlock(RES_CHART_IMAGES);
  const U32 before = T_CHART_u32PhotosDrawn();
  ASSERT_TRUE(RunOnWorker(RenderMain));
  EXPECT_TRUE(g_renderResult.load());
  EXPECT_GT(T_CHART_u32PhotosDrawn(), before);
  CHART_IMAGE* q = Lookup(17);
  ASSERT_NE(q, nullptr);
  const U16* qx = reinterpret_cast<const U16*>(q->pBitmap->pBuffer);
  for (POINT land : {POINT{kIsle.x + 500, kIsle.y + 500}, POINT{kIsle.x - 300, kIsle.y + 700}}) {
    const size_t i = at(land.x, land.y);
    EXPECT_NE(qx[i], plain[i]) << land.x << "," << land.y;
  }
  // (Without a safety depth the shallow band is not filled: the plain
  // render shows the background there, the one over land the fill of what
  // no area covered, kit colour 15, which the test's missing palette leaves
  // as the number. Either way not a photo's blend.)
  const size_t shallow = at(kIsle.x + 1400, kIsle.y);
  EXPECT_TRUE(qx[shallow] == plain[shallow] || qx[shallow] == PL_COLOUR_UNCHARTED) << qx[shallow];
}

namespace {

MAPCONTEXT2 g_fastMap;
NAV_VIEW_INFO g_fastNVI;
std::vector<U32>* g_pFastSurface = nullptr;
std::atomic<U32> g_fastResult{0};
std::atomic<int> g_fastCalls{0};

void FastRender() {
  T_CHART_vInitializeMapContext(&g_fastMap, 1024, 768);
  POINT centre = kIsle;
  g_fastNVI = NAV_VIEW_INFO{};
  if (T_CHART_eChooseView(CHART_FILETYPE_NV2, 17, &centre, &g_fastMap, &g_fastNVI.ptCenterRel, 6, nullptr, nullptr) !=
      ERR_SUCCESS)
    return;
  gr_InitGC(&g_fastNVI.GrContext, 1024, 768, g_pFastSurface->data());
  gr_ResetRotationContext(&g_fastNVI.RotContext);
  g_fastNVI.CenterOffset = {512, 384};
  ERRORCODE e = T_CHART_eRenderFastMap(&g_fastMap, &g_fastNVI, FALSE);
  int calls = 1;
  for (; e == CHART_RENDER_STOPPED && calls < 100; calls++) e = T_CHART_eRenderFastMap(&g_fastMap, &g_fastNVI, TRUE);
  g_fastCalls = calls;
  g_fastResult = e;
}

}  // namespace

TEST_F(BackgroundRender, TheFastRenderDrawsTheCoastlineOutline) {
  std::vector<U32> surface(1024 * 768 / 2, 0xFFFFFFFFu);
  g_pFastSurface = &surface;
  ASSERT_TRUE(RunOnWorker(FastRender));
  EXPECT_EQ(g_fastResult.load(), ERR_SUCCESS);
  EXPECT_GE(g_fastCalls.load(), 1);
  // Colour 0 lines where the coast and the island's shore run, nothing
  // else: no area is filled.
  const U16* px = reinterpret_cast<const U16*>(surface.data());
  size_t lines = 0, other = 0;
  for (size_t i = 0; i < 1024 * 768; i++) {
    if (px[i] == 0) lines++;
    else if (px[i] != 0xFFFF) other++;
  }
  EXPECT_GT(lines, 200u);
  EXPECT_LT(lines, 20000u);
  EXPECT_EQ(other, 0u);
  // Every line pixel lies on the island's shore (1200 m round its middle,
  // 32 m a pixel at scale 17), on the shore of the island's lake or on the
  // mainland coast (2500 m north of it): none joins one outline to another.
  size_t shore = 0, lake = 0, coast = 0, stray = 0;
  for (S32 row = 0; row < 768; row++)
    for (S32 x = 0; x < 1024; x++) {
      if (px[row * 1024 + x] != 0) continue;
      const double dx = x - 512, dy = (767 - row) - 384;
      const double coastY = (chartgen::COAST_Y - chartgen::ISLE_Y) / 32.0;
      const double lakeX = (chartgen::LAKE_X - chartgen::ISLE_X) / 32.0;
      const double lakeY = (chartgen::LAKE_Y - chartgen::ISLE_Y) / 32.0;
      if (std::fabs(std::hypot(dx, dy) - chartgen::R_LAND / 32.0) <= 4) shore++;
      else if (std::fabs(std::hypot(dx - lakeX, dy - lakeY) - chartgen::R_LAKE / 32.0) <= 3) lake++;
      else if (std::fabs(dy - coastY) <= chartgen::COAST_WOBBLE / 32.0 + 3) coast++;
      else stray++;
    }
  EXPECT_GT(shore, 150u);
  EXPECT_GT(lake, 30u);
  EXPECT_GT(coast, 300u);
  EXPECT_EQ(stray, 0u);
}

// The perspective view north of the island looking south: the island's
// land ahead with its shore line, the mainland's under the boat; every
// coastline pixel lies beside land, none joins one outline to another.
TEST_F(BackgroundRender, ThePerspectiveViewsCoastlinesRunBesideTheLand) {
  gtest_graphics::TestBitmap bm(800, 600);
  ASSERT_TRUE(DrawPerspectiveNorthOfTheIsland(&bm));
  // Without a palette installed a kit colour number is its value.
  const U16* palette = gr_pGetColorPalette();
  const COLOR land = palette != nullptr ? palette[T_CHART_HIGHWAY_LAND] : (COLOR)T_CHART_HIGHWAY_LAND;
  const COLOR shore = palette != nullptr ? palette[T_CHART_HIGHWAY_COAST] : (COLOR)T_CHART_HIGHWAY_COAST;
  ASSERT_NE(land, shore);
  size_t lands = 0, shores = 0, stray = 0;
  for (S32 y = 2; y < 598; y++)
    for (S32 x = 2; x < 798; x++) {
      lands += bm.at(x, y) == land;
      if (bm.at(x, y) != shore) continue;
      shores++;
      // Land within 3 pixels (a box: where a grid line crosses the shore
      // it covers the land straight beside it).
      bool beside = false;
      for (S32 dy = -3; dy <= 3 && !beside; dy++)
        for (S32 dx = -3; dx <= 3 && !beside; dx++)
          beside = bm.at(std::clamp(x + dx, 0, 799), std::clamp(y + dy, 0, 599)) == land;
      stray += !beside;
    }
  EXPECT_GT(lands, 5000u);
  EXPECT_GT(shores, 300u);
  EXPECT_EQ(stray, 0u);
}

namespace {

// The generator's second card: its island holds a lake, and the island's
// land and its coastline are each one feature of several contours.
class LakeIsle : public BackgroundRender {
 protected:
  bool WriteTheCard(std::string* pError) override {
    return chartgen::WriteLakeIsleCard(m_dir + "/board/mnt/mmc0", pError);
  }
};

}  // namespace

// The fast render draws every string of the coastline: both halves of the
// island's shore (the second string goes on with the first's contour) and
// the lake's shore (a new contour), every pixel on one of them.
TEST_F(LakeIsle, TheFastRenderDrawsEveryContourOfAFeature) {
  std::vector<U32> surface(1024 * 768 / 2, 0xFFFFFFFFu);
  g_pFastSurface = &surface;
  ASSERT_TRUE(RunOnWorker(FastRender));
  EXPECT_EQ(g_fastResult.load(), ERR_SUCCESS);
  const U16* px = reinterpret_cast<const U16*>(surface.data());
  // Line pixels by outline and by eighth of the circle (32 m a pixel).
  size_t shore[8] = {}, lake[8] = {}, stray = 0;
  for (S32 row = 0; row < 768; row++)
    for (S32 x = 0; x < 1024; x++) {
      if (px[row * 1024 + x] != 0) continue;
      const double dx = x - 512, dy = (767 - row) - 384, r = std::hypot(dx, dy);
      const int eighth = (int)std::floor((std::atan2(dy, dx) + M_PI) / (M_PI / 4)) & 7;
      if (std::fabs(r - chartgen::R_LAND / 32.0) <= 4) shore[eighth]++;
      else if (std::fabs(r - chartgen::R_ISLE_LAKE / 32.0) <= 4) lake[eighth]++;
      else stray++;
    }
  for (int k = 0; k < 8; k++) {
    EXPECT_GE(shore[k], 15u) << "eighth " << k;
    EXPECT_GE(lake[k], 5u) << "eighth " << k;
  }
  EXPECT_EQ(stray, 0u);
}

// The perspective view north of the island looking south: straight ahead
// the column crosses water, the island's land, its lake, land again and
// water beyond (one fill of both contours, even-odd), and four shores.
TEST_F(LakeIsle, ThePerspectiveViewKeepsTheLakeInTheIsland) {
  gtest_graphics::TestBitmap bm(800, 600);
  ASSERT_TRUE(DrawPerspectiveNorthOfTheIsland(&bm));
  const U16* palette = gr_pGetColorPalette();
  const COLOR land = palette != nullptr ? palette[T_CHART_HIGHWAY_LAND] : (COLOR)T_CHART_HIGHWAY_LAND;
  const COLOR shore = palette != nullptr ? palette[T_CHART_HIGHWAY_COAST] : (COLOR)T_CHART_HIGHWAY_COAST;
  const COLOR water = gCOLOR_pcolColorTable[T_CHART_HIGHWAY_WATER_ENTRY];
  ASSERT_NE(land, water);
  ASSERT_NE(shore, water);
  ASSERT_NE(land, shore);
  // Along the middle column: runs of land between water (other colours,
  // a grid line or a shore, neither end nor start one) and runs of shore.
  int lands = 0, shores = 0, waters = 0;
  COLOR last = water, lastPixel = 0;
  std::string column;
  for (S32 y = 0; y < 600; y++) {
    const COLOR c = bm.at(400, y);
    column += c == land ? 'L' : c == water ? '.' : c == shore ? 'S' : 'o';
    if (c == shore && lastPixel != shore) shores++;
    lastPixel = c;
    if (c != land && c != water) continue;
    if (c == land && last != land) lands++;
    if (c == water && last != water) waters++;
    last = c;
  }
  EXPECT_EQ(lands, 2) << column;
  EXPECT_GE(waters, 2) << column;
  EXPECT_EQ(shores, 4) << column;
}

namespace {

void HandleMail() { T_CHART_vHandleMail(FALSE); }

FOURCHARID fcidOf(const char* s) {
  return (U32)(U8)s[0] | ((U32)(U8)s[1] << 8) | ((U32)(U8)s[2] << 16) | ((U32)(U8)s[3] << 24);
}

// The lake's middle in Mercator metres.
POINT LakeMiddle() {
  const POSITION pos{lakegen::CENTRE_LAT, lakegen::CENTRE_LON};
  POINT mm{};
  nv_DegrToMeter(&pos, &mm);
  return mm;
}

// The image of a path text and transparency at the lake's middle, scale 17.
CHART_IMAGE* LookupPath(const char* path, U8 transparency) {
  POINT centre = LakeMiddle(), rel{};
  BOOLEAN covered = FALSE;
  return T_CHART_pGetChartImage(&centre, 0, 17, &rel, &covered, FALSE, path, transparency, CHART_TYPE_MAIN);
}

}  // namespace

// The generator's lake card in slot 1 (inside the chart card's outer map in
// slot 0), the boat at the lake's middle: its lake as the base chart and again in the depth-map folder
// "RQ1/" as the overlay, "CALT" 50: one render call draws
// the overlay, the base and their composite, each found by its path id;
// where the overlay's land lies (the key colour) the composite shows the
// base, elsewhere the blend at alpha 127.
TEST_F(BackgroundRender, ADepthMapOverlayOverTheLakeChartIsDrawnAsAComposite) {
  std::string error;
  for (const char* folder : {"", "RQ1/"}) {
    lakegen::Set set;
    set.folder = folder;
    ASSERT_TRUE(lakegen::WriteSet(m_dir + "/board/mnt/mmc1", set, &error)) << error;
  }
  // The chart card in slot 0 goes out and in again, then the lake card
  // comes into slot 1.
  for (const char* id : {"CSD0", "CSD1"})
    H_DATABASE_bRegisterForDataWithConditions(fcidOf(id), M_CHART, TRUE, FALSE, FALSE);
  for (const auto& [id, v] : {std::pair<const char*, U32>{"CSD0", 0}, {"CSD0", 1}, {"CSD1", 1}}) {
    H_DATABASE_bUpdateEverythingU32(fcidOf(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    ASSERT_TRUE(RunOnWorker(HandleMail));
  }
  ASSERT_EQ(T_CHART_vGetDepthweaveMask(1), 2u);
  ASSERT_TRUE(U_CHART_GENERIC_bIsChartCardOpen());
  // Base layer 0 (the base chart), overlay layer 3 ("RQ1/"), "CALT" 50.
  auto put = [](const char(&id)[5], U32 v) {
    H_DATABASE_bUpdateEverythingU32(FCID(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_TIMEOUT_NEVER);
    return RunOnWorker(HandleMail);
  };
  ASSERT_TRUE(put("CALT", 49) && put("CALT", 50) && put("CCAB", 2) && put("CCAB", 0) && put("CCAO", 3));
  char path[24];
  U8 alpha = 0;
  T_CHART_vImagePathForPane(FALSE, path, sizeof path, &alpha);
  ASSERT_STREQ(path, "11A1O");
  ASSERT_EQ(alpha, 127);
  T_CHART_vSetChartsAvailable(TRUE);
  // The boat at the lake's middle.
  Put("ILAT", LakeMiddle().y);
  Put("ILON", LakeMiddle().x);
  g_renderScale = 17;
  ASSERT_TRUE(RunOnWorker(RenderMain));
  EXPECT_TRUE(g_renderResult.load());
  const CHART_IMAGE* composite = LookupPath("11A1O", 127);
  const CHART_IMAGE* overlay = LookupPath("1A1", 127);
  const CHART_IMAGE* base = LookupPath("1", 0);
  ASSERT_NE(composite, nullptr);
  ASSERT_NE(overlay, nullptr);
  ASSERT_NE(base, nullptr);
  EXPECT_TRUE(composite->bRenderComplete);
  const U16* o = reinterpret_cast<const U16*>(overlay->pBitmap->pBuffer);
  const U16* b = reinterpret_cast<const U16*>(base->pBitmap->pBuffer);
  const U16* c = reinterpret_cast<const U16*>(composite->pBitmap->pBuffer);
  int keyed = 0, blended = 0, wrong = 0;
  for (U32 i = 0; i < 1024u * 768u; i++) {
    U16 want = b[i];
    if (o[i] == 0xF81F) {
      keyed++;
    } else {
      blended++;
      T_CHART_vCompositePixels(&o[i], &b[i], &want, 1, 127);
    }
    wrong += c[i] != want;
  }
  EXPECT_GT(keyed, 100) << "no land in the overlay";
  EXPECT_GT(blended, 100) << "no water in the overlay";
  EXPECT_EQ(wrong, 0);
  // The next call finds the composite: nothing is drawn anew.
  const U32 changes = T_CHART_u32ImageChanges((S32)(composite - T_CHART_pChartImageAt(0)));
  ASSERT_TRUE(RunOnWorker(RenderMain));
  EXPECT_TRUE(g_renderResult.load());
  EXPECT_EQ(T_CHART_u32ImageChanges((S32)(composite - T_CHART_pChartImageAt(0))), changes);
  U_CHART_GENERIC_vChartCardClose();
}
