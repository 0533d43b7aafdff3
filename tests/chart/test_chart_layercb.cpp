// The render's pixel rules and grid as tables: the composite of two
// lake-chart renders, the photo blend, the grid's colours and spacings
// (none outside scales 8 to 25), and the test that keeps a cached image.
#include <gtest/gtest.h>

#include <vector>

#include "chart/t_chart_background.h"
#include "chart/t_chart_layercb.h"

namespace {

U16 Rgb(U32 r, U32 g, U32 b) { return (U16)((r << 11) | (g << 5) | b); }

// (a x + (256 - a) y) >> 8 for each channel, as written.
U16 Mix(U32 a, U16 x, U16 y) {
  const U32 r = (a * (x >> 11) + (256 - a) * (y >> 11)) >> 8;
  const U32 g = (a * ((x >> 5) & 0x3F) + (256 - a) * ((y >> 5) & 0x3F)) >> 8;
  const U32 b = (a * (x & 0x1F) + (256 - a) * (y & 0x1F)) >> 8;
  return Rgb(r, g, b);
}

}  // namespace

TEST(ChartComposite, TheKeyShowsTheBaseAndAlphaWeighsEachChannel) {
  struct Case {
    const char* what;
    U16 overlay, base;
    U32 alpha;
    U16 out;
  } cases[] = {
      {"key colour: the base unchanged", CHART_COMPOSITE_KEY, Rgb(3, 40, 7), 200, Rgb(3, 40, 7)},
      {"key colour at alpha 255", CHART_COMPOSITE_KEY, 0x1234, 255, 0x1234},
      // (255 x o + 1 x b) >> 8 per channel.
      {"alpha 255: the overlay almost unchanged", Rgb(31, 63, 31), Rgb(0, 0, 0), 255, Rgb(30, 62, 30)},
      {"alpha 255 over white", Rgb(0, 0, 0), Rgb(31, 63, 31), 255, Rgb(0, 0, 0)},
      {"alpha 128: halves", Rgb(20, 40, 10), Rgb(10, 20, 30), 128, Rgb(15, 30, 20)},
      {"alpha 0: the base", Rgb(20, 40, 10), Rgb(10, 20, 30), 0, Rgb(10, 20, 30)},
  };
  for (const Case& c : cases) {
    U16 out = 0;
    T_CHART_vCompositePixels(&c.overlay, &c.base, &out, 1, c.alpha);
    EXPECT_EQ(out, c.out) << c.what;
  }
}

// The whole-image loops against the rule as written: every 16-bit colour
// over a spread of others, at the alphas that reach the ends of each
// channel's range; odd lengths leave a tail after the vector lanes.
TEST(ChartComposite, WholeImagesFollowTheRuleForEveryColour) {
  std::vector<U16> x(65536 + 13), y(x.size()), out(x.size()), chart(x.size());
  for (size_t i = 0; i < x.size(); i++) {
    x[i] = (U16)i;
    y[i] = (U16)(i * 40503u + 7);
  }
  for (U32 alpha : {1u, 77u, 128u, 153u, 255u, 256u}) {
    T_CHART_vCompositePixels(x.data(), y.data(), out.data(), (U32)x.size(), alpha);
    chart = x;
    T_CHART_vBlendPhotoPixels(chart.data(), y.data(), (U32)x.size(), alpha);
    for (size_t i = 0; i < x.size(); i++) {
      const U16 want = x[i] == CHART_COMPOSITE_KEY ? y[i] : Mix(alpha, x[i], y[i]);
      ASSERT_EQ(out[i], want) << "composite, alpha " << alpha << ", pixel " << i;
      ASSERT_EQ(chart[i], Mix(alpha, x[i], y[i])) << "photo blend, alpha " << alpha << ", pixel " << i;
    }
  }
}

TEST(ChartPhotoBlend, SpotIsTheChartsShareAndAMissingSpotGives153) {
  EXPECT_EQ(T_CHART_u32PhotoAlpha(CHART_PHOTO_DEFAULT_SPOT), 153u);
  EXPECT_EQ(T_CHART_u32PhotoAlpha(100), 255u);
  EXPECT_EQ(T_CHART_u32PhotoAlpha(0), 0u);
  struct Case {
    const char* what;
    U16 chart, photo;
    U32 alpha;
    U16 out;
  } cases[] = {
      {"a = 0: the photo", Rgb(31, 0, 0), Rgb(0, 63, 0), 0, Rgb(0, 63, 0)},
      // ((256 - 153) x p + 153 x c) >> 8: 103 x 31 >> 8 = 12, 153 x 31 >> 8 = 18.
      {"a = 153: 60 % chart", Rgb(31, 0, 0), Rgb(0, 0, 31), 153, Rgb(18, 0, 12)},
      {"a = 153 on green", Rgb(0, 63, 0), Rgb(0, 0, 0), 153, Rgb(0, 37, 0)},
      {"a = 255: the chart nearly", Rgb(31, 63, 31), Rgb(0, 0, 0), 255, Rgb(30, 62, 30)},
  };
  for (const Case& c : cases) {
    U16 chart = c.chart;
    T_CHART_vBlendPhotoPixels(&chart, &c.photo, 1, c.alpha);
    EXPECT_EQ(chart, c.out) << c.what;
  }
  // A whole image row by row gives the same as pixel by pixel.
  std::vector<U16> chart(1024 * 768), photo(1024 * 768);
  for (size_t i = 0; i < chart.size(); i++) {
    chart[i] = (U16)(i * 2654435761u >> 7);
    photo[i] = (U16)(i * 40503u);
  }
  std::vector<U16> whole = chart;
  T_CHART_vBlendPhotoPixels(whole.data(), photo.data(), (U32)whole.size(), 153);
  for (size_t i = 0; i < chart.size(); i += 7919) {
    U16 one = chart[i];
    T_CHART_vBlendPhotoPixels(&one, &photo[i], 1, 153);
    ASSERT_EQ(whole[i], one) << i;
  }
}

TEST(ChartGrid, ColoursOfWholeDegreesMinutesAndOthers) {
  struct Case {
    double degrees;
    SINT colour;
  } cases[] = {
      {45.0, CHART_GRID_DEGREE_COLOUR},
      {-45.0, CHART_GRID_DEGREE_COLOUR},
      {45.0 + 0.4 / 3600, CHART_GRID_DEGREE_COLOUR},  // within half an arc second
      {45.5, CHART_GRID_MINUTE_COLOUR},
      {-122.5, CHART_GRID_MINUTE_COLOUR},
      {45.5 + 30.0 / 3600, CHART_GRID_OTHER_COLOUR},
      {0.0, CHART_GRID_DEGREE_COLOUR},
      {1.0 / 60, CHART_GRID_MINUTE_COLOUR},
  };
  for (const Case& c : cases) EXPECT_EQ(T_CHART_nGridColour(c.degrees), c.colour) << c.degrees;
}

TEST(ChartGrid, SpacingsCoverScales8To25AndNoGridBeyond) {
  struct Case {
    S32 scale;
    BOOLEAN carto;
    double degrees;
  } cases[] = {
      {7, TRUE, 0.0},  {8, TRUE, 1.0 / 3600}, {17, TRUE, 6.0 / 60}, {25, TRUE, 30.0},
      {26, TRUE, 0.0}, {40, FALSE, 0.0},      {8, FALSE, 0.5 / 3600}, {25, FALSE, 10.0},
      {-3, FALSE, 0.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(T_CHART_dGridSpacing(c.scale, c.carto), c.degrees) << c.scale;
}

TEST(ChartReuse, AnImageStaysWhileItFits) {
  CHART_IMAGE existing{};
  existing.nChartRotation = 10;
  existing.nSuitability = -2;
  existing.bRenderComplete = TRUE;
  struct Case {
    const char* what;
    bool present, existingCovers, mapCovers;
    S32 rotation, suitability;
    bool reuse;
  } cases[] = {
      {"no image", false, true, true, 10, -2, false},
      {"same everything", true, true, true, 10, -2, true},
      {"turned 5 degrees", true, true, true, 15, -2, true},
      {"turned 6 degrees", true, true, true, 4, -2, false},
      {"turned 5 degrees the other way", true, true, true, 5, -2, true},
      {"a better map now", true, true, true, 10, -1, false},
      {"a worse map now", true, true, true, 10, -30, true},
      {"image short of the centre while the map covers", true, false, true, 10, -2, false},
      {"image short while the map does not cover either", true, false, false, 10, -2, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(T_CHART_bIsChartImageSuitable(c.present ? &existing : nullptr, c.existingCovers, c.mapCovers, c.rotation,
                                            c.suitability) != FALSE,
              c.reuse)
        << c.what;
  }  // A render stopped before its end (the image found at its scale, drawn
  // in part) is drawn again, however well it fits.
  existing.bRenderComplete = FALSE;
  EXPECT_FALSE(T_CHART_bIsChartImageSuitable(&existing, TRUE, TRUE, 10, -2));
}
