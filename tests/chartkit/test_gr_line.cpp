// Lines: end points left out so joints are written once, the pen moved
// before clipping, the clip rules, the pattern walk, the brush squares, the
// stand-alone word-walking line, and far-away ends handled in 64 bits.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>

#include "gr_surface.h"

using Pixels = std::set<std::pair<int, int>>;

TEST(GrLine, PolylineJointsAreWrittenOnceInXor) {
  GrSurface s(40, 40);
  gr_SetGMode(&s.gc, 24);
  gr_SetAbsPenPos(&s.gc, 10, 10);
  EXPECT_EQ(gr_DrawAbsLine(&s.gc, 20, 10), ERR_SUCCESS);
  EXPECT_EQ(gr_DrawAbsLine(&s.gc, 20, 20), ERR_SUCCESS);
  const Pixels set = s.Set();
  EXPECT_EQ(set.size(), 20u);
  EXPECT_EQ(s.At(20, 10), 0xFFFF);  // the joint, inverted once
  EXPECT_EQ(s.At(10, 10), 0xFFFF);
  EXPECT_EQ(s.At(20, 20), 0);  // the last end is not drawn
  // A line one pixel away in both directions, or to the same point, draws its start.
  for (const auto& d : {std::pair{1, 1}, std::pair{0, 0}, std::pair{-1, 1}}) {
    GrSurface t(10, 10);
    gr_SetAbsPenPos(&t.gc, 5, 5);
    gr_DrawAbsLine(&t.gc, 5 + d.first, 5 + d.second);
    EXPECT_EQ(t.Set(), (Pixels{{5, 4}}));
  }
}

TEST(GrLine, ClipRulesAndThePen) {
  GrSurface s(40, 40);
  gr_SetClipArea(&s.gc, 10, 10, 20, 20);  // columns 10-29, rows 10-29
  // Wholly left: 0x10000401, the pen moved all the same.
  gr_SetAbsPenPos(&s.gc, 0, 15);
  EXPECT_EQ(gr_DrawAbsLine(&s.gc, 5, 25), ERR_GR_OUTSIDE_CLIP);
  EXPECT_EQ(s.gc.cp.px, 5);
  EXPECT_EQ(s.gc.cp.py, 40 - 25 - 1);
  EXPECT_TRUE(s.Set().empty());
  // Inside to far outside: up to and including the border pixel; the other
  // way the inner end (now the far end) stays out and the border is drawn.
  struct Case {
    SINT x0, r0, x1, r1;
    Pixels want;
  } cases[] = {
      {20, 20, 100, 20, {}},
      {100, 20, 20, 20, {}},
      {15, 5, 15, 15, {{15, 10}, {15, 11}, {15, 12}, {15, 13}, {15, 14}}},
      {15, 15, 15, 5, {{15, 15}, {15, 14}, {15, 13}, {15, 12}, {15, 11}, {15, 10}}},
      {15, 10, 15, 0, {{15, 10}}},
      {15, 0, 15, 10, {}},  // the end on the border: nothing left of it
  };
  for (int i = 20; i <= 29; i++) cases[0].want.insert({i, 20});
  for (int i = 21; i <= 29; i++) cases[1].want.insert({i, 20});
  for (const Case& c : cases) {
    s.Clear();
    s.gc.cp = {c.x0, c.r0};
    gf_DrawAbsLine(&s.gc, c.x1, c.r1);
    EXPECT_EQ(s.Set(), c.want) << c.x0 << "," << c.r0 << " -> " << c.x1 << "," << c.r1;
  }
  // Through the area from outside to outside: both border pixels drawn and
  // everything between on the line.
  s.Clear();
  s.gc.cp = {0, 20};
  EXPECT_EQ(gf_DrawAbsLine(&s.gc, 39, 20), ERR_SUCCESS);
  EXPECT_EQ(s.Set().size(), 20u);
  s.Clear();
  s.gc.cp = {0, 0};
  EXPECT_EQ(gf_DrawAbsLine(&s.gc, 39, 39), ERR_SUCCESS);
  for (int i = 10; i <= 29; i++) EXPECT_NE(s.Row(i, i), 0) << i;
  EXPECT_EQ(s.Set().size(), 20u);
}

TEST(GrLine, PatternWalkSkipsAndWraps) {
  static const UCHAR dash[1] = {0x0F};
  ASSERT_EQ(gr_InitPattern(dash, 46, 8, 1, 1), ERR_SUCCESS);
  GrSurface s(40, 4);
  gr_SetPatternType(&s.gc, 46);
  gr_SetPatternStatus(&s.gc, TRUE);
  s.gc.cp = {0, 1};
  gf_DrawAbsLine(&s.gc, 12, 1);
  // Bits 1, 2, 3 drawn, 4-7 skipped, bit 0 drawn, then 1, 2, 3 again, 4 skipped.
  std::string seen;
  for (int c = 0; c < 12; c++) seen += s.Row(c, 1) ? '#' : '.';
  EXPECT_EQ(seen, "###....####.");
  // The walk runs on into the next line of a polyline.
  gf_DrawAbsLine(&s.gc, 12, 3);
  EXPECT_EQ(s.Row(12, 1), 0);  // bit 5
  EXPECT_EQ(s.Row(12, 2), 0);  // bit 6
  // zx 2: bit 0, 1, 1, 2, 2 ...
  static const UCHAR one[1] = {0x01};
  ASSERT_EQ(gr_InitPattern(one, 45, 8, 1, 1), ERR_SUCCESS);
  s.Clear();
  gr_SetPatternType(&s.gc, 45);
  gr_SetPatternZoom(&s.gc, 2, 1);
  s.gc.cp = {0, 0};
  gf_DrawAbsLine(&s.gc, 20, 0);
  EXPECT_EQ(s.Set(), (Pixels{{0, 0}, {15, 0}, {16, 0}}));
  // The short line reports a skipped pixel.
  gr_SetPatternType(&s.gc, 46);
  for (int i = 0; i < 3; i++) gf_CheckPattern(&s.gc);  // now at bit 3; next is bit 4
  s.gc.cp = {30, 3};
  EXPECT_EQ(gf_DrawAbsLine(&s.gc, 31, 3), ERR_GR_OUTSIDE_CLIP);
}

TEST(GrLine, BrushDrawsSquaresAndOnlyTheNewEdges) {
  GrSurface s(40, 40);
  gr_SetDrawingTool(&s.gc, BRUSH);
  gr_SetPixelSize(&s.gc, 3);
  EXPECT_EQ(gr_SetPixel(&s.gc, 10, 29), ERR_SUCCESS);  // row 10
  EXPECT_EQ(s.Set().size(), 25u);
  for (int r = 8; r <= 12; r++)
    for (int c = 8; c <= 12; c++) EXPECT_NE(s.Row(c, r), 0);
  // A brush line in OR mode with a counting colour: every pixel written once.
  s.Clear();
  gr_SetGMode(&s.gc, 24);  // XOR shows any pixel written twice off-diagonal
  gr_SetDrawingTool(&s.gc, BRUSH);
  s.gc.cp = {10, 10};
  EXPECT_EQ(gf_DrawAbsLine(&s.gc, 20, 10), ERR_SUCCESS);
  // Squares at columns 10-19: columns 8-21, rows 8-12.
  EXPECT_EQ(s.Set().size(), 14u * 5u);
  EXPECT_EQ(s.gc.cp.px, 20);
  // Zero length: nothing, the pen stays.
  s.Clear();
  s.gc.cp = {5, 5};
  EXPECT_EQ(gf_DrawBrushLine(&s.gc, 5, 5, 5, 5), ERR_SUCCESS);
  EXPECT_TRUE(s.Set().empty());
}

TEST(GrLine, BrushWalkNearTheClipEqualsTheWholeWalk) {
  // Lines starting far off the surface draw what the same lines started
  // just off it draw (the part near the clip is the same walk).
  struct Case {
    SINT x0, r0, x1, r1;
  } cases[] = {{-4000, 17, 60, 23}, {-4000, -3000, 30, 30}, {50, -9000, 10, 45}, {-7, 3, 4000, 25}};
  for (const Case& c : cases) {
    GrSurface whole(48, 40), part(48, 40);
    for (GrSurface* s : {&whole, &part}) {
      gr_SetDrawingTool(&s->gc, BRUSH);
      gr_SetPixelSize(&s->gc, 4);
      gr_SetClipArea(&s->gc, 5, 5, 35, 30);
    }
    // The reference: a plain walk of every step through gf_PutBrushPixel.
    whole.gc.cp = {c.x0, c.r0};
    const GF_WALK w(c.x0, c.r0, c.x1, c.r1);
    S64 px = c.x0, pr = c.r0;
    for (S64 k = 0; k < w.dMajor; k++) {
      S64 x, r;
      w.vAt(k, &x, &r);
      gf_PutBrushPixel(&whole.gc, x, r, (SINT)(x - px), (SINT)(r - pr));
      px = x;
      pr = r;
    }
    part.gc.cp = {c.x0, c.r0};
    gf_DrawAbsLine(&part.gc, c.x1, c.r1);
    EXPECT_FALSE(whole.Set().empty());
    EXPECT_EQ(part.Set(), whole.Set()) << c.x0 << "," << c.r0;
  }
}

TEST(GrLine, FarAwayEndsTakeNoTime) {
  GrSurface s(800, 600);
  gr_SetDrawingTool(&s.gc, BRUSH);
  gr_SetPixelSize(&s.gc, 3);
  const auto t0 = std::chrono::steady_clock::now();
  gr_SetAbsPenPos(&s.gc, INT_MIN, 5);
  EXPECT_EQ(gr_DrawAbsLine(&s.gc, INT_MAX, 9), ERR_SUCCESS);
  // Solid and patterned lines over the whole range are cut before the walk.
  gr_SetDrawingTool(&s.gc, STD_PEN);
  gr_SetAbsPenPos(&s.gc, INT_MIN, INT_MIN);
  gr_DrawAbsLine(&s.gc, INT_MAX, INT_MAX);
  gr_SmartDrawLine(&s.gc, 1, INT_MIN, 100, INT_MAX, 300);
  const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  // Not a timing test of the library's speed: a walk of 2^32 steps would take seconds.
  EXPECT_LT(ms, 1000.0);
  // The brush band y 5 to 9 crosses the surface: rows 590-596 hold pixels.
  EXPECT_NE(s.At(400, 7), 0);
  EXPECT_EQ(s.At(400, 20), 0);
}

TEST(GrLine, SmartLineDrawsTheStartingEnd) {
  struct Case {
    SINT x0, y0, x1, y1;
    int first, last;  // columns on y 5
  } cases[] = {{20, 5, 10, 5, 11, 20}, {10, 5, 20, 5, 10, 19}};
  for (const Case& c : cases) {
    GrSurface s(30, 10);
    EXPECT_EQ(gr_SmartDrawLine(&s.gc, 1, c.x0, c.y0, c.x1, c.y1), ERR_SUCCESS);
    Pixels want;
    for (int x = c.first; x <= c.last; x++) want.insert({x, 4});
    EXPECT_EQ(s.Set(), want);
  }
  // A sloped line: the same pixels in either order, as the solid line's walk
  // from the smaller column.
  for (const auto& e : {std::array{3, 2, 25, 9}, std::array{4, 1, 9, 8}, std::array{20, 1, 2, 8}}) {
    GrSurface a(30, 10), b(30, 10), ref(30, 10);
    gr_SmartDrawLine(&a.gc, 1, e[0], e[1], e[2], e[3]);
    gr_SmartDrawLine(&b.gc, 0, e[2], e[3], e[0], e[1]);
    EXPECT_EQ(a.Set(), b.Set());
    EXPECT_EQ(a.Set().size(), (size_t)std::max(std::abs(e[2] - e[0]), std::abs(e[3] - e[1])));
    // In XOR two halves of a word are written apart.
    gr_SetGMode(&ref.gc, 24);
    gr_SmartDrawLine(&ref.gc, 1, e[0], e[1], e[2], e[3]);
    EXPECT_EQ(ref.Set(), a.Set());
  }
  GrSurface s(30, 10);
  gr_SetClipArea(&s.gc, 10, 0, 10, 10);
  EXPECT_EQ(gr_SmartDrawLine(&s.gc, 1, 0, 0, 5, 9), ERR_GR_OUTSIDE_CLIP);
  EXPECT_EQ(gr_SmartDrawLine(&s.gc, 1, 0, 0, 29, 9), ERR_SUCCESS);
  for (const auto& p : s.Set()) EXPECT_TRUE(p.first >= 10 && p.first <= 19);
}
