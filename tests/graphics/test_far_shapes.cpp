// Circles, arcs and rounded boxes much larger than the bitmap: the traces'
// closed forms, the same pixels as the plain step-by-step walk, and work
// bounded by the part that can be seen.
#include <cmath>
#include <functional>
#include <string>

#include "graphics/g_pixel_access.h"
#include "graphics/g_trace.h"
#include "graphics_test.h"
#include "plain_shapes.h"

using namespace gtest_graphics;
using namespace plain_shapes;
using g_raster::pixSat;

namespace {

// ---- The cases ----------------------------------------------------------------------

constexpr COLOR GROUND = 0x1082;

// A 200 x 150 bitmap, its clip the whole bitmap or a few pixels inside it.
struct Screen : TestBitmap {
  explicit Screen(bool bInset = false) : TestBitmap(200, 150, GROUND) {
    if (bInset) bm.s32ClipLeft = 7, bm.s32ClipRight = 193, bm.s32ClipBottom = 4, bm.s32ClipTop = 141;
  }
};

// Centres that put a circle of radius r inside, across each side and corner,
// around the whole bitmap and far from it.
std::vector<POINT> vCentres(long long r) {
  auto p = [](long long x, long long y) { return POINT{pixSat(x), pixSat(y)}; };
  const long long d = (long long)(r * 0.7071);
  return {p(100, 75),          p(100 - r + 20, 75),     p(100 + r - 20, 75),   p(100, 75 - r + 30),
          p(100, 75 + r - 30), p(-r + 25, -r + 25),     p(200 + r - 25, 150 + r - 25), p(100 - d, 75 - d),
          p(200 - d + 5, -d + 140), p(100 + 3 * r + 300, 75), p(100, 75 - 3 * r - 300),
          p(-3 * r - 300, -3 * r - 300)};
}

const U32 kRadii[] = {0, 1, 2, 3, 7, 40, 1001, 65537};

struct Drawn {
  std::string what;
  std::function<void(BITMAP*)> plain, drawn;
};

std::vector<Drawn> vCases() {
  std::vector<Drawn> v;
  for (U32 r : kRadii) {
    for (POINT c : vCentres(r)) {
      const std::string at = " r " + std::to_string(r) + " at " + std::to_string(c.x) + "," + std::to_string(c.y);
      const U32 D = 2 * r + (r % 2);  // odd and even diameters
      v.push_back({"circle" + at, [=](BITMAP* p) { vPlainCircle(p, WHITE, c, D, 0); },
                   [=](BITMAP* p) { POINT cc = c; G_CIRCLE_vDraw(p, WHITE, &cc, D); }});
      v.push_back({"free circle" + at, [=](BITMAP* p) { vPlainCircle(p, WHITE, c, D, 1); },
                   [=](BITMAP* p) { POINT cc = c; G_CIRCLE_vDrawWithNoBound(p, WHITE, &cc, D); }});
      v.push_back({"filled circle" + at, [=](BITMAP* p) { vPlainCircle(p, WHITE, c, D, 2); },
                   [=](BITMAP* p) { POINT cc = c; G_CIRCLE_vDrawFilled(p, WHITE, &cc, D); }});
      for (auto arc : {std::pair{10.0f, 350.0f}, {200.0f, 100.0f}, {91.0f, 93.5f}}) {
        if (r == 0) continue;
        // Plain names, not a structured binding: clang 14 cannot capture one.
        const float s = arc.first, e = arc.second;
        v.push_back({"arc " + std::to_string(s) + at, [=](BITMAP* p) { vPlainArc(p, WHITE, c, r, s, e); },
                     [=](BITMAP* p) { POINT cc = c; G_ARC_vDraw(p, WHITE, &cc, r, s, e); }});
      }
      // A box whose lower-left corner's centre is the circle's centre.
      const POINT at0 = {pixSat((long long)c.x - r), pixSat((long long)c.y - r)};
      for (auto size : {std::pair<U32, U32>{2 * r + 1, 2 * r + 1}, {2 * r + 90, 2 * r + 61}, {2 * r + 3, 2 * r}}) {
        const U32 w = size.first, h = size.second;
        const std::string box = " " + std::to_string(w) + "x" + std::to_string(h) + at;
        for (int alpha : {-1, 100}) {
          v.push_back({"rounded" + box, [=](BITMAP* p) { vPlainRounded(p, RED, at0, w, h, r, alpha); },
                       [=](BITMAP* p) {
                         POINT a = at0;
                         alpha < 0 ? G_BOX_vDrawRounded(p, RED, &a, w, h, r)
                                   : G_BOX_vDrawRoundedAlpha(p, RED, &a, w, h, r, (U8)alpha);
                       }});
          v.push_back({"rounded filled" + box, [=](BITMAP* p) { vPlainRoundedFilled(p, RED, at0, w, h, r, alpha); },
                       [=](BITMAP* p) {
                         POINT a = at0;
                         alpha < 0 ? G_BOX_vDrawRoundedFilled(p, RED, &a, w, h, r)
                                   : G_BOX_vDrawRoundedFilledAlpha(p, RED, &a, w, h, r, (U8)alpha);
                       }});
        }
      }
    }
  }
  return v;
}

}  // namespace

// Every closed-form state is the state the steps reach: a step from the
// closed form at i lands on the closed form at i + 1, up to the last state.
TEST(GraphicsFarShapes, ClosedFormsAreTheSteppedStates) {
  using g_trace::KIND;
  for (KIND k : {KIND::CIRCLE, KIND::CORNER, KIND::CORNER_FILL}) {
    for (long long Q = 0; Q < 300; Q++) {
      g_trace::TRACE t(k, Q);
      g_trace::STATE st = t.stateAt(0);
      ASSERT_EQ(st.q, Q);
      ASSERT_EQ(st.s, -Q);
      for (long long i = 1; i <= t.lastI() + 1; i++) {
        t.vStep(&st);
        if (i <= t.lastI()) {
          const g_trace::STATE c = t.stateAt(i);
          ASSERT_TRUE(c.q == st.q && c.s == st.s) << (int)k << " Q " << Q << " i " << i;
        }
      }
      // The walk ends where the last state says.
      ASSERT_TRUE(k == KIND::CORNER ? st.i > st.q : st.q < st.i) << (int)k << " Q " << Q;
      // The first step of each q, against a scan.
      for (long long v = -1; Q < 60 && v <= Q; v++) {
        long long first = 0;
        while (first <= t.lastI() && t.stateAt(first).q > v) first++;
        ASSERT_EQ(t.firstWithQAtMost(v), first) << (int)k << " Q " << Q << " v " << v;
      }
    }
    for (long long Q : {65536LL, 1000001LL, (1LL << 30) - 1, (1LL << 31) - 2}) {
      g_trace::TRACE t(k, Q);
      const long long last = t.lastI();
      EXPECT_NEAR((double)last, Q * 0.7071, Q * 0.001 + 2);
      for (long long i : {1LL, 2LL, 3LL, 1000LL, Q / 3, Q / 2, last - 3, last - 2, last - 1}) {
        g_trace::STATE st = t.stateAt(i);
        t.vStep(&st);
        const g_trace::STATE c = t.stateAt(i + 1);
        ASSERT_TRUE(c.q == st.q && c.s == st.s) << (int)k << " Q " << Q << " i " << i;
      }
    }
  }
}

// The visible pixels are exactly those of the plain walk, clipped, blended
// and pulled onto the edge as before.
TEST(GraphicsFarShapes, SamePixelsAsThePlainWalk) {
  int n = 0;
  for (const Drawn& d : vCases()) {
    for (bool bInset : {false, true}) {
      Screen plain(bInset), drawn(bInset);
      d.plain(plain.get());
      d.drawn(drawn.get());
      ASSERT_TRUE(plain.words == drawn.words) << d.what << (bInset ? " (inset clip)" : "");
      n += plain.count(GROUND) != 200 * 150;
    }
  }
  EXPECT_GT(n, 1000);  // most cases draw something
}

// Shapes of the largest sizes, mostly beyond the bitmap, draw what the
// geometry says at a cost bounded by what can be seen.
TEST(GraphicsFarShapes, HugeShapesCostOnlyWhatShows) {
  constexpr U32 D = (1u << 30) - 1, R = D / 2;
  auto work = [](const std::function<void()>& f) {
    const U64 w0 = g_trace::u64Work();
    f();
    return g_trace::u64Work() - w0;
  };
  // Each shape's top edge passes through the screen at y = 100.
  const POINT c = {100, pixSat(100LL - R)};
  // The height of the curve over column x, from the geometry.
  auto top = [&](S32 x) { return c.y + std::sqrt((double)R * R - (double)(x - c.x) * (x - c.x)); };
  auto topOf = [](const Screen& s, S32 x, COLOR ink) {
    for (S32 y = 149; y >= 0; y--)
      if (s.at(x, y) == ink) return y;
    return -1;
  };

  Screen outline, free, filled, arc, rounded, roundedFilled, blended;
  POINT cc = c;
  EXPECT_LT(work([&] { G_CIRCLE_vDraw(outline.get(), WHITE, &cc, D); }), 20000u);
  EXPECT_LT(work([&] { G_CIRCLE_vDrawWithNoBound(free.get(), WHITE, &cc, D); }), 20000u);
  EXPECT_LT(work([&] { G_CIRCLE_vDrawFilled(filled.get(), WHITE, &cc, D); }), 40000u);
  EXPECT_LT(work([&] { G_ARC_vDraw(arc.get(), WHITE, &cc, R, 45.0f, 135.0f); }), 20000u);
  // A box whose four corners are the circle of radius R about c.
  const POINT at = {pixSat((long long)c.x - R), pixSat((long long)c.y - R)};
  EXPECT_LT(work([&] { G_BOX_vDrawRounded(rounded.get(), WHITE, &at, 2 * R + 1, 2 * R + 1, R); }), 20000u);
  EXPECT_LT(work([&] { G_BOX_vDrawRoundedFilled(roundedFilled.get(), WHITE, &at, 2 * R + 1, 2 * R + 1, R); }),
            40000u);
  EXPECT_LT(work([&] { G_BOX_vDrawRoundedFilledAlpha(blended.get(), WHITE, &at, 2 * R + 1, 2 * R + 1, R, 0); }),
            40000u);

  EXPECT_EQ(free.count(WHITE), 200);
  for (S32 x = 0; x < 200; x++) {
    const double t = top(x);
    EXPECT_NEAR(topOf(free, x, WHITE), t, 1.5) << x;
    EXPECT_NEAR(topOf(filled, x, WHITE), t, 1.5) << x;
    EXPECT_EQ(topOf(arc, x, WHITE), topOf(free, x, WHITE)) << x;
    EXPECT_EQ(topOf(outline, x, WHITE), topOf(free, x, WHITE)) << x;
    EXPECT_NEAR(topOf(rounded, x, WHITE), t, 1.5) << x;
    EXPECT_NEAR(topOf(roundedFilled, x, WHITE), t, 1.5) << x;
    // One point per column; below the edge everything is filled, above it nothing.
    for (S32 y = 0; y < 150; y++) {
      ASSERT_EQ(filled.at(x, y) == WHITE, y <= topOf(filled, x, WHITE)) << x << "," << y;
      ASSERT_EQ(roundedFilled.at(x, y), blended.at(x, y)) << x << "," << y;
      // Pulled onto the edge, the rest of the circle runs along the bottom
      // row and up the sides to the curve.
      const bool bEdge = y == 0 || ((x == 0 || x == 199) && y <= topOf(free, x, WHITE));
      if (bEdge) {
        ASSERT_EQ(outline.at(x, y), WHITE) << x << "," << y;
      }
    }
  }

  // Wholly left of the bitmap (pulled onto its left column), and wholly
  // around it: no work beyond the visible rows.
  Screen left, none, all;
  const POINT far = {pixSat(-3LL * R), 75}, mid = {100, 75};
  EXPECT_LT(work([&] { G_CIRCLE_vDraw(left.get(), WHITE, &far, D); }), 20000u);
  EXPECT_LT(work([&] { G_CIRCLE_vDrawWithNoBound(none.get(), WHITE, &far, D); }), 20000u);
  EXPECT_LT(work([&] { G_CIRCLE_vDrawFilled(all.get(), WHITE, &mid, D); }), 40000u);
  EXPECT_EQ(all.count(WHITE), 200 * 150);
  EXPECT_EQ(left.count(WHITE), 150);
  for (S32 y = 0; y < 150; y++) EXPECT_EQ(left.at(0, y), WHITE);
  EXPECT_EQ(none.count(GROUND), 200 * 150);
}
