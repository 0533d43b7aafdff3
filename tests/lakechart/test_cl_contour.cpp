// Contour following on the generator's contour sets: the pick (none near:
// nothing kept; the water level offset), tracks along the line (offset 0 on
// it, an offset beside it, judged by GeographicLib's GeoConvert), the
// reverse, a new offset alone, a closed line, the depths, and the walk
// itself: straight lines walked both ways to their ends and only once (two
// pixels wide, along a tile edge), gaps of 4 pixels bridged and of 5 not, a
// trace stopped at its points, and the dashed second direction.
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

class Contour : public LakeFixture {
 protected:
  void Open(const lakegen::Set& set) {
    if (m_h != nullptr) ClDestroyInstance(m_h);
    m_h = nullptr;
    WriteSet(set);
    m_h = ClCreateInstance(m_card.c_str());
    ASSERT_NE(m_h, nullptr);
  }
  void Open(const char* pcContours) {
    lakegen::Set set;
    ASSERT_TRUE(lakegen::ContourSet(pcContours, &set)) << pcContours;
    Open(set);
  }
  void TearDown() override {
    if (m_h != nullptr) ClDestroyInstance(m_h);
    LakeFixture::TearDown();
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

// The northing at which the library places the pixels of a straight
// line drawn along a northing (the generator draws it in the row of pixels
// whose middles lie just south of it, the library places a pixel at its
// south-west corner).
double LinePixelsNorthing(double n) {
  const double p = lakegen::CONTOUR_PIXEL;
  return lakegen::GRID_MIN_N + p * std::floor((n - lakegen::GRID_MIN_N) / p - 0.5);
}

}  // namespace

TEST_F(Contour, NoLineNearGivesNothingAndKeepsNothing) {
  Open("straight");
  FTC_CONTOUR* o = Pick(0, -3);  // on the line: warms the read cache
  ASSERT_NE(o, nullptr);
  TARQGlidraClear(o);
  const U32 before = ClHeapUnitsAllocated();
  EXPECT_EQ(Pick(0, -300), nullptr) << "300 m from the line";
  EXPECT_EQ(ClHeapUnitsAllocated(), before) << "nothing kept";
}

// A line picked: its depth, the depth text with the water level offset,
// refused when the offset takes it below 0 (the line 30, and the line 10
// with -12 and +2).
TEST_F(Contour, ThePickAndTheWaterLevelOffset) {
  struct Case {
    const char* set;
    int offset;
    bool picked;
    int depth;
    const char* text;
  } cases[] = {{"straight", 0, true, 30, "30 feet"},   {"straight", 2, true, 30, "32 feet"},
               {"straight", -31, false, 0, ""},         {"straight", -30, true, 30, "0 feet"},
               {"straight10", -12, false, 0, ""},       {"straight10", 2, true, 10, "12 feet"},
               {"straight10", -10, true, 10, "0 feet"}};
  std::string open;
  for (const Case& c : cases) {
    if (open != c.set) {
      Open(c.set);
      TARQGlidraClear(Pick(0, -3));  // the read cache comes with the first pick
    }
    open = c.set;
    g_nDepthOffset = c.offset;
    char text[32];
    int depth = -1;
    const U32 before = ClHeapUnitsAllocated();
    FTC_CONTOUR* o = Pick(0, -3, text, &depth);
    EXPECT_EQ(o != nullptr, c.picked) << c.set << " " << c.offset;
    if (o == nullptr) EXPECT_EQ(ClHeapUnitsAllocated(), before) << "a refused pick keeps nothing";
    if (o != nullptr) {
      EXPECT_EQ(depth, c.depth);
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

// Straight lines walked both ways from the pick to their ends (the traces
// of the two directions, long enough for the whole line), each once: a
// gap of 4 pixels is bridged, one of 5 ends the walk; a line two pixels
// wide, and one whose two rows lie in two tiles (along their edge), are
// walked along one row, never back along the other.
TEST_F(Contour, StraightLinesAreWalkedOnceBothWaysToTheirEnds) {
  const double L = lakegen::CONTOUR_HALF_LENGTH;
  struct Case {
    const char* set;
    double lineN;       // the line's northing, from the middle
    double west, east;  // where the walks end, metres from the middle
  } cases[] = {{"straight", 0, -L, L},
               {"gaps", 0, -L, lakegen::GAP5_EAST_E},
               {"wide", 0, -L, L},
               {"tile-edge", lakegen::TILE_EDGE_N - lakegen::CENTRE_N, -L, L}};
  for (const Case& c : cases) {
    Open(c.set);
    FTC_CONTOUR* pick = Pick(0, c.lineN - 3, nullptr, nullptr, 200);
    ASSERT_NE(pick, nullptr) << c.set;
    double ends[2] = {};
    for (int d = 1; d <= 2; d++) {
      FTC_CONTOUR* t = TARQGlidraRequestTrack(pick, (U32)d, 0, 0, 0, 0, 0.0, 15, 0, 0);
      ASSERT_NE(t, nullptr);
      ASSERT_GT(t->traceCount, 2);
      ends[d - 1] = t->trace[t->traceCount - 1].x - lakegen::CENTRE_E;
      const double way = ends[d - 1] > 0 ? 1 : -1;
      for (int i = 0; i < t->traceCount; i++) {
        EXPECT_NEAR(t->trace[i].y, lakegen::CENTRE_N + c.lineN, 8) << c.set << ": along the line";
        if (i > 0)
          EXPECT_GT((t->trace[i].x - t->trace[i - 1].x) * way, 0)
              << c.set << ", direction " << d << ", point " << i << ": the walk turned back";
      }
      EXPECT_FALSE(IsFTCTrackContinuous(t)) << c.set;
      TARQGlidraClear(t);
    }
    const double west = std::min(ends[0], ends[1]), east = std::max(ends[0], ends[1]);
    EXPECT_NEAR(west, c.west, 12) << c.set << (c.east < L ? ": the gap of 4 pixels is bridged" : "");
    EXPECT_NEAR(east, c.east, 12) << c.set << (c.east < L ? ": the gap of 5 pixels ends the walk" : "");
    TARQGlidraClear(pick);
  }
}

// Tracks along the line: offset 0 on it, 5 m right of travel beside it
// (the points read back by GeoConvert lie within 0.5 m of the generated
// line's pixels, or of that line moved by the offset), 60 points 8 m apart
// stop the trace; option 5 changes only the offset; option 4 heads back on
// the same side.
TEST_F(Contour, TracksAlongTheLine) {
  Open("straight");
  const double lineN = LinePixelsNorthing(lakegen::CENTRE_N), L = lakegen::CONTOUR_HALF_LENGTH;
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
    EXPECT_NEAR(nn, lineN, 0.5) << i << ": on the line";
    EXPECT_LE(fabs(e - lakegen::CENTRE_E), L + 0.5) << i;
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
    // Right of eastward travel is south (deeper), of westward north.
    EXPECT_NEAR(nn, lineN + (eastward ? -5 : 5), 0.5) << i << ": 5 m right of travel";
  }
  // The reverse: back along the line, still on the same side of the water.
  FTC_CONTOUR* back = TARQGlidraRequestTrack(t5, 4, 0, 0, 0, 0, 5.0, 20, 0, 1);
  ASSERT_NE(back, nullptr);
  const FTC_POINT* pb = GetFTCTrack(back, &n);
  ASSERT_GT(n, 2);
  EXPECT_EQ(pb[n - 1].x < pb[0].x, eastward) << "heading back";
  double e = 0, nn = 0;
  ASSERT_TRUE(GeoConvertUtm(pb[n / 2], &e, &nn));
  EXPECT_NEAR(nn, lineN + (eastward ? -5 : 5), 0.5) << "the same side of the water";
  for (FTC_CONTOUR* x : {pick, t0, t5, back}) TARQGlidraClear(x);
  EXPECT_EQ(GetFTCTrack(nullptr, &n), nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(TARQGlidraRequestTrack(nullptr, 1, 0, 0, 0, 0, 0, 0, 0, 0), nullptr);
}

// A closed line shorter than the track: the trace comes back to its start.
TEST_F(Contour, AClosedLineIsContinuous) {
  Open("closed");
  FTC_CONTOUR* pick = Pick(lakegen::PIT_RADIUS - 2, 0);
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

// The selection with the second direction dashed, painted into the tiles
// of the line: in each tile the second direction's line pixels are all
// marked (the line stays solid), and its wide marks come on and off in
// turn, 8 steps of the walk each (a step is 2 pixels on this line: the walk
// marks the line pixels beside it), so 16 steps make 32 pixels and a run
// on is 8 steps' 15 pixels widened by the width on either side. Then the
// render's picture, judged by ImageMagick's compare against its golden.
TEST_F(Contour, TheDashedSecondDirection) {
  Open("straight");
  FTC_CONTOUR* o = Pick(0, -3, nullptr, nullptr, 60);
  ASSERT_NE(o, nullptr);
  const U32 colours[2] = {0x00FF7C52, 0x0000FFFF};
  const int width = 2;
  ASSERT_TRUE(TARQGlidraEnableSelectionImage(o, colours, width, 1));
  g_Image.bounds = MnMxL{0, 0, 1 << 24, 1 << 24};
  ASSERT_TRUE(SetGridVals(o->gridIndex));
  const int row = o->startPixel[1];
  int dashes = 0;
  for (int tileId : {o->startTileId - 1, o->startTileId, o->startTileId + 1}) {
    int error = 0;
    TarqTile* t = GetTARQImageTileFromScaleAndID(o->gridIndex, tileId, o, &error, 0);
    ASSERT_NE(t, nullptr) << tileId;
    const U8 s2 = (U8)t->anFree[1];
    auto at = [&](int x, int y) { return t->pPixels[(size_t)y * t->nWidth + x]; };
    // The second direction's stretch of the line in this tile.
    int x0 = -1, x1 = -1;
    for (int x = 0; x < t->nWidth; x++)
      if (at(x, row) == s2) {
        if (x0 < 0) x0 = x;
        x1 = x;
      }
    if (x0 >= 0) {
      for (int x = x0; x <= x1; x++) EXPECT_EQ(at(x, row), s2) << "tile " << tileId << ": the line at " << x;
      // The wide marks beside it, `width` rows off the line: runs in turn.
      std::vector<int> runs;
      int len = 0;
      bool on = at(x0, row + width) == s2;
      for (int x = x0; x <= x1 + width; x++) {
        const bool now = x < t->nWidth && at(x, row + width) == s2;
        if (now != on) runs.push_back(on ? len : -len), len = 0, on = now;
        len++;
      }
      // Whole runs lie between the first and the last.
      for (size_t i = 1; i + 2 < runs.size(); i++) {
        EXPECT_EQ(std::abs(runs[i]) + std::abs(runs[i + 1]), 32) << "tile " << tileId << ", run " << i;
        if (runs[i] > 0) EXPECT_EQ(runs[i], 15 + 2 * width) << "tile " << tileId << ", run " << i;
        dashes += runs[i] > 0;
      }
    }
    ClFreeTile(t);
  }
  EXPECT_GE(dashes, 2) << "dashes of the second direction";
  if (system("compare -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's compare is not installed";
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

// The highlight of a track shows the track: in the tiles of the track's
// level and of a coarser one, the marked pixels lie between its start and
// its end the way it went (either direction), no farther (the paint ran on
// to the line's end, and the second direction's highlight left the way of
// the first). On the straight line and on a ring of the bowl, whose
// coarser level draws the line too.
TEST_F(Contour, TheHighlightShowsTheTrackAlone) {
  struct Case {
    const char* set;
    double dx, dy;  // the pick, from the lake's middle
  } cases[] = {{"straight", 0, -3}, {"curved", lakegen::LAKE_HALF_E * sqrt(0.9 * (1 - 29.5 / 60)) - 2, 0}};
  for (const Case& c : cases) {
    Open(c.set);
    FTC_CONTOUR* pick = Pick(c.dx, c.dy, nullptr, nullptr, 20);
    ASSERT_NE(pick, nullptr) << c.set;
    for (U32 d : {1u, 2u}) {
      FTC_CONTOUR* t = TARQGlidraRequestTrack(pick, d, 0, 0, 0, 0, 0.0, 15, 0, 0);
      ASSERT_NE(t, nullptr);
      ASSERT_GT(t->traceCount, 10);
      MnMxL box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
      for (int i = 0; i < t->traceCount; i++) {
        box.minX = std::min(box.minX, (S32)t->trace[i].x), box.maxX = std::max(box.maxX, (S32)t->trace[i].x);
        box.minY = std::min(box.minY, (S32)t->trace[i].y), box.maxY = std::max(box.maxY, (S32)t->trace[i].y);
      }
      ASSERT_EQ(TARQGlidraEnableSelectedContourHighlight(t, 0x000000FFu, 1), t);
      g_Image.bounds = MnMxL{0, 0, 1 << 24, 1 << 24};
      for (int level = 0; level < NumGridDefs; level++) {
        ASSERT_TRUE(SetGridVals(level));
        const GridDefinition& g = GridDefs[level];
        // Within the track's box and the end marks' 5 pixels (and a
        // line's width) about it.
        const double margin = 7 * g.mpp;
        const int row = (int)((t->trace[0].y - g.minY) / g.tileHeight), col = (int)((t->trace[0].x - g.minX) / g.tileWidth);
        int marked = 0;
        for (int r = std::max(0, row - 1); r <= std::min(g.rows - 1, row + 1); r++)
          for (int k = std::max(0, col - 1); k <= std::min(g.cols - 1, col + 1); k++) {
            int error = 0;
            TarqTile* tile = GetTARQImageTileFromScaleAndID(level, k + g.cols * r, t, &error, 0);
            if (tile == nullptr) continue;
            const U8 s1 = (U8)tile->anFree[0];
            for (int y = 0; y < tile->nHeight; y++)
              for (int x = 0; x < tile->nWidth; x++)
                if (tile->pPixels[(size_t)y * tile->nWidth + x] == s1) {
                  double e = 0, n = 0;
                  TilePointToWorldPoint2(x, y, tile, &e, &n);
                  marked++;
                  const bool inside = e >= box.minX - margin && e <= box.maxX + margin && n >= box.minY - margin &&
                                      n <= box.maxY + margin;
                  EXPECT_TRUE(inside) << c.set << ", level " << level << ", direction " << d << ": marked at "
                                      << e - lakegen::CENTRE_E << ", " << n - lakegen::CENTRE_N;
                }
            ClFreeTile(tile);
          }
        EXPECT_GT(marked, 20) << c.set << ", level " << level << ", direction " << d;
      }
      TARQGlidraEnableSelectedContourHighlight(nullptr, 0, 0);
      TARQGlidraClear(t);
    }
    TARQGlidraClear(pick);
  }
}
