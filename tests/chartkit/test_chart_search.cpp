// Object search near a point on charts made for each case: points taken ten
// at a time nearest first, equal distances in walk order across tens, the
// distance limit, areas with holes, the two line modes, the id searches
// and the box check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "chartkit/ch2_search.h"
#include "pl_chart.h"

namespace {

using chartgen::TestAttr;
using chartgen::TestFeature;
using chartgen::TestLayer;

constexpr uint8_t POINT_LAYER = 100, LINE_LAYER = 101, AREA_LAYER = 102;
constexpr uint8_t CLASS_LNDMRK = 76, CLASS_DEPARE = 41, CLASS_COALNE = 29;

TestAttr Id(uint32_t id) { return {ATTR_UNIQID, 'M', {}, (int32_t)id}; }

TestFeature PointAt(int32_t x, int32_t y, uint32_t id) {
  TestFeature f{CLASS_LNDMRK, {Id(id)}, {}, {x, y}};
  return f;
}

U32 IdOf(PlChart& c, FEATURECONTEXT2* f) {
  ATTRIBUTEINFO2 a;
  EXPECT_EQ(ch2_GetSpecificAttribute(c.map.get(), f, &a, ATTR_UNIQID), ERR_SUCCESS);
  return a.uAttributeValue.ulUnsignedInteger;
}

SEARCHCONTEXT2 At(PlChart& c, int32_t x, int32_t y, double dMax = 0) {
  SEARCHCONTEXT2 s;
  memset(&s, 0, sizeof s);
  s.sCriteria.usVALFLAG = 2;
  s.sCriteria.lLongitudeCoordinates = chartgen::LEFT + x;
  s.sCriteria.lLatitudeCoordinates = chartgen::BOTTOM + y;
  s.sCriteria.fMaxDistance = dMax;
  return s;
}

// Every id the point search hands out, in order, and the status that ended it.
std::vector<U32> AllPoints(PlChart& c, SEARCHCONTEXT2* s, ERRORCODE* pEnd) {
  std::vector<U32> ids;
  FEATURECONTEXT2 f{};
  ERRORCODE e = ch2_FindPoint(c.map.get(), 0, &f, s, 1, 1, 1);
  for (int n = 0; e == ERR_SUCCESS && n < 100; n++) {
    ids.push_back(IdOf(c, &f));
    e = ch2_FindPoint(c.map.get(), 0, &f, s, 0, 1, 1);
  }
  *pEnd = e;
  return ids;
}

TEST(ChartSearch, PointsComeOutTenAtATimeNearestFirstAndEveryOneOnce) {
  struct Case {
    const char* what;
    std::vector<std::pair<int32_t, uint32_t>> eastOffsets;  // metres east of the search point, id
    std::vector<U32> expected;
  } cases[] = {
      // Twelve at distinct distances, met out of order: the eleventh call
      // walks again and gives the two the first ten left.
      {"distinct",
       {{700, 7}, {100, 1}, {1200, 12}, {300, 3}, {900, 9}, {200, 2}, {1100, 11}, {500, 5}, {400, 4}, {1000, 10},
        {600, 6}, {800, 8}},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      // Twelve at one distance, east and west alike: the walk's order, and
      // the next ten passes over the ten handed out by count.
      {"equal",
       {{300, 21}, {-300, 22}, {300, 23}, {-300, 24}, {300, 25}, {-300, 26}, {300, 27}, {-300, 28}, {300, 29},
        {-300, 30}, {300, 31}, {-300, 32}},
       {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32}},
      // Two at one distance between nearer and farther ones.
      {"tie", {{900, 3}, {-400, 2}, {400, 1}, {100, 9}}, {9, 2, 1, 3}},
  };
  for (const Case& k : cases) {
    TestLayer layer{POINT_LAYER, {}};
    for (auto [dx, id] : k.eastOffsets) layer.features.push_back(PointAt(6000 + dx, 4500, id));
    const std::vector<TestLayer> layers = {layer};
    PlChart c;
    c.Open(&layers);
    SEARCHCONTEXT2 s = At(c, 6000, 4500);
    ERRORCODE end = 0;
    EXPECT_EQ(AllPoints(c, &s, &end), k.expected) << k.what;
    EXPECT_EQ(end, ERR_CH2_NO_MORE_FEATURES) << k.what;
  }
}

TEST(ChartSearch, DistanceLimitFiltersAndAContextNeverStartedIsRefused) {
  const std::vector<TestLayer> layers = {{POINT_LAYER, {PointAt(6500, 4500, 1), PointAt(7000, 4500, 2)}}};
  PlChart c;
  c.Open(&layers);
  FEATURECONTEXT2 f{};
  // 500 m is 0.27 nautical miles.
  struct Case {
    double dMax;
    std::vector<U32> expected;
  } cases[] = {{0.1, {}}, {0.3, {1}}, {0.6, {1, 2}}, {0, {1, 2}}};
  for (const Case& k : cases) {
    SEARCHCONTEXT2 s = At(c, 6000, 4500, k.dMax);
    ERRORCODE end = 0;
    EXPECT_EQ(AllPoints(c, &s, &end), k.expected) << k.dMax;
    EXPECT_EQ(end, ERR_CH2_NO_MORE_FEATURES) << k.dMax;
  }
  SEARCHCONTEXT2 never = At(c, 6000, 4500);
  EXPECT_EQ(ch2_FindPoint(c.map.get(), 0, &f, &never, 0, 1, 1), ERR_CH2_SEARCH_CONTEXT);
  EXPECT_EQ(ch2_FindLine(c.map.get(), 0, &f, &never, 0, 1, 1, 0), ERR_CH2_SEARCH_CONTEXT);
  EXPECT_EQ(ch2_FindArea(c.map.get(), 0, &f, &never, 0, 1, 1, 0), ERR_CH2_SEARCH_CONTEXT);
}

TEST(ChartSearch, AreasHoldThePointOutsideTheirHoles) {
  // A ring of depth area around a hole, a second area over the hole.
  TestFeature ring{CLASS_DEPARE, {Id(1)}, {Square(6000, 4500, 1000), Square(6000, 4500, 400)}};
  TestFeature inner{CLASS_DEPARE, {Id(2)}, {Square(6000, 4500, 300)}};
  const std::vector<TestLayer> layers = {{AREA_LAYER, {ring, inner}}};
  PlChart c;
  c.Open(&layers);
  struct Case {
    int32_t x, y;
    std::vector<U32> expected;
  } cases[] = {{6700, 4500, {1}}, {6000, 4500, {2}}, {6350, 4500, {}}, {7500, 4500, {}}};
  for (const Case& k : cases) {
    SEARCHCONTEXT2 s = At(c, k.x, k.y);
    std::vector<U32> ids;
    FEATURECONTEXT2 f{};
    for (ERRORCODE e = ch2_FindArea(c.map.get(), 0, &f, &s, 1, 1, 1, 0); e == ERR_SUCCESS;
         e = ch2_FindArea(c.map.get(), 0, &f, &s, 0, 1, 1, 0))
      ids.push_back(IdOf(c, &f));
    EXPECT_EQ(ids, k.expected) << k.x << "," << k.y;
  }
  // Mode 1 takes the first area by its box whatever the point.
  SEARCHCONTEXT2 s = At(c, 9000, 4500);
  FEATURECONTEXT2 f{};
  ASSERT_EQ(ch2_FindArea(c.map.get(), 0, &f, &s, 1, 1, 1, 1), ERR_SUCCESS);
  EXPECT_EQ(IdOf(c, &f), 1u);
  EXPECT_EQ(ch2_FindArea(c.map.get(), 0, &f, &s, 0, 1, 1, 1), ERR_CH2_NO_MORE_FEATURES);
}

TEST(ChartSearch, LineModeZeroMeasuresToFeetInsideTheBoxModeOneToVerticesAnywhere) {
  const std::vector<TestLayer> layers = {
      {LINE_LAYER, {TestFeature{CLASS_COALNE, {Id(1)}, {{{5000, 4000}, {7000, 5000}}}}}}};
  PlChart c;
  c.Open(&layers);
  const POINT a = c.Pixel(5000, 4000), b = c.Pixel(7000, 5000);
  ASSERT_GT(std::abs(b.x - a.x), 40) << "the line spans many pixels";
  // The search point a few pixels off the line's middle (inside its box),
  // and one beyond its end (outside the box).
  const double ux = b.x - a.x, uy = b.y - a.y, len = std::sqrt(ux * ux + uy * uy);
  const POINT mid = c.Pixel(6000, 4500);
  const double off = 5.0;
  const POINT p = {(S32)std::lround(mid.x - uy / len * off), (S32)std::lround(mid.y + ux / len * off)};
  POINT mmP{}, absP{};
  auto metres = [&](POINT view) {
    ch2_AbsolutePixels(c.map.get(), &view, &absP);
    ch2_PixelToMeter(c.map.get(), &absP, &mmP);
    return std::pair<int32_t, int32_t>{mmP.x - chartgen::LEFT, mmP.y - chartgen::BOTTOM};
  };
  const auto near = metres(p);
  const auto beyond = metres(POINT{b.x + 6, b.y});
  auto find = [&](std::pair<int32_t, int32_t> at, SINT mode, double dMax, FEATURECONTEXT2* f, double* d) {
    SEARCHCONTEXT2 s = At(c, at.first, at.second, dMax);
    const ERRORCODE e = ch2_FindLine(c.map.get(), 0, f, &s, 1, 1, 1, mode);
    *d = s.fDistanceTable[0];
    EXPECT_EQ(s.sCriteria.usVALFLAG, 0) << "a new line search clears the record filter";
    return e;
  };
  FEATURECONTEXT2 f{};
  double d0 = 0, d1 = 0;
  // Mode 0: the perpendicular foot, within the window's 10 pixels.
  ASSERT_EQ(find(near, 0, 10.0, &f, &d0), ERR_SUCCESS);
  EXPECT_NEAR(d0, off, 1.5);
  const double fx = f.sFeatureRecordInfo.lxViewCoordinates - p.x, fy = f.sFeatureRecordInfo.lyViewCoordinates - p.y;
  EXPECT_NEAR(std::sqrt(fx * fx + fy * fy), d0, 1e-9) << "the nearest point is kept with the object";
  // Mode 1 measures to the decoded points only: never nearer.
  ASSERT_EQ(find(near, 1, 0, &f, &d1), ERR_SUCCESS);
  EXPECT_GE(d1, d0 - 1e-9);
  // Beyond the end: outside the box for mode 0, the end point for mode 1.
  EXPECT_EQ(find(beyond, 0, 0, &f, &d0), ERR_CH2_NO_MORE_FEATURES);
  ASSERT_EQ(find(beyond, 1, 0, &f, &d1), ERR_SUCCESS);
  EXPECT_NEAR(f.sFeatureRecordInfo.lxViewCoordinates, b.x, 1);
  EXPECT_NEAR(f.sFeatureRecordInfo.lyViewCoordinates, b.y, 1);
  EXPECT_NEAR(d1, 6.0, 1.5);
  // A limit below the distance leaves the line out.
  EXPECT_EQ(find(beyond, 1, 2.0, &f, &d1), ERR_CH2_NO_MORE_FEATURES);
}

TEST(ChartSearch, IdSearchesFindPointsInAnyMapMeetingTheBox) {
  const std::vector<TestLayer> layers = {
      {POINT_LAYER, {PointAt(1000, 1000, 5), PointAt(6000, 4500, 9), PointAt(11000, 8000, 5000)}},
      {AREA_LAYER, {TestFeature{CLASS_DEPARE, {Id(77)}, {Square(6000, 4500, 300)}}}}};
  PlChart c;
  c.Open(&layers);
  SINT count = 0;
  MAPHEADER2 headers[4];
  c.card.LoadMaps(headers, &count);
  const MAPDIRECTORY2 dir = {count, 4, headers};
  const SINT chart = (SINT)c.card.nv2;
  auto map = std::make_unique<MAPCONTEXT2>();
  FEATURECONTEXT2 f{};
  ASSERT_EQ(ch2_FindPointByID(chart, &dir, 9, map.get(), &f), ERR_SUCCESS);
  EXPECT_EQ(f.sFeatureRecordInfo.lLongitudeCoordinates, chartgen::LEFT + 6000);
  EXPECT_EQ(ch2_FindPointByID(chart, &dir, 12345, map.get(), &f), ERR_CH2_NO_POINT_ID);
  EXPECT_EQ(ch2_FindPointByID(chart + 1, &dir, 9, map.get(), &f), ERR_CH2_NO_POINT_ID) << "another chart";

  // A box around the middle only: the corner point is outside its view.
  const SLONG L = chartgen::LEFT, B = chartgen::BOTTOM;
  EXPECT_EQ(ch2_FindPointByIDInArea(chart, L + 5000, B + 4000, L + 7000, B + 5000, &dir, 9, map.get(), &f),
            ERR_SUCCESS);
  EXPECT_EQ(ch2_FindPointByIDInArea(chart, L + 5000, B + 4000, L + 7000, B + 5000, &dir, 5, map.get(), &f),
            ERR_CH2_NO_POINT_ID);
  EXPECT_EQ(ch2_FindPointByIDInArea(chart, L - 90000, B, L - 80000, B + 100, &dir, 9, map.get(), &f),
            ERR_CH2_NO_POINT_ID)
      << "a box meeting no map";

  auto results = std::make_unique<CH2_ID_RESULTS>();
  memset(results.get(), 0xAB, sizeof *results);
  results->usCount = 0;
  const SLONG whole[4] = {L, B, L + chartgen::WIDTH, B + chartgen::HEIGHT};
  const U32 ids[] = {5000, 9, 404};
  EXPECT_EQ(ch2_FindPointByMultipeIDsInArea(chart, whole, &dir, ids, 3, results.get()), ERR_SUCCESS);
  EXPECT_GE(results->usCount, 2);
  std::vector<S32> xs;
  for (int i = 0; i < results->usCount; i++) xs.push_back(results->sFeatureContext[i].sFeatureRecordInfo.lLongitudeCoordinates);
  EXPECT_NE(std::find(xs.begin(), xs.end(), L + 6000), xs.end());
  EXPECT_NE(std::find(xs.begin(), xs.end(), L + 11000), xs.end());
  EXPECT_EQ(results->sFeatureContext[9].usRecordTypeOfFeature, 0) << "unused slots are cleared";
  const U32 none[] = {404};
  results->usCount = 0;
  EXPECT_EQ(ch2_FindPointByMultipeIDsInArea(chart, whole, &dir, none, 1, results.get()), ERR_CH2_NO_POINT_ID);
}

TEST(ChartSearch, BoxCheck) {
  struct Case {
    SLONG a[4], b[4];
    SINT expected;
  } cases[] = {
      {{10, 10, 20, 20}, {0, 0, 100, 100}, 2},    // inside
      {{-10, 10, 20, 20}, {0, 0, 100, 100}, 1},   // across the left edge
      {{-50, -50, 200, 200}, {0, 0, 100, 100}, 1},  // around
      {{200, 10, 300, 20}, {0, 0, 100, 100}, 0},  // apart, right
      {{10, 200, 20, 300}, {0, 0, 100, 100}, 0},  // apart, above
      {{200, 10, 150, 20}, {0, 0, 100, 100}, 1},  // box 1 across the 180th meridian
  };
  for (const Case& k : cases) EXPECT_EQ(ch2_CheckBoundingBoxesInMeters(k.a, k.b), k.expected) << k.a[0] << "," << k.a[1];
}

}  // namespace
