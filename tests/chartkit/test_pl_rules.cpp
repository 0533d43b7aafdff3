// The presentation rules by layer and class: depth bands coloured against
// the safety depth (drawn, PNG written), the area rules' fills and borders
// on generated features, and the line styles of contours, roads, cables,
// rivers and tracks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart_read_spy.h"
#include "chartkit/pl_area.h"
#include "chartkit/pltr_line.h"
#include "graphics/g_buffers.h"
#include "graphics/g_png.h"
#include "pl_chart.h"

namespace {

using chartgen::TestAttr;
using chartgen::TestFeature;
using chartgen::TestLayer;

// Largest 32-bit value, used below for a band limit that is absent. A band from 10 to kUnset and a
// band from kUnset to 50 are both expected to take the 0x6FFF fill at S = 30, so an absent limit
// must not be compared as if it were a very great depth.
constexpr int32_t kUnset = 0x7FFFFFFF;

// A list attribute carries its values as bytes in the order given, and the rules are sensitive to
// that order: the restriction and category cases expect their fills in list order.
TestAttr List(uint16_t code, std::vector<uint8_t> v) { return {code, 'L', v}; }
TestAttr Enum(uint16_t code, uint8_t v) { return {code, 'E', {v}}; }
// The y of 4500 and the caller's x are also the point that the depth band test samples, so the two
// must change together. The default x serves the tests that look only at the worked-out style and
// not at pixels.
TestFeature Area(uint8_t s57, std::vector<TestAttr> attrs, int32_t x = 6000) {
  return {s57, attrs, {Square(x, 4500, 300)}};
}
// A level line from x 2000 to 10000 at y 4500. The road test samples across it at x 6000, halfway
// along and well away from both ends.
TestFeature LineOf(uint8_t s57, std::vector<TestAttr> attrs) {
  return {s57, attrs, {{{2000, 4500}, {10000, 4500}}}};
}

// Draws every layer of the chart through the driver.
void DrawAll(PlChart& c) {
  PL_DRAW_FLAGS flags = {0, FALSE, FALSE};
  ERRORCODE e = pltr_DrawLayer(&c.win, c.map.get(), nullptr, &c.k, TRUE, &flags);
  // The first call passes TRUE to start at the first layer and these pass FALSE to go on from it.
  // The limit of 50 keeps a driver that never reports the end from hanging the test: the loop then
  // stops with ERR_SUCCESS and the check below fails.
  for (int i = 0; e == ERR_SUCCESS && i < 50; i++) e = pltr_DrawLayer(&c.win, c.map.get(), nullptr, &c.k, FALSE, &flags);
  EXPECT_EQ(e, ERR_CH2_NO_MORE_LAYERS);
}

// Checks only that the picture could be written. The pixels themselves are checked by the callers,
// directly on the surface.
void WritePng(PlChart& c, const std::string& name) {
  BITMAP bmp;
  G_BUFFERS_pCreateBitmap(PlChart::W, PlChart::H, &bmp, c.surface.words.data());
  // Beside the test's card.
  const std::string path = DD_BOARD_sPath("/mnt/mmc0/") + name;
  EXPECT_TRUE(G_PNG_bWriteBitmap(&bmp, path.c_str())) << path;
  printf("written %s\n", path.c_str());
}

// The style of each feature of each layer, as the area drawer works it
// out, in the chart's order.
std::vector<AREA_LAYER_DATA> AreaStyles(PlChart& c) {
  // Nothing is drawn here: each feature goes straight to the style rule and the result is kept, so
  // a test can compare colours, types and sizes exactly instead of reading pixels.
  std::vector<AREA_LAYER_DATA> out;
  LAYERCONTEXT2 l{};
  for (ERRORCODE e = c.NextLayer(&l, true); e == ERR_SUCCESS; e = c.NextLayer(&l, false)) {
    // A new, zeroed feature context for each layer, while the layer context is carried from one
    // NextLayer call to the next.
    FEATURECONTEXT2 f{};
    while (ch2_GetFeature(c.map.get(), &l, &f, CH2_FILTER_VIEW) == ERR_SUCCESS) {
      // Filled by position, so the order must follow the fields of PL_AREA_REQUEST. The values are
      // copied from c.k at this moment, which is why tests set the unit, safety depth and seabed
      // switch before calling AreaStyles.
      const PL_AREA_REQUEST req = {l.sLayerInformation.ucLayerCode, l.sLayerInformation.slLimitLower,
                                   l.sLayerInformation.slLimitUpper, l.ucUnitOfMeasure, c.k.ucSafetyContour,
                                   c.k.DepthUnit, c.k.DispMode, c.k.PortogueseSeabedAreaOn};
      AREA_LAYER_DATA a{};
      // A non-fatal check: a failing feature is reported but still adds its entry, so the results
      // stay in step with the features.
      EXPECT_EQ(pl_ProcessAreaData(c.map.get(), &f, &req, &a), ERR_SUCCESS);
      out.push_back(a);
    }
  }
  return out;
}

// An expected fill. The members are given in the order Same compares them and Describe prints
// them, so {13, 5, 3} reads as 13/5/3 in a failure message.
struct Fl {
  S32 colour;
  int type, index;
};
// An expected line style, used for area borders and for line features alike. The third member is
// compared with PixelSize, where Fl has a pattern index.
struct Ln {
  S32 colour;
  int type, size;
};

// Text for failure messages only. Colours are cut to their low 16 bits to keep them short, whereas
// Same compares the whole S32, so two colours that print alike can still be unequal.
std::string Describe(const AREA_LAYER_DATA& a) {
  std::string s = "style " + std::to_string(a.DrawStyle) + " lines";
  for (int i = 0; i < a.NumOfLines; i++)
    s += " " + std::to_string(a.BorderData[i].LineColor & 0xFFFF) + "/" + std::to_string(a.BorderData[i].LineType) +
         "/" + std::to_string(a.BorderData[i].PixelSize);
  s += " fills";
  for (int i = 0; i < a.NumOfAreas; i++)
    s += " " + std::to_string(a.AreaData[i].AreaColor & 0xFFFF) + "/" + std::to_string(a.AreaData[i].AreaPttrnType) +
         "/" + std::to_string(a.AreaData[i].AreaPttrnNdx);
  return s;
}

// The counts are compared first, which makes an extra or absent entry a failure and keeps the
// loops within what both sides hold. Order matters too, entry by entry. DrawStyle is left out and
// has to be checked by the caller.
bool Same(const AREA_LAYER_DATA& a, const std::vector<Ln>& lines, const std::vector<Fl>& fills) {
  if (a.NumOfLines != lines.size() || a.NumOfAreas != fills.size()) return false;
  for (size_t i = 0; i < lines.size(); i++)
    if (a.BorderData[i].LineColor != lines[i].colour || a.BorderData[i].LineType != lines[i].type ||
        a.BorderData[i].PixelSize != lines[i].size)
      return false;
  for (size_t i = 0; i < fills.size(); i++)
    if (a.AreaData[i].AreaColor != fills[i].colour || a.AreaData[i].AreaPttrnType != fills[i].type ||
        a.AreaData[i].AreaPttrnNdx != fills[i].index)
      return false;
  return true;
}

}  // namespace

TEST(PlAreaRules, DepthBandsAreColouredAgainstTheSafetyDepthInTheChartsUnit) {
  // Bands side by side, each its own Depth layer (tenths of the chart's
  // unit), over a surface pre-filled 0x1234 (what no fill touched).
  struct Band {
    // Which fill a band takes depends on its lower limit as well as its upper: at S = 30, 0 to 50
    // expects 0x6FFF but 20 to 50 expects 0xB7FF. A band starting at or beyond S, such as 50 to
    // 100, expects no fill and so keeps 0x1234.
    int32_t lower, upper;
    U16 expected;
  };
  // The first feet case pins down the rounding. 3 x 3359 / 1024 is 9.84, cut to 9 whole feet
  // before it becomes 90 tenths. The band from 90 to 200 therefore starts exactly at S and stays
  // unfilled; with 98 tenths it would start short of S.
  struct Case {
    const char* what;
    int unitBits;  // the chart's unit: 0 metres, 1 feet
    PL_DEPTHUNIT display;
    // Given in the display unit, not the chart's: 3 with PL_METERS on a feet chart has to be
    // converted, while 10 with PL_FEET gives S = 100 directly. Zero means no safety depth, and
    // then only the bands not reaching above 0 expect a fill.
    UCHAR safety;
    std::vector<Band> bands;
  } cases[] = {
      {"metre chart, safety depth 3 m (S = 30)",
       0,
       PL_METERS,
       3,
       {{0, 20, 0x6FFF}, {20, 50, 0xB7FF}, {50, 100, 0x1234}, {0, 50, 0x6FFF}, {10, kUnset, 0x6FFF},
        {kUnset, 50, 0x6FFF}}},
      {"metre chart without a safety depth: only what dries is filled",
       0,
       PL_METERS,
       0,
       {{0, 0, 0xB7F4}, {0, 20, 0x1234}, {20, 50, 0x1234}, {-10, -5, 0xB7F4}}},
      {"feet chart, safety depth 3 m (S = 3 x 3359 / 1024 = 9 ft, 90 tenths)",
       1,
       PL_METERS,
       3,
       {{0, 20, 0x6FFF}, {20, 50, 0x6FFF}, {50, 100, 0xB7FF}, {90, 200, 0x1234}}},
      {"feet chart, safety depth 10 ft shown in feet (S = 100)",
       1,
       PL_FEET,
       10,
       {{20, 50, 0x6FFF}, {50, 100, 0xB7FF}, {100, 200, 0x1234}}},
  };
  int n = 0;
  for (const Case& k : cases) {
    std::vector<TestLayer> layers;
    for (size_t i = 0; i < k.bands.size(); i++) {
      // Squares are 1200 apart in x, starting at 2400, so the sixth band of the first case lies at
      // 8400. Each has a layer to itself because the depth limits belong to the layer and not to
      // the feature.
      TestLayer l{38, {Area(41, {}, 2400 + 1200 * (int32_t)i)}};
      l.lower = k.bands[i].lower;
      l.upper = k.bands[i].upper;
      l.unitBits = k.unitBits;
      layers.push_back(l);
    }
    // A new chart for each case, so that a band expected to stay 0x1234 is not seen over the fills
    // of the case before.
    PlChart c;
    c.Open(&layers);
    c.k.DepthUnit = k.display;
    c.k.ucSafetyContour = k.safety;
    DrawAll(c);
    WritePng(c, "depth_bands_" + std::to_string(n++) + ".png");
    for (size_t i = 0; i < k.bands.size(); i++)
      EXPECT_EQ(c.At(c.Pixel(2400 + 1200 * (int32_t)i, 4500)), k.bands[i].expected)
          << k.what << ": band " << k.bands[i].lower << " .. " << k.bands[i].upper;
  }
}

// Calls the colouring rule directly with a hand-made request, since the unit to be refused is set
// in the request itself. Note that 0 here is not the 0 of unitBits, which means metres in the
// generated charts.
TEST(PlAreaRules, AUnitPairTheConversionRefusesEndsTheLayer) {
  PL_AREA_REQUEST req{};
  req.ucLayerCode = 38;
  req.slLimitLower = 10;
  req.slLimitUpper = 100;
  req.ucUnitOfMeasure = 0;  // a layer of no known unit
  // Not zero, so there is a safety depth in metres to convert into the layer's unit, which is the
  // step expected to fail.
  req.ucSafetyContour = 3;
  req.DepthUnit = PL_METERS;
  AREA_LAYER_DATA a{};
  // One fill is put in beforehand with colour 15. Finding 15 again after the call shows that the
  // refusal came before any recolouring.
  a.NumOfAreas = 1;
  a.AreaData[0] = {15, 1, 99};
  EXPECT_EQ(pl_ColourDepthArea(&req, &a), ERR_PL_DEPTH_UNIT);
  EXPECT_EQ(a.AreaData[0].AreaColor, 15);
}

TEST(PlAreaRules, FillsAndBordersByLayerClassAndAttributes) {
  const S32 veg = plu_Direct(0x9F20);
  // Fifteen values of 2 and then a 1 in sixteenth place. The first case shows that restriction 1
  // adds the fill 13/5/3, so its absence from the expected result proves that the sixteenth value
  // was not read.
  std::vector<uint8_t> sixteen(15, 2);
  sixteen.push_back(1);
  // Expected fills are listed in the order the rule adds them. In the first case that is the
  // table's own fill 13/5/0, then 13/5/3 for the restriction, then 13/5/7 for the category. Where
  // no rule applies, the table's entry is expected unchanged.
  struct Case {
    const char* what;
    // The code of the layer, which is separate from the feature class passed to Area. The same
    // class can come out differently by layer, so both are part of each case.
    uint8_t code;
    TestFeature feature;
    bool creek, nature;
    std::vector<Ln> lines;
    std::vector<Fl> fills;
  } cases[] = {
      {"anchorage, anchoring prohibited, category 4: table, restriction, category fills",
       14, Area(1, {List(120, {1}), List(7, {4})}), true, false,
       {{10, 4, 1}}, {{13, 5, 0}, {13, 5, 3}, {13, 5, 7}}},
      {"special-purpose anchorage: its own symbol, then the restriction",
       14, Area(137, {List(120, {7})}), true, false,
       {{10, 4, 1}}, {{13, 5, 10}, {9, 5, 5}}},
      {"a restriction list is read to its fifteenth value", 14, Area(1, {List(120, sixteen)}), true, false,
       {{10, 4, 1}}, {{13, 5, 0}}},
      {"twelve restrictions keep ten fills", 14, Area(1, {List(120, std::vector<uint8_t>(12, 1))}), true, false,
       {{10, 4, 1}}, std::vector<Fl>(1, {13, 5, 0}) },
      {"military: the table fill dropped, restriction then category", 82, Area(93, {List(40, {3}), List(120, {1})}),
       true, false, {{9, 4, 1}}, {{13, 5, 3}, {13, 5, 11}}},
      {"reserve categories 22 and 14", 118, Area(120, {List(52, {22, 14})}), true, false,
       {{9, 4, 1}}, {{13, 5, 9}, {13, 5, 8}}},
      {"seabed 98, creek beds on, nature of seabed off: F(9)", 86, Area(126, {List(108, {98})}), true, false,
       {}, {{11, 1, 9}, {9, 1, 10}, {15, 1, 11}}},
      {"seabed 98, both switches off: nothing", 86, Area(126, {List(108, {98})}), false, false, {}, {}},
      {"seabed 9, nature of seabed on: F(direct 0x8400)", 86, Area(126, {List(108, {9})}), false, true,
       {}, {{11, 1, 9}, {plu_Direct(0x8400), 1, 10}, {15, 1, 11}}},
      {"seabed 3, nature of seabed on: the outline", 86, Area(126, {List(108, {3})}), true, true,
       {{0, 2, 1}}, {}},
      {"vegetation 20 with 4 draws as 4 with 20", 166, Area(155, {List(67, {20, 4})}), true, false,
       {}, {{plu_Direct(0xD7EE), 1, 99}, {plu_Direct(0x4E80), 5, 26}, {plu_Direct(0x8400), 5, 27}}},
      {"vegetation pair 4 with 6 is no listed pair: the layer's fill", 166, Area(155, {List(67, {4, 6})}), true,
       false, {}, {{veg, 1, 99}}},
      {"land region 11: a size-5 border only", 62, Area(77, {List(37, {11})}), true, false,
       {{plu_Direct(0x2380), 0, 5}}, {}},
      {"land region 12 with 2", 62, Area(77, {List(37, {12, 2})}), true, false,
       {}, {{plu_Direct(0x07FF), 1, 99}, {plu_Direct(0x8430), 5, 13}, {plu_Direct(0x001F), 5, 14}}},
      {"land region 20", 62, Area(77, {List(37, {20})}), true, false,
       {}, {{plu_Direct(0xDEE0), 1, 99}, {plu_Direct(0x8400), 5, 18}}},
      {"international boundary: a cross line", 10, Area(3, {Enum(99, 2)}), true, false, {{0, 254, 1}}, {}},
      {"national boundary keeps the table", 10, Area(3, {Enum(99, 1)}), true, false, {{13, 0, 1}}, {}},
      {"a river area of status 5: blue with the pattern", 174, Area(122, {List(131, {5})}), true, false,
       {}, {{plu_Direct(0x001F), 1, 99}, {15, 5, 12}}},
      {"a river area of another status keeps the table", 174, Area(122, {List(131, {4})}), true, false,
       {}, {{12, 1, 99}}},
      {"a bridge: black border, land fill", 34, Area(17, {}), true, false, {{0, 0, 1}}, {{3, 1, 99}}},
      {"a pontoon in the Port layer takes the land colour", 106, Area(105, {}), true, false, {}, {{3, 1, 99}}},
      {"an unsurveyed area's white fill is dropped", 158, Area(154, {}), true, false, {{0, 4, 1}}, {}},
      {"ice of category 5", 162, Area(67, {Enum(32, 5)}), true, false,
       {}, {{15, 1, 99}, {plu_Direct(0x155F), 4, 1}}},
      {"a dam: border and grey fill", 174, Area(39, {}), true, false, {{0, 0, 1}}, {{8, 1, 99}}},
      {"an obstruction without a timber text keeps the table", 94, Area(96, {Enum(42, 6)}), true, false,
       {{0, 2, 1}}, {}},
  };
  for (const Case& k : cases) {
    const std::vector<TestLayer> layers = {{k.code, {k.feature}}};
    PlChart c;
    c.Open(&layers);
    // These two switches are set through functions and not through c, so a new PlChart does not
    // reset them. Each case therefore sets both before the styles are worked out.
    pl_CreekBedsOn(k.creek ? TRUE : FALSE);
    pl_NatureOfSeabedOn(k.nature ? TRUE : FALSE);
    const std::vector<AREA_LAYER_DATA> styles = AreaStyles(c);
    ASSERT_EQ(styles.size(), 1u) << k.what;
    std::vector<Fl> fills = k.fills;
    // The twelve-restriction case lists only the table's fill and is completed here with copies of
    // 13/5/3. The table's fill and twelve restrictions would make 13, but ten are kept: the first
    // one and nine copies.
    if (std::string(k.what).find("twelve") == 0) fills.resize(10, {13, 5, 3});
    EXPECT_TRUE(Same(styles[0], k.lines, fills)) << k.what << ": " << Describe(styles[0]);
    // DrawStyle follows from what is present: 1 for neither lines nor fills, 4 for fills only, 3
    // for lines only and 2 for both. The dam, with a border and a grey fill, expects 2; land
    // region 11, with only its border, expects 3.
    const SINT style = k.lines.empty() ? (fills.empty() ? 1 : 4) : (fills.empty() ? 3 : 2);
    EXPECT_EQ(styles[0].DrawStyle, style) << k.what;
  }
  // Leaves creek beds on and nature of seabed off for the tests that run later in the same
  // process, whatever the last case had set.
  pl_CreekBedsOn(TRUE);
  pl_NatureOfSeabedOn(FALSE);
}

// The feature is the seabed 98 one that takes three fills in the cases above when creek beds are
// on. With the chart's own switch off, those fills must not appear and only the border 0/2/1 is
// expected.
TEST(PlAreaRules, TheSeabedRuleWaitsForThePortugueseSeabedSwitch) {
  const std::vector<TestLayer> layers = {{86, {Area(126, {List(108, {98})})}}};
  PlChart c;
  c.Open(&layers);
  c.k.PortogueseSeabedAreaOn = PL_TOGGLE_OFF;
  const std::vector<AREA_LAYER_DATA> styles = AreaStyles(c);
  ASSERT_EQ(styles.size(), 1u);
  EXPECT_TRUE(Same(styles[0], {{0, 2, 1}}, {})) << Describe(styles[0]);
}

namespace {

// The line counterpart of AreaStyles. The contour limit goes in through the request, but the zoom
// level has no place there and is written into the map's view before the rule is called.
std::vector<LINE_LAYER_DATA> LineStyles(PlChart& c, S32 zoomLevel, UCHAR contourLimit) {
  std::vector<LINE_LAYER_DATA> out;
  LAYERCONTEXT2 l{};
  for (ERRORCODE e = c.NextLayer(&l, true); e == ERR_SUCCESS; e = c.NextLayer(&l, false)) {
    FEATURECONTEXT2 f{};
    while (ch2_GetFeature(c.map.get(), &l, &f, CH2_FILTER_VIEW) == ERR_SUCCESS) {
      const PL_LINE_REQUEST req = {l.sLayerInformation.ucLayerCode, contourLimit, c.k.DepthUnit, c.k.DispMode};
      c.map->sChartView.iZoomLevel = zoomLevel;
      LINE_LAYER_DATA s{};
      // Success is expected even for a feature that is not to be drawn. Such a feature is
      // recognised by a NumOfLines of zero, not by an error.
      EXPECT_EQ(pl_ProcessLineData(c.map.get(), &f, &req, &s), ERR_SUCCESS);
      out.push_back(s);
    }
  }
  return out;
}

}  // namespace

TEST(PlLineRules, StylesByClassRowAndRule) {
  // Contour values in tenths, 9.6 and 10.5, chosen on either side of the limit of 10 after
  // rounding. 9.6 becomes 10, which is not over the limit, and is drawn; 10.5 becomes 11 and is
  // left out, where cutting it to 10 would have let it through.
  const TestAttr valdco96 = {138, 'M', {}, 96}, valdco105 = {138, 'M', {}, 105};
  // Styles stand in drawing order, the wider one first, so that the narrower line lies on top of
  // it: road 1 at level 9 has size 4 below size 2. The night cases expect colour 15 where the same
  // coastline has colour 0 by day.
  struct Case {
    const char* what;
    uint8_t code;
    TestFeature feature;
    S32 zoom;
    UCHAR limit;
    PL_DISPLAYMODE mode;
    std::vector<Ln> styles;
  } cases[] = {
      {"contour 9.6 under a limit of 10 (rounded 10)", 37, LineOf(42, {valdco96}), 9, 10, PL_DISPMODE_DAY,
       {{8, 0, 1}}},
      {"contour 10.5 over a limit of 10 (rounded 11)", 37, LineOf(42, {valdco105}), 9, 10, PL_DISPMODE_DAY, {}},
      {"limit 255 draws every contour with a value", 37, LineOf(42, {valdco105}), 9, 255, PL_DISPMODE_DAY,
       {{8, 0, 1}}},
      {"a contour without a value is not drawn", 37, LineOf(42, {}), 9, 255, PL_DISPMODE_DAY, {}},
      {"a contour at night", 37, LineOf(42, {valdco96}), 9, 255, PL_DISPMODE_NIGHT, {{15, 0, 1}}},
      {"road 1 at level 9: size 4 in 4 under size 2 in 15", 121, LineOf(208, {Enum(158, 1)}), 9, 255,
       PL_DISPMODE_DAY, {{4, 0, 4}, {15, 0, 2}}},
      {"road 1 at level 10: one size-2 line in 4", 121, LineOf(208, {Enum(158, 1)}), 10, 255, PL_DISPMODE_DAY,
       {{4, 0, 2}}},
      {"road 5", 121, LineOf(208, {Enum(158, 5)}), 9, 255, PL_DISPMODE_DAY, {{0, 0, 2}, {15, 0, 1}}},
      {"a road of no category: the other row", 121, LineOf(208, {}), 9, 255, PL_DISPMODE_DAY, {{0, 0, 1}}},
      {"a submarine cable in the Cables layer is undulated", 25, LineOf(26, {}), 9, 255, PL_DISPMODE_DAY,
       {{9, 255, 1}}},
      {"a submarine cable in the Various layer too", 161, LineOf(26, {}), 9, 255, PL_DISPMODE_DAY, {{9, 255, 1}}},
      {"a river without status is absent", 173, LineOf(122, {}), 9, 255, PL_DISPMODE_DAY, {}},
      {"a river of status 5", 173, LineOf(122, {List(131, {5})}), 9, 255, PL_DISPMODE_DAY, {{12, 4, 1}}},
      {"a track of category 1 is solid", 149, LineOf(119, {Enum(65, 1)}), 9, 255, PL_DISPMODE_DAY, {{0, 0, 1}}},
      {"a track of no category is dotted", 149, LineOf(119, {}), 9, 255, PL_DISPMODE_NIGHT, {{15, 1, 1}}},
      {"a pontoon's edge in the land colour", 137, LineOf(105, {}), 9, 255, PL_DISPMODE_DAY, {{3, 0, 1}}},
      {"a coastline by its row", 61, LineOf(29, {}), 9, 255, PL_DISPMODE_DAY, {{0, 0, 1}}},
      {"a coastline at night", 61, LineOf(29, {}), 9, 255, PL_DISPMODE_NIGHT, {{15, 0, 1}}},
      {"code 53 (type 8) is not drawn", 53, LineOf(29, {}), 9, 255, PL_DISPMODE_DAY, {}},
  };
  for (const Case& k : cases) {
    const std::vector<TestLayer> layers = {{k.code, {k.feature}}};
    PlChart c;
    c.Open(&layers);
    c.k.DispMode = k.mode;
    const std::vector<LINE_LAYER_DATA> styles = LineStyles(c, k.zoom, k.limit);
    // One entry is expected even in the cases with no styles, because LineStyles keeps a result
    // for each feature it reads. An empty list is then matched by the count of zero below.
    ASSERT_EQ(styles.size(), 1u) << k.what;
    const LINE_LAYER_DATA& s = styles[0];
    // Comparing the counts first keeps the loop to styles that were really produced, and the loop
    // ends at the first difference. Mode must be 0 in every style compared.
    bool same = s.NumOfLines == k.styles.size();
    for (size_t i = 0; same && i < k.styles.size(); i++)
      same = s.LineData[i].LineColor == k.styles[i].colour && s.LineData[i].LineType == k.styles[i].type &&
             s.LineData[i].PixelSize == k.styles[i].size && s.LineData[i].Mode == 0;
    EXPECT_TRUE(same) << k.what << ": " << (int)s.NumOfLines << " styles, first " << s.LineData[0].LineColor << "/"
                      << (int)s.LineData[0].LineType << "/" << (int)s.LineData[0].PixelSize;
  }
}

// The layers come out in the order listed: first code 53, whose lines are not drawn, then the road
// layer. Both go through the same drawing call, so the first shows the early way out and the
// second the full path to pixels.
TEST(PlLineRules, ALayerNotDrawnReadsNoFeatureAndADoubledRoadShowsBothStyles) {
  const std::vector<TestLayer> layers = {{53, {LineOf(29, {})}}, {121, {LineOf(208, {Enum(158, 1)})}}};
  PlChart c;
  c.Open(&layers);
  // Level 9 is needed for the doubled road. At level 10 the style is a single size-2 line in
  // colour 4, and no white would be found.
  c.map->sChartView.iZoomLevel = 9;
  LAYERCONTEXT2 l{};
  ASSERT_EQ(c.NextLayer(&l, true), ERR_SUCCESS);
  // Taken after NextLayer, so that reads made in moving to the layer do not count. An equal total
  // after the draw call shows that it read nothing through the counted functions.
  const int before = s_reads.all();
  EXPECT_EQ(pltr_DrawLineLayer(&c.win, &c.k, c.map.get(), &l), ERR_SUCCESS);
  EXPECT_EQ(s_reads.all(), before);
  ASSERT_EQ(c.NextLayer(&l, false), ERR_SUCCESS);
  EXPECT_EQ(pltr_DrawLineLayer(&c.win, &c.k, c.map.get(), &l), ERR_SUCCESS);
  WritePng(c, "road.png");
  // Across the road: the size-2 white line in the middle of the size-4 one
  // in colour 4.
  const POINT mid = c.Pixel(6000, 4500);
  int white = 0, blue = 0;
  // Scans nine pixels across the line and asks for at least one of each colour, so the check does
  // not depend on how the even widths 4 and 2 are placed around the centre.
  for (int dy = -4; dy <= 4; dy++) {
    const U16 p = c.surface.At(mid.x, mid.y + dy);
    white += p == PlChart::Kit(15);
    blue += p == PlChart::Kit(4);
  }
  EXPECT_GE(white, 1);
  EXPECT_GE(blue, 1);
  // Six pixels from the centre is beyond the size-4 line, so the pre-filled value must still be
  // there. This catches a line drawn far too wide, which the two counts above would accept.
  EXPECT_EQ(c.surface.At(mid.x, mid.y - 6), 0x1234);
}
