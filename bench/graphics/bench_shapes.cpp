// Speed of circles and rounded boxes: each drawn by the library, which takes
// only the trace steps that can show, beside the plain walk over every step
// of the same trace drawing the same pixels.
#include <benchmark/benchmark.h>

#include <vector>

#include "graphics/g_graphics.h"

namespace {

struct Screen {
  std::vector<U32> words = std::vector<U32>(800 * 600 / 2);
  BITMAP bm;
  Screen() { G_BUFFERS_pCreateBitmap(800, 600, &bm, words.data()); }
};

PIXEL pix(long long v) { return v > 0x7FFFFFFF ? 0x7FFFFFFF : v < -0x7FFFFFFFLL - 1 ? (PIXEL)(-0x7FFFFFFFLL - 1) : (PIXEL)v; }

// Every step of the circle's trace, its eight points through the clip.
void vPlainCircle(BITMAP* p, COLOR c, POINT ctr, U32 u32Diameter) {
  long long cx = ctr.x, cy = ctr.y, D = u32Diameter, i = 0, d = -D;
  for (;;) {
    if ((i & 1) == 0) {
      const long long a = i / 2, b = D / 2;
      for (int s : {1, -1}) {
        G_PIXEL_vPut(p, pix(cx + s * a), pix(cy + b), c), G_PIXEL_vPut(p, pix(cx + s * a), pix(cy - b), c);
        G_PIXEL_vPut(p, pix(cx + s * b), pix(cy + a), c), G_PIXEL_vPut(p, pix(cx + s * b), pix(cy - a), c);
      }
    }
    d += 2 * i + 1;
    i += 1;
    if (d >= 0) {
      D -= 1;
      d -= 2 * D + 1;
    }
    if (D < i) break;
  }
}

// Every step of the rounded fill's caps, and its middle rows.
void vPlainRoundedFilled(BITMAP* p, COLOR c, POINT at, U32 w, U32 h, U32 r) {
  const long long xR = at.x + (long long)w - 1, yT = at.y + (long long)h - 1;
  const long long cxL = at.x + (long long)r, cxR = xR - r, cyB = at.y + (long long)r, cyT = yT - r;
  auto row = [&](long long y, long long x0, long long x1) {
    POINT a = {pix(x0), pix(y)}, b = {pix(x1), pix(y)};
    G_LINE_vDraw(p, c, &a, &b);
  };
  for (long long y = cyB; y <= cyT; y++) row(y, at.x, xR);
  long long i = 0, q = 2 * (long long)r, s = -q;
  do {
    if ((i & 1) == 0) {
      const long long a = i / 2, b = q / 2;
      row(cyT + b, cxL - a, cxR + a), row(cyT + a, cxL - b, cxR + b);
      row(cyB - b, cxL - a, cxR + a), row(cyB - a, cxL - b, cxR + b);
    }
    s += i, i += 1;
    if (s >= 0) s -= q, q -= 1;
  } while (q >= i);
}

// A menu row: 300 x 55, corners of radius 3.
const POINT kRow = {100, 300};
void BM_MenuRowRoundedFilled(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    G_BOX_vDrawRoundedFilled(&s.bm, 0x1234, &kRow, 300, 55, 3);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MenuRowRoundedFilled);

void BM_MenuRowRoundedFilled_PlainWalk(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    vPlainRoundedFilled(&s.bm, 0x1234, kRow, 300, 55, 3);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MenuRowRoundedFilled_PlainWalk);

// A dial: a circle of diameter 401 in the middle of the screen.
const POINT kMiddle = {400, 300};
void BM_DialCircle(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    G_CIRCLE_vDrawWithNoBound(&s.bm, 0xFFFF, &kMiddle, 401);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DialCircle);

void BM_DialCircle_PlainWalk(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    vPlainCircle(&s.bm, 0xFFFF, kMiddle, 401);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DialCircle_PlainWalk);

// A range ring of diameter 2^24 whose top crosses the screen.
constexpr U32 kFar = 1u << 24;
const POINT kFarCentre = {400, 300 - (PIXEL)(kFar / 2)};
void BM_FarCircle(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    G_CIRCLE_vDrawWithNoBound(&s.bm, 0xFFFF, &kFarCentre, kFar);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FarCircle);

void BM_FarCircle_PlainWalk(benchmark::State& state) {
  Screen s;
  for (auto _ : state) {
    vPlainCircle(&s.bm, 0xFFFF, kFarCentre, kFar);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FarCircle_PlainWalk)->Unit(benchmark::kMillisecond);

}  // namespace
