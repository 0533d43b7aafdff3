// Area layers: the styles of the presentation table, dredged areas, the
// night border, the ten-fill limit, a ring read in pieces, the checkpoint
// and an area too large for the filler.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "chart/u_poly.h"
#include "chart_read_spy.h"
#include "chartkit/pltr_area.h"
#include "pl_chart.h"

namespace {

using chartgen::TestFeature;
using chartgen::TestLayer;

// Of these three, only class 46 is expected to set the dredged flag that pltr_DrawAreaLayer hands
// back; the tests below draw classes 46 and 70 in the same layer code to see the difference.
constexpr uint8_t CLASS_LAKARE = 70, CLASS_LNDARE = 74, CLASS_DRGARE = 46;

// Draws the area layer of code `code` (the first such layer of the chart).
ERRORCODE DrawAreaLayer(PlChart& c, UCHAR code, BOOLEAN* pDrg) {
  // The zeroed context and the TRUE argument start the walk at the first layer; the later calls
  // with FALSE carry on from the state kept in l, so l must not be cleared between them.
  LAYERCONTEXT2 l{};
  for (ERRORCODE e = c.NextLayer(&l, true); e == ERR_SUCCESS; e = c.NextLayer(&l, false))
    if (l.sLayerInformation.ucLayerCode == code) return pltr_DrawAreaLayer(&c.win, &c.k, c.map.get(), &l, pDrg);
  // ADD_FAILURE does not stop the test, so the caller goes on with the returned 0, but the test is
  // already marked as failed.
  ADD_FAILURE() << "no layer " << (int)code;
  return 0;
}

// Scans the whole surface, so a count of 0 proves that a colour appears nowhere, not just at a
// probed point.
size_t Count(const PlChart& c, U16 colour) {
  size_t n = 0;
  for (SINT y = 0; y < PlChart::H; y++)
    for (SINT x = 0; x < PlChart::W; x++) n += c.surface.At(x, y) == colour;
  return n;
}

// File-level state, because the checkpoint is a plain function without arguments. A test that
// installs it has to set both variables before drawing, or it sees the answers and counts of the
// run before.
bool s_areaAbandon = false;
int s_areaChecks = 0;
BOOLEAN AreaCheckpoint(void) {
  // Counted before the answer is given, so the call that abandons the layer is included.
  s_areaChecks++;
  return s_areaAbandon ? TRUE : FALSE;
}

}  // namespace

TEST(PlArea, EveryLayerIdHasItsTabledStyle) {
  // One expected row per layer id. A fill counts as present when it differs from -1, not when it
  // is at least 0, so a direct colour that comes out negative is still taken as a fill.
  struct Style {
    SINT id, style;
    S32 border, type, size;  // border -1: none
    S32 fill;                // -1: none
    UCHAR ptype, pindex;
  };
  const S32 vegetation = plu_Direct(0x9F20);
  const Style drawn[] = {
      {2, 3, 13, 0, 1, -1, 0, 0},   {3, 2, 10, 4, 1, 13, 5, 0},   {5, 4, -1, 0, 0, 0, 1, 99},
      {6, 3, 9, 255, 1, -1, 0, 0},  {8, 4, -1, 0, 0, 7, 1, 99},   {9, 4, -1, 0, 0, 15, 1, 99},
      {10, 4, -1, 0, 0, 13, 1, 0},  {11, 4, -1, 0, 0, 13, 1, 0},  {12, 3, 0, 4, 1, -1, 0, 0},
      {14, 2, 0, 0, 1, 15, 1, 99},  {15, 4, -1, 0, 0, 3, 1, 99},  {16, 4, -1, 0, 0, 8, 1, 0},
      {17, 4, -1, 0, 0, 13, 1, 99}, {18, 4, -1, 0, 0, 13, 1, 0},  {20, 3, 9, 4, 1, -1, 0, 0},
      {21, 3, 0, 2, 1, -1, 0, 0},   {23, 3, 0, 2, 1, -1, 0, 0},   {24, 3, 0, 4, 1, -1, 0, 0},
      {25, 3, 0, 4, 1, -1, 0, 0},   {26, 4, -1, 0, 0, 8, 1, 99},  {29, 3, 9, 4, 1, -1, 0, 0},
      {31, 3, 0, 2, 1, -1, 0, 0},   {32, 3, 13, 4, 1, -1, 0, 0},  {33, 4, -1, 0, 0, 8, 1, 99},
      {34, 4, -1, 0, 0, 8, 1, 99},  {36, 3, 13, 4, 1, -1, 0, 0},  {37, 3, 13, 0, 1, -1, 0, 0},
      {39, 2, 0, 4, 1, 15, 1, 99},  {40, 3, 0, 4, 1, -1, 0, 0},   {41, 4, -1, 0, 0, vegetation, 1, 99},
      {42, 3, 9, 4, 1, -1, 0, 0},   {43, 4, -1, 0, 0, 12, 1, 99}, {44, 3, 0, 4, 1, -1, 0, 0},
      {45, 3, 13, 4, 1, -1, 0, 0},
  };
  // With 34 rows, 30 of the 64 ids go through the branch that expects no style, no line and no
  // fill.
  ASSERT_EQ(std::size(drawn), 34u);
  for (SINT id = 0; id < 64; id++) {
    const Style* s = nullptr;
    for (const Style& d : drawn)
      if (d.id == id) s = &d;
    PL_AREA_REQUEST req{};
    // The id sits above the two low bits, which are set to binary 10: id 2 gives code 10, id 14
    // gives 58, id 15 gives 62. The largest, id 63, gives 254 and still fits a UCHAR.
    req.ucLayerCode = (UCHAR)(id << 2 | 2);
    req.DispMode = PL_DISPMODE_DAY;
    AREA_LAYER_DATA a{};
    // The result is zeroed for each id, so the counts checked below come from this call alone and
    // nothing is carried over from the id before.
    ASSERT_EQ(pl_ProcessAreaData(nullptr, nullptr, &req, &a), ERR_SUCCESS);
    if (s == nullptr) {
      EXPECT_EQ(a.DrawStyle, PL_AREA_NOTHING) << id;
      EXPECT_EQ(a.NumOfLines + a.NumOfAreas, 0) << id;
      continue;
    }
    EXPECT_EQ(a.DrawStyle, s->style) << id;
    // ASSERT rather than EXPECT, because entry 0 is only worth reading once the count is known to
    // be right.
    ASSERT_EQ(a.NumOfLines, s->border >= 0 ? 1 : 0) << id;
    ASSERT_EQ(a.NumOfAreas, s->fill != -1 ? 1 : 0) << id;
    if (s->border >= 0) {
      EXPECT_EQ(a.BorderData[0].LineColor, s->border) << id;
      EXPECT_EQ(a.BorderData[0].LineType, s->type) << id;
      EXPECT_EQ(a.BorderData[0].PixelSize, s->size) << id;
      EXPECT_EQ(a.BorderData[0].Mode, 0) << id;
    }
    if (s->fill != -1) {
      EXPECT_EQ(a.AreaData[0].AreaColor, s->fill) << id;
      EXPECT_EQ(a.AreaData[0].AreaPttrnType, s->ptype) << id;
      EXPECT_EQ(a.AreaData[0].AreaPttrnNdx, s->pindex) << id;
      // The colour lookup by layer code must agree with the full style. It is asked only for ids
      // that have a fill.
      EXPECT_EQ(plt_GetAreaLayerColor((UCHAR)(id << 2 | 2)), s->fill) << id;
    }
  }
  EXPECT_EQ(plt_GetAreaLayerColor(62), 3);
}

TEST(PlArea, AtNightABlackFirstBorderTurnsWhiteAndTheFillsStay) {
  for (PL_DISPLAYMODE mode : {PL_DISPMODE_DAY, PL_DISPMODE_NIGHT, PL_DISPMODE_BRIGHT}) {
    PL_AREA_REQUEST req{};
    // Code 58 is id 14, whose row above has border 0 and fill 15, so a border turned white at
    // night gets the same colour as the fill.
    req.ucLayerCode = 58;
    req.DispMode = mode;
    AREA_LAYER_DATA a{};
    ASSERT_EQ(pl_ProcessAreaData(nullptr, nullptr, &req, &a), ERR_SUCCESS);
    EXPECT_EQ(a.BorderData[0].LineColor, mode == PL_DISPMODE_NIGHT ? 15 : 0) << mode;
    EXPECT_EQ(a.AreaData[0].AreaColor, 15) << mode;
  }
}

TEST(PlArea, NoMoreThanTenLinesAndTenFills) {
  AREA_LAYER_DATA a{};
  // The loop index serves as the colour, so each entry can be recognised. The eleventh call
  // carries 10; finding 9 in the last slot shows that it was dropped and did not overwrite an
  // entry.
  for (int i = 0; i < 11; i++) {
    pl_AddAreaFill(&a, AREA_DATA{i, 1, 99});
    pl_AddAreaLine(&a, LINE_DATA{i, 0, 1, 0});
  }
  EXPECT_EQ(a.NumOfAreas, 10);
  EXPECT_EQ(a.NumOfLines, 10);
  EXPECT_EQ(a.AreaData[9].AreaColor, 9);
  EXPECT_EQ(a.BorderData[9].LineColor, 9);
}

TEST(PlArea, LayersOfDrawStyleOneReadNoFeature) {
  // Code 2 is id 0, which has no row in the style table, so the square must never be fetched.
  const std::vector<TestLayer> layers = {{2, {{CLASS_LNDARE, {}, {Square(6000, 4500, 500)}}}}};
  PlChart c;
  c.Open(&layers);
  LAYERCONTEXT2 l{};
  ASSERT_EQ(c.NextLayer(&l, true), ERR_SUCCESS);
  // Taken after NextLayer, so that the reads made to find the layer are not charged to the drawer.
  const int before = s_reads.all();
  BOOLEAN drg = TRUE;
  EXPECT_EQ(pltr_DrawAreaLayer(&c.win, &c.k, c.map.get(), &l, &drg), ERR_SUCCESS);
  EXPECT_EQ(s_reads.all(), before);
  // Every pixel still has the value of the untouched surface.
  EXPECT_EQ(Count(c, 0x1234), (size_t)PlChart::W * PlChart::H);
}

TEST(PlArea, DredgedAreasAreFilledWithoutBorderOrSkippedWhenOnlyABorderWouldShow) {
  struct Case {
    const char* what;
    UCHAR code;
    bool filled;
  } cases[] = {
      {"in the Lake layer (fill and border): filled only", 58, true},
      {"in the Admin layer (border only): skipped", 10, false},
  };
  for (const Case& k : cases) {
    const std::vector<TestLayer> layers = {{k.code, {{CLASS_DRGARE, {}, {Square(6000, 4500, 1000)}}}}};
    PlChart c;
    c.Open(&layers);
    // Starts as FALSE so that TRUE can only come from the drawer. It is expected even for the
    // skipped area: the flag reports that a dredged area was met, not that it was painted.
    BOOLEAN drg = FALSE;
    ASSERT_EQ(DrawAreaLayer(c, k.code, &drg), ERR_SUCCESS) << k.what;
    EXPECT_EQ(drg, TRUE) << k.what;
    // Colours 0 and 13 are the border colours of codes 58 and 10, so both are looked for in both
    // cases.
    EXPECT_EQ(Count(c, PlChart::Kit(0)), 0u) << k.what << ": no border";
    EXPECT_EQ(Count(c, PlChart::Kit(13)), 0u) << k.what << ": no border";
    const POINT mid = c.Pixel(6000, 4500);
    EXPECT_EQ(c.At(mid), k.filled ? PlChart::Kit(15) : 0x1234) << k.what;
    // The filler's mask is checked besides the surface: for the skipped area the bit at the centre
    // must be clear, so the area left no trace there either.
    EXPECT_EQ(gr_bPolyFillMaskBit(&c.filler->fill, mid.x, mid.y), k.filled ? TRUE : FALSE) << k.what;
  }
}

TEST(PlArea, ALakeHasABlackBorderByDayAndAWhiteOneAtNight) {
  const std::vector<TestLayer> layers = {{58, {{CLASS_LAKARE, {}, {Square(6000, 4500, 1000)}}}}};
  for (PL_DISPLAYMODE mode : {PL_DISPMODE_DAY, PL_DISPMODE_NIGHT}) {
    PlChart c;
    c.Open(&layers);
    c.k.DispMode = mode;
    // Starts as TRUE here, so the check below shows that the drawer clears the flag when the layer
    // has no dredged area.
    BOOLEAN drg = TRUE;
    ASSERT_EQ(DrawAreaLayer(c, 58, &drg), ERR_SUCCESS);
    EXPECT_EQ(drg, FALSE);
    // The square reaches 1000 units to each side of its centre, so x = 6000 - 1000 = 5000 lies on
    // its left side.
    const POINT mid = c.Pixel(6000, 4500), edge = c.Pixel(5000, 4500);
    EXPECT_EQ(c.At(mid), PlChart::Kit(15));
    const size_t black = Count(c, PlChart::Kit(0));
    if (mode == PL_DISPMODE_DAY) {
      EXPECT_GT(black, 100u);
      bool edgeBlack = false;
      // One pixel of play to each side, since rounding may put the stroke next to the computed
      // column.
      for (S32 dx = -1; dx <= 1; dx++) edgeBlack |= c.At(POINT{edge.x + dx, edge.y}) == PlChart::Kit(0);
      EXPECT_TRUE(edgeBlack);
    } else {
      // By night border and fill are both colour 15 and cannot be told apart, so only the absence
      // of black is checked.
      EXPECT_EQ(black, 0u);
    }
  }
}

TEST(PlArea, ARingReadInPiecesFillsAsTheSameRingInOnePiece) {
  // 300 vertices on a wobbly circle: more than a vector block holds.
  std::vector<std::pair<int32_t, int32_t>> ring;
  for (int i = 0; i < 300; i++) {
    // The radius swings between 1300 and 1700 in seven waves, which makes the outline concave in
    // places, so a wrongly joined piece would change the filled shape.
    const double a = 2 * M_PI * i / 300, r = 1500 + 200 * std::sin(7 * a);
    ring.push_back({6000 + (int32_t)std::lround(r * std::cos(a)), 4500 + (int32_t)std::lround(r * std::sin(a))});
  }
  const std::vector<TestLayer> layers = {{62, {{CLASS_LNDARE, {}, {ring}}}}};
  PlChart c;
  c.Open(&layers);
  gr_SetRotationAngle(&c.rot, 30.0);
  BOOLEAN drg = TRUE;
  ASSERT_EQ(DrawAreaLayer(c, 62, &drg), ERR_SUCCESS);
  // The same feature's points, read and turned as the drawer does, in one
  // piece through the same clip and filler.
  LAYERCONTEXT2 l{};
  ASSERT_EQ(c.NextLayer(&l, true), ERR_SUCCESS);
  FEATURECONTEXT2 f{};
  ASSERT_EQ(ch2_GetFeature(c.map.get(), &l, &f, pl_nFeatureFilter(c.map.get())), ERR_SUCCESS);
  std::vector<POINT> all;
  int blocks = 0;
  VECTORCONTEXT2 v{};
  MAPDATA2 buf;
  for (;;) {
    const ERRORCODE e = ch2_GetVector(c.map.get(), &l, &f, &v, &buf);
    ASSERT_TRUE(ch2_bOk(e));
    blocks++;
    // iBuf holds x and y in turn and iCount counts the single numbers, so there are half as many
    // points.
    for (SINT i = 0; i < buf.iCount / 2; i++) {
      const POINT p = {buf.iBuf[2 * i], buf.iBuf[2 * i + 1]};
      // A point equal to the one before it is kept once, also where it ends one block and begins
      // the next.
      if (all.empty() || all.back().x != p.x || all.back().y != p.y) all.push_back(p);
    }
    // Success alone does not end the ring: the layer state must also say that the record is
    // finished, otherwise another block follows.
    if (e == ERR_SUCCESS && l.usCurrentState == LAYERSTATE_ENDOF_RECORD2) break;
  }
  // Makes sure the ring really arrived in several blocks; in a single one the comparison would
  // prove nothing.
  EXPECT_GE(blocks, 5);
  ASSERT_EQ(plr_RotateVectorialData(&c.win, &c.rot, all.data(), (SINT)all.size(), TRUE), ERR_SUCCESS);
  // Filled with the same background as the chart's surface, as the last check compares whole
  // words, unpainted ones included.
  GrSurface one(PlChart::W, PlChart::H, 0x12341234u);
  auto f2 = std::make_unique<PlFiller>();
  f2->fill.inversefillmask = nullptr;
  gr_PolyFillInit(&f2->fill, PlChart::W, PlChart::H, f2->mask);
  gr_PolyFillStart(&f2->fill, nullptr, 1);
  ASSERT_EQ(U_POLY_eClipSegment(&f2->fill, all.data(), (SINT)all.size()), ERR_SUCCESS);
  gr_PolyFillProcess(&f2->fill, nullptr);
  gr_SetPatternStatus(&one.gc, FALSE);
  gr_PolyFillDraw(&f2->fill, &one.gc, 3, nullptr);
  // Two blank surfaces would be equal too, so the drawn area must first be shown to be there.
  EXPECT_GT(Count(c, PlChart::Kit(3)), 10000u);
  EXPECT_EQ(c.surface.words, one.words);
}

TEST(PlArea, TheCheckpointIsAskedAfterEachDrawnFeatureAndCanAbandonTheLayer) {
  const std::vector<TestLayer> layers = {{62,
                                          {{CLASS_LNDARE, {}, {Square(4000, 4500, 300)}},
                                           {CLASS_LNDARE, {}, {Square(6000, 4500, 300)}},
                                           {CLASS_LNDARE, {}, {Square(8000, 4500, 300)}}}}};
  // The filler asks the same checkpoint while it scans: at least once a
  // feature, and the first TRUE ends the layer at once.
  struct Case {
    bool abandon;
    ERRORCODE result;
    int checks;
    bool lastDrawn;
  } cases[] = {{false, ERR_SUCCESS, 3, true}, {true, ERR_CH2_LAYER_ABANDONED, 1, false}};
  for (const Case& k : cases) {
    PlChart c;
    c.Open(&layers);
    c.win.pCheckpointFunction = AreaCheckpoint;
    s_areaAbandon = k.abandon;
    s_areaChecks = 0;
    BOOLEAN drg;
    EXPECT_EQ(DrawAreaLayer(c, 62, &drg), k.result);
    if (k.abandon) {
      EXPECT_EQ(s_areaChecks, k.checks);
    } else {
      EXPECT_GE(s_areaChecks, k.checks);
    }
    // Only the third square is probed: after an abandoned layer it must be missing, while how much
    // of the first was painted is left open.
    EXPECT_EQ(c.At(c.Pixel(8000, 4500)) == PlChart::Kit(3), k.lastDrawn);
  }
}

TEST(PlArea, AnAreaWithMoreEdgesThanTheFillerHoldsIsLeftOutAndTheNextIsDrawn) {
  // A zigzag ring of 70,000 steps across the view, then a small square.
  std::vector<std::pair<int32_t, int32_t>> zigzag;
  // The upper edge jumps between y = 3700 and 4000 and the lower one between 5000 and 5300, so y =
  // 4500, probed below, lies inside the ring. The division is in whole numbers, so about six
  // successive points share one x.
  for (int i = 0; i < 35000; i++) zigzag.push_back({3000 + i * 6000 / 35000, 3700 + (i % 2) * 300});
  for (int i = 35000; i > 0; i--) zigzag.push_back({3000 + i * 6000 / 35000, 5000 + (i % 2) * 300});
  const std::vector<TestLayer> layers = {
      {62, {{CLASS_LNDARE, {}, {zigzag}}, {CLASS_LNDARE, {}, {Square(6000, 6500, 300)}}}}};
  PlChart c;
  c.Open(&layers);
  BOOLEAN drg;
  // Leaving out the oversized area is no error for the layer.
  EXPECT_EQ(DrawAreaLayer(c, 62, &drg), ERR_SUCCESS);
  EXPECT_NE(c.At(c.Pixel(6000, 4500)), PlChart::Kit(3));
  EXPECT_EQ(c.At(c.Pixel(6000, 6500)), PlChart::Kit(3));
}

TEST(PlArea, TheDredgedAreaPassStrokesOnlyDredgedOutlines) {
  const std::vector<TestLayer> layers = {{61, {{29, {}, {{{4000, 3000}, {8000, 3000}}}}}},
                                         {58,
                                          {{CLASS_DRGARE, {}, {Square(4500, 4500, 400)}},
                                           {CLASS_LAKARE, {}, {Square(7500, 4500, 400)}}}}};
  PlChart c;
  c.Open(&layers);
  BOOLEAN done = FALSE;
  // Each call handles one layer: TRUE starts at the first, FALSE moves on to the next. Done
  // becomes TRUE only with the call that finds no layer left, so the order of these three calls
  // matters.
  EXPECT_EQ(pltr_DrawDrgArea(&c.win, c.map.get(), &c.k, TRUE, &done), ERR_SUCCESS) << "a line layer";
  EXPECT_EQ(pltr_DrawDrgArea(&c.win, c.map.get(), &c.k, FALSE, &done), ERR_CH2_NO_MORE_FEATURES);
  EXPECT_EQ(done, FALSE);
  EXPECT_EQ(pltr_DrawDrgArea(&c.win, c.map.get(), &c.k, FALSE, &done), ERR_CH2_NO_MORE_LAYERS);
  EXPECT_EQ(done, TRUE);
  // The dredged square's left side is stroked black; nothing of the lake,
  // nothing filled.
  const POINT left = c.Pixel(4100, 4500), lake = c.Pixel(7100, 4500);
  bool stroked = false, lakeStroked = false;
  for (S32 dx = -1; dx <= 1; dx++) {
    stroked |= c.At(POINT{left.x + dx, left.y}) == PlChart::Kit(0);
    lakeStroked |= c.At(POINT{lake.x + dx, lake.y}) == PlChart::Kit(0);
  }
  EXPECT_TRUE(stroked);
  EXPECT_FALSE(lakeStroked);
  EXPECT_EQ(c.At(c.Pixel(4500, 4500)), 0x1234);
  EXPECT_EQ(c.At(c.Pixel(6000, 3000)), 0x1234) << "the coastline is not this pass's";
}
