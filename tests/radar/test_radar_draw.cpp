// The radar picture's drawing in a render harness: an 800 x 600 RGB565
// bitmap drawn by the frame (and the edit overlay) from a state set here,
// written as PNG and compared with ImageMagick (`compare -metric AE`, 0
// pixels apart) against the pictures committed under tests/radar/golden
// (made again with PELVAR_UPDATE_GOLDEN=1 when a picture is meant to
// change, and looked at before committing). The sector fill is judged
// against an atan2 reference pixel by pixel; the pixels per metre against
// the Mercator projection.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "graphics/g_buffers.h"
#include "graphics/g_pixel.h"
#include "graphics/g_png.h"
#include "graphics/nv_mercator.h"
#include "navdata/t_nav_data.h"
#include "pelvar_task_test.h"
#include "radar/t_radar.h"
#include "radar/t_radar_draw.h"
#include "radar/t_radar_state.h"
#include "ui/t_info.h"

namespace {

constexpr S32 W = 800, H = 600;

struct Frame {
  std::vector<U32> buffer = std::vector<U32>(W * H / 2);
  BITMAP bmp = {};
  Frame() { G_BUFFERS_pCreateBitmap(W, H, &bmp, buffer.data()); }
  COLOR At(S32 x, S32 y) const { return G_PIXEL_colorGetLogicalPixel(&bmp, x, y); }
};

WINDOW_SPECIFICATION Window(S32 left, S32 right, LAYER_ID view, SPLIT_WINDOW_TYPE split) {
  WINDOW_SPECIFICATION w = {};
  w.currentLayer = view;
  w.activeWindow = split;
  w.drawWindowType = split;
  w.drawWindow = WINDOW_LOCATION{left, H - 1, right, 0};
  return w;
}

class RadarDraw : public PelvarDatabaseTest {
 protected:
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    T_RADAR_vResetForTest();
    T_RADAR_vResetDrawingForTest();
    RadarViewState& s = s_RadarView;
    s.eCurrentView = RADAR_VIEW_PRIORITY;
    s.eRadarState = RADAR_STATE_READY;
    s.u8NumberOfRangeRings = 0;
    s.bBearingScaleOn = FALSE;
    s.bAisOverlayOn = FALSE;
    s.fRadarRangeInNM = 1.0f;
    std::memset(&s_RadarImageData, 0, sizeof s_RadarImageData);
  }
  void TearDown() override {
    T_RADAR_vResetForTest();
    T_RADAR_vResetDrawingForTest();
    PelvarDatabaseTest::TearDown();
  }
  // A frame of the full radar view (or the split view's right window).
  // (The readout boxes left out, as when the info task drew them: their
  // own tests are in test_radar_readout.cpp.)
  static void Draw(Frame& f, bool bSplit = false) {
    T_RADAR_vSetReadoutBoxDrawing();
    WINDOW_SPECIFICATION w = bSplit ? Window(320, W - 1, RADAR_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW)
                                    : Window(0, W - 1, RADAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    T_RADAR_vDrawView(&f.bmp, &w);
  }
  static POINT Centre() { return T_RADAR_pViewInfo()->CenterOffset; }
  // The frame against its golden picture.
  void Golden(const Frame& f, const std::string& name) {
    if (system("compare -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's compare is not installed";
    const std::string out = m_dir + "/" + name;
    ASSERT_TRUE(G_PNG_bWriteBitmap(&f.bmp, out.c_str()));
    const std::string golden = std::string(PELVAR_SOURCE_DIR) + "/tests/radar/golden/" + name;
    if (getenv("PELVAR_UPDATE_GOLDEN") != nullptr)
      std::filesystem::copy_file(out, golden, std::filesystem::copy_options::overwrite_existing);
    std::string result;
    pelvar_test_run("compare -metric AE '" + golden + "' '" + out + "' null: 2>&1", &result);
    EXPECT_EQ(result, "0") << name << ": pixels unlike the golden picture";
  }
};

// Picture bytes 0..8 in bands of 8 columns, 0 between the bands' rows.
void TestPicture(void) {
  for (U32 x = 0; x < RADAR_IMAGE_SIZE; x++)
    for (U32 y = 0; y < RADAR_IMAGE_SIZE; y++) s_RadarImageData.u8ImageLayout[x][y] = (U8)((x / 8) % 9);
}

}  // namespace

TEST_F(RadarDraw, RangeRingsByCount) {
  struct Case {
    U8 rings;
    BOOLEAN scale;
    const char* name;
  } cases[] = {{3, FALSE, "rings3.png"}, {3, TRUE, "rings3_scale.png"}, {0, FALSE, "rings0.png"}};
  for (const Case& c : cases) {
    s_RadarView.u8NumberOfRangeRings = c.rings;
    s_RadarView.bBearingScaleOn = c.scale;
    T_RADAR_vResetDrawingForTest();
    Frame f;
    Draw(f);
    Golden(f, c.name);
    const POINT o = Centre();
    if (c.rings == 3 && !c.scale) {
      // Diameters 160, 320 and 480, each at D - 1 and D: the rings cross
      // the line up from the centre near radii 80, 160 and 240 and nowhere else.
      std::vector<int> radii;
      for (int r = 1; r < 260; r++)
        if (f.At(o.x, o.y + r) == 0x8618) radii.push_back(r);
      ASSERT_FALSE(radii.empty());
      for (int r : radii) EXPECT_TRUE(std::abs(r - 80) <= 1 || std::abs(r - 160) <= 1 || std::abs(r - 240) <= 1) << r;
      EXPECT_EQ(f.At(o.x, o.y + 240) == 0x8618 || f.At(o.x, o.y + 239) == 0x8618, true);
    }
    if (c.rings == 0)
      for (int r = 1; r < 260; r++) EXPECT_EQ(f.At(o.x, o.y + r), 0x0000) << r;
  }
}

TEST_F(RadarDraw, MarkersNotPlacedDrawNothingAndAtTheRangeTouchTheOuterRing) {
  Frame empty;
  Draw(empty);
  s_RadarView.fEbl[0] = RADAR_MARKER_NOT_PLACED;
  s_RadarView.fVrm[0] = 0.0f;
  s_RadarView.fVrm[1] = RADAR_MARKER_NOT_PLACED;
  Frame f;
  Draw(f);
  EXPECT_EQ(f.buffer, empty.buffer);

  s_RadarView.fVrm[0] = 1.0f;  // the range: diameters 480 and 482
  Frame v;
  Draw(v);
  Golden(v, "vrm_range.png");
  const POINT o = Centre();
  EXPECT_EQ(v.At(o.x, o.y + 240), 0x6E7E);
  EXPECT_EQ(v.At(o.x, o.y + 241), 0x6E7E);

  s_RadarView.fVrm[0] = 0.0f;
  s_RadarView.fEbl[1] = 90.0f;  // horizontal: its twin one pixel higher
  Frame e;
  Draw(e);
  Golden(e, "ebl90.png");
  EXPECT_EQ(e.At(o.x + 100, o.y), 0x6418);
  EXPECT_EQ(e.At(o.x + 100, o.y + 1), 0x6418);
  EXPECT_EQ(e.At(o.x + 100, o.y - 1), 0x0000);
}

TEST_F(RadarDraw, EchoesOnlyWhenTransmittingAndThroughThePalette) {
  TestPicture();
  Frame ready;
  Draw(ready);  // state 3 without "CRXT": no echoes
  Frame empty;
  T_RADAR_vResetDrawingForTest();
  std::memset(&s_RadarImageData, 0, sizeof s_RadarImageData);
  Draw(empty);
  EXPECT_EQ(ready.buffer, empty.buffer);

  TestPicture();
  const COLOR rows[4][9] = {
      {0, 0, 0, 0, 0, 0, 0, 0, 0xC618},
      {0, 0xFFE2, 0xFFE2, 0xFFE2, 0xFFE2, 0xFFE2, 0xFFE2, 0x4F2B, 0xC618},
      {0, 0x23E5, 0x23E5, 0x23E5, 0x6705, 0x6705, 0x6705, 0xFFE5, 0xC618},
      {0, 0x43A2, 0x45E2, 0x4765, 0xFF05, 0xFFE5, 0xC005, 0xF800, 0xC618},
  };
  s_RadarView.eRadarState = RADAR_STATE_TUNE_FAIL;
  for (U32 palette : {1u, 2u, 3u, 7u}) {
    s_RadarView.eRadarColorPalette = palette;
    Frame f;
    Draw(f);
    const U32 row = palette <= 3 ? palette : 1;
    if (palette <= 3) Golden(f, "palette" + std::to_string(palette) + ".png");
    // Window column x shows picture column 511 - 400 + x.
    for (S32 x = 0; x < W; x += 3) {
      const U8 v = s_RadarImageData.u8ImageLayout[111 + x][511];
      EXPECT_EQ(f.At(x, Centre().y), rows[row][v]) << palette << " " << x;
    }
  }
  // A strong echo (9..15, past the table's 9 entries) takes the strongest echo's colour.
  s_RadarView.eRadarColorPalette = 3;
  for (U32 y = 0; y < RADAR_IMAGE_SIZE; y++) s_RadarImageData.u8ImageLayout[511][y] = 15;
  Frame strong;
  Draw(strong);
  EXPECT_EQ(strong.At(400, Centre().y), 0xF800);
  TestPicture();
  // Timed transmission draws echoes in any state.
  s_RadarView.eRadarState = RADAR_STATE_READY;
  s_RadarView.eRadarColorPalette = 1;
  H_DATABASE_bUpdateValueBoolean(FCID("CRXT"), TRUE, P_NORMAL);
  Frame timed;
  Draw(timed);
  EXPECT_NE(timed.buffer, empty.buffer);
}

// A random picture: in squares of 32 x 32 bytes, some all 0, some without
// a 0, the rest mixed (bytes 0..15).
void RandomPicture(std::mt19937& rng) {
  std::uniform_int_distribution<int> byte(0, 15), kind(0, 2);
  for (U32 x0 = 0; x0 < RADAR_IMAGE_SIZE; x0 += 32)
    for (U32 y0 = 0; y0 < RADAR_IMAGE_SIZE; y0 += 32) {
      const int k = kind(rng);
      for (U32 x = x0; x < x0 + 32; x++)
        for (U32 y = y0; y < y0 + 32; y++)
          s_RadarImageData.u8ImageLayout[x][y] = k == 0 ? 0 : k == 1 ? (U8)(1 + byte(rng) % 15) : (U8)byte(rng);
    }
}

// The echoes of the window drawn by a plain loop over its pixels: window
// column i, row j from the bottom (bitmap row pixels_high - 1 - j) shows
// picture byte [511 - width / 2 + i][511 - (height - Y) / 2 - Y + j] where
// both exist and the byte is not 0.
void PlainEchoes(U16* px, S32 pitch, S32 high, const WINDOW_LOCATION& w, U32 palette) {
  static const COLOR rows[4][9] = {
      {0, 0, 0, 0, 0, 0, 0, 0, 0xC618},
      {0, 0xFFE2, 0xFFE2, 0xFFE2, 0xFFE2, 0xFFE2, 0xFFE2, 0x4F2B, 0xC618},
      {0, 0x23E5, 0x23E5, 0x23E5, 0x6705, 0x6705, 0x6705, 0xFFE5, 0xC618},
      {0, 0x43A2, 0x45E2, 0x4765, 0xFF05, 0xFFE5, 0xC005, 0xF800, 0xC618},
  };
  const COLOR* row = rows[palette <= 3 ? palette : 1];
  const S32 width = w.s32ClipRight - w.s32ClipLeft + 1, height = w.s32ClipTop - w.s32ClipBottom + 1;
  const S32 Y = (S32)T_INFO_u32DrawInfoLayer_Instrumentation2_YOrigin(SPLIT_FULL_WINDOW);
  for (S32 i = 0; i < width; i++)
    for (S32 j = 0; j < height; j++) {
      const S32 x = w.s32ClipLeft + i, y = high - 1 - j;
      const S32 c = 511 - (width >> 1) + i, r = 511 - ((height - Y) >> 1) - Y + j;
      if (x < 0 || x >= pitch || y < 0 || c < 0 || c >= (S32)RADAR_IMAGE_SIZE || r < 0 || r >= (S32)RADAR_IMAGE_SIZE)
        continue;
      const U8 v = s_RadarImageData.u8ImageLayout[c][r];
      if (v != 0) px[(size_t)y * pitch + x] = row[v <= 8 ? v : 7];
    }
}

// Every pixel of the echoes, by each pass the processor has (one pixel at a
// time, squares of 16, pairs of squares), against the plain loop: over a
// random frame, for the full and the split windows, windows with odd edges
// (the squares' leftovers), narrower than a square, starting left of the
// bitmap, and bitmaps wider and higher than the picture.
TEST_F(RadarDraw, EchoesAgreeWithAPlainLoop) {
  struct Case {
    S32 wide, high;
    WINDOW_LOCATION w;  // left, top, right, bottom
  } cases[] = {
      {800, 600, {0, 599, 799, 0}},     {800, 600, {0, 599, 319, 0}},      {800, 600, {320, 599, 799, 0}},
      {800, 600, {3, 590, 771, 7}},     {800, 600, {37, 555, 450, 13}},    {800, 600, {100, 599, 110, 0}},
      {800, 600, {200, 20, 700, 10}},   {800, 600, {-5, 599, 790, 0}},     {1100, 1100, {0, 1099, 1099, 0}},
      {1100, 1100, {1, 1098, 1096, 3}}, {1280, 720, {0, 719, 1279, 0}},
  };
  std::mt19937 rng(16);
  std::uniform_int_distribution<int> colour(0, 0xFFFF);
  U32 palette = 0;
  for (const Case& c : cases) {
    RandomPicture(rng);
    s_RadarView.eRadarColorPalette = palette = (palette + 1) % 5 == 4 ? 7 : (palette + 1) % 5;
    std::vector<U32> buffer((size_t)c.wide * c.high / 2);
    for (U32& v : buffer) v = (U32)colour(rng) | (U32)colour(rng) << 16;
    std::vector<U32> expected = buffer;
    PlainEchoes(reinterpret_cast<U16*>(expected.data()), c.wide, c.high, c.w, palette);
    for (U32 widest : {0u, 1u, 2u}) {
      std::vector<U32> got = buffer;
      BITMAP bmp = {};
      G_BUFFERS_pCreateBitmap(c.wide, c.high, &bmp, got.data());
      T_RADAR_vSetWidestEchoPassForTest(widest);
      T_RADAR_vColorBitmap(&bmp, c.w, &s_RadarImageData);
      const U16* g = reinterpret_cast<const U16*>(got.data());
      const U16* e = reinterpret_cast<const U16*>(expected.data());
      int wrong = 0;
      for (S32 n = 0; n < c.wide * c.high; n++)
        if (g[n] != e[n] && ++wrong <= 3)
          ADD_FAILURE() << "pixel " << n % c.wide << "," << n / c.wide << " is " << g[n] << ", not " << e[n];
      EXPECT_EQ(wrong, 0) << "window " << c.w.s32ClipLeft << ".." << c.w.s32ClipRight << " x " << c.w.s32ClipBottom
                          << ".." << c.w.s32ClipTop << " in " << c.wide << " x " << c.high << ", pass " << widest;
    }
  }
  T_RADAR_vSetWidestEchoPassForTest(2);
}

// The whole frame: the full view draws its echoes straight over the
// pre-drawn layer (not copied first), the split view over the copied
// columns; both the layer (the frame without echoes) with the plain loop's
// echoes over it.
TEST_F(RadarDraw, FrameIsTheLayerWithTheEchoesOverIt) {
  s_RadarView.u8NumberOfRangeRings = 4;
  s_RadarView.bBearingScaleOn = TRUE;
  s_RadarView.eRadarColorPalette = 3;
  std::mt19937 rng(17);
  RandomPicture(rng);
  for (bool bSplit : {false, true}) {
    s_RadarView.eCurrentView = bSplit ? RADAR_PLUS_CHART_VIEW_PRIORITY : RADAR_VIEW_PRIORITY;
    s_RadarView.eRadarState = RADAR_STATE_READY;
    Frame layer;
    Draw(layer, bSplit);
    for (U32 widest : {0u, 1u, 2u}) {
      T_RADAR_vSetWidestEchoPassForTest(widest);
      s_RadarView.eRadarState = RADAR_STATE_ACTIVE;
      Frame f;
      Draw(f, bSplit);
      Frame expected;
      expected.buffer = layer.buffer;
      const WINDOW_LOCATION w = bSplit ? WINDOW_LOCATION{320, H - 1, W - 1, 0} : WINDOW_LOCATION{0, H - 1, W - 1, 0};
      PlainEchoes(reinterpret_cast<U16*>(expected.buffer.data()), W, H, w, 3);
      EXPECT_TRUE(f.buffer == expected.buffer) << (bSplit ? "split" : "full") << " view, pass " << widest;
    }
  }
  T_RADAR_vSetWidestEchoPassForTest(2);
}

TEST_F(RadarDraw, SplitWindowTakesItsColumns) {
  s_RadarView.eCurrentView = RADAR_PLUS_CHART_VIEW_PRIORITY;
  s_RadarView.u8NumberOfRangeRings = 4;
  s_RadarView.eRadarState = RADAR_STATE_ACTIVE;
  TestPicture();
  Frame f;
  Draw(f, true);
  Golden(f, "split.png");
  EXPECT_EQ(Centre().x, 320 + 480 / 2);
  // Nothing left of the window.
  for (S32 x = 0; x < 320; x += 7)
    for (S32 y = 0; y < H; y += 11) ASSERT_EQ(f.At(x, y), 0x0000) << x << " " << y;
}

TEST_F(RadarDraw, EditOverlays) {
  Frame base;
  Draw(base);
  WINDOW_SPECIFICATION w = Window(0, W - 1, RADAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  RadarViewState& s = s_RadarView;
  // Heading line adjusted back to its saved value: the marker only.
  s.bHeadingLineAdjustmentInProgress = TRUE;
  s.u32HeadingLineAdjustment = s.u32SavedHeadingLineAdjustment = 40;
  Frame h = base;
  G_BUFFERS_pCreateBitmap(W, H, &h.bmp, h.buffer.data());
  T_RADAR_vSetReadoutBoxDrawing();
  T_RADAR_vDrawRadarOverlayLayer(&h.bmp, &w);
  Golden(h, "heading_saved.png");
  const POINT o = Centre();
  EXPECT_EQ(h.At(o.x, o.y + 100), 0x0700);
  EXPECT_EQ(h.At(o.x - 1, o.y + 100), 0x0700);
  EXPECT_EQ(h.At(o.x + 1, o.y + 100), 0x0000);
  s.bHeadingLineAdjustmentInProgress = FALSE;

  // A VRM whose radius is below the dash period: the dashed EBL alone.
  s.bEblVrmInProgress = TRUE;
  s.u8EblVrm = 1;
  s.fEbl[0] = 45.0f;
  s.fVrm[0] = 0.05f;  // radius 12 px, period 18
  Frame d = base;
  G_BUFFERS_pCreateBitmap(W, H, &d.bmp, d.buffer.data());
  T_RADAR_vSetReadoutBoxDrawing();
  T_RADAR_vDrawRadarOverlayLayer(&d.bmp, &w);
  Golden(d, "dashed_ebl.png");
  // On the circle of radius 12 only the EBL's own pixels are lit.
  int lit = 0;
  for (int a = 0; a < 360; a++) {
    const S32 x = o.x + (S32)std::lround(12 * std::sin(a * M_PI / 180)), y = o.y + (S32)std::lround(12 * std::cos(a * M_PI / 180));
    if (d.At(x, y) != 0) lit++;
  }
  EXPECT_LT(lit, 8);
  EXPECT_EQ(d.At(o.x + 5, o.y + 5), 0x6E7E);                // in the first dash (0..14)
  EXPECT_EQ(d.At(o.x + 11, o.y + 11), 0x0000);              // in its gap (14..18 px along)
}

TEST_F(RadarDraw, SectorFillAgreesWithABearingReference) {
  struct Case {
    U32 start, end;
    S8 dir;
  } cases[] = {{1000, 24, 1}, {24, 1000, -1}, {600, 700, 1}, {300, 400, 1}, {800, 900, 1}, {100, 100, 1}};
  for (const Case& c : cases) {
    Frame f;
    const POINT o = {400, 300};
    T_RADAR_vFillArc(&f.bmp, o, c.start, c.end, c.dir);
    U32 lo = c.dir == -1 ? c.end : c.start, hi = c.dir == -1 ? c.start : c.end;
    if (hi < lo) hi += 1024;
    int edges = 0, wrong = 0;
    for (S32 dy = -240; dy <= 240; dy++)
      for (S32 dx = -240; dx <= 240; dx++) {
        const S32 q = dx * dx + dy * dy;
        const bool lit = f.At(o.x + dx, o.y + dy) != 0;
        if (q <= 3 || q > 57600) {
          wrong += lit;
          continue;
        }
        double b = std::atan2((double)dx, (double)dy) / (2 * M_PI) * 1024.0;
        if (b < 0) b += 1024.0;
        // Within 1e-4 turn of one of the sector's edges: listed, not judged.
        const auto near = [&](double edge) {
          return std::fabs(std::fmod(b - edge + 1536.0, 1024.0) - 512.0) < 1e-4 * 1024;
        };
        if (near(lo % 1024) || near((hi + 1) % 1024)) {
          edges++;
          continue;
        }
        U32 seg = (U32)std::floor(b) % 1024;
        if (seg < lo) seg += 1024;
        const bool in = lo <= seg && seg <= hi;
        if (in != lit) {
          wrong++;
          ADD_FAILURE() << dx << "," << dy << " bearing " << b << (lit ? " lit" : " dark");
        }
      }
    EXPECT_EQ(wrong, 0) << c.start << "->" << c.end << " (" << edges << " at the edges)";
    EXPECT_LT(edges, 200) << c.start << "->" << c.end;
  }
}

TEST_F(RadarDraw, SplitPositionAndPixelsPerMetre) {
  EXPECT_EQ(T_RADAR_s32CalculateSplitPosition(800, 55), 440);
  EXPECT_EQ(T_RADAR_s32CalculateSplitPosition(-799, 55), -439);
  EXPECT_EQ(T_RADAR_s32CalculateSplitPosition(799, -55), -439);

  // A range of no height gives 0.
  H_DATABASE_bUpdateValueFloat(FCID("CRRG"), 0.0f, P_NORMAL);
  EXPECT_EQ(T_RADAR_fCalcPixelsPerMM(), 0.0f);
  // 0.125 NM: 240 pixels over the range's Mercator height, at latitudes 0 and 60.
  H_DATABASE_bUpdateValueFloat(FCID("CRRG"), 0.125f, P_NORMAL);
  for (double lat : {0.0, 60.0}) {
    H_DATABASE_bUpdateValueFloat(FCID("ILTD"), (float)lat, P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FCID("ILND"), 10.0f, P_NORMAL);
    POSITION a = {lat, 10.0}, b = {lat + (double)(float)(0.125 / 60.0), 10.0};
    POINT pa, pb;
    nv_DegrToMeter(&a, &pa);
    nv_DegrToMeter(&b, &pb);
    EXPECT_FLOAT_EQ(T_RADAR_fCalcPixelsPerMM(), std::fabs(240.0f / (float)(pa.y - pb.y))) << lat;
  }
  // "ILTD" invalid: latitude 0.
  H_DATABASE_bUpdateEverythingFloat(FCID("ILTD"), 60.0f, P_NORMAL, D_UNKNOWN, nullptr, 1);
  H_DATABASE_vInit();
  H_DATABASE_bUpdateValueFloat(FCID("CRRG"), 0.125f, P_NORMAL);
  POSITION a = {0.0, 0.0}, b = {(double)(float)(0.125 / 60.0), 0.0};
  POINT pa, pb;
  nv_DegrToMeter(&a, &pa);
  nv_DegrToMeter(&b, &pb);
  EXPECT_FLOAT_EQ(T_RADAR_fCalcPixelsPerMM(), std::fabs(240.0f / (float)(pa.y - pb.y)));
}

TEST_F(RadarDraw, NavigationObjectsWithTheNavigationOverlayOnly) {
  std::memset(s_Waypoint, 0, sizeof s_Waypoint);
  for (auto& n : s_nMaxUsedWaypointIndex) n = 0;
  WAYPOINT& w = s_Waypoint[0][1];
  w = WAYPOINT{};
  w.u8Status = WPT_STATUS_SAVED;
  w.u8Icon = 3;
  w.u32DateTime = 2;
  w.pt = {1000400, 4000200};
  std::strncpy(w.sName, "ALPHA", sizeof w.sName);
  s_nMaxUsedWaypointIndex[0] = 2;
  // The boat 400 m west and 200 m south of it, heading north.
  H_DATABASE_bUpdateValueS32(FCID("ILON"), 1000000, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FCID("ILAT"), 4000000, P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FCID("IHDG"), 0.0f, P_NORMAL);
  s_RadarView.fPixelsPerMM = 0.5f;
  for (BOOLEAN on : {FALSE, TRUE}) {
    s_RadarView.bNavigationOverlayOn = on;
    Frame f;
    Draw(f);
    const POINT o = Centre();
    int lit = 0;
    for (S32 dy = -2; dy <= 2; dy++)
      for (S32 dx = -2; dx <= 2; dx++) lit += f.At(o.x + 200 + dx, o.y + 100 + dy) != 0;
    if (on)
      EXPECT_GT(lit, 3) << "the waypoint at its radar pixel";
    else
      EXPECT_EQ(lit, 0);
  }
  std::memset(s_Waypoint, 0, sizeof s_Waypoint);
  for (auto& n : s_nMaxUsedWaypointIndex) n = 0;
}
