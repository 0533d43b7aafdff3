// Presentation utilities: table index, pen set-up, polyline buffers, depth
// conversion and the moves into the rotated chart area.
#include <gtest/gtest.h>

#include <vector>

#include "chartkit/plt_install.h"
#include "chartkit/pltr_draw.h"
#include "chartkit/plu_util.h"
#include "gr_surface.h"

// Checks small drawing helpers, mostly through tables of cases walked in a loop. Conversion and
// rotation rewrite the caller's values in place, so those loops hand over fresh copies. The pen
// tests follow one cycle: prepare the context, inspect it or draw, then confirm that the pattern
// is off again. Dashed lines need the pattern tables installed first, and the window set up by
// pltr_InitWL carries the offsets for the last test.
TEST(PlUtil, TableIndexIsTheLayerId) {
  const struct {
    UCHAR code;
    SINT index;
  } cases[] = {{0, 0}, {3, 0}, {38, 9}, {62, 15}, {255, 63}};
  // Four neighbouring codes share an index: 38 / 4 gives 9. The cast makes a failure print the
  // code as a number.
  for (const auto& c : cases) EXPECT_EQ(plu_GetIndex(c.code), c.index) << (int)c.code;
}

TEST(PlUtil, DepthFromDisplayIntoChartUnitsTruncatesTowardZero) {
  const struct {
    SINT in;
    UCHAR chart, display;
    SINT out;
    ERRORCODE e;
  } cases[] = {
      {10, PLU_CHART_METRES, PL_FEET, 3, ERR_SUCCESS},  // 10 x 312 / 1024 = 3.05
      {-10, PLU_CHART_METRES, PL_FEET, -3, ERR_SUCCESS},
      {10, PLU_CHART_FEET, PL_METERS, 32, ERR_SUCCESS},  // 32.8
      {10, PLU_CHART_FATHOMS, PL_METERS, 5, ERR_SUCCESS},
      {10, PLU_CHART_FATHOMS, PL_FEET, 1, ERR_SUCCESS},
      {10, PLU_CHART_METRES, PL_FATHOMS, 18, ERR_SUCCESS},
      {10, PLU_CHART_FEET, PL_FATHOMS, 59, ERR_SUCCESS},
      {17, PLU_CHART_FEET, PL_FEET, 17, ERR_SUCCESS},
      {17, 0, PL_METERS, 17, ERR_PL_DEPTH_UNIT},
      {17, PLU_CHART_METRES, (UCHAR)END_PL_DEPTHUNIT, 17, ERR_PL_DEPTH_UNIT},
      {2000000000, PLU_CHART_FEET, PL_FATHOMS, 0x7FFFFFFF, ERR_SUCCESS},  // held, not wrapped
  };
  for (const auto& c : cases) {
    // The copy keeps the case's input for the messages. A refused unit must leave the value alone,
    // so those rows expect 17 back.
    SINT v = c.in;
    EXPECT_EQ(pl_ConvertDepthValue(&v, c.chart, c.display), c.e) << c.in << " " << (int)c.chart << " " << (int)c.display;
    EXPECT_EQ(v, c.out) << c.in << " " << (int)c.chart << " " << (int)c.display;
  }
}

TEST(PlUtil, PenSetUpChoosesToolAndPatternAndResetUndoesThem) {
  GrSurface s(16, 16);
  const struct {
    SINT size, type, index;
    DRAWING_TOOL tool;
    BOOLEAN pattern;
  } cases[] = {
      {1, 0, 0, STD_PEN, FALSE},  // slot 0, index 0: solid
      {1, 5, 0, STD_PEN, TRUE},   // slot 5, index 0: its first symbol
      {2, 1, 99, BRUSH, FALSE},   // 99: solid in any slot
      {3, 0, 3, BRUSH, TRUE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plu_PrepareWLForDrawing(&s.gc, 16, c.size, 9, c.type, c.index), ERR_SUCCESS);
    EXPECT_EQ(s.gc.DrTool, c.tool);
    EXPECT_EQ(s.gc.PixelSize, c.size);
    EXPECT_EQ(s.gc.ptrnattrib.status, c.pattern);
    EXPECT_EQ(s.gc.ptrnattrib.type, c.type);
    EXPECT_EQ(s.gc.ptrnattrib.index, c.index);
    EXPECT_EQ(s.gc.mode, 16);
    // The next case reuses this context, so the reset must bring back mode 0, the one-pixel
    // standard pen and no pattern.
    EXPECT_EQ(plu_ResetWL(&s.gc), ERR_SUCCESS);
    EXPECT_EQ(s.gc.mode, 0);
    EXPECT_EQ(s.gc.DrTool, STD_PEN);
    EXPECT_EQ(s.gc.PixelSize, 1);
    EXPECT_EQ(s.gc.ptrnattrib.status, FALSE);
  }
}

TEST(PlUtil, LineBufferDrawsItsSegmentsDashedAndEndsWithThePatternOff) {
  plt_InstallPatternsAndBitmaps();
  GrSurface s(40, 8);
  const LINE_DATA dashed = {-1, 3, 1, 0};  // 0xCC: two on, two off
  // The first member counts coordinates, not points: 2 is a single point, 6 is three. One point
  // makes no segment, so nothing is drawn, yet the pattern is still switched off.
  MAPDATA2 one = {2, {5, 5}};
  ASSERT_EQ(plr_PrepareWLForDrawingLines(&dashed, &s.gc), ERR_SUCCESS);
  EXPECT_EQ(plur_DrawLineBuffer(&s.gc, &one), ERR_SUCCESS);
  EXPECT_TRUE(s.Set().empty());
  EXPECT_EQ(s.gc.ptrnattrib.status, FALSE);
  // Two segments of 3 pixels each along row 2, dashed, the last end point
  // not drawn.
  MAPDATA2 three = {6, {0, 2, 3, 2, 6, 2}};
  ASSERT_EQ(plr_PrepareWLForDrawingLines(&dashed, &s.gc), ERR_SUCCESS);
  EXPECT_EQ(plur_DrawLineBuffer(&s.gc, &three), ERR_SUCCESS);
  int on = 0;
  for (const auto& [x, row] : s.Set()) {
    EXPECT_EQ(row, 8 - 1 - 2);
    EXPECT_LT(x, 6);
    on++;
  }
  // Columns 0 to 5 are six pixels; two on and two off light 4, 3 or 2 of them, depending on where
  // the pattern starts.
  EXPECT_GE(on, 2);
  EXPECT_LE(on, 4);
  EXPECT_EQ(s.gc.ptrnattrib.status, FALSE);
  // Points off the surface are statuses: the rest is drawn.
  MAPDATA2 outside = {6, {-50, 5, 10, 5, 20, 5}};
  s.Clear();
  // The pattern is still off here, so the line is solid and column 15 must be set; with dashes it
  // could fall in a gap.
  EXPECT_EQ(plur_DrawLineBuffer(&s.gc, &outside), ERR_SUCCESS);
  EXPECT_NE(s.At(15, 5), 0);
}

TEST(PlUtil, ChartPointsMoveIntoTheChartAreaAndTurnFromOneWholeDegree) {
  GR_CONTEXT gc{};
  GP_ROTCONTEXT rot;
  POINT rel = {100, 100}, pix = {50, 60};
  PLTK_WINDOWINFO w;
  // A point moves by pix minus rel, here (-50, -40), so (110, 100) lands on (60, 60). A quarter
  // turn takes its distance (10, 0) from rel to (0, 10), giving (50, 70).
  pltr_InitWL(&w, &gc, &rot, &rel, &pix);
  const struct {
    double degrees;
    BOOLEAN rotate;
    POINT out;  // of the point (110, 100)
  } cases[] = {
      {0.0, TRUE, {60, 60}},
      {0.5, TRUE, {60, 60}},  // under a degree: moved only
      {90.0, TRUE, {50, 70}},
      {90.0, FALSE, {60, 60}},
      {180.0, TRUE, {40, 60}},
  };
  for (const auto& c : cases) {
    gr_ResetRotationContext(&rot);
    gr_SetRotationAngle(&rot, c.degrees);
    // The second point is the reference itself, the centre of the turn, so it must land on pix at
    // every angle.
    POINT p[2] = {{110, 100}, {100, 100}};
    ASSERT_EQ(plr_RotateVectorialData(&w, &rot, p, 2, c.rotate), ERR_SUCCESS);
    EXPECT_EQ(p[0].x, c.out.x) << c.degrees;
    EXPECT_EQ(p[0].y, c.out.y) << c.degrees;
    EXPECT_EQ(p[1].x, pix.x) << c.degrees;
    EXPECT_EQ(p[1].y, pix.y) << c.degrees;
    if (c.degrees != 0.5) {
      POINT q;
      ASSERT_EQ(plr_RotatePointOnChartArea(&w, POINT{110, 100}, c.rotate, &q), ERR_SUCCESS);
      EXPECT_EQ(q.x, c.out.x) << c.degrees;
      EXPECT_EQ(q.y, c.out.y) << c.degrees;
    }
  }
  // With no offset and no turn the points are left alone; far points are
  // held to the 32-bit range instead of wrapping.
  POINT same = {7, 7};
  PLTK_WINDOWINFO w0;
  pltr_InitWL(&w0, &gc, &rot, &same, &same);
  gr_ResetRotationContext(&rot);
  POINT far[1] = {{0x7FFFFFF0, -0x7FFFFFF0}};
  ASSERT_EQ(plr_RotateVectorialData(&w0, &rot, far, 1, TRUE), ERR_SUCCESS);
  EXPECT_EQ(far[0].x, 0x7FFFFFF0);
  POINT farMoved[1] = {{0x7FFFFFF0, -0x7FFFFFF0}};
  // y would become -0x7FFFFFF0 - 40, below the 32-bit minimum, and a wrapped result would be
  // positive. x only drops by 50.
  ASSERT_EQ(plr_RotateVectorialData(&w, &rot, farMoved, 1, TRUE), ERR_SUCCESS);
  EXPECT_LT(farMoved[0].x, 0x7FFFFFF0);
  EXPECT_GT(farMoved[0].x, 0);
  EXPECT_LT(farMoved[0].y, 0);
}
