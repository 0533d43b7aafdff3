// Map choice as tables over chart files the test describes: no chart, a map
// across longitude 180, the removable card preferred, overzoom, the
// fallback of a centre in a map's border, the source filter, the overzoom
// levels allowed and the top zoom level of a map.
#include <gtest/gtest.h>

#include <vector>

#include "chart/t_chart_choose.h"
#include "chart/t_chart_image.h"
#include "chart/t_chart_readb.h"
#include "pelvar_task_test.h"

namespace {

// Bounds are in Mercator metres. A left edge greater than the right one means the map crosses
// longitude 180, and Build then widens it by the world's width.
struct TestMap {
  S32 left, bottom, right, top;
  S32 scale;          // native chart scale U
  // Counted from the native scale: a map of scale 12 with top level 4 serves view scales up to 16.
  // The maps that leave it out are asked for at most two levels above their own scale, so the
  // default 30 never decides.
  S32 top_level = 30;  // the zoom level the engine draws it at at most
};

// One chart file as the choice sees it: select and type feed the filters, and bRemovable spares
// its maps the 25 points that internal memory costs.
struct TestFile {
  std::vector<TestMap> maps;
  BOOLEAN bRemovable;
  U8 select;
  CHART_FILETYPE type;
};

// The only table the tests write. Every change needs a Build before the next choice, because Count
// reads this vector directly while Source indexes the three built from it.
std::vector<TestFile> g_files;
// Built from g_files before each choice.
std::vector<std::vector<MAPHEADER2>> g_headers;
// One native scale per map, in the same order as the headers, so one map index serves both.
std::vector<std::vector<S32>> g_scales;
// Each entry points into g_headers, so the two are only ever rebuilt together.
std::vector<MAPDIRECTORY2> g_dirs;

S32 Count() { return (S32)g_files.size(); }
// Lends pointers into the built vectors; they hold until the next Build replaces the storage.
void Source(S32 i, CHART_MAP_SOURCE* s) {
  s->pDirectory = &g_dirs[i];
  s->pnBestScale = g_scales[i].data();
  s->eFileType = g_files[i].type;
  s->ucSelectType = g_files[i].select;
  s->bRemovable = g_files[i].bRemovable;
}
const CHART_MAP_TABLES g_tables = {Count, Source};

// Rebuilds everything from scratch, so no map of an earlier case can survive into the next one.
void Build() {
  g_headers.assign(g_files.size(), {});
  g_scales.assign(g_files.size(), {});
  g_dirs.assign(g_files.size(), {});
  for (size_t i = 0; i < g_files.size(); i++) {
    for (const TestMap& m : g_files[i].maps) {
      MAPHEADER2 h{};
      h.slLeftInMercatorMeters = m.left;
      h.slBottomInMercatorMeters = m.bottom;
      h.slRightInMercatorMeters = m.right;
      h.slTopInMercatorMeters = m.top;
      // One pixel a metre at the native scale.
      S64 w = (S64)m.right - m.left;
      // From left 20000000 to right -20000000 the difference is -40000000; adding a world of
      // 40076600 metres leaves a map 76600 metres wide. Without this step the resolution would be
      // negative.
      if (w < 0) w += CHART_WORLD_WIDTH_MM;
      h.slResolutionX = (S32)w;
      h.slResolutionY = m.top - m.bottom;
      // No overzoom in the pixels (a scale's zoom level is the scale less
      // the native one); every level is drawn unless the map names its top.
      h.iMaxScale = m.top_level;
      h.sEnvLim = {30, 0};
      g_headers[i].push_back(h);
      g_scales[i].push_back(m.scale);
    }
    // Taken only after the file's last push_back, since a growing vector moves its headers and
    // would leave an earlier pointer dangling.
    g_dirs[i] = {(SINT)g_headers[i].size(), (SINT)g_headers[i].size(), g_headers[i].data()};
  }
}

class MapChoice : public PelvarDatabaseTest {
 protected:
  // Zero borders let a map cover a centre right up to its edge, so only cases that set a border
  // can see a fallback.
  void SetUp() override {
    PelvarDatabaseTest::SetUp();
    T_CHART_vSetMapTables(&g_tables);
    T_CHART_vSetBorderPixels(0, 0, 0, 0);
  }
  // The tables are taken out before g_files is emptied, and the base class goes last, in the
  // reverse order of SetUp.
  void TearDown() override {
    T_CHART_vSetMapTables(nullptr);
    T_CHART_vSetBorderPixels(0, 0, 0, 0);
    g_files.clear();
    PelvarDatabaseTest::TearDown();
  }
};

constexpr CHART_FILETYPE NV2 = CHART_FILETYPE_NV2;
// 12000 by 9000 metres; the centre 1006000, 5004500 used by most cases is its exact middle.
const TestMap kHarbour = {1000000, 5000000, 1012000, 5009000, 17};

}  // namespace

// The expected suitability follows four rules. A covering map scores U less the scale: 15 - 17 =
// -2. An overzoomed one scores scale - U - 50: 17 - 19 - 50 = -52. Internal memory takes off
// another 25, giving -77. A fallback scores U - 125, here -108, which puts it below the covering
// maps in this table.
TEST_F(MapChoice, TheBestFittingMapAndItsSuitability) {
  struct Case {
    const char* what;
    std::vector<TestFile> files;
    // allowed limits how far U may exceed the scale: a map of scale 24 asked for at 17 is 7 levels
    // off, refused with 6 and accepted with 24.
    S32 scale, allowed;
    POINT centre;
    // Pixels equal metres at the native scale, so a centre 10 metres inside the left edge lies
    // within a border of 50 and gets the map only as a fallback.
    S32 borders;  // border pixels on every side
    bool found;
    // The values of cases that find nothing are placeholders and are not compared.
    S32 file, map, suitability;
    bool covered;
  } cases[] = {
      {"no chart file", {}, 17, 6, {1006000, 5004500}, 0, false, -1, -1, 0, false},
      {"a card map at its own scale", {{{kHarbour}, TRUE, CHART_SELECT_BOTTOMCHART, NV2}}, 17, 6, {1006000, 5004500},
       0, true, 0, 0, 0, true},
      {"the same in internal memory: 25 less", {{{kHarbour}, FALSE, CHART_SELECT_INTERNAL, NV2}}, 17, 6,
       {1006000, 5004500}, 0, true, 0, 0, -25, true},
      {"a map across longitude 180 holds a centre just west of it",
       {{{{20000000, 5000000, -20000000, 5009000, 17}}, TRUE, CHART_SELECT_BOTTOMCHART, NV2}}, 17, 6,
       {20030000, 5004500}, 0, true, 0, 0, 0, true},
      {"and one just east of it", {{{{20000000, 5000000, -20000000, 5009000, 17}}, TRUE, CHART_SELECT_BOTTOMCHART, NV2}},
       17, 6, {-20030000, 5004500}, 0, true, 0, 0, 0, true},
      {"but not one outside it", {{{{20000000, 5000000, -20000000, 5009000, 17}}, TRUE, CHART_SELECT_BOTTOMCHART, NV2}},
       17, 6, {19990000, 5004500}, 0, false, -1, -1, 0, false},
      {"two covering maps of equal scale: the first met stays",
       {{{kHarbour}, FALSE, CHART_SELECT_INTERNAL, NV2}, {{kHarbour}, TRUE, CHART_SELECT_BOTTOMCHART, NV2}}, 17, 6,
       {1006000, 5004500}, 0, true, 0, 0, -25, true},
      {"a later internal map never replaces a card's, even a finer one",
       {{{{1000000, 5000000, 1012000, 5009000, 15}}, TRUE, CHART_SELECT_BOTTOMCHART, NV2},
        {{{1000000, 5000000, 1012000, 5009000, 16}}, FALSE, CHART_SELECT_INTERNAL, NV2}},
       17, 6, {1006000, 5004500}, 0, true, 0, 0, -2, true},
      {"a later card map replaces an internal one of a wider scale",
       {{{{1000000, 5000000, 1012000, 5009000, 15}}, FALSE, CHART_SELECT_INTERNAL, NV2},
        {{{1000000, 5000000, 1012000, 5009000, 16}}, TRUE, CHART_SELECT_BOTTOMCHART, NV2}},
       17, 6, {1006000, 5004500}, 0, true, 1, 0, -1, true},
      {"overzoomed: scale - U - 50", {{{{1000000, 5000000, 1012000, 5009000, 19}}, TRUE, CHART_SELECT_BOTTOMCHART, NV2}},
       17, 6, {1006000, 5004500}, 0, true, 0, 0, -52, true},
      {"overzoomed in internal memory: 25 less",
       {{{{1000000, 5000000, 1012000, 5009000, 19}}, FALSE, CHART_SELECT_INTERNAL, NV2}}, 17, 6, {1006000, 5004500}, 0,
       true, 0, 0, -77, true},
      {"beyond the overzoom levels allowed", {{{{1000000, 5000000, 1012000, 5009000, 24}}, TRUE, CHART_SELECT_BOTTOMCHART, NV2}},
       17, 6, {1006000, 5004500}, 0, false, -1, -1, 0, false},
      {"within them with a lake chart's 24", {{{{1000000, 5000000, 1012000, 5009000, 24}}, TRUE, CHART_SELECT_BOTTOMCHART, NV2}},
       17, 24, {1006000, 5004500}, 0, true, 0, 0, -57, true},
      {"a centre in the border: fallback U - 125", {{{kHarbour}, TRUE, CHART_SELECT_BOTTOMCHART, NV2}}, 17, 6,
       {1000010, 5004500}, 50, true, 0, 0, 17 - 125, false},
      {"a covering map is taken before a finer fallback",
       {{{{1000000, 5000000, 1012000, 5009000, 16}}, TRUE, CHART_SELECT_BOTTOMCHART, NV2},
        {{{1000060, 5000000, 1012000, 5009000, 17}}, TRUE, CHART_SELECT_BOTTOMCHART, NV2}},
       17, 6, {1000100, 5004500}, 50, true, 0, 0, -1, true},
      {"a Lakeside card is left out in Auto", {{{kHarbour}, TRUE, CHART_SELECT_BOTTOMLAKESIDE, NV2}}, 17, 6,
       {1006000, 5004500}, 0, false, -1, -1, 0, false},
      {"another file type is not a vector chart", {{{kHarbour}, TRUE, CHART_SELECT_BOTTOMCHART, CHART_FILETYPE_PP}}, 17,
       6, {1006000, 5004500}, 0, false, -1, -1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_files = c.files;
    Build();
    // Set for every case, zero included, so that a border from the case before cannot leak in.
    T_CHART_vSetBorderPixels(c.borders, c.borders, c.borders, c.borders);
    CHART_MAP_PICK pick;
    const BOOLEAN found = T_CHART_bPickMap(NV2, c.scale, &c.centre, c.allowed, CHART_SELECT_AUTO, FALSE, &pick);
    ASSERT_EQ(found != FALSE, c.found);
    // The test does not initialise pick, so its fields are read only after a successful choice.
    if (!c.found) continue;
    EXPECT_EQ(pick.nFile, c.file);
    EXPECT_EQ(pick.nMap, c.map);
    EXPECT_EQ(pick.nSuitability, c.suitability);
    EXPECT_EQ(pick.bCovered != FALSE, c.covered);
  }
}

TEST_F(MapChoice, ChooseViewWithoutChartsIsNoMapAndTheChartSelectKeepsItsSource) {
  g_files.clear();
  Build();
  MAPCONTEXT2 m{};
  T_CHART_vInitializeMapContext(&m, 1024, 768);
  POINT centre = {1006000, 5004500}, rel = {0, 0};
  S32 suitability = 99;
  BOOLEAN covered = TRUE;
  EXPECT_EQ(T_CHART_eChooseView(NV2, 17, &centre, &m, &rel, 6, &suitability, &covered), CHART_NO_MAP);
  // "SCSL" other than Auto keeps only files of that source.
  g_files = {{{kHarbour}, TRUE, CHART_SELECT_TOPCHART, NV2}, {{kHarbour}, TRUE, CHART_SELECT_BOTTOMCHART, NV2}};
  Build();
  CHART_MAP_PICK pick;
  // Without the filter the first of two equal maps would stay, which is file 0; getting file 1
  // shows that the filter skipped it.
  ASSERT_TRUE(T_CHART_bPickMap(NV2, 17, &centre, 6, CHART_SELECT_BOTTOMCHART, FALSE, &pick));
  EXPECT_EQ(pick.nFile, 1);
  ASSERT_TRUE(T_CHART_bPickMap(NV2, 17, &centre, 6, CHART_SELECT_TOPCHART, FALSE, &pick));
  EXPECT_EQ(pick.nFile, 0);
  // With a lake chart open the filter does not apply.
  g_files = {{{kHarbour}, TRUE, CHART_SELECT_BOTTOMLAKESIDE, NV2}};
  Build();
  // The same file is asked for twice, and only the lake argument differs between refusal and
  // success.
  EXPECT_FALSE(T_CHART_bPickMap(NV2, 17, &centre, 6, CHART_SELECT_AUTO, FALSE, &pick));
  EXPECT_TRUE(T_CHART_bPickMap(NV2, 17, &centre, 6, CHART_SELECT_AUTO, TRUE, &pick));
}

// The engine draws a map no smaller than at its top zoom level: a scale
// beyond it takes a map whose top reaches it, or none, unless the caller
// draws from metres at its own scale or a lake chart is open.
TEST_F(MapChoice, NoMapBeyondItsTopZoomLevel) {
  // Native scale 12 plus top level 4 makes 16 the last view scale this map serves.
  const TestMap detailed = {1000000, 5000000, 1012000, 5009000, 12, 4};
  // Has the same middle as the detailed map but reaches 6000 metres further east and west and 4500
  // further north and south. Its last view scale is 14 + 4 = 18.
  const TestMap overview = {994000, 4995500, 1018000, 5013500, 14, 4};
  POINT centre = {1006000, 5004500};
  struct Case {
    const char* what;
    std::vector<TestMap> maps;
    S32 scale;
    // Either flag alone lifts the top-level limit. At scale 19 both maps are then candidates, and
    // the overview wins with 14 - 19 = -5 against 12 - 19 = -7.
    BOOLEAN beyond, lake;
    S32 map;  // -1 none
  } cases[] = {
      {"the detailed map at its top", {detailed}, 16, FALSE, FALSE, 0},
      {"and not a step beyond", {detailed}, 17, FALSE, FALSE, -1},
      {"nor far beyond", {detailed}, 25, FALSE, FALSE, -1},
      {"the overview takes the step", {detailed, overview}, 17, FALSE, FALSE, 1},
      {"up to its own top", {detailed, overview}, 18, FALSE, FALSE, 1},
      {"and none beyond", {detailed, overview}, 19, FALSE, FALSE, -1},
      {"a caller that draws from metres keeps it", {detailed, overview}, 19, TRUE, FALSE, 1},
      {"and so does a lake chart", {detailed, overview}, 19, FALSE, TRUE, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_files = {{c.maps, TRUE, CHART_SELECT_BOTTOMCHART, NV2}};
    Build();
    CHART_MAP_PICK pick;
    // Every scale asked for lies above both native scales, so the 6 overzoom levels never matter
    // and the top level alone decides.
    const BOOLEAN found = T_CHART_bPickMap(NV2, c.scale, &centre, 6, CHART_SELECT_AUTO, c.lake, &pick, c.beyond);
    ASSERT_EQ(found != FALSE, c.map >= 0);
    if (c.map >= 0) EXPECT_EQ(pick.nMap, c.map);
  }
  // The view's choice says the same: no map.
  g_files = {{{detailed}, TRUE, CHART_SELECT_BOTTOMCHART, NV2}};
  Build();
  MAPCONTEXT2 m{};
  T_CHART_vInitializeMapContext(&m, 1024, 768);
  POINT rel = {0, 0};
  // Scale 17 is one step past the detailed map's 16. The call also passes null for the two
  // optional results.
  EXPECT_EQ(T_CHART_eChooseView(NV2, 17, &centre, &m, &rel, 6, nullptr, nullptr), CHART_NO_MAP);
}

// Eastings wrap by a whole world of 40076600 metres once they pass 20038300, which itself stays:
// 20038301 becomes -20038299 and 60000000 becomes 19923400. Northings have nothing to wrap to, so
// they stop at 15433198 on either side.
TEST(ChartPlane, EastingsWrapAndNorthingsClamp) {
  struct Case {
    S64 in;
    S32 east, north;
  } cases[] = {
      {0, 0, 0},
      {20038300, 20038300, 15433198},
      {20038301, 20038301 - 40076600, 15433198},
      {-20038301, -20038301 + 40076600, -15433198},
      {60000000, 60000000 - 40076600, 15433198},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(T_CHART_nWrapEasting(c.in), c.east) << c.in;
    EXPECT_EQ(T_CHART_nClampNorthing(c.in), c.north) << c.in;
  }
}
