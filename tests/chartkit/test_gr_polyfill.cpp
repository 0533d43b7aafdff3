// Polygon fill: the mask of random rings with holes against an even-odd test
// of each pixel in exact arithmetic, vertices far outside the mask, the
// edge-table limit, the statuses of a bounding box, the checkpoint, the
// drawing of runs (plain and patterned) and the inverse mask.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "chart/u_poly.h"
#include "chartkit/gr_polyfill.h"
#include "gr_surface.h"

namespace {

typedef __int128 S128;

struct MaskFiller {
  SINT w, h;
  std::unique_ptr<GL_POLYFILL> p = std::make_unique<GL_POLYFILL>();
  std::vector<U32> mask, inverse;
  MaskFiller(SINT nw, SINT nh, bool bInverse = false)
      : w(nw), h(nh), mask(gr_u32PolyFillMaskWords(nw, nh)), inverse(bInverse ? mask.size() : 0) {
    p->inversefillmask = bInverse ? inverse.data() : nullptr;
    EXPECT_EQ(gr_PolyFillInit(p.get(), w, h, mask.data()), ERR_SUCCESS);
  }
  bool Bit(SINT x, SINT y) const { return gr_bPolyFillMaskBit(p.get(), x, y) != 0; }
  int Count() const {
    int n = 0;
    for (SINT y = 0; y < h; y++)
      for (SINT x = 0; x < w; x++) n += Bit(x, y);
    return n;
  }
};

typedef std::vector<POINT> FillRing;

// The even-odd test of pixel (column c, row k) as the filler samples it: at
// column c + 0.5 on the row itself, an edge counting on the rows from its
// top row to just above its bottom row. Rows are counted from the top
// (row = height - 1 - y). Returns 1 inside, 0 outside, -1 when an edge passes
// within `slack` pixels per row below its visible top (the filler's fixed
// point may round either way there).
int EvenOddAt(const std::vector<FillRing>& rings, SINT h, SINT c, SINT k) {
  int crossings = 0;
  for (const FillRing& ring : rings) {
    for (size_t i = 0; i + 1 < ring.size(); i++) {
      const S64 ra = (S64)h - 1 - ring[i].y, rb = (S64)h - 1 - ring[i + 1].y;
      if (ra == rb) continue;
      const bool down = ra < rb;
      const S64 rt = down ? ra : rb, rbot = down ? rb : ra;
      const S64 xt = down ? ring[i].x : ring[i + 1].x, xb = down ? ring[i + 1].x : ring[i].x;
      if (k < rt || k >= rbot) continue;
      // x(k) = xt + (k - rt)(xb - xt) / (rbot - rt), against c + 0.5, all x 2 (rbot - rt) x 1024.
      const S128 d = rbot - rt;
      const S128 xk = ((S128)xt * d + (S128)(k - rt) * (xb - xt)) * 2048;
      const S128 px = (S128)(2 * c + 1) * d * 1024;
      const S128 slack = ((S128)(k - std::max<S64>(rt, 0)) + 2) * 2 * d;  // (rows below the top + 2) / 1024 px
      if (xk - px < slack && px - xk < slack) return -1;
      if (xk < px) crossings++;
    }
  }
  return crossings & 1;
}

// A random ring of n vertices around (cx, cy), closed.
FillRing RandomFillRing(std::mt19937& rng, double cx, double cy, double rmin, double rmax, int n) {
  FillRing r;
  std::uniform_real_distribution<double> rad(rmin, rmax);
  for (int i = 0; i < n; i++) {
    const double a = 2 * M_PI * i / n;
    const double d = rad(rng);
    r.push_back({(S32)std::lround(cx + d * std::cos(a)), (S32)std::lround(cy + d * std::sin(a))});
  }
  r.push_back(r.front());
  return r;
}

SINT StopFill(SINT) { return 1; }
int g_fillCalls = 0;
SINT CountAndStop(SINT) {
  g_fillCalls++;
  return 1;
}
SINT CountAndGoOn(SINT) {
  g_fillCalls++;
  return 0;
}

}  // namespace

TEST(GrPolyFill, SquareRingOnASurfaceAndANestedHoleInEitherOrder) {
  const POINT outer[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}};
  const POINT inner[] = {{12, 12}, {16, 12}, {16, 16}, {12, 16}, {12, 12}};
  for (int holes = 0; holes < 3; holes++) {
    GrSurface s(32, 32, 0x12341234u);
    MaskFiller f(32, 32);
    ASSERT_EQ(gr_PolyFillStart(f.p.get(), nullptr, 1), ERR_SUCCESS);
    if (holes == 1) gr_PolyFillAddVertices(f.p.get(), inner, 5);
    ASSERT_EQ(gr_PolyFillAddVertices(f.p.get(), outer, 5), ERR_SUCCESS);
    if (holes == 2) gr_PolyFillAddVertices(f.p.get(), inner, 5);
    ASSERT_EQ(gr_PolyFillProcess(f.p.get(), nullptr), ERR_SUCCESS);
    EXPECT_EQ(f.p->gtblnoedges, 0);
    gr_SetColor(&s.gc, 0x1F);
    ASSERT_EQ(gr_PolyFillDraw(f.p.get(), &s.gc, (SINT)0x8000F800u, nullptr), ERR_SUCCESS);
    EXPECT_EQ(gr_GetColor(&s.gc), 0x1Fu) << "colour restored";
    int filled = 0;
    for (SINT y = 0; y < 32; y++) {
      for (SINT x = 0; x < 32; x++) {
        const bool inRing = x >= 10 && x <= 19 && y >= 11 && y <= 20;
        const bool inHole = holes != 0 && x >= 12 && x <= 15 && y >= 13 && y <= 16;
        const U16 want = inRing && !inHole ? 0xF800 : 0x1234;
        EXPECT_EQ(s.At(x, y), want) << holes << ": " << x << "," << y;
        filled += s.At(x, y) == 0xF800;
      }
    }
    EXPECT_EQ(filled, holes ? 84 : 100);
    // The polygon's box grew to the rows and columns it filled.
    EXPECT_EQ(f.p->polyctx.clipbox.xmin, 10);
    EXPECT_EQ(f.p->polyctx.clipbox.xmax, 20);
    EXPECT_EQ(f.p->polyctx.clipbox.ymin, 11);
    EXPECT_EQ(f.p->polyctx.clipbox.ymax, 20);
  }
}

TEST(GrPolyFill, RandomRingsWithHolesMatchAnEvenOddTest) {
  std::mt19937 rng(82);
  const SINT W = 97, H = 71;
  int judged = 0;
  for (int iter = 0; iter < 60; iter++) {
    std::vector<FillRing> rings;
    const int nRings = 1 + (int)(rng() % 4);
    for (int i = 0; i < nRings; i++) {
      // Some rings reach far outside the mask, a few to the ends of 32 bits.
      const double reach = iter % 5 == 4 ? 2.0e9 : iter % 3 == 0 ? 300.0 : 60.0;
      rings.push_back(RandomFillRing(rng, 10 + rng() % 80, 5 + rng() % 60, 2, reach, 3 + (int)(rng() % 40)));
    }
    MaskFiller f(W, H);
    // Every status of the box: none, one enclosing the mask, one around the
    // mask's middle that the rings leave.
    const int variant = iter % 3;
    const GL_BOUNDINGBOX big = {-5000, -5000, 5000, 5000};
    gr_PolyFillStart(f.p.get(), variant == 1 ? &big : nullptr, 1);
    for (const FillRing& r : rings) ASSERT_EQ(gr_PolyFillAddVertices(f.p.get(), r.data(), (SINT)r.size()), ERR_SUCCESS);
    const ERRORCODE e = gr_PolyFillProcess(f.p.get(), nullptr);
    ASSERT_TRUE(e == ERR_SUCCESS || e == ERR_GR_NOTHING_TO_FILL) << std::hex << e;
    for (SINT k = 0; k < H; k++) {
      for (SINT c = 0; c < W; c++) {
        const bool got = f.Bit(c, H - 1 - k);
        if (c == W - 1) {
          EXPECT_FALSE(got) << "the mask's last column is never set by a cut span";
          continue;
        }
        const int want = EvenOddAt(rings, H, c, k);
        if (want < 0) continue;
        judged++;
        ASSERT_EQ(got, want == 1) << "iter " << iter << " column " << c << " row " << k;
      }
    }
  }
  EXPECT_GT(judged, 60 * 97 * 71 * 9 / 10);
}

TEST(GrPolyFill, OpenPiecesThroughTheClipFillAsTheWholeRings) {
  std::mt19937 rng(7);
  const SINT W = 120, H = 90;
  for (int iter = 0; iter < 40; iter++) {
    // A ring reaching outside (every fourth to the ends of 32 bits) and a
    // hole or island in it.
    std::vector<FillRing> rings = {
        RandomFillRing(rng, 60, 45, 10, iter % 4 == 3 ? 2.0e9 : 400, 20 + (int)(rng() % 100)),
        RandomFillRing(rng, 40 + rng() % 40, 30 + rng() % 30, 2, 30, 3 + (int)(rng() % 20))};
    MaskFiller whole(W, H), pieces(W, H);
    gr_PolyFillStart(whole.p.get(), nullptr, 1);
    gr_PolyFillStart(pieces.p.get(), nullptr, 1);
    for (const FillRing& r : rings) {
      ASSERT_EQ(gr_PolyFillAddVertices(whole.p.get(), r.data(), (SINT)r.size()), ERR_SUCCESS);
      // Pieces of 2 to 64 points, each starting where the one before ended.
      size_t at = 0;
      while (at + 1 < r.size()) {
        const size_t len = std::min(r.size() - at, (size_t)(2 + rng() % 63));
        ASSERT_TRUE(ch2_bOk(U_POLY_eClipSegment(pieces.p.get(), r.data() + at, (S32)len)));
        at += len - 1;
      }
    }
    gr_PolyFillProcess(whole.p.get(), nullptr);
    gr_PolyFillProcess(pieces.p.get(), nullptr);
    for (SINT y = 0; y < H; y++)
      for (SINT x = 0; x < W; x++) ASSERT_EQ(whole.Bit(x, y), pieces.Bit(x, y)) << iter << ": " << x << "," << y;
  }
}

TEST(GrPolyFill, APolygonOfSeparatePiecesFillsEveryPiece) {
  const POINT upper[] = {{2, 20}, {8, 20}, {8, 26}, {2, 26}, {2, 20}};
  const POINT lower[] = {{4, 2}, {9, 2}, {9, 7}, {4, 7}, {4, 2}};
  for (int order = 0; order < 2; order++) {
    MaskFiller f(32, 32);
    gr_PolyFillStart(f.p.get(), nullptr, 1);
    gr_PolyFillAddVertices(f.p.get(), order ? lower : upper, 5);
    gr_PolyFillAddVertices(f.p.get(), order ? upper : lower, 5);
    ASSERT_EQ(gr_PolyFillProcess(f.p.get(), nullptr), ERR_SUCCESS);
    EXPECT_EQ(f.Count(), 36 + 25) << order;
    EXPECT_TRUE(f.Bit(5, 24) && f.Bit(6, 4));
  }
}

TEST(GrPolyFill, TheEdgeTableHoldsUpTo65535Edges) {
  std::vector<POINT> zigzag(65536);
  for (size_t i = 0; i < zigzag.size(); i++) zigzag[i] = {(S32)(i % 300), (S32)(i % 2 ? 30 : 2)};
  MaskFiller f(300, 40);
  gr_PolyFillStart(f.p.get(), nullptr, 1);
  EXPECT_EQ(gr_PolyFillAddVertices(f.p.get(), zigzag.data(), 65536), ERR_GR_EDGE_TABLE_FULL);
  EXPECT_EQ(f.p->gtblnoedges, 0) << "nothing added";
  EXPECT_EQ(gr_PolyFillAddVertices(f.p.get(), zigzag.data(), 65535), ERR_SUCCESS);
  EXPECT_EQ(f.p->gtblnoedges, 65534);
  EXPECT_EQ(gr_PolyFillAddVertices(f.p.get(), zigzag.data(), 2), ERR_GR_EDGE_TABLE_FULL);
  EXPECT_EQ(f.p->gtblnoedges, 65534) << "the edges before stay";
  EXPECT_EQ(gr_PolyFillProcess(f.p.get(), nullptr), ERR_SUCCESS);

  // An edge that crosses the mask from beyond both sides takes three
  // entries (standing left of it, across it, standing right of it); when
  // they are not left the polyline is refused, never written past.
  MaskFiller g(50, 50);
  gr_PolyFillStart(g.p.get(), nullptr, 1);
  std::vector<POINT> flat(65534);
  for (size_t i = 0; i < flat.size(); i++) flat[i] = {10, (S32)(i % 2 ? 40 : 30)};
  ASSERT_EQ(gr_PolyFillAddVertices(g.p.get(), flat.data(), (SINT)flat.size()), ERR_SUCCESS);
  ASSERT_EQ(g.p->gtblnoedges, 65533);
  const POINT across[] = {{-100, 0}, {150, 49}};
  EXPECT_EQ(gr_PolyFillAddVertices(g.p.get(), across, 2), ERR_GR_EDGE_TABLE_FULL);
  EXPECT_EQ(g.p->gtblnoedges, 65535);
}

TEST(GrPolyFill, TheBoundingBoxSetsTheStatus) {
  const POINT ring[] = {{3, 3}, {12, 3}, {12, 12}, {3, 12}, {3, 3}};
  struct Case {
    GL_BOUNDINGBOX box;
    GL_POLYFILL_STATUS status;
    GL_BOUNDINGBOX clip;
    ERRORCODE draw;
    int filled;
  } cases[] = {
      {{3, 19, 12, 28}, GL_POLYFILL_NOCLIP, {3, 19, 12, 28}, ERR_SUCCESS, 81},
      {{-4, 19, 12, 40}, GL_POLYFILL_CLIPPED, {0, 19, 12, 31}, ERR_SUCCESS, 81},
      {{40, 0, 50, 10}, GL_POLYFILL_SKIP, {-1, -1, -1, -1}, ERR_GR_NOTHING_TO_FILL, 0},
      {{0, -20, 10, -5}, GL_POLYFILL_SKIP, {-1, -1, -1, -1}, ERR_GR_NOTHING_TO_FILL, 0},
  };
  for (const Case& c : cases) {
    GrSurface s(32, 32);
    MaskFiller f(32, 32);
    gr_PolyFillStart(f.p.get(), &c.box, 1);
    EXPECT_EQ(f.p->status, c.status);
    gr_PolyFillAddVertices(f.p.get(), ring, 5);
    const ERRORCODE e = gr_PolyFillProcess(f.p.get(), nullptr);
    EXPECT_EQ(e, c.filled ? ERR_SUCCESS : ERR_GR_NOTHING_TO_FILL);
    EXPECT_EQ(f.p->polyctx.clipbox.xmin, c.clip.xmin);
    EXPECT_EQ(f.p->polyctx.clipbox.ymax, c.clip.ymax);
    EXPECT_EQ(gr_PolyFillDraw(f.p.get(), &s.gc, -1, nullptr), c.draw);
    EXPECT_EQ((int)s.Set().size(), c.filled);
  }
  // With no box and nothing filled the box stays inside out: nothing to draw.
  GrSurface s(32, 32);
  MaskFiller f(32, 32);
  gr_PolyFillStart(f.p.get(), nullptr, 1);
  EXPECT_EQ(gr_PolyFillProcess(f.p.get(), nullptr), ERR_GR_NOTHING_TO_FILL);
  EXPECT_EQ(gr_PolyFillDraw(f.p.get(), &s.gc, -1, nullptr), ERR_GR_NOTHING_TO_FILL);
  // An empty mask.
  GL_POLYFILL* p = f.p.get();
  EXPECT_EQ(gr_PolyFillInit(p, 0, 10, f.mask.data()), ERR_GR_NOTHING_TO_FILL);
}

TEST(GrPolyFill, StartClearsOnlyThePreviousBox) {
  const POINT ring[] = {{3, 3}, {12, 3}, {12, 12}, {3, 12}, {3, 3}};
  MaskFiller f(64, 32);
  gr_PolyFillStart(f.p.get(), nullptr, 1);
  gr_PolyFillAddVertices(f.p.get(), ring, 5);
  gr_PolyFillProcess(f.p.get(), nullptr);
  ASSERT_EQ(f.Count(), 81);
  f.mask[(size_t)5 * 2 + 1] = 0x80000000u;  // row 5, column 63: outside the box
  gr_PolyFillStart(f.p.get(), nullptr, 0);
  EXPECT_EQ(f.Count(), 82) << "clear flag 0 keeps the mask";
  gr_PolyFillStart(f.p.get(), nullptr, 1);
  EXPECT_EQ(f.Count(), 82) << "the box was made inside out by the last start";
  // A polygon of its own box, then cleared by the next start.
  gr_PolyFillAddVertices(f.p.get(), ring, 5);
  gr_PolyFillProcess(f.p.get(), nullptr);
  EXPECT_EQ(f.Count(), 1) << "the second fill flipped the first one's bits back";
  gr_PolyFillStart(f.p.get(), nullptr, 1);
  EXPECT_EQ(f.Count(), 1);
  EXPECT_TRUE(f.Bit(63, 26));
}

TEST(GrPolyFill, ACheckpointStopsAtOnce) {
  const POINT ring[] = {{3, 3}, {12, 3}, {12, 12}, {3, 12}, {3, 3}};
  // Few edges: the sort moves fewer than 64, so the first call is after the
  // first row.
  MaskFiller f(32, 32);
  gr_PolyFillStart(f.p.get(), nullptr, 1);
  gr_PolyFillAddVertices(f.p.get(), ring, 5);
  g_fillCalls = 0;
  EXPECT_EQ(gr_PolyFillProcess(f.p.get(), CountAndStop), ERR_GR_FILL_ABANDONED);
  EXPECT_EQ(g_fillCalls, 1);
  EXPECT_EQ(f.Count(), 9) << "one row converted";
  EXPECT_EQ(f.p->gtblnoedges, 0);
  // Many edges: during the sort, nothing converted.
  std::vector<POINT> many;
  for (int i = 0; i < 300; i++) many.push_back({i % 30, i % 2 ? 25 : 5});
  MaskFiller g(32, 32);
  gr_PolyFillStart(g.p.get(), nullptr, 1);
  gr_PolyFillAddVertices(g.p.get(), many.data(), (SINT)many.size());
  g_fillCalls = 0;
  EXPECT_EQ(gr_PolyFillProcess(g.p.get(), CountAndStop), ERR_GR_FILL_ABANDONED);
  EXPECT_EQ(g_fillCalls, 1);
  EXPECT_EQ(g.Count(), 0);
  // Drawing: every 64 words scanned; a 4096-pixel-wide mask has 128 a row.
  MaskFiller d(4096, 4);
  GrSurface s(4096, 4);
  const POINT wide[] = {{0, 0}, {4095, 0}, {4095, 3}, {0, 3}, {0, 0}};
  gr_PolyFillStart(d.p.get(), nullptr, 1);
  gr_PolyFillAddVertices(d.p.get(), wide, 5);
  ASSERT_EQ(gr_PolyFillProcess(d.p.get(), nullptr), ERR_SUCCESS);
  g_fillCalls = 0;
  EXPECT_EQ(gr_PolyFillDraw(d.p.get(), &s.gc, -1, CountAndGoOn), ERR_SUCCESS);
  EXPECT_EQ(g_fillCalls, 3 * 128 / 64);
  s.Clear();
  EXPECT_EQ(gr_PolyFillDraw(d.p.get(), &s.gc, -1, StopFill), ERR_GR_FILL_ABANDONED);
  EXPECT_LE(s.Set().size(), 4096u) << "stopped within the first row";
}

TEST(GrPolyFill, PatternedRunsAreOneColumnWider) {
  const POINT ring[] = {{3, 3}, {12, 3}, {12, 12}, {3, 12}, {3, 3}};
  static const UCHAR solid[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  ASSERT_EQ(gr_InitPattern(solid, 48, 8, 8, 8), ERR_SUCCESS);
  GrSurface plain(32, 32), patterned(32, 32);
  MaskFiller f(32, 32);
  gr_PolyFillStart(f.p.get(), nullptr, 1);
  gr_PolyFillAddVertices(f.p.get(), ring, 5);
  gr_PolyFillProcess(f.p.get(), nullptr);
  gr_PolyFillDraw(f.p.get(), &plain.gc, -1, nullptr);
  gr_SetPatternType(&patterned.gc, 48);
  gr_SetPatternIndex(&patterned.gc, 0);
  gr_SetPatternStatus(&patterned.gc, TRUE);
  gr_PolyFillDraw(f.p.get(), &patterned.gc, -1, nullptr);
  EXPECT_EQ(plain.Set().size(), 81u);
  EXPECT_EQ(patterned.Set().size(), 90u);
  for (SINT y = 4; y <= 12; y++) {
    EXPECT_EQ(plain.At(12, y), 0) << y;
    EXPECT_NE(patterned.At(12, y), 0) << y;
  }
}

TEST(GrPolyFill, TheInverseMaskKeepsWhatNoSolidFillCovered) {
  GrSurface s(40, 20);
  MaskFiller f(40, 20, true);
  // After a clear and no fills it fills everything.
  gr_PolyFillClearInverseMask(f.p.get());
  ASSERT_EQ(gr_PolyFillDrawInverseMask(f.p.get(), &s.gc, -1, nullptr), ERR_SUCCESS);
  EXPECT_EQ(s.Set().size(), 800u);
  // Two solid fills taken out; the drawing is the rest.
  s.Clear();
  const POINT a[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  const POINT b[] = {{35, 5}, {45, 5}, {45, 30}, {35, 30}, {35, 5}};
  for (const POINT* ring : {a, b}) {
    gr_PolyFillStart(f.p.get(), nullptr, 1);
    gr_PolyFillAddVertices(f.p.get(), ring, 5);
    gr_PolyFillProcess(f.p.get(), nullptr);
    gr_PolyFillAddToInverseMask(f.p.get());
  }
  gr_PolyFillDrawInverseMask(f.p.get(), &s.gc, -1, nullptr);
  // a covers x 0-9, y 1-10; b x 35-38 (the last column is never filled),
  // y 6-19.
  for (SINT y = 0; y < 20; y++) {
    for (SINT x = 0; x < 40; x++) {
      const bool covered = (x <= 9 && y >= 1 && y <= 10) || (x >= 35 && x <= 38 && y >= 6);
      EXPECT_EQ(s.At(x, y) != 0, !covered) << x << "," << y;
    }
  }
  // Without an inverse mask nothing happens.
  MaskFiller g(40, 20);
  EXPECT_EQ(gr_PolyFillClearInverseMask(g.p.get()), ERR_SUCCESS);
  EXPECT_EQ(gr_PolyFillDrawInverseMask(g.p.get(), &s.gc, -1, nullptr), ERR_SUCCESS);
}

TEST(GrPolyFill, AMaskWiderThanTheContextDrawsOnlyInsideIt) {
  GrSurface s(20, 10, 0x55555555u);
  MaskFiller f(64, 10);
  const POINT ring[] = {{-100, -5}, {500, -5}, {500, 50}, {-100, 50}, {-100, -5}};
  gr_PolyFillStart(f.p.get(), nullptr, 1);
  gr_PolyFillAddVertices(f.p.get(), ring, 5);
  gr_PolyFillProcess(f.p.get(), nullptr);
  gr_SetClipArea(&s.gc, 2, 2, 10, 5);
  gr_PolyFillDraw(f.p.get(), &s.gc, -1, nullptr);
  for (SINT y = 0; y < 10; y++)
    for (SINT x = 0; x < 20; x++)
      EXPECT_EQ(s.At(x, y), x >= 2 && x <= 11 && y >= 2 && y <= 6 ? 0xFFFF : 0x5555) << x << "," << y;
}
