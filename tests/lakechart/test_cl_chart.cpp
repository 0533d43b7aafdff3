// The lake chart instance and the first steps of a render: the rotation
// from the grid convergence (judged by GeoConvert), the UTM scale written
// back, the square bitmap of the view's diagonal and the heap it needs, an
// abort, the pixel of a position, and a folder the instance cannot follow.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "lake_fixture.h"
#include "lakechart/cl_dbio.h"
#include "lakechart/cl_utm.h"

namespace {

class Instance : public LakeFixture {
 protected:
  void SetUp() override {
    LakeFixture::SetUp();
    WriteSet();
    m_h = ClCreateInstance(m_card.c_str());
    ASSERT_NE(m_h, nullptr);
  }
  void TearDown() override {
    if (m_h != nullptr) ClDestroyInstance(m_h);
    LakeFixture::TearDown();
  }
  ClError Render(double lat, double lon, bool northUp, int heading, int w = 64, int h = 48,
                 ClAbortCallback abort = nullptr) {
    m_px.assign((size_t)w * h, 0xEE);
    m_bitmap = ClBitmap{w, h, m_px.data()};
    m_params = ClRenderChartParams{};
    m_params.dblLatitude = lat, m_params.dblLongitude = lon, m_params.dblScale = 10.0;
    m_params.bIsNorthUp = northUp ? 1 : 0, m_params.iHeadingRotation = heading;
    m_params.iWantDepthColors = 4, m_params.iWantContourLines = 1;
    return ClRenderChart(m_h, &m_params, &m_bitmap, abort, 77);
  }
  ClInstanceHandle m_h = nullptr;
  std::vector<U8> m_px;
  ClBitmap m_bitmap{};
  ClRenderChartParams m_params{};
};

// GeoConvert's meridian convergence of a point in zone 32, degrees.
double Gamma(double lat, double lon) {
  char cmd[128];
  snprintf(cmd, sizeof cmd, "echo %.9f %.9f | GeoConvert -c -z 32 -p 6", lat, lon);
  std::string out;
  double g = NAN;
  if (pelvar_test_run(cmd, &out) == 0) sscanf(out.c_str(), "%lf", &g);
  return g;
}

}  // namespace

TEST_F(Instance, TheRotationIsTheHeadingLessTheConvergence) {
  struct Case {
    double lat, lon;
    bool northUp;
    int heading, rotation;
  } cases[] = {
      {lakegen::CENTRE_LAT, 9.0, true, 0, 0},  // the zone's central meridian
      {lakegen::CENTRE_LAT, 9.0, false, 45, 45},
      {lakegen::CENTRE_LAT, lakegen::CENTRE_LON, true, 0, 359},
      {lakegen::CENTRE_LAT, lakegen::CENTRE_LON, false, 0, 359},
      {75, 21.8, false, 10, 358},  // convergence 12
      {75, 21.8, true, 10, 348},
      {75, 21.8, false, 370, 358},
      {lakegen::CENTRE_LAT, 5.0, true, 0, 3},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Render(c.lat, c.lon, c.northUp, c.heading), clError_Success) << c.lat << " " << c.lon;
    const ClRenderChartParams* kept = ClLastRender(m_h);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->iHeadingRotation, c.rotation) << c.lat << " " << c.lon << " " << c.heading;
    if (c.northUp) {
      const double g = Gamma(c.lat, c.lon);
      ASSERT_FALSE(std::isnan(g)) << "GeoConvert (geographiclib-tools) is missing";
      EXPECT_EQ(c.rotation > 180 ? 360 - c.rotation : -c.rotation, (int)std::lround(g)) << c.lat << " " << c.lon;
    }
  }
}

TEST_F(Instance, TheScaleBecomesUtmMetresPerPixel) {
  ASSERT_EQ(Render(lakegen::CENTRE_LAT, lakegen::CENTRE_LON, true, 0), clError_Success);
  // The point scale there is 0.99985 (GeoConvert -c); the box's diagonal
  // is not quite the nominal one.
  EXPECT_GT(m_params.dblScale, 10.0 * 0.995);
  EXPECT_LT(m_params.dblScale, 10.0 * 1.005);
  EXPECT_NE(m_params.dblScale, 10.0);
  EXPECT_EQ(ClLastRender(m_h)->dblScale, m_params.dblScale);
}

TEST_F(Instance, AViewNeedsASquareOfItsDiagonalAndRoomBesideIt) {
  const int need = 259072 + 1280 * 1280;
  // Before any render the palette is the grey background alone.
  ClPalette* pal = nullptr;
  ClGetChartPalette(m_h, &pal);
  const int before = ClFreeMemorySize();
  ASSERT_GT(before, need + 16);
  // A filler block leaving 8 bytes too few, then exactly enough.
  for (int spare : {-8, 0}) {
    const U32 units = (U32)(before - (need + spare)) / 8;
    void* filler = cl_malloc((units - 1) * 8);
    ASSERT_NE(filler, nullptr);
    ASSERT_EQ(ClFreeMemorySize(), need + spare);
    const ClError e = Render(lakegen::CENTRE_LAT, lakegen::CENTRE_LON, true, 0, 1024, 768);
    if (spare < 0) {
      EXPECT_EQ(e, clError_ChartMemAlloc);
      EXPECT_EQ(pal->nColorCount, 1);
      EXPECT_EQ(pal->colors[0].ucRed, 64);
      EXPECT_EQ(pal->colors[0].ucBlue, 64);
      EXPECT_EQ(ClLastRender(m_h), nullptr);
    } else {
      EXPECT_EQ(e, clError_Success);
      EXPECT_EQ(ClFreeMemorySize(), need - 1280 * 1280 - 8);
    }
    cl_free(filler);
  }
  // A smaller view keeps the bitmap; a larger one makes a new one.
  const int after = ClFreeMemorySize();
  ASSERT_EQ(Render(lakegen::CENTRE_LAT, lakegen::CENTRE_LON, true, 0, 800, 600), clError_Success);
  EXPECT_EQ(ClFreeMemorySize(), after);
  ASSERT_EQ(Render(lakegen::CENTRE_LAT, lakegen::CENTRE_LON, true, 0, 1280, 800), clError_Success);
  EXPECT_EQ(ClFreeMemorySize(), after + 1280 * 1280 - (1509 * 1509 + 7) / 8 * 8);
  // Too large for the room left: refused, the picture's palette kept.
  const ClPalette kept = *pal;
  void* filler = cl_malloc((U32)ClFreeMemorySize() - 300000);
  ASSERT_NE(filler, nullptr);
  EXPECT_EQ(Render(lakegen::CENTRE_LAT, lakegen::CENTRE_LON, true, 0, 2000, 1600), clError_ChartMemAlloc);
  EXPECT_EQ(memcmp(pal, &kept, sizeof kept), 0) << "the palette as before";
  cl_free(filler);
}

TEST_F(Instance, AnAbortReturnsThirteenAndKeepsThePalette) {
  ClPalette* pal = nullptr;
  ASSERT_EQ(ClGetChartPalette(m_h, &pal), clError_Success);
  ASSERT_NE(pal, nullptr);
  ASSERT_EQ(Render(lakegen::CENTRE_LAT, lakegen::CENTRE_LON, true, 0), clError_Success);
  const ClPalette kept = *pal;
  ASSERT_GT(ClSlotsInUse(), 0) << "the render's reads went through the slots";
  ASSERT_GT(ClCacheEntries(), 0);
  static int s_calls, s_arg;
  s_calls = 0;
  auto abort = [](ClInstanceHandle, int arg) {
    s_calls++;
    s_arg = arg;
    return 1;
  };
  EXPECT_EQ(Render(lakegen::CENTRE_LAT, lakegen::CENTRE_LON, true, 0, 64, 48, abort), clError_ChartRenderAbort);
  EXPECT_EQ(s_calls, 1);
  EXPECT_EQ(s_arg, 77);
  EXPECT_EQ(memcmp(pal, &kept, sizeof kept), 0);
  EXPECT_EQ(ClLastRender(m_h), nullptr);
  EXPECT_EQ(ClSlotsInUse(), 0) << "an abort empties the slots";
  EXPECT_EQ(ClCacheEntries(), 0) << "and the read cache";
  int x = 5, y = 5;
  const int size[2] = {64, 48};
  EXPECT_FALSE(ClCalcPixelCoord(m_h, &m_params, size, 0, lakegen::CENTRE_LAT, lakegen::CENTRE_LON, &x, &y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
}

TEST_F(Instance, RequestsThatCannotBeDrawnAreRefused) {
  EXPECT_EQ(Render(NAN, lakegen::CENTRE_LON, true, 0), clError_InvalidLatLon);
  EXPECT_EQ(Render(91, lakegen::CENTRE_LON, true, 0), clError_InvalidLatLon);
  EXPECT_EQ(Render(lakegen::CENTRE_LAT, lakegen::CENTRE_LON, true, 0, 0, 48), clError_ChartMemAlloc);
  EXPECT_EQ(Render(lakegen::CENTRE_LAT, lakegen::CENTRE_LON, true, 0, 4096, 4096), clError_ChartMemAlloc);
  m_px.assign(16, 0);
  ClBitmap b{4, 4, nullptr};
  ClRenderChartParams r{};
  r.dblLatitude = lakegen::CENTRE_LAT, r.dblLongitude = lakegen::CENTRE_LON, r.dblScale = 10;
  EXPECT_EQ(ClRenderChart(m_h, &r, &b, nullptr, 0), clError_ChartMemAlloc);
  r.dblScale = 0;
  b.pData = m_px.data();
  EXPECT_EQ(ClRenderChart(m_h, &r, &b, nullptr, 0), clError_InvalidLatLon);
}

// The pixel of a position in the last render's picture: north up (the
// picture is turned by the convergence), a point 100 pixels north of the
// centre lies 100 rows above it.
TEST_F(Instance, ThePixelOfAPositionAgreesWithThePicture) {
  int x = 0, y = 0;
  const int size[2] = {200, 100};
  ASSERT_EQ(Render(lakegen::CENTRE_LAT, lakegen::CENTRE_LON, true, 0), clError_Success);
  const ClRenderChartParams v = *ClLastRender(m_h);
  ASSERT_TRUE(ClCalcPixelCoord(m_h, &v, size, 0, lakegen::CENTRE_LAT, lakegen::CENTRE_LON, &x, &y));
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 50);
  const double north = lakegen::CENTRE_LAT + 100 * v.dblScale / 111132.0;
  ASSERT_TRUE(ClCalcPixelCoord(m_h, &v, size, 0, north, lakegen::CENTRE_LON, &x, &y));
  EXPECT_NEAR(x, 100, 1);
  EXPECT_NEAR(y, -50, 1);
  // Far away: clamped.
  ASSERT_TRUE(ClCalcPixelCoord(m_h, &v, size, 0, 0.0, 9.0, &x, &y));
  EXPECT_EQ(y, 65536);
}

TEST_F(Instance, BitmapCoordinatesAreWholeMetres) {
  int e = 0, n = 0;
  EXPECT_EQ(GeoToBitmapCoord(lakegen::CENTRE_LAT, lakegen::CENTRE_LON, 32, &e, &n), clError_Success);
  EXPECT_EQ(e, 642679);
  EXPECT_EQ(n, 5064161);
}

// A folder the instance cannot follow: the instance is given up with all
// it held; the set it had is closed.
TEST_F(Instance, AFolderWithoutASetGivesTheInstanceUp) {
  ASSERT_EQ(Render(lakegen::CENTRE_LAT, lakegen::CENTRE_LON, true, 0), clError_Success);
  EXPECT_TRUE(ClCreatePath(m_h, m_card.c_str())) << "the same set again, with its lake list";
  EXPECT_EQ(ClLakeListGetNumberOfRecords(m_h), 2);
  EXPECT_FALSE(ClCreatePath(m_h, (m_base + "/empty/").c_str()));
  m_h = nullptr;
  EXPECT_EQ(ClHeapUnitsAllocated(), 0u);
}
