// Polygon clipping: the pipeline's edge cases as one table, the clipped
// area of random polygons against the same clip done in doubles, the
// caller's room, and open pieces of a ring clipped for the polygon filler
// against the ring filled whole.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "chart/u_poly.h"

namespace {

double dSignedArea(const std::vector<POINT>& v) {
  double a = 0;
  for (size_t i = 0; i + 1 < v.size(); i++) a += (double)v[i].x * v[i + 1].y - (double)v[i + 1].x * v[i].y;
  if (!v.empty()) a += (double)v.back().x * v[0].y - (double)v[0].x * v.back().y;
  return a / 2;
}

// Sutherland-Hodgman in doubles: its signed area is the integral of the
// winding number over the rectangle, whatever the polygon.
double dExactClippedArea(const std::vector<POINT>& in, double l, double r, double t, double b) {
  std::vector<std::pair<double, double>> p;
  for (const POINT& q : in) p.push_back({(double)q.x, (double)q.y});
  auto stage = [&](auto inside, auto cross) {
    std::vector<std::pair<double, double>> out;
    for (size_t i = 0; i < p.size(); i++) {
      const auto& c = p[i];
      const auto& prev = p[(i + p.size() - 1) % p.size()];
      if (inside(c)) {
        if (!inside(prev)) out.push_back(cross(prev, c));
        out.push_back(c);
      } else if (inside(prev)) {
        out.push_back(cross(prev, c));
      }
    }
    p = out;
  };
  auto atX = [](double X) {
    return [X](auto a, auto c) { return std::pair<double, double>{X, a.second + (X - a.first) * (c.second - a.second) / (c.first - a.first)}; };
  };
  auto atY = [](double Y) {
    return [Y](auto a, auto c) { return std::pair<double, double>{a.first + (Y - a.second) * (c.first - a.first) / (c.second - a.second), Y}; };
  };
  stage([l](auto q) { return q.first >= l; }, atX(l));
  stage([r](auto q) { return q.first <= r; }, atX(r));
  stage([t](auto q) { return q.second <= t; }, atY(t));
  stage([b](auto q) { return q.second >= b; }, atY(b));
  double a = 0;
  for (size_t i = 0; i < p.size(); i++) {
    const auto& u = p[i];
    const auto& w = p[(i + 1) % p.size()];
    a += u.first * w.second - w.first * u.second;
  }
  return a / 2;
}

}  // namespace

TEST(PolyClip, EdgeCasesOfThePipeline) {
  struct Case {
    const char* what;
    S32 l, r, t, b;
    std::vector<POINT> in;
    S32 room;
    std::vector<POINT> out;  // empty: 0 and the array unchanged
  } cases[] = {
      {"inside: unchanged, first vertex repeated", 0, 100, 100, 0, {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, 8,
       {{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}}},
      {"wholly left: collapses to one border point", 0, 100, 100, 0, {{-50, 10}, {-20, 10}, {-20, 40}}, 8, {}},
      {"wholly above: collapses", 0, 100, 100, 0, {{10, 150}, {60, 150}, {60, 190}}, 8, {}},
      {"triangle across the top-right corner", 0, 10, 10, 0, {{5, 5}, {15, 5}, {5, 15}}, 8,
       {{5, 5}, {10, 5}, {10, 10}, {5, 10}, {5, 5}}},
      {"vertices on the edges: no extra crossing", 0, 10, 10, 0, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 8,
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
      {"consecutive duplicates emitted once", 0, 100, 100, 0, {{1, 1}, {1, 1}, {5, 1}, {5, 5}}, 8,
       {{1, 1}, {5, 1}, {5, 5}, {1, 1}}},
      {"across the left edge", 0, 100, 100, 0, {{-10, 10}, {10, 10}, {10, 30}}, 8,
       {{0, 10}, {10, 10}, {10, 30}, {0, 20}, {0, 10}}},
      {"result larger than the caller's room: refused", 0, 10, 10, 0, {{5, 5}, {15, 5}, {5, 15}}, 4, {}},
      {"single vertex", 0, 10, 10, 0, {{5, 5}}, 4, {}},
  };
  for (const Case& c : cases) {
    std::vector<POINT> v = c.in;
    v.resize(std::max<size_t>(c.in.size(), (size_t)c.room));
    const std::vector<POINT> before = v;
    const S32 n = U_POLY_nClip(c.l, c.r, c.t, c.b, v.data(), (S32)c.in.size(), c.room);
    ASSERT_EQ(n, (S32)c.out.size()) << c.what;
    if (c.out.empty()) {
      for (size_t i = 0; i < v.size(); i++) EXPECT_TRUE(v[i].x == before[i].x && v[i].y == before[i].y) << c.what;
      continue;
    }
    for (S32 i = 0; i < n; i++) {
      EXPECT_EQ(v[i].x, c.out[i].x) << c.what << " vertex " << i;
      EXPECT_EQ(v[i].y, c.out[i].y) << c.what << " vertex " << i;
    }
  }
}

TEST(PolyClip, RandomPolygonsKeepTheAreaOfTheirIntersection) {
  std::mt19937 rng(65);
  std::uniform_int_distribution<S32> coord(-3000, 3000), count(3, 24);
  for (int iter = 0; iter < 2000; iter++) {
    const S32 l = -1000 + coord(rng) / 10, r = l + 800 + std::abs(coord(rng)) / 3;
    const S32 b = -900 + coord(rng) / 10, t = b + 700 + std::abs(coord(rng)) / 3;
    std::vector<POINT> in((size_t)count(rng));
    for (POINT& p : in) p = {coord(rng), coord(rng)};
    std::vector<POINT> v = in;
    v.resize(POLY_CLIP_MAX_VERTICES);
    const S32 n = U_POLY_nClip(l, r, t, b, v.data(), (S32)in.size(), (S32)v.size());
    const double exact = dExactClippedArea(in, l, r, t, b);
    if (n == 0) {
      EXPECT_LT(std::abs(exact), (double)(r - l + t - b) * 4) << iter;
      continue;
    }
    v.resize((size_t)n);
    EXPECT_EQ(v.front().x, v.back().x) << iter;
    EXPECT_EQ(v.front().y, v.back().y) << iter;
    for (const POINT& p : v) {
      ASSERT_TRUE(p.x >= l && p.x <= r && p.y >= b && p.y <= t) << iter;
    }
    // Each crossing is truncated by less than one unit along a border.
    const double slack = (double)n * (double)(r - l + t - b) / 2 + 1;
    EXPECT_NEAR(dSignedArea(v), exact, slack) << iter;
  }
}

namespace {

constexpr SINT W = 200, H = 150;

struct Filler {
  std::unique_ptr<GL_POLYFILL> p = std::make_unique<GL_POLYFILL>();
  std::vector<U32> mask = std::vector<U32>(gr_u32PolyFillMaskWords(W, H));
  Filler() {
    p->inversefillmask = nullptr;
    gr_PolyFillInit(p.get(), W, H, mask.data());
  }
};

}  // namespace

TEST(PolyClip, OpenPiecesOfARingFillAsTheWholeRing) {
  std::mt19937 rng(9);
  for (int iter = 0; iter < 40; iter++) {
    // A star-shaped ring around the box's centre reaching far beyond it.
    std::vector<POINT> ring;
    const int n = 40 + (int)(rng() % 120);
    for (int i = 0; i < n; i++) {
      const double a = 2 * M_PI * i / n;
      const double rad = 20 + (double)(rng() % 400);
      ring.push_back({(S32)(100 + rad * std::cos(a)), (S32)(75 + rad * std::sin(a))});
    }
    ring.push_back(ring.front());
    // Whole: the filler clips the spans itself.
    Filler whole;
    const GL_BOUNDINGBOX big = {-1000, -1000, 1000, 1000};
    gr_PolyFillStart(whole.p.get(), &big, 1);
    ASSERT_EQ(gr_PolyFillAddVertices(whole.p.get(), ring.data(), (SINT)ring.size()), ERR_SUCCESS);
    gr_PolyFillProcess(whole.p.get(), nullptr);
    // In random open pieces of 2 to 64 points, each sharing its first
    // point with the end of the one before.
    Filler pieces;
    gr_PolyFillStart(pieces.p.get(), nullptr, 1);
    size_t at = 0;
    while (at + 1 < ring.size()) {
      const size_t len = std::min(ring.size() - at, (size_t)(2 + rng() % 63));
      ASSERT_EQ(U_POLY_eClipSegment(pieces.p.get(), ring.data() + at, (S32)len), ERR_SUCCESS);
      at += len - 1;
    }
    gr_PolyFillProcess(pieces.p.get(), nullptr);
    int differ = 0, set = 0;
    for (SINT y = 0; y < H; y++) {
      for (SINT x = 0; x < W; x++) {
        const bool a = gr_bPolyFillMaskBit(whole.p.get(), x, y), b = gr_bPolyFillMaskBit(pieces.p.get(), x, y);
        set += a;
        if (a == b) continue;
        // A truncated crossing moves the edge's end by less than a unit
        // along the border: a differing pixel lies within a pixel and a half
        // of the ring, across or along it.
        bool nearEdge = false;
        for (size_t i = 0; i + 1 < ring.size() && !nearEdge; i++) {
          const POINT& p0 = ring[i];
          const POINT& p1 = ring[i + 1];
          if (std::min(p0.y, p1.y) <= y + 1 && std::max(p0.y, p1.y) >= y - 1 && p0.y != p1.y) {
            const double ex = p0.x + (y - p0.y) * (p1.x - p0.x) / (double)(p1.y - p0.y);
            if (std::abs(ex - x) <= 1.5) nearEdge = true;
          }
          if (std::min(p0.x, p1.x) <= x + 1 && std::max(p0.x, p1.x) >= x - 1 && p0.x != p1.x) {
            const double ey = p0.y + (x - p0.x) * (p1.y - p0.y) / (double)(p1.x - p0.x);
            if (std::abs(ey - y) <= 1.5) nearEdge = true;
          }
        }
        EXPECT_TRUE(nearEdge) << "iter " << iter << " at " << x << "," << y;
        differ++;
      }
    }
    EXPECT_GT(set, 0);
    EXPECT_LE(differ, W * H / 50) << iter;
  }
}

TEST(PolyFill, RingsFillTheirInsideWithHolesInAnyOrder) {
  // A square ring of 5 vertices fills columns c0..c1-1 per row, its top row
  // included and its bottom row left out.
  const POINT outer[] = {{10, 10}, {50, 10}, {50, 50}, {10, 50}, {10, 10}};
  const POINT inner[] = {{20, 20}, {30, 20}, {30, 30}, {20, 30}, {20, 20}};
  for (int order = 0; order < 2; order++) {
    Filler f;
    gr_PolyFillStart(f.p.get(), nullptr, 1);
    if (order == 0) gr_PolyFillAddVertices(f.p.get(), outer, 5);
    gr_PolyFillAddVertices(f.p.get(), inner, 5);
    if (order == 1) gr_PolyFillAddVertices(f.p.get(), outer, 5);
    ASSERT_EQ(gr_PolyFillProcess(f.p.get(), nullptr), ERR_SUCCESS);
    struct Case {
      SINT x, y;
      bool set;
    };
    const Case cases[] = {{10, 50, true}, {49, 50, true}, {50, 50, false}, {9, 30, false}, {10, 11, true},
                          {10, 10, false}, {25, 25, false}, {15, 25, true}, {35, 35, true}};
    for (const Case& c : cases)
      EXPECT_EQ(gr_bPolyFillMaskBit(f.p.get(), c.x, c.y), c.set) << order << " " << c.x << "," << c.y;
  }
  // A polyline of one vertex and a horizontal edge add nothing.
  Filler f;
  gr_PolyFillStart(f.p.get(), nullptr, 1);
  const POINT flat[] = {{0, 5}, {100, 5}};
  gr_PolyFillAddVertices(f.p.get(), flat, 2);
  gr_PolyFillAddVertices(f.p.get(), flat, 1);
  EXPECT_EQ(gr_PolyFillProcess(f.p.get(), nullptr), ERR_GR_NOTHING_TO_FILL);
}
