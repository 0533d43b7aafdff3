// Navaid and light groups: the symbol tables of buoys, beacons, topmarks
// and lights in both presentations, groups of up to 30 members, and the
// light sectors drawn where the test computes them (PNG written).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chartkit/gr_icon.h"
#include "chartkit/pl_navaid.h"
#include "chartkit/plu_util.h"
#include "graphics/g_buffers.h"
#include "graphics/g_png.h"
#include "pl_chart.h"

namespace {

using chartgen::TestAttr;
using chartgen::TestFeature;
using chartgen::TestLayer;

// View ranges on either side of the point where the rules change icon size: the smaller range,
// 0.25, gives the large icons (slot 53 for a can buoy) and 2.0 the small ones (slot 60).
constexpr double LARGE = 0.25, SMALL = 2.0;
constexpr U32 NONE = 255;

// A map context whose view range reads as given (none: the read fails).
std::unique_ptr<MAPCONTEXT2> MapAtRange(double range, bool bReadable = true) {
  auto m = std::make_unique<MAPCONTEXT2>();
  m->sMapHeader.iMapId = bReadable ? 0 : -1;
  m->sMapView.fRange = range;
  return m;
}

// 255 stands for an attribute that is absent. The case tables fill this by position, so the order
// of the members is part of their meaning: {{2, 6, 2}, 3, 255, 2} is a colour list, buoy shape 3,
// no beacon shape and CATCAM 2.
struct NavAttrs {
  std::vector<U32> colours;
  U32 boyshp = 255, bcnshp = 255, catcam = 255, topshp = 255, marsys = 255, catras = 255;
};

NAVAID_DATA NavaidOf(const NavAttrs& a) {
  NAVAID_DATA d;
  // Places past the end of the list must hold 255 and iNoInList the true length, because some
  // rules compare the whole list and others only its beginning: (2,6,2,6) is refused as an exact
  // (2,6,2), but (6,2,6,1) is taken as beginning with (6,2,6).
  for (U32& c : d.ulColour) c = 255;
  for (size_t i = 0; i < a.colours.size(); i++) d.ulColour[i] = a.colours[i];
  d.iNoInList = (SINT)a.colours.size();
  d.ulBoyshp = a.boyshp;
  d.ulBcnshp = a.bcnshp;
  d.ulCatcam = a.catcam;
  d.ulTopshp = a.topshp;
  d.ulMarsys = a.marsys;
  d.ulCatras = a.catras;
  return d;
}

LIGHT_DATA LightOf(U32 colour, U32 catlit = 255, double range = 0) {
  LIGHT_DATA d;
  for (SINT i = 0; i < PL_LIST_VALUES; i++) d.ulColour[i] = d.ulCatlit[i] = d.ulLitvis[i] = 255;
  d.ulColour[0] = colour;
  d.ulCatlit[0] = catlit;
  d.fValnmr = range;
  return d;
}

TestAttr NavList(uint16_t code, std::vector<uint8_t> v) { return {code, 'L', v}; }
TestAttr NavEnum(uint16_t code, uint8_t v) { return {code, 'E', {v}}; }
// A 16-bit number already multiplied by its divisor (0xFFFE: not
// available).
TestAttr NavNumber(uint16_t code, int32_t raw) { return {code, 'J', {}, raw}; }
// Sector limits in degrees (stored in hundredths).
TestAttr NavSectr(uint16_t code, double degrees) { return NavNumber(code, (int32_t)std::lround(degrees * 100)); }

// A Navaids layer of these features, all at one place, and the chart open
// with the view range given.
struct NavChart {
  PlChart c;
  LAYERCONTEXT2 l{};
  FEATURECONTEXT2 f{};  // the reader's place in the layer
  std::unique_ptr<NAVAID_GROUPDATA> navaids = std::make_unique<NAVAID_GROUPDATA>();
  std::unique_ptr<LIGHT_GROUPDATA> lights = std::make_unique<LIGHT_GROUPDATA>();

  // Moves the features to one point, opens the chart and stops at its only layer, leaving both
  // group stores empty for the first Add. The view range goes in after the chart is open, since it
  // is a field of the opened map. It returns void because the ASSERT_ macros need that.
  void Open(const std::vector<TestFeature>& features, double range = LARGE) {
    std::vector<TestLayer> layers = {{88, features}};
    for (TestFeature& f : layers[0].features) f.point = {6000, 4500};
    c.Open(&layers);
    c.map->sMapView.fRange = range;
    ASSERT_EQ(c.NextLayer(&l, true), ERR_SUCCESS);
    ASSERT_EQ(l.sLayerInformation.ucLayerCode, 88);
    pl_ClearNavaidGroupData(navaids.get());
    pl_ClearLightGroupData(lights.get());
  }
  // The next feature, given to the group with or without the group flag.
  struct Added {
    ERRORCODE e;
    U32 symbol;
    SINT anchor[2];
  };
  // Reads the next feature and passes it through pl_DrawNavaids with the group stores of this
  // chart. The reader's place in f moves on with each call, refused members included, so the calls
  // of a test must match the order of its feature list one by one.
  Added Add(bool bGroup, PL_TOGGLE sectors = PL_TOGGLE_ON, PL_PRESENTATION p = PL_TOGGLE_INT, POINT at = {400, 300},
            double rotation = 0, BOOLEAN bObjectInformation = FALSE) {
    Added a{ERR_CH2_NO_MORE_FEATURES, 0, {-1, -1}};
    if (ch2_GetFeature(c.map.get(), &l, &f, 0) != ERR_SUCCESS) return a;
    // Overwrites what the layer itself says, so the test decides where a group ends: TRUE promises
    // another member, FALSE makes this the last one, after which both stores are empty again.
    f.sFeatureRecordInfo.bGroupFlag = bGroup ? TRUE : FALSE;
    a.e = pl_DrawNavaids(c.map.get(), &f, &c.surface.gc, &a.symbol, a.anchor, at.x, at.y, rotation, nullptr, sectors,
                         p, navaids.get(), lights.get(), bObjectInformation);
    return a;
  }
};

void WriteNavPng(PlChart& c, const std::string& name) {
  BITMAP bmp;
  G_BUFFERS_pCreateBitmap(PlChart::W, PlChart::H, &bmp, c.surface.words.data());
  const std::string path = DD_BOARD_sPath("/mnt/mmc0/") + name;
  EXPECT_TRUE(G_PNG_bWriteBitmap(&bmp, path.c_str())) << path;
}

// Whether a pixel within one of (x, y) has the colour.
bool NavNear(const PlChart& c, double x, double y, U16 colour) {
  // The tolerance takes up the rounding of a drawn circle where colour is expected. Where a test
  // expects a share of 0 it works the other way and demands that the neighbouring pixels are free
  // too.
  for (int dy = -1; dy <= 1; dy++)
    for (int dx = -1; dx <= 1; dx++)
      if (c.surface.At((SINT)std::lround(x) + dx, (SINT)std::lround(y) + dy) == colour) return true;
  return false;
}

// The share of points along the arc of radius r about (x, y) from a to b
// degrees (screen angles) that have the colour nearby.
double NavArcShare(const PlChart& c, POINT at, double r, double a, double b, U16 colour) {
  int hit = 0, n = 0;
  // Two degrees are left out at either end, where the limit lines meet the arc: -180 to -90 is
  // sampled from -178 to -92, 87 points. Angles start at east and -90 points south on this
  // surface, so with north up a bearing b from sea lies at -90 - b: bearing 0 to the south, 90 to
  // the west.
  for (double t = a + 2; t <= b - 2; t += 1.0, n++) {
    const double rad = t * M_PI / 180;
    hit += NavNear(c, at.x + r * cos(rad), at.y + r * sin(rad), colour) ? 1 : 0;
  }
  return n == 0 ? 0 : (double)hit / n;
}

// The share of pixels of colour along the ray at angle a from r0 to r1.
double NavRayShare(const PlChart& c, POINT at, double a, int r0, int r1, U16 colour) {
  int hit = 0;
  const double rad = a * M_PI / 180;
  // Unlike the arc this takes exact pixels, without tolerance, so the gaps of a dashed line count
  // as misses and the share measures the dash pattern. r1 must be greater than r0, as their
  // difference is the divisor.
  for (int r = r0; r < r1; r++)
    hit += c.surface.At((SINT)std::lround(at.x + r * cos(rad)), (SINT)std::lround(at.y + r * sin(rad))) == colour ? 1 : 0;
  return (double)hit / (r1 - r0);
}

// The ground the sector tests draw on: white, which no sector uses.
const U16 kNavBlank = 0xFFFF;
// The colour index of an icon pixel left transparent.
constexpr UCHAR PL_ICON_TRANSPARENT_NAV = 7;

}  // namespace

TEST(PlNavaidRules, EachClassTakesItsIconInEitherPresentationAndSize) {
  struct Case {
    const char* what;
    PL_PRESENTATION p;
    SINT cls;
    NavAttrs a;
    double range;
    // slot is the icon table and icon the entry in it, each table counting for itself. The same
    // buoy can therefore differ in both: the spherical east cardinal is 105 in slot 53 when large
    // and 101 in slot 60 when small. Some rules ignore the size: the US lateral buoy stays in slot
    // 53 at SMALL.
    U32 slot, icon;
  } cases[] = {
      {"BOYCAR spherical, CATCAM east, (2,6,2), large", PL_TOGGLE_INT, S57_BOYCAR, {{2, 6, 2}, 3, 255, 2}, LARGE, 53, 105},
      {"the same small", PL_TOGGLE_INT, S57_BOYCAR, {{2, 6, 2}, 3, 255, 2}, SMALL, 60, 101},
      {"BOYCAR conical needs the exact list: the pillar start", PL_TOGGLE_INT, S57_BOYCAR, {{2, 6, 2, 6}, 1, 255, 2}, SMALL, 60, 73},
      {"BOYCAR pillar: the list need only begin so", PL_TOGGLE_INT, S57_BOYCAR, {{2, 6, 1}, 4, 255, 1}, SMALL, 60, 82},
      {"BOYCAR spherical west: begins is enough", PL_TOGGLE_INT, S57_BOYCAR, {{6, 2, 6, 1}, 3, 255, 4}, SMALL, 60, 102},
      {"BOYCAR without shape by colours: pillar north", PL_TOGGLE_INT, S57_BOYCAR, {{2, 6}}, SMALL, 60, 82},
      {"BOYCAR barrel without colours", PL_TOGGLE_INT, S57_BOYCAR, {{}, 6}, LARGE, 53, 24},
      {"BOYLAT can green, small", PL_TOGGLE_INT, S57_BOYLAT, {{4}, 2}, SMALL, 60, 35},
      {"BOYLAT can without colours", PL_TOGGLE_INT, S57_BOYLAT, {{}, 2}, SMALL, 60, 33},
      {"BOYLAT spar red-green-red", PL_TOGGLE_INT, S57_BOYLAT, {{3, 4, 3}, 5}, SMALL, 60, 114},
      {"BOYLAT without shape, green-red: conical", PL_TOGGLE_INT, S57_BOYLAT, {{4, 3}}, LARGE, 53, 76},
      {"BOYLAT super-buoy without colours", PL_TOGGLE_INT, S57_BOYLAT, {{}, 7}, SMALL, 60, 124},
      {"BOYSPP (6,2) conical keeps the spar", PL_TOGGLE_INT, S57_BOYSPP, {{6, 2}, 1}, SMALL, 60, 107},
      {"BOYSPP barrel yellow", PL_TOGGLE_INT, S57_BOYSPP, {{6}, 6}, SMALL, 60, 23},
      {"BOYSPP spar orange", PL_TOGGLE_INT, S57_BOYSPP, {{11}, 5}, SMALL, 60, 112},
      {"BOYINB super-buoy black keeps the generic", PL_TOGGLE_INT, S57_BOYINB, {{2}, 7}, LARGE, 53, 138},
      {"BOYINB barrel red", PL_TOGGLE_INT, S57_BOYINB, {{3}, 6}, SMALL, 60, 27},
      {"BOYINB conical green: installation super-buoy", PL_TOGGLE_INT, S57_BOYINB, {{4}, 1}, SMALL, 60, 132},
      {"BOYINB without shape or colours", PL_TOGGLE_INT, S57_BOYINB, {}, SMALL, 60, 134},
      {"BOYISD can (2,3,2)", PL_TOGGLE_INT, S57_BOYISD, {{2, 3, 2}, 2}, SMALL, 60, 46},
      {"BOYISD pillar without colours", PL_TOGGLE_INT, S57_BOYISD, {{}, 4}, SMALL, 60, 73},
      {"BOYISD pillar (2,3,2)", PL_TOGGLE_INT, S57_BOYISD, {{2, 3, 2}, 4}, SMALL, 60, 86},
      {"BOYSAW spherical (3,1)", PL_TOGGLE_INT, S57_BOYSAW, {{3, 1}, 3}, SMALL, 60, 104},
      {"BOYSAW pillar (1,3)", PL_TOGGLE_INT, S57_BOYSAW, {{1, 3}, 4}, SMALL, 60, 87},
      {"BCNCAR cairn without colours, large", PL_TOGGLE_INT, S57_BCNCAR, {{}, 255, 6}, LARGE, 53, 152},
      {"BCNCAR cairn without colours, small", PL_TOGGLE_INT, S57_BCNCAR, {{}, 255, 6}, SMALL, 60, 137},
      {"BCNCAR pile: CATCAM south overrides the west colours", PL_TOGGLE_INT, S57_BCNCAR, {{6, 2, 6}, 255, 5, 3}, SMALL, 60, 10},
      {"BCNCAR stake by colours north", PL_TOGGLE_INT, S57_BCNCAR, {{2, 6}, 255, 1}, SMALL, 60, 9},
      {"BCNLAT green", PL_TOGGLE_INT, S57_BCNLAT, {{4}}, SMALL, 60, 2},
      {"BCNLAT tower without colours, large", PL_TOGGLE_INT, S57_BCNLAT, {{}, 255, 3}, LARGE, 53, 23},
      {"BCNLAT tower without colours, small", PL_TOGGLE_INT, S57_BCNLAT, {{}, 255, 3}, SMALL, 60, 19},
      {"BCNISD lattice without colours", PL_TOGGLE_INT, S57_BCNISD, {{}, 255, 4}, SMALL, 60, 17},
      {"BCNSAW", PL_TOGGLE_INT, S57_BCNSAW, {{3, 1}}, LARGE, 53, 14},
      {"BCNSPP grey", PL_TOGGLE_INT, S57_BCNSPP, {{7}}, SMALL, 60, 6},
      {"TOPMAR shape 8: none", PL_TOGGLE_INT, S57_TOPMAR, {{2}, 255, 255, 255, 8}, LARGE, 53, NONE},
      {"TOPMAR cone up red, large", PL_TOGGLE_INT, S57_TOPMAR, {{3}, 255, 255, 255, 1}, LARGE, 53, 176},
      {"TOPMAR shape 5 green, small", PL_TOGGLE_INT, S57_TOPMAR, {{4}, 255, 255, 255, 5}, SMALL, 60, 152},
      {"DAYMAR shape 24", PL_TOGGLE_INT, S57_DAYMAR, {{}, 255, 255, 255, 24}, SMALL, 53, 154},
      {"FOGSIG", PL_TOGGLE_INT, S57_FOGSIG, {}, SMALL, 53, 156},
      {"LITFLT small", PL_TOGGLE_INT, S57_LITFLT, {}, SMALL, 60, 138},
      {"LITVES large", PL_TOGGLE_US, S57_LITVES, {}, LARGE, 53, 158},
      {"RADSTA other category: point icon", PL_TOGGLE_INT, S57_RADSTA, {{}, 255, 255, 255, 255, 255, 3}, SMALL, 55, 10},
      {"RADSTA ramark", PL_TOGGLE_US, S57_RADSTA, {{}, 255, 255, 255, 255, 255, 2}, SMALL, 53, 160},
      {"RTPBCN", PL_TOGGLE_INT, S57_RTPBCN, {}, SMALL, 53, 161},
      {"RADLNE: none", PL_TOGGLE_INT, S57_RADLNE, {}, SMALL, 60, NONE},
      {"another class", PL_TOGGLE_INT, 58, {}, SMALL, 55, 17},
      {"US TOPMAR shape 8: none", PL_TOGGLE_US, S57_TOPMAR, {{2}, 255, 255, 255, 8}, SMALL, 60, NONE},
      {"US TOPMAR cone up: none", PL_TOGGLE_US, S57_TOPMAR, {{2}, 255, 255, 255, 1}, SMALL, 60, NONE},
      {"US TOPMAR shape 14 small", PL_TOGGLE_US, S57_TOPMAR, {{2}, 255, 255, 255, 14}, SMALL, 60, 143},
      {"US BCNLAT (3,4,3) MARSYS 2", PL_TOGGLE_US, S57_BCNLAT, {{3, 4, 3}, 255, 255, 255, 255, 2}, SMALL, 53, 21},
      {"US BCNLAT (3,4,3) MARSYS 0 small", PL_TOGGLE_US, S57_BCNLAT, {{3, 4, 3}, 255, 255, 255, 255, 0}, SMALL, 60, 1},
      {"US BCNLAT green MARSYS 1", PL_TOGGLE_US, S57_BCNLAT, {{4}, 255, 255, 255, 255, 1}, SMALL, 53, 22},
      {"US BCNLAT no colours MARSYS 2: slot 53", PL_TOGGLE_US, S57_BCNLAT, {{}, 255, 255, 255, 255, 2}, SMALL, 53, 4},
      {"US BCNLAT (4,6): none", PL_TOGGLE_US, S57_BCNLAT, {{4, 6}, 255, 255, 255, 255, 0}, SMALL, 60, NONE},
      {"US BCNLAT four colours", PL_TOGGLE_US, S57_BCNLAT, {{4, 3, 4, 3}}, LARGE, 53, 4},
      {"US BCNCAR", PL_TOGGLE_US, S57_BCNCAR, {{2, 6}}, SMALL, 60, 4},
      {"US BCNSAW", PL_TOGGLE_US, S57_BCNSAW, {{3, 1, 3}}, SMALL, 60, 14},
      {"US BOYCAR large", PL_TOGGLE_US, S57_BOYCAR, {{2, 6}, 4}, LARGE, 53, 81},
      {"US BOYCAR small", PL_TOGGLE_US, S57_BOYCAR, {{2, 6}, 4}, SMALL, 60, 77},
      {"US BOYLAT green-red", PL_TOGGLE_US, S57_BOYLAT, {{4, 3}}, SMALL, 53, 150},
      {"US BOYLAT other", PL_TOGGLE_US, S57_BOYLAT, {{6}}, SMALL, 53, 141},
      {"US BOYSPP red-green first", PL_TOGGLE_US, S57_BOYSPP, {{3, 4, 1}}, SMALL, 53, 149},
      {"US BOYINB red", PL_TOGGLE_US, S57_BOYINB, {{3}}, SMALL, 53, 142},
      {"US another class", PL_TOGGLE_US, 58, {}, SMALL, 55, 17},
      {"another presentation", (PL_PRESENTATION)0, S57_BOYLAT, {{4}, 2}, SMALL, 255, NONE},
  };
  for (const Case& k : cases) {
    auto m = MapAtRange(k.range);
    const NAVAID_DATA d = NavaidOf(k.a);
    SINT anchor[2] = {-1, -1};
    const U32 s = pl_ProcessNavaidBitmaps(m.get(), k.cls, &d, anchor, k.p);
    EXPECT_EQ(pl_u32SymbolSlot(s), k.slot) << k.what;
    EXPECT_EQ(pl_u32SymbolIcon(s), k.icon) << k.what;
    EXPECT_EQ(s >> 16, 0x0101u) << k.what;
    // The anchor is the icon's row of its table's pivot table.
    SINT row[2] = {0, 0};
    pl_IconAnchor(k.slot, k.icon, row);
    EXPECT_EQ(anchor[0], row[0]) << k.what;
    EXPECT_EQ(anchor[1], row[1]) << k.what;
  }
  // Without a view range there is no symbol.
  auto m = MapAtRange(0, false);
  const NAVAID_DATA d = NavaidOf({{4}, 2});
  SINT anchor[2];
  EXPECT_EQ(pl_ProcessNavaidBitmaps(m.get(), S57_BOYLAT, &d, anchor, PL_TOGGLE_INT), PL_NO_SYMBOL);
}

TEST(PlNavaidRules, LightsTakeFlaresByCarrierColourAndRange) {
  struct Case {
    const char* what;
    PL_PRESENTATION p;
    // The class of the object that carries the light; 0 means the light stands alone. In the
    // international presentation a carried light ignores the floodlight category, while a lone one
    // takes the special icon: LightOf(1, 8) gives icon 1 on a buoy and icon 0 alone.
    SINT carrier;
    LIGHT_DATA light;
    // The view range of the map, which picks the icon size; the light's own range is inside light
    // and separates major from minor. Alone and at LARGE, green of range 20 is icon 15 and of 14.9
    // icon 19; a range of exactly 15 still counts as major.
    double range;
    // With object information the view range and the light's own range no longer count: the red
    // light of range 20 at LARGE would otherwise be a large, major one, but the expected icon is
    // 22, the small minor flare.
    BOOLEAN bInfo;
    U32 slot, icon;
    SINT ax = -1, ay = -1;  // a fixed anchor, else the pivot table's
  } cases[] = {
      {"INT on a buoy, red, large", PL_TOGGLE_INT, 16, LightOf(3), LARGE, FALSE, 57, 2},
      {"INT on a buoy, red, small", PL_TOGGLE_INT, 16, LightOf(3), SMALL, FALSE, 64, 1},
      {"INT on a landmark, yellow, small", PL_TOGGLE_INT, S57_LNDMRK, LightOf(6), SMALL, FALSE, 64, 3},
      {"INT on a buoy, a floodlight keeps the carried flare", PL_TOGGLE_INT, 16, LightOf(1, 8), LARGE, FALSE, 57, 1},
      {"INT alone, green major large", PL_TOGGLE_INT, 0, LightOf(4, 255, 20), LARGE, FALSE, 64, 15},
      {"INT alone, green major small", PL_TOGGLE_INT, 0, LightOf(4, 255, 15), SMALL, FALSE, 64, 7},
      {"INT alone, green minor large", PL_TOGGLE_INT, 0, LightOf(4, 255, 14.9), LARGE, FALSE, 64, 19},
      {"INT alone, white minor small", PL_TOGGLE_INT, 0, LightOf(1, 255, 5), SMALL, FALSE, 64, 21},
      {"INT alone, floodlight", PL_TOGGLE_INT, 0, LightOf(1, 8), SMALL, FALSE, 57, 0, 5, 11},
      {"INT alone, spotlight", PL_TOGGLE_INT, 0, LightOf(1, 11), SMALL, FALSE, 57, 0, 5, 11},
      {"INT alone, strip light", PL_TOGGLE_INT, 0, LightOf(1, 9), SMALL, FALSE, 57, 9, 8, 12},
      {"INT object information: range taken as 1.5, small", PL_TOGGLE_INT, 0, LightOf(3, 255, 20), LARGE, TRUE, 64, 22},
      {"US on a lateral buoy, green", PL_TOGGLE_US, S57_BOYLAT, LightOf(4), SMALL, FALSE, 57, 12},
      {"US on a buoy, other colour", PL_TOGGLE_US, 16, LightOf(1), SMALL, FALSE, 57, 10},
      {"US on a cardinal buoy: flare by size", PL_TOGGLE_US, S57_BOYCAR, LightOf(3), SMALL, FALSE, 64, 1},
      {"US alone, spotlight", PL_TOGGLE_US, 0, LightOf(3, 11), LARGE, FALSE, 57, 0, 5, 11},
      {"US alone, yellow large", PL_TOGGLE_US, 0, LightOf(6), LARGE, FALSE, 57, 4},
      {"another presentation, large", (PL_PRESENTATION)0, 0, LightOf(3), LARGE, FALSE, 57, 0},
      {"another presentation, object information", (PL_PRESENTATION)0, 0, LightOf(3), LARGE, TRUE, 64, 0, 1, 32},
  };
  for (const Case& k : cases) {
    auto m = MapAtRange(k.range);
    SINT anchor[2] = {-1, -1};
    const U32 s = pl_ProcessLightBitmaps(m.get(), k.carrier, &k.light, anchor, k.p, k.bInfo);
    EXPECT_EQ(pl_u32SymbolSlot(s), k.slot) << k.what;
    EXPECT_EQ(pl_u32SymbolIcon(s), k.icon) << k.what;
    SINT row[2];
    pl_IconAnchor(k.slot, k.icon, row);
    if (k.ax >= 0) row[0] = k.ax, row[1] = k.ay;
    EXPECT_EQ(anchor[0], row[0]) << k.what;
    EXPECT_EQ(anchor[1], row[1]) << k.what;
  }
  auto m = MapAtRange(0, false);
  const LIGHT_DATA d = LightOf(3);
  SINT anchor[2];
  EXPECT_EQ(pl_ProcessLightBitmaps(m.get(), 16, &d, anchor, PL_TOGGLE_INT, FALSE), PL_NO_SYMBOL);
}

TEST(PlNavaidGroups, AGroupTakesThirtyMembersOfEachKindAndRefusesTheThirtyFirst) {
  std::vector<TestFeature> f;
  for (int i = 0; i < 31; i++) f.push_back({S57_BOYLAT, {NavList(ATTR_COLOUR, {3}), NavEnum(ATTR_BOYSHP, 2)}});
  // The colours alternate so that the last light with room and the first without differ: light 30
  // (i = 29) is red, light 31 (i = 30) green. Had the refused one been written over place 29, its
  // colour 4 would show.
  for (int i = 0; i < 31; i++) f.push_back({S57_LIGHTS, {NavList(ATTR_COLOUR, {(uint8_t)(i % 2 ? 3 : 4)})}});
  f.push_back({S57_FOGSIG, {}});
  // The next group: a buoy alone.
  f.push_back({S57_BOYLAT, {NavList(ATTR_COLOUR, {4}), NavEnum(ATTR_BOYSHP, 2)}});
  NavChart n;
  n.Open(f);
  for (int i = 0; i < 30; i++) ASSERT_EQ(n.Add(true).e, ERR_SUCCESS) << "buoy " << i + 1;
  EXPECT_EQ(n.Add(true).e, ERR_CH2_GROUP_FULL) << "the 31st buoy";
  // iIndex is the last place in use, not a count: 30 members leave 29, an empty store reads -1,
  // and a refused member must not move it.
  EXPECT_EQ(n.navaids->iIndex, 29);
  for (int i = 0; i < 30; i++) ASSERT_EQ(n.Add(true).e, ERR_SUCCESS) << "light " << i + 1;
  EXPECT_EQ(n.lights->iIndex, 29);
  EXPECT_EQ(n.lights->sLightData[29].ulColour[0], 3u);
  EXPECT_EQ(n.Add(true).e, ERR_CH2_GROUP_FULL) << "the 31st light";
  EXPECT_EQ(n.lights->iIndex, 29);
  EXPECT_EQ(n.lights->sLightData[29].ulColour[0], 3u) << "nothing of the refused light stored";
  // The member that ends the group finds no room either: refused, but the
  // group still ends, so that the next one starts empty.
  EXPECT_EQ(n.Add(false).e, ERR_CH2_GROUP_FULL);
  EXPECT_EQ(n.navaids->iIndex, -1);
  EXPECT_EQ(n.lights->iIndex, -1);
  const auto next = n.Add(false);
  EXPECT_EQ(next.e, ERR_SUCCESS);
  // The small can without colours is icon 33; green adds 2 and the large size 4, which makes 39.
  EXPECT_EQ(pl_u32SymbolIcon(next.symbol), 33u + 2 + 4) << "green can, large";
  EXPECT_EQ(n.navaids->iIndex, -1);
}

TEST(PlNavaidGroups, SectorLightsAreStoredOnlyWithSectorsOnAndOtherwiseTakeFlares) {
  // The buoy comes first so that the lights count as carried by it. They then cover three states
  // of the limits: both given, the first not available, and both unknown; the fog signal ends the
  // group.
  const std::vector<TestFeature> group = {
      {S57_BOYLAT, {NavList(ATTR_COLOUR, {3}), NavEnum(ATTR_BOYSHP, 2)}},
      // The features of one class in a layer carry the same attributes:
      // "unknown" (0xFFFF) or "not available" (0xFFFE) where they have none.
      {S57_LIGHTS,
       {NavList(ATTR_COLOUR, {3}), NavSectr(ATTR_SECTR1, 10), NavSectr(ATTR_SECTR2, 80.5),
        NavNumber(ATTR_VALNMR, 0xFFFF)}},
      // Only the first limit, given as "not available".
      {S57_LIGHTS,
       {NavList(ATTR_COLOUR, {4}), NavNumber(ATTR_SECTR1, 0xFFFE), NavNumber(ATTR_SECTR2, 0xFFFF),
        NavNumber(ATTR_VALNMR, 0xFFFF)}},
      {S57_LIGHTS,
       {NavList(ATTR_COLOUR, {6}), NavNumber(ATTR_SECTR1, 0xFFFF), NavNumber(ATTR_SECTR2, 0xFFFF),
        NavNumber(ATTR_VALNMR, 180)}},
      {S57_FOGSIG, {}},
  };
  struct Case {
    PL_TOGGLE sectors;
    PL_PRESENTATION p;
    double range;
    // One pair for the first light and one for the third. With sectors on, a light with a sector
    // takes a symbol of slot 55 whatever its colour (53 international, 52 US); with sectors off it
    // falls back to the flare of its colour, slot 57 icon 2 for red at LARGE. The third light has
    // no sector and takes a flare throughout.
    U32 slot1, icon1, slot3, icon3;
  } cases[] = {
      {PL_TOGGLE_ON, PL_TOGGLE_INT, LARGE, 55, 53, 57, 4},
      {PL_TOGGLE_ON, PL_TOGGLE_US, SMALL, 55, 52, 57, 13},
      {PL_TOGGLE_OFF, PL_TOGGLE_INT, LARGE, 57, 2, 57, 4},
      {PL_TOGGLE_OFF, PL_TOGGLE_INT, SMALL, 64, 1, 64, 3},
  };
  for (const Case& k : cases) {
    NavChart n;
    n.Open(group, k.range);
    SCOPED_TRACE(testing::Message() << "sectors " << k.sectors << " presentation " << k.p << " range " << k.range);
    ASSERT_EQ(n.Add(true, k.sectors, k.p).e, ERR_SUCCESS);
    const auto l1 = n.Add(true, k.sectors, k.p);
    const auto l2 = n.Add(true, k.sectors, k.p);
    const auto l3 = n.Add(true, k.sectors, k.p);
    ASSERT_EQ(l1.e, ERR_SUCCESS);
    ASSERT_EQ(l2.e, ERR_SUCCESS);
    ASSERT_EQ(l3.e, ERR_SUCCESS);
    EXPECT_EQ(pl_u32SymbolSlot(l1.symbol), k.slot1);
    EXPECT_EQ(pl_u32SymbolIcon(l1.symbol), k.icon1);
    EXPECT_EQ(pl_u32SymbolSlot(l3.symbol), k.slot3);
    EXPECT_EQ(pl_u32SymbolIcon(l3.symbol), k.icon3);
    const SECTOR_DATA* s = n.lights->sSectorData;
    EXPECT_NEAR(n.lights->sLightData[2].fValnmr, 18.0, 1e-9);
    if (k.sectors == PL_TOGGLE_ON) {
      EXPECT_TRUE(s[0].bIsSectorPresent);
      EXPECT_NEAR(s[0].fSectr1, 10.0, 1e-9);
      EXPECT_NEAR(s[0].fSectr2, 80.5, 1e-9);
      EXPECT_TRUE(s[1].bIsSectorPresent) << "a limit not available still marks the sector";
      // Neither 0xFFFE nor 0xFFFF becomes a number: both limits stay at -1, the value for unset,
      // while the flag alone says that there is a sector. The radius rule treats such a light as
      // all round.
      EXPECT_EQ(s[1].fSectr1, -1.0);
      EXPECT_EQ(s[1].fSectr2, -1.0);
      EXPECT_EQ(pl_u32SymbolIcon(l2.symbol), pl_u32SymbolIcon(l1.symbol));
    } else {
      for (int i = 0; i < 3; i++) {
        EXPECT_FALSE(s[i].bIsSectorPresent);
        EXPECT_EQ(s[i].fSectr1, -1.0);
      }
    }
    EXPECT_FALSE(s[2].bIsSectorPresent);
    // The fog signal ends the group, and the checks after it look for the emptied state: index -1,
    // object type 255, limits at -1 and no sector flag, so that nothing leaks into the next group.
    ASSERT_EQ(n.Add(false, k.sectors, k.p).e, ERR_SUCCESS);
    EXPECT_EQ(n.lights->iIndex, -1);
    EXPECT_EQ(n.navaids->ucObjtype[0], 255);
    EXPECT_EQ(n.lights->sSectorData[0].fSectr1, -1.0);
    EXPECT_FALSE(n.lights->sSectorData[0].bIsSectorPresent);
  }
}

TEST(PlNavaidGroups, TheNarrowerOfTwoOverlappingSectorsLiesOutside) {
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> sectors;
    // Expected arc radius for each sector, in the same order. 60 is the normal one, 30 is for a
    // light all round, and 90 is given to a sector that overlaps a wider one: 30 to 60 is 30 wide
    // inside the 90 of 0 to 90 and so moves out. Sectors of equal width and sectors that merely
    // touch stay at 60.
    std::vector<SINT> radii;
  } cases[] = {
      {"equal limits: all round", {{45, 45}}, {30}},
      {"a limit unset: all round", {{-1, 90}}, {30}},
      {"the narrower inside the wider", {{0, 90}, {30, 60}}, {60, 90}},
      {"overlapping, the same width", {{0, 90}, {45, 135}}, {60, 60}},
      {"overlapping, the second wider", {{0, 90}, {45, 180}}, {90, 60}},
      {"touching at a limit", {{0, 90}, {90, 180}}, {60, 60}},
      {"the same sector twice", {{0, 90}, {0, 90}}, {60, 60}},
      {"apart", {{0, 90}, {200, 300}}, {60, 60}},
      {"through north: 350 to 10 over 0 to 90", {{350, 10}, {0, 90}}, {90, 60}},
      {"through north, touching", {{270, 0}, {0, 90}}, {60, 60}},
      {"an all-round light among sectors", {{0, 90}, {45, 45}}, {60, 30}},
      {"limits outside 0 .. 360", {{-400, 5000}, {10, 20}}, {60, 90}},
      {"limits past 360 are compared as they stand", {{400, 600}, {60, 70}}, {60, 60}},
  };
  for (const Case& k : cases) {
    LIGHT_GROUPDATA g;
    pl_ClearLightGroupData(&g);
    for (size_t i = 0; i < k.sectors.size(); i++) g.sSectorData[i] = {k.sectors[i].first, k.sectors[i].second, TRUE};
    g.iIndex = (SINT)k.sectors.size() - 1;
    for (size_t i = 0; i < k.sectors.size(); i++) EXPECT_EQ(pl_nSectorRadius(&g, (SINT)i), k.radii[i]) << k.what << " " << i;
  }
}

TEST(PlNavaidGroups, ARedSectorBesideALateralBuoyIsDrawnWhereTheBearingsSay) {
  // A red can buoy with a red light 0 to 90 degrees, north up: the sector is
  // seen from south to west of the light, so it lies south-west of it.
  NavChart n;
  n.Open({{S57_BOYLAT, {NavList(ATTR_COLOUR, {3}), NavEnum(ATTR_BOYSHP, 2)}},
          {S57_LIGHTS, {NavList(ATTR_COLOUR, {3}), NavSectr(ATTR_SECTR1, 0), NavSectr(ATTR_SECTR2, 90)}}});
  std::fill(n.c.surface.words.begin(), n.c.surface.words.end(), 0xFFFFFFFFu);
  const POINT at = {500, 400};
  GR_CONTEXT* gc = &n.c.surface.gc;
  // Icon printing depends on the state of the context: colour index 7 stays transparent, zoom is
  // one to one and there is no turn, so the symbols do not cover the sector with their ground.
  gr_SetTranspAttr(gc, 1, 7);
  gr_SetBitmapZoom(gc, 1, 1);
  gr_SetBitmapDirection(gc, 0);
  // The buoy is added with the group flag set and the light with it clear, so the light closes the
  // group. pl_DrawNavaids puts the sector on the surface itself but only returns the symbol, which
  // this loop then prints.
  for (bool bGroup : {true, false}) {
    const auto a = n.Add(bGroup, PL_TOGGLE_ON, PL_TOGGLE_INT, at);
    ASSERT_EQ(a.e, ERR_SUCCESS);
    // Each symbol printed as the point layer does, the light's over its
    // sector.
    EXPECT_EQ(pl_u32SymbolSlot(a.symbol), bGroup ? 53u : 55u);
    EXPECT_EQ(pl_u32SymbolIcon(a.symbol), bGroup ? 33u + 1 + 4 : 53u) << "red can, large; a carried sector light";
    // Stepping back by the anchor brings the icon's pivot, not its corner, onto the position: an
    // anchor of (5, 11) would start the icon at (495, 389).
    gr_SetAbsPenPos(gc, at.x - a.anchor[0], at.y - a.anchor[1]);
    EXPECT_TRUE(ch2_bOk(gr_PrintBitmapWithType(gc, (SINT)pl_u32SymbolSlot(a.symbol), (SINT)pl_u32SymbolIcon(a.symbol))));
  }
  WriteNavPng(n.c, "navaid_sector.png");
  const U16 red = PlChart::Kit(9), grey = PlChart::Kit(8);
  // The arc of radius 60 from west (-180) to south (-90), none elsewhere.
  EXPECT_GT(NavArcShare(n.c, at, 60, -180, -90, red), 0.95);
  EXPECT_EQ(NavArcShare(n.c, at, 60, 0, 80, red), 0.0);
  EXPECT_EQ(NavArcShare(n.c, at, 60, -80, 0, red), 0.0);
  EXPECT_EQ(NavArcShare(n.c, at, 90, -180, -90, red), 0.0);
  // The limits: long dashes from 5 to 145 pixels out, west and south.
  for (double a : {-180.0, -90.0}) {
    EXPECT_GT(NavRayShare(n.c, at, a, 5, 145, grey), 0.5) << a;
    EXPECT_LT(NavRayShare(n.c, at, a, 5, 145, grey), 0.8) << a << ": dashed";
    EXPECT_EQ(n.c.surface.At((SINT)std::lround(at.x + 146 * cos(a * M_PI / 180)),
                              (SINT)std::lround(at.y + 146 * sin(a * M_PI / 180))),
              kNavBlank)
        << a << ": ends 145 out";
  }
  // East and north, the two directions opposite the limits: a line here would mean that the
  // bearings were taken from the light, not towards it.
  EXPECT_EQ(NavRayShare(n.c, at, 0, 5, 145, grey), 0.0);
  EXPECT_EQ(NavRayShare(n.c, at, 90, 5, 145, grey), 0.0);
}

TEST(PlNavaidGroups, SectorsTurnWithTheChartAndKeepTheirStylesAndRadii) {
  struct Case {
    const char* what;
    std::vector<TestFeature> lights;
    double rotation;  // radians
    SINT radius;
    // The bearings turned into screen angles as -90 - bearing + rotation, the lower one first: 30
    // to 60 becomes -150 to -120, and 0 to 90 on the chart turned by 90 degrees becomes -90 to 0.
    double from, to;  // screen degrees of the arc
    U16 colour;
    bool bDotted, bLimits;
  } cases[] = {
      {"equal limits: a circle of 30, no limits",
       {{S57_LIGHTS, {NavList(ATTR_COLOUR, {4}), NavSectr(ATTR_SECTR1, 40), NavSectr(ATTR_SECTR2, 40)}}},
       0, 30, -180, 180, PlChart::Kit(10), false, false},
      {"faint light: dotted grey whatever its colour",
       {{S57_LIGHTS,
         {NavList(ATTR_COLOUR, {3}), NavList(ATTR_LITVIS, {3}), NavSectr(ATTR_SECTR1, 0), NavSectr(ATTR_SECTR2, 90)}}},
       0, 60, -180, -90, PlChart::Kit(8), true, true},
      {"white light on a chart turned 90 degrees: yellow, the sector turned",
       {{S57_LIGHTS, {NavList(ATTR_COLOUR, {1}), NavSectr(ATTR_SECTR1, 0), NavSectr(ATTR_SECTR2, 90)}}},
       M_PI / 2, 60, -90, 0, PlChart::Kit(11), false, true},
      {"the narrower of two overlapping sectors at 90",
       {{S57_LIGHTS, {NavList(ATTR_COLOUR, {3}), NavSectr(ATTR_SECTR1, 0), NavSectr(ATTR_SECTR2, 180)}},
        {S57_LIGHTS, {NavList(ATTR_COLOUR, {4}), NavSectr(ATTR_SECTR1, 30), NavSectr(ATTR_SECTR2, 60)}}},
       0, 90, -150, -120, PlChart::Kit(10), false, true},
  };
  for (const Case& k : cases) {
    NavChart n;
    n.Open(k.lights);
    std::fill(n.c.surface.words.begin(), n.c.surface.words.end(), 0xFFFFFFFFu);
    const POINT at = {500, 400};
    // Only the last light clears the group flag, so both sectors belong to one group and the
    // second can be judged against the first.
    for (size_t i = 0; i < k.lights.size(); i++)
      ASSERT_EQ(n.Add(i + 1 < k.lights.size(), PL_TOGGLE_ON, PL_TOGGLE_US, at, k.rotation).e, ERR_SUCCESS) << k.what;
    const double share = NavArcShare(n.c, at, k.radius, k.from, k.to, k.colour);
    // A dotted arc leaves gaps even with the tolerance of NavNear, hence a share that is neither
    // near 0 nor full. The light is red, so red on the arc would mean that its colour had won over
    // the faint style.
    if (k.bDotted) {
      EXPECT_GT(share, 0.15) << k.what;
      EXPECT_LT(share, 0.9) << k.what;
      EXPECT_EQ(NavArcShare(n.c, at, k.radius, k.from, k.to, PlChart::Kit(9)), 0.0) << k.what;
    } else {
      EXPECT_GT(share, 0.95) << k.what;
    }
    const double mid = (k.from + k.to) / 2 * M_PI / 180;
    // Looks 100 and 101 pixels out along the first limit, well past the circle of 30. The result
    // counts only in the case where no limits are due.
    const bool bLimitOut = n.c.surface.At((SINT)(at.x + 100 * cos(k.from * M_PI / 180)),
                                          (SINT)(at.y + 100 * sin(k.from * M_PI / 180))) != kNavBlank ||
                           n.c.surface.At((SINT)(at.x + 101 * cos(k.from * M_PI / 180)),
                                          (SINT)(at.y + 101 * sin(k.from * M_PI / 180))) != kNavBlank;
    if (k.bLimits) {
      EXPECT_GT(NavRayShare(n.c, at, k.to, 5, 145, PlChart::Kit(8)), 0.5) << k.what;
    } else {
      EXPECT_FALSE(bLimitOut) << k.what;
    }
    // 45 lies between the radii 30, 60 and 90, so a mark there, halfway through the sector, would
    // mean a filled sector or an arc at the wrong radius.
    EXPECT_EQ(n.c.surface.At((SINT)(at.x + 45 * cos(mid)), (SINT)(at.y + 45 * sin(mid))), kNavBlank) << k.what;
  }
}

TEST(PlNavaidSymbols, EveryIconTheRulesNameIsDrawnDistinctAndAnchoredInside) {
  // The icons the navaid and light rules can give, by table.
  struct Table {
    const char* name;
    const UCHAR* data;
    const S32 (*pivot)[2];
    SINT w, h, bytes, items;
    std::vector<int> used;
  };
  auto range = [](int a, int b) {
    std::vector<int> v;
    for (int i = a; i <= b; i++) v.push_back(i);
    return v;
  };
  // Entries 5 to 8 are left out here, and 9 to 11 of the small lights below, as the rules give no
  // such icon.
  std::vector<int> lights = {0, 1, 2, 3, 4, 9, 10, 11, 12, 13};
  std::vector<int> small = range(0, 8);
  for (int i : range(12, 24)) small.push_back(i);
  const Table tables[] = {
      {"navaids", Icon_Table_Navaids, Pivot_Table_Navaids, 32, 28, 448, 179, range(0, 178)},
      {"small navaids", Icon_Table_SMNavaids, Pivot_Table_SMNavaids, 24, 15, 180, 156, range(0, 155)},
      {"lights", Icon_Table_Lights, Pivot_Table_Lights, 18, 18, 216, 14, lights},
      {"small lights", Icon_Table_Small_Lights, Pivot_Table_Small_Lights, 21, 33, 396, 25, small},
  };
  for (const Table& t : tables) {
    // Rows can be longer than the picture needs: 18 pixels at two to the byte take 9 bytes, but
    // 216 / 18 gives 12. The stride therefore comes from the table and not from the width.
    const SINT row = t.bytes / t.h;
    ASSERT_GE(row * 2, t.w) << t.name;
    std::vector<std::vector<UCHAR>> seen;
    for (int i : t.used) {
      const UCHAR* p = t.data + (size_t)i * t.bytes;
      int ink = 0;
      for (SINT y = 0; y < t.h; y++)
        for (SINT x = 0; x < t.w; x++) {
          // Two pixels share a byte, the even x in the high half and the odd one in the low half.
          const UCHAR b = p[y * row + x / 2];
          ink += ((x & 1) ? (b & 15) : (b >> 4)) != PL_ICON_TRANSPARENT_NAV ? 1 : 0;
        }
      EXPECT_GT(ink, 2) << t.name << " icon " << i << " is drawn";
      EXPECT_LT(ink, t.w * t.h) << t.name << " icon " << i << " leaves ground showing";
      EXPECT_GE(t.pivot[i][0], 0) << t.name << " " << i;
      EXPECT_LT(t.pivot[i][0], t.w) << t.name << " " << i;
      EXPECT_GE(t.pivot[i][1], 0) << t.name << " " << i;
      EXPECT_LT(t.pivot[i][1], t.h) << t.name << " " << i;
      const std::vector<UCHAR> bytes(p, p + t.bytes);
      // Compares the icon with each earlier one of the same table, padding bytes included. seen is
      // filled in the order of used, so k also names the earlier icon in the message. It starts
      // anew for each table, so icons of different tables may look alike.
      for (size_t k = 0; k < seen.size(); k++)
        EXPECT_FALSE(seen[k] == bytes) << t.name << " icon " << i << " looks like icon " << t.used[k];
      seen.push_back(bytes);
    }
  }
}

TEST(PlNavaidGroups, TheGeneratedCardsNavaidsTakeTheirSymbolsAndItsSectorLightItsArc) {
  // The card's Navaids layer given to the groups as the point layer does,
  // each member at its place in the chart area, international symbols.
  NavChart n;
  // Opens the generated card directly. NavChart::Open would move the features to one point, so it
  // is bypassed and its steps are repeated here: the view range, the way to layer 88 and the
  // clearing of both stores.
  n.c.Open();
  n.c.map->sMapView.fRange = LARGE;
  ASSERT_EQ(n.c.NextLayer(&n.l, true), ERR_SUCCESS);
  while (n.l.sLayerInformation.ucLayerCode != 88) ASSERT_EQ(n.c.NextLayer(&n.l, false), ERR_SUCCESS);
  pl_ClearNavaidGroupData(n.navaids.get());
  pl_ClearLightGroupData(n.lights.get());
  std::fill(n.c.surface.words.begin(), n.c.surface.words.end(), 0xFFFFFFFFu);
  std::vector<std::pair<U8, U32>> symbols;
  POINT light{};
  // The features keep their own group flags here, where NavChart::Add would overwrite them, so the
  // groups end where the card says. Each is drawn at its own position on the chart area, not at
  // one fixed point.
  while (ch2_GetFeature(n.c.map.get(), &n.l, &n.f, 0) == ERR_SUCCESS) {
    const FEATUREINFO2& i = n.f.sFeatureRecordInfo;
    POINT p;
    ASSERT_TRUE(ch2_bOk(plr_RotatePointOnChartArea(&n.c.win, POINT{i.lxViewCoordinates, i.lyViewCoordinates}, TRUE, &p)));
    U32 symbol;
    SINT anchor[2];
    ASSERT_EQ(pl_DrawNavaids(n.c.map.get(), &n.f, &n.c.surface.gc, &symbol, anchor, p.x, p.y, 0.0, nullptr, PL_TOGGLE_ON,
                             PL_TOGGLE_INT, n.navaids.get(), n.lights.get(), FALSE),
              ERR_SUCCESS);
    // Keeps the slot in the low byte and the icon in the next, and drops the upper half, which the
    // rule test checks already: slot 53 with icon 39 is 53 + 39 * 256 = 10037.
    symbols.push_back({i.ucS57Type, symbol & 0xFFFF});
    if (i.ucS57Type == S57_LIGHTS && i.lLongitudeCoordinates == chartgen::LEFT + chartgen::SECTOR_LIGHT_X) light = p;
  }
  EXPECT_EQ(n.lights->iIndex, -1) << "every group ended";
  // In the order of the layer, so it also shows which light belongs to which group: the first
  // stands alone and takes its flare from the small lights table although the range is LARGE,
  // while the second follows its buoy and takes the sector symbol.
  const std::vector<std::pair<U8, U32>> expected = {
      {S57_LIGHTS, 64 | 18 << 8},         // alone, red first, minor: small lights table
      {S57_BOYLAT, 53 | (33 + 2 + 4) << 8},  // green can
      {S57_BCNCAR, 53 | 9 << 8},          // north by its colours (2,6)
      {S57_TOPMAR, 53 | 165 << 8},        // two cones up
      {S57_RADSTA, 55 | 10 << 8},         // radar station of another category
      {S57_BOYLAT, 53 | (33 + 1 + 4) << 8},  // red can
      {S57_LIGHTS, 55 | 53 << 8},         // its sector light
      {S57_BOYCAR, 53 | (73 + 9 + 4) << 8},  // north cardinal pillar
      {S57_BCNLAT, 53 | 2 << 8},          // green beacon
  };
  EXPECT_EQ(symbols, expected);
  ASSERT_NE(light.x, 0);
  WriteNavPng(n.c, "card_navaids.png");
  // Screen angles fall as bearings rise, so a2 is the lower one and goes first into NavArcShare,
  // whose loop would take no sample the other way round.
  const double a1 = -90 - chartgen::SECTOR_LIGHT_FROM, a2 = -90 - chartgen::SECTOR_LIGHT_TO;
  EXPECT_GT(NavArcShare(n.c, light, 60, a2, a1, PlChart::Kit(9)), 0.95);
  // The limits, as far as the picture reaches below the light.
  EXPECT_GT(NavRayShare(n.c, light, a1, 5, 60, PlChart::Kit(8)), 0.5);
  EXPECT_GT(NavRayShare(n.c, light, a2, 5, 60, PlChart::Kit(8)), 0.5);
}
