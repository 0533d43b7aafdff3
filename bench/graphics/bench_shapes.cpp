// Speed of circles and rounded boxes: each drawn by the library, which takes
// only the trace steps that can show, beside the plain walk over every step
// of the same trace drawing the same pixels (tests/graphics/plain_shapes.h).
#include <benchmark/benchmark.h>

#include <vector>

#include "../../tests/graphics/plain_shapes.h"
#include "bench_screen.h"
#include "graphics/g_graphics.h"

namespace {

using bench_graphics::Screen;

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
    plain_shapes::vPlainRoundedFilled(&s.bm, 0x1234, kRow, 300, 55, 3, -1);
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
    plain_shapes::vPlainCircle(&s.bm, 0xFFFF, kMiddle, 401, 1);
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
    plain_shapes::vPlainCircle(&s.bm, 0xFFFF, kFarCentre, kFar, 1);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FarCircle_PlainWalk)->Unit(benchmark::kMillisecond);

}  // namespace
