// Chart image rendering: the contour mode by scale, the depth colours
// (shades, factor, highlight band), the recolouring of tile palettes
// (water level offset, hazard, no-data water, overlays, layer types), the
// scale snapping to grid levels, the coverage fill's levels, the picture's
// orientation (north up and heading up) and golden pictures of the
// generated set at three zooms, north up and heading up, judged by
// ImageMagick's compare.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "lake_fixture.h"
#include "lakechart/cl_render.h"

namespace {

using Render = LakeFixture;

U32 Rgb(int r, int g, int b) { return ClRgb(r, g, b); }

// A palette entry of a depth code (high definition) of a symbol.
void Code(U8* e, int symbol) {
  e[0] = 255;
  e[1] = (U8)((symbol + 32768) >> 8);
  e[2] = (U8)(symbol + 32768);
  e[3] = 0;
}
U32 EntryColour(const U8* e) { return ClRgb(e[2], e[1], e[0]); }

// Renders a view of the instance into a picture of its colours.
struct View {
  int w = 320, h = 240;
  double lat = lakegen::CENTRE_LAT, lon = lakegen::CENTRE_LON, scale = 8;
  bool northUp = true;
  int heading = 0;
};
ClError RenderView(ClInstanceHandle hInst, const View& v, std::vector<U32>* pRgb) {
  std::vector<U8> px((size_t)v.w * v.h);
  ClBitmap b{v.w, v.h, px.data()};
  ClRenderChartParams p{};
  p.dblLatitude = v.lat, p.dblLongitude = v.lon, p.dblScale = v.scale;
  p.bIsNorthUp = v.northUp ? 1 : 0, p.iHeadingRotation = v.heading;
  p.iWantDepthColors = 4, p.iWantContourLines = 1;
  const ClError e = ClRenderChart(hInst, &p, &b, nullptr, 0);
  ClPalette* pal = nullptr;
  ClGetChartPalette(hInst, &pal);
  pRgb->resize(px.size());
  for (size_t i = 0; i < px.size(); i++) {
    const ClColor& k = pal->colors[px[i]];
    (*pRgb)[i] = ClRgb(k.ucRed, k.ucGreen, k.ucBlue);
  }
  return e;
}

bool WritePng(const std::string& path, const std::vector<U32>& rgb, int w, int h) {
  std::vector<U8> bytes(rgb.size() * 3);
  for (size_t i = 0; i < rgb.size(); i++) {
    bytes[3 * i] = (U8)rgb[i];
    bytes[3 * i + 1] = (U8)(rgb[i] >> 8);
    bytes[3 * i + 2] = (U8)(rgb[i] >> 16);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = (png_uint_32)w;
  image.height = (png_uint_32)h;
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
}

}  // namespace

TEST(RenderColours, ContourModeByScale) {
  ClDefaultTuning();
  struct Case {
    int wanted;
    double scale;
    int mode, texts;
  } cases[] = {{1, 25, 0, 0}, {1, 15, 5, 0}, {1, 4, 1, 1}, {1, 10, 1, 0}, {1, 5, 1, 1}, {0, 4, 0, 0}, {1, 20, 5, 0}};
  for (const Case& c : cases) {
    int texts = -1;
    EXPECT_EQ(ClContourMode(c.wanted, c.scale, &texts), c.mode) << c.scale;
    EXPECT_EQ(texts, c.texts) << c.scale;
  }
}

TEST(RenderColours, DepthShadesFactorsAndTheHighlightBand) {
  const U32 HL = CL_HIGHLIGHT_COLOUR;
  struct Case {
    int a, b, h, r, colours, factor;
    U32 want;
  } cases[] = {
      {10, 20, 0, 0, 1, 4, Rgb(227, 227, 255)}, {10, 20, 0, 0, 1, 2, Rgb(167, 167, 255)},
      {120, 136, 0, 0, 1, 4, Rgb(1, 1, 255)},   {126, 126, 0, 0, 1, 4, Rgb(3, 3, 255)},
      {127, 127, 0, 0, 1, 4, Rgb(3, 3, 255)},   {0, 0, 0, 0, 1, 4, Rgb(255, 255, 255)},
      {10, 20, 0, 0, 1, 6, Rgb(247, 247, 255)},  // 15 / 3 = 5, rounded to 4
      {20, 26, 30, 5, 1, 4, HL},                {34, 40, 30, 5, 1, 4, HL},
      {20, 25, 30, 5, 1, 4, Rgb(211, 211, 255)}, {35, 40, 30, 5, 1, 4, Rgb(183, 183, 255)},
      {30, 30, 30, 0, 1, 4, HL},                {28, 32, 30, 0, 1, 4, HL},
      {30, 32, 30, 0, 1, 4, Rgb(195, 195, 255)}, {10, 20, 0, 0, 0, 4, CL_PLAIN_WATER},
      {20, 26, 30, 5, 0, 4, HL},                {30, 30, 30, 0, 0, 4, CL_PLAIN_WATER},
  };
  for (const Case& c : cases) {
    g_nDepthFactor = c.factor;
    EXPECT_EQ(DepthColor(c.a, c.b, c.h, c.r, c.colours), c.want)
        << c.a << "-" << c.b << " highlight " << c.h << " +- " << c.r << " factor " << c.factor;
  }
  g_nDepthFactor = 4;
}

// Tile palettes recoloured: contour values and depth areas by mode, the
// water level offset (negative depths get the offset colour, also with the
// hazard shading on), hazard areas, no-data water, overlays and layer
// types.
TEST(RenderColours, TilePalettesAreRecolouredFromTheirCodes) {
  ClDefaultTuning();
  SymFirst = 0;
  SymCount = 4;
  SymDepths[0][0] = 20, SymDepths[0][1] = 0;   // contour 20
  SymDepths[1][0] = 21, SymDepths[1][1] = 0;   // contour 21
  SymDepths[2][0] = 10, SymDepths[2][1] = 20;  // area 10-20
  SymDepths[3][0] = 0, SymDepths[3][1] = 4;    // area 0-4
  struct Case {
    int mode, offset, hazard, hazardDepth, overlay, layer;
    U32 c20, c21, area, shallow;
  } cases[] = {
      // mode 1: every contour value a line; areas shaded
      {1, 0, 0, 0, 0, 0, CL_CONTOUR_LINE, CL_CONTOUR_LINE, Rgb(227, 227, 255), Rgb(251, 251, 255)},
      // mode 5: multiples of 4 lines, others shaded as a depth
      {5, 0, 0, 0, 0, 0, CL_CONTOUR_LINE, Rgb(215, 215, 255), Rgb(227, 227, 255), Rgb(251, 251, 255)},
      // mode 0: contours shaded
      {0, 0, 0, 0, 0, 0, Rgb(215, 215, 255), Rgb(215, 215, 255), Rgb(227, 227, 255), Rgb(251, 251, 255)},
      // offset -2: 0-4 becomes -2-2: the offset colour, with hazard too
      {1, -2, 1, 15, 0, 0, CL_CONTOUR_LINE, CL_CONTOUR_LINE, g_Tuning.u32HDC, g_Tuning.u32DOC},
      {0, -6, 1, 15, 0, 0, g_Tuning.u32HDC, Rgb(227, 227, 255), g_Tuning.u32HDC, g_Tuning.u32DOC},
      // an overlay of layer type 2: shades and the offset colour keyed
      {1, -2, 0, 0, 1, 2, CL_CONTOUR_LINE, CL_CONTOUR_LINE, CL_OVERLAY_KEY, CL_OVERLAY_KEY},
      // layer type 3: nothing changes (the codes stay)
      {1, 0, 0, 0, 0, 3, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    U8 pal[4 * 8];
    Code(pal, 0);
    Code(pal + 4, 1);
    Code(pal + 8, 2);
    Code(pal + 12, 3);
    const U8 plain[4] = {0x10, 0x20, 0x30, 0}, flagged[4] = {0x10, 0x20, 0x30, 1}, sr[4] = {0xF0, 0xF0, 0, 0},
             hd[4] = {0xFB, 0x80, 0, 0};
    memcpy(pal + 16, plain, 4);
    memcpy(pal + 20, flagged, 4);
    memcpy(pal + 24, sr, 4);
    memcpy(pal + 28, hd, 4);
    U8 before[sizeof pal];
    memcpy(before, pal, sizeof pal);
    g_Image.nContourMode = c.mode;
    g_Image.bDepthColours = 1;
    g_Image.nHighlightDepth = 0;
    g_Image.nHighlightRange = 0;
    g_nDepthOffset = c.offset;
    g_bShowHazard = c.hazard;
    g_nHazardDepth = c.hazardDepth;
    g_bRenderingOverlay = c.overlay;
    g_eLayerType = c.layer;
    ASSERT_EQ(ConvertVeldrnColors(8, pal), 1);
    if (c.layer == 3) {
      EXPECT_EQ(memcmp(pal, before, sizeof pal), 0);
      continue;
    }
    EXPECT_EQ(EntryColour(pal), c.c20) << "mode " << c.mode << " offset " << c.offset;
    EXPECT_EQ(EntryColour(pal + 4), c.c21) << "mode " << c.mode << " offset " << c.offset;
    EXPECT_EQ(EntryColour(pal + 8), c.area) << "mode " << c.mode << " offset " << c.offset;
    EXPECT_EQ(EntryColour(pal + 12), c.shallow) << "mode " << c.mode << " offset " << c.offset;
    EXPECT_EQ(EntryColour(pal + 16), c.overlay && c.layer == 2 ? CL_OVERLAY_KEY : Rgb(0x30, 0x20, 0x10));
    EXPECT_EQ(EntryColour(pal + 20), c.overlay ? CL_OVERLAY_KEY : Rgb(0x30, 0x20, 0x10)) << "flag 1: left out";
    EXPECT_EQ(EntryColour(pal + 24), c.overlay && c.layer == 2 ? CL_OVERLAY_KEY : g_Tuning.u32SRC);
    EXPECT_EQ(EntryColour(pal + 28), c.overlay && c.layer == 2 ? CL_OVERLAY_KEY : g_Tuning.u32XFC);
  }
  // An overlay of layer type 1 keys plain colours, but for one.
  U8 pal[8] = {0x10, 0x20, 0x30, 0, 0x52, 0x7C, 0xFF, 0};
  g_bRenderingOverlay = 1;
  g_eLayerType = 1;
  ConvertVeldrnColors(2, pal);
  EXPECT_EQ(EntryColour(pal), CL_OVERLAY_KEY);
  EXPECT_EQ(EntryColour(pal + 4), Rgb(0xFF, 0x7C, 0x52));
  // A highlight depth on a contour value of range 0.
  Code(pal, 0);
  g_bRenderingOverlay = 0;
  g_eLayerType = 0;
  g_nDepthOffset = 0;
  g_Image.nContourMode = 1;
  g_Image.nHighlightDepth = 20;
  ConvertVeldrnColors(1, pal);
  EXPECT_EQ(EntryColour(pal), CL_HIGHLIGHT_COLOUR);
  g_Image = TarqImage{};
  g_bShowHazard = 0;
  SymCount = 0;
}

TEST_F(Render, ScalesSnapToTheNearestGridLevel) {
  lakegen::Set set;
  set.levels = {{1, 8, 64}, {2, 4, 64}, {3, 2, 64}};
  WriteSet(set);
  ASSERT_EQ(TARQToVDInit(Folder().c_str()), lakegen::ZONE);
  struct Case {
    double scale, snapped;
    int closest, drawn;
  } cases[] = {{3, 2, 2, 2}, {3.5, 4, 2, 2}, {10, 10, 0, 1}, {1, 2, 2, 2}, {8, 8, 0, 1}, {5, 4, 1, 1}, {6, 4, 1, 1}, {7, 8, 1, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(AdjustToClosestScale(c.scale), c.snapped) << c.scale;
    EXPECT_EQ(ClAdjustToClosestScale(c.scale), c.snapped) << c.scale;
    EXPECT_EQ(GetClosestScaleIndex(c.scale), c.closest) << c.scale;
    EXPECT_EQ(GetRenderLevel(c.scale), c.drawn) << c.scale;
  }
}

// A view whose level leaves pixels uncovered: coarser levels fill in, an
// odd level alone and then in pairs, never below level 6; a level of 6 or
// below is drawn alone.
TEST_F(Render, TheCoverageFillStopsAtLevelSix) {
  lakegen::Set set;
  set.levels.clear();
  const double mpp[10] = {64, 48, 40, 32, 24, 20, 16, 12, 10, 8};
  for (int i = 0; i < 10; i++) set.levels.push_back({i + 1, mpp[i], 64, i >= 6 ? 300.0 : 0.0});
  WriteSet(set);
  ClInstanceHandle h = ClCreateInstance(m_card.c_str());
  ASSERT_NE(h, nullptr);
  std::vector<U32> rgb;
  View v;
  v.w = 200, v.h = 200, v.scale = 8;
  ASSERT_EQ(RenderView(h, v, &rgb), clError_Success);
  EXPECT_EQ(std::vector<int>(g_RenderStats.anLevels, g_RenderStats.anLevels + g_RenderStats.nLevels),
            (std::vector<int>{9, 8, 7, 6}));
  v.scale = 24;
  ASSERT_EQ(RenderView(h, v, &rgb), clError_Success);
  EXPECT_EQ(std::vector<int>(g_RenderStats.anLevels, g_RenderStats.anLevels + g_RenderStats.nLevels),
            (std::vector<int>{4}));
  ClDestroyInstance(h);
}

namespace {

// Water only east of the lake's middle (by 200 m), or only north of it.
int EastWater(double e, double n, bool) {
  return e > lakegen::CENTRE_E + 200 && fabs(n - lakegen::CENTRE_N) < 3000 && e < lakegen::CENTRE_E + 3000
             ? 30
             : lakegen::LAND;
}

}  // namespace

// The picture turns as the chart does: north up, the water east of the
// middle lies right of it; heading up, the heading points up (east up: the
// water above, west up: below, south up: left). (Tiles of land alone are
// not stored: across the water lies land or the grey background.)
TEST_F(Render, HeadingUpTurnsThePictureTowardsTheHeading) {
  lakegen::Set set;
  set.depth = EastWater;
  set.levels = {{1, 32, 64}, {2, 8, 128}};
  WriteSet(set);
  ClInstanceHandle h = ClCreateInstance(m_card.c_str());
  ASSERT_NE(h, nullptr);
  struct Case {
    bool northUp;
    int heading;
    int dx, dy;  // where the water lies from the middle, in pixels (y down)
  } cases[] = {{true, 0, 60, 0}, {false, 0, 60, 0}, {false, 90, 0, -60}, {false, 270, 0, 60}, {false, 180, -60, 0}};
  for (const Case& c : cases) {
    View v;
    v.w = 200, v.h = 200, v.scale = 8, v.northUp = c.northUp, v.heading = c.heading;
    std::vector<U32> rgb;
    ASSERT_EQ(RenderView(h, v, &rgb), clError_Success);
    const U32 water = rgb[(size_t)(100 + c.dy) * 200 + (100 + c.dx)];
    const U32 across = rgb[(size_t)(100 - c.dy) * 200 + (100 - c.dx)];
    EXPECT_EQ((water >> 16) & 255, 255u) << "heading " << c.heading << ": a blue shade where the water is";
    EXPECT_NE((across >> 16) & 255, 255u) << "heading " << c.heading << ": no water across";
  }
  ClDestroyInstance(h);
}

// Golden pictures of the generated set's depths (its names, points and
// labels left out): three zooms, north up and heading up (60 degrees), as
// committed under tests/lakechart/golden (made again with
// PELVAR_UPDATE_GOLDEN=1 when the picture is meant to change).
TEST_F(Render, GoldenPicturesOfTheGeneratedSet) {
  if (system("compare -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's compare is not installed";
  lakegen::Set set;
  set.bObjects = false;
  WriteSet(set);
  ClInstanceHandle h = ClCreateInstance(m_card.c_str());
  ASSERT_NE(h, nullptr);
  const bool update = getenv("PELVAR_UPDATE_GOLDEN") != nullptr;
  for (double scale : {24.0, 8.0, 3.0})
    for (int heading : {-1, 60}) {
      View v;
      v.scale = scale;
      v.northUp = heading < 0;
      v.heading = heading < 0 ? 0 : heading;
      std::vector<U32> rgb;
      ASSERT_EQ(RenderView(h, v, &rgb), clError_Success);
      const std::string name = "lake_" + std::to_string((int)scale) + "m_" + (heading < 0 ? "north" : "heading60") + ".png";
      const std::string golden = std::string(PELVAR_SOURCE_DIR) + "/tests/lakechart/golden/" + name;
      const std::string out = m_base + "/" + name;
      ASSERT_TRUE(WritePng(out, rgb, v.w, v.h));
      if (update) std::filesystem::copy_file(out, golden, std::filesystem::copy_options::overwrite_existing);
      std::string result;
      pelvar_test_run("compare -metric AE '" + golden + "' '" + out + "' null: 2>&1", &result);
      EXPECT_EQ(result, "0") << name << ": pixels unlike the golden picture";
    }
  ClDestroyInstance(h);
}
