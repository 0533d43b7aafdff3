// The perspective view's geometry and drawing: eye offset and pixels per
// metre by scale and view, the visible span of a grid line against the
// four visibility tests, the grid's whole-degree colour and the sky band.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "chart/t_chart_highway.h"
#include "chartkit/gr_context.h"
#include "graphics/g_color.h"
#include "graphics/nv_mercator.h"
#include "support/pelvar_test.h"

namespace {

// An 800 by 600 bitmap of 16-bit pixels, two to each U32 word. bm points into the surface's own
// vector, so a copied Surface would still draw into the original; pass it by pointer or reference.
struct Surface {
  std::vector<U32> words = std::vector<U32>(800 * 600 / 2, 0);
  BITMAP bm{};
  Surface() {
    bm.pBuffer = words.data();
    bm.pixels_wide = bm.pixels_wide_full_screen = 800;
    bm.pixels_high = bm.pixels_high_full_screen = 600;
    bm.s32ClipLeft = bm.s32ClipLeft_full_screen = 0;
    bm.s32ClipBottom = bm.s32ClipBottom_full_screen = 0;
    // Clip edges are inclusive, hence one less than the width and the height.
    bm.s32ClipRight = bm.s32ClipRight_full_screen = 799;
    bm.s32ClipTop = bm.s32ClipTop_full_screen = 599;
    bm.__u32PixelWidthOfBuffer = 800;
    bm.__u32PixelHeightOfBuffer = 600;
  }
  // Row counted from the bottom, as the view draws.
  U16 At(S32 x, S32 y) const { return ((const U16*)words.data())[(599 - y) * 800 + x]; }
  // Scans the whole buffer whatever the clip, so a stray pixel anywhere is counted.
  size_t Count(U16 c) const {
    size_t n = 0;
    for (S32 i = 0; i < 800 * 600; ++i) n += ((const U16*)words.data())[i] == c;
    return n;
  }
};

// The result keeps pointers to the surface's bitmap and words, so the surface must outlive it.
NAV_VIEW_INFO View(Surface* s, double lat, double lon, S32 scale, double heading) {
  NAV_VIEW_INFO v{};
  v.pBitmap = &s->bm;
  POSITION p{lat, lon};
  nv_DegrToMeter(&p, &v.ptCenterMM);
  // Both centres are equal, so the view has no vessel offset.
  v.ptOffsetCenterMM = v.ptCenterMM;
  v.nChartScale = scale;
  v.fHeading = (float)heading;
  v.CenterOffset = {400, T_CHART_HIGHWAY_VANISH_Y};
  v.nEyeOffsetMM = T_CHART_nCalculateHighwayEyeOffsetMM(scale);
  v.nPixelsPerMMM = T_CHART_nHighwayPixelsPerMMM(scale, BIRDS_EYE_VIEW_PRIORITY, FALSE);
  gr_ResetRotationContext(&v.RotContext);
  gr_SetRotationAngle(&v.RotContext, heading);
  gr_InitGC(&v.GrContext, 800, 600, s->words.data());
  return v;
}

}  // namespace

// The eye offset doubles with each scale step and the pixels per metre halve: 4096 at 18 is 2 to
// the 12th, 1 << 19 at 25 is seven doublings on. The plain views' product therefore stays at 13 <<
// 26. Only the instrument view depends on navigating, with 8 instead of 10.
TEST(ChartHighway, EyeOffsetAndPixelsPerMetreByScaleAndView) {
  struct Case {
    S32 scale;
    LAYER_ID view;
    BOOLEAN navigating;
    S32 eye, ppm;
  } cases[] = {
      {18, BIRDS_EYE_VIEW_PRIORITY, FALSE, 4096, 13 << 14},
      {18, BIRDS_EYE_VIEW_PRIORITY, TRUE, 4096, 13 << 14},
      {18, CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY, TRUE, 4096, 8 << 14},
      {18, CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY, FALSE, 4096, 10 << 14},
      {8, BIRDS_EYE_VIEW_PRIORITY, FALSE, 4, 13 << 24},
      {25, CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, FALSE, 1 << 19, 13 << 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(T_CHART_nCalculateHighwayEyeOffsetMM(c.scale), c.eye) << c.scale;
    EXPECT_EQ(T_CHART_nHighwayPixelsPerMMM(c.scale, c.view, c.navigating), c.ppm) << c.scale << "/" << (int)c.view;
  }
}

TEST(ChartHighway, GridLineSpansPassTheVisibilityTests) {
  Surface s;
  for (double heading : {0.0, 37.0, 90.0, 181.0, 300.0}) {
    NAV_VIEW_INFO v = View(&s, 10.0, 20.0, 18, heading);
    const S32 E = v.nEyeOffsetMM;
    // Seeded from the heading, so each run repeats the same lines and a failure can be reproduced.
    std::mt19937 rng((unsigned)heading + 3);
    // Reaches far enough that some lines miss the view; the limits functions return false for
    // those and they are skipped.
    std::uniform_int_distribution<S32> along(-4 * E, 4 * E);
    int spans = 0;
    for (int i = 0; i < 400; ++i) {
      const S32 n = along(rng);
      S32 lo = 0, hi = 0;
      // Keeps the probes off the exact ends of a span, where rounding could go either way: 4096 /
      // 50 + 4 = 85 units. Spans of 170 or less are skipped, as the inner probes would cross over.
      const S32 margin = E / 50 + 4;
      if (T_CHART_bPerspectiveLimitsX(n, &lo, &hi, &v.RotContext, E) && hi - lo > 2 * margin) {
        ++spans;
        // Inside the span all four visibility bits must be set, 1 + 2 + 4 + 8 = 15; just outside,
        // at least one must be missing.
        for (S32 x : {lo + margin, (lo + hi) / 2, hi - margin}) {
          const POINT p = {x, n};
          EXPECT_EQ(T_CHART_u32HighwayVisibility(&p, &v), 15u) << heading << ": " << x << "," << n;
        }
        for (S32 x : {lo - margin, hi + margin}) {
          const POINT p = {x, n};
          EXPECT_NE(T_CHART_u32HighwayVisibility(&p, &v), 15u) << heading << ": " << x << "," << n;
        }
      }
      // The same check with the axes exchanged: n is now the fixed x and the span runs along y.
      if (T_CHART_bPerspectiveLimitsY(n, &lo, &hi, &v.RotContext, E) && hi - lo > 2 * margin) {
        ++spans;
        for (S32 y : {lo + margin, (lo + hi) / 2, hi - margin}) {
          const POINT p = {n, y};
          EXPECT_EQ(T_CHART_u32HighwayVisibility(&p, &v), 15u) << heading << ": " << n << "," << y;
        }
        for (S32 y : {lo - margin, hi + margin}) {
          const POINT p = {n, y};
          EXPECT_NE(T_CHART_u32HighwayVisibility(&p, &v), 15u) << heading << ": " << n << "," << y;
        }
      }
    }
    // Guards against an empty pass, since limits functions that always returned false would
    // otherwise check nothing.
    EXPECT_GT(spans, 100) << heading;
  }
}

TEST(ChartHighway, WholeDegreeGridLineAndSky) {
  pelvar_test_base();
  // A palette of distinct kit colours.
  static U16 palette[256];
  // Entry 16 becomes 0x0110. No entry is zero, so untouched pixels never count as a kit colour.
  for (int i = 0; i < 256; ++i) palette[i] = (U16)(0x0100 + i);
  gr_SetColorPalette(palette);
  Surface s;
  // The centre just north of 10 degrees: the parallel of 10 degrees runs
  // across the view just ahead of the centre, in kit colour 16; the
  // five-minute lines are whole minutes (17).
  NAV_VIEW_INFO v = View(&s, 10.0 - 0.001, 20.0 + 0.002, 18, 0.0);
  T_CHART_vRenderPerspectiveLatLonLines(&v);
  EXPECT_GT(s.Count(palette[16]), 300u);
  EXPECT_GT(s.Count(palette[17]), 300u);
  EXPECT_EQ(s.Count(palette[18]), 0u);
  // In the 3D overlay the grid draws nothing.
  Surface s3;
  // Identical to the first view except for bSummitRender, so that flag alone explains the empty
  // surface.
  NAV_VIEW_INFO v3 = View(&s3, 10.0 - 0.001, 20.0 + 0.002, 18, 0.0);
  v3.bSummitRender = TRUE;
  T_CHART_vRenderPerspectiveLatLonLines(&v3);
  EXPECT_EQ(s3.Count(palette[16]) + s3.Count(palette[17]), 0u);

  // The sky: entry 97 above row 507, the stepped edge below it.
  const COLOR sky = gCOLOR_pcolColorTable[T_CHART_HIGHWAY_SKY_ENTRY];
  // A fresh surface, so pixels left by the grid cannot be taken for sky.
  Surface t;
  T_CHART_vDrawHighwaySky(&v, &t.bm, BIRDS_EYE_VIEW_PRIORITY);
  EXPECT_EQ(t.At(400, 599), sky);
  EXPECT_EQ(t.At(400, 507), sky);
  EXPECT_EQ(t.At(0, 495), sky);
  // The sky's lower edge hangs deeper towards the sides: in row 495 it still fills columns 0 to 6
  // and ends before 7.
  EXPECT_EQ(t.At(6, 495), sky);
  EXPECT_NE(t.At(7, 495), sky);
  EXPECT_NE(t.At(400, 506), sky);
  // Column 458 has sky in row 506 while column 400 has none, which places a step of the edge
  // between them.
  EXPECT_EQ(t.At(400 + 59 - 1, 506), sky);
  EXPECT_NE(t.At(400, 400), sky);
}
