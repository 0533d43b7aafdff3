// The chart image cache and the chart memory arena: least-recently-used
// reuse, which images a lookup may return, covering and fallback, the
// placing of an image into a view, and the arena's carving with its
// alignment and its two ways of running out, and its pages given back.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "chart/t_chart.h"
#include "chart/t_chart_image.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_pixel_access.h"
#include "pelvar_test.h"

namespace {

// Map pixels equal Mercator metres: a map of 1,000,000 metres with the same
// resolution, at zoom 0, its view's lower-left at the origin.
MAPCONTEXT2 IdentityMap() {
  MAPCONTEXT2 m{};
  m.sMapHeader.slRightInMercatorMeters = 1000000;
  m.sMapHeader.slTopInMercatorMeters = 1000000;
  m.sMapHeader.slResolutionX = 1000000;
  m.sMapHeader.slResolutionY = 1000000;
  return m;
}

const POINT kCentre{50000, 60000};

struct Drawn {
  S32 rotation = 0;
  S32 scale = 12;
  const char* path = "";
  U8 transparency = 0;
  U8 type = CHART_TYPE_MAIN;
  BOOLEAN complete = TRUE;
  S32 suitability = 1;
  POINT centre = kCentre;  // the centre it was drawn around
};

// Takes an image for drawing and gives it what a finished render records.
CHART_IMAGE* Draw(const Drawn& d) {
  CHART_IMAGE* p = T_CHART_pGetUnusedChartImage();
  if (p == nullptr) return nullptr;
  p->MapContext = IdentityMap();
  p->ptCenterRel = d.centre;
  gr_SetRotationAngle(&p->RotContext, d.rotation);
  p->nChartRotation = d.rotation;
  strcpy(p->PathID, d.path);
  p->DepthweaveTransparency = d.transparency;
  p->Chart_Type = d.type;
  p->bRenderComplete = d.complete;
  p->nSuitability = d.suitability;
  p->bChartView = TRUE;
  p->nChartScale = d.scale;
  return p;
}

struct Ask {
  POINT centre = kCentre;
  S32 rotation = 0;
  S32 scale = 12;
  BOOLEAN offset = FALSE;
  const char* path = "";
  U8 transparency = 0;
  U8 type = CHART_TYPE_MAIN;
};

CHART_IMAGE* Find(const Ask& a, BOOLEAN* pbCovered = nullptr, POINT* pptRel = nullptr) {
  POINT centre = a.centre, rel{-1, -1};
  BOOLEAN covered = 2;
  CHART_IMAGE* p = T_CHART_pGetChartImage(&centre, a.rotation, a.scale, &rel, &covered, a.offset, a.path,
                                          a.transparency, a.type);
  if (pbCovered) *pbCovered = covered;
  if (pptRel) *pptRel = rel;
  return p;
}

class ChartImages : public ::testing::Test {
 protected:
  void SetUp() override {
    m_base = pelvar_test_base();
    T_CHART_vFreeAll();
    T_CHART_vSetBorderPixels(0, 0, 0, 0);
  }
  std::string m_base;
};

}  // namespace

TEST_F(ChartImages, TheLeastRecentlyFoundOrDrawnImageIsReusedFirst) {
  std::vector<CHART_IMAGE*> images;
  for (S32 i = 0; i < CHART_IMAGE_COUNT; i++) {
    Drawn d;
    d.scale = 10 + i;  // each image answers only its own scale
    images.push_back(Draw(d));
    ASSERT_NE(images.back(), nullptr);
  }
  for (S32 i = 0; i < CHART_IMAGE_COUNT; i++)
    for (S32 j = 0; j < i; j++) ASSERT_NE(images[i], images[j]) << "distinct images";
  Ask a;
  a.scale = 10;
  EXPECT_EQ(Find(a), images[0]) << "found: now the newest";
  CHART_IMAGE* p = T_CHART_pGetUnusedChartImage();
  EXPECT_EQ(p, images[1]) << "the next drawing takes the least recently used";
  EXPECT_EQ(p->nChartScale, CHART_IMAGE_SCALE_IN_PROGRESS);
  EXPECT_EQ(p->nChartRotation, CHART_IMAGE_ROTATION_IN_PROGRESS);
  a.scale = 11;
  EXPECT_EQ(Find(a), nullptr) << "an image being drawn is not found";
  EXPECT_EQ(T_CHART_pGetUnusedChartImage(), images[2]);
  // A returned image is the next one taken.
  T_CHART_vReturnUnusedChartImage(images[7]);
  a.scale = 17;
  EXPECT_EQ(Find(a), nullptr);
  EXPECT_EQ(T_CHART_pGetUnusedChartImage(), images[7]);
}

TEST_F(ChartImages, ALookupReturnsOnlyAnImageDrawnForTheSamePaneLayersAndScale) {
  Drawn d;
  d.path = "P1";
  d.transparency = 40;
  d.type = CHART_TYPE_LEFT;
  d.rotation = 350;
  CHART_IMAGE* drawn = Draw(d);
  struct Case {
    const char* what;
    Ask ask;
    bool found;
  } cases[] = {
      {"the same", {kCentre, 350, 12, FALSE, "P1", 40, CHART_TYPE_LEFT}, true},
      {"another pane", {kCentre, 350, 12, FALSE, "P1", 40, CHART_TYPE_MAIN}, false},
      {"another transparency", {kCentre, 350, 12, FALSE, "P1", 0, CHART_TYPE_LEFT}, false},
      {"another path", {kCentre, 350, 12, FALSE, "P2", 40, CHART_TYPE_LEFT}, false},
      {"no path", {kCentre, 350, 12, FALSE, nullptr, 40, CHART_TYPE_LEFT}, false},
      {"a path that only begins the same", {kCentre, 350, 12, FALSE, "P1X", 40, CHART_TYPE_LEFT}, false},
      {"another scale", {kCentre, 350, 13, FALSE, "P1", 40, CHART_TYPE_LEFT}, false},
      {"20 degrees away with a vessel offset (over north)", {kCentre, 10, 12, TRUE, "P1", 40, CHART_TYPE_LEFT}, true},
      {"21 degrees away with a vessel offset", {kCentre, 11, 12, TRUE, "P1", 40, CHART_TYPE_LEFT}, false},
      {"21 degrees away without an offset", {kCentre, 11, 12, FALSE, "P1", 40, CHART_TYPE_LEFT}, true},
      {"the centre beyond the image", {{kCentre.x + 600, kCentre.y}, 350, 12, FALSE, "P1", 40, CHART_TYPE_LEFT}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(Find(c.ask), c.found ? drawn : nullptr) << c.what;
  drawn->bChartView = FALSE;
  EXPECT_EQ(Find(cases[0].ask), nullptr) << "an image never drawn for a view";
}

TEST_F(ChartImages, AnImageOfAMapWithExtremeHeaderValuesIsSkippedWithoutOverflow) {
  // The map context of an image comes from a card's map header: whatever it
  // holds, the lookup's arithmetic stays defined (the sanitizers watch) and
  // a centre that lands nowhere near the bitmap finds nothing.
  struct Case {
    const char* what;
    S32 left, right, bottom, top, resX, resY, scaling;
    POINT centre;
  } cases[] = {
      {"a one-metre map of the largest resolution, far zoomed in", 0, 1, 0, 1, INT32_MAX, INT32_MAX, -31, {40000000, 40000000}},
      {"the lowest zoom scaling", 0, 1, 0, 1, INT32_MAX, INT32_MAX, INT32_MIN, {30000000, -30000000}},
      {"a centre at the ends of the plane", INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, -20, {INT32_MAX, INT32_MIN}},
      {"negative resolutions", 0, 1, 0, 1, INT32_MIN, INT32_MIN, -31, {40000000, 40000000}},
  };
  for (const Case& c : cases) {
    T_CHART_vFreeAll();
    CHART_IMAGE* p = Draw(Drawn());
    ASSERT_NE(p, nullptr);
    MAPHEADER2& h = p->MapContext.sMapHeader;
    h.slLeftInMercatorMeters = c.left;
    h.slRightInMercatorMeters = c.right;
    h.slBottomInMercatorMeters = c.bottom;
    h.slTopInMercatorMeters = c.top;
    h.slResolutionX = c.resX;
    h.slResolutionY = c.resY;
    p->MapContext.sMapZoom.iScaling = c.scaling;
    p->ptCenterRel = POINT{0, 0};
    Ask a;
    a.centre = c.centre;
    EXPECT_EQ(Find(a), nullptr) << c.what;
  }
}

TEST_F(ChartImages, ACoveringImageWinsOverAFallbackAndTheMarginsDecideWhichIsWhich) {
  T_CHART_vSetBorderPixels(100, 100, 80, 80);
  Drawn covering;
  covering.centre = {kCentre.x, kCentre.y};
  CHART_IMAGE* pCovering = Draw(covering);
  Drawn edge;  // the wanted centre lies 462 pixels right of this image's middle: 50 into its right margin
  edge.centre = {kCentre.x - 462, kCentre.y};
  CHART_IMAGE* pEdge = Draw(edge);
  BOOLEAN covered;
  POINT rel;
  Ask a;
  EXPECT_EQ(Find(a, &covered, &rel), pCovering) << "older, but covering";
  EXPECT_TRUE(covered);
  EXPECT_EQ(rel.x, 512);
  EXPECT_EQ(rel.y, 384);
  T_CHART_vReturnUnusedChartImage(pCovering);
  EXPECT_EQ(Find(a, &covered, &rel), pEdge);
  EXPECT_FALSE(covered) << "a fallback";
  EXPECT_EQ(rel.x, 974);
  // A fallback whose measure reaches the bound is no fallback.
  T_CHART_vSetBorderPixels(4600, 100, 80, 80);
  EXPECT_EQ(Find(a, &covered), nullptr);
  EXPECT_FALSE(covered);
  // Nothing in use: covered and no image.
  T_CHART_vReturnUnusedChartImage(pEdge);
  EXPECT_EQ(Find(a, &covered), nullptr);
  EXPECT_TRUE(covered);
}

TEST_F(ChartImages, AmongCoveringImagesACompleteBetterOneIsChosen) {
  Drawn d;
  d.suitability = 5;
  d.rotation = 0;
  CHART_IMAGE* best = Draw(d);
  d.suitability = 9;
  d.complete = FALSE;
  Draw(d);  // newer and better, but not complete
  d.suitability = 3;
  d.complete = TRUE;
  Draw(d);  // newer, complete, worse
  EXPECT_EQ(Find(Ask()), best) << "walked newest first: the complete one of greater suitability replaces the first";
  // Equal suitability: the one turned less far from the wanted rotation.
  T_CHART_vFreeAll();
  Drawn r;
  r.rotation = 2;
  CHART_IMAGE* nearer = Draw(r);
  r.rotation = 8;
  Draw(r);  // newer, found first, turned further
  EXPECT_EQ(Find(Ask()), nearer);
}

TEST_F(ChartImages, PlacingAnImageFillsWhatLiesBeyondItWithTheChartBackground) {
  const COLOR background = 0xF81F;
  COLOR_vSetColorTableSection(100, 1, &background);
  CHART_IMAGE* img = Draw(Drawn());
  // The image's pixel (x, y) holds a value made of its position.
  for (S32 y = 0; y < CHART_IMAGE_HEIGHT; y++)
    for (S32 x = 0; x < CHART_IMAGE_WIDTH; x++)
      g_raster::pu16Pixels(img->pBitmap)[(CHART_IMAGE_HEIGHT - 1 - y) * CHART_IMAGE_WIDTH + x] = (U16)((x * 3 + y * 7) & 0x7FFF);
  std::vector<U16> pixels(800 * 600, 0);
  BITMAP* view = G_BUFFERS_pCreateBitmap(800, 600, nullptr, pixels.data());
  auto at = [&](S32 x, S32 y) { return pixels[(599 - y) * 800 + x]; };
  auto expected = [](S32 x, S32 y) { return (U16)((x * 3 + y * 7) & 0x7FFF); };
  struct Case {
    POINT src;
    S32 leftStrip, bottomStrip, rightStrip, topStrip;
  } cases[] = {
      {{-10, -20}, 10, 20, 0, 0},
      {{300, 200}, 0, 0, 76, 32},  // the window reaches 1100 x 800
      {{0, 0}, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    T_CHART_vPlaceChartImage(view, POINT{0, 0}, img, c.src, 800, 600);
    for (S32 y = 0; y < 600; y += 7)
      for (S32 x = 0; x < 800; x += 5) {
        const bool beyond = x < c.leftStrip || y < c.bottomStrip || x >= 800 - c.rightStrip || y >= 600 - c.topStrip;
        ASSERT_EQ(at(x, y), beyond ? background : expected(c.src.x + x, c.src.y + y))
            << "source " << c.src.x << "," << c.src.y << " view pixel " << x << "," << y;
      }
    EXPECT_EQ(at(c.leftStrip, c.bottomStrip), expected(c.src.x + c.leftStrip, c.src.y + c.bottomStrip));
    if (c.leftStrip) {
      EXPECT_EQ(at(c.leftStrip - 1, 300), background);
    }
    if (c.rightStrip) {
      EXPECT_EQ(at(800 - c.rightStrip, 300), background);
    }
    if (c.rightStrip) {
      EXPECT_EQ(at(799 - c.rightStrip, 300), expected(c.src.x + 799 - c.rightStrip, c.src.y + 300));
    }
  }
  T_CHART_vPlaceChartImage(view, POINT{0, 0}, img, POINT{5000, 0}, 800, 600);
  EXPECT_EQ(at(0, 0), background);
  EXPECT_EQ(at(799, 599), background);
  view->pBuffer = nullptr;
  G_BUFFERS_vFreeBitmap(view);
}

TEST_F(ChartImages, AViewIsFilledFromTheImageOfItsPaneOnlyWhileChartsAreLoaded) {
  const COLOR background = 0xF81F;
  COLOR_vSetColorTableSection(100, 1, &background);
  CHART_IMAGE* img = Draw(Drawn{.rotation = 10, .complete = FALSE});
  img->nPixelsPerMMM = 12345;
  img->MapContext.sChartView.iScaling = -1;  // drawn beyond the map's own resolution
  for (S32 y = 0; y < CHART_IMAGE_HEIGHT; y++)
    for (S32 x = 0; x < CHART_IMAGE_WIDTH; x++)
      g_raster::pu16Pixels(img->pBitmap)[(CHART_IMAGE_HEIGHT - 1 - y) * CHART_IMAGE_WIDTH + x] = (U16)((x * 3 + y * 7) & 0x7FFF);
  auto expected = [](S64 x, S64 y) { return (U16)((x * 3 + y * 7) & 0x7FFF); };
  std::vector<U16> pixels(800 * 600, 0x1234);
  BITMAP* view = G_BUFFERS_pCreateBitmap(800, 600, nullptr, pixels.data());
  auto at = [&](S32 x, S32 y) { return pixels[(599 - y) * 800 + x]; };

  // A 400 x 300 window at (100, 50), the chart's centre at its middle; asked
  // without a vessel offset, so an image turned 10 degrees serves.
  auto ask = [&] {
    NAV_VIEW_INFO nvi{};
    nvi.pBitmap = view;
    nvi.ptOffsetCenterMM = kCentre;
    nvi.nChartScale = 12;
    nvi.nWindowWidth = 400;
    nvi.nWindowHeight = 300;
    nvi.CenterOffset = {200, 150};
    return nvi;
  };
  BOOLEAN overzoom = 2, covered = 2, complete = 2;
  T_CHART_vSetChartsAvailable(FALSE);
  NAV_VIEW_INFO nvi = ask();
  EXPECT_FALSE(T_CHART_bRenderingAvailable(&nvi, 100, 50, &overzoom, &covered, &complete, FALSE, FALSE));
  EXPECT_EQ(at(300, 200), 0x1234) << "nothing is placed while the charts are reloaded";

  T_CHART_vSetChartsAvailable(TRUE);
  EXPECT_FALSE(T_CHART_bRenderingAvailable(&nvi, 100, 50, &overzoom, &covered, &complete, FALSE, TRUE))
      << "the left pane of the chart + chart view never gets the main pane's image";
  ASSERT_TRUE(T_CHART_bRenderingAvailable(&nvi, 100, 50, &overzoom, &covered, &complete, FALSE, FALSE));
  EXPECT_EQ(nvi.nChartRotation, 10);
  EXPECT_EQ(nvi.nPixelsPerMMM, 12345);
  EXPECT_EQ(nvi.RotContext.IntCosAngle, img->RotContext.IntCosAngle);
  EXPECT_TRUE(overzoom);
  EXPECT_FALSE(complete);
  EXPECT_TRUE(covered);
  POINT rel{};
  Find(Ask{.rotation = 10}, nullptr, &rel);
  EXPECT_EQ(nvi.ptCenterRel.x, rel.x);
  EXPECT_EQ(nvi.ptCenterRel.y, rel.y);
  const S64 sx = 100 + rel.x - 200, sy = 50 + rel.y - 150;
  for (S32 y = 0; y < 300; y += 3)
    for (S32 x = 0; x < 400; x += 3) {
      const S64 ix = sx + x, iy = sy + y;
      const bool inside = ix >= 0 && iy >= 0 && ix < CHART_IMAGE_WIDTH && iy < CHART_IMAGE_HEIGHT;
      ASSERT_EQ(at(100 + x, 50 + y), inside ? expected(ix, iy) : background) << "window pixel " << x << "," << y;
    }
  EXPECT_EQ(at(99, 200), 0x1234) << "nothing outside the window is touched";
  EXPECT_EQ(at(500, 200), 0x1234);
  EXPECT_EQ(at(300, 350), 0x1234);

  // A changed track or chart offset makes both panes rebuild their frames.
  T_CHART_pBitmapState(FALSE)->bInvalidateSavedBitmap = FALSE;
  T_CHART_pBitmapState(TRUE)->bInvalidateSavedBitmap = FALSE;
  T_CHART_vReRenderAll();
  EXPECT_TRUE(T_CHART_pBitmapState(FALSE)->bInvalidateSavedBitmap);
  EXPECT_TRUE(T_CHART_pBitmapState(TRUE)->bInvalidateSavedBitmap);
  view->pBuffer = nullptr;
  G_BUFFERS_vFreeBitmap(view);
}

TEST_F(ChartImages, ChartDataIsCarvedFromTheTopAlignedAndEachImageSlotItReachesCostsAnImage) {
  // Ten images of the screen's panes over the arena's foot; the slots above
  // them are the chart data's alone.
  EXPECT_EQ(T_CHART_nChartImageCount(), 10);
  ASSERT_LT(CHART_IMAGE_COUNT, CHART_ARENA_SLOTS);
  U8* top = reinterpret_cast<U8*>(T_CHART_vpAlloc()) + CHART_ARENA_BYTES;
  const U32 above = (CHART_ARENA_SLOTS - CHART_IMAGE_COUNT) * CHART_IMAGE_SLOT_BYTES;
  U8* p = T_CHART_pvMalloc(above - CHART_IMAGE_SLOT_BYTES);
  EXPECT_EQ(p, top - (above - CHART_IMAGE_SLOT_BYTES));
  EXPECT_EQ(T_CHART_nChartImageCount(), CHART_IMAGE_COUNT) << "the slots above the images take chart data freely";
  p = T_CHART_pvMalloc(CHART_IMAGE_SLOT_BYTES);
  EXPECT_EQ(T_CHART_nChartImageCount(), CHART_IMAGE_COUNT) << "the slot just above the images";
  // Odd sizes still give blocks that hold doubles.
  for (U32 n : {1u, 13u, 7u, 100u, 3u}) {
    U8* q = T_CHART_pvMalloc(n);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 8, 0u) << n;
    EXPECT_LE(q + n, p) << "below the previous block";
    double* d = reinterpret_cast<double*>(q);
    *d = 1.5 * n;
    EXPECT_EQ(*d, 1.5 * n);
    p = q;
  }
  EXPECT_EQ(T_CHART_nChartImageCount(), CHART_IMAGE_COUNT - 1) << "the small blocks reached into the top image's slot";
  // All the images left can be drawn; the next drawing reuses the first.
  CHART_IMAGE* first = Draw(Drawn());
  for (int i = 1; i < CHART_IMAGE_COUNT - 1; i++) Draw(Drawn());
  EXPECT_EQ(Draw(Drawn()), first);
  T_CHART_vFreeAll();
  EXPECT_EQ(T_CHART_nChartImageCount(), CHART_IMAGE_COUNT);
  EXPECT_EQ(T_CHART_pvMalloc(8), top - 8);
}

TEST_F(ChartImages, SizesFromCardsGetNoRoomWhereFixedSizesAreFatal) {
  // Card sizes: never fewer than one image slot.
  EXPECT_EQ(T_CHART_pvMallocFromCard(CHART_ARENA_BYTES), nullptr);
  EXPECT_EQ(T_CHART_pvMallocFromCard(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(T_CHART_pvMallocFromCard(CHART_ARENA_BYTES - CHART_IMAGE_SLOT_BYTES + 1), nullptr);
  EXPECT_EQ(T_CHART_nChartImageCount(), CHART_IMAGE_COUNT) << "a refusal changes nothing";
  U8* p = T_CHART_pvMallocFromCard(CHART_ARENA_BYTES - CHART_IMAGE_SLOT_BYTES);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(T_CHART_nChartImageCount(), 1);
  EXPECT_EQ(T_CHART_pvMallocFromCard(1), nullptr);
  EXPECT_NE(T_CHART_pGetUnusedChartImage(), nullptr) << "one image to draw into";
  // A fixed size as large as the free space below the position is fatal.
  EXPECT_EXIT(T_CHART_pvMalloc(CHART_IMAGE_SLOT_BYTES), ::testing::ExitedWithCode(10), "");
  EXPECT_NE(pelvar_test_read(m_base + "/FATAL.LOG").find("T_CHART_pvMalloc failed."), std::string::npos);
  T_CHART_vFreeAll();
  EXPECT_EXIT(T_CHART_pvMalloc(CHART_ARENA_BYTES), ::testing::ExitedWithCode(10), "");
  EXPECT_NE(T_CHART_pvMalloc(CHART_ARENA_BYTES - 8), nullptr);
  EXPECT_EQ(T_CHART_nChartImageCount(), 0);
  EXPECT_EQ(T_CHART_pGetUnusedChartImage(), nullptr) << "no image at all is answered, not drawn over";
}

TEST_F(ChartImages, FreeingTheChartsGivesTheArenasPagesBackToTheSystem) {
  // Every image drawn over and chart data stored at the top: all their
  // pages are the process's.
  for (S32 i = 0; i < CHART_IMAGE_COUNT; i++) {
    CHART_IMAGE* p = Draw(Drawn());
    ASSERT_NE(p, nullptr);
    memset(p->pBitmap->pBuffer, 0x5A, CHART_IMAGE_SLOT_BYTES);
  }
  U8* data = T_CHART_pvMalloc(CHART_IMAGE_SLOT_BYTES);
  memset(data, 0xA5, CHART_IMAGE_SLOT_BYTES);
  U8* arena = reinterpret_cast<U8*>(T_CHART_vpAlloc());
  EXPECT_EQ(pelvar_test_resident_pages(arena, CHART_IMAGE_COUNT * CHART_IMAGE_SLOT_BYTES),
            CHART_IMAGE_COUNT * CHART_IMAGE_SLOT_BYTES / 4096);
  EXPECT_EQ(pelvar_test_resident_pages(data, CHART_IMAGE_SLOT_BYTES), CHART_IMAGE_SLOT_BYTES / 4096);
  T_CHART_vFreeAll();
  EXPECT_EQ(pelvar_test_resident_pages(arena, CHART_ARENA_BYTES), 0u) << "a card taken out keeps nothing resident";
  // Drawn again, an image starts from zeros, not from what it held.
  CHART_IMAGE* p = Draw(Drawn());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<const U8*>(p->pBitmap->pBuffer)[4096 * 3 + 17], 0);
}

TEST(ChartImageRotation, DifferenceWrapsAroundNorth) {
  struct Case {
    S32 a, b, diff;
  } cases[] = {{0, 0, 0}, {10, 350, 20}, {350, 10, 20}, {0, 180, 180}, {90, 271, 179}, {359, 0, 1}, {-5, 0, 5}, {720, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(T_CHART_nAbsRotationDiff(c.a, c.b), c.diff) << c.a << " " << c.b;
}
