// Speed of the screen projections and the Mercator conversions over the
// points of a full track (21,836), each beside a baseline doing the least
// the same work needs, in the same run: one multiply-add per coordinate for
// the projections, and only the tan, atan and log or exp calls for the
// conversions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "graphics/nv_mercator.h"
#include "nav/u_nav.h"

namespace {

constexpr size_t kTrackPoints = 21836;

// A track wandering for 21,836 steps of up to 30 m from 34.3 N, 84 W, held
// as offsets from the view's centre, as the chart draws it.
struct Track {
  std::vector<POINT> offsets;
  std::vector<POINT> mercator;
  std::vector<POSITION> degrees;
  Track() {
    std::mt19937 rng(21836);
    std::uniform_int_distribution<int> step(-30, 30);
    const POSITION start = {34.3, -84.0};
    POINT centre{};
    nv_DegrToMeter(&start, &centre);
    POINT p = centre;
    for (size_t i = 0; i < kTrackPoints; i++) {
      p.x += step(rng);
      p.y += step(rng);
      mercator.push_back(p);
      offsets.push_back(POINT{p.x - centre.x, p.y - centre.y});
      POSITION pos{};
      nv_MeterToDegr(&p, &pos);
      degrees.push_back(pos);
    }
  }
};
const Track& track() {
  static const Track t;
  return t;
}

POINT kCentre = {400, 240};
constexpr S32 kScale = 1 << 18;  // a quarter pixel a metre
GP_ROTCONTEXT kRotation = [] {
  GP_ROTCONTEXT r{};
  gr_SetRotationAngle(&r, 28.6);
  return r;
}();

void BM_TrackChart(benchmark::State& state) {
  std::vector<POINT> out(kTrackPoints);
  for (auto _ : state) {
    for (size_t i = 0; i < kTrackPoints; i++) {
      out[i] = track().offsets[i];
      U_NAV_vConvertMMToPixelNoRotation(&out[i], &kCentre, kScale);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TrackChart);

void BM_TrackRotatedChart(benchmark::State& state) {
  std::vector<POINT> out(kTrackPoints);
  for (auto _ : state) {
    for (size_t i = 0; i < kTrackPoints; i++) {
      out[i] = track().offsets[i];
      U_NAV_vConvertMMToPixel(&out[i], &kRotation, &kCentre, kScale);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TrackRotatedChart);

// The view's terms worked out once a pass and the track's points projected
// together, as a track's drawing does.
void BM_TrackHighway(benchmark::State& state) {
  std::vector<POINT> out(kTrackPoints);
  for (auto _ : state) {
    const HIGHWAY_VIEW view = U_NAV_stHighwayView(30, &kRotation, &kCentre, kScale, 2000);
    std::copy(track().offsets.begin(), track().offsets.end(), out.begin());
    U_NAV_vHighwayViewPixels(&view, out.data(), (U32)kTrackPoints);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TrackHighway);

// The same, one point at a time (a point drawn on its own, or a processor
// without 256-bit rows).
void BM_TrackHighwayByPoint(benchmark::State& state) {
  std::vector<POINT> out(kTrackPoints);
  for (auto _ : state) {
    const HIGHWAY_VIEW view = U_NAV_stHighwayView(30, &kRotation, &kCentre, kScale, 2000);
    for (size_t i = 0; i < kTrackPoints; i++) {
      out[i] = track().offsets[i];
      U_NAV_vHighwayViewPixel(&view, &out[i]);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TrackHighwayByPoint);

// The least a projection does: one multiply-add per coordinate.
void BM_TrackMultiplyAdd_Baseline(benchmark::State& state) {
  std::vector<POINT> out(kTrackPoints);
  S32 scale = kScale >> 20 | 1;
  benchmark::DoNotOptimize(scale);
  for (auto _ : state) {
    for (size_t i = 0; i < kTrackPoints; i++) {
      out[i].x = track().offsets[i].x * scale + kCentre.x;
      out[i].y = track().offsets[i].y * scale + kCentre.y;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TrackMultiplyAdd_Baseline);

void BM_DegrToMeter(benchmark::State& state) {
  std::vector<POINT> out(kTrackPoints);
  for (auto _ : state) {
    for (size_t i = 0; i < kTrackPoints; i++) nv_DegrToMeter(&track().degrees[i], &out[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DegrToMeter);

// Only the library calls of the forward projection: tan, atan, tan, log.
void BM_DegrToMeter_LibmBaseline(benchmark::State& state) {
  std::vector<double> out(kTrackPoints);
  double k = 0.9932811555305968, d = 0.017453292519944003;
  benchmark::DoNotOptimize(k);
  benchmark::DoNotOptimize(d);
  for (auto _ : state) {
    for (size_t i = 0; i < kTrackPoints; i++)
      out[i] = std::log(std::tan(std::atan(k * std::tan(track().degrees[i].lat * d)) * 0.5 + 0.785398163));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DegrToMeter_LibmBaseline);

void BM_MeterToDegr(benchmark::State& state) {
  std::vector<POSITION> out(kTrackPoints);
  for (auto _ : state) {
    for (size_t i = 0; i < kTrackPoints; i++) nv_MeterToDegr(&track().mercator[i], &out[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MeterToDegr);

// Only the library calls of the inverse projection: exp, atan, tan, atan.
void BM_MeterToDegr_LibmBaseline(benchmark::State& state) {
  std::vector<double> out(kTrackPoints);
  double k = 1.0067642927, r = 1.5677942451917318e-07;
  benchmark::DoNotOptimize(k);
  benchmark::DoNotOptimize(r);
  for (auto _ : state) {
    for (size_t i = 0; i < kTrackPoints; i++)
      out[i] = std::atan(k * std::tan(2.0 * std::atan(std::exp(track().mercator[i].y * r)) - 1.570796327));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MeterToDegr_LibmBaseline);

}  // namespace
