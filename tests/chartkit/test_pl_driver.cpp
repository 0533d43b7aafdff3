// The layer presentation driver: the walk over a map's layers (skipped
// layers, the layer-code callback, the redraw flag), the switching of
// layers and groups by chart detail, and the group rule of user detail.
#include <gtest/gtest.h>

#include <vector>

#include "pl_chart.h"

namespace {

using chartgen::TestAttr;
using chartgen::TestFeature;
using chartgen::TestLayer;

// A global, because the layer-code callback is a plain function pointer and can capture nothing.
// Each test that uses it clears it before its walk, so codes from an earlier case or test cannot
// leak in.
std::vector<UCHAR> s_driverCodes;
void DriverRecordCode(void*, UCHAR code) { s_driverCodes.push_back(code); }
// Relies on the driver handing its window as the callback's first argument: through it the
// callback replaces itself. The successor sets the top bit, so 58 is recorded as 186 while 62 from
// the first callback stays 62. 140 already has that bit and reads the same either way.
void RecordThenHandOver(void* p, UCHAR code) {
  s_driverCodes.push_back(code);
  static_cast<PLTK_WINDOWINFO*>(p)->LayerCodeCallback = [](void*, UCHAR c) { s_driverCodes.push_back((UCHAR)(c | 0x80)); };
}

TestFeature AreaAt(uint8_t s57, int32_t x, std::vector<TestAttr> attrs = {}) {
  return {s57, attrs, {Square(x, 4500, 300)}};
}

// Land, lake, coast, then the Group and Metadata layers, then soundings.
std::vector<TestLayer> DriverLayers() {
  // The order matters to the tests: area, area, line, the two layers to be skipped, point. The
  // redraw flag is expected to rise on land, coast and sounding, where the geometry changes. The
  // skipped layers hold areas after a line, so drawing them would raise the flag and be noticed.
  return {{62, {AreaAt(74, 3000)}}, {58, {AreaAt(70, 6000)}}, {61, {{29, {}, {{{1000, 1000}, {9000, 1000}}}}}},
          {54, {AreaAt(74, 8000)}}, {78, {AreaAt(74, 8000)}}, {140, {{136, {}, {}, {5000, 5000}}}}};
}

}  // namespace

TEST(PlDriver, WalksTheLayersSkippingOffGroupAndMetadataLayersWithoutTheirCallback) {
  const std::vector<TestLayer> layers = DriverLayers();
  struct Step {
    ERRORCODE result;
    BOOLEAN redraw;
  };
  struct Case {
    const char* what;
    bool allOff;
    std::vector<UCHAR> codes;
    std::vector<Step> steps;
  } cases[] = {
      {"all on: a change of type asks for a redraw, two areas in a row do not",
       false,
       {62, 58, 61, 140},
       {{ERR_SUCCESS, TRUE},
        {ERR_SUCCESS, FALSE},
        {ERR_SUCCESS, TRUE},
        {ERR_SUCCESS, FALSE},
        {ERR_SUCCESS, FALSE},
        {ERR_SUCCESS, TRUE},
        {ERR_CH2_NO_MORE_LAYERS, TRUE}}},
      {"all off: each layer answers success once, then the end with a redraw",
       true,
       {},
       {{ERR_SUCCESS, FALSE},
        {ERR_SUCCESS, FALSE},
        {ERR_SUCCESS, FALSE},
        {ERR_SUCCESS, FALSE},
        {ERR_SUCCESS, FALSE},
        {ERR_SUCCESS, FALSE},
        {ERR_CH2_NO_MORE_LAYERS, TRUE}}},
  };
  for (const Case& c : cases) {
    PlChart chart;
    chart.Open(&layers);
    if (c.allOff) ch2_SetAllLayersOff(chart.map.get());
    chart.win.LayerCodeCallback = DriverRecordCode;
    s_driverCodes.clear();
    // One flags record serves the whole walk, so the driver must lower the flag as well as raise
    // it: land sets TRUE and the lake, the next area, has to bring it back to FALSE.
    PL_DRAW_FLAGS flags = {0, FALSE, FALSE};
    for (size_t i = 0; i < c.steps.size(); i++) {
      const ERRORCODE e = pltr_DrawLayer(&chart.win, chart.map.get(), nullptr, &chart.k, i == 0, &flags);
      EXPECT_EQ(e, c.steps[i].result) << c.what << ", call " << i;
      EXPECT_EQ(flags.bRequiredRedraw, c.steps[i].redraw) << c.what << ", call " << i;
    }
    // The step results alone cannot tell a drawn layer from a skipped one, as both answer success;
    // the absence of 54 and 78 from this list can.
    EXPECT_EQ(s_driverCodes, c.codes) << c.what;
  }
}

TEST(PlDriver, TheLayerCodeCallbackIsReadAgainBeforeEachLayer) {
  const std::vector<TestLayer> layers = DriverLayers();
  PlChart chart;
  chart.Open(&layers);
  chart.win.LayerCodeCallback = RecordThenHandOver;
  s_driverCodes.clear();
  PL_DRAW_FLAGS flags = {0, FALSE, FALSE};
  ERRORCODE e = pltr_DrawLayer(&chart.win, chart.map.get(), nullptr, &chart.k, TRUE, &flags);
  // After the first call five layers and the end remain, six rounds in all; the bound of 20 keeps
  // a driver that never reports the end from hanging the test.
  for (int i = 0; e == ERR_SUCCESS && i < 20; i++)
    e = pltr_DrawLayer(&chart.win, chart.map.get(), nullptr, &chart.k, FALSE, &flags);
  EXPECT_EQ(e, ERR_CH2_NO_MORE_LAYERS);
  // The first callback saw the land; its successor the rest.
  EXPECT_EQ(s_driverCodes, (std::vector<UCHAR>{62, 58 | 0x80, 61 | 0x80, 140 | 0x80}));
}

TEST(PlDriver, LayersAndGroupsFollowTheChartDetail) {
  const std::vector<TestLayer> layers = DriverLayers();
  PlChart chart;
  chart.Open(&layers);
  // 0xFF ends a list of groups, since 0 is itself a group index, while 0 ends a list of layer
  // codes. Both outer arrays end with a null pointer, so the groups 3, 7 and 20 come from two
  // lists read one after the other.
  const UCHAR groups[] = {3, 7, 0xFF};
  const UCHAR moreGroups[] = {20, 0xFF};
  const UCHAR layerCodes[] = {62, 140, 0};
  const UCHAR* groupList[] = {groups, moreGroups, nullptr};
  const UCHAR* layerList[] = {layerCodes, nullptr};
  struct Case {
    const char* what;
    PL_CHARTDETAIL detail;
    const UCHAR* const* groups;
    const UCHAR* const* layers;
    std::vector<SINT> groupsOn;  // empty: all 33
    std::vector<UCHAR> layersOn;  // empty: all
  } cases[] = {
      {"detailed", PL_DETAILED, groupList, layerList, {}, {}},
      {"user without a layer list", PL_USER, groupList, nullptr, {}, {}},
      {"standard without a group list", PL_STANDARD, nullptr, layerList, {}, {}},
      {"user with both lists", PL_USER, groupList, layerList, {3, 7, 20}, {62, 140}},
  };
  for (const Case& c : cases) {
    // Both switches start opposite to their defaults, so a reset is visible: creek beds go from
    // FALSE to TRUE and the seabed from TRUE to FALSE. Where the lists apply, the values set here
    // must survive.
    pl_CreekBedsOn(FALSE);
    pl_NatureOfSeabedOn(TRUE);
    ASSERT_EQ(plt_SetLayerOnOff(&chart.win, chart.map.get(), c.detail, c.groups, c.layers), ERR_SUCCESS) << c.what;
    for (SINT g = 0; g < PL_GROUPS; g++) {
      const bool on = c.groupsOn.empty() || std::find(c.groupsOn.begin(), c.groupsOn.end(), g) != c.groupsOn.end();
      EXPECT_EQ(chart.win.pltGroupOn[g], on ? TRUE : FALSE) << c.what << ", group " << g;
    }
    for (const TestLayer& l : layers) {
      const bool on = c.layersOn.empty() || std::find(c.layersOn.begin(), c.layersOn.end(), l.code) != c.layersOn.end();
      EXPECT_EQ(ch2_IsLayerOn(chart.map.get(), l.code), on ? TRUE : FALSE) << c.what << ", layer " << (int)l.code;
    }
    // Everything on also means the default seabed switches; lists leave them.
    const bool all = c.groupsOn.empty();
    EXPECT_EQ(pl_AreCreekBedsOn(), all ? TRUE : FALSE) << c.what;
    EXPECT_EQ(pl_bNatureOfSeabedOn(), all ? FALSE : TRUE) << c.what;
  }
  // These switches belong to no chart, so they outlive the test and are put back to their defaults
  // for whatever runs next.
  pl_CreekBedsOn(TRUE);
  pl_NatureOfSeabedOn(FALSE);
}

TEST(PlDriver, TheGroupRuleOfUserDetailByLayerClassAndAttributes) {
  // Engine class numbers and attribute codes (RESTRN 120 list, VALDCO 138
  // and VALSOU 143 stored times 10 and 100).
  const TestAttr restrict1 = {120, 'L', {7, 1}}, restrict3 = {120, 'L', {3}};
  // The two depths sit on either side of the limit for dangers: 5000 is 50.0 m and still counts,
  // 5010 is 50.1 m and does not.
  const TestAttr valsou50 = {143, 'M', {}, 5000}, valsou501 = {143, 'M', {}, 5010};
  const TestAttr valdco0 = {138, 'M', {}, 0}, valdco10 = {138, 'M', {}, 100};
  struct Case {
    const char* what;
    UCHAR code;
    TestFeature feature;
    SINT group;
  } cases[] = {
      {"anchorage", 14, AreaAt(1, 4000, {restrict3}), 13},
      {"anchorage, anchoring prohibited", 14, AreaAt(1, 4000, {restrict1}), 14},
      {"administrative area", 10, AreaAt(3, 4000), 18},
      {"other class of the admin layer", 10, AreaAt(4, 4000), PL_GROUP_OTHER},
      {"submarine cable", 26, AreaAt(26, 4000), PL_GROUP_OTHER},
      {"overhead cable", 26, AreaAt(25, 4000), 6},
      {"depth contour without VALDCO", 37, {42, {}, {{{4000, 4000}, {5000, 4000}}}}, PL_GROUP_NEVER},
      {"drying line", 37, {42, {valdco0}, {{{4000, 4000}, {5000, 4000}}}}, PL_GROUP_DRYING_LINES},
      {"depth contour of 10 m", 37, {42, {valdco10}, {{{4000, 4000}, {5000, 4000}}}}, PL_GROUP_ALWAYS},
      {"depth area", 38, AreaAt(41, 4000), PL_GROUP_ALWAYS},
      {"coastline", 61, {29, {}, {{{4000, 4000}, {5000, 4000}}}}, 5},
      {"land area", 62, AreaAt(74, 4000), PL_GROUP_ALWAYS},
      {"relief", 113, {0, {}, {{{4000, 4000}, {5000, 4000}}}}, PL_GROUP_NEVER},
      {"fairway", 150, AreaAt(52, 4000), 3},
      {"recommended track", 150, AreaAt(115, 4000), 10},
      {"other track and route", 150, AreaAt(95, 4000), PL_GROUP_OTHER},
      {"river", 174, AreaAt(122, 4000), 2},
      {"obstruction at 50.0 m", 94, AreaAt(96, 4000, {valsou50}), PL_GROUP_DANGERS},
      {"obstruction at 50.1 m", 94, AreaAt(96, 4000, {valsou501}), PL_GROUP_OTHER},
      {"wreck of unknown depth", 178, AreaAt(159, 4000), PL_GROUP_DANGERS},
      {"pontoon", 138, AreaAt(105, 4000), PL_GROUP_ALWAYS},
      {"offshore structure", 98, AreaAt(105, 4000), PL_GROUP_DANGERS},
      {"spot sounding", 140, {136, {}, {}, {4000, 4000}}, PL_GROUP_SOUNDINGS},
  };
  std::vector<TestLayer> layers;
  // One layer for each case, in table order, even where codes repeat (14 and 150 do), so the
  // number of the layer reached is also the index of its case.
  for (const Case& c : cases) layers.push_back({c.code, {c.feature}});
  PlChart chart;
  chart.Open(&layers);
  LAYERCONTEXT2 l{};
  size_t i = 0;
  for (ERRORCODE e = chart.NextLayer(&l, true); e == ERR_SUCCESS; e = chart.NextLayer(&l, false), i++) {
    ASSERT_LT(i, std::size(cases));
    const Case& c = cases[i];
    FEATURECONTEXT2 f{};
    ASSERT_EQ(ch2_GetFeature(chart.map.get(), &l, &f, CH2_FILTER_VIEW), ERR_SUCCESS) << c.what;
    SINT group = -99;
    ASSERT_EQ(pl_GetFeatureGroup(chart.map.get(), &f, c.code, &group), ERR_SUCCESS) << c.what;
    EXPECT_EQ(group, c.group) << c.what;
    // Drawn with only that group on; never and always whatever the groups.
    for (BOOLEAN& g : chart.win.pltGroupOn) g = FALSE;
    // Never and always are no indices into pltGroupOn; the check for 0 or more keeps them from
    // addressing it.
    if (c.group >= 0) chart.win.pltGroupOn[c.group] = TRUE;
    for (PL_CHARTDETAIL d : {PL_STANDARD, PL_USER}) {
      BOOLEAN draw = FALSE;
      ASSERT_EQ(pl_ProcessUserChartDetail(chart.map.get(), &f, c.code, d, &chart.win, &draw), ERR_SUCCESS);
      EXPECT_EQ(draw, c.group == PL_GROUP_NEVER ? FALSE : TRUE) << c.what;
    }
    for (BOOLEAN& g : chart.win.pltGroupOn) g = TRUE;
    if (c.group >= 0) chart.win.pltGroupOn[c.group] = FALSE;
    BOOLEAN draw = TRUE;
    ASSERT_EQ(pl_ProcessUserChartDetail(chart.map.get(), &f, c.code, PL_USER, &chart.win, &draw), ERR_SUCCESS);
    EXPECT_EQ(draw, c.group == PL_GROUP_ALWAYS ? TRUE : FALSE) << c.what << " with its group off";
    // The feature's own group is still off here, and detailed draws it all the same, even the
    // contour without VALDCO that the other two details never show.
    ASSERT_EQ(pl_ProcessUserChartDetail(chart.map.get(), &f, c.code, PL_DETAILED, &chart.win, &draw), ERR_SUCCESS);
    EXPECT_EQ(draw, TRUE) << c.what << " in detailed";
  }
  // Without this a walk that ended early would pass with the remaining cases unseen.
  EXPECT_EQ(i, std::size(cases));
}
