// Contour following on generated sets: the pick (none near: nothing kept;
// the water level offset), tracks along the line (offset 0 on it, an offset
// beside it, judged by GeographicLib's GeoConvert), the reverse, a new
// offset alone, a closed line, the depths, and the walk itself: a straight
// line walked both ways to its ends, gaps of 4 pixels bridged and of 5 not,
// and a trace stopped at its points.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lake_fixture.h"
#include "lakechart/cl_contour.h"
#include "lakechart/cl_geometry.h"
#include "lakechart/cl_render.h"
#include "lakechart/cl_utm.h"

namespace {

// A flat lake 20 feet deep round the middle with a pit 40 feet deep, 60 m
// across: the pit's edge is a closed depth line 40.
int PitDepth(double e, double n, bool) {
  const double dx = e - lakegen::CENTRE_E, dy = n - lakegen::CENTRE_N;
  if (fabs(dx) > 2000 || fabs(dy) > 2000) return lakegen::LAND;
  return hypot(dx, dy) < 60 ? 40 : 20;
}

// Deeper water south of an east-west line through the middle; of its
// depth lines only 1200 m of the line 30 there are drawn (the rest of the
// area's edges left out): a straight line with two ends.
int StepDepth(double e, double n, bool) {
  const double dx = e - lakegen::CENTRE_E, dy = n - lakegen::CENTRE_N;
  if (fabs(dx) > 2000 || fabs(dy) > 2000) return lakegen::LAND;
  return dy < 0 ? 30 : 20;
}
bool StraightOnly(double e, double n) {
  return fabs(e - lakegen::CENTRE_E) > 600 || fabs(n - lakegen::CENTRE_N) > 8;
}
// And gaps in it: 4 pixels (16 m) west of the middle at -200 m, 5 pixels
// (20 m) east of it at +200 m.
bool StepGaps(double e, double n) {
  const double dx = e - lakegen::CENTRE_E;
  return StraightOnly(e, n) || (dx > -216 && dx < -200) || (dx > 200 && dx < 220);
}

class Contour : public LakeFixture {
 protected:
  void Open(const lakegen::Set& set) {
    WriteSet(set);
    m_h = ClCreateInstance(m_card.c_str());
    ASSERT_NE(m_h, nullptr);
  }
  void TearDown() override {
    if (m_h != nullptr) ClDestroyInstance(m_h);
    LakeFixture::TearDown();
  }
  static lakegen::Set Fine(lakegen::DepthModel model) {
    lakegen::Set set;
    set.depth = model;
    if (model == StepDepth) set.gap = StraightOnly;
    set.bObjects = false;
    set.levels = {{1, 32, 64}, {2, 4, 256}};
    return set;
  }
  FTC_CONTOUR* Pick(double dx, double dy, char* text = nullptr, int* depth = nullptr, int points = 60) {
    char t[32] = "";
    int d = 0, az[2], deeper[2], picked[2];
    FTC_CONTOUR* o = TARQGlidraInit(lakegen::CENTRE_E + dx, lakegen::CENTRE_N + dy, 2.0, points, 0, 8.0, t, &d, az,
                                    deeper, picked);
    if (text != nullptr) strcpy(text, t);
    if (depth != nullptr) *depth = d;
    return o;
  }
  ClInstanceHandle m_h = nullptr;
};

// The UTM point of a track point as GeoConvert reads it back.
bool GeoConvertUtm(const FTC_POINT& p, double* e, double* n) {
  char cmd[160];
  snprintf(cmd, sizeof cmd, "echo %.6f %.6f | GeoConvert -u -z 32 -p 3", p.y * 1e-6, p.x * 1e-6);
  std::string out;
  if (pelvar_test_run(cmd, &out) != 0) return false;
  char zone[8];
  return sscanf(out.c_str(), "%7s %lf %lf", zone, e, n) == 3;
}

// Distance of a point from a polyline.
double FromPolyline(double x, double y, const DPOINT* p, int n) {
  double best = 1e18;
  for (int i = 0; i + 1 < n; i++) {
    const double vx = p[i + 1].x - p[i].x, vy = p[i + 1].y - p[i].y;
    const double l2 = vx * vx + vy * vy;
    const double t = l2 > 0 ? std::clamp(((x - p[i].x) * vx + (y - p[i].y) * vy) / l2, 0.0, 1.0) : 0;
    best = std::min(best, hypot(x - (p[i].x + t * vx), y - (p[i].y + t * vy)));
  }
  return best;
}

}  // namespace

TEST_F(Contour, NoLineNearGivesNothingAndKeepsNothing) {
  Open(Fine(StepDepth));
  FTC_CONTOUR* o = Pick(0, -3);  // on the line: warms the read cache
  ASSERT_NE(o, nullptr);
  TARQGlidraClear(o);
  const U32 before = ClHeapUnitsAllocated();
  EXPECT_EQ(Pick(0, -300), nullptr) << "300 m from the line";
  EXPECT_EQ(ClHeapUnitsAllocated(), before) << "nothing kept";
}

// The line 30 picked: its depth, the depth text with the water level
// offset, refused when the offset takes it below 0.
TEST_F(Contour, ThePickAndTheWaterLevelOffset) {
  Open(Fine(StepDepth));
  struct Case {
    int offset;
    bool picked;
    const char* text;
  } cases[] = {{0, true, "30 feet"}, {2, true, "32 feet"}, {-31, false, ""}, {-30, true, "0 feet"}};
  for (const Case& c : cases) {
    g_nDepthOffset = c.offset;
    char text[32];
    int depth = -1;
    FTC_CONTOUR* o = Pick(0, -3, text, &depth);
    EXPECT_EQ(o != nullptr, c.picked) << c.offset;
    if (o != nullptr) {
      EXPECT_EQ(depth, 30);
      EXPECT_STREQ(text, c.text);
      EXPECT_EQ(o->state, 2);
      // The two directions run east and west along the line.
      const int a0 = o->azimuthFromStart[0], a1 = o->azimuthFromStart[1];
      EXPECT_TRUE((abs(a0) <= 20 || abs(a0 - 360) <= 20) || abs(a0 - 180) <= 20) << a0;
      EXPECT_NEAR(abs(a0 - a1), 180, 20) << a0 << " " << a1 << " from " << o->startPoint.x << "," << o->startPoint.y
                                          << " to " << o->dirPoint[0].x << " and " << o->dirPoint[1].x;
      EXPECT_EQ(o->deeperFlag[0], -o->deeperFlag[1]) << "the deeper side swaps with the direction";
    }
    TARQGlidraClear(o);
  }
  g_nDepthOffset = 0;
}

// A straight line walked both ways from the pick to its ends (the traces
// of the two directions, long enough for the whole line); a gap of 4 pixels
// is bridged, one of 5 ends the walk.
TEST_F(Contour, AStraightLineWalkedBothWaysAndItsGaps) {
  lakegen::Set set = Fine(StepDepth);
  struct Case {
    bool gaps;
    double west, east;  // where the walks end, metres from the middle
  } cases[] = {{false, -600, 600}, {true, -600, 200}};
  for (const Case& c : cases) {
    set.gap = c.gaps ? StepGaps : StraightOnly;
    if (m_h != nullptr) ClDestroyInstance(m_h);
    m_h = nullptr;
    Open(set);
    FTC_CONTOUR* pick = Pick(0, -3, nullptr, nullptr, 200);
    ASSERT_NE(pick, nullptr);
    double ends[2] = {};
    for (int d = 1; d <= 2; d++) {
      FTC_CONTOUR* t = TARQGlidraRequestTrack(pick, (U32)d, 0, 0, 0, 0, 0.0, 15, 0, 0);
      ASSERT_NE(t, nullptr);
      ASSERT_GT(t->traceCount, 2);
      ends[d - 1] = t->trace[t->traceCount - 1].x - lakegen::CENTRE_E;
      for (int i = 0; i < t->traceCount; i++) EXPECT_NEAR(t->trace[i].y, lakegen::CENTRE_N, 8) << "along the line";
      TARQGlidraClear(t);
    }
    const double west = std::min(ends[0], ends[1]), east = std::max(ends[0], ends[1]);
    EXPECT_NEAR(west, c.west, 12) << (c.gaps ? "the gap of 4 pixels is bridged" : "");
    EXPECT_NEAR(east, c.east, 12) << (c.gaps ? "the gap of 5 pixels ends the walk" : "");
    TARQGlidraClear(pick);
  }
}

// Tracks along the line: offset 0 on it, 5 m right of travel beside it
// (both judged by GeoConvert), 60 points 8 m apart stop the trace; option 5
// changes only the offset; option 4 heads back on the same side.
TEST_F(Contour, TracksAlongTheLine) {
  Open(Fine(StepDepth));
  FTC_CONTOUR* pick = Pick(0, -3);
  ASSERT_NE(pick, nullptr);
  FTC_CONTOUR* t0 = TARQGlidraRequestTrack(pick, 1, 0, 0, 0, 0, 0.0, 15, 0, 1);
  ASSERT_NE(t0, nullptr);
  ASSERT_NE(t0, pick);
  int n = 0;
  const FTC_POINT* pts = GetFTCTrack(t0, &n);
  ASSERT_EQ(n, 60);
  EXPECT_EQ(t0->traceCount, 60) << "60 points of 8 m stop the trace";
  const bool eastward = pts[59].x > pts[0].x;
  for (int i = 0; i < n; i += 7) {
    double e = 0, nn = 0;
    ASSERT_TRUE(GeoConvertUtm(pts[i], &e, &nn)) << "GeoConvert (geographiclib-tools) is missing";
    EXPECT_LT(FromPolyline(e, nn, t0->trace, t0->traceCount), 0.5) << i;
  }
  int nd = 0;
  const S32* depths = GetFTCTrackDepths(t0, &nd);
  ASSERT_EQ(nd, n);
  for (int i = 0; i < nd; i++) EXPECT_EQ(depths[i], 300) << "on the line 30: " << i;
  // 5 m to the right of travel.
  FTC_CONTOUR* t5 = TARQGlidraRequestTrack(t0, 5, 0, 0, 0, 0, 5.0, 20, 0, 1);
  ASSERT_NE(t5, nullptr);
  EXPECT_EQ(t5->traceCount, t0->traceCount) << "option 5: the same trace, no render";
  const FTC_POINT* p5 = GetFTCTrack(t5, &n);
  ASSERT_GT(n, 50);
  for (int i = 2; i < n - 2; i += 7) {
    double e = 0, nn = 0;
    ASSERT_TRUE(GeoConvertUtm(p5[i], &e, &nn));
    EXPECT_NEAR(FromPolyline(e, nn, t0->trace, t0->traceCount), 5.0, 0.5) << i;
    // Right of eastward travel is south (deeper), of westward north.
    EXPECT_EQ(nn < t0->trace[0].y, eastward) << i;
  }
  // The reverse: back along the line, still on the same side of the water.
  FTC_CONTOUR* back = TARQGlidraRequestTrack(t5, 4, 0, 0, 0, 0, 5.0, 20, 0, 1);
  ASSERT_NE(back, nullptr);
  const FTC_POINT* pb = GetFTCTrack(back, &n);
  ASSERT_GT(n, 2);
  EXPECT_EQ(pb[n - 1].x < pb[0].x, eastward) << "heading back";
  double e = 0, nn = 0;
  ASSERT_TRUE(GeoConvertUtm(pb[n / 2], &e, &nn));
  EXPECT_EQ(nn < t0->trace[0].y, eastward) << "the same side of the water";
  for (FTC_CONTOUR* x : {pick, t0, t5, back}) TARQGlidraClear(x);
  EXPECT_EQ(GetFTCTrack(nullptr, &n), nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(TARQGlidraRequestTrack(nullptr, 1, 0, 0, 0, 0, 0, 0, 0, 0), nullptr);
}

// A closed line shorter than the track: the trace comes back to its start.
TEST_F(Contour, AClosedLineIsContinuous) {
  Open(Fine(PitDepth));
  FTC_CONTOUR* pick = Pick(58, 0);
  ASSERT_NE(pick, nullptr);
  FTC_CONTOUR* t = TARQGlidraRequestTrack(pick, 1, 0, 0, 0, 0, 0.0, 15, 0, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(IsFTCTrackContinuous(t), 1);
  EXPECT_LT(t->traceCount, 60);
  TARQGlidraClear(t);
  TARQGlidraClear(pick);
}

TEST(ContourDepths, TheWaterLevelOffsetOfTheDepths) {
  int depths[2] = {52, 3}, out[2] = {};
  FTC_CONTOUR o{};
  o.trackCount = 2;
  o.trackDepths = depths;
  o.trackDepthsOut = out;
  g_nDepthOffset = -1;
  int n = 0;
  const S32* d = GetFTCTrackDepths(&o, &n);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(d[0], 42);
  EXPECT_EQ(d[1], 0);
  g_nDepthOffset = 0;
  EXPECT_EQ(GetFTCTrackDepths(nullptr, &n), nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(IsFTCTrackContinuous(nullptr), 0);
}

TEST(ContourRings, TheSearchRings) {
  CL_POINT p[40];
  for (int r = 1; r <= 5; r++) EXPECT_EQ(ClRingOffsets(r, p), 8 * r) << r;
  ClRingOffsets(2, p);
  EXPECT_EQ(p[0].x, -2);
  EXPECT_EQ(p[0].y, 0);
  EXPECT_EQ(p[2].x, -2);
  EXPECT_EQ(p[2].y, 2);
  EXPECT_EQ(p[15].x, -2);
  EXPECT_EQ(p[15].y, -1);
}

// The selection with the second direction dashed: on a straight line, its
// wide marks come 8 pixels on, 8 off (at width 0 the line itself stays
// solid); golden picture judged by ImageMagick's compare.
TEST_F(Contour, TheDashedSecondDirection) {
  if (system("compare -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's compare is not installed";
  Open(Fine(StepDepth));
  FTC_CONTOUR* o = Pick(0, -3, nullptr, nullptr, 60);
  ASSERT_NE(o, nullptr);
  const U32 colours[2] = {0x00FF7C52, 0x0000FFFF};
  ASSERT_TRUE(TARQGlidraEnableSelectionImage(o, colours, 2, 1));
  double lat = 0, lon = 0;
  UTMtoLL(CL_WGS84, lakegen::CENTRE_N, lakegen::CENTRE_E, lakegen::ZONE, 1, &lat, &lon);
  std::vector<U8> px(400 * 120);
  ClBitmap b{400, 120, px.data()};
  ClRenderChartParams p{};
  p.dblLatitude = lat, p.dblLongitude = lon, p.dblScale = 1.0, p.bIsNorthUp = 1;
  p.iWantDepthColors = 4, p.iWantContourLines = 1;
  ASSERT_EQ(ClRenderChart(m_h, &p, &b, nullptr, 0), clError_Success);
  ClPalette* pal = nullptr;
  ClGetChartPalette(m_h, &pal);
  std::vector<U8> rgb(px.size() * 3);
  for (size_t i = 0; i < px.size(); i++) {
    const ClColor& k = pal->colors[px[i]];
    rgb[3 * i] = k.ucRed, rgb[3 * i + 1] = k.ucGreen, rgb[3 * i + 2] = k.ucBlue;
  }
  // The cyan runs along the columns: on and off in turn.
  int runs = 0;
  bool on = false;
  for (int x = 0; x < 400; x++) {
    bool cyan = false;
    for (int y = 0; y < 120; y++) {
      const ClColor& k = pal->colors[px[(size_t)y * 400 + x]];
      cyan = cyan || (k.ucRed == 0 && k.ucGreen == 255 && k.ucBlue == 255);
    }
    if (cyan && !on) runs++;
    on = cyan;
  }
  EXPECT_GE(runs, 3) << "dashes of the second direction";
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 400;
  image.height = 120;
  image.format = PNG_FORMAT_RGB;
  const std::string out = std::string(PELVAR_BINARY_DIR) + "/contour_dashed.png";
  ASSERT_TRUE(png_image_write_to_file(&image, out.c_str(), 0, rgb.data(), 0, nullptr));
  const std::string golden = std::string(PELVAR_SOURCE_DIR) + "/tests/lakechart/golden/contour_dashed.png";
  if (getenv("PELVAR_UPDATE_GOLDEN") != nullptr)
    std::filesystem::copy_file(out, golden, std::filesystem::copy_options::overwrite_existing);
  std::string result;
  pelvar_test_run("compare -metric AE '" + golden + "' '" + out + "' null: 2>&1", &result);
  EXPECT_EQ(result, "0") << "pixels unlike the golden picture";
  TARQGlidraClear(o);
}
