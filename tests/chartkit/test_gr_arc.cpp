// Arcs over the 200-point table, the radius-2 half circles of the undulated
// line, and the cross line's ticks and gaps.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>

#include "gr_surface.h"

using Pixels = std::set<std::pair<int, int>>;

TEST(GrArc, TablesAreSixDecimalCosAndSin) {
  for (int i = 0; i < 200; i++) {
    const double a = i * 1.8 * std::numbers::pi / 180;
    EXPECT_NEAR(gl_cos[i], std::cos(a), 2.0e-6) << i;
    EXPECT_NEAR(gl_sin[i], std::sin(a), 2.0e-6) << i;
    EXPECT_NEAR(gl_cos[i] * 1e6, std::round(gl_cos[i] * 1e6), 1e-6) << i;
  }
}

TEST(GrArc, ArcsRunCounterclockwiseThroughTheTablePoints) {
  const auto point = [](int i, SINT r, int cx, int cy) {
    const auto rnd = [](double v) { return (int)(v >= 0 ? std::floor(v + 0.5) : -std::floor(-v + 0.5)); };
    return std::pair<int, int>{cx + rnd(gl_cos[i] * r), cy - rnd(gl_sin[i] * r)};
  };
  GrSurface s(60, 60);
  gr_SetAbsPenPos(&s.gc, 20, 30);  // row 29
  EXPECT_EQ(gr_DrawArc(&s.gc, 10, 0, 0, std::numbers::pi / 2, 10), ERR_SUCCESS);
  // Centre (30, row 29): from (40, 29) to (30, 19) with y upwards.
  EXPECT_NE(s.Row(40, 29), 0);
  EXPECT_NE(s.Row(30, 19), 0);
  EXPECT_EQ(s.gc.cp.px, 30);
  EXPECT_EQ(s.gc.cp.py, 19);
  for (int i = 0; i <= 50; i++) {
    const auto p = point(i, 10, 30, 29);
    EXPECT_NE(s.Row(p.first, p.second), 0) << i;
  }
  for (const auto& p : s.Set()) EXPECT_TRUE(p.first >= 30 && p.second <= 29);
  // 0 to 2 pi: the end index wraps to 1, one pixel.
  s.Clear();
  gr_SetAbsPenPos(&s.gc, 20, 30);
  gr_DrawArc(&s.gc, 10, 0, 0, 2 * std::numbers::pi, 10);
  EXPECT_EQ(s.Set(), (Pixels{{40, 29}}));
  // -pi/2 starts at index 150: the bottom point.
  s.Clear();
  gr_SetAbsPenPos(&s.gc, 20, 30);
  gr_DrawArc(&s.gc, 10, 0, -std::numbers::pi / 2, -std::numbers::pi / 2 + 0.001, 10);
  EXPECT_EQ(s.Set(), (Pixels{{30, 39}}));
  // Radius below 1 draws nothing; an arc whose end lies outside says so.
  s.Clear();
  EXPECT_EQ(gr_DrawArc(&s.gc, 0, 0, 0, 1, 0), ERR_SUCCESS);
  EXPECT_TRUE(s.Set().empty());
  gr_SetAbsPenPos(&s.gc, 55, 30);
  EXPECT_EQ(gr_DrawArc(&s.gc, 0, 0, 0, 0.5, 10), ERR_GR_OUTSIDE_CLIP);
}

TEST(GrArc, HalfCirclesOfTheUndulatedLine) {
  SINT st[2], en[2];
  S64 c[2];
  gf_FindArc(2, 8, 40, 8, st, en, c);
  EXPECT_EQ(c[0], 4);
  EXPECT_EQ(c[1], 8);
  GrSurface s(20, 12);
  gf_DrawArc(&s.gc, st, en, c, 0);
  // Direction 0 from the left: over the top (smaller rows) on the screen.
  EXPECT_EQ(s.Set(), (Pixels{{2, 8}, {2, 7}, {3, 6}, {4, 6}, {5, 6}, {6, 7}, {6, 8}}));
  s.Clear();
  gf_FindArc(5, 5, 5, 5, st, en, c);
  gf_DrawArc(&s.gc, st, en, c, 1);
  EXPECT_EQ(s.Set(), (Pixels{{5, 1}}));
}

namespace {

// Half circles of an undulated line, counted by their top and bottom points:
// a wave along row 8 puts each half circle's middle on row 6 or row 10.
int Humps(const GrSurface& s, int row) {
  int n = 0;
  for (SINT c = 0; c < s.gc.pixdim.pw; c++)
    if (s.Row(c, row) && (c == 0 || !s.Row(c - 1, row))) n++;
  return n;
}

}  // namespace

TEST(GrArc, UndulatedLineAlternatesSidesAndKeepsThePen) {
  static const UCHAR none[1] = {0};
  ASSERT_EQ(gr_InitPattern(none, 0, 8, 1, 1), ERR_SUCCESS);
  GrSurface s(50, 16);
  gr_SetPatternType(&s.gc, 0);
  gr_SetPatternIndex(&s.gc, 255);
  gr_SetPatternStatus(&s.gc, TRUE);
  s.gc.cp = {2, 8};
  EXPECT_EQ(gf_DrawAbsLine(&s.gc, 40, 8), ERR_SUCCESS);
  EXPECT_EQ(s.gc.cp.px, 2);
  EXPECT_TRUE(s.gc.ptrnattrib.status);
  EXPECT_EQ(Humps(s, 6) + Humps(s, 10), 10);
  EXPECT_EQ(Humps(s, 6), 5);
  EXPECT_NE(s.Row(42, 8), 0);  // the last reaches 2 past the end
  EXPECT_NE(s.Row(4, 6), 0);   // the first (direction 0) above
  s.Clear();
  s.gc.cp = {40, 8};
  gf_DrawAbsLine(&s.gc, 2, 8);
  EXPECT_EQ(Humps(s, 6) + Humps(s, 10), 9);
  EXPECT_EQ(s.Row(42, 8), 0);
  EXPECT_NE(s.Row(4, 10), 0);  // 6 -> 2, direction 0: seen going left, below
  // Length 0: one pixel.
  s.Clear();
  s.gc.cp = {7, 7};
  gf_DrawAbsLine(&s.gc, 7, 7);
  EXPECT_EQ(s.Set(), (Pixels{{7, 7}}));
}

TEST(GrArc, CrossLineTicksAndGaps) {
  GrSurface s(30, 12);
  EXPECT_EQ(gf_DrawCrossLine(&s.gc, 5, 6, 19, 6, 1), ERR_SUCCESS);
  std::string line, ticks;
  for (int c = 5; c <= 19; c++) line += s.Row(c, 6) ? '#' : '.';
  for (int c = 5; c <= 19; c++) ticks += s.Row(c, 4) && s.Row(c, 5) && s.Row(c, 7) && s.Row(c, 8) ? 'T' : '.';
  EXPECT_EQ(line, "###..#####..###");
  EXPECT_EQ(ticks, "T......T......T");
  EXPECT_TRUE(s.gc.ptrnattrib.status);
  s.Clear();
  EXPECT_EQ(gf_DrawCrossLine(&s.gc, 5, 6, 5, 6, 1), ERR_SUCCESS);
  EXPECT_EQ(s.Set(), (Pixels{{5, 4}, {5, 5}, {5, 6}, {5, 7}, {5, 8}}));
  s.Clear();
  EXPECT_EQ(gf_DrawCrossLine(&s.gc, 28, 6, 40, 6, 0), ERR_GR_OUTSIDE_CLIP);
  EXPECT_EQ(s.Set().size(), 2u + 4u);  // columns 28, 29 and the tick at 28
}

TEST(GrArc, FarAwayStyledLinesDrawWhatTheWholeWalkDraws) {
  // Through the pattern slot: the same rows near the surface whether the
  // line starts at its far point or a multiple of the period closer.
  for (int index : {254, 255}) {
    GrSurface far(64, 32), near(64, 32);
    for (GrSurface* s : {&far, &near}) {
      gr_SetPatternType(&s->gc, 0);
      gr_SetPatternIndex(&s->gc, index);
      gr_SetPatternStatus(&s->gc, TRUE);
    }
    far.gc.cp = {-28 * 1000000 - 4, 16};
    gf_DrawAbsLine(&far.gc, 80, 16);
    near.gc.cp = {-4, 16};
    gf_DrawAbsLine(&near.gc, 80, 16);
    EXPECT_FALSE(far.Set().empty());
    EXPECT_EQ(far.Set(), near.Set()) << index;
    far.gc.cp = {INT_MIN, INT_MIN};
    gf_DrawAbsLine(&far.gc, INT_MAX, INT_MAX);
  }
}
