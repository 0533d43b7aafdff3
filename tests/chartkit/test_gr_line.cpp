// Lines: end points left out so joints are written once, the pen moved
// before clipping, the clip rules, the pattern walk, the brush squares, the
// stand-alone word-walking line, and far-away ends handled in 64 bits.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <random>
#include <string>
#include <vector>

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

// The connected line against its lines drawn one by one, over every pen
// and mode, clip areas the points wander in and out of (and an empty one),
// every direction up to twelve pixels from one point, short joins (to the
// pen's own pixel and its neighbours) and long lines, starting on the
// clip's border or far off the surface.
TEST(GrLine, PolylineDrawsThePixelsOfItsLines) {
  constexpr SINT W = 64, H = 48;
  static const UCHAR dash[1] = {0x3B};
  ASSERT_EQ(gr_InitPattern(dash, 45, 8, 1, 1), ERR_SUCCESS);
  std::vector<std::pair<std::string, std::vector<POINT>>> paths;
  {
    std::vector<POINT> star;  // out from (30, 24) and back, every direction
    for (SINT dx = -12; dx <= 12; dx++)
      for (SINT dy = -12; dy <= 12; dy++) {
        star.push_back({30 + dx, 24 + dy});
        star.push_back({30, 24});
      }
    paths.push_back({"every direction", star});
    std::mt19937 rng(87);
    std::uniform_int_distribution<SINT> step(-9, 9), tiny(-1, 1), far(-90, 150);
    std::vector<POINT> walk{{20, 20}}, joins{{32, 24}}, jumps;
    for (int i = 0; i < 600; i++) {
      walk.push_back({walk.back().x + step(rng), walk.back().y + step(rng)});
      joins.push_back({joins.back().x + tiny(rng), joins.back().y + tiny(rng)});
    }
    for (int i = 0; i < 120; i++) jumps.push_back({far(rng), far(rng)});
    paths.push_back({"short steps wandering off and back", walk});
    paths.push_back({"joins of at most one pixel", joins});
    paths.push_back({"long lines across and beyond", jumps});
    paths.push_back({"from far away", {{INT_MIN, 7}, {10, 10}, {10, 10}, {INT_MAX, INT_MIN}, {5, 40}}});
  }
  struct Pen {
    const char* what;
    DRAWING_TOOL tool;
    SINT size;
    bool pattern;
  } pens[] = {{"pen", STD_PEN, 1, false},   {"brush 1", BRUSH, 1, false}, {"brush 2", BRUSH, 2, false},
              {"brush 3", BRUSH, 3, false}, {"dashed", STD_PEN, 1, true}};
  struct Clip {
    SINT x, y, w, h;
  } clips[] = {{0, 0, W, H}, {17, 11, 29, 23}, {40, 3, 1, 1}, {20, 20, 0, 0}};
  for (const auto& [what, points] : paths)
    for (const Pen& pen : pens)
      for (SINT mode : {0, 8, 16, 24, 5})
        for (const Clip& clip : clips)
          for (const POINT start : {POINT{17, 12}, POINT{-1000, 3}}) {
            SCOPED_TRACE(what + std::string(", ") + pen.what + ", mode " + std::to_string(mode) + ", clip " +
                         std::to_string(clip.x) + "," + std::to_string(clip.w) + ", pen at " +
                         std::to_string(start.x));
            GrSurface lines(W, H, 0x5A5AC3C3u), poly(W, H, 0x5A5AC3C3u);
            ERRORCODE eLines = ERR_GR_OUTSIDE_CLIP;
            for (GrSurface* s : {&lines, &poly}) {
              gr_SetGMode(&s->gc, mode);
              gr_SetColor(&s->gc, (SINT)0x80003C69u);
              gr_SetDrawingTool(&s->gc, pen.tool);
              gr_SetPixelSize(&s->gc, pen.size);
              if (clip.w > 0) {
                gr_SetClipArea(&s->gc, clip.x, clip.y, clip.w, clip.h);
              } else {
                s->gc.cliporig = {clip.x + 1, clip.y};
                s->gc.cliplim = {clip.x, clip.y};
              }
              if (pen.pattern) {
                gr_SetPatternType(&s->gc, 45);
                gr_ResetPattern(&s->gc);
                gr_SetPatternStatus(&s->gc, TRUE);
              }
              gr_SetAbsPenPos(&s->gc, start.x, start.y);
            }
            for (const POINT& p : points)
              if (gr_DrawAbsLine(&lines.gc, p.x, p.y) == ERR_SUCCESS) eLines = ERR_SUCCESS;
            EXPECT_EQ(gr_DrawAbsPolyLine(&poly.gc, points.data(), (SINT)points.size()), eLines);
            EXPECT_TRUE(poly.words == lines.words);
            EXPECT_EQ(poly.gc.cp.px, lines.gc.cp.px);
            EXPECT_EQ(poly.gc.cp.py, lines.gc.cp.py);
            EXPECT_EQ(poly.gc.ptrnattrib.curbit, lines.gc.ptrnattrib.curbit);
            if (::testing::Test::HasFailure()) return;
          }
  // Nothing to draw: nothing drawn, the pen where it was.
  GrSurface s(8, 8);
  gr_SetAbsPenPos(&s.gc, 2, 3);
  const POINT one{5, 5};
  EXPECT_EQ(gr_DrawAbsPolyLine(&s.gc, &one, 0), ERR_GR_OUTSIDE_CLIP);
  EXPECT_EQ(gr_DrawAbsPolyLine(&s.gc, nullptr, 3), ERR_GR_OUTSIDE_CLIP);
  EXPECT_EQ(s.gc.cp.px, 2);
  EXPECT_TRUE(s.Set().empty());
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

namespace {

// The brush line drawn the plain way: the whole square at the pen, then
// each step's new edges through gf_PutBrushPixel, the last end left out.
void BrushLineStepByStep(GR_CONTEXT* gc, SINT x0, SINT r0, SINT x1, SINT r1) {
  gc->cp = {x0, r0};
  const GF_WALK w(x0, r0, x1, r1);
  S64 px = x0, pr = r0;
  for (S64 k = 0; k < w.dMajor; k++) {
    S64 x, r;
    w.vAt(k, &x, &r);
    gf_PutBrushPixel(gc, x, r, (SINT)(x - px), (SINT)(r - pr));
    px = x;
    pr = r;
  }
}

}  // namespace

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
    BrushLineStepByStep(&whole.gc, c.x0, c.r0, c.x1, c.r1);
    part.gc.cp = {c.x0, c.r0};
    gf_DrawAbsLine(&part.gc, c.x1, c.r1);
    EXPECT_FALSE(whole.Set().empty());
    EXPECT_EQ(part.Set(), whole.Set()) << c.x0 << "," << c.r0;
  }
}

TEST(GrLine, BrushLineRowsEqualTheStepByStepSquares) {
  // Brush lines in every direction and slope, crossing the clip's sides or
  // starting far off the surface, in the modes drawn row by row (replace,
  // AND, OR) and in XOR, at sizes up to and past the row-by-row limit: the
  // same words as the step-by-step walk, on a surface filled with a pattern
  // so that AND and OR show.
  struct Line {
    SINT x0, r0, x1, r1;
  } lines[] = {{10, 20, 50, 20}, {50, 21, 10, 21}, {30, 5, 30, 45}, {31, 45, 31, 5},  {5, 5, 45, 45},
               {45, 5, 5, 45},   {8, 30, 55, 24},  {55, 12, 8, 19}, {20, 2, 27, 47}, {27, 47, 21, 3},
               {-900, 17, 40, 23}, {33, -700, 12, 40}, {2, 44, 61, 1}, {12, 22, 13, 22}};
  struct Clip {
    SINT x, y, w, h;
  } clips[] = {{0, 0, 64, 48}, {9, 7, 37, 29}};
  int drawn = 0;
  for (const SINT size : {2, 3, 4, 7, 64, 65})
    for (const SINT mode : {0, 8, 16, 24})
      for (const Clip& c : clips)
        for (const Line& l : lines) {
          GrSurface fast(64, 48, 0x5A5AC3C3u), plain(64, 48, 0x5A5AC3C3u);
          for (GrSurface* s : {&fast, &plain}) {
            gr_SetDrawingTool(&s->gc, BRUSH);
            gr_SetPixelSize(&s->gc, size);
            gr_SetGMode(&s->gc, mode);
            gr_SetClipArea(&s->gc, c.x, c.y, c.w, c.h);
            s->gc.colour = 0x9C31;
          }
          BrushLineStepByStep(&plain.gc, l.x0, l.r0, l.x1, l.r1);
          fast.gc.cp = {l.x0, l.r0};
          EXPECT_EQ(gf_DrawBrushLine(&fast.gc, l.x0, l.r0, l.x1, l.r1), ERR_SUCCESS);
          EXPECT_EQ(fast.gc.cp.px, l.x1);
          ASSERT_EQ(fast.words, plain.words) << "size " << size << " mode " << mode << " clip " << c.x << " line "
                                             << l.x0 << "," << l.r0 << " to " << l.x1 << "," << l.r1;
          drawn += plain.words != std::vector<U32>(plain.words.size(), 0x5A5AC3C3u);
        }
  // Most cases change the surface (an AND or OR of some colours may not).
  EXPECT_GT(drawn, 500);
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
